// Symmetry block of a phase, line by line as the listing layout gives it;
// the operators of the groups are those of International Tables Vol. A.
#include "refine_phase_symmetry_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_io_units.h"
#include "korv_magnetic_symmetry_group_report.h"
#include "korv_test_files.h"
#include "korv_text.h"
#include "refine_shell_state.h"

namespace refine {
namespace refine_phase_symmetry_listing_test {

struct Phase_Job {
  Job_Model_Type job;
  explicit Phase_Job(const char* symbol) {
    EXPECT_TRUE(Create_Job_Model(job, 1, 1, 1));
    korv::set_text(phase().Space_Group_Symbol, symbol);
    korv::Set_SpaceGroup(symbol, phase().SpG);
  }
  Refine_Phase_Type& phase() { return job.Phases(1); }
  std::vector<std::string> lines(const Operator_Matrices* mag = nullptr) {
    korv::io::open_unit_memory(72);
    Write_Phase_Symmetry(1, 72, job, mag);
    const std::string text = korv::io::memory_contents(72);
    korv::io::close_unit(72);
    return korv::test::split_lines(text, true);
  }
};

std::string op_line(int n, int e, const char* symel, const char* rot, const char* tr) {
  char b[16];
  std::snprintf(b, sizeof b, "%4d: (%2d) ", n, e);
  return std::string(b) + korv::fixed_text(symel, 14) + " --> " + korv::fixed_text(rot, 14) + " + {" + tr + "}";
}

TEST(PhaseSymmetryListing, SpaceGroupFromItsSymbol) {
  Phase_Job j("P 1 21/c 1");
  const auto got = j.lines();
  const std::string centre = korv::fixed_text(j.phase().SpG.Centre_Text, 25);
  ASSERT_EQ(got.size(), 10u);
  EXPECT_EQ(got[0], "");
  EXPECT_EQ(got[1], " => Symmetry information on space group: P 1 21/c 1");
  EXPECT_EQ(got[2], " -> The multiplicity of the general position is:   4");
  std::string c = " -> The space group is " + centre;
  while (!c.empty() && c.back() == ' ') c.pop_back();
  EXPECT_EQ(got[3], c);
  EXPECT_EQ(got[4], " -> Lattice type  P: { 000 }");
  EXPECT_EQ(got[5], " -> Reduced set of symmetry operators:");
  EXPECT_EQ(got[6], "");
  EXPECT_EQ(got[7], "  No.  IT   Symmetry symbol    Rotation part     Associated Translation");
  // No. 14, reduced set: (1) x, y, z; (2) -x, y+1/2, -z+1/2
  EXPECT_EQ(got[8], op_line(1, 1, "  1", "( x, y, z)", "  0.0000  0.0000  0.0000"));
  EXPECT_EQ(got[9], op_line(2, 3, "  2 ( 0, y, 0)", "(-x, y,-z)", "  0.0000  0.5000  0.5000"));
  EXPECT_EQ(j.phase().Laue, 2);  // 2/m
  EXPECT_EQ(j.phase().Cen, 2);   // centrosymmetric, -1 at the origin
  EXPECT_FALSE(korv::Current_Hexagonal);
  EXPECT_EQ(korv::Current_Lattice_Code, 1);
}

TEST(PhaseSymmetryListing, HexagonalGroupUsesTheHexagonalTables) {
  Phase_Job j("P 63/m m c");
  const auto got = j.lines();
  EXPECT_EQ(got[2], " -> The multiplicity of the general position is:  24");
  EXPECT_EQ(j.phase().Laue, 12);  // 6/mmm
  EXPECT_TRUE(korv::Current_Hexagonal);
  // No. 194: (2) -y, x-y, z is 3+ along c
  bool found = false;
  for (const auto& l : got)
    found = found || l.find(") " + korv::fixed_text(" 3+ ( 0, 0, z)", 14) + " --> " + "(  -y, x-y, z) + {") !=
                         std::string::npos;
  EXPECT_TRUE(found);
  // six operators in the reduced set of 6/mmm with -1 at the origin: twelve
  EXPECT_EQ(got.size(), 8u + static_cast<std::size_t>(j.phase().SpG.Num_Ops));
}

TEST(PhaseSymmetryListing, UnidentifiedGroupStops) {
  Job_Model_Type job;
  ASSERT_TRUE(Create_Job_Model(job, 1, 1, 1));
  korv::set_text(job.Phases(1).Space_Group_Symbol, "Q 9 9");
  korv::io::open_unit_memory(72);
  std::string m;
  try {
    Write_Phase_Symmetry(1, 72, job);
  } catch (const Run_Abort& a) {
    m = a.message;
  }
  korv::io::close_unit(72);
  EXPECT_EQ(m, " Space Group Symbol Q 9 9 is illegal: reflections cannot be generated!");
}

TEST(PhaseSymmetryListing, OperatorsFromTheFileWithMagneticMatrices) {
  // P 3 (No. 143) given by operators: -3 class (Laue 8) lists with the
  // hexagonal tables; a magnetic phase lists one matrix per operator.
  Phase_Job j("P 3");
  Refine_Phase_Type& ph = j.phase();
  ph.Isy = 1;
  ph.Jbt = 1;
  ph.Laue = 8;
  ph.Nsym = 3;
  ph.Cen = 1;
  ph.Time_Inv(4) = -1.0f;
  Operator_Matrices mag;
  mag.Count = 1;
  mag.Code = korv::Array2<int>(1, 3, 0);
  mag.Phase = korv::Array2<float>(1, 3, 0.0f);
  mag.Code(1, 1) = 25;   // hexagonal entry 1: identity
  mag.Code(1, 2) = -26;  // hexagonal entry 2 times the inversion: entry 12 + 2
  mag.Code(1, 3) = 27;
  mag.Phase(1, 3) = 0.25f;
  const auto got = j.lines(&mag);
  const std::vector<std::string> head = {
      "",
      " => Symmetry operators read from file",
      "",
      "  => NUMSPG:  8 NMAGR:  1",
      "",
      " -> The multiplicity of the general position is:   3",
      " -> The structure is treated as non-centrosymmetric",
      "",
      "  No.  IT   Symmetry symbol    Rotation part     Associated Translation",
  };
  ASSERT_GE(got.size(), head.size() + 6 + 3);
  for (std::size_t i = 0; i < head.size(); ++i) EXPECT_EQ(got[i], head[i]) << i;
  const std::string m1 = "      ( 1): " + std::string(korv::Hexa_Rot_Table(1).Mag_Text) + " MPhas:       0.0000";
  EXPECT_EQ(got[head.size() + 1], m1);
  EXPECT_EQ(got[head.size() + 3],
            "      ( 1): " + std::string(korv::Hexa_Rot_Table(14).Mag_Text) + " MPhas:       0.0000");
  EXPECT_EQ(got[head.size() + 5],
            "      ( 1): " + std::string(korv::Hexa_Rot_Table(3).Mag_Text) + " MPhas:       0.2500");
  // (2) -y, x-y, z is 3+ along c
  EXPECT_NE(got[head.size() + 2].find(" 3+ ( 0, 0, z) --> (  -y, x-y, z)"), std::string::npos) << got[head.size() + 2];
  const std::vector<std::string> tail = {"", " => The magnetic structure is non-centrosymmetric", ""};
  EXPECT_EQ(std::vector<std::string>(got.end() - 3, got.end()), tail);
}

TEST(PhaseSymmetryListing, BasisVectorsOfIrreducibleRepresentations) {
  // P -1 given by its two operators with one representation of two basis
  // functions with imaginary parts (Ireps -1).
  Phase_Job j("P -1");
  Refine_Phase_Type& ph = j.phase();
  ph.Isy = -2;
  ph.Jbt = 1;
  ph.Laue = 1;
  ph.Nsym = 1;
  ph.Ireps = -1;
  ph.N_Bas = 2;
  ph.Real_Imag_Ind(1) = 0;
  ph.Real_Imag_Ind(2) = 1;
  Basis_Vectors b;
  b.N_Irreps = 1;
  b.N_Bas = 2;
  b.Real = {korv::Vec3f{{1.0f, 0.0f, 0.0f}}, korv::Vec3f{{0.0f, 0.5f, 0.0f}}};
  b.Imag = {korv::Vec3f{{0.0f, 0.0f, -0.25f}}, korv::Vec3f{{0.0f, 0.0f, 0.0f}}};
  korv::io::open_unit_memory(72);
  Write_Phase_Symmetry(1, 72, j.job, nullptr, nullptr, &b);
  const auto got = korv::test::split_lines(korv::io::memory_contents(72), true);
  korv::io::close_unit(72);
  ASSERT_EQ(got.size(), 15u);
  EXPECT_EQ(got[3], "  => NUMSPG:  1 NMAGR: -1");  // the slot holds Ireps
  EXPECT_EQ(got[9], op_line(1, 1, "  1", "( x, y, z)", "  0.0000  0.0000  0.0000"));
  EXPECT_EQ(got[10], "   Basis Vectors (Real) : (  1.0000  0.0000  0.0000) (  0.0000  0.5000  0.0000)");
  EXPECT_EQ(got[11], "   Basis Vectors (Imag) : (  0.0000  0.0000 -0.2500) (  0.0000  0.0000  0.0000)");
  EXPECT_EQ(got[12], "");
  EXPECT_EQ(got[13], " => Real(0)-Imaginary(1) indicators of basis functions coefficients");
  // cubic family: each indicator followed by a comma
  EXPECT_EQ(got[14], "      C1:0,  C2:1,");
}

TEST(PhaseSymmetryListing, ShubnikovLinesAsGiven) {
  Phase_Job j("P -1");
  Refine_Phase_Type& ph = j.phase();
  ph.Isy = 2;
  ph.Jbt = 10;
  ph.Sym_Lines = {"SYMM x,y,z", "  SYMM -x,-y,-z   "};
  ph.Nsym = 2;
  ph.Time_Inv(3) = 1.0f;
  korv::set_text(ph.Pcr.Magnetic_Group.Group.bns_symbol, "P-1'");
  // |Jbt| 10: the group's full block, not an operator table, follows the lines.
  korv::io::open_unit_memory(73);
  korv::write_magnetic_space_group(ph.Pcr.Magnetic_Group.Group, 73, true);
  const std::vector<std::string> block = korv::test::split_lines(korv::io::memory_contents(73), true);
  korv::io::close_unit(73);
  bool names_group = false;
  for (const std::string& l : block) names_group = names_group || l.find("P-1'") != std::string::npos;
  EXPECT_TRUE(names_group);
  std::vector<std::string> expected = {"", " => Symmetry operators read from file as a Shubnikov group", "",
                                       "      SYMM x,y,z",
                                       "        SYMM -x,-y,-z",  // trailing blanks cut
                                       ""};
  expected.insert(expected.end(), block.begin(), block.end());
  for (const char* l : {"", " => The magnetic structure is centrosymmetric", ""}) expected.emplace_back(l);
  EXPECT_EQ(j.lines(), expected);
  // Other magnetic types list the operator table and no group block.
  ph.Jbt = 1;
  const auto other = j.lines();
  EXPECT_TRUE(std::none_of(other.begin(), other.end(), [](const std::string& l) { return l.find("P-1'") != std::string::npos; }));
}

}  // namespace refine_phase_symmetry_listing_test

}  // namespace refine
