/*
 * Writes each output into a hidden draft file and only then gives it its final name.
 * open_output_place enters the output folder and each folder below it through open descriptors.
 * write_output checks that the final name fits, has OutputDraft::create make the draft there, runs
 * the caller's writer on it, refuses a source that changed meanwhile, and lands the draft. Landing
 * narrows the permissions to the source's read and write bits, tries numbered names from
 * fitting_path, and links or renames the draft only while it is still the draft; the destructor
 * removes the draft's name while pending_ holds.
 */
#include "commands/output_files.h"

#include <cerrno>
#include <climits>
#include <random>
#include <string_view>
#include <utility>

#include "commands/output_names.h"
#include "platform/files.h"
#include "platform/utf8.h"

namespace commands {
namespace {

// Drafts are readable and writable by their owner alone until land sets their mode from the
// source.
constexpr unsigned OWNER_ONLY = 0600;
constexpr unsigned READ_WRITE_BITS = 0666;
constexpr int DRAFT_NAME_TRIES = 100;

std::string random_draft_name(const std::string& output_path) {
  static constexpr std::string_view ALPHABET = "0123456789abcdefghijklmnopqrstuvwxyz";
  // One generator per thread, seeded once from random_device, so drafts made on different threads
  // draw names without a lock.
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, ALPHABET.size() - 1);
  std::string name = ".pelquin-";
  // Twelve picks from the 36 characters follow the leading dot, which hides the draft, and the
  // output's plain extension is kept, as in ".pelquin-" plus twelve characters plus ".jpg".
  for (int i = 0; i < 12; ++i) name += ALPHABET[pick(random)];
  return name + plain_extension(output_path);
}

std::string_view without_trailing_separators(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

// The text of the folder that holds the path's final name.
std::string folder_text(std::string_view path) {
  return std::string(
      without_trailing_separators(path.substr(0, path.size() - final_name(path).size())));
}

base::Failure<CompressionError> not_a_folder(const std::string& folder) {
  return command_failure("Not a folder reached without links: " + folder);
}

// A permission change that the file system cannot store, as where the mount fixes the modes.
bool cannot_store_modes(const platform::OsError& error) {
  // A permission change failing with one of these codes is taken as the file system not keeping
  // modes, and land goes on with the mode the draft already has.
  return error.code == ENOSYS || error.code == EPERM || error.code == EOPNOTSUPP;
}

// A link or a file where a folder should be.
bool is_displaced(const platform::OsError& error) {
  return error.code == ELOOP || error.code == ENOTDIR;
}

// The output folder itself, made when it is missing.
base::Result<platform::OpenFile, platform::OsError> enter_output_folder(std::string_view folder,
                                                                        bool followed) {
  // A followed folder, or the root, is made with all its parents and opened by path; otherwise
  // only the parent is opened by path and the last name is entered from the parent's descriptor.
  if (followed || folder == "/") {
    if (auto made = platform::create_directories(std::string(folder)); !made) {
      return base::fail(made.error());
    }
    return platform::open_folder(std::string(folder));
  }
  auto parent = platform::open_folder(folder_text(folder));
  if (!parent) return base::fail(parent.error());
  return platform::open_folder_in(parent.value(), std::string(final_name(folder)), true);
}

base::Result<platform::OpenFile, CompressionError> open_output_place(const OutputTarget& target) {
  const std::string folder(without_trailing_separators(target.output_folder));
  auto names = names_below(folder, target.output_path);
  // A target that names_below cannot place under the folder is refused as EINVAL before anything
  // is opened or made.
  if (!names) return io_failure(platform::OsError{EINVAL});
  auto entered = enter_output_folder(folder, target.output_folder_followed);
  if (!entered) {
    return is_displaced(entered.error()) ? not_a_folder(folder) : io_failure(entered.error());
  }
  platform::OpenFile current = std::move(entered).value();
  std::string current_text = folder;
  // Every name but the last is a folder entered from the descriptor of the one before;
  // current_text only feeds the error message. With names a, b and c.jpg, the loop enters a and
  // then b, and returns b's descriptor for the draft.
  for (std::size_t i = 0; i + 1 < names->size(); ++i) {
    current_text = join_path_text(current_text, (*names)[i]);
    auto next = platform::open_folder_in(current, (*names)[i], true);
    if (!next) {
      return is_displaced(next.error()) ? not_a_folder(current_text) : io_failure(next.error());
    }
    current = std::move(next).value();
  }
  return current;
}

// NAME_MAX where the file system cannot tell.
std::size_t folder_name_limit(const platform::OpenFile& folder) {
  auto limit = platform::name_limit(folder);
  return limit ? limit.value() : NAME_MAX;
}

}  // namespace

std::size_t output_name_limit(std::string_view output_folder) {
  std::string folder(without_trailing_separators(output_folder));
  for (;;) {
    // A folder not made yet has no limit to report, so the nearest existing ancestor's limit is
    // used; when the climb reaches empty text or stops changing it, NAME_MAX is the answer.
    if (auto limit = platform::name_limit_at(folder)) return limit.value();
    std::string parent = folder_text(folder);
    if (parent.empty() || parent == folder) return NAME_MAX;
    folder = std::move(parent);
  }
}

base::Result<void, platform::OsError> create_output_folder(const std::string& output_folder,
                                                           bool followed) {
  const std::string_view folder = without_trailing_separators(output_folder);
  // A folder the user chose is reached following links; one the app named is entered without.
  if (followed || folder == "/") return platform::create_directories(std::string(folder));
  // Parents are made by path, then the final folder is entered; a link or file found there is left
  // for open_output_place, which reports it as not a folder.
  if (auto parent = platform::create_directories(folder_text(folder)); !parent) return parent;
  auto entered = enter_output_folder(folder, false);
  if (!entered && !is_displaced(entered.error())) return base::fail(entered.error());
  return {};
}

OutputDraft::OutputDraft(platform::OpenFile folder, platform::OpenFile file, std::string name,
                         std::string path_text)
    : folder_(std::move(folder)),
      file_(std::move(file)),
      name_(std::move(name)),
      exit_removal_(std::move(path_text)) {}

// pending_ moves to this object and is cleared in the other, so only one destructor removes the
// draft's name.
OutputDraft::OutputDraft(OutputDraft&& other) noexcept
    : folder_(std::move(other.folder_)),
      file_(std::move(other.file_)),
      name_(std::move(other.name_)),
      exit_removal_(std::move(other.exit_removal_)),
      pending_(std::exchange(other.pending_, false)) {}

// Removed inside the opened folder, wherever that folder is now.
OutputDraft::~OutputDraft() {
  if (pending_) remove_draft_name();
  exit_removal_.keep();
}

base::Result<OutputDraft, platform::OsError> OutputDraft::create(platform::OpenFile folder,
                                                                 const std::string& output_path) {
  // Each try draws a new random name; only EEXIST leads to another try, and after DRAFT_NAME_TRIES
  // collisions EEXIST is returned.
  for (int attempt = 0; attempt < DRAFT_NAME_TRIES; ++attempt) {
    std::string name = random_draft_name(output_path);
    auto created = platform::create_file_in(folder, name, OWNER_ONLY);
    if (created) {
      // The path text is built from the output path's folder text and the draft name, and is
      // handed to exit_removal_.
      std::string path_text = join_path_text(folder_text(output_path), name);
      return OutputDraft(std::move(folder), std::move(created).value(), std::move(name),
                         std::move(path_text));
    }
    if (created.error().code != EEXIST) return base::fail(created.error());
  }
  return base::fail(platform::OsError{EEXIST});
}

// Not even the draft's own name is removed once another file has taken it.
void OutputDraft::remove_draft_name() const {
  // When the open draft's facts cannot be read, nothing is removed.
  if (auto own = platform::facts_of(file_)) {
    (void)platform::remove_own_file_in(folder_, name_, own.value());
  }
}

base::Result<OutputDraft::Landed, platform::OsError> OutputDraft::land(
    std::optional<unsigned> source_permissions, const std::string& output_path) {
  if (source_permissions) {
    // Example: source bits 0755 give 0644, so execute and special bits never reach the output.
    auto narrowed = platform::set_permissions(file_, *source_permissions & READ_WRITE_BITS);
    if (!narrowed && !cannot_store_modes(narrowed.error())) return base::fail(narrowed.error());
  }
  const std::size_t limit = folder_name_limit(folder_);
  bool links = true;
  // links starts true and is passed by reference to place_at, so once linking is found unsupported
  // every later try renames instead.
  for (unsigned n = 0; n < MAX_NAME_TRIES; ++n) {
    auto candidate = fitting_path(output_path, n, limit);
    // When fitting_path has no name for this n within the folder's limit, landing fails with
    // ENAMETOOLONG.
    if (!candidate) return base::fail(platform::OsError{ENAMETOOLONG});
    auto placed = place_at(std::string(final_name(*candidate)), links);
    if (placed) {
      // After a link the draft's own name still exists and is removed here; pending_ is cleared
      // only afterwards, so the destructor does not try again.
      remove_draft_name();
      pending_ = false;
      return Landed{std::move(candidate).value(), std::move(placed).value()};
    }
    // Only EEXIST moves on to the next numbered name; any other error ends the landing.
    if (placed.error().code != EEXIST) return base::fail(placed.error());
  }
  return base::fail(platform::OsError{EEXIST});
}

// The open draft lands, not whatever its name holds: it is linked through its descriptor, or
// its name moves only while it is still the draft. Once there, the name is opened and anything
// but the draft found there (another program's file saved over it at once) fails: a source whose
// output is gone is counted among the failed.
base::Result<platform::OpenFile, platform::OsError> OutputDraft::place_at(const std::string& name,
                                                                          bool& links) const {
  // The draft's identity is read first, to compare with whatever the new name holds at the end.
  auto own = platform::facts_of(file_);
  if (!own) return base::fail(own.error());
  if (links) {
    auto linked = platform::link_open_file_in(file_, folder_, name);
    if (!linked && !platform::links_unsupported(linked.error())) return base::fail(linked.error());
    // An unsupported link turns links off for this and later tries, and the move below runs
    // instead.
    links = static_cast<bool>(linked);
  }
  if (!links) {
    if (auto moved = move_own_name(name, own.value()); !moved) return base::fail(moved.error());
  }
  auto landed = platform::open_entry_in(folder_, name);
  if (!landed) return base::fail(landed.error());
  auto landed_facts = platform::facts_of(landed.value());
  if (!landed_facts) return base::fail(landed_facts.error());
  // ENOENT makes land stop, since only EEXIST leads to another name.
  if (!platform::same_file(landed_facts.value(), own.value())) {
    return base::fail(platform::OsError{ENOENT});
  }
  return landed;
}

base::Result<void, platform::OsError> OutputDraft::move_own_name(
    const std::string& name, const platform::OpenFileFacts& own) const {
  auto draft_there = platform::is_named(folder_, name_, own);
  if (!draft_there) return base::fail(draft_there.error());
  // The draft's name no longer holds the draft, so nothing is moved.
  if (!draft_there.value()) return base::fail(platform::OsError{ENOENT});
  return platform::rename_in_if_free(folder_, name_, name);
}

base::Result<LandedOutput, CompressionError> write_output(
    const OutputTarget& target, const SourceFile& source,
    const std::function<base::Result<void, CompressionError>(const OutputDraft&)>& write) {
  auto folder = open_output_place(target);
  if (!folder) return base::fail(std::move(folder).error());
  const auto name = final_name(target.output_path);
  // Checked with n = 0 before the draft is made, so an output whose name cannot fit fails before
  // any writing.
  if (const std::size_t limit = folder_name_limit(folder.value()); !fitting_name(name, 0, limit)) {
    return command_failure(
        "No output name fits in the " + std::to_string(limit) +
        " bytes that the output folder allows a name: " + platform::utf8_lossy(name));
  }
  auto draft = OutputDraft::create(std::move(folder).value(), target.output_path);
  if (!draft) return io_failure(draft.error());
  if (auto written = write(draft.value()); !written) return base::fail(std::move(written).error());
  // Checked after writing, so a source that changed while its output was written fails instead of
  // landing; the draft is then dropped with pending_ still set.
  if (auto changed = source_change(source)) return command_failure(std::move(changed).value());
  std::optional<unsigned> permissions;
  // When the source's facts cannot be read, no permissions are passed and the draft keeps its
  // owner-only mode.
  if (auto facts = platform::facts_of(source)) permissions = facts.value().permissions;
  auto landed = draft.value().land(permissions, target.output_path);
  if (!landed) return io_failure(landed.error());
  return std::move(landed).value();
}

}  // namespace commands
