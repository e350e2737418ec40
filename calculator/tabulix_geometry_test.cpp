// The geometry menu: current cell and zone axis of two planes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "korv_crystal_metrics.h"
#include "tabulix_atomistics.h"
#include "tabulix_geometry.h"
#include "tabulix_test_console.h"

namespace tabulix {
namespace tabulix_geometry_test {

// Scripted answers are fed to the option and the text it writes is compared. The third case pins
// parallel planes, which give 0 0 0 and no error; the fourth pins commas and a leading blank as
// accepted input, with (1,2,3) x (3,2,1) = (2-6, 9-1, 2-6).
TEST(TabulixGeometry, ZoneAxisOfTwoPlanes) {
  // [uvw] = (h1 k1 l1) x (h2 k2 l2), by hand; not reduced, sign kept.
  struct Case {
    const char* first;
    const char* second;
    const char* result;
  } cases[] = {
      {"1 0 0", "0 1 0", "         1   0   0         0   1   0         0   0   1"},
      {"1 1 0", "1 -1 0", "         1   1   0         1  -1   0         0   0  -2"},
      {"2 0 0", "4 0 0", "         2   0   0         4   0   0         0   0   0"},
      {"1,2,3", " 3,2,1", "         1   2   3         3   2   1        -4   8  -4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    const Transcript t =
        Drive(std::string(c.first) + "\n" + c.second + "\n\n\n", [] { Zone_Axis_Two_Planes(); });
    EXPECT_NE(t.screen.find("     ==============    ==============     ============ \n" + std::string(c.result) + "\n"),
              std::string::npos);
    // The whole log is compared, not a part of it, so the second pass, ended by a blank answer,
    // must add nothing.
    EXPECT_EQ(t.log,
              " \n          Zone axis common to two planes\n    ===========================================\n \n"
              "\n    (Indices) Plane1  (Indices) Plane2    [Zone Axis]   \n"
              "     ==============    ==============     ============ \n" +
                  std::string(c.result) + "\n\n");
  }
}

// One line has too few numbers, the other a letter among them.
TEST(TabulixGeometry, ZoneAxisBadIndices) {
  for (const char* bad : {"1 0", "1 a 0"}) {
    SCOPED_TRACE(bad);
    const Transcript t = Drive(std::string(bad) + "\n\n\n", [] { Zone_Axis_Two_Planes(); });
    EXPECT_EQ(Count(t.screen, " -> Error in the indices ... retry!"), 1);
    // The prompt is counted twice: once for the refused line and once for the repeat, which the
    // blank line ends.
    EXPECT_EQ(Count(t.screen, "the  first plane"), 2);
    EXPECT_EQ(t.log, "");
  }
}

// Either letter case of A selects frame type 'A'; the other answers tried, a blank one included,
// end as 'C'. Blanks and commas both separate the parameters.
TEST(TabulixGeometry, CellEntry) {
  // Hexagonal 3, 3, 5 A, gamma 120: V = a^2 c sin(120) = 38.97114 A^3.
  struct Case {
    const char* frame;
    const char* line;
    char frame_type;
  } cases[] = {{"A", "3 3 5 90 90 120", 'A'}, {"a", "3,3,5,90,90,120", 'A'}, {"x", "3 3 5 90 90 120", 'C'},
               {"", "3 3 5 90 90 120", 'C'}, {"c", "3, 3, 5, 90, 90, 120", 'C'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Cell_Given is shared by all tests, so it is cleared for each case; otherwise the assertion
    // below could pass on an earlier cell.
    Cell_Given = false;
    const Transcript t =
        Drive(std::string("1\n") + c.frame + "\n" + c.line + "\n\n\n", [] { Cell_Menu(); });
    ASSERT_TRUE(Cell_Given);
    EXPECT_NEAR(Current_Cell.cell_vol, 9.0 * 5.0 * std::sqrt(3.0) / 2.0, 1e-3);
    EXPECT_FLOAT_EQ(Current_Cell.cell_ang(3), 120.0f);
    EXPECT_EQ(Current_Cell.frame_type, c.frame_type);
    // An empty log would be found in any screen text, so it has to be excluded before the search
    // below means anything.
    EXPECT_FALSE(t.log.empty());
    EXPECT_NE(t.screen.find(t.log), std::string::npos);  // the same report in the log
  }
}

// A refused entry must leave both the current cell and the log as they were. The third case parses
// well but fails as geometry, since 170 > 40 + 40.
TEST(TabulixGeometry, CellEntryRefusals) {
  korv::Cell_Type cube;
  korv::set_crystal_cell(korv::Vec3f{{4.0f, 4.0f, 4.0f}}, korv::Vec3f{{90.0f, 90.0f, 90.0f}}, cube);
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {{"3 3 5 90 90", " -> Error in the unit cell parameters ... retry!"},
               {"3 3 5 90 90 x", " -> Error in the unit cell parameters ... retry!"},
               // angles that close no cell: alpha > beta + gamma
               {"3 3 5 170 40 40", "Bad cell parameters"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Set again for each case, so a cell changed by one case cannot hide in the next.
    Current_Cell = cube;
    Cell_Given = true;
    const Transcript t = Drive(std::string("1\nC\n") + c.line + "\n\n\n", [] { Cell_Menu(); });
    EXPECT_EQ(Count(t.screen, c.message), 1);
    EXPECT_EQ(Current_Cell, cube);  // the old cell is kept
    EXPECT_EQ(t.log, "");
  }
}

// A blank parameter line goes straight back, without the pause that follows an error or a report.
TEST(TabulixGeometry, BlankCellLineLeavesAtOnce) {
  Cell_Given = false;
  const Transcript t = Drive("1\nA\n\n", [] { Cell_Menu(); });
  EXPECT_FALSE(Cell_Given);
  EXPECT_EQ(Count(t.screen, "Press <enter>"), 0);
}

TEST(TabulixGeometry, ShowCell) {
  Cell_Given = false;
  const Transcript none = Drive("2\n\n\n", [] { Cell_Menu(); });
  EXPECT_EQ(Count(none.screen, " -> You have to provide first the cell parameters!"), 1);
  // Only the first character counts: "12" enters a cell, " 1" leaves.
  const Transcript twelve = Drive("12\nA\n4 4 4 90 90 90\n\n2\n\n\n", [] { Cell_Menu(); });
  // The answer "12" acted as option 1, and the edge of 4 gives the volume 4 * 4 * 4 = 64.
  EXPECT_TRUE(Cell_Given);
  EXPECT_NEAR(Current_Cell.cell_vol, 64.0, 1e-3);
  const Transcript lead = Drive(" 1\n", [] { Cell_Menu(); });
  // The frame question is the first sign of option 1; its absence shows that the leading blank was
  // not skipped.
  EXPECT_EQ(Count(lead.screen, "Cartesian System choice"), 0);
}

// Entering the geometry menu copies the loaded cell only while Cell_Given is false. The first
// entry sets the flag, so the second must keep the cell assigned in between.
TEST(TabulixGeometry, LoadedStructureGivesTheCellOnlyWhenNoneWasGiven) {
  korv::Cell_Type loaded, given;
  korv::set_crystal_cell(korv::Vec3f{{5.0f, 6.0f, 7.0f}}, korv::Vec3f{{90.0f, 100.0f, 90.0f}}, loaded, 'A');
  korv::set_crystal_cell(korv::Vec3f{{4.0f, 4.0f, 4.0f}}, korv::Vec3f{{90.0f, 90.0f, 90.0f}}, given);
  Loaded_Cell = loaded;
  Structure_Loaded = true;
  Cell_Given = false;
  Drive("\n", [] { Geometry_Menu(); });
  EXPECT_TRUE(Cell_Given);
  EXPECT_EQ(Current_Cell, loaded);
  Current_Cell = given;
  Drive("\n", [] { Geometry_Menu(); });
  EXPECT_EQ(Current_Cell, given);
}

}  // namespace tabulix_geometry_test

}  // namespace tabulix
