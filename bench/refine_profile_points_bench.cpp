// Whole-pattern profile evaluation of a constant-wavelength pattern: the
// reflections, the contributing ranges and every point with its derivatives
// and normal-equation terms, as one least-squares cycle runs them.  Counters:
// peak evaluations per second (point-reflection pairs inside the window),
// the time per cycle, and the heap blocks taken inside the timed loop
// (none is wanted).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "heap_counter.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"
#include "refine_profile_points.h"
#include "refine_profile_reflections.h"
#include "refine_profile_tof.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_shell_state.h"

namespace {

using namespace refine;

struct Hkl {
  int h, k, l;
  double tth;
};

// A pattern of n points from 10 deg with nref reflections of an
// orthorhombic cell, profile code npr, nparam refined parameters (the
// profile's own, then Chebyshev background terms).
void set_up(int n, int nref, int npr, int nparam) {
  Message_Sink = [](std::string_view) {};
  Create_Job_Model(Job, 1, 1, 0);
  Run_Dimensions.NPATT = 1;
  Run_Dimensions.MaxPOINT = n + 10;
  Run_Dimensions.MaxREFLX = nref + 10;
  Run_Dimensions.MaxPARAM = std::max(nparam, 1) + 1;
  Run_Dimensions.MaxOVERL = nref + 10;
  Allocate_Run_Arrays(Job);
  Refine_Pattern_Type& pat = Job.Patterns(1);
  Pattern_Phase_Type& pp = pat.Phase(1);
  Job.Phases(1).Jbt = 2;
  pp.Contribution = 1;
  pp.Npr = npr;
  pat.Pattern_Lambda(1) = 1.5406f;
  pat.Wdt = npr == 7 ? 8.0f : 10.0f;
  pat.AsyLim = 40.0f;
  pat.Const_Step = 1;
  pat.Thmin = 10.0f;
  pat.Step = 140.0f / static_cast<float>(n);
  pat.NPTS = n;
  pat.Thmax = pat.Thmin + pat.Step * static_cast<float>(n - 1);
  for (int j = 1; j <= n; ++j) {
    Run_Arrays.TXV(j, 1) = pat.Thmin + pat.Step * static_cast<float>(j - 1);
    Run_Arrays.Y(j, 1) = 100.0f;
    Run_Arrays.VAR(j, 1) = 100.0f;
    Run_Arrays.BK(j, 1) = 50.0f;
  }
  auto& v = pp.Params.Values;
  v(Slot_Scale) = 1.0f;
  v(Slot_U) = 0.02f;
  v(Slot_V) = -0.01f;
  v(Slot_W) = 0.01f;
  v(Slot_X) = npr == 7 ? 0.02f : 0.0f;
  v(Slot_Y) = 0.01f;
  v(Slot_Shape1) = 0.4f;
  v(Slot_S_L) = 0.02f;
  v(Slot_D_L) = 0.015f;
  v(Slot_Asy1) = 0.02f;
  // A cell whose reflections between 12 and 148 deg number at least nref.
  const double a = 6.0 + 0.012 * nref, b = a * 1.07, c = a * 0.93;
  const double A = 1 / (a * a), B = 1 / (b * b), C = 1 / (c * c);
  v(Slot_Cell_A) = static_cast<float>(A);
  v(Slot_Cell_A + 1) = static_cast<float>(B);
  v(Slot_Cell_A + 2) = static_cast<float>(C);
  std::vector<Hkl> r;
  const int hmax = static_cast<int>(2 * a / 1.5406) + 1;
  for (int h = 0; h <= hmax; ++h)
    for (int k = 0; k <= hmax; ++k)
      for (int l = 0; l <= hmax; ++l) {
        const double s = std::sqrt(A * h * h + B * k * k + C * l * l) * 1.5406 / 2;
        if (h + k + l == 0 || s >= 1) continue;
        const double tth = 2 * std::asin(s) * 57.29577951308232;
        if (tth > 12 && tth < 148) r.push_back({h, k, l, tth});
      }
  std::sort(r.begin(), r.end(), [](const Hkl& x, const Hkl& y) { return x.tth < y.tth; });
  // Every (r.size() / nref)-th reflection, so that they spread over the pattern.
  const size_t stride = std::max<size_t>(1, r.size() / static_cast<size_t>(nref));
  int u = 0;
  for (size_t i = 0; i < r.size() && u < nref; i += stride) {
    ++u;
    Run_Arrays.IREFS(u, 1) = Pack_Reflection_Code(r[i].h, r[i].k, r[i].l, 1, 1);
    Run_Arrays.REFS(u, 3, 1) = 1.0f;
    Run_Arrays.FF(u, 1) = 100.0f;
  }
  pp.Phase_Ref_Count = u;
  // Refined parameters: the profile's, then background terms.
  const int phase_slots[] = {Slot_Scale, Slot_U, Slot_V, Slot_W, Slot_X, Slot_Y, Slot_Shape1, Slot_Cell_A,
                             Slot_Cell_A + 1, Slot_Cell_A + 2, Slot_Asy1, Slot_Asy2, Slot_Asy3, Slot_Asy4,
                             Slot_S_L, Slot_D_L, Slot_GauSiz};
  int num = 0;
  for (int s : phase_slots) {
    if (num >= nparam) break;
    pp.Params.Numbers(s) = ++num;
    pp.Params.Codes(s) = 1.0f;
  }
  for (int s : {Pattern_Slot_Zero, Pattern_Slot_SyCos, Pattern_Slot_SySin}) {
    if (num >= nparam) break;
    pat.Pattern_Numbers(s) = ++num;
    pat.Pattern_Codes(s) = 1.0f;
  }
  pat.Nba = 5;
  pat.Bkg_Sign = -1;
  pat.Bkg_Refinable = num < nparam;
  for (int s = Pattern_Slot_Bkg1; num < nparam && s < Pattern_Slot_Bkg1 + 24; ++s) {
    pat.Pattern_Numbers(s) = ++num;
    pat.Pattern_Codes(s) = 1.0f;
  }
  // Parameters past the 44 slots above stay without a slot: their columns
  // are zero and cost only the loop over N.
  Run_Arrays.Param.N_Refined = nparam;
}

// Point-reflection pairs inside the window of one evaluation.
double pairs(int n) {
  double s = 0;
  for (int j = 1; j <= n; ++j)
    if (Run_Arrays.KR_First(j, 1) > 0) s += Run_Arrays.KR_Last(j, 1) - Run_Arrays.KR_First(j, 1) + 1;
  return s;
}

void Pattern(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int nref = static_cast<int>(state.range(1));
  const int npr = static_cast<int>(state.range(2));
  const int nparam = static_cast<int>(state.range(3));
  set_up(n, nref, npr, nparam);
  Profile_Cycle.Normal_Equations = state.range(4) != 0;
  // matrix 0: no normal equations, 1: point by point, k > 1: blocks of k points.
  Profile_Cycle.Block_Rows = state.range(4) > 1 ? static_cast<int>(state.range(4)) : 0;
  int g = 0, l = 0;
  for (int u = 1; u <= Job.Patterns(1).Phase(1).Phase_Ref_Count; ++u) Reflection_Profile_CW(u, 1, g, l);
  Order_Contributing_Reflections(1, n);
  const double ranges = pairs(n);
  Evaluate_Pattern_Profile(1, g, l);  // first call sizes the kind table
  long long blocks = 0;
  for (auto _ : state) {
    const long long b0 = korv_bench::heap_allocations();
    for (int a = 1; a <= nparam; ++a) {
      Run_Arrays.Param.VX(a) = 0.0;
      for (int c = a; c <= nparam; ++c) Run_Arrays.RJAC(a, c) = 0.0;
    }
    Evaluate_Pattern_Profile(1, g, l);
    blocks += korv_bench::heap_allocations() - b0;
    benchmark::DoNotOptimize(Run_Arrays.YC(n / 2, 1));
  }
  state.counters["pairs_per_s"] = benchmark::Counter(ranges * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
  state.counters["pairs_per_point"] = ranges / n;
  state.counters["heap_blocks_per_cycle"] =
      static_cast<double>(blocks) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  Profile_Cycle.Normal_Equations = true;
  Profile_Cycle.Block_Rows = 0;
  Deallocate_Run_Arrays();
}
// points, reflections, Npr, refined parameters, normal equations (0 off,
// 1 point by point, k > 1 in blocks of k points)
BENCHMARK(Pattern)
    ->ArgNames({"points", "refl", "Npr", "params", "matrix"})
    ->Args({5000, 500, 5, 0, 1})
    ->Args({5000, 500, 5, 40, 1})
    ->Args({5000, 500, 5, 40, 0})
    ->Args({5000, 500, 7, 0, 1})
    ->Args({5000, 500, 7, 40, 1})
    ->Args({5000, 500, 7, 40, 0})
    ->Args({9000, 500, 7, 40, 1})
    ->Args({9000, 500, 7, 40, 32})
    ->Args({20000, 2000, 5, 200, 1})
    ->Args({20000, 2000, 5, 200, 32})
    ->Args({20000, 2000, 5, 200, 0})
    ->Unit(benchmark::kMillisecond);

// A time-of-flight bank like the NAC pattern of the real set: 6825
// logarithmic bins from 6776 us (ratio 1.0004), the bank's calibration,
// widths and exponential constants, reflections of a 10.25 A cubic cell
// (I-centred) with d from 0.35 to 4.5 A, code 9.
void PatternTOF(benchmark::State& state) {
  const int nparam = static_cast<int>(state.range(0));
  const int npr = static_cast<int>(state.range(1));
  Message_Sink = [](std::string_view) {};
  Create_Job_Model(Job, 1, 1, 0);
  std::vector<float> x;
  for (double t = 6776.0; x.size() < 6825; t *= 1.0004) x.push_back(static_cast<float>(t));
  const double a = 10.251218;
  std::vector<Hkl> r;
  for (int h = 0; h <= 30; ++h)
    for (int k = 0; k <= h; ++k)
      for (int l = 0; l <= k; ++l) {
        if ((h + k + l) % 2 != 0 || h + k + l == 0) continue;
        const double d = a / std::sqrt(double(h * h + k * k + l * l));
        if (d > 0.35 && d < 4.5) r.push_back({h, k, l, -d});
      }
  std::sort(r.begin(), r.end(), [](const Hkl& p, const Hkl& q) { return p.tth < q.tth; });
  const int n = static_cast<int>(x.size()), nref = static_cast<int>(r.size());
  Run_Dimensions.NPATT = 1;
  Run_Dimensions.MaxPOINT = n + 10;
  Run_Dimensions.MaxREFLX = nref + 10;
  Run_Dimensions.MaxPARAM = std::max(nparam, 1) + 1;
  Run_Dimensions.MaxOVERL = nref + 10;
  Allocate_Run_Arrays(Job);
  Refine_Pattern_Type& pat = Job.Patterns(1);
  Pattern_Phase_Type& pp = pat.Phase(1);
  Job.Phases(1).Jbt = 2;
  pp.Contribution = 1;
  pp.Npr = npr;
  pat.Uni = 1;
  pat.Wdt = 10.0f;
  pat.NPTS = n;
  pat.Thmin = x.front();
  pat.Thmax = x.back();
  for (int j = 1; j <= n; ++j) {
    Run_Arrays.TXV(j, 1) = x[static_cast<size_t>(j - 1)];
    Run_Arrays.Y(j, 1) = 100.0f;
    Run_Arrays.VAR(j, 1) = 100.0f;
  }
  pat.Pattern_Values(Pattern_Slot_Zero) = -51.9252f;
  pat.Pattern_Values(Pattern_Slot_Dtt1) = 22598.593f;
  pat.Pattern_Values(Pattern_Slot_Dtt2) = 0.608482f;
  auto& v = pp.Params.Values;
  const float A = static_cast<float>(1 / (a * a));
  v(Slot_Cell_A) = v(Slot_Cell_A + 1) = v(Slot_Cell_A + 2) = A;
  v(Slot_Scale) = 1.0f;
  v(Slot_Sig0) = 359.63f;
  v(Slot_Sig1) = -316.07f;
  v(Slot_Sig2) = 84.534f;
  v(Slot_Gam1) = 2.0f;
  v(Slot_Alpha1) = 0.113971f;
  v(Slot_Beta0) = 0.0192206f;
  v(Slot_Beta1) = 0.0695794f;
  if (npr == 13) {
    // Ikeda-Carpenter: 1/(Alpha0 + Alpha1 lambda), 1/Beta0, kappa.
    pat.Pattern_Values(Pattern_Slot_Bank) = 2.0f * std::sin(0.25f * 3.14159265f);
    v(Slot_Alpha0) = 5.0f;
    v(Slot_Alpha1) = 2.0f;
    v(Slot_Beta0) = 30.0f;
    v(Slot_Beta1) = 50.0f;
  }
  for (int u = 1; u <= nref; ++u) {
    const Hkl& q = r[static_cast<size_t>(u - 1)];
    Run_Arrays.IREFS(u, 1) = Pack_Reflection_Code(q.h, q.k, q.l, 1, 1);
    Run_Arrays.REFS(u, 3, 1) = 1.0f;
    Run_Arrays.FF(u, 1) = 100.0f;
  }
  pp.Phase_Ref_Count = nref;
  int num = 0;
  for (int s : {Slot_Scale, Slot_Sig0, Slot_Sig1, Slot_Sig2, Slot_Gam1, Slot_Alpha1, Slot_Beta0, Slot_Beta1,
                Slot_Cell_A, Slot_Cell_A + 1, Slot_Cell_A + 2}) {
    if (num >= nparam) break;
    pp.Params.Numbers(s) = ++num;
    pp.Params.Codes(s) = 1.0f;
  }
  for (int s : {Pattern_Slot_Zero, Pattern_Slot_Dtt1, Pattern_Slot_Dtt2}) {
    if (num >= nparam) break;
    pat.Pattern_Numbers(s) = ++num;
    pat.Pattern_Codes(s) = 1.0f;
  }
  Run_Arrays.Param.N_Refined = nparam;
  int g = 0, l = 0;
  for (int u = 1; u <= nref; ++u) Reflection_Profile_TOF(u, 1, g, l);
  Order_Contributing_Reflections(1, n);
  const double ranges = pairs(n);
  Evaluate_Pattern_Profile_TOF(1, g, l);
  long long blocks = 0;
  for (auto _ : state) {
    const long long b0 = korv_bench::heap_allocations();
    Evaluate_Pattern_Profile_TOF(1, g, l);
    blocks += korv_bench::heap_allocations() - b0;
    benchmark::DoNotOptimize(Run_Arrays.YC(n / 2, 1));
  }
  state.counters["pairs_per_s"] = benchmark::Counter(ranges * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
  state.counters["reflections"] = nref;
  state.counters["heap_blocks_per_cycle"] =
      static_cast<double>(blocks) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  Deallocate_Run_Arrays();
}
BENCHMARK(PatternTOF)
    ->ArgNames({"params", "npr"})
    ->Args({0, 9})
    ->Args({14, 9})
    ->Args({0, 13})
    ->Args({14, 13})
    ->Unit(benchmark::kMillisecond);

}  // namespace
