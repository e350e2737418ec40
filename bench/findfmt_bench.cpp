// Free-format line reader: FindFMT and the read of the items with the format
// it builds, over a data file of 70,000 lines of three reals.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"

namespace {

constexpr int kLines = 70000;

const std::string& data_file() {
  // The static initializer writes the file on the first call only, and that call comes before the
  // timed loop.
  static const std::string path = [] {
    const std::string p = "/tmp/findfmt_bench_data.dat";
    std::FILE* f = std::fopen(p.c_str(), "w");
    if (f) {
      std::fputs("! three reals per line\n", f);
      for (int k = 0; k < kLines; ++k)
        std::fprintf(f, "  %6.3f   %6.4f   %5.3f\n", 12.345 + 0.001 * (k % 1000), 0.0123, 1.0);
      std::fclose(f);
    }
    return p;
  }();
  return path;
}

void BM_FindFMT_ReadFile(benchmark::State& state) {
  const std::string& path = data_file();
  constexpr int lun = 61;
  std::string line(256, ' ');
  std::string fmt(512, ' ');
  double sum = 0.0;
  for (auto _ : state) {
    if (korv::io::open_unit(lun, path, {korv::io::FileStatus::Old, korv::io::FileAction::Read}) != 0) {
      state.SkipWithError("cannot open the data file");
      return;
    }
    korv::init_findfmt();
    int n = 0;
    for (;;) {
      korv::FindFMT(lun, line, "fff", fmt);
      // Any nonzero code ends the pass, the end of the file included. An early stop for another
      // reason shows up in the comparison of n with kLines below, which also requires the leading
      // "!" line not to be counted.
      if (korv::FindFMT_Error_Code != 0) break;
      float a = 0, b = 0, c = 0;
      korv::io::read_fmt(line, fmt, a, b, c);
      // The sum is handed to DoNotOptimize after the loop, so the compiler cannot drop the values
      // read.
      sum += a + b + c;
      ++n;
    }
    korv::io::close_unit(lun);
    if (n != kLines) {
      state.SkipWithError("wrong number of data lines");
      return;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_FindFMT_ReadFile)->Unit(benchmark::kMillisecond);

// FindFMT alone on a line held in memory (Lun < 1).
void BM_FindFMT_Line(benchmark::State& state) {
  // 25 characters of data and 231 blanks make 256, the same line length as in the file benchmark.
  std::string line = "  12.345   0.0123   1.000" + std::string(231, ' ');
  std::string fmt(512, ' ');
  for (auto _ : state) {
    korv::FindFMT(0, line, "fff", fmt);
    benchmark::DoNotOptimize(fmt.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindFMT_Line);

}  // namespace
