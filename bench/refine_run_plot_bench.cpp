// The run plot of the windowed refinement: a redraw of a 70,000-point
// pattern into the plot's bitmap (recording backend, which rasterises), the
// same pattern during the cycles (Bragg part and background summed) zoomed
// to a twentieth of its range (the curves cut to the frame), and 1,000
// refreshes of an annealing search, each a drawing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "korv_gui.h"
#include "refine_run_driver.h"
#include "refine_run_plot.h"
#include "refine_shell_state.h"

namespace {

struct Pattern_70k {
  std::vector<float> x, obs, calc, bragg, background;
  refine::Plot_Pattern p;
  Pattern_70k() {
    const int n = 70000;
    x.resize(n);
    obs.resize(n);
    calc.resize(n);
    for (int i = 0; i < n; ++i) {
      x[static_cast<std::size_t>(i)] = 5.0f + 0.002f * static_cast<float>(i);
      const float peak = 1000.0f * std::exp(-0.5f * std::pow(std::fmod(x[static_cast<std::size_t>(i)], 7.0f) - 3.5f, 2.0f) / 0.01f);
      calc[static_cast<std::size_t>(i)] = 100.0f + peak;
      obs[static_cast<std::size_t>(i)] = calc[static_cast<std::size_t>(i)] + 5.0f * std::sin(static_cast<float>(i));
    }
    bragg.resize(n);
    background.assign(static_cast<std::size_t>(n), 100.0f);
    for (int i = 0; i < n; ++i) bragg[static_cast<std::size_t>(i)] = calc[static_cast<std::size_t>(i)] - 100.0f;
    p.x = x;
    p.y_obs = obs;
    p.y_calc = calc;
    p.Lower = 5.0f;
    p.Upper = 145.0f;
    p.Excluded = {{5.0f, 8.0f}, {60.0f, 61.0f}};
    p.Data_File = "bench.dat";
  }
};

void open_plot_window() {
  namespace gui = korv::gui;
  gui::init_gui(gui::recording_backend(""));
  gui::open_main_window({"bench", 0, 0, 1600, 900, 0});
  const std::vector<int> panes = gui::split_window(0, {1024, 1024});
  refine::Plot_Pane = panes[1];
}

// Redraws of a pattern, the range set from its data and, when zoom is
// set, a rectangle of graphics units (x1, y1, x2, y2) dragged on it.
void redraw(benchmark::State& state, const refine::Plot_Pattern& p, const float* zoom) {
  open_plot_window();
  refine::Set_Plot_Range(p);
  refine::Set_Plot_Units();
  if (zoom && !refine::Zoom_Plot(zoom[0], zoom[1], zoom[2], zoom[3])) state.SkipWithError("no zoom");
  for (auto _ : state) {
    refine::Build_Plot_Picture(p, refine::Current_Plot_Picture);
    refine::Draw_Plot_Picture(refine::Current_Plot_Picture);
    benchmark::DoNotOptimize(refine::Plot_Bitmap);
  }
  korv::gui::finish_gui();
}

void BM_Redraw_70000_Points(benchmark::State& state) {
  Pattern_70k f;
  redraw(state, f.p, nullptr);
}
BENCHMARK(BM_Redraw_70000_Points)->Unit(benchmark::kMillisecond);

void BM_Redraw_70000_Points_Zoomed_During_Cycles(benchmark::State& state) {
  Pattern_70k f;
  f.p.y_calc = f.bragg;
  f.p.y_background = f.background;
  // A rectangle over 40 % .. 45 % of the x range and the lower half of the
  // plot area.
  const float a = refine::Plot_Area_Low, w = refine::Plot_Area_High - refine::Plot_Area_Low;
  const float zoom[4] = {a + 0.40f * w, a, a + 0.45f * w, a + 0.5f * w};
  redraw(state, f.p, zoom);
}
BENCHMARK(BM_Redraw_70000_Points_Zoomed_During_Cycles)->Unit(benchmark::kMillisecond);

// One cycle's refresh and 1,000 annealing steps, each asking for a
// drawing and drawing.
void BM_Cycle_And_1000_Steps(benchmark::State& state) {
  Pattern_70k f;
  open_plot_window();
  refine::Plot_Source = [&f]() -> const refine::Plot_Pattern* { return &f.p; };
  refine::Plot_Drawer = refine::Draw_Plot_Picture;
  for (auto _ : state) {
    refine::New_Run = true;
    refine::Refresh_Plot(1);
    for (int step = 0; step < 1000; ++step) refine::Refresh_Plot(1);
    refine::Refresh_Plot(1);
  }
  refine::Plot_Source = nullptr;
  refine::Plot_Drawer = nullptr;
  korv::gui::finish_gui();
}
BENCHMARK(BM_Cycle_And_1000_Steps)->Unit(benchmark::kMillisecond);

}  // namespace
