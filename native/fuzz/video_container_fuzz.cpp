// The container checks on arbitrary bytes, read through a descriptor as the duration query reads
// a file: first as a whole file, whose answer must be the container its first bytes name (a movie
// may still be refused), then as the boxes of a movie box after an "ftyp", whose answer must be
// what a depth-capped model of the reference walk gives. Every input must answer, however deep
// its boxes nest.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "commands/video_container.h"
#include "fuzz_check.h"

namespace {

using commands::VideoContainer;

std::uint32_t be32(std::string_view bytes, std::size_t at) {
  auto byte = [&](std::size_t i) {
    return std::uint32_t{static_cast<unsigned char>(bytes[at + i])};
  };
  return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

std::string be32_text(std::uint64_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

// The check's answer for the bytes, read from a memory file.
std::optional<VideoContainer> answer_for(std::string_view bytes) {
  const int descriptor = ::memfd_create("video", MFD_CLOEXEC);
  if (descriptor < 0 ||
      ::write(descriptor, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    std::abort();
  }
  auto answer = commands::self_contained_video(descriptor);
  ::close(descriptor);
  return answer;
}

bool sync_at(std::string_view bytes, std::size_t at) {
  return at < bytes.size() && bytes[at] == 0x47;
}

// The container the first bytes name; a QuickTime or MP4 start is only a candidate.
std::optional<VideoContainer> named_by_start(std::string_view bytes) {
  auto starts = [&](std::string_view magic) { return bytes.substr(0, 4) == magic; };
  if (bytes.size() < 4) return std::nullopt;
  if (starts("\x1a\x45\xdf\xa3")) return VideoContainer::matroska;
  if (starts(std::string_view("\0\0\1\xba", 4))) return VideoContainer::mpeg_program;
  if (starts(std::string_view("\0\0\1\xb3", 4))) return VideoContainer::mpeg_video;
  if (sync_at(bytes, 0) && sync_at(bytes, 188) && sync_at(bytes, 376)) {
    return VideoContainer::transport_stream;
  }
  if (sync_at(bytes, 4) && sync_at(bytes, 196) && sync_at(bytes, 388)) return VideoContainer::bdav;
  if (bytes.size() < 12) return std::nullopt;
  if (starts("RIFF") && bytes.substr(8, 4) == "AVI ") return VideoContainer::avi;
  for (std::string_view first : {"ftyp", "moov", "mdat", "free", "skip", "wide", "pnot"}) {
    if (bytes.substr(4, 4) == first) return VideoContainer::quicktime;
  }
  return std::nullopt;
}

// The first box of `boxes`, which may take all of them but no more.
struct ModelBox {
  std::string_view type, body;
  std::size_t size;
};

// Nothing when the box is malformed.
std::optional<ModelBox> model_box(std::string_view boxes) {
  if (boxes.size() < 8) return std::nullopt;
  std::uint64_t size = be32(boxes, 0), header = 8;
  if (size == 0) size = boxes.size();
  if (size == 1) {
    if (boxes.size() < 16) return std::nullopt;
    size = std::uint64_t{be32(boxes, 8)} << 32 | be32(boxes, 12);
    header = 16;
  }
  if (size < header || size > boxes.size()) return std::nullopt;
  return ModelBox{boxes.substr(4, 4), boxes.substr(header, size - header), size};
}

bool model_dref_elsewhere(std::string_view body) {
  if (body.size() < 8) return true;
  for (std::string_view entries = body.substr(8); !entries.empty();) {
    auto entry = model_box(entries);
    if (!entry || entry->body.size() < 4) return true;
    if ((be32(entry->body, 0) & 1) == 0) return true;
    entries.remove_prefix(entry->size);
  }
  return false;
}

// Whether boxes `depth` levels below the movie name data elsewhere, recursing at most to the cap.
bool model_elsewhere(std::string_view boxes, std::size_t depth) {
  while (!boxes.empty()) {
    auto box = model_box(boxes);
    if (!box) return true;
    if (box->type == "rmra") return true;
    if (box->type == "dref" && model_dref_elsewhere(box->body)) return true;
    if (box->type == "trak" || box->type == "mdia" || box->type == "minf" || box->type == "dinf") {
      if (depth == commands::MOVIE_NESTING_LIMIT) return true;
      if (model_elsewhere(box->body, depth + 1)) return true;
    }
    boxes.remove_prefix(box->size);
  }
  return false;
}

std::string name(std::optional<VideoContainer> container) {
  return container ? std::to_string(static_cast<int>(*container)) : "nothing";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const auto answer = answer_for(bytes);
  const auto named = named_by_start(bytes);
  if (answer != named && !(named == VideoContainer::quicktime && !answer)) {
    fuzz::wrong("the container of the first bytes", name(named), name(answer));
  }

  const std::string movie = std::string(
                                "\0\0\0\x10"
                                "ftypisom\0\0\2\0",
                                16) +
                            be32_text(size + 8) + "moov" + std::string(bytes);
  const auto expected =
      model_elsewhere(bytes, 0) ? std::nullopt : std::optional(VideoContainer::quicktime);
  const auto movie_answer = answer_for(movie);
  if (movie_answer != expected) {
    fuzz::wrong("the answer for the bytes as a movie's boxes", name(expected), name(movie_answer));
  }
  return 0;
}
