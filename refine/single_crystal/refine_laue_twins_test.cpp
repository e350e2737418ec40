// The twin-domain variant of the Laue pass on a synthetic twinned LaMnO3
// (Pnma) Laue set: each spot is the overlap of (h k l) of one domain and
// (l k h) of another (the a and c axes exchanged), written as a cluster of
// two lines with their domains, the intensity that of the cctbx F^2
// (testdata/LaMnO3_sx.int) with the Lorentz factor 4 (d/lambda)^2, the
// Chebyshev spectrum and the obliquity 1/cos(beta) of each member.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "korv_test_lamno3.h"
#include "refine_lamno3_sx_test_job.h"
#include "refine_laue.h"
#include "refine_laue_corrections.h"

namespace refine {
namespace refine_laue_twins_test {

using namespace lamno3_sx_test;

using namespace korv::test::lamno3;

// The cctbx F^2 of the unique reflections (h, k, l >= 0; mmm).
std::map<Key, double> cctbx_f2() { return read_f2(std::string(KORV_TEST_DATA_DIR) + "/LaMnO3_sx.int"); }

// One twinned spot: (h k l) of domain d1 and (l k h) of domain d2.
struct Spot {
  int h, k, l, d1, d2;
  double lambda, beta;
};

class LaMnO3_Laue_Twins : public ::testing::Test {
 protected:
  korv::Space_Group_Type G;
  std::map<Key, double> F2 = cctbx_f2();
  std::vector<Spot> spots;
  int npar = 0;

  std::string scratch() const {
    const std::string dir = ::testing::TempDir() + "laue_twins_" + std::to_string(::getpid()) + "_" +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    std::filesystem::create_directories(dir);
    return dir;
  }
  // The job with n_domains domains of fractions x (the last the rest),
  // scale 100, the published structure; observed = calculated times
  // (1 + bias (i % 3 - 1)) for spot i.
  // npatt patterns alike, the spots in the first.
  void Make(int n_domains, const std::vector<double>& x, double bias, int n_refined, int npatt = 1) {
    npar = n_refined;
    // the histogram and correction files go to the working directory
    if (home_.empty()) home_ = std::filesystem::current_path();
    std::filesystem::current_path(scratch());
    Build_Job(G, 400, std::max(npar, 1), npatt);
    korv::io::open_unit_memory(6);
    Refine_Pattern_Type& pat = Job.Patterns(1);
    pat.Uni = 10;
    Job.Phases(1).N_Domains = n_domains;
    auto& pp = pat.Phase(1).Params;
    pp.Values(1) = 100.0f;
    for (size_t q = 0; q + 1 < x.size(); ++q) pp.Values(Scale_Slot_Table[q + 2]) = float(x[q]);
    Reset_Laue_Read_Marks();
    const std::string name = scratch() + "twins.raw";
    std::ofstream out(name);
    out << "LaMnO3 synthetic twinned Laue spots\n";
    int i = 0;
    for (const auto& [key, f2a] : F2) {
      const auto [h, k, l] = key;
      const auto mate = F2.find({l, k, h});
      if (mate == F2.end() || h == l) continue;
      Spot s{h, k, l, 1 + i % n_domains, 1 + (i + 1) % n_domains, 0.9 + 0.2 * (i % 7), 10.0 + 5.0 * (i % 3)};
      // scale 100 with the kernel's F^2 (lengths in 1e-12 cm) is cctbx's F^2 in fm^2
      const double ic = (x[size_t(s.d1 - 1)] * corr(h, k, l, s.lambda, s.beta) * f2a +
                                 x[size_t(s.d2 - 1)] * corr(l, k, h, s.lambda, s.beta) * mate->second);
      const double fo = ic * (1.0 + bias * (i % 3 - 1));
      auto put = [&](int a, int b, int c, double v, double sig) {
        out << a << " " << b << " " << c << " " << v << " " << sig << " 0 " << d_of(a, b, c) << " 0 " << s.beta << " "
            << s.lambda << " 0 0\n";
      };
      put(h, k, l, -1.0, 1.0);
      put(l, k, h, fo, 0.02 * fo + 0.5);
      spots.push_back(s);
      ++i;
    }
    out.close();
    Set_Laue_Block(name, true);
    korv::set_text(Control_File_Code, scratch() + "twins");
    Read_Laue_Raw_Intensities(1, 1);
    // the spot lines give no domain: every accepted observation has code 1;
    // the observations take their domains as their scale indices here
    const int maxr = Run_Dimensions.MaxREFLX;
    for (size_t q = 0; q < spots.size(); ++q) {
      EXPECT_EQ(Run_Arrays.ICOD(maxr - int(2 * q), 1), 1);
      EXPECT_EQ(Run_Arrays.ICOD(maxr - int(2 * q) - 1, 1), 1);
      Run_Arrays.ICOD(maxr - int(2 * q), 1) = spots[q].d1;
      Run_Arrays.ICOD(maxr - int(2 * q) - 1, 1) = spots[q].d2;
    }
    Laue_Wavelength_Histogram();
  }
  std::filesystem::path home_;
  void TearDown() override {
    End_Laue_Job();
    if (!home_.empty()) std::filesystem::current_path(home_);
  }
  void clear_normal_equations() {
    for (int i = 1; i <= npar; ++i) {
      Run_Arrays.Param.VX(i) = 0.0;
      for (int j = 1; j <= npar; ++j) Run_Arrays.RJAC(i, j) = 0.0;
    }
  }
};

// Spot lines of the plain layout in a twin job: each observation of code
// 1 from the reader, its domain then its scale index; the pass
// reproduces the twinned intensities: at the model the data were made with,
// every spot's calculated sum S (x1 CORR1 F1^2 + x2 CORR2 F2^2) matches.
TEST_F(LaMnO3_Laue_Twins, DomainsReadAndIntensitiesReproduced) {
  Make(2, {0.65, 0.35}, 0.0, 1);
  const int maxr = Run_Dimensions.MaxREFLX;
  ASSERT_GT(spots.size(), 40u);
  ASSERT_EQ(Job.Phases(1).Pattern(1).Int_NRef, int(2 * spots.size()));
  for (size_t i = 0; i < spots.size(); ++i) {
    EXPECT_EQ(Run_Arrays.ICOD(maxr - int(2 * i), 1), spots[i].d1);
    EXPECT_EQ(Run_Arrays.ICOD(maxr - int(2 * i) - 1, 1), spots[i].d2);
  }
  const Laue_Pass_Sums r = Laue_Intensities_LSQ_Domains(1, 1, false);
  EXPECT_EQ(r.N_Used, int(spots.size()));
  // chi^2 per spot far below 1: the data's rounding only
  EXPECT_LT(r.Chi2 / r.N_Used, 1e-3);
  // the plain pass takes every line at scale Sc_domain instead
  EXPECT_GT(Laue_Intensities_LSQ(1, 1, false).Chi2 / r.N_Used, 1.0);
  // one spot by hand: CORR of each member, 100 FF the cctbx F^2
  const Spot& s = spots[3];
  const int g = maxr - 6;
  EXPECT_NEAR(Run_Arrays.CORR(g, 1), corr(s.h, s.k, s.l, s.lambda, s.beta), 1e-4 * Run_Arrays.CORR(g, 1));
  EXPECT_NEAR(100.0 * Run_Arrays.FF(g, 1), F2.at({s.h, s.k, s.l}), 1e-3 * F2.at({s.h, s.k, s.l}));
  EXPECT_NEAR(100.0 * Run_Arrays.FF(g - 1, 1), F2.at({s.l, s.k, s.h}), 1e-3 * F2.at({s.l, s.k, s.h}));
}

// Three domains, observed values off the model by +-5 %: VX and RJAC of the
// domain variant against finite differences of the pass's own chi^2 and of
// its cluster sums (Gauss-Newton).  Parameters: 1 Scale, 2 Dom_x1 with
// multiplier 0.5, 3 Dom_x2, 4 x of La, 5 the flux coefficient c1.  The
// spots of the last domain lower the derivatives of both fractions.
TEST_F(LaMnO3_Laue_Twins, NormalEquationsMatchFiniteDifferences) {
  constexpr int N = 5;
  Make(3, {0.5, 0.3, 0.2}, 0.05, N);
  Refine_Pattern_Type& pat = Job.Patterns(1);
  auto& pp = pat.Phase(1).Params;
  struct Par {
    float* value;
    float code;
  };
  Par par[N + 1] = {{nullptr, 0.0f},
                    {&pp.Values(1), 1.0f},
                    {&pp.Values(2), 0.5f},
                    {&pp.Values(3), 1.0f},
                    {&Job.Atoms(1).Values(1), 1.0f},
                    {&pat.Pattern_Values(Slot_Flux1), 1.0f}};
  pp.Numbers(1) = 1, pp.Codes(1) = 1.0f;
  pp.Numbers(2) = 2, pp.Codes(2) = 0.5f;
  pp.Numbers(3) = 3, pp.Codes(3) = 1.0f;
  Job.Atoms(1).Numbers(1) = 4, Job.Atoms(1).Codes(1) = 1.0f;
  pat.Pattern_Numbers(Slot_Flux1) = 5, pat.Pattern_Codes(Slot_Flux1) = 1.0f;
  const int maxr = Run_Dimensions.MaxREFLX;
  const int nspot = int(spots.size());
  // the pass's cluster sums S_q CORR FF over each spot's two lines
  auto sums = [&](std::vector<double>& ic) {
    const Laue_Pass_Sums r = Laue_Intensities_LSQ_Domains(1, N, false);
    const double sc = pp.Values(1), x[3] = {pp.Values(2), pp.Values(3), 1.0 - pp.Values(2) - pp.Values(3)};
    ic.assign(size_t(nspot), 0.0);
    for (int i = 0; i < nspot; ++i)
      for (int m = 0; m < 2; ++m) {
        const int g = maxr - 2 * i - m;
        ic[size_t(i)] += sc * x[Run_Arrays.ICOD(g, 1) - 1] * Run_Arrays.CORR(g, 1) * Run_Arrays.FF(g, 1);
      }
    return r.Chi2;
  };
  std::vector<double> ic0;
  sums(ic0);
  clear_normal_equations();
  const Laue_Pass_Sums r0 = Laue_Intensities_LSQ_Domains(1, N);
  ASSERT_EQ(r0.N_Used, nspot);
  std::vector<std::vector<double>> J(size_t(N + 1));
  double grad[N + 1] = {};
  for (int n = 1; n <= N; ++n) {
    const float v0 = *par[n].value;
    const double h = n == 4 ? 2e-4 : n == 5 ? 1e-3 : 2e-3;
    std::vector<double> up, dn;
    *par[n].value = float(v0 + par[n].code * h);
    const double chi_up = sums(up);
    *par[n].value = float(v0 - par[n].code * h);
    const double chi_dn = sums(dn);
    *par[n].value = v0;
    // h is applied through float values: the step actually taken
    const double step = (double(float(v0 + par[n].code * h)) - double(float(v0 - par[n].code * h))) / par[n].code;
    grad[n] = (chi_up - chi_dn) / step;
    J[size_t(n)].resize(size_t(nspot));
    for (int i = 0; i < nspot; ++i) J[size_t(n)][size_t(i)] = (up[size_t(i)] - dn[size_t(i)]) / step;
  }
  for (int n = 1; n <= N; ++n) {
    EXPECT_NEAR(Run_Arrays.Param.VX(n), -0.5 * grad[n], 3e-3 * std::abs(grad[n]) + 1e-6) << "VX " << n;
    for (int m = n; m <= N; ++m) {
      double want = 0.0;
      for (int i = 0; i < nspot; ++i) {
        const int g = maxr - 2 * i - 1;
        const double sig = Run_Arrays.SIGM(g, 1);
        want += J[size_t(n)][size_t(i)] * J[size_t(m)][size_t(i)] / (sig * sig);
      }
      EXPECT_NEAR(Run_Arrays.RJAC(n, m), want, 3e-3 * std::abs(want) + 1e-6) << "RJAC " << n << " " << m;
    }
  }
  // the domain-3 spots: a fraction's derivative is negative for them
  EXPECT_LT(J[3][2], 0.0);  // spot 2 is (domain 3, domain 1)
}

// A twin fraction tied with multiplier 0.5 and the scale refine from 0.4
// and 150 back to the fraction 0.65 and the scale 100 the data were made
// with; the structure and spectrum stay at their published values.
TEST_F(LaMnO3_Laue_Twins, FractionTiedWithHalfMultiplierConverges) {
  Make(2, {0.65, 0.35}, 0.0, 2);
  auto& pp = Job.Patterns(1).Phase(1).Params;
  pp.Values(1) = 150.0f;
  pp.Values(2) = 0.4f;
  pp.Numbers(1) = 1, pp.Codes(1) = 1.0f;
  pp.Numbers(2) = 2, pp.Codes(2) = 0.5f;
  for (int cycle = 1; cycle <= 8; ++cycle) {
    clear_normal_equations();
    Laue_Intensities_LSQ_Domains(1, 2);
    const double a = Run_Arrays.RJAC(1, 1), b = Run_Arrays.RJAC(1, 2), d = Run_Arrays.RJAC(2, 2);
    const double v1 = Run_Arrays.Param.VX(1), v2 = Run_Arrays.Param.VX(2);
    const double det = a * d - b * b;
    ASSERT_GT(det, 0.0);
    // shifts of the parameters; the values move by multiplier x shift
    pp.Values(1) += float(1.0 * (d * v1 - b * v2) / det);
    pp.Values(2) += float(0.5 * (a * v2 - b * v1) / det);
  }
  EXPECT_NEAR(pp.Values(2), 0.65, 1e-4);
  EXPECT_NEAR(pp.Values(1), 100.0, 0.02);
}

// A job of two patterns, the twinned spots in the first, whose weight is
// 1/4: the plain pass weights its clusters by it, the twin-domain pass does
// not (its weight is q RMua / V).  The one-pattern job, whose normal
// equations match finite differences above, is the reference.
TEST_F(LaMnO3_Laue_Twins, PatternWeightOnlyWithoutDomains) {
  struct Case {
    bool domains;
    double weight;
  } cases[] = {{false, 0.25}, {true, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.domains ? "domains" : "no domains");
    double vx[2] = {}, rjac[2] = {};
    for (int npatt = 1; npatt <= 2; ++npatt) {
      Make(2, {0.65, 0.35}, 0.05, 1, npatt);
      auto& pp = Job.Patterns(1).Phase(1).Params;
      pp.Numbers(1) = 1, pp.Codes(1) = 1.0f;
      if (npatt == 2) Job.Patterns(1).W_PAT = 0.25f, Job.Patterns(2).W_PAT = 0.75f;
      clear_normal_equations();
      const Laue_Pass_Sums r = c.domains ? Laue_Intensities_LSQ_Domains(1, 1) : Laue_Intensities_LSQ(1, 1);
      ASSERT_EQ(r.N_Used, int(spots.size()));
      vx[npatt - 1] = Run_Arrays.Param.VX(1);
      rjac[npatt - 1] = Run_Arrays.RJAC(1, 1);
      End_Laue_Job();
      spots.clear();
    }
    ASSERT_GT(rjac[0], 0.0);
    ASSERT_NE(vx[0], 0.0);
    EXPECT_NEAR(rjac[1], c.weight * rjac[0], 1e-6 * rjac[0]);
    EXPECT_NEAR(vx[1], c.weight * vx[0], 1e-6 * std::abs(vx[0]));
  }
}

// The value pass gives sum Fo / sum Ic per phase: 1 at the model, 2 at half
// the scale, and 0 for a phase without an observed cluster.
TEST_F(LaMnO3_Laue_Twins, ScaleRatios) {
  Make(2, {0.65, 0.35}, 0.0, 0);
  auto& pp = Job.Patterns(1).Phase(1);
  struct Case {
    float scale, rmub, want;
  } cases[] = {{100.0f, 0.0f, 1.0f}, {50.0f, 0.0f, 2.0f}, {100.0f, 1.0e6f, 0.0f}};
  for (const Case& c : cases) {
    pp.Params.Values(1) = c.scale;
    pp.RMub = c.rmub;
    float ratio[3] = {-1.0f, -1.0f, -1.0f};
    Laue_Scale_Ratios(1, ratio);
    EXPECT_NEAR(ratio[1], c.want, 1e-4) << c.scale << " " << c.rmub;
    EXPECT_EQ(ratio[2], -1.0f);
  }
}

// Spots the reflection lists do not hold (a list shortened to sin(theta)/
// lambda 0.3) are still evaluated at their own indices by the domain
// variant and the ratios: every spot is reproduced.
TEST_F(LaMnO3_Laue_Twins, SpotsWithoutAListEntryAreFitted) {
  Make(2, {0.65, 0.35}, 0.0, 1);
  Job.Patterns(1).Thmax = 0.3f;
  Laue_Wavelength_Histogram();
  const int maxr = Run_Dimensions.MaxREFLX;
  int unlinked = 0;
  for (int g = maxr - int(2 * spots.size()) + 1; g <= maxr; ++g) unlinked += Laue_Link(g, 1) == 0 ? 1 : 0;
  ASSERT_GT(unlinked, 10);
  const Laue_Pass_Sums r = Laue_Intensities_LSQ_Domains(1, 1, false);
  EXPECT_EQ(r.N_Used, int(spots.size()));
  EXPECT_LT(r.Chi2 / r.N_Used, 1e-3);
  for (size_t i = 0; i < spots.size(); ++i) {
    const Spot& s = spots[i];
    const int g = maxr - int(2 * i);
    EXPECT_NEAR(100.0 * Run_Arrays.FF(g, 1), F2.at({s.h, s.k, s.l}), 1e-3 * F2.at({s.h, s.k, s.l})) << i;
  }
  float ratio[3] = {-1.0f, -1.0f, -1.0f};
  Laue_Scale_Ratios(1, ratio);
  EXPECT_NEAR(ratio[1], 1.0f, 1e-4);
}

}  // namespace refine_laue_twins_test

}  // namespace refine
