#include "commands/video_container.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/file_bytes.h"

namespace commands {
namespace {

constexpr std::string_view MATROSKA_MAGIC = "\x1a\x45\xdf\xa3";
constexpr std::string_view MPEG_PACK_START = std::string_view("\0\0\1\xba", 4);
constexpr std::string_view MPEG_SEQUENCE_START = std::string_view("\0\0\1\xb3", 4);
constexpr unsigned char TS_SYNC = 0x47;
constexpr std::uint64_t TS_PACKET = 188;
constexpr std::uint64_t M2TS_PACKET = 192;  // a 4-byte time code before each packet
// The first box of a QuickTime or MP4 file, as cameras, phones and editors write them.
constexpr std::array<std::string_view, 7> FIRST_BOXES = {"ftyp", "moov", "mdat", "free",
                                                         "skip", "wide", "pnot"};
// Boxes on the way from the movie to its data references.
constexpr std::array<std::string_view, 4> REFERENCE_PATH = {"trak", "mdia", "minf", "dinf"};
// The data reference entry's flag "the data is in this file".
constexpr std::uint32_t SELF_CONTAINED = 1;
constexpr int TOP_BOX_LIMIT = 4096;
// A movie header beyond this is not read; real ones take a few megabytes.
constexpr std::uint64_t MOVIE_SIZE_LIMIT = 64u << 20;

struct Box {
  std::string_view type;
  std::uint64_t header = 0;  // bytes before the body
  std::uint64_t size = 0;    // the whole box
};

std::uint64_t big_endian_64(const unsigned char* bytes) {
  return std::uint64_t{big_endian(bytes)} << 32 | big_endian(bytes + 4);
}

// The box whose header starts `bytes` (at least 16 of them, or 8 when no large size follows),
// `left` bytes being left in its container; nothing when it is malformed.
std::optional<Box> box_at(const unsigned char* bytes, std::uint64_t available, std::uint64_t left) {
  if (available < 8) return std::nullopt;
  Box box{std::string_view(reinterpret_cast<const char*>(bytes) + 4, 4), 8, big_endian(bytes)};
  if (box.size == 0) box.size = left;  // to the end
  if (box.size == 1) {
    if (available < 16) return std::nullopt;
    box.header = 16;
    box.size = big_endian_64(bytes + 8);
  }
  if (box.size < box.header || box.size > left) return std::nullopt;
  return box;
}

bool is_one_of(std::string_view type, const auto& list) {
  for (std::string_view entry : list) {
    if (type == entry) return true;
  }
  return false;
}

// The entries of a "dref" body: version and flags, a count, then one box per entry whose own
// flags tell whether its data is in this file.
bool data_reference_elsewhere(std::string_view body) {
  if (body.size() < 8) return true;
  std::string_view entries = body.substr(8);
  while (!entries.empty()) {
    auto bytes = reinterpret_cast<const unsigned char*>(entries.data());
    auto entry = box_at(bytes, entries.size(), entries.size());
    if (!entry || entry->size < entry->header + 4) return true;
    if ((big_endian(bytes + entry->header) & SELF_CONTAINED) == 0) return true;
    entries.remove_prefix(entry->size);
  }
  return false;
}

// Whether the movie's boxes name data outside the file: a reference movie ("rmra"), or a data
// reference entry that is not self-contained. A malformed box counts as naming it, as do boxes
// nested deeper than MOVIE_NESTING_LIMIT. Walks with a stack of the boxes left at each level, so
// that each box is looked at once.
bool references_elsewhere(std::string_view movie) {
  std::vector<std::string_view> levels = {movie};
  while (!levels.empty()) {
    std::string_view& boxes = levels.back();
    if (boxes.empty()) {
      levels.pop_back();
      continue;
    }
    auto bytes = reinterpret_cast<const unsigned char*>(boxes.data());
    auto box = box_at(bytes, boxes.size(), boxes.size());
    if (!box) return true;
    std::string_view body = boxes.substr(box->header, box->size - box->header);
    boxes.remove_prefix(box->size);
    if (box->type == "rmra") return true;
    if (box->type == "dref" && data_reference_elsewhere(body)) return true;
    if (is_one_of(box->type, REFERENCE_PATH)) {
      if (levels.size() > MOVIE_NESTING_LIMIT) return true;
      levels.push_back(body);
    }
  }
  return false;
}

std::uint64_t file_size(int descriptor) {
  struct stat facts {};
  if (::fstat(descriptor, &facts) != 0 || facts.st_size < 0) return 0;
  return static_cast<std::uint64_t>(facts.st_size);
}

// Walks the top-level boxes to the movie box and looks into it.
bool is_self_contained_movie(int descriptor) {
  const std::uint64_t size = file_size(descriptor);
  std::uint64_t offset = 0;
  for (int count = 0; count < TOP_BOX_LIMIT && offset + 8 <= size; ++count) {
    Bytes<16> header{};
    const std::uint64_t available = std::min<std::uint64_t>(16, size - offset);
    if (!read_exactly_at(descriptor, offset, header.data(), available)) return false;
    auto box = box_at(header.data(), available, size - offset);
    if (!box) return false;
    if (box->type == "moov") {
      if (box->size > MOVIE_SIZE_LIMIT) return false;
      auto body = read_text_at(descriptor, offset + box->header, box->size - box->header);
      return body && !references_elsewhere(*body);
    }
    offset += box->size;
  }
  return false;
}

bool has_sync_at(int descriptor, std::uint64_t offset) {
  Bytes<1> byte;
  return read_at(descriptor, offset, byte) && byte[0] == TS_SYNC;
}

bool is_transport_stream(int descriptor, std::uint64_t first, std::uint64_t packet) {
  return has_sync_at(descriptor, first) && has_sync_at(descriptor, first + packet) &&
         has_sync_at(descriptor, first + 2 * packet);
}

}  // namespace

std::optional<VideoContainer> self_contained_video(int descriptor) {
  Bytes<4> magic;
  if (!read_at(descriptor, 0, magic)) return std::nullopt;
  if (holds(magic.data(), MATROSKA_MAGIC)) return VideoContainer::matroska;
  if (holds(magic.data(), MPEG_PACK_START)) return VideoContainer::mpeg_program;
  if (holds(magic.data(), MPEG_SEQUENCE_START)) return VideoContainer::mpeg_video;
  if (is_transport_stream(descriptor, 0, TS_PACKET)) return VideoContainer::transport_stream;
  if (is_transport_stream(descriptor, 4, M2TS_PACKET)) return VideoContainer::bdav;
  Bytes<12> head;
  if (!read_at(descriptor, 0, head)) return std::nullopt;
  if (holds(head.data(), "RIFF") && holds(&head[8], "AVI ")) return VideoContainer::avi;
  const std::string_view first_box(reinterpret_cast<const char*>(&head[4]), 4);
  if (is_one_of(first_box, FIRST_BOXES) && is_self_contained_movie(descriptor)) {
    return VideoContainer::quicktime;
  }
  return std::nullopt;
}

}  // namespace commands
