// The start of a windowed program: --help, --record and its refusals, no
// display backend, and the log written at the end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "korv_gui.h"
#include "korv_test_files.h"

namespace korv::gui {
namespace korv_gui_program_test {

TEST(GuiProgram, StartAndFinish) {
  EXPECT_EQ(program_start("demo", "demo [FILE]", {"--help"}, nullptr).status, 0);
  EXPECT_EQ(program_start("demo", "demo [FILE]", {"--record", "only.txt"}, nullptr).status, 2);
  EXPECT_EQ(program_start("demo", "demo [FILE]", {"--record", "/nonexistent/script", "log.txt"}, nullptr).status, 2);
  EXPECT_EQ(program_start("demo", "demo [FILE]", {"file.txt"}, nullptr).status, 2);  // no display backend

  test::Scratch_Dir dir("gui_program");
  const std::string script = (dir.path / "script.txt").string(), log = (dir.path / "log.txt").string();
  test::write_file(script, "close\n");
  const ProgramStart s = program_start("demo", "demo [FILE]", {"--record", script, log, "job.pcr", "-x"}, nullptr);
  ASSERT_EQ(s.status, -1);
  EXPECT_EQ(s.args, (std::vector<std::string>{"job.pcr", "-x"}));
  open_main_window({"Demo", -1, -1, 300, 200, 0});
  EXPECT_EQ(program_finish("demo", s, 3), 3);
  EXPECT_NE(test::read_file(log).find("open main 0 \"Demo\""), std::string::npos) << test::read_file(log);
  // A log that cannot be written turns the status into 2.
  ProgramStart bad = program_start("demo", "demo [FILE]", {"--record", script, "/nonexistent/log.txt"}, nullptr);
  ASSERT_EQ(bad.status, -1);
  EXPECT_EQ(program_finish("demo", bad, 0), 2);
}

// Without a display the program says so and ends with status 1 before the
// display backend is started (Qt would abort); QT_QPA_PLATFORM counts as one.
bool display_started = false;
Backend fake_display() {
  display_started = true;
  return recording_backend("");
}

TEST(GuiProgram, NoDisplayEndsWithStatusOne) {
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* old = std::getenv(v);
    saved.emplace_back(v, old != nullptr ? old : "");
    unsetenv(v);
  }
  display_started = false;
  EXPECT_FALSE(display_available());
  EXPECT_EQ(program_start("demo", "demo [FILE]", {"file.txt"}, fake_display).status, 1);
  EXPECT_FALSE(display_started);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  EXPECT_TRUE(display_available());
  const ProgramStart s = program_start("demo", "demo [FILE]", {"file.txt"}, fake_display);
  EXPECT_EQ(s.status, -1);
  EXPECT_TRUE(display_started);
  finish_gui();
  for (const auto& [name, value] : saved) {
    if (value.empty()) unsetenv(name.c_str());
    else setenv(name.c_str(), value.c_str(), 1);
  }
}

}  // namespace korv_gui_program_test
}  // namespace korv::gui
