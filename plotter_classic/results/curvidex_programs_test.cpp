// Outside programs from the menus, the starts recorded: the fixed programs
// on their input files, user programs (console arguments, McMaille's
// files, EXPO's configuration, a refinement program), picked files.
#include "curvidex_programs.h"

#include <gtest/gtest.h>

#include <tuple>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "curvidex_results_test_support.h"
#include "korv_test_files.h"

namespace curvidex_programs_test {

using namespace curvidex_classic;
using curvidex_results_test::put;
namespace fs = std::filesystem;

// A program that does nothing, executable.
void put_program(const fs::path& f) {
  put(f, "#!/bin/sh\n");
  fs::permissions(f, fs::perms::owner_all);
}

struct Session : curvidex_results_test::Recorder {
  curvidex_params p;
  Plot_Settings_Type s;
  Run_Io io;
  fs::path bin, data;
  explicit Session(const fs::path& dir) : bin(dir / "bin"), data(dir / "data") {
    fs::create_directories(bin);
    fs::create_directories(data);
    for (const char* n :
         {"dicvol06", "wtreor90", "wito15", "supercel", "mcmaille", "pv2k", "curvidex", "tool", "inel", "peakoc", "detsum", "detadd"}) {
      put_program(bin / n);
    }
    const std::string path = bin.string(), home = (dir / "home").string();
    fs::create_directories(dir / "home");
    io.env = [path, home](const char* n) {
      const std::string k(n);
      return k == "PATH" ? path : k == "HOME" ? home : std::string();
    };
    curvidex_results_test::new_store(p, Store_Dimensions{15, 15000, 6000}, io.env);
    p.state.dirs.data_dir = data.string() + "/";
    s.dicvol_program = {"dicvol06", 3};
    s.treor_program = {"wtreor90", 4};
    s.ito_program = {"wito15", 5};
    s.supercell_program = {"supercel", 6};
    for (int i = 1; i <= 22; ++i) p.store.version(i) = "Windows version";
    wire(io);
  }
  std::string b(const char* n) const { return (bin / n).string(); }
  // User program n of the menu: its name there and its command.
  void user_program(int n, const std::string& menu, const std::string& command) {
    p.store.user_prog_name(n) = menu;
    p.store.user_progr(n) = command;
  }
  // Program k of the version table as a console program with args arguments.
  void console(int k, int args = 1) {
    p.store.version(k) = "DOS version (1)";
    p.store.nb_dos_arg(k) = args;
  }
  // From now on every start fails (recorded all the same).
  void starts_fail() {
    io.start = [this](const std::vector<std::string>& a, const std::string&, bool) {
      starts.push_back(a);
      return korv::os::ProcessResult{};
    };
  }
};

class Programs : public curvidex_results_test::In_Scratch {};

TEST_F(Programs, FixedProgramsOnTheirInputFiles) {
  Session S(dir_);
  put(S.data / "pbso4.dic", "x\n");
  put(S.data / "run.ito", "NAME= x\n");
  S.answers = {(S.data / "pbso4.dic").string(), (S.data / "run.ito").string()};
  calcul_dicvol(S.p, S.s, S.io);
  calcul_ito(S.p, S.s, S.io);
  calcul_treor(S.p, S.s, S.io);  // cancelled
  calcul_supercell(S.p, S.s, S.io);
  ASSERT_EQ(S.starts.size(), 3u);
  EXPECT_EQ(S.starts[0], (std::vector<std::string>{S.b("dicvol06"), (S.data / "pbso4.dic").string()}));
  EXPECT_EQ(S.starts[1], (std::vector<std::string>{S.b("wito15")}));
  EXPECT_EQ(korv::test::read_file((S.data / "ito_inp.dat").string()), "NAME= x\n");
  EXPECT_EQ(S.starts[2], (std::vector<std::string>{S.b("supercel")}));
  EXPECT_EQ(S.p.state.results.last_command, S.starts[2]);
}

// A console program started from the menus (Run DICVOL, Run TREOR, a user
// program) starts in the folder of the file chosen in its argument dialog,
// which it is given by name, and REDO repeats it there; its input file
// keeps its whole name.
TEST_F(Programs, ConsoleProgramStartsInTheFolderOfItsArgument) {
  const struct {
    const char* what;
    int slot;
    std::function<void(Session&)> run;
    bool input;  // the input file chosen first, then the argument
  } cases[] = {{"dicvol", 3, [](Session& S) { calcul_dicvol(S.p, S.s, S.io); }, true},
               {"treor", 4, [](Session& S) { calcul_treor(S.p, S.s, S.io); }, true},
               {"user", 11, [](Session& S) { run_progr(S.p, S.s, 1, S.io); }, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session S(dir_ / c.what);
    const fs::path other = dir_ / c.what / "other. d-é";
    fs::create_directories(other);
    S.user_program(1, "Tool", "tool");
    S.console(c.slot);
    const std::string input = (S.data / "si.in").string();
    put(input, "x\n");
    if (c.input) S.answers.push_back(input);
    S.answers.push_back((other / "cells.txt").string());
    c.run(S);
    ASSERT_EQ(S.starts.size(), 1u);
    EXPECT_EQ(S.start_folders[0], other.string() + "/");
    EXPECT_EQ(S.starts[0].back(), "cells.txt");
    // a console program, in a terminal window of its own
    ASSERT_GE(S.starts[0].size(), 3u);
    EXPECT_EQ(S.starts[0][0], "x-terminal-emulator");
    EXPECT_EQ(S.starts[0][1], "-e");
    if (c.input) {
      EXPECT_EQ(S.starts[0][3], input);
    }
    EXPECT_EQ(S.p.state.results.last_command_folder, other.string() + "/");
  }
}

// A program that cannot be found is started all the same, as written: REDO
// takes its command, a console program's arguments are asked first, and
// the failed start gives "Unable to spawn process: " and the command.
TEST_F(Programs, AbsentProgramsAreTriedAndTheirFailedStartNamed) {
  const struct {
    const char* what;
    std::function<void(Session&)> run;
    std::vector<std::string> args;  // started ({data} stands for the data folder)
    const char* line;               // of the box and REDO
  } cases[] = {
      {"fixed program",
       [](Session& S) {
         S.s.dicvol_program.command = "Wdicvol06";
         put(S.data / "pbso4.dic", "x\n");
         S.answers = {(S.data / "pbso4.dic").string()};
         calcul_dicvol(S.p, S.s, S.io);
       },
       {"Wdicvol06", "{data}pbso4.dic"},
       "\"Wdicvol06\" \"{data}pbso4.dic\""},
      {"console user program",
       [](Session& S) {
         S.user_program(1, "Gone", "\"/no/such/gone\"");
         S.console(11);
         S.answers = {(S.data / "run.dat").string()};
         run_progr(S.p, S.s, 1, S.io);
       },
       {"x-terminal-emulator", "-e", "/no/such/gone", "run.dat"},
       "\"/no/such/gone\" run.dat"},
      {"supercell",
       [](Session& S) {
         S.s.supercell_program.command = "nosupercel";
         calcul_supercell(S.p, S.s, S.io);
       },
       {"nosupercel"},
       "\"nosupercel\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session S(dir_);
    S.starts_fail();
    c.run(S);
    const std::string data = S.data.string() + "/";
    const auto with_data = [&data](std::string t) {
      const size_t at = t.find("{data}");
      return at == std::string::npos ? t : t.replace(at, 6, data);
    };
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(with_data(a));
    ASSERT_EQ(S.starts.size(), 1u);
    EXPECT_EQ(S.starts[0], args);
    EXPECT_EQ(S.boxes, (std::vector<std::string>{"Curvidex message: |Unable to spawn process: " + with_data(c.line)}));
    EXPECT_EQ(S.p.state.command.redo_command, with_data(c.line));
  }
  // A command file with no plotting program on PATH: tried as "curvidex".
  Session S(dir_);
  S.io.env = [](const char*) { return std::string(); };
  S.starts_fail();
  put(S.data / "a.cmd", "FILE x\n");
  S.answers = {(S.data / "a.cmd").string()};
  select_exe_file_to_run(S.p, "cmd", S.io);
  ASSERT_EQ(S.starts.size(), 1u);
  EXPECT_EQ(S.starts[0], (std::vector<std::string>{"curvidex", (S.data / "a.cmd").string()}));
  EXPECT_EQ(S.boxes, (std::vector<std::string>{"Curvidex message: |Unable to spawn process: curvidex \"" +
                                               (S.data / "a.cmd").string() + "\""}));
}

// An ITO input that is no file to read (a FIFO would wait for a writer for
// ever): the box names it and why, ITO is not started, no ito_inp.dat.
TEST_F(Programs, ItoInputThatIsNoFileIsRefused) {
  Session S(dir_);
  const fs::path fifo = S.data / "pipe.ito";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  fs::create_directory(S.data / "folder.ito");
  for (const char* name : {"pipe.ito", "folder.ito"}) {
    SCOPED_TRACE(name);
    S.answers = {(S.data / name).string()};
    calcul_ito(S.p, S.s, S.io);
    EXPECT_TRUE(S.saw((S.data / name).string() + ": a ")) << name;
    EXPECT_TRUE(S.saw("not a regular file"));
  }
  EXPECT_TRUE(S.starts.empty());
  EXPECT_FALSE(fs::exists(S.data / "ito_inp.dat"));
}

// A console McMaille user program: file stems as arguments; tet.hkl
// missing stops it, naming that file.
TEST_F(Programs, McMailleNeedsItsReflectionFiles) {
  Session S(dir_);
  S.user_program(1, "MCMAILLE", "mcmaille");
  S.console(11);
  for (const char* n : {"cub.hkl", "hex.hkl", "mon.hkl", "ort.hkl", "rho.hkl", "tri.hkl"}) put(S.data / n, "");
  S.answers = {(S.data / "sample.dat").string()};
  run_progr(S.p, S.s, 1, S.io);
  EXPECT_TRUE(S.starts.empty());
  EXPECT_TRUE(S.saw("! tet.hkl file is missing in the current directory!"));
  put(S.data / "tet.hkl", "");
  S.answers = {(S.data / "sample.dat").string()};
  run_progr(S.p, S.s, 1, S.io);
  ASSERT_EQ(S.starts.size(), 1u);
  EXPECT_EQ(S.starts[0], (std::vector<std::string>{"x-terminal-emulator", "-e", S.b("mcmaille"), "sample"}));
  EXPECT_FALSE(S.waits[0]);
  // A name without its folder is no file of the working folder: the flag
  // down, no message, even where a file of that name lies at hand.
  put("cub.hkl", "");
  const size_t boxes = S.boxes.size();
  for (const char* n : {"cub.hkl", "none.hkl"}) {
    S.p.state.command.read_ok = true;
    EXPECT_FALSE(mcmaille_hkl_exist(S.p, n, S.io)) << n;
    EXPECT_FALSE(S.p.state.command.read_ok) << n;
  }
  EXPECT_EQ(S.boxes.size(), boxes);
}

// Only a menu name beginning with "MCMAILLE", as written, checks the
// reflection files first: cub.hkl missing (hex.hkl too) names cub.hkl
// alone; another name starts the program without the check.
TEST_F(Programs, McMailleCheckByTheMenuName) {
  const struct {
    const char* menu;
    bool checked;
  } cases[] = {{"MCMAILLE", true}, {"MCMAILLE 4", true}, {"McMaille", false}, {"mcmaille", false}, {"run MCMAILLE", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.menu);
    Session S(dir_);
    S.user_program(1, c.menu, "mcmaille");
    S.console(11);
    S.answers = {(S.data / "sample.dat").string()};
    run_progr(S.p, S.s, 1, S.io);
    EXPECT_EQ(S.starts.size(), c.checked ? 0u : 1u);
    EXPECT_EQ(S.saw("! cub.hkl file is missing in the current directory!"), c.checked);
    EXPECT_FALSE(S.saw("! hex.hkl file is missing"));
  }
}

// The detector-data converters: waited for, then their result plotted:
// inel's first argument (its stem: the argument of an INEL program is cut
// before its first dot; inel asks its raw data and its calibration) as a
// .uxd file (format 9, the menus updated), peakoc's stem with "txt"
// (format 2, the menus left).
TEST_F(Programs, ConverterResultsArePlotted) {
  Session S(dir_);
  std::vector<std::tuple<std::string, int, bool>> loaded;
  S.io.load_result = [&](curvidex_params&, const std::string& f, int format, bool menus) {
    loaded.emplace_back(f, format, menus);
  };
  S.user_program(1, "INEL converter", "inel");
  S.user_program(2, "Peakoc", "peakoc");
  for (int k = 11; k <= 12; ++k) S.console(k);
  put(S.data / "run.dat", "");
  S.answers = {(S.data / "run.dat").string(), (S.data / "det.cal").string()};
  run_progr(S.p, S.s, 1, S.io);
  S.answers = {(S.data / "run.dat").string()};
  run_progr(S.p, S.s, 2, S.io);
  ASSERT_EQ(S.starts.size(), 2u);
  EXPECT_TRUE(S.waits[0]);
  EXPECT_TRUE(S.waits[1]);
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0], std::make_tuple((S.data / "run.uxd").string(), 9, true));
  EXPECT_EQ(loaded[1], std::make_tuple((S.data / "run.txt").string(), 2, false));
}

// The detector utilities: the summing one is first told the loaded file in
// py8_mpd.tmp of the program folder; both are waited for, then the file
// named in sum_dat.tmp is plotted (format 7 for the summing one, the code
// of the second line for the adding one); without sum_dat.tmp the file
// error is said and nothing is loaded.
TEST_F(Programs, DetectorUtilitiesPlotTheirResult) {
  struct Case {
    const char* program;
    const char* sum_dat;  // nullptr: no file
    std::string loaded;
    int format;
  };
  for (const Case& c : {Case{"detsum", "/scans/summed.dat\n", "/scans/summed.dat", 7},
                        Case{"detadd", "added.xy\n  2\n", "added.xy", 2}, Case{"detadd", "added.xy\n", "", 0},
                        Case{"detsum", nullptr, "", 0}}) {
    SCOPED_TRACE(std::string(c.program) + " " + (c.sum_dat ? c.sum_dat : "none"));
    Session S(dir_);
    const fs::path suite = dir_ / "suite";
    fs::remove_all(suite);
    fs::create_directories(suite);
    S.p.state.dirs.program_dir = suite.string() + "/";
    S.p.state.dirs.program_dir_set = true;
    S.p.state.selection.nb_patterns = 1;
    S.p.readers.data_file_name = (S.data / "scan.dat").string();
    if (c.sum_dat) put(suite / "sum_dat.tmp", c.sum_dat);
    std::vector<std::pair<std::string, int>> loaded;
    S.io.load_result = [&](curvidex_params&, const std::string& f, int format, bool) { loaded.emplace_back(f, format); };
    S.user_program(1, "Detector", c.program);
    run_progr(S.p, S.s, 1, S.io);
    ASSERT_EQ(S.starts.size(), 1u);
    EXPECT_TRUE(S.waits[0]);
    const bool summing = std::string(c.program) == "detsum";
    EXPECT_EQ(fs::exists(suite / "py8_mpd.tmp"), summing);
    if (summing) {
      EXPECT_EQ(korv::test::read_lines((suite / "py8_mpd.tmp").string()),
                std::vector<std::string>{(S.data / "scan.dat").string()});
    }
    if (c.loaded.empty()) {
      EXPECT_TRUE(loaded.empty());
      EXPECT_TRUE(S.saw("! Problem !"));
      EXPECT_FALSE(S.p.state.command.read_ok);
    } else {
      EXPECT_EQ(loaded, (std::vector<std::pair<std::string, int>>{{c.loaded, c.format}}));
    }
  }
}

// EXPO: its sirware.cfg gets the data folder in its second line, rewritten in place.
TEST_F(Programs, ExpoConfigurationRewritten) {
  Session S(dir_);
  const fs::path expo = dir_ / "expo";
  fs::create_directories(expo);
  put_program(expo / "expo");
  put(expo / "sirware.cfg", "first\nold folder\nold.in\nold.out\nlast\n");
  S.user_program(2, "Expo", (expo / "expo").string());
  run_progr(S.p, S.s, 2, S.io);
  EXPECT_FALSE(fs::exists(expo / "sirware.cfg.bak"));  // rewritten in place
  EXPECT_EQ(korv::test::read_file((expo / "sirware.cfg").string()),
            "first\n" + S.data.string() + "/\nexpo.in\nexpo.out\nlast\n");
  ASSERT_EQ(S.starts.size(), 1u);
  EXPECT_EQ(S.starts[0][0], (expo / "expo").string());
}

// A bare "expo" (or "expo2004") command rewrites the configuration file of
// the current folder, with the data folder, and starts nothing.
TEST_F(Programs, BareExpoConfiguresTheCurrentFolder) {
  const struct {
    const char* command;
    const char* cfg;
    std::string before, after;
  } cases[] = {{"expo", "sirware.cfg", "first\nold folder\nold.in\nold.out\nlast\n", "first\n@\nexpo.in\nexpo.out\nlast\n"},
               {"expo2004", "expo2004.cfg", "a\nb\nc\nold folder\ne\n", "a\nb\nc\n@\ne\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    Session S(dir_);
    put(fs::current_path() / c.cfg, c.before);
    S.user_program(1, "Expo", c.command);
    run_progr(S.p, S.s, 1, S.io);
    std::string want = c.after;
    want.replace(want.find('@'), 1, S.data.string() + "/");
    EXPECT_EQ(korv::test::read_file((fs::current_path() / c.cfg).string()), want);
    EXPECT_TRUE(S.starts.empty());
  }
}

// EXPO starts "expo" (or "expo2004") from its own folder without waiting
// and without argument dialogs, even as a console program; a command that
// is no path from the root starts nothing.
TEST_F(Programs, ExpoStartsFromItsOwnFolder) {
  const fs::path expo = dir_ / "expo";
  fs::create_directories(expo);
  for (const char* n : {"expo", "expo2004"}) put_program(expo / n);
  struct Case {
    std::string command, started;
  };
  for (const Case& c : {Case{(expo / "expo").string(), (expo / "expo").string()},
                        Case{(expo / "expo2004").string(), (expo / "expo2004").string()},
                        Case{"expo/expo", ""}}) {
    SCOPED_TRACE(c.command);
    Session S(dir_);
    S.user_program(1, "Expo", c.command);
    S.console(11);
    S.answers = {(S.data / "run.dat").string()};
    run_progr(S.p, S.s, 1, S.io);
    EXPECT_EQ(S.answers.size(), 1u);  // no argument asked
    if (c.started.empty()) {
      EXPECT_TRUE(S.starts.empty());
      continue;
    }
    ASSERT_EQ(S.starts.size(), 1u);
    EXPECT_EQ(S.starts[0], std::vector<std::string>{c.started});
    EXPECT_FALSE(S.waits[0]);
    ASSERT_EQ(S.start_folders.size(), 1u);
    EXPECT_EQ(fs::path(S.start_folders[0]).lexically_normal(), fs::path(expo.string() + "/").lexically_normal());
  }
}

// A refinement program as a console user program: waited for, and the
// profile named after its first argument plotted.
// The profile is job1.PRF for the argument job1.pcr, in whichever case
// the folder spells it.
TEST_F(Programs, RefinementUserProgramPlotsItsProfile) {
  for (const char* profile : {"job1.prf", "job1.PRF"}) {
    SCOPED_TRACE(profile);
    Session S(dir_ / profile);
    S.user_program(3, "Pv2k", "pv2k");
    S.p.store.pravelin_progr(3) = 1;
    S.console(13);
    fs::copy_file(std::string(PRF_TESTDATA_DIR) + "/lamno3.prf", S.data / profile);
    S.answers = {(S.data / "job1.pcr").string()};
    run_progr(S.p, S.s, 3, S.io);
    ASSERT_EQ(S.starts.size(), 1u);
    EXPECT_TRUE(S.waits[0]);
    EXPECT_TRUE(S.p.state.command.read_ok);
    EXPECT_EQ(S.p.store.nombre_de_points(1), 3296);
  }
}

// A start that fails is named by its command line: the program in double
// quotes with its arguments (a fixed program's file in quotes too), a
// picked file in quotes, a command file after "curvidex ", EXPO by its
// path.
TEST_F(Programs, FailedStartsNameTheirCommandLines) {
  const fs::path expo = dir_ / "expo";
  fs::create_directories(expo);
  put_program(expo / "expo");
  const struct {
    const char* what;
    std::function<void(Session&)> run;
    std::function<std::string(const Session&)> line;
  } cases[] = {
      {"user program with its argument",
       [](Session& S) {
         S.user_program(1, "Tool", "tool");
         S.p.store.nb_dos_arg(11) = 1;
         S.answers = {(S.data / "run.dat").string()};
         run_progr(S.p, S.s, 1, S.io);
       },
       [](const Session& S) {
         std::string l = "\"" + S.b("tool") + "\"";
         for (size_t i = 1; i < S.starts[0].size(); ++i) l += " " + S.starts[0][i];
         return l;
       }},
      {"fixed program on its file",
       [](Session& S) {
         put(S.data / "pbso4.dic", "x\n");
         S.answers = {(S.data / "pbso4.dic").string()};
         calcul_dicvol(S.p, S.s, S.io);
       },
       [](const Session& S) { return "\"" + S.b("dicvol06") + "\" \"" + (S.data / "pbso4.dic").string() + "\""; }},
      {"picked program",
       [](Session& S) {
         put(S.data / "prog", "");
         S.answers = {(S.data / "prog").string()};
         select_exe_file_to_run(S.p, "exe", S.io);
       },
       [](const Session& S) { return "\"" + (S.data / "prog").string() + "\""; }},
      {"picked command file",
       [](Session& S) {
         put(S.data / "a.cmd", "FILE x\n");
         S.answers = {(S.data / "a.cmd").string()};
         select_exe_file_to_run(S.p, "cmd", S.io);
       },
       [](const Session& S) { return "curvidex \"" + (S.data / "a.cmd").string() + "\""; }},
      {"EXPO",
       [&expo](Session& S) {
         S.user_program(1, "Expo", (expo / "expo").string());
         run_progr(S.p, S.s, 1, S.io);
       },
       [&expo](const Session&) { return (expo / "expo").string(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session S(dir_);
    S.starts_fail();
    c.run(S);
    ASSERT_EQ(S.starts.size(), 1u);
    EXPECT_EQ(S.boxes, (std::vector<std::string>{"Curvidex message: |Unable to spawn process: " + c.line(S)}));
  }
}

// Every start from these menus becomes the command REDO repeats, waiting
// for it.  A fixed program's is the program and its file, each in double
// quotes (a console one's arguments not kept); a user program's is the
// program alone in double quotes, with its arguments only when no
// follow-up comes after it (the refinement program, the converters and
// the detector utilities repeat the bare program).  A console program is
// repeated in a terminal window of its own, as it was started.
TEST_F(Programs, EveryStartBecomesTheRedoCommand) {
  struct Case {
    const char* what;
    std::function<void(Session&)> run;
    std::function<std::string(const Session&)> redo;
    std::function<std::vector<std::string>(const Session&)> again;  // what REDO starts
    bool refinement;
  };
  const std::vector<Case> cases{
      {"DICVOL on its file", [](Session& S) {
         put(S.data / "pbso4.dic", "x\n");
         S.answers = {(S.data / "pbso4.dic").string()};
         calcul_dicvol(S.p, S.s, S.io);
       },
       [](const Session& S) { return "\"" + S.b("dicvol06") + "\" \"" + (S.data / "pbso4.dic").string() + "\""; },
       [](const Session& S) { return std::vector<std::string>{S.b("dicvol06"), (S.data / "pbso4.dic").string()}; }, false},
      {"a console DICVOL on its file and an argument", [](Session& S) {
         put(S.data / "pbso4.dic", "x\n");
         S.console(3);
         S.answers = {(S.data / "pbso4.dic").string(), (S.data / "opts.txt").string()};
         calcul_dicvol(S.p, S.s, S.io);
       },
       [](const Session& S) { return "\"" + S.b("dicvol06") + "\" \"" + (S.data / "pbso4.dic").string() + "\""; },
       [](const Session& S) { return std::vector<std::string>{"x-terminal-emulator", "-e", S.b("dicvol06"), (S.data / "pbso4.dic").string()}; }, false},
      {"the supercell program", [](Session& S) { calcul_supercell(S.p, S.s, S.io); },
       [](const Session& S) { return "\"" + S.b("supercel") + "\""; },
       [](const Session& S) { return std::vector<std::string>{S.b("supercel")}; }, false},
      {"a user program", [](Session& S) {
         S.user_program(1, "Myprog", "tool");
         run_progr(S.p, S.s, 1, S.io);
       },
       [](const Session& S) { return "\"" + S.b("tool") + "\""; },
       [](const Session& S) { return std::vector<std::string>{S.b("tool")}; }, false},
      {"a console user program on an argument", [](Session& S) {
         S.user_program(1, "Myprog", "tool");
         S.console(11);
         S.answers = {(S.data / "x.dat").string()};
         run_progr(S.p, S.s, 1, S.io);
       },
       [](const Session& S) { return "\"" + S.b("tool") + "\" x.dat"; },
       [](const Session& S) { return std::vector<std::string>{"x-terminal-emulator", "-e", S.b("tool"), "x.dat"}; }, false},
      {"the refinement program on its control file", [](Session& S) {
         S.user_program(1, "Pv2k", "pv2k");
         S.console(11);
         S.p.store.pravelin_progr(1) = 1;
         S.answers = {(S.data / "job1.pcr").string()};
         run_progr(S.p, S.s, 1, S.io);
       },
       [](const Session& S) { return "\"" + S.b("pv2k") + "\""; },
       [](const Session& S) { return std::vector<std::string>{"x-terminal-emulator", "-e", S.b("pv2k")}; }, true},
      {"the inel converter on its files", [](Session& S) {
         S.user_program(1, "INEL converter", "inel");
         S.console(11);
         S.answers = {(S.data / "run.dat").string(), (S.data / "det.cal").string()};
         run_progr(S.p, S.s, 1, S.io);
       },
       [](const Session& S) { return "\"" + S.b("inel") + "\""; },
       [](const Session& S) { return std::vector<std::string>{"x-terminal-emulator", "-e", S.b("inel")}; }, false},
      {"a picked script", [](Session& S) {
         put(S.data / "go.sh", "echo\n");
         S.answers = {(S.data / "go.sh").string()};
         select_exe_file_to_run(S.p, "bat", S.io);
       },
       [](const Session& S) { return "\"/bin/sh\" " + (S.data / "go.sh").string(); },
       [](const Session& S) { return std::vector<std::string>{"/bin/sh", (S.data / "go.sh").string()}; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session S(dir_ / c.what);
    S.p.state.command.redo_command = "\"pv2k\" old";
    c.run(S);
    ASSERT_EQ(S.starts.size(), 1u);
    EXPECT_EQ(S.p.state.command.redo_command, c.redo(S));
    EXPECT_EQ(S.p.state.command.redo_after_refinement, c.refinement);
    // REDO starts it once more, waiting for it.
    redo_command(S.p, S.s, S.io);
    ASSERT_GE(S.starts.size(), 2u);
    EXPECT_EQ(S.starts[1], c.again(S));
    EXPECT_TRUE(S.waits[1]);
  }
}

// A console program runs in a terminal window of its own: the terminal, -e,
// then the program and its arguments, each an argument of its own, in the
// folder of the last file chosen; a Windows program is started directly.
TEST_F(Programs, ConsoleProgramsStartInATerminalOfTheirOwn) {
  struct Case {
    const char* what;
    const char* version;
    bool console;
  };
  for (const Case& c : {Case{"console", "DOS version (1)", true}, Case{"windows", "Windows version (1)", false}}) {
    SCOPED_TRACE(c.what);
    Session S(dir_ / c.what);
    const fs::path sub = S.data / "sub dir";
    fs::create_directories(sub);
    put(S.data / "x y.dic", "x\n");
    S.p.store.version(3) = c.version;
    S.p.store.nb_dos_arg(3) = 1;
    S.user_program(1, "Myprog", "tool");
    S.p.store.version(11) = c.version;
    S.p.store.nb_dos_arg(11) = 1;
    S.answers = {(S.data / "x y.dic").string(), (sub / "a b.dat").string(), (sub / "c.dat").string()};
    calcul_dicvol(S.p, S.s, S.io);
    run_progr(S.p, S.s, 1, S.io);
    std::vector<std::string> dicvol{S.b("dicvol06"), (S.data / "x y.dic").string()};
    std::vector<std::string> tool{S.b("tool")};
    if (c.console) {
      dicvol.push_back("a b.dat");
      tool.push_back("c.dat");
      dicvol.insert(dicvol.begin(), {"x-terminal-emulator", "-e"});
      tool.insert(tool.begin(), {"x-terminal-emulator", "-e"});
    }
    ASSERT_EQ(S.starts.size(), 2u);
    EXPECT_EQ(S.starts[0], dicvol);
    // (a Windows user program is asked for its arguments too)
    if (c.console)
      EXPECT_EQ(S.starts[1], tool);
    else
      EXPECT_EQ(S.starts[1].front(), tool.front());
    ASSERT_EQ(S.start_folders.size(), 2u);
    if (c.console) {
      EXPECT_TRUE(fs::equivalent(S.start_folders[0], sub));
      EXPECT_TRUE(fs::equivalent(S.start_folders[1], sub));
    }
  }
}

TEST_F(Programs, PickedFiles) {
  Session S(dir_);
  put(S.data / "a.cmd", "FILE x\n");
  put(S.data / "go.sh", "echo\n");
  S.answers = {(S.data / "a.cmd").string(), (S.data / "go.sh").string(), (S.data / "absent").string()};
  select_exe_file_to_run(S.p, "cmd", S.io);
  select_exe_file_to_run(S.p, "bat", S.io);
  select_exe_file_to_run(S.p, "exe", S.io);
  ASSERT_EQ(S.starts.size(), 2u);
  EXPECT_EQ(S.starts[0], (std::vector<std::string>{S.b("curvidex"), (S.data / "a.cmd").string()}));
  EXPECT_EQ(S.starts[1], (std::vector<std::string>{"/bin/sh", (S.data / "go.sh").string()}));
}

}  // namespace curvidex_programs_test
