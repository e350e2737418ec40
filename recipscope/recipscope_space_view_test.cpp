#include "recipscope_space_view.h"

#include <gtest/gtest.h>

#include <cmath>

#include <cstdio>
#include <string>

#include "korv_gui.h"
#include "recipscope_axes.h"
#include "recipscope_job.h"
#include "recipscope_plane_view.h"
#include "recipscope_test_job.h"

namespace recipscope_space_view_test {

using namespace recipscope;
using recipscope_test_job::Job_Test;

struct SpaceView : Job_Test {
  static size_t count_after(size_t mark, const std::string& what) {
    const std::string log = korv::gui::recording_log().substr(mark);
    size_t n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
    return n;
  }
  void SetUp() override {
    Job_Test::SetUp();
    set_cell(5, 5, 5, 90, 90, 90);
    Job.D_Min = 1.0f;
    Reset_Space_View();
    Set_Reciprocal_Axes();
    Points.Recip_Points = korv::Array2<float>(3, 5, 0.0f);
    Points.Point_Selected = korv::Array1<char>(3, 1);
    const float rows[3][5] = {{0.2f, 0, 0, 1, 5}, {0, 0.5f, 0, 2, 1}, {0.3f, 0.3f, 0.9f, 3, 0.99f}};
    for (int i = 1; i <= 3; ++i)
      for (int k = 1; k <= 5; ++k) Points.Recip_Points(i, k) = rows[i - 1][k - 1];
    Points.Num_Points = 3;
    Set_Plot_Scale(400, 300, true);
  }
};

// The discs: points with d below D_Min or outside the box are left out;
// the axes of cell 1 always; the net of a shown cell over its ranges.
TEST_F(SpaceView, DiscsAxesAndNets) {
  Plane_View.show_observed = true;
  size_t mark = korv::gui::recording_log().size();
  Draw_Space_View(400, 300, -1);
  EXPECT_EQ(count_after(mark, " polygon "), 2u);  // the third has d = 0.99 < 1
  EXPECT_EQ(count_after(mark, " line "), 3u);     // a*, b*, c*
  Points.Point_Selected(2) = 0;
  mark = korv::gui::recording_log().size();
  Draw_Space_View(400, 300, -1);
  EXPECT_EQ(count_after(mark, " polygon "), 1u);

  Plane_View.show_observed = false;
  Space_View.cell_shown(1) = true;
  mark = korv::gui::recording_log().size();
  Draw_Space_View(400, 300, -1);
  EXPECT_EQ(count_after(mark, " polygon "), 0u);
  EXPECT_EQ(count_after(mark, " line "), 3u + 12u);  // the edges of one cell
  // A minimum above the maximum along the first axis: only the lines along
  // it remain, from the minimum end to the maximum end.
  Space_View.cell_ranges(1)(1, 1) = 1;
  Space_View.cell_ranges(1)(2, 1) = 0;
  mark = korv::gui::recording_log().size();
  Draw_Space_View(400, 300, -1);
  EXPECT_EQ(count_after(mark, " line "), 3u + 4u);
}

// The pixel bounds x1, x2 of the first disc drawn after mark (false when
// there is none).
bool first_disc_bounds(size_t mark, int& x1, int& x2) {
  const std::string log = korv::gui::recording_log().substr(mark);
  const size_t at = log.find(" polygon ");
  if (at == std::string::npos) return false;
  int y1 = 0, y2 = 0;
  const size_t b = log.find("bounds ", at);
  return b != std::string::npos && std::sscanf(log.c_str() + b, "bounds %d,%d %d,%d", &x1, &y1, &x2, &y2) == 4;
}

// The width in pixels of the first disc drawn after mark.
int first_disc_width(size_t mark) {
  int x1 = 0, x2 = 0;
  return first_disc_bounds(mark, x1, x2) ? x2 - x1 : -1;
}

// A disc's radius is 0.004 x plot_scale, whatever the zoom: the zoom moves
// the points, not the discs' size. The axes are lines of the plain width,
// and a job without a cell has none.
TEST_F(SpaceView, DiscRadiusAndAxesLines) {
  Plane_View.show_observed = true;
  Points.Point_Selected(2) = 0;  // the disc of the first point alone, moved to the centre
  Space_View.view_shift = korv::Vec<float, 2>{{-4.0f, 0.0f}};  // the point's 20 x 0.2 back to the centre
  Space_View.Zoom_Factor = 20.0f;
  size_t mark = korv::gui::recording_log().size();
  Draw_Space_View(400, 300, -1);
  const int wide = first_disc_width(mark);
  ASSERT_GE(wide, 0);
  EXPECT_LE(wide, static_cast<int>(std::ceil(0.004f * Plane_View.plot_scale * 2.0f)) + 1);
  EXPECT_EQ(count_after(mark, " width="), 0u);
  Space_View.view_shift = korv::Vec<float, 2>{{-0.4f, 0.0f}};
  Space_View.Zoom_Factor = 2.0f;
  mark = korv::gui::recording_log().size();
  Draw_Space_View(400, 300, -1);
  EXPECT_EQ(first_disc_width(mark), wide) << "the disc keeps its size at a tenth of the zoom";
  Job.Num_Cells = 0;
  mark = korv::gui::recording_log().size();
  Draw_Space_View(400, 300, -1);
  EXPECT_EQ(count_after(mark, " line "), 0u);
}

// The centre in pixels of the first disc drawn after mark.
double first_disc_centre(size_t mark) {
  int x1 = 0, x2 = 0;
  return first_disc_bounds(mark, x1, x2) ? 0.5 * (x1 + x2) : -1e9;
}

// The zoom scales the lattice about its origin and the shift stays as it
// was dragged: the point a* / 5 = (0.2, 0, 0) shifted by 0.1 and zoomed
// twice stands at 0.1 + 2 x 0.2 = 0.5 from the unshifted origin (not at
// 2 x (0.1 + 0.2) = 0.6, which would move a shifted picture away).
TEST_F(SpaceView, ZoomKeepsTheShift) {
  Plane_View.show_observed = true;
  Points.Point_Selected(2) = 0;
  const auto centre = [](float shift, float zoom) {
    Space_View.view_shift = korv::Vec<float, 2>{{shift, 0.0f}};
    Space_View.Zoom_Factor = zoom;
    const size_t mark = korv::gui::recording_log().size();
    Draw_Space_View(400, 300, -1);
    return first_disc_centre(mark);
  };
  const double c0 = centre(0.0f, 1.0f), c1 = centre(0.1f, 1.0f);
  const double k = (c1 - c0) / 0.1, origin = c0 - 0.2 * k;  // pixels per 1/A, and x = 0
  ASSERT_GT(k, 100.0);
  EXPECT_NEAR(centre(0.1f, 2.0f), origin + 0.5 * k, 1.5);
  EXPECT_NEAR(centre(-0.1f, 0.5f), origin + 0.0 * k, 1.5);
}

// A turn moves the points and the axes alike; the view rotation follows.
TEST_F(SpaceView, TurnCarriesPointsAndAxes) {
  const korv::Mat3f R = korv::Mat3f::from_rows({{0, -1, 0}, {1, 0, 0}, {0, 0, 1}});
  Turn_Space_View(R);
  EXPECT_NEAR(Points.Recip_Points(1, 2), 0.2f, 1e-6f);
  EXPECT_NEAR(Cell_Axes(1)(2, 2), 0.2f, 1e-6f);  // a* now along y
  EXPECT_NEAR(Saved_Cell_Axes(1)(2, 2), 0.2f, 1e-6f);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(Space_View.view_rotation(i, j), R(i, j), 1e-6f);
}

}  // namespace recipscope_space_view_test
