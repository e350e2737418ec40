/*
 * Adds the active powder runs of a list and turns the result into a diffraction pattern.
 * Sum_Numors_List chooses the path from the instrument of the first active run: PX5 and PX9 runs
 * are added cell by cell into one record, which is then converted, while PX3 and LQ runs become
 * splined curves that are averaged on a regular angle grid. Failures are reported through the
 * module's shared error state, and the output is reset before the checks, so it holds no earlier
 * data after a refusal. Positions in lists and arrays count from 1. The sigma of a pattern holds a
 * variance, not a standard deviation.
 */
#include "korv_instrm_data_summation.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "korv_instrm_data_internal.h"
#include "korv_io_format.h"
#include "korv_math_general.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace korv {

namespace {

using instrm_detail::run_text;

std::string trim(std::string_view s) { return std::string(trimmed(s)); }

// "<title>, Instr: <instrument>, Header:<header>", cut to 180.
std::string pattern_title(const Powder_Numor_Type& r) {
  return fixed_text(trim(r.title) + ", Instr: " + trim(r.instrument) + ", Header:" + trim(r.header), 180);
}

// The checks every summation makes of its list; false with the error set.
// With none_active_is_error false a list without an active numor is usable
// (the caller then has nothing to add).
bool list_usable(const Array1<Powder_Numor_Type>& numors, int n, const Array1<bool>& active,
                 bool none_active_is_error = true) {
  if (n < 1) {
    set_instrmdata_error(" Number of Numors in the List was zero!");
    return false;
  }
  // When a list without active runs is allowed, an empty flag array passes this test but fails the
  // size test below, since n is at least 1 by then.
  if (active.empty() && none_active_is_error) {
    set_instrmdata_error(" Number of active Numors in the List was zero!");
    return false;
  }
  // Has to come before the loop, which reads active(1) to active(n). Longer arrays are accepted
  // and their entries past n are ignored.
  if (numors.size() < n || active.size() < n) {
    set_instrmdata_error(" The list holds fewer numors or active flags than the number of numors given");
    return false;
  }
  for (int i = 1; i <= n; ++i)
    if (active(i)) return true;
  if (!none_active_is_error) return true;
  set_instrmdata_error(" Number of active Numors in the List was zero!");
  return false;
}

// Positions come out in ascending order, so front() is the first active run, the reference for
// wavelength, angle and title, and back() is the last. The flags must already have passed
// list_usable.
std::vector<int> active_positions(const Array1<bool>& active, int n) {
  std::vector<int> idx;
  for (int i = 1; i <= n; ++i)
    if (active(i)) idx.push_back(i);
  return idx;
}

// Starts from the first point rather than from zero, so a pattern that lies wholly above zero gets
// its true minimum. It has to run after any scaling of y.
void set_y_range(Diffraction_Pattern& p) {
  if (p.npts < 1) return;
  p.y_min = p.y_max = p.y(1);
  for (int i = 2; i <= p.npts; ++i) {
    p.y_min = std::min(p.y_min, p.y(i));
    p.y_max = std::max(p.y_max, p.y(i));
  }
}

// Temperatures and wavelength are those of the first active run, not averages over the sum.
void common_fields(Diffraction_Pattern& p, const Powder_Numor_Type& first) {
  p.title = pattern_title(first);
  set_text(p.experiment_kind, "neutrons_cw");
  set_text(p.scattering_variable, "2theta");
  p.t_sample = first.t_sample;
  p.t_set = first.t_setpoint;
  p.conv(1) = first.wavelength;
}

// One curve of normalised counts against angle, ascending, with its spline
// second derivatives; locate the angles of every cell of the detector (LQ)
// or the curve itself (PX3).
struct Curve {
  // Bank number for LQ, detector number for PX3. The LQ rebinning compares it with the requested
  // bank and uses it as the column of the calibration tables.
  int detector = 0;
  float weight = 1.0f;  // weight of a contribution, efficiency aside
  Array1<float> cells;  // angles of all cells (LQ)
  // All three have n points with x strictly ascending; y2 is filled by prepare.
  Array1<float> x, y, y2;
  int n = 0;
};

// Call it once x, y and n are final, because splint later reads y2 together with them. Two equal
// angles would make the spline divide by zero.
void prepare(Curve& c) {
  c.y2 = Array1<float>(c.n, 0.0f);
  second_derivative(c.x, c.y, c.n, c.y2);
}

// The grid loop shared by both rebinnings.  contributes(curve, x, j_weight)
// gives false to skip, else the weight of the contribution.
template <class Test>
void rebin(Diffraction_Pattern& p, const std::vector<Curve>& curves, float xmin, float step, Test contributes) {
  // Each angle is computed from its index instead of by repeated addition, so rounding errors do
  // not pile up along the grid: with xmin 10 and step 0.125, point 9 lies at 11.
  for (int i = 1; i <= p.npts; ++i) {
    const float xi = static_cast<float>(i - 1) * step + xmin;
    p.x(i) = xi;
    int count = 0;
    float sy = 0.0f, sv = 0.0f;
    for (const Curve& c : curves) {
      // A curve is not extrapolated: outside its own first and last angle it adds nothing to the
      // point.
      if (xi < c.x(1) || xi > c.x(c.n)) continue;
      float w = 0.0f;
      if (!contributes(c, xi, w)) continue;
      float v = 0.0f;
      splint(c.x, c.y, c.y2, c.n, xi, v);
      ++count;
      sy += v;
      sv += w * v;
    }
    if (count > 0) {
      // The value is the plain mean of the curves, and sigma is the variance of that mean, the sum
      // of w * v over count squared. Two curves giving 100 and 110 with weight 1 yield y = 105 and
      // sigma = 210 / 4 = 52.5.
      p.y(i) = sy / static_cast<float>(count);
      p.sigma(i) = std::abs(sv) / static_cast<float>(count * count);
    } else {
      // No curve reaches this point. The zero contribution count tells such a gap from a measured
      // zero, and sigma is 1 so that it is not zero.
      p.y(i) = 0.0f;
      p.sigma(i) = 1.0f;
    }
    p.contributions(i) = count;
  }
}

}  // namespace

void Sum_Numors_To_Numor(const Array1<Powder_Numor_Type>& numors, int n, const Array1<bool>& active,
                         Powder_Numor_Type& merged, const Detector_Calibration_Type* calibration) {
  // The output is wiped before the list is read, so merged must not be an element of numors. It is
  // filled after the last check, which leaves it reset when a run is refused.
  merged = Powder_Numor_Type{};
  init_err_instrmdata();
  if (!list_usable(numors, n, active, false)) return;
  const std::vector<int> idx = active_positions(active, n);
  if (idx.empty()) return;  // nothing to add: merged stays reset
  const Powder_Numor_Type& first = numors(idx.front());
  for (int i : idx) {
    // Runs are compared with the first active one, not with each other: beside a first run of
    // 1.50, both 1.41 and 1.59 are accepted.
    if (std::abs(numors(i).wavelength - first.wavelength) > 0.1f) {
      set_instrmdata_error("Impossible to add the numors selected. Not all Numors have the same Wavelength!");
      return;
    }
  }
  for (int i : idx) {
    if (std::abs(numors(i).scan_start - first.scan_start) > 0.1f) {
      set_instrmdata_error("Impossible to add the numors selected. Not all Numors have the same initial Angle!");
      return;
    }
  }
  // The first active run fixes the number of cells. A run with more is accepted and its extra
  // cells are ignored; one with fewer is refused, since the sum would read past its counts.
  const int cells = first.npixels;
  for (int i : idx) {
    const Powder_Numor_Type& r = numors(i);
    if (cells < 1 || r.npixels < cells || r.counts.rows() < cells || r.counts.cols() < 1) {
      set_instrmdata_error(" Numor " + run_text(r.numor) + " has fewer cells than the first active numor, or none");
      return;
    }
  }
  if (calibration && (calibration->efficiency.rows() < 1 || calibration->efficiency.cols() < cells)) {
    set_instrmdata_error(" The calibration does not cover the cells of the numors");
    return;
  }
  merged = first;
  // The copy brings over the descriptive fields of the first run, but its counts, monitor and time
  // are cleared because the loop adds that run again. The sums go into column 1.
  merged.counts = Array2<float>(cells, std::max(first.nframes, 1), 0.0f);
  merged.monitor = 0.0f;
  merged.time = 0.0f;
  for (int i : idx) {
    const Powder_Numor_Type& r = numors(i);
    merged.monitor += r.monitor;
    merged.time += r.time;
    for (int j = 1; j <= cells; ++j) {
      if (calibration) {
        const float e = calibration->efficiency(1, j);
        // Dividing by the efficiency restores the counts of a weak cell: 90 counts at 0.9 become
        // 100. A cell whose efficiency is zero or negative receives nothing and stays at zero.
        if (e > 0.0f) merged.counts(j, 1) += r.counts(j, 1) / e;
      } else {
        merged.counts(j, 1) += r.counts(j, 1);
      }
    }
  }
}

void Powder_Numor_To_Pattern(const Powder_Numor_Type& numor, Diffraction_Pattern& pattern,
                             std::optional<float> norm_monitor, const Detector_Calibration_Type* calibration,
                             bool use_cell_positions, bool use_sorted_cells) {
  // This function does not call init_err_instrmdata itself; Sum_Numors_List has done so before it
  // comes here.
  pattern = Diffraction_Pattern{};
  const int npts = numor.npixels;
  Allocate_Diffraction_Pattern(pattern, npts);
  if (npts < 1) return;
  // Leaves an empty pattern and the error set, so a partly filled pattern is not handed back.
  auto refuse = [&](const std::string& text) {
    pattern = Diffraction_Pattern{};
    set_instrmdata_error(text);
  };
  if (numor.counts.rows() < npts || numor.counts.cols() < 1)
    return refuse(" Numor " + run_text(numor.numor) + " holds no counts for its cells");
  // Measured cell positions take precedence over mere sorting, and both need a calibration.
  // Without one the two flags have no effect and the cells keep their stored order.
  const bool positions = calibration && use_cell_positions;
  const bool sorted = calibration && !use_cell_positions && use_sorted_cells;
  if (positions || sorted) {
    // The size is tested first because the loop reads the first npts entries of the shared order
    // table. Each entry must name a cell of this run and, when positions are used, one that the
    // calibration has a position for.
    bool covered = Calibration_Cell_Order.size() >= npts;
    for (int i = 1; covered && i <= npts; ++i) {
      const int c = Calibration_Cell_Order(i);
      covered = c >= 1 && c <= npts && (!positions || c <= calibration->position.size());
    }
    if (!covered) return refuse(" The order of the calibrated cells does not cover the cells of the numor");
  }
  const float s0 = numor.scan_start, ds = numor.scan_step;
  for (int i = 1; i <= npts; ++i) {
    const int cell = positions || sorted ? Calibration_Cell_Order(i) : i;
    // Take an order table that starts with cell 5, a start of 10 and position(5) = 0.02. With
    // positions, point 1 is cell 5 at 10.02; with sorting alone it is cell 5 at 10; otherwise it
    // is cell 1 at 10.
    pattern.x(i) = positions ? calibration->position(cell) + s0 : s0 + static_cast<float>(i - 1) * ds;
    pattern.y(i) = numor.counts(cell, 1);
    // For counting statistics the variance of a count equals the count itself.
    pattern.sigma(i) = pattern.y(i);
    pattern.contributions(i) = 1;
  }
  common_fields(pattern, numor);
  pattern.instrument = fixed_text(numor.instrument, 20);
  pattern.x_min = s0;
  pattern.x_max = pattern.x(npts);
  pattern.step = ds;
  pattern.monitor = numor.monitor;
  pattern.count_time = numor.time;
  pattern.norm_monitor = numor.monitor;
  if (norm_monitor) {
    // The sign selects the reference: zero or more scales to that monitor, a negative value to
    // that counting time. With monitor 5000 and time 120, k = 10000 gives f = 2, while k = -60
    // gives f = 0.5 and a norm_monitor of 2500.
    const float k = *norm_monitor;
    float f = 0.0f;
    if (k >= 0.0f) {
      if (numor.monitor == 0.0f) return refuse(" Numor " + run_text(numor.numor) + " has a zero monitor");
      f = k / numor.monitor;
      pattern.norm_monitor = k;
    } else {
      if (numor.time == 0.0f) return refuse(" Numor " + run_text(numor.numor) + " has a zero counting time");
      f = std::abs(k) / numor.time;
      pattern.norm_monitor = numor.monitor * f;
    }
    for (int i = 1; i <= npts; ++i) {
      pattern.y(i) *= f;
      // A variance scales with the square of the factor: 200 counts with f = 2 become y = 400 and
      // sigma = 800.
      pattern.sigma(i) *= f * f;
    }
  }
  set_y_range(pattern);
}

void Sum_Numors_List(const Array1<Powder_Numor_Type>& numors, int n, const Array1<bool>& active,
                     Diffraction_Pattern& pattern, std::optional<float> norm_monitor, std::optional<int> bank,
                     const Detector_Calibration_Type* calibration, bool use_cell_positions, bool use_sorted_cells) {
  pattern = Diffraction_Pattern{};
  init_err_instrmdata();
  if (!list_usable(numors, n, active)) return;
  const std::vector<int> idx = active_positions(active, n);
  const Powder_Numor_Type& first = numors(idx.front());
  // The first four characters, then left-adjusted and upper-cased.
  const std::string key(trimmed(u_case(adjustl(slice(first.instrument, 1, 4)))));
  // The key comes from the first four characters, so " lq" is found as LQ, while a name such as
  // PX5AB gives PX5A and matches no branch.
  if (key.empty()) {
    set_instrmdata_error(" The Instrument name for the first active numor was empty!");
    return;
  }
  if (key == "PX5" || key == "PX9") {
    // The efficiencies are applied while adding, and the conversion uses the calibration for cell
    // positions and order. If the sum failed, merged is not converted. The bank argument plays no
    // part here.
    Powder_Numor_Type merged;
    Sum_Numors_To_Numor(numors, n, active, merged, calibration);
    if (!InstrmData_Error_Flag) {
      const bool cells = calibration && use_cell_positions;
      const bool sorted = calibration && !use_cell_positions && use_sorted_cells;
      Powder_Numor_To_Pattern(merged, pattern, norm_monitor, calibration, cells, sorted);
    }
  } else if (key == "PX3") {
    Sum_Numors_PX3(numors, n, active, pattern, norm_monitor, calibration);
  } else if (key == "LQ") {
    Sum_Numors_LQ(numors, n, active, pattern, norm_monitor, bank, calibration);
  } else {
    set_instrmdata_error(" Numors of instrument " + key + " cannot be summed");
  }
  const std::string summary = " Numors added from " + io::fmt("(i7)", numors(idx.front()).numor) + " to " +
                              io::fmt("(i7)", numors(idx.back()).numor);
  // The title is padded to its full 180 characters, so it must be trimmed first or the added text
  // would be cut off. This step also runs after a failed sum, so the error state, not the title,
  // tells whether the pattern is usable.
  pattern.title = fixed_text(trim(pattern.title) + " " + summary, 180);
}

void Sum_Numors_LQ(const Array1<Powder_Numor_Type>& numors, int n, const Array1<bool>& active,
                   Diffraction_Pattern& pattern, std::optional<float> norm_monitor, std::optional<int> bank,
                   const Detector_Calibration_Type* calibration) {
  // A bank holds 64 cells 0.125 apart and so spans 7.875, while neighbouring banks start 15 apart.
  // Without offsets from a calibration the banks therefore do not overlap within one run.
  constexpr int cells = 64, banks = 9;
  constexpr float cell_step = 0.125f;
  pattern = Diffraction_Pattern{};
  init_err_instrmdata();
  if (!list_usable(numors, n, active)) return;
  const std::vector<int> idx = active_positions(active, n);
  const Detector_Calibration_Type* cal = calibration;
  // For LQ the calibration holds one position per bank and tables of cells by banks, unlike PX3,
  // which uses row 1 with one column per detector.
  if (cal && (cal->position.size() < banks || cal->efficiency.rows() < cells || cal->efficiency.cols() < banks ||
              cal->cell_active.rows() < cells || cal->cell_active.cols() < banks)) {
    set_instrmdata_error(" The calibration does not hold 9 banks of 64 cells");
    return;
  }
  for (int i : idx) {
    const Powder_Numor_Type& r = numors(i);
    if (r.counts.rows() < cells || r.counts.cols() < banks || r.frame_values.rows() < 3 ||
        r.frame_values.cols() < 1) {
      set_instrmdata_error(" Numor " + run_text(r.numor) + " does not hold 9 banks of 64 cells");
      return;
    }
    // The monitor is a divisor when the run is scaled below.
    if (r.monitor == 0.0f) {
      set_instrmdata_error(" Numor " + run_text(r.numor) + " has a zero monitor");
      return;
    }
  }
  const Powder_Numor_Type& first = numors(idx.front());
  const float m = norm_monitor.value_or(first.monitor);
  // A cell counts when the calibration keeps it; a zero efficiency cannot
  // scale its counts and leaves it out too.
  auto cell_used = [&](int c, int b) { return !cal || (cal->cell_active(c, b) && cal->efficiency(c, b) != 0.0f); };
  // Used cells per bank, counted beforehand because they fix the length of each curve; element 0
  // stays unused.
  int nused[banks + 1] = {};
  for (int b = 1; b <= banks; ++b)
    for (int c = 1; c <= cells; ++c) nused[b] += cell_used(c, b) ? 1 : 0;

  std::vector<Curve> curves;
  // The running maximum starts at -1e-10: angles all below it leave xmax there.
  float count_time = 0.0f, xmin = 1.0e10f, xmax = -1.0e-10f;
  for (int i : idx) {
    const Powder_Numor_Type& r = numors(i);
    count_time += r.time;
    const float a0 = r.frame_values(3, 1);
    const float scale = m / r.monitor;
    for (int b = 1; b <= banks; ++b) {
      // Curves of fewer than two cells cannot be splined and are left out.
      if (nused[b] < 2) continue;
      Curve c;
      c.detector = b;
      c.weight = scale;
      c.cells = Array1<float>(cells);
      c.n = nused[b];
      c.x = Array1<float>(c.n);
      c.y = Array1<float>(c.n);
      const float ob = cal ? cal->position(b) : 0.0f;
      int k = 0;
      for (int cell = 1; cell <= cells; ++cell) {
        // The third row of frame_values holds the starting angle. With a0 = 10 and a bank offset
        // of 0.05, cell 9 of bank 3 lies at 8 * 0.125 + 30 + 10 + 0.05 = 41.05.
        const float angle = static_cast<float>(cell - 1) * cell_step +
                            ((static_cast<float>(b - 1) * 15.0f + a0) + ob);
        // Stored before the cell can be skipped: x leaves out unused cells, so its index is no
        // cell number, and the rebinning needs this full table to find the cell at an angle.
        c.cells(cell) = angle;
        if (!cell_used(cell, b)) continue;
        float v = r.counts(cell, b) * scale;
        if (cal) v /= std::abs(cal->efficiency(cell, b));
        ++k;
        c.x(k) = angle;
        c.y(k) = v;
        xmin = std::min(xmin, angle);
        xmax = std::max(xmax, angle);
      }
      prepare(c);
      curves.push_back(std::move(c));
    }
  }
  if (curves.empty()) {
    set_instrmdata_error(" No bank of the LQ numors has two active cells");
    return;
  }
  // The factor 8 is 1 / 0.125, and the added 1 counts both ends: from 10 to 137.875 gives 1023
  // steps and 1024 points.
  const int npts = static_cast<int>(std::lround(8.0f * (xmax - xmin))) + 1;
  Allocate_Diffraction_Pattern(pattern, npts);
  common_fields(pattern, first);
  set_text(pattern.instrument, "LQ");
  pattern.monitor = m;
  pattern.count_time = count_time;
  pattern.x_min = xmin;
  pattern.x_max = xmax;
  pattern.step = cell_step;
  // The spline runs straight across unused cells inside a bank, so a point whose located cell is
  // unused is rejected here. A requested bank limits what contributes but not the grid, which
  // still spans all curves; points outside that bank get zero counts.
  rebin(pattern, curves, xmin, cell_step, [&](const Curve& c, float x, float& w) {
    if (bank && c.detector != *bank) return false;
    const int j = locate_r(c.cells, cells, x);
    if (j < 1 || j > cells || !cell_used(j, c.detector)) return false;
    w = c.weight;
    // Weight and value carry the same factor of scale over efficiency, so w * v is the raw count
    // times that factor squared, the variance of the scaled count.
    if (cal) w /= std::abs(cal->efficiency(j, c.detector));
    return true;
  });
  set_y_range(pattern);
}

void Sum_Numors_PX3(const Array1<Powder_Numor_Type>& numors, int n, const Array1<bool>& active,
                    Diffraction_Pattern& pattern, std::optional<float> norm_monitor,
                    const Detector_Calibration_Type* calibration) {
  constexpr float detector_spacing = 6.0f;
  pattern = Diffraction_Pattern{};
  init_err_instrmdata();
  if (!list_usable(numors, n, active)) return;
  const std::vector<int> idx = active_positions(active, n);
  const Detector_Calibration_Type* cal = calibration;
  const int ndet = numors(1).npixels;
  if (ndet < 1) {
    set_instrmdata_error(" The first numor of the list has no detectors");
    return;
  }
  if (cal && (cal->position.size() < ndet || cal->efficiency.rows() < 1 || cal->efficiency.cols() < ndet ||
              cal->cell_active.rows() < 1 || cal->cell_active.cols() < ndet)) {
    set_instrmdata_error(" The calibration does not cover the detectors of the numors");
    return;
  }
  for (int i : idx) {
    const Powder_Numor_Type& r = numors(i);
    // A run without frames is passed over without an error.
    if (r.nframes < 1) continue;
    if (r.counts.rows() < ndet || r.counts.cols() < r.nframes || r.frame_values.rows() < 3 ||
        r.frame_values.cols() < r.nframes) {
      set_instrmdata_error(" Numor " + run_text(r.numor) + " holds fewer detectors or frames than it states");
      return;
    }
    // Frame monitors are divisors just when a calibration is given, so a zero is refused in that
    // case alone.
    if (cal)
      for (int f = 1; f <= r.nframes; ++f)
        if (r.frame_values(2, f) == 0.0f) {
          set_instrmdata_error(" Numor " + run_text(r.numor) + " has a frame of zero monitor");
          return;
        }
  }
  const Powder_Numor_Type& first = numors(idx.front());
  // The step divides the angular range further down, so two equal starting angles are refused too.
  if (first.nframes < 2 || first.frame_values(3, 1) == first.frame_values(3, 2)) {
    set_instrmdata_error(" The first active PX3 numor has no angular step (fewer than two frames)");
    return;
  }
  // The absolute value serves scans in either direction: frames at 10.1 and 10.0 give a step of
  // 0.1.
  const float step = std::abs(first.frame_values(3, 1) - first.frame_values(3, 2));
  const float m = norm_monitor.value_or(first.frame_values(2, 1));
  auto used = [&](int r) { return !cal || (cal->cell_active(1, r) && cal->efficiency(1, r) != 0.0f); };

  std::vector<Curve> curves;
  // The running maximum starts at -1e-10, as for LQ.
  float count_time = 0.0f, xmin = 1.0e10f, xmax = -1.0e-10f;
  for (int i : idx) {
    const Powder_Numor_Type& r = numors(i);
    count_time += r.time;
    const int nf = r.nframes;
    // A curve needs two frames.
    if (nf < 2) continue;
    Array1<float> angle(ndet);
    // Curves are laid out for all detectors, the unused ones included, because the angle of one
    // detector may be derived from the one before it; unused ones are dropped afterwards.
    std::vector<Curve> of_numor(static_cast<size_t>(ndet));
    for (int d = 1; d <= ndet; ++d) {
      of_numor[static_cast<size_t>(d - 1)].x = Array1<float>(nf);
      of_numor[static_cast<size_t>(d - 1)].y = Array1<float>(nf);
    }
    for (int f = 1; f <= nf; ++f) {
      // Detector 1 must come first, as the others build on its angle. Without a calibration a scan
      // angle of 130 puts detectors 1, 2 and 3 at 130, 124 and 118; with one, position(1) shifts
      // the scan angle and the other positions are offsets from detector 1.
      for (int d = 1; d <= ndet; ++d) {
        if (cal)
          angle(d) = d == 1 ? r.frame_values(3, f) + cal->position(1) : angle(1) + cal->position(d);
        else
          angle(d) = d == 1 ? r.frame_values(3, f) : angle(d - 1) - detector_spacing;
        float v = r.counts(d, f);
        // 200 counts with m = 5000, efficiency 0.8 and a frame monitor of 2500 become 500. A zero
        // efficiency gives no finite value here, but such a detector is dropped by used() below.
        // Without a calibration the counts stay raw.
        if (cal) v = v * m / (cal->efficiency(1, d) * r.frame_values(2, f));
        Curve& c = of_numor[static_cast<size_t>(d - 1)];
        c.x(f) = angle(d);
        c.y(f) = v;
      }
    }
    for (int d = 1; d <= ndet; ++d) {
      Curve& c = of_numor[static_cast<size_t>(d - 1)];
      if (!used(d)) continue;
      c.n = nf;
      // A scan that runs downwards is splined in ascending order; one whose
      // angles repeat cannot be splined and is left out.
      if (c.x(1) > c.x(nf)) {
        // Angles and counts are reversed together so that each count keeps its angle.
        std::reverse(c.x.begin(), c.x.end());
        std::reverse(c.y.begin(), c.y.end());
      }
      bool ascending = true;
      for (int f = 2; f <= nf; ++f) ascending = ascending && c.x(f) > c.x(f - 1);
      if (!ascending) continue;
      c.detector = d;
      c.weight = cal ? 1.0f / std::abs(cal->efficiency(1, d)) : 1.0f;
      // Taken after the ordering test, when the first and last points are the extremes, so a
      // rejected curve does not widen the grid.
      xmin = std::min(xmin, c.x(1));
      xmax = std::max(xmax, c.x(nf));
      prepare(c);
      curves.push_back(std::move(c));
    }
  }
  if (curves.empty()) {
    set_instrmdata_error(" No active PX3 detector has a curve of two frames");
    return;
  }
  // Rounding to the nearest integer matters because a step such as 0.1 is not exact in binary: a
  // quotient just under 1500 must still give 1501 points.
  const int npts = static_cast<int>(std::lround((xmax - xmin) / step)) + 1;
  Allocate_Diffraction_Pattern(pattern, npts);
  common_fields(pattern, first);
  set_text(pattern.instrument, "PX3");
  pattern.monitor = m;
  pattern.count_time = count_time;
  pattern.x_min = xmin;
  pattern.x_max = xmax;
  pattern.step = step;
  // No further test is needed per point, since unused detectors were left out as whole curves.
  rebin(pattern, curves, xmin, step, [](const Curve& c, float, float& w) {
    w = c.weight;
    return true;
  });
  set_y_range(pattern);
}

}  // namespace korv
