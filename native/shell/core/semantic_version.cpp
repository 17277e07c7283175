/*
 * Parses a version text into a SemanticVersion. The build metadata is cut off at the first '+'
 * before the pre-release is cut at the first '-', so a '-' inside build metadata is never read as
 * the start of a pre-release. Each suffix must consist of non-empty, dot-separated identifiers of
 * ASCII letters, digits and '-'. The remaining core must hold exactly three numbers, each with no
 * leading zero and fitting in 64 bits.
 */
#include "shell/core/semantic_version.h"

#include <charconv>
#include <string>

namespace shell {
namespace {

base::Result<std::uint64_t> parse_number(std::string_view part) {
  std::uint64_t value = 0;
  // Refuses empty parts and leading zeros: "01" fails while "0" passes.
  if (part.empty() || (part.size() > 1 && part.front() == '0'))
    return base::fail(std::string("invalid version number \"") + std::string(part) + "\"");
  // from_chars also refuses a sign or a value above 64 bits, and the end check refuses trailing
  // characters.
  auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (error != std::errc() || end != part.data() + part.size())
    return base::fail(std::string("invalid version number \"") + std::string(part) + "\"");
  return value;
}

bool valid_identifiers(std::string_view text) {
  if (text.empty()) return false;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('.', start);
    if (end == std::string_view::npos) end = text.size();
    auto identifier = text.substr(start, end - start);
    if (identifier.empty()) return false;
    for (char c : identifier) {
      bool allowed =
          (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
      if (!allowed) return false;
    }
    start = end + 1;
  }
  return true;
}

}  // namespace

base::Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion version;
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    version.build_metadata = std::string(text.substr(plus + 1));
    if (!valid_identifiers(version.build_metadata)) return base::fail("invalid build metadata");
    text = text.substr(0, plus);
  }
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    version.pre_release = std::string(text.substr(dash + 1));
    if (!valid_identifiers(version.pre_release)) return base::fail("invalid pre-release");
    text = text.substr(0, dash);
  }
  std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    auto dot = text.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return base::fail("expected MAJOR.MINOR.PATCH");
    auto number = parse_number(text.substr(0, dot));
    if (!number) return base::fail(number.error());
    *fields[i] = number.value();
    text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  }
  return version;
}

}  // namespace shell
