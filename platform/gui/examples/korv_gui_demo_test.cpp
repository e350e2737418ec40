#include "korv_gui_demo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "korv_gui.h"
#include "korv_test_files.h"

namespace korv::gui_demo {
namespace korv_gui_demo_test {

using korv::test::read_file;

// The scripted run gives the golden log, line for line.
TEST(GuiDemo, ScriptedRunGivesTheGoldenLog) {
  std::ofstream("GuiDemo_input.txt") << "first line\nsecond line\n";
  std::filesystem::remove("GuiDemo_saved.txt");
  const std::string script = read_file(std::string(KORV_TEST_DATA_DIR) + "/demo.script");
  ASSERT_FALSE(script.empty());
  gui::init_gui(gui::recording_backend(script));
  open_demo_window();
  EXPECT_EQ(run_demo_loop(), 0);
  const std::string pane = gui::text_contents(1);
  gui::finish_gui();
  const std::string log = gui::recording_log();
  gui::write_recording_log("GuiDemo_run.log");
  const std::string golden = read_file(std::string(KORV_TEST_DATA_DIR) + "/demo.golden");
  ASSERT_FALSE(golden.empty());
  std::istringstream a(log), b(golden);
  std::string la, lb;
  int n = 0;
  while (true) {
    bool ga = static_cast<bool>(std::getline(a, la));
    bool gb = static_cast<bool>(std::getline(b, lb));
    ++n;
    if (!ga && !gb) break;
    ASSERT_EQ(la, lb) << "log line " << n;
  }
  // The saved file holds the pane's text at the time of saving, which ended
  // with the lines read from the input file; later lines are not in it.
  const std::string saved = read_file("GuiDemo_saved.txt");
  ASSERT_GT(saved.size(), 25u);
  EXPECT_EQ(saved.substr(saved.size() - 25), "first line\r\nsecond line\r\n");
  EXPECT_EQ(pane.compare(0, saved.size(), saved), 0);
  EXPECT_GT(pane.size(), saved.size());
}

// A script that ends early still ends the program (the close box gets No,
// then no one is left to answer).
TEST(GuiDemo, ScriptEndingEarlyEndsTheLoop) {
  gui::init_gui(gui::recording_backend("menu 301\n"));
  open_demo_window();
  EXPECT_EQ(run_demo_loop(), 1);
  gui::finish_gui();
}

}  // namespace korv_gui_demo_test

}  // namespace korv::gui_demo
