// The program itself on the recording backend with the bundled job: Run
// saving the form first and starting integrax (a stand-in on PATH that
// records its arguments, its folder and the job it read) in the job's
// folder, a failing and a missing integrax, the checks of the form, the
// twin fields, Print, the views and Exit with edits.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "korv_test_fifo.h"
#include "korv_test_files.h"
#include "korv_test_programs.h"

namespace gintegrax_session_test {

namespace fs = std::filesystem;

struct Session {
  korv::test::Scratch_Dir dir{"gintegrax session"};
  fs::path job = dir.path / "job dir";
  fs::path bin = dir.path / "bin";
  fs::path suite = dir.path / "suite";
  Session() {
    fs::create_directories(job);
    fs::create_directories(bin);
    fs::create_directories(suite);
    fs::create_directories(dir.path / ".pvs");
    fs::copy_file(fs::path(GINTEGRAX_EXAMPLES) / "job.red", job / "job.red");
    settings("Prefix = env\n");  // no display: integrax runs in place of a console window
  }
  // The toolbar's settings file in the session's $HOME.
  void settings(const std::string& text) const {
    korv::test::write_file((dir.path / ".pvs" / "tpv.set").string(), text);
  }
  // integrax's stand-in: its arguments, folder and the job it found; a
  // listing; the exit status asked for.
  void fake_integrax(int status, bool listing = true) const {
    const std::string calls = (dir.path / "calls.txt").string();
    korv::test::write_file((bin / "integrax").string(),
                           "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + calls + "\"\npwd >> \"" + calls + "\"\n"
                           "cp \"$1.red\" \"" + (dir.path / "seen.red").string() + "\"\n" +
                           (listing ? "echo \"listing of $1\" > \"$1.out\"\n" : "") + "exit " +
                           std::to_string(status) + "\n");
    fs::permissions(bin / "integrax", fs::perms::owner_all);
  }
  // gintegrax, started from the scratch folder on a recorded script; its
  // exit status.
  int run(const std::string& script, const std::vector<std::string>& args,
          const std::vector<std::pair<std::string, std::string>>& env = {}) const {
    korv::test::write_file((dir.path / "script.txt").string(), script);
    std::vector<std::string> all = {"--record", (dir.path / "script.txt").string(), (dir.path / "log.txt").string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<std::pair<std::string, std::string>> vars = {
        {"PATH", bin.string() + ":/usr/bin:/bin"}, {"PRAVELIN", suite.string()}, {"HOME", dir.path.string()}};
    vars.insert(vars.end(), env.begin(), env.end());
    const korv::test::Program_Run r = korv::test::run_program(GINTEGRAX_EXE, all, dir.path, vars);
    korv::test::write_file((dir.path / "out.txt").string(), r.output);
    return r.status;
  }
  std::string read(const fs::path& p) const { return korv::test::read_file(p.string()); }
  std::string log() const { return read(dir.path / "log.txt"); }
  std::vector<std::string> job_arg() const { return {(job / "job.red").string()}; }
};

// The example job as Save writes it: the user's comments kept, every line
// of the form in the program's layout ("SCALE " and G12.4 with its four
// blanks, "DOMAIN ", "TWIN ", "TWIN_end " with their blank).
std::string in_layout(std::string job) {
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"SCALE    1.000\n", "SCALE    1.000    \n"}, {"\nDOMAIN\n", "\nDOMAIN \n"}, {"\nTWIN\n", "\nTWIN \n"},
           {"\nTWIN_end\n", "\nTWIN_end \n"}})
    if (const size_t at = job.find(from); at != std::string::npos) job.replace(at, from.size(), to);
  return job;
}

TEST(GintegraxSession, RunStartsIntegraxOnTheJobAsLastSaved) {
  Session s;
  s.fake_integrax(0);
  ASSERT_EQ(s.run("set 1002 Edited title\nmenu 40008\nclose @2\nmenu 40013\nclose @3\nmenu 40014\nanswer ok\nclose\n",
                  s.job_arg()),
            0)
      << s.read(s.dir.path / "out.txt");
  const std::string log = s.log();
  // The job opened from the command line fills the form.
  EXPECT_NE(log.find("dialog-field 1 1006 = \"    5.436000    5.742000    7.668000       90.0000     90.0000     90.0000\""),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("status 0 part 2 \"" + s.job.string() + "/\""), std::string::npos) << log;
  // Six parts, the values (2, 4 and 6) with a border, their captions none.
  EXPECT_NE(log.find("status 0 parts 1000 5500 650 1400 420 -1 borders 2 4 6\n"), std::string::npos) << log;
  // integrax got the code alone, ran in the job's folder, and read the job
  // as last saved: the edit made just before Run is not in it.
  EXPECT_EQ(s.read(s.dir.path / "calls.txt"), "job|" + s.job.string() + "\n");
  const std::string original = s.read(fs::path(GINTEGRAX_EXAMPLES) / "job.red");
  EXPECT_EQ(s.read(s.dir.path / "seen.red"), original);
  EXPECT_EQ(s.read(s.job / "job.red"), original);
  // Its listing is shown, then the job file; the missing .rej is named.
  EXPECT_NE(log.find("Integrax Text Editor"), std::string::npos) << log;
  EXPECT_NE(log.find("The file job.rej does not exist!"), std::string::npos) << log;
  // The wait cursor while integrax runs, the normal one before its listing
  // is shown; the status bar keeps the code.
  const size_t run = log.find("<< menu 40008"), wait = log.find("cursor wait\n", run),
               arrow = log.find("cursor arrow\n", wait), shown = log.find("Integrax Text Editor", run);
  ASSERT_NE(wait, std::string::npos) << log.substr(run);
  EXPECT_LT(arrow, shown) << log.substr(run);
  EXPECT_EQ(log.find("integrax running"), std::string::npos) << log;
}

// Save, then Run, on the user's file: the file integrax reads keeps the
// user's comments, every line of the form in the program's layout (the
// scale in G12.4).  A number field the kit cannot read saves the job
// without that value.
TEST(GintegraxSession, SaveWritesTheLayoutAndLeavesOutAFieldThatDoesNotRead) {
  Session s;
  s.fake_integrax(0);
  const std::string users = in_layout(s.read(fs::path(GINTEGRAX_EXAMPLES) / "job.red"));
  const std::string save = "menu 40005\nfile " + (s.job / "job.red").string() + "\nanswer yes\n";
  ASSERT_EQ(s.run(save + "menu 40008\nclose @2\nclose\n", s.job_arg()), 0) << s.read(s.dir.path / "out.txt");
  EXPECT_EQ(s.read(s.job / "job.red"), users);
  EXPECT_EQ(s.read(s.dir.path / "seen.red"), users);
  struct Case {
    std::string field, text, key;
  };
  const Case cases[] = {{"1016", "abc", "\nWAVE"}, {"1045", "1.0x", "\nSCALE"}};
  for (const Case& c : cases) {
    korv::test::write_file((s.job / "job.red").string(), users);
    ASSERT_EQ(s.run("set " + c.field + " " + c.text + "\n" + save + "menu 40007\n", s.job_arg()), 0)
        << s.read(s.dir.path / "out.txt");
    EXPECT_EQ(s.log().find("does not read as a number"), std::string::npos) << s.log();
    const std::string saved = s.read(s.job / "job.red");
    ASSERT_NE(users.find(c.key), std::string::npos);
    EXPECT_EQ(saved.find(c.key), std::string::npos) << c.field << "\n" << saved;
  }
  // A job file that is not there: the box in its own words.
  ASSERT_NE(s.run("close\n", {(s.job / "none.red").string()}), 0);
  EXPECT_NE(s.log().find("\"Cannot Found the Input Integrax File!\""), std::string::npos) << s.log();
}

// Hostile domain counts: what the spin box cannot hold is refused as it is
// typed, and Save writes the job with its three TWIN_mat lines.
TEST(GintegraxSession, HostileDomainCountsKeepTheTwinMatrices) {
  for (const char* text : {"\"\"", "nan", "-1", "1e308", "2147483648", "25"}) {
    SCOPED_TRACE(text);
    Session s;
    s.fake_integrax(0);
    const std::string users = in_layout(s.read(s.job / "job.red"));
    ASSERT_EQ(s.run(std::string("expect-refused\nset 1037 ") + text + "\nmenu 40005\nfile " + (s.job / "job.red").string() +
                        "\nanswer yes\nmenu 40008\nclose @2\nclose\n",
                    s.job_arg()),
              0)
        << s.read(s.dir.path / "out.txt");
    EXPECT_NE(s.log().find(std::string("set 1037 ") + text + " (refused: field 1037 holds a whole number in 0..24)"),
              std::string::npos)
        << s.log();
    EXPECT_EQ(s.read(s.job / "job.red"), users);
    EXPECT_EQ(s.read(s.dir.path / "seen.red"), users);
  }
}

// A twin matrix entry too wide for the grid's F10.4 (100000) is shown
// whole, not as stars that Save could not read back: Save writes it whole
// and Run starts integrax on it.
TEST(GintegraxSession, WideTwinEntriesAreShownWholeAndRun) {
  Session s;
  s.fake_integrax(0);
  std::string users = s.read(s.job / "job.red");
  const std::string from = "TWIN_mat       1.0000", to = "TWIN_mat       100000.0";
  ASSERT_NE(users.find(from), std::string::npos);
  users.replace(users.find(from), from.size(), to);
  korv::test::write_file((s.job / "job.red").string(), users);
  ASSERT_EQ(s.run("menu 40005\nfile " + (s.job / "job.red").string() + "\nanswer yes\nmenu 40008\nclose @2\nclose\n",
                  s.job_arg()),
            0)
      << s.read(s.dir.path / "out.txt");
  const std::string log = s.log();
  EXPECT_NE(log.find("cell 1 1 = \" 100000.0000    0.0000    0.0000"), std::string::npos) << log;
  EXPECT_EQ(log.find("****"), std::string::npos) << log;
  EXPECT_EQ(log.find("Bad TWIN Matrix"), std::string::npos) << log;
  // the entry written again whole in its column's layout
  const std::string seen = s.read(s.dir.path / "seen.red");
  EXPECT_NE(seen.find("TWIN_mat  100000.0000      0.0000"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("****"), std::string::npos) << seen;
}

// Help > Manual opens the page the build puts among the suite's pages.
TEST(GintegraxSession, TheManualIsAmongTheSuitesPages) {
  Session s;
  const fs::path page = fs::path(KORV_SUITE_DIR) / "Html" / "integrax.html";
  ASSERT_TRUE(fs::is_regular_file(page));
  fs::create_directories(s.suite / "Html");
  fs::copy_file(page, s.suite / "Html" / "integrax.html");
  ASSERT_EQ(s.run("menu 40010\nclose @2\nmenu 40007\n", s.job_arg()), 0) << s.read(s.dir.path / "out.txt");
  const std::string log = s.log();
  EXPECT_EQ(log.find("Help page not found"), std::string::npos) << log;
  EXPECT_NE(log.find("integrax.html"), std::string::npos) << log;
}

// A $PRAVELIN of blanks is no suite folder: Manual and the form's Help
// button do nothing (no box of a page missing under "   /Html").
TEST(GintegraxSession, ABlankSuiteFolderOpensNoManual) {
  Session s;
  for (const char* suite : {"", "   "}) {
    SCOPED_TRACE(std::string("PRAVELIN \"") + suite + "\"");
    ASSERT_EQ(s.run("menu 40010\nbutton 9\nmenu 40011\nbutton 1\nclose\n", s.job_arg(), {{"PRAVELIN", suite}}), 0)
        << s.read(s.dir.path / "out.txt");
    const std::string log = s.log();
    const size_t manual = log.find("<< menu 40010");
    ASSERT_NE(manual, std::string::npos) << log;
    EXPECT_EQ(log.find("Help page not found"), std::string::npos) << log;
    EXPECT_EQ(log.find("integrax.html"), std::string::npos) << log;
    EXPECT_NE(log.find("Version: July - 2010", manual), std::string::npos) << log;  // the session went on
  }
}

// New empties the job and the form and disables Save, Print and Run; the
// status bar keeps the folder and the code it showed.
TEST(GintegraxSession, NewLeavesTheStatusBar) {
  Session s;
  ASSERT_EQ(s.run("menu 40002\nclose\n", s.job_arg()), 0) << s.read(s.dir.path / "out.txt");
  const std::string log = s.log();
  const size_t new_job = log.find("<< menu 40002");
  ASSERT_NE(new_job, std::string::npos) << log;
  EXPECT_NE(log.find("status 0 part 4 \"job\""), std::string::npos) << log;
  EXPECT_LT(log.find("status 0 part 4 \"job\""), new_job) << log;
  EXPECT_EQ(log.find("status 0 part", new_job), std::string::npos) << log.substr(new_job);
  for (const char* command : {"40005", "40006", "40008"})
    EXPECT_NE(log.find(std::string("toolbar-button @0 ") + command + " disabled", new_job), std::string::npos)
        << command << "\n" << log.substr(new_job);
}

TEST(GintegraxSession, FailingAndMissingIntegrax) {
  Session s;
  // An old listing stays unshown when integrax fails.
  korv::test::write_file((s.job / "job.out").string(), "an old listing\n");
  s.fake_integrax(3, false);
  ASSERT_EQ(s.run("menu 40008\nanswer ok\nclose\n", s.job_arg()), 0) << s.read(s.dir.path / "out.txt");
  std::string log = s.log();
  EXPECT_NE(log.find("The program integrax ended with status 3 on job.red"), std::string::npos) << log;
  EXPECT_EQ(log.find("Integrax Text Editor"), std::string::npos) << log;
  // A run that ends well but writes no listing says so.
  s.fake_integrax(0, false);
  ASSERT_EQ(s.run("menu 40008\nanswer ok\nclose\n", s.job_arg()), 0);
  log = s.log();
  EXPECT_NE(log.find("The program integrax wrote no listing job.out"), std::string::npos) << log;
  EXPECT_EQ(log.find("Integrax Text Editor"), std::string::npos) << log;
  // Absent from PATH and $PRAVELIN: the box says where it was looked for.
  fs::remove(s.bin / "integrax");
  ASSERT_EQ(s.run("menu 40008\nanswer ok\nclose\n", s.job_arg()), 0);
  log = s.log();
  EXPECT_NE(log.find("The program integrax was not found; it was looked for on PATH (" + s.bin.string() +
                     ":/usr/bin:/bin) and $PRAVELIN (" + s.suite.string() + ")"),
            std::string::npos)
      << log;
}

// integrax runs in a console window of its own: the terminal of the
// settings' Prefix line (a stand-in that notes its arguments and runs
// them), and its input is that terminal's; a terminal that cannot be
// started is said.
TEST(GintegraxSession, IntegraxRunsInTheConsoleOfTheSettings) {
  Session s;
  s.fake_integrax(0);
  const fs::path term = s.bin / "my term";
  korv::test::write_file(term.string(), "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + (s.dir.path / "term.txt").string() +
                                            "\"\nshift\nexec \"$@\" < /dev/null\n");
  fs::permissions(term, fs::perms::owner_all);
  s.settings("! the toolbar's settings\nVESTA = vesta\nPrefix = \"" + term.string() + "\" -e\n");
  ASSERT_EQ(s.run("menu 40008\nclose @2\nclose\n", s.job_arg()), 0) << s.read(s.dir.path / "out.txt");
  const std::string said = s.read(s.dir.path / "term.txt");
  EXPECT_EQ(said.rfind("-e|sh|-c|", 0), 0u) << said;
  EXPECT_NE(said.find("|integrax|" + (s.bin / "integrax").string() + "|job|"), std::string::npos) << said;
  EXPECT_EQ(s.read(s.dir.path / "calls.txt"), "job|" + s.job.string() + "\n");
  EXPECT_NE(s.log().find("Integrax Text Editor"), std::string::npos) << s.log();
  // A terminal that is not there.
  s.settings("Prefix = " + (s.bin / "no-term").string() + " -e\n");
  fs::remove(s.job / "job.out");
  ASSERT_EQ(s.run("menu 40008\nanswer ok\nclose\n", s.job_arg()), 0);
  EXPECT_NE(s.log().find("The program integrax could not be run in a console window (" + (s.bin / "no-term").string() +
                         " -e)"),
            std::string::npos)
      << s.log();
  EXPECT_FALSE(fs::exists(s.job / "job.out"));
}

TEST(GintegraxSession, ChecksOfTheForm) {
  Session s;
  s.fake_integrax(0);
  // New clears the form, including an earlier job's twin values; a blank
  // cell, a transformation of eight numbers and a bad K-vector are refused
  // and nothing is written; Average K-domains unchecks itself without a
  // vector.
  ASSERT_EQ(s.run("menu 40002\nset 1006 1 1 1 90 90 90\nmenu 40008\nanswer ok\nset 1006 \"\"\n"
                  "set 1004 fresh\nmenu 40005\nanswer ok\n"
                  "set 1006 4 4 4 90 90 90\nset 1019 1 0 0 0 1 0 0 0\nmenu 40005\nanswer ok\n"
                  "set 1019 \"\"\nset 1021 0.5 x 0\nmenu 40005\nanswer ok\n"
                  "set 1021 \"\"\ncheck 1022 1\nset 1002 t\nmenu 40005\nfile " + (s.job / "fresh.red").string() +
                      "\nmenu 40008\nclose @2\nclose\n",
                  s.job_arg()),
            0)
      << s.read(s.dir.path / "out.txt");
  const std::string log = s.log();
  // Run without a code starts nothing.
  EXPECT_NE(log.find("The input file passed to Integrax program was empty!"), std::string::npos) << log;
  EXPECT_NE(log.find("Bad Cell Parameters were introduced!"), std::string::npos) << log;
  EXPECT_NE(log.find("Incorrect Transformation Matrix!"), std::string::npos) << log;
  EXPECT_NE(log.find("Incorrect Propagation Vector!"), std::string::npos) << log;
  const size_t after_new = log.find("<< menu 40002");
  ASSERT_NE(after_new, std::string::npos);
  EXPECT_NE(log.find("dialog-field 1 1042 = \"\"", after_new), std::string::npos) << log;
  EXPECT_NE(log.find("dialog-field 1 1032 = \"\"", after_new), std::string::npos) << log;
  EXPECT_NE(log.find("dialog-field 1 1022 = 0", log.find("<< check 1022 1")), std::string::npos) << log;
  // Leaving asks nothing.
  EXPECT_EQ(log.find("Save it before leaving?"), std::string::npos) << log;
  // Save wrote the valid form as fresh.red and Run ran integrax on it.
  EXPECT_EQ(s.read(s.dir.path / "calls.txt"), "fresh|" + s.job.string() + "\n");
  const std::string saved = s.read(s.job / "fresh.red");
  EXPECT_EQ(saved, "TITLE t\nINPFIL \nOUTFIL fresh\nCELL     4.000000    4.000000    4.000000     90.0000     90.0000     90.0000\n"
                   "WAVE      1.00000\nHKL_T    0\nSCALE    1.000    \n");
}

TEST(GintegraxSession, TwinDomainsPrintAndExitWithEdits) {
  Session s;
  // New fills no twin field for a job without a twin, so the twin fields
  // keep the opened job's values (its diffractometer, its second domain);
  // three domains given, the third typed over; one taken away again by the
  // spin; Save as the proposed name; Print; Exit with an edit ends the
  // program at once, without a question.  The spin still shows the opened
  // job's 3 while the new job has no domain: ticking the twin box opens no
  // row, the spin's steps to 2 and 3 open them.
  ASSERT_EQ(s.run("menu 40002\nset 1006 4 4 4 90 90 90\ncheck 1025 1\nset 1027 two\nset 1037 2\nset 1037 3\n"
                  "cell 1038 1 1 1 0 0 0 1 0 0 0 1\ncell 1038 1 3 0 1 0 1 0 0 0 0 -1\nset 1037 2\nset 1004 tw\n"
                  "menu 40005\nfile " + (s.job / "tw.red").string() + "\n"
                  "expect-refused\nmenu 40006\n"
                  "set 1002 changed\nmenu 40007\nmenu 40007\n",
                  s.job_arg()),
            0)
      << s.read(s.dir.path / "out.txt");
  const std::string log = s.log();
  const std::string saved = s.read(s.job / "tw.red");
  EXPECT_NE(saved.find("TWIN \nTWIN_nam two\nTWIN_typ    1\n"
                       "TWIN_mat       1.0000      0.0000      0.0000      0.0000      1.0000      0.0000      0.0000      0.0000      1.0000\n"
                       "TWIN_mat      -0.5000      0.8660      0.0000     -0.8660     -0.5000      0.0000      0.0000      0.0000      1.0000\n"
                       "TWIN_mac D9 four-circle\nTWIN_end \n"),
            std::string::npos)
      << saved << log;
  // New disabled Print and only a job file read enables it again: a Save
  // does not.
  EXPECT_NE(log.find("<< menu 40006 (refused: menu item 40006 \"&Print\" disabled) expected"), std::string::npos)
      << log;
  EXPECT_EQ(log.find("print \"tw.red\""), std::string::npos) << log;
  EXPECT_EQ(log.find("Save it before leaving?"), std::string::npos) << log;
  // Exit ended the program: the second Exit was never taken, the edit not saved
  EXPECT_EQ(log.find("<< menu 40007", log.find("<< menu 40007") + 1), std::string::npos) << log;
  EXPECT_EQ(s.read(s.job / "tw.red"), saved);
  EXPECT_EQ(saved.find("changed"), std::string::npos) << saved;
}

// Print: the job file as text on the printer chosen in the print dialog,
// which opens on a portrait page; the bundled job's 23 lines, four of 117
// characters wrapped at the kit's 100 columns, make 27 lines: one page of
// the kit's 60.  A Cancel there prints nothing and says nothing, and no
// file dialog is shown on either road.
TEST(GintegraxSession, PrintGoesToThePrinterChosenInThePrintDialog) {
  struct Case {
    const char* what;
    const char* answer;
    std::vector<std::string> present, absent;
  };
  const Case cases[] = {
      {"OK", "printer lp1 copies 2",
       {"print-dialog ", " portrait\n", "print \"job.red\" to printer \"lp1\" copies 2 pages 1\n", "Page 1\" lines 27\n"},
       {"file-dialog", "was not printed"}},
      {"OK on the dialog's defaults", "answer ok", {"print \"job.red\" to printer \"Printer\" copies 1 pages 1\n"},
       {"file-dialog", "was not printed"}},
      {"Cancel", "answer cancel", {"print-dialog "}, {"\nprint \"", "file-dialog", "was not printed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    ASSERT_EQ(s.run("menu 40006\n" + std::string(c.answer) + "\nmenu 40007\n", s.job_arg()), 0)
        << s.read(s.dir.path / "out.txt");
    const std::string log = s.log();
    const size_t print = log.find("<< menu 40006");
    ASSERT_NE(print, std::string::npos) << log;
    const std::string after = log.substr(print);
    for (const std::string& p : c.present) EXPECT_NE(after.find(p), std::string::npos) << p << "\n" << after;
    for (const std::string& a : c.absent) EXPECT_EQ(after.find(a), std::string::npos) << a << "\n" << after;
  }
}

TEST(GintegraxSession, TheCodeOfANameWithTwoDotsAndTheAboutBox) {
  Session s;
  fs::copy_file(s.job / "job.red", s.job / "a.b.red");
  // The code is the name up to its first dot; the job view looks for it.
  ASSERT_EQ(s.run("menu 40013\nanswer ok\nmenu 40011\nbutton 1\nmenu 40010\nanswer ok\nclose\n",
                  {(s.job / "a.b.red").string()}),
            0)
      << s.read(s.dir.path / "out.txt");
  const std::string log = s.log();
  EXPECT_NE(log.find("status 0 part 4 \"a\""), std::string::npos) << log;
  EXPECT_NE(log.find("The file a.red does not exist!"), std::string::npos) << log;
  EXPECT_NE(log.find("Version: July - 2010"), std::string::npos) << log;
  // the program's name in the box's 12-point face, bold
  EXPECT_NE(log.find("label 1046 \"GUI Integrax Program\" bold"), std::string::npos) << log;
  // The manual is the suite's Html/integrax.html (missing here: named).
  EXPECT_NE(log.find((s.suite / "Html" / "integrax.html").string()), std::string::npos) << log;
}

TEST(GintegraxSession, AFailedOpenDisablesTheJobCommands) {
  // A job that does not read and files that are no regular files: each
  // failed Open disables Save, Print and Run and shows the chosen path's
  // folder and code in the status bar.  A missing file, typed without its
  // extension, gets ".red" and is asked about; confirmed, it fails in the
  // reader.
  struct Case {
    std::string typed, name, said, answers = "answer ok\n";
  };
  const std::vector<Case> cases = {
      {"bad.red", "bad.red", "Error reading the propagation vector!"},
      {"device.red", "device.red", "cannot be read: a device, not a regular file)"},
      {"folder.x.red", "folder.x.red", "cannot be read: a folder, not a regular file)"},
      {"nothere", "nothere.red", "Cannot Found the Input Integrax File!", "answer yes\nanswer ok\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    const fs::path other = s.dir.path / "other dir";
    fs::create_directories(other);
    korv::test::write_file((other / "bad.red").string(), "TITLE bad\nKVEC a b c\n");
    fs::create_symlink("/dev/zero", other / "device.red");
    fs::create_directories(other / "folder.x.red");
    ASSERT_EQ(s.run("menu 40003\nfile " + (other / c.typed).string() + "\n" + c.answers +
                        "expect-refused\nmenu 40008\nexpect-refused\nmenu 40006\nexpect-refused\n"
                        "menu 40005\nclose\n",
                    s.job_arg(), {korv::test::time_limit(30)}),
              0)
        << s.read(s.dir.path / "out.txt");
    const std::string log = s.log();
    const size_t open = log.find("<< file ");
    ASSERT_NE(open, std::string::npos) << log;
    EXPECT_NE(log.find(c.said, open), std::string::npos) << log;
    for (const char* item : {"40005 \"&Save\"", "40006 \"&Print\"", "40008 \"&Run\""}) {
      EXPECT_NE(log.find(std::string("menu-item 0 ") + item + " disabled", open), std::string::npos) << item << log;
      EXPECT_NE(log.find(std::string("(refused: menu item ") + item + " disabled) expected", open), std::string::npos)
          << item << log;
    }
    EXPECT_NE(log.find("status 0 part 2 \"" + other.string() + "/\"", open), std::string::npos) << log;
    if (c.typed != c.name) {
      EXPECT_NE(log.find((other / c.name).string() + "\\r\\ndoes not exist. Use this name?", open), std::string::npos)
          << log;
    }
    const std::string code = c.name.substr(0, c.name.find('.'));
    EXPECT_NE(log.find("status 0 part 4 \"" + code + "\"", open), std::string::npos) << log;
  }
}

// Browse... asks about a missing reflection file and gives a name typed
// without extension the filter's (".hkl"); No opens the dialog again.
TEST(GintegraxSession, BrowseAsksAboutAMissingReflectionFile) {
  Session s;
  korv::test::write_file((s.job / "there.int").string(), "1 0 0 10.0 1.0\n");
  struct Case {
    std::string script, field;
  };
  const std::vector<Case> cases = {
      {"file " + (s.job / "refl").string() + "\nanswer yes\n", (s.job / "refl.hkl").string()},
      {"file " + (s.job / "refl").string() + "\nanswer no\nfile " + (s.job / "there.int").string() + "\n",
       (s.job / "there.int").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ASSERT_EQ(s.run("button 1012\n" + c.script + "close\n", s.job_arg()), 0) << s.read(s.dir.path / "out.txt");
    const std::string log = s.log();
    const size_t browse = log.find("<< button 1012");
    ASSERT_NE(browse, std::string::npos) << log;
    EXPECT_NE(log.find((s.job / "refl.hkl").string() + "\\r\\ndoes not exist. Use this name?", browse),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("1011 = \"" + c.field + "\"", browse), std::string::npos) << log;
  }
}

// The working directory of the status bar as the argument gives it, and
// Open resetting the job before its file dialog: cancelled, the form still
// shows the earlier job while the job has no code, so Run finds an empty
// input and starts nothing.
TEST(GintegraxSession, AnArgumentsFolderAndACancelledOpen) {
  Session s;
  s.fake_integrax(0);
  ASSERT_EQ(s.run("menu 40003\nanswer cancel\nmenu 40008\nanswer ok\nclose\n", {"job dir/job.red"}), 0)
      << s.read(s.dir.path / "out.txt");
  const std::string log = s.log();
  EXPECT_NE(log.find("status 0 part 2 \"job dir/\""), std::string::npos) << log;
  EXPECT_EQ(log.find("status 0 part 2 \"" + s.job.string()), std::string::npos) << log;
  const size_t run = log.find("<< menu 40008");
  ASSERT_NE(run, std::string::npos) << log;
  EXPECT_NE(log.find("The input file passed to Integrax program was empty!", run), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(s.dir.path / "calls.txt"));
}

// Save under another name: the job file and the status bar take the name
// and its code, the form's code field keeps what it showed.
TEST(GintegraxSession, SaveUnderAnotherNameLeavesTheCodeField) {
  Session s;
  ASSERT_EQ(s.run("menu 40005\nfile " + (s.job / "other.red").string() + "\nclose\n", s.job_arg()), 0)
      << s.read(s.dir.path / "out.txt");
  const std::string log = s.log();
  const size_t saved = log.find("<< file ");
  ASSERT_NE(saved, std::string::npos) << log;
  EXPECT_NE(s.read(s.job / "other.red").find("OUTFIL other\n"), std::string::npos);
  EXPECT_NE(log.find("status 0 part 4 \"other\"", saved), std::string::npos) << log;
  EXPECT_EQ(log.find("dialog-field 1 1004 = \"other\"", saved), std::string::npos) << log;
  EXPECT_NE(log.find("1004=\"job\"", saved), std::string::npos) << log;
}

// Job files that are no regular files, or whose first byte does not read,
// at start-up and with Open: refused in a box naming the file and why, the
// FIFO never opened (it hung the program).
TEST(GintegraxSession, JobFilesThatDoNotReadAreRefusedWithTheirReason) {
  Session s;
  const korv::test::Unreadable_Inputs bad(s.job, ".red");
  for (const auto& c : bad.inputs) {
    SCOPED_TRACE(c.name);
    // the message first, the reason after it
    const std::string first = "text=\"Open procedure was impossible for the Input Integrax File! (the file ";
    const std::string said = c.name + " cannot be read: " + c.reason + ")\"";
    s.run("answer ok\nclose\n", {(s.job / c.name).string()}, {korv::test::time_limit(30)});
    EXPECT_NE(s.log().find(first + c.name + " cannot"), std::string::npos) << s.log();
    EXPECT_NE(s.log().find(said), std::string::npos) << s.log();
    s.run("menu 40003\nfile " + (s.job / c.name).string() + "\nanswer ok\nclose\n", s.job_arg(),
          {korv::test::time_limit(30)});
    EXPECT_NE(s.log().find(first + (s.job / c.name).string() + " cannot"), std::string::npos) << s.log();
    EXPECT_NE(s.log().find(said), std::string::npos) << s.log();
  }
  EXPECT_FALSE(bad.fifo.opened());
  // Open given an endless device: refused, not read.
  fs::create_symlink("/dev/zero", s.job / "device.red");
  s.run("menu 40003\nfile " + (s.job / "device.red").string() + "\nanswer ok\nclose\n", s.job_arg(),
        {korv::test::time_limit(30)});
  EXPECT_NE(s.log().find("Open procedure was impossible for the Input Integrax File! (the file " +
                         (s.job / "device.red").string() + " cannot be read: a device, not a regular file)"),
            std::string::npos)
      << s.log();
}

// A full disk, then a kill, while Save writes the job: the job file is as
// it was and integrax is not started; the full disk is said in a box.
TEST(GintegraxSession, AFailedSaveLeavesTheJobAndRunsNothing) {
  struct Case {
    bool kill;
    int status;
  };
  for (const Case c : {Case{false, 0}, Case{true, 128 + 9}}) {
    SCOPED_TRACE(c.kill ? "killed" : "full disk");
    Session s;
    s.fake_integrax(0);
    const auto before = korv::test::folder_files(s.job);
    EXPECT_EQ(s.run("set 1002 Edited title\nmenu 40005\nfile " + (s.job / "job.red").string() +
                        "\nanswer yes\nanswer ok\nmenu 40007\n",
                    s.job_arg(),
                    {korv::test::write_fault(300, c.kill)}),
              c.status)
        << s.read(s.dir.path / "out.txt");
    EXPECT_FALSE(fs::exists(s.dir.path / "calls.txt"));
    const auto after = korv::test::folder_files(s.job);
    ASSERT_TRUE(after.count("job.red"));
    EXPECT_EQ(after.at("job.red"), before.at("job.red"));
    if (!c.kill) {
      EXPECT_EQ(after, before);
      const std::string log = s.log();
      EXPECT_NE(log.find("cannot write job.red: No space left on device"), std::string::npos) << log;
    }
  }
}

// The form as it opens without a job: the domain grid's three rows are
// "Domain 1" to "Domain 3"; a job without a twin keeps those labels, one
// with two domains labels its two rows and blanks the third.
TEST(GintegraxSession, TheDomainRowsAsTheFormOpens) {
  Session s;
  ASSERT_EQ(s.run("screen\nclose\n", {}), 0) << s.read(s.dir.path / "out.txt");
  std::string log = s.log();
  size_t at = log.find("  grid 1038 ");
  ASSERT_NE(at, std::string::npos) << log;
  for (int r = 1; r <= 3; ++r)
    EXPECT_NE(log.find("    row " + std::to_string(r) + " \"Domain " + std::to_string(r) + "\"", at), std::string::npos)
        << r << log;
  korv::test::write_file((s.job / "two.red").string(),
                         "TITLE two domains\nCELL 4 4 4 90 90 90\nTWIN\nTWIN_nam t\nTWIN_typ 1\n"
                         "TWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_mat 0 1 0 1 0 0 0 0 -1\nTWIN_end\n");
  ASSERT_EQ(s.run("screen\nclose\n", {(s.job / "two.red").string()}), 0) << s.read(s.dir.path / "out.txt");
  log = s.log();
  EXPECT_NE(log.find("  grid 1038 row 2 \"Domain 2\" \"    0.0000    1.0000"), std::string::npos) << log;
  EXPECT_NE(log.find("  grid 1038 row 3 \"\" \"\""), std::string::npos) << log;
}

// The form's rules act on a change made inside the field with the focus:
// Average K-domains, checked with a valid vector, stays checked when the
// vector is cleared and the user goes on to another field; a click on the
// box itself then unchecks it.
TEST(GintegraxSession, FormRulesFollowTheFieldWithTheFocus) {
  Session s;
  ASSERT_EQ(s.run("menu 40002\nset 1021 0 0 0.5\ncheck 1022 1\nset 1021 \"\"\nset 1002 u\nset 1006 4 4 4 90 90 90\n"
                  "check 1022 0\ncheck 1022 1\nclose\n",
                  s.job_arg()),
            0)
      << s.read(s.dir.path / "out.txt");
  const std::string log = s.log();
  const size_t first = log.find("<< check 1022 1");
  const size_t cleared = log.find("<< check 1022 0", first);
  const size_t second = log.find("<< check 1022 1", cleared);
  ASSERT_NE(second, std::string::npos) << log;
  // kept checked until the box itself is clicked again
  EXPECT_GT(log.find("dialog-field 1 1022 = 0", first), cleared) << log;
  EXPECT_NE(log.find("dialog-field 1 1022 = 0", second), std::string::npos) << log;
}

// A job with a twin of no domains, opened after one of three: the grid is
// disabled and its rows are left as they were (the first job's matrices).
TEST(GintegraxSession, OpeningATwinLeavesTheUnusedRows) {
  Session s;
  korv::test::write_file((s.job / "none.red").string(),
                         "TITLE none\nCELL 4 4 4 90 90 90\nTWIN \nTWIN_nam empty\nTWIN_typ    1\nTWIN_end \n");
  ASSERT_EQ(s.run("menu 40003\nfile " + (s.job / "none.red").string() + "\nclose\n", s.job_arg()), 0)
      << s.read(s.dir.path / "out.txt");
  const std::string log = s.log();
  const size_t opened = log.find("<< file ");
  ASSERT_NE(opened, std::string::npos) << log;
  EXPECT_EQ(log.find("grid 1 1038 cell 1 ", opened), std::string::npos) << log.substr(opened);
  EXPECT_EQ(log.find("grid 1 1038 row-label ", opened), std::string::npos) << log.substr(opened);
}

}  // namespace gintegrax_session_test
