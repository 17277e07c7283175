#pragma once

#include <string>

namespace platform {

// An operating-system error: the errno value a call failed with.
struct OsError {
  int code = 0;
};

// The system's message for the error followed by " (os error N)".
std::string display_text(const OsError& error);

// The symbolic kind of the error ("NotFound", "PermissionDenied", ...), as used in debug forms.
std::string kind_name(const OsError& error);

// The last errno of the calling thread.
OsError last_os_error();

}  // namespace platform
