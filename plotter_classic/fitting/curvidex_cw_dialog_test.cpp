#include "curvidex_cw_dialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "curvidex_widths.h"

namespace curvidex_cw_dialog_test {

using namespace curvidex_classic;

// Three peaks at 24, 25.5 and 27 with distinct codes; the dialog entries.
CW_Fit_Context three_peaks() {
  CW_Fit_Context f;
  f.model.Nbac = 2;
  f.npeaks = 3;
  f.LSQ_state.n_params = cw_parameter_count(2, 3);
  return f;
}

CW_Dialog_Entries entries(const char* xmax = "28.0") {
  CW_Dialog_Entries e;
  e.edits = {"23.0", xmax, "1.540598", "1.544390", "0.5", "100", "120", "", "", "0.01", "-0.005", "0.004",
             "0.001", "0.3", "0.002",
             "24.0", "500", "0", "0",    // peak 1
             "25.5", "900", "0.01", "0",  // peak 2
             "27.0", "300", "0", "0.05",  // peak 3
             "40"};
  e.boxes = {true, true, true, false, false, true, false, true, true, true, false,  // globals
             true, true, false, false, true, true, true, false, true, false, false, true};
  e.keep = {true, true, true};
  return e;
}

TEST(CurvidexCwDialog, EntriesIntoTheFitState) {
  CW_Fit_Context f = three_peaks();
  const CW_Dialog_Outcome o = cwl_dialog_ok(f, entries(), false);
  ASSERT_TRUE(o.read);
  EXPECT_EQ(o.ncyc, 40);
  EXPECT_FLOAT_EQ(f.model.bkg_pos(2), 28.0f);
  EXPECT_FLOAT_EQ(f.LSQ_state.values(4), 0.01f);
  EXPECT_EQ(f.LSQ_state.values(2), 0.0f);  // a blank box reads 0
  // U, V, Z and X codes are read like the others.
  EXPECT_EQ(f.LSQ_state.codes(4), 1);
  EXPECT_EQ(f.LSQ_state.codes(5), 0);
  EXPECT_EQ(f.LSQ_state.codes(7), 1);
  EXPECT_EQ(f.LSQ_state.codes(9), 0);
  EXPECT_EQ(f.model.Jobt, 1);
  EXPECT_FLOAT_EQ(f.model.lambda_ratio, 1.544390f / 1.540598f);
  EXPECT_EQ(f.model.Npeak, 3);
}

TEST(CurvidexCwDialog, RemovedPeaksTakeTheirCodesAlong) {
  CW_Fit_Context f = three_peaks();
  CW_Dialog_Entries e = entries();
  e.keep = {true, false, true};
  ASSERT_TRUE(cwl_dialog_ok(f, e, false).read);
  ASSERT_EQ(f.npeaks, 2);
  // Peak 3 moved into slot 2 with its own codes (1 0 0 1).
  EXPECT_FLOAT_EQ(f.LSQ_state.values(16), 27.0f);
  EXPECT_FLOAT_EQ(f.LSQ_state.values(19), 0.05f);
  EXPECT_EQ(f.LSQ_state.codes(16), 1);
  EXPECT_EQ(f.LSQ_state.codes(17), 0);
  EXPECT_EQ(f.LSQ_state.codes(19), 1);
  EXPECT_EQ(f.LSQ_state.n_params, cw_parameter_count(2, 2));
  // A peak beyond Xmax leaves the same way; none inside leaves none.
  CW_Fit_Context g = three_peaks();
  ASSERT_TRUE(cwl_dialog_ok(g, entries("26.0"), false).read);
  EXPECT_EQ(g.npeaks, 2);
  CW_Fit_Context h = three_peaks();
  const CW_Dialog_Outcome o = cwl_dialog_ok(h, entries("23.5"), false);
  EXPECT_EQ(h.npeaks, 0);
  ASSERT_EQ(o.messages.size(), 1u);
  EXPECT_EQ(o.messages[0], " !! No reflexions in the angular range !!");
}

TEST(CurvidexCwDialog, UnreadableEntryAndExitAdjustments) {
  CW_Fit_Context f = three_peaks();
  CW_Dialog_Entries e = entries();
  e.edits[10] = "minus";  // V
  const CW_Dialog_Outcome o = cwl_dialog_ok(f, e, false);
  EXPECT_FALSE(o.read);
  EXPECT_EQ(o.bad_edit, 11);
  EXPECT_FLOAT_EQ(f.LSQ_state.values(4), 0.01f);  // read before it
  EXPECT_EQ(f.LSQ_state.values(6), 0.0f);         // not reached
  e = entries();
  e.output = 2;
  EXPECT_EQ(cwl_dialog_ok(f, e, false).messages.at(0),
            "!! I.R.F. missing : intrinsic components can not be calculated !!");
  f.LSQ_state.values(8) = 0.0f;
  f.LSQ_state.values(3) = 0.0f;
  f.LSQ_state.values(2) = 0.01f;
  cwl_dialog_exit(f);
  EXPECT_FLOAT_EQ(f.LSQ_state.values(8), 0.0002f);
  EXPECT_TRUE(f.model.asymmetry_on);
  EXPECT_TRUE(f.model.asymmetry_single);
}

TEST(CurvidexCwDialog, TimeOfFlightEntries) {
  // Peaks 1 and 3 inside 56000..60000, peak 2 beyond; a blank constant first.
  TOF_Fit_Context f;
  f.model.Nbac = 2;
  f.model.Dtt1 = 22598.6f;
  f.npeaks = 3;
  CW_Dialog_Entries e;
  e.edits = {"56000", "60000", " ", "40", "42", "0.04", "0.02", "1", "20", "300", "0.1",
             "57890", "8000", "0", "0", "0", "0",  //
             "61000", "3000", "0", "0", "0", "0",  //
             "58500", "2000", "5", "0", "0", "0.2", "150"};
  e.boxes.assign(8 + 18, false);
  e.boxes[8 + 12] = true;  // peak 3's position
  e.keep = {true, true, true};
  float p1 = 22598.6f;
  TOF_Dialog_Outcome o = tof_dialog_ok(f, e, p1);
  EXPECT_TRUE(o.ask_again);
  EXPECT_EQ(p1, 22598.6f);  // a blank constant leaves the pattern's constant
  EXPECT_EQ(f.model.Dtt1, 22598.6f);
  e.edits[2] = "22598.6";
  o = tof_dialog_ok(f, e, p1);
  ASSERT_TRUE(o.read);
  EXPECT_EQ(o.ncyc, 99);
  ASSERT_EQ(f.npeaks, 2);
  EXPECT_FLOAT_EQ(f.LSQ_state.values(15), 58500.0f);  // peak 3 in slot 2
  EXPECT_FLOAT_EQ(f.LSQ_state.values(20), 0.2f);
  EXPECT_EQ(f.LSQ_state.codes(15), 1);  // with its code
  EXPECT_EQ(f.LSQ_state.codes(9), 0);
  // The presets: alpha0 + alpha1/d, beta0 + beta1/d^4 and the TCH mixing at
  // the middle of the range.
  IRF_Resolution irf;
  irf.alfbe = {0.1f, 0.02f, 0.3f, 0.04f};
  irf.sigma = {10.0f, 20.0f, 0.5f};
  irf.gamma = {0.0f, 1.5f, 0.0f};
  tof_dialog_presets(f, irf);
  const double d = 58000.0 / 22598.6;
  EXPECT_NEAR(f.LSQ_state.values(1), 0.1 + 0.3 / d, 1e-6);
  EXPECT_NEAR(f.LSQ_state.values(2), 0.02 + 0.04 / std::pow(d, 4), 1e-6);
  const float hg = static_cast<float>(std::sqrt(8.0 * std::log(2.0) * (10.0 * std::pow(d, 4) + 20.0 * d * d + 0.5)));
  const float q = static_cast<float>(1.5 * d) / tch_total_fwhm(hg, static_cast<float>(1.5 * d));
  EXPECT_NEAR(f.LSQ_state.values(6), 1.36603f * q - 0.47719f * q * q + 0.11116f * q * q * q, 1e-5);
}

}  // namespace curvidex_cw_dialog_test
