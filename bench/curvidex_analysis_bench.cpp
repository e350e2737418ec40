// curvidex-2006's constant-wavelength peak fit on a large pattern: 20,000
// points with 100 and 300 pseudo-Voigt peaks, 30 cycles; time, Jacobian
// evaluations and the peak heap in use.  Deleting every other profile of a
// full store, and sorting it by a reversed key.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>

#include "curvidex_fit_vectors.h"
#include "curvidex_peak_records.h"
#include "curvidex_pelvar.h"
#include "curvidex_profile_delete.h"
#include "heap_counter.h"
#include "korv_gui.h"
#include "korv_text.h"

namespace {

using namespace curvidex;

// Times a least-squares peak fit and two rearrangements of a full profile store. The timed calls
// work on shared global state: set_up fills Profile_Store, the background table and Peak_Fit_Job
// for Pelvar_Fit, and fill_store fills the store for the deletion and the sort. Since those calls
// change what they work on, the inputs are rebuilt in every iteration while the timer is paused.
constexpr int Points = 20000;

// Both parts have unit area and the same full width h: at d = 0.5 the Lorentzian's denominator is
// 1 + 4*0.25 = 2 and the Gaussian's exponential is exp(-ln 2) = 0.5, so eta changes the shape but
// not the width or area.
double pseudo_voigt(double x, double x0, double h, double eta) {
  const double d = (x - x0) / h;
  const double g = 2.0 / h * std::sqrt(std::log(2.0) / M_PI) * std::exp(-4.0 * std::log(2.0) * d * d);
  const double l = 2.0 / (M_PI * h) / (1.0 + 4.0 * d * d);
  return eta * l + (1.0 - eta) * g;
}

// The pattern (10 to 110 degrees) and a job whose peaks start 0.01 degrees
// and 10 percent away from where they were drawn.
void set_up(int peaks) {
  Clear_All_Profiles();
  Diffraction_Pattern& p = Profile_Store.pattern(1);
  p = Diffraction_Pattern{};
  p.npts = Points;
  p.x = korv::Array1<float>(Points);
  p.y = korv::Array1<float>(Points);
  p.sigma = korv::Array1<float>(Points);
  // The step is 0.005, so the last point lies at 109.995, just inside x_fin.
  const double step = 100.0 / Points;
  for (int i = 1; i <= Points; ++i) {
    const double x = 10.0 + step * (i - 1);
    double y = 200.0;
    for (int k = 1; k <= peaks; ++k) {
      // Peaks sit in the middle of equal cells: 100 of them fall at 10.5, 11.5 and so on to 109.5,
      // none on an edge.
      const double pos = 10.0 + 100.0 * (k - 0.5) / peaks;
      const double t = std::tan(pos * M_PI / 360.0);
      // The squared width is smallest at t = 0.25, where it is 0.003375, so the root is real for
      // any angle.
      const double h = std::sqrt((0.01 * t - 0.005) * t + 0.004);
      // Tails are cut at 40 widths, where the Lorentzian is down to 1/6401 of its top; this keeps
      // the drawing loop short.
      if (std::fabs(x - pos) < 40 * h) y += 500.0 * pseudo_voigt(x, pos, h, 0.4);
    }
    p.x(i) = static_cast<float>(x);
    p.y(i) = static_cast<float>(y);
    p.sigma(i) = static_cast<float>(y);
  }
  Profile_Store.nperfiles = 1;
  korv::set_text(Profile_Store.profile(1).file_name, "bench.dat");
  Reset_Peak_Fit_Job();
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  j.x_init = 10.0f;
  j.x_fin = 110.0f;
  j.lambda1 = j.lambda2 = 1.5406f;
  j.ka_ratio = 0.0f;
  // Starting values lie off the drawn ones, for example 0.012 against 0.01 and 0.35 against 0.4,
  // so that the fit has work to do.
  const float g[6] = {0.012f, -0.004f, 0.0045f, 0.0f, 0.35f, 0.0f};
  for (int i = 0; i < 6; ++i) {
    j.globals[i] = g[i];
    // Entries 0, 1, 2 and 4 are flagged. With two background points and two flags per peak that
    // makes 206 flags for 100 peaks and 606 for 300.
    j.global_flags[i] = i < 3 || i == 4 ? 1 : 0;
  }
  Background_Point_Table.count = 2;
  Background_Point_Table.position(1) = 10.0f;
  Background_Point_Table.value(1) = 190.0f;
  Background_Point_Table.position(2) = 110.0f;
  Background_Point_Table.value(2) = 210.0f;
  j.background_flags(1) = j.background_flags(2) = 1;
  j.background_count = 2;
  j.peak_count = peaks;
  for (int k = 1; k <= peaks; ++k) {
    Fit_Peak& f = j.Fit_Peaks(k);
    f.position = static_cast<float>(10.0 + 100.0 * (k - 0.5) / peaks + 0.01);
    f.intensity = 450.0f;
    f.flags[0] = f.flags[1] = 1;
    f.flags[2] = f.flags[3] = 0;
  }
  Peak_Fit_Conditions = korv::LSQ_Conditions_Type{};
  j.cycles = 30;
  // Takes no arguments and works from the globals, so it has to follow every assignment above.
  CW_Build_Parameter_Vector();
}

void BM_PelvarFit(benchmark::State& state) {
  const int peaks = static_cast<int>(state.range(0));
  korv::gui::init_gui(korv::gui::recording_backend(""));
  const auto dir = std::filesystem::temp_directory_path() / "curvidex_analysis_bench";
  std::filesystem::create_directories(dir);
  // Changes the directory of the whole process, which stays there after the benchmark.
  std::filesystem::current_path(dir);
  long long peak_heap = 0;
  int jacobians = 0;
  for (auto _ : state) {
    state.PauseTiming();
    set_up(peaks);
    // Taken after set_up, so the pattern and job already on the heap are not counted in the fit's
    // peak.
    const long long base = korv_bench::heap_reset_peak();
    state.ResumeTiming();
    int status = 0;
    Pelvar_Fit(status, [] { return false; }, false);
    state.PauseTiming();
    peak_heap = korv_bench::heap_peak() - base;
    jacobians = Peak_Fit_Conditions.spare_count_2;
    state.ResumeTiming();
  }
  state.counters["jacobians"] = jacobians;
  state.counters["free"] = Peak_Fit_Conditions.n_free;
  state.counters["peak_heap_MB"] = static_cast<double>(peak_heap) / (1024.0 * 1024.0);
  korv::gui::finish_gui();
}
BENCHMARK(BM_PelvarFit)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(1);

// A full store of 2000 profiles of 5000 points.
void fill_store() {
  Clear_All_Profiles();
  for (int k = 1; k <= Max_Profiles; ++k) {
    Diffraction_Pattern& p = Profile_Store.pattern(k);
    p = Diffraction_Pattern{};
    p.npts = 5000;
    p.x = korv::Array1<float>(5000, static_cast<float>(k));
    p.y = korv::Array1<float>(5000, 1.0f);
    korv::set_text(Profile_Store.profile(k).file_name, "p" + std::to_string(k));
  }
  Profile_Store.nperfiles = Max_Profiles;
}

void BM_DeleteHalfOf2000(benchmark::State& state) {
  korv::Array1<bool> marks(Max_Profiles, false);
  // Marks the even numbers, so that the gaps are spread over the whole store.
  for (int k = 2; k <= Max_Profiles; k += 2) marks(k) = true;
  for (auto _ : state) {
    state.PauseTiming();
    fill_store();
    state.ResumeTiming();
    benchmark::DoNotOptimize(Delete_Marked_Profiles(marks));
  }
}
BENCHMARK(BM_DeleteHalfOf2000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Sort2000Reversed(benchmark::State& state) {
  korv::Array1<float> keys(Max_Profiles);
  for (auto _ : state) {
    state.PauseTiming();
    fill_store();
    // With 2000 profiles an ascending sort sends profile k to place 2001 - k; as the count is
    // even, none keeps its place.
    for (int k = 1; k <= Max_Profiles; ++k) keys(k) = static_cast<float>(Max_Profiles - k);
    state.ResumeTiming();
    Sort_Profiles(1, keys);
  }
}
BENCHMARK(BM_Sort2000Reversed)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
