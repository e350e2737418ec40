// The calculator on the Qt backend with P n m a: the window is photographed
// after "Go!" and "Wyckoff positions" and must show its fields, the operator
// grid and the Wyckoff report as text, the report filling the free height.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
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
// its controls (from the top of the window to the status bar).  A group
// box's title band, above its contents, is taken as its frame's text.
struct Room {
  int text = 0, window = 0, widest_gap = 0, lines = 0;  // lines: of the report's own font
  std::vector<std::string> boxes;      // titles of the group boxes, top to bottom
  std::string report_box, grid_box;  // the box around the report and the grid
};

std::string box_around(QWidget* w) {
  for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
    if (auto* g = qobject_cast<QGroupBox*>(p); g && !g->title().isEmpty()) return g->title().toStdString();
  return {};
}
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
  for (QGroupBox* g : top->findChildren<QGroupBox*>()) {
    if (!g->isVisible() || g->title().isEmpty()) continue;
    const int y = g->mapTo(top, QPoint(0, 0)).y();
    if (y < bar) spans.emplace_back(y, y + g->contentsRect().top());
  }
  std::sort(spans.begin(), spans.end());
  int reached = 0;
  for (const auto& [a, b] : spans) {
    r.widest_gap = std::max(r.widest_gap, a - reached);
    reached = std::max(reached, b);
  }
  r.widest_gap = std::max(r.widest_gap, bar - reached);
  std::vector<std::pair<int, std::string>> boxes;
  for (QGroupBox* g : top->findChildren<QGroupBox*>())
    if (g->isVisible() && !g->title().isEmpty())
      boxes.emplace_back(g->mapTo(top, QPoint(0, 0)).y(), g->title().toStdString());
  std::stable_sort(boxes.begin(), boxes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& b : boxes) r.boxes.push_back(b.second);
  r.report_box = box_around(text);
  for (QTableWidget* t : top->findChildren<QTableWidget*>())
    if (t->isVisible()) r.grid_box = box_around(t);
  r.lines = text->viewport()->height() / std::max(1, text->fontMetrics().lineSpacing());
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
  // own height without it was some 190 pixels, with 100-330 left empty),
  // and below the framed parts above it at least seven of its lines show.
  EXPECT_LT(room.widest_gap, 40) << room.widest_gap << " of " << room.window;
  EXPECT_GE(room.lines, 7) << room.text << " of " << room.window;
  // The parts of the window are framed and titled.
  const std::vector<std::string> boxes = {"Space Group Information", "Space Group Information", "General Information",
                                          "Symmetry Operators",      "Other Information",       "Calculations"};
  EXPECT_EQ(room.boxes, boxes);
  EXPECT_EQ(room.report_box, "Other Information");
  EXPECT_EQ(room.grid_box, "Symmetry Operators");
  keep_snapshot(shot, "GROUPCALC_KEEP_SNAPSHOT");
}

}  // namespace groupcalc_qt_test
}  // namespace korv::gui
