// The profile-parameters dialog on the LaMnO3 job's phase 1 (2theta,
// profile 7) and on variants of it: the values each layout shows, OK
// untouched and Cancel keep the model, what OK stores, the second
// wavelength's box, the preferred-orientation axes.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>

#include "quillbox_instrument.h"
#include "quillbox_profile.h"
#include "quillbox_refinement_dialog.h"
#include "quillbox_test_session.h"

namespace quillbox {
namespace quillbox_profile_test {

using test::count_of;
using test::Editor_Scratch;

std::map<int, std::vector<int>> slots_by_grid(int uni, int npr) {
  std::map<int, std::vector<int>> m;
  for (const Profile_Cell& c : Profile_Layout(uni, npr)) m[c.grid].push_back(c.slot);
  return m;
}

TEST(QuillboxProfile, LayoutsFollowTheControlFile) {
  using V = std::vector<int>;
  struct Case {
    int uni, npr;
    V fwhm, shape, sl_dl, decay;
  };
  const Case cases[] = {
      {0, 7, {3, 4, 5, 34}, {15, 16, 51}, {41, 42}, {}},
      {0, 8, {3, 4, 5, 34}, {41, 42}, {}, {}},
      {0, 4, {3, 4, 5, 34}, {17, 15, 16, 41}, {}, {}},
      {0, 11, {3, 4, 5, 34, 46, 47, 48, 41, 42}, {17, 15, 49, 50}, {}, {}},
      {0, 12, {3, 4, 5, 34}, {17, 15}, {41, 42}, {}},
      {0, 2, {3, 4, 5, 34}, {}, {}, {}},
      {2, 12, {3, 4, 5, 34}, {17, 15}, {41, 42}, {}},  // energy: as the control file holds it, like 2theta
      {1, 12, {3, 4, 5, 34, 46, 47, 48, 49, 50}, {17, 41, 42}, {}, {}},  // S_L, D_L once
      {1, 10, {3, 4, 5, 34, 46, 47, 48, 49, 50}, {17, 41, 42}, {}, {60, 61, 62, 63}},
      {1, 7, {3, 4, 5, 34, 46, 47, 48, 49, 50}, {17}, {41, 42}, {}},  // S_L, D_L in their own grid
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.uni) + " " + std::to_string(k.npr));
    auto m = slots_by_grid(k.uni, k.npr);
    EXPECT_EQ(m[1381], k.fwhm);
    EXPECT_EQ(m[1380], k.shape);
    EXPECT_EQ(m[1383], k.sl_dl);
    EXPECT_EQ(m[1384], k.decay);
    EXPECT_EQ(m[1382], (V{14, 35, 36, 37}));
  }
  // every value has one cell, whatever the layout
  for (int uni = 0; uni <= 2; ++uni)
    for (int npr = 0; npr <= 14; ++npr) {
      std::set<int> seen;
      for (const Profile_Cell& c : Profile_Layout(uni, npr))
        EXPECT_TRUE(seen.insert(c.slot).second) << uni << " " << npr << " slot " << c.slot;
    }
}

std::string profile_run(Editor_Scratch& s, const std::string& script, const std::function<void()>& set,
                        refine::Job_Model_Type* before = nullptr) {
  s.copy("lamno3.pcr");
  Install_Refinement_Dialogs();
  Install_Refinement_Page_Dialogs();
  Job_Dialogs.Output = [set, before] {
    if (set) set();
    if (before) *before = refine::Job;
  };
  return s.run("button 1008\nbutton 1030\nbutton 1271\n" + script + "button 1\nclose\n", {"lamno3"});
}

refine::Pattern_Phase_Type& q() { return refine::Job.Patterns(1).Phase(1); }

void with(int uni, int npr) {
  refine::Job.Patterns(1).Uni = uni;
  q().Npr = npr;
}

void two_wavelengths() {
  refine::Job.Patterns(1).UVW_Lambda2 = 1;
  for (int k = 43; k <= 45; ++k) q().Params.Values(k) = 0.001f * static_cast<float>(k);
}

void two_axes() {
  refine::Job.Patterns(1).Nor = 3;
  refine::Phase_Pattern_Type& pp = refine::Job.Phases(1).Pattern(1);
  pp.naxes = 1;
  pp.N_Int_steps = 20;
  pp.Pcr.PO_Axes(3, 1) = 1.0f;
  q().Params.Values(85) = 1.234567f;
  q().Params.Values(86) = 1.0f;
}

TEST(QuillboxProfile, OkUntouchedAndCancelKeepTheModel) {
  const std::function<void()> jobs[] = {
      [] {},
      [] { with(0, 11); },
      [] { with(0, 4); },
      [] { with(1, 10); },
      [] { with(1, 13); },
      [] { with(2, 12); },
      two_wavelengths,
      two_axes,
  };
  for (size_t j = 0; j < std::size(jobs); ++j)
    for (const char* script : {"", "cell 1266 1 1 7\ncell 1378 1 1 6\ntab 1441 3\ncell 1068 1 1 0.5\nbutton 2\n"}) {
      SCOPED_TRACE(std::to_string(j) + " " + script);
      Editor_Scratch s;
      refine::Job_Model_Type before;
      const std::string log = profile_run(s, script, jobs[j], &before);
      EXPECT_NE(log.find("caption=\"Profile Parameters: Phase  1   Pattern 1 \""), std::string::npos) << log;
      EXPECT_EQ(count_of(log, "undefined") + count_of(log, "Undefine"), 0) << log;
      EXPECT_TRUE(refine::Job == before);
    }
}

// Refine All and Fix All put the cell's six values again with six decimals,
// the angles too (shown with three when the dialog opens); LaMnO3's cell is
// orthorhombic, so the angles read 90.000000 after the button.
TEST(QuillboxProfile, RefineAllShowsTheCellAnglesWithSixDecimals) {
  for (const char* button : {"1342", "1343"}) {
    SCOPED_TRACE(button);
    Editor_Scratch s;
    const std::string log = profile_run(s, std::string("button ") + button + "\n", {});
    const size_t at = log.find(std::string("<< button ") + button);
    ASSERT_NE(at, std::string::npos) << log;
    const size_t next = log.find("<< ", at + 3);
    ASSERT_NE(next, std::string::npos) << log;
    const std::string put = log.substr(at, next - at);  // what the button put
    EXPECT_EQ(count_of(put, "= \"90.000000\""), 3) << put;
    EXPECT_EQ(count_of(put, "= \"90.000\""), 0) << put;
  }
}

TEST(QuillboxProfile, OkStoresEveryCellOfTheLayout) {
  {  // profile 7: X, Y, SZ in the shape grid, S_L and D_L on the asymmetry page
    Editor_Scratch s;
    const std::string log = profile_run(s,
                                        "cell 1380 1 1 0.01\ncell 1380 3 1 0.02\ncell 1380 5 1 0.03\ncellcheck 1380 6 1 1\n"
                                        "tab 1441 2\ncell 1383 1 1 0.04\ncell 1383 3 1 0.05\ncell 1382 1 1 0.06\n",
                                        {});
    EXPECT_NE(log.find("\"SZ\":real"), std::string::npos) << log;
    const refine::Phase_Pattern_Params& p = q().Params;
    EXPECT_EQ(p.Values(15), 0.01f);
    EXPECT_EQ(p.Values(16), 0.02f);
    EXPECT_EQ(p.Values(51), 0.03f);
    EXPECT_EQ(p.Codes(51), 1.0f);
    EXPECT_EQ(p.Values(41), 0.04f);
    EXPECT_EQ(p.Values(42), 0.05f);
    EXPECT_EQ(p.Values(14), 0.06f);
  }
  {  // a value without a number: a box, nothing stored, the dialog open
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = profile_run(s, "expect-refused\ncell 1378 2 1 6\ntab 1441 2\ncell 1382 3 1 x\nbutton 1\nanswer ok\nbutton 2\n",
                                        {}, &before);
    EXPECT_EQ(count_of(log, "Some fields are undefined (2)"), 1) << log;
    EXPECT_TRUE(refine::Job == before);
  }
  {  // energy patterns pass OK and store their values
    Editor_Scratch s;
    profile_run(s, "cell 1381 7 1 0.5\n", [] { with(2, 7); });
    EXPECT_EQ(q().Params.Values(34), 0.5f);
  }
  {  // split profile 11 and time of flight 13: their headers
    Editor_Scratch s;
    std::string log = profile_run(s, "", [] { with(0, 11); });
    EXPECT_NE(log.find("\"Ul\":real"), std::string::npos) << log;
    EXPECT_NE(log.find("\"X_r \":real"), std::string::npos) << log;
    Editor_Scratch t;
    log = profile_run(t, "button 9\n", [] { with(1, 13); });
    EXPECT_NE(log.find("\"kappa\":real"), std::string::npos) << log;
    EXPECT_NE(log.find("dialog_refphapatprofiletof.htm"), std::string::npos) << log;
  }
}

TEST(QuillboxProfile, TheAsymmetryPageOfEachScatteringVariable) {
  // 2theta: asymmetry; time of flight and energy: the exponential decay, its
  // second grid headed only for profile 10
  struct Case {
    int uni, npr;
    const char *page, *first, *fourth;
    bool decay_heads;
  };
  const Case cases[] = {
      {0, 7, "Asymmetry Parameters", "Asym1", "Asym4", false},
      {1, 13, "Exponential Decay Parameters", "Alph0", "kappa", false},
      {1, 10, "Exponential Decay Parameters", "Alph0", "Beta1", true},
      {2, 9, "Exponential Decay Parameters", "Alph0", "Beta1", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.uni) + " " + std::to_string(k.npr));
    Editor_Scratch s;
    const std::string log = profile_run(s, "", [&k] { with(k.uni, k.npr); });
    EXPECT_NE(log.find("page 266 \"" + std::string(k.page) + "\""), std::string::npos) << log;
    EXPECT_EQ(count_of(log, "\"Exponential Decay Parameters\""), k.uni == 0 ? 0 : 1) << log;
    EXPECT_NE(log.find("\"" + std::string(k.first) + "\":real"), std::string::npos) << log;
    EXPECT_NE(log.find("\"" + std::string(k.fourth) + "\":real"), std::string::npos) << log;
    EXPECT_EQ(count_of(log, "\"Alph0T\":real"), k.decay_heads ? 1 : 0) << log;
  }
}

TEST(QuillboxProfile, FactorsAndCellOutsideTheirRangeAreRefusedByName) {
  // each refused with a box naming the value; Cancel, then Save: the file as it was
  struct Case {
    const char *cell, *refusal;
  };
  const Case cases[] = {
      {"1378 1 1 -5", "Undefine Cell parameters\\rCell parameter a = -5: it must be above 0."},
      {"1378 3 1 0", "Undefine Cell parameters\\rCell parameter b = 0: it must be above 0."},
      {"1378 7 1 0", "Undefine Cell parameters\\rCell parameter alpha = 0: it must be above 0 and below 180."},
      {"1378 11 1 200", "Undefine Cell parameters\\rCell parameter gamma = 200: it must be above 0 and below 180."},
  };
  const std::string file = test::Saved_Unedited("lamno3.pcr");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    Editor_Scratch s;
    s.copy("lamno3.pcr");
    Install_Refinement_Dialogs();
    Install_Refinement_Page_Dialogs();
    refine::Job_Model_Type before;
    Job_Dialogs.Output = [&before] { before = refine::Job; };
    const std::string log = s.run("button 1008\nbutton 1030\nbutton 1271\ncell " + std::string(c.cell) +
                                      "\nbutton 1\nanswer ok\nbutton 2\nbutton 1\nmenu 40008\nclose\n",
                                  {"lamno3"});
    EXPECT_EQ(count_of(log, "text=\"" + std::string(c.refusal) + "\""), 1) << log;
    EXPECT_TRUE(refine::Job == before);
    EXPECT_EQ(s.read("lamno3.pcr"), file);
  }
  {  // within their ranges: stored
    Editor_Scratch s;
    profile_run(s, "cell 1378 1 1 9999.5\ncell 1378 9 1 179.5\ncell 1266 3 1 -0.25\n", {});
    EXPECT_FLOAT_EQ(q().Cell_Par(1), 9999.5f);
    EXPECT_FLOAT_EQ(q().Cell_Par(5), 179.5f);
    EXPECT_FLOAT_EQ(q().Params.Values(2), -0.25f);
  }
  {  // an edge of 12345.5 is taken by the dialog; wider than the control
     // file's field, it is written whole
    Editor_Scratch s;
    const std::string log = profile_run(s, "cell 1378 5 1 12345.5\n", {});
    EXPECT_EQ(count_of(log, "Cell parameter c = "), 0) << log;
    EXPECT_EQ(count_of(log, "do not fit the control file"), 0) << log;
    EXPECT_FLOAT_EQ(q().Cell_Par(3), 12345.5f);
  }
}

// OK stores step by step: a step that fails keeps the dialog open with the
// steps before it stored and the cells of its own that read (new factors
// and a new b stay when a is no number, or out of its range, and the dialog
// is then cancelled); a negative scale is a value like any other.
TEST(QuillboxProfile, AFailedOkKeepsTheStepsBeforeIt) {
  const struct {
    const char* script;
    float scale;
    const char* message;
    float b;  // 0: as before
  } cases[] = {
      {"cell 1266 1 1 2.5\ncell 1378 1 1 nan\ncell 1378 3 1 6.5\nbutton 1\nanswer ok\nbutton 2\n", 2.5f,
       "Undefine Cell parameters\"", 6.5f},
      {"cell 1266 1 1 2.5\ncell 1378 1 1 -5\ncell 1378 3 1 6.5\nbutton 1\nanswer ok\nbutton 2\n", 2.5f,
       "Undefine Cell parameters\\rCell parameter a = -5", 6.5f},
      {"cell 1266 1 1 -1\n", -1.0f, nullptr, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = profile_run(s, c.script, {}, &before);
    if (c.message) {
      EXPECT_EQ(count_of(log, "text=\"" + std::string(c.message)), 1) << log;
    } else {
      EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
    }
    EXPECT_FLOAT_EQ(q().Params.Values(1), c.scale);
    EXPECT_FLOAT_EQ(q().Cell_Par(1), before.Patterns(1).Phase(1).Cell_Par(1));
    EXPECT_FLOAT_EQ(q().Cell_Par(2), c.b != 0.0f ? c.b : before.Patterns(1).Phase(1).Cell_Par(2));
  }
}

TEST(QuillboxProfile, SecondWavelengthBox) {
  {  // unchecked: flag 0, its values left alone
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = profile_run(s, "check 1104 0\n", two_wavelengths, &before);
    EXPECT_NE(log.find(" 1222 disabled"), std::string::npos) << log;
    EXPECT_EQ(refine::Job.Patterns(1).UVW_Lambda2, 0);
    EXPECT_EQ(q().Params.Values(44), before.Patterns(1).Phase(1).Params.Values(44));
  }
  {  // checked on a job without: its three values must be given
    Editor_Scratch s;
    const std::string log = profile_run(s,
                                        "check 1104 1\nbutton 1\nanswer ok\ncell 1222 1 1 0.1\ncell 1222 3 1 0.2\n"
                                        "cell 1222 5 1 0.3\n",
                                        {});
    EXPECT_EQ(count_of(log, "Some fields are undefined (1)"), 1) << log;
    EXPECT_EQ(refine::Job.Patterns(1).UVW_Lambda2, 1);
    EXPECT_EQ(q().Params.Values(45), 0.3f);
  }
}

TEST(QuillboxProfile, PreferredOrientationAxes) {
  {  // two axes: row 2 takes input but its fraction code; OK reads two axes, the last fraction code 0
    Editor_Scratch s;
    const std::string log = profile_run(s,
                                        "tab 1441 3\nset 1511 2\nexpect-refused\ncellcheck 1069 7 2 1\ncell 1069 1 2 1\ncell 1069 2 2 1\n"
                                        "cell 1069 3 2 0\ncell 1069 4 2 0.8\ncell 1069 6 2 0.4\ncellcheck 1069 5 2 1\n"
                                        "expect-refused\ncell 1069 1 3 1\n",
                                        two_axes);
    EXPECT_NE(log.find("<< cellcheck 1069 7 2 1 (refused: cell 7,2 of grid 1069 read-only) expected"), std::string::npos) << log;
    EXPECT_NE(log.find("<< cell 1069 1 3 1 (refused: cell 1,3 of grid 1069 read-only) expected"), std::string::npos) << log;
    const refine::Phase_Pattern_Type& pp = refine::Job.Phases(1).Pattern(1);
    EXPECT_EQ(pp.naxes, 2);
    EXPECT_EQ(pp.Pcr.PO_Axes(1, 2), 1.0f);
    EXPECT_EQ(q().Params.Values(85), 1.234567f);  // untouched: exact
    EXPECT_EQ(q().Params.Values(87), 0.8f);
    EXPECT_EQ(q().Params.Codes(87), 1.0f);
    EXPECT_EQ(q().Params.Values(88), 0.4f);
    EXPECT_EQ(q().Params.Codes(88), 0.0f);
  }
  {  // no multi-axial model: one vector, the spin showing 1 and off
    Editor_Scratch s;
    const std::string log = profile_run(s, "tab 1441 3\ncell 1069 3 1 2\n", [] { refine::Job.Patterns(1).Nor = 0; });
    EXPECT_NE(log.find("integer 1511 \"N. of Preferred Orientations:\" = \"1\" range 0..5 disabled"), std::string::npos) << log;
    EXPECT_EQ(q().Pref_Dir(3, 1), 2.0f);
  }
}

// What the start shows: the shape pairs that take no input (2theta from
// Npr 13 none, time of flight only the fourth), S_L and D_L of a
// time-of-flight Npr 7 in their own grid, the second wavelength's grid as
// the dialog has it when the job has no second wavelength, the axes with
// six decimals; OK takes the last fraction's code as its box shows it.
TEST(QuillboxProfile, TheStartShowsTheLayoutOfThePattern) {
  {
    Editor_Scratch s;
    const std::string log = profile_run(s, "cell 1380 7 1 0.5\nbutton 2\n", [] { with(0, 13); });
    EXPECT_EQ(count_of(log, "(refused"), 0) << log;
    EXPECT_NE(log.find("grid 1222 \"\" columns \"U2\":real(f12.6) \"\":check \"V2\":real(f12.6) \"\":check "
                       "\"W2\":real(f12.6) \"\":check rows 1\n"),
              std::string::npos)
        << log;
  }
  {
    Editor_Scratch s;
    const std::string log =
        profile_run(s, "cell 1380 3 1 0.5\ncell 1380 5 1 0.5\nexpect-refused\ncell 1380 7 1 0.5\ntab 1441 2\ncell 1383 1 1 0.02\n",
                    [] { with(1, 7); });
    EXPECT_EQ(count_of(log, "(refused"), 1) << log;
    EXPECT_NE(log.find("<< cell 1380 7 1 0.5 (refused: cell 7,1 of grid 1380 read-only) expected"), std::string::npos) << log;
    EXPECT_FLOAT_EQ(q().Params.Values(41), 0.02f);
  }
  {
    Editor_Scratch s;
    const std::string log = profile_run(s, "tab 1441 3\nset 1511 2\n", [] {
      two_axes();
      refine::Job.Phases(1).Pattern(1).naxes = 2;
      q().Params.Values(88) = 0.25f;
      q().Params.Codes(88) = 31.0f;
    });
    EXPECT_NE(log.find("\"0.000000\" \"0.000000\" \"1.000000\""), std::string::npos) << log;
    EXPECT_EQ(q().Params.Codes(88), 31.0f);
  }
}

}  // namespace quillbox_profile_test
}  // namespace quillbox
