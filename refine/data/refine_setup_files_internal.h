// Helpers of the set-up's small file readers: a file read whole from its
// unit into lines, free-format lists that run on over lines, and the stop
// that closes the reader's unit first.  Used by the sources of refine/data.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "refine_file_codes.h"

namespace refine::setup {

namespace io = korv::io;

// The lines of a file with a cursor (the number of the line read last).
struct Text_Lines {
  std::vector<std::string> lines;
  std::size_t next = 0;
  std::string name;
};

// Reads the file connected to unit whole (line ends and carriage returns
// removed) and closes the unit.
inline void load_unit(int unit, Text_Lines& t) {
  t.lines.clear();
  t.next = 0;
  t.name = io::unit_name(unit);
  std::string line;
  while (io::read_line(unit, line) == io::io_ok) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    t.lines.push_back(line);
  }
  Close_Run_Unit(unit);
}

// The next line, or io_end.
inline int next_line(Text_Lines& t, std::string_view& line) {
  if (t.next >= t.lines.size()) return io::io_end;
  line = t.lines[t.next++];
  return io::io_ok;
}

// 1-based number of the line read last.
inline int line_number(const Text_Lines& t) { return static_cast<int>(t.next); }

inline bool is_separator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\r'; }

// Free format: n fields from the next line on, over as many lines as they
// need (the rest of the last line is passed over, as a list-directed read
// of one record does).  Fields are views into the stored lines.  Returns
// io_ok when n fields were found, io_end when the file ends first; got
// counts the fields found.  A slash ends the list early (io_ok, got < n).
inline int read_fields(Text_Lines& t, int n, std::string_view* out, int& got) {
  got = 0;
  while (got < n) {
    std::string_view line;
    if (next_line(t, line) != io::io_ok) return io::io_end;
    std::size_t i = 0;
    const std::size_t L = line.size();
    while (got < n) {
      while (i < L && is_separator(line[i])) ++i;
      if (i >= L) break;
      if (line[i] == '/') return io::io_ok;
      std::size_t j = i;
      while (j < L && !is_separator(line[j]) && line[j] != '/') ++j;
      out[got++] = line.substr(i, j - i);
      i = j;
    }
  }
  return io::io_ok;
}

// The fields of one line of text (no continuation).
inline int line_fields(std::string_view line, int n, std::string_view* out, int& got) {
  got = 0;
  std::size_t i = 0;
  const std::size_t L = line.size();
  while (got < n) {
    while (i < L && is_separator(line[i])) ++i;
    if (i >= L) return io::io_end;
    if (line[i] == '/') return io::io_ok;
    std::size_t j = i;
    while (j < L && !is_separator(line[j]) && line[j] != '/') ++j;
    out[got++] = line.substr(i, j - i);
    i = j;
  }
  return io::io_ok;
}

// The fields of one free-format record that runs on over lines: next()
// gives the next field, taking the following line when the current one is
// used up; io_end at the end of the file (or at a slash).
struct Field_Stream {
  Text_Lines& t;
  std::string_view line{};
  std::size_t pos = 0;
  bool have = false;
  explicit Field_Stream(Text_Lines& lines) : t(lines) {}
  int next(std::string_view& f) {
    for (;;) {
      if (!have) {
        if (next_line(t, line) != io::io_ok) return io::io_end;
        pos = 0;
        have = true;
      }
      while (pos < line.size() && is_separator(line[pos])) ++pos;
      if (pos >= line.size()) {
        have = false;
        continue;
      }
      if (line[pos] == '/') return io::io_end;
      std::size_t j = pos;
      while (j < line.size() && !is_separator(line[j]) && line[j] != '/') ++j;
      f = line.substr(pos, j - pos);
      pos = j;
      return io::io_ok;
    }
  }
};

// Free format: n reals from the next line on, over as many lines as they
// need; store(k, v) takes value k (1-based).  Returns io_ok, io_end when
// the file ends first, or io_bad_value at a field that is no number; got
// counts the values stored.
template <class Store>
int read_real_list(Text_Lines& t, int n, int& got, Store&& store);

// A field as a real (float range; beyond it an error) or an integer.
inline bool real_field(std::string_view f, float& v) {
  double d = 0.0;
  if (io::read_list_real(f, d) != io::io_ok) return false;
  if (!(d == d) || d > 3.4028234663852886e38 || d < -3.4028234663852886e38) return false;
  v = static_cast<float>(d);
  return true;
}
inline bool int_field(std::string_view f, int& v) { return io::read_list_int(f, v) == io::io_ok; }

// " (line 12 of name)" for messages.
inline std::string at_line(const Text_Lines& t) {
  std::string s = " (line " + std::to_string(line_number(t)) + " of ";
  std::size_t e = t.name.find_last_not_of(' ');
  s += e == std::string::npos ? std::string() : t.name.substr(0, e + 1);
  s += ")";
  return s;
}

template <class Store>
int read_real_list(Text_Lines& t, int n, int& got, Store&& store) {
  got = 0;
  while (got < n) {
    std::string_view line;
    if (next_line(t, line) != io::io_ok) return io::io_end;
    std::size_t i = 0;
    const std::size_t L = line.size();
    while (got < n) {
      while (i < L && is_separator(line[i])) ++i;
      if (i >= L) break;
      if (line[i] == '/') return io::io_ok;
      std::size_t j = i;
      while (j < L && !is_separator(line[j]) && line[j] != '/') ++j;
      float v = 0.0f;
      if (!real_field(line.substr(i, j - i), v)) return io::io_bad_value;
      store(++got, v);
      i = j;
    }
  }
  return io::io_ok;
}

}  // namespace refine::setup
