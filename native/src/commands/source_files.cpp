/*
 * Opens the source file of an encoding step and later tells whether it changed during the step. On
 * the folder road the path must lie below the scanned root, and each folder is opened in turn
 * without following links; for chosen files the path is opened as given. In both cases only a
 * regular file is accepted, checked before opening and again on the open file. The facts read at
 * opening are what source_change compares size and modification time against.
 */
#include "commands/source_files.h"

#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/output_names.h"
#include "platform/files.h"

namespace commands {
namespace {

constexpr const char* NOT_BELOW_ROOT = "Not a regular file reached without links";
constexpr const char* NOT_REGULAR = "Not a regular file";

// A link in place of a folder or of the file itself, a file in place of a folder, or a socket
// (which cannot be opened).
bool is_displaced(const platform::OsError& error) {
  return error.code == ELOOP || error.code == ENOTDIR || error.code == ENXIO;
}

base::Result<platform::OpenFile, CompressionError> open_below(const std::string& root,
                                                              const std::string& path) {
  // A path that is not below the root is refused before anything is opened.
  auto names = names_below(root, path);
  if (!names) return command_failure(NOT_BELOW_ROOT);
  auto folder = platform::open_folder(root);
  if (!folder) return io_failure(folder.error());
  platform::OpenFile current = std::move(folder).value();
  // Every name but the last is a folder, entered without following links; a link or file in its
  // place gets the same refusal as a path outside the root, while other errors stay OS errors.
  for (std::size_t i = 0; i + 1 < names->size(); ++i) {
    auto next = platform::open_folder_in(current, (*names)[i], false);
    if (!next)
      return is_displaced(next.error()) ? command_failure(NOT_BELOW_ROOT)
                                        : io_failure(next.error());
    current = std::move(next).value();
  }
  // Looked at before it is opened, so that no FIFO or device is opened at all; the open file is
  // looked at again, as the name may have changed meanwhile.
  auto seen = platform::facts_in(current, names->back());
  if (!seen) return io_failure(seen.error());
  // A FIFO, device, folder or link at the final name is refused without opening it.
  if (seen.value().kind != platform::FileKind::file) return command_failure(NOT_BELOW_ROOT);
  auto file = platform::open_entry_in(current, names->back());
  if (!file)
    return is_displaced(file.error()) ? command_failure(NOT_BELOW_ROOT) : io_failure(file.error());
  return std::move(file).value();
}

base::Result<platform::OpenFile, CompressionError> open_as_given(const std::string& path) {
  auto seen = platform::metadata(path);
  if (!seen) return io_failure(seen.error());
  if (seen.value().kind != platform::FileKind::file) return command_failure(NOT_REGULAR);
  auto file = platform::open_for_reading(path);
  // ENXIO, one of the codes is_displaced accepts, is reported as not a regular file rather than as
  // an OS error.
  if (!file && file.error().code == ENXIO) return command_failure(NOT_REGULAR);
  if (!file) return io_failure(file.error());
  return std::move(file).value();
}

// Seconds since the epoch with nine decimals: "1718000000.000000123".
std::string time_text(const platform::FileTime& time) {
  // Pads the nanoseconds to nine digits: 0 seconds and 5 nanoseconds give "0.000000005"; this
  // needs nanoseconds below 1000000000.
  std::string nanoseconds = std::to_string(time.nanoseconds);
  return std::to_string(time.seconds) + "." + std::string(9 - nanoseconds.size(), '0') +
         nanoseconds;
}

}  // namespace

base::Result<SourceFile, CompressionError> open_source(const std::string& scanned_root,
                                                       const std::string& input_path) {
  // A non-empty scanned root selects the folder road.
  const bool folder_road = !scanned_root.empty();
  auto source = folder_road ? open_below(scanned_root, input_path) : open_as_given(input_path);
  if (!source) return base::fail(std::move(source).error());
  auto facts = platform::facts_of(source.value());
  if (!facts) return io_failure(facts.error());
  // The open file is checked once more, because the name may have pointed elsewhere between the
  // look and the open.
  if (facts.value().kind != platform::FileKind::file) {
    return command_failure(folder_road ? NOT_BELOW_ROOT : NOT_REGULAR);
  }
  return SourceFile(std::move(source).value(), facts.value());
}

std::optional<std::string> source_change(const SourceFile& source) {
  constexpr std::string_view CHANGED = "The source changed during its step: ";
  auto now = platform::facts_of(source);
  // When the file's facts can no longer be read, that failure is itself reported as a change.
  if (!now) return std::string(CHANGED) + platform::display_text(now.error());
  const platform::OpenFileFacts& then = source.at_start();
  std::vector<std::string> changes;
  // Only size and modification time are compared; when both have moved, both are listed, joined by
  // ", ", as in "size from 10 to 12 bytes, modification time from … to …".
  if (now.value().size != then.size) {
    changes.push_back("size from " + std::to_string(then.size) + " to " +
                      std::to_string(now.value().size) + " bytes");
  }
  if (now.value().modified != then.modified) {
    changes.push_back("modification time from " + time_text(then.modified) + " to " +
                      time_text(now.value().modified));
  }
  if (changes.empty()) return std::nullopt;
  std::string text(CHANGED);
  for (std::size_t i = 0; i < changes.size(); ++i) text += (i > 0 ? ", " : "") + changes[i];
  return text;
}

}  // namespace commands
