#pragma once

#include <string>
#include <string_view>

namespace shell {

// The embedded front end is served at app://localhost/. The host stays fixed: local storage is
// keyed by origin.
inline constexpr std::string_view APP_SCHEME = "app";
inline constexpr std::string_view APP_HOST = "localhost";
inline constexpr std::string_view APP_ROOT = "app://localhost/";

// Whether the address is a page of the app's own origin.
bool is_app_page(std::string_view uri);

// The address of a window's configured url: an absolute address stays as it is; a path inside
// the front end is served under the app's origin, and its start page "index.html" at the root.
std::string window_start_url(std::string_view url);

}  // namespace shell
