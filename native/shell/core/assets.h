#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// One front-end file, stored as a Brotli stream in constant data.
struct AssetEntry {
  std::string_view path;  // "/index.html", "/assets/…"
  std::span<const std::uint8_t> stored;
  std::size_t decoded_size;
};

enum class CspKind { Script, Style };

// A content-security-policy hash source: "'sha256-<base64>'".
struct CspSourceHash {
  CspKind kind;
  std::string_view source;
};

// The embedded front end: rows, and the hash sources of every page and of single pages.
class EmbeddedAssetTable {
 public:
  EmbeddedAssetTable(std::span<const AssetEntry> rows, std::span<const CspSourceHash> global_csp,
                     std::map<std::string_view, std::span<const CspSourceHash>> page_csp = {});

  // The decompressed file under exactly this path; decompressed anew at every call.
  std::optional<std::vector<std::uint8_t>> get(std::string_view path) const;

  std::span<const AssetEntry> rows() const { return rows_; }

  // The global hash sources followed by the page's own.
  std::vector<CspSourceHash> csp_hashes(std::string_view page) const;

 private:
  std::span<const AssetEntry> rows_;
  std::span<const CspSourceHash> global_csp_;
  std::map<std::string_view, std::span<const CspSourceHash>> page_csp_;
};

struct ResolvedAsset {
  std::vector<std::uint8_t> bytes;
  std::string content_type;
};

// Maps a request path of the web view to a file of the table, falling back to the page.
std::optional<ResolvedAsset> resolve_asset(const EmbeddedAssetTable& table,
                                           std::string_view request_path);

}  // namespace shell
