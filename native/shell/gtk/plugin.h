#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/result.h"
#include "shell/core/invocation.h"

namespace shell::gtk {

class AppWindow;
class Application;

// One call of a plug-in command ("plugin:NAME|COMMAND"), made on the GTK main thread.
//
// The command answers through `invocation.answer`, exactly once, now or later: to finish later
// (a dialog's response, a body on the blocking pool) move the answer channel or the whole
// invocation out of the call. A call that ends with its answer still inside is rejected.
struct PluginCall {
  Invocation invocation;
  // The calling window: its GtkWindow (the parent of dialogs), its page's listeners, destroy.
  // Valid during the call only; keep `invocation.window` to reach the window later.
  AppWindow& window;
  // The running application: the Context, every open window.
  Application& application;

  // The call's JSON arguments; null when the page sent raw bytes.
  const nlohmann::json& arguments() const;
};

using PluginCommand = std::function<void(PluginCall& call)>;

// A named set of commands, with an optional script that runs in every page at document start,
// after the bridge is defined.
class Plugin {
 public:
  explicit Plugin(std::string name);

  const std::string& name() const { return name_; }

  Plugin& command(std::string name, PluginCommand run);
  // The command of this name, or null.
  const PluginCommand* find(std::string_view command) const;

  Plugin& page_script(std::string script);
  const std::string& page_script() const { return page_script_; }

 private:
  std::string name_;
  std::map<std::string, PluginCommand, std::less<>> commands_;
  std::string page_script_;
};

using AddressCheck = std::function<base::Result<void>(std::string_view address)>;

// Answers a call {KEY: address, with?} that opens the address in the system's default program
// once the check admits it; a named program is refused.
void open_address(PluginCall& call, std::string_view key, const AddressCheck& admit);

}  // namespace shell::gtk
