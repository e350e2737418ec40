// "Run Pravelin" for real: the console refinement program of this build on
// a copy of the bundled LaMnO3 example, waited for, and its profile file
// plotted.
#include <gtest/gtest.h>

#include <filesystem>

#include "curvidex_runs.h"
#include "curvidex_store.h"
#include "korv_test_files.h"

namespace curvidex_runs_program_test {

using namespace curvidex_classic;
namespace fs = std::filesystem;

TEST(RunsProgram, RunPravelinOnTheLaMnO3ExamplePlotsItsProfile) {
  const korv::test::Scratch_Dir dir("runs_program_lamno3");
  const fs::path job = dir.path / "job", home = dir.path / "home";
  fs::create_directories(job);
  fs::create_directories(home);
  // The last-job file an earlier run of the suite left.
  korv::test::write_file((home / ".pravelin_dir").string(), "\n\n");
  for (const char* f : {"lamno3.pcr", "LaMnO3_50k.gsas"})
    fs::copy_file(fs::path(EXAMPLES_DIR) / "lamno3" / f, job / f);
  curvidex_params p;
  Plot_Settings_Type s;
  p.dims = Store_Dimensions{15, 15000, 6000};
  ASSERT_EQ(allocate_arrays(p), "");
  Run_Io io;
  io.env = [home](const char* n) {
    const std::string k(n);
    return k == "HOME" || k == "PRAVELIN" ? home.string() : std::string();
  };
  init_param(p, io.env);
  s.pravelin_program = {PV2K_PATH, 1};
  p.store.version(1) = "Windows version";
  std::vector<std::string> boxes, dialogs;
  io.report.box = [&](const std::string& t, const std::string& x) { boxes.push_back(t + "|" + x); };
  io.choose_file = [&](const std::string& title, const std::string&, const std::string&, const std::string&) {
    dialogs.push_back(title);
    return (job / (dialogs.size() == 1 ? "lamno3.pcr" : "LaMnO3_50k.gsas")).string();
  };
  int exit_code = -1;
  io.start = [&](const std::vector<std::string>& args, const std::string& folder, bool wait) {
    // The child's HOME is the test's, so its own last-job file stays here.
    std::vector<std::string> a{"/usr/bin/env", "HOME=" + home.string()};
    a.insert(a.end(), args.begin(), args.end());
    korv::os::ProcessResult r = start_program(a, folder, wait, {});
    exit_code = r.exit_code;
    return r;
  };
  run_pravelin(p, s, io);
  EXPECT_EQ(dialogs, (std::vector<std::string>{"Select Pravelin input file", "Select Pravelin data file"}));
  EXPECT_EQ(exit_code, 0);
  ASSERT_TRUE(fs::exists(job / "lamno3.prf"));
  EXPECT_EQ(p.state.results.prf_file_name, (job / "lamno3.prf").string());
  ASSERT_TRUE(p.state.command.read_ok) << (boxes.empty() ? "" : boxes.front());
  EXPECT_EQ(p.state.selection.nb_patterns, 4);
  EXPECT_EQ(p.store.nombre_de_points(1), 3296);
  EXPECT_EQ(p.state.seq.nb_phases, 2);
  EXPECT_EQ(p.store.data_file_features(4).short_name, "Bragg_position");
  EXPECT_EQ(p.state.results.last_command,
            (std::vector<std::string>{PV2K_PATH, "lamno3", "LaMnO3_50k.gsas"}));
}

}  // namespace curvidex_runs_program_test
