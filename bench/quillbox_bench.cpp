// The editor on a job of 7 patterns and 16 phases with 830 atoms in all:
// loading the control file (with the model's routines and the run arrays),
// saving it edited (the writer's lines through a temporary file), and the
// test for an edited job that Exit, Close, New and Open make.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "korv_gui.h"
#include "korv_io_format.h"
#include "korv_text.h"
#include "quillbox_files.h"
#include "quillbox_main_window.h"
#include "quillbox_state.h"
#include "refine_job_model.h"

namespace {

namespace io = korv::io;
constexpr int patterns = 7;
constexpr int phases = 16;
constexpr int atoms = 830;

std::string make_job(const std::filesystem::path& dir) {
  std::string t = "Benchmark job of 16 phases and 7 patterns\nNPATT " + std::to_string(patterns);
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
  Setup() {
    const auto dir = std::filesystem::temp_directory_path() / "quillbox_bench";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    std::ofstream(dir / "bench.pcr") << make_job(dir);
    korv::gui::init_gui(korv::gui::recording_backend(""));
    quillbox::Install_Editor_Routines();
    quillbox::Editor_State.Job_Code = "bench";
  }
};

void setup() { static const Setup s; }

void BM_EditorLoad7Patterns16Phases830Atoms(benchmark::State& state) {
  setup();
  for (auto _ : state)
    if (!quillbox::Load_Control_File()) state.SkipWithError("load failed");
}
BENCHMARK(BM_EditorLoad7Patterns16Phases830Atoms)->Unit(benchmark::kMillisecond);

void BM_EditorSaveEdited7Patterns16Phases830Atoms(benchmark::State& state) {
  setup();
  if (!quillbox::Load_Control_File()) state.SkipWithError("load failed");
  int n = 0;
  for (auto _ : state) {
    korv::set_text(refine::Job.Options.Title, "Benchmark job, edit " + std::to_string(++n));
    if (!quillbox::Save_Control_File()) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_EditorSaveEdited7Patterns16Phases830Atoms)->Unit(benchmark::kMillisecond);

void BM_EditorSnapshotCheck7Patterns16Phases830Atoms(benchmark::State& state) {
  setup();
  if (!quillbox::Load_Control_File()) state.SkipWithError("load failed");
  // an edit in the last atom: the whole model is compared
  refine::Job.Atoms(refine::Job.Atoms.size()).Values(4) += 0.01f;
  for (auto _ : state) benchmark::DoNotOptimize(quillbox::Job_Edited());
}
BENCHMARK(BM_EditorSnapshotCheck7Patterns16Phases830Atoms)->Unit(benchmark::kMicrosecond);

}  // namespace
