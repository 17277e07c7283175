/*
 * Turns the main window's capability JSON into the shell's grant list by resolving each permission
 * reference against the plug-in catalogue. A reference "key:identifier" names a plug-in's default
 * set, a single rule, or a named set. Sets are expanded member by member through mutual recursion,
 * with a depth limit. Each rule adds "plugin:name|command" keys to the allowed or denied set, or
 * plug-in-wide scope lists. Every resulting key receives the same grant, limited to local origin
 * and to the capability's window and webview patterns.
 */
#include "context/grant_list.h"

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "context/capability_data.h"
#include "context/permission_catalogue.h"

namespace context {
namespace {

using base::Result;

// Sets name sets; a chain this deep can only be a cycle.
constexpr int MAX_NESTING = 16;

// Shared across all references: the sets absorb duplicate command keys, and scope lists for the
// same plug-in are appended together.
struct Resolved {
  std::set<std::string> allowed;
  std::set<std::string> denied;
  std::map<std::string, shell::ScopeLists, std::less<>> global_scopes;
};

struct Reference {
  std::string key;
  std::string identifier;
};

// Splits at the last colon, so "core:window:default" gives key "core:window" and identifier
// "default".
base::Result<Reference> split_reference(std::string_view text) {
  const auto colon = text.rfind(':');
  // Rejects text with no colon, or with an empty key or identifier such as ":x" or "fs:".
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) {
    return base::fail("invalid permission reference: " + std::string(text));
  }
  return Reference{std::string(text.substr(0, colon)), std::string(text.substr(colon + 1))};
}

// Core plug-ins are called without their "core:" prefix: "core:window" gives "plugin:window|...".
std::string plugin_name(std::string_view key) {
  return std::string(key.starts_with("core:") ? key.substr(5) : key);
}

// For example, plug-in "window" and command "close" give "plugin:window|close".
std::string command_key(std::string_view plugin, std::string_view command) {
  return "plugin:" + std::string(plugin) + "|" + std::string(command);
}

// A rule's commands become keys; the scope of a rule without commands applies plug-in wide.
base::Result<void> apply_rule(std::string_view key, const shell::PermissionRule& rule,
                              Resolved& out) {
  const std::string plugin = plugin_name(key);
  for (const auto& command : rule.allowed_commands)
    out.allowed.insert(command_key(plugin, command));
  for (const auto& command : rule.denied_commands) out.denied.insert(command_key(plugin, command));
  // A rule with no scope is finished once its commands are added.
  if (!rule.scope_allow && !rule.scope_deny) return {};
  // A scope together with commands is refused, so only plug-in-wide scopes are kept.
  if (!rule.allowed_commands.empty() || !rule.denied_commands.empty()) {
    return base::fail("scoped command permissions are not supported: " + std::string(key) + ":" +
                      rule.identifier);
  }
  // Keyed by the plug-in name without "core:"; the first use creates an empty entry.
  auto& scope = out.global_scopes[plugin];
  if (rule.scope_allow)
    scope.allow.insert(scope.allow.end(), rule.scope_allow->begin(), rule.scope_allow->end());
  if (rule.scope_deny)
    scope.deny.insert(scope.deny.end(), rule.scope_deny->begin(), rule.scope_deny->end());
  return {};
}

// Declared ahead because resolve and resolve_bundle call each other.
base::Result<void> resolve(const shell::PermissionCatalogue& catalogue, const Reference& reference,
                           int depth, Resolved& out);

base::Result<void> resolve_bundle(const shell::PermissionCatalogue& catalogue, std::string_view key,
                                  const shell::PermissionBundle& bundle, int depth, Resolved& out) {
  // Depth is 0 at a top-level reference and rises by one with each member resolved inside a set. A
  // set reached at depth 17, as happens with a set that includes itself, fails instead of
  // recursing forever.
  if (depth > MAX_NESTING)
    return base::fail("permission sets nest too deeply: " + bundle.identifier);
  for (const auto& member : bundle.members) {
    // A member without a colon belongs to the same plug-in, so "allow-read" in a set of key "fs"
    // resolves as "fs:allow-read". A member with a colon is a full reference of its own.
    Reference reference{std::string(key), member};
    if (member.find(':') != std::string::npos) {
      auto split = split_reference(member);
      if (!split) return base::fail(std::move(split).error());
      reference = std::move(split).value();
    }
    if (auto done = resolve(catalogue, reference, depth + 1, out); !done) return done;
  }
  return {};
}

base::Result<void> resolve(const shell::PermissionCatalogue& catalogue, const Reference& reference,
                           int depth, Resolved& out) {
  const std::string name = reference.key + ":" + reference.identifier;
  const auto plugin = catalogue.find(reference.key);
  if (plugin == catalogue.end()) return base::fail("unknown permission: " + name);
  const shell::PluginPermissions& permissions = plugin->second;
  // "default" always means the default set, checked before any rule or set with that identifier.
  if (reference.identifier == "default") {
    if (!permissions.default_set) return base::fail("unknown permission: " + name);
    return resolve_bundle(catalogue, reference.key, *permissions.default_set, depth, out);
  }
  // A rule wins over a set with the same identifier.
  if (const auto rule = permissions.permissions.find(reference.identifier);
      rule != permissions.permissions.end()) {
    return apply_rule(reference.key, rule->second, out);
  }
  if (const auto set = permissions.sets.find(reference.identifier); set != permissions.sets.end()) {
    return resolve_bundle(catalogue, reference.key, set->second, depth, out);
  }
  return base::fail("unknown permission: " + name);
}

base::Result<std::vector<std::string>> string_list(const nlohmann::json& capability,
                                                   const char* member, bool required) {
  // A missing optional member yields an empty list; a missing required one fails.
  const auto found = capability.find(member);
  if (found == capability.end()) {
    if (required) return base::fail(std::string("capability lacks \"") + member + "\"");
    return std::vector<std::string>{};
  }
  std::vector<std::string> texts;
  if (found->is_array()) {
    for (const auto& item : *found) {
      // Collection stops at the first non-text item, and the size check below then rejects the
      // member. For example, ["main", 3] collects one text out of two items.
      if (!item.is_string()) break;
      texts.push_back(item.get<std::string>());
    }
  }
  if (!found->is_array() || texts.size() != found->size()) {
    return base::fail(std::string("capability \"") + member + "\" must be a list of texts");
  }
  return texts;
}

base::Result<std::vector<shell::Glob>> compile_patterns(const std::vector<std::string>& texts) {
  std::vector<shell::Glob> patterns;
  for (const auto& text : texts) {
    auto pattern = shell::Glob::compile(text);
    if (!pattern) return base::fail(std::move(pattern).error());
    patterns.push_back(std::move(pattern).value());
  }
  return patterns;
}

// Each key maps to a list holding one copy of the same grant.
shell::GrantMap grant_each(const std::set<std::string>& keys, const shell::CommandGrant& grant) {
  shell::GrantMap grants;
  for (const auto& key : keys) grants.emplace(key, std::vector<shell::CommandGrant>{grant});
  return grants;
}

}  // namespace

base::Result<shell::GrantList> build_grant_list(const shell::PermissionCatalogue& catalogue,
                                                std::string_view capability_json) {
  const auto capability = nlohmann::json::parse(capability_json, nullptr, false);
  if (!capability.is_object()) return base::fail("the capability is not a JSON object");
  auto windows = string_list(capability, "windows", true);
  if (!windows) return base::fail(std::move(windows).error());
  auto webviews = string_list(capability, "webviews", false);
  if (!webviews) return base::fail(std::move(webviews).error());
  auto references = string_list(capability, "permissions", true);
  if (!references) return base::fail(std::move(references).error());

  // References are resolved in order, and the first failure stops the build.
  Resolved resolved;
  for (const auto& text : references.value()) {
    auto reference = split_reference(text);
    if (!reference) return base::fail(std::move(reference).error());
    if (auto done = resolve(catalogue, reference.value(), 0, resolved); !done) {
      return base::fail(std::move(done).error());
    }
  }

  shell::CommandGrant grant;
  grant.origin = shell::Origin::Local;
  auto window_patterns = compile_patterns(windows.value());
  if (!window_patterns) return base::fail(std::move(window_patterns).error());
  auto webview_patterns = compile_patterns(webviews.value());
  if (!webview_patterns) return base::fail(std::move(webview_patterns).error());
  grant.windows = std::move(window_patterns).value();
  grant.webviews = std::move(webview_patterns).value();

  // No per-command scopes are produced; rule scopes go only into global_scopes.
  return shell::GrantList{
      .allowed = grant_each(resolved.allowed, grant),
      .denied = grant_each(resolved.denied, grant),
      .command_scopes = {},
      .global_scopes = std::move(resolved.global_scopes),
      .has_app_manifest = false,
  };
}

base::Result<shell::GrantList> build_main_window_grants(
    const shell::PermissionCatalogue& catalogue) {
  return build_grant_list(catalogue, main_window_capability());
}

// The catalogue is moved into the authority only after the grants have been built from it.
base::Result<shell::PermissionAuthority> build_permission_authority() {
  auto catalogue = build_permission_catalogue();
  auto grants = build_main_window_grants(catalogue);
  if (!grants) return base::fail(std::move(grants).error());
  return shell::PermissionAuthority(std::move(catalogue), std::move(grants).value());
}

}  // namespace context
