// curvidex-2006's 2-D plot: one profile of 1,000,000 points with its
// calculated and difference curves and reflection ticks, 100 profiles of
// 20,000 points and 2000 of 5000, into the 1200 x 800 window's image; the
// curves reduced to their pixel columns.  Counter allocs: heap blocks taken
// by one redraw (none per point).  The quick view lists a folder of 2000
// profile files (each read whole) and draws the first.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "curvidex_graph2d.h"
#include "curvidex_plot_state.h"
#include "curvidex_preferences.h"
#include "curvidex_profile_store.h"
#include "curvidex_quick_view.h"
#include "heap_counter.h"
#include "korv_gui.h"
#ifdef KORV_GUI_HAVE_QT
#include "korv_gui_qt.h"
#endif

namespace {

using namespace curvidex;
namespace gui = korv::gui;

// Times full redraws of the 2-D plot and the listing of a folder in the quick view. For the
// redraws, run starts the GUI on the chosen backend, sets the preferences, has fill load the
// global profile store and plot state, and draws once untimed before measuring. These globals
// outlive a benchmark, so the profiles are cleared and the GUI is finished at the end. The
// recording and Qt variants share this path and differ in the backend.
void fill(int nprof, int npts, bool refinement) {
  Clear_All_Profiles();
  for (int k = 1; k <= nprof; ++k) {
    Diffraction_Pattern& p = Profile_Store.pattern(k);
    korv::Allocate_Diffraction_Pattern(p, npts);
    for (int i = 1; i <= npts; ++i) {
      // Both ends are included: point 1 lies at 5 and point npts at 165. The divisor requires npts
      // to be at least 2.
      const float x = 5.0f + 160.0f * static_cast<float>(i - 1) / static_cast<float>(npts - 1);
      p.x(i) = x;
      // A peak rises every 7 units: at x = 10.5 the remainder is 3.5, the exponential is 1 and the
      // peak adds its full 1000. The last term lifts profile k by 10 * k, so the curves do not
      // coincide.
      p.y(i) = 200.0f + 1000.0f * std::exp(-std::pow(std::fmod(x, 7.0f) - 3.5f, 2.0f) * 20.0f) +
               static_cast<float>((i * 37) % 23) + 10.0f * static_cast<float>(k);
      p.ycalc(i) = p.y(i) - static_cast<float>((i * 11) % 9);
    }
    p.x_min = 5.0f;
    p.x_max = 165.0f;
    p.y_min = 200.0f;
    p.y_max = 1300.0f;
    Profile_Info_Type& info = Profile_Store.profile(k);
    korv::set_text(info.kind, refinement && k == 1 ? "PRF" : "DATA");
    // Only the first profile can carry reflections; the others are plain data even when refinement
    // is set.
    if (refinement && k == 1) {
      const int nref = 20000;
      info.nphases = 2;
      info.nref = nref;
      info.refl_pos = korv::Array1<float>(nref);
      info.refl_phase = korv::Array1<int>(nref);
      info.refl_code = korv::Array1<int>(nref, 1);
      info.refl_label = korv::Array1<std::string>(nref, std::string(80, ' '));
      for (int j = 1; j <= nref; ++j) {
        info.refl_pos(j) = 5.0f + 160.0f * static_cast<float>(j) / nref;
        // Odd reflections go to phase 2 and even ones to phase 1, so neighbouring ticks fall in
        // different phases.
        info.refl_phase(j) = 1 + j % 2;
      }
    }
  }
  Profile_Store.nperfiles = nprof;
  // The reset must come before the assignments below, which it would otherwise wipe out.
  Plot_State = Plot_State_Type{};
  Plot_State.prf_shown = refinement;
  Profile_Store.ProfilePRFactive = refinement ? 1 : 0;
  Plot_State.diff_base = 100.0f;
  // One row for each of the two phases, or none without a refinement.
  Layout_Tick_Rows(refinement ? 2 : 0, 150.0f);
}

void run(benchmark::State& st, gui::Backend backend, int nprof, int npts, bool refinement) {
  gui::init_gui(backend);
  gui::open_main_window({"curvidex", 0, 0, 1200, 800, 0});
  Set_Default_Preferences();
  fill(nprof, npts, refinement);
  plot_graph2d(nprof, 5.0f, 165.0f, 0.0f, 1400.0f);  // the scratch arrays grow once
  long long allocs = 0;
  for (auto _ : st) {
    const long long before = korv_bench::heap_allocations();
    plot_graph2d(nprof, 5.0f, 165.0f, 0.0f, 1400.0f);
    // Overwritten on each pass, so the counter reports the last redraw and not a sum.
    allocs = korv_bench::heap_allocations() - before;
  }
  st.counters["allocs"] = static_cast<double>(allocs);
  st.counters["points"] = static_cast<double>(nprof) * npts;
  Clear_All_Profiles();
  gui::finish_gui();
}

void BM_Graph2D_1M_Recording(benchmark::State& st) { run(st, gui::recording_backend(""), 1, 1000000, true); }
void BM_Graph2D_100x20000_Recording(benchmark::State& st) { run(st, gui::recording_backend(""), 100, 20000, false); }
void BM_Graph2D_2000x5000_Recording(benchmark::State& st) { run(st, gui::recording_backend(""), 2000, 5000, false); }
BENCHMARK(BM_Graph2D_1M_Recording)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Graph2D_100x20000_Recording)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Graph2D_2000x5000_Recording)->Unit(benchmark::kMillisecond);

// A folder of 2000 names of one profile file (the nickel pair-distribution
// profile, 96 kB, 1951 points).
void BM_QuickViewList2000(benchmark::State& st) {
  namespace fs = std::filesystem;
  // The process number keeps the folders of runs going on at the same time apart.
  const fs::path dir = fs::temp_directory_path() / ("curvidex_quick_view_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path file = fs::path(CURVIDEX_PRF_DATA) / "ni.prf";
  // Links give many names without copying the data. Counting from 10001 keeps the numbers at five
  // digits, so name order is also number order.
  for (int k = 1; k <= Max_Quick_View_Files; ++k)
    fs::create_symlink(file, dir / ("ni_" + std::to_string(10000 + k) + ".prf"));
  gui::init_gui(gui::recording_backend(""));
  gui::open_main_window({"curvidex", 0, 0, 1200, 800, 0});
  Set_Default_Preferences();
  Open_Quick_View();
  size_t listed = 0;
  for (auto _ : st) {
    Quick_View_List(dir.string());
    listed = Quick_View.names.size();
  }
  st.counters["files"] = static_cast<double>(listed);
  gui::finish_gui();
  Quick_View = Quick_View_Type{};
  // Removes the links and the folder; symbolic links are not followed, so the profile they point
  // to stays.
  fs::remove_all(dir);
}
BENCHMARK(BM_QuickViewList2000)->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef KORV_GUI_HAVE_QT
void qt_display() {
  // Without a display the offscreen platform is chosen, so the Qt runs work on a headless machine.
  // The final 0 keeps a platform already set in the environment. This has to happen before the Qt
  // backend starts.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
}
void BM_Graph2D_1M_Qt(benchmark::State& st) {
  qt_display();
  run(st, gui::qt_backend(), 1, 1000000, true);
}
void BM_Graph2D_100x20000_Qt(benchmark::State& st) {
  qt_display();
  run(st, gui::qt_backend(), 100, 20000, false);
}
BENCHMARK(BM_Graph2D_1M_Qt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Graph2D_100x20000_Qt)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
