// The program itself on the recording backend: the LaMnO3 job opened, Run
// starting valtrix as an argument list in the job's folder (a stand-in that
// records what it got, then the real valtrix), Run-VESTA on a path with
// blanks, the checks of the dialog, Import CIF; the job file as the user
// keeps it (comments, an edited field) and on a full disk.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "korv_test_fifo.h"
#include "korv_test_files.h"
#include "korv_test_programs.h"
#include "korv_test_help_session.h"

namespace gvaltrix_session_test {

namespace fs = std::filesystem;

struct Session {
  korv::test::Scratch_Dir dir{"gvaltrix session"};
  fs::path job = dir.path / "job dir";
  fs::path suite = dir.path / "suite";
  fs::path home = dir.path / "home";
  fs::path bin = dir.path / "bin";
  Session() {
    fs::create_directories(job);
    fs::create_directories(suite);
    fs::create_directories(home / ".pvs");
    // The console window: an xterm that notes its arguments and runs the
    // command after -e in place, with no input.
    fs::create_directories(bin);
    korv::test::write_file((bin / "xterm").string(),
                           "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + (dir.path / "term.txt").string() + "\"\n"
                           "while [ $# -gt 0 ] && [ \"$1\" != -e ]; do shift; done\nshift\nexec \"$@\" < /dev/null\n");
    fs::permissions(bin / "xterm", fs::perms::owner_all);
    fs::copy_file(fs::path(VALTRIX_EXAMPLES) / "lamno3.klf", job / "lamno3.klf");
    fs::copy_file(fs::path(VALTRIX_EXAMPLES) / ".." / "ciforge" / "LaMnO3.cif", job / "LaMnO3.cif");
  }
  // A stand-in for valtrix: its arguments, folder and input, a report and a
  // VESTA file.
  void fake_valtrix() const {
    const fs::path p = suite / "valtrix";
    korv::test::write_file(p.string(),
                           "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + (dir.path / "calls.txt").string() + "\"\n"
                           "pwd >> \"" + (dir.path / "calls.txt").string() + "\"\n"
                           "readlink /proc/$$/fd/0 >> \"" + (dir.path / "calls.txt").string() + "\"\n"
                           "echo \"report of $1\" > \"$1.bvs\"\necho vesta > \"$1_str.vesta\"\n");
    fs::permissions(p, fs::perms::owner_all);
  }
  void real_valtrix() const {
    fs::remove(suite / "valtrix");
    fs::create_symlink(VALTRIX_EXE, suite / "valtrix");
  }
  fs::path vesta_program() const { return dir.path / "vesta bin" / "my vesta"; }
  // The VESTA line of the settings: the program's path, or what line
  // makes of it (a command line with quotes).
  void fake_vesta(const std::string& line = "") const {
    fs::create_directories(vesta_program().parent_path());
    // Written aside and renamed, so that a waiting test never reads it half made.
    const std::string note = (dir.path / "vesta.txt").string();
    korv::test::write_file(vesta_program().string(), "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + note + ".part\"\n"
                                                         "mv \"" + note + ".part\" \"" + note + "\"\n");
    fs::permissions(vesta_program(), fs::perms::owner_all);
    korv::test::write_file((home / ".pvs" / "tpv.set").string(),
                           "! toolbar settings\n  vesta = not this one\n  VESTA = " +
                               (line.empty() ? vesta_program().string() : line) + "\n");
  }
  // gvaltrix in the job's folder on a recorded script; its exit status.
  int run(const std::string& script, const std::vector<std::string>& args,
          const std::vector<std::pair<std::string, std::string>>& env = {}) const {
    korv::test::write_file((dir.path / "script.txt").string(), script);
    std::vector<std::string> all = {"--record", (dir.path / "script.txt").string(), (dir.path / "log.txt").string()};
    all.insert(all.end(), args.begin(), args.end());
    const char* path = std::getenv("PATH");
    std::vector<std::pair<std::string, std::string>> vars = {
        {"HOME", home.string()}, {"PRAVELIN", suite.string()}, {"PATH", bin.string() + ":" + (path ? path : "")}};
    vars.insert(vars.end(), env.begin(), env.end());
    const korv::test::Program_Run r = korv::test::run_program(GVALTRIX_EXE, all, job, vars);
    korv::test::write_file((dir.path / "out.txt").string(), r.output);
    return r.status;
  }
  std::vector<std::string> job_arg() const { return {(job / "lamno3.klf").string()}; }
  std::string read(const fs::path& p) const { return korv::test::read_file(p.string()); }
  std::string log() const { return read(dir.path / "log.txt"); }
};

TEST(GvaltrixSession, RunStartsValtrixInTheJobsFolderAndVestaOnItsFile) {
  Session s;
  s.fake_valtrix();
  s.fake_vesta();
  ASSERT_EQ(s.run("menu 40015\nanswer ok\nmenu 40002\nclose @2\nmenu 40015\nclose\n", s.job_arg()), 0)
      << s.read(s.dir.path / "out.txt");
  const std::string log = s.log();
  EXPECT_NE(log.find("dialog-field 1 1002 = \"lamno3\""), std::string::npos) << log;
  EXPECT_NE(log.find("The file: lamno3_str.vesta does not exist!"), std::string::npos) << log;
  // the running notice in its 18-point bold face
  EXPECT_NE(log.find("label 1001 \"The program   Valtrix   is running\" bold"), std::string::npos) << log;
  // the wait cursor from before the notice until after valtrix ended and the
  // notice went, then the report shown
  const size_t wait = log.find("cursor wait\n"), notice = log.find("id=105"),
               arrow = log.find("cursor arrow\n"), report = log.find("Valtrix Text Editor");
  ASSERT_NE(wait, std::string::npos) << log;
  EXPECT_LT(wait, notice) << log;
  EXPECT_LT(notice, arrow) << log;
  EXPECT_LT(arrow, report) << log;
  EXPECT_EQ(log.find("cursor wait\n", wait + 1), std::string::npos) << log;
  // valtrix got its arguments whole, ran in the job's folder in a console
  // window of its own (xterm -e, no Prefix in the settings).
  EXPECT_EQ(s.read(s.dir.path / "calls.txt"), "lamno3|dummy|" + s.job.string() + "\n/dev/null\n");
  EXPECT_EQ(s.read(s.dir.path / "term.txt").rfind("-e|sh|-c|", 0), 0u) << s.read(s.dir.path / "term.txt");
  EXPECT_NE(log.find("Valtrix Text Editor"), std::string::npos) << log;
  // The job was saved before the run, nothing edited: the user's comments
  // and the instruction the dialog has no field for are in it still.
  const std::string saved = s.read(s.job / "lamno3.klf");
  std::istringstream users(s.read(fs::path(VALTRIX_EXAMPLES) / "lamno3.klf"));
  for (std::string line; std::getline(users, line);)
    if (line[0] == '!' || line == "VDIST") {
      EXPECT_NE(saved.find("\n" + line + "\n"), std::string::npos) << line << "\n" << saved;
    }
  // VESTA, started without waiting, on the file beside the job.
  for (int i = 0; i < 200 && !fs::exists(s.dir.path / "vesta.txt"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(s.read(s.dir.path / "vesta.txt"), "lamno3_str.vesta|");
}

// A VESTA line that holds a double quote is a command line: the program
// and its arguments as the quotes group them, the file after them.
TEST(GvaltrixSession, AQuotedVestaLineIsACommandLine) {
  const struct {
    const char* what;
    std::string quoted_line;  // VESTA is the path of the stand-in
    std::string got;
  } cases[] = {
      {"the path in quotes", "\"VESTA\"", "lamno3_str.vesta|"},
      {"the path in quotes, options after it", "\"VESTA\" -nogui \"a b\"", "-nogui|a b|lamno3_str.vesta|"},
  };
  for (const auto& c : cases) {
    Session s;
    s.fake_valtrix();
    std::string line = c.quoted_line;
    line.replace(line.find("VESTA"), 5, s.vesta_program().string());
    s.fake_vesta(line);
    ASSERT_EQ(s.run("menu 40002\nclose @2\nmenu 40015\nclose\n", s.job_arg()), 0) << s.read(s.dir.path / "out.txt");
    for (int i = 0; i < 200 && !fs::exists(s.dir.path / "vesta.txt"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(s.read(s.dir.path / "vesta.txt"), c.got) << c.what << "\n" << s.log();
  }
}

// While the report is shown the main window serves no command: the two
// VESTA commands chosen then are dropped (no box of a missing VESTA file),
// and the main window's close request closes the report only; the second
// one ends the program.
TEST(GvaltrixSession, TheShownReportDropsTheMainWindowsCommands) {
  Session s;
  s.fake_valtrix();
  s.fake_vesta();
  ASSERT_EQ(s.run("menu 40002\nmenu 40015\nmenu 40015\nclose\nclose\n", s.job_arg()), 0)
      << s.read(s.dir.path / "out.txt");
  const std::string log = s.log();
  ASSERT_NE(log.find("Valtrix Text Editor"), std::string::npos) << log;
  EXPECT_EQ(log.find("does not exist!"), std::string::npos) << log;
}

// Run whose check fails saves and runs nothing and then reads the job file
// again: the form shows the file, not the edits; a file gone since gives
// "Operation Cancelled: File does not exist" and the form as it was.
TEST(GvaltrixSession, RunWithAFailedCheckReadsTheFileAgain) {
  Session s;
  s.fake_valtrix();
  const std::string job = s.read(s.job / "lamno3.klf");
  ASSERT_EQ(s.run("set 1006 \"\"\nset 1004 edited title\nmenu 40002\nanswer ok\nmenu 40004\n", s.job_arg()), 0)
      << s.read(s.dir.path / "out.txt");
  std::string log = s.log();
  size_t box = log.find("Space Group is not defined");
  ASSERT_NE(box, std::string::npos) << log;
  EXPECT_NE(log.find("dialog-field 1 1004 = \"LaMnO3 oxygen mobility\"", box), std::string::npos) << log;
  EXPECT_NE(log.find("dialog-field 1 1006 = \"P n m a\"", box), std::string::npos) << log;
  EXPECT_EQ(log.find("edited title\"", box), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(s.dir.path / "calls.txt"));
  EXPECT_EQ(s.read(s.job / "lamno3.klf"), job);

  // A job file that is not there (named on the command line).
  ASSERT_EQ(s.run("answer ok\nset 1004 edited title\nmenu 40002\nanswer ok\nanswer ok\nmenu 40004\n",
                  {(s.job / "absent.klf").string()}),
            0);
  log = s.log();
  box = log.find("Space Group is not defined");
  ASSERT_NE(box, std::string::npos) << log;
  EXPECT_NE(log.find("Operation Cancelled: File does not exist", box), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(s.dir.path / "calls.txt"));
}

TEST(GvaltrixSession, ChecksOfTheDialogKeepTheEdits) {
  Session s;
  s.fake_valtrix();
  // A landscape with a blank map line is saved and run (valtrix says
  // what it lacks; the job read again has no cell); a job without a code is refused, nothing is saved and
  // the edits stay.
  ASSERT_EQ(s.run("menu 40005\nset 1002 job2\nset 1006 P 1\nselect 1031 2\nmenu 40002\nclose @2\nanswer ok\n"
                  "set 1002 \"\"\nset 1004 not saved\nselect 1031 3\nmenu 40008\nanswer ok\nmenu 40015\nclose\n",
                  {}),
            0)
      << s.read(s.dir.path / "out.txt");
  const std::string log = s.log();
  EXPECT_EQ(log.find("The map line"), std::string::npos) << log;
  EXPECT_NE(log.find("Codefil is not defined"), std::string::npos) << log;
  ASSERT_TRUE(fs::exists(s.job / "job2.klf"));
  EXPECT_EQ(s.read(s.job / "job2.klf").find("not saved"), std::string::npos);
  EXPECT_TRUE(fs::exists(s.dir.path / "calls.txt"));
  EXPECT_NE(log.find("1004=\"not saved\""), std::string::npos) << log;  // the edit stays in the form
  // New shows the defaults.
  EXPECT_NE(log.find("dialog-field 1 1014 = \"  3.200  0.000\""), std::string::npos) << log;
  EXPECT_NE(log.find("dialog-field 1 1041 = \"KORV_Restraints.tpcr\""), std::string::npos) << log;
  // Without a VESTA line in the settings, Run-VESTA does nothing.
  EXPECT_EQ(log.find("does not exist!"), std::string::npos) << log;
}

TEST(GvaltrixSession, RealValtrixAndImportOfACif) {
  Session s;
  s.real_valtrix();
  ASSERT_EQ(s.run("menu 40002\nclose @2\nmenu 40013\nfile " + (s.job / "LaMnO3.cif").string() + "\nclose\n",
                  s.job_arg()),
            0)
      << s.read(s.dir.path / "out.txt");
  const std::string log = s.log();
  const std::string report = s.read(s.job / "lamno3.bvs");
  EXPECT_NE(report.find(" => Refining energies...."), std::string::npos) << report;
  EXPECT_NE(log.find("Valtrix Text Editor"), std::string::npos) << log;
  // The CIF became a job of its own, loaded.
  EXPECT_TRUE(fs::exists(s.job / "LaMnO3_klf.klf"));
  EXPECT_NE(log.find("dialog-field 1 1002 = \"LaMnO3_klf\""), std::string::npos) << log;
  EXPECT_NE(log.find("dialog-field 1 1004 = \"KLF-file imported from CIF-file:LaMnO3.cif\""), std::string::npos) << log;
}

// The import writes the structure as the CIF gives it: LaMnO3.cif lists no
// oxidation numbers, so every atom shows the charge 0; Run saves the job
// and runs valtrix on it all the same.
TEST(GvaltrixSession, ImportedCifKeepsTheStructureAsRead) {
  Session s;
  s.fake_valtrix();
  ASSERT_EQ(s.run("menu 40013\nfile " + (s.job / "LaMnO3.cif").string() + "\nmenu 40002\nclose @2\nclose\n", {}), 0)
      << s.read(s.dir.path / "out.txt");
  const std::string log = s.log();
  EXPECT_EQ(log.find("refused"), std::string::npos) << log;
  for (const char* label : {"La1", "Mn2", "O3", "O4"}) {
    const std::string head = "grid 1 1013 cell 1 ";
    size_t at = log.find("\"" + std::string(label) + " ");
    ASSERT_NE(at, std::string::npos) << label << "\n" << log;
    at = log.rfind(head, at);
    ASSERT_NE(at, std::string::npos) << label << "\n" << log;
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(line.find(" 0.00   # "), std::string::npos) << line;
  }
  EXPECT_EQ(log.find("No charge"), std::string::npos) << log;
  EXPECT_NE(s.read(s.dir.path / "calls.txt").find("LaMnO3_klf|"), std::string::npos);
}

// A CIF of helium: the import asks nothing; Run saves and starts valtrix.
TEST(GvaltrixSession, ACifWithoutListedStatesIsRun) {
  Session s;
  s.fake_valtrix();
  korv::test::write_file((s.job / "he.cif").string(),
                         "data_he\n_cell_length_a 3.57\n_cell_length_b 3.57\n_cell_length_c 5.83\n"
                         "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 120\n"
                         "_symmetry_space_group_name_H-M 'P 1'\n"
                         "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
                         "_atom_site_fract_y\n_atom_site_fract_z\nHe1 He 0.0 0.0 0.0\n");
  ASSERT_EQ(s.run("menu 40013\nfile " + (s.job / "he.cif").string() + "\nmenu 40002\nclose @2\nclose\n", {}), 0)
      << s.read(s.dir.path / "out.txt");
  const std::string log = s.log();
  EXPECT_EQ(log.find("refused"), std::string::npos) << log;
  EXPECT_EQ(log.find("the species without a charge"), std::string::npos) << log;
  EXPECT_EQ(log.find("No charge"), std::string::npos) << log;
  EXPECT_TRUE(fs::exists(s.job / "he_klf.klf"));
  EXPECT_NE(s.read(s.dir.path / "calls.txt").find("he_klf|"), std::string::npos);
}

// The user's job with a comment of their own, the title edited and saved
// by Run: every line the front end writes has its own layout ("Title ",
// "Cell  ", "Spgr  " and its comment lines), the user's comments and VDIST
// are written again, and an energy landscape (BVEL) writes no DMAX line.
TEST(GvaltrixSession, AnEditedJobIsWrittenInTheFrontEndsLayout) {
  Session s;
  s.fake_valtrix();
  std::string mine = s.read(s.job / "lamno3.klf");
  mine.insert(mine.find("ATOM   O4"), "# kept: the second oxygen\n");
  korv::test::write_file((s.job / "lamno3.klf").string(), mine);
  ASSERT_EQ(s.run("set 1004 Oxygen paths\nset 1014 3.5 0.0\nmenu 40002\nclose @2\nclose\n", s.job_arg()), 0)
      << s.read(s.dir.path / "out.txt");
  const std::string saved = s.read(s.job / "lamno3.klf");
  EXPECT_EQ(saved.substr(0, saved.find('\n')), "Title Oxygen paths") << saved;
  for (const char* line : {"\n!   Unit cell parameters:  a, b, c, Alpha, Beta, Gamma\nCell  5.7327 7.67381 5.53544 90 90 90\n",
                           "\n!     Space Group\nSpgr  P n m a\n", "\n! LaMnO3 at 50 K (P n m a), the refined",
                           "\n# kept: the second oxygen\nAtom O4", "\nVDIST\n", "\n!   Valtrix instructions \n",
                           "\nBVEL 24 32 24 O-2 8.0 0.5\nPERCOLATION   3.0\n", "\nLVS_CMD CONN Mn O 0.0 2.3\n"})
    EXPECT_NE(saved.find(line), std::string::npos) << line << "\n" << saved;
  for (const char* absent : {"\nDMAX", "\nTOL", "\nDISTANCE", "TITLE  LaMnO3", "CELL   5.7327"})
    EXPECT_EQ(saved.find(absent), std::string::npos) << absent << "\n" << saved;
  EXPECT_TRUE(fs::exists(s.dir.path / "calls.txt"));  // the run went on
}

// Save as, cancelled: the job is written all the same, under its code.
TEST(GvaltrixSession, SaveAsCancelledWritesTheJob) {
  Session s;
  const std::string before = s.read(s.job / "lamno3.klf");
  ASSERT_EQ(s.run("set 1004 Oxygen paths\nmenu 40009\nanswer cancel\nclose\n", s.job_arg()), 0)
      << s.read(s.dir.path / "out.txt");
  const std::string saved = s.read(s.job / "lamno3.klf");
  EXPECT_NE(saved, before);
  EXPECT_EQ(saved.substr(0, saved.find('\n')), "Title Oxygen paths") << saved;
}

// Hostile counts of rows: a count the spin box cannot hold is refused as it
// is typed, and Save writes the job with all of its rows; a job with more
// user-given parameters than the spin box offers keeps them all at Save.
TEST(GvaltrixSession, HostileRowCountsKeepTheJobsRows) {
  struct Case {
    const char* field;
    const char* text;
  };
  const Case cases[] = {{"1020", "\"\""}, {"1020", "nan"}, {"1020", "-1"},        {"1020", "1e308"},
                        {"1020", "2147483648"}, {"1020", "450001"}, {"1025", "\"\""}, {"1035", "16"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.text);
    Session s;
    ASSERT_EQ(s.run(std::string("expect-refused\nset ") + c.field + " " + c.text + "\nmenu 40008\nclose\n", s.job_arg()), 0)
        << s.read(s.dir.path / "out.txt");
    EXPECT_NE(s.log().find(std::string("set ") + c.field + " " + c.text + " (refused: field " + c.field +
                           " holds a whole number in 0.."),
              std::string::npos)
        << s.log();
    // every row saved: the four atoms and the two viewer commands
    const std::string saved = s.read(s.job / "lamno3.klf");
    for (const char* row : {"\nAtom La1", "\nAtom Mn2", "\nAtom O3", "\nAtom O4", "\nLVS_CMD CONN Mn O 0.0 2.3\n",
                            "\nLVS_CMD POLY Mn2\n"})
      EXPECT_NE(saved.find(row), std::string::npos) << row << "\n" << saved;
  }
  // Sixteen BVPARM lines where the field runs 0..15: all shown, all saved.
  Session s;
  std::string mine = s.read(s.job / "lamno3.klf");
  std::string params;
  for (int i = 1; i <= 16; ++i) params += "BVPARM MN+3 O-2 1.7" + std::to_string(10 + i) + " 0.37\n";
  mine.insert(mine.find("DMAX"), params);
  korv::test::write_file((s.job / "lamno3.klf").string(), mine);
  ASSERT_EQ(s.run("set 1004 Oxygen paths\nmenu 40008\nclose\n", s.job_arg()), 0) << s.read(s.dir.path / "out.txt");
  std::string expected;
  for (int i = 1; i <= 16; ++i) expected += "BVPARM MN+3 O-2 1.7" + std::to_string(10 + i) + " 0.37\n";
  EXPECT_NE(s.read(s.job / "lamno3.klf").find(expected), std::string::npos) << s.read(s.job / "lamno3.klf");
  EXPECT_NE(s.log().find("grid 1 1015 cell 1 16 = \"MN+3 O-2 1.726 0.37\""), std::string::npos) << s.log();
}

// Run saves the form as it is and starts valtrix, which says what it
// cannot read (a cell "abc"); a form that reads but that valtrix refuses
// (a grid of 5000^3 points) shows valtrix's own reason in the box.
TEST(GvaltrixSession, RunChecksTheFormAndShowsValtrixsReason) {
  Session s;
  s.fake_valtrix();
  const std::string users = s.read(s.job / "lamno3.klf");
  ASSERT_EQ(s.run("set 1012 abc\nmenu 40002\nclose @2\nanswer ok\nclose\n", s.job_arg()), 0)
      << s.read(s.dir.path / "out.txt");
  EXPECT_NE(s.log().find("Bad Cell Parameters..."), std::string::npos) << s.log();  // the job read again
  EXPECT_EQ(s.log().find("is not saved"), std::string::npos) << s.log();
  EXPECT_NE(s.read(s.job / "lamno3.klf"), users);
  EXPECT_NE(s.read(s.job / "lamno3.klf").find("\nCell  abc"), std::string::npos) << s.read(s.job / "lamno3.klf");
  EXPECT_TRUE(fs::exists(s.dir.path / "calls.txt"));
  korv::test::write_file((s.job / "lamno3.klf").string(), users);
  s.real_valtrix();
  ASSERT_EQ(s.run("set 1029 50000 50000 50000 O-2 8.0 0.5\nmenu 40002\nanswer ok\nclose\n", s.job_arg()), 0)
      << s.read(s.dir.path / "out.txt");
  EXPECT_NE(s.log().find("The program valtrix ended with status 1 on lamno3.klf: The grid 50000 x 50000 x 50000 asks "
                         "for "),
            std::string::npos)
      << s.log();
}

// A run that leaves no report at all says so as any missing file does ("The
// file lamno3.bvs does not exist!"), after the status box when valtrix
// failed; a run that leaves only an older report says it wrote none.
TEST(GvaltrixSession, RunWithoutANewReport) {
  Session s;
  struct Case {
    const char* name;
    int status;
    bool older;  // a lamno3.bvs of an earlier run in the folder
    std::vector<std::string> said, not_said;
  };
  const std::vector<Case> cases = {
      {"ends normally, no report", 0, false, {"The file lamno3.bvs does not exist!"}, {"wrote no report"}},
      {"fails, no report",
       3,
       false,
       {"The program valtrix ended with status 3 on lamno3.klf", "The file lamno3.bvs does not exist!"},
       {"wrote no report"}},
      {"ends normally, an older report", 0, true, {"The program valtrix wrote no report lamno3.bvs"},
       {"does not exist", "Valtrix Text Editor"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path p = s.suite / "valtrix";
    fs::remove(p);
    korv::test::write_file(p.string(), "#!/bin/sh\nexit " + std::to_string(c.status) + "\n");
    fs::permissions(p, fs::perms::owner_all);
    fs::remove(s.job / "lamno3.bvs");
    if (c.older) korv::test::write_file((s.job / "lamno3.bvs").string(), "an older report\n");
    const std::string answers = c.said.size() > 1 ? "answer ok\nanswer ok\n" : "answer ok\n";
    ASSERT_EQ(s.run("menu 40002\n" + answers + "close\n", s.job_arg()), 0) << s.read(s.dir.path / "out.txt");
    const std::string log = s.log();
    size_t at = 0;
    for (const std::string& text : c.said) {
      at = log.find(text, at);
      ASSERT_NE(at, std::string::npos) << text << "\n" << log;
    }
    for (const std::string& text : c.not_said) EXPECT_EQ(log.find(text), std::string::npos) << text << "\n" << log;
  }
}

// Exit, Quit and the close box end the program at once, also with an edit
// not saved: no question, the job file as it was.
TEST(GvaltrixSession, LeavingEndsWithoutAQuestion) {
  const std::string question = "The job has changed. Save it before leaving?";
  const struct {
    const char* what;
    const char* leave;  // after the title was edited
  } cases[] = {{"Exit", "menu 40011\n"}, {"Quit", "menu 40004\n"}, {"the close box", "close @0\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    const std::string before = s.read(s.job / "lamno3.klf");
    ASSERT_EQ(s.run("set 1004 LaMnO3 at 10 K\n" + std::string(c.leave), s.job_arg()), 0) << s.read(s.dir.path / "out.txt");
    const std::string log = s.log();
    EXPECT_EQ(log.find(question), std::string::npos) << log;
    EXPECT_EQ(log.find("script line"), std::string::npos) << log;  // every line of the script was taken
    EXPECT_EQ(s.read(s.job / "lamno3.klf"), before);
  }
}

// Without a VESTA line in the settings, Run-VESTA does nothing, even on a
// job whose VESTA file is not there.
TEST(GvaltrixSession, RunVestaWithoutAVestaLineDoesNothing) {
  Session s;
  ASSERT_EQ(s.run("menu 40015\nclose\n", s.job_arg()), 0) << s.read(s.dir.path / "out.txt");
  EXPECT_EQ(s.log().find("does not exist!"), std::string::npos) << s.log();
  EXPECT_EQ(s.log().find("script line"), std::string::npos) << s.log();
}

// The settings file ~/.pvs/tpv.set as a FIFO, a folder or a device: the
// program says in one line that it is ignored, and goes on without VESTA;
// the FIFO is never opened.
TEST(GvaltrixSession, SettingsThatAreNoFilesAreIgnored) {
  struct Case {
    const char* what;
    const char* reason;
  };
  for (const Case& c : {Case{"a FIFO", "a FIFO, not a regular file"}, Case{"a folder", "a folder, not a regular file"},
                        Case{"a device", "a device, not a regular file"}}) {
    SCOPED_TRACE(c.what);
    Session s;
    const fs::path set = s.home / ".pvs" / "tpv.set";
    std::unique_ptr<korv::test::Fifo_Watch> fifo;
    if (c.what[2] == 'F') fifo = std::make_unique<korv::test::Fifo_Watch>(set);
    else if (c.what[2] == 'f') fs::create_directory(set);
    else fs::create_symlink("/dev/zero", set);
    ASSERT_EQ(s.run("menu 40015\nclose\n", s.job_arg()), 0) << s.read(s.dir.path / "out.txt");
    EXPECT_NE(s.read(s.dir.path / "out.txt").find("Settings file " + set.string() + " ignored (" + c.reason + "): the defaults are used"),
              std::string::npos)
        << s.read(s.dir.path / "out.txt");
    // no VESTA line: Run-VESTA does nothing
    EXPECT_EQ(s.log().find("does not exist!"), std::string::npos) << s.log();
    if (fifo) {
      EXPECT_FALSE(fifo->opened());
    }
  }
}

// The window as it opens without a job: the three grids' first rows are
// labelled, the atom count runs to 450000.
TEST(GvaltrixSession, TheStartGridsAreLabelled) {
  Session s;
  ASSERT_EQ(s.run("screen\nclose\n", {}), 0) << s.read(s.dir.path / "out.txt");
  const std::string log = s.log();
  EXPECT_NE(log.find("integer 1020 \"Number of Atoms:\" = \"0\" range 0..450000"), std::string::npos) << log;
  struct Grid {
    const char* head;
    const char* label;
    int labelled;
  };
  for (const Grid& g : {Grid{"grid 1013 ", "Atom #", 5}, Grid{"grid 1015 ", "BVSpar #", 7}, Grid{"grid 1033 ", "Lvs #", 7}}) {
    const size_t at = log.find(std::string("  ") + g.head);
    ASSERT_NE(at, std::string::npos) << g.head << log;
    for (int r = 1; r <= g.labelled; ++r)
      EXPECT_NE(log.find("    row " + std::to_string(r) + " \"" + g.label + std::to_string(r) + "\"", at), std::string::npos)
          << g.label << r;
  }
}

// File/New puts empty lists into the form: their grids are disabled and
// keep their rows (those of the form, or of the job before), while a
// count set to 0 by hand leaves three atom rows and two of the others.
TEST(GvaltrixSession, EmptyListsDisableTheirGridsOnly) {
  Session s;
  ASSERT_EQ(s.run("menu 40005\nscreen\nclose\n", {}), 0) << s.read(s.dir.path / "out.txt");
  std::string log = s.log();
  const size_t shown = log.rfind("grid 1013 \"\"");
  ASSERT_NE(shown, std::string::npos) << log;
  for (const char* grid : {"grid 1013 ", "grid 1015 ", "grid 1033 "}) {
    const size_t at = log.find(grid, shown - 10);
    ASSERT_NE(at, std::string::npos) << grid << log;
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(line.find(std::string(grid) == "grid 1013 " ? "rows 6 disabled" : "rows 7 disabled"), std::string::npos)
        << line;
  }
  for (const char* resized : {"grid 1 1013 rows", "grid 1 1015 rows", "grid 1 1033 rows"})
    EXPECT_EQ(log.find(resized), std::string::npos) << resized << log;
  // The job's 4 atoms, then File/New: the atom grid keeps its 4 rows.
  ASSERT_EQ(s.run("menu 40005\nscreen\nclose\n", s.job_arg()), 0);
  log = s.log();
  EXPECT_EQ(log.find("grid 1 1013 rows 3"), std::string::npos) << log;
  // The spinner set to 0: three atom rows.
  ASSERT_EQ(s.run("set 1020 0\nclose\n", s.job_arg()), 0);
  EXPECT_NE(s.log().find("grid 1 1013 rows 3"), std::string::npos) << s.log();
}

// The result files asked for before any run: each named in its box, the
// restraints file as the job names it, blank in a job without one.
TEST(GvaltrixSession, ResultFilesNotThereAreNamed) {
  Session s;
  const struct {
    const char* script;
    const char* said;
  } cases[] = {
      {"menu 40007\nanswer ok\n", "\"The file lamno3.bvs does not exist!\""},
      {"menu 40014\nanswer ok\n", "\"The file lamno3_sum.bvs does not exist!\""},
      {"menu 40010\nanswer ok\n", "\"The file  does not exist!\""},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(s.run(std::string(c.script) + "close\n", s.job_arg()), 0) << s.read(s.dir.path / "out.txt");
    EXPECT_NE(s.log().find(c.said), std::string::npos) << c.said << s.log();
  }
  // The restraints file the job names.
  korv::test::write_file((s.job / "named.klf").string(),
                         s.read(s.job / "lamno3.klf") + "RESTRAINTS\nRESTR_FILE my_restraints.tpcr\n");
  ASSERT_EQ(s.run("menu 40010\nanswer ok\nclose\n", {(s.job / "named.klf").string()}), 0);
  EXPECT_NE(s.log().find("\"The file my_restraints.tpcr does not exist!\""), std::string::npos) << s.log();
}

// A job file that is not there: the box says so in its own words.
TEST(GvaltrixSession, AMissingJobFileIsSaid) {
  Session s;
  ASSERT_EQ(s.run("answer ok\nclose\n", {(s.job / "none.klf").string()}), 0) << s.read(s.dir.path / "out.txt");
  EXPECT_NE(s.log().find("\"Operation Cancelled: File does not exist\""), std::string::npos) << s.log();
}

// Job files and CIFs that are no regular files, or whose first byte does
// not read, at start-up and with Import CIF: refused in a box naming the
// file and why (it was "contains nothing"), the FIFO never opened (it hung
// the program), nothing written.
TEST(GvaltrixSession, FilesThatDoNotReadAreRefusedWithTheirReason) {
  Session s;
  for (const char* ext : {".klf", ".cif"}) {
    const korv::test::Unreadable_Inputs bad(s.job, ext);
    for (const auto& c : bad.inputs) {
      const std::string& file = c.name;
      SCOPED_TRACE(file);
      const auto before = korv::test::folder_files(s.job);
      if (std::string(ext) == ".klf")
        s.run("answer ok\nclose\n", {(s.job / file).string()}, {korv::test::time_limit(30)});
      else
        s.run("menu 40013\nfile " + (s.job / file).string() + "\nanswer ok\nclose\n", s.job_arg(),
              {korv::test::time_limit(30)});
      EXPECT_NE(s.log().find("The file " + file + " cannot be read: " + c.reason), std::string::npos) << s.log();
      EXPECT_EQ(s.log().find("contains nothing"), std::string::npos) << s.log();
      EXPECT_EQ(korv::test::folder_files(s.job), before);
    }
    EXPECT_FALSE(bad.fifo.opened()) << ext;
  }
}

// A full disk, then a kill, while Run or Save writes the job: the job file
// is as it was, valtrix is not started; the full disk is said in a box, and
// a failed Save ends with it (no Save as dialog follows).
TEST(GvaltrixSession, AFailedSaveLeavesTheJobAndRunsNothing) {
  struct Case {
    const char* command;
    bool kill;
    int status;
  };
  for (const Case c : {Case{"40002", false, 0}, Case{"40002", true, 128 + 9}, Case{"40008", false, 0},
                       Case{"40008", true, 128 + 9}}) {
    SCOPED_TRACE(std::string(c.command) + (c.kill ? " killed" : " full disk"));
    Session s;
    s.fake_valtrix();
    const auto before = korv::test::folder_files(s.job);
    EXPECT_EQ(s.run(std::string("set 1004 Oxygen paths\nmenu ") + c.command + "\nanswer ok\nclose\n", s.job_arg(),
                    {korv::test::write_fault(200, c.kill)}),
              c.status)
        << s.read(s.dir.path / "out.txt");
    EXPECT_FALSE(fs::exists(s.dir.path / "calls.txt"));
    const auto after = korv::test::folder_files(s.job);
    ASSERT_TRUE(after.count("lamno3.klf"));
    EXPECT_EQ(after.at("lamno3.klf"), before.at("lamno3.klf"));
    if (!c.kill) {
      EXPECT_EQ(after, before);  // no temporary file left either
      const std::string log = s.log();
      EXPECT_NE(log.find("cannot write lamno3.klf: No space left on device"), std::string::npos) << log;
      EXPECT_EQ(log.find("file-dialog"), std::string::npos) << log;
    }
  }
}

// The help page closes on its window's close request and on Escape (the
// program itself handles neither), and the program goes on.
TEST(GvaltrixSession, HelpPageClosesOnRequestAndOnEscape) {
  korv::test::Scratch_Dir dir{"gvaltrix help"};
  korv::test::write_file((dir.path / "script.txt").string(), korv::test::help_session_script("menu 40003"));
  const korv::test::Program_Run r = korv::test::run_program(
      GVALTRIX_EXE, {"--record", (dir.path / "script.txt").string(), (dir.path / "log.txt").string()}, dir.path,
      {{"PRAVELIN", KORV_HELP_SUITE}, {"HOME", dir.path.string()}});
  EXPECT_EQ(r.status, 0) << r.output;
  const std::string log = korv::test::read_file((dir.path / "log.txt").string());
  EXPECT_EQ(korv::test::help_session_faults(log, "/Html/Valtrix.html"), "") << log;
}

// The list of dialog 107: the texts of the group's operators, one "Symm  "
// line each (P b n m: eight, from x,y,z).
TEST(GvaltrixSession, OperatorListHoldsTheOperatorsTexts) {
  Session s;
  ASSERT_EQ(s.run("button 1043\nbutton 1\nclose\n", {"lamno3.klf"}), 0) << s.read(s.dir.path / "out.txt");
  const std::string log = s.log();
  const size_t at = log.find("1046");
  ASSERT_NE(at, std::string::npos) << log;
  const std::string line = log.substr(at, log.find('\n', at) - at);
  EXPECT_NE(line.find("Symm  x,y,z"), std::string::npos) << line;
  EXPECT_NE(line.find("Symm  -x,-y,-z"), std::string::npos) << line;
  EXPECT_EQ(line.find("(0,0,z)"), std::string::npos) << line;
}

}  // namespace gvaltrix_session_test
