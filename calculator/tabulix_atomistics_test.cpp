// The atomistics menu: structure loading and report, charge totals,
// position multiplicity and the ionic polarisation of one cell.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "korv_text.h"
#include "tabulix_atomistics.h"
#include "tabulix_test_console.h"

namespace tabulix {
namespace tabulix_atomistics_test {

// The build has to define this macro as the folder that holds the fixtures.
const std::string data = KORV_TEST_DATA_DIR;

// Loads a fixture; the screen of the option.
std::string load(const std::string& name) {
  // The empty lines after the name serve the prompts that follow the read. What was read stays in
  // the globals, so a test can load here and then drive another option on the same structure.
  return Drive(data + "/" + name + "\n\n\n", [] { Load_Structure(); }).screen;
}

// The format is chosen by a case-sensitive search of the name: DATA.CIF is refused although the
// file is there, old.cif.bak is accepted although it does not end in .cif, and both.klf.cif, which
// holds CIF text, shows that .cif wins over .klf.
TEST(TabulixAtomistics, FileNames) {
  // Copies of a fixture under the names of the cases, in the test's directory.
  std::filesystem::copy_file(data + "/rock_salt.klf", "Data.klf", std::filesystem::copy_options::overwrite_existing);
  // Without overwrite_existing, copy_file throws when the target exists, and a second run in the
  // same directory would fail.
  std::filesystem::copy_file(data + "/LaMnO3.cif", "old.cif.bak", std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(data + "/LaMnO3.cif", "DATA.CIF", std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(data + "/LaMnO3.cif", "both.klf.cif", std::filesystem::copy_options::overwrite_existing);
  // A folder whose name holds ".cif" (the name is searched whole: read as
  // a CIF, which the KLF file is not), and a path of over 300 characters.
  std::filesystem::create_directories("run.cif.d");
  std::filesystem::copy_file(data + "/rock_salt.klf", "run.cif.d/Data.klf", std::filesystem::copy_options::overwrite_existing);
  std::string deep = "run.d";
  // Each pass adds a slash and 50 letters, so the folder has 5 + 6 x 51 = 311 characters and the
  // typed path with "/Data.klf" 320. The message must show it whole. One name of that length would
  // exceed the usual limit of 255 for a single folder, hence the nesting.
  for (int i = 0; i < 6; ++i) deep += "/" + std::string(50, static_cast<char>('a' + i));
  std::filesystem::create_directories(deep);
  std::filesystem::copy_file(data + "/rock_salt.klf", deep + "/Data.klf", std::filesystem::copy_options::overwrite_existing);
  struct Case {
    std::string typed, line;
  } cases[] = {{"Data.klf", " => File: Data.klf successfully read!"},
               {"   Data.klf", " => File: Data.klf successfully read!"},
               {"old.cif.bak", " => File: old.cif.bak successfully read!"},
               {"both.klf.cif", " => File: both.klf.cif successfully read!"},
               {"DATA.CIF", " => Illegal File name: DATA.CIF"},
               {"none.cif", " => File: none.cif  does not exist!"},
               {"run.cif.d/Data.klf", " => Missing or unreadable cell parameter _cell_length_a"},
               {deep + "/Data.klf", " => File: " + deep + "/Data.klf successfully read!"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const Transcript t = Drive(c.typed + "\n\n\n", [] { Load_Structure(); });
    EXPECT_EQ(Count(t.screen, c.line + "\n"), 1);
    EXPECT_EQ(Count(t.log, " Reading a KLF or CIF file ...\n"), 1);
  }
}

TEST(TabulixAtomistics, RealCifsLoad) {
  // Published structures: group numbers and cell edges as the files give them.
  struct Case {
    const char* file;
    int group;
    float a, c;
  } cases[] = {{"LaMnO3.cif", 62, 5.7327f, 5.53544f},
               {"fluorapatite.cif", 176, 9.371724f, 6.885867f},
               {"NAC.cif", 199, 10.251218f, 10.251218f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(Count(load(c.file), " successfully read!"), 1);
    EXPECT_TRUE(Structure_Loaded);
    EXPECT_EQ(Loaded_SpG.Spg_Number, c.group);
    // cell_len counts from 1, so 1 is a and 3 is c. The margin of 1e-4 lies far above float
    // spacing, about 1e-6 for lengths near 10.
    EXPECT_NEAR(Loaded_Cell.cell_len(1), c.a, 1e-4);
    EXPECT_NEAR(Loaded_Cell.cell_len(3), c.c, 1e-4);
    EXPECT_GT(Loaded_Atoms.natoms, 0);
  }
}

// A read that fails has to leave group, atoms and totals as the last good read set them, since the
// other options work on these globals. Filling them directly while parsing would break this.
TEST(TabulixAtomistics, RefusedFileKeepsTheStructure) {
  load("rock_salt.klf");
  ASSERT_TRUE(Structure_Loaded);
  // This has to be a copy: a reference would follow Loaded_Atoms and compare the list with itself.
  const korv::Atom_List_Type before = Loaded_Atoms;
  const int group = Loaded_SpG.Spg_Number;
  // One empty line is enough: the refusal goes straight back to the file prompt, and the empty
  // name given there ends the option.
  const Transcript t = Drive(data + "/bad_group.klf\n\n", [] { Load_Structure(); });
  EXPECT_EQ(Count(t.screen, " successfully read!"), 0);
  EXPECT_EQ(Count(t.screen, " => Enter the full name of the file: "), 2);  // at once, no pause
  EXPECT_EQ(Count(t.screen, "Press <enter>"), 0);
  EXPECT_TRUE(Structure_Loaded);
  EXPECT_EQ(Loaded_SpG.Spg_Number, group);
  EXPECT_EQ(Loaded_Atoms.natoms, before.natoms);
  EXPECT_EQ(Loaded_Atoms.atom(1), before.atom(1));
  EXPECT_FLOAT_EQ(Total_Positive_Charge, 8.0f);
}

TEST(TabulixAtomistics, ChargeTotals) {
  struct Case {
    const char* file;
    const char* positive;
    const char* negative;
  } cases[] = {// +2 and -2, four of each in the F cell
               {"rock_salt.klf", "      8.0000", "     -8.0000"},
               // only a charge above 0.01 is positive: 0.005 twice adds 0.01
               // to the negative total
               {"small_charge.klf", "      0.0000", "     -0.0100"},
               {"cube_corner.klf", "      2.0000", "     -2.0000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    load(c.file);
    const Transcript t = Drive("\n\n\n", [] { Show_Structure(); });
    const std::string pos = " => Total positive charge per unit cell: " + std::string(c.positive) + "\n";
    // The global holds the size of the negative charge, so the minus sign comes from the report: 4
    // x 2 = 8 is printed as -8.0000.
    const std::string neg = " => Total negative charge per unit cell: " + std::string(c.negative) + "\n";
    EXPECT_EQ(Count(t.screen, pos), 1);
    EXPECT_EQ(Count(t.screen, neg), 1);
    EXPECT_EQ(Count(t.log, pos), 1);
    EXPECT_EQ(Count(t.log, neg), 1);
    EXPECT_EQ(Count(t.screen, " => SPACE GROUP information: "), 1);
    EXPECT_EQ(Count(t.log, " => SPACE GROUP information: "), 0);
  }
}

TEST(TabulixAtomistics, ShowWithoutStructure) {
  // Earlier tests in the same process may have loaded a structure. Clearing the flag is enough,
  // because the option has to go by it and not by atoms still in the list.
  Structure_Loaded = false;
  const Transcript t = Drive("\n", [] { Show_Structure(); });
  EXPECT_EQ(Count(t.screen, "\n\n => A CIF or KLF file must read before using this option! \n\n"), 1);
  EXPECT_EQ(t.log, "");
}

TEST(TabulixAtomistics, PositionMultiplicity) {
  // Site multiplicities of International Tables A; occupancy m / M.
  struct Case {
    const char* group;
    const char* pos;
    const char* line;
  } cases[] = {{"P 1", "0.1 0.2 0.3", " Multiplicity:    1     Occupancy(SHELX/Pravelin) proportional to:  1.0000"},
               {"1", "0.1 0.2 0.3", " Multiplicity:    1     Occupancy(SHELX/Pravelin) proportional to:  1.0000"},
               {"F m -3 m", "0 0 0", " Multiplicity:    4     Occupancy(SHELX/Pravelin) proportional to:  0.0208"},
               {"F m -3 m", "0.25 0.25 0.25", " Multiplicity:    8     Occupancy(SHELX/Pravelin) proportional to:  0.0417"},
               {"P 21/c", "0 0 0", " Multiplicity:    2     Occupancy(SHELX/Pravelin) proportional to:  0.5000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.group) + " " + c.pos);
    const Transcript t = Drive(std::string(c.group) + "\n" + c.pos + "\n\n\n\n", [] { Position_Multiplicity(); });
    EXPECT_EQ(Count(t.screen, std::string(c.line) + "\n"), 1);
  }
  // A position takes exactly three numbers; two and four are both refused, so no multiplicity may
  // be printed.
  const Transcript refused = Drive("P 1\n0.5 0.5\n0.1 0.2 0.3 0.4\n\n\n", [] { Position_Multiplicity(); });
  EXPECT_EQ(Count(refused.screen, " Multiplicity:"), 0);
  EXPECT_EQ(Count(refused.screen, " Position: "), 3);
  EXPECT_EQ(Count(refused.log, "     Multiplicity and Occupancy of Position \n"), 2);
}

TEST(TabulixAtomistics, PolarisationOfTheCube) {
  // Corner cation: eight points of q/8 = 0.25, both centres at the middle,
  // no dipole and no angle lines.
  load("cube_corner.klf");
  const Transcript corner = Drive("\n", [] { Ionic_Polarisation(); });
  EXPECT_NE(corner.screen.find(" => Atom:  Ca1,  Charge:     2.00     Modified Multiplicity:  8\n"), std::string::npos);
  EXPECT_EQ(Count(corner.screen, "  Qeff=  0.25000\n"), 8);
  // The count of 8 alone would accept one corner listed twice and another left out, so each corner
  // is looked up by itself. A coordinate of 1 must not be folded back to 0, or the eight points
  // would coincide.
  for (const char* p : {"  0.00000  0.00000  0.00000", "  1.00000  0.00000  0.00000", "  0.00000  1.00000  0.00000",
                        "  0.00000  0.00000  1.00000", "  1.00000  1.00000  0.00000", "  1.00000  0.00000  1.00000",
                        "  0.00000  1.00000  1.00000", "  1.00000  1.00000  1.00000"})
    EXPECT_EQ(Count(corner.screen, std::string(" => (x,y,z): ") + p + "  Qeff=  0.25000\n"), 1) << p;
  // A cation kept on the corner 0 0 0 alone would average -0.5 on each axis and give the cell a
  // false dipole; spread over the eight corners it averages 0.
  EXPECT_EQ(Count(corner.screen, "    Average of vector positions w.r.to (1/2,1/2,1/2): (   0.00000   0.00000   0.00000 )\n"), 2);
  EXPECT_EQ(Count(corner.screen, "(fract. coordinates)       :(  0.5000  0.5000  0.5000 )\n"), 2);
  EXPECT_EQ(Count(corner.screen, " => Ionic Polarization/UnitVolume  (uCoulomb/cm^2)    :   0.0000\n"), 1);
  EXPECT_EQ(Count(corner.screen, " => Cartesian Polarization vector  (uCoulomb/cm^2)    :(  0.0000  0.0000  0.0000 )\n"), 1);
  // A zero moment has no direction, and Angle_Two_Vectors would answer it with a message and a
  // pause.
  EXPECT_EQ(Count(corner.screen, "Angle of Polarisation"), 0);

  // Edge cation at z = 1/4: four points of 0.5, dipole 2 x (0,0,-1/4) x 4 A.
  load("cube_edge.klf");
  const Transcript edge = Drive("\n", [] { Ionic_Polarisation(); });
  EXPECT_EQ(Count(edge.screen, "  Qeff=  0.50000\n"), 4);
  // Q+ lies 0.25 x 4 A = 1 A below Q-, so the moment of 2 e A points along -c, at 180 degrees to c
  // and 90 to a and b. In coulomb metre it is 2 x 1.602E-29 = 0.3204E-28, and the polarisation is
  // 1602.1765 x 2 / 64 = 50.068.
  const char* lines[] = {
      " => Geometric centre of Q+ (fract. coordinates)       :(  0.5000  0.5000  0.2500 )",
      " => Distance between  Q+  and  Q- (Angstrom)          :   1.0000",
      " => Ionic Dipolar Moment/UnitCell  (Coulomb.Metre)    :   0.3204E-28",
      " => Ionic Dipolar Moment/UnitCell  (electron.Angstrom):   2.0000",
      " => Cartesian Dipolar Moment vector(electron.Angstrom):(  0.0000  0.0000 -2.0000 )",
      " => Ionic Polarization/UnitVolume  (uCoulomb/cm^2)    :  50.0680",
      " => Angle of Polarisation vector with a-axis          :   90.0 degrees",
      " => Angle of Polarisation vector with b-axis          :   90.0 degrees",
      " => Angle of Polarisation vector with c-axis          :  180.0 degrees"};
  for (const char* l : lines) {
    EXPECT_EQ(Count(edge.screen, std::string(l) + "\n"), 1) << l;
    EXPECT_EQ(Count(edge.log, std::string(l) + "\n"), 1) << l;
  }
}

TEST(TabulixAtomistics, PolarisationWithTwoCationCharges) {
  // +1 at z = 0.2, +3 at z = 0.6, -4 at z = 0.4 (x = y = 1/2, 4 A cube):
  // sum q z c = (0.2 + 1.8 - 1.6) x 4 A = 1.6 e A along +c; the charge
  // centres z+ = (0.2 + 1.8) / 4 = 0.5, z- = 0.4, 0.4 A apart;
  // P = 1602.1765 x 1.6 / 64 = 40.0544.
  load("two_cations.klf");
  const Transcript t = Drive("\n", [] { Ionic_Polarisation(); });
  // The unequal charges show that the centre is weighted by charge: the plain mean of the cation
  // heights, (0.2 + 0.6) / 2 = 0.4, would fall on Q- and give no dipole at all.
  for (const char* l : {" => Geometric centre of Q+ (fract. coordinates)       :(  0.5000  0.5000  0.5000 )",
                        " => Geometric centre of Q- (fract. coordinates)       :(  0.5000  0.5000  0.4000 )",
                        " => Distance between  Q+  and  Q- (Angstrom)          :   0.4000",
                        " => Cartesian Dipolar Moment vector(electron.Angstrom):(  0.0000  0.0000  1.6000 )",
                        " => Ionic Polarization/UnitVolume  (uCoulomb/cm^2)    :  40.0544",
                        " => Angle of Polarisation vector with c-axis          :    0.0 degrees"})
    EXPECT_EQ(Count(t.screen, std::string(l) + "\n"), 1) << l;
}

TEST(TabulixAtomistics, PolarisationRefusals) {
  Structure_Loaded = false;
  const Transcript nothing = Drive("\n", [] { Ionic_Polarisation(); });
  EXPECT_EQ(Count(nothing.screen, " => A CIF or KLF file must read before using this option! \n"), 1);
  EXPECT_EQ(nothing.log, "");
  load("uncharged.klf");
  const Transcript none = Drive("\n", [] { Ionic_Polarisation(); });
  EXPECT_EQ(Count(none.screen, " => Calculation of P impossible. No charges have been provided! \n"), 1);
  // Without any charges the option stops before it writes to the log, so not even a heading may
  // appear there.
  EXPECT_EQ(none.log, "");
  // Only positive charges: no negative centre.
  load("small_charge.klf");
  const Transcript one_sign = Drive("\n", [] { Ionic_Polarisation(); });
  EXPECT_EQ(Count(one_sign.screen, " => Calculation of P impossible: the cell needs both positive and negative charges! \n"), 1);
  EXPECT_EQ(Count(one_sign.screen, "Ionic Polarization"), 0);
  // A charged structure afterwards runs.
  load("cube_edge.klf");
  // A refusal must leave nothing behind that blocks or alters the next run; the value is the one
  // found for this fixture before.
  EXPECT_EQ(Count(Drive("\n", [] { Ionic_Polarisation(); }).screen, "  50.0680\n"), 1);
}

TEST(TabulixAtomistics, AngleOfZeroVector) {
  const Transcript t = Drive("\n", [] {
    // The cosine is 1 / (1 x sqrt 2) = 0.7071, which is 45 degrees. The second vector is not of
    // unit length, so this also checks that the lengths are divided out.
    EXPECT_FLOAT_EQ(Angle_Two_Vectors(korv::Vec3f{{1, 0, 0}}, korv::Vec3f{{1, 1, 0}}), 45.0f);
    Angle_Two_Vectors(korv::Vec3f{}, korv::Vec3f{{1, 0, 0}});
  });
  EXPECT_EQ(Count(t.screen, " -> One of the directions is [0 0 0] ... retry!\n"), 1);
}

}  // namespace tabulix_atomistics_test

}  // namespace tabulix
