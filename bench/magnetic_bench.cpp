// The magnetic space-group database: loading Docs/magnetic_data.txt (and the
// binary cache written from it) with the peak heap of one load, and every one
// of the 1651 groups built once from its number.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#ifdef KORV_HAVE_SPGLIB
#include <spglib.h>
#endif

#include "heap_counter.h"
#include "korv_magnetic_database.h"
#include "korv_magnetic_symmetry.h"

namespace {

using namespace korv;

// The suite directory: PRAVELIN when set, else the build's suite directory.
void point_at_suite() {
  const char* p = std::getenv("PRAVELIN");
  if (p == nullptr || *p == '\0') setenv("PRAVELIN", KORV_SUITE_DIR, 1);
}

void BM_load_text(benchmark::State& state) {
  point_at_suite();
  long long peak_bytes = 0;
  for (auto _ : state) {
    Free_Magnetic_Database();
    const long long base = korv_bench::heap_reset_peak();
    Load_Magnetic_Database_Text();
    if (MagDatabase_Error_Flag) state.SkipWithError(MagDatabase_Error_Message.c_str());
    peak_bytes = korv_bench::heap_peak() - base;
  }
  state.counters["groups"] = static_cast<double>(Magnetic_Groups.size());
  state.counters["peak_MB"] = static_cast<double>(peak_bytes) / (1024.0 * 1024.0);
}

void BM_load_binary(benchmark::State& state) {
  point_at_suite();
  // The module writes its cache into the current directory: the build's suite
  // directory, never the tree the benchmark is started from.
  std::filesystem::current_path(KORV_SUITE_DIR);
  Free_Magnetic_Database();
  Load_Magnetic_Database_Text();
  Save_Magnetic_Database_Binary();
  if (MagDatabase_Error_Flag) state.SkipWithError(MagDatabase_Error_Message.c_str());
  long long peak_bytes = 0;
  for (auto _ : state) {
    Free_Magnetic_Database();
    const long long base = korv_bench::heap_reset_peak();
    Load_Magnetic_Database_Binary();
    if (MagDatabase_Error_Flag) state.SkipWithError(MagDatabase_Error_Message.c_str());
    peak_bytes = korv_bench::heap_peak() - base;
  }
  std::remove("magnetic_data.bin");
  state.counters["peak_MB"] = static_cast<double>(peak_bytes) / (1024.0 * 1024.0);
}

// Every group built again: a first pass before the timing loads the
// database and makes the operator texts the builds keep (the cost of that
// pass is BM_build_every_group_first).
void BM_build_every_group(benchmark::State& state) {
  point_at_suite();
  Magnetic_Space_Group_Type g;
  for (int n = 1; n <= 1651; ++n) Set_Magnetic_Space_Group(std::to_string(n), "", g);
  long long ops = 0;
  for (auto _ : state) {
    ops = 0;
    for (int n = 1; n <= 1651; ++n) {
      Set_Magnetic_Space_Group(std::to_string(n), "", g);
      if (MagSymmetry_Error_Flag) state.SkipWithError(MagSymmetry_Error_Message.c_str());
      ops += g.multiplicity;
    }
  }
  state.counters["operators"] = static_cast<double>(ops);
}

// Every group built once as after a fresh load: the kept operator texts
// are dropped first (the load count moved on), so that each is made anew.
void BM_build_every_group_first(benchmark::State& state) {
  point_at_suite();
  Magnetic_Space_Group_Type g;
  Set_Magnetic_Space_Group("1", "", g);
  for (auto _ : state) {
    ++MagDatabase_Load_Count;
    for (int n = 1; n <= 1651; ++n) {
      Set_Magnetic_Space_Group(std::to_string(n), "", g);
      if (MagSymmetry_Error_Flag) state.SkipWithError(MagSymmetry_Error_Message.c_str());
    }
  }
}

#ifdef KORV_HAVE_SPGLIB
// The same 1651 groups by spglib: the operators (rotation, translation, time
// reversal) of each from its database by number, into fixed arrays.
void BM_build_every_group_spglib(benchmark::State& state) {
  static int rot[384][3][3];
  static double trans[384][3];
  static int time_rev[384];
  long long ops = 0;
  for (auto _ : state) {
    ops = 0;
    for (int n = 1; n <= 1651; ++n) {
      const int m = spg_get_magnetic_symmetry_from_database(rot, trans, time_rev, n, 0);
      if (m <= 0) state.SkipWithError("spglib refused a group number");
      ops += m;
    }
    benchmark::DoNotOptimize(rot);
  }
  state.counters["operators"] = static_cast<double>(ops);
}
#endif

}  // namespace

BENCHMARK(BM_load_text)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_load_binary)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_build_every_group)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_build_every_group_first)->Unit(benchmark::kMillisecond)->Iterations(3);
#ifdef KORV_HAVE_SPGLIB
BENCHMARK(BM_build_every_group_spglib)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif
