#include "shell/core/events.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace shell {
namespace {

bool is_name_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '/' || c == ':' || c == '_';
}

}  // namespace

bool is_valid_event_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), is_name_character);
}

void EventListeners::add(const std::string& event, ListenerId id) {
  auto& ids = by_event_[event];
  if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

void EventListeners::remove(const std::string& event, ListenerId id) {
  auto found = by_event_.find(event);
  if (found == by_event_.end()) return;
  std::erase(found->second, id);
  if (found->second.empty()) by_event_.erase(found);
}

bool EventListeners::has(std::string_view event) const {
  return by_event_.contains(std::string(event));
}

void EventListeners::clear() { by_event_.clear(); }

// Every listened-to event of the batch and every answer of the document in one call of the page's
// deliver: an entry [event, [listener ids], [payloads...]] per run of the same event, and
// [call id, ok, answer as JSON text] per answer, read with JSON.parse. The call stays a bare
// "name.name(literal)", which the page's engine reads as plain data, much faster than as code.
// Names are plain ASCII and payloads are checked JSON when emitted, so both go in as they are.
std::string EventListeners::delivery_script(const std::vector<Delivery>& batch,
                                            std::uint64_t document) const {
  std::string script;
  const std::string* run = nullptr;  // the event of the entry being written
  auto open_entry = [&script, &run] {
    if (run) script += "]]";
    script += script.empty() ? "window.__shell.deliver([" : ",";
    run = nullptr;
  };
  for (const auto& delivery : batch) {
    if (const auto* answer = std::get_if<Answer>(&delivery)) {
      if (answer->document != document) continue;
      open_entry();
      script += '[' + std::to_string(answer->call) +
                (answer->outcome == Outcome::Resolve ? ",true," : ",false,") +
                nlohmann::json(answer->json)
                    .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
                ']';
      continue;
    }
    const auto& emission = std::get<Emission>(delivery);
    auto listeners = by_event_.find(emission.event);
    if (listeners == by_event_.end()) continue;
    if (run && *run == emission.event) {
      script += ',';
    } else {
      open_entry();
      script += "[\"" + emission.event + "\",[";
      for (std::size_t i = 0; i < listeners->second.size(); ++i) {
        if (i > 0) script += ',';
        script += std::to_string(listeners->second[i]);
      }
      script += "],[";
      run = &emission.event;
    }
    script += emission.payload;
  }
  if (script.empty()) return script;
  if (run) script += "]]";
  return script + "])";
}

}  // namespace shell
