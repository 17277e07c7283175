#include "platform/path_text.h"

#include "platform/utf8.h"

namespace platform {

// Replacement only ever changes ill-formed input: U+FFFD itself is well-formed and kept.
bool is_valid_utf8(std::string_view bytes) { return utf8_lossy(bytes) == bytes; }

std::string path_text(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

}  // namespace platform
