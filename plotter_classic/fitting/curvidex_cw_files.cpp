/*
 * Turns the text of a constant-wavelength job file into job records and turns a finished fit back
 * into two texts, a refined job file and a profile file. Reading goes from the path to a list of
 * lines and then job by job through one loop; the output step builds both texts and writes them in
 * turn. Reader and writers share one numbering of the parameters: 1 to 9 global, then one per
 * background point, then four per peak starting at Nbac + 10. A change to that numbering or to the
 * column order must be made on both sides, or a refined file no longer reads back.
 */
#include "curvidex_cw_files.h"
#include "curvidex_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "korv_io_format.h"
#include "korv_file_names.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"

namespace curvidex_classic {

namespace {


// Carriage returns are stripped at the end only, together with blanks; tabs are kept.
std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \r") - a + 1);
}

// The cycle report keeps a line a cycle (Ncyc + 2 lines of 100
// characters): beyond 20 million cycles (2 GB) it would not fit in memory.
std::string header_refusal(const CW_Job& job) {
  // An empty string means the job is accepted; a count of exactly 20000000 still passes.
  return job.Ncyc > 20000000 ? " ! Ncyc above 20000000: the cycle report would not fit in memory !" : "";
}

// A field of the refined job file: a value too wide for its field is
// written whole after a blank, so that the file reads back.
std::string int_field(int v, int w) {
  // fmt fills a field with asterisks when the value does not fit: 1234567 in width 6 comes back as
  // stars and is written as " 1234567". The leading blank keeps it apart from the field before it.
  const std::string f = fmt("(i" + std::to_string(w) + ")", v);
  return f.find('*') == std::string::npos ? f : " " + std::to_string(v);
}
// Works as int_field does, keeping the d decimals: 123456.5 with w = 10 and d = 4 needs 11
// characters, so it is written as " 123456.5000".
std::string real_field(float v, int w, int d) {
  const std::string f = fmt("(f" + std::to_string(w) + "." + std::to_string(d) + ")", v);
  if (f.find('*') == std::string::npos) return f;
  char text[64];
  std::snprintf(text, sizeof text, " %.*f", d, static_cast<double>(v));
  return text;
}

}  // namespace

// 0 is the refusal value tested by the reader, so no supported Inst may be given that code.
int cwl_inst_format_code(int inst) {
  switch (inst) {
    case 0: return 2;
    case 1: return 3;
    case 3: return 4;
    case 4: return 5;
    case 5: return 6;
    case 6: return 7;
    case 8: return 8;
    case 9: return 9;
    case 10: return 1;
    case 11: return 10;
    default: return 0;
  }
}

// Each turn of the loop reads one job in file order: title, header, wavelengths, nine globals,
// background points, peaks. A job enters the list only once its last peak line is read, so a
// refusal leaves the earlier jobs intact.
bool cwl_read_job_lines(const std::vector<std::string>& lines, std::vector<CW_Job>& jobs, std::string& error,
                        CW_Job* refused) {
  jobs.clear();
  error.clear();
  CW_Job job;
  bool header_read = false;  // the job being read has passed its header
  Job_Lines r{lines};
  std::string line;
  // The refusal, naming the line read last (or the line given).
  const auto fail = [&](const std::string& what, int at = 0) {
    error = what + " (line " + std::to_string(at > 0 ? at : r.number) + ")";
    // The copy holds only what was read up to the refusal. LSQ_conditions is filled after the last
    // peak line, so a refused job still has its defaults there.
    if (refused && header_read) *refused = job;
    return false;
  };
  for (;;) {
    job = CW_Job{};
    header_read = false;
    CW_Fit_Context& f = job.fit;
    CW_Peak_Fit_Model_Type& m = f.model;
    // Running out of lines where a title is due is an error only for the first job; after that it
    // ends the file normally, even if the last job had a nonzero Cont.
    if (!r.next(line)) return jobs.empty() ? fail("! read title: unknown format !") : true;
    m.title = line.substr(0, 132);
    if (!r.next(line)) return fail("! read ain, afin ...: unknown format !");
    // The arguments follow the column order of the header line; words after the last value are
    // ignored.
    if (!read_values(line, m.Ang_init, m.Ang_fin, m.Nbac, m.Npeak, job.Ncyc, m.Inte, m.Inst, m.Jobt, m.Cont, job.Weight,
                job.Corr, job.Constr, job.Percent, job.IRF))
      return fail("! read ain, afin ...: unknown format !");
    // The data file's format comes from the first job's Inst; the jobs
    // after it fit the same data.
    job.format_code = jobs.empty() ? cwl_inst_format_code(m.Inst) : jobs.front().format_code;
    // Only the first job can be refused here, since later ones inherit a code already known to be
    // nonzero.
    if (job.format_code == 0) return fail("!  Format non compatible with Curvidex !");
    header_read = true;
    // The wavelength line comes before the limits of the control line.
    const int header = r.number;
    // Reading this line moves r.number on, so the header's number is kept aside for the refusals
    // below that concern header values.
    if (!r.next(line) || !read_values(line, m.Lambda1, m.Lambda2)) return fail(" ! Wrong PIK file format !");
    if (m.Nbac > cw_max_background) return fail(" ! WARNING: too many background parameters !", header);
    // A negative count would index the model's tables before their start.
    if (m.Nbac < 0) return fail(" ! WARNING: negative number of background parameters !", header);
    if (m.Npeak > cw_max_peaks) return fail(" ! WARNING: too many peaks (at most 100) !", header);
    if (m.Npeak < 0) return fail(" ! WARNING: negative number of peaks !", header);
    if (const std::string why = header_refusal(job); !why.empty()) return fail(why, header);
    // The doublet's ratio Lambda2 / Lambda1 needs a Lambda1; a single line
    // (Jobt 2 or 4) never uses it.
    const bool doublet = m.Jobt != 2 && m.Jobt != 4;
    if (doublet && m.Lambda1 == 0.0f) return fail(" ! Lambda1 = 0: no Lambda2/Lambda1 ratio !");
    m.lambda_ratio = m.Lambda1 != 0.0f ? m.Lambda2 / m.Lambda1 : 0.0f;
    korv::LSQ_State_Vector_Type& s = f.LSQ_state;
    f.npeaks = m.Npeak;
    // With 2 background points and 2 peaks this gives 9 + 2 + 8 = 19 parameters.
    s.n_params = cw_parameter_count(m.Nbac, m.Npeak);
    // Reads one "value code" line into slot i. The code is read as an int and then narrowed to the
    // 16-bit type of the codes table.
    const auto param = [&](int i) {
      int code = 0;
      if (!r.next(line) || !read_values(line, s.values(i), code)) return false;
      s.codes(i) = static_cast<std::int16_t>(code);
      return true;
    };
    for (int i = 1; i <= 9; ++i) {
      if (!param(i)) return fail(" ! Wrong PIK file format: a global parameter line is missing or unreadable !");
      // At -1 the K-alpha2 line cancels the K-alpha1 peak: a singular fit
      // (1/(1 + ratio)); a single line has no K-alpha2.
      if (i == 1 && s.values(1) == -1.0f && m.Jobt != 2 && m.Jobt != 4)
        return fail(" ! The Kalpha2/Kalpha1 ratio must not be -1 (the two lines would cancel) !");
    }
    // S_L is value 2 and D_L value 3. S_L = 0.02 with D_L = 0 sets both flags; D_L = 0.01 alone
    // sets asymmetry_on but not asymmetry_single. A D_L at or below the threshold, negative ones
    // included, is then stored as exactly 0.
    m.asymmetry_on = s.values(2) > 1.0e-6f || s.values(3) > 1.0e-6f;
    m.asymmetry_single = s.values(3) <= 1.0e-6f;
    if (m.asymmetry_single) s.values(3) = 0.0f;
    // A point's position goes to the model and only its height becomes a parameter, so positions
    // carry no code.
    for (int i = 1; i <= m.Nbac; ++i) {
      int code = 0;
      if (!r.next(line) || !read_values(line, m.bkg_pos(i), s.values(9 + i), code))
        return fail(" ! Wrong PIK file format: a background line is missing or unreadable !");
      s.codes(9 + i) = static_cast<std::int16_t>(code);
    }
    // The range is widened, never narrowed, to reach the first and last points in file order: a
    // start of 30.0 with a first point at 29.5 becomes 29.5. Without points there is no position
    // to index.
    if (m.Nbac >= 1) {
      m.Ang_init = std::min(m.Ang_init, m.bkg_pos(1));
      m.Ang_fin = std::max(m.Ang_fin, m.bkg_pos(m.Nbac));
    }
    for (int j = 1; j <= m.Npeak; ++j) {
      // First slot of peak j, followed by intensity, FWHM shift and eta shift. For Nbac = 2, peak
      // 2 starts at 2 + 10 + 4 = 16.
      const int k = m.Nbac + 10 + 4 * (j - 1);
      int c[4] = {0, 0, 0, 0};
      if (!r.next(line) ||
          !read_values(line, s.values(k), s.values(k + 1), s.values(k + 2), s.values(k + 3), c[0], c[1], c[2], c[3]))
        return fail(" ! Wrong PIK file format: a peak line is missing or unreadable !");
      for (int q = 0; q < 4; ++q) s.codes(k + q) = static_cast<std::int16_t>(c[q]);
    }
    // A single line has no second component, so whatever ratio the file gave is dropped and its
    // code cleared to keep it out of the refinement.
    if (m.Jobt == 2 || m.Jobt == 4) {
      s.values(1) = 0.0f;
      s.codes(1) = 0;
    }
    // cwl_new_file_text takes these settings from LSQ_conditions and not from the job's own header
    // fields.
    f.LSQ_conditions.constrained = job.Constr != 0;
    f.LSQ_conditions.max_cycles = job.Ncyc;
    f.LSQ_conditions.weighting = job.Weight;
    f.LSQ_conditions.corr_threshold = job.Corr;
    f.LSQ_conditions.max_change_pct = job.Percent;
    jobs.push_back(std::move(job));
    // Cont = 0 ends the reading here, and any lines after this job are ignored.
    if (m.Cont == 0) return true;
  }
}

bool cwl_read_job_file(const std::string& path, std::vector<CW_Job>& jobs, std::string& error, CW_Job* refused) {
  if (const std::string why = korv::io::input_file_refusal(path); !why.empty()) {
    error = "! The job file " + path + " cannot be read: " + why + " !";
    return false;
  }
  std::vector<std::string> lines;
  if (!read_text_lines(path, lines)) {
    error = "! The job file " + path + " cannot be opened !";
    return false;
  }
  if (cwl_read_job_lines(lines, jobs, error, refused)) return true;
  // The line the refusal names, in that file.
  if (!error.empty() && error.back() == ')') error.insert(error.size() - 1, " of " + path);
  return false;
}

// Headings and the closing Chi2 line begin with "!" so that the reader skips them. The title
// written is the data file's name, not the title of the job.
std::string cwl_new_file_text(const CW_Job& job, const std::string& data_name, float chi2) {
  const CW_Peak_Fit_Model_Type& m = job.fit.model;
  const korv::LSQ_State_Vector_Type& s = job.fit.LSQ_state;
  const korv::LSQ_Conditions_Type& c = job.fit.LSQ_conditions;
  std::string t = " => TITLE: " + trim(data_name) + "\n";
  t += "! Ang_init   Ang_fin  Nbac Npeak  Ncyc  Inte  Inst  Jobt  Cont Weight Corr Constr  Percent   IRF\n";
  for (const float a : {m.Ang_init, m.Ang_fin}) t += real_field(a, 10, 4);
  for (const int v : {m.Nbac, job.fit.npeaks, c.max_cycles, m.Inte, m.Inst, m.Jobt, m.Cont, c.weighting,
                      c.corr_threshold})
    t += int_field(v, 6);
  // Percent is written as a whole number, so 20.4 becomes 20. It is clamped before the cast
  // because a long can be wider than an int. Constr and IRF are reduced to 0 or 1.
  t += " " + int_field(c.constrained ? 1 : 0, 6) + "   " +
       int_field(static_cast<int>(std::clamp(std::lround(c.max_change_pct), -2147483647L, 2147483647L)), 6) +
       int_field(job.IRF != 0 ? 1 : 0, 6) + "\n";
  t += real_field(m.Lambda1, 12, 6) + real_field(m.Lambda2, 12, 6) + "  <=  Lambda1 & Lambda2\n";
  t += "!  Global Profile Parameters:\n";
  // These labels follow the value and its code on the line, where the reader ignores them.
  const char* comments[9] = {" <= Kalph2/Kalph1 ratio      &  Flag ", " <= Asymmetry parameter(S_L) &",
                             " <= Asymmetry parameter(D_L) &",        " <= Parameter  U             &",
                             " <= Parameter  V             &",        " <= Parameter  W             &",
                             " <= Parameter  Z             &",        " <= Parameter Eta0           &",
                             " <= Parameter  X             &"};
  for (int i = 1; i <= 9; ++i)
    t += real_field(s.values(i), 16, 6) + "    " + int_field(s.codes(i), 2) + "     " + comments[i - 1] +
         (i == 1 ? "" : "    \"  ") + "\n";
  t += "!  Background Parameters:\n!    2Theta/TOF/Energy   Background    Flag\n";
  for (int i = 1; i <= m.Nbac; ++i)
    t += real_field(m.bkg_pos(i), 14, 4) + real_field(s.values(9 + i), 14, 4) + int_field(s.codes(9 + i), 6) + "\n";
  t += "!  Reflection Parameters:\n!       2Theta     Intensity    Shift-FWHM     Shift-Eta    Flags \n";
  // Intensities keep two decimals and the other three values six, so a value read back is rounded
  // to that precision.
  for (int j = 1; j <= job.fit.npeaks; ++j) {
    const int k = m.Nbac + 10 + 4 * (j - 1);
    t += real_field(s.values(k), 14, 6) + real_field(s.values(k + 1), 14, 2) + real_field(s.values(k + 2), 14, 6) +
         real_field(s.values(k + 3), 14, 6);
    for (int q = 0; q < 4; ++q) t += int_field(s.codes(k + q), 3);
    t += "\n";
  }
  t += "!  Chi2 = " + fmt("(g14.6)", chi2) + "\n";
  return t;
}

std::string cwl_plv_text(const CW_Fit_Context& f, const Fit_Points& pts, const CW_Profile_Names& names) {
  float ymin = 1.0e9f, ymax = -1.0e9f;
  for (int i = 1; i <= pts.n; ++i) {
    ymin = std::min(ymin, pts.y(i));
    ymax = std::max(ymax, pts.y(i));
  }
  // Both levels lie below the lowest observed point: the difference curve is shifted by d and the
  // peak marks sit at mark. For observations from 100 to 1100, d is -100 and mark is 0.
  const float d = ymin - 0.2f * (ymax - ymin), mark = ymin - 0.1f * (ymax - ymin);
  std::string t = names.from_job_file && names.title.find("=> TITLE:") != std::string::npos
                      ? names.title
                      : " => TITLE: " + trim(names.title);
  t += "\n => Data file name: " + trim(names.data_dir) + trim(names.data_name) + "\n";
  t += " => Instrm        : " + fmt("(i4)", names.format_code) + "\n";
  t += " => Lambda(1&2)   : " + fmt("(2f9.5)", f.model.Lambda1, f.model.Lambda2) + "\n";
  t += " => Numb.of.points: " + fmt("(i9)", pts.n) + "\n";
  t += " => Numb.of.peaks : " + fmt("(i9)", f.npeaks) + "\n";
  t += "    2Theta     Yobs     Ycalc  Yobs-Ycal    Backg    Bragg     Posr  Intensity   FWHM    Eta\n";
  const korv::Array1<float>& v = f.LSQ_state.values;
  for (int i = 1; i <= pts.n; ++i) {
    const float b = backa_cwl(f, pts.x(i));
    t += fmt("(f10.4,4f10.2)", pts.x(i), pts.y(i), pts.yc(i), pts.y(i) - pts.yc(i) + d, b);
    // Peak i shares row i with point i, though the two are otherwise unrelated; rows beyond the
    // last peak stop after the background column.
    if (i <= f.npeaks) {
      const int k = f.model.Nbac + 10 + 4 * (i - 1);
      // The width and eta tables can be shorter than the peak list, for instance when they were
      // not sized; such peaks get 0.
      const float h = i <= f.tables.fwhm.size() ? f.tables.fwhm(i) : 0.0f;
      const float e = i <= f.tables.eta.size() ? f.tables.eta(i) : 0.0f;
      t += fmt("(f10.4,f10.2,1x,f10.2,2f8.4)", v(k), mark, v(k + 1), h, e);
    }
    t += "\n";
  }
  return t;
}

// The folder stays in the result when there is an extension; the fallback name has no folder. A
// dot in a folder name does not count as an extension.
std::string cwl_file_code(const std::string& fit_file_name) {
  const std::string name = trim(fit_file_name);
  if (!korv::has_extension(name)) return "cvx";
  return std::string(korv::without_extension(name));
}

// The suffix is added whatever the base ends in: /a/FAP_PF.new gives /a/FAP_PF_PF.PLV.
std::string cwl_plv_file_name(const std::string& fit_file_name) {
  return cwl_file_code(fit_file_name) + "_PF.PLV";
}

bool cwl_plv_data_file(const std::string& plv_path, std::string& data_file, int& format_code) {
  std::vector<std::string> lines;
  if (!read_text_lines(plv_path, lines) || lines.size() < 3) return false;
  // Taking the first colon, the one that ends the label, keeps a drive's colon inside the name.
  const size_t name_colon = lines[1].find(':'), code_colon = lines[2].find(':');
  if (name_colon == std::string::npos || code_colon == std::string::npos) return false;
  const std::string name = trim(lines[1].substr(name_colon + 1));
  int code = 0;
  // The number is parsed into a local, and both outputs are assigned only after the two checks
  // pass, so a failure leaves the caller's values unchanged.
  if (name.empty() || !read_values(lines[2].substr(code_colon + 1), code)) return false;
  data_file = name;
  format_code = code;
  return true;
}

bool cwl_output_files(const CW_Job& job, const Fit_Points& pts, float chi2, const CW_Profile_Names& names,
                      const std::string& fit_file_name) {
  const std::string code = cwl_file_code(fit_file_name);
  std::string reason;
  // The profile file is attempted only if the job file was written; if the profile then fails, the
  // new job file stays in place.
  return korv::io::write_file_replacing(code + "_PF.new", cwl_new_file_text(job, names.data_name, chi2), reason) &&
         korv::io::write_file_replacing(cwl_plv_file_name(fit_file_name), cwl_plv_text(job.fit, pts, names), reason);
}

}  // namespace curvidex_classic
