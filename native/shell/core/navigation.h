#pragma once

#include <string_view>

namespace shell {

enum class NavigationVerdict {
  Stay,         // load it in the view
  OpenOutside,  // hand it to the system's handler, keep the view where it is
  Refuse,
};

// Where a navigation of the view may go: the app's scheme and the browser's own pages stay;
// web and mail addresses go to the system, but only when the user asked for them.
NavigationVerdict judge_navigation(std::string_view uri, bool user_gesture);

}  // namespace shell
