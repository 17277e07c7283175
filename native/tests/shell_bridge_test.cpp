/*
 * Checks the page-to-native bridge. parse_call turns a message text into a command and arguments,
 * refusing bad messages with a reason, a NUL check and a nesting limit. plugin_target splits
 * plugin command names, and json_checked guards answers on their way back to the page. The rest
 * covers the script injected into each page, the per-view proof it carries and is_bridge_proof's
 * comparison. Also checked are which URLs count as app pages, where a window starts, and whether a
 * navigation stays, opens outside or is refused.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "shell/core/app_origin.h"
#include "shell/core/bridge_protocol.h"
#include "shell/core/navigation.h"

namespace shell {
namespace {

TEST(BridgeCall, ReadsCommandAndArguments) {
  auto call = parse_call(R"({"cmd":"scan_folder","args":{"folderPath":"/tmp/x"}})");
  ASSERT_TRUE(call.ok());
  EXPECT_EQ(call.value().command, "scan_folder");
  EXPECT_EQ(call.value().arguments, nlohmann::json({{"folderPath", "/tmp/x"}}));

  auto bare = parse_call(R"({"cmd":"stop_compression"})");
  ASSERT_TRUE(bare.ok());
  // A call without "args" gets an empty object, not null.
  EXPECT_EQ(bare.value().arguments, nlohmann::json::object());
}

TEST(BridgeCall, RefusesWhatIsNoCall) {
  // Refused: empty or non-JSON text, a non-object, a call with no "cmd", and a "cmd" that is not a
  // string.
  for (const char* message : {"", "not json", "[1]", R"({"args":{}})", R"({"cmd":7})"}) {
    EXPECT_FALSE(parse_call(message).ok()) << message;
  }
}

// A call whose arguments nest `depth` levels below the call's own object.
std::string call_nesting(std::size_t depth) {
  // The call object is one level and args adds `depth` more, so call_nesting(n) has n + 1 levels
  // in all; for example, n = 2 gives {"cmd":...,"args":[[]]}.
  return R"({"cmd":"plugin:event|emit","args":)" + std::string(depth, '[') +
         std::string(depth, ']') + "}";
}

// Errors from the JSON reader keep the library's own message after "the call is not valid JSON: ".
// Depth is reported ahead of a parse error, so even unbalanced text that is too deep gets the
// depth reason.
TEST(BridgeCall, SaysWhyItRefusesAMessage) {
  struct Case {
    std::string message;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"[1]", "the call is not a JSON object"},
      {R"("text")", "the call is not a JSON object"},
      {R"({"cmd":"stop_compression","args":{"n":1e999}})",
       "the call is not valid JSON: number overflow parsing '1e999'"},
      {R"({"cmd":"stop_compression","args":{"s":"\ud800"}})",
       "the call is not valid JSON: parse error at line 1, column 46: syntax error while parsing "
       "value - invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF; "
       R"(last read: '"\ud800"')"},
      {"",
       "the call is not valid JSON: parse error at line 1, column 1: syntax error while "
       "parsing value - unexpected end of input; expected '[', '{', or a literal"},
      // The JSON reader alone would read this as the call before the NUL.
      {std::string(R"({"cmd":"stop_compression"})") + '\0' + "[",
       "the call is not valid JSON: it holds a NUL character"},
      {call_nesting(MAX_CALL_DEPTH), "the call nests deeper than 256 levels"},
      {call_nesting(70'000), "the call nests deeper than 256 levels"},
      // Deep and broken: the depth is what is said.
      {std::string(70'000, '{'), "the call nests deeper than 256 levels"},
  };
  for (const auto& c : cases) {
    auto call = parse_call(c.message);
    ASSERT_FALSE(call.ok()) << c.message.substr(0, 60);
    EXPECT_EQ(call.error(), c.error) << c.message.substr(0, 60);
  }
}

TEST(BridgeCall, TakesACallAtTheDepthLimit) {
  // MAX_CALL_DEPTH - 1 argument levels plus the call object make exactly MAX_CALL_DEPTH levels,
  // the deepest accepted; one level more is refused in the test above.
  auto deepest = parse_call(call_nesting(MAX_CALL_DEPTH - 1));
  ASSERT_TRUE(deepest.ok()) << deepest.error();
  EXPECT_EQ(deepest.value().command, "plugin:event|emit");

  // Brackets in texts are no nesting.
  auto in_text = parse_call(R"({"cmd":"x","args":{"s":"\"[)" + std::string(1000, '[') + R"("}})");
  ASSERT_TRUE(in_text.ok()) << in_text.error();
}

TEST(BridgeCall, SplitsPluginCommands) {
  // The part after "plugin:" up to '|' is the plugin and the rest is the command. Without '|' the
  // command is empty, and the prefix is case-sensitive.
  auto target = plugin_target("plugin:fs|read_dir");
  ASSERT_TRUE(target.has_value());
  EXPECT_EQ(target->plugin, "fs");
  EXPECT_EQ(target->command, "read_dir");

  auto no_command = plugin_target("plugin:fs");
  ASSERT_TRUE(no_command.has_value());
  EXPECT_EQ(no_command->plugin, "fs");
  EXPECT_EQ(no_command->command, "");

  EXPECT_FALSE(plugin_target("scan_folder").has_value());
  EXPECT_FALSE(plugin_target("Plugin:fs|stat").has_value());
}

TEST(BridgeAnswer, PassesJsonOnAndTurnsAnythingElseIntoAReject) {
  std::vector<std::pair<Outcome, std::string>> settled;
  // json_checked wraps an answer callback. Valid JSON goes on with its outcome, while anything
  // else, including empty text, becomes a Reject carrying a fixed JSON string.
  auto settle = json_checked(
      [&settled](Outcome outcome, std::string json) { settled.emplace_back(outcome, json); });
  settle(Outcome::Resolve, R"({"a":[1]})");
  settle(Outcome::Reject, R"("Command nope not found")");
  settle(Outcome::Resolve, "{not json");
  settle(Outcome::Resolve, "");
  const std::string invalid = R"("the command answered with invalid JSON")";
  EXPECT_EQ(settled, (std::vector<std::pair<Outcome, std::string>>{
                         {Outcome::Resolve, R"({"a":[1]})"},
                         {Outcome::Reject, R"("Command nope not found")"},
                         {Outcome::Reject, invalid},
                         {Outcome::Reject, invalid}}));
}

TEST(BridgePageScript, NamesTheWindowHoldsTheProofAndAppendsPluginScripts) {
  // The label is written as a JSON string literal, so its quote is escaped. Both placeholders are
  // replaced, and the plugin scripts follow the bridge setup in the given order.
  auto script = page_script("ma\"in", "0f1e", {"", "window.first = 1;", "window.second = 2;"});
  EXPECT_NE(script.find(R"(windowLabel: "ma\"in")"), std::string::npos);
  EXPECT_NE(script.find(R"(const proof = "0f1e";)"), std::string::npos);
  EXPECT_EQ(script.find("WINDOW_LABEL"), std::string::npos);
  EXPECT_EQ(script.find("BRIDGE_PROOF"), std::string::npos);
  auto first = script.find("window.first = 1;");
  auto second = script.find("window.second = 2;");
  ASSERT_NE(first, std::string::npos);
  EXPECT_LT(script.find("window.__shell"), first);
  EXPECT_LT(first, second);
}

TEST(BridgeProof, IsNewForEveryViewAndAdmitsOnlyItself) {
  auto first = new_bridge_proof();
  auto second = new_bridge_proof();
  ASSERT_TRUE(first.ok() && second.ok());
  // A proof is 64 lowercase hex characters, and two calls must give different values.
  EXPECT_EQ(first.value().size(), 64u);
  EXPECT_EQ(first.value().find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(first.value(), second.value());

  const std::string& proof = first.value();
  // Only an exact match with the expected proof is admitted; an empty expected proof admits
  // nothing, even an empty candidate.
  EXPECT_TRUE(is_bridge_proof(proof, proof));
  EXPECT_FALSE(is_bridge_proof(second.value(), proof));
  EXPECT_FALSE(is_bridge_proof(proof.substr(0, 63), proof));
  EXPECT_FALSE(is_bridge_proof(proof + "0", proof));
  EXPECT_FALSE(is_bridge_proof("", proof));
  EXPECT_FALSE(is_bridge_proof("", "")) << "a view without a proof hears nothing";
}

TEST(AppOrigin, KnowsItsOwnPages) {
  // The host must be exactly localhost, so a longer host such as localhost.evil fails, and so does
  // another scheme with the same host.
  EXPECT_TRUE(is_app_page("app://localhost/"));
  EXPECT_TRUE(is_app_page("app://localhost"));
  EXPECT_TRUE(is_app_page("app://localhost/dashboard?x=1"));
  EXPECT_FALSE(is_app_page("app://localhost.evil/"));
  EXPECT_FALSE(is_app_page("app://other/"));
  EXPECT_FALSE(is_app_page("about:blank"));
  EXPECT_FALSE(is_app_page("https://localhost/"));
}

TEST(AppOrigin, ServesTheStartPageAtTheRoot) {
  // index.html, with or without a leading slash, maps to the root; other names are appended, and a
  // full URL is returned as it is.
  EXPECT_EQ(window_start_url("index.html"), "app://localhost/");
  EXPECT_EQ(window_start_url("/index.html"), "app://localhost/");
  EXPECT_EQ(window_start_url("settings.html"), "app://localhost/settings.html");
  EXPECT_EQ(window_start_url("https://example.com/"), "https://example.com/");
}

TEST(Navigation, KeepsTheViewOnTheAppAndHandsTheWebToTheSystem) {
  struct Case {
    const char* uri;
    bool gesture;
    NavigationVerdict verdict;
  };
  // App URLs (with the scheme in any case), about:, data: and blob: stay whatever the gesture.
  // http, https and mailto open outside only with a user gesture and are refused without one.
  // file, javascript and empty URIs are refused even with a gesture.
  const std::vector<Case> cases = {
      {"app://localhost/dashboard", false, NavigationVerdict::Stay},
      {"APP://localhost/", false, NavigationVerdict::Stay},
      {"about:blank", false, NavigationVerdict::Stay},
      {"data:text/html,x", false, NavigationVerdict::Stay},
      {"blob:app://localhost/1234", false, NavigationVerdict::Stay},
      {"https://example.com/", true, NavigationVerdict::OpenOutside},
      {"http://example.com/", true, NavigationVerdict::OpenOutside},
      {"mailto:someone@example.com", true, NavigationVerdict::OpenOutside},
      {"https://example.com/", false, NavigationVerdict::Refuse},
      {"mailto:someone@example.com", false, NavigationVerdict::Refuse},
      {"file:///etc/passwd", true, NavigationVerdict::Refuse},
      {"javascript:alert(1)", true, NavigationVerdict::Refuse},
      {"", true, NavigationVerdict::Refuse},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(judge_navigation(c.uri, c.gesture), c.verdict) << c.uri << " " << c.gesture;
  }
}

}  // namespace
}  // namespace shell
