// Constant-wavelength pattern of 11,500 points (2theta 5 to 119.99 degrees in
// steps of 0.01) with 1,000 reflections, each evaluated by prof_val with all
// its derivatives over +-20 FWHM, the way a refinement cycle does it; with
// and without the axial-divergence asymmetry, and with the asymmetry set up
// per reflection by the caller.  Items are profile
// evaluations (points times reflections); "order" is the mean quadrature
// order of the asymmetric evaluations.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "korv_powderprofiles_finger.h"

namespace {

constexpr int n_points = 11500;
constexpr int n_refl = 1000;
constexpr float x_first = 5.0f, x_step = 0.01f;

struct Reflection {
  float twoth0, fwhm, intensity;
};

// Reflection positions uniform over the pattern; Caglioti widths
// H^2 = U tan^2 theta + V tan theta + W.
std::vector<Reflection> reflections() {
  std::mt19937 gen(2024);
  std::uniform_real_distribution<float> pos(6.0f, 118.0f), inten(10.0f, 1000.0f);
  std::vector<Reflection> r(n_refl);
  for (Reflection& p : r) {
    p.twoth0 = pos(gen);
    const double t = std::tan(p.twoth0 * 3.141592653589793 / 360.0);
    p.fwhm = static_cast<float>(std::sqrt(0.01 * t * t - 0.005 * t + 0.003));
    p.intensity = inten(gen);
  }
  return r;
}

void BM_prof_val_pattern(benchmark::State& state) {
  const bool asym = state.range(0) != 0;
  if (!korv::Prof_Val_Tables_Set) korv::init_prof_val();
  const bool wide = korv::prof_val_wide_loops(state.range(1) != 0);
  const std::vector<Reflection> refl = reflections();
  std::vector<float> x(n_points), y(n_points), d_pos(n_points), d_fwhm(n_points), d_eta(n_points), d_s(n_points),
      d_d(n_points);
  for (int i = 0; i < n_points; ++i) x[i] = x_first + x_step * static_cast<float>(i);
  const float eta = 0.4f, s_l = 0.02f, d_l = 0.03f;
  long evaluations = 0;
  double nodes = 0.0;
  for (auto _ : state) {
    std::fill(y.begin(), y.end(), 0.0f);
    for (const Reflection& r : refl) {
      const float half = 20.0f * r.fwhm;
      const int i0 = std::max(0, static_cast<int>(std::ceil((r.twoth0 - half - x_first) / x_step)));
      const int i1 = std::min(n_points - 1, static_cast<int>(std::floor((r.twoth0 + half - x_first) / x_step)));
      for (int i = i0; i <= i1; ++i) {
        float dt, dg, de, ds, dd, v;
        korv::prof_val(eta, r.fwhm, s_l, d_l, x[i], r.twoth0, dt, dg, de, ds, dd, v, asym, false);
        y[i] += r.intensity * v;
        d_pos[i] += dt;
        d_fwhm[i] += dg;
        d_eta[i] += de;
        d_s[i] += ds;
        d_d[i] += dd;
      }
      evaluations += i1 - i0 + 1;
      if (asym) nodes += static_cast<double>(korv::prof_val_memo_order()) * (i1 - i0 + 1);
    }
    benchmark::DoNotOptimize(y.data());
    benchmark::DoNotOptimize(d_s.data());
  }
  state.SetItemsProcessed(evaluations);
  // Mean quadrature order per evaluation (each node stands for two angles).
  if (asym && evaluations > 0) state.counters["order"] = nodes / static_cast<double>(evaluations);
  state.counters["lanes"] = wide ? 8 : 4;
  korv::prof_val_wide_loops(true);
}
// Arguments: asymmetry off/on, eight-lane loops (where the processor has
// AVX2) off/on.
BENCHMARK(BM_prof_val_pattern)
    ->ArgNames({"asym", "wide"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond);

// The same pattern with the asymmetry set up once per reflection and cycle
// (set_up_axial_peak, the set-ups kept in one node pool) and evaluated by
// prof_val_peak, as the whole-pattern evaluation of the refinement does it;
// the set-ups are made afresh in every iteration.
void BM_prof_val_peak_pattern(benchmark::State& state) {
  if (!korv::Prof_Val_Tables_Set) korv::init_prof_val();
  const std::vector<Reflection> refl = reflections();
  std::vector<float> x(n_points), y(n_points), d_pos(n_points), d_fwhm(n_points), d_eta(n_points), d_s(n_points),
      d_d(n_points);
  for (int i = 0; i < n_points; ++i) x[i] = x_first + x_step * static_cast<float>(i);
  const float eta = 0.4f, s_l = 0.02f, d_l = 0.03f;
  std::vector<korv::Axial_Peak> setups(refl.size());
  korv::Axial_Nodes pool;
  size_t total = 0;
  for (const Reflection& r : refl)
    total += static_cast<size_t>(korv::axial_peak_nodes(r.twoth0, s_l, d_l, true, false, r.fwhm));
  for (auto* v : {&pool.off, &pool.ww, &pool.ws, &pool.wd}) v->resize(total);
  long evaluations = 0;
  for (auto _ : state) {
    int at = 0;
    for (size_t k = 0; k < refl.size(); ++k) {
      korv::set_up_axial_peak(setups[k], pool, at, refl[k].twoth0, s_l, d_l, true, false, refl[k].fwhm);
      at += korv::axial_peak_nodes(refl[k].twoth0, s_l, d_l, true, false, refl[k].fwhm);
    }
    std::fill(y.begin(), y.end(), 0.0f);
    for (size_t k = 0; k < refl.size(); ++k) {
      const Reflection& r = refl[k];
      const float half = 20.0f * r.fwhm;
      const int i0 = std::max(0, static_cast<int>(std::ceil((r.twoth0 - half - x_first) / x_step)));
      const int i1 = std::min(n_points - 1, static_cast<int>(std::floor((r.twoth0 + half - x_first) / x_step)));
      for (int i = i0; i <= i1; ++i) {
        float dt, dg, de, ds, dd, v;
        korv::prof_val_peak(setups[k], pool, eta, r.fwhm, x[i], r.twoth0, dt, dg, de, ds, dd, v);
        y[i] += r.intensity * v;
        d_pos[i] += dt;
        d_fwhm[i] += dg;
        d_eta[i] += de;
        d_s[i] += ds;
        d_d[i] += dd;
      }
      evaluations += i1 - i0 + 1;
    }
    benchmark::DoNotOptimize(y.data());
    benchmark::DoNotOptimize(d_s.data());
  }
  state.SetItemsProcessed(evaluations);
}
BENCHMARK(BM_prof_val_peak_pattern)->Unit(benchmark::kMillisecond);

// The same pattern by calc_pseudo_voigt, one array call per reflection
// (values only).
void BM_calc_pseudo_voigt_pattern(benchmark::State& state) {
  if (!korv::Prof_Val_Tables_Set) korv::init_prof_val();
  const std::vector<Reflection> refl = reflections();
  std::vector<korv::Array1<float>> xs, ys;
  for (const Reflection& r : refl) {
    const float half = 20.0f * r.fwhm;
    const int i0 = std::max(0, static_cast<int>(std::ceil((r.twoth0 - half - x_first) / x_step)));
    const int i1 = std::min(n_points - 1, static_cast<int>(std::floor((r.twoth0 + half - x_first) / x_step)));
    korv::Array1<float> xr(i1 - i0 + 1);
    for (int i = i0; i <= i1; ++i) xr(i - i0 + 1) = x_first + x_step * static_cast<float>(i);
    ys.emplace_back(xr.size());
    xs.push_back(std::move(xr));
  }
  long evaluations = 0;
  for (auto _ : state) {
    for (size_t k = 0; k < refl.size(); ++k)
      evaluations += korv::calc_pseudo_voigt(xs[k], ys[k], refl[k].twoth0, 0.4f, refl[k].fwhm, 0.02f, 0.03f);
    benchmark::DoNotOptimize(ys.data());
  }
  state.SetItemsProcessed(evaluations);
}
BENCHMARK(BM_calc_pseudo_voigt_pattern)->Unit(benchmark::kMillisecond);

}  // namespace
