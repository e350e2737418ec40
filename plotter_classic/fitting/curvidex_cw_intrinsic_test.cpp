/*
 * Checks the width analysis on two synthetic peaks whose instrument widths are known in advance.
 * The fixture fills the parameter vector by hand and runs one model pass, since the analysis reads
 * its widths from the tables that pass builds. One test follows a normal result through to size
 * and strain; the other covers an instrument that is too wide and then the table route, reusing
 * the same context and report.
 */
#include "curvidex_cw_intrinsic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "curvidex_widths.h"
#include "korv_powderprofiles_finger.h"

namespace curvidex_cw_intrinsic_test {

using namespace curvidex_classic;

// Two single-line peaks at 40 and 80 degrees of FWHM 0.2 and mixing 0.5
// (W = 0.04, shifts give the same width at 80).
CW_Fit_Context two_peaks() {
  // The profile tables are global and are set up once, before the model evaluates a profile.
  if (!korv::Prof_Val_Tables_Set) korv::init_prof_val();
  CW_Fit_Context f;
  f.model.Jobt = 2;
  f.model.Nbac = 2;
  f.model.bkg_pos(1) = 30.0f;
  f.model.bkg_pos(2) = 90.0f;
  f.npeaks = 2;
  // Gives 9 + 2 + 8 = 19; the model works out its number of peaks from this count, not from
  // npeaks.
  f.LSQ_state.n_params = cw_parameter_count(2, 2);
  korv::Array1<float>& v = f.LSQ_state.values;
  // With U, V and Z left alone, the width is sqrt(W) = 0.2 at both angles.
  v(6) = 0.04f;
  v(8) = 0.5f;
  v(12) = 40.0f;
  v(13) = 100.0f;
  v(16) = 80.0f;
  v(17) = 100.0f;
  float y = 0.0f;
  // Called for its side effect of filling f.tables; y is not used afterwards.
  sum_pv_peaks(f, 1, 40.0f, y, korv::Array1<float>(1, 0.0f), nullptr);
  return f;
}

TEST(CurvidexCwIntrinsic, SampleWidthsSizeAndStrain) {
  curvidex_params p;
  p.arith.IRESO = 1;
  p.arith.irf_params = {0.0f, 0.0f, 0.0025f, 0.0f, 0.0f, 0.02f};  // HGi 0.05, HLi 0.02 everywhere
  CW_Fit_Context f = two_peaks();
  CW_Intrinsic_Report rep;
  ASSERT_TRUE(cwl_intrinsic_components(p, f, 1.5406f, {}, rep));
  ASSERT_EQ(rep.rows.size(), 2u);
  const CW_Intrinsic_Row& r = rep.rows[0];
  ASSERT_TRUE(r.ok);
  // Round trip: the two roots put back together must give the fitted total width.
  EXPECT_NEAR(tch_total_fwhm(r.hg_obs, r.hl_obs), f.tables.fwhm(1), 2e-6);
  EXPECT_NEAR(r.hg_inst, 0.05f, 1e-6);
  EXPECT_NEAR(r.hl_inst, 0.02f, 1e-6);
  EXPECT_NEAR(r.hg_sample, std::sqrt(r.hg_obs * r.hg_obs - 0.0025), 1e-6);
  EXPECT_NEAR(r.hl_sample, r.hl_obs - 0.02f, 1e-6);
  // d* = 2 sin(theta)/lambda; size = lambda / (beta cos(theta)) with beta in
  // radians (Scherrer), the breadth of the sample's Voigt.
  const double theta = 20.0 * M_PI / 180.0;
  EXPECT_NEAR(r.d_star, 2.0 * std::sin(theta) / 1.5406, 1e-6);
  float beta = 0.0f;
  const double gb = 0.5 * std::sqrt(M_PI / std::log(2.0));
  calcul_beta(static_cast<float>(gb * r.hg_sample), static_cast<float>(M_PI / 2.0 * r.hl_sample), beta);
  const double size = 1.5406 / (beta * M_PI / 180.0 * std::cos(theta));
  // The code reaches the size through 1000 / beta_star, which equals lambda / (beta cos(theta))
  // once the scale factors cancel.
  EXPECT_NEAR(r.size, size, 1e-3 * size);
  EXPECT_NEAR(r.strain, 5.0 * r.beta_star / r.d_star, 1e-4);
  EXPECT_EQ(rep.averaged, 2);
  // A blank line, then the size line and the strain line.
  ASSERT_EQ(rep.average_lines.size(), 3u);
  EXPECT_NEAR(rep.mean_size, 0.5 * (rep.rows[0].size + rep.rows[1].size), 0.01);
}

TEST(CurvidexCwIntrinsic, ProblemRowsStayOutOfTheAverages) {
  curvidex_params p;
  p.arith.IRESO = 1;
  // An instrument wider than the peak at every angle.
  p.arith.irf_params = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f};
  CW_Fit_Context f = two_peaks();
  CW_Intrinsic_Report rep;
  // A peak with a problem is reported in its row and does not make the call fail.
  ASSERT_TRUE(cwl_intrinsic_components(p, f, 1.5406f, {}, rep));
  ASSERT_EQ(rep.rows.size(), 2u);
  EXPECT_FALSE(rep.rows[0].ok);
  // The format is nine wide, so 40.0000 gets two blanks, and the row's own leading blank makes
  // three.
  EXPECT_EQ(rep.rows[0].text, "   40.0000   <<< problem: HG_sample negative !!");
  EXPECT_EQ(rep.averaged, 0);
  EXPECT_TRUE(rep.average_lines.empty());
  // A width table (IRESO 4) interpolated at the peaks.
  p.arith.IRESO = 4;
  IRF_Resolution table;
  table.irf_table.rows = 3;
  // The widths are constant over the table, so the expected values do not depend on how the spline
  // bends between the nodes.
  table.irf_table.two_theta = {20.0f, 60.0f, 100.0f};
  table.irf_table.hg = {0.05f, 0.05f, 0.05f};
  table.irf_table.hl = {0.01f, 0.01f, 0.01f};
  // Passes the used report again: rows[1] is the 80 degree peak because the call starts from an
  // empty report.
  ASSERT_TRUE(cwl_intrinsic_components(p, f, 1.5406f, table, rep));
  EXPECT_NEAR(rep.rows[1].hg_inst, 0.05f, 1e-6);
  EXPECT_NEAR(rep.rows[1].hl_inst, 0.01f, 1e-6);
}

}  // namespace curvidex_cw_intrinsic_test
