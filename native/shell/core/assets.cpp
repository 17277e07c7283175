/*
 * Serves the embedded front end. resolve_asset decodes a request path, tries a short list of table
 * paths in turn and returns the first that decompresses, with a content type judged from the bytes
 * and the requested name. The table Brotli-decodes a row on each get and joins the global hash
 * sources with a page's own on request.
 */
#include "shell/core/assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>

#include "platform/utf8.h"

namespace shell {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A '%' without two hex digits after it, as in "%zz" or a trailing "%4", is kept as a literal
    // byte.
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = hex_value(text[i + 1]);
      int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    bytes += text[i];
  }
  // Decoded bytes that are not well-formed UTF-8, such as a lone %FF, become U+FFFD.
  return platform::utf8_lossy(bytes);
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool starts_with_bytes(const std::vector<std::uint8_t>& bytes, std::string_view signature,
                       std::size_t offset = 0) {
  if (bytes.size() < offset + signature.size()) return false;
  return std::equal(signature.begin(), signature.end(), bytes.begin() + offset,
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

std::optional<std::string> type_from_signature(const std::vector<std::uint8_t>& bytes) {
  if (starts_with_bytes(bytes, "\x89PNG\r\n\x1a\n")) return "image/png";
  if (starts_with_bytes(bytes, "\xFF\xD8\xFF")) return "image/jpeg";
  if (starts_with_bytes(bytes, "GIF87a") || starts_with_bytes(bytes, "GIF89a")) return "image/gif";
  if (starts_with_bytes(bytes, "RIFF") && starts_with_bytes(bytes, "WEBP", 8)) return "image/webp";
  // The explicit length keeps the NUL bytes, which a plain literal would cut off at the first one.
  if (starts_with_bytes(bytes, std::string_view("\0\0\1\0", 4))) return "image/x-icon";
  if (starts_with_bytes(bytes, "wOF2")) return "font/woff2";
  if (starts_with_bytes(bytes, "wOFF")) return "font/woff";
  return std::nullopt;
}

std::optional<std::string> type_from_extension(std::string_view path) {
  struct Row {
    std::string_view extension;
    std::string_view type;
  };
  static constexpr std::array<Row, 6> TYPES{{{".html", "text/html"},
                                             {".htm", "text/html"},
                                             {".css", "text/css"},
                                             {".js", "text/javascript"},
                                             {".mjs", "text/javascript"},
                                             {".json", "application/json"}}};
  for (const auto& row : TYPES) {
    if (ends_with(path, row.extension)) return std::string(row.type);
  }
  return std::nullopt;
}

std::string content_type(std::string_view requested, const std::vector<std::uint8_t>& bytes) {
  if (ends_with(requested, ".svg")) return "image/svg+xml";
  // The bytes' signature outranks the extension, so an image stored under a .html name gets its
  // image type.
  if (auto type = type_from_signature(bytes)) return *type;
  if (auto type = type_from_extension(requested)) return *type;
  return "text/html";
}

std::string table_form(std::string_view path) {
  return path.starts_with('/') ? std::string(path) : "/" + std::string(path);
}

}  // namespace

EmbeddedAssetTable::EmbeddedAssetTable(
    std::span<const AssetEntry> rows, std::span<const CspSourceHash> global_csp,
    std::map<std::string_view, std::span<const CspSourceHash>> page_csp)
    : rows_(rows), global_csp_(global_csp), page_csp_(std::move(page_csp)) {}

std::optional<std::vector<std::uint8_t>> EmbeddedAssetTable::get(std::string_view path) const {
  auto row = std::find_if(rows_.begin(), rows_.end(),
                          [&](const AssetEntry& entry) { return entry.path == path; });
  if (row == rows_.end()) return std::nullopt;
  // The buffer is sized from the recorded decoded size; decoded is both its capacity and the count
  // written.
  std::vector<std::uint8_t> bytes(row->decoded_size);
  std::size_t decoded = bytes.size();
  // A failed decode or a size other than the recorded one is treated like a missing row.
  if (BrotliDecoderDecompress(row->stored.size(), row->stored.data(), &decoded, bytes.data()) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      decoded != row->decoded_size)
    return std::nullopt;
  return bytes;
}

std::vector<CspSourceHash> EmbeddedAssetTable::csp_hashes(std::string_view page) const {
  std::vector<CspSourceHash> sources(global_csp_.begin(), global_csp_.end());
  // A page with no entry of its own gets only the global sources.
  if (auto own = page_csp_.find(page); own != page_csp_.end())
    sources.insert(sources.end(), own->second.begin(), own->second.end());
  return sources;
}

std::optional<ResolvedAsset> resolve_asset(const EmbeddedAssetTable& table,
                                           std::string_view request_path) {
  // One trailing slash is dropped: "/docs/" tries /docs, /docs.html, /docs/index.html and finally
  // /index.html.
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  std::string path = percent_decode(request_path);
  // An empty path, as for "/", means the start page.
  if (path.empty()) {
    path = "index.html";
  } else if (path.starts_with('/')) {
    path.erase(0, 1);
  }
  const std::string candidates[] = {table_form(path), table_form(path + ".html"),
                                    table_form(path + "/index.html"), "/index.html"};
  for (const auto& candidate : candidates) {
    if (auto bytes = table.get(candidate)) {
      // The type is judged from the requested path, not from the candidate that was found.
      auto type = content_type(path, *bytes);
      return ResolvedAsset{std::move(*bytes), std::move(type)};
    }
  }
  return std::nullopt;
}

}  // namespace shell
