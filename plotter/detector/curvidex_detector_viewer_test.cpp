// The detector viewer's window parts on the recording backend: the 3-D
// model of a zoomed region (its vertices, facets and material), the zone too
// narrow to plot, the eye moved by the wheel within its limits and turned by
// a drag, and the toolbar's view and scale commands with their check marks.
#include <gtest/gtest.h>

#include <cmath>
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
  // The view shows the region centred with the counts standing up: columns
  // 11..14 across 3 units, the 1903 counts of the region up to half the
  // larger side (20 / 2 = 10), rows 1..20 into the depth, the heights in
  // proportion to the counts (one column 1 count, one row 100).
  const gui::Model3d shown = gui::model3d_fitted(*m);
  EXPECT_FLOAT_EQ(shown.x[0], -1.5f);
  EXPECT_FLOAT_EQ(shown.x[79], 1.5f);
  EXPECT_FLOAT_EQ(shown.y[0], -5.0f);
  EXPECT_FLOAT_EQ(shown.y[79], 5.0f);
  EXPECT_NEAR(shown.y[1] - shown.y[0], 10.0 / 1903.0, 1e-5);
  EXPECT_NEAR(shown.y[4] - shown.y[0], 1000.0 / 1903.0, 1e-4);
  EXPECT_FLOAT_EQ(shown.z[0], 9.5f);
  EXPECT_FLOAT_EQ(shown.z[79], -9.5f);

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
  // 100 pixels to the left in the 600-pixel-wide window: 30 degrees.
  s.Surface_Azimuth = 0;
  m.value1 = 1, m.x = 300, m.y = 100;
  Surface_Pointer(m);
  m.kind = gui::MessageKind::MouseMove, m.x = 200;
  Surface_Pointer(m);
  EXPECT_FLOAT_EQ(s.Surface_Azimuth, 30.0f);
  m.kind = gui::MessageKind::MouseUp;
  Surface_Pointer(m);
  m.kind = gui::MessageKind::MouseMove, m.x = 100;
  Surface_Pointer(m);
  EXPECT_FLOAT_EQ(s.Surface_Azimuth, 30.0f) << "no drag after the release";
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
