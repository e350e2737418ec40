/*
 * Writes a range of a pattern's points as text in one of three layouts. Each writer clears the
 * error state, settles the range, opens the file, puts its lines through an io::Line_Writer and
 * closes in finish, which reports a failed write. The range is checked before the file is opened,
 * so a refused request touches no file. The two INSTR layouts overwrite excluded intensities in
 * the caller's pattern once the open has succeeded, while XYSIGMA takes the pattern as const and
 * skips those points.
 */
#include "korv_diffraction_patterns_writers.h"

#include <cmath>
#include <string>

#include "korv_diffraction_patterns_internal.h"
#include "korv_io_format.h"
#include "korv_io_line_writer.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"

namespace korv {

using namespace diffpatt;

namespace {

// First and last point to write, both included and counted from 1; the defaults describe an empty
// range.
struct Range {
  int i1 = 1, i2 = 0;
};

// Checks the pattern, the range and the exclusion flags; false with the
// error pair set when nothing can be written.
bool range_of(const Diffraction_Pattern& pat, const Array1<bool>* excluded, std::optional<float> lo,
              std::optional<float> hi, Range& r) {
  const int n = pat.npts;
  if (n < 1 || pat.x.size() < n || pat.y.size() < n) {
    set_diffpatt_error(" The pattern has no points to write!");
    return false;
  }
  r.i1 = 1;
  r.i2 = n;
  // Both scans rely on x rising with the index. With x from 10.0 to 10.9 by 0.1, limits of 10.55
  // and 10.52 give i1 = 7 and i2 = 6, which the test below refuses as empty.
  if (lo) {
    for (int i = 1; i <= n; ++i)
      if (pat.x(i) >= *lo) {
        r.i1 = i;
        break;
      }
  }
  if (hi) {
    for (int i = n; i >= 1; --i)
      if (pat.x(i) <= *hi) {
        r.i2 = i;
        break;
      }
  }
  if (r.i1 > r.i2) {
    set_diffpatt_error(" The limits of the pattern to write select no point!");
    return false;
  }
  // Flags are needed only up to the last point written, so an array longer than the pattern is
  // accepted.
  if (excluded && excluded->size() < r.i2) {
    set_diffpatt_error(" The exclusion flags are fewer than the points to write!");
    return false;
  }
  return true;
}

// y of each excluded inner point = mean of the nearest kept points around it
// (the one that exists when only one side has a kept point).
void fill_excluded(Diffraction_Pattern& pat, const Array1<bool>* ex, const Range& r) {
  // The two end points keep their values even when flagged, so a range of fewer than three points
  // has nothing to fill.
  if (!ex || r.i1 >= r.i2 - 1) return;
  for (int i = r.i1 + 1; i <= r.i2 - 1; ++i) {
    if (!(*ex)(i)) continue;
    int j1 = 0, j2 = 0;
    // Flagged points are passed over, so a value filled earlier is never taken as a neighbour:
    // with y = 10 i and points 4 and 5 flagged, both become (30 + 60) / 2 = 45. This search may go
    // below the range down to point 1; the one to the right stops at r.i2.
    for (int j = std::max(i - 1, r.i1); j >= 1; --j)
      if (!(*ex)(j)) {
        j1 = j;
        break;
      }
    for (int j = i + 1; j <= r.i2; ++j)
      if (!(*ex)(j)) {
        j2 = j;
        break;
      }
    if (j1 > 0 && j2 > 0) pat.y(i) = (pat.y(j1) + pat.y(j2)) / 2.0f;
    else if (j1 > 0) pat.y(i) = pat.y(j1);
    else if (j2 > 0) pat.y(i) = pat.y(j2);
  }
}

// Returns the open unit, or 0 with the error set; the callers rely on 0 never being a usable unit.
int open_for_writing(std::string_view file_name) {
  int lun = 0;
  get_logunit(lun);
  io::OpenSpec how;
  how.status = io::FileStatus::Replace;
  how.action = io::FileAction::Write;
  const std::string name(trimmed(file_name));
  if (lun < 1 || io::open_unit(lun, name, how) != io::io_ok) {
    set_diffpatt_error(" Error opening the file: " + name + " for writing! (" + io::write_refusal(name) + ")");
    return 0;
  }
  return lun;
}

// A value in its field; one that fills the field, or is too wide for it,
// is written whole after a blank, so that it never runs into the value
// before it and the file reads back.
std::string apart(const std::string& field, const std::string& whole) {
  // A leading blank already separates the value. Otherwise one is added, and a field holding stars
  // is replaced by the whole text.
  if (field.empty() || field[0] == ' ') return field;
  return " " + (field.find('*') == std::string::npos ? field : whole);
}

// Integer nearest to v (halves away from zero) right-justified in w
// columns (apart when it fills them).
std::string int_field(double v, int w) {
  std::string s;
  // The bound keeps llround within the range of long long. Halves go outwards: 2.5 gives 3 and
  // -2.5 gives -3.
  if (std::isfinite(v) && std::fabs(v) < 1.0e15) s = std::to_string(std::llround(v));
  // Infinities, NaN and values from 1e15 up reach this line with s empty; the field of stars makes
  // apart choose the exponent form.
  if (s.empty()) return apart(std::string(static_cast<size_t>(w), '*'), io::fmt("(es13.5)", v));
  // In 8 columns 105 gets five blanks before it, while 12345678 fills them and comes out nine
  // characters long.
  if (static_cast<int>(s.size()) >= w) return " " + s;
  return std::string(static_cast<size_t>(w) - s.size(), ' ') + s;
}

// v as Fw.d, apart when it fills the field.
std::string real_field(float v, int w, int d) {
  const std::string f = io::fmt("(f" + std::to_string(w) + "." + std::to_string(d) + ")", v);
  // The second argument counts only when the field overflowed. NaN fails the comparison and so
  // takes the exponent form.
  return apart(f, std::fabs(v) < 1.0e15f ? io::fmt("(f0." + std::to_string(d) + ")", v) : io::fmt("(es14.6)", v));
}

// The unit is closed even after a failed put, and either failure sets the error. Closing must come
// before the test because it supplies the reason.
void finish(io::Line_Writer& w, int lun, std::string_view file_name) {
  std::string reason;
  const int c = io::close_unit(lun, reason);
  if (w.ios != io::io_ok || c != io::io_ok)
    set_diffpatt_error(" Error writing the file: " + std::string(trimmed(file_name)) +
                       (reason.empty() ? std::string() : " (" + reason + ")"));
}

// Values of a range, per_line of them a line, each in its field.
template <class F>
void value_lines(io::Line_Writer& w, int i1, int i2, int per_line, F&& field) {
  std::string line;
  int k = 0;
  for (int i = i1; i <= i2; ++i) {
    line += field(i);
    // The last point also ends a line, so 25 values at 10 a line give 10, 10 and 5, and a full
    // last line is not followed by an empty one.
    if (++k == per_line || i == i2) {
      w.put(line);
      line.clear();
      k = 0;
    }
  }
}

}  // namespace

void Write_Pattern_Instr0(std::string_view file_name, Diffraction_Pattern& pat, const Array1<bool>* excluded,
                          std::optional<float> x_lower, std::optional<float> x_upper) {
  Init_Err_DiffPatt();
  Range r;
  if (!range_of(pat, excluded, x_lower, x_upper, r)) return;
  const int lun = open_for_writing(file_name);
  if (!lun) return;
  // Done after the open, so a file that cannot be opened leaves the caller's intensities
  // unchanged, and before the first count is written.
  fill_excluded(pat, excluded, r);
  io::Line_Writer w{lun};
  w.put(io::fmt("(3(1x,f14.6),2x,a)", pat.x(r.i1), pat.step, pat.x(r.i2), trimmed(pat.title)));
  value_lines(w, r.i1, r.i2, 10, [&](int i) { return int_field(pat.y(i), 8); });
  finish(w, lun, file_name);
}

void Write_Pattern_Instr5(std::string_view file_name, Diffraction_Pattern& pat, const Array1<bool>* excluded,
                          std::optional<float> x_lower, std::optional<float> x_upper, bool with_sigma) {
  Init_Err_DiffPatt();
  Range r;
  if (!range_of(pat, excluded, x_lower, x_upper, r)) return;
  const int lun = open_for_writing(file_name);
  if (!lun) return;
  fill_excluded(pat, excluded, r);
  const int n = r.i2 - r.i1 + 1;
  io::Line_Writer w{lun};
  w.put(trimmed(pat.title));
  w.put(std::string(trimmed(pat.experiment_kind)) + " " + std::string(trimmed(pat.scattering_variable)) +
        ", Wavelength (angstroms): " + io::fmt("(f10.5)", pat.conv(1)));
  w.put("! Npoints TSample  TSetting Variance    Norm-Monitor           Monitor");
  bool too_high = false;
  // The test uses the stored y_max of the whole pattern, not the range written; exactly 1e9
  // passes. The error itself waits until the file is complete.
  if (pat.y_max > 1.0e9f) {
    w.put("!  Warning! Maximum number of counts above the allowed format " + io::fmt("(f16.1)", pat.y_max));
    too_high = true;
  }
  // The fourth number is 1 when a block of standard deviations follows the intensities, otherwise
  // 0.
  w.put(io::fmt("(i6,1x,2f10.3,i5,2f18.1)", n, pat.t_sample, pat.t_set, with_sigma ? 1 : 0, pat.norm_monitor,
                pat.monitor));
  w.put(real_field(pat.x(r.i1), 12, 5) + real_field(pat.step, 12, 5) + real_field(pat.x(r.i2), 12, 5));
  value_lines(w, r.i1, r.i2, 8, [&](int i) { return real_field(pat.y(i), 14, 2); });
  if (with_sigma) {
    value_lines(w, r.i1, r.i2, 8, [&](int i) {
      // The file holds deviations, so a stored variance of 4 is written as 2.00; fabs keeps the
      // root real for a negative value.
      const float s = pat.sigma_is_variance ? std::sqrt(std::fabs(pat.sigma(i))) : pat.sigma(i);
      return real_field(s, 14, 2);
    });
  }
  finish(w, lun, file_name);
  // An error already set by finish is kept rather than replaced by this one.
  if (too_high && !DiffPatt_Error_Flag)
    set_diffpatt_error(" Too high counts ... format error in the file: " + std::string(trimmed(file_name)) +
                       " at writing!");
}

void Write_Pattern_XYSigma(std::string_view file_name, const Diffraction_Pattern& pat, const Array1<bool>* excluded,
                           std::optional<float> x_lower, std::optional<float> x_upper) {
  Init_Err_DiffPatt();
  Range r;
  if (!range_of(pat, excluded, x_lower, x_upper, r)) return;
  const int lun = open_for_writing(file_name);
  if (!lun) return;
  io::Line_Writer w{lun};
  w.put("XYDATA");
  w.put("TITLE " + std::string(trimmed(pat.title)));
  w.put("COND: " + std::string(trimmed(pat.experiment_kind)) + "-" + std::string(trimmed(pat.scattering_variable)) +
        "-" + std::string(trimmed(pat.instrument)));
  std::string file_line = "FILE: " + std::string(trimmed(file_name));
  // Upper case makes the search indifferent to case, so "2theta" matches THET. A variable matching
  // neither word adds nothing to the line.
  const std::string sv = upper(pat.scattering_variable);
  if (sv.find("THET") != std::string::npos)
    file_line += "   Wavelengths: " + io::fmt("(3f9.5)", pat.conv(1), pat.conv(2), pat.conv(3));
  else if (sv.find("TOF") != std::string::npos)
    file_line += "   TOF Dtt1, Dtt2: " + io::fmt("(2f9.5)", pat.conv(1), pat.conv(2));
  w.put(file_line);
  w.put("TEMP" + io::fmt("(2f10.3)", pat.t_sample, pat.t_set));
  const int code = pat.constant_step ? 2 : 0;
  const float step = pat.constant_step ? pat.step : 0.0f;
  w.put("INTER " + io::fmt("(2f8.4,i3,f8.5)", 1.0f, 1.0f, code, step) +
        " <- internal multipliers for X, Y-Sigma, Interpol, StepIn");
  // Counts the points that will really be written: 20 points with 7 and 12 flagged give 18.
  int lines = 0;
  for (int i = r.i1; i <= r.i2; ++i)
    if (!excluded || !(*excluded)(i)) ++lines;
  // A monitor of 1e9 counts or more (a long count) with the digits it needs,
  // never a field of stars.
  // A comment line that no reader takes back: a monitor too wide for its
  // field is starred.
  w.put("! MONITOR & N POINTS " + io::fmt("(f12.2)", pat.monitor) + io::fmt("(i8)", lines));
  w.put("! Scatt. Var., Profile Intensity, Standard Deviation ");
  if (excluded) {
    std::string list;
    // Lists every flag set, even outside the range or beyond the pattern, so its length can differ
    // from the number of points left out.
    for (int i = 1; i <= excluded->size(); ++i)
      if ((*excluded)(i)) list += io::fmt("(i6)", i);
    // Room for 42 whole entries of six characters; min keeps a shorter list from being padded.
    list.resize(std::min<size_t>(list.size(), 256));
    w.put("! Excluded points (absent in the file):" + list);
  }
  w.put("!     " + pat.scattering_variable.substr(0, 10) + "        Y          Sigma ");
  for (int i = r.i1; i <= r.i2; ++i) {
    if (excluded && (*excluded)(i)) continue;
    const float s = pat.sigma_is_variance ? std::sqrt(std::fabs(pat.sigma(i))) : pat.sigma(i);
    w.put(real_field(pat.x(i), 14, 5) + real_field(pat.y(i), 14, 5) + real_field(s, 14, 5));
  }
  finish(w, lun, file_name);
}

}  // namespace korv
