/*
 * Checks the layer ranges against a small hand-made reflection list and the axes against cells of
 * known reciprocal metric. The results live in namespace variables that outlast a test, so the
 * second test clears the slot it expects to stay untouched.
 */
#include "recipscope_axes.h"

#include <gtest/gtest.h>

#include "recipscope_job.h"
#include "recipscope_test_job.h"

namespace recipscope_axes_test {

using namespace recipscope;
using recipscope_test_job::Job_Test;
using recipscope_test_job::make_cell;

struct Axes : Job_Test {};

TEST_F(Axes, LayerRangesStartAtZeroOrTheLowestLayer) {
  Set_Layer_Ranges();
  EXPECT_EQ(Layer_Range, (korv::Mat<int, 2, 4>{}));
  korv::init_reflist(Job.Job_Reflections, 3);
  Job.Job_Reflections.Ref(1).h = korv::Vec3i{{-5, 2, 0}};
  Job.Job_Reflections.Ref(2).h = korv::Vec3i{{5, 7, -1}};
  Job.Job_Reflections.Ref(3).h = korv::Vec3i{{0, 3, 4}};
  Set_Layer_Ranges();
  const int want[2][3] = {{-5, 2, -1}, {5, 7, 4}};
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(Layer_Range(1, k), want[0][k - 1]);
    EXPECT_EQ(Layer_Range(2, k), want[1][k - 1]);
  }
  // h and l reach below zero and start at 0, while k spans 2..7 and starts at 2.
  EXPECT_EQ(Current_Layer, (korv::Vec<int, 4>{{0, 2, 0, 0}}));
}

TEST_F(Axes, CubicAxesAndTheInverseFrame) {
  set_cell(5, 5, 5, 90, 90, 90);
  Job.Job_Cells(2) = make_cell(4, 5, 6, 90, 100, 90);
  Job.Num_Cells = 1;
  Cell_Axes(2) = {};  // whatever a test before left there
  Set_Reciprocal_Axes();
  // With a = 5 each reciprocal axis is 1/5 = 0.2 long, and columns 2 to 4 lie along x, y and z.
  for (int c = 1; c <= 4; ++c)
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(Cell_Axes(1)(k, c), (c > 1 && k == c - 1) ? 0.2f : 0.0f, 1e-6f);
  EXPECT_EQ(Cell_Axes(2), (korv::Mat<float, 3, 4>{}));  // only the cells in use
  EXPECT_EQ(Saved_Cell_Axes(1), Cell_Axes(1));
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(Plane_Frame_Inverse(k, k), 5.0f, 1e-5f);

  // A monoclinic second cell: its three axes reproduce its G*.
  Job.Num_Cells = 2;
  Set_Reciprocal_Axes();
  const auto& m = Cell_Axes(2);
  const korv::Cell_Type& cell = Job.Job_Cells(2);
  // Products of the axis columns are compared, not their components, because G* does not depend on
  // how the frame is turned.
  for (int i = 2; i <= 4; ++i)
    for (int j = 2; j <= 4; ++j) {
      float dot = 0;
      for (int k = 1; k <= 3; ++k) dot += m(k, i) * m(k, j);
      EXPECT_NEAR(dot, cell.GR(i - 1, j - 1), 1e-6f);
    }
  EXPECT_NEAR(Plane_Frame_Inverse(1, 1), 5.0f, 1e-5f);  // still the first cell's
}

}  // namespace recipscope_axes_test
