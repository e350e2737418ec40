// Line windows on the recording backend.
#include <gtest/gtest.h>

#include <string>

#include "korv_gui.h"

namespace korv::gui {
namespace {

struct GuiLineWindow : ::testing::Test {
  void TearDown() override { finish_gui(); }
};

TEST_F(GuiLineWindow, WrapsKeepsAndLogsLines) {
  init_gui(recording_backend("screen 1000 800\n"));
  LineWindowOptions o;
  o.title = "Lines";
  o.wrap_columns = 10;
  o.keep_lines = 3;
  const int w = line_window_open(o);
  ASSERT_EQ(w, 0);
  const WindowRecord* r = find_window(w);
  // 20 % and 4 % of the screen from its corner, 60 % x 45 % of it.
  EXPECT_EQ(r->x, 200);
  EXPECT_EQ(r->y, 32);
  EXPECT_EQ(r->width, 600);
  EXPECT_EQ(r->height, 360);
  EXPECT_TRUE(line_window_write(w, "first   "));
  EXPECT_TRUE(line_window_write(w, "   "));
  // 23 characters wrap into 10 + 10 + 3; the first two lines then go.
  EXPECT_TRUE(line_window_write(w, "abcdefghijKLMNOPQRSTuvw"));
  EXPECT_EQ(line_window_text(w), "abcdefghij\nKLMNOPQRST\nuvw");
  const std::string log = recording_log();
  EXPECT_NE(log.find("line @0 \"first\"\n"), std::string::npos) << log;
  EXPECT_NE(log.find("line @0 \"\"\n"), std::string::npos) << log;
  EXPECT_NE(log.find("line @0 \"uvw\"\n"), std::string::npos) << log;
  EXPECT_FALSE(line_window_write(7, "no such window"));
}

TEST_F(GuiLineWindow, ReadTakesTypedLinesThenFailsOnceClosed) {
  init_gui(recording_backend("type @0 12 abc\ntype @0\n"));
  const int w = line_window_open(LineWindowOptions{});
  std::string line = "x";
  ASSERT_TRUE(line_window_read(w, line));
  EXPECT_EQ(line, "12 abc");
  ASSERT_TRUE(line_window_read(w, line));
  EXPECT_EQ(line, "");
  line = "x";
  EXPECT_FALSE(line_window_read(w, line));
  EXPECT_EQ(line, "");
  EXPECT_FALSE(line_window_read(w, line));
}

}  // namespace
}  // namespace korv::gui
