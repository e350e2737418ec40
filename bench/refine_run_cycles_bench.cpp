// The bundled example end to end: LaMnO3 at 50 K (3296 points, one Pnma
// phase, 26 refined parameters, axial-divergence asymmetry at every angle):
// one cycle's profile with the normal equations, and the whole refinement
// from the start of the control file to convergence.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_control_file.h"
#include "refine_file_codes.h"
#include "refine_job_model.h"
#include "refine_run_arrays.h"
#include "refine_run_cycles.h"
#include "refine_run_setup.h"
#include "refine_run_stages.h"
#include "refine_shell_state.h"

namespace {

namespace io = korv::io;
namespace fs = std::filesystem;

std::string read(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

struct Example {
  fs::path home;
  refine::Job_Model_Type saved;
  bool ok = false;
  Example() {
    home = fs::current_path();
    const fs::path dir = fs::temp_directory_path() / "korv_run_cycles_bench";
    fs::create_directories(dir);
    fs::current_path(dir);
    std::ofstream("lamno3.pcr") << read(std::string(KORV_EXAMPLE_DIR) + "/lamno3.pcr");
    std::ofstream("lamno3.dat", std::ios::binary) << read(std::string(KORV_EXAMPLE_DIR) + "/LaMnO3_50k.gsas");
    korv::set_text(refine::Control_File_Code, "lamno3");
    refine::Message_Sink = [](std::string_view) {};
    (void)refine::Refinement_Run_Stages();
    refine::Open_File_By_Code(1, 1, 1);
    refine::Read_Control_File();
    io::close_unit(1);
    ok = refine::Job.Patterns.size() > 0 && refine::Job.Patterns(1).Ins != 0;
    saved = refine::Job;
  }
  // The job as read, set up afresh, listings to memory.
  void set_up() {
    refine::Job = saved;
    for (int u : {7, 8}) {
      io::close_unit(u);
      io::open_unit_memory(u);
    }
    refine::Run_Setup();
  }
  ~Example() {
    for (int u : {7, 8}) io::close_unit(u);
    refine::Message_Sink = nullptr;
    fs::current_path(home);
  }
};

void BM_ExampleOneCycleProfile(benchmark::State& state) {
  Example ex;
  if (!ex.ok) state.SkipWithError("example not read");
  ex.set_up();
  refine::Prepare_Refinement_Cycles();
  std::vector<refine::Pattern_Chi2_Sum> sums;
  refine::Compute_Powder_Patterns(1, 0, true, true, sums);
  for (auto _ : state) {
    refine::Compute_Powder_Patterns(1, 0, false, true, sums);
    benchmark::DoNotOptimize(sums[0].S);
  }
  state.counters["params"] = refine::Run_Arrays.Param.N_Refined;
}
BENCHMARK(BM_ExampleOneCycleProfile)->Unit(benchmark::kMillisecond);

void BM_ExampleRefinedToConvergence(benchmark::State& state) {
  Example ex;
  if (!ex.ok) state.SkipWithError("example not read");
  int cycles = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ex.set_up();
    state.ResumeTiming();
    int no_final = 0;
    refine::Refinement_LSQ_Cycles(no_final, refine::Job.Options.NCY);
    cycles = refine::Refinement_Last_Cycle;
  }
  state.counters["cycles"] = cycles;
}
BENCHMARK(BM_ExampleRefinedToConvergence)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
