/*
 * Decides whether a page caller may run a command, and whether the paths and URLs a command names
 * are admitted. authorize checks the caller's origin, then the deny grants, then the allow grants.
 * admit_path and admit_paths resolve paths and test them against the fs global scope, which is
 * expanded anew on each call, with deny beating allow. Paths given to admit_for_reading are kept
 * in a set guarded by a mutex, and they pass read checks without an allow entry. admit_url and
 * admit_shell_open judge link targets.
 */
#include "shell/core/permissions.h"

#include <algorithm>
#include <mutex>
#include <regex>
#include <unordered_set>
#include <utility>

namespace shell {

namespace fs = std::filesystem;

namespace {

base::Failure<std::string> refused(std::string_view command) {
  return base::fail("Command " + std::string(command) + " not allowed by ACL");
}

base::Failure<std::string> forbidden(const fs::path& path) {
  return base::fail("forbidden path: " + path.string());
}

bool any_matches(const std::vector<Glob>& patterns, std::string_view label) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [label](const Glob& pattern) { return pattern.matches(label); });
}

bool grant_matches(const CommandGrant& grant, const Caller& caller) {
  // A grant needs the caller's origin plus a match on either its window label or its webview
  // label.
  return grant.origin == caller.origin &&
         (any_matches(grant.windows, caller.window) || any_matches(grant.webviews, caller.webview));
}

bool has_matching_grant(const GrantMap& grants, std::string_view command, const Caller& caller) {
  const auto found = grants.find(command);
  if (found == grants.end()) return false;
  return std::any_of(found->second.begin(), found->second.end(),
                     [&caller](const CommandGrant& grant) { return grant_matches(grant, caller); });
}

// A path pattern with its leading variable ("$DOWNLOAD/**") replaced by that folder, resolved
// like the paths it is matched against; nothing when the variable names no folder.
std::optional<Glob> expand_path_pattern(const std::string& pattern,
                                        const BaseDirectoryResolver& directories) {
  std::string expanded = pattern;
  if (pattern.starts_with('$')) {
    const std::size_t end = std::min(pattern.find('/'), pattern.size());
    const auto folder = directories(std::string_view(pattern).substr(1, end - 1));
    if (!folder) return std::nullopt;
    const auto resolved = resolve_path(*folder);
    if (!resolved) return std::nullopt;
    // The folder is glob-escaped, so a '*', '?' or '[' in its path matches only itself.
    expanded = glob_escape(resolved.value().native()) + pattern.substr(end);
  }
  // Literal separators keep "*" within one folder and give "**" its folder meaning.
  auto glob = Glob::compile(expanded, Glob::Separators::Literal);
  if (!glob) return std::nullopt;
  return std::move(glob).value();
}

// The path entries' patterns, expanded; those whose variable names no folder match nothing.
std::vector<Glob> path_patterns(const std::vector<ScopeEntry>& entries,
                                const BaseDirectoryResolver& directories) {
  std::vector<Glob> globs;
  for (const auto& entry : entries) {
    if (entry.kind != ScopeEntry::Kind::Path) continue;
    if (auto glob = expand_path_pattern(entry.pattern, directories)) {
      globs.push_back(std::move(glob).value());
    }
  }
  return globs;
}

// The scope's allowed and denied path patterns, expanded; none without a scope.
std::pair<std::vector<Glob>, std::vector<Glob>> expanded_patterns(
    const ScopeLists* scope, const BaseDirectoryResolver& directories) {
  // Without a scope both lists are empty, so only reads of user-chosen paths are admitted.
  if (!scope) return {};
  return {path_patterns(scope->allow, directories), path_patterns(scope->deny, directories)};
}

bool path_in(const std::vector<Glob>& globs, const fs::path& resolved) {
  return std::any_of(globs.begin(), globs.end(),
                     [&](const Glob& glob) { return glob.matches(resolved.native()); });
}

bool url_in(const std::vector<ScopeEntry>& entries, std::string_view url) {
  return std::any_of(entries.begin(), entries.end(), [url](const ScopeEntry& entry) {
    if (entry.kind != ScopeEntry::Kind::Url) return false;
    // URL patterns compile on every check with Any separators, so "*" also crosses '/'. A pattern
    // that fails to compile matches nothing.
    const auto glob = Glob::compile(entry.pattern, Glob::Separators::Any);
    return glob && glob.value().matches(url);
  });
}

bool in_group(const PluginPermissions& fs_permissions, const std::string& group,
              std::string_view command) {
  const auto found = fs_permissions.permissions.find(group);
  if (found == fs_permissions.permissions.end()) return false;
  const auto& commands = found->second.allowed_commands;
  return std::find(commands.begin(), commands.end(), command) != commands.end();
}

}  // namespace

nlohmann::json ScopeEntry::to_json() const {
  return {{kind == Kind::Path ? "path" : "url", pattern}};
}

Origin origin_of_page(std::string_view page_uri) {
  // The page must be the app origin itself or a path under it. A longer host whose text merely
  // begins with the origin counts as Remote.
  const bool own = page_uri == APP_ORIGIN ||
                   (page_uri.starts_with(APP_ORIGIN) && page_uri[APP_ORIGIN.size()] == '/');
  return own ? Origin::Local : Origin::Remote;
}

// Resolved paths compare as texts.
struct PermissionAuthority::ReadablePaths {
  std::mutex mutex;
  std::unordered_set<std::string> paths;
};

PermissionAuthority::PermissionAuthority(PermissionCatalogue catalogue, GrantList grants)
    : catalogue_(std::move(catalogue)),
      grants_(std::move(grants)),
      readable_(std::make_unique<ReadablePaths>()) {}

PermissionAuthority::PermissionAuthority(PermissionAuthority&&) noexcept = default;
PermissionAuthority& PermissionAuthority::operator=(PermissionAuthority&&) noexcept = default;
PermissionAuthority::~PermissionAuthority() = default;

base::Result<void> PermissionAuthority::authorize(const Caller& caller,
                                                  std::string_view command) const {
  // Remote pages are refused every command.
  if (caller.origin != Origin::Local) return refused(command);
  // App commands run unchecked when there is no app manifest; plugin commands still need a grant.
  if (!command.starts_with("plugin:") && !grants_.has_app_manifest) return {};
  // A matching deny grant wins over any allow grant.
  if (has_matching_grant(grants_.denied, command, caller)) return refused(command);
  if (!has_matching_grant(grants_.allowed, command, caller)) return refused(command);
  return {};
}

PathAccess PermissionAuthority::fs_command_access(std::string_view command) const {
  const auto found = catalogue_.find("fs");
  // Without an fs entry in the catalogue, every command counts as writing, which gets no
  // user-chosen exception.
  if (found == catalogue_.end()) return PathAccess::Write;
  const bool reads =
      in_group(found->second, "read-all", command) || in_group(found->second, "read-meta", command);
  return reads ? PathAccess::Read : PathAccess::Write;
}

base::Result<fs::path> PermissionAuthority::admit_path(
    const fs::path& path, PathAccess access, const BaseDirectoryResolver& directories) const {
  const auto [allow, deny] = expanded_patterns(global_scope("fs"), directories);
  auto resolved = resolve_path(path);
  // A path that fails to resolve is reported as forbidden, under the path as given.
  if (!resolved || !allows(resolved.value(), access, allow, deny)) return forbidden(path);
  return resolved;
}

std::vector<base::Result<ResolvedPath>> PermissionAuthority::admit_paths(
    const std::vector<fs::path>& paths, PathAccess access,
    const BaseDirectoryResolver& directories) const {
  const auto [allow, deny] = expanded_patterns(global_scope("fs"), directories);
  auto admitted = resolve_paths(paths);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // Each path keeps its own result, so one refused path does not affect the others.
    if (!admitted[i] || !allows(admitted[i].value().path, access, allow, deny)) {
      admitted[i] = forbidden(paths[i]);
    }
  }
  return admitted;
}

bool PermissionAuthority::allows(const fs::path& resolved, PathAccess access,
                                 const std::vector<Glob>& allow,
                                 const std::vector<Glob>& deny) const {
  if (path_in(deny, resolved)) return false;
  // Deny is checked first. A path the user chose passes only for reading, and only when no deny
  // pattern matches it.
  return path_in(allow, resolved) || (access == PathAccess::Read && user_chose(resolved));
}

base::Result<void> PermissionAuthority::admit_url(std::string_view url) const {
  const ScopeLists* scope = global_scope("opener");
  // Without an opener scope every URL is refused. Otherwise deny wins, and an allow entry is
  // required.
  if (!scope || url_in(scope->deny, url) || !url_in(scope->allow, url)) {
    return base::fail("forbidden url: " + std::string(url));
  }
  return {};
}

base::Result<void> PermissionAuthority::admit_shell_open(std::string_view target) const {
  // The default pattern "^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+" in its equivalent form
  // without repetition: std::regex recurses once per repeated character, so a long target
  // would overflow the stack.
  static const std::regex OPENABLE(R"(^(mailto:|tel:|https?://)\w.)");
  // The target must start with one of the schemes, then a word character, then at least one more
  // character: "tel:1" fails and "tel:12" passes.
  if (!std::regex_search(target.begin(), target.end(), OPENABLE)) {
    return base::fail("forbidden open target: " + std::string(target));
  }
  return {};
}

void PermissionAuthority::admit_for_reading(const std::vector<fs::path>& paths) const {
  auto resolved = resolve_paths(paths);
  std::lock_guard lock(readable_->mutex);
  for (auto& path : resolved) {
    // Paths that fail to resolve are skipped. The others are stored as resolved texts, the same
    // form that user_chose looks up.
    if (path) readable_->paths.insert(std::move(path).value().path.native());
  }
}

const ScopeLists* PermissionAuthority::global_scope(std::string_view plugin) const {
  const auto found = grants_.global_scopes.find(plugin);
  return found == grants_.global_scopes.end() ? nullptr : &found->second;
}

bool PermissionAuthority::user_chose(const fs::path& resolved) const {
  // The lock keeps this lookup from overlapping an insertion by admit_for_reading on the same set.
  std::lock_guard lock(readable_->mutex);
  return readable_->paths.contains(resolved.native());
}

}  // namespace shell
