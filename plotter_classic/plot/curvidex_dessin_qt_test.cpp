// The redraw on the Qt backend (a virtual X server, or Qt's off-screen
// platform): the LaMnO3 neutron pattern drawn into the main window, the
// picture checked pixel by pixel against the frame the mapping gives.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QWidget>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "curvidex_zoom_mode.h"
#include "curvidex_plot_test_state.h"
#include "curvidex_dessin.h"
#include "curvidex_peak_modes.h"
#include "korv_gui.h"
#include "korv_gui_qt_test_fixture.h"

namespace curvidex_dessin_qt_test {

using korv::gui::GuiQt;
using namespace curvidex_classic;
using namespace curvidex_classic::plot_test_state;
namespace gui = korv::gui;

// The CONST ESD bank of the GSAS file: start and step in centidegrees, then
// pairs of intensity and deviation in fields of eight characters.
bool read_gsas_const_esd(const std::string& path, std::vector<float>& x, std::vector<float>& y,
                         std::vector<float>& sigma) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  std::getline(in, line);  // title
  if (!std::getline(in, line) || line.rfind("BANK", 0) != 0) return false;
  std::istringstream bank(line.substr(4));
  int number = 0, points = 0, records = 0;
  std::string kind;
  float start = 0, step = 0;
  bank >> number >> points >> records >> kind >> start >> step;
  std::vector<float> values;
  while (std::getline(in, line))
    for (size_t at = 0; at + 8 <= line.size(); at += 8) values.push_back(std::stof(line.substr(at, 8)));
  for (int j = 0; j < points && 2 * j + 1 < static_cast<int>(values.size()); ++j) {
    x.push_back((start + step * j) / 100.0f);
    y.push_back(values[2 * j]);
    sigma.push_back(values[2 * j + 1]);
  }
  return static_cast<int>(x.size()) == points;
}

QImage window_picture(const std::string& path) {
  for (int round = 0; round < 3; ++round) {
    gui::pause_serving(150);
    gui::serve_callbacks();
  }
  EXPECT_TRUE(gui::gui_backend().snapshot(0, path));
  return QImage(QString::fromStdString(path));
}

TEST_F(GuiQt, Lamno3PatternDrawnInsideItsFrame) {
  gui::open_main_window(gui::WindowLayout{"curvidex", 40, 40, 900, 600, 0});
  for (int round = 0; round < 3; ++round) gui::pause_serving(100);
  curvidex_params p = small_state(2, 4000);
  Plot_Settings_Type s;
  std::vector<float> x, y, sigma;
  ASSERT_TRUE(read_gsas_const_esd(std::string(KORV_TEST_DATA_DIR) + "/LaMnO3_50k.gsas", x, y, sigma));
  ASSERT_EQ(x.size(), 3296u);
  EXPECT_FLOAT_EQ(x.back(), 167.75f);
  put_pattern(p, 1, x, y);
  const int blue = 65536 * 255;
  p.store.pattern_features(1) = p.store.pattern_features_in_setting_file(1) = Pattern_Features_Type{blue, 0, 0.0f, 1, 1};
  p.store.data_file_features(1).short_name = "LaMnO3_50k.gsas";
  p.state.legends.x_legend = p.state.legends.legend_2theta;
  p.state.legends.y_legend = p.state.legends.legend_neutron_count;
  p.state.legends.main_title = "LaMnO3 at 50 K";
  dessin(p, s, Plot_Canvas{});
  const std::string path = scratch(".png");
  const QImage im = window_picture(path);
  const gui::WindowRecord* w = gui::find_window(0);
  ASSERT_EQ(im.width(), w->width);
  ASSERT_EQ(im.height(), w->height);
  const int x1 = static_cast<int>(0.15 * w->width), x2 = static_cast<int>(0.85 * w->width);
  const int y1 = static_cast<int>(0.15 * w->height), y2 = static_cast<int>(0.85 * w->height);
  // The curve: blue across the frame (every tenth of its width), none outside;
  // the file-name line (in the pattern's colour, at 0.25 of the height)
  // from 0.7 of the width on, into the frame's margin as far as it runs.
  const int name_y1 = static_cast<int>(0.25 * w->height) - 2, name_y2 = name_y1 + 24;
  int inside = 0, outside = 0, name = 0;
  std::vector<int> tenths(10, 0);
  for (int yy = 0; yy < im.height(); ++yy)
    for (int xx = 0; xx < im.width(); ++xx) {
      if ((im.pixel(xx, yy) & 0xffffff) != 0x0000ff) continue;
      const bool in_frame = xx >= x1 - 1 && xx <= x2 + 1 && yy >= y1 - 1 && yy <= y2 + 1;
      if (yy >= name_y1 && yy <= name_y2 && xx >= static_cast<int>(0.68 * w->width)) {
        ++name;
      } else if (!in_frame) {
        ++outside;
      } else {
        ++inside;
        ++tenths[std::min(9, (xx - x1) * 10 / std::max(1, x2 - x1))];
      }
    }
  EXPECT_GT(inside, 2000);
  EXPECT_EQ(outside, 0);
  EXPECT_GT(name, 5);
  for (int t = 0; t < 10; ++t) EXPECT_GT(tenths[t], 20) << "tenth " << t;
  // Labels: dark pixels below the frame and left of it, none at the window's
  // edges (no label cut), and the frame's corners black.
  auto dark = [&](int xx, int yy) { return qGray(im.pixel(xx, yy)) < 100; };
  int below = 0, left = 0, edge = 0;
  for (int yy = y2 + 6; yy < im.height(); ++yy)
    for (int xx = 0; xx < im.width(); ++xx) below += dark(xx, yy);
  for (int yy = y1 - 10; yy <= y2 + 10; ++yy)
    for (int xx = 0; xx < x1 - 4; ++xx) left += dark(xx, yy);
  for (int yy = 0; yy < im.height(); ++yy) edge += dark(0, yy) + dark(im.width() - 1, yy);
  for (int xx = 0; xx < im.width(); ++xx) edge += dark(xx, 0) + dark(xx, im.height() - 1);
  EXPECT_GT(below, 100);
  EXPECT_GT(left, 100);
  EXPECT_EQ(edge, 0);
  EXPECT_TRUE(dark(x1, y1) && dark(x2, y2));
  // X 3..167.75: a tenth 16.475, q 1.6475 -> step 20, graduations 0..180.
  EXPECT_FLOAT_EQ(p.plot.axis_x0, 0.0f);
  EXPECT_FLOAT_EQ(p.plot.axis_x1, 180.0f);
  EXPECT_EQ(p.plot.x_grad_count, 9);
}

// A drag on the real window zooms: the new limits from the box and the
// picture redrawn with the zoomed curve across the frame.
TEST_F(GuiQt, DragZoomsTheLamno3Pattern) {
  gui::open_main_window(gui::WindowLayout{"curvidex", 40, 40, 900, 600, 0});
  gui::pause_serving(100);
  curvidex_params p = small_state(2, 4000);
  Plot_Settings_Type s;
  std::vector<float> x, y, sigma;
  ASSERT_TRUE(read_gsas_const_esd(std::string(KORV_TEST_DATA_DIR) + "/LaMnO3_50k.gsas", x, y, sigma));
  put_pattern(p, 1, x, y);
  p.store.pattern_features(1) = Pattern_Features_Type{65536 * 255, 0, 0.0f, 1, 1};
  Mouse_Hooks hooks;
  hooks.redraw = [&] { dessin(p, s, Plot_Canvas{}, Redraw_Hooks{[&](curvidex_params&) { install_mouse_zoom(p, s, 0, hooks); }}); };
  hooks.redraw();
  QWidget* client = nullptr;
  for (QWidget* c : QApplication::topLevelWidgets())
    for (QWidget* k : c->findChildren<QWidget*>())
      if (k->property("korv_id").toInt() == 0 && k->isVisible() && k->width() > 100) client = k;
  ASSERT_NE(client, nullptr);
  gui::Message m;
  while (gui::poll_message(m) && m.kind != gui::MessageKind::None) gui::callbacks_dispatch(m);
  const gui::WindowRecord* w = gui::find_window(0);
  // A box over X 40..60 of the axis 0..180 (frame 0.15..0.85 of the width).
  const auto px = [&](float xv) { return static_cast<int>((0.15f + xv / 180.0f * 0.7f) * w->width); };
  auto send = [client](QEvent::Type t, int xx, int yy, Qt::MouseButtons held) {
    const QPointF at(xx, yy);
    QMouseEvent e(t, at, client->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(client, &e);
  };
  const int top = static_cast<int>(0.2 * w->height), bottom = static_cast<int>(0.8 * w->height);
  send(QEvent::MouseButtonPress, px(40), top, Qt::LeftButton);
  send(QEvent::MouseMove, px(50), (top + bottom) / 2, Qt::LeftButton);
  send(QEvent::MouseMove, px(60), bottom, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, px(60), bottom, Qt::NoButton);
  while (gui::poll_message(m) && m.kind != gui::MessageKind::None) gui::callbacks_dispatch(m);
  EXPECT_TRUE(p.state.view.zoom_range_set);
  EXPECT_NEAR(p.state.view.view_x_min, 40.0f, 0.5f);
  EXPECT_NEAR(p.state.view.view_x_max, 60.0f, 0.5f);
  const QImage im = window_picture(scratch(".png"));
  int blue_left = 0, blue_right = 0;
  for (int yy = 0; yy < im.height(); ++yy)
    for (int xx = 0; xx < im.width(); ++xx)
      if ((im.pixel(xx, yy) & 0xffffff) == 0x0000ff) (xx < w->width / 2 ? blue_left : blue_right)++;
  EXPECT_GT(blue_left, 200);
  EXPECT_GT(blue_right, 200);
  gui::callbacks_clear();
}

// The background points window on the real screen: a line marked with
// the mouse lands on the clipboard, and the window shows no mark after.
TEST_F(GuiQt, MarkedBackgroundLineGoesToTheClipboard) {
  gui::open_main_window(gui::WindowLayout{"curvidex", 40, 40, 900, 600, 0});
  curvidex_params p = small_state();
  watch_text_marking();
  p.plot.background_x = {25.0f, 75.0f};
  p.plot.background_y = {10.0f, 20.0f};
  write_background_window(p, 2);
  ASSERT_GE(p.plot.background_window, 1);
  gui::pause_serving(150);
  QPlainTextEdit* text = nullptr;
  for (QWidget* x : QApplication::allWidgets())
    if (auto* t = qobject_cast<QPlainTextEdit*>(x); t && t->isVisible()) text = t;
  ASSERT_NE(text, nullptr);
  gui::Message m;
  while (gui::poll_message(m) && m.kind != gui::MessageKind::None) gui::callbacks_dispatch(m);
  QApplication::clipboard()->setText("before");
  // The line of the first point: index 1, X 25, Y 10 in fields I3, F12.5, F12.5.
  const QTextBlock line = text->document()->findBlockByNumber(2);
  ASSERT_TRUE(line.isValid());
  mouse_mark(text, line.position(), line.position() + line.length() - 1);
  while (gui::poll_message(m) && m.kind != gui::MessageKind::None) gui::callbacks_dispatch(m);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "    1      25.00000      10.00000");
  EXPECT_FALSE(text->textCursor().hasSelection());
  gui::callbacks_clear();
}

}  // namespace curvidex_dessin_qt_test
