// The front end on the Qt backend (a virtual X server, or Qt's off-screen
// platform) with the bundled NaCl job: fourier runs in process, the map
// comes up in Contour 2D; with the atoms and the legend on, the picture
// must show the level colours of Set #1 and the atom discs; the isosurface must not be
// blank.  The pictures are kept for a look when DENSIVIEW_KEEP_SNAPSHOT
// names a prefix.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QImage>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <vector>
#include <set>
#include <string>

#include "densiview_shell.h"
#include "densiview_window.h"
#include "fourier_driver.h"
#include "korv_gui.h"
#include "korv_gui_qt_test_fixture.h"
#include "korv_os.h"

namespace korv::gui {
namespace densiview_qt_test {

namespace fs = std::filesystem;

void qt_mouse(MessageKind kind, int button, float gx, float gy) {
  Message m;
  m.kind = kind;
  m.value1 = button;
  m.gx = gx;
  m.gy = gy;
  const WindowRecord* w = find_window(0);  // the pixel, y down, of the same point
  m.x = static_cast<int>(gx * static_cast<float>(w->width));
  m.y = static_cast<int>((1.0f - gy) * static_cast<float>(w->height));
  post_message(m);
}

void qt_command(int command) {
  Message m;
  m.kind = MessageKind::Command;
  m.value1 = command;
  post_message(m);
}

int box_answer = 2;  // the button answer_box presses

// Answers the first open message box with its second button (No), or the
// one box_answer names.
bool answer_box() {
  for (int id = 1; id < 40; ++id) {
    const WindowRecord* w = find_window(id);
    if (w == nullptr || w->kind != WindowKind::MessageBox) continue;
    Message m;
    m.kind = MessageKind::PushButton;
    m.window = id;
    m.value1 = box_answer;
    post_message(m);
    return true;
  }
  return false;
}

// Pixels of each Set #1 level colour and of the atom discs (palette 16, 128, 192).
struct Picture_Count {
  int level_colours_seen = 0;
  int disc_pixels = 0;
  int lit_pixels = 0;  // anything but the black background
};

Picture_Count count_picture(const std::string& path) {
  QImage img(QString::fromStdString(path));
  img = img.convertToFormat(QImage::Format_RGB32);
  std::set<int> levels;
  for (int k = 1; k <= 20; ++k) levels.insert(densiview::Set_Colour(1, k));
  std::set<int> seen;
  const std::set<int> discs = {palette_colour(16), palette_colour(128), palette_colour(192)};
  Picture_Count c;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb p = img.pixel(x, y);
      const int rgb = rgb_colour(qRed(p), qGreen(p), qBlue(p));
      if (levels.count(rgb)) seen.insert(rgb);
      if (discs.count(rgb)) ++c.disc_pixels;
      if (rgb != 0) ++c.lit_pixels;
    }
  c.level_colours_seen = static_cast<int>(seen.size());
  return c;
}

// Runs the program in dir on arg with fourier in process; once the graphics
// window is up, one step a timer tick (a tick that answers a box is no step).
// The settings and the directory file go to a scratch home, not the user's.
struct Scratch_Home {
  std::string old;
  bool had = false;
  explicit Scratch_Home(const fs::path& dir) {
    if (const char* h = std::getenv("HOME")) {
      old = h;
      had = true;
    }
    setenv("HOME", dir.string().c_str(), 1);
  }
  ~Scratch_Home() {
    if (had) setenv("HOME", old.c_str(), 1);
    else unsetenv("HOME");
  }
};

void run_steps(const fs::path& dir, const std::string& arg, const std::vector<std::function<void()>>& steps) {
  const Scratch_Home scratch_home(dir);
  const std::string home = korv::os::current_directory();
  ASSERT_TRUE(korv::os::change_directory(dir.string()));
  densiview::Start_Fourier = [](const std::vector<std::string>& args, std::string&) {
    fourier::Fourier_Job job;
    return fourier::Run_Fourier({args.at(1)}, job);
  };
  size_t step = 0;
  auto* timer = new QTimer();
  QObject::connect(timer, &QTimer::timeout, [&, timer] {
    if (answer_box()) return;
    const Toolbar* bar = find_toolbar(0, 1);
    if (bar == nullptr || bar->id != 30102) return;
    if (step < steps.size()) {
      steps[step++]();
      return;
    }
    qt_command(densiview::cmd_leave);
    qt_command(densiview::cmd_quit);
    timer->stop();
    timer->deleteLater();
  });
  timer->start(150);
  EXPECT_EQ(densiview::Densiview_Main({arg}, DENSIVIEW_RESOURCES), 0);
  korv::os::change_directory(home);
  densiview::Start_Fourier = densiview::Default_Fourier_Starter();
}

fs::path job_folder(const char* name, const fs::path& from, std::initializer_list<const char*> files) {
  const fs::path dir = fs::current_path() / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const char* f : files) fs::copy_file(from / f, dir / f);
  return dir;
}

void keep(const std::string& shot, const std::string& suffix) {
  if (const char* prefix = std::getenv("DENSIVIEW_KEEP_SNAPSHOT"))
    fs::copy_file(shot, std::string(prefix) + suffix, fs::copy_options::overwrite_existing);
  fs::remove(shot);
}

TEST_F(GuiQt, DensiviewShowsTheNaClMapAndItsIsosurface) {
  const fs::path dir = job_folder("densiview_qt", DENSIVIEW_EXAMPLES, {"nacl.inp", "nacl.fou"});
  const std::string contour_shot = scratch("_contour.png"), iso_shot = scratch("_iso.png"),
                    surface_shot = scratch("_surface.png"), fill_shot = scratch("_fill.png");
  bool contour_seen = false, iso_seen = false, surface_seen = false, fill_seen = false;
  const auto shoot = [](const std::string& path, bool& seen) {
    pause_serving(300);
    seen = gui_backend().snapshot(0, path);
  };
  run_steps(dir, "nacl.inp",
            {[] { qt_command(densiview::cmd_atoms); },  // its box asks for peaks: No
             [] { qt_command(densiview::cmd_legends); }, [] {},
             [&] {
               shoot(contour_shot, contour_seen);
               qt_command(densiview::cmd_fill);
             },
             [] {},
             [&] {
               shoot(fill_shot, fill_seen);
               qt_command(densiview::cmd_atoms);  // off again: Contour 3D is refused with the atoms on
               qt_command(densiview::cmd_surface);
             },
             [] {},
             [&] {
               shoot(surface_shot, surface_seen);
               qt_command(densiview::cmd_isosurface);
             },
             [] {},
             [] {  // a drag over half the width and 0.4 of the height: 22.5 and 18 degrees
               qt_mouse(MessageKind::MouseDown, 1, 0.25f, 0.3f);
               for (int i = 1; i <= 10; ++i)
                 qt_mouse(MessageKind::MouseMove, 0, 0.25f + 0.05f * static_cast<float>(i), 0.3f + 0.04f * static_cast<float>(i));
               qt_mouse(MessageKind::MouseUp, 1, 0.75f, 0.7f);
             },
             [] {}, [&] { shoot(iso_shot, iso_seen); }});
  ASSERT_TRUE(contour_seen);
  ASSERT_TRUE(iso_seen);
  ASSERT_TRUE(surface_seen);
  ASSERT_TRUE(fill_seen);
  const Picture_Count contour = count_picture(contour_shot), iso = count_picture(iso_shot),
                      surface = count_picture(surface_shot), fill = count_picture(fill_shot);
  EXPECT_GE(contour.level_colours_seen, 10);  // most of the 20 levels drawn in their own colours
  // Na and Cl: nine filled discs of 15 pixels' radius (pi 15^2 = 707 pixels
  // each, less their labels)
  EXPECT_GT(contour.disc_pixels, 4000);
  EXPECT_GT(iso.lit_pixels, 5000);           // the surfaces around the two sites
  EXPECT_GT(surface.lit_pixels, 20000);      // the 3-D surface's facets
  EXPECT_GE(surface.level_colours_seen, 10); // its bands in their levels' colours
  EXPECT_GE(fill.level_colours_seen, 15);    // the bands in their levels' colours
  EXPECT_GT(fill.lit_pixels, 100000);        // filled: most of the plot area
  keep(contour_shot, "_contour.png");
  keep(iso_shot, "_iso.png");
  keep(surface_shot, "_surface.png");
  keep(fill_shot, "_fill.png");
}

// The LaMnO3 section with its atoms and peaks: the atoms are filled discs;
// the labels stay inside the frame, off the axes' numbers and titles.  Most
// of the picture's level colours inside the plot are seen, and the discs'
// colours.
TEST_F(GuiQt, DensiviewLabelsAndDiscsOnTheLaMnO3Section) {
  const fs::path dir = job_folder("densiview_labels_qt", DENSIVIEW_EXAMPLES, {"lamno3.inp", "lamno3.msf"});
  const std::string shot = scratch("_labels.png");
  bool seen = false;
  box_answer = 1;  // peaks too
  run_steps(dir, "lamno3.inp",
            {[] { qt_command(densiview::cmd_atoms); }, [] {},
             [&] {
               pause_serving(300);
               seen = gui_backend().snapshot(0, shot);
             }});
  box_answer = 2;
  ASSERT_TRUE(seen);
  const Picture_Count c = count_picture(shot);
  EXPECT_GE(c.level_colours_seen, 10);
  // twelve filled discs of 15 pixels' radius (pi 15^2 = 707 pixels each,
  // 8482 in all, less their labels and overlaps); rings 2 wide would give
  // under 2600
  EXPECT_GT(c.disc_pixels, 5000) << c.disc_pixels;
  keep(shot, "_labels.png");
}

// A monoclinic map seen along b: the section is a parallelogram (beta =
// 110 degrees between c across and a upwards); the corners of its box
// outside it are masked in the background colour.
TEST_F(GuiQt, DensiviewMasksTheObliqueSection) {
  const fs::path dir = job_folder("densiview_mono_qt", DENSIVIEW_TESTDATA, {"mono.inp", "mono.fou"});
  const std::string shot = scratch("_oblique.png");
  bool seen = false;
  korv::Mat<float, 2, 4> corner{};
  korv::Vec<float, 2> lo{}, hi{};
  run_steps(dir, "mono.inp",
            {[] { qt_command(densiview::cmd_direction); }, [] { qt_command(densiview::cmd_direction); }, [] {},
             [&] {
               pause_serving(300);
               seen = gui_backend().snapshot(0, shot);
               corner = densiview::View.Corner;
               lo = densiview::View.Box_Lo;
               hi = densiview::View.Box_Hi;
             }});
  ASSERT_TRUE(seen);
  EXPECT_TRUE(densiview::View.Resampled);
  // The corners: sides a = 5 Å (corner 1 to 2, up) and c = 7 Å (1 to 4,
  // across) at the cell angle beta = 110 degrees.
  const float ux = corner(1, 2) - corner(1, 1), uy = corner(2, 2) - corner(2, 1);
  const float wx = corner(1, 4) - corner(1, 1), wy = corner(2, 4) - corner(2, 1);
  EXPECT_NEAR(std::hypot(ux, uy), 5.0f, 1e-3f);
  EXPECT_NEAR(std::hypot(wx, wy), 7.0f, 1e-3f);
  EXPECT_NEAR(std::acos((ux * wx + uy * wy) / 35.0f) * 180.0f / 3.14159265f, 110.0f, 0.01f);
  EXPECT_LT(lo(1), hi(1));
  keep(shot, "_oblique.png");
}
// New opens the input-data dialog with its eight pages; its fullest page
// must show its labels and fields.
TEST_F(GuiQt, DensiviewInputDialogShowsItsPages) {
  const std::string shot = scratch("_input.png");
  const fs::path dir = fs::current_path() / "densiview_input_qt";
  fs::create_directories(dir);
  const Scratch_Home scratch_home(dir);
  bool seen = false;
  int step = 0;
  auto* timer = new QTimer();
  QObject::connect(timer, &QTimer::timeout, [&, timer] {
    int dialog_window = -1;
    for (int id = 1; id < 40; ++id) {
      const WindowRecord* w = find_window(id);
      if (w != nullptr && w->kind == WindowKind::Dialog && w->dialog.id == 116) dialog_window = id;
    }
    if (step == 0) {
      qt_command(densiview::cmd_new);
      step = 1;
    } else if (step == 1 && dialog_window >= 0) {
      select_dialog(116);
      dialog_tab_on_top(1002, 6);  // page 115, the fullest: the reflection file, columns and limits
      pause_serving(300);
      seen = gui_backend().snapshot(dialog_window, shot);
      Message m;
      m.kind = MessageKind::PushButton;
      m.window = dialog_window;
      m.dialog = 116;
      m.value1 = 2;
      post_message(m);
      step = 2;
    } else if (step == 2 && dialog_window < 0) {
      qt_command(densiview::cmd_quit);
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start(150);
  EXPECT_EQ(densiview::Densiview_Main({}, DENSIVIEW_RESOURCES), 0);
  ASSERT_TRUE(seen);
  QImage img(QString::fromStdString(shot));
  int dark = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) dark += qGray(img.pixel(x, y)) < 100;
  EXPECT_GT(dark, 1000);  // the tab titles, labels and buttons
  keep(shot, "_input.png");
}

// The isosurface's pixels (the depth colours, palette 83 .. 95, below the
// toolbars and above the status bar): their bounds, which are the cell's
// where the surface reaches all four sides of the box it was made in, and
// their count in a square around a point of the picture.
struct Iso_Picture {
  QImage img;
  std::set<int> depth;
  int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
  bool surface(int x, int y) const {
    const QRgb p = img.pixel(x, y);
    return depth.count(rgb_colour(qRed(p), qGreen(p), qBlue(p))) > 0;
  }
  explicit Iso_Picture(const std::string& path) {
    img = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
    for (int i = 83; i <= 95; ++i) depth.insert(palette_colour(i));
    for (int y = 70; y < img.height() - 30; ++y)
      for (int x = 0; x < img.width(); ++x)
        if (surface(x, y)) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
  }
  int white_pixels() const {  // lines of colour 120 (bonds, or a frame the view does not draw)
    int n = 0;
    for (int y = 70; y < img.height() - 30; ++y)
      for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
    return n;
  }
  int surface_pixels(float fx, float fy, int half) const {  // (fx, fy) fractions of the frame, y upwards
    const int cx = left + static_cast<int>(std::lround(fx * (right - left)));
    const int cy = bottom - static_cast<int>(std::lround(fy * (bottom - top)));
    int n = 0;
    for (int y = cy - half; y <= cy + half; ++y)
      for (int x = cx - half; x <= cx + half; ++x) {
        if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) continue;
        n += surface(x, y);
      }
    return n;
  }
};

// NaCl at 10 sigma along c, without a bond list: the whole cell is drawn,
// and every atom's column of the projection has its surface (Cl at
// (1/2, 0, 0), the map's maximum, on the middle of the lower edge; Na at
// (1/2, 1/2, 0) in the middle); nothing at (1/4, 1/4), between them.  The
// plot box (the surface's extents and a fifth of them more on each side)
// spans the window: the surface takes 1/1.4 of the window's width, and
// NaCl and LaMnO3 (a = 5.7329, b = 7.6741 Å) the same share of its height.
TEST_F(GuiQt, DensiviewIsosurfaceShowsTheWholeCellToScale) {
  double first_ratio = 0.0;
  const struct {
    const char* code;
    std::initializer_list<const char*> files;
    float sigma;
    double b_over_a;
  } jobs[] = {{"nacl", {"nacl.inp", "nacl.fou"}, 10.0f, 1.0},
              {"lamno3", {"lamno3.inp", "lamno3.msf"}, 3.0f, 7.6741 / 5.7329}};
  for (const auto& job : jobs) {
    SCOPED_TRACE(job.code);
    const fs::path dir = job_folder("densiview_iso_qt", DENSIVIEW_EXAMPLES, job.files);
    const std::string shot = scratch((std::string("_") + job.code + "_iso.png").c_str());
    bool seen = false;
    run_steps(dir, std::string(job.code) + ".inp",
              {[&] {
                 densiview::View.Iso_Sigma = job.sigma;
                 qt_command(densiview::cmd_isosurface);
               },
               [] {},
               [&] {
                 pause_serving(300);
                 seen = gui_backend().snapshot(0, shot);
               }});
    ASSERT_TRUE(seen);
    const Iso_Picture pic(shot);
    ASSERT_GT(pic.right - pic.left, 100);
    EXPECT_NEAR((pic.right - pic.left + 1) / static_cast<double>(pic.img.width()), 1.0 / 1.4, 0.01);
    const double ratio = static_cast<double>(pic.bottom - pic.top) / (pic.right - pic.left);
    if (first_ratio == 0.0) first_ratio = ratio;
    EXPECT_NEAR(ratio, first_ratio, 0.01) << "b/a " << job.b_over_a;
    EXPECT_EQ(pic.white_pixels(), 0) << "without a bond list the view draws the surface alone";
    if (std::string(job.code) == "nacl") {
      EXPECT_GT(pic.surface_pixels(0.5f, 0.0f, 8), 20);  // Cl
      EXPECT_GT(pic.surface_pixels(0.5f, 0.5f, 8), 20);  // Na
      EXPECT_GT(pic.surface_pixels(1.0f, 1.0f, 12), 20);  // the corner column: Na, Cl, Na
      EXPECT_EQ(pic.surface_pixels(0.25f, 0.25f, 8), 0);
    }
    keep(shot, std::string("_") + job.code + "_iso.png");
  }
}

// The NaCl isosurface without a bond list, Limits about the Cl site
// (1/2, 0, 0): the range typed is the box marched (range / a = 1.5 / 5.64
// and 3 / 5.64 of x about 1/2), and a surface is drawn, fitted to the view.
TEST_F(GuiQt, DensiviewIsosurfaceLimitsTakeTheRangeTyped) {
  std::map<std::string, int> drawn;
  for (const char* range : {"3.00", "1.50"}) {
    SCOPED_TRACE(range);
    const fs::path dir = job_folder("densiview_iso_limits_qt", DENSIVIEW_EXAMPLES, {"nacl.inp", "nacl.fou"});
    const std::string shot = scratch((std::string("_limits_") + range + ".png").c_str());
    bool seen = false, typed = false;
    run_steps(dir, "nacl.inp",
              {[] { qt_command(densiview::cmd_isosurface); }, [] {}, [] { qt_command(densiview::cmd_limits); },
               [&] {
                 // the limits dialog: the values as typed, then its OK
                 typed = dialog_put_real(1260, std::atof(range), "(f4.2)") && dialog_put_real(1261, 0.5, "(f8.4)");
                 for (QWidget* w : QApplication::topLevelWidgets())
                   for (QPushButton* b : w->findChildren<QPushButton*>())
                     if (w->isVisible() && b->text() == "OK") b->click();
               },
               [] {},
               [&] {
                 pause_serving(300);
                 seen = gui_backend().snapshot(0, shot);
               }});
    ASSERT_TRUE(typed);
    ASSERT_TRUE(seen);
    const double r = std::atof(range) / 5.64;
    EXPECT_NEAR(densiview::View.Iso_Lim(1, 1), 0.5 - r / 2, 1e-4);
    EXPECT_NEAR(densiview::View.Iso_Lim(2, 1), 0.5 + r / 2, 1e-4);
    QImage img(QString::fromStdString(shot));
    std::set<int> depth;
    for (int i = 83; i <= 95; ++i) depth.insert(palette_colour(i));
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QRgb p = img.pixel(x, y);
        drawn[range] += depth.count(rgb_colour(qRed(p), qGreen(p), qBlue(p))) > 0;
      }
    keep(shot, std::string("_limits_") + range + ".png");
  }
  EXPECT_GT(drawn["1.50"], 0);
  EXPECT_GT(drawn["3.00"], 0);
}

}  // namespace densiview_qt_test
}  // namespace korv::gui
