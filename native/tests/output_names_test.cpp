/*
 * Tests how output names are split and made unique. A path's final name is split into stem and
 * extension. A "(n)" number is added while the name is kept within a byte limit by cutting the
 * stem. OutputClaims hands out distinct paths, checked against both its own earlier claims and a
 * callback that reports what is already on disk.
 */
#include "commands/output_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using commands::fitting_name;

// A leading dot belongs to the stem, so ".jpg" has no extension, while "a." has an empty one.
// plain_extension keeps the dot and is empty for "mp-4" and for a non-ASCII extension.
TEST(NameParts, AFinalNameSplitsAtItsLastDotUnlessThatDotLeadsIt) {
  struct Case {
    std::string path;
    std::string final_name;
    std::optional<std::string> extension;
    std::string stem;
    std::string plain_extension;
  };
  const std::vector<Case> cases = {
      {"/out/a.jpg", "a.jpg", "jpg", "a", ".jpg"},
      {"a.b.PNG", "a.b.PNG", "PNG", "a.b", ".PNG"},
      {"/out/.jpg", ".jpg", std::nullopt, ".jpg", ""},
      {"/out.d/noext", "noext", std::nullopt, "noext", ""},
      {"..jpg", "..jpg", "jpg", ".", ".jpg"},
      {"/out/a.", "a.", "", "a", ""},
      {"/out/a.mp-4", "a.mp-4", "mp-4", "a", ""},
      {"/out/a.j\xC3\xA9g", "a.j\xC3\xA9g", "j\xC3\xA9g", "a", ""},
  };
  for (const auto& c : cases) {
    const auto name = commands::final_name(c.path);
    EXPECT_EQ(name, c.final_name) << c.path;
    const auto extension = commands::file_extension(name);
    EXPECT_EQ(extension ? std::optional<std::string>(*extension) : std::nullopt, c.extension)
        << c.path;
    EXPECT_EQ(commands::file_stem(name), c.stem) << c.path;
    EXPECT_EQ(commands::plain_extension(c.path), c.plain_extension) << c.path;
  }
}

// The limit counts bytes of the final name. With a 251-byte stem, "(1)" takes 3 bytes, leaving
// 248, and "(10000)" leaves 244. Cuts back off to a character start, while an ill-formed byte
// counts as one character. The result is nullopt when not one stem character fits: "a(1).jpg"
// needs 8 bytes, and "é.jpg" needs 6 against a limit of 5.
TEST(FittingName, CutsTheStemAtACharacterBoundaryAndKeepsTheExtension) {
  const std::string e_acute = "\xC3\xA9";  // two bytes
  const std::string long_stem(251, 'x');
  struct Case {
    std::string what;
    std::string name;
    std::uint64_t n;
    std::size_t limit;
    std::optional<std::string> fitted;
  };
  const Case cases[] = {
      {"a short name stays", "IMG_7.jpg", 0, 255, "IMG_7.jpg"},
      {"a short numbered name", "IMG_7.jpg", 2, 255, "IMG_7(2).jpg"},
      {"a name of the limit stays", long_stem + ".jpg", 0, 255, long_stem + ".jpg"},
      {"its number takes the stem's last bytes", long_stem + ".jpg", 1, 255,
       std::string(248, 'x') + "(1).jpg"},
      {"more digits take more", long_stem + ".jpg", 10000, 255,
       std::string(244, 'x') + "(10000).jpg"},
      {"a name beyond the limit is cut too", long_stem + "yy.mp4", 0, 255, long_stem + ".mp4"},
      {"no character is split", "a" + e_acute + e_acute + ".jpg", 1, 10, "a" + e_acute + "(1).jpg"},
      {"an ill-formed byte counts as one", "ab\xFF\xFE.jpg", 1, 10, "ab\xFF(1).jpg"},
      {"only the last dot starts the extension", "a.b.c.png", 1, 10, "a.b(1).png"},
      {"one character of the stem is enough", "abc.jpg", 1, 8, "a(1).jpg"},
      {"not even one character fits", "abc.jpg", 1, 7, std::nullopt},
      {"a first character longer than the room", e_acute + ".jpg", 0, 5, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fitting_name(c.name, c.n, c.limit), c.fitted);
  }
  // Only the final name counts against the limit; the folder part of the path is kept whole.
  EXPECT_EQ(commands::fitting_path("/out/a/" + long_stem + ".jpg", 3, 255),
            "/out/a/" + std::string(248, 'x') + "(3).jpg")
      << "only the final name is cut";
}

// The limit of 12 applies to each final name. A repeated path goes on from the last number it was
// given, skipping names on disk: a(1), then a(3), then a(4). "a(1).jpg" is its own stem once
// claimed and gets a(1)(1). "abcdefg(1).jpg" would take 14 bytes, so the stem is cut to abcde.
TEST(OutputClaims, NamesGoOnFromTheLastNumberTakenAndStayApart) {
  commands::OutputClaims claims(12);
  const std::set<std::string> on_disk = {"/o/a.jpg", "/o/a(2).jpg"};
  auto taken = [&](const std::string& path) { return on_disk.contains(path); };
  std::vector<std::optional<std::string>> given;
  for (const char* path : {"/o/a.jpg", "/o/a.jpg", "/o/a(1).jpg", "/o/a.jpg", "/o/abcdefg.jpg",
                           "/o/abcdefg.jpg", "/o/abcdefg.jpg"}) {
    given.push_back(claims.claim(path, taken));
  }
  EXPECT_EQ(given, (std::vector<std::optional<std::string>>{
                       "/o/a(1).jpg", "/o/a(3).jpg", "/o/a(1)(1).jpg", "/o/a(4).jpg",
                       "/o/abcdefg.jpg", "/o/abcde(1).jpg", "/o/abcde(2).jpg"}));

  commands::OutputClaims tight(5);
  EXPECT_EQ(tight.claim("/o/a.jpg", taken), std::nullopt) << "a.jpg and nothing after fits";
}

}  // namespace
