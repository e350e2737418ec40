// Flipping ratios in the single-crystal passes: nickel (Fm-3m) as a
// ferromagnet of one MPOL atom, with the <j0> and <j2> integrals of Ni0
// (International Tables C, Table 4.4.5.1).  For one atom at the origin the
// nuclear and magnetic structure factors share every factor but their
// amplitudes, so with g = u 0.269542 (W1 <j0> + W2 <j2>) / b
//   R = (1 + q^2 g^2 + 2 P+ q^2 g) / (1 + q^2 g^2 - 2 P- q^2 g)
// (Moon, Riste & Koehler, Phys. Rev. 181 (1969) 920).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_io_units.h"
#include "korv_test_files.h"
#include "korv_test_groups.h"
#include "korv_text.h"
#include "refine_corrections.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_integrated_intensities.h"
#include "refine_integrated_r_factors.h"
#include "refine_job_edit.h"
#include "refine_run_error.h"
#include "refine_job_model.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_scatterers.h"
#include "refine_shell_state.h"
#include "refine_small_job_test_fixture.h"
#include "refine_sx_least_squares.h"

namespace refine {
namespace refine_sx_flipping_test {

constexpr double A_Ni = 3.524;
constexpr double B_Ni = 1.03;  // 10^-12 cm
constexpr double MSL = 0.269542;
// Ni0 <j0> and <j2>: A, a, B, b, C, c, D
constexpr double J0[7] = {-0.0172, 35.7392, 0.3174, 14.2689, 0.7136, 4.5661, -0.0143};
constexpr double J2[7] = {1.0302, 12.252, 1.4669, 4.745, 0.4521, 1.744, 0.0036};
constexpr double P_Plus = 0.95, P_Minus = 0.9;

struct Refl {
  int h, k, l;
  double q2;
};
const Refl Reflections[] = {{1, 1, 1, 1.0}, {2, 0, 0, 0.8}, {2, 2, 0, 1.0}, {3, 1, 1, 0.6},
                            {2, 2, 2, 1.0}, {4, 0, 0, 0.9}, {3, 3, 1, 0.7}, {4, 2, 0, 1.0}};
constexpr int NObs = 8, MaxR = 12, NPar = 4;

double s_of(const Refl& r) { return std::sqrt(double(r.h * r.h + r.k * r.k + r.l * r.l)) / (2.0 * A_Ni); }
double radial(const double* c, double s2) {
  return c[0] * std::exp(-c[1] * s2) + c[2] * std::exp(-c[3] * s2) + c[4] * std::exp(-c[5] * s2) + c[6];
}
// The ratio by the closed form above.
double ratio(const Refl& r, double u, double W1, double W2) {
  const double s2 = s_of(r) * s_of(r);
  const double g = u * MSL * (W1 * radial(J0, s2) + W2 * s2 * radial(J2, s2)) / B_Ni;
  const double K = 1.0 + r.q2 * g * g;
  return (K + 2.0 * P_Plus * r.q2 * g) / (K - 2.0 * P_Minus * r.q2 * g);
}

class SX_Flipping : public ::testing::Test {
 protected:
  void SetUp() override {
    Create_Species_Tables();
    ASSERT_NO_FATAL_FAILURE(small_job_test::Allocate_Small_Job(
        {.atoms = 1, .max_points = 40, .max_reflections = MaxR, .max_params = NPar}));
    Refine_Phase_Type& ph = Job.Phases(1);
    ph.Jbt = 10;
    ph.Nat = 1;
    ph.SpG = korv::test::space_group("F m -3 m");
    ph.Nsym = ph.SpG.Num_Ops;
    ph.Cen = 2;
    korv::set_crystal_cell(korv::Vec3f{{float(A_Ni), float(A_Ni), float(A_Ni)}}, korv::Vec3f{{90, 90, 90}}, ph.Cell);
    Phase_Pattern_Type& st = ph.Pattern(1);
    st.itypd = 2;
    st.Int_NRef = NObs;
    st.Lambda = 0.84f;
    Pattern_Phase_Type& pp = Job.Patterns(1).Phase(1);
    pp.Irf = 4;
    pp.Jtyp = 1;
    pp.RMua = 1.0f;
    pp.RMub = 0.0f;
    for (int i = 0; i < 3; ++i) pp.Params.Values(Slot_Cell_A + i) = float(1.0 / (A_Ni * A_Ni));
    pp.Params.Values(1) = 1.0f;  // magnetic scale factor 1
    Refine_Atom_Type& at = Job.Atoms(1);
    at.Label = "Ni1   ";
    at.Typ = "MPOL";
    at.N_t = 4;
    at.Values(4) = 0.3f;
    at.Values(5) = 1.0f;
    at.Values(19) = 0.6f;  // W1: the spin moment (Bohr magnetons)
    at.Values(20) = 0.2f;  // W2
    Begin_Pattern_Species(1);
    Species.Species_Fp(1, 1) = float(B_Ni);
    Species.Atom_Species(1, 1) = -1;
    Species.Atom_Magnetic_Species(1, 1) = -2;
    for (int w = 0; w < 7; ++w) {
      Species.Species_Coeff(w + 1, 2, 1) = float(J0[w]);
      Species.Species_Coeff(w + 8, 2, 1) = float(J2[w]);
    }
    Integrated_State.polarp = float(P_Plus);
    Integrated_State.polarm = float(P_Minus);
    Integrated_State.Nuclear_SF_Flag = 0;
    Run_Arrays_Type& ra = Run_Arrays;
    for (int i = 0; i < NObs; ++i) {
      const Refl& r = Reflections[i];
      const int g = MaxR - i;
      ra.IREFS(g, 1) = Pack_Reflection_Code(r.h, r.k, r.l, 1, 1);
      ra.IHKL(g, 1) = 0;
      ra.ICOD(g, 1) = 1;
      ra.IWW(g, 1) = 0;
      ra.GAM(g, 1) = float(r.q2);
      ra.REFS(g, 4, 1) = float(s_of(r));
      ra.FOBS(g, 1) = float(ratio(r, 1.0, 0.6, 0.2));
      ra.SIGM(g, 1) = 0.005f;
    }
    ra.Param.N_Refined = NPar;
    Message_Sink = [](std::string_view) {};
  }
  void TearDown() override {
    Message_Sink = nullptr;
    Deallocate_Run_Arrays();
  }
  static void clear_normal_equations() {
    for (int i = 1; i <= NPar; ++i) {
      Run_Arrays.Param.VX(i) = 0.0;
      for (int j = 1; j <= NPar; ++j) Run_Arrays.RJAC(i, j) = 0.0;
    }
  }
  // Refined values: 1 W1, 2 W2 (atom slots 19, 20), 3 the magnetic scale,
  // 4 E1 (phase slots 1, 13).
  static float& value(int n) {
    auto& pv = Job.Patterns(1).Phase(1).Params.Values;
    return n <= 2 ? Job.Atoms(1).Values(18 + n) : pv(n == 3 ? 1 : Slot_Ext1);
  }
  static void refine(int n, float mult) {
    if (n <= 2) {
      Job.Atoms(1).Numbers(18 + n) = n;
      Job.Atoms(1).Codes(18 + n) = mult;
    } else {
      auto& P = Job.Patterns(1).Phase(1).Params;
      const int slot = n == 3 ? 1 : Slot_Ext1;
      P.Numbers(slot) = n;
      P.Codes(slot) = mult;
    }
  }
};

// The pass's calculated value of each observation is the ratio of the
// closed form, for every q^2 and both polarisations; the kernel keeps the
// magnetic amplitude in Bohr magnetons and, without |Fou| 6, ALFI holds its
// modulus.
TEST_F(SX_Flipping, RatiosOfAFerromagnetByHand) {
  ASSERT_EQ(Job.Phases(1).Nsym, 24);
  Run_Arrays.Param.N_Refined = 0;
  SX_Intensities_LSQ(1, 0, false);
  for (int i = 0; i < NObs; ++i) {
    const Refl& r = Reflections[i];
    const int g = MaxR - i;
    SCOPED_TRACE(g);
    const double want = ratio(r, 1.0, 0.6, 0.2);
    EXPECT_NEAR(Run_Arrays.FF(g, 1), want, 2e-5 * want);
    EXPECT_EQ(Run_Arrays.CORR(g, 1), 1.0f);  // no extinction model
    // D FM / 0.269542 with D = Cen N_L / V_occ = 2 x 4, 24 operators
    const double s2 = s_of(r) * s_of(r);
    const double fm = 0.6 * radial(J0, s2) + 0.2 * s2 * radial(J2, s2);
    const double want_m = 8.0 * 24.0 * fm * std::exp(-0.3 * s2);
    EXPECT_NEAR(Run_Arrays.ASFA(g, 1), want_m, 2e-5 * want_m);
    EXPECT_FLOAT_EQ(Run_Arrays.ALFI(g, 1), Run_Arrays.ASFA(g, 1));
  }
  // nuclear structure factors given with the observations (REFS 5, 6), here
  // twice the calculated one: the ratio of half the amplitude ratio
  Integrated_State.Nuclear_SF_Flag = 1;
  for (int i = 0; i < NObs; ++i) {
    const double s2 = s_of(Reflections[i]) * s_of(Reflections[i]);
    Run_Arrays.REFS(MaxR - i, 5, 1) = float(2.0 * B_Ni * 24.0 * std::exp(-0.3 * s2));
    Run_Arrays.REFS(MaxR - i, 6, 1) = 0.0f;
  }
  SX_Intensities_LSQ(1, 0, false);
  for (int i = 0; i < NObs; ++i) {
    const double want = ratio(Reflections[i], 0.5, 0.6, 0.2);
    EXPECT_NEAR(Run_Arrays.FF(MaxR - i, 1), want, 2e-5 * want) << i;
  }
}

// From W1 0.45, W2 0 Gauss-Newton cycles on the pass's normal equations
// return the moment and <j2> weight the ratios were made with.
TEST_F(SX_Flipping, RefinementReturnsTheMoment) {
  value(1) = 0.45f;
  value(2) = 0.0f;
  refine(1, 1.0f);
  refine(2, 1.0f);
  Run_Arrays.Param.N_Refined = 2;
  double chi2 = 0.0;
  for (int cycle = 1; cycle <= 12; ++cycle) {
    clear_normal_equations();
    chi2 = SX_Intensities_LSQ(1, 2).Chi2;
    const auto& R = Run_Arrays.RJAC;
    const auto& V = Run_Arrays.Param.VX;
    const double det = R(1, 1) * R(2, 2) - R(1, 2) * R(1, 2);
    ASSERT_GT(std::abs(det), 0.0);
    value(1) += float((R(2, 2) * V(1) - R(1, 2) * V(2)) / det);
    value(2) += float((R(1, 1) * V(2) - R(1, 2) * V(1)) / det);
  }
  EXPECT_LT(chi2, 1e-3);
  EXPECT_NEAR(value(1), 0.6, 2e-4);
  EXPECT_NEAR(value(2), 0.2, 2e-3);
}

// VX and RJAC of the pass against Gauss-Newton sums with central
// differences of the calculated ratios, for W1, W2 (multiplier 0.5), the
// magnetic scale (multiplier -1) and the isotropic extinction E1: the ratio
// is compared as itself, though CORR holds its y0 (< 1) for the listing.
TEST_F(SX_Flipping, AccumulatedDerivativesMatchCentralDifferences) {
  Job.Phases(1).Ext_Model = 1;
  value(4) = 0.2f;
  const float mult[NPar + 1] = {0.0f, 1.0f, 0.5f, -1.0f, 1.0f};
  for (int n = 1; n <= NPar; ++n) refine(n, mult[n]);
  for (int i = 0; i < NObs; ++i) Run_Arrays.FOBS(MaxR - i, 1) *= 1.0f + 0.01f * float(i % 3 - 1);
  clear_normal_equations();
  const SX_Pass_Sums sums = SX_Intensities_LSQ(1, NPar);
  std::vector<double> fc(NObs), corr(NObs);
  for (int i = 0; i < NObs; ++i) {
    fc[size_t(i)] = Run_Arrays.FF(MaxR - i, 1);
    corr[size_t(i)] = Run_Arrays.CORR(MaxR - i, 1);
  }
  // d R / d parameter n (its value moving by mult x step)
  std::vector<std::vector<double>> d(NPar + 1, std::vector<double>(NObs, 0.0));
  for (int n = 1; n <= NPar; ++n) {
    float& v = value(n);
    const float v0 = v, h = 1e-2f * std::max(std::abs(v0), 0.1f);
    std::vector<double> up(NObs), dn(NObs);
    v = v0 + mult[n] * h;
    SX_Intensities_LSQ(1, NPar, false);
    for (int i = 0; i < NObs; ++i) up[size_t(i)] = Run_Arrays.FF(MaxR - i, 1);
    v = v0 - mult[n] * h;
    SX_Intensities_LSQ(1, NPar, false);
    for (int i = 0; i < NObs; ++i) dn[size_t(i)] = Run_Arrays.FF(MaxR - i, 1);
    v = v0;
    for (int i = 0; i < NObs; ++i) d[size_t(n)][size_t(i)] = (up[size_t(i)] - dn[size_t(i)]) / (2.0 * h);
  }
  double chi2 = 0.0;
  for (int i = 0; i < NObs; ++i) {
    const double w = 1.0 / (0.005 * 0.005), r = Run_Arrays.FOBS(MaxR - i, 1) - fc[size_t(i)];
    chi2 += w * r * r;
    if (Reflections[i].q2 < 1.0) {
      EXPECT_LT(corr[size_t(i)], 1.0) << i;  // y0 of q^2 (1 - q^2) |FM|^2
    }
  }
  EXPECT_NEAR(sums.Chi2, chi2, 1e-4 * chi2);
  for (int j = 1; j <= NPar; ++j) {
    double vx = 0.0, scale = 0.0;
    for (int i = 0; i < NObs; ++i) {
      const double w = 1.0 / (0.005 * 0.005);
      vx += w * d[size_t(j)][size_t(i)] * (Run_Arrays.FOBS(MaxR - i, 1) - fc[size_t(i)]);
      scale += w * std::abs(d[size_t(j)][size_t(i)] * (Run_Arrays.FOBS(MaxR - i, 1) - fc[size_t(i)]));
    }
    EXPECT_NEAR(Run_Arrays.Param.VX(j), vx, 2e-3 * scale) << "VX " << j;
    for (int l = j; l <= NPar; ++l) {
      double rj = 0.0, rs = 0.0;
      for (int i = 0; i < NObs; ++i) {
        const double w = 1.0 / (0.005 * 0.005);
        rj += w * d[size_t(j)][size_t(i)] * d[size_t(l)][size_t(i)];
        rs += w * std::abs(d[size_t(j)][size_t(i)] * d[size_t(l)][size_t(i)]);
      }
      EXPECT_NEAR(Run_Arrays.RJAC(j, l), rj, 2e-3 * rs) << "RJAC " << j << " " << l;
    }
  }
}

// The value pass compares the ratios as themselves too: observed over
// calculated sums, and in a calculation job the ratios become the data.
TEST_F(SX_Flipping, SimulationGivesTheRatiosAsData) {
  Job.Phases(1).Ext_Model = 1;
  value(4) = 0.2f;
  Run_Arrays.Param.N_Refined = 0;
  float ratios[2] = {0.0f, 0.0f};
  Simulate_Flipping_Ratios(1, ratios);
  double so = 0.0, sc = 0.0;
  for (int i = 0; i < NObs; ++i) {
    so += Run_Arrays.FOBS(MaxR - i, 1);
    sc += Run_Arrays.FF(MaxR - i, 1);
  }
  EXPECT_NEAR(ratios[1], so / sc, 1e-6);
  // A ratio of 1 (no magnetic signal) passes the sums' test Fo >= RMub sigma
  // as any other: it counts in the starting-scale ratio.
  Job.Patterns(1).Phase(1).RMub = 3.0f;
  Run_Arrays.FOBS(MaxR, 1) = 1.0f;
  so = sc = 0.0;
  for (int i = 0; i < NObs; ++i) {
    so += Run_Arrays.FOBS(MaxR - i, 1);
    sc += Run_Arrays.FF(MaxR - i, 1);
  }
  ASSERT_LT(3.0f * Run_Arrays.SIGM(MaxR, 1), 1.0f);
  Simulate_Flipping_Ratios(1, ratios);
  EXPECT_NEAR(ratios[1], so / sc, 1e-6);
  Job.Options.Cry = 4;
  for (int i = 0; i < NObs; ++i) Run_Arrays.FOBS(MaxR - i, 1) = 7.0f;
  Simulate_Flipping_Ratios(1, ratios);
  for (int i = 0; i < NObs; ++i) EXPECT_EQ(Run_Arrays.FOBS(MaxR - i, 1), Run_Arrays.FF(MaxR - i, 1));
  // the intensity simulation evaluates them alike, without an extinction call
  for (int i = 0; i < NObs; ++i) Run_Arrays.CORR(MaxR - i, 1) = 0.5f;
  Simulate_SX_Intensities(1);
  for (int i = 0; i < NObs; ++i) {
    EXPECT_EQ(Run_Arrays.FF(MaxR - i, 1), Run_Arrays.FOBS(MaxR - i, 1));
    // the kernel's y0 (1 at q^2 = 1), not 0.5 nor an extinction factor of FF
    if (Reflections[i].q2 < 1.0) {
      EXPECT_LT(Run_Arrays.CORR(MaxR - i, 1), 1.0f);
    }
    EXPECT_GT(Run_Arrays.CORR(MaxR - i, 1), 0.9f);
  }
}

// After all phases the simulation shows a pending extinction warning, as a
// least-squares pass does; none when nothing is pending.
TEST_F(SX_Flipping, SimulationShowsAPendingExtinctionWarning) {
  Run_Arrays.Param.N_Refined = 0;
  float ratios[2] = {0.0f, 0.0f};
  const std::string warning = " => WARNING: extinction correction fixed to 1 (test)";
  for (const bool pending : {true, false}) {
    SCOPED_TRACE(pending);
    std::vector<std::string> shown;
    Message_Sink = [&shown](std::string_view l) { shown.emplace_back(l); };
    Run_Warning_Pending = pending;
    Run_Warning_Line = korv::fixed_text(warning, 120);
    Simulate_Flipping_Ratios(1, ratios);
    Message_Sink = [](std::string_view) {};
    Run_Warning_Pending = false;
    const bool seen = std::any_of(shown.begin(), shown.end(),
                                  [&](const std::string& l) { return l.find(warning) != std::string::npos; });
    EXPECT_EQ(seen, pending);
  }
}

// The observed tests of flipping ratios (n = 1): the reader's sums take
// |R - 1| >= n sigma, the least-squares and R-factor passes R >= n sigma.
// Read from a .int file: five ratios of the closed form (sigma 0.005);
// (4 0 0) and (3 3 1) at R = 1.003, sigma 0.005, left out of the reader's
// sums (|R - 1| = 0.003) but counted by the passes; (4 2 0) at R = 0.4,
// sigma 0.5, in the reader's sums (0.6 >= 0.5) but dropped by the passes
// (0.4 < 0.5).  So the passes count seven, and R(1-Flip) divides the
// differences of those seven by the reader's sum |R - 1| over its six.
TEST_F(SX_Flipping, ReaderAndPassesCountByTheirOwnTests) {
  Job.Patterns(1).Phase(1).RMub = 1.0f;
  Job.Patterns(1).Iwg = 0;
  Job.Patterns(1).Phase(1).Contribution = 1;
  Pattern_File_Source = [](int n) {
    if (n < 1 || n > Job.Patterns.size()) return Pattern_File_Ref{};
    Refine_Pattern_Type& p = Job.Patterns(n);
    return Pattern_File_Ref{&p.Data_File_Name, &p.Data_File_Ext, &p.IRF_File_Name, p.Int};
  };
  korv::set_text(Control_File_Code, "job");
  Clear_Run_Error();
  for (int u : {7, 8}) korv::io::open_unit_memory(u);
  double ro[NObs], sg[NObs];
  std::string text = "Ni flipping ratios\n(3i4,2f10.5,i4,5f8.4)\n  0.84 2 0 0.95 0.90 0 0 0\n";
  for (int i = 0; i < NObs; ++i) {
    const Refl& r = Reflections[i];
    ro[i] = i < 5 ? ratio(r, 1.0, 0.6, 0.2) : i < 7 ? 1.003 : 0.4;
    sg[i] = i < 7 ? 0.005 : 0.5;
    char line[96];
    std::snprintf(line, sizeof line, "%4d%4d%4d%10.5f%10.5f%4d%8.4f%8.4f%8.4f%8.4f%8.4f\n", r.h, r.k, r.l, ro[i],
                  sg[i], 1, r.q2, 0.0, 0.0, 0.0, 0.0);
    text += line;
    ro[i] = std::stod(std::string(line + 12, 10));  // the value as written
  }
  const std::string name = std::string("sx_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  korv::test::write_file(name + ".int", text);
  korv::set_text(Job.Patterns(1).Data_File_Name, name);
  korv::set_text(Job.Patterns(1).Data_File_Ext, ".dat");
  Read_Integrated_Intensities(1, 1);
  std::remove((name + ".int").c_str());
  const Phase_Pattern_Type& st = Job.Phases(1).Pattern(1);
  ASSERT_EQ(st.Int_NRef, NObs);
  Run_Arrays.Param.N_Refined = 0;
  const SX_Pass_Sums sums = SX_Intensities_LSQ(1, 0, false);
  const Integrated_R_Type r = Integrated_R_Factors(1, 1, 0);
  for (int u : {7, 8}) korv::io::close_unit(u);
  Pattern_File_Source = nullptr;
  // the reader's sum over its six, the passes' sums by hand over their seven
  double sum_r1 = 0.0, num = 0.0, chi = 0.0;
  for (int i = 0; i < NObs; ++i) {
    if (i != 5 && i != 6) sum_r1 += std::abs(ro[i] - 1.0);
    if (i == 7) continue;
    const double rc = ratio(Reflections[i], 1.0, 0.6, 0.2);
    num += std::abs(ro[i] - rc);
    chi += (ro[i] - rc) * (ro[i] - rc) / (sg[i] * sg[i]);
  }
  EXPECT_EQ(st.Int_NObs, 6);
  EXPECT_NEAR(st.SumF2, sum_r1, 1e-5);
  EXPECT_EQ(sums.N_Used, 7);
  EXPECT_EQ(r.N_eff, 7);
  EXPECT_NEAR(sums.Chi2, chi, 1e-3 * chi);
  EXPECT_NEAR(r.Chi2 * 6.0, chi, 1e-3 * chi);
  EXPECT_NEAR(r.RF2, 100.0 * num / sum_r1, 1e-3 * 100.0 * num / sum_r1);  // R(1-Flip)
}

// Two flipping-ratio patterns with |Fou| 6: each keeps the amplitude roots
// solved from its own ratios.  Pattern 2 is a copy of pattern 1 whose
// ratios were made with the spin moment 0.5 instead of 0.6; for a centric
// reflection one root is the amplitude that gives the observed ratio, D FM
// / 0.269542 with D = 8 and the moment the ratios were made with.  Each
// pattern's final listing shows that root in its Sol.(+) or Sol.(-) column.
TEST_F(SX_Flipping, EveryPatternListsItsOwnAmplitudeRoots) {
  Job.Patterns(1).Fou = 6;
  ASSERT_TRUE(Copy_Pattern(Job, 1));
  Run_Dimensions.NPATT = 2;
  Species.Species_Fp(1, 2) = Species.Species_Fp(1, 1);
  Species.Atom_Species(1, 2) = Species.Atom_Species(1, 1);
  Species.Atom_Magnetic_Species(1, 2) = Species.Atom_Magnetic_Species(1, 1);
  for (int w = 1; w <= 14; ++w) Species.Species_Coeff(w, 2, 2) = Species.Species_Coeff(w, 2, 1);
  const double W1[3] = {0.0, 0.6, 0.5};
  for (int i = 0; i < NObs; ++i) Run_Arrays.FOBS(MaxR - i, 2) = float(ratio(Reflections[i], 1.0, W1[2], 0.2));
  const std::string code = std::string("sx_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  korv::set_text(Control_File_Code, code);
  Run_Arrays.Param.N_Refined = 0;
  for (int p = 1; p <= 2; ++p) SX_Intensities_LSQ(p, 0, false);
  for (int p = 1; p <= 2; ++p) {
    SCOPED_TRACE(p);
    for (int u : {7, 8}) korv::io::open_unit_memory(u);
    Integrated_R_Factors(p, 1, 1);
    const std::string out = korv::io::memory_contents(7);
    for (int u : {7, 8}) korv::io::close_unit(u);
    int listed = 0;
    for (int i = 0; i < NObs; ++i) {
      const Refl& r = Reflections[i];
      const double s2 = s_of(r) * s_of(r);
      const double want = 8.0 * 24.0 * (W1[p] * radial(J0, s2) + 0.2 * s2 * radial(J2, s2)) * std::exp(-0.3 * s2);
      char hkl[40];
      std::snprintf(hkl, sizeof hkl, "%4d%4d%4d   0", r.h, r.k, r.l);
      for (size_t at = out.find(hkl); at != std::string::npos; at = out.find(hkl, at + 1)) {
        if (at != 0 && out[at - 1] != '\n') continue;
        const std::string line = out.substr(at, out.find('\n', at) - at);
        if (line.size() < 200) continue;  // not the observation line
        const double sol_p = std::stod(line.substr(line.size() - 28, 14));
        const double sol_m = std::stod(line.substr(line.size() - 14, 14));
        EXPECT_NEAR(std::min(std::abs(sol_p - want), std::abs(sol_m - want)), 0.0, 1e-3 * want) << line;
        ++listed;
      }
    }
    EXPECT_EQ(listed, NObs);
  }
  for (const char* tail : {"_bad_refl.hkl", "_1_2_bad_refl.hkl"}) std::remove((code + tail).c_str());
}

}  // namespace refine_sx_flipping_test

}  // namespace refine
