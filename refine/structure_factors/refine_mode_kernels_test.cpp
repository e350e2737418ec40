#include "refine_mode_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <string>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_test_groups.h"
#include "korv_text.h"
#include "refine_job_model.h"
#include "refine_lamno3_pnma_test_data.h"
#include "refine_magnetic_kernel.h"
#include "refine_profile_kernel.h"
#include "refine_run_arrays.h"
#include "refine_scatterers.h"

namespace refine {
namespace refine_mode_kernels_test {

using namespace lamno3_pnma_test;

using cd = std::complex<double>;
constexpr double PI2 = 6.283185307179586;

// LaMnO3 at 50 K, Pnma; neutron scattering lengths (10^-12 cm) of Sears,
// Neutron News 3 (1992) 26.
struct Site {
  const char* label;
  double x[3], biso, occ, b;
  int n_t = 0;       // 1: magnetic
  double mom[3] = {0, 0, 0};
};
// Off their special positions, so that no derivative vanishes by symmetry.
const std::vector<Site> Sites = {
    {"La", {0.0487, 0.2430, 0.9923}, 0.31, 1.0, 0.824},
    {"Mn", {0.0110, 0.0130, 0.4870}, 0.22, 0.9, -0.373, 1, {2.9, 0.4, -0.3}},
    {"O1", {0.4870, 0.2570, 0.0710}, 0.45, 1.0, 0.5803},
};

Mode_Vector_Type line(int nm, const char* atom, float coeff, float vx, float vy, float vz) {
  Mode_Vector_Type l;
  l.Nm = nm;
  l.Atm = atom;
  l.Coeff = coeff;
  l.V = korv::Vec3f{{vx, vy, vz}};
  return l;
}
Scalar_Mode_Type scalar(int no, const char* atom, float f) {
  Scalar_Mode_Type s;
  s.No = no;
  s.Atm = atom;
  s.Occ_funct = f;
  return s;
}

class ModeKernels : public ::testing::Test {
 protected:
  korv::Space_Group_Type G;
  std::vector<Site> sites = Sites;

  void SetUp() override { Create_Species_Tables(); }

  // Phase 1 of type jbt: Pnma's reduced set for the crystal kernel; for
  // jbt -6 also the eight operators with the Pn'ma' matrices.
  void build(int jbt, int cen = 1) {
    G = korv::test::space_group("P n m a");
    const int nat = static_cast<int>(sites.size());
    Job = Job_Model_Type{};
    ASSERT_TRUE(Create_Job_Model(Job, 1, 1, nat));
    auto& ph = Job.Phases(1);
    ph.Jbt = jbt;
    ph.Isy = 1;
    ph.Nat = nat;
    ph.SpG = G;
    ph.Nsym = G.Num_Ops;
    ph.Cen = cen;
    korv::set_crystal_cell(korv::Vec3f{{float(A), float(B), float(C)}}, korv::Vec3f{{90, 90, 90}}, ph.Cell);
    auto& cp = Job.Patterns(1).Phase(1).Cell_Par;
    cp(1) = float(A), cp(2) = float(B), cp(3) = float(C), cp(4) = cp(5) = cp(6) = 90.0f;
    Begin_Pattern_Species(1);
    Species.Species_Count(1) = nat + 1;
    for (int w = 0; w < 7; ++w) Species.Species_Coeff(w + 1, nat + 1, 1) = float(Mn3_j0[w]);
    for (int i = 1; i <= nat; ++i) {
      const Site& s = sites[i - 1];
      auto& at = Job.Atoms(i);
      korv::set_text(at.Label, s.label);
      for (int c = 0; c < 3; ++c) at.Values(1 + c) = float(s.x[c]);
      at.Values(4) = float(s.biso);
      at.Values(5) = float(s.occ);
      for (int c = 0; c < 3; ++c) at.Values(6 + c) = float(s.mom[c]);
      at.N_t = s.n_t;
      at.Mag = s.n_t == 1 ? 1 : 0;
      Species.Species_Fp(i, 1) = float(s.b);
      Species.Atom_Species(i, 1) = i;
      Species.Atom_Magnetic_Species(i, 1) = s.n_t == 1 ? nat + 1 : 0;
    }
    const float m = float(G.Multiplicity) / float(G.Num_Ops);
    Set_Crystal_Kernel_Phase(1, G.Num_Ops, m, int(std::lround(m * m)), false);
    if (jbt == -6) {
      auto& ms = ph.Pcr.Magnetic_Symmetry;
      const int n = 8;
      ms.MagMat = 1;
      ms.N_Ops = ms.N_Read = n;
      ms.Op_Rotation.assign(9 * n, 0);
      ms.Op_Translation.assign(3 * n, 0.0f);
      ms.Mag_Rot_Index.assign(8 * n, 0);
      ms.Mag_Phase.assign(8 * n, 0.0f);
      ms.Op_Rot_Index.assign(n, 0);
      for (int o = 0; o < n; ++o) {
        korv::Mat3i mm{};
        for (int e = 0; e < 9; ++e) {
          ms.Op_Rotation[9 * o + e] = Pnma_Ops[o].r[e];
          mm(e / 3 + 1, e % 3 + 1) = Pnma_Ops[o].m[e];
        }
        for (int i = 0; i < 3; ++i) ms.Op_Translation[3 * o + i] = float(Pnma_Ops[o].t[i]);
        int idx = 0;
        korv::searchop(mm, 1, 24, idx);
        ASSERT_NE(idx, 0);
        ms.Mag_Rot_Index[8 * o] = idx;
      }
      ASSERT_TRUE(Set_Magnetic_Kernel_Phase(1, 1.0f, 1, false));
    }
    for (auto* a : {&Run_Arrays.ASFA, &Run_Arrays.BSFA, &Run_Arrays.FHASEN, &Run_Arrays.FF, &Run_Arrays.Mag_Int})
      *a = korv::Array2<float>(4, 1, 0.0f);
    Run_Arrays.IHKL = korv::Array2<int>(4, 1, 0);
    set_params(0);
    Job.Options.Cry = 0;
  }
  void set_params(int n) {
    Run_Arrays.Param.DERIV = korv::Array1<float>(std::max(n, 1), 0.0f);
    Run_Arrays.Param.N_Refined = n;
  }
  Symmetry_Modes_Type& modes() { return Job.Phases(1).Modes; }
  Phase_Pattern_Params& amps() { return Job.Patterns(1).Phase(1).Params; }
  void code_amplitude(int slot, int n, float mult) {
    amps().Numbers(Base_Phase_Param_Count + slot) = n;
    amps().Codes(Base_Phase_Param_Count + slot) = mult;
  }
  Kernel_Call call(const double h[3], int cen) const {
    Kernel_Call c;
    c.Nsym = G.Num_Ops;
    c.Nat = static_cast<int>(sites.size());
    c.Cen = cen;
    c.Hvec = korv::Vec3f{{float(h[0]), float(h[1]), float(h[2])}};
    c.Stl2 = float(stl2(h));
    return c;
  }
  // The effective structure of the phase by hand: x0 + sum A c v.
  std::vector<double> displaced() {
    std::vector<double> x;
    for (int j = 1; j <= static_cast<int>(sites.size()); ++j) {
      const auto& at = Job.Atoms(j);
      for (int m = 1; m <= 3; ++m) {
        double v = at.Values(m);
        for (const auto& l : modes().Vector_Modes)
          if (korv::trimmed(l.Atm.view()) == korv::trimmed(at.Label))
            v += double(amps().Values(Base_Phase_Param_Count + l.Nm)) * l.Coeff * l.V(m);
        x.push_back(v);
      }
    }
    return x;
  }
};

const double Reflections[][3] = {{1, 0, 1}, {0, 2, 0}, {1, 1, 1}, {2, 0, 0}, {1, 2, 1}, {0, 1, 2},
                                 {2, 1, 0}, {3, 1, 2}, {1, 3, 3}, {2, 4, 1}};

// --- Jbt 6 -----------------------------------------------------------------

TEST_F(ModeKernels, DisplacedStructureEqualsTheCrystalKernelOfTheSameAtoms) {
  build(6, 2);
  auto& md = modes();
  md.N_amplitudes = 3;
  md.Vector_Modes = {line(1, "La", 0.02f, 1.0f, 0.0f, -0.5f), line(2, "O1", 0.03f, 0.3f, 1.0f, 0.0f),
                     line(2, "O1", 0.01f, 0.0f, 0.5f, 1.0f),   // the same atom and mode: adds
                     line(3, "Xx", 0.05f, 1.0f, 1.0f, 1.0f)};  // names no atom: nothing
  amps().Values(Base_Phase_Param_Count + 1) = 0.7f;
  amps().Values(Base_Phase_Param_Count + 2) = -1.3f;
  amps().Values(Base_Phase_Param_Count + 3) = 2.0f;
  const std::vector<double> x = displaced();
  for (const auto& h : Reflections) {
    Kernel_Call c = call(h, 2);
    float modes_f2 = 0, direct_f2 = 0;
    Struct_Factor_Modes(c, modes_f2);
    // the same atoms moved by hand, through the crystal kernel
    std::vector<float> keep;
    for (int j = 1; j <= 3; ++j)
      for (int m = 1; m <= 3; ++m) {
        keep.push_back(Job.Atoms(j).Values(m));
        Job.Atoms(j).Values(m) = float(x[3 * (j - 1) + m - 1]);
      }
    Struct_Factor_Crystal(c, direct_f2);
    for (int j = 1; j <= 3; ++j)
      for (int m = 1; m <= 3; ++m) Job.Atoms(j).Values(m) = keep[3 * (j - 1) + m - 1];
    EXPECT_NEAR(modes_f2, direct_f2, 1e-5 * direct_f2 + 1e-6) << h[0] << h[1] << h[2];
    // zero amplitudes give the reference structure
    float held[3] = {0, 0, 0};
    for (int k = 1; k <= 3; ++k) std::swap(amps().Values(Base_Phase_Param_Count + k), held[k - 1]);
    float zero_f2 = 0, ref_f2 = 0;
    Struct_Factor_Modes(c, zero_f2);
    Struct_Factor_Crystal(c, ref_f2);
    EXPECT_FLOAT_EQ(zero_f2, ref_f2);
    for (int k = 1; k <= 3; ++k) std::swap(amps().Values(Base_Phase_Param_Count + k), held[k - 1]);
  }
}

// Central differences of f with respect to parameter n, whose value v moves
// by mult per unit: (f(v + mult d) - f(v - mult d)) / 2d.
double central(const std::function<double()>& f, float& v, float mult, double d) {
  const float v0 = v;
  v = float(v0 + mult * d);
  const double up = f();
  v = float(v0 - mult * d);
  const double dn = f();
  v = v0;
  return (up - dn) / (2 * d);
}

TEST_F(ModeKernels, DisplaciveAmplitudeDerivativesMatchCentralDifferences) {
  for (const float mult : {1.0f, -1.0f, 0.5f}) {
    for (const int cen : {1, 2}) {
      build(6, cen);
      auto& md = modes();
      md.N_amplitudes = 3;
      md.Vector_Modes = {line(1, "La", 0.02f, 1.0f, 0.0f, -0.5f), line(2, "O1", 0.03f, 0.3f, 1.0f, 0.0f),
                         line(2, "Mn", 0.01f, 0.0f, 0.5f, 1.0f), line(3, "Mn", 0.01f, 1.0f, 0.0f, 0.0f),
                         line(3, "Xx", 0.05f, 1.0f, 1.0f, 1.0f)};
      for (int k = 1; k <= 3; ++k) amps().Values(Base_Phase_Param_Count + k) = 0.4f * k - 0.5f;
      set_params(5);
      code_amplitude(1, 1, mult);
      code_amplitude(2, 2, mult);
      code_amplitude(3, 3, mult);
      // Mn's own x is coded: mode 3 moves only Mn's x, so it gets nothing
      Job.Atoms(2).Numbers(1) = 4;
      Job.Atoms(2).Codes(1) = mult;
      Job.Atoms(3).Numbers(4) = 5;  // O1 Biso
      Job.Atoms(3).Codes(4) = mult;
      for (const auto& h : Reflections) {
        Kernel_Call c = call(h, cen);
        auto& D = Run_Arrays.Param.DERIV;
        for (int n = 1; n <= 5; ++n) D(n) = 0.0f;
        float f2 = 0;
        Struct_Factor_Modes(c, f2);
        const std::vector<float> got = {D(1), D(2), D(3), D(4), D(5)};
        const int keep = Run_Arrays.Param.N_Refined;
        Run_Arrays.Param.N_Refined = 0;
        auto F = [&] {
          float v = 0;
          Struct_Factor_Modes(c, v);
          return double(v);
        };
        const double fd[5] = {central(F, amps().Values(Base_Phase_Param_Count + 1), mult, 1e-2),
                              central(F, amps().Values(Base_Phase_Param_Count + 2), mult, 1e-2),
                              0.0,  // the coded x takes mode 3's only component
                              central(F, Job.Atoms(2).Values(1), mult, 1e-3),
                              central(F, Job.Atoms(3).Values(4), mult, 1e-2)};
        Run_Arrays.Param.N_Refined = keep;
        for (int n = 0; n < 5; ++n)
          EXPECT_NEAR(got[n], fd[n], 2e-3 * std::abs(fd[n]) + 2e-3 * (1 + f2)) << "parameter " << n + 1 << " mult "
                                                                                << mult << " cen " << cen;
        // one mode on one atom with f e = (0.01, 0, 0): 0.01 times Mn's x derivative
        EXPECT_NEAR(0.01f * got[3], central(F, amps().Values(Base_Phase_Param_Count + 3), 1.0f, 1e-2) * mult,
                    2e-3 * std::abs(got[3]) * 0.01 + 1e-3 * (1 + f2));
      }
    }
  }
}

// --- Jbt -6 ----------------------------------------------------------------

// Nuclear F and magnetic M of the phase by a direct sum over the eight
// operators (Cartesian components: the cell is orthorhombic).
struct Direct {
  double Fn2 = 0, Fm2 = 0;
};
// centre_sign: the time reversal of the inversion (-1 reverses the moments
// of the last four operators).
Direct direct_sum(const double h[3], bool nuclear, bool magnetic, int centre_sign = 1) {
  const double s2 = stl2(h);
  cd F = 0, M[3] = {0, 0, 0};
  for (int j = 1; j <= Job.Phases(1).Nat; ++j) {
    const auto& at = Job.Atoms(j);
    // effective values by hand
    double x[3], occ = at.Values(5), mom[3];
    for (int m = 1; m <= 3; ++m) {
      x[m - 1] = at.Values(m);
      mom[m - 1] = at.Values(5 + m);
    }
    const auto& md = Job.Phases(1).Modes;
    const auto& P = Job.Patterns(1).Phase(1).Params.Values;
    for (const auto& l : md.Vector_Modes)
      if (korv::trimmed(l.Atm.view()) == korv::trimmed(at.Label))
        for (int m = 0; m < 3; ++m) x[m] += P(Base_Phase_Param_Count + l.Nm) * l.Coeff * l.V(m + 1);
    const double L[3] = {A, B, C};
    for (const auto& l : md.Magnetic_Modes)
      if (korv::trimmed(l.Atm.view()) == korv::trimmed(at.Label))
        for (int m = 0; m < 3; ++m)
          mom[m] += P(Base_Phase_Param_Count + md.N_amplitudes + l.Nm) * l.Coeff * L[m] * l.V(m + 1);
    for (const auto& l : md.Scalar_Modes)
      if (korv::trimmed(l.Atm.view()) == korv::trimmed(at.Label))
        occ += P(Base_Phase_Param_Count + md.N_amplitudes + md.N_magnetic_amplitudes + l.No) * l.Occ_funct;
    const double T = std::exp(-at.Values(4) * s2);
    const double b = Species.Species_Fp(j, 1);
    const double p = P_mag * occ * T * mn3_j0(s2);
    for (int n = 0; n < 8; ++n) {
      const Op& o = Pnma_Ops[n];
      const double tr = n >= 4 ? centre_sign : 1;
      double ph = 0;
      for (int i = 0; i < 3; ++i) {
        double y = o.t[i];
        for (int k = 0; k < 3; ++k) y += o.r[3 * i + k] * x[k];
        ph += h[i] * y;
      }
      const cd e = std::exp(cd(0, PI2 * ph));
      F += b * occ * T * e;
      if (at.N_t == 1)
        for (int i = 0; i < 3; ++i)
          for (int k = 0; k < 3; ++k) M[i] += tr * p * double(o.m[3 * i + k]) * mom[k] * e;
    }
  }
  Direct d;
  if (nuclear) d.Fn2 = std::norm(F);
  if (magnetic) {
    const double q[3] = {h[0] / A, h[1] / B, h[2] / C};
    const double qq = q[0] * q[0] + q[1] * q[1] + q[2] * q[2];
    cd eM = 0;
    for (int i = 0; i < 3; ++i) eM += q[i] * M[i];
    for (int i = 0; i < 3; ++i) d.Fm2 += std::norm(M[i] - q[i] * eM / qq);
  }
  return d;
}

void magnetic_modes(Symmetry_Modes_Type& md) {
  md.N_amplitudes = 2;
  md.N_magnetic_amplitudes = 2;
  md.N_occupational_amplitudes = 1;
  md.Vector_Modes = {line(1, "La", 0.02f, 1.0f, 0.0f, -0.5f), line(2, "O1", 0.03f, 0.3f, 1.0f, 0.0f),
                     line(2, "Mn", 0.01f, 0.0f, 0.5f, 1.0f)};
  // moments along the unit cell axes per unit amplitude: c L v (muB)
  md.Magnetic_Modes = {line(1, "Mn", 0.1f, 0.5f, 0.0f, 0.1f), line(2, "Mn", 0.05f, 0.0f, 0.6f, 0.0f)};
  md.Scalar_Modes = {scalar(1, "Mn", 0.2f), scalar(1, "O1", -0.1f)};
}
void set_amplitudes(Phase_Pattern_Params& p) {
  const float v[5] = {0.7f, -1.1f, 1.4f, 0.8f, 0.3f};
  for (int k = 1; k <= 5; ++k) p.Values(Base_Phase_Param_Count + k) = v[k - 1];
}

TEST_F(ModeKernels, ModesMagneticPhaseMatchesADirectSumOverItsOperators) {
  struct Case {
    int ik;
    bool mag_only, nuclear, magnetic;
  };
  const Case cases[] = {{0, false, true, false}, {1, false, false, true}, {2, false, true, true}, {2, true, false, true}};
  for (const int cen : {1, 2})
    for (const Case& k : cases) {
      build(-6, cen);
      magnetic_modes(modes());
      set_amplitudes(amps());
      Job.Phases(1).Pcr.Mag_Only = k.mag_only;
      for (const auto& h : Reflections) {
        Kernel_Call c = call(h, cen);
        c.Iref = 1;
        Modes_Magnetic_Options o;
        o.Ik = k.ik;
        float fn = -1, fm = -1;
        Struct_Factor_Modes_Magnetic(c, fn, fm, o);
        const Direct d = direct_sum(h, k.nuclear, k.magnetic);
        EXPECT_NEAR(fn, d.Fn2, 1e-4 * d.Fn2 + 1e-6) << "ik " << k.ik << " cen " << cen << " h " << h[0] << h[1] << h[2];
        EXPECT_NEAR(fm, d.Fm2, 1e-4 * d.Fm2 + 1e-6) << "ik " << k.ik << " cen " << cen << " h " << h[0] << h[1] << h[2];
        float vn = -1, vm = -1;
        Struct_Factor_Modes_Magnetic_Value(c, vn, vm, o);
        EXPECT_EQ(vn, fn);
        EXPECT_EQ(vm, fm);
        // M (times m = 1) of the reflection is kept for the output files
        if (k.magnetic) {
          double m2 = 0;
          for (int i = 1; i <= 3; ++i) m2 += std::norm(Magnetic_Structure_Factor_Component(1, 1, i));
          EXPECT_GE(m2 + 1e-6, fm);
        }
      }
    }
}

// The same group by the time reversal of each operator of P n m a (the
// reader's form without listed operators): the centric multipliers 2 and 4
// of a phase without magnetic matrices, the inversion's sign +1 (Pn'ma')
// or -1 (its moments reversed by the centre).
TEST_F(ModeKernels, TimeReversalFormOfACentricGroupGivesTheDirectSum) {
  for (const int centre : {1, -1}) {
    build(-6, 2);
    auto& ph = Job.Phases(1);
    auto& ms = ph.Pcr.Magnetic_Symmetry;
    ms = Pcr_Magnetic_Symmetry_Type{};
    ASSERT_EQ(ph.Nsym, 4);
    // the sign of each reduced operator: m = TR det(R) R
    for (int s = 1; s <= 4; ++s) {
      const auto& R = ph.SpG.SymOp(s).Rotation;
      int tr = 0;
      for (const Op& o : Pnma_Ops) {
        bool same = true;
        for (int e = 0; e < 9; ++e) same = same && o.r[e] == R(e / 3 + 1, e % 3 + 1);
        if (same) tr = o.m[0] == korv::determ_a_i(R) * o.r[0] ? 1 : -1;
      }
      ASSERT_NE(tr, 0) << s;
      ms.Time_Reversal(s) = tr;
    }
    ms.Time_Reversal(5) = centre;
    ms.N_Time_Reversal = 5;
    ASSERT_TRUE(Set_Magnetic_Kernel_Phase(1, 2.0f, 4, false));
    magnetic_modes(modes());
    set_amplitudes(amps());
    for (const auto& h : Reflections) {
      Kernel_Call c = call(h, 2);
      c.Iref = 1;
      Modes_Magnetic_Options o;
      o.Ik = 2;
      float fn = -1, fm = -1;
      Struct_Factor_Modes_Magnetic(c, fn, fm, o);
      const Direct d = direct_sum(h, true, true, centre);
      EXPECT_NEAR(fn, d.Fn2, 1e-4 * d.Fn2 + 1e-6) << "centre " << centre << " h " << h[0] << h[1] << h[2];
      EXPECT_NEAR(fm, d.Fm2, 1e-4 * d.Fm2 + 1e-6) << "centre " << centre << " h " << h[0] << h[1] << h[2];
    }
  }
}

TEST_F(ModeKernels, MagneticModesEqualTheSameMomentsGivenDirectly) {
  build(-6, 1);
  magnetic_modes(modes());
  set_amplitudes(amps());
  const double h[3] = {1, 2, 1};
  Kernel_Call c = call(h, 1);
  Modes_Magnetic_Options o;
  o.Ik = 1;
  float by_modes = 0, fn = 0;
  Struct_Factor_Modes_Magnetic(c, fn, by_modes, o);
  // the moments of the modes written into Mn's components, the modes off
  Mode_Structure s;
  Build_Mode_Structure(1, 3, 0, s);
  Build_Mode_Moments(1, 1, s);
  for (int i = 1; i <= 3; ++i) Job.Atoms(2).Values(5 + i) = s.Mom[3 + i - 1];
  for (int k = 3; k <= 4; ++k) amps().Values(Base_Phase_Param_Count + k) = 0.0f;
  float given = 0;
  Struct_Factor_Modes_Magnetic(c, fn, given, o);
  EXPECT_NEAR(given, by_modes, 1e-5 * by_modes);
  // the same moment by magnitude and angles (slot 12 above 1), Cartesian
  // axes along a, b, c in this cell
  const double m[3] = {s.Mom[3], s.Mom[4], s.Mom[5]};
  const double R = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
  auto& v = Job.Atoms(2).Values;
  v(6) = float(R);
  v(7) = float(std::atan2(m[1], m[0]) * 180 / M_PI);
  v(8) = float(std::acos(m[2] / R) * 180 / M_PI);
  v(12) = 2.0f;
  float angles = 0;
  Struct_Factor_Modes_Magnetic(c, fn, angles, o);
  EXPECT_NEAR(angles, by_modes, 1e-4 * by_modes);
  // a moment along the scattering vector scatters nothing: (0, 2, 0) and a
  // moment along b, with the operators' Pn'ma' images all along b
  v(12) = 0.0f;
  v(6) = 0.0f, v(7) = 3.0f, v(8) = 0.0f;
  const double k020[3] = {0, 2, 0};
  Kernel_Call c2 = call(k020, 1);
  float along = -1;
  Struct_Factor_Modes_Magnetic(c2, fn, along, o);
  EXPECT_GT(by_modes, 0.1f);
  EXPECT_NEAR(along, 0.0f, 1e-4);
  EXPECT_NEAR(direct_sum(k020, false, true).Fm2, 0.0, 1e-10);  // the oracle agrees
}

TEST_F(ModeKernels, ModesMagneticDerivativesMatchCentralDifferences) {
  for (const float mult : {1.0f, -1.0f, 0.5f})
    for (const int cen : {1, 2})
      for (const bool angle_form : {false, true}) {
        build(-6, cen);
        magnetic_modes(modes());
        set_amplitudes(amps());
        // La's own y and O1's beta11 are coded; the amplitudes 1 .. 5
        struct Par {
          float* v;
          double d;
        };
        std::vector<Par> pars;
        int n = 0;
        for (int k = 1; k <= 5; ++k) {
          code_amplitude(k, ++n, mult);
          pars.push_back({&amps().Values(Base_Phase_Param_Count + k), 1e-2});
        }
        auto own = [&](int atom, int v, double d) {
          Job.Atoms(atom).Numbers(v) = ++n;
          Job.Atoms(atom).Codes(v) = mult;
          pars.push_back({&Job.Atoms(atom).Values(v), d});
        };
        own(1, 2, 1e-3);
        Job.Atoms(3).N_t = 2;
        Job.Atoms(3).Values(13) = 0.002f;
        own(3, 13, 1e-4);
        own(2, 4, 1e-2);  // Mn Biso: both parts
        own(2, 3, 1e-3);  // Mn z: both parts, the modes get no z from Mn
        if (angle_form) {
          auto& v = Job.Atoms(2).Values;
          v(6) = 3.1f, v(7) = 25.0f, v(8) = 70.0f, v(12) = 2.0f;
          own(2, 6, 1e-2);
          own(2, 7, 0.1);
          own(2, 8, 0.1);
        } else {
          own(2, 7, 1e-2);  // My
        }
        own(2, 5, 1e-3);  // Mn Occ: its occupational mode gets nothing
        set_params(n);
        for (const auto& h : Reflections) {
          Kernel_Call c = call(h, cen);
          Modes_Magnetic_Options o;
          o.Ik = 2;
          auto& D = Run_Arrays.Param.DERIV;
          for (int q = 1; q <= n; ++q) D(q) = 0.0f;
          float fn = 0, fm = 0;
          Struct_Factor_Modes_Magnetic(c, fn, fm, o);
          const std::vector<float> got(&D(1), &D(1) + n);
          auto F = [&] {
            float a = 0, b = 0;
            Struct_Factor_Modes_Magnetic_Value(c, a, b, o);
            return double(a) + b;
          };
          for (int q = 0; q < n; ++q) {
            double fd = central(F, *pars[size_t(q)].v, mult, pars[size_t(q)].d);
            // Mn's occupancy is coded: the occupational amplitude 5 gets
            // only O1's part.  Mn's z is coded: amplitude 2 gets only O1's
            // and Mn's y parts.  Subtract what moved through Mn.
            // In the component form Mn's My is coded: amplitude 4 (0.05 b
            // (0, 0.6, 0)) gets nothing.
            struct Through {
              int q, v;
              double w, d;
            };
            const Through through[] = {{4, 5, 0.2, 1e-3}, {1, 3, 0.01, 1e-3}, {3, 7, 0.05 * 0.6 * B, 1e-2}};
            for (const Through& t : through)
              if (q == t.q && (t.v != 7 || !angle_form))
                fd -= central(F, Job.Atoms(2).Values(t.v), 1.0f, t.d) * t.w * mult;
            EXPECT_NEAR(got[size_t(q)], fd, 2e-3 * std::abs(fd) + 2e-3 * (1 + fn + fm))
                << "parameter " << q + 1 << " mult " << mult << " cen " << cen << " angles " << angle_form << " h "
                << h[0] << h[1] << h[2];
          }
        }
      }
}



// Domains: "T" turns the scattering vector to h D; a translation t with
// D = 1 moves every atom by t; with a rotation D and t the derivatives
// still follow the value.
TEST_F(ModeKernels, ModesMagneticDomainsAndTheirDerivatives) {
  build(-6, 1);
  magnetic_modes(modes());
  set_amplitudes(amps());
  const korv::Mat3i D = korv::Mat3i::from_rows({{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}});
  const korv::Mat3i I = korv::Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  const korv::Vec3f t{{0.13f, -0.07f, 0.21f}};
  for (const auto& h : Reflections) {
    Kernel_Call c = call(h, 1);
    Modes_Magnetic_Options o;
    o.Ik = 2;
    o.Dom_Rot = &D;
    o.Dom_Mode = 'T';
    float fn = 0, fm = 0;
    Struct_Factor_Modes_Magnetic(c, fn, fm, o);
    const double hd[3] = {-h[0], h[1], -h[2]};  // h D
    Kernel_Call cd_ = call(hd, 1);
    Modes_Magnetic_Options plain;
    plain.Ik = 2;
    float gn = 0, gm = 0;
    Struct_Factor_Modes_Magnetic(cd_, gn, gm, plain);
    EXPECT_NEAR(fn, gn, 1e-5 * gn + 1e-6);
    EXPECT_NEAR(fm, gm, 1e-5 * gm + 1e-6);
    // D = 1 with t: the atoms moved by t
    Modes_Magnetic_Options shift = plain;
    shift.Dom_Rot = &I;
    shift.Dom_Trans = &t;
    Struct_Factor_Modes_Magnetic(c, fn, fm, shift);
    for (int j = 1; j <= 3; ++j)
      for (int m = 1; m <= 3; ++m) Job.Atoms(j).Values(m) += t(m);
    Struct_Factor_Modes_Magnetic(c, gn, gm, plain);
    for (int j = 1; j <= 3; ++j)
      for (int m = 1; m <= 3; ++m) Job.Atoms(j).Values(m) -= t(m);
    EXPECT_NEAR(fn, gn, 1e-4 * gn + 1e-5);
    EXPECT_NEAR(fm, gm, 1e-4 * gm + 1e-5);
  }
  // derivatives of a rotated and translated domain
  int n = 0;
  std::vector<std::pair<float*, double>> pars;
  for (int v : {1, 2, 3, 6, 8}) {
    Job.Atoms(2).Numbers(v) = ++n;
    Job.Atoms(2).Codes(v) = 1.0f;
    pars.emplace_back(&Job.Atoms(2).Values(v), v <= 3 ? 1e-3 : 1e-2);
  }
  code_amplitude(1, ++n, 1.0f);
  pars.emplace_back(&amps().Values(Base_Phase_Param_Count + 1), 1e-2);
  set_params(n);
  Modes_Magnetic_Options o;
  o.Ik = 2;
  o.Dom_Rot = &D;
  o.Dom_Trans = &t;
  for (const auto& h : Reflections) {
    Kernel_Call c = call(h, 1);
    auto& Dv = Run_Arrays.Param.DERIV;
    for (int q = 1; q <= n; ++q) Dv(q) = 0.0f;
    float fn = 0, fm = 0;
    Struct_Factor_Modes_Magnetic(c, fn, fm, o);
    const std::vector<float> got(&Dv(1), &Dv(1) + n);
    auto F = [&] {
      float a = 0, b = 0;
      Struct_Factor_Modes_Magnetic_Value(c, a, b, o);
      return double(a) + b;
    };
    for (int q = 0; q < n; ++q) {
      const double fd = central(F, *pars[size_t(q)].first, 1.0f, pars[size_t(q)].second);
      EXPECT_NEAR(got[size_t(q)], fd, 2e-3 * std::abs(fd) + 2e-3 * (1 + fn + fm)) << "parameter " << q + 1;
    }
  }
}

// --- Jbt +-10 with a magnetic space group ----------------------------------

// Pn'ma' as the phase's magnetic space group, all eight operators.
void set_magnetic_group() {
  Set_Pnma_Magnetic_Group(Job.Phases(1));
  Job.Phases(1).Isy = 2;
}

TEST_F(ModeKernels, MagneticGroupPhaseMatchesADirectSumInBothMomentForms) {
  // In and Fin of the atoms (3 and 5: operators 1, 4, 5 in a crystal phase)
  // leave the sum over the magnetic group whole
  struct Case {
    int ik;
    bool mag_only, nuclear, magnetic;
    int in = 0, fin = 0;
  };
  const Case cases[] = {{0, false, true, false},    {1, false, false, true}, {2, false, true, true},
                        {2, true, false, true},     {0, false, true, false, 3, 5},
                        {2, false, true, true, 3, 5}};
  for (const Case& k : cases) {
    build(10, 2);
    set_magnetic_group();
    Job.Phases(1).Pcr.Mag_Only = k.mag_only;
    for (int i = 1; i <= Job.Phases(1).Nat; ++i) Job.Atoms(i).In = k.in, Job.Atoms(i).Fin = k.fin;
    for (const auto& h : Reflections) {
      Kernel_Call c = call(h, 2);
      c.Iref = 2;
      Modes_Magnetic_Options o;
      o.Ik = k.ik;
      float fn = -1, fm = -1;
      Struct_Factor_Crystal_Magnetic(c, fn, fm, o);
      const Direct d = direct_sum(h, k.nuclear, k.magnetic);
      EXPECT_NEAR(fn, d.Fn2, 1e-4 * d.Fn2 + 1e-6) << "ik " << k.ik << " In " << k.in << " h " << h[0] << h[1] << h[2];
      EXPECT_NEAR(fm, d.Fm2, 1e-4 * d.Fm2 + 1e-6) << "ik " << k.ik << " h " << h[0] << h[1] << h[2];
      if (!k.magnetic) {
        EXPECT_EQ(std::norm(Magnetic_Structure_Factor_Component(1, 2, 1)), 0.0f);
      }
    }
  }
  // Jbt -10: the same moment by its magnitude and Cartesian angles
  build(10, 2);
  set_magnetic_group();
  const double h[3] = {1, 2, 1};
  Kernel_Call c = call(h, 2);
  Modes_Magnetic_Options o;
  o.Ik = 1;
  float fn = 0, comp = 0, sph = 0;
  Struct_Factor_Crystal_Magnetic(c, fn, comp, o);
  auto& v = Job.Atoms(2).Values;
  const double m[3] = {v(6), v(7), v(8)};
  const double R = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
  v(6) = float(R), v(7) = float(std::atan2(m[1], m[0]) * 180 / M_PI), v(8) = float(std::acos(m[2] / R) * 180 / M_PI);
  Job.Phases(1).Jbt = -10;
  Struct_Factor_Crystal_Magnetic(c, fn, sph, o);
  EXPECT_GT(comp, 0.1f);
  EXPECT_NEAR(sph, comp, 1e-4 * comp);
  // Rm = 0 scatters nothing
  v(6) = 0.0f;
  Struct_Factor_Crystal_Magnetic(c, fn, sph, o);
  EXPECT_EQ(sph, 0.0f);
}

TEST_F(ModeKernels, MagneticGroupDerivativesMatchCentralDifferences) {
  for (const float mult : {1.0f, -1.0f, 0.5f})
    for (const int jbt : {10, -10}) {
      build(jbt, 2);
      set_magnetic_group();
      auto& mn = Job.Atoms(2);
      if (jbt == -10) mn.Values(6) = 3.2f, mn.Values(7) = 20.0f, mn.Values(8) = 75.0f;
      std::vector<std::pair<float*, double>> pars;
      int n = 0;
      auto own = [&](int atom, int v, double d) {
        Job.Atoms(atom).Numbers(v) = ++n;
        Job.Atoms(atom).Codes(v) = mult;
        pars.emplace_back(&Job.Atoms(atom).Values(v), d);
      };
      for (int v = 1; v <= 8; ++v) own(2, v, v <= 3 ? 1e-3 : v == 5 ? 1e-3 : v >= 7 && jbt < 0 ? 0.1 : 1e-2);
      own(1, 1, 1e-3);
      own(3, 4, 1e-2);
      set_params(n);
      for (const auto& h : Reflections) {
        Kernel_Call c = call(h, 2);
        Modes_Magnetic_Options o;
        o.Ik = 2;
        auto& D = Run_Arrays.Param.DERIV;
        for (int q = 1; q <= n; ++q) D(q) = 0.0f;
        float fn = 0, fm = 0;
        Struct_Factor_Crystal_Magnetic(c, fn, fm, o);
        const std::vector<float> got(&D(1), &D(1) + n);
        auto F = [&] {
          Modes_Magnetic_Options v = o;
          v.Value_Only = true;
          float a = 0, b = 0;
          Struct_Factor_Crystal_Magnetic(c, a, b, v);
          return double(a) + b;
        };
        for (int q = 0; q < n; ++q) {
          const double fd = central(F, *pars[size_t(q)].first, mult, pars[size_t(q)].second);
          EXPECT_NEAR(got[size_t(q)], fd, 2e-3 * std::abs(fd) + 2e-3 * (1 + fn + fm))
              << "parameter " << q + 1 << " mult " << mult << " jbt " << jbt << " h " << h[0] << h[1] << h[2];
        }
      }
    }
}




TEST_F(ModeKernels, MagneticGroupDomains) {
  build(10, 1);
  set_magnetic_group();
  const korv::Mat3i D = korv::Mat3i::from_rows({{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}});
  const korv::Vec3f t{{0.13f, -0.07f, 0.21f}};
  int n = 0;
  std::vector<std::pair<float*, double>> pars;
  for (int v : {1, 2, 3, 4, 6, 8}) {
    Job.Atoms(2).Numbers(v) = ++n;
    Job.Atoms(2).Codes(v) = 0.5f;
    pars.emplace_back(&Job.Atoms(2).Values(v), v <= 3 ? 1e-3 : 1e-2);
  }
  set_params(n);
  for (const auto& h : Reflections) {
    // "T": the group's sums at h D, both parts as the direct sum there
    Kernel_Call c = call(h, 1);
    Modes_Magnetic_Options o;
    o.Ik = 2;
    o.Dom_Rot = &D;
    o.Dom_Mode = 'T';
    float fn = 0, fm = 0;
    Struct_Factor_Crystal_Magnetic(c, fn, fm, o);
    const double hd[3] = {-h[0], h[1], -h[2]};
    const Direct d = direct_sum(hd, true, true);
    EXPECT_NEAR(fn, d.Fn2, 1e-4 * d.Fn2 + 1e-5);
    EXPECT_NEAR(fm, d.Fm2, 1e-4 * d.Fm2 + 1e-5);
    // a rotated, translated domain: derivatives against central differences
    o.Dom_Mode = 'N';
    o.Dom_Trans = &t;
    auto& Dv = Run_Arrays.Param.DERIV;
    for (int q = 1; q <= n; ++q) Dv(q) = 0.0f;
    Struct_Factor_Crystal_Magnetic(c, fn, fm, o);
    const std::vector<float> got(&Dv(1), &Dv(1) + n);
    auto F = [&] {
      Modes_Magnetic_Options v = o;
      v.Value_Only = true;
      float a = 0, b = 0;
      Struct_Factor_Crystal_Magnetic(c, a, b, v);
      return double(a) + b;
    };
    for (int q = 0; q < n; ++q) {
      const double fd = central(F, *pars[size_t(q)].first, 0.5f, pars[size_t(q)].second);
      EXPECT_NEAR(got[size_t(q)], fd, 2e-3 * std::abs(fd) + 2e-3 * (1 + fn + fm)) << "parameter " << q + 1;
    }
  }
}

// Electrons: the Jbt -6 kernel takes the nuclear part from the X-ray factor
// by Mott-Bethe, f = 0.023934 (Z - f_x) / s^2 (International Tables C,
// 4.3.1.1); the magnetic group's kernel takes the X-ray factor f_x as it is
// (a domain call sums the nuclear part over the group itself, a plain call
// takes the crystal kernel's).  f_x is a constant per species here, so the
// direct sum is taken with those f per reflection.
TEST_F(ModeKernels, ElectronsScatterByMottBetheInTheModesKernelOnly) {
  const double fx[3] = {50.0, 21.0, 7.5}, Z[3] = {57, 25, 8};
  const korv::Mat3i D = korv::Mat3i::from_rows({{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}});
  auto electrons = [&] {
    Job.Patterns(1).Phase(1).Jtyp = 4;
    for (int j = 1; j <= 3; ++j) {
      Species.Species_Fp(j, 1) = 0.0f;
      Species.Species_Coeff(9, j, 1) = float(fx[j - 1]);
      Species.Species_Coeff(11, j, 1) = float(Z[j - 1]);
    }
  };
  // the nuclear |F|^2 of the group's direct sum with the electron factors
  auto expected = [&](const double h[3]) {
    const double s2 = stl2(h);
    for (int j = 1; j <= 3; ++j) Species.Species_Fp(j, 1) = float(0.023934 * (Z[j - 1] - fx[j - 1]) / s2);
    const double fn2 = direct_sum(h, true, false).Fn2;
    for (int j = 1; j <= 3; ++j) Species.Species_Fp(j, 1) = 0.0f;
    return fn2;
  };
  // the same with the X-ray factors
  auto expected_xray = [&](const double h[3]) {
    for (int j = 1; j <= 3; ++j) Species.Species_Fp(j, 1) = float(fx[j - 1]);
    const double fn2 = direct_sum(h, true, false).Fn2;
    for (int j = 1; j <= 3; ++j) Species.Species_Fp(j, 1) = 0.0f;
    return fn2;
  };
  int seen = 0;
  for (const auto& h : Reflections) {
    SCOPED_TRACE(testing::Message() << h[0] << h[1] << h[2]);
    // the crystal kernel's reduced set and centre
    build(10, 2);
    set_magnetic_group();
    electrons();
    const double want = expected(h);
    seen += want > 1e-3;
    Modes_Magnetic_Options o;
    o.Ik = 2;
    float fn = 0, fm = 0;
    Struct_Factor_Crystal_Magnetic(call(h, 2), fn, fm, o);
    const double xray = expected_xray(h);
    EXPECT_NEAR(fn, xray, 1e-4 * xray + 1e-4);
    if (want > 1e-3) {
      EXPECT_GT(std::fabs(xray - want), 1e-2 * want);
    }
    // a domain call over the whole group
    build(10, 1);
    set_magnetic_group();
    electrons();
    o.Dom_Rot = &D;
    o.Dom_Mode = 'T';
    Struct_Factor_Crystal_Magnetic(call(h, 1), fn, fm, o);
    const double hd[3] = {-h[0], h[1], -h[2]};
    const double xray_d = expected_xray(hd);
    EXPECT_NEAR(fn, xray_d, 1e-4 * xray_d + 1e-4);
    build(-6, 1);
    electrons();
    Modes_Magnetic_Options m;
    m.Ik = 0;
    Struct_Factor_Modes_Magnetic(call(h, 1), fn, fm, m);
    EXPECT_NEAR(fn, want, 1e-4 * want + 1e-4);
  }
  EXPECT_GE(seen, 6);  // most of the reflections are not extinct
}

// The two routes of a Jbt 10 phase agree: its magnetic space group (Isy 2)
// against the crystal kernel plus the general magnetic kernel over the same
// eight operators given as a list with their matrices (Isy 1).
TEST_F(ModeKernels, MagneticGroupRouteAgreesWithTheListedOperatorsRoute) {
  build(-6, 1);  // the listed operators and the magnetic kernel's table
  Job.Phases(1).Jbt = 10;
  ASSERT_TRUE(Set_Magnetic_Kernel_Phase(1, 1.0f, 1, false));
  for (int j = 1; j <= 3; ++j) Job.Atoms(j).Mag = Job.Atoms(j).N_t == 1 ? 1 : 0;
  Job.Phases(1).Nsym = 8;
  for (const auto& h : Reflections) {
    Kernel_Call c = call(h, 1);
    c.Nsym = 8;
    float listed = 0;
    Magnetic_Call_Options mo;
    mo.Ik = 0;
    Struct_Factor_Magnetic(c, listed, mo);
    set_magnetic_group();
    float fn = 0, group = 0;
    Modes_Magnetic_Options o;
    o.Ik = 1;
    Struct_Factor_Crystal_Magnetic(c, fn, group, o);
    Job.Phases(1).Isy = 1;
    EXPECT_NEAR(group, listed, 1e-4 * listed + 1e-6) << h[0] << h[1] << h[2];
    EXPECT_NEAR(group, direct_sum(h, false, true).Fm2, 1e-4 * listed + 1e-6);
  }
}

// The same two routes through the profile engine's entry: a nuclear
// reflection of the listed form (Isy 1: the crystal kernel plus the general
// magnetic kernel, IHKL 0) and of the magnetic space group (Isy 2, both
// parts, IHKL 2) give the same F^2 and the same magnetic part, that of the
// direct sum over the eight operators.
TEST_F(ModeKernels, Jbt10RoutesOfTheProfileEngineAgree) {
  build(-6, 1);
  Job.Phases(1).Jbt = 10;
  ASSERT_TRUE(Set_Magnetic_Kernel_Phase(1, 1.0f, 1, false));
  Job.Phases(1).Nsym = 8;
  Set_Crystal_Kernel_Phase(1, 8, 1.0f, 1, false);  // the eight operators listed, no centre left out
  for (const auto& h : Reflections) {
    SCOPED_TRACE(testing::Message() << h[0] << h[1] << h[2]);
    const Kernel_Call c = call(h, 1);
    Job.Phases(1).Isy = 1;
    const float listed = Reflection_F2_By_Kernel(1, 1, 1, c.Hvec, c.Stl2, 0);
    const float listed_mag = Run_Arrays.Mag_Int(1, 1);
    set_magnetic_group();
    const float group = Reflection_F2_By_Kernel(1, 1, 1, c.Hvec, c.Stl2, 2);
    const float group_mag = Run_Arrays.Mag_Int(1, 1);
    const Direct d = direct_sum(h, true, true);
    EXPECT_NEAR(listed, d.Fn2 + d.Fm2, 1e-4 * (d.Fn2 + d.Fm2) + 1e-6);
    EXPECT_NEAR(group, listed, 1e-4 * listed + 1e-6);
    EXPECT_NEAR(listed_mag, d.Fm2, 1e-4 * d.Fm2 + 1e-6);
    EXPECT_NEAR(group_mag, listed_mag, 1e-4 * listed_mag + 1e-6);
  }
}

// --- the routine modes' crystal kernel -------------------------------------

TEST_F(ModeKernels, RoutineCrystalKernelEqualsTheGeneralOneWithItsDerivatives) {
  struct Case {
    int cen, irf;
    float fpp;  // f'' of La (X-rays)
    bool xray;
  };
  const Case cases[] = {{2, 0, 0.0f, false}, {1, 0, 0.0f, false}, {1, 0, 2.1f, true}, {1, 4, 2.1f, true}, {2, 4, 2.1f, true}};
  for (const Case& k : cases)
    for (const float mult : {1.0f, -1.0f, 0.5f, -0.5f}) {
      build(0, k.cen);
      Job.Patterns(1).Phase(1).Irf = k.irf;
      Species.Species_Fpp(1, 1) = k.fpp;
      if (k.xray) {  // O: International Tables C, Table 6.1.1.4
        const float o[9] = {3.0485f, 13.2771f, 2.2868f, 5.7011f, 1.5463f, 0.3239f, 0.867f, 32.9089f, 0.2508f};
        for (int w = 0; w < 9; ++w) Species.Species_Coeff(w + 1, 3, 1) = o[w];
      }
      Job.Atoms(3).N_t = 2;
      Job.Atoms(3).Values(13) = 0.004f, Job.Atoms(3).Values(14) = 0.002f, Job.Atoms(3).Values(16) = 0.001f;
      std::vector<std::pair<float*, double>> pars;
      int n = 0;
      auto own = [&](int atom, int v, double d) {
        Job.Atoms(atom).Numbers(v) = ++n;
        Job.Atoms(atom).Codes(v) = mult;
        pars.emplace_back(&Job.Atoms(atom).Values(v), d);
      };
      for (int v = 1; v <= 5; ++v) own(1, v, v <= 3 ? 1e-3 : 1e-2);
      own(2, 5, 1e-2);
      Job.Atoms(2).Values(5) = 0.0f;  // a zero occupancy keeps its derivative
      for (int v : {1, 3, 13, 14, 16}) own(3, v, 1e-3);
      set_params(n);
      for (const auto& h : Reflections) {
        Kernel_Call c = call(h, k.cen);
        auto& D = Run_Arrays.Param.DERIV;
        for (int q = 1; q <= n; ++q) D(q) = 0.0f;
        float lean = 0, general = 0;
        Struct_Factor_Crystal_Routine(c, lean);
        const std::vector<float> got(&D(1), &D(1) + n);
        for (int q = 1; q <= n; ++q) D(q) = 0.0f;
        Struct_Factor_Crystal(c, general);
        EXPECT_NEAR(lean, general, 1e-5 * general + 1e-6) << "cen " << k.cen << " irf " << k.irf;
        for (int q = 0; q < n; ++q)
          EXPECT_NEAR(got[size_t(q)], D(q + 1), 1e-4 * std::abs(D(q + 1)) + 1e-4) << "parameter " << q + 1;
        auto F = [&] {
          const int keep = Run_Arrays.Param.N_Refined;
          Run_Arrays.Param.N_Refined = 0;
          float v = 0;
          Struct_Factor_Crystal_Routine(c, v);
          Run_Arrays.Param.N_Refined = keep;
          return double(v);
        };
        for (int q = 0; q < n; ++q) {
          const double fd = central(F, *pars[size_t(q)].first, mult, pars[size_t(q)].second);
          EXPECT_NEAR(got[size_t(q)], fd, 2e-3 * std::abs(fd) + 2e-3 * (1 + lean)) << "parameter " << q + 1;
        }
      }
    }
}

// --- the profile engine ----------------------------------------------------

TEST_F(ModeKernels, ProfileEngineTakesItsIntensityFromTheModeKernels) {
  build(6, 2);
  auto& md = modes();
  md.N_amplitudes = 1;
  md.Vector_Modes = {line(1, "O1", 0.03f, 0.3f, 1.0f, 0.0f)};
  amps().Values(Base_Phase_Param_Count + 1) = 0.9f;
  const double h[3] = {1, 2, 1};
  Kernel_Call c = call(h, 2);
  float want = 0;
  Struct_Factor_Modes(c, want);
  EXPECT_GT(want, 0.0f);
  EXPECT_FLOAT_EQ(Reflection_F2_By_Kernel(1, 1, 1, c.Hvec, c.Stl2, 0), want);

  build(-6, 1);
  magnetic_modes(modes());
  set_amplitudes(amps());
  c = call(h, 1);
  const Direct d = direct_sum(h, true, true);
  const float f2 = Reflection_F2_By_Kernel(1, 1, 1, c.Hvec, c.Stl2, 2);
  EXPECT_NEAR(f2, d.Fn2 + d.Fm2, 1e-4 * (d.Fn2 + d.Fm2));
  EXPECT_NEAR(Run_Arrays.Mag_Int(1, 1), d.Fm2, 1e-4 * d.Fm2);
  EXPECT_GT(d.Fm2, 0.0);

  // a phase with a magnetic space group: both parts, the magnetic one kept apart
  build(10, 2);
  set_magnetic_group();
  c = call(h, 2);
  const Direct g = direct_sum(h, true, true);
  EXPECT_NEAR(Reflection_F2_By_Kernel(1, 1, 1, c.Hvec, c.Stl2, 2), g.Fn2 + g.Fm2, 1e-4 * (g.Fn2 + g.Fm2));
  EXPECT_NEAR(Run_Arrays.Mag_Int(1, 1), g.Fm2, 1e-4 * g.Fm2);
  EXPECT_GT(g.Fm2, 0.0);
  // the routine modes take the lean crystal kernel, with the same result
  build(0, 2);
  c = call(h, 2);
  float general = 0;
  Struct_Factor_Crystal(c, general);
  for (const int mode : {0, 1, 5}) {
    Job.Patterns(1).Calc_Mode = mode;
    EXPECT_NEAR(Reflection_F2_By_Kernel(1, 1, 1, c.Hvec, c.Stl2, 0), general, 1e-5 * general) << mode;
  }
}

}  // namespace refine_mode_kernels_test

}  // namespace refine
