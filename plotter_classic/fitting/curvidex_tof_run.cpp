#include "curvidex_tof_run.h"

#include <fstream>
#include <sstream>

#include "korv_io_format.h"
#include "korv_io_units.h"

namespace curvidex_classic {

std::vector<std::string> tof_report_lines(const TOF_Job& job, const TOF_Run_Result& r, const CW_Report_Names& n) {
  std::vector<std::string> w;
  const auto add = [&w](std::string line) {
    line.erase(line.find_last_not_of(' ') + 1);
    w.push_back(line);
  };
  const auto base_of = [](const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
  };
  const std::string title = base_of(n.fit_from_pik_file ? n.chosen_name : n.fit_file_name);
  if (n.refit) add(""), add("");
  add(" Data file            : " + n.fit_file_name);
  if (n.fit_from_pik_file) add(" Input parameters file: " + n.pik_file_name);
  add("  => TITLE: " + title);
  const TOF_Peak_Fit_Model_Type& m = job.fit.model;
  add(korv::io::fmt("(a,2f12.4,i9)", "! TOF(init)    TOF(fin)    No. of Peaks ", m.TOF_init, m.TOF_fin, job.fit.npeaks));
  // The refined job file from its d-to-TOF line on.
  std::istringstream in(tof_new_file_text(job, title));
  std::string line;
  for (int k = 1; std::getline(in, line); ++k)
    if (k >= 4) add(line);
  add("");
  for (const std::string& t : r.table) add(t);
  add("!");
  add("!     Rp(%)    Rwp(%)     Rexp(%)       Chi2 ");
  add(cwl_agreement_line(r.agreement, r.chi2));
  add(" ");
  add(" Output files:");
  std::string base = base_of(n.chosen_name);
  const size_t dot = base.find_last_of('.');
  if (dot != std::string::npos) base.erase(dot);
  for (const char* f : {"_PF.new:  input file with refined parameters ", "_PF.out:  summary of the fitting procedure",
                        "_PF.ref:  refined profile parameters (positions, intensities, H ... )"})
    add("    . " + base + f);
  return w;
}

int tof_profile_fitting(curvidex_params& p, TOF_Job& job, const Fit_Services& s, const CW_Run_Options& o,
                        TOF_Run_Result& result) {
  result = TOF_Run_Result{};
  TOF_Fit_Context& f = job.fit;
  const std::string code = cwl_file_code(o.fit_file_name);
  const int lun = o.listing_unit;
  korv::io::OpenSpec replace;
  replace.status = korv::io::FileStatus::Replace;
  korv::io::open_unit(lun, code + "_PF.OUT", replace);
  korv::io::write_fmt(lun, "(a)", "                  --- PROGRAM: Chronvar ---");
  korv::io::write_fmt(lun, "(/,a,a)", " => TITLE: ", o.data_name);
  korv::io::write_fmt(lun, "(a,f14.3)", " => TOF(init)       : ", f.model.TOF_init);
  korv::io::write_fmt(lun, "(a,f14.3)", " => TOF(fin )       : ", f.model.TOF_fin);
  korv::io::write_fmt(lun, "(a,i5)", " => Number of peaks : ", f.npeaks);
  Fit_Points pts;
  tof_fit_points(p, o.pattern, f, pts);
  korv::Array1<std::string> progress(f.LSQ_conditions.max_cycles + 2, std::string(100, ' '));
  const int error = tof_least_squares(f, pts, lun, s, result.chi2, nullptr, &progress);
  korv::io::close_unit(lun);
  if (error != 0) return 1;
  if (f.LSQ_conditions.converged) record_fitted_range(p, f.model.TOF_init, f.model.TOF_fin, !o.refit);
  if (!tof_output_files(job, pts, code, o.data_name))
    fit_message(s, "Curvidex message:", "! The output files of the fit could not be written !");
  if (!tof_peak_table(p, f, result.table)) return 1;
  std::vector<std::string> rows = {"", " => TITLE: " + o.data_name};
  rows.insert(rows.end(), result.table.begin(), result.table.end());
  replace_last_rows(code + "_PF.REF", o.refit ? o.previous_peaks : 0, rows);
  result.agreement = cwl_agreement_factors(pts, f.LSQ_conditions.n_free);
  if (o.make_plots && job.Cont != 1) {
    const size_t slash = code.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : code.substr(0, slash + 1);
    tof_fit_final_plot(p, f, pts, {folder, o.data_dir, o.data_name});
  }
  return 0;
}

}  // namespace curvidex_classic
