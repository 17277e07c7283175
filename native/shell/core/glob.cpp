/*
 * Compiles glob patterns into tokens and matches texts against them. compile scans the pattern
 * once, turning each byte, class or star run into a Token and rejecting bad classes and misplaced
 * "**". The constructor moves the leading literal bytes into a prefix. matches cuts that prefix
 * off, then advances a set of reachable text positions token by token, with single_matches judging
 * one byte.
 */
#include "shell/core/glob.h"

#include <algorithm>
#include <iterator>

namespace shell {

namespace {

base::Failure<std::string> invalid(std::string_view pattern, std::string_view why) {
  return base::fail("invalid pattern \"" + std::string(pattern) + "\": " + std::string(why));
}

}  // namespace

base::Result<Glob> Glob::compile(std::string_view pattern, Separators separators) {
  std::vector<Token> tokens;
  const std::size_t n = pattern.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = pattern[i];
    if (c == '*') {
      const bool double_star = i + 1 < n && pattern[i + 1] == '*';
      // A single star, or any star run in Any mode, becomes one Run token, so "a***b" compiles
      // like "a*b".
      if (!double_star || separators == Separators::Any) {
        while (i < n && pattern[i] == '*') ++i;
        tokens.push_back({Kind::Run});
        continue;
      }
      if (i > 0 && pattern[i - 1] != '/') return invalid(pattern, "\"**\" must be a whole folder");
      if (i + 2 == n) {
        tokens.push_back({Kind::Folders});
        i += 2;
      } else if (pattern[i + 2] == '/') {
        tokens.push_back({Kind::FolderPrefix});
        i += 3;
      } else {
        return invalid(pattern, "\"**\" must be a whole folder");
      }
    } else if (c == '?') {
      tokens.push_back({Kind::AnyByte});
      ++i;
    } else if (c == '[') {
      Token token{Kind::Class};
      std::size_t j = i + 1;
      if (j < n && pattern[j] == '!') {
        token.negated = true;
        ++j;
      }
      const std::size_t members = j;
      // A ']' right after '[' or '[!' is a member, not the end, so "[]a]" holds ']' and 'a'.
      while (j < n && (pattern[j] != ']' || j == members)) {
        const auto first = static_cast<unsigned char>(pattern[j]);
        // A '-' just before ']' is a literal member: "[a-]" holds 'a' and '-'.
        if (j + 2 < n && pattern[j + 1] == '-' && pattern[j + 2] != ']') {
          const auto last = static_cast<unsigned char>(pattern[j + 2]);
          if (last < first) return invalid(pattern, "reversed range");
          token.ranges.push_back({first, last});
          j += 3;
        } else {
          token.ranges.push_back({first, first});
          ++j;
        }
      }
      // The scan ran off the end without finding a closing ']'.
      if (j >= n) return invalid(pattern, "unclosed \"[\"");
      tokens.push_back(std::move(token));
      i = j + 1;
    } else {
      tokens.push_back({Kind::Byte, static_cast<unsigned char>(c)});
      ++i;
    }
  }
  return Glob(std::string(pattern), separators, std::move(tokens));
}

Glob::Glob(std::string text, Separators separators, std::vector<Token> tokens)
    : text_(std::move(text)), separators_(separators) {
  auto literal_end = std::find_if(tokens.begin(), tokens.end(),
                                  [](const Token& token) { return token.kind != Kind::Byte; });
  for (auto token = tokens.begin(); token != literal_end; ++token) prefix_ += char(token->byte);
  tokens_.assign(std::make_move_iterator(literal_end), std::make_move_iterator(tokens.end()));
}

bool Glob::single_matches(const Token& token, unsigned char c) const {
  // In Literal mode no wildcard or class consumes '/'; only a literal '/' does.
  if (separators_ == Separators::Literal && c == '/' && token.kind != Kind::Byte) return false;
  switch (token.kind) {
    case Kind::Byte:
      return c == token.byte;
    case Kind::AnyByte:
      return true;
    case Kind::Class: {
      const bool inside = std::any_of(token.ranges.begin(), token.ranges.end(),
                                      [c](Range r) { return r.first <= c && c <= r.last; });
      // negated flips the result, so "[!a-c]" matches 'd' but not 'b'.
      return inside != token.negated;
    }
    default:
      return false;
  }
}

// Walks the tokens over the set of text positions reachable so far.
bool Glob::matches(std::string_view text) const {
  if (!text.starts_with(prefix_)) return false;
  text.remove_prefix(prefix_.size());
  const std::size_t m = text.size();
  // reach[k] is set when the tokens so far can consume exactly the first k bytes after the prefix.
  std::vector<char> reach(m + 1, 0);
  std::vector<char> next(m + 1, 0);
  reach[0] = 1;
  for (const Token& token : tokens_) {
    std::fill(next.begin(), next.end(), 0);
    switch (token.kind) {
      case Kind::Run: {
        bool open = false;
        for (std::size_t k = 0; k <= m; ++k) {
          if (reach[k]) open = true;
          if (open) next[k] = 1;
          // A Run spreads forward from each reachable position. In Literal mode it stops at a '/':
          // with text "ab/c" and only reach[0] set, next is set at 0, 1 and 2 only.
          if (k < m && separators_ == Separators::Literal && text[k] == '/') open = false;
        }
        break;
      }
      case Kind::Folders: {
        bool open = false;
        for (std::size_t k = 0; k <= m; ++k) {
          // A trailing "**" reaches every position from the first reachable one to the end,
          // slashes included.
          open = open || reach[k];
          next[k] = open;
        }
        break;
      }
      case Kind::FolderPrefix: {
        bool open = false;
        for (std::size_t k = 0; k <= m; ++k) {
          // FolderPrefix stays put or jumps to just after any later '/', skipping zero or more
          // whole folders. With text "x/y/b" and reach[0], next is set at 0, 2 and 4.
          if (reach[k] || (open && k > 0 && text[k - 1] == '/')) next[k] = 1;
          open = open || reach[k];
        }
        break;
      }
      default:
        for (std::size_t k = 0; k < m; ++k) {
          if (reach[k] && single_matches(token, static_cast<unsigned char>(text[k]))) {
            next[k + 1] = 1;
          }
        }
    }
    std::swap(reach, next);
    // No position is reachable any more: the rest of the pattern cannot match.
    if (std::find(reach.begin(), reach.end(), 1) == reach.end()) return false;
  }
  // The match needs the tokens to have consumed the whole text.
  return reach[m] != 0;
}

std::string glob_escape(std::string_view literal) {
  std::string escaped;
  for (const char c : literal) {
    // Each special byte is wrapped in a one-member class, so "a*b" becomes "a[*]b".
    if (c == '*' || c == '?' || c == '[') {
      escaped += '[';
      escaped += c;
      escaped += ']';
    } else {
      escaped += c;
    }
  }
  return escaped;
}

}  // namespace shell
