/*
 * Collects plug-ins and a command handler, then initialises GTK and hands them to an Application
 * that runs until its last window closes.
 */
#include "shell/gtk/builder.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "shell/gtk/application.h"
#include "shell/gtk/display_loss.h"
#include "shell/gtk/plugin.h"

namespace shell::gtk {
namespace {

std::string no_display_text() {
  const char* display = std::getenv("DISPLAY");
  // With DISPLAY set to ":1" the text ends "(DISPLAY is ":1")"; when it is unset it ends "(DISPLAY
  // is not set)".
  return std::string("GTK could not open a display (DISPLAY ") +
         (display ? std::string("is \"") + display + "\")" : "is not set)");
}

}  // namespace

Builder::Builder() = default;
Builder::~Builder() = default;
Builder::Builder(Builder&&) noexcept = default;
Builder& Builder::operator=(Builder&&) noexcept = default;

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler) {
  handler_ = handler;
  return *this;
}

base::Result<void> Builder::run(Context context) && {
  // Without a display nothing else starts; display-loss handling is set up only after GTK has a
  // display.
  if (!gtk_init_check(nullptr, nullptr)) return base::fail(no_display_text());
  end_cleanly_on_display_loss();
  Application application(std::move(context), std::move(plugins_), handler_);
  return application.run();
}

}  // namespace shell::gtk
