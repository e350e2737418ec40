/*
 * Reads the jobs of a time-of-flight fit from text lines into TOF_Job records and derives the base
 * name of a fit's files. The file reader loads the lines and hands them to the line reader, which
 * loops job by job until a Cont of 0, or until the lines run out after a whole job. Jobs are not
 * independent: the first one sets the data format for all, and each inherits the constraint switch
 * from the one before.
 */
#include "curvidex_tof_files.h"

#include <algorithm>
#include <cstdint>

#include "curvidex_cw_files.h"
#include "korv_file_names.h"
#include "korv_io_units.h"
#include "korv_text.h"

namespace curvidex_classic {

bool tof_read_job_lines(const std::vector<std::string>& lines, std::vector<TOF_Job>& jobs, std::string& error,
                        TOF_Job* refused, bool constrained) {
  jobs.clear();
  error.clear();
  TOF_Job job;
  bool header_read = false;  // the job being read has passed its header
  Job_Lines r{lines};
  std::string line;
  // Uses the line last read unless a line is given; returning false lets each refusal be a single
  // return statement.
  const auto fail = [&](const std::string& what, int at = 0) {
    error = what + " (line " + std::to_string(at > 0 ? at : r.number) + ")";
    if (refused && header_read) *refused = job;
    return false;
  };
  for (;;) {
    // The job was moved into the list at the end of the previous round, so it is built anew before
    // the references below are used.
    job = TOF_Job{};
    header_read = false;
    TOF_Fit_Context& f = job.fit;
    TOF_Peak_Fit_Model_Type& m = f.model;
    korv::LSQ_Conditions_Type& c = f.LSQ_conditions;
    // Lines ending where a title is due are a normal end once one job is in, even if its Cont
    // asked for more.
    if (!r.next(line)) return jobs.empty() ? fail("! Unknown format !") : true;
    m.title = line.substr(0, 132);
    int constr = 0;
    if (!r.next(line) || !read_values(line, m.TOF_init, m.TOF_fin, m.Nbac, m.Npeak, c.max_cycles, job.Inst, job.Jobt,
                                      job.Cont, c.weighting, c.corr_threshold, constr, c.max_change_pct))
      return fail("! Unknown format !");
    // A zero Constr leaves the switch as it was.
    c.constrained = constr != 0 || (jobs.empty() ? constrained : jobs.back().fit.LSQ_conditions.constrained);
    // The data file's format comes from the first job's Inst; the jobs
    // after it fit the same data.
    job.format_code = jobs.empty() ? cwl_inst_format_code(job.Inst) : jobs.front().format_code;
    if (job.format_code == 0) return fail("!  Format non compatible with Curvidex !");
    // Set only after the format test, so an unknown Inst leaves the refused job unfilled.
    header_read = true;
    // The dtt1 line comes before the limits of the control line.
    const int control_line = r.number;
    if (!r.next(line) || !read_values(line, m.Dtt1)) return fail(" ! Wrong PIK file format: no Dtt1 !");
    // Both limits must hold before the loops below, as bkg_pos has just 60 entries.
    if (m.Nbac > tof_max_background) return fail(" ! WARNING: too many background parameters !", control_line);
    // A negative count would index the model's tables before their start.
    if (m.Nbac < 0) return fail(" ! WARNING: negative number of background parameters !", control_line);
    if (m.Npeak > tof_max_peaks) return fail(" ! WARNING: too many peaks (at most 81) !", control_line);
    if (m.Npeak < 0) return fail(" ! WARNING: negative number of peaks !", control_line);
    korv::LSQ_State_Vector_Type& s = f.LSQ_state;
    f.npeaks = m.Npeak;
    s.n_params = tof_parameter_count(m.Nbac, m.Npeak);
    for (int i = 1; i <= 6; ++i) {
      int code = 0;
      if (!r.next(line) || !read_values(line, s.values(i), code))
        return fail(" ! Wrong PIK file format: a global parameter line is missing or unreadable !");
      s.codes(i) = static_cast<std::int16_t>(code);
    }
    // Only the height is a parameter; the position goes to the model and stays fixed.
    for (int k = 1; k <= m.Nbac; ++k) {
      int code = 0;
      if (!r.next(line) || !read_values(line, m.bkg_pos(k), s.values(6 + k), code)) return fail(" ! Wrong PIK file format !");
      s.codes(6 + k) = static_cast<std::int16_t>(code);
    }
    // Widens the range but never narrows it: 57000..58600 with background points at 56500 and
    // 58700 becomes 56500..58700.
    if (m.Nbac >= 1) {
      m.TOF_init = std::min(m.TOF_init, m.bkg_pos(1));
      m.TOF_fin = std::max(m.TOF_fin, m.bkg_pos(m.Nbac));
    }
    for (int j = 1; j <= m.Npeak; ++j) {
      // With Nbac = 2, peak 1 fills entries 9 to 14 and peak 2 entries 15 to 20, which is the
      // parameter count 6 + 2 + 12.
      const int b = m.Nbac + 7 + 6 * (j - 1);
      int code[6] = {0, 0, 0, 0, 0, 0};
      if (!r.next(line) || !read_values(line, s.values(b), s.values(b + 1), s.values(b + 2), s.values(b + 3),
                                        s.values(b + 4), s.values(b + 5), code[0], code[1], code[2], code[3], code[4],
                                        code[5]))
        return fail(" ! Wrong PIK file format: a peak line is missing or unreadable !");
      for (int q = 0; q < 6; ++q)
      for (int q = 0; q < 6; ++q) s.codes(b + q) = static_cast<std::int16_t>(code[q]);
    }
    jobs.push_back(std::move(job));
    // Lines after a job with Cont 0 are not looked at.
    if (jobs.back().Cont == 0) return true;
  }
}

// The two refusals made here return before the job list is cleared, so it then still holds
// whatever the caller passed in.
bool tof_read_job_file(const std::string& path, std::vector<TOF_Job>& jobs, std::string& error, TOF_Job* refused,
                       bool constrained) {
  if (const std::string why = korv::io::input_file_refusal(path); !why.empty()) {
    error = "! The job file " + path + " cannot be read: " + why + " !";
    return false;
  }
  std::vector<std::string> lines;
  if (!read_text_lines(path, lines)) {
    error = "! The job file " + path + " cannot be opened !";
    return false;
  }
  return tof_read_job_lines(lines, jobs, error, refused, constrained);
}

// Only a "." in the name itself counts: "/d.v2/nac" gives an empty base.
std::string tof_file_code(const std::string& fit_file_name) {
  const std::string name = cwl_file_code(fit_file_name);
  return korv::has_extension(korv::trimmed(fit_file_name)) ? name : std::string();
}

}  // namespace curvidex_classic
