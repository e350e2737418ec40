#include "curvidex_resolution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "korv_test_files.h"

namespace curvidex_resolution_test {

using namespace curvidex_classic;

// The resolution files of the refinement program's tests, read here too.
std::string irf(const char* name) { return std::string(CURVIDEX_IRF_TESTDATA) + "/" + name; }

TEST(CurvidexResolution, ConstantWavelengthKeywordsAndParameters) {
  curvidex_params p;
  p.arith.IRESO = 1;
  IRF_Resolution r;
  std::string error;
  ASSERT_TRUE(read_irf_file(p, irf("angle_res1.irf"), r, error)) << error;
  EXPECT_TRUE(p.state.command.read_ok);
  EXPECT_TRUE(r.parameters_read);
  // The first parameter line only.
  const std::array<float, 6> want{0.01f, -0.02f, 0.03f, 0.001f, 0.08f, 0.0f};
  EXPECT_EQ(p.arith.irf_params, want);
  EXPECT_FLOAT_EQ(r.irf_asym[0], 0.02f);
  EXPECT_FLOAT_EQ(r.irf_asym[1], 0.03f);
  EXPECT_FLOAT_EQ(r.lambda1, 1.5406f);
  EXPECT_FLOAT_EQ(r.ratio, 0.5f);
  EXPECT_EQ(r.irf_texts["GEOM"], " SYNC 0.91");  // the text from column 5
  EXPECT_EQ(r.irf_texts["RKK"], "  0.5");
  const auto info = write_irf_info(p, "angle_res1.irf", r, 0.0f);
  EXPECT_EQ(info[1], " WAVE    1.54060   1.54440   0.50000");
  EXPECT_EQ(info.back(), "    0.01000   -0.02000    0.03000    0.00100    0.08000    0.00000");
  // IRESO 1: the width laws before the parameters.
  EXPECT_NE(std::find(info.begin(), info.end(), "   HG**2 = UINS tan2(q) + VINS*tan(q) + WINS"), info.end());
  EXPECT_NE(std::find(info.begin(), info.end(), "   HL    = XINS*tan(q)  + YINS/cos(q) + ZINS"), info.end());
}

// The keyword lines and U..Z are read for 2theta data only: with neither
// data kind (energy data, say) nothing after the title is taken, the
// parameters held stay, and the info window shows no width laws or
// parameters.
TEST(CurvidexResolution, NeitherDataKindReadsNothingAfterTheTitle) {
  const struct {
    bool two_theta, energy;
    bool read;
  } cases[] = {{true, false, true}, {false, true, false}, {false, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.two_theta);
    curvidex_params p;
    p.arith.IRESO = 1;
    p.state.x.two_theta_data = c.two_theta;
    p.state.x.energy_data = c.energy;
    const std::array<float, 6> held{9.0f, 8.0f, 7.0f, 6.0f, 5.0f, 4.0f};
    p.arith.irf_params = held;
    IRF_Resolution r;
    std::string error;
    ASSERT_TRUE(read_irf_file(p, irf("angle_res1.irf"), r, error)) << error;
    EXPECT_TRUE(p.state.command.read_ok);
    EXPECT_EQ(r.parameters_read, c.read);
    EXPECT_EQ(r.irf_keys_found.count("ASYM") != 0, c.read);
    const std::array<float, 6> want = c.read ? std::array<float, 6>{0.01f, -0.02f, 0.03f, 0.001f, 0.08f, 0.0f} : held;
    EXPECT_EQ(p.arith.irf_params, want);
    const auto info = write_irf_info(p, "angle_res1.irf", r, 0.0f);
    const bool laws =
        std::find(info.begin(), info.end(), "   HG**2 = UINS tan2(q) + VINS*tan(q) + WINS") != info.end();
    EXPECT_EQ(laws, c.read);
    EXPECT_EQ(info.back(), c.read ? "    0.01000   -0.02000    0.03000    0.00100    0.08000    0.00000"
                                  : "    Input resolution parameters:");
  }
}

TEST(CurvidexResolution, WidthTables) {
  curvidex_params p;
  p.arith.IRESO = 4;
  IRF_Resolution r;
  std::string error;
  ASSERT_TRUE(read_irf_file(p, irf("table_res4.irf"), r, error)) << error;
  ASSERT_EQ(r.irf_table.rows, 3);
  EXPECT_FLOAT_EQ(r.irf_table.two_theta[2], 90.0f);
  EXPECT_FLOAT_EQ(r.irf_table.hl[1], 0.04f);
  EXPECT_TRUE(r.irf_keys_found["WAVE"]);
  EXPECT_FLOAT_EQ(r.ratio, 0.0f);  // the third value as it stands
  // Type 8: one row a line, its asymmetries after the widths.
  p.arith.IRESO = 8;
  ASSERT_TRUE(read_irf_file(p, irf("table_res8.irf"), r, error)) << error;
  ASSERT_EQ(r.irf_table.rows, 2);
  EXPECT_FLOAT_EQ(r.irf_table.two_theta[1], 40.0f);
  EXPECT_FLOAT_EQ(r.irf_table.hg[1], 0.30f);
  EXPECT_FLOAT_EQ(r.irf_table.d_l[1], 0.060f);
}

TEST(CurvidexResolution, TimeOfFlightKeywords) {
  curvidex_params p;
  p.arith.IRESO = 5;
  p.state.x.tof_data = true;
  p.state.x.two_theta_data = false;
  IRF_Resolution r;
  std::string error;
  ASSERT_TRUE(read_irf_file(p, irf("tof_tables.irf"), r, error)) << error;
  EXPECT_FLOAT_EQ(r.dtt1, 7000.5f);
  EXPECT_FLOAT_EQ(r.irf_sigma[0], 10.0f);
  EXPECT_FLOAT_EQ(r.irf_sigma[2], 0.5f);
  EXPECT_FLOAT_EQ(r.irf_alfbe[3], 0.04f);
  EXPECT_EQ(r.irf_texts["TWOTH"], " 90.0");  // from column 6
  p.state.kind.multi_bank_data = true;
  p.state.kind.bank_number = 2;
  EXPECT_FALSE(read_irf_file(p, irf("tof_tables.irf"), r, error));
  EXPECT_NE(error.find("! NO IRF defined for the BANK #2"), std::string::npos);
  // The window shows the time-of-flight model's d-to-TOF constant: a file
  // without D2TOF leaves the one the model holds.
  const korv::test::Scratch_Dir scratch("curvidex_irf_dtt1");
  const std::string file = (scratch.path / "no_d2tof.irf").string();
  std::ofstream(file) << "no d2tof\nSIGMA 1.0 2.0 3.0\n";
  p.state.kind.multi_bank_data = false;
  ASSERT_TRUE(read_irf_file(p, file, r, error)) << error;
  const auto info = write_irf_info(p, file, r, 6000.5f);
  const auto at = std::find(info.begin(), info.end(), "        Dtt1_i");
  ASSERT_NE(at, info.end());
  ASSERT_NE(at + 1, info.end());
  EXPECT_EQ(*(at + 1), "    6000.50000");
  EXPECT_EQ(*(at + 3), "       1.00000       2.00000       3.00000");
}

// A file of two banks, each closed by END: the first block alone without a
// multi-bank job; for bank 2 of one the second block's values; for bank 3
// the bank message and no read.
TEST(CurvidexResolution, TimeOfFlightBanks) {
  const korv::test::Scratch_Dir scratch("curvidex_irf_banks");
  const std::string file = (scratch.path / "two_banks.irf").string();
  std::ofstream(file) << "two banks\nSIGMA 1.0 2.0 3.0\nD2TOF 5000.0\nEND\n"
                         "SIGMA 4.0 5.0 6.0\nD2TOF 6000.0\nEND\n";
  const struct {
    bool multi;
    int bank;
    bool ok;
    float sig2, dtt1;
    const char* error;
  } cases[] = {{false, 0, true, 1.0f, 5000.0f, ""},
               {false, 2, true, 1.0f, 5000.0f, ""},
               {true, 1, true, 1.0f, 5000.0f, ""},
               {true, 2, true, 4.0f, 6000.0f, ""},
               {true, 3, false, 0.0f, 0.0f, "! NO IRF defined for the BANK #3 in the "},
               {true, 12, false, 0.0f, 0.0f, "! NO IRF defined for the BANK #* in the "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bank);
    curvidex_params p;
    p.arith.IRESO = 5;
    p.state.x.tof_data = true;
    p.state.x.two_theta_data = false;
    p.state.kind.multi_bank_data = c.multi;
    p.state.kind.bank_number = c.bank;
    IRF_Resolution r;
    std::string error;
    ASSERT_EQ(read_irf_file(p, file, r, error), c.ok) << error;
    EXPECT_EQ(p.state.command.read_ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(r.irf_sigma[0], c.sig2);
      EXPECT_EQ(r.dtt1, c.dtt1);
    } else {
      EXPECT_EQ(error, c.error + file + " IRF file !");
    }
  }
}

// A WAVE line gives the program its current wavelengths and ratio, in a
// 2theta file and in a width table; a file without one leaves them.
TEST(CurvidexResolution, WaveLineSetsTheProgramsWavelengths) {
  const korv::test::Scratch_Dir scratch("curvidex_irf_wave");
  const std::filesystem::path dir = scratch.path;
  std::ofstream(dir / "cw.irf") << "title\nWAVE 1.2 1.3\n0.01 -0.02 0.03 0.001 0.08 0.0\n";
  std::ofstream(dir / "table.irf") << "title\nWAVE 0.7093 0.7136 0.52\n1\n10.0 0.1 0.05\n";
  std::ofstream(dir / "plain.irf") << "title\n0.01 -0.02 0.03 0.001 0.08 0.0\n";
  const struct {
    const char* file;
    int ireso;
    float l1, l2, ratio;
  } cases[] = {{"cw.irf", 1, 1.2f, 1.3f, 0.5f},
               {"table.irf", 4, 0.7093f, 0.7136f, 0.52f},
               {"plain.irf", 1, 1.540598f, 1.54439f, 0.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    curvidex_params p;
    p.arith.IRESO = c.ireso;
    IRF_Resolution r;
    std::string error;
    ASSERT_TRUE(read_irf_file(p, (dir / c.file).string(), r, error)) << error;
    EXPECT_EQ(p.readers.lambda1, c.l1);
    EXPECT_EQ(p.readers.lambda2, c.l2);
    EXPECT_EQ(p.readers.lambda_ratio, c.ratio);
  }
}

// A 2theta file: after the title every line that is neither a keyword nor
// a comment is the parameter line, an empty line or one led by a tab too
// (only blanks are taken off a line's front); it refuses the file when it
// does not read as six values.  A width table's negative count stores no
// row.
TEST(CurvidexResolution, EveryOtherLineIsTheParameterLine) {
  const struct {
    const char* name;
    const char* text;
    int ireso;
    bool read;
    float u, s_l;  // U and S_L read (read files)
  } cases[] = {
      {"indented.irf", "title\n   ASYM 0.02 0.01\n  0.1 0.2 0.3 0.4 0.5 0.6\n", 1, true, 0.1f, 0.02f},
      {"empty.irf", "title\n\nASYM 0.02 0.01\n0.1 0.2 0.3 0.4 0.5 0.6\n", 1, false, 0.0f, 0.0f},
      {"blanks.irf", "title\nASYM 0.02 0.01\n   \n0.1 0.2 0.3 0.4 0.5 0.6\n", 1, false, 0.0f, 0.02f},
      {"tab.irf", "title\n\tASYM 0.02 0.01\n0.1 0.2 0.3 0.4 0.5 0.6\n", 1, false, 0.0f, 0.0f},
      {"after.irf", "title\n! comment\n# another\n0.3 0.2 0.1 0 0 0\n\n", -1, true, 0.3f, 0.0f},
      {"negative.irf", "title\n-2\n", 4, true, 0.0f, 0.0f},
  };
  const korv::test::Scratch_Dir scratch("curvidex_irf_lines");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (scratch.path / c.name).string();
    std::ofstream(path) << c.text;
    curvidex_params p;
    p.arith.IRESO = c.ireso;
    p.arith.irf_params = {9.0f, 9.0f, 9.0f, 9.0f, 9.0f, 9.0f};
    IRF_Resolution r;
    std::string error;
    EXPECT_EQ(read_irf_file(p, path, r, error), c.read) << error;
    EXPECT_EQ(p.state.command.read_ok, c.read);
    if (!c.read) {
      EXPECT_EQ(error, "Problem reading " + path + " file ");
      EXPECT_EQ(p.arith.irf_params[0], 9.0f);
      EXPECT_FALSE(r.parameters_read);
    } else if (c.ireso == 4) {
      EXPECT_EQ(r.irf_table.rows, 0);
      EXPECT_TRUE(r.irf_table.two_theta.empty());
    } else {
      EXPECT_EQ(p.arith.irf_params[0], c.u);
    }
    EXPECT_EQ(r.irf_asym[0], c.s_l);
  }
}

TEST(CurvidexResolution, WaveLinesAndRefusals) {
  const struct {
    const char* text;
    float l1, l2, ratio;
  } cases[] = {{"1.5406", 1.5406f, 1.5406f, 1.0f},
               {"1.5406 1.5444", 1.5406f, 1.5444f, 0.5f},
               {"1.5406 1.5406", 1.5406f, 1.5406f, 1.0f},
               {"0.7093 0.7136 0.52", 0.7093f, 0.7136f, 0.52f}};
  for (const auto& c : cases) {
    float a = 0, b = 0, q = 0;
    ASSERT_EQ(read_wave(c.text, a, b, q), Wave_Read::read) << c.text;
    EXPECT_EQ(a, c.l1);
    EXPECT_EQ(b, c.l2);
    EXPECT_EQ(q, c.ratio) << c.text;
  }
  float a = 0, b = 0, q = 0;
  EXPECT_EQ(read_wave("one", a, b, q), Wave_Read::failed);
  // Free format: commas between the values; more words than three read
  // nothing (a comment after the values).
  ASSERT_EQ(read_wave(" 1.5406, 1.5444", a, b, q), Wave_Read::read);
  EXPECT_EQ(a, 1.5406f);
  EXPECT_EQ(b, 1.5444f);
  EXPECT_EQ(q, 0.5f);
  a = b = q = -1.0f;
  EXPECT_EQ(read_wave(" 0.7093 0.7136 0.5  ! Mo", a, b, q), Wave_Read::skipped);
  EXPECT_EQ(a, -1.0f);
  // A table of 101 rows and an unreadable parameter line: refused, naming the line.
  const korv::test::Scratch_Dir scratch("curvidex_irf");
  const std::filesystem::path dir = scratch.path;
  std::ofstream(dir / "big.irf") << "title\n101\n";
  std::ofstream(dir / "bad.irf") << "title\nASYM 0.1 0.2\n0.1 0.2 zero\n";
  curvidex_params p;
  p.arith.IRESO = 4;
  IRF_Resolution r;
  std::string error;
  EXPECT_FALSE(read_irf_file(p, (dir / "big.irf").string(), r, error));
  EXPECT_NE(error.find("more than 100 rows"), std::string::npos);
  EXPECT_EQ(error.find("(line "), std::string::npos) << error;  // the reader's own words alone
  p.arith.IRESO = 1;
  EXPECT_FALSE(read_irf_file(p, (dir / "bad.irf").string(), r, error));
  EXPECT_EQ(error.rfind("Problem reading ", 0), 0u) << error;
  EXPECT_EQ(error.find("(line "), std::string::npos) << error;
  EXPECT_FALSE(p.state.command.read_ok);
  // What came before the failing line stays in the record.
  EXPECT_TRUE(r.irf_keys_found["ASYM"]);
  EXPECT_EQ(r.irf_asym[0], 0.1f);
  EXPECT_EQ(r.irf_asym[1], 0.2f);
  // A WAVE line of a 2theta file that does not read, or that holds no
  // value: the reading ends there, no message, and the parameter line
  // after it is not read.  More than three values read nothing: the
  // wavelengths stay, and the parameter line after it is read.
  const struct {
    const char* wave;
    bool read;
  } waves[] = {{"WAVE one", false},
               {"WAVE", false},
               {"WAVE 1.5406 1.5444 0.5 7.0", true},
               {"WAVE 0.7093 0.7136 0.5  ! Mo", true}};
  for (const auto& w : waves) {
    SCOPED_TRACE(w.wave);
    std::ofstream(dir / "wave.irf") << "title\nASYM 0.1 0.2\n" << w.wave << "\n0.1 0.2 0.3 0 0 0\n";
    p.arith.irf_params = {9.0f, 9.0f, 9.0f, 9.0f, 9.0f, 9.0f};
    p.state.command.read_ok = !w.read;
    r.lambda1 = -1.0f;
    EXPECT_EQ(read_irf_file(p, (dir / "wave.irf").string(), r, error), w.read);
    EXPECT_EQ(error, "");
    EXPECT_EQ(p.state.command.read_ok, w.read);
    EXPECT_EQ(r.parameters_read, w.read);
    EXPECT_EQ(p.arith.irf_params[0], w.read ? 0.1f : 9.0f);
    EXPECT_EQ(r.irf_keys_found.count("WAVE"), 0u);
    if (w.read) {
      EXPECT_EQ(r.lambda1, -1.0f);
    }
  }
  EXPECT_FALSE(read_irf_file(p, (dir / "none.irf").string(), r, error));
  // A width table whose rows put commas between their values, after a WAVE
  // line of a comment too many: the three rows read, the wavelengths left.
  std::ofstream(dir / "commas.irf") << "title\nWAVE 1.5406 1.5444 0.5 Cu\n3\n10.0, 0.12, 0.05\n20.0,0.13,0.06\n30.0 0.14,\n 0.07\n";
  p.arith.IRESO = 4;
  ASSERT_TRUE(read_irf_file(p, (dir / "commas.irf").string(), r, error)) << error;
  ASSERT_EQ(r.irf_table.rows, 3);
  EXPECT_EQ(r.irf_table.two_theta[1], 20.0f);
  EXPECT_EQ(r.irf_table.hl[1], 0.06f);
  EXPECT_EQ(r.irf_table.hl[2], 0.07f);
  EXPECT_EQ(r.irf_keys_found.count("WAVE"), 0u);
  // A 2theta file's parameter line with commas.
  std::ofstream(dir / "cw.irf") << "title\nASYM 0.02,0.01\n0.01, -0.02, 0.03, 0.001, 0.08, 0.0\n";
  p.arith.IRESO = 1;
  p.state.x.two_theta_data = true;
  ASSERT_TRUE(read_irf_file(p, (dir / "cw.irf").string(), r, error)) << error;
  EXPECT_EQ(p.arith.irf_params[1], -0.02f);
  EXPECT_EQ(r.irf_asym[1], 0.01f);
}

}  // namespace curvidex_resolution_test
