// The program's routines of the peak-fitting engines, the searches and the
// pattern arithmetic: the job-file fits (constant wavelength, time of
// flight), the single-peak and doublet fits, the automatic peak and
// background searches, sum, difference, average, derivative, smoothing and
// Fourier filtering, and the X-space changes, their questions asked by the
// kit's boxes and item dialogs.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "curvidex_background.h"
#include "curvidex_cif_profiles.h"
#include "curvidex_classic_fit_mouse.h"
#include "curvidex_classic_modules.h"
#include "curvidex_combine.h"
#include "curvidex_conversions.h"
#include "curvidex_cw_dialog.h"
#include "curvidex_cw_files.h"
#include "curvidex_cw_intrinsic.h"
#include "curvidex_cw_mouse.h"
#include "curvidex_cw_run.h"
#include "curvidex_dessin.h"
#include "curvidex_filters.h"
#include "curvidex_frame.h"
#include "curvidex_fit_point_dialogs.h"
#include "curvidex_format_dialogs.h"
#include "curvidex_instrument_dialogs.h"
#include "curvidex_linear_fit.h"
#include "curvidex_log.h"
#include "curvidex_plot_text.h"
#include "curvidex_readers.h"
#include "curvidex_rescale.h"
#include "curvidex_resolution.h"
#include "curvidex_search_dialogs.h"
#include "curvidex_menu.h"
#include "curvidex_pattern_dialogs.h"
#include "curvidex_peak_modes.h"
#include "curvidex_peak_search.h"
#include "curvidex_pik_input.h"
#include "curvidex_point_modes.h"
#include "curvidex_single_peak.h"
#include "curvidex_texts.h"
#include "curvidex_widths.h"
#include "curvidex_x_space_dialogs.h"
#include "curvidex_zoom_mode.h"
#include "curvidex_system.h"
#include "curvidex_tof_files.h"
#include "curvidex_tof_run.h"
#include "korv_gui.h"
#include "korv_io_replace.h"
#include "korv_os.h"

namespace curvidex_classic {

namespace {

namespace gui = korv::gui;

bool blank(const std::string& t) { return t.find_first_not_of(' ') == std::string::npos; }

// 2theta and single-crystal scans go to the constant-wavelength fit, time
// of flight and energy to the time-of-flight one.
bool constant_wavelength_fit(const curvidex_params& p) {
  return p.state.x.two_theta_data || p.state.x.single_crystal_data;
}

// The fit set up with the mouse: its model, the entry's clicks, the
// requests the parameter dialog leaves, the outputs asked and the
// resolution loaded; the result window and the peaks of the last fit.
struct Mouse_Fit_State {
  CW_Fit_Context cw;
  TOF_Fit_Context tof;
  IRF_Resolution irf;
  int previous_tof_lines = 0;
  CW_Mouse_Entry entry;
  bool fit_mode_on = false, fit_result_shown = false, add_peaks_requested = false, load_irf_requested = false;
  bool auto_peaks_found = false;
  bool searched_peaks_fitted = false;  // the model holds the refined peaks of the last search
  bool create_irf = false, create_ipc = false, create_irf_at_open = false;
  bool irf_loaded = false;
  std::string irf_file_name;
  int fit_text_window = -1, instruction_window = -1;
  int ls_window = -1;  // the least squares' cycle reports
  int previous_peaks = 0;
  std::string data_file;  // the data file of the fit shown, and its format
  int data_format = 0;
  // The profile file of a searched or job-file fit shown in place of the
  // patterns, and the data file (with its format) that fit was made on.
  std::string profile_file, profile_data_file;
  int profile_data_format = 0;
};

// What the commands keep between them.
struct Fitting_State {
  Peak_Search_Settings search;
  Peak_Search_Result last_search;
  int fourier_window = 0;  // the smoothing passes are the dialogs', shared with the searches
  int centroid_window = 0, irf_window = 0;
  float centroid_xmax = 0.0f;  // where the last maximum was: kept when no point is above 1e-9
  Mouse_Fit_State fit;
};
Fitting_State& kept() {
  static Fitting_State f;
  return f;
}

}  // namespace

void clear_peak_fit_table() {
  korv::LSQ_State_Vector_Type& t = kept().fit.cw.LSQ_state;
  t.codes.fill(0);
  t.values.fill(0.0f);
}

namespace {

Fit_Services fit_services(curvidex_params& p) {
  Fit_Services s;
  s.message = [](const std::string& title, const std::string& text) { curvidex_box(title, text); };
  if (!p.state.command.command_file_mode) s.converged = s.message;
  s.ask_continue = [] { return curvidex_ask("Continue ?", "Profile fitting"); };
  s.log = [&p](const std::string& line) { program_log(p, line); };
  return s;
}

void engine_window(int& handle, const char* title, float left, const std::vector<std::string>& lines,
                   bool icon = false);

// The services of a run whose least squares write their window as they go
// (constant wavelength: "L.S. refinement of CWL data:", else time of
// flight).
Fit_Services with_ls_window(Fit_Services s, bool cw) {
  const char* title = cw ? "L.S. refinement of CWL data:" : "L.S. refinement of T.O.F. data: ";
  const auto pending = std::make_shared<std::vector<std::string>>();
  s.ls_line = [pending](const std::string& line) { pending->push_back(line); };
  s.ls_flush = [pending, title] {
    if (pending->empty()) return;
    engine_window(kept().fit.ls_window, title, 0.05f, *pending);
    pending->clear();
  };
  return s;
}

// The open dialog of a command: the chosen name ("" when cancelled), its
// folder the data folder.
std::string choose(curvidex_params& p, const std::string& title, const std::string& filter,
                   const std::string& start = "") {
  gui::FileRequest r;
  r.title = title;
  r.filter = filter;
  r.flags = gui::file_must_exist;
  r.start_name = blank(start) ? p.state.dirs.data_dir : start;
  std::string name;
  if (!gui::select_file(r, name) || chosen_file_refused(name)) return {};
  std::string short_name, folder;
  get_name_directory(name, short_name, folder);
  if (!folder.empty()) p.state.dirs.data_dir = folder;
  return name;
}

// A fresh store for a fit's data file: the program reset, the fit's
// parameter table (filled by the fit in progress) kept.
void reset_for_fit_data() {
  const korv::LSQ_State_Vector_Type& t = kept().fit.cw.LSQ_state;
  const korv::Array1<std::int16_t> codes = t.codes;
  const korv::Array1<float> values = t.values;
  reinitialisation(session());
  kept().fit.cw.LSQ_state.codes = codes;
  kept().fit.cw.LSQ_state.values = values;
}

// What a read that empties the store changes, kept to be put back when the
// read fails.
struct Shown_Data {
  Pattern_Store_Type store;
  Plot_View_State_Type state;
  Reader_State readers;
  explicit Shown_Data(const curvidex_params& p) : store(p.store), state(p.state), readers(p.readers) {}
  void put_back(curvidex_params& p) const { p.store = store, p.state = state, p.readers = readers; }
};

// The data file of a fit job: the pattern shown when it is the file chosen,
// else the chosen file read into a fresh store in the job's format.  The
// pattern's number, 0 when none could be had (the reader has said why): the
// patterns shown are then put back as they were.
int job_pattern(curvidex_params& p, int format_code, std::string& file) {
  const int cur = current_pattern(p);
  const std::string shown = p.state.selection.nb_patterns >= cur && cur <= p.store.data_file_features.size()
                                ? p.store.data_file_features(cur).full_path
                                : std::string();
  // The filter of the job's data format.
  std::string filter = "Data file|*.*";
  if (format_code >= 1 && format_code <= p.store.curvidex_data_file.size()) {
    const Format_File_Entry& e = p.store.curvidex_data_file(format_code);
    if (!blank(e.filter)) filter = (blank(e.label) ? std::string("Data file") : e.label) + "|" + e.filter;
  }
  // Asked in the working folder (the job file's).
  file = choose(p, "Select a data file:", filter);
  if (blank(file)) return 0;
  // The pattern shown, also when it was named relative to the folder.
  std::error_code same;
  if (file == shown || (!blank(shown) && std::filesystem::equivalent(file, right_trimmed(shown), same))) return cur;
  const Shown_Data before(p);
  const auto read = session().routines.readers.lecture_fichier;
  reset_for_fit_data();
  p.state.files.input_file_name = file;
  p.state.command.format_code = format_code;
  p.state.command.read_ok = false;
  if (read) read(p);
  if (p.state.command.read_ok) return 1;
  before.put_back(p);
  program_redraw(p);
  return 0;
}

// The format pattern k was read in (the program's current one when the
// store does not say).
int pattern_format(const curvidex_params& p, int k) {
  const int code = k >= 1 && k <= p.store.data_file_features.size() ? p.store.data_file_features(k).format_code : 0;
  return code != 0 ? code : p.state.command.format_code;
}

CW_Run_Options run_options(const curvidex_params& p, const std::string& file, int pattern) {
  CW_Run_Options o;
  o.fit_file_name = file;
  std::string name, folder;
  get_name_directory(file, name, folder);
  o.data_dir = folder, o.data_name = name;
  o.pattern = pattern;
  o.result_shown = kept().fit.fit_result_shown;
  o.open_ipc = kept().fit.create_ipc && kept().fit.irf_loaded;
  // The current pattern's title: its own, else the one its reader gave
  // the plot.
  const int c = current_pattern(p);
  if (c >= 1 && c <= p.store.data_file_features.size()) o.title = right_trimmed(p.store.data_file_features(c).title);
  if (blank(o.title)) o.title = right_trimmed(p.state.legends.main_title);
  o.fit_format_code = pattern_format(p, pattern);
  // The program's current wavelengths (those its readers, its wavelength
  // dialog and the doublet fits set), not the one stored with the pattern.
  o.lambda1 = p.readers.lambda1, o.lambda2 = p.readers.lambda2, o.ratio = p.readers.lambda_ratio;
  return o;
}

// 1, 2 a fit of the data, 3, 4 a simulation.
int job_type(const CW_Job& j) { return j.fit.model.Jobt; }
int job_type(const TOF_Job& j) { return j.Jobt; }

void after_fit(curvidex_params& p) {
  p.state.selection.selected_pattern = 1;
  program_redraw(p);
}

// What the jobs of a job file left: whether a job file and its data file
// were chosen and read, whether a job gave no result, and when the last job
// was a fit, the data file it was made on with its format.
struct Job_File_Outcome {
  bool chosen = false;
  bool fit_error = false;
  bool last_fitted = false;
  std::string data_file;
  int data_format = 0;
};

// 614 and 615: the jobs of a job file fitted one after the other on the
// pattern of the data file asked for (none for a file of simulations), their
// results in the files beside it and in the result window; no result curves
// (the entry shows the profile file instead).  Job: CW_Job or TOF_Job; read
// and fit their engine's reader and run; report shows a job's result.
template <class Job, class Result, class Read, class Fit, class Report>
Job_File_Outcome fit_job_file(curvidex_params& p, Read read, Fit fit, Report report) {
  Job_File_Outcome out;
  std::string job_file =
      choose(p, "Select Profile fitting input file to edit", "Profile fitting input files|*.PIK;*.NEW;*.pik;*.new");
  if (blank(job_file)) return out;
  std::vector<Job> jobs;
  std::string error;
  Job refused;
  bool refused_read = false;  // the refused job passed its header
  const bool read_ok = read(job_file, jobs, error, refused, refused_read) && !jobs.empty();
  // The first job's title, header or Inst not read stops before anything
  // else; a later refusal comes when the jobs are read one by one, after the
  // jobs before it have run.
  const bool header_refused = !read_ok && jobs.empty() && !refused_read;
  const auto refuse = [&]() {
    curvidex_box("Curvidex message: ", error.empty() ? "! No job in " + job_file + " !" : error);
    if (error.rfind("!  Format non compatible with Curvidex !", 0) == 0) curvidex_box("Curvidex message: ", right_trimmed(job_file));
  };
  if (header_refused) return refuse(), out;
  // A refined .new is read through its .pik copy (which replaces a .pik of
  // the same name), so the run may write the .new anew.
  std::string ext = std::filesystem::path(job_file).extension().string();
  lower_case(ext);
  if (ext == ".new") {
    const std::string copy = std::filesystem::path(job_file).replace_extension(".pik").string();
    std::string reason;
    if (!korv::io::copy_file_replacing(job_file, copy, reason)) {
      curvidex_box("Curvidex message: ", "! " + copy + " could not be written !\n" + reason);
      return out;
    }
    job_file = copy;
  }
  const Job& first = jobs.empty() ? refused : jobs.front();
  std::string file = job_file;
  int pattern = 1;
  // The data file is asked when the first job is a fit (the simulations
  // take the job file's name).
  if (job_type(first) <= 2) {
    pattern = job_pattern(p, first.format_code, file);
    if (pattern == 0) return out;
  }
  // The jobs read are never the file the fit writes (a .new of the same
  // data file): refused before anything is written.
  const std::string code = std::is_same_v<Job, TOF_Job> ? tof_file_code(file) : cwl_file_code(file);
  for (const std::string& written : {code + "_PF.new", code + "_PF.OUT", code + "_PF.REF", code + "_PF.RST",
                                     code + "_PF.IRF", code + "_TOF.prf", cwl_plv_file_name(file)})
    if (korv::io::same_file(job_file, written) || korv::io::same_file(file, written)) {
      const std::string& read = korv::io::same_file(job_file, written) ? job_file : file;
      curvidex_box("Curvidex message: ",
                   "! " + read + " is named like a file the run writes: refused, nothing written !");
      return out;
    }
  out.chosen = true;
  const Fit_Services s = with_ls_window(fit_services(p), !std::is_same_v<Job, TOF_Job>);
  CW_Run_Options o = run_options(p, file, pattern);
  o.make_plots = false;
  o.from_job_file = true;
  CW_Report_Names names;
  names.fit_file_name = file;
  names.pik_file_name = job_file;
  names.chosen_name = o.data_name;
  names.fit_from_pik_file = true;
  names.lambda1 = p.readers.lambda1, names.lambda2 = p.readers.lambda2;
  // A job without a result is not reported; the jobs after it still run.
  for (Job& job : jobs) {
    Result r;
    if (fit(p, job, s, o, r) != 0) {
      out.fit_error = true;
      continue;
    }
    report(p, job, r, names);
    out.last_fitted = job_type(job) <= 2;
  }
  out.data_file = file;
  out.data_format = o.fit_format_code;
  after_fit(p);
  // A job refused after the ones before it ran: nothing is shown.
  if (!read_ok) {
    refuse();
    out.chosen = false;
  }
  return out;
}

// 616 to 620 and the command files' single-peak fits: the window of the
// plot fitted with one line or a K-alpha doublet, its results in the fit's
// files and window.
int inst_of_format(int format_code);
void cwl_plv_output_window(curvidex_params& p, const CW_Fit_Context& f, const CW_Run_Result& r,
                           const CW_Report_Names& names, bool create_irf, bool create_ipc,
                           const std::vector<std::string>& ipc);
void fit_ran(curvidex_params& p, bool ok);
void entry_redraw(curvidex_params& p);

// The fitting item updated after a fit, an entry ended or a step of it:
// Profile fitting offered (the kit's state 0); the other items keep the
// states they had.
void fitting_item_update(curvidex_params& p) { enable_menu_items(p, {612}); }
bool job_file_entry(curvidex_params& p, bool tof);

void single_peak(curvidex_params& p, const char* mode) {
  // The program's fit state: what the window does not set (U, V, Z, X, the
  // asymmetries, a single line's wavelengths) stays as the last fit left it.
  Mouse_Fit_State& m = kept().fit;
  CW_Fit_Context& f = m.cw;
  m.create_irf = m.create_ipc = m.load_irf_requested = false;
  const Fit_Services s = with_ls_window(fit_services(p), true);
  float chi2 = 0.0f;
  int error = 1;
  // The fit of the window is a whole constant-wavelength job: its files
  // beside the data, its least squares' window and its result window.
  const bool ran = fit_single_peak_procedure(p, f, mode, [&](curvidex_params& q, CW_Fit_Context& c) {
    // The peaks of a search on screen: the fit's entry takes its job-file
    // way (a job file and its data file asked, its jobs run); no job file
    // chosen, the search's peaks are no longer the fit's.
    if (m.auto_peaks_found) {
      if (!job_file_entry(q, false)) m.auto_peaks_found = false;
      error = 0;
      return;
    }
    c.npeaks = 1;
    c.LSQ_conditions.max_cycles = 99;
    c.LSQ_state.values(8) = 1.0e-5f;
    for (const int m : {8, 10, 11, 12, 13, 14}) c.LSQ_state.codes(m) = 1;
    const int k = current_pattern(q);
    std::string file = k <= q.store.data_file_features.size() ? right_trimmed(q.store.data_file_features(k).full_path)
                                                              : std::string();
    if (blank(file)) file = "cvx.dat";
    CW_Job job;
    job.fit = c;
    job.fit.model.Npeak = 1;
    job.fit.model.Inst = inst_of_format(q.state.command.format_code);
    job.fit.model.title = right_trimmed(q.state.legends.main_title);  // the plot's title
    job.format_code = q.state.command.format_code;
    job.Ncyc = 99;
    job.IRF = 0;
    CW_Run_Options o = run_options(q, file, k);
    // The fit's curves replace the patterns shown, as after any fit; the
    // window's pattern comes back into its slot after the run.
    o.make_plots = !q.state.command.command_file_mode;
    CW_Run_Result r;
    error = cwl_profile_fitting(q, job, s, o, r);
    if (error != 0) return;
    c = job.fit;
    chi2 = r.chi2;
    CW_Report_Names names;
    names.fit_file_name = o.fit_file_name;
    names.chosen_name = o.data_name;
    names.refit = m.fit_result_shown;  // a result on screen: the report is set apart
    names.lambda1 = q.readers.lambda1, names.lambda2 = q.readers.lambda2;
    cwl_plv_output_window(q, c, r, names, false, false, {});
    if (q.state.command.command_file_mode) return;
    fit_ran(q, true);
    entry_redraw(q);
  });
  // Fewer than three points: the width of the start values would be no
  // number.
  if (!ran) curvidex_box("Curvidex message:", "! The window holds fewer than three points: no fit !");
  if (ran && error == 0) program_redraw(p);
}

// The searched window: the plot's frame, else the current pattern's X range.
void search_window(curvidex_params& p) {
  Arithmetic_State& a = p.arith;
  if (a.frame_x_min < a.frame_x_max) return;
  const int k = p.state.kind.prf_file ? 3 : current_pattern(p);
  if (k > p.store.nombre_de_points.size() || p.store.nombre_de_points(k) < 1) return;
  const int n = p.store.nombre_de_points(k);
  a.frame_x_min = std::min(p.store.X(1, k), p.store.X(n, k));
  a.frame_x_max = std::max(p.store.X(1, k), p.store.X(n, k));
}

// The folder of the searches' files: the program's current folder.
std::filesystem::path search_folder() {
  const std::string here = korv::os::current_directory();
  return here.empty() ? std::filesystem::path(".") : std::filesystem::path(here);
}

// The list windows of a search: its background points (not while a peak
// search's result is on screen) and its peaks.
Search_Windows search_windows() {
  Search_Windows w;
  w.background = [](curvidex_params& q, int m) {
    Plot_Redraw_State& pl = q.plot;
    const Array1<float>& bx = q.arith.background_X;
    const Array1<float>& by = q.arith.background_Y;
    pl.background_x.assign(static_cast<size_t>(std::max(m, 0)), 0.0f);
    pl.background_y.assign(pl.background_x.size(), 0.0f);
    for (int b = 1; b <= m && b <= bx.size() && b <= by.size(); ++b)
      pl.background_x[static_cast<size_t>(b - 1)] = bx(b), pl.background_y[static_cast<size_t>(b - 1)] = by(b);
    write_background_window(q, m);
  };
  w.peaks = [](curvidex_params& q, const Peak_Search_Result& r) {
    Plot_Redraw_State& pl = q.plot;
    write_search_drops(q, r.dropped);
    pl.peak_position = r.position;
    pl.peak_intensity = r.intensity;
    pl.peak_background = r.background;
    write_peaks_window(q, r.npk);
  };
  return w;
}

// How a search command ended: its dialog cancelled, too few background
// points, another failure (a file not written, no room for the list), or
// its list found.
enum class Search_End { cancelled, too_few, failed, found };

// The end of a search that ran and found no list.
Search_End unfound_search_end(const Peak_Search_Result& r) {
  return r.too_few_background ? Search_End::too_few : Search_End::failed;
}

// 401, 402 and 405: the search settings asked, the search run; the peaks
// found become the plot's peak list, redrawn with the menus that follow it.
// The peaks of an earlier search are no longer the fit's from here on.  The
// background searches redraw, mark the automatic background and set their
// menus themselves (after_background_search).
Search_End automatic_search_command(curvidex_params& p, bool background, int code = 401) {
  Peak_Search_Settings& s = kept().search;
  // A peak search's list is the search's from its start; cancelled or
  // failed, it is none.
  bool& found = kept().fit.auto_peaks_found;
  found = !background;
  if (!background) kept().fit.searched_peaks_fitted = false;
  // The thresholds' dialogs keep their answers in the settings and the
  // dialogs' state.
  Plot_Settings_Type& set = session().settings;
  background ? dialog_box_background_threshold(p, set) : dialog_box_peak_thresholds(p, set);
  if (p.dialogs.dialog_accepted != 1) {
    found = false;
    return Search_End::cancelled;
  }
  s.peak_threshold = set.peak_threshold, s.shoulder_threshold = set.shoulder_threshold;
  s.background_threshold = set.background_threshold;
  if (!background) s.doublet_search = std::clamp(p.dialogs.doublet_mode, 1, 5);
  s.smoothing_iterations = std::max(0, p.dialogs.smoothing_iterations);
  search_window(p);
  Peak_Search_Result r;
  if (!automatic_search(p, s, background, r, program_sinks(p), search_folder(), search_windows(), found)) {
    found = false;
    if (r.no_peak) close_peaks_window(p);
    return unfound_search_end(r);
  }
  if (background) return Search_End::found;
  Plot_Redraw_State& pl = p.plot;
  pl.peak_list_from_search = pl.peak_search_done = true;
  kept().last_search = r;
  kept().fit.auto_peaks_found = r.npk > 0;
  p.state.modes.nb_peaks = r.npk;
  p.state.modes.peak_list_active = true;
  // More peaks than a fit takes: Profile fitting is put off.
  if (r.npk > 100) {
    kept().fit.auto_peaks_found = false;
    curvidex_box("Curvidex Warning !", "! Number of peaks is greater than 100: automatic fit will not be allowed !");
    p.window.toolbar_state[612] = gui::tool_hidden;
    grey_menu_items(p, {612});
  }
  // Drawn again when the plot holds the file and the list (401), or a
  // profile's four curves and the list (402).
  if (p.state.selection.nb_patterns == (code == 402 ? 5 : 2)) program_redraw(p);
  // The items of the list; every other item keeps its state.
  if (p.state.x.x_space == 1 && p.state.x.two_theta_data)
    enable_menu_items(p, {113, 417, 418, 419, 801, 802});
  else
    enable_menu_items(p, {113, 417, 418, 419, 801});
  return Search_End::found;
}

// After a background search, its points found or not: the plot drawn
// again while it holds two patterns (one file and the list), and the items
// given offered.  Too few points keep the list flag; a file not written (or
// no room for the list) clears it.
void after_background_search(curvidex_params& p, Search_End end, std::initializer_list<int> items) {
  if (end == Search_End::failed) p.state.modes.background_list_active = false;
  p.arith.auto_background = true;
  if (p.state.selection.nb_patterns == 2) program_redraw(p);
  enable_menu_items(p, items);
}

// The list curve of the last search, or the points picked with the
// mouse, give way to the next search.  Only such a list, the last curve,
// is dropped, never a loaded pattern: the picking modes set the list flags
// before any point is picked.
// Background points go with their curve, and those of a peak search with
// its peak list: the file now last would otherwise be taken for their
// curve, saved as background points and dropped, or overwritten by Data -
// background.
void drop_search_list(curvidex_params& p) {
  Mode_State& m = p.state.modes;
  Selection_State& sel = p.state.selection;
  if (!(m.peak_list_active || m.background_list_active) || sel.nb_patterns <= 1) return;
  const std::string& last = p.store.data_file_features(sel.nb_patterns).short_name;
  if (!list_curve_name(last)) return;
  if (last == "background" || last == "background_points" || last == "peaks.aps") m.nb_background_points = 0;
  --sel.nb_patterns;
  if (sel.selected_pattern > sel.nb_patterns) sel.selected_pattern = sel.nb_patterns;
}

// 401 (peaks of the one file shown), 402 (satellites: the peaks of a
// profile file's difference curve, which the refined model lacks) and 405
// (background points).
void search_command(curvidex_params& p, int code) {
  Mode_State& m = p.state.modes;
  const Selection_State& sel = p.state.selection;
  drop_search_list(p);
  if (code == 405) {
    m.peak_list_active = false;
    if (sel.nb_patterns < 1) return;
    m.background_list_active = true;
    const Search_End end = automatic_search_command(p, true);
    if (end == Search_End::cancelled) {
      m.background_list_active = m.background_search_done = false;
      p.arith.auto_background = false;
      return;
    }
    after_background_search(p, end, {113, 417, 418, 419});
    m.background_search_done = true;
    return;
  }
  if (code == 401) {
    m.peak_list_active = m.background_list_active = false;
    if (sel.nb_files_on_screen != 1 || !sel.room_for_pattern || sel.nb_patterns < 1) return;
  } else {
    m.background_list_active = false;
    if (!p.state.kind.prf_file || sel.nb_patterns < 3) return;
  }
  m.peak_list_active = m.satellite_search = true;
  if (automatic_search_command(p, false, code) != Search_End::found) m.peak_list_active = m.satellite_search = false;
}

// The X space's name for the conversions.
const char* space_name(const curvidex_params& p, int code) {
  switch (code) {
    case x_space_q: return "q";
    case x_space_d: return "d";
    case x_space_stl: return "stl";
    case x_space_1sd: return "1sd";
    default: return p.state.x.tof_data ? "tof" : p.state.x.energy_data ? "energy" : "2theta";
  }
}

// The wavelength and constant questions of the conversions: those of the
// X-space dialogs.
Conversion_Dialogs conversion_dialogs() { return x_space_conversion_dialogs(); }

// Data of no declared kind are taken as 2theta data.  The plot changes
// space only with a wavelength or a conversion constant known (or a
// single-crystal or CIF profile); the reflection list is a 2theta one.
void change_x_space(curvidex_params& p, int target) {
  X_Space_State& x = p.state.x;
  if (!x.two_theta_data && !x.tof_data && !x.energy_data) x.two_theta_data = true;
  if (x.x_space >= 1 && x.x_space <= 5 && x.x_space != target &&
      !transf_x_space(p, space_name(p, x.x_space), space_name(p, target), conversion_dialogs()))
    return;
  if (!p.arith.wavelength_ok && !p.arith.p1_ok && !p.arith.single_crystal_profile && !p.state.kind.cif_profile_file)
    return;
  x.x_space = target;
  program_redraw(p);
  p.window.menu_item_state[802] = gui::menu_greyed;
  apply_menu_states(p, p.window.main_window);
  file_infos_again(p);
}

// The computed curve of 601-603 and 605-607 shown in the plot; the point
// commands 417-419 then act on it.
void show_calculated(curvidex_params& p, bool trace) {
  if (p.state.selection.calc_pattern != 1) return;
  const int slot = p.state.selection.nb_patterns + 1;
  if (trace && slot <= p.store.trace_pattern.size()) p.store.trace_pattern(slot) = 1;
  program_redraw(p);
  p.state.modes.peak_list_active = false;
  p.state.modes.background_list_active = true;
  modification_menus(p);
  enable_menu_items(p, {113, 117});
}

// A count (iterations, points of a window) asked with its caption:
// "Number of iterations for smoothing procedure:" (0 to 100), "Number of
// points in window for Fourier filtering:" (0 to 1000).
Integer_Dialog integer_dialog(curvidex_params& p) {
  return [&p](const std::string& key, int& value) {
    dialog_box_enter_integer(p, key, value);
    return p.dialogs.dialog_accepted == 1;
  };
}

// 604: the X and Y coefficients asked for every plotted pattern or for the
// one chosen, then the patterns multiplied.  With one file on screen the
// choice of the last time holds.
void multiply_command(curvidex_params& p) {
  Selection_State& sel = p.state.selection;
  Dialog_State& d = p.dialogs;
  if (sel.nb_files_on_screen > 1) dialog_box_select_every_or_single(p);
  const bool single = d.multiply_one_file == 1;
  if (single) {
    int chosen = sel.chosen_curve;
    dialog_box_enter_integer(p, "only_one_file", chosen);
    if (d.dialog_accepted == 0) return;
    sel.chosen_curve = chosen;
  }
  const int last = std::min(sel.nb_patterns + sel.calc_pattern, p.store.trace_pattern.size());
  const int only = single ? sel.chosen_curve : 0;
  if (single && (only < 1 || only > last)) {
    program_redraw(p);  // no pattern chosen
    return;
  }
  const Coefficient_Dialog dlg = [](const std::string& caption, std::string& x, std::string& y) {
    return program_fields_dialog(caption, {{"X multiplying coefficient:", &x}, {"Y multiplying coefficient:", &y}});
  };
  const Report_Sinks out = program_sinks(p);
  for (int k = 1; k <= last; ++k) {
    if (p.store.trace_pattern(k) == 0 || (single && k != only)) continue;
    enter_coef(p, k, dlg, out);
    if (!p.state.command.dialog_ok) return;
  }
  apply_coefficients(p, only);
  program_redraw(p);
}

// 626: the straight line through all the points or those ticked, its
// report in a window of its own.
void linear_fit_command(curvidex_params& p) {
  const int cur = current_pattern(p);
  const int n = cur <= p.store.nombre_de_points.size() ? p.store.nombre_de_points(cur) : 0;
  Array1<int> selected(std::max(n, 1), 1);
  // All points, or those ticked in the point list (its Cancel: all points).
  if (fit_all_points_dialog_box(p) == 0 && fit_points_dialog_box(p))
    for (int i = 1; i <= std::min(n, p.store.fit_point.size()); ++i) selected(i) = p.store.fit_point(i);
  Linear_Fit_Result r;
  if (!linear_fit(p, &selected, p.state.kind.ass_plot, r)) {
    curvidex_box("Curvidex message: ", "! No line through fewer than two points !");
    return;
  }
  p.state.drawing.linear_fit_shown = true;
  gui::LineWindowOptions o;
  o.title = "";
  o.left = 0.2f, o.top = 0.0f, o.width = 0.6f, o.height = 0.3f;
  if (p.plot.fit_info_window < 0 || !gui::find_window(p.plot.fit_info_window)) {
    p.plot.fit_info_window = gui::line_window_open(o);
    gui::window_icon(p.plot.fit_info_window, "glyphs/curvidex_icon.png");  // the program's icon
  }
  for (const std::string& line : r.lines) gui::line_window_write(p.plot.fit_info_window, line);
  program_redraw(p);
  gui::window_to_front(p.plot.fit_info_window);
}

// A table of the resolution written in the data folder; its path, or ""
// when it could not be written.
std::string write_table(curvidex_params& p, const std::string& name, const std::string& text) {
  const std::string path = (blank(p.state.dirs.data_dir) ? std::string("./") : p.state.dirs.data_dir) + name;
  std::string reason;
  if (!korv::io::write_file_replacing(path, text, reason)) {
    curvidex_box("Curvidex message: ", "! The file " + path + " could not be written !\n" + reason);
    return {};
  }
  return path;
}

// A table written, loaded as a new pattern.
void load_table(curvidex_params& p, const std::string& path) {
  p.state.files.input_file_name = path;
  p.state.command.format_code = 1;
  if (const auto read = session().routines.readers.lecture_fichier) read(p);
}

// 623 and 624: the resolution of U, V, W, Z (and X, Y for the Lorentzian
// part) over a 2theta range, as tables loaded for the plot.  Each command
// keeps its own range; with a diffractometer chosen no dialog is shown:
// the fit's U, V, W (the instrument's) over the range of the last run.
struct Resolution_Range {
  float from = 0.0f, to = 0.0f;  // 0 and 0 until a first run
};
// The resolution tables over a 2theta range: "caglioti.xy" from U V W Z,
// or the three IRF tables, from U V W X Y Z with IRESO 1 (624) or as a
// resolution file set them (its width table with IRESO 4 and 8).
void fwhm_command(curvidex_params& p, bool irf, const IRF_Resolution* file = nullptr) {
  // Each curve its own range: 10 to 150 offered, the last one used while
  // a diffractometer is chosen.
  static Resolution_Range fwhm_range, irf_range;
  Resolution_Range& range = irf ? irf_range : fwhm_range;
  const bool table = file && (p.arith.IRESO == 4 || p.arith.IRESO == 8);
  // The fit model's U, V, W, Z (a diffractometer chosen for the fits sets
  // its U, V, W), which the FWHM curve uses.
  korv::Array1<float>& model = kept().fit.cw.LSQ_state.values;
  const bool instrument = p.dialogs.chosen_diffractometer != 0;
  // The command itself (no file read) computes the U, V, W, X, Y, Z type.
  if (irf && !file) p.arith.IRESO = 1;
  if (!instrument) range = Resolution_Range{10.0f, 150.0f};
  if (instrument) {
    // A diffractometer chosen: no dialog, the range of the previous run.
  } else if (table) {
    // The width table of the resolution file: only the range is asked.
    dialog_box_irf_ireso_4(p, range.from, range.to);
    if (p.dialogs.dialog_accepted != 1) return;
  } else if (irf) {
    // The resolution function's six parameters with the 2theta range.
    dialog_box_irf_hg_hl(p, range.from, range.to, p.arith.IRESO == -1 ? -1 : 1);
    if (p.dialogs.dialog_accepted != 1) return;
  } else {
    // Caglioti's U, V, W, Z with the 2theta range, into the fit model.
    const auto& codes = kept().fit.cw.LSQ_state.codes;
    Fit_Resolution fit{model(4), model(5), model(6), model(7),
                       codes(4) != 0 && codes(5) != 0 && codes(6) != 0 && codes(7) != 0,
                       kept().fit.cw.model.Ang_init, kept().fit.cw.model.Ang_fin};
    dialog_box_caglioti_params(p, fit, range.from, range.to);
    model(4) = fit.u, model(5) = fit.v, model(6) = fit.w, model(7) = fit.z;
    if (p.dialogs.dialog_accepted != 1) return;
  }
  if (range.from > range.to) std::swap(range.from, range.to);
  const Report_Sinks out = program_sinks(p);
  // The box once the files are written, then the loads.
  if (!irf) {
    const std::string path =
        write_table(p, "caglioti.xy", caglioti_table(model(4), model(5), model(6), model(7), range.from, range.to, out));
    if (path.empty()) return;
    curvidex_box("Curvidex message: ", "Resolution fonction FWHM = f(theta) is stored in the \"caglioti.xy\" file ");
    // A resolution curve among the patterns: no diffraction data joins it
    // until a reset.
    p.state.kind.fwhm_curve_loaded = true;
    load_table(p, path);
  } else {
    const std::vector<float> none;
    const IRF_Tables t = irf_tables(p, range.from, range.to, table ? file->irf_table.two_theta : none,
                                    table ? file->irf_table.hg : none, table ? file->irf_table.hl : none, out);
    std::vector<std::string> paths;
    for (const auto& [name, text] : {std::pair{"IRF_HG.xy", &t.hg}, std::pair{"IRF_HL.xy", &t.hl},
                                     std::pair{"IRF_Hpv.xy", &t.hpv}}) {
      paths.push_back(write_table(p, name, *text));
      if (paths.back().empty()) return;
    }
    curvidex_box("Curvidex message:",
                 "\"IRF_HG.xy\" (Gaussian part) and \"IRF_HL.xy\" (lorentzian part) files have been created ");
    p.state.kind.irf_curve_loaded = true;
    kept().fit.irf_loaded = true;
    for (const std::string& path : paths) load_table(p, path);
  }
  if (p.state.command.read_ok) {
    program_redraw(p);
    modification_menus(p);
  }
}

// The three IRF tables over a 2theta range asked (624, or after a file).
void irf_calculation(curvidex_params& p, const IRF_Resolution* file) { fwhm_command(p, true, file); }

// 623: the Caglioti widths over a 2theta range asked.
void fwhm_calculation(curvidex_params& p) { fwhm_command(p, false); }

// A modal choice among labelled options, one preselected: the
// option chosen (1-based), 0 when not ended with OK.  The options' box
// carries the prompt unless untitled.
int choice_box(const std::string& prompt, const std::vector<std::string>& options, int first = 1,
               bool untitled = false) {
  gui::ItemDialog d;
  d.caption = prompt;
  int choice = first;
  gui::DialogItem radio, ok, cancel;
  radio.kind = gui::ItemKind::Radio;
  if (!untitled) radio.caption = prompt;
  radio.items = options;
  radio.integer = &choice;
  ok.kind = cancel.kind = gui::ItemKind::Button;
  ok.caption = "OK", ok.code = 1;
  cancel.caption = "Cancel", cancel.code = 2;
  d.items = {radio, ok, cancel};
  return gui::item_dialog_run(in_session_dialog_font(d)) == 1 ? std::clamp(choice, 1, static_cast<int>(options.size())) : 0;
}

// The background choice (1 the search, 2 the mouse) and the interpolation
// (1 linear, 2 spline); 0 when not ended with OK.
int background_type_box() {
  return choice_box("Select your background selection:", {"automatic background", "select background points"});
}
int interpolation_type_box() {
  return choice_box("Select your interpolation type:", {"Linear interpolation", "Spline interpolation"});
}

// The background mouse mode, the other mouse modes off.
void background_mouse_mode(curvidex_params& p, bool crystallinity) {
  Mode_State& m = p.state.modes;
  m.mouse_fit_mode = m.integration_mode = m.points_mode = m.add_peaks_mode = m.remove_peaks_mode = false;
  m.peak_list_active = false;
  m.crystallinity_mode = crystallinity;
  m.background_mode = true;
  m.background_list_active = true;
  new_status(p);
  show_status_bar(p);
  program_redraw(p);
  p.arith.auto_background = false;
  program_log(p, "   . background points selection");
}

// The background search with the thresholds last entered, its points
// shown as the last pattern.
void background_search_now(curvidex_params& p) {
  search_window(p);
  Peak_Search_Result r;
  kept().search.smoothing_iterations = std::max(0, p.dialogs.smoothing_iterations);
  p.state.modes.background_list_active = true;
  const bool found = automatic_search(p, kept().search, true, r, program_sinks(p), search_folder(), search_windows(),
                                      kept().fit.auto_peaks_found);
  after_background_search(p, found ? Search_End::found : unfound_search_end(r), {417});
  program_log(p, "   . automatic background points selection");
}

// 627: the amorphous background picked with the mouse; its end gives the rate.
// The fit's mouse entry starts afresh and a search's peaks are no longer
// the next fit's.
void crystallinity_procedure(curvidex_params& p) {
  Mouse_Fit_State& m = kept().fit;
  m.entry.click_count = 0;
  m.auto_peaks_found = false;
  background_mouse_mode(p, true);
}

// 621: the background points found by the search or picked with the mouse.
void background_points_selection(curvidex_params& p) {
  if (p.state.modes.nb_background_points != 0) return;
  const int choice = background_type_box();
  if (choice != 0) kept().fit.auto_peaks_found = false;  // the search's peaks give way
  if (choice == 1) {
    p.state.modes.background_list_active = true;
    const Search_End end = automatic_search_command(p, true);
    if (end == Search_End::cancelled) {
      p.state.modes.background_list_active = p.arith.auto_background = false;
      return;
    }
    after_background_search(p, end, {417});
    program_log(p, "   . automatic background points selection");
  } else if (choice == 2) {
    background_mouse_mode(p, false);
  }
}

// 622: the background points (searched for when there are none) turned
// into a curve over the current pattern and subtracted from it.
void remove_background_contribution(curvidex_params& p) {
  Mode_State& m = p.state.modes;
  if (m.nb_background_points == 0) background_search_now(p);
  if (m.nb_background_points == 0) {
    curvidex_box("Curvidex message:", " You have to select background points before !");
    return;
  }
  if (!p.arith.auto_background) {
    // The mouse's points: the last pattern of the store, in click order.
    const int slot = p.state.selection.nb_patterns, n = m.nb_background_points;
    p.arith.background_X = Array1<float>(n, 0.0f);
    p.arith.background_Y = Array1<float>(n, 0.0f);
    for (int i = 1; i <= n && slot >= 1 && i <= p.store.X.rows(); ++i) {
      p.arith.background_X(i) = p.store.X(i, slot);
      p.arith.background_Y(i) = p.store.Y(i, slot);
    }
    p.state.view.zoom_range_set = p.state.view.focus_range_set = false;
    init_grad(p);
    m.background_mode = false;
    general_status_bar(p);
    show_status_bar(p);
  }
  const int kind = interpolation_type_box();
  if (kind == 0) return;
  const Report_Sinks out = program_sinks(p);
  if (!interpolate_background_points(p, kind, out) || !data_moins_background(p, out)) return;
  program_redraw(p);
  modification_menus(p);
}

// 610: the centroid of the current pattern inside the plotted X range.
void centroid_command(curvidex_params& p) {
  p.state.drawing.centroid_request = true;
  program_redraw(p);
  p.state.drawing.centroid_request = false;
  Centroid_Result r;
  r.xmax = kept().centroid_xmax;
  const bool found = calcul_centroide(p, r);
  kept().centroid_xmax = r.xmax;
  if (!found) {
    curvidex_box("Curvidex message:", " ! No peak in the plotted range !");
    return;
  }
  // The markers over the plot just drawn: the maximum above its background
  // (green), the background line, the centroid's net height and the FWHM
  // at half of it (red).
  const int window = p.window.main_window;
  const auto line = [&p, window](float x1, float y1, float x2, float y2) {
    gui::portion_line(window, window_x(p, x1), window_y(p, y1), window_x(p, x2), window_y(p, y2));
  };
  const auto bg = [&r](float x) {
    return r.x1 == r.x2 ? r.b1 : r.b1 + (x - r.x1) * (r.b2 - r.b1) / (r.x2 - r.x1);
  };
  gui::portion_pen(gui::colour_green, gui::LineStyle::Solid, 1);
  line(r.xmax, r.bmax, r.xmax, r.ymax);
  gui::portion_pen(gui::colour_red, gui::LineStyle::Solid, 1);
  line(r.x1, r.b1, r.x2, r.b2);
  const float base = bg(r.centroid), half = base + 0.5f * r.net_at_centroid;
  line(r.centroid, base, r.centroid, base + r.net_at_centroid);
  line(r.centroid - 0.5f * r.fwhm, half, r.centroid + 0.5f * r.fwhm, half);
  const int k = current_pattern(p);
  const std::string title =
      k <= p.store.data_file_features.size() ? right_trimmed(p.store.data_file_features(k).full_path) : "Centroid";
  // "=> CENTROID:" in red, "=> MAX. INTENSITY:" in green, the rest black.
  std::vector<int> colours(r.lines.size(), 0);
  if (colours.size() > 7) colours[1] = 255, colours[7] = 255 * 256;
  show_text_window(kept().centroid_window, title.empty() ? "Centroid" : title, 0.5f, 0.0f, 0.5f, 0.3f, r.lines, 160,
                   colours);
  for (const std::string& line : r.lines) program_log(p, right_trimmed(line));
}

// The resolution type (the time-of-flight one preselected for such data,
// else the width table), with the data kind it implies; false (IRESO 0)
// when cancelled.
bool select_ireso_value(curvidex_params& p) {
  static const int values[7] = {-1, 1, 2, 3, 4, 5, 8};
  X_Space_State& x = p.state.x;
  const int choice = choice_box("Select IRESO value:",
                                {"IRESO = -1", "IRESO =  1", "IRESO =  2", "IRESO =  3", "IRESO =  4",
                                 "IRESO =  5 (TOF data)", "IRESO =  8 (idem IRESO=4 with S_L, D_L)"},
                                x.tof_data ? 6 : 5);
  p.arith.IRESO = choice == 0 ? 0 : values[choice - 1];
  if (choice == 0) return false;
  x.tof_data = p.arith.IRESO == 5;
  x.two_theta_data = !x.tof_data;
  return true;
}

// What a time-of-flight resolution file gives the time-of-flight model:
// its d-to-TOF constant and the Gaussian variance of its last SIGMA line.
void tof_take_irf(TOF_Fit_Context& f, const IRF_Resolution& r) {
  const auto d2tof = r.irf_keys_found.find("D2TOF");
  if (d2tof != r.irf_keys_found.end() && d2tof->second) f.model.Dtt1 = r.dtt1;
  if (r.sigma_lines > 0)
    for (int i = 0; i < 3; ++i) f.LSQ_state.values(3 + i) = r.irf_sigma[static_cast<size_t>(i)];
}

// 625: a resolution file chosen, its IRESO asked (the time-of-flight type
// preselected for such data, else the width table), the file read and
// what it gave shown; the resolution tables of IRESO 1, -1, 4 and 8 (calc;
// a fit asks for none).
void select_irf_file(curvidex_params& p, bool calc = true) {
  const std::string file = choose(p, "Select an IRF file:", "IRF files|*.IRF");
  if (file.empty()) return;
  kept().fit.irf_file_name = file;
  if (!select_ireso_value(p)) return;
  const int ireso = p.arith.IRESO;
  IRF_Resolution r = kept().fit.irf;
  std::string error;
  if (!read_irf_file(p, file, r, error)) {
    // What was read before the failing line stays (ASYM into the fit);
    // the refinement codes are left as they were.
    kept().fit.irf = r;
    cwl_take_irf(kept().fit.cw, r, p.arith.irf_params, ireso, p.state.x.tof_data, false);
    tof_take_irf(kept().fit.tof, r);
    if (!error.empty()) curvidex_box("Curvidex message:", error);
    return;
  }
  kept().fit.irf_loaded = true;
  kept().fit.irf = r;
  cwl_take_irf(kept().fit.cw, r, p.arith.irf_params, ireso, p.state.x.tof_data);
  tof_take_irf(kept().fit.tof, r);
  show_text_window(kept().irf_window, " Instrumental Resolution Function:  ", 0.2f, 0.05f, 0.6f, 0.35f,
                   write_irf_info(p, file, r, kept().fit.tof.model.Dtt1));
  if (calc && (ireso == 1 || ireso == -1 || ireso == 4 || ireso == 8)) irf_calculation(p, &r);
}


// ---- the profile fit by mouse ---------------------------------------------

// The first status field of the fit mode (blank: cleared), shown.
void fit_status(curvidex_params& p, const std::string& text) {
  if (p.window.status_item_count >= 1) p.window.status_items[0].text = text;
  show_status_bar(p);
}

// The job header's instrument code of a data-format code (10, the X,Y
// files', when the format has none).
int inst_of_format(int format_code) {
  for (int inst = 0; inst <= 11; ++inst)
    if (cwl_inst_format_code(inst) == format_code) return inst;
  return 10;
}

// A parameters dialog shown again until its OK applies (apply false:
// the dialog comes back); the button that ended it, with the requests it
// leaves: "Add peak(s)" back to the mouse, "Load IRF file" a resolution
// file chosen, OK the fit, Cancel none.
int parameters_dialog(curvidex_params& p, CW_Dialog_Entries& e, int id,
                      const std::function<gui::DialogRecord(const CW_Dialog_Entries&)>& record,
                      const std::function<CW_Dialog_Entries()>& entries,
                      const std::function<bool(const CW_Dialog_Entries&)>& apply) {
  Mouse_Fit_State& m = kept().fit;
  int button = 2;
  for (;;) {
    if (!gui::dialog_load(record(e))) return 2;
    button = gui::dialog_show();
    e = entries();
    gui::dialog_unload(id);
    if (button != 1 || apply(e)) break;
  }
  m.add_peaks_requested = button == cw_dialog_add_peaks;
  m.load_irf_requested = button == cw_dialog_load_irf;
  m.fit_mode_on = button == 1 || button == cw_dialog_add_peaks;
  if (m.load_irf_requested) select_irf_file(p, false);
  close_text_window(m.instruction_window);
  return button;
}

// The box of an edit that does not read (1-based).
void unread_edit(const CW_Dialog_Entries& e, int bad) {
  const std::string text = bad >= 1 && bad <= static_cast<int>(e.edits.size()) ? e.edits[static_cast<size_t>(bad - 1)] : "";
  curvidex_box("Curvidex message:", "! Box " + std::to_string(bad) + " does not hold a number: \"" + text + "\" !");
}

// A range warning of a dialog, in its box and the log.
void range_warning(curvidex_params& p, const char* title, const std::string& msg) {
  curvidex_box(title, msg);
  program_log(p, " => " + right_trimmed(msg.substr(std::min(msg.size(), msg.find_first_not_of(' ')))));
  program_log(p, " ");
}

// The job file of the state a parameters dialog left on OK, written in
// the current folder when the loaded pattern comes from a raw diffraction
// data file: tof old_pelvar_TOF.pik, else the compact old_pelvar_CWL.pik.
void save_dialog_job(curvidex_params& p, const Peak_Fit_Job& job, bool tof) {
  if (!p.state.kind.raw_data_loaded) return;
  const int n = p.state.selection.nb_patterns;
  const int pv_format = n >= 1 && n <= p.store.PV_Format.size() ? p.store.PV_Format(n)
                                                                 : inst_of_format(p.state.command.format_code);
  std::string short_name, folder;
  get_name_directory(right_trimmed(p.state.files.input_file_name), short_name, folder);
  const std::string written = tof ? save_as_pelvar_tof_file(job, job.npeak, pv_format, short_name)
                                  : save_as_pelvar_cwl_file(job, job.npeak, pv_format, short_name);
  if (written.empty())
    curvidex_box("Curvidex message:",
                 std::string("! ") + (tof ? "old_pelvar_TOF.pik" : "old_pelvar_CWL.pik") + " could not be written !");
}

// "Create .IPC file" with a resolution file loaded: its name becomes the
// reader's file; when the last read failed (a resolution file chosen since
// that did not read), no resolution and no components.
void ipc_resolution_check(curvidex_params& p, Mouse_Fit_State& m) {
  if (!m.create_ipc || !m.irf_loaded) return;
  p.readers.data_file_name = right_trimmed(m.irf_file_name);
  if (p.state.command.read_ok) return;
  curvidex_box("Curvidex message:", "Problem reading the " + right_trimmed(m.irf_file_name) + " IRF file");
  m.irf_loaded = false;
  m.create_ipc = false;
}

// The constant-wavelength parameters dialog (a box that does not read
// brings it back with a message, nothing applied).
void cwl_dialog_box_pelvar_parameters(curvidex_params& p) {
  Mouse_Fit_State& m = kept().fit;
  CW_Fit_Context& f = m.cw;
  m.create_irf_at_open = m.create_irf;
  CW_Dialog_Setting s;
  s.fit_result_shown = m.fit_result_shown;
  s.irf_loaded = m.irf_loaded;
  s.IRESO = p.arith.IRESO;
  s.create_irf = m.create_irf, s.create_ipc = m.create_ipc;
  s.lambda1 = p.readers.lambda1, s.lambda2 = p.readers.lambda2, s.ratio = p.readers.lambda_ratio;
  CW_Dialog_Entries e = cwl_dialog_open(f, s);
  const int n = f.npeaks;
  const int button = parameters_dialog(
      p, e, cw_dialog_id, [n](const CW_Dialog_Entries& x) { return cwl_dialog_record(x, n); },
      [n] { return cwl_dialog_entries(n); },
      [&](const CW_Dialog_Entries& x) {
        CW_Fit_Context trial = f;
        const CW_Dialog_Outcome o = cwl_dialog_ok(trial, x, m.irf_loaded);
        if (!o.read && !o.refusal.empty()) return curvidex_box("Curvidex message:", o.refusal), false;
        if (!o.read) return unread_edit(x, o.bad_edit), false;
        f = trial;
        p.readers.lambda1 = f.model.Lambda1, p.readers.lambda2 = f.model.Lambda2;
        p.readers.lambda_ratio = f.LSQ_state.values(1);
        m.create_irf = o.create_irf, m.create_ipc = o.create_ipc;
        ipc_resolution_check(p, m);
        for (const std::string& msg : o.messages) {
          if (msg.find("No reflexions") != std::string::npos)
            range_warning(p, "Curvidex warning:", msg);
          else
            curvidex_box("Curvidex message:", msg);
        }
        // Peaks taken out: the entry goes on after the last one kept.
        if (f.npeaks != n) m.entry.click_count = 2 * f.npeaks + 2;
        return true;
      });
  if (button == 1) save_dialog_job(p, pik_job_of(f), false);
  cwl_dialog_exit(f);
}

// Lines into a text window of an engine: made at the first fit (its left
// edge at that fraction of the screen), kept for the next fits; the other
// engine's window in its place is closed.
void engine_window(int& handle, const char* title, float left, const std::vector<std::string>& lines, bool icon) {
  const gui::WindowRecord* w = handle >= 0 ? gui::find_window(handle) : nullptr;
  if (w && w->title != title) {
    close_text_window(handle);
    w = nullptr;
  }
  if (!w) {
    gui::LineWindowOptions o;
    o.title = title;
    o.left = left, o.top = 0.05f, o.width = 0.45f, o.height = 0.35f;
    o.wrap_columns = 0;  // a peak table's row stays one line: the window scrolls sideways
    handle = gui::line_window_open(o);
    if (handle >= 0 && icon) gui::window_icon(handle, "glyphs/curvidex_icon.png");  // the program's icon
  }
  if (handle >= 0)
    for (const std::string& line : lines) gui::line_window_write(handle, line);
}

// The intrinsic profile components of a fit f (a resolution loaded and
// ".IPC" asked, on 2theta data): their lines for the window, the file
// "_PF.IPC" beside the data (headed only when new) and its message.
std::vector<std::string> ipc_report(curvidex_params& p, CW_Fit_Context& f, const std::string& fit_file, float lambda1) {
  Mouse_Fit_State& m = kept().fit;
  if (!m.irf_loaded || !m.create_ipc) return {};
  if (p.state.x.x_space != 1) {
    curvidex_box("Curvidex message: ", "!! Data are not angular dispersive: IRF corrections can not be performed !!");
    return {};
  }
  CW_Intrinsic_Report report;
  if (!cwl_intrinsic_components(p, f, lambda1, m.irf, report, program_sinks(p))) return {};
  const CW_Intrinsic_Header h = cwl_intrinsic_header(p, fit_file, m.irf_file_name, lambda1);
  const std::string path = cwl_file_code(fit_file) + "_PF.IPC";
  // (made empty at the fit's start when new)
  std::error_code size_error;
  const bool appending = std::filesystem::exists(path) && std::filesystem::file_size(path, size_error) > 0;
  // The earlier results, then these.
  std::string out;
  if (appending && !read_whole_file(path, out)) {
    curvidex_box("Curvidex message: ", "! " + path + " could not be read: not changed !");
    return {};
  }
  std::vector<std::string> window;
  const auto both = [&](const std::string& line, bool to_file) {
    window.push_back(right_trimmed(line));
    if (to_file) out += right_trimmed(line) + '\n';
  };
  for (size_t i = 0; i < h.lines.size(); ++i) both(h.lines[i], !appending && i != h.window_only);
  for (const CW_Intrinsic_Row& row : report.rows) both(row.text, true);
  for (const std::string& line : report.average_lines) both(line, true);
  if (!report.average_lines.empty()) out += '\n';
  std::string reason;
  if (!korv::io::write_file_replacing(path, out, reason)) {
    curvidex_box("Curvidex message: ", "! The file " + path + " could not be written !\n" + reason);
    return window;
  }
  curvidex_box("Curvidex message:", cwl_file_code(fit_file) + "_PF.IPC FILE has been created");
  return window;
}

// The report of a constant-wavelength fit f: the header, the run's lines,
// the intrinsic components (ipc), the output files.
void cwl_plv_output_window(curvidex_params& p, const CW_Fit_Context& f, const CW_Run_Result& r,
                           const CW_Report_Names& names, bool create_irf, bool create_ipc,
                           const std::vector<std::string>& ipc = {}) {
  std::vector<std::string> lines = cwl_report_header(f, names);
  lines.insert(lines.end(), r.report.begin(), r.report.end());
  lines.insert(lines.end(), ipc.begin(), ipc.end());
  const std::vector<std::string> end = cwl_report_end(names.chosen_name, create_irf, create_ipc);
  lines.insert(lines.end(), end.begin(), end.end());
  // The report goes to its window alone; the log has the run's own lines.
  engine_window(kept().fit.fit_text_window, "Constant wavelength data profile refinement:", 0.5f, lines, true);
  if (r.irf_written) cwl_irf_created(fit_services(p), names.fit_file_name);
}

// The report of a time-of-flight job, in its window alone (not in the log).
void tof_plv_output_window(curvidex_params&, const TOF_Job& job, const TOF_Run_Result& r,
                           const CW_Report_Names& names) {
  engine_window(kept().fit.fit_text_window, "Time of flight data profile refinement: ", 0.5f,
                tof_report_lines(job, r, names));
}

// 614, 615: the jobs of a chosen job file fitted, each reported.
Job_File_Outcome cwl_profile_fitting_start(curvidex_params& p) {
  return fit_job_file<CW_Job, CW_Run_Result>(
      p,
      [](const std::string& f, std::vector<CW_Job>& j, std::string& e, CW_Job& refused, bool& read) {
        const bool ok = cwl_read_job_file(f, j, e, &refused);
        read = refused.format_code != 0;  // set once the header passed
        return ok;
      },
      cwl_profile_fitting,
      [](curvidex_params& q, const CW_Job& job, const CW_Run_Result& r, const CW_Report_Names& n) {
        // A simulation has no fit to report.
        if (job_type(job) > 2) return;
        // The job's IRF switch is the program's "Create .IRF file"; its
        // "Create .IPC file" is the dialog's, kept.
        Mouse_Fit_State& m = kept().fit;
        m.create_irf = job.IRF != 0;
        CW_Fit_Context f = job.fit;
        const std::vector<std::string> ipc = ipc_report(q, f, n.fit_file_name, n.lambda1);
        // A result on screen: the report is set apart by the rule.
        CW_Report_Names names = n;
        names.refit = m.fit_result_shown;
        cwl_plv_output_window(q, job.fit, r, names, m.create_irf, m.create_ipc, ipc);
      });
}
Job_File_Outcome tof_profile_fitting_start(curvidex_params& p) {
  return fit_job_file<TOF_Job, TOF_Run_Result>(
      p,
      [](const std::string& f, std::vector<TOF_Job>& j, std::string& e, TOF_Job& refused, bool& read) {
        // The box constraints as the program has them before the file.
        const bool ok = tof_read_job_file(f, j, e, &refused, kept().fit.tof.LSQ_conditions.constrained);
        read = refused.format_code != 0;  // set once the header passed
        return ok;
      },
      tof_profile_fitting,
      [](curvidex_params& q, const TOF_Job& job, const TOF_Run_Result& r, const CW_Report_Names& n) {
        kept().fit.tof.LSQ_conditions.constrained = job.fit.LSQ_conditions.constrained;
        // A result on screen (a fit by the mouse) is followed by two empty lines.
        CW_Report_Names names = n;
        names.refit = kept().fit.fit_result_shown;
        tof_plv_output_window(q, job, r, names);
      });
}

// The data file of the last fit (or of the pattern 612 starts on), with
// its format: the one 613 reads again.
void record_fit_output(curvidex_params& p, const std::string& file, int format) {
  p.state.files.fit_output_name = file;
  p.state.files.fit_output_format = format;
}

// The profile file of a searched or job-file fit of that data file shown in
// place of the patterns (format 100: the constant-wavelength "_PF.PLV",
// 101: the time-of-flight "_TOF.prf", in any case), the zoom and focus
// cleared; the data file and its format stay the program's current ones
// and are kept for a refit.  False, the patterns, plot and names left as
// they were, when the profile file is missing or does not read.
bool show_fit_profile(curvidex_params& p, const std::string& data_file, int data_format, bool tof) {
  const auto read = session().routines.readers.lecture_rietveld_file;
  const std::string wanted = tof ? tof_file_code(data_file) + "_TOF.prf" : cwl_plv_file_name(data_file);
  const std::string profile = file_in_any_case(wanted);
  if (!read || profile.empty()) {
    curvidex_box("Curvidex message: ", "! The profile file " + wanted + " of the fit cannot be found !");
    return false;
  }
  // The reader empties the store and may stop half-way.
  const Shown_Data shown(p);
  Selection_State& sel = p.state.selection;
  sel.nb_patterns = sel.nb_files_on_screen = 0;
  p.state.files.input_file_name = profile;
  p.state.command.format_code = tof ? 101 : 100;
  (tof ? p.state.kind.prf_file : p.state.kind.fit_profile_file) = true;
  if (tof) p.state.kind.fit_profile_file = false;  // a time-of-flight fit shows a refinement profile
  read(p);
  if (!p.state.command.read_ok) {
    shown.put_back(p);
    p.state.command.read_ok = false;
    return false;
  }
  for (int k = 1; k <= sel.nb_patterns && k <= p.store.trace_pattern.size(); ++k) p.store.trace_pattern(k) = 1;
  sel.room_for_pattern = sel.nb_patterns + 1 != p.dims.Max_Patterns;
  p.state.kind.profile_file_shown = true;
  p.state.files.input_file_name = data_file;
  p.state.command.format_code = data_format;
  p.state.view.zoom_range_set = p.state.view.focus_range_set = false;
  p.state.drawing.powder_toolbar = true;
  // The lists of a search went with the patterns (their points are not
  // the profile's curves to save at the end).
  sel.calc_pattern = 0;
  p.state.modes.peak_list_active = p.state.modes.background_list_active = false;
  p.state.modes.nb_background_points = 0;
  Mouse_Fit_State& m = kept().fit;
  m.profile_file = profile;
  m.profile_data_file = data_file;
  m.profile_data_format = data_format;
  record_fit_output(p, data_file, data_format);
  return true;
}

// The data file of the fit shown read again in place of what is shown,
// the wavelengths and resolution type kept.  False when it does not read.
bool read_fit_data(curvidex_params& p, const std::string& file, int format) {
  const float l1 = p.readers.lambda1, l2 = p.readers.lambda2, ratio = p.readers.lambda_ratio;
  const int ireso = p.arith.IRESO;
  reset_for_fit_data();
  p.state.files.input_file_name = file;
  p.state.command.format_code = format;
  p.state.command.read_ok = false;
  if (const auto read = session().routines.readers.lecture_fichier) read(p);
  p.readers.lambda1 = l1, p.readers.lambda2 = l2, p.readers.lambda_ratio = ratio;
  p.arith.IRESO = ireso;
  return p.state.command.read_ok;
}

// The data file a fit's profile file shown was made on, with its format:
// for a constant-wavelength "_PF.PLV" (a fit's or one opened) those its
// lines 2 and 3 name, else those kept when a fit showed it; for the
// time-of-flight "_TOF.prf" (which names no folder or format) those kept.
// False when neither is known.
bool data_of_profile(const curvidex_params& p, std::string& file, int& format) {
  const Mouse_Fit_State& m = kept().fit;
  const bool plv = p.store.data_file_features.size() >= 1 && p.store.data_file_features(1).format_code == 100;
  const std::string shown = plv ? right_trimmed(p.store.data_file_features(1).full_path) : m.profile_file;
  if (plv && cwl_plv_data_file(shown, file, format)) return true;
  if (shown != m.profile_file || blank(m.profile_data_file)) return false;
  file = m.profile_data_file;
  format = m.profile_data_format;
  return true;
}

// Before a fit on the profile file shown: the data file it was made on
// read again, so that the fit runs on the data and writes its files under
// the data file's name.  False, with a message, when it is not known or
// does not read.
bool data_of_profile_shown(curvidex_params& p) {
  std::string file;
  int format = 0;
  data_of_profile(p, file, format);
  const Shown_Data shown(p);
  if (!blank(file) && read_fit_data(p, file, format)) return true;
  shown.put_back(p);
  curvidex_box("Curvidex message: ", "! The data file " + file + " of the profile file shown cannot be read !");
  return false;
}

// The data file of the mouse's fit: the pattern shown at a first fit,
// kept for a refit (the plot then holds the fit's curves).
const std::string& mouse_fit_file(curvidex_params& p) {
  std::string& file = kept().fit.data_file;
  const int cur = current_pattern(p);
  if (!kept().fit.fit_result_shown) {
    file = cur <= p.store.data_file_features.size() ? right_trimmed(p.store.data_file_features(cur).full_path)
                                                    : std::string();
    if (blank(file)) file = "cvx.dat";
  }
  return file;
}

// Whether the last data file read is still the fit's (another file read
// since asks for a new fit).
bool fit_data_shown(const curvidex_params& p) {
  const std::string last = right_trimmed(p.state.files.input_file_name), fitted = kept().fit.data_file;
  std::error_code same;
  return last == fitted || (!blank(last) && std::filesystem::equivalent(last, fitted, same));
}

// The options and report names of a mouse fit's job; the fit's services
// with the fit drawn as it stands before "Continue ?" (draw fills the
// curves).
CW_Run_Options mouse_run_options(curvidex_params& p, int previous) {
  CW_Run_Options o = run_options(p, mouse_fit_file(p), current_pattern(p));
  o.refit = kept().fit.fit_result_shown;
  o.previous_peaks = previous;
  kept().fit.data_format = o.fit_format_code;
  record_fit_output(p, kept().fit.data_file, o.fit_format_code);
  return o;
}
CW_Report_Names mouse_report_names(const curvidex_params& p, const CW_Run_Options& o) {
  CW_Report_Names names;
  names.fit_file_name = o.fit_file_name;
  names.chosen_name = o.data_name;
  names.refit = kept().fit.fit_result_shown;
  names.lambda1 = p.readers.lambda1, names.lambda2 = p.readers.lambda2;
  return names;
}
Fit_Services drawing_services(curvidex_params& p, const std::function<void(const Fit_Points&)>& draw) {
  Fit_Services s = fit_services(p);
  s.show_pass = [&p, draw](const Fit_Points& pts) {
    draw(pts);
    init_grad(p);
    program_redraw(p);
  };
  return s;
}

// One least-squares job of the mouse's model on the pattern shown (on the
// data file of a fit's profile file shown): its files beside the data, its
// report, its curves in the plot (curves; else the caller shows the
// profile file).  False when it gave no result.
bool run_mouse_fit(curvidex_params& p, bool curves = true) {
  Mouse_Fit_State& m = kept().fit;
  if (p.state.kind.profile_file_shown && !data_of_profile_shown(p)) return false;
  CW_Job job;
  job.fit = m.cw;
  CW_Peak_Fit_Model_Type& md = job.fit.model;
  md.Npeak = job.fit.npeaks;
  md.Inst = inst_of_format(p.state.command.format_code);
  md.title = right_trimmed(p.state.legends.main_title);  // the plot's title
  job.format_code = p.state.command.format_code;
  job.Ncyc = job.fit.LSQ_conditions.max_cycles;
  job.IRF = m.create_irf ? 1 : 0;
  CW_Run_Options o = mouse_run_options(p, m.previous_peaks);
  o.make_plots = curves;
  CW_Run_Result r;
  const Fit_Services s =
      with_ls_window(fit_services(p), true);
  if (cwl_profile_fitting(p, job, s, o, r) != 0) return false;
  m.cw = job.fit;
  m.previous_peaks = job.fit.npeaks;
  const std::vector<std::string> ipc = ipc_report(p, m.cw, o.fit_file_name, o.lambda1);
  cwl_plv_output_window(p, m.cw, r, mouse_report_names(p, o), m.create_irf, m.create_ipc, ipc);
  return true;
}

// After a fit's run: the mode ends with the result shown (or the one
// before when it gave none).
void fit_ran(curvidex_params& p, bool ok) {
  Mouse_Fit_State& m = kept().fit;
  m.fit_mode_on = false;
  p.state.modes.mouse_fit_mode = false;
  m.fit_result_shown = ok || m.fit_result_shown;
  general_status_bar(p);
  show_status_bar(p);
}

// Cancel in a parameters dialog: the peaks forgotten, the mode ended.
void fit_cancelled(curvidex_params& p, int& npeaks) {
  kept().fit.fit_result_shown = false;
  npeaks = 0;
  p.state.modes.mouse_fit_mode = false;
  fit_status(p, "");
  close_text_window(kept().irf_window);
}

// The end of an entry's step: the fitting item updated (Profile fitting
// offered again, every other item as it was), automatic graduations, the
// plot.
void entry_redraw(curvidex_params& p) {
  fitting_item_update(p);
  init_grad(p);
  program_redraw(p);
}

// 614, 615 and the entries' job-file way: the jobs of a job file run, then
// the profile file of the last job, a fit without error, shown in place of
// the patterns.  False when no job file or data file was chosen.
bool job_file_entry(curvidex_params& p, bool tof) {
  const Job_File_Outcome r = tof ? tof_profile_fitting_start(p) : cwl_profile_fitting_start(p);
  if (r.chosen && !r.fit_error && r.last_fitted && show_fit_profile(p, r.data_file, r.data_format, tof))
    entry_redraw(p);
  return r.chosen;
}

// The diffractometer asked before the peaks of a search are fitted, while
// none is chosen (a reset of the plot state clears the choice); its widths
// go to the constant-wavelength model.  False on Cancel.
bool ask_diffractometer(curvidex_params& p) {
  Mouse_Fit_State& m = kept().fit;
  if (p.dialogs.chosen_diffractometer != 0) return true;
  // The dialog works on the model's U, V, W, Z: a preset sets U, V, W, own
  // values all four (those read before a field that does not read too).
  korv::Array1<float>& model = m.cw.LSQ_state.values;
  Fit_Resolution res{model(4), model(5), model(6), model(7)};
  dialog_box_diffractometer(p, res);
  model(4) = res.u, model(5) = res.v, model(6) = res.w, model(7) = res.z;
  return p.dialogs.chosen_diffractometer != 0;
}

// The fit of the peaks an automatic search found, with the instrument's
// widths of the diffractometer chosen (asked once).
void fit_search_peaks(curvidex_params& p) {
  Mouse_Fit_State& m = kept().fit;
  if (!ask_diffractometer(p)) return;
  // The search's peaks are put into the model once; the search's flag
  // stays, so the next Profile fitting fits again from the refined values.
  if (!m.searched_peaks_fitted) {
    const std::array<float, 4> uvw{m.cw.LSQ_state.values(4), m.cw.LSQ_state.values(5), m.cw.LSQ_state.values(6),
                                   m.cw.LSQ_state.values(7)};
    if (!cwl_model_from_peak_search(p, kept().last_search, kept().search.doublet_search, m.cw)) return;
    for (int i = 0; i < 4; ++i) m.cw.LSQ_state.values(4 + i) = uvw[static_cast<size_t>(i)];
    m.fit_result_shown = false;
  }
  if (m.cw.LSQ_conditions.max_cycles == 0) m.cw.LSQ_conditions.max_cycles = 20;
  if (!run_mouse_fit(p, false)) return;
  m.searched_peaks_fitted = true;
  m.fit_result_shown = true;
  show_fit_profile(p, m.data_file, m.data_format, false);
  entry_redraw(p);
}

// The entry of the fit: three or more peaks of a search fitted at once,
// one or two through a job file (none chosen: the search's peaks are
// dropped); else the parameter dialog over the mouse's peaks until the
// user fits, cancels or goes back to the mouse to add peaks.
void cwl_pelvar_procedure(curvidex_params& p, const std::string& mode) {
  Mouse_Fit_State& m = kept().fit;
  if (m.auto_peaks_found && kept().last_search.npk >= 1) {
    if (kept().last_search.npk >= 3)
      fit_search_peaks(p);
    else if (!job_file_entry(p, false))
      m.auto_peaks_found = false;
    return;
  }
  if (blank(mode) && blank(m.irf_file_name) && !m.fit_result_shown) {
    // A file chosen, read or not, and its type no width table: the widths
    // come from the resolution.
    select_irf_file(p, false);
    if (!blank(m.irf_file_name) && p.arith.IRESO != 4 && p.arith.IRESO != 8)
      for (int k = 1; k <= m.cw.npeaks; ++k) m.cw.LSQ_state.values(4 * k + 10) = 0.0f;
  }
  for (;;) {
    cwl_dialog_box_pelvar_parameters(p);
    if (m.add_peaks_requested) {
      fit_status(p, "Mouse: Left: select intensity / Right: Valid & cancel");
      fitting_item_update(p);
      init_grad(p);
      if (m.fit_result_shown) program_redraw(p);
      return;
    }
    if (m.cw.npeaks != 0 && m.fit_mode_on) {
      // A fit without a result still leaves its peaks to refit.
      run_mouse_fit(p);
      if (p.state.command.command_file_mode) return;
      fit_ran(p, true);
      break;
    }
    if (!m.load_irf_requested && !m.fit_mode_on) {
      fit_cancelled(p, m.cw.npeaks);
      break;
    }
  }
  entry_redraw(p);
}

// The time-of-flight parameters dialog (a box that does not read, or no
// d-to-TOF constant, brings it back with a message).
void tof_dialog_box_pelvar_parameters(curvidex_params& p) {
  Mouse_Fit_State& m = kept().fit;
  TOF_Fit_Context& f = m.tof;
  CW_Dialog_Entries e = tof_dialog_open(f, m.irf, m.fit_result_shown);
  const int cur = current_pattern(p), n = f.npeaks;
  const int button = parameters_dialog(
      p, e, tof_dialog_id, [n](const CW_Dialog_Entries& x) { return tof_dialog_record(x, n); },
      [n] { return tof_dialog_entries(n); },
      [&](const CW_Dialog_Entries& x) {
        TOF_Fit_Context trial = f;
        float p1 = cur <= p.store.p1.size() ? p.store.p1(cur) : 0.0f;
        const TOF_Dialog_Outcome o = tof_dialog_ok(trial, x, p1);
        if (!o.read && !o.ask_again) return unread_edit(x, o.bad_edit), false;
        // No constant: the range and the constant read stay, and the dialog
        // comes back made anew from them (what else was typed is not read).
        f = trial;
        if (cur <= p.store.p1.size()) p.store.p1(cur) = p1;
        if (o.ask_again) {
          curvidex_box("Curvidex warning!", o.messages.empty() ? "" : o.messages.front());
          e = tof_dialog_open(f, m.irf, m.fit_result_shown);
          return false;
        }
        for (const std::string& msg : o.messages) range_warning(p, "Curvidex warning!", msg);
        if (f.npeaks != n) m.entry.click_count = 2 * f.npeaks + 2;
        return true;
      });
  if (button == 1) save_dialog_job(p, pik_job_of(f), true);
}

// One time-of-flight job of the mouse's model on the pattern shown (on the
// data file of a fit's profile file shown): its files, its report, its
// curves (curves; else the caller shows the profile file).  False without
// a result.
bool run_mouse_tof_fit(curvidex_params& p, bool curves = true) {
  Mouse_Fit_State& m = kept().fit;
  if (p.state.kind.profile_file_shown && !data_of_profile_shown(p)) return false;
  TOF_Job job;
  job.fit = m.tof;
  job.fit.model.Npeak = job.fit.npeaks;
  job.format_code = p.state.command.format_code;
  // (the run writes the last loaded pattern's format number as its Inst)
  job.Inst = inst_of_format(job.format_code);
  job.Cont = 0;
  CW_Run_Options o = mouse_run_options(p, m.previous_tof_lines);
  o.make_plots = curves;
  TOF_Run_Result r;
  const Fit_Services s =
      with_ls_window(drawing_services(p, [&p, &job](const Fit_Points& pts) { tof_plot_fit_(p, job.fit, pts); }), false);
  if (tof_profile_fitting(p, job, s, o, r) != 0) return false;
  m.tof = job.fit;
  m.previous_tof_lines = 2 + static_cast<int>(r.table.size());
  tof_plv_output_window(p, job, r, mouse_report_names(p, o));
  return true;
}

// The end of the time-of-flight entry without a fit.
void end_tof_entry(curvidex_params& p) {
  Mouse_Fit_State& m = kept().fit;
  m.fit_mode_on = m.add_peaks_requested = m.load_irf_requested = false;
  p.state.modes.mouse_fit_mode = false;
  general_status_bar(p);
  show_status_bar(p);
  entry_redraw(p);
}

// The entry of the time-of-flight fit after the mouse: the resolution
// file (type 5) read and the heights turned into intensities before a
// first fit, then the parameters dialog until the user fits or cancels.
// The peaks of a search first ask the diffractometer (Cancel: no fit);
// its presets are Caglioti widths in 2theta, so the time-of-flight shape
// and d-to-TOF constant still come from the resolution file.
void tof_pelvar_procedure(curvidex_params& p) {
  Mouse_Fit_State& m = kept().fit;
  TOF_Fit_Context& f = m.tof;
  const bool searched = m.auto_peaks_found && kept().last_search.npk >= 1;
  if (searched && !ask_diffractometer(p)) return;
  if (!m.fit_result_shown || (searched && !m.irf_loaded)) {
    std::string file = m.irf_file_name;
    if (blank(file)) file = choose(p, "Select an IRF file (IRESO=5):", "IRF files|*.IRF");
    if (blank(file)) {
      end_tof_entry(p);
      return;
    }
    p.arith.IRESO = 5;
    IRF_Resolution r = m.irf;
    std::string error;
    if (!read_irf_file(p, file, r, error)) {
      curvidex_box("Curvidex message:", error);
      end_tof_entry(p);
      return;
    }
    m.irf = r, m.irf_loaded = true, m.irf_file_name = file;
    cwl_take_irf(m.cw, r, p.arith.irf_params, 5, true);
    const int cur = current_pattern(p);
    if (r.dtt1 > 1.0e-6f)
      f.model.Dtt1 = r.dtt1;
    else if (cur <= p.store.p1.size() && p.store.p1(cur) > 1.0e-6f)
      f.model.Dtt1 = p.store.p1(cur);
    for (int i = 0; i < 3; ++i) f.LSQ_state.values(3 + i) = r.irf_sigma[static_cast<size_t>(i)];
    if (!searched) tof_scale_start_intensities(f);
  }
  if (searched) {  // the peaks of a search are fitted at once
    const bool model = tof_model_from_peak_search(p, kept().last_search, m.irf, f.model.Dtt1, f);
    if (!model)
      curvidex_box("Curvidex message:",
                   "! No time-of-flight fit of these peaks: at most 81, in T.O.F., with a d to TOF constant !");
    if (model) m.fit_result_shown = false;  // a fit of its own, not a refit
    const bool ok = model && run_mouse_tof_fit(p, false);
    if (ok) m.auto_peaks_found = false;
    fit_ran(p, ok);
    if (ok) show_fit_profile(p, m.data_file, m.data_format, true);
    entry_redraw(p);
    return;
  }
  for (;;) {
    tof_dialog_box_pelvar_parameters(p);
    const bool add = m.add_peaks_requested;
    if (add) {
      curvidex_box("Curvidex message:", "! This option is not currenly available !");
      m.add_peaks_requested = false;
    }
    if (add || (f.npeaks > 0 && m.fit_mode_on)) {
      run_mouse_tof_fit(p);
      fit_ran(p, true);
      break;
    }
    if (!m.load_irf_requested && !m.fit_mode_on) {
      fit_cancelled(p, f.npeaks);
      break;
    }
  }
  entry_redraw(p);
}

// 612: a shown result or the peaks of a search go to the fit; otherwise
// the mouse entry starts: two clicks for the background line, then per
// peak its top and a point at half height; the right button validates.
void profile_fitting_command(curvidex_params& p) {
  Mouse_Fit_State& m = kept().fit;
  const bool tof = !constant_wavelength_fit(p);
  if (m.fit_result_shown && !fit_data_shown(p)) m.fit_result_shown = false, m.previous_peaks = m.previous_tof_lines = 0;
  if (m.fit_result_shown || m.auto_peaks_found) {
    tof ? tof_pelvar_procedure(p) : cwl_pelvar_procedure(p, "");
    return;
  }
  Mode_State& modes = p.state.modes;
  modes.background_mode = modes.points_mode = modes.integration_mode = false;
  modes.add_peaks_mode = modes.remove_peaks_mode = false;
  modes.nb_selected_points = modes.nb_background_points = 0;
  m.entry = CW_Mouse_Entry{};
  m.cw.npeaks = 0;
  m.tof.npeaks = 0;
  m.fit_mode_on = true;
  modes.mouse_fit_mode = true;
  new_status(p);
  fit_status(p, "Mouse: Left: select left background / Right: Valid & exit");
  modification_menus(p);
  program_redraw(p);
  grey_menu_items(p, {125});  // no session saved while peaks are entered
}

// 613: after a reset of the store, pattern 1 as first read (or the data
// file of the fit read again); the wavelengths, the resolution type and
// file (read again) and the fitted ranges kept across the reset.
void reload_data_file(curvidex_params& p) {
  Mouse_Fit_State& m = kept().fit;
  Data_Kind_State& kind = p.state.kind;
  File_Names& names = p.state.files;
  std::string file = names.fit_output_name;
  int format = names.fit_output_format;
  // The profile file of a fit shown: the data file it was made on.
  if (kind.fit_profile_file || kind.profile_file_shown) {
    std::string named;
    int code = 0;
    if (data_of_profile(p, named, code)) file = named, format = code;
  }
  const bool isis = kind.isis_data_loaded, series = kind.scan_series_loaded;
  if (isis) file = names.isis_file_name;
  if (series) file = names.raw_file_name;
  const int selected = p.state.selection.selected_pattern;
  const float l1 = p.readers.lambda1, l2 = p.readers.lambda2, ratio = p.readers.lambda_ratio;
  const int ireso = p.arith.IRESO;
  const std::string irf_file = m.irf_file_name, open_dialog = names.open_dialog_file_name;
  const std::string short_name = names.current_file_short;
  // The ranges of the fits (those a reload made excluded regions, then
  // those kept after the regions), not for ISIS data or a scan series.
  const Drawing_State& d = p.state.drawing;
  const bool keep_ranges = !isis && !series;
  const bool in_excluded = d.plot_in_excluded_regions;
  std::vector<std::array<float, 2>> ranges;
  const int runs = std::min(p.state.modes.fit_run_count, d.nb_excluded_regions);
  const auto keep = [&](int k) {
    if (k >= 1 && k <= p.store.angle_min_zone_exclue.size() && k <= p.store.angle_max_zone_exclue.size())
      ranges.push_back({p.store.angle_min_zone_exclue(k), p.store.angle_max_zone_exclue(k)});
  };
  if (keep_ranges) {
    for (int k = 1; k <= runs; ++k) keep(k);
    for (int k = d.nb_excluded_regions + 1; k <= d.nb_excluded_regions + d.nb_fitted_ranges; ++k) keep(k);
  }
  m.fit_mode_on = m.fit_result_shown = m.auto_peaks_found = false;
  m.cw.npeaks = m.tof.npeaks = 0;
  m.previous_peaks = m.previous_tof_lines = 0;
  reinitialisation(session());
  p.state.command.format_code = format;
  names.input_file_name = file;
  names.open_dialog_file_name = open_dialog;
  record_fit_output(p, file, format);
  names.current_file_short = short_name;
  p.readers.lambda1 = l1, p.readers.lambda2 = l2, p.readers.lambda_ratio = ratio;
  p.arith.IRESO = ireso;
  m.irf_file_name = irf_file;
  // The resolution file of the fit read again, without its window; a read
  // that fails leaves the resolution flag as it was.
  if (!blank(m.irf_file_name)) {
    std::string error;
    if (read_irf_file(p, m.irf_file_name, m.irf, error)) {
      if (p.arith.IRESO != 0) m.irf_loaded = true;
      cwl_take_irf(m.cw, m.irf, p.arith.irf_params, p.arith.IRESO, p.state.x.tof_data), tof_take_irf(m.tof, m.irf);
    }
  }
  // The fits' ranges back as the first excluded regions.
  Drawing_State& put = p.state.drawing;
  put.nb_excluded_regions = p.state.modes.fit_run_count =
      std::min({static_cast<int>(ranges.size()), p.store.angle_min_zone_exclue.size(),
                p.store.angle_max_zone_exclue.size()});
  put.nb_fitted_ranges = 0;
  for (int k = 1; k <= put.nb_excluded_regions; ++k) {
    p.store.angle_min_zone_exclue(k) = ranges[static_cast<size_t>(k - 1)][0];
    p.store.angle_max_zone_exclue(k) = ranges[static_cast<size_t>(k - 1)][1];
  }
  put.plot_in_excluded_regions = keep_ranges && in_excluded;
  program_log(p, "          format   : " + std::to_string(format));
  program_log(p, "          file name: " + file);
  kind.isis_data_loaded = isis, kind.scan_series_loaded = series;
  if (isis) names.isis_file_name = file;
  if (series) names.raw_file_name = file, p.state.selection.selected_pattern = selected;
  p.state.command.read_ok = false;
  // Pattern 1 comes back from its copy as first read; the file is read
  // again for ISIS data or a scan series, and where no pattern has been
  // read since the start (a fit's profile file opened first).
  if (!isis && !series && p.readers.first_copy_points > 0)
    fetchruns_file_features(p, session().settings);
  else if (!blank(file))
    if (const auto read = session().routines.readers.lecture_fichier) read(p);
  p.readers.lambda1 = l1, p.readers.lambda2 = l2, p.readers.lambda_ratio = ratio;
  p.arith.IRESO = ireso;
  if (!p.state.command.read_ok) return;
  p.state.selection.room_for_pattern = p.state.selection.nb_patterns + 1 < p.dims.Max_Patterns;
  program_redraw(p);
  modification_menus(p);
}

// The mouse of the fit mode, either engine (tof: the time-of-flight
// one): a left click enters a point (its marker and construction line
// drawn over the plot), the right one validates, a move shows the
// cursor's coordinates.
void pelvar_mouse(curvidex_params& p, const Plot_Canvas& c, const gui::MouseEvent& e, const Mouse_Hooks& hooks,
                  bool tof) {
  Mouse_Fit_State& m = kept().fit;
  if (tof) m.tof.model.Nbac = 2;  // every event of the time-of-flight entry
  if (e.kind == gui::mouse_click) {
    float x = 0.0f, y = 0.0f;
    clicked_point(p, e.x, e.y, x, y);
    const Plot_Redraw_State& pl = p.plot;
    const float x_lo = std::min(pl.axis_x0, pl.axis_x1), x_hi = std::max(pl.axis_x0, pl.axis_x1);
    const float y_lo = std::min(pl.axis_y0, pl.axis_y1), y_hi = std::max(pl.axis_y0, pl.axis_y1);
    const std::vector<Mouse_Mark> marks =
        tof ? tof_pelvar_click(m.entry, m.tof, x, y, x_lo, x_hi, y_lo, y_hi)
                           : cwl_pelvar_click(m.entry, m.cw, x, y, x_lo, x_hi, y_lo, y_hi, m.auto_peaks_found);
    if (!m.entry.message.empty()) curvidex_box("Curvidex message: Profile fitting procedure", m.entry.message);
    if (marks.empty()) return;
    gui::drawing_record_append(c.window);
    for (const Mouse_Mark& k : marks) {
      const float u1 = window_x(p, k.x1), v1 = window_y(p, k.y1), u2 = window_x(p, k.x2), v2 = window_y(p, k.y2);
      gui::portion_pen(255, gui::LineStyle::Solid, 1);
      trace_symbole(c, u2, v2, 5, 2.5f, 255);
      if (k.second_marker) trace_symbole(c, u1, v1, 5, 2.5f, 255);
      gui::portion_line(c.window, u1, v1, u2, v2);
    }
    gui::drawing_record_end(c.window);
    fit_status(p, m.entry.status);
  } else if (e.kind == gui::mouse_right_click) {
    fit_status(p, "");
    if (tof ? tof_pelvar_validate(m.entry, m.tof) : cwl_pelvar_validate(m.entry, m.cw)) {
      m.add_peaks_requested = false;
      if (m.fit_mode_on) tof ? tof_pelvar_procedure(p) : cwl_pelvar_procedure(p, "");
    } else {
      m.fit_mode_on = m.fit_result_shown = false;
      p.state.modes.mouse_fit_mode = false;
      close_text_window(m.instruction_window);
      fitting_item_update(p);
      general_status_bar(p);
      show_status_bar(p);
      program_redraw(p);
    }
  } else if (e.kind == gui::mouse_moved) {
    affichage_coordonnees(p, e.x, e.y, hooks);
  }
}

// The callbacks of the two entries.
void cwl_pelvar_proc(curvidex_params& p, const Plot_Canvas& c, const gui::MouseEvent& e, const Mouse_Hooks& hooks) {
  pelvar_mouse(p, c, e, hooks, false);
}
void tof_pelvar_proc(curvidex_params& p, const Plot_Canvas& c, const gui::MouseEvent& e, const Mouse_Hooks& hooks) {
  pelvar_mouse(p, c, e, hooks, true);
}

}  // namespace

void install_mouse_fit(curvidex_params& p, const Plot_Canvas& canvas, const Mouse_Hooks& hooks) {
  constexpr int events = gui::mouse_click | gui::mouse_right_click | gui::mouse_moved;
  // The canvas copied for the call: a redraw from the callback replaces it.
  const auto proc = constant_wavelength_fit(p) ? cwl_pelvar_proc : tof_pelvar_proc;
  gui::mouse_watch(canvas.window, events, [&p, canvas, &hooks, proc](const gui::MouseEvent& e) {
    const Plot_Canvas c = canvas;
    proc(p, c, e, hooks);
  });
}

bool calculations_menu(curvidex_params& p, int code) {
  const bool data = p.state.selection.nb_patterns > 0;
  const int plotted = p.state.selection.nb_files_on_screen;
  const Report_Sinks out = program_sinks(p);
  // Commands on the data shown: their log line and routine.
  static const struct {
    int code;
    const char* log;
    void (*run)(curvidex_params&);
  } on_data[] = {{610, "> Centroid calculation", centroid_command},
                 {621, "> Background points selection:", background_points_selection},
                 {622, "> Remove background contribution:", remove_background_contribution},
                 {626, "> Linear fit of microstructural data", linear_fit_command}};
  for (const auto& c : on_data) {
    if (c.code != code) continue;
    program_log(p, c.log);
    if (data) c.run(p);
    return true;
  }
  // The computed curves need room for one more pattern, the derivative,
  // smoothing and filtering one file on screen: else they end silently.
  const bool room = p.state.selection.room_for_pattern;
  const bool one_file = room && plotted == 1;
  switch (code) {
    case 601:
      program_log(p, "> Add Y data");
      if (!room) return true;
      if (data) addition(p, out);
      show_calculated(p, false);
      return true;
    case 602:
      program_log(p, "> Plot difference curve");
      if (!room) return true;
      if (data && plotted == 2)
        soustraction(p, "", out, [](const std::string& first, const std::string& second) {
          return choice_box("- Difference curve -", {first, second}, 1, true);
        });
      // A curve computed before is shown again, also when none was made now.
      show_calculated(p, false);
      return true;
    case 603:
      program_log(p, "> Plot averaged curve");
      if (!room) return true;
      if (data) moyenne(p, out);
      show_calculated(p, false);
      return true;
    case 605:
      program_log(p, "> Plot derivatived curve");
      if (!one_file) return true;
      if (data) calcul_derivative(p, out);
      show_calculated(p, true);
      return true;
    case 606:
      program_log(p, "> Plot smoothed curve");
      if (!one_file) return true;
      if (!data) return true;
      calcul_smoothing(p, p.dialogs.smoothing_iterations, integer_dialog(p), out);
      // A cancelled dialog ends the command: the plot and the lists stay.
      if (p.dialogs.dialog_accepted != 1) return true;
      show_calculated(p, true);
      return true;
    case 607:
      program_log(p, "> Plot Fourier filtered curve");
      if (!one_file) return true;
      if (!data) return true;
      calcul_fourier_filtering(p, kept().fourier_window, integer_dialog(p), out);
      if (p.dialogs.dialog_accepted != 1) return true;
      show_calculated(p, true);
      return true;
    case 604:
      program_log(p, "> Multiply X and Y data by a given coefficient");
      if (data) multiply_command(p);
      return true;
    case 608:
      program_log(p, "> Normalization of data");
      if (data && data_normalization(p, p.state.view.zoom_range_set, p.state.view.view_x_min, p.state.view.view_x_max,
                                     [](const std::string& prompt, std::string& text) {
                                       return program_fields_dialog("Normalization:", {{prompt.c_str(), &text}});
                                     },
                                     out)) {
        // The extrema again (the plot's range with them), and the first and
        // last Y graduations on the new Y extrema.
        calcul_extrema(p, session().settings);
        p.plot.y_user_first_grad = p.state.view.data_y_min;
        p.plot.y_user_last_grad = p.state.view.data_y_max;
        program_redraw(p);
      }
      return true;
    case 623:
    case 624:
      program_log(p, code == 623 ? "> FWHM calculation (Caglioti formula)" : "> IRF calculation");
      if (code == 624)
        irf_calculation(p, nullptr);
      else
        fwhm_calculation(p);
      return true;
    case 612:
      if (session().settings.help_file) {
        curvidex_ins_text(p, "6.9 Profile fitting", "6.10 Reload");
        gui::window_to_front(p.window.main_window);
      }
      program_log(p, "> Fit calculation");
      if (!data) return true;
      p.state.selection.error_bars = false;
      // The pattern the fit starts on is the one 613 reads again.
      if (!kept().fit.fit_result_shown) {
        const int n = p.state.kind.scan_series_loaded ? 1 : p.state.selection.selected_pattern;
        if (n >= 1 && n <= p.store.data_file_features.size())
          record_fit_output(p, right_trimmed(p.store.data_file_features(n).full_path),
                            p.store.data_file_features(n).format_code);
      }
      // The fit runs in 2theta (or a single-crystal scan's own space) only.
      if (const int space = p.state.x.x_space; space != 1 && space != 6 && space != 7) {
        curvidex_box("Curvidex message: Pelvar not available", "=> Plot in 2Theta space !");
        program_log(p, " => Pelvar not available: Plot in 2Theta space !");
        return true;
      }
      profile_fitting_command(p);
      return true;
    case 613:
      program_log(p, "> Reload data file");
      reload_data_file(p);
      return true;
    case 625:
      program_log(p, "> Select and read IRF file");
      select_irf_file(p);
      return true;
    case 627:
      program_log(p, "> Determination of the crystallinity rate of a polymer");
      if (data && plotted == 1) crystallinity_procedure(p);
      return true;
    case 614:
    case 615:
      program_log(p, "> Profile fitting from a PIK file:");
      // The jobs start from a cleared store: the data file is read anew.
      reinitialisation(session());
      job_file_entry(p, code == 615);
      // The menus follow what the jobs left shown (a fit's profile file).
      if (p.state.selection.nb_patterns > 0) modification_menus(p);
      return true;
    case 616:
    case 617:
    case 618:
    case 619:
    case 620: {
      static const char* const logs[] = {"> Automatic fit of a single peak:", "> Automatic fit of a cupper Kalpha doublet:",
                                         "> Automatic fit of a molybenum Kalpha doublet:",
                                         "> Automatic fit of a cobalt Kalpha doublet:",
                                         "> Automatic fit of a iron Kalpha doublet:"};
      static const char* const modes[] = {"", "CU", "MO", "CO", "FE"};
      program_log(p, logs[code - 616]);
      if (data) single_peak(p, modes[code - 616]);
      return true;
    }
    default:
      return false;
  }
}

bool search_menu(curvidex_params& p, int code) {
  if (code != 401 && code != 402 && code != 405) return false;
  program_log(p, code == 401   ? "> Automatic peak search procedure:"
                 : code == 402 ? "> Automatic satellite  search procedure:"
                               : "> Automatic search for background points: ");
  search_command(p, code);
  return true;
}

bool x_space_menu(curvidex_params& p, int code) {
  if (microstructure_menu(p, code)) return true;
  if (code == 512) {
    std::string nwl;
    if (p.state.selection.nb_patterns > 0 && change_wave_length(p, conversion_dialogs(), nwl, program_sinks(p))) {
      p.state.selection.nb_files_on_screen = p.state.selection.nb_patterns;
      const int n = p.state.selection.nb_patterns;
      if (n <= p.store.trace_pattern.size()) p.store.trace_pattern(n) = 1;
      program_redraw(p);
      modification_menus(p);
    }
    return true;
  }
  // 502, the change back to the primary variable, asks for it in its own
  // dialog (the dialog commands, asked first).
  if (code < 503 || code > 506) return false;
  static const int targets[] = {x_space_q, x_space_d, x_space_stl, x_space_1sd};
  static const char* const logs[] = {"> Plot in Q space", "> Plot in d space", "> Plot in sin(Theta)/l space",
                                     "> Plot in 1/d space"};
  program_log(p, logs[code - 503]);
  if (p.state.selection.nb_patterns > 0) change_x_space(p, targets[code - 503]);
  return true;
}

// The command files' single-peak fits.
void command_single_peak(curvidex_params& p, const char* mode) {
  const std::string m = mode;
  single_peak(p, m.size() > 3 ? m.substr(m.size() - 2).c_str() : "");
}

}  // namespace curvidex_classic
