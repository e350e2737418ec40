// Read_XYSigma_Pattern: XYSIGMA column files (plain and XYDATA) and
// pair-distribution files.
#include <algorithm>
#include <cmath>
#include <vector>

#include "korv_diffraction_patterns_internal.h"
#include "korv_diffraction_patterns_readers.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_general.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace korv {

using namespace diffpatt;

namespace {

// The header is a buffer of fixed length: its size on entry is kept, and text beyond it is
// dropped. The lines follow one another, each closed by a null character, with blanks behind the
// last. With a length of 10, the lines "AB" and "C" give AB, null, C, null and five blanks. A null
// pointer means that the caller wants no header.
void append_header(std::string* header, std::string_view line) {
  if (!header) return;
  const size_t cap = header->size();
  std::string h(trimmed(*header));
  h += trimmed(line);
  h += '\0';
  h.resize(cap, ' ');
  *header = std::move(h);
}

// Keywords of a header line of the plain and XYDATA layouts.
void header_keywords(std::string_view l, Diffraction_Pattern& pat) {
  // Positions count from 1, and 0 means that the word is absent. For "TITLE abc" p is 1 and the
  // title is taken from column 6, just behind the word. The keywords are searched anywhere in the
  // line, and one line may set several of them.
  int p = text_index(l, "TITLE");
  if (p > 0) set_text(pat.title, columns(l, p + 5, 180));
  p = text_index(l, "Scattering variable:");
  if (p > 0) set_text(pat.scattering_variable, columns(l, p + 20, 180));
  // The legends keep their leading blanks.
  const auto rest = [&](int from) {
    // The text ends at column 180 or at the end of the line, and a keyword with nothing behind it
    // gives an empty view. "Legend_X  2Theta" is cut from column 9 and so keeps both blanks.
    const size_t end = std::min<size_t>(l.size(), 180);
    return from - 1 < static_cast<int>(end) ? l.substr(static_cast<size_t>(from - 1), end - (from - 1)) : std::string_view();
  };
  p = text_index(l, "Legend_X");
  if (p > 0) set_text(pat.x_legend, rest(p + 8));
  p = text_index(l, "Legend_Y");
  if (p > 0) set_text(pat.y_legend, rest(p + 8));
}

// The items of a data or INTER line: blanks and tabs separate them, a comma
// stays in its item (and so makes it no number).
int column_items(std::string_view text, std::string_view* words, int n) {
  // The items are views into text and hold no copy, so they are valid as long as the text is. The
  // result is the number found, at most n: "10.0,5.0 3" gives two items, the first with its comma.
  const auto sep = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\0'; };
  int k = 0;
  size_t i = 0;
  const size_t L = text.size();
  while (k < n) {
    while (i < L && sep(text[i])) ++i;
    if (i >= L) break;
    const size_t s = i;
    while (i < L && !sep(text[i])) ++i;
    words[k++] = text.substr(s, i - s);
  }
  return k;
}

bool is_comment(std::string_view l) {
  l = left_trimmed(l);
  return l.empty() || l[0] == '!' || l[0] == '#';
}

// The first data line of the plain layout: not a comment, first two items numbers.
bool is_data_line(std::string_view l) {
  if (is_comment(l)) return false;
  float v[2];
  return read_reals(l, v, 2);
}

}  // namespace

// The unit is read twice: a first pass to the end counts lines, then a rewind and a second pass
// take the header and the points. It should therefore stand at its beginning and allow a rewind.
// On an error the routine returns at once, and pat keeps what was set before it.
void Read_XYSigma_Pattern(int unit, Diffraction_Pattern& pat, bool pair_distribution, std::string* header) {
  Init_Err_DiffPatt();
  float xmul = 1.0f, ymul = 1.0f, istep = 0.0f;
  int iflag = 0;
  pat.t_sample = pat.t_set = pat.scale = pat.monitor = 0.0f;
  set_text(pat.scattering_variable, "");
  if (header) std::fill(header->begin(), header->end(), ' ');

  // First pass: lines after the last "#L r(A)" line, or all of them.
  Line_Source src{unit, 180};
  std::string line;
  int count = 0, L = 1, nline = 0;
  while (src.next(line) == io::io_ok) {
    ++nline;
    if (line.find("#L r(A)") != std::string::npos) {
      L = nline;
      count = 0;
    } else {
      ++count;
    }
  }
  if (count < 1) {
    set_diffpatt_error(" Error in Intensity/Profile file, Number of points negative or zero!");
    return;
  }
  io::rewind_unit(unit);
  src = Line_Source{unit, 180};

  bool xydata = false;
  if (pair_distribution) {
    for (int i = 1; i <= L; ++i) {
      if (src.next(line) != io::io_ok) break;
      append_header(header, line);
      const int p = text_index(line, "title=");
      if (p > 0) set_text(pat.title, columns(line, p + 6, 180));
    }
    set_text(pat.x_legend, "Distance R(Angstroms)");
    set_text(pat.y_legend, "G(R)x1000");
    set_text(pat.scattering_variable, "Distance");
  } else {
    if (src.next(line) != io::io_ok) {
      set_diffpatt_error(" Error reading a profile DATA file of XYSigma format");
      return;
    }
    set_text(pat.title, line);
    xydata = starts_with(line, "XYDATA");
    if (xydata) {
      int plain_lines = 0;
      // Five lines that do not start with # end this header. Lines that do are still stored and
      // searched for keywords, but do not count towards the five.
      while (plain_lines < 5) {
        if (src.next(line) != io::io_ok) {
          set_diffpatt_error(" Error reading a profile DATA file of XYSigma format");
          return;
        }
        append_header(header, line);
        header_keywords(line, pat);
        if (!starts_with(line, "#")) ++plain_lines;
        if (starts_with(line, "INTER")) {
          // The word, two multipliers, the flag and the step, measured by FindFMT.
          init_findfmt();
          std::string aline = fixed_text(line, 180), fmt = blank_text(132), word = blank_text(5);
          FindFMT(0, aline, "5ffif", fmt);
          float a = 0.0f, b = 0.0f, s = 0.0f;
          int f = 0;
          if (FindFMT_Error_Code != findfmt_ok) {
            set_diffpatt_error(" Error reading");
            return;
          }
          if (io::read_fmt(aline, trimmed(fmt), word, a, b, f, s) != io::io_ok) {
            set_diffpatt_error(" Error reading a profile DATA file of XYSigma format");
            return;
          }
          // A multiplier of zero or below is replaced by 1, so that it can neither wipe out the
          // data nor turn its sign.
          xmul = a > 0.0f ? a : 1.0f;
          ymul = b > 0.0f ? b : 1.0f;
          iflag = f;
          istep = s;
        } else if (starts_with(line, "TEMP")) {
          float t = 0.0f;
          if (!read_reals(columns(line, 5, 80), &t, 1)) t = 0.0f;
          pat.t_sample = pat.t_set = t;
        }
      }
    } else {
      for (;;) {
        if (src.next(line) != io::io_ok) {
          set_diffpatt_error(" Error reading a profile DATA file of XYSigma format");
          return;
        }
        const std::string_view l = left_trimmed(line);
        if (is_data_line(l)) {
          // The line just tested is already the first point. It is handed back so that the data
          // loop reads it again; without this the first point would be lost.
          src.back();
          init_findfmt();
          break;
        }
        append_header(header, l);
        header_keywords(l, pat);
      }
    }
    // Flags 0, 1 and 2 settle constant_step; another value leaves it as the caller had it. A plain
    // file has no INTER line, keeps flag 0 and so counts as having a variable step.
    if (iflag == 0) pat.constant_step = false;
    if (iflag == 1 || iflag == 2) pat.constant_step = true;
  }

  // The upper bound of the first pass sizes the arrays; the number of points really stored
  // replaces it after the loop.
  pat.npts = count;
  if (!allocate_points(pat)) return;
  int n = 0;
  float step_sum = 0.0f, var_sum = 0.0f;
  while (n < count && src.next(line) == io::io_ok) {
    if (is_comment(line)) {
      inc_linenum(1);
      continue;
    }
    float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::string_view w[2];
    if (column_items(line, w, 2) < 2) {
      set_diffpatt_error(" Error reading X,Y, Sigma Ycalc in profile DATA file");
      return;
    }
    // Four reals measured by FindFMT: blanks and tabs separate them, a sign
    // may open the next one ("10.0-5.0" is two), anything else refuses the line.
    std::string aline = fixed_text(left_trimmed(line), 180), fmt = blank_text(132);
    FindFMT(0, aline, "ffff", fmt);
    if (FindFMT_Error_Code != findfmt_ok) {
      set_diffpatt_error(" Error reading X,Y, Sigma Ycalc in profile DATA file");
      return;
    }
    if (io::read_fmt(aline, trimmed(fmt), v[0], v[1], v[2], v[3]) != io::io_ok) {
      set_diffpatt_error(" Error in Intensity file, check your instr parameter!");
      return;
    }
    const float xr = v[0], yr = v[1];
    // In a pair-distribution file the fourth number is the sigma and there is no calculated
    // profile; otherwise the third is the sigma and the fourth the calculated value.
    const float sr = pair_distribution ? v[3] : v[2];
    const float yc = pair_distribution ? 0.0f : v[3];
    // A line of zeros ends the data, but not before ten points are stored, so that a scan that
    // starts at zero is not cut at its first line.
    if (n >= 10 && std::fabs(xr) < 1.0e-6f && yr < 1.0e-6f && sr < 1.0e-6f) break;
    ++n;
    pat.x(n) = xr * xmul;
    pat.y(n) = yr * ymul;
    pat.ycalc(n) = yc * ymul;
    // The sigma array holds variances: a sigma of 2 with a multiplier of 3 is stored as 36. A
    // variance near zero becomes 1, while var_sum adds the raw value, so that the test after the
    // loop can still see that the file gave no sigmas.
    const float s = (sr * ymul) * (sr * ymul);
    var_sum += s;
    pat.sigma(n) = s >= 1.0e-6f ? s : 1.0f;
    if (n > 1) step_sum += pat.x(n) - pat.x(n - 1);
  }
  pat.npts = n;
  if (n < 1) {
    set_diffpatt_error(" Error in Intensity/Profile file, Number of points negative or zero!");
    set_extremes(pat);
    return;
  }
  pat.x_min = pat.x(1);
  pat.x_max = pat.x(n);
  // Without sigmas the variance is taken as the size of the intensity, as in counting statistics:
  // a y of 400 gets 400.
  if (var_sum < 1.0e-6f)
    for (int i = 1; i <= n; ++i) pat.sigma(i) = std::fabs(pat.y(i));

  // A single point has no spacing: step 0.
  const float mean_step = n > 1 ? step_sum / static_cast<float>(n - 1) : 0.0f;
  if (pair_distribution || iflag == 0 || iflag == 2) {
    pat.step = mean_step;
  } else {
    // The surplus of 0.05 absorbs rounding before the cut to an integer: 10.0 to 10.1 by 0.02
    // gives 5 + 1.05 = 6.05, so 6 points, and a quotient of 4.999 gives 6 as well.
    const int m = istep > 0.0f ? checked_int((pat.x_max - pat.x_min) / istep + 1.05) : -1;
    // The arrays were allocated for count points, so a finer grid than that cannot be stored, and
    // one point gives no curve to interpolate. In these cases the points stay as read, with their
    // mean step.
    if (m < 1 || m > count || n < 2) {
      pat.step = mean_step;
    } else {
      // The splines work on copies, because the results are written back over pat.y and pat.sigma
      // while the original points are still needed.
      Array1<float> xs(n), ys(n), ss(n), d2(n), out(m);
      for (int i = 1; i <= n; ++i) {
        xs(i) = pat.x(i);
        ys(i) = pat.y(i);
        ss(i) = pat.sigma(i);
      }
      spline(xs, ys, n, 9.9e32f, 9.9e32f, d2);
      for (int i = 1; i <= m; ++i) splint(xs, ys, d2, n, pat.x_min + static_cast<float>(i - 1) * istep, out(i));
      for (int i = 1; i <= m; ++i) pat.y(i) = out(i);
      spline(xs, ss, n, 9.9e32f, 9.9e32f, d2);
      for (int i = 1; i <= m; ++i) {
        splint(xs, ss, d2, n, pat.x_min + static_cast<float>(i - 1) * istep, out(i));
        // An interpolated curve can swing below zero between points, which a variance must not do.
        pat.sigma(i) = std::fabs(out(i));
      }
      for (int i = 1; i <= m; ++i) pat.x(i) = pat.x_min + static_cast<float>(i - 1) * istep;
      pat.npts = m;
      pat.step = istep;
      // The last grid point need not fall on the last x read, so the upper limit is taken from the
      // grid.
      pat.x_max = pat.x_min + static_cast<float>(m - 1) * pat.step;
    }
  }
  set_extremes(pat);
}

}  // namespace korv
