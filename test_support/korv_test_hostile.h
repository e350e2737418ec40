// Test support: hostile variants of a clean structure file, one table for
// every reader.  Each variant is the text of a file and what a reader must
// make of it: the clean file's structure, or either that or a clear error.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace korv::test {

// How a reader's file is written: its clean text and the texts of it that
// the variants change.  Empty texts leave their variants out.
struct Hostile_Format {
  std::string clean;      // the clean file, lines ended by "\n"
  std::string comment;    // what begins a comment line ("#", "REM ", "!"); empty: none
  int insert_after = 1;   // comment lines go after this line
  std::string symbol;     // the symmetry text, replaced by 10,000 characters
  std::string long_symbol_prefix;  // what stands before it in the variant
  // An atom's coordinate and a cell length: a text of the clean file and
  // the same text with '%' where NaN or Inf goes.
  std::pair<std::string, std::string> coordinate;
  std::pair<std::string, std::string> length;
  std::string data_blank;  // a text with a blank inside a data line, given a NUL
  std::string truncate_at;  // the file cut in the middle of this text
  std::vector<std::pair<std::string, std::string>> counts;  // a count and its huge or negative form
};

struct Hostile_Case {
  std::string name;
  std::string text;
  bool clean_required;  // true: the clean structure; false: clean or an error
  // true: the bytes are read as the text they are (a NUL byte in a data
  // line makes another word of it), any result without a fault.
  bool read_as_text = false;
};

inline std::string replaced_once(std::string s, const std::string& from, const std::string& to) {
  const size_t p = s.find(from);
  if (p != std::string::npos) s.replace(p, from.size(), to);
  return s;
}

// The text with lines inserted after line n.
inline std::string with_lines_after(const std::string& text, int n, const std::string& lines) {
  size_t p = 0;
  for (int i = 0; i < n && p != std::string::npos; ++i) {
    p = text.find('\n', p);
    if (p != std::string::npos) ++p;
  }
  if (p == std::string::npos) p = text.size();
  return text.substr(0, p) + lines + text.substr(p);
}

// Bytes of a fixed pseudo-random sequence (a linear congruential generator).
inline std::string garbage(size_t n) {
  std::string s(n, '\0');
  std::uint32_t x = 12345u;
  for (char& c : s) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return s;
}

// The table: empty, binary garbage, one long line (long_line bytes), a 1 MB
// line among 4,000 comment lines, truncated, CR LF, a byte-order mark, NUL
// bytes, huge and negative counts, NaN and Inf numbers, a 10,000-character
// symbol.
// bom_is_text: the reader takes a leading byte-order mark for no text (the
// readers of text files); otherwise it may also refuse it.
inline std::vector<Hostile_Case> hostile_cases(const Hostile_Format& f, size_t long_line = 4u << 20,
                                               bool bom_is_text = true) {
  std::vector<Hostile_Case> v;
  v.push_back({"empty", "", false});
  v.push_back({"garbage", garbage(4096), false});
  v.push_back({"one long line", std::string(long_line, 'x') + "\n", false});
  if (!f.comment.empty()) {
    std::string lines;
    for (int i = 0; i < 4000; ++i) {
      lines += f.comment + "comment line " + std::to_string(i) + "\n";
      if (i == 2000) lines += f.comment + std::string(1u << 20, 'y') + "\n";
    }
    v.push_back({"1 MB line among 4000", with_lines_after(f.clean, f.insert_after, lines), true});
  }
  if (!f.truncate_at.empty()) {
    const size_t p = f.clean.find(f.truncate_at);
    v.push_back({"truncated", f.clean.substr(0, p + f.truncate_at.size() / 2), false});
  }
  {
    std::string crlf;
    for (char c : f.clean) {
      if (c == '\n') crlf += '\r';
      crlf += c;
    }
    v.push_back({"CR LF", crlf, true});
  }
  v.push_back({"byte-order mark", "\xEF\xBB\xBF" + f.clean, bom_is_text});
  if (!f.comment.empty())
    v.push_back({"NUL in a comment",
                 with_lines_after(f.clean, f.insert_after, f.comment + "nul" + std::string(1, '\0') + "byte\n"),
                 false});
  if (!f.data_blank.empty()) {
    std::string nul = f.data_blank;
    nul[nul.find(' ')] = '\0';
    v.push_back({"NUL in a data line", replaced_once(f.clean, f.data_blank, nul), false, true});
  }
  for (const auto& [from, to] : f.counts) v.push_back({"count " + to, replaced_once(f.clean, from, to), false});
  auto with = [](const std::pair<std::string, std::string>& p, const char* value) {
    return replaced_once(p.second, "%", value);
  };
  for (const char* value : {"NaN", "Inf", "-Inf"}) {
    if (!f.coordinate.first.empty())
      v.push_back({std::string(value) + " coordinate", replaced_once(f.clean, f.coordinate.first, with(f.coordinate, value)),
                   false});
    if (!f.length.first.empty())
      v.push_back({std::string(value) + " length", replaced_once(f.clean, f.length.first, with(f.length, value)), false});
  }
  if (!f.symbol.empty())
    v.push_back({"10000-character symbol",
                 replaced_once(f.clean, f.symbol, f.long_symbol_prefix + std::string(10000, 'P')), false});
  return v;
}

}  // namespace korv::test
