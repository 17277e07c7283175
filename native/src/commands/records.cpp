#include "commands/records.h"

#include <cstring>

#include "shell/core/debug_text.h"

namespace commands {

namespace {

// The diagnostic form of an OS error: its code, kind and the system's message.
std::string debug_os_error(const platform::OsError& error) {
  return "Os { code: " + std::to_string(error.code) + ", kind: " + platform::kind_name(error) +
         ", message: " + shell::debug_quoted(std::strerror(error.code)) + " }";
}

}  // namespace

CompressionSettings default_compression_settings() { return {"great", "reduced", "fast"}; }

std::string debug_compression_error(const CompressionError& error) {
  if (const auto* io = std::get_if<IoError>(&error)) {
    return "IoError(" + debug_os_error(io->error) + ")";
  }
  return "CommandFailed(" + shell::debug_quoted(std::get<CommandFailed>(error).message) + ")";
}

}  // namespace commands
