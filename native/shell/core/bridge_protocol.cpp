#include "shell/core/bridge_protocol.h"

#include <array>

#include "platform/path_text.h"
#include "platform/random.h"
#include "shell/core/json_depth.h"

namespace shell {
namespace {

constexpr std::string_view PLUGIN_PREFIX = "plugin:";

// Defines window.__shell: invoke(cmd, args) settles with the answer's value or rejects with the
// error value itself; listen(event, handler) resolves to the unlisten function; deliver(batch)
// is how the native side hands the page what it is owed: events for the listeners, as
// [event, [listener ids], [payloads]] entries, and answers to calls, as [call id, ok, JSON text]
// entries. Every call goes out as [proof, call id, call text] and is answered through deliver, so
// that no message waits on the native side; a call refused outright rejects with the reply's error
// text. Ids start at random in each document, and an answer for an id it is not waiting on is
// dropped. The proof stays in this closure, out of reach of the page's scripts and of every other
// document, and what it posts with is taken before any of them runs.
constexpr std::string_view BRIDGE_SCRIPT = R"js(
(() => {
  if (window.__shell) return;
  const channel = window.webkit.messageHandlers.shell;
  const post = channel.postMessage.bind(channel);
  const { parse, stringify } = JSON;
  const proof = BRIDGE_PROOF;
  const handlers = new Map();
  const calls = new Map();
  let lastHandler = 0;
  let lastCall = Math.floor(Math.random() * 2 ** 32);
  const invoke = (cmd, args = {}) =>
    new Promise((resolve, reject) => {
      const text = stringify({ cmd, args });
      const id = ++lastCall;
      calls.set(id, { resolve, reject });
      post([proof, id, text]).catch((error) => {
        if (calls.delete(id)) reject(error.message);
      });
    });
  const listen = async (event, handler) => {
    const id = ++lastHandler;
    handlers.set(id, handler);
    try {
      await invoke("plugin:event|listen", { event, handler: id });
    } catch (error) {
      handlers.delete(id);
      throw error;
    }
    return async () => {
      if (handlers.delete(id)) await invoke("plugin:event|unlisten", { event, eventId: id });
    };
  };
  const answer = ([id, ok, text]) => {
    const call = calls.get(id);
    if (!call) return;
    calls.delete(id);
    if (ok) call.resolve(parse(text));
    else call.reject(parse(text));
  };
  const notify = ([event, ids, payloads]) => {
    for (const payload of payloads) {
      for (const id of ids) {
        const handler = handlers.get(id);
        if (!handler) continue;
        try {
          handler({ event, id, payload });
        } catch (error) {
          console.error(error);
        }
      }
    }
  };
  const deliver = (batch) => {
    for (const entry of batch) {
      if (typeof entry[0] === "number") answer(entry);
      else notify(entry);
    }
  };
  Object.defineProperty(window, "__shell", {
    value: Object.freeze({ invoke, listen, deliver, windowLabel: WINDOW_LABEL }),
  });
})();
)js";

// The reader's reason without its "[json.exception.KIND.N] " tag.
std::string reason(const nlohmann::json::exception& error) {
  std::string_view text = error.what();
  auto tag_end = text.find("] ");
  if (text.starts_with("[json.exception.") && tag_end != std::string_view::npos)
    text.remove_prefix(tag_end + 2);
  return std::string(text);
}

base::Result<nlohmann::json> read_json(std::string_view message) {
  // The reader would take a NUL for the end of the text and read only what comes before it.
  if (platform::holds_nul(message))
    return base::fail(std::string("the call is not valid JSON: it holds a NUL character"));
  try {
    return nlohmann::json::parse(message);
  } catch (const nlohmann::json::exception& error) {
    return base::fail("the call is not valid JSON: " + reason(error));
  }
}

}  // namespace

base::Result<Call> parse_call(std::string_view message) {
  // Deep values would overflow the stack of whatever walks them recursively later.
  if (json_nesting_depth(message) > MAX_CALL_DEPTH)
    return base::fail("the call nests deeper than " + std::to_string(MAX_CALL_DEPTH) + " levels");
  auto read = read_json(message);
  if (!read) return base::fail(std::move(read).error());
  auto& json = read.value();
  if (!json.is_object()) return base::fail("the call is not a JSON object");
  auto command = json.find("cmd");
  if (command == json.end() || !command->is_string())
    return base::fail("the call names no command");
  auto arguments = json.find("args");
  return Call{command->get<std::string>(),
              arguments == json.end() ? nlohmann::json::object() : std::move(*arguments)};
}

std::optional<PluginTarget> plugin_target(std::string_view command) {
  if (!command.starts_with(PLUGIN_PREFIX)) return std::nullopt;
  command.remove_prefix(PLUGIN_PREFIX.size());
  auto bar = command.find('|');
  if (bar == std::string_view::npos) return PluginTarget{command, {}};
  return PluginTarget{command.substr(0, bar), command.substr(bar + 1)};
}

Settle json_checked(Settle settle) {
  return [settle = std::move(settle)](Outcome outcome, std::string json) {
    if (!nlohmann::json::accept(json)) {
      outcome = Outcome::Reject;
      json = R"("the command answered with invalid JSON")";
    }
    settle(outcome, std::move(json));
  };
}

base::Result<std::string> new_bridge_proof() {
  std::array<unsigned char, 32> bytes{};
  if (auto filled = platform::fill_random(bytes); !filled)
    return base::fail("no random bytes for the bridge: " + platform::display_text(filled.error()));
  std::string proof;
  for (unsigned char byte : bytes) {
    proof += "0123456789abcdef"[byte >> 4];
    proof += "0123456789abcdef"[byte & 0xF];
  }
  return proof;
}

bool is_bridge_proof(std::string_view presented, std::string_view proof) {
  if (proof.empty() || presented.size() != proof.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < proof.size(); ++i)
    difference |= static_cast<unsigned char>(presented[i] ^ proof[i]);
  return difference == 0;
}

std::string page_script(std::string_view window_label, std::string_view proof,
                        const std::vector<std::string_view>& plugin_scripts) {
  std::string script(BRIDGE_SCRIPT);
  auto fill_in = [&script](std::string_view name, std::string_view text) {
    script.replace(script.find(name), name.size(), nlohmann::json(text).dump(-1, ' ', true));
  };
  fill_in("BRIDGE_PROOF", proof);
  fill_in("WINDOW_LABEL", window_label);
  for (auto own : plugin_scripts) {
    if (own.empty()) continue;
    script += "\ntry {\n";
    script += own;
    script += "\n} catch (error) {\n  console.error(error);\n}\n";
  }
  return script;
}

}  // namespace shell
