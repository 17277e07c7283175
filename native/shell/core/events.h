#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "shell/core/invocation.h"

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

// The number the page's script gave one of its calls.
using CallId = std::uint64_t;

// The answer to one call, for the document that made it: the page's loads are counted, and an
// answer to a document no longer shown is dropped.
struct Answer {
  std::uint64_t document;
  CallId call;
  Outcome outcome;
  std::string json;
};

// What the page is handed in order: events and the answers to its calls.
using Delivery = std::variant<Emission, Answer>;

using ListenerId = std::uint64_t;

// The page's listeners by event name, kept on the main thread.
class EventListeners {
 public:
  void add(const std::string& event, ListenerId id);
  void remove(const std::string& event, ListenerId id);
  bool has(std::string_view event) const;
  // A new document has none.
  void clear();

  // One script handing the page, in order, every listened-to event of the batch and every answer
  // to a call of `document`, the page's current load; empty when there is none.
  std::string delivery_script(const std::vector<Delivery>& batch, std::uint64_t document) const;

 private:
  std::unordered_map<std::string, std::vector<ListenerId>> by_event_;
};

}  // namespace shell
