#include "korv_gui_demo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "korv_gui.h"
#include "korv_test_files.h"
#include "korv_test_programs.h"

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
  std::string log_reason;
  EXPECT_TRUE(gui::write_recording_log("GuiDemo_run.log", log_reason)) << log_reason;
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

// The program itself: its bundled script runs from any folder (the file it
// opens is found beside the script), and without a display it says so and
// ends with status 1 instead of running unseen.
TEST(GuiDemoProgram, BundledScriptFromAnyFolderAndNoDisplay) {
  const korv::test::Scratch_Dir dir("gui demo program");
  const std::string script = std::string(KORV_TEST_DATA_DIR) + "/demo.script";
  korv::test::Program_Run r = korv::test::run_program(KORV_GUI_DEMO_EXE, {"--record", script, "run.log"}, dir.path);
  EXPECT_EQ(r.status, 0) << r.output;
  const std::string log = read_file((dir.path / "run.log").string());
  EXPECT_EQ(log.find("File not found:\\r\\nGuiDemo_input.txt"), std::string::npos) << log;
  EXPECT_NE(log.find("GuiDemo_input.txt\""), std::string::npos) << log;
  EXPECT_NE(log.find("\"second line\\r\\n\""), std::string::npos) << log;
  const std::vector<std::pair<std::string, std::string>> none = {
      {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}};
  r = korv::test::run_program(KORV_GUI_DEMO_EXE, {}, dir.path, none);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("no display (DISPLAY and WAYLAND_DISPLAY are not set)"), std::string::npos) << r.output;
}

}  // namespace korv_gui_demo_test

}  // namespace korv::gui_demo
