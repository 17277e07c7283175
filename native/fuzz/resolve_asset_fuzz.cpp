// resolve_asset with arbitrary request paths over a small table made here: every request is
// answered, with the bytes of the row a simple model of the lookup picks and the content type
// the model gives.

#include <brotli/encode.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/utf8.h"
#include "shell/core/assets.h"

namespace {

// The path is kept with its leading "/" and the content uncompressed, as the model compares them.
struct Row {
  std::string path;
  std::string content;
};

const std::vector<Row>& rows() {
  // The PNG row is built with an explicit length because it holds NUL bytes. The "/photo.css" row
  // starts with JPEG magic, so sniffing must win over its extension.
  static const std::vector<Row> ROWS = {
      {"/index.html", "<!doctype html><title>page</title>"},
      {"/assets/index-abc.js", "export const a = 1;"},
      {"/assets/index-abc.css", "body { margin: 0 }"},
      {"/logo.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
      {"/photo.css", "\xFF\xD8\xFF\xE0 a JPEG under a style sheet's name"},
      {"/docs/index.html", "<p>docs</p>"},
      {"/about.html", "<p>about</p>"},
      {"/data.json", "{\"a\":1}"},
      {"/a b/\xC3\xBC.mjs", "export {};"},
      {"/Case.htm", "<p>case</p>"},
  };
  return ROWS;
}

// Each row as a Brotli stream, kept for the life of the process.
struct StoredTable {
  std::vector<std::vector<std::uint8_t>> streams;
  std::vector<shell::AssetEntry> entries;
  // Starts empty and is replaced only once entries is complete.
  shell::EmbeddedAssetTable table{{}, {}};

  StoredTable() {
    for (const Row& row : rows()) {
      // size holds the buffer capacity going in and the compressed length coming out; the 16 bytes
      // are slack.
      std::size_t size = BrotliEncoderMaxCompressedSize(row.content.size()) + 16;
      std::vector<std::uint8_t> stream(size);
      if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                                 row.content.size(),
                                 reinterpret_cast<const std::uint8_t*>(row.content.data()), &size,
                                 stream.data())) {
        std::abort();
      }
      stream.resize(size);
      streams.push_back(std::move(stream));
    }
    // Entries are made only after every stream is stored, so streams no longer grows once an entry
    // takes from it.
    for (std::size_t i = 0; i < rows().size(); ++i) {
      // The third field is the uncompressed length of the row.
      entries.push_back({rows()[i].path, streams[i], rows()[i].content.size()});
    }
    table = shell::EmbeddedAssetTable(entries, {});
  }
};

const shell::EmbeddedAssetTable& table() {
  // A function-local static, so the table is compressed once, on the first call.
  static const StoredTable stored;
  return stored.table;
}

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The request path as the lookup sees it: one trailing "/" off, percent-decoded, invalid UTF-8
// replaced, then "index.html" for nothing, else one leading "/" off.
std::string requested(std::string_view request) {
  // Only one "/" is removed, so "/docs//" becomes "/docs/".
  if (!request.empty() && request.back() == '/') request.remove_suffix(1);
  std::string bytes;
  for (std::size_t i = 0; i < request.size(); ++i) {
    // Two hex digits must follow: "%41" becomes "A", while "%4" at the end or "%zz" stay literal.
    if (request[i] == '%' && i + 2 < request.size() && hex(request[i + 1]) >= 0 &&
        hex(request[i + 2]) >= 0) {
      bytes += static_cast<char>(hex(request[i + 1]) * 16 + hex(request[i + 2]));
      i += 2;
    } else {
      bytes += request[i];
    }
  }
  std::string path = platform::utf8_lossy(bytes);
  // An empty request yields "index.html" without a slash; expected_row adds it back.
  if (path.empty()) return "index.html";
  if (path[0] == '/') path.erase(0, 1);
  return path;
}

// Matching is exact, byte for byte, so "/case.htm" does not find "/Case.htm".
const Row* row_named(const std::string& path) {
  for (const Row& row : rows()) {
    if (row.path == path) return &row;
  }
  return nullptr;
}

// Candidates are tried in order: exact, then with ".html", then as a folder index, then the page.
// For example "docs" becomes "/docs/index.html" and "about" becomes "/about.html".
const Row& expected_row(const std::string& path) {
  const std::string table_path = path.starts_with('/') ? path : "/" + path;
  for (const std::string& candidate :
       {table_path, table_path + ".html", table_path + "/index.html", std::string("/index.html")}) {
    if (const Row* row = row_named(candidate)) return *row;
  }
  std::abort();  // the page is always there
}

// The type is judged from the requested path, not the row's. A fallback for "x.css" thus expects
// the page's bytes with text/css. ".svg" is checked before the magic, and the magic before the
// other extensions.
std::string expected_type(const std::string& path, const std::string& content) {
  auto ends = [&](std::string_view suffix) { return path.ends_with(suffix); };
  if (ends(".svg")) return "image/svg+xml";
  if (content.starts_with("\x89PNG\r\n\x1a\n")) return "image/png";
  if (content.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
  if (ends(".css")) return "text/css";
  if (ends(".js") || ends(".mjs")) return "text/javascript";
  if (ends(".json")) return "application/json";
  return "text/html";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view request(reinterpret_cast<const char*>(data), size);
  const auto asset = shell::resolve_asset(table(), request);
  fuzz::check(asset.has_value(), "every request is answered (the page is the fallback)");

  const std::string path = requested(request);
  const Row& row = expected_row(path);
  const std::string bytes(asset->bytes.begin(), asset->bytes.end());
  // The report shows the expected row's path against the bytes actually served.
  if (bytes != row.content) {
    fuzz::wrong("the row answered for " + std::string(request), row.path, bytes);
  }
  fuzz::check_equal("content type for " + std::string(request), expected_type(path, row.content),
                    asset->content_type);
  return 0;
}
