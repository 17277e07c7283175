#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "shell/core/glob.h"
#include "shell/core/resolved_paths.h"

namespace shell {

// One scope entry: a path pattern for the file-system plug-in ({"path": ...}) or a URL pattern
// for the opener ({"url": ...}).
struct ScopeEntry {
  enum class Kind { Path, Url };
  Kind kind;
  std::string pattern;

  static ScopeEntry path(std::string pattern) { return {Kind::Path, std::move(pattern)}; }
  static ScopeEntry url(std::string pattern) { return {Kind::Url, std::move(pattern)}; }
  nlohmann::json to_json() const;
  bool operator==(const ScopeEntry&) const = default;
};

// One named rule of a plug-in: the commands it allows or denies and the scope it carries.
struct PermissionRule {
  std::uint64_t version = 0;  // 0: none
  std::string identifier{};
  std::optional<std::string> description{};
  std::vector<std::string> allowed_commands{};
  std::vector<std::string> denied_commands{};
  std::optional<std::vector<ScopeEntry>> scope_allow{};
  std::optional<std::vector<ScopeEntry>> scope_deny{};
  std::optional<std::vector<std::string>> platforms{};
};

// A named set of rules or sets. A member names an entry of the same key, or, written
// "KEY:IDENTIFIER", an entry of another key.
struct PermissionBundle {
  std::string identifier;
  std::string description;
  std::vector<std::string> members;
};

struct PluginPermissions {
  std::optional<PermissionBundle> default_set;
  std::map<std::string, PermissionRule> permissions;
  std::map<std::string, PermissionBundle> sets;
  std::optional<nlohmann::json> global_scope_schema;
};

// Every permission a grant can be made of, by plug-in key ("fs", "core:window", ...).
using PermissionCatalogue = std::map<std::string, PluginPermissions>;

// Where the calling page comes from: the app's own assets, or anywhere else.
enum class Origin { Local, Remote };

// The origin of the app's own pages.
inline constexpr std::string_view APP_ORIGIN = "app://localhost";

// Local for a page address of the app's own origin, remote for any other.
Origin origin_of_page(std::string_view page_uri);

// Who may call a command: callers of that origin in a window or web view matching a pattern.
struct CommandGrant {
  Origin origin = Origin::Local;
  std::vector<Glob> windows;
  std::vector<Glob> webviews;
  std::optional<std::string> scope;  // a key of GrantList::command_scopes
};

struct ScopeLists {
  std::vector<ScopeEntry> allow;
  std::vector<ScopeEntry> deny;
};

using GrantMap = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

// The resolved grants, keyed by "plugin:NAME|COMMAND".
struct GrantList {
  GrantMap allowed;
  GrantMap denied;
  std::map<std::string, ScopeLists> command_scopes;
  std::map<std::string, ScopeLists, std::less<>> global_scopes;  // by plug-in name
  bool has_app_manifest = false;  // whether the app's own commands are subject to grants
};

// The caller of one command.
struct Caller {
  Origin origin;
  std::string window;
  std::string webview;
};

// What a file-system command does with its path.
enum class PathAccess { Read, Write };

// The folder a path variable stands for ("DOWNLOAD" for "$DOWNLOAD"), if it has one.
using BaseDirectoryResolver =
    std::function<std::optional<std::filesystem::path>(std::string_view variable)>;

// Decides every command call from a page, and the paths and addresses the plug-ins may use.
class PermissionAuthority {
 public:
  // With nothing granted, every plug-in command is refused.
  PermissionAuthority() : PermissionAuthority({}, {}) {}
  PermissionAuthority(PermissionCatalogue catalogue, GrantList grants);
  PermissionAuthority(PermissionAuthority&&) noexcept;
  PermissionAuthority& operator=(PermissionAuthority&&) noexcept;
  ~PermissionAuthority();

  // Pages of other origins are refused every command. The app's own commands pass unchecked
  // unless it declares a manifest for them; a plug-in command needs a matching grant and no
  // matching denial. A refusal is "Command NAME not allowed by ACL".
  base::Result<void> authorize(const Caller& caller, std::string_view command) const;

  // The path the file-system plug-in must use: "." and ".." folded, links of the existing part
  // followed. Admitted when it matches the plug-in's allowed scope and no denied entry, or, for
  // reading, when the user picked or dropped exactly that path. Otherwise "forbidden path: ...".
  base::Result<std::filesystem::path> admit_path(const std::filesystem::path& path,
                                                 PathAccess access,
                                                 const BaseDirectoryResolver& directories) const;
  // The same for each path in order, with the scope's patterns expanded once for all of them, and
  // what each path names where resolving read that.
  std::vector<base::Result<ResolvedPath>> admit_paths(
      const std::vector<std::filesystem::path>& paths, PathAccess access,
      const BaseDirectoryResolver& directories) const;

  // Read for the file-system commands of the catalogue's read and metadata groups, write for
  // every other.
  PathAccess fs_command_access(std::string_view command) const;

  // The opener's scope: the URL must match an allowed entry and no denied one.
  base::Result<void> admit_url(std::string_view url) const;

  // The shell plug-in's "open": only mail, telephone and web addresses.
  base::Result<void> admit_shell_open(std::string_view target) const;

  // Paths the user picked in a dialog or dropped on the window become readable: the authority's
  // one piece of run-time state, safe from any thread.
  void admit_for_reading(const std::vector<std::filesystem::path>& paths) const;

  const PermissionCatalogue& catalogue() const { return catalogue_; }
  const GrantList& grants() const { return grants_; }

 private:
  struct ReadablePaths;

  const ScopeLists* global_scope(std::string_view plugin) const;
  // Whether the expanded scope patterns, or the user's choice, admit the resolved path.
  bool allows(const std::filesystem::path& resolved, PathAccess access,
              const std::vector<Glob>& allow, const std::vector<Glob>& deny) const;
  bool user_chose(const std::filesystem::path& resolved) const;

  PermissionCatalogue catalogue_;
  GrantList grants_;
  std::unique_ptr<ReadablePaths> readable_;
};

}  // namespace shell
