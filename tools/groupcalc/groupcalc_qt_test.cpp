// The calculator on the Qt backend with P n m a: the window is photographed
// after "Go!" and "Wyckoff positions" and must show its fields, the operator
// grid and the Wyckoff report as text, the report filling the free height.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "groupcalc_shell.h"
#include "korv_gui.h"
#include "korv_gui_qt_test_fixture.h"

namespace korv::gui {
namespace groupcalc_qt_test {

namespace fs = std::filesystem;

// The report's height and the widest band the window leaves empty between
// its controls (from the top of the window to the status bar).
struct Room {
  int text = 0, window = 0, widest_gap = 0;
};
Room report_room() {
  Room r;
  QPlainTextEdit* text = nullptr;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* t = qobject_cast<QPlainTextEdit*>(w); t && t->isVisible()) text = t;
  if (!text) return r;
  QWidget* top = text->window();
  int bar = top->height();
  for (QStatusBar* b : top->findChildren<QStatusBar*>())
    if (b->isVisible()) bar = b->mapTo(top, QPoint(0, 0)).y();
  std::vector<std::pair<int, int>> spans;
  for (QWidget* w : top->findChildren<QWidget*>()) {
    if (!w->isVisible() || !w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty()) continue;
    const int y = w->mapTo(top, QPoint(0, 0)).y();
    if (y < bar) spans.emplace_back(y, y + w->height());
  }
  std::sort(spans.begin(), spans.end());
  int reached = 0;
  for (const auto& [a, b] : spans) {
    r.widest_gap = std::max(r.widest_gap, a - reached);
    reached = std::max(reached, b);
  }
  r.widest_gap = std::max(r.widest_gap, bar - reached);
  r.text = text->height();
  r.window = top->height();
  return r;
}

Message button(int control) { return GuiQt::message(MessageKind::PushButton, control, groupcalc::main_dialog); }

TEST_F(GuiQt, GroupcalcShowsPnmaAndItsWyckoffPositions) {
  const std::string shot = scratch("_main.png");
  bool taken = false;
  later(200, [] {
    dialog_put_string(1008, "P n m a");
    post_message(button(1009));
    post_message(button(1002));
  });
  Room room;
  photograph_after(700, 0, shot, taken, message(MessageKind::CloseRequest, 0), [&] { room = report_room(); });
  EXPECT_EQ(groupcalc::Groupcalc_Main(GROUPCALC_RESOURCES), 0);
  ASSERT_TRUE(taken);
  // Dark text pixels in the lower half and in all.
  const auto [dark, dark_low] = count_dark_pixels(shot, image_height(shot) / 2 + 1);
  EXPECT_GT(dark, 3000);
  EXPECT_GT(dark_low, 1000);
  // The report takes the room the window leaves: no wide empty band (its
  // own height without it was some 190 pixels, with 100-330 left empty).
  EXPECT_LT(room.widest_gap, 40) << room.widest_gap << " of " << room.window;
  EXPECT_GT(room.text, 240) << room.text << " of " << room.window;
  keep_snapshot(shot, "GROUPCALC_KEEP_SNAPSHOT");
}

}  // namespace groupcalc_qt_test
}  // namespace korv::gui
