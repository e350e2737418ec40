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
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "korv_gui.h"
#include "korv_gui_qt.h"
#include "korv_os.h"
#include "korv_test_files.h"
#include "refine_job_model.h"
#include "refine_job_plot.h"
#include "refine_main_window.h"
#include "refine_run_cycles.h"
#include "refine_run_plot.h"
#include "refine_run_stages.h"
#include "refine_search_plot.h"
#include "refine_shell_state.h"
#include "refine_stop_file.h"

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
gui::Image run_window(const fs::path& dir, const std::vector<gui::Message>& messages, const std::string& png,
                      const std::vector<std::string>& args = {"lamno3_multi"}) {
  Plot_Source = [] { return Search_Or_Job_Plot(Job_Plot_Pattern()); };
  // After each cycle, as the program does: the plot when Ls2 asks for it.
  Refinement_Cycle_Poll = [](int&) {
    if (Cycle_Window_Actions_Of_Job().refresh) Serve_Run_Window();
  };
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
  EXPECT_EQ(Main_Window_Program(args, stages), 0);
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
  Refinement_Cycle_Poll = nullptr;
  return img;
}

// A fresh folder for a test's runs, the working folder and HOME while the
// test runs, with the named files of the bundled LaMnO3 example in it.
struct Job_Folder {
  fs::path dir, ex, start;
  std::string saved_home;
  Job_Folder(const std::string& name, std::initializer_list<const char*> files) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    dir = fs::current_path() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    ex = fs::path(KORV_EXAMPLES_DIR) / "lamno3";
    start = fs::current_path();
    saved_home = korv::os::get_environment("HOME");
    korv::os::set_environment("HOME", dir.string());
    fs::current_path(dir);
    copy(files);
  }
  void copy(std::initializer_list<const char*> files) const {
    for (const char* f : files) fs::copy_file(ex / f, dir / f, fs::copy_options::overwrite_existing);
  }
  ~Job_Folder() {
    fs::current_path(start);
    korv::os::set_environment("HOME", saved_home);
  }
};

TEST(GuiQtWpv2k, RunPlotAndZoomStayInsideTheFrame) {
  Job_Folder folder("wpv2k_qt_run", {"lamno3_multi.pcr", "LaMnO3_50k.gsas"});
  const fs::path& dir = folder.dir;
  const gui::Image run = run_window(dir, {}, "wpv2k_after_run.png");
  ASSERT_GT(run.width, 100);
  const Frame f = frame_of(run);
  EXPECT_GT(inside(run, f, Colour_Red), 1000);
  EXPECT_GT(inside(run, f, Colour_Blue), f.x2 - f.x1 - 4);
  EXPECT_EQ(outside(run, f, Colour_Red), 0);
  EXPECT_EQ(outside(run, f, Colour_Blue), 0);
  EXPECT_EQ(at_edges(run), 0);
  const std::array<float, 5> full = Plot_Range;

  // A nearly flat rectangle dragged over the strongest line (2theta about
  // 40 degrees, a fifth of the range from the left) at its top.
  folder.copy({"lamno3_multi.pcr"});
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
  // The zoom is the rectangle's, flat as it is: its x range, and a y range
  // of 0.005 / 0.7 of the full plot's units (y minimum - 3 margins to y
  // maximum + 1 margin).
  // (the drag's ends fall on whole pixels: within a pixel's worth of 2theta)
  EXPECT_NEAR(Plot_Range[0], 37.0f, 1.0f);
  EXPECT_NEAR(Plot_Range[1], 43.0f, 1.0f);
  const float full_height = (full[3] + full[4]) - (full[2] - 3.0f * full[4]);
  const float flat = 0.005f / 0.7f * full_height;
  EXPECT_NEAR(Plot_Range[3] - Plot_Range[2], flat, 0.25f * flat);
}

// The row of the frame (between its top and bottom lines) with the longest
// run of a colour: the zero line (blue) or the x axis (black).
int longest_row(const gui::Image& img, const Frame& f, int colour) {
  int best = -1, best_n = 0;
  for (int y = f.y1 + 2; y <= f.y2 - 2; ++y) {
    int n = 0;
    for (int x = f.x1; x <= f.x2; ++x) n += img.at(x, y) == colour;
    if (n > best_n) best = y, best_n = n;
  }
  return best;
}

// Dark pixels in a box (clipped to the image): black lines and the grey
// edges of smoothed text.
int black_in(const gui::Image& img, int x1, int y1, int x2, int y2) {
  int n = 0;
  for (int y = std::max(y1, 0); y <= std::min(y2, img.height - 1); ++y)
    for (int x = std::max(x1, 0); x <= std::min(x2, img.width - 1); ++x) {
      const int c = img.at(x, y);
      n += (c & 255) < 160 && ((c >> 8) & 255) < 160 && ((c >> 16) & 255) < 160;
    }
  return n;
}

// A tall zoom rectangle on the strongest line: the points below its y
// minimum are drawn down to the frame (none outside it), and the x numbers
// stand below the frame.
TEST(GuiQtWpv2k, TallZoomDrawsThePointsWithinTheFrame) {
  Job_Folder folder("wpv2k_qt_tall_zoom", {"lamno3_multi.pcr", "LaMnO3_50k.gsas"});
  const fs::path& dir = folder.dir;
  // A tall rectangle over the top of the strongest line (2theta 38 to 42,
  // from a third to four fifths of the frame's height).
  folder.copy({"lamno3_multi.pcr"});
  std::vector<gui::Message> zoom(3);
  const float gx1 = 0.15f + 0.7f * (38.0f - 4.0f) / (165.15f - 4.0f), gx2 = 0.15f + 0.7f * (42.0f - 4.0f) / (165.15f - 4.0f);
  zoom[0].kind = gui::MessageKind::MouseDown;
  zoom[1].kind = gui::MessageKind::MouseMove;
  zoom[2].kind = gui::MessageKind::MouseUp;
  for (gui::Message& m : zoom) m.value1 = 1;
  zoom[0].gx = gx1, zoom[0].gy = 0.40f;
  zoom[1].gx = zoom[2].gx = gx2;
  zoom[1].gy = zoom[2].gy = 0.80f;
  const gui::Image zoomed = run_window(dir, zoom, "wpv2k_tall_zoom.png");
  ASSERT_GT(zoomed.width, 100);
  const Frame z = frame_of(zoomed);
  const int z_axis = longest_row(zoomed, z, Colour_Black);
  int red_below = 0, red_above = 0;
  for (int y = z.y1; y <= z.y2; ++y)
    for (int x = z.x1; x <= z.x2; ++x)
      if (zoomed.at(x, y) == Colour_Red) (y > z_axis + 1 ? red_below : red_above)++;
  EXPECT_GT(red_above, 20);
  EXPECT_GT(red_below, 20);
  EXPECT_EQ(outside(zoomed, z, Colour_Red), 0);
  // Black and grey pixels (the numbers' text) below the frame.
  int grey_below = 0;
  for (int y = z.y2 + 3; y <= zoomed.height - 2; ++y)
    for (int x = z.x1; x <= z.x2; ++x) {
      const int c = zoomed.at(x, y), r = c & 255, g = (c >> 8) & 255, b = (c >> 16) & 255;
      grey_below += r == g && g == b && r < 160;
    }
  EXPECT_GT(grey_below, 30);
}

// What a drawing of the run showed: the cycle and chi-square of its title,
// and at the strongest observed point the observed and calculated counts.
struct Drawn {
  int cycle = 0;
  float chi2 = 0.0f, obs = 0.0f, calc = 0.0f;
};

Drawn drawn_of(const Plot_Picture& pic) {
  Drawn d;
  const Plot_Pattern* p = Plot_Source ? Plot_Source() : nullptr;
  if (p) d.cycle = p->Cycle, d.chi2 = p->Chi2;
  for (std::size_t i = 0; i < pic.obs_y.size() && i < pic.calc_y.size(); ++i)
    if (pic.obs_x[i] >= Plot_Range[0] && pic.obs_x[i] <= Plot_Range[1] && pic.obs_y[i] > d.obs)
      d.obs = pic.obs_y[i], d.calc = pic.calc_y[i];
  return d;
}

// The bundled job from its hand-written start (flat background, atoms,
// B and cell moved off the answer): the first drawing of the cycles and the
// plot after the run are kept; the run visibly converges inside the frame.
TEST(GuiQtWpv2k, RunFromAMovedStartConvergesInsideTheFrame) {
  gui::Image img, first_img;
  Drawn first, last;
  int drawings = 0;
  {
    Job_Folder folder("wpv2k_qt_moved", {"lamno3.pcr", "LaMnO3_50k.gsas"});
    const fs::path& dir = folder.dir;
    // As the program starts: the job model holds pattern 1, so that the
    // command line's data file is kept for the control file's reading.
    if (Job.Patterns.size() < 1) Create_Job_Model(Job, 1, 1, 0);
    // After each cycle the plot (at most every 0.2 s) and the stop file, as
    // the program polls.
    Refinement_Cycle_Poll = [](int& current_cycle) {
      Clear_Search_Plot();
      Refresh_Plot(1);
      Check_Stop_File(current_cycle, Job.Options.NCY);
    };
    Plot_Drawer = [&](const Plot_Picture& pic) {
      Draw_Plot_Picture(pic);
      const Drawn d = drawn_of(pic);
      if (drawings++ == 0) {
        first = d;
        EXPECT_TRUE(gui::window_image(Plot_Pane, first_img));
        EXPECT_TRUE(gui::gui_backend().snapshot(Plot_Pane, (dir / "wpv2k_first_cycle.png").string()));
      }
      last = d;
    };
    img = run_window(dir, {}, "wpv2k_after_moved_run.png", {"lamno3", "LaMnO3_50k.gsas"});
    Plot_Drawer = nullptr;
    Refinement_Cycle_Poll = nullptr;
  }
  ASSERT_GT(img.width, 100);
  ASSERT_GT(first_img.width, 100);

  // Converging: the first cycle drawn and a later one, chi-square falling by
  // more than tenfold to the 1.53 of this job's listing, the calculated
  // curve meeting the strongest peak (its observed 7015 counts; the fit is
  // 3 % off there).
  EXPECT_GE(drawings, 2);
  EXPECT_EQ(first.cycle, 1);
  EXPECT_GE(last.cycle, 3);
  EXPECT_GT(first.chi2, 10.0f * last.chi2) << first.chi2 << " " << last.chi2;
  EXPECT_NEAR(last.chi2, 1.53f, 0.05f);
  EXPECT_FLOAT_EQ(last.obs, 7015.0f);
  EXPECT_NEAR(last.calc, last.obs, 0.05f * last.obs);

  for (const gui::Image* shot : {&first_img, &img}) {
    const Frame f = frame_of(*shot);
    EXPECT_GT(inside(*shot, f, Colour_Red), 1000);
    EXPECT_EQ(outside(*shot, f, Colour_Red), 0);
    EXPECT_EQ(outside(*shot, f, Colour_Blue), 0);
    EXPECT_EQ(at_edges(*shot), 0);
  }

  const Frame f = frame_of(img);
  const int zero_row = longest_row(img, f, Colour_Blue);
  const int axis_row = longest_row(img, f, Colour_Black);
  ASSERT_GT(zero_row, axis_row);  // the difference lies below the data
  // The calculated curve: black inside the frame above the x axis, clear of
  // the frame's lines and the y ticks; at the strongest peak's column it
  // reaches within 5 % of the frame's height of the peak's top.
  int calc_pixels = 0;
  for (int y = f.y1 + 2; y < axis_row - 8; ++y)
    for (int x = f.x1 + 12; x <= f.x2 - 2; ++x) calc_pixels += img.at(x, y) == Colour_Black;
  EXPECT_GT(calc_pixels, 500);
  int red_top = img.height, red_x = 0;
  for (int y = f.y1; y < axis_row; ++y)
    for (int x = f.x1; x <= f.x2 && red_top == img.height; ++x)
      if (img.at(x, y) == Colour_Red) red_top = y, red_x = x;
  int black_top = img.height;
  for (int x = red_x - 2; x <= red_x + 2; ++x)
    for (int y = f.y1 + 2; y < axis_row; ++y)
      if (img.at(x, y) == Colour_Black) black_top = std::min(black_top, y);
  EXPECT_LE(black_top - red_top, (f.y2 - f.y1) / 20) << red_top << " " << black_top;
  // The difference: black along most of the zero line's length, within a
  // few pixels of it after the fit, and spread much wider at the first
  // drawing.
  auto near_zero = [&](const gui::Image& shot, int row, int reach) {
    int cols = 0;
    for (int x = f.x1 + 2; x <= f.x2 - 2; ++x) {
      bool any = false;
      for (int y = std::max(row - reach, f.y1); y <= std::min(row + reach, f.y2 - 1) && !any; ++y)
        any = shot.at(x, y) == Colour_Black;
      cols += any;
    }
    return cols;
  };
  EXPECT_GT(near_zero(img, zero_row, 6), (f.x2 - f.x1) * 3 / 5);
  auto spread = [&](const gui::Image& shot, int row) {
    int far = 0;
    for (int y = axis_row + 1; y <= f.y2 - 1; ++y)
      for (int x = f.x1 + 2; x <= f.x2 - 2; ++x) far += shot.at(x, y) == Colour_Black && std::abs(y - row) > 6;
    return far;
  };
  const int first_zero = longest_row(first_img, frame_of(first_img), Colour_Blue);
  EXPECT_GT(spread(first_img, first_zero), 2 * spread(img, zero_row));
  // Tick rows: a number beside each tick of the scales (x at 50, 100 and
  // 150 degrees below the frame; y at 2000, 4000 and 6000 counts left of
  // the frame, every 1000 counts), and none halfway between two ticks clear of the axis
  // labels.  The text is 0.04 of the pane's height tall, a character 0.01333
  // of its width wide: the boxes are sized from it.
  const Plot_Units& u = Current_Plot_Units;
  auto x_pixel = [&](float v) { return f.x1 + static_cast<int>((v - u.x1) / (u.x2 - u.x1) * static_cast<float>(f.x2 - f.x1)); };
  auto y_pixel = [&](float v) { return f.y2 - static_cast<int>((v - u.y1) / (u.y2 - u.y1) * static_cast<float>(f.y2 - f.y1)); };
  const float W = static_cast<float>(img.width), H = static_cast<float>(img.height);
  const int half = std::max(3, static_cast<int>(0.02f * W)), rows = std::max(6, static_cast<int>(0.1f * H));
  const int strip = std::max(8, static_cast<int>(0.05f * W));
  auto x_box = [&](float v) { return black_in(img, x_pixel(v) - half, f.y2 + 2, x_pixel(v) + half, f.y2 + rows); };
  auto y_box = [&](float v) { return black_in(img, f.x1 - strip, y_pixel(v) - half / 2, f.x1 - 3, y_pixel(v) + half / 2); };
  for (float v : {50.0f, 100.0f, 150.0f}) EXPECT_GE(x_box(v), 8) << v;
  for (float v : {25.0f, 125.0f}) EXPECT_LE(x_box(v), 3) << v;
  for (float v : {2000.0f, 4000.0f, 6000.0f}) EXPECT_GE(y_box(v), 8) << v;
  for (float v : {1500.0f, 3500.0f, 5500.0f}) EXPECT_EQ(y_box(v), 0) << v;
}

}  // namespace wpv2k_qt_test
