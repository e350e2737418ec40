// Maximum-entropy program inputs: the condition file against a golden file
// written from its layout, the data set's head (title, cell, grid, origin
// choice, NREF1) and its reflection lines, also through the final output.
#include "refine_exports.h"

#include <gtest/gtest.h>

#include <string>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_test_files.h"
#include "korv_test_groups.h"
#include "refine_final_output.h"
#include "refine_output_listed_groups.h"
#include "refine_output_test_job.h"

namespace refine_export_mem_test {

using namespace refine;
using namespace refine::output_test;
namespace io = korv::io;
using korv::test::read_lines;

class MemInputs : public Output_Test {
 protected:
  void TearDown() override {
    Close_MEM_Data();
    Output_Test::TearDown();
  }
};

TEST_F(MemInputs, ConditionFileAsLaidOut) {
  Make_Job(1, 1, 10, 10.0f, 0.1f, 0.0f, {});
  Job.Patterns(1).Job = 1;
  Write_MEM_Preferences(1);
  const auto got = read_lines("job_dys.prf");
  const auto want = read_lines(std::string(KORV_TEST_DATA_DIR) + "/golden_dys.prf");
  ASSERT_EQ(got.size(), 75u);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
  // The data type is |Job|.
  for (const auto& [job, line] : std::vector<std::pair<int, std::string>>{{-1, " 1"}, {0, " 0"}, {3, " 3"}}) {
    Job.Patterns(1).Job = job;
    Write_MEM_Preferences(1);
    EXPECT_EQ(read_lines("job_dys.prf")[14], line) << job;
  }
}

TEST_F(MemInputs, GridPointsAndOriginChoice) {
  const std::pair<float, int> grid[] = {{5.4309f, 216}, {6.25f, 252}, {6.2f, 248}, {6.4f, 256}, {10.0f, 256},
                                        {63.9f, 256}};
  for (const auto& [a, n] : grid) EXPECT_EQ(MEM_Grid_Points(a), n) << a;
  // Hall symbols (International Tables B, 1.4): Fd-3m (227) in its two
  // origin choices, Fm-3m (225) and Pmmm (47) with one, P4/nnc (126) in
  // origin choice 2 and P4_2/nnm (134) in origin choice 1.
  const std::pair<const char*, int> org[] = {
      {"-F 4vw 2vw 3", 2}, {"F 4d 2 3 -1d", 1}, {"-F 4 2 3", 1}, {"-P 2 2", 1}, {"-P 4a 2bc", 2}, {"P 4n 2 -1n", 1}};
  for (const auto& [hall, want] : org) {
    const korv::Space_Group_Type g = korv::test::space_group(hall);
    EXPECT_EQ(MEM_Origin_Choice(g), want) << hall << " (" << g.Spg_Number << ")";
  }
}

TEST_F(MemInputs, DataSetHeadAndLinesWritten) {
  // Phase 1: two reflections of the first wavelength and one of the
  // second; phase 2: one reflection.
  Make_Job(1, 2, 10, 10.0f, 0.1f, 0.0f,
           {{1, 1, 1, 1, 12.0f, 0.1f, 1.0f}, {2, 0, 0, 1, 14.0f, 0.1f, 1.0f},
            {2, 0, 0, 1, 14.1f, 0.1f, 1.0f, 2}, {1, 0, 0, 2, 15.0f, 0.1f, 1.0f}});
  korv::set_text(Job.Options.Title, "COMM Silicon at 300 K");
  Job.Phases(1).SpG = korv::test::space_group("-F 4vw 2vw 3");
  Job.Patterns(1).Phase(1).Cell_Par = korv::Vec<float, 6>{{5.4309f, 5.4309f, 5.4309f, 90.0f, 90.0f, 90.0f}};
  EXPECT_EQ(MEM_Reflection_Count(1, 1), 2);
  EXPECT_EQ(MEM_Reflection_Count(2, 1), 1);
  Job.Patterns(1).Phase(1).Irf = 4;
  Job.Phases(1).Pattern(1).Int_NObs = 7;
  EXPECT_EQ(MEM_Reflection_Count(1, 1), 7);
  Job.Patterns(1).Phase(1).Irf = -4;
  EXPECT_EQ(MEM_Reflection_Count(1, 1), 2);

  const int unit = Write_MEM_Data(1, 1);
  ASSERT_GT(unit, 0);
  EXPECT_EQ(MEM_Data_Unit(), unit);
  MEM_Data_Line(1, 1, 1, 59.123456f, -0.5f, 0.25f);
  // A second data set closes the first before it opens: the first free unit
  // is the one the first data set held.
  EXPECT_EQ(Write_MEM_Data(2, 1), unit);
  Close_MEM_Data();
  EXPECT_EQ(MEM_Data_Unit(), 0);
  const auto l = read_lines("job_dys.mem");
  ASSERT_EQ(l.size(), 17u);  // phase 2, no line written
  EXPECT_EQ(l[1], " Silicon at 300 K");
  EXPECT_EQ(l[15], "      0");

  Write_MEM_Data(1, 1);
  MEM_Data_Line(1, 1, 1, 59.123456f, -0.5f, 0.25f);
  MEM_Data_Line(2, 0, 0, -3.0f, 0.0f, 1.0f, "     Excl");
  Close_MEM_Data();
  const auto m = read_lines("job_dys.mem");
  ASSERT_EQ(m.size(), 19u);
  EXPECT_EQ(m[0], "# Title ( up to 70 character )");
  EXPECT_EQ(m[3], "   5.43090   5.43090   5.43090  90.00000  90.00000  90.00000");
  EXPECT_EQ(m[8], "      0.0000000      0.0000000     -1    0    0    0     P");
  EXPECT_EQ(m[10], "  227    2  216  216  216");
  EXPECT_EQ(m[13], "  40.00000   -40.000000     0.0100000");
  EXPECT_EQ(m[15], "      2");
  EXPECT_EQ(m[16], "#  h   k   l      Fo(R)          Fo(I)        sigma(F)");
  EXPECT_EQ(m[17], "   1   1   1     59.123455     -0.500000      0.250000");
  EXPECT_EQ(m[18], "   2   0   0     -3.000000      0.000000      1.000000     Excl");
  // A title without "COMM" is written whole.
  korv::set_text(Job.Options.Title, "Plain title");
  Write_MEM_Data(1, 1);
  Close_MEM_Data();
  EXPECT_EQ(read_lines("job_dys.mem")[1], "Plain title");
}

TEST_F(MemInputs, FinalOutputWritesOneLinePerListedReflection) {
  Make_Job(1, 1, 201, 10.0f, 0.05f, 20.0f,
           {{1, 1, 0, 1, 13.0f, 0.25f, 400.0f, 1}, {2, 0, 0, 1, 17.0f, 0.3f, 250.0f, 1},
            {2, 0, 0, 1, 17.05f, 0.3f, 125.0f, 2}});
  Job.Options.Pcr = 0;
  Job.Patterns(1).Fou = 6;
  Job.Patterns(1).Job = 1;
  Job.Phases(1).SpG = korv::test::space_group("-P 4 2 3");
  Job.Patterns(1).Phase(1).Cell_Par = korv::Vec<float, 6>{{4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f}};
  int nph = 1;
  Final_Output(nph);
  EXPECT_EQ(read_lines("job_dys.prf").size(), 75u);
  const auto m = read_lines("job_dys.mem");
  ASSERT_GE(m.size(), 17u);
  EXPECT_EQ(m[10], "  221    1  160  160  160");
  int nref1 = -1;
  ASSERT_EQ(io::read_fmt(m[15], "(i7)", nref1), 0);
  EXPECT_EQ(nref1, 2);  // the second-wavelength reflection is not counted
  ASSERT_EQ(m.size(), 17u + static_cast<size_t>(nref1));
  int h = 0, k = 0, l = 0;
  float fr = 0, fi = 0, s = 0;
  ASSERT_EQ(io::read_fmt(m[17], "(3i4,3f14.6)", h, k, l, fr, fi, s), 0);
  EXPECT_EQ(h * 100 + k * 10 + l, 110);
  ASSERT_EQ(io::read_fmt(m[18], "(3i4,3f14.6)", h, k, l, fr, fi, s), 0);
  EXPECT_EQ(h * 100 + k * 10 + l, 200);
  EXPECT_EQ(MEM_Data_Unit(), 0);
}


// A phase given by its operators: SPG and ORG of its whole group.  P 63/m
// (176) from the six operators of P 63 and Cen 2, P 63 (173) from them with
// Cen 1; P 4/n n c (126) in origin choice 2 (International Tables A: the
// centre at the origin) from the eight operators of the Hall symbol
// -P 4a 2bc without the inversion, and Cen 2.
TEST_F(MemInputs, PhaseGivenByItsOperatorsNamesItsWholeGroup) {
  using namespace listed_groups;
  const korv::Space_Group_Type p4nnc = korv::test::space_group("-P 4a 2bc");
  ASSERT_EQ(p4nnc.Num_Ops, 8);
  std::vector<std::string> half;
  for (int k = 1; k <= p4nnc.Num_Ops; ++k) half.emplace_back(p4nnc.SymopSymb(k));
  struct Case {
    const char* symbol;
    std::vector<std::string> listed;
    int cen;
    const char* head;
  } cases[] = {
      {"P 63/m", P63, 2, "  176    1"},
      {"P 63", P63, 1, "  173    1"},
      {"P 4/n n c", half, 2, "  126    2"},
  };
  for (const Case& c : cases) {
    Make_Job(1, 1, 10, 10.0f, 0.1f, 0.0f, {{1, 0, 0, 1, 12.0f, 0.1f, 1.0f}});
    korv::set_text(Job.Phases(1).Space_Group_Symbol, c.symbol);
    Set_Listed_Group(Job.Phases(1), c.symbol, c.listed, c.cen);
    Job.Patterns(1).Phase(1).Cell_Par = korv::Vec<float, 6>{{6.4f, 6.4f, 6.4f, 90.0f, 90.0f, 90.0f}};
    Write_MEM_Data(1, 1);
    Close_MEM_Data();
    const auto l = read_lines("job_dys.mem");
    ASSERT_GE(l.size(), 11u) << c.symbol;
    EXPECT_EQ(l[10], std::string(c.head) + "  256  256  256") << c.symbol;
  }
}

}  // namespace refine_export_mem_test
