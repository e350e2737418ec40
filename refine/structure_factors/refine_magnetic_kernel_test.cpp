#include "refine_magnetic_kernel.h"
#include "refine_magnetic_basis.h"
#include "refine_magnetic_conical.h"
#include "refine_modulated_kernel.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korv_chemical_tables.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_io_units.h"
#include "korv_math_3d_vectors.h"
#include "korv_test_groups.h"
#include "korv_text.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"
#include "refine_lamno3_pnma_test_data.h"
#include "refine_profile_kernel.h"
#include "refine_run_arrays.h"
#include "refine_scatterers.h"
#include "refine_small_job_test_fixture.h"

namespace refine {
namespace refine_magnetic_kernel_test {

using namespace lamno3_pnma_test;

using cd = std::complex<double>;

const Op Identity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}};

struct Mag_Atom {
  double x, y, z, biso, occ;
  double mom[6];  // Rx Ry Rz Ix Iy Iz, or Rm Rphi Rtheta Im Iphi Itheta
  double magph = 0.0;
};

class MagneticKernel : public ::testing::Test {
 protected:
  void SetUp() override {
    korv::Set_Element_Table();
    korv::Set_Magnetic_Form_Tables();
    Create_Species_Tables();
  }

  // A phase of nat atoms with the operators ops (one magnetic matrix each),
  // the Mn3+ form factor set into the species table by hand.
  void build(int jbt, const std::vector<Op>& ops, int cen, const std::vector<Mag_Atom>& atoms, int nparams = 0,
             int nvk = 0, const double* k = nullptr) {
    const int nat = static_cast<int>(atoms.size());
    Job = Job_Model_Type{};
    ASSERT_TRUE(Create_Job_Model(Job, 1, 1, nat));
    auto& ph = Job.Phases(1);
    ph.Jbt = jbt;
    ph.Isy = 1;
    ph.Nat = nat;
    ph.Cen = cen;
    ph.Nsym = static_cast<int>(ops.size());
    ph.Nvk = nvk;
    ph.SpG = korv::test::space_group("P n m a");
    for (int v = 1; v <= nvk; ++v)
      for (int i = 1; i <= 3; ++i) ph.Kvec_Values(v, i) = float(k[3 * (v - 1) + i - 1]);
    korv::set_crystal_cell(korv::Vec3f{{float(A), float(B), float(C)}}, korv::Vec3f{{90, 90, 90}}, ph.Cell);
    auto& cp = Job.Patterns(1).Phase(1).Cell_Par;
    cp(1) = float(A), cp(2) = float(B), cp(3) = float(C), cp(4) = cp(5) = cp(6) = 90.0f;
    auto& ms = ph.Pcr.Magnetic_Symmetry;
    const int n = static_cast<int>(ops.size());
    ms.MagMat = 1;
    ms.N_Ops = ms.N_Read = n;
    ms.Op_Rotation.assign(9 * n, 0);
    ms.Op_Translation.assign(3 * n, 0.0f);
    ms.Mag_Rot_Index.assign(8 * n, 0);
    ms.Mag_Phase.assign(8 * n, 0.0f);
    ms.Op_Rot_Index.assign(n, 0);
    for (int o = 0; o < n; ++o) {
      korv::Mat3i m{};
      for (int e = 0; e < 9; ++e) {
        ms.Op_Rotation[9 * o + e] = ops[o].r[e];
        m(e / 3 + 1, e % 3 + 1) = ops[o].m[e];
      }
      for (int i = 0; i < 3; ++i) ms.Op_Translation[3 * o + i] = float(ops[o].t[i]);
      int idx = 0;
      korv::searchop(m, 1, 24, idx);
      ASSERT_NE(idx, 0);
      ms.Mag_Rot_Index[8 * o] = idx;
    }
    Begin_Pattern_Species(1);
    Species.Species_Count(1) = 1;
    for (int w = 0; w < 7; ++w) Species.Species_Coeff(w + 1, 1, 1) = float(Mn3_j0[w]);
    for (int i = 1; i <= nat; ++i) {
      const Mag_Atom& t = atoms[i - 1];
      auto& at = Job.Atoms(i);
      korv::set_text(at.Label, "Mn" + std::to_string(i));
      korv::set_text(at.Typ, "MMN3");
      at.Mag = 1;
      at.N_t = 1;
      at.Values(1) = float(t.x), at.Values(2) = float(t.y), at.Values(3) = float(t.z);
      at.Values(4) = float(t.biso), at.Values(5) = float(t.occ);
      for (int s = 0; s < 6; ++s) at.Values(6 + s) = float(t.mom[s]);
      at.Values(12) = float(t.magph);
      Species.Atom_Magnetic_Species(i, 1) = 1;
    }
    ASSERT_TRUE(Set_Magnetic_Kernel_Phase(1, 1.0f, 1, false));
    Run_Arrays.Param.DERIV = korv::Array1<float>(std::max(nparams, 1), 0.0f);
    Run_Arrays.Param.N_Refined = nparams;
    Job.Options.Cry = 0;
  }

  float kernel(const double h[3], const Magnetic_Call_Options& o = {}, int cen = 0) {
    Kernel_Call c;
    c.Ipat = 1;
    c.Iref = 1;
    c.Iph = 1;
    c.Nsym = Job.Phases(1).Nsym;
    c.Nat = Job.Phases(1).Nat;
    c.Cen = cen ? cen : Job.Phases(1).Cen;
    c.Hvec = korv::Vec3f{{float(h[0]), float(h[1]), float(h[2])}};
    c.Stl2 = float(stl2(h));
    float fc2 = -1.0f;
    Clear_Moments_Built();
    Struct_Factor_Magnetic(c, fc2, o);
    return fc2;
  }

  // The phase built with magnetic matrices (Jbt 1, moments as components)
  // rewritten as one set of basis functions: B_ns = column n of M_s for
  // n = 1, 2, 3 (real coefficients C1 .. C3 = the real moment) and again for
  // n = 4, 5, 6 (imaginary coefficients C4 .. C6 = the imaginary moment;
  // C1 .. C6 sit in the moment slots 6 .. 11),
  // so that V_s = M_s (R - i sigma I), the general kernel's moment.
  void as_basis_functions() {
    auto& ph = Job.Phases(1);
    auto& ms = ph.Pcr.Magnetic_Symmetry;
    const Magnetic_Kernel_Phase K = Magnetic_Kernel_Phases(1);
    const int n = ms.N_Ops;
    ph.Isy = -2;
    ph.N_Bas = 6;
    ph.Ireps = 1;
    ph.Real_Imag_Ind = korv::Vec<int, 12>{};
    for (int b = 4; b <= 6; ++b) ph.Real_Imag_Ind(b) = 1;
    ms.MagMat = 1;
    ms.Bas_Real.assign(static_cast<size_t>(18 * n), 0.0f);
    ms.Bas_Imag.clear();
    for (int o = 0; o < n; ++o)
      for (int b = 0; b < 6; ++b)
        for (int i = 0; i < 3; ++i)
          ms.Bas_Real[18 * o + 3 * b + i] = K.M[9 * (8 * o) + 3 * (b % 3) + i];  // M(i, b) by columns
    ASSERT_TRUE(Set_Magnetic_Kernel_Phase(1, 1.0f, 1, false));
    ASSERT_TRUE(Magnetic_Kernel_Phases(1).Basis);
  }
  // The phase built with the listed operators ops rewritten as its space
  // group's reduced set (Isy 0, Cen 2) with time-reversal signs TR = M /
  // (det(R) R) per operator, and `centre` for the inversion.
  void time_reversal_form(const std::vector<Op>& ops, int centre) {
    auto& ph = Job.Phases(1);
    auto& ms = ph.Pcr.Magnetic_Symmetry;
    const int nred = ph.SpG.Num_Ops;
    ASSERT_EQ(nred, 4);
    for (int o = 1; o <= nred; ++o) {
      const auto& op = ph.SpG.SymOp(o);
      int sign = 0;
      for (const Op& q : ops) {
        bool same = true;
        for (int e = 0; e < 9; ++e) same = same && q.r[e] == op.Rotation(e / 3 + 1, e % 3 + 1);
        for (int i = 0; i < 3; ++i) {
          const double d = q.t[i] - op.Translation(i + 1);
          same = same && std::fabs(d - std::round(d)) < 1e-6;
        }
        if (!same) continue;
        const int det = korv::determ_a_i(op.Rotation);
        sign = q.m[0] == det * q.r[0] && q.m[4] == det * q.r[4] && q.m[8] == det * q.r[8] ? 1 : -1;
      }
      ASSERT_NE(sign, 0) << o;
      ms.Time_Reversal(o) = sign;
    }
    ms.Time_Reversal(nred + 1) = centre;
    ms.N_Time_Reversal = nred + 1;
    ms.N_Ops = 0;
    ms.Op_Rotation.clear();
    ms.Op_Translation.clear();
    ph.Isy = 0;
    ph.Nsym = nred;
    ph.Cen = 2;
    ASSERT_TRUE(Set_Magnetic_Kernel_Phase(1, 2.0f, 4, false));
    ASSERT_EQ(Magnetic_Kernel_Phases(1).Inversion_Time_Reversal, centre);
  }
  float basis(const double h[3], const Magnetic_Call_Options& o = {}) {
    Kernel_Call c;
    c.Ipat = 1;
    c.Iref = 1;
    c.Iph = 1;
    c.Nsym = Job.Phases(1).Nsym;
    c.Nat = Job.Phases(1).Nat;
    c.Cen = Job.Phases(1).Cen;
    c.Hvec = korv::Vec3f{{float(h[0]), float(h[1]), float(h[2])}};
    c.Stl2 = float(stl2(h));
    float fc2 = -1.0f;
    Struct_Factor_Magnetic_Basis(c, fc2, o);
    return fc2;
  }
};

// |M_perp|^2 of explicit P1 sites of an orthorhombic cell: Cartesian moments
// mu_j (Bohr magnetons, complex), M = p f sum_j mu_j exp(2 pi i h.r_j),
// M_perp = M - e (e.M) with e along (h/a, k/b, l/c).
struct P1_Site {
  double r[3];
  cd mu[3];
};
double p1_perp2(const double h[3], const std::vector<P1_Site>& sites, cd* M_out = nullptr) {
  const double f = mn3_j0(stl2(h));
  cd M[3] = {0, 0, 0};
  for (const P1_Site& s : sites) {
    const cd e = std::polar(1.0, 2 * M_PI * (h[0] * s.r[0] + h[1] * s.r[1] + h[2] * s.r[2]));
    for (int i = 0; i < 3; ++i) M[i] += P_mag * f * s.mu[i] * e;
  }
  const double q[3] = {h[0] / A, h[1] / B, h[2] / C};
  const double qn = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
  cd eM = 0;
  for (int i = 0; i < 3; ++i) eM += q[i] / qn * M[i];
  double sum = 0;
  for (int i = 0; i < 3; ++i) sum += std::norm(M[i] - q[i] / qn * eM);
  if (M_out)
    for (int i = 0; i < 3; ++i) M_out[i] = M[i];
  return sum;
}

// One Mn3+ at the origin with the identity: F_M = p f(Q) m, and only the
// moment's part perpendicular to Q scatters; the spherical description of
// the same moment gives the same value.
TEST_F(MagneticKernel, OneMomentScattersWithItsPerpendicularPart) {
  struct Case {
    const char* name;
    double m[3];     // along a, b, c
    double sph[3];   // Rm, phi, theta of the same moment
    double h[3];
    double perp2;    // |m_perp|^2 / m^2 by hand
  } cases[] = {
      {"m // a, Q // b", {3, 0, 0}, {3, 0, 90}, {0, 1, 0}, 1.0},
      {"m // a, Q // a", {3, 0, 0}, {3, 0, 90}, {1, 0, 0}, 0.0},
      {"m // b, Q // b", {0, 2.5, 0}, {2.5, 90, 90}, {0, 2, 0}, 0.0},
      {"m // c, Q // a", {0, 0, 4}, {4, 0, 0}, {2, 0, 0}, 1.0},
      // m // a, Q = (1/a, 1/b, 0): 1 - cos^2 = (1/b^2) / (1/a^2 + 1/b^2)
      {"m // a, Q in ab", {3, 0, 0}, {3, 0, 90}, {1, 1, 0}, (1 / (B * B)) / (1 / (A * A) + 1 / (B * B))},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const double m2 = k.m[0] * k.m[0] + k.m[1] * k.m[1] + k.m[2] * k.m[2];
    const double want = P_mag * P_mag * mn3_j0(stl2(k.h)) * mn3_j0(stl2(k.h)) * m2 * k.perp2;
    for (int jbt : {1, -1}) {
      Mag_Atom at{0, 0, 0, 0, 1.0, {0, 0, 0, 0, 0, 0}};
      for (int i = 0; i < 3; ++i) at.mom[i] = jbt == 1 ? k.m[i] : k.sph[i];
      build(jbt, {Identity}, 1, {at});
      EXPECT_NEAR(kernel(k.h), want, 1e-5 * P_mag * P_mag * m2) << jbt;
    }
  }
}

// The species set-up gives the Mn3+ <j0> coefficients of the tables, and
// the kernel's form factor follows them with sin(theta)/lambda.
TEST_F(MagneticKernel, FormFactorOfMn3FromTheLibraryTables) {
  build(1, {Identity}, 1, {{0, 0, 0, 0, 1.0, {2, 0, 0, 0, 0, 0}}});
  Begin_Pattern_Species(1);
  Species.Atom_Magnetic_Species(1, 1) = 0;
  korv::io::open_unit_memory(7);
  Set_Scattering_Coefficients(1, 1, 1, 0, 3, 1);
  korv::io::close_unit(7);
  const int q = Species.Atom_Magnetic_Species(1, 1);
  ASSERT_GE(q, 1);
  for (int w = 0; w < 7; ++w) EXPECT_NEAR(Species.Species_Coeff(w + 1, q, 1), Mn3_j0[w], 1e-4) << w;
  // f(0) = A + B + C + D = 0.9995 (ITC C 4.4.5: <j0>(0) = 1)
  for (const double k : {1.0, 3.0, 5.0}) {
    const double h[3] = {0, k, 0};
    const double f = mn3_j0(stl2(h));
    EXPECT_NEAR(kernel(h), P_mag * P_mag * 4.0 * f * f, 1e-5) << k;
  }
  EXPECT_NEAR(mn3_j0(0.0), 0.9995, 1e-6);
}

// A-type order of LaMnO3 (Pn'ma', moments along a): ferromagnetic planes
// perpendicular to b, stacked antiferromagnetically.  The four Mn of 4b
// are (0,0,1/2) and (1/2,0,0) with +m, (0,1/2,1/2) and (1/2,1/2,0) with -m.
// Hand values: F_M(010) = 4 p f m (all four in phase), F_M(100) = F_M(001)
// = F_M(110) = F_M(011) = 0 (h + l odd or k even cancel), F_M(111) = -4 p f m.
TEST_F(MagneticKernel, ATypeOrderOfLaMnO3) {
  const double m = 3.87;
  // Mn on 4b: every one of the 8 operators of the listed set maps it twice
  build(-1, std::vector<Op>(Pnma_Ops, Pnma_Ops + 8), 1, {{0, 0, 0.5, 0.0, 0.5, {m, 0, 90, 0, 0, 0}}});
  const std::vector<P1_Site> sites = {{{0, 0, 0.5}, {m, 0, 0}},
                                      {{0.5, 0, 0}, {m, 0, 0}},
                                      {{0, 0.5, 0.5}, {-m, 0, 0}},
                                      {{0.5, 0.5, 0}, {-m, 0, 0}}};
  struct Case {
    double h[3];
    double amp;  // |F_M| / (p f m) by hand
  } cases[] = {{{0, 1, 0}, 4}, {{1, 0, 0}, 0}, {{0, 0, 1}, 0}, {{1, 1, 0}, 0},
               {{0, 1, 1}, 0}, {{1, 1, 1}, 4}, {{0, 3, 0}, 4}, {{2, 1, 0}, 4}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.h[0] << k.h[1] << k.h[2]);
    const double f = mn3_j0(stl2(k.h));
    const float got = kernel(k.h);
    const double ref = p1_perp2(k.h, sites);
    EXPECT_NEAR(got, ref, 1e-4 * ref + 1e-6);
    // M along a has |M_a| = amp p f m; the stored component is M_a itself
    EXPECT_NEAR(std::abs(Magnetic_Structure_Factor_Component(1, 1, 1)), k.amp * P_mag * f * m, 1e-4);
    EXPECT_NEAR(std::abs(Magnetic_Structure_Factor_Component(1, 1, 2)), 0.0, 1e-6);
    if (k.amp > 0) {
      // |M_perp|^2 by hand: (4 p f m)^2 (1 - (h/a)^2 / |Q|^2)
      const double q2 = k.h[0] * k.h[0] / (A * A) + k.h[1] * k.h[1] / (B * B) + k.h[2] * k.h[2] / (C * C);
      const double hand = std::pow(4 * P_mag * f * m, 2) * (1 - k.h[0] * k.h[0] / (A * A) / q2);
      EXPECT_NEAR(got, hand, 1e-4 * hand);
    } else {
      EXPECT_NEAR(got, 0.0, 1e-6);
    }
  }
  const double h010[3] = {0, 1, 0};
  EXPECT_GT(kernel(h010), 10.0f);  // (4 * 0.27 * 0.98 * 3.87)^2 = 16.8
}

// A general moment (a, b and c components, imaginary parts) of a
// propagation vector that is not equivalent to -k, over the operators of
// Pn'ma': the kernel's M equals the explicit P1 sum of the moments that the
// magnetic matrices put on each image (with the half of the Fourier
// component that belongs to +k).
TEST_F(MagneticKernel, GeneralMomentsAgreeWithTheirP1Expansion) {
  const Mag_Atom at{0.03, 0.07, 0.46, 0.0, 1.0, {1.2, -0.7, 2.1, 0.4, 0.9, -0.3}};
  const double k[3] = {0.31, 0, 0};
  struct Case {
    int nvk;
    double h[3];
  } cases[] = {{0, {1, 1, 0}}, {0, {0, 1, 2}}, {0, {2, 3, 1}}, {1, {1.31, 1, 0}}, {1, {0.31, 2, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nvk << " " << c.h[0] << c.h[1] << c.h[2]);
    build(1, std::vector<Op>(Pnma_Ops, Pnma_Ops + 8), 1, {at}, 0, c.nvk, k);
    Magnetic_Call_Options o;
    o.Ik = c.nvk;
    const float got = kernel(c.h, o);
    // sigma = +1 for the single vector of a non-equivalent k (kappa = -1),
    // sigma = -1 without propagation vectors (kappa = +1)
    const double kappa = c.nvk ? -1.0 : 1.0, g = c.nvk ? 0.5 : 1.0;
    std::vector<P1_Site> sites;
    for (const Op& op : Pnma_Ops) {
      P1_Site s{};
      const double r[3] = {at.x, at.y, at.z};
      for (int i = 0; i < 3; ++i) {
        s.r[i] = op.t[i];
        for (int j = 0; j < 3; ++j) s.r[i] += op.r[3 * i + j] * r[j];
        for (int j = 0; j < 3; ++j) s.mu[i] += double(op.m[3 * i + j]) * g * cd(at.mom[j], kappa * at.mom[3 + j]);
      }
      sites.push_back(s);
    }
    cd M[3];
    const double ref = p1_perp2(c.h, sites, M);
    EXPECT_NEAR(got, ref, 1e-4 * ref + 1e-6);
    EXPECT_GT(ref, 1e-3);
    // M itself, component by component
    const double scale = std::abs(M[0]) + std::abs(M[1]) + std::abs(M[2]);
    for (int i = 0; i < 3; ++i)
      EXPECT_LT(std::abs(cd(Magnetic_Structure_Factor_Component(1, 1, i + 1)) - M[i]), 1e-4 * scale) << i;
  }
}

// With an inversion at the origin left out (Cen 2) the cosine sums double,
// the imaginary moments play no part and the stored imaginary parts are 0.
TEST_F(MagneticKernel, CentricSetDoublesTheRealPart) {
  Mag_Atom at{0.03, 0.07, 0.46, 0.3, 1.0, {1.2, -0.7, 2.1, 0, 0, 0}};
  const double h[3] = {1, 2, 1};
  build(1, std::vector<Op>(Pnma_Ops, Pnma_Ops + 8), 1, {at});
  const float all = kernel(h);
  build(1, std::vector<Op>(Pnma_Ops, Pnma_Ops + 4), 2, {at});
  EXPECT_NEAR(kernel(h), all, 1e-4 * all);
  at.mom[3] = 5.0;
  at.mom[5] = -3.0;
  build(1, std::vector<Op>(Pnma_Ops, Pnma_Ops + 4), 2, {at});
  EXPECT_NEAR(kernel(h), all, 1e-4 * all);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(Magnetic_Structure_Factor_Component(1, 1, i).imag(), 0.0f);
}

// The opposite chirality domain changes the sign of kappa in
// F = (C + iS)(R + i kappa I) while the phases stay: two atoms of P1, one
// with a real and one with an imaginary moment, against the P1 sum with
// either sign (kappa = -1 for the single vector of a k not equivalent to -k).
TEST_F(MagneticKernel, OppositeChiralityReversesTheImaginaryMoments) {
  const std::vector<Mag_Atom> atoms = {{0.03, 0.07, 0.46, 0.0, 1.0, {1.2, -0.7, 2.1, 0, 0, 0}},
                                       {0.28, 0.19, 0.05, 0.0, 1.0, {0, 0, 0, 0.4, 0.9, -0.3}}};
  const double k[3] = {0.31, 0, 0};
  const double h[3] = {1.31, 1, 0};
  Magnetic_Call_Options plus, minus;
  plus.Ik = minus.Ik = 1;
  minus.Minus = true;
  build(1, {Identity}, 1, atoms, 0, 1, k);
  const float fp = kernel(h, plus), fm = kernel(h, minus);
  for (const double kappa : {-1.0, 1.0}) {
    std::vector<P1_Site> sites;
    for (const Mag_Atom& a : atoms) {
      P1_Site s{{a.x, a.y, a.z}, {}};
      for (int i = 0; i < 3; ++i) s.mu[i] = 0.5 * cd(a.mom[i], kappa * a.mom[3 + i]);
      sites.push_back(s);
    }
    const double ref = p1_perp2(h, sites);
    EXPECT_NEAR(kappa < 0 ? fp : fm, ref, 1e-4 * ref) << kappa;
  }
  EXPECT_GT(std::fabs(fp - fm), 1e-2 * fp);
}

// Domains: D with mode "T" turns the scattering vector (h' = h D); D alone
// turns the magnetic matrices (M_s D: the moments become D m); D with a
// translation also moves the atoms to D r + t.  Each equals the plain
// kernel of the transformed case.
TEST_F(MagneticKernel, DomainOperatorsTransformVectorMatricesOrAtoms) {
  const Mag_Atom at{0.03, 0.07, 0.46, 0.0, 1.0, {1.2, -0.7, 2.1, 0, 0, 0}};
  const std::vector<Op> ops(Pnma_Ops, Pnma_Ops + 4);
  const korv::Mat3i D = korv::Mat3i::from_rows({{0, 0, 1}, {0, -1, 0}, {1, 0, 0}});  // a two-fold along [101]
  const korv::Vec3f t{{0.5f, 0.0f, 0.25f}};
  const double h[3] = {1, 2, 3};
  build(1, ops, 1, {at});
  Magnetic_Call_Options rot_h, rot_m, move;
  rot_h.Dom_Rot = rot_m.Dom_Rot = move.Dom_Rot = &D;
  rot_h.Dom_Mode = 'T';
  move.Dom_Trans = &t;
  const float f_h = kernel(h, rot_h), f_m = kernel(h, rot_m), f_move = kernel(h, move);
  // the scattering vector turned
  Kernel_Call c;
  c.Nsym = 4;
  c.Nat = 1;
  c.Cen = 1;
  c.Hvec = korv::Vec3f{{3, -2, 1}};  // h'_i = sum_k D(k, i) h_k
  c.Stl2 = float(stl2(h));  // the caller's s^2 stays
  float ref_h = 0;
  Clear_Moments_Built();
  Struct_Factor_Magnetic(c, ref_h);
  // D m: (Rz, -Ry, Rx)
  Job.Atoms(1).Values(6) = 2.1f, Job.Atoms(1).Values(7) = 0.7f, Job.Atoms(1).Values(8) = 1.2f;
  const float ref_m = kernel(h);
  // D r + t: (z + 0.5, -y, x + 0.25)
  Job.Atoms(1).Values(1) = 0.96f, Job.Atoms(1).Values(2) = -0.07f, Job.Atoms(1).Values(3) = 0.28f;
  const float ref_move = kernel(h);
  EXPECT_NEAR(f_h, ref_h, 1e-4 * ref_h);
  EXPECT_NEAR(f_m, ref_m, 1e-4 * ref_m);
  EXPECT_NEAR(f_move, ref_move, 1e-4 * ref_move);
  EXPECT_GT(std::fabs(f_m - f_move), 1e-3 * f_m);  // the move is seen
}

// Derivatives against central differences of the kernel, for direct and
// spherical moments, acentric, centric and anti-centrosymmetric sets, with
// codeword multipliers 1, -1 and 0.5; an atom with zero occupancy and a
// spherical moment of modulus zero keep their derivatives.
TEST_F(MagneticKernel, DerivativesMatchCentralDifferences) {
  struct Case {
    const char* name;
    int jbt, nops, cen, nvk, time_reversal;
    double h[3];
    bool domain;  // D and t of a domain move the atoms and turn the matrices
  } cases[] = {{"direct, 8 operators", 1, 8, 1, 0, 1, {1, 2, 1}, false},
               {"spherical, 8 operators", -1, 8, 1, 0, 1, {2, 1, 1}, false},
               {"direct, centric", 1, 4, 2, 0, 1, {1, 2, 1}, false},
               {"spherical, centric, crystal + magnetic", -10, 4, 2, 0, 1, {1, 1, 2}, false},
               {"anti-centrosymmetric", 10, 4, 2, 0, -1, {1, 2, 1}, false},
               {"incommensurate k", 1, 8, 1, 1, 1, {1.31, 1, 0}, false},
               {"incommensurate k, moved domain", 1, 4, 1, 1, 1, {1.31, 1, 0}, true},
               // the magnetic part of a modulated phase: spherical moments
               // in value and derivatives alike
               {"modulated phase, spherical, incommensurate k", -15, 8, 1, 1, 1, {1.31, 1, 0}, false},
               {"modulated phase, components, centric", 15, 4, 2, 0, 1, {1, 2, 1}, false}};
  const korv::Mat3i Dom = korv::Mat3i::from_rows({{0, 0, 1}, {0, -1, 0}, {1, 0, 0}});
  const korv::Vec3f Dom_t{{0.5f, 0.0f, 0.25f}};
  const double k[3] = {0.31, 0, 0};
  struct Value {
    int atom, slot;
    float mult, step;
  } values[] = {{1, 1, 1.0f, 1e-3f}, {1, 2, -1.0f, 1e-3f}, {2, 3, 0.5f, 1e-3f}, {1, 4, 1.0f, 1e-2f},
                {2, 5, 1.0f, 1e-3f},  {1, 6, 1.0f, 1e-3f},  {2, 7, -1.0f, 1e-3f}, {1, 8, 0.5f, 1e-3f},
                {1, 9, 1.0f, 1e-3f},  {2, 10, 1.0f, 1e-3f}, {1, 11, -0.5f, 1e-3f}, {1, 12, 1.0f, 1e-3f},
                {3, 5, 1.0f, 1e-3f},  {3, 6, 1.0f, 1e-3f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool sph = c.jbt <= 0;
    // atom 3: occupancy 0 and, for spherical moments, modulus 0
    std::vector<Mag_Atom> atoms = {
        {0.03, 0.07, 0.46, 0.3, 0.5, {1.2, -0.7, 2.1, 0.4, 0.9, -0.3}, 0.12},
        {0.27, 0.21, 0.11, 0.5, 1.0, {-0.8, 1.5, 0.6, 0.7, -0.2, 0.5}, 0.0},
        {0.41, 0.33, 0.72, 0.4, 0.0, {0.9, 0.4, -1.1, 0, 0, 0}, 0.0}};
    if (sph) {
      atoms[0].mom[0] = 3.1, atoms[0].mom[1] = 37, atoms[0].mom[2] = 62, atoms[0].mom[3] = 0.8,
      atoms[0].mom[4] = 120, atoms[0].mom[5] = 33;
      atoms[1].mom[0] = 2.2, atoms[1].mom[1] = -50, atoms[1].mom[2] = 101, atoms[1].mom[3] = 0.6,
      atoms[1].mom[4] = 10, atoms[1].mom[5] = 75;
      atoms[2].occ = 0.7;
      atoms[2].mom[0] = 0.0, atoms[2].mom[1] = 30, atoms[2].mom[2] = 60;
    }
    build(c.jbt, std::vector<Op>(Pnma_Ops, Pnma_Ops + c.nops), c.cen, atoms, 14, c.nvk, k);
    if (c.time_reversal == -1) {
      // the inversion-related operators 5 .. 8 listed after the reduced
      // set, their magnetic matrices reversed (time reversal -1 of -1)
      build(c.jbt, std::vector<Op>(Pnma_Ops, Pnma_Ops + 8), c.cen, atoms, 14, c.nvk, k);
      Job.Phases(1).Nsym = 4;
      auto& ms = Job.Phases(1).Pcr.Magnetic_Symmetry;
      for (int o = 4; o < 8; ++o) ms.Mag_Rot_Index[8 * o] = -ms.Mag_Rot_Index[8 * o];
      ms.N_Time_Reversal = 5;
      ms.Time_Reversal(5) = -1;
      ASSERT_TRUE(Set_Magnetic_Kernel_Phase(1, 1.0f, 1, false));
      ASSERT_EQ(Magnetic_Kernel_Phases(1).Inversion_Time_Reversal, -1);
    }
    int n = 0;
    for (const Value& v : values) {
      auto& at = Job.Atoms(v.atom);
      at.Numbers(v.slot) = ++n;
      at.Codes(v.slot) = v.mult;
    }
    Magnetic_Call_Options o;
    o.Ik = c.nvk;
    if (c.domain) {
      o.Dom_Rot = &Dom;
      o.Dom_Trans = &Dom_t;
    }
    Run_Arrays.Param.DERIV = korv::Array1<float>(14, 0.0f);
    const double fc2 = kernel(c.h, o);
    ASSERT_GT(fc2, 1e-2);
    const auto D = Run_Arrays.Param.DERIV;
    Run_Arrays.Param.N_Refined = 0;  // values only for the differences
    n = 0;
    for (const Value& v : values) {
      ++n;
      auto& val = Job.Atoms(v.atom).Values(v.slot);
      const float keep = val;
      val = keep + v.step;
      const double up = kernel(c.h, o), xu = val;
      val = keep - v.step;
      const double dn = kernel(c.h, o), xd = val;
      val = keep;
      const double num = (up - dn) / (xu - xd) * v.mult;
      EXPECT_NEAR(D(n), num, 1e-3 * std::fabs(num) + 2e-4 * fc2) << "atom " << v.atom << " slot " << v.slot;
      if (v.atom == 3) {
        EXPECT_TRUE(std::isfinite(D(n)));
      }
    }
    Run_Arrays.Param.N_Refined = 14;
  }
}

// A refined magnetic phase keeps its fractional part at the first call of a
// cycle; derivatives stay off under the gates; counts out of range give 0.
TEST_F(MagneticKernel, MagneticPhaseReductionGatesAndCounts) {
  struct Case {
    float magph, want;
  } cases[] = {{1.3f, 0.3f}, {-1.3f, -0.3f}, {0.4f, 0.4f}};
  const double h[3] = {0, 1, 0};
  for (const Case& c : cases) {
    build(1, {Identity}, 1, {{0, 0, 0, 0, 1.0, {3, 0, 0, 0, 0, 0}, c.magph}}, 1);
    Job.Atoms(1).Numbers(12) = 1;
    Job.Atoms(1).Codes(12) = 1.0f;
    kernel(h);
    EXPECT_NEAR(Job.Atoms(1).Values(12), c.want, 1e-6) << c.magph;
  }
  build(1, {Identity}, 1, {{0, 0, 0, 0, 1.0, {3, 0, 0, 0, 0, 0}}}, 1);
  Job.Atoms(1).Numbers(6) = 1;
  Job.Atoms(1).Codes(6) = 1.0f;
  for (int gate = 0; gate < 2; ++gate) {
    Run_Arrays.Param.DERIV = korv::Array1<float>(1, 0.0f);
    Job.Options.Cry = gate == 0 ? 2 : 0;
    ASSERT_TRUE(Set_Magnetic_Kernel_Phase(1, 1.0f, 1, gate == 1));
    EXPECT_GT(kernel(h), 0.0f);
    EXPECT_EQ(Run_Arrays.Param.DERIV(1), 0.0f) << gate;
  }
  Job.Options.Cry = 0;
  ASSERT_TRUE(Set_Magnetic_Kernel_Phase(1, 1.0f, 1, false));
  Magnetic_Call_Options o;
  o.Ik = 2;  // the phase has no propagation vector
  EXPECT_EQ(kernel(h, o), 0.0f);
  Job.Phases(1).Nsym = 385;
  EXPECT_EQ(kernel(h), 0.0f);
  Job.Phases(1).Nsym = 1;
  Job.Atoms(1).Mag = 2;  // one matrix per operator only
  EXPECT_EQ(kernel(h), 0.0f);
  Job.Atoms(1).Mag = 1;
  Species.Atom_Magnetic_Species(1, 1) = 0;
  EXPECT_EQ(kernel(h), 0.0f);
}

// The working moments follow the atom values and the cell of each pattern
// without their flag being cleared: a changed moment is seen at the next
// call, and two patterns with different cells keep their own moments.
TEST_F(MagneticKernel, WorkingMomentsFollowValuesAndPatterns) {
  build(-1, {Identity}, 1, {{0, 0, 0, 0, 1.0, {3, 30, 70, 0, 0, 0}}});
  ASSERT_TRUE(Ensure_Pattern_Slots(Job, 2));
  auto& cp2 = Job.Patterns(2).Phase(1).Cell_Par;
  cp2 = Job.Patterns(1).Phase(1).Cell_Par;
  cp2(4) = 100.0f;  // a monoclinic-like alpha in pattern 2
  Begin_Pattern_Species(2);
  Species.Species_Count(2) = 1;
  for (int w = 0; w < 7; ++w) Species.Species_Coeff(w + 1, 1, 2) = float(Mn3_j0[w]);
  Species.Atom_Magnetic_Species(1, 2) = 1;
  Kernel_Call c;
  c.Nsym = 1;
  c.Nat = 1;
  c.Hvec = korv::Vec3f{{0, 1, 1}};
  c.Stl2 = 0.02f;
  auto call = [&](int p) {
    c.Ipat = p;
    float f = 0;
    Struct_Factor_Magnetic(c, f);
    return f;
  };
  Clear_Moments_Built();
  const float p1 = call(1), p2 = call(2);
  EXPECT_GT(std::fabs(p1 - p2), 1e-3f * p1);  // the moment's components depend on the cell
  EXPECT_EQ(call(1), p1);
  EXPECT_EQ(call(2), p2);
  // M is kept per pattern: reflection 1 of pattern 1 is not overwritten by
  // reflection 1 of pattern 2
  double m1 = 0, m2 = 0, d = 0;
  for (int i = 1; i <= 3; ++i) {
    m1 += std::norm(Magnetic_Structure_Factor_Component(1, 1, i));
    m2 += std::norm(Magnetic_Structure_Factor_Component(2, 1, i));
    d += std::norm(Magnetic_Structure_Factor_Component(1, 1, i) - Magnetic_Structure_Factor_Component(2, 1, i));
  }
  EXPECT_GT(m1, 0.0);
  EXPECT_GT(m2, 0.0);
  EXPECT_GT(d, 1e-6 * m1);
  Job.Atoms(1).Values(6) = 1.5f;  // half the modulus: a quarter of the intensity
  EXPECT_NEAR(call(1), 0.25f * p1, 1e-5f * p1);
  EXPECT_NEAR(call(2), 0.25f * p2, 1e-5f * p2);
}

// The value-only twin takes each atom's form factor from the caller's
// table at (Iref0 - Iref) Nat + j: with the <j0> values the kernel uses it
// gives the kernel's value, with doubled entries four times it, and it
// never touches DERIV.
TEST_F(MagneticKernel, ValueTwinTakesTheFormFactorTable) {
  const double m = 3.87;
  build(1, std::vector<Op>(Pnma_Ops, Pnma_Ops + 8), 1, {{0, 0, 0.5, 0.0, 0.5, {m, 0, 0, 0, 0, 0}}}, 1);
  Job.Atoms(1).Numbers(6) = 1;
  Job.Atoms(1).Codes(6) = 1.0f;
  const double hs[][3] = {{0, 1, 0}, {1, 1, 1}, {0, 3, 0}};
  for (const auto& h : hs) {
    SCOPED_TRACE(testing::Message() << h[0] << h[1] << h[2]);
    const float full = kernel(h);
    Kernel_Call c;
    c.Iref = 3;
    c.Nsym = 8;
    c.Nat = 1;
    c.Hvec = korv::Vec3f{{float(h[0]), float(h[1]), float(h[2])}};
    c.Stl2 = float(stl2(h));
    // Iref0 = 5: entry (5 - 3) 1 + 1 = 3
    std::vector<float> table = {0.0f, 0.0f, float(mn3_j0(stl2(h))), 0.0f};
    Run_Arrays.Param.DERIV = korv::Array1<float>(1, 0.0f);
    float v = -1.0f;
    Struct_Factor_Magnetic_Value(c, 5, table, v);
    EXPECT_NEAR(v, full, 1e-5f * full);
    table[2] *= 2.0f;
    Struct_Factor_Magnetic_Value(c, 5, table, v);
    EXPECT_NEAR(v, 4.0f * full, 4e-5f * full);
    EXPECT_EQ(Run_Arrays.Param.DERIV(1), 0.0f);
    Struct_Factor_Magnetic_Value(c, 9, table, v);  // past the table: no form factor
    EXPECT_EQ(v, 0.0f);
  }
}

// Phase multipliers: Sf_Mult2 scales the result, Sf_Mult the stored M.
TEST_F(MagneticKernel, PhaseMultipliers) {
  build(1, {Identity}, 1, {{0, 0, 0, 0, 1.0, {3, 0, 0, 0, 0, 0}}});
  const double h[3] = {0, 1, 0};
  const float one = kernel(h);
  const std::complex<float> m1 = Magnetic_Structure_Factor_Component(1, 1, 1);
  ASSERT_TRUE(Set_Magnetic_Kernel_Phase(1, 2.0f, 4, false));
  EXPECT_NEAR(kernel(h), 4.0f * one, 1e-5f * one);
  EXPECT_NEAR(std::abs(Magnetic_Structure_Factor_Component(1, 1, 1)), 2.0f * std::abs(m1), 1e-6f);
}

// Through the profile engine's entry: a Jbt -1 phase takes the magnetic
// kernel, a Jbt 10 phase without propagation vectors adds the crystal and
// the magnetic parts; the magnetic part is kept in Mag_Int.
TEST_F(MagneticKernel, ProfileEntryTakesTheMagneticKernel) {
  const double m = 3.87;
  const Mag_Atom mn{0, 0, 0.5, 0.0, 0.5, {m, 0, 0, 0, 0, 0}};
  build(1, std::vector<Op>(Pnma_Ops, Pnma_Ops + 8), 1, {mn});
  ASSERT_NO_FATAL_FAILURE(small_job_test::Allocate_Job_Run_Arrays(
      {.max_points = 10, .max_reflections = 10, .max_params = 4, .max_overlap = 10}));
  const std::vector<P1_Site> sites = {{{0, 0, 0.5}, {m, 0, 0}},
                                      {{0.5, 0, 0}, {m, 0, 0}},
                                      {{0, 0.5, 0.5}, {-m, 0, 0}},
                                      {{0.5, 0.5, 0}, {-m, 0, 0}}};
  const double hs[][3] = {{0, 1, 0}, {1, 1, 1}, {2, 0, 0}};
  for (const auto& h : hs) {
    const korv::Vec3f hv{{float(h[0]), float(h[1]), float(h[2])}};
    Clear_Moments_Built();
    const float f2 = Reflection_F2_By_Kernel(1, 2, 1, hv, float(stl2(h)), 0);
    const double ref = p1_perp2(h, sites);
    EXPECT_NEAR(f2, ref, 1e-4 * ref + 1e-6);
    EXPECT_NEAR(Run_Arrays.Mag_Int(2, 1), ref, 1e-4 * ref + 1e-6);
  }
  // Jbt 10: nuclear Mn (b = -0.373 10^-12 cm) on the same site by the
  // crystal kernel, plus the magnetic part
  Job.Phases(1).Jbt = 10;
  Species.Species_Count(1) = 2;
  Species.Species_Fp(2, 1) = -0.373f;
  Species.Atom_Species(1, 1) = 2;
  korv::Space_Group_Type G = korv::test::space_group("P n m a");
  Job.Phases(1).SpG = G;
  Set_Crystal_Kernel_Phase(1, 8, 1.0f, 1, false);
  for (auto* a : {&Run_Arrays.ASFA, &Run_Arrays.BSFA, &Run_Arrays.FHASEN}) *a = korv::Array2<float>(10, 1, 0.0f);
  // (2 0 0): Mn at 4b: exp(2 pi i 2x) = 1 for all four, F_N = 4 b
  const double h200[3] = {2, 0, 0};
  Clear_Moments_Built();
  const float f2 = Reflection_F2_By_Kernel(1, 3, 1, korv::Vec3f{{2, 0, 0}}, float(stl2(h200)), 0);
  const double mag = p1_perp2(h200, sites);
  EXPECT_NEAR(f2, 16 * 0.373 * 0.373 + mag, 1e-4 * (16 * 0.373 * 0.373 + mag));
  EXPECT_NEAR(Run_Arrays.Mag_Int(3, 1), mag, 1e-4 * mag + 1e-6);
  // (0 1 0): the nuclear sum cancels (y = 1/2 sites), the magnetic one adds
  const double h010[3] = {0, 1, 0};
  Clear_Moments_Built();
  const float f010 = Reflection_F2_By_Kernel(1, 4, 1, korv::Vec3f{{0, 1, 0}}, float(stl2(h010)), 0);
  const double mag010 = p1_perp2(h010, sites);
  EXPECT_GT(mag010, 10.0);
  EXPECT_NEAR(f010, mag010, 1e-4 * mag010);
  EXPECT_NEAR(Run_Arrays.Mag_Int(4, 1), mag010, 1e-4 * mag010);
  Deallocate_Run_Arrays();
}

// The measured pattern of LaMnO3 at 50 K (testdata/LaMnO3_50k.gsas): the
// moment that makes the kernel's (010) intensity match the observed one,
// scaled by nuclear peaks.  Integrated intensities of a constant-wavelength
// powder pattern: I = S m |F|^2 / (sin theta sin 2 theta).  Nuclear F by
// direct summation over the CIF structure with the Fermi lengths of Sears
// (Neutron News 3 (1992) 26): La 8.24, Mn -3.73, O 5.803 fm.  (010) is
// purely magnetic; (101) and (020) purely nuclear; (111) both.
TEST_F(MagneticKernel, MomentOfLaMnO3FromItsMeasuredPattern) {
  // counts of the ESD records: 2 theta = 3.00 + 0.05 i
  std::ifstream in(std::string(KORV_TEST_DATA_DIR) + "/LaMnO3_50k.gsas", std::ios::binary);
  ASSERT_TRUE(in.good());
  std::string line;
  std::getline(in, line);  // title
  std::getline(in, line);  // BANK 1 3296 660 CONST 300.00 5.00 0 0 ESD
  ASSERT_NE(line.find("CONST     300.00      5.00"), std::string::npos);
  std::vector<double> y;
  while (std::getline(in, line))
    for (size_t c = 0; c + 8 <= line.size() && c < 80; c += 16) y.push_back(std::stod(line.substr(c, 8)));
  ASSERT_GE(y.size(), 3296u);  // the last record is padded
  y.resize(3296);
  auto at = [&](double tth) { return static_cast<size_t>(std::lround((tth - 3.0) / 0.05)); };
  auto mean = [&](double lo, double hi) {
    double s = 0;
    int n = 0;
    for (size_t i = at(lo); i <= at(hi); ++i, ++n) s += y[i];
    return s / n;
  };
  // counts over the window above a straight background through two strips
  auto integrated = [&](double lo, double hi, double b1lo, double b1hi, double b2lo, double b2hi) {
    const double x1 = 0.5 * (b1lo + b1hi), x2 = 0.5 * (b2lo + b2hi), y1 = mean(b1lo, b1hi), y2 = mean(b2lo, b2hi);
    double s = 0;
    for (size_t i = at(lo); i <= at(hi); ++i) s += y[i] - (y1 + (y2 - y1) * (3.0 + 0.05 * i - x1) / (x2 - x1));
    return s;
  };
  const double lambda = 1.5403;
  auto lorentz = [&](const double h[3]) {
    const double th = std::asin(lambda * std::sqrt(stl2(h)));
    return 1.0 / (std::sin(th) * std::sin(2 * th));
  };
  // nuclear F: CIF positions, B = 8 pi^2 Uiso, every operator of Pnma
  struct Nuc {
    double r[3], b, U;
  } nuc[] = {{{0.04820, 0.25, -0.00784}, 0.824, 0.00216},
             {{0.0, 0.0, 0.5}, -0.373, 0.0023},
             {{0.48775, 0.25, 0.07436}, 0.5803, 0.00334},
             {{0.30530, 0.03865, 0.72484}, 0.5803, 0.00376}};
  auto fn2 = [&](const double h[3]) {
    // sum over the 8 operators; special positions are met twice: occupancy
    // multiplicity / 8
    const double occ[4] = {0.5, 0.5, 0.5, 1.0};
    cd F = 0;
    for (int j = 0; j < 4; ++j)
      for (const Op& op : Pnma_Ops) {
        double ph = 0;
        for (int i = 0; i < 3; ++i) {
          double ri = op.t[i];
          for (int k = 0; k < 3; ++k) ri += op.r[3 * i + k] * nuc[j].r[k];
          ph += h[i] * ri;
        }
        F += occ[j] * nuc[j].b * std::exp(-8 * M_PI * M_PI * nuc[j].U * stl2(h)) * std::polar(1.0, 2 * M_PI * ph);
      }
    return std::norm(F);
  };
  // magnetic |M_perp|^2 per Bohr magneton squared: A-type moments along a
  build(1, std::vector<Op>(Pnma_Ops, Pnma_Ops + 8), 1, {{0, 0, 0.5, 8 * M_PI * M_PI * 0.0023, 0.5, {1, 0, 0, 0, 0, 0}}});
  const double h010[3] = {0, 1, 0}, h101[3] = {1, 0, 1}, h020[3] = {0, 2, 0}, h111[3] = {1, 1, 1};
  const double fm010 = kernel(h010), fm111 = kernel(h111);
  EXPECT_NEAR(kernel(h101), 0.0, 1e-6);
  EXPECT_NEAR(kernel(h020), 0.0, 1e-6);
  EXPECT_NEAR(fn2(h010), 0.0, 1e-9);  // 0k0 with k odd is absent in Pnma
  const double obs010 = integrated(10.95, 12.05, 9.8, 10.6, 12.3, 13.1);
  // purely nuclear references: R = 2 L010 fm010 mu^2 / (m L FN^2)
  struct Ref {
    const char* name;
    const double* h;
    int mult;
    double lo, hi, b1lo, b1hi, b2lo, b2hi;
  } refs[] = {{"101", h101, 4, 21.85, 22.70, 20.9, 21.6, 23.8, 24.5},
              {"020", h020, 2, 22.75, 23.55, 20.9, 21.6, 23.8, 24.5}};
  double mus[2];
  for (int i = 0; i < 2; ++i) {
    const Ref& r = refs[i];
    const double obs = integrated(r.lo, r.hi, r.b1lo, r.b1hi, r.b2lo, r.b2hi);
    ASSERT_GT(obs, 0.0);
    const double R = obs010 / obs;
    mus[i] = std::sqrt(R * r.mult * lorentz(r.h) * fn2(r.h) / (2 * lorentz(h010) * fm010));
    std::printf("moment of Mn from (010) against (%s): %.2f Bohr magnetons\n", r.name, mus[i]);
    // published: about 3.7 - 3.9 Bohr magnetons (no absorption or
    // extinction correction here)
    EXPECT_GT(mus[i], 3.4) << r.name;
    EXPECT_LT(mus[i], 4.2) << r.name;
  }
  EXPECT_NEAR(mus[0], mus[1], 0.05 * mus[0]);
  // (111), nuclear and magnetic, against (010) with that moment
  const double mu2 = mus[0] * mus[1];
  const double obs111 = integrated(24.70, 25.65, 23.8, 24.5, 25.8, 26.5);
  const double want = 8 * lorentz(h111) * (fn2(h111) + fm111 * mu2) / (2 * lorentz(h010) * fm010 * mu2);
  std::printf("(111) / (010): observed %.3f, calculated %.3f\n", obs111 / obs010, want);
  EXPECT_NEAR(obs111 / obs010, want, 0.2 * want);
}

// One structure in two descriptions: the magnetic matrices of Pn'ma' with
// general complex moments, and the same moments as coefficients of the
// basis functions that those matrices make.  The kernels agree in |M_perp|^2
// and in the stored M, for k = 0 and for a k that is not equivalent to -k
// (where the imaginary coefficients multiply their functions by -i sigma).
TEST_F(MagneticKernel, BasisFunctionsDescribeTheSameStructure) {
  const std::vector<Mag_Atom> atoms = {{0.03, 0.07, 0.46, 0.3, 0.8, {1.2, -0.7, 2.1, 0.4, 0.9, -0.3}, 0.1},
                                       {0.27, 0.21, 0.11, 0.2, 1.0, {-0.8, 1.5, 0.6, 0.7, -0.2, 0.5}, 0.0}};
  const double k[3] = {0.31, 0, 0};
  struct Case {
    int nvk;
    double h[3];
  } cases[] = {{0, {1, 1, 0}}, {0, {0, 1, 2}}, {0, {2, 3, 1}}, {1, {1.31, 1, 0}}, {1, {0.31, 2, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nvk << " " << c.h[0] << c.h[1] << c.h[2]);
    build(1, std::vector<Op>(Pnma_Ops, Pnma_Ops + 8), 1, atoms, 0, c.nvk, k);
    Magnetic_Call_Options o;
    o.Ik = c.nvk;
    const float want = kernel(c.h, o);
    std::complex<float> M[3];
    for (int i = 0; i < 3; ++i) M[i] = Magnetic_Structure_Factor_Component(1, 1, i + 1);
    as_basis_functions();
    const float got = basis(c.h, o);
    EXPECT_GT(want, 1e-3f);
    EXPECT_NEAR(got, want, 1e-4f * want);
    for (int i = 0; i < 3; ++i) EXPECT_LT(std::abs(Magnetic_Structure_Factor_Component(1, 1, i + 1) - M[i]), 1e-5f) << i;
    // the opposite chirality reverses the imaginary parts of B, as the
    // general kernel's Minus reverses kappa
    if (c.nvk == 1) {
      // the imaginary moments become imaginary parts of the functions:
      // C4 .. C6 real, B = i M_s e_n for n = 4 .. 6
      auto imaginary_functions = [] {
        auto& ms = Job.Phases(1).Pcr.Magnetic_Symmetry;
        Job.Phases(1).Real_Imag_Ind = korv::Vec<int, 12>{};
        ms.MagMat = -1;
        ms.Bas_Imag.assign(ms.Bas_Real.size(), 0.0f);
        for (size_t e = 0; e < ms.Bas_Real.size(); ++e)
          if (e % 18 >= 9) std::swap(ms.Bas_Real[e], ms.Bas_Imag[e]);
        return Set_Magnetic_Kernel_Phase(1, 1.0f, 1, false);
      };
      ASSERT_TRUE(imaginary_functions());
      EXPECT_NEAR(basis(c.h, o), want, 1e-4f * want);  // -i tau BASI = -i sigma M_s e_n
      Magnetic_Call_Options m = o;
      m.Minus = true;
      build(1, std::vector<Op>(Pnma_Ops, Pnma_Ops + 8), 1, atoms, 0, c.nvk, k);
      const float want_minus = kernel(c.h, m);
      as_basis_functions();
      ASSERT_TRUE(imaginary_functions());
      EXPECT_NEAR(basis(c.h, m), want_minus, 1e-4f * want_minus);
    }
  }
  // A-type LaMnO3 by one basis function (A_x): F_M(010) = 4 p f m, so
  // |M_perp|^2 = (4 p f m)^2 by hand, and (100) gives 0.
  build(1, std::vector<Op>(Pnma_Ops, Pnma_Ops + 8), 1, {{0, 0, 0.5, 0.0, 0.5, {3.87, 0, 0, 0, 0, 0}}});
  as_basis_functions();
  const double h010[3] = {0, 1, 0}, h100[3] = {1, 0, 0};
  const double f = mn3_j0(stl2(h010));
  EXPECT_NEAR(basis(h010), std::pow(4 * P_mag * f * 3.87, 2), 1e-4);
  EXPECT_NEAR(basis(h100), 0.0, 1e-6);
}

// Derivatives of the basis kernel against central differences: positions,
// Biso, Occ (also at Occ = 0), C1 .. C9 (C7 .. C9 in slots 13 .. 15),
// MagPh; multipliers 1, -1 and 0.5; k = 0 and an incommensurate k.
TEST_F(MagneticKernel, BasisDerivativesMatchCentralDifferences) {
  const double k[3] = {0.31, 0, 0};
  struct Case {
    const char* name;
    int nvk;
    double h[3];
  } cases[] = {{"k = 0", 0, {1, 2, 1}}, {"incommensurate k", 1, {1.31, 1, 0}}};
  struct Value {
    int atom, slot;
    float mult, step;
  } values[] = {{1, 1, 1.0f, 1e-3f},  {1, 2, -1.0f, 1e-3f}, {2, 3, 0.5f, 1e-3f},  {1, 4, 1.0f, 1e-2f},
                {2, 5, 1.0f, 1e-3f},  {3, 5, 1.0f, 1e-3f},  {1, 6, 1.0f, 1e-3f},  {2, 7, -1.0f, 1e-3f},
                {1, 8, 0.5f, 1e-3f},  {1, 9, 1.0f, 1e-3f},  {2, 10, 1.0f, 1e-3f}, {1, 12, 1.0f, 1e-3f},
                {1, 13, -0.5f, 1e-3f}, {2, 14, 1.0f, 1e-3f}, {1, 15, 1.0f, 1e-3f}};
  const int nv = static_cast<int>(std::size(values));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Mag_Atom> atoms = {{0.03, 0.07, 0.46, 0.3, 0.5, {1.2, -0.7, 2.1, 0.4, 0.9, -0.3}, 0.12},
                                   {0.27, 0.21, 0.11, 0.5, 1.0, {-0.8, 1.5, 0.6, 0.7, -0.2, 0.5}, 0.0},
                                   {0.41, 0.33, 0.72, 0.4, 0.0, {0.9, 0.4, -1.1, 0, 0, 0}, 0.0}};
    build(1, std::vector<Op>(Pnma_Ops, Pnma_Ops + 8), 1, atoms, nv, c.nvk, k);
    as_basis_functions();
    // nine functions: 7 .. 9 repeat 1 .. 3, their coefficients in slots 13 .. 15
    auto& ph = Job.Phases(1);
    auto& ms = ph.Pcr.Magnetic_Symmetry;
    const int n_ops = ms.N_Ops;
    std::vector<float> b9(static_cast<size_t>(27 * n_ops), 0.0f);
    for (int o = 0; o < n_ops; ++o)
      for (int e = 0; e < 27; ++e) b9[27 * o + e] = ms.Bas_Real[18 * o + (e % 18)];
    ms.Bas_Real = b9;
    ph.N_Bas = 9;
    ph.Real_Imag_Ind(8) = 1;
    ASSERT_TRUE(Set_Magnetic_Kernel_Phase(1, 1.0f, 1, false));
    for (int a = 1; a <= 3; ++a) {
      Job.Atoms(a).Values(13) = 0.4f;
      Job.Atoms(a).Values(14) = 0.3f * a;
      Job.Atoms(a).Values(15) = -0.2f;
    }
    int n = 0;
    for (const Value& v : values) {
      auto& at = Job.Atoms(v.atom);
      at.Numbers(v.slot) = ++n;
      at.Codes(v.slot) = v.mult;
    }
    Magnetic_Call_Options o;
    o.Ik = c.nvk;
    Run_Arrays.Param.DERIV = korv::Array1<float>(nv, 0.0f);
    const double fc2 = basis(c.h, o);
    ASSERT_GT(fc2, 1e-2);
    const auto D = Run_Arrays.Param.DERIV;
    Run_Arrays.Param.N_Refined = 0;
    n = 0;
    for (const Value& v : values) {
      ++n;
      auto& val = Job.Atoms(v.atom).Values(v.slot);
      const float keep = val;
      val = keep + v.step;
      const double up = basis(c.h, o), xu = val;
      val = keep - v.step;
      const double dn = basis(c.h, o), xd = val;
      val = keep;
      const double num = (up - dn) / (xu - xd) * v.mult;
      EXPECT_NEAR(D(n), num, 1e-3 * std::fabs(num) + 2e-4 * fc2) << "atom " << v.atom << " slot " << v.slot;
    }
    Run_Arrays.Param.N_Refined = nv;
  }
}

// Counts the basis kernel refuses: no functions, a set beyond the phase's,
// a vector number beyond the phase's; a Cen 2 phase keeps the real parts.
TEST_F(MagneticKernel, BasisKernelCountsAndCentricPhases) {
  build(1, std::vector<Op>(Pnma_Ops, Pnma_Ops + 4), 1, {{0.03, 0.07, 0.46, 0.3, 1.0, {1.2, -0.7, 2.1, 0.4, 0.9, -0.3}}});
  as_basis_functions();
  const double h[3] = {1, 2, 1};
  const float acentric = basis(h);
  EXPECT_GT(acentric, 0.0f);
  Job.Phases(1).Cen = 2;
  const float centric = basis(h);
  // only the real parts of F: |Re F_perp|^2
  std::complex<float> M[3];
  for (int i = 0; i < 3; ++i) M[i] = Magnetic_Structure_Factor_Component(1, 1, i + 1);
  const double q[3] = {h[0] / A, h[1] / B, h[2] / C};
  const double qq = q[0] * q[0] + q[1] * q[1] + q[2] * q[2];
  const double eM = (q[0] * M[0].real() + q[1] * M[1].real() + q[2] * M[2].real()) / std::sqrt(qq);
  double re2 = 0;
  for (int i = 0; i < 3; ++i) re2 += std::pow(M[i].real() - q[i] / std::sqrt(qq) * eM, 2);
  EXPECT_NEAR(centric, re2, 1e-4 * re2 + 1e-7);
  Job.Phases(1).Cen = 1;
  Magnetic_Call_Options o;
  o.Ik = 1;  // no propagation vector
  EXPECT_EQ(basis(h, o), 0.0f);
  Job.Atoms(1).Mag = 2;  // one set only
  EXPECT_EQ(basis(h), 0.0f);
  Job.Atoms(1).Mag = 1;
  Job.Phases(1).N_Bas = 10;  // more than an atom holds
  EXPECT_FALSE(Set_Magnetic_Kernel_Phase(1, 1.0f, 1, false));
  EXPECT_EQ(basis(h), 0.0f);
}

// Unit vectors of a helix: u = Rz(Phi) Ry(Theta) Rz(Chi) x, v the same of
// y (Euler angles z-y-z; the axis is Rz(Phi) Ry(Theta) z).
void helix_vectors(double chi, double phi, double theta, double u[3], double v[3]) {
  const double d = M_PI / 180.0;
  auto rz = [](double a, const double x[3], double y[3]) {
    y[0] = std::cos(a) * x[0] - std::sin(a) * x[1], y[1] = std::sin(a) * x[0] + std::cos(a) * x[1], y[2] = x[2];
  };
  auto ry = [](double a, const double x[3], double y[3]) {
    y[0] = std::cos(a) * x[0] + std::sin(a) * x[2], y[1] = x[1], y[2] = -std::sin(a) * x[0] + std::cos(a) * x[2];
  };
  const double ex[3] = {1, 0, 0}, ey[3] = {0, 1, 0};
  double t1[3], t2[3];
  rz(chi * d, ex, t1), ry(theta * d, t1, t2), rz(phi * d, t2, u);
  rz(chi * d, ey, t1), ry(theta * d, t1, t2), rz(phi * d, t2, v);
}

// The multi-helical description against the same moments as components:
// R = Mr u, I = Mi v (an orthorhombic cell: components along a, b, c are
// Cartesian), the general kernel with the helical flag 1 (half of each
// component for a k not equivalent to -k).  Without a propagation vector
// the helix keeps its factor 1/2 (a quarter of the intensity).
TEST_F(MagneticKernel, HelicesAgreeWithTheirComponents) {
  const double k[3] = {0.31, 0, 0};
  struct Helix {
    double x, y, z, mr, mi, chi, phi, theta, magph;
  } helices[] = {{0.03, 0.07, 0.46, 3.0, 2.0, 20, 40, 70, 0.1}, {0.27, 0.21, 0.11, 1.5, 1.5, -35, 110, 25, 0.0}};
  struct Case {
    int nvk;
    double h[3];
    bool minus;
  } cases[] = {{1, {1.31, 1, 0}, false}, {1, {0.31, 2, 1}, false}, {1, {2.31, 0, 1}, true}, {0, {1, 2, 1}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nvk << " " << c.h[0] << c.h[1] << c.h[2] << " " << c.minus);
    std::vector<Mag_Atom> comp, hel;
    for (const Helix& x : helices) {
      double u[3], v[3];
      helix_vectors(x.chi, x.phi, x.theta, u, v);
      comp.push_back({x.x, x.y, x.z, 0.3, 1.0, {x.mr * u[0], x.mr * u[1], x.mr * u[2], x.mi * v[0], x.mi * v[1], x.mi * v[2]}, x.magph});
      hel.push_back({x.x, x.y, x.z, 0.3, 1.0, {x.mr, x.mi, x.chi, x.phi, x.theta, 0}, x.magph});
    }
    Magnetic_Call_Options o;
    o.Ik = c.nvk;
    o.Minus = c.minus;
    build(1, std::vector<Op>(Pnma_Ops, Pnma_Ops + 8), 1, comp, 0, c.nvk, k);
    Job.Phases(1).Hel = 1;
    const float want = kernel(c.h, o) * (c.nvk == 0 ? 0.25f : 1.0f);
    build(1, std::vector<Op>(Pnma_Ops, Pnma_Ops + 8), 1, hel, 0, c.nvk, k);
    Job.Phases(1).Hel = 2;
    Clear_Moments_Built();
    float got = -1.0f;
    Kernel_Call kc;
    kc.Nsym = 8, kc.Nat = 2, kc.Cen = 1;
    kc.Hvec = korv::Vec3f{{float(c.h[0]), float(c.h[1]), float(c.h[2])}};
    kc.Stl2 = float(stl2(c.h));
    Struct_Factor_Helical(kc, got, o);
    EXPECT_GT(want, 1e-3f);
    EXPECT_NEAR(got, want, 1e-4f * want);
  }
  // a phase that is not multi-helical gets nothing from this entry
  Job.Phases(1).Hel = 0;
  float none = -1.0f;
  Kernel_Call kc;
  kc.Nat = 2, kc.Nsym = 8;
  kc.Hvec = korv::Vec3f{{1, 1, 0}};
  kc.Stl2 = 0.02f;
  Struct_Factor_Helical(kc, none);
  EXPECT_EQ(none, 0.0f);
}

// A helix (Jbt 10) in P n m a whose inversion carries time reversal, given
// by the group's four operators and the time-reversal signs, scatters as
// the same helix given by the eight operators and their magnetic matrices
// (one half of each helix component, summed over the eight operators).
TEST_F(MagneticKernel, HelixOfATimeReversalGroupAsItsListedForm) {
  const double k[3] = {0.31, 0, 0};
  const Mag_Atom mn{0.03, 0.07, 0.46, 0.3, 1.0, {3.0, 2.0, 20, 40, 70, 0}, 0.1};
  const double hs[][3] = {{1.31, 1, 0}, {0.31, 2, 1}, {2.31, 0, 1}, {0.69, 1, 1}};
  std::vector<Op> ops(Pnma_Ops, Pnma_Ops + 8);
  for (int o = 4; o < 8; ++o)
    for (int e = 0; e < 9; ++e) ops[o].m[e] = -ops[o].m[e];
  build(10, ops, 1, {mn}, 0, 1, k);
  Job.Phases(1).Hel = 2;
  Magnetic_Call_Options opt;
  opt.Ik = 1;
  auto helix = [&](const double h[3], int nsym, int cen) {
    Kernel_Call kc;
    kc.Nsym = nsym, kc.Nat = 1, kc.Cen = cen;
    kc.Hvec = korv::Vec3f{{float(h[0]), float(h[1]), float(h[2])}};
    kc.Stl2 = float(stl2(h));
    float fc2 = -1.0f;
    Clear_Moments_Built();
    Struct_Factor_Helical(kc, fc2, opt);
    return fc2;
  };
  std::vector<float> want;
  for (const auto& h : hs) want.push_back(helix(h, 8, 1));
  ASSERT_NO_FATAL_FAILURE(time_reversal_form(ops, -1));
  const int nred = Job.Phases(1).Nsym;
  for (size_t r = 0; r < std::size(hs); ++r) {
    SCOPED_TRACE(testing::Message() << hs[r][0] << " " << hs[r][1] << hs[r][2]);
    EXPECT_GT(want[r], 1e-3f);
    EXPECT_NEAR(helix(hs[r], nred, 2), want[r], 1e-4f * want[r]);
  }
}

// A circular helix (Mr = Mi = m) of one atom: a satellite gives
// |M_perp|^2 = (p f m)^2 (1 + A^2) / 4, A the cosine between Q and the
// helix axis (1/2 along the axis, 1/4 normal to it); a sinusoid (Mi = 0)
// along u gives (p f m)^2 (1 - (e.u)^2) / 4.
TEST_F(MagneticKernel, CircularHelixByHand) {
  const double k[3] = {0.2, 0, 0};
  struct Case {
    double theta, phi, mi;
    double h[3];
  } cases[] = {{90, 0, 3, {0.2, 0, 0}}, {90, 0, 3, {0.2, 1, 0}}, {90, 0, 3, {1.2, 1, 1}},
               {0, 0, 3, {0.2, 1, 0}},  {0, 0, 0, {0.2, 1, 0}}, {0, 0, 0, {1.2, 0, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.theta << " " << c.mi << " " << c.h[0] << c.h[1] << c.h[2]);
    build(1, {Identity}, 1, {{0, 0, 0, 0, 1.0, {3, c.mi, 0, c.phi, c.theta, 0}}}, 0, 1, k);
    Job.Phases(1).Hel = 2;
    Magnetic_Call_Options o;
    o.Ik = 1;
    const double q[3] = {c.h[0] / A, c.h[1] / B, c.h[2] / C};
    const double qn = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    double u[3], v[3];
    helix_vectors(0, c.phi, c.theta, u, v);
    const double axis[3] = {std::sin(c.theta * M_PI / 180) * std::cos(c.phi * M_PI / 180),
                            std::sin(c.theta * M_PI / 180) * std::sin(c.phi * M_PI / 180), std::cos(c.theta * M_PI / 180)};
    const double Ac = (q[0] * axis[0] + q[1] * axis[1] + q[2] * axis[2]) / qn;
    const double eu = (q[0] * u[0] + q[1] * u[1] + q[2] * u[2]) / qn;
    const double pfm2 = std::pow(P_mag * mn3_j0(stl2(c.h)) * 3.0, 2);
    const double want = c.mi > 0 ? pfm2 * (1 + Ac * Ac) / 4 : pfm2 * (1 - eu * eu) / 4;
    Clear_Moments_Built();
    Kernel_Call kc;
    kc.Nsym = 1, kc.Nat = 1, kc.Cen = 1;
    kc.Hvec = korv::Vec3f{{float(c.h[0]), float(c.h[1]), float(c.h[2])}};
    kc.Stl2 = float(stl2(c.h));
    float got = -1.0f;
    Struct_Factor_Helical(kc, got, o);
    EXPECT_NEAR(got, want, 1e-4 * want + 1e-7);
  }
}

// Derivatives of the helix against central differences: positions, Biso,
// Occ, Mr, Mi, Chi, Phi, Theta, MagPh with multipliers 1, -1, 0.5; slot 11
// is not used and adds nothing though it carries a code.
TEST_F(MagneticKernel, HelixDerivativesMatchCentralDifferences) {
  const double k[3] = {0.31, 0, 0};
  const std::vector<Mag_Atom> atoms = {{0.03, 0.07, 0.46, 0.3, 0.5, {3.0, 2.0, 20, 40, 70, 0.4}, 0.12},
                                       {0.27, 0.21, 0.11, 0.5, 1.0, {1.5, 0.0, -35, 110, 25, 0}, 0.0}};
  struct Value {
    int atom, slot;
    float mult, step;
  } values[] = {{1, 1, 1.0f, 1e-3f}, {2, 2, -1.0f, 1e-3f}, {1, 3, 0.5f, 1e-3f}, {1, 4, 1.0f, 1e-2f},
                {2, 5, 1.0f, 1e-3f}, {1, 6, 1.0f, 1e-3f},  {1, 7, -1.0f, 1e-3f}, {2, 7, 1.0f, 1e-3f},
                {1, 8, 0.5f, 1e-1f}, {2, 9, 1.0f, 1e-1f},  {1, 10, 1.0f, 1e-1f}, {1, 12, 1.0f, 1e-3f},
                {1, 11, 1.0f, 1e-3f}};
  const int nv = static_cast<int>(std::size(values));
  const double h[3] = {1.31, 1, 0};
  build(1, std::vector<Op>(Pnma_Ops, Pnma_Ops + 8), 1, atoms, nv, 1, k);
  Job.Phases(1).Hel = 2;
  int n = 0;
  for (const Value& v : values) {
    Job.Atoms(v.atom).Numbers(v.slot) = ++n;
    Job.Atoms(v.atom).Codes(v.slot) = v.mult;
  }
  Magnetic_Call_Options o;
  o.Ik = 1;
  Run_Arrays.Param.DERIV = korv::Array1<float>(nv, 0.0f);
  const double fc2 = kernel(h, o);
  ASSERT_GT(fc2, 1e-2);
  const auto D = Run_Arrays.Param.DERIV;
  Run_Arrays.Param.N_Refined = 0;
  n = 0;
  for (const Value& v : values) {
    ++n;
    auto& val = Job.Atoms(v.atom).Values(v.slot);
    const float keep = val;
    val = keep + v.step;
    const double up = kernel(h, o), xu = val;
    val = keep - v.step;
    const double dn = kernel(h, o), xd = val;
    val = keep;
    const double num = (up - dn) / (xu - xd) * v.mult;
    EXPECT_NEAR(D(n), num, 1e-3 * std::fabs(num) + 2e-4 * fc2) << "atom " << v.atom << " slot " << v.slot;
    if (v.slot == 11) {
      EXPECT_EQ(D(n), 0.0f);
    }
  }
}

// The conical kernel; fresh: its cone axis taken anew from the atoms (the
// moments cleared first, as a cycle does).
float conical(const double h[3], const int hint[3], int ik, bool fresh = true) {
  if (fresh) Clear_Moments_Built();
  Kernel_Call c;
  c.Nat = Job.Phases(1).Nat;
  c.Hvec = korv::Vec3f{{float(h[0]), float(h[1]), float(h[2])}};
  c.Stl2 = float(stl2(h));
  float fc2 = -1.0f;
  Struct_Factor_Conical(c, hint, fc2, ik);
  return fc2;
}

// One atom on a cone about c (ThetaAx 0) of half-angle Phic: the axial
// part m cos(Phic) scatters at the fundamentals with |1 - A^2| (0 along the
// axis), the rotating part m sin(Phic) at the satellites with (1 + A^2)/4
// (1/2 along the axis, 1/4 normal to it); Phic 90 leaves no fundamental,
// Phic 0 no satellite.
TEST_F(MagneticKernel, ConicalSpiralByHand) {
  const double kc[3] = {0, 0, 0.2}, ka[3] = {0.2, 0, 0};
  struct Case {
    const char* name;
    double phic;
    const double* k;  // null: fundamental
    double h[3];
    int hint[3];
    double B;  // orientation factor by hand
  } cases[] = {{"fundamental along the axis", 30, nullptr, {0, 0, 1}, {0, 0, 1}, 0.0},
               {"fundamental normal to it", 30, nullptr, {1, 0, 0}, {1, 0, 0}, 1.0},
               {"fundamental at 45-ish", 30, nullptr, {0, 1, 1}, {0, 1, 1}, -1},
               {"satellite normal to the axis", 30, ka, {1.2, 0, 0}, {1, 0, 0}, 0.25},
               {"satellite along the axis", 30, kc, {0, 0, 1.2}, {0, 0, 1}, 0.5},
               {"satellite, general Q", 50, ka, {1.2, 1, 1}, {1, 1, 1}, -1},
               {"no fundamental at 90", 90, nullptr, {1, 0, 0}, {1, 0, 0}, 0.0},
               {"no satellite at 0", 0, ka, {1.2, 0, 0}, {1, 0, 0}, 0.0}};
  const double m = 3.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build(5, {Identity}, 1, {{0, 0, 0, 0.2, 1.0, {m, c.phic, 0.3, 0, 0, 0}}}, 0, c.k ? 1 : 0, c.k ? c.k : kc);
    const double q2 = c.h[0] * c.h[0] / (A * A) + c.h[1] * c.h[1] / (B * B) + c.h[2] * c.h[2] / (C * C);
    const double Ac = c.h[2] / C / std::sqrt(q2);
    double Bh = c.B;
    if (Bh < 0) Bh = c.k ? (1 + Ac * Ac) / 4 : std::fabs(1 - Ac * Ac);
    const double F = c.k ? std::sin(c.phic * M_PI / 180) : std::cos(c.phic * M_PI / 180);
    const double want = Bh * std::pow(P_mag * mn3_j0(stl2(c.h)) * std::exp(-0.2 * stl2(c.h)) * F * m, 2);
    EXPECT_NEAR(conical(c.h, c.hint, c.k ? 1 : 0), want, 1e-4 * want + 1e-6);  // 1 - A^2 in single precision
  }
}

// The cone axis is kept from the first call after the moments were cleared:
// a change of PhiAx or ThetaAx of the first atom counts from the next
// clear, and then gives what a phase built with the new angles gives.
TEST_F(MagneticKernel, ConeAxisIsKeptUntilTheMomentsAreCleared) {
  const double k[3] = {0.31, 0, 0};
  const double h[3] = {1.31, 1, 1};
  const int hint[3] = {1, 1, 1};
  auto atoms = [](double phiax, double thetaax) {
    return std::vector<Mag_Atom>{{0.03, 0.07, 0.46, 0.3, 1.0, {3.0, 35, 0.15, phiax, thetaax, 0}}};
  };
  build(5, {Identity}, 1, atoms(0, 20), 0, 1, k);
  const float first = conical(h, hint, 1);
  const float tilted_fresh = [&] {
    build(5, {Identity}, 1, atoms(70, 80), 0, 1, k);
    return conical(h, hint, 1);
  }();
  ASSERT_GT(std::fabs(tilted_fresh - first), 0.01f * first);
  build(5, {Identity}, 1, atoms(0, 20), 0, 1, k);
  EXPECT_EQ(conical(h, hint, 1), first);
  Job.Atoms(1).Values(9) = 70.0f;
  Job.Atoms(1).Values(10) = 80.0f;
  EXPECT_EQ(conical(h, hint, 1, false), first);  // the axis of the first call
  Clear_Moments_Built(1);
  EXPECT_EQ(conical(h, hint, 1, false), tilted_fresh);
}

// The satellites of a flat spiral (Phic 90) of two atoms equal the general
// kernel's for R = m u, I = m v (u, v normal to the cone axis, k not
// equivalent to -k), with the spiral phase of each atom less k.x (the
// conical phase leaves the propagation vector out).
TEST_F(MagneticKernel, FlatSpiralAgreesWithTheGeneralKernel) {
  const double k[3] = {0.31, 0, 0};
  const double phiax = 30, thetaax = 60;
  double u[3], v[3];
  helix_vectors(0, phiax, thetaax, u, v);
  struct Atom {
    double x, y, z, occ, m, phase;
  } atoms[] = {{0.03, 0.07, 0.46, 1.0, 3.0, 0.15}, {0.27, 0.21, 0.11, 0.6, 2.0, 0.4}};
  struct Case {
    double h[3];
    int hint[3];
  } cases[] = {{{1.31, 1, 0}, {1, 1, 0}}, {{0.31, 2, 1}, {0, 2, 1}}, {{2.31, 0, 3}, {2, 0, 3}}};
  std::vector<Mag_Atom> gen, cone;
  for (const Atom& a : atoms) {
    gen.push_back({a.x, a.y, a.z, 0.3, a.occ, {a.m * u[0], a.m * u[1], a.m * u[2], a.m * v[0], a.m * v[1], a.m * v[2]},
                   a.phase - k[0] * a.x});
    cone.push_back({a.x, a.y, a.z, 0.3, a.occ, {a.m, 90, a.phase, phiax, thetaax, 0}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.h[0] << c.h[1] << c.h[2]);
    build(1, {Identity}, 1, gen, 0, 1, k);
    Magnetic_Call_Options o;
    o.Ik = 1;
    const float want = kernel(c.h, o);
    build(5, {Identity}, 1, cone, 0, 1, k);
    EXPECT_GT(want, 1e-3f);
    EXPECT_NEAR(conical(c.h, c.hint, 1), want, 1e-4f * want);
  }
}

// Derivatives of the conical kernel against central differences, for a
// satellite and a fundamental: slots 1 .. 8 of three atoms (one with Occ 0,
// one with Mom 0), the axis angles of the first; the second atom's axis
// slots are not read.
TEST_F(MagneticKernel, ConicalDerivativesMatchCentralDifferences) {
  const double k[3] = {0.31, 0, 0};
  struct Case {
    const char* name;
    int ik;
    double h[3];
    int hint[3];
  } cases[] = {{"satellite", 1, {1.31, 1, 1}, {1, 1, 1}}, {"fundamental", 0, {1, 2, 1}, {1, 2, 1}}};
  struct Value {
    int atom, slot;
    float mult, step;
  } values[] = {{1, 1, 1.0f, 1e-3f}, {2, 2, -1.0f, 1e-3f}, {1, 3, 0.5f, 1e-3f}, {1, 4, 1.0f, 1e-2f},
                {1, 5, 1.0f, 1e-3f}, {2, 5, 1.0f, 1e-3f},  {1, 6, -1.0f, 1e-3f}, {2, 6, 1.0f, 1e-3f},
                {1, 7, 0.5f, 1e-1f}, {2, 8, 1.0f, 1e-3f},  {1, 9, 1.0f, 1e-1f},  {1, 10, -1.0f, 1e-1f},
                {2, 9, 1.0f, 1e-1f}, {3, 6, 1.0f, 1e-3f}};
  const int nv = static_cast<int>(std::size(values));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build(5, {Identity}, 1,
          {{0.03, 0.07, 0.46, 0.3, 0.8, {3.0, 35, 0.15, 30, 60, 0}}, {0.27, 0.21, 0.11, 0.5, 0.0, {2.0, 50, 0.4, 0, 0, 0}},
           {0.41, 0.33, 0.72, 0.4, 1.0, {0.0, 40, 0.7, 0, 0, 0}}},
          nv, 1, k);
    // atom 2 carries Occ 0, atom 3 Mom 0: their derivatives are products
    int n = 0;
    for (const Value& v : values) {
      Job.Atoms(v.atom).Numbers(v.slot) = ++n;
      Job.Atoms(v.atom).Codes(v.slot) = v.mult;
    }
    Run_Arrays.Param.DERIV = korv::Array1<float>(nv, 0.0f);
    const double fc2 = conical(c.h, c.hint, c.ik);
    ASSERT_GT(fc2, 1e-3);
    const auto D = Run_Arrays.Param.DERIV;
    Run_Arrays.Param.N_Refined = 0;
    n = 0;
    for (const Value& v : values) {
      ++n;
      auto& val = Job.Atoms(v.atom).Values(v.slot);
      const float keep = val;
      val = keep + v.step;
      const double up = conical(c.h, c.hint, c.ik), xu = val;
      val = keep - v.step;
      const double dn = conical(c.h, c.hint, c.ik), xd = val;
      val = keep;
      const double num = (up - dn) / (xu - xd) * v.mult;
      EXPECT_NEAR(D(n), num, 1e-3 * std::fabs(num) + 2e-4 * fc2) << "atom " << v.atom << " slot " << v.slot;
      if (v.atom == 2 && v.slot == 9) {
        EXPECT_EQ(D(n), 0.0f);
      }
    }
    // Occ 0 of atom 2 and Mom 0 of atom 3 still give nonzero slopes
    EXPECT_NE(D(6), 0.0f);
    EXPECT_NE(D(14), 0.0f);
    Run_Arrays.Param.N_Refined = nv;
  }
}

// A helix's working moments are formed with the cell of each pattern, and
// a second pattern with another cell does not reuse the first one's.
TEST_F(MagneticKernel, HelixMomentsFollowEachPatternsCell) {
  const double k[3] = {0.31, 0, 0};
  build(1, {Identity}, 1, {{0, 0, 0, 0, 1.0, {3, 2, 20, 40, 70, 0}}}, 0, 1, k);
  Job.Phases(1).Hel = 2;
  ASSERT_TRUE(Ensure_Pattern_Slots(Job, 2));
  auto& cp2 = Job.Patterns(2).Phase(1).Cell_Par;
  cp2 = Job.Patterns(1).Phase(1).Cell_Par;
  cp2(4) = 100.0f;
  Begin_Pattern_Species(2);
  Species.Species_Count(2) = 1;
  for (int w = 0; w < 7; ++w) Species.Species_Coeff(w + 1, 1, 2) = float(Mn3_j0[w]);
  Species.Atom_Magnetic_Species(1, 2) = 1;
  Kernel_Call c;
  c.Nsym = 1;
  c.Nat = 1;
  c.Hvec = korv::Vec3f{{1.31f, 1, 1}};
  c.Stl2 = 0.03f;
  Magnetic_Call_Options o;
  o.Ik = 1;
  auto call = [&](int p) {
    c.Ipat = p;
    float f = 0;
    Struct_Factor_Helical(c, f, o);
    return f;
  };
  Clear_Moments_Built();
  const float p2 = call(2), p1 = call(1);
  EXPECT_GT(std::fabs(p1 - p2), 1e-3f * p1);
  Clear_Moments_Built();
  EXPECT_EQ(call(1), p1);  // the same whichever pattern comes first
  EXPECT_EQ(call(2), p2);
}

// Through the profile engine's entry: basis functions (Isy -2), a helix
// (Hel 2) and a conical spiral (Jbt 5, its integer indices taken from h + k
// less the reflection's vector) reach their kernels, and the magnetic part
// is kept in Mag_Int.
TEST_F(MagneticKernel, ProfileEntryTakesEveryMagneticDescription) {
  const double k[3] = {0.61, 0, 0};  // h + k rounds away from h
  const double h[3] = {1.61, 1, 0};
  const korv::Vec3f hv{{1.61f, 1, 0}};
  auto allocate = [] {
    Run_Dimensions.NPATT = 1;
    Run_Dimensions.MaxPOINT = 10;
    Run_Dimensions.MaxREFLX = 10;
    Run_Dimensions.MaxPARAM = 4;
    Run_Dimensions.MaxOVERL = 10;
    return Allocate_Run_Arrays(Job);
  };
  const Mag_Atom at{0.03, 0.07, 0.46, 0.3, 1.0, {1.2, -0.7, 2.1, 0.4, 0.9, -0.3}, 0.1};
  struct Case {
    const char* name;
    int jbt, hel;
    bool basis;
  } cases[] = {{"basis functions", 1, 0, true}, {"helix", 1, 2, false}, {"conical spiral", 5, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build(c.jbt, std::vector<Op>(Pnma_Ops, Pnma_Ops + (c.jbt == 5 ? 1 : 8)), 1, {at}, 0, 1, k);
    Job.Phases(1).Hel = c.hel;
    if (c.basis) as_basis_functions();
    if (c.jbt == 5) Job.Atoms(1).Values(7) = 40.0f;  // the cone's half-angle
    ASSERT_TRUE(allocate());
    Run_Arrays.IHKL(2, 1) = 1;
    Magnetic_Call_Options o;
    o.Ik = 1;
    float want = 0.0f;
    if (c.basis) {
      want = basis(h, o);
    } else if (c.hel == 2) {
      want = kernel(h, o);
    } else {
      const int hint[3] = {1, 1, 0};
      want = conical(h, hint, 1);
    }
    ASSERT_GT(want, 1e-4f);
    Clear_Moments_Built();
    const float got = Reflection_F2_By_Kernel(1, 2, 1, hv, float(stl2(h)), 1);
    EXPECT_NEAR(got, want, 1e-5f * want);
    EXPECT_NEAR(Run_Arrays.Mag_Int(2, 1), want, 1e-5f * want);
    Deallocate_Run_Arrays();
  }
}

// A modulated phase (Jbt 15) whose second vector carries only the magnetic
// modulation: at a satellite of that vector the profile entry gives the
// magnetic kernel's intensity alone, since the displaced structure,
// periodic in the supercell of the displacive vector, has no Fourier
// component there (the modulated kernel, which leaves a magnetic vector out
// of its supercell, would put the nuclear F of h + k there).  A satellite of
// the displacive vector keeps the modulated kernel's value and no magnetic
// part.
TEST_F(MagneticKernel, MagneticSatelliteOfAModulatedPhaseHasNoNuclearPart) {
  const double k[6] = {0.5, 0, 0, 0.31, 0, 0};  // displacive (N = 2), magnetic
  const Mag_Atom at{0.03, 0.07, 0.46, 0.3, 1.0, {1.2, -0.7, 2.1, 0.4, 0.9, -0.3}, 0.1};
  build(15, {Identity}, 1, {at}, 0, 2, k);
  auto& ph = Job.Phases(1);
  ph.SpG = korv::test::space_group("P 1");
  Set_Crystal_Kernel_Phase(1, 1, 1.0f, 1, false);
  ph.Magnetic_K_Flag(2) = 1;
  ph.Modulation_K_Flag(0) = ph.Modulation_K_Flag(1) = 1;
  ph.DepMat = 1;
  ph.Pcr.Magnetic_Symmetry.Dep_Rot_Index.assign(8, 1);
  ph.Pcr.Magnetic_Symmetry.Dep_Phase.assign(8, 0.0f);
  auto& mn = Job.Atoms(1);
  mn.Vek = 2;
  mn.Nki = 1;
  mn.Dep(1) = 1;
  mn.Dvek(1) = 1;
  mn.Values(19) = 0.15f;  // a cosine wave of 0.15 A along a
  Species.Species_Count(1) = 2;
  Species.Species_Fp(2, 1) = -0.373f;  // Mn, 10^-12 cm
  Species.Atom_Species(1, 1) = 2;
  ASSERT_NO_FATAL_FAILURE(small_job_test::Allocate_Job_Run_Arrays(
      {.max_points = 10, .max_reflections = 10, .max_params = 4, .max_overlap = 10}));
  auto call = [](const double h[3], int u) {
    Kernel_Call c;
    c.Ipat = 1;
    c.Iref = u;
    c.Iph = 1;
    c.Nsym = 1;
    c.Nat = 1;
    c.Cen = 1;
    c.Hvec = korv::Vec3f{{float(h[0]), float(h[1]), float(h[2])}};
    c.Stl2 = float(stl2(h));
    return c;
  };
  // the magnetic satellite
  const double hm[3] = {1.31, 1, 0};
  Run_Arrays.IHKL(2, 1) = 2;
  Magnetic_Call_Options o;
  o.Ik = 2;
  const float magnetic = kernel(hm, o);
  ASSERT_GT(magnetic, 1e-3f);
  float nuclear_there = 0.0f;
  Struct_Factor_Modulated(call(hm, 2), nuclear_there);
  EXPECT_GT(nuclear_there, 1e-3f);  // what the kernel alone would add
  Clear_Moments_Built();
  EXPECT_NEAR(Reflection_F2_By_Kernel(1, 2, 1, call(hm, 2).Hvec, float(stl2(hm)), 2), magnetic, 1e-5f * magnetic);
  EXPECT_NEAR(Run_Arrays.Mag_Int(2, 1), magnetic, 1e-5f * magnetic);
  EXPECT_EQ(Run_Arrays.ASFA(2, 1), 0.0f);
  EXPECT_EQ(Run_Arrays.BSFA(2, 1), 0.0f);
  // the displacive satellite and a main reflection
  for (const auto& h : {std::array<double, 3>{1.5, 1, 0}, std::array<double, 3>{1, 1, 0}}) {
    const int kv = h[0] == 1.5 ? 1 : 0;
    Run_Arrays.IHKL(3, 1) = kv;
    float want = 0.0f;
    Struct_Factor_Modulated(call(h.data(), 3), want);
    ASSERT_GT(want, 1e-4f);
    EXPECT_NEAR(Reflection_F2_By_Kernel(1, 3, 1, call(h.data(), 3).Hvec, float(stl2(h.data())), kv), want, 1e-5f * want);
    EXPECT_EQ(Run_Arrays.Mag_Int(3, 1), 0.0f);
  }
  // a wave along the magnetic vector too: both parts there
  mn.Dvek(1) = 2;
  float both = 0.0f;
  Struct_Factor_Modulated(call(hm, 2), both);
  Clear_Moments_Built();
  EXPECT_NEAR(Reflection_F2_By_Kernel(1, 2, 1, call(hm, 2).Hvec, float(stl2(hm)), 2), both + magnetic,
              1e-5f * (both + magnetic));
  Deallocate_Run_Arrays();
}

// The time-reversal form of a Jbt 10 phase (the space group's operators,
// one sign each, Isy 0) gives the magnetic part of the listed form (the
// eight operators of P n m a with their matrices): A-type LaMnO3 in
// Pn'ma' (the centre unprimed), and the same moments with a primed centre
// (the inversion-related matrices reversed), with the multipliers of a
// centric phase, Sf_Mult 2 and Sf_Mult2 4.
TEST_F(MagneticKernel, TimeReversalFormGivesTheListedForm) {
  const Mag_Atom mn{0.02, 0.03, 0.48, 0.2, 0.5, {3.87, 0.4, 0.7, 0, 0, 0}};
  const double hs[][3] = {{0, 1, 0}, {1, 1, 1}, {0, 1, 2}, {2, 1, 0}, {1, 2, 1}, {1, 0, 0}};
  for (const int centre : {1, -1}) {
    SCOPED_TRACE(centre);
    std::vector<Op> ops(Pnma_Ops, Pnma_Ops + 8);
    if (centre == -1)
      for (int o = 4; o < 8; ++o)
        for (int e = 0; e < 9; ++e) ops[o].m[e] = -ops[o].m[e];
    build(10, ops, 1, {mn});
    std::vector<float> want;
    for (const auto& h : hs) want.push_back(kernel(h));
    ASSERT_NO_FATAL_FAILURE(time_reversal_form(ops, centre));
    for (size_t r = 0; r < std::size(hs); ++r) {
      SCOPED_TRACE(testing::Message() << hs[r][0] << hs[r][1] << hs[r][2]);
      EXPECT_NEAR(kernel(hs[r]), want[r], 1e-4f * want[r] + 1e-6f);
    }
    EXPECT_GT(want[0] + want[1] + want[4], 0.05f);
  }
}

// The same with a propagation vector whose satellites take one half of
// the moment's two parts (k = (0.31 0 0), not equivalent to -k; or any k
// with Hel 1): the time-reversal form, which sums the inversion-related
// operators too and halves for them, halves again for the vector, as the
// eight operators listed with their matrices give.
TEST_F(MagneticKernel, TimeReversalFormWithAHalvedVectorGivesTheListedForm) {
  const Mag_Atom mn{0.02, 0.03, 0.48, 0.2, 0.5, {3.87, 0.4, 0.7, 0.3, -1.1, 0.2}, 0.1};
  const double hs[][3] = {{1.31, 1, 0}, {0.31, 2, 1}, {2.31, 0, 1}, {0.69, 1, 1}};
  const double k[3] = {0.31, 0, 0};
  for (const int hel : {0, 1}) {
    SCOPED_TRACE(hel);
    std::vector<Op> ops(Pnma_Ops, Pnma_Ops + 8);
    for (int o = 4; o < 8; ++o)
      for (int e = 0; e < 9; ++e) ops[o].m[e] = -ops[o].m[e];
    build(10, ops, 1, {mn}, 0, 1, k);
    Job.Phases(1).Hel = hel;
    Magnetic_Call_Options opt;
    opt.Ik = 1;
    std::vector<float> want;
    for (const auto& h : hs) want.push_back(kernel(h, opt));
    ASSERT_NO_FATAL_FAILURE(time_reversal_form(ops, -1));
    Job.Phases(1).Hel = hel;
    for (size_t r = 0; r < std::size(hs); ++r) {
      SCOPED_TRACE(testing::Message() << hs[r][0] << " " << hs[r][1] << hs[r][2]);
      EXPECT_GT(want[r], 1e-3f);
      EXPECT_NEAR(kernel(hs[r], opt, 2), want[r], 1e-4f * want[r]);
    }
  }
}

}  // namespace refine_magnetic_kernel_test

}  // namespace refine
