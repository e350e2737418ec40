// A scale and a Chebyshev background refined through the job model: the
// background recomputed from the pattern's slots at every cycle, the shifts
// applied through parameter numbers and multipliers by the results step, the
// records of the converged pass against numpy's weighted lstsq (values and
// e.s.d.s of testdata/scale_chebyshev_fit.txt).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "refine_lsq_background.h"
#include "refine_lsq_cycles.h"
#include "refine_lsq_shifts.h"
#include "refine_messages.h"
#include "refine_run_arrays.h"

namespace refine_lsq_results_fit_test {

using namespace refine;

TEST(ResultsFit, ScaleAndChebyshevBackgroundThroughTheJobModel) {
  std::ifstream in(std::string(KORV_TEST_DATA_DIR) + "/scale_chebyshev_fit.txt");
  std::string key;
  int np = 0;
  in >> key >> np;
  ASSERT_EQ(key, "points");
  std::vector<double> t, y, sigma, g;
  for (int j = 0; j < np; ++j) {
    double a, b, c, d;
    in >> a >> b >> c >> d;
    t.push_back(a), y.push_back(b), sigma.push_back(c), g.push_back(d);
  }
  std::vector<double> solution(5), esd(5);
  double chi2 = 0;
  in >> key;
  for (auto& v : solution) in >> v;
  in >> key;
  for (auto& v : esd) in >> v;
  in >> key >> chi2;
  ASSERT_TRUE(in) << "fixture";

  // one pattern with the Chebyshev background (Nba = -5, coefficients 1-4 as
  // parameters 2-5) and one profile-matching phase whose scale is parameter 1
  Job_Model_Type job;
  ASSERT_TRUE(Create_Job_Model(job, 1, 1, 0));
  job.Options.Nph = 1;
  job.Options.NCY = 60;
  job.Options.Sho = 1;
  job.Options.Relax = korv::Vec<float, 4>{{1, 1, 1, 1}};
  auto& ph = job.Phases(1);
  ph.Jbt = 2;
  ph.Laue_Number = 14;
  auto& pat = job.Patterns(1);
  pat.Pattern_Flag = 1;
  pat.NPTS = np;
  pat.Ymax = 1.0e6f;
  pat.Nba = 5;
  pat.Bkg_Sign = -1;
  Set_Background_Flags(pat);
  pat.Pattern_Values(14) = 100.0f;
  for (int k = 14; k <= 17; ++k) pat.Pattern_Numbers(k) = k - 12, pat.Pattern_Codes(k) = 1.0f;
  auto& pp = pat.Phase(1);
  pp.Contribution = 1;
  pp.Params.Values(1) = 1.0f;
  pp.Params.Numbers(1) = 1, pp.Params.Codes(1) = 1.0f;
  for (int k = 6; k <= 8; ++k) pp.Params.Values(k) = 0.04f;  // a cubic cell of 5 A
  pp.Cell_Par = korv::Vec<float, 6>{{5, 5, 5, 90, 90, 90}};

  auto& ra = Run_Arrays;
  auto& P = ra.Param;
  const int n = 5;
  P.N_Refined = n;
  P.VX = korv::Array1<double>(n, 0.0);
  P.DVX = korv::Array1<float>(n, 0.0f);
  P.VALX = korv::Array1<float>(0, n, 0.0f);
  P.SVALX = korv::Array1<float>(0, n, 0.0f);
  P.IANA = korv::Array1<int>(n, 0);
  P.NAMPAR = korv::Array1<korv::Fixed_Text<20>>(n);
  ra.RJAC = korv::Array2<double>(n, n, 0.0);
  ra.TXV = korv::Array2<float>(np + 1, 1, 0.0f);
  ra.BK = korv::Array2<float>(np, 1, 0.0f);
  for (int j = 1; j <= np; ++j) ra.TXV(j, 1) = static_cast<float>(t[static_cast<size_t>(j - 1)]);

  Message_Unit = 6;
  std::vector<std::string> messages;
  Message_Sink = [&](std::string_view l) { messages.emplace_back(l); };
  Shift_Results.units = Results_Units{-1, -1, -1};
  Shift_Results_Hooks results;
  results.fit_statistics = [](int) {};
  results.pattern.r_factors = [](int, int) {};

  LSQ_Hooks h;
  h.build = [&](int, std::vector<Pattern_Chi2_Sum>& sums) {
    Cycle_Backgrounds(job, ra);
    const double S = pp.Params.Values(1), t1 = t.front(), tn = t.back();
    double sum = 0;
    double d[5];
    for (int j = 1; j <= np; ++j) {
      const size_t i = static_cast<size_t>(j - 1);
      const double u = (2 * t[i] - (t1 + tn)) / (tn - t1);
      d[0] = g[i], d[1] = 1, d[2] = u, d[3] = 2 * u * u - 1, d[4] = 4 * u * u * u - 3 * u;
      const double yc = S * g[i] + ra.BK(j, 1), w = 1 / (sigma[i] * sigma[i]), r = y[i] - yc;
      sum += w * r * r;
      for (int a = 1; a <= n; ++a) {
        P.VX(a) += w * r * d[a - 1];
        for (int b = a; b <= n; ++b) ra.RJAC(a, b) += w * d[a - 1] * d[b - 1];
      }
    }
    sums.assign(1, Pattern_Chi2_Sum{true, sum, np, 1.0f});
  };
  h.apply_shifts = [&](int cycle, int status) { Apply_Shifts_And_List_Results(cycle, status, {}, results, job); };
  LSQ_Options opt;
  // a shift moving down against a kept 0 is halved, so the cycles stop
  // within eps sigma of the minimum: eps at its least
  opt.NCY = 60;
  opt.Eps = 0.001f;
  LSQ_State st;
  int abnormal = 0;
  const LSQ_End end = LSQ_Cycles(abnormal, opt, h, st);
  Message_Sink = nullptr;
  EXPECT_EQ(end, LSQ_End::Converged);
  const float got[5] = {pp.Params.Values(1), pat.Pattern_Values(14), pat.Pattern_Values(15), pat.Pattern_Values(16),
                        pat.Pattern_Values(17)};
  for (int i = 0; i < 5; ++i) {
    const double e = esd[static_cast<size_t>(i)], s = solution[static_cast<size_t>(i)];
    EXPECT_NEAR(got[i], s, 0.01 * e) << i;
    EXPECT_NEAR(P.VALX(i + 1), s, 0.01 * e) << i;     // the record of the converged pass
    EXPECT_NEAR(P.SVALX(i + 1), e, 0.01 * e) << i;   // |m| sqrt V(n, n)
    EXPECT_EQ(P.DVX(i + 1), 0.0f) << i;              // zero shifts after convergence
  }
  EXPECT_NEAR(st.Chi2_Cycle, chi2, 1e-3 * chi2);
  EXPECT_NEAR(Shift_Results.Chi2_Cycle, st.Chi2_Cycle, 1e-6f);  // handed to the results step
}


}  // namespace refine_lsq_results_fit_test
