#include "curvidex_cw_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace curvidex_cw_dialog_test
