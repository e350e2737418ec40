/*
 * Checks the calibration readers with small files written just before they are read. Helpers build
 * correct PX3 and PX7 texts, from which the tests derive wrong ones by changing, adding or
 * dropping a piece. Values of good files are checked first, then refused files by their message
 * and by what the record still holds. Results come from the record passed in and from the global
 * error pair, load flag and cell order, which the next load overwrites, so the assertions have to
 * stand directly after the load they judge.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "korv_instrm_data.h"
#include "korv_os.h"
#include "korv_test_files.h"
#include "korv_text.h"


namespace korv_instrm_data_calibration_test {
using namespace korv;

// The blank at the start of a message survives trimming, so the expected texts begin with one as
// well.
std::string msg() { return std::string(trimmed(InstrmData_Error_Message)); }

// A file of the test's own name in the scratch directory.
std::string file(const std::string& name, const std::string& text) {
  test::write_file(name, text);
  return name;
}

// n numbers v0, v0 + dv, ... as lines of per_line numbers.
std::string number_lines(int n, float v0, float dv, int per_line) {
  // A line closes after per_line numbers, and the last one also when it is short: 128 numbers at
  // six a line give 21 full lines and one of two, the layout of a PX7 detector.
  std::ostringstream s;
  for (int k = 0; k < n; ++k) {
    s << ' ' << v0 + static_cast<float>(k) * dv;
    if ((k + 1) % per_line == 0 || k + 1 == n) s << '\n';
  }
  return s.str();
}

std::string px3_file(int npositions, const std::string& efficiencies) {
  return "PX3 calibration\n" + number_lines(npositions, 150.0f, -6.0f, 100) + efficiencies + "\n";
}

// 128 positions, the zone lines given and lines that leave the other pairs
// inactive, then efficiencies of detectors 1 and 2 only: detector d's cell k
// holds d * 1000 + k.
std::string px7_file(const std::string& zones) {
  // The three nines would be refused as positions 129 to 131; the reader stops at 128 and does not
  // reach them.
  std::string t = "PX7 detectors\nangles of the detectors\n" + number_lines(128, 0.5f, 1.0f, 6) + "9 9 9\n";
  t += "zones\n" + zones;
  int given = 0;
  // One line describes a pair, so the line ends in zones count the pairs given. Reversed ranges
  // then fill up to the 64 pairs of 128 detectors.
  for (char ch : zones) given += ch == '\n' ? 1 : 0;
  for (int k = given; k < 64; ++k) t += "5 4 256 129\n";
  t += "efficiencies\n";
  for (int d = 1; d <= 2; ++d) t += number_lines(128, static_cast<float>(d * 1000 + 1), 1.0f, 6);
  return t;
}

TEST(InstrmDataCalibration, DispatcherPicksTheReaderByName) {
  const std::string good = file("DispatcherPicksTheReaderByName.cal",
                                px3_file(25, number_lines(25, 1.0f, 0.0f, 100)));
  Detector_Calibration_Type c;
  Load_Calibration_File(good, "px3  ", c);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_EQ(c.instrument, fixed_text("PX3", 12));
  EXPECT_TRUE(Calibration_Loaded);
  for (const char* name : {" PX3", "PX3A", "SC"}) {
    // The file is a valid PX3 one, so the name alone causes the error: a leading blank, a longer
    // name, an unknown one. The record filled by the load above must come back empty.
    Load_Calibration_File(good, name, c);
    EXPECT_TRUE(InstrmData_Error_Flag) << name;
    EXPECT_EQ(msg(), " Problems reading Calibration File for " + std::string(name) + " Instrument");
    EXPECT_EQ(c.num_detectors, 0);
    EXPECT_TRUE(c.position.empty());
  }
  Load_Calibration_File("DispatcherPicksTheReaderByName.missing", "LQ", c);
  EXPECT_EQ(msg(), " Problems reading Calibration File for LQ Instrument");
  // Lines are cut at column 512: what lies beyond is not read, so 25
  // numbers followed by text past the cut are still the 25 efficiencies.
  std::string effs = number_lines(25, 2.0f, 0.0f, 100);
  // Without its line end the line can be padded with blanks to 600 characters, which puts the
  // extra text behind column 512.
  effs.pop_back();
  effs += std::string(600 - effs.size(), ' ') + "x 7 8";
  const std::string long_line = file("DispatcherPicksTheReaderByName_long.cal",
                                     px3_file(25, effs) + std::string(510, ' ') + "1 2 3 4\n");
  Load_Calibration_File(long_line, "PX3", c);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_FLOAT_EQ(c.efficiency(1, 25), 2.0f);
  EXPECT_TRUE(Calibration_Loaded);
  // The words of the text come first also for a folder; the reason follows.
  std::filesystem::create_directory("DispatcherPicksTheReaderByName.dir");
  for (const char* name : {"PX3", "PX7", "LQ"}) {
    Load_Calibration_File("DispatcherPicksTheReaderByName.dir", name, c);
    EXPECT_TRUE(InstrmData_Error_Flag) << name;
    EXPECT_EQ(msg(), " Problems reading Calibration File for " + std::string(name) +
                         " Instrument (DispatcherPicksTheReaderByName.dir: a folder, not a regular file)");
  }
  // The PX9 message already names the file, so the reason in brackets comes without the name.
  Load_Calibration_File("DispatcherPicksTheReaderByName.dir", "PX9", c);
  EXPECT_EQ(msg(), " Problems reading Calibration File: DispatcherPicksTheReaderByName.dir, for PX9 Instrument"
                   " (a folder, not a regular file)");
}

TEST(InstrmDataCalibration, PX3PositionsAndEfficiencies) {
  // Detector 3 at -1 (inactive, kept), detector 4 at 0 (stays active).
  std::string eff = " 1 1 -1 0" + number_lines(21, 1.0f, 0.0f, 100);
  Detector_Calibration_Type c;
  Load_Calibration_PX3(file("PX3PositionsAndEfficiencies.cal", px3_file(25, eff)), c);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  ASSERT_EQ(c.num_detectors, 25);
  EXPECT_EQ(c.cells_per_detector, 1);
  EXPECT_FLOAT_EQ(c.position(1), 150.0f);
  EXPECT_FLOAT_EQ(c.position(25), 6.0f);
  EXPECT_FLOAT_EQ(c.efficiency(1, 3), -1.0f);
  EXPECT_FALSE(c.cell_active(1, 3));
  EXPECT_FLOAT_EQ(c.efficiency(1, 4), 0.0f);
  EXPECT_TRUE(c.cell_active(1, 4));
  EXPECT_TRUE(c.cell_active(1, 25));

  struct Case {
    std::string text;
    std::string message;
  };
  const std::string ones = number_lines(25, 1.0f, 0.0f, 100);
  std::string worded = ones;
  // Index 20 is the blank after the tenth number, so the tenth and eleventh merge into the word
  // 1x1 and fewer than 25 numbers are counted.
  worded.replace(20, 1, "x");
  // 24 and 26 lie on either side of the 25 required; the last two texts end before the efficiency
  // line and before the position line.
  const std::vector<Case> bad = {
      {px3_file(24, ones), " Problems reading Positions of Detectors for PX3 Instrument"},
      {px3_file(26, ones), " Problems reading Positions of Detectors for PX3 Instrument"},
      {px3_file(25, worded), " Problems reading Efficiency values for Detectors of PX3 Instrument"},
      {"PX3\n" + number_lines(25, 1.0f, 1.0f, 100), " Problems reading Efficiency values for Detectors of PX3 Instrument"},
      {"PX3 only a title\n", " Problems reading Positions of Detectors for PX3 Instrument"},
  };
  for (size_t k = 0; k < bad.size(); ++k) {
    Load_Calibration_PX3(file("PX3PositionsAndEfficiencies_bad.cal", bad[k].text), c);
    EXPECT_TRUE(InstrmData_Error_Flag) << k;
    EXPECT_EQ(msg(), std::string(trimmed(bad[k].message))) << k;
    EXPECT_FALSE(Calibration_Loaded) << k;
  }
}

TEST(InstrmDataCalibration, PX7ZonesRunOverPairsOfDetectors) {
  Detector_Calibration_Type c;
  // Three pairs are given, which describe detectors 1 to 6; px7_file leaves the other 61 pairs
  // without active cells.
  Load_Calibration_PX7(file("PX7Zones.cal", px7_file("10 100 150 240\n5 4 129 256\n1 128 129 256\n")), c);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  ASSERT_EQ(c.num_detectors, 128);
  ASSERT_EQ(c.cells_per_detector, 128);
  // 21 lines of six and one of two: all 128 positions; "9 9 9" is not read.
  EXPECT_FLOAT_EQ(c.position(1), 0.5f);
  EXPECT_FLOAT_EQ(c.position(128), 127.5f);
  // 10-100 of detector 1; run numbers 150-240 are cells 17-107 of detector 2.
  EXPECT_FALSE(c.cell_active(9, 1));
  EXPECT_TRUE(c.cell_active(10, 1));
  EXPECT_TRUE(c.cell_active(100, 1));
  EXPECT_FALSE(c.cell_active(101, 1));
  EXPECT_FALSE(c.cell_active(16, 2));
  EXPECT_TRUE(c.cell_active(17, 2));
  EXPECT_TRUE(c.cell_active(107, 2));
  EXPECT_FALSE(c.cell_active(108, 2));
  // 5 > 4: detector 3 stays inactive, detector 4 fully active.
  for (int i : {1, 5, 128}) EXPECT_FALSE(c.cell_active(i, 3)) << i;
  for (int i : {1, 128}) EXPECT_TRUE(c.cell_active(i, 4)) << i;
  EXPECT_TRUE(c.cell_active(1, 5) && c.cell_active(128, 6));
  // A pair of empty zones stays inactive.
  EXPECT_FALSE(c.cell_active(64, 7) || c.cell_active(64, 8));
  // Efficiencies: the odd detector in order, the even one backwards; the
  // file ends there, later detectors keep 1.
  EXPECT_FLOAT_EQ(c.efficiency(1, 1), 1001.0f);
  EXPECT_FLOAT_EQ(c.efficiency(128, 1), 1128.0f);
  for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(c.efficiency(128 - k, 2), 2001.0f + static_cast<float>(k));
  EXPECT_FLOAT_EQ(c.efficiency(1, 2), 2128.0f);
  EXPECT_FLOAT_EQ(c.efficiency(5, 3), 1.0f);
  EXPECT_FALSE(c.cell_active(5, 1));  // inactive by the zones whatever its efficiency
}

TEST(InstrmDataCalibration, PX7RefusedFiles) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::string zones_error = " Problems reading active zones for Detectors in PX7 Instrument";
  const std::string eff_error = " Problems reading Efficiencies values for Detectors in PX7 Instrument";
  std::string no_angles = px7_file("1 128 129 256\n");
  // The key is searched for in lower case, so a heading in capitals counts as missing.
  no_angles.replace(no_angles.find("angles"), 6, "ANGLES");
  std::string seven = px7_file("1 128 129 256\n");
  seven.replace(seven.find(" 0.5 1.5"), 8, " 0.5 0.7 1.5");  // seven numbers on a line
  std::string long_detector = px7_file("1 128 129 256\n");
  // A detector of 21 x 6 + 6 values before its closing line.
  long_detector.insert(long_detector.find("efficiencies\n") + 13, number_lines(6, 1.0f, 0.0f, 6));
  // In long_detector the six extra values come first, so the last full line would take the buffer
  // from 126 to 132. The zone cases break one limit each (0 below 1, 129 above 128) or have three
  // numbers. "1 2 3" after a complete detector is neither a line of six nor one of two, and the
  // last text has no efficiencies block.
  const std::vector<Case> bad = {
      {no_angles, " Problems reading Angles positions for Detectors in PX7 Instrument"},
      {seven, " Problems reading Angles positions for Detectors in PX7 Instrument"},
      {px7_file("0 128 129 256\n"), zones_error},
      {px7_file("1 129 129 256\n"), zones_error},
      {px7_file("1 128 129\n"), zones_error},
      {long_detector, eff_error},
      {px7_file("1 128 129 256\n") + "1 2 3\n", eff_error},
      {"angles\n" + number_lines(128, 1.0f, 1.0f, 6) + "zones\n1 128 129 256\n", " Problems reading Efficiencies values for Detectors in PX7 Instrument"},
  };
  for (size_t k = 0; k < bad.size(); ++k) {
    // A new record for each case, so the counts and the empty arrays come from this load and not
    // from an earlier one.
    Detector_Calibration_Type c;
    Load_Calibration_PX7(file("PX7RefusedFiles.cal", bad[k].text), c);
    EXPECT_TRUE(InstrmData_Error_Flag) << k;
    EXPECT_EQ(msg(), bad[k].message) << k;
    // Only the instrument and the counts survive.
    EXPECT_EQ(c.num_detectors, 128) << k;
    EXPECT_TRUE(c.efficiency.empty() && c.position.empty() && c.cell_active.empty()) << k;
    EXPECT_FALSE(Calibration_Loaded);
  }
}

TEST(InstrmDataCalibration, LQBlocksAndComments) {
  // The title itself opens the angles block and a comment line opens the efficiencies, because the
  // key search looks at lines of either kind. Indented, blank and # lines inside the blocks must
  // not disturb the reading.
  const std::string base =
      "LQ calibration, angles\n"
      "  # position of the banks\n\n"
      "1 0.1\n2 0.2\n3 0.3\n   4 0.4\n5 0.5\n6 0.6\n7 0.7\n8 0.8\n9 0.9\n"
      "# effic block follows, opened by this comment\n"
      "3 12 0.95\n  # comment\n\n9 64 -0.5\n";
  Detector_Calibration_Type c;
  Load_Calibration_LQ(file("LQBlocks.cal", base), c);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  ASSERT_EQ(c.num_detectors, 9);
  EXPECT_FLOAT_EQ(c.position(1), 0.1f);
  EXPECT_FLOAT_EQ(c.position(9), 0.9f);
  EXPECT_FLOAT_EQ(c.efficiency(12, 3), 0.95f);
  EXPECT_FLOAT_EQ(c.efficiency(11, 3), 1.0f);
  // The file gives -0.5 for cell 64 of detector 9; cell 63 is not listed and stays active.
  EXPECT_FALSE(c.cell_active(64, 9));
  EXPECT_TRUE(c.cell_active(63, 9));
  EXPECT_TRUE(Calibration_Loaded);
  // Detector or cell numbers outside the detector are refused.
  for (const char* line : {"10 1 0.9\n", "0 1 0.9\n", "1 65 0.9\n", "1 0 0.9\n", "1 2\n"}) {
    // The line is added to a valid file, so it alone causes the refusal: four put the detector or
    // the cell just outside 1-9 or 1-64, the last has no efficiency.
    Load_Calibration_LQ(file("LQBlocks_bad.cal", base + line), c);
    EXPECT_TRUE(InstrmData_Error_Flag) << line;
    EXPECT_EQ(msg(), " Problems reading Efficiencies values for Detectors in LQ Instrument") << line;
    EXPECT_TRUE(c.efficiency.empty());
  }
}

TEST(InstrmDataCalibration, PX9CountPositionsAndInverseEfficiencies) {
  Detector_Calibration_Type c;
  // Commas, blanks and line ends separate numbers alike: positions 10, 5, 7 over two lines, then
  // efficiencies 2, 0, -0.5 from a new line.
  const std::string body = "10, 5\n7\n2.0 0.0\n-0.5\n";
  for (const char* head : {"Calibration (3 cells)", "3 cells) of PX9", "PX9 (  3  )"}) {
    Load_Calibration_PX9(file("PX9Count.cal", std::string(head) + "\n" + body), c);
    ASSERT_FALSE(InstrmData_Error_Flag) << head << ": " << msg();
    ASSERT_EQ(c.num_detectors, 3) << head;
  }
  EXPECT_EQ(c.instrument, fixed_text("PX9", 12));
  EXPECT_FLOAT_EQ(c.position(2), 5.0f);
  // Stored as 1 / 2. The two cells at or below zero keep the file's value and become inactive.
  EXPECT_FLOAT_EQ(c.efficiency(1, 1), 0.5f);
  EXPECT_TRUE(c.cell_active(1, 1));
  EXPECT_FLOAT_EQ(c.efficiency(1, 2), 0.0f);
  EXPECT_FALSE(c.cell_active(1, 2));
  EXPECT_FLOAT_EQ(c.efficiency(1, 3), -0.5f);
  EXPECT_FALSE(c.cell_active(1, 3));
  ASSERT_EQ(Calibration_Cell_Order.size(), 3);
  // In ascending order the positions are 5, 7, 10, which are cells 2, 3 and 1; position(2) is
  // still 5, so the array itself was not reordered.
  EXPECT_EQ(Calibration_Cell_Order(1), 2);
  EXPECT_EQ(Calibration_Cell_Order(2), 3);
  EXPECT_EQ(Calibration_Cell_Order(3), 1);

  // Efficiencies start on the line after the last position: the 9 left on
  // the positions' line is not read.
  Load_Calibration_PX9(file("PX9Count.cal", "(2)\n1 2 9\n4 0.25\n"), c);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_FLOAT_EQ(c.efficiency(1, 1), 0.25f);
  EXPECT_FLOAT_EQ(c.efficiency(1, 2), 4.0f);

  struct Case {
    std::string text;
    std::string start;
  };
  // In order: no ")", only blanks between the brackets, a count one above the 32-bit limit, a file
  // that ends after 3 of 4 positions, a word among the positions, and efficiencies that run out.
  const std::vector<Case> bad = {
      {"Calibration (1600 cells\n" + body, "Problem reading the number of points"},
      {"Calibration (   )\n" + body, "Problem reading the number of points"},
      {"Calibration (2147483648)\n" + body, "Problem reading the number of points"},  // beyond 32 bits
      {"(4)\n1 2 3\n", "Problem reading cell positions"},
      {"(3)\n1 2 x\n1 1 1\n", "Problem reading cell positions"},
      {"(3)\n1 2 3\n1 1\n", "Problem reading efficiencies"},
  };
  for (size_t k = 0; k < bad.size(); ++k) {
    Load_Calibration_PX9(file("PX9Count_bad.cal", bad[k].text), c);
    EXPECT_TRUE(InstrmData_Error_Flag) << k;
    // Only the start is compared, since the messages end with the file name.
    EXPECT_EQ(msg().rfind(" " + bad[k].start, 0), 0u) << k << ": " << msg();
    EXPECT_FALSE(Calibration_Loaded) << k;
  }
  // No cells: empty arrays, and a successful read.
  Load_Calibration_PX9(file("PX9Count_empty.cal", "Calibration (0)\n\n\n"), c);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_EQ(c.num_detectors, 0);
  EXPECT_EQ(c.position.size(), 0);
  EXPECT_EQ(Calibration_Cell_Order.size(), 0);
  EXPECT_TRUE(Calibration_Loaded);
  // A negative count sizes no cell and reads none.
  Load_Calibration_PX9(file("PX9Count_neg.cal", "Calibration (-2)\n1 2\n1 1\n"), c);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  // The count is kept as read, while the arrays are sized for zero cells.
  EXPECT_EQ(c.num_detectors, -2);
  EXPECT_EQ(c.position.size(), 0);
  EXPECT_TRUE(Calibration_Loaded);
  // More cells than the file holds: the arrays are sized for the count and
  // keep the positions read before the file ends.
  Load_Calibration_PX9(file("PX9Count_short.cal", "Calibration (1000 cells)\n10 5 7\n"), c);
  EXPECT_EQ(msg(), " Problem reading cell positions of PX9 detector in calibration file: PX9Count_short.cal");
  EXPECT_FALSE(Calibration_Loaded);
  EXPECT_EQ(c.num_detectors, 1000);
  ASSERT_EQ(c.position.size(), 1000);
  EXPECT_FLOAT_EQ(c.position(3), 7.0f);
  // Beyond the point of failure the starting values remain: 0 for a position, 1 for an efficiency.
  EXPECT_FLOAT_EQ(c.position(4), 0.0f);
  EXPECT_FLOAT_EQ(c.efficiency(1, 1000), 1.0f);
  // A count whose arrays (13 bytes a cell) pass the machine's memory.
  if (os::physical_memory_bytes() > 0 && os::physical_memory_bytes() / 13 < 2147483647LL) {
    // Runs only where 2147483647 cells at 13 bytes, close to 28 GB, exceed the memory; on a larger
    // machine the reader would go on to allocate the arrays.
    Load_Calibration_PX9(file("PX9Count_huge.cal", "Calibration (2147483647)\n" + body), c);
    EXPECT_EQ(msg(), " Problem reading the number of points of the PX9 detector in calibration file: PX9Count_huge.cal"
                     " (2147483647 cells: not enough memory)");
    EXPECT_EQ(c.position.size(), 0);
  }
  // A file that does not exist gets the plain message, without a reason in brackets.
  Load_Calibration_PX9("PX9Count.none", c);
  EXPECT_EQ(msg(), " Problems reading Calibration File: PX9Count.none, for PX9 Instrument");
}

}  // namespace korv_instrm_data_calibration_test
