// Contouring a 256 x 256 grid at 10 levels into a 512 x 512 bitmap (lines
// alone, and filled bands with lines), and redrawing a 1,000,000-point XY
// series into an 800 x 600 bitmap by its per-pixel-column reduction, on the
// recording backend (software raster).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "korv_gui.h"

namespace {

namespace gui = korv::gui;

void start(int w, int h) {
  gui::init_gui(gui::recording_backend(""));
  gui::open_main_window(gui::WindowLayout{"bench", 0, 0, 800, 600, 0});
  gui::draw_select_bitmap(gui::bitmap_create(w, h));
}

// Two hills and a valley: closed and open contours everywhere.
const std::vector<float>& surface() {
  static const std::vector<float> g = [] {
    std::vector<float> v(256 * 256);
    for (int j = 0; j < 256; ++j)
      for (int i = 0; i < 256; ++i) {
        const double x = i / 255.0, y = j / 255.0;
        v[static_cast<size_t>(i + 256 * j)] = static_cast<float>(
            std::exp(-20 * ((x - 0.3) * (x - 0.3) + (y - 0.4) * (y - 0.4))) +
            0.8 * std::exp(-30 * ((x - 0.7) * (x - 0.7) + (y - 0.7) * (y - 0.7))) - 0.5 * x * y);
      }
    return v;
  }();
  return g;
}

void contour(benchmark::State& st, gui::ContourFill fill) {
  start(512, 512);
  gui::Presentation p;
  gui::ContourSpec contours;
  contours.grid = surface();
  contours.nx = contours.ny = 256;
  for (int k = 0; k < 10; ++k) contours.levels.push_back(-0.4f + 0.14f * static_cast<float>(k));
  contours.fill = fill;
  for (auto _ : st) {
    gui::draw_clear();
    gui::present_contour(p, contours);
  }
  gui::finish_gui();
}

void BM_Contour256Lines10Levels(benchmark::State& st) { contour(st, gui::ContourFill::Lines); }
void BM_Contour256Bands10Levels(benchmark::State& st) { contour(st, gui::ContourFill::BandsAndLines); }
BENCHMARK(BM_Contour256Lines10Levels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Contour256Bands10Levels)->Unit(benchmark::kMillisecond);

void BM_XY1MillionPoints(benchmark::State& st) {
  const size_t n = 1000000;
  std::vector<float> x(n), y(n);
  for (size_t i = 0; i < n; ++i) {
    x[i] = static_cast<float>(i) * 1e-4f;
    y[i] = std::sin(x[i]) + 0.3f * std::sin(37.0f * x[i]) + 0.05f * std::sin(static_cast<float>(i));
  }
  start(800, 600);
  gui::Presentation p;
  p.x_max = 100, p.y_min = -1.5f, p.y_max = 1.5f;
  gui::DataSetStyle s;
  for (auto _ : st) {
    gui::draw_clear();
    gui::present_xy(p, x, y, s);
  }
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(n));
  gui::finish_gui();
}
BENCHMARK(BM_XY1MillionPoints)->Unit(benchmark::kMillisecond);

}  // namespace
