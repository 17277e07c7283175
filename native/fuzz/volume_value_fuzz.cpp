// read_volume_value with arbitrary text and keys: a value comes only from the first line that
// holds the key, from the first word between that key and its next occurrence, and is what the
// number parser gives for that word.
//
// Input: the first byte picks the key ("mean_volume:", "max_volume:", or the next one to four
// bytes of the input); the rest is the text.

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "commands/audio_diagnostics.h"
#include "commands/number_text.h"
#include "fuzz_check.h"
#include "unicode_text.h"

namespace {

// The word after the key in the first line holding it; nothing when no line holds the key.
std::optional<std::string_view> word_after_key(std::string_view text, std::string_view key) {
  while (true) {
    const std::size_t feed = text.find('\n');
    std::string_view line = text.substr(0, feed);
    if (feed != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (const std::size_t at = line.find(key); at != std::string_view::npos) {
      std::string_view after = line.substr(at + key.size());
      return fuzz::first_word(after.substr(0, after.find(key)));
    }
    if (feed == std::string_view::npos) return std::nullopt;
    text.remove_prefix(feed + 1);
  }
}

bool same(const std::optional<double>& a, const std::optional<double>& b) {
  if (!a || !b) return !a && !b;
  if (std::isnan(*a) || std::isnan(*b)) return std::isnan(*a) && std::isnan(*b);
  return std::bit_cast<std::uint64_t>(*a) == std::bit_cast<std::uint64_t>(*b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string key;
  switch (data[0] % 3) {
    case 0:
      key = "mean_volume:";
      break;
    case 1:
      key = "max_volume:";
      break;
    default: {
      const std::size_t length = std::min<std::size_t>(1 + data[0] / 3 % 4, input.size());
      key = input.substr(0, length);
      input.remove_prefix(length);
      if (key.empty()) return 0;
    }
  }

  const auto value = commands::read_volume_value(input, key);
  if (value) fuzz::check(input.find(key) != std::string_view::npos, "a value only with its key");

  const auto word = word_after_key(input, key);
  const auto expected =
      word && !word->empty() ? commands::parse_number(*word) : std::optional<double>();
  if (!same(expected, value)) {
    fuzz::wrong("read_volume_value", expected ? std::to_string(*expected) : "nothing",
                value ? std::to_string(*value) : "nothing");
  }
  return 0;
}
