/*
 * Loads example jobs through the real input reader and checks what the reader and the later
 * calculations leave in the shared Job, Points and Cell_Candidates. Each test calls open() first,
 * since the calculations take their data from Job. For the cell searches, reciprocal points are
 * built next, from angles or from electron diffraction planes, and then Determine_Unit_Cell runs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "recipscope_angles.h"
#include "recipscope_cell_search.h"
#include "recipscope_input.h"
#include "recipscope_job.h"
#include "recipscope_sets.h"
#include "recipscope_test_job.h"

namespace recipscope_examples_test {

using namespace recipscope;
using recipscope_test_job::Job_Test;

// Each job opened from its own folder, as the Open dialog leaves the program.
struct Examples : Job_Test {
  void open(const std::string& name) {
    Job.Input_File = std::string(RECIPSCOPE_EXAMPLES) + "/" + name;
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    // Data files named inside a job are opened relative to the working directory, so it must be
    // this folder while reading.
    std::filesystem::current_path(RECIPSCOPE_EXAMPLES, ec);
    Read_Visualizer_Input();
    std::filesystem::current_path(here, ec);
    // A failure here returns from open() only, after the directory is restored; the calling test
    // continues.
    ASSERT_FALSE(Job.Input_Error) << korv::gui::recording_log();
  }
};

TEST_F(Examples, FluorapatiteHasItsCalculatedReflections) {
  open("fap.klf");
  EXPECT_EQ(Job.Job_Title, "Fluorapatite Ca5(PO4)3F");
  EXPECT_EQ(Job.Job_Atoms.natoms, 7);
  // Without this, the loop below would pass on an empty list.
  ASSERT_GT(Job.Job_Reflections.nref, 500);
  // 00l exists only for even l in P 63/m.
  for (int i = 1; i <= Job.Job_Reflections.nref; ++i) {
    const auto& r = Job.Job_Reflections.Ref(i);
    if (r.h(1) == 0 && r.h(2) == 0) {
      // An odd negative l leaves -1, so comparing with 0 catches both signs.
      EXPECT_EQ(r.h(3) % 2, 0);
    }
  }
  Gen_Plane_Nodes(korv::Vec3f{{1, 0, 0}}, korv::Vec3f{{0, 1, 0}}, Job.D_Min);
  EXPECT_GT(Points.Plane_Nodes.nref, 100);
}

// The example jobs give back the cells they were made from.
TEST_F(Examples, CellsFoundFromAnglesAndPlanes) {
  open("angles.klf");
  // The file's own 5 5 5 cell would otherwise satisfy the checks below without any search.
  Job.Job_Cells(1) = recipscope_test_job::make_cell(7, 8, 9, 90, 90, 90);  // forget the cell
  Reciprocal_Points_From_Angles();
  ASSERT_EQ(Points.Num_Points, 304);
  bool ok = false;
  Determine_Unit_Cell(ok);
  ASSERT_TRUE(ok);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_NEAR(Job.Job_Cells(1).cell_len(k), 5.0f, 2e-3f);
    EXPECT_NEAR(Job.Job_Cells(1).cell_ang(k), 90.0f, 0.05f);
  }
  EXPECT_LT(Cell_Candidates(1).rfactor, 1e-3f);

  open("ed.klf");
  Gen_ED_Plane_Points(Job.ED_Planes, Job.Num_ED_Planes, Job.D_Min);
  Determine_Unit_Cell(ok);
  ASSERT_TRUE(ok);
  // Volume is the same whichever order the search returns the axes in.
  EXPECT_NEAR(Job.Job_Cells(1).cell_vol, 120.0f, 0.1f);
  EXPECT_NE(console().find("  Reciprocal plane #  3  basis indices: ("), std::string::npos);
}

}  // namespace recipscope_examples_test
