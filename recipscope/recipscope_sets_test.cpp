#include "recipscope_sets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

#include "korv_gui.h"
#include "recipscope_test_job.h"

namespace recipscope_sets_test {

using namespace recipscope;
using korv::Mat3f;
using korv::Vec3f;
using recipscope_test_job::Job_Test;
using recipscope_test_job::make_cell;

struct PointSets : Job_Test {};

ED_Plane_Type plane(float u1, float u2, float angle, float ref) {
  ED_Plane_Type p;
  p.u1 = u1;
  p.u2 = u2;
  p.angle = angle;
  p.ref_angle = ref;
  p.selected = true;
  return p;
}

struct Frame_Case {
  float a, b, c, al, be, ga;
  Vec3f u1, u2;
};

// R^T R must be the reciprocal metric G* (the frame is an isometry), R must be
// right-handed, and u1 must lie on +x with u2 in the x-y plane at y >= 0.
TEST(PlaneFrame, IsAnIsometryOfTheReciprocalMetric) {
  const Frame_Case cases[] = {
      {5, 5, 5, 90, 90, 90, {{1, 0, 0}}, {{0, 1, 0}}},
      {5, 6, 7, 70, 80, 100, {{1, 0, 0}}, {{0, 1, 0}}},
      {5, 6, 7, 70, 80, 100, {{0, 1, 0}}, {{0, 0, 1}}},
      {5, 6, 7, 70, 80, 100, {{1, 1, 0}}, {{0, 1, 1}}},
      {5, 6, 7, 70, 80, 100, {{1, -1, 2}}, {{2, 1, 0}}},
      {5, 6, 7, 110, 100, 80, {{1, 0, 0}}, {{0, 1, 0}}},
      {4, 9, 6, 60, 75, 115, {{0, 0, 1}}, {{1, 0, 0}}},
      {3.5f, 3.5f, 3.5f, 60, 60, 60, {{1, 1, 1}}, {{1, -1, 0}}},
      {8, 8, 12, 90, 90, 120, {{1, 0, 0}}, {{0, 1, 0}}},
      {7, 9, 11, 90, 105, 90, {{1, 0, -1}}, {{0, 1, 0}}},
  };
  for (const Frame_Case& fc : cases) {
    SCOPED_TRACE(::testing::Message() << fc.a << " " << fc.b << " " << fc.c << " " << fc.al << " " << fc.be << " "
                                      << fc.ga << " u1 " << fc.u1(1) << fc.u1(2) << fc.u1(3));
    const korv::Cell_Type cell = make_cell(fc.a, fc.b, fc.c, fc.al, fc.be, fc.ga);
    Mat3f R;
    Get_Plane_Frame(fc.u1, fc.u2, 1.0f, cell, R);
    const Mat3f RtR = mat_mul(transposed(R), R);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_NEAR(RtR(i, j), cell.GR(i, j), 2e-6f) << i << "," << j;
    double det = 0;
    for (int i = 1; i <= 3; ++i)
      det += R(1, i) * (R(2, i % 3 + 1) * R(3, (i + 1) % 3 + 1) - R(3, i % 3 + 1) * R(2, (i + 1) % 3 + 1));
    EXPECT_GT(det, 0.0);
    const Vec3f w1 = mat_vec(R, fc.u1), w2 = mat_vec(R, fc.u2);
    EXPECT_NEAR(w1(1), recip_length(fc.u1, cell), 1e-6f);
    EXPECT_NEAR(w1(2), 0.0f, 1e-6f);
    EXPECT_NEAR(w1(3), 0.0f, 1e-6f);
    EXPECT_GT(w2(2), 0.0f);
    EXPECT_NEAR(w2(3), 0.0f, 1e-6f);
  }
}

TEST_F(PointSets, CubicFrameAndSymbolUnit) {
  set_cell(5, 5, 5, 90, 90, 90);
  Mat3f R;
  Get_Plane_Frame(Vec3f{{1, 0, 0}}, Vec3f{{0, 1, 0}}, 1.0f, Job.Job_Cells(1), R);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(R(i, j), i == j ? 0.2f : 0.0f, 1e-6f);
  EXPECT_NEAR(Plane_View.symbol_unit, 0.14f, 1e-6f);
}

// Cubic a = 5 with D_Min 1.01: the nodes of the c* plane are the points
// i^2 + j^2 <= 24 other than the origin (68 of them), the lattice the points
// h^2 + k^2 + l^2 <= 24 (484).
TEST_F(PointSets, CubicPlaneAndLatticeCounts) {
  set_cell(5, 5, 5, 90, 90, 90);
  Job.D_Min = 1.01f;
  Gen_Plane_Nodes(Vec3f{{1, 0, 0}}, Vec3f{{0, 1, 0}}, Job.D_Min);
  ASSERT_EQ(Points.Plane_Nodes.nref, 68);
  std::set<std::tuple<int, int, int>> nodes;
  for (int i = 1; i <= 68; ++i) {
    const auto& h = Points.Plane_Nodes.Ref(i).h;
    nodes.insert({h(1), h(2), h(3)});
    EXPECT_EQ(h(3), 0);
    EXPECT_GE(Points.Plane_Nodes.Ref(i).s, 1.01f);
    EXPECT_NEAR(Points.Node_Coordinates(i, 1), 0.2f * h(1), 1e-6f);
    EXPECT_NEAR(Points.Node_Coordinates(i, 2), 0.2f * h(2), 1e-6f);
    EXPECT_NEAR(Points.Node_Coordinates(i, 3), 0.0f, 1e-6f);
  }
  EXPECT_EQ(nodes.size(), 68u);
  for (const auto& [h, k, l] : nodes) EXPECT_TRUE(nodes.count({-h, -k, -l}));
  EXPECT_FALSE(nodes.count({0, 0, 0}));
  EXPECT_TRUE(nodes.count({4, 2, 0}));   // 20 <= 24
  EXPECT_FALSE(nodes.count({5, 0, 0}));  // 25 > 24

  Gen_Space_Lattice();
  EXPECT_EQ(Points.Plane_Nodes.nref, 484);
  EXPECT_FALSE(Job.Input_Error);
}

TEST_F(PointSets, ZonePlaneNodesLieInTheirPlane) {
  set_cell(5, 6, 7, 70, 80, 100);
  Job.D_Min = 0.8f;
  const Vec3f u1{{1, 1, 0}}, u2{{0, 1, 1}};
  Gen_Plane_Nodes(u1, u2, Job.D_Min);
  ASSERT_GT(Points.Plane_Nodes.nref, 10);
  for (int i = 1; i <= Points.Plane_Nodes.nref; ++i) {
    const auto& r = Points.Plane_Nodes.Ref(i);
    // Every node is a combination of u1 and u2: h - k + l = 0.
    EXPECT_EQ(r.h(1) - r.h(2) + r.h(3), 0);
    EXPECT_NEAR(Points.Node_Coordinates(i, 3), 0.0f, 1e-5f);
    const float x = Points.Node_Coordinates(i, 1), y = Points.Node_Coordinates(i, 2);
    EXPECT_NEAR(1.0f / std::sqrt(x * x + y * y), r.s, 1e-4f * r.s);
  }
}

TEST_F(PointSets, NoCellGivesTheEstimateMessage) {
  Job.D_Min = 1.0f;
  Gen_Space_Lattice();
  EXPECT_TRUE(Job.Input_Error);
  EXPECT_NE(korv::gui::recording_log().find("Number of estimated reflections was zero!"), std::string::npos);
  EXPECT_EQ(Points.Plane_Nodes.nref, 0);
}

// A D_Min far too small is refused before anything is allocated; the
// previous nodes stay.
TEST_F(PointSets, TinyDMinIsRefusedBeforeAllocation) {
  set_cell(5, 5, 5, 90, 90, 90);
  Job.D_Min = 1.01f;
  Gen_Plane_Nodes(Vec3f{{1, 0, 0}}, Vec3f{{0, 1, 0}}, Job.D_Min);
  ASSERT_EQ(Points.Plane_Nodes.nref, 68);
  Job.D_Min = 1e-4f;
  Gen_Space_Lattice();
  EXPECT_TRUE(Job.Input_Error);
  EXPECT_NE(korv::gui::recording_log().find("Too many reciprocal-lattice points for this D_Min"), std::string::npos);
  EXPECT_EQ(Points.Plane_Nodes.nref, 68);
  Job.Input_Error = false;
  Gen_Plane_Nodes(Vec3f{{1, 0, 0}}, Vec3f{{0, 1, 0}}, 1e-6f);
  EXPECT_TRUE(Job.Input_Error);
  EXPECT_EQ(Points.Plane_Nodes.nref, 68);
}

TEST_F(PointSets, ReflectionsBecomeSpacePointsByIntensityMode) {
  set_cell(4, 5, 6, 90, 90, 90);
  korv::init_reflist(Job.Job_Reflections, 2);
  Job.Job_Reflections.Ref(1).h = korv::Vec3i{{1, 0, 0}};
  Job.Job_Reflections.Ref(1).s = 0.125f;
  Job.Job_Reflections.Ref(1).fo = 10;
  Job.Job_Reflections.Ref(1).fc = 9;
  Job.Job_Reflections.Ref(2).h = korv::Vec3i{{0, 2, -1}};
  Job.Job_Reflections.Ref(2).s = 0.5f * std::sqrt(0.16f + 1.0f / 36);
  Job.Job_Reflections.Ref(2).fo = 4;
  Job.Job_Reflections.Ref(2).fc = 5;
  for (int mode : {0, 1, 2, 3}) {
    Plane_View.intensity_mode = mode;
    Gen_Space_Lattice();
    ASSERT_EQ(Points.Num_Points, 2);
    const float want1[] = {10, 9, 0, 0}, want2[] = {4, 5, 0, 0};
    EXPECT_EQ(Points.Recip_Points(1, 4), want1[mode]);
    EXPECT_EQ(Points.Recip_Points(2, 4), want2[mode]);
  }
  EXPECT_NEAR(Points.Recip_Points(1, 1), 0.25f, 1e-6f);
  EXPECT_NEAR(Points.Recip_Points(1, 5), 4.0f, 1e-5f);
  EXPECT_NEAR(Points.Recip_Points(2, 2), 0.4f, 1e-6f);
  EXPECT_NEAR(Points.Recip_Points(2, 3), -1.0f / 6, 1e-6f);
  EXPECT_EQ(Points.Point_Indices(2, 2), 2);
  EXPECT_EQ(Points.Point_Indices(3, 2), -1);
  EXPECT_EQ(Points.Point_Selected(2), 1);
  // An entry left zero (a reflection-file line of another count) is the
  // origin, its d infinite: kept by every D_Min of the 3-D view.
  korv::init_reflist(Job.Job_Reflections, 1);
  Gen_Space_Lattice();
  ASSERT_EQ(Points.Num_Points, 1);
  EXPECT_EQ(Points.Recip_Points(1, 1), 0.0f);
  EXPECT_TRUE(std::isinf(Points.Recip_Points(1, 5)) && Points.Recip_Points(1, 5) > 0);
}

// A plane of a basis length 1e-38 (a damaged plane file) asks for more
// points than any set holds: nothing is generated, and the count of steps
// (1e38) is held before it becomes an integer.
TEST_F(PointSets, PlaneOfAVanishingBasisGivesNoPoints) {
  Job.Num_ED_Planes = 1;
  Job.ED_Planes(1) = plane(0.25f, 1.0e-38f, 90.0f, 0.0f);
  Job.D_Min = 1.0f;
  Set_Box_Limits();
  Points.Num_Points = 0;
  Gen_ED_Plane_Points(Job.ED_Planes, 1, 1.0f);
  EXPECT_EQ(Points.Num_Points, 0);
  EXPECT_EQ(nint(1.0e38f), 134217728L);
  EXPECT_EQ(nint(-1.0e38f), -134217728L);
  EXPECT_EQ(nint(std::nanf("")), 0L);
  EXPECT_EQ(nint(2.5f), 3L);
  EXPECT_EQ(nint(-2.5f), -3L);
}

TEST_F(PointSets, PlanePointsSpotsBoxAndRotation) {
  Job.Num_ED_Planes = 2;
  Job.ED_Planes(1) = plane(0.3f, 0.45f, 90.0f, 0.0f);
  Job.ED_Planes(2) = plane(1.2f, 0.25f, 60.0f, 90.0f);
  Job.ED_Planes(5).spot1 = 7;  // beyond the planes in use: cleared too
  Job.D_Min = 1.0f;
  Set_Box_Limits();
  Job.Box_Limits(4) = 0.5f;  // x above 0.5 is outside
  Gen_ED_Plane_Points(Job.ED_Planes, 2, 1.0f);
  EXPECT_EQ(Job.ED_Planes(5).spot1, 0);
  // Plane 1: 0.09 i^2 + 0.2025 j^2 <= 1 gives 22 points; plane 2 (first basis
  // longer than 1/d_min): only (0, j) with |j| <= 4, 8 points, no spot 1 (30 in all).
  ASSERT_EQ(Points.Num_Points, 30);
  EXPECT_NE(console().find(" => D_min=   1.000   N_refobs=    30"), std::string::npos);
  const int s1 = Job.ED_Planes(1).spot1, s2 = Job.ED_Planes(1).spot2;
  ASSERT_GT(s1, 0);
  ASSERT_GT(s2, 0);
  EXPECT_NEAR(Points.Recip_Points(s1, 1), 0.3f, 1e-6f);
  EXPECT_NEAR(Points.Recip_Points(s2, 2), 0.45f, 1e-6f);
  EXPECT_EQ(Job.ED_Planes(2).spot1, 0);
  const int t2 = Job.ED_Planes(2).spot2;
  ASSERT_GT(t2, 0);
  // Tilted by 90 degrees about x: (0.125, 0.2165, 0) goes to (0.125, 0, 0.2165).
  EXPECT_NEAR(Points.Recip_Points(t2, 1), 0.125f, 1e-6f);
  EXPECT_NEAR(Points.Recip_Points(t2, 2), 0.0f, 1e-6f);
  EXPECT_NEAR(Points.Recip_Points(t2, 3), 0.25f * std::sqrt(3.0f) / 2, 1e-6f);
  EXPECT_EQ(Points.Recip_Points(t2, 4), 20.0f);
  EXPECT_NEAR(Points.Recip_Points(t2, 5), 4.0f, 1e-5f);
  int outside = 0;
  for (int i = 1; i <= Points.Num_Points; ++i) {
    const bool sel = Points.Point_Selected(i) != 0;
    EXPECT_EQ(sel, Points.Recip_Points(i, 1) <= 0.5f) << i;
    outside += !sel;
  }
  EXPECT_EQ(outside, 4);  // x = 0.6 and 0.9 of plane 1

  // With a rotation the points turn after the box test.
  const Mat3f turn = Mat3f::from_rows({{0, -1, 0}, {1, 0, 0}, {0, 0, 1}});
  Gen_ED_Plane_Points(Job.ED_Planes, 2, 1.0f, turn);
  EXPECT_NEAR(Points.Recip_Points(s1, 2), 0.3f, 1e-6f);
  EXPECT_EQ(Points.Point_Selected(s1), 1);
  int outside_after = 0;
  for (int i = 1; i <= Points.Num_Points; ++i) outside_after += Points.Point_Selected(i) == 0;
  EXPECT_EQ(outside_after, 4);
}

}  // namespace recipscope_sets_test
