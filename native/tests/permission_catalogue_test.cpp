/*
 * Checks the catalogue built by context::build_permission_catalogue against fixed expectations:
 * each plugin key's permission count, its default set, the allow/deny pairs named after commands,
 * the file-system read and write groups, scope entries and named sets. One catalogue is built
 * lazily and shared by every test through catalogue(), while rule and paths shorten lookups and
 * build expected scope lists. Several tests compare whole sequences taken by iteration, so they
 * depend on the catalogue and its sets iterating in sorted key order.
 */
#include "context/permission_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using shell::PermissionCatalogue;
using shell::ScopeEntry;
using Strings = std::vector<std::string>;

// A function-local static, so the catalogue is constructed once on first use and reused by every
// later test rather than rebuilt per test.
const PermissionCatalogue& catalogue() {
  static const PermissionCatalogue built = context::build_permission_catalogue();
  return built;
}

// Fetches one permission rule by plugin key and identifier, e.g. rule("fs", "read-all").
const shell::PermissionRule& rule(const std::string& key, const std::string& identifier) {
  return catalogue().at(key).permissions.at(identifier);
}

bool contains(const Strings& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Keeps the order of the patterns and makes path-kind entries, so comparing against scope_allow
// checks order and kind as well as text.
std::vector<ScopeEntry> paths(const Strings& patterns) {
  std::vector<ScopeEntry> entries;
  for (const auto& pattern : patterns) entries.push_back(ScopeEntry::path(pattern));
  return entries;
}

TEST(PermissionCatalogue, HoldsSixteenKeysWithTheirPermissionCountsAndTotals) {
  // Listed in sorted key order to match iteration; the counts sum to the 499 checked below:
  // 28+8+10+44+16+2+22+36+152+10+136+2+7+16+10.
  const std::vector<std::pair<std::string, std::size_t>> expected = {{"core", 0},
                                                                     {"core:app", 28},
                                                                     {"core:event", 8},
                                                                     {"core:image", 10},
                                                                     {"core:menu", 44},
                                                                     {"core:path", 16},
                                                                     {"core:resources", 2},
                                                                     {"core:tray", 22},
                                                                     {"core:webview", 36},
                                                                     {"core:window", 152},
                                                                     {"dialog", 10},
                                                                     {"fs", 136},
                                                                     {"log", 2},
                                                                     {"opener", 7},
                                                                     {"os", 16},
                                                                     {"shell", 10}};
  std::vector<std::pair<std::string, std::size_t>> actual;
  std::size_t permissions = 0, sets = 0, default_sets = 0;
  for (const auto& [key, plugin] : catalogue()) {
    actual.emplace_back(key, plugin.permissions.size());
    permissions += plugin.permissions.size();
    sets += plugin.sets.size();
    // Counting rather than asserting per key lets the total of 16 show that every one of the 16
    // keys has a default set.
    default_sets += plugin.default_set ? 1 : 0;
    EXPECT_FALSE(plugin.global_scope_schema) << key;
    // Only fs may hold named sets, so all 151 sets counted here belong to fs.
    if (key != "fs") {
      EXPECT_TRUE(plugin.sets.empty()) << key;
    }
  }
  EXPECT_EQ(actual, expected);
  EXPECT_EQ(permissions, 499u);
  EXPECT_EQ(sets, 151u);
  EXPECT_EQ(default_sets, 16u);
}

TEST(PermissionCatalogue, EveryDefaultSetIsNamedDefaultAndItsMembersExist) {
  for (const auto& [key, plugin] : catalogue()) {
    ASSERT_TRUE(plugin.default_set) << key;
    EXPECT_EQ(plugin.default_set->identifier, "default") << key;
    EXPECT_EQ(plugin.default_set->description, "") << key;
    for (const auto& member : plugin.default_set->members) {
      if (key == "core") {
        // Core's defaults name other keys' defaults, e.g. core:path:default splits at its last
        // colon into the key core:path and the suffix :default.
        const auto other = member.substr(0, member.rfind(':'));
        EXPECT_EQ(member.substr(member.rfind(':')), ":default") << member;
        EXPECT_TRUE(catalogue().count(other)) << member;
      } else {
        // For every other key a member may name either a permission or a set of the same plugin.
        EXPECT_TRUE(plugin.permissions.count(member) || plugin.sets.count(member))
            << key << ":" << member;
      }
    }
  }
  EXPECT_EQ(catalogue().at("core").default_set->members,
            (Strings{"core:path:default", "core:event:default", "core:window:default",
                     "core:webview:default", "core:app:default", "core:image:default",
                     "core:resources:default", "core:menu:default", "core:tray:default"}));
  EXPECT_EQ(catalogue().at("log").default_set->members, Strings{"allow-log"});
}

TEST(PermissionCatalogue, EntriesAreKeyedByTheirIdentifierAndCarryNoExtras) {
  for (const auto& [key, plugin] : catalogue()) {
    for (const auto& [identifier, permission] : plugin.permissions) {
      EXPECT_EQ(permission.identifier, identifier);
      EXPECT_EQ(permission.version, 0u) << identifier;
      EXPECT_FALSE(permission.description) << identifier;
      EXPECT_FALSE(permission.platforms) << identifier;
      EXPECT_FALSE(permission.scope_deny) << identifier;
      // Only fs scope-* permissions and opener's allow-default-urls carry a scope list; the plain
      // fs "scope" permission lacks the "scope-" prefix and so is expected to have none.
      const bool scoped = (key == "fs" && identifier.starts_with("scope-")) ||
                          (key == "opener" && identifier == "allow-default-urls");
      EXPECT_EQ(permission.scope_allow.has_value(), scoped) << key << ":" << identifier;
    }
    for (const auto& [identifier, set] : plugin.sets) {
      EXPECT_EQ(set.identifier, identifier);
      EXPECT_EQ(set.description, "");
    }
  }
}

// Outside the two file-system exceptions, allow-X and deny-X name the one command X.
TEST(PermissionCatalogue, CommandPermissionsComeInPairsNamedAfterTheirCommand) {
  const std::set<std::string> exceptions = {"fs:allow-read-text-file-lines", "fs:allow-write-file"};
  for (const auto& [key, plugin] : catalogue()) {
    for (const auto& [identifier, permission] : plugin.permissions) {
      const bool allow = identifier.starts_with("allow-");
      // Skipped: identifiers with neither prefix, the two fs permissions that also allow follow-up
      // commands, opener's scoped allow-default-urls and the deny-webview-data-* permissions,
      // which list no command.
      if ((!allow && !identifier.starts_with("deny-")) ||
          exceptions.count(key + ":" + identifier) || identifier == "allow-default-urls" ||
          identifier.starts_with("deny-webview-data")) {
        continue;
      }
      const Strings& named = allow ? permission.allowed_commands : permission.denied_commands;
      const Strings& other = allow ? permission.denied_commands : permission.allowed_commands;
      // Each remaining permission names exactly one command on its own side and none on the
      // opposite side.
      ASSERT_EQ(named.size(), 1u) << key << ":" << identifier;
      EXPECT_TRUE(other.empty()) << key << ":" << identifier;
      // The identifier must be rebuilt from its command by the naming helper, as
      // read_text_file_lines_next maps to allow-read-text-file-lines-next, and the opposite-side
      // partner must exist too.
      EXPECT_EQ((allow ? context::allow_permission(named[0]) : context::deny_permission(named[0])),
                identifier);
      const std::string partner =
          allow ? context::deny_permission(named[0]) : context::allow_permission(named[0]);
      EXPECT_TRUE(plugin.permissions.count(partner)) << partner;
    }
  }
  EXPECT_EQ(context::allow_permission("read_text_file_lines_next"),
            "allow-read-text-file-lines-next");
}

TEST(PermissionCatalogue, ShellVersionCommandHasItsPairAndIsInTheAppDefaults) {
  // The identifiers come from allow_permission and deny_permission rather than being spelled out,
  // so the test follows whatever SHELL_VERSION_COMMAND holds.
  const std::string command(context::SHELL_VERSION_COMMAND);
  EXPECT_EQ(rule("core:app", context::allow_permission(command)).allowed_commands,
            Strings{command});
  EXPECT_EQ(rule("core:app", context::deny_permission(command)).denied_commands, Strings{command});
  // Order matters: the shell version permission sits third among the app defaults.
  EXPECT_EQ(catalogue().at("core:app").default_set->members,
            (Strings{"allow-version", "allow-name", context::allow_permission(command),
                     "allow-identifier", "allow-bundle-type", "allow-register-listener",
                     "allow-remove-listener"}));
}

TEST(PermissionCatalogue, FileSystemExceptionsAllowTheirFollowUpCommands) {
  // These are the two exceptions skipped in the pairing test: the allow side lists extra commands
  // the deny side does not, e.g. writing a file also needs open and write.
  EXPECT_EQ(rule("fs", "allow-read-text-file-lines").allowed_commands,
            (Strings{"read_text_file_lines", "read_text_file_lines_next"}));
  EXPECT_EQ(rule("fs", "allow-write-file").allowed_commands,
            (Strings{"write_file", "open", "write"}));
  EXPECT_EQ(rule("fs", "deny-read-text-file-lines").denied_commands,
            Strings{"read_text_file_lines"});
  EXPECT_EQ(rule("fs", "deny-write-file").denied_commands, Strings{"write_file"});
}

TEST(PermissionCatalogue, FileSystemGroupsSplitReadingFromWriting) {
  const Strings& read_all = rule("fs", "read-all").allowed_commands;
  const Strings& write_all = rule("fs", "write-all").allowed_commands;
  // Fixed sizes plus the disjointness loop pin the split; size belongs to read-meta and to neither
  // read-all nor write-all.
  EXPECT_EQ(read_all.size(), 14u);
  EXPECT_EQ(write_all.size(), 10u);
  for (const auto& command : read_all) EXPECT_FALSE(contains(write_all, command)) << command;
  EXPECT_TRUE(contains(rule("fs", "read-meta").allowed_commands, "size"));
  EXPECT_FALSE(contains(read_all, "size"));
  EXPECT_FALSE(contains(write_all, "size"));
  EXPECT_EQ(rule("fs", "read-dirs").allowed_commands.size(), 5u);
  EXPECT_EQ(rule("fs", "read-files").allowed_commands.size(), 11u);
  EXPECT_EQ(rule("fs", "write-files").allowed_commands.size(), 9u);
  EXPECT_EQ(rule("fs", "create-app-specific-dirs").allowed_commands,
            (Strings{"mkdir", "scope-app-index"}));
  // These three permissions are empty: no commands on either side and no scope list.
  for (const auto* empty : {"deny-webview-data-linux", "deny-webview-data-windows", "scope"}) {
    EXPECT_TRUE(rule("fs", empty).allowed_commands.empty()) << empty;
    EXPECT_TRUE(rule("fs", empty).denied_commands.empty()) << empty;
    EXPECT_FALSE(rule("fs", empty).scope_allow) << empty;
  }
}

TEST(PermissionCatalogue, ScopePermissionsCoverEachBaseDirectory) {
  const auto& fs = catalogue().at("fs");
  std::size_t scope_permissions = 0;
  for (const auto& [identifier, permission] : fs.permissions) {
    if (!identifier.starts_with("scope-") || identifier == "scope") continue;
    ++scope_permissions;
    EXPECT_TRUE(permission.allowed_commands.empty()) << identifier;
    // App scopes cover five folders and the rest one; -index lists just the folders, while plain
    // and -recursive scopes add one pattern per folder, e.g. scope-app-recursive has 2*5 = 10
    // entries and scope-download 2; scope-applocaldata-index lacks the scope-app- prefix and
    // counts as one folder.
    const bool app = identifier.starts_with("scope-app-") || identifier == "scope-app";
    const std::size_t folders = app ? 5 : 1;
    const std::size_t expected = identifier.ends_with("-index") ? folders : 2 * folders;
    EXPECT_EQ(permission.scope_allow->size(), expected) << identifier;
  }
  EXPECT_EQ(scope_permissions, 75u);

  EXPECT_EQ(*rule("fs", "scope-download").scope_allow, paths({"$DOWNLOAD", "$DOWNLOAD/*"}));
  EXPECT_EQ(*rule("fs", "scope-download-index").scope_allow, paths({"$DOWNLOAD"}));
  EXPECT_EQ(*rule("fs", "scope-download-recursive").scope_allow,
            paths({"$DOWNLOAD", "$DOWNLOAD/**"}));
  EXPECT_EQ(*rule("fs", "scope-applocaldata-index").scope_allow, paths({"$APPLOCALDATA"}));
  EXPECT_EQ(*rule("fs", "scope-app-index").scope_allow,
            paths({"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"}));
  EXPECT_EQ(*rule("fs", "scope-app-recursive").scope_allow,
            paths({"$APPCONFIG", "$APPCONFIG/**", "$APPDATA", "$APPDATA/**", "$APPLOCALDATA",
                   "$APPLOCALDATA/**", "$APPCACHE", "$APPCACHE/**", "$APPLOG", "$APPLOG/**"}));
  EXPECT_EQ(rule("fs", "scope-app").scope_allow->at(1), ScopeEntry::path("$APPCONFIG/*"));
}

TEST(PermissionCatalogue, FileSystemSetsPairAGroupWithAScope) {
  const auto& sets = catalogue().at("fs").sets;
  // allow-app-meta and deny-default are the alphabetically first and last names, so these checks
  // rely on sets iterating in sorted order.
  EXPECT_EQ(sets.begin()->first, "allow-app-meta");
  EXPECT_EQ(sets.rbegin()->first, "deny-default");
  EXPECT_EQ(sets.at("deny-default").members,
            (Strings{"deny-webview-data-linux", "deny-webview-data-windows"}));
  // Each allow-* set pairs a command group with a scope permission, e.g. read-meta with
  // scope-download-index.
  EXPECT_EQ(sets.at("allow-download-meta").members, (Strings{"read-meta", "scope-download-index"}));
  EXPECT_EQ(sets.at("allow-download-read-recursive").members,
            (Strings{"read-all", "scope-download-recursive"}));
  EXPECT_EQ(sets.at("allow-download-write-recursive").members,
            (Strings{"write-all", "scope-download-recursive"}));
  EXPECT_EQ(sets.at("allow-temp-write").members, (Strings{"write-all", "scope-temp"}));
  EXPECT_EQ(sets.at("allow-picture-meta-recursive").members,
            (Strings{"read-meta", "scope-picture-recursive"}));
  // The fs defaults create and read only the app-specific folders and include the deny-default set
  // of webview data denials.
  EXPECT_EQ(
      catalogue().at("fs").default_set->members,
      (Strings{"create-app-specific-dirs", "read-app-specific-dirs-recursive", "deny-default"}));
}

TEST(PermissionCatalogue, DefaultSetsLeaveOutWhatChangesTheSystem) {
  const Strings& os = catalogue().at("os").default_set->members;
  EXPECT_EQ(os.size(), 7u);
  EXPECT_FALSE(contains(os, "allow-hostname"));

  const Strings& window = catalogue().at("core:window").default_set->members;
  EXPECT_EQ(window.size(), 26u);
  // Window defaults keep internal-toggle-maximize yet leave out each direct state changer listed
  // next and every allow-set-* permission.
  EXPECT_TRUE(contains(window, "allow-internal-toggle-maximize"));
  for (const auto* changer :
       {"allow-destroy", "allow-close", "allow-show", "allow-hide", "allow-maximize",
        "allow-minimize", "allow-unmaximize", "allow-unminimize", "allow-toggle-maximize",
        "allow-center", "allow-create", "allow-start-dragging", "allow-request-user-attention"}) {
    EXPECT_FALSE(contains(window, changer)) << changer;
  }
  for (const auto& member : window) EXPECT_FALSE(member.starts_with("allow-set-")) << member;

  EXPECT_EQ(catalogue().at("shell").default_set->members, Strings{"allow-open"});
  EXPECT_EQ(catalogue().at("opener").default_set->members,
            (Strings{"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"}));
  // opener's scope uses url-kind entries, unlike the path entries of the fs scopes.
  EXPECT_EQ(*rule("opener", "allow-default-urls").scope_allow,
            (std::vector<ScopeEntry>{ScopeEntry::url("mailto:*"), ScopeEntry::url("tel:*"),
                                     ScopeEntry::url("http://*"), ScopeEntry::url("https://*")}));
}

}  // namespace
