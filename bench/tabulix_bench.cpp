// The calculator's heavier searches: lists of unique reflections in a large
// cell, the indexing of the edges of a face and the derivation of the
// Wyckoff positions.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "tabulix_geometry.h"
#include "tabulix_reflections.h"
#include "tabulix_wyckoff.h"

namespace {

void BM_UniqueReflections(benchmark::State& state, const char* symbol) {
  // a = 60 A cube, 0 <= sin(theta)/lambda <= 0.8.
  korv::Space_Group_Type grp;
  korv::Set_SpaceGroup(symbol, grp);
  korv::Cell_Type cell;
  korv::set_crystal_cell(korv::Vec3f{{60, 60, 60}}, korv::Vec3f{{90, 90, 90}}, cell);
  korv::Array1<korv::Reflect_Type> list;
  int n = 0;
  for (auto _ : state) {
    n = tabulix::Unique_Reflections(cell, grp, 0.0f, 0.8f, list);
    benchmark::DoNotOptimize(n);
  }
  state.counters["reflections"] = n;
}
BENCHMARK_CAPTURE(BM_UniqueReflections, P1, "P 1")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_UniqueReflections, Fd3m, "F d -3 m")->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_EdgeIndexing(benchmark::State& state) {
  // Monoclinic cell, face (0 0 1), edges up to 60 A, tolerance 3 degrees.
  korv::Cell_Type cell;
  korv::set_crystal_cell(korv::Vec3f{{5.2f, 7.9f, 9.4f}}, korv::Vec3f{{90, 104.5f, 90}}, cell);
  korv::Zone_Basis_Type zone;
  bool ok = false;
  korv::get_basis_from_uvw(60.0f, korv::Vec3i{{0, 0, 1}}, cell, zone, ok, "R");
  const float obs[4] = {80.0f, 100.0f, 70.0f, 110.0f};
  int nsol = 0, nv = 0;
  for (auto _ : state) {
    tabulix::Plane_Vectors_Type list;
    tabulix::Set_Plane_Vectors(zone.basis_x, zone.basis_y, 60.0f, cell, list, 'R');
    std::vector<tabulix::Edge_Pair> pairs;
    tabulix::Match_Edge_Pairs(list, obs, 4, 3.0f, false, pairs);
    tabulix::Edge_Solution best;
    int equivalent = 0;
    nsol = tabulix::Assemble_Trapezoids(list, pairs, obs, 3.0f, best, equivalent);
    nv = list.nv;
    benchmark::DoNotOptimize(best);
  }
  state.counters["edges"] = nv;
  state.counters["solutions"] = nsol;
}
BENCHMARK(BM_EdgeIndexing)->Unit(benchmark::kMillisecond);

// Special Wyckoff positions from the operators: F m -3 m (192 operators,
// 11 special positions) and the 230 groups one after the other.  The file
// Wyckoff_Positions.inf goes to a directory of its own.
void BM_WyckoffPositions(benchmark::State& state, int first, int last) {
  const std::filesystem::path here = std::filesystem::current_path();
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tabulix_wyckoff_bench";
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  std::vector<korv::Space_Group_Type> groups(size_t(last - first + 1));
  for (int n = first; n <= last; ++n) korv::Set_SpaceGroup(std::to_string(n), groups[size_t(n - first)]);
  int orbits = 0;
  for (auto _ : state) {
    orbits = 0;
    for (const korv::Space_Group_Type& g : groups) {
      korv::Wyckoff_Type w;
      tabulix::Compute_Wyckoff_Orbits(g, &w);
      orbits += w.Num_Orbit;
    }
    benchmark::DoNotOptimize(orbits);
  }
  state.counters["positions"] = orbits;
  std::filesystem::current_path(here);
  std::filesystem::remove_all(dir);
}
BENCHMARK_CAPTURE(BM_WyckoffPositions, Fm3m, 225, 225)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WyckoffPositions, All230, 1, 230)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
