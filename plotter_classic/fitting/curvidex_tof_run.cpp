/*
 * Carries one time-of-flight job from its starting model to its output files, and builds the texts
 * that describe it. The run writes the starting model to the listing and the log, selects the
 * points, refines the job in place, then writes the refined files, the peak table and the
 * agreement factors. The result it fills is what the report is later made from. The log's header
 * is derived from the listing's header by line position, so the two must be changed together.
 */
#include "curvidex_tof_run.h"
#include "curvidex_tof_files.h"
#include "curvidex_format.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "korv_io_format.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_file_names.h"

namespace curvidex_classic {

std::vector<std::string> tof_report_lines(const TOF_Job& job, const TOF_Run_Result& r, const CW_Report_Names& n) {
  std::vector<std::string> w;
  // Trailing blanks are dropped, and a line of blanks only becomes empty. A line that must keep
  // its blank therefore has to go to w directly.
  const auto add = [&w](std::string line) {
    line.erase(line.find_last_not_of(' ') + 1);
    w.push_back(line);
  };
  const auto base_of = [](const std::string& path) { return std::string(korv::file_part(path)); };
  const std::string title = base_of(n.fit_from_pik_file ? n.chosen_name : n.fit_file_name);
  if (n.refit) add(""), add("");
  add(" Data file            : " + n.fit_file_name);
  if (n.fit_from_pik_file) add(" Input parameters file: " + n.pik_file_name);
  add("  => TITLE: " + title);
  const TOF_Peak_Fit_Model_Type& m = job.fit.model;
  add(curvidex_classic::fmt("(a,2f12.4,i9)", "! TOF(init)    TOF(fin)    No. of Peaks ", m.TOF_init, m.TOF_fin, job.fit.npeaks));
  // The refined job file from its d-to-TOF line on.
  std::istringstream in(tof_new_file_text(job, title, false));
  // The first three lines of the job text, title, column header and range, are skipped because the
  // report has already given title and range in its own form.
  std::string line;
  for (int k = 1; std::getline(in, line); ++k)
    if (k >= 4) add(line);
  add("");
  for (const std::string& t : r.table) add(t);
  // A table cut short by a failed width search ends the report here, without agreement factors or
  // the list of output files.
  if (r.table_cut) return w;
  add("!");
  add("!     Rp(%)    Rwp(%)     Rexp(%)       Chi2 ");
  add(cwl_agreement_line(r.agreement, r.chi2));
  w.push_back(" ");  // one blank, kept
  add(" Output files:");
  const std::string base(korv::without_extension(base_of(n.chosen_name)));
  for (const char* f : {"_PF.new:  input file with refined parameters ", "_PF.out:  summary of the fitting procedure",
                        "_PF.ref:  refined profile parameters (positions, intensities, H ... )"})
    add("    . " + base + f);
  return w;
}

namespace {
// Shared by both headers: tof_log_header finds the peak rows by comparing lines with this exact
// text.
constexpr const char* peak_columns =
    "    Position       Intensity    Shift-Sigma   Shift-alpha    Shift-beta    Shift-Eta       Flags";
}  // namespace

std::vector<std::string> tof_out_header(const TOF_Fit_Context& f, const std::string& title) {
  const TOF_Peak_Fit_Model_Type& m = f.model;
  const korv::LSQ_State_Vector_Type& v = f.LSQ_state;
  const std::string dashes = "            ------------------------------------ ";
  std::vector<std::string> h = {" ",
                                " ",
                                dashes,
                                "                  --- PROGRAM: Chronvar ---",
                                "          Curvidex time-of-flight peak fitting",
                                "                (version 0.1 January 2003) ",
                                dashes, "", " => TITLE: " + title, "", " => TOF range, peaks and cycles read "};
  h.push_back(fmt("(a,f14.3)", " => TOF(init)       : ", m.TOF_init));
  h.push_back(fmt("(a,f14.3)", " => TOF(fin )       : ", m.TOF_fin));
  h.push_back(fmt("(a,i5)", " => Number of peaks : ", f.npeaks));
  h.push_back(fmt("(a,i5)", " => Number of background points : ", m.Nbac));
  h.push_back(fmt("(a,i5)", " => Number of cycles: ", f.LSQ_conditions.max_cycles));
  h.insert(h.end(), {"", " => Global parameters          Flag"});
  // Each name is padded to 16 characters, and tof_log_header cuts its lines at 16 to keep the name
  // and print the value anew.
  const char* names[6] = {" => Global-Alpha", " => Global-Beta ", " => Sig-2       ",
                          " => Sig-1       ", " => Sig-0       ", " => Global-Eta  "};
  for (int k = 1; k <= 6; ++k)
    h.push_back(names[k - 1] + fmt("(f14.6,i3)", v.values(k), static_cast<int>(v.codes(k))));
  h.insert(h.end(), {"", " => Background parameters", "      Scatt. Variable     Background  Flag"});
  for (int i = 1; i <= m.Nbac; ++i)
    h.push_back(fmt("(2f18.4,i4)", m.bkg_pos(i), v.values(6 + i), static_cast<int>(v.codes(6 + i))));
  h.insert(h.end(), {"", peak_columns, ""});
  for (int j = 1; j <= f.npeaks; ++j) {
    const int b = m.Nbac + 7 + 6 * (j - 1);
    const auto c = [&v, b](int q) { return static_cast<int>(v.codes(b + q)); };
    h.push_back(fmt("(f14.6,f14.2,4f14.6,5x,6i2)", v.values(b), v.values(b + 1), v.values(b + 2), v.values(b + 3),
                    v.values(b + 4), v.values(b + 5), c(0), c(1), c(2), c(3), c(4), c(5)));
  }
  // Any nonzero code counts as refined. With Nbac = 2 and one peak the loop covers entries 1 to
  // 14.
  int refined = 0;
  for (int k = 1; k <= 6 + m.Nbac + 6 * f.npeaks; ++k) refined += v.codes(k) != 0 ? 1 : 0;
  h.insert(h.end(), {"", fmt("(a,i4)", " => Total number of refined parameters: ", refined), ""});
  return h;
}

std::vector<std::string> tof_log_header(const TOF_Fit_Context& f, const std::string& title) {
  const std::vector<std::string> out = tof_out_header(f, title);
  const korv::LSQ_State_Vector_Type& v = f.LSQ_state;
  const TOF_Peak_Fit_Model_Type& m = f.model;
  // The listing's two one-blank lines open the log's copy as they are; every
  // other line follows trimmed, the empty ones included, up to the count of
  // refined parameters that closes the starting model.
  std::vector<std::string> h = {" ", " "};
  // Both start past the last line, meaning not met yet, so no line is taken for a parameter row
  // before its heading has been seen.
  size_t globals = out.size(), peaks = out.size();
  // The loop stops one line early to leave out the empty line that ends the listing's header.
  for (size_t k = 2; k + 1 < out.size(); ++k) {
    std::string line = out[k];
    if (k == 3 || k == 5) line = " " + line;
    // The global values follow their heading at once, the peak rows only after an empty line,
    // hence k + 1 and k + 2. With Nbac = 2 the globals start at index 18 and the peaks at 32.
    if (line.rfind(" => Global parameters", 0) == 0) globals = k + 1;
    if (line == peak_columns) peaks = k + 2;
    // These rows are printed again from the parameters with fewer decimals than in the listing.
    // The max with 0 keeps a negative peak count from becoming a huge size_t.
    if (k >= globals && k < globals + 6) {
      const int g = static_cast<int>(k - globals) + 1;
      line = out[k].substr(0, 16) + fmt("(f12.4,i3)", v.values(g), static_cast<int>(v.codes(g)));
    } else if (k >= peaks && k < peaks + static_cast<size_t>(std::max(f.npeaks, 0))) {
      const int b = m.Nbac + 7 + 6 * static_cast<int>(k - peaks);
      const auto c = [&v, b](int q) { return static_cast<int>(v.codes(b + q)); };
      line = fmt("(f14.4,f14.2,4f14.5,5x,6i2)", v.values(b), v.values(b + 1), v.values(b + 2), v.values(b + 3),
                 v.values(b + 4), v.values(b + 5), c(0), c(1), c(2), c(3), c(4), c(5));
    }
    line.erase(line.find_last_not_of(' ') + 1);
    h.push_back(line);
  }
  return h;
}

// Returns 1 when the least squares fail and 0 otherwise. An output file that cannot be written
// does not change the return value: it sets write_failure, where a later failure replaces an
// earlier one, and shows a message, and the job goes on. After a failed fit, result holds only
// chi2 and the progress lines.
int tof_profile_fitting(curvidex_params& p, TOF_Job& job, const Fit_Services& s, const CW_Run_Options& o,
                        TOF_Run_Result& result) {
  result = TOF_Run_Result{};
  TOF_Fit_Context& f = job.fit;
  // The least squares' window shows what it was given when the job ends,
  // whatever way it ends.
  struct Shown {
    const Fit_Services& s;
    // Runs at both returns and when an exception unwinds, so no exit needs a flush of its own.
    ~Shown() {
      if (s.ls_flush) s.ls_flush();
    }
  } shown{s};
  const std::string code = tof_file_code(o.fit_file_name);
  const int lun = o.listing_unit;
  korv::io::OpenSpec replace;
  replace.status = korv::io::FileStatus::Replace;
  korv::io::open_unit(lun, code + "_PF.OUT", replace);
  // The files the job opens at its start, whatever way it ends: "_PF.REF"
  // made when new, the refined job file replaced by an empty one.
  std::string reason;
  // "_PF.REF" gathers tables from job to job, so an existing one is kept. "_PF.new" is emptied, so
  // a failed fit does not leave an earlier job's parameters there.
  if (!std::filesystem::exists(code + "_PF.REF")) korv::io::write_file_replacing(code + "_PF.REF", "", reason);
  korv::io::write_file_replacing(code + "_PF.new", "", reason);
  // Both headers must be made before the least squares, which overwrite the starting values in f.
  for (const std::string& line : tof_out_header(f, o.data_name)) curvidex_classic::write_fmt(lun, "(a)", line);
  if (s.log)
    for (const std::string& line : tof_log_header(f, o.data_name)) s.log(line);
  if (s.ls_line) s.ls_line(" TITLE: " + o.data_name);
  Fit_Points pts;
  tof_fit_points(p, o.pattern, f, pts);
  // Room for two lines more than the cycles, 22 for 20 cycles. Rows the fit does not fill stay
  // blank and are passed over below.
  korv::Array1<std::string> progress(f.LSQ_conditions.max_cycles + 2, std::string(100, ' '));
  const int error = tof_least_squares(f, pts, lun, s, result.chi2, nullptr, &progress);
  for (int i = 1; i <= progress.size(); ++i) {
    const std::string& line = progress(i);
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    result.window.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
  }
  // The listing is closed before error is looked at, so a failed fit has its listing closed too.
  if (korv::io::close_unit(lun) != korv::io::io_ok) {
    p.state.command.write_failure = "cannot write " + code + "_PF.OUT";
    fit_message(s, "Curvidex message:", "! " + code + "_PF.OUT could not be written !");
  }
  // A converged job adds its range before its chi2 is judged: a chi2 too
  // small to give output still leaves the range on the plot.
  if (f.LSQ_conditions.converged) record_fitted_range(p, f.model.TOF_init, f.model.TOF_fin, !o.refit && !o.result_shown);
  if (error != 0) return 1;
  // The refined job names the format of the pattern loaded last (a job
  // file's own Inst where no load gave one, so that the file reads back).
  TOF_Job refined = job;
  // Only the copy gets the other Inst; the caller's job keeps its own. The copy is taken after the
  // fit and so holds the refined values.
  if (p.readers.last_PV_Format != -99) refined.Inst = p.readers.last_PV_Format;
  if (!tof_output_files(refined, pts, code, o.data_name)) {
    p.state.command.write_failure = "cannot write " + code + "_PF.new or " + code + "_TOF.prf";
    fit_message(s, "Curvidex message:", "! The output files of the fit could not be written !");
  }
  result.table_cut = !tof_peak_table(p, f, result.table);
  // A cut table is added as well, with the rows it has. Replacing the last 0 rows makes the call
  // below an append.
  std::vector<std::string> rows = {"", " => TITLE: " + o.data_name};
  rows.insert(rows.end(), result.table.begin(), result.table.end());
  // Every job, a refit too, adds its table.
  if (!replace_last_rows(code + "_PF.REF", 0, rows)) {
    p.state.command.write_failure = "cannot write " + code + "_PF.REF";
    fit_message(s, "Curvidex message:", "! " + code + "_PF.REF could not be written !");
  }
  result.agreement = cwl_agreement_factors(pts, f.LSQ_conditions.n_free);
  if (o.make_plots && job.Cont != 1) {
    // "cvx_fit.dom" in the current folder, the other curves beside the data.
    tof_fit_final_plot(p, f, pts, {"", o.data_dir, o.data_name});
  }
  return 0;
}

}  // namespace curvidex_classic
