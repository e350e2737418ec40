// The working file: the command line, the file-type items' enabled state,
// the directory text of the status bar, the date, and the selections.
#include <gtest/gtest.h>

#include "tpv_files.h"
#include "tpv_test_session.h"

namespace tpv {
namespace tpv_files_test {

using test::Toolbar_Scratch;

// Each case hands Read_Toolbar_Command_Line one argument list and compares the directory, name,
// code and type left in State. The expected directory ends in "/" in every case, also when no file
// is taken.
TEST(ToolbarCommandLine, TakesDirectoryNameCodeAndType) {
  Toolbar_Scratch s;
  // The folder name holds a dot and a blank on purpose: a split over the whole path would find the
  // dot of "run.v2 b" and give a wrong code for lamno3.
  std::filesystem::create_directories(s.dir / "w" / "run.v2 b");
  const std::string w = (s.dir / "w").string() + "/";
  struct Case {
    std::vector<std::string> args;
    std::string dir, name, code, type;
  } cases[] = {
      // The command line splits at the first dot: y.b.pcr is the code y of type b.pcr.
      {{w + "y.b.pcr"}, w, "y.b.pcr", "y", "b.pcr"},
      {{"x.PCR"}, s.work.string() + "/", "x.PCR", "x", "PCR"},
      {{"x.pcr", "ignored"}, s.work.string() + "/", "x.pcr", "x", "pcr"},
      {{"job.xrdmlx"}, s.work.string() + "/", "job.xrdmlx", "job", "xrdml"},
      {{"README"}, s.work.string() + "/", "README", "README", ""},
      // Dots and blanks of the folder are the folder's.
      {{w + "run.v2 b/lamno3"}, w + "run.v2 b/", "lamno3", "lamno3", ""},
      {{"a", "b", "c"}, s.work.string() + "/", "", "", ""},
      {{}, s.work.string() + "/", "", "", ""},
  };
  for (const Case& c : cases) {
    // Reading an argument with a directory changes the current one, so each case starts again from
    // the work directory. Otherwise "x.PCR" would be looked at from the folder w of the case
    // before.
    std::filesystem::current_path(s.work);
    Read_Toolbar_Command_Line(c.args);
    EXPECT_EQ(State.Working_Dir, c.dir) << test::joined(c.args);
    EXPECT_EQ(State.File_Name, c.name) << test::joined(c.args);
    EXPECT_EQ(State.File_Code, c.code) << test::joined(c.args);
    EXPECT_EQ(State.File_Type, c.type) << test::joined(c.args);
  }
  // The directory of the argument became the current one.
  Read_Toolbar_Command_Line({w + "y.b.pcr"});
  // current_directory gives no closing "/", Working_Dir has one; the separator is added to compare
  // the two.
  EXPECT_EQ(korv::os::current_directory() + "/", w);
}

// Upper-casing touches the type only: "run.xrdml" gives run and XRDML. The cut to five characters
// turns abcdefg into ABCDE.
TEST(ToolbarCommandLine, SelectionsSplitAtTheirDotAndUpperCaseTheType) {
  struct Case {
    const char* name;
    Split_At at;
    const char *code, *type;
  } cases[] = {
      {"a.b.cif", Split_At::First_Dot, "a", "B.CIF"},
      {"a.b.cif", Split_At::Last_Dot, "a.b", "CIF"},
      {"run.xrdml", Split_At::First_Dot, "run", "XRDML"},
      {"data.abcdefg", Split_At::Last_Dot, "data", "ABCDE"},
      {"README", Split_At::First_Dot, "README", ""},
      {"README", Split_At::Last_Dot, "README", ""},
  };
  for (const Case& c : cases) {
    std::string code, type;
    Split_File_Name(c.name, c.at, true, code, type);
    EXPECT_EQ(code, c.code) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
  }
}

TEST(ToolbarStatus, LongDirectoriesAreShortenedAndTheDateHasFourDigitYears) {
  // 1 + 73 + 1 = 75 characters, the longest directory still shown whole.
  const std::string d75 = "/" + std::string(73, 'a') + "/";
  EXPECT_EQ(Short_Directory_Text(d75), d75);
  const std::string d76 = "/abcd" + std::string(68, 'x') + "yz/";  // 76 characters
  ASSERT_EQ(d76.size(), 76u);
  const std::string shown = Short_Directory_Text(d76);
  EXPECT_EQ(shown.size(), 75u);
  // 5 + 3 + 67 = 75 characters. The tail starts at index 76 - 67 = 9, so the four characters at
  // indexes 5 to 8 give way to the three dots.
  EXPECT_EQ(shown, "/abcd..." + d76.substr(76 - 67));
  EXPECT_EQ(Status_Date_Text(3, 7, 2017), "03/07/2017");
  EXPECT_EQ(Status_Date_Text(28, 12, 2026), "28/12/2026");
}

// Builds a listing from bare names and gives the commands of the items it enables, in table order
// and not in numeric order.
std::vector<int> enabled_commands(const std::vector<std::string>& names) {
  std::vector<korv::os::DirEntry> listing;
  for (const std::string& n : names) listing.push_back({n, false, 0});
  const std::vector<bool> on = File_Type_States(listing);
  std::vector<int> c;
  // Flag i belongs to item i of File_Type_Items(); the two are matched by position alone.
  for (size_t i = 0; i < on.size(); ++i)
    if (on[i]) c.push_back(File_Type_Items()[i].command);
  return c;
}

TEST(ToolbarFileTypes, ItemsFollowTheFilesOfTheDirectory) {
  EXPECT_EQ(File_Type_Items().size(), 37u);
  EXPECT_TRUE(enabled_commands({}).empty());
  // run.xy alone leaves the XY/XYS item off, though its dialog lists it.
  EXPECT_TRUE(enabled_commands({"run.xy"}).empty());
  EXPECT_TRUE(enabled_commands({"a.kup"}).empty());
  EXPECT_EQ(enabled_commands({"a.kup", "b.sup"}), std::vector<int>{40066});
  // Three items come on for five names, and 40059 stands before 40034 because the table has them
  // so. The bare name "xys" has no dot and is no file of that type.
  EXPECT_EQ(enabled_commands({"job.pcr", "job.xys", "job.PRF", "x.y.cif", "xys"}),
            (std::vector<int>{40018, 40059, 40034}));
}

TEST(ToolbarFileTypes, OneRefreshSetsAllItemsOnTheMenu) {
  Toolbar_Scratch s;
  s.gui();
  s.write("job.pcr");
  s.write("job.sup");
  s.write("run.xy");
  Set_File_Type_Menu_States();
  int enabled = 0;
  for (const File_Type_Item& f : File_Type_Items()) {
    const korv::gui::MenuItem* m = korv::gui::find_menu_item(f.command);
    ASSERT_NE(m, nullptr) << f.command;
    // The flag counts as 0 or 1, so the sum is the number of enabled items: job.pcr gives 40018,
    // job.sup gives 40066, and run.xy gives none.
    enabled += m->enabled;
  }
  EXPECT_EQ(enabled, 2);
  EXPECT_TRUE(korv::gui::find_menu_item(40018)->enabled);
  EXPECT_TRUE(korv::gui::find_menu_item(40066)->enabled);
  EXPECT_FALSE(korv::gui::find_menu_item(40059)->enabled);
}

TEST(ToolbarSelections, ChosenFilesSetTheWorkingFileAndRemoveKeepsTheName) {
  Toolbar_Scratch s;
  std::filesystem::create_directories(s.dir / "w");
  korv::test::write_file((s.dir / "w" / "a.b.cif").string(), "x\n");
  const std::string w = (s.dir / "w").string();
  // One scripted answer for each of the two selections below. Both choose the same file, so a
  // different code can only come from the dot at which the name is split.
  s.gui("file " + w + "/a.b.cif\nfile " + w + "/a.b.cif\n");
  Select_File_Of_Type("Crystallographic Information File|*.cif|");
  EXPECT_EQ(State.File_Code, "a");
  EXPECT_EQ(State.File_Type, "B.CIF");
  EXPECT_EQ(State.Working_Dir, w + "/");
  EXPECT_EQ(korv::os::current_directory(), w);
  Select_Suite_File();
  EXPECT_EQ(State.File_Code, "a.b");
  // The suite-file selection records the directory in the settings.
  EXPECT_NE(s.settings_text().find("  LastDirectory = " + w + "\n"), std::string::npos);
  // Clearing blanks code and type but leaves the file name as it was.
  Clear_Current_File();
  EXPECT_EQ(State.File_Code, "");
  EXPECT_EQ(State.File_Type, "");
  EXPECT_EQ(State.File_Name, "a.b.cif");
  // The log is read once at the end and holds the status texts of all three steps, so the code
  // part must show "a", then "a.b", then a blank.
  const std::string log = s.log();
  EXPECT_NE(log.find("status 0 part 4 \"a\""), std::string::npos) << log;
  EXPECT_NE(log.find("status 0 part 6 \"B.CIF\""), std::string::npos) << log;
  EXPECT_NE(log.find("status 0 part 4 \"a.b\""), std::string::npos) << log;
  EXPECT_NE(log.find("status 0 part 6 \"CIF\""), std::string::npos);
  EXPECT_NE(log.find("status 0 part 4 \"\""), std::string::npos);
}

}  // namespace tpv_files_test
}  // namespace tpv
