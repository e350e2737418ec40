// Program starts as argument lists, the refinement run and its follow-up
// programs, the editor, and documents.
#include <gtest/gtest.h>

#include "tpv_launch.h"
#include "tpv_test_session.h"

namespace tpv {
namespace tpv_launch_test {

using test::joined;
using test::Toolbar_Scratch;
using V = std::vector<std::string>;

// The words expected in front of a console program. "-e" has to stay last, since the terminal
// takes what follows it as the command to run.
const V xterm{"xterm", "-geometry", "140", "-bg", "black", "-fg", "green", "-e"};

// The first list is taken by value, so the shared xterm list is not changed by appending to its
// copy.
V cat(V a, const V& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The programs are placed so that each branch of the search order decides once: PATH alone, suite
// directory alone, both places, and a console program that is on PATH only.
TEST(ToolbarStarts, ProgramsAreFoundByFormAndStartedAsArgumentLists) {
  Toolbar_Scratch s;
  // One answer for the one box expected here, the one about propscan.
  s.gui("answer ok\n");
  const std::string suite = s.suite.string() + "/";
  s.on_path("quillbox");
  s.in_suite("lattiview");
  // layerfault lies in both places, so the expected suite path shows which of them a console
  // program takes first.
  s.in_suite("layerfault");
  s.on_path("layerfault");
  s.on_path("propscan");
  // Characters a command interpreter would read reach the program intact.
  const std::string odd = "a\"b'c&d;e$(rm -rf x).pcr";
  Run_Suite_Program("quillbox", Program_Form::Windowed, 0, {odd});
  Run_Suite_Program("lattiview", Program_Form::Windowed, 0, {"x.lvs"});
  Run_Suite_Program("layerfault", Program_Form::Console, 0, {"x.flts"});
  Run_Suite_Program("propscan", Program_Form::Console, 0);
  // Four calls but three starts, because propscan ends in its box before anything is started.
  ASSERT_EQ(s.starts.size(), 3u);
  EXPECT_EQ(s.starts[0].args, (V{"quillbox", odd}));  // windowed: PATH first
  EXPECT_EQ(s.starts[1].args, (V{suite + "lattiview", "x.lvs"}));  // then the suite directory
  EXPECT_EQ(s.starts[2].args, cat(xterm, {suite + "layerfault", "x.flts"}));  // console: the suite
  // A console program only on PATH is not taken while the suite directory is set.
  EXPECT_NE(s.log().find("Program propscan not found.\\nLooked for in " + suite + "."), std::string::npos) << s.log();
  // The starts do not wait (flags 0) and run in the directory that was current when they were
  // made.
  for (const auto& r : s.starts) {
    EXPECT_EQ(r.flags, 0);
    EXPECT_EQ(r.directory, s.work.string());
  }
}

TEST(ToolbarStarts, AMissingProgramOrAFailedStartIsABoxAndNothingRuns) {
  Toolbar_Scratch s;
  // Each of the three calls below fails in its own way and shows one box, so the script holds
  // three answers.
  s.gui("answer ok\nanswer ok\nanswer ok\n");
  EXPECT_FALSE(Run_Suite_Program("gvaltrix", Program_Form::Windowed, 0).started);
  // A configured program with a blank path is named by its key in the box, since it has no name to
  // show.
  EXPECT_FALSE(Run_Program(Program{"", Program_Form::Windowed, true, "VESTA"}, 0).started);
  s.on_path("gsymmodes");
  // From here a start is still recorded but reports failure. gsymmodes is on PATH, so it gets past
  // the search and the box is the one about starting.
  s.start_succeeds = false;
  EXPECT_FALSE(Run_Suite_Program("gsymmodes", Program_Form::Windowed, 0).started);
  EXPECT_EQ(s.starts.size(), 1u);  // only the one that was there was tried
  const std::string log = s.log();
  EXPECT_NE(log.find("Program gvaltrix not found.\\nLooked for on PATH and in " + s.suite.string() + "/."),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("VESTA is not configured.\\nIts path is the key VESTA of " +
                     (s.home / ".pvs" / "tpv.set").string()),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Unable to start gsymmodes: No such file or directory"), std::string::npos) << log;
}

TEST(ToolbarStarts, ConfiguredPathsWithQuotesAndBlanks) {
  Toolbar_Scratch s;
  s.gui();
  std::filesystem::create_directories(s.dir / "my tools");
  Toolbar_Scratch::program(s.dir / "my tools", "view");
  const std::string view = (s.dir / "my tools" / "view").string();
  // Without double quotes the whole text is the path, so the blank in "my tools" does not split
  // it.
  Run_Program(Program{view, Program_Form::Windowed, true, "Tools Defined"}, 0);
  // With quotes the text is split into words: the first is looked for and -q follows it in the
  // argument list.
  Run_Program(Program{"\"" + view + "\" -q", Program_Form::Windowed, true, "Tools Defined"}, 0);
  ASSERT_EQ(s.starts.size(), 2u);
  EXPECT_EQ(s.starts[0].args, (V{view}));
  EXPECT_EQ(s.starts[1].args, (V{view, "-q"}));
}

// The first table checks the lists that are started, the second the text that is written out. The
// args of the second table stay empty because only the text is compared.
TEST(ToolbarEditor, SettingsSplitByQuotesAndOptions) {
  struct Case {
    std::string editor, file;
    V args;
  } cases[] = {
      {"/opt/ed/ed -n", "x.pcr", {"/opt/ed/ed", "-n", "x.pcr"}},
      {"/opt/Program Files/ed", "my file.txt", {"/opt/Program Files/ed", "my file.txt"}},
      {"\"/opt/my ed/ed\" +5", "x.pcr", {"/opt/my ed/ed", "+5", "x.pcr"}},
      {"gedit", "", {"gedit"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Editor_Arguments(c.editor, c.file), c.args) << c.editor;
  // The command as the line shows it.
  const std::pair<Case, std::string> lines[] = {
      {{"/opt/ed/ed -n", "x.pcr", {}}, "\"/opt/ed/ed\" -n x.pcr"},
      {{"/opt/Program Files/ed.exe", "my file.txt", {}}, "\"/opt/Program Files/ed.exe\" \"my file.txt\""},
      {{"\"/opt/my ed/ed\" +5", "x.pcr", {}}, "\"/opt/my ed/ed\" +5 x.pcr"},
      {{"gedit", "it's.txt", {}}, "\"gedit\"  it's.txt"},
      {{"gedit", "", {}}, "\"gedit\""},
  };
  // A file with a quote, it's.txt, is shown after two blanks and without quotes of its own; a
  // blank file leaves just the editor.
  for (const auto& [c, line] : lines) EXPECT_EQ(Editor_Command_Text(c.editor, c.file), line) << c.editor;
  Toolbar_Scratch s;
  s.gui();
  s.on_path("gedit");
  // The split looks for a blank followed by "-", which also finds options with two dashes.
  Settings.Editor = "gedit --new-window";
  Edit_Text_File("my file.txt");
  ASSERT_EQ(s.starts.size(), 1u);
  EXPECT_EQ(s.starts[0].args, (V{"gedit", "--new-window", "my file.txt"}));
  EXPECT_EQ(s.output, (V{"Prog_Editor: \"gedit\" --new-window \"my file.txt\""}));
}

TEST(ToolbarEditor, WithoutAnEditorOneEditorWindowOpens) {
  Toolbar_Scratch s;
  s.gui();
  s.write("x.pcr", "COMM x\n");
  // A blank editor setting is what selects the built-in window.
  Settings.Editor = "";
  Edit_Text_File("x.pcr");
  // The number of the window is kept to show that the second call neither replaces it nor opens
  // another.
  const int w = State.Editor_Window;
  EXPECT_GT(w, 0);
  Edit_Text_File("x.pcr");
  EXPECT_EQ(State.Editor_Window, w);
  EXPECT_TRUE(s.starts.empty());
  // The title appears once in the log for two calls, so the second one returned early.
  EXPECT_EQ(test::count_of(s.log(), "\"Pravelin Suite Editor\""), 1) << s.log();
}

TEST(ToolbarDocuments, MissingDocumentsAreReportedAndFoundOnesOpened) {
  Toolbar_Scratch s;
  s.gui("answer ok\n");
  s.on_path("xdg-open");
  // The same path is asked for twice: first while the document is missing, then after it has been
  // written, so only the existence test makes the difference.
  Open_Document(s.suite.string() + "/Docs/fourier.pdf");
  EXPECT_EQ(s.output, (V{"File not found: " + s.suite.string() + "/Docs/fourier.pdf"}));
  EXPECT_TRUE(s.starts.empty());
  std::filesystem::create_directories(s.suite / "Docs");
  korv::test::write_file((s.suite / "Docs" / "fourier.pdf").string(), "%PDF-1.4\n");
  Open_Document(s.suite.string() + "/Docs/fourier.pdf");
  ASSERT_EQ(s.starts.size(), 1u);
  EXPECT_EQ(s.starts[0].args, (V{"xdg-open", s.suite.string() + "/Docs/fourier.pdf"}));
  EXPECT_EQ(s.log().find("\nbox "), std::string::npos) << s.log();  // the line alone reports it
}

// ---- The refinement run ----

struct Run_Case {
  const char* what;
  // File names with their texts, written to the work directory before the run.
  std::vector<std::pair<std::string, std::string>> files;
  // True takes pv2k behind the console prefix, false takes wpv2k.
  bool console;
  std::string script;  // answers to the data dialog
  V args;              // after the program
  int flags;
  // Whether the log must show the data dialog; it is compared in both directions, so a dialog that
  // should not open fails the case too.
  bool dialog;
};

// In the cases without a dialog either x.dat is there or the control file says that no data is
// needed. In the others the script chooses d.xys, which takes the data place of the arguments.
// Each run is one start with flag 2.
TEST(ToolbarRefinement, ArgumentsFlagsAndTheDataDialog) {
  const Run_Case cases[] = {
      {"pcr and dat", {{"x.pcr", "COMM x\n"}, {"x.dat", "1\n"}}, false, "", {"x"}, 2, false},
      {"console", {{"x.pcr", "COMM x\n"}, {"x.dat", "1\n"}}, true, "", {"x", "x", "lprompt"}, 2, false},
      {"NPATT", {{"x.pcr", "COMM x\nNPATT 2 1 1\n"}}, false, "", {"x"}, 2, false},
      {"!Job -2", {{"x.pcr", "COMM x\n!Job Npr Nph\n  -2   5   2\n"}}, false, "", {"x"}, 2, false},
      {"!Job 1", {{"x.pcr", "COMM x\n!Job Npr Nph\n   1   5   2\n"}, {"d.xys", "1\n"}}, false, "file d.xys\n",
       {"x", "d.xys"}, 2, true},
      {"!Job -1 console", {{"x.pcr", "COMM x\n!Job Npr Nph\n  -1   5   2\n"}, {"d.xys", "1\n"}}, true,
       "file d.xys\n", {"x", "d.xys", "lprompt"}, 2, true},
      {"short file", {{"x.pcr", "COMM x\n!Job\n"}, {"d.xys", "1\n"}}, false, "file d.xys\n", {"x", "d.xys"}, 2, true},
      // after a job type of 1 the scan goes on: NPATT within the five reads
      {"!Job 1 then NPATT", {{"x.pcr", "COMM x\n!Job Npr Nph\n   1   5   2\nNPATT 2 1 1\n"}}, false, "", {"x"}, 2, false},
      // the number line counts as a read: NPATT on the sixth line is not seen
      {"NPATT beyond five", {{"x.pcr", "COMM x\n!Job\n 1\nC\nC\nC\nNPATT 2\n"}, {"d.xys", "1\n"}}, false, "file d.xys\n",
       {"x", "d.xys"}, 2, true},
  };
  for (const Run_Case& c : cases) {
    // A new session for each case, so files, settings and recorded starts of the one before do not
    // count.
    Toolbar_Scratch s;
    for (const auto& [name, text] : c.files) s.write(name, text);
    // Both programs are there in every case; which one runs depends on the configured name alone.
    s.on_path("wpv2k");
    s.in_suite("pv2k");
    Settings.r_pv2k = c.console;
    Settings.Refinement_Program = c.console ? "pv2k" : "wpv2k";
    s.code("x");
    s.gui(c.script);
    Run_Refinement_Program();
    ASSERT_EQ(s.starts.size(), 1u) << c.what;
    // The windowed program is found on PATH and keeps its bare name, the console one carries its
    // suite path behind the prefix words.
    const V head = c.console ? cat(xterm, {s.suite.string() + "/pv2k"}) : V{"wpv2k"};
    EXPECT_EQ(s.starts[0].args, cat(head, c.args)) << c.what;
    EXPECT_EQ(s.starts[0].flags, c.flags) << c.what;
    EXPECT_EQ(s.log().find("\"Select data file\"") != std::string::npos, c.dialog) << c.what << s.log();
  }
}

// The chosen file lies outside the work directory, so its full path has to be passed and the run
// still has to start where x.pcr is.
TEST(ToolbarRefinement, DataChosenElsewhereKeepsTheDirectoryAndPassesThePath) {
  Toolbar_Scratch s;
  s.write("x.pcr", "COMM x\n");
  std::filesystem::create_directories(s.dir / "data");
  korv::test::write_file((s.dir / "data" / "run7.xys").string(), "1\n");
  s.on_path("wpv2k");
  s.code("x");
  s.gui("file " + (s.dir / "data" / "run7.xys").string() + "\n");
  Run_Refinement_Program();
  ASSERT_EQ(s.starts.size(), 1u);
  EXPECT_EQ(s.starts[0].args, (V{"wpv2k", "x", (s.dir / "data" / "run7.xys").string()}));
  EXPECT_EQ(s.starts[0].directory, s.work.string());  // where x.pcr is
  // Choosing the data file must not move the current directory, because x.pcr is found by a
  // relative name.
  EXPECT_EQ(korv::os::current_directory(), s.work.string());
  // Cancelling the dialog starts nothing.
  s.gui("answer cancel\n");
  Run_Refinement_Program();
  // The count stays at one: cancelling the dialog ends the command before any start.
  EXPECT_EQ(s.starts.size(), 1u);
}

TEST(ToolbarRefinement, NoControlFileClearsTheCodeAndStartsWithoutArgument) {
  Toolbar_Scratch s;
  s.on_path("wpv2k");
  s.on_path("lattiview");
  // The switch, the program and x.lvs are all in place, so only the cleared code keeps lattiview
  // from starting.
  Settings.r_lvs = true;
  s.write("x.lvs");
  s.code("x");
  s.gui();
  Run_Refinement_Program();
  ASSERT_EQ(s.starts.size(), 1u);  // no follow-up
  EXPECT_EQ(s.starts[0].args, (V{"wpv2k"}));
  // Without a control file the program is not waited for, unlike a run on a working file.
  EXPECT_EQ(s.starts[0].flags, 0);
  EXPECT_EQ(State.File_Code, "");
  // The console program too starts as a windowed one, without its prefix.
  s.in_suite("pv2k");
  Settings.r_pv2k = true;
  // The first letter makes this a console program, yet the missing x.pcr forces the windowed form.
  Settings.Refinement_Program = "pv2k";
  s.code("x");
  Run_Refinement_Program();
  ASSERT_EQ(s.starts.size(), 2u);
  // pv2k is not on PATH, so the windowed search goes on to the suite directory and gives the full
  // path, with no xterm words before it.
  EXPECT_EQ(s.starts[1].args, (V{s.suite.string() + "/pv2k"}));
  EXPECT_EQ(State.File_Code, "");
}

// A refinement that cannot start gives its box and no follow-up; one that
// ends, whatever its status, is followed by the follow-ups, unreported.
TEST(ToolbarRefinement, AFailedStartGivesABoxAndAnyEndTheFollowUps) {
  // Two rounds with the same files: in the first the start itself fails, in the second the program
  // runs and ends with status 1.
  for (const bool fails_to_start : {true, false}) {
    Toolbar_Scratch s;
    s.write("x.pcr", "COMM x\n");
    // With x.dat there the run needs no data dialog, so the script only has to answer the box of a
    // failed start.
    s.write("x.dat");
    s.write("x.prf");  // an old profile file
    s.on_path("wpv2k");
    s.on_path("curvidex-2006");
    Settings.r_c2006 = true;
    s.code("x");
    s.start_succeeds = !fails_to_start;
    // Set in both rounds, but it matters only where the start succeeds: the follow-up must come in
    // spite of it.
    s.exit_code = 1;
    s.gui(fails_to_start ? "answer ok\n" : "");
    Run_Refinement_Program();
    // One start when the refinement fails to start, two when curvidex-2006 follows it.
    ASSERT_EQ(s.starts.size(), fails_to_start ? 1u : 2u) << fails_to_start;
    const std::string log = s.log();
    if (fails_to_start) EXPECT_NE(log.find("Unable to start wpv2k"), std::string::npos) << log;
    else EXPECT_EQ(log.find("\nbox "), std::string::npos) << log;
  }
}

// Every switch is on and each program has a file, so the run and its five follow-ups must appear
// in the fixed order.
TEST(ToolbarFollowUps, RunInOrderOnTheFilesFound) {
  Toolbar_Scratch s;
  for (const char* p : {"wpv2k", "fourier", "curvidex-2006", "curvidex", "lattiview"}) s.on_path(p);
  s.on_path("vesta");
  for (const char* f : {"job.pcr", "job.dat", "job.inp", "job.prf", "job.lvs", "job.cif"}) s.write(f);
  Settings.r_fourier = Settings.r_c2006 = Settings.r_cvd = Settings.r_lvs = Settings.r_vesta = true;
  // VESTA is a configured path and not a suite name, so the full path is what stands first in its
  // argument list.
  Settings.VESTA = (s.bin / "vesta").string();
  s.code("job");
  s.gui();
  Run_Refinement_Program();
  ASSERT_EQ(s.starts.size(), 6u);
  const V expected[] = {{"wpv2k", "job"},           {"fourier", "job.inp"},  {"curvidex-2006", "job.prf"},
                        {"curvidex", "job.prf"},   {"lattiview", "job.lvs"}, {(s.bin / "vesta").string(), "job.cif"}};
  // 2 waits for the refinement and 3 runs Fourier hidden and waits; the viewers start with 0 and
  // are not waited for.
  const int flags[] = {2, 3, 0, 0, 0, 0};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(s.starts[i].args, expected[i]) << i;
    EXPECT_EQ(s.starts[i].flags, flags[i]) << i;
  }
}

TEST(ToolbarFollowUps, NumberedFourierFilesRunUpToTheFirstGap) {
  Toolbar_Scratch s;
  s.on_path("fourier");
  // There is no plain job.inp, which would be taken alone, and job_3.inp is left out so that
  // job_4.inp must not run.
  for (const char* f : {"job_1.inp", "job_2.inp", "job_4.inp"}) s.write(f);
  s.code("job");
  s.gui();
  Run_Fourier_On_Results();
  ASSERT_EQ(s.starts.size(), 2u);
  EXPECT_EQ(s.starts[0].args, (V{"fourier", "job_1.inp"}));
  EXPECT_EQ(s.starts[1].args, (V{"fourier", "job_2.inp"}));
}

// Each case gives the files present and the one that each viewer should get, blank when none fits.
// Cases with two suitable files check the order of preference.
TEST(ToolbarFollowUps, FilesOfTheViewers) {
  Toolbar_Scratch s;
  struct Case {
    std::string code;
    V files;
    std::string c2006, vesta;
  } cases[] = {
      {"job_new", {"job.prf"}, "job.prf", ""},
      {"job_new", {"job_NP01.prf"}, "job_NP01.prf", ""},
      {"job", {"job_NP01.prf", "job.xy"}, "job.xy", ""},
      {"job", {"job_NP01.prf"}, "job_NP01.prf", ""},
      {"job_new", {"job.cif", "job.vesta"}, "", "job.vesta"},
      {"job", {"job.vesta", "job.cif"}, "", "job.vesta"},
      // Only a file found is given: job_new.vesta is not there.
      {"job_new", {"job.vesta"}, "", "job.vesta"},
      {"job_new", {"job_new.cif"}, "", "job_new.cif"},
      {"job", {"job2.mcif", "job3.mcif"}, "", "job2.mcif"},
  };
  for (const Case& c : cases) {
    // The directory is emptied for each case, since a file left from an earlier one could win the
    // search. Removing it also takes away the current directory, so that has to be set again.
    std::filesystem::remove_all(s.work);
    std::filesystem::create_directories(s.work);
    std::filesystem::current_path(s.work);
    for (const std::string& f : c.files) s.write(f);
    EXPECT_EQ(Curvidex2006_File(c.code), c.c2006) << c.code << " " << joined(c.files);
    EXPECT_EQ(VESTA_File(c.code), c.vesta) << c.code << " " << joined(c.files);
  }
}

TEST(ToolbarFollowUps, ExplicitModeReportsAndStartsWithoutAFile) {
  Toolbar_Scratch s;
  s.on_path("curvidex");
  // job.xy is a file for curvidex-2006 but not among the names curvidex looks for, so no file is
  // found here.
  s.write("job.xy");
  s.code("job");
  s.gui("answer ok\n");
  // After a run this is silent: no message and no start.
  Run_Curvidex_On_Results(Result_Mode::Automatic);
  EXPECT_TRUE(s.starts.empty());
  // On request the message comes first and the program then starts without an argument.
  Run_Curvidex_On_Results(Result_Mode::Explicit);
  ASSERT_EQ(s.starts.size(), 1u);
  EXPECT_EQ(s.starts[0].args, (V{"curvidex"}));
  EXPECT_NE(s.log().find("Sorry, good file for Curvidex not found!"), std::string::npos);
  // Blank code after the run: nothing follows.
  s.code("");
  Settings.r_cvd = true;
  // The blank code returns before any switch is looked at, so the count stays at one even with
  // r_cvd on.
  Run_Follow_Up_Programs();
  EXPECT_EQ(s.starts.size(), 1u);
}

}  // namespace tpv_launch_test
}  // namespace tpv
