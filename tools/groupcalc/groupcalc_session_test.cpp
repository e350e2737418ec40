// The program itself on the recording backend: groups from symbols and from
// generators, the radio buttons and the grid, a setting, the views and the
// messages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "korv_test_files.h"
#include "korv_test_programs.h"
#include "korv_test_shell.h"

namespace groupcalc_session_test {

namespace fs = std::filesystem;

struct Session {
  korv::test::Scratch_Dir dir{"groupcalc session"};
  int run(const std::string& script) const {
    korv::test::write_file((dir.path / "script.txt").string(), script);
    using korv::test::shell_quoted;
    const std::string line = "cd " + shell_quoted(dir.path.string()) + " && " + shell_quoted(GROUPCALC_EXE) +
                             " --record " + shell_quoted((dir.path / "script.txt").string()) + " " +
                             shell_quoted((dir.path / "log.txt").string()) + " > " +
                             shell_quoted((dir.path / "out.txt").string()) + " 2>&1";
    return std::system(line.c_str());
  }
  std::string read(const fs::path& p) const { return korv::test::read_file(p.string()); }
  std::string log() const { return read(dir.path / "log.txt"); }
};

TEST(GroupcalcSession, GroupsGridSettingAndViews) {
  Session s;
  const std::string script =
      "set 1043 \nset 1008 P m -3 m\nbutton 1009\n"                  // 48 operators
      "set 1008 P -1\nbutton 1009\n"                      // 2: the grid keeps six rows
      "set 1008 Q 9 z\nbutton 1009\nanswer ok\n"          // a bad symbol
      "set 1037 -x,-y,z;-x,y,-z;x,-y,-z;-x,-y,-z;x,y,-z;x,-y,z;-x,y,z;x,y,z;-x,-y,z;-x,y,-z;bad;bad\n"
      "button 1004\n"                                     // twelve texts, the first ten read: Pmmm
      "set 1008 P n m a\nset 1043 b,c,a;0,0,0\nbutton 1009\n"
      "button 1002\n"
      "select 1032 2\nselect 1032 3\n"
      "set 1042 0.1 0.2\nbutton 1040\nanswer ok\n"
      "set 1042 0.1, 0.2, 0.3\nbutton 1040\n"
      "set 1045 5 6 7\nset 1048 90 90 90\nbutton 1051\n"
      "close\n";
  ASSERT_EQ(s.run(script), 0) << s.read(s.dir.path / "out.txt");
  const std::string log = s.log();
  EXPECT_NE(log.find("rows 48"), std::string::npos) << log;
  EXPECT_NE(log.find("rows 6"), std::string::npos) << log;
  // P-1: rows 3 to 6 blank and read-only.
  EXPECT_NE(log.find("grid 1 1034 cell-state 1 3 2"), std::string::npos) << log;
  EXPECT_NE(log.find("grid 1 1034 cell-state 1 6 2"), std::string::npos) << log;
  EXPECT_NE(log.find("title=\"Error Message\""), std::string::npos) << log;
  // The reduced set of the group in b,c,a: four operators in six rows, 5 and 6 read-only.
  const std::size_t radio = log.find("<< select 1032 2");
  ASSERT_NE(radio, std::string::npos) << log;
  EXPECT_NE(log.find("grid 1 1034 rows 6\n", radio), std::string::npos) << log;
  EXPECT_NE(log.find("grid 1 1034 cell-state 1 5 2", radio), std::string::npos) << log;
  // "No centring" chosen while the focus stays on the group: shown (eight
  // rows) at once, before the focus moves on.
  const std::size_t second = log.find("<< select 1032 3");
  const std::size_t moved = log.find("<< set 1042 0.1 0.2");
  ASSERT_NE(second, std::string::npos) << log;
  ASSERT_NE(moved, std::string::npos) << log;
  const std::size_t rows8 = log.find("grid 1 1034 rows 8\n", second);
  EXPECT_LT(rows8, moved) << log;
  EXPECT_NE(log.find("dialog-field 1 1023 = \"221\""), std::string::npos) << log;
  // The cleared setting field is filled.
  EXPECT_NE(log.find("dialog-field 1 1043 = \"a,b,c;0,0,0\""), std::string::npos) << log;
  EXPECT_NE(log.find("dialog-field 1 1023 = \"2\""), std::string::npos) << log;
  EXPECT_NE(log.find("dialog-field 1 1023 = \"47\""), std::string::npos) << log;
  EXPECT_NE(log.find("dialog-field 1 1025 = \"8\""), std::string::npos) << log;
  EXPECT_NE(log.find("\"-x,y+1/2,-z+1/2\""), std::string::npos) << log;
  EXPECT_NE(log.find("a'=b, b'=c, c'=a"), std::string::npos) << log;
  EXPECT_NE(log.find("The coordinates in (x,y,z)-field are not correct!"), std::string::npos) << log;
  EXPECT_NE(log.find("Direct Cell Volume =     210.0000"), std::string::npos) << log;
}

// Unusual values in the fields of P n m a: an orbit of NaN, of a number
// beyond a float (an infinity) or of one too large to keep a fraction is
// listed as computed, with no box; a 300 A cube's volume (2.7e7 A^3, wider
// than F12.4) is a field of asterisks.
TEST(GroupcalcSession, HostileOrbitsAndAWideVolume) {
  struct Case {
    const char* typed;
    const char* said;
    bool unusual;  // NaN, Infinity or asterisks belong to the report
  };
  const Case cases[] = {
      {"set 1042 1e308 0.2 0.3\nbutton 1040\n", "\\r\\n\\r\\n  1:   Infinity  0.200000  0.300000\\r\\n", true},
      {"set 1042 0.1 nan 0.3\nbutton 1040\n", "\\r\\n\\r\\n  1:   0.100000       NaN  0.300000\\r\\n", true},
      {"set 1042 0.1 0.2 -1e30\nbutton 1040\n", "\\r\\n\\r\\n  1:   0.100000  0.200000**********\\r\\n", true},
      {"set 1042 0.1 0.2 0.3\nbutton 1040\n", "  8: ", false},  // the general position: eight
      {"set 1045 300 300 300\nset 1048 90 90 90\nbutton 1051\n", "Direct Cell Volume = ************", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Session s;
    ASSERT_EQ(s.run(std::string("set 1008 P n m a\nbutton 1009\n") + c.typed + "close\n"), 0)
        << s.read(s.dir.path / "out.txt");
    const std::string log = s.log();
    EXPECT_NE(log.find(c.said), std::string::npos) << log;
    EXPECT_EQ(log.find("The coordinates in (x,y,z)-field are not correct!"), std::string::npos) << log;
    if (!c.unusual) {
      EXPECT_EQ(log.find("Infinity"), std::string::npos) << log;
      EXPECT_EQ(log.find("*****"), std::string::npos) << log;
    }
  }
  // A coordinate far outside the cell: the orbit all the same, the typed
  // position first as typed; on the mirror y = 1/4 it is the four-fold 4c.
  Session s;
  ASSERT_EQ(s.run("set 1008 P n m a\nbutton 1009\nset 1042 150.5 0.25 0.125\nbutton 1040\nclose\n"), 0);
  const std::string log = s.log();
  EXPECT_NE(log.find("\\r\\n\\r\\n  1: 150.500000  0.250000  0.125000\\r\\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\\r\\n  4: "), std::string::npos) << log;
  EXPECT_EQ(log.find("\\r\\n  5: "), std::string::npos) << log;
}

// Only a click on a radio button (a change that keeps the focus on it)
// shows the group again: the focus moving into the group, or a change that
// moves the focus between two other fields, leaves the views as they are.
TEST(GroupcalcSession, OnlyARadioClickShowsTheGroupAgain) {
  const struct {
    const char* event;
    bool shown;
  } cases[] = {{"field 1043 1032 dialog 102", false}, {"field 1008 1043 dialog 102", false},
               {"field 1032 1032 dialog 102", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    Session s;
    ASSERT_EQ(s.run(std::string("set 1008 P n m a\nbutton 1009\nbutton 1002\n") + c.event + "\nclose\n"), 0)
        << s.read(s.dir.path / "out.txt");
    const std::string log = s.log();
    const std::size_t at = log.find(std::string("<< ") + c.event);
    ASSERT_NE(at, std::string::npos) << log;
    // the group view replaces the Wyckoff positions in "Other Information"
    EXPECT_EQ(log.find("dialog-field 1 1036 = ", at) != std::string::npos, c.shown) << log;
  }
}

// The window's close box ends the program (the dialog has no Exit
// button: 1007 is the label "Space Group:").  The group in a changed
// setting shows the symbols of the group it came from.
TEST(GroupcalcSession, CloseEndsTheProgramAndSettingsAreNamed) {
  Session s;
  ASSERT_EQ(s.run("set 1008 P n m a\nbutton 1009\nset 1043 b,c,a;0,0,0\nbutton 1009\nclose @0\n"
                  "set 1008 P 1\nbutton 1009\n"),
            0)
      << s.read(s.dir.path / "out.txt");
  const std::string log = s.log();
  EXPECT_EQ(log.find("(refused"), std::string::npos) << log;
  EXPECT_NE(log.find("label 1007 in 1001 \"Space Group:\""), std::string::npos) << log;
  EXPECT_EQ(log.find("\"Exit\""), std::string::npos) << log;
  // the report takes the free height of the window, in its frame
  EXPECT_NE(log.find("group 1033 \"Other Information\"\n  text 1036 in 1033 \"\" = \"\" fill read-only"), std::string::npos) << log;
  const std::size_t exit = log.find("<< close @0");
  ASSERT_NE(exit, std::string::npos) << log;
  EXPECT_EQ(log.find("<< set 1008 P 1", exit), std::string::npos) << log;
  const std::size_t go = log.find("<< button 1009", log.find("<< set 1043 b,c,a"));
  ASSERT_NE(go, std::string::npos) << log;
  EXPECT_NE(log.find("dialog-field 1 1026 = \"From:P n m a\"", go), std::string::npos) << log;
  EXPECT_NE(log.find("dialog-field 1 1027 = \"From:-P 2ac 2n\"", go), std::string::npos) << log;
  // The group in its own setting holds no generalised symbol: the field
  // is blank; the changed setting has one.
  const std::size_t first = log.find("<< button 1009");
  const std::size_t blank_general = log.find("dialog-field 1 1044 = \"\"", first);
  EXPECT_LT(blank_general, go) << log;
  EXPECT_NE(log.find("dialog-field 1 1044 = \"-P ", go), std::string::npos) << log;
}

// The calculator writes no file of its own: --help, a missing script and a
// session closed at once leave the folder byte for byte.
TEST(GroupcalcSession, StartsThatWriteNothing) {
  Session s;
  korv::test::write_file((s.dir.path / "script.txt").string(), "close\n");
  korv::test::write_file((s.dir.path / "older.txt").string(), "a file of the user's\n");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
  };
  const std::vector<Case> cases = {
      {"--help", {"--help"}, 0},
      {"a missing script", {"--record", "none.txt", "log.txt"}, 2},
      {"closed at once", {"--record", "script.txt", "log.txt"}, 0},
  };
  const auto before = korv::test::folder_files(s.dir.path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const korv::test::Program_Run r = korv::test::run_program(GROUPCALC_EXE, c.args, s.dir.path);
    EXPECT_EQ(r.status, c.status) << r.output;
    auto after = korv::test::folder_files(s.dir.path);
    after.erase("log.txt");
    EXPECT_EQ(after, before);
  }
}

}  // namespace groupcalc_session_test
