/*
 * Checks both PX9 readers against one sample numor, and against altered copies of it for the short
 * text, wrong block count and empty J block cases. The altered copies are made by editing the
 * sample's text and writing it to a new file, so they depend on the exact spacing of the sample.
 * Results are judged through the record and through the module's error flag and message.
 */
#include <gtest/gtest.h>

#include <string>

#include "korv_instrm_data.h"
#include "korv_test_files.h"
#include "korv_text.h"


// px9_009000.num: A2 of 104 characters in TAB-separated entries, F1 =
// (12, 44, 0.5, 1.594) with names, F5(k) = k + 0.5, F6 = (0, 10, 11, 12, 5),
// J1 of 1600 cells, cell k holding k mod 997.

namespace korv_instrm_data_px9_test {
using namespace korv;

std::string data(const std::string& name) { return std::string(KORV_TEST_DATA_DIR) + "/" + name; }
// The message is blank-padded to a fixed length, so the padding is removed before comparing.
std::string msg() { return std::string(trimmed(InstrmData_Error_Message)); }

TEST(InstrmDataPX9, PowderRecordOfAPX9Run) {
  Powder_Numor_Type r;
  Read_Numor_PX9(data("px9_009000.num"), r);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_EQ(r.numor, 9000);
  EXPECT_EQ(r.instrument, fixed_text("PX9", 12));
  // The sample, "--" and the title part between "Title :" and "Local".
  EXPECT_EQ(r.title, fixed_text(" NiO-- Nickel", 32));
  EXPECT_EQ(r.scan_type, "2theta  ");
  EXPECT_FLOAT_EQ(r.wavelength, 1.594f);
  EXPECT_FLOAT_EQ(r.monitor, 51.5f);
  EXPECT_FLOAT_EQ(r.time, 52.5f);
  EXPECT_FLOAT_EQ(r.t_setpoint, 10.0f);
  EXPECT_FLOAT_EQ(r.t_regulated, 11.0f);
  EXPECT_FLOAT_EQ(r.t_sample, 12.0f);
  EXPECT_FLOAT_EQ(r.scan_start, 5.0f);
  EXPECT_EQ(r.nframes, 1);
  EXPECT_EQ(r.npixels, 1600);
  EXPECT_FLOAT_EQ(r.scan_step, 0.1f);  // 160 degrees over 1600 cells
  ASSERT_EQ(r.counts.rows(), 1600);
  // The cells are chosen around the wrap of the pattern: 996 holds 996, 997 holds 0, 998 holds 1
  // and 1600 holds 603. A shift by one cell would show at once.
  for (int k : {1, 996, 997, 998, 1600}) EXPECT_EQ(r.counts(k, 1), static_cast<float>(k % 997)) << k;
  EXPECT_TRUE(r.frame_values.empty());

  // The switch is global, so it is put back right after the call and before the assertion, which
  // could leave the test early and affect later ones.
  Numor_Header_Only = true;
  // The same record is used again on purpose: it holds 1600 cells from the first read, and the
  // zeros expected below show that the reader resets it.
  Read_Numor_PX9(data("px9_009000.num"), r);
  Numor_Header_Only = false;
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_EQ(r.npixels, 0);
  EXPECT_EQ(r.scan_step, 0.0f);
  EXPECT_TRUE(r.counts.empty());
  // The monitor comes from F5, which is read before the header-only exit.
  EXPECT_FLOAT_EQ(r.monitor, 51.5f);
}

TEST(InstrmDataPX9, NamedValuesOfAPX9Run) {
  PX9_Numor_Type r;
  Read_Numor_PX9_Named(data("px9_009000.num"), r);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_EQ(r.numor, 9000);
  EXPECT_EQ(r.header, fixed_text("PX9 HEAD-TEXT1", 14));
  EXPECT_EQ(r.header_tail, fixed_text("header part two 18", 20));
  // 104 characters (a first line of 80, blank-padded, a line end and the
  // second line): 104 / 80 + 104 mod 80 = 1 + 24 entries; the five
  // TAB-separated pieces come first, the rest are empty.
  ASSERT_EQ(r.n_info, 25);
  // The first four pieces with their TABs take 15 + 13 + 25 + 23 = 76 characters. The 4 blanks
  // that fill the line to 80 and the line end therefore fall into the fifth name.
  const char* names[] = {"Title ", "Local", "SAMPLE             ", "Experimentalist", "    \nProposal Number"};
  const char* values[] = {" Nickel", " Smith", " NiO", " Jones", " 5-31-2"};
  for (int k = 1; k <= 5; ++k) {
    EXPECT_EQ(r.info_names(k), fixed_text(names[k - 1], 40)) << k;
    EXPECT_EQ(r.info_values(k), fixed_text(values[k - 1], 80)) << k;
  }
  for (int k = 6; k <= 25; ++k) EXPECT_TRUE(r.info_names(k) == std::string(40, ' ') && r.info_values(k) == std::string(80, ' ')) << k;
  const Numor_Value_Group& g1 = r.groups(1);
  ASSERT_EQ(g1.n, 4);
  EXPECT_EQ(g1.names(1), fixed_text("Monochromator", 40));
  EXPECT_EQ(g1.names(4), fixed_text("Wavelength", 40));
  EXPECT_FLOAT_EQ(g1.values(4), 1.594f);
  EXPECT_EQ(r.groups(5).n, 0);
  // F5 has values but no names in the file, so its 52 names exist and are blank.
  EXPECT_EQ(r.groups(6).n, 52);  // F5
  EXPECT_FLOAT_EQ(r.groups(6).values(52), 52.5f);
  EXPECT_TRUE(r.groups(6).names.size() == 52 && r.groups(6).names(1) == std::string(40, ' '));
  const Numor_Value_Group& g7 = r.groups(7);
  ASSERT_EQ(g7.n, 5);
  EXPECT_EQ(g7.names(2), fixed_text("Setpoint", 40));
  EXPECT_FLOAT_EQ(g7.values(5), 5.0f);
  const Numor_Value_Group& g8 = r.groups(8);
  ASSERT_EQ(g8.n, 1600);
  EXPECT_EQ(g8.names(1), fixed_text(" N. of Counts", 40));
  // Cell 998 holds 998 mod 997 = 1.
  EXPECT_EQ(g8.int_values(998), 1);
  EXPECT_EQ(r.groups(9).n, 0);
}

TEST(InstrmDataPX9, ShortTextsAndFailures) {
  // A text of at most 80 characters gives the four fixed entries.
  std::string text = test::read_file(data("px9_009000.num"));
  std::string shorter = text;
  // Only the character count of A2 changes, from 104 to 10, at the same width of 16 columns. The
  // text lines stay, so the first entry below still shows the full first line: the count picks the
  // branch and doesn't cut the text.
  shorter.replace(shorter.find("     104       0"), 16, "      10       0");
  test::write_file("px9_short_a2.num", shorter);
  PX9_Numor_Type n;
  Read_Numor_PX9_Named("px9_short_a2.num", n);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  ASSERT_EQ(n.n_info, 4);
  EXPECT_EQ(n.info_names(3), fixed_text("Experimentalist", 40));
  EXPECT_EQ(n.info_values(1), fixed_text("Title : Nickel\tLocal: Smith\tSAMPLE             : NiO\tExperimentalist: Jones\t", 80));
  EXPECT_EQ(n.info_values(2), std::string(80, ' '));

  // Five F blocks fail both readers.
  std::string five = text;
  // The 45 characters are one whole F block: 11 for the marker line and 17 each for the count line
  // and its single value, line ends included. Removing it leaves five F blocks where six are
  // required.
  five.replace(five.find("FFFFFFFFFF\n       1       0\n  2.00000000E+00\n"), 45, "");
  test::write_file("px9_five_f.num", five);
  Powder_Numor_Type r;
  Read_Numor_PX9("px9_five_f.num", r);
  EXPECT_TRUE(InstrmData_Error_Flag);
  EXPECT_EQ(msg(), "This numor: px9_five_f.num does not correspond with PX9 Format");
  Read_Numor_PX9_Named("px9_five_f.num", n);
  EXPECT_TRUE(InstrmData_Error_Flag);
  EXPECT_EQ(msg(), "This numor: px9_five_f.num does not correspond with PX9 Format");
  // A file that can't be loaded fails before the blocks are counted, hence the other message.
  Read_Numor_PX9("px9_missing.num", r);
  EXPECT_EQ(msg(), " Problems trying to read the numor for PX9 Instrument in file px9_missing.num");

  // An empty J block: no cells, step 0, no division by zero.
  std::string empty_j = text.substr(0, text.find("JJJJJJJJJJ")) + "JJJJJJJJJJ\n       0       0\n";
  // The J block is still present with a count of 0, so the file passes the block check and the
  // reader reaches its own test for no cells.
  test::write_file("px9_empty_j.num", empty_j);
  Read_Numor_PX9("px9_empty_j.num", r);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_EQ(r.npixels, 0);
  EXPECT_EQ(r.scan_step, 0.0f);
  EXPECT_TRUE(r.counts.empty());
}

}  // namespace korv_instrm_data_px9_test
