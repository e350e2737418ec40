// The program on Qt with the bundled rock-salt example: its window shows
// the Na and Cl colours on the grey ground, and its 600 x 480 exports are
// pictures, not blanks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTransform>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "korv_gui.h"
#include "korv_gui_qt.h"
#include "korv_gui_qt_test_fixture.h"
#include "korv_os.h"
#include "lattiview_program.h"

namespace lattiview_qt_test {

// A word for the shell: a quote in a folder name stays in the word.
std::string shell_word(const std::string& s) {
  std::string q = "'";
  for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

namespace fs = std::filesystem;

bool have_pil() { return std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0; }

std::string command_output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

TEST(LattiviewQt, RockSaltWindowAndExports) {
  const fs::path dir = fs::temp_directory_path() / ("lattiview_qt_example_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(fs::path(LATTIVIEW_EXAMPLES) / "nacl.lvs", dir / "nacl.lvs");
  const std::string cmd = "cd " + shell_word(dir.string()) + " && " +
                          shell_word(LATTIVIEW_EXE) +
                              " --snapshot shot.png --export e.bmp --export e.jpg --export e.pcx nacl.lvs > out.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc)) << rc;
  if (WEXITSTATUS(rc) != 0 && command_output("cat " +
      shell_word((dir / "out.txt").string())).find("OpenGL") != std::string::npos)
    GTEST_SKIP() << "no OpenGL here: " << command_output("cat " + shell_word((dir / "out.txt").string()));
  ASSERT_EQ(WEXITSTATUS(rc), 0) << command_output("cat '" + (dir / "out.txt").string() + "'");
  QImage img(QString::fromStdString((dir / "shot.png").string()));
  ASSERT_FALSE(img.isNull());
  // Na (0.70, 0.70, 0.15) is yellow, Cl (0.05, 0.90, 0.10) green, the ground
  // 0.9 grey; lit, each keeps its hue.
  int grey = 0, yellow = 0, green = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      QRgb p = img.pixel(x, y);
      int r = qRed(p), g = qGreen(p), b = qBlue(p);
      grey += std::abs(r - 230) <= 2 && std::abs(g - 230) <= 2 && std::abs(b - 230) <= 2;
      yellow += r > 120 && g > 120 && b < r / 2 && std::abs(r - g) < 25;
      green += g > 120 && r < g / 2 && b < g / 2;
    }
  const int all = img.width() * img.height();
  EXPECT_GT(grey, all / 50) << "the 0.9 grey ground";
  EXPECT_GT(yellow, all / 50) << "Na";
  EXPECT_GT(green, all / 50) << "Cl";
  if (!have_pil()) GTEST_SKIP() << "python3-pil not installed: the exports are not read";
  for (const char* name : {"e.bmp", "e.jpg", "e.pcx"}) {
    const std::string out = command_output(
        "/usr/bin/python3 -c \"import sys; from PIL import Image; im=Image.open(sys.argv[1]).convert('RGB'); "
        "w,h=im.size; c=im.getcolors(w*h); print(w, h, len(c), max(n for n,_ in c))\" " +
        shell_word((dir / name).string()));
    int w = 0, h = 0, colours = 0, most = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "%d %d %d %d", &w, &h, &colours, &most), 4) << name << ": " << out;
    EXPECT_EQ(w, 600) << name;
    EXPECT_EQ(h, 480) << name;
    EXPECT_GT(colours, 50) << name;
    EXPECT_LT(most, w * h * 8 / 10) << name << ": one colour covers the picture";
  }
  fs::remove_all(dir);
}

// The bundled magnetic file on Qt: Mn at (1/2, 1/2, 0), one of the sites
// of the group P n m a that its group line names, looks at
// the viewer from the middle of the cell in the file's view (down c, the
// cell's centre in the middle of the drawing).  Its sphere (radius 0.81,
// drawn 0.3 x 0.81 = 0.243 A: 9.7 pixels at the 40 pixels per A of a =
// 5.73 A over 230 pixels) covers the middle some pixels above and below,
// where its moment arrow (along a, a shaft of 0.07 A: 2.8 pixels) does not
// reach.  The picture stays in the test's folder.
TEST(LattiviewQt, MagneticExampleShowsTheMnInTheMiddleOfTheCell) {
  const fs::path dir = fs::current_path() / "lattiview_qt_magnetic";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(fs::path(LATTIVIEW_EXAMPLES) / "lamno32.lvs", dir / "lamno32.lvs");
  const std::string cmd = "cd " + shell_word(dir.string()) + " && " +
                          shell_word(LATTIVIEW_EXE) + " --snapshot shot.png lamno32.lvs > out.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc)) << rc;
  const std::string out = command_output("cat '" + (dir / "out.txt").string() + "'");
  if (WEXITSTATUS(rc) != 0 && out.find("OpenGL") != std::string::npos) GTEST_SKIP() << "no OpenGL here: " << out;
  ASSERT_EQ(WEXITSTATUS(rc), 0) << out;
  QImage img(QString::fromStdString((dir / "shot.png").string()));
  ASSERT_FALSE(img.isNull());
  // The drawing: the rows whose left edge shows the 0.9 grey ground.
  auto ground = [&](int x, int y) {
    const QRgb p = img.pixel(x, y);
    return std::abs(qRed(p) - 230) <= 2 && std::abs(qGreen(p) - 230) <= 2 && std::abs(qBlue(p) - 230) <= 2;
  };
  int top = -1, bottom = -1;
  for (int y = 0; y < img.height(); ++y)
    if (ground(2, y)) {
      if (top < 0) top = y;
      bottom = y;
    }
  ASSERT_GT(bottom - top, img.height() / 2) << "no drawing found";
  const int cx = img.width() / 2, cy = (top + bottom) / 2;
  int mn = 0;
  for (int dy : {-7, -6, -5, 5, 6, 7}) {
    const QRgb p = img.pixel(cx, cy + dy);
    // Mn is drawn in 0.68, 0.07, 0.68: red and blue alike, well above green
    // (away from the highlight in the middle).
    mn += qRed(p) > qGreen(p) + 60 && qBlue(p) > qGreen(p) + 60 && std::abs(qRed(p) - qBlue(p)) < 30;
  }
  EXPECT_EQ(mn, 6) << "no Mn sphere at the middle (" << cx << ", " << cy << ")";
}

// The window of a shown dialog (-1: none).
int dialog_window(int dialog) {
  for (int id = 1; id < 64; ++id)
    if (const korv::gui::WindowRecord* w = korv::gui::find_window(id))
      if (w->kind == korv::gui::WindowKind::Dialog && w->dialog.id == dialog) return id;
  return -1;
}

// Qt (offscreen without a display) with the program's resource file and a
// main window; dir made empty for the screenshots.
bool start_with_resources(const fs::path& dir, std::string& error) {
  namespace gui = korv::gui;
  static gui::ResourceSet set;
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  fs::remove_all(dir);
  fs::create_directories(dir);
  set = gui::ResourceSet{};
  if (!gui::resource_load((fs::path(LATTIVIEW_EXE).parent_path() / "lattiview.rc").string(), set, error)) return false;
  gui::init_gui(gui::qt_backend());
  gui::resource_use(set);
  gui::open_main_window({"Lattiview", -1, -1, 400, 300, 0});
  return true;
}

// The program's splash and control bar from its resource file, shown on
// Qt: the splash is the rock-salt picture (green and yellow spheres on the
// light ground, the blue band), the control bar holds its radio buttons,
// button, status field and check box as drawn controls.
TEST(LattiviewQt, SplashAndControlBarWindows) {
  namespace gui = korv::gui;
  // The screenshots stay in the test's folder, to be looked at.
  const fs::path dir = fs::current_path() / "lattiview_qt_bars";
  std::string error;
  ASSERT_TRUE(start_with_resources(dir, error)) << error;
  for (int d : {119, 101, 108}) {
    ASSERT_TRUE(gui::dialog_load(d)) << d;
    gui::dialog_show(gui::ShowMode::Modeless);
  }
  gui::pause_serving(300);
  const int splash = dialog_window(119), bar = dialog_window(101), about = dialog_window(108);
  ASSERT_GE(splash, 0);
  ASSERT_GE(bar, 0);
  ASSERT_GE(about, 0);
  const std::string splash_png = (dir / "splash.png").string(), bar_png = (dir / "bar.png").string();
  const std::string about_png = (dir / "about.png").string();
  EXPECT_TRUE(gui::gui_backend().snapshot(splash, splash_png));
  EXPECT_TRUE(gui::gui_backend().snapshot(bar, bar_png));
  EXPECT_TRUE(gui::gui_backend().snapshot(about, about_png));
  gui::finish_gui();

  // The About box shows the splash picture (its green spheres) above its text.
  QImage about_shot(QString::fromStdString(about_png));
  ASSERT_FALSE(about_shot.isNull());
  int about_green = 0;
  for (int y = 0; y < about_shot.height(); ++y)
    for (int x = 0; x < about_shot.width(); ++x) {
      QRgb p = about_shot.pixel(x, y);
      about_green += qGreen(p) > 100 && qRed(p) < qGreen(p) * 3 / 4 && qBlue(p) < qGreen(p) / 2;
    }
  EXPECT_GT(about_green, 2000) << "the About box's picture";
  if (const char* keep = std::getenv("LATTIVIEW_KEEP_ABOUT"))  // to look at it
    fs::copy_file(about_png, keep, fs::copy_options::overwrite_existing);

  QImage shot(QString::fromStdString(splash_png));
  ASSERT_FALSE(shot.isNull());
  int green = 0, yellow = 0, band = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      QRgb p = shot.pixel(x, y);
      int r = qRed(p), g = qGreen(p), b = qBlue(p);
      green += g > 100 && r < g * 3 / 4 && b < g / 2;
      yellow += r > 120 && g > 110 && b < r / 2 && std::abs(r - g) < 40;
      band += b > 110 && r < 60 && g < 90;
    }
  const int all = shot.width() * shot.height();
  EXPECT_GT(green, all / 20) << "the large spheres";
  EXPECT_GT(yellow, all / 50) << "the small spheres";
  EXPECT_GT(band, all / 20) << "the band";
  QImage controls(QString::fromStdString(bar_png));
  ASSERT_FALSE(controls.isNull());
  // Controls are drawn: many pixels far from the window's ground colour.
  const QRgb ground = controls.pixel(controls.width() - 1, controls.height() - 1);
  int drawn = 0;
  for (int y = 0; y < controls.height(); ++y)
    for (int x = 0; x < controls.width(); ++x) {
      QRgb p = controls.pixel(x, y);
      drawn += std::abs(qRed(p) - qRed(ground)) + std::abs(qGreen(p) - qGreen(ground)) + std::abs(qBlue(p) - qBlue(ground)) > 90;
    }
  EXPECT_GT(controls.width(), 60);
  EXPECT_GT(drawn, 200) << "text and frames of the controls";
}

// The atoms editor on Qt: its list beside the tab control, the General page
// with the chosen atom's fields, then the Display page with its colour
// group (the trackbars freed for "User defined"); the bonds editor and the
// magnetic phase dialog too.  The pictures stay in the test's folder, to be
// looked at; each holds the white list box and many drawn controls, and the
// window is wide enough for both.
TEST(LattiviewQt, AtomsEditorWithItsPages) {
  namespace gui = korv::gui;
  const fs::path dir = fs::current_path() / "lattiview_qt_editors";
  std::string error;
  ASSERT_TRUE(start_with_resources(dir, error)) << error;
  ASSERT_TRUE(gui::dialog_load(107));
  gui::dialog_put_items(1069, {"Na Na1       ", "Cl Cl1       ", "-New atom-   "}, 2);
  gui::select_dialog(109);
  gui::dialog_put_string(1080, "Cl1");
  gui::dialog_put_string(1081, "Cl");
  for (int f : {1082, 1083, 1084}) gui::dialog_put_real(f, 0.5, "(f9.5)");
  gui::dialog_put_integer(1085, 4);
  gui::select_dialog(114);
  gui::dialog_put_option(1107, 2);
  for (int f : {1121, 1122, 1123, 1104, 1124, 1125, 1126, 1105}) gui::dialog_field_state(f, 1);
  for (auto [f, v] : {std::pair{1124, 5}, std::pair{1125, 90}, std::pair{1126, 10}, std::pair{1105, 100}}) gui::trackbar_put(f, v);
  gui::select_dialog(107);
  gui::dialog_show(gui::ShowMode::Modeless);
  gui::pause_serving(300);
  const int win = dialog_window(107);
  ASSERT_GE(win, 0);
  const std::string general = (dir / "atoms_general.png").string(), display = (dir / "atoms_display.png").string();
  EXPECT_TRUE(gui::gui_backend().snapshot(win, general));
  gui::select_dialog(107);
  ASSERT_TRUE(gui::dialog_tab_on_top(1072, 2));
  gui::pause_serving(300);
  EXPECT_TRUE(gui::gui_backend().snapshot(win, display));
  // The bonds editor and the magnetic phase beside it.
  const std::string bonds = (dir / "bonds.png").string(), phase = (dir / "phase.png").string();
  ASSERT_TRUE(gui::dialog_load(112));
  gui::dialog_put_items(1139, {"Na        --Cl        ", "-New bond-            "}, 1);
  gui::dialog_show(gui::ShowMode::Modeless);
  ASSERT_TRUE(gui::dialog_load(110));
  gui::dialog_put_items(1113, {" 1-   0.500  0.000  0.000", "-New k vector-"}, 2);
  gui::dialog_show(gui::ShowMode::Modeless);
  gui::pause_serving(300);
  EXPECT_TRUE(gui::gui_backend().snapshot(dialog_window(112), bonds));
  EXPECT_TRUE(gui::gui_backend().snapshot(dialog_window(110), phase));
  gui::finish_gui();
  for (const std::string& file : {general, display, bonds}) {
    QImage shot(QString::fromStdString(file));
    ASSERT_FALSE(shot.isNull()) << file;
    const QRgb ground = shot.pixel(shot.width() - 1, shot.height() - 1);
    int white = 0, drawn = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        QRgb p = shot.pixel(x, y);
        white += (p & 0xFFFFFF) == 0xFFFFFFu;
        drawn += std::abs(qRed(p) - qRed(ground)) + std::abs(qGreen(p) - qGreen(ground)) + std::abs(qBlue(p) - qBlue(ground)) > 90;
      }
    EXPECT_GT(shot.width(), shot.height()) << file << ": the list beside the pages";
    EXPECT_GT(white, shot.width() * shot.height() / 20) << file << ": the list and the fields";
    EXPECT_GT(drawn, 400) << file;
  }
  EXPECT_FALSE(QImage(QString::fromStdString(phase)).isNull());
}

}  // namespace lattiview_qt_test

namespace korv::gui {
namespace lattiview_qt_moments_test {

namespace fs = std::filesystem;

// Magnetic structure > List magnetic moments on the LaMnO3 example: the
// whole listing in a window that scrolls, in a font of fixed pitch (its
// columns line up), with the antiparallel moments of the y = 1/2 layer and
// each of the 12 Mn of the box twice (two operators give each).  The picture is kept for a look when
// LATTIVIEW_KEEP_MOMENTS names a file.
TEST_F(GuiQt, MomentsListScrollsInAFixedPitchFont) {
  const fs::path dir = fs::current_path() / "lattiview_qt_moments";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(fs::path(LATTIVIEW_EXAMPLES) / "lamno32.lvs", dir / "lamno32.lvs");
  const std::string home = korv::os::current_directory();
  ASSERT_TRUE(korv::os::change_directory(dir.string()));
  const std::string shot = scratch("_moments.png");
  bool taken = false, fixed = false, scrolls = false;
  QString text;
  // The command once the program is up; then, every 200 ms for 10 s, a
  // look for the listing's window; at the end every window is asked to close.
  later(1500, [] { post_message(message(MessageKind::Command, 40017)); });
  std::function<void(int)> look = [&](int left) {
    pause_serving(100);
    int found = -1;
    for (int id = 1; id < 20 && found < 0; ++id)
      if (const WindowRecord* w = find_window(id); w && w->title == "Latti-View Magnetic list") found = id;
    if (found < 0 && left > 0) {
      later(200, [&look, left] { look(left - 1); });
      return;
    }
    if (found >= 0) {
      pause_serving(300);
      for (QWidget* w : QApplication::topLevelWidgets())
        for (QPlainTextEdit* t : w->findChildren<QPlainTextEdit*>())
          if (t->isVisible() && t->toPlainText().contains("Atom : Mn")) {
            text = t->toPlainText();
            // What the user sees: every character of the listing takes
            // the same advance, whatever the font's own flags say.
            const QFontMetrics m(t->font());
            const int width = m.horizontalAdvance(QLatin1Char('M'));
            fixed = width > 0;
            for (const QChar c : text)
              if (c != QLatin1Char('\n') && m.horizontalAdvance(c) != width) fixed = false;
            scrolls = t->verticalScrollBar()->maximum() > 0;
          }
      taken = gui_backend().snapshot(found, shot);
    }
    for (int id = 19; id >= 1; --id)
      if (find_window(id)) post_message(message(MessageKind::CloseRequest, 0, 0, id));
    post_message(message(MessageKind::CloseRequest, 0));
  };
  later(2000, [&look] { look(50); });
  const int status = lattiview::Viewer_Main(LATTIVIEW_RESOURCES, "lamno32.lvs");
  korv::os::change_directory(home);
  if (status != 0 && !taken) GTEST_SKIP() << "the viewer did not start here (no OpenGL?)";
  ASSERT_TRUE(taken);
  EXPECT_TRUE(fixed);
  EXPECT_TRUE(scrolls);
  EXPECT_EQ(text.count("(   "), 24) << text.toStdString();
  EXPECT_EQ(text.count("  -3.541    0.000    0.000    3.541"), 8) << text.toStdString();
  const auto [dark, below] = count_dark_pixels(shot, image_height(shot) / 2);
  EXPECT_GT(dark, 3000);  // the listing's text
  EXPECT_GT(below, 500);  // down to the window's foot
  keep_snapshot(shot, "LATTIVIEW_KEEP_MOMENTS");
}

}  // namespace lattiview_qt_moments_test
}  // namespace korv::gui
