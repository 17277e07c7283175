/*
 * RecordingWindow is a shell::Window for tests. emit records each event name and payload under a
 * mutex, events() returns a copy, and after fail_emissions_with every emit returns that error and
 * records nothing. resolve_resource just joins the relative path onto the folder given at
 * construction, with no check that it exists.
 */
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "shell/core/window.h"

namespace testing_support {

struct RecordedEvent {
  std::string name;
  std::string payload;
};

// A window for tests: records emitted events and resolves resources under a chosen folder; by
// default the build tree, whose resources/ links the real tools.
class RecordingWindow : public shell::Window {
 public:
  explicit RecordingWindow(std::filesystem::path resource_dir =
                               std::filesystem::path(PELQUIN_RESOURCE_DIR).parent_path())
      : resource_dir_(std::move(resource_dir)) {}

  const std::string& label() const override { return label_; }

  base::Result<void> emit(std::string_view event, std::string payload_json) override {
    std::lock_guard lock(mutex_);
    // An empty error means emissions succeed, so setting the error back to empty brings recording
    // back.
    if (!emit_error_.empty()) return base::fail(emit_error_);
    events_.push_back({std::string(event), std::move(payload_json)});
    return {};
  }

  base::Result<std::filesystem::path> resolve_resource(
      const std::filesystem::path& relative) const override {
    return resource_dir_ / relative;
  }

  std::vector<RecordedEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

  void fail_emissions_with(std::string error) {
    std::lock_guard lock(mutex_);
    emit_error_ = std::move(error);
  }

 private:
  std::string label_ = "main";
  std::filesystem::path resource_dir_;
  // Mutable so that the const events() can lock it.
  mutable std::mutex mutex_;
  std::vector<RecordedEvent> events_;
  std::string emit_error_;
};

}  // namespace testing_support
