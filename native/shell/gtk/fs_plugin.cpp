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

// The path texts, below the call's base folder when its options name one.
base::Result<std::vector<fs::path>> located(PluginCall& call,
                                            const std::vector<std::string>& texts) {
  const auto& options = object_argument(call.arguments(), "options");
  auto base = optional_number(options, "baseDir");
  if (!base) return base::fail(std::move(base).error());
  fs::path folder;
  if (base.value()) {
    auto found = base_directory(*base.value(), call.application.context().config.identifier);
    if (!found) return base::fail(std::move(found).error());
    folder = std::move(found).value();
  }
  std::vector<fs::path> paths;
  paths.reserve(texts.size());
  for (const auto& text : texts) paths.push_back(folder / text);
  return paths;
}

// The paths as the file-system scope admits them for that command: normalised and with their
// links resolved, or why not.
std::vector<base::Result<ResolvedPath>> admitted(PluginCall& call,
                                                 const std::vector<fs::path>& paths,
                                                 std::string_view command) {
  const Context& context = call.application.context();
  const auto& authority = context.permissions;
  return authority.admit_paths(paths, authority.fs_command_access(command),
                               base_directory_resolver(context.config.identifier));
}

// The path of the call ({path, options: {baseDir?}}), admitted as above.
base::Result<fs::path> admitted_path(PluginCall& call, std::string_view command) {
  auto text = path_argument(call.arguments(), "path");
  if (!text) return base::fail(std::move(text).error());
  auto paths = located(call, {text.value()});
  if (!paths) return base::fail(std::move(paths).error());
  auto path = std::move(admitted(call, paths.value(), command).front());
  if (!path) return base::fail(std::move(path).error());
  return std::move(path).value().path;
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

// What the path names, links followed; or why it cannot be told.
base::Result<platform::Metadata> metadata_of(const fs::path& path) {
  auto metadata = platform::metadata(path);
  if (!metadata) {
    return base::fail(failure("failed to read the metadata of", path, metadata.error()));
  }
  return std::move(metadata).value();
}

// The same, taken from the admission where it read them.
base::Result<platform::Metadata> metadata_of(const base::Result<ResolvedPath>& path) {
  if (!path) return base::fail(path.error());
  if (path.value().metadata) return *path.value().metadata;
  return metadata_of(path.value().path);
}

// {path, options} answers the path's information. {paths, options} answers a list, one entry
// per path in order: its size in bytes, or the text of why it cannot be read; a page that lists
// thousands of files then needs a few short calls, not one per file.
void stat(PluginCall& call) {
  if (!argument_value(call.arguments(), "paths")) {
    auto path = admitted_path(call, "stat");
    if (!path) return call.invocation.answer.reject_text(path.error());
    auto metadata = metadata_of(path.value());
    if (!metadata) return call.invocation.answer.reject_text(metadata.error());
    const auto& found = metadata.value();
    return call.invocation.answer.resolve(
        json_text({{"isFile", found.kind == platform::FileKind::file},
                   {"isDirectory", found.kind == platform::FileKind::directory},
                   {"isSymlink", false},
                   {"size", found.size}}));
  }
  auto texts = path_list_argument(call.arguments(), "paths");
  if (!texts) return call.invocation.answer.reject_text(texts.error());
  auto paths = located(call, texts.value());
  if (!paths) return call.invocation.answer.reject_text(paths.error());
  auto answers = nlohmann::json::array();
  for (const auto& path : admitted(call, paths.value(), "stat")) {
    auto metadata = metadata_of(path);
    answers.push_back(metadata ? nlohmann::json(metadata.value().size)
                               : nlohmann::json(std::move(metadata).error()));
  }
  call.invocation.answer.resolve(json_text(answers));
}

}  // namespace

std::unique_ptr<Plugin> fs_plugin() {
  auto plugin = std::make_unique<Plugin>("fs");
  plugin->command("exists", exists).command("mkdir", mkdir).command("stat", stat);
  return plugin;
}

}  // namespace shell::gtk
