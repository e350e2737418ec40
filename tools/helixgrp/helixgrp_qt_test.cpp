// The calculator on the Qt backend with P n' m a' (BNS 62.448): the window
// is photographed after "Go!" and "Symbol Operators" and must show its
// fields and the operator list as text, the report filling the free height.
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

#include "helixgrp_shell.h"
#include "korv_gui.h"
#include "korv_gui_qt_test_fixture.h"

namespace korv::gui {
namespace helixgrp_qt_test {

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

Message button(int control) { return GuiQt::message(MessageKind::PushButton, control, helixgrp::main_dialog); }

TEST_F(GuiQt, HelixgrpShowsAGroupAndItsOperators) {
  setenv("PRAVELIN", KORV_SUITE, 1);
  const std::string shot = scratch("_helixgrp.png");
  bool taken = false;
  std::string multiplicity;
  Room room;
  // The photograph is timed from the presses, not from the start: the
  // database's loading can outlast both times on a loaded machine.
  later(200, [&] {
    dialog_put_string(1001, "Pn'ma'");
    post_message(button(1009));
    post_message(button(1006));
    photograph_after(700, 0, shot, taken, message(MessageKind::CloseRequest, 0),
                     [&] {
                       dialog_get_string(1025, multiplicity);
                       room = report_room();
                     });
  });
  EXPECT_EQ(helixgrp::Helixgrp_Main(HELIXGRP_RESOURCES), 0);
  ASSERT_TRUE(taken);
  EXPECT_EQ(multiplicity, "8");  // Pnma has eight operators
  // Dark text pixels in the lower half and in all.
  const auto [dark, dark_low] = count_dark_pixels(shot, image_height(shot) / 2 + 1);
  EXPECT_GT(dark, 3000);
  EXPECT_GT(dark_low, 1000);
  // The report takes the room the window leaves: no wide empty band (its
  // own height without it was some 190 pixels, with 100-330 left empty;
  // a group box's title and frame leave some 50 between its controls).
  EXPECT_LT(room.widest_gap, room.window / 10) << room.widest_gap << " of " << room.window;
  EXPECT_GT(room.text, room.window * 2 / 5) << room.text << " of " << room.window;
  keep_snapshot(shot, "HELIXGRP_KEEP_SNAPSHOT");
}

}  // namespace helixgrp_qt_test
}  // namespace korv::gui
