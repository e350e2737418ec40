// The settings file: its layout as written, the reader's rules, the write
// through a temporary file, and the settings dialog's tool slots.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include "korv_gui.h"
#include "korv_io_replace.h"
#include "tpv_settings.h"
#include "tpv_test_session.h"

namespace tpv {
namespace tpv_settings_test {

using test::Toolbar_Scratch;

std::string golden(const std::string& name, const std::string& dir) {
  std::string t = korv::test::read_file(std::string(TPV_TESTDATA) + "/" + name);
  const size_t at = t.find("@DIR@");
  if (at != std::string::npos) t.replace(at, 5, dir);
  return t;
}

TEST(ToolbarSettingsFile, DefaultsAndOneSwitchAreWrittenInTheFileLayout) {
  Toolbar_Scratch s;
  ASSERT_TRUE(Write_Toolbar_Settings(" "));
  EXPECT_EQ(s.settings_text(), golden("tpv_defaults.set", s.work.string()));
  // A file holding r_lvs alone turns on that switch only; written back, its
  // line stands between the header and the first one-blank line.
  s.settings("r_lvs\n");
  Read_Toolbar_Settings();
  EXPECT_TRUE(Settings.r_lvs);
  EXPECT_FALSE(Settings.r_fourier || Settings.r_c2006 || Settings.r_cvd || Settings.r_vesta || Settings.r_pv2k);
  EXPECT_EQ(Settings.Refinement_Program, "wpv2k");
  ASSERT_TRUE(Write_Toolbar_Settings(" "));
  std::string expected = golden("tpv_defaults.set", s.work.string());
  expected.insert(expected.find('\n') + 1, "r_lvs         !Run Lattiview after Pravelin\n");
  EXPECT_EQ(s.settings_text(), expected);
}

TEST(ToolbarSettingsFile, ReaderRulesAndTheToolsLayout) {
  Toolbar_Scratch s;
  std::filesystem::create_directories(s.dir / "last");
  s.settings("! comment\n"
             "r_pv2k\n"
             "   r_c2006 anything\n"
             "r_lvs\n"
             "editor = /usr/bin/lowercase-key-is-no-key\n"
             "  Editor =   /opt/ed/ed -n  \n"
             "  VESTA = /opt/VESTA/VESTA\n"
             "  Browser = \n"
             "  Behaviour = onTop\n"
             "  Prefix = xterm -e\n"
             "  Prefix = \n"
             "  Tools without an equals sign\n"
             "  Tools Defined = /usr/bin/gnuplot  Text= Gnu Plot\n"
             "  Tools Defined = /opt/my tools/viewer Text= Viewer\n"
             "  Tools Defined = /usr/bin/a-very-long-program-name-here\n"
             "  Tools Defined = /usr/bin/fourth Text= Fourth\n"
             "  LastDirectory = " + (s.dir / "last").string() + "\n");
  Read_Toolbar_Settings();
  EXPECT_EQ(Settings.Editor, "/opt/ed/ed -n");
  EXPECT_EQ(Settings.Browser, "firefox");  // an empty Browser keeps the default
  EXPECT_EQ(Settings.Prefix, "xterm -e");  // as does an empty Prefix
  EXPECT_EQ(Settings.Behaviour, "onTop");
  EXPECT_EQ(Settings.Refinement_Program, "pv2k");
  ASSERT_EQ(Settings.Tool_Count, 3);  // the fourth line is ignored, the one without "=" skipped
  EXPECT_EQ(Settings.Tools[0].Path, "/usr/bin/gnuplot");
  EXPECT_EQ(Settings.Tools[0].Label, "Gnu Plot");
  EXPECT_EQ(Settings.Tools[1].Path, "/opt/my tools/viewer");
  EXPECT_EQ(Settings.Tools[2].Path, "/usr/bin/a-very-long-program-name-here");
  EXPECT_EQ(Settings.Tools[2].Label, "/usr/bin/a-very-long");  // 20 characters
  // The last directory got its separator and became the working directory.
  EXPECT_EQ(Settings.LastDirectory, (s.dir / "last").string() + "/");
  EXPECT_EQ(State.Working_Dir, (s.dir / "last").string() + "/");
  EXPECT_EQ(korv::os::current_directory(), (s.dir / "last").string());
  // An empty Editor line clears an editor.
  Apply_Settings_Text("  Editor = \n");
  EXPECT_EQ(Settings.Editor, "");
  Settings.Editor = "/opt/ed/ed -n";
  Settings.Tool_Count = 2;
  std::filesystem::current_path(s.work);
  ASSERT_TRUE(Write_Toolbar_Settings(" "));
  EXPECT_EQ(s.settings_text(), golden("tpv_tools.set", s.work.string()));
}

// A tools line: the path between the first "=" and "Text=", the label
// after "Text="; without "Text=" both are the value.
TEST(ToolbarSettingsFile, ToolLinesByTheirEqualsSignAndText) {
  const struct {
    const char* line;
    const char* path;
    const char* label;
  } cases[] = {{"  Tools Defined = /usr/bin/gv Text= Ghost View", "/usr/bin/gv", "Ghost View"},
               {"  Tools Text= Ghost View", "", "Ghost View"},
               {"  Tools Defined =  Text= Plot", "", "Plot"},
               {"  Tools Defined = /usr/bin/gv", "/usr/bin/gv", "/usr/bin/gv"},
               {"  Tools Defined = a=b Text= c=d", "a=b", "c=d"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Toolbar_Scratch s;
    Apply_Settings_Text(std::string(c.line) + "\n");
    ASSERT_EQ(Settings.Tool_Count, 1);
    EXPECT_EQ(trim(Settings.Tools[0].Path), c.path);
    EXPECT_EQ(trim(Settings.Tools[0].Label), c.label);
  }
}

TEST(ToolbarSettingsFile, IsReplacedWholeSoThatAReaderNeverSeesHalfAFile) {
  Toolbar_Scratch s;
  s.settings("  LastDirectory = /old/place\n");
  std::ifstream reader(s.home / ".pvs" / "tpv.set");  // another program reading it
  ASSERT_TRUE(Write_Toolbar_Settings(" "));
  std::stringstream seen;
  seen << reader.rdbuf();
  EXPECT_EQ(seen.str(), "  LastDirectory = /old/place\n");
  EXPECT_NE(s.settings_text().find("  LastDirectory = " + s.work.string() + "\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(s.home / ".pvs" / "tpv.set.tmp"));
}

// On a full disk the old settings stay, and a box says why.
TEST(ToolbarSettingsFile, AFailedWriteKeepsTheOldFileAndSaysWhy) {
  Toolbar_Scratch s;
  const std::string old = "! the user's note\n  LastDirectory = /old/place\n";
  s.settings(old);
  s.gui("");
  korv::io::set_write_fault(5);
  EXPECT_FALSE(Write_Toolbar_Settings(" "));
  korv::io::set_write_fault(-1);
  EXPECT_EQ(s.settings_text(), old);
  const std::string path = (s.home / ".pvs" / "tpv.set").string();
  EXPECT_NE(s.log().find("The preferences were not saved: cannot write " + path), std::string::npos) << s.log();
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(s.home / ".pvs")) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
}

// A settings file is read line by line and written back whatever its size;
// only what is no regular file is ignored and left as it is.
TEST(ToolbarSettingsFile, AnyRegularFileIsReadAndReplacedANamedPipeIsLeft) {
  const std::string padding(1200, 'x');
  std::string big = "r_lvs\n  Editor = myed\n";
  while (big.size() <= (size_t{1} << 20) + 4096) big += "! " + padding + "\n";
  big += "  VESTA = /opt/v/VESTA\n";
  const struct {
    const char* name;
    std::string text;
    bool fifo;
  } cases[] = {{"small file", "r_lvs\n  Editor = myed\n  VESTA = /opt/v/VESTA\n", false},
               {"file of more than 1 MiB", big, false},
               {"named pipe", "", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Toolbar_Scratch s;
    const std::filesystem::path file = s.home / ".pvs" / "tpv.set";
    if (c.fifo) {
      std::filesystem::create_directories(file.parent_path());
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    } else {
      s.settings(c.text);
    }
    Read_Toolbar_Settings();
    EXPECT_EQ(Settings.r_lvs, !c.fifo);
    EXPECT_EQ(Settings.Editor, c.fifo ? Toolbar_Settings{}.Editor : "myed");
    EXPECT_EQ(Settings.VESTA, c.fifo ? Toolbar_Settings{}.VESTA : "/opt/v/VESTA");
    s.gui("");
    EXPECT_EQ(Write_Toolbar_Settings(" "), !c.fifo) << s.log();
    if (c.fifo) {
      EXPECT_TRUE(std::filesystem::is_fifo(file));
      EXPECT_NE(s.log().find("The preferences were not saved: cannot write " + file.string()), std::string::npos);
    } else {
      const std::string text = s.settings_text();
      EXPECT_EQ(text.rfind("! Behaviour of programs after running Pravelin from the Toolbar\nr_lvs ", 0), 0u);
      EXPECT_NE(text.find("  Editor = myed\n"), std::string::npos);
      EXPECT_NE(text.find("  VESTA = /opt/v/VESTA\n"), std::string::npos);
      EXPECT_EQ(text.find(padding), std::string::npos);
    }
  }
}

TEST(ToolbarSettingsDialog, ToolSlotsCloseUpAndSaveConfirms) {
  Toolbar_Scratch s;
  s.gui("button 1040\nfile /usr/bin/vi\nset 1020 /usr/bin/xterm\nset 1023 Terminal\ncheck 1029 1\ncheck 1030 1\nbutton 1033\n"
        "answer ok\nbutton 1\n");
  Toolbar_Settings_Dialog();
  EXPECT_EQ(Settings.Editor, "/usr/bin/vi");
  EXPECT_NE(s.log().find("title=\"Select editor program\" filter=\"Programs files|*.exe;*|\""), std::string::npos)
      << s.log();
  ASSERT_EQ(Settings.Tool_Count, 1);
  EXPECT_EQ(Settings.Tools[0].Path, "/usr/bin/xterm");
  EXPECT_EQ(Settings.Tools[0].Label, "Terminal");
  EXPECT_TRUE(Settings.r_lvs);
  EXPECT_EQ(Settings.Refinement_Program, "pv2k");
  const korv::gui::MenuItem* one = korv::gui::find_menu_item(40117);
  const korv::gui::MenuItem* two = korv::gui::find_menu_item(40112);
  ASSERT_TRUE(one && two);
  EXPECT_EQ(one->text, "Terminal");
  EXPECT_TRUE(one->enabled);
  EXPECT_EQ(two->text, "---- Not Defined ----");
  EXPECT_FALSE(two->enabled);
  const std::string log = s.log();
  // the popup holding them usable with one tool, greyed with none
  const korv::gui::MenuItem* popup = korv::gui::find_menu_item(40044);
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->text, "External Programs");
  EXPECT_TRUE(popup->enabled);
  Settings.Tool_Count = 0;
  Set_Tool_Menu_Items();
  EXPECT_FALSE(korv::gui::find_menu_item(40044)->enabled);
  EXPECT_NE(log.find(" Preferences have been saved in " + (s.home / ".pvs" / "tpv.set").string() + " setting file"),
            std::string::npos)
      << log;
  EXPECT_NE(s.settings_text().find("  Tools Defined = /usr/bin/xterm Text= Terminal\n"), std::string::npos);
}

// A browse button starts its file dialog from the setting's value, not
// from what was typed into the field since the dialog opened.
TEST(ToolbarSettingsDialog, BrowsingStartsFromTheSetting) {
  Toolbar_Scratch s;
  Settings.Editor = "/usr/bin/ed";
  Settings.Tool_Count = 1;
  Settings.Tools[0].Path = "/usr/bin/gv";
  Settings.Tools[0].Label = "Viewer";
  s.gui("set 1014 /opt/typed/editor\nbutton 1040\nanswer cancel\n"
        "set 1005 /opt/typed/tool\nbutton 1034\nanswer cancel\nbutton 2\n");
  Toolbar_Settings_Dialog();
  const std::string log = s.log();
  for (const auto& [title, start] : {std::pair{"Select editor program", "/usr/bin/ed"},
                                     std::pair{"Select external program #1", "/usr/bin/gv"}}) {
    const size_t at = log.find(std::string("title=\"") + title + "\"");
    ASSERT_NE(at, std::string::npos) << log;
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(line.find(std::string("start=\"") + start + "\""), std::string::npos) << line;
  }
  EXPECT_EQ(Settings.Editor, "/usr/bin/ed") << "cancelled: nothing taken";
  EXPECT_EQ(Settings.Tools[0].Path, "/usr/bin/gv");
}

// The PDF viewer of the settings file, and the one typed in the dialog, is
// the kit's: a help page's link to a PDF document of its folder starts it
// on the document.  A blank one hands nothing over.
TEST(ToolbarSettingsDialog, PdfViewerIsHandedToTheKit) {
  Toolbar_Scratch s;
  korv::gui::set_pdf_viewer("");
  std::filesystem::create_directories(s.home / ".pvs");
  std::ofstream(s.home / ".pvs" / "tpv.set") << "! PDF Viewer program\n  PDFViewer = /usr/bin/okular\n\n";
  std::ofstream(s.suite / "guide.pdf") << "%PDF-1.4\n";
  std::ofstream(s.suite / "index.htm") << "<a href=\"guide.pdf\">Guide</a>\n";
  s.gui("set 1001 /usr/bin/evince\nbutton 1\n");
  Read_Toolbar_Settings();
  EXPECT_EQ(korv::gui::pdf_viewer(), "/usr/bin/okular");
  const int help = korv::gui::help_show((s.suite / "index.htm").string());
  ASSERT_GT(help, 0);
  EXPECT_TRUE(korv::gui::help_follow(help, "guide.pdf"));
  EXPECT_NE(s.log().find("open-with \"/usr/bin/okular\" \"" + (s.suite / "guide.pdf").string() + "\""),
            std::string::npos)
      << s.log();
  korv::gui::close_child_window(help);
  Toolbar_Settings_Dialog();
  EXPECT_EQ(korv::gui::pdf_viewer(), "/usr/bin/evince");
  korv::gui::set_pdf_viewer("");
  std::ofstream(s.home / ".pvs" / "tpv.set") << "! PDF Viewer program\n  PDFViewer = \n\n";
  Read_Toolbar_Settings();
  EXPECT_EQ(korv::gui::pdf_viewer(), "");
}

}  // namespace tpv_settings_test
}  // namespace tpv
