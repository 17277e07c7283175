#pragma once

namespace platform {

// Puts the null device in place of each standard stream (input, output, error) that the app was
// started with closed, so that no descriptor the app opens later takes one of their numbers and
// gets what is written to the stream or read from it. Called first thing in main.
void open_closed_standard_streams();

}  // namespace platform
