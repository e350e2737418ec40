// The classic plotter's readers on large files: a 50,000-point X, Y file, a
// multicolumn file of 5,000 rows by 80 columns, a GSAS ESD bank and one XRDML
// line of 40,000 counts, each read through the dispatcher.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "curvidex_readers.h"
#include "curvidex_store.h"

namespace {

using namespace curvidex_classic;

// Times the classic plotter's data path from file text to stored patterns. Each benchmark builds
// its text in memory, has scratch write it to the temporary directory and sizes a Store to fit.
// For the reading benchmarks, run then loads that file over and over through lecture_fichier under
// a numeric format code, so neither the text nor the store setup is timed. The last benchmark
// loads its file once and times the normalisation of the loaded scans instead.
std::string scratch(const std::string& name, const std::string& text) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / ("curvidex_classic_bench_" + name);
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before a reader opens it. An existing file of the same name is overwritten.
  std::ofstream(path) << text;
  return path.string();
}

// Holds the parameters, settings and callbacks that the readers share. The dimensions must be set
// before the two allocation calls, which take p and nothing else.
struct Store {
  curvidex_params p;
  Plot_Settings_Type s;
  Reader_Callbacks cb;
  Store(int patterns, int points) {
    p.dims = Store_Dimensions{patterns, points, 10};
    allocate_arrays(p);
    allocate_tmp_arrays(p);
    init_param(p, [](const char*) { return std::string(); });
    s.sigma_arrays = true;
    read_settings_lines({}, true, s, p);
    // Set again because read_settings_lines also receives s; the flag is then true whatever that
    // call leaves in it.
    s.sigma_arrays = true;
    // Points come first and patterns second here, the reverse of the constructor's argument order.
    p.store.sigY = korv::Array2<float>(points, patterns, 0.0f);
  }
};

void run(benchmark::State& state, Store& st, const std::string& path, int code, size_t bytes) {
  for (auto _ : state) {
    // Both counts return to zero so that each pass loads the file as the first one instead of
    // counting on from the pass before.
    st.p.state.selection.nb_patterns = 0;
    st.p.state.selection.nb_files_on_screen = 0;
    st.p.readers.data_file_name = path;
    st.p.readers.data_file_format = code;
    lecture_fichier(st.p, st.s, st.cb);
    if (!st.p.state.command.read_ok) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(st.p.store.Y(1, 1));
  }
  // The size is that of the text, so the reported rate is file bytes per second, not points.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_Read_XY_50000(benchmark::State& state) {
  std::string text;
  char b[64];
  // The angles run from 5.0 to 5.0 + 0.002 * 49999 = 104.998, and the second column cycles through
  // 1000 to 1096.
  for (int i = 0; i < 50000; ++i) {
    std::snprintf(b, sizeof b, "%10.4f %12.2f\n", 5.0 + 0.002 * i, 1000.0 + (i % 97));
    text += b;
  }
  const std::string path = scratch("xy.dat", text);
  Store st(4, 50000);
  run(state, st, path, 1, text.size());
}
BENCHMARK(BM_Read_XY_50000)->Unit(benchmark::kMillisecond);

void BM_Read_Multicolumn_5000x80(benchmark::State& state) {
  std::string text;
  char b[32];
  for (int i = 0; i < 5000; ++i) {
    std::snprintf(b, sizeof b, "%9.4f", 5.0 + 0.02 * i);
    text += b;
    // Starts at 1 because the angle is already column one: 79 values follow it, giving 9 + 79 * 9
    // = 720 characters a row before the newline.
    for (int k = 1; k < 80; ++k) {
      std::snprintf(b, sizeof b, " %8.1f", 100.0 + k + (i % 13));
      text += b;
    }
    text += "\n";
  }
  const std::string path = scratch("multi.dat", text);
  Store st(80, 5000);
  run(state, st, path, 1, text.size());
}
BENCHMARK(BM_Read_Multicolumn_5000x80)->Unit(benchmark::kMillisecond);

void BM_Read_Gsas_Esd_50000(benchmark::State& state) {
  // The bank header has to agree with the loop below: 50000 points at five pairs a line make the
  // 10000 records it announces.
  std::string text = "large ESD bank\nBANK 1 50000 10000 CONST 500.00 0.50 0 0 ESD\n";
  char b[24];
  for (int i = 0; i < 50000; ++i) {
    std::snprintf(b, sizeof b, "%8d%8d", 1000 + i % 500, 32);
    text += b;
    // Five pairs of two 8-character fields fill an 80-character record. The last index, 49999,
    // also leaves remainder 4, so the final record is ended too.
    if (i % 5 == 4) text += "\n";
  }
  const std::string path = scratch("esd.gsa", text);
  Store st(4, 50000);
  run(state, st, path, 11, text.size());
}
BENCHMARK(BM_Read_Gsas_Esd_50000)->Unit(benchmark::kMillisecond);

void BM_Read_Xrdml_40000(benchmark::State& state) {
  std::string text =
      "<xrdMeasurements>\n<xrdMeasurement>\n<usedWavelength intended=\"K-Alpha\">\n"
      "<kAlpha1 unit=\"Angstrom\">1.5405980</kAlpha1>\n<kAlpha2 unit=\"Angstrom\">1.5444260</kAlpha2>\n"
      "<kBeta unit=\"Angstrom\">1.3922500</kBeta>\n<ratioKAlpha2KAlpha1>0.5000</ratioKAlpha2KAlpha1>\n"
      "</usedWavelength>\n<scan appendNumber=\"0\">\n<positions axis=\"2Theta\" unit=\"deg\">\n"
      "<startPosition>5.0</startPosition>\n<endPosition>125.0</endPosition>\n</positions>\n"
      "<commonCountingTime unit=\"seconds\">2.0</commonCountingTime>\n<intensities unit=\"counts\">";
  // No newline is added, so the 40,000 four-digit counts, each with a leading blank, form one run
  // of 200,000 characters.
  for (int i = 0; i < 40000; ++i) text += " " + std::to_string(1000 + i % 311);
  text += "</intensities>\n</scan>\n</xrdMeasurement>\n</xrdMeasurements>\n";
  const std::string path = scratch("scan.xrdml", text);
  Store st(4, 40000);
  run(state, st, path, 13, text.size());
}
BENCHMARK(BM_Read_Xrdml_40000)->Unit(benchmark::kMillisecond);

// Five UXD scans of 100,000 points, counted 1 to 5 s a step, each shifted by
// half a step against the one before (every second angle shared): the
// normalisation (merge, sort, averages, file) of 500,000 points.
void BM_Normalise_Uxd_500000(benchmark::State& state) {
  std::string text;
  char b[96];
  for (int scan = 0; scan < 5; ++scan) {
    // Scans 0, 2 and 4 start at 5.000, scans 1 and 3 at 5.010. With a step of 0.02 the merged set
    // has 200,000 distinct angles, each met three times or twice.
    std::snprintf(b, sizeof b, "_START=%.3f\n_STEPSIZE=0.02\n_STEPTIME=%d\n_COUNTS\n", 5.0 + 0.01 * (scan % 2),
                  scan + 1);
    text += b;
    for (int i = 0; i < 100000; ++i) {
      // The varying part grows with the step time: at i = 10 the first scan has 110 and the fifth
      // 150.
      text += std::to_string(100 + (i % 89) * (scan + 1));
      text += i % 10 == 9 ? "\n" : " ";
    }
    // The separator stands between scans only, so none follows the fifth.
    if (scan < 4) text += ";\n";
  }
  const std::string path = scratch("scans.uxd", text);
  Store st(6, 100001);
  st.p.readers.data_file_name = path;
  st.p.readers.data_file_format = 56;
  lecture_fichier(st.p, st.s, st.cb);
  // The count must be exactly five, or the 500,000 items reported below would not match the work
  // done.
  if (!st.p.state.command.read_ok || st.p.state.selection.nb_patterns != 5) {
    state.SkipWithError("scans not read");
    return;
  }
  for (auto _ : state) {
    constant_time_normalization(st.p, st.s, st.cb, "CMD");
    benchmark::DoNotOptimize(st.p.store.Y(1, 1));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 500000));
}
BENCHMARK(BM_Normalise_Uxd_500000)->Unit(benchmark::kMillisecond);

}  // namespace
