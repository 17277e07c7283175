#pragma once

namespace platform {

// What a directory entry or a path names. Metadata read with links followed never says link.
enum class FileKind { directory, file, link, other };

}  // namespace platform
