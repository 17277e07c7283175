#include "platform/path_text.h"

#include "platform/utf8.h"

namespace platform {

std::string path_text(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

}  // namespace platform
