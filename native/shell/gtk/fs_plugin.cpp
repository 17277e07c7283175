#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "platform/files.h"
#include "platform/path_text.h"
#include "shell/core/plugin_arguments.h"
#include "shell/gtk/application.h"
#include "shell/gtk/base_directory.h"
#include "shell/gtk/builder.h"
#include "shell/gtk/plugin.h"

namespace shell::gtk {
namespace {

namespace fs = std::filesystem;

// The path of the call ({path, options: {baseDir?}}), below its base folder when one is named,
// as the file-system scope admits it for that command: normalised and with its links resolved.
base::Result<fs::path> admitted_path(PluginCall& call, std::string_view command) {
  auto text = path_argument(call.arguments(), "path");
  if (!text) return base::fail(std::move(text).error());
  const auto& options = object_argument(call.arguments(), "options");
  auto base = optional_number(options, "baseDir");
  if (!base) return base::fail(std::move(base).error());
  const Context& context = call.application.context();
  fs::path path = text.value();
  if (base.value()) {
    auto folder = base_directory(*base.value(), context.config.identifier);
    if (!folder) return base::fail(std::move(folder).error());
    path = folder.value() / path;
  }
  const auto& authority = context.permissions;
  return authority.admit_path(path, authority.fs_command_access(command),
                              base_directory_resolver(context.config.identifier));
}

std::string failure(std::string_view doing, const fs::path& path, platform::OsError error) {
  return std::string(doing) + " " + platform::path_text(path) + ": " +
         platform::display_text(error);
}

void exists(PluginCall& call) {
  auto path = admitted_path(call, "exists");
  if (!path) return call.invocation.answer.reject_text(path.error());
  call.invocation.answer.resolve(platform::metadata(path.value()) ? "true" : "false");
}

// Without `recursive` the parent must exist and the folder must not.
base::Result<void, platform::OsError> make_folder(const fs::path& path, bool recursive) {
  if (recursive) return platform::create_directories(path);
  std::error_code error;
  if (fs::create_directory(path, error)) return {};
  return base::fail(platform::OsError{error ? error.value() : EEXIST});
}

// {path, options: {baseDir?, recursive?}}
void mkdir(PluginCall& call) {
  auto path = admitted_path(call, "mkdir");
  if (!path) return call.invocation.answer.reject_text(path.error());
  const bool recursive = flag(object_argument(call.arguments(), "options"), "recursive");
  if (auto made = make_folder(path.value(), recursive); !made) {
    return call.invocation.answer.reject_text(
        failure("failed to create folder", path.value(), made.error()));
  }
  call.invocation.answer.resolve("null");
}

// What the path names, links followed.
void stat(PluginCall& call) {
  auto path = admitted_path(call, "stat");
  if (!path) return call.invocation.answer.reject_text(path.error());
  auto metadata = platform::metadata(path.value());
  if (!metadata) {
    return call.invocation.answer.reject_text(
        failure("failed to read the metadata of", path.value(), metadata.error()));
  }
  const auto& found = metadata.value();
  call.invocation.answer.resolve(
      json_text({{"isFile", found.kind == platform::FileKind::file},
                 {"isDirectory", found.kind == platform::FileKind::directory},
                 {"isSymlink", false},
                 {"size", found.size}}));
}

}  // namespace

std::unique_ptr<Plugin> fs_plugin() {
  auto plugin = std::make_unique<Plugin>("fs");
  plugin->command("exists", exists).command("mkdir", mkdir).command("stat", stat);
  return plugin;
}

}  // namespace shell::gtk
