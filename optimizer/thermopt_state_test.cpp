/*
 * Checks Write_LVS through the files it leaves on disk and the globals it must not alter. The
 * fixture gives each test its own folder and a structure of one atom whose x is tied to refinable
 * parameter 1; the tests then pass a different value and compare lines, atom and parameter.
 */
#include "thermopt_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "korv_io_units.h"
#include "korv_refinement_codes_testing.h"

namespace thermopt {
namespace thermopt_state_test {

using namespace korv;

// A file that cannot be opened gives an empty list, the same as an empty file.
std::vector<std::string> read_all(const std::string& path) {
  std::vector<std::string> out;
  const int u = 45;
  if (io::open_unit(u, path, {io::FileStatus::Old, io::FileAction::Read}) != 0) return out;
  std::string line;
  while (io::read_line(u, line) == 0) out.push_back(line);
  io::close_unit(u);
  return out;
}

struct LvsFixture : testing::Test {
  std::filesystem::path dir;
  std::string file;
  void SetUp() override {
    // The test's name is part of the folder name, so tests of this fixture do not share files.
    dir = std::filesystem::temp_directory_path() /
          ("thermopt_lvs_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(dir);
    file = (dir / "quartz.lvs").string();
    // Clears the parameter table first, so that the parameter appended below is number 1, the
    // number x_code refers to.
    test::reset_refinement_codes();
    Opt_Cell.cell_len = Vec3f{{5.0f, 5.0f, 5.5f}};
    Opt_Cell.cell_ang = Vec3f{{90.0f, 90.0f, 120.0f}};
    Opt_SpaceGroup.HM_Symbol = fixed_text("P 32 2 1", 20);
    Opt_Atoms = test::atoms_at({{"O1", {{0.1f, 0.25f, 0.375f}}}});
    Opt_Atoms.atom(1).scatt_symbol = fixed_text("O", 4);
    Append_Refinable_Parameter(0.1f, "X_O1", 0.0f, 1.0f, 0.01f, 0, 1);
    Opt_Atoms.atom(1).x_code(1) = 1;
    Opt_Atoms.atom(1).x_mult(1) = 1.0f;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

// The configuration written is the one passed (a new best), applied to a
// copy: the atoms and the parameter values stay those of the last
// evaluation.
TEST_F(LvsFixture, WritesThePassedConfigurationFromACopy) {
  // Differs from the stored 0.1, so the file shows 0.12500 only if the passed state was applied.
  Array1<float> best{0.125f};
  Write_LVS(file + "  CONN Si O 0 2.0;POLY Si;BOX -1 2 -1 2 -1 2", best, 1.5f);
  const std::vector<std::string> expected = {
      "TITLE  LVS-file generated with Write_LVS",
      "SPACEG P 32 2 1",
      "CELL      5.00000     5.00000     5.50000  90.000  90.000 120.000",
      "BOX   -0.20  1.20   -0.20  1.20    -0.20  1.20 ",
      "Atom O1                  O        0.12500     0.25000     0.37500    None" + std::string(36, ' '),
      "  CONN Si O 0 2.0",
      "POLY Si",
      "BOX -1 2 -1 2 -1 2",
      "!"};
  EXPECT_EQ(read_all(file), expected);
  // These two fail if the passed value leaks into the shared atoms or is not taken back out of the
  // parameter table.
  EXPECT_FLOAT_EQ(Opt_Atoms.atom(1).x(1), 0.1f);
  EXPECT_FLOAT_EQ(Param_Value(1), 0.1f);
}

TEST_F(LvsFixture, LongPiecesCutAndAtMostTenKept) {
  Array1<float> best{0.5f};
  // Cut at 30 characters, this ends after the "C" of COLOUR; the two leading blanks count.
  std::string cmds = "  POLY Si O 1.2 2.0 EDGES ON COLOUR BLUE";  // 40 characters
  // Makes twelve pieces with the long one, 75 characters in all and so within the limit of 132.
  // Ten are kept: the long one and C1 to C9.
  for (int i = 1; i <= 11; ++i) cmds += ";C" + std::to_string(i);
  Write_LVS(file + cmds, best, 0.0f);
  auto lines = read_all(file);
  // Five lines come before the pieces (title, space group, cell, box, one atom) and one "!" after
  // them, so the pieces take indices 5 to 14. ASSERT stops the test here if the count is off,
  // before the indexing below.
  ASSERT_EQ(lines.size(), 5u + 10u + 1u);
  EXPECT_EQ(lines[5], "  POLY Si O 1.2 2.0 EDGES ON C");
  EXPECT_EQ(lines[14], "C9");
  EXPECT_EQ(lines[15], "!");
}

TEST_F(LvsFixture, UnopenableFileIsPassedOver) {
  Array1<float> best{0.5f};
  // The folder "missing" is never created, so the open fails after the state has been applied; the
  // parameter must be back at 0.1 all the same.
  Write_LVS((dir / "missing" / "x.lvs").string() + "  POLY Si", best, 0.0f);
  EXPECT_FALSE(io::file_exists((dir / "missing" / "x.lvs").string()));
  EXPECT_FLOAT_EQ(Param_Value(1), 0.1f);
}

}  // namespace thermopt_state_test

}  // namespace thermopt
