// The start of a windowed program: --help, --record and its refusals, no
// display backend, and the log written at the end.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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
  // ... and the message names the log and why (here a folder of its name).
  const std::string folder = (dir.path / "log folder").string();
  std::filesystem::create_directory(folder);
  ProgramStart onto_folder = program_start("demo", "demo [FILE]", {"--record", script, folder}, nullptr);
  ASSERT_EQ(onto_folder.status, -1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(program_finish("demo", onto_folder, 0), 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "demo: cannot write " + folder + ": it is a folder\n");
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

// A display that is named but does not answer is no display: an X number
// no server listens on, then the same number with a socket of ours listening
// in the abstract space where an X server listens.
TEST(GuiProgram, ANamedDisplayMustAnswer) {
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* old = std::getenv(v);
    saved.emplace_back(v, old != nullptr ? old : "");
    unsetenv(v);
  }
  // A display number no one uses.
  int number = 4000 + static_cast<int>(::getpid() % 1000);
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
  const std::string name = ":" + std::to_string(number);
  setenv("DISPLAY", name.c_str(), 1);
  EXPECT_FALSE(display_available());
  EXPECT_EQ(display_problem(), "DISPLAY=" + name + " does not answer");
  EXPECT_EQ(program_start("demo", "demo", {}, fake_display).status, 1);
  setenv("DISPLAY", "no-colon", 1);
  EXPECT_FALSE(display_available());
  // Listening where the X server of that number would.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
  std::memcpy(a.sun_path + 1, path.data(), path.size());
  const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&a), length), 0);
  ASSERT_EQ(::listen(fd, 4), 0);
  setenv("DISPLAY", (name + ".0").c_str(), 1);
  EXPECT_TRUE(display_available()) << display_problem();
  ::close(fd);
  for (const auto& [n, value] : saved) {
    if (value.empty()) unsetenv(n.c_str());
    else setenv(n.c_str(), value.c_str(), 1);
  }
}

}  // namespace korv_gui_program_test
}  // namespace korv::gui
