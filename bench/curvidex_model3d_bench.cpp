// curvidex-2006's 3-D model of a 10,000-point by 200-pattern grid: the
// vertex arrays, the 1,989,801 quadrilaterals, the rods and the labels
// handed to the kit's model (no rendering), and the five-point smoothing
// along and across the patterns.
#include <benchmark/benchmark.h>

#include <cmath>

#include "curvidex_contour.h"
#include "curvidex_model3d.h"
#include "korv_gui.h"

namespace {

using namespace curvidex;
namespace gui = korv::gui;

// Measures the 3-D model's build and its smoothing on a synthetic grid held in the global
// Pattern_Grid. Grid must run before either, since both take their data from that global. The
// build also needs a started GUI with a main and a child window, while the smoothing needs no
// window.
void Grid(int n, int m) {
  Pattern_Grid_Type& g = Pattern_Grid;
  g.nx = n;
  g.ny = m;
  g.grid_x.resize(static_cast<size_t>(n));
  g.grid_y.resize(static_cast<size_t>(m));
  g.grid_z.resize(static_cast<size_t>(n) * static_cast<size_t>(m));
  for (int i = 0; i < n; ++i) g.grid_x[static_cast<size_t>(i)] = 5.0f + 0.016f * i;
  for (int p = 0; p < m; ++p) g.grid_y[static_cast<size_t>(p)] = static_cast<float>(p + 1);
  // Each pattern is a contiguous run of n values, so point i of pattern p lies at i + n * p. Peaks
  // are centred at i = 250, 750 and so on, 20 of them in 10,000 points, and each pattern sits one
  // unit above the one before.
  for (int p = 0; p < m; ++p)
    for (int i = 0; i < n; ++i)
      g.grid_z[static_cast<size_t>(i) + static_cast<size_t>(n) * static_cast<size_t>(p)] =
          100.0f + 1000.0f * std::exp(-0.5f * std::pow((i % 500 - 250) / 8.0f, 2.0f)) + p;
  g.grid_y_word = "Pattern";
}

void BM_Model3DBuild(benchmark::State& state) {
  gui::init_gui(gui::recording_backend(""));
  gui::open_main_window({"Main", 0, 0, 800, 600, 0});
  Model3D_View_State = Model3D_View_State_Type{};
  Model3D_View_State.window = gui::open_child_window({"Model", -1, -1, 800, 600, 0});
  Model3D_Defaults();
  Grid(10000, 200);
  for (auto _ : state) {
    if (!Model3D_Build("2theta (deg)", 200)) {
      state.SkipWithError("the build failed");
      // Leaves the loop rather than the function, so that finish_gui still runs.
      break;
    }
    benchmark::DoNotOptimize(Model3D_Vertices.VY.data());
  }
  // Read while the GUI is still up, as finish_gui follows.
  state.counters["facets"] = gui::model3d_info(gui::Model3dInfo::Facets);
  gui::finish_gui();
}
BENCHMARK(BM_Model3DBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Model3DLowPass(benchmark::State& state) {
  Grid(10000, 200);
  for (auto _ : state) {
    Model3D_LowPass();
    benchmark::DoNotOptimize(Pattern_Grid.grid_z.data());
  }
}
BENCHMARK(BM_Model3DLowPass)->Unit(benchmark::kMillisecond);

}  // namespace
