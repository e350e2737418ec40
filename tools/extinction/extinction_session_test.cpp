// The program itself on the recording backend: the LaMnO3 control file,
// Run (P n m a first in the Info window and in lamno3.spg), a CIF browsed
// and then a SHELX file (read as a plain reflection file), bad input, and a
// control file with an illegal system.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "korv_test_fifo.h"
#include "korv_test_files.h"
#include "korv_test_programs.h"
#include "korv_test_shell.h"
#include "korv_test_help_session.h"

namespace extinction_session_test {

namespace fs = std::filesystem;

struct Session {
  korv::test::Scratch_Dir dir{"extinction_session"};
  Session() {
    for (const char* f : {"lamno3.klf", "lamno3.hkl"}) fs::copy_file(fs::path(EXTINSPECT_EXAMPLES) / f, dir.path / f);
  }
  int run(const std::string& script, const std::string& args) const {
    korv::test::write_file((dir.path / "script.txt").string(), script);
    const std::string line = "cd " + korv::test::shell_quoted(dir.path.string()) + " && " +
                             korv::test::shell_quoted(EXTINSPECT_EXE) + " --record script.txt log.txt " + args +
                             " > out.txt 2>&1";
    const int rc = std::system(line.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  std::string read(const std::string& n) const { return korv::test::read_file((dir.path / n).string()); }
};

TEST(ExtinspectSession, ControlFileRunAndBrowse) {
  Session s;
  korv::test::write_file((s.dir.path / "x.cif").string(),
                         "data_x\n_cell_length_a 4.0\n_cell_length_b 4.0\n_cell_length_c 6.0\n_cell_angle_alpha 90\n"
                         "_cell_angle_beta 90\n_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'P 4/m m m'\n"
                         "_diffrn_radiation_wavelength 0.71073\nloop_\n_atom_site_label\n_atom_site_fract_x\n"
                         "_atom_site_fract_y\n_atom_site_fract_z\nA 0 0 0\n");
  ASSERT_EQ(s.run("button 1028\nbutton 1003\nfile " + (s.dir.path / "x.cif").string() + "\nbutton 1003\nfile " +
                      (s.dir.path / "lamno3.hkl").string() + "\nbutton 1029\n",
                  "lamno3.klf"),
            0)
      << s.read("out.txt");
  const std::string log = s.read("log.txt");
  // the main dialog is shown modeless at the default position
  EXPECT_NE(log.find("dialog 1 id=102 caption=\"Extinspect Program\" default=1 cancel=2 mode=modeless"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("mode=client-area"), std::string::npos) << log;
  EXPECT_NE(log.find("dialog-field 1 1005 = 2"), std::string::npos) << log;  // orthorhombic from the file
  EXPECT_NE(log.find("Number of Space Group tested: 247"), std::string::npos) << log;
  const std::string spg = s.read("lamno3.spg");
  const size_t first = spg.find("\n        ", spg.find("Absences"));
  ASSERT_NE(first, std::string::npos) << spg;
  EXPECT_EQ(spg.substr(first + 1, 10), "        62") << spg;
  // The CIF: format item 3, its cell, tetragonal, its wavelength; then the
  // SHELX file goes back to item 1.
  EXPECT_NE(log.find("dialog-field 1 1024 = 3"), std::string::npos) << log;
  EXPECT_NE(log.find("dialog-field 1 1005 = 3"), std::string::npos) << log;
  EXPECT_NE(log.find("0.71073"), std::string::npos) << log;
  const size_t shelx = log.find("lamno3.hkl\"", log.find("x.cif"));
  ASSERT_NE(shelx, std::string::npos) << log;
  EXPECT_NE(log.find("dialog-field 1 1024 = 1", shelx), std::string::npos) << log;
  EXPECT_NE(log.find(" Program finished OK!"), std::string::npos) << log;
}

// A folder typed in File names the reflection file within the working
// folder: the report of the run stays there, under the code, and the
// folder typed gets none.
TEST(ExtinspectSession, AFolderTypedInFileLeavesTheWorkingFolder) {
  Session s;
  for (const char* folder : {"sub", "run 1.v2"}) {
    SCOPED_TRACE(folder);
    fs::create_directory(s.dir.path / folder);
    fs::rename(s.dir.path / "lamno3.hkl", s.dir.path / folder / "lamno3.hkl");
    fs::remove(s.dir.path / "lamno3.spg");
    ASSERT_EQ(s.run(std::string("set 1002 ") + folder + "/lamno3.hkl\nbutton 1028\nbutton 1029\n", "lamno3.klf"), 0)
        << s.read("out.txt");
    EXPECT_FALSE(fs::exists(s.dir.path / folder / "lamno3.spg"));
    const std::string spg = s.read("lamno3.spg");
    const size_t first = spg.find("\n        ", spg.find("Absences"));
    ASSERT_NE(first, std::string::npos) << s.read("log.txt");
    EXPECT_EQ(spg.substr(first + 1, 10), "        62") << spg;  // P n m a
    fs::rename(s.dir.path / folder / "lamno3.hkl", s.dir.path / "lamno3.hkl");
  }
}

// The system item of a browsed CIF's group: the first three letters of the
// group's system name select it; a trigonal or triclinic group, whose name
// selects none, is looked up in the CIF's cell-setting item, and without
// one the choice stays as it was (orthorhombic from lamno3.klf).
TEST(ExtinspectSession, BrowsedGroupSelectsItsSystem) {
  const struct {
    const char* group;
    const char* setting;
    const char* expected;
  } cases[] = {{"P -1", "", "dialog-field 1 1005 = 2"},
               {"P 3", "", "dialog-field 1 1005 = 2"},
               {"P 3", "_symmetry_cell_setting hexagonal\n", "dialog-field 1 1005 = 5"},
               {"P 3", "_symmetry_cell_setting trigonal\n", "dialog-field 1 1005 = 4"},
               {"P 6", "", "dialog-field 1 1005 = 5"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.group) + " " + c.setting);
    Session s;
    korv::test::write_file((s.dir.path / "x.cif").string(),
                           std::string("data_x\n_cell_length_a 4.0\n_cell_length_b 4.5\n_cell_length_c 6.0\n"
                                       "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 120\n") +
                               c.setting + "_symmetry_space_group_name_H-M '" + c.group +
                               "'\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
                               "_atom_site_fract_z\nA 0 0 0\n");
    ASSERT_EQ(s.run("button 1003\nfile " + (s.dir.path / "x.cif").string() + "\nbutton 1029\n", "lamno3.klf"), 0)
        << s.read("out.txt");
    const std::string log = s.read("log.txt");
    const size_t browse = log.find("x.cif");
    ASSERT_NE(browse, std::string::npos) << log;
    // the last choice of the system list after the browse
    const size_t last = log.rfind("dialog-field 1 1005 = ");
    ASSERT_NE(last, std::string::npos) << log;
    EXPECT_EQ(log.substr(last, std::string(c.expected).size()), c.expected) << log;
  }
}

// An NSIG too wide for the dialog's field is shown whole, never as stars.
TEST(ExtinspectSession, ANumberTooWideForItsFieldIsShownWhole) {
  Session s;
  std::string klf = s.read("lamno3.klf");
  const size_t at = klf.find("NSIG 3.0");
  ASSERT_NE(at, std::string::npos);
  klf.replace(at, 8, "NSIG 3000.0");
  korv::test::write_file((s.dir.path / "lamno3.klf").string(), klf);
  ASSERT_EQ(s.run("select 1005 1\n", "lamno3.klf"), 0) << s.read("out.txt");
  const std::string log = s.read("log.txt");
  EXPECT_NE(log.find("dialog-field 1 1027 = \"3000\""), std::string::npos) << log;
  EXPECT_EQ(log.find("****\""), std::string::npos) << log;
}

// The cell field: the first length in F8.4 as it is (whole when wider),
// a later one that fills its eight columns after a blank; Run reads the six
// numbers back.
TEST(ExtinspectSession, CellFieldOfTheControlFile) {
  const struct {
    const char* cell;
    const char* shown;
  } cases[] = {{"100 7 8 90 90 90", "100.0000  7.0000  8.0000  90.000  90.000  90.000"},
               {"1234.5 7 8 90 90 120", "1234.5000  7.0000  8.0000  90.000  90.000 120.000"},
               {"5.5 123.4567 150.5 90 90 90", "  5.5000 123.4567 150.5000  90.000  90.000  90.000"},
               {"5.7327 7.67381 5.53544 90 90 90", "  5.7327  7.6738  5.5354  90.000  90.000  90.000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    Session s;
    korv::test::write_file((s.dir.path / "c.klf").string(),
                           std::string("SYST O\nFILE lamno3.hkl\nHKL_ 1\nCELL ") + c.cell + "\n");
    ASSERT_EQ(s.run("button 1028\nanswer ok\nbutton 1029\n", "c.klf"), 0) << s.read("out.txt");
    const std::string log = s.read("log.txt");
    EXPECT_NE(log.find(std::string("dialog-field 1 1020 = \"") + c.shown + "\""), std::string::npos) << log;
    EXPECT_EQ(log.find("Bad Cell Parameters!"), std::string::npos) << log;
  }
}

// Browse: a powder file's text after "CELL:" goes into the cell field as
// the line holds it; a CIF browsed after it sets the CIF format and leaves
// the fields' states as they were (the powder fields enabled).
TEST(ExtinspectSession, BrowsedPowderCellTextAndCifAfterIt) {
  Session s;
  korv::test::write_file((s.dir.path / "pw.hkl").string(),
                         "Pattern of LaMnO3  Lambda: 1.5406   CELL:  5.5 5.6 7.7 90 90 90\nSPGr: P n m a <-\n");
  korv::test::write_file((s.dir.path / "x.cif").string(),
                         "data_x\n_cell_length_a 4.0\n_cell_length_b 4.0\n_cell_length_c 6.0\n_cell_angle_alpha 90\n"
                         "_cell_angle_beta 90\n_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'P 4/m m m'\n"
                         "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                         "A 0 0 0\n");
  ASSERT_EQ(s.run("button 1003\nfile " + (s.dir.path / "pw.hkl").string() + "\nbutton 1003\nfile " +
                      (s.dir.path / "x.cif").string() + "\nbutton 1029\n",
                  "lamno3.klf"),
            0)
      << s.read("out.txt");
  const std::string log = s.read("log.txt");
  EXPECT_NE(log.find("dialog-field 1 1020 = \"  5.5 5.6 7.7 90 90 90\""), std::string::npos) << log;
  ASSERT_NE(log.find("dialog-field 1 1024 = 3"), std::string::npos) << log;
  const size_t end = log.find("close dialog");
  for (const char* field : {"1010", "1015", "1027"}) {
    const size_t at = log.rfind(std::string("dialog-field 1 ") + field + " =", end);  // the last state shown
    ASSERT_NE(at, std::string::npos) << field << log;
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_EQ(line.find("disabled") != std::string::npos, std::string(field) == "1027") << line;
  }
}

// Browse: the wavelength of a powder file's "Lambda:" or of a CIF goes into
// the wavelength field whatever its size (F12.4, F12.5).
TEST(ExtinspectSession, BrowsedWavelengthOfAnySize) {
  const struct {
    const char* name;
    std::string text;
    const char* shown;
  } cases[] = {
      {"pw.hkl", "Pattern  Lambda: 1.5406   CELL:  5.5 5.6 7.7 90 90 90\nSPGr: P n m a <-\n", "1.5406"},
      {"pw.hkl", "Pattern  Lambda: 2500000.5   CELL:  5.5 5.6 7.7 90 90 90\nSPGr: P n m a <-\n", "2500000.5000"},
      {"x.cif", "data_x\n_diffrn_radiation_wavelength 150000.25\n_cell_length_a 4.0\n", "150000.25000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Session s;
    korv::test::write_file((s.dir.path / c.name).string(), c.text);
    ASSERT_EQ(s.run("button 1003\nfile " + (s.dir.path / c.name).string() + "\nbutton 1029\n", "lamno3.klf"), 0)
        << s.read("out.txt");
    const std::string log = s.read("log.txt");
    const size_t at = log.rfind("dialog-field 1 1022 =", log.find("close dialog"));
    ASSERT_NE(at, std::string::npos) << log;
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(line.find(std::string("= \"") + c.shown + "\""), std::string::npos) << line;
  }
}

// Browse reads the two header lines of a powder file as records of 150
// characters: "Pattern", "Lambda:", "CELL:", "SPGr:" and "<-" beyond them
// are not seen, and the cell text and the wavelength end there.
TEST(ExtinspectSession, BrowsedHeaderLinesEndAt150Characters) {
  const std::string pad(140, ' ');  // columns 1-140
  const struct {
    const char* what;
    std::string head;
    std::vector<std::string> shown, not_shown;  // log lines after the browse
  } cases[] = {
      {"Pattern beyond", pad + "1234567890Pattern\nSPGr: F m -3 m <-\n",
       {"dialog-field 1 1024 = 1", "dialog-field 1 1005 = 6"}, {"dialog-field 1 1024 = 4"}},
      {"Lambda: beyond", "Pattern" + pad + "abc Lambda: 2.7777\n", {"dialog-field 1 1024 = 4"}, {"2.7777"}},
      {"a wavelength cut", "Pattern" + pad.substr(8) + "Lambda: 2.7777\n", {"dialog-field 1 1022 = \"2.7000\""},
       {"2.7777"}},
      {"CELL: beyond", "Pattern" + pad + "CELL: 9.1 9.2 9.3 90 90 90\n", {}, {"9.1 9.2"}},
      {"a cell text cut", "Pattern" + pad.substr(7) + "CELL: 9.1 9.2 9.3 90 90 90\n",
       {"dialog-field 1 1020 = \" 9.1 \""}, {"9.2"}},
      {"SPGr: beyond", "Pattern\n" + pad + "1234567890SPGr: F m -3 m <-\n", {}, {"dialog-field 1 1005 = 6"}},
      {"<- beyond", "Pattern\nSPGr: F m -3 m" + pad + "<-\n", {}, {"dialog-field 1 1005 = 6"}},
      {"within 150", "Pattern\nSPGr: F m -3 m" + pad.substr(20) + "<-\n", {"dialog-field 1 1005 = 6"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    korv::test::write_file((s.dir.path / "pw.hkl").string(), c.head + "  1  0  0  100.0  1.0\n");
    ASSERT_EQ(s.run("button 1003\nfile " + (s.dir.path / "pw.hkl").string() + "\nbutton 1029\n", "lamno3.klf"), 0)
        << s.read("out.txt");
    const std::string log = s.read("log.txt");
    const size_t browse = log.find("<< file");
    ASSERT_NE(browse, std::string::npos) << log;
    const std::string after = log.substr(browse, log.find("close dialog") - browse);
    for (const std::string& line : c.shown) EXPECT_NE(after.find(line), std::string::npos) << line << "\n" << after;
    for (const std::string& text : c.not_shown) EXPECT_EQ(after.find(text), std::string::npos) << text << "\n" << after;
  }
}

// The system list: the six systems and a blank item.  Monoclinic lists
// number 14 once, in its first surviving setting.  The blank item tests
// no setting.  The cell is shown as 3F8.4 and 3F8.3.
TEST(ExtinspectSession, SystemListAndMonoclinicSettingsOfAxisA) {
  Session s;
  ASSERT_EQ(s.run("select 1005 1\nbutton 1028\nbutton 1029\n", "lamno3.klf"), 0) << s.read("out.txt");
  const std::string log = s.read("log.txt");
  EXPECT_NE(log.find("items \"Monoclinic\"|\"Orthorhombic\"|\"Tetragonal\"|\"Trigonal/Rombohedral\"|\"Hexagonal\"|"
                     "\"Cubic\"|\"\" = 1"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("dialog-field 1 1020 = \"  5.7327  7.6738  5.5354  90.000  90.000  90.000\""), std::string::npos)
      << log;
  EXPECT_EQ(log.find("(refused"), std::string::npos) << log;
  EXPECT_NE(log.find("Crystal System      : Monoclinic"), std::string::npos) << log;
  EXPECT_NE(log.find("Number of Space Group tested: 148"), std::string::npos) << log;
  const std::string spg = s.read("lamno3.spg");
  const size_t at = spg.find("\n        14 ");
  ASSERT_NE(at, std::string::npos) << spg;
  EXPECT_EQ(spg.find("\n        14 ", at + 1), std::string::npos) << spg;
  // the blank item, the last
  ASSERT_EQ(s.run("select 1005 7\nbutton 1028\nbutton 1029\n", "lamno3.klf"), 0) << s.read("out.txt");
  EXPECT_NE(s.read("log.txt").find("Number of Space Group tested:   0"), std::string::npos) << s.read("log.txt");
  EXPECT_NE(s.read("lamno3.spg").find("a total of   0 groups are possible"), std::string::npos) << s.read("lamno3.spg");
}

// A cell edge that fills its F8.4 field stands after a blank, so that Run
// reads the six numbers back; too few good reflections end the program
// after the warning box, the banner and the conditions written.
TEST(ExtinspectSession, WideCellEdgesAndTooFewGoodReflections) {
  Session s;
  korv::test::write_file((s.dir.path / "wide.klf").string(),
                         "SYST O\nFILE weak.hkl\nCELL 5.5 123.4567 150.5 90 90 90\n");
  korv::test::write_file((s.dir.path / "weak.hkl").string(),
                         "   1   0   0    1.00    1.00\n   0   1   0  100.00    1.00\n");
  ASSERT_EQ(s.run("button 1028\nanswer ok\nbutton 1028\n", "wide.klf"), 0) << s.read("out.txt");
  const std::string log = s.read("log.txt");
  EXPECT_NE(log.find("dialog-field 1 1020 = \"  5.5000 123.4567 150.5000  90.000  90.000  90.000\""),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("Bad Cell Parameters!"), std::string::npos) << log;
  const size_t banner = log.find("PROGRAM EXTINSPECT"), box = log.find("Too few GOOD reflections!");
  ASSERT_NE(banner, std::string::npos) << log;
  ASSERT_NE(box, std::string::npos) << log;
  EXPECT_LT(banner, box);
  EXPECT_NE(log.find("Humm..., re-measure your crystal!", box), std::string::npos) << log;
  // the program has ended: the second Run of the script is never played
  EXPECT_EQ(log.find("PROGRAM EXTINSPECT", box), std::string::npos) << log;
  EXPECT_NE(s.read("wide.spg").find("   Conditions: "), std::string::npos);
}

TEST(ExtinspectSession, BadInputKeepsTheDialogAndABadControlFileEnds) {
  Session s;
  ASSERT_EQ(s.run("set 1020 1 2 3\nbutton 1028\nanswer ok\nset 1020 5 5 5 90 90 90\nset 1002 \"\"\nbutton 1028\n"
                  "answer ok\nbutton 1029\n",
                  "lamno3"),
            0);
  const std::string log = s.read("log.txt");
  EXPECT_NE(log.find("Bad Cell Parameters!"), std::string::npos) << log;
  EXPECT_NE(log.find("Please, Check your Input Information. Try again!"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(s.dir.path / "lamno3.spg"));
  korv::test::write_file((s.dir.path / "bad.klf").string(), "SYST X\n");
  EXPECT_EQ(s.run("answer ok\n", "bad.klf"), 1);
  EXPECT_NE(s.read("log.txt").find("Illegal crystal system: X"), std::string::npos) << s.read("log.txt");
}

// The cell field is read as a line of numbers that stops at its first word
// that is not a number (digits, ".", "-" and E only, blanks between): the
// numbers before it count, and a cell takes exactly six.
TEST(ExtinspectSession, CellTextIsTheNumbersBeforeItsFirstOtherWord) {
  struct Case {
    const char* text;
    bool runs;
  };
  const Case cases[] = {
      {"5.74 7.70 5.53 90 90 90", true},
      {"5.74 7.70 5.53 90 90 90 A", true},
      {"5.74 7.70 5.53 90 90 90 A 1", true},
      {"5.7e0 7.70 5.53 90 90 90", true},
      {"+5.74 7.70 5.53 90 90 90", false},
      {"5.74,7.70,5.53,90,90,90", false},
      {"5.74 7.70 5.53 90 90", false},
      {"5.74 7.70 5.53 90 90 x 90", false},
      {"5.74 7.70 5.53 90 90 90 90", false},
  };
  for (const Case& c : cases) {
    Session s;
    ASSERT_EQ(s.run(std::string("set 1020 ") + c.text + "\nbutton 1028\nanswer ok\nbutton 1029\n", "lamno3"), 0)
        << c.text << s.read("out.txt");
    const std::string log = s.read("log.txt");
    EXPECT_EQ(log.find("Bad Cell Parameters!") == std::string::npos, c.runs) << c.text << log;
    EXPECT_EQ(log.find("Number of Space Group tested: 247") != std::string::npos, c.runs) << c.text << log;
    EXPECT_EQ(fs::exists(s.dir.path / "lamno3.spg"), c.runs) << c.text;
  }
}

// The two thresholds hold 0 to 3.4028e38: a negative intensity threshold is
// an input error at Run (the warning box, no run, no report); 0 is taken.
// The sigma field is a spin box, which takes no value outside its range.
TEST(ExtinspectSession, ANegativeThresholdIsAnInputError) {
  struct Case {
    const char* set;
    bool runs;
  };
  for (const Case& c : {Case{"set 1012 -5", false}, Case{"set 1012 -0.01", false},
                        Case{"set 1012 0", true}, Case{"set 1027 0", true}}) {
    SCOPED_TRACE(c.set);
    Session s;
    ASSERT_EQ(s.run(std::string(c.set) + "\nbutton 1028\nanswer ok\nbutton 1029\n", "lamno3.klf"), 0)
        << s.read("out.txt");
    const std::string log = s.read("log.txt");
    EXPECT_EQ(log.find("Please, Check your Input Information. Try again!") != std::string::npos, !c.runs) << log;
    EXPECT_EQ(log.find("PROGRAM EXTINSPECT") != std::string::npos, c.runs) << log;
    EXPECT_EQ(fs::exists(s.dir.path / "lamno3.spg"), c.runs);
  }
}

// Control and reflection files that are no regular files, or whose first
// byte does not read, at start-up and with Browse: refused in a box naming
// the file and why, the FIFO never opened (it hung the program).
TEST(ExtinspectSession, FilesThatDoNotReadAreRefusedWithTheirReason) {
  Session s;
  for (const char* ext : {".klf", ".hkl", ".cif"}) {
    const korv::test::Unreadable_Inputs bad(s.dir.path, ext);
    for (const auto& c : bad.inputs) {
      const std::string& file = c.name;
      SCOPED_TRACE(file);
      if (std::string(ext) == ".klf") {
        EXPECT_EQ(s.run("answer ok\n", file), 1) << s.read("out.txt");
        EXPECT_NE(s.read("log.txt").find("Error opening the file: " + file + " (" + c.reason + ")"), std::string::npos)
            << s.read("log.txt");
      } else {
        // Started without a control file: the file still fills File and
        // the blank CodeFile field before its header is skipped.
        const std::string path = (s.dir.path / file).string();
        EXPECT_EQ(s.run("button 1003\nfile " + path + "\nanswer ok\nbutton 1029\n", ""), 0) << s.read("out.txt");
        const std::string log = s.read("log.txt");
        const size_t box = log.find("The file " + path + " cannot be read: " + c.reason);
        EXPECT_NE(box, std::string::npos) << log;
        const size_t named = log.find("dialog-field 1 1002 = \"" + path + "\"");
        const size_t code = log.find("dialog-field 1 1008 = \"" + file.substr(0, file.find('.')) + "\"");
        EXPECT_LT(named, box) << log;
        EXPECT_LT(code, box) << log;
      }
    }
    EXPECT_FALSE(bad.fifo.opened()) << ext;
  }
}

// A control file whose crystal system is blank stops at start-up with the
// warning box and its Yes/No question; without a SYST line the program
// opens with the monoclinic system.
TEST(ExtinspectSession, ABlankSystemIsAskedAboutInTheWarningBox) {
  Session s;
  korv::test::write_file((s.dir.path / "blank.klf").string(), "TITL blank\nSYST\n");
  EXPECT_EQ(s.run("answer yes\n", "blank.klf"), 1) << s.read("out.txt");
  const std::string log = s.read("log.txt");
  const size_t box = log.find("Crystallographic system was undefined!");
  ASSERT_NE(box, std::string::npos) << log;
  EXPECT_EQ(log.find("title=\"Error Message\""), std::string::npos) << log;
  EXPECT_NE(log.rfind("yes-no", box), std::string::npos) << log;
  korv::test::write_file((s.dir.path / "nosyst.klf").string(), "TITL no system\n");
  EXPECT_EQ(s.run("button 1029\n", "nosyst.klf"), 0) << s.read("out.txt");
}

// The threshold is taken as given (its field holds 0 to 3.4e38): 100.5 %
// asks for more than the strongest intensity and runs all the same.
TEST(ExtinspectSession, AThresholdIsTakenAsGiven) {
  for (const char* value : {"100.5", "100"}) {
    Session s;
    ASSERT_EQ(s.run(std::string("set 1012 ") + value + "\nbutton 1028\nbutton 1029\n", "lamno3.klf"), 0)
        << value << s.read("out.txt");
    const std::string log = s.read("log.txt");
    EXPECT_EQ(log.find("must lie between 0 and 100"), std::string::npos) << value << log;
    EXPECT_NE(log.find(std::string("Threshold in %      :   ") + value), std::string::npos) << value << log;
  }
}

// Starts that run no test leave the folder, older results in it, byte for
// byte: --help, a missing script, a missing or empty control file, a
// session closed at once.
TEST(ExtinspectSession, StartsThatWriteNothing) {
  Session s;
  korv::test::write_file((s.dir.path / "empty.klf").string(), "");
  fs::create_symlink("/dev/zero", s.dir.path / "endless.klf");  // an endless device as the control file
  korv::test::write_file((s.dir.path / "script.txt").string(), "answer ok\nbutton 1029\n");
  for (const char* f : {"lamno3.spg", "nosuch.spg", "empty.spg"})
    korv::test::write_file((s.dir.path / f).string(), std::string("an older result: ") + f + "\n");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
  };
  const std::vector<Case> cases = {
      {"--help", {"--help"}, 0},
      {"a missing script", {"--record", "none.txt", "log.txt"}, 2},
      {"no argument", {"--record", "script.txt", "log.txt"}, 0},
      {"a missing control file", {"--record", "script.txt", "log.txt", "nosuch"}, 1},
      // an empty control file gives the defaults (a monoclinic system)
      {"an empty control file", {"--record", "script.txt", "log.txt", "empty.klf"}, 0},
      {"an endless control file", {"--record", "script.txt", "log.txt", "endless.klf"}, 1},
      {"closed at once", {"--record", "script.txt", "log.txt", "lamno3.klf"}, 0},
  };
  const auto before = korv::test::folder_files(s.dir.path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const korv::test::Program_Run r = korv::test::run_program(EXTINSPECT_EXE, c.args, s.dir.path);
    EXPECT_EQ(r.status, c.status) << r.output;
    auto after = korv::test::folder_files(s.dir.path);
    after.erase("log.txt");
    EXPECT_EQ(after, before);
  }
}

// Run on a full disk: a box names the file; the older result was replaced
// by the empty file the run starts with.
TEST(ExtinspectSession, AResultThatCannotBeWrittenShowsABox) {
  Session s;
  const std::string older = "an older result\n";
  korv::test::write_file((s.dir.path / "lamno3.spg").string(), older);
  korv::test::write_file((s.dir.path / "script.txt").string(), "button 1028\nanswer ok\nbutton 1029\n");
  const korv::test::Program_Run r = korv::test::run_program(
      EXTINSPECT_EXE, {"--record", "script.txt", "log.txt", "lamno3.klf"}, s.dir.path, {korv::test::write_fault(0)});
  EXPECT_EQ(r.status, 0) << r.output;
  const std::string log = s.read("log.txt");
  EXPECT_NE(log.find("title=\"Error Message\""), std::string::npos) << log;
  EXPECT_NE(log.find("The result file is not written: cannot write"), std::string::npos) << log;
  EXPECT_EQ(s.read("lamno3.spg"), "");
}

// The help page closes on its window's close request and on Escape (the
// program itself handles neither), and the program goes on.
TEST(ExtinspectSession, HelpPageClosesOnRequestAndOnEscape) {
  korv::test::Scratch_Dir dir{"extinspect help"};
  korv::test::write_file((dir.path / "script.txt").string(), korv::test::help_session_script("button 9"));
  const korv::test::Program_Run r = korv::test::run_program(
      EXTINSPECT_EXE, {"--record", (dir.path / "script.txt").string(), (dir.path / "log.txt").string()}, dir.path,
      {{"PRAVELIN", KORV_HELP_SUITE}, {"HOME", dir.path.string()}});
  EXPECT_EQ(r.status, 0) << r.output;
  const std::string log = korv::test::read_file((dir.path / "log.txt").string());
  EXPECT_EQ(korv::test::help_session_faults(log, "/Html/extinspect.html"), "") << log;
}

}  // namespace extinction_session_test
