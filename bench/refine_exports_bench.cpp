// Exports of the final output: 10^4 rewrites of the viewer file of a phase
// of 40 atoms (as the cycles rewrite it), the simple CIF and the Fourier
// template of the same phase, and its magnetic P1 expansion for
// k = (1/2, 1/2, 1/2) (every atom of the 2 x 2 x 2 cell).
#include <benchmark/benchmark.h>

#include <string>

#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_dimensions.h"
#include "refine_exports.h"
#include "refine_file_codes.h"
#include "refine_final_output.h"
#include "refine_job_model.h"
#include "refine_run_arrays.h"
#include "refine_shell_state.h"

namespace {

constexpr int Nat = 40;

// Creates the job shared by the four benchmarks, once. Later calls return at once and do not undo
// changes made to the job in between.
void set_up() {
  static bool ready = false;
  if (ready) return;
  using namespace refine;
  Run_Dimensions = Run_Dimensions_Type{};
  Run_Dimensions.NPATT = 1;
  Run_Dimensions.MaxPOINT = 16;
  Run_Dimensions.MaxREFLX = 16;
  Run_Dimensions.MaxPARAM = 4;
  Run_Dimensions.MaxOVERL = 4;
  Create_Job_Model(Job, 1, 1, Nat);
  Allocate_Run_Arrays(Job);
  Message_Sink = [](std::string_view) {};
  korv::set_text(Control_File_Code, "bench_exports");
  Job.Options.Nph = 1;
  Job.Patterns(1).Fou = 4;
  Refine_Phase_Type& ph = Job.Phases(1);
  ph.Nat = Nat;
  // The name, the cell line and the comments of the odd atoms hold viewer keywords as well as
  // plain text.
  korv::set_text(ph.Phase_Name, "Bench phase VIEW 1 0 0 BKG WHITE");
  korv::set_text(ph.Space_Group_Symbol, "F m -3 m");
  korv::set_text(ph.Cell_Info, "# DISPLAY MULTIPLE MULTCELL 2 2 2");
  korv::Set_SpaceGroup("F m -3 m", ph.SpG);
  korv::set_crystal_cell(korv::Vec3f{{8.0f, 8.0f, 8.0f}}, korv::Vec3f{{90.0f, 90.0f, 90.0f}}, ph.Cell);
  // The cell is stored twice, in ph.Cell and in the pattern's parameters. Both have to describe
  // the same cube of edge 8.
  for (int j = 1; j <= 6; ++j) Job.Patterns(1).Phase(1).Cell_Par(j) = j <= 3 ? 8.0f : 90.0f;
  for (int j = 1; j <= Nat; ++j) {
    Refine_Atom_Type& a = Job.Atoms(j);
    korv::set_text(a.Label, "A" + std::to_string(j));
    korv::set_text(a.Typ, j % 2 ? "FE3+" : "O2-");
    // The factors keep the 40 atoms inside the cell: the last one is at (0.4, 0.8, 0.2).
    a.Values(1) = 0.01f * j, a.Values(2) = 0.02f * j, a.Values(3) = 0.005f * j;
    a.Values(4) = 0.5f, a.Values(5) = 1.0f;
    korv::set_text(a.Comment, j % 2 ? "# COLOR RED BOND A1 A2 0 2.5" : "");
  }
  ready = true;
}

void BM_Viewer_File_Rewrites(benchmark::State& st) {
  set_up();
  for (auto _ : st) {
    // One iteration is 10,000 rewrites, so the reported time is for all of them. The unit lives in
    // memory and is closed after each pass, which keeps the disk out of the measurement and lets
    // the next pass open it anew.
    for (int i = 0; i < 10000; ++i) {
      korv::io::open_unit_memory(70);
      refine::Write_LVS_File(1, 0, 70, 0);
      korv::io::close_unit(70);
    }
  }
}
BENCHMARK(BM_Viewer_File_Rewrites)->Unit(benchmark::kMillisecond);

void BM_Simple_CIF(benchmark::State& st) {
  set_up();
  // Writes into the current directory, so unlike the viewer benchmark the time includes the file
  // system.
  for (auto _ : st) refine::Write_Simple_CIF("bench_exports_parent.cif", 1, 1);
}
BENCHMARK(BM_Simple_CIF)->Unit(benchmark::kMicrosecond);

void BM_Fourier_Template(benchmark::State& st) {
  set_up();
  for (auto _ : st) refine::Write_Fourier_Template(1);
}
BENCHMARK(BM_Fourier_Template)->Unit(benchmark::kMicrosecond);

// Turns the shared phase into a magnetic one and does not turn it back. It is registered last, so
// in the usual order the other three have already run on the plain phase.
void BM_Simple_MCIF_P1(benchmark::State& st) {
  set_up();
  using namespace refine;
  Refine_Phase_Type& ph = Job.Phases(1);
  ph.Jbt = 1;
  ph.Isy = 1;
  ph.Nsym = ph.SpG.Num_Ops;
  ph.Cen = 2;
  ph.Nvk = 1;
  for (int i = 1; i <= 3; ++i) ph.Kvec_Values(1, i) = 0.5f;
  Pcr_Magnetic_Symmetry_Type& ms = ph.Pcr.Magnetic_Symmetry;
  ms.N_Ops = ph.Nsym;
  ms.MagMat = 1;
  // Eight entries for each operator, all 1. The size follows Nsym, so Nsym has to be set first.
  ms.Mag_Rot_Index.assign(8 * static_cast<size_t>(ph.Nsym), 1);
  for (int j = 1; j <= Nat; ++j) Job.Atoms(j).Mag = 1, Job.Atoms(j).Values(8) = 2.0f;
  int sites = 0;
  for (auto _ : st) sites = Write_Simple_MCIF_P1(1, 0);
  // The number of sites returned by the last call, a check that the expansion was really made.
  st.counters["sites"] = sites;
}
BENCHMARK(BM_Simple_MCIF_P1)->Unit(benchmark::kMillisecond);

}  // namespace
