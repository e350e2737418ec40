/*
 * Turns the peaks of the plot into text input files for several indexing and search programs, and
 * offers to edit and run some of them. A command seeds a parameter set from the shared
 * curvidex_params, shows it through a Front_End_Io callback, copies back what was read, lets a
 * *_file_lines function build the lines and writes the file in one piece. An empty returned path
 * means that no file was written. DICVOL, TREOR and propscan go on to edit_and_run, which records
 * the last command in p.state.results. The wavelength of the current pattern is shared state: the
 * DICVOL, TREOR, ITO and McMaille dialogs write it back even when they are cancelled.
 */
#include "curvidex_front_ends.h"
#include "curvidex_format.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "curvidex_applications.h"
#include "curvidex_results_internal.h"
#include "korv_file_names.h"
#include "korv_io_format.h"
#include "korv_io_replace.h"

namespace curvidex_classic {

using namespace results_detail;

namespace {

constexpr const char* Message_Title = "Curvidex message:";
// The edit and run questions of the front ends carry no title.
constexpr const char* Question_Title = "";

// Drops blanks only, not tabs. "ab  " has its last other character at index 1 and is cut to length
// 2; a string of blanks alone becomes empty.
std::string rtrim(std::string s) {
  const size_t e = s.find_last_not_of(' ');
  s.resize(e == std::string::npos ? 0 : e + 1);
  return s;
}

void message(const Report_Sinks& out, const std::string& text) { box(out, Message_Title, text); }


// The doublet of a radiation or search mode 2-5 (International Tables C,
// 4.2.2: Cu, Mo, Co, Fe K-alpha1 and K-alpha2).
bool doublet(int mode, float& a1, float& a2) {
  static constexpr float k1[4] = {1.540598f, 0.70926f, 1.78892f, 1.93608f};
  static constexpr float k2[4] = {1.54439f, 0.71354f, 1.79285f, 1.94002f};
  // Mode 2 is entry 0 of the tables and mode 5 entry 3, so the range test has to come before the
  // indexing. Other modes return with a1 and a2 untouched.
  if (mode < 2 || mode > 5) return false;
  a1 = k1[mode - 2];
  a2 = k2[mode - 2];
  return true;
}

// The name comes from the full path, or from the short name when the path yields none. Patterns
// are counted from 1, so only a number above size() is out of range, and that gives an empty name.
std::string data_name(const curvidex_params& p) {
  const int c = current_pattern(p);
  if (c > p.store.data_file_features.size()) return {};
  std::string name, dir;
  get_name_directory(trim(p.store.data_file_features(c).full_path), name, dir);
  return name.empty() ? trim(p.store.data_file_features(c).short_name) : name;
}

// The folder is the one of the current pattern's file, else the data folder in the state, else
// "./". It ends in '/', so callers append a file name directly, and dir is no longer empty when
// back() reads it.
std::string data_folder(const curvidex_params& p) {
  const int c = current_pattern(p);
  std::string name, dir;
  if (c <= p.store.data_file_features.size()) get_name_directory(trim(p.store.data_file_features(c).full_path), name, dir);
  if (dir.empty()) dir = p.state.dirs.data_dir;
  if (dir.empty()) dir = "./";
  if (dir.back() != '/') dir += '/';
  return dir;
}

// Returns a reference into the store: an assignment through it changes the wavelength of the
// pattern itself. The max with 1 keeps the upper bound of std::clamp from falling below the lower
// one.
float& current_wavelength(curvidex_params& p) {
  const int c = std::clamp(p.state.selection.selected_pattern, 1, std::max(p.store.wavelength.size(), 1));
  return p.store.wavelength(c);
}

int current_pv_format(const curvidex_params& p) {
  const int c = current_pattern(p);
  return c <= p.store.PV_Format.size() ? p.store.PV_Format(c) : 0;
}

// Offers the edit and the run of an input file.  The editor starts as the
// Edit commands start it.  With run_needs_dialog_ok the run question is
// asked only while dialog_ok holds: a console editor whose file arguments
// were cancelled clears it.  An indexing program is started as the menus
// start it: its command line (the program and the file, each in double
// quotes) becomes the REDO command, a console program is first given its
// file arguments (a cancel starts nothing) and starts in the working folder
// they leave, and a program that is not there is tried all the same, its
// failed start said with the command line.
void edit_and_run(curvidex_params& p, Plot_Settings_Type& s, const std::string& file, const char* edit_q,
                  const char* run_q, const Standard_Program& prog, const char* setting, const Front_End_Io& io,
                  bool indexing = false, bool run_needs_dialog_ok = false) {
  // With no ask callback the editor is left out, but the run further down goes ahead without a
  // question.
  if (io.ask && io.ask(edit_q, Question_Title)) open_in_editor(p, s, file, io.run);
  // Has to be read after the editor call, which may clear it. A caller that passes
  // run_needs_dialog_ok sets dialog_ok to true beforehand, as dialog_box_dicvol06 does.
  if (run_needs_dialog_ok && !p.state.command.dialog_ok) return;
  if (io.ask && !io.ask(run_q, Question_Title)) return;
  const std::string exe =
      indexing ? program_to_start(prog.command, io.run) : resolve_program(prog.command, setting, io.run);
  // Leaving here keeps the previous last command and REDO state, as nothing has been recorded yet.
  if (exe.empty()) return;
  std::vector<std::string> args{exe, file};
  // Recorded before the start, so the command stays as the last one even when the program fails to
  // start or its file arguments are cancelled.
  p.state.results.last_command = args;
  p.state.results.last_command_folder = data_folder(p);
  p.state.results.last_command_console = false;
  p.state.command.redo_after_refinement = false;
  if (!indexing) {
    const korv::os::ProcessResult r = start_with(io.run, args, data_folder(p), false);
    if (!r.started) message(io.run.report, "Program can not be launched : Is " + exe + " really exists?");
    return;
  }
  // This text serves the REDO command and the messages; the start itself takes the separate args.
  // The quotes hold a path with blanks together as one argument.
  const std::string line = "\"" + exe + "\" \"" + file + "\"";
  p.state.command.redo_command = line;
  p.state.results.last_command_text = line;
  const int slot = prog.program_slot;
  // A program counts as a console one when the version text of its slot begins with 'D'. The
  // bounds and the empty text are tested before the first character is read; slot 0 is never a
  // console program.
  const bool console = slot >= 1 && slot <= p.store.version.size() && !p.store.version(slot).empty() &&
                       p.store.version(slot)[0] == 'D';
  if (console && !get_dos_arguments(p, slot, args, io.run)) return;
  p.state.results.last_command_console = console;
  // Read only now because the question for the file arguments can change the data folder. The
  // folder recorded earlier is replaced by this one, so a repeat starts in the same place.
  const std::string folder = folder_of(p.state.dirs.data_dir);
  p.state.results.last_command_folder = folder;
  const korv::os::ProcessResult r = start_with(io.run, args, folder, false, console);
  if (!r.started) box(io.run.report, Message_Title, "Unable to spawn process: " + line);
}

// Appends one to three columns for peak i, all in the format f. A y or background list shorter
// than x gives 0 for the missing value, so each line of a file keeps the same number of columns.
void peak_values(std::string& line, const Peak_List& peaks, int i, const char* f, int values) {
  const size_t u = static_cast<size_t>(i);
  line += fmt(f, peaks.x[u]);
  if (values >= 2) line += fmt(f, u < peaks.y.size() ? peaks.y[u] : 0.0f);
  if (values >= 3) line += fmt(f, u < peaks.background.size() ? peaks.background[u] : 0.0f);
}

int values_of(const Peak_List& peaks) {
  return peaks.source == Peak_Source::automatic ? 3 : peaks.source == Peak_Source::selected ? 2 : 1;
}

}  // namespace

// dialog_box_dicvol06 works out the same mapping for its spacing button, so a change for a further
// X space belongs in both places.
int plot_spacing_type(const curvidex_params& p) {
  const X_Space_State& x = p.state.x;
  if (x.x_space == 1) return 2;
  if (x.x_space == 3) return 3;
  return 0;
}

// For "/d/scan.a.dat" the stem is "scan". Data files that differ only after the first dot
// therefore share one input file, and the later one replaces the earlier.
std::string input_file_stem(const std::string& data_file) {
  std::string name, dir;
  get_name_directory(data_file, name, dir);
  return std::string(korv::before_first_dot(name));
}

namespace {

// The lines (their trailing blanks dropped when trimmed) as the whole of a
// file.
bool write_lines_replacing(const std::string& path, const std::vector<std::string>& lines, bool trimmed,
                           std::string& reason) {
  // The whole text is built first and handed over in a single call. Each line ends in a newline,
  // the last one included.
  std::string text;
  for (const std::string& l : lines) text += (trimmed ? rtrim(l) : l) + '\n';
  return korv::io::write_file_replacing(path, text, reason);
}

}  // namespace

bool write_input_file(const std::string& path, const std::vector<std::string>& lines, const Report_Sinks& out,
                      bool trimmed) {
  std::string reason;
  if (!write_lines_replacing(path, lines, trimmed, reason)) {
    // The box carries the reason the writer gave. Without a box callback the return value is the
    // only sign of a failure.
    if (out.box) out.box("Curvidex message: ", "! The file " + path + " could not be written !\n" + reason);
    return false;
  }
  if (out.box) out.box(Message_Title, std::string(korv::file_part(path)) + " file has been created");
  return true;
}

// ---- DICVOL06 --------------------------------------------------------------

std::vector<std::string> dicvol_file_lines(const Dicvol_Params& d, const Peak_List& peaks, const std::string& data_file,
                                           int pv_format, int radiation, const std::tm& now) {
  std::vector<std::string> l;
  // Ten lines at most stand before the peaks, the WAVE line included, hence the 10 added here.
  l.reserve(static_cast<size_t>(peaks.count()) + 10);
  l.push_back("# Input file for WDICVOL06 (created by Curvidex)");
  char stamp[80];
  // std::tm counts months from 0 and years from 1900: month 0 prints as 01 and year 100 as 2000.
  std::snprintf(stamp, sizeof stamp, "# created by Curvidex: %02d-%02d-%04d  at %02d:%02d:%02d", now.tm_mday,
                now.tm_mon + 1, now.tm_year + 1900, now.tm_hour, now.tm_min, now.tm_sec);
  l.push_back(stamp);
  l.push_back("! DATA FILE: " + data_file);
  l.push_back("! INSTRM:" + fmt("(i3)", pv_format));
  // Both values start as the set's own wavelength, which radiation 1 prints twice. For 2 to 5
  // doublet() replaces them, so radiation 2 prints 1.54060 and 1.54439. The parameter line further
  // down still carries d.wave.
  float a1 = d.wave, a2 = d.wave;
  if (radiation == 1)
    l.push_back("! WAVE: " + fmt("(2(1x,f8.5))", a1, a2) + "  1.0");
  else if (doublet(radiation, a1, a2))
    l.push_back("! WAVE: " + fmt("(2(1x,f8.5))", a1, a2) + "   0.5");
  // The title keeps its leading blanks, the default one too.
  l.push_back(" " + rtrim(trim(d.title).empty() ? " DICVOL input parameters: " : d.title));
  // The blanks before the remark differ from line to line so that the remarks align: here 8 fields
  // of 4 characters and 22 blanks make 54, and the next three lines also reach 54. A changed field
  // width needs a matching change in the blanks.
  l.push_back(fmt("(8(1x,i3),22x,a)", d.n, d.itype, d.jc, d.jt, d.jh, d.jo, d.jm, d.jtr, "! N,ITYPE,JC,JT,JH,JO,JM,JTR "));
  l.push_back(fmt("(3(1x,f5.1),2(1x,f8.1),2(1x,f5.1),6x,a)", d.amax, d.bmax, d.cmax, d.volmin, d.volmax, d.bemin,
                  d.bemax, "! AMAX,BMAX,CMAX,VOLMIN,VOLMAX,BEMIN,BEMAX"));
  l.push_back(fmt("(1x,f8.5,3(1x,f8.3),18x,a)", d.wave, d.poimol, d.dens, d.delden, "! WAVE,POIMOL,DENS,DELDEN"));
  // The last number is one less than the columns values_of gives the peak lines: 2 for automatic
  // with three columns, 1 for selected with two, 0 for picked with one. The two choices must
  // change together.
  l.push_back(fmt("(2(1x,f8.3),5(1x,i3),16x,a)", d.eps, d.fom, d.n_imp, d.zero_s, d.zero_ref, d.option,
                  static_cast<int>(peaks.source == Peak_Source::automatic  ? 2
                                   : peaks.source == Peak_Source::selected ? 1
                                                                           : 0),
                  "! EPS, FOM, N_IMP, ZERO_search, ZERO_refinement, DV06_option, ISUP"));
  for (int i = 0; i < peaks.count(); ++i) {
    std::string line;
    peak_values(line, peaks, i, "(2x,f15.5)", values_of(peaks));
    l.push_back(line);
  }
  return l;
}

std::string dialog_box_dicvol06(curvidex_params& p, Plot_Settings_Type& s, Dicvol_Params& d, const Peak_List& peaks,
                                int radiation, const Front_End_Io& io) {
  const Report_Sinks& out = io.run.report;
  // Cleared first so that each early return leaves it false; it becomes true only once the file is
  // written.
  p.state.command.dialog_ok = false;
  // The defaults are set on the first use alone, so cell limits, EPS and FOM last from one opening
  // to the next. EPS depends on the data type at that first use and is not worked out again. The
  // assignment also clears initialised, which is why the flag is set after it.
  if (!d.initialised) {
    d = Dicvol_Params{};
    d.initialised = true;
    d.eps = p.state.x.two_theta_data ? 0.03f : 0.0f;
  }
  float& wave = current_wavelength(p);
  // As wave refers to the store, this default reaches the pattern even before the dialog opens.
  if (wave < 0.01f) wave = 1.54060f;
  d.wave = wave;
  d.title = p.state.legends.main_title.substr(0, 64);
  // N is held to the count the peak tools keep; every line of the list is
  // written whatever N.
  d.n = std::min(peaks.kept_count(), 20);
  // The radio shows 2theta for angle, time-of-flight and energy plots, d for
  // d plots; with none chosen the type of the last use stays.
  d.spacing_shown = p.state.x.x_space == 1 ? 2 : p.state.x.x_space == 3 ? 3 : 0;
  // Unlike the limits, the crystal systems and the zero-point options start afresh at each
  // opening.
  d.jc = d.jt = d.jh = d.jo = d.jm = d.jtr = 0;
  d.zero_s = 0, d.zero_ref = 1, d.option = 0;
  const bool ok = io.dicvol_dialog && io.dicvol_dialog(d);
  // The wavelength read is the pattern's at once, also when a field after
  // it does not read (d.wave changes only when its field is read).
  wave = d.wave;
  if (!ok) return {};
  // The dialog may raise N above the 20 offered, though not above the peaks kept: 30 typed with 25
  // kept gives 25.
  d.n = std::min(d.n, peaks.kept_count());
  // With no system chosen JC is switched on, so the file always names at least one.
  if (d.jc + d.jt + d.jh + d.jo + d.jm + d.jtr == 0) d.jc = 1;
  // N must exceed the impurity lines, whose sign does not count: with N at 20, an N_IMP of 20 or
  // -20 is refused and 19 passes. An empty peak list ends here too, since 0 is not above 0.
  if (d.n <= std::abs(d.n_imp)) {
    if (out.box) out.box("Curvidex message: DICVOL input file", "! Number of impurity lines = Number of peaks !");
    return {};
  }
  const std::string data = data_name(p);
  const std::string file = data_folder(p) + input_file_stem(data) + ".dic";
  const std::tm now = io.now ? io.now() : std::tm{};
  if (!write_input_file(file, dicvol_file_lines(d, peaks, data, current_pv_format(p), radiation, now), out)) return {};
  p.state.files.dicvol_input_file = file;
  p.state.command.dialog_ok = true;
  // The two flags ask for an indexing start and for a run question that depends on dialog_ok. The
  // path is returned whatever the answers are, because the file already exists.
  edit_and_run(p, s, file, "Edit DICVOL06 input file ?", "Run DICVOL06 ?", s.dicvol_program, "DICVOL", io, true, true);
  return file;
}

// ---- TREOR90 -------------------------------------------------------------

std::vector<std::string> treor_file_lines(const Treor_Params& t, const Peak_List& peaks, const std::string& data_file,
                                          int pv_format, float wavelength, int search_mode) {
  std::vector<std::string> l;
  l.reserve(static_cast<size_t>(peaks.count()) + 12);
  l.push_back("! DATA FILE: " + trim(data_file));
  l.push_back("! INSTRM:" + fmt("(i3)", pv_format));
  float a1 = wavelength, a2 = wavelength;
  // Search mode 1 and modes outside 2 to 5 all print the single wavelength twice, so a WAVE line
  // is always there, unlike in the DICVOL file.
  if (doublet(search_mode, a1, a2))
    l.push_back("! WAVE: " + fmt("(2(1x,f8.5))", a1, a2) + "   0.5");
  else
    l.push_back("! WAVE: " + fmt("(2(1x,f8.5))", wavelength, wavelength) + "  1.0");
  l.push_back(" " + rtrim(trim(t.title).empty() ? " TREOR input parameters: " : t.title));
  for (int i = 0; i < peaks.count(); ++i) {
    std::string line;
    peak_values(line, peaks, i, "(2x,f15.5)", values_of(peaks));
    l.push_back(line);
  }
  // A line of one blank parts the peaks from the keywords. It keeps its blank because
  // dialog_box_treor has the lines written untrimmed.
  l.push_back(" ");
  l.push_back("  CHOICE=" + fmt("(i1)", t.choice) + ",");
  l.push_back("  WAVE=" + fmt("(f8.5)", wavelength) + ",");
  // MONO, like MERIT below, is left out when its value is not positive, while CEM is always
  // written and falls back to 20.
  if (t.betamax > 0.0f) l.push_back("  MONO=" + fmt("(f6.2)", t.betamax) + ",");
  l.push_back("  VOL=" + fmt("(f7.0)", t.volmax) + ",");
  l.push_back("  CEM=" + fmt("(f5.0)", t.cem > 0.0f ? t.cem : 20.0f) + ",");
  if (t.merit > 0.0f) l.push_back("  MERIT=" + fmt("(f5.0)", t.merit) + ",");
  l.push_back("  END*");
  return l;
}

std::string dialog_box_treor(curvidex_params& p, Plot_Settings_Type& s, Treor_Params& t, const Peak_List& peaks,
                             int search_mode, const Front_End_Io& io) {
  const Report_Sinks& out = io.run.report;
  // Only the spacing choice lasts from one opening to the next; the other parameters go back to
  // their defaults each time.
  const int choice = t.choice;
  t = Treor_Params{};
  t.choice = choice;
  t.title = p.state.legends.main_title.substr(0, 64);
  float& wave = current_wavelength(p);
  if (wave < 0.01f) wave = 1.540598f;
  t.wavelength = wave;
  // The dialog works on a copy, so a refusal leaves t with its defaults and only the choice and
  // the wavelength are carried over.
  Treor_Params shown = t;
  const bool accepted = io.treor_dialog && io.treor_dialog(shown);
  // What was read before a field that does not read stays: the spacing
  // type and the pattern's wavelength.
  t.choice = shown.choice;
  // The file takes its wavelength from here and not from t.wavelength, which can still hold a
  // value too small to use.
  wave = shown.wavelength < 1.0e-6f ? 1.540598f : shown.wavelength;
  if (!accepted) return {};
  t = shown;
  const std::string data = data_name(p);
  const std::string file = data_folder(p) + input_file_stem(data) + ".inp";
  if (!write_input_file(file, treor_file_lines(t, peaks, data, current_pv_format(p), wave, search_mode), out, false))
    return {};
  p.state.files.treor_input_file = file;
  // The last flag keeps its default, so the run question is asked whatever the editor left in
  // dialog_ok.
  edit_and_run(p, s, file, "Edit WTREOR90 input file ?", "Run WTREOR90 ?", s.treor_program, "TREOR", io, true);
  return file;
}

// ---- ITO and McMaille --------------------------------------------------

std::vector<std::string> ito_file_lines(const std::string& title, float wavelength, float zero_shift,
                                        const Peak_List& peaks) {
  std::vector<std::string> l;
  l.push_back("NAME= " + rtrim(trim(title).empty() ? " ITO input parameters: " : title));
  // From 0.001 up, a full parameter line carries the wavelength; below that the line is "9" alone.
  // Most fields of the full line have no blank between them and count by position: the wavelength
  // fills columns 21 to 30, so a changed width moves all that follows.
  if (wavelength >= 0.001f)
    l.push_back(fmt("(i1,a1,1x,i1,3i2,2f5.2,f10.5,i2,2i1,5i2)", 0, "0", 4, 0, 0, 0, 3.0f, 4.5f, wavelength, 0, 0, 0,
                    3, 6, 6, 6, 0));
  else
    l.push_back("9");
  l.push_back(fmt("(4f10.5)", zero_shift, 4.0f, 14.0f, 0.0f));
  // Only the positions are written, whatever the source of the peaks.
  for (int i = 0; i < peaks.count(); ++i) l.push_back(fmt("(f15.5)", peaks.x[static_cast<size_t>(i)]));
  l.push_back("0.0 ");
  l.push_back("END");
  return l;
}

std::vector<std::string> mcmaille_file_lines(const std::string& title, float wavelength, float zero_shift,
                                             const Peak_List& peaks) {
  std::vector<std::string> l;
  l.push_back(rtrim(trim(title).empty() ? " McMaille input parameters: " : title));
  l.push_back("! Wavelength, zeropoint and NGRID (NGRID=3: black box mode)");
  l.push_back(fmt("(f10.6,2x,f6.3,2x,a)", wavelength, zero_shift, "3"));
  l.push_back("! List of 2theta positions, intensity (min.=20)");
  for (int i = 0; i < peaks.count(); ++i) {
    const size_t u = static_cast<size_t>(i);
    // Picked points have no intensity, so each gets the same fixed 100.0. Other sources write
    // their y, or 0 where that list is shorter than x.
    if (peaks.source == Peak_Source::picked)
      l.push_back(fmt("(f15.5,2x,a)", peaks.x[u], " 100.0"));
    else
      l.push_back(fmt("(2(2x,f12.5))", peaks.x[u], u < peaks.y.size() ? peaks.y[u] : 0.0f));
  }
  return l;
}

namespace {

// The common body of the ITO and McMaille commands. The title typed goes into the file only and
// leaves the plot's legend alone; the zero shift reaches the caller only when the dialog is
// accepted.
std::string ito_or_mcmaille(curvidex_params& p, float& zero_shift, const Peak_List& peaks, bool mcmaille,
                            const Front_End_Io& io) {
  const Report_Sinks& out = io.run.report;
  std::string title = p.state.legends.main_title.substr(0, 64);
  float& wave = current_wavelength(p);
  float w = wave, z = zero_shift;
  // indexing_dialog goes before small_dialog. With neither set the result is false, which acts as
  // a cancel.
  const bool accepted = io.indexing_dialog
                            ? io.indexing_dialog(mcmaille ? "Input parameters for McMaille" : "Input parameters for ITO.",
                                                 title, w, z)
                            : io.small_dialog && io.small_dialog(title, w, z);
  wave = w;  // read before the zero shift: kept also when that does not read
  if (!accepted) return {};
  zero_shift = z;
  const std::string data = data_name(p);
  const std::string stem = data_folder(p) + input_file_stem(data);
  if (mcmaille) {
    // Only McMaille replaces a wavelength that is too small, and the pattern takes the new value
    // as well. ITO leaves it, since ito_file_lines has its own line for that case.
    if (wave < 0.001f) wave = 1.540598f;
    const std::string file = stem + "_mcmy.dat";
    if (!write_input_file(file, mcmaille_file_lines(title, wave, zero_shift, peaks), out, false)) return {};
    p.state.files.mcmaille_input_file = file;
    return file;
  }
  const std::string file = stem + ".ito";
  if (!write_input_file(file, ito_file_lines(title, wave, zero_shift, peaks), out, false)) return {};
  p.state.files.ito_input_file = file;
  return file;
}

}  // namespace

std::string dialog_box_ito(curvidex_params& p, float& zero_shift, const Peak_List& peaks, const Front_End_Io& io) {
  return ito_or_mcmaille(p, zero_shift, peaks, false, io);
}

std::string dialog_box_mcmaille(curvidex_params& p, float& zero_shift, const Peak_List& peaks, const Front_End_Io& io) {
  return ito_or_mcmaille(p, zero_shift, peaks, true, io);
}

// ---- propscan ---------------------------------------------------------------

namespace {

// The wavelength of the plot: the one pattern on screen; else the first
// pattern, in plotting order, that is displayed; else the value kept.
float shown_wavelength(const curvidex_params& p, float kept) {
  const Array1<float>& w = p.store.wavelength;
  // When the one pattern on screen has no stored wavelength, the search below still gets its turn.
  if (p.state.selection.nb_files_on_screen == 1) {
    const int c = current_pattern(p);
    if (c <= w.size()) return w(c);
  }
  // The smallest of the three counts keeps k within both arrays.
  const int n = std::min({drawing_loop_patterns(p), w.size(), p.store.trace_pattern.size()});
  const bool up = p.state.drawing.ascending_order;
  for (int i = 1; i <= n; ++i) {
    // In descending order the loop runs from the last pattern to the first: with n = 3, i = 1
    // gives k = 3.
    const int k = up ? i : n + 1 - i;
    if (p.store.trace_pattern(k) != 0) return w(k);
  }
  return kept;
}

}  // namespace

std::vector<std::string> propscan_file_lines(const propscan_module& q, const Peak_List& peaks,
                                             const std::string& prf_file, const std::tm& now) {
  std::vector<std::string> l;
  l.push_back("! Input file for Propscan");
  char stamp[80];
  std::snprintf(stamp, sizeof stamp, "! created by Curvidex: %02d-%02d-%04d  at %02d:%02d:%02d", now.tm_mday,
                now.tm_mon + 1, now.tm_year + 1900, now.tm_hour, now.tm_min, now.tm_sec);
  l.push_back(stamp);
  // The texts as typed: leading blanks stay, each line loses its trailing ones.
  l.push_back(rtrim("! PRF data file : " + prf_file));
  l.push_back(rtrim("TITLE " + q.propscan_title));
  l.push_back(rtrim("SPGR  " + q.lattice));
  l.push_back(rtrim("CELL  " + q.cell));
  // Any level other than 2 or 3 asks for the short output.
  l.push_back(q.output_level == 2 ? "LONG-OUTPUT" : q.output_level == 3 ? "NO-OUTPUT" : "SHORT-OUTPUT");
  if (q.search_special_k) l.push_back("K_COMMENSURATE");
  // The inner rtrim fixes the gap between wavelength and tolerance at four blanks, however the
  // wavelength text was padded.
  l.push_back(rtrim("CWTOL " + rtrim(q.wavelength_text) + "    " + q.tolerance_text));
  l.push_back(rtrim("K_RANGE " + q.k_range_text));
  l.push_back(rtrim("K_DIV   " + q.k_points_text));
  l.push_back("! peak_position  peak_intensity  peak_background");
  // The number announced and the lines that follow both come from peaks.count(), so they agree.
  l.push_back("2THETA_LIST  " + fmt("(i4)", peaks.count()));
  for (int i = 0; i < peaks.count(); ++i) {
    const size_t u = static_cast<size_t>(i);
    const float y = u < peaks.y.size() ? peaks.y[u] : 0.0f, b = u < peaks.background.size() ? peaks.background[u] : 0.0f;
    // The same offset is added to intensity and background, so their difference stays: 100 over 20
    // with an offset of 5 becomes 105 over 25, still 80 apart.
    l.push_back(fmt("(3f15.5)", peaks.x[u], y + q.peak_level_offset, b + q.peak_level_offset));
  }
  return l;
}

std::string save_as_propscan_file(curvidex_params& p, Plot_Settings_Type& s, propscan_module& q, const Peak_List& peaks,
                                  const Front_End_Io& io) {
  p.state.command.dialog_ok = false;
  Result_Files_State& r = p.state.results;
  // A title typed earlier is kept, while the lattice and cell texts are read again from the
  // results at each opening.
  if (trim(q.propscan_title).empty()) q.propscan_title = r.prf_title;
  q.lattice = r.prf_spgr_text;
  q.cell = r.prf_cell_text;
  q.wavelength = shown_wavelength(p, q.wavelength);
  if (q.wavelength < 0.001f) q.wavelength = 1.0f;
  // Made after the fallback to 1.0, so the text shown agrees with the number.
  q.wavelength_text = transf_variable_text_formate(q.wavelength);
  q.output_level = 1;
  q.search_special_k = true;
  q.peak_level_offset = p.arith.peak_level_offset;
  if (!io.propscan_dialog || !io.propscan_dialog(q)) return {};
  // Stored back only on OK, so the next opening starts from the accepted texts; those of a
  // cancelled dialog are overwritten by then.
  r.prf_spgr_text = q.lattice;
  r.prf_cell_text = q.cell;
  p.state.command.dialog_ok = true;
  const std::string file = create_propscan_file(p, s, q, peaks, io);
  // The point selection is ended after an accepted dialog, even when no file was saved.
  p.state.modes.nb_selected_points = 0;
  return file;
}

std::string create_propscan_file(curvidex_params& p, Plot_Settings_Type& s, const propscan_module& q,
                                 const Peak_List& peaks, const Front_End_Io& io) {
  const Report_Sinks& out = io.run.report;
  std::string file = io.run.choose_file ? io.run.choose_file("Save as Propscan input file", "*.sat", p.state.dirs.data_dir, "")
                                        : "";
  if (trim(file).empty()) return {};
  file = trim(file);
  std::string name, dir;
  get_name_directory(file, name, dir);
  // The folder chosen becomes the data folder before the write is tried, so it is kept if the
  // write fails.
  if (!dir.empty()) p.state.dirs.data_dir = dir;
  if (file.find('.') == std::string::npos) file += ".sat";
  const std::tm now = io.now ? io.now() : std::tm{};
  std::string reason;
  if (!write_lines_replacing(file, propscan_file_lines(q, peaks, p.state.results.last_prf_file, now), true, reason)) {
    message(out, "! The file " + file + " could not be written !\n" + reason);
    return {};
  }
  // Split again because the file may have gained ".sat" since the first split, and the box should
  // show the full name.
  get_name_directory(file, name, dir);
  message(out, name + " has been created ");
  Standard_Program propscan{"propscan", 0};
  edit_and_run(p, s, file, "Edit Propscan input file ?", "Run Propscan ?", propscan, "the suite's program propscan", io);
  return file;
}

// ---- the supercell program's input -----------------------------------------

int verif_edit_box(const std::string& text) {
  double v = 0;
  const std::vector<std::string> w = words(text);
  // Only the first word is judged: "5.0 abc" passes, and so does 1.0E-4 itself, while a negative
  // number does not. The test for no words has to come first, as w[0] is read next.
  return w.empty() || !real_of(w[0], v) || v < 1.0e-4 ? 1 : 0;
}

std::vector<std::string> sat_file_lines(const supercell_module& q, const std::vector<float>& observations) {
  std::vector<std::string> l;
  l.push_back(q.title);
  l.push_back("! Nobser  TOL  Nsol  Idat(=1 2th,=2 1/d)  Ind(1=tri,2=mon,3=orth)   K_VT");
  // nobs is printed as given, while the list below writes every observation passed. The two agree
  // only if the caller hands over exactly nobs values, as save_as_supercell_file does.
  l.push_back(fmt("(1x,i4,1x,f7.3,1x,i3,7x,i1,22x,i1,21x,i1)", q.nobs, q.tol, q.nsol, q.idat, q.ind, q.kvt));
  l.push_back("!    a          b         c         alpha       beta      gamma   Wavelength");
  l.push_back(fmt("(1x,f9.5,5(2x,f9.5),2x,f8.5)", q.cell[0], q.cell[1], q.cell[2], q.cell[3], q.cell[4], q.cell[5],
                  q.lambda));
  l.push_back(q.idat == 1 ? "! 2*theta (deg.)" : "! 1/d (A-1)");
  for (float x : observations) l.push_back(fmt("(f9.5)", x));
  // KVT picks the closing block: 0 the cell trials, 1 the lattice and axis conditions. With any
  // other value the file ends after the observations.
  if (q.kvt == 0) {
    l.push_back("!     IAmax   IBmax   ICmax");
    l.push_back(fmt("(3(5x,i3))", q.ia_max, q.ib_max, q.ic_max));
    l.push_back("!     NTRIALS  CSYSTEM");
    l.push_back(fmt("(2(5x,i4))", q.ntrials, q.csystem));
    l.push_back("! delta_A  delta_B  delta_C  delta_ALFA  delta_BETA  delta_GAMMA");
    l.push_back(fmt("(3(2x,f7.4),3(5x,f7.4))", q.delta[0], q.delta[1], q.delta[2], q.delta[3], q.delta[4], q.delta[5]));
  } else if (q.kvt == 1) {
    l.push_back("!     Lattice_Type   Harmonics");
    l.push_back(fmt("(2(10x,i2))", q.ilat, q.n_harmonic));
    l.push_back("!  axe,x=y,z=0,y=z,x=0,x=z,y=0, Conditions");
    l.push_back(fmt("(2x,8i2)", q.iaxe, q.ixy, q.iz0, q.iyz, q.ix0, q.ixz, q.iy0, q.icond));
    // The K ranges and divisions appear only when ICOND is set; R_admis follows in either case.
    if (q.icond != 0) {
      l.push_back("! Kx_min  Kx_max      Ky_min  Ky_max      Kz_min  Kz_max");
      l.push_back(fmt("(2f8.2,2(4x,2f8.2))", q.k_range[0], q.k_range[1], q.k_range[2], q.k_range[3], q.k_range[4],
                      q.k_range[5]));
      l.push_back("!    ndiv_a  ndiv_b  ndiv_c");
      l.push_back(fmt("(3(4x,i4))", q.n_div_a, q.n_div_b, q.n_div_c));
    }
    l.push_back("! R_admis (max. value)");
    l.push_back(fmt("(2x,f6.3)", q.r_admis));
  }
  return l;
}

std::string save_as_supercell_file(curvidex_params& p, supercell_module& q, const Peak_List& peaks,
                                   const std::function<bool(supercell_module& q)>& general_dialog,
                                   const std::function<bool(supercell_module& q)>& mode_dialog, const Front_End_Io& io) {
  const Report_Sinks& out = io.run.report;
  p.state.command.dialog_ok = false;
  if (peaks.count() == 0) {
    message(out, "!No selected points !");
    return {};
  }
  q.title = p.state.legends.main_title.substr(0, 80);
  q.nobs = p.state.modes.nb_selected_points;  // the points picked: none after a search alone
  // IDAT's button: 2theta for a constant-wavelength 2theta plot, 1/d for a
  // 1/d plot, else neither (IDAT then stays as it was).
  const X_Space_State& x = p.state.x;
  q.idat_button = x.x_space == 1 && x.two_theta_data && !x.tof_data && !x.energy_data ? 1 : x.x_space == 5 ? 2 : 0;
  // Only lengths and angles below 0.001 are replaced, so a cell from an earlier save is shown
  // again as it was.
  for (int j = 0; j < 3; ++j)
    if (q.cell[static_cast<size_t>(j)] < 0.001f) q.cell[static_cast<size_t>(j)] = 5.0f;
  for (int j = 3; j < 6; ++j)
    if (q.cell[static_cast<size_t>(j)] < 0.001f) q.cell[static_cast<size_t>(j)] = 90.0f;
  // The wavelength of the one pattern on screen, else of the first shown in
  // plotting order, else the one kept from the last save (1.0 below 0.001).
  q.lambda = shown_wavelength(p, q.lambda);
  if (q.lambda < 0.001f) q.lambda = 1.0f;
  supercell_module shown = q;
  const bool accepted = general_dialog && general_dialog(shown);
  // The title to KVT keep what the dialog read, also when a cell box or the
  // wavelength is refused after them; those keep their values.
  const std::array<float, 6> cell = q.cell;
  const float lambda = q.lambda;
  q = shown;
  if (!accepted) return {};
  static const char* names[7] = {"A", "B", "C", "Alfa", "Beta", "Gamma", "Wavelength"};
  // Items 0 to 5 are the cell and 6 the wavelength. The first one below 1.0E-4 ends the command
  // and puts back all seven earlier values: a B of 0 stops at j = 1 and names B.
  for (int j = 0; j < 7; ++j) {
    const float v = j < 6 ? shown.cell[static_cast<size_t>(j)] : shown.lambda;
    if (v < 1.0e-4f) {
      q.cell = cell, q.lambda = lambda;
      message(out, std::string("! Erroneous ") + names[j] + (j < 6 ? " parameter value !" : " value !"));
      return {};
    }
  }
  // These defaults are filled in before the mode dialog, so it opens with them and can still
  // change them.
  if (q.tol < 1.0e-5f) q.tol = 0.03f;
  if (q.nsol <= 0) q.nsol = 5;
  if (q.nobs == 0) q.nobs = 1;
  if (!mode_dialog || !mode_dialog(q)) return {};
  p.state.command.dialog_ok = true;
  // Keeps the loop below within the peak list: 12 asked for with 8 peaks becomes 8, and a box says
  // so.
  if (q.nobs > peaks.count()) {
    message(out, "! NOBS = " + std::to_string(q.nobs) + " but " + std::to_string(peaks.count()) +
                     " peaks: NOBS = " + std::to_string(peaks.count()) + " !");
    q.nobs = peaks.count();
  }
  // The X values as they stand in the plot's space: IDAT names them only.
  std::vector<float> obs;
  for (int i = 0; i < q.nobs; ++i) obs.push_back(peaks.x[static_cast<size_t>(i)]);
  return create_sat_file(p, q, obs, io);
}

// Shared end of the supercell command: it asks for the name, makes the chosen folder the data
// folder and writes the lines trimmed. No edit or run is offered afterwards.
std::string create_sat_file(curvidex_params& p, const supercell_module& q, const std::vector<float>& observations,
                            const Front_End_Io& io) {
  const Report_Sinks& out = io.run.report;
  std::string file =
      io.run.choose_file ? trim(io.run.choose_file("Save as SuperCell input file", "*.sat", p.state.dirs.data_dir, "")) : "";
  if (file.empty()) return {};
  std::string name, dir;
  get_name_directory(file, name, dir);
  if (!dir.empty()) p.state.dirs.data_dir = dir;
  std::string reason;
  if (!write_lines_replacing(file, sat_file_lines(q, observations), true, reason)) {
    message(out, "! The file " + file + " could not be written !\n" + reason);
    return {};
  }
  message(out, name + " has been created ");
  return file;
}

}  // namespace curvidex_classic
