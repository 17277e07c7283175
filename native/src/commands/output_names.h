#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace commands {

// The final name of a path text: what follows its last "/".
std::string_view final_name(std::string_view path);

// The part of a final name after its last ".", or nothing when the name has no dot or its only
// dot is the first character (".jpg"). The bytes are returned as they are.
std::optional<std::string_view> file_extension(std::string_view name);

// The final name without its extension (".jpg" stays ".jpg", "a.b.png" gives "a.b").
std::string_view file_stem(std::string_view name);

// The extension of the path's final name with its dot (".jpg") when it is made of ASCII letters
// and digits only; empty otherwise.
std::string plain_extension(std::string_view path);

// How many names a search for a free one tries before it gives up.
inline constexpr unsigned MAX_NAME_TRIES = 10000;

// "mp4" for a video, "jpg" for an image, whatever the input's own extension.
std::string_view output_extension(bool is_video);

// The path text with its final name's extension replaced by the output extension, or the output
// extension appended after a "." when the name has none.
std::string with_output_extension(std::string_view path, bool is_video);

// The final name for the n-th try at a name: the name itself for n = 0, else the name with "(n)"
// after its stem ("IMG_7.jpg" gives "IMG_7(2).jpg" for 2). The stem is cut at a character boundary
// so that the whole takes at most `limit` bytes; nothing when not even its first character fits.
std::optional<std::string> fitting_name(std::string_view name, std::uint64_t n, std::size_t limit);

// The path with its final name replaced by fitting_name() of it.
std::optional<std::string> fitting_path(std::string_view path, std::uint64_t n, std::size_t limit);

// The output paths given to the files of one job. A path is given itself, or when it is given or
// taken already, the next fitting_path() beside it; the search for a path goes on from the last
// number it took for that path.
class OutputClaims {
 public:
  explicit OutputClaims(std::size_t name_limit) : name_limit_(name_limit) {}

  // The first path for `path` not given before and not `taken`, or nothing when no name of it
  // fits the limit.
  std::optional<std::string> claim(const std::string& path,
                                   const std::function<bool(const std::string&)>& taken);

 private:
  std::size_t name_limit_;
  std::unordered_set<std::string> given_;
  std::unordered_map<std::string, std::uint64_t> next_try_;
};

// The folder text and a name joined by "/", unless the folder is empty or already ends with one.
std::string join_path_text(std::string_view folder, std::string_view name);

// The names of a path below a folder ("/a/b/c.jpg" below "/a" gives "b", "c.jpg"), or nothing
// when the path does not lie below it.
std::optional<std::vector<std::string>> names_below(std::string_view folder, std::string_view path);

}  // namespace commands
