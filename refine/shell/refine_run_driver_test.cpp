// Run driver on recording stages: the order of a run, the choice of the
// search by Cry, the skipped final output, and the aborts with their lines.
#include "refine_run_driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "korv_gui.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_test_files.h"
#include "korv_text.h"
#include "refine_file_codes.h"
#include "refine_messages.h"

namespace refine_run_driver_test {

using namespace refine;
namespace io = korv::io;
using Lines = std::vector<std::string>;

// A fresh directory per test holding job.pcr; the pane lines captured.
class RunDriver : public ::testing::Test {
 protected:
  // The working directory belongs to the whole process, so the one found before the test is kept
  // here and restored in TearDown.
  std::filesystem::path home_;
  // Lines sent to Message_Sink during the test, in order.
  Lines pane;
  Lines calls;
  Run_Job_Values job;
  // Value that the recorded LSQ_Cycles stage writes back through its reference argument; 1 makes
  // the cycles ask for no final output.
  int no_final_output_from_cycles = 0;

  // The driver works on globals and on files in the working directory, so both are set up anew
  // here; otherwise a test could see the error state, mode or listing that an earlier one left.
  void SetUp() override {
    home_ = std::filesystem::current_path();
    const auto dir = home_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Files of a previous execution of the same test would still lie here, and checks such as
    // file_exists would pass on them.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    std::filesystem::current_path(dir);
    korv::test::write_file("job.pcr", "COMM test job\n");
    // The code has no extension; the tests find the run's files as job.pcr, job.out and job.sum.
    korv::set_text(Control_File_Code, "job");
    Pattern_Suffix_On = false;
    Clear_Run_Error();
    korv::FindFMT_Error_Code = 0;
    korv::init_findfmt();
    Message_Unit = 6;
    // The sink captures this fixture, which is why TearDown has to unset it before the object goes
    // away.
    Message_Sink = [this](std::string_view l) { pane.emplace_back(l); };
    Sequential_Mode = 0;
    Set_Platform_State();
  }
  void TearDown() override {
    Message_Sink = nullptr;
    korv::FindFMT_Error_Code = 0;
    std::filesystem::current_path(home_);
  }

  // Stages that record their calls (with the arguments that matter).
  Run_Stages recording() {
    // The lambdas capture the fixture by pointer, so the returned stages are valid only within the
    // test that made them. A test may replace single stages before it hands the set to the driver.
    Run_Stages s;
    // An absent flag is recorded as "-", which keeps it distinct from a flag of 0.
    s.Read_Control_File = [this](std::optional<int> flag) {
      calls.push_back("read " + (flag ? std::to_string(*flag) : std::string("-")));
    };
    s.Run_Setup = [this] { calls.push_back("setup"); };
    // The first argument is an output: what is stored in it decides whether the driver goes on to
    // Final_Output.
    s.LSQ_Cycles = [this](int& nfo, int ncy) {
      calls.push_back("cycles " + std::to_string(ncy));
      nfo = no_final_output_from_cycles;
    };
    s.Monte_Carlo_Search = [this](int mode) { calls.push_back("monte_carlo " + std::to_string(mode)); };
    s.Simulated_Annealing = [this](int mode, int nre) {
      calls.push_back("annealing " + std::to_string(mode) + " " + std::to_string(nre));
    };
    s.Final_Output = [this](int n) {
      calls.push_back("final " + std::to_string(n));
      // The listing is still open for the final output.
      EXPECT_TRUE(io::unit_connected(7));
    };
    s.Sequential_Runs = [this](std::string_view c) { calls.push_back("sequential " + std::string(c)); };
    // The job is read when the driver asks for it, so a test can change its fields up to the start
    // of the run.
    s.Job_Values = [this] { return job; };
    return s;
  }

  // Looks for a whole line at any position, for texts whose place in the pane does not matter to
  // the test.
  bool pane_has(std::string_view line) const {
    for (const auto& l : pane)
      if (l == line) return true;
    return false;
  }
};

TEST_F(RunDriver, OrderOfARun) {
  // A value other than the default shows that the cycle count comes from the job; tests that leave
  // NCY alone record "cycles 1".
  job.NCY = 7;
  Run_Refinement(0, 1, recording());
  EXPECT_EQ(calls, (Lines{"read 1", "setup", "cycles 7", "final 16"}));
  // Unit 1 is the control file and unit 7 the listing. All the run's units have to be closed on
  // return, or the files could not be read back completely below.
  EXPECT_FALSE(io::unit_connected(1));
  EXPECT_FALSE(io::unit_connected(7));
  EXPECT_FALSE(io::unit_connected(8));
  EXPECT_FALSE(Pattern_Suffix_On);  // one pattern: no suffix

  // The listing and the summary carry the same record.
  for (const char* name : {"job.out", "job.sum"}) {
    const Lines l = korv::test::read_lines(name);
    // Guards the fixed indices below: with 14 lines, l[12] and l[l.size() - 4] both exist.
    ASSERT_GE(l.size(), 14u) << name;
    EXPECT_EQ(l[0], "");
    EXPECT_EQ(l[1], "");
    EXPECT_EQ(l[2], "        **********************************************************");
    EXPECT_EQ(l[3], "        ** PROGRAM Pravelin.2k (Version 6.10 - Nov2017-KXT TMW) **");
    EXPECT_EQ(l[5], "                       M U L T I -- P A T T E R N                 ");
    EXPECT_EQ(l[7], "                 Refinement of X-ray and/or Neutron Data");
    EXPECT_EQ(l[8], "");
    EXPECT_EQ(l[9], "");
    // Only the fixed beginning is compared, because the date itself changes from run to run.
    EXPECT_EQ(l[10].substr(0, 10), "    Date: ");
    EXPECT_EQ(l[11], "");
    EXPECT_EQ(l[12], " => PCR file code: job");
    // The end: elapsed time, then the finish stamp.
    EXPECT_EQ(l[l.size() - 4].substr(0, 23), "              CPU Time:");
    EXPECT_EQ(l[l.size() - 2], "");
    EXPECT_EQ(l.back().substr(0, 31), " => Run finished at:     Date: ");
  }
  // Pane: the start text, the reading line, the times and the end text.
  ASSERT_GE(pane.size(), 4u);
  EXPECT_EQ(pane[0], "  ");
  EXPECT_EQ(pane[1].substr(0, 15), " => START Date:");
  // The line is 15 characters of heading, 10 of date, 10 of "  Time => " and 12 of time, which
  // makes the 47 checked next. The second heading therefore starts at index 25.
  EXPECT_EQ(pane[1].substr(25, 10), "  Time => ");
  EXPECT_EQ(pane[1].size(), 47u);
  EXPECT_EQ(pane[2], " => Reading control file *.PCR ...");
  EXPECT_EQ(pane.back().substr(0, 15), " => END   Date:");
  EXPECT_EQ(pane[pane.size() - 2], "  ");
}

TEST_F(RunDriver, SearchChosenByCry) {
  // One value of Cry with the complete list of calls expected for it.
  struct Case {
    int cry;
    Lines calls;
  };
  // The sign of Cry makes no difference: 3 and -3 give annealing, 2 and -2 give Monte Carlo. The
  // values 0, 1, -1 and 4 show that the others tried fall through to the least-squares cycles.
  const std::vector<Case> cases = {
      {3, {"read -", "setup", "annealing 1 4", "final 16"}},
      {-3, {"read -", "setup", "annealing 1 4", "final 16"}},
      {2, {"read -", "setup", "monte_carlo 1", "final 16"}},
      {-2, {"read -", "setup", "monte_carlo 1", "final 16"}},
      {0, {"read -", "setup", "cycles 5", "final 16"}},
      {1, {"read -", "setup", "cycles 5", "final 16"}},
      {-1, {"read -", "setup", "cycles 5", "final 16"}},
      {4, {"read -", "setup", "cycles 5", "final 16"}},
  };
  for (const auto& c : cases) {
    // All cases share one fixture, so the calls of the previous case must go first.
    calls.clear();
    job.Cry = c.cry;
    // Nre and NCY differ so that the recorded numbers tell which one was passed on: Nre is the 4
    // in "annealing 1 4", NCY the 5 in "cycles 5".
    job.Nre = 4;
    job.NCY = 5;
    Run_Refinement(0, std::nullopt, recording());
    EXPECT_EQ(calls, c.calls) << "Cry " << c.cry;
  }
}

TEST_F(RunDriver, NoFinalOutputKeepsTheEndTexts) {
  no_final_output_from_cycles = 1;
  Run_Refinement(0, 1, recording());
  EXPECT_EQ(calls, (Lines{"read 1", "setup", "cycles 1"}));
  // The driver also leaves the value in a global, where it can be read after the run.
  EXPECT_EQ(No_Final_Output, 1);
  // Leaving out the final output must not cut the run short: the pane still gets its end text and
  // the listing its finish stamp.
  EXPECT_EQ(pane.back().substr(0, 15), " => END   Date:");
  const Lines l = korv::test::read_lines("job.out");
  EXPECT_EQ(l.back().substr(0, 21), " => Run finished at: ");
}

TEST_F(RunDriver, MultiPatternJobSwitchesTheSuffixOnAfterReading) {
  job.NPATT = 2;
  Run_Stages s = recording();
  // This stage records the switch as it stands at the moment of the call. SetUp turned it off, so
  // "setup suffix" proves that the run turned it on before the set-up began.
  s.Run_Setup = [this] { calls.push_back(Pattern_Suffix_On ? "setup suffix" : "setup plain"); };
  Run_Refinement(0, 1, s);
  EXPECT_EQ(calls, (Lines{"read 1", "setup suffix", "cycles 1", "final 16"}));
  // Listing and summary keep their plain names although the suffix is on for the later stages.
  EXPECT_TRUE(io::file_exists("job.out"));
  EXPECT_TRUE(io::file_exists("job.sum"));
}

TEST_F(RunDriver, ExtinctionWarningShownAgain) {
  job.Extinction_Warning = " => Warning: extinction parameter out of range";
  Run_Refinement(0, 1, recording());
  EXPECT_TRUE(pane_has(" => Warning: extinction parameter out of range"));
}

TEST_F(RunDriver, AbortsShowTheirLinesAndStopLaterStages) {
  // Missing control file: the open message in the stop box, nothing run.
  std::filesystem::remove("job.pcr");
  // The stop box waits for an answer, so the recording backend is given one in advance; it also
  // logs the box for the checks below.
  korv::gui::init_gui(korv::gui::recording_backend("answer ok\n"));
  // The exception is caught by hand so that its message can be compared; ADD_FAILURE catches the
  // case that nothing was thrown.
  try {
    Run_Refinement(0, 1, recording());
    ADD_FAILURE() << "no abort";
  } catch (const Run_Abort& a) {
    EXPECT_EQ(a.message, " => Error opening file: job.pcr Unit: 1");
  }
  // The log is copied before the gui is finished and is checked from the copy.
  const std::string log = korv::gui::recording_log();
  korv::gui::finish_gui();
  EXPECT_NE(log.find("Stop/Warning Box"), std::string::npos) << log;
  EXPECT_NE(log.find(" => Error opening file: job.pcr Unit: 1"), std::string::npos) << log;
  EXPECT_TRUE(calls.empty());

  // Reader error: the heading, the reader's lines, " Program interrupted".
  korv::test::write_file("job.pcr", "COMM test job\n");
  // Gives the new run an old listing to replace; the check at the end of this part looks for the
  // old text.
  korv::test::write_file("job.out", "the listing of an earlier run\n");
  pane.clear();
  Run_Stages s = recording();
  s.Read_Control_File = [this](std::optional<int>) {
    calls.push_back("read");
    // A reader reports failure through the error code and numbered message lines, not by throwing.
    // The driver has to look at the code after the stage returns.
    korv::FindFMT_Error_Code = 100;
    // The lines are numbered from 1 and nlines tells how many of them count.
    korv::FindFMT_Messages.nlines = 5;
    for (int i = 1; i <= 5; ++i) korv::set_text(korv::FindFMT_Messages.txt(i), " reader line " + std::to_string(i));
  };
  try {
    Run_Refinement(0, 1, s);
    ADD_FAILURE() << "no abort";
  } catch (const Run_Abort& a) {
    EXPECT_EQ(a.message, " Program interrupted");
  }
  EXPECT_EQ(calls, (Lines{"read"}));
  // the heading and every one of the reader's lines
  ASSERT_GE(pane.size(), 6u);
  Lines want{" => Error reading the PCR file:"};
  for (int i = 1; i <= 5; ++i) want.push_back(" => reader line " + std::to_string(i));
  EXPECT_EQ(Lines(pane.end() - 6, pane.end()), want);
  // The run's units are closed; the listing and summary were begun before
  // the control file was read: banner, stamp and the code are in both.
  EXPECT_FALSE(io::unit_connected(1));
  EXPECT_FALSE(io::unit_connected(7));
  EXPECT_FALSE(io::unit_connected(8));
  for (const char* f : {"job.out", "job.sum"}) {
    const std::string text = korv::test::read_file(f);
    EXPECT_NE(text.find("** PROGRAM Pravelin.2k (Version 6.10 - Nov2017-KXT TMW) **"), std::string::npos) << f;
    EXPECT_NE(text.find(" => PCR file code: job\n"), std::string::npos) << f;
    // The file must have been begun anew, not appended to.
    EXPECT_EQ(text.find("the listing of an earlier run"), std::string::npos) << f;
  }

  // Set-up error.
  calls.clear();
  pane.clear();
  // The test clears the code itself here, so this part depends only on the error that its own
  // set-up stage raises.
  korv::FindFMT_Error_Code = 0;
  s = recording();
  s.Run_Setup = [this] {
    calls.push_back("setup");
    korv::FindFMT_Error_Code = 100;
    korv::FindFMT_Messages.nlines = 1;
    korv::set_text(korv::FindFMT_Messages.txt(1), " => Atom label unknown");
  };
  try {
    Run_Refinement(0, 1, s);
    ADD_FAILURE() << "no abort";
  } catch (const Run_Abort& a) {
    EXPECT_EQ(a.message, " Program interrupted");
  }
  EXPECT_EQ(calls, (Lines{"read 1", "setup"}));
  // Same reporting as for the reader, but with the heading of the set-up phase.
  EXPECT_EQ(Lines(pane.end() - 2, pane.end()),
            (Lines{" => Error during treating the content of the PCR file:", " => Atom label unknown"}));

  // A run error of the reader (a resolution file) goes to the stop box.
  calls.clear();
  korv::FindFMT_Error_Code = 0;
  s = recording();
  s.Read_Control_File = [this](std::optional<int>) {
    calls.push_back("read");
    // This is the second error channel, a flag with one message. Here the abort carries the
    // message itself and not " Program interrupted".
    Run_Error_Flag = true;
    korv::set_text(Run_Error_Message, "Error opening Instrumental Resolution File: x.irf");
  };
  try {
    Run_Refinement(0, 1, s);
    ADD_FAILURE() << "no abort";
  } catch (const Run_Abort& a) {
    EXPECT_EQ(a.message, "Error opening Instrumental Resolution File: x.irf");
  }
  EXPECT_EQ(calls, (Lines{"read"}));

  // The next run starts afresh: no error state of the aborted one is left.
  calls.clear();
  // The test clears neither the flag nor the error code before this call, so reaching "final 16"
  // shows that the driver does it.
  Run_Refinement(0, 1, recording());
  EXPECT_EQ(calls, (Lines{"read 1", "setup", "cycles 1", "final 16"}));
}

TEST_F(RunDriver, MenuRunShowsTheBannerAndReturnsTheAbortStatus) {
  // Both globals start at values opposite to the expected ones, so the checks cannot pass by
  // accident.
  Run_Count = 9;
  New_Run = false;
  EXPECT_EQ(Run_From_Menu(recording()), 0);
  EXPECT_EQ(Run_Count, 0);
  EXPECT_TRUE(New_Run);
  ASSERT_GE(pane.size(), 9u);
  EXPECT_EQ(pane[0], "  ");
  // The pane shows the banner with an arrow and without the indentation that the listing has.
  EXPECT_EQ(pane[1], " => **********************************************************");
  EXPECT_EQ(pane[2], " => ** PROGRAM Pravelin.2k (Version 6.10 - Nov2017-KXT TMW) **");
  EXPECT_EQ(pane[4], " => M U L T I -- P A T T E R N");
  EXPECT_EQ(pane[6], " => Refinement of X-ray and/or Neutron Data");
  EXPECT_EQ(pane[7], " => (Multi_Pattern:  Linux-version)");
  EXPECT_EQ(pane[8], "  ");
  // The menu passes the flag 1 to the reader.
  EXPECT_EQ(calls.front(), "read 1");

  // Without its control file the run aborts. Run_From_Menu must turn the Run_Abort into status 1
  // and not let it reach the caller.
  std::filesystem::remove("job.pcr");
  New_Run = false;
  EXPECT_EQ(Run_From_Menu(recording()), 1);
  // New_Run is set even when the run fails, so the plot takes its range anew at the next refresh.
  EXPECT_TRUE(New_Run);
}

// A listing or summary the disk has no room for: the menu's run fails, a
// box names the files, and the older ones are left as they were.
TEST_F(RunDriver, MenuRunThatCannotWriteItsFilesFailsWithABox) {
  korv::test::write_file("job.out", "the listing of an earlier run\n");
  korv::test::write_file("job.sum", "the summary of an earlier run\n");
  korv::gui::init_gui(korv::gui::recording_backend("answer ok\n"));
  // The fault applies to the whole process, so it is in force just for this one run.
  korv::io::set_write_fault(200);
  const int status = Run_From_Menu(recording());
  // Taken back before anything else is done, since the second run below has to be able to write.
  korv::io::set_write_fault(-1);
  const std::string log = korv::gui::recording_log();
  korv::gui::finish_gui();
  EXPECT_EQ(status, 1);
  EXPECT_NE(log.find("Files not written"), std::string::npos) << log;
  EXPECT_NE(log.find("cannot write job.out"), std::string::npos) << log;
  EXPECT_NE(log.find("cannot write job.sum"), std::string::npos) << log;
  // An unchanged old file shows that a failed write does not destroy what was there.
  EXPECT_EQ(korv::test::read_file("job.out"), "the listing of an earlier run\n");
  EXPECT_EQ(korv::test::read_file("job.sum"), "the summary of an earlier run\n");
  // the next run, with room, writes them and succeeds
  EXPECT_EQ(Run_From_Menu(recording()), 0);
  // Only a difference from the old text is asked for; OrderOfARun checks the content.
  EXPECT_NE(korv::test::read_file("job.out"), "the listing of an earlier run\n");
}

// Cycles that end abnormally skip the final output and the menu's run
// reports a failure; the next normal run reports success again.
TEST_F(RunDriver, MenuRunAfterAnAbnormalEndOfTheCyclesFails) {
  no_final_output_from_cycles = 1;
  // No stage throws here: the status 1 comes solely from the value that the cycles wrote back.
  EXPECT_EQ(Run_From_Menu(recording()), 1);
  EXPECT_EQ(calls, (Lines{"read 1", "setup", "cycles 1"}));
  no_final_output_from_cycles = 0;
  // Without this the second list would start with the calls of the failed run.
  calls.clear();
  EXPECT_EQ(Run_From_Menu(recording()), 0);
  EXPECT_EQ(calls, (Lines{"read 1", "setup", "cycles 1", "final 16"}));
}

TEST_F(RunDriver, SequentialModeHandsOver) {
  Sequential_Mode = 1;
  // Set to false so that the later check shows the change. The recorded stage only notes its
  // command, so it is the driver that finds "multi_pattern" in the text and sets the flag.
  Multi_Pattern_Job = false;
  korv::set_text(Sequential_Command, "cyc multi_pattern scan_ 1 5");
  EXPECT_EQ(Run_From_Menu(recording()), 0);
  // The command arrives unchanged, and none of the ordinary stages runs beside it.
  EXPECT_EQ(calls, (Lines{"sequential cyc multi_pattern scan_ 1 5"}));
  EXPECT_TRUE(Multi_Pattern_Job);
  // Not even the banner of a menu run is shown in this mode.
  EXPECT_TRUE(pane.empty());
  Sequential_Mode = 0;
}

TEST_F(RunDriver, StubsRecordTheirCalls) {
  // The list is global and would otherwise keep the calls of earlier stub runs.
  Stage_Stub_Calls.clear();
  Run_Refinement(0, 1, Stub_Run_Stages());
  EXPECT_EQ(Stage_Stub_Calls,
            (Lines{"Read_Control_File_Stub", "Run_Setup_Stub", "LSQ_Cycles_Stub", "Final_Output_Stub"}));
}


}  // namespace refine_run_driver_test
