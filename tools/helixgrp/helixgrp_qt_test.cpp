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

Message button(int control) {
  Message m;
  m.kind = MessageKind::PushButton;
  m.window = 0;
  m.dialog = helixgrp::main_dialog;
  m.value1 = control;
  return m;
}

TEST_F(GuiQt, HelixgrpShowsAGroupAndItsOperators) {
  setenv("PRAVELIN", KORV_SUITE, 1);
  const std::string shot = scratch("_helixgrp.png");
  bool taken = false;
  std::string multiplicity;
  auto* fill = new QTimer();
  QObject::connect(fill, &QTimer::timeout, [fill] {
    fill->stop();
    fill->deleteLater();
    dialog_put_string(1001, "Pn'ma'");
    post_message(button(1009));
    post_message(button(1006));
  });
  fill->start(200);
  auto* photo = new QTimer();
  QObject::connect(photo, &QTimer::timeout, [&, photo] {
    photo->stop();
    photo->deleteLater();
    pause_serving(300);
    dialog_get_string(1025, multiplicity);
    taken = gui_backend().snapshot(0, shot);
    Message m;
    m.kind = MessageKind::CloseRequest;
    m.window = 0;
    post_message(m);
  });
  photo->start(900);
  EXPECT_EQ(helixgrp::Helixgrp_Main(HELIXGRP_RESOURCES), 0);
  ASSERT_TRUE(taken);
  EXPECT_EQ(multiplicity, "8");  // Pnma has eight operators
  // Dark text pixels in the lower half and in all.
  const auto [dark, dark_low] = count_dark_pixels(shot, image_height(shot) / 2 + 1);
  EXPECT_GT(dark, 3000);
  EXPECT_GT(dark_low, 1000);
  if (const char* keep = std::getenv("HELIXGRP_KEEP_SNAPSHOT"))
    fs::copy_file(shot, std::string(keep), fs::copy_options::overwrite_existing);
  fs::remove(shot);
}

}  // namespace helixgrp_qt_test
}  // namespace korv::gui
