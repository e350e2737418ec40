// Fuzz target of the control-file reader: the input is the whole control
// file job.pcr (global section, phases and the file's tail), read as the
// run reads it.  A refusal (an error code, a stop of the run) is an
// ordinary outcome; anything else that escapes, or a sanitizer finding, is
// a fault.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "refine_control_file.h"
#include "refine_file_codes.h"
#include "refine_job_model.h"
#include "refine_shell_state.h"

namespace {

bool set_up() {
  char tmpl[] = "/tmp/korv_pcr_fuzz_XXXXXX";
  if (!mkdtemp(tmpl) || chdir(tmpl) != 0) return false;
  for (const char* f : {"job.dat", "pat_a.dat"}) std::ofstream(f) << "data\n";
  korv::set_text(refine::Control_File_Code, "job");
  refine::Message_Sink = [](std::string_view) {};
  refine::Control_File_Hooks = refine::Default_Pcr_Hooks();
  refine::Control_File_Hooks.Size_Run_Arrays = [] {};
  refine::Control_File_Hooks.Allocate_SA_Pattern = [] {};
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = set_up();
  if (!ready || size > 100000) return 0;
  std::ofstream("job.pcr", std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  refine::Job = refine::Job_Model_Type{};
  refine::Sequential_Mode = 0;
  refine::Multi_Pattern_Job = false;
  refine::Clear_Run_Error();
  korv::FindFMT_Error_Code = 0;
  try {
    refine::Open_File_By_Code(1, 1, 1);
    if (!refine::Run_Error_Flag) refine::Read_Control_File();
  } catch (const refine::Run_Abort&) {
  }
  korv::io::close_unit(1);
  return 0;
}
