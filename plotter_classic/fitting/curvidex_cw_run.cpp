/*
 * Drives one constant-wavelength job through a fixed sequence: results files and listing first,
 * then either a simulation or a least squares, then the rows and curves. The job's fit context is
 * the shared state: it is printed as the starting model, handed to the least squares, then read
 * again for the output files and peak rows. That makes the order binding, since the header
 * builders must run before the fit and the peak results after it. Write failures do not stop a
 * fit; they are left in the command state while the return value tells only whether there is a
 * result.
 */
#include "curvidex_cw_run.h"
#include "curvidex_format.h"

#include <filesystem>
#include <utility>

#include "curvidex_cw_simulation.h"
#include "korv_io_format.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_file_names.h"
#include "korv_text.h"

namespace curvidex_classic {

namespace {


// A results file the job appends to is made at the job's start when it is
// new, with its header lines; true when it was new (or could not be made:
// the rows then bring the header).
bool start_results_file(const std::string& path, const std::vector<std::string>& header) {
  // An existing file is left alone whatever it holds, so rows of earlier runs survive and no
  // second header is added.
  if (std::filesystem::exists(path)) return false;
  std::string text, reason;
  // With an empty header the text stays empty and the file is made with no lines, which is how
  // "_PF.REF" and "_PF.IPC" start.
  for (const std::string& l : header) text += l + '\n';
  korv::io::write_file_replacing(path, text, reason);
  return true;
}

// Rows appended to a results file, every fit's after the earlier ones, its
// header first when it does not exist. A file that cannot be written is
// said and kept as the run's failure.
void result_rows(curvidex_params& p, const Fit_Services& s, const std::string& path,
                 const std::vector<std::string>& header, std::vector<std::string> rows) {
  // Normally the file was made at the job's start and this adds nothing; it matters when that
  // failed or the file has gone since. The rows are a copy, so the caller's list does not gain the
  // header.
  if (!std::filesystem::exists(path)) rows.insert(rows.begin(), header.begin(), header.end());
  // Zero rows to replace makes this a plain append, for a refit as well.
  if (replace_last_rows(path, 0, rows)) return;
  // One text is held, so a later failure in the same run takes the place of an earlier one.
  p.state.command.write_failure = "cannot write " + path;
  fit_message(s, "Curvidex message:", "! " + path + " could not be written !");
}

// Closes the listing; a failed write of it is said and kept.
void close_listing(curvidex_params& p, const Fit_Services& s, int lun, const std::string& path) {
  if (korv::io::close_unit(lun) == korv::io::io_ok) return;
  p.state.command.write_failure = "cannot write " + path;
  fit_message(s, "Curvidex message:", "! " + path + " could not be written !");
}

}  // namespace

std::vector<std::string> cwl_rst_header(const std::string& data_name, float lambda1, float lambda2, float ratio) {
  std::vector<std::string> h = {"! Curvidex profile fitting results:", "!   data file: " + data_name};
  // The d column goes with a usable wavelength: 1.54056 gives six header lines with a 114-dash
  // rule, 0 gives five lines with a 103-dash rule and no wavelength line.
  if (lambda1 > 1.0e-6f) {
    h.push_back("!    wave (A): " + fmt("(3(2x,f10.5))", lambda1, lambda2, ratio));
    h.push_back("!");
    h.push_back("!   2theta(deg.) sig_2th        d(A)   Intensity     sig_int         FWHM    FWHM_sig         ETA     ETA_sig");
    h.push_back("!" + std::string(114, '-'));
  } else {
    h.push_back("!");
    h.push_back("!   2theta(deg.) sig_2th    Intensity     sig_int         FWHM    FWHM_sig         ETA     ETA_sig");
    h.push_back("!" + std::string(103, '-'));
  }
  return h;
}

std::vector<std::string> cwl_irf_header(int npeaks) {
  // The count is three characters wide after five blanks, so one peak gives seven blanks and then
  // "1".
  return {"! Resolution function (IRESO=8) : 2theta(deg.)  HG(deg.)   HL(deg.)     S_L    D_L",
          "     " + fmt("(i3)", npeaks) + "      ! <<== include number of points in the following list"};
}

std::vector<std::string> cwl_out_header(const CW_Fit_Context& f, const std::string& title, float lambda1,
                                        float lambda2) {
  // Values and codes share one layout, counted from 1: slots 1 to 3 the globals, 4 to 9 the
  // profile parameters, then Nbac backgrounds, then four slots a peak. The indices below depend on
  // it.
  const CW_Peak_Fit_Model_Type& m = f.model;
  const korv::LSQ_State_Vector_Type& v = f.LSQ_state;
  const std::string dashes = "            ------------------------------------ ";
  // The first two entries are a single blank, not empty strings; cwl_log_header relies on there
  // being exactly two lines before the banner.
  std::vector<std::string> h = {" ", " ", dashes, "                  --- PROGRAM: Pelvar ---",
                                "          Curvidex constant-wavelength peak fitting", "                (version 1.0) ",
                                dashes, "", " => TITLE: " + title, "", " => 2Theta range, peaks and cycles read "};
  h.push_back(fmt("(a,1x,f12.6)", " => 2Theta(init)    :", m.Ang_init));
  h.push_back(fmt("(a,1x,f12.6)", " => 2Theta(fin )    :", m.Ang_fin));
  h.push_back(fmt("(a,1x,i5)", " => Number of peaks :", f.npeaks));
  h.push_back(fmt("(a,1x,i5)", " => Number of background points :", m.Nbac));
  h.push_back(fmt("(a,1x,i5)", " => Number of cycles:", f.LSQ_conditions.max_cycles));
  const auto value = [&v](const char* label, int k) {
    return std::string(label) + fmt("(f14.6,i3)", v.values(k), static_cast<int>(v.codes(k)));
  };
  h.push_back(" => Wave (A)               :" + fmt("(2f14.6)", lambda1, lambda2));
  h.insert(h.end(), {"", " => Global parameters                 Flag"});
  h.push_back(value(" => Kalph2/Kalph1 ratio    :", 1));
  h.push_back(value(" => Asymmetry parameter S_L:", 2));
  h.push_back(value(" => Asymmetry parameter D_L:", 3));
  h.insert(h.end(), {"", "      Profile Parameters for Pseudo-Voigt", "        pV(x) = ETA* L(x) + (1-ETA)* G(x)",
                     "    FWHM = SQRT((U tanT + V) tanT + W) + Z/cosT", "    ETA  = Eta0 + X * 2T ", ""});
  // The order of these labels must follow slots 4 to 9, as the loop pairs them by position alone.
  const char* names[6] = {" => Parameter  U           :", " => Parameter  V           :",
                          " => Parameter  W           :", " => Parameter  Z           :",
                          " => Parameter Eta0         :", " => Parameter  X           :"};
  for (int k = 0; k < 6; ++k) h.push_back(value(names[k], 4 + k));
  h.insert(h.end(), {"", " => Background parameters", "      Scatt. Variable     Background  Flag"});
  for (int i = 1; i <= m.Nbac; ++i)
    h.push_back(fmt("(2f18.4,i4)", m.bkg_pos(i), v.values(9 + i), static_cast<int>(v.codes(9 + i))));
  h.insert(h.end(), {"", "      Position      Intensity      D-Gamma         D-Eta          Flags", ""});
  for (int j = 1; j <= f.npeaks; ++j) {
    // First slot of peak j: with two background points, peak 1 starts at 12 and peak 2 at 16.
    // Position, intensity, D-Gamma and D-Eta follow in that order.
    const int k = 10 + m.Nbac + 4 * (j - 1);
    h.push_back(fmt("(f14.6,f14.2,2f14.6,5x,4i3)", v.values(k), v.values(k + 1), v.values(k + 2), v.values(k + 3),
                    static_cast<int>(v.codes(k)), static_cast<int>(v.codes(k + 1)),
                    static_cast<int>(v.codes(k + 2)), static_cast<int>(v.codes(k + 3))));
  }
  int refined = 0;
  // Any non-zero code counts once, whatever its size. Two globals, two profile parameters, two
  // backgrounds and peaks with two and three codes set give 11.
  for (int k = 1; k <= cw_parameter_count(m.Nbac, f.npeaks); ++k) refined += v.codes(k) != 0 ? 1 : 0;
  h.insert(h.end(), {"", fmt("(a,i4)", " => Total number of refined parameters: ", refined), ""});
  return h;
}

std::vector<std::string> cwl_log_header(const CW_Fit_Context& f, const std::string& title, float lambda1,
                                        float lambda2) {
  // Built from the listing's lines, so the numbers in the log cannot differ from those in
  // "_PF.OUT"; a label changed there must be changed in the table below too.
  const std::vector<std::string> out = cwl_out_header(f, title, lambda1, lambda2);
  // The listing's labels and their log counterparts.
  const std::vector<std::pair<std::string, std::string>> labels = {
      {" => Wave (A)               :", " => Wave (A)                :"},
      {" => Global parameters                 Flag", " => Global parameters                   Flag"},
      {" => Kalph2/Kalph1 ratio    :", " => Kalph2/Kalph1 ratio     : "},
      {" => Asymmetry parameter S_L:", " => Asymmetry parameter(S_L): "},
      {" => Asymmetry parameter D_L:", " => Asymmetry parameter(D_L): "},
      {" => Parameter  U           :", " => Parameter  U        :"},
      {" => Parameter  V           :", " => Parameter  V        :"},
      {" => Parameter  W           :", " => Parameter  W        :"},
      {" => Parameter  Z           :", " => Parameter  Z        :"},
      {" => Parameter Eta0         :", " => Parameter Eta0      :"},
      {" => Parameter  X           :", " => Parameter  X        :"}};
  std::vector<std::string> h = {"", ""};
  // Starts past the listing's two blank lines, which the two empty ones above stand for.
  for (size_t k = 2; k < out.size(); ++k) {
    std::string line = out[k];
    if (line.empty() || line.rfind(" => 2Theta range", 0) == 0) continue;
    // Only the label is exchanged and the formatted values after it are kept. No log label begins
    // with a listing label, so going on through the table after a match cannot change a line
    // twice.
    for (const auto& l : labels)
      if (line.rfind(l.first, 0) == 0) line = l.second + line.substr(l.first.size());
    h.push_back(line);
  }
  return h;
}

int cwl_profile_fitting(curvidex_params& p, CW_Job& job, const Fit_Services& s, const CW_Run_Options& o,
                        CW_Run_Result& result) {
  // Cleared first, so a result object used for an earlier job brings none of its peaks or report
  // lines into this one.
  result = CW_Run_Result{};
  CW_Fit_Context& f = job.fit;
  // The least squares' window shows what it was given when the job ends,
  // whatever way it ends.
  struct Shown {
    const Fit_Services& s;
    ~Shown() {
      if (s.ls_flush) s.ls_flush();
    }
  } shown{s};
  // The common stem of the output names: a path ending in "FAP.XRA" gives "FAP_PF.OUT" and the
  // others in the same folder.
  const std::string code = cwl_file_code(o.fit_file_name);
  if (s.log) s.log(" > fit_file_name : " + std::string(korv::trimmed(o.fit_file_name))), s.log(" > file_code     : " + code);
  // The results files the job appends to are there from its start, headed
  // when new, whatever way the job ends.
  start_results_file(code + "_PF.REF", {});
  if (job.IRF != 0) start_results_file(code + "_PF.IRF", cwl_irf_header(f.npeaks));
  if (o.open_ipc && p.state.x.x_space == 1) start_results_file(code + "_PF.IPC", {});
  if (p.state.x.x_space == 1)
    start_results_file(code + "_PF.RST", cwl_rst_header(o.data_name, o.lambda1, o.lambda2, o.ratio));
  const int lun = o.listing_unit;
  korv::io::OpenSpec replace;
  // Unlike the results files, which grow from fit to fit, the listing is started afresh by each
  // job.
  replace.status = korv::io::FileStatus::Replace;
  korv::io::open_unit(lun, code + "_PF.OUT", replace);
  // Job types 2 and 4 run without the second wavelength's share: the ratio is zeroed and held.
  // This has to precede the headers, so that they show the values really used.
  if (f.model.Jobt == 2 || f.model.Jobt == 4) f.LSQ_state.values(1) = 0.0f, f.LSQ_state.codes(1) = 0;
  // A job file's jobs are titled with the data file's name, the other fits
  // with the current pattern's title.
  const std::string& title = o.from_job_file ? o.data_name : o.title;
  for (const std::string& line : cwl_out_header(f, title, o.lambda1, o.lambda2))
    curvidex_classic::write_fmt(lun, "(a)", line);
  if (s.log)
    for (const std::string& line : cwl_log_header(f, title, o.lambda1, o.lambda2)) s.log(line);
  if (s.ls_line) s.ls_line(" TITLE: " + title), s.ls_line(" ");
  // Types 3 and 4 only simulate. They leave before any points are gathered, so no rows are
  // appended, though the results files made above remain.
  if (f.model.Jobt == 3 || f.model.Jobt == 4) {
    f.model.Npeak = f.npeaks;
    f.LSQ_state.n_params = cw_parameter_count(f.model.Nbac, f.npeaks);
    // The simulated profiles go to the current folder.
    result.simulated_points = cwl_profile_simulation(f, "");
    close_listing(p, s, lun, code + "_PF.OUT");
    // A negative point count is the simulation's sign of failure; zero or more counts as success.
    if (result.simulated_points < 0) p.state.command.write_failure = "cannot write profile.som";
    return result.simulated_points < 0 ? 1 : 0;
  }
  Fit_Points pts;
  cwl_fit_points(p, o.pattern, f, pts);
  if (pts.skipped > 0 && s.log)
    s.log("   . " + std::to_string(pts.skipped) + " point(s) without a weight left out of the fit");
  Array2<float> ysub;
  // Curves of the single peaks are kept for at most 15 peaks. Otherwise the array stays without
  // columns, and both the least squares and the final plot get a null pointer instead. 56 points
  // and one peak give a 56 by 1 array.
  if (f.npeaks <= 15 && pts.n > 0) ysub = Array2<float>(pts.n, std::max(f.npeaks, 1), 0.0f);
  // Entries start as 100 blanks, and the copy into the result window below takes the first blank
  // one as the end of the cycles.
  korv::Array1<std::string> progress(f.LSQ_conditions.max_cycles + 2, std::string(100, ' '));
  const int error = cwl_least_squares(f, pts, lun, s, result.chi2, ysub.extent(1) > 0 ? &ysub : nullptr, &progress);
  // Without a usable result the job ends here: the results files keep what they had at the start,
  // and only the listing has to be closed.
  if (error != 0) {
    close_listing(p, s, lun, code + "_PF.OUT");
    return 1;
  }
  // A fit that ran to its end without converging still writes its results, but its range is not
  // recorded.
  if (f.LSQ_conditions.converged) record_fitted_range(p, f.model.Ang_init, f.model.Ang_fin, !o.refit && !o.result_shown);
  for (int i = 1; i <= progress.size(); ++i) {
    const std::string& line = progress(i);
    if (line.find_first_not_of(' ') == std::string::npos) break;
    result.window.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
  }
  close_listing(p, s, lun, code + "_PF.OUT");
  // The peak tables hold the widths of the refined values: the least
  // squares ended with a last pass (cwl_last_pass).
  const int format = o.fit_format_code > 0 ? o.fit_format_code : job.format_code;
  // The profile file's title: the job file's for its jobs, the plot's for
  // the fits started on the plot (they put it into the model), blank or not.
  const CW_Profile_Names names{f.model.title, o.data_dir, o.data_name, format, o.from_job_file};
  // A failure here is reported and the run goes on, so the peak rows are still written and the
  // return value can still be 0.
  if (!cwl_output_files(job, pts, result.chi2, names, o.fit_file_name)) {
    p.state.command.write_failure = "cannot write " + code + "_PF.new or " + cwl_plv_file_name(o.fit_file_name);
    fit_message(s, "Curvidex message:", "! The output files of the fit could not be written !");
  }
  if (!cwl_peak_results(p, f, o.lambda1, result.peaks)) return 1;
  std::vector<std::string> ref, rst, irf;
  for (const CW_Peak_Result& r : result.peaks) {
    ref.push_back(r.ref_row);
    rst.push_back(r.rst_row);
    irf.push_back(r.irf_row);
    result.report.push_back(r.window_row);
  }
  // Each fit's rows of "_PF.REF" under an empty line, its title and the
  // column header.
  ref.insert(ref.begin(), {"", " => TITLE: " + std::string(korv::trimmed(o.fit_file_name)),
                           "!   Position      Sigma     Intensity       Sigma       FWHM        Sigma       Eta         Sigma"
                           "       HG**2          HG        HL       Beta_G       Beta_L       Beta        Imax"});
  // No file header is passed because each block carries its own three lines. One peak makes four
  // lines, and a second fit brings the file to eight, while "_PF.RST" goes from seven to eight
  // under its single header.
  result_rows(p, s, code + "_PF.REF", {}, ref);
  if (p.state.x.x_space == 1)
    result_rows(p, s, code + "_PF.RST", cwl_rst_header(o.data_name, o.lambda1, o.lambda2, o.ratio), rst);
  if (job.IRF != 0) {
    result_rows(p, s, code + "_PF.IRF", cwl_irf_header(f.npeaks), irf);
    result.irf_written = true;
  }
  result.agreement = cwl_agreement_factors(pts, f.LSQ_conditions.n_free);
  result.report.push_back("!     Rp(%)    Rwp(%)     Rexp(%)       Chi2 ");
  result.report.push_back(cwl_agreement_line(result.agreement, result.chi2));
  // Plotting comes last and has no bearing on the return value; the files and the report are
  // complete without it.
  if (o.make_plots && job.fit.model.Cont != 1)
    // "cvx_fit.dom" in the current folder, the other curves beside the data.
    cwl_fit_final_plot(p, f, pts, ysub.extent(1) > 0 ? &ysub : nullptr, {"", o.data_dir, o.data_name});
  return 0;
}

void cwl_irf_created(const Fit_Services& s, const std::string& fit_file_name) {
  if (s.log) s.log(" Create IRF file  : "), s.log("  > fit_file_name : " + std::string(korv::trimmed(fit_file_name)));
  // The box needs a file name with an extension and a message service; the log lines above need
  // only the log.
  if (korv::has_extension(fit_file_name) && s.message)
    s.message("Curvidex message:", cwl_file_code(fit_file_name) + "_PF.IRF FILE has been created");
}

}  // namespace curvidex_classic
