// The classic plotter curvidex's placement dialogs over 80 patterns of
// 70,000 points: the 2theta zero shift, the shift steps and one offset for
// all, each answered by its dialog on the recording backend, with and
// without the redraw of the 1200 x 800 main window that follows.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "curvidex_dessin.h"
#include "curvidex_legend_dialogs.h"
#include "curvidex_plot_test_state.h"
#include "korv_gui.h"

namespace {

using namespace curvidex_classic;
namespace gui = korv::gui;

constexpr int patterns = 80, points = 70000, rounds = 20;

curvidex_params stacked() {
  curvidex_params p = plot_test_state::small_state(patterns, points);
  for (int k = 1; k <= patterns; ++k) {
    plot_test_state::put_peak_pattern(p, k, points, 10.0f * static_cast<float>(k));
    p.store.trace_pattern(k) = 1;
  }
  p.state.selection.nb_patterns = patterns;
  p.state.x.two_theta_data = true;
  return p;
}

// kind 0: zero shift, 1: shift steps, 2: one offset for all.
void run(benchmark::State& st, int kind, bool redraw) {
  std::string script;
  for (int i = 0; i < rounds + 1; ++i)
    script += kind == 0 ? "set 2 0.0001\nbutton 7\n" : kind == 1 ? "set 2 0.0001\nbutton 5\n" : "set 4 0.5\nbutton 5\n";
  gui::init_gui(gui::recording_backend(script));
  gui::ResourceSet resources;
  std::string error;
  if (!gui::resource_load(CURVIDEX_CLASSIC_RES, resources, error)) {
    st.SkipWithError(error.c_str());
    return;
  }
  gui::open_main_window({"curvidex", 0, 0, 1200, 800, 0});
  curvidex_params p = stacked();
  Plot_Settings_Type s;
  p.state.drawing.same_for_all = true;
  Dialog_Hooks hooks;
  if (redraw) hooks.redraw = [&s](curvidex_params& q) { dessin(q, s, Plot_Canvas{}); };
  dessin(p, s, Plot_Canvas{});  // the buffers grow once
  for (auto _ : st) {
    if (kind == 0)
      dialog_box_zero_shifts(p, hooks);
    else if (kind == 1)
      dialog_box_shifts(p, hooks);
    else {
      dialog_box_offsets(p, -1);
      if (hooks.redraw) hooks.redraw(p);
    }
  }
  st.counters["points"] = static_cast<double>(patterns) * points;
  gui::finish_gui();
}

void BM_ZeroShift_80x70000_Redraw(benchmark::State& st) { run(st, 0, true); }
void BM_Shifts_80x70000_Redraw(benchmark::State& st) { run(st, 1, true); }
void BM_Offsets_80x70000_Redraw(benchmark::State& st) { run(st, 2, true); }
void BM_ZeroShift_80x70000(benchmark::State& st) { run(st, 0, false); }
void BM_Shifts_80x70000(benchmark::State& st) { run(st, 1, false); }
void BM_Offsets_80x70000(benchmark::State& st) { run(st, 2, false); }
BENCHMARK(BM_ZeroShift_80x70000_Redraw)->Unit(benchmark::kMillisecond)->Iterations(rounds);
BENCHMARK(BM_Shifts_80x70000_Redraw)->Unit(benchmark::kMillisecond)->Iterations(rounds);
BENCHMARK(BM_Offsets_80x70000_Redraw)->Unit(benchmark::kMillisecond)->Iterations(rounds);
BENCHMARK(BM_ZeroShift_80x70000)->Unit(benchmark::kMillisecond)->Iterations(rounds);
BENCHMARK(BM_Shifts_80x70000)->Unit(benchmark::kMillisecond)->Iterations(rounds);
BENCHMARK(BM_Offsets_80x70000)->Unit(benchmark::kMillisecond)->Iterations(rounds);

}  // namespace
