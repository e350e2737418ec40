// The refinement of layerfault: observed data, cost function and fit.
#include "layerfault_fit.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_general.h"
#include "korv_optimization_lsq.h"
#include "korv_reflections_utilities.h"
#include "korv_text.h"
#include "layerfault_engine_state.h"
#include "layerfault_load.h"
#include "layerfault_model.h"
#include "layerfault_powder.h"
#include "layerfault_run.h"
#include "layerfault_stacking.h"
#include "layerfault_streaks.h"
#include "layerfault_writer.h"

namespace layerfault {

// State shared by the steps of a refinement. read_observed_data fills the observed pattern and
// sizes work, classify_refined_items sets the kinds, and RUN_REFINEMENT enters the start values.
// LM_COST receives only the parameter vector from the optimizer, so whatever must last from one
// evaluation to the next lives here.
Fit_State fit;

namespace {

void console(const std::string& text) { korv::io::write_line(korv::io::stdout_unit, text); }

// Without a connected listing unit the text is dropped, so callers need not test for a listing
// file.
void listing(const std::string& text) {
  if (korv::io::unit_connected(OUT_UNIT)) korv::io::write_line(OUT_UNIT, text);
}

std::string trim(std::string_view s) { return std::string(korv::trimmed(s)); }

// Variance of point p of a pattern (the square of the deviation when the
// reader kept deviations); a variance that is not positive counts as 1.
double variance(const korv::Diffraction_Pattern& pat, int p) {
  // A point beyond the end of sigma starts from 0 and so gets weight 1 as well; a stored deviation
  // of 0.5 gives the variance 0.25. The positive result is what allows CALC_RESIDUALS to divide by
  // its root.
  double v = pat.sigma.size() >= p ? pat.sigma(p) : 0.0;
  if (!pat.sigma_is_variance) v *= v;
  return v > 0.0 ? v : 1.0;
}

// Both ends of a region belong to it: with 30 to 35.5 a point at exactly 35.5 is excluded. x must
// be in the units of the pattern's abscissa.
bool excluded(double x) {
  const StackingModel& m = model;
  for (int k = 1; k <= m.n_excluded; ++k)
    if (m.excluded_low(k) <= x && x <= m.excluded_high(k)) return true;
  return false;
}

// The observed points lie on the calculated grid (no interpolation needed).
bool on_grid() {
  const StackingModel& m = model;
  const korv::Diffraction_Pattern& o = fit.obs_pattern;
  // The range and step of a streak calculation are taken from the observed points, so the two
  // grids agree.
  if (m.exp_streak) return true;
  // Aberrations move the angle at which the spectrum is needed, so interpolation is required even
  // when the grids agree.
  if (flts.aberrations_on || o.npts != engine.n_points) return false;
  for (int p = 1; p <= o.npts; ++p) {
    const double g = m.th2_min_deg + (p - 1) * static_cast<double>(m.step_2th_deg);
    // A point may lie off the grid by one hundredth of the step: 0.0002 degrees for a step of
    // 0.02.
    if (std::fabs(o.x(p) - g) > 0.01 * m.step_2th_deg) return false;
  }
  return true;
}

// Copies the model's streak tables into the engine.
void load_streaks() {
  const StackingModel& m = model;
  Engine_State& e = engine;
  // The count is set before the tables are filled.
  SET_STREAK_COUNT(m.n_streaks);
  for (int s = 1; s <= m.n_streaks; ++s) {
    e.h_streak(s) = m.h_streak(s);
    e.k_streak(s) = m.k_streak(s);
    e.l0_streak(s) = m.l0_streak(s);
    e.l1_streak(s) = m.l1_streak(s);
    e.dl_streak(s) = m.dl_streak(s);
    e.streak_start(s) = m.streak_start(s);
  }
  // The entry after the last streak marks the end, so the length of streak s is streak_start(s +
  // 1) minus streak_start(s).
  e.streak_start(m.n_streaks + 1) = m.streak_start(m.n_streaks + 1);
  e.adapt_quad = m.adapt_quad;
}

// Reads one pattern file; false with the reader's message.
bool read_pattern(const std::string& name, korv::Diffraction_Pattern& pat) {
  korv::Read_Pattern_File(name, pat, trim(model.pattern_format));
  // The reader reports through global flags, which are read right after the call.
  if (korv::DiffPatt_Error_Flag) {
    console(" " + trim(korv::DiffPatt_Error_Message));
    console(" => ERROR: the observed pattern " + name + " cannot be read");
    return false;
  }
  // The callers divide the range by the number of points minus one to get the step, so a single
  // point is not enough.
  if (pat.npts < 2) {
    console(" => ERROR: the observed pattern " + name + " has fewer than two points");
    return false;
  }
  return true;
}

// Whitespace-separated numbers of a text file, at most `limit`.
std::vector<double> file_numbers(const std::string& name, size_t limit, bool& opened, int skip_lines = 0) {
  // Commas count as blanks. A word that is not a number ends its own line, and reading goes on
  // with the next: "1,2 abc 3" yields 1 and 2.
  std::vector<double> v;
  std::istringstream in;
  korv::io::open_text_stream(name, in);
  opened = static_cast<bool>(in);
  std::string line;
  for (int k = 0; k < skip_lines && std::getline(in, line); ++k) {
  }
  while (v.size() < limit && std::getline(in, line)) {
    std::replace(line.begin(), line.end(), ',', ' ');
    std::istringstream words(line);
    double x;
    while (v.size() < limit && words >> x) v.push_back(x);
  }
  return v;
}

}  // namespace

// Turns the list of refined items into flags that tell RECALC_PATTERN which preparation steps to
// repeat. Flags are set here and not cleared, so fit.kinds must start out empty. Scale, background
// and other groups set no flag because they do not enter the engine's preparation.
void classify_refined_items() {
  const StackingModel& m = model;
  Refine_Kinds& k = fit.kinds;
  for (int L = 1; L <= m.n_refined; ++L) {
    const int slot = m.ref_slot(L);
    switch (m.ref_group(L)) {
      case 1:
        // The range test relies on the cell slots being numbered consecutively from G_CELL_A to
        // G_CELL_GAMMA.
        if (slot >= G_CELL_A && slot <= G_CELL_GAMMA) k.refine_cell = k.refine_struct = true;
        if (slot == G_DIAM_A || slot == G_DIAM_B) k.width = k.refine_struct = true;
        if (slot == G_NUM_LAYERS) k.refine_num = k.refine_struct = true;
        break;
      case 2:  // x, y, z, Biso, Occ
        if (slot <= 3) k.refine_pos = true;
        if (slot == 4) k.refine_biso = true;
        // An occupancy, slot 5, sets none of the flags.
        if (slot <= 4) k.refine_struct = true;
        break;
      case 3:
        k.refine_trans = k.refine_struct = true;
        // Only the first slot, the probability alpha, makes the layer probabilities out of date;
        // the other slots of a transition leave them valid.
        if (slot == 1) k.refine_alpha = true;
        break;
      default:
        break;
    }
  }
}

int WORD_LEN(const std::string& text) {
  // The length runs to the first blank: "LMA run" gives 3, and a text that begins with a blank
  // gives 0. Without a blank it is the whole text.
  const size_t blank = text.find(' ');
  if (blank != std::string::npos) return static_cast<int>(blank);
  return korv::len_trim(text);
}

// Loads the observed data, then the background file and the background patterns, which need the
// number of observed points. It also sets the calculation range in the model, so it has to run
// before the first RECALC_PATTERN. It returns false after a message on the screen, and what was
// stored until then stays.
bool read_observed_data() {
  StackingModel& m = model;
  Engine_State& e = engine;
  korv::Diffraction_Pattern& o = fit.obs_pattern;
  console(" => Reading Pattern file=" + trim(m.pattern_file));
  if (m.exp_streak) {
    fit.streak_patterns = korv::Array1<korv::Diffraction_Pattern>(m.n_streaks);
    fit.streak_points = korv::Array1<int>(m.n_streaks, 0);
    int total = 0;
    for (int k = 1; k <= m.n_streaks; ++k) {
      korv::Diffraction_Pattern& s = fit.streak_patterns(k);
      if (!read_pattern(trim(m.streak_file(k)), s)) return false;
      // The range comes from the streak's own end points and the step is the mean one: 101 points
      // from 1.0 to 2.0 give 0.01.
      m.l0_streak(k) = s.x(1);
      m.l1_streak(k) = s.x(s.npts);
      m.dl_streak(k) = (static_cast<double>(s.x(s.npts)) - s.x(1)) / (s.npts - 1);
      const int expected = nint((m.l1_streak(k) - m.l0_streak(k)) / m.dl_streak(k) + 1.0);
      if (expected != s.npts) {
        console(korv::io::fmt("(a,i3,a,i6,a,i6,a)", " => ERROR: streak", k, " has", s.npts, " points, its range and step give",
                              expected, ": the steps must be equal"));
        return false;
      }
      fit.streak_points(k) = s.npts;
      // The streaks lie end to end in one spectrum: lengths of 101 and 51 give starts 1 and 102
      // and the end mark 153.
      m.streak_start(k) = total + 1;
      total += s.npts;
    }
    m.streak_start(m.n_streaks + 1) = total + 1;
    // The limit applies to all streaks together, since they share one spectrum array.
    if (total > MAX_SPECTRUM) {
      console(" => ERROR: the observed streaks hold more points than the engine can calculate");
      return false;
    }
    // The joined pattern follows the order of streak_start, so its point p corresponds to point p
    // of the calculated spectrum.
    o = korv::Diffraction_Pattern{};
    korv::Allocate_Diffraction_Pattern(o, total);
    int p = 0;
    for (int k = 1; k <= m.n_streaks; ++k) {
      const korv::Diffraction_Pattern& s = fit.streak_patterns(k);
      for (int q = 1; q <= s.npts; ++q) {
        ++p;
        o.x(p) = s.x(q);
        o.y(p) = s.y(q);
        o.sigma(p) = static_cast<float>(variance(s, q));
      }
    }
    // variance() has already squared any deviations; without this flag it would square them again,
    // turning 4 into 16.
    o.sigma_is_variance = true;
    m.n_spec_points = total;
    load_streaks();
  } else {
    if (!read_pattern(trim(m.pattern_file), o)) return false;
    // Three zeros stand for a range not given, and the observed one is taken. A range from the
    // input is kept, and on_grid decides later whether to interpolate.
    if (m.th2_min <= 1e-7 && m.th2_max <= 1e-7 && m.d_theta <= 1e-7) {
      m.th2_min_deg = o.x(1);
      m.th2_max_deg = o.x(o.npts);
      m.step_2th_deg = (o.x(o.npts) - o.x(1)) / static_cast<float>(o.npts - 1);
      m.th2_min = m.th2_min_deg * e.deg2rad;
      m.th2_max = m.th2_max_deg * e.deg2rad;
      // d_theta is a step in theta and therefore half the 2theta step: 0.02 degrees becomes 0.01
      // degrees, or 0.0001745 radians.
      m.d_theta = m.step_2th_deg * e.deg2rad * 0.5;
      // Both end points count: 10 to 120 degrees in steps of 0.01 are 11001 points.
      m.n_spec_points = nint((m.th2_max_deg - m.th2_min_deg) / m.step_2th_deg + 1.0f);
      // The engine has its own copies of the range, which must agree with the model's.
      e.th2_min = m.th2_min;
      e.th2_max = m.th2_max;
      e.d_theta = m.d_theta;
    }
  }
  if (m.bgr_inter) {
    console(" => Reading Background file=" + trim(m.background_file));
    korv::Read_Background_File(trim(m.background_file), trim(m.background_mode), o);
    if (korv::DiffPatt_Error_Flag) {
      console(" " + trim(korv::DiffPatt_Error_Message));
      console(" => ERROR: the background file " + trim(m.background_file) + " cannot be read");
      return false;
    }
  }
  // Zeros stand in for a missing background, so CALC_RESIDUALS can add it without a test; an array
  // long enough is kept as read.
  if (o.background.size() < o.npts) o.background = korv::Array1<float>(o.npts, 0.0f);
  if (o.ycalc.size() < o.npts) o.ycalc = korv::Array1<float>(o.npts, 0.0f);
  if (m.n_bgr_patt >= 1) {
    fit.bgr_pattern = korv::Array2<float>(o.npts, m.n_bgr_patt, 0.0f);
    if (!READ_BGR_PATTERNS()) return false;
  }
  fit.work = korv::Array1<double>(o.npts, 0.0);
  return true;
}

// Works in two passes: the first counts the lines of the reflection files to size the shared
// arrays, the second reads intensities and reflections. fit.bgr_pattern must already be allocated
// for the observed points, and the intensities are matched to those points by position, not by
// angle.
bool READ_BGR_PATTERNS() {
  const StackingModel& m = model;
  const int npts = fit.obs_pattern.npts;
  if (m.n_bgr_patt < 1) return true;
  int max_refl_lines = 0;
  bool any_hkl = false;
  std::vector<int> lines(static_cast<size_t>(m.n_bgr_patt) + 1, 0);
  for (int l = 1; l <= m.n_bgr_patt; ++l) {
    const std::string hkl = trim(m.bgr_hkl_file(l));
    if (hkl.empty()) continue;
    any_hkl = true;
    // An empty reason means the file may be read; otherwise the reason goes into the message.
    if (const std::string why = korv::io::input_file_refusal(hkl); !why.empty()) {
      console(" => ERROR: the reflection file " + hkl + " of background pattern " + std::to_string(l) +
              " cannot be read: " + why);
      return false;
    }
    std::istringstream in;
    korv::io::open_text_stream(hkl, in);
    if (!in) {
      console(" => ERROR: the reflection file " + hkl + " of background pattern " + std::to_string(l) + " cannot be opened");
      return false;
    }
    std::string s;
    int n = 0;
    while (std::getline(in, s)) ++n;
    lines[static_cast<size_t>(l)] = n;
    // One array serves all patterns, so the longest file sets its length.
    max_refl_lines = std::max(max_refl_lines, n);
  }
  // With no reflection file at all these arrays stay unallocated; WRITE_PRF_FILE tests bgr_n_refl
  // for that.
  if (any_hkl) {
    fit.bgr_n_refl = korv::Array1<int>(m.n_bgr_patt, 0);
    fit.bgr_hkl = korv::Array3<int>(3, std::max(1, max_refl_lines), m.n_bgr_patt, 0);
    fit.bgr_refl_pos = korv::Array2<float>(std::max(1, max_refl_lines), m.n_bgr_patt, 0.0f);
  }
  for (int l = 1; l <= m.n_bgr_patt; ++l) {
    const std::string name = trim(m.bgr_file(l));
    if (const std::string why = korv::io::input_file_refusal(name); !why.empty()) {
      console(" => ERROR: the background pattern " + name + " cannot be read: " + why);
      return false;
    }
    bool opened = false;
    // Reading stops at three numbers more than the observed points, so further intensities in the
    // file are ignored.
    const std::vector<double> v = file_numbers(name, static_cast<size_t>(npts) + 3, opened);
    if (!opened) {
      console(" => ERROR: the background pattern " + name + " cannot be opened");
      return false;
    }
    // For 1000 observed points the file must hold at least 1003 numbers.
    if (static_cast<int>(v.size()) < npts + 3) {
      console(" => ERROR: the background pattern " + name + " holds " + std::to_string(std::max<int>(0, int(v.size()) - 3)) +
              " intensities; the observed pattern has " + std::to_string(npts) + " points");
      return false;
    }
    // The first three numbers are passed over: point 1 takes v[3], the fourth number of the file.
    for (int p = 1; p <= npts; ++p) fit.bgr_pattern(p, l) = static_cast<float>(v[static_cast<size_t>(p + 2)]);
    const std::string hkl = trim(m.bgr_hkl_file(l));
    if (!any_hkl || hkl.empty()) continue;
    // The first three lines are headings, so a file of 20 lines holds at most 17 reflections.
    const int n_refl = std::max(0, lines[static_cast<size_t>(l)] - 3);
    std::istringstream in;
    korv::io::open_text_stream(hkl, in);
    std::string s;
    for (int k = 0; k < 3; ++k) std::getline(in, s);
    int r = 0;
    while (r < n_refl && std::getline(in, s)) {
      std::replace(s.begin(), s.end(), ',', ' ');
      std::istringstream words(s);
      int h = 0, k = 0, ll = 0, unused = 0;
      double unused_real = 0.0, pos = 0.0;
      // Six values are required: the indices, two that are not kept, and the position. A line
      // without them, a blank one included, ends the read with an error.
      if (!(words >> h >> k >> ll >> unused >> unused_real >> pos)) {
        console(" => ERROR: line " + std::to_string(r + 4) + " of the reflection file " + hkl + " cannot be read");
        return false;
      }
      ++r;
      fit.bgr_hkl(1, r, l) = h;
      fit.bgr_hkl(2, r, l) = k;
      fit.bgr_hkl(3, r, l) = ll;
      fit.bgr_refl_pos(r, l) = static_cast<float>(pos);
    }
    fit.bgr_n_refl(l) = r;
  }
  return true;
}

// Enters the item values into the model and engine, repeats the preparation steps they affect, and
// leaves the calculated intensities at the observed points in fit.work. The steps run from
// probabilities through sequence and metric to the stacking set-up. On failure fit.work keeps its
// earlier contents, so callers must test ok.
void RECALC_PATTERN(const korv::Array1<float>& values, bool& ok) {
  const StackingModel& m = model;
  Engine_State& e = engine;
  const Refine_Kinds& k = fit.kinds;
  // Until LM_COST has completed one full evaluation every step runs, whatever is refined, because
  // nothing has been prepared before.
  const bool first = fit.n_full_evals == 0;
  APPLY_REFINED_VALUES(values);
  ok = true;
  if (k.refine_alpha || first) ok = GET_G();
  if (ok && m.generate_sequence && (k.refine_alpha || k.refine_num || first)) {
    // A new sequence of the drawn places, drawn alike at every evaluation.
    for (int p = 1; p <= MAX_SEQUENCE; ++p)
      if (e.layer_seq_drawn(p)) {
        e.layer_seq(p) = 0;
        e.layer_seq_drawn(p) = false;
      }
    ok = GETLAY(1);
  }
  if (ok && (k.refine_cell || first)) SET_RECIP_METRIC();
  if (ok && first) SET_LAYER_FACTORS();
  // The stacking set-up follows what it is made of: positions and
  // occupancies alone change only the spectrum.
  if (ok && (k.refine_trans || k.refine_cell || k.refine_alpha || k.refine_num || k.refine_biso || k.width || first))
    OPTIMZ(ok);
  if (!ok) return;
  if (m.exp_streak)
    CALC_STREAK(ok);
  else
    GOSPEC(ok);
  if (!ok) return;
  // The direct copy is valid only when point p means the same angle in both arrays; otherwise the
  // spectrum is splined.
  if (on_grid()) {
    for (int p = 1; p <= fit.obs_pattern.npts; ++p) fit.work(p) = e.broad_spectrum(p);
  } else {
    INTERPOLATE_SPECTRUM();
  }
}

// Fits a spline to the calculated spectrum and evaluates it at each observed angle after
// correcting that angle for the zero shift and the two aberration terms. The result goes to
// fit.work.
void INTERPOLATE_SPECTRUM() {
  const StackingModel& m = model;
  const Engine_State& e = engine;
  const int n = e.n_points;
  // The buffers are kept between evaluations and replaced only when the number of grid points
  // changes.
  if (fit.grid.size() != n) {
    fit.grid = korv::Array1<float>(n, 0.0f);
    fit.grid_values = korv::Array1<float>(n, 0.0f);
    fit.grid_second = korv::Array1<float>(n, 0.0f);
  }
  for (int i = 1; i <= n; ++i) {
    fit.grid(i) = m.th2_min_deg + static_cast<float>(i - 1) * m.step_2th_deg;
    fit.grid_values(i) = static_cast<float>(e.broad_spectrum(i));
  }
  korv::spline(fit.grid, fit.grid_values, n, 1.0e35f, 1.0e35f, fit.grid_second);
  const korv::Diffraction_Pattern& o = fit.obs_pattern;
  const double d2r = e.deg2rad;
  for (int p = 1; p <= o.npts; ++p) {
    const double t = o.x(p);
    // t is 2theta in degrees, so the cosine term uses theta and the sine term 2theta. With t = 60,
    // zero shift 0.02, sycos 0.1 and sysin 0 the spectrum is read at 60 - 0.02 - 0.0866 = 59.8934.
    const double at = t - m.zero_shift - m.sycos * std::cos(0.5 * t * d2r) - m.sysin * std::sin(t * d2r);
    float y = 0.0f;
    korv::splint(fit.grid, fit.grid_values, fit.grid_second, n, static_cast<float>(at), y);
    fit.work(p) = y;
  }
}

double chebyshev_background(double x, double xa, double xb) {
  const StackingModel& m = model;
  if (m.n_cheb < 1) return 0.0;
  // Maps xa to -1 and xb to 1. The clamp keeps rounding at the ends from leaving the domain of
  // acos; xa and xb must differ.
  const double t = std::clamp((2.0 * x - (xa + xb)) / (xb - xa), -1.0, 1.0);
  const double theta = std::acos(t);
  double b = m.cheb_coeff(1);
  // The polynomial of order k - 1 is cos((k - 1) theta). For x = 85 between 10 and 110, t is 0.5
  // and theta 60 degrees, so the second and third coefficients are weighted with 0.5 and -0.5.
  for (int k = 2; k <= m.n_cheb; ++k) b += m.cheb_coeff(k) * std::cos((k - 1) * theta);
  return b;
}

// Turns fit.work into the calculated profile with scale and backgrounds, then into weighted
// residuals and the two agreement figures. RECALC_PATTERN must have filled fit.work first, and
// fvec must hold pattern.npts elements.
void CALC_RESIDUALS(korv::Diffraction_Pattern& pattern, korv::Array1<float>& fvec, float& chi2, float& r_factor) {
  const StackingModel& m = model;
  const double s = m.scale_factor;
  const int npts = pattern.npts;
  pattern.scale = static_cast<float>(s);
  double a0 = 0.0;
  for (int p = 1; p <= npts; ++p) {
    const double c = fit.work(p);
    // A streak is fitted on the scale log10 + 20; intensities below 1e-7
    // count as 1e-7, as in a simulated streak.
    pattern.ycalc(p) = static_cast<float>(m.exp_streak ? s * (std::log10(std::max(c, 1.0e-7)) + 20.0)
                                                       : s * c + pattern.background(p));
    a0 += c;
  }
  a0 *= s;
  // The polynomial needs two different end points, hence more than one point.
  if (m.bgr_cheb && npts > 1) {
    const double xa = pattern.x(1), xb = pattern.x(npts);
    for (int p = 1; p <= npts; ++p) pattern.ycalc(p) += static_cast<float>(chebyshev_background(pattern.x(p), xa, xb));
  }
  double total = a0;
  std::vector<double> area(static_cast<size_t>(m.n_bgr_patt) + 1, 0.0);
  for (int j = 1; j <= m.n_bgr_patt; ++j) {
    double sum = 0.0;
    for (int p = 1; p <= npts; ++p) {
      sum += fit.bgr_pattern(p, j);
      pattern.ycalc(p) += m.bgr_scale(j) * fit.bgr_pattern(p, j);
    }
    // A background pattern counts as a phase with its scaled sum as area; the point background and
    // the polynomial do not enter the total.
    area[static_cast<size_t>(j)] = m.bgr_scale(j) * sum;
    total += area[static_cast<size_t>(j)];
  }
  for (int j = 1; j <= m.n_bgr_patt; ++j)
    fit.phase_percent(j) = total != 0.0 ? static_cast<float>(100.0 * area[static_cast<size_t>(j)] / total) : 0.0f;
  // Element 17 takes the share of the main phase. Sums of 300 for it and 100 for one background
  // pattern give 75 and 25 percent; with a total of zero the main phase gets 100.
  fit.phase_percent(17) = total != 0.0 ? static_cast<float>(100.0 * a0 / total) : 100.0f;

  double sd = 0.0, sw = 0.0, sy = 0.0;
  for (int p = 1; p <= npts; ++p) {
    // An excluded point keeps a zero residual instead of being removed, so the vector has the same
    // length at every call.
    fvec(p) = 0.0f;
    if (excluded(pattern.x(p))) continue;
    const double d = pattern.y(p) - pattern.ycalc(p);
    // Observed 110 against calculated 100 with variance 25 gives the residual 2, which adds 4 to
    // the sum for chi2 and 10 to the one for the R factor.
    fvec(p) = static_cast<float>(d / std::sqrt(variance(pattern, p)));
    sd += std::fabs(d);
    sw += static_cast<double>(fvec(p)) * fvec(p);
    sy += pattern.y(p);
  }
  // The denominator counts every point, excluded ones included (1 where it
  // would be zero or less).
  r_factor = sy != 0.0 ? static_cast<float>(100.0 * sd / sy) : 0.0f;
  chi2 = static_cast<float>(sw / std::max(1, npts - m.n_free));
}

// Cost function called by the optimizer. With iflag 1 it evaluates a trial point and makes it the
// new base, with 2 it evaluates a step for the derivatives and leaves the base alone, and with 0
// it only reports progress.
void LM_COST(int m, int n, const korv::Array1<float>& x, korv::Array1<float>& fvec, int& iflag) {
  StackingModel& md = model;
  Fit_State& f = fit;
  const Engine_State& e = engine;
  // Shifts count from the point of the last iflag 1 call, the same point md.ref_value belongs to.
  for (int P = 1; P <= n; ++P) f.lm_shift(P) = x(P) - f.lm_last_x(P);
  // Several items can follow one parameter, each with its own multiplier: an item at 0.30 with
  // multiplier 2 goes to 0.34 when its parameter moves from 0.10 to 0.12.
  auto new_values = [&] {
    for (int L = 1; L <= md.n_refined; ++L)
      f.ref_new_value(L) = md.ref_value(L) + f.ref_mult_copy(L) * f.lm_shift(md.ref_parnum(L));
  };
  if (iflag == 1 || iflag == 2) {
    for (int i = 1; i <= m; ++i) fvec(i) = 0.0f;
    new_values();
    if (iflag == 1)
      for (int P = 1; P <= n; ++P) {
        // This comes after the shifts are taken, which still need the previous point. A derivative
        // step does not get here, so each such step starts from the same base.
        f.lm_last_x(P) = x(P);
        md.par_value(P) = x(P);
      }
    bool ok = true;
    RECALC_PATTERN(f.ref_new_value, ok);
    if (iflag == 1)
      for (int l = 1; l <= e.n_layers; ++l)
        if (e.layer_prob(l) < 1.0e-6)
          console(korv::io::fmt("(a,i2,a)", " => WARNING: Layer ", l, " does not occur in any significant quantity."));
    if (!ok) {
      // The failure ends the fit: zero residuals would look like a perfect fit.
      console(" => Error calculating spectrum, please check the input parameters");
      // The flag lets RUN_REFINEMENT tell this stop from a normal end of the fit.
      f.engine_failed = true;
      iflag = -1;
      return;
    }
    float chi2 = 0.0f, r = 0.0f;
    CALC_RESIDUALS(f.obs_pattern, fvec, chi2, r);
    f.chi2 = chi2;
    f.r_factor = r;
    // A derivative step ends here: it counts neither as an iteration nor as a new base.
    if (iflag == 2) return;
    // From the second full evaluation on, RECALC_PATTERN repeats only the steps the refined items
    // call for.
    ++f.n_full_evals;
    // A trial point that does not lower the best chi2 is neither counted nor listed as an
    // iteration.
    if (f.chi2 < f.chi2_best) {
      ++f.lm_iteration;
      f.chi2_best = f.chi2;
      const std::string dashes = " " + std::string(96, '-');
      listing(dashes);
      listing("              Parameter Name           New_Value     Old_Value    Multiplier         Shift ParNum");
      listing(dashes);
      for (int L = 1; L <= md.n_refined; ++L) {
        const std::string line = korv::io::fmt("(a,i3,a,4f14.5,i5)", " State(", L,
                                               korv::fixed_text("):  " + trim(md.ref_name(L)), 24), f.ref_new_value(L),
                                               md.ref_value(L), f.ref_mult_copy(L), f.lm_shift(md.ref_parnum(L)),
                                               md.ref_parnum(L));
        listing(line);
        if (md.lsq_conditions.print_every < 0) console(line);
      }
      const std::string it = korv::io::fmt("(a,i4,a,f12.5,a,f12.5)", " => Iteration ", f.lm_iteration, "   R-Factor = ", r,
                                           "   Chi2 = ", f.chi2);
      console(it);
      listing(it);
    }
    // The item values move to the new point just as lm_last_x did, even for a trial the optimizer
    // later rejects; otherwise the next shift would start from the wrong base. This follows the
    // listing, which still shows the old values.
    for (int L = 1; L <= MODEL_ITEMS; ++L) md.ref_value(L) = f.ref_new_value(L);
  } else if (iflag == 0) {
    console(korv::io::fmt("(a,i4,a,f14.4)", " => Iteration ", f.lm_iteration, "   Chi2 = ", f.chi2));
    for (int L = 1; L <= md.n_refined; ++L)
      console("  ->  " + korv::fixed_text(trim(md.ref_name(L)), 20) + korv::io::fmt("(f14.5)", f.ref_new_value(L)));
  }
}

// Adds up the chosen stacking vectors and uses the metric of the layer cell to get the length of
// the sum and its angles to a and b. The result goes to the model and to fit.aver_cell_record;
// without calc_aver_cell both stay as they are.
void AVERAGE_CELL() {
  StackingModel& m = model;
  const Engine_State& e = engine;
  if (!m.calc_aver_cell) return;
  console(" => Calculating average cell ... ");
  const float a = static_cast<float>(e.cell_a), b = static_cast<float>(e.cell_b), c = static_cast<float>(e.cell_c);
  const float g = static_cast<float>(e.cell_gamma);
  // Layer metric G (alpha = beta = 90 degrees).
  const float G11 = a * a, G12 = a * b * std::cos(g), G22 = b * b, G33 = c * c;
  // Sum of the stacking vectors of the pairs (aver_vectors(k), aver_vectors(k + 1)).
  float tx = 0.0f, ty = 0.0f, tz = 0.0f;
  // n_aver_vectors pairs need one more layer number than that: the numbers 1 2 1 are the pairs (1,
  // 2) and (2, 1).
  for (int k = 1; k <= m.n_aver_vectors; ++k) {
    const int i = m.aver_vectors(k), j = m.aver_vectors(k + 1);
    // A pair naming a layer that does not exist adds nothing.
    if (i < 1 || i > e.n_layers || j < 1 || j > e.n_layers) continue;
    tx += static_cast<float>(e.Rx_ij(i, j));
    ty += static_cast<float>(e.Ry_ij(i, j));
    tz += static_cast<float>(e.Rz_ij(i, j));
  }
  console(korv::io::fmt("(a,3f12.5)", " => The average c vector is ", tx, ty, tz));
  const float Gt1 = G11 * tx + G12 * ty, Gt2 = G12 * tx + G22 * ty, Gt3 = G33 * tz;
  // The length is the root of t G t: for the sum (0, 0, 2) and c = 3.3 it is 6.6.
  const float cc = std::sqrt(tx * Gt1 + ty * Gt2 + tz * Gt3);
  // Written as a negation so that a result that is not a number is refused too; the length is a
  // divisor below.
  if (!(cc > 0.0f)) {
    console(" => ERROR: the stacking vectors of CALCAVERCELL add up to zero: no average cell");
    return;
  }
  const float rad2deg = static_cast<float>(e.rad2deg);
  m.aver_cell(1) = a;
  m.aver_cell(2) = b;
  m.aver_cell(3) = cc;
  // Gt2 is the scalar product of b with the new c axis, and Gt1 that of a. The clamp absorbs
  // rounding that would take the cosine just beyond 1.
  m.aver_angles(1) = std::acos(std::clamp(Gt2 / (b * cc), -1.0f, 1.0f)) * rad2deg;
  m.aver_angles(2) = std::acos(std::clamp(Gt1 / (a * cc), -1.0f, 1.0f)) * rad2deg;
  m.aver_angles(3) = g * rad2deg;
  korv::set_crystal_cell(korv::Vec3f{{m.aver_cell(1), m.aver_cell(2), m.aver_cell(3)}},
                         korv::Vec3f{{m.aver_angles(1), m.aver_angles(2), m.aver_angles(3)}}, fit.aver_cell_record);
  const korv::Cell_Type& r = fit.aver_cell_record;
  console(" => The average cell is:");
  console(korv::io::fmt("(a,f12.5,a,f12.5,a,f12.5)", "    a=    ", r.cell_len(1), "    b=   ", r.cell_len(2), "   c=    ",
                        r.cell_len(3)));
  console(korv::io::fmt("(a,f12.5,a,f12.5,a,f12.5)", "    alpha=", r.cell_ang(1), "    beta=", r.cell_ang(2), "   gamma=",
                        r.cell_ang(3)));
}

void prf_scaling(float M, float& H, int& decimals, float& f) {
  // H is a power of ten that brings the maximum below a million: 2.5e6 gives H = 0.1, f = 250000
  // and no decimals, while 850 stays as it is with 3 decimals.
  H = 1.0f;
  while (M * H >= 1.0e6f) H *= 0.1f;
  f = M * H;
  // The decimals shrink as the numbers grow, so that a scaled value up to the maximum fits the
  // field of eight characters.
  decimals = f < 100.0f ? 4 : f < 1000.0f ? 3 : f < 10000.0f ? 2 : f < 100000.0f ? 1 : 0;
}

// Writes title, counts, excluded regions, the scaled profiles and last the reflection marks, one
// group per phase. The unit must be open, and pat must already hold ycalc, background and y_min.
void WRITE_PRF_FILE(const korv::Diffraction_Pattern& pat, int unit) {
  StackingModel& m = model;
  const Engine_State& e = engine;
  using korv::io::fmt;
  const std::string tab(1, '\t');

  // The average cell and the Bragg marks of the main phase.
  AVERAGE_CELL();
  std::vector<std::pair<float, korv::Vec3i>> marks;
  if (m.calc_aver_cell || m.aver_cell_given) {
    // AVERAGE_CELL fills the cell record only for a calculated cell; a given one is entered here.
    if (!m.calc_aver_cell)
      korv::set_crystal_cell(korv::Vec3f{{m.aver_cell(1), m.aver_cell(2), m.aver_cell(3)}},
                             korv::Vec3f{{m.aver_angles(1), m.aver_angles(2), m.aver_angles(3)}}, fit.aver_cell_record);
    // Without a positive cell volume, as when no average cell could be formed, there are no marks.
    if (m.spgr_given && fit.aver_cell_record.cell_vol > 0.0f) {
      console(" => Writting Bragg positions ... ");
      const double lambda = e.lambda1;
      // The limit in sin(theta) / lambda reaches 2 degrees of 2theta beyond the end of the range:
      // for 120 degrees and a wavelength of 1.5 it is sin(61 degrees) / 1.5 = 0.583.
      const float s_max = static_cast<float>(std::sin(0.5 * (m.th2_max_deg + 2.0) * e.deg2rad) / lambda);
      const int capacity =
          korv::get_maxnumref(s_max, fit.aver_cell_record.cell_vol, std::nullopt, m.aver_space_group.Multiplicity);
      korv::Array1<korv::Reflect_Type> reflex(std::max(1, capacity));
      int n_ref = 0;
      korv::hkl_uni_reflect(fit.aver_cell_record, m.aver_space_group, true, 0.0f, s_max, "s", n_ref, reflex);
      for (int r = 1; r <= n_ref; ++r) {
        // The cap keeps the argument inside the domain of asin. With wavelength 1.5 and s = 1/3
        // the argument is 0.5 and the mark stands at 60 degrees plus the zero shift.
        const double arg = std::min(1.0, lambda * reflex(r).s);
        marks.emplace_back(static_cast<float>(m.zero_shift + 2.0 * std::asin(arg) * e.rad2deg), reflex(r).h);
      }
    }
  }
  // The main phase comes first even when it has no marks.
  std::vector<int> phases = {static_cast<int>(marks.size())};
  // Maps a phase back to its background pattern, as patterns without a reflection file get no
  // phase: files for patterns 1 and 3 give 0, 1, 3.
  std::vector<int> bgr_of_phase = {0};
  if (m.bgr_patt_given && !fit.bgr_n_refl.empty())
    for (int j = 1; j <= m.n_bgr_patt; ++j)
      if (!korv::trimmed(m.bgr_hkl_file(j)).empty()) {
        phases.push_back(fit.bgr_n_refl(j));
        bgr_of_phase.push_back(j);
      }
  const int n_phases = static_cast<int>(phases.size());

  // Scaling to below 10^6.
  float M = -1.0e30f;
  for (int p = 1; p <= pat.npts; ++p) M = std::max({M, pat.y(p), pat.ycalc(p)});
  float H = 1.0f, f = 0.0f;
  int decimals = 4;
  prf_scaling(M, H, decimals, f);
  // Distance between the rows of marks: for f = 850 it is 53, so the second phase stands at -53
  // and the third at -106.
  const int F = static_cast<int>(f / 16.0f);

  std::string title = trim(m.title);
  if (title.empty()) title = trim(pat.title);
  if (title.empty()) title = m.exp_streak ? "Title: Streak (Q-scan) Refinement" : "Title: Powder-Pattern Refinement";
  korv::io::write_line(unit, title);
  korv::io::write_fmt(unit, "(i3,i7,5f12.5,i5)", n_phases, pat.npts, e.lambda1, e.lambda2, 0.0, 0.0, 0.0, 0);
  std::vector<korv::io::FmtArg> counts;
  // Up to 8 phases, the marks, the zeros and the number of regions fit the 17 fields of one line;
  // beyond that the first 8 phases get a line of their own.
  if (n_phases <= 8) {
    for (int c : phases) counts.emplace_back(c);
    for (int k = 0; k < n_phases; ++k) counts.emplace_back(0);
    counts.emplace_back(m.n_excluded);
    korv::io::write_formatted(unit, "(17i6)", counts);
  } else {
    for (int k = 0; k < 8; ++k) counts.emplace_back(phases[static_cast<size_t>(k)]);
    for (int k = 0; k < 8; ++k) counts.emplace_back(0);
    korv::io::write_formatted(unit, "(16i6)", counts);
    counts.clear();
    for (int k = 8; k < n_phases; ++k) counts.emplace_back(phases[static_cast<size_t>(k)]);
    for (int k = 8; k < n_phases; ++k) counts.emplace_back(0);
    counts.emplace_back(m.n_excluded);
    korv::io::write_formatted(unit, "(17i6)", counts);
  }
  for (int k = 1; k <= m.n_excluded; ++k) korv::io::write_fmt(unit, "(2f14.5)", m.excluded_low(k), m.excluded_high(k));
  const char* const powder[8] = {" 2Theta", "Yobs", "Ycal", "Yobs-Ycal", "Backg", "Posr", "(hkl)", "K"};
  const char* const streak[8] = {" r.l.u.", "Log(Yobs)", "Log(Ycal)", "Log(Yobs)-Log(Ycal)", "Backg", "Posr", "(hkl)", "K"};
  std::string head;
  for (int k = 0; k < 8; ++k) head += (k ? tab : std::string()) + (m.exp_streak ? streak[k] : powder[k]);
  korv::io::write_line(unit, head);
  const std::string point_format = "(f12.4,4(a,f8." + std::to_string(decimals) + "))";
  for (int p = 1; p <= pat.npts; ++p) {
    // The difference is flattened to zero inside excluded regions, as those points do not take
    // part in the fit.
    const double diff = excluded(pat.x(p)) ? 0.0 : H * (static_cast<double>(pat.y(p)) - pat.ycalc(p));
    // The difference curve is lowered by a quarter of the scaled maximum to stand apart from the
    // profiles: for f = 850 its zero line lies at -212.5.
    korv::io::write_fmt(unit, point_format, pat.x(p), tab, H * pat.y(p), tab, H * pat.ycalc(p), tab, diff - 0.25 * f, tab,
                        H * pat.background(p) - 0.25 * H * pat.y_min);
  }
  // Four empty columns take the place of the profile values, so a mark's height lands in the
  // column after them.
  const std::string blanks = tab + "        " + tab + "        " + tab + "        " + tab + "        " + tab;
  for (const auto& [tt, h] : marks)
    korv::io::write_fmt(unit, "(f12.4,a,i8,a,3i3,a,2i3)", tt, blanks, 0, tab + "(", h(1), h(2), h(3), ")" + tab, 0, 1);
  for (int k = 2; k <= n_phases; ++k) {
    const int j = bgr_of_phase[static_cast<size_t>(k - 1)];
    for (int r = 1; r <= fit.bgr_n_refl(j); ++r)
      korv::io::write_fmt(unit, "(f12.4,a,i8,a,3i3,a,2i3)", m.zero_shift + fit.bgr_refl_pos(r, j), blanks, -(k - 1) * F,
                          tab + "(", fit.bgr_hkl(1, r, j), fit.bgr_hkl(2, r, j), fit.bgr_hkl(3, r, j), ")" + tab, 0, 1);
  }
}

// Runs the fit, brings model and engine to the refined values, and writes the profile files and a
// new input file. read_observed_data and classify_refined_items must have run before. Success or
// failure is left in run.ok.
void RUN_REFINEMENT() {
  StackingModel& m = model;
  Fit_State& f = fit;
  console(" => Start Levenberg-Marquardt refinement");
  // Starting from the current values makes the first shift zero, so the first evaluation uses the
  // items as given.
  for (int P = 1; P <= m.n_free; ++P) f.lm_last_x(P) = m.par_value(P);
  for (int L = 1; L <= m.n_refined; ++L) f.ref_mult_copy(L) = m.ref_mult(L);
  if (m.n_free < 1) {
    console(" => ERROR: no parameter is refined");
    run.ok = false;
    return;
  }
  float chi2 = 0.0f;
  f.lm_info = std::string(3000, ' ');
  korv::LM_Dif(LM_COST, f.obs_pattern.npts, m.lsq_conditions, m.lsq_state, chi2, f.lm_info);
  if (f.engine_failed) {
    console(" => ERROR: the refinement stopped: the pattern could not be calculated");
    run.ok = false;
    return;
  }
  korv::Info_LSQ_LM_VS(chi2, korv::io::stdout_unit, m.lsq_conditions, m.lsq_state);
  if (korv::io::unit_connected(OUT_UNIT)) korv::Info_LSQ_LM_VS(chi2, OUT_UNIT, m.lsq_conditions, m.lsq_state);
  console(" => " + trim(f.lm_info));
  // Items move by their multiplier times the final shift of their parameter.
  for (int P = 1; P <= m.n_free; ++P) f.final_shift(P) = m.lsq_state.values(P) - m.par_value(P);
  // The base of ref_value is that same last trial point, so adding the shift brings each item to
  // the accepted solution.
  for (int L = 1; L <= m.n_refined; ++L) m.ref_value(L) += f.ref_mult_copy(L) * f.final_shift(m.ref_parnum(L));
  for (int P = 1; P <= m.n_free; ++P) m.par_value(P) = m.lsq_state.values(P);
  for (int P = 1; P <= m.n_free; ++P) f.lm_last_x(P) = m.par_value(P);
  // The profile at the refined values.
  bool ok = true;
  // The last evaluation may have been a derivative step or a rejected trial, so engine and
  // fit.work need not match the refined values until this call.
  RECALC_PATTERN(m.ref_value, ok);
  if (!ok) {
    console(" => ERROR: the pattern of the refined values could not be calculated");
    run.ok = false;
    return;
  }
  korv::Array1<float> fvec(f.obs_pattern.npts, 0.0f);
  CALC_RESIDUALS(f.obs_pattern, fvec, f.chi2, f.r_factor);
  run.ok = true;

  if (m.exp_streak) {
    const std::string stem = m.replace_files ? run.file_code : run.output_stem;
    for (int k = 1; k <= m.n_streaks; ++k) {
      korv::Diffraction_Pattern s;
      const int n = f.streak_points(k);
      korv::Allocate_Diffraction_Pattern(s, n);
      for (int q = 1; q <= n; ++q) {
        // Streak k occupies consecutive points of the joined pattern: with start 102 its first
        // point is p = 102.
        const int p = m.streak_start(k) + q - 1;
        s.x(q) = f.obs_pattern.x(p);
        s.y(q) = f.obs_pattern.y(p);
        s.ycalc(q) = f.obs_pattern.ycalc(p);
      }
      const std::string streak_suffix =
          "_" + std::to_string(m.h_streak(k)) + "_" + std::to_string(m.k_streak(k)) + "_" + std::to_string(k);
      const std::string name = stem + streak_suffix + ".prf";
      console(" => Writing the streak PRF file: " + name);
      // A file that cannot be opened ends the run here, before the new input file is written;
      // files of earlier streaks remain.
      if (!open_output(DAT_UNIT, name)) {
        run.ok = false;
        return;
      }
      WRITE_PRF_FILE(s, DAT_UNIT);
      // A failure on closing is recorded, but the remaining files are still written.
      if (!close_output(DAT_UNIT, name)) run.ok = false;
    }
  } else {
    const std::string name = output_name(".prf");
    console(" => Writing the PRF file: " + name);
    if (!open_output(DAT_UNIT, name)) {
      run.ok = false;
      return;
    }
    // WRITE_PRF_FILE lowers the background curve by a quarter of this minimum, so it has to be set
    // before the call.
    f.obs_pattern.y_min = *std::min_element(f.obs_pattern.y.begin(), f.obs_pattern.y.begin() + f.obs_pattern.npts);
    WRITE_PRF_FILE(f.obs_pattern, DAT_UNIT);
    if (!close_output(DAT_UNIT, name)) run.ok = false;
  }
  // The refined model goes to a file with its own suffix, and it is written even when closing a
  // profile file failed.
  const std::string refined = run.file_code + "_new.flts";
  console(" => Writing the FLTS file: " + refined);
  if (!write_flts_file_safely(refined)) run.ok = false;
}

}  // namespace layerfault
