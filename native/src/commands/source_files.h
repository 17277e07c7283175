#pragma once

#include <optional>
#include <string>
#include <utility>

#include "base/result.h"
#include "commands/records.h"
#include "platform/open_files.h"

namespace commands {

// The source of one job file, opened when its step begins, and what its descriptor showed then.
class SourceFile : public platform::OpenFile {
 public:
  SourceFile(platform::OpenFile file, const platform::OpenFileFacts& at_start)
      : platform::OpenFile(std::move(file)), at_start_(at_start) {}

  const platform::OpenFileFacts& at_start() const { return at_start_; }

 private:
  platform::OpenFileFacts at_start_;
};

// Opens the source of one job file when its step begins, for its step and the tools to read. On
// the folder road (`scanned_root` not empty) the path is walked from the scanned folder one name
// at a time without following links; on the files road it is opened as given, links followed.
// Anything but a regular file fails: "Not a regular file reached without links" on the folder
// road, "Not a regular file" on the files road. A FIFO or a device is never waited on.
base::Result<SourceFile, CompressionError> open_source(const std::string& scanned_root,
                                                       const std::string& input_path);

// What differs in the source's size or modification time between the start of its step and now,
// as the text of a step's failure: "The source changed during its step: ". Nothing when neither
// differs. A source whose facts cannot be read now counts as changed.
std::optional<std::string> source_change(const SourceFile& source);

}  // namespace commands
