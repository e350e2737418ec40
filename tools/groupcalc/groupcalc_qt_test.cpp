// The calculator on the Qt backend with P n m a: the window is photographed
// after "Go!" and "Wyckoff positions" and must show its fields, the operator
// grid and the Wyckoff report as text.
#include <gtest/gtest.h>

#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "groupcalc_shell.h"
#include "korv_gui.h"
#include "korv_gui_qt_test_fixture.h"

namespace korv::gui {
namespace groupcalc_qt_test {

namespace fs = std::filesystem;

Message button(int control) { return GuiQt::message(MessageKind::PushButton, control, groupcalc::main_dialog); }

TEST_F(GuiQt, GroupcalcShowsPnmaAndItsWyckoffPositions) {
  const std::string shot = scratch("_main.png");
  bool taken = false;
  later(200, [] {
    dialog_put_string(1008, "P n m a");
    post_message(button(1009));
    post_message(button(1002));
  });
  photograph_after(700, 0, shot, taken, message(MessageKind::CloseRequest, 0));
  EXPECT_EQ(groupcalc::Groupcalc_Main(GROUPCALC_RESOURCES), 0);
  ASSERT_TRUE(taken);
  // Dark text pixels in the lower half and in all.
  const auto [dark, dark_low] = count_dark_pixels(shot, image_height(shot) / 2 + 1);
  EXPECT_GT(dark, 3000);
  EXPECT_GT(dark_low, 1000);
  keep_snapshot(shot, "GROUPCALC_KEEP_SNAPSHOT");
}

}  // namespace groupcalc_qt_test
}  // namespace korv::gui
