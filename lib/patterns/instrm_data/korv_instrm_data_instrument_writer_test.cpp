/*
 * Checks the text that Write_Current_Instrm makes of the global Current_Instrm, both as a keyword
 * file and as a readable report. A test first puts the record in a known state, then captures the
 * written lines through a unit and compares them by index, by prefix or from the end. Because the
 * record is shared between the tests, each one sets the instrument it needs before it writes. The
 * last test reads a file, writes it, reads the result and compares the two records within the
 * rounding of the printed decimals.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "korv_instrm_data.h"
#include "korv_io_units.h"
#include "korv_test_files.h"
#include "korv_text.h"


namespace korv_instrm_data_instrument_writer_test {
using namespace korv;

std::string data(const std::string& name) { return std::string(KORV_TEST_DATA_DIR) + "/" + name; }
std::string msg() { return std::string(trimmed(InstrmData_Error_Message)); }

// The call without the second argument is made separately, so that the report tests also cover the
// default of that argument.
std::vector<std::string> written(bool keywords) {
  return test::unit_lines(31, [&](int u) {
    if (keywords)
      Write_Current_Instrm(u, true);
    else
      Write_Current_Instrm(u);
  });
}

bool has_line_starting(const std::vector<std::string>& lines, const std::string& start) {
  // rfind with position 0 can match only at the start of the line, so this is a prefix test; text
  // after the prefix stays unchecked.
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}

TEST(InstrmDataInstrumentWriter, KeywordLayoutOfTheDefaultInstrument) {
  // From a fresh record: the default keeps the motors' zero offsets of the
  // instrument before it (below), which another test may have set.
  Current_Instrm = Diffractometer_Type{};
  Set_Default_Instrm();
  std::vector<std::string> l = written(true);
  // Ends the test here if lines are missing, as the fixed indices up to 19 would otherwise run
  // past the end of the vector.
  ASSERT_GE(l.size(), 20u);
  EXPECT_EQ(l[1], "NAME 4C-Diff     ");
  EXPECT_EQ(l[2], "GEOM   2  4C-Diff High-Ch");
  EXPECT_EQ(l[6], "DET_TYPE Flat_rect ipsd   2");
  EXPECT_EQ(l[7], "DIST_DET  488.000");
  EXPECT_EQ(l[8], "DIM_XY   64.000  64.000   32   32");
  EXPECT_EQ(l[9], "GAPS_DET   2.0000  2.0000");
  EXPECT_EQ(l[10], "WAVE  0.71000");
  EXPECT_EQ(l[11], "UBMAT");
  EXPECT_EQ(l[12], "  -0.098945498   0.004507500  -0.158891395");
  EXPECT_EQ(l[15], "SETTING    1.0   0.0   0.0   0.0   1.0   0.0   0.0   0.0   1.0");
  EXPECT_EQ(l[16], "NUM_ANG     4");
  EXPECT_EQ(l[18], "ANG_LIMITS");
  EXPECT_EQ(l[19], "      2Theta          2.00  130.00    0.0000");
  EXPECT_FALSE(has_line_starting(l, "DISP_LIMITS"));
  auto at = std::find(l.begin(), l.end(), "DET_ALPHAS");
  ASSERT_NE(at, l.end());
  // The distance counts the keyword line too: 1 + 32 = 33, which also shows that nothing is
  // written after the last row.
  ASSERT_EQ(l.end() - at, 33);  // 32 rows follow
  std::string ones;
  // Each value takes eight columns, so a row of 32 pixels is one line of 256 characters.
  for (int j = 0; j < 32; ++j) ones += "  1.0000";
  EXPECT_EQ(*(at + 1), ones);
  EXPECT_EQ(l.back(), ones);

  // The zero offset of a motor survives the default.
  Current_Instrm.ang_offsets(1) = 0.1f;
  // The record is not cleared this time, so the 0.1 has to pass through the default and appear in
  // the last column of the motor's line.
  Set_Default_Instrm();
  EXPECT_EQ(written(true)[19], "      2Theta          2.00  130.00    0.1000");
}

TEST(InstrmDataInstrumentWriter, LaueLayoutsAndLargeDetectors) {
  // With true the default has a wavelength range, 0.7 to 5.5, in place of a single wavelength, and
  // the keyword form is expected to hold neither the orientation matrix nor the DET_ALPHAS table.
  Set_Default_Instrm(true);
  std::vector<std::string> k = written(true);
  EXPECT_TRUE(has_line_starting(k, "LAMBDA_MIN:    0.700"));
  EXPECT_TRUE(has_line_starting(k, "LAMBDA_MAX:    5.500"));
  EXPECT_FALSE(has_line_starting(k, "UBMAT"));
  EXPECT_FALSE(has_line_starting(k, "DET_ALPHAS"));
  std::vector<std::string> r = written(false);
  EXPECT_TRUE(has_line_starting(r, "  LAMBDA_MIN:    0.700 Angstroms"));
  EXPECT_FALSE(has_line_starting(r, "  WAVELENGTH:"));
  // A square detector beyond 512 pixels ends with DET_OFF.
  Set_Default_Instrm();
  Current_Instrm.horiz_pxel = Current_Instrm.vert_pxel = 600;
  // The array is resized together with the pixel counts so that the two agree.
  Current_Instrm.det_alphas = Array2<float>(600, 600, 1.0f);
  EXPECT_EQ(written(true).back().substr(0, 8), "DET_OFF ");
  // A detector of no pixels is within 512: the keyword, with no rows, ends
  // the file, and the file reads back.
  Current_Instrm.horiz_pxel = Current_Instrm.vert_pxel = 0;
  Current_Instrm.det_alphas = Array2<float>();
  const std::vector<std::string> none = written(true);
  EXPECT_EQ(none.back(), "DET_ALPHAS");
  // DET_OFF comes directly before DET_ALPHAS, which is why it is the last line when the table is
  // left out and the second to last when the table has no rows.
  EXPECT_EQ(none[none.size() - 2].substr(0, 8), "DET_OFF ");
}

TEST(InstrmDataInstrumentWriter, ReportOfTheDefaultInstrument) {
  Set_Default_Instrm();
  std::vector<std::string> l = written(false);
  // Covers the fixed indices 0, 1 and 11; the other lines are found by prefix or from the end, so
  // their position may shift.
  ASSERT_GE(l.size(), 30u);
  EXPECT_EQ(l[0], " " + std::string(75, '-'));
  EXPECT_EQ(l[1], " ---   INFORMATION ABOUT THE CURRENT INSTRUMENT AND ORIENTATION MATRIX   ---");
  EXPECT_EQ(l[11], "  DIST_SDETR:  488.000 mm  ");
  EXPECT_TRUE(has_line_starting(l, "  HORIZ_PXEL:    32"));
  EXPECT_TRUE(has_line_starting(l, "         Phi          -180.000  180.000    0.000"));
  EXPECT_TRUE(has_line_starting(l, "   e3_COMPNT:    0.000   0.000   1.000"));
  // The stored single-precision values -0.0989454985, 0.0045075002, -0.1588913947.
  EXPECT_TRUE(has_line_starting(l, "    -0.098945   0.004508  -0.158891        "));
  EXPECT_EQ(l.back(), "  WAVELENGTH:  0.7100 angstroms");
}

// Read, write, read: the same instrument within the printed precision, and
// the same orientation also under a setting that is not the identity.
TEST(InstrmDataInstrumentWriter, WrittenFileReadsBackTheSame) {
  std::string text = test::read_file(data("four_circle.instr"));
  // The searched text is 13 characters long, so exactly that is replaced, by a setting that swaps
  // the first two axes. If the data file loses the text, find gives npos and replace throws, which
  // fails the test.
  text.replace(text.find("# orientation"), 13, "SETTING 0 1 0 1 0 0 0 0 1");
  test::write_file("round_trip_in.instr", text);
  init_err_instrmdata();
  Read_Current_Instrm("round_trip_in.instr");
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  // Copies, not references, because the second read overwrites both globals.
  const Diffractometer_Type first = Current_Instrm;
  const Orientation_Type first_o = Current_Orientation;
  ASSERT_EQ(io::open_unit(32, "round_trip_out.instr", io::OpenSpec{io::FileStatus::Replace, io::FileAction::Write}), io::io_ok);
  Write_Current_Instrm(32, true);
  io::close_unit(32);
  // Apart from the motor offsets, which the default keeps, this replaces the instrument read
  // first, so that its leftovers do not pass for values read back.
  Set_Default_Instrm();
  init_err_instrmdata();
  Read_Current_Instrm("round_trip_out.instr");
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  const Diffractometer_Type& d = Current_Instrm;
  EXPECT_EQ(d.info, first.info);
  EXPECT_EQ(d.name, first.name);
  EXPECT_EQ(d.geom_code, first.geom_code);
  // The default instrument has ipsd 2, so 3 shows that the value came from the file.
  EXPECT_EQ(d.ipsd, 3);
  EXPECT_EQ(d.horiz_pxel, first.horiz_pxel);
  // The tolerances are half a unit of the last printed decimal: DIST_DET has three decimals, hence
  // 5e-4, the gaps have four, hence 5e-5, and the angle limits two, hence 5e-3.
  EXPECT_NEAR(d.dist_sdetr, first.dist_sdetr, 5e-4);
  EXPECT_NEAR(d.anode_gap, first.anode_gap, 5e-5);
  EXPECT_EQ(d.number_ang, first.number_ang);
  EXPECT_EQ(d.number_disp, first.number_disp);
  for (int m = 1; m <= d.number_ang; ++m) {
    EXPECT_EQ(d.ang_names(m), first.ang_names(m));
    EXPECT_NEAR(d.ang_limits(m, 2), first.ang_limits(m, 2), 5e-3);
    EXPECT_NEAR(d.ang_offsets(m), first.ang_offsets(m), 5e-5);
  }
  EXPECT_EQ(d.disp_names(1), first.disp_names(1));
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(d.det_offset(i), first.det_offset(i), 5e-5);
    EXPECT_EQ(d.e1(i), first.e1(i));
    for (int j = 1; j <= 4; ++j) EXPECT_NEAR(d.det_alphas(i, j), first.det_alphas(i, j), 5e-5);
    // The matrix is printed with nine decimals, a rounding of 5e-10; 1e-8 leaves room for
    // single-precision storage as well.
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(Current_Orientation.ub(i, j), first_o.ub(i, j), 1e-8) << i << j;
  }
  EXPECT_NEAR(Current_Orientation.wavelength, first_o.wavelength, 5e-6);
}

}  // namespace korv_instrm_data_instrument_writer_test
