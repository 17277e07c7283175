/*
 * Maps the page's base-directory numbers and the scope's variable names to folders on the user's
 * system. One table holds each entry's number, variable and a function that finds its folder from
 * the application's identifier; base_directory searches it by number, the resolver by variable.
 * GLib's user folders supply most entries and XDG environment variables a few, while the app
 * folders put the identifier below the config, data or cache folder.
 */
#include "shell/gtk/base_directory.h"

#include <glib.h>

#include <array>
#include <cstdlib>
#include <optional>

#include "shell/core/resource_dir.h"

namespace shell::gtk {
namespace {

namespace fs = std::filesystem;

using Folder = std::optional<fs::path>;
using FolderOf = Folder (*)(const std::string& identifier);

struct BaseDirectory {
  std::uint64_t number;  // 0: named by its variable only
  std::string_view variable;
  FolderOf folder;
};

// GLib gives null when the user has no such special folder, which becomes no folder here.
Folder special(GUserDirectory directory) {
  const char* folder = g_get_user_special_dir(directory);
  return folder ? Folder(folder) : std::nullopt;
}

Folder home() { return fs::path(g_get_home_dir()); }
Folder config() { return fs::path(g_get_user_config_dir()); }
Folder data() { return fs::path(g_get_user_data_dir()); }
Folder cache() { return fs::path(g_get_user_cache_dir()); }

// The XDG user folder, else ~/Downloads.
Folder downloads() {
  auto folder = special(G_USER_DIRECTORY_DOWNLOAD);
  return folder ? folder : *home() / "Downloads";
}

Folder environment_folder(const char* variable) {
  const char* value = std::getenv(variable);
  // Only an absolute value counts; an unset, empty or relative one gives no folder, so
  // XDG_BIN_HOME falls back to ~/.local/bin and RUNTIME has no folder at all.
  return value && *value == '/' ? Folder(value) : std::nullopt;
}

Folder executables() {
  auto folder = environment_folder("XDG_BIN_HOME");
  return folder ? folder : *home() / ".local" / "bin";
}

Folder resources() {
  auto folder = resource_directory();
  return folder ? Folder(std::move(folder).value()) : std::nullopt;
}

// Both APPLOG and LOG resolve to <data>/<identifier>/logs, for example
// ~/.local/share/com.example.app/logs with the default data folder.
Folder app_log(const std::string& identifier) { return *data() / identifier / "logs"; }

// Numbers run from 1 to 23 in table order; DATA and LOCALDATA, like APPDATA and APPLOCALDATA,
// resolve to the same folders, and LOG carries 0 so that it is found only by variable.
constexpr std::array<BaseDirectory, 24> BASE_DIRECTORIES{{
    {1, "AUDIO", [](const std::string&) { return special(G_USER_DIRECTORY_MUSIC); }},
    {2, "CACHE", [](const std::string&) { return cache(); }},
    {3, "CONFIG", [](const std::string&) { return config(); }},
    {4, "DATA", [](const std::string&) { return data(); }},
    {5, "LOCALDATA", [](const std::string&) { return data(); }},
    {6, "DOCUMENT", [](const std::string&) { return special(G_USER_DIRECTORY_DOCUMENTS); }},
    {7, "DOWNLOAD", [](const std::string&) { return downloads(); }},
    {8, "PICTURE", [](const std::string&) { return special(G_USER_DIRECTORY_PICTURES); }},
    {9, "PUBLIC", [](const std::string&) { return special(G_USER_DIRECTORY_PUBLIC_SHARE); }},
    {10, "VIDEO", [](const std::string&) { return special(G_USER_DIRECTORY_VIDEOS); }},
    {11, "RESOURCE", [](const std::string&) { return resources(); }},
    {12, "TEMP", [](const std::string&) { return Folder(g_get_tmp_dir()); }},
    {13, "APPCONFIG", [](const std::string& id) { return Folder(*config() / id); }},
    {14, "APPDATA", [](const std::string& id) { return Folder(*data() / id); }},
    {15, "APPLOCALDATA", [](const std::string& id) { return Folder(*data() / id); }},
    {16, "APPCACHE", [](const std::string& id) { return Folder(*cache() / id); }},
    {17, "APPLOG", app_log},
    {18, "DESKTOP", [](const std::string&) { return special(G_USER_DIRECTORY_DESKTOP); }},
    {19, "EXE", [](const std::string&) { return executables(); }},
    {20, "FONT", [](const std::string&) { return Folder(*data() / "fonts"); }},
    {21, "HOME", [](const std::string&) { return home(); }},
    {22, "RUNTIME", [](const std::string&) { return environment_folder("XDG_RUNTIME_DIR"); }},
    {23, "TEMPLATE", [](const std::string&) { return special(G_USER_DIRECTORY_TEMPLATES); }},
    {0, "LOG", app_log},
}};

}  // namespace

base::Result<fs::path> base_directory(std::uint64_t number, const std::string& identifier) {
  for (const auto& directory : BASE_DIRECTORIES) {
    // Number 0 is skipped for every entry, so it ends in "unknown base directory 0" rather than
    // the LOG entry; a known number whose folder is missing fails at once with its own message.
    if (number == 0 || directory.number != number) continue;
    if (auto folder = directory.folder(identifier)) return std::move(*folder);
    return base::fail("the system has no folder for base directory " + std::to_string(number));
  }
  return base::fail("unknown base directory " + std::to_string(number));
}

BaseDirectoryResolver base_directory_resolver(std::string identifier) {
  return [identifier = std::move(identifier)](std::string_view variable) -> Folder {
    for (const auto& directory : BASE_DIRECTORIES) {
      // The first entry with exactly that variable wins; an unknown variable, or a known one whose
      // folder is missing, gives no folder.
      if (directory.variable == variable) return directory.folder(identifier);
    }
    return std::nullopt;
  };
}

}  // namespace shell::gtk
