#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace shell {

// A compiled glob pattern: "?" one character, "*" any run, "[...]" a class ("[!...]" negated,
// "a-z" ranges), anything else itself. With separators kept literal (for paths), "?", "*" and
// classes never match "/", and "**" stands for any number of folders: "a/**" matches everything
// below "a", "a/**/b" matches "a/b" and "a/x/y/b".
class Glob {
 public:
  enum class Separators { Any, Literal };

  static base::Result<Glob> compile(std::string_view pattern,
                                    Separators separators = Separators::Any);

  bool matches(std::string_view text) const;
  const std::string& text() const { return text_; }

 private:
  enum class Kind { Byte, AnyByte, Run, Folders, FolderPrefix, Class };
  struct Range {
    unsigned char first;
    unsigned char last;
  };
  struct Token {
    Kind kind;
    unsigned char byte = 0;
    bool negated = false;
    std::vector<Range> ranges{};
  };

  Glob(std::string text, Separators separators, std::vector<Token> tokens);

  bool single_matches(const Token& token, unsigned char c) const;

  std::string text_;
  Separators separators_;
  // The pattern's leading literal bytes, matched as one cut of the text; then the other tokens.
  std::string prefix_;
  std::vector<Token> tokens_;
};

// The text as a pattern that matches exactly that text.
std::string glob_escape(std::string_view literal);

}  // namespace shell
