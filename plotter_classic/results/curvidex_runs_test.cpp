// Refinement runs with the starts recorded: the argument lists, the folder,
// the data file, the .new copy and REDO, the follow-ups, absent programs.
#include "curvidex_runs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "curvidex_store.h"
#include "curvidex_settings.h"
#include "curvidex_results_test_support.h"
#include "korv_test_files.h"

namespace curvidex_runs_test {

using namespace curvidex_classic;
namespace fs = std::filesystem;

using curvidex_results_test::put;

struct Start {
  std::vector<std::string> args;
  std::string folder;
  bool wait = false;
};

// A session with a fake refinement program in bin/, HOME in home/, the job
// in data/; the dialogs answer from a queue and every start is recorded.
struct Session {
  fs::path root;
  curvidex_params p;
  Plot_Settings_Type s;
  Run_Io io;
  std::vector<std::string> boxes, answers, filters, folders, titles, names;
  std::vector<Start> starts;
  int reinits = 0;
  // suite: PRAVELIN names root/suite (else it is not set).
  explicit Session(const fs::path& r, bool suite = true) : root(r) {
    fs::create_directories(root / "bin");
    fs::create_directories(root / "home");
    fs::create_directories(root / "data");
    put(root / "bin" / "pv2k", "#!/bin/sh\n");
    fs::permissions(root / "bin" / "pv2k", fs::perms::owner_all);
    put(root / "bin" / "lattiview", "#!/bin/sh\n");
    fs::permissions(root / "bin" / "lattiview", fs::perms::owner_all);
    // With the suite set its last-job file is there (the refinement
    // program writes it); without, none.
    if (suite) put(root / "home" / ".pravelin_dir", "\n\n");
    p.dims = Store_Dimensions{15, 15000, 6000};
    EXPECT_EQ(allocate_arrays(p), "");
    const std::string home = (root / "home").string(), path = (root / "bin").string();
    const std::string pravelin = suite ? (root / "suite").string() : std::string();
    io.env = [home, path, pravelin](const char* n) {
      const std::string k(n);
      return k == "HOME" ? home : k == "PATH" ? path : k == "PRAVELIN" ? pravelin : std::string();
    };
    init_param(p, io.env);
    s.pravelin_program = {(root / "bin" / "pv2k").string(), 1};
    p.store.version(1) = "Windows version";
    io.report.box = [this](const std::string& t, const std::string& x) { boxes.push_back(t + "|" + x); };
    io.choose_file = [this](const std::string& title, const std::string& filter, const std::string& folder,
                            const std::string& name) {
      titles.push_back(title);
      names.push_back(name);
      filters.push_back(filter);
      folders.push_back(folder);
      return curvidex_results_test::next_answer(answers);
    };
    io.start = [this](const std::vector<std::string>& a, const std::string& f, bool w) {
      starts.push_back({a, f, w});
      korv::os::ProcessResult r;
      r.started = true;
      r.exit_code = 0;
      return r;
    };
    io.reinitialisation = [this](curvidex_params& q) {
      ++reinits;
      init_param(q, io.env);
    };
  }
  fs::path data() const { return root / "data"; }
  bool saw(const std::string& text) const { return curvidex_results_test::saw(boxes, text); }
};

const std::string Pcr_Job_M3 = "A job\n! comment\n-3 5 1 0 2 0 0\n";

class Runs : public curvidex_results_test::In_Scratch {};

// Job -3: the quoted-free argument list [exe, "job"] in the job's folder,
// waited for; the last job recorded for the suite.
TEST_F(Runs, JobMinusThreeRunsWithTheCodeAlone) {
  Session S(dir_);
  put(S.data() / "job.pcr", Pcr_Job_M3);
  S.answers = {(S.data() / "job.pcr").string()};
  S.s.plot_prf_after_run = false;
  run_pravelin(S.p, S.s, S.io);
  ASSERT_EQ(S.starts.size(), 1u);
  EXPECT_EQ(S.starts[0].args, (std::vector<std::string>{(dir_ / "bin" / "pv2k").string(), "job"}));
  EXPECT_EQ(S.starts[0].folder, S.data().string() + "/");
  EXPECT_TRUE(S.starts[0].wait);
  EXPECT_EQ(korv::test::read_file((dir_ / "home" / ".pravelin_dir").string()), S.data().string() + "/\njob\n");
  EXPECT_TRUE(S.p.state.command.redo_after_refinement);
  EXPECT_EQ(S.p.state.results.job_value, -3);
}

// PRAVELIN not set, with a last-job file in the home folder or without: the
// run says so first and goes on, neither reading nor writing that file;
// after it, with the profile plot asked, the plot is refused (the job's
// profile is there) while the control file is still edited as asked.
TEST_F(Runs, NoSuiteDirectoryIsSaidBeforeTheRunAndAtThePlot) {
  for (const bool last_job_file : {false, true}) {
    SCOPED_TRACE(last_job_file);
    const fs::path root = dir_ / (last_job_file ? "with" : "without");
    Session S(root, false);
    const std::string dir_file = (root / "home" / ".pravelin_dir").string();
    const std::string other = (root / "other").string() + "/\nold\n";
    if (last_job_file) put(dir_file, other);
    put(S.data() / "job.pcr", Pcr_Job_M3);
    put(S.data() / "job.prf", "not read\n");
    S.answers = {(S.data() / "job.pcr").string()};
    S.s.plot_prf_after_run = true;
    S.s.edit_pcr_after_run = true;
    S.s.editor_program = {(root / "bin" / "lattiview").string(), 1};
    S.p.state.dirs.data_dir = S.data().string() + "/";
    run_pravelin(S.p, S.s, S.io);
    ASSERT_EQ(S.boxes.size(), 2u) << ::testing::PrintToString(S.boxes);
    EXPECT_EQ(S.boxes[0], "Curvidex message: |No PRAVELIN environment variable has been defined: ");
    EXPECT_EQ(S.boxes[1], "Curvidex message: |No PRAVELIN environment variable defined : PRF file cannot be displayed !");
    EXPECT_EQ(S.folders.at(0), S.data().string() + "/");
    ASSERT_EQ(S.starts.size(), 2u);
    EXPECT_EQ(S.starts[0].args.back(), "job");
    EXPECT_EQ(S.starts[1].args.back(), (S.data() / "job.pcr").string());
    EXPECT_EQ(S.p.state.selection.nb_patterns, 0);
    EXPECT_EQ(fs::exists(dir_file), last_job_file);
    if (last_job_file) {
      EXPECT_EQ(korv::test::read_file(dir_file), other);
    }
  }
}

// The control-file dialog starts in the last job's folder, or, with
// follow_tpv_folder on, in the suite toolbar's last folder.
TEST_F(Runs, ControlFileDialogStartsInTheToolbarsFolderWhenFollowed) {
  for (const bool follow : {false, true}) {
    Session S(dir_);
    fs::create_directories(dir_ / "tpvdir");
    fs::create_directories(dir_ / "home" / ".pvs");
    put(dir_ / "home" / ".pvs" / "tpv.set", "[tpv]\nLastDirectory = " + (dir_ / "tpvdir").string() + "/\n");
    put(dir_ / "home" / ".pravelin_dir", S.data().string() + "/\njob\n");
    S.s.follow_tpv_folder = follow;
    run_pravelin(S.p, S.s, S.io);  // the dialog cancelled
    ASSERT_EQ(S.folders.size(), 1u) << follow;
    EXPECT_EQ(S.folders[0], ((follow ? dir_ / "tpvdir" : S.data()).string() + "/")) << follow;
    EXPECT_TRUE(S.starts.empty());
  }
}

// The data file: the first of the list that exists (job1.int: none passed);
// none found: the dialog; cancelled: nothing started.
TEST_F(Runs, DataFileSearch) {
  const std::string pcr = "A job\n0 5 1 0 2 0 0\n";
  {
    Session S(dir_ / "a");
    put(S.data() / "job.pcr", pcr);
    put(S.data() / "job.xrdml", "");
    put(S.data() / "job.uxd", "");
    S.answers = {(S.data() / "job.pcr").string()};
    S.s.plot_prf_after_run = false;
    run_pravelin(S.p, S.s, S.io);
    ASSERT_EQ(S.starts.size(), 1u);
    EXPECT_EQ(S.starts[0].args.back(), "job.uxd");
  }
  {
    Session S(dir_ / "b");
    put(S.data() / "job.pcr", pcr);
    put(S.data() / "job1.int", "");
    S.answers = {(S.data() / "job.pcr").string()};
    S.s.plot_prf_after_run = false;
    run_pravelin(S.p, S.s, S.io);
    ASSERT_EQ(S.starts.size(), 1u);
    EXPECT_EQ(S.starts[0].args.size(), 2u);
  }
  {
    Session S(dir_ / "c");
    put(S.data() / "job.pcr", pcr);
    S.answers = {(S.data() / "job.pcr").string()};  // then the data dialog is cancelled
    run_pravelin(S.p, S.s, S.io);
    EXPECT_TRUE(S.starts.empty());
  }
  {
    Session S(dir_ / "d");
    put(S.data() / "job.pcr", "A job\n! only comments\n");
    S.answers = {(S.data() / "job.pcr").string()};
    run_pravelin(S.p, S.s, S.io);
    EXPECT_TRUE(S.starts.empty());
    EXPECT_TRUE(S.boxes.empty());
  }
}

// The history of the control file: one block a run, the file's lines with
// their trailing blanks removed between lines of 80 "!". A control file
// gone while the data file was asked for is said, and its block still
// closes.
TEST_F(Runs, ControlFileHistory) {
  Session S(dir_);
  put(S.data() / "job.pcr", "A job   \n0 5 1 0 2 0 0  \n");
  put(S.data() / "job.dat", "");
  S.s.pcr_history = true;
  S.s.plot_prf_after_run = false;
  S.answers = {(S.data() / "job.pcr").string()};
  run_pravelin(S.p, S.s, S.io);
  ASSERT_EQ(S.starts.size(), 1u);
  const fs::path history = S.data() / "job_pcr_history.lst";
  const std::string bang(80, '!');
  std::vector<std::string> lines = korv::test::split_lines(korv::test::read_file(history.string()));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], bang);
  EXPECT_EQ(lines[1].substr(0, 8), "! Date: ");
  EXPECT_EQ(lines[1].size(), 37u);
  EXPECT_EQ(lines[1].substr(18, 11), "     Time: ");
  EXPECT_EQ(lines[2], bang);
  EXPECT_EQ(lines[3], "A job");
  EXPECT_EQ(lines[4], "0 5 1 0 2 0 0");
  EXPECT_EQ(lines[5], bang);
  fs::remove(S.data() / "job.dat");
  const std::string pcr = (S.data() / "job.pcr").string();
  S.answers = {pcr};
  S.io.choose_file = [&S, pcr](const std::string& title, const std::string&, const std::string&, const std::string&) {
    if (title == "Select Pravelin data file") {
      fs::remove(pcr);
      return (S.data() / "other.dat").string();
    }
    return curvidex_results_test::next_answer(S.answers);
  };
  S.boxes.clear();
  run_pravelin(S.p, S.s, S.io);
  EXPECT_TRUE(S.saw("ERROR in file " + pcr + "|\"OPEN PCR file\" error")) << ::testing::PrintToString(S.boxes);
  lines = korv::test::split_lines(korv::test::read_file(history.string()));
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[6], bang);
  EXPECT_EQ(lines[8], bang);
  EXPECT_EQ(lines[9], bang);
}

// NPATT 2: no data file, and after the run job_1.prf of the folder named in
// the last-job file is plotted.
TEST_F(Runs, MultiPatternJobPlotsItsFirstProfile) {
  Session S(dir_);
  put(S.data() / "job.pcr", "A job\nNPATT 2 1 1\nW_PAT 1 1\n0 5 1 0 2 0 0\n");
  fs::copy_file(std::string(PRF_TESTDATA_DIR) + "/lamno3.prf", S.data() / "job_1.prf");
  S.answers = {(S.data() / "job.pcr").string()};
  run_pravelin(S.p, S.s, S.io);
  ASSERT_EQ(S.starts.size(), 1u);
  EXPECT_EQ(S.starts[0].args.size(), 2u);
  EXPECT_EQ(S.p.state.results.prf_file_name, S.data().string() + "/job_1.prf");
  EXPECT_TRUE(S.p.state.command.read_ok);
  EXPECT_EQ(S.p.state.selection.nb_patterns, 4);
  EXPECT_EQ(S.p.store.nombre_de_points(1), 3296);
  EXPECT_TRUE(S.p.state.command.redo_after_refinement);  // kept across the profile's reinitialisation
  EXPECT_EQ(S.p.state.results.last_command.size(), 2u);
}

// A .new file in a folder with a dot: copied over job.pcr (no copy of the
// old one kept), the code "job"; REDO copies it again each time, over a
// newer control file too.
TEST_F(Runs, NewFileCopyAndRedoCopiesTheNewFileAgain) {
  Session S(dir_);
  const fs::path d = dir_ / "run.v2";
  fs::create_directories(d);
  put(d / "job.pcr", "old\n0 1\n");
  put(d / "job.new", "A job\n-3 5 1\n");
  S.answers = {(d / "job.new").string()};
  S.s.plot_prf_after_run = false;
  S.s.copy_new_to_pcr_box = false;
  run_pravelin(S.p, S.s, S.io);
  ASSERT_EQ(S.starts.size(), 1u);
  EXPECT_EQ(S.starts[0].args[1], "job");
  EXPECT_EQ(S.starts[0].folder, d.string() + "/");
  EXPECT_EQ(korv::test::read_file((d / "job.pcr").string()), "A job\n-3 5 1\n");
  EXPECT_FALSE(fs::exists(d / "job.pcr.bak"));
  EXPECT_TRUE(S.boxes.empty());
  // The run refines job.pcr.
  put(d / "job.pcr", "refined\n-3 5 1\n");
  fs::last_write_time(d / "job.pcr", fs::last_write_time(d / "job.new") + std::chrono::seconds(10));
  redo_command(S.p, S.s, S.io);
  ASSERT_EQ(S.starts.size(), 2u);
  EXPECT_EQ(S.starts[1].args, S.starts[0].args);
  EXPECT_EQ(korv::test::read_file((d / "job.pcr").string()), "A job\n-3 5 1\n");
  // An edited, newer .new is copied.
  put(d / "job.new", "edited\n-3 5 1\n");
  fs::last_write_time(d / "job.new", fs::last_write_time(d / "job.pcr") + std::chrono::seconds(10));
  redo_command(S.p, S.s, S.io);
  EXPECT_EQ(korv::test::read_file((d / "job.pcr").string()), "edited\n-3 5 1\n");
  EXPECT_FALSE(fs::exists(d / "job.pcr.bak"));
}

// A .new name with two dots: the control file is the name up to its first
// dot, the one the code "a" makes the refinement program read.
TEST_F(Runs, NewFileWithTwoDotsIsCopiedToTheCodesControlFile) {
  Session S(dir_);
  put(S.data() / "a.pcr", "old\n0 1\n");
  put(S.data() / "a.b.new", "A job\n-3 5 1\n");
  S.answers = {(S.data() / "a.b.new").string()};
  S.s.plot_prf_after_run = false;
  run_pravelin(S.p, S.s, S.io);
  ASSERT_EQ(S.starts.size(), 1u);
  EXPECT_EQ(S.starts[0].args[1], "a");
  EXPECT_EQ(korv::test::read_file((S.data() / "a.pcr").string()), "A job\n-3 5 1\n");
  EXPECT_FALSE(fs::exists(S.data() / "a.b.pcr"));
  EXPECT_EQ(S.p.state.files.pcr_file_name, "a.pcr");
  EXPECT_TRUE(S.saw("Pravelin input file .NEW is copied to .PCR file before launching Pravelin"));
}

// A last-job file that cannot be rewritten is reported and ends the
// command: nothing is started.
TEST_F(Runs, UnwritableLastJobFileEndsTheRun) {
  Session S(dir_);
  fs::remove(dir_ / "home" / ".pravelin_dir");
  fs::create_directories(dir_ / "home" / ".pravelin_dir");
  put(S.data() / "job.pcr", Pcr_Job_M3);
  S.answers = {(S.data() / "job.pcr").string()};
  S.s.plot_prf_after_run = false;
  run_pravelin(S.p, S.s, S.io);
  EXPECT_TRUE(S.starts.empty());
  EXPECT_TRUE(S.saw((dir_ / "home" / ".pravelin_dir").string() + "|! Problem !")) << ::testing::PrintToString(S.boxes);
  EXPECT_FALSE(S.p.state.command.redo_after_refinement);
}

// An absent refinement program fails to start; a bare name is found on
// PATH, never in the data folder.
TEST_F(Runs, AbsentProgramsAreNamed) {
  {
    Session S(dir_ / "a");
    S.s.pravelin_program.command = "no_such_refiner";
    put(S.data() / "no_such_refiner", "#!/bin/sh\n");
    fs::permissions(S.data() / "no_such_refiner", fs::perms::owner_all);
    put(S.data() / "job.pcr", Pcr_Job_M3);
    S.answers = {(S.data() / "job.pcr").string()};
    run_pravelin(S.p, S.s, S.io);
    EXPECT_TRUE(S.starts.empty());  // not the data folder's program
    EXPECT_TRUE(S.saw("Pravelin can not be launched : Is no_such_refiner really exists?"))
        << ::testing::PrintToString(S.boxes);
  }
  {
    Session S(dir_ / "b");
    S.s.pravelin_program.command = "pv2k";
    EXPECT_EQ(resolve_program("pv2k", "PRAVELIN", S.io), (dir_ / "b" / "bin" / "pv2k").string());
    EXPECT_EQ(resolve_program("\"" + (dir_ / "b" / "bin" / "pv2k").string() + "\"", "PRAVELIN", S.io),
              (dir_ / "b" / "bin" / "pv2k").string());
    EXPECT_EQ(resolve_program("/no/such/pv2k", "PRAVELIN", S.io), "");
  }
}

// Follow-ups: EDIT_PCR with EDIT_NEW opens the .new file, a missing one is
// named and nothing starts; DRAW_LVS starts the viewer on job1.lvs only when
// it exists.
TEST_F(Runs, FollowUpsEditAndViewer) {
  Session S(dir_);
  put(S.data() / "job.pcr", Pcr_Job_M3);
  put(S.data() / "ed", "#!/bin/sh\n");
  fs::permissions(S.data() / "ed", fs::perms::owner_all);
  S.s.editor_program = {(S.data() / "ed").string(), 2};
  S.p.store.version(2) = "Windows version";
  S.s.plot_prf_after_run = false;
  S.s.edit_pcr_after_run = S.s.edit_new_after_run = true;
  S.s.draw_lvs_after_run = true;
  S.answers = {(S.data() / "job.pcr").string()};
  run_pravelin(S.p, S.s, S.io);
  EXPECT_EQ(S.starts.size(), 1u);
  EXPECT_TRUE(S.saw("! job.newdoesn't exist !"));
  put(S.data() / "job.new", "x\n");
  put(S.data() / "job1.lvs", "x\n");
  after_pravelin(S.p, S.s, S.io);
  ASSERT_EQ(S.starts.size(), 3u);
  EXPECT_EQ(S.starts[1].args, (std::vector<std::string>{(S.data() / "ed").string(), S.data().string() + "/job.new"}));
  EXPECT_FALSE(S.starts[1].wait);
  EXPECT_EQ(S.starts[2].args[1], S.data().string() + "/job1.lvs");
  EXPECT_EQ(S.p.state.results.last_command, S.starts[2].args);
}

// An editor after the run that does not start: the control-file editor is
// named by its path, the text editor by its command line, in the wording of
// its kind. The viewer's file dialog names its files.
TEST_F(Runs, FollowUpStartFailuresAndViewerFilter) {
  struct Case {
    const char* kind;
    bool control_editor;
    const char* tail;
    bool there = true;  // an editor not there is said by its start alone
  };
  const Case cases[] = {{"Windows version", false, "command correct ?"},
                        {"DOS version", false, "command correct ?"},
                        {"Other version", false, " command correct ?"},
                        {"Windows version", true, " really exists?"},
                        {"Windows version", false, "command correct ?", false},
                        {"Windows version", true, " really exists?", false}};
  int n = 0;
  for (const Case& c : cases) {
    Session S(dir_ / ("c" + std::to_string(++n)));
    put(S.data() / "job.pcr", Pcr_Job_M3);
    const std::string ed = (S.data() / "ed").string();
    if (c.there) {
      put(ed, "#!/bin/sh\n");
      fs::permissions(ed, fs::perms::owner_all);
    }
    S.p.store.version(2) = c.kind;
    S.s.plot_prf_after_run = false;
    if (c.control_editor) {
      S.s.quillbox_after_run = true;
      S.s.quillbox_program = {ed, 2};
    } else {
      S.s.edit_pcr_after_run = true;
      S.s.editor_program = {ed, 2};
    }
    S.io.start = [&S](const std::vector<std::string>& a, const std::string& f, bool w) {
      S.starts.push_back({a, f, w});
      korv::os::ProcessResult r;
      r.started = w;  // the refinement starts, the editor does not
      return r;
    };
    S.answers = {(S.data() / "job.pcr").string()};
    run_pravelin(S.p, S.s, S.io);
    ASSERT_EQ(S.starts.size(), 2u) << c.kind;
    const std::string what = c.control_editor ? ed : "\"" + ed + "\" " + S.data().string() + "/job.pcr";
    EXPECT_EQ(S.boxes.back(), "Curvidex warning :|Program can not be launched : Is " + what + c.tail) << c.kind;
  }
  Session S(dir_ / "v");
  put(S.data() / "job1.lvs", "x\n");
  put(dir_ / "v" / "home" / ".pravelin_dir", S.data().string() + "\njob\n");
  S.answers = {(S.data() / "job1.lvs").string()};
  launch_lattiview(S.p, "manu", S.io);
  ASSERT_EQ(S.filters.size(), 1u);
  EXPECT_EQ(S.filters[0].substr(0, S.filters[0].find('|')), "LVS files for Latti_view");
  EXPECT_NE(S.filters[0].find("*.LVS"), std::string::npos);
  // The viewer on its file that does not start, found or not: the one box
  // "Unable to spawn process: " with the command line "lattiview FILE".
  for (const bool installed : {true, false}) {
    SCOPED_TRACE(installed ? "installed" : "not installed");
    Session V(dir_ / (installed ? "w1" : "w2"));
    if (!installed) fs::remove(dir_ / "w2" / "bin" / "lattiview");
    const std::string lvs = (V.data() / "job1.lvs").string();
    put(lvs, "x\n");
    put(dir_ / (installed ? "w1" : "w2") / "home" / ".pravelin_dir", V.data().string() + "\njob\n");
    V.io.start = [&V](const std::vector<std::string>& a, const std::string& f, bool w) {
      V.starts.push_back({a, f, w});
      return korv::os::ProcessResult{};
    };
    launch_lattiview(V.p, "auto", V.io);
    ASSERT_EQ(V.starts.size(), 1u);
    EXPECT_EQ(V.starts[0].args.back(), lvs);
    EXPECT_EQ(V.boxes, (std::vector<std::string>{"Curvidex message: |Unable to spawn process: lattiview " + lvs}));
  }
}

// A last-job file that cannot be read (here larger than a settings file may
// be) is reported as a file error, and the run, or the viewer, goes on.
TEST_F(Runs, UnreadableLastJobFileIsReportedAndTheRunGoesOn) {
  for (const bool viewer : {false, true}) {
    SCOPED_TRACE(viewer ? "viewer" : "run");
    const fs::path root = dir_ / (viewer ? "lv" : "pv");
    Session S(root);
    const std::string dir_file = (root / "home" / ".pravelin_dir").string();
    put(dir_file, std::string(korv::io::max_settings_length + 1, 'x'));
    put(S.data() / "job.pcr", Pcr_Job_M3);
    put(S.data() / "job1.lvs", "x\n");
    S.p.state.dirs.data_dir = S.data().string() + "/";
    S.p.state.results.job_code = "job";
    S.io.start = [&S](const std::vector<std::string>& a, const std::string& f, bool w) {
      S.starts.push_back({a, f, w});
      return korv::os::ProcessResult{};
    };
    if (viewer) {
      launch_lattiview(S.p, "auto", S.io);
    } else {
      S.answers = {(S.data() / "job.pcr").string()};
      S.s.plot_prf_after_run = false;
      run_pravelin(S.p, S.s, S.io);
    }
    ASSERT_FALSE(S.boxes.empty());
    EXPECT_EQ(S.boxes[0].rfind("Curvidex message: ERROR in file " + dir_file + "|", 0), 0u) << S.boxes[0];
    EXPECT_EQ(S.p.state.dirs.data_dir, S.data().string() + "/");
    if (viewer) {
      ASSERT_EQ(S.starts.size(), 1u) << ::testing::PrintToString(S.boxes);
      EXPECT_EQ(S.starts[0].args.back(), (S.data() / "job1.lvs").string());
    } else {
      // The run goes on to the control-file dialog; the file, too large to
      // be rewritten, then stops it before the start.
      EXPECT_TRUE(S.answers.empty());
      EXPECT_EQ(S.boxes.size(), 2u) << ::testing::PrintToString(S.boxes);
    }
  }
}

// A run whose follow-up started the viewer on job1.lvs: REDO shows the
// viewer's command and, the run flag kept, starts it and waits, then runs
// the follow-ups again. The last-job file's folder without its final "/"
// still names data/job.pcr. After the toolbar's viewer the flag is off and
// REDO starts the viewer alone.
TEST_F(Runs, RedoAfterTheViewerFollowUp) {
  Session S(dir_);
  put(S.data() / "job.pcr", Pcr_Job_M3);
  put(S.data() / "job1.lvs", "x\n");
  S.s.plot_prf_after_run = true;
  S.s.draw_lvs_after_run = true;
  S.answers = {(S.data() / "job.pcr").string()};
  run_pravelin(S.p, S.s, S.io);
  ASSERT_EQ(S.starts.size(), 2u);
  const std::vector<std::string> viewer{(dir_ / "bin" / "lattiview").string(), S.data().string() + "/job1.lvs"};
  EXPECT_EQ(S.starts[1].args, viewer);
  EXPECT_EQ(S.p.state.results.last_command, viewer);
  EXPECT_EQ(S.p.state.command.redo_command.rfind("\"" + viewer[0] + "\" ", 0), 0u) << S.p.state.command.redo_command;
  EXPECT_TRUE(S.p.state.command.redo_after_refinement);
  put(dir_ / "home" / ".pravelin_dir", S.data().string() + "\njob\n");
  S.p.state.files.pcr_file_name.clear();
  redo_command(S.p, S.s, S.io);
  ASSERT_EQ(S.starts.size(), 4u);
  EXPECT_EQ(S.starts[2].args, viewer);
  EXPECT_TRUE(S.starts[2].wait);
  EXPECT_EQ(S.starts[3].args, viewer);  // the follow-ups again
  EXPECT_EQ(S.p.state.files.pcr_file_name, "job.pcr");
  EXPECT_EQ(S.p.state.dirs.data_dir, S.data().string() + "/");
  S.p.state.command.redo_after_refinement = false;  // as the toolbar's viewer command leaves it
  redo_command(S.p, S.s, S.io);
  ASSERT_EQ(S.starts.size(), 5u);
  EXPECT_EQ(S.starts[4].args, viewer);
}

// Console programs: as many file arguments as the slot's count, appended
// as separate arguments; a cancel stops.
TEST_F(Runs, ConsoleProgramArguments) {
  Session S(dir_);
  S.p.store.nb_dos_arg(12) = 2;
  std::vector<std::string> args{"prog"};
  S.answers = {(S.data() / "a b.dat").string(), (S.data() / "c&d%.cal").string()};
  EXPECT_TRUE(get_dos_arguments(S.p, 12, args, S.io));
  EXPECT_EQ(args, (std::vector<std::string>{"prog", "a b.dat", "c&d%.cal"}));
  S.p.store.user_prog_name(2) = "MCMAILLE run";
  std::vector<std::string> stem{"prog"};
  S.answers = {(S.data() / "x.dat").string()};
  EXPECT_FALSE(get_dos_arguments(S.p, 12, stem, S.io));  // the second dialog cancelled
  EXPECT_FALSE(S.p.state.command.dialog_ok);
  EXPECT_EQ(stem.size(), 1u);
  // A menu name beginning with INEL or MCMAILLE (as written, upper case)
  // takes each file's stem, nothing for a name without a dot (an empty
  // argument of the command line); other names the file names.
  const struct {
    const char* menu;
    const char *first, *second;
    std::vector<std::string> args;
  } names[] = {{"MCMAILLE run", "x.dat", "y.dat", {"prog", "x", "y"}},
               {"INEL conv", "x.dat", "y.dat", {"prog", "x", "y"}},
               {"INEL conv", "x", "y.b.dat", {"prog", "y"}},
               {"MCMAILLE run", "x.dat", "y", {"prog", "x"}},
               {"McMaille", "x.dat", "y.dat", {"prog", "x.dat", "y.dat"}},
               {"Inel", "x.dat", "y.dat", {"prog", "x.dat", "y.dat"}},
               {"my INEL", "x", "y.dat", {"prog", "x", "y.dat"}}};
  for (const auto& c : names) {
    S.p.store.user_prog_name(2) = c.menu;
    std::vector<std::string> a{"prog"};
    S.answers = {(S.data() / c.first).string(), (S.data() / c.second).string()};
    EXPECT_TRUE(get_dos_arguments(S.p, 12, a, S.io));
    EXPECT_EQ(a, c.args) << c.menu;
  }
}

// The INEL converters: a program inel asks 2 files whatever its count, the
// raw data (*.dat) and then the calibration (*.cal); peacok's first dialog
// asks the raw data; every other dialog has no filter.  Each title names
// the command line, the program and its file each in double quotes.
TEST_F(Runs, ConsoleArgumentsOfTheInelConverters) {
  Session S(dir_);
  const struct {
    const char* program;
    int count;
    std::vector<std::string> filters;
  } cases[] = {{"/opt/inel/inel", 0, {"Raw INEL data file|*.dat", "INEL calibration file|*.cal"}},
               {"/opt/inel/inel.exe", 3, {"Raw INEL data file|*.dat", "INEL calibration file|*.cal"}},
               {"/opt/inel/peacok", 2, {"Raw INEL data file|*.dat", "*"}},
               {"/opt/inel/peacok", 1, {"Raw INEL data file|*.dat"}},
               {"/opt/inel/conv", 2, {"*", "*"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    S.p.store.nb_dos_arg(12) = c.count;
    std::vector<std::string> filters, titles;
    S.io.choose_file = [&](const std::string& title, const std::string& filter, const std::string&, const std::string&) {
      titles.push_back(title);
      filters.push_back(filter);
      return (S.data() / ("f" + std::to_string(filters.size()) + ".dat")).string();
    };
    std::vector<std::string> args{c.program, "run.dat"};
    ASSERT_TRUE(get_dos_arguments(S.p, 12, args, S.io));
    EXPECT_EQ(filters, c.filters);
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles[0], std::string("Select argument 1 for \"") + c.program + "\" \"run.dat\": ");
    EXPECT_EQ(args.size(), 2 + c.filters.size());
  }
}

// The argument dialogs: "Select argument j for <program>: ", each starting
// in the folder of the file chosen before; a count of (5) is 3 arguments,
// "DOS version" without a count none.
TEST_F(Runs, ConsoleArgumentDialogsAndCounts) {
  Session S(dir_);
  fs::create_directories(S.data() / "a");
  fs::create_directories(S.data() / "b");
  S.p.store.version(13) = "DOS version (5)";
  windows_or_dos_version(S.p, 13);
  EXPECT_EQ(S.p.store.nb_dos_arg(13), 3);
  EXPECT_EQ(S.p.store.version(13), "DOS version (3)");  // the count as it is taken
  S.p.store.version(14) = "DOS version";
  windows_or_dos_version(S.p, 14);
  EXPECT_EQ(S.p.store.nb_dos_arg(14), 0);
  std::vector<std::pair<std::string, std::string>> asked;  // title, start folder
  const std::vector<std::string> files{(S.data() / "a" / "x.dat").string(), (S.data() / "b" / "y.dat").string(),
                                       (S.data() / "b" / "z.cal").string()};
  size_t next = 0;
  S.io.choose_file = [&](const std::string& title, const std::string&, const std::string& start, const std::string&) {
    asked.push_back({title, start});
    return next < files.size() ? files[next++] : std::string();
  };
  S.p.state.dirs.data_dir = S.data().string() + "/";
  std::vector<std::string> args{"/opt/conv"};
  ASSERT_TRUE(get_dos_arguments(S.p, 13, args, S.io));
  EXPECT_EQ(args, (std::vector<std::string>{"/opt/conv", "x.dat", "y.dat", "z.cal"}));
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].first, "Select argument 1 for \"/opt/conv\": ");
  EXPECT_EQ(asked[2].first, "Select argument 3 for \"/opt/conv\": ");
  EXPECT_EQ(asked[0].second, S.data().string() + "/");
  EXPECT_EQ(fs::path(asked[1].second), fs::path(S.data() / "a" / ""));
  EXPECT_EQ(fs::path(asked[2].second), fs::path(S.data() / "b" / ""));
  asked.clear();
  std::vector<std::string> none{"/opt/conv"};
  EXPECT_TRUE(get_dos_arguments(S.p, 14, none, S.io));
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(none.size(), 1u);
}

TEST_F(Runs, StatusFileAndCode) {
  struct Case {
    const char* text;
    int want;
  } cases[] = {{"   NORMAL END OF PRAVELIN   \n", 1}, {"normal end of pravelin\n", -1}, {"WAITING COMMAND\n", 0},
               {"PRAVELIN INTERRUPTED\n", -1},     {"", -1}};
  for (const Case& c : cases) {
    put("status.tmp", c.text);
    EXPECT_EQ(lecture_pravelin_tmp("status.tmp"), c.want) << c.text;
  }
  EXPECT_EQ(lecture_pravelin_tmp("absent.tmp"), 0);
  EXPECT_EQ(job_code("/a.b/job.new"), "job");
  EXPECT_EQ(job_code("job.v2.pcr"), "job");
}

// A run, or a series, starts from the plot state's reset: after a run, a
// Run Pravelin cancelled at its control-file dialog (or a series cancelled
// there or at its own dialog) keeps no command, refinement or .new copy for
// REDO, which then starts nothing; a run keeps the control file's name,
// offered again in its dialog, and the folder.
TEST_F(Runs, ACommandStartsFromTheResetState) {
  enum Next { run_cancelled, series_file_cancelled, series_dialog_cancelled };
  for (const Next next : {run_cancelled, series_file_cancelled, series_dialog_cancelled}) {
    SCOPED_TRACE(int(next));
    const fs::path root = dir_ / ("n" + std::to_string(int(next)));
    Session S(root);
    put(S.data() / "job.pcr", "old\n-3 5 1\n");
    put(S.data() / "job.new", "A job\n-3 5 1\n");
    S.s.plot_prf_after_run = false;
    S.s.copy_new_to_pcr_box = false;
    S.answers = {(S.data() / "job.new").string()};
    run_pravelin(S.p, S.s, S.io);
    ASSERT_EQ(S.starts.size(), 1u);
    ASSERT_TRUE(S.p.state.command.redo_after_refinement);
    ASSERT_TRUE(S.p.state.command.redo_copy_new);
    S.answers.clear();
    if (next == run_cancelled) {
      S.answers = {""};
      run_pravelin(S.p, S.s, S.io);
      EXPECT_EQ(S.names.back(), "job.pcr");
      EXPECT_EQ(S.p.state.files.pcr_file_name, "job.pcr");
    } else {
      if (next == series_dialog_cancelled) S.answers = {(S.data() / "job.pcr").string()};
      run_pv_seq(S.p, S.s, S.io, [](const Seq_Run_Args&) { return Seq_Run_Args{}; });
    }
    EXPECT_EQ(S.p.state.dirs.data_dir, S.data().string() + "/");
    EXPECT_TRUE(S.p.state.results.last_command.empty());
    EXPECT_EQ(S.p.state.command.redo_command, "");
    EXPECT_FALSE(S.p.state.command.redo_after_refinement);
    EXPECT_FALSE(S.p.state.command.redo_copy_new);
    put(S.data() / "job.pcr", "refined\n-3 5 1\n");
    redo_command(S.p, S.s, S.io);
    EXPECT_EQ(S.starts.size(), 1u);
    EXPECT_EQ(korv::test::read_file((S.data() / "job.pcr").string()), "refined\n-3 5 1\n");
  }
}

// A series after a run: REDO repeats the series alone, without the run's
// profile plot, edit or viewer follow-ups.
TEST_F(Runs, RedoOfASeriesAfterARunHasNoFollowUps) {
  Session S(dir_);
  put(S.data() / "ni.pcr", "a\n-3 5 1\n");
  put(S.data() / "ni1.lvs", "x\n");
  for (int n = 1; n <= 2; ++n) put(S.data() / series_file_name("ni", n, 1, ".dat"), "");
  S.s.plot_prf_after_run = false;
  S.s.draw_lvs_after_run = true;
  S.answers = {(S.data() / "ni.pcr").string()};
  run_pravelin(S.p, S.s, S.io);
  ASSERT_EQ(S.starts.size(), 2u);  // the run and its viewer
  S.answers = {(S.data() / "ni.pcr").string()};
  const Seq_Series r = run_pv_seq(S.p, S.s, S.io, [](const Seq_Run_Args& shown) {
    Seq_Run_Args a = shown;
    a.ok = true;
    a.data_code = "ni";
    a.first = 1;
    a.last = 2;
    return a;
  });
  ASSERT_FALSE(r.args.empty());
  ASSERT_EQ(S.starts.size(), 3u);
  EXPECT_FALSE(S.p.state.command.redo_after_refinement);
  redo_command(S.p, S.s, S.io);
  ASSERT_EQ(S.starts.size(), 4u);
  EXPECT_EQ(S.starts[3].args, S.starts[2].args);
}

// The viewer file of the job is named at the first launch, there or not:
// without job1.lvs the toolbar's launch starts the viewer alone, the next
// one asks for the file with job1.lvs offered; the automatic launch finds
// no file and starts nothing, and the manual one then asks.
TEST_F(Runs, ViewerFileOfTheJobIsNamedAtTheFirstLaunch) {
  for (const char* first : {"manu", "auto"}) {
    SCOPED_TRACE(first);
    const fs::path root = dir_ / first;
    Session S(root);
    put(root / "home" / ".pravelin_dir", S.data().string() + "/\njob\n");
    const std::string lvs = S.data().string() + "/job1.lvs";
    launch_lattiview(S.p, first, S.io);
    EXPECT_TRUE(S.titles.empty());
    EXPECT_EQ(S.p.state.results.viewer_file_name, lvs);
    if (std::string(first) == "manu") {
      ASSERT_EQ(S.starts.size(), 1u);
      EXPECT_EQ(S.starts[0].args, (std::vector<std::string>{(root / "bin" / "lattiview").string()}));
    } else {
      EXPECT_TRUE(S.starts.empty());
    }
    const size_t before = S.starts.size();
    S.answers = {""};
    launch_lattiview(S.p, "manu", S.io);
    ASSERT_EQ(S.titles.size(), 1u);
    EXPECT_EQ(S.titles[0], "Select Latti_View file");
    EXPECT_EQ(S.names[0], lvs);
    EXPECT_EQ(S.starts.size(), before);
  }
}

// A blank first line of the last-job file is the root folder, not a failure.
TEST_F(Runs, LastJobFileWithABlankFolderLine) {
  Session S(dir_);
  put(dir_ / "home" / ".pravelin_dir", "\njob\n");
  EXPECT_TRUE(get_dernier_fichier_pcr(S.p, S.io));
  EXPECT_TRUE(S.p.state.command.read_ok);
  EXPECT_EQ(S.p.state.dirs.data_dir, "/");
  EXPECT_EQ(S.p.state.files.pcr_file_name, "job.pcr");
  EXPECT_EQ(S.p.state.results.prf_file_name, "/job.prf");
  put(dir_ / "home" / ".pravelin_dir", std::string(256, 'a') + "\njob\n");
  EXPECT_FALSE(get_dernier_fichier_pcr(S.p, S.io));
}

// A series of ni0001.dat ... ni0020.dat: the width 4 found, 20 files, the
// argument list; the control file back from its _save copy once the
// _final copy is kept; a cancelled dialog keeps the old .SEQ file.
TEST_F(Runs, SequentialSeries) {
  Session S(dir_);
  put(S.data() / "ni.pcr", "before\n0 1\n");
  put(S.data() / "ni.SEQ", "old results\n");
  for (int n = 1; n <= 20; ++n) put(S.data() / series_file_name("ni", n, 4, ".dat"), "");
  S.answers = {(S.data() / "ni.pcr").string()};
  auto cancel = [](const Seq_Run_Args&) { return Seq_Run_Args{}; };
  EXPECT_TRUE(run_pv_seq(S.p, S.s, S.io, cancel).args.empty());
  EXPECT_TRUE(fs::exists(S.data() / "ni.SEQ"));
  EXPECT_TRUE(S.starts.empty());
  S.answers = {(S.data() / "ni.pcr").string()};
  // The run rewrites the control file.
  S.io.start = [&](const std::vector<std::string>& a, const std::string& f, bool w) {
    S.starts.push_back({a, f, w});
    put(S.data() / "ni.pcr", "after\n0 1\n");
    korv::os::ProcessResult r;
    r.started = true;
    return r;
  };
  auto ok = [](const Seq_Run_Args& shown) {
    Seq_Run_Args a = shown;
    a.ok = true;
    a.data_code = "ni";
    a.first = 1;
    a.last = 20;
    a.save_hkl = true;
    a.script = true;
    a.temperatures_file = "temps it's.txt";
    return a;
  };
  const Seq_Series r = run_pv_seq(S.p, S.s, S.io, ok);
  EXPECT_EQ(r.width, 4);
  EXPECT_EQ(r.present, 20);
  EXPECT_EQ(r.first_stem, "ni0001");
  EXPECT_FALSE(fs::exists(S.data() / "ni.SEQ"));
  ASSERT_EQ(S.starts.size(), 1u);
  EXPECT_EQ(S.starts[0].args,
            (std::vector<std::string>{(dir_ / "bin" / "pv2k").string(), "cyc", "ni", "ni.dat", "1", "20", "n", "y", "n",
                                      "n", "n", "-temp", "temps it's.txt"}));
  EXPECT_TRUE(S.starts[0].wait);
  EXPECT_EQ(S.p.state.command.redo_command, "\"" + (dir_ / "bin" / "pv2k").string() +
                                                "\" cyc ni ni.dat        1       20 n y n n n -temp temps it's.txt");
  EXPECT_EQ(korv::test::read_file((S.data() / "ni_final.pcr").string()), "after\n0 1\n");
  EXPECT_EQ(korv::test::read_file((S.data() / "ni.pcr").string()), "before\n0 1\n");
  const auto script = korv::test::read_lines((S.data() / "SEQ_ni.sh").string());
  ASSERT_EQ(script.size(), 2u);
  EXPECT_EQ(script[0], "#!/bin/sh");
  EXPECT_NE(script[1].find("'cyc' 'ni' 'ni.dat' '1' '20'"), std::string::npos);
  EXPECT_NE(script[1].find("'-temp' 'temps it'\\''s.txt'"), std::string::npos);
  EXPECT_NE(fs::status(S.data() / "SEQ_ni.sh").permissions() & fs::perms::owner_exec, fs::perms::none);
  // Unpadded files and a missing first file.
  EXPECT_EQ(series_file_name("ni", 7, 0, ".xy"), "ni7.xy");
  EXPECT_EQ(series_file_name("ni", 12345, 4, ".xy"), "ni12345.xy");
}

// Without PRAVELIN the series says so first and goes on; a refinement
// program that is not there does not stop it before its dialog: the
// script is written and the failed start names the series' command line.
TEST_F(Runs, SequentialSeriesGoesOnWithoutTheSuiteOrItsProgram) {
  const struct {
    const char* folder;
    bool suite, program;
  } cases[] = {{"a", false, true}, {"b", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    Session S(dir_ / c.folder, c.suite);
    const std::string exe = (dir_ / c.folder / "bin" / (c.program ? "pv2k" : "absent")).string();
    S.s.pravelin_program = {exe, 1};
    put(S.data() / "ni.pcr", "a job\n0 1\n");
    for (int n = 1; n <= 2; ++n) put(S.data() / series_file_name("ni", n, 0, ".dat"), "");
    S.answers = {(S.data() / "ni.pcr").string()};
    S.io.start = [&S](const std::vector<std::string>& a, const std::string& f, bool w) {
      S.starts.push_back({a, f, w});
      korv::os::ProcessResult r;
      r.started = fs::exists(a[0]);
      return r;
    };
    bool asked = false;
    auto dialog = [&asked](const Seq_Run_Args& shown) {
      asked = true;
      Seq_Run_Args a = shown;
      a.ok = true, a.data_code = "ni", a.first = 1, a.last = 2, a.script = true;
      return a;
    };
    run_pv_seq(S.p, S.s, S.io, dialog);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(fs::exists(S.data() / "SEQ_ni.sh"));
    ASSERT_EQ(S.starts.size(), 1u);
    const std::string line = "\"" + exe + "\" cyc ni ni.dat        1        2 n n n n n";
    if (!c.suite) {
      ASSERT_FALSE(S.boxes.empty());
      EXPECT_EQ(S.boxes.front(), "Curvidex message: |No PRAVELIN environment variable has been defined: ");
    }
    EXPECT_EQ(S.saw("Unable to spawn process: " + line), !c.program);
  }
}

// A control-file name changed in the dialog is the series' control file:
// its code on the command line, its own _save copy (an older one of that
// name replaced), its _final copy, its .SEQ; the file chosen first stays
// as it was.
TEST_F(Runs, SequentialSeriesOfTheControlFileTypedInTheDialog) {
  Session S(dir_);
  put(S.data() / "ni.pcr", "ni job\n0 1\n");
  put(S.data() / "fe.pcr", "fe before\n0 1\n");
  put(S.data() / "fe_save.pcr", "an older copy\n");
  put(S.data() / "fe.SEQ", "old results\n");
  for (int n = 1; n <= 2; ++n) put(S.data() / series_file_name("fe", n, 0, ".dat"), "");
  S.answers = {(S.data() / "ni.pcr").string()};
  bool old_results = true;
  S.io.start = [&](const std::vector<std::string>& a, const std::string& f, bool w) {
    S.starts.push_back({a, f, w});
    old_results = fs::exists(S.data() / "fe.SEQ");
    put(S.data() / "fe.pcr", "fe after\n0 1\n");
    put(S.data() / "fe.SEQ", "new results\n");
    korv::os::ProcessResult r;
    r.started = true;
    return r;
  };
  std::string offered;
  auto dialog = [&offered](const Seq_Run_Args& shown) {
    offered = shown.pcr_file;
    Seq_Run_Args a = shown;
    a.ok = true, a.pcr_file = "fe.pcr", a.data_code = "fe", a.first = 1, a.last = 2;
    return a;
  };
  const Seq_Series r = run_pv_seq(S.p, S.s, S.io, dialog);
  EXPECT_EQ(offered, "ni.pcr");
  EXPECT_EQ(r.present, 2);
  ASSERT_EQ(S.starts.size(), 1u);
  ASSERT_GE(S.starts[0].args.size(), 4u);
  EXPECT_EQ(S.starts[0].args[2], "fe");
  EXPECT_EQ(S.starts[0].args[3], "fe.dat");
  EXPECT_EQ(korv::test::read_file((S.data() / "fe_final.pcr").string()), "fe after\n0 1\n");
  EXPECT_EQ(korv::test::read_file((S.data() / "fe.pcr").string()), "fe before\n0 1\n");
  EXPECT_EQ(korv::test::read_file((S.data() / "fe_save.pcr").string()), "fe before\n0 1\n");
  EXPECT_EQ(korv::test::read_file((S.data() / "ni.pcr").string()), "ni job\n0 1\n");
  EXPECT_FALSE(fs::exists(S.data() / "ni_final.pcr"));
  EXPECT_FALSE(old_results);
  EXPECT_EQ(S.p.state.files.seq_file_name, (S.data() / "fe.SEQ").string());
}

// Series by their codes: unpadded numbers; a code with its extension run
// downwards (the first-file stem of the lower number); multi_pattern with
// no data-file check. With the script and without a run, only the script
// (mode "seq" without a temperatures file) is written and nothing starts.
TEST_F(Runs, SequentialSeriesByCode) {
  const struct {
    const char* folder;
    const char* code;
    int first, last;
    const char* file_stem;  // the series' files: stem + n + extension
    const char* extension;
    int width, present;
    const char* first_stem;
    const char* data_argument;
  } cases[] = {{"a", "ni", 1, 20, "ni", ".dat", 0, 20, "ni1", "ni.dat"},
               {"b", "run.xy", 20, 1, "run", ".xy", 0, 20, "run1", "run.xy"},
               {"c", "multi_pattern", 1, 3, "", "", 0, 0, "", "multi_pattern"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    Session S(dir_ / c.folder);
    put(S.data() / "ni.pcr", "a job\n0 1\n");
    if (*c.file_stem)
      for (int n = 1; n <= 20; ++n) put(S.data() / series_file_name(c.file_stem, n, 0, c.extension), "");
    S.answers = {(S.data() / "ni.pcr").string()};
    auto dialog = [&](const Seq_Run_Args& shown) {
      Seq_Run_Args a = shown;
      a.ok = true, a.data_code = c.code, a.first = c.first, a.last = c.last;
      return a;
    };
    const Seq_Series r = run_pv_seq(S.p, S.s, S.io, dialog);
    EXPECT_EQ(r.extension, c.extension);
    EXPECT_EQ(r.width, c.width);
    EXPECT_EQ(r.present, c.present);
    EXPECT_EQ(r.first_stem, c.first_stem);
    ASSERT_EQ(S.starts.size(), 1u);
    ASSERT_GE(S.starts[0].args.size(), 6u);
    EXPECT_EQ(S.starts[0].args[1], "cyc");
    EXPECT_EQ(S.starts[0].args[3], c.data_argument);
    EXPECT_EQ(S.starts[0].args[4], std::to_string(c.first));
    EXPECT_EQ(S.starts[0].args[5], std::to_string(c.last));
  }
  Session S(dir_ / "d");
  put(S.data() / "ni.pcr", "a job\n0 1\n");
  for (int n = 1; n <= 2; ++n) put(S.data() / series_file_name("ni", n, 0, ".dat"), "");
  S.answers = {(S.data() / "ni.pcr").string()};
  auto script_only = [](const Seq_Run_Args& shown) {
    Seq_Run_Args a = shown;
    a.ok = true, a.data_code = "ni", a.first = 1, a.last = 2, a.run = false, a.script = true;
    return a;
  };
  const Seq_Series r = run_pv_seq(S.p, S.s, S.io, script_only);
  EXPECT_TRUE(S.starts.empty());
  EXPECT_TRUE(r.args.empty());
  const auto script = korv::test::read_lines((S.data() / "SEQ_ni.sh").string());
  ASSERT_EQ(script.size(), 2u);
  EXPECT_NE(script[1].find("' 'seq' 'ni' 'ni.dat' '1' '2' "), std::string::npos) << script[1];
  EXPECT_EQ(script[1].find("-temp"), std::string::npos);
}

// The number form of a run: its digit count, nine for none or too many.
TEST(RunNumberForm, DigitsAndDescriptor) {
  const struct {
    int n;
    int k;
    const char* descriptor;
  } cases[] = {{1, 1, "(a,i1,a)"},         {9, 1, "(a,i1,a)"},        {10, 2, "(a,i2,a)"},
               {9999, 4, "(a,i4,a)"},      {99999999, 8, "(a,i8,a)"}, {100000000, 9, "(a,i9,a)"},
               {0, 9, "(a,i9,a)"},         {-3, 9, "(a,i9,a)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    std::string d = "x";
    int k = -1;
    forma(c.n, d, k);
    EXPECT_EQ(k, c.k);
    EXPECT_EQ(d, c.descriptor);
  }
}

// Ten runs, phases 1 and 2 with reflection lists, run 4 without its list:
// one collection per phase, nine entries; line 2 gives the data files of
// the series (ten, run 4's included), not the entries.
TEST_F(Runs, CollectionsPerPhase) {
  Session S(dir_);
  S.p.state.dirs.data_dir = S.data().string() + "/";
  S.p.state.files.pcr_file_name = "ni.pcr";
  for (int n = 1; n <= 10; ++n)
    for (int k = 1; k <= 2; ++k)
      if (n != 4) put(S.data() / ("ni" + std::to_string(n) + "_" + std::to_string(k) + ".hkl"),
                      "  => Pattern# 1\n phase " + std::to_string(k) + " run " + std::to_string(n) + "   \n");
  Seq_Run_Args a;
  a.first = 1;
  a.last = 10;
  a.save_hkl = true;
  Seq_Series series;
  series.code = "ni";
  series.extension = ".dat";
  series.first_stem = "ni1";
  series.present = 10;
  const auto files = collect_sequential_results(S.p, a, series);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(S.p.state.files.seq_hkl_file_name, S.data().string() + "/ni_1_pvseq.hkl");
  const auto l = korv::test::read_lines(files[1]);
  ASSERT_EQ(l.size(), 2u + 9u * 6u);
  EXPECT_EQ(l[0], "# Sequential Pravelin: ");
  EXPECT_EQ(l[1], "# Number of data files:    10");
  EXPECT_EQ(l[2], "#");
  EXPECT_EQ(l[3], "#  PCR file: ni.pcr");
  EXPECT_EQ(l[4], "#  DAT file: ni1.dat");
  EXPECT_EQ(l[5], "#  HKL file: ni1_2.hkl");
  EXPECT_EQ(l[7], " phase 2 run 1");
  EXPECT_EQ(l[2 + 3 * 6 + 2], "#  DAT file: ni5.dat");
}

}  // namespace curvidex_runs_test
