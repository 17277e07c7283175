#pragma once

#include <string>

#include "base/result.h"
#include "commands/records.h"
#include "platform/open_files.h"

namespace commands {

// Opens the source of one job file when its step begins, for its step and the tools to read. On
// the folder road (`scanned_root` not empty) the path is walked from the scanned folder one name
// at a time without following links; on the files road it is opened as given, links followed.
// Anything but a regular file fails: "Not a regular file reached without links" on the folder
// road, "Not a regular file" on the files road. A FIFO or a device is never waited on.
base::Result<platform::OpenFile, CompressionError> open_source(const std::string& scanned_root,
                                                               const std::string& input_path);

}  // namespace commands
