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
#include "refine_bench_job.h"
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

struct Setup {
  Setup() {
    const auto dir = std::filesystem::temp_directory_path() / "quillbox_bench";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    std::ofstream(dir / "bench.pcr") << Benchmark_Job(dir, patterns, phases, atoms);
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
