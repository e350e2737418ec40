// Timing of the Fourier transforms beside the same transforms by FFTW
// (single precision, plans made outside the timed loop), so that the ratio
// ours/FFTW can be read from neighbouring lines.
#include <benchmark/benchmark.h>

#include <complex>
#include <random>
#include <vector>

#include "korv_fft.h"

#ifdef KORV_HAVE_FFTW
#include <fftw3.h>
#endif

namespace {

using cf = std::complex<float>;

std::vector<cf> random_data(size_t n) {
  std::mt19937 gen(12345);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<cf> v(n);
  for (cf& z : v) z = cf(u(gen), u(gen));
  return v;
}

// HFFT with sign -1 (coefficients to map) on an n^3 grid; the grid is
// refilled outside the timing before every transform.
void BM_HFFT(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<cf> input = random_data(static_cast<size_t>(n) * n * n);
  korv::Array3<cf> a(n, n, n);
  int err = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(input.begin(), input.end(), a.data());
    state.ResumeTiming();
    korv::HFFT(a, -1, err);
    benchmark::DoNotOptimize(a.data());
  }
  if (err != 0) state.SkipWithError("HFFT refused the grid");
}
BENCHMARK(BM_HFFT)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond);

// FFT_Rank1 forward (returns a new vector; the input is unchanged).
void BM_FFT_Rank1(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<cf> input = random_data(static_cast<size_t>(n));
  korv::Array1<cf> a(n);
  std::copy(input.begin(), input.end(), a.data());
  for (auto _ : state) {
    korv::Array1<cf> r = korv::FFT_Rank1(a);
    benchmark::DoNotOptimize(r.data());
  }
}
BENCHMARK(BM_FFT_Rank1)->RangeMultiplier(4)->Range(1024, 65536)->Arg(10000)->Arg(9973)->Unit(benchmark::kMicrosecond);

// FFT_Radix2_In_Place forward (unscaled, like FFTW) on a buffer refilled from
// the input inside the timing (a copy of n values): the transform without
// the allocation and clearing of a result vector.
void BM_FFT_Radix2_In_Place(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<cf> input = random_data(static_cast<size_t>(n));
  std::vector<cf> a(input.size());
  int err = 0;
  for (auto _ : state) {
    std::copy(input.begin(), input.end(), a.begin());
    korv::FFT_Radix2_In_Place(a.data(), n, 1, std::nullopt, &err);
    benchmark::DoNotOptimize(a.data());
  }
  if (err != 0) state.SkipWithError("FFT_Radix2_In_Place refused the length");
}
BENCHMARK(BM_FFT_Radix2_In_Place)->RangeMultiplier(4)->Range(1024, 65536)->Unit(benchmark::kMicrosecond);

#ifdef KORV_HAVE_FFTW
fftwf_complex* as_fftw(cf* p) { return reinterpret_cast<fftwf_complex*>(p); }

// The same 3-D transform by FFTW, in place (extents listed slowest first).
void BM_FFTW_3D(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const unsigned flags = state.range(1) != 0 ? FFTW_MEASURE : FFTW_ESTIMATE;
  const size_t total = static_cast<size_t>(n) * n * n;
  const std::vector<cf> input = random_data(total);
  cf* buf = static_cast<cf*>(fftwf_malloc(total * sizeof(cf)));
  fftwf_plan plan = fftwf_plan_dft_3d(n, n, n, as_fftw(buf), as_fftw(buf), FFTW_FORWARD, flags);
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(input.begin(), input.end(), buf);
    state.ResumeTiming();
    fftwf_execute(plan);
    benchmark::DoNotOptimize(buf);
  }
  fftwf_destroy_plan(plan);
  fftwf_free(buf);
}
BENCHMARK(BM_FFTW_3D)
    ->Args({64, 1})
    ->Args({128, 1})
    ->Args({256, 0})
    ->Args({256, 1})
    ->ArgNames({"n", "measure"})
    ->Unit(benchmark::kMillisecond);

// The same 1-D transform by FFTW, out of place (input kept, like FFT_Rank1).
void BM_FFTW_1D(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<cf> input = random_data(static_cast<size_t>(n));
  cf* in = static_cast<cf*>(fftwf_malloc(static_cast<size_t>(n) * sizeof(cf)));
  cf* out = static_cast<cf*>(fftwf_malloc(static_cast<size_t>(n) * sizeof(cf)));
  fftwf_plan plan = fftwf_plan_dft_1d(n, as_fftw(in), as_fftw(out), FFTW_FORWARD, FFTW_MEASURE);
  std::copy(input.begin(), input.end(), in);
  for (auto _ : state) {
    fftwf_execute(plan);
    benchmark::DoNotOptimize(out);
  }
  fftwf_destroy_plan(plan);
  fftwf_free(in);
  fftwf_free(out);
}
BENCHMARK(BM_FFTW_1D)->RangeMultiplier(4)->Range(1024, 65536)->Arg(10000)->Arg(9973)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
