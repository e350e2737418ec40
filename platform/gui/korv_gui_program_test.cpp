// The start of a windowed program: --help, --record and its refusals, no
// display backend, and the log written at the end.
#include <gtest/gtest.h>

#include <string>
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

}  // namespace korv_gui_program_test
}  // namespace korv::gui
