// Round-trip fuzz target of the control file: the input is read as job.pcr;
// when it reads and asks to be written back (Pcr 1 or 2), it is written as
// the run writes it (Write_Control_File, through its temporary file) and
// the written file must read back and, written again, give the same bytes.
// A refusal by the writer must leave the file on disk as it was.  Either
// failure aborts: that is the fault this target looks for.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "refine_control_file.h"
#include "refine_control_file_rigid_bodies.h"
#include "refine_file_codes.h"
#include "refine_job_model.h"
#include "refine_shell_state.h"

namespace {

bool set_up() {
  char tmpl[] = "/tmp/korv_pcr_roundtrip_fuzz_XXXXXX";
  if (!mkdtemp(tmpl) || chdir(tmpl) != 0) return false;
  for (const char* f : {"job.dat", "pat_a.dat"}) std::ofstream(f) << "data\n";
  korv::set_text(refine::Control_File_Code, "job");
  refine::Message_Sink = [](std::string_view) {};
  refine::Control_File_Hooks = refine::Default_Pcr_Hooks();
  refine::Control_File_Hooks.Size_Run_Arrays = [] {};
  refine::Control_File_Hooks.Allocate_SA_Pattern = [] {};
  return true;
}

std::string file_text(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Reads text as job.pcr; true when the reader took it.
bool read_pcr(std::string_view text) {
  std::ofstream("job.pcr", std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
  refine::Job = refine::Job_Model_Type{};
  refine::Sequential_Mode = 0;
  refine::Multi_Pattern_Job = false;
  refine::Clear_Run_Error();
  korv::FindFMT_Error_Code = 0;
  bool ok = false;
  try {
    refine::Open_File_By_Code(1, 1, 1);
    if (!refine::Run_Error_Flag) {
      refine::Read_Control_File();
      ok = korv::FindFMT_Error_Code == 0 && !refine::Run_Error_Flag;
    }
  } catch (const refine::Run_Abort&) {
  }
  korv::io::close_unit(1);
  // the set-up's conversion of rigid-body angles, which the writer undoes
  if (ok)
    for (int k = 1; k <= refine::Job.Options.Nph && k <= refine::Job.Phases.size(); ++k)
      refine::Rigid_Body_Angles_To_Radians(k);
  return ok;
}

// Writes the job back; the text written, or nothing when the writer refused.
bool write_pcr(std::string& written) {
  const int pcr = refine::Job.Options.Pcr;
  const char* target = pcr == 1 ? "job.pcr" : "job.new";
  const std::string before = file_text(target);
  korv::FindFMT_Error_Code = 0;
  try {
    refine::Write_Control_File();
  } catch (const refine::Run_Abort&) {
    korv::FindFMT_Error_Code = 1;
  }
  if (korv::FindFMT_Error_Code != 0) {
    if (file_text(target) != before) {
      std::fprintf(stderr, "a refused write changed %s\n", target);
      std::abort();
    }
    return false;
  }
  written = file_text(target);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = set_up();
  if (!ready || size > 100000) return 0;
  std::remove("job.new");
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!read_pcr(text)) return 0;
  const int pcr = refine::Job.Options.Pcr;
  if (pcr != 1 && pcr != 2) return 0;
  std::string w1, w2;
  if (!write_pcr(w1)) return 0;
  if (!read_pcr(w1)) {
    std::fprintf(stderr, "the written control file does not read back:\n%s\n%s\n", w1.c_str(),
                 std::string(korv::trimmed(korv::FindFMT_Messages.txt(1))).c_str());
    std::abort();
  }
  if (!write_pcr(w2)) {
    std::fprintf(stderr, "the control file read back is refused by the writer:\n%s\n", w1.c_str());
    std::abort();
  }
  if (w1 != w2) {
    std::fprintf(stderr, "written twice, the control file differs:\n%s\n----\n%s\n", w1.c_str(), w2.c_str());
    std::abort();
  }
  return 0;
}
