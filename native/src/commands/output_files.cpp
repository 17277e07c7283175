#include "commands/output_files.h"

#include <cerrno>
#include <random>
#include <string_view>
#include <utility>

#include "commands/media_tools.h"
#include "commands/output_names.h"
#include "platform/files.h"

namespace commands {
namespace {

constexpr unsigned OWNER_ONLY = 0600;
constexpr unsigned READ_WRITE_BITS = 0666;
constexpr int DRAFT_NAME_TRIES = 100;

std::string random_draft_name(const std::filesystem::path& output) {
  static constexpr std::string_view ALPHABET = "0123456789abcdefghijklmnopqrstuvwxyz";
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, ALPHABET.size() - 1);
  std::string name = ".pelquin-";
  for (int i = 0; i < 12; ++i) name += ALPHABET[pick(random)];
  return name + plain_extension(output);
}

}  // namespace

base::Result<OutputDraft, platform::OsError> OutputDraft::create(
    const std::filesystem::path& folder, const std::filesystem::path& output) {
  for (int attempt = 0; attempt < DRAFT_NAME_TRIES; ++attempt) {
    std::filesystem::path draft = folder / random_draft_name(output);
    auto created = platform::create_new_file(draft, OWNER_ONLY);
    if (created) return OutputDraft(platform::TemporaryPath(std::move(draft)));
    if (created.error().code != EEXIST) return base::fail(created.error());
  }
  return base::fail(platform::OsError{EEXIST});
}

base::Result<std::string, platform::OsError> OutputDraft::land(const std::string& source_path,
                                                               const std::string& output_path) {
  if (auto source = platform::metadata(source_path)) {
    auto narrowed = platform::set_permissions(path(), source.value().permissions & READ_WRITE_BITS);
    if (!narrowed) return base::fail(narrowed.error());
  }
  for (unsigned n = 0; n < MAX_NAME_TRIES; ++n) {
    std::string candidate = n == 0 ? output_path : numbered_path(output_path, n);
    auto moved = platform::rename_without_replacing(path(), candidate);
    if (moved) {
      file_.keep();
      return candidate;
    }
    if (moved.error().code != EEXIST) return base::fail(moved.error());
  }
  return base::fail(platform::OsError{EEXIST});
}

base::Result<std::string, CompressionError> write_output(
    const std::string& source_path, const std::string& output_path,
    const std::function<base::Result<void, CompressionError>(const OutputDraft&)>& write) {
  const std::filesystem::path output(output_path);
  const std::filesystem::path folder = output.has_parent_path() ? output.parent_path() : ".";
  if (output.has_parent_path()) {
    auto created = platform::create_directories(folder);
    if (!created) return io_failure(created.error());
  }
  auto draft = OutputDraft::create(folder, output);
  if (!draft) return io_failure(draft.error());
  if (auto written = write(draft.value()); !written) return base::fail(std::move(written).error());
  auto landed = draft.value().land(source_path, output_path);
  if (!landed) return io_failure(landed.error());
  return std::move(landed).value();
}

}  // namespace commands
