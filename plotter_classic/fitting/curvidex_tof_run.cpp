#include "curvidex_tof_run.h"

#include <fstream>

#include "korv_io_format.h"
#include "korv_io_units.h"

namespace curvidex_classic {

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
  std::ofstream(code + "_PF.new", std::ios::binary) << tof_new_file_text(job, o.data_name);
  std::ofstream(code + "_TOF.prf", std::ios::binary) << tof_prf_text(f, pts, o.data_name);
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
