// Read_Magnetic_CIF on damaged and hostile files: moments of atoms the file
// does not have, centring loops beyond what a group can hold, repeated
// centrings, and cells that close no cell.  The bcc Fe file (I4/mm'm': 16
// operators and the I centring, 32 in all; Fe on 2a) is the clean case.
#include "korv_magnetic_symmetry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "korv_test_files.h"
#include "korv_text.h"

namespace korv {
namespace korv_magnetic_symmetry_mcif_damaged_test {

const std::string Data = std::string(KORV_TEST_DATA_DIR) + "/";
std::string err() { return std::string(trimmed(MagSymmetry_Error_Message)); }

// The Fe fixture with edit applied to its text.
std::string fe_text() { return test::read_file(Data + "mcif_fe_intermediate.mcif"); }

struct Read {
  Cell_Type cell;
  Magnetic_Space_Group_Type group;
  Magnetic_Atom_List_Type atoms;
};

Read read_text(const std::string& name, const std::string& text) {
  setenv("PRAVELIN", KORV_SUITE_DIR, 1);
  test::write_file(name, text);
  Read r;
  Read_Magnetic_CIF(name, r.cell, r.group, r.atoms);
  return r;
}

std::string replaced(std::string s, const std::string& from, const std::string& to) {
  const size_t p = s.find(from);
  EXPECT_NE(p, std::string::npos) << from;
  if (p != std::string::npos) s.replace(p, from.size(), to);
  return s;
}

// A moment row whose label names no atom: the read succeeds with the other
// moments, and a warning names the label.
TEST(MagneticCifDamaged, MomentOfNoAtomIsWarnedByLabel) {
  const std::string text = fe_text() + "Fe9 1.0 0.0 0.0\n";
  const Read r = read_text("mcif_moment_no_atom.mcif", text);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  ASSERT_EQ(r.atoms.natoms, 1);
  EXPECT_FLOAT_EQ(r.atoms.atom(1).skr(3, 1), 2.22f);
  EXPECT_NE(Mcif_Warning.find("Fe9"), std::string::npos) << Mcif_Warning;
  // The clean file gives no warning.
  read_text("mcif_moment_clean.mcif", fe_text());
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_TRUE(Mcif_Warning.empty()) << Mcif_Warning;
}

// Centring loops: every row from the second on is applied, a repeated one
// too, so 300 copies of the I centring give 300 translations, more than a
// group holds, and the group completion refuses them; more distinct
// centrings than a group holds are refused likewise (a 16 KB file of 300
// rows).
TEST(MagneticCifDamaged, CentringLoopsAreBounded) {
  const std::string centring = "2 x+1/2,y+1/2,z+1/2,+1 mx,my,mz\n";
  const Read clean = read_text("mcif_one_centring.mcif", fe_text());
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(clean.group.multiplicity, 32);
  EXPECT_EQ(clean.atoms.atom(1).mult, 2);
  std::string repeated;
  for (int k = 0; k < 300; ++k) repeated += centring;
  read_text("mcif_repeated_centrings.mcif", replaced(fe_text(), centring, repeated));
  EXPECT_TRUE(MagSymmetry_Error_Flag);
  EXPECT_NE(err().find("More than 192"), std::string::npos) << err();

  std::string many;
  for (int k = 1; k <= 300; ++k)
    many += std::to_string(k + 1) + " x+" + std::to_string(k) + "/301,y,z,+1 mx,my,mz\n";
  ASSERT_GT(many.size(), 8000u);
  read_text("mcif_many_centrings.mcif", replaced(fe_text(), centring, many));
  EXPECT_TRUE(MagSymmetry_Error_Flag);
  EXPECT_NE(err().find("More than 192"), std::string::npos) << err();

  // 384 operator rows (the 16 repeated) and 190 centrings: each operator
  // with each centring would be 73,344 operators to complete, which is
  // refused before they are formed.
  const std::string ops_head = "_space_group_symop.magn_operation_mxmymz\n";
  const std::string text = fe_text();
  const size_t a = text.find(ops_head) + ops_head.size();
  const size_t b = text.find("\nloop_", a);
  const std::string ops = text.substr(a, b - a);  // the rows, without the blank line
  std::string ops384;
  for (int k = 0; k < 24; ++k) ops384 += ops;
  std::string some;
  for (int k = 1; k <= 190; ++k)
    some += std::to_string(k + 1) + " x+" + std::to_string(k) + "/191,y,z,+1 mx,my,mz\n";
  const std::string big = replaced(replaced(text, ops, ops384), centring, some);
  read_text("mcif_many_operators.mcif", big);
  EXPECT_TRUE(MagSymmetry_Error_Flag);
  EXPECT_NE(err().find("9216"), std::string::npos) << err();
}

// Cells that close no cell: lengths and angles each in range, but angles
// whose sum is too small (10 + 10 < 90) give no positive metric.
TEST(MagneticCifDamaged, ImpossibleCellIsAnError) {
  std::string text = replaced(fe_text(), "_cell_angle_alpha  90.0", "_cell_angle_alpha  10.0");
  text = replaced(text, "_cell_angle_beta   90.0", "_cell_angle_beta   10.0");
  read_text("mcif_bad_cell.mcif", text);
  EXPECT_TRUE(MagSymmetry_Error_Flag);
  EXPECT_NE(err().find("cell"), std::string::npos) << err();
}

// An atom's multiplicity word: a count of 1 or more is taken as written;
// none, no number or a count below 1 gives the orbit's size, here 2 (Fe on
// 2a of the body-centred cell: (0,0,0) and (1/2,1/2,1/2)).  The stored
// occupancy is 1.0 x 2 / 32.
TEST(MagneticCifDamaged, MultiplicityBelowOneIsCounted) {
  struct Case {
    const char* word;
    int mult;
  };
  const Case cases[] = {{"2", 2}, {"4", 4}, {"0", 2}, {"-3", 2}, {"?", 2}};
  for (const Case& c : cases) {
    std::string text = replaced(fe_text(), "_atom_site_occupancy\n", "_atom_site_occupancy\n_atom_site_symmetry_multiplicity\n");
    text = replaced(text, "0.0050(3) 1.0\n", std::string("0.0050(3) 1.0 ") + c.word + "\n");
    const Read r = read_text("mcif_multiplicity.mcif", text);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << c.word << ": " << err();
    ASSERT_EQ(r.atoms.natoms, 1) << c.word;
    EXPECT_EQ(r.atoms.atom(1).mult, c.mult) << c.word;
    EXPECT_FLOAT_EQ(r.atoms.atom(1).occ, float(c.mult) / 32.0f) << c.word;
  }
}

}  // namespace korv_magnetic_symmetry_mcif_damaged_test

}  // namespace korv
