// Helpers shared by the sources of the control-file reader and writer.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>
#include <string_view>
#include <vector>

#include "korv_io_format.h"
#include "korv_string_utilities.h"
#include "refine_control_file.h"
#include "refine_control_file_lines.h"
#include "refine_dimensions.h"

namespace refine::pcr {

using Lines = std::vector<std::string>;

// The first line written that would not read back: a real that is not a
// finite number, a field too narrow for its value that is not written whole
// (stars), or two numbers run together.
// Cleared by Control_File_Lines; Write_Control_File refuses to write then.
extern std::string Write_Fault_Line;

namespace detail {
template <class T>
bool put_arg_finite(const T& v) {
  if constexpr (std::is_floating_point_v<T>) return std::isfinite(v);
  else return true;
}
template <class T>
bool put_arg_has_star(const T& v) {
  if constexpr (std::is_convertible_v<const T&, std::string_view>) return std::string_view(v).find('*') != std::string_view::npos;
  else return false;
}
template <class T>
bool put_arg_holds(const T& v, std::string_view token) {
  if constexpr (std::is_convertible_v<const T&, std::string_view>) return std::string_view(v).find(token) != std::string_view::npos;
  else return false;
}
// A blank-separated word that is two numbers run together: a field filled
// to its width after another ("0.00000167.75000", "1.500-2.250"), which the
// reader cannot split. A word holding letters other than an exponent
// ("11-BM", "5-300K") is text.
bool run_together(std::string_view word);
// The word with a blank before every sign that begins a number right after
// the digits of the one before ("0.50000-0.17354" -> "0.50000 -0.17354").
std::string signs_apart(std::string_view word);
}  // namespace detail

// io::fmt for the writer's fields (with Control_File_Values_Whole, a number
// too wide for its I or F field written whole after a blank, so that the
// line reads back): a real that is not finite, a field too narrow for its
// value (stars where no text item holds one), or two numbers run together
// is kept as the first fault in Write_Fault_Line.
template <class... A>
std::string checked_fmt(std::string_view format, const A&... a) {
  std::string s = korv::io::fmt(format, a...);
  if (Control_File_Values_Whole && s.find("**") != std::string::npos && !(detail::put_arg_has_star(a) || ...))
    s = korv::io::message_fmt(format, a...);
  if (Control_File_Values_Whole) {
    // a negative value that fills its field is kept apart from the number
    // before it, so that the line reads back
    std::string apart;
    for (size_t i = 0; i < s.size();) {
      const size_t e = std::min(s.find_first_of(" \n", i), s.size());
      const std::string_view w(s.data() + i, e - i);
      if (!w.empty() && detail::run_together(w) && !(detail::put_arg_holds(a, w) || ...))
        apart += detail::signs_apart(w);
      else
        apart += w;
      if (e < s.size()) apart += s[e];
      i = e + 1;
    }
    s = std::move(apart);
  }
  if (Write_Fault_Line.empty()) {
    const bool finite = (detail::put_arg_finite(a) && ...);
    const bool stars = s.find("**") != std::string::npos && !(detail::put_arg_has_star(a) || ...);
    bool joined = false;
    for (size_t i = 0; i < s.size() && !stars && !joined;) {
      const size_t e = s.find_first_of(" \n", i);
      const std::string_view w(s.data() + i, (e == std::string::npos ? s.size() : e) - i);
      if (!w.empty() && detail::run_together(w) && !(detail::put_arg_holds(a, w) || ...)) joined = true;
      if (joined) {
        const size_t from = s.rfind('\n', i) == std::string::npos ? 0 : s.rfind('\n', i) + 1;
        Write_Fault_Line = s.substr(from, s.find('\n', from) - from);
      }
      if (e == std::string::npos) break;
      i = e + 1;
    }
    if (!joined && (!finite || stars)) {
      // the record that holds the stars (the first one for a value not finite)
      const size_t star = stars ? s.find("**") : 0;
      const size_t from = s.rfind('\n', star) == std::string::npos ? 0 : s.rfind('\n', star) + 1;
      Write_Fault_Line = s.substr(from, s.find('\n', from) - from);
    }
  }
  return s;
}

// Appends the records of one formatted write (a '/' starts a new record).
template <class... A>
void put(Lines& out, std::string_view format, const A&... a) {
  const std::string s = checked_fmt(format, a...);
  size_t start = 0;
  for (;;) {
    const size_t nl = s.find('\n', start);
    out.push_back(s.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
}
// Appends a line made of pieces: numbers placed side by side must stay
// apart (a comment line is not looked at).
inline void put_text(Lines& out, std::string_view text) {
  if (Write_Fault_Line.empty() && text.find_first_not_of(' ') != std::string_view::npos &&
      text[text.find_first_not_of(' ')] != '!') {
    for (size_t i = 0; i < text.size();) {
      const size_t e = std::min(text.find(' ', i), text.size());
      if (e > i && detail::run_together(text.substr(i, e - i))) {
        Write_Fault_Line = std::string(text);
        break;
      }
      i = e + 1;
    }
  }
  out.emplace_back(text);
}

// Appends a line of free text (the title, a comment, a file name, a phase
// name) as it was read: it holds no numbers to keep apart.
inline void put_free_text(Lines& out, std::string_view text) { out.emplace_back(text); }

inline int npatt() { return Run_Dimensions.NPATT; }
inline Refine_Pattern_Type& pat(int p) { return Job.Patterns(p); }
inline Pcr_Pattern_Type& extra(int p) { return Job.Patterns(p).Pcr; }
inline bool stopped() { return korv::FindFMT_Error_Code != 0; }
inline int signed_nba(int p) { return pat(p).Nba * pat(p).Bkg_Sign; }
// A pattern of integrated intensities as the reader takes it: its Int, or
// pattern 1 of a job whose Cry is above 0. The writer asks this, not Int
// alone, so that it writes the lines the reader will read.
inline bool integrated_pattern(int p) { return pat(p).Int != 0 || (p == 1 && Job.Options.Cry > 0); }
inline bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

// VARY sets a code to 1.0 where its magnitude is below 0.001, FIX to 0, for
// each keyword found as written (inside longer words too).
void switch_codes(int p, std::initializer_list<std::string_view> words, int first_slot, int last_slot,
                  bool vary_too = true);

// An item line read with its items; false when reading stops.
template <class... A>
bool item_line(std::string_view descriptor, A&... a) {
  return Pcr_Item_Line(descriptor) && Pcr_Items(a...);
}

// Six values, then six codes, into slots first .. first + 5.
bool read_group(int p, int first, int count);
void write_group(Lines& out, int p, int first);

// Sections, in the file's order.
bool read_head(std::optional<int> reader_flag);
void write_head(Lines& out);
bool read_job_lines(std::optional<int> reader_flag);
void write_job_lines(Lines& out);
bool read_instrument_lines();
void write_instrument_lines(Lines& out);
bool read_cycles_and_ranges();
void write_cycles_and_ranges(Lines& out);
bool read_pattern_groups();
void write_pattern_groups(Lines& out);

// Some phase matched with free intensities (Jbt 2) has no reflection file
// (Irf 0) in some pattern: the job is written with Aut 0 and no refined
// parameters.
bool Free_Intensities_Without_File();

}  // namespace refine::pcr
