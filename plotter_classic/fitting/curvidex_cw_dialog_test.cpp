#include "curvidex_cw_dialog.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "curvidex_widths.h"
#include "korv_test_files.h"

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
  // No peaks at all: the dialog's OK says so too.
  CW_Fit_Context z = three_peaks();
  z.npeaks = 0;
  CW_Dialog_Entries none = entries();
  none.edits.erase(none.edits.begin() + 15, none.edits.end() - 1);
  none.boxes.resize(11);
  none.keep.clear();
  const CW_Dialog_Outcome q = cwl_dialog_ok(z, none, false);
  ASSERT_TRUE(q.read);
  EXPECT_EQ(z.npeaks, 0);
  ASSERT_EQ(q.messages.size(), 1u);
  EXPECT_EQ(q.messages[0], " !! No reflexions in the angular range !!");
}

// A wavelength that makes no pattern is refused, naming the field and range.
// The wavelengths are taken as typed, whatever their size.
TEST(CurvidexCwDialog, WavelengthsAreTakenAsTyped) {
  for (const char* value : {"16777216", "-1", "100.5", "0", "1.5406"}) {
    CW_Fit_Context f = three_peaks();
    CW_Dialog_Entries e = entries();
    e.edits[2] = value;  // lambda1, the third edit
    const CW_Dialog_Outcome o = cwl_dialog_ok(f, e, false);
    EXPECT_TRUE(o.read) << value;
    EXPECT_EQ(o.refusal, "") << value;
    EXPECT_FLOAT_EQ(f.model.Lambda1, std::stof(value)) << value;
  }
}

// The boxes read list-directed: a value followed by letters is no number,
// a value followed by a blank or a comma and more is its first item, and
// the cycles take a whole number only.  Both dialogs, constant wavelength
// (V the 11th box, the cycles the 28th) and time of flight (Sig-0 the 4th,
// the cycles the 30th).
TEST(CurvidexCwDialog, BoxesReadListDirected) {
  const struct {
    const char* text;
    bool cycles;  // in the cycles' box, else in V's (Sig-0's)
    bool read;
  } cases[] = {{"1.5abc", false, false}, {"1.5 abc", false, true}, {"1.5,2", false, true}, {"2*1.5", false, true},
               {"30.0", true, false},    {"30", true, true},       {"3e1", true, false},  {"30 cycles", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CW_Fit_Context f = three_peaks();
    CW_Dialog_Entries e = entries();
    e.edits[c.cycles ? 27 : 10] = c.text;
    const CW_Dialog_Outcome o = cwl_dialog_ok(f, e, false);
    EXPECT_EQ(o.read, c.read);
    if (!c.read) {
      EXPECT_EQ(o.bad_edit, c.cycles ? 28 : 11);
    }
    if (c.read && c.cycles) {
      EXPECT_EQ(o.ncyc, 30);
    }
    if (c.read && !c.cycles) {
      EXPECT_FLOAT_EQ(f.LSQ_state.values(5), 1.5f);
    }
    TOF_Fit_Context t;
    t.model.Nbac = 2;
    t.npeaks = 3;
    CW_Dialog_Entries te;
    te.edits = {"56000", "60000", "22598.6", "40", "42", "0.04", "0.02", "1", "20", "300", "0.1",
                "57890", "8000", "0", "0", "0", "0", "59000", "3000", "0", "0", "0", "0",
                "58500", "2000", "5", "0", "0", "0.2", "150"};
    te.edits[c.cycles ? 29 : 3] = c.text;
    te.boxes.assign(8 + 18, false);
    te.keep = {true, true, true};
    float p1 = 0.0f;
    const TOF_Dialog_Outcome to = tof_dialog_ok(t, te, p1);
    EXPECT_EQ(to.read, c.read);
    if (!c.read) {
      EXPECT_EQ(to.bad_edit, c.cycles ? 30 : 4);
    }
    if (c.read && c.cycles) {
      EXPECT_EQ(to.ncyc, 30);
    }
  }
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

// The dialog at opening: the adjustments (no resolution: U, V cleared and
// fixed; Z cleared; X cleared unless IRESO -1; Eta0 floored at 1e-4 and
// fixed; 30 cycles; the program's ratio for a ratio below 1e-6), then the
// ticks a first fit gets, by the number of peaks and the resolution.
TEST(CurvidexCwDialog, OpeningAdjustmentsAndFirstTicks) {
  const struct {
    int npeaks, IRESO;
    bool shown;
    bool w, eta0, shift;  // boxes 8 (W), 10 (Eta0), peak 1's FWHM shift
  } cases[] = {{1, 0, false, false, true, true},  {2, 0, false, true, true, false},
               {2, 1, false, false, false, false}, {2, -1, false, false, false, false},
               {2, 4, false, false, true, false},  {1, 0, true, false, false, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.npeaks) + " " + std::to_string(k.IRESO) + (k.shown ? " shown" : ""));
    CW_Fit_Context f = three_peaks();
    f.npeaks = k.npeaks;
    Array1<float>& v = f.LSQ_state.values;
    for (int i = 1; i <= 19; ++i) v(i) = 0.5f + 0.01f * static_cast<float>(i);
    v(1) = 0.0f;
    v(8) = 0.00005f;
    f.LSQ_state.codes(4) = f.LSQ_state.codes(8) = 1;
    CW_Dialog_Setting s;
    s.fit_result_shown = k.shown;
    s.irf_loaded = k.IRESO != 0;
    s.IRESO = k.IRESO;
    s.lambda1 = 1.540598f, s.lambda2 = 1.54439f, s.ratio = 0.5f;
    const CW_Dialog_Entries e = cwl_dialog_open(f, s);
    ASSERT_EQ(e.edits.size(), static_cast<size_t>(16 + 4 * k.npeaks));
    ASSERT_EQ(e.boxes.size(), static_cast<size_t>(11 + 4 * k.npeaks));
    EXPECT_EQ(e.edits[4], "0.5");                  // the ratio from the program
    // The edits show the single-precision fraction on up to 8 decimals:
    // 0.54 is held as 0.5400000214..., x 10^8 = 54000002.1, which single
    // precision (steps of 4 there) makes 54000004, no zero at its end;
    // 0.59 is 0.5899999737..., 58999997.4 -> 58999996.  1e-4 is
    // 0.99999997e-4: 9999.9997 rounds to 10000, 4 decimals.
    EXPECT_EQ(e.edits[9], k.IRESO != 0 ? "0.54000002" : "0");  // U
    EXPECT_EQ(e.edits[12], "0");                               // Z
    EXPECT_EQ(e.edits[13], "0.0001");                          // Eta0 floored
    EXPECT_EQ(e.edits[14], k.IRESO == -1 ? "0.58999997" : "0");  // X
    EXPECT_EQ(e.edits.back(), "30");
    EXPECT_EQ(e.boxes[7], k.w);
    EXPECT_EQ(e.boxes[9], k.eta0);
    EXPECT_EQ(e.boxes[13], k.shift);
    EXPECT_EQ(e.boxes[11] && e.boxes[12] && e.boxes[1] && e.boxes[2], !k.shown);
    EXPECT_EQ(e.keep, std::vector<bool>(static_cast<size_t>(k.npeaks), true));
  }
}

// The controls stand where the layout table puts them: for two peaks the
// peak rows at 104 and 115, edits at 50, 130, 210, 290 with their boxes 55
// to the right, the column heads at 65, 140, 225 and 305, the keep boxes
// at 25; the cycles at 93 + 22 + 22, the output choice beside them, the
// buttons below it; the edits numbered in creation order, so that the
// cycles are edit 24.
TEST(CurvidexCwDialog, ControlsAtTheirPlaces) {
  CW_Fit_Context f = three_peaks();
  f.npeaks = 2;
  const CW_Dialog_Entries e = cwl_dialog_open(f, CW_Dialog_Setting{});
  const korv::gui::DialogRecord r = cwl_dialog_record(e, 2);
  const auto at = [&r](int id) {
    for (const korv::gui::Control& c : r.controls)
      if (c.id == id) return std::array<int, 2>{c.x, c.y};
    return std::array<int, 2>{-1, -1};
  };
  const auto table = [](int x, int y) { return std::array<int, 2>{x, y}; };  // the places as they stand
  EXPECT_EQ(at(1001), table(70, 5));
  EXPECT_EQ(at(1012), table(340, 49));   // W
  EXPECT_EQ(at(2001), table(395, 16));   // the ratio's box
  EXPECT_EQ(at(1016), table(50, 104));   // peak 1's position
  EXPECT_EQ(at(1023), table(290, 115));  // peak 2's eta shift
  EXPECT_EQ(at(2019), table(345, 115));  // and its box
  EXPECT_EQ(at(3002), table(25, 115));   // peak 2's keep box
  EXPECT_EQ(at(1024), table(70, 137));   // the cycles
  // The output buttons side by side on the cycles row, 90 wide each from x
  // 150; OK, Cancel, Add peak(s), Load IRF file at 93 + 11n + 44.
  EXPECT_EQ(at(4001), table(150, 137));
  for (const korv::gui::Control& c : r.controls)
    if (c.id == 4001) {
      EXPECT_TRUE(c.across);
      EXPECT_EQ(c.width, 3 * 90);
      EXPECT_LE(c.y + c.height, 159);
    }
  EXPECT_EQ(at(1), table(50, 159));
  EXPECT_EQ(at(2), table(150, 159));
  EXPECT_EQ(at(4), table(250, 159));  // Add peak(s)
  EXPECT_EQ(at(3), table(350, 159));  // Load IRF file
  EXPECT_EQ(at(1025)[0], -1);  // no further edit
  const auto head_x = [&r](const std::string& text) {
    for (const korv::gui::Control& c : r.controls)
      if (c.kind == korv::gui::ControlKind::Label && c.text == text) return c.x;
    return -1;
  };
  EXPECT_EQ(head_x(" Peak"), 5);
  EXPECT_EQ(head_x(" Position"), 65);
  EXPECT_EQ(head_x(" Intensity"), 140);
  EXPECT_EQ(head_x(" Shift FWHM"), 225);
  EXPECT_EQ(head_x(" Shift eta"), 305);
}

// The time-of-flight dialog of two peaks: its rows, the peak columns 80
// apart (edits from x 50, boxes from 105) under their heads, the cycles and
// the buttons at 82 + 11n + 22 and + 44.
TEST(CurvidexCwDialog, TimeOfFlightControlsAtTheirPlaces) {
  TOF_Fit_Context f;
  f.model.Nbac = 2;
  f.npeaks = 2;
  const korv::gui::DialogRecord r = tof_dialog_record(tof_dialog_open(f, IRF_Resolution{}, false), 2);
  const auto at = [&r](int id) {
    for (const korv::gui::Control& c : r.controls)
      if (c.id == id && c.kind != korv::gui::ControlKind::Label) return std::array<int, 2>{c.x, c.y};
    return std::array<int, 2>{-1, -1};
  };
  const struct {
    int id, x, y;
  } places[] = {{1001, 70, 5},    {1002, 205, 5},   {1003, 70, 16},   {2002, 260, 27},  {1010, 340, 49},
                {2007, 395, 49},  {1011, 70, 60},   {1012, 50, 93},   {1013, 130, 93},  {1017, 450, 93},
                {2009, 105, 93},  {2014, 505, 93},  {1023, 450, 104}, {2020, 505, 104}, {3002, 25, 104},
                {1024, 70, 126},  {1, 50, 148},     {2, 150, 148},    {4, 250, 148},    {3, 350, 148}};
  for (const auto& c : places) EXPECT_EQ(at(c.id), (std::array<int, 2>{c.x, c.y})) << c.id;
  const auto head_x = [&r](const std::string& text) {
    for (const korv::gui::Control& c : r.controls)
      if (c.kind == korv::gui::ControlKind::Label && c.text == text) return std::array<int, 2>{c.x, c.y};
    return std::array<int, 2>{-1, -1};
  };
  const struct {
    const char* text;
    int x;
  } heads[] = {{" Peak", 5},          {" TOF-bragg", 65},   {" Intensity", 140}, {" Shift_sigma", 225},
               {" Shift_alpha", 305}, {" Shift_beta", 385}, {" Shift_Eta", 465}};
  for (const auto& h : heads) EXPECT_EQ(head_x(h.text), (std::array<int, 2>{h.x, 82})) << h.text;
  // No peak: the column heads stand all the same, with no peak row and no
  // keep box under them; the cycles at 82 + 22, the buttons at 82 + 44.
  f.npeaks = 0;
  const korv::gui::DialogRecord z = tof_dialog_record(tof_dialog_open(f, IRF_Resolution{}, false), 0);
  const auto in_z = [&z](const std::string& text, int id) {
    for (const korv::gui::Control& c : z.controls)
      if ((text.empty() || c.kind == korv::gui::ControlKind::Label) && (text.empty() ? c.id == id : c.text == text))
        return std::array<int, 2>{c.x, c.y};
    return std::array<int, 2>{-1, -1};
  };
  for (const auto& h : heads) EXPECT_EQ(in_z(h.text, 0), (std::array<int, 2>{h.x, 82})) << h.text;
  EXPECT_EQ(in_z("", 3001), (std::array<int, 2>{-1, -1}));
  EXPECT_EQ(in_z("", 1012), (std::array<int, 2>{70, 104}));
  EXPECT_EQ(in_z("", 1), (std::array<int, 2>{50, 126}));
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
  EXPECT_EQ(p1, 0.0f);  // a blank constant reads as 0.0, stored before the check
  EXPECT_EQ(f.model.Dtt1, 0.0f);
  EXPECT_FLOAT_EQ(f.model.TOF_fin, 60000.0f);  // read before it
  EXPECT_EQ(f.LSQ_state.values(7), 0.0f);      // not reached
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
  irf.irf_alfbe = {0.1f, 0.02f, 0.3f, 0.04f};
  irf.irf_sigma = {10.0f, 20.0f, 0.5f};
  irf.irf_gamma = {0.0f, 1.5f, 0.0f};
  tof_dialog_presets(f, irf);
  const double d = 58000.0 / 22598.6;
  EXPECT_NEAR(f.LSQ_state.values(1), 0.1 + 0.3 / d, 1e-6);
  EXPECT_NEAR(f.LSQ_state.values(2), 0.02 + 0.04 / std::pow(d, 4), 1e-6);
  const float hg = static_cast<float>(std::sqrt(8.0 * std::log(2.0) * (10.0 * std::pow(d, 4) + 20.0 * d * d + 0.5)));
  const float q = static_cast<float>(1.5 * d) / tch_total_fwhm(hg, static_cast<float>(1.5 * d));
  EXPECT_NEAR(f.LSQ_state.values(6), 1.36603f * q - 0.47719f * q * q + 0.11116f * q * q * q, 1e-5);
}

// A resolution file read for a fit gives the model its widths: a 2theta
// file its ASYM line (indented) as S_L and D_L and its U V W X Y Z line as
// U, V, W (IRESO -1: X and Y as Eta0 and X-PV), every peak's FWHM shift
// 0 and the nine global codes cleared, as the parameters dialog then
// shows them; a width table (IRESO 4) leaves the model as it was.
TEST(CurvidexCwDialog, AResolutionFileGivesTheModelItsWidths) {
  korv::test::Scratch_Dir dir("irf_into_model");
  const std::string cw = (dir.path / "inst.irf").string(), table = (dir.path / "table.irf").string();
  korv::test::write_file(cw, "Test diffractometer\n   ASYM 0.02 0.01\n0.004 -0.002 0.003 0.31 0.0015 0.0\n");
  korv::test::write_file(table, "Test table\n2\n20.0 0.05 0.01\n80.0 0.07 0.02\n");
  const struct {
    int ireso;
    const std::string* file;
    bool taken;
    float eta0, x;
  } cases[] = {{1, &cw, true, 0.5f, 0.002f}, {-1, &cw, true, 0.31f, 0.0015f}, {4, &table, false, 0.5f, 0.002f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ireso);
    curvidex_params p;
    p.arith.IRESO = c.ireso;
    CW_Fit_Context f = three_peaks();
    korv::Array1<float>& v = f.LSQ_state.values;
    for (int i = 1; i <= f.LSQ_state.n_params; ++i) f.LSQ_state.codes(i) = 1;
    v(2) = 0.5f, v(3) = 0.6f, v(4) = v(5) = v(6) = 0.7f, v(8) = 0.5f, v(9) = 0.002f;
    for (int k = 1; k <= 3; ++k) v(10 + 4 * k) = 0.01f * k;  // the FWHM shifts
    IRF_Resolution r;
    std::string error;
    ASSERT_TRUE(read_irf_file(p, *c.file, r, error)) << error;
    cwl_take_irf(f, r, p.arith.irf_params, c.ireso, false);
    const std::array<float, 5> expect =
        c.taken ? std::array<float, 5>{0.02f, 0.01f, 0.004f, -0.002f, 0.003f} : std::array<float, 5>{0.5f, 0.6f, 0.7f, 0.7f, 0.7f};
    for (int i = 2; i <= 6; ++i) EXPECT_FLOAT_EQ(v(i), expect[static_cast<size_t>(i - 2)]) << i;
    EXPECT_FLOAT_EQ(v(8), c.eta0);
    EXPECT_FLOAT_EQ(v(9), c.x);
    for (int k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(v(10 + 4 * k), c.taken ? 0.0f : 0.01f * k) << k;
    for (int i = 1; i <= 9; ++i) EXPECT_EQ(f.LSQ_state.codes(i), c.taken ? 0 : 1) << i;
    EXPECT_EQ(f.LSQ_state.codes(14), 1);  // the peaks' codes stay
    if (!c.taken) continue;
    CW_Dialog_Setting s;
    s.fit_result_shown = true, s.irf_loaded = true, s.IRESO = c.ireso;
    const CW_Dialog_Entries e = cwl_dialog_open(f, s);
    ASSERT_GE(e.edits.size(), 12u);
    EXPECT_FLOAT_EQ(std::stof(e.edits[9]), 0.004f);   // U
    EXPECT_FLOAT_EQ(std::stof(e.edits[11]), 0.003f);  // W
    EXPECT_FLOAT_EQ(std::stof(e.edits[7]), 0.02f);    // S_L
  }
}
// A resolution file whose parameter line does not read leaves the model's
// widths and its refinement codes as they were; the ASYM line read before
// it is kept.
TEST(CurvidexCwDialog, AResolutionFileThatFailsKeepsTheCodes) {
  korv::test::Scratch_Dir dir("irf_failed_into_model");
  const std::string bad = (dir.path / "bad.irf").string();
  korv::test::write_file(bad, "Test diffractometer\n   ASYM 0.02 0.01\n0.004 -0.002 abc\n");
  curvidex_params p;
  p.arith.IRESO = 1;
  CW_Fit_Context f = three_peaks();
  for (int i = 1; i <= f.LSQ_state.n_params; ++i) f.LSQ_state.codes(i) = 1;
  f.LSQ_state.values(4) = 0.7f;
  IRF_Resolution r;
  std::string error;
  ASSERT_FALSE(read_irf_file(p, bad, r, error));
  cwl_take_irf(f, r, p.arith.irf_params, 1, false, false);
  EXPECT_FLOAT_EQ(f.LSQ_state.values(2), 0.02f);
  EXPECT_FLOAT_EQ(f.LSQ_state.values(4), 0.7f);
  for (int i = 1; i <= 9; ++i) EXPECT_EQ(f.LSQ_state.codes(i), 1) << i;
}

// A width table (IRESO 4) is read in free format: a row may run on over
// several lines, and a row cut short by a word is refused.
TEST(CurvidexCwDialog, AWidthTableRowMayRunOverLines) {
  korv::test::Scratch_Dir dir("irf_free_rows");
  const struct {
    const char* text;
    bool ok;
    std::vector<std::array<float, 3>> rows;
  } cases[] = {
      {"Table\n! comment\n3\n20.0 0.05\n0.01\n50.0 0.06 0.02\n80.0\n0.07\n0.03\n", true,
       {{20.0f, 0.05f, 0.01f}, {50.0f, 0.06f, 0.02f}, {80.0f, 0.07f, 0.03f}}},
      {"Table\n2\n20.0 0.05 0.01\n50.0\n0.06 0.02\n", true, {{20.0f, 0.05f, 0.01f}, {50.0f, 0.06f, 0.02f}}},
      {"Table\n2\n20.0 0.05\nwide 0.01\n50.0 0.06 0.02\n", false, {}},
      {"Table\n2\n20.0 0.05 0.01\n50.0 0.06\n", false, {}}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string file = (dir.path / ("t" + std::to_string(++n) + ".irf")).string();
    korv::test::write_file(file, c.text);
    curvidex_params p;
    p.arith.IRESO = 4;
    IRF_Resolution r;
    std::string error;
    ASSERT_EQ(read_irf_file(p, file, r, error), c.ok) << error;
    if (!c.ok) {
      EXPECT_EQ(error.rfind("Problem reading values of HG,HL in " + file + " file ", 0), 0u) << error;
      continue;
    }
    ASSERT_EQ(r.irf_table.rows, static_cast<int>(c.rows.size()));
    for (size_t k = 0; k < c.rows.size(); ++k) {
      EXPECT_FLOAT_EQ(r.irf_table.two_theta[k], c.rows[k][0]) << k;
      EXPECT_FLOAT_EQ(r.irf_table.hg[k], c.rows[k][1]) << k;
      EXPECT_FLOAT_EQ(r.irf_table.hl[k], c.rows[k][2]) << k;
    }
  }
}

}  // namespace curvidex_cw_dialog_test
