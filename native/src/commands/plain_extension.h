#pragma once

#include <filesystem>
#include <string>

namespace commands {

// The path's extension with its dot (".jpg") when it is made of ASCII letters and digits only;
// empty otherwise.
std::string plain_extension(const std::filesystem::path& path);

}  // namespace commands
