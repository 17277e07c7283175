// Progress events into a page listener: a worker thread emits them through the window, the
// shell batches them to the page, whose listener counts them and times the whole burst.
//   event_bench_driver COUNT ROUNDS
// prints one line per round: "EVENTS SECONDS in-order|out-of-order".

#include <brotli/encode.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "shell/core/context.h"
#include "shell/core/invocation.h"
#include "shell/gtk/builder.h"

namespace {

std::uint64_t event_count = 0;
std::uint64_t rounds = 0;
// One thread per "burst" command. They stay here until main joins them after the run, because
// destroying a std::thread that was never joined ends the program.
std::vector<std::thread> emitters;

// Counts the events of each burst; after the last round the page closes its window.
constexpr std::string_view PAGE = R"html(<!doctype html>
<meta charset="utf-8">
<script>
(async () => {
  const { count, rounds } = await window.__shell.invoke("settings");
  for (let round = 0; round < rounds; round += 1) {
    let received = 0, last = 0, inOrder = true, done;
    const finished = new Promise((resolve) => (done = resolve));
    const unlisten = await window.__shell.listen("bench:progress", ({ payload }) => {
      if (payload.current !== last + 1) inOrder = false;
      last = payload.current;
      if (++received === count) done();
    });
    const start = performance.now();
    await window.__shell.invoke("burst", { count });
    await finished;
    const seconds = (performance.now() - start) / 1000;
    await unlisten();
    await window.__shell.invoke("report", { received, seconds, inOrder });
  }
  await window.__shell.invoke("plugin:window|destroy", {});
})().catch((error) => window.__shell.invoke("report", { error: String(error) }));
</script>
)html";

std::vector<std::uint8_t> compressed_page() {
  // BrotliEncoderMaxCompressedSize gives the worst-case length. BrotliEncoderCompress takes `size`
  // as the room available and sets it to the bytes actually written, so the resize trims the
  // vector to the real compressed page.
  std::vector<std::uint8_t> stored(BrotliEncoderMaxCompressedSize(PAGE.size()));
  std::size_t size = stored.size();
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                        PAGE.size(), reinterpret_cast<const std::uint8_t*>(PAGE.data()), &size,
                        stored.data());
  stored.resize(size);
  return stored;
}

// Emits like the compression loop: one payload per file, built on the worker thread.
void emit_burst(shell::WindowHandle window, std::uint64_t count) {
  // The fixed text plus three numbers fits in 160 bytes; snprintf cuts anything longer. For
  // current 7 of count 1000, the payload is
  // {"file_name":".../IMG_000007.jpg","current":7,"total":1000}.
  char payload[160];
  for (std::uint64_t current = 1; current <= count; ++current) {
    std::snprintf(
        payload, sizeof payload,
        R"({"file_name":"/home/user/Pictures/holiday/IMG_%06llu.jpg","current":%llu,"total":%llu})",
        static_cast<unsigned long long>(current), static_cast<unsigned long long>(current),
        static_cast<unsigned long long>(count));
    // Events leave from this worker thread, not the GUI thread. The page compares each `current`
    // with the last one it saw to report in-order or out-of-order.
    window->emit("bench:progress", payload);
  }
}

// Answers the page's own commands and returns false for any other command, leaving it unanswered
// here.
bool handle(shell::Invocation& invocation) {
  const auto& arguments = std::get<nlohmann::json>(invocation.arguments);
  if (invocation.command == "settings") {
    invocation.answer.resolve(nlohmann::json{{"count", event_count}, {"rounds", rounds}}.dump());
  } else if (invocation.command == "burst") {
    // Answers at once while the thread emits. The page starts its clock before this call and stops
    // it only when its listener has counted `count` events.
    emitters.emplace_back(emit_burst, invocation.window,
                          arguments.at("count").get<std::uint64_t>());
    invocation.answer.resolve("null");
  } else if (invocation.command == "report") {
    // The page's catch sends only `error`, so any failure in the page ends the driver with status
    // 1.
    if (arguments.contains("error")) {
      std::fprintf(stderr, "the page failed: %s\n", arguments["error"].dump().c_str());
      std::exit(1);
    }
    std::printf("%llu %.6f %s\n", arguments["received"].get<unsigned long long>(),
                arguments["seconds"].get<double>(),
                arguments["inOrder"].get<bool>() ? "in-order" : "out-of-order");
    // Flushed so each round's line shows up at once when the output is a pipe.
    std::fflush(stdout);
    invocation.answer.resolve("null");
  } else {
    return false;
  }
  return true;
}

shell::GrantList page_grants() {
  shell::GrantList grants;
  // The page may only listen, unlisten and destroy its window, from local content and in windows
  // matching "main".
  for (const char* command :
       {"plugin:event|listen", "plugin:event|unlisten", "plugin:window|destroy"}) {
    grants.allowed[command] = {shell::CommandGrant{
        .origin = shell::Origin::Local, .windows = {shell::Glob::compile("main").value()}}};
  }
  return grants;
}

shell::Context bench_context(std::span<const shell::AssetEntry> rows) {
  shell::WindowConfig window;
  window.title = "event benchmark";
  // An incognito window keeps each run from depending on storage left by an earlier one.
  window.incognito = true;
  shell::AppConfiguration config;
  config.product_name = "event-bench";
  config.version = "0.0.0";
  config.identifier = "org.pelquin.event-bench";
  config.windows = {window};
  return shell::Context{.config = std::move(config),
                        .package = {.name = "event-bench"},
                        .default_window_icon = {},
                        .permissions = shell::PermissionAuthority({}, page_grants()),
                        .assets = shell::EmbeddedAssetTable(rows, {})};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return std::fprintf(stderr, "usage: event_bench_driver COUNT ROUNDS\n"), 2;
  event_count = std::strtoull(argv[1], nullptr, 10);
  rounds = std::strtoull(argv[2], nullptr, 10);
  // Static, so the compressed bytes and the rows the asset table gets a span of live through the
  // whole run. Each row holds the compressed page and its uncompressed length.
  static const auto stored = compressed_page();
  static const shell::AssetEntry rows[] = {{"/index.html", stored, PAGE.size()}};
  shell::gtk::Builder builder;
  builder.invoke_handler(&handle);
  auto outcome = std::move(builder).run(bench_context(rows));
  // Emitters are joined only after the run returns; a thread still emitting then keeps the driver
  // from exiting.
  for (auto& emitter : emitters) emitter.join();
  if (!outcome) return std::fprintf(stderr, "%s\n", outcome.error().c_str()), 1;
  return 0;
}
