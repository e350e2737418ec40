// Set-up shared by the tests of the preferences pages: HOME in a scratch
// folder, and the dialog run from a script on the recording backend.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "curvidex_plot_state.h"
#include "curvidex_plot_test_window.h"
#include "curvidex_preferences.h"
#include "curvidex_preferences_dialog.h"
#include "korv_gui.h"
#include "korv_gui_recording.h"
#include "korv_os.h"
#include "korv_test_files.h"

namespace curvidex::test {

struct Preferences_Session : ::testing::Test {
  std::filesystem::path dir;
  std::string saved_home;
  korv::gui::ResourceSet set;
  void SetUp() override {
    dir = korv::test::scratch_directory(std::string("curvidex_pref_") +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir / ".pvs");
    saved_home = korv::os::get_environment("HOME");
    korv::os::set_environment("HOME", dir.string());
  }
  void TearDown() override {
    Clear_All_Profiles();
    korv::gui::finish_gui();
    korv::gui::resource_use(korv::gui::ResourceSet{});
    korv::os::set_environment("HOME", saved_home);
  }
  // A restart: the defaults, then the global file the dialog saved; the
  // reader's message, empty when it read the whole file.
  std::string Restart_And_Read() {
    Set_Default_Preferences();
    int status = -1;
    std::string message;
    Read_Preferences_File((dir / ".pvs" / "cvdx050.set").string(), status, message,
                          [](const std::string&) { return true; });
    return status == 0 ? std::string() : "status " + std::to_string(status) + ": " + message;
  }
  // before runs once the window is open and nothing is plotted.
  void run(const std::string& script, void (*before)() = nullptr) {
    korv::gui::init_gui(korv::gui::recording_backend(script));
    ASSERT_NO_FATAL_FAILURE(Open_Test_Window(set, CURVIDEX_RES, 800, 500));
    Set_Mode_None();
    if (before) before();
    Preferences_Dialog(nullptr);
  }
};

}  // namespace curvidex::test
