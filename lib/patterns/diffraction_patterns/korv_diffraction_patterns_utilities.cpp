/*
 * Works on a diffraction pattern already in memory: measures a peak width, merges several patterns
 * onto one grid, releases arrays, replaces isolated spikes, and builds a background by smoothing,
 * from nodes or from a polynomial. Refusals go through set_diffpatt_error, and callers must test
 * the shared error state. The width, merge, spike, smoothing and file-reading routines clear that
 * state on entry, while the two that take background values from arrays leave an earlier error
 * standing. Node backgrounds, from a file or from arrays, share first_index to find the starting
 * point and interpolate_nodes to fill the points after it. Array1 indices start at 1, those of the
 * std::vector work arrays at 0.
 */
#include "korv_diffraction_patterns_utilities.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "korv_diffraction_patterns_internal.h"
#include "korv_io_format.h"
#include "korv_io_line_writer.h"
#include "korv_io_units.h"
#include "korv_math_general.h"
#include "korv_string_utilities.h"

namespace korv {

using namespace diffpatt;

// Walks outward from the point located at x0 to the first point below half height on each side,
// then interpolates both crossings; the width is their distance in x. The height h and background
// b come from the caller and are not checked against the data. Each refusal sets the error and
// returns -1.
float Calc_FWHM_Peak(const Diffraction_Pattern& pat, float x0, float h, float b, std::optional<float> w) {
  Init_Err_DiffPatt();
  const int n = pat.npts;
  if (n < 2 || pat.x.size() < n || pat.y.size() < n) {
    set_diffpatt_error("A peak width needs a pattern of two points or more!");
    return -1.0f;
  }
  // Half height is taken above the background: h = 100 and b = 20 give 60, not 50.
  const float yh = (h - b) * 0.5f + b;
  const float s = pat.x(2) - pat.x(1);
  if (!(std::fabs(s) > 0.0f)) {
    set_diffpatt_error("The first two points of the pattern have the same x!");
    return -1.0f;
  }
  const float ww = w ? *w : 0.5f;
  // The window w, 0.5 in x by default, becomes a number of points by the first step alone: 0.5 at
  // a step of 0.02 is 25 points each way. On an unevenly spaced pattern the x range searched
  // therefore differs from w.
  const int r = checked_int(std::round(static_cast<double>(ww / s)));
  const int d = locate_r(pat.x, n, x0);
  if (d < 1 || d > n) {
    set_diffpatt_error("The index for X(i1) <= x < X(i1+1) was zero!");
    return -1.0f;
  }
  // A negative range (a negative window, or x descending) examines no
  // point.
  int i1 = 0, i2 = 0;
  // The search starts at the peak and stops at the nearest low point, so a further peak beyond
  // that dip does not widen the result. An index left at 0 means that side never fell below half
  // height.
  for (int i = d; i >= std::max(1, d - r); --i)
    if (pat.y(i) < yh) {
      i1 = i;
      break;
    }
  for (int i = d; i <= std::min(n, d + r); ++i)
    if (pat.y(i) < yh) {
      i2 = i;
      break;
    }
  // Besides catching a side that was not found, this keeps i1 + 1 and i2 - 1 inside the arrays for
  // the interpolation below.
  if (i1 < 1 || i2 < 1 || i1 >= n || i2 <= 1) {
    set_diffpatt_error("The peak does not fall below half height on both sides within the search window!");
    return -1.0f;
  }
  const float dl = pat.y(i1 + 1) - pat.y(i1);
  const float dr = pat.y(i2) - pat.y(i2 - 1);
  // Both differences are divisors in the next step.
  if (dl == 0.0f || dr == 0.0f) {
    set_diffpatt_error("A flank of the peak is flat at half height!");
    return -1.0f;
  }
  // Linear interpolation between the low point and its neighbour towards the peak: with (10.0, 40)
  // and (10.1, 80) and a half height of 60, the left crossing lies at 10.05.
  const float xl = pat.x(i1) + (pat.x(i1 + 1) - pat.x(i1)) * (yh - pat.y(i1)) / dl;
  const float xr = pat.x(i2 - 1) + (pat.x(i2) - pat.x(i2 - 1)) * (yh - pat.y(i2 - 1)) / dr;
  return xr - xl;
}

// Lays a grid over the joint range of the selected patterns with their smallest step, and averages
// at each grid point the splined, rescaled intensities of the patterns that reach it. The result
// is emptied before the inputs are read, so merged must not be an element of patterns. With n
// below 1 it stays empty and no error is set.
void Merge_Diffraction_Patterns(const Array1<Diffraction_Pattern>& patterns, int n, const Array1<bool>& selected,
                                Diffraction_Pattern& merged, std::optional<float> norm) {
  merged = Diffraction_Pattern{};
  Init_Err_DiffPatt();
  if (n < 1) return;
  n = std::min({n, patterns.size(), selected.size()});
  // Range, largest count and smallest step from the stored scalars.
  float x1 = diffpatt_huge, x2 = -diffpatt_huge, s = diffpatt_huge, ymax = -diffpatt_huge;
  // Starting from the lowest int lets the test below also catch the case where nothing is
  // selected.
  int nmax = std::numeric_limits<int>::min();
  for (int i = 1; i <= n; ++i) {
    if (!selected(i)) continue;
    const Diffraction_Pattern& p = patterns(i);
    x1 = std::min(x1, p.x_min);
    x2 = std::max(x2, p.x_max);
    nmax = std::max(nmax, p.npts);
    s = std::min(s, p.step);
    ymax = std::max(ymax, p.y_max);
  }
  if (nmax < 1) {
    set_diffpatt_error("Number of Points in the new Pattern was zero! ");
    return;
  }
  // The step divides the range further down, so one near zero has to be refused before the point
  // count is formed.
  if (std::fabs(s) <= 1.0e-5f) {
    set_diffpatt_error("Step size in the new Pattern was close to zero! ");
    return;
  }
  // Every selected pattern is checked before any spline is built: the end points are read
  // directly, sigma is read at each contributing point, and y_max is a divisor of the scale
  // factor.
  for (int i = 1; i <= n; ++i) {
    if (!selected(i)) continue;
    const Diffraction_Pattern& p = patterns(i);
    if (p.npts < 2 || p.x.size() < p.npts || p.y.size() < p.npts || p.sigma.size() < p.npts || !(p.y_max > 0.0f)) {
      set_diffpatt_error("A selected pattern has fewer than two points or no positive maximum!");
      return;
    }
  }
  // Indexed by pattern number; the entries of unselected patterns stay empty and are never read.
  std::vector<Array1<float>> d2(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) {
    if (!selected(i)) continue;
    const Diffraction_Pattern& p = patterns(i);
    d2[static_cast<size_t>(i - 1)] = Array1<float>(p.npts);
    second_derivative(p.x, p.y, p.npts, d2[static_cast<size_t>(i - 1)]);
  }
  // Both ends count: a range of 10 to 12 at step 0.5 gives 4 + 1 = 5 points. The count stays a
  // double until it has passed the limit, so a huge ratio is refused before it is converted to
  // int.
  const double count = std::round(static_cast<double>((x2 - x1) / s)) + 1.0;
  if (count > max_file_points) {
    set_diffpatt_error(" Error in Intensity file, more points than a pattern can hold (" +
                       std::to_string(max_file_points) + ")!");
    merged = Diffraction_Pattern{};
    return;
  }
  merged.npts = checked_int(count);
  if (merged.npts < 1 || !allocate_points(merged)) {
    if (!DiffPatt_Error_Flag) set_diffpatt_error("Number of Points in the new Pattern was zero! ");
    merged = Diffraction_Pattern{};  // no count without its points
    return;
  }
  // Each pattern is scaled so that its own maximum becomes this value; without norm that is the
  // largest maximum among the selected patterns.
  const float a = norm ? *norm : ymax;
  // A thousandth of a step of slack keeps rounding in x1 + (j - 1) * s from dropping a pattern at
  // its own first or last point.
  const float tol = 1.0e-3f * std::fabs(s);
  for (int j = 1; j <= merged.npts; ++j) {
    const float xj = x1 + static_cast<float>(j - 1) * s;
    merged.x(j) = xj;
    int m = 0;
    double ysum = 0.0, vsum = 0.0;
    for (int i = 1; i <= n; ++i) {
      if (!selected(i)) continue;
      const Diffraction_Pattern& p = patterns(i);
      const int np = p.npts;
      // No extrapolation: a pattern counts only inside its own range.
      if (xj < p.x(1) - tol || xj > p.x(np) + tol) continue;
      // The variance of the bracketing point, unscaled.
      const int k = std::clamp(locate_r(p.x, np, xj), 1, np);
      float yi = 0.0f;
      splint(p.x, p.y, d2[static_cast<size_t>(i - 1)], np, xj, yi);
      // With a = 1000, a pattern whose maximum is 500 has its intensities doubled.
      const float f = a / p.y_max;
      float v = p.sigma(k);
      // Sigma may hold standard deviations; these are squared so that only variances are summed.
      if (!p.sigma_is_variance) v *= v;
      ysum += static_cast<double>(f) * yi;
      vsum += v;
      ++m;
    }
    if (m > 0) {
      // The intensity is the plain mean of the m contributions, and the variances are summed and
      // divided by m squared: 100 and 300 from two patterns give 400 / 4 = 100.
      merged.y(j) = static_cast<float>(ysum / m);
      merged.sigma(j) = static_cast<float>(std::fabs(vsum) / (static_cast<double>(m) * m));
      merged.contributions(j) = m;
    } else {
      // A gap between the patterns gets zero intensity with sigma 1; the zero in contributions
      // tells it from a measured zero.
      merged.y(j) = 0.0f;
      merged.sigma(j) = 1.0f;
      merged.contributions(j) = 0;
    }
  }
  merged.monitor = a;
  // The limits come from the inputs, not from the grid. A range of 10 to 10.9 at step 0.5 rounds
  // to three points, so the last x is 11.0 while x_max is 10.9.
  merged.x_min = x1;
  merged.x_max = x2;
  merged.step = s;
  set_extremes(merged);
}

// DATA releases the calculated profile, background, sigma and status; DATAS does the same but
// keeps sigma; GRAPH releases only the profile and background, RIETV only the status. Another mode
// changes nothing, and x and y are kept throughout.
void Purge_Diffraction_Pattern(Diffraction_Pattern& pat, std::string_view mode) {
  const std::string m(trimmed(upper(mode)));
  const bool data = m == "DATA", datas = m == "DATAS", rietv = m == "RIETV", graph = m == "GRAPH";
  if (data || datas || graph) {
    // The size is tested beside the flag, so an array filled without its flag being set is
    // released too.
    if (pat.alloc_ycalc || pat.ycalc.size() > 0) {
      pat.ycalc = Array1<float>();
      pat.has_ycalc = pat.alloc_ycalc = false;
    }
    if (pat.alloc_background || pat.background.size() > 0) {
      pat.background = Array1<float>();
      pat.has_background = pat.alloc_background = false;
    }
  }
  if (data && (pat.alloc_sigma || pat.sigma.size() > 0)) {
    pat.sigma = Array1<float>();
    pat.has_sigma = pat.alloc_sigma = false;
  }
  if (data || datas || rietv) pat.status = Array1<int>();
}

// Replaces a point that stands far above both sides by the mean of its two neighbours, and returns
// the number replaced in count. The report is optional, and failing to write it does not stop the
// replacement.
void Replace_Noisy_Points(Diffraction_Pattern& pat, int& count, bool report) {
  Init_Err_DiffPatt();
  count = 0;
  const int n = pat.npts;
  if (n < 1 || pat.y.size() < n) {
    set_diffpatt_error("No Pattern points are defined");
    return;
  }
  io::Line_Writer out{-1};
  out.off = true;
  int lun = 0;
  if (report) {
    get_logunit(lun);
    io::OpenSpec how;
    how.status = io::FileStatus::Replace;
    how.action = io::FileAction::Write;
    if (lun >= 1 && io::open_unit(lun, "NoisyPoints.inf", how) == io::io_ok) {
      out.unit = lun;
      out.off = false;
    } else {
      // Only noted here; the error is set at the end, once the points have been replaced.
      out.ios = io::io_open_failed;
    }
    const char* head[] = {"",
                          "",
                          " => A Noisy point means the following:",
                          "",
                          "        NoMono .and. Iosci = .true. ",
                          "",
                          " where:",
                          "",
                          "     ci2 : counts at          left-left position",
                          "     ci1 : counts at               left position",
                          "     cc  : counts at            current position",
                          "     cd1 : counts at              right position",
                          "     cd2 : counts at              right position",
                          "     sc  : 8.0*sqrt((ci1+ci2+cd1+cd2)/4.0)",
                          "     dif1: cc -2.0*ci1+ci2",
                          "     dif2: cc -2.0*cd1+cd2",
                          "    Iosci: .not.(dif1 < sc .or. dif2 < sc)",
                          "   NoMono: Non monotonic ci2,ci1,cc,cd1,cd2",
                          "  cc(new): 0.5*(ci1+cd1)",
                          ""};
    if (!out.off) {
      out.put(" => Analysis of Noisy points of Pattern " + std::string(trimmed(pat.title)));
      for (const char* l : head) out.put(l);
    }
  }
  // Work goes on in a copy that is updated as it is scanned, so a replaced point already serves as
  // left neighbour, with its new value, for the next two points.
  std::vector<float> w(pat.y.begin(), pat.y.begin() + n);
  auto nint6 = [](float v) { return io::fmt("(i6)", static_cast<int>(std::fmin(std::fmax(std::round(v), -1.0e7f), 1.0e7f))); };
  // Two neighbours are needed on each side, so the two points at either end are never changed and
  // a pattern of fewer than five points has none to test.
  for (int j = 3; j <= n - 2; ++j) {
    const float ci2 = w[static_cast<size_t>(j - 3)], ci1 = w[static_cast<size_t>(j - 2)],
                cc = w[static_cast<size_t>(j - 1)], cd1 = w[static_cast<size_t>(j)], cd2 = w[static_cast<size_t>(j + 1)];
    if (ci2 <= 0.0f || ci1 <= 0.0f || cc <= 0.0f || cd1 <= 0.0f || cd2 <= 0.0f) continue;
    // A steady rise or fall through all five points is taken as the flank of a peak and left
    // alone.
    const bool up = ci2 < ci1 && ci1 < cc && cc < cd1 && cd1 < cd2;
    const bool down = ci2 > ci1 && ci1 > cc && cc > cd1 && cd1 > cd2;
    if (up || down) continue;
    const float sc = 8.0f * std::sqrt((ci1 + ci2 + cd1 + cd2) / 4.0f);
    const float dif1 = cc - 2.0f * ci1 + ci2, dif2 = cc - 2.0f * cd1 + cd2;
    // Both sides must exceed the threshold. Counts of 100, 100, 500, 100, 100 give sc = 8 *
    // sqrt(100) = 80 and dif1 = dif2 = 500 - 200 + 100 = 400, so 500 becomes 100.
    if (!(dif1 > sc && dif2 > sc)) continue;
    const float cnew = (ci1 + cd1) * 0.5f;
    if (!out.off)
      out.put("   Counts-left: " + nint6(ci2) + nint6(ci1) + " Counts: " + nint6(cc) + " (" + nint6(cnew) + ")" +
              " Counts-right: " + nint6(cd1) + nint6(cd2));
    ++count;
    w[static_cast<size_t>(j - 1)] = cnew;
  }
  if (!out.off) {
    out.put("");
    if (count == 0) out.put(" => No noisy points were found for this Pattern!");
    else if (count == 1) out.put(" => Only one noisy point was found for this Pattern!");
    else out.put(" => A " + io::fmt("(i3)", count) + " noisy points were found for this Pattern!");
    out.keep(io::close_unit(lun));
  }
  for (int i = 1; i <= n; ++i) pat.y(i) = w[static_cast<size_t>(i - 1)];
  // The points are replaced all the same; the report that could not be
  // written is said (an older one is left as it was).
  if (out.ios != io::io_ok) set_diffpatt_error(" => The file NoisyPoints.inf could not be written");
}

// Smooths the data between x1 and x2 over and over with a window of np points on each side, and
// after each pass cuts the result back to the measured value. Peaks wear down while the level
// between them stays. More passes or a wider window flatten broader features.
void Estimate_Pattern_Background(Diffraction_Pattern& pat, int niter, int np, std::optional<float> x1o,
                                 std::optional<float> x2o) {
  Init_Err_DiffPatt();
  const int n = pat.npts;
  if (n < 1 || pat.x.size() < n || pat.y.size() < n) {
    set_diffpatt_error("No Pattern points are defined");
    return;
  }
  if (np < 1) {
    set_diffpatt_error("The smoothing window needs at least one point on each side");
    return;
  }
  const float x1 = x1o ? *x1o : pat.x_min, x2 = x2o ? *x2o : pat.x_max;
  int e = 0;
  for (int i = 1; i <= n; ++i)
    if (pat.x(i) >= x1 && pat.x(i) <= x2) ++e;
  if (e < 1) {
    set_diffpatt_error("No background points was determined into the range");
    return;
  }
  const int i1 = std::fabs(x1 - pat.x_min) <= 1.0e-4f ? 1 : std::clamp(locate_r(pat.x, n, x1), 1, n);
  const int i2 = std::fabs(x2 - pat.x_max) <= 1.0e-4f ? n : std::clamp(locate_r(pat.x, n, x2), 1, n);
  if (i1 == i2) {
    set_diffpatt_error("Lower and Upper index for Xmin and Xmax are the same");
    return;
  }
  const int lo = std::min(i1, i2), hi = std::max(i1, i2);
  // The work arrays are sized by e, so the index span must hold precisely the points counted in
  // the range.
  if (hi - lo + 1 != e) {
    set_diffpatt_error("Error in total numbers of points into the defined range");
    return;
  }
  if (pat.background.size() < n) {
    set_diffpatt_error("The pattern has no background array");
    return;
  }
  // The e points sit between two margins of np copies of the end values, so that the window never
  // leaves the array: with np = 2 and e = 5 the size is 9 and the data take places 3 to 7.
  const int size = 2 * np + e;
  std::vector<float> A(static_cast<size_t>(size)), B(static_cast<size_t>(size));
  auto at = [](std::vector<float>& v, int i) -> float& { return v[static_cast<size_t>(i - 1)]; };
  for (int i = 1; i <= np; ++i) at(A, i) = pat.y(lo);
  for (int i = 1; i <= e; ++i) at(A, np + i) = pat.y(lo + i - 1);
  for (int i = np + e + 1; i <= size; ++i) at(A, i) = pat.y(hi);
  float sum = 0.0f;
  float low = pat.y(lo);
  for (int i = lo; i <= hi; ++i) {
    sum += pat.y(i);
    low = std::min(low, pat.y(i));
  }
  const float mean = sum / static_cast<float>(e);
  // Strong peaks are clipped before smoothing so that they spread less into their surroundings: a
  // mean of 50 and a lowest value of 20 give a limit of 110.
  const float limit = mean + 2.0f * (mean - low);
  for (float& a : A) a = std::min(a, limit);
  for (int it = 0; it < niter; ++it) {
    std::fill(B.begin(), B.end(), 0.0f);
    // Each new value is the mean of the 2 * np neighbours from the previous pass, without the
    // point itself; writing to B keeps values of this pass out of the sums.
    for (int k = -np; k <= np; ++k) {
      if (k == 0) continue;
      for (int j = np + 1; j <= np + e; ++j) at(B, j) += at(A, j + k);
    }
    for (int j = np + 1; j <= np + e; ++j) at(B, j) /= static_cast<float>(2 * np);
    // The comparison is with the measured value, not the clipped one, so the estimate never rises
    // above the data.
    for (int j = 1; j <= e; ++j) at(B, np + j) = std::min(pat.y(lo + j - 1), at(B, np + j));
    // The margins follow the new end values; left at the old ones they would pull the ends of the
    // range back in the next pass.
    for (int j = 1; j <= np; ++j) at(B, j) = at(B, np + 1);
    for (int j = np + e + 1; j <= size; ++j) at(B, j) = at(B, np + e);
    A.swap(B);
  }
  // Points outside the chosen range get a background of zero, whatever they held before.
  pat.background.fill(0.0f);
  for (int j = 1; j <= e; ++j) pat.background(lo + j - 1) = at(A, np + j);
}

namespace {

// The test for an empty line must come first, as it guards the access to l[0].
bool skipped_line(std::string_view l) { return trimmed(l).empty() || l[0] == '!' || l[0] == '#'; }

// A line that holds "!" or "#" counts as a background point only when it
// begins with two numbers (a point with a comment after it).
bool counted_line(std::string_view l) {
  if (skipped_line(l)) return false;
  if (l.find_first_of("!#") == std::string_view::npos) return true;
  float t[2];
  return read_reals(l, t, 2);
}

// Straight lines between the nodes (p(j), v(j)), j = 1..m, over points i0..npts.
void interpolate_nodes(Diffraction_Pattern& pat, const float* p, const float* v, int m, int i0) {
  int J = 2;
  for (int k = i0; k <= pat.npts; ++k) {
    for (int jj = J; jj <= m; ++jj) {
      if (p[jj - 1] - pat.x(k) > 0.0f) {
        const float dp = p[jj - 1] - p[jj - 2];
        // Nodes closer than 1e-4 are treated as a step and give the left value, which avoids a
        // near-zero divisor. Between (10, 100) and (20, 200) the slope is 10, so x = 12.5 gets
        // 125.
        const float slope = std::fabs(dp) > 1.0e-4f ? (v[jj - 1] - v[jj - 2]) / dp : 0.0f;
        pat.background(k) = v[jj - 2] + slope * (pat.x(k) - p[jj - 2]);
        J = jj - 1;
        break;
      }
    }
  }
}

// Index of the first point at or above position p0 (see Background_From_Points, step 1).
int first_index(const Diffraction_Pattern& pat, float p0) {
  int u = 0;
  if (pat.constant_step && pat.step > 0.0f) u = checked_int((p0 - pat.x_min) / pat.step + 1.5);
  else u = locate_r(pat.x, pat.npts, p0);
  // The index may lie beyond npts when p0 is past the pattern, so callers must limit their fill
  // and skip the interpolation then.
  return std::max(u, 1);
}

}  // namespace

// Reads the file twice, first to count the points and then to store them, and applies them by the
// first three letters of mode. POL takes the first column as polynomial coefficients, though each
// line still needs two numbers; INT takes position and value pairs as nodes. Once the unit is
// open, each way out has to close it.
void Read_Background_File(std::string_view file_name, std::string_view mode, Diffraction_Pattern& pat) {
  Init_Err_DiffPatt();
  const std::string name(trimmed(file_name));
  if (!io::file_exists(name)) return set_diffpatt_error(" The file " + name + " doesn't exist");
  int lun = 0;
  get_logunit(lun);
  io::OpenSpec how;
  how.status = io::FileStatus::Old;
  how.action = io::FileAction::Read;
  if (lun < 1 || io::open_unit(lun, name, how) != io::io_ok)
    return set_diffpatt_error(" Error opening the file: " + name);
  // The count leaves out blank lines and lines holding "!" or "#", except a
  // point with a comment after its two numbers, whose line is kept.
  Line_Source src(lun, 132);
  std::string line;
  int n = 0;
  while (src.next(line) == io::io_ok)
    if (counted_line(line)) ++n;
  io::rewind_unit(lun);
  src = Line_Source(lun, 132);
  std::vector<float> p, v;
  try {
    // One entry more than the points read leaves room for the node that INT may add at the end of
    // the pattern.
    p.resize(static_cast<size_t>(n) + 1);
    v.resize(static_cast<size_t>(n) + 1);
  } catch (const std::bad_alloc&) {
    io::close_unit(lun);
    return set_diffpatt_error(" Allocation error reading background points");
  }
  int k = 0;
  while (k < n && src.next(line) == io::io_ok) {
    if (skipped_line(line)) continue;
    float t[2];
    if (!read_reals(line, t, 2)) {
      io::close_unit(lun);
      return set_diffpatt_error(" Error reading background file!");
    }
    p[static_cast<size_t>(k)] = t[0];
    v[static_cast<size_t>(k)] = t[1];
    ++k;
  }
  const std::string m = upper(std::string(mode).substr(0, 3));
  if (m == "POL") {
    const int np = std::max(pat.npts, 0);
    if (pat.x.size() < np) {
      io::close_unit(lun);
      return set_diffpatt_error("No Pattern points are defined");
    }
    pat.background = Array1<float>(np, 0.0f);
    for (int i = 1; i <= np; ++i) {
      // The origin is fixed at 50 here: x = 75 gives t = 0.5, and coefficients 10 and 4 give 10 +
      // 4 * 0.5 = 12.
      const float t = pat.x(i) / 50.0f - 1.0f;
      float b = 0.0f;
      for (int j = 1; j <= n; ++j) {
        const float tp = static_cast<float>(std::pow(static_cast<double>(t), j - 1));
        b += p[static_cast<size_t>(j - 1)] * tp;
      }
      pat.background(i) = b;
    }
  } else if (m == "INT") {
    if (n < 1) {
      io::close_unit(lun);
      return set_diffpatt_error(" The background file holds no point to interpolate");
    }
    if (pat.npts < 1 || pat.x.size() < pat.npts) {
      io::close_unit(lun);
      return set_diffpatt_error("No Pattern points are defined");
    }
    if (pat.background.size() < pat.npts) pat.background = Array1<float>(pat.npts, 0.0f);
    const float d1 = p[0] - pat.x_min, dn = p[static_cast<size_t>(n - 1)] - pat.x_max;
    int u = 1;
    // When the pattern starts at or before the first node, the first value is held flat up to it.
    // Otherwise u stays 1 and the first points are interpolated between nodes directly.
    if (d1 >= 0.0f) {
      u = first_index(pat, p[0]);
      // A first point beyond the pattern fills its points up to npts only.
      for (int i = 1; i <= std::min(u, pat.npts); ++i) pat.background(i) = v[0];
    }
    int mm = n;
    // A last node at or before x_max is repeated there, so its value is carried on flat instead of
    // being extrapolated.
    if (dn <= 0.0f) {
      p[static_cast<size_t>(n)] = pat.x_max;
      v[static_cast<size_t>(n)] = v[static_cast<size_t>(n - 1)];
      mm = n + 1;
    }
    if (u <= pat.npts) interpolate_nodes(pat, p.data(), v.data(), mm, u);
  } else {
    io::close_unit(lun);
    return set_diffpatt_error(" Not a valid mode");
  }
  if (io::close_unit(lun) != io::io_ok) set_diffpatt_error(" Problems closing data file");
}

// Does for nodes in the caller's arrays what the INT mode does for a file. Entry n + 1 of both
// arrays is scratch space and may be overwritten, and the background array must already be
// allocated.
void Background_From_Points(Diffraction_Pattern& pat, Array1<float>& bg_values, Array1<float>& bg_positions, int n) {
  // The error pair is set on a refusal only; a caller's earlier error stays.
  if (n < 1 || bg_values.size() < n + 1 || bg_positions.size() < n + 1)
    return set_diffpatt_error(" Background points: n must be at least 1 and the arrays hold n + 1 entries");
  if (pat.npts < 1 || pat.x.size() < pat.npts || pat.background.size() < pat.npts)
    return set_diffpatt_error("No Pattern points are defined");
  int i0 = 1;
  if (bg_positions(1) >= pat.x_min) {
    i0 = first_index(pat, bg_positions(1));
    // A first background point beyond the pattern fills no further than npts.
    for (int i = 1; i <= std::min(i0, pat.npts); ++i) pat.background(i) = bg_values(1);
  }
  int m = n;
  if (bg_positions(n) <= pat.x_max) {
    bg_positions(n + 1) = pat.x_max;
    bg_values(n + 1) = bg_values(n);
    m = n + 1;
  }
  if (pat.npts < i0) return;
  interpolate_nodes(pat, bg_positions.data(), bg_values.data(), m, i0);
}

// Evaluates the sum of c(j) * t^(j-1) with t = x / origin - 1 into a newly made background array.
// With n below 1 the background is zero everywhere.
void Background_From_Polynomial(Diffraction_Pattern& pat, float origin, const Array1<float>& coefficients, int n) {
  // The error pair is set on a refusal only; a caller's earlier error stays.
  if (origin == 0.0f) return set_diffpatt_error(" The origin of the background polynomial is zero");
  if (n > coefficients.size()) return set_diffpatt_error(" Fewer polynomial coefficients than their number");
  const int np = std::max(pat.npts, 0);
  if (pat.x.size() < np) return set_diffpatt_error("No Pattern points are defined");
  pat.background = Array1<float>(np, 0.0f);
  for (int i = 1; i <= np; ++i) {
    const float t = pat.x(i) / origin - 1.0f;
    float b = 0.0f, tp = 1.0f;
    for (int j = 1; j <= n; ++j) {
      b += coefficients(j) * tp;
      // The power is carried from term to term: t = 0.5 with coefficients 10, 4, 8 adds 10, 2 and
      // 2, giving 14.
      tp *= t;
    }
    pat.background(i) = b;
  }
}

}  // namespace korv
