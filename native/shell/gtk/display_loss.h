#pragma once

namespace shell::gtk {

// The exit status of the app whose display went away, as GDK's own end gives.
inline constexpr int LOST_DISPLAY_EXIT_CODE = 1;

// Makes the loss of the connection to the X display (the server ends, as at a logout) end the
// app through its clean end (platform::clean_up_and_exit_now) with LOST_DISPLAY_EXIT_CODE, in
// place of GDK's own end, which leaves the drafts and temporary folders. Called once GTK has
// opened the display; a display of another kind keeps GDK's handling.
void end_cleanly_on_display_loss();

}  // namespace shell::gtk
