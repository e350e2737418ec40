// Domain sets of the phases whose kernels give the nuclear and magnetic
// parts together: LaMnO3 (Pnma, atoms off their special positions) as a
// phase of magnetic space group Pn'ma' (Isy 2) and as a symmetry-mode
// magnetic phase (Jbt -6) over the same eight operators.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_test_groups.h"
#include "refine_crystal_kernel.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"
#include "refine_lamno3_pnma_test_data.h"
#include "refine_magnetic_kernel.h"
#include "refine_mode_kernels.h"
#include "refine_profile_reflections.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_scatterers.h"
#include "refine_small_job_test_fixture.h"
#include "refine_sx_least_squares.h"

namespace refine {
namespace refine_sx_group_domains_test {

using namespace lamno3_pnma_test;

struct Site {
  const char* label;
  double x[3], biso, b;  // b in 10^-12 cm (Sears, Neutron News 3 (1992) 26)
};
const Site Sites[3] = {{"La", {0.0487, 0.2430, 0.9923}, 0.31, 0.824},
                       {"Mn", {0.0110, 0.0130, 0.4870}, 0.22, -0.373},
                       {"O1", {0.4870, 0.2570, 0.0710}, 0.45, 0.5803}};
constexpr int NPar = 3;  // 1 x of Mn, 2 its moment (Rx, or magnetic mode 1), 3 population 1
const int Hkl[4][3] = {{1, 2, 1}, {0, 1, 2}, {2, 1, 0}, {1, 3, 3}};

class SX_Group_Domains : public ::testing::Test {
 protected:
  void build(int jbt) {
    Create_Species_Tables();
    ASSERT_NO_FATAL_FAILURE(
        small_job_test::Allocate_Small_Job({.atoms = 3, .max_points = 40, .max_reflections = 4, .max_params = NPar}));
    const korv::Space_Group_Type G = korv::test::space_group("P n m a");
    Refine_Phase_Type& ph = Job.Phases(1);
    ph.Jbt = jbt;
    ph.Isy = jbt == 10 ? 2 : 1;
    ph.Nat = 3;
    ph.SpG = G;
    ph.Nsym = G.Num_Ops;
    ph.Cen = 2;
    korv::set_crystal_cell(korv::Vec3f{{float(A), float(B), float(C)}}, korv::Vec3f{{90, 90, 90}}, ph.Cell);
    auto& pp = Job.Patterns(1).Phase(1);
    pp.Irf = 4;
    pp.Cell_Par(1) = float(A), pp.Cell_Par(2) = float(B), pp.Cell_Par(3) = float(C);
    pp.Cell_Par(4) = pp.Cell_Par(5) = pp.Cell_Par(6) = 90.0f;
    pp.Params.Values(Slot_Cell_A) = float(1 / (A * A));
    pp.Params.Values(Slot_Cell_A + 1) = float(1 / (B * B));
    pp.Params.Values(Slot_Cell_A + 2) = float(1 / (C * C));
    Begin_Pattern_Species(1);
    Species.Species_Count(1) = 4;
    for (int w = 0; w < 7; ++w) Species.Species_Coeff(w + 1, 4, 1) = float(Mn3_j0[w]);
    for (int i = 1; i <= 3; ++i) {
      const Site& s = Sites[i - 1];
      Refine_Atom_Type& at = Job.Atoms(i);
      korv::set_text(at.Label, s.label);
      for (int c = 0; c < 3; ++c) at.Values(1 + c) = float(s.x[c]);
      at.Values(4) = float(s.biso);
      at.Values(5) = 1.0f;
      Species.Species_Fp(i, 1) = float(s.b);
      Species.Atom_Species(i, 1) = i;
    }
    Refine_Atom_Type& mn = Job.Atoms(2);
    mn.N_t = 1;
    mn.Mag = 1;
    Species.Atom_Magnetic_Species(2, 1) = 4;
    const float m = float(G.Multiplicity) / float(G.Num_Ops);
    Set_Crystal_Kernel_Phase(1, G.Num_Ops, m, int(std::lround(m * m)), false);
    if (jbt == 10) {
      // the moment (muB along the cell axes) and the group
      mn.Values(6) = 2.9f, mn.Values(7) = 0.4f, mn.Values(8) = -0.3f;
      Set_Pnma_Magnetic_Group(ph);
    } else {
      // the listed operators with their matrices, and two magnetic modes of Mn
      auto& ms = ph.Pcr.Magnetic_Symmetry;
      ms.MagMat = 1;
      ms.N_Ops = ms.N_Read = 8;
      ms.Op_Rotation.assign(72, 0);
      ms.Op_Translation.assign(24, 0.0f);
      ms.Mag_Rot_Index.assign(64, 0);
      ms.Mag_Phase.assign(64, 0.0f);
      ms.Op_Rot_Index.assign(8, 0);
      for (int o = 0; o < 8; ++o) {
        korv::Mat3i mm{};
        for (int e = 0; e < 9; ++e) {
          ms.Op_Rotation[size_t(9 * o + e)] = Pnma_Ops[o].r[e];
          mm(e / 3 + 1, e % 3 + 1) = Pnma_Ops[o].m[e];
        }
        for (int i = 0; i < 3; ++i) ms.Op_Translation[size_t(3 * o + i)] = float(Pnma_Ops[o].t[i]);
        int idx = 0;
        korv::searchop(mm, 1, 24, idx);
        ASSERT_NE(idx, 0);
        ms.Mag_Rot_Index[size_t(8 * o)] = idx;
      }
      ASSERT_TRUE(Set_Magnetic_Kernel_Phase(1, 1.0f, 1, false));
      Symmetry_Modes_Type& md = ph.Modes;
      md.N_amplitudes = 0;
      md.N_magnetic_amplitudes = 2;
      auto line = [](int nm, float coeff, float vx, float vy, float vz) {
        Mode_Vector_Type l;
        l.Nm = nm;
        l.Atm = "Mn";
        l.Coeff = coeff;
        l.V = korv::Vec3f{{vx, vy, vz}};
        return l;
      };
      md.Magnetic_Modes = {line(1, 1.0f, 1.0f, 0.0f, 0.2f), line(2, 1.0f, 0.0f, 1.0f, 0.0f)};
      pp.Params.Values(Base_Phase_Param_Count + 1) = 2.9f;
      pp.Params.Values(Base_Phase_Param_Count + 2) = 0.4f;
    }
    // the domain set: the identity and the two-fold along [101]
    Job.Magnetic_Domains.assign(1, Magdom_Refine_Type{});
    Magdom_Refine_Type& set = Job.Magnetic_Domains[0];
    set.Domain.domain_count = 2;
    set.Domain.domain_matrices(1) = korv::Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    set.Domain.domain_matrices(2) = korv::Mat3i::from_rows({{0, 0, 1}, {0, -1, 0}, {1, 0, 0}});
    set.Domain.populations(1, 1) = 0.7f;
    set.Domain.populations(1, 2) = 0.3f;
    set.Lpop(1, 1) = 3.0f;
    set.Mpop(1, 1) = 1.0f;
    ph.Magdom_Index = 1;
    // parameters: x of Mn (multiplier 1), its moment (0.5)
    mn.Numbers(1) = 1;
    mn.Codes(1) = 1.0f;
    if (jbt == 10) {
      mn.Numbers(6) = 2;
      mn.Codes(6) = 0.5f;
    } else {
      pp.Params.Numbers(Base_Phase_Param_Count + 1) = 2;
      pp.Params.Codes(Base_Phase_Param_Count + 1) = 0.5f;
    }
    Run_Arrays.Param.N_Refined = NPar;
    for (int g = 1; g <= 4; ++g) {
      Run_Arrays.IHKL(g, 1) = 2;  // nuclear and magnetic
      Run_Arrays.ICOD(g, 1) = 1;
    }
  }
  void TearDown() override { Deallocate_Run_Arrays(); }
  static korv::Vec3f hvec(int g) { return korv::Vec3f{{float(Hkl[g - 1][0]), float(Hkl[g - 1][1]), float(Hkl[g - 1][2])}}; }
  static float f2(int g, float* d = nullptr) {
    for (int j = 1; j <= NPar; ++j) Run_Arrays.Param.DERIV(j) = 0.0f;
    Clear_Moments_Built();
    const korv::Vec3f H = hvec(g);
    const float f = SX_Struct_Factor(1, g, 1, H, SX_Stl2(1, 1, H));
    if (d)
      for (int j = 1; j <= NPar; ++j) d[j - 1] = Run_Arrays.Param.DERIV(j);
    return f;
  }
  static float& value(int jbt, int n) {
    if (n == 1) return Job.Atoms(2).Values(1);
    if (n == 2) return jbt == 10 ? Job.Atoms(2).Values(6) : Job.Patterns(1).Phase(1).Params.Values(Base_Phase_Param_Count + 1);
    return Job.Magnetic_Domains[0].Domain.populations(1, 1);
  }
};

// One domain of population 1 at the identity is the phase without a set;
// with two the magnetic parts are weighted by their populations over the
// nuclear part; the derivatives of x, the moment and (Jbt -6) population 1
// against central differences (the last population moving the other way).
TEST_F(SX_Group_Domains, MagneticPartsWeightedByThePopulations) {
  for (const int jbt : {10, -6}) {
    SCOPED_TRACE(jbt);
    build(jbt);
    auto& dom = Job.Magnetic_Domains[0].Domain;
    for (int g = 1; g <= 4; ++g) {
      SCOPED_TRACE(g);
      // the phase alone: both parts in one call
      Job.Phases(1).Magdom_Index = 0;
      const float plain = f2(g);
      const float plain_m = Run_Arrays.Mag_Int(g, 1);
      Job.Phases(1).Magdom_Index = 1;
      dom.populations(1, 1) = 1.0f, dom.populations(1, 2) = 0.0f;
      dom.domain_matrices(2) = korv::Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
      EXPECT_NEAR(f2(g), plain, 1e-5 * plain);
      EXPECT_NEAR(Run_Arrays.Mag_Int(g, 1), plain_m, 1e-5 * plain);
      // the second domain on its own: a different magnetic part
      dom.domain_matrices(2) = korv::Mat3i::from_rows({{0, 0, 1}, {0, -1, 0}, {1, 0, 0}});
      dom.populations(1, 1) = 0.0f, dom.populations(1, 2) = 1.0f;
      f2(g);
      const double m2 = Run_Arrays.Mag_Int(g, 1);
      ASSERT_GT(std::abs(m2 - plain_m), 1e-3 * plain_m);
      dom.populations(1, 1) = 0.7f, dom.populations(1, 2) = 0.3f;
      float d[NPar];
      const double f = f2(g, d);
      EXPECT_NEAR(Run_Arrays.Mag_Int(g, 1), 0.7 * plain_m + 0.3 * m2, 1e-5 * f);
      ASSERT_GT(plain_m, 1e-2f);
      for (int n = 1; n <= NPar; ++n) {
        const float mult = n == 2 ? 0.5f : 1.0f, h = n == 1 ? 1e-3f : 1e-2f;
        float& v = value(jbt, n);
        const float v0 = v;
        auto shifted = [&](float s) {
          v = v0 + s;
          if (n == 3) dom.populations(1, 2) = 0.3f - s;
          const double r = f2(g);
          v = v0;
          dom.populations(1, 2) = 0.3f;
          return r;
        };
        const double fd = (shifted(mult * h) - shifted(-mult * h)) / (2.0 * h);
        EXPECT_NEAR(d[n - 1], jbt == 10 && n == 3 ? 0.0 : fd, 2e-3 * std::abs(fd) + 1e-3 * (1 + f)) << "parameter " << n;
      }
    }
  }
}

// The calculation job's value-only kernels give the same sums, with and
// without the domain set (the magnetic part of Jbt -6 included).
TEST_F(SX_Group_Domains, SimulationEqualsTheRefinementKernels) {
  for (const int jbt : {10, -6})
    for (const bool domains : {true, false}) {
      SCOPED_TRACE(jbt);
      SCOPED_TRACE(domains);
      build(jbt);
      if (!domains) Job.Phases(1).Magdom_Index = 0;
      Job.Phases(1).Pattern(1).Int_NRef = 4;
      for (int g = 1; g <= 4; ++g) {
        Run_Arrays.IREFS(g, 1) = Pack_Reflection_Code(Hkl[g - 1][0], Hkl[g - 1][1], Hkl[g - 1][2], 1, 1);
      }
      double want[5] = {}, mag[5] = {};
      for (int g = 1; g <= 4; ++g) {
        want[g] = f2(g);
        mag[g] = Run_Arrays.Mag_Int(g, 1);
        Run_Arrays.FF(g, 1) = Run_Arrays.Mag_Int(g, 1) = -1.0f;
      }
      Clear_Moments_Built();
      Simulate_SX_Intensities(1);
      for (int g = 1; g <= 4; ++g) {
        ASSERT_GT(mag[g], 1e-3 * want[g]);
        EXPECT_NEAR(Run_Arrays.FF(g, 1), want[g], 1e-5 * want[g]) << g;
        EXPECT_NEAR(Run_Arrays.Mag_Int(g, 1), mag[g], 1e-5 * want[g]) << g;
      }
    }
}

}  // namespace refine_sx_group_domains_test

}  // namespace refine
