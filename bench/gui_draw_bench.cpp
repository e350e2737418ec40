// Redrawing a 70,000-point pattern into an off-screen bitmap of 800 x 600
// pixels and putting it into a pane: the polyline alone, and the whole plot
// (observed markers, calculated and difference lines, scales), on the
// recording backend (software raster) and, when built, on Qt (QImage).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "korv_gui.h"
#ifdef KORV_GUI_HAVE_QT
#include "korv_gui_qt.h"
#endif

namespace {

namespace gui = korv::gui;

constexpr int points = 70000;

// The four vectors share one index: element i of each belongs to the same point.
struct Pattern {
  std::vector<float> x, obs, calc, diff;
};

// A powder-like pattern: Gaussian peaks on a sloping background.
const Pattern& pattern() {
  // Built once, on the first call. The drawing functions call this before their loops, so the
  // 70000 * 40 exponentials are not timed.
  static Pattern p = [] {
    Pattern q;
    for (int i = 0; i < points; ++i) {
      // The angle runs from 5.0 to 144.998, inside the plotted range of 5 to 145.
      const float t = 5.0f + 0.002f * static_cast<float>(i);
      float y = 200.0f - t;
      for (int k = 1; k <= 40; ++k) {
        const float c = 3.5f * static_cast<float>(k);
        // Peak k has height 3000 / k and a sigma of 0.1, which is 50 points. The first, centred at
        // 3.5, lies 15 sigma below the start; the first one seen is k = 2 at 7.0, with height
        // 1500.
        y += 3000.0f / static_cast<float>(k) * std::exp(-0.5f * (t - c) * (t - c) / 0.01f);
      }
      q.x.push_back(t);
      q.calc.push_back(y);
      q.obs.push_back(y + 10.0f * std::sin(static_cast<float>(i)));
      // Observed and calculated differ by at most 10, so the shift keeps this curve between about
      // -610 and -590, below the pattern and above the plot's lower limit of -800.
      q.diff.push_back(q.obs.back() - q.calc.back() - 600.0f);
    }
    return q;
  }();
  return p;
}

struct Scene {
  int bitmap = 0;
  int pane = 0;
};

// Sets up the backend, window, pane and bitmap in that order. The bitmap is selected before the
// plot area and units are set, so that they are set with it as the drawing target.
Scene start(const gui::Backend& backend) {
  gui::init_gui(backend);
  gui::open_main_window(gui::WindowLayout{"bench", 0, 0, 1600, 600, 0});
  Scene s;
  s.pane = gui::split_window(0, {1, 1})[1];
  s.bitmap = gui::bitmap_create(800, 600);
  gui::draw_select_bitmap(s.bitmap);
  // The area covers 0.7 of each side, 560 x 420 pixels of the bitmap, so about 125 points share
  // each pixel column.
  gui::plot_area(0.15f, 0.15f, 0.85f, 0.85f);
  gui::plot_units(5.0f, -800.0f, 145.0f, 3300.0f);
  return s;
}

void polyline(benchmark::State& st, const gui::Backend& backend) {
  const Pattern& p = pattern();
  Scene s = start(backend);
  for (auto _ : st) {
    gui::draw_select_bitmap(s.bitmap);
    // Each pass starts from an empty bitmap, so its cost does not depend on what earlier passes
    // drew.
    gui::draw_clear();
    gui::draw_colour(gui::colour_black);
    gui::plot_polyline(p.x, p.calc);
    gui::bitmap_put(s.pane, s.bitmap);
  }
  st.SetItemsProcessed(st.iterations() * points);
  // Closes what start opened. The library may call a benchmark function several times while it
  // settles the iteration count, and each call runs start again.
  gui::finish_gui();
}

void whole_plot(benchmark::State& st, const gui::Backend& backend) {
  const Pattern& p = pattern();
  Scene s = start(backend);
  gui::XYPlot plot;
  plot.x_min = 5.0f;
  plot.x_max = 145.0f;
  plot.y_min = -800.0f;
  plot.y_max = 3300.0f;
  plot.series = {{p.x, p.obs, gui::colour_red, gui::SeriesStyle::Markers, gui::LineStyle::Solid, gui::MarkerShape::Plus},
                 {p.x, p.calc, gui::colour_black, gui::SeriesStyle::Line, gui::LineStyle::Solid, gui::MarkerShape::Plus},
                 {p.x, p.diff, gui::colour_blue, gui::SeriesStyle::Line, gui::LineStyle::Solid, gui::MarkerShape::Plus}};
  plot.axes.title = "Cycle:  3     Chi2:  1.23     bench.dat";
  plot.axes.x_label = "2Theta";
  plot.axes.y_label = "Intensity (arb. units)";
  for (auto _ : st) {
    gui::draw_select_bitmap(s.bitmap);
    gui::draw_clear();
    gui::xy_plot(plot);
    gui::bitmap_put(s.pane, s.bitmap);
  }
  // Counts the points of the pattern, not the 210,000 drawn by the three series, so the rate
  // compares directly with that of the polyline.
  st.SetItemsProcessed(st.iterations() * points);
  gui::finish_gui();
}

void BM_Polyline70k_Recording(benchmark::State& st) { polyline(st, gui::recording_backend("")); }
void BM_PatternPlot70k_Recording(benchmark::State& st) { whole_plot(st, gui::recording_backend("")); }
BENCHMARK(BM_Polyline70k_Recording)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatternPlot70k_Recording)->Unit(benchmark::kMillisecond);

#ifdef KORV_GUI_HAVE_QT
void qt_platform() {
  // The offscreen platform is chosen only when neither an X11 nor a Wayland display is announced;
  // the final 0 keeps a QT_QPA_PLATFORM that is already set.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
}
void BM_Polyline70k_Qt(benchmark::State& st) {
  // Must come before the backend is started, because Qt reads the variable when its application
  // object is created.
  qt_platform();
  polyline(st, gui::qt_backend());
}
void BM_PatternPlot70k_Qt(benchmark::State& st) {
  qt_platform();
  whole_plot(st, gui::qt_backend());
}
BENCHMARK(BM_Polyline70k_Qt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatternPlot70k_Qt)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
