// The classic plotter's peak fits, one Marquardt cycle each: 5,000 points
// with 15 asymmetric K-alpha doublets, 70,000 points with 100 peaks, and a
// time-of-flight stretch of 20,000 points with 81 peaks; and the difference
// of two 70,000-point patterns on grids offset by a whole step; the peak
// search of a 70,000-point pattern in d.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "curvidex_combine.h"
#include "curvidex_cw_fit.h"
#include "curvidex_peak_search.h"
#include "curvidex_store.h"
#include "curvidex_tof_model.h"
#include "korv_io_units.h"
#include "korv_powderprofiles_finger.h"

namespace {

using namespace curvidex_classic;

// Times one least-squares cycle for constant-wavelength and time-of-flight peak models, then a
// pattern subtraction and a peak search. The fit benchmarks draw their pattern with the model's
// own summing function, move some parameters away from the drawn values, and collect the points
// once. Each timed pass then restarts from a saved copy of the fit context. The other two fill the
// store directly with patterns whose answer is easy to predict.
constexpr int Listing = 91;

curvidex_params store_of(int patterns, int points) {
  curvidex_params p;
  // Sets the dimensions first, since allocate_arrays and init_param both work on p.
  p.dims = Store_Dimensions{patterns, points, 10};
  allocate_arrays(p);
  init_param(p, [](const char*) { return std::string(); });
  return p;
}

// A constant-wavelength job of `peaks` peaks spread over from..to, drawn by
// the model itself with counting noise replaced by a smooth wiggle, and
// started 0.005 degrees and 10 % away.
void cw_cycle(benchmark::State& state, int points, int peaks, bool doublet_asym) {
  // The profile tables are shared by the whole process, so they are built only if no earlier call
  // did so.
  if (!korv::Prof_Val_Tables_Set) korv::init_prof_val();
  // For 5000 points the range is 10 to 109.98.
  const float from = 10.0f, to = 10.0f + 0.02f * (points - 1);
  CW_Fit_Context f;
  f.model.Jobt = doublet_asym ? 1 : 2;
  f.model.asymmetry_on = doublet_asym;
  f.model.Nbac = 2;
  f.model.Ang_init = from;
  f.model.Ang_fin = to;
  f.model.bkg_pos(1) = from;
  f.model.bkg_pos(2) = to;
  f.model.lambda_ratio = 1.54439f / 1.540598f;
  f.npeaks = peaks;
  const int np = cw_parameter_count(2, peaks);
  f.LSQ_state.n_params = np;
  // A reference into f, so later changes to v change the fit's own parameters.
  Array1<float>& v = f.LSQ_state.values;
  v(1) = doublet_asym ? 0.5f : 0.0f;
  v(2) = doublet_asym ? 0.02f : 0.0f;
  v(3) = doublet_asym ? 0.015f : 0.0f;
  v(4) = 0.01f;
  v(5) = -0.005f;
  v(6) = 0.004f;
  v(8) = 0.4f;
  v(10) = v(11) = 100.0f;
  for (int j = 1; j <= peaks; ++j) {
    // Slots 10 and 11 hold the background, so the peaks follow from 12 in blocks of four: peak 2
    // starts at 16 and peak 15 at 68. The first slot is the position, the second the intensity.
    const int k = 12 + 4 * (j - 1);
    v(k) = from + (to - from) * (j - 0.5f) / peaks;
    v(k + 1) = 500.0f + 10.0f * j;
  }
  curvidex_params p = store_of(2, points);
  p.state.selection.nb_patterns = 1;
  p.store.nombre_de_points(1) = points;
  Array1<float> all(np, 0.0f);
  for (int m = 1; m <= np; ++m) {
    f.LSQ_state.codes(m) = 1;
    // A copy of the drawn values, handed to the summing function; the shift of v further down does
    // not reach it.
    all(m) = v(m);
  }
  for (int i = 1; i <= points; ++i) {
    const float x = from + 0.02f * (i - 1);
    float y = 0.0f;
    sum_pv_peaks(f, i == 1 ? 1 : 2, x, y, all, nullptr);
    p.store.X(i, 1) = x;
    // The wiggle is at most 2 % of y and is the same in every run, unlike random noise.
    p.store.Y(i, 1) = y * (1.0f + 0.02f * std::sin(0.7f * i));
  }
  // Refine the background, W, Eta0 and every peak's position and intensity.
  for (int m = 1; m <= np; ++m) f.LSQ_state.codes(m) = 0;
  // Four shared parameters and two per peak are refined: 34 for 15 peaks, 204 for 100.
  for (const int m : {6, 8, 10, 11}) f.LSQ_state.codes(m) = 1;
  for (int j = 1; j <= peaks; ++j) {
    const int k = 12 + 4 * (j - 1);
    f.LSQ_state.codes(k) = f.LSQ_state.codes(k + 1) = 1;
    // Shifted only after the pattern has been drawn; done earlier, the pattern would move along
    // and the fit would start at its own answer.
    v(k) += 0.005f;
    v(k + 1) *= 1.1f;
  }
  f.LSQ_conditions.max_cycles = 1;
  Fit_Points pts;
  cwl_fit_points(p, 1, f, pts);
  // The listing goes to /dev/null: producing its text is still timed, but no disk is involved.
  korv::io::open_unit(Listing, "/dev/null", {korv::io::FileStatus::Unknown, korv::io::FileAction::Write});
  Array1<std::string> progress(4, std::string(100, ' '));
  // Must be taken after the codes, shifts and cycle limit are set, as every pass starts from it.
  const CW_Fit_Context start = f;
  for (auto _ : state) {
    state.PauseTiming();
    // The fit changes its context, so without this copy a second pass would start from the refined
    // values. The copying is kept out of the timing.
    f = start;
    state.ResumeTiming();
    float chi2 = 0.0f;
    cwl_least_squares(f, pts, Listing, {}, chi2, nullptr, &progress);
    benchmark::DoNotOptimize(chi2);
  }
  korv::io::close_unit(Listing);
  state.counters["points"] = points;
  state.counters["peaks"] = peaks;
}

void BM_CwCycle5000Points15AsymmetricDoublets(benchmark::State& state) { cw_cycle(state, 5000, 15, true); }
void BM_CwCycle70000Points100Peaks(benchmark::State& state) { cw_cycle(state, 70000, 100, false); }

void BM_TofCycle20000Points81Peaks(benchmark::State& state) {
  const int points = 20000, peaks = 81;
  TOF_Fit_Context f;
  f.model.Nbac = 2;
  f.model.Dtt1 = 22598.6f;
  // Points run from 20000 to 99996 in steps of 4.
  const float from = 20000.0f, step = 4.0f, to = from + step * (points - 1);
  f.model.TOF_init = from;
  f.model.TOF_fin = to;
  f.model.bkg_pos(1) = from;
  f.model.bkg_pos(2) = to;
  f.npeaks = peaks;
  const int np = tof_parameter_count(2, peaks);
  f.LSQ_state.n_params = np;
  Array1<float>& v = f.LSQ_state.values;
  v(1) = 0.08f;
  v(2) = 0.02f;
  v(3) = 1.0f;
  v(4) = 20.0f;
  v(5) = 300.0f;
  v(6) = 0.1f;
  v(7) = v(8) = 50.0f;
  for (int j = 1; j <= peaks; ++j) {
    // Six shared slots and two for the background come first, so blocks of six start at 9: peak 2
    // at 15, peak 81 at 489.
    const int b = 9 + 6 * (j - 1);
    v(b) = from + (to - from) * (j - 0.5f) / peaks;
    v(b + 1) = 5000.0f;
  }
  curvidex_params p = store_of(2, points);
  p.state.selection.nb_patterns = 1;
  p.store.nombre_de_points(1) = points;
  // A one-element placeholder, unlike the full copy in cw_cycle; the drawn values come from f
  // itself.
  const Array1<float> none(1, 0.0f);
  for (int i = 1; i <= points; ++i) {
    const float x = from + step * (i - 1);
    float y = 0.0f;
    sum_jorgensen_vondreele_peaks(f, i == 1 ? 1 : 2, x, y, none, nullptr);
    p.store.X(i, 1) = x;
    p.store.Y(i, 1) = y * (1.0f + 0.02f * std::sin(0.7f * i));
  }
  // With two codes per peak this refines 3 + 2*81 = 165 parameters.
  for (const int m : {5, 7, 8}) f.LSQ_state.codes(m) = 1;
  for (int j = 1; j <= peaks; ++j) {
    const int b = 9 + 6 * (j - 1);
    f.LSQ_state.codes(b) = f.LSQ_state.codes(b + 1) = 1;
    // Less than one step of 4; the intensities keep their drawn values.
    v(b) += 3.0f;
  }
  f.LSQ_conditions.max_cycles = 1;
  Fit_Points pts;
  tof_fit_points(p, 1, f, pts);
  korv::io::open_unit(Listing, "/dev/null", {korv::io::FileStatus::Unknown, korv::io::FileAction::Write});
  Array1<std::string> progress(4, std::string(100, ' '));
  const TOF_Fit_Context start = f;
  for (auto _ : state) {
    state.PauseTiming();
    f = start;
    state.ResumeTiming();
    float chi2 = 0.0f;
    tof_least_squares(f, pts, Listing, {}, chi2, nullptr, &progress);
    benchmark::DoNotOptimize(chi2);
  }
  korv::io::close_unit(Listing);
}

void BM_DifferenceOfOffsetGrids70000(benchmark::State& state) {
  const int points = 70000;
  // Room for four patterns: two inputs, and the result, whose point count is read from pattern 3
  // below.
  curvidex_params p = store_of(4, points);
  p.state.selection.nb_patterns = 2;
  for (int k = 1; k <= 2; ++k) {
    p.store.nombre_de_points(k) = points;
    p.store.trace_pattern(k) = 1;
    for (int i = 1; i <= points; ++i) {
      // The index sum is made in integers before the multiplication, so point i of the second
      // pattern has exactly the X of point i + 1 of the first. The grids share 69,999 positions.
      p.store.X(i, k) = 5.0f + 0.002f * (i - 1 + (k - 1));  // the second one step on
      // At a shared X the two values differ by 1, or by 96 where the remainder wraps to 0.
      p.store.Y(i, k) = static_cast<float>(i % 97);
    }
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(soustraction(p, "CMD", {}));
  }
  state.counters["matched"] = p.store.nombre_de_points(3);
}

// The automatic peak search of a 70,000-point pattern shown in d, whose X
// falls along the scan: sorted once, n log n.
void BM_PeakSearchInD70000(benchmark::State& state) {
  const int points = 70000;
  curvidex_params p = store_of(3, points);
  p.state.selection.nb_patterns = 1;
  p.state.selection.chosen_curve = 1;
  p.store.nombre_de_points(1) = points;
  for (int i = 1; i <= points; ++i) {
    const double tt = 10.0 + 0.0015 * (i - 1);
    double y = 100.0;
    // Forty peaks from 12 to 105.6 degrees, within the scan's 10 to 115; a sigma of 0.03 is 20
    // steps.
    for (int k = 0; k < 40; ++k) y += 500.0 * std::exp(-0.5 * std::pow((tt - 12.0 - 2.4 * k) / 0.03, 2));
    // Bragg's law with theta = tt/2: X falls from about 8.84 at the first point to 0.913 at the
    // last.
    p.store.X(i, 1) = static_cast<float>(1.5406 / (2.0 * std::sin(tt * M_PI / 360.0)));
    p.store.Y(i, 1) = static_cast<float>(y);
  }
  p.state.x.x_space = 3;
  // The frame 0 to 100 holds the whole d range, so no peak is cut off.
  p.arith.frame_x_min = 0.0f;
  p.arith.frame_x_max = 100.0f;
  Peak_Search_Result r;
  for (auto _ : state) {
    // Each pass starts with one pattern, whatever count the last search left.
    p.state.selection.nb_patterns = 1;
    benchmark::DoNotOptimize(automatic_search(p, {}, false, r));
  }
  state.counters["peaks"] = r.npk;
}

BENCHMARK(BM_CwCycle5000Points15AsymmetricDoublets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CwCycle70000Points100Peaks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TofCycle20000Points81Peaks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DifferenceOfOffsetGrids70000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakSearchInD70000)->Unit(benchmark::kMillisecond);

}  // namespace
