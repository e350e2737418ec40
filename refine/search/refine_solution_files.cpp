#include "refine_solution_files.h"

#include <algorithm>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_codewords.h"
#include "refine_control_file.h"
#include "refine_search_parameters.h"
#include "refine_file_codes.h"

namespace refine {

namespace io = korv::io;

namespace {

int phase_offset(const Job_Model_Type& job, int phase) {
  int off = 0;
  for (int k = 1; k < phase; ++k) off += std::max(job.Phases(k).Nat, 0);
  return off;
}

bool write_lines(const std::string& name, const std::vector<std::string>& lines) {
  int ios = Open_Run_Output(Solution_Unit, name) ? io::io_ok : io::io_open_failed;
  for (size_t i = 0; ios == io::io_ok && i < lines.size(); ++i) ios = io::write_line(Solution_Unit, lines[i]);
  const int closed = Close_Run_Unit(Solution_Unit);
  return ios == io::io_ok && closed == io::io_ok;
}

}  // namespace

bool Write_Solution_Files(int pattern, std::string_view code, const std::vector<float>& fom,
                          const std::vector<std::vector<float>>& rows, const std::vector<Search_Parameter>& params,
                          std::string& message, Refined_Param_Type& par) {
  message.clear();
  int n = 0;
  while (n < static_cast<int>(std::min(fom.size(), rows.size())) && n < 9 &&
         fom[static_cast<size_t>(n)] < Solution_Unfilled)
    ++n;
  if (n == 0) return true;
  if (pattern < 1 || pattern > Job.Patterns.size()) {
    message = " => Solution files: pattern outside the job";
    return false;
  }
  const std::string stem(korv::trimmed(code));
  const Job_Model_Type base = Job;
  const Codeword_State_Type codes = Codeword_State;
  const int nph = std::min(Job.Phases.size(), Job.Patterns(pattern).Phase.size());
  bool ok = true;
  for (int s = n; s >= 1; --s) {
    Job = base;
    // The solution's value at the first place of every parameter in each
    // phase, every further place moved by its multiplier times the shift.
    const std::vector<float>& row = rows[static_cast<size_t>(s - 1)];
    for (int ph = 1; ph <= nph; ++ph)
      for (size_t j = 0; j < params.size() && j < row.size(); ++j)
        Set_Parameter_Value(pattern, ph, phase_offset(Job, ph), std::max(Job.Phases(ph).Nat, 0), params[j].number,
                            row[j], Job, par);
    for (int ph = 1; ph <= nph; ++ph) Job.Patterns(pattern).Phase(ph).R_Bragg = fom[static_cast<size_t>(s - 1)];
    const Job_Model_Type applied = Job;
    // The writer's codewords carry the full multipliers.
    Encode_Codewords(Job);
    const std::vector<std::string> lines = Control_File_Lines();
    Job = applied;
    Codeword_State = codes;
    const std::string name = stem + ".so" + std::to_string(s);
    // A command line the reader would cut (a MAGDOM command whose colon
    // stands too far right for the values written after it) would not read
    // back as written.
    const size_t too_long = First_Cut_Command_Line(lines);
    if (ok && too_long != 0) {
      message = " => Solution file " + name + ": line " + std::to_string(too_long) + " passes column " +
                std::to_string(Control_Line_Columns) + " (values after a MAGDOM colon do not fit): " +
                std::string(korv::trimmed(lines[too_long - 1]).substr(0, 40)) + "...";
      ok = false;
    }
    if (ok && !write_lines(name, lines)) {
      message = " => Error writing the solution file: " + name;
      ok = false;
    }
  }
  // Solution 1 stays in the model, with the R_Bragg values of the search.
  for (int ph = 1; ph <= nph; ++ph) Job.Patterns(pattern).Phase(ph).R_Bragg = base.Patterns(pattern).Phase(ph).R_Bragg;
  return ok;
}

}  // namespace refine
