// Variance correction of a measured pattern from a table of the scattering
// variable.
#include "refine_variance_correction.h"

#include <cmath>

#include "korv_arrays.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_setup_files_internal.h"
#include "refine_file_codes.h"

namespace refine {

// Rescales the variances of one measured pattern in place, using a two-column table read from a
// .wgt file. The table is loaded into memory, its second column squared, and the result
// interpolated at the scattering variable computed for each pattern point; that value then sets
// the divisor applied to the point's variance. Any failure while finding, opening or parsing the
// table is reported through not_used and returns before a variance has been touched. Two optional
// check files record the effect.
std::string Variance_Check_Directory;

namespace {

using namespace setup;

constexpr int Listing_Unit = 7;
constexpr int Table_Unit = 43;
constexpr int Check2_Unit = 93;
constexpr int Check_Unit = 94;

void listing(std::string_view l) { io::write_line(Listing_Unit, l); }

void not_used(std::string_view first) {
  listing("");
  listing(first);
  listing(" => WARNING: corrected variances are not used!");
  listing("");
}

// Interval j of the ascending table x(1..m) with x(j) <= s <= x(j+1), by
// bisection; 0 when s lies outside [x(1), x(m)].
int interval(const korv::Array1<float>& x, int m, float s) {
  // The negated comparisons also reject a NaN s, which would pass a plain s < x(1) test. For x =
  // 10, 20, 30, 40 and s = 25, lo and hi go from 1, 4 to 2, 4 to 2, 3, giving 2. Since lo < hi
  // holds throughout, the caller can read x(j + 1) for a nonzero result.
  if (m < 2 || !(s >= x(1)) || !(s <= x(m))) return 0;
  int lo = 1, hi = m;
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    if (s >= x(mid)) lo = mid;
    else hi = mid;
  }
  return lo;
}

}  // namespace

void Apply_Variance_Correction(int p, int n, Job_Model_Type& job, Run_Arrays_Type& ra) {
  Refine_Pattern_Type& pat = job.Patterns(p);
  // A table named after the pattern's data file takes precedence over corr_var.wgt, which is only
  // the fallback.
  std::string name = std::string(korv::trimmed(pat.Data_File_Name)) + ".wgt";
  if (!io::file_exists(name)) {
    name = "corr_var.wgt";
    if (!io::file_exists(name)) {
      not_used(" => WARNING: File corr_var.wgt, for correcting variances, not found!");
      return;
    }
  }
  io::OpenSpec how;
  how.status = io::FileStatus::Old;
  how.action = io::FileAction::Read;
  if (io::open_unit(Table_Unit, name, how) != io::io_ok) {
    not_used(" => WARNING: error reading file => " + name);
    return;
  }
  Run_Inputs.push_back(name);
  Text_Lines t;
  load_unit(Table_Unit, t);
  std::string_view line;
  std::string header;
  if (next_line(t, line) == io::io_ok) header = std::string(line.substr(0, std::min<std::size_t>(line.size(), 120)));
  int kind = 0;
  float fact = 0.0f;
  {
    Field_Stream rec(t);
    std::string_view f;
    if (rec.next(f) != io::io_ok || !int_field(f, kind) || rec.next(f) != io::io_ok || !real_field(f, fact)) {
      not_used(" => WARNING: error reading file => " + name);
      return;
    }
  }
  listing("");
  listing(" => File for modifying variances => " + name);
  listing(" => Variances are modified according to Var= Var(statistics) - fact * corr ");
  listing("    Where corr is interpolated between the SQUARES of the given values");
  listing(" => Header: " + std::string(korv::trimmed(header)));
  io::write_fmt(Listing_Unit, "(a,f10.4)", "    Multiplier factor: ", fact);
  switch (kind) {
    case 0: listing("    Scattering variable: 2Theta "); break;
    case 1: listing("    Scattering variable: T.O.F. "); break;
    case 2: listing("    Scattering variable: s=1/d "); break;
    case 3: listing("    Scattering variable: Q= 2pi/d "); break;
    default: break;
  }
  const float a = kind == 2 || kind == 3 ? 0.0f : 1.0f;
  // Together a and b select the abscissa: s is either the pattern's own value (a = 1, b = 0) or
  // b/d (a = 0), with b = 2pi for Q.
  const float b = kind == 2 ? 1.0f : (kind == 3 ? 6.2831855f : 0.0f);

  // The table: every point line read, sized from the lines of the file (a
  // pattern of few points does not cut the table short).
  const int cap = std::max(n, 0);
  // Clamping t.next keeps the unsigned subtraction from wrapping round.
  const int lines_left = static_cast<int>(t.lines.size() - std::min(t.next, t.lines.size()));
  korv::Array1<float> x(lines_left), y(lines_left), corr(cap);
  int m = 0;
  // The first line without two readable numbers ends the table; points before it are kept.
  while (m < lines_left && next_line(t, line) == io::io_ok) {
    std::string_view f[2];
    int got = 0;
    float v[2] = {};
    if (line_fields(line, 2, f, got) != io::io_ok || got < 2 || !real_field(f[0], v[0]) || !real_field(f[1], v[1]))
      break;
    ++m;
    x(m) = v[0];
    y(m) = v[1] * v[1];
  }
  if (m < 5) {
    not_used(" => WARNING: too small number of points in file => " + name);
    return;
  }

  // Bounds the loops by both the size of corr and the first extent of VAR.
  const int npts = std::min(cap, ra.VAR.extent(1));
  if (pat.Uni == 0 || pat.Uni == 1) {
    const float zero = pat.Pattern_Values(1);
    const float lambda = pat.Pattern_Lambda(1);
    for (int i = 1; i <= npts; ++i) {
      const float xi = ra.TXV(i, p);
      float s;
      if (pat.Uni == 0) {
        // Dividing by 114.59156 (360/pi) halves the angle and converts it to radians: 60 degrees
        // becomes 0.5236.
        const float theta = (xi - zero) / 114.59156f;
        s = a * xi + (b != 0.0f && lambda != 0.0f ? b * 2.0f * std::sin(theta) / lambda : 0.0f);
      } else {
        s = a * xi + (b != 0.0f && xi != 0.0f ? b * pat.Dtt1 / xi : 0.0f);
      }
      const int j = interval(x, m, s);
      // Points outside the table are not extrapolated; corr(i) keeps its initial value.
      if (j == 0) continue;
      const float dx = x(j + 1) - x(j);
      // Linear in the squares: between y = 4 at x = 10 and y = 16 at x = 20, s = 15 gives 10. A
      // zero-width interval from duplicate abscissas takes y(j), avoiding a division by zero.
      corr(i) = dx != 0.0f ? y(j) + (y(j + 1) - y(j)) * (s - x(j)) / dx : y(j);
    }
  }

  const std::string dir = Variance_Check_Directory;
  const bool check2 = Open_Run_Output(Check2_Unit, dir + "test_var2.xy");
  const bool check = Open_Run_Output(Check_Unit, dir + "test_var.xy");
  // Must run before the update loop below, because it reports on the uncorrected variances.
  if (check2) {
    for (int i = 1; i <= npts; ++i) {
      if (!(corr(i) > 0.0f)) continue;
      const float fc = fact * corr(i);
      const float d = ra.VAR(i, p) - fc;
      const float ratio = fc != 0.0f ? ra.VAR(i, p) / fc : 0.0f;
      io::write_fmt(Check2_Unit, "(3f20.5)", d, ra.TXV(i, p), ratio);
    }
    Close_Run_Unit(Check2_Unit);
  }
  for (int i = 1; i <= npts; ++i) {
    const float old = ra.VAR(i, p);
    // A zero corr(i) leaves the variance unchanged, while 3.0e7 halves it; fabs keeps the divisor
    // at 1 or more.
    const float v = old / (1.0f + std::fabs(corr(i)) / 3.0e7f);
    if (check) io::write_fmt(Check_Unit, "(4f20.5)", ra.TXV(i, p), old, corr(i), v);
    ra.VAR(i, p) = v;
  }
  if (check) Close_Run_Unit(Check_Unit);
}

}  // namespace refine
