// Reading and writing the global section of a control file of 80 patterns
// with 277 background points each (the run arrays are not created here).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "refine_control_file.h"
#include "refine_file_codes.h"
#include "refine_shell_state.h"

namespace {

namespace io = korv::io;
constexpr int patterns = 80;
constexpr int points = 277;

// The file as a text, with the data files it names created in dir.
std::string make_job(const std::filesystem::path& dir) {
  // NPATT and the loops below take the number of patterns from one constant, so what the header
  // announces and the lines that follow stay in step.
  std::string t = "Benchmark job of 80 patterns\nNPATT " + std::to_string(patterns);
  for (int p = 1; p <= patterns; ++p) t += " 1";
  t += "\nW_PAT";
  for (int p = 1; p <= patterns; ++p) t += " 1.0";
  t += "\n!Nph Dum Ias Nre Cry Opt Aut\n   1   0   0   0   0   0   0\n";
  // The third of the 14 numbers announces the background points and has to equal the number of
  // lines that the loop over points writes for the pattern.
  for (int p = 1; p <= patterns; ++p) t += io::fmt("(14I4)", 0, 7, points, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0) + "\n";
  for (int p = 1; p <= patterns; ++p) {
    // The names are relative, so they resolve only while dir is the current directory, which Setup
    // arranges before any read.
    const std::string name = "scan_" + std::to_string(p) + ".dat";
    std::ofstream(dir / name) << "0\n";
    t += name + "\n";
  }
  t += "   0   1   0   0   0   0\n";
  for (int p = 1; p <= patterns; ++p) t += io::fmt("(11I4)", 0, 0, 1, 0, 0, 0, 1, 10, 0, 0, 0) + "\n";
  for (int p = 1; p <= patterns; ++p)
    t += " 1.540560 1.544390  0.50000   50.000 12.0000  0.0000  0.0000   30.00    0.0000  0.0000\n";
  t += "  5  0.10  1.00  1.00  1.00  1.00\n";
  for (int p = 1; p <= patterns; ++p) t += "    10.0000   0.020000   110.0000   0.000   0.000\n";
  // This gives 80 x 277 = 22,160 lines. The positions run from 10.36 to 10 + 0.36 * 277 = 109.72,
  // inside the range of 10 to 110 written above, and 92 points of a pattern (i = 3, 6, ... 276)
  // end in 11.0 instead of 0.
  for (int p = 1; p <= patterns; ++p)
    for (int i = 1; i <= points; ++i)
      t += io::fmt("(2(1X,F14.4),F14.2)", 10.0 + 0.36 * i, 100.0 + 0.5 * i, i % 3 == 0 ? 11.0 : 0.0) + "\n";
  t += "       0    !Number of refined parameters\n";
  for (int p = 1; p <= patterns; ++p) t += "  0.01000   11.0  0.00000    0.0  0.00000    0.0 1.540560    0.00   0\n";
  return t;
}

struct Setup {
  std::string text;
  Setup() {
    const auto dir = std::filesystem::temp_directory_path() / "refine_control_file_bench";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    text = make_job(dir);
    korv::set_text(refine::Control_File_Code, "bench");
    // The defaults come first, because this assignment replaces the whole set of hooks and would
    // wipe out the empty ones put in below. The text announces one phase but has no lines for it,
    // so the body reader has to be a no-op.
    refine::Control_File_Hooks = refine::Default_Pcr_Hooks();
    refine::Control_File_Hooks.Size_Run_Arrays = [] {};
    // The global section alone: the phases have their own benchmark.
    refine::Control_File_Hooks.Read_Control_File_Body = [] {};
    refine::Control_File_Hooks.Write_Control_File_Body = [](std::vector<std::string>&) {};
    refine::Message_Sink = [](std::string_view) {};
  }
};

const Setup& setup() {
  // Built at the first call, which both benchmarks make ahead of their loops, so creating the
  // files is not timed.
  static const Setup s;
  return s;
}

void read_once(const std::string& text) {
  io::open_unit_text(1, text);
  refine::Read_Control_File();
  io::close_unit(1);
  refine::Pcr_Stub_Calls.clear();
}

void BM_ReadGlobalSection80x277(benchmark::State& state) {
  const std::string& text = setup().text;
  for (auto _ : state) {
    read_once(text);
    if (korv::FindFMT_Error_Code != 0) state.SkipWithError("read failed");
  }
}
BENCHMARK(BM_ReadGlobalSection80x277)->Unit(benchmark::kMillisecond);

void BM_WriteGlobalSection80x277(benchmark::State& state) {
  // One untimed read fills the state that the loop then turns into lines again and again.
  read_once(setup().text);
  size_t lines = 0;
  for (auto _ : state) {
    auto out = refine::Control_File_Lines();
    lines = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_WriteGlobalSection80x277)->Unit(benchmark::kMillisecond);

}  // namespace
