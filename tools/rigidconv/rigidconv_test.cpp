// rigidconv: file names, the frame of three points, the rigid-body blocks of
// benzene checked against its geometry, and the molecules that get no
// blocks (no cell, points on a line, a failed form).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "korv_test_fifo.h"
#include "korv_test_files.h"
#include "korv_test_hostile.h"
#include "korv_test_programs.h"
#include "rigidconv_program.h"

namespace rigidconv {
namespace rigidconv_test {

namespace fs = std::filesystem;
constexpr int rigid_screen = 31, rigid_out = 32;

// The lines of a block: from its title to the next blank line after the
// headings' atoms.
std::vector<std::string> rigid_block(const std::vector<std::string>& lines, const std::string& title) {
  std::vector<std::string> block;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != title) continue;
    for (size_t j = i + 4; j < lines.size() && !lines[j].empty(); ++j) block.push_back(lines[j]);
    break;
  }
  return block;
}

double rigid_number(const std::string& line, size_t from, size_t to) {
  return std::strtod(line.substr(from - 1, to - from + 1).c_str(), nullptr);
}

struct Rigid_Run {
  std::string screen, output;
  std::vector<std::string> lines;
};

Rigid_Run rigid_convert(const std::vector<std::string>& input) {
  Rigid_Run r;
  korv::io::open_unit_memory(rigid_screen);
  korv::io::open_unit_memory(rigid_out);
  Input_Data d = Read_Input_Lines(input, rigid_screen);
  Convert_Molecules(rigid_out, d.molecules, d.cell, d.cell_given, rigid_screen);
  r.screen = korv::io::memory_contents(rigid_screen);
  r.output = korv::io::memory_contents(rigid_out);
  korv::io::close_unit(rigid_screen);
  korv::io::close_unit(rigid_out);
  r.lines = korv::test::split_lines(r.output);
  return r;
}

TEST(RigidconvNames, FromTheCommandLineOrThePrompts) {
  struct Case {
    std::vector<std::string> args;
    std::string input, output;
  };
  const Case cases[] = {
      {{"benzene"}, "benzene.klf", "benzene.tpcr"},
      {{"benzene.klf", "out"}, "benzene.klf", "out.tpcr"},
      {{"benzene.klf", "out.txt"}, "benzene.klf", "out.tpcr"},
      // The first dot anywhere counts, a folder's included: the input is
      // taken as typed and the output cut at that dot.
      {{"my.jobs/benzene"}, "my.jobs/benzene", "my.tpcr"},
      {{"my.jobs/benzene.klf", "my.out/res"}, "my.jobs/benzene.klf", "my.tpcr"},
      {{"my.jobs\\benzene"}, "my.jobs\\benzene", "my.tpcr"},
      {{"run 1.v2/Müller.cell.klf"}, "run 1.v2/Müller.cell.klf", "run 1.tpcr"},
      {{"jobs/Müller.cell.klf"}, "jobs/Müller.cell.klf", "jobs/Müller.tpcr"},
      // Names longer than 150 characters are taken whole.
      {{std::string(160, 'd') + "/benzene"}, std::string(160, 'd') + "/benzene.klf",
       std::string(160, 'd') + "/benzene.tpcr"},
      {{"b.klf", std::string(200, 'o') + ".txt"}, "b.klf", std::string(200, 'o') + ".tpcr"},
      // Only trailing blanks go: leading ones belong to the name.
      {{" lead"}, " lead.klf", " lead.tpcr"},
      {{"benzene  ", "  out  "}, "benzene.klf", "  out.tpcr"},
      {{"  b.klf ", " o.txt"}, "  b.klf", " o.tpcr"},
  };
  std::istringstream none;
  korv::io::open_unit_memory(rigid_screen);
  for (const Case& c : cases) {
    const File_Names f = Get_File_Names(c.args, none, rigid_screen);
    EXPECT_FALSE(f.error);
    EXPECT_EQ(f.input, c.input);
    EXPECT_EQ(f.output, c.output);
  }
  EXPECT_TRUE(Get_File_Names({"a", "b", "c"}, none, rigid_screen).error);
  std::istringstream typed("mol\n\n");
  const File_Names f = Get_File_Names({}, typed, rigid_screen);
  EXPECT_EQ(f.output, "mol.tpcr");
  EXPECT_NE(korv::io::memory_contents(rigid_screen).find(" =>  Input Data File (.klf ):  => Output Data File (.tpcr): "),
            std::string::npos);
  // the names are typed after the prompts: no line end of the program's own
  const std::string said = korv::io::memory_contents(rigid_screen);
  EXPECT_EQ(said.substr(said.size() - std::string(" => Output Data File (.tpcr): ").size()), " => Output Data File (.tpcr): ")
      << said;
  std::istringstream blank("\n\n");
  EXPECT_TRUE(Get_File_Names({}, blank, rigid_screen).error);
  korv::io::close_unit(rigid_screen);
}

TEST(RigidconvFrame, ThreePointsGiveTheFrameAndItsAngles) {
  // z from P3 to P1 = a, x towards P2 = b: the frame axes are (0,1,0),
  // (0,0,1), (1,0,0) and its angles (0, 90, 90).
  const Rigid_Run r = rigid_convert({"CELL 5 5 5 90 90 90", "MOLE 3 three fractional", "C1 C 0.1 0.2 0.3",
                                     "C2 C 0.3 0.2 0.3", "C3 C 0.3 0.4 0.3", "xyz_frame 0.1 0 0, 0 0.1 0, 0 0 0"});
  ASSERT_NE(r.output.find(" => INPUT MOLECULE # 1"), std::string::npos) << r.output;
  size_t at = 0;
  while (at < r.lines.size() && r.lines[at].rfind(" => Euler Matrix", 0) != 0) ++at;
  ASSERT_LT(at + 3, r.lines.size());
  const double expected[3][3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};  // rows of the frame matrix
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      EXPECT_NEAR(rigid_number(r.lines[at + 1 + i], 11 + 10 * j, 20 + 10 * j), expected[i][j], 1e-5) << r.lines[at + 1 + i];
  // The blocks carry theta = 90 and phi = 0 on the first atom, chi = 90.
  const std::vector<std::string> sph = rigid_block(r.lines, " => Spherical internal coordinates r,the,phi");
  ASSERT_GE(sph.size(), 4u) << r.output;
  EXPECT_NEAR(rigid_number(sph[0], 66, 74), 90.0, 1e-3);
  EXPECT_NEAR(rigid_number(sph[0], 75, 83), 0.0, 1e-3);
  EXPECT_NEAR(rigid_number(sph[2], 57, 65), 90.0, 1e-3);
  EXPECT_EQ(r.screen.find("ERROR"), std::string::npos) << r.screen;
}

TEST(RigidconvProgram, BenzeneBlocksFollowItsGeometry) {
  korv::test::Scratch_Dir dir("rigidconv_benzene");
  fs::copy_file(fs::path(RIGIDCONV_EXAMPLES) / "benzene.klf", dir.path / "benzene.klf");
  const korv::test::Program_Run run = korv::test::run_program(RIGIDCONV_EXE, {"benzene"}, dir.path);
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string& screen = run.output;
  EXPECT_NE(screen.find(" => Number of molecules read:  1"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" => Program finished ... see output file: benzene.tpcr"), std::string::npos) << screen;
  const std::vector<std::string> lines = korv::test::read_lines((dir.path / "benzene.tpcr").string());
  // Spherical: every carbon 1.39 A and every hydrogen 2.48 A from the
  // centre, all in the plane normal to z (theta 90); C1 lies on x (phi 0).
  const std::vector<std::string> sph = rigid_block(lines, " => Spherical internal coordinates r,the,phi");
  ASSERT_EQ(sph.size(), 48u);
  for (int a = 0; a < 12; ++a) {
    const std::string& c = sph[static_cast<size_t>(4 * a + 2)];
    EXPECT_NEAR(rigid_number(c, 3, 11), a < 6 ? 1.39 : 2.48, 2e-4) << c;
    EXPECT_NEAR(rigid_number(c, 12, 20), 90.0, 0.01) << c;
    EXPECT_NEAR(std::fmod(rigid_number(c, 21, 29) + 360.0, 360.0), std::fmod(60.0 * (a % 6), 360.0), 0.02) << c;
  }
  // Cartesian: z 0 for all, C1 at (1.39, 0, 0), C2 at (0.695, 1.2038, 0).
  const std::vector<std::string> car = rigid_block(lines, " => Cartesian internal coordinates xc,yc,zc");
  ASSERT_EQ(car.size(), 48u);
  for (int a = 0; a < 12; ++a) EXPECT_NEAR(rigid_number(car[static_cast<size_t>(4 * a + 2)], 21, 29), 0.0, 2e-3);
  EXPECT_NEAR(rigid_number(car[2], 3, 11), 1.39, 2e-4);
  EXPECT_NEAR(rigid_number(car[6], 3, 11), 0.695, 2e-4);
  EXPECT_NEAR(rigid_number(car[6], 12, 20), 1.2038, 2e-3);
  // First atom's line 3: the centre (0.5, 0.5, 0.5), DEG 1, KIND 1.
  EXPECT_NEAR(rigid_number(car[2], 30, 38), 0.5, 1e-5);
  EXPECT_EQ(car[2].substr(74, 12), "     1     1");
  // Z-matrix: C2 1.39 A from C1; C3's bond angle 120 degrees.
  const std::vector<std::string> zm = rigid_block(lines, " => Z-matrix type: distance - bond angle - torsion angle");
  ASSERT_EQ(zm.size(), 48u);
  EXPECT_NEAR(rigid_number(zm[6], 3, 11), 1.39, 2e-4);
  EXPECT_NEAR(rigid_number(zm[10], 12, 20), 120.0, 0.02);
  EXPECT_EQ(zm[0].substr(56, 9), "  4.00000");
  EXPECT_EQ(zm[4].substr(64, 12), "   1   0   0") << zm[4];
  EXPECT_EQ(zm[4].substr(76, 10), "         0");
  // A planar molecule has every torsion angle 0 or 180 degrees, within the
  // some 0.03 degrees a single-precision arc cosine loses near 0 and 180;
  // the ring's own (C4, C5, C6 on the three carbons before them) are 0.
  for (int a = 3; a < 12; ++a) {
    const double t = std::fabs(rigid_number(zm[static_cast<size_t>(4 * a + 2)], 21, 29));
    EXPECT_TRUE(t < 0.03 || std::fabs(t - 180.0) < 0.03) << zm[static_cast<size_t>(4 * a + 2)];
    if (a < 6) {
      EXPECT_LT(t, 0.02) << a;
    }
  }
}

// The cell and the frame lines are read in free format: their six and nine
// numbers, whatever follows them on the line (a comment), with commas or
// blanks between them; a line whose first numbers do not read is skipped.
// The banner heads the file and the screen: dashes, title, dashes, the
// version line (the authors' initials and laboratory, then the date, in
// parentheses after 18 blanks) and 18 blanks.
TEST(RigidconvProgram, BannerHeadsTheFileAndTheScreen) {
  korv::test::Scratch_Dir dir("rigidconv_banner");
  fs::copy_file(fs::path(RIGIDCONV_EXAMPLES) / "benzene.klf", dir.path / "benzene.klf");
  const korv::test::Program_Run run = korv::test::run_program(RIGIDCONV_EXE, {"benzene"}, dir.path);
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string dashes = "  " + std::string(70, '-');
  const std::string title = "  PROGRAM Rigidconv: Conversion of molecules to rigid bodies for Pravelin";
  const std::regex version(R"( {18}\([A-Z]{2,4}-[A-Z]{3}, (January|February|March|April|May|June|July|August|September|October|November|December) [0-9]{4}\))");
  auto expect_banner = [&](const std::vector<std::string>& l, size_t from) {
    ASSERT_GE(l.size(), from + 5);
    EXPECT_EQ(l[from], dashes);
    EXPECT_EQ(l[from + 1], title);
    EXPECT_EQ(l[from + 2], dashes);
    EXPECT_TRUE(std::regex_match(l[from + 3], version)) << l[from + 3];
    EXPECT_EQ(l[from + 4], std::string(18, ' '));
  };
  const std::vector<std::string> file = korv::test::read_lines((dir.path / "benzene.tpcr").string());
  expect_banner(file, 0);
  ASSERT_GE(file.size(), 6u);
  EXPECT_EQ(file[5], "  Information about the unit cell and reference frames: ");
  const std::vector<std::string> screen = korv::test::split_lines(run.output);
  const auto at = std::find(screen.begin(), screen.end(), dashes);
  ASSERT_NE(at, screen.end()) << run.output;
  expect_banner(screen, static_cast<size_t>(at - screen.begin()));
}

TEST(RigidconvProgram, CellAndFrameLinesReadTheirNumbersOnly) {
  const std::vector<std::string> molecule = {"MOLE 2 pair Fractional", "A1 C 0.50 0.50 0.50 0 0 0 1.0 1.0",
                                             "A2 C 0.60 0.50 0.50 0 0 0 1.0 1.0"};
  const struct {
    const char *cell, *frame;
    bool cell_given, frame_given;
  } cases[] = {
      {"CELL 10 10 10 90 90 90 ! cubic", "XYZ_FRAME 0.5 0.5 0.6 0.6 0.5 0.5 0.5 0.5 0.5 ! P1 P2 P3", true, true},
      {"  cell 10,10,10,90,90,90", "  xyz_frame 0.5,0.5,0.6, 0.6,0.5,0.5, 0.5,0.5,0.5", true, true},
      {"CELL 10.0d0 10 1.0D1 90 90 90", "xyz_frame 0.5d0 0.5 0.6 6.0d-1 0.5 0.5 0.5 0.5 0.5", true, true},
      {"CELL 3*10 3*90", "xyz_frame 2*0.5 0.6 0.6 5*0.5", true, true},
      {"CELL 10 10 10 90 90", "XYZ_FRAME 0.5 0.5 0.6 0.6 0.5 0.5 0.5 0.5", false, false},
      {"CELL 10 ten 10 90 90 90", "XYZ_FRAME 0.5 0.5 0.6 0.6 x 0.5 0.5 0.5 0.5", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    std::vector<std::string> input = {c.cell};
    input.insert(input.end(), molecule.begin(), molecule.end());
    input.push_back(c.frame);
    korv::io::open_unit_memory(rigid_screen);
    const Input_Data d = Read_Input_Lines(input, rigid_screen);
    korv::io::close_unit(rigid_screen);
    ASSERT_EQ(d.molecules.size(), 1u);
    EXPECT_EQ(d.cell_given, c.cell_given);
    if (c.cell_given) {
      EXPECT_NEAR(d.cell.cell_vol, 1000.0, 1e-2);
    }
    EXPECT_EQ(d.molecules[0].frame_given, c.frame_given);
    if (c.frame_given) {
      EXPECT_FLOAT_EQ(d.molecules[0].P1(3), 0.6f);
      EXPECT_FLOAT_EQ(d.molecules[0].P2(1), 0.6f);
      EXPECT_FLOAT_EQ(d.molecules[0].P3(2), 0.5f);
    }
  }
}

TEST(RigidconvProgram, MoleculesThatGetNoBlocks) {
  // No cell: the frame cannot be built.
  Rigid_Run r = rigid_convert({"MOLE 2 m zmatrix", "A1 C", "A2 C 1.5", "xyz_frame 1 0 0 0 1 0 0 0 0"});
  EXPECT_NE(r.screen.find(" => The frame of molecule #1 cannot be built: no cell was given"), std::string::npos)
      << r.screen;
  EXPECT_EQ(r.output.find("internal coordinates"), std::string::npos);
  EXPECT_EQ(r.output.find("nan"), std::string::npos);
  // Points on one line.
  r = rigid_convert({"CELL 5 5 5 90 90 90", "MOLE 1 m fractional", "C1 C 0 0 0", "xyz_frame 0.2 0 0 0.4 0 0 0 0 0"});
  EXPECT_NE(r.screen.find("the points P1, P2, P3 are coincident or on one line"), std::string::npos) << r.screen;
  EXPECT_EQ(r.output.find("internal coordinates"), std::string::npos);
  // A Cartesian molecule whose first atom is not at the origin: no Z-matrix
  // without a cell, the other two blocks stay; the next molecule is clean.
  r = rigid_convert({"CELL 5 5 5 90 90 90", "MOLE 2 first cartesian", "C1 C 1 0 0", "C2 C 2 0 0",
                     "xyz_frame 0.2 0 0 0 0.2 0 0 0 0", "MOLE 3 second fractional", "O1 O 0.1 0.1 0.1",
                     "H1 H 0.3 0.1 0.1", "H2 H 0.1 0.3 0.1", "xyz_frame 0.2 0 0 0 0.2 0 0 0 0"});
  EXPECT_NE(r.output.find(" => ERROR for Molecule # 1"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find(" => ERROR for Molecule # 2"), std::string::npos);
  size_t zblocks = 0, sblocks = 0;
  for (const std::string& l : r.lines) {
    zblocks += l == " => Z-matrix type: distance - bond angle - torsion angle";
    sblocks += l == " => Spherical internal coordinates r,the,phi";
  }
  EXPECT_EQ(sblocks, 2u);
  EXPECT_EQ(zblocks, 1u);
}

// A molecule without a frame whose conversions cannot be made (no cell for
// one that is no Z-matrix, a cell for one that is not fractional): the forms
// that failed are not reported (a record of no atoms whose name is zero
// bytes), the failures are said in the file and on the screen.
TEST(RigidconvProgram, MoleculesWithoutAFrameWhoseFormsFail) {
  const struct {
    const char* what;
    std::vector<std::string> input;
    std::vector<std::string> failures;  // empty: every form made
  } cases[] = {
      {"fractional, no cell",
       {"MOLE 2 m fractional", "C1 C 0.1 0.2 0.3", "C2 C 0.2 0.2 0.3"},
       {"Error in Zmatrix_to_Spherical: the input molecule is not in Zmatrix coordinates",
        "Error in Zmatrix_to_Cartesian: the input molecule is not a Z-matrix"}},
      {"cartesian, no cell",
       {"MOLE 2 m cartesian", "C1 C 0 0 0", "C2 C 1.5 0 0"},
       {"Error in Zmatrix_to_Spherical: the input molecule is not in Zmatrix coordinates",
        "Error in Zmatrix_to_Cartesian: the input molecule is not a Z-matrix"}},
      {"Z-matrix, a cell",
       {"CELL 5 5 5 90 90 90", "MOLE 2 m zmatrix", "A1 C", "A2 C 1.5"},
       {"Error in Fractional_to_Cartesian: the input molecule is not in fractional coordinates",
        "Error in Fractional_to_Zmatrix: the input molecule is not in Fractional coordinates"}},
      {"Z-matrix, no cell", {"MOLE 2 m zmatrix", "A1 C", "A2 C 1.5"}, {}},
  };
  for (const auto& c : cases) {
    korv::io::open_unit_memory(rigid_screen);
    korv::io::open_unit_memory(rigid_out);
    Input_Data d = Read_Input_Lines(c.input, rigid_screen);
    ASSERT_EQ(d.molecules.size(), 1u) << c.what;
    const bool converted = Convert_Molecules(rigid_out, d.molecules, d.cell, d.cell_given, rigid_screen);
    const std::string screen = korv::io::memory_contents(rigid_screen), output = korv::io::memory_contents(rigid_out);
    korv::io::close_unit(rigid_screen);
    korv::io::close_unit(rigid_out);
    EXPECT_EQ(output.find('\0'), std::string::npos) << c.what;
    EXPECT_EQ(output.find("Number of atoms:   0"), std::string::npos) << c.what << "\n" << output;
    EXPECT_NE(output.find(" =>  MOLECULE of name :  m"), std::string::npos) << c.what << "\n" << output;
    EXPECT_EQ(converted, c.failures.empty()) << c.what;
    if (c.failures.empty()) {
      EXPECT_EQ(output.find(" => ERROR for Molecule #"), std::string::npos) << c.what << "\n" << output;
      EXPECT_NE(output.find("CARTESIAN"), std::string::npos) << c.what << "\n" << output;
      continue;
    }
    std::string said = "\n => ERROR for Molecule # 1\n", shown = said;
    for (const std::string& f : c.failures) said += "   " + f + "\n", shown += "    " + f + "\n";
    EXPECT_NE(output.find(said + "\n"), std::string::npos) << c.what << "\n" << output;
    EXPECT_NE(screen.find(shown + "\n"), std::string::npos) << c.what << "\n" << screen;
  }
}

// A Z-matrix in a frame whose Cartesian form cannot be made (atom 4 on
// references that lie on one line): each conversion passes through it and
// fails, so the spherical and fractional forms are empty as well and are
// neither reported nor written as blocks; the Z-matrix form, the molecule
// itself, stays.
TEST(RigidconvProgram, AFrameWhoseConversionsAllFailWritesNoEmptyForm) {
  const Rigid_Run r = rigid_convert({"CELL 5 5 5 90 90 90", "MOLE 4 z zmatrix", "A1 C 0 0 0 0 0 0",
                                     "A2 C 1.5 0 0 1 0 0", "A3 C 1.5 180 0 2 1 0", "A4 C 1.5 109 120 3 2 1",
                                     "xyz_frame 0.2 0 0 0 0.2 0 0 0 0"});
  EXPECT_EQ(r.output.find('\0'), std::string::npos);
  EXPECT_EQ(r.output.find("Number of atoms:   0"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(" => ERROR for Molecule # 1\n   Error in Zmatrix_to_Cartesian: degenerate reference atoms"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find(" => Spherical internal coordinates r,the,phi"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find(" => Cartesian internal coordinates xc,yc,zc"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(" => Z-matrix type: distance - bond angle - torsion angle"), std::string::npos) << r.output;
}

// The screen lines of molecules without a frame are list-directed: a
// leading blank before the text, the number in a field of 12.
TEST(RigidconvProgram, ScreenLinesOfMoleculesWithoutAFrame) {
  Rigid_Run r = rigid_convert({"CELL 5 5 5 90 90 90", "MOLE 3 one fractional", "C1 C 0.1 0.2 0.3", "C2 C 0.3 0.2 0.3",
                               "C3 C 0.3 0.4 0.3", "MOLE 3 two fractional", "O1 O 0.3 0.2 0.1", "H1 H 0.5 0.2 0.1",
                               "H2 H 0.3 0.4 0.1"});
  std::vector<std::string> said = korv::test::split_lines(r.screen);
  EXPECT_EQ(said, (std::vector<std::string>{
                      "  => No XYZ_Frame instruction has been given for molecule #           1",
                      "  => Transformation to Z-matrix of molecule #           1",
                      "  => No XYZ_Frame instruction has been given for molecule #           2",
                      "  => Transformation to Z-matrix of molecule #           2"}));
  r = rigid_convert({"MOLE 2 m zmatrix", "A1 C", "A2 C 1.5"});
  said = korv::test::split_lines(r.screen);
  ASSERT_EQ(said.size(), 2u) << r.screen;
  EXPECT_EQ(said[1], "  => Transformation from Z-matrix to cartesian of molecule #           1");
}

// Starts that open no input, and outputs named like the input, write
// nothing: the folder, older results in it, is left byte for byte.
TEST(RigidconvProgram, StartsThatWriteNothing) {
  korv::test::Scratch_Dir dir("rigidconv_starts");
  fs::copy_file(fs::path(RIGIDCONV_EXAMPLES) / "benzene.klf", dir.path / "mol.tpcr");
  for (const char* f : {"nosuch.tpcr", "empty.tpcr", "--help.tpcr", ".tpcr"})
    korv::test::write_file((dir.path / f).string(), std::string("an older result: ") + f + "\n");
  korv::test::write_file((dir.path / "empty.klf").string(), "");
  fs::create_symlink("/dev/zero", dir.path / "endless.klf");  // an endless device as the input
  const std::vector<korv::test::Start_Case> cases = {
      {"no argument", {}, 1, "No molecule is loaded"},
      {"--help", {"--help"}, 0, "usage: rigidconv"},
      {"a missing input", {"nosuch"}, 1, "The input file nosuch.klf cannot be opened"},
      {"an endless device", {"endless"}, 1,
       "The input file endless.klf cannot be read: a device, not a regular file"},
      {"the input as output", {"mol.tpcr"}, 1, "mol.tpcr is named like the input file: refused, nothing written"},
      {"the output given as the input", {"mol.tpcr", "mol"}, 1, "is named like the input file"},
  };
  korv::test::expect_starts_keep_folder(RIGIDCONV_EXE, cases, dir.path);
}

// Once the input is open the output is created or emptied: inputs that
// hold no molecule leave an empty output in place of an older one, after
// the molecule reader's message (a file of no line included).
TEST(RigidconvProgram, InputsWithoutMoleculesLeaveAnEmptyOutput) {
  korv::test::Scratch_Dir dir("rigidconv_empty");
  const struct {
    const char *input, *said;
  } cases[] = {
      {"", "Not found Molecule"},
      {"TITLE no molecule\nCELL 10 10 10 90 90 90\n", "Not found Molecule"},
      {"MOLE\n", "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    korv::test::write_file((dir.path / "none.klf").string(), c.input);
    korv::test::write_file((dir.path / "none.tpcr").string(), "an older result\n");
    const korv::test::Program_Run r = korv::test::run_program(RIGIDCONV_EXE, {"none"}, dir.path);
    EXPECT_EQ(r.status, 1) << r.output;
    const size_t said = r.output.find("  Error in read_molecule: " + std::string(c.said) + "\n");
    EXPECT_NE(said, std::string::npos) << r.output;
    const size_t stop = r.output.find("  => No molecule is loaded!... program interrupted!");
    EXPECT_NE(stop, std::string::npos) << r.output;
    EXPECT_GT(stop, said) << r.output;
    ASSERT_TRUE(fs::exists(dir.path / "none.tpcr"));
    EXPECT_EQ(korv::test::read_file((dir.path / "none.tpcr").string()), "");
  }
}

// Inputs that are no regular files (a FIFO, a folder, an endless device):
// refused with their names, the FIFO never opened, nothing written.
TEST(RigidconvProgram, InputsThatAreNoFilesAreRefused) {
  const korv::test::Scratch_Dir dir("rigidconv_not_files");
  korv::test::expect_not_files_refused(RIGIDCONV_EXE, dir.path, ".klf",
                                       [](const std::string& name) { return std::vector<std::string>{name}; });
}

// Values that the blocks' fields cannot hold are written whole, so that
// the control file they go into reads them back: a coordinate of
// 123456.5 in its F9.5 field, and a cell edge of 3e9 A, which puts C1
// r = 0.139 * 3e9 = 4.17e8 A from the frame's origin.
TEST(RigidconvProgram, ValuesBeyondTheirFieldsAreWrittenWhole) {
  const std::string klf = korv::test::read_file((fs::path(RIGIDCONV_EXAMPLES) / "benzene.klf").string());
  const struct {
    const char* what;
    const char* from;
    const char* to;
    const char* title;  // of the block
    size_t row;         // of its first atom's four
    std::string line;   // the start of that row
  } cases[] = {
      {"a coordinate of 123456.5", "C1     C    0.63900", "C1     C    123456.5",
       " => Spherical internal coordinates r,the,phi", 0, "C1   C     123456.50000  0.50000  0.50000  1.50000"},
      {"a cell edge of 3e9", "CELL   10.0", "CELL   3e9", " => Spherical internal coordinates r,the,phi", 2,
       "  417000000.00000   90.000    0.000  0.50000"},
      {"a cell edge of 3e9", "CELL   10.0", "CELL   3e9", " => Cartesian internal coordinates xc,yc,zc", 2,
       "  417000000.00000    0.000    0.000  0.50000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    korv::test::Scratch_Dir dir("rigidconv_fields");
    std::string job = klf;
    ASSERT_NE(job.find(c.from), std::string::npos);
    job.replace(job.find(c.from), std::string(c.from).size(), c.to);
    korv::test::write_file((dir.path / "benzene.klf").string(), job);
    const korv::test::Program_Run r = korv::test::run_program(RIGIDCONV_EXE, {"benzene"}, dir.path);
    EXPECT_NE(r.output.find(" => Program finished ... see output file: benzene.tpcr"), std::string::npos) << r.output;
    const std::vector<std::string> block =
        rigid_block(korv::test::read_lines((dir.path / "benzene.tpcr").string()), c.title);
    ASSERT_GT(block.size(), c.row) << r.output;
    EXPECT_EQ(block[c.row].substr(0, c.line.size()), c.line);
    for (const std::string& l : block) EXPECT_EQ(l.find('*'), std::string::npos) << l;
  }
}

// A coordinate, B or occupancy beyond a float (1e39 reads as Infinity, which
// gave a centre of NaN; a B of 1e308 was written as Infinity) is refused
// naming the molecule: status 1, the output left empty.
TEST(RigidconvProgram, CoordinatesThatAreNoNumberAreRefused) {
  const std::string klf = korv::test::read_file((fs::path(RIGIDCONV_EXAMPLES) / "benzene.klf").string());
  const struct {
    const char *from, *to, *what;
  } cases[] = {
      {"C4     C    0.36100  0.50000  0.50000", "C4     C    0.36100  0.50000  1e39", "a coordinate"},
      {"C4     C    0.36100  0.50000  0.50000", "C4     C    0.36100  0.50000  -1e39", "a coordinate"},
      {"C6     C    0.56950  0.37962  0.50000   0 0 0   1.5  1.0", "C6     C    0.56950  0.37962  0.50000   0 0 0   1e308  1.0",
       "a B or an occupancy"},
      {"H6     H    0.62400  0.28523  0.50000   0 0 0   3.0  1.0", "H6     H    0.62400  0.28523  0.50000   0 0 0   3.0  -1e39",
       "a B or an occupancy"},
  };
  for (const auto& c : cases) {
    korv::test::Scratch_Dir dir("rigidconv_infinite");
    std::string job = klf;
    ASSERT_NE(job.find(c.from), std::string::npos);
    job.replace(job.find(c.from), std::string(c.from).size(), c.to);
    korv::test::write_file((dir.path / "benzene.klf").string(), job);
    korv::test::write_file((dir.path / "benzene.tpcr").string(), "an older result\n");
    const korv::test::Program_Run r = korv::test::run_program(RIGIDCONV_EXE, {"benzene"}, dir.path);
    EXPECT_EQ(r.status, 1) << c.to << "\n" << r.output;
    EXPECT_NE(r.output.find(std::string(c.what) + " of Benzene is not a finite number"), std::string::npos) << r.output;
    EXPECT_EQ(korv::test::read_file((dir.path / "benzene.tpcr").string()), "") << c.to;
    EXPECT_EQ(korv::test::read_file((dir.path / "benzene.klf").string()), job) << c.to;
  }
}

// Lines that do not read: an atom line cut short ("H6" alone at the end of
// the file once read as an atom at 0, 0, 0) is refused with the line,
// status 1, the older result emptied.  A conversion
// that fails (a Cartesian molecule whose first atom is off the origin has
// no Z-matrix) leaves that form out and ends with status 1.
TEST(RigidconvProgram, LinesThatDoNotReadAreRefused) {
  const std::string klf = korv::test::read_file((fs::path(RIGIDCONV_EXAMPLES) / "benzene.klf").string());
  const std::string h6 = "H6     H    0.62400  0.28523  0.50000   0 0 0   3.0  1.0\n";
  const std::string frame = "XYZ_FRAME  0.5 0.5 0.6   0.639 0.5 0.5   0.5 0.5 0.5\n";
  ASSERT_NE(klf.find(h6 + frame), std::string::npos);
  const std::string cut = klf.substr(0, klf.find(h6)) + "H6  ";
  const std::string two_coordinates = korv::test::replaced_once(
      klf, "C2     C    0.56950  0.62038  0.50000   0 0 0   1.5  1.0", "C2     C    0.56950  0.62038");
  const struct {
    const char* what;
    std::string job;
    const char* said;
  } cases[] = {
      {"an atom line cut at the end", cut, "line 19 (\"H6\") holds fewer coordinates than its atom of Benzene needs"},
      {"an atom line of two coordinates", two_coordinates, "line 9 (\"C2     C    0.56950  0.62038\") holds fewer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    korv::test::Scratch_Dir dir("rigidconv_lines");
    korv::test::write_file((dir.path / "benzene.klf").string(), c.job);
    korv::test::write_file((dir.path / "benzene.tpcr").string(), "an older result\n");
    const korv::test::Program_Run r = korv::test::run_program(RIGIDCONV_EXE, {"benzene"}, dir.path);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Program finished"), std::string::npos) << r.output;
    EXPECT_EQ(korv::test::read_file((dir.path / "benzene.tpcr").string()), "");  // emptied at the start
  }
  korv::test::Scratch_Dir dir("rigidconv_failed_form");
  korv::test::write_file((dir.path / "off.klf").string(),
                         "CELL 5 5 5 90 90 90\nMOLE 2 first cartesian\nC1 C 1 0 0\nC2 C 2 0 0\n"
                         "xyz_frame 0.2 0 0 0 0.2 0 0 0 0\n");
  const korv::test::Program_Run r = korv::test::run_program(RIGIDCONV_EXE, {"off"}, dir.path);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find(" => ERROR for Molecule # 1"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(" => Program finished ... see output file: off.tpcr (a conversion failed, see above)"),
            std::string::npos)
      << r.output;
  EXPECT_NE(korv::test::read_file((dir.path / "off.tpcr").string()).find(" => ERROR for Molecule # 1"),
            std::string::npos);
}

// A molecule that does not read (an atom line cut short) ends the
// molecules there: those read before it are converted.
TEST(RigidconvProgram, AMoleculeThatDoesNotReadKeepsThoseBeforeIt) {
  const std::string klf = korv::test::read_file((fs::path(RIGIDCONV_EXAMPLES) / "benzene.klf").string());
  const std::string h6 = "H6     H    0.62400  0.28523  0.50000   0 0 0   3.0  1.0\n";
  const std::string frame = "XYZ_FRAME  0.5 0.5 0.6   0.639 0.5 0.5   0.5 0.5 0.5\n";
  ASSERT_NE(klf.find("MOLE"), std::string::npos);
  const std::string second =
      korv::test::replaced_once(klf.substr(klf.find("MOLE")), "Benzene  Fractional", "Second  Fractional");
  ASSERT_NE(second.find(h6 + frame), std::string::npos);
  const std::string cut_second = klf + second.substr(0, second.find(h6)) + "H6  ";
  const struct {
    const char* what;
    std::string job;
    const char* said;  // on the screen ("" nothing said)
    int status;
    int molecules;  // converted
  } cases[] = {
      {"the second's last atom line cut", cut_second,
       "line 33 (\"H6\") holds fewer coordinates than its atom of Second needs", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    korv::test::Scratch_Dir dir("rigidconv_second");
    korv::test::write_file((dir.path / "benzene.klf").string(), c.job);
    const korv::test::Program_Run r = korv::test::run_program(RIGIDCONV_EXE, {"benzene"}, dir.path);
    EXPECT_EQ(r.status, c.status) << r.output;
    if (*c.said) {
      EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
    }
    const std::string tpcr = korv::test::read_file((dir.path / "benzene.tpcr").string());
    if (c.molecules == 0) {
      EXPECT_NE(r.output.find(" => No molecule is loaded!... program interrupted!"), std::string::npos) << r.output;
      EXPECT_EQ(tpcr, "");
      continue;
    }
    EXPECT_NE(r.output.find(" => Number of molecules read:  1\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("        Name of molecule # 1: Benzene\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Second"), r.output.rfind("Second needs")) << r.output;  // not converted
    EXPECT_NE(r.output.find(" => Program finished ... see output file: benzene.tpcr\n"), std::string::npos)
        << r.output;
    // The first molecule's three blocks are written.
    for (const char* title : {" => Spherical internal coordinates r,the,phi", " => Cartesian internal coordinates xc,yc,zc"})
      EXPECT_FALSE(rigid_block(korv::test::split_lines(tpcr), title).empty()) << title << "\n" << tpcr;
  }
}

// A NUL byte is text like any other: in a line the program does not read
// (the title, a comment) it changes nothing; in an atom line the molecule
// is read by its fields, and neither it nor the file is refused.
TEST(RigidconvProgram, NulByteIsReadLikeAnyOtherCharacter) {
  const std::string klf = korv::test::read_file((fs::path(RIGIDCONV_EXAMPLES) / "benzene.klf").string());
  korv::test::Scratch_Dir clean_dir("rigidconv_nul_clean");
  korv::test::write_file((clean_dir.path / "benzene.klf").string(), klf);
  ASSERT_EQ(korv::test::run_program(RIGIDCONV_EXE, {"benzene"}, clean_dir.path).status, 0);
  const std::string clean = korv::test::read_file((clean_dir.path / "benzene.tpcr").string());
  ASSERT_NE(klf.find("MOLE"), std::string::npos);
  const std::string second =
      korv::test::replaced_once(klf.substr(klf.find("MOLE")), "Benzene  Fractional", "Second  Fractional");
  using namespace std::string_literals;
  const struct {
    const char* what;
    std::string job, from, to;
    bool same;  // the result of the file without the NUL
  } cases[] = {
      {"the title", klf, "TITLE  Benzene", "TITLE  Ben\0zene"s, true},
      {"a comment", klf, "! Benzene (C-C", "! Ben\0zene (C-C"s, true},
      {"an atom line of the first molecule", klf + second, "C5     C    0.43050  0.37962  0.50000",
       "C5     C    0.43050  0.37962\0 0.50000"s, false},
      {"an atom line of the second molecule", klf + second, "C5     C    0.43050  0.37962  0.50000   0 0 0   1.5  1.0\nC6",
       "C5     C    0.43050  0.37962  0.50000   0 0 0   1.5  1.0\0\nC6"s, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string job = c.job;
    const size_t at = c.same || std::string(c.what).find("first") != std::string::npos ? job.find(c.from)
                                                                                       : job.rfind(c.from);
    ASSERT_NE(at, std::string::npos);
    job.replace(at, c.from.size(), c.to);
    ASSERT_NE(job.find('\0'), std::string::npos);
    korv::test::Scratch_Dir dir("rigidconv_nul");
    korv::test::write_file((dir.path / "benzene.klf").string(), job);
    const korv::test::Program_Run r = korv::test::run_program(RIGIDCONV_EXE, {"benzene"}, dir.path);
    EXPECT_EQ(r.output.find("NUL"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Error in read_molecule"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(" => Program finished ... see output file: benzene.tpcr"), std::string::npos) << r.output;
    if (c.same) {
      EXPECT_EQ(r.status, 0) << r.output;
      EXPECT_EQ(korv::test::read_file((dir.path / "benzene.tpcr").string()), clean);
      continue;
    }
    EXPECT_NE(r.output.find(" => Number of molecules read:  2\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("        Name of molecule # 2: Second\n"), std::string::npos) << r.output;
  }
}

// The output is emptied when the input is opened; a full disk, or a kill
// while the blocks are written, leaves it empty (or, killed, gives the
// complete new one).
TEST(RigidconvProgram, FailedWriteLeavesTheEmptiedResult) {
  korv::test::Scratch_Dir dir("rigidconv_fault");
  fs::copy_file(fs::path(RIGIDCONV_EXAMPLES) / "benzene.klf", dir.path / "benzene.klf");
  ASSERT_EQ(korv::test::run_program(RIGIDCONV_EXE, {"benzene"}, dir.path).status, 0);
  const std::string complete = korv::test::read_file((dir.path / "benzene.tpcr").string());
  const std::string older = "an older result\n";
  korv::test::write_file((dir.path / "benzene.tpcr").string(), older);
  korv::test::Program_Run r = korv::test::run_program(RIGIDCONV_EXE, {"benzene"}, dir.path, {korv::test::write_fault(1000)});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("benzene.tpcr could not be written"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Program finished"), std::string::npos) << r.output;
  EXPECT_EQ(korv::test::read_file((dir.path / "benzene.tpcr").string()), "");
  korv::test::write_file((dir.path / "benzene.tpcr").string(), older);
  r = korv::test::run_program(RIGIDCONV_EXE, {"benzene"}, dir.path, {korv::test::write_fault(1000, true)});
  EXPECT_NE(r.status, 0);
  const std::string after = korv::test::read_file((dir.path / "benzene.tpcr").string());
  EXPECT_TRUE(after.empty() || after == complete) << after;
}

}  // namespace rigidconv_test
}  // namespace rigidconv
