// The peak files for the indexing programs and the propagation-vector
// search, written through their dialogs answered by script, line by line.
#include "curvidex_peak_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "curvidex_exports.h"
#include "curvidex_profile_store.h"
#include "curvidex_xspace.h"
#include "korv_gui.h"
#include "curvidex_test_dir.h"
#include "korv_gui_recording_test_fixture.h"

namespace curvidex_peak_files_test {

using namespace curvidex;
namespace gui = korv::gui;
namespace fs = std::filesystem;

// Scripts and checks both build their paths through this, so the name the script answers with is
// exactly the one the test opens.
std::string here(const std::string& n) { return (fs::current_path() / n).string(); }
// A file that cannot be opened gives an empty list, so tests check the size with an ASSERT before
// they index into it.
std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream f(path);
  std::vector<std::string> v;
  std::string l;
  while (std::getline(f, l)) v.push_back(l);
  return v;
}

// Gives each test one profile with known peaks and a plotter whose dialogs are answered from a
// script. The answers are used up in order, so the script has to match the sequence of save calls:
// field settings, the button, then the file name.
struct PeakFiles : curvidex_test_dir::Plotter_Test {
  // Resets the shared globals as well, among them Detection_Peak_Type to 1 and the plot variable
  // to 2theta. A test that wants other values must set them after this call.
  void begin(const std::string& script, int npeaks = 12) {
    ASSERT_NO_FATAL_FAILURE(start_plotter(script, CURVIDEX_RES));
    Clear_All_Profiles();
    Profile_Store.nperfiles = 1;
    Diffraction_Pattern& p = Profile_Store.pattern(1);
    p = Diffraction_Pattern{};
    korv::set_text(p.title, "LaMnO3 at 50 K");
    korv::set_text(p.scattering_variable, "2theta");
    korv::set_text(p.instrument, "GSAS");
    p.conv(1) = 1.5403f;
    // The cleared record has no directory, which is why the data file line in the plain list
    // starts its path with the bare separator.
    Clear_Profile_Record(Profile_Store.profile(1));
    korv::set_text(Profile_Store.profile(1).file_name, "LaMnO3_50k.gsas");
    Set_XSpace_Titles("2theta");
    Detection_Peak_Type = 1;
    Peak_List.count = npeaks;
    for (int i = 1; i <= npeaks; ++i) {
      // The first peak lies at 10 + 2.5 = 12.5 with intensity 1000 and background 50, the numbers
      // the tests look for in the first peak line.
      Peak_List.position(i) = 10.0f + 2.5f * static_cast<float>(i);
      Peak_List.intensity(i) = 1000.0f * static_cast<float>(i);
      Peak_List.background(i) = 50.0f;
    }
  }
  void save(const char* fmt, const std::string& file, bool ok = true) {
    // Removes a result of an earlier run, so that the lines read afterwards can come from this
    // call alone.
    fs::remove(here(file));
    bool failed = false;
    // A blank-filled buffer takes the korv::set_text path of the result, not the plain assignment,
    // hence the trimming before each comparison.
    std::string msg(500, ' ');
    Save_Peaks_File(fmt, failed, msg);
    EXPECT_EQ(failed, !ok) << korv::trimmed(msg) << "\n" << gui::recording_log();
    if (ok) {
      EXPECT_EQ(korv::trimmed(msg), here(file));
    }
    last = std::string(korv::trimmed(msg));
  }
  // The trimmed message of the latest save, for tests that expect a failure and check its wording.
  std::string last;
};

TEST(PeakFileNames, ExtensionAndWavelengths) {
  EXPECT_EQ(Replace_Extension("LaMnO3_50k.gsas", ".dic"), "LaMnO3_50k.dic");
  EXPECT_EQ(Replace_Extension("noext", ".dic"), "noext.dic");
  EXPECT_EQ(Replace_Extension("", ".dic"), ".dic");
  EXPECT_EQ(Replace_Extension(".xy", ".dic"), ".dic");
  EXPECT_EQ(Replace_Extension("/data/run.2/.xy", ".dic"), "/data/run.2/.dic");
  // The dot belongs to the folder "run.2", so nothing is cut from the name.
  EXPECT_EQ(Replace_Extension("/data/run.2/012345", ".dic"), "/data/run.2/012345.dic");
  EXPECT_EQ(Replace_Extension("/data/a.b.xy", ".ito"), "/data/a.b.ito");
  Detection_Peak_Type = 3;
  const Default_Wavelengths w = Peak_Wavelengths(1.0f);
  EXPECT_FLOAT_EQ(w.lambda1, 0.70926f);
  EXPECT_FLOAT_EQ(w.lambda2, 0.71354f);
  EXPECT_FLOAT_EQ(w.dialog, 0.70926f);
  EXPECT_FLOAT_EQ(w.ito, 0.71354f);  // ITO15's own default
  Detection_Peak_Type = 4;
  EXPECT_FLOAT_EQ(Peak_Wavelengths(1.0f).ito, 1.79278f);
  EXPECT_FLOAT_EQ(Peak_Wavelengths(1.0f).dialog, 1.78892f);
  Detection_Peak_Type = 1;
  EXPECT_FLOAT_EQ(Peak_Wavelengths(1.5403f).ratio, 1.0f);
  const std::string d = Peak_Date_Text();
  // The date takes 2+1+2+1+4 = 10 characters, " at " 4 and the time 8, together 22; " at "
  // therefore begins at index 10.
  EXPECT_EQ(d.size(), 22u);
  EXPECT_EQ(d.substr(10, 4), " at ");
}

TEST_F(PeakFiles, RefusalsAndThePlainList) {
  // One file answer is enough for three calls: the unknown format and the empty list are refused
  // before a file name is asked for.
  begin("file " + here("peak.aps") + "\n");
  bool failed = false;
  std::string msg(500, ' ');
  Save_Peaks_File("Unknown", failed, msg);
  EXPECT_EQ(korv::trimmed(msg), "File format unknow!");
  save("FreeFormat", "peak.aps");
  const auto l = lines_of(here("peak.aps"));
  // Three head lines and twelve peaks.
  ASSERT_EQ(l.size(), 15u);
  EXPECT_EQ(l[0], "! Data file : /LaMnO3_50k.gsas");
  EXPECT_EQ(l[1], "! Format    : GSAS");
  EXPECT_EQ(l[2], "! peak_position   peak_intensity    peak_background");
  EXPECT_EQ(l[3], "       12.50000     1000.00000       50.00000");
  Peak_List.count = 0;
  Save_Peaks_File("FreeFormat", failed, msg);
  EXPECT_EQ(korv::trimmed(msg), "No peaks has been selected");
}

// Twelve peaks, ten lines used; the Mo doublet's wavelength.
TEST_F(PeakFiles, Dicvol) {
  begin("set 1384 10\nbutton 1\nfile " + here("LaMnO3_50k.dic") + "\nset 1384 20\nbutton 1\nfile " +
        here("second.dic") + "\n");
  // Has to follow begin, which sets the type back to 1.
  Detection_Peak_Type = 3;
  save("DicvolFormat", "LaMnO3_50k.dic");
  auto l = lines_of(here("LaMnO3_50k.dic"));
  // Ten head lines and all twelve peaks, although the count field was answered with 10; that
  // answer shows up in the header line checked below.
  ASSERT_EQ(l.size(), 10u + 12u);
  EXPECT_EQ(l[0], "# Input file for WDICVOL06");
  EXPECT_EQ(l[1].substr(0, 27), "# created by Curvidex-2006:");
  EXPECT_EQ(l[2], "! DATA FILE: LaMnO3_50k.gsas");
  EXPECT_EQ(l[3], "! INSTRM: GSAS");
  EXPECT_EQ(l[4], "! WAVE:   0.70926  0.71354  0.50000");
  EXPECT_EQ(l[5], " LaMnO3 at 50 K");
  // The 10 is the answered count and the 2 the spacing option preset because the plot is in
  // 2theta.
  EXPECT_EQ(l[6].substr(0, 32), "  10   2   1   1   1   1   0   0");
  // Column 55 counted from 1 is index 54 here.
  for (int k = 6; k <= 9; ++k) EXPECT_EQ(l[static_cast<size_t>(k)].find('!'), 54u) << k;
  EXPECT_EQ(l[7].substr(0, 48), "  25.0  25.0  25.0      0.0   2500.0  90.0 125.0");
  EXPECT_EQ(l[8].substr(0, 9), "  0.70926");
  EXPECT_EQ(l[9].substr(0, 38), "    0.030   10.000   0   0   1   0   2");
  EXPECT_EQ(l[10], "      12.50000        1000.000          50.000");
  Detection_Peak_Type = 1;
  save("DicvolFormat", "second.dic");
  l = lines_of(here("second.dic"));
  // The script answered 20, which is cut to the 12 peaks present.
  EXPECT_EQ(l[6].substr(0, 4), "  12");
  // With peak type 1 the wavelength comes from the pattern's conv(1), 1.5403, and no longer from
  // the Mo doublet.
  EXPECT_EQ(l[8].substr(0, 9), "  1.54030");
  const std::string log = gui::recording_log();
  EXPECT_NE(log.find("\"Theta Bragg\"(disabled)"), std::string::npos) << log;
  EXPECT_NE(log.find("\"Q specified\"(disabled)"), std::string::npos) << log;
  EXPECT_EQ(log.find("\"d-spacing\"(disabled)"), std::string::npos) << log;
}

TEST_F(PeakFiles, ItoControlLineInAnyVariable) {
  // Three runs: a zero wavelength for the short control line, 1.5406 for the full one, and the
  // preset left alone with the plot in d.
  begin("set 1598 0.0\nbutton 1\nfile " + here("a.ito") + "\nset 1598 1.5406\nbutton 1\nfile " + here("b.ito") +
            "\nbutton 1\nfile " + here("c.ito") + "\n",
        3);
  save("ItoFormat", "a.ito");
  auto l = lines_of(here("a.ito"));
  // Title, control line, zero line, three peaks and the two closing lines make eight.
  ASSERT_EQ(l.size(), 8u);
  EXPECT_EQ(l[0], "LaMnO3 at 50 K");
  EXPECT_EQ(l[1], "9");
  EXPECT_EQ(l[2], "   0.00000   4.00000  14.00000   0.00000");
  EXPECT_EQ(l[3], "  12.50000");
  EXPECT_EQ(l[6], "0.0 ");
  EXPECT_EQ(l[7], "END");
  save("ItoFormat", "b.ito");
  l = lines_of(here("b.ito"));
  EXPECT_EQ(l[1], "00 4 0 0 0 3.00 4.50   1.54060 000 3 6 6 6 0");
  EXPECT_EQ(l[1].size(), 44u);
  // In another variable the positions are written as stored.
  Set_XSpace_Titles("d-space");
  save("ItoFormat", "c.ito");
  l = lines_of(here("c.ito"));
  ASSERT_EQ(l.size(), 8u);
  EXPECT_EQ(l[3], "  12.50000");
}

TEST_F(PeakFiles, TreorOptionalLines) {
  // The first run accepts the presets; the second sets beta, merit and CEM to zero to see which
  // lines vanish.
  begin("button 1\nfile " + here("a.inp") + "\nset 1609 0\nset 1613 0\nset 1607 0\nbutton 1\nfile " + here("b.inp") +
            "\n",
        2);
  save("TreorFormat", "a.inp");
  auto l = lines_of(here("a.inp"));
  // Four head lines, two peaks, the blank line and seven keyword lines.
  ASSERT_EQ(l.size(), 4u + 2u + 1u + 7u);
  EXPECT_EQ(l[2], "! WAVE:   1.54030  1.54030  1.00000");
  EXPECT_EQ(l[4], "      12.50000    1000.00000      50.00000");
  EXPECT_EQ(l[6], " ");
  EXPECT_EQ(l[7], "  CHOICE=3,");
  EXPECT_EQ(l[8], "  WAVE= 1.54030,");
  EXPECT_EQ(l[9], "  MONO=125.00,");
  EXPECT_EQ(l[10], "  VOL=  1500.,");
  EXPECT_EQ(l[11], "  CEM=  20.,");
  EXPECT_EQ(l[12], "  MERIT=  10.,");
  save("TreorFormat", "b.inp");
  l = lines_of(here("b.inp"));
  // Two keyword lines fewer: MONO and MERIT are gone, while CEM remains with 20 in place of the
  // zero entered.
  ASSERT_EQ(l.size(), 4u + 2u + 1u + 5u);
  EXPECT_EQ(l[9], "  VOL=  1500.,");
  EXPECT_EQ(l[10], "  CEM=  20.,");
  EXPECT_EQ(l[11], "  END*");
}

// The TREOR90 dialog starts from "2Theta angle" whatever the plot shows:
// in d the user chooses "d- spacing" himself (CHOICE=4).
TEST_F(PeakFiles, TreorStartsFromTwoTheta) {
  struct Case {
    const char* xspace;
    const char* choose;  // script lines before OK
    const char* choice;
  };
  const Case cases[] = {{"2theta", "", "  CHOICE=3,"}, {"d-space", "", "  CHOICE=3,"},
                        {"d-space", "select 1604 3\n", "  CHOICE=4,"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.xspace) + " " + c.choose);
    // Started afresh for every case because each needs its own script. It also puts the plot back
    // to 2theta, so the case's variable is set after it.
    begin(std::string(c.choose) + "button 1\nfile " + here("c.inp") + "\n", 2);
    Set_XSpace_Titles(c.xspace);
    save("TreorFormat", "c.inp");
    const auto l = lines_of(here("c.inp"));
    // Four head lines, two peaks and the blank line put CHOICE at index 7.
    ASSERT_GT(l.size(), 7u);
    EXPECT_EQ(l[7], c.choice);
  }
}

// The cell and space group taken from the title as the refinement writes it.
TEST_F(PeakFiles, PropagationVectorInput) {
  // Three runs: the presets, the second output button, and a path in a folder that is expected not
  // to exist, so that the write fails.
  begin("button 1\nfile " + here("a.sat") + "\nselect 1571 2\nbutton 1\nfile " + here("b.sat") + "\nbutton 1\nfile " +
        here("no folder/c.sat") + "\n");
  korv::set_text(Profile_Store.pattern(1).title,
                 "LaMnO3 CELL:   5.73294   7.67415   5.53570   90.0000   90.0000   90.0000   SPGR: P n m a");
  save("propscanFormat", "a.sat");
  auto l = lines_of(here("a.sat"));
  ASSERT_GE(l.size(), 12u);
  EXPECT_EQ(l[0], "! Input file for PROPSCAN");
  EXPECT_EQ(l[3], "TITLE LaMnO3");
  // Four blanks belong to the keyword and the fifth to the text after "SPGR:", whose leading blank
  // is kept.
  EXPECT_EQ(l[4], "SPGR     P n m a");
  EXPECT_EQ(l[5], "CELL       5.73294   7.67415   5.53570   90.0000   90.0000   90.0000");
  // No output button chosen (none is preset): no output line.
  EXPECT_EQ(l[6], "CWTOL        1.54030    0.300");
  EXPECT_EQ(l[7], "K_RANGE    0.0  0.5    0.0  0.5    0.0  0.5");
  EXPECT_EQ(l[8], "K_DIV         100         100         100");
  EXPECT_EQ(l[10], "2THETA_LIST     12");
  // Eleven lines come before the peaks when there is no output line; the output line of the second
  // run moves the list keyword from index 10 to 11.
  EXPECT_EQ(l.size(), 11u + 12u);
  for (const std::string& line : l) EXPECT_EQ(line.find("-OUTPUT"), std::string::npos) << line;
  // The plot in d: the same count under D_LIST, CWTOL kept; the default cell.
  korv::set_text(Profile_Store.pattern(1).title, "No cell here");
  // Changes the plot variable but not the pattern's scattering variable, so the two choices that
  // depend on them can be told apart.
  Set_XSpace_Titles("d-space");
  save("propscanFormat", "b.sat");
  l = lines_of(here("b.sat"));
  EXPECT_EQ(l[3], "TITLE No cell here");
  EXPECT_EQ(l[4], "SPGR     P");
  EXPECT_EQ(l[5], "CELL       5.5000  5.5000  6.0000   90.0   90.0   90.0");
  EXPECT_EQ(l[6], "LONG-OUTPUT");  // the button the user chose
  EXPECT_EQ(l[7].substr(0, 6), "CWTOL ");
  EXPECT_EQ(l[11], "D_LIST     12");
  // A file that cannot be written: the message alone.
  save("propscanFormat", "no folder/c.sat", false);
  EXPECT_EQ(last, "Unable to write Satellites data file!");
}

}  // namespace curvidex_peak_files_test
