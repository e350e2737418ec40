/*
 * Checks the object form factor against a closed formula, symmetry properties and numerical
 * derivatives. The fixture builds a one-atom job with a carbon species in a cubic cell of edge 8;
 * each test then installs terms and evaluates reflections through the fixture's helpers. Job,
 * Species and Sash_Definitions are globals, so the setup rebuilds the first two and every test
 * sets its terms before evaluating.
 */
#include "refine_sash.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "korv_chemical_tables.h"
#include "korv_crystal_metrics.h"
#include "korv_text.h"
#include "refine_crystal_kernel.h"
#include "refine_job_model.h"
#include "refine_run_arrays.h"
#include "refine_scatterers.h"

namespace refine {
namespace refine_sash_test {

constexpr double PI = 3.14159265358979323846;

class Sash : public ::testing::Test {
 protected:
  void SetUp() override {
    // The form table and the species arrays must exist before the symbol is stored and looked up
    // below.
    korv::Set_Xray_Form_Table();
    Create_Species_Tables();
    Job = Job_Model_Type{};
    ASSERT_TRUE(Create_Job_Model(Job, 1, 1, 1));
    korv::set_crystal_cell(korv::Vec3f{{8.0f, 8.0f, 8.0f}}, korv::Vec3f{{90.0f, 90.0f, 90.0f}}, Job.Phases(1).Cell);
    Species.Species_Symbol(1, 1) = "c   ";
    Xray_Coefficients_Lookup(1, 1);
    // A positive count, Cry = 0 and a cleared No_Atom_Codes together open the derivative branch.
    Run_Arrays.Param.N_Refined = 30;
    Job.Options.Cry = 0;
    Crystal_Kernel_Phases(1).No_Atom_Codes = false;
    auto& at = Job.Atoms(1);
    korv::set_text(at.Typ, "SASH");
    at.Spc = 1;
    at.Values(19) = 1.3f;
    at.Values(20) = 0.8f;
    // Non-zero numbers mark radius, scale and all twelve possible coefficients as refined; a zero
    // would leave that derivative at 0.
    for (int k = 19; k <= 32; ++k) at.Numbers(k) = k;
  }
  void terms(const char* type, std::initializer_list<std::array<int, 3>> t, std::initializer_list<float> coef) {
    Sash_Definition d;
    d.Type = type;
    int k = 0;
    for (const auto& e : t) {
      ++k;
      for (int i = 0; i < 3; ++i) d.Terms(i + 1, k) = e[i];
    }
    d.N = k;
    Sash_Definitions = {d};
    k = 0;
    for (float c : coef) Job.Atoms(1).Values(21 + k++) = c;
  }
  void eval(const float* hp, float& fr, float& fi, float* dfr = nullptr, float* dfi = nullptr) {
    // For this cell s^2 = |h|^2 / (4 x 64): h = (2, 0, 0) gives 4 / 256 = 0.015625, that is s =
    // 0.125.
    const double s2 = (hp[0] * hp[0] + hp[1] * hp[1] + hp[2] * hp[2]) / 64.0 / 4.0;
    float a[64], b[64];
    // Local arrays stand in for omitted ones, so the derivative branch runs here too. Species -1
    // selects entry 1 through its absolute value.
    Eval_Sym_Adapted_Harmonics(1, 1, -1, 1, float(s2), hp, fr, fi, dfr ? dfr : a, dfi ? dfi : b);
  }
  // Independent X-ray factor for the expected values; it leaves out the anomalous terms, which the
  // fresh species tables hold as zero.
  double f_of(const float* hp) const {
    const double s2 = (hp[0] * hp[0] + hp[1] * hp[1] + hp[2] * hp[2]) / 256.0;
    const auto& c = Species.Species_Coeff;
    double f = c(9, 1, 1);
    for (int i = 0; i < 4; ++i) f += c(2 * i + 1, 1, 1) * std::exp(-c(2 * i + 2, 1, 1) * s2);
    return f;
  }
};

TEST_F(Sash, MonopoleIsRealAndIsotropic) {
  terms("ylmp", {{0, 0, 1}}, {0.6f});
  // All three vectors have length 2 (3 x 1.1547^2 = 4), so only the direction changes.
  const float dirs[][3] = {{2, 0, 0}, {0, 0, 2}, {1.1547f, 1.1547f, 1.1547f}};
  for (const auto& h : dirs) {
    float fr, fi;
    eval(h, fr, fi);
    // 2 sqrt(pi) Y00 = 1: scale x c x f x j0(r Q)
    const double Q = 4 * PI * 0.125, x = 1.3 * Q;
    EXPECT_NEAR(fr, 0.8 * 0.6 * f_of(h) * std::sin(x) / x, 1e-5);
    EXPECT_EQ(fi, 0.0f);
  }
}

TEST_F(Sash, OddTermsAreImaginaryOrderDoesNotMatterAndNoTermGivesZero) {
  const float h[3] = {1.0f, 0.5f, 1.5f};
  float fr, fi;
  terms("ylmp", {{1, 0, 1}}, {0.9f});
  eval(h, fr, fi);
  EXPECT_EQ(fr, 0.0f);
  EXPECT_NE(fi, 0.0f);
  terms("ylmp", {{0, 0, 1}, {2, 1, 1}, {1, 1, 2}}, {0.6f, 0.3f, -0.2f});
  float a, b;
  eval(h, a, b);
  terms("ylmp", {{1, 1, 2}, {0, 0, 1}, {2, 1, 1}}, {-0.2f, 0.6f, 0.3f});
  eval(h, fr, fi);
  // A tolerance is needed because summing the terms in another order can round differently.
  EXPECT_NEAR(fr, a, 1e-6f);
  EXPECT_NEAR(fi, b, 1e-6f);
  terms("ylmp", {}, {});
  eval(h, fr, fi);
  EXPECT_EQ(fr, 0.0f);
  EXPECT_EQ(fi, 0.0f);
  terms("klj", {{0, 1, 0}}, {1.0f});
  eval(h, fr, fi);
  EXPECT_GT(fr, 0.0f);
}

TEST_F(Sash, DerivativesMatchCentralDifferencesAndZeroScaleKeepsItsDerivative) {
  terms("ylmp", {{0, 0, 1}, {2, 1, 1}, {1, 1, 2}, {3, 2, 1}}, {0.6f, 0.3f, -0.2f, 0.4f});
  const float h[3] = {1.0f, 0.5f, 1.5f};
  float fr, fi, dr[64], di[64];
  eval(h, fr, fi, dr, di);
  for (int v = 19; v <= 24; ++v) {
    // A reference into the job, so eval sees each shifted value; it must be put back before the
    // next parameter is tested.
    auto& val = Job.Atoms(1).Values(v);
    const float keep = val, step = 1e-3f;
    float ru, iu, rd, id;
    val = keep + step;
    eval(h, ru, iu);
    val = keep - step;
    eval(h, rd, id);
    val = keep;
    // The tolerance is relative plus absolute, which keeps the check usable where a derivative is
    // near zero.
    EXPECT_NEAR(dr[v - 1], (ru - rd) / (2 * step), 2e-3f * std::fabs((ru - rd) / (2 * step)) + 1e-3f) << v;
    EXPECT_NEAR(di[v - 1], (iu - id) / (2 * step), 2e-3f * std::fabs((iu - id) / (2 * step)) + 1e-3f) << v;
  }
  // Index 19 belongs to value 20, the scale. The amplitude is linear in it, so its derivative must
  // not change when the scale becomes 0.
  const float scale_r = dr[19], scale_i = di[19];
  Job.Atoms(1).Values(20) = 0.0f;
  eval(h, fr, fi, dr, di);
  EXPECT_EQ(fr, 0.0f);
  EXPECT_EQ(fi, 0.0f);
  EXPECT_FLOAT_EQ(dr[19], scale_r);
  EXPECT_FLOAT_EQ(di[19], scale_i);
}

}  // namespace refine_sash_test

}  // namespace refine
