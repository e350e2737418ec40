#include "quillbox_resolution.h"

#include <sstream>

#include "korv_arrays.h"
#include "korv_io_units.h"
#include "korv_os.h"
#include "korv_string_utilities_numbers.h"
#include "korv_text.h"
#include "refine_file_codes.h"
#include "refine_job_model.h"
#include "refine_resolution.h"
#include "refine_shell_state.h"

namespace quillbox {

const int Resolution_Width_Positions[Resolution_Width_Count] = {
    3,  4,  5,  15, 16,  // U, V, W (Sig-2, Sig-1, Sig-0), X, Y
    46, 47, 48,          // Gam-2, Gam-1, Gam-0
    14, 35, 36, 37,      // alph0, beta0, alph1, beta1
    60, 61, 62, 63,      // their thermal-neutron partners
    41, 42,              // S_L, D_L of the axial divergence
    43, 44, 45,          // U, V, W of the second wavelength
    34};                 // Z1 of time of flight

bool Read_Pattern_Resolution(int p, std::string& failure, int phase) {
  failure.clear();
  refine::Job_Model_Type& job = refine::Job;
  if (p < 1 || p > job.Patterns.size()) {
    failure = "the job has no pattern " + std::to_string(p);
    return false;
  }
  refine::Refine_Pattern_Type& pat = job.Patterns(p);
  const std::string name(korv::trimmed(pat.IRF_File_Name));
  if (korv::os::file_size(name) < 0) {
    failure = "the file " + name + " does not exist";
    return false;
  }
  const refine::Refine_Pattern_Type kept = pat;
  refine::Clear_Run_Error();
  // the reader finds the file by the pattern's record of the job
  const auto source = refine::Pattern_File_Source;
  refine::Pattern_File_Source = refine::Job_Pattern_Files;
  refine::IRF_Keep_Open = false;
  try {
    refine::Read_Instrument_Resolution(p);
  } catch (const refine::Run_Abort& a) {
    failure = a.message;
  }
  refine::Pattern_File_Source = source;
  refine::IRF_Keep_Open = false;
  korv::io::close_unit(refine::IRF_File_Unit);
  if (failure.empty() && refine::Run_Error_Flag) failure = std::string(korv::trimmed(refine::Run_Error_Message));
  refine::Clear_Run_Error();
  if (!failure.empty()) {
    pat = kept;
    return false;
  }
  Clear_Resolution_Widths(p, phase);
  return true;
}

void Clear_Resolution_Widths(int p, int phase) {
  if (p < 1 || p > refine::Job.Patterns.size()) return;
  refine::Refine_Pattern_Type& pat = refine::Job.Patterns(p);
  for (int k = 1; k <= pat.Phase.size(); ++k) {
    if (phase != 0 && k != phase) continue;
    for (int pos : Resolution_Width_Positions) pat.Phase(k).Params.Values(pos) = 0.0f;
  }
}

int Read_IRF_Resolution_Type(const std::string& path) {
  // One that is no file to read (a device) is left to the reader's refusal.
  if (!korv::io::input_file_refusal(std::string(korv::trimmed(path))).empty()) return 0;
  std::istringstream in;
  korv::io::open_text_stream(std::string(korv::trimmed(path)), in);
  std::string line;
  if (!in || !std::getline(in, line)) return 0;
  if (line.size() > 150) line.resize(150);
  const size_t at = line.find("ireso");
  if (at == std::string::npos) return 0;
  std::string rest = line.substr(at);
  korv::cutst(rest);
  korv::Array1<float> v(10, 0.0f);
  korv::Array1<int> iv(10, 0);
  int n = 0;
  korv::GETNUM(rest, v, iv, n);
  return n == 1 ? iv(1) : 0;
}

}  // namespace quillbox
