#pragma once

#include <array>
#include <cstdint>

namespace context {

inline constexpr int DEFAULT_WINDOW_ICON_WIDTH = 32;
inline constexpr int DEFAULT_WINDOW_ICON_HEIGHT = 32;

// The icon the window shows: the 32 x 32 image of icons/icon.ico, decoded when the application is
// built. Four bytes per pixel (red, green, blue, alpha; alpha not premultiplied), rows from top to
// bottom. Defined in generated code; refer to it, do not copy it.
extern const std::array<std::uint8_t, DEFAULT_WINDOW_ICON_WIDTH * DEFAULT_WINDOW_ICON_HEIGHT * 4>
    DEFAULT_WINDOW_ICON_RGBA;

}  // namespace context
