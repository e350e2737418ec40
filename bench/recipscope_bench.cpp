// Recipscope's core on large sets: the intensity symbols of 20,000
// reflections over a plane of about 5,000 nodes, the cell search over 200,
// 500 and 1000 measured points (time and peak heap), the lattice of a 30 A
// cell to D_Min 0.5 A, and a 3-D redraw of 100,000 points, drawn on the
// recording backend (its software raster).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "heap_counter.h"
#include "korv_crystal_metrics_cell.h"
#include "korv_geometry_rotations.h"
#include "korv_gui.h"
#include "korv_io_units.h"
#include "recipscope_axes.h"
#include "recipscope_cell_search.h"
#include "recipscope_job.h"
#include "recipscope_plane_view.h"
#include "recipscope_sets.h"
#include "recipscope_space_view.h"

namespace {

using namespace recipscope;
using korv::Vec3f;

// Times four parts of the program through its global state: Job, Points, Plane_View and
// Space_View. Each benchmark calls start, fills the globals with synthetic data, runs the timed
// loop and calls finish, so the order of the calls matters: start replaces what an earlier
// benchmark left behind. The two drawing benchmarks also restart the recording backend within the
// loop, and that cost is part of their times.
korv::Cell_Type cell(float a, float b, float c, float al, float be, float ga) {
  korv::Cell_Type k;
  korv::set_crystal_cell(Vec3f{{a, b, c}}, Vec3f{{al, be, ga}}, k);
  return k;
}

// Opens the backend and unit 6 in memory, which finish closes again, so the two must be called in
// pairs.
void start() {
  korv::gui::init_gui(korv::gui::recording_backend(""));
  korv::io::open_unit_memory(6);
  Job = Job_Data{};
  Points = Point_Sets{};
  Plane_View = Plane_View_Start();
}

void finish() {
  korv::io::close_unit(6);
  korv::gui::finish_gui();
}

void BM_DrawIntensities(benchmark::State& st) {
  start();
  Job.Job_Cells(1) = cell(20, 20, 20, 90, 90, 90);
  Job.D_Min = 0.5f;
  Plane_View.view_axis = 3;
  // With a 20 A cell and D_Min 0.5 the indices reach 20 / 0.5 = 40, and a disc of that radius
  // holds about pi * 1600, or 5000 nodes.
  Gen_Plane_Nodes(Vec3f{{1, 0, 0}}, Vec3f{{0, 1, 0}}, Job.D_Min);
  const int bitmap = korv::gui::bitmap_create(800, 600);
  korv::gui::draw_select_bitmap(bitmap);
  Set_Plot_Scale(800, 600, false);
  korv::init_reflist(Job.Job_Reflections, 20000);
  for (int i = 1; i <= 20000; ++i) {
    korv::Reflection_Type& r = Job.Job_Reflections.Ref(i);
    // h and k stay within -40..40 and l within 0..4, so one reflection in five has l = 0. For i =
    // 20 the indices are (19, -23, 0).
    r.h = korv::Vec3i{{(i * 7) % 81 - 40, (i * 13) % 81 - 40, i % 5}};
    r.fo = float((i * 37) % 1000);
  }
  for (auto _ : st) {
    korv::gui::finish_gui();
    korv::gui::init_gui(korv::gui::recording_backend(""));
    // The bitmap made before the loop belonged to the backend just closed, so a new one is created
    // and selected before drawing.
    korv::gui::draw_select_bitmap(korv::gui::bitmap_create(800, 600));
    Use_Plot_Units();
    Draw_Intensities(0);
  }
  st.counters["nodes"] = Points.Plane_Nodes.nref;
  st.counters["reflections"] = 20000;
  finish();
}
BENCHMARK(BM_DrawIntensities)->Unit(benchmark::kMillisecond);

// Points of a monoclinic C lattice (a 9, b 6, c 7, beta 105), turned, the
// nearest n of them.
void BM_CellSearch(benchmark::State& st) {
  start();
  const int n = int(st.range(0));
  const korv::Cell_Type c = cell(9, 6, 7, 90, 105, 90);
  const korv::Mat3f turn = mat_mul(korv::Axis_Rotation_Z(37.0f, 'D'), korv::Axis_Rotation_X(-58.0f, 'D'));
  std::vector<std::pair<float, Vec3f>> all;
  // These limits leave 14910 points after the test below, far more than the 1000 of the largest
  // run.
  for (int h = -15; h <= 15; ++h)
    for (int k = -15; k <= 15; ++k)
      for (int l = -15; l <= 15; ++l) {
        // The origin carries no direction, and C centring allows only h + k even.
        if ((h == 0 && k == 0 && l == 0) || (h + k) % 2 != 0) continue;
        const Vec3f v{{float(h), float(k), float(l)}};
        // The length comes first in the pair as the sort key; turning the vector does not change
        // it.
        all.push_back({recip_length(v, c), mat_vec(turn, mat_vec(c.BL_M, v))});
      }
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  Points.Recip_Points = korv::Array2<float>(n, 5, 0.0f);
  Points.Point_Selected = korv::Array1<char>(n, 1);
  Points.Point_Indices = korv::Array2<int>(3, n, 0);
  // Only the three coordinates are filled; columns 4 and 5 keep their 0.
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= 3; ++k) Points.Recip_Points(i, k) = all[size_t(i - 1)].second(k);
  Points.Num_Points = n;
  // The resolution limit is set by the farthest point kept, so all n points lie within 1 / D_Min.
  Job.D_Min = 1.0f / all[size_t(n - 1)].first;
  long long peak = 0;
  bool ok = false;
  for (auto _ : st) {
    // Reopening the unit drops the text of the previous search before the heap baseline is taken.
    korv::io::close_unit(6);
    korv::io::open_unit_memory(6);
    const long long base = korv_bench::heap_reset_peak();
    Determine_Unit_Cell(ok);
    // Subtracting the baseline leaves the growth during the search alone; the counter shows the
    // last iteration.
    peak = korv_bench::heap_peak() - base;
  }
  st.counters["found"] = ok ? 1 : 0;
  st.counters["peak_MB"] = double(peak) / 1e6;
  finish();
}
BENCHMARK(BM_CellSearch)->Arg(200)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_GenSpaceLattice(benchmark::State& st) {
  start();
  Job.Job_Cells(1) = cell(30, 30, 30, 90, 90, 90);
  // The indices reach 30 / 0.5 = 60, a sphere of about 905,000 lattice points.
  Job.D_Min = 0.5f;
  for (auto _ : st) Gen_Space_Lattice();
  st.counters["nodes"] = Points.Plane_Nodes.nref;
  finish();
}
BENCHMARK(BM_GenSpaceLattice)->Unit(benchmark::kMillisecond);

void BM_SpaceRedraw(benchmark::State& st) {
  start();
  const int n = 100000;
  Points.Recip_Points = korv::Array2<float>(n, 5, 0.0f);
  Points.Point_Selected = korv::Array1<char>(n, 1);
  for (int i = 1; i <= n; ++i) {
    // r stays below 0.9 and starts again from 0 every 997 points, which spreads the cloud through
    // the volume. For i = 1000, t is 1 and r is 0.9 * 3 / 997, about 0.0027.
    const float t = 0.001f * float(i), r = 0.9f * float(i % 997) / 997.0f;
    Points.Recip_Points(i, 1) = r * std::cos(t * 7.0f);
    Points.Recip_Points(i, 2) = r * std::sin(t * 7.0f);
    Points.Recip_Points(i, 3) = r * std::cos(t * 3.0f);
    Points.Recip_Points(i, 4) = float(i % 20);
    Points.Recip_Points(i, 5) = 2.0f;
  }
  Points.Num_Points = n;
  Job.D_Min = 1.0f;
  Plane_View.show_observed = true;
  Reset_Space_View();
  Set_Plot_Scale(800, 600, true);
  for (auto _ : st) {
    korv::gui::finish_gui();
    korv::gui::init_gui(korv::gui::recording_backend(""));
    // The handle stored here came from the backend closed above, so it must not be carried over to
    // the new one.
    Space_View.view_bitmap = 0;
    Draw_Space_View(800, 600, -1);
  }
  finish();
}
BENCHMARK(BM_SpaceRedraw)->Unit(benchmark::kMillisecond);

}  // namespace
