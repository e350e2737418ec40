// Fuzz target of the measured-data readers.  Input: a control byte choosing
// the instrument code (and, for Ins 13, the extension; the sign of Job), then
// the text of the data file.  Two patterns name the same file, so the second
// reads on from where the first stopped.  A stop of the run is an ordinary
// outcome; anything else that escapes, or a sanitizer finding, is a fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_data_input.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"
#include "refine_run_arrays.h"
#include "refine_shell_state.h"

namespace {

constexpr int kIns[] = {0, 1, 2, 3, 4, -4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, -14, 15};
constexpr const char* kExt[] = {".csv", ".jcp", ".xrdml", ".udf", ".mdi", ".dat"};

bool set_up() {
  refine::Run_Dimensions = refine::Run_Dimensions_Type{};
  refine::Run_Dimensions.NPATT = 2;
  refine::Run_Dimensions.MaxPOINT = 500;
  refine::Run_Dimensions.MaxREFLX = 2;
  refine::Run_Dimensions.MaxPARAM = 2;
  refine::Run_Dimensions.MaxOVERL = 2;
  refine::Create_Job_Model(refine::Job, 2, 1, 1);
  refine::Message_Sink = [](std::string_view) {};
  return refine::Allocate_Run_Arrays(refine::Job);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = set_up();
  if (!ready || size < 1) return 0;
  const std::uint8_t c = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  for (int p = 1; p <= 2; ++p) {
    refine::Refine_Pattern_Type& pat = refine::Job.Patterns(p);
    pat.Ins = kIns[c % (sizeof kIns / sizeof kIns[0])];
    korv::set_text(pat.Data_File_Name, "fuzz");
    korv::set_text(pat.Data_File_Ext, kExt[(c / 18) % 6]);
    pat.Job = (c & 0x80) ? -1 : 0;
    pat.Ste = (c & 0x40) ? 2 : 0;
    pat.Data_Range_Min = pat.Data_Range_Max = 0.0f;
  }
  refine::Close_Data_File();
  refine::Ralf_Mode = false;
  try {
    refine::Read_Intensity_Text(1, text, "fuzz");
    refine::Read_Intensity_Text(2, text, "fuzz");
  } catch (const refine::Run_Abort&) {
  }
  refine::Close_Data_File();
  return 0;
}
