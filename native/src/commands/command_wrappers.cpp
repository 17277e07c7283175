/*
 * Runs four shell commands as background jobs. Each public function first checks its arguments on
 * the calling thread and rejects the invocation at the first bad one. It then passes a body
 * closure to answer_when_done, which runs the body on the task runtime's blocking pool. When the
 * body ends, answer_when_done resolves with the body's JSON text or rejects with an error text.
 * Argument checks go through argument, then path_text, and path_list_argument applies path_text to
 * each element. Each body gets its window handle out of the invocation, by move or copy, before
 * the invocation is moved away.
 */
#include "commands/command_wrappers.h"

#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/argument_errors.h"
#include "commands/compression_job.h"
#include "commands/files_setup.h"
#include "commands/folder_scan.h"
#include "commands/json_writer.h"
#include "commands/settings_argument.h"
#include "platform/path_text.h"
#include "shell/core/task_runtime.h"

namespace commands {
namespace {

// What a body hands back: the answer's JSON text, or an error text.
using JsonAnswer = base::Result<std::string>;

// Builds the rejection for an argument that is present but of the wrong JSON kind, with the key,
// the command and what was expected. Because it returns a Failure, callers can return it as any
// Result.
base::Failure<std::string> invalid_type(const shell::Invocation& invocation, std::string_view key,
                                        const nlohmann::json& found, std::string_view expected) {
  return base::fail(
      invalid_args_text(key, invocation.command, invalid_type_reason(found, expected)));
}

base::Result<const nlohmann::json*> argument(const shell::Invocation& invocation,
                                             std::string_view key) {
  auto value = find_argument(invocation.arguments, invocation.command, key);
  // A failed lookup keeps find_argument's reason, wrapped in the command's invalid-arguments text.
  if (!value) return base::fail(invalid_args_text(key, invocation.command, value.error()));
  return value;
}

// A path text; one holding a NUL would name another path to the system than the one received.
base::Result<std::string> path_text(const shell::Invocation& invocation, std::string_view key,
                                    const nlohmann::json& json) {
  if (!json.is_string()) return invalid_type(invocation, key, json, "a string");
  std::string text = json.get<std::string>();
  if (platform::holds_nul(text)) {
    return base::fail(invalid_args_text(key, invocation.command, NUL_IN_PATH_REASON));
  }
  return text;
}

base::Result<std::string> path_argument(const shell::Invocation& invocation, std::string_view key) {
  auto value = argument(invocation, key);
  if (!value) return base::fail(std::move(value).error());
  return path_text(invocation, key, *value.value());
}

base::Result<std::vector<std::string>> path_list_argument(const shell::Invocation& invocation,
                                                          std::string_view key) {
  auto value = argument(invocation, key);
  if (!value) return base::fail(std::move(value).error());
  const nlohmann::json& json = *value.value();
  // Only an array is accepted, so a lone string for "filePaths" is rejected rather than taken as a
  // list of one.
  if (!json.is_array()) return invalid_type(invocation, key, json, "a sequence");
  std::vector<std::string> paths;
  paths.reserve(json.size());
  for (const nlohmann::json& element : json) {
    auto path = path_text(invocation, key, element);
    // One bad element rejects the whole list under the list's key, and the paths already read are
    // dropped.
    if (!path) return base::fail(std::move(path).error());
    paths.push_back(std::move(path).value());
  }
  return paths;
}

// Runs the body on the blocking pool and answers when it has ended; the rest of the invocation
// is kept until then. Nothing waits on a worker thread meanwhile. A body that threw is reported
// on standard error as well.
void answer_when_done(shell::Invocation invocation, std::function<JsonAnswer()> body) {
  // Putting the invocation in shared ownership lets the completion callback hold its answer
  // channel until the body has ended.
  auto kept = std::make_shared<shell::Invocation>(std::move(invocation));
  shell::TaskRuntime::shared().spawn_blocking<JsonAnswer>(
      std::move(body), [kept](base::Result<JsonAnswer> ended) {
        shell::AnswerChannel& answer = kept->answer;
        // An empty outer result means the runtime caught a throw from the body. That text is
        // printed and becomes the rejection.
        if (!ended) {
          std::cerr << (ended.error() + "\n") << std::flush;
          return answer.reject_text(ended.error());
        }
        JsonAnswer& outcome = ended.value();
        // The body's own error rejects without being printed. A success resolves with the body's
        // text exactly as returned.
        if (!outcome) return answer.reject_text(outcome.error());
        answer.resolve(std::move(outcome).value());
      });
}

}  // namespace

void get_folder_size(shell::Invocation invocation) {
  auto folder = path_argument(invocation, "folderPath");
  if (!folder) return invocation.answer.reject_text(folder.error());
  // The folder text is moved into the closure before the invocation is moved, so the body holds no
  // reference into the invocation.
  answer_when_done(std::move(invocation), [folder = std::move(folder).value()]() -> JsonAnswer {
    auto size = folder_size_job(folder);
    if (!size) return base::fail(std::move(size).error());
    std::string json;
    // The byte count is written as a bare decimal number; 1048576 bytes answers with the text
    // 1048576.
    write_u64(json, size.value());
    return json;
  });
}

void scan_folder(shell::Invocation invocation) {
  // The window is taken out first because the invocation is moved into answer_when_done, while the
  // body still needs the window for progress events.
  shell::WindowHandle window = std::move(invocation.window);
  auto folder = path_argument(invocation, "folderPath");
  if (!folder) return invocation.answer.reject_text(folder.error());
  answer_when_done(
      std::move(invocation),
      [window = std::move(window), folder = std::move(folder).value()]() -> JsonAnswer {
        auto summary = scan_folder_job(window, folder);
        if (!summary) return base::fail(std::move(summary).error());
        return scan_summary_to_json(summary.value());
      });
}

void setup_files_compression(shell::Invocation invocation) {
  shell::WindowHandle window = std::move(invocation.window);
  auto output_folder = path_argument(invocation, "outFolderPath");
  if (!output_folder) return invocation.answer.reject_text(output_folder.error());
  auto file_paths = path_list_argument(invocation, "filePaths");
  if (!file_paths) return invocation.answer.reject_text(file_paths.error());
  // Settings are read last, so a bad path is reported before bad settings.
  auto settings = settings_argument_from_invoke(invocation);
  if (!settings) return invocation.answer.reject_text(settings.error());
  answer_when_done(std::move(invocation),
                   [window = std::move(window), output_folder = std::move(output_folder).value(),
                    file_paths = std::move(file_paths).value(),
                    settings = std::move(settings).value()]() -> JsonAnswer {
                     auto stored = setup_files_job(window, output_folder, file_paths, settings);
                     if (!stored) return base::fail(std::move(stored).error());
                     // Once the job is stored there is nothing to return, so the answer is JSON
                     // null.
                     return std::string("null");
                   });
}

void start_compression(shell::Invocation invocation) {
  // A second handle for the body; the invocation keeps its own until the answer.
  shell::WindowHandle window = invocation.window;
  // With no arguments this command never rejects before its body runs. A missing job comes back as
  // the body's error text.
  answer_when_done(std::move(invocation), [window = std::move(window)]() -> JsonAnswer {
    auto summary = compression_job(window);
    if (!summary) return base::fail(std::move(summary).error());
    return compression_summary_to_json(std::move(summary).value());
  });
}

}  // namespace commands
