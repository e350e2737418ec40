// Dialogs and drawing on the Qt backend.
#include "korv_gui_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "korv_gui.h"
#include "korv_gui_qt_test_fixture.h"

namespace korv::gui {
namespace korv_gui_qt_draw_test {

// Runs act on the dialog widget titled caption as soon as the layer shows it.
void when_dialog(const QString& caption, std::function<void(QWidget*)> act) {
  // The modal dialog_show() does not return until the dialog closes, so act cannot simply follow
  // it. A timer started before that call fires inside the dialog's event loop and looks for the
  // window there.
  auto* t = new QTimer();
  QObject::connect(t, &QTimer::timeout, [t, caption, act] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible() && w->windowTitle() == caption && w->isModal()) {
        // Stopped before act runs, so events served while act closes the dialog cannot start it a
        // second time. deleteLater is used because the timer is still emitting the signal that
        // called this lambda.
        t->stop();
        t->deleteLater();
        act(w);
        return;
      }
    }
  });
  t->start(5);
}

// Compares the whole caption, a mnemonic ampersand included, and gives the first match or null.
QPushButton* button(QWidget* d, const QString& text) {
  for (QPushButton* b : d->findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

// The numbers matter to the test below: dialog_show returns 1 for OK and 2 for Cancel, and the
// last argument of add ties 1007 and 1002 to group box 1006.
DialogRecord options_dialog() {
  DialogRecord d;
  d.id = 101;
  d.caption = "Series Options";
  auto add = [&d](int id, ControlKind kind, const char* text, int group = 0) {
    Control c;
    c.id = id;
    c.kind = kind;
    c.text = text;
    c.group = group;
    d.controls.push_back(c);
    // Points into d.controls, so use it before the next add, whose push_back may move the
    // elements.
    return &d.controls.back();
  };
  add(1006, ControlKind::GroupBox, "Starting file");
  add(1007, ControlKind::EditField, "", 1006);
  add(1002, ControlKind::PushButton, "Browse", 1006);
  add(1011, ControlKind::EditField, "Extension:");
  Control* first = add(1014, ControlKind::IntegerField, "First:");
  // The start value is text while the range is numeric; the 3 and 42 used later lie within 0 to
  // 9999.
  first->value = "0";
  first->minimum = 0;
  first->maximum = 9999;
  add(1017, ControlKind::CheckBox, "Save PRF files");
  add(1, ControlKind::PushButton, "OK");
  add(2, ControlKind::PushButton, "Cancel");
  return d;
}

TEST_F(GuiQt, DialogRoundTripsWithOkCancelAndTheFieldErrorState) {
  open_main_window(WindowLayout{"dialogs", 0, 0, 300, 200, 0});
  // OK: what the program put shows; what the user typed comes back.
  ASSERT_TRUE(dialog_load(options_dialog()));
  // Put between loading and showing; the callback below tells the two edit fields apart by this
  // ".dat".
  dialog_put_string(1011, ".dat");
  dialog_put_integer(1014, 3);
  when_dialog("Series Options", [](QWidget* d) {
    QList<QLineEdit*> edits = d->findChildren<QLineEdit*>(Qt::FindChildrenRecursively);
    QLineEdit* code = nullptr;
    QLineEdit* ext = nullptr;
    for (QLineEdit* e : edits) {
      if (qobject_cast<QSpinBox*>(e->parent())) continue;  // the spin box's own line
      (e->text() == ".dat" ? ext : code) = e;
    }
    ASSERT_NE(code, nullptr);
    ASSERT_NE(ext, nullptr);
    code->setText("start_file");
    // Not a number on purpose: reading control 1011 as an integer after the dialog closes must
    // fail.
    ext->setText("12x");
    QSpinBox* first = d->findChild<QSpinBox*>();
    ASSERT_NE(first, nullptr);
    // The 3 put by the program has replaced the "0" from the dialog record.
    EXPECT_EQ(first->value(), 3);
    first->setValue(42);
    d->findChild<QCheckBox*>()->setChecked(true);
    button(d, "OK")->click();
  });
  EXPECT_EQ(dialog_show(), 1);
  std::string code;
  // The start values differ from the expected results, so a read that stores nothing shows up. For
  // bad it is the other way round: the failed read must leave -5 in place.
  int first = -1, prf = -1, bad = -5;
  // The fields are read after dialog_show has returned but before dialog_unload.
  EXPECT_TRUE(dialog_get_string(1007, code));
  EXPECT_EQ(code, "start_file");
  EXPECT_TRUE(dialog_get_integer(1014, first));
  EXPECT_EQ(first, 42);
  EXPECT_TRUE(dialog_get_check_box(1017, prf));
  EXPECT_EQ(prf, 1);
  EXPECT_FALSE(dialog_get_integer(1011, bad));  // "12x"
  EXPECT_EQ(bad, -5);
  EXPECT_EQ(info_error(), error_not_a_number);
  // The second call gives 0 because reading the error also clears it.
  EXPECT_EQ(info_error(), 0);
  dialog_unload();

  // Cancel, closing the dialog and Escape give the cancel button; no key
  // reaches the program's queue; unloaded, the dialog goes.
  for (int closing = 0; closing < 3; ++closing) {
    // Each round loads the dialog afresh, since the one before ended with an unload.
    dialog_load(options_dialog());
    when_dialog("Series Options", [closing](QWidget* d) {
      if (closing == 1) {
        d->close();
      } else if (closing == 2) {
        // sendEvent delivers at once and does not take ownership, so the event can live on the
        // stack.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(d, &esc);
      } else {
        button(d, "Cancel")->click();
      }
    });
    EXPECT_EQ(dialog_show(), 2);
    dialog_unload();
    // Drains the queue completely; messages of other kinds may be in it, key messages may not.
    Message left;
    while (poll_message(left)) EXPECT_NE(left.kind, MessageKind::Key);
    QCoreApplication::processEvents();
    // processEvents leaves deferred deletions alone, so widgets released with deleteLater need
    // this explicit flush before the search below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* w : QApplication::topLevelWidgets())
      EXPECT_FALSE(w->isVisible() && w->windowTitle() == "Series Options");
  }
}

TEST_F(GuiQt, TheSameXorRectangleDrawnTwiceRestoresTheBitmap) {
  open_main_window(WindowLayout{"xor", 0, 0, 300, 200, 0});
  // The third case gives its corners in reverse order, from 50,40 down to 5,2, and the last has x1
  // equal to x2, so its outline collapses to a line.
  struct Case {
    FillMode fill;
    int colour;
    float x1, y1, x2, y2;
  } cases[] = {
      {FillMode::Solid, colour_green, 10, 10, 40, 30},
      {FillMode::Outline, rgb_colour(255, 255, 0), 10, 10, 40, 30},
      {FillMode::Outline, colour_red, 50, 40, 5, 2},
      {FillMode::Outline, colour_blue, 12, 12, 12, 30},  // no width
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
    const int b = bitmap_create(64, 48);
    draw_select_bitmap(b);
    draw_units(0, 0, 64, 48);
    draw_clear();
    // The red line runs through the rectangles' area, so the XOR falls on red as well as on white
    // pixels.
    const std::array<float, 3> lx{0, 32, 63}, ly{0, 47, 5};
    draw_colour(colour_red);
    draw_polyline(lx, ly);
    Image before, drawn, after;
    ASSERT_TRUE(draw_image(before));
    draw_mode(DrawMode::Xor);
    draw_colour(c.colour);
    draw_fill(c.fill);
    draw_rectangle(c.x1, c.y1, c.x2, c.y2);
    ASSERT_TRUE(draw_image(drawn));
    // Without this check a rectangle that drew nothing would pass the comparison below.
    EXPECT_NE(drawn.pixels, before.pixels);
    draw_rectangle(c.x1, c.y1, c.x2, c.y2);
    ASSERT_TRUE(draw_image(after));
    EXPECT_EQ(after.pixels, before.pixels);
    // Back to normal mode and outline, so the next case's clear and polyline are not drawn with
    // XOR.
    draw_mode(DrawMode::Normal);
    draw_fill(FillMode::Outline);
    bitmap_destroy(b);
  }
}

TEST_F(GuiQt, DrawnPixelsABitmapInAPaneAndItsPngSnapshot) {
  open_main_window(WindowLayout{"plot", 0, 0, 400, 300, 0});
  std::vector<int> panes = split_window(0, {1, 1});
  // Lets Qt serve the pending layout events before the panes are used.
  QCoreApplication::processEvents();
  const int b = bitmap_create(64, 48);
  draw_select_bitmap(b);
  // One unit per pixel with y pointing up: the marker at y 24.5 lands in image row 47 - 24 = 23.
  draw_units(0, 0, 64, 48);
  draw_clear();
  // The same pixels as the recording backend keeps (see korv_gui_draw_test).
  draw_colour(colour_red);
  draw_marker(MarkerShape::Plus, 0.1f);
  draw_markers(std::array<float, 1>{20.5f}, std::array<float, 1>{24.5f});
  draw_colour(colour_black);
  draw_rectangle(0, 0, 64, 48);
  draw_colour(colour_white);
  draw_fill(FillMode::Solid);
  // This band starts at x 22 and covers the last two pixels of the plus's right arm, which reaches
  // from 17 to 23 in row 23.
  draw_rectangle(22, 10, 30, 40);
  draw_fill(FillMode::Outline);
  Image im;
  ASSERT_TRUE(draw_image(im));
  // The points are the centre and the tips of the plus, its neighbours just outside the ink, the
  // band, and the corners of the black frame.
  struct Px {
    int x, y, colour;
  } expect[] = {
      {20, 23, colour_red},   {17, 23, colour_red},   {21, 23, colour_red},   {20, 20, colour_red},
      {20, 26, colour_red},   {16, 23, colour_white}, {21, 22, colour_white}, {22, 23, colour_white},
      {0, 0, colour_black},   {63, 47, colour_black}, {0, 47, colour_black},  {63, 0, colour_black},
      {31, 0, colour_black},  {1, 1, colour_white},
  };
  for (const Px& p : expect) EXPECT_EQ(im.at(p.x, p.y), p.colour) << p.x << "," << p.y;
  // Put into the plot pane: its pixels, and the window on the screen shows them.
  ASSERT_TRUE(bitmap_put(panes[1], b, 5, 7));
  Image pane;
  ASSERT_TRUE(window_image(panes[1], pane));
  // Bitmap pixel 20,23 appears at 25,30 in the pane, because the bitmap was put at 5,7.
  EXPECT_EQ(pane.at(5 + 20, 7 + 23), colour_red);
  EXPECT_EQ(pane.at(5 + 1, 7 + 1), colour_white);
  EXPECT_EQ(pane.at(5, 7), colour_black);
  const std::string shot = scratch(".png");
  ASSERT_TRUE(gui_backend().snapshot(0, shot));
  QImage screen(QString::fromStdString(shot));
  ASSERT_FALSE(screen.isNull());
  // Counted over the whole window, so the test needs no knowledge of where the pane lies in it.
  // The mask drops the alpha byte before the colours are compared.
  int red = 0;
  for (int y = 0; y < screen.height(); ++y)
    for (int x = 0; x < screen.width(); ++x)
      if ((screen.pixel(x, y) & 0xFFFFFF) == 0xFF0000u) ++red;
  EXPECT_EQ(red, 11);  // the plus: 7 + 6 pixels, 2 under the white band
  std::filesystem::remove(shot);
  // The bitmap as a PNG file.
  const std::string file = scratch("_bitmap.png");
  ASSERT_TRUE(bitmap_save_png(b, file));
  QImage saved(QString::fromStdString(file));
  ASSERT_EQ(saved.width(), 64);
  EXPECT_EQ(saved.pixel(20, 23) & 0xFFFFFF, 0xFF0000u);
  std::filesystem::remove(file);
}

TEST_F(GuiQt, UnitConversionsAndThePointerInAPlotPane) {
  open_main_window(WindowLayout{"units", 0, 0, 400, 300, 0});
  std::vector<int> panes = split_window(0, {1, 1});
  QCoreApplication::processEvents();
  // Drops messages left from opening and splitting, so that wait_message below meets the click
  // first.
  clear_messages();
  // The pane as target; its own size from the layer's record.
  ASSERT_TRUE(draw_select_window(panes[1]));
  const WindowRecord* p = find_window(panes[1]);
  const float w = static_cast<float>(p->width), h = static_cast<float>(p->height);
  // Guards the divisions by w further down and shows that the pane has been laid out.
  ASSERT_GT(w, 10);
  draw_area(0, 0, 1, 1);
  draw_units(0, 0, 1, 1);
  plot_area(0.15f, 0.15f, 0.85f, 0.85f);
  plot_units(10, -40, 90, 110);
  // The first two points are opposite corners of the plot area. The third is its middle: 10 + 0.35
  // / 0.7 * 80 = 50 and -40 + 0.35 / 0.7 * 150 = 35. The last is the pane's bottom-left corner,
  // outside the plot area, where the conversion must go on linearly.
  struct Case {
    float fx, fy;  // fraction of the pane from its top-left corner
    float ux, uy;  // by hand: ux = 10 + (fx - 0.15) / 0.7 * 80, uy = -40 + ((1 - fy) - 0.15) / 0.7 * 150
  } cases[] = {
      {0.15f, 0.85f, 10, -40},
      {0.85f, 0.15f, 90, 110},
      {0.5f, 0.5f, 50, 35},
      {0.0f, 1.0f, 10 - 0.15f / 0.7f * 80, -40 - 0.15f / 0.7f * 150},
  };
  // A widget without the property reads as 0 here, so the search relies on the pane's number not
  // being 0.
  QWidget* pane = nullptr;
  for (QWidget* c : QApplication::topLevelWidgets())
    for (QWidget* k : c->findChildren<QWidget*>())
      if (k->property("korv_id").toInt() == panes[1]) pane = k;
  ASSERT_NE(pane, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fx << "," << c.fy);
    DrawPoint u = pixel_to_user(c.fx * w, c.fy * h);
    EXPECT_NEAR(u.x, c.ux, 1e-3);
    EXPECT_NEAR(u.y, c.uy, 1e-3);
    DrawPoint back = user_to_pixel(c.ux, c.uy);
    EXPECT_NEAR(back.x, c.fx * w, 1e-2);
    EXPECT_NEAR(back.y, c.fy * h, 1e-2);
    // A click there: the message's graphics units lead to the same user units.
    const QPointF at(std::round(c.fx * w), std::round(c.fy * h));
    // The position is rounded to whole pixels, so the expected values below are computed from it
    // and not taken from c.ux and c.uy. In a pane 200 pixels wide one pixel is already 80 / 0.7 /
    // 200 = 0.57 units, far above the tolerance.
    QMouseEvent press(QEvent::MouseButtonPress, at, pane->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // Sent straight to the pane without hit testing, so the point at fy = 1, one row past the
    // last, arrives too.
    QApplication::sendEvent(pane, &press);
    Message m = wait_message();
    ASSERT_EQ(m.kind, MessageKind::MouseDown);
    DrawPoint mu = graphics_to_user(m.gx, m.gy);
    EXPECT_NEAR(mu.x, 10 + (static_cast<float>(at.x()) / w - 0.15f) / 0.7f * 80, 1e-2);
    EXPECT_NEAR(mu.y, -40 + ((1 - static_cast<float>(at.y()) / h) - 0.15f) / 0.7f * 150, 1e-2);
  }
}


TEST_F(GuiQt, AnXYPlotWritesItsNumbersLabelsAndTitle) {
  open_main_window(WindowLayout{"xy", 0, 0, 400, 300, 0});
  const int b = bitmap_create(400, 300);
  draw_select_bitmap(b);
  draw_clear();
  plot_area(0.15f, 0.15f, 0.85f, 0.85f);
  // The middle point lies off the straight line between the outer two; the last check of this test
  // looks for it.
  const std::array<float, 3> x{0, 5, 10}, y{0, 25, 100};
  XYPlot p;
  p.x_min = 0;
  p.x_max = 10;
  p.y_min = 0;
  p.y_max = 100;
  p.series.push_back(PlotSeries{x, y, colour_blue, SeriesStyle::Line, LineStyle::Solid, MarkerShape::Plus});
  p.axes.title = "Temperature:    10.00";
  p.axes.x_label = "TOF (usec)";
  p.axes.y_label = "Intensity (arb. units)";
  ASSERT_TRUE(xy_plot(p));
  Image im;
  ASSERT_TRUE(draw_image(im));
  // Ink in a region: pixels that are not white.
  auto ink = [&im](int x0, int y0, int x1, int y1) {
    // The upper bounds are exclusive: a region ending at y 44 stays clear of the frame line at 45.
    int n = 0;
    for (int yy = y0; yy < y1; ++yy)
      for (int xx = x0; xx < x1; ++xx) n += im.at(xx, yy) != colour_white;
    return n;
  };
  // The plot area runs from pixel x 60 to 340 and y 45 to 255 (by hand).
  EXPECT_EQ(im.at(60, 150), colour_black);
  EXPECT_EQ(im.at(340, 150), colour_black);
  EXPECT_EQ(im.at(200, 45), colour_black);
  EXPECT_GT(ink(60, 0, 340, 44), 20);    // the title above the plot area
  EXPECT_GT(ink(60, 258, 340, 300), 40);  // the numbers and label below it
  EXPECT_GT(ink(0, 45, 56, 255), 40);     // the numbers and the vertical label left of it
  // The columns from 340 to 351 are left out because the number centred under the right end
  // reaches past the frame.
  EXPECT_EQ(ink(352, 0, 400, 300), 0);    // nothing right of the plot area and its last number
  // By hand: 60 + 5 / 10 * 280 = 200 across, and 255 - 25 / 100 * 210 = 202.5 down.
  EXPECT_EQ(im.at(200, 202), colour_blue);  // the series: x = 5, y = 25
}

}  // namespace korv_gui_qt_draw_test

}  // namespace korv::gui
