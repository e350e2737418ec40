// The spectral-line wavelengths: the anode found from profile 1's
// K-alpha1, a choice from the list stored on OK, typed values with the two
// refusals, and the fixed tungsten row.
#include "curvidex_anode_lines.h"

#include <gtest/gtest.h>

#include "curvidex_profile_store.h"
#include "curvidex_test_dir.h"
#include "korv_text.h"

namespace curvidex_anode_lines_test {

using namespace curvidex;

struct SpectralLines : curvidex_test_dir::Plotter_Test {
  Diffraction_Pattern& begin(const std::string& script, float lambda1) {
    start_plotter(script, CURVIDEX_RES);
    Clear_All_Profiles();
    Diffraction_Pattern& p = Profile_Store.pattern(1);
    p = Diffraction_Pattern{};
    p.conv(1) = lambda1;
    Profile_Store.nperfiles = 1;
    return p;
  }
};

TEST(SpectralLinesTable, AnodeOfWavelength) {
  const struct {
    float lambda;
    int anode;
  } rows[] = {{1.5406f, 3}, {1.54059f, 3}, {1.55f, 3}, {1.5506f, 0}, {0.7f, 4}, {0.7093f, 4}, {2.29f, 1},
              {1.0f, 0},    {0.0f, 0},     {0.05f, 0}, {1.79f, 6},    {1.658f, 7}};
  for (const auto& r : rows) EXPECT_EQ(Anode_Of_Wavelength(r.lambda), r.anode) << r.lambda;
  // Every K-alpha2 lies above K-alpha1, every K-beta below: the physics of the K series.
  for (const Anode_Line_Record& a : Anode_Lines) {
    EXPECT_GT(a.k_alpha2, a.k_alpha1) << a.symbol;
    EXPECT_LT(a.k_beta, a.k_alpha1) << a.symbol;
  }
}

// Cu K-alpha1 1.5406: the dialog opens on Cu and OK stores the table's
// three values, K-alpha2 and K-beta included; the rows carry the line names.
TEST_F(SpectralLines, CopperFoundAndStoredOnOk) {
  Diffraction_Pattern& p = begin("button 1\n", 1.5406f);
  p.conv(3) = 0.5f;  // the K-alpha ratio stays
  Spectral_Lines_Dialog();
  EXPECT_FLOAT_EQ(p.conv(1), 1.54059f);
  EXPECT_FLOAT_EQ(p.conv(2), 1.54431f);
  EXPECT_FLOAT_EQ(p.conv(4), 1.3922f);
  EXPECT_FLOAT_EQ(p.conv(3), 0.5f);
  const std::string log = korv::gui::recording_log();
  EXPECT_NE(log.find("1.39220"), std::string::npos) << log;
  EXPECT_NE(log.find("1.47630"), std::string::npos) << log;
  // Each row named by its line.
  for (const char* row : {"row 1 \"K-alpha1\" \"1.54059\"", "row 2 \"K-alpha2\" \"1.54431\"",
                          "row 3 \"K-beta\" \"1.39220\"", "row 4 \"L-alpha1 (W)\" \"1.47630\""})
    EXPECT_NE(log.find(row), std::string::npos) << row << "\n" << log;
}

// Fe chosen from the list; the tungsten row cannot be typed into.
TEST_F(SpectralLines, IronChosenFromTheList) {
  Diffraction_Pattern& p = begin("select 1712 3\nexpect-refused\ncell 1713 1 4 2.0\nbutton 1\n", 0.7f);
  Spectral_Lines_Dialog();
  EXPECT_FLOAT_EQ(p.conv(1), 1.93631f);
  EXPECT_FLOAT_EQ(p.conv(2), 1.94043f);
  EXPECT_FLOAT_EQ(p.conv(4), 1.7565f);
  EXPECT_NE(korv::gui::recording_log().find("<< cell 1713 1 4 2.0 (refused: cell 1,4 of grid 1713 read-only) expected"), std::string::npos);
}

// User define (lambda 1.0 matches no anode): only row 1 typed keeps the
// zeros of rows 2, 3 and is refused; then all three are stored.
TEST_F(SpectralLines, TypedValuesAndZerosRefused) {
  Diffraction_Pattern& p = begin(
      "cell 1713 1 1 1.2\nbutton 1\nanswer ok\ncell 1713 1 2 1.25\ncell 1713 1 3 1.1\nbutton 1\n", 1.0f);
  Spectral_Lines_Dialog();
  const std::string log = korv::gui::recording_log();
  EXPECT_NE(log.find("One or more values were zeros!"), std::string::npos) << log;
  EXPECT_FLOAT_EQ(p.conv(1), 1.2f);
  EXPECT_FLOAT_EQ(p.conv(2), 1.25f);
  EXPECT_FLOAT_EQ(p.conv(4), 1.1f);
}

// A cell that is no number: the message, the rows before it stored, the
// dialog still open; Cancel then stores nothing more.
TEST_F(SpectralLines, UnreadableCellKeepsTheRowsBefore) {
  Diffraction_Pattern& p =
      begin("cell 1713 1 1 1.3\ncell 1713 1 2 abc\nbutton 1\nanswer ok\ncell 1713 1 3 1.0\nbutton 2\n", 0.0f);
  p.conv(4) = 0.9f;
  Spectral_Lines_Dialog();
  EXPECT_NE(korv::gui::recording_log().find("Some values were undefined"), std::string::npos);
  EXPECT_FLOAT_EQ(p.conv(1), 1.3f);
  EXPECT_FLOAT_EQ(p.conv(2), 0.0f);
  EXPECT_FLOAT_EQ(p.conv(4), 0.9f);
}

// Every row is read before the message: a first row that is no number
// still lets rows 2 and 3 be stored, and they stay after Cancel.
TEST_F(SpectralLines, RowsAfterAnUnreadableCellAreStored) {
  Diffraction_Pattern& p =
      begin("cell 1713 1 1 abc\ncell 1713 1 2 1.6\ncell 1713 1 3 1.4\nbutton 1\nanswer ok\nbutton 2\n", 0.0f);
  p.conv(1) = 0.8f;
  Spectral_Lines_Dialog();
  EXPECT_NE(korv::gui::recording_log().find("Some values were undefined"), std::string::npos);
  EXPECT_FLOAT_EQ(p.conv(1), 0.8f);
  EXPECT_FLOAT_EQ(p.conv(2), 1.6f);
  EXPECT_FLOAT_EQ(p.conv(4), 1.4f);
}

TEST_F(SpectralLines, NothingWithoutAProfile) {
  begin("button 1\n", 1.5406f);
  Profile_Store.nperfiles = 0;
  Spectral_Lines_Dialog();
  EXPECT_EQ(korv::gui::recording_log().find("Wavelengths for Spectral Lines"), std::string::npos);
}

}  // namespace curvidex_anode_lines_test
