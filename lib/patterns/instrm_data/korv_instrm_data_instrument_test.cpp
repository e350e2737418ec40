#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "korv_instrm_data.h"
#include "korv_io_replace.h"
#include "korv_test_files.h"
#include "korv_text.h"

namespace fs = std::filesystem;

namespace korv_instrm_data_instrument_test {
using namespace korv;

std::string data(const std::string& name) { return std::string(KORV_TEST_DATA_DIR) + "/" + name; }
std::string msg() { return std::string(trimmed(InstrmData_Error_Message)); }

// The lines of a text each blank-padded to 120 characters, a longer one whole.
std::string padded_to_120(const std::string& text) {
  std::string out, line;
  for (char c : text) {
    if (c != '\n') {
      line += c;
      continue;
    }
    out += (line.size() < 120 ? fixed_text(line, 120) : line) + '\n';
    line.clear();
  }
  return out;
}

// Cell of a UB matrix by hand: G* = UB^T UB, G = G*^-1 (Busing & Levy 1967).
void cell_of(const Mat3f& ub, double cell[6]) {
  double gs[3][3], g[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      gs[i][j] = 0.0;
      for (int k = 0; k < 3; ++k) gs[i][j] += static_cast<double>(ub(k + 1, i + 1)) * ub(k + 1, j + 1);
    }
  double det = gs[0][0] * (gs[1][1] * gs[2][2] - gs[1][2] * gs[2][1]) - gs[0][1] * (gs[1][0] * gs[2][2] - gs[1][2] * gs[2][0]) +
               gs[0][2] * (gs[1][0] * gs[2][1] - gs[1][1] * gs[2][0]);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
      g[i][j] = (gs[i1][j1] * gs[i2][j2] - gs[i1][j2] * gs[i2][j1]) / det;
    }
  for (int i = 0; i < 3; ++i) cell[i] = std::sqrt(g[i][i]);
  const double deg = 180.0 / std::acos(-1.0);
  cell[3] = std::acos(g[1][2] / (cell[1] * cell[2])) * deg;
  cell[4] = std::acos(g[0][2] / (cell[0] * cell[2])) * deg;
  cell[5] = std::acos(g[0][1] / (cell[0] * cell[1])) * deg;
}

void expect_default_cell(const Mat3f& ub) {
  double c[6];
  cell_of(ub, c);
  const double expected[6] = {6.698, 6.293, 5.882, 96.90, 104.64, 79.55};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(c[i], expected[i], 0.0015) << i;
  for (int i = 3; i < 6; ++i) EXPECT_NEAR(c[i], expected[i], 0.015) << i;
}

Mat3f diag(float v) {
  Mat3f m{};
  for (int i = 1; i <= 3; ++i) m(i, i) = v;
  return m;
}

TEST(InstrmDataInstrument, DefaultFourCircleAndLaue) {
  Set_Default_Instrm();
  EXPECT_TRUE(Current_Instrm_Set);
  const Diffractometer_Type& d = Current_Instrm;
  EXPECT_EQ(d.name, fixed_text("4C-Diff", 12));
  EXPECT_EQ(d.geom, "4C-Diff High-Ch");
  EXPECT_EQ(d.geom_code, 2);
  EXPECT_EQ(d.horiz_pxel, 32);
  ASSERT_EQ(d.det_alphas.rows(), 32);
  EXPECT_EQ(d.det_alphas(32, 32), 1.0f);
  ASSERT_EQ(d.number_ang, 4);
  EXPECT_EQ(d.ang_names(1), fixed_text("2Theta", 12));
  EXPECT_EQ(d.ang_limits(3, 1), 77.0f);
  EXPECT_EQ(d.ang_limits(4, 1), -180.0f);
  EXPECT_TRUE(Current_Orientation.ub_set);
  EXPECT_FLOAT_EQ(Current_Orientation.wavelength, 0.71f);
  expect_default_cell(Current_Orientation.ub);
  // ub x ub_inverse = 1.
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      double s = 0.0;
      for (int k = 1; k <= 3; ++k) s += Current_Orientation.ub(i, k) * Current_Orientation.ub_inverse(k, j);
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-5);
    }

  Set_Default_Instrm(true, std::make_pair(0.8f, 3.2f));
  EXPECT_EQ(d.geom, fixed_text("Laue", 15));
  EXPECT_EQ(d.geom_code, 3);
  EXPECT_EQ(d.lambda_min, 0.8f);
  EXPECT_EQ(d.lambda_max, 3.2f);
  EXPECT_EQ(d.det_alphas.rows(), 2560);
  EXPECT_EQ(d.det_alphas.cols(), 1980);
  EXPECT_EQ(d.ang_names(1), fixed_text("Gamma", 12));
  EXPECT_FLOAT_EQ(Current_Orientation.wavelength, 2.0f);
  Set_Default_Instrm(false);  // the flag's presence alone chooses Laue
  EXPECT_EQ(d.lambda_min, 0.7f);
  EXPECT_EQ(d.lambda_max, 5.5f);
}

TEST(InstrmDataInstrument, KeywordFileRead) {
  Set_Default_Instrm();
  init_err_instrmdata();
  Read_Current_Instrm(data("four_circle.instr") + "  ");
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  const Diffractometer_Type& d = Current_Instrm;
  EXPECT_EQ(d.info, fixed_text("Four-circle test diffractometer, 4 x 4 detector", 80));
  EXPECT_EQ(d.name, fixed_text("FC-Test", 12));
  EXPECT_EQ(d.geom_code, 2);
  EXPECT_EQ(d.geom, fixed_text("4C-Diff High-", 15));  // 15 characters less "2 "
  EXPECT_EQ(d.det_type, fixed_text("Flat_rect ipsd 3", 30));
  EXPECT_EQ(d.ipsd, 3);
  EXPECT_EQ(d.dist_sdetr, 488.0f);
  EXPECT_EQ(d.lambda_min, 0.8f);
  EXPECT_EQ(d.lambda_max, 4.0f);
  EXPECT_EQ(d.horiz_pxel, 4);
  EXPECT_EQ(d.vert_pxel, 4);
  EXPECT_EQ(d.anode_gap, 2.0f);
  ASSERT_EQ(d.number_ang, 4);
  EXPECT_EQ(d.ang_names(2), fixed_text("Omega", 12));
  EXPECT_FLOAT_EQ(d.ang_offsets(2), -0.05f);
  EXPECT_FLOAT_EQ(d.ang_limits(1, 2), 130.0f);
  ASSERT_EQ(d.number_disp, 2);
  ASSERT_EQ(d.disp_names.size(), 10);  // the record's ten slots
  EXPECT_EQ(d.disp_names(2), fixed_text("Y-trans", 12));
  EXPECT_FLOAT_EQ(d.disp_limits(2, 2), 5.0f);  // the record goes on over a second line
  EXPECT_FLOAT_EQ(d.disp_offsets(2), 0.25f);
  EXPECT_FLOAT_EQ(d.det_offset(3), 0.3f);
  ASSERT_EQ(d.det_alphas.rows(), 4);
  EXPECT_FLOAT_EQ(d.det_alphas(2, 3), 1.3f);  // third value of the second row
  EXPECT_FLOAT_EQ(d.det_alphas(4, 1), 0.95f);
  // The UB matrix of the file with half the range of the wavelength
  // limits 0.8 and 4.0.
  EXPECT_FLOAT_EQ(Current_Orientation.wavelength, 1.6f);
  expect_default_cell(Current_Orientation.ub);
  EXPECT_TRUE(Current_Instrm_Set);
}

// A file that ends inside the records of a keyword: the records read before
// its end stay in the instrument with the error.
TEST(InstrmDataInstrument, RecordsReadBeforeTheEndStay) {
  Set_Default_Instrm();
  test::write_file("short.instr", "NUM_ANG 4\nANG_LIMITS\n a 1 2 3\n b 4\n 5 6\n");
  init_err_instrmdata();
  Read_Current_Instrm("short.instr");
  EXPECT_EQ(msg(), "Error in file: short.instr, reading the angular limits");
  const Diffractometer_Type& d = Current_Instrm;
  EXPECT_EQ(d.ang_names(1), fixed_text("a", 12));
  EXPECT_EQ(d.ang_limits(1, 2), 2.0f);
  EXPECT_EQ(d.ang_offsets(1), 3.0f);
  EXPECT_EQ(d.ang_names(2), fixed_text("b", 12));  // a record over two lines
  EXPECT_EQ(d.ang_offsets(2), 6.0f);
  EXPECT_EQ(d.ang_names(3), fixed_text("Chi", 12));  // kept from the instrument before

  Set_Default_Instrm();
  test::write_file("short.instr", "DIM_XY 64 64 2 2\nDET_ALPHAS\n 1.5 1.25\n");
  init_err_instrmdata();
  Read_Current_Instrm("short.instr");
  EXPECT_EQ(msg(), "Error in file: short.instr, reading the efficiency of 2D-detector");
  ASSERT_EQ(Current_Instrm.det_alphas.rows(), 2);
  ASSERT_EQ(Current_Instrm.det_alphas.cols(), 2);
  EXPECT_EQ(Current_Instrm.det_alphas(1, 1), 1.5f);
  EXPECT_EQ(Current_Instrm.det_alphas(1, 2), 1.25f);
}

TEST(InstrmDataInstrument, MotorSlotsKeepWhatNoLineSets) {
  // A fresh record: 15 angular and 10 displacement slots, zero and blank.
  const Diffractometer_Type fresh;
  ASSERT_EQ(fresh.ang_names.size(), 15);
  ASSERT_EQ(fresh.ang_limits.rows(), 15);
  ASSERT_EQ(fresh.disp_offsets.size(), 10);
  EXPECT_EQ(fresh.ang_names(15), std::string(12, ' '));
  EXPECT_EQ(fresh.disp_limits(10, 2), 0.0f);

  struct Case {
    const char* text;
    const char* name1;
    float limit1;    // ang_limits(1, 2)
    float offset1;   // ang_offsets(1)
    const char* name3;
  };
  // After the four-circle default (2Theta, Omega, Chi, Phi, offsets 0.75):
  // every limit is reset by a read, names and offsets beyond the count stay.
  const Case cases[] = {
      {"NUM_ANG 2\nANG_LIMITS\n a 1 2 0.5\n b 3 4 0.25\n", "a", 2.0f, 0.5f, "Chi"},
      {"NUM_ANG -1\nANG_LIMITS\n", "2Theta", 0.0f, 0.75f, "Chi"},
  };
  for (const Case& c : cases) {
    Set_Default_Instrm();
    for (int m = 1; m <= 4; ++m) Current_Instrm.ang_offsets(m) = 0.75f;
    test::write_file("slots.instr", c.text);
    init_err_instrmdata();
    Read_Current_Instrm("slots.instr");
    ASSERT_FALSE(InstrmData_Error_Flag) << c.text << msg();
    const Diffractometer_Type& d = Current_Instrm;
    ASSERT_EQ(d.ang_names.size(), 15) << c.text;
    EXPECT_EQ(d.ang_names(1), fixed_text(c.name1, 12)) << c.text;
    EXPECT_EQ(d.ang_limits(1, 2), c.limit1) << c.text;
    EXPECT_EQ(d.ang_offsets(1), c.offset1) << c.text;
    EXPECT_EQ(d.ang_names(3), fixed_text(c.name3, 12)) << c.text;
    EXPECT_EQ(d.ang_limits(3, 2), 0.0f) << c.text;
    EXPECT_EQ(d.ang_offsets(4), 0.75f) << c.text;
    EXPECT_EQ(d.disp_names.size(), 10) << c.text;
  }
  // More motors than slots: the slots grow, and those there keep theirs.
  Set_Default_Instrm();
  std::string many = "NUM_ANG 17\nANG_LIMITS\n";
  for (int m = 1; m <= 17; ++m) many += " m" + std::to_string(m) + " 1 " + std::to_string(m) + " 0\n";
  test::write_file("slots.instr", many);
  init_err_instrmdata();
  Read_Current_Instrm("slots.instr");
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  ASSERT_EQ(Current_Instrm.ang_limits.rows(), 17);
  EXPECT_EQ(Current_Instrm.ang_limits(17, 2), 17.0f);
  EXPECT_EQ(Current_Instrm.ang_names(16), fixed_text("m16", 12));
  // The default clears names and limits of every slot, keeping the angular
  // offsets.
  Current_Instrm.disp_offsets(3) = 2.0f;
  Set_Default_Instrm();
  EXPECT_EQ(Current_Instrm.ang_names(16), std::string(12, ' '));
  EXPECT_EQ(Current_Instrm.ang_limits(17, 2), 0.0f);
  EXPECT_EQ(Current_Instrm.disp_offsets(3), 0.0f);
}

TEST(InstrmDataInstrument, CommentsOnlyAndFailures) {
  Set_Default_Instrm();
  test::write_file("only_comments.instr", "! nothing\n\n   # more\n");
  init_err_instrmdata();
  Read_Current_Instrm("only_comments.instr");
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_EQ(Current_Instrm.name, fixed_text("4C-Diff", 12));  // kept
  EXPECT_EQ(Current_Instrm.lambda_min, 0.5f);                // reset
  EXPECT_EQ(Current_Instrm.det_alphas.rows(), 32);

  struct Case { std::string text; std::string suffix; };
  // A keyword line counts for its first 120 characters (leading blanks
  // included): values beyond them are missing.
  const std::string pad(110, ' ');
  for (const Case& c : {Case{"WAVE x\n", ", reading the wavelength"},
                        Case{std::string(115, ' ') + "WAVE 1.5\n", ", reading the wavelength"},
                        Case{"SETTING 1 0 0 0 1 0 0 0" + pad + " 1\n", ", reading the setting vectors"},
                        Case{"DIM_XY 64 64" + pad + " 4 4\n", ", reading the dimensions of the detector"},
                        Case{"NAME Broken\nDIM_XY 1 2 3\n", ", reading the dimensions of the detector"},
                        Case{"ANG_LIMITS\n a 1 2 3\n", ", Number of angular motors missing!"},
                        Case{"NUM_ANG 2\nANG_LIMITS\n a 1 2 3\n", ", reading the angular limits"},
                        Case{"NUM_DISP 1000000000\nDISP_LIMITS\n a 1 2 3\n", ", reading the displacement limits"},
                        Case{"UBMAT\n 1 0 0\n 0 1 0\n", ", reading the UB-matrix"},
                        Case{"DET_TYPE Flat ipsd x\n", ", reading the type of detector (ipsd)"},
                        Case{"DIM_XY 64 32 4 2\nDET_ALPHAS\n 1 1 1 1\n 1 1 1 1\n", ", reading the efficiency of 2D-detector (the detector is not square)"},
                        Case{"DIM_XY 64 64 2 2\nDET_ALPHAS\n 1 1\n ! 1 1\n", ", reading the efficiency of 2D-detector"},
                        Case{"GEOM Laue only\n", ", reading the geometry code"}}) {
    Set_Default_Instrm();
    test::write_file("broken.instr", c.text);
    init_err_instrmdata();
    Read_Current_Instrm("broken.instr");
    EXPECT_TRUE(InstrmData_Error_Flag) << c.text;
    EXPECT_EQ(msg(), "Error in file: broken.instr" + c.suffix) << c.text;
    // The fields read before the failing keyword stay, with the resets.
    const bool named = c.text.rfind("NAME", 0) == 0;
    EXPECT_EQ(Current_Instrm.name, fixed_text(named ? "Broken" : "4C-Diff", 12)) << c.text;
    EXPECT_EQ(Current_Instrm.lambda_min, 0.5f) << c.text;
  }
  // After a good file, a file that fails at its third keyword: the first
  // two are current, the wavelengths reset to 0.5.
  test::write_file("good.instr", "NAME Diff1\nDIST_DET 400\nWAVE_LIMITS 0.8 4.0\n");
  init_err_instrmdata();
  Read_Current_Instrm("good.instr");
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  test::write_file("third.instr", "NAME Other\nDIST_DET 300\nWAVE x\n");
  Read_Current_Instrm("third.instr");
  EXPECT_TRUE(InstrmData_Error_Flag);
  EXPECT_EQ(Current_Instrm.name, fixed_text("Other", 12));
  EXPECT_EQ(Current_Instrm.dist_sdetr, 300.0f);
  EXPECT_EQ(Current_Instrm.lambda_min, 0.5f);
  EXPECT_EQ(Current_Instrm.lambda_max, 0.5f);
  // A folder cannot be opened as an instrument file.
  test::Scratch_Dir folder("instrm_folder");
  init_err_instrmdata();
  Read_Current_Instrm(folder.path.string());
  EXPECT_TRUE(InstrmData_Error_Flag);
  EXPECT_EQ(msg().rfind("Error opening the file: " + folder.path.string(), 0), 0u) << msg();
  init_err_instrmdata();
  Read_Current_Instrm("no_such.instr");
  EXPECT_EQ(msg(), "Error opening the file: no_such.instr");
}

TEST(InstrmDataInstrument, OrientationMatrices) {
  Set_Current_Instrm_UB(1.2f, diag(0.1f));
  EXPECT_TRUE(Current_Orientation.ub_set);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FLOAT_EQ(Current_Orientation.ub(i, i), 0.1f);
    EXPECT_FLOAT_EQ(Current_Orientation.ub_inverse(i, i), 10.0f);
    EXPECT_EQ(Current_Orientation.setting(i, i), 1.0f);
  }
  // A permutation setting swaps rows 1 and 2.
  Mat3f ub = Mat3f::from_rows({{1, 2, 3}, {4, 5, 6}, {7, 8, 10}});
  Mat3f swap = Mat3f::from_rows({{0, 1, 0}, {1, 0, 0}, {0, 0, 1}});
  Set_Current_Instrm_UB(1.0f, ub, &swap);
  for (int j = 1; j <= 3; ++j) {
    EXPECT_EQ(Current_Orientation.ub(1, j), ub(2, j));
    EXPECT_EQ(Current_Orientation.ub(2, j), ub(1, j));
  }
  // det = 5e-6 is refused; only the setting changes.
  init_err_instrmdata();
  Mat3f tiny = Mat3f::from_rows({{0.01f, 0, 0}, {0, 0.01f, 0}, {0, 0, 0.05f}});
  Set_Current_Instrm_UB_Plain(2.0f, tiny);
  EXPECT_TRUE(InstrmData_Error_Flag);
  EXPECT_EQ(msg(), "Singular UB or Setting Matrix");
  EXPECT_EQ(Current_Orientation.wavelength, 1.0f);
  EXPECT_EQ(Current_Orientation.ub(1, 1), 4.0f);
  EXPECT_EQ(Current_Orientation.setting(1, 2), 0.0f);
}

TEST(InstrmDataInstrument, UpdateOfTheInstrumentFile) {
  const std::string long_line = "INFO " + std::string(295, 'x');  // 300 characters
  const std::string original = long_line + "\nNAME Upd\n  WAVE 0.83\nDIM_XY 64 64 4 4\n! comment\nSETTING 0 1 0 1 0 0 0 0 1\nUBMAT\n 1 0 0\n 0 1 0\n 0 0 1\nNUM_ANG 0\n";
  test::write_file("update.instr", original);
  init_err_instrmdata();
  Read_Current_Instrm("update.instr");
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  Mat3f ub = Mat3f::from_rows({{0.1f, 0.0f, 0.0f}, {0.0f, 0.2f, 0.0f}, {0.01f, 0.0f, 0.25f}});
  Update_Current_Instrm_UB("update.instr", ub, 1.54056f);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  std::vector<std::string> l = test::read_lines("update.instr");
  ASSERT_EQ(l.size(), 11u);
  // Every line blank-padded to 120 characters; a longer one kept whole.
  EXPECT_EQ(l[0], long_line);
  EXPECT_EQ(l[1], fixed_text("NAME Upd", 120));
  EXPECT_EQ(l[2], fixed_text("  WAVE    1.54056", 120));
  EXPECT_EQ(l[7], fixed_text("   0.1000000   0.0000000   0.0000000", 120));
  EXPECT_EQ(l[9], fixed_text("   0.0100000   0.0000000   0.2500000", 120));
  EXPECT_EQ(l[10], fixed_text("NUM_ANG 0", 120));
  // The backup holds the old lines, each padded to 120 characters.
  EXPECT_EQ(test::read_file("update.instr.bak"), padded_to_120(original));
  // Stored with the setting of the instrument (rows 1 and 2 swapped).
  EXPECT_FLOAT_EQ(Current_Orientation.ub(1, 2), 0.2f);
  EXPECT_FLOAT_EQ(Current_Orientation.wavelength, 1.54056f);
  EXPECT_FALSE(fs::exists("update.instr.new"));
  // The file reads back with the new values.
  Read_Current_Instrm("update.instr");
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_FLOAT_EQ(Current_Instrm.lambda_min, 1.54056f);
  EXPECT_FLOAT_EQ(Current_Orientation.ub(2, 3), 0.0f);
  EXPECT_FLOAT_EQ(Current_Orientation.ub(3, 1), 0.01f);

  // Files without a WAVE line or the UB rows are refused untouched.
  for (const char* text : {"NAME a\nUBMAT\n 1 0 0\n 0 1 0\n 0 0 1\n", "WAVE 1.0\nUBMAT\n 1 0 0\n 0 1 0\n"}) {
    test::write_file("refused.instr", text);
    init_err_instrmdata();
    Update_Current_Instrm_UB("refused.instr", ub, 1.0f);
    EXPECT_TRUE(InstrmData_Error_Flag);
    EXPECT_EQ(msg(), "Error updating the file: refused.instr => no WAVE line or no UB-matrix rows to replace");
    EXPECT_EQ(test::read_file("refused.instr"), text);
    EXPECT_FALSE(fs::exists("refused.instr.bak"));
  }
  // The keywords in any order: the scan takes the last WAVE and the last
  // UBMAT line met until it has seen both.
  struct Order {
    const char* text;
    size_t wave, first_row;  // 0-based lines of the rewritten file
  };
  const Order orders[] = {
      {"UBMAT\n 1 0 0\n 0 1 0\n 0 0 1\nWAVE 1.0\nWAVE 2.0\n", 4, 1},
      {"UBMAT\nUBMAT\n 1 0 0\n 0 1 0\n 0 0 1\nWAVE 1.0\n", 5, 2},
      {"WAVE 1.0\nWAVE 2.0\nUBMAT\n 1 0 0\n 0 1 0\n 0 0 1\nWAVE 3.0\n", 1, 3},
  };
  for (const Order& o : orders) {
    SCOPED_TRACE(o.text);
    test::write_file("order.instr", o.text);
    init_err_instrmdata();
    Update_Current_Instrm_UB("order.instr", ub, 1.54056f);
    ASSERT_FALSE(InstrmData_Error_Flag) << msg();
    const std::vector<std::string> r = test::read_lines("order.instr");
    ASSERT_GE(r.size(), o.first_row + 3);
    EXPECT_EQ(r[o.wave], fixed_text("WAVE    1.54056", 120));
    EXPECT_EQ(r[o.first_row], fixed_text("   0.1000000   0.0000000   0.0000000", 120));
    EXPECT_EQ(r[o.first_row + 2], fixed_text("   0.0100000   0.0000000   0.2500000", 120));
  }
  init_err_instrmdata();
  Update_Current_Instrm_UB("empty.instr", ub, 1.0f);
  EXPECT_EQ(msg(), "Error opening the file: empty.instr => ZERO lines found!");
  // A folder has no lines to update: the same message, its reason after it.
  fs::create_directory("folder.instr");
  init_err_instrmdata();
  Update_Current_Instrm_UB("folder.instr", ub, 1.0f);
  EXPECT_TRUE(InstrmData_Error_Flag);
  EXPECT_EQ(msg().rfind("Error opening the file: folder.instr => ZERO lines found! (", 0), 0u) << msg();
  EXPECT_FALSE(fs::exists("folder.instr.bak"));

  // A full disk, at the first byte or part way: the file, its older backup
  // and the orientation stay.
  const std::string updated = test::read_file("update.instr");
  const std::string backup = test::read_file("update.instr.bak");
  Read_Current_Instrm("update.instr");
  const Mat3f other = Mat3f::from_rows({{0.3f, 0.0f, 0.0f}, {0.0f, 0.3f, 0.0f}, {0.0f, 0.0f, 0.3f}});
  for (long long limit : {0LL, 200LL}) {
    SCOPED_TRACE(limit);
    init_err_instrmdata();
    io::set_write_fault(limit);
    Update_Current_Instrm_UB("update.instr", other, 2.5f);
    io::set_write_fault(-1);
    EXPECT_TRUE(InstrmData_Error_Flag);
    EXPECT_NE(msg().find("No space left on device"), std::string::npos) << msg();
    if (limit == 0) {
      EXPECT_EQ(msg().rfind("Error opening the backup file: update.instr.bak: ", 0), 0u) << msg();
    }
    EXPECT_EQ(test::read_file("update.instr"), updated);
    EXPECT_EQ(test::read_file("update.instr.bak"), backup);
    EXPECT_FLOAT_EQ(Current_Orientation.wavelength, 1.54056f);
  }
  // The backup written and the rewrite failing: the file stays, the new
  // orientation is current, and the message names the file.
  // (A WAVE line of 110 leading blanks grows past 120 characters when
  // rewritten, so the rewrite is the larger file.)
  const std::string original2 = std::string(110, ' ') + "WAVE 0.83\nUBMAT\n 1 0 0\n 0 1 0\n 0 0 1\n";
  test::write_file("update2.instr", original2);
  init_err_instrmdata();
  Read_Current_Instrm("update2.instr");
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  io::set_write_fault(static_cast<long long>(padded_to_120(original2).size()) + 2);
  Update_Current_Instrm_UB("update2.instr", other, 2.5f);
  io::set_write_fault(-1);
  EXPECT_TRUE(InstrmData_Error_Flag);
  EXPECT_EQ(msg().rfind("Error updating the file: update2.instr (", 0), 0u) << msg();
  EXPECT_EQ(test::read_file("update2.instr"), original2);
  EXPECT_EQ(test::read_file("update2.instr.bak"), padded_to_120(original2));
  EXPECT_FLOAT_EQ(Current_Orientation.wavelength, 2.5f);
}

}  // namespace korv_instrm_data_instrument_test
