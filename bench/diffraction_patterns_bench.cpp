// Pattern readers: a free-format file of 10^6 points (start, step, end, then
// ten counts a line) read through Read_Pattern_File; a UXD file of five
// 100,000-point scans read scan by scan.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "korv_diffraction_patterns.h"
#include "korv_io_units.h"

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

// Five scans, each its keywords, a "_COUNTS" block of ten counts a line and
// a ";" line before the next.
void BM_ReadUxdScans_5x100000(benchmark::State& state) {
  constexpr int scans = 5, per_scan = 100000;
  std::string text;
  char b[64];
  for (int s = 0; s < scans; ++s) {
    std::snprintf(b, sizeof b, "_START=%d\n_STEPSIZE=0.01\n_STEPTIME=%d\n_COUNTS\n", 5 + s, 1 + s);
    text += b;
    for (int k = 0; k < per_scan; ++k) {
      std::snprintf(b, sizeof b, "%7d%s", 1000 + (k * 7919) % 50000, k % 10 == 9 ? "\n" : "");
      text += b;
    }
    text += "; next range\n";
  }
  std::vector<korv::Socabim_Scan> read;
  for (auto _ : state) {
    korv::io::open_unit_text(78, text);
    korv::Read_Socabim_Scans(78, read);
    korv::io::close_unit(78);
    if (korv::DiffPatt_Error_Flag || read.size() != scans || read.back().pattern.npts != per_scan) {
      state.SkipWithError("the benchmark scans were not read");
      return;
    }
    benchmark::DoNotOptimize(read.back().pattern.y_max);
  }
  state.SetItemsProcessed(state.iterations() * scans * per_scan);
}
BENCHMARK(BM_ReadUxdScans_5x100000)->Unit(benchmark::kMillisecond);

}  // namespace
