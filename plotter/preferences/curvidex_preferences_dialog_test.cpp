/*
 * Drives the preferences dialog with scripted input and checks the record, the settings file and
 * the recording log. The fixture moves HOME and the current directory into a scratch folder, so
 * settings are written and looked up there. Most tests go through run, which opens a test window,
 * clears the plot mode and serves the dialog until the script presses button 2; the quick view
 * tests do the same by hand because the child window must exist before the dialog opens.
 * Plot_Preferences and Quick_View are shared between tests, so tests set defaults or restore what
 * they changed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "curvidex_plot_state.h"
#include "curvidex_plot_test_window.h"
#include "curvidex_preferences.h"
#include "curvidex_preferences_dialog.h"
#include "curvidex_quick_view.h"
#include "korv_gui.h"
#include "korv_os.h"
#include "korv_test_files.h"
#include "korv_text.h"

namespace curvidex_preferences_dialog_test {

using namespace curvidex;
namespace fs = std::filesystem;
namespace gui = korv::gui;

// The dialog run from a script on the recording backend, HOME and the
// current directory in a scratch folder.
struct Dialog_Session : ::testing::Test {
  fs::path start, dir;
  std::string saved_home;
  gui::ResourceSet set;
  int redraws = 0;
  // The redraw callback is a plain function pointer and cannot capture the fixture, so it reaches
  // the counter through this pointer.
  static Dialog_Session* current;
  void SetUp() override {
    start = fs::current_path();
    // Counts across tests, which gives each one a folder of its own and keeps settings saved by
    // one from being found by another.
    static int made = 0;
    dir = korv::test::scratch_directory("curvidex_preferences" + std::to_string(++made));
    fs::create_directories(dir / ".pvs");
    // The local settings file is searched in the current directory, so this decides what button
    // 1393 finds.
    fs::current_path(dir);
    saved_home = korv::os::get_environment("HOME");
    korv::os::set_environment("HOME", dir.string());
    current = this;
  }
  void TearDown() override {
    // The recording backend is closed before directory and environment go back, so the next test
    // can start its own.
    gui::finish_gui();
    gui::resource_use(gui::ResourceSet{});
    fs::current_path(start);
    korv::os::set_environment("HOME", saved_home);
  }
  void run(const std::string& script) {
    gui::init_gui(gui::recording_backend(script));
    ASSERT_NO_FATAL_FAILURE(curvidex::test::Open_Test_Window(set, CURVIDEX_RES, 800, 500));
    // Without a plot mode the dialog opens on the Environment page, unless a quick view is open.
    Set_Mode_None();
    Preferences_Dialog([] { ++current->redraws; });
  }
  static std::string t(const std::string& s) { return std::string(korv::trimmed(s)); }
};
Dialog_Session* Dialog_Session::current = nullptr;

TEST_F(Dialog_Session, AppliedValuesAreSavedAndReadBackAfterARestart) {
  // Button 1 applies, 1076 saves the global file and 2 leaves. The colour line answers the
  // selection opened by button 1059.
  run("set 1283 Heating run\nselect 1080 2\nset 1088 33\nbutton 1059\ncolour 10 20 30\nset 1234 my-browser --new\n"
      "button 1\nbutton 1076\nbutton 2\n");
  // A copy, because the record is reset and read again further down.
  const Plot_Preferences_Type applied = Plot_Preferences;
  EXPECT_EQ(t(applied.Title_Multi), "Heating run") << gui::recording_log();
  EXPECT_EQ(applied.Title_Position, 2);
  EXPECT_EQ(applied.Title_Size, 33);
  // The three parts pack to 10 + 5120 + 1966080 = 1971210.
  EXPECT_EQ(applied.Frame_Background, 10 + 256 * 20 + 65536 * 30);
  EXPECT_EQ(t(applied.Web_Navigator), "my-browser --new");
  // Apply redraws once; saving and leaving add nothing.
  EXPECT_EQ(redraws, 1);
  ASSERT_TRUE(fs::exists(dir / ".pvs" / "cvdx050.set"));
  // A restart: the defaults, then the file.
  Set_Default_Preferences();
  // Shows that the reset really changed the colour, so the match after reading must come from the
  // file.
  EXPECT_NE(Plot_Preferences.Frame_Background, applied.Frame_Background);
  int status = -1;
  std::string message;
  Read_Preferences_File((dir / ".pvs" / "cvdx050.set").string(), status, message,
                        [](const std::string&) { return true; });
  ASSERT_EQ(status, 0) << message;
  const Plot_Preferences_Type& back = Plot_Preferences;
  EXPECT_EQ(t(back.Title_Multi), "Heating run");
  EXPECT_EQ(back.Title_Position, 2);
  EXPECT_EQ(back.Title_Size, 33);
  EXPECT_EQ(back.Frame_Background, applied.Frame_Background);
  EXPECT_EQ(back.Frame_Foreground, applied.Frame_Foreground);
  EXPECT_EQ(t(back.Web_Navigator), "my-browser --new");
}

TEST_F(Dialog_Session, ExitDropsTypedFieldsAndColours) {
  Set_Default_Preferences();
  const Plot_Preferences_Type before = Plot_Preferences;
  // The script never presses button 1, so neither the title nor the colour reaches the record,
  // although the file is saved.
  run("set 1283 Lost title\nbutton 1060\ncolour 1 2 3\nbutton 1076\nbutton 2\n");
  EXPECT_EQ(t(Plot_Preferences.Title_Multi), t(before.Title_Multi));
  EXPECT_EQ(Plot_Preferences.Frame_Foreground, before.Frame_Foreground);
  // Saving and leaving do not call the redraw.
  EXPECT_EQ(redraws, 0);
  // Saved without Apply: the old colour is in the file.
  int status = -1;
  std::string message;
  Plot_Preferences.Frame_Foreground = 0;
  Read_Preferences_File((dir / ".pvs" / "cvdx050.set").string(), status, message);
  EXPECT_EQ(Plot_Preferences.Frame_Foreground, before.Frame_Foreground);
}

// Apply redraws the open quick view over its zoom, in the colours applied.
TEST_F(Dialog_Session, ApplyRedrawsTheOpenQuickView) {
  Set_Default_Preferences();
  gui::init_gui(gui::recording_backend("button 1\nbutton 2\n"));
  ASSERT_NO_FATAL_FAILURE(curvidex::test::Open_Test_Window(set, CURVIDEX_RES, 800, 500));
  Set_Mode_None();
  Quick_View_Type& q = Quick_View;
  q.qv_window = gui::open_child_window({"Quick View PRF Window", 10, 10, 400, 300, 0});
  q.names = {"a.prf"};
  q.qv_pattern = Diffraction_Pattern{};
  q.qv_pattern.npts = 2;
  q.qv_pattern.x = korv::Array1<float>{10.0f, 20.0f};
  q.qv_pattern.y = korv::Array1<float>{1.0f, 2.0f};
  q.view_xmin = 12.0f, q.view_xmax = 18.0f, q.view_ymin = 0.5f, q.view_ymax = 3.0f;
  // Set to a value other than the zoom's 12, so the check below passes only if the quick view was
  // drawn again.
  q.drawn_xmin = 0.0f;
  const int window = q.qv_window;
  Preferences_Dialog([] { ++current->redraws; });
  // The result is copied before the shared quick view is closed and emptied, which keeps later
  // tests from opening on its page.
  const float drawn = q.drawn_xmin;
  q.qv_window = -1;
  q.names.clear();
  EXPECT_FLOAT_EQ(drawn, 12.0f);
  // The log must also show a bitmap going to the child window, not just the changed limits.
  EXPECT_NE(gui::recording_log().find("bitmap-put window " + std::to_string(window) + " "), std::string::npos)
      << gui::recording_log();
  EXPECT_EQ(redraws, 1);
}

// With the quick view open the dialog opens on its page ("QuickView PRF",
// 113), whatever the mode.
TEST_F(Dialog_Session, TheQuickViewPageComesFirstWhileItIsOpen) {
  Set_Default_Preferences();
  gui::init_gui(gui::recording_backend("button 2\n"));
  ASSERT_NO_FATAL_FAILURE(curvidex::test::Open_Test_Window(set, CURVIDEX_RES, 800, 500));
  Set_Mode_None();
  Quick_View.qv_window = gui::open_child_window({"Quick View PRF Window", 10, 10, 400, 300, 0});
  Preferences_Dialog([] {});
  Quick_View.qv_window = -1;
  const std::string log = gui::recording_log();
  const size_t tab = log.find("tab 1075 ");
  ASSERT_NE(tab, std::string::npos) << log;
  // Takes one line of the log, from the tab's number to the line end, so that words of other
  // controls are not counted.
  const std::string line = log.substr(tab, log.find('\n', tab) - tab);
  // the position of page 113 among the tab's pages
  const size_t pages = line.find("pages ");
  ASSERT_NE(pages, std::string::npos) << line;
  // Skips the six characters of the word and its blank, leaving the list of pages.
  std::istringstream words(line.substr(pages + 6));
  int position = 0, k = 0;
  for (std::string w; words >> w;) {
    ++k;
    // A match at the start of the word is enough, as more text may follow the page number. The
    // position is counted from 1, like the tab's own.
    if (w.rfind("113", 0) == 0) position = k;
  }
  ASSERT_GT(position, 0) << line;
  EXPECT_NE(log.find("on-top " + std::to_string(position) + "\n"), std::string::npos) << log.substr(0, 4000);
}

TEST_F(Dialog_Session, DirectEditsSurviveExit) {
  Set_Default_Preferences();
  // The chooser asks for an existing file, so an empty one is made for it to pick.
  korv::test::write_file((dir / "reader").string(), "");
  // Button 1 is left out on purpose: the box and the chosen program must reach the record without
  // it.
  run("check 1236 0\nbutton 1388\nfile " + (dir / "reader").string() + "\nbutton 2\n");
  EXPECT_FALSE(Plot_Preferences.Use_Internal_Editor) << gui::recording_log();
  EXPECT_EQ(t(Plot_Preferences.PDF_Reader), (dir / "reader").string());
}

TEST_F(Dialog_Session, LoadingAMissingLocalFileChangesNothing) {
  Set_Default_Preferences();
  const int before = Plot_Preferences.Frame_Background;
  // The answer closes the message about the missing file. The load returns there, so the colour
  // stays and no redraw is counted.
  run("button 1393\nanswer ok\nbutton 2\n");
  EXPECT_NE(gui::recording_log().find("ERROR: Local preferences file not found"), std::string::npos);
  EXPECT_EQ(Plot_Preferences.Frame_Background, before);
  EXPECT_EQ(redraws, 0);
}

}  // namespace curvidex_preferences_dialog_test
