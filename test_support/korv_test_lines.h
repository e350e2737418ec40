// Test support: texts held as the line arrays of the readers.  Header only,
// for tests that link korv_foundations.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "korv_arrays.h"
#include "korv_text.h"

namespace korv::test {

// The texts as lines(1..n); with len > 0 each is a field of len characters
// (cut or padded with blanks).
inline Array1<std::string> line_array(const std::vector<std::string>& texts, size_t len = 0) {
  Array1<std::string> lines(static_cast<int>(texts.size()));
  for (int i = 1; i <= lines.size(); ++i) {
    const std::string& t = texts[static_cast<size_t>(i - 1)];
    lines(i) = len > 0 ? fixed_text(t, len) : t;
  }
  return lines;
}

// The lines of a text whose lines end in CR LF (a last line without one is
// kept; the end of the text after a final CR LF gives no line).
inline std::vector<std::string> crlf_lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      out.push_back(text.substr(start));
      break;
    }
    out.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

}  // namespace korv::test
