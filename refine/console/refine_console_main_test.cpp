// The console program driven in-process: the command line and the prompts,
// where the lines go (console, log file), the continue question, and the
// exit status of normal and stopped ends.
#include "refine_console_main.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "korv_test_files.h"
#include "refine_console_test_fixture.h"

namespace refine_console_main_test {

using namespace refine;
using namespace refine::console;
using namespace refine::console::test;

// The banner as it is written: " => " and each text without trailing blanks.
const std::vector<std::string> banner_lines = [] {
  const char* texts[] = {
      "        **********************************************************",
      "        ** PROGRAM Pravelin.2k (Version 6.10 - Nov2017-KXT TMW) **",
      "        **********************************************************",
      "                       M U L T I -- P A T T E R N                ",
      "            Rietveld, Profile Matching & Integrated Intensity",
      "                 Refinement of X-ray and/or Neutron Data",
      "                     (Multi_Pattern: Linux-version)",
  };
  std::vector<std::string> v;
  for (const char* t : texts) v.push_back(" => " + std::string(korv::trimmed(t)));
  v.emplace_back("  ");
  return v;
}();

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The banner's eight lines, in order, starting at line i of lines.
bool banner_at(const std::vector<std::string>& lines, std::size_t i) {
  if (i + 8 > lines.size()) return false;
  for (std::size_t k = 0; k < 8; ++k)
    if (lines[i + k] != banner_lines[k]) return false;
  return true;
}

TEST(ConsoleProgram, JoinedArguments) {
  struct Case {
    std::vector<std::string> args;
    std::string text;
  } cases[] = {
      {{}, ""},
      {{"xx"}, "xx"},
      {{"xx.pcr  ", "yy.dat"}, "xx.pcr yy.dat"},
      {{"my job", "yy"}, "\"my job\" yy"},
      {{"xx", "data file.xy", "log"}, "xx \"data file.xy\" log"},
      {{std::string(300, 'a')}, std::string(300, 'a')},  // a code of 300 characters whole
      {{std::string(3000, 'a')}, std::string(Command_Length, 'a')},  // cut at Command_Length
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Join_Arguments(c.args), c.text);
  }
}

TEST(ConsoleProgram, CommandLineGivesCodeNameAndExtension) {
  struct Case {
    std::vector<std::string> args;
    const char* code;
    const char* name;
    const char* ext;
  } cases[] = {
      {{"xx"}, "xx", "xx", ""},
      {{"xx.pcr", "yy.dat"}, "xx", "yy", ".dat"},
      {{"xx", "yy"}, "xx", "yy", ""},
      {{"xx", "yy.xrdml"}, "xx", "yy", ".xrdml"},
      {{"xx", "yy.abcdefgh"}, "xx", "yy", ".abcde"},  // 6 characters at most, dot included
      {{"xx", "run.2.dat"}, "xx", "run.2", ".dat"},  // split at the last dot
      {{"my job.pcr", "yy.dat"}, "my job", "yy", ".dat"},
      {{"xx", "data file.xy"}, "xx", "data file", ".xy"},  // a quoted data file after a plain code
      {{"my job", "data file.xy"}, "my job", "data file", ".xy"},
      {{"old.v2/xx"}, "old.v2/xx", "old.v2/xx", ""},  // a dot of a directory is no extension
      // a data file's only dot in a folder: split at it, the two join to the file named
      {{"xx", "d.x/yy"}, "xx", "d", ".x/yy"},
      {{"xx", "my.folder/data"}, "xx", "my.folder/data", ""},  // a cut at 6 would name another file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code + std::string(" ") + c.name);
    Console_Fixture f;
    std::filesystem::create_directory("old.v2");
    write_file(std::string(c.code) + ".pcr", "title\n");
    std::vector<Recorded_Run> runs;
    EXPECT_EQ(Main_Console_Program(c.args, Recording_Stages(runs)), 0);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].code, c.code);
    EXPECT_EQ(runs[0].name, c.name);
    EXPECT_EQ(runs[0].ext, c.ext);
    EXPECT_EQ(runs[0].sequential_mode, 0);
    const std::vector<std::string> lines = lines_of(Console_Fixture::screen());
    ASSERT_GE(lines.size(), 12u);
    EXPECT_TRUE(banner_at(lines, 0));
    // The file list after the run, then the end line, last.
    const std::size_t n = lines.size();
    EXPECT_EQ(lines[n - 5], "  ");
    EXPECT_EQ(lines[n - 4], " => Data Files :");
    EXPECT_EQ(lines[n - 3], std::string(" =>             - ") + c.name + c.ext);
    EXPECT_EQ(lines[n - 2], std::string(" => PCR  File  : ") + c.code);
    EXPECT_EQ(lines[n - 1], " => END");
    EXPECT_FALSE(contains(Console_Fixture::screen(), "continue"));  // no question after a command line
  }
}

TEST(ConsoleProgram, EndPromptWaitsForEnter) {
  Console_Fixture f("\n");
  write_file("lp.pcr", "title\n");
  std::vector<Recorded_Run> runs;
  std::remove("lp.log");
  EXPECT_EQ(Main_Console_Program({"lp", "yy", "lprompt"}, Recording_Stages(runs)), 0);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].message_unit, 6);
  const std::string s = Console_Fixture::screen();
  EXPECT_TRUE(contains(s, " => PCR  File  : lp\n  ==> Please press <Enter> to finish ...   => END\n")) << s;
  EXPECT_TRUE(Console_Fixture::all_read());
  EXPECT_FALSE(korv::io::file_exists("lp.log"));
}

TEST(ConsoleProgram, ThirdWordSendsEverythingToTheLog) {
  Console_Fixture f;
  write_file("lg.pcr", "title\n");
  write_file("lg.log", std::string(5000, 'o') + "\nold log\n");  // replaced, not overwritten in part
  std::vector<Recorded_Run> runs;
  EXPECT_EQ(Main_Console_Program({"lg.pcr", "yy.dat", "logit"}, Recording_Stages(runs)), 0);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].message_unit, Log_Unit);
  const std::vector<std::string> screen = lines_of(Console_Fixture::screen());
  ASSERT_EQ(screen.size(), 11u);
  EXPECT_TRUE(banner_at(screen, 0));
  EXPECT_EQ(screen[8], "                       PCR file: lg.pcr");
  EXPECT_EQ(screen[9], "                       DAT file: yy.dat");
  EXPECT_EQ(screen[10], "    Pravelin log-output in file: lg.log");
  const std::string log = file_text("lg.log");
  const std::vector<std::string> lines = lines_of(log);
  ASSERT_GE(lines.size(), 12u);
  EXPECT_TRUE(banner_at(lines, 0));
  EXPECT_TRUE(contains(log, " => Reading control file *.PCR ...\n"));
  EXPECT_TRUE(contains(log, "              CPU Time:"));
  EXPECT_EQ(lines.back(), " => END");
  EXPECT_FALSE(contains(log, "old log"));
  EXPECT_EQ(Message_Unit, 6);  // the log is closed at the end
}

TEST(ConsoleProgram, DataFileWithoutExtensionShownAsDat) {
  Console_Fixture f;
  write_file("nx.pcr", "title\n");
  std::vector<Recorded_Run> runs;
  EXPECT_EQ(Main_Console_Program({"nx", "my data", "log"}, Recording_Stages(runs)), 0);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].name, "my data");
  EXPECT_EQ(runs[0].ext, "");
  EXPECT_TRUE(contains(Console_Fixture::screen(), "                       DAT file: my data.dat\n"));
}

// Mended: the series' words are those after the first word, so "sequence"
// selects the mode as "seq" does instead of leaving "ence" as the code.
TEST(ConsoleProgram, SequentialWordsSelectTheSeries) {
  for (const char* word : {"SEQ", "seq", "sequence", "Cyclic"}) {
    SCOPED_TRACE(word);
    Console_Fixture f;
    write_file("sq.pcr", "title\n");
    write_file("sqd1.dat", "1\n");
    std::vector<Recorded_Run> runs;
    EXPECT_EQ(Main_Console_Program({word, "sq", "sqd", "1", "1", "n", "n", "n", "n", "n", "n"}, Recording_Stages(runs)),
              0);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].code, "sq");
    EXPECT_EQ(runs[0].name, "sqd1");
    EXPECT_EQ(runs[0].ext, ".dat");
    EXPECT_EQ(runs[0].sequential_mode, 1);
    EXPECT_EQ(runs[0].message_unit, Log_Unit);
    EXPECT_EQ(lines_of(file_text("sq.log")).back(), " => END");
  }
}

// "seq" typed at the code prompt asks for the series on the console.
TEST(ConsoleProgram, SequentialModeFromThePrompt) {
  Console_Fixture f("Seq\nsp\nspd\n1\n2\nn\nn\nn\nn\n\n");
  write_file("sp.pcr", "title\n");
  write_file("spd1.dat", "1\n");
  write_file("spd2.dat", "1\n");
  std::vector<Recorded_Run> runs;
  EXPECT_EQ(Main_Console_Program({}, Recording_Stages(runs)), 0);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].code, "sp");
  EXPECT_EQ(runs[1].name, "spd2");
  EXPECT_EQ(runs[1].sequential_mode, 1);
  const std::string s = Console_Fixture::screen();
  EXPECT_TRUE(contains(s, "  ==> Code of the starting *.pcr file (xx for xx.pcr): ")) << s;
  EXPECT_FALSE(contains(s, "continue")) << s;  // no continue question after a series
  EXPECT_TRUE(Console_Fixture::all_read());
  EXPECT_EQ(lines_of(file_text("sp.log")).back(), " => END");
}

TEST(ConsoleProgram, PromptsContinueQuestionAndAnotherProblem) {
  // Code px, then the data-file question of the run, "s" (same), "A"
  // (another: pz), then Enter ends.
  Console_Fixture f("px\nd1\ns\nA\npz\nd2.xy\n\n");
  write_file("px.pcr", "title\n");
  write_file("pz.pcr", "title\n");
  std::vector<Recorded_Run> runs;
  std::vector<std::string> answers;
  auto ask = [&answers] {
    std::string name(512, ' ');
    if (korv::trimmed(Pattern_Data_Name(1)).empty()) {  // as the control-file reader asks
      refine::Ask_Data_File_Name(name);
      answers.emplace_back(korv::trimmed(name));
      korv::set_text(Pattern_Data_Name(1), korv::trimmed(name));
    }
  };
  EXPECT_EQ(Main_Console_Program({}, Recording_Stages(runs, ask)), 0);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].code, "px");
  EXPECT_EQ(runs[0].name, "");  // blank: the run asks for it
  EXPECT_EQ(runs[1].code, "px");
  EXPECT_EQ(runs[1].name, "d1");  // "s" runs the same job again
  EXPECT_EQ(runs[2].code, "pz");
  EXPECT_EQ(runs[2].name, "");
  EXPECT_EQ(answers, (std::vector<std::string>{"d1", "d2.xy"}));
  const std::string s = Console_Fixture::screen();
  EXPECT_EQ(count_of(s, "  ==> Give the code of the files (xx for xx.pcr): "), 2);
  EXPECT_EQ(count_of(s, " => Do you want to continue (<cr>=N)? \n         (s:same, a:another problem): "), 3);
  EXPECT_EQ(count_of(s, banner_lines[1]), 2);  // the banner before each code prompt
  // The last answer (Enter) ends the question's line on a terminal; here
  // the end line follows the prompt.
  EXPECT_EQ(lines_of(s).back(), "         (s:same, a:another problem):  => END");
  EXPECT_TRUE(Console_Fixture::all_read());
}

// A code typed at the prompt is the code as typed, blanks around it
// dropped: its dots are kept, also where a cut at the last dot would name
// a control file that is there (run.pcr beside a missing run.v2.pcr).
TEST(ConsoleProgram, CodeTypedAtThePromptIsTakenAsTyped) {
  struct Case {
    const char* typed;
    std::vector<std::string> files;  // control files in the folder
    const char* code;                // the run's code; nullptr: no run
    const char* missing;             // the control file reported missing
  } cases[] = {
      {"xx", {"xx.pcr"}, "xx", nullptr},
      {"run.v2", {"run.pcr"}, nullptr, "run.v2.pcr"},
      {"  run.v2  ", {"run.pcr"}, nullptr, "run.v2.pcr"},
      {"run.pcr", {"run.pcr"}, nullptr, "run.pcr.pcr"},
      {"run.v2", {"run.pcr", "run.v2.pcr"}, "run.v2", nullptr},
      {" old.v2/xx ", {"old.v2/xx.pcr"}, "old.v2/xx", nullptr},
      {"my job.v2", {"my job.v2.pcr"}, "my job.v2", nullptr},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const korv::test::Scratch_Dir dir("typed_code_" + std::to_string(++k));
    const korv::test::Current_Folder here(dir.path);
    std::filesystem::create_directory("old.v2");
    for (const std::string& f : c.files) write_file(f, "title\n");
    Console_Fixture f(std::string(c.typed) + "\n\n");
    std::vector<Recorded_Run> runs;
    const int status = Main_Console_Program({}, Recording_Stages(runs));
    const std::string s = Console_Fixture::screen();
    if (c.code != nullptr) {
      EXPECT_EQ(status, 0) << s;
      ASSERT_EQ(runs.size(), 1u);
      EXPECT_EQ(runs[0].code, c.code);
      EXPECT_EQ(runs[0].name, "");  // blank: the run asks for it
      EXPECT_EQ(runs[0].sequential_mode, 0);
    } else {
      EXPECT_NE(status, 0) << s;
      EXPECT_TRUE(runs.empty());
      EXPECT_TRUE(contains(s, std::string(" => Error opening file: ") + c.missing + " ")) << s;
    }
  }
}

TEST(ConsoleProgram, StopsEndWithAFailureStatus) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* typed;
    bool stop_in_run;
    const char* line;  // the stop's line
  } cases[] = {
      {"blank code at the prompt", {}, "\n", false, " =>   No input file has been provided!"},
      {"end of input at the prompt", {}, "", false, " =>   No input file has been provided!"},
      {"run stops", {"st"}, "", true, " =>  Error reading the PCR file:"},
      {"run stops without arguments", {}, "st\nd\n", true, " =>  Error reading the PCR file:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Console_Fixture f(c.typed);
    write_file("st.pcr", "title\n");
    std::vector<Recorded_Run> runs;
    auto fail = [] {
      refine::Show_Message(" Error reading the PCR file:");
      refine::Stop_Warning_Box(" Program interrupted", 1);
    };
    EXPECT_EQ(Main_Console_Program(c.args, Recording_Stages(runs, c.stop_in_run ? fail : std::function<void()>{})), 1);
    const std::string s = Console_Fixture::screen();
    EXPECT_TRUE(contains(s, std::string(c.line) + "\n")) << s;
    EXPECT_FALSE(contains(s, " => END")) << s;
    EXPECT_FALSE(contains(s, "continue")) << s;  // a stop is never followed by the question
    EXPECT_FALSE(korv::io::unit_connected(7));   // the run's units are closed
  }
}

// Cycles that end abnormally (a singular matrix, a chi2 that is not a
// number) skip the final output; the run still closes as usual, but the
// program's status says it failed.  A normal end of the same job is 0.
TEST(ConsoleProgram, AbnormalEndOfTheCyclesGivesAFailureStatus) {
  for (const bool abnormal : {true, false}) {
    SCOPED_TRACE(abnormal ? "abnormal end" : "normal end");
    Console_Fixture f("");
    write_file("ab.pcr", "title\n");
    std::vector<Recorded_Run> runs;
    Run_Stages stages = Recording_Stages(runs);
    bool final_output = false;
    stages.LSQ_Cycles = [abnormal](int& no_final_output, int) {
      if (!abnormal) return;
      refine::Show_Message(" =>  Singular Matrix!!");
      no_final_output = 1;
    };
    stages.Final_Output = [&final_output](int) { final_output = true; };
    EXPECT_EQ(Main_Console_Program({"ab"}, stages), abnormal ? 1 : 0);
    EXPECT_EQ(final_output, !abnormal);
    EXPECT_EQ(runs.size(), 1u);
  }
}

// A log word with a control file that is not there: the log is made first
// (banner and file lines on the console, the banner in the log), and the
// run's message about the missing file is the log's last line.
TEST(ConsoleProgram, MissingControlFileIsReportedInTheLog) {
  Console_Fixture f;
  std::remove("nosuch.log");
  EXPECT_EQ(Main_Console_Program({"nosuch", "x.gsas", "logme"}, Stub_Run_Stages()), 1);
  const std::vector<std::string> screen = lines_of(Console_Fixture::screen());
  ASSERT_GE(screen.size(), 11u);
  EXPECT_EQ(screen[8], "                       PCR file: nosuch.pcr");
  EXPECT_EQ(screen[9], "                       DAT file: x.gsas");
  EXPECT_EQ(screen[10], "    Pravelin log-output in file: nosuch.log");
  ASSERT_TRUE(korv::io::file_exists("nosuch.log"));
  const std::vector<std::string> log = lines_of(file_text("nosuch.log"));
  EXPECT_TRUE(banner_at(log, 0));
  ASSERT_FALSE(log.empty());
  EXPECT_TRUE(contains(log.back(), "nosuch.pcr")) << log.back();
  EXPECT_FALSE(contains(file_text("nosuch.log"), " => END"));
}

// The end line follows the lines that name the files not written; the
// status says the run failed.
TEST(ConsoleProgram, EndLineFollowsTheFilesNotWritten) {
  Console_Fixture f;
  write_file("wf.pcr", "title\n");
  std::vector<Recorded_Run> runs;
  auto failing = [] { Write_Failures.push_back("wf.prf could not be written"); };
  EXPECT_EQ(Main_Console_Program({"wf"}, Recording_Stages(runs, failing)), 1);
  const std::vector<std::string> lines = lines_of(Console_Fixture::screen());
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], " => The run could not write every file: the files named are left as they were");
  EXPECT_EQ(lines.back(), " => END");
}

// A series that returns (no name form of its data files) ends like any run,
// with " => END" in its log; one whose control file is not there writes its
// log and runs, and the run's message about the file ends the log.
TEST(ConsoleProgram, SeriesEndsInItsLog) {
  {
    Console_Fixture f("\n");
    write_file("an.pcr", "title\n");
    std::vector<Recorded_Run> runs;
    EXPECT_EQ(Main_Console_Program({"seq", "an", "zz", "1", "2", "n", "n", "n", "n", "n", "n"}, Recording_Stages(runs)),
              1);
    EXPECT_TRUE(runs.empty());
    const std::vector<std::string> log = lines_of(file_text("an.log"));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), " => END");
    EXPECT_TRUE(contains(file_text("an.log"), " => Analysis of data files of code: zz"));
  }
  {
    Console_Fixture f;
    std::remove("np.pcr");
    write_file("npd1.dat", "1\n");
    EXPECT_EQ(Main_Console_Program({"seq", "np", "npd", "1", "1", "n", "n", "n", "n", "n", "n"}, Stub_Run_Stages()), 1);
    const std::string text = file_text("np.log");
    EXPECT_TRUE(contains(text, "                       L O G   F I L E")) << text;
    EXPECT_TRUE(contains(text, " => The code of the starting *.pcr file is:np")) << text;
    const std::vector<std::string> log = lines_of(text);
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(contains(log.back(), "np.pcr")) << log.back();
    EXPECT_FALSE(contains(text, " => END"));
  }
}

TEST(ConsoleProgram, StoppedRunInTheLog) {
  Console_Fixture f;
  write_file("sl.pcr", "title\n");
  std::vector<Recorded_Run> runs;
  auto fail = [] { refine::Stop_Warning_Box(" Program interrupted", 1); };
  EXPECT_EQ(Main_Console_Program({"sl", "yy", "log"}, Recording_Stages(runs, fail)), 1);
  const std::string log = file_text("sl.log");
  EXPECT_EQ(lines_of(log).back(), " =>  Program interrupted");
  EXPECT_FALSE(contains(log, " => END"));
  EXPECT_FALSE(korv::io::unit_connected(Log_Unit));
}


}  // namespace refine_console_main_test
