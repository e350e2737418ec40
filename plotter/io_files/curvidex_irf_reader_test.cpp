// The resolution-file reader on the suite's resolution files and on small
// files of its edge cases.
#include "curvidex_irf_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "korv_gui.h"
#include "curvidex_test_dir.h"
#include "korv_gui_recording_test_fixture.h"

namespace curvidex_irf_reader_test {

using namespace curvidex;
namespace gui = korv::gui;
namespace fs = std::filesystem;

const std::string Irf = CURVIDEX_IRF_DATA;
std::string here(const std::string& n) { return (fs::current_path() / n).string(); }
void put(const std::string& n, const std::string& text) { std::ofstream(here(n)) << text; }

struct IrfReader : curvidex_test_dir::Plotter_Test {};

TEST_F(IrfReader, ConstantWavelengthFile) {
  start("");
  int status = -1;
  Read_IRF_File(Irf + "/angle_res1.irf", status);
  ASSERT_EQ(status, 0);
  const IRF_Info_Type& r = IRF_Info;
  EXPECT_EQ(korv::trimmed(r.Title), "Synchrotron test instrument   ireso  1");
  EXPECT_EQ(r.Ireso, 1);
  EXPECT_EQ(r.Job_Code, 3);  // "neut" upper-cased
  EXPECT_EQ(r.Has_WAVE, 1);
  EXPECT_FLOAT_EQ(r.Wave(2), 1.5444f);
  EXPECT_EQ(r.Has_THRG, 1);
  EXPECT_FLOAT_EQ(r.Range(3), 120.0f);
  EXPECT_FLOAT_EQ(r.Cthm, 0.8f);
  EXPECT_FLOAT_EQ(r.Rkk, 0.5f);
  EXPECT_EQ(r.Geometry_Code, 3);
  EXPECT_FLOAT_EQ(r.Geometry_Parameter, 0.91f);
  EXPECT_EQ(r.Has_PROF, 1);
  EXPECT_EQ(r.Profile_Number, 5);
  EXPECT_FLOAT_EQ(r.Prof_Values(3), 0.02f);
  EXPECT_FLOAT_EQ(r.Asym(2), 0.03f);
  ASSERT_GE(r.Rows6_Count, 2);
  EXPECT_FLOAT_EQ(r.Rows6[0][1], -0.02f);
  EXPECT_FLOAT_EQ(r.Rows6[1][4], 0.081f);
}

TEST_F(IrfReader, TimeOfFlightFileAndMoreSixNumberRows) {
  start("");
  int status = -1;
  // named whole: a dot in the folders above it keeps ".irf" from being added
  Read_IRF_File(Irf + "/tof_tables.irf", status);
  ASSERT_EQ(status, 0);
  const IRF_Info_Type& r = IRF_Info;
  EXPECT_EQ(r.Ireso, 5);
  EXPECT_EQ(r.Job_Code, 5);
  EXPECT_EQ(r.Has_PROF, 0);  // one value of four
  EXPECT_EQ(r.Profile_Number, 9);
  EXPECT_EQ(r.Has_D2TOF, 1);
  EXPECT_FLOAT_EQ(r.D2tof(1), 7000.5f);
  EXPECT_FLOAT_EQ(r.D2tof(2), 0.0f);  // ireso 5: one value
  EXPECT_FLOAT_EQ(r.Twoth, 90.0f);
  EXPECT_EQ(r.Has_TOFRG, 1);
  EXPECT_FLOAT_EQ(r.Range(3), 20000.0f);
  EXPECT_FLOAT_EQ(r.Sigma(2), 20.0f);
  EXPECT_FLOAT_EQ(r.Alfbe(4), 0.04f);
  // Three six-number lines, all kept.
  ASSERT_EQ(r.Rows6_Count, 3);
  EXPECT_FLOAT_EQ(r.Rows6[2][1], 40.0f);
}

TEST_F(IrfReader, EdgeCases) {
  start("answer ok\nanswer ok\n");
  put("inst.irf", "Title ireso=4\njobt tof\nJOBTX XR\nWAVE 1.54 1.55\n  ! comment\nTHRG 1 2 3\nTOFRG 4 5 6\n"
                  "1.0 2.0 3.0\n1.0 2.0 3.0\n7\n1 2 3 4 5 6 7 8 9 10 11 12\nD2TOF 5000 -2\n");
  int status = -1;
  Read_IRF_File("inst", status);  // no dot in the name: ".irf" added
  ASSERT_EQ(status, 0);
  const IRF_Info_Type& r = IRF_Info;
  EXPECT_EQ(r.Ireso, 0);
  EXPECT_EQ(r.Job_Code, 5);
  EXPECT_EQ(r.Has_WAVE, 0);
  EXPECT_FLOAT_EQ(r.Wave(2), 1.55f);
  EXPECT_EQ(r.Has_THRG, 1);
  EXPECT_EQ(r.Has_TOFRG, 1);
  EXPECT_FLOAT_EQ(r.Range(1), 4.0f);
  ASSERT_EQ(r.Rows3.size(), 2u);
  EXPECT_FLOAT_EQ(r.Rows3[1][2], 3.0f);
  EXPECT_EQ(r.Single_Value, 7);
  EXPECT_EQ(r.Has_D2TOF, 1);
  EXPECT_FLOAT_EQ(r.D2tof(1), 5000.0f);

  put("only.res", "Just a title\n");
  Read_IRF_File(here("only.res"), status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(IRF_Info.Has_JOBT + IRF_Info.Has_WAVE + IRF_Info.Has_Rows6, 0);

  // Sixty-one three-number lines: every one kept.
  std::string many = "t\n";
  for (int i = 1; i <= 61; ++i) many += std::to_string(i) + " 0 0\n";
  put("many.irf", many);
  Read_IRF_File(here("many.irf"), status);
  ASSERT_EQ(IRF_Info.Rows3.size(), 61u);
  EXPECT_FLOAT_EQ(IRF_Info.Rows3[60][0], 61.0f);

  Read_IRF_File("absent", status);
  EXPECT_EQ(status, 1);
  put("empty.irf", "");
  Read_IRF_File(here("empty.irf"), status);
  EXPECT_EQ(status, 1);
  const std::string log = gui::recording_log();
  EXPECT_NE(log.find("Error when openning the IRF File: absent.irf"), std::string::npos) << log;
  EXPECT_NE(log.find("Error reading IRF File: "), std::string::npos);
}

// PROF: an integer, then three reals; a first value with a point, an
// exponent or beyond a 32-bit integer is no integer: nothing after it is
// read and the flag stays 0.
TEST_F(IrfReader, ProfileLineTakesAnIntegerFirst) {
  struct Case {
    const char* line;
    int has, number;
    float third;
  };
  const Case cases[] = {{"PROF 7 1.5 2 3", 1, 7, 2.0f},     {"PROF 7.5 1 2 3", 0, 0, 0.0f},
                        {"PROF 7e0 1 2 3", 0, 0, 0.0f},     {"PROF 3000000000 1 2 3", 0, 0, 0.0f},
                        {"PROF -12,1,2,3", 1, -12, 2.0f},   {"PROF 5 1 2", 0, 5, 2.0f},
                        {"PROF x 1 2 3", 0, 0, 0.0f}};
  for (const Case& c : cases) {
    put("prof.irf", std::string("Title\n") + c.line + "\n");
    int status = -1;
    Read_IRF_File(here("prof.irf"), status);
    ASSERT_EQ(status, 0) << c.line;
    EXPECT_EQ(IRF_Info.Has_PROF, c.has) << c.line;
    EXPECT_EQ(IRF_Info.Profile_Number, c.number) << c.line;
    EXPECT_FLOAT_EQ(IRF_Info.Prof_Values(2), c.third) << c.line;
  }
}

// A name with a dot anywhere, in a folder ("j.doe", "run 2.v1") as in the
// file name, is opened as given; the count of numbers after "ireso" is
// that before the first word that is not a number.
TEST_F(IrfReader, NamesWithDotsAndTheResolutionType) {
  start("answer ok\nanswer ok\n");
  fs::create_directories(here("j.doe/run 2.v1"));
  fs::copy_file(Irf + "/angle_res1.irf", here("j.doe/run 2.v1/tof_tables.irf"));
  put("j.doe/run 2.v1/tof_tables", "Bank tables   ireso 4 (TOF)\n");
  put("j.doe/run 2.v1/two.dots.irf", "Two numbers ireso 4 5\n");
  put("plain.irf", "Plain ireso 3\n");
  put("wide.irf", "Wide ireso 5000\n");
  struct Case {
    std::string given;
    int status, ireso;
  };
  const Case cases[] = {{"j.doe/run 2.v1/tof_tables", 0, 4},
                        {"j.doe/run 2.v1/tof_tables.irf", 0, 1},
                        {"j.doe/run 2.v1/two.dots.irf", 0, 0},
                        {"plain", 0, 3},
                        {"wide", 0, 5000},
                        {"j.doe/run 2.v1/none", 1, 0}};
  for (const Case& c : cases) {
    int status = -1;
    Read_IRF_File(c.given, status);
    EXPECT_EQ(status, c.status) << c.given;
    EXPECT_EQ(IRF_Info.Ireso, c.ireso) << c.given;
  }
  EXPECT_NE(gui::recording_log().find("Error when openning the IRF File: j.doe/run 2.v1/none.irf"), std::string::npos)
      << gui::recording_log();
}

// A bare line counts the numbers before its first word that is not a
// number; a line that begins with such a word has none and is passed over.
TEST_F(IrfReader, BareLinesCountTheNumbersBeforeAWord) {
  struct Case {
    const char* lines;
    size_t rows3;
    int rows6, single;
  };
  const Case cases[] = {{"0.1 0.2 0.3 ! three\n1 2 3 4 5 6 ! six\n7 8 9\n", 2, 1, 0},
                        {"5 banks\n", 0, 0, 5},
                        {"1 2 3 4 5 6 end\n1 2 3 4 5 6\n", 0, 2, 0},
                        {"1 2 x 3\n", 0, 0, 0},
                        {"x 1 2 3\n", 0, 0, 0}};
  for (const Case& c : cases) {
    put("bare.irf", std::string("Title\n") + c.lines);
    int status = -1;
    Read_IRF_File(here("bare.irf"), status);
    ASSERT_EQ(status, 0) << c.lines;
    EXPECT_EQ(IRF_Info.Rows3.size(), c.rows3) << c.lines;
    EXPECT_EQ(IRF_Info.Rows6_Count, c.rows6) << c.lines;
    EXPECT_EQ(IRF_Info.Has_Rows6, c.rows6 > 0 ? 1 : 0) << c.lines;
    EXPECT_EQ(IRF_Info.Single_Value, c.single) << c.lines;
  }
  put("bare.irf", "Title\n0.1 0.2 0.3 ! three\n7 8 9\n");
  int status = -1;
  Read_IRF_File(here("bare.irf"), status);
  ASSERT_EQ(IRF_Info.Rows3.size(), 2u);
  EXPECT_FLOAT_EQ(IRF_Info.Rows3[0][2], 0.3f);
  EXPECT_FLOAT_EQ(IRF_Info.Rows3[1][0], 7.0f);
}

}  // namespace curvidex_irf_reader_test
