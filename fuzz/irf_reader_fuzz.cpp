// Fuzz target of the instrument resolution file reader.  Input: one control
// byte, then the text of the file.  The control byte picks the layout (Res
// and Uni) and whether a second pattern shares the file.  The reader may
// report an error or end the run, but it must not crash or write past the
// table; the widths and the listing of what it read must not either.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_job_model.h"
#include "refine_resolution.h"
#include "refine_run_arrays.h"
#include "refine_shell_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace refine;
  namespace io = korv::io;
  if (size < 1) return 0;
  static bool once = [] {
    Job = Job_Model_Type{};
    Create_Job_Model(Job, 2, 2, 1);
    Job.Options.Nph = 2;
    Run_Dimensions.NPATT = 2;
    for (int q = 1; q <= Job.Patterns.size(); ++q) Instrument_Resolution(q) = Instrument_Resolution_Type{};
    for (auto* a : {&Run_Arrays.GGI, &Run_Arrays.CCI, &Run_Arrays.ALFI, &Run_Arrays.BETI, &Run_Arrays.SL_I,
                    &Run_Arrays.DL_I})
      *a = korv::Array2<float>(4, 2, 0.0f);
    return true;
  }();
  (void)once;
  static const int res[] = {1, 2, 3, -1, 4, 8, 5, 6};
  const int c = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  for (int p = 1; p <= 2; ++p) {
    Job.Patterns(p).Res = res[c & 7];
    Job.Patterns(p).Uni = (c >> 3) % 3;
    korv::set_text(Job.Patterns(p).IRF_File_Name, "fuzz.irf");
    Instrument_Resolution(p) = Instrument_Resolution_Type{};
  }
  Job.Patterns(2).Res = (c & 64) ? Job.Patterns(1).Res : 0;
  Clear_Run_Error();
  // the file is on unit 13 already: the reader goes on from its first line
  io::close_unit(IRF_File_Unit);
  if (io::open_unit_text(IRF_File_Unit, text) != io::io_ok) return 0;
  IRF_Keep_Open = true;
  for (int p = 1; p <= 2; ++p) {
    if (Job.Patterns(p).Res == 0) continue;
    try {
      Read_Instrument_Resolution(p);
    } catch (const Run_Abort&) {
      break;
    }
    if (Run_Error_Flag) break;
    const float s[] = {-1.0f, 0.0f, 30.0f, 1.0e6f};
    for (int r = 1; r <= 4; ++r) {
      IRF_Instrument_Widths(p, 1 + (r & 1), r, s[r - 1], 0.1f, 0.3f, 0.9f);
      IRF_Table_Interpolate(p, r, s[r - 1]);
    }
    io::open_unit_memory(7);
    Write_IRF_Listing(p);
    io::close_unit(7);
  }
  io::close_unit(IRF_File_Unit);
  IRF_Keep_Open = false;
  return 0;
}
