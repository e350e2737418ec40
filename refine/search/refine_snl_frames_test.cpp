/*
 * Writes the same model of one phase and two atoms twice to an in-memory unit and checks the
 * resulting lines, so that the first frame and a later one can be compared in one text. The global
 * flag SNL_First_Frame links the two calls.
 */
#include "refine_snl_frames.h"

#include <gtest/gtest.h>

#include <sstream>

#include "korv_crystallographic_symmetry.h"
#include "korv_io_units.h"

namespace refine {
namespace refine_snl_frames_test {

// P 21/c: a general position has 4 images, the origin (a centre) 2.
TEST(SnlFrames, OrbitsAndLabelsOfTheFirstFrameOnly) {
  Job_Model_Type job;
  ASSERT_TRUE(Create_Job_Model(job, 1, 1, 2));
  korv::Set_SpaceGroup("P 1 21/c 1", job.Phases(1).SpG);
  job.Phases(1).Nat = 2;
  job.Atoms(1).Label = korv::fixed_text("O1", 6);
  job.Atoms(1).Typ = korv::fixed_text("O", 4);
  job.Atoms(1).Values(1) = 0.125f;
  job.Atoms(1).Values(2) = 0.25f;
  job.Atoms(1).Values(3) = 0.375f;
  job.Atoms(2).Label = korv::fixed_text("Cu", 6);
  job.Atoms(2).Typ = korv::fixed_text("CU", 4);
  // The flag is global state, so the test sets it itself instead of relying on what ran before.
  SNL_First_Frame = true;
  constexpr int lun = 61;
  ASSERT_EQ(korv::io::open_unit_memory(lun), 0);
  Write_SNL_Frame(job, 1, 0, lun);
  Write_SNL_Frame(job, 1, 0, lun);
  std::istringstream in(korv::io::memory_contents(lun));
  korv::io::close_unit(lun);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // Each frame is one heading line plus 4 + 2 positions, 7 lines, so the second frame starts at
  // index 7.
  ASSERT_EQ(lines.size(), 2u * (1 + 4 + 2));
  EXPECT_EQ(lines[0], "   ");
  EXPECT_EQ(lines[1], "    0.12500000    0.25000000    0.37500000          O     O1        ");
  // -x, y + 1/2, -z + 1/2 reduced into the cell
  bool found = false;
  // By hand: -0.125 + 1 = 0.875, 0.25 + 0.5 = 0.75, -0.375 + 0.5 = 0.125. All four lines are
  // searched, so the order of the images is left open.
  for (int i = 1; i <= 4; ++i) found = found || lines[static_cast<size_t>(i)].find("    0.87500000    0.75000000    0.12500000") == 0;
  EXPECT_TRUE(found);
  EXPECT_EQ(lines[5].substr(52), "CU    Cu        ");
  EXPECT_EQ(lines[7], "   ");
  // Three coordinates of 14 columns and 10 blanks put the type and label at column offset 52; in
  // the second frame these 16 columns are blank.
  EXPECT_EQ(lines[8].substr(52), std::string(16, ' '));
  EXPECT_FALSE(SNL_First_Frame);
}

}  // namespace refine_snl_frames_test

}  // namespace refine
