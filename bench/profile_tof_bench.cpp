// Time-of-flight peak shapes: a pattern of 5000 points with 2000 peaks,
// each peak evaluated over the points of its window, as a refinement cycle
// does.  Reports shape evaluations per second (items_per_second).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "korv_tof_profiles.h"

namespace {

// Times two ways of summing 2000 synthetic peaks into one pattern: pattern_values hands a whole
// window to an array form, while pattern_derivatives calls a single-point routine for each point
// and collects derivatives too. run builds the pattern outside the timed loop, sets the global
// korv::TOF_Lorentzian_Active that picks the profile variant, and repeats the chosen pass. Both
// passes clear y and walk the same windows, so their rates for one shape can be compared. The
// small BM_ functions only fix the shape and the two flags.
constexpr int kPoints = 5000;
constexpr int kPeaks = 2000;

struct Peak {
  float t0, alfa, beta, sigma2, h, eta, kappa, lambda, intensity;
  int first, last;  // window of points, inclusive
};

struct Pattern {
  std::vector<float> t, y;
  std::vector<Peak> peaks;
  // make_pattern sizes both to the widest window, so the passes reuse them and never allocate; a
  // window longer than that would write past their end.
  std::vector<float> dt, values;  // scratch of one window
  int64_t evaluations = 0;        // per pass over all peaks
};

// A pattern from 2000 to 20000 microseconds; peak positions from a fixed
// linear congruential sequence, widths growing with the time of flight.
Pattern make_pattern() {
  Pattern p;
  p.t.resize(kPoints);
  p.y.assign(kPoints, 0.0f);
  // Dividing by kPoints - 1 puts the last point on 20000: the step is 18000 / 4999, about 3.6007.
  const float t_lo = 2000.0f, step = 18000.0f / (kPoints - 1);
  for (int i = 0; i < kPoints; ++i) p.t[i] = t_lo + step * static_cast<float>(i);
  uint32_t seed = 12345u;
  auto next = [&seed] {
    // Unsigned arithmetic wraps modulo 2^32, which the sequence relies on; a signed seed would
    // overflow.
    seed = seed * 1664525u + 1013904223u;
    // Dropping the low 8 bits leaves 24, which a float holds exactly, so the result lies in [0, 1)
    // and cannot round up to 1.
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  size_t widest = 0;
  for (int k = 0; k < kPeaks; ++k) {
    Peak pk;
    // Each peak draws twice, position first and intensity last; adding or moving a draw changes
    // all peaks after it.
    pk.t0 = t_lo + 18000.0f * next();
    const float d = pk.t0 / 10000.0f;  // d-spacing in angstrom of a 10000 us/angstrom instrument
    pk.alfa = 0.05f + 0.25f / d;
    pk.beta = 0.02f + 0.01f / (d * d * d * d);
    pk.h = 5.0f + 0.001f * pk.t0;
    // The variance of a Gaussian whose full width at half maximum is h: h = 15 gives 225 / 5.545,
    // about 40.6.
    pk.sigma2 = pk.h * pk.h / (8.0f * std::log(2.0f));
    pk.eta = 0.3f;
    pk.kappa = 50.0f;
    pk.lambda = 1.0f + d;
    pk.intensity = 1.0f + 99.0f * next();
    // The window reaches 8 widths to both sides plus room for the exponential tails, longer on the
    // late side. For t0 = 10000, alfa is 0.30, beta 0.03 and h 15, so it runs from 9840 to about
    // 10953, which is points 2178 to 2486, or 309 evaluations.
    const float lo = pk.t0 - 8.0f * pk.h - 12.0f / pk.alfa, hi = pk.t0 + 8.0f * pk.h + 25.0f / pk.beta;
    // Rounding inwards keeps only points inside the window, and the clamp cuts windows that run
    // over either end of the pattern.
    pk.first = std::clamp(static_cast<int>(std::ceil((lo - t_lo) / step)), 0, kPoints - 1);
    pk.last = std::clamp(static_cast<int>(std::floor((hi - t_lo) / step)), 0, kPoints - 1);
    widest = std::max(widest, static_cast<size_t>(pk.last - pk.first + 1));
    p.evaluations += pk.last - pk.first + 1;
    p.peaks.push_back(pk);
  }
  p.dt.resize(widest);
  p.values.resize(widest);
  return p;
}

enum class Shape { Jorgensen, VonDreele, IkedaCarpenter };

// One pass over all peaks with the array forms (values only).
void pattern_values(Pattern& p, Shape shape) {
  // Without the reset the intensities would pile up from one benchmark iteration to the next.
  std::fill(p.y.begin(), p.y.end(), 0.0f);
  for (const Peak& pk : p.peaks) {
    const int n = pk.last - pk.first + 1;
    for (int i = 0; i < n; ++i) p.dt[i] = p.t[pk.first + i] - pk.t0;
    const std::span<const float> dt(p.dt.data(), n);
    const std::span<float> v(p.values.data(), n);
    switch (shape) {
      case Shape::Jorgensen: korv::tof_jorgensen_values(pk.alfa, pk.beta, pk.sigma2, dt, v); break;
      case Shape::VonDreele: korv::tof_jorgensen_vondreele_values(pk.alfa, pk.beta, pk.h, pk.eta, dt, v); break;
      case Shape::IkedaCarpenter:
        korv::tof_ikeda_carpenter_values(1.0f, pk.alfa, pk.beta, pk.h, pk.eta, pk.kappa, pk.lambda, dt, v);
        break;
    }
    for (int i = 0; i < n; ++i) p.y[pk.first + i] += pk.intensity * p.values[i];
  }
}

// One pass with the single-point routines and their derivatives.
void pattern_derivatives(Pattern& p, Shape shape) {
  std::fill(p.y.begin(), p.y.end(), 0.0f);
  korv::Deriv_TOF_Type d;
  for (const Peak& pk : p.peaks) {
    for (int i = pk.first; i <= pk.last; ++i) {
      const float dt = p.t[i] - pk.t0;
      float v = 0.0f;
      switch (shape) {
        case Shape::Jorgensen: korv::tof_jorgensen(dt, pk.alfa, pk.beta, pk.sigma2, v, &d); break;
        case Shape::VonDreele: korv::tof_jorgensen_vondreele(dt, pk.alfa, pk.beta, pk.h, pk.eta, v, &d); break;
        case Shape::IkedaCarpenter:
          korv::tof_ikeda_carpenter(dt, 1.0f, pk.alfa, pk.beta, pk.h, pk.eta, pk.kappa, pk.lambda, v, &d);
          break;
      }
      // Mixing the derivatives into y makes their values used, so y here differs from the sum
      // pattern_values gives.
      p.y[i] += pk.intensity * (v + 1e-3f * (d.alfa + d.beta + d.dt + d.gamma));
    }
  }
}

void run(benchmark::State& state, Shape shape, bool lorentz, bool derivatives) {
  Pattern p = make_pattern();
  // This is global state read by the profile routines, so it is set before the loop and put back
  // to false at the end.
  korv::TOF_Lorentzian_Active = lorentz;
  for (auto _ : state) {
    if (derivatives) {
      pattern_derivatives(p, shape);
    } else {
      pattern_values(p, shape);
    }
    // Together these two calls make the compiler treat y as read after every pass, so the stores
    // are not removed.
    benchmark::DoNotOptimize(p.y.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * p.evaluations);
  state.counters["evaluations_per_pattern"] = static_cast<double>(p.evaluations);
  korv::TOF_Lorentzian_Active = false;
}

void BM_Jorgensen_Values(benchmark::State& s) { run(s, Shape::Jorgensen, false, false); }
void BM_Jorgensen_Derivatives(benchmark::State& s) { run(s, Shape::Jorgensen, false, true); }
void BM_JorgensenVonDreele_Gaussian_Values(benchmark::State& s) { run(s, Shape::VonDreele, false, false); }
void BM_JorgensenVonDreele_PseudoVoigt_Values(benchmark::State& s) { run(s, Shape::VonDreele, true, false); }
void BM_JorgensenVonDreele_PseudoVoigt_Derivatives(benchmark::State& s) { run(s, Shape::VonDreele, true, true); }
void BM_IkedaCarpenter_Gaussian_Values(benchmark::State& s) { run(s, Shape::IkedaCarpenter, false, false); }
void BM_IkedaCarpenter_PseudoVoigt_Values(benchmark::State& s) { run(s, Shape::IkedaCarpenter, true, false); }
void BM_IkedaCarpenter_PseudoVoigt_Derivatives(benchmark::State& s) { run(s, Shape::IkedaCarpenter, true, true); }

BENCHMARK(BM_Jorgensen_Values)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jorgensen_Derivatives)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JorgensenVonDreele_Gaussian_Values)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JorgensenVonDreele_PseudoVoigt_Values)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JorgensenVonDreele_PseudoVoigt_Derivatives)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IkedaCarpenter_Gaussian_Values)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IkedaCarpenter_PseudoVoigt_Values)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IkedaCarpenter_PseudoVoigt_Derivatives)->Unit(benchmark::kMillisecond);

}  // namespace
