// Layer-diffraction engine: powder patterns of faulted layer crystals and
// their instrumental broadening.
#include <benchmark/benchmark.h>

#include <cmath>

#include "layerfault_intensity.h"
#include "layerfault_powder.h"
#include "layerfault_stacking.h"
#include "layerfault_streaks.h"

namespace {

using namespace layerfault;

// n_types layer types of 10 atoms each on a hexagonal cell a = 5, c = 6
// Angstrom (X-rays, 1.5406 Angstrom): close-packed shifts (0, 0), (1/3, 2/3)
// and (2/3, 1/3) between the types, random probabilities; powder 5 to 105
// degrees in steps of 0.01 degrees.
void faulted_model(int n_types, bool infinite, float layers) {
  // engine is shared by every benchmark here, so the reset comes first; fields set before it would
  // be lost, and values left by an earlier benchmark would otherwise leak into this model.
  reset_engine_state();
  Engine_State& e = engine;
  e.cell_a = e.cell_b = 5.0;
  e.cell_c = 6.0;
  e.cell_gamma = 120.0 * e.deg2rad;
  e.radiation = RAD_XRAY;
  e.lambda1 = 1.5406;
  e.n_layers = e.n_layer_types = n_types;
  e.n_atom_types = 1;
  const double coef[9] = {2.31, 20.8439, 1.02, 10.2075, 1.5886, 0.5687, 0.865, 51.6512, 0.2156};
  for (int i = 1; i <= 9; ++i) e.xray_coef(i, 1) = coef[i - 1];
  // The fixed seed makes every call build the same model. The unsigned state wraps modulo 2^32,
  // and its upper 24 bits divided by 2^24 give a number from 0 up to but not including 1.
  unsigned state = 2024u;
  auto rnd = [&] {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / double(1 << 24);
  };
  const double shift[3][2] = {{0, 0}, {1.0 / 3, 2.0 / 3}, {2.0 / 3, 1.0 / 3}};
  for (int t = 1; t <= n_types; ++t) {
    e.layer_kind(t) = t;
    e.layer_n_atoms(t) = 10;
    for (int a = 1; a <= 10; ++a) {
      e.atom_pos(a, t) = korv::Vec3d{{rnd(), rnd(), 0.8 * rnd()}};
      e.atom_occ(a, t) = 1.0;
      e.atom_B(a, t) = 0.5;
      e.atom_type(a, t) = 1;
    }
  }
  for (int i = 1; i <= n_types; ++i) {
    double sum = 0.0;
    // The assignment inside the sum stores the raw weight, from 0.2 to below 1.2, while adding it
    // up. The next loop divides by that sum, so the probabilities out of type i add up to 1 and
    // none is zero.
    for (int j = 1; j <= n_types; ++j) sum += (e.alpha_ij(i, j) = 0.2 + rnd());
    for (int j = 1; j <= n_types; ++j) {
      e.alpha_ij(i, j) /= sum;
      // Modulo 3 this is i - j, so a type follows itself without a shift: (1, 1) gives 3 % 3 = 0,
      // (2, 1) gives 1 and (1, 2) gives 5 % 3 = 2. With 20 types, those three apart also stack
      // unshifted.
      const int s = (i + 2 * j) % 3;
      e.Rx_ij(i, j) = shift[s][0];
      e.Ry_ij(i, j) = shift[s][1];
      e.Rz_ij(i, j) = 1.0;
    }
  }
  e.recursive_stacking = true;
  e.infinite_stacking = infinite;
  e.l_cnt = layers;
  // The set-up calls take no model argument, so cell, atoms and transitions must already be in
  // engine.
  GET_G();
  SET_RECIP_METRIC();
  SET_LAYER_FACTORS();
  SCALE_ATOM_COORDS();
  bool ok = true;
  OPTIMZ(ok);
  e.th2_min = 5.0 * e.deg2rad;
  e.th2_max = 105.0 * e.deg2rad;
  // d_theta is a step in theta, half the step in 2-theta: 0.005 degrees here gives the 0.01 degree
  // grid.
  e.d_theta = 0.005 * e.deg2rad;
}

void BM_PowderTwoTypes(benchmark::State& st) {
  // Argument 0 selects the infinite crystal and 1 the finite one of 1022 layers, which is what the
  // argument name "finite" shows in the report.
  faulted_model(2, st.range(0) == 0, 1022.0f);
  for (auto _ : st) {
    const bool ok = GETSPC(AGLQ16);
    benchmark::DoNotOptimize(ok);
  }
  st.counters["points"] = engine.n_points;
}
BENCHMARK(BM_PowderTwoTypes)->Arg(0)->Arg(1)->ArgName("finite")->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PowderTwentyTypes(benchmark::State& st) {
  faulted_model(20, true, 0.0f);
  for (auto _ : st) {
    const bool ok = GETSPC(AGLQ16);
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_PowderTwentyTypes)->Unit(benchmark::kMillisecond)->Iterations(1);

// Pseudo-Voigt with the K-alpha doublet over 10^4 points of a full spectrum.
void BM_PseudoVoigtDoublet(benchmark::State& st) {
  reset_engine_state();
  Engine_State& e = engine;
  e.lambda1 = 1.54056;
  e.lambda2 = 1.54439;
  e.ratio = 0.5;
  e.th2_min = 5.0 * e.deg2rad;
  e.d_theta = 0.005 * e.deg2rad;
  e.n_points = 10000;
  // 10,000 points span 9,999 steps, and the factor 2 turns the theta step into 2-theta, so the
  // range ends at 5 + 99.99 = 104.99 degrees.
  e.th2_max = e.th2_min + 2.0 * 9999 * e.d_theta;
  for (int p = 1; p <= 10000; ++p) e.spectrum(p) = 1.0 + std::sin(0.01 * p) * std::sin(0.01 * p);
  e.pv_u = 0.01;
  e.pv_v = -0.005;
  e.pv_w = 0.003;
  e.pv_x = 0.02f;
  for (auto _ : st) {
    double cut = 0.0;
    const bool ok = PV(cut);
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_PseudoVoigtDoublet)->Unit(benchmark::kMillisecond);

// A streak of 5,000 points (row (1, 0), l from 0 to 5 in steps of 0.001) of
// the two-type model, integrated and broadened.
void BM_Streak(benchmark::State& st) {
  faulted_model(2, true, 0.0f);
  Engine_State& e = engine;
  SET_STREAK_COUNT(1);
  e.h_streak(1) = 1;
  e.k_streak(1) = 0;
  e.l0_streak(1) = 0.0f;
  // With l = 0 as the first point, 5,000 points at 0.001 end at 4.999, not 5; this must agree with
  // n_points and streak_start.
  e.l1_streak(1) = 4.999f;
  e.dl_streak(1) = 0.001;
  e.streak_start(1) = 1;
  // The entry after the last streak marks one past its end, so streak 1 owns points 1 to 5000.
  e.streak_start(2) = 5001;
  e.n_points = 5000;
  e.adapt_quad = 1;
  e.pv_w = 0.01;
  e.pv_x = 0.02f;
  for (auto _ : st) {
    bool ok = true;
    CALC_STREAK(ok);
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_Streak)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
