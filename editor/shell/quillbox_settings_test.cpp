// The settings file: the file as written, the reading rules of its keys and
// tool lines, the tools' submenu and their starts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "korv_gui.h"
#include "korv_os.h"
#include "quillbox_settings.h"
#include "quillbox_test_session.h"

namespace quillbox {
namespace quillbox_settings_test {

using test::Editor_Scratch;
namespace gui = korv::gui;

TEST(QuillboxSettings, WrittenFileIsTheGoldenTextAndReadsBack) {
  Editor_Scratch s;
  Read_Editor_Settings();
  EXPECT_EQ(Editor_Settings.Refinement_Exe, "pv2k");  // no file: the console program on Unix
  EXPECT_EQ(Settings_File_Name(), (s.dir / "home" / ".pvs" / "quillbox.set").string());
  Editor_Settings.Editor_Command = "nedit -geometry 80x40";
  Editor_Settings.Browser = "firefox";
  Editor_Settings.Tool_Count = 2;
  Editor_Settings.Tools(1) = {0, "Plot", "curvidex -plot"};
  Editor_Settings.Tools(2) = {0, "Cell viewer", "lattiview"};
  std::string reason;
  ASSERT_TRUE(Write_Editor_Settings(reason)) << reason;  // creates $HOME/.pvs
  const std::string golden =
      "! External ASCII Editor for Quillbox\n"
      "  Editor = nedit -geometry 80x40\n"
      " \n"
      "! Executable Pravelin program\n"
      "  Pravelin = pv2k\n"
      " \n"
      "! Browser for Linux version\n"
      "  Browser = firefox\n"
      " \n"
      "! Last Directory Worked\n"
      "  LastDirectory = " + s.dir.string() + "\n"
      " \n"
      "! External Programs\n"
      "  Tools Defined = curvidex -plot Text= Plot\n"
      "  Tools Defined = lattiview Text= Cell viewer\n"
      " \n";
  EXPECT_EQ(s.read("home/.pvs/quillbox.set"), golden);
  EXPECT_FALSE(std::filesystem::exists(s.dir / "home" / ".pvs" / "quillbox.set.tmp"));
  Read_Editor_Settings();
  EXPECT_EQ(Editor_Settings.Editor_Command, "nedit -geometry 80x40");
  EXPECT_EQ(Editor_Settings.Browser, "firefox");
  EXPECT_EQ(Editor_Settings.Last_Directory, s.dir.string());
  ASSERT_EQ(Editor_Settings.Tool_Count, 2);
  EXPECT_EQ(Editor_Settings.Tools(2).Command, "lattiview");
  EXPECT_EQ(Editor_Settings.Tools(2).Menu_Text, "Cell viewer");
}

TEST(QuillboxSettings, KeysAndToolLinesAreReadByTheirRules) {
  Editor_Scratch s;
  const std::string long_command = "/opt/tools/bin/valence-calculator --all";
  s.settings(
      "! comment\n"
      "     Pravelin = wpv2k -x\n"         // blanks before the key
      "  editor = vi\n"                    // another letter case: not the key
      "\tEditor = emacs\n"                 // a tab before the key: not the key
      "  Tools without an equal sign\n"    // skipped
      "  Tools Defined =  symmodes  Text=   Modes of a group  \n"
      "  Tools Defined = " + long_command + "\n"
      "  Tools Text= odd\n"                // its only "=" is the one of "Text="
      "  LastDirectory\n");                // no "=": the whole line
  Read_Editor_Settings();
  EXPECT_EQ(Editor_Settings.Refinement_Exe, "wpv2k -x");
  EXPECT_EQ(Editor_Settings.Editor_Command, "");
  EXPECT_EQ(Editor_Settings.Last_Directory, "LastDirectory");
  ASSERT_EQ(Editor_Settings.Tool_Count, 3);
  EXPECT_EQ(Editor_Settings.Tools(1).Command, "symmodes");
  EXPECT_EQ(Editor_Settings.Tools(1).Menu_Text, "Modes of a group");
  EXPECT_EQ(Editor_Settings.Tools(2).Command, long_command);
  EXPECT_EQ(Editor_Settings.Tools(2).Menu_Text, long_command.substr(0, 20));
  // no text lies between the first "=" and "Text=": no command, the menu text after it
  EXPECT_EQ(Editor_Settings.Tools(3).Command, "");
  EXPECT_EQ(Editor_Settings.Tools(3).Menu_Text, "odd");
  std::string reason;
  ASSERT_TRUE(Write_Editor_Settings(reason)) << reason;
  EXPECT_NE(s.read("home/.pvs/quillbox.set").find("\n  Tools Defined =  Text= odd\n"), std::string::npos);
  EXPECT_EQ(Editor_Settings.Help_Dir, Editor_Settings.Suite_Dir + "/quillbox_htman/");
}

TEST(QuillboxSettings, AnEleventhToolEndsTheReadingAndABlankProgramIsWrittenAsWpv2k) {
  Editor_Scratch s;
  std::string text;
  for (int i = 1; i <= 11; ++i) text += "Tools Defined = tool" + std::to_string(i) + "\n";
  text += "Editor = after the eleventh\n";
  s.settings(text);
  Read_Editor_Settings();
  EXPECT_EQ(Editor_Settings.Tool_Count, 10);
  EXPECT_EQ(Editor_Settings.Tools(10).Command, "tool10");
  EXPECT_EQ(Editor_Settings.Editor_Command, "");
  // An existing file without a "Pravelin" line leaves the program blank.
  EXPECT_EQ(Editor_Settings.Refinement_Exe, "");
  std::string reason;
  ASSERT_TRUE(Write_Editor_Settings(reason)) << reason;
  EXPECT_NE(s.read("home/.pvs/quillbox.set").find("  Pravelin = wpv2k\n"), std::string::npos);
  // A line the writer wrote over 80 characters reads back whole.
  Editor_Settings.Tools(1).Command = std::string(70, 'c');
  Editor_Settings.Tools(1).Menu_Text = "Twenty characters ok";
  ASSERT_TRUE(Write_Editor_Settings(reason)) << reason;
  Read_Editor_Settings();
  EXPECT_EQ(Editor_Settings.Tools(1).Command, std::string(70, 'c'));
  EXPECT_EQ(Editor_Settings.Tools(1).Menu_Text, "Twenty characters ok");
}

TEST(QuillboxSettings, ToolsMenuListsOneThenTheRestBackwardsAndStartsEachByItsNumber) {
  Editor_Scratch s;
  s.settings("Tools Defined = first -a Text= One\nTools Defined = second Text= Two\n"
             "Tools Defined = \"third tool\" x Text= Three\n");
  const std::string log = s.run("menu 40043\nmenu 40146\nmenu 40145\nclose\n", {});
  // The submenu: tool 1 in place of "Empty", then 3, then 2.
  const size_t one = log.find("item 40043 \"One\"");
  const size_t three = log.find("item 40146 \"Three\"");
  const size_t two = log.find("item 40145 \"Two\"");
  ASSERT_NE(one, std::string::npos) << log;
  ASSERT_NE(three, std::string::npos) << log;
  ASSERT_NE(two, std::string::npos) << log;
  const size_t last_menu = log.rfind("menu 0\n", log.find("<< menu 40043"));
  ASSERT_NE(last_menu, std::string::npos);
  const size_t o = log.find("item 40043 \"One\"", last_menu), t3 = log.find("item 40146", last_menu),
               t2 = log.find("item 40145", last_menu);
  EXPECT_LT(o, t3);
  EXPECT_LT(t3, t2);
  ASSERT_EQ(s.starts.size(), 3u);
  EXPECT_EQ(s.starts[0].Args, (std::vector<std::string>{"first", "-a"}));
  EXPECT_EQ(s.starts[1].Args, (std::vector<std::string>{"third tool", "x"}));
  EXPECT_EQ(s.starts[2].Args, (std::vector<std::string>{"second"}));
  for (const Process_Request& r : s.starts) EXPECT_FALSE(r.Wait);
}

// A tool whose command does not start is tried and not reported.
TEST(QuillboxSettings, AToolThatCannotStartIsNotReported) {
  Editor_Scratch s;
  s.start_succeeds = false;
  s.settings("Tools Defined = nosuchtool Text= Missing\n");
  const std::string log = s.run("menu 40043\nclose\n", {});
  ASSERT_EQ(s.starts.size(), 1u);
  EXPECT_EQ(s.starts[0].Args, (std::vector<std::string>{"nosuchtool"}));
  EXPECT_EQ(test::count_of(log, "box "), 0) << log;
  EXPECT_EQ(log.find("could not be started"), std::string::npos) << log;
  // "Empty" without tools does nothing.
  Editor_Scratch s2;
  const std::string log2 = s2.run("menu 40043\nclose\n", {});
  EXPECT_TRUE(s2.starts.empty());
  EXPECT_EQ(test::count_of(log2, "box "), 0) << log2;
}

TEST(QuillboxSettings, ASettingsFileThatIsNoFileIsIgnoredWithOneLine) {
  // a FIFO (whose open would wait for ever), a folder and an endless
  // device: each ends at once with the defaults, one line on standard
  // error, and is left as it was
  namespace fs = std::filesystem;
  struct Case {
    const char* kind;
    const char* reason;
  };
  const Case cases[] = {{"fifo", "a FIFO, not a regular file"},
                        {"folder", "a folder, not a regular file"},
                        {"device", "a device, not a regular file"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Editor_Scratch s;
    const fs::path dir = s.dir / "home" / ".pvs", set = dir / "quillbox.set";
    fs::create_directories(dir);
    const std::string kind = c.kind;
    if (kind == "fifo") {
      ASSERT_EQ(::mkfifo(set.c_str(), 0600), 0);
    }
    if (kind == "folder") fs::create_directory(set);
    if (kind == "device") fs::create_symlink("/dev/zero", set);
    testing::internal::CaptureStderr();
    const auto t0 = std::chrono::steady_clock::now();
    s.run("close\n", {});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_LT(seconds, 5.0);
    EXPECT_EQ(err, "Settings file " + set.string() + " ignored (" + c.reason + "): the defaults are used\n");
    EXPECT_EQ(Editor_Settings.Refinement_Exe, "pv2k");
    std::error_code ec;
    EXPECT_EQ(fs::is_fifo(fs::symlink_status(set, ec)), kind == "fifo");
    EXPECT_EQ(fs::is_directory(set, ec), kind == "folder");
    EXPECT_EQ(fs::is_symlink(fs::symlink_status(set, ec)), kind == "device");
  }
}

// A settings file of any size is a settings file: one of 1.3 MB of comment
// lines is read to its end (its tool is in the menu, its program used) and
// written back in the program's layout at the end.
TEST(QuillboxSettings, ALargeSettingsFileIsReadAndWrittenBack) {
  Editor_Scratch s;
  std::string text;
  while (text.size() < 1300000) text += "! a note of the user's, kept long enough to make the file large\n";
  text += "  Pravelin = my-pv2k\nTools Defined = last-tool -x Text= Last\n";
  s.settings(text);
  testing::internal::CaptureStderr();
  const std::string log = s.run("menu 40043\nclose\n", {});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_NE(log.find("menu-item 0 40043 \"Last\""), std::string::npos) << log;
  ASSERT_EQ(s.starts.size(), 1u);
  EXPECT_EQ(s.starts[0].Args, (std::vector<std::string>{"last-tool", "-x"}));
  const std::string written = s.read("home/.pvs/quillbox.set");
  EXPECT_LT(written.size(), 1000u);
  EXPECT_NE(written.find("  Pravelin = my-pv2k\n"), std::string::npos) << written;
  EXPECT_NE(written.find("  Tools Defined = last-tool -x Text= Last\n"), std::string::npos) << written;
}

}  // namespace quillbox_settings_test
}  // namespace quillbox
