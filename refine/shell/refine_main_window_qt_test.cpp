// The windowed program on the Qt backend (run under a virtual X server or
// Qt's off-screen platform): the window's share of the screen from
// pravelin.dim, a command-line run into the text pane, and the editor's
// argument list.  Each test with its own HOME.
#include "refine_main_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "korv_gui.h"
#include "korv_gui_qt.h"
#include "korv_os.h"
#include "korv_test_files.h"
#include "refine_run_plot.h"
#include "refine_shell_state.h"

namespace refine_main_window_qt_test {

using namespace refine;
namespace fs = std::filesystem;
namespace gui = korv::gui;

TEST(GuiQt, Wpv2kWindowTakesTheShortenFractionOfTheScreen) {
  // Qt picks its platform when the GUI layer starts, so this has to precede init_gui. The final 0
  // keeps a QT_QPA_PLATFORM that is already set.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const fs::path home = fs::current_path() / "qt_shorten_home";
  fs::create_directories(home);
  korv::test::write_file((home / "pravelin.dim").string(), "shorten = 0.9\n");
  const std::string saved = korv::os::get_environment("HOME");
  korv::os::set_environment("HOME", home.string());
  const std::string saved_suite = korv::os::get_environment("PRAVELIN");
  korv::os::set_environment("PRAVELIN", home.string());
  gui::init_gui(gui::qt_backend());
  gui::Message close;
  close.kind = gui::MessageKind::CloseRequest;
  // The close request is queued before the program starts, so the message loop finds it waiting
  // and returns 0 without a user.
  gui::post_message(close);
  EXPECT_EQ(Main_Window_Program({}, Stub_Run_Stages()), 0);
  const gui::ScreenSize screen = gui::screen_size();
  const gui::WindowRecord* w = gui::find_window(0);
  ASSERT_NE(w, nullptr);
  // The window record is still there after the program returns, until finish_gui. The product is
  // rounded, not cut: a screen 1024 high gives 921.6 and so 922.
  EXPECT_EQ(w->width, static_cast<int>(std::lround(screen.width * 0.9)));
  EXPECT_EQ(w->height, static_cast<int>(std::lround(screen.height * 0.9)));
  gui::finish_gui();
  korv::os::set_environment("HOME", saved);
  // An empty saved value is taken as a variable that was not set, so it is removed again instead
  // of being left defined but empty.
  if (saved_suite.empty())
    korv::os::unset_environment("PRAVELIN");
  else
    korv::os::set_environment("PRAVELIN", saved_suite);
}

TEST(GuiQt, Wpv2kRunsACommandLineJobAndStartsTheEditorWithAnArgumentList) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const fs::path dir = fs::current_path() / "qt_run";
  // Files of an earlier run would otherwise still be there and could satisfy the checks below.
  fs::remove_all(dir);
  fs::create_directories(dir / "home");
  const fs::path start = fs::current_path();
  fs::current_path(dir);
  const std::string saved = korv::os::get_environment("HOME");
  korv::os::set_environment("HOME", (dir / "home").string());
  korv::test::write_file("my job.pcr", "COMM qt job\n");
  korv::test::write_file("my job.dat", "1\n");
  std::vector<std::vector<std::string>> started;
  gui::init_gui(gui::qt_backend());
  gui::Message m;
  m.kind = gui::MessageKind::Command;
  m.value1 = Menu_Edit_Pcr;
  // Edit has to be queued ahead of Exit, because Exit ends the loop and nothing behind it would be
  // handled.
  gui::post_message(m);
  m.value1 = Menu_Exit;
  gui::post_message(m);
  EXPECT_EQ(Main_Window_Program({"my job"}, Stub_Run_Stages(),
                                [&](const std::vector<std::string>& a) {
                                  started.push_back(a);
                                  korv::os::ProcessResult r;
                                  // A start reported as failed would bring up an error box, and
                                  // nothing in this test answers one.
                                  r.started = true;
                                  return r;
                                }),
            0);
  // The pane's text is fetched while the GUI layer is still up; the checks then work on the copy.
  const std::string pane = gui::text_contents(Text_Pane);
  gui::finish_gui();
  EXPECT_NE(pane.find(" => Reading control file *.PCR ..."), std::string::npos);
  EXPECT_NE(pane.find(" => END   Date:"), std::string::npos);
  ASSERT_EQ(started.size(), 1u);
  // The blank in the job name must not split it: the file name arrives as one element of the list.
  EXPECT_EQ(started[0], (std::vector<std::string>{"quillbox", "my job.pcr"}));
  EXPECT_EQ(korv::test::read_file((dir / "home" / ".pravelin_dir").string()), dir.string() + "/\nmy job\n");
  korv::os::set_environment("HOME", saved);
  fs::current_path(start);
  Text_Pane = Plot_Pane = -1;
}

// The run plot drawn on Qt and put into the plot pane: red markers at the
// observed points, the blue zero line at y minimum - 2 margins, a white band
// over the excluded region.
TEST(GuiQt, Wpv2kPlotPaneShowsMarkersZeroLineAndBands) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  gui::init_gui(gui::qt_backend());
  gui::open_main_window({"plot", 0, 0, 800, 600, 0});
  const std::vector<int> panes = gui::split_window(0, {1024, 1024});
  ASSERT_EQ(panes.size(), 2u);
  Plot_Pane = panes[1];
  gui::pause_serving(100);
  // 2theta 10 .. 20, observed 100 + 10 (x - 10), calculated 10 below.
  std::vector<float> x, obs, calc;
  for (int i = 0; i <= 10; ++i) {
    x.push_back(10.0f + static_cast<float>(i));
    obs.push_back(100.0f + 10.0f * static_cast<float>(i));
    calc.push_back(90.0f + 10.0f * static_cast<float>(i));
  }
  Plot_Pattern p;
  p.x = x;
  p.y_obs = obs;
  p.y_calc = calc;
  p.Lower = 10.0f;
  p.Upper = 20.0f;
  p.Excluded = {{14.5f, 15.5f}};
  p.Data_File = "qt.dat";
  // The lower edge leaves three margins, 100 - 3 * 8 = 76, and the upper one, 200 + 8 = 208. The
  // zero line at 100 - 2 * 8 = 84 therefore lies inside the frame.
  Set_Plot_Range(p);  // y 100 .. 200, margin 8: units 76 .. 208
  Set_Plot_Units();
  Plot_Picture pic;
  Build_Plot_Picture(p, pic);
  Draw_Plot_Picture(pic);
  gui::pause_serving(100);
  const gui::WindowRecord* pane = gui::find_window(Plot_Pane);
  ASSERT_NE(pane, nullptr);
  const float W = static_cast<float>(pane->width), H = static_cast<float>(pane->height);
  gui::Image img;
  ASSERT_TRUE(gui::window_image(Plot_Pane, img));
  ASSERT_GE(img.width, static_cast<int>(W) - 1);
  // Plot units to pixels: the frame covers 0.15 to 0.85 of the pane in both directions. For x = 13
  // this gives 0.15 + 0.7 * 0.3 = 0.36 of the width.
  auto px = [&](float u) { return (0.15f + 0.7f * (u - 10.0f) / 10.0f) * W; };
  // Image rows count from the top, hence the 1 minus. 132 is the height 208 - 76 in plot units, so
  // y = 84 falls at about 0.81 of the pane's height.
  auto py = [&](float u) { return (1.0f - (0.15f + 0.7f * (u - 76.0f) / 132.0f)) * H; };
  // Looks at the 3 x 3 pixels around the computed point, since rounding in the drawing can shift a
  // thin line or marker by one pixel. Pixels outside the image are skipped.
  auto near_has = [&](float xp, float yp, int colour) {
    for (int j = -1; j <= 1; ++j)
      for (int i = -1; i <= 1; ++i) {
        const int xi = static_cast<int>(xp) + i, yj = static_cast<int>(yp) + j;
        if (xi >= 0 && yj >= 0 && xi < img.width && yj < img.height && img.at(xi, yj) == colour) return true;
      }
    return false;
  };
  EXPECT_TRUE(near_has(px(13), py(130), Colour_Red));
  EXPECT_TRUE(near_has(px(17), py(170), Colour_Red));
  // Both probes lie between the data points, which are at whole x values, and outside the excluded
  // 14.5 to 15.5, so a marker or the band cannot decide the result.
  EXPECT_TRUE(near_has(px(12.5f), py(84), Colour_Blue));
  EXPECT_TRUE(near_has(px(18.5f), py(84), Colour_Blue));
  for (float u : {150.0f, 140.0f, 94.0f, 84.0f})
    EXPECT_EQ(img.at(static_cast<int>(px(15)), static_cast<int>(py(u))), Colour_White) << u;
  gui::finish_gui();
  // These globals outlive the GUI layer, so they are reset lest a later test use a pane or bitmap
  // that is gone.
  Plot_Pane = -1;
  Plot_Bitmap = 0;
}


}  // namespace refine_main_window_qt_test
