#include "refine_flipping_ratio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "refine_form_factor_models.h"
#include "refine_job_model.h"
#include "refine_messages.h"
#include "refine_run_arrays.h"
#include "refine_scatterers.h"

namespace refine {
namespace refine_flipping_ratio_test {

constexpr double Pi = 3.141592653589793;

double central(const std::function<double()>& f, float& v, float mult, double d) {
  const float v0 = v;
  v = float(v0 + mult * d);
  const double up = f();
  v = float(v0 - mult * d);
  const double dn = f();
  v = v0;
  return (up - dn) / (2 * d);
}

// --- extinction factors ------------------------------------------------------

Flipping_Extinction_Input reflection(int model) {
  Flipping_Extinction_Input in;
  in.Model = model;
  in.Lambda = 0.84f;
  in.Hvec = korv::Vec3f{{2, 1, -1}};
  in.Stl2 = 0.06f;
  in.q2 = 0.7f;
  in.P = 0.8f, in.A = 0.2f, in.B = 0.1f;
  in.FNr = 3.1f, in.FNi = -0.4f, in.FMr = 0.9f, in.FMi = 0.3f;
  const float e[6] = {0.05f, 0.03f, 0.02f, 0.004f, -0.003f, 0.002f};
  for (int i = 0; i < 6; ++i) in.E[i] = model == 1 ? (i == 0 ? 0.4f : 0.0f) : e[i] * (model == 4 ? 10.0f : 1.0f);
  in.E_Refined[0] = in.E_Refined[1] = true;
  return in;
}

TEST(FlippingExtinction, FactorsOfTheEdgeCases) {
  Flipping_Extinction_Output out;
  // (0 0 0), powder data, no model: all 1 with zero derivatives
  for (int c = 0; c < 3; ++c) {
    Flipping_Extinction_Input in = reflection(1);
    if (c == 0) in.Hvec = korv::Vec3f{{0, 0, 0}};
    if (c == 1) in.Int_Kind = 2;
    if (c == 2) in.Model = 5;
    Flipping_Extinction(in, out);
    EXPECT_EQ(out.yp, 1.0f);
    EXPECT_EQ(out.ym, 1.0f);
    EXPECT_EQ(out.y0, 1.0f);
    EXPECT_EQ(out.dYp[0], 0.0f);
    EXPECT_EQ(out.dYF[0], 0.0f);
  }
  // FM = 0: Q+ = Q- = |FN|^2, Q0 = 0
  Flipping_Extinction_Input in = reflection(1);
  in.FMr = in.FMi = 0.0f;
  Flipping_Extinction(in, out);
  EXPECT_FLOAT_EQ(out.yp, out.ym);
  EXPECT_EQ(out.y0, 1.0f);
  // model 1 by hand: y = (1 + E1 c Q)^(-1/2), c = 0.001 lambda^3 / sin 2theta
  in = reflection(1);
  const double s2t = 0.84 * 0.84 * 0.06, sin2t = 2 * std::sqrt(s2t * (1 - s2t));
  const double c = 0.001 * std::pow(0.84, 3) / sin2t;
  const double FN2 = 3.1 * 3.1 + 0.4 * 0.4, FM2 = 0.81 + 0.09, X = 3.1 * 0.9 - 0.4 * 0.3;
  const double Qp = FN2 + 0.7 * (FM2 + 2 * X);
  Flipping_Extinction(in, out);
  EXPECT_NEAR(out.yp, 1 / std::sqrt(1 + 0.4 * c * Qp), 1e-6);
  // E1 = 0: factors 1, derivative -c Q / 2
  in.E[0] = 0.0f;
  Flipping_Extinction(in, out);
  EXPECT_EQ(out.yp, 1.0f);
  EXPECT_NEAR(out.dYp[0], -0.5 * c * Qp, 1e-6 * c * Qp);
  // model 4 with (h 0 0): only E1 enters
  in = reflection(4);
  in.Hvec = korv::Vec3f{{3, 0, 0}};
  Flipping_Extinction(in, out);
  EXPECT_NE(out.dYp[0], 0.0f);
  for (int i = 1; i < 6; ++i) EXPECT_EQ(out.dYp[i], 0.0f) << i;
}

TEST(FlippingExtinction, DerivativesMatchCentralDifferences) {
  for (const int model : {1, 2, 3, 4}) {
    Flipping_Extinction_Input in = reflection(model);
    Flipping_Extinction_Output out, o;
    Flipping_Extinction(in, out);
    EXPECT_LT(out.yp, 1.0f) << model;
    auto y = [&](int t) {
      return [&, t] {
        Flipping_Extinction(in, o);
        return double(t == 0 ? o.yp : t == 1 ? o.ym : o.y0);
      };
    };
    const int ne = model == 4 ? 6 : model == 1 ? 1 : 2;
    for (int t = 0; t < 3; ++t) {
      const float* d = t == 0 ? out.dYp : t == 1 ? out.dYm : out.dY0;
      for (int i = 0; i < ne; ++i) {
        const double fd = central(y(t), in.E[i], 1.0f,
                                  (model == 2 || model == 3 ? 0.05 : 0.5) * std::max(std::fabs(in.E[i]), 0.05f));
        EXPECT_NEAR(d[i], fd, 5e-3 * std::fabs(fd) + 1e-6) << "model " << model << " y " << t << " E" << i + 1;
      }
      if (model == 2 || model == 3) continue;  // FlippingExtinction.FactorsFollowTheMagneticAmplitudeWhereTheModelSaysSo
      EXPECT_NEAR(out.dYF[2 * t], central(y(t), in.FMr, 1.0f, 0.1), 5e-3 * std::fabs(out.dYF[2 * t]) + 1e-6)
          << "model " << model << " y " << t;
      EXPECT_NEAR(out.dYF[2 * t + 1], central(y(t), in.FMi, 1.0f, 0.1), 5e-3 * std::fabs(out.dYF[2 * t + 1]) + 1e-6)
          << "model " << model << " y " << t;
    }
  }
}

// The factors follow the magnetic amplitude FM in the derivatives only
// where the model says so: never in the Becker-Coppens models (2, 3), and
// in models 1 and 4 only where the intensity term Q is not small (|Q| above
// 0.001, Q at least 1e-5).  A reflection of FN = 0.02 and FM = 0.01 has Q
// of the order of 1e-4 to 1e-3.
TEST(FlippingExtinction, FactorsFollowTheMagneticAmplitudeWhereTheModelSaysSo) {
  struct Case {
    int model;
    float fn, fm;
    bool follows;
  };
  const Case cases[] = {{2, 1.2f, 0.8f, false}, {3, 1.2f, 0.8f, false}, {1, 1.2f, 0.8f, true},
                        {4, 1.2f, 0.8f, true},  {1, 0.02f, 0.01f, false}, {4, 0.002f, 0.001f, false}};
  for (const Case& c : cases) {
    Flipping_Extinction_Input in = reflection(c.model);
    in.FNr = c.fn, in.FNi = 0.0f, in.FMr = c.fm, in.FMi = 0.5f * c.fm;
    Flipping_Extinction_Output out;
    Flipping_Extinction(in, out);
    double most = 0.0;
    for (float d : out.dYF) most = std::max(most, double(std::fabs(d)));
    EXPECT_EQ(most > 0.0, c.follows) << "model " << c.model << " FN " << c.fn;
  }
}

// --- the flipping ratio ------------------------------------------------------

class FlippingRatio : public ::testing::Test {
 protected:
  std::vector<std::string> pane;
  void SetUp() override {
    Job = Job_Model_Type{};
    ASSERT_TRUE(Create_Job_Model(Job, 1, 1, 3));
    Create_Species_Tables();
    Begin_Pattern_Species(1);
    Reset_Form_Model_Messages();
    Message_Sink = [this](std::string_view l) { pane.emplace_back(l); };
    auto& RA = Run_Arrays;
    for (auto* a : {&RA.GAM, &RA.GGI, &RA.CCI, &RA.ASFA, &RA.BSFA, &RA.HALFL, &RA.HALFG, &RA.CORR, &RA.FHASEN,
                    &RA.Mag_Int, &RA.FOBS, &RA.SIGM, &RA.ALFI, &RA.BETI})
      *a = korv::Array2<float>(4, 1, 0.0f);
    RA.Aux_Arr = korv::Array3<float>(4, 4, 1, 0.0f);
    RA.ICOD = korv::Array2<int>(4, 1, 1);
    RA.REFS = korv::Array3<float>(4, 6, 1, 0.0f);
    set_params(0);
    Job.Options.Cry = 0;
  }
  void TearDown() override { Message_Sink = nullptr; }
  static void set_params(int n) {
    Run_Arrays.Param.DERIV = korv::Array1<float>(std::max(n, 1), 0.0f);
    Run_Arrays.Param.N_Refined = n;
  }
  static void phase(const char* group, float a, float c, int nat) {
    auto& ph = Job.Phases(1);
    korv::Set_SpaceGroup(group, ph.SpG);
    korv::set_crystal_cell(korv::Vec3f{{a, a, c}}, korv::Vec3f{{90.0f, 90.0f, 90.0f}}, ph.Cell);
    ph.Nat = nat;
    ph.Jbt = 10;
    Job.Patterns(1).Phase(1).Params.Values(1) = 1.0f;  // magnetic scale 1
  }
  // An MPOL atom i: nuclear length b, its magnetic row 2 (j0 = 1 when the
  // row is left at D = 1), weights W1..W4.
  static Refine_Atom_Type& mpol(int i, float b, std::initializer_list<float> w) {
    Refine_Atom_Type& a = Job.Atoms(i);
    a.Typ = "MPOL";
    a.Label = "Ni" + std::to_string(i) + "   ";
    a.Values(5) = 1.0f;
    int s = 19;
    for (float x : w) a.Values(s++) = x;
    Species.Species_Fp(1, 1) = b;
    Species.Atom_Species(i, 1) = -1;
    Species.Atom_Magnetic_Species(i, 1) = -2;
    return a;
  }
  static Kernel_Call call(float h, float k, float l, int nsym, int nat) {
    Kernel_Call c;
    c.Nsym = nsym;
    c.Nat = nat;
    c.Hvec = korv::Vec3f{{h, k, l}};
    const auto& g = Job.Phases(1).Cell.GR;
    float q = 0;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) q += c.Hvec(i) * g(i, j) * c.Hvec(j);
    c.Stl2 = q / 4;
    return c;
  }
};

TEST_F(FlippingRatio, HandCasesOfOneAtom) {
  phase("P 1", 4.0f, 4.0f, 1);
  Species.Species_Coeff(7, 2, 1) = 1.0f;  // <j0> = 1
  // FN = 1, FM = 0.1: W1 0.269542 = 0.1
  mpol(1, 1.0f, {float(0.1 / 0.26954200863838196)});
  Run_Arrays.GAM(1, 1) = 1.0f;
  Kernel_Call c = call(1, 0, 0, 1, 1);
  Flipping_Options o;
  float R = 0;
  Struct_Factor_Form_Models(c, R, o);
  EXPECT_NEAR(R, 1.21 / 0.81, 1e-5);  // 1.4938
  EXPECT_NEAR(Run_Arrays.GGI(1, 1), 1.0f, 1e-6);
  EXPECT_NEAR(Run_Arrays.ASFA(1, 1), 0.1 / 0.269542, 1e-5);  // Bohr magnetons
  EXPECT_NEAR(Run_Arrays.Mag_Int(1, 1), 0.01, 1e-7);
  // P+ = P- = 0.9, q^2 = 0.8: (1.008 + 0.144) / (1.008 - 0.144)
  o.P_Plus = o.P_Minus = 0.9f;
  Run_Arrays.GAM(1, 1) = 0.8f;
  Struct_Factor_Form_Models(c, R, o);
  EXPECT_NEAR(R, 1.152 / 0.864, 1e-5);
  // FM = 0 (scale 0) gives 1; so does a scale number past 6, with its warning
  Job.Patterns(1).Phase(1).Params.Values(1) = 0.0f;
  Struct_Factor_Form_Models(c, R, o);
  EXPECT_FLOAT_EQ(R, 1.0f);
  Job.Patterns(1).Phase(1).Params.Values(1) = 1.0f;
  Run_Arrays.ICOD(1, 1) = 7;
  const size_t lines = pane.size();
  testing::internal::CaptureStderr();
  Struct_Factor_Form_Models(c, R, o);
  const std::string box = testing::internal::GetCapturedStderr();
  EXPECT_FLOAT_EQ(R, 1.0f);
  // the warning is the error box (on standard error without a window), not
  // a message line
  EXPECT_EQ(box, "Error Message:   Warning!!, Integer identifying scale factor larger than 6. A zero is assumed.\n");
  EXPECT_EQ(pane.size(), lines);
  // nuclear structure factors read with the reflections
  Run_Arrays.ICOD(1, 1) = 1;
  Run_Arrays.REFS(1, 5, 1) = 2.0f;
  o.Nuclear_From_File = true;
  o.P_Plus = o.P_Minus = 1.0f;
  Run_Arrays.GAM(1, 1) = 1.0f;
  Struct_Factor_Form_Models(c, R, o);
  EXPECT_NEAR(R, (4.01 + 0.4) / (4.01 - 0.4), 1e-5);
  // no normalisation: nothing stored, R unchanged
  o.V_occ = 0.0f;
  Struct_Factor_Form_Models(c, R, o);
  EXPECT_NEAR(R, (4.01 + 0.4) / (4.01 - 0.4), 1e-5);
  EXPECT_EQ(Run_Arrays.ASFA(1, 1), 0.0f);
}

// A p orbital (DIPO, hydrogen 2p of Zeff 2) under the operators of P 4: the
// magnetic structure factor stored by the kernel equals that of the
// spin-density sum and its closed form 2 (<j0> - 2<j2>) + 2 (<j0> + <j2>)
// for (1 0 0) (x along a, so p_x and its image p_y).
TEST_F(FlippingRatio, ModelAtomsAgreeWithTheSpinDensitySumAndTheClosedForm) {
  phase("P 4", 4.0f, 6.0f, 1);
  Refine_Atom_Type& a = Job.Atoms(1);
  a.Typ = "DIPO";
  a.Label = "Fe1   ";
  a.Values(4) = 0.5f, a.Values(5) = 0.8f, a.Values(19) = 1.0f, a.Values(20) = 1.0f, a.Values(25) = 2.0f;
  Form_Model_Record r;
  r.Exponents(1) = 0, r.Exponents(2) = 2;
  Job.Form_Models.push_back(r);
  a.Spc = 1;
  Species.Atom_Species(1, 1) = -1;
  Species.Species_Fp(1, 1) = 0.6f;
  Run_Arrays.GAM(1, 1) = 1.0f;
  Kernel_Call c = call(1, 0, 0, 4, 1);
  ASSERT_NEAR(c.Stl2, 1.0 / 64, 1e-7);
  Flipping_Options o;
  o.V_occ = 0.8f;
  float R = 0;
  Struct_Factor_Form_Models(c, R, o);
  korv::Vec<float, 2> mp{}, ab{};
  Atom_Spin_Density_Terms(1, 1, 4, 1, 0, 1, c.Hvec, c.Stl2, 0.8f, mp, &ab);
  EXPECT_NEAR(Run_Arrays.ASFA(1, 1), ab(1), 1e-5);
  float j[2], d[2];
  Hydrogen_Radial_Integrals(2, 1, 2, 2.0f, float(4 * Pi / 8), j, d);
  const double FM = 0.269542 * 0.8 * std::exp(-0.5 / 64) * (2 * (j[0] - 2 * j[1]) + 2 * (j[0] + j[1]));
  const double FN = 0.6 * 0.8 * std::exp(-0.5 / 64) * 4;
  EXPECT_NEAR(Run_Arrays.ASFA(1, 1) * 0.269542 / (1 / 0.8), FM, 1e-6);  // D = Cen N_L / V_occ
  EXPECT_NEAR(R, (FN * FN + FM * FM + 2 * FN * FM) / (FN * FN + FM * FM - 2 * FN * FM), 1e-4);
}


// The amplitude solved from an observed ratio: the ratio the kernel computes
// for a centric reflection, given back as observed, returns the reflection's
// own |FM|, with and without extinction and for q^2 below 1.
TEST_F(FlippingRatio, MagneticAmplitudeSolvedFromTheObservedRatio) {
  for (const int model : {0, 1})
    for (const float q2 : {1.0f, 0.7f, 0.35f}) {
      SetUp();
      phase("P -1", 4.0f, 5.0f, 1);
      Job.Phases(1).Ext_Model = model;
      Job.Phases(1).Pattern(1).Lambda = 0.84f;
      Job.Patterns(1).Phase(1).Params.Values(13) = 0.6f;  // E1
      Job.Patterns(1).Fou = 6;
      Species.Species_Coeff(7, 2, 1) = 1.0f;
      Refine_Atom_Type& a = mpol(1, 0.8f, {1.1f});
      a.Values(1) = 0.1f, a.Values(2) = 0.2f, a.Values(3) = 0.3f;
      Run_Arrays.GAM(1, 1) = q2;
      Kernel_Call c = call(1, 1, 2, 1, 1);
      c.Cen = 2;
      Flipping_Amplitude fa;
      Flipping_Options o;
      o.P_Plus = 0.95f, o.P_Minus = 0.9f;
      o.Amplitude = &fa;
      float R = 0;
      Struct_Factor_Form_Models(c, R, o);
      const float calc = std::fabs(Run_Arrays.ASFA(1, 1));
      ASSERT_GT(calc, 0.05f);
      Run_Arrays.FOBS(1, 1) = R;
      Run_Arrays.SIGM(1, 1) = 0.01f;
      Struct_Factor_Form_Models(c, R, o);
      ASSERT_TRUE(fa.Solved);
      EXPECT_NEAR(fa.M, calc, 2e-4 * calc) << "model " << model << " q2 " << q2;
      // the run arrays the listing and the Fourier files read
      EXPECT_EQ(Run_Arrays.ALFI(1, 1), fa.M);
      EXPECT_EQ(Run_Arrays.BETI(1, 1), fa.sM);
      EXPECT_EQ(Run_Arrays.Aux_Arr(1, 1, 1), fa.M1);
      EXPECT_EQ(Run_Arrays.Aux_Arr(2, 1, 1), fa.M2);
      EXPECT_TRUE(fa.M1 == fa.M || fa.M2 == fa.M);
      // sigma: the amplitude that gives R + 0.01 differs by about sM
      Flipping_Amplitude up;
      Flipping_Amplitude_From_Ratio(R + 0.01f, 0.01f, q2, 0.95f, 0.9f, Run_Arrays.HALFL(1, 1), Run_Arrays.HALFG(1, 1),
                                    model == 0 ? 0.0f : Run_Arrays.CORR(1, 1), Run_Arrays.GGI(1, 1), calc, up);
      if (model == 0) {
        Flipping_Amplitude_From_Ratio(R + 0.01f, 0.01f, q2, 0.95f, 0.9f, 1.0f, 1.0f, 0.0f, Run_Arrays.GGI(1, 1), calc,
                                      up);
      }
      EXPECT_NEAR(std::fabs(up.M - fa.M), fa.sM, 0.05 * fa.sM);
      // without |Fou| 6 the calculated amplitude with its sign, sigma 0; a
      // negative weight turns FM (W1 <j0> = -1.1 times the positive
      // geometric sum) and so the stored amplitude negative
      for (const float w : {1.1f, -1.1f}) {
        a.Values(19) = w;
        Job.Patterns(1).Fou = 1;
        Struct_Factor_Form_Models(c, R, o);
        EXPECT_EQ(Run_Arrays.ASFA(1, 1) < 0.0f, w < 0.0f);
        EXPECT_EQ(Run_Arrays.ALFI(1, 1), Run_Arrays.ASFA(1, 1)) << "W1 " << w;
        EXPECT_FLOAT_EQ(Run_Arrays.FHASEN(1, 1), w < 0.0f ? float(Pi) : 0.0f);
        EXPECT_EQ(Run_Arrays.BETI(1, 1), 0.0f);
        EXPECT_EQ(Run_Arrays.Aux_Arr(1, 1, 1), 0.0f);
      }
    }
}

TEST_F(FlippingRatio, DerivativesMatchCentralDifferences) {
  for (const int model : {0, 1, 2, 4})
    for (const float mult : {1.0f, -1.0f, 0.5f}) {
      SetUp();
      phase("P 1", 4.3f, 5.1f, 3);
      Job.Phases(1).Ext_Model = model;
      Job.Phases(1).Pattern(1).Lambda = 0.84f;
      const float j0[7] = {0.3972f, 13.2442f, 0.6295f, 4.9034f, -0.0314f, 0.3496f, 0.0044f};  // Fe3+ <j0>
      const float j2[7] = {1.3602f, 10.0010f, 0.3543f, 4.6785f, 0.0000f, 0.0000f, 0.0000f};
      for (int w = 0; w < 7; ++w) {
        Species.Species_Coeff(w + 1, 2, 1) = j0[w];
        Species.Species_Coeff(w + 8, 2, 1) = j2[w];
        Species.Species_Coeff(w + 15, 2, 1) = 0.5f * j2[w];
        Species.Species_Coeff(w + 22, 2, 1) = 0.2f * j2[w];
      }
      Refine_Atom_Type& m = mpol(1, 0.95f, {0.9f, 0.3f, -0.2f, 0.1f});
      m.Values(1) = 0.11f, m.Values(2) = 0.23f, m.Values(3) = 0.37f, m.Values(4) = 0.4f;
      m.N_t = 4;
      // a p orbital in a tilted frame
      Refine_Atom_Type& p = Job.Atoms(2);
      p.Typ = "DIPO";
      p.Label = "Fe2   ";
      p.Values(1) = 0.61f, p.Values(2) = 0.42f, p.Values(3) = 0.15f, p.Values(5) = 0.7f;
      p.Values(19) = 1.0f, p.Values(20) = 0.6f, p.Values(21) = 0.3f, p.Values(22) = 0.2f, p.Values(25) = 2.5f;
      p.N_t = 4;
      Form_Model_Record r;
      r.Exponents(1) = 0, r.Exponents(2) = 2;
      r.Local_Frame = korv::Mat3f::from_rows({{0.8f, 0.6f, 0.0f}, {-0.6f, 0.8f, 0.0f}, {0.0f, 0.0f, 1.0f}});
      Job.Form_Models.push_back(r);
      p.Spc = 1;
      Species.Atom_Species(2, 1) = -1;
      // an ordinary atom: nuclear only
      Job.Atoms(3).Values(1) = 0.8f, Job.Atoms(3).Values(5) = 1.0f;
      Species.Species_Fp(3, 1) = 0.58f;
      Species.Atom_Species(3, 1) = 3;
      auto& pp = Job.Patterns(1).Phase(1).Params;
      pp.Values(1) = 1.3f;
      const float e[6] = {0.05f, 0.03f, 0.02f, 0.004f, -0.003f, 0.002f};
      for (int i = 0; i < 6; ++i) pp.Values(13 + i) = model == 1 ? (i == 0 ? 0.4f : 0.0f) : e[i] * (model == 4 ? 10.f : 1.f);
      Run_Arrays.REFS(1, 1, 1) = 0.8f, Run_Arrays.REFS(1, 2, 1) = 0.2f, Run_Arrays.REFS(1, 3, 1) = 0.1f;
      Run_Arrays.GAM(1, 1) = 0.7f;
      // parameters: scale, E1..E6, W1..W4 of atom 1, 19, 20, 25 of atom 2
      struct Par {
        float* v;
        float* code;
        int* num;
        double d;
      };
      std::vector<Par> pars = {{&pp.Values(1), &pp.Codes(1), &pp.Numbers(1), 1e-2}};
      const int ne = model == 4 ? 6 : model == 0 ? 0 : model == 1 ? 1 : 2;
      for (int i = 0; i < ne; ++i) pars.push_back({&pp.Values(13 + i), &pp.Codes(13 + i), &pp.Numbers(13 + i), 1e-3});
      for (int s = 19; s <= 22; ++s) pars.push_back({&m.Values(s), &m.Codes(s), &m.Numbers(s), 1e-2});
      for (int s : {19, 20, 25}) pars.push_back({&p.Values(s), &p.Codes(s), &p.Numbers(s), 1e-2});
      const int n = static_cast<int>(pars.size());
      for (int q = 0; q < n; ++q) {
        *pars[size_t(q)].num = q + 1;
        *pars[size_t(q)].code = mult;
      }
      set_params(n);
      Flipping_Options o;
      o.P_Plus = 0.93f, o.P_Minus = 0.88f;
      const float hkl[4][3] = {{1, 0, 1}, {2, 1, 1}, {1, 2, 3}, {0, 3, 1}};
      for (const auto& h : hkl) {
        Kernel_Call c = call(h[0], h[1], h[2], 1, 3);
        auto& D = Run_Arrays.Param.DERIV;
        for (int q = 1; q <= n; ++q) D(q) = 0.0f;
        float R = 0;
        Struct_Factor_Form_Models(c, R, o);
        const std::vector<float> got(&D(1), &D(1) + n);
        auto F = [&] {
          const int keep = Run_Arrays.Param.N_Refined;
          Run_Arrays.Param.N_Refined = 0;
          float v = 0;
          Struct_Factor_Form_Models(c, v, o);
          Run_Arrays.Param.N_Refined = keep;
          return double(v);
        };
        for (int q = 0; q < n; ++q) {
          // Becker-Coppens extinction (model 2) is held as FM moves: the
          // parameters that move FM are differentiated with its factors fixed
          // (FlippingExtinction.FactorsFollowTheMagneticAmplitude...).
          if (model == 2 && (q == 0 || q > ne)) continue;
          const double fd = central(F, *pars[size_t(q)].v, mult, pars[size_t(q)].d);
          EXPECT_NEAR(got[size_t(q)], fd, 2e-3 * std::fabs(fd) + 2e-4)
              << "parameter " << q + 1 << " model " << model << " mult " << mult << " h " << h[0] << h[1] << h[2];
        }
      }
    }
}

}  // namespace refine_flipping_ratio_test

}  // namespace refine
