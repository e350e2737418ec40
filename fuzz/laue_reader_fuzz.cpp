// Fuzz target of the Laue raw intensity reader and the linking of its
// observations.  Input: a control byte choosing the set-up (propagation
// vector, "multiphase", n sigma, unit weights, the phase that reads, twin
// domains), then the text of the raw file.  The reader, the
// unique-reflection lists with their links and histogram, and the R-factor
// pass run on it; a stop of the run is an ordinary outcome, anything else
// that escapes or a sanitizer finding is a fault.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_integrated_r_factors.h"
#include "refine_job_model.h"
#include "refine_laue.h"
#include "refine_run_arrays.h"
#include "refine_shell_state.h"

namespace {

std::string Dir;

bool set_up() {
  char tmpl[] = "/tmp/korv_laue_fuzz_XXXXXX";
  if (!mkdtemp(tmpl)) return false;
  Dir = std::string(tmpl) + "/";
  refine::Run_Dimensions = refine::Run_Dimensions_Type{};
  refine::Run_Dimensions.NPATT = 1;
  refine::Run_Dimensions.MaxPOINT = 64;
  refine::Run_Dimensions.MaxREFLX = 16;
  refine::Run_Dimensions.MaxPARAM = 2;
  refine::Run_Dimensions.MaxOVERL = 2;
  refine::Create_Job_Model(refine::Job, 1, 2, 1);
  refine::Job.Options.Nph = 2;
  for (int ph = 1; ph <= 2; ++ph) {
    auto& f = refine::Job.Phases(ph);
    korv::Set_SpaceGroup(ph == 1 ? "P 21/c" : "I m -3 m", f.SpG);
    korv::set_crystal_cell(korv::Vec3f{{5.0f, 6.0f, 7.0f}}, korv::Vec3f{{90.0f, 100.0f, 90.0f}}, f.Cell, 'A');
    f.Kvec_Values(1, 1) = 0.5f;
    refine::Job.Patterns(1).Phase(ph).Irf = 4;
    refine::Job.Patterns(1).Phase(ph).Contribution = 1;
    refine::Job.Patterns(1).Phase(ph).Params.Values(1) = 1.0f;
  }
  auto& pat = refine::Job.Patterns(1);
  pat.Uni = 10;
  pat.Laue.Laue_Files = {Dir + "obs.raw"};
  pat.Laue.Lambda_min = 0.8f;
  pat.Laue.Lambda_max = 2.4f;
  pat.Laue.Delta_SinT_Lamb = 0.01f;
  pat.Thmin = 0.05f;
  pat.Thmax = 0.4f;
  refine::Message_Sink = [](std::string_view) {};
  korv::set_text(refine::Control_File_Code, Dir + "job");
  korv::io::open_unit_memory(7);
  korv::io::open_unit_memory(8);
  korv::io::open_unit_memory(6);
  return refine::Allocate_Run_Arrays(refine::Job);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = set_up();
  if (!ready || size < 1) return 0;
  const std::uint8_t c = data[0];
  {
    std::ofstream f(Dir + "obs.raw", std::ios::binary);
    f.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  auto& pat = refine::Job.Patterns(1);
  const int ph = (c & 0x40) ? 2 : 1;
  refine::Job.Phases(ph).Nvk = (c & 1) ? 1 : 0;
  pat.Laue.Multiphase_Sets = (c & 2) != 0;
  pat.Phase(ph).RMub = (c & 4) ? 3.0f : 0.0f;
  pat.Iwg = (c & 8) ? 1 : ((c & 16) ? 2 : 0);
  // twin domains in phase 2: every line ends with its domain
  refine::Job.Phases(2).N_Domains = (c & 0x80) ? 2 : 0;
  for (int j = 1; j <= 2; ++j) refine::Job.Phases(j).Pattern(1).Int_NRef = 0;
  refine::Reset_Laue_Read_Marks();
  try {
    refine::Read_Laue_Raw_Intensities(1, ph);
    refine::Laue_Wavelength_Histogram();
    for (int j = 1; j <= 2; ++j) refine::Laue_R_Factors(1, j, (c & 32) ? 1 : 2);
  } catch (const refine::Run_Abort&) {
  }
  for (int u : {15, 7, 8, 6}) korv::io::close_unit(u);
  for (int u : {7, 8, 6}) korv::io::open_unit_memory(u);
  return 0;
}
