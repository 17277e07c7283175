/*
 * Builds the catalogue of permissions, one PluginPermissions per key, each holding named rules
 * (allowed commands, denied commands or scope entries), named sets, and a default set whose
 * members are identifiers. Most keys come from plugin_with_pairs, which makes an allow- and a
 * deny- rule for each listed command and takes the default members as given. File system and
 * opener add scope rules and bundles on top of their pairs. Identifiers come from allow_permission
 * and deny_permission, so a default member spelled with allow_permissions matches a generated pair
 * only when the command is spelled the same in both lists. build_permission_catalogue runs each
 * builder once and stores the result under its key.
 */
#include "context/permission_catalogue.h"

#include <algorithm>
#include <cctype>
#include <tuple>
#include <utility>

namespace context {
namespace {

using shell::PermissionBundle;
using shell::PermissionRule;
using shell::PluginPermissions;
using shell::ScopeEntry;

using Names = std::vector<std::string_view>;

// Only underscores change; case and every other character stay, so "read_text_file" becomes
// "read-text-file".
std::string kebab(std::string_view command) {
  std::string text(command);
  std::replace(text.begin(), text.end(), '_', '-');
  return text;
}

// Turns each view into an owned string, so the rules keep their own copies of the command names.
std::vector<std::string> texts(const Names& names) { return {names.begin(), names.end()}; }

// Maps each command to its allow identifier, in the given order: {"emit_to", "listen"} gives
// {"allow-emit-to", "allow-listen"}. Used to spell default sets.
std::vector<std::string> allow_permissions(const Names& commands) {
  std::vector<std::string> identifiers;
  for (const auto command : commands) identifiers.push_back(allow_permission(command));
  return identifiers;
}

// A bundle with the given identifier, an empty second field, and the member identifiers in the
// order given.
PermissionBundle bundle(std::string identifier, std::vector<std::string> members) {
  return {std::move(identifier), "", std::move(members)};
}

// The key is copied out before the rule is moved, because the two arguments of emplace are not
// ordered against each other and the key must not be read from a moved-from rule.
void add(PluginPermissions& plugin, PermissionRule rule) {
  std::string identifier = rule.identifier;
  plugin.permissions.emplace(std::move(identifier), std::move(rule));
}

// The identifier is passed in rather than derived, so one rule can allow several commands under a
// group name such as "read-all".
void add_allowing(PluginPermissions& plugin, std::string identifier, const Names& commands) {
  add(plugin, {.identifier = std::move(identifier), .allowed_commands = texts(commands)});
}

// A rule with no commands of its own; it only contributes the given scope entries.
void add_scope(PluginPermissions& plugin, std::string identifier, std::vector<ScopeEntry> entries) {
  add(plugin, {.identifier = std::move(identifier), .scope_allow = std::move(entries)});
}

// One allow- and one deny- permission per command, each naming that command alone.
void add_command_pairs(PluginPermissions& plugin, const Names& commands) {
  // For "set_title" this adds "allow-set-title", allowing set_title, and "deny-set-title", denying
  // it.
  for (const auto command : commands) {
    add_allowing(plugin, allow_permission(command), {command});
    add(plugin, {.identifier = deny_permission(command), .denied_commands = texts({command})});
  }
}

// The default members are plain identifiers and are not checked against the pairs, so a caller may
// name rules it adds afterwards.
PluginPermissions plugin_with_pairs(const Names& commands,
                                    std::vector<std::string> default_members) {
  PluginPermissions plugin;
  add_command_pairs(plugin, commands);
  plugin.default_set = bundle("default", std::move(default_members));
  return plugin;
}

// The core's default set is the default sets of the other core keys, in this order.
PluginPermissions core_permissions() {
  // The members use the KEY:IDENTIFIER form, so they point at the default sets of other catalogue
  // entries; this key has no rules of its own.
  PluginPermissions plugin;
  plugin.default_set =
      bundle("default", {"core:path:default", "core:event:default", "core:window:default",
                         "core:webview:default", "core:app:default", "core:image:default",
                         "core:resources:default", "core:menu:default", "core:tray:default"});
  return plugin;
}

// Fourteen commands get pairs, but the default allows only seven: the app's details, the shell's
// version command and the listener commands.
PluginPermissions app_permissions() {
  return plugin_with_pairs(
      {"app_hide", "app_show", "bundle_type", "default_window_icon", "fetch_data_store_identifiers",
       "identifier", "name", "register_listener", "remove_data_store", "remove_listener",
       "set_app_theme", "set_dock_visibility", SHELL_VERSION_COMMAND, "version"},
      allow_permissions({"version", "name", SHELL_VERSION_COMMAND, "identifier", "bundle_type",
                         "register_listener", "remove_listener"}));
}

// All four commands are in the default set; only the order differs from the pair list.
PluginPermissions event_permissions() {
  return plugin_with_pairs({"emit", "emit_to", "listen", "unlisten"},
                           allow_permissions({"listen", "unlisten", "emit", "emit_to"}));
}

// All five image commands are in the default set.
PluginPermissions image_permissions() {
  return plugin_with_pairs({"from_bytes", "from_path", "new", "rgba", "size"},
                           allow_permissions({"new", "from_bytes", "from_path", "rgba", "size"}));
}

// Every menu and tray command is in the default set, in the order below.
PluginPermissions menu_permissions() {
  const Names commands = {"new",
                          "append",
                          "prepend",
                          "insert",
                          "remove",
                          "remove_at",
                          "items",
                          "get",
                          "popup",
                          "create_default",
                          "set_as_app_menu",
                          "set_as_window_menu",
                          "text",
                          "set_text",
                          "is_enabled",
                          "set_enabled",
                          "set_accelerator",
                          "set_as_windows_menu_for_nsapp",
                          "set_as_help_menu_for_nsapp",
                          "is_checked",
                          "set_checked",
                          "set_icon"};
  // The default set holds all 22 allow identifiers.
  return plugin_with_pairs(commands, allow_permissions(commands));
}

// All eight path commands are in the default set.
PluginPermissions path_permissions() {
  return plugin_with_pairs({"basename", "dirname", "extname", "is_absolute", "join", "normalize",
                            "resolve", "resolve_directory"},
                           allow_permissions({"resolve_directory", "resolve", "normalize", "join",
                                              "dirname", "extname", "basename", "is_absolute"}));
}

// A single command, allowed by default.
PluginPermissions resources_permissions() {
  return plugin_with_pairs({"close"}, allow_permissions({"close"}));
}

PluginPermissions tray_permissions() {
  const Names commands = {"new",
                          "get_by_id",
                          "remove_by_id",
                          "set_icon",
                          "set_menu",
                          "set_tooltip",
                          "set_title",
                          "set_visible",
                          "set_temp_dir_path",
                          "set_icon_as_template",
                          "set_show_menu_on_left_click"};
  // The default set holds all eleven allow identifiers.
  return plugin_with_pairs(commands, allow_permissions(commands));
}

// Eighteen commands get pairs; the default allows only four of them.
PluginPermissions webview_permissions() {
  return plugin_with_pairs(
      {"clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
       "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize",
       "set_webview_background_color", "set_webview_focus", "set_webview_position",
       "set_webview_size", "set_webview_zoom", "webview_close", "webview_hide", "webview_position",
       "webview_show", "webview_size"},
      allow_permissions(
          {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}));
}

// The window's default set holds its queries and the maximise toggle, nothing that changes it.
PluginPermissions window_permissions() {
  // Every command listed here gets an allow and deny pair, but the default set below holds only 26
  // allow identifiers.
  return plugin_with_pairs({"available_monitors",
                            "center",
                            "close",
                            "create",
                            "current_monitor",
                            "cursor_position",
                            "destroy",
                            "get_all_windows",
                            "hide",
                            "inner_position",
                            "inner_size",
                            "internal_toggle_maximize",
                            "is_always_on_top",
                            "is_closable",
                            "is_decorated",
                            "is_enabled",
                            "is_focused",
                            "is_fullscreen",
                            "is_maximizable",
                            "is_maximized",
                            "is_minimizable",
                            "is_minimized",
                            "is_resizable",
                            "is_visible",
                            "maximize",
                            "minimize",
                            "monitor_from_point",
                            "outer_position",
                            "outer_size",
                            "primary_monitor",
                            "request_user_attention",
                            "scale_factor",
                            "set_always_on_bottom",
                            "set_always_on_top",
                            "set_background_color",
                            "set_badge_count",
                            "set_badge_label",
                            "set_closable",
                            "set_content_protected",
                            "set_cursor_grab",
                            "set_cursor_icon",
                            "set_cursor_position",
                            "set_cursor_visible",
                            "set_decorations",
                            "set_effects",
                            "set_enabled",
                            "set_focus",
                            "set_focusable",
                            "set_fullscreen",
                            "set_icon",
                            "set_ignore_cursor_events",
                            "set_max_size",
                            "set_maximizable",
                            "set_min_size",
                            "set_minimizable",
                            "set_overlay_icon",
                            "set_position",
                            "set_progress_bar",
                            "set_resizable",
                            "set_shadow",
                            "set_simple_fullscreen",
                            "set_size",
                            "set_size_constraints",
                            "set_skip_taskbar",
                            "set_theme",
                            "set_title",
                            "set_title_bar_style",
                            "set_visible_on_all_workspaces",
                            "show",
                            "start_dragging",
                            "start_resize_dragging",
                            "theme",
                            "title",
                            "toggle_maximize",
                            "unmaximize",
                            "unminimize"},
                           allow_permissions({"get_all_windows",    "scale_factor",
                                              "inner_position",     "outer_position",
                                              "inner_size",         "outer_size",
                                              "is_fullscreen",      "is_minimized",
                                              "is_maximized",       "is_focused",
                                              "is_decorated",       "is_resizable",
                                              "is_maximizable",     "is_minimizable",
                                              "is_closable",        "is_visible",
                                              "is_enabled",         "title",
                                              "current_monitor",    "primary_monitor",
                                              "monitor_from_point", "available_monitors",
                                              "cursor_position",    "theme",
                                              "is_always_on_top",   "internal_toggle_maximize"}));
}

// All five dialog commands are in the default set.
PluginPermissions dialog_permissions() {
  return plugin_with_pairs({"ask", "confirm", "message", "open", "save"},
                           allow_permissions({"ask", "confirm", "message", "save", "open"}));
}

// --- file system ---

const Names& fs_commands() {
  // Static, so the list is built once and the returned reference stays valid for each caller; it
  // holds 25 commands.
  static const Names commands = {"copy_file",
                                 "create",
                                 "exists",
                                 "fstat",
                                 "ftruncate",
                                 "lstat",
                                 "mkdir",
                                 "open",
                                 "read",
                                 "read_dir",
                                 "read_file",
                                 "read_text_file",
                                 "read_text_file_lines",
                                 "read_text_file_lines_next",
                                 "remove",
                                 "rename",
                                 "seek",
                                 "size",
                                 "stat",
                                 "truncate",
                                 "unwatch",
                                 "watch",
                                 "write",
                                 "write_file",
                                 "write_text_file"};
  return commands;
}

// The base directories with a scope of their own, by name; each stands for "$" and its name in
// capitals, except "app", which stands for the app's five folders.
const Names& base_directories() {
  // 25 names; each one yields three scopes and six sets in add_fs_directory_scopes.
  static const Names directories = {
      "app",     "appcache", "appconfig", "appdata", "applocaldata", "applog",   "audio",
      "cache",   "config",   "data",      "desktop", "document",     "download", "exe",
      "font",    "home",     "localdata", "log",     "picture",      "public",   "resource",
      "runtime", "temp",     "template",  "video"};
  return directories;
}

// "applocaldata" gives {"$APPLOCALDATA"}; "app" expands to five variables, so each of its scopes
// covers all five folders.
std::vector<std::string> directory_variables(std::string_view directory) {
  if (directory == "app")
    return {"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"};
  std::string variable = "$";
  for (const char c : directory) variable += static_cast<char>(std::toupper(c));
  return {variable};
}

// Each variable alone, or followed by what it may reach below ("/*" or "/**").
std::vector<ScopeEntry> folder_entries(const std::vector<std::string>& variables,
                                       std::string_view below) {
  std::vector<ScopeEntry> entries;
  for (const auto& variable : variables) {
    entries.push_back(ScopeEntry::path(variable));
    if (!below.empty()) entries.push_back(ScopeEntry::path(variable + std::string(below)));
  }
  return entries;
}

void add_fs_command_pairs(PluginPermissions& fs) {
  // The pairs must exist before the overrides below, because at throws when the identifier is
  // missing.
  add_command_pairs(fs, fs_commands());
  // Reading lines needs its follow-up, and writing a file opens and writes it.
  fs.permissions.at("allow-read-text-file-lines").allowed_commands =
      texts({"read_text_file_lines", "read_text_file_lines_next"});
  // This replaces the single-command list rather than adding to it; "deny-write-file" still denies
  // only write_file.
  fs.permissions.at("allow-write-file").allowed_commands = texts({"write_file", "open", "write"});
}

void add_fs_command_groups(PluginPermissions& fs) {
  // Groups are plain allow rules with no scope; the per-directory sets pair them with a scope.
  add_allowing(fs, "read-all",
               {"read_dir", "read_file", "read", "open", "read_text_file", "read_text_file_lines",
                "read_text_file_lines_next", "seek", "stat", "lstat", "fstat", "exists", "watch",
                "unwatch"});
  add_allowing(fs, "read-dirs", {"read_dir", "stat", "lstat", "fstat", "exists"});
  add_allowing(fs, "read-files",
               {"read_file", "read", "open", "read_text_file", "read_text_file_lines",
                "read_text_file_lines_next", "seek", "stat", "lstat", "fstat", "exists"});
  // read-meta is read-dirs plus size.
  add_allowing(fs, "read-meta", {"read_dir", "stat", "lstat", "fstat", "exists", "size"});
  add_allowing(fs, "write-all",
               {"mkdir", "create", "copy_file", "remove", "rename", "truncate", "ftruncate",
                "write", "write_file", "write_text_file"});
  // write-files is write-all without mkdir.
  add_allowing(fs, "write-files",
               {"create", "copy_file", "remove", "rename", "truncate", "ftruncate", "write",
                "write_file", "write_text_file"});
}

// The app-folder permissions list a scope permission among their commands, as published.
void add_fs_app_folder_permissions(PluginPermissions& fs) {
  // "scope-app-index" is only a string in this list; add_fs_directory_scopes defines a scope rule
  // with that identifier for the "app" directory.
  add_allowing(fs, "create-app-specific-dirs", {"mkdir", "scope-app-index"});
  add_allowing(fs, "read-app-specific-dirs-recursive",
               {"read_dir", "read_file", "read_text_file", "read_text_file_lines",
                "read_text_file_lines_next", "exists", "scope-app-recursive"});
  // These three rules carry only an identifier, with no commands and no scope.
  for (const auto identifier : {"deny-webview-data-linux", "deny-webview-data-windows", "scope"}) {
    add(fs, {.identifier = identifier});
  }
}

// Per base directory: three scopes, and six sets pairing a command group with a scope.
void add_fs_directory_scopes(PluginPermissions& fs) {
  for (const auto directory : base_directories()) {
    const std::string name(directory);
    const auto variables = directory_variables(directory);
    const std::string folder = "scope-" + name;
    const std::string index = folder + "-index";
    const std::string recursive = folder + "-recursive";
    add_scope(fs, folder, folder_entries(variables, "/*"));
    add_scope(fs, index, folder_entries(variables, ""));
    add_scope(fs, recursive, folder_entries(variables, "/**"));

    const std::string set = "allow-" + name;
    // The meta sets pair read-meta with the index scope. The read and write sets use the one-level
    // folder scope. Each -recursive variant uses the recursive scope.
    for (auto [suffix, group, scope] : {std::tuple{"-meta", "read-meta", index},
                                        std::tuple{"-meta-recursive", "read-meta", recursive},
                                        std::tuple{"-read", "read-all", folder},
                                        std::tuple{"-read-recursive", "read-all", recursive},
                                        std::tuple{"-write", "write-all", folder},
                                        std::tuple{"-write-recursive", "write-all", recursive}}) {
      // Stored in fs.sets, keyed and named alike; allow-temp-write-recursive, for example, holds
      // {write-all, scope-temp-recursive}.
      fs.sets.emplace(set + suffix, bundle(set + suffix, {group, scope}));
    }
  }
  // Groups the two webview-data deny rules, so the default set can name both with one member.
  fs.sets.emplace("deny-default",
                  bundle("deny-default", {"deny-webview-data-linux", "deny-webview-data-windows"}));
}

PluginPermissions fs_permissions() {
  PluginPermissions fs;
  // Order matters inside add_fs_command_pairs, which looks up its own pairs. The later steps name
  // other identifiers only as strings, so they do not depend on each other's order.
  add_fs_command_pairs(fs);
  add_fs_command_groups(fs);
  add_fs_app_folder_permissions(fs);
  add_fs_directory_scopes(fs);
  // Two rules and the deny-default set; reading and writing outside the app folders needs one of
  // the per-directory sets.
  fs.default_set = bundle(
      "default", {"create-app-specific-dirs", "read-app-specific-dirs-recursive", "deny-default"});
  return fs;
}

// --- the other plug-ins ---

PluginPermissions log_permissions() {
  // A single command, allowed by default.
  return plugin_with_pairs({"log"}, allow_permissions({"log"}));
}

PluginPermissions opener_permissions() {
  // "allow-default-urls" is named in the default set before add_scope below creates it; default
  // members are plain strings.
  PluginPermissions opener =
      plugin_with_pairs({"open_path", "open_url", "reveal_item_in_dir"},
                        {"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"});
  // mailto, tel, http and https URLs, each followed by anything.
  add_scope(opener, "allow-default-urls",
            {ScopeEntry::url("mailto:*"), ScopeEntry::url("tel:*"), ScopeEntry::url("http://*"),
             ScopeEntry::url("https://*")});
  return opener;
}

PluginPermissions os_permissions() {
  // hostname gets a pair but is left out of the default set.
  return plugin_with_pairs(
      {"arch", "exe_extension", "family", "hostname", "locale", "os_type", "platform", "version"},
      allow_permissions(
          {"arch", "exe_extension", "family", "locale", "os_type", "platform", "version"}));
}

PluginPermissions shell_permissions() {
  // Only open is allowed by default; execute, kill, spawn and stdin_write need an explicit allow.
  return plugin_with_pairs({"execute", "kill", "open", "spawn", "stdin_write"},
                           allow_permissions({"open"}));
}

}  // namespace

// "set_app_theme" gives "allow-set-app-theme".
std::string allow_permission(std::string_view command) { return "allow-" + kebab(command); }

// "set_app_theme" gives "deny-set-app-theme".
std::string deny_permission(std::string_view command) { return "deny-" + kebab(command); }

shell::PermissionCatalogue build_permission_catalogue() {
  // The core sub-keys are separate top-level entries named with a colon, which is what the
  // "core:window:default" style members of core's default set refer to.
  shell::PermissionCatalogue catalogue;
  catalogue.emplace("core", core_permissions());
  catalogue.emplace("core:app", app_permissions());
  catalogue.emplace("core:event", event_permissions());
  catalogue.emplace("core:image", image_permissions());
  catalogue.emplace("core:menu", menu_permissions());
  catalogue.emplace("core:path", path_permissions());
  catalogue.emplace("core:resources", resources_permissions());
  catalogue.emplace("core:tray", tray_permissions());
  catalogue.emplace("core:webview", webview_permissions());
  catalogue.emplace("core:window", window_permissions());
  catalogue.emplace("dialog", dialog_permissions());
  catalogue.emplace("fs", fs_permissions());
  catalogue.emplace("log", log_permissions());
  catalogue.emplace("opener", opener_permissions());
  catalogue.emplace("os", os_permissions());
  catalogue.emplace("shell", shell_permissions());
  return catalogue;
}

}  // namespace context
