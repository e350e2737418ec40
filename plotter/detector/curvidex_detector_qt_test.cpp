// The detector viewer on the Qt backend (a virtual X server, or Qt's
// off-screen platform): the bundled numor 4801 at its brightest frame drawn
// with the custom filled levels and their key, and the 3-D surface of the
// whole frame in its OpenGL window.  The pictures are checked pixel by pixel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QOpenGLWidget>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include "curvidex_detector_numors.h"
#include "curvidex_detector_viewer.h"
#include "curvidex_detector_volume.h"
#include "curvidex_detector_test_numors.h"
#include "curvidex_plot_state.h"
#include "curvidex_plot_test_window.h"
#include "curvidex_preferences.h"
#include "korv_gui.h"
#include "korv_gui_qt_test_fixture.h"
#include "korv_instrm_data.h"

namespace curvidex_detector_qt_test {

using korv::gui::GuiQt;
using namespace curvidex;
namespace gui = korv::gui;

QRgb qt_rgb(int colour) { return qRgb(colour & 255, (colour >> 8) & 255, (colour >> 16) & 255) & 0xffffff; }

// The expose and resize messages of the viewer's windows served for a while.
void serve_viewer() {
  for (int round = 0; round < 3; ++round) {
    gui::pause_serving(200);
    gui::Message m;
    while (gui::poll_message(m) && m.kind != gui::MessageKind::None)
      if (m.window != 0 && (m.kind == gui::MessageKind::Expose || m.kind == gui::MessageKind::Resize))
        Detector_Viewer_Message(m);
  }
}

// The viewer opened over the program's window with the three bundled
// numors read for the SC detector.
void open_viewer_with_numors() {
  static gui::ResourceSet set;
  ASSERT_NO_FATAL_FAILURE(curvidex::test::Open_Test_Window(set, CURVIDEX_RES, 900, 600));
  Set_Mode_None();
  Detector_Viewer = Detector_Viewer_State{};
  ASSERT_NO_FATAL_FAILURE(curvidex::test::Open_Viewer_With_Bundled_Numors());
}

void close_viewer() {
  Detector_Viewer_State& s = Detector_Viewer;
  if (s.Surface_Window > 0) gui::close_child_window(s.Surface_Window);
  gui::dialog_unload(Detector_Panel);
  if (s.Viewer_Child_Window > 0) gui::close_child_window(s.Viewer_Child_Window);
  Detector_Viewer = Detector_Viewer_State{};
}

// The panel in its pane of the 650-pixel window, whatever the font: every
// control (the H/K/L-View choice and the buttons below it too) lies inside
// the pane, none is reached only by scrolling.
TEST_F(GuiQt, DetectorPanelControlsLieInsideTheirPane) {
  ASSERT_NO_FATAL_FAILURE(open_viewer_with_numors());
  const Detector_Viewer_State& s = Detector_Viewer;
  serve_viewer();
  QWidget* pane = shown_window(s.Panel_Pane);
  QWidget* panel = shown_dialog(Detector_Panel);
  ASSERT_NE(pane, nullptr);
  ASSERT_NE(panel, nullptr);
  int checked = 0;
  for (QWidget* c : panel->findChildren<QWidget*>()) {
    if (!c->isVisibleTo(panel) || c->isWindow()) continue;
    const QRect r(c->mapTo(pane, QPoint(0, 0)), c->size());
    EXPECT_TRUE(pane->rect().contains(r)) << c->metaObject()->className() << " at " << r.y() << ".." << r.bottom()
                                          << " in a pane of " << pane->height();
    ++checked;
  }
  EXPECT_GE(checked, 40);
  close_viewer();
}

// Custom fill of 20 bands: the frame's background of 2 counts in the
// lowest band's colour over most of the map, the highest band's colour only
// on the spot at pixel (11, 21) of the map, and the key's boxes of the
// lowest and highest colours right of the map.
TEST_F(GuiQt, DetectorFrameInCustomLevelsWithItsKey) {
  ASSERT_NO_FATAL_FAILURE(open_viewer_with_numors());
  Detector_Viewer_State& s = Detector_Viewer;
  Plot_Preferences_Type& p = Plot_Preferences;
  p.Contour_Type = 5, p.Contour_Granularity = 20;
  Plot_Frame_Contour();
  serve_viewer();
  const std::string path = scratch("_detector_frame.png");
  ASSERT_TRUE(gui::gui_backend().snapshot(s.Viewer_Child_Window, path + ".window.png"));
  ASSERT_TRUE(gui::gui_backend().snapshot(s.Graphics_Pane, path));
  const QImage im(QString::fromStdString(path));
  ASSERT_FALSE(im.isNull());
  const QRgb low = qt_rgb(p.Contour_Fill_Colour[0]), high = qt_rgb(p.Contour_Fill_Colour[19]);
  const QRgb background = qt_rgb(p.Contour_Background);
  // The plot area (0.15, 0.15)-(0.85, 0.85): the main plot area's margins.
  const int x1 = static_cast<int>(0.15 * im.width()), x2 = static_cast<int>(0.85 * im.width());
  const int sx = x1 + (x2 - x1) * 10 / 31, sy = static_cast<int>(im.height() * (1 - (0.15 + 0.70 * 20 / 31.0)));
  int low_in = 0, high_in = 0, high_near_spot = 0, low_key = 0, high_key = 0, background_out = 0;
  for (int y = 0; y < im.height(); ++y)
    for (int x = 0; x < im.width(); ++x) {
      const QRgb c = im.pixel(x, y) & 0xffffff;
      if (x > x1 && x < x2) {
        low_in += c == low;
        high_in += c == high;
        high_near_spot += c == high && std::abs(x - sx) < 25 && std::abs(y - sy) < 25;
      } else if (x > static_cast<int>(0.855 * im.width())) {
        low_key += c == low;
        high_key += c == high;
      }
      background_out += (x < x1 - 60 || x > x2 + 120) && c == background;
    }
  EXPECT_GT(low_in, (x2 - x1) * im.height() / 3) << path;
  EXPECT_GT(high_in, 0) << "the spot in the highest band: " << path;  // a few pixels in the pane beside the panel
  EXPECT_EQ(high_near_spot, high_in) << "the highest band only on the spot: " << path;
  EXPECT_GT(low_key, 20) << "the key's lowest box: " << path;
  EXPECT_GT(high_key, 20) << "the key's highest box: " << path;
  EXPECT_GT(background_out, im.height() * 20) << "the preference background: " << path;
  close_viewer();
}

// The viewer opened and the 3-D view of the whole frame (1 .. 32 both ways)
// drawn in a 320 x 320 window, its picture saved at path; a null picture
// (and the viewer closed) where the display has no GL view.
void surface_of_the_whole_frame(QImage& view, const std::string& path) {
  ASSERT_NO_FATAL_FAILURE(open_viewer_with_numors());
  Detector_Viewer_State& s = Detector_Viewer;
  s.Extra_View = 2;
  s.View_Range = korv::Vec<float, 4>{{1, 32, 1, 32}};
  Plot_Frame_Contour();
  s.Surface_Window = gui::open_child_window({"", -1, -1, 320, 320, 0});
  ASSERT_GT(s.Surface_Window, 0);
  Draw_Zone_Surface_3D();
  serve_viewer();
  Draw_Zone_Surface_3D();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->property("korv_id").toInt() == s.Surface_Window && w->isVisible())
      if (auto* v = w->findChild<QOpenGLWidget*>()) view = v->grabFramebuffer();
  if (view.isNull())
    close_viewer();
  else
    view.save(QString::fromStdString(path));
}

// The 3-D plot of the whole frame: blue shades of the lit surface inside the
// view, none on its border.
TEST_F(GuiQt, DetectorSurfaceOfTheFrameIsShadedBlue) {
  const std::string path = scratch("_detector_surface.png");
  QImage view;
  ASSERT_NO_FATAL_FAILURE(surface_of_the_whole_frame(view, path));
  if (view.isNull()) GTEST_SKIP() << "no GL view";
  // Blue well above red and green; its shades, and any on the view's rim.
  std::set<int> shades;
  int surface = 0, edge = 0;
  const int w = view.width(), h = view.height();
  for (int i = 0; i < w * h; ++i) {
    const QRgb c = view.pixel(i % w, i / w);
    if (qBlue(c) <= std::max(qRed(c), qGreen(c)) + 40) continue;
    ++surface;
    shades.insert(qBlue(c));
    edge += i % w == 0 || i / w == 0 || i % w == w - 1 || i / w == h - 1;
  }
  EXPECT_GT(surface, view.width() * view.height() / 20) << path;
  EXPECT_GT(shades.size(), 10u) << "lit and shaded: " << path;
  EXPECT_EQ(edge, 0) << "the surface inside the view: " << path;
  close_viewer();
}

// The whole frame (1 .. 32 both ways) seen from its eye point: from high
// above the corner (0, 0) towards the frame's middle (16.5, 16.5) with the
// rows up, the flat floor of the frame is a square standing upright in the
// middle of the view (its box centred, as wide as high, filled), with room
// around it, and the spot's peak leans away from the corner below the eye:
// up and to the right of the spot's foot at column 11, row 21.
TEST_F(GuiQt, DetectorSurfaceSeenFromItsEyePoint) {
  const std::string path = scratch("_detector_eye.png");
  QImage view;
  ASSERT_NO_FATAL_FAILURE(surface_of_the_whole_frame(view, path));
  if (view.isNull()) GTEST_SKIP() << "no GL view";
  const int w = view.width(), h = view.height();
  int x0 = w, x1 = -1, y0 = h, y1 = -1, inside = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const QRgb c = view.pixel(x, y);
      if (qBlue(c) <= std::max(qRed(c), qGreen(c)) + 40) continue;
      ++inside;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  ASSERT_GT(inside, 0) << path;
  const int bw = x1 - x0 + 1, bh = y1 - y0 + 1;
  EXPECT_NEAR(0.5 * (x0 + x1), 0.5 * (w - 1), 0.03 * w) << "centred across: " << path;
  EXPECT_NEAR(0.5 * (y0 + y1), 0.5 * (h - 1), 0.03 * h) << "centred up and down: " << path;
  EXPECT_NEAR(bw, bh, 0.05 * bw) << "as wide as high: " << path;
  EXPECT_GT(inside, 0.95 * bw * bh) << "an upright square, not a slanted one: " << path;
  EXPECT_GT(x0, 0.1 * w) << path;
  EXPECT_LT(x1, 0.9 * w) << path;
  // The peak: the pixels unlike the floor's colour (the floor's is the one
  // at the view's middle), their farthest one from the spot's foot.
  const QRgb floor = view.pixel(w / 2 + bw / 4, h / 2 + bh / 4);
  const double fx = x0 + (11.0 - 1) / 31.0 * bw, fy = y1 - (21.0 - 1) / 31.0 * bh;
  double far = 0, tip_x = fx, tip_y = fy;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const QRgb c = view.pixel(x, y);
      if (std::abs(qBlue(c) - qBlue(floor)) + std::abs(qRed(c) - qRed(floor)) < 24) continue;
      const double d = std::hypot(x - fx, y - fy);
      if (d > far) far = d, tip_x = x, tip_y = y;
    }
  EXPECT_GT(tip_x, fx) << "to the right: " << path;
  EXPECT_LT(tip_y, fy) << "upwards: " << path;
  close_viewer();
}

}  // namespace curvidex_detector_qt_test
