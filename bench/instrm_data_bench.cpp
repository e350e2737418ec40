// Numor reading: an M3P run of 500 frames of 256 x 256 pixels, 50 frames
// chosen at random per read.  Summation: 20 LQ runs (9 banks of 64 cells)
// and 20 PX3 runs (25 detectors over 400 frames) rebinned by splines.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "korv_instrm_data.h"

namespace {

constexpr int Frames = 500;
constexpr int Pixels = 256 * 256;

// The run, written once into the temporary directory.
const std::string& m3p_file() {
  // The file is written on the first call only, and the stream is closed when the lambda returns,
  // so the data is flushed before a reader gets the path.
  static const std::string path = [] {
    std::string p = (std::filesystem::temp_directory_path() / "korv_bench_m3p_000815.num").string();
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    char buf[128];
    auto line = [&](const char* text) { out << text << '\n'; };
    line("RRRRRRRRRR");
    line("     815       0       0");
    line("AAAAAAAAAA");
    line("      32       0");
    line("M3P HEAD-TEXT1header part two 18");
    line("IIIIIIIIII");
    line("      31       0");
    // 31 integers, ten to a line: k = 1, 11, 21, 31 gives three full lines and a last one with a
    // single value.
    for (int k = 1; k <= 31; k += 10) {
      std::string l;
      for (int j = k; j < k + 10 && j <= 31; ++j) {
        // Only three header values are not zero: the 5th is 2, the 7th the number of frames and
        // the 24th the number of pixels. The last two must agree with the blocks written below.
        int v = j == 5 ? 2 : (j == 7 ? Frames : (j == 24 ? Pixels : 0));
        std::snprintf(buf, sizeof buf, "%8d", v);
        l += buf;
      }
      line(l.c_str());
    }
    for (int f = 1; f <= Frames; ++f) {
      line("SSSSSSSSSS");
      line("       0       0       0       0       0       0");
      line("FFFFFFFFFF");
      line("       5       0");
      // Five reals of 16 characters fill 80 columns, as the count 5 on the line before announces;
      // a further value needs that count changed too.
      std::snprintf(buf, sizeof buf, "%16.8E%16.8E%16.8E%16.8E%16.8E", 1000.0 * f, 100.0, 1.0 * f, 500.0 * f, 2000.0);
      line(buf);
      line("IIIIIIIIII");
      std::snprintf(buf, sizeof buf, "%8d%8d", Pixels, 0);
      line(buf);
      std::string l;
      for (int p = 1; p <= Pixels; ++p) {
        // Counts from 0 to 999 that differ between frames: pixel 1 holds 8 in frame 1 and 9 in
        // frame 2.
        std::snprintf(buf, sizeof buf, "%8d", (p * 7 + f) % 1000);
        l += buf;
        // 65536 is not a multiple of 10, so the second test writes out the last line, which has 6
        // values; a frame takes 6554 lines.
        if (p % 10 == 0 || p == Pixels) {
          line(l.c_str());
          l.clear();
        }
      }
    }
    return p;
  }();
  return path;
}

// The run is not closed between passes and r is reused, so this measures repeated reads of an open
// run, unlike the fresh variant below.
void BM_M3P_Random_Frames(benchmark::State& state) {
  const std::string& path = m3p_file();
  korv::SXTAL_Numor_Type r;
  // The fixed seed gives the same sequence of frames in each execution, which keeps timings
  // comparable.
  std::mt19937 gen(12345);
  std::uniform_int_distribution<int> pick(1, Frames);
  korv::Array1<int> frames(50);
  for (auto _ : state) {
    // Frames are drawn independently, so a list is unsorted and may name a frame twice.
    for (int i = 1; i <= 50; ++i) frames(i) = pick(gen);
    korv::Read_Numor_M3P(path, r, &frames);
    if (korv::InstrmData_Error_Flag) state.SkipWithError("M3P read failed");
    benchmark::DoNotOptimize(r.counts.data());
  }
  state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_M3P_Random_Frames)->Unit(benchmark::kMillisecond);

// The same, the run read from the start each time (header and frame
// offsets found again).
void BM_M3P_Random_Frames_Fresh(benchmark::State& state) {
  const std::string& path = m3p_file();
  std::mt19937 gen(54321);
  std::uniform_int_distribution<int> pick(1, Frames);
  korv::Array1<int> frames(50);
  for (auto _ : state) {
    // Closing first drops what the reader kept from the previous pass; without it only the first
    // pass would pay for the header and the offsets.
    korv::Close_Numor_M3P();
    korv::SXTAL_Numor_Type r;
    for (int i = 1; i <= 50; ++i) frames(i) = pick(gen);
    korv::Read_Numor_M3P(path, r, &frames);
    if (korv::InstrmData_Error_Flag) state.SkipWithError("M3P read failed");
    benchmark::DoNotOptimize(r.counts.data());
  }
}
BENCHMARK(BM_M3P_Random_Frames_Fresh)->Unit(benchmark::kMillisecond)->Iterations(3);

// Runs whose counts follow a smooth curve, each shifted by a fraction of a
// cell so that the grid points fall between the cells of most runs.
korv::Array1<korv::Powder_Numor_Type> lq_runs(int n) {
  // Array1 is indexed from 1 here, as are the loops over runs, banks and cells.
  korv::Array1<korv::Powder_Numor_Type> l(n);
  for (int k = 1; k <= n; ++k) {
    korv::Powder_Numor_Type& r = l(k);
    korv::Init_Powder_Numor(r, 12, 64, 9);
    r.instrument = "LQ          ";
    r.monitor = 1000.0f + static_cast<float>(k);
    // The shift grows by 0.01 a run, from 1.51 for run 1 to 1.70 for run 20.
    r.frame_values(3, 1) = 1.5f + 0.01f * static_cast<float>(k);
    for (int b = 1; b <= 9; ++b)
      for (int m = 1; m <= 64; ++m) r.counts(m, b) = 100.0f + 50.0f * std::sin(0.3f * static_cast<float>(m + k));
  }
  return l;
}

// Each run holds a scan with one column of counts per frame, 25 detectors high; the sizes given to
// Init_Powder_Numor must cover the loops below.
korv::Array1<korv::Powder_Numor_Type> px3_runs(int n, int frames) {
  korv::Array1<korv::Powder_Numor_Type> l(n);
  for (int k = 1; k <= n; ++k) {
    korv::Powder_Numor_Type& r = l(k);
    korv::Init_Powder_Numor(r, 3, 25, frames);
    r.instrument = "PX3         ";
    for (int f = 1; f <= frames; ++f) {
      r.frame_values(2, f) = 1000.0f;
      // Frames are 0.015 apart and runs 0.001: in run 1 the value goes from 150.001 to 155.986 at
      // frame 400. Run 15 is shifted by one whole frame step and falls on the grid of the
      // unshifted scan.
      r.frame_values(3, f) = 150.0f + 0.015f * static_cast<float>(f - 1) + 0.001f * static_cast<float>(k);
      for (int d = 1; d <= 25; ++d) r.counts(d, f) = 100.0f + 50.0f * std::sin(0.1f * static_cast<float>(f + d));
    }
  }
  return l;
}

void BM_Sum_LQ_Splines(benchmark::State& state) {
  // The runs are built once, outside the timing, and are const, so every pass sums the same input.
  const auto runs = lq_runs(20);
  const korv::Array1<bool> active(20, true);
  korv::Diffraction_Pattern p;
  for (auto _ : state) {
    korv::Sum_Numors_List(runs, 20, active, p);
    if (korv::InstrmData_Error_Flag) state.SkipWithError("LQ summation failed");
    benchmark::DoNotOptimize(p.y.data());
  }
  // Items are runs, not cells: 20 a pass, each of 9 * 64 = 576 counts.
  state.SetItemsProcessed(state.iterations() * 20);
}
BENCHMARK(BM_Sum_LQ_Splines)->Unit(benchmark::kMillisecond);

void BM_Sum_PX3_Splines(benchmark::State& state) {
  // 20 runs of 400 frames and 25 detectors make 200,000 counts a pass.
  const auto runs = px3_runs(20, 400);
  const korv::Array1<bool> active(20, true);
  korv::Diffraction_Pattern p;
  for (auto _ : state) {
    korv::Sum_Numors_List(runs, 20, active, p);
    if (korv::InstrmData_Error_Flag) state.SkipWithError("PX3 summation failed");
    benchmark::DoNotOptimize(p.y.data());
  }
  state.SetItemsProcessed(state.iterations() * 20);
}
BENCHMARK(BM_Sum_PX3_Splines)->Unit(benchmark::kMillisecond);

}  // namespace
