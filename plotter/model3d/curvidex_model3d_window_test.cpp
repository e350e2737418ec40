// The 3-D model's window on the recording backend: the wheel's limits, the
// drag and the animation's wrap, the scale dialog's range, the .w3d file read
// back by the kit's reader, the print read by ghostscript, and what a
// reopening resets.
#include "curvidex_model3d_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "curvidex_contour.h"
#include "curvidex_model3d.h"
#include "curvidex_plot_state.h"
#include "curvidex_preferences.h"
#include "curvidex_test_dir.h"
#include "korv_gui.h"
#include "korv_test_files.h"

namespace curvidex_model3d_window_test {

using namespace curvidex;
namespace gui = korv::gui;
namespace fs = std::filesystem;

struct Model3DWindow : curvidex_test_dir::Plotter_Test {
  void begin(const std::string& script) {
    ASSERT_NO_FATAL_FAILURE(start_plotter(script, CURVIDEX_RES));
    Model3D_View_State = Model3D_View_State_Type{};
    Pattern_Grid_Type& g = Pattern_Grid;
    g.nx = 20;
    g.ny = 5;
    g.grid_x.assign(20, 0.0f);
    g.grid_y = {1, 2, 3, 4, 5};
    g.grid_z.assign(100, 0.0f);
    for (int i = 0; i < 20; ++i) g.grid_x[static_cast<size_t>(i)] = 10.0f + i;
    for (int k = 0; k < 100; ++k) g.grid_z[static_cast<size_t>(k)] = static_cast<float>((k % 20 - 10) * (k % 20 - 10) + k / 20);
    g.grid_y_word = "Pattern";
    Plot_State.plot_mode = "graph3d";
  }
};

TEST(Model3DMoves, TurnDragAndW3DNames) {
  // Step 5 from 178: past 180 the turn goes on at 5 - 180 = -175; step -5
  // from -178 at 180 - 5 = 175; the ends themselves stay.
  EXPECT_DOUBLE_EQ(Model3D_Turn(178, 5), -175);
  EXPECT_DOUBLE_EQ(Model3D_Turn(-178, -5), 175);
  EXPECT_DOUBLE_EQ(Model3D_Turn(10, 4), 14);
  EXPECT_DOUBLE_EQ(Model3D_Turn(180, 0), 180);
  EXPECT_DOUBLE_EQ(Model3D_Turn(-175, -5), -180);
  Model3D_View_State = Model3D_View_State_Type{};
  Model3D_Defaults();
  // The whole width to the right: -180 degrees; -45 ends at 135.
  Model3D_Drag(1.0f, 0.0f, 1.0f, 1.0f);
  EXPECT_DOUBLE_EQ(Model3D_View_State.observer_rotation, 135);
  const struct {
    double from, dy;
    double to;
  } lifts[] = {{22.5, -72.5 / 180, 89.9}, {22.5, 122.5 / 180, -89.9}, {89.0, -0.95 / 180, 89.95}};
  for (const auto& l : lifts) {
    Model3D_View_State.observer_elevation = l.from;
    Model3D_Drag(0.0f, static_cast<float>(l.dy), 1.0f, 1.0f);
    EXPECT_NEAR(Model3D_View_State.observer_elevation, l.to, 1e-4) << l.from << " by " << l.dy;
  }
  const struct {
    const char* in;
    const char* out;
  } names[] = {{"model.dat", "model.w3d"}, {"model", "model.w3d"}, {"a.b.c", "a.b.w3d"}, {"in.dir/model", "in.dir/model.w3d"}};
  for (const auto& n : names) EXPECT_EQ(Model3D_W3D_Name(n.in), n.out) << n.in;
}

TEST_F(Model3DWindow, WheelAnimationScaleSaveAndPrint) {
  ASSERT_NO_FATAL_FAILURE(begin(
      "down 4 100 100 @1\ndown 4 100 100 @1\ndown 4 100 100 @1\ndown 4 100 100 @1\n"  // 20 -> 24
      "menu 40074 @1\nmenu 40040 @1\ntimer 1\n"   // anti clockwise, then High: +5
      "menu 40059 @1\n"
      "menu 40062 @1\nset 1308 0.19\nbutton 1\nanswer ok\n"   // refused
      "menu 40062 @1\nset 1308 0.2\nset 1309 5.0\nset 1310 2\nbutton 1\n"
      "menu 40052 @1\n"
      "menu 40223 @1\nanswer ok\nfile surface.dat\n"
      "menu 40039 @1\nhardcopy model.ps\n"
      "menu 40041 @1\n"));
  ASSERT_TRUE(Model3D_Main("2theta (deg)", 5));
  const std::string log = gui::recording_log();
  const Model3D_View_State_Type& v = Model3D_View_State;
  EXPECT_DOUBLE_EQ(v.observer_distance, 24);
  EXPECT_DOUBLE_EQ(v.step, 5) << "Play sets a positive step";
  EXPECT_DOUBLE_EQ(v.observer_rotation, -40);
  EXPECT_NE(log.find("Invalid value. Try again."), std::string::npos);
  EXPECT_DOUBLE_EQ(v.sx, 0.2);
  EXPECT_DOUBLE_EQ(v.sy, 5.0);
  EXPECT_DOUBLE_EQ(v.sz, 2.0);
  EXPECT_EQ(v.render_mode, 2);
  EXPECT_EQ(v.window, 0) << "closed";
  EXPECT_EQ(Plot_State.plot_mode, "graph3d");
  // The .w3d read back by the kit: the surface and the rods, width 3 x 0.2.
  ASSERT_TRUE(fs::exists("surface.w3d")) << log;
  gui::Model3d back;
  std::string error;
  ASSERT_TRUE(gui::model3d_read("surface.w3d", back, error)) << error;
  EXPECT_EQ(back.x.size(), 100u + 320u);
  EXPECT_EQ(back.facets.size(), 19u * 4 + 304u);
  EXPECT_NEAR(back.x[19] - back.x[0], 0.6f, 1e-5f);
  ASSERT_TRUE(fs::exists("model.ps")) << log;
  // The printed page ends with the program's corner label after the model.
  const Program_Identity_Type& id = Program_Identity;
  const std::string label = Trimmed(id.prog_name) + " " + Trimmed(id.prog_version);
  const size_t print = log.find("<< menu 40039 @1"), end = log.find("hardcopy end", print);
  ASSERT_NE(end, std::string::npos) << log;
  const size_t text = log.find(gui::quoted(label), print);
  EXPECT_LT(text, end) << log.substr(print, end - print);
  EXPECT_GT(text, log.rfind("draw hardcopy polygon", end)) << "after the model";
  if (std::system("command -v gs > /dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=nullpage model.ps > gs.txt 2>&1"), 0)
        << korv::test::read_file("gs.txt");
  }
}

// About shows the program's picture; the view's ground is light grey
// (192, 192, 192), the GL clear colour 0.7529 of each component.
TEST_F(Model3DWindow, AboutPictureAndLightGreyGround) {
  ASSERT_NO_FATAL_FAILURE(begin("menu 40066 @1\nbutton 1\nmenu 40041 @1\n"));
  ASSERT_TRUE(Model3D_Main("2theta (deg)", 5));
  const std::string log = gui::recording_log();
  const size_t about = log.find("<< menu 40066 @1");
  ASSERT_NE(about, std::string::npos) << log;
  const size_t picture = log.find("picture 1288", about);
  ASSERT_NE(picture, std::string::npos) << log.substr(about, 1500);
  const std::string line = log.substr(picture, log.find('\n', picture) - picture);
  EXPECT_NE(line.find("curvidex.png"), std::string::npos) << line;
  // The version text in its 30-character field, the date straight after.
  const Program_Identity_Type& id = Program_Identity;
  std::string version = id.prog_version;
  version.resize(30, ' ');
  EXPECT_NE(log.find("label 1231 \"" + version + id.prog_date + "\"", about), std::string::npos)
      << log.substr(about, 1500);
  EXPECT_EQ(version.substr(0, 14), "Version: 0.50 ");
  EXPECT_NE(log.find("gl clear-colour 0.7529 0.7529 0.7529"), std::string::npos);
  EXPECT_EQ(log.find("gl clear-colour 1.0000 1.0000 1.0000"), std::string::npos);
}

// The web-site item starts the navigator on the suite's address without
// waiting for it; a navigator that cannot start is named in a box.
TEST_F(Model3DWindow, WebSiteItemStartsTheNavigatorOnTheSuitesAddress) {
  korv::test::write_file("nav.sh", "#!/bin/sh\nsleep 1\necho \"$@\" > nav.tmp\nmv nav.tmp nav.txt\n");
  fs::permissions("nav.sh", fs::perms::owner_all);
  const struct {
    const char* navigator;
    bool starts;
  } cases[] = {{"./nav.sh", true}, {"./no-such-navigator", false}};
  const Plot_Preferences_Type kept = Plot_Preferences;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.navigator);
    ASSERT_NO_FATAL_FAILURE(begin("menu 40065 @1\nmenu 40041 @1\n"));
    std::string navigator = c.navigator;
    navigator.resize(200, ' ');
    Plot_Preferences.Web_Navigator = navigator;
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(Model3D_Main("2theta (deg)", 5));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(900)) << "waited for the navigator";
    const std::string log = gui::recording_log();
    EXPECT_EQ(log.find("No web address"), std::string::npos) << log;
    if (c.starts) {
      for (int i = 0; i < 100 && !fs::exists("nav.txt"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      EXPECT_EQ(korv::test::read_file("nav.txt"), "https://pravelin.example.org/\n");
    } else {
      EXPECT_NE(log.find("no-such-navigator"), std::string::npos) << log;
    }
    korv::gui::finish_gui();
  }
  Plot_Preferences = kept;
}

// The wheel stops at 30 and at 2; a reopening resets light, observer,
// scale and render mode and keeps the colours and the step.
TEST_F(Model3DWindow, WheelLimitsAndAReopening) {
  std::string script;
  for (int k = 0; k < 4; ++k) script += "down 4 100 100 @1\n";
  script += "menu 40041 @1\n";
  for (int k = 0; k < 4; ++k) script += "down 5 100 100 @1\n";  // the id is free again
  script += "menu 40041 @1\n";
  ASSERT_NO_FATAL_FAILURE(begin(script));
  Model3D_View_State.observer_distance = 28;
  ASSERT_TRUE(Model3D_Open("x", 5));
  // The status bar in the main window's units: 4500, 1500, 1500, 1500 and the rest.
  const gui::WindowRecord* w = gui::find_window(Model3D_View_State.window);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->status.widths, (std::vector<int>{4500, 1500, 1500, 1500, -1}));
  ASSERT_EQ(w->status.texts.size(), 5u);
  EXPECT_EQ(w->status.texts[4], "Model 3D");
  Model3D_View_State.observer_distance = 28;
  Model3D_View_State.model_colour = 255;
  Model3D_View_State.step = -2;
  Model3D_View_State.render_mode = 0;
  for (;;)
    if (Model3D_Message(gui::wait_message())) break;
  EXPECT_DOUBLE_EQ(Model3D_View_State.observer_distance, 30);
  Model3D_Close();
  ASSERT_TRUE(Model3D_Open("x", 5));
  EXPECT_DOUBLE_EQ(Model3D_View_State.observer_distance, 20) << "reset at the opening";
  EXPECT_EQ(Model3D_View_State.render_mode, 4);
  EXPECT_EQ(Model3D_View_State.model_colour, 255);
  EXPECT_DOUBLE_EQ(Model3D_View_State.step, -2);
  Model3D_View_State.observer_distance = 3;
  for (;;)
    if (Model3D_Message(gui::wait_message())) break;
  EXPECT_DOUBLE_EQ(Model3D_View_State.observer_distance, 2) << gui::recording_log();
  Model3D_Close();
}

// The light dialog's trackbars move the light; its close button ends it.
TEST_F(Model3DWindow, LightDialogMovesTheLight) {
  ASSERT_NO_FATAL_FAILURE(begin("menu 40046 @1\ntrack 1258 90\ntrack 1259 -90\nbutton 1257\nmenu 40041 @1\n"));
  ASSERT_TRUE(Model3D_Main("x", 5));
  const Model3D_View_State_Type& v = Model3D_View_State;
  EXPECT_DOUBLE_EQ(v.light_elevation, 90);
  EXPECT_DOUBLE_EQ(v.light_rotation, -90);
  EXPECT_NEAR(v.light[1], 12.0, 1e-9) << "straight above at 90 degrees";
  EXPECT_NE(gui::recording_log().find("id=130"), std::string::npos);
}

}  // namespace curvidex_model3d_window_test
