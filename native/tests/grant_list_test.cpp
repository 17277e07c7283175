/*
 * Checks the grant list that context builds from the permission catalogue and the main window's
 * capability, and the permission authority built from both. The first tests share one built list
 * through grants() and check which command keys are allowed per plugin, the shape of each grant,
 * and which global scopes survive. One test compares the built-in capability text with the
 * configuration file. The others feed build_grant_list malformed capabilities or a hand-made
 * catalogue with nested, denying, scoping and looping sets, and compare the resulting list or the
 * exact error text.
 */
#include "context/grant_list.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "context/capability_data.h"
#include "context/permission_catalogue.h"

namespace {

using shell::ScopeEntry;

// Builds the main window's list once, on the first call, and later tests reuse it through the
// function-local static. A failed build is recorded by EXPECT_TRUE with its error text before
// value() is taken.
const shell::GrantList& grants() {
  static const shell::GrantList built = [] {
    auto list = context::build_main_window_grants(context::build_permission_catalogue());
    EXPECT_TRUE(list) << list.error();
    return std::move(list).value();
  }();
  return built;
}

// Splits on any run of whitespace, so "open  save" gives {"open", "save"}, and an empty text gives
// an empty list.
std::vector<std::string> words(const std::string& text) {
  std::istringstream stream(text);
  std::vector<std::string> list;
  for (std::string word; stream >> word;) list.push_back(word);
  return list;
}

// The allowed keys must match the list below exactly, with nothing extra and nothing dropped. The
// per-plugin counts catch a command that lands under the wrong plugin.
TEST(GrantList, AllowsExactlyTheGrantedCommandsByPlugin) {
  const std::map<std::string, std::string> expected = {
      {"app",
       "bundle_type identifier name register_listener remove_listener shell_version version"},
      {"dialog", "ask confirm message open save"},
      {"event", "emit emit_to listen unlisten"},
      {"fs",
       "copy_file create exists fstat ftruncate lstat mkdir open read read_dir read_file "
       "read_text_file read_text_file_lines read_text_file_lines_next remove rename seek stat "
       "truncate unwatch watch write write_file write_text_file"},
      {"image", "from_bytes from_path new rgba size"},
      {"menu",
       "append create_default get insert is_checked is_enabled items new popup prepend remove "
       "remove_at set_accelerator set_as_app_menu set_as_help_menu_for_nsapp set_as_window_menu "
       "set_as_windows_menu_for_nsapp set_checked set_enabled set_icon set_text text"},
      {"opener", "open_url reveal_item_in_dir"},
      {"path", "basename dirname extname is_absolute join normalize resolve resolve_directory"},
      {"resources", "close"},
      {"shell", "open"},
      {"tray",
       "get_by_id new remove_by_id set_icon set_icon_as_template set_menu "
       "set_show_menu_on_left_click set_temp_dir_path set_title set_tooltip set_visible"},
      {"webview", "get_all_webviews internal_toggle_devtools webview_position webview_size"},
      {"window",
       "available_monitors current_monitor cursor_position destroy get_all_windows "
       "inner_position inner_size internal_toggle_maximize is_always_on_top is_closable "
       "is_decorated is_enabled is_focused is_fullscreen is_maximizable is_maximized "
       "is_minimizable is_minimized is_resizable is_visible monitor_from_point outer_position "
       "outer_size primary_monitor scale_factor theme title"}};
  std::vector<std::string> expected_keys;
  for (const auto& [plugin, commands] : expected) {
    for (const auto& command : words(commands)) {
      // Keys take the form "plugin:<plugin>|<command>", for example "plugin:fs|read_file".
      expected_keys.push_back("plugin:" + plugin + "|" + command);
    }
  }
  // The keys of allowed are collected in the order allowed yields them and compared as a whole.
  // That only matches if allowed iterates in sorted key order, so the expected keys are sorted the
  // same way.
  std::sort(expected_keys.begin(), expected_keys.end());

  std::vector<std::string> keys;
  std::map<std::string, std::size_t> per_plugin;
  for (const auto& [key, list] : grants().allowed) {
    keys.push_back(key);
    // 7 is the length of "plugin:". For "plugin:fs|read" the '|' is at index 9, so substr(7, 2)
    // gives "fs".
    ++per_plugin[key.substr(7, key.find('|') - 7)];
  }
  // 121 is the sum of the per-plugin counts below: 7+5+4+24+5+22+2+8+1+1+11+4+27.
  EXPECT_EQ(keys.size(), 121u);
  EXPECT_EQ(keys, expected_keys);
  // These counts are the number of words in each plugin's entry above. Both checks must change
  // together when a command is added.
  const std::map<std::string, std::size_t> counts = {
      {"app", 7},   {"dialog", 5},  {"event", 4},  {"fs", 24},       {"image", 5},
      {"menu", 22}, {"opener", 2},  {"path", 8},   {"resources", 1}, {"shell", 1},
      {"tray", 11}, {"webview", 4}, {"window", 27}};
  EXPECT_EQ(per_plugin, counts);
}

// Every allowed key must carry exactly one grant: local origin, the single window pattern "main",
// no webviews and no scope. The main capability also yields no denials, no per-command scopes and
// no app manifest flag.
TEST(GrantList, EachKeyHasOneLocalGrantForTheMainWindow) {
  for (const auto& [key, list] : grants().allowed) {
    ASSERT_EQ(list.size(), 1u) << key;
    const auto& grant = list.front();
    EXPECT_EQ(grant.origin, shell::Origin::Local) << key;
    ASSERT_EQ(grant.windows.size(), 1u) << key;
    EXPECT_EQ(grant.windows.front().text(), "main") << key;
    EXPECT_TRUE(grant.webviews.empty()) << key;
    EXPECT_FALSE(grant.scope) << key;
  }
  EXPECT_TRUE(grants().denied.empty());
  EXPECT_TRUE(grants().command_scopes.empty());
  EXPECT_FALSE(grants().has_app_manifest);
}

TEST(GrantList, GlobalScopesOfFileSystemAndOpenerKeepTheirDuplicates) {
  ASSERT_EQ(grants().global_scopes.size(), 2u);
  const auto& fs = grants().global_scopes.find("fs")->second;
  EXPECT_EQ(fs.allow, (std::vector<ScopeEntry>{
                          ScopeEntry::path("$DOWNLOAD"), ScopeEntry::path("$DOWNLOAD/**"),
                          ScopeEntry::path("$DOWNLOAD"), ScopeEntry::path("$DOWNLOAD/**")}));
  EXPECT_TRUE(fs.deny.empty());
  const auto& opener = grants().global_scopes.find("opener")->second;
  EXPECT_EQ(opener.allow,
            (std::vector<ScopeEntry>{ScopeEntry::url("mailto:*"), ScopeEntry::url("tel:*"),
                                     ScopeEntry::url("http://*"), ScopeEntry::url("https://*")}));
  EXPECT_TRUE(opener.deny.empty());
  // A path entry serialises as an object with one "path" key, and a URL entry as one with a "url"
  // key.
  EXPECT_EQ(fs.allow.front().to_json().dump(), R"({"path":"$DOWNLOAD"})");
  EXPECT_EQ(opener.allow.back().to_json().dump(), R"({"url":"https://*"})");
}

// The capability text compiled in must equal the configuration file byte for byte. The file is
// read in binary mode so that line endings are compared as stored. PELQUIN_SOURCE_DIR is the
// directory the path is resolved against.
TEST(GrantList, BuiltInReferencesAreTheConfigurationFile) {
  std::ifstream file(std::string(PELQUIN_SOURCE_DIR) + "/config/capabilities/main.json",
                     std::ios::binary);
  ASSERT_TRUE(file);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(context::main_window_capability(), text.str());
}

// Each malformed capability must make build_grant_list fail with exactly this message. The cases
// cover an unknown permission, an unknown plugin, a reference without a plugin, an unclosed glob
// bracket, a missing "windows", wrongly typed lists, and text that is not JSON.
TEST(GrantList, BadReferencesFailTheBuild) {
  const auto catalogue = context::build_permission_catalogue();
  const struct {
    const char* capability;
    const char* error;
  } cases[] = {
      {R"({"windows":["main"],"permissions":["fs:allow-nowhere"]})",
       "unknown permission: fs:allow-nowhere"},
      {R"({"windows":["main"],"permissions":["camera:default"]})",
       "unknown permission: camera:default"},
      {R"({"windows":["main"],"permissions":["default"]})",
       "invalid permission reference: default"},
      {R"({"windows":["[main"],"permissions":["dialog:default"]})",
       "invalid pattern \"[main\": unclosed \"[\""},
      {R"({"permissions":["dialog:default"]})", "capability lacks \"windows\""},
      {R"({"windows":"main","permissions":["dialog:default"]})",
       "capability \"windows\" must be a list of texts"},
      {R"({"windows":["main"],"permissions":["dialog:default", 3]})",
       "capability \"permissions\" must be a list of texts"},
      {"not json", "the capability is not a JSON object"},
  };
  for (const auto& c : cases) {
    const auto list = context::build_grant_list(catalogue, c.capability);
    ASSERT_FALSE(list) << c.capability;
    EXPECT_EQ(list.error(), c.error);
  }
}

// The catalogue key "core:tool" yields command keys "plugin:tool|..." and the global scope key
// "tool". The reference "core:tool:default" resolves default_set to outer, which holds inner and
// deny-stop, and inner holds allow-run and scope-here. The result is one allowed key, one denied
// key, and the scope-here entries as the global scope. The capability's webview pattern is carried
// onto the grant.
TEST(GrantList, ResolvesNestedSetsDenialsAndScopesOfACatalogue) {
  shell::PermissionCatalogue catalogue;
  auto& tool = catalogue["core:tool"];
  tool.permissions["allow-run"] = {.identifier = "allow-run", .allowed_commands = {"run"}};
  tool.permissions["deny-stop"] = {.identifier = "deny-stop", .denied_commands = {"stop"}};
  tool.permissions["scope-here"] = {.identifier = "scope-here",
                                    .scope_allow = {{ScopeEntry::path("/here")}},
                                    .scope_deny = {{ScopeEntry::path("/here/secret")}}};
  tool.permissions["scoped-run"] = {.identifier = "scoped-run",
                                    .allowed_commands = {"run"},
                                    .scope_allow = {{ScopeEntry::path("/x")}}};
  // Each set is given as its name, an empty second field, and its members, which may name
  // permissions or other sets.
  tool.sets["inner"] = {"inner", "", {"allow-run", "scope-here"}};
  tool.sets["outer"] = {"outer", "", {"inner", "deny-stop"}};
  // A set that names itself must end in the "nest too deeply" error instead of recursing forever.
  tool.sets["loop"] = {"loop", "", {"loop"}};
  tool.default_set = {"default", "", {"outer"}};

  const auto list = context::build_grant_list(
      catalogue,
      R"({"windows":["main"],"webviews":["side-*"],"permissions":["core:tool:default"]})");
  ASSERT_TRUE(list) << list.error();
  EXPECT_EQ(list.value().allowed.size(), 1u);
  EXPECT_TRUE(list.value().allowed.count("plugin:tool|run"));
  EXPECT_TRUE(list.value().denied.count("plugin:tool|stop"));
  EXPECT_EQ(list.value().allowed.at("plugin:tool|run").front().webviews.front().text(), "side-*");
  const auto& scope = list.value().global_scopes.find("tool")->second;
  EXPECT_EQ(scope.allow, std::vector<ScopeEntry>{ScopeEntry::path("/here")});
  EXPECT_EQ(scope.deny, std::vector<ScopeEntry>{ScopeEntry::path("/here/secret")});

  const auto looping = context::build_grant_list(
      catalogue, R"({"windows":["main"],"permissions":["core:tool:loop"]})");
  ASSERT_FALSE(looping);
  EXPECT_EQ(looping.error(), "permission sets nest too deeply: loop");

  // A permission that both allows commands and carries a scope is rejected by name rather than
  // turned into a grant.
  const auto scoped = context::build_grant_list(
      catalogue, R"({"windows":["main"],"permissions":["core:tool:scoped-run"]})");
  ASSERT_FALSE(scoped);
  EXPECT_EQ(scoped.error(), "scoped command permissions are not supported: core:tool:scoped-run");
}

// The authority pairs the full catalogue, with its 16 entries, with the same 121-key grant list
// that the main capability produces.
TEST(GrantList, AuthorityIsBuiltFromCatalogueAndGrants) {
  const auto authority = context::build_permission_authority();
  ASSERT_TRUE(authority) << authority.error();
  EXPECT_EQ(authority.value().catalogue().size(), 16u);
  EXPECT_EQ(authority.value().grants().allowed.size(), 121u);
}

}  // namespace
