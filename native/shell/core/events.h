#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace shell {

// The window's own events, delivered to page listeners like any other.
inline constexpr std::string_view CLOSE_REQUESTED_EVENT = "shell:close-requested";
inline constexpr std::string_view DRAG_ENTER_EVENT = "shell:drag-enter";
inline constexpr std::string_view DRAG_LEAVE_EVENT = "shell:drag-leave";
inline constexpr std::string_view DRAG_DROP_EVENT = "shell:drag-drop";

// Event names: one or more of ASCII letters, digits, '-', '/', ':' and '_'.
bool is_valid_event_name(std::string_view name);

// One emitted event: its name and its payload as JSON text.
struct Emission {
  std::string event;
  std::string payload;
};

using ListenerId = std::uint64_t;

// The page's listeners by event name, kept on the main thread.
class EventListeners {
 public:
  void add(const std::string& event, ListenerId id);
  void remove(const std::string& event, ListenerId id);
  bool has(std::string_view event) const;
  // A new document has none.
  void clear();

  // One script handing every listened-to event of the batch, in order, to the page's listeners;
  // empty when nobody listens to any of them.
  std::string delivery_script(const std::vector<Emission>& batch) const;

 private:
  std::unordered_map<std::string, std::vector<ListenerId>> by_event_;
};

}  // namespace shell
