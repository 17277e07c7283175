/*
 * Recognises addresses of the app's own origin and maps configured window urls onto it, leaving
 * any url with a scheme unchanged.
 */
#include "shell/core/app_origin.h"

namespace shell {
namespace {

bool has_scheme(std::string_view url) {
  auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  for (char c : url.substr(0, colon)) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!letter && !other) return false;
  }
  return true;
}

}  // namespace

bool is_app_page(std::string_view uri) {
  return uri.starts_with(APP_ROOT) || uri == APP_ROOT.substr(0, APP_ROOT.size() - 1);
}

std::string window_start_url(std::string_view url) {
  if (has_scheme(url)) return std::string(url);
  if (url.starts_with('/')) url.remove_prefix(1);
  if (url == "index.html") url = {};
  return std::string(APP_ROOT) + std::string(url);
}

}  // namespace shell
