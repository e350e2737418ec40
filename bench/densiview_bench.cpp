// The density viewer's map model: the extended grid of a 128^3 map over
// shifted limits, a 256 x 256 section of summed layers, a monoclinic section
// resampled in Cartesian space and a plane slab.
#include <benchmark/benchmark.h>

#include <cmath>

#include "densiview_map.h"

namespace {

// Times the map model's two main computations, the extended grid and the section, on synthetic
// densities. Make_Map sets the cell and grid, allocates, fills the density, then sets whole-cell
// limits and builds the extended map, an order in which each step uses what the earlier ones left.
// The section benchmarks keep that map constant and rebuild only the view's section on each pass.
densiview::Map_Data Make_Map(int nx, int ny, int nz, float beta) {
  densiview::Map_Data m;
  korv::set_crystal_cell(korv::Vec3f{{12.0f, 12.0f, 12.0f}}, korv::Vec3f{{90.0f, beta, 90.0f}}, m.Cell);
  m.Ngrid = {{nx, ny, nz}};
  densiview::Allocate_Density_Arrays(m);
  for (int k = 1; k <= nz; ++k)
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i)
        m.Rho(i, j, k) = std::cos(6.2831853f * (2.0f * static_cast<float>(i) / static_cast<float>(nx))) +
                         std::cos(6.2831853f * static_cast<float>(j + k) / static_cast<float>(ny));
  densiview::Whole_Cell_Limits(m);
  densiview::Build_Extended_Map(m);
  return m;
}

void BM_ExtendedMap128(benchmark::State& state) {
  densiview::Map_Data m = Make_Map(128, 128, 128, 90.0f);
  for (int a = 1; a <= 3; ++a) {
    // The limits still span one cell but start a quarter cell before the origin, 32 of 128 grid
    // steps, so the range crosses a cell boundary.
    m.Map_Lim(1, a) = -0.25f;
    m.Map_Lim(2, a) = 0.75f;
  }
  for (auto _ : state) {
    densiview::Build_Extended_Map(m);
    benchmark::DoNotOptimize(m.Rho_Ext.data());
  }
}
BENCHMARK(BM_ExtendedMap128)->Unit(benchmark::kMillisecond);

void BM_Section256(benchmark::State& state) {
  // 255 divisions give 256 grid points a side once both ends are counted.
  const densiview::Map_Data m = Make_Map(255, 255, 16, 90.0f);
  densiview::Map_View v;
  // The benchmark argument chooses the case: 0 leaves layer adding off and 1 turns it on.
  v.Adding_Layers = state.range(0) != 0;
  v.Add_From(1) = 0.0f;
  v.Add_To(1) = 0.25f;
  for (auto _ : state) {
    densiview::Build_Section(m, v);
    benchmark::DoNotOptimize(v.Section.data());
  }
}
BENCHMARK(BM_Section256)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ObliqueSection(benchmark::State& state) {
  // The angle of 105 degrees makes two cell axes oblique, unlike the 90-degree maps of the other
  // benchmarks.
  const densiview::Map_Data m = Make_Map(127, 16, 127, 105.0f);
  densiview::Map_View v;
  v.View_Dir = 3;
  for (auto _ : state) {
    densiview::Build_Section(m, v);
    benchmark::DoNotOptimize(v.Section.data());
  }
}
BENCHMARK(BM_ObliqueSection)->Unit(benchmark::kMillisecond);

void BM_PlaneSlab(benchmark::State& state) {
  const densiview::Map_Data m = Make_Map(64, 64, 64, 90.0f);
  densiview::Map_View v;
  v.Plane_Mode = true;
  v.Adding_Layers = true;
  v.Add_Low = v.Add_High = 0.5f;
  v.Plane_U = {{-5.0f, 5.0f}};
  v.Plane_V = {{-5.0f, 5.0f}};
  v.Plane_Theta = 35.0f;
  v.Plane_Phi = 20.0f;
  for (auto _ : state) {
    densiview::Build_Section(m, v);
    benchmark::DoNotOptimize(v.Section.data());
  }
}
BENCHMARK(BM_PlaneSlab)->Unit(benchmark::kMicrosecond);

}  // namespace
