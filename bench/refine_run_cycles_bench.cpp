// The bundled example end to end: LaMnO3 at 50 K (3296 points, a Pnma
// phase and its magnetic phase, 39 refined parameters, axial-divergence
// asymmetry at every angle): one cycle's profile with the normal equations,
// and the whole refinement from the start of the control file to
// convergence.  Then one full cycle of an X-ray plus neutron job (and a
// series of 300 cycles of it, to show a cost that grows from cycle to
// cycle), and one full cycle of the fluorapatite X-ray job as a Rietveld
// and as a profile-matching fit.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_lsq_cycles.h"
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

// A job of the run's test data in a scratch directory of its own (of this
// process: runs side by side must not write each other's files): the
// control file (code) read by the run's reader, the job kept as read.
void enter_scratch(fs::path& home, const char* name) {
  home = fs::current_path();
  const fs::path dir = fs::temp_directory_path() / (std::string(name) + "_" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::current_path(dir);
}
bool read_scratch_job(const char* code, refine::Job_Model_Type& saved) {
  korv::set_text(refine::Control_File_Code, code);
  refine::Message_Sink = [](std::string_view) {};
  (void)refine::Refinement_Run_Stages();
  refine::Open_File_By_Code(1, 1, 1);
  refine::Read_Control_File();
  io::close_unit(1);
  saved = refine::Job;
  return refine::Job.Patterns.size() > 0;
}
// The job as read, set up afresh, listings to files of the scratch
// directory, as a run writes them (a memory unit that grows through a
// thousand cycles would time its own reallocation).
void set_up_scratch_job(const refine::Job_Model_Type& saved) {
  refine::Job = saved;
  for (int u : {7, 8}) {
    io::close_unit(u);
    io::open_unit(u, "listing" + std::to_string(u) + ".txt", {io::FileStatus::Replace, io::FileAction::Write});
  }
  refine::Run_Setup();
}
void leave_scratch(const fs::path& home) {
  for (int u : {7, 8}) io::close_unit(u, true);
  refine::Message_Sink = nullptr;
  const fs::path dir = fs::current_path();
  fs::current_path(home);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

struct Example {
  fs::path home;
  refine::Job_Model_Type saved;
  bool ok = false;
  Example() {
    enter_scratch(home, "korv_run_cycles_bench");
    std::ofstream("lamno3.pcr") << read(std::string(KORV_EXAMPLE_DIR) + "/lamno3.pcr");
    std::ofstream("lamno3.dat", std::ios::binary) << read(std::string(KORV_EXAMPLE_DIR) + "/LaMnO3_50k.gsas");
    ok = read_scratch_job("lamno3", saved) && refine::Job.Patterns(1).Ins != 0;
  }
  void set_up() { set_up_scratch_job(saved); }
  ~Example() { leave_scratch(home); }
};

void BM_ExampleOneCycleProfile(benchmark::State& state) {
  Example ex;
  if (!ex.ok) {
    state.SkipWithError("example not read");
    return;
  }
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
  if (!ex.ok) {
    state.SkipWithError("example not read");
    return;
  }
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

// A full cycle of an X-ray plus neutron job: LaMnO3 on BT1 (3296 points)
// and fluorapatite with Cu K-alpha1,2 (5753 points), 9049 points, 11 atoms,
// 40 refined parameters (zero, backgrounds, scales, cells, widths, the free
// coordinates and Biso of LaMnO3 with the betas of Mn, two coordinates of
// fluorapatite): profile, structure
// factors, derivatives, normal matrix, solution and shifts, one cycle of the
// run's own driver.
struct Two_Pattern_Job {
  fs::path home;
  refine::Job_Model_Type saved;
  bool ok = false;
  static void replace(std::string& text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  explicit Two_Pattern_Job(bool opt = true) {
    enter_scratch(home, "korv_run_cycles_bench_two");
    const std::string data = KORV_RUN_TESTDATA_DIR;
    std::string pcr = read(data + "/setup_two_patterns.pcr");
    if (!opt) replace(pcr, "   2   0   0   0   0   1   1", "   2   0   0   0   0   0   1");
    const std::string none = "                  0.00     0.00     0.00     0.00      0.00";
    for (const char* codes : {"                151.00     0.00   161.00   171.00      0.00",  // La1 x z B
                              "                  0.00     0.00     0.00   351.00      0.00",  // Mn2: its betas
                              "                181.00     0.00   191.00   201.00      0.00",  // O3 x z B
                              "                211.00   221.00   231.00   241.00      0.00",  // O4 x y z B
                              "                  0.00     0.00   251.00     0.00      0.00",  // Ca1 z
                              "                261.00     0.00     0.00     0.00      0.00"})  // Ca2 x
      replace(pcr, none, codes);
    const std::string widths = "      0.000      0.000      0.000      0.000      0.000      0.000      0.000";
    replace(pcr, widths, "    271.000    281.000    291.000      0.000    301.000      0.000      0.000");
    replace(pcr, widths, "    311.000    321.000    331.000      0.000    341.000      0.000      0.000");
    // the anisotropic Mn2 (N_t -2): its betas from the code of B, 35-40
    replace(pcr, "      14    !Number of refined", "      40    !Number of refined");
    std::ofstream("two.pcr") << pcr;
    std::ofstream("lamno3.dat", std::ios::binary) << read(data + "/LaMnO3_50k.gsas");
    std::ofstream("fap.dat", std::ios::binary) << read(data + "/FAP.XRA");
    ok = read_scratch_job("two", saved) && refine::Job.Patterns.size() == 2 && refine::Job.Options.Opt == opt;
  }
  void set_up() { set_up_scratch_job(saved); }
  ~Two_Pattern_Job() { leave_scratch(home); }
};

// One cycle of the run's own driver per iteration, the job set up afresh
// before each (outside the timing): every iteration times the first cycle
// of the same job.  Cycles run on and on from one set-up would converge
// within a few cycles, and each converged cycle adds the converged pass (a
// second evaluation of every pattern) to the one timed.
template <class Job>
void time_full_cycles(benchmark::State& state, Job& job) {
  refine::LSQ_Options o;
  const refine::LSQ_Hooks hooks = refine::Refinement_LSQ_Hooks();
  for (auto _ : state) {
    state.PauseTiming();
    job.set_up();
    refine::Prepare_Refinement_Cycles();
    o = refine::Refinement_LSQ_Options();
    o.NCY = 1;
    state.ResumeTiming();
    refine::LSQ_State st;
    int abnormal = 0;
    benchmark::DoNotOptimize(refine::LSQ_Cycles(abnormal, o, hooks, st));
  }
}

void full_cycle_xray_neutron(benchmark::State& state, bool opt) {
  Two_Pattern_Job job(opt);
  if (!job.ok) {
    state.SkipWithError("two-pattern job not read");
    return;
  }
  time_full_cycles(state, job);
  int nref = 0;
  for (int p = 1; p <= 2; ++p)
    for (int j = 1; j <= 2; ++j) nref += refine::Job.Patterns(p).Phase(j).Phase_Ref_Count;
  state.counters["points"] = refine::Job.Patterns(1).NPTS + refine::Job.Patterns(2).NPTS;
  state.counters["reflections"] = nref;
  state.counters["params"] = refine::Run_Arrays.Param.N_Refined;
}
void BM_FullCycleXrayNeutron(benchmark::State& state) { full_cycle_xray_neutron(state, true); }
BENCHMARK(BM_FullCycleXrayNeutron)->Unit(benchmark::kMillisecond);

// A long series: 300 cycles of the run's driver on one job set up once,
// each cycle timed.  The job converges within about ten cycles, the shifts
// then all but zero; the converged pass is left out (no sums hook), so
// that every cycle does the same work and a state of the job that grew
// from cycle to cycle (lists, arrays, windows) would show as a cycle 300
// slower than cycle 3.  Counters: the least of cycles 1 to 5 and of cycles
// 296 to 300, in ms, and their ratio, of the wall time and of the process's
// CPU time (on a machine busy with other work a cycle's wall time varies
// by twice as the system shares its core, and its CPU time by half with
// the work on the core's other hardware thread: the least of a few is the
// cycle's own cost).
double cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return 1.0e3 * static_cast<double>(ts.tv_sec) + 1.0e-6 * static_cast<double>(ts.tv_nsec);
}
void BM_FullCycleXrayNeutronSeries(benchmark::State& state) {
  Two_Pattern_Job job(true);
  if (!job.ok) {
    state.SkipWithError("two-pattern job not read");
    return;
  }
  constexpr int cycles = 300;
  std::vector<double> ms(cycles), cpu(cycles);
  auto least = [](const std::vector<double>& of, int from, int to) {  // cycles from .. to
    return *std::min_element(of.begin() + (from - 1), of.begin() + to);
  };
  for (auto _ : state) {
    state.PauseTiming();
    job.set_up();
    refine::Prepare_Refinement_Cycles();
    refine::LSQ_Options o = refine::Refinement_LSQ_Options();
    o.NCY = 1;
    refine::LSQ_Hooks hooks = refine::Refinement_LSQ_Hooks();
    hooks.sums = nullptr;
    state.ResumeTiming();
    for (int c = 0; c < cycles; ++c) {
      const auto t0 = std::chrono::steady_clock::now();
      const double c0 = cpu_ms();
      refine::LSQ_State st;
      int abnormal = 0;
      benchmark::DoNotOptimize(refine::LSQ_Cycles(abnormal, o, hooks, st));
      ms[static_cast<size_t>(c)] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      cpu[static_cast<size_t>(c)] = cpu_ms() - c0;
    }
  }
  const double first = least(ms, 1, 5), last = least(ms, cycles - 4, cycles);
  const double first_cpu = least(cpu, 1, 5), last_cpu = least(cpu, cycles - 4, cycles);
  state.counters["cycle3_ms"] = first;
  state.counters["cycle300_ms"] = last;
  state.counters["ratio"] = last / first;
  state.counters["cycle3_cpu_ms"] = first_cpu;
  state.counters["cycle300_cpu_ms"] = last_cpu;
  state.counters["cpu_ratio"] = last_cpu / first_cpu;
}
BENCHMARK(BM_FullCycleXrayNeutronSeries)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same job without the optimisations for routine tasks (Opt 0): the
// phase R-factors listed at every cycle, the profile of every pattern
// whose phases all have Npr 7 on the lean routines all the same.
void BM_FullCycleXrayNeutronNoOpt(benchmark::State& state) { full_cycle_xray_neutron(state, false); }
BENCHMARK(BM_FullCycleXrayNeutronNoOpt)->Unit(benchmark::kMillisecond);

// Fluorapatite with Cu K-alpha1,2 (5753 points, P 6_3/m): one full cycle
// (profile, normal matrix, solution, shifts, the phase's R-factors) as a
// Rietveld fit (Jbt 0: scale, zero, background, cell, two widths) and as
// profile matching (Jbt 2, the scale fixed: the apportioned intensities of
// every reflection carry the fit).
struct Fluorapatite_Job {
  fs::path home;
  refine::Job_Model_Type saved;
  bool ok = false;
  explicit Fluorapatite_Job(int jbt) {
    enter_scratch(home, "korv_run_cycles_bench_fap");
    const std::string data = KORV_RUN_TESTDATA_DIR;
    std::string pcr = read(data + "/fluorapatite_first.pcr");
    if (jbt == 2) {
      Two_Pattern_Job::replace(pcr, "   7   0   0 0.0 0.0 1.0   0   0", "   7   0   0 0.0 0.0 1.0   2   0");
      Two_Pattern_Job::replace(pcr, "      10    !Number of refined", "       9    !Number of refined");
      Two_Pattern_Job::replace(pcr, "    11.00000     0.000", "     0.00000     0.000");
    }
    std::ofstream("fap.pcr") << pcr;
    std::ofstream("fap.dat", std::ios::binary) << read(data + "/FAP.XRA");
    // the data file as the command line gives it
    if (refine::Job.Patterns.size() < 1) refine::Create_Job_Model(refine::Job, 1, 1, 0);
    korv::set_text(refine::Job.Patterns(1).Data_File_Name, "fap");
    korv::set_text(refine::Job.Patterns(1).Data_File_Ext, ".dat");
    ok = read_scratch_job("fap", saved) && refine::Job.Phases(1).Jbt == jbt;
  }
  void set_up() { set_up_scratch_job(saved); }
  ~Fluorapatite_Job() { leave_scratch(home); }
};

void BM_FluorapatiteFullCycle(benchmark::State& state) {
  const int jbt = static_cast<int>(state.range(0));
  Fluorapatite_Job job(jbt);
  if (!job.ok) {
    state.SkipWithError("fluorapatite job not read");
    return;
  }
  time_full_cycles(state, job);
  state.counters["points"] = refine::Job.Patterns(1).NPTS;
  state.counters["reflections"] = refine::Job.Patterns(1).Phase(1).Phase_Ref_Count;
  state.counters["params"] = refine::Run_Arrays.Param.N_Refined;
}
BENCHMARK(BM_FluorapatiteFullCycle)->Arg(0)->Arg(2)->ArgName("Jbt")->Unit(benchmark::kMillisecond);

}  // namespace
