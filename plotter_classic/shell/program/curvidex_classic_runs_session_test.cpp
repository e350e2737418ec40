// The built program on the recording backend with outside programs: this
// build's refinement program run from the menu on a copy of the bundled
// LaMnO3 example and run again by REDO, the sequential results file, the
// file editing and applications commands, and the indexing programs' input
// file written from the peaks of a search.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "curvidex_classic_test_session.h"
#include "curvidex_results_test_support.h"
#include "korv_test_files.h"
#include "korv_test_shell.h"

namespace curvidex_classic_runs_session_test {

using korv::test::shell_quoted;

namespace fs = std::filesystem;
using curvidex_results_test::seq_block;

// A sequential plot after the actions: its title and its one curve's points.
struct Stepped_Plot {
  std::string actions;
  const char* title;
  std::vector<std::pair<double, double>> want;
};

struct CurvidexRuns : curvidex_classic_test::Session {
  CurvidexRuns() : Session("curvidex_runs_session") {}
  // A program of the scratch folder: a shell script of the text given.
  std::string script(const std::string& name, const std::string& body) const {
    const fs::path path = bin() / name;
    korv::test::write_file(path.string(), "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all);
    return path.string();
  }
  // A program that writes its arguments, one "[arg]" a line and "end", to
  // bin/<name>.txt.
  std::string recorder(const std::string& name) const {
    return script(name, "{ for a in \"$@\"; do echo \"[$a]\"; done; echo end; } >> " +
        shell_quoted((bin() / name).string() + ".txt") + "\n");
  }
  // A sequential series: job.pcr and scan1.dat ... scan<files>.dat in the
  // job folder, and the refinement program of the settings, seqrec, which
  // records its arguments in bin/seqrec.txt and writes the sequential
  // results of two refinements as job.SEQ.
  void sequential_job(int files) const {
    korv::test::write_file((job() / "job.pcr").string(), "COMM series\n");
    for (int n = 1; n <= files; ++n)
      korv::test::write_file((job() / ("scan" + std::to_string(n) + ".dat")).string(), "1 2\n");
    korv::test::write_file((bin() / "results.SEQ").string(),
                           curvidex_results_test::seq_block("scan1", 1, 10.0, 1.5, {"Cell_A 5.43 0.001"}) +
                               curvidex_results_test::seq_block("scan2", 2, 20.0, 2.0, {"Cell_A 5.44 0.001"}));
    script("seqrec", "{ for a in \"$@\"; do echo \"[$a]\"; done; echo end; } >> " +
        shell_quoted((bin() / "seqrec").string() + ".txt") + "\ncp " +
        shell_quoted((bin() / "results.SEQ").string()) + " job.SEQ\n");
    korv::test::write_file((pvs() / "curvidex.set").string(),
                           "[RUN PROGRAMS]\n Pravelin = seqrec ! refinement ! Windows version\n");
  }
  // Each case run on its own: the plot's title in last.cgf and its one curve.
  template <size_t N>
  void expect_stepped_plots(const Stepped_Plot (&cases)[N]);
  std::string recorded(const std::string& name, size_t runs = 1) const {
    std::string text;
    for (int i = 0; i < 50; ++i) {
      text = read(bin() / (name + ".txt"));
      size_t ends = 0;
      for (size_t at = text.find("end\n"); at != std::string::npos; at = text.find("end\n", at + 1)) ++ends;
      if (ends >= runs) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return text;
  }
};

constexpr const char* quit = "menu 16385\nanswer yes\n";

template <size_t N>
void CurvidexRuns::expect_stepped_plots(const Stepped_Plot (&cases)[N]) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.actions);
    ASSERT_EQ(curvidex(c.actions + quit), 0) << read(dir.path / "out.txt");
    EXPECT_EQ(log().find("Command not yet implemented"), std::string::npos);
    const std::string cgf = read(pvs() / "last.cgf");
    EXPECT_NE(cgf.find(std::string("TITLE  : ") + c.title), std::string::npos) << cgf;
    const auto curves = last_plot_curves();
    ASSERT_EQ(curves.size(), 1u) << cgf;
    ASSERT_EQ(curves[0].size(), c.want.size()) << cgf;
    for (size_t i = 0; i < c.want.size(); ++i) {
      EXPECT_NEAR(curves[0][i].first, c.want[i].first, 1e-4);
      EXPECT_NEAR(curves[0][i].second, c.want[i].second, 1e-4);
    }
  }
}

// Run Pravelin: the control file and the data file chosen, this build's
// refinement program run in the job's folder and waited for, its profile
// file plotted; REDO runs the same argument list again on the refined
// control file and plots the new profile file.
TEST_F(CurvidexRuns, RunPravelinAndRedoOnTheLaMnO3Example) {
  for (const char* f : {"lamno3.pcr", "LaMnO3_50k.gsas"})
    fs::copy_file(fs::path(EXAMPLES_DIR) / "lamno3" / f, job() / f);
  const std::string original_pcr = read(job() / "lamno3.pcr");
  // The refinement program is this build's, behind a script on PATH that
  // counts its runs and keeps each run's control file.
  const std::string runner = script("pv_runner", "n=$(wc -l < " + shell_quoted((bin() / "runs.txt").string()) +
      " 2>/dev/null || echo 0)\n"
                                                     "cp lamno3.pcr " + shell_quoted((bin() / "pcr_").string()) +
                                                     "$n\necho \"$*\" >> " +
                                                     shell_quoted((bin() / "runs.txt").string()) + "\nexec " +
                                                     shell_quoted(PV2K_PATH) + " \"$@\"\n");
  korv::test::write_file((pvs() / "curvidex.set").string(),
                         "[RUN PROGRAMS]\n Pravelin = pv_runner ! refinement ! Windows version\n"
                         "[AFTER PRAVELIN RUN]\n  plot_prf no_draw_lvs\n");
  // Without PRAVELIN the run says so and goes on, and its profile file is
  // not plotted; the last-job file is neither read nor written.
  ASSERT_EQ(curvidex("menu 917\nanswer ok\nfile " + (job() / "lamno3.pcr").string() + "\nfile " +
                     (job() / "LaMnO3_50k.gsas").string() + "\nanswer ok\n" + quit),
            0)
      << read(dir.path / "out.txt");
  std::string l = log();
  EXPECT_EQ(l.find("Command not yet implemented"), std::string::npos) << l;
  EXPECT_NE(l.find("title=\"Curvidex message: \" text=\"No PRAVELIN environment variable has been defined: \""),
            std::string::npos);
  EXPECT_NE(l.find("text=\"No PRAVELIN environment variable defined : PRF file cannot be displayed !\""),
            std::string::npos)
      << l;
  EXPECT_EQ(read(bin() / "runs.txt"), "lamno3 LaMnO3_50k.gsas\n") << l;
  EXPECT_TRUE(last_plot_counts().empty());
  EXPECT_FALSE(fs::exists(home() / ".pravelin_dir"));
  // With PRAVELIN and the suite's last-job file the profile is plotted.
  pravelin = (dir.path / "suite").string();
  korv::test::write_file((home() / ".pravelin_dir").string(), "\n\n");
  fs::remove(bin() / "runs.txt");
  fs::remove(job() / "lamno3.prf");
  korv::test::write_file((job() / "lamno3.pcr").string(), original_pcr);
  ASSERT_EQ(curvidex("menu 917\nfile " + (job() / "lamno3.pcr").string() + "\nfile " +
                     (job() / "LaMnO3_50k.gsas").string() + "\n" + quit),
            0)
      << read(dir.path / "out.txt");
  l = log();
  // The two file dialogs' filters.
  EXPECT_NE(l.find("filter=\"PCR files|*.PCR;*.NEW;*.pcr;*.new\""), std::string::npos) << l;
  EXPECT_NE(l.find("filter=\"data files|*.dat; *.uxd; *.int; *.acq; *.udf; *.csv; *.xrdml\""), std::string::npos) << l;
  // The job's code and the data file as the program's arguments.
  EXPECT_EQ(read(bin() / "runs.txt"), "lamno3 LaMnO3_50k.gsas\n") << l;
  ASSERT_TRUE(fs::exists(job() / "lamno3.prf"));
  // The profile file's header: phases, points; its reflection counts.
  const std::vector<std::string> prf = korv::test::split_lines(read(job() / "lamno3.prf"));
  ASSERT_GE(prf.size(), 3u);
  int phases = 0, points = 0, refl1 = 0, refl2 = 0;
  std::istringstream(prf[1]) >> phases >> points;
  std::istringstream(prf[2]) >> refl1 >> refl2;
  ASSERT_EQ(phases, 2);
  // Observed, calculated, difference and the ticks of both phases plotted.
  EXPECT_EQ(last_plot_counts(), (std::vector<int>{points, points, points, refl1 + refl2}));
  // The REDO button shows the run's command (its tip cut at 128 characters).
  const std::string tip = "2023 shown \"REDO command: \\\"" + runner + "\\\" lamno3 LaMnO3_50k.gsas";
  EXPECT_NE(l.find(tip.substr(0, std::string("2023 shown \"").size() + 128)), std::string::npos) << l;

  // Run and REDO in one session: the second run starts from the control
  // file the first one refined, and its profile file is plotted (and read
  // again by Reload Rietveld file).
  fs::remove(bin() / "runs.txt");
  fs::remove(job() / "lamno3.prf");
  fs::remove(pvs() / "last.cgf");
  korv::test::write_file((job() / "lamno3.pcr").string(), original_pcr);
  ASSERT_EQ(curvidex("menu 917\nfile " + (job() / "lamno3.pcr").string() + "\nfile " +
                     (job() / "LaMnO3_50k.gsas").string() + "\nmenu 2023\nmenu 703\n" + quit),
            0)
      << read(dir.path / "out.txt");
  EXPECT_EQ(read(bin() / "runs.txt"), "lamno3 LaMnO3_50k.gsas\nlamno3 LaMnO3_50k.gsas\n");
  EXPECT_EQ(read(bin() / "pcr_0"), original_pcr);
  const std::string refined = read(bin() / "pcr_1");
  EXPECT_FALSE(refined.empty());
  EXPECT_NE(refined, original_pcr);  // the first run's refined control file
  // The second run's profile file: its points and the reflections it lists
  // (a reflection the first run's cell pushed past 2theta = 180 is not in
  // the list the refined cell generates).
  const std::vector<std::string> redo = korv::test::split_lines(read(job() / "lamno3.prf"));
  ASSERT_GE(redo.size(), 3u);
  int redo_phases = 0, redo_points = 0, redo1 = 0, redo2 = 0;
  std::istringstream(redo[1]) >> redo_phases >> redo_points;
  std::istringstream(redo[2]) >> redo1 >> redo2;
  EXPECT_EQ(redo_points, points);
  EXPECT_EQ(last_plot_counts(), (std::vector<int>{points, points, points, redo1 + redo2}));
  EXPECT_EQ(log().find("Command not yet implemented"), std::string::npos);
}

// A run whose profile file is not there still offers Reload Rietveld file;
// REDO of a run started from a .new copies the .new over the .pcr again,
// an older .new included.
TEST_F(CurvidexRuns, RunWithoutProfileAndRedoFromANewFile) {
  // The refinement program notes the control file it reads, then refines it.
  script("pv_rec", "cat job.pcr >> " + korv::test::shell_quoted((bin() / "seen.txt").string()) + "\necho refined > job.pcr\n");
  korv::test::write_file((pvs() / "curvidex.set").string(),
                         "[RUN PROGRAMS]\n Pravelin = pv_rec ! refinement ! Windows version\n"
                         "[AFTER PRAVELIN RUN]\n  plot_prf no_draw_lvs\n");
  pravelin = (dir.path / "suite").string();
  korv::test::write_file((home() / ".pravelin_dir").string(), job().string() + "/\njob\n");
  korv::test::write_file((job() / "job.new").string(), "COMM new\n0 0 1\n");
  korv::test::write_file((job() / "job.dat").string(), "1 2\n");
  const std::string redo = "menu 917\nfile " + (job() / "job.new").string() + "\nanswer ok\n";
  ASSERT_EQ(curvidex(redo + "menu 2023\nanswer ok\n" + quit), 0) << out();
  const std::string l = log();
  EXPECT_NE(l.find("menu-item 0 703 \"&Reload Rietveld file\" enabled"), std::string::npos) << l;
  // The refined .pcr is newer than the .new when REDO copies it again.
  EXPECT_EQ(read(bin() / "seen.txt"), "COMM new\n0 0 1\nCOMM new\n0 0 1\n") << l;
}

// A refinement program that is not there: the control file is still
// chosen (without PRAVELIN no last job is recorded), and the failed start
// is said; the structure
// viewer button starts the viewer alone when the job has no viewer file,
// and says so when the viewer is not there.
TEST_F(CurvidexRuns, AbsentRefinementProgramAndTheViewer) {
  recorder("lattiview");
  korv::test::write_file((pvs() / "curvidex.set").string(),
                         "[RUN PROGRAMS]\n Pravelin = \"/nowhere/pv2k\" ! refinement ! Windows version\n");
  korv::test::write_file((job() / "job.pcr").string(), "COMM absent\n0 0 1\n");
  korv::test::write_file((job() / "job.dat").string(), "1 2\n");
  ASSERT_EQ(curvidex("menu 917\nanswer ok\nfile " + (job() / "job.pcr").string() + "\nanswer ok\nmenu 2020\n" + quit), 0)
      << out();
  const std::string l = log();
  EXPECT_EQ(l.find("of the setting PRAVELIN"), std::string::npos) << l;
  EXPECT_NE(l.find("Select Pravelin input file"), std::string::npos) << l;
  EXPECT_NE(l.find("text=\"Pravelin can not be launched : Is /nowhere/pv2k really exists?\""), std::string::npos) << l;
  EXPECT_FALSE(fs::exists(home() / ".pravelin_dir"));  // PRAVELIN is not set
  EXPECT_EQ(recorded("lattiview"), "end\n");
  fs::remove(bin() / "lattiview");
  ASSERT_EQ(curvidex(std::string("menu 2020\nanswer ok\n") + quit), 0) << out();
  EXPECT_NE(log().find("text=\"Program can not be launched : Is 'lattiview' really exists?\""), std::string::npos)
      << log();
  EXPECT_EQ(log().find("cannot be found"), std::string::npos) << log();
}

// The outside programs of the settings: the editor on a chosen control
// file, DICVOL06 on a chosen input file, a user program, a picked script;
// the applications dialog stores what it is given in curvidex.set, typed
// or chosen by a row's Browse.
TEST_F(CurvidexRuns, OutsideProgramsEditorsAndApplications) {
  for (const char* name : {"editrec", "dicvolrec", "toolrec"}) recorder(name);
  const std::string shell_script = script("job.sh", "echo ran > " + shell_quoted((bin() / "job_sh.txt").string()) +
      "\n");
  const std::string pdf = script("mypdf", "exit 0\n");
  korv::test::write_file((job() / "x.pcr").string(), "COMM x\n");
  korv::test::write_file((job() / "si.dic").string(), "si\n");
  korv::test::write_file((pvs() / "curvidex.set").string(),
                         "[RUN PROGRAMS]\n Edit = editrec ! editor ! Windows version\n"
                         " Dicvol = dicvolrec ! indexing ! Windows version\n"
                         "@mytool = toolrec ! my tool ! Windows version\n");
  ASSERT_EQ(curvidex("menu 904\nfile " + (job() / "x.pcr").string() + "\nmenu 923\nfile " +
                     (job() / "si.dic").string() + "\nmenu 930\nmenu 1002\nfile " + shell_script +
                     "\nmenu 943\nset 105 mybrowser\nbutton 112\nfile " + pdf + "\nbutton 1\n" + quit),
            0)
      << read(dir.path / "out.txt");
  const std::string l = log();
  EXPECT_EQ(l.find("Command not yet implemented"), std::string::npos) << l;
  // Each program with the file chosen for it as its one argument; the user
  // program alone.
  EXPECT_EQ(recorded("editrec"), "[" + (job() / "x.pcr").string() + "]\nend\n");
  EXPECT_EQ(recorded("dicvolrec"), "[" + (job() / "si.dic").string() + "]\nend\n");
  EXPECT_EQ(recorded("toolrec"), "end\n");
  // The applications dialog, 350 units wide: each row's field at x 75 (200
  // wide) and its Browse at x 290, OK and Cancel at (60, 170) and (160, 170).
  for (const char* place : {"caption=\"Define system applications:\" default=1 cancel=2 size 700x", "\"Editor:\" at 10,10 ",
                            "at 75,10 200x", "button 103 \"Browse\" at 290,10 ", "button 121 \"Browse\" at 290,130 ",
                            "button 1 \"OK\" at 60,170 ", "button 2 \"Cancel\" at 160,170 "})
    EXPECT_NE(l.find(place), std::string::npos) << place << "\n" << l;
  for (int i = 0; i < 50 && read(bin() / "job_sh.txt").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(read(bin() / "job_sh.txt"), "ran\n");
  // The browser typed and the PDF reader chosen by its row's Browse are
  // stored; the programs' settings stay.
  EXPECT_NE(l.find("title=\"Select PDF reader\""), std::string::npos) << l;
  EXPECT_NE(l.find("dialog-field 1 111 = \"" + pdf + "\""), std::string::npos) << l;
  const std::string set = read(pvs() / "curvidex.set");
  EXPECT_NE(set.find("Browser          = mybrowser\n"), std::string::npos) << set;
  EXPECT_NE(set.find("= " + pdf + "\n"), std::string::npos) << set;
  EXPECT_NE(set.find("Edit     = editrec"), std::string::npos) << set;
  EXPECT_NE(set.find("Dicvol   = dicvolrec"), std::string::npos) << set;
}

// The indexing and supercell programs of the settings: TREOR90 on the
// input file chosen, ITO on a copy of its chosen file named ito_inp.dat in
// the data folder (no argument), SuperCell without an argument.
TEST_F(CurvidexRuns, IndexingAndSupercellProgramsOfTheSettings) {
  for (const char* name : {"treorrec", "itorec", "screc"}) recorder(name);
  korv::test::write_file((job() / "si.inp").string(), "si treor\n");
  korv::test::write_file((job() / "si.ito").string(), "si ito input\n");
  korv::test::write_file((pvs() / "curvidex.set").string(),
                         "[RUN PROGRAMS]\n Treor = treorrec ! indexing ! Windows version\n"
                         " ITO = itorec ! indexing ! Windows version\n"
                         " SuperCell = screc ! supercell ! Windows version\n");
  ASSERT_EQ(curvidex("menu 924\nfile " + (job() / "si.inp").string() + "\nmenu 925\nfile " +
                     (job() / "si.ito").string() + "\nmenu 926\n" + quit),
            0)
      << read(dir.path / "out.txt");
  const std::string l = log();
  EXPECT_EQ(l.find("Command not yet implemented"), std::string::npos) << l;
  EXPECT_EQ(recorded("treorrec"), "[" + (job() / "si.inp").string() + "]\nend\n");
  EXPECT_EQ(recorded("itorec"), "end\n");
  EXPECT_EQ(read(job() / "ito_inp.dat"), "si ito input\n");
  EXPECT_EQ(recorded("screc"), "end\n");
  for (const char* filter : {"filter=\"TREOR input files|*.INP;*.inp\"", "filter=\"ITO input files|*.ITO;*.ito\""})
    EXPECT_NE(l.find(filter), std::string::npos) << filter;
}

// "Run Curvidex command file": a second instance of the program on the
// command file chosen (here a recorder of the name on PATH).
TEST_F(CurvidexRuns, CommandFileRunByASecondInstance) {
  recorder("curvidex");
  korv::test::write_file((job() / "x.cmd").string(), "FILE p.xy 1\n");
  ASSERT_EQ(curvidex("menu 1003\nfile " + (job() / "x.cmd").string() + "\n" + quit), 0) << read(dir.path / "out.txt");
  const std::string l = log();
  EXPECT_EQ(l.find("Command not yet implemented"), std::string::npos) << l;
  EXPECT_NE(l.find("filter=\"Curvidex command file|*.cmd\""), std::string::npos) << l;
  EXPECT_EQ(recorded("curvidex"), "[" + (job() / "x.cmd").string() + "]\nend\n");
}

// The editable file types of the settings and the settings file itself:
// the editor on the file chosen for type 2, then on curvidex.set, after
// which the program asks to be restarted and ends.
TEST_F(CurvidexRuns, EditableFileTypesAndTheSettingsFile) {
  recorder("editrec");
  korv::test::write_file((job() / "notes.abc").string(), "notes\n");
  const std::string set = (pvs() / "curvidex.set").string();
  korv::test::write_file(set, "[RUN PROGRAMS]\n Edit = editrec ! editor ! Windows version\n\n"
                              "[EDIT FILES]\n!    extension                            type\n"
                              "     *.txt         !text files\n     *.abc         !abc files\n"
                              "     *.log         !log files\n     *.out         !output files\n");
  ASSERT_EQ(curvidex("menu 911\nfile " + (job() / "notes.abc").string() + "\n" + quit), 0)
      << read(dir.path / "out.txt");
  std::string l = log();
  EXPECT_EQ(l.find("Command not yet implemented"), std::string::npos) << l;
  EXPECT_NE(l.find("filter=\"abc files|*.abc\""), std::string::npos) << l;
  EXPECT_EQ(recorded("editrec"), "[" + (job() / "notes.abc").string() + "]\nend\n");
  // Any file and the user's kinds take a new name once the dialog asked;
  // the editor's command line is then the REDO command, and REDO starts it
  // again.
  for (const char* menu : {"903", "910"}) {
    SCOPED_TRACE(menu);
    fs::remove(bin() / "editrec.txt");
    const std::string fresh = (job() / (std::string("new") + menu + ".txt")).string();
    ASSERT_EQ(curvidex("menu " + std::string(menu) + "\nfile " + fresh + "\nanswer yes\nmenu 2023\n" + quit), 0)
        << read(dir.path / "out.txt");
    l = log();
    // The two editors run side by side: their lines may interleave.
    std::vector<std::string> both = korv::test::split_lines(recorded("editrec", 2));
    std::sort(both.begin(), both.end());
    EXPECT_EQ(both, (std::vector<std::string>{"[" + fresh + "]", "[" + fresh + "]", "end", "end"})) << l;
    // The button shows the line's start (the recording cuts long tooltips).
    const std::string shown = "2023 shown \"REDO command: \\\"" + (bin() / "editrec").string();
    EXPECT_NE(l.find(shown.substr(0, 80), l.find("<< menu " + std::string(menu))), std::string::npos) << l;
  }
  fs::remove(bin() / "editrec.txt");
  ASSERT_EQ(curvidex("menu 914\nanswer ok\n" + std::string(quit)), 0) << read(dir.path / "out.txt");
  l = log();
  EXPECT_EQ(recorded("editrec"), "[" + set + "]\nend\n");
  EXPECT_NE(l.find("Restart Curvidex to take into account changes in the " + set + " file"), std::string::npos) << l;
}

// "Open reflexions file": a list of positions with their comments over a
// pattern (10 to 90 across the frame); each comment is written upright at
// its position, the two 20 degrees apart by the frame's mapping.
TEST_F(CurvidexRuns, ReflectionListWrittenAtItsPositions) {
  std::string data;
  for (int i = 0; i <= 80; ++i) data += std::to_string(10 + i) + " " + std::to_string(100 + 10 * (i % 7)) + "\n";
  korv::test::write_file((job() / "p.xy").string(), data);
  korv::test::write_file((job() / "refl.txt").string(), "! reflections\n 30.00 (1 1 0)\n 50.00 (2 0 0)\n");
  ASSERT_EQ(curvidex("menu 800\nfile " + (job() / "refl.txt").string() + "\n" + quit, "p.xy 1"), 0)
      << read(dir.path / "out.txt");
  const std::string l = log();
  EXPECT_EQ(l.find("Command not yet implemented"), std::string::npos) << l;
  EXPECT_NE(l.find("filter=\"Reflection file|*.txt\""), std::string::npos) << l;
  // The columns of the graduation labels 10 and 90 (the frame's ends) and
  // of the two comments.
  const size_t after = l.find("<< file ");
  ASSERT_NE(after, std::string::npos) << l;
  int left = -1, right = -1, first = -1, second = -1;
  for (const std::string& line : korv::test::split_lines(l.substr(after))) {
    int x = 0;
    if (std::sscanf(line.c_str(), "draw window 0 text %d", &x) != 1) continue;
    if (line.find("\"10\" size=10x16") != std::string::npos) left = x;
    if (line.find("\"90\" size=10x16") != std::string::npos) right = x;
    if (line.find("\"(1 1 0)\"") != std::string::npos) first = x;
    if (line.find("\"(2 0 0)\"") != std::string::npos) second = x;
  }
  ASSERT_GT(right, left) << l;
  ASSERT_GE(first, 0) << l;
  ASSERT_GE(second, 0) << l;
  EXPECT_NEAR(second - first, (50.0 - 30.0) / (90.0 - 10.0) * (right - left), 1.0);
  EXPECT_NEAR(first - left, (30.0 - 10.0) / (90.0 - 10.0) * (right - left), 12.0);  // the label's own offset
}

// A reflection list of a sequential refinement: three data files at 10, 20
// and 30 K, the second without (1 1 0).  "Plot HKL features" shows the
// reflection chosen, (1 0 0) at every temperature; the next-reflection
// button (1 1 0) at 10 and 30 K only, the previous one (1 0 0) again.
TEST_F(CurvidexRuns, SequentialReflectionsSteppedThrough) {
  const auto row = [](int h, int k, int l, double i, double s) {
    char b[120];
    std::snprintf(b, sizeof b, "%4d%4d%4d%4d%5d%15.3f%15.3f%13.4f%13.4f\n", h, k, l, 0, 0, i, s, 20.0, 0.1);
    return std::string(b);
  };
  const auto block = [](int n, double t) {
    char b[120];
    std::snprintf(b, sizeof b, "  => Pattern# 1\n%6d%6d%10.3f\nNumber of propagation vectors: 1\n", n, 1, t);
    return std::string(b) + "  1  0.50000   0.00000   0.00000\n";
  };
  korv::test::write_file((job() / "job_pvseq.hkl").string(),
                         "# Sequential Pravelin: \n Number of data files:  3\nx\nx\nx\nx\n" + block(2, 10.0) +
                             row(1, 0, 0, 100, 5) + row(1, 1, 0, 200, 6) + block(1, 20.0) + row(1, 0, 0, 110, 5) +
                             block(2, 30.0) + row(1, 0, 0, 120, 5) + row(1, 1, 0, 220, 6));
  const std::string open = "menu 920\nfile " + (job() / "job_pvseq.hkl").string() + "\nbutton 1\n";
  const Stepped_Plot cases[] = {{open, "(   1   0   0)", {{10, 100}, {20, 110}, {30, 120}}},
               {open + "menu 2014\n", "(   1   1   0)", {{10, 200}, {30, 220}}},
               {open + "menu 2014\nmenu 2013\n", "(   1   0   0)", {{10, 100}, {20, 110}, {30, 120}}}};
  expect_stepped_plots(cases);
  // The list read, its previous and next buttons stand on the toolbar.
  ASSERT_EQ(curvidex(open + quit), 0) << read(dir.path / "out.txt");
  const std::string l = log();
  const size_t bar = l.rfind("\ntoolbar @0 slot 1 ");
  ASSERT_NE(bar, std::string::npos) << l;
  EXPECT_NE(l.substr(bar, l.find('\n', bar + 1) - bar).find(" 2013 2014 "), std::string::npos) << l.substr(bar, 300);
}

// The distance lists of a sequential refinement (three data files, the
// second without Fe1 - O1): "Plot interatomic distances" shows the distance
// chosen against the file number, the next-distance button Fe1 - O2 of the
// neighbouring cell in every file, the previous one Fe1 - O1 again.
TEST_F(CurvidexRuns, SequentialDistancesSteppedThrough) {
  // Columns the lists take: "(" 16, labels 17 and 26, ")" 32, the value 34,
  // "(" 47 and the translation 48-49, 53-54, 58-59.
  const auto line = [](const std::string& a, const std::string& b, const std::string& value, int t3) {
    std::string l(60, ' ');
    l.replace(15, 1, "(");
    l.replace(16, a.size(), a);
    l.replace(25, b.size(), b);
    l.replace(31, 1, ")");
    l.replace(33, value.size(), value);
    l.replace(46, 1, "(");
    l.replace(47, 2, " 0");
    l.replace(52, 2, " 0");
    l.replace(57, 2, " " + std::to_string(t3));
    return l + "\n";
  };
  const std::string head = "\n\n                      ==============================\n                      ====== PROGRAM VALTRIX ======\n                      ==============================\n   Distances less than  3.0000  to atom: Fe1\n    -------------------------------------------------------------------\n\n\n\n\n Orig. extr. p.equiv.           Distance      x_ext   y_ext   z_ext  (tx,ty,tz)     Sym. op.\n\n\n";
  korv::test::write_file((job() / "job_seq.dis").string(),
                         "# Sequential Pravelin: \n Number of data files:  3\n" + head +
                             line("Fe1", "O1", "1.9876(12)", 0) + line("Fe1", "O2", "2.1000(20)", 1) + " ----------\n" +
                             head + line("Fe1", "O2", "2.1100(20)", 1) + " ----------\n" + head +
                             line("Fe1", "O1", "1.9900(10)", 0) + line("Fe1", "O2", "2.1200", 1) + " ----------\n");
  const std::string open = "menu 921\nfile " + (job() / "job_seq.dis").string() + "\nbutton 1\n";
  const Stepped_Plot cases[] = {{open, "(Fe1  - O1_555)", {{1, 1.9876}, {3, 1.99}}},
               {open + "menu 2019\n", "(Fe1  - O2_556)", {{1, 2.10}, {2, 2.11}, {3, 2.12}}},
               {open + "menu 2019\nmenu 2018\n", "(Fe1  - O1_555)", {{1, 1.9876}, {3, 1.99}}}};
  expect_stepped_plots(cases);
}

// The distance list shows its labels in "Courier New" of 10 points, as the
// reflection and microstructure lists do (above), so that the columns of
// the labels line up.
// The distance Fe1-O1 of translation 0 0 0 with its value(esd).
std::string fe1_o1_line(const std::string& value) {
  std::string l(60, ' ');
  l.replace(15, 1, "(");
  l.replace(16, 3, "Fe1");
  l.replace(25, 2, "O1");
  l.replace(31, 1, ")");
  l.replace(33, value.size(), value);
  l.replace(46, 1, "(");  // the translation 0 0 0 in columns 48-49, 53-54, 58-59
  l.replace(47, 2, " 0");
  l.replace(52, 2, " 0");
  l.replace(57, 2, " 0");
  return l;
}

TEST_F(CurvidexRuns, DistanceListIsInCourierNewOfTenPoints) {
  const std::string l = fe1_o1_line("1.9876(12)");
  korv::test::write_file((job() / "job_seq.dis").string(),
                         "# Sequential Pravelin: \n Number of data files:  1\n PROGRAM VALTRIX\n"
                         "   Distances less than  3.0000  to atom: Fe1\n    -------------------------------------------------------------------\n\n\n\n\n Orig. extr. p.equiv.           Distance      x_ext   y_ext   z_ext  (tx,ty,tz)     Sym. op.\n\n\n" +
                             l + "\n ----------\n");
  ASSERT_EQ(curvidex("menu 921\nfile " + (job() / "job_seq.dis").string() + "\nbutton 2\n" + quit), 0)
      << read(dir.path / "out.txt");
  const std::string shown = log();
  // The list 100 x 80, the legend's text and field at y 100, the field at
  // x 60, 80 x 10, the buttons at x 20 and 70, y 125.
  EXPECT_NE(shown.find("caption=\"Select calculated distance to plot:\" default=1 cancel=2\n"
                       "  list 101 \"\" items \"(Fe1  - O1_555)\" = 1 at 5,5 100x80 font \"Courier New\" 10\n"
                       "  edit 102 \"\" = \"\" at 60,100 80x10\n"
                       "  label 103 \"X legend: \" at 5,100 150x10\n"
                       "  button 1 \"OK\" at 20,125 40x14\n"
                       "  button 2 \"Cancel\" at 70,125 40x14\n"),
            std::string::npos)
      << shown;
}

// A distance file whose first block holds no table: the list is shown
// empty, without a box; OK plots "dist_" with no point and the program
// goes on (the next distance button steps nowhere).
TEST_F(CurvidexRuns, DistanceFileWithoutTablesShowsAnEmptyList) {
  korv::test::write_file((job() / "none_seq.dis").string(),
                         "# Sequential Pravelin: \n Number of data files:  1\n PROGRAM VALTRIX\n");
  ASSERT_EQ(curvidex("menu 921\nfile " + (job() / "none_seq.dis").string() + "\nbutton 1\nmenu 2019\n" + quit), 0)
      << read(dir.path / "out.txt");
  const std::string shown = log();
  EXPECT_NE(shown.find("caption=\"Select calculated distance to plot:\""), std::string::npos) << shown;
  EXPECT_NE(shown.find("  list 101 \"\" items  = 1 at 5,5 100x80"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("No distance list"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("ERROR OPENING"), std::string::npos) << shown;
  const std::string cgf = read(pvs() / "last.cgf");
  EXPECT_NE(cgf.find("# MAIN LEGEND TEXT: dist_"), std::string::npos) << cgf;
}

// The distance buttons log their line; without a distance plot they say
// what is missing, with one they step it (the cases above).
// Help > Curvidex Help file names the help file when it is not there, the
// suite's help page present or not, and shows it when it is; the
// crystallinity rate without a pattern says why nothing happens.
TEST_F(CurvidexRuns, HelpFileAndCrystallinityRateSayWhatIsMissing) {
  ASSERT_EQ(curvidex(std::string("menu 1126\nanswer ok\nmenu 627\n") + quit), 0) << read(dir.path / "out.txt");
  const std::string said = "text=\"No help file: " + (pvs() / "curvidex.hlp").string() + " does not exist !\"";
  const std::string none = log();
  EXPECT_NE(none.find(said), std::string::npos) << none;
  // The crystallinity rate without one pattern on screen ends silently.
  EXPECT_EQ(none.find("No pattern loaded"), std::string::npos) << none;
  EXPECT_EQ(none.find("crystallinity rate is determined on one pattern"), std::string::npos) << none;

  // The suite's help page is no help file.
  fs::create_directories(pvs() / "docs");
  korv::test::write_file((pvs() / "docs" / "curvidex.htm").string(), "<html><body><h1>help</h1></body></html>\n");
  ASSERT_EQ(curvidex(std::string("menu 1126\nanswer ok\n") + quit), 0) << read(dir.path / "out.txt");
  const std::string page = log();
  EXPECT_NE(page.find(said), std::string::npos) << page;
  EXPECT_EQ(page.find(" page \"" + (pvs() / "docs" / "curvidex.htm").string() + "\""), std::string::npos) << page;

  korv::test::write_file((pvs() / "curvidex.hlp").string(), "<html><body><h1>help</h1></body></html>\n");
  ASSERT_EQ(curvidex(std::string("menu 1126\n") + quit), 0) << read(dir.path / "out.txt");
  const std::string shown = log();
  EXPECT_NE(shown.find(" page \"" + (pvs() / "curvidex.hlp").string() + "\""), std::string::npos) << shown;
  EXPECT_EQ(shown.find("No help file"), std::string::npos) << shown;
}

// The previous and next distance buttons without a distances plot: each
// writes its own log line and shows nothing (no box, no plot).
TEST_F(CurvidexRuns, DistanceButtonsLogTheirLineAndNeedADistancePlot) {
  korv::test::write_file((pvs() / "curvidex.set").string(), "[OPTIONS]\nwrite_log_file=y\n");
  ASSERT_EQ(curvidex(std::string("menu 2018\nmenu 2019\n") + quit), 0) << read(dir.path / "out.txt");
  const std::string l = log(), logged = read(pvs() / "curvidex.log");
  EXPECT_EQ(l.find("Command not yet implemented"), std::string::npos) << l;
  const size_t previous = logged.find(
      "> Display evolution of previous interatomic distance coming    from sequential Pravelin refinements\n");
  ASSERT_NE(previous, std::string::npos) << logged;
  EXPECT_NE(logged.find("> Display evolution of next interatomic distance coming     from sequential Pravelin "
                        "refinements\n",
                        previous),
            std::string::npos)
      << logged;
  // The only box of the session is the question of the quit.
  size_t boxes = 0;
  for (size_t at = l.find("\nbox "); at != std::string::npos; at = l.find("\nbox ", at + 1)) ++boxes;
  EXPECT_EQ(boxes, 1u) << l;
}

// The log lines of the line, X-space and indexing commands, each written
// when its command starts (the dialogs cancelled); the indexing exports
// without a peak refused by the Points menu's box.
TEST_F(CurvidexRuns, LineSpaceAndIndexingCommandsLogTheirLines) {
  korv::test::write_file((pvs() / "curvidex.set").string(), "[OPTIONS]\nwrite_log_file=y\n");
  fs::copy_file(fs::path(EXAMPLES_DIR) / "curvidex" / "LaMnO3_50k.xy", job() / "LaMnO3_50k.xy");
  const struct {
    const char* actions;
    const char* line;
    const char* box;
  } cases[] = {
      {"menu 218\nbutton 5\n", "> Draw an horizontal line (Y constant):", nullptr},
      {"menu 219\nbutton 5\n", "> Draw a vertical line (X constant):", nullptr},
      {"menu 503\n", "> Plot in Q space", nullptr},
      {"menu 504\n", "> Plot in d space", nullptr},
      {"menu 505\n", "> Plot in sin(Theta)/l space", nullptr},
      {"menu 506\n", "> Plot in 1/d space", nullptr},
      {"menu 411\nanswer ok\n", "> Save selected points for DICVOL06", "!No selected peaks !"},
      {"menu 412\nanswer ok\n", "> Save selected points for TREOR", "!No selected peaks !"},
      {"menu 413\nanswer ok\n", "> Save selected points for ITO", "!No selected peaks !"},
      {"menu 414\nanswer ok\n", "> Save selected points for McMaille (black box mode", "!No selected peaks !"},
      {"menu 415\nanswer ok\n", "> Save selected points as SuperCell points", "!No selected points !"},
      {"menu 416\nanswer ok\n", "> Save selected points as Propscan points", "!No selected points !"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(curvidex(std::string(c.actions) + quit, "LaMnO3_50k.xy 1"), 0) << c.actions << read(dir.path / "out.txt");
    const std::string logged = read(pvs() / "curvidex.log");
    EXPECT_NE(logged.find(std::string("\n") + c.line + "\n"), std::string::npos) << c.actions << logged;
    if (c.box) {
      EXPECT_NE(log().find(std::string("exclamation ok default=1 title=\"Curvidex message:\" text=\"") + c.box + "\""),
                std::string::npos)
          << c.actions << log();
    }
  }
}

// The microstructure lists of a sequential refinement (three data files,
// three reflections each in the refinement program's columns, the third
// file listing them in another order): "Plot microstructural parameters"
// shows the maximum strain of the reflection chosen against the file
// number, with the Y legend of strains; the next-reflection button the
// strain of (1 1 1), the previous one (1 1 0) again.
TEST_F(CurvidexRuns, SequentialMicrostructureSteppedThrough) {
  const auto line = [](int h, int k, int l, double size, double strain) {
    char b[200];
    std::snprintf(b, sizeof b, "%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.2f%10.4f%6d%6d%6d%10.4f\n",
                  0.3, 0.1, 0.1, 0.2, 0.05, 0.0, 2.5, 2.5, 2.6, size, strain, h, k, l, 30.0);
    return std::string(b);
  };
  const std::string head =
      "!    s=1/d     HGo       HGi       HLo       HLi       betaG     betaL      beta    betaVo  App-size Max-strain"
      "    h     k     l     twtet/TOF\n";
  std::string text = "# Sequential Pravelin: \n Number of data files:  3\n";
  for (int f = 1; f <= 3; ++f) {
    text += "! data file " + std::to_string(f) + "\n" + head;
    const std::string lines[] = {line(1, 0, 0, 500.0 + f, 10.0 + f), line(1, 1, 0, 600.0 + f, 20.0 + f),
                                 line(1, 1, 1, 700.0 + f, 30.0 + f)};
    text += f < 3 ? lines[0] + lines[1] + lines[2] : lines[2] + lines[0] + lines[1];
    text += "\n";
  }
  korv::test::write_file((job() / "job_seq.mic").string(), text);
  const std::string open = "menu 922\nfile " + (job() / "job_seq.mic").string() +
                           "\nselect 101 2\nselect 102 2\nset 103 Series\nbutton 1\n";
  // The third file's lines are found by their indices, not their place.
  const Stepped_Plot cases[] = {{open, "(   1   1   0)", {{1, 21}, {2, 22}, {3, 23}}},
                                {open + "menu 2014\n", "(   1   1   1)", {{1, 31}, {2, 32}, {3, 33}}},
                                {open + "menu 2014\nmenu 2013\n", "(   1   1   0)", {{1, 21}, {2, 22}, {3, 23}}}};
  expect_stepped_plots(cases);
  // The dialog: the reflections of the first block, the two features.
  ASSERT_EQ(curvidex(open + quit), 0) << read(dir.path / "out.txt");
  const std::string l = log();
  EXPECT_NE(l.find("caption=\"Select reflexion to plot:\""), std::string::npos) << l;
  // The list in Courier New 10, the two features from y 100, the legend at
  // y 130, the buttons at y 155.
  EXPECT_NE(l.find("items \"(   1   0   0)\"|\"(   1   1   0)\"|\"(   1   1   1)\" = 1 at 5,5 100x80 font \"Courier New\" 10"),
            std::string::npos)
      << l;
  EXPECT_NE(l.find("items \"Size\"|\"Max_strain\" = 1 at 5,100 100x30\n"
                   "  edit 103 \"\" = \""),
            std::string::npos)
      << l;
  EXPECT_NE(l.find("\" at 60,130 80x10\n  label 104 \"X legend: \" at 5,130 150x10\n  button 1 \"OK\" at 20,155 40x14\n"),
            std::string::npos)
      << l;
  EXPECT_NE(l.find("items \"Size\"|\"Max_strain\" = 1"), std::string::npos) << l;
  const std::string cgf = read(pvs() / "last.cgf");
  EXPECT_NE(cgf.find("strain (%% x10000)"), std::string::npos) << cgf;
  EXPECT_NE(cgf.find("Series"), std::string::npos) << cgf;
}

// "Plot .SEQ file": a curve per refined quantity against the temperature,
// its values found by name in each refinement; the background parameter
// left out when asked.
TEST_F(CurvidexRuns, SequentialResultsFilePlotted) {
  korv::test::write_file((job() / "g.SEQ").string(),
                         seq_block("s1", 1, 100.0, 2.0, {"Scale 0.5 0.01", "Bck_0 10 1", "Cell_A 5.4 0.001"}) +
                             seq_block("s2", 2, 200.0, 2.5, {"Cell_A 5.5 0.001", "Scale 0.6 0.01"}) +
                             seq_block("s3", 3, 300.0, 3.0, {"Scale 0.7 0.01", "Bck_0 11 1", "Cell_A 5.6 0.001"}));
  // Background kept out (Yes), then the seven curves ticked: chi2, the
  // phase's four, Scale and Cell_A.
  std::string ticks;
  for (int i = 1001; i <= 1007; ++i) ticks += "check " + std::to_string(i) + " 1\n";
  ASSERT_EQ(curvidex("menu 919\nfile " + (job() / "g.SEQ").string() + "\nbutton 1\n" + ticks + "button 1\n" + quit), 0)
      << read(dir.path / "out.txt");
  const std::string l = log();
  EXPECT_EQ(l.find("Command not yet implemented"), std::string::npos) << l;
  EXPECT_EQ(l.find("Bck_0"), std::string::npos) << l;  // not offered
  const auto curves = last_plot_curves();
  auto has = [&curves](const std::vector<std::pair<double, double>>& want) {
    for (const auto& c : curves) {
      if (c.size() != want.size()) continue;
      bool same = true;
      for (size_t i = 0; i < c.size() && same; ++i)
        same = std::abs(c[i].first - want[i].first) < 1e-3 && std::abs(c[i].second - want[i].second) < 1e-4;
      if (same) return true;
    }
    return false;
  };
  EXPECT_TRUE(has({{100.0, 5.4}, {200.0, 5.5}, {300.0, 5.6}})) << read(pvs() / "last.cgf");
  EXPECT_TRUE(has({{100.0, 0.5}, {200.0, 0.6}, {300.0, 0.7}}));
  EXPECT_TRUE(has({{100.0, 2.0}, {200.0, 2.5}, {300.0, 3.0}}));  // chi2
}

// "Run Pravelin in sequential mode": the series of data files found by its
// code and numbers, the script SEQ_<code>.sh written (executable, its
// arguments quoted), the refinement program run on the series and waited
// for, and the .SEQ file it wrote plotted.
TEST_F(CurvidexRuns, SequentialRunOfASeries) {
  sequential_job(3);
  ASSERT_EQ(curvidex("menu 918\nanswer ok\nfile " + (job() / "job.pcr").string() +
                     "\nset 104 scan\nset 107 1\nset 109 3\ncheck 120 1\nbutton 1\nanswer ok\ncheck 1006 1\nbutton 1\n" +
                     quit),
            0)
      << read(dir.path / "out.txt");
  const std::string l = log();
  EXPECT_EQ(l.find("Command not yet implemented"), std::string::npos) << l;
  EXPECT_NE(l.find("filter=\"PCR files|*.PCR;*.pcr\""), std::string::npos) << l;
  const std::string exe = bin().string() + "/seqrec";
  EXPECT_EQ(recorded("seqrec"), "[cyc]\n[job]\n[scan.dat]\n[1]\n[3]\n[n]\n[n]\n[n]\n[n]\n[n]\nend\n") << l;
  const fs::path sh = job() / "SEQ_job.sh";
  EXPECT_EQ(read(sh), "#!/bin/sh\n" + shell_quoted(exe) + " 'seq' 'job' 'scan.dat' '1' '3' 'n' 'n' 'n' 'n' 'n'\n");
  EXPECT_NE(fs::status(sh).permissions() & fs::perms::owner_exec, fs::perms::none);
  // The control file as it was before the series.
  EXPECT_EQ(read(job() / "job.pcr"), "COMM series\n");
  // The cell parameter of the two refinements against their temperatures.
  bool found = false;
  for (const auto& c : last_plot_curves())
    found = found || (c.size() == 2 && std::abs(c[0].first - 10.0) < 1e-3 && std::abs(c[0].second - 5.43) < 1e-4 &&
                      std::abs(c[1].first - 20.0) < 1e-3 && std::abs(c[1].second - 5.44) < 1e-4);
  EXPECT_TRUE(found) << read(pvs() / "last.cgf") << l;
}

// A series saving its distances with "Plot interatomic distances" chosen:
// the runs' distance files gathered into scan_1_seq.dis, whose list is
// offered for phase 1 once the series ends, and the distance chosen
// plotted against the data files' order.
TEST_F(CurvidexRuns, SequentialRunPlotsItsDistances) {
  sequential_job(2);
  const std::string head = "\n\n                      ==============================\n                      ====== PROGRAM VALTRIX ======\n                      ==============================\n   Distances less than  3.0000  to atom: Fe1\n    -------------------------------------------------------------------\n\n\n\n\n Orig. extr. p.equiv.           Distance      x_ext   y_ext   z_ext  (tx,ty,tz)     Sym. op.\n\n\n";
  for (const auto& [n, d] : {std::pair{1, "1.9876(12)"}, std::pair{2, "1.9900(10)"}})
    korv::test::write_file((job() / ("scan" + std::to_string(n) + "_1.dis")).string(),
                           head + fe1_o1_line(d) + "\n ----------\n");
  ASSERT_EQ(curvidex("menu 918\nanswer ok\nfile " + (job() / "job.pcr").string() +
                         "\nset 104 scan\nset 109 2\ncheck 113 1\nselect 115 2\nbutton 1\nidle\nbutton 1\n" + quit),
            0)
      << out();
  const std::string log_text = log();
  EXPECT_TRUE(fs::exists(job() / "scan_1_seq.dis")) << log_text;
  EXPECT_NE(log_text.find("Select calculated distance to plot for phase #1:"), std::string::npos) << log_text;
  bool found = false;
  for (const auto& c : last_plot_curves())
    found = found || (c.size() == 2 && std::abs(c[0].first - 1.0) < 1e-6 && std::abs(c[0].second - 1.9876) < 1e-4 &&
                      std::abs(c[1].first - 2.0) < 1e-6 && std::abs(c[1].second - 1.99) < 1e-4);
  EXPECT_TRUE(found) << read(pvs() / "last.cgf") << log_text;
}

// A series whose refinement program writes no .SEQ file: with the results
// plot chosen nothing is plotted and no box is shown after the run.
TEST_F(CurvidexRuns, SequentialRunWithoutResultsFile) {
  sequential_job(2);
  script("seqrec", "{ for a in \"$@\"; do echo \"[$a]\"; done; echo end; } >> " +
      shell_quoted((bin() / "seqrec").string() + ".txt") + "\n");
  ASSERT_EQ(curvidex("menu 918\nanswer ok\nfile " + (job() / "job.pcr").string() + "\nset 104 scan\nset 109 2\nbutton 1\nidle\n" + quit), 0)
      << out();
  const std::string l = log();
  EXPECT_EQ(recorded("seqrec"), "[cyc]\n[job]\n[scan.dat]\n[1]\n[2]\n[n]\n[n]\n[n]\n[n]\n[n]\nend\n") << l;
  const size_t run = l.find("<< button 1");
  ASSERT_NE(run, std::string::npos) << l;
  EXPECT_GT(l.find("\nbox ", run), l.find("<< menu 16385", run)) << l;  // none before the quit
  EXPECT_FALSE(fs::exists(job() / "job.SEQ"));
}

// A distance collection chosen in another folder that cannot be read: the
// next choice starts in that folder all the same.
TEST_F(CurvidexRuns, DistanceFileChoiceMovesTheWorkingFolder) {
  fs::create_directories(job() / "far");
  const std::string bad = (job() / "far" / "bad_seq.dis").string();
  korv::test::write_file(bad, "not a collection\n");
  ASSERT_EQ(curvidex("menu 921\nfile " + bad + "\nmenu 921\nanswer cancel\n" + quit), 0) << out();
  const std::string l = log();
  const std::string second = "start=\"" + (job() / "far").string() + "/\"";
  const size_t first = l.find("title=\"Select sequential dis file\"");
  ASSERT_NE(first, std::string::npos) << l;
  const size_t next = l.find("title=\"Select sequential dis file\"", first + 1);
  ASSERT_NE(next, std::string::npos) << l;
  EXPECT_NE(l.substr(next, l.find('\n', next) - next).find(second), std::string::npos) << l;
}

// The sequential dialog's Browse: the temperatures file chosen from a file
// dialog, bare when it lies in the job folder where the series runs, the
// whole path elsewhere; a cancelled Browse keeps the field.  The series
// passes the name to the refinement program after "-temp".
TEST_F(CurvidexRuns, SequentialBrowseChoosesTheTemperaturesFile) {
  sequential_job(2);
  const std::string here = (job() / "temps.txt").string(), away = (bin() / "far temps.txt").string();
  korv::test::write_file(here, "10\n20\n");
  korv::test::write_file(away, "10\n20\n");
  const struct {
    const char* name;
    std::string browse;  // the script lines of the Browse presses
    std::string passed;  // the temperatures file given to the program
    std::string second_start;  // where a second Browse starts ("" none)
  } cases[] = {
      {"in the job folder", "button 125\nfile " + here + "\n", "temps.txt", ""},
      {"elsewhere", "button 125\nfile " + away + "\n", away, ""},
      {"cancelled", "button 125\nfile " + here + "\nbutton 125\nanswer cancel\n", "temps.txt", here},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(bin() / "seqrec.txt");
    // Without PRAVELIN every series says so first.
    const std::string no_suite = "answer ok\n";
    ASSERT_EQ(curvidex("menu 918\n" + no_suite + "file " + (job() / "job.pcr").string() + "\nset 104 scan\nset 109 2\n" + c.browse +
                       "button 1\nanswer yes\nbutton 1\n" + quit),
              0)
        << out();
    const std::string l = log();
    EXPECT_NE(l.find("title=\"Select temperature file\""), std::string::npos) << l;
    if (!c.second_start.empty()) {
      const std::string second = "title=\"Select temperature file\" filter=\"temperatures file|*\" index=1 "
                                 "flags=must-exist start=\"" + c.second_start + "\"";
      EXPECT_NE(l.find(second), std::string::npos) << l;
    }
    EXPECT_EQ(recorded("seqrec"),
              "[cyc]\n[job]\n[scan.dat]\n[1]\n[2]\n[n]\n[n]\n[n]\n[n]\n[n]\n[-temp]\n[" + c.passed + "]\nend\n")
        << l;
  }
}

// The sequential dialog's file choices reach the refinement program in its
// order (profile, reflections, microstructure, distances, calculated), and
// a first number outside 1-9999 cannot be typed into its spin box.
TEST_F(CurvidexRuns, SequentialDialogChoicesReachTheSeries) {
  sequential_job(2);
  ASSERT_EQ(curvidex("menu 918\nanswer ok\nfile " + (job() / "job.pcr").string() +
                     "\nset 104 scan\nexpect-refused\nset 107 0\nset 109 2\nset 107 1\ncheck 111 1\ncheck 113 "
                     "1\nbutton 1\nanswer yes\nbutton 1\n" +
                     quit),
            0)
      << out();
  const std::string l = log();
  EXPECT_NE(l.find("<< set 107 0 (refused: field 107 holds a whole number in 1..9999) expected"), std::string::npos) << l;
  // The plot choices as the dialog names them.
  EXPECT_NE(l.find("\"Plot HKL features\"|\"Plot microstructural feastures\""), std::string::npos) << l;
  EXPECT_EQ(recorded("seqrec"), "[cyc]\n[job]\n[scan.dat]\n[1]\n[2]\n[n]\n[y]\n[n]\n[y]\n[n]\nend\n") << l;
}

// A Williamson-Hall plot of a peak-fitting microstructure file changed to
// the average size-strain plot, X = beta*/d*^2, Y = (beta*/d*)^2, saved as
// an ASS file, and back to the Williamson-Hall points (d*, beta*).
TEST_F(CurvidexRuns, WilliamsonHallAndSizeStrainPlots) {
  std::string text = "! peaks\n";
  for (const auto& [dstar, beta] : {std::pair{0.25, 1.5}, std::pair{0.75, 3.25}}) {
    for (int v = 1; v <= 19; ++v) text += " " + std::to_string(v == 2 ? dstar : v == 15 ? beta : 10.0 + v);
    text += "\n";
  }
  korv::test::write_file((job() / "peaks.IPC").string(), text);
  const std::string ass = (job() / "peaks.ass").string();
  ASSERT_EQ(curvidex("menu 510\nmenu 511\nfile " + ass + "\n" + quit, "peaks.IPC 204"), 0)
      << read(dir.path / "out.txt");
  EXPECT_EQ(log().find("Command not yet implemented"), std::string::npos) << log();
  const double want[2][2] = {{1.5 / (0.25 * 0.25), (1.5 / 0.25) * (1.5 / 0.25)},
                             {3.25 / (0.75 * 0.75), (3.25 / 0.75) * (3.25 / 0.75)}};
  auto curves = last_plot_curves();
  ASSERT_EQ(curves.size(), 1u) << read(pvs() / "last.cgf");
  std::vector<std::pair<double, double>> points = curves[0];
  ASSERT_EQ(points.size(), 2u) << read(pvs() / "last.cgf");
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_NEAR(points[i].first, want[i][0], 1e-3);
    EXPECT_NEAR(points[i].second, want[i][1], 1e-3);
  }
  // The saved file holds the size-strain values.
  const std::string saved = read(ass);
  bool found = false;
  for (const std::string& l : korv::test::split_lines(saved)) {
    std::istringstream in(l);
    double x = 0.0, y = 0.0;
    if (in >> x >> y && std::abs(x - want[0][0]) < 1e-3 && std::abs(y - want[0][1]) < 1e-3) found = true;
  }
  EXPECT_TRUE(found) << saved;
  // There and back.
  ASSERT_EQ(curvidex(std::string("menu 510\nmenu 508\n") + quit, "peaks.IPC 204"), 0);
  curves = last_plot_curves();
  ASSERT_EQ(curves.size(), 1u);
  points = curves[0];
  ASSERT_EQ(points.size(), 2u);
  EXPECT_NEAR(points[0].first, 0.25, 1e-5);
  EXPECT_NEAR(points[0].second, 1.5, 1e-5);
  EXPECT_NEAR(points[1].first, 0.75, 1e-5);
  EXPECT_NEAR(points[1].second, 3.25, 1e-5);
}

// A line fitted on one plot is not drawn on the other after the change.
TEST_F(CurvidexRuns, ChangeOfMicrostructurePlotDropsTheFittedLine) {
  korv::test::write_file((job() / "peaks.IPC").string(),
                         "! peaks\n 1 0.25 3 4 5 6 7 8 9 10 11 12 13 14 1.5 16 17 18 19\n"
                         " 1 0.75 3 4 5 6 7 8 9 10 11 12 13 14 3.25 16 17 18 19\n");
  for (const char* change : {"menu 510", "menu 508"}) {
    SCOPED_TRACE(change);
    const std::string before = change == std::string("menu 510") ? "" : "menu 510\n";
    ASSERT_EQ(curvidex(before + "menu 626\nanswer yes\n" + change + "\n" + quit, "peaks.IPC 204"), 0) << out();
    const std::string l = log();
    const size_t fit = l.find("<< menu 626"), at = l.find(std::string("<< ") + change, fit);
    ASSERT_NE(at, std::string::npos) << l;
    // The fit's line: a polyline of the fit colour after 626, none after the change.
    EXPECT_NE(l.substr(fit, at - fit).find("polyline"), std::string::npos) << l.substr(fit, at - fit);
    const size_t end = l.find("<< ", at + 3);
    EXPECT_EQ(l.substr(at, end - at).find("polyline"), std::string::npos) << l.substr(at, end - at);
  }
}

// The save dialogs of the two plots, titled with the plot's name; a second
// save proposes the file saved before.  The sequential results' file
// dialogs are titled with their kind.
TEST_F(CurvidexRuns, SaveAndSequentialFileDialogsTitles) {
  std::string text = "! peaks\n";
  for (const auto& [dstar, beta] : {std::pair{0.25, 1.5}, std::pair{0.75, 3.25}}) {
    for (int v = 1; v <= 19; ++v) text += " " + std::to_string(v == 2 ? dstar : v == 15 ? beta : 10.0 + v);
    text += "\n";
  }
  korv::test::write_file((job() / "peaks.IPC").string(), text);
  const std::string whp = (job() / "first.whp").string();
  ASSERT_EQ(curvidex("menu 509\nfile " + whp + "\nmenu 509\nanswer cancel\nmenu 510\nmenu 511\nanswer cancel\n" + quit,
                     "peaks.IPC 204"),
            0)
      << out();
  const std::string l = log();
  const size_t first = l.find("title=\"Save data as a file for a Williamson Hall plot\"");
  ASSERT_NE(first, std::string::npos) << l;
  const size_t second = l.find("title=\"Save data as a file for a Williamson Hall plot\"", first + 1);
  ASSERT_NE(second, std::string::npos) << l;
  EXPECT_NE(l.substr(second, l.find('\n', second) - second).find("start=\"" + whp + "\""), std::string::npos)
      << l.substr(second, 300);
  EXPECT_NE(l.find("title=\"Save data as a file for a Average Size-Strain plot\""), std::string::npos) << l;
  // Each with its one pattern.
  EXPECT_NE(l.find("title=\"Save data as a file for a Williamson Hall plot\" filter=\"WHP file|*.WHP\" "),
            std::string::npos) << l.substr(first, 300);
  EXPECT_NE(l.find("title=\"Save data as a file for a Average Size-Strain plot\" filter=\"ASS file|*.ASS\" "),
            std::string::npos) << l;
  EXPECT_TRUE(fs::exists(whp));
  ASSERT_EQ(curvidex(std::string("menu 919\nanswer cancel\nmenu 920\nanswer cancel\nmenu 921\nanswer cancel\nmenu 922\nanswer cancel\n") + quit),
            0)
      << out();
  for (const char* kind : {"seq", "hkl", "dis", "mic"})
    EXPECT_NE(log().find(std::string("title=\"Select sequential ") + kind + " file\""), std::string::npos) << kind;
}

// The log line of a change of microstructure plot follows the change (its
// redraw), that of a save follows the save's dialog, answered or not.
TEST_F(CurvidexRuns, MicrostructureCommandsLogAfterTheirAction) {
  korv::test::write_file((pvs() / "curvidex.set").string(), "[OPTIONS]\nwrite_log_file=y\n");
  korv::test::write_file((job() / "peaks.IPC").string(),
                         "! peaks\n 1 0.25 3 4 5 6 7 8 9 10 11 12 13 14 1.5 16 17 18 19\n"
                         " 1 0.75 3 4 5 6 7 8 9 10 11 12 13 14 3.25 16 17 18 19\n");
  ASSERT_EQ(curvidex("menu 510\nmenu 511\nanswer cancel\nmenu 508\nmenu 509\nfile " + (job() / "w.whp").string() +
                     "\n" + quit,
                     "peaks.IPC 204"),
            0)
      << out();
  const std::string l = log();
  struct Case {
    const char* command;
    const char* action;  // what the command shows before its log line
    const char* logged;
  };
  for (const Case& c : {Case{"<< menu 510", "draw window 0", " > Change from a WHP to a ASS plot"},
                        Case{"<< menu 511", "file-dialog", " > Save data as a ASS file"},
                        Case{"<< menu 508", "draw window 0", " > Change from a ASS to a WHP plot"},
                        Case{"<< menu 509", "file-dialog", " > Save data as a WHP file"}}) {
    SCOPED_TRACE(c.command);
    const size_t at = l.find(c.command);
    ASSERT_NE(at, std::string::npos) << l;
    const size_t action = l.find(c.action, at), logged = l.find(std::string("\"") + c.logged + "\"", at);
    ASSERT_NE(logged, std::string::npos) << l.substr(at, 2000);
    EXPECT_LT(action, logged) << l.substr(at, 2000);
  }
  const std::string program_log = read(pvs() / "curvidex.log");
  EXPECT_NE(program_log.find(" > Save data as a WHP file"), std::string::npos) << program_log;
  EXPECT_TRUE(fs::exists(job() / "w.whp"));
}

}  // namespace curvidex_classic_runs_session_test
