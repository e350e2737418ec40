// The program's window on the Qt backend (a virtual X server, or Qt's
// off-screen platform): the start-up screen on the settings' background,
// its title line centred, the menu bar and the powder toolbar; the bundled
// example plotted, and zoomed by a drag.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QScreen>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "curvidex_classic_modules.h"
#include "curvidex_classic_program.h"
#include "curvidex_fit_point_dialogs.h"
#include "korv_gui.h"
#include "korv_gui_qt_test_fixture.h"
#include "korv_test_files.h"

namespace curvidex_classic_qt_test {

using korv::gui::GuiQt;
namespace gui = korv::gui;
namespace fs = std::filesystem;

TEST_F(GuiQt, CurvidexStartScreen) {
  korv::test::Scratch_Dir dir("curvidex_qt");
  const fs::path pvs = dir.path / ".pvs";
  fs::create_directories(pvs);
  korv::test::write_file((pvs / "curvidex.set").string(), "[OPTIONS]\nskip_exit_message=y\n");
  setenv("CURVIDEX", pvs.c_str(), 1);
  const std::string picture = scratch(".png");
  bool snapped = false;
  auto quit = [] {
    gui::Message m;
    m.kind = gui::MessageKind::Command;
    m.value1 = gui::kit_close;
    gui::post_message(m);
  };
  QImage icon;  // the main window's icon as shown
  later(800, [&] {
    snapped = gui::gui_backend().snapshot(0, picture);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->inherits("QMainWindow") && w->isVisible())
        icon = w->windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    quit();
  });
  later(8000, quit);
  EXPECT_EQ(curvidex_classic::curvidex_main({}, CURVIDEX_CLASSIC_RES, curvidex_classic::Command_Slots{}), 0);
  // The icon is the image beside the resource file, pixel for pixel.
  const QImage drawn = QImage(QString::fromStdString((fs::path(CURVIDEX_CLASSIC_RES).parent_path() / "glyphs" /
                                                      "curvidex_icon.png").string()))
                           .convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(drawn.size(), QSize(32, 32));
  ASSERT_EQ(icon.size(), drawn.size());
  long differ = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) differ += icon.pixel(x, y) != drawn.pixel(x, y);
  EXPECT_EQ(differ, 0);
  unsetenv("CURVIDEX");
  ASSERT_TRUE(snapped);
  QImage img(QString::fromStdString(picture));
  ASSERT_FALSE(img.isNull());
  if (const char* keep = std::getenv("CURVIDEX_KEEP_SNAPSHOT"))
    fs::copy_file(picture, keep, fs::copy_options::overwrite_existing);
  fs::remove(picture);
  // Background (166, 202, 240) over most of the picture; the blue text
  // (0, 0, 255) of the title in a band around 0.3 of the height, centred.
  long background = 0, blue = 0, blue_top = 0, blue_bottom = 0;
  double blue_x = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      if (std::abs(c.red() - 166) < 8 && std::abs(c.green() - 202) < 8 && std::abs(c.blue() - 240) < 8) ++background;
      if (c.blue() > 200 && c.red() < 60 && c.green() < 60) {
        ++blue;
        blue_x += x;
        const double fy = static_cast<double>(y) / img.height();
        if (fy < 0.2) ++blue_top;
        if (fy > 0.85) ++blue_bottom;
      }
    }
  // The toolbar's glyphs under the menu bar: many colours in a band the
  // background does not reach.
  std::set<unsigned> bar_colours;
  for (int y = 20; y < 48 && y < img.height(); ++y)
    for (int x = 0; x < img.width() / 2; ++x) bar_colours.insert(img.pixel(x, y) & 0xffffffu);
  EXPECT_GT(bar_colours.size(), 40u);
  const long all = static_cast<long>(img.width()) * img.height();
  EXPECT_GT(background, all / 2);
  EXPECT_GT(blue, 1000);
  EXPECT_EQ(blue_top, 0);
  EXPECT_EQ(blue_bottom, 0);
  ASSERT_GT(blue, 0);
  EXPECT_NEAR(blue_x / blue / img.width(), 0.5, 0.02);
}

// The white plot area of a snapshot (its bounds), and the pixels of the
// first pattern's blue (0, 0, 255) inside and outside it.
struct Plot_Picture {
  int x0 = 1 << 30, x1 = -1, y0 = 1 << 30, y1 = -1;
  long inside = 0, outside = 0;
  int curve_x0 = 1 << 30, curve_x1 = -1;  // in the frame's lower half
  long dark_on_border = 0;
};
bool plot_area_colour(QRgb c) {
  c &= 0xffffffu;
  return c == 0xffffffu || c == 0x0000ffu;  // the plot's white, or the curve over it
}
Plot_Picture plot_picture(const QImage& img) {
  Plot_Picture p;
  // The plot area: the longest run of its colours along the middle row,
  // then up and down from the middle of that run.
  const int row = img.height() / 2;
  int best = 0, at = 0;
  for (int x = 0, run = 0; x < img.width(); ++x) {
    run = plot_area_colour(img.pixel(x, row)) ? run + 1 : 0;
    if (run > best) best = run, at = x;
  }
  p.x0 = at - best + 1, p.x1 = at;
  const int col = (p.x0 + p.x1) / 2;
  p.y0 = p.y1 = row;
  while (p.y0 > 0 && plot_area_colour(img.pixel(col, p.y0 - 1))) --p.y0;
  while (p.y1 + 1 < img.height() && plot_area_colour(img.pixel(col, p.y1 + 1))) ++p.y1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb c = img.pixel(x, y);
      if (qRed(c) == 0 && qGreen(c) == 0 && qBlue(c) == 255) {
        // The frame's lines count as the frame: a point held at its edge is
        // drawn there, its marker (a circle of a few pixels) over the line.
        const bool in = x >= p.x0 - 6 && x <= p.x1 + 6 && y >= p.y0 - 6 && y <= p.y1 + 6;
        (in ? p.inside : p.outside)++;
        // The extent of the curve from the lower half of the frame, below
        // the file names' column.
        if (in && 2 * y > p.y0 + p.y1) p.curve_x0 = std::min(p.curve_x0, x), p.curve_x1 = std::max(p.curve_x1, x);
      }
      const bool border = x == 0 || y == img.height() - 1 || x == img.width() - 1;
      if (border && qGray(c) < 100) ++p.dark_on_border;
    }
  return p;
}

// The client area of the main window (the widget that reports its mouse).
QWidget* main_client() {
  for (QWidget* w : QApplication::allWidgets())
    if (w->property("korv_id").isValid() && w->property("korv_id").toInt() == 0 &&
        w->property("korv_role").toInt() == 1)
      return w;
  return nullptr;
}

void send_mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

// A scratch settings folder beside the LaMnO3 example (X, Y, sigma
// columns); run() starts the program on it there.
struct Example_Run {
  korv::test::Scratch_Dir dir;
  std::string file, code;
  // example: a file of the examples folder, read in the format code.
  explicit Example_Run(const char* tag, const std::string& example = "curvidex/LaMnO3_50k.xy",
                       const std::string& format = "1")
      : dir(tag), file(fs::path(example).filename().string()), code(format) {
    const fs::path pvs = dir.path / ".pvs";
    fs::create_directories(pvs);
    korv::test::write_file((pvs / "curvidex.set").string(), "[OPTIONS]\nskip_exit_message=y\n");
    fs::copy_file(fs::path(EXAMPLES_DIR) / example, dir.path / file);
    setenv("CURVIDEX", pvs.c_str(), 1);
  }
  int run() const {
    const fs::path start = fs::current_path();
    fs::current_path(dir.path);
    const int status =
        curvidex_classic::curvidex_main({file, code}, CURVIDEX_CLASSIC_RES, curvidex_classic::installed_routines());
    fs::current_path(start);
    unsetenv("CURVIDEX");
    return status;
  }
};

TEST_F(GuiQt, CurvidexPlotsTheExampleAndADragZooms) {
  const Example_Run example("curvidex_qt_plot");
  const std::string whole = scratch("_whole.png"), zoomed = scratch("_zoomed.png");
  bool snapped_whole = false, snapped_zoomed = false, dragged = false;
  auto quit = [] {
    gui::Message m;
    m.kind = gui::MessageKind::Command;
    m.value1 = gui::kit_close;
    gui::post_message(m);
  };
  const auto shown = [] { return main_client() != nullptr; };
  later(1200, [&] { snapped_whole = gui::gui_backend().snapshot(0, whole); }, shown);
  // A drag over the middle of the frame: 0.3 .. 0.6 of the width, 0.25 .. 0.6 of the height.
  later(1500, [&] {
    QWidget* w = main_client();
    const QPointF a(0.3 * w->width(), 0.25 * w->height()), b(0.6 * w->width(), 0.6 * w->height());
    send_mouse(w, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 10; ++i) send_mouse(w, QEvent::MouseMove, a + (b - a) * (i / 10.0), Qt::NoButton, Qt::LeftButton);
    send_mouse(w, QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
    dragged = true;
  }, shown);
  later(2500, [&] {
    snapped_zoomed = gui::gui_backend().snapshot(0, zoomed);
    quit();
  });
  later(10000, quit);
  EXPECT_EQ(example.run(), 0);
  ASSERT_TRUE(snapped_whole);
  ASSERT_TRUE(dragged);
  ASSERT_TRUE(snapped_zoomed);
  const QImage a(QString::fromStdString(whole)), b(QString::fromStdString(zoomed));
  ASSERT_FALSE(a.isNull());
  ASSERT_FALSE(b.isNull());
  if (const char* keep = std::getenv("CURVIDEX_KEEP_SNAPSHOT")) {
    fs::copy_file(whole, std::string(keep) + "_whole.png", fs::copy_options::overwrite_existing);
    fs::copy_file(zoomed, std::string(keep) + "_zoomed.png", fs::copy_options::overwrite_existing);
  }
  fs::remove(whole);
  fs::remove(zoomed);
  // The whole pattern: the curve inside the frame, over 3 .. 167.75 of the
  // axis 0 .. 180 (0.017 .. 0.932 of the frame's width).
  const Plot_Picture pa = plot_picture(a);
  ASSERT_GT(pa.x1 - pa.x0, a.width() / 2);
  EXPECT_GT(pa.inside, 3000);
  EXPECT_EQ(pa.outside, 0);
  const double w = pa.x1 - pa.x0;
  EXPECT_NEAR((pa.curve_x0 - pa.x0) / w, 3.0 / 180.0, 0.01);
  EXPECT_NEAR((pa.curve_x1 - pa.x0) / w, 167.75 / 180.0, 0.01);
  EXPECT_EQ(pa.dark_on_border, 0);  // no text cut at the window's edges
  // Zoomed to about 37 .. 111 by 2737 .. 6923, graduations 30 .. 120 and
  // 2000 .. 7000: the points below the Y limits (the background, under 2000
  // counts) are held on the frame's bottom edge, so the lower half of the
  // frame (2000 .. 4500 counts) holds the curve from the frame's left edge
  // to its right one, and nothing lies outside the frame.
  const Plot_Picture pb = plot_picture(b);
  EXPECT_GT(pb.inside, 200);
  EXPECT_EQ(pb.outside, 0);
  EXPECT_NEAR((pb.curve_x0 - pb.x0) / w, 0.0, 0.015);
  EXPECT_NEAR((pb.curve_x1 - pb.x0) / w, 1.0, 0.015);
}

// The dialog window of a dialog id shown now (-1: none).
int dialog_window(int dialog) {
  for (int id : gui::window_ids())
    if (const gui::WindowRecord* w = gui::find_window(id); w && w->kind == gui::WindowKind::Dialog && w->dialog.id == dialog)
      return id;
  return -1;
}

void post(gui::MessageKind kind, int value, int dialog = 0) {
  gui::Message m;
  m.kind = kind;
  m.value1 = value;
  m.dialog = dialog;
  m.window = dialog != 0 ? std::max(dialog_window(dialog), 0) : 0;
  gui::post_message(m);
}

// The LaMnO3 example zoomed to 30 .. 35 by the zoom dialog (its X limits
// typed while it is open, then OK): the curve fills the frame's width and
// stays inside it; then the marker dialog of the pattern, open over the
// plot, shows its items.
TEST_F(GuiQt, CurvidexZoomDialogThenTheMarkerDialog) {
  const Example_Run example("curvidex_qt_dialogs");
  const std::string zoom_shot = scratch("_zoom.png"), zoomed = scratch("_zoomed.png"), marker_shot = scratch("_marker.png");
  bool zoom_seen = false, zoomed_seen = false, marker_seen = false;
  later(1200, [] { post(gui::MessageKind::Command, 202); });
  later(2000, [&] {
    const int w = dialog_window(5501);
    if (w < 0) return;
    gui::select_dialog(5501);
    gui::dialog_put_string(3, "30");
    gui::dialog_put_string(6, "35");
    gui::pause_serving(300);
    zoom_seen = gui::gui_backend().snapshot(w, zoom_shot);
    post(gui::MessageKind::PushButton, 38, 5501);
  });
  later(3200, [&] {
    zoomed_seen = gui::gui_backend().snapshot(0, zoomed);
    post(gui::MessageKind::Command, 309);
  });
  later(4200, [&] {
    const int w = dialog_window(5620);
    if (w >= 0) marker_seen = gui::gui_backend().snapshot(w, marker_shot);
    post(gui::MessageKind::PushButton, 13, 5620);
    post(gui::MessageKind::Command, gui::kit_close);
  });
  later(12000, [] {
    for (int d : {5501, 5620})
      if (dialog_window(d) >= 0) post(gui::MessageKind::PushButton, d == 5501 ? 39 : 13, d);
    post(gui::MessageKind::Command, gui::kit_close);
  });
  EXPECT_EQ(example.run(), 0);
  ASSERT_TRUE(zoom_seen);
  ASSERT_TRUE(zoomed_seen);
  ASSERT_TRUE(marker_seen);
  const QImage z(QString::fromStdString(zoom_shot)), b(QString::fromStdString(zoomed)), m(QString::fromStdString(marker_shot));
  ASSERT_FALSE(z.isNull());
  ASSERT_FALSE(b.isNull());
  ASSERT_FALSE(m.isNull());
  if (const char* keep = std::getenv("CURVIDEX_KEEP_SNAPSHOT")) {
    fs::copy_file(zoom_shot, std::string(keep) + "_zoom_dialog.png", fs::copy_options::overwrite_existing);
    fs::copy_file(zoomed, std::string(keep) + "_zoomed_30_35.png", fs::copy_options::overwrite_existing);
    fs::copy_file(marker_shot, std::string(keep) + "_marker_dialog.png", fs::copy_options::overwrite_existing);
  }
  EXPECT_GT(count_dark_pixels(zoom_shot, 0).first, 800);    // the zoom dialog's labels and fields
  EXPECT_GT(count_dark_pixels(marker_shot, 0).first, 400);  // eight marker kinds, the size, OK, Cancel
  for (const std::string& f : {zoom_shot, zoomed, marker_shot}) fs::remove(f);
  EXPECT_GT(m.height(), m.width());
  // 30 .. 35 holds 100 points of the 0.05 step: the curve across the frame.
  const Plot_Picture pb = plot_picture(b);
  ASSERT_GT(pb.x1 - pb.x0, b.width() / 2);
  EXPECT_GT(pb.inside, 800);
  EXPECT_EQ(pb.outside, 0);
  const double w = pb.x1 - pb.x0;
  EXPECT_LT((pb.curve_x0 - pb.x0) / w, 0.02);
  EXPECT_GT((pb.curve_x1 - pb.x0) / w, 0.98);
}

// What a shown dialog's faces are: its group boxes, labels and fields
// that are bold, the radio buttons inside its bold boxes that are not, and
// the bold texts wider than their widget (a cut caption).
struct Dialog_Faces {
  std::vector<std::string> bold_boxes, bold_labels, cut;
  int bold_fields = 0, radios = 0, bold_radios = 0;
  std::set<std::string> faces;  // family and points of every text widget
};
Dialog_Faces dialog_faces(QWidget* d) {
  Dialog_Faces f;
  for (QWidget* w : d->findChildren<QWidget*>())
    if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QGroupBox*>(w) ||
        qobject_cast<QLineEdit*>(w))
      f.faces.insert(w->font().family().toStdString() + " " + std::to_string(w->font().pointSize()));
  for (QGroupBox* g : d->findChildren<QGroupBox*>()) {
    if (!g->font().bold() || g->title().isEmpty()) continue;
    f.bold_boxes.push_back(g->title().toStdString());
    // The caption sits inside the frame with a few pixels either side.
    if (QFontMetrics(g->font()).horizontalAdvance(g->title()) + 8 > g->width()) f.cut.push_back(g->title().toStdString());
    for (QRadioButton* r : g->findChildren<QRadioButton*>()) {
      ++f.radios;
      if (r->font().bold()) ++f.bold_radios;
    }
  }
  for (QLabel* l : d->findChildren<QLabel*>()) {
    if (!l->font().bold() || l->text().isEmpty()) continue;
    f.bold_labels.push_back(l->text().toStdString());
    if (QFontMetrics(l->font()).horizontalAdvance(l->text()) > l->contentsRect().width())
      f.cut.push_back(l->text().toStdString());
  }
  for (QLineEdit* e : d->findChildren<QLineEdit*>())
    if (e->font().bold()) ++f.bold_fields;
  return f;
}

// The marker, X-space, style, zero-shift, legend-place and frame-width
// dialogs over the plotted example: in the
// dialog font of the settings (Times New Roman 12 by default), their group
// captions, labels and the wavelength field in its bold face, every bold
// caption whole, the radio buttons in the boxes in the plain face.
TEST_F(GuiQt, CurvidexDialogCaptionsBoldAndWhole) {
  const Example_Run example("curvidex_qt_bold");
  struct Step {
    int command, dialog, cancel;
    std::vector<std::string> boxes, labels;
    int fields;
  };
  const std::vector<Step> steps = {
      {309, 5620, 13, {"Select type of marker:"}, {"Select size of marker:"}, 0},
      {507, 5507, 16, {"Initial space:", "Final space:"}, {"Common wavelength (A):"}, 1},
      {513, 5506, 8, {"Select X space:"}, {}, 0},
      {310, 5621, 9, {"Select pattern style:"}, {}, 0},
      {203, 5631, 8, {}, {"Constant zero shift (z1):", "Cos(Theta) dependent shift (z2):", "Sin(Theta) dependent shift (z3):"}, 0},
      {821, 5635, 21, {}, {"X legend:", "Y legend:", "Main legend:", "Files names:"}, 0},
      {212, 5590, 4, {}, {}, 0},
  };
  std::map<int, Dialog_Faces> seen;
  std::map<int, std::string> shots;
  int at = 1200;
  for (const Step& s : steps) {
    shots[s.dialog] = scratch(("_" + std::to_string(s.dialog) + ".png").c_str());
    later(at, [s] { post(gui::MessageKind::Command, s.command); });
    later(
        at + 400,
        [&, s] {
          gui::pause_serving(300);
          seen[s.dialog] = dialog_faces(shown_dialog(s.dialog));
          gui::gui_backend().snapshot(dialog_window(s.dialog), shots[s.dialog]);
          post(gui::MessageKind::PushButton, s.cancel, s.dialog);
        },
        [s] { return shown_dialog(s.dialog) != nullptr; });
    at += 1000;
  }
  later(at, [] { post(gui::MessageKind::Command, gui::kit_close); });
  EXPECT_EQ(example.run(), 0);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.dialog);
    ASSERT_EQ(seen.count(s.dialog), 1u);
    const Dialog_Faces& f = seen[s.dialog];
    EXPECT_EQ(f.bold_boxes, s.boxes);
    EXPECT_EQ(f.bold_labels, s.labels);
    EXPECT_EQ(f.bold_fields, s.fields);
    EXPECT_EQ(f.radios > 0, !s.boxes.empty());
    EXPECT_EQ(f.bold_radios, 0);
    EXPECT_EQ(f.faces, std::set<std::string>{"Times New Roman 12"});
    EXPECT_TRUE(f.cut.empty()) << f.cut.front();
    if (const char* keep = std::getenv("CURVIDEX_KEEP_SNAPSHOT"); keep && fs::exists(shots[s.dialog]))
      fs::copy_file(shots[s.dialog], std::string(keep) + "_" + std::to_string(s.dialog) + ".png",
                    fs::copy_options::overwrite_existing);
    fs::remove(shots[s.dialog]);
  }
}

// The window of a kind shown now (-1: none).
int window_of_kind(gui::WindowKind kind) {
  for (int id : gui::window_ids())
    if (const gui::WindowRecord* w = gui::find_window(id); w && w->kind == kind) return id;
  return -1;
}

// The file-name list of the plot: from 0.7 of the window's width on, its
// lines 0.025 of the height apart from 0.25 (the heading 0.025 above); its
// texts in the curves' colours may run into the frame's margin.
bool in_file_list(const QImage& img, int x, int y) {
  return x >= static_cast<int>(0.67 * img.width()) && y >= static_cast<int>(0.21 * img.height()) &&
         y <= static_cast<int>((0.25 + 0.025 * 6) * img.height());
}

// "Profile fitting" by the mouse on the bundled fluorapatite pattern: the
// window zoomed to the (002) doublet (25.5 .. 26.3, Y graduations 0 ..
// 20000), the background ends, the top and a half-height point clicked
// in the frame (0.15 .. 0.85 of the client area), the right button, no
// resolution file, OK in the parameters dialog.  The plot then shows the
// fit: the observed points (red), the calculated profile (black) and the
// difference (blue) inside the frame, the peak's marker (green) below the
// curves.
TEST_F(GuiQt, CurvidexProfileFitByTheMouse) {
  const Example_Run example("curvidex_qt_fit", "curvidex-2006/FAP.XRA", "11");
  const std::string shot = scratch("_fit.png"), dialog_shot = scratch("_fit_dialog.png");
  bool dialog_snapped = false, zoomed = false, clicked = false, cancelled = false, accepted = false, snapped = false;
  // The GSAS file first asks the kind of its data: constant wavelength, OK.
  int tries = 0;
  std::function<void()> gsas_kind = [&] {
    if (dialog_window(5561) >= 0)
      post(gui::MessageKind::PushButton, 3, 5561);
    else if (++tries < 50)
      later(100, gsas_kind);
  };
  later(100, gsas_kind);
  const auto at = [](QWidget* w, double x, double y) {
    return QPointF((0.15 + 0.7 * (x - 25.5) / 0.8) * w->width(), (0.85 - 0.7 * y / 20000.0) * w->height());
  };
  later(1200, [] { post(gui::MessageKind::Command, 202); });
  later(2000, [&] {
    gui::select_dialog(5501);
    gui::dialog_put_string(3, "25.5");
    gui::dialog_put_string(6, "26.3");
    post(gui::MessageKind::PushButton, 38, 5501);
    zoomed = true;
  }, [] { return shown_dialog(5501) != nullptr; });
  later(3000, [] { post(gui::MessageKind::Command, 612); });
  later(3800, [&] {
    QWidget* w = main_client();
    for (const auto& [x, y] : {std::pair{25.56, 480.0}, {26.20, 290.0}, {25.80, 8550.0}, {25.85, 4300.0}}) {
      send_mouse(w, QEvent::MouseButtonPress, at(w, x, y), Qt::LeftButton, Qt::LeftButton);
      send_mouse(w, QEvent::MouseButtonRelease, at(w, x, y), Qt::LeftButton, Qt::NoButton);
      gui::pause_serving(100);
    }
    send_mouse(w, QEvent::MouseButtonPress, at(w, 26.0, 10000.0), Qt::RightButton, Qt::RightButton);
    send_mouse(w, QEvent::MouseButtonRelease, at(w, 26.0, 10000.0), Qt::RightButton, Qt::NoButton);
    clicked = true;
  }, [] { return main_client() != nullptr; });
  later(5000, [&] {
    const int f = window_of_kind(gui::WindowKind::FileDialog);
    gui::Message m;
    m.kind = gui::MessageKind::ModalAnswer;
    m.window = f;
    m.value1 = gui::exit_cancel;
    gui::post_message(m);
    cancelled = true;
  }, [] { return window_of_kind(gui::WindowKind::FileDialog) >= 0; });
  later(6000, [&] {
    const int d = dialog_window(5680);
    gui::pause_serving(300);
    dialog_snapped = gui::gui_backend().snapshot(d, dialog_shot);
    post(gui::MessageKind::PushButton, 1, 5680);
    accepted = true;
  }, [] { return shown_dialog(5680) != nullptr; });
  // The converged fit's box answered, then the plot photographed.  The box
  // is waited for: a loaded machine may take seconds to fit.
  bool converged = false;
  const std::function<void()> snap = [&] {
    gui::pause_serving(300);
    snapped = gui::gui_backend().snapshot(0, shot);
    post(gui::MessageKind::Command, gui::kit_close);
  };
  const auto convergence_box = [] {
    const int b = window_of_kind(gui::WindowKind::MessageBox);
    const gui::WindowRecord* w = b >= 0 ? gui::find_window(b) : nullptr;
    return w && w->box.text == " Convergence Reached! " && w->box.title == "Curvidex message: profile fitting " ? b
                                                                                                                : -1;
  };
  later(6600, [&] {
    const int b = convergence_box();
    if (b < 0) return;
    gui::Message m;
    m.kind = gui::MessageKind::PushButton;
    m.window = b;
    m.value1 = gui::exit_ok;
    gui::post_message(m);
    converged = true;
    later(600, snap);
  }, [&] { return convergence_box() >= 0; });
  // Whatever is still open at 30 s is answered, so that a failed run ends.
  // (The least-squares window is shown before the convergence box, and its
  // expose message waits in the queue while the box is up: the box's step
  // may run only 10 s after its time.)
  later(30000, [] {
    for (int d : {5501, 5680})
      if (dialog_window(d) >= 0) post(gui::MessageKind::PushButton, d == 5501 ? 39 : 2, d);
    if (const int b = window_of_kind(gui::WindowKind::MessageBox); b >= 0) {
      gui::Message m;
      m.kind = gui::MessageKind::PushButton;
      m.window = b;
      m.value1 = gui::exit_ok;
      gui::post_message(m);
    }
    post(gui::MessageKind::Command, gui::kit_close);
  });
  EXPECT_EQ(example.run(), 0);
  ASSERT_TRUE(zoomed);
  ASSERT_TRUE(clicked);
  ASSERT_TRUE(cancelled);
  ASSERT_TRUE(accepted);
  ASSERT_TRUE(converged);
  ASSERT_TRUE(snapped);
  ASSERT_TRUE(dialog_snapped);
  // The parameters dialog: its labels, fields and boxes, a peak row.
  EXPECT_GT(count_dark_pixels(dialog_shot, 0).first, 1500);
  if (const char* keep = std::getenv("CURVIDEX_KEEP_SNAPSHOT"))
    fs::copy_file(dialog_shot, std::string(keep) + "_fit_dialog.png", fs::copy_options::overwrite_existing);
  fs::remove(dialog_shot);
  const QImage img(QString::fromStdString(shot));
  ASSERT_FALSE(img.isNull());
  if (const char* keep = std::getenv("CURVIDEX_KEEP_SNAPSHOT"))
    fs::copy_file(shot, std::string(keep) + "_fit.png", fs::copy_options::overwrite_existing);
  fs::remove(shot);
  // The frame: the rows holding a black run longer than half the width
  // (its top and bottom lines) and that run's ends; then the curves'
  // pixels inside it.
  Plot_Picture frame;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0, run = 0; x < img.width(); ++x) {
      run = (img.pixel(x, y) & 0xffffffu) == 0u ? run + 1 : 0;
      if (run <= img.width() / 2) continue;
      frame.y0 = std::min(frame.y0, y), frame.y1 = std::max(frame.y1, y);
      frame.x0 = std::min(frame.x0, x - run + 1), frame.x1 = std::max(frame.x1, x);
    }
  ASSERT_GT(frame.x1 - frame.x0, img.width() / 2);
  ASSERT_GT(frame.y1 - frame.y0, img.height() / 2);
  // The peak's marker sits 0.1 of the range below the lowest count, in the
  // frame's lowest quarter (the legend's green entry stands higher).
  long red = 0, black = 0, blue = 0, green = 0, outside = 0;
  const int low_quarter = frame.y1 - (frame.y1 - frame.y0) / 4;
  for (int y = frame.y0 + 2; y < frame.y1 - 2; ++y)
    for (int x = frame.x0 + 2; x < frame.x1 - 2; ++x) {
      const QRgb c = img.pixel(x, y) & 0xffffffu;
      if (c == 0xff0000u) ++red;
      if (c == 0x000000u) ++black;
      if (c == 0x0000ffu) ++blue;
      if (c == 0x008000u && y > low_quarter) ++green;
    }
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const bool in = x >= frame.x0 - 6 && x <= frame.x1 + 6 && y >= frame.y0 - 6 && y <= frame.y1 + 6;
      const QRgb c = img.pixel(x, y) & 0xffffffu;
      if (!in && !in_file_list(img, x, y) && (c == 0xff0000u || c == 0x0000ffu || c == 0x008000u)) ++outside;
    }
  EXPECT_GT(red, 100);
  EXPECT_GT(black, 100);
  EXPECT_GT(blue, 100);
  EXPECT_GT(green, 4);
  EXPECT_EQ(outside, 0);
}

// The refinement's profile file of the LaMnO3 example (two phases) on
// screen: the observed points (red markers), the calculated curve (black)
// and the difference (blue) inside the frame, and the ticks (green) in two
// rows of their own, one a phase, one under the other.
TEST_F(GuiQt, CurvidexPlotsTheRefinementsProfileFile) {
  const Example_Run example("curvidex_qt_prf", "../refine/output/testdata/lamno3.prf", "101");
  const std::string shot = scratch("_prf.png");
  bool snapped = false;
  auto quit = [] {
    gui::Message m;
    m.kind = gui::MessageKind::Command;
    m.value1 = gui::kit_close;
    gui::post_message(m);
  };
  later(1500, [&] {
    snapped = gui::gui_backend().snapshot(0, shot);
    quit();
  });
  later(10000, quit);
  EXPECT_EQ(example.run(), 0);
  ASSERT_TRUE(snapped);
  const QImage img(QString::fromStdString(shot));
  ASSERT_FALSE(img.isNull());
  if (const char* keep = std::getenv("CURVIDEX_KEEP_SNAPSHOT"))
    fs::copy_file(shot, std::string(keep) + "_prf.png", fs::copy_options::overwrite_existing);
  fs::remove(shot);
  auto rgb = [&](int x, int y) { return img.pixel(x, y) & 0xffffffu; };
  // The frame: the longest run of the plot's colours along the middle row,
  // then up and down from its middle.
  auto plot_colour = [](unsigned c) {
    return c == 0xffffffu || c == 0x0000ffu || c == 0xff0000u || c == 0x008000u || c == 0u;
  };
  const int row = img.height() / 2;
  int best = 0, at = 0;
  for (int x = 0, run = 0; x < img.width(); ++x) {
    run = plot_colour(rgb(x, row)) ? run + 1 : 0;
    if (run > best) best = run, at = x;
  }
  const int x0 = at - best + 1, x1 = at, col = (x0 + x1) / 2;
  int y0 = row, y1 = row;
  while (y0 > 0 && plot_colour(rgb(col, y0 - 1))) --y0;
  while (y1 + 1 < img.height() && plot_colour(rgb(col, y1 + 1))) ++y1;
  ASSERT_GT(x1 - x0, img.width() / 2);
  ASSERT_GT(y1 - y0, img.height() / 2);
  long black_inner = 0, outside = 0;
  int blue_lo = 1 << 30, blue_hi = -1, red_lo = 1 << 30, red_hi = -1;
  std::map<int, std::vector<int>> green;  // row -> columns
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const unsigned c = rgb(x, y);
      const bool in = x >= x0 - 6 && x <= x1 + 6 && y >= y0 - 6 && y <= y1 + 6;
      const bool inner = x > x0 + 12 && x < x1 - 12 && y > y0 + 12 && y < y1 - 12;
      if (in_file_list(img, x, y)) continue;
      if ((c == 0x0000ffu || c == 0xff0000u) && !in) ++outside;
      if (c == 0x0000ffu && in) blue_lo = std::min(blue_lo, x), blue_hi = std::max(blue_hi, x);
      if (c == 0xff0000u && in) red_lo = std::min(red_lo, x), red_hi = std::max(red_hi, x);
      if (c == 0x008000u) {
        if (in) green[y].push_back(x);
        else ++outside;
      }
      if (c == 0u && inner) ++black_inner;
    }
  // The curves run between the file's excluded regions 0-4 and 165.15-180
  // of the axis 0 .. 180: 0.895 of the frame's width, the observed and the
  // difference curves alike.
  const double w = x1 - x0;
  EXPECT_NEAR((blue_hi - blue_lo) / w, 161.15 / 180.0, 0.015);
  EXPECT_NEAR((red_hi - red_lo) / w, 161.15 / 180.0, 0.015);
  EXPECT_GT(black_inner, 300);
  EXPECT_EQ(outside, 0);
  // Tick rows: runs of at least 8 pixel rows showing the same columns, 50
  // of them or more (the legend's symbol is narrower).
  std::vector<std::pair<int, size_t>> rows;  // first pixel row, columns
  int start = -1, last = -10;
  const std::vector<int>* before = nullptr;
  auto close = [&] {
    if (before && last - start + 1 >= 8 && before->size() >= 50) rows.push_back({start, before->size()});
  };
  for (const auto& [y, xs] : green) {
    if (!before || y != last + 1 || xs != *before) {
      close();
      start = y;
    }
    before = &xs;
    last = y;
  }
  close();
  ASSERT_EQ(rows.size(), 2u) << ::testing::PrintToString(rows);
  EXPECT_LT(rows[0].first, rows[1].first);
}

// A fit's profile file (code 100) of 45 points and one peak, written here
// in the fitting program's layout: on the screen its background is a line
// and its green is that of the peak's tick alone (and the tick beside the
// peaks' name in the list of curves), not a mark at each of the 45 steps.
TEST_F(GuiQt, CurvidexFitProfileMarksOnlyItsPeaks) {
  korv::test::Scratch_Dir dir("curvidex_qt_plv");
  const fs::path pvs = dir.path / ".pvs";
  fs::create_directories(pvs);
  korv::test::write_file((pvs / "curvidex.set").string(), "[OPTIONS]\nskip_exit_message=y\n");
  std::string plv = " => TITLE: one peak\n => Data file name: peak.xy\n => Instrm        :   10\n"
                    " => Lambda(1&2)   :   1.54056  1.54439\n => Numb.of.points:        45\n"
                    " => Numb.of.peaks :         1\n"
                    "    2Theta     Yobs     Ycalc  Yobs-Ycal    Backg    Bragg     Posr  Intensity   FWHM    Eta\n";
  for (int i = 0; i < 45; ++i) {
    const double x = 27.6 + 0.02 * i, y = 300.0 + 1000.0 * std::exp(-std::pow((x - 28.04) / 0.06, 2));
    char line[160];
    std::snprintf(line, sizeof line, "%10.4f%10.2f%10.2f%10.2f%10.2f", x, y, y, 50.0, 200.0 + 10.0 * (x - 27.6));
    plv += line;
    if (i == 0) {
      std::snprintf(line, sizeof line, "%10.4f%10.2f %10.2f%8.4f%8.4f", 28.04, 100.0, 106.0, 0.1, 0.5);
      plv += line;
    }
    plv += "\n";
  }
  korv::test::write_file((dir.path / "peak_PF.PLV").string(), plv);
  setenv("CURVIDEX", pvs.c_str(), 1);
  const std::string shot = scratch("_plv.png");
  bool snapped = false;
  photograph_after(1500, 0, shot, snapped, message(gui::MessageKind::Command, gui::kit_close));
  later(10000, [] { post(gui::MessageKind::Command, gui::kit_close); });
  const fs::path start = fs::current_path();
  fs::current_path(dir.path);
  EXPECT_EQ(curvidex_classic::curvidex_main({"peak_PF.PLV", "100"}, CURVIDEX_CLASSIC_RES,
                                            curvidex_classic::installed_routines()),
            0);
  fs::current_path(start);
  unsetenv("CURVIDEX");
  ASSERT_TRUE(snapped);
  const QImage img(QString::fromStdString(shot));
  keep_snapshot(shot, "CURVIDEX_KEEP_PLV_SNAPSHOT");
  ASSERT_FALSE(img.isNull());
  // Below the middle of the window: the background, the ticks and the
  // difference curve, under the list of curves (its names in their colours).
  std::set<int> green_columns;
  long red = 0, blue = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const unsigned c = img.pixel(x, y) & 0xffffffu;
      if (c == 0x008000u && 2 * y > img.height()) green_columns.insert(x);
      if (c == 0xff0000u) ++red;
      if (c == 0x0000ffu && 2 * y > img.height()) ++blue;
    }
  EXPECT_GT(red, 100);   // the observed points
  EXPECT_GT(blue, 300);  // the difference curve across the frame
  EXPECT_GE(green_columns.size(), 1u);
  EXPECT_LE(green_columns.size(), 3u) << ::testing::PrintToString(green_columns);
}

// The LaMnO3 profile opened through File > Open (a .PRF file) from a
// folder of a long name: the file-name heading holds the name without
// directory, so no text below the title runs off the window's edges; the
// profile's title, its cell and group with it, is drawn whole and centred,
// in a size small enough to keep it off the window's edges too.
TEST_F(GuiQt, CurvidexProfileOpenedThroughTheDialogKeepsItsNamesInside) {
  const Example_Run example("curvidex_qt_prf_dialog");
  const fs::path folder = example.dir.path / "profiles of the LaMnO3 refinement at 50 K, neutrons, two phases";
  fs::create_directories(folder);
  fs::copy_file(fs::path(EXAMPLES_DIR) / "../refine/output/testdata/lamno3.prf", folder / "lamno3.prf");
  const std::string shot = scratch("_prf_dialog.png");
  bool answered = false, snapped = false;
  later(1200, [] { post(gui::MessageKind::Command, 2017); });
  later(2200, [&] {
    gui::Message m;
    m.kind = gui::MessageKind::ModalAnswer;
    m.window = window_of_kind(gui::WindowKind::FileDialog);
    m.value1 = gui::exit_ok;
    m.text = (folder / "lamno3.prf").string();
    gui::post_message(m);
    answered = true;
  }, [] { return window_of_kind(gui::WindowKind::FileDialog) >= 0; });
  later(3500, [&] {
    gui::pause_serving(300);
    snapped = gui::gui_backend().snapshot(0, shot);
    post(gui::MessageKind::Command, gui::kit_close);
  });
  later(12000, [] { post(gui::MessageKind::Command, gui::kit_close); });
  EXPECT_EQ(example.run(), 0);
  ASSERT_TRUE(answered);
  ASSERT_TRUE(snapped);
  const QImage img(QString::fromStdString(shot));
  ASSERT_FALSE(img.isNull());
  if (const char* keep = std::getenv("CURVIDEX_KEEP_SNAPSHOT"))
    fs::copy_file(shot, std::string(keep) + "_prf_dialog.png", fs::copy_options::overwrite_existing);
  fs::remove(shot);
  // The profile is on screen (its observed points in red), and below the
  // title's band (the frame's top at 0.15 of the height) no dark pixel lies
  // in the last columns of the window, where a whole path ran, nor on the
  // window's other edges; the title is there, off both edges.
  long red = 0, dark_right = 0, dark_edges = 0, title = 0, title_edges = 0;
  const int below_title = static_cast<int>(0.15 * img.height());
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb c = img.pixel(x, y) & 0xffffffu;
      const bool dark = qGray(c) < 100;
      if (c == 0xff0000u) ++red;
      if (y < below_title) {
        if (dark) ++title;
        if ((x <= 2 || x >= img.width() - 3) && dark) ++title_edges;
        continue;
      }
      if (x >= img.width() - 3 && dark) ++dark_right;
      if ((x == 0 || y == img.height() - 1) && dark) ++dark_edges;
    }
  EXPECT_GT(red, 100);
  EXPECT_EQ(dark_right, 0);
  EXPECT_EQ(dark_edges, 0);
  EXPECT_GT(title, 200);
  EXPECT_EQ(title_edges, 0);
}

// File > Save settings asks its question in a box whose corner stands at
// 0.3 and 0.35 of the screen Qt reports (answered No: nothing written).
TEST_F(GuiQt, CurvidexSettingsQuestionStandsWhereItBelongs) {
  korv::test::Scratch_Dir dir("curvidex_qt_settings_question");
  const fs::path pvs = dir.path / ".pvs";
  fs::create_directories(pvs);
  korv::test::write_file((pvs / "curvidex.set").string(), "[OPTIONS]\nskip_exit_message=y\n");
  setenv("CURVIDEX", pvs.c_str(), 1);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  QPoint at(-1, -1);
  auto* t = new QTimer();
  pending_timers().push_back(t);
  QObject::connect(t, &QTimer::timeout, [t, &at] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible() && b->text() == "Do you want to save settings ? ") {
        t->stop();
        at = b->pos();
        b->button(QMessageBox::No)->click();
        post(gui::MessageKind::Command, gui::kit_close);
        return;
      }
  });
  later(800, [t] {
    t->start(5);
    post(gui::MessageKind::Command, 129);
  });
  later(10000, [] { post(gui::MessageKind::Command, gui::kit_close); });
  EXPECT_EQ(curvidex_classic::curvidex_main({}, CURVIDEX_CLASSIC_RES, curvidex_classic::Command_Slots{}), 0);
  unsetenv("CURVIDEX");
  EXPECT_EQ(at, QPoint(static_cast<int>(0.3f * static_cast<float>(screen.width())),
                       static_cast<int>(0.35f * static_cast<float>(screen.height()))));
  EXPECT_EQ(korv::test::read_file((pvs / "curvidex.set").string()), "[OPTIONS]\nskip_exit_message=y\n");
}

// The box shown while a file is read stands at 0.4 and 0.5 of the screen,
// where its anchor is put.
TEST_F(GuiQt, CurvidexReadingBoxStandsWhereItBelongs) {
  gui::open_main_window(gui::WindowLayout{"Curvidex", 0, 0, 400, 300, 0});
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  curvidex_classic::curvidex_params p;
  curvidex_classic::create_reading_data_box(p, "read", "/data/a.dat");
  ASSERT_NE(p.dialogs.reading_box, 0);
  QWidget* shown = nullptr;
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
       !shown && std::chrono::steady_clock::now() < end;) {
    QApplication::processEvents();
    shown = shown_dialog(p.dialogs.reading_box);
  }
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->windowTitle().toStdString(), "/data/a.dat:");
  EXPECT_EQ(shown->pos(), QPoint(static_cast<int>(0.4f * static_cast<float>(screen.width())),
                                 static_cast<int>(0.5f * static_cast<float>(screen.height()))));
  curvidex_classic::close_reading_data_box(p);
}

}  // namespace curvidex_classic_qt_test
