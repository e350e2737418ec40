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

Message button(int control) {
  Message m;
  m.kind = MessageKind::PushButton;
  m.window = 0;
  m.dialog = groupcalc::main_dialog;
  m.value1 = control;
  return m;
}

TEST_F(GuiQt, GroupcalcShowsPnmaAndItsWyckoffPositions) {
  const std::string shot = scratch("_main.png");
  bool taken = false;
  auto* fill = new QTimer();
  QObject::connect(fill, &QTimer::timeout, [fill] {
    fill->stop();
    fill->deleteLater();
    dialog_put_string(1008, "P n m a");
    post_message(button(1009));
    post_message(button(1002));
  });
  fill->start(200);
  auto* photo = new QTimer();
  QObject::connect(photo, &QTimer::timeout, [&, photo] {
    photo->stop();
    photo->deleteLater();
    pause_serving(300);
    taken = gui_backend().snapshot(0, shot);
    Message m;
    m.kind = MessageKind::CloseRequest;
    m.window = 0;
    post_message(m);
  });
  photo->start(700);
  EXPECT_EQ(groupcalc::Groupcalc_Main(GROUPCALC_RESOURCES), 0);
  ASSERT_TRUE(taken);
  // Dark text pixels in the lower half and in all.
  const auto [dark, dark_low] = count_dark_pixels(shot, image_height(shot) / 2 + 1);
  EXPECT_GT(dark, 3000);
  EXPECT_GT(dark_low, 1000);
  if (const char* keep = std::getenv("GROUPCALC_KEEP_SNAPSHOT"))
    fs::copy_file(shot, std::string(keep), fs::copy_options::overwrite_existing);
  fs::remove(shot);
}

}  // namespace groupcalc_qt_test
}  // namespace korv::gui
