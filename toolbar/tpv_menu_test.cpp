// The menu commands: the program table, notices, the converter choice,
// Dysnomia, documents and tools.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tpv_menu.h"
#include "tpv_test_session.h"

namespace tpv {
namespace tpv_menu_test {

using test::Toolbar_Scratch;
using V = std::vector<std::string>;

V cat(V a, const V& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const V xterm{"xterm", "-geometry", "140", "-bg", "black", "-fg", "green", "-e"};

TEST(ToolbarMenu, ProgramCommandsStartTheirProgramOnTheWorkingFile) {
  struct Case {
    int command;
    const char* program;
    bool console;
    const char* file;  // the file of code x that the command takes ("" none)
  } cases[] = {
      {40006, "gintegrax", false, "x.red"}, {40007, "extinspect", false, ""}, {40102, "dicvol06", true, "x.dic"},
      {40109, "treor90", true, "x.inp"},    {40118, "propscan", true, "x.sat"}, {40067, "vortaxis", true, "x.klf"},
      {40069, "tabulix", true, "x.klf"},    {40120, "Thermopt", true, "x.klf"}, {40125, "Spinlore", true, ""},
      {40115, "Orbisk", false, ""},         {40103, "quillbox", false, "x.pcr"}, {40053, "layerfault", true, "x.flts"},
      {40133, "Pairdist", true, "x.klf"},   {40101, "gvaltrix", false, "x.klf"}, {40110, "gsymmodes", false, "x.smb"},
      {40113, "gtabulix", false, ""},       {40123, "Spintrans", true, "x.mcif"}, {40124, "rigidconv", true, "x.klf"},
  };
  Toolbar_Scratch s;
  s.gui();
  for (const Case& c : cases) {
    if (c.console)
      s.in_suite(c.program);
    else
      s.on_path(c.program);
  }
  s.code("x");
  for (const char* f : {"x.red", "x.dic", "x.inp", "x.sat", "x.klf", "x.pcr", "x.flts", "x.smb", "x.mcif"}) s.write(f);
  for (int pass = 0; pass < 2; ++pass) {
    for (const Case& c : cases) {
      s.starts.clear();
      Toolbar_Menu_Dispatch(c.command);
      ASSERT_EQ(s.starts.size(), 1u) << c.command;
      V expected = c.console ? xterm : V{};
      expected.push_back(c.console ? s.suite.string() + "/" + c.program : c.program);
      if (pass == 0 && *c.file) expected.push_back(c.file);
      EXPECT_EQ(s.starts[0].args, expected) << c.command << " pass " << pass;
      EXPECT_EQ(s.starts[0].flags, 0);
    }
    // Second pass: no file of the code, so no argument.
    std::filesystem::remove_all(s.work);
    std::filesystem::create_directories(s.work);
    std::filesystem::current_path(s.work);
  }
}

TEST(ToolbarMenu, MissingProgramsNoticesAndChoices) {
  Toolbar_Scratch s;
  s.gui("answer ok\nanswer ok\nanswer ok\nanswer ok\n");
  s.code("x");
  Toolbar_Menu_Dispatch(40101);  // gvaltrix is not built
  Toolbar_Menu_Dispatch(40108);  // classic Curvidex not installed: a notice
  Toolbar_Menu_Dispatch(40119);  // no newer editor build
  EXPECT_TRUE(s.starts.empty());
  const std::string log = s.log();
  EXPECT_NE(log.find("Program gvaltrix not found."), std::string::npos) << log;
  EXPECT_NE(log.find("Sorry, this version of Curvidex does not work with Linux/MacOS!"), std::string::npos);
  EXPECT_NE(log.find("Sorry, this version of Quillbox is not implemented yet!"), std::string::npos);
  // Ciforge takes x.buf before x.cif.
  s.in_suite("Ciforge");
  s.write("x.buf");
  s.write("x.cif");
  Toolbar_Menu_Dispatch(40132);
  ASSERT_EQ(s.starts.size(), 1u);
  EXPECT_EQ(s.starts[0].args.back(), "x.buf");
  // Dysnomia with a code but no x_dys.mem asks nothing and takes no file.
  Settings.Dysnomia = (s.bin / "dysnomia").string();
  s.on_path("dysnomia");
  Toolbar_Menu_Dispatch(40139);
  ASSERT_EQ(s.starts.size(), 2u);
  V expected = xterm;
  expected.push_back((s.bin / "dysnomia").string());
  EXPECT_EQ(s.starts[1].args, expected);
  EXPECT_EQ(test::count_of(s.log(), "Do you want to use parameters"), 0);
}

TEST(ToolbarMenu, DysnomiaWithItsParameterFile) {
  Toolbar_Scratch s;
  s.gui("answer yes\nanswer no\n");
  s.on_path("dysnomia");
  Settings.Dysnomia = "dysnomia";
  s.code("job");
  s.write("job_dys.mem");
  s.write("job_dys.prf");
  Toolbar_Menu_Dispatch(40139);
  Toolbar_Menu_Dispatch(40139);
  ASSERT_EQ(s.starts.size(), 2u);
  V with = xterm;
  with.push_back("dysnomia");
  V without = with;
  with.push_back("job_dys.prf");
  EXPECT_EQ(s.starts[0].args, with);
  EXPECT_EQ(s.starts[1].args, without);
}

TEST(ToolbarMenu, DocumentsToolsAndTheTerminal) {
  Toolbar_Scratch s;
  s.gui("answer ok\n");
  s.on_path("xterm");
  s.on_path("gnome-open");
  Toolbar_Menu_Dispatch(40011);
  Toolbar_Menu_Dispatch(40122);
  ASSERT_EQ(s.starts.size(), 2u);
  EXPECT_EQ(s.starts[0].args, (V{"xterm"}));
  EXPECT_EQ(s.starts[1].args, (V{"gnome-open", s.work.string() + "/"}));
  // A manual that is not bundled.
  Toolbar_Menu_Dispatch(40098);
  EXPECT_EQ(s.output, (V{"File not found: " + s.suite.string() + "/Docs/Pravelin_Manual.pdf"}));
  // A text document goes to the editor as named, bundled or not (Text
  // Files > Treor90; News... > Pravelin).
  Settings.Editor = "gedit";
  s.on_path("gedit");
  Toolbar_Menu_Dispatch(40073);
  Toolbar_Menu_Dispatch(40061);
  ASSERT_EQ(s.starts.size(), 4u);
  EXPECT_EQ(s.starts[2].args, (V{"gedit", s.suite.string() + "/Docs/treor90.inf"}));
  EXPECT_EQ(s.starts[3].args, (V{"gedit", s.suite.string() + "/Docs/pv2k.inf"}));
  Settings.Editor.clear();
  // A bundled help page opens in the help viewer.
  std::filesystem::create_directories(s.suite / "quillbox_htman");
  korv::test::write_file((s.suite / "quillbox_htman" / "index.htm").string(), "<html><body>Help</body></html>\n");
  Toolbar_Menu_Dispatch(40050);
  EXPECT_NE(s.log().find("help "), std::string::npos) << s.log();
  // Tool slots.
  Settings.Tool_Count = 1;
  Settings.Tools[0] = {"Term", "xterm"};
  Toolbar_Menu_Dispatch(40117);
  Toolbar_Menu_Dispatch(40112);  // above the count: nothing
  ASSERT_EQ(s.starts.size(), 5u);
  EXPECT_EQ(s.starts[4].args, (V{"xterm"}));
  // Exit sets the quit flag.
  Toolbar_Menu_Dispatch(40009);
  EXPECT_EQ(State.Quit, 1);
}

// The manuals of the PDF and help menus: those of the platform's road go to
// the kit's help-file viewer (a PDF with the PDF viewer of the settings,
// xdg-open while none is set), the others to the opener (xdg-open, started
// by the toolbar).
TEST(ToolbarMenu, ManualsGoToTheHelpFileViewerOrTheOpener) {
  Toolbar_Scratch s;
  s.gui();
  s.on_path("xdg-open");
  std::filesystem::create_directories(s.suite / "Docs");
  std::filesystem::create_directories(s.suite / "Html");
  for (const char* f : {"Docs/integrax.pdf", "Docs/symmodes.pdf", "Docs/Manual_Lattiview.pdf", "Docs/curvidex.pdf"})
    korv::test::write_file((s.suite / f).string(), "%PDF-1.4\n");
  korv::test::write_file((s.suite / "Html" / "valtrix.html").string(), "<p>v</p>\n");
  struct Case {
    const char* viewer;
    int command;
    const char* file;
    const char* opened_with;  // "start": the toolbar starts xdg-open itself
  };
  const std::vector<Case> cases = {
      {"/opt/pdf tools/pdfview", 40075, "Docs/integrax.pdf", "/opt/pdf tools/pdfview"},
      {"/opt/pdf tools/pdfview", 40091, "Docs/Manual_Lattiview.pdf", "/opt/pdf tools/pdfview"},
      {"", 40095, "Docs/curvidex.pdf", "xdg-open"},
      {"/opt/pdf tools/pdfview", 40077, "Docs/symmodes.pdf", "start"},
      {"/opt/pdf tools/pdfview", 40046, "Html/valtrix.html", "start"},
  };
  for (const Case& c : cases) {
    korv::gui::set_pdf_viewer(c.viewer);
    const std::string path = (s.suite / c.file).string();
    const size_t before = s.log().size();
    s.starts.clear();
    Toolbar_Menu_Dispatch(c.command);
    const std::string log = s.log().substr(before);
    if (std::string(c.opened_with) == "start") {
      ASSERT_EQ(s.starts.size(), 1u) << c.command;
      EXPECT_EQ(s.starts[0].args, (V{"xdg-open", path})) << c.command;
      EXPECT_EQ(log.find("open-with"), std::string::npos) << log;
    } else {
      EXPECT_TRUE(s.starts.empty()) << c.command;
      EXPECT_NE(log.find("open-with " + korv::gui::quoted(c.opened_with) + " " + korv::gui::quoted(path)),
                std::string::npos)
          << c.command << "\n" << log;
    }
  }
  korv::gui::set_pdf_viewer("");
}

// The three web items hand their page to the browser setting, run as its
// words (a program with options, or a quoted path with blanks), no shell
// between; a setting that names a file is that program whole.
// The news pages of the Docs folder that the Help menu hands to the browser
// are installed with the suite.
TEST(ToolbarMenu, NewsPagesAreInstalled) {
  int pages = 0;
  for (const Document_Command& d : Document_Commands()) {
    if (d.path.rfind("Docs/", 0) != 0 || !d.path.ends_with(".htm")) continue;
    ++pages;
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(KORV_SUITE_DIR) / d.path)) << d.path;
  }
  EXPECT_EQ(pages, 2);  // the suite's news and curvidex's
}

TEST(ToolbarMenu, WebItemsOpenTheirPagesInTheBrowser) {
  Toolbar_Scratch s;
  s.gui();
  s.on_path("firefox");
  std::filesystem::create_directories(s.dir / "web tools");
  Toolbar_Scratch::program(s.dir / "web tools", "browse");
  const std::string browse = (s.dir / "web tools" / "browse").string();
  struct Case {
    std::string setting;
    int command;
    V args;  // before the address
  };
  const std::vector<Case> cases = {
      {"firefox --new-window", 40106, {"firefox", "--new-window"}},
      {"firefox", 40016, {"firefox"}},
      {"\"" + browse + "\" -private", 40013, {browse, "-private"}},
      {browse, 40013, {browse}},
      {"firefox $(touch x) ;", 40016, {"firefox", "$(touch", "x)", ";"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    Settings.Browser = c.setting;
    s.starts.clear();
    Toolbar_Menu_Dispatch(c.command);
    ASSERT_EQ(s.starts.size(), 1u) << s.log();
    const std::string address = Web_Address(c.command);
    EXPECT_EQ(address.rfind("https://", 0), 0u);
    EXPECT_EQ(s.starts[0].args, cat(c.args, {address}));
  }
  // The three pages differ; with no browser set nothing starts.
  EXPECT_NE(Web_Address(40106), Web_Address(40016));
  EXPECT_NE(Web_Address(40016), Web_Address(40013));
  Settings.Browser.clear();
  s.starts.clear();
  Toolbar_Menu_Dispatch(40016);
  EXPECT_TRUE(s.starts.empty());
}

TEST(ToolbarShell, EditorWindowCloseOnlyClosesItAndExitNeedsNoQuestion) {
  Toolbar_Scratch s;
  s.write("x.pcr", "COMM x\n");
  int status = -1;
  const std::string log =
      s.run("menu 40003\nclose @1\nmenu 40003\nclose\nanswer no\nhover 40005\nmenu 40009\n", {"x.pcr"}, &status);
  EXPECT_EQ(status, 0);
  // The editor window opened twice: the first was closed by its close box.
  EXPECT_EQ(test::count_of(log, "\"Pravelin Suite Editor\""), 2) << log;
  EXPECT_EQ(test::count_of(log, "Do you really want to quit the Pravelin Suite toolbar ?"), 1) << log;
  EXPECT_NE(log.find("tip @0 40005 \"Search Input Files\""), std::string::npos) << log;
  EXPECT_NE(s.settings_text().find("  LastDirectory = " + s.work.string() + "\n"), std::string::npos);
}

TEST(ToolbarMenu, EditResultsListsTheFilesOfTheCode) {
  Toolbar_Scratch s;
  for (const char* f : {"x.pcr", "x.out", "x_1.prf", "y.out"}) s.write(f);
  s.on_path("gedit");
  Settings.Editor = "gedit";
  s.gui("file " + (s.work / "x_1.prf").string() + "\n");
  Toolbar_Menu_Dispatch(40136);  // no code: nothing
  EXPECT_TRUE(s.starts.empty());
  s.code("x");
  Toolbar_Menu_Dispatch(40136);
  ASSERT_EQ(s.starts.size(), 1u);
  EXPECT_EQ(s.starts[0].args, (V{"gedit", (s.work / "x_1.prf").string()}));
  const std::vector<korv::gui::FileFilter> f = korv::gui::parse_filter("Results Files|x*.*|");
  ASSERT_EQ(f.size(), 1u);
  int listed = 0;
  for (const char* name : {"x.pcr", "x.out", "x_1.prf", "y.out"})
    listed += korv::os::wildcard_match(name, f[0].patterns[0]);
  EXPECT_EQ(listed, 3);
  EXPECT_NE(s.log().find("x*.*"), std::string::npos) << s.log();
}

TEST(ToolbarShell, ChoosingAWorkingDirectoryKeepsTheCode) {
  Toolbar_Scratch s;
  std::filesystem::create_directories(s.dir / "other");
  korv::test::write_file((s.dir / "other" / "a.cif").string(), "x\n");
  s.gui("dir " + (s.dir / "other").string() + "\n");
  s.code("x");
  Toolbar_Menu_Dispatch(40043);
  EXPECT_EQ(korv::os::current_directory(), (s.dir / "other").string());
  EXPECT_EQ(State.Working_Dir, (s.dir / "other").string() + "/");
  EXPECT_EQ(State.File_Code, "x");
  EXPECT_TRUE(korv::gui::find_menu_item(40034)->enabled);
  EXPECT_NE(s.settings_text().find("  LastDirectory = " + (s.dir / "other").string() + "\n"), std::string::npos);
}

// The File menu holds its two items, the five file-type submenus and Exit,
// with no separator among them; separators stand between the top-level
// entries.
TEST(ToolbarMenu, FileMenuHoldsItsEntriesWithoutSeparators) {
  Toolbar_Scratch s;
  s.gui();
  std::istringstream in(s.log());
  V file, top;
  bool inside = false;
  for (std::string l; std::getline(in, l);) {
    if (l.rfind("menu 0", 0) == 0) inside = true;
    if (!inside) continue;
    if (l.rfind("  ", 0) == 0 && l.rfind("   ", 0) != 0) top.push_back(l.substr(2));
    if (top.size() == 1 && l.rfind("    ", 0) == 0 && l.rfind("     ", 0) != 0) file.push_back(l.substr(4));
    if (top.size() > 2 && l.rfind("  ", 0) != 0) break;
  }
  EXPECT_EQ(file, (V{"item 40043 \"Select Working Directory...\"", "item 40055 \"Remove current selected file from TB\"",
                     "popup \"Input Control Files of PVS\"", "popup \"Input Data/Intensity Files\"",
                     "popup \"Ouput Files of PVS\"", "popup \"Information/tpcr/Correction/IRF Files\"",
                     "popup \"Reflections Files\"", "item 40009 \"&Exit\""}));
  ASSERT_GE(top.size(), 3u);
  EXPECT_EQ(top[0], "popup \"&File\"");
  EXPECT_EQ(top[1], "separator");
  EXPECT_EQ(top[2], "popup \"Programs\"");
}

}  // namespace tpv_menu_test
}  // namespace tpv
