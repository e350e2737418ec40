// The calculator on the Qt backend with P n' m a' (BNS 62.448): the window
// is photographed after "Go!" and "Symbol Operators" and must show its
// fields and the operator list as text.
#include <gtest/gtest.h>

#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "helixgrp_shell.h"
#include "korv_gui.h"
#include "korv_gui_qt_test_fixture.h"

namespace korv::gui {
namespace helixgrp_qt_test {

namespace fs = std::filesystem;

Message button(int control) { return GuiQt::message(MessageKind::PushButton, control, helixgrp::main_dialog); }

TEST_F(GuiQt, HelixgrpShowsAGroupAndItsOperators) {
  setenv("PRAVELIN", KORV_SUITE, 1);
  const std::string shot = scratch("_helixgrp.png");
  bool taken = false;
  std::string multiplicity;
  later(200, [] {
    dialog_put_string(1001, "Pn'ma'");
    post_message(button(1009));
    post_message(button(1006));
  });
  photograph_after(900, 0, shot, taken, message(MessageKind::CloseRequest, 0),
                   [&] { dialog_get_string(1025, multiplicity); });
  EXPECT_EQ(helixgrp::Helixgrp_Main(HELIXGRP_RESOURCES), 0);
  ASSERT_TRUE(taken);
  EXPECT_EQ(multiplicity, "8");  // Pnma has eight operators
  // Dark text pixels in the lower half and in all.
  const auto [dark, dark_low] = count_dark_pixels(shot, image_height(shot) / 2 + 1);
  EXPECT_GT(dark, 3000);
  EXPECT_GT(dark_low, 1000);
  keep_snapshot(shot, "HELIXGRP_KEEP_SNAPSHOT");
}

}  // namespace helixgrp_qt_test
}  // namespace korv::gui
