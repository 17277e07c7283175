#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "commands/records.h"
#include "commands/source_files.h"
#include "platform/open_files.h"
#include "platform/os_error.h"
#include "platform/temporary_path.h"

namespace commands {

// Where one output of a job goes. The output folder's parent is reached following links; the
// output folder itself (unless `output_folder_followed`) and every folder below it are created
// and entered one name at a time without following links.
struct OutputTarget {
  std::string output_folder;
  std::string output_path;  // below output_folder
  bool output_folder_followed = false;
};

// The longest name, in bytes, that outputs in the folder can take: the limit of the file system
// of the folder, or of its nearest existing parent while it does not exist; NAME_MAX where none
// can tell.
std::size_t output_name_limit(std::string_view output_folder);

// Creates the job's output folder where it is missing, and its parents, without following a link
// at its own name. A link or a file already there is no error here: the outputs that would go
// there fail one by one.
base::Result<void, platform::OsError> create_output_folder(const std::string& output_folder,
                                                           bool followed);

// The hidden file in which an output is written first, in the output's opened folder:
// ".pelquin-", twelve random letters or digits and the output's extension, created empty and
// readable by its owner only. Removed when it goes away unless it has landed.
class OutputDraft {
 public:
  static base::Result<OutputDraft, platform::OsError> create(platform::OpenFile folder,
                                                             const std::string& output_path);
  OutputDraft(OutputDraft&& other) noexcept;
  OutputDraft& operator=(OutputDraft&&) = delete;
  ~OutputDraft();

  // The draft, open for reading and writing. A child writes it by file().child_path().
  const platform::OpenFile& file() const { return file_; }

  // Gives the draft the source's read and write bits (it stays owner-only when they are
  // unknown; a file system that cannot store them keeps its own) and lands it at the output's
  // name, or at the first free "stem(n).ext" beside it when that name is taken, each name cut to
  // the folder's name limit (see fitting_name). The open draft itself lands, whatever its name
  // holds by then: where the file system has links it is linked to the name, which fails on
  // anything there, and its own name is then removed while it is still the draft. Without links
  // the draft's name is renamed while it is still the draft, without replacing where the file
  // system can refuse to (see rename_in_if_free). Anything but the draft found at the name once
  // it has landed fails. Answers the path it landed at and the landed file, opened there for
  // reading.
  struct Landed {
    std::string path;
    platform::OpenFile file;
  };
  base::Result<Landed, platform::OsError> land(std::optional<unsigned> source_permissions,
                                               const std::string& output_path);

 private:
  OutputDraft(platform::OpenFile folder, platform::OpenFile file, std::string name,
              std::string path_text);
  // Gives the draft the name in its folder; `links` is cleared once the file system has shown it
  // has none. EEXIST when the name is taken. Answers the landed file, opened by that name.
  base::Result<platform::OpenFile, platform::OsError> place_at(const std::string& name,
                                                               bool& links) const;
  // Without links: renames the draft's name to `name` while it is the draft (`own`).
  base::Result<void, platform::OsError> move_own_name(const std::string& name,
                                                      const platform::OpenFileFacts& own) const;
  void remove_draft_name() const;

  platform::OpenFile folder_;
  platform::OpenFile file_;
  std::string name_;
  platform::TemporaryPath exit_removal_;
  bool pending_ = true;
};

using LandedOutput = OutputDraft::Landed;

// Writes one output of a job: opens the output's folder (see OutputTarget; a link or a file in
// place of one fails with "Not a folder reached without links: " and that folder's path), lets
// `write` fill a draft there, and lands the draft with the source's read and write bits. An
// output name that cannot be cut to the folder's name limit fails before `write`; a source that
// changed since its step began (see source_change) fails after it, and the draft does not land.
// On any failure nothing is left behind.
base::Result<LandedOutput, CompressionError> write_output(
    const OutputTarget& target, const SourceFile& source,
    const std::function<base::Result<void, CompressionError>(const OutputDraft&)>& write);

}  // namespace commands
