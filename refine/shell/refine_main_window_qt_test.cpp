// The windowed program on the Qt backend (run under a virtual X server or
// Qt's off-screen platform): the window's share of the screen from
// pravelin.dim, a command-line run into the text pane, and the editor's
// argument list.  Each test with its own HOME.
#include "refine_main_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "korv_gui.h"
#include "korv_gui_qt.h"
#include "korv_os.h"
#include "korv_test_files.h"
#include "refine_shell_state.h"

// On an X display the system's D-Bus library keeps a buffer to the end of
// the process, and the font configuration the text pane's font loads keeps
// its patterns; LeakSanitizer (sanitizer builds) is told to ignore both.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libfontconfig.so\n"; }

namespace {

using namespace refine;
namespace fs = std::filesystem;
namespace gui = korv::gui;

TEST(GuiQt, Wpv2kWindowTakesTheShortenFractionOfTheScreen) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const fs::path home = fs::current_path() / "qt_shorten_home";
  fs::create_directories(home);
  korv::test::write_file((home / "pravelin.dim").string(), "shorten = 0.9\n");
  const std::string saved = korv::os::get_environment("HOME");
  korv::os::set_environment("HOME", home.string());
  gui::init_gui(gui::qt_backend());
  gui::Message close;
  close.kind = gui::MessageKind::CloseRequest;
  gui::post_message(close);
  EXPECT_EQ(Main_Window_Program({}, Stub_Run_Stages()), 0);
  const gui::ScreenSize screen = gui::screen_size();
  const gui::WindowRecord* w = gui::find_window(0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->width, static_cast<int>(std::lround(screen.width * 0.9)));
  EXPECT_EQ(w->height, static_cast<int>(std::lround(screen.height * 0.9)));
  gui::finish_gui();
  korv::os::set_environment("HOME", saved);
}

TEST(GuiQt, Wpv2kRunsACommandLineJobAndStartsTheEditorWithAnArgumentList) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const fs::path dir = fs::current_path() / "qt_run";
  fs::remove_all(dir);
  fs::create_directories(dir / "home");
  const fs::path start = fs::current_path();
  fs::current_path(dir);
  const std::string saved = korv::os::get_environment("HOME");
  korv::os::set_environment("HOME", (dir / "home").string());
  korv::test::write_file("my job.pcr", "COMM qt job\n");
  korv::test::write_file("my job.dat", "1\n");
  std::vector<std::vector<std::string>> started;
  gui::init_gui(gui::qt_backend());
  gui::Message m;
  m.kind = gui::MessageKind::Command;
  m.value1 = Menu_Edit_Pcr;
  gui::post_message(m);
  m.value1 = Menu_Exit;
  gui::post_message(m);
  EXPECT_EQ(Main_Window_Program({"my job"}, Stub_Run_Stages(),
                                [&](const std::vector<std::string>& a) {
                                  started.push_back(a);
                                  korv::os::ProcessResult r;
                                  r.started = true;
                                  return r;
                                }),
            0);
  const std::string pane = gui::text_contents(Text_Pane);
  gui::finish_gui();
  EXPECT_NE(pane.find(" => Reading control file *.PCR ..."), std::string::npos);
  EXPECT_NE(pane.find(" => END   Date:"), std::string::npos);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], (std::vector<std::string>{"quillbox", "my job.pcr"}));
  EXPECT_EQ(korv::test::read_file((dir / "home" / ".pravelin_dir").string()), dir.string() + "/\nmy job\n");
  korv::os::set_environment("HOME", saved);
  fs::current_path(start);
  Text_Pane = Plot_Pane = -1;
}

}  // namespace
