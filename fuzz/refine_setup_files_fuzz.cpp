// Fuzz target of the run set-up's small file readers.  Input: a control byte
// choosing the reader, then the text of the file it reads: the numerical
// profile (.shp), the intensity corrections (.cor, Cor 1 and 2), the
// variance-correction table (.wgt), the background file (.bac, at constant
// and variable step), an additional background profile (Ins 0 and 10), and
// the CSV and JCP data files.  A stop of the run is an ordinary outcome;
// anything else that escapes, or a sanitizer finding, is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_background_setup.h"
#include "refine_data_input.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_job_model.h"
#include "refine_profile_files.h"
#include "refine_run_arrays.h"
#include "refine_shell_state.h"
#include "refine_variance_correction.h"

namespace {

std::string Dir;

bool set_up() {
  char tmpl[] = "/tmp/korv_setup_fuzz_XXXXXX";
  if (!mkdtemp(tmpl)) return false;
  Dir = std::string(tmpl) + "/";
  refine::Run_Dimensions = refine::Run_Dimensions_Type{};
  refine::Run_Dimensions.NPATT = 1;
  refine::Run_Dimensions.MaxPOINT = 300;
  refine::Run_Dimensions.MaxREFLX = 2;
  refine::Run_Dimensions.MaxPARAM = 2;
  refine::Run_Dimensions.MaxOVERL = 2;
  refine::Create_Job_Model(refine::Job, 1, 1, 1);
  refine::Message_Sink = [](std::string_view) {};
  refine::Pattern_File_Source = nullptr;
  korv::set_text(refine::Control_File_Code, Dir + "job");
  refine::Variance_Check_Directory = Dir;
  korv::io::open_unit_memory(7);
  return refine::Allocate_Run_Arrays(refine::Job);
}

void write(const std::string& name, std::string_view text) {
  std::ofstream f(name, std::ios::binary);
  f.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = set_up();
  if (!ready || size < 1) return 0;
  const std::uint8_t c = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  refine::Refine_Pattern_Type& pat = refine::Job.Patterns(1);
  // A pattern of 40 points at constant step, grown from a control bit.
  pat.NPTS = (c & 0x80) ? 40 : 7;
  pat.Thmin = 10.0f;
  pat.Step = 0.5f;
  pat.Thmax = pat.Thmin + static_cast<float>(pat.NPTS - 1) * pat.Step;
  pat.Int = 0;
  for (int i = 1; i <= pat.NPTS; ++i) {
    refine::Run_Arrays.TXV(i, 1) = pat.Thmin + static_cast<float>(i - 1) * pat.Step;
    refine::Run_Arrays.VAR(i, 1) = 10.0f;
  }
  korv::set_text(pat.Data_File_Name, Dir + "data");
  korv::io::close_unit(7);
  korv::io::open_unit_memory(7);
  try {
    switch (c % 10) {
      case 0:
        write(Dir + "job.shp", text);
        refine::Read_Numerical_Profile();
        break;
      case 1:
      case 2:
        write(Dir + "job.cor", text);
        pat.Cor = c % 10;
        refine::Read_Intensity_Corrections(1);
        break;
      case 3:
        write(Dir + "data.wgt", text);
        pat.Uni = (c & 0x40) ? 1 : 0;
        pat.Dtt1 = 5000.0f;
        refine::Apply_Variance_Correction(1, pat.NPTS);
        break;
      case 4:
      case 5:
        write(Dir + "job.bac", text);
        pat.Const_Step = c % 10 == 4 ? 1 : 0;
        pat.Nba = 1;
        pat.Bkg_Sign = 1;
        pat.MORE = 0;
        pat.Pcr.Bkg_Special = true;
        refine::Set_Initial_Background();
        break;
      case 6:
      case 7:
        write(Dir + "data_1.bac", text);
        pat.Ins = c % 10 == 6 ? 0 : 10;
        pat.MORE = 2;
        pat.Pcr.N_Back_Profiles = 1;
        pat.Nba = 0;
        pat.Bkpos = 20.0f;
        pat.Pcr.Bkg_Special = false;
        refine::Read_Additional_Background_Profiles();
        refine::Set_Initial_Background();
        break;
      default:
        pat.Ins = 13;
        korv::set_text(pat.Data_File_Ext, c % 10 == 8 ? ".csv" : ".jcp");
        refine::Close_Data_File();
        refine::Read_Intensity_Text(1, text, "fuzz");
        refine::Close_Data_File();
        break;
    }
  } catch (const refine::Run_Abort&) {
  }
  for (int u : {12, 24, 25, 43, 93, 94, 99})
    if (korv::io::unit_connected(u)) std::abort();  // a reader left its unit open
  return 0;
}
