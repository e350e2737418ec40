// The bond list file and the stick model.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "densiview_bonds.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_string_utilities.h"

namespace densiview_bonds_test {

using namespace densiview;

std::string Temp(const std::string& name) { return (std::filesystem::temp_directory_path() / name).string(); }

// P -1 (operator 1 the identity, 2 the inversion), orthorhombic metric
// a = 4, b = 5, c = 6, atoms at (0.1, 0.2, 0.3), (0.5, 0, 0), (0, 0.5, 0.5).
Map_Data Map3() {
  Map_Data m;
  korv::set_crystal_cell(korv::Vec3f{{4, 5, 6}}, korv::Vec3f{{90, 90, 90}}, m.Cell);
  korv::Set_SpaceGroup("P -1", m.SpG);
  const float x[3][3] = {{0.1f, 0.2f, 0.3f}, {0.5f, 0, 0}, {0, 0.5f, 0.5f}};
  m.Atoms.natoms = 3;
  m.Atoms.atom = korv::Array1<korv::Atom_Type>(3);
  for (int i = 1; i <= 3; ++i) m.Atoms.atom(i).x = korv::Vec3f{{x[i - 1][0], x[i - 1][1], x[i - 1][2]}};
  return m;
}

void Write(const std::string& file, const std::string& text) { std::ofstream(file, std::ios::trunc) << text; }

TEST(DensiviewBonds, ReadCentredAndTurned) {
  const Map_Data m = Map3();
  Map_View v;
  Bond_Model b;
  const std::string file = Temp("three.enl");
  // Atom 1 by the inversion, bonded to 2 and 3; a comment between takes no
  // place; numbers after an atom's bonded atoms are passed over.
  Write(file, "! atoms and bonds\n1 2 2 2 3\n! the second\n2 1 1 1 7 8\n3 1 1 1\n");
  std::string why;
  ASSERT_TRUE(Read_Bond_List(file, m, b, v, why)) << why;
  ASSERT_TRUE(b.Bond_Model_On);
  ASSERT_EQ(b.N_Bond_Atoms, 3);
  EXPECT_EQ(b.Bond_Rec(2, 1), 2);
  EXPECT_EQ(b.Bond_Rec(3, 1), 2);
  EXPECT_EQ(b.Bond_Rec(4, 1), 3);
  EXPECT_NEAR(b.Bond_Frac(1, 1), -0.1f, 1e-6);
  EXPECT_NEAR(b.Bond_Frac(3, 1), -0.3f, 1e-6);
  // Cartesian (-0.4, -1, -1.8), (2, 0, 0), (0, 2.5, 3): centre (1.6/3, 1.5/3, 1.2/3).
  EXPECT_NEAR(b.Bond_Centre(1), 1.6f / 3, 1e-5);
  EXPECT_NEAR(b.Bond_Centre(2), 0.5f, 1e-5);
  EXPECT_NEAR(b.Bond_Centre(3), 0.4f, 1e-5);
  EXPECT_NEAR(b.Bond_Cart(1, 2), 2.0f - 1.6f / 3, 1e-5);
  // x from -0.4 to 2 (width 2.4), y from -1 to 2.5 (width 3.5), widened by a fifth.
  EXPECT_NEAR(v.Box_Lo(1), -0.4f - 1.6f / 3 - 0.48f, 1e-5);
  EXPECT_NEAR(v.Box_Hi(2), 2.0f + 0.7f, 1e-5);
  // A quarter turn about z: (x, y, z) -> (-y, x, z).
  korv::Mat3f q{};
  q(2, 1) = 1;
  q(1, 2) = -1;
  q(3, 3) = 1;
  korv::Array2<float> mesh(4, 2, 0.0f);
  mesh(1, 1) = 1.0f;
  mesh(4, 1) = 7.0f;
  const float x2 = b.Bond_Cart(1, 2), y2 = b.Bond_Cart(2, 2);
  Rotate_Model(q, b, mesh, 1);
  EXPECT_NEAR(b.Bond_Cart(1, 2), -y2, 1e-6);
  EXPECT_NEAR(b.Bond_Cart(2, 2), x2, 1e-6);
  EXPECT_NEAR(mesh(2, 1), 1.0f, 1e-6);
  EXPECT_EQ(mesh(4, 1), 7.0f);
  // Read again: unturned, freshly centred.
  ASSERT_TRUE(Read_Bond_List(file, m, b, v, why));
  EXPECT_NEAR(b.Bond_Cart(1, 2), x2, 1e-6);
}

TEST(DensiviewBonds, FaultyLinesAreRefusedNamingTheLine) {
  const Map_Data m = Map3();
  struct Case { const char* text; const char* says; };
  const Case cases[] = {
      {"!\n1 1 0\n4 1 0\n", "Atom number 4 is not in the atom list in line 3"},
      {"!\n1 3 0\n", "Symmetry operator 3 is not in the space group in line 2"},
      {"!\n1 1 11 1 1 1 1 1 1 1 1 1 1 1\n", "At most 10 bonds per atom in line 2"},
      {"!\n1 1 1 2\n2 1 1 5\n", "Bonded atom 5 is not in the file in line 3"},
      {"!\n1 1 2 2\n2 1 0\n", "2 bonded atoms expected in line 2"},
      {"!\n1 1\n", "Atom number, operator and number of bonds expected in line 2"},
  };
  const std::string file = Temp("bad.enl");
  for (const Case& c : cases) {
    Map_View v;
    Bond_Model b;
    b.N_Bond_Atoms = 99;  // the model read before
    Write(file, c.text);
    std::string why;
    EXPECT_FALSE(Read_Bond_List(file, m, b, v, why)) << c.text;
    EXPECT_EQ(why.substr(0, why.rfind(" of ")), c.says) << c.text;
    EXPECT_EQ(b.N_Bond_Atoms, 99);
  }
  // A number that is not whole is taken as its whole part (1.5 as 1, the
  // operator), and a line of more than 64 numbers is read as far as it is
  // needed.
  {
    Map_View v;
    Bond_Model b;
    std::string why;
    Write(file, "!\n1 1.5 0\n1 1 0" + [] {
      std::string more;
      for (int k = 0; k < 70; ++k) more += " 7";
      return more;
    }() + "\n");
    EXPECT_TRUE(Read_Bond_List(file, m, b, v, why)) << why;
    EXPECT_EQ(b.N_Bond_Atoms, 2);
    EXPECT_EQ(b.Bond_Rec(1, 1), 1);
  }
  // Missing or a single line: nothing changes, nothing said.
  Map_View v;
  Bond_Model b;
  std::string why;
  EXPECT_TRUE(Read_Bond_List(Temp("none.enl"), m, b, v, why));
  Write(file, "! only a comment\n");
  EXPECT_TRUE(Read_Bond_List(file, m, b, v, why));
  EXPECT_FALSE(b.Bond_Model_On);
  EXPECT_TRUE(why.empty());
}

}  // namespace densiview_bonds_test
