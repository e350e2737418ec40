// extinspect's test of the 247 orthorhombic settings on 10^5 reflections of
// a P n m a crystal (absences weak, the others strong), read from a SHELX
// file written once.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "extinction_run.h"
#include "korv_reflections_utilities_symmetry.h"
#include "korv_symmetry_tables.h"
#include "korv_crystallographic_symmetry_spacegroup.h"

namespace {

namespace fs = std::filesystem;

void BM_ExtinctionTestOrthorhombic(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / "extinction_bench";
  fs::create_directories(dir);
  {
    korv::Space_Group_Type g;
    korv::Set_SpaceGroup("P n m a", g);
    // The stream lives only in this block, so the file is flushed and closed before the timed loop
    // can read it.
    std::ofstream out(dir / "pnma.hkl");
    char line[64];
    int n = 0;
    // The count is tested in all three loops so that reaching 100000 ends them together. The full
    // range would give 47^3 - 1 = 103822 reflections, so the list stops inside h = 45, at 45 12
    // 31.
    for (int h = 0; h <= 46 && n < 100000; ++h)
      for (int k = 0; k <= 46 && n < 100000; ++k)
        for (int l = 0; l <= 46 && n < 100000; ++l) {
          // A record of 0 0 0 marks the end of a SHELX reflection list, so it may be written only
          // after the last reflection.
          if (h == 0 && k == 0 && l == 0) continue;
          const bool absent = korv::hkl_absenti({h, k, l}, g);
          // With sigma 1.00 for both kinds, absences stand at 0.2 sigma and the others at 100
          // sigma.
          std::snprintf(line, sizeof line, "%4d%4d%4d%8.2f%8.2f\n", h, k, l, absent ? 0.2 : 100.0, 1.0);
          out << line;
          ++n;
        }
    out << "   0   0   0    0.00    0.00\n";
  }
  korv::set_spgr_info();
  extinspect::Extinction_Settings s;
  extinspect::Init_Settings(s);
  s.working_directory = dir.string();
  s.code = "pnma";
  s.reflection_file = "pnma";
  s.system = 'O';
  int tested = 0;
  for (auto _ : state) {
    const extinspect::Extinction_Result r = extinspect::Test_Space_Groups(s, [](const std::string&, bool) {});
    tested = r.tested;
    benchmark::DoNotOptimize(r.groups.data());
  }
  state.counters["settings"] = tested;
  fs::remove_all(dir);
}
BENCHMARK(BM_ExtinctionTestOrthorhombic)->Unit(benchmark::kMillisecond);

}  // namespace
