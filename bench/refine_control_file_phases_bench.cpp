// Reading and writing a control file of 16 phases with 830 atoms in all,
// each phase contributing to 80 patterns (the run arrays are not created).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "korv_io_format.h"
#include "refine_bench_job.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "refine_control_file.h"
#include "refine_file_codes.h"
#include "refine_shell_state.h"

namespace {

namespace io = korv::io;
// 80 patterns times 16 phases make 1,280 phase and pattern pairs. 830 is not a multiple of 16 (16
// x 51 = 816, 14 left over), so the phases cannot all have the same number of atoms.
constexpr int patterns = 80;
constexpr int phases = 16;
constexpr int atoms = 830;

struct Setup {
  std::string text;
  Setup() {
    const auto dir = std::filesystem::temp_directory_path() / "refine_control_file_phases_bench";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    // Called once dir exists and is the current directory; the three sizes are passed in from the
    // constants above.
    text = Benchmark_Job(dir, patterns, phases, atoms);
    korv::set_text(refine::Control_File_Code, "bench");
    refine::Control_File_Hooks = refine::Default_Pcr_Hooks();
    // Has to follow the assignment of the defaults, which would overwrite it. The hooks for the
    // phase body stay as they are, so the phases are really read and written.
    refine::Control_File_Hooks.Size_Run_Arrays = [] {};
    refine::Message_Sink = [](std::string_view) {};
  }
};

const Setup& setup() {
  static const Setup s;
  return s;
}

// Opens and closes unit 1 around the read, so the function can be called any number of times on
// the same text.
void read_once(const std::string& text) {
  io::open_unit_text(1, text);
  refine::Read_Control_File();
  io::close_unit(1);
  refine::Pcr_Stub_Calls.clear();
}

void BM_Read16Phases830Atoms80Patterns(benchmark::State& state) {
  const std::string& text = setup().text;
  for (auto _ : state) {
    read_once(text);
    if (korv::FindFMT_Error_Code != 0) state.SkipWithError("read failed");
  }
}
BENCHMARK(BM_Read16Phases830Atoms80Patterns)->Unit(benchmark::kMillisecond);

void BM_Write16Phases830Atoms80Patterns(benchmark::State& state) {
  // Fills the model once, untimed. If this fails, the loop below has no iterations.
  read_once(setup().text);
  if (korv::FindFMT_Error_Code != 0) state.SkipWithError("read failed");
  size_t lines = 0;
  for (auto _ : state) {
    auto out = refine::Control_File_Lines();
    lines = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_Write16Phases830Atoms80Patterns)->Unit(benchmark::kMillisecond);

}  // namespace
