/*
 * Gives commands a window they can use from any thread. emit checks the event name and the JSON
 * payload, then pushes the emission onto the queue it shares with the GTK window, and resource
 * paths are resolved under the resource directory.
 */
#include "shell/gtk/cross_thread_window.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "shell/core/resource_dir.h"

namespace shell::gtk {

CrossThreadWindow::CrossThreadWindow(std::string label, std::shared_ptr<EmissionQueue> queue)
    : label_(std::move(label)), queue_(std::move(queue)) {}

base::Result<void> CrossThreadWindow::emit(std::string_view event, std::string payload_json) {
  // Invalid names or payloads fail here, before anything reaches the queue.
  if (!is_valid_event_name(event)) return base::fail("invalid event name: " + std::string(event));
  if (!nlohmann::json::accept(payload_json))
    return base::fail("the event payload is not valid JSON");
  queue_->push(Emission{std::string(event), std::move(payload_json)});
  return {};
}

base::Result<std::filesystem::path> CrossThreadWindow::resolve_resource(
    const std::filesystem::path& relative) const {
  auto directory = resource_directory();
  if (!directory) return base::fail(directory.error());
  return directory.value() / relative;
}

}  // namespace shell::gtk
