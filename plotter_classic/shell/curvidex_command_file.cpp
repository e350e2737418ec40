/*
 * Runs a command file line by line against the shared curvidex_params. Each line is split into a
 * keyword and its words; run_command_file owns that loop, and a Run carries what must last from
 * one line to the next. The keyword picks a branch that either changes the parameters directly or
 * calls a routine through the function pointers the caller supplied. Commands act on what earlier
 * lines left behind (patterns, limits, file name), so their order in the file matters. A command
 * that returns false ends the run with status 1, while a data file that could not be read is only
 * remembered and turns into status 1 at the end.
 */
#include "curvidex_command_file.h"

#include <cstdio>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <vector>
#include <sstream>

#include "curvidex_log.h"
#include "curvidex_macros.h"
#include "korv_file_names.h"
#include "korv_io_units.h"

namespace curvidex_classic {

namespace {

constexpr const char* message_title = "Curvidex message: ";
// The wavelength WAVE falls back on when its word is missing, unreadable or too small.
constexpr float copper_ka1 = 1.540598f;  // Angstrom

std::string upper(std::string_view s) {
  std::string o(s);
  for (char& c : o) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return o;
}

std::string left_adjusted(std::string_view s) {
  const size_t b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}

// The error_code overload makes a failed query count as "no such file" instead of throwing. A
// directory gives false as well.
bool exists(const std::string& name) {
  std::error_code ec;
  return std::filesystem::is_regular_file(name, ec);
}

// A real item (the whole of it; D or E exponents).
bool free_format_real(std::string_view item, float& value) {
  std::string t(item);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  if (t.empty()) return false;
  // strtod knows only the e exponent, so "1.5D3" is turned into "1.5e3" and gives 1500.
  for (char& c : t)
    if (c == 'd' || c == 'D') c = 'e';
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  // The item must be used up to its end: "2.5x" is refused, not read as 2.5. The range is checked
  // while the number is still a double, since converting one too large for a float is undefined.
  // On refusal value keeps what the caller put there, which real_word relies on.
  if (end != t.c_str() + t.size() || !std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) return false;
  value = static_cast<float>(v);
  return true;
}

// The conversions of the TRANSF_ keywords.
struct Transform {
  const char* keyword;
  const char* from;
  const char* to;
};
// Several spellings may lead to the same conversion. The match is exact and the keyword arrives in
// upper case, so entries must be written in upper case; a spelling absent from this table is
// skipped like any unknown word.
constexpr Transform transforms[] = {
    {"TRANSF_2THETA_TO_Q", "2theta", "q"},    {"TRANSF_2THETA_Q", "2theta", "q"},
    {"TRANSF_2THETA_TO_D", "2theta", "d"},    {"TRANSF_2THETA_D", "2theta", "d"},
    {"TRANSF_2THETA_TO_STL", "2theta", "stl"}, {"TRANSF_2THETA_STL", "2theta", "stl"},
    {"TRANSF_2THETA_TO_S", "2theta", "1sd"},  {"TRANSF_2THETA_S", "2theta", "1sd"},
    {"TRANSF_Q_TO_2THETA", "q", "2theta"},    {"TRANSF_Q_2THETA", "q", "2theta"},
    {"TRANSF_Q_TO_D", "q", "d"},              {"TRANSF_Q_D", "q", "d"},
    {"TRANSF_Q_TO_STL", "q", "stl"},          {"TRANSF_Q_STL", "q", "stl"},
    {"TRANSF_Q_TO_S", "q", "1sd"},            {"TRANSF_Q_S", "q", "1sd"},
    {"TRANSF_D_2THETA", "d", "2theta"},       {"TRANSF_D_TO_Q", "d", "q"},
    {"TRANSF_D_Q", "d", "q"},                 {"TRANSF_D_TO_STL", "d", "stl"},
    {"TRANSF_D_STL", "d", "stl"},             {"TRANSF_D_TO_S", "d", "1sd"},
    {"TRANSF_D_S", "d", "1sd"},               {"TRANSF_STL_2THETA", "stl", "2theta"},
    {"TRANSF_STL_TO_Q", "stl", "q"},          {"TRANSF_STL_Q", "stl", "q"},
    {"TRANSF_STL_TO_D", "stl", "d"},          {"TRANSF_STL_D", "stl", "d"},
    {"TRANSF_STL_TO_S", "stl", "1sd"},        {"TRANSF_STL_S", "stl", "1sd"},
    {"TRANSF_S_2THETA", "1sd", "2theta"},     {"TRANSF_S_TO_Q", "1sd", "q"},
    {"TRANSF_S_Q", "1sd", "q"},               {"TRANSF_S_TO_D", "1sd", "d"},
    {"TRANSF_S_D", "1sd", "d"},               {"TRANSF_S_TO_STL", "1sd", "stl"},
    {"TRANSF_S_STL", "1sd", "stl"}};

bool one_of(const std::string& k, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (k == n) return true;
  return false;
}

// One run of a command file.
struct Run {
  curvidex_params& p;
  std::string name;
  const Reader_Slots& readers;
  const Module_Routines& r;
  const Command_File_Program& program;
  // Set by the first file that reads well and not cleared afterwards, RESET included. PLOT hands
  // it to plot_from_cmd.
  bool loaded = false;
  // The items after the keyword, replaced for each line, so words[0] is the first argument.
  std::vector<std::string> words;
  bool load_failed = false;  // a file its reader could not read (the run goes on)

  void report(const char* title, const std::string& text) const {
    if (program.report) program.report(title, text);
  }
  // A routine that is not installed ends the run.
  template <class F>
  bool have(F f) const {
    // Works for a pointer of any signature. Callers pass its false on as their own result, which
    // makes run_command_file return 1.
    if (f) return true;
    report(message_title, "Command not yet implemented");
    return false;
  }
  // The k-th argument, counted from 0. A missing word and an unreadable one are treated alike:
  // both give otherwise, with no message.
  float real_word(size_t k, float otherwise) const {
    float v = otherwise;
    return k < words.size() && free_format_real(words[k], v) ? v : otherwise;
  }

  // Loads a data file with its code; the export limits and the plot's X range
  // from the pattern it loaded.  False when the run must end.
  bool load(const std::string& file, int code) {
    File_Names& f = p.state.files;
    // Must be set before the read: lecture_fichier_cmd is given no file name, so the readers find
    // it in the state.
    f.input_file_name = file;
    int error = 0;
    lecture_fichier_cmd(p, code, error, readers, program.report);
    // A reader that failed has said why in its box; the run goes on from
    // what is loaded, the file named on the standard error, and the program
    // ends with status 1.
    if (p.state.command.read_ok) {
      loaded = true;
    } else {
      load_failed = true;
      std::fprintf(stderr, "curvidex: Curvidex message: ! %s could not be read !\n", file.c_str());
    }
    // The last pattern in the store, even when this read failed. The limits then come from a
    // pattern loaded earlier.
    const int k = p.state.selection.nb_patterns;
    if (k >= 1 && k <= p.store.nombre_de_points.size()) {
      const int n = p.store.nombre_de_points(k);
      // Reversed limits, so the first point replaces both. With no points they stay reversed, and
      // the n >= 1 test below keeps them out of the state.
      float lo = std::numeric_limits<float>::max(), hi = -std::numeric_limits<float>::max();
      for (int i = 1; i <= n; ++i) {
        lo = std::min(lo, p.store.X(i, k));
        hi = std::max(hi, p.store.X(i, k));
      }
      if (n >= 1) {
        Scan_State& s = p.state.scan;
        s.export_x_min = p.state.view.view_x_min = lo;
        s.export_x_max = p.state.view.view_x_max = hi;
        // The mean step: X values 10, 20, 30 give (30 - 10) / 2 = 10. A single point gives 0 and
        // avoids a division by zero.
        s.export_x_step = n > 1 ? (hi - lo) / static_cast<float>(n - 1) : 0.0f;
      }
      p.state.selection.selected_pattern = k;
    }
    std::string short_name, dir;
    get_name_directory(file, short_name, dir);
    if (!dir.empty()) p.state.dirs.data_dir = dir;
    f.current_file_name = file;
    // True even after a failed read; that failure lives on in load_failed only.
    return true;
  }

  bool file_command(const std::string& line) {
    // Cuts the four letters of "FILE" from the untouched line, so the keyword must start in the
    // first column. With a blank before it the "E" stays as the first item and the arguments are
    // refused.
    const std::vector<std::string> items = free_format_items(line.size() > 4 ? line.substr(4) : std::string());
    int code = 0;
    std::string file;
    // The code is looked for in the second place first, so "FILE 12 1" reads the file named 12
    // with code 1. Only when the second item is no integer is the first one tried as the code.
    if (items.size() >= 2 && free_format_int(items[1], code))
      file = items[0];
    else if (items.size() >= 2 && free_format_int(items[0], code))
      file = items[1];
    else {
      report("Curvidex message:", " ! Error reading 'FILE' arguments in " + name + " !");
      return false;
    }
    if (!test_format(p, code)) {
      report(message_title, "! Erroneous Curvidex format number !");
      return false;
    }
    if (!exists(file)) {
      p.state.command.message_text = " ==> " + file + " does not exist in the current directory";
      report("Curvidex WARNING:", p.state.command.message_text);
      return false;
    }
    return load(file, code);
  }

  // The difference of the two patterns just loaded (first minus second) as a
  // computed curve after them, saved as an X, Y file.
  bool substract_command(const std::string& line) {
    if (words.size() < 3) {
      report("Curvidex message:",
             " ! \"SUBSTRACT\" keyword needs at least 3 arguments (file_1, file_2, common format) !");
      return false;
    }
    // Nine is the length of "SUBSTRACT"; as with FILE, the keyword must start the line.
    const std::vector<std::string> items = free_format_items(line.size() > 9 ? line.substr(9) : std::string());
    int code = 0;
    float factor = 1.0f;
    // The factor is read only when there are exactly four words. " 2.5" after the code gives 2.5,
    // whereas " 2.5 x y" makes six words and leaves the factor at 1.
    if (items.size() < 3 || !free_format_int(items[2], code) ||
        (words.size() == 4 && (items.size() < 4 || !free_format_real(items[3], factor)))) {
      report("Curvidex message:", " ! Error reading 'REMOVE_FILES' argument in " + name + " !");
      return false;
    }
    if (!test_format(p, code)) {
      report(message_title, "! Erroneous Curvidex format number !");
      return false;
    }
    if (code == 14) {
      report(message_title, "! Wrong format (#14) for SUBSTRACT routine !");
      return false;
    }
    if (!exists(items[0])) {
      report("Curvidex WARNING:", " ==> " + items[0] + " does not exist in the current directory");
      return false;
    }
    Selection_State& sel = p.state.selection;
    const int before = sel.nb_patterns;
    if (!load(items[0], code) || !load(items[1], code)) return false;
    // load returns true even when nothing was read, so the count is what shows that both files
    // arrived. With 1 pattern before, there must now be 3: the files are patterns 2 and 3 and the
    // difference goes to 4.
    if (sel.nb_patterns != before + 2) {
      report(message_title, "! SUBSTRACT: the two files could not both be read !");
      return false;
    }
    // The difference of the two files just loaded: they alone are plotted
    // while it is made (a pattern loaded before them stays out of it).
    const int a = sel.nb_patterns - 1, b = sel.nb_patterns, d = sel.nb_patterns + 1;
    Pattern_Store_Type& st = p.store;
    if (!have(r.soustraction)) return false;
    // The plot flags as they were, drawn[0] being that of pattern 1, kept so they can be put back
    // after the call.
    std::vector<int> drawn;
    for (int k = 1; k <= sel.nb_patterns && k <= st.trace_pattern.size(); ++k) {
      drawn.push_back(st.trace_pattern(k));
      st.trace_pattern(k) = k == a || k == b ? 1 : 0;
    }
    // Boxes of the routine go to the run's report; its log lines are written only when the log is
    // enabled.
    const Report_Sinks out{[this](const std::string& title, const std::string& text) { report(title.c_str(), text); },
                           [this](const std::string& line) {
                             if (p.state.dirs.log_enabled) write_log_file(p, line);
                           }};
    const bool made = r.soustraction(p, "CMD", out);
    // Restored before the result is tested, so the flags come back whether or not a difference was
    // made.
    for (size_t k = 0; k < drawn.size(); ++k) st.trace_pattern(static_cast<int>(k) + 1) = drawn[k];
    // No point in common: nothing to save (the box has said so).
    if (!made) return false;
    // The difference lies one past nb_patterns, so it is marked as calculated and selected before
    // the save routine runs, which takes the selected pattern.
    sel.calc_pattern = 1;
    sel.selected_pattern = d;
    if (!have(r.save_as_xy_file)) return false;
    r.save_as_xy_file(p, "CMD", "SUBSTRACT", factor);
    // Empties the pattern count, so commands such as WAVE or MULTIPLY_X find no pattern until
    // another file is loaded.
    sel.nb_patterns = 0;
    sel.calc_pattern = 0;
    return true;
  }

  // The name of an export: the data file's name with the ending given, or
  // the fallback when the name has no ending.
  std::string export_name(const char* ending, const char* fallback) const {
    const std::string& in = p.state.files.input_file_name;
    if (!korv::has_extension(in)) return fallback;
    return std::string(korv::without_extension(in)) + ending;
  }

  // Shared by the FIT_ keywords. Exactly two words change the view range, and an unreadable one
  // keeps its present bound; any other number of words leaves the range alone.
  bool plot_range(const char* mode) {
    View_State& v = p.state.view;
    if (words.size() == 2) {
      v.view_x_min = real_word(0, v.view_x_min);
      v.view_x_max = real_word(1, v.view_x_max);
    }
    permut_real(v.view_x_min, v.view_x_max);
    if (!have(r.fit_single_peak_procedure)) return false;
    r.fit_single_peak_procedure(p, mode);
    return true;
  }

  // Runs one command; false when the run ends.
  bool command(const std::string& key, const std::string& line) {
    const bool named = p.state.files.input_file_name.find_first_not_of(' ') != std::string::npos;
    Selection_State& sel = p.state.selection;
    Pattern_Store_Type& st = p.store;
    const int last = sel.nb_patterns;
    // Store indices start at 1. Commands that touch the last pattern test this first and otherwise
    // do nothing to the data.
    const bool pattern = last >= 1 && last <= st.nombre_de_points.size();
    if (key == "FILE") return file_command(line);
    if (key == "SUBSTRACT") return substract_command(line);
    if (key == "RESET") {
      // The file-loaded flag stays: only a load sets it.
      if (program.reinitialisation) program.reinitialisation();
      return true;
    }
    if (key == "SHIFT_X" || key == "SHIFT_Y") {
      const float v = real_word(0, 0.0f);
      (key == "SHIFT_X" ? p.state.shifts.x_shift : p.state.shifts.y_shift) = v;
      // The value is recorded even when it is too small to apply, so "SHIFT_X 0" only resets the
      // stored shift.
      if (std::fabs(v) > 1.0e-6f) {
        if (!have(r.shift_calc)) return false;
        r.shift_calc(p, key == "SHIFT_X" ? "X" : "Y", v, 1);
      }
      return true;
    }
    if (key == "OFFSET_X" || key == "OFFSET_Y") {
      const float v = real_word(0, 0.0f);
      (key == "OFFSET_X" ? p.state.shifts.x_offset : p.state.shifts.y_offset) = v;
      if (std::fabs(v) > 1.0e-6f && pattern) {
        if (!have(r.offset_calc)) return false;
        r.offset_calc(p, key == "OFFSET_X" ? "X" : "Y", v, last, 1);
      }
      return true;
    }
    if (key == "MULTIPLY_X" || key == "MULTIPLY_Y") {
      float f = 0.0f;
      // A factor that is unreadable or practically zero is ignored without a message; zero would
      // wipe out the column for good.
      if (!words.empty() && free_format_real(words[0], f) && std::fabs(f) > 1.0e-6f && pattern) {
        Array2<float>& a = key == "MULTIPLY_X" ? st.X : st.Y;
        // Scales the stored data in place, so repeated commands multiply up: X = 30 becomes 60
        // after "MULTIPLY_X 2" and 120 after a second one.
        for (int i = 1; i <= st.nombre_de_points(last); ++i) a(i, last) *= f;
      }
      return true;
    }
    if (key == "WAVE") {
      if (pattern && last <= st.wavelength.size()) {
        const float w = real_word(0, copper_ka1);
        // 0.0005 and negative values are replaced by the copper wavelength, while 0.001 itself is
        // kept.
        st.wavelength(last) = w < 0.001f ? copper_ka1 : w;
      }
      return true;
    }
    // The rest act on a named file only.
    const bool known = one_of(key, {"SAVE_AS_XY", "SAVE_AS_INSTRM_0", "PLOT", "FIT_SINGLE_PEAK", "FIT_SINGLE_DOUBLET_CU",
                                    "FIT_SINGLE_DOUBLET_MO", "FIT_SINGLE_DOUBLET_CO", "FIT_SINGLE_DOUBLET_FE"});
    const bool bitmap = one_of(key, {"BITMAP", "BMP", "CREATE_BITMAP", "CREATE_BMP", "EXPORT_AS_BITMAP",
                                     "EXPORT_AS_BMP", "SAVE_AS_BITMAP", "SAVE_AS_BMP"});
    const bool postscript =
        one_of(key, {"EPS", "PS", "POSTSCRIPT", "CREATE_EPS", "CREATE_PS", "CREATE_POSTSCRIPT", "EXPORT_AS_EPS",
                     "EXPORT_AS_PS", "EXPORT_AS_POSTSCRIPT", "SAVE_AS_EPS", "SAVE_AS_PS", "SAVE_AS_POSTSCRIPT"});
    const bool normalise =
        one_of(key, {"NORM_UXD", "UXD_NORMA", "NORMALISATION_UXD", "UXD_NORM", "UXD_NORMALISATION", "NORM_XRDML",
                     "XRDML_NORMA", "NORMALISATION_XRDML", "XRDML_NORM", "XRDML_NORMALISATION"});
    const Transform* transform = nullptr;
    for (const Transform& t : transforms)
      if (key == t.keyword) transform = &t;
    if (!(known || bitmap || postscript || normalise || transform)) return true;  // no keyword: skipped
    if (!named) return true;
    if (key == "SAVE_AS_XY") {
      if (words.size() == 2) {
        p.state.scan.export_x_min = real_word(0, p.state.scan.export_x_min);
        p.state.scan.export_x_max = real_word(1, p.state.scan.export_x_max);
      }
      if (!have(r.save_as_xy_file)) return false;
      r.save_as_xy_file(p, "CMD", "", 1.0f);
    } else if (key == "SAVE_AS_INSTRM_0") {
      if (!have(r.save_as_instrm_0_file)) return false;
      r.save_as_instrm_0_file(p, "CMD");
    } else if (key == "PLOT") {
      View_State& v = p.state.view;
      if (words.size() == 2) {
        float lo = 0.0f, hi = 0.0f;
        // Each bound is read on its own, so one unreadable word does not discard the other.
        const bool has_lo = free_format_real(words[0], lo), has_hi = free_format_real(words[1], hi);
        if (has_lo) v.view_x_min = lo;
        if (has_hi) v.view_x_max = hi;
        if (r.calcul_extrema) r.calcul_extrema(p);
        // Set again because calcul_extrema works on the same state and may have replaced the view
        // limits; the bounds given in the command must win.
        if (has_lo) v.view_x_min = lo;
        if (has_hi) v.view_x_max = hi;
        // "PLOT 40 10" becomes 10 to 40. This comes before calcul_yextrema_range, which must see
        // the final X range.
        permut_real(v.view_x_min, v.view_x_max);
        v.zoom_range_set = true;
        if (r.calcul_yextrema_range) r.calcul_yextrema_range(p);
      }
      // With a file loaded the user works on the plot; the run goes on only
      // when that returns true.
      if (!program.plot_from_cmd) return false;
      if (!program.plot_from_cmd(loaded)) return false;
    } else if (key == "FIT_SINGLE_PEAK") {
      return plot_range("CMD");
    } else if (key.rfind("FIT_SINGLE_DOUBLET_", 0) == 0) {
      // 19 is the length of "FIT_SINGLE_DOUBLET_", so the CU keyword gives the mode "CMD_CU". The
      // string must stay alive during the call, since only its c_str() is passed.
      const std::string mode = "CMD_" + key.substr(19);
      return plot_range(mode.c_str());
    } else if (bitmap || postscript) {
      if (program.rw_main && !program.rw_main()) return false;
      if (!have(r.dessin)) return false;
      // The plot is redrawn before either export, so the picture shows the effect of the commands
      // run so far.
      r.dessin(p, "plot");
      if (bitmap) {
        if (!have(r.create_bmp_file)) return false;
        r.create_bmp_file(p, "CMD", export_name(".BMP", "curvidex_bmp.BMP"));
      } else {
        // Stays set after the export; nothing in this run turns it off.
        p.state.drawing.landscape_output = true;
        if (!have(r.create_postscript_file)) return false;
        r.create_postscript_file(p, "CMD", export_name(".EPS", "curvidex_eps.EPS"));
      }
    } else if (normalise) {
      if (!have(r.constant_time_normalization)) return false;
      r.constant_time_normalization(p, "CMD");
    } else if (transform) {
      if (!have(r.transf_x_space)) return false;
      r.transf_x_space(p, transform->from, transform->to);
    }
    return true;
  }
};

}  // namespace

void permut_real(float& a, float& b) {
  if (a > b) std::swap(a, b);
}

int run_command_file(curvidex_params& p, const std::string& name, const Reader_Slots& readers,
                     const Module_Routines& routines, const Command_File_Program& program) {
  // Filled by position, so this list must follow the order of the fields in Run. load_failed is
  // left out and takes its default, false.
  Run run{p, name, readers, routines, program, false, {}};
  if (!exists(name)) {
    run.report(message_title, "! " + name + " command file does not exist !");
    return 1;
  }
  std::istringstream in;
  korv::io::open_text_stream(name, in);
  // The file exists, but opening or reading it may still have failed.
  if (!in) {
    run.report(message_title, "! " + name + " command file can not be read !");
    return 1;
  }
  for (std::string line; std::getline(in, line);) {
    // getline leaves the carriage return of a CR LF line ending; removed here so it cannot stick
    // to the last argument or hide a blank line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::vector<std::string> first = free_format_items(line);
    if (first.empty() || first[0].empty()) {
      // A blank line ends the run like the end of the file.
      return run.load_failed ? 1 : 0;
    }
    // Only the keyword is put in upper case. The commands get the line as written, so file names
    // keep their case.
    const std::string key = upper(first[0]);
    const std::string rest = left_adjusted(line.size() > key.size() ? line.substr(key.size()) : std::string());
    run.words = free_format_items(rest);
    // The keyword is not counted: ten arguments pass, eleven end the run before the command does
    // anything.
    if (run.words.size() > 10) {
      run.report("Curvidex message", " Too much arguments in the command" + key + " !!");
      return 1;
    }
    // Gives each command the run's own answer, not one left over from before the run.
    p.state.command.read_ok = run.loaded;
    // Cleared before each command, so a failure found afterwards belongs to this command and not
    // to an earlier run.
    p.state.command.write_failure.clear();
    if (!run.command(key, line)) return 1;
    // A file the command could not write ends the run (the old file is left).
    if (!p.state.command.write_failure.empty()) {
      run.report(message_title, "! " + p.state.command.write_failure + " !");
      return 1;
    }
  }
  return run.load_failed ? 1 : 0;
}

}  // namespace curvidex_classic
