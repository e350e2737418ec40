// The run set-up of the LaMnO3 neutron powder job (3296 points, one Pnma
// phase) and of the two-pattern job with fluorapatite, and the hole check of the normal matrix on a job of 16 phases in
// 20 patterns with 500 refined parameters.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_control_file.h"
#include "refine_control_file_model_routines.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_job_model.h"
#include "refine_run_arrays.h"
#include "refine_run_setup.h"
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

// Reads the control file once, then sets the job up again and again from
// the model as read.
void run_setup_bench(benchmark::State& state, const char* pcr,
                     std::initializer_list<std::pair<const char*, const char*>> data) {
  const fs::path home = fs::current_path();
  const fs::path dir = fs::temp_directory_path() / "korv_run_setup_bench";
  fs::create_directories(dir);
  fs::current_path(dir);
  std::ofstream("job.pcr") << read(std::string(KORV_SETUP_DATA) + "/" + pcr);
  for (const auto& [name, from] : data)
    std::ofstream(name, std::ios::binary) << read(std::string(KORV_SETUP_DATA) + "/" + from);
  korv::set_text(refine::Control_File_Code, "job");
  refine::Message_Sink = [](std::string_view) {};
  refine::Install_Model_Routines();
  refine::Open_File_By_Code(1, 1, 1);
  refine::Read_Control_File();
  io::close_unit(1);
  if (refine::Job.Patterns.size() == 0 || refine::Job.Patterns(1).Ins == 0) state.SkipWithError("job not read");
  const refine::Job_Model_Type saved = refine::Job;
  io::open_unit_memory(7);
  io::open_unit_memory(8);
  for (auto _ : state) {
    state.PauseTiming();
    refine::Job = saved;
    io::close_unit(7);
    io::open_unit_memory(7);
    io::close_unit(8);
    io::open_unit_memory(8);
    state.ResumeTiming();
    refine::Run_Setup(refine::Setup_Hooks{});
    benchmark::DoNotOptimize(refine::Job.Patterns(1).NPTS);
  }
  for (int u : {7, 8}) io::close_unit(u);
  refine::Message_Sink = nullptr;
  fs::current_path(home);
}

void BM_RunSetupLaMnO3(benchmark::State& state) {
  run_setup_bench(state, "setup_lamno3.pcr", {{"job.dat", "LaMnO3_50k.gsas"}});
}
BENCHMARK(BM_RunSetupLaMnO3)->Unit(benchmark::kMillisecond);

void BM_RunSetupTwoPatterns(benchmark::State& state) {
  run_setup_bench(state, "setup_two_patterns.pcr", {{"lamno3.dat", "LaMnO3_50k.gsas"}, {"fap.dat", "FAP.XRA"}});
}
BENCHMARK(BM_RunSetupTwoPatterns)->Unit(benchmark::kMillisecond);

void BM_HoleCheck(benchmark::State& state) {
  constexpr int patterns = 20, phases = 16, atoms = 16 * 10, params = 500;
  refine::Job = refine::Job_Model_Type{};
  refine::Create_Job_Model(refine::Job, patterns, phases, atoms);
  refine::Run_Dimensions.NPATT = patterns;
  refine::Job.Options.Nph = phases;
  for (int ph = 1; ph <= phases; ++ph) refine::Job.Phases(ph).Nat = 10;
  // Parameters spread over the job, the last ones in the last atoms.
  int k = 1;
  for (int p = 1; p <= patterns && k <= params; ++p)
    for (int ph = 1; ph <= phases && k <= params; ++ph) refine::Job.Patterns(p).Phase(ph).Params.Numbers(1) = k++;
  for (int a = atoms; a >= 1 && k <= params; --a) refine::Job.Atoms(a).Numbers(1) = k++;
  for (int p = patterns; p >= 1 && k <= params; --p) refine::Job.Patterns(p).Pattern_Numbers(2) = k++;
  refine::Run_Arrays.Param.N_Refined = params;
  for (auto _ : state) {
    refine::Check_Normal_Matrix_Holes();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_HoleCheck)->Unit(benchmark::kMicrosecond);

}  // namespace
