// Readers of the instrument layouts: NLS, old PX3, HRPT/DMC, INSTR=3, 5, 6 and 11.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "korv_diffraction_patterns_internal.h"
#include "korv_diffraction_patterns_readers.h"
#include "korv_io_units.h"

namespace korv {

using namespace diffpatt;

namespace {

// Clears what an earlier read may have left in pat, for layouts that give none or only some of
// these values.
void reset_conditions(Diffraction_Pattern& pat) { pat.t_sample = pat.t_set = pat.scale = pat.monitor = 0.0f; }

// Each x comes from its index rather than from the point before, so rounding errors do not add up
// along the pattern. npts, x_min and step must be final and the points allocated before the call.
void regular_grid(Diffraction_Pattern& pat) {
  for (int i = 1; i <= pat.npts; ++i) pat.x(i) = pat.x_min + static_cast<float>(i - 1) * pat.step;
}

// Start, step and end read free-format from the next lines.
bool read_range(Line_Source& src, Diffraction_Pattern& pat) {
  float v[3];
  // pat is changed only when all three numbers were read.
  if (read_reals(src, v, 3) != io::io_ok) return false;
  pat.x_min = v[0];
  pat.step = v[1];
  pat.x_max = v[2];
  return true;
}

// int((end - start)/step + add), or -1 for a step of zero (a division by
// zero) or a count that is not finite or beyond an int.
int count_from_range(const Diffraction_Pattern& pat, double add) {
  if (pat.step == 0.0f) return -1;
  // With add = 1.5 the count is rounded to the nearest whole number of steps plus the first point:
  // 10 to 20 by 0.5 gives 21.5, cut to 21, and a quotient of 19.9999 still gives 21.
  return checked_int(static_cast<double>((pat.x_max - pat.x_min) / pat.step) + add);
}

const char* const no_points = " Error in Intensity file, Number of points negative or zero!";

}  // namespace

// Reads the title, skips lines that start with an exclamation mark, takes the range, then
// alternates one line of ten intensities with one line of their ten standard deviations.
void Read_NLS_Pattern(int unit, Diffraction_Pattern& pat) {
  Init_Err_DiffPatt();
  reset_conditions(pat);
  Line_Source src{unit, 132};
  std::string line;
  if (src.next(line) != io::io_ok) {
    set_diffpatt_error(" Error in  Intensity file, check your instr parameter!");
    return;
  }
  set_text(pat.title, line);
  do {
    if (src.next(line) != io::io_ok) {
      set_diffpatt_error(" Error in  Intensity file, check your instr parameter!");
      return;
    }
  } while (starts_with(left_trimmed(line), "!"));
  // The loop has already taken the first line that is no comment, and that line holds the range;
  // without this step back read_range would start one line too late.
  src.back();
  if (!read_range(src, pat)) {
    set_diffpatt_error(" Error in  Intensity file, check your instr parameter!");
    return;
  }
  pat.npts = count_from_range(pat, 1.5);  // -1 for a zero step
  if (pat.npts <= 0) {
    set_diffpatt_error(no_points);
    return;
  }
  if (!allocate_points(pat)) return;
  const int n = pat.npts;
  // Every point is read: ceil(npts/10) pairs of lines, the last pair holding the rest.
  std::vector<float> s(static_cast<size_t>(n), 0.0f);
  for (int e = 0; e < n; e += 10) {
    // For 23 points the passes start at 0, 10 and 20, and the last one takes 3 fields from each of
    // its two lines.
    const int m = std::min(10, n - e);
    if (src.next(line) != io::io_ok) {
      set_diffpatt_error(" Error in (NLS) Intensity file, check your instr parameter!1");
      return;
    }
    for (int k = 0; k < m; ++k) {
      // Fields are 8 columns wide: k = 3 starts at column 25. e + k + 1 turns the 0-based offset
      // into the 1-based point number.
      if (!fixed_real(line, 1 + 8 * k, 8, 0, pat.y(e + k + 1))) {
        set_diffpatt_error(" Error in (NLS) Intensity file, check your instr parameter!1");
        return;
      }
    }
    if (src.next(line) != io::io_ok) {
      set_diffpatt_error(" Error in (NLS) Intensity file, check your instr parameter!2");
      return;
    }
    for (int k = 0; k < m; ++k) {
      if (!fixed_real(line, 1 + 8 * k, 8, 0, s[static_cast<size_t>(e + k)])) {
        set_diffpatt_error(" Error in (NLS) Intensity file, check your instr parameter!2");
        return;
      }
    }
  }
  pat.sigma(1) = s[0] * s[0];
  for (int i = 2; i <= n; ++i) {
    float si = s[static_cast<size_t>(i - 1)];
    // A deviation below 1e-5, zero and negative values included, is replaced by 1, which keeps the
    // variance from being practically zero.
    if (si < 1.0e-5f) si = 1.0f;
    pat.sigma(i) = si * si;
  }
  regular_grid(pat);
  set_extremes(pat);
}

// This layout has no header text: the range stands first and a fixed title is set. The records
// then hold pairs of cell count and intensity, as in the STD form of the GSAS reader without a
// bank.
void Read_Old_PX3_Pattern(int unit, Diffraction_Pattern& pat) {
  Init_Err_DiffPatt();
  Line_Source src{unit, 0};
  if (!read_range(src, pat)) {
    set_diffpatt_error(" Error in Intensity file, check your instr parameter!");
    return;
  }
  set_text(pat.title, " No title: data format -> old PX3");
  reset_conditions(pat);
  // The -1 of a zero step falls under the same test and message as an empty range.
  pat.npts = count_from_range(pat, 1.5);  // -1 for a zero step
  if (pat.npts < 1) {
    set_diffpatt_error(no_points);
    return;
  }
  if (!allocate_points(pat)) return;
  const int n = pat.npts;
  std::vector<float> v(2u * static_cast<size_t>(n));
  bool ended = false;
  // Twenty fields a record are ten pairs, each a 2-column cell count and a 6-column intensity.
  if (!read_records(src, {{2, true}, {6, false}}, 20, v.data(), 2L * n, ended)) {
    set_diffpatt_error(" Error in Intensity file, check your instr parameter!");
    return;
  }
  for (int i = 1; i <= n; ++i) {
    float c = v[2 * static_cast<size_t>(i - 1)];
    pat.y(i) = v[2 * static_cast<size_t>(i - 1) + 1];
    // A count of 0 stands for one cell, which avoids a division by zero in the variance below.
    if (c == 0.0f) c = 1.0f;
    pat.sigma(i) = std::fabs(pat.y(i)) / std::fabs(c);
  }
  regular_grid(pat);
  set_extremes(pat);
}

void Read_HRPT_Pattern(int unit, Diffraction_Pattern& pat) {
  Init_Err_DiffPatt();
  Line_Source src{unit, 180};
  std::string line;
  if (src.next(line) != io::io_ok) {
    set_diffpatt_error(" Error in Intensity file (first line), check your instr parameter!");
    return;
  }
  set_text(pat.title, line);
  reset_conditions(pat);
  if (src.next(line) != io::io_ok) {
    set_diffpatt_error(" Error in Intensity file (second line), check your instr parameter!");
    return;
  }
  if (!read_range(src, pat)) {
    set_diffpatt_error(" Error reading 2theta_min,step,2theta_max (third line), check your instr parameter!");
    return;
  }
  // The small surplus over 1 makes this close to a plain cut: 19.998 steps give 21.003 and so 21
  // points, but 19.99 steps give 20.995 and so 20.
  pat.npts = count_from_range(pat, 1.005);
  // The test also catches the -1 of a zero step or a count that cannot be held.
  if (pat.npts < 20) {
    set_diffpatt_error(" Number of points too low! check your instr parameter!");
    return;
  }
  if (!allocate_points(pat)) return;
  const int n = pat.npts;
  bool ended = false;
  if (!read_records(src, {{8, false}}, 10, pat.y.data(), n, ended)) {
    set_diffpatt_error(ended ? " Error in Intensity file (intensities): the file ends before the last point!"
                             : " Error in Intensity file (intensities), check your instr parameter!");
    return;
  }
  // Standard deviations follow when the next line reads as numbers.
  bool with_sigma = false;
  // The end of the file here is no error; it only means that no deviations are given.
  if (src.next(line) == io::io_ok) {
    float t[10];
    with_sigma = true;
    // All ten fields must read; the first that does not ends the test and selects counting
    // statistics.
    for (int k = 0; k < 10 && with_sigma; ++k) with_sigma = fixed_real(line, 1 + 8 * k, 8, 0, t[k]);
    // The line was only looked at. It is handed back so that the block read below starts with it.
    src.back();
  }
  if (with_sigma) {
    if (!read_records(src, {{8, false}}, 10, pat.sigma.data(), n, ended)) {
      set_diffpatt_error(" Error in Intensity file (sigmas), check your instr parameter!");
      return;
    }
    // The file gives standard deviations, and sigma keeps their squares.
    for (int i = 1; i <= n; ++i) pat.sigma(i) = pat.sigma(i) * pat.sigma(i);
  } else {
    // Counting statistics: the variance is the (absolute) count.
    for (int i = 1; i <= n; ++i) pat.sigma(i) = std::fabs(pat.y(i));
  }
  regular_grid(pat);
  set_extremes(pat);
}

namespace {

// The message of a failed header line: the line's own words with
// line_messages, else the reader's one message.
void header_error(const Instr_Layout_Rules& rules, const char* line_text, const char* reader_text) {
  set_diffpatt_error(rules.line_messages ? line_text : reader_text);
}

// The 2-column cell count of a data pair: an integer, or a real (F2.0).
bool cell_field(std::string_view line, int col, const Instr_Layout_Rules& rules, float& v) {
  // On failure v is left as the caller set it, so callers start from 0 or check the result.
  if (rules.real_cell_counts) return fixed_real(line, col, 2, 0, v);
  int c = 0;
  if (!fixed_int(line, col, 2, c)) return false;
  v = static_cast<float>(c);
  return true;
}

// These two texts are used only when the rules ask for line messages; the readers otherwise give
// their general message.
const char* const range_reversed = "! THmin <= THmax !";
const char* const range_short = "! Problem with THmin, step & THmax !";

}  // namespace

void Read_Pattern_Instr3(int unit, Diffraction_Pattern& pat, const Instr_Layout_Rules& rules) {
  Init_Err_DiffPatt();
  const char* const two_blanks = " Error in  Intensity file, check your instr parameter!";
  const char* const one_blank = " Error in Intensity file, check your instr parameter!";
  Line_Source src{unit, rules.instr3_free_line4 ? 256 : 180};
  std::string l1, l2, l3, line;
  if (src.next(l1) != io::io_ok) return header_error(rules, "Error reading line 1", two_blanks);
  if (src.next(l2) != io::io_ok) return header_error(rules, "Error reading line 2", two_blanks);
  if (src.next(l3) != io::io_ok) return header_error(rules, "Error reading line 3", two_blanks);
  if (rules.instr3_free_line4) {
    // Line 2 as A16,A16,A: the title from column 33; line 4 nine free-format
    // values, THmin the third and the step the ninth.
    set_text(pat.title, l2.size() > 32 ? std::string_view(l2).substr(32) : std::string_view());
    float v[9];
    if (read_reals(src, v, 9) != io::io_ok) return header_error(rules, "Error reading line 4", one_blank);
    pat.x_min = v[2];
    pat.step = v[8];
  } else {
    set_text(pat.title, std::string(trimmed(l2)) + " " + std::string(trimmed(l3)));
    // The field at columns 95 to 103 is read only as a check: it must hold a readable number, and
    // its value is dropped.
    float unused = 0.0f;
    if (src.next(line) != io::io_ok || !fixed_real(line, 1, 13, 0, pat.monitor) ||
        !fixed_real(line, 24, 8, 3, pat.x_min) || !fixed_real(line, 77, 9, 3, pat.step) ||
        !fixed_real(line, 86, 9, 3, pat.t_set) || !fixed_real(line, 95, 9, 3, unused) ||
        !fixed_real(line, 104, 9, 3, pat.t_sample))
      return header_error(rules, "Error reading line 4", one_blank);
  }
  // The count has four columns, so it cannot go beyond 9999.
  if (src.next(line) != io::io_ok || !fixed_int(line, 1, 4, pat.npts))
    return header_error(rules, "Error reading line 5", one_blank);
  if (pat.npts < 1) return set_diffpatt_error(no_points);
  if (!allocate_points(pat)) return;
  const int n = pat.npts;
  // NPTS/10 data lines rounded half away from zero; the pairs of the last
  // line past NPTS are read and dropped, points past the lines stay 0.
  const long lines = rules.instr3_rounded_lines ? (n + 5) / 10 : 0;
  // With rounding, 23 points give 2 lines and 20 pairs, so points 21 to 23 keep 0 from the file;
  // 27 points give 3 lines and 30 pairs, of which 3 are dropped.
  const long pairs = rules.instr3_rounded_lines ? 10 * lines : n;
  // Room is needed for whichever is larger, since pairs may lie above or below n; the loop over
  // the points further down reads up to n. The zero fill supplies the points no line reached.
  std::vector<float> v(2u * static_cast<size_t>(std::max<long>(pairs, n)), 0.0f);
  bool ended = false;
  if (rules.data_reads_unchecked) {
    // Each data line is read by itself: a field that does not read ends
    // its line (the later pairs of that line hold 0) and the next line is
    // read; the end of the file ends the data.
    const long nlines = (pairs + 9) / 10;
    for (long k = 0; k < nlines && src.next(line) == io::io_ok; ++k) {
      // j counts single values: even ones are cell counts, odd ones intensities. The second
      // condition stops a short last line at the last pair wanted.
      for (long j = 0; j < 20 && 20 * k + j < 2 * pairs; ++j) {
        // A pair takes 10 columns, with the intensity 2 columns in: j = 5 is the intensity of the
        // third pair, at 1 + 20 + 2 = 23.
        const int col = 1 + static_cast<int>(j / 2) * 10 + (j % 2 == 0 ? 0 : 2);
        float value = 0.0f;
        const bool read = j % 2 == 0 ? cell_field(line, col, rules, value) : fixed_real(line, col, 8, 0, value);
        if (!read) break;
        v[static_cast<size_t>(20 * k + j)] = value;
      }
    }
  } else if (!read_records(src, {{2, true}, {8, false}}, 20, v.data(), 2L * pairs, ended)) {
    set_diffpatt_error(two_blanks);
    return;
  }
  pat.x_max = static_cast<float>(n - 1) * pat.step + pat.x_min;
  if (!rules.instr3_rounded_lines) {
    float after = 0.0f;
    // In this variant one more number must follow the data. It is not kept, but its absence is an
    // error.
    if (read_reals(src, &after, 1) != io::io_ok) {
      set_diffpatt_error(one_blank);
      return;
    }
  }
  for (int i = 1; i <= n; ++i) {
    float c = v[2 * static_cast<size_t>(i - 1)];
    float y = v[2 * static_cast<size_t>(i - 1) + 1];
    // With the floor, low intensities and low cell counts both become 1, so an empty point gets
    // intensity 1 and variance 1. Without it only the cell count is raised, and an intensity of 0
    // keeps the variance 0.
    if (rules.count_floor) {
      if (y <= 1.0e-5f) y = 1.0f;
      if (c <= 1.0e-5f) c = 1.0f;
    } else if (c < 1.0f) {
      c = 1.0f;
    }
    pat.y(i) = y;
    pat.sigma(i) = std::fabs(y) / c;
  }
  regular_grid(pat);
  set_extremes(pat);
}

void Read_Pattern_Instr5(int unit, Diffraction_Pattern& pat, const Instr_Layout_Rules& rules) {
  Init_Err_DiffPatt();
  const char* const msg = " Error in Intensity file, check your instr parameter! ";
  Line_Source src{unit, rules.instr5_fixed_layout ? 132 : 180};
  std::string line;
  if (src.next(line) != io::io_ok) return header_error(rules, "Error reading line 1", msg);
  set_text(pat.title, line);
  if (src.next(line) != io::io_ok || src.next(line) != io::io_ok)
    return header_error(rules, "Error reading lines 2 & 3", msg);
  int flag = 0;
  float norm = 0.0f, counted = 0.0f;
  if (rules.instr5_fixed_layout) {
    // Line 4 as I6,1X,2F10.3,I5,2F10.1.
    if (src.next(line) != io::io_ok || !fixed_int(line, 1, 6, pat.npts) ||
        !fixed_real(line, 8, 10, 3, pat.t_sample) || !fixed_real(line, 18, 10, 3, pat.t_set) ||
        !fixed_int(line, 28, 5, flag) || !fixed_real(line, 33, 10, 1, norm) || !fixed_real(line, 43, 10, 1, counted))
      return header_error(rules, "Error reading line 4", msg);
  } else {
    do {
      if (src.next(line) != io::io_ok) return header_error(rules, "Error reading line 4", msg);
    } while (starts_with(left_trimmed(line), "!"));
    // The words are views into line, which must not be read anew until they are parsed.
    std::string_view w[6];
    if (free_items(line, w, 6) < 6 || !parse_int(w[0], pat.npts) || !parse_real(w[1], pat.t_sample) ||
        !parse_real(w[2], pat.t_set) || !parse_int(w[3], flag) || !parse_real(w[4], norm) ||
        !parse_real(w[5], counted))
      return header_error(rules, "Error reading line 4", msg);
  }
  pat.monitor = norm;
  if (rules.instr5_fixed_layout) {
    // The points follow from the range (the count of line 4 is not used).
    if (!read_range(src, pat))
      return header_error(rules, "Error reading the \"2Theta_min step 2Theta_max\" line", msg);
    if (pat.x_max <= pat.x_min) return set_diffpatt_error(rules.line_messages ? range_reversed : no_points);
    pat.npts = count_from_range(pat, 1.5);
    // The limit of 2 also covers the -1 that count_from_range gives for a zero step.
    if (pat.npts < 2) return set_diffpatt_error(rules.line_messages ? range_short : no_points);
  }
  if (pat.npts < 1) return set_diffpatt_error(no_points);
  // The fixed layout has its range already, so the three values are held across allocate_points
  // and put back afterwards. The free layout reads its range only after the call.
  const float x_min = pat.x_min, step = pat.step, x_max = pat.x_max;
  if (!allocate_points(pat)) return;
  const int n = pat.npts;
  if (rules.instr5_fixed_layout) {
    pat.x_min = x_min, pat.step = step, pat.x_max = x_max;
    // With unchecked reads a failure here is passed over and the pattern is finished with what y
    // then holds.
    if (read_reals(src, pat.y.data(), n) != io::io_ok && !rules.data_reads_unchecked) return set_diffpatt_error(msg);
  } else if (!read_range(src, pat) || read_reals(src, pat.y.data(), n) != io::io_ok) {
    return set_diffpatt_error(msg);
  }
  // A nonzero flag means that a block of n standard deviations follows the intensities.
  if (flag != 0) {
    bool ended = false;
    const bool read = rules.instr5_fixed_layout ? read_records(src, {{8, false, 2}}, 10, pat.sigma.data(), n, ended)
                                                : read_reals(src, pat.sigma.data(), n) == io::io_ok;
    if (!read && !rules.data_reads_unchecked) return set_diffpatt_error(msg);
    for (int i = 1; i <= n; ++i) {
      if (rules.instr5_sigma_floor) {
        // The floor applies to the deviation before squaring, so a negative one becomes 1: -3
        // gives the variance 1, where the other rule below gives 9.
        const float e = pat.sigma(i) < 1.0e-5f ? 1.0f : pat.sigma(i);
        pat.sigma(i) = e * e;
        continue;
      }
      const float s = pat.sigma(i) * pat.sigma(i);
      // Here the limit applies to the square: a deviation of 0.0005 gives 2.5e-7, which is below
      // it, and the variance becomes 1. The rule above would keep 2.5e-7.
      pat.sigma(i) = s < 1.0e-6f ? 1.0f : s;
    }
  } else {
    // The variance is scaled by the ratio of the two monitor values if both exceed 1. With 200000
    // and 100000 the factor is 2, so an intensity of 50 gets the variance 100, or 200 when the
    // factor is squared.
    float f = norm > 1.0f && counted > 1.0f ? norm / counted : 1.0f;
    if (rules.instr5_squared_monitor) f *= f;
    for (int i = 1; i <= n; ++i) pat.sigma(i) = f * std::fabs(pat.y(i));
  }
  regular_grid(pat);
  set_extremes(pat);
}

// The header gives start and step but neither an end nor a count. Space is therefore reserved for
// a largest number of lines, ten points each, and npts is cut down to what was read once the end
// line or the end of the file is reached.
void Read_Pattern_Instr6(int unit, Diffraction_Pattern& pat, const Instr_Layout_Rules& rules) {
  Init_Err_DiffPatt();
  const char* const msg = " Error in Intensity file, check your instr parameter!";
  reset_conditions(pat);
  Line_Source src{unit, 180};
  std::string line;
  float norm = 0.0f, counted = 0.0f;
  if (src.next(line) != io::io_ok) return header_error(rules, "Error reading line 1", msg);
  set_text(pat.title, line);
  if (src.next(line) != io::io_ok || !fixed_real(line, 17, 8, 3, pat.step))
    return header_error(rules, "Error reading the \"Step\" parameter", msg);
  if (src.next(line) != io::io_ok || !fixed_real(line, 1, 8, 3, pat.x_min))
    return header_error(rules, "Error reading the \"2Theta_min\" parameter", msg);
  const int md = rules.instr6_monitor_decimals;
  if (src.next(line) != io::io_ok || !fixed_real(line, 1, 8, md, norm) || !fixed_real(line, 9, 8, md, counted))
    return header_error(rules, "Error reading the \"Monitor\" parameter", msg);
  pat.monitor = norm;
  // A second monitor value below 1 would give a meaningless or infinite ratio, so no scaling is
  // done then.
  const float f = counted < 1.0f ? 1.0f : norm / counted;
  int lines = rules.instr6_max_lines;
  if (lines <= 0) {
    // A step of zero or below leaves no room for a line.
    if (!(pat.step > 0.0f)) return set_diffpatt_error(no_points);
    // Ten points a line for 18 / step lines span 180 in x: a step of 0.1 gives 180 lines and 1800
    // points.
    const double n = std::round(18.0 / static_cast<double>(pat.step));
    // Ten points a line: a count beyond an int cannot be held.
    if (n > max_file_points / 10)
      return set_diffpatt_error(" Error in Intensity file, more points than a pattern can hold (" +
                                std::to_string(max_file_points) + ")!");
    lines = static_cast<int>(n);
  }
  // The product is formed only when it stays within max_file_points; a larger line count becomes
  // one point over the limit, so the multiplication cannot overflow.
  pat.npts = lines > 0 && lines <= max_file_points / 10 ? 10 * lines : (lines > 0 ? max_file_points + 1 : 0);
  if (pat.npts <= 0) return set_diffpatt_error(no_points);
  if (!allocate_points(pat, static_cast<int>(sizeof(float)))) return;
  std::vector<float> cells(static_cast<size_t>(pat.npts), 1.0f);
  int read = 0;
  for (int l = 1; l <= lines; ++l) {
    if (src.next(line) != io::io_ok) {
      // Where the rules allow it, the end of the file serves as an end line; otherwise the end
      // line is required.
      if (rules.instr6_end_of_file_ends || rules.data_reads_unchecked) break;
      return set_diffpatt_error(msg);
    }
    // A field that does not read ends the line: the fields before it are
    // kept, it and the rest hold 0.
    float v[20] = {};
    bool unread = false;
    for (int k = 0; k < 10 && !unread; ++k) {
      float c = 0.0f;
      if (!cell_field(line, 1 + 8 * k, rules, c)) {
        unread = true;
        break;
      }
      v[2 * k] = c;
      float y = 0.0f;
      if (!fixed_real(line, 3 + 8 * k, 6, 0, y)) unread = true;
      else v[2 * k + 1] = y;
    }
    // With unchecked reads such a line is a data line like another, and the
    // next line is read.
    if (unread && !rules.data_reads_unchecked) return set_diffpatt_error(msg);
    // An intensity of -1000 in the first pair marks the end line, which adds no points. With
    // checked reads its ten pairs must still be readable, as the test above comes first.
    if (std::fabs(v[1] + 1000.0f) < 0.001f) break;
    for (int k = 0; k < 10; ++k) {
      // read is the 0-based index of the cell count here and is raised in the next statement to
      // the 1-based number of the same point, so the order of the two matters.
      cells[static_cast<size_t>(read)] = v[2 * k];
      pat.y(++read) = v[2 * k + 1];
    }
  }
  // Every line before the end line holds ten points; the last of them is
  // left out where the rules say so.
  if (rules.instr6_drop_last_line) read = std::max(0, read - 10);
  // npts shrinks from the space reserved to the points read. regular_grid must run after this,
  // since it goes by npts.
  pat.npts = read;
  if (read < 1) return set_diffpatt_error(no_points);
  pat.x_max = static_cast<float>(read - 1) * pat.step + pat.x_min;
  for (int i = 1; i <= read; ++i) {
    float c = cells[static_cast<size_t>(i - 1)];
    if (rules.count_floor) {
      if (pat.y(i) < 1.0e-6f) pat.y(i) = 1.0f;
      if (c < 1.0e-6f) c = 1.0f;
    } else if (c == 0.0f) {
      c = 1.0f;
    }
    // An intensity of 400 from 4 cells with a monitor factor of 2 gets the variance 400 * 2 / 4 =
    // 200.
    pat.sigma(i) = std::fabs(pat.y(i)) * f / std::fabs(c);
  }
  regular_grid(pat);
  set_extremes(pat);
}

// After four header lines, the first being the title, come the range and pairs of counting time
// and counts. Unless the rules ask for raw counts, each point is scaled to the mean counting time.
void Read_Pattern_Instr11(int unit, Diffraction_Pattern& pat, const Instr_Layout_Rules& rules) {
  Init_Err_DiffPatt();
  const char* const msg = " Error in  Intensity file, check your instr parameter!";
  reset_conditions(pat);
  Line_Source src{unit, 180};
  std::string line;
  if (src.next(line) != io::io_ok) return header_error(rules, "Error reading lines 1-4", msg);
  set_text(pat.title, line);
  for (int i = 0; i < 3; ++i)
    if (src.next(line) != io::io_ok) return header_error(rules, "Error reading lines 1-4", msg);
  if (!read_range(src, pat))
    return header_error(rules, "Error reading the \"2Theta_min step 2Theta_max\" line", msg);
  // Only the variant with line messages tests the order of the range by itself. In the other one a
  // clearly reversed range shows up as a count of 0 or less.
  if (rules.line_messages && pat.x_min >= pat.x_max) return set_diffpatt_error(range_reversed);
  // A zero step gives no count (-1): the reader's one message.
  pat.npts = count_from_range(pat, 1.5);
  if (rules.line_messages && pat.npts < 2) return set_diffpatt_error(range_short);
  if (pat.npts <= 0) return set_diffpatt_error(msg);
  if (!allocate_points(pat)) return;
  const int n = pat.npts;
  std::vector<float> v(2u * static_cast<size_t>(n));
  bool ended = false;
  // A record holds five pairs, each a 6-column time and a 10-column count.
  if (!read_records(src, {{6, false}, {10, false}}, 10, v.data(), 2L * n, ended) && !rules.data_reads_unchecked)
    return set_diffpatt_error(msg);
  if (rules.instr11_raw) {
    // Counts as measured: the variance is the count.
    for (int i = 1; i <= n; ++i) {
      pat.y(i) = v[2 * static_cast<size_t>(i - 1) + 1];
      pat.sigma(i) = std::fabs(pat.y(i));
    }
    regular_grid(pat);
    set_extremes(pat);
    return;
  }
  double sum = 0.0;
  for (int i = 1; i <= n; ++i) {
    const float t = v[2 * static_cast<size_t>(i - 1)];
    // The time is a divisor below, so a zero, tiny or negative one ends the read. This pass
    // finishes before any intensity is stored, as the mean needs all the times.
    if (t < 1.0e-6f) {
      if (!rules.line_messages) return set_diffpatt_error(" Zero time in *.DAT");
      char b[48];
      std::snprintf(b, sizeof b, " ! Zero time at %5dpoint !", i);
      return set_diffpatt_error(b);
    }
    sum += t;
  }
  const float mean = static_cast<float>(sum / n);
  for (int i = 1; i <= n; ++i) {
    // Times of 10 and 20 have the mean 15, so 100 counts in each become 150 and 75.
    pat.y(i) = v[2 * static_cast<size_t>(i - 1) + 1] * mean / v[2 * static_cast<size_t>(i - 1)];
    // The variance is taken from the scaled intensity, not from the raw count.
    pat.sigma(i) = std::fabs(pat.y(i));
  }
  regular_grid(pat);
  set_extremes(pat);
}

}  // namespace korv
