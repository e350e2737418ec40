// Form factors of orbital and multipole magnetisation densities: 4 HXAP
// atoms (hydrogen-like 4f) under the 48 rotations of m-3m for 2,000
// reflections, with and without derivatives (the Gaunt sums are cached at
// the first call), and the same for MULT atoms.  Items: form factors.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "refine_form_factor_models.h"
#include "refine_job_model.h"
#include "refine_scatterers.h"

using namespace refine;

namespace {

// Replaces the job by one with nat atoms of the given type and returns the 2,000 random vectors
// under the 48 rotations, 96,000 in all. The fixed seed makes value and derivative runs use the
// same numbers.
std::vector<korv::Vec3f> directions(const char* typ, int nat) {
  Create_Species_Tables();
  Job = Job_Model_Type{};
  Create_Job_Model(Job, 1, 1, nat);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int i = 1; i <= nat; ++i) {
    Refine_Atom_Type& a = Job.Atoms(i);
    a.Typ = typ;
    Form_Model_Record r;
    if (std::string(typ) == "HXAP") {
      a.Values(19) = 1.0f;
      // Slots 20, 21, 23, ... 31 get numbers between -1 and 1, while the even slots from 22 to 32
      // get numbers between -90 and 90.
      for (int s = 20; s <= 32; ++s) a.Values(s) = s % 2 || s == 20 ? u(rng) : 90.0f * u(rng);
      a.Values(33) = 11.0f;
      r.Exponents(2) = 4;
    } else {
      for (int s = 19; s <= 50; ++s) a.Values(s) = 0.3f * u(rng);
      // Overwrites six of the slots just filled, so it has to come second. They close blocks of 1,
      // 1, 3, 5, 7 and 9 values and are as many as the exponents set below.
      for (int s : {20, 22, 26, 32, 40, 50}) a.Values(s) = 3.0f;
      r.Exponents = korv::Vec<int, 6>{{4, 4, 4, 4, 4, 4}};
    }
    Job.Form_Models.push_back(r);
    // One record is appended per atom, so the record of atom i is the i-th.
    a.Spc = i;
    // The atoms share the parameter numbers 19 to 50, which stay below the 64 elements of the
    // derivative arrays in run.
    for (int s = 19; s <= 50; ++s) a.Numbers(s) = s;
  }
  korv::Space_Group_Type g;
  korv::Set_SpaceGroup("P m -3 m", g);
  std::vector<korv::Vec3f> dirs;
  const int nref = 2000;
  dirs.reserve(static_cast<size_t>(nref * g.Multiplicity));
  for (int r = 0; r < nref; ++r) {
    const korv::Vec3f h{{u(rng), u(rng), u(rng)}};
    for (int k = 1; k <= g.Multiplicity; ++k) {
      const korv::Mat3i& R = g.SymOp(k).Rotation;
      korv::Vec3f d{};
      // The sum runs over the first index of R, so this is the row vector h times R, the way
      // reflection indices transform, and not R times h.
      for (int i = 1; i <= 3; ++i) d(i) = R(1, i) * h(1) + R(2, i) * h(2) + R(3, i) * h(3);
      dirs.push_back(d);
    }
  }
  return dirs;
}

void run(benchmark::State& state, const char* typ, bool derivs) {
  const int nat = 4;
  const std::vector<korv::Vec3f> dirs = directions(typ, nat);
  korv::Array1<float> dre(64, 0.0f), dim(64, 0.0f);
  for (auto _ : state) {
    float sum = 0.0f;
    for (size_t d = 0; d < dirs.size(); ++d) {
      // Cycles through 97 values from 0.01 to about 0.208. The 48 rotated copies of one vector
      // therefore get different values.
      const float s2 = 0.01f + 0.2f * static_cast<float>(d % 97) / 97.0f;
      for (int a = 1; a <= nat; ++a) {
        float re, im;
        if (derivs)
          Form_Factor_By_Model(1, a, s2, dirs[d], re, im, &dre, &dim);
        else
          Form_Factor_By_Model_Value(1, a, s2, dirs[d], re, im);
        // Adding up the results and handing the sum to DoNotOptimize keeps the calls from being
        // removed.
        sum += re + im;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  // 96,000 directions times 4 atoms are 384,000 form factors per iteration.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(dirs.size()) * nat);
}

void BM_Hxap_Value(benchmark::State& s) { run(s, "HXAP", false); }
void BM_Hxap_Derivatives(benchmark::State& s) { run(s, "HXAP", true); }
void BM_Mult_Value(benchmark::State& s) { run(s, "MULT", false); }
void BM_Mult_Derivatives(benchmark::State& s) { run(s, "MULT", true); }

}  // namespace

BENCHMARK(BM_Hxap_Value)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hxap_Derivatives)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mult_Value)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mult_Derivatives)->Unit(benchmark::kMillisecond);
