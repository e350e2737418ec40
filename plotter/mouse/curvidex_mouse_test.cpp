#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "curvidex_contour.h"
#include "curvidex_mouse.h"
#include "curvidex_plot_state.h"
#include "curvidex_plot_test_window.h"
#include "curvidex_preferences.h"
#include "curvidex_profile_store.h"
#include "curvidex_redraw.h"
#include "korv_gui.h"

namespace curvidex_mouse_test {

using namespace curvidex;
namespace gui = korv::gui;

// Bragg's law at one d: 2 asin(sin(x/2) l2/l1), by hand (and numpy) with
// Cu K-alpha1 1.540598 A, K-alpha2 1.544426 A (Hoelzer et al., Phys. Rev. A
// 56 (1997) 4554) and W L-alpha1 1.4763 A.
TEST(SpectralLines, PositionsOfTheOtherLines) {
  EXPECT_NEAR(Spectral_Line_Position(40.0f, 1.540598f, 1.544426f), 40.1037f, 2e-4f);
  EXPECT_NEAR(Spectral_Line_Position(40.0f, 1.540598f, 1.4763f), 38.2640f, 2e-4f);
  EXPECT_NEAR(Spectral_Line_Position(40.0f, 1.540598f, 1.540598f), 40.0f, 1e-4f);
  EXPECT_FLOAT_EQ(Spectral_Line_Position(170.0f, 1.0f, 2.0f), 180.0f) << "beyond reach: 2 x 90";
}

TEST(LocatePoint, LastPointBelow) {
  const float x[5] = {1, 2, 3, 4, 5};
  struct Case {
    float v;
    int n;
  };
  for (const Case c : {Case{0.5f, 1}, Case{1.0f, 1}, Case{2.5f, 2}, Case{3.0f, 2}, Case{4.9f, 4}, Case{5.0f, 5},
                       Case{9.0f, 5}})
    EXPECT_EQ(Locate_Point(x, 5, c.v), c.n) << c.v;
}

struct Mouse_Window : curvidex::test::Recording_Window {
  void SetUp() override {
    Recording_Window::SetUp();
    Mouse_State = Mouse_State_Type{};
    Set_Mode_None();
    for (int k = 1; k <= 2; ++k) {
      Diffraction_Pattern& p = Profile_Store.pattern(k);
      korv::Allocate_Diffraction_Pattern(p, 101);
      for (int i = 1; i <= 101; ++i) {
        p.x(i) = static_cast<float>(i - 1);         // 0 .. 100
        p.y(i) = k == 1 ? 100.0f : 300.0f;          // flat at 100 and 300
      }
      p.x_min = 0;
      p.x_max = 100;
      p.y_min = p.y_max = p.y(1);
      korv::set_text(p.scattering_variable, "2theta");
      korv::set_text(Profile_Store.profile(k).kind, "DATA");
    }
    Profile_Store.nperfiles = 1;
    Plot_ReMake();
  }
  // A message at graphics position (gx, gy) of the 1200 x 800 window units.
  static gui::Message at(gui::MessageKind k, int button, float gx, float gy) {
    gui::Message m;
    m.kind = k;
    m.value1 = button;
    m.gx = gx;
    m.gy = gy;
    return m;
  }
  // The graphics position of data (x, y) in the last plot.
  static float gx_of(float x) {
    const Plot_State_Type& s = Plot_State;
    return 180.0f + (x - s.plot_xmin) / (s.plot_xmax - s.plot_xmin) * 840.0f;
  }
  static float gy_of(float y) {
    const Plot_State_Type& s = Plot_State;
    return 120.0f + (y - s.plot_ymin) / (s.plot_ymax - s.plot_ymin) * 560.0f;
  }
  static void drag(float x1, float y1, float x2, float y2) {
    MouseMovement_graph2d(at(gui::MessageKind::MouseDown, 1, gx_of(x1), gy_of(y1)));
    MouseMovement_graph2d(at(gui::MessageKind::MouseMove, 0, gx_of(x2), gy_of(y2)));
    MouseMovement_graph2d(at(gui::MessageKind::MouseUp, 1, gx_of(x2), gy_of(y2)));
  }
};

TEST_F(Mouse_Window, BoxZoomsEitherWayAndTheRightButtonShowsAll) {
  const Plot_State_Type& s = Plot_State;
  ASSERT_EQ(s.plot_mode, "single");
  const float y0 = s.plot_ymin, y1 = s.plot_ymax;
  drag(20.0f, y0 + 0.25f * (y1 - y0), 40.0f, y0 + 0.75f * (y1 - y0));
  EXPECT_NEAR(s.view_xmin, 20.0f, 0.01f);
  EXPECT_NEAR(s.view_xmax, 40.0f, 0.01f);
  EXPECT_NEAR(s.plot_xmin, 20.0f, 0.01f);
  const float zx0 = s.view_xmin, zx1 = s.view_xmax, zy0 = s.view_ymin, zy1 = s.view_ymax;
  // The same box dragged from its other corner.
  Plot_ReMake();
  drag(40.0f, y0 + 0.75f * (y1 - y0), 20.0f, y0 + 0.25f * (y1 - y0));
  EXPECT_NEAR(s.view_xmin, zx0, 1e-3f);
  EXPECT_NEAR(s.view_xmax, zx1, 1e-3f);
  EXPECT_NEAR(s.view_ymin, zy0, 1e-3f);
  EXPECT_NEAR(s.view_ymax, zy1, 1e-3f);
  EXPECT_FALSE(gui::message_enabled(gui::MessageKind::MouseUp)) << "released: button-up off again";
  // The right button: the whole data range again.
  MouseMovement_graph2d(at(gui::MessageKind::MouseDown, 3, gx_of(30.0f), gy_of(100.0f)));
  EXPECT_FLOAT_EQ(s.view_xmin, 0.0f);
  EXPECT_FLOAT_EQ(s.view_xmax, 100.0f);
}

// The spectral lines under the pointer: the K-alpha1 line stands at the
// pointer and is drawn also when the pattern gives no wavelength; the
// others, placed through lambda1, are not.
TEST_F(Mouse_Window, TheKAlpha1LineNeedsNoWavelength) {
  const Spectral_Lines_Type kept = Spectral_Lines;
  Spectral_Lines.spectral_lines_on = true;
  Spectral_Lines.spectral_line = {1, 1, 0, 0};
  Profile_Store.pattern(1).conv(1) = 0.0f;
  const size_t logged = gui::recording_log().size();
  MouseMovement_graph2d(at(gui::MessageKind::MouseDown, 1, gx_of(30.0f), gy_of(100.0f)));
  const std::string after = gui::recording_log().substr(logged);
  Spectral_Lines = kept;
  EXPECT_NE(after.find("colour=65535"), std::string::npos) << "the yellow K-alpha1 line\n" << after;
  EXPECT_EQ(after.find("colour=16711935"), std::string::npos) << "no magenta K-alpha2 line\n" << after;
}

// Only the box's width decides between a zoom and a click: a box 0.001 wide
// is a click however tall, a box of no height zooms onto its level, which the
// plot widens to the level and the level plus one.
TEST_F(Mouse_Window, OnlyTheWidthMakesAZoom) {
  const Plot_State_Type& s = Plot_State;
  drag(30.0f, s.plot_ymin + 1.0f, 30.0f + 0.001f, s.plot_ymax - 1.0f);
  EXPECT_FLOAT_EQ(s.view_xmin, 0.0f) << "no zoom for a box 0.001 wide";
  EXPECT_FLOAT_EQ(s.view_xmax, 100.0f);
  const float mid = 0.5f * (s.plot_ymin + s.plot_ymax);
  const float range = s.plot_ymax - s.plot_ymin;
  drag(20.0f, mid, 60.0f, mid);
  EXPECT_NEAR(s.view_xmin, 20.0f, 0.01f) << "a flat box zooms in x";
  EXPECT_NEAR(s.view_xmax, 60.0f, 0.01f);
  EXPECT_EQ(s.view_ymin, s.view_ymax) << "the view keeps the box's one level";
  EXPECT_NEAR(s.view_ymin, mid, 1e-4f * range);
  EXPECT_NEAR(s.plot_xmin, 20.0f, 0.01f) << "and the plot is drawn";
  EXPECT_FLOAT_EQ(s.plot_ymax - s.plot_ymin, 1.0f) << "widened by one unit";
}

TEST_F(Mouse_Window, ReadoutAndPointedPattern) {
  MouseMovement_graph2d(at(gui::MessageKind::MouseMove, 0, gx_of(30.5f), gy_of(100.0f)));
  const gui::WindowRecord* w = gui::find_window(0);
  ASSERT_NE(w, nullptr);
  ASSERT_GE(w->status.texts.size(), 4u);
  EXPECT_EQ(w->status.texts[1], " N= 31");
  EXPECT_EQ(w->status.texts[2].substr(0, 9), " X= 30.50");
  EXPECT_TRUE(Mouse_State.pointer_inside);
  MouseMovement_graph2d(at(gui::MessageKind::MouseMove, 0, 100.0f, 400.0f));
  EXPECT_FALSE(Mouse_State.pointer_inside);
  EXPECT_EQ(w->status.texts[1], " ");
  // Two patterns at 100 and 300: 200 is as near to both, the lower number wins.
  Profile_Store.nperfiles = 2;
  int k = 0;
  Search_Pointed_Pattern(50.0f, 200.0f, k);
  EXPECT_EQ(k, 1);
  Search_Pointed_Pattern(50.0f, 260.0f, k);
  EXPECT_EQ(k, 2);
  k = 9;
  Search_Pointed_Pattern(500.0f, 260.0f, k);
  EXPECT_EQ(k, 9) << "no pattern holds x = 500";
}

// The drag mode moves the view by half the pointer's way; the right button ends it.
TEST_F(Mouse_Window, DragModeMovesTheViewByHalfThePointersWay) {
  Plot_State_Type& s = Plot_State;
  s.MoveMode = 1;
  s.view_ymin = 0.0f;
  s.view_ymax = 400.0f;
  Plot_Current_Mode();
  const float y = 0.5f * (s.plot_ymin + s.plot_ymax);
  MouseMovement_DragPlot(at(gui::MessageKind::MouseDown, 1, gx_of(50.0f), gy_of(y)));
  MouseMovement_DragPlot(at(gui::MessageKind::MouseMove, 0, gx_of(60.0f), gy_of(y)));
  EXPECT_NEAR(s.view_xmin, -5.0f, 1e-3f);
  EXPECT_NEAR(s.view_xmax, 95.0f, 1e-3f);
  MouseMovement_DragPlot(at(gui::MessageKind::MouseUp, 1, gx_of(60.0f), gy_of(y)));
  MouseMovement_DragPlot(at(gui::MessageKind::MouseMove, 0, gx_of(70.0f), gy_of(y)));
  EXPECT_NEAR(s.view_xmin, -5.0f, 1e-3f) << "released: no more dragging";
  gui::window_cursor(0, gui::CursorShape::Shift);  // as the shifting command leaves it
  MouseMovement_DragPlot(at(gui::MessageKind::MouseDown, 3, gx_of(70.0f), gy_of(y)));
  EXPECT_EQ(s.MoveMode, 0);
  EXPECT_EQ(gui::find_window(0)->cursor, gui::CursorShape::Arrow) << "the right button gives the arrow back";
}

// 300 moves towards larger gx from rotation 0 stop at 180; 22 towards
// smaller gy from elevation 22 reach 0 and it stays there.
TEST_F(Mouse_Window, TurningTheThreeDimensionalView) {
  Plot_State_Type& s = Plot_State;
  Profile_Store.nperfiles = 2;
  Set_Mode_Graph3D();
  s.view_rotation = 0;
  s.view_tilt = 22;
  MouseMovement_graph3d(at(gui::MessageKind::MouseDown, 1, 600.0f, 400.0f));
  for (int k = 1; k <= 300; ++k) MouseMovement_graph3d(at(gui::MessageKind::MouseMove, 0, 600.0f + k, 400.0f + k));
  EXPECT_FLOAT_EQ(s.view_rotation, 180.0f);
  EXPECT_FLOAT_EQ(s.view_tilt, 45.0f);
  s.view_tilt = 22;
  for (int k = 1; k <= 30; ++k) MouseMovement_graph3d(at(gui::MessageKind::MouseMove, 0, 900.0f - k, 700.0f - k));
  EXPECT_FLOAT_EQ(s.view_tilt, 0.0f);
  EXPECT_FLOAT_EQ(s.view_rotation, 150.0f);
  MouseMovement_graph3d(at(gui::MessageKind::MouseUp, 1, 0.0f, 0.0f));
  MouseMovement_graph3d(at(gui::MessageKind::MouseMove, 0, 10.0f, 10.0f));
  EXPECT_FLOAT_EQ(s.view_rotation, 150.0f) << "no button held";
}

// Any of the three buttons turns the view while it is held; a notch of the
// wheel is no button: the moves after it turn nothing.
TEST_F(Mouse_Window, OnlyAHeldButtonTurnsTheThreeDimensionalView) {
  Plot_State_Type& s = Plot_State;
  Profile_Store.nperfiles = 2;
  Set_Mode_Graph3D();
  for (int button : {1, 2, 3, 4, 5}) {
    SCOPED_TRACE(button);
    s.view_rotation = 0;
    s.view_tilt = 22;
    MouseMovement_graph3d(at(gui::MessageKind::MouseDown, button, 600.0f, 400.0f));
    for (int k = 1; k <= 5; ++k) MouseMovement_graph3d(at(gui::MessageKind::MouseMove, 0, 600.0f + k, 400.0f + k));
    EXPECT_FLOAT_EQ(s.view_rotation, button <= 3 ? 5.0f : 0.0f);
    EXPECT_FLOAT_EQ(s.view_tilt, button <= 3 ? 27.0f : 22.0f);
    MouseMovement_graph3d(at(gui::MessageKind::MouseUp, button <= 3 ? button : 1, 0.0f, 0.0f));
  }
}

// A box on the map of five patterns zooms onto its x range and the patterns
// it spans; the right button shows every point and pattern again.
TEST_F(Mouse_Window, ContourBoxZoomsOntoPointsAndPatterns) {
  Plot_State_Type& s = Plot_State;
  for (int k = 1; k <= 5; ++k) {
    Diffraction_Pattern& p = Profile_Store.pattern(k);
    korv::Allocate_Diffraction_Pattern(p, 101);
    for (int i = 1; i <= 101; ++i) {
      p.x(i) = static_cast<float>(i - 1);
      p.y(i) = static_cast<float>(k * i);
    }
    p.x_min = 0;
    p.x_max = 100;
  }
  Profile_Store.nperfiles = 5;
  s.xspace_name = "2theta";
  bool failed = false;
  std::string message;
  Build_Pattern_Grid(-1.0f, 101.0f, 1, 5, failed, message);
  ASSERT_FALSE(failed) << message;
  Set_Mode_Graph2DContour();
  Plot_Graph2DContour(-1.0f, 101.0f, 1, 5);
  // Pattern p at gy = 120 + (p - 1) / 4 * 560.
  auto gy_pattern = [](float p) { return 120.0f + (p - 1.0f) / 4.0f * 560.0f; };
  MouseMovement_graph2dcontour(at(gui::MessageKind::MouseDown, 1, gx_of(20.0f), gy_pattern(1.8f)));
  MouseMovement_graph2dcontour(at(gui::MessageKind::MouseMove, 0, gx_of(60.0f), gy_pattern(4.9f)));
  MouseMovement_graph2dcontour(at(gui::MessageKind::MouseUp, 1, gx_of(60.0f), gy_pattern(4.9f)));
  EXPECT_NEAR(s.view_xmin, 20.0f, 0.05f);
  EXPECT_NEAR(s.view_xmax, 60.0f, 0.05f);
  EXPECT_EQ(s.first_pattern, 2);
  EXPECT_EQ(s.last_pattern, 5);
  EXPECT_EQ(Pattern_Grid.ny, 4);
  EXPECT_EQ(Pattern_Grid.nx, 40) << "the points strictly inside 20..60";
  // Three patterns are too few: the box is refused with its message and the map stays.
  MouseMovement_graph2dcontour(at(gui::MessageKind::MouseDown, 1, gx_of(25.0f), gy_pattern(2.1f)));
  MouseMovement_graph2dcontour(at(gui::MessageKind::MouseUp, 1, gx_of(50.0f), gy_pattern(3.9f)));
  EXPECT_NE(gui::recording_log().find("ERROR: Data points along Y < 4"), std::string::npos);
  EXPECT_EQ(s.first_pattern, 2);
  EXPECT_EQ(s.last_pattern, 5);
  EXPECT_EQ(Pattern_Grid.ny, 4);
  MouseMovement_graph2dcontour(at(gui::MessageKind::MouseDown, 3, 600.0f, 400.0f));
  EXPECT_EQ(s.first_pattern, 1);
  EXPECT_EQ(s.last_pattern, 5);
  EXPECT_EQ(Pattern_Grid.ny, 5);
}

// Fortran's F editing (ISO/IEC 1539, 13.7.2.3.2): right-justified, rounded,
// asterisks when the field is too narrow.
TEST(IRealToString, FortranFixedPointFields) {
  struct Case {
    float v;
    const char* format;
    const char* text;
  };
  for (const Case c : {Case{3.14159f, "(f12.4)", "      3.1416"}, Case{-2.5f, "(f6.1)", "  -2.5"},
                       Case{1234.5f, "(f12.1)", "      1234.5"}, Case{0.0f, "F5.2", " 0.00"},
                       Case{123456.0f, "(f6.1)", "******"}, Case{-12.0f, "(f4.1)", "****"},
                       Case{2.0f, "(i5)", "2"}, Case{2.0f, "(f4.4)", "2"}})
    EXPECT_EQ(IRealToString(c.v, c.format), c.text) << c.v << " " << c.format;
}

}  // namespace curvidex_mouse_test
