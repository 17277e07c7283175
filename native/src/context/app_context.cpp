/*
 * Assembles the shell context from fixed settings: the main window, the product configuration, the
 * package description with its parsed version, the built-in window icon, the permission authority
 * and the embedded assets. build_app_context throws std::runtime_error when the version text does
 * not parse or the permissions fail to build.
 */
#include "context/app_context.h"

#include <stdexcept>
#include <string>

#include "context/default_window_icon.h"
#include "context/generated_assets.h"
#include "context/grant_list.h"
#include "shell/core/semantic_version.h"

namespace context {
namespace {

shell::WindowConfig main_window() {
  shell::WindowConfig window;
  window.label = "main";
  window.url = "index.html";
  window.title = PRODUCT_NAME;
  window.width = 1000;
  window.height = 700;
  // The minimums equal the starting size, so the window cannot be made smaller than 1000 by 700.
  window.min_width = 1000;
  window.min_height = 700;
  return window;
}

shell::AppConfiguration app_configuration() {
  shell::AppConfiguration config;
  config.product_name = PRODUCT_NAME;
  config.version = VERSION;
  config.identifier = IDENTIFIER;
  config.windows = {main_window()};
  config.frontend_dist = "../dist";
  config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                         "icons/icon.icns", "icons/icon.ico"};
  return config;
}

shell::PackageDescription package_description() {
  // VERSION comes from the build; text that is not a semantic version throws, carrying the
  // parser's error.
  auto version = shell::parse_semantic_version(VERSION);
  if (!version) throw std::runtime_error("invalid package version: " + version.error());
  return shell::PackageDescription{
      .name = PRODUCT_NAME,
      .version = std::move(version).value(),
      .authors = "you",
      .description = "Compress all images and video in one-click",
      .crate_name = "app",
  };
}

}  // namespace

shell::Context build_app_context() {
  auto config = app_configuration();
  auto assets = generated_asset_table();
  auto package = package_description();
  // A failure here is prefixed "invalid permissions: " and thrown, after the configuration, assets
  // and package are already built.
  auto permissions = build_permission_authority();
  if (!permissions) throw std::runtime_error("invalid permissions: " + permissions.error());
  return shell::Context{
      .config = std::move(config),
      .package = std::move(package),
      .default_window_icon = {DEFAULT_WINDOW_ICON_RGBA, DEFAULT_WINDOW_ICON_WIDTH,
                              DEFAULT_WINDOW_ICON_HEIGHT},
      .permissions = std::move(permissions).value(),
      .assets = std::move(assets),
  };
}

}  // namespace context
