/*
 * Table-driven tests pin the string-only path helpers: normalize_path folds ".", ".." and repeated
 * slashes, join_paths and resolve_paths combine parts, and the basename, dirname and extname
 * helpers split a name, giving std::nullopt where a path has no such part.
 */
#include "shell/core/path_syntax.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace shell {
namespace {

TEST(PathSyntax, NormalizesDotsAndSeparators) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "."},       {".", "."},           {"./", "./"},
      {"/", "/"},      {"//a//b/", "/a/b/"}, {"/a/./b/../c", "/a/c"},
      {"/../a", "/a"}, {"a/../..", ".."},    {"../a/../../b", "../../b"},
      {"a/b/..", "a"}, {"a/..", "."},
  };
  for (const auto& [path, normal] : cases) EXPECT_EQ(normalize_path(path), normal) << path;
}

TEST(PathSyntax, JoinsAndResolvesParts) {
  EXPECT_EQ(join_paths({"/home/u/Downloads", "Pelquin"}), "/home/u/Downloads/Pelquin");
  // Empty parts are skipped, ".." cancels "a", and the trailing slash on the last part survives,
  // so a, "", ../b, c/ gives b/c/.
  EXPECT_EQ(join_paths({"a", "", "../b", "c/"}), "b/c/");
  EXPECT_EQ(join_paths({"a", "/b"}), "a/b");
  EXPECT_EQ(join_paths({}), ".");

  EXPECT_EQ(resolve_paths("/work", {"a", "b/"}), "/work/a/b");
  // An absolute part restarts resolution: /etc replaces /work/a, ".." climbs to / and x gives /x;
  // join_paths, by contrast, keeps /b as a plain part.
  EXPECT_EQ(resolve_paths("/work", {"a", "/etc", "..", "x"}), "/x");
  EXPECT_EQ(resolve_paths("/work", {}), "/work");
  EXPECT_EQ(resolve_paths("/", {".."}), "/");
}

TEST(PathSyntax, TakesNamesApart) {
  struct Case {
    const char* path;
    std::optional<std::string> base, dir, ext;
  };
  // A trailing slash is ignored, a leading dot is not an extension, a final dot gives an empty
  // extension, and a ".." last part has no base name.
  const Case cases[] = {
      {"/a/b/photo.jpg", "photo.jpg", "/a/b", "jpg"},
      {"/a/b/", "b", "/a", std::nullopt},
      {"/a", "a", "/", std::nullopt},
      {"a", "a", ".", std::nullopt},
      {"archive.tar.gz", "archive.tar.gz", ".", "gz"},
      {"/a/.profile", ".profile", "/a", std::nullopt},
      {"/a/name.", "name.", "/a", ""},
      {"/a/..", std::nullopt, "/a", std::nullopt},
      {"/", std::nullopt, std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& [path, base, dir, ext] : cases) {
    EXPECT_EQ(path_basename(path), base) << path;
    EXPECT_EQ(path_dirname(path), dir) << path;
    EXPECT_EQ(path_extname(path), ext) << path;
  }
  EXPECT_EQ(path_basename("/a/app.conf", ".conf"), "app");
  EXPECT_EQ(path_basename("/a/.conf", ".conf"), ".conf");
  EXPECT_TRUE(is_absolute_path("/a"));
  EXPECT_FALSE(is_absolute_path("a/b"));
}

}  // namespace
}  // namespace shell
