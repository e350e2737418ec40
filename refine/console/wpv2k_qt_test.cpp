// The windowed refinement on the Qt backend (under a virtual X server or
// Qt's off-screen platform), assembled as wpv2k assembles it: the bundled
// LaMnO3 job run from its refined control file, then a zoom dragged on the
// plot.  Screenshots of the plot pane are kept in the test's folder; what
// they must show is checked on their pixels: the observed points (red) and
// the zero line (blue) only inside the frame, nothing drawn at the pane's
// edges (labels and numbers inside the window), and the zoomed plot
// showing the strongest peak's top inside the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "korv_gui.h"
#include "korv_gui_qt.h"
#include "korv_os.h"
#include "korv_test_files.h"
#include "refine_job_plot.h"
#include "refine_main_window.h"
#include "refine_run_plot.h"
#include "refine_run_stages.h"
#include "refine_search_plot.h"
#include "refine_shell_state.h"

namespace wpv2k_qt_test {

using namespace refine;
namespace fs = std::filesystem;
namespace gui = korv::gui;

struct Frame {
  int x1, y1, x2, y2;  // pixels of the plot area (0.15 .. 0.85 of the pane)
};

Frame frame_of(const gui::Image& img) {
  return {static_cast<int>(0.15f * static_cast<float>(img.width)), static_cast<int>(0.15f * static_cast<float>(img.height)),
          static_cast<int>(0.85f * static_cast<float>(img.width)), static_cast<int>(0.85f * static_cast<float>(img.height))};
}

// Pixels of a colour outside the frame (a pixel of slack for the frame line).
int outside(const gui::Image& img, const Frame& f, int colour) {
  int n = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (img.at(x, y) == colour && (x < f.x1 - 1 || x > f.x2 + 1 || y < f.y1 - 1 || y > f.y2 + 1)) ++n;
  return n;
}

int inside(const gui::Image& img, const Frame& f, int colour) {
  int n = 0;
  for (int y = f.y1; y <= f.y2; ++y)
    for (int x = f.x1; x <= f.x2; ++x)
      if (img.at(x, y) == colour) ++n;
  return n;
}

// Non-white pixels on the outermost rows and columns: something cut by the
// window's edge.
int at_edges(const gui::Image& img) {
  int n = 0;
  for (int x = 0; x < img.width; ++x) n += (img.at(x, 0) != Colour_White) + (img.at(x, img.height - 1) != Colour_White);
  for (int y = 0; y < img.height; ++y) n += (img.at(0, y) != Colour_White) + (img.at(img.width - 1, y) != Colour_White);
  return n;
}

// One program start on the job with the messages posted, the plot pane's
// pixels after it, and its screenshot saved as png.
gui::Image run_window(const fs::path& dir, const std::vector<gui::Message>& messages, const std::string& png) {
  Plot_Source = [] { return Search_Or_Job_Plot(Job_Plot_Pattern()); };
  Run_Stages stages = Refinement_Run_Stages();
  // The user's messages once the run is over and the window has its size
  // (its resize messages first), as a user acts after a run.
  auto final_output = stages.Final_Output;
  stages.Final_Output = [final_output, messages](int max_phases) {
    final_output(max_phases);
    gui::pause_serving(300);
    // A drag's moves and release are delivered once its press enabled them;
    // posted ahead, they are enabled here.
    gui::enable_message(gui::MessageKind::MouseDown, true);
    gui::enable_message(gui::MessageKind::MouseMove, true);
    gui::enable_message(gui::MessageKind::MouseUp, true);
    const gui::WindowRecord* pane = gui::find_window(Plot_Pane);
    for (gui::Message m : messages) {
      // The pointer on the plot pane, in its pixels (y down).
      if (pane) {
        m.window = Plot_Pane;
        m.x = static_cast<int>(m.gx * static_cast<float>(pane->width));
        m.y = static_cast<int>((1.0f - m.gy) * static_cast<float>(pane->height));
      }
      gui::post_message(m);
    }
    gui::Message exit;
    exit.kind = gui::MessageKind::Command;
    exit.value1 = Menu_Exit;
    gui::post_message(exit);
  };
  gui::init_gui(gui::qt_backend());
  EXPECT_EQ(Main_Window_Program({"lamno3_multi"}, stages), 0);
  gui::pause_serving(100);
  const std::string pane = gui::text_contents(Text_Pane);
  EXPECT_NE(pane.find(" => END"), std::string::npos) << pane.substr(pane.size() > 3000 ? pane.size() - 3000 : 0);
  gui::Image img;
  EXPECT_NE(Plot_Bitmap, 0);
  EXPECT_TRUE(gui::window_image(Plot_Pane, img));
  EXPECT_TRUE(gui::gui_backend().snapshot(Plot_Pane, (dir / png).string()));
  gui::finish_gui();
  Text_Pane = Plot_Pane = -1;
  Plot_Bitmap = 0;
  Plot_Source = nullptr;
  return img;
}

TEST(GuiQtWpv2k, RunPlotAndZoomStayInsideTheFrame) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const fs::path dir = fs::current_path() / "wpv2k_qt_run";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path ex = fs::path(KORV_EXAMPLES_DIR) / "lamno3";
  const fs::path start = fs::current_path();
  const std::string saved = korv::os::get_environment("HOME");
  korv::os::set_environment("HOME", dir.string());
  fs::current_path(dir);

  for (const char* f : {"lamno3_multi.pcr", "LaMnO3_50k.gsas"}) fs::copy_file(ex / f, dir / f, fs::copy_options::overwrite_existing);
  const gui::Image run = run_window(dir, {}, "wpv2k_after_run.png");
  ASSERT_GT(run.width, 100);
  const Frame f = frame_of(run);
  EXPECT_GT(inside(run, f, Colour_Red), 1000);
  EXPECT_GT(inside(run, f, Colour_Blue), f.x2 - f.x1 - 4);
  EXPECT_EQ(outside(run, f, Colour_Red), 0);
  EXPECT_EQ(outside(run, f, Colour_Blue), 0);
  EXPECT_EQ(at_edges(run), 0);

  // A nearly flat rectangle dragged over the strongest line (2theta about
  // 40 degrees, a fifth of the range from the left) at its top.
  for (const char* f2 : {"lamno3_multi.pcr"}) fs::copy_file(ex / f2, dir / f2, fs::copy_options::overwrite_existing);
  std::vector<gui::Message> zoom(3);
  const float gx1 = 0.15f + 0.7f * (37.0f - 4.0f) / (165.15f - 4.0f), gx2 = 0.15f + 0.7f * (43.0f - 4.0f) / (165.15f - 4.0f);
  zoom[0].kind = gui::MessageKind::MouseDown;
  zoom[1].kind = gui::MessageKind::MouseMove;
  zoom[2].kind = gui::MessageKind::MouseUp;
  for (gui::Message& m : zoom) {
    m.value1 = 1;
    m.gy = 0.80f;
  }
  zoom[0].gx = gx1;
  zoom[1].gx = zoom[2].gx = gx2;
  zoom[2].gy = 0.805f;
  const gui::Image zoomed = run_window(dir, zoom, "wpv2k_after_zoom.png");
  ASSERT_GT(zoomed.width, 100);
  const Frame z = frame_of(zoomed);
  EXPECT_EQ(outside(zoomed, z, Colour_Red), 0);
  EXPECT_EQ(outside(zoomed, z, Colour_Blue), 0);
  EXPECT_EQ(at_edges(zoomed), 0);
  // The zoom shows the data of its x range: the peak's points fill the
  // frame's height rather than a flat band.
  // (the drag's ends fall on whole pixels: within a pixel's worth of 2theta)
  EXPECT_NEAR(Plot_Range[0], 37.0f, 1.0f);
  EXPECT_NEAR(Plot_Range[1], 43.0f, 1.0f);
  int top = zoomed.height, bottom = 0;
  for (int y = z.y1; y <= z.y2; ++y)
    for (int x = z.x1; x <= z.x2; ++x)
      if (zoomed.at(x, y) == Colour_Red) top = std::min(top, y), bottom = std::max(bottom, y);
  EXPECT_GT(bottom - top, (z.y2 - z.y1) / 3) << top << " " << bottom;

  fs::current_path(start);
  korv::os::set_environment("HOME", saved);
}

}  // namespace wpv2k_qt_test
