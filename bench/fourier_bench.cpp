// The Fourier program's hot paths: the synthesis (coefficient expansion and
// the 3-D FFT), the peak search and the completion of a maximum-entropy
// density by symmetry.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>

#include "fourier_job.h"
#include "fourier_peaks.h"
#include "fourier_synthesis.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_reflections_utilities.h"

namespace {

// n reflections of Fm-3m (h, k, l all even or all odd, |h| < 64, l >= 0)
// on a 128^3 grid of a 40 angstrom cell.
void Fm3m_Job(fourier::Fourier_Job& job, int n) {
  fourier::Init_Fourier_Job(job);
  korv::set_crystal_cell(korv::Vec3f{{40.0f, 40.0f, 40.0f}}, korv::Vec3f{{90.0f, 90.0f, 90.0f}}, job.cell);
  korv::Set_SpaceGroup("F m -3 m", job.spg);
  job.grid = korv::Vec3i{{128, 128, 128}};
  job.smin = 0.0f;
  job.smax = 10.0f;
  job.reflections.ref.clear();
  for (int l = 0; l < 64 && static_cast<int>(job.reflections.ref.size()) < n; ++l)
    for (int k = -63; k < 64 && static_cast<int>(job.reflections.ref.size()) < n; ++k)
      for (int h = -63; h < 64 && static_cast<int>(job.reflections.ref.size()) < n; ++h) {
        if ((h & 1) != (k & 1) || (k & 1) != (l & 1) || (h == 0 && k == 0 && l == 0)) continue;
        korv::Reflection_Type r{};
        r.h = korv::Vec3i{{h, k, l}};
        r.s = korv::hs_i(r.h, job.cell);
        r.fo = 100.0f * std::exp(-2.0f * r.s * r.s);
        r.phase = static_cast<float>((h * 7 + k * 13 + l * 29) % 2) * 180.0f;
        r.free1 = 1.0f;
        job.reflections.ref.push_back(r);
      }
  job.reflections.nref = static_cast<int>(job.reflections.ref.size());
}

void BM_Synthesis_128_Fm3m(benchmark::State& state) {
  fourier::Fourier_Job job;
  Fm3m_Job(job, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    fourier::Calculate_Fourier_Map(job);
    benchmark::DoNotOptimize(job.rho.data());
  }
  state.counters["reflections"] = job.reflections.nref;
  state.counters["bytes_per_point"] = 12;
}
BENCHMARK(BM_Synthesis_128_Fm3m)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same reflections on a 256^3 grid: 16.8 M points, 4 bytes each for the
// map and 8 for the transform, released before the call returns.
void BM_Synthesis_256_Memory(benchmark::State& state) {
  fourier::Fourier_Job job;
  Fm3m_Job(job, 100000);
  job.grid = korv::Vec3i{{256, 256, 256}};
  for (auto _ : state) {
    fourier::Calculate_Fourier_Map(job);
    benchmark::DoNotOptimize(job.rho.data());
  }
  state.counters["map_MB"] = static_cast<double>(job.rho.size()) * 4.0 / 1.0e6;
  state.counters["peak_MB"] = static_cast<double>(job.rho.size()) * 12.0 / 1.0e6;
}
BENCHMARK(BM_Synthesis_256_Memory)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Peak_Search_128(benchmark::State& state) {
  fourier::Fourier_Job job;
  Fm3m_Job(job, 20000);
  fourier::Calculate_Fourier_Map(job);
  job.peak_file = "fourier_bench.pks";
  for (auto _ : state) {
    job.peaks_asked = 100;
    fourier::Search_Fourier_Peaks(job);
    benchmark::DoNotOptimize(job.peaks_found);
  }
}
BENCHMARK(BM_Peak_Search_128)->Unit(benchmark::kMillisecond);

// A density over half the cell along a of P-1, 64 x 128 x 128 points.
void BM_Mem_Completion(benchmark::State& state) {
  const char* name = "fourier_bench_half.mem";
  {
    std::ofstream out(name);
    out << "half cell\n  64 128 128\n 0.000 0.500   1.000 0.000 0.000\n 0.000 1.000   0.000 1.000 0.000\n"
           " 0.000 1.000   0.000 0.000 1.000\nvalues\n";
    char buf[16];
    long c = 0;
    for (long i = 0; i < 64L * 128 * 128; ++i) {
      std::snprintf(buf, sizeof buf, "%10.3f", static_cast<double>(i % 997));
      out << buf;
      if (++c % 8 == 0) out << '\n';
    }
  }
  fourier::Fourier_Job job;
  fourier::Init_Fourier_Job(job);
  korv::set_crystal_cell(korv::Vec3f{{10.0f, 10.0f, 10.0f}}, korv::Vec3f{{90.0f, 90.0f, 90.0f}}, job.cell);
  korv::Set_SpaceGroup("P -1", job.spg);
  job.mem_file = name;
  for (auto _ : state) {
    fourier::Read_MEM_Density(job);
    benchmark::DoNotOptimize(job.rho.data());
  }
}
BENCHMARK(BM_Mem_Completion)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
