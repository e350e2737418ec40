// The classic plotter curvidex's redraw: one pattern of 1,000,000 points,
// and three of 70,000 with 50 excluded regions and error bars, into the
// 1200 x 800 main window; the lines reduced to their pixel columns.
// The PostScript and HPGL texts of the same view.  Counter allocs: heap
// blocks taken by one redraw.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "curvidex_hpgl.h"
#include "curvidex_plot_test_state.h"
#include "curvidex_postscript.h"
#include "curvidex_reflections.h"
#include "curvidex_dessin.h"
#include "curvidex_yscale.h"
#include "heap_counter.h"
#include "korv_gui.h"
#ifdef KORV_GUI_HAVE_QT
#include "korv_gui_qt.h"
#endif

namespace {

using namespace curvidex_classic;
namespace gui = korv::gui;

curvidex_params patterns(int count, int points, int regions) {
  curvidex_params p = plot_test_state::small_state(count, points);
  for (int k = 1; k <= count; ++k) {
    plot_test_state::put_peak_pattern(p, k, points, 100.0f * static_cast<float>(k));
    for (int j = 1; j <= points; ++j) p.store.sigY(j, k) = std::sqrt(p.store.Y(j, k));
    p.store.sigma(k) = 1;
    p.store.pattern_features(k) = Pattern_Features_Type{255 << (8 * (k % 3)), k == 2 ? 4 : 0, 1.0f, 1, 1};
  }
  p.state.selection.nb_patterns = count;
  p.state.drawing.nb_excluded_regions = regions;
  for (int i = 1; i <= regions; ++i) {
    p.store.angle_min_zone_exclue(i) = 6.0f + 3.1f * static_cast<float>(i);
    p.store.angle_max_zone_exclue(i) = 6.5f + 3.1f * static_cast<float>(i);
  }
  return p;
}

void run(benchmark::State& st, gui::Backend backend, int count, int points, int regions, bool bars) {
  gui::init_gui(backend);
  gui::open_main_window({"curvidex", 0, 0, 1200, 800, 0});
  curvidex_params p = patterns(count, points, regions);
  Plot_Settings_Type s;
  s.sigma_arrays = true;
  p.state.selection.error_bars = bars;
  dessin(p, s, Plot_Canvas{});  // the buffers grow once
  long long allocs = 0;
  for (auto _ : st) {
    const long long before = korv_bench::heap_allocations();
    dessin(p, s, Plot_Canvas{});
    allocs = korv_bench::heap_allocations() - before;
  }
  st.counters["allocs"] = static_cast<double>(allocs);
  st.counters["points"] = static_cast<double>(count) * points;
  gui::finish_gui();
}

void BM_Dessin_1M_Recording(benchmark::State& st) { run(st, gui::recording_backend(""), 1, 1000000, 0, false); }
void BM_Dessin_3x70000_Regions_Recording(benchmark::State& st) {
  run(st, gui::recording_backend(""), 3, 70000, 50, true);
}
BENCHMARK(BM_Dessin_1M_Recording)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dessin_3x70000_Regions_Recording)->Unit(benchmark::kMillisecond);

// The PostScript and HPGL texts of three 70,000-point patterns with error
// bars (the file writing itself aside).
void BM_Exports_3x70000(benchmark::State& st) {
  gui::init_gui(gui::recording_backend(""));
  gui::open_main_window({"curvidex", 0, 0, 1200, 800, 0});
  curvidex_params p = patterns(3, 70000, 50);
  Plot_Settings_Type s;
  s.sigma_arrays = true;
  p.state.selection.error_bars = true;
  prepare_redraw(p, s);
  size_t bytes = 0;
  for (auto _ : st) {
    const std::string ps = postscript_text(p, s, true, "28-12-2026  at 10:00:00");
    const std::string hp = hpgl_text(p, s);
    bytes = ps.size() + hp.size();
    benchmark::DoNotOptimize(bytes);
  }
  st.counters["MB"] = static_cast<double>(bytes) / 1.0e6;
  gui::finish_gui();
}
BENCHMARK(BM_Exports_3x70000)->Unit(benchmark::kMillisecond);

// The hover over a refinement profile: 70,000 points with 20,000
// reflection markers and 50 excluded regions; one mouse move over a marker
// (the list of markers under it, the old ones put back, the new ones lit).
void BM_Hover_20000_Reflections(benchmark::State& st) {
  gui::init_gui(gui::recording_backend(""));
  gui::open_main_window({"curvidex", 0, 0, 1200, 800, 0});
  curvidex_params p = plot_test_state::small_state(6, 70000, 20000);
  for (int k = 1; k <= 3; ++k) {
    for (int j = 1; j <= 70000; ++j) {
      p.store.X(j, k) = 5.0f + 160.0f * static_cast<float>(j - 1) / 69999.0f;
      p.store.Y(j, k) = k == 3 ? 0.0f : 200.0f + static_cast<float>((j * 37) % 23);
    }
    p.store.nombre_de_points(k) = 70000;
  }
  for (int j = 1; j <= 20000; ++j) {
    p.store.X(j, 4) = 5.0f + 160.0f * static_cast<float>(j) / 20000.0f;
    p.store.Y(j, 4) = -20.0f;
    p.store.H_ref(j).index_text = "(  1  2  3)";
    p.store.H_ref(j).phase = 1 + j % 2;
  }
  p.store.nombre_de_points(4) = 20000;
  p.state.selection.nb_patterns = 4;
  p.state.kind.prf_file = p.state.kind.profile_file_loaded = true;
  p.state.drawing.nb_excluded_regions = 50;
  for (int i = 1; i <= 50; ++i) {
    p.store.angle_min_zone_exclue(i) = 6.0f + 3.1f * static_cast<float>(i);
    p.store.angle_max_zone_exclue(i) = 6.5f + 3.1f * static_cast<float>(i);
  }
  Plot_Settings_Type s;
  dessin(p, s, Plot_Canvas{});
  const float u = 0.15f + (80.0f - p.plot.axis_x0) * p.plot.scale_x;
  const float v = 0.85f - (-20.0f - p.plot.axis_y0) * p.plot.scale_y;
  int found = 0;
  for (auto _ : st) found = affichage_hkl(p, s, Plot_Canvas{}, false, u, v, Reflection_Hooks{});
  st.counters["markers"] = found;
  gui::finish_gui();
}
BENCHMARK(BM_Hover_20000_Reflections)->Unit(benchmark::kMillisecond);

// A change of Y scale and back over 1,000,000 points.
void BM_YScale_1M_SqrtAndBack(benchmark::State& st) {
  curvidex_params p = patterns(1, 1000000, 0);
  for (auto _ : st) {
    sqrt_y_scale(p, "no_plot");
    linear_y_scale(p, "no_plot");
  }
}
BENCHMARK(BM_YScale_1M_SqrtAndBack)->Unit(benchmark::kMillisecond);

#ifdef KORV_GUI_HAVE_QT
void qt_display() {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
}
void BM_Dessin_1M_Qt(benchmark::State& st) {
  qt_display();
  run(st, gui::qt_backend(), 1, 1000000, 0, false);
}
void BM_Dessin_3x70000_Regions_Qt(benchmark::State& st) {
  qt_display();
  run(st, gui::qt_backend(), 3, 70000, 50, true);
}
BENCHMARK(BM_Dessin_1M_Qt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dessin_3x70000_Regions_Qt)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
