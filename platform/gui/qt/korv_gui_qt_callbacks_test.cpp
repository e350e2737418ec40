// Line windows on Qt: lines shown, Enter in the command line read.
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "korv_gui_qt_test_fixture.h"

namespace korv::gui {
namespace {

QLineEdit* entry_line() {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e;
  return nullptr;
}

TEST_F(GuiQt, LineWindowShowsLinesAndReadsEnter) {
  LineWindowOptions o;
  o.title = "Lines";
  o.keep_lines = 3;
  const int w = line_window_open(o);
  ASSERT_GE(w, 0);
  for (const char* l : {"one", "two", "three", "four"}) line_window_write(w, l);
  QPlainTextEdit* text = nullptr;
  for (QWidget* x : QApplication::allWidgets())
    if (auto* t = qobject_cast<QPlainTextEdit*>(x)) text = t;
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->toPlainText().toStdString(), "two\nthree\nfour\n");
  EXPECT_EQ(line_window_text(w), "two\nthree\nfour");
  QLineEdit* e = entry_line();
  ASSERT_NE(e, nullptr);
  e->setText("12 abc");
  emit e->returnPressed();
  std::string line;
  ASSERT_TRUE(line_window_read(w, line));
  EXPECT_EQ(line, "12 abc");
  EXPECT_TRUE(e->text().isEmpty());
  const std::string png = scratch(".png");
  pause_serving(100);
  ASSERT_TRUE(gui_backend().snapshot(w, png));
  QImage img(QString::fromStdString(png));
  ASSERT_FALSE(img.isNull());
  // Dark text on the light view: both occur.
  int dark = 0, light = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) (qGray(img.pixel(x, y)) < 100 ? dark : light)++;
  EXPECT_GT(dark, 20);
  EXPECT_GT(light, dark);
  std::filesystem::remove(png);
}

}  // namespace
}  // namespace korv::gui
