#include "curvidex_widths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace curvidex_widths_test {

using namespace curvidex_classic;

TEST(CurvidexWidths, CagliotiLawAndItsTable) {
  float h = 0.0f;
  caglioti_formula(0.0f, 0.0f, 0.01f, 0.0f, 40.0f, h);
  EXPECT_FLOAT_EQ(h, 0.1f);
  // U tan^2 + V tan + W + Z / cos at 2theta 60.
  caglioti_formula(0.02f, -0.01f, 0.005f, 0.003f, 60.0f, h);
  const double t = std::tan(M_PI / 6.0);
  EXPECT_NEAR(h, std::sqrt(0.02 * t * t - 0.01 * t + 0.005 + 0.003 / std::cos(M_PI / 6.0)), 1e-6);
  std::string said;
  Report_Sinks out{[&](const std::string&, const std::string& s) { said = s; }, {}};
  caglioti_formula(0.0f, -1.0f, 0.0f, 0.0f, 60.0f, h, out);
  EXPECT_EQ(h, -0.1f);
  EXPECT_EQ(said, "! Square of FWHM negative: check your U,V,W,Z parameters !");
  // 10.5 to 12.9 tabulates 10, 11, 12.
  const std::string table = caglioti_table(0.0f, 0.0f, 0.01f, 0.0f, 10.5f, 12.9f);
  std::istringstream in(table);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "! Instrumental resolution fonction: U =  0.0000 V =  0.0000 W =  0.0100 Z =  0.0000");
  EXPECT_EQ(lines[2], "!   10.5   1.0  12.9");
  EXPECT_EQ(lines[3], "  10.00   0.1000");
  EXPECT_EQ(lines[5], "  12.00   0.1000");
  const std::string bad = caglioti_table(0.0f, -1.0f, 0.0f, 0.0f, 10.0f, 20.0f, {});
  EXPECT_NE(bad.find("  10.00 problem\n"), std::string::npos);
  EXPECT_EQ(bad.find("11.00"), std::string::npos);
  // A parameter too wide for its F7.4 in the comment line is asterisks; a
  // width too wide is written whole: sqrt(-10 tan 5 + 10) = 3.0208 at 10 deg by hand.
  const std::string wide = caglioti_table(0.0f, -10.0f, 10.0f, 0.0f, 10.0f, 10.0f);
  EXPECT_NE(wide.find("V = ******* W = 10.0000 Z ="), std::string::npos) << wide;
  EXPECT_NE(wide.find("  10.00   3.0208\n"), std::string::npos) << wide;
}

TEST(CurvidexWidths, ThompsonCoxHastingsBothWays) {
  // HG 0.1 and HL 0.05 give H 0.128828 and eta 0.464794 (the TCH relations
  // evaluated by hand); inverting them gives the two widths back.
  const float h = tch_total_fwhm(0.1f, 0.05f);
  EXPECT_NEAR(h, 0.128828, 2e-6);
  curvidex_params p;
  p.arith.IRESO = -1;
  // U = V = 0, W = H^2; eta = Eta0 read from X.
  p.arith.irf_params = {0.0f, 0.0f, h * h, 0.0f, 0.0f, 0.0f};
  p.arith.tch_eta = 0.464794f;
  float hg = 0.0f, hl = 0.0f;
  calcul_hg_hl(p, 40.0f, hg, hl);
  EXPECT_TRUE(p.state.command.read_ok);
  EXPECT_NEAR(hg, 0.1, 1e-5);
  EXPECT_NEAR(hl, 0.05, 1e-5);
  EXPECT_NEAR(p.arith.tch_ratio, 0.05 / 0.128828, 1e-5);
  // eta 0: q = 0, HL = 0, HG = H.
  p.arith.tch_eta = 0.0f;
  calcul_hg_hl(p, 40.0f, hg, hl);
  EXPECT_NEAR(hl, 0.0, 1e-6);
  EXPECT_NEAR(hg, h, 1e-5);
  // No root in the bracket: the message, read_ok false, HG -0.1.
  std::vector<std::string> said;
  Report_Sinks out{[&](const std::string&, const std::string& s) { said.push_back(s); }, {}};
  p.arith.tch_eta = 2.0f;
  calcul_hg_hl(p, 40.0f, hg, hl, out);
  EXPECT_FALSE(p.state.command.read_ok);
  EXPECT_EQ(hg, -0.1f);
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[0], " Wrong values to apply T.C.H. formulae !!");
  EXPECT_EQ(said[1], "! Problem to solve the TCH equations !");
}

TEST(CurvidexWidths, ResolutionLawsByIreso) {
  curvidex_params p;
  const double th = 25.0 * M_PI / 180.0, t = std::tan(th), c = std::cos(th);
  p.arith.irf_params = {0.01f, -0.005f, 0.004f, 0.02f, 0.03f, 0.001f};
  float hg = 0.0f, hl = 0.0f;
  p.arith.IRESO = 1;
  calcul_hg_hl(p, 50.0f, hg, hl);
  EXPECT_NEAR(hg, std::sqrt(0.01 * t * t - 0.005 * t + 0.004), 1e-6);
  EXPECT_NEAR(hl, 0.02 * t + 0.03 / c + 0.001, 1e-6);
  p.arith.IRESO = -2;
  calcul_hg_hl(p, 50.0f, hg, hl);
  EXPECT_NEAR(hg, std::sqrt(0.01 * t * t - 0.005 * t + 0.004 + 0.001 / c), 1e-6);
  EXPECT_EQ(hl, 0.0f);
}

TEST(CurvidexWidths, VoigtIntegralBreadth) {
  float beta = 0.0f;
  calcul_beta(0.3f, 0.0f, beta);
  EXPECT_FLOAT_EQ(beta, 0.3f);
  // Exact Voigt breadth: bG exp(-k^2) / erfc(k), k = bL / (sqrt(pi) bG); the
  // approximation holds it within 1 %.
  for (const float bl : {0.1f, 1.0f, 3.0f}) {
    calcul_beta(1.0f, bl, beta);
    const double k = bl / std::sqrt(M_PI);
    const double exact = std::exp(-k * k) / std::erfc(k);
    EXPECT_NEAR(beta, exact, 0.01 * exact) << bl;
  }
}

TEST(CurvidexWidths, ResolutionTables) {
  // IRESO 1 with X = Y = Z = 0: HL = 0 and the total width is HG.
  curvidex_params p;
  p.arith.IRESO = 1;
  p.arith.irf_params = {0.0f, 0.0f, 0.01f, 0.0f, 0.0f, 0.0f};
  IRF_Tables t = irf_tables(p, 10.5f, 12.9f, {}, {}, {});
  std::istringstream hg(t.hg), hl(t.hl), hpv(t.hpv);
  std::vector<std::string> g, l, v;
  for (std::string s; std::getline(hg, s);) g.push_back(s);
  for (std::string s; std::getline(hl, s);) l.push_back(s);
  for (std::string s; std::getline(hpv, s);) v.push_back(s);
  ASSERT_EQ(g.size(), 7u + 3u);
  EXPECT_EQ(g[6], "!   10.5   1.0  12.9");
  EXPECT_EQ(g[7], "  10.00   0.1000");
  EXPECT_EQ(l.back(), "  12.00   0.0000");
  EXPECT_EQ(v.back(), "  12.00   0.1000");
  // A width table: the rows interpolated at the whole angles.
  p.arith.IRESO = 4;
  t = irf_tables(p, 20.0f, 40.0f, {10.0f, 30.0f, 50.0f}, {0.1f, 0.1f, 0.1f}, {0.02f, 0.02f, 0.02f});
  EXPECT_NE(t.hg.find("  25.00   0.1000\n"), std::string::npos);
  EXPECT_NE(t.hl.find("  25.00   0.0200\n"), std::string::npos);
  // The X, Y, Z line heads the Lorentzian table of every type.
  EXPECT_NE(t.hl.find("!      X =  0.0000;  Y =  0.0000;  Z =  0.0000\n"), std::string::npos) << t.hl;
  EXPECT_EQ(t.hg.find("!      U ="), std::string::npos) << t.hg;
}


TEST(CurvidexWidths, BrentRootsOfKnownFunctions) {
  // Roots known in closed form or from the literature: sqrt 2; the fixed
  // point of cos, 0.7390851332; Wallis's cubic x^3 - 2x - 5, 2.0945514815.
  struct Case {
    std::function<float(float)> f;
    float lo, hi;
    double root;
  };
  const std::vector<Case> cases = {
      {[](float x) { return x * x - 2.0f; }, 1.0f, 2.0f, std::sqrt(2.0)},
      {[](float x) { return std::cos(x) - x; }, 0.0f, 1.0f, 0.7390851332},
      {[](float x) { return x * x * x - 2.0f * x - 5.0f; }, 2.0f, 3.0f, 2.0945514815},
      {[](float x) { return x * x * x - 2.0f * x - 5.0f; }, 3.0f, 2.0f, 2.0945514815},  // reversed ends
  };
  curvidex_params p;
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(k);
    p.state.command.read_ok = false;
    EXPECT_NEAR(zbrent(p, cases[k].f, cases[k].lo, cases[k].hi, 1.0e-6f), cases[k].root, 2e-6);
    EXPECT_TRUE(p.state.command.read_ok);
  }
  // x^2 + 1 has no root: refused with the message.
  std::vector<std::string> said;
  Report_Sinks out{[&](const std::string&, const std::string& s) { said.push_back(s); }, {}};
  zbrent(p, [](float x) { return x * x + 1.0f; }, -1.0f, 1.0f, 1.0e-6f, out);
  EXPECT_FALSE(p.state.command.read_ok);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0], " Wrong values to apply T.C.H. formulae !!");
}

}  // namespace curvidex_widths_test
