// The instrument and resolution dialogs on the recording backend: the
// presets, own values, the all-zero rule, the 2theta range rule, the
// resolution type's labels and slots, and resolutions whose FWHM^2 is not
// positive everywhere in the range refused (by hand: U 0.008, V -0.008,
// W 0.001 at tan(theta) = 0.5, 2theta 53.13 deg, gives 0.002 - 0.004 + 0.001
// = -0.001; with W 0.009 the lowest value is 0.007).
#include "curvidex_instrument_dialogs.h"

#include <gtest/gtest.h>

#include <string>

#include "curvidex_dialog_test_state.h"

namespace curvidex_instrument_dialogs_test {

using namespace curvidex_classic;
using namespace curvidex_classic::dialog_test_state;

TEST(CurvidexInstrumentDialogs, PresetsOwnValuesAndCancel) {
  Dialog_Session t;
  t.p.state.dirs.log_enabled = true;
  t.start("select 2 2\nbutton 14\nselect 2 8\nbutton 14\nset 4 0.01\nset 6 -0.02\nset 8 0.03\nset 10 0\nbutton 11\n"
          "button 15\n");
  Fit_Resolution f;
  f.z = 0.5f;
  dialog_box_diffractometer(t.p, f);
  EXPECT_EQ(t.p.dialogs.chosen_diffractometer, 2);
  EXPECT_EQ(f.u, 0.016f);  // as labelled
  EXPECT_EQ(f.v, -0.01f);
  EXPECT_EQ(f.w, 0.008f);
  EXPECT_EQ(f.z, 0.5f);  // a preset leaves Z
  EXPECT_EQ(t.p.arith.irf_params[0], 0.0f);
  const std::string log = t.log_file();
  EXPECT_NE(log.find(" => diffractometer:   INEL CPS120 (U=0.016; V=-0.01; W=0.008)\n"
                     "    => instrumental resolution parameters:\n"
                     "                 U:   0.01600\n"
                     "                 V:  -0.01000\n"),
            std::string::npos)
      << log;
  dialog_box_diffractometer(t.p, f);  // own values
  EXPECT_EQ(t.p.dialogs.chosen_diffractometer, 8);
  EXPECT_EQ(f.u, 0.01f);
  EXPECT_EQ(t.p.arith.irf_params[1], -0.02f);
  EXPECT_EQ(f.z, 0.0f);
  dialog_box_diffractometer(t.p, f);  // Cancel
  EXPECT_EQ(t.p.dialogs.chosen_diffractometer, 0);
  EXPECT_EQ(f.w, 0.03f);
  // The list shows the preset of the last OK.
  const std::string r = t.record();
  EXPECT_NE(r.find("\"  conventionnal diffractometer (U=0.008; V=-0.008; W=0.009)\""), std::string::npos) << r;
}

TEST(CurvidexInstrumentDialogs, CagliotiRangeRuleAndZeros) {
  struct Case {
    const char *u, *v, *w, *z, *lo, *hi;
    bool accepted;
    float w_taken, lo_taken, hi_taken;
    const char* named = nullptr;  // the term a range refusal names
  };
  const Case cases[] = {
      {"0.008", "-0.008", "0.009", "0", "50", "50.5", true, 0.009f, 0.0f, 179.0f},
      {"0.008", "-0.008", "0.009", "0", "120", "20", true, 0.009f, 0.0f, 179.0f},
      {"0.008", "-0.008", "0.009", "0", "-200", "100", true, 0.009f, 0.0f, 100.0f},
      {"0.008", "-0.008", "0.009", "0", "10", "200", true, 0.009f, 10.0f, 179.0f},
      {"0.008", "-0.008", "0.009", "0", "10", "\"\"", true, 0.009f, 10.0f, 179.0f},
      {"0.0", "0.0", "0.0", "0.0", "10", "150", true, 0.05f, 10.0f, 150.0f},  // W takes 0.05
      {"0", "0", "0", "0", "10", "150", false, 7.0f, 1.0f, 2.0f},             // a zero width everywhere
      {"\"0.0  \"", "0.0", "\"0.0 \"", "0.0", "10", "150", true, 0.05f, 10.0f, 150.0f},  // blanks after it aside
      {"\" 0.0\"", "0.0", "0.0", "0.0", "10", "150", false, 7.0f, 1.0f, 2.0f},        // " 0.0" is not "0.0"
      {"0.008", "-0.008", "0.001", "0", "10", "150", false, 7.0f, 1.0f, 2.0f},
      {"0.008", "-0.008", "0.009", "0", "x", "150", false, 0.009f, 1.0f, 2.0f},  // U..Z read before it stay
      // beyond +-10 deg2 as well: taken, the width being positive over the range
      {"0", "0", "4294967296", "0", "10", "150", true, 4294967296.0f, 10.0f, 150.0f},
      {"11", "0", "0.01", "0", "10", "150", true, 0.01f, 10.0f, 150.0f},
      {"0", "0", "0.01", "3e9", "10", "150", true, 0.01f, 10.0f, 150.0f},
      {"0", "0", "0.01", "-10", "10", "150", false, 7.0f, 1.0f, 2.0f},  // in range, but no width
      {"10", "-0.5", "0.01", "0", "10", "150", true, 0.01f, 10.0f, 150.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.u) + " " + c.w + " " + c.lo + " " + c.hi);
    Dialog_Session t;
    t.start(std::string("set 4 ") + c.u + "\nset 6 " + c.v + "\nset 8 " + c.w + "\nset 10 " + c.z + "\nset 12 " +
            c.lo + "\nset 14 " + c.hi + "\nbutton 15\nanswer ok\n");
    Fit_Resolution f;
    f.w = 7.0f;
    float lo = 1.0f, hi = 2.0f;
    dialog_box_caglioti_params(t.p, f, lo, hi);
    EXPECT_EQ(t.p.dialogs.dialog_accepted, c.accepted ? 1 : 0);
    EXPECT_EQ(f.w, c.w_taken);
    EXPECT_EQ(lo, c.lo_taken);
    EXPECT_EQ(hi, c.hi_taken);
    if (c.accepted) {
      EXPECT_EQ(t.p.arith.irf_params[2], c.w_taken);
    }
    if (c.named) {
      EXPECT_NE(t.record().find(std::string(" ! ") + c.named + " must lie between -10 and 10 !"), std::string::npos);
    }
  }
}

// One radio group of eight instruments, the X-ray group's caption its
// frame, the neutron heading and the empty spacing lines between its
// buttons: choosing a neutron instrument leaves no X-ray one chosen.
TEST(CurvidexInstrumentDialogs, DiffractometerListIsOneGroupWithHeadings) {
  Dialog_Session t;
  t.start("select 2 5\nbutton 14\n");
  Fit_Resolution f;
  dialog_box_diffractometer(t.p, f);
  EXPECT_EQ(t.p.dialogs.chosen_diffractometer, 5);
  EXPECT_EQ(f.u, 0.81f);
  const std::string r = t.record();
  const size_t at = r.find("radio 2 \"X-Rays powder diffractometer:\" items ");
  ASSERT_NE(at, std::string::npos) << r;
  // Preset 1 chosen at the first opening.
  const std::string line = r.substr(at, r.find('\n', at) - at);
  EXPECT_NE(line.find("\"  PX7 (KXT) l=1.59A  (U=0.086; V=-0.229; W=0.254)\"|"
                      "\"  other diffractometer (enter your own U,V,W values)\" = 1"),
            std::string::npos)
      << line;
  EXPECT_NE(line.find(" heading 4 \"\" heading 4 \"Neutron powder diffractometer:\" heading 8 \"\" heading 9 \"\""),
            std::string::npos)
      << line;
  EXPECT_EQ(Dialog_Session::count_of(r, "Neutron powder diffractometer:"), 1u);
  EXPECT_EQ(r.find("label 1 "), std::string::npos) << r;  // no label outside the group
}

// A field that does not read ends the answer: the fields read before it
// are stored, those after it not, and the answer is not accepted.
TEST(CurvidexInstrumentDialogs, FieldsReadBeforeAnUnreadableOneStayStored) {
  {  // own values: U, V read, W not
    Dialog_Session t;
    t.start("set 4 0.02\nset 6 -0.03\nset 8 zz\nset 10 0.5\nbutton 11\n");
    Fit_Resolution f;
    f.u = f.v = f.w = f.z = 7.0f;
    dialog_box_u_v_w(t.p, f);
    EXPECT_EQ(t.p.dialogs.dialog_accepted, 0);
    EXPECT_EQ(f.u, 0.02f);
    EXPECT_EQ(f.v, -0.03f);
    EXPECT_EQ(f.w, 7.0f);
    EXPECT_EQ(f.z, 7.0f);
    EXPECT_EQ(t.p.arith.irf_params[0], 0.0f);  // copied only once all four read
  }
  {  // Caglioti: U..Z and the minimum read, the maximum not
    Dialog_Session t;
    t.start("set 4 0.1\nset 6 -0.2\nset 8 0.3\nset 10 0.04\nset 12 20\nset 14 x\nbutton 15\n");
    Fit_Resolution f;
    float lo = 1.0f, hi = 2.0f;
    dialog_box_caglioti_params(t.p, f, lo, hi);
    EXPECT_EQ(t.p.dialogs.dialog_accepted, 0);
    EXPECT_EQ(f.w, 0.3f);
    EXPECT_EQ(t.p.arith.irf_params[2], 0.3f);
    EXPECT_EQ(t.p.arith.irf_params[5], 0.04f);
    EXPECT_EQ(lo, 20.0f);
    EXPECT_EQ(hi, 2.0f);
  }
  {  // resolution function: U, V, W, X read, Y not
    Dialog_Session t;
    t.start("set 5 0.01\nset 7 -0.01\nset 9 0.02\nset 11 0.3\nset 13 y\nset 15 0.5\nbutton 20\n");
    float lo = 10.0f, hi = 150.0f;
    t.p.arith.irf_params = {9.0f, 9.0f, 9.0f, 9.0f, 9.0f, 9.0f};
    dialog_box_irf_hg_hl(t.p, lo, hi, 1);
    EXPECT_EQ(t.p.dialogs.dialog_accepted, 0);
    const std::array<float, 6> want = {0.01f, -0.01f, 0.02f, 0.3f, 9.0f, 9.0f};
    EXPECT_EQ(t.p.arith.irf_params, want);
    EXPECT_EQ(lo, 10.0f);
  }
  {  // the range alone: the minimum read, the maximum not
    Dialog_Session t;
    t.start("set 3 30\nset 5 q\nbutton 6\n");
    float lo = 10.0f, hi = 150.0f;
    dialog_box_irf_ireso_4(t.p, lo, hi);
    EXPECT_EQ(t.p.dialogs.dialog_accepted, 0);
    EXPECT_EQ(lo, 30.0f);
    EXPECT_EQ(hi, 150.0f);
  }
}

TEST(CurvidexInstrumentDialogs, ResolutionTypeLabelsAndSlots) {
  Dialog_Session t;
  t.start("button 21\nset 5 0.01\nset 7 -0.01\nset 9 0.02\nset 11 0.3\nset 13 0.004\nset 15 -0.0001\nbutton 20\n");
  float lo = 10.0f, hi = 150.0f;
  dialog_box_irf_hg_hl(t.p, lo, hi, 1);  // cancelled
  dialog_box_irf_hg_hl(t.p, lo, hi, -1);
  const std::string r = t.record();
  const size_t second = r.rfind("id=5573");
  EXPECT_NE(r.find("\"Eta0:\"", second), std::string::npos) << r.substr(second);
  EXPECT_NE(r.find("\"  ETA    = Eta0 + X.2theta + Y.2theta**\"", second), std::string::npos);
  EXPECT_EQ(t.p.dialogs.dialog_accepted, 1);
  const std::array<float, 6>& s = t.p.arith.irf_params;
  EXPECT_EQ(s[3], 0.3f);  // Eta0 in the X slot
  EXPECT_EQ(s[4], 0.004f);
  EXPECT_EQ(s[5], -0.0001f);
  EXPECT_EQ(lo, 10.0f);
  EXPECT_EQ(hi, 150.0f);
}

TEST(CurvidexInstrumentDialogs, RangeAloneAndPositiveWidths) {
  Dialog_Session t;
  t.start("set 3 -200\nset 5 100\nbutton 6\n");
  float lo = 10.0f, hi = 150.0f;
  dialog_box_irf_ireso_4(t.p, lo, hi);
  EXPECT_EQ(lo, 0.0f);
  EXPECT_EQ(hi, 100.0f);
  // The conventional preset is positive everywhere (0.007 at its lowest).
  EXPECT_TRUE(caglioti_positive(0.008f, -0.008f, 0.009f, 0.0f, 0.0f, 179.0f));
  EXPECT_FALSE(caglioti_positive(0.008f, -0.008f, 0.001f, 0.0f, 0.0f, 179.0f));
  // Outside the dip (2theta near 53 degrees) the same law is positive.
  EXPECT_TRUE(caglioti_positive(0.008f, -0.008f, 0.001f, 0.0f, 120.0f, 170.0f));
}

}  // namespace curvidex_instrument_dialogs_test

namespace curvidex_instrument_dialogs_test {

// Type 1 takes a Gaussian width of zero (a Lorentzian resolution, HL alone)
// and refuses only HG^2 below zero; the pseudo-Voigt form (type -1) needs a
// FWHM^2 above zero.  By hand: U 0.008, V -0.008, W 0.002 at tan(theta) 0.5
// gives 0.002 - 0.004 + 0.002 = 0 at its lowest, and W 0.001 gives -0.001.
TEST(CurvidexInstrumentDialogs, GaussianWidthOfZeroIsALorentzianResolution) {
  struct Case {
    int type;
    const char *u, *v, *w, *x;
    bool accepted;
  };
  const Case cases[] = {
      {1, "0", "0", "0", "0.05", true},
      {1, "0.008", "-0.008", "0.002", "0.05", true},
      {1, "0.008", "-0.008", "0.001", "0.05", false},
      {-1, "0", "0", "0", "0.5", false},
      {-1, "0.008", "-0.008", "0.009", "0.5", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.u + " " + c.w);
    Dialog_Session t;
    t.start(std::string("set 5 ") + c.u + "\nset 7 " + c.v + "\nset 9 " + c.w + "\nset 11 " + c.x +
            "\nset 13 0\nset 15 0\nset 17 10\nset 19 150\nbutton 20\nanswer ok\n");
    float lo = 1.0f, hi = 2.0f;
    dialog_box_irf_hg_hl(t.p, lo, hi, c.type);
    EXPECT_EQ(t.p.dialogs.dialog_accepted, c.accepted ? 1 : 0);
    if (c.accepted) {
      EXPECT_EQ(t.p.arith.irf_params[3], std::stof(c.x));
      EXPECT_EQ(lo, 10.0f);
    } else {
      EXPECT_NE(t.record().find(c.type == 1 ? "HG**2 < 0" : "FWHM**2 <= 0"), std::string::npos) << t.record();
    }
  }
}

}  // namespace curvidex_instrument_dialogs_test
