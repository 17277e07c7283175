#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "base/result.h"
#include "commands/records.h"
#include "platform/os_error.h"
#include "platform/process.h"

namespace commands {

// The hidden file beside an output in which the output is written first: ".pelquin-", twelve
// random letters or digits and the output's extension, created empty and readable by its owner
// only. Removed when it goes away unless it has landed.
class OutputDraft {
 public:
  static base::Result<OutputDraft, platform::OsError> create(const std::filesystem::path& folder,
                                                             const std::filesystem::path& output);

  const std::filesystem::path& path() const { return file_.path(); }

  // Gives the draft the read and write bits of the source (it stays owner-only when they cannot
  // be read) and moves it to the output path, or to the first free "stem(n).ext" beside it when
  // that name is taken. Nothing is ever replaced. Answers the path it landed at.
  base::Result<std::string, platform::OsError> land(const std::string& source_path,
                                                    const std::string& output_path);

 private:
  explicit OutputDraft(platform::TemporaryPath file) : file_(std::move(file)) {}

  platform::TemporaryPath file_;
};

// Writes one output of a job: creates the output's folder, lets `write` fill a draft beside the
// output, and lands the draft. Answers the path the output landed at; on any failure nothing is
// left behind.
base::Result<std::string, CompressionError> write_output(
    const std::string& source_path, const std::string& output_path,
    const std::function<base::Result<void, CompressionError>(const OutputDraft&)>& write);

}  // namespace commands
