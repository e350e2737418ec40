// Read_Pattern_Instr0: the free-format layout (start, step, end, then the counts).
#include <algorithm>
#include <cmath>
#include <vector>

#include "korv_diffraction_patterns_internal.h"
#include "korv_diffraction_patterns_readers.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"

namespace korv {

using namespace diffpatt;

namespace {

// Text from position p (1-based) to column 180, leading blanks removed.
std::string after(std::string_view line, int p) { return std::string(columns(line, p, 180)); }

// Text that does not read as a number gives 0, so a keyword with no usable value after it never
// stops the read.
float free_number_or_zero(std::string_view text) {
  float v = 0.0f;
  return read_reals(text, &v, 1) ? v : 0.0f;
}

}  // namespace

// Reads lines until one fixes the grid: a BANK line, the .MDI range line, or a line that opens
// with three numbers. Lines before it can supply only title, legends, scattering variable and
// sample temperature. The loop leaves by break once npts, x_min, step and x_max are set; the
// shared range check, allocation and count read follow. A failure sets the error and returns,
// leaving pat partly filled.
void Read_Pattern_Instr0(int unit, Diffraction_Pattern& pat, std::optional<std::string_view> extension) {
  Init_Err_DiffPatt();
  pat.t_sample = pat.t_set = pat.scale = pat.monitor = 0.0f;
  pat.x_min = pat.x_max = pat.step = 0.0f;
  set_text(pat.scattering_variable, "2theta");
  const bool mdi = extension && trimmed(*extension) == ".MDI";
  bool title_set = false;
  int text_lines = 0;
  Line_Source src{unit, 180};
  std::string line;
  for (;;) {
    if (src.next(line) != io::io_ok) {
      set_diffpatt_error(" End of file *.dat");
      return;
    }
    const std::string_view l(line);
    // The mark counts only in the first column. One such line may carry several keywords, and
    // these lines are not counted in text_lines.
    if (!l.empty() && (l[0] == '!' || l[0] == '#')) {
      int p = text_index(l, "Legend_X");
      // p is 1-based and the keyword has 8 characters, so p + 9 also skips the separator: a
      // keyword at column 3 ends at 10 and the text starts at 12.
      if (p > 0) set_text(pat.x_legend, after(l, p + 9));
      p = text_index(l, "Legend_Y");
      if (p > 0) set_text(pat.y_legend, after(l, p + 9));
      p = text_index(l, "Scattering variable:");
      if (p > 0) set_text(pat.scattering_variable, after(l, p + 20));
      p = text_index(l, "TSAMP");
      // substr counts from 0, so p + 4 is the character right after the five of the keyword: found
      // at column 3, it ends at column 7, which is index 6, and reading starts at index 7.
      if (p > 0) pat.t_sample = free_number_or_zero(l.substr(static_cast<size_t>(p + 4)));
      p = text_index(l, "TITLE");
      if (p > 0) {
        set_text(pat.title, slice(l, p + 6, 180));
        title_set = true;
      }
      p = text_index(l, "Title:");
      if (p > 0) {
        set_text(pat.title, slice(l, p + 7, 180));
        title_set = true;
      }
      continue;
    }
    if (starts_with(l, "BANK")) {
      int iv[2];
      float rv[2];
      if (!read_ints(columns(l, 5, 41), iv, 2) || !read_reals(columns(l, 47, 90), rv, 2)) {
        set_diffpatt_error(" Error in Intensity file, the BANK line does not give the points, start and step!");
        return;
      }
      pat.npts = iv[1];
      pat.x_min = rv[0];
      pat.step = rv[1];
      // The end follows from the count: 101 points from 10 with step 0.1 end at 10 + 100 * 0.1 =
      // 20.
      pat.x_max = static_cast<float>(pat.npts - 1) * pat.step + pat.x_min;
      break;
    }
    // Words are separated by blanks only (a tab or a comma is part of a word);
    // a line of more than ten words keeps its first ten.
    Array1<std::string> dire(10);
    for (std::string& d : dire) d.assign(180, ' ');
    int nw = 0;
    getword(l, dire, nw);
    nw = std::min(nw, 10);
    std::string_view w[10];
    // The views point into dire, which lives for this pass of the loop only.
    for (int i = 0; i < nw; ++i) w[i] = trimmed(dire(i + 1));
    if (mdi) {
      // In an .MDI file the first line that is no comment is the title, unless a comment line gave
      // one already; the line after it must be the range.
      if (!title_set) {
        set_text(pat.title, trimmed(l));
        title_set = true;
        continue;
      }
      float v[3];
      if (nw < 6 || !parse_real(w[0], v[0]) || !parse_real(w[1], v[1]) || !parse_real(w[5], v[2])) {
        set_diffpatt_error(" Error in Intensity file, Problems reading 2Theta_ini, Step, 2Theta_end !");
        return;
      }
      pat.x_min = v[0];
      pat.step = v[1];
      pat.x_max = v[2];
      // The count divides by the step: a zero step is refused with the
      // range message.
      if (pat.step == 0.0f) {
        set_diffpatt_error(" Error in Intensity file, Problems reading 2Theta_ini, Step, 2Theta_end !");
        return;
      }
      // Both ends are points, hence the added 1: 10 to 20 in steps of 0.5 gives 20 + 1 = 21.
      pat.npts = checked_int(std::round(static_cast<double>((pat.x_max - pat.x_min) / pat.step) + 1.0));
      break;
    }
    float v[3];
    if (nw > 2 && parse_real(w[0], v[0]) && parse_real(w[1], v[1]) && parse_real(w[2], v[2])) {
      pat.x_min = v[0];
      pat.step = v[1];
      pat.x_max = v[2];
      // Negative steps are refused here too, before the division below.
      if (pat.step <= 1.0e-6f) {
        set_diffpatt_error(" Error in Intensity file, Step value was zero!");
        return;
      }
      pat.npts = checked_int(std::round(static_cast<double>((pat.x_max - pat.x_min) / pat.step) + 1.0));
      if (!title_set) {
        const int p = text_index(l, w[2]);
        const std::string_view rest = trimmed(slice(l, p + static_cast<int>(w[2].size()) + 1, 180));
        if (!trimmed(rest).empty()) {
          set_text(pat.title, left_trimmed(rest));
          title_set = true;
        }
      }
      break;
    }
    if (nw > 2) {
      const int p = text_index(l, "TSAMP");
      if (p > 0) pat.t_sample = free_number_or_zero(l.substr(static_cast<size_t>(p + 4)));
    }
    if (!title_set) {
      set_text(pat.title, trimmed(l));
      title_set = true;
    }
    // Seven text lines pass and the eighth is the error. The line used as title counts as one of
    // them.
    if (++text_lines >= 8) {
      set_diffpatt_error(" Error on Intensity file, Number of Comment lines was exceeded ( > 7) !");
      return;
    }
  }
  // The test is written as a negation so that a NaN in the range fails it as well. At least 11
  // points are needed.
  if (!(pat.npts > 10 && pat.x_min <= pat.x_max && pat.step <= pat.x_max)) {
    set_diffpatt_error(" Error in Intensity file, Problems reading 2Theta_ini, Step, 2Theta_end !");
    return;
  }
  if (!allocate_points(pat)) return;
  // The counts are a free-format read over whole records.
  src.length = 0;
  if (read_reals(src, pat.y.data(), pat.npts) != io::io_ok) {
    set_diffpatt_error(" Error in Intensity file, Number of intensities values is wrong!!");
    return;
  }
  for (int i = 1; i <= pat.npts; ++i) {
    // sigma holds the variance, not the standard deviation; for plain counts that is the count
    // itself.
    pat.sigma(i) = std::fabs(pat.y(i));
    pat.x(i) = pat.x_min + static_cast<float>(i - 1) * pat.step;
  }
  set_extremes(pat);
  // An angle cannot go beyond 180, so a larger end turns the variable into time of flight, unless
  // a comment line named something other than 2theta.
  if (trimmed(pat.scattering_variable) == "2theta" && pat.x_max > 180.0f) set_text(pat.scattering_variable, "TOF");
}

}  // namespace korv
