#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/assets.h"
#include "shell/core/permissions.h"

namespace shell {

// One window as configured at build time; sizes in logical pixels.
struct WindowConfig {
  std::string label = "main";
  std::string url = "index.html";
  std::string title;
  double width = 800;
  double height = 600;
  std::optional<double> min_width, min_height, max_width, max_height;
  std::optional<double> x, y;
  bool center = false;
  bool create = true;
  bool visible = true;
  bool focus = true;
  bool focusable = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool shadow = true;  // drawn by the window manager with the decorations; no GTK switch
  bool drag_drop_enabled = true;
  bool fullscreen = false;
  bool maximized = false;
  bool transparent = false;  // the window is opaque; GTK would need an RGBA visual for it
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool skip_taskbar = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;  // X11 and Wayland offer no capture protection
  bool incognito = false;

  bool operator==(const WindowConfig&) const = default;
};

struct SecurityConfig {
  // None configured: the asset scheme sends only its own frame-forbidding policy.
  std::optional<std::string> csp;
  std::optional<std::string> dev_csp;
  std::map<std::string, std::string> headers;
  // The bridge has no isolation layer and freezes no prototypes.
  bool isolation = false;
  bool freeze_prototype = false;
  // The shell serves no local files to the page.
  bool asset_protocol_enabled = false;
  std::vector<std::string> asset_protocol_scope;
  // Empty: the window's grants are compiled in from config/capabilities.
  std::vector<std::string> capabilities;

  bool operator==(const SecurityConfig&) const = default;
};

struct AppConfiguration {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::optional<std::string> main_binary_name;  // none: the executable is named by the build
  std::vector<WindowConfig> windows;
  SecurityConfig security;
  // Read by the build, which embeds dist/ and the icons; kept as the record of what it used.
  std::string frontend_dist;
  std::vector<std::string> bundle_icons;
  std::map<std::string, std::string> plugins;  // no plug-in takes settings

  bool operator==(const AppConfiguration&) const = default;
};

struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string pre_release;
  std::string build_metadata;

  bool operator==(const SemanticVersion&) const = default;
};

struct PackageDescription {
  std::string name;
  SemanticVersion version;
  // Identity texts of the package; no window shows them.
  std::string_view authors;
  std::string_view description;
  std::string_view crate_name;

  bool operator==(const PackageDescription&) const = default;
};

// Raw RGBA pixels (not premultiplied, rows top to bottom) held as constant data.
struct Icon {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Everything the shell needs to open the application's window.
struct Context {
  AppConfiguration config;
  PackageDescription package;
  Icon default_window_icon;
  PermissionAuthority permissions;
  EmbeddedAssetTable assets;
};

}  // namespace shell
