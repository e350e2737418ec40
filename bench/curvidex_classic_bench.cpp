// The classic plotter's large files: an X,Y and an INSTRM=0 export of a
// 50,000-point pattern, an .XYY export of 5 patterns of 50,000 points, and a
// plot graphic file of 15 patterns of 50,000 points written and read back.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "curvidex_cgf_file.h"
#include "curvidex_export_files.h"
#include "curvidex_multicolumn.h"
#include "curvidex_store.h"

namespace {

using namespace curvidex_classic;

// Times the plotter's large text exports and its plot graphic file, in both directions. Each
// benchmark builds its patterns in memory with store, then writes or reads in the timed loop with
// dialogs replaced by fixed arguments or callbacks. The write benchmarks report the size of the
// file left by the last pass and then remove it, so the size must be read before the removal.
constexpr int points = 50000;

// Creates the folder on each call, so the returned path can be written to at once; the file itself
// is not created.
std::string scratch(const char* name) {
  const std::filesystem::path d = std::filesystem::temp_directory_path() / "curvidex_classic_bench";
  std::filesystem::create_directories(d);
  return (d / name).string();
}

curvidex_params store(int patterns) {
  curvidex_params p;
  // The dimensions must be set before allocate_arrays, which has only p to size the arrays from.
  p.dims.Max_Patterns = patterns;
  p.dims.MaxPoints = points;
  allocate_arrays(p);
  // Assigned after allocate_arrays, so that these sizes and values are the ones that stand: an esd
  // of 1 for every point.
  p.store.sigY = korv::Array2<float>(points, patterns, 1.0f);
  p.store.sigma = korv::Array1<int>(patterns, 1);
  p.store.raw_sigma = korv::Array1<int>(patterns, 0);
  for (int i = 1; i <= patterns; ++i) {
    p.store.nombre_de_points(i) = points;
    p.store.trace_pattern(i) = 1;
    p.store.data_file_features(i).short_name = "pattern" + std::to_string(i) + ".dat";
    for (int k = 1; k <= points; ++k) {
      p.store.X(k, i) = 5.0f + 0.003f * float(k);
      // Y stays between 200 and 1800, and adding i to k shifts the wave by one point per pattern,
      // so no two patterns are equal.
      p.store.Y(k, i) = 1000.0f + 800.0f * std::sin(0.01f * float(k + i));
    }
  }
  p.state.selection.nb_patterns = patterns;
  p.state.selection.selected_pattern = 1;
  return p;
}

void BM_XyExport(benchmark::State& state) {
  curvidex_params p = store(1);
  p.state.files.input_file_name = scratch("bench.dat");
  // X runs from about 5 to 155, so the window 0 to 1000 keeps every point in the file.
  p.state.scan.export_x_min = 0.0f;
  p.state.scan.export_x_max = 1000.0f;
  Export_Values v;
  Export_State st;
  st.xy_save_esds = 1;
  std::string path;
  // The writer chooses the name and returns it; the size and the removal below rely on that path.
  for (auto _ : state) path = save_as_xy_file(p, v, st, {}, "CMD", "", 1.0f);
  state.counters["bytes"] = double(std::filesystem::file_size(path));
  std::filesystem::remove(path);
}
BENCHMARK(BM_XyExport)->Unit(benchmark::kMillisecond);

void BM_Instrm0Export(benchmark::State& state) {
  curvidex_params p = store(1);
  p.state.files.input_file_name = scratch("bench.dat");
  Export_Values v;
  Export_State st;
  std::string path;
  for (auto _ : state) path = save_as_instrm_0_file(p, v, st, {}, "CMD");
  state.counters["bytes"] = double(std::filesystem::file_size(path));
  std::filesystem::remove(path);
}
BENCHMARK(BM_Instrm0Export)->Unit(benchmark::kMillisecond);

void BM_XyyExport(benchmark::State& state) {
  curvidex_params p = store(5);
  Export_Values v;
  v.plot_x_left = 0.0f, v.plot_x_right = 1000.0f;
  Export_State st;
  Writer_Services svc;
  const std::string target = scratch("bench.xyy");
  // Stands in for the file dialog. It captures target by reference, so target has to outlive svc's
  // use in the loop.
  svc.save_dialog = [&](const std::string&, const std::string&, const std::string&, const std::string&,
                        const std::string&) { return target; };
  svc.y_columns = [](int n, std::vector<int>& y) {
    // Patterns are counted from 1, so y must hold n + 1 elements, with element 0 left alone. Every
    // pattern is chosen.
    for (int i = 1; i <= n; ++i) y[std::size_t(i)] = 1;
    return true;
  };
  for (auto _ : state) save_as_xyy_file(p, v, st, svc);
  state.counters["bytes"] = double(std::filesystem::file_size(target));
  std::filesystem::remove(target);
}
BENCHMARK(BM_XyyExport)->Unit(benchmark::kMillisecond);

void BM_CgfWrite(benchmark::State& state) {
  curvidex_params p = store(15);
  // The name "x" only serves to get the scratch folder back through parent_path.
  p.state.dirs.settings_dir = std::filesystem::path(scratch("x")).parent_path().string();
  std::string path;
  for (auto _ : state) path = save_as_cgf(p, Plot_File_View{}, true, "last", {});
  state.counters["bytes"] = double(std::filesystem::file_size(path));
  std::filesystem::remove(path);
}
BENCHMARK(BM_CgfWrite)->Unit(benchmark::kMillisecond);

void BM_CgfRead(benchmark::State& state) {
  curvidex_params p = store(15);
  p.state.dirs.settings_dir = std::filesystem::path(scratch("x")).parent_path().string();
  // Written once before the loop, so the timing covers reading alone.
  const std::string path = save_as_cgf(p, Plot_File_View{}, true, "last", {});
  Plot_Graphic_File f;
  std::string message, warning;
  for (auto _ : state) {
    // The limits repeat the size of the store written above, 15 patterns of 50,000 points; change
    // them together.
    if (!lecture_fichier_cgf(path, false, {15, points, 6000}, f, message, warning)) {
      state.SkipWithError(message.c_str());
      return;
    }
    benchmark::DoNotOptimize(f.patterns.data());
  }
  // Counts what the last pass really read: 15 * 50,000 = 750,000 points when the file came back
  // whole.
  state.counters["points"] = double(f.patterns.size()) * double(f.patterns[0].x.size());
  std::filesystem::remove(path);
}
BENCHMARK(BM_CgfRead)->Unit(benchmark::kMillisecond);

}  // namespace
