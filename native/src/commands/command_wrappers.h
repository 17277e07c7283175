#pragma once

#include "shell/core/invocation.h"

namespace commands {

// The four asynchronous commands. Each reads its arguments in order, answering the first that
// cannot be read at once; otherwise it runs the command's body on the blocking pool and answers
// with the body's value as JSON, its error text, or the runtime's text for a body that threw.

// folderPath: the bytes under the folder, as a decimal JSON number.
void get_folder_size(shell::Invocation invocation);
// folderPath: the scan summary; the body emits the scan's progress through the calling window.
void scan_folder(shell::Invocation invocation);
// outFolderPath, filePaths, settings: null once the job is stored.
void setup_files_compression(shell::Invocation invocation);
// No arguments: the compression summary of the stored job.
void start_compression(shell::Invocation invocation);

}  // namespace commands
