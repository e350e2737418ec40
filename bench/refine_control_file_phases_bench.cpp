// Reading and writing a control file of 16 phases with 830 atoms in all,
// each phase contributing to 80 patterns (the run arrays are not created).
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
constexpr int phases = 16;
constexpr int atoms = 830;

std::string make_job(const std::filesystem::path& dir) {
  std::string t = "Benchmark job of 16 phases and 80 patterns\nNPATT " + std::to_string(patterns);
  for (int p = 1; p <= patterns; ++p) t += " 1";
  t += "\nW_PAT";
  for (int p = 1; p <= patterns; ++p) t += " 1.0";
  t += "\n!Nph Dum Ias Nre Cry Opt Aut\n  16   0   0   0   0   0   0\n";
  for (int p = 1; p <= patterns; ++p) t += io::fmt("(14I4)", 0, 7, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0) + "\n";
  for (int p = 1; p <= patterns; ++p) {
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
  for (int p = 1; p <= patterns; ++p) t += "   10.0000  100.0000  0.00\n  100.0000   90.0000  0.00\n";
  t += "       0    !Number of refined parameters\n";
  for (int p = 1; p <= patterns; ++p) t += "  0.01000   11.0  0.00000    0.0  0.00000    0.0 1.540560    0.00   0\n";
  int left = atoms;
  for (int k = 1; k <= phases; ++k) {
    const int nat = left / (phases - k + 1);
    left -= nat;
    t += "Phase " + std::to_string(k) + "\n" + io::fmt("(7I4,F16.4,2I4)", nat, 0, 0, 0, 0, 0, 0, 100.0, 0, 0) + "\n";
    for (int p = 1; p <= patterns; ++p) t += " 1";
    t += "\n";
    for (int p = 1; p <= patterns; ++p) t += "   0   7    0      0      0\n  0.000  0.000  1.000  1.000  0.000  0.000  0.000\n";
    t += "P n m a\n";
    for (int i = 1; i <= nat; ++i) {
      t += io::fmt("(a,1x,a,2x,4f9.5,f10.5,3i4,i5)", "A" + std::to_string(i), "O", 0.001 * i, 0.25, 0.5, 0.5, 1.0, 0, 0,
                   0, 0) +
           "\n                 0.00     0.00     0.00     0.00      0.00\n";
    }
    for (int p = 1; p <= patterns; ++p) {
      t += "   0.5000       0.00000   0.00000   0.00000   0.00000   0.00000       0\n"
           "     0.00000     0.000     0.000     0.000     0.000     0.000\n"
           "   0.020000  -0.010000   0.005000   0.000000   0.040000   0.000000   0.000000    0\n"
           "      0.000      0.000      0.000      0.000      0.000      0.000      0.000\n"
           "   5.730000   7.670000   5.530000  90.000000  90.000000  90.000000\n"
           "     0.00000    0.00000    0.00000    0.00000    0.00000    0.00000\n"
           "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n"
           "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n";
    }
  }
  return t;
}

struct Setup {
  std::string text;
  Setup() {
    const auto dir = std::filesystem::temp_directory_path() / "refine_control_file_phases_bench";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    text = make_job(dir);
    korv::set_text(refine::Control_File_Code, "bench");
    refine::Control_File_Hooks = refine::Default_Pcr_Hooks();
    refine::Control_File_Hooks.Size_Run_Arrays = [] {};
    refine::Message_Sink = [](std::string_view) {};
  }
};

const Setup& setup() {
  static const Setup s;
  return s;
}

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
