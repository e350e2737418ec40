// One least-squares cycle of a constant-wavelength pattern (every
// reflection once, every point with its derivatives and normal-equation
// terms) by the general routines (mode 0) and by the lean routines of
// calculation modes 1 (codes 5, 7) and 11 (code 7 with strain).  LaMnO3
// cell (Pnma, 5.7327 x 7.67381 x 5.53544 A), neutrons of 1.5403 A, 10 to
// 150 deg.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "refine_dimensions.h"
#include "refine_job_model.h"
#include "refine_profile_points.h"
#include "refine_profile_reflections.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_shell_state.h"

namespace {

using namespace refine;

// Builds the whole job in the globals Job, Run_Dimensions and Run_Arrays. The arrays allocated
// here stay in use until Cycle releases them after its timed loop.
void set_up(int n, int npr, bool strain) {
  Message_Sink = [](std::string_view) {};
  Create_Job_Model(Job, 1, 1, 0);
  const double a = 5.7327, b = 7.67381, c = 5.53544, lam = 1.5403;
  // In this orthorhombic cell 1/d^2 = A h^2 + B k^2 + C l^2. The same three numbers go into the
  // cell slots further down, so a change of cell must reach both the reflection list and the
  // model.
  const double A = 1 / (a * a), B = 1 / (b * b), C = 1 / (c * c);
  struct R {
    int h, k, l;
    double tth;
  };
  std::vector<R> r;
  // An index can pass only below 2 x edge / lambda, here 7.44, 9.96 and 7.19, so the limits 8, 10
  // and 8 lose no reflection.
  for (int h = 0; h <= 8; ++h)
    for (int k = 0; k <= 10; ++k)
      for (int l = 0; l <= 8; ++l) {
        // Bragg's law, sin(theta) = lambda / 2d: for 0 2 0, d is 3.837 and s is 0.2007, which
        // gives a 2theta of 23.16 deg.
        const double s = std::sqrt(A * h * h + B * k * k + C * l * l) * lam / 2;
        // No index is negative, so a zero sum means 0 0 0 alone. From s = 1 on asin has no usable
        // angle.
        if (h + k + l == 0 || s >= 1) continue;
        const double tth = 2 * std::asin(s) * 57.29577951308232;
        // Peak centres stay about 2 deg inside both ends of the scan.
        if (tth > 12 && tth < 148) r.push_back({h, k, l, tth});
      }
  std::sort(r.begin(), r.end(), [](const R& x, const R& y) { return x.tth < y.tth; });
  const int nref = static_cast<int>(r.size());
  Run_Dimensions.NPATT = 1;
  Run_Dimensions.MaxPOINT = n + 10;
  Run_Dimensions.MaxREFLX = nref + 10;
  Run_Dimensions.MaxPARAM = 30;
  Run_Dimensions.MaxOVERL = nref + 10;
  Allocate_Run_Arrays(Job);
  Refine_Pattern_Type& pat = Job.Patterns(1);
  Pattern_Phase_Type& pp = pat.Phase(1);
  Job.Phases(1).Jbt = 2;
  pp.Contribution = 1;
  pp.Npr = npr;
  pat.Pattern_Lambda(1) = static_cast<float>(lam);
  pat.Pattern_Values(Pattern_Slot_Lambda) = static_cast<float>(lam);
  pat.Wdt = 10.0f;
  pat.AsyLim = 40.0f;
  pat.Const_Step = 1;
  pat.Thmin = 10.0f;
  // 7000 points give a step of 0.02 deg, and the last point lies one step short of 150, at 149.98.
  pat.Step = 140.0f / static_cast<float>(n);
  pat.NPTS = n;
  pat.Thmax = pat.Thmin + pat.Step * static_cast<float>(n - 1);
  for (int j = 1; j <= n; ++j) {
    Run_Arrays.TXV(j, 1) = pat.Thmin + pat.Step * static_cast<float>(j - 1);
    Run_Arrays.Y(j, 1) = 100.0f;
    Run_Arrays.VAR(j, 1) = 100.0f;
  }
  auto& v = pp.Params.Values;
  v(Slot_Scale) = 1.0f;
  v(Slot_U) = 0.05f;
  v(Slot_V) = -0.06f;
  v(Slot_W) = 0.04f;
  v(Slot_X) = npr == 7 ? 0.02f : 0.004f;
  v(Slot_Y) = 0.03f;
  v(Slot_Shape1) = 0.4f;
  v(Slot_S_L) = 0.02f;
  v(Slot_D_L) = 0.015f;
  v(Slot_Cell_A) = static_cast<float>(A);
  v(Slot_Cell_A + 1) = static_cast<float>(B);
  v(Slot_Cell_A + 2) = static_cast<float>(C);
  if (strain) {
    Job.Phases(1).Str = 1;
    Job.Phases(1).Strain_Model = 2;
    // The strain values 0.1, 0.15, 0.2 and 0.25 and Slot_Xi shape the peaks but get no parameter
    // number, so the matrix has the same size with and without strain.
    for (int i = 0; i < 4; ++i) v(Slot_Strain1 + i) = 0.1f + 0.05f * static_cast<float>(i);
    v(Slot_Xi) = 0.3f;
  }
  for (int u = 1; u <= nref; ++u) {
    const R& q = r[static_cast<size_t>(u - 1)];
    Run_Arrays.IREFS(u, 1) = Pack_Reflection_Code(q.h, q.k, q.l, 1, 1);
    Run_Arrays.REFS(u, 3, 1) = 1.0f;
    // Spreads the intensities over 100 to 248 in steps of 37: 1 1 1 gives 6 % 5 = 1 and so 137.
    Run_Arrays.FF(u, 1) = static_cast<float>(100 + 37 * ((q.h + 2 * q.k + 3 * q.l) % 5));
  }
  pp.Phase_Ref_Count = nref;
  const int slots[] = {Slot_Scale, Slot_U, Slot_V, Slot_W, Slot_X, Slot_Y, Slot_Shape1, Slot_Cell_A,
                       Slot_Cell_A + 1, Slot_Cell_A + 2, Slot_S_L, Slot_D_L, Slot_GauSiz};
  int num = 0;
  for (int s : slots) {
    // Numbers run from 1 without gaps, 13 for the phase and then 3 for the pattern. N_Refined
    // takes the last, 16, which must stay within MaxPARAM.
    pp.Params.Numbers(s) = ++num;
    pp.Params.Codes(s) = 1.0f;
  }
  for (int s : {Pattern_Slot_Zero, Pattern_Slot_SyCos, Pattern_Slot_SySin}) {
    pat.Pattern_Numbers(s) = ++num;
    pat.Pattern_Codes(s) = 1.0f;
  }
  Run_Arrays.Param.N_Refined = num;
}

void Cycle(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int npr = static_cast<int>(state.range(1));
  const int mode = static_cast<int>(state.range(2));
  set_up(n, npr, state.range(3) != 0);
  int g = 0, l = 0;
  Refine_Pattern_Type& pat = Job.Patterns(1);
  // Every reflection is prepared before the contributing ranges are ordered, and both stay outside
  // the timing.
  for (int u = 1; u <= pat.Phase(1).Phase_Ref_Count; ++u) Reflection_Profile_CW(u, 1, g, l);
  Order_Contributing_Reflections(1, n);
  // Set only after the reflections are prepared, so the modes compared differ in the point
  // evaluation alone.
  pat.Calc_Mode = mode;
  Evaluate_Pattern_Profile(1, g, l);
  const int np = Run_Arrays.Param.N_Refined;
  for (auto _ : state) {
    // Clears the vector and the upper triangle, 136 elements for 16 parameters, so that each
    // iteration starts from empty sums. This small cost is part of the time.
    for (int a = 1; a <= np; ++a) {
      Run_Arrays.Param.VX(a) = 0.0;
      for (int c = a; c <= np; ++c) Run_Arrays.RJAC(a, c) = 0.0;
    }
    Evaluate_Pattern_Profile(1, g, l);
    benchmark::DoNotOptimize(Run_Arrays.YC(n / 2, 1));
  }
  state.counters["reflections"] = pat.Phase(1).Phase_Ref_Count;
  Deallocate_Run_Arrays();
}
// points, Npr, calculation mode (0: the general routines), strain
BENCHMARK(Cycle)
    ->ArgNames({"points", "Npr", "mode", "strain"})
    ->Args({7000, 5, 0, 0})
    ->Args({7000, 5, 1, 0})
    ->Args({7000, 7, 0, 0})
    ->Args({7000, 7, 1, 0})
    ->Args({7000, 7, 0, 1})
    ->Args({7000, 7, 11, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
