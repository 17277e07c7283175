/*
 * Serves the page's "path" commands: resolving an app base folder by its number, and text
 * operations on paths done by the shared path syntax helpers. Each command validates its
 * arguments, rejects with the argument's error text when one is malformed, and otherwise answers a
 * JSON string, boolean or path.
 */
#include <filesystem>
#include <memory>
#include <string>

#include "shell/core/path_syntax.h"
#include "shell/core/plugin_arguments.h"
#include "shell/gtk/application.h"
#include "shell/gtk/base_directory.h"
#include "shell/gtk/core_plugins.h"

namespace shell::gtk {
namespace {

void answer_text(PluginCall& call, const std::string& text) {
  call.invocation.answer.resolve(json_text(text));
}

// A helper that gives no text rejects with the command's own message.
void answer_or(PluginCall& call, const std::optional<std::string>& text, const char* missing) {
  if (!text) return call.invocation.answer.reject_text(missing);
  answer_text(call, *text);
}

// {directory: number, path?: text}: the folder, with the path below it when one is given.
void resolve_directory(PluginCall& call) {
  auto number = number_argument(call.arguments(), "directory");
  if (!number) return call.invocation.answer.reject_text(number.error());
  auto folder = base_directory(number.value(), call.application.context().config.identifier);
  if (!folder) return call.invocation.answer.reject_text(folder.error());
  auto below = optional_path(call.arguments(), "path");
  if (!below) return call.invocation.answer.reject_text(below.error());
  // The path is appended with the filesystem / operator, so an absolute path replaces the folder
  // altogether.
  auto path = below.value() ? folder.value() / *below.value() : folder.value();
  call.invocation.answer.resolve(path_json(path));
}

std::string working_directory() {
  std::error_code error;
  auto folder = std::filesystem::current_path(error);
  // When the working folder cannot be read, the root folder is used as the base.
  return error ? std::string("/") : folder.native();
}

void resolve(PluginCall& call) {
  auto parts = path_list_argument(call.arguments(), "paths");
  if (!parts) return call.invocation.answer.reject_text(parts.error());
  // Relative parts are resolved against the process's current working folder.
  answer_text(call, resolve_paths(working_directory(), parts.value()));
}

void join(PluginCall& call) {
  auto parts = path_list_argument(call.arguments(), "paths");
  if (!parts) return call.invocation.answer.reject_text(parts.error());
  answer_text(call, join_paths(parts.value()));
}

void normalize(PluginCall& call) {
  auto path = path_argument(call.arguments(), "path");
  if (!path) return call.invocation.answer.reject_text(path.error());
  answer_text(call, normalize_path(path.value()));
}

void is_absolute(PluginCall& call) {
  auto path = path_argument(call.arguments(), "path");
  if (!path) return call.invocation.answer.reject_text(path.error());
  call.invocation.answer.resolve(is_absolute_path(path.value()) ? "true" : "false");
}

void basename(PluginCall& call) {
  auto path = path_argument(call.arguments(), "path");
  // Both arguments are read before either is checked, so a bad path is reported ahead of a bad
  // ext.
  auto suffix = optional_text(call.arguments(), "ext");
  if (!path) return call.invocation.answer.reject_text(path.error());
  if (!suffix) return call.invocation.answer.reject_text(suffix.error());
  // An absent ext is passed as an empty suffix.
  answer_or(call, path_basename(path.value(), suffix.value().value_or("")),
            "the path has no file name");
}

void dirname(PluginCall& call) {
  auto path = path_argument(call.arguments(), "path");
  if (!path) return call.invocation.answer.reject_text(path.error());
  answer_or(call, path_dirname(path.value()), "the path has no parent folder");
}

void extname(PluginCall& call) {
  auto path = path_argument(call.arguments(), "path");
  if (!path) return call.invocation.answer.reject_text(path.error());
  answer_or(call, path_extname(path.value()), "the path has no extension");
}

}  // namespace

std::unique_ptr<Plugin> path_plugin() {
  auto plugin = std::make_unique<Plugin>("path");
  plugin->command("resolve_directory", resolve_directory)
      .command("resolve", resolve)
      .command("join", join)
      .command("normalize", normalize)
      .command("is_absolute", is_absolute)
      .command("basename", basename)
      .command("dirname", dirname)
      .command("extname", extname);
  return plugin;
}

}  // namespace shell::gtk
