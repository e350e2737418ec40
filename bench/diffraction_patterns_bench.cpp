// Pattern readers: a free-format file of 10^6 points (start, step, end, then
// ten counts a line) read through Read_Pattern_File.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "korv_diffraction_patterns.h"

namespace {

constexpr int kPoints = 1000000;

const std::string& data_file() {
  static const std::string path = [] {
    const std::string p = "/tmp/diffraction_patterns_bench_free.dat";
    std::FILE* f = std::fopen(p.c_str(), "w");
    if (f) {
      // 0.001 steps from 1.0: the last of the 10^6 points is at 1000.999.
      std::fprintf(f, "1.0 0.001 1000.999  benchmark pattern\n");
      for (long long k = 0; k < kPoints; ++k)
        std::fprintf(f, "%8lld%s", 1000 + (k * 7919) % 50000, k % 10 == 9 ? "\n" : "");
      std::fclose(f);
    }
    return p;
  }();
  return path;
}

void BM_ReadFreeFormat_1e6(benchmark::State& state) {
  const std::string& path = data_file();
  korv::Diffraction_Pattern p;
  for (auto _ : state) {
    korv::Read_Pattern_File(path, p);
    if (korv::DiffPatt_Error_Flag || p.npts != kPoints) {
      state.SkipWithError("the benchmark file was not read");
      return;
    }
    benchmark::DoNotOptimize(p.y_max);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ReadFreeFormat_1e6)->Unit(benchmark::kMillisecond);

}  // namespace
