/*
 * Checks the text reports line by line. Records are built in memory or read from a PX9 data file,
 * a report is written to a numbered unit through test::unit_lines, and the lines that come back
 * are compared at fixed, zero-based positions, so a line added to a report shifts the expectations
 * after it. The single-crystal test also sets the global Current_Instrm and its flag, because the
 * angle unit in those reports comes from there. The builder functions return a fresh run per call,
 * so a test can alter its own copy.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korv_instrm_data.h"
#include "korv_test_files.h"
#include "korv_text.h"


namespace korv_instrm_data_reports_test {
using namespace korv;

std::string data(const std::string& name) { return std::string(KORV_TEST_DATA_DIR) + "/" + name; }

// The rule above and below a report title: one blank and 75 hyphens, 76 characters in all.
const std::string hyphens = " " + std::string(75, '-');

// Three cells by frame would not show the line wrapping, so the run has 25 cells in 2 frames,
// which gives full lines of ten and a short one. Init_Powder_Numor has to come before the loop
// that writes the counts.
Powder_Numor_Type powder_run() {
  Powder_Numor_Type r;
  Init_Powder_Numor(r, 3, 25, 2);
  r.numor = 4711;
  set_text(r.instrument, "PX3");
  set_text(r.header, "PX3 head");
  set_text(r.title, "Silicon");
  set_text(r.scan_type, "2theta");
  r.scan_start = 10.0f;
  r.monitor = 5000.0f;
  r.time = 120.0f;
  r.t_sample = 1.5f;
  // The value names its own place: cell 7 of frame 2 holds 207.5. The added half makes the
  // expected integers depend on the rounding rule.
  for (int f = 1; f <= 2; ++f)
    for (int j = 1; j <= 25; ++j) r.counts(j, f) = static_cast<float>(100 * f + j) + 0.5f;
  return r;
}

// No arrays are set up here, so the run stands for a header-only read. The three diagonal values
// of the matrix differ, which lets the test tell its printed rows apart.
SXTAL_Numor_Type sxtal_run(const char* scan) {
  SXTAL_Numor_Type r;
  r.numor = 815;
  set_text(r.instrument, "SC");
  set_text(r.scan_type, scan);
  r.scan_start = 1.25f;
  r.ub = Mat3f::from_rows({{0.1f, 0.0f, 0.0f}, {0.0f, 0.2f, 0.0f}, {0.0f, 0.0f, -0.125f}});
  return r;
}

TEST(InstrmDataReports, PowderInformationWithItsFrames) {
  const std::vector<std::string> l =
      test::unit_lines(41, [](int u) { Write_Powder_Numor_Info(powder_run(), u); });
  ASSERT_EQ(l.size(), 23u + 8u + 6u);
  EXPECT_EQ(l[0], hyphens);
  EXPECT_EQ(l[1], " ---  Information about the NUMOR:   4711 of instrument PX3");
  EXPECT_EQ(l[2], hyphens);
  EXPECT_EQ(l[4], "         HEADER: " + fixed_text("PX3 head", 32));  // whole fields
  EXPECT_EQ(l[7], "      SCAN_TYPE: 2theta  ");
  EXPECT_EQ(l[13], "     SCAN_START:         10.000");
  EXPECT_EQ(l[16], "      MONITOR:       5000.000");
  EXPECT_EQ(l[17], "    TIME(min):          2.000");  // 120 s
  EXPECT_EQ(l[20], "    Temp-SAMPLE:          1.500 Kelvin");
  EXPECT_EQ(l[26], "  Number of frames:      2");
  EXPECT_EQ(l[28], "  Number of pixels:     25");
  EXPECT_EQ(l[30], "  Profile with all counts in detector: ");
  // 25 cells: ten, ten and five a frame; 101.5 rounds away from zero.
  EXPECT_EQ(l[31], "     102     103     104     105     106     107     108     109     110     111");
  EXPECT_EQ(l[33], "     122     123     124     125     126");
  // Frame 2 opens a line of its own although the last line of frame 1 holds just five values:
  // 201.5 is printed as 202.
  EXPECT_EQ(l[34].substr(0, 8), "     202");
  EXPECT_EQ(l[36], "     222     223     224     225     226");
  // Without counts (a header read) the report ends with the section title.
  Powder_Numor_Type header = powder_run();
  // Emptying the array leaves the frame and pixel numbers in the record, so the report has to go
  // by the array itself.
  header.counts = Array2<float>();
  const auto h = test::unit_lines(41, [&](int u) { Write_Powder_Numor_Info(header, u); });
  EXPECT_EQ(h.back(), "  Profile with all counts in detector: ");
}

TEST(InstrmDataReports, SingleCrystalShortAndFull) {
  Set_Default_Instrm();
  // The unit text is set after Set_Default_Instrm so that the expected "deg" does not depend on
  // the defaults.
  set_text(Current_Instrm.angl_units, "deg");
  Current_Instrm_Set = true;
  auto short_lines = [](const SXTAL_Numor_Type& r) {
    return test::unit_lines(42, [&](int u) { Write_SXTAL_Numor_Info(r, u); });
  };
  std::vector<std::string> l = short_lines(sxtal_run("phi"));
  ASSERT_EQ(l.size(), 26u);
  EXPECT_EQ(l[1], " ---  Information about the NUMOR:    815 of instrument SC");
  EXPECT_EQ(l[7], "      SCAN_TYPE: phi");  // trimmed in the short report
  // The instrument is set to deg at this point, so this shows that a phi scan overrides its unit.
  EXPECT_EQ(l[10], "     SCAN_START:          1.250 r.l.u.");
  EXPECT_EQ(l[19], "       ORIENTATION MATRIX  UB");
  EXPECT_EQ(l[20], " " + std::string(38, '-'));
  EXPECT_EQ(l[24], "     0.0000000   0.0000000  -0.1250000");
  EXPECT_EQ(l[22], "     0.1000000   0.0000000   0.0000000");
  EXPECT_EQ(l[25], " ");
  l = short_lines(sxtal_run("omega"));
  // The unit is a field of four characters, hence the blank after deg; the blank unit further down
  // fills the same width.
  EXPECT_EQ(l[10], "     SCAN_START:          1.250 deg ");
  // The unit is the current instrument's field as it stands: blank when
  // none is set.
  Current_Instrm = Diffractometer_Type{};
  Current_Instrm_Set = false;
  l = short_lines(sxtal_run("omega"));
  EXPECT_EQ(l[10], "     SCAN_START:          1.250     ");
  Set_Default_Instrm();
  set_text(Current_Instrm.angl_units, "deg");
  Current_Instrm_Set = true;

  // Full report: no frames, it ends with the detector section.
  std::vector<std::string> f = test::unit_lines(42, [](int u) { Write_SXTAL_Numor_Full_Info(sxtal_run("omega"), u); });
  // Without frames the report has 41 lines; the single frame added below brings it to 42.
  ASSERT_EQ(f.size(), 41u);
  EXPECT_EQ(f[8], "  COUPLING_FACT:    0.000");
  EXPECT_EQ(f[12], "      ANGLE_PHI:          0.000 deg ");
  EXPECT_EQ(f[20], "         PRESET:          0.000");
  EXPECT_EQ(f.back(), "  Profile with all counts in detector: ");
  // One frame: time, monitor, first and second angle, total counts and the
  // sum of the cells (3.5 + 4 = 7.5 rounds to 8).
  SXTAL_Numor_Type r = sxtal_run("omega");
  Init_SXTAL_Numor(r, 5, 2, 1);
  set_text(r.scan_type, "omega");
  // The stored order differs from the printed one: total counts are row 3 of frame_values, ahead
  // of the two angles, but come after them in the line. 12345.4 is printed as 12345.
  const float v[5] = {1.5f, 1000.0f, 12345.4f, 10.25f, 20.5f};
  for (int k = 0; k < 5; ++k) r.frame_values(k + 1, 1) = v[k];
  r.counts(1, 1) = 3.5f;
  r.counts(2, 1) = 4.0f;
  f = test::unit_lines(42, [&](int u) { Write_SXTAL_Numor_Full_Info(r, u); });
  ASSERT_EQ(f.size(), 42u);
  EXPECT_EQ(f.back(), "        1.50     1000.00       10.25       20.50   12345       8");
  // The flag is global, so it is cleared for the tests that run later in the same process.
  Current_Instrm_Set = false;
}

TEST(InstrmDataReports, PowderHeaderBlock) {
  Powder_Numor_Type r = powder_run();
  // Six digits fill the number field up to its one leading blank, where 4711 in the information
  // report leaves three.
  r.numor = 123456;
  set_text(r.instrument, "PX5");
  // Unit 6 by default.
  const std::vector<std::string> l = test::unit_lines(6, [&]() { Write_Powder_Numor_Header(r); });
  ASSERT_EQ(l.size(), 17u);
  EXPECT_EQ(l[1], " ---  Header Information about the NUMOR: 123456 of instrument PX5");
  EXPECT_EQ(l[4], "         HEADER: PX3 head");
  EXPECT_EQ(l[11], "    TIME(seg):        120.000");
  EXPECT_EQ(l[14], "    Temp-SAMPLE:          1.500 Kelvin");
  EXPECT_EQ(l[15], " Magnetic Field:          0.000");
  EXPECT_EQ(l[16], " ");
}

TEST(InstrmDataReports, NamedValuesOfPX9AndPX5Runs) {
  PX9_Numor_Type n;
  Read_Numor_PX9_Named(data("px9_009000.num"), n);
  ASSERT_FALSE(InstrmData_Error_Flag);
  // Five motors, two without a name.
  Numor_Value_Group& g3 = n.groups(3);
  // The count n, the names and the values are kept at the same length of five. Names 2 and 4 stay
  // blank, and their values 2.0 and 4.0 must not appear in the report.
  g3.n = 5;
  g3.names = Array1<std::string>(5, std::string(40, ' '));
  g3.values = Array1<float>({1.5f, 2.0f, 3.0f, 4.0f, 0.05f});
  set_text(g3.names(1), "Omega");
  set_text(g3.names(3), "Chi");
  set_text(g3.names(5), "Phi");
  std::vector<std::string> l = test::unit_lines(43, [&](int u) { Write_PX9_Numor_Info(n, u); });
  ASSERT_GE(l.size(), 10u);
  EXPECT_EQ(l[0], "#### Numor Information ####");
  EXPECT_EQ(l[1], "Numor: 009000");
  EXPECT_EQ(l[2], fixed_text("Instrument: PX9", 49) + "Date: header part two 18");
  EXPECT_EQ(l[3], "Experimental Name: HEAD-TEXT1");
  EXPECT_EQ(l[6], "Title:  Nickel");  // name "Title ", value " Nickel"
  // Gives the index of the first line equal to s, or -1 when there is none. It captures l by
  // reference, so it searches the latest report after l is assigned again.
  auto at = [&](const std::string& s) {
    for (size_t i = 0; i < l.size(); ++i)
      if (l[i] == s) return static_cast<int>(i);
    return -1;
  };
  const int motors = at("#---- Diffractometer Motor Parameters ----#");
  ASSERT_GE(motors, 0);
  EXPECT_EQ(l[static_cast<size_t>(motors + 1)], "Omega:   1.5000000    ");
  EXPECT_EQ(l[static_cast<size_t>(motors + 2)], "Chi:   3.0000000    ");
  // A value below 0.1 changes to exponent form, and its last digit shows the single-precision
  // value nearest to 0.05.
  EXPECT_EQ(l[static_cast<size_t>(motors + 3)], "Phi:  0.50000001E-01");
  EXPECT_EQ(l[static_cast<size_t>(motors + 4)], " ");
  const int counts = at("#---- Counts Information ----#");
  ASSERT_GE(counts, 0);
  EXPECT_EQ(l[static_cast<size_t>(counts + 1)], " N. of Counts:     1600");
  EXPECT_EQ(l.back(), " ");

  // PX5: flags as integers, counts, minutes from ms and the monitor / 1000.
  set_text(n.header, "PX5 SOMEONE");
  Numor_Value_Group& g8 = n.groups(8);
  g8.n = 3;
  g8.names = Array1<std::string>(3, std::string(40, ' '));
  set_text(g8.names(1), "Counts");
  set_text(g8.names(2), "Time");
  set_text(g8.names(3), "Monitor");
  // The integers are what the PX5 sections print from: 1600 stays as it is, 120000 ms / 60000
  // gives 2.000 minutes and 5000 / 1000 gives 5.000.
  g8.int_values = Array1<int>({1600, 120000, 5000});
  l = test::unit_lines(43, [&](int u) { Write_PX9_Numor_Info(n, u); });
  EXPECT_EQ(l[3], "Experimental Name: SOMEONE");
  const int px5 = at("#---- Counts Information ----#");
  ASSERT_GE(px5, 0);
  EXPECT_EQ(l[static_cast<size_t>(px5 + 1)], "Counts:       1600.    ");
  EXPECT_EQ(l[static_cast<size_t>(px5 + 2)], "Time:       2.000    ");
  EXPECT_EQ(l[static_cast<size_t>(px5 + 3)], "Monitor:       5.000    ");
  EXPECT_EQ(at("#---- Sample Status ----#"), -1);

  // Another instrument: the opening lines alone.
  set_text(n.header, "D1B");
  n.n_info = 0;
  l = test::unit_lines(43, [&](int u) { Write_PX9_Numor_Info(n, u); });
  EXPECT_EQ(l.size(), 7u);
}

}  // namespace korv_instrm_data_reports_test
