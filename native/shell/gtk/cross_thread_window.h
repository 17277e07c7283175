#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "shell/core/window.h"
#include "shell/gtk/emission_queue.h"

namespace shell::gtk {

// The window as commands see it, from any thread: its label, events for its page, the
// resource directory. Outlives the GTK window; emissions after the window closed are dropped.
class CrossThreadWindow final : public Window {
 public:
  CrossThreadWindow(std::string label, std::shared_ptr<EmissionQueue> queue);

  const std::string& label() const override { return label_; }
  base::Result<void> emit(std::string_view event, std::string payload_json) override;
  base::Result<std::filesystem::path> resolve_resource(
      const std::filesystem::path& relative) const override;

 private:
  std::string label_;
  std::shared_ptr<EmissionQueue> queue_;
};

}  // namespace shell::gtk
