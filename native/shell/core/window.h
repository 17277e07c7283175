#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

namespace shell {

// The window that owns a calling web view, as the commands see it.
class Window {
 public:
  virtual ~Window() = default;

  virtual const std::string& label() const = 0;

  // Queues the event for the page's listeners of that name; callable from any thread.
  virtual base::Result<void> emit(std::string_view event, std::string payload_json) = 0;

  // Resolves a path relative to the application's resource directory.
  virtual base::Result<std::filesystem::path> resolve_resource(
      const std::filesystem::path& relative) const = 0;
};

// Shared, reference-counted: copies refer to the one window.
using WindowHandle = std::shared_ptr<Window>;

}  // namespace shell
