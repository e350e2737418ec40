// Test support: a word for the shell, for the tests that start a command
// line (oracles, converters): blanks, dots, quotes and non-ASCII letters of
// a path reach the command as one word.
#pragma once

#include <string>
#include <string_view>

namespace korv::test {

inline std::string shell_quoted(std::string_view word) {
  std::string q = "'";
  for (const char c : word) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

}  // namespace korv::test
