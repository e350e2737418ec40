// The density viewer's drawing on the recording backend (its own raster):
// a 256 x 256 section built and contoured at 20 levels into the picture,
// the same filled, and one mouse move of a 500,000-point isosurface (the
// turn of every point and the redraw of its polygons).
#include <benchmark/benchmark.h>

#include <cmath>
#include <span>
#include <vector>

#include "densiview_map.h"
#include "densiview_view_commands.h"
#include "densiview_window.h"
#include "korv_gui.h"
#ifdef KORV_GUI_HAVE_QT
#include <cstdlib>

#include "korv_gui_qt.h"
#endif

namespace gui = korv::gui;

namespace {

void Make_Map(int nx, int ny, int nz) {
  densiview::Map_Data& m = densiview::Map;
  m = densiview::Map_Data{};
  korv::set_crystal_cell(korv::Vec3f{{12.0f, 12.0f, 12.0f}}, korv::Vec3f{{90.0f, 90.0f, 90.0f}}, m.Cell);
  m.Ngrid = {{nx, ny, nz}};
  densiview::Allocate_Density_Arrays(m);
  for (int k = 1; k <= nz; ++k)
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i)
        m.Rho(i, j, k) = std::cos(6.2831853f * 3.0f * static_cast<float>(i) / static_cast<float>(nx)) *
                         std::cos(6.2831853f * 2.0f * static_cast<float>(j + k) / static_cast<float>(ny));
  densiview::Whole_Cell_Limits(m);
  densiview::Build_Extended_Map(m);
}

gui::Backend backend_of(int which) {
#ifdef KORV_GUI_HAVE_QT
  if (which == 1) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return gui::qt_backend();
  }
#endif
  (void)which;
  return gui::recording_backend("");
}

void start(int which = 0) {
  gui::init_gui(backend_of(which));
  gui::open_main_window(gui::WindowLayout{"bench", 0, 0, 900, 680, 0});
  densiview::View = densiview::Map_View{};
  densiview::View.Picture = gui::bitmap_create(900, 680);
  densiview::Install_View_Colours();
}

// The computation alone: the section and its 20 levels of contour segments.
void BM_SectionContourSegments256(benchmark::State& state) {
  Make_Map(255, 255, 8);
  densiview::Map_View& v = densiview::View;
  v = densiview::Map_View{};
  std::vector<gui::ContourSegment> out;
  for (auto _ : state) {
    densiview::Build_Section(densiview::Map, v);
    const korv::Vec<float, 2> r = densiview::Drawing_Level_Range(densiview::Map, v);
    const korv::Vec<float, 20> levels = densiview::Level_Values(r(1), r(2), 20);
    out.clear();
    for (int k = 1; k <= 20; ++k)
      gui::contour_segments(std::span<const float>(v.Section.data(), v.Section.size()), v.N_H, v.N_V, levels(k), out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_SectionContourSegments256)->Unit(benchmark::kMillisecond);

// Drawn into the picture: range(0) the mode (1 lines, 2 filled), range(1)
// the backend (0 recording, 1 Qt off screen).
void BM_SectionContoured256(benchmark::State& state) {
  start(static_cast<int>(state.range(1)));
  Make_Map(255, 255, 8);
  densiview::View.Draw_Mode = static_cast<int>(state.range(0));
  for (auto _ : state) densiview::Draw_Map();
  gui::finish_gui();
}
BENCHMARK(BM_SectionContoured256)->Args({1, 0})->Args({2, 0})
#ifdef KORV_GUI_HAVE_QT
    ->Args({1, 1})->Args({2, 1})
#endif
    ->Unit(benchmark::kMillisecond);

void BM_IsosurfaceTurn500k(benchmark::State& state) {
  start(static_cast<int>(state.range(0)));
  densiview::Map_View& v = densiview::View;
  v.Draw_Mode = 4;
  v.Mesh = korv::Array2<float>(4, 500000);
  // Triangles (group code 1) on a sphere of radius 5.
  for (int d = 1; d <= 500000; ++d) {
    const float t = 0.001f * static_cast<float>(d), p = 0.0173f * static_cast<float>(d);
    v.Mesh(1, d) = 5.0f * std::sin(t) * std::cos(p);
    v.Mesh(2, d) = 5.0f * std::sin(t) * std::sin(p);
    v.Mesh(3, d) = 5.0f * std::cos(t);
    v.Mesh(4, d) = (d - 1) % 3 == 0 ? 1.0f : 0.0f;
  }
  v.N_Mesh = 499998;
  v.Box_Lo = {{-6, -6}};
  v.Box_Hi = {{6, 6}};
  v.Mouse_Button = 1;
  for (auto _ : state) {
    densiview::Turn_View(v, densiview::Graphics.Bonds, 0.1f, 0.05f);
    densiview::Draw_Isosurface();
  }
  gui::finish_gui();
}
BENCHMARK(BM_IsosurfaceTurn500k)->Arg(0)
#ifdef KORV_GUI_HAVE_QT
    ->Arg(1)
#endif
    ->Unit(benchmark::kMillisecond);

}  // namespace
