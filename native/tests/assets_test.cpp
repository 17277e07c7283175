/*
 * Tests the embedded asset table and resolver against seven Brotli-compressed files. Requests
 * resolve to a stored file or fall back to the root page, the content type follows the requested
 * name, direct lookups are exact, and a page's CSP hashes come after the global ones.
 */
#include "shell/core/assets.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct StoredFile {
  std::string path;
  std::string bytes;
  std::vector<std::uint8_t> stored;
};

std::vector<std::uint8_t> compress(const std::string& bytes) {
  // Worst-case compressed size plus slack. size carries the capacity in and the written length
  // out, and the buffer is then trimmed to it.
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16);
  std::size_t size = out.size();
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                        reinterpret_cast<const std::uint8_t*>(bytes.data()), &size, out.data());
  out.resize(size);
  return out;
}

class AssetTableTest : public ::testing::Test {
 protected:
  AssetTableTest() {
    files_ = {{"/index.html", "<!doctype html><title>page</title>", {}},
              {"/assets/index-abc.js", "export const x = 1;", {}},
              {"/assets/index-abc.css", "body{margin:0}", {}},
              {"/logo.png", std::string("\x89PNG\r\n\x1a\n", 8) + "pixels", {}},
              {"/docs/index.html", "<p>docs</p>", {}},
              {"/guide.html", "<p>guide</p>", {}},
              {"/assets/a b.js", "spaced", {}}};
    // Each row gets the path, the compressed bytes and the original length.
    for (auto& file : files_) {
      file.stored = compress(file.bytes);
      rows_.push_back({file.path, file.stored, file.bytes.size()});
    }
  }

  shell::ResolvedAsset resolve(std::string_view path) {
    // A fresh table for each call, with no global CSP hashes.
    shell::EmbeddedAssetTable table(rows_, {});
    auto asset = shell::resolve_asset(table, path);
    EXPECT_TRUE(asset) << path;
    return asset ? std::move(*asset) : shell::ResolvedAsset{};
  }

  std::string text(const shell::ResolvedAsset& asset) {
    return std::string(asset.bytes.begin(), asset.bytes.end());
  }

  std::vector<StoredFile> files_;
  std::vector<shell::AssetEntry> rows_;
};

TEST_F(AssetTableTest, ResolvesRequestsToRowsWithTheirContentType) {
  struct Case {
    std::string_view request;
    std::string_view body;
    std::string_view type;
  };
  const std::string page = "<!doctype html><title>page</title>";
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";
  // Unknown routes get the root page, but the type comes from the requested name:
  // "/coffee-logo.svg" yields the page as image/svg+xml. "/docs" finds "/docs/index.html",
  // "/guide" finds "/guide.html", and "%20" is decoded before lookup.
  const Case cases[] = {
      {"index.html", page, "text/html"},
      {"/", page, "text/html"},
      {"", page, "text/html"},
      {"/dashboard", page, "text/html"},
      {"/scan-results/", page, "text/html"},
      {"/coffee-logo.svg", page, "image/svg+xml"},
      {"/INDEX.HTML", page, "text/html"},
      {"/missing.css", page, "text/css"},
      {"/assets/index-abc.js", "export const x = 1;", "text/javascript"},
      {"/assets/index-abc.css", "body{margin:0}", "text/css"},
      {"/logo.png", png, "image/png"},
      {"/docs", "<p>docs</p>", "text/html"},
      {"/guide", "<p>guide</p>", "text/html"},
      {"/assets/a%20b.js", "spaced", "text/javascript"},
  };
  for (const auto& c : cases) {
    auto asset = resolve(c.request);
    EXPECT_EQ(text(asset), c.body) << c.request;
    EXPECT_EQ(asset.content_type, c.type) << c.request;
  }
}

TEST_F(AssetTableTest, LookupIsExactAndDecompressesTheWholeFileEveryTime) {
  shell::EmbeddedAssetTable table(rows_, {});
  // get is case-sensitive and needs the leading slash, unlike resolve_asset.
  EXPECT_FALSE(table.get("/Logo.png"));
  EXPECT_FALSE(table.get("logo.png"));
  // Both calls return the full decompressed length of "/logo.png" (files_[3]).
  for (int i = 0; i < 2; ++i) {
    auto bytes = table.get("/logo.png");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), files_[3].bytes.size());
  }
}

TEST_F(AssetTableTest, InvalidPercentEscapesBecomeReplacementCharacters) {
  // "%FF" decodes to a byte that is no UTF-8: the lookup sees U+FFFD and falls back to the page.
  auto asset = resolve("/assets/%FF.js");
  EXPECT_EQ(asset.content_type, "text/javascript");
  EXPECT_EQ(text(asset), "<!doctype html><title>page</title>");
}

TEST(AssetTable, HashSourcesOfAPageStartWithTheGlobalOnes) {
  static constexpr shell::CspSourceHash global[] = {{shell::CspKind::Script, "'sha256-g'"}};
  static constexpr shell::CspSourceHash own[] = {{shell::CspKind::Style, "'sha256-o'"}};
  // No rows, one global hash, and one hash of its own for "/index.html".
  shell::EmbeddedAssetTable table({}, global, {{"/index.html", own}});
  auto sources = table.csp_hashes("/index.html");
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[0].source, "'sha256-g'");
  EXPECT_EQ(sources[1].source, "'sha256-o'");
  // A page without its own entry gets only the global hash.
  EXPECT_EQ(table.csp_hashes("/other.html").size(), 1u);
}

}  // namespace
