// The detector viewer's window parts on the recording backend: the 3-D
// model of a zoomed region (its vertices, facets and material), the zone too
// narrow to plot, the eye moved by the wheel within its limits and turned by
// a drag, and the toolbar's view and scale commands with their check marks.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "curvidex_detector_viewer.h"
#include "curvidex_detector_volume.h"
#include "korv_gui_model3d.h"
#include "korv_gui_recording_test_fixture.h"

namespace curvidex_detector_viewer_test {

using namespace curvidex;
namespace gui = korv::gui;

struct DetectorViewer : gui::fixture::Recording_Test {
  void SetUp() override {
    start("");
    Detector_Viewer = Detector_Viewer_State{};
    Detector_Viewer_State& s = Detector_Viewer;
    // A detector map of 20 x 30 pixels, Map(i, j) = i + 100 j.
    s.Pixels_X = 20, s.Pixels_Y = 30;
    Reset_Detector_Map(s);
    for (int j = 1; j <= 30; ++j)
      for (int i = 1; i <= 20; ++i) s.Map(i, j) = static_cast<float>(i + 100 * j);
    s.Surface_Window = gui::open_child_window({"", -1, -1, 600, 280, 0});
  }
  void TearDown() override {
    Detector_Viewer = Detector_Viewer_State{};
    gui::fixture::Recording_Test::TearDown();
  }
};

TEST_F(DetectorViewer, SurfaceOfTheZoomedRegion) {
  Detector_Viewer_State& s = Detector_Viewer;
  // x 10.5 .. 14.4 gives columns 11..14 (halves away from zero), y 1..20
  // rows 1..20: 4 x 20 vertices and 3 x 19 cells.
  s.View_Range = korv::Vec<float, 4>{{10.5f, 14.4f, 1.0f, 20.0f}};
  ASSERT_TRUE(Build_Frame_Surface());
  const gui::Model3d* m = gui::model3d_find(s.Surface_Window);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->x.size(), 80u);
  EXPECT_EQ(m->facets.size(), 57u);
  ASSERT_GE(m->materials.size(), 1u);
  EXPECT_EQ(m->materials[0], gui::rgb_colour(0, 0, 255));
  // The first cell joins vertices 1, 2, 6, 5 (four a row); each vertex is
  // (column, row, counts): vertex 1 (11, 1, 111), vertex 6 (12, 2, 212), the
  // last (14, 20, 2014).
  ASSERT_EQ(m->facets[0].count, 4);
  EXPECT_EQ(m->facet_vertices[0], 1);
  EXPECT_EQ(m->facet_vertices[1], 2);
  EXPECT_EQ(m->facet_vertices[2], 6);
  EXPECT_EQ(m->facet_vertices[3], 5);
  struct Vertex {
    int index;
    float x, y, z;
  };
  for (const Vertex& v : {Vertex{0, 11, 1, 111}, Vertex{5, 12, 2, 212}, Vertex{79, 14, 20, 2014}}) {
    EXPECT_FLOAT_EQ(m->x[static_cast<size_t>(v.index)], v.x) << v.index;
    EXPECT_FLOAT_EQ(m->y[static_cast<size_t>(v.index)], v.y) << v.index;
    EXPECT_FLOAT_EQ(m->z[static_cast<size_t>(v.index)], v.z) << v.index;
  }
  // The view shows the vertices as they are: no scaling of the counts.
  const gui::Model3d shown = gui::model3d_fitted(*m);
  EXPECT_FLOAT_EQ(shown.x[0], 11.0f);
  EXPECT_FLOAT_EQ(shown.y[79], 20.0f);
  EXPECT_FLOAT_EQ(shown.z[79], 2014.0f);

  // Columns 11..13 are 3 wide: too narrow.  The surface shown before is
  // gone: a new model holds the region's 3 x 20 vertices and no facet.
  s.View_Range = korv::Vec<float, 4>{{10.5f, 13.4f, 1.0f, 20.0f}};
  EXPECT_FALSE(Build_Frame_Surface());
  EXPECT_NE(gui::recording_log().find("You need to increase the zone to PLOT"), std::string::npos) << gui::recording_log();
  const gui::Model3d* narrow = gui::model3d_find(s.Surface_Window);
  ASSERT_NE(narrow, nullptr);
  EXPECT_EQ(narrow->x.size(), 60u);
  EXPECT_TRUE(narrow->facets.empty());
}

// Only a close request of the viewer's window ends the viewer: one of the
// main window or of the panel does nothing.  An expose of the 3-D or the
// section window draws nothing, nor does a resize of the 3-D window.
TEST_F(DetectorViewer, CloseRequestsAndExposesOfTheOtherWindows) {
  Detector_Viewer_State& s = Detector_Viewer;
  s.Viewer_Child_Window = gui::open_child_window({"", -1, -1, 600, 400, 0});
  s.Section_Window = gui::open_child_window({"", -1, -1, 220, 280, 0});
  struct Case {
    gui::MessageKind kind;
    int window, dialog;
    bool stays;
  };
  const Case cases[] = {
      {gui::MessageKind::CloseRequest, 0, 0, true},
      {gui::MessageKind::CloseRequest, 0, Detector_Panel, true},
      {gui::MessageKind::Expose, s.Surface_Window, 0, true},
      {gui::MessageKind::Expose, s.Section_Window, 0, true},
      {gui::MessageKind::Resize, s.Surface_Window, 0, true},
      {gui::MessageKind::CloseRequest, s.Viewer_Child_Window, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    gui::Message m;
    m.kind = c.kind, m.window = c.window, m.dialog = c.dialog;
    const std::size_t before = gui::recording_log().size();
    EXPECT_EQ(Detector_Viewer_Message(m), c.stays);
    if (c.stays) {
      EXPECT_EQ(gui::recording_log().find("draw", before), std::string::npos) << gui::recording_log().substr(before);
    }
  }
}

TEST_F(DetectorViewer, WheelAndDragMoveTheEye) {
  Detector_Viewer_State& s = Detector_Viewer;
  gui::Message m;
  m.window = s.Surface_Window;
  m.kind = gui::MessageKind::MouseDown;
  struct Step {
    float from;
    int button;
    float to;
  };
  for (const Step& c : {Step{12, 4, 10}, Step{10, 4, 10}, Step{498, 5, 500}, Step{500, 5, 500}, Step{100, 5, 105}}) {
    s.Surface_Distance = c.from;
    m.value1 = c.button;
    Surface_Pointer(m);
    EXPECT_FLOAT_EQ(s.Surface_Distance, c.to) << c.from << " " << c.button;
  }
  // 100 pixels to the left in the 600-pixel-wide window: 30 degrees about
  // axis 2, so the rotated z axis (R13, R23, R33) is (sin 30, 0, cos 30).
  s.View_Range = korv::Vec<float, 4>{{1, 20, 1, 30}};
  ASSERT_TRUE(Build_Frame_Surface());
  m.value1 = 1, m.x = 300, m.y = 100;
  Surface_Pointer(m);
  m.kind = gui::MessageKind::MouseMove, m.x = 200;
  Surface_Pointer(m);
  const std::array<double, 16>& r = s.Surface_Rotation;
  EXPECT_NEAR(r[8], 0.5, 1e-12);
  EXPECT_NEAR(r[9], 0.0, 1e-12);
  EXPECT_NEAR(r[10], std::sqrt(3.0) / 2, 1e-12);
  m.kind = gui::MessageKind::MouseUp;
  Surface_Pointer(m);
  m.kind = gui::MessageKind::MouseMove, m.x = 100;
  Surface_Pointer(m);
  EXPECT_NEAR(r[8], 0.5, 1e-12) << "no drag after the release";
}

// The eye at d = 3 x the largest count (20 + 100 x 30 = 3020: 9060) on the z
// axis, looking at the middle of the zone (10.5 .. 14.4, 1 .. 20: 12.45,
// 10.5) on the floor with y up; a drag of 100 pixels to the left in the
// 600-pixel window turns it 30 degrees about y: (9060 sin 30, 0, 9060 cos
// 30) = (4530, 0, 7846.19); a drag of 60 pixels down then 18 degrees about
// the turned x axis lifts the up direction to (0, cos 18, sin 18) turned.
TEST_F(DetectorViewer, SurfaceSeenFromTheEyePointTowardsTheZoneMiddle) {
  Detector_Viewer_State& s = Detector_Viewer;
  s.Extra_View = 2;
  s.View_Range = korv::Vec<float, 4>{{10.5f, 14.4f, 1.0f, 20.0f}};
  ASSERT_TRUE(Draw_Zone_Surface_3D());
  const gui::Model3d* m = gui::model3d_find(s.Surface_Window);
  ASSERT_NE(m, nullptr);
  EXPECT_FLOAT_EQ(s.Surface_Distance, 9060.0f);
  EXPECT_NE(gui::recording_log().find(
                "gl glu-look-at 0.0000 0.0000 9060.0000 12.4500 10.5000 0.0000 0.0000 1.0000 0.0000\n"),
            std::string::npos)
      << gui::recording_log();
  // Every vertex inside the view: the widest angle from the line of sight
  // within 0.4 of the field of view.
  const double dist = std::sqrt(12.45 * 12.45 + 10.5 * 10.5 + 9060.0 * 9060.0);
  const double fx = 12.45 / dist, fy = 10.5 / dist, fz = -9060.0 / dist;
  for (size_t i = 0; i < m->x.size(); ++i) {
    const double vx = m->x[i], vy = m->y[i], vz = m->z[i] - 9060.0;
    const double c = (vx * fx + vy * fy + vz * fz) / std::sqrt(vx * vx + vy * vy + vz * vz);
    EXPECT_LE(std::acos(std::min(c, 1.0)) * 180 / M_PI, 0.4 * m->field_of_view + 1e-9) << i;
  }
  gui::Message p;
  p.window = s.Surface_Window;
  p.kind = gui::MessageKind::MouseDown, p.value1 = 1, p.x = 300, p.y = 100;
  Surface_Pointer(p);
  p.kind = gui::MessageKind::MouseMove, p.x = 200;
  std::size_t mark = gui::recording_log().size();
  Surface_Pointer(p);
  EXPECT_NE(gui::recording_log().find(
                "gl glu-look-at 4530.0000 0.0000 7846.1902 12.4500 10.5000 0.0000 0.0000 1.0000 0.0000\n", mark),
            std::string::npos)
      << gui::recording_log().substr(mark);
  // 60 pixels down: 18 degrees about the turned x axis (cos 30, 0, -sin 30);
  // z turned: (sin 30 cos 18, -sin 18, cos 30 cos 18), y: (sin 30 sin 18, cos 18, cos 30 sin 18).
  p.y = 160;
  mark = gui::recording_log().size();
  Surface_Pointer(p);
  const double c18 = std::cos(18 * M_PI / 180), s18 = std::sin(18 * M_PI / 180);
  char want[200];
  std::snprintf(want, sizeof want, "gl glu-look-at %.4f %.4f %.4f 12.4500 10.5000 0.0000 %.4f %.4f %.4f\n",
                9060 * 0.5 * c18, -9060 * s18, 9060 * std::sqrt(3.0) / 2 * c18, 0.5 * s18, c18,
                std::sqrt(3.0) / 2 * s18);
  EXPECT_NE(gui::recording_log().find(want, mark), std::string::npos) << want << gui::recording_log().substr(mark);
  // The wheel moves the eye along the turned z axis: d 9060 - 5.
  p.kind = gui::MessageKind::MouseDown, p.value1 = 4;
  mark = gui::recording_log().size();
  Surface_Pointer(p);
  std::snprintf(want, sizeof want, "gl glu-look-at %.4f %.4f %.4f 12.4500 10.5000 0.0000 ", 9055 * 0.5 * c18,
                -9055 * s18, 9055 * std::sqrt(3.0) / 2 * c18);
  EXPECT_NE(gui::recording_log().find(want, mark), std::string::npos) << want << gui::recording_log().substr(mark);
}

TEST_F(DetectorViewer, ToolbarViewsAndScales) {
  Detector_Viewer_State& s = Detector_Viewer;
  s.Viewer_Child_Window = s.Graphics_Pane = gui::open_child_window({"Graphics in 2D", -1, -1, 1000, 650, 0});
  gui::Toolbar bar;
  bar.id = 30107;
  for (const int c : {40189, 40190, 40181, 40182, 40183, 40184, 40185, 40186, 40187})
    bar.buttons.push_back(gui::ToolbarButton{c, "", ""});
  gui::toolbar_set(s.Viewer_Child_Window, 1, bar);
  auto press = [&](int command) {
    gui::Message m;
    m.kind = gui::MessageKind::Command;
    m.value1 = command;
    Detector_Toolbar_Command(m);
  };
  auto checked = [&](int command) {
    const gui::WindowRecord* w = gui::find_window(s.Viewer_Child_Window);
    for (const gui::Toolbar& t : w->toolbars)
      for (const gui::ToolbarButton& b : t.buttons)
        if (b.command == command) return b.checked;
    ADD_FAILURE() << "no button " << command;
    return false;
  };
  press(40181);
  EXPECT_EQ(s.Extra_View, 1);
  EXPECT_EQ(s.Selection_Tool, 1) << "a cross section is drawn as a line";
  press(40182);
  EXPECT_EQ(s.Extra_View, 2);
  EXPECT_EQ(s.Selection_Tool, 0);
  press(40182);
  EXPECT_EQ(s.Extra_View, 0);
  EXPECT_EQ(s.Surface_Window, -1) << "the 3-D window closed";
  press(40185);
  EXPECT_EQ(s.Intensity_Scale, 1);
  press(40184);
  EXPECT_EQ(s.Intensity_Scale, 2);
  press(40190);
  EXPECT_EQ(s.Display_Kind, 1);
  press(40181);
  EXPECT_EQ(s.Extra_View, 0) << "no cross section in the omega scan";
  press(40189);
  EXPECT_EQ(s.Display_Kind, 0);
  EXPECT_TRUE(checked(40189));
  EXPECT_FALSE(checked(40190));
  EXPECT_TRUE(checked(40184));
  EXPECT_FALSE(checked(40185));
}

}  // namespace curvidex_detector_viewer_test

namespace curvidex_detector_viewer_test {

// An expose or a resize of the graphics pane redraws the pane's own view
// (here the omega scan) and leaves an open section window as it is.
TEST_F(DetectorViewer, PaneExposeRedrawsOnlyThePane) {
  Detector_Viewer_State& s = Detector_Viewer;
  s.Viewer_Child_Window = s.Graphics_Pane = gui::open_child_window({"Graphics in 2D", -1, -1, 1000, 650, 0});
  s.Section_Window = gui::open_child_window({"", -1, -1, 220, 280, 0});
  s.Plot_Drawn = true, s.Display_Kind = 1, s.Extra_View = 1;
  const std::string pane = "draw window " + std::to_string(s.Graphics_Pane) + " ",
                    section = "draw window " + std::to_string(s.Section_Window) + " ";
  for (gui::MessageKind kind : {gui::MessageKind::Expose, gui::MessageKind::Resize}) {
    gui::Message m;
    m.kind = kind, m.window = s.Graphics_Pane;
    const std::size_t before = gui::recording_log().size();
    EXPECT_TRUE(Detector_Viewer_Message(m));
    const std::string log = gui::recording_log().substr(before);
    EXPECT_NE(log.find(pane), std::string::npos) << log;
    EXPECT_EQ(log.find(section), std::string::npos) << log;
  }
}

}  // namespace curvidex_detector_viewer_test

namespace curvidex_detector_viewer_test {

// An expose of the viewer's window or of the main window shows the pane's
// view again (here the title screen, nothing being drawn yet); a resize of
// either leaves the pane as it is.
TEST_F(DetectorViewer, AnExposeOfAnotherWindowRedrawsThePane) {
  Detector_Viewer_State& s = Detector_Viewer;
  s.Viewer_Child_Window = gui::open_child_window({"Graphics in 2D", -1, -1, 1000, 650, 0});
  s.Graphics_Pane = gui::open_child_window({"", -1, -1, 700, 650, 0});
  s.Section_Window = gui::open_child_window({"", -1, -1, 220, 280, 0});
  s.Plot_Drawn = false;
  const std::string pane = "draw window " + std::to_string(s.Graphics_Pane) + " ";
  struct Case {
    gui::MessageKind kind;
    int window;
    bool redrawn;
  };
  const Case cases[] = {
      {gui::MessageKind::Expose, s.Viewer_Child_Window, true},
      {gui::MessageKind::Expose, 0, true},
      {gui::MessageKind::Expose, s.Graphics_Pane, true},
      {gui::MessageKind::Resize, s.Viewer_Child_Window, false},
      {gui::MessageKind::Resize, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " of window " + std::to_string(c.window));
    gui::Message m;
    m.kind = c.kind, m.window = c.window;
    const std::size_t before = gui::recording_log().size();
    EXPECT_TRUE(Detector_Viewer_Message(m));
    const std::string log = gui::recording_log().substr(before);
    EXPECT_EQ(log.find(pane) != std::string::npos, c.redrawn) << log;
    EXPECT_EQ(log.find("2D/3D Image Visualisation of 2D-detectors") != std::string::npos, c.redrawn) << log;
  }
}

}  // namespace curvidex_detector_viewer_test

namespace curvidex_detector_viewer_test {

// A region one pixel column or one row wide is still drawn, as a strip of
// the contour kind; its z range is that of the column (or row) alone.
// Map(i, j) = i + 100 j: column 11 over rows 1..20 runs from 111 to 2011.
TEST_F(DetectorViewer, ARegionOneColumnOrOneRowWideStillPlots) {
  Detector_Viewer_State& s = Detector_Viewer;
  s.Graphics_Pane = gui::open_child_window({"", -1, -1, 700, 650, 0});
  struct Case {
    float x1, x2, y1, y2;
    const char* contour;
    float zmin, zmax;
  };
  for (const Case& c : {Case{10.7f, 11.1f, 1.0f, 20.0f, "present contour 2x20 ", 111.0f, 2011.0f},
                        Case{1.0f, 20.0f, 4.6f, 5.2f, "present contour 20x2 ", 501.0f, 520.0f},
                        Case{3.0f, 6.0f, 2.0f, 4.0f, "present contour 4x3 ", 203.0f, 406.0f}}) {
    const std::size_t before = gui::recording_log().size();
    Draw_Frame_Image(c.x1, c.x2, c.y1, c.y2);
    const std::string log = gui::recording_log().substr(before);
    EXPECT_NE(log.find(c.contour), std::string::npos) << c.contour << "\n" << log;
    korv::Vec<float, 2> z{};
    Get_Plot_Frame(s, 1, {.z = &z});
    EXPECT_FLOAT_EQ(z(1), c.zmin) << c.contour;
    EXPECT_FLOAT_EQ(z(2), c.zmax) << c.contour;
  }
}

}  // namespace curvidex_detector_viewer_test

namespace curvidex_detector_viewer_test {

// The 3-D view holds the viewer: while it is open the toolbar's "3D Plot"
// and the right button are passed over, the wheel zooms (9060 - 5) and the
// left drag of 100 pixels to the left in the 600-pixel window turns it 30
// degrees; a close request of the viewer's window closes only the view, and
// the messages after it are the viewer's again.  A zone too narrow returns
// at once with the window left open.
TEST_F(DetectorViewer, TheSurfaceViewHoldsTheViewerUntilACloseRequest) {
  // The window numbers of the session, as the viewer's windows open.
  int viewer = 0, surface = 0;
  auto open_windows = [&] {
    Detector_Viewer_State& s = Detector_Viewer;
    s.Viewer_Child_Window = s.Graphics_Pane = gui::open_child_window({"Graphics in 2D", -1, -1, 1000, 650, 0});
    s.Surface_Window = gui::open_child_window({"", -1, -1, 600, 280, 0});
    for (const gui::MessageKind k : {gui::MessageKind::MouseDown, gui::MessageKind::MouseUp, gui::MessageKind::MouseMove})
      gui::enable_message(k, true);
  };
  start("");
  open_windows();
  viewer = Detector_Viewer.Viewer_Child_Window, surface = Detector_Viewer.Surface_Window;
  const std::string v = " @" + std::to_string(viewer), w = " @" + std::to_string(surface);
  start("menu 40182" + v + "\ndown 3 20 20" + w + "\nup 3 20 20" + w + "\ndown 4 20 20" + w + "\nup 4 20 20" + w +
        "\ndrag 300 100 200 100" + w + "\nclose" + v + "\nmenu 40183" + v + "\n");
  open_windows();
  ASSERT_EQ(Detector_Viewer.Viewer_Child_Window, viewer);
  ASSERT_EQ(Detector_Viewer.Surface_Window, surface);
  Detector_Viewer_State& s = Detector_Viewer;
  s.Extra_View = 2;
  s.View_Range = korv::Vec<float, 4>{{1, 20, 1, 30}};
  Plot_Zone_Surface_3D();
  EXPECT_EQ(s.Surface_Window, -1) << "closed by the viewer's close request" << gui::recording_log();
  EXPECT_EQ(gui::find_window(surface), nullptr);
  EXPECT_EQ(s.Extra_View, 2) << "3D Plot passed over";
  EXPECT_FLOAT_EQ(s.Surface_Distance, 3.0f * (20 + 100 * 30) - 5);
  EXPECT_NEAR(s.Surface_Rotation[8], 0.5, 1e-12);
  EXPECT_NEAR(s.Surface_Rotation[10], std::sqrt(3.0) / 2, 1e-12);
  EXPECT_FALSE(s.Surface_Dragging);
  EXPECT_TRUE(gui::message_enabled(gui::MessageKind::MouseMove)) << "the viewer's read-out goes on";
  const gui::Message next = gui::wait_message();
  EXPECT_EQ(next.kind, gui::MessageKind::Command);
  EXPECT_EQ(next.value1, 40183) << "the message after the close request is the viewer's";

  // Columns 1..3: too narrow; the window stays open and nothing is waited for.
  s.Surface_Window = gui::open_child_window({"", -1, -1, 600, 280, 0});
  s.View_Range = korv::Vec<float, 4>{{1, 3, 1, 30}};
  Plot_Zone_Surface_3D();
  EXPECT_GT(s.Surface_Window, 0);
  EXPECT_NE(gui::recording_log().find("You need to increase the zone to PLOT"), std::string::npos);
}

}  // namespace curvidex_detector_viewer_test

namespace curvidex_detector_viewer_test {

// The right button in the cross-section window or in the 3-D window closes
// that window; the map and the other window stay.
TEST_F(DetectorViewer, RightButtonClosesTheSectionOrThe3DWindow) {
  Detector_Viewer_State& s = Detector_Viewer;
  s.Viewer_Child_Window = s.Graphics_Pane = gui::open_child_window({"Graphics in 2D", -1, -1, 1000, 650, 0});
  for (const bool surface : {false, true}) {
    SCOPED_TRACE(surface ? "3-D window" : "section window");
    if (s.Surface_Window <= 0) s.Surface_Window = gui::open_child_window({"", -1, -1, 220, 280, 0});
    if (s.Section_Window <= 0) s.Section_Window = gui::open_child_window({"", -1, -1, 220, 280, 0});
    const int closed = surface ? s.Surface_Window : s.Section_Window, kept = surface ? s.Section_Window : s.Surface_Window;
    gui::Message m;
    m.kind = gui::MessageKind::MouseDown, m.window = closed, m.value1 = 3;
    const std::size_t before = gui::recording_log().size();
    EXPECT_TRUE(Detector_Viewer_Message(m));
    EXPECT_EQ(gui::find_window(closed), nullptr);
    EXPECT_NE(gui::find_window(kept), nullptr);
    EXPECT_EQ(surface ? s.Surface_Window : s.Section_Window, -1);
    EXPECT_EQ(gui::recording_log().find("present contour", before), std::string::npos) << "the map is not redrawn";
  }
}

}  // namespace curvidex_detector_viewer_test
