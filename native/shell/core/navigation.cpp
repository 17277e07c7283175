/*
 * Decides where a navigation may go from its scheme alone: the text before the first ':',
 * lowercased.
 */
#include "shell/core/navigation.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <span>
#include <string>

#include "shell/core/app_origin.h"

namespace shell {
namespace {

std::string scheme_of(std::string_view uri) {
  auto colon = uri.find(':');
  // A text with no ':' gets an empty scheme. That matches neither list, so the navigation is
  // refused.
  if (colon == std::string_view::npos) return {};
  std::string scheme(uri.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme;
}

bool is_one_of(const std::string& scheme, std::span<const std::string_view> schemes) {
  return std::find(schemes.begin(), schemes.end(), scheme) != schemes.end();
}

}  // namespace

NavigationVerdict judge_navigation(std::string_view uri, bool user_gesture) {
  static constexpr std::array<std::string_view, 4> INSIDE{APP_SCHEME, "about", "data", "blob"};
  static constexpr std::array<std::string_view, 3> OUTSIDE{"http", "https", "mailto"};
  auto scheme = scheme_of(uri);
  if (is_one_of(scheme, INSIDE)) return NavigationVerdict::Stay;
  if (user_gesture && is_one_of(scheme, OUTSIDE)) return NavigationVerdict::OpenOutside;
  return NavigationVerdict::Refuse;
}

}  // namespace shell
