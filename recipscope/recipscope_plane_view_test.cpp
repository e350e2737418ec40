#include "recipscope_plane_view.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "korv_gui.h"
#include "korv_test_groups.h"
#include "korv_test_oracle.h"
#include "recipscope_axes.h"
#include "recipscope_job.h"
#include "recipscope_sets.h"
#include "recipscope_test_job.h"

namespace recipscope_plane_view_test {

using namespace recipscope;
using korv::Vec3f;
using recipscope_test_job::Job_Test;

struct PlaneView : Job_Test {
  int bitmap = 0;
  void SetUp() override {
    Job_Test::SetUp();
    bitmap = korv::gui::bitmap_create(600, 400);
    korv::gui::draw_select_bitmap(bitmap);
  }
  void plane(const Vec3f& u1, const Vec3f& u2, int axis) {
    Plane_View.plane_basis(1) = u1;
    Plane_View.plane_basis(2) = u2;
    Plane_View.view_axis = axis;
    Gen_Plane_Nodes(u1, u2, Job.D_Min);
    Set_Plot_Scale(600, 400, false);
  }
  // Log lines of the drawing after the mark.
  static size_t count_after(size_t mark, const std::string& what) {
    const std::string log = korv::gui::recording_log().substr(mark);
    size_t n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
    return n;
  }
};

// Cubic F, a = 5, D_Min 1.01: of the 68 nodes of the c* plane the 20 with
// h, k even are allowed at l = 0; at l = 1 the 16 with h, k odd.  The
// absences agree with gemmi's for every node of both layers.
TEST_F(PlaneView, FaceCentredLayersAndTheirAbsences) {
  set_cell(5, 5, 5, 90, 90, 90);
  Job.Job_SpG = korv::test::space_group("F m -3 m");
  Job.D_Min = 1.01f;
  plane(Vec3f{{1, 0, 0}}, Vec3f{{0, 1, 0}}, 3);
  ASSERT_EQ(Points.Plane_Nodes.nref, 68);
  const int want_allowed[2] = {20, 16};
  std::ostringstream py;
  py << "import gemmi\nops = gemmi.SpaceGroup('F m -3 m').operations()\n";
  std::vector<int> ours;
  for (int layer = 0; layer <= 1; ++layer) {
    Current_Layer(3) = layer;
    int allowed = 0;
    for (int i = 1; i <= 68; ++i) {
      const bool absent = Node_Absent(i);
      allowed += !absent;
      ours.push_back(absent ? 1 : 0);
      const auto& h = Points.Plane_Nodes.Ref(i).h;
      py << "print(int(ops.is_systematically_absent([" << h(1) << "," << h(2) << "," << layer << "])))\n";
    }
    EXPECT_EQ(allowed, want_allowed[layer]) << "layer " << layer;
    // The dots drawn are the allowed nodes, each of radius 0.1 plot units
    // (a tenth of a pixel): no wider than one pixel.
    const size_t mark = korv::gui::recording_log().size();
    Draw_Plane_Nodes();
    EXPECT_EQ(count_after(mark, " polygon "), size_t(want_allowed[layer]));
    const std::string drawn = korv::gui::recording_log().substr(mark);
    const size_t b = drawn.find("bounds ", drawn.find(" polygon "));
    int x1 = 0, y1 = 0, x2 = 99, y2 = 99;
    ASSERT_NE(b, std::string::npos) << drawn.substr(0, 500);
    ASSERT_EQ(std::sscanf(drawn.c_str() + b, "bounds %d,%d %d,%d", &x1, &y1, &x2, &y2), 4);
    EXPECT_LE(x2 - x1, 1);
    EXPECT_LE(y2 - y1, 1);
  }
  if (!korv_test_oracle::have_module("gemmi")) GTEST_SKIP() << "gemmi not installed for /usr/bin/python3";
  const std::vector<double> theirs = korv_test_oracle::run_numbers(py.str(), "absences");
  ASSERT_EQ(theirs.size(), ours.size());
  for (size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(ours[i], int(theirs[i])) << i;
}

TEST_F(PlaneView, Titles) {
  struct Case {
    int axis, layer;
    korv::Vec3i uvw;
    const char* want;
  };
  const Case cases[] = {{1, 2, {}, "H= 2"}, {3, -1, {}, "L= -1"}, {2, 0, {}, "K= 0"},
                        {4, 0, {{1, 1, 0}}, "View [uvw]= 1   1   0"}, {4, 0, {{-1, 12, 3}}, "View [uvw]= -1  12   3"}};
  for (const Case& c : cases) {
    Plane_View.view_axis = c.axis;
    Current_Layer = korv::Vec<int, 4>{};
    if (c.axis <= 3) Current_Layer(c.axis) = c.layer;
    Plane_View.zone_uvw = c.uvw;
    EXPECT_EQ(Plane_Title(), c.want);
  }
}

// Reflections drawn at their nodes: only those of the current layer, in a
// class by value; equal values all in class 1 (no division by a zero step).
TEST_F(PlaneView, IntensitySymbolsOfTheLayer) {
  set_cell(4, 4, 4, 90, 90, 90);
  Job.D_Min = 1.0f;
  plane(Vec3f{{1, 0, 0}}, Vec3f{{0, 1, 0}}, 3);
  korv::init_reflist(Job.Job_Reflections, 4);
  const int hkl[4][3] = {{1, 0, 0}, {0, 1, 0}, {1, 1, 1}, {2, 1, 0}};
  const float fo[4] = {10, 100, 50, 55};
  for (int i = 1; i <= 4; ++i) {
    Job.Job_Reflections.Ref(i).h = korv::Vec3i{{hkl[i - 1][0], hkl[i - 1][1], hkl[i - 1][2]}};
    Job.Job_Reflections.Ref(i).fo = fo[i - 1];
  }
  Plane_View.show_observed = true;
  size_t mark = korv::gui::recording_log().size();
  Draw_Intensities(0);
  EXPECT_EQ(count_after(mark, " polygon "), 3u);  // (1 1 1) is in layer 1
  // Class 18, the largest, for 100 in green-free red (255, 60, 60 is class 18).
  EXPECT_EQ(count_after(mark, "colour=" + std::to_string(255 + 256 * 60 + 65536 * 60)), 1u);
  Current_Layer(3) = 1;
  mark = korv::gui::recording_log().size();
  Draw_Intensities(0);
  EXPECT_EQ(count_after(mark, " polygon "), 1u);
  // All differences zero: every symbol in class 1.
  for (int i = 1; i <= 4; ++i) Job.Job_Reflections.Ref(i).fc = Job.Job_Reflections.Ref(i).fo;
  Current_Layer(3) = 0;
  mark = korv::gui::recording_log().size();
  Draw_Intensities(2);
  EXPECT_EQ(count_after(mark, " polygon "), 3u);
  EXPECT_EQ(count_after(mark, "colour=" + std::to_string(255 * 256)), 3u);
}

// The legend of a zone view names its two plane vectors as three integers
// of width 4 each, leading blanks kept.
TEST_F(PlaneView, ZoneLegendKeepsTheWidthOfItsIntegers) {
  set_cell(5, 5, 5, 90, 90, 90);
  Job.D_Min = 1.0f;
  plane(Vec3f{{0, 0, 1}}, Vec3f{{1, -1, 0}}, 4);
  Plane_View.zone_rx = korv::Vec3i{{0, 0, 1}};
  Plane_View.zone_ry = korv::Vec3i{{1, -1, 0}};
  const size_t mark = korv::gui::recording_log().size();
  Draw_Axes_Legend();
  EXPECT_EQ(count_after(mark, "\"   0   0   1\""), 1u) << korv::gui::recording_log().substr(mark);
  EXPECT_EQ(count_after(mark, "\"   1  -1   0\""), 1u);
}

// A plane of one line of nodes takes the scale along the line; one node
// (or none) keeps the previous scale.
TEST_F(PlaneView, FlatExtentKeepsTheScale) {
  set_cell(5, 5, 5, 90, 90, 90);
  Job.D_Min = 1.0f;
  plane(Vec3f{{1, 0, 0}}, Vec3f{{0, 1, 0}}, 3);
  const float scale = Plane_View.plot_scale;
  EXPECT_NEAR(scale, 0.9f * 400 / 2.0f, 1e-3f);  // y extent 2/d_min = 2 at 400 pixels
  // two nodes 1.5 A^-1 apart on a line along x: 0.9 x 600 / 1.5
  Points.Plane_Nodes.nref = 2;
  Points.Node_Coordinates(1, 1) = 0.0f, Points.Node_Coordinates(1, 2) = 0.25f;
  Points.Node_Coordinates(2, 1) = 1.5f, Points.Node_Coordinates(2, 2) = 0.25f;
  Set_Plot_Scale(600, 400, false);
  EXPECT_NEAR(Plane_View.plot_scale, 360.0f, 1e-3f);
  const float line = Plane_View.plot_scale;
  Points.Plane_Nodes.nref = 1;
  Set_Plot_Scale(600, 400, false);
  EXPECT_EQ(Plane_View.plot_scale, line);
  Points.Plane_Nodes.nref = 0;
  Set_Plot_Scale(600, 400, false);
  EXPECT_EQ(Plane_View.plot_scale, line);
  EXPECT_NE(line, scale);
}

}  // namespace recipscope_plane_view_test
