#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace commands {

// How many names a search for a free one tries before it gives up.
inline constexpr unsigned MAX_NAME_TRIES = 10000;

// "mp4" for a video, "jpg" for an image, whatever the input's own extension.
std::string_view output_extension(bool is_video);

// The path text with its final name's extension replaced by the output extension, or the output
// extension appended after a "." when the name has none.
std::string with_output_extension(std::string_view path, bool is_video);

// "stem.jpg" for n = 0, else "stem(n).jpg" (".mp4" for a video).
std::string numbered_output_name(std::string_view stem, unsigned n, bool is_video);

// The path with "(n)" after its final name's stem: "a/IMG_7.jpg" gives "a/IMG_7(2).jpg" for 2.
std::string numbered_path(std::string_view path, unsigned n);

// The folder text and a name joined by "/", unless the folder is empty or already ends with one.
std::string join_path_text(std::string_view folder, std::string_view name);

// The names of a path below a folder ("/a/b/c.jpg" below "/a" gives "b", "c.jpg"), or nothing
// when the path does not lie below it.
std::optional<std::vector<std::string>> names_below(std::string_view folder, std::string_view path);

}  // namespace commands
