#pragma once

#include <memory>
#include <vector>

#include "base/result.h"
#include "shell/core/context.h"
#include "shell/core/invocation.h"
#include "shell/gtk/plugin.h"

namespace shell::gtk {

// The shell's optional plug-ins, which an application adds to its builder.
std::unique_ptr<Plugin> fs_plugin();
std::unique_ptr<Plugin> os_plugin();
std::unique_ptr<Plugin> opener_plugin();
std::unique_ptr<Plugin> dialog_plugin();
std::unique_ptr<Plugin> shell_plugin();

// Collects the plug-ins and the command handler, then opens the window and runs the main loop.
class Builder {
 public:
  Builder();
  ~Builder();
  Builder(Builder&&) noexcept;
  Builder& operator=(Builder&&) noexcept;

  Builder& plugin(std::unique_ptr<Plugin> plugin);
  Builder& invoke_handler(CommandHandler handler);

  // Creates the configured windows and runs until the application exits. Fails when no window
  // can be created (no display, for example).
  base::Result<void> run(Context context) &&;

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
  CommandHandler handler_ = nullptr;
};

}  // namespace shell::gtk
