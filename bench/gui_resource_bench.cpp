// Loading a resource file of 200 dialogs, and filling a grid of 100 rows by
// 40 columns (real and check-box cells) of a loaded dialog, of one shown on
// the recording backend (every cell logged) and, when built, on Qt.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "korv_gui.h"
#ifdef KORV_GUI_HAVE_QT
#include "korv_gui_qt.h"
#endif

namespace {

namespace gui = korv::gui;

// Counts only the numbered dialogs 1001 to 1200; the template 190 and the grid dialog 131 are
// parsed as well but not reported as items.
constexpr int dialogs = 200;
constexpr int rows = 100;
// Must stay even: fill_grid writes columns in pairs, c and c + 1, so 40 ends with the pair 39, 40,
// while 41 would address a column 42 that the template lacks.
constexpr int columns = 40;

// 200 dialogs of 14 controls each, and one grid template.
const std::string& many_dialogs() {
  // Built on the first call and kept, so the callers, which ask for the text before their timed
  // loops, never time its generation.
  static const std::string text = [] {
    std::string t = "# generated\nbitmap 1 \"logo.png\"\n";
    for (int d = 1; d <= dialogs; ++d) {
      const std::string n = std::to_string(1000 + d);
      t += "dialog " + n + " \"Dialog " + n + "\"\n  size 300 180\n  font \"Sans\" 9\n";
      t += "  group 10 \"Values\"\n";
      t += "  edit 11 \"Name:\" in 10 value \"phase\"\n";
      t += "  integer 12 \"Cycles:\" range 0 999 step 5 in 10\n";
      t += "  real 13 \"Lambda:\" format \"(f8.4)\" range 0.1 5 in 10\n";
      t += "  check 14 \"Refine\" checked at 10 60 80 10\n";
      t += "  radio 15 \"Job\" items \"X-ray\" \"Neutron CW\" \"Neutron TOF\"\n";
      t += "  combo 16 \"Shape:\" items \"Gauss\" \"Lorentz\" \"Pseudo-Voigt\" \"Pearson VII\"\n";
      t += "  list 17 items \"a\" \"b\" \"c\"\n";
      t += "  text 18 read-only\n";
      t += "  trackbar 19 range 0 100\n";
      t += "  picture 20 image 1 at 200 10 40 40\n";
      t += "  row\n  button 1 \"OK\"\n  button 2 \"Cancel\"\n  button 9 \"Help\"\nend\n";
    }
    // One control per column, numbered as the column: odd ones real, even ones check boxes.
    // fill_grid relies on this alternation when it picks the put call for a column.
    t += "dialog 190\n";
    for (int c = 1; c <= columns; ++c)
      t += c % 2 ? "  real " + std::to_string(c) + " \"x\" format \"(f10.5)\"\n" : "  check " + std::to_string(c) + " \"ref\"\n";
    // The numbers 131 and 100 are used again by dialog_load in fill_bench and by the put calls in
    // fill_grid, so they have to change together.
    t += "end\ndialog 131 \"Codes\"\n  grid 100 template 190 rows " + std::to_string(rows) + "\n  button 1 \"OK\"\nend\n";
    return t;
  }();
  return text;
}

void BM_LoadDialogs(benchmark::State& state) {
  const std::string& text = many_dialogs();
  for (auto _ : state) {
    // A new set for each pass, so that dialogs do not pile up from one parse to the next; making
    // and destroying it is part of the measured time.
    gui::ResourceSet set;
    std::string error;
    if (!gui::resource_parse(text, "bench.rc", set, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(set.dialogs.size());
  }
  state.SetItemsProcessed(state.iterations() * dialogs);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LoadDialogs)->Unit(benchmark::kMillisecond);

void fill_grid() {
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= columns; c += 2) {
      // A different value in each real cell: row 2, column 3 gets 0.001 * (2 * 40 + 3) = 0.083.
      // Every pass writes the same values again.
      gui::grid_put_cell_real(100, c, r, 0.001 * (r * columns + c));
      gui::grid_put_cell_check(100, c + 1, r, (r + c) % 3 == 0);
    }
}

// shown: 0 loaded only, 1 shown semi-modeless.
void fill_bench(benchmark::State& state, const gui::Backend& backend, bool shown) {
  gui::ResourceSet set;
  std::string error;
  if (!gui::resource_parse(many_dialogs(), "bench.rc", set, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  // The parsed set is made current before dialog_load asks for dialog 131 by number.
  gui::resource_use(set);
  gui::init_gui(backend);
  gui::open_main_window({"Bench", 0, 0, 800, 600, 0});
  gui::dialog_load(131);
  if (shown) gui::dialog_show(gui::ShowMode::SemiModeless);
  for (auto _ : state) {
    fill_grid();
    // Serving events inside the loop charges the work that the cell changes leave pending to the
    // pass that caused it.
    gui::serve_events();
  }
  state.SetItemsProcessed(state.iterations() * rows * columns);
  gui::finish_gui();
  gui::resource_use(gui::ResourceSet{});
}

void BM_FillGridLoaded(benchmark::State& state) { fill_bench(state, gui::recording_backend(""), false); }
BENCHMARK(BM_FillGridLoaded)->Unit(benchmark::kMillisecond);

void BM_FillGridRecording(benchmark::State& state) { fill_bench(state, gui::recording_backend(""), true); }
BENCHMARK(BM_FillGridRecording)->Unit(benchmark::kMillisecond);

#ifdef KORV_GUI_HAVE_QT
void BM_FillGridQt(benchmark::State& state) {
  // The last argument 0 keeps a platform the user has already chosen. The variable has to be set
  // before fill_bench starts the Qt backend, which reads it at startup.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  fill_bench(state, gui::qt_backend(), true);
}
BENCHMARK(BM_FillGridQt)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
