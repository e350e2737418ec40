// Helpers shared by the readers' sources.
#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <string_view>

#include "curvidex_readers.h"
#include "korv_file_names.h"

namespace korv {
struct Diffraction_Pattern;
}

namespace curvidex_classic::readers_internal {

inline std::string_view trimmed(std::string_view s) {
  const size_t e = s.find_last_not_of(" \t\r");
  return e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1);
}

inline std::string_view left_trimmed(std::string_view s) {
  const size_t b = s.find_first_not_of(" \t");
  return b == std::string_view::npos ? std::string_view() : s.substr(b);
}

inline bool blank(std::string_view s) { return s.find_first_not_of(" \t\r") == std::string_view::npos; }

inline bool starts_with(std::string_view s, std::string_view head) { return s.substr(0, head.size()) == head; }

inline std::string lowered(std::string_view s) {
  std::string o(s);
  for (char& c : o)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return o;
}

inline std::string uppered(std::string_view s) {
  std::string o(s);
  for (char& c : o)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return o;
}

// The lower-cased extension of a file name: the text after the last "." of
// its own part (".udf" gives "udf", "scan." an empty one); has_dot, when
// given, tells whether that part holds a "." at all.
inline std::string file_extension(std::string_view name, bool* has_dot = nullptr) {
  const std::string_view part = korv::file_part(trimmed(name));
  const size_t dot = part.rfind('.');
  if (has_dot) *has_dot = dot != std::string_view::npos;
  return dot == std::string_view::npos ? std::string() : lowered(part.substr(dot + 1));
}

// The lines of the open data unit.
struct Unit_Lines {
  const Reader_State& r;
  size_t size() const { return r.unit_line_start.empty() ? 0 : r.unit_line_start.size() - 1; }
  std::string_view operator[](size_t i) const {
    return std::string_view(r.unit_text)
        .substr(r.unit_line_start[i], r.unit_line_start[i + 1] - r.unit_line_start[i] - 1);
  }
};

// The data unit's lines from line `from` (0-based), each ended by a new line.
inline std::string unit_text_from(const Reader_State& r, size_t from) {
  std::string text;
  const Unit_Lines lines{r};
  for (size_t i = from; i < lines.size(); ++i) {
    text.append(lines[i]);
    text += '\n';
  }
  return text;
}

// Sigmas: below (or at) 1.0e-5 they become 1.0.
inline float sigma_floor(float s) { return s <= 1.0e-5f ? 1.0f : s; }
inline float counting_sigma(float y) { return sigma_floor(std::sqrt(std::fabs(y))); }

// The items of a free-format read, one record at a time, as far as `want`
// of them: values separated by blanks or a comma (with blanks around it); a
// comma first, or two in a row, is a null item (its variable keeps its
// value); a slash ends the list; r*c is c taken r times (r* r null items).
// The items stand in the text given: read them before that text changes.
struct Free_Items {
  std::string_view item[2];
  bool null[2] = {false, false};
  int n = 0;
  bool comma = true;  // a comma now would be a null item
  bool ended = false, any = false;
  void take(std::string_view line, int want);
};

// List-directed values of one text: separated by blanks, tabs and commas,
// a slash ends the list, r*c stands for r copies of c.
struct Value_Scanner {
  std::string_view text;
  size_t pos = 0;
  int repeat_left = 0;
  double repeat_value = 0.0;
  // 0: a value; io_end: no more; io_bad_value: a malformed item.
  int next(double& v);
  // Skips n values; false when fewer were there.
  bool skip(int n) {
    double d = 0.0;
    for (int i = 0; i < n; ++i)
      if (next(d) != 0) return false;
    return true;
  }
};

// A pattern of the file read into slot q: its point count, sigmas read
// from the file, the refinement program's format number and the file.
inline void finish_slot(curvidex_params& p, int q, int points, int pv_format) {
  p.store.nombre_de_points(q) = points;
  p.store.sigma(q) = 1;
  p.store.raw_sigma(q) = 1;
  p.store.PV_Format(q) = pv_format;
  Data_File_Features_Type& f = p.store.data_file_features(q);
  f.full_path = p.readers.data_file_name;
  f.format_code = p.readers.data_file_format;
}

// A reader of the library: the unit it reads and the pattern it fills.
using Library_Reader = std::function<void(int, korv::Diffraction_Pattern&)>;

// A message box, and its log line with the empty line after it when logging is on.
void report(curvidex_params& p, const Reader_Callbacks& cb, const std::string& title, const std::string& text,
            const std::string& log_line);

// The warning of a multi-scan file with more scans than Max_Patterns.
void max_patterns_warning(curvidex_params& p, const Reader_Callbacks& cb);

// A read error at `message`: the box of gestion_des_erreurs and read_ok false.
void read_error(curvidex_params& p, const Reader_Callbacks& cb, std::string_view message);

}  // namespace curvidex_classic::readers_internal
