// Fuzz target of the integrated-intensity reader (.int files).  Input: a
// control byte choosing the phase's set-up (propagation vector, time of
// flight, weights, partial structure factors, n sigma), then the text of
// the file.  A stop of the run is an ordinary outcome; anything else that
// escapes, or a sanitizer finding, is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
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
#include "refine_integrated_intensities.h"
#include "refine_job_model.h"
#include "refine_run_arrays.h"
#include "refine_shell_state.h"

namespace {

std::string Dir;

// Builds the state that all inputs share. Dimensions and job model are in place before
// Allocate_Run_Arrays, and a false return makes the fuzz entry ignore its inputs.
bool set_up() {
  char tmpl[] = "/tmp/korv_sx_fuzz_XXXXXX";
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
    korv::Set_SpaceGroup("P 21/c", f.SpG);
    korv::set_crystal_cell(korv::Vec3f{{5.0f, 6.0f, 7.0f}}, korv::Vec3f{{90.0f, 100.0f, 90.0f}}, f.Cell, 'A');
    f.Kvec_Values(1, 1) = 0.5f;
  }
  refine::Message_Sink = [](std::string_view) {};
  // The pointers lead into refine::Job itself, so the job model must stay in place for as long as
  // this source is installed.
  refine::Pattern_File_Source = [](int n) {
    if (n != 1) return refine::Pattern_File_Ref{};
    auto& p = refine::Job.Patterns(1);
    return refine::Pattern_File_Ref{&p.Data_File_Name, &p.Data_File_Ext, &p.IRF_File_Name, p.Int};
  };
  korv::set_text(refine::Control_File_Code, Dir + "job");
  korv::set_text(refine::Job.Patterns(1).Data_File_Name, Dir + "obs");
  korv::set_text(refine::Job.Patterns(1).Data_File_Ext, ".dat");
  korv::io::open_unit_memory(7);
  return refine::Allocate_Run_Arrays(refine::Job);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = set_up();
  if (!ready || size < 1) return 0;
  // Bit 0 gives Nvk, bits 1-2 Ext_Model, bit 3 Jtyp, bit 4 Irf, bit 5 RMub, bit 6 the phase, bit 7
  // Iwg. 0x4B, for example, means phase 2, Nvk 1, Ext_Model 1, Jtyp -1, Irf 4, RMub 0, Iwg 0.
  const std::uint8_t c = data[0];
  {
    // The enclosing braces close the stream, and so flush the text, before the reader opens the
    // file.
    std::ofstream f(Dir + "obs.int", std::ios::binary);
    f.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  const int ph = (c & 0x40) ? 2 : 1;
  auto& f = refine::Job.Phases(ph);
  f.Nvk = (c & 1) ? 1 : 0;
  f.Ext_Model = (c >> 1) & 3;
  auto& pp = refine::Job.Patterns(1).Phase(ph);
  pp.Jtyp = (c & 8) ? -1 : 0;
  pp.Irf = (c & 16) ? -4 : 4;
  pp.RMub = (c & 32) ? 3.0f : 0.0f;
  refine::Job.Patterns(1).Iwg = (c & 0x80) ? 1 : 0;
  // The job outlives one input, so a reflection count held for phase 2 must not carry over into a
  // run on phase 1.
  if (ph == 1) refine::Job.Phases(2).Pattern(1).Int_NRef = 0;
  try {
    refine::Read_Integrated_Intensities(1, ph);
  } catch (const refine::Run_Abort&) {
  }
  // Reached after a normal return and after Run_Abort alike, so the next input starts with unit 15
  // closed and unit 7 freshly opened.
  korv::io::close_unit(15);
  korv::io::close_unit(7);
  korv::io::open_unit_memory(7);
  return 0;
}
