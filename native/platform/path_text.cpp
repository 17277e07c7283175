/*
 * Checks text for an embedded NUL and renders a path's native bytes as lossy UTF-8.
 */
#include "platform/path_text.h"

#include "platform/utf8.h"

namespace platform {

bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

std::string path_text(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

}  // namespace platform
