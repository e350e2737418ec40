// The classic plotter's profile files: a refinement profile of 70000 points
// and 20000 reflections read into the store; the sort of 20000
// single-crystal reflections; the file-time check made at each mouse move.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "curvidex_profiles.h"
#include "curvidex_store.h"

namespace {

using namespace curvidex_classic;

// Measures three operations on the results side of the plotter: loading a refinement profile,
// sorting single-crystal reflections and checking whether a file has changed. Each benchmark first
// prepares its own parameters through new_store, which sets the dimensions before allocating. The
// two that need a file write it to the working directory before timing and remove it afterwards.
void new_store(curvidex_params& p, int points) {
  p.dims = Store_Dimensions{15, points, 6000};
  allocate_arrays(p);
  allocate_tmp_arrays(p);
  init_param(p, [](const char*) { return std::string(); });
}

// Two phases, the reflections after the points (the separate layout).
std::string write_large_profile() {
  const std::string name = "curvidex_classic_bench.prf";
  std::ofstream f(name);
  f << "Bench  CELL:   5.0 5.0 5.0 90 90 90   SPGR: P m -3 m\n";
  f << "  2  70000     1.54056     1.54439     0.01000     0.00000     0.00000    0\n";
  f << " 10000 10000 0 0 0\n";
  f << " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n";
  char line[200];
  for (int i = 0; i < 70000; ++i) {
    // The observed values cycle within 100 to 599: i = 14 gives 518 % 500 = 18, so y = 118.
    const double x = 5.0 + 0.002 * i, y = 100.0 + (i * 37) % 500;
    std::snprintf(line, sizeof line, "%12.4f\t%8.2f\t%8.2f\t%8.2f\t%8.2f\n", x, y, y - 3.0, 3.0, 50.0);
    f << line;
  }
  // The four value columns stay blank but keep their tabs, so the later fields hold their places.
  // Positions end at 5.0 + 0.0069 * 19999 = 142.99, inside the points' range, which ends near 145.
  // The marker alternates between 0 and -30.
  for (int k = 0; k < 20000; ++k) {
    std::snprintf(line, sizeof line, "%12.4f\t        \t        \t        \t        \t%8d\t(%3d%3d%3d)\t%3d%3d\n",
                  5.0 + 0.0069 * k, k % 2 == 0 ? 0 : -30, k % 9, k % 7, k % 5, 0, 1);
    f << line;
  }
  // The stream closes as the function returns, so the file is complete when the caller opens it.
  return name;
}

void BM_ReadRefinementProfile(benchmark::State& state) {
  const std::string name = write_large_profile();
  curvidex_params p;
  // 15000 is below both the 70000 points and the 20000 reflections of the file, so the load starts
  // from a store smaller than its data.
  new_store(p, 15000);
  Plot_Settings_Type s;
  Profile_Io io;
  for (auto _ : state) {
    p.state.selection.nb_patterns = p.state.selection.nb_files_on_screen = 0;
    p.state.results.file_to_read = name;
    p.state.results.format_to_read = 101;
    p.state.command.from_command_line = true;  // no folder list
    lecture_rietveld_file(p, s, io);
    if (!p.state.command.read_ok || p.store.nombre_de_points(4) != 20000) state.SkipWithError("the file did not read");
  }
  std::remove(name.c_str());
}
BENCHMARK(BM_ReadRefinementProfile)->Unit(benchmark::kMillisecond);

void BM_SortSingleCrystal20000(benchmark::State& state) {
  curvidex_params p;
  new_store(p, 20000);
  p.store.H_ref = Array1<Reflection_Record_Type>(20000);
  for (auto _ : state) {
    // The refill is kept out of the timing. It is needed on each pass because the sort leaves the
    // data in order, and later passes would otherwise sort sorted input.
    state.PauseTiming();
    for (int i = 1; i <= 20000; ++i) {
      // 7919 shares no factor with 20000, so the keys are all different and well mixed: i = 1, 2,
      // 3 give 0.7919, 1.5838 and 0.3757.
      p.store.X(i, 1) = static_cast<float>((i * 7919) % 20000) * 1.0e-4f;
      p.store.Y(i, 1) = static_cast<float>(i);
      p.store.H_ref(i).index_text = "(  1  2  3)";
    }
    p.store.nombre_de_points(1) = 20000;
    state.ResumeTiming();
    sort_single_crystal_data(p);
    benchmark::DoNotOptimize(p.store.X(1, 1));
  }
}
BENCHMARK(BM_SortSingleCrystal20000)->Unit(benchmark::kMillisecond);

void BM_FileChangedCheckPerMouseMove(benchmark::State& state) {
  const std::string name = "curvidex_classic_bench_stamp.prf";
  std::ofstream(name) << "x\n";
  curvidex_params p;
  new_store(p, 100);
  p.state.kind.prf_file = true;
  p.store.data_file_features(1).full_path = name;
  // This first call is made outside the loop, so the timed calls repeat the check on a file
  // already looked at.
  profile_file_changed(p);
  for (auto _ : state) benchmark::DoNotOptimize(profile_file_changed(p));
  std::remove(name.c_str());
}
BENCHMARK(BM_FileChangedCheckPerMouseMove)->Unit(benchmark::kMicrosecond);

}  // namespace
