/*
 * Turns a data file of a given format code into patterns in the plotter's store. The whole file is
 * read into memory first, and the line functions then serve it by a line index kept in the reader
 * state. lecture_fichier drives a load: it takes a slot, reads the comment head, has route call
 * the reader for the code, then sets names, legends and wavelengths. Failure travels through
 * command.read_ok, and a failed load gives back the slots it had counted. A buffer file takes two
 * calls in order: lecture_fichier_tampon collects the names, then load_buffer_files loads them one
 * after another.
 */
#include "curvidex_readers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "curvidex_readers_internal.h"
#include "korv_io_format.h"
#include "korv_io_units.h"

namespace curvidex_classic {

using namespace readers_internal;

namespace readers_internal {

// Cuts a line into items up to a total of want. The count n, the comma flag and ended live in the
// object, so a further call with the next line goes on filling where this one stopped. In "5,,7"
// the first comma only closes the 5, the second finds the flag still set and stores a null item,
// and 7 becomes the third item.
void Free_Items::take(std::string_view line, int want) {
  size_t k = 0;
  while (k < line.size() && n < want && !ended) {
    const char c = line[k];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++k;
      continue;
    }
    // Set by a lone comma or slash as well, so it tells a blank line from one that holds
    // something.
    any = true;
    if (c == ',') {
      if (comma) {
        null[n] = true;
        item[n++] = std::string_view();
      }
      comma = true;
      ++k;
      continue;
    }
    // A slash ends the input: ended stays set, so later calls take nothing more and the items not
    // reached keep what they held.
    if (c == '/') {
      ended = true;
      break;
    }
    // find_first_of gives npos when the value runs to the end of the line; the min turns that into
    // the line's length.
    const size_t e = std::min(line.size(), line.find_first_of(" \t\r,/", k));
    const std::string_view value = line.substr(k, e - k);
    k = e;
    comma = false;
    const size_t star = value.find('*');
    // A repeat needs digits and nothing else before the star: "3*1.5" stands for three items of
    // 1.5, while "*5" and "a*5" are kept whole as plain values.
    const bool repeat = star != std::string_view::npos && star > 0 &&
                        value.substr(0, star).find_first_not_of("0123456789") == std::string_view::npos;
    if (!repeat) {
      null[n] = false;
      item[n++] = value;
      continue;
    }
    const std::string_view repeated = value.substr(star + 1);
    // Repeats past want are dropped, since k already stands behind the whole item. "3*" with
    // nothing after the star gives three nulls, and a count of 0 adds no item.
    for (long r = std::strtol(std::string(value.substr(0, star)).c_str(), nullptr, 10); r > 0 && n < want; --r) {
      null[n] = repeated.empty();
      item[n++] = repeated;
    }
  }
}

// Gives the next number of the text: 0 with v set, io_end when the text is used up, io_bad_value
// when an item does not read. "2*1.5 4" yields 1.5, 1.5, 4 and then io_end. Commas are skipped
// like blanks, so unlike Free_Items there are no null items here.
int Value_Scanner::next(double& v) {
  if (repeat_left > 0) {
    --repeat_left;
    v = repeat_value;
    return 0;
  }
  for (;;) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == ',' || text[pos] == '\r')) ++pos;
    if (pos >= text.size() || text[pos] == '/') {
      // Moving to the end makes the slash final: a later call meets the end again instead of
      // reading what follows the slash.
      pos = text.size();
      return korv::io::io_end;
    }
    const size_t b = pos;
    while (pos < text.size() && text[pos] != ' ' && text[pos] != '\t' && text[pos] != ',' && text[pos] != '/' &&
           text[pos] != '\r')
      ++pos;
    const std::string_view item = text.substr(b, pos - b);
    const size_t star = item.find('*');
    if (star == std::string_view::npos) return korv::io::read_list_real(item, v) == 0 ? 0 : korv::io::io_bad_value;
    int r = 0;
    // The repeat count has to be an integer of at least 1, so "0*5" is a bad value here.
    if (korv::io::read_list_int(item.substr(0, star), r) != 0 || r < 1) return korv::io::io_bad_value;
    double c = 0.0;
    if (korv::io::read_list_real(item.substr(star + 1), c) != 0) return korv::io::io_bad_value;
    // This call hands out the first copy itself, so r - 1 remain for the calls to come.
    repeat_left = r - 1;
    repeat_value = c;
    v = c;
    return 0;
  }
}

// Sends one message to the box and, when logging is on and a log line is given, to the log,
// followed by a line holding one blank. Either sink may be unset. It leaves read_ok alone, so a
// caller that gives up has to clear it itself.
void report(curvidex_params& p, const Reader_Callbacks& cb, const std::string& title, const std::string& text,
            const std::string& log_line) {
  if (cb.out.box) cb.out.box(title, text);
  if (p.state.dirs.log_enabled && cb.out.log && !log_line.empty()) {
    cb.out.log(log_line);
    cb.out.log(" ");
  }
}

// Warns without failing the load: read_ok is not touched. The limit is padded to three places, so
// 80 shows as " 80".
void max_patterns_warning(curvidex_params& p, const Reader_Callbacks& cb) {
  char f[16];
  std::snprintf(f, sizeof f, "%3d", p.dims.Max_Patterns);
  const std::string t = std::string("!! Max_Patterns = ") + f + " in Curvidex.set !!";
  report(p, cb, "Curvidex warning:", t, " => WARNING: " + t);
}

// io_status is raised just for the error handler, which gets its context through p, and is put
// back to 0 afterwards. The lasting sign of the failure is read_ok, which lecture_fichier tests
// after the reader returns.
void read_error(curvidex_params& p, const Reader_Callbacks& cb, std::string_view message) {
  p.state.command.io_status = korv::io::io_bad_value;
  gestion_des_erreurs(p, p.readers.data_file_name, cb.out, message);
  p.state.command.io_status = 0;
  p.state.command.read_ok = false;
}

}  // namespace readers_internal

// ---- The data unit --------------------------------------------------------

bool open_data_unit(curvidex_params& p, std::string_view path) {
  // Loads the file into unit_text and notes where its lines start. The index holds one entry more
  // than there are lines, the last being the end of the text: lines "ab" and "cde" give 0, 3 and
  // 7, so a line's extent comes from two neighbouring entries. On failure the unit is left closed
  // and empty, and the previous file's text is gone in either case.
  Reader_State& r = p.readers;
  close_data_unit(p);
  if (korv::io::directory_exists(path)) return false;
  // Every line of the file; a line longer than the longest record is kept
  // cut (each reader cuts its lines to its own length anyway).
  r.unit_line_start.push_back(0);
  const int st = korv::io::read_file_records(
      path,
      [&r](std::string_view line) {
        r.unit_text += line;
        r.unit_text += '\n';
        r.unit_line_start.push_back(r.unit_text.size());
        return true;
      },
      true);
  if (st != korv::io::io_ok) {
    close_data_unit(p);
    return false;
  }
  r.unit_open = true;
  r.unit_next = 0;
  return true;
}

// Copies out the next line and steps past it, so after a successful call unit_next equals the
// number of lines consumed. At the end, or with no unit open, the line is emptied and the result
// is false.
bool next_data_line(curvidex_params& p, std::string& line) {
  Reader_State& r = p.readers;
  const Unit_Lines lines{r};
  if (!r.unit_open || r.unit_next >= lines.size()) {
    line.clear();
    return false;
  }
  line.assign(lines[r.unit_next++]);
  return true;
}

// The argument counts lines from the start of the file, not from the present position. Past the
// end it is held at the line count, where the next read reports the end.
void position_data_unit(curvidex_params& p, size_t lines_skipped) {
  p.readers.unit_next = std::min(lines_skipped, Unit_Lines{p.readers}.size());
}

// May be called on a unit already closed, as open_data_unit does before it starts.
void close_data_unit(curvidex_params& p) {
  p.readers.unit_text.clear();
  p.readers.unit_line_start.clear();
  p.readers.unit_next = 0;
  p.readers.unit_open = false;
}

// ---- Reader services --------------------------------------------------------

void increase_maxpoints(curvidex_params& p, int n, const Report_Sinks& out) {
  // Tells the user that the points do not fit and fails the read; MaxPoints itself is not changed.
  // The message also stays in message_text.
  p.state.command.message_text =
      "! NPTS = " + std::to_string(n) + ". Please increase MaxPoints in \"Curvidex.set\" file !";
  if (out.box) out.box("Curvidex message: ", p.state.command.message_text);
  if (p.state.dirs.log_enabled && out.log) {
    out.log(" => ! Increase MaxPoints in \"Curvidex.set\" file to plot all data points !");
    out.log(" ");
  }
  p.state.command.read_ok = false;
}

// Takes a diffractometer name or wavelengths from one comment line. The keywords are looked for in
// an upper-case copy, while the values are cut from the line as written. A line holding both
// keywords gives the name and nothing else.
void get_header_info(curvidex_params& p, std::string_view line, const Report_Sinks& out) {
  Reader_State& r = p.readers;
  const int n = p.state.selection.nb_patterns;
  // The per-pattern arrays are written only when the current pattern lies inside the store; the
  // lambda values of the reader state are set regardless.
  const bool slot = n >= 1 && n <= p.store.wavelength.size();
  const std::string up = uppered(line);
  if (up.find("DIFFRACTOMETER") != std::string::npos) {
    size_t at = line.find(':');
    if (at == std::string_view::npos) at = line.find('=');
    // Without ":" or "=" the value begins at index 15, behind the 14-letter keyword and one
    // separator: "DIFFRACTOMETER D1B" gives "D1B".
    const std::string_view value =
        at == std::string_view::npos ? (line.size() > 15 ? line.substr(15) : "") : line.substr(at + 1);
    if (slot && n <= p.store.Diffractometer.size())
      p.store.Diffractometer(n) = std::string(trimmed(left_trimmed(value)).substr(0, 64));
    return;
  }
  if (up.find("WAVE") == std::string::npos) return;
  size_t at = line.find(':');
  if (at == std::string_view::npos) at = line.find('=');
  if (at == std::string_view::npos) return;
  const std::string_view value = line.substr(at + 1);
  // The number of columns decides how the value is used. The first number goes to the pattern's
  // wavelength whatever the count, one column also sets lambda1, and three columns set lambda1,
  // lambda2 and their ratio. With "WAVE: 1.5406 1.5444 0.5" the pattern gets 1.5406 and the ratio
  // becomes 0.5.
  const int m = nombre_de_colonnes(p, value, out);
  if (m <= 0) return;
  // Each read starts at the value text again; one that fails changes
  // nothing of its own.
  double v[3] = {0.0, 0.0, 0.0};
  const auto read = [&](int count) {
    Value_Scanner sc{value};
    for (int i = 0; i < count; ++i)
      if (sc.next(v[i]) != 0) return false;
    return true;
  };
  if (read(1) && slot) p.store.wavelength(n) = static_cast<float>(v[0]);
  if (m == 1 && read(1)) r.lambda1 = static_cast<float>(v[0]);
  if (m == 3 && read(3)) {
    r.lambda1 = static_cast<float>(v[0]);
    r.lambda2 = static_cast<float>(v[1]);
    r.lambda_ratio = static_cast<float>(v[2]);
  }
  // A lambda1 that is still zero, for instance because nothing could be read, brings back the
  // default pair with a ratio of 0.5.
  if (r.lambda1 < 1.0e-6f) {
    r.lambda1 = r.default_lambda1;
    r.lambda2 = r.default_lambda2;
    r.lambda_ratio = 0.5f;
  }
}

// ---- Comment head -----------------------------------------------------------

namespace {

// Blank lines count as comments; testing them first also guarantees that l[0] exists. REM is
// matched as a prefix in either case, so a line starting with "Remark" is a comment too.
bool comment_line(std::string_view line) {
  const std::string_view l = left_trimmed(line);
  if (blank(l)) return true;
  if (l[0] == '!' || l[0] == '#') return true;
  return l.size() >= 3 && uppered(l.substr(0, 3)) == "REM";
}

}  // namespace

// Runs through the comment head from the present position, offering its lines to get_header_info,
// and leaves the unit on the first data line. A file that ends before any data line is reported
// and fails the read.
bool lecture_lignes_commentaires(curvidex_params& p, std::string_view file_name, const Reader_Callbacks& cb) {
  const size_t start = p.readers.unit_next;
  std::string line;
  for (;;) {
    if (!next_data_line(p, line)) {
      report(p, cb, "Curvidex message:", std::string(trimmed(file_name)) + " file contains no data !!",
             " => " + std::string(trimmed(file_name)) + " file contains no data !!");
      p.state.command.read_ok = false;
      return false;
    }
    // A line of 132 characters, left-justified.
    const std::string head(left_trimmed(std::string_view(line).substr(0, 132)));
    if (!comment_line(head)) break;
    get_header_info(p, head, cb.out);
  }
  // The loop has already consumed the first data line, so it is given back to the reader. After
  // three comment lines unit_next is 4 here and goes back to 3, the index of the fourth line.
  position_data_unit(p, p.readers.unit_next - 1);
  (void)start;
  p.state.command.read_ok = true;
  return true;
}

// ---- Legends and the first-pattern copy ---------------------------------------

void definition_legendes(curvidex_params& p, const Plot_Settings_Type& s) {
  // Chooses the axis legends from the kind of data loaded, so the kind flags must be set before
  // the call. Locked legends, as route leaves them after a code 57 load, are kept whole; a user's
  // x legend protects the x axis alone.
  Reader_State& r = p.readers;
  X_Space_State& x = p.state.x;
  Legend_Texts& l = p.state.legends;
  if (r.legends_locked) return;
  // A scan starting above 180 cannot be an angle in degrees on a 2theta axis, so it is taken as
  // time of flight. This changes the axis flags themselves, not just the legend.
  if (p.state.scan.scan_start > 180.0f) {
    x.tof_data = true;
    x.two_theta_data = false;
    x.energy_data = false;
  }
  if (!r.x_legend_user) {
    if (x.tof_data)
      l.x_legend = l.legend_tof;
    else if (x.energy_data)
      l.x_legend = l.legend_energy;
    else if (r.integrated_intensity_plot && r.integrated_stl_view)
      l.x_legend = l.legend_stl;
    else if (r.integrated_intensity_plot)
      l.x_legend = l.legend_f2obs;
    else
      l.x_legend = l.legend_2theta;
  }
  // The order gives the precedence: a loaded width curve wins over the intensity plot, and the
  // counts-per-second setting matters only when neither applies.
  if (p.state.kind.fwhm_curve_loaded || p.state.kind.irf_curve_loaded)
    l.y_legend = l.legend_fwhm;
  else if (r.integrated_intensity_plot && !r.integrated_stl_view)
    l.y_legend = l.legend_f2calc;
  else if (s.data_cps)
    l.y_legend = l.legend_intensity_cps;
  else
    l.y_legend = l.legend_intensity;
}

namespace {

// Besides naming the pattern, this moves data_dir to the file's folder. The pattern's full_path
// has to be filled in first.
void name_from_path(curvidex_params& p, int n) {
  Data_File_Features_Type& f = p.store.data_file_features(n);
  std::string name, dir;
  get_name_directory(f.full_path, name, dir);
  f.short_name = name;
  if (!dir.empty()) p.state.dirs.data_dir = dir;
}

}  // namespace

// Rebuilds pattern 1 from the copy lecture_fichier made when a single pattern was in the store:
// points, file features, axis flags and title. It overwrites column 1 and sets the count of
// patterns to one, so it needs such a copy to have been made.
void fetchruns_file_features(curvidex_params& p, const Plot_Settings_Type& s) {
  Reader_State& r = p.readers;
  Selection_State& sel = p.state.selection;
  sel.nb_patterns = 1;
  if (!r.single_crystal_mode) sel.selected_pattern = 1;
  sel.nb_files_on_screen = sel.selected_pattern;
  // The copy is cut to the store's present length.
  const int n = std::min(r.first_copy_points, p.dims.MaxPoints);
  p.store.nombre_de_points(1) = n;
  for (int i = 1; i <= n; ++i) {
    p.store.X(i, 1) = p.work.tmp_X(i);
    p.store.Y(i, 1) = p.work.tmp_Y(i);
    p.store.sigY(i, 1) = p.work.tmp_sigY(i);
  }
  p.state.command.read_ok = true;
  p.store.data_file_features(1).full_path = r.current_file.full_path;
  p.store.data_file_features(1).format_code = r.current_file.format_code;
  name_from_path(p, 1);
  // The axis flags go back before definition_legendes runs, because it picks the x legend from
  // them.
  p.state.x.two_theta_data = r.first_copy_two_theta;
  p.state.x.tof_data = r.first_copy_tof;
  p.state.x.x_space = 1;
  p.state.kind.raw_data_loaded = true;
  definition_legendes(p, s);
  p.state.legends.main_title = r.first_copy_title;
}

// ---- The dispatcher ---------------------------------------------------------

namespace {

// The eight sub-format flags, one per extension.
void clear_sub_formats(Data_Kind_State& k) {
  k.udf_data = k.csv_data = k.jcp_data = k.xrdml_data = false;
  k.txt_data = k.asc_data = k.uxd_data = k.dql_data = false;
}

}  // namespace

void init_reader_state(curvidex_params& p) {
  Reader_State fresh;
  // The profile parameters are moved out before the state is overwritten and so outlive the reset.
  // The rest of the reader state returns to its defaults, the open text of a data unit included.
  fresh.Profile_parameter = std::move(p.readers.Profile_parameter);
  p.readers = std::move(fresh);
  Data_Kind_State& k = p.state.kind;
  clear_sub_formats(k);
  k.philips_multi_range = k.multi_analyser_data_loaded = false;
}

// Has to stay in step with the switch in route. A code accepted here can still be refused there: 9
// and 15 also need a sub-format flag, which comes from the file's extension.
bool format_has_reader(int code) {
  return code == 1 || code == 5 || code == 9 || (code >= 11 && code <= 16) || (code >= 51 && code <= 58) ||
         instrm_code(code);
}

namespace {

// The plot state started again inside a load (the reset of code 51, the
// store made anew for codes 52/53) clears the load-state flags as it does at
// any start; the file in hand (its name, code and open text), the
// command-line flag and the values the readers left (the wavelengths read
// in the file's head among them) stay.  The caller's own copies of the
// file's name and code, and how the program was started, name the same
// load and stay too.
struct Load_In_Hand {
  Reader_State readers;
  bool from_command_line = false, command_file_mode = false;
  int format_code = 0;
  std::string input_file_name;
};

// Copies the reader state, the text of the open file with it, so it must be taken before the reset
// that would wipe it.
Load_In_Hand load_in_hand(const curvidex_params& p) {
  return {p.readers, p.state.command.from_command_line, p.state.command.command_file_mode,
          p.state.command.format_code, p.state.files.input_file_name};
}

// To be called after the reset: it puts the kept state back and then clears the flags that belong
// to a fresh start. The kept copy is moved from and cannot be used again.
void restart_load_state(curvidex_params& p, Load_In_Hand kept) {
  Reader_State& r = p.readers;
  r = std::move(kept.readers);
  r.list_mode = r.cvx_restore = false;
  r.multi_column_read = r.scan_replot = r.single_crystal_mode = false;
  r.socabim_read = r.py2_counters_read = r.mpd_counters_read = false;
  r.legends_locked = r.x_legend_user = r.single_crystal_toolbar = false;
  r.gsas_data_type = 0;
  const Reader_State fresh;
  // The default wavelengths return to their initial values, while lambda1, lambda2 and the ratio
  // stay as the file's head set them.
  r.default_lambda1 = fresh.default_lambda1;
  r.default_lambda2 = fresh.default_lambda2;
  r.mean_cell_count = 1.0f;
  Data_Kind_State& k = p.state.kind;
  clear_sub_formats(k);
  k.philips_multi_range = k.multi_analyser_data_loaded = false;
  p.state.command.from_command_line = kept.from_command_line;
  p.state.command.command_file_mode = kept.command_file_mode;
  p.state.command.format_code = kept.format_code;
  p.state.files.input_file_name = std::move(kept.input_file_name);
}

// Undoes the counting of a failed load. The counters stop at zero because they need not have grown
// alike: a failed code 52 load may take 50 from a file list in which the file had added a single
// entry.
void take_back(curvidex_params& p, int count) {
  Selection_State& sel = p.state.selection;
  sel.nb_patterns = std::max(0, sel.nb_patterns - count);
  sel.nb_files_on_screen = std::max(0, sel.nb_files_on_screen - count);
  p.plot.nb_file_entries = std::max(0, p.plot.nb_file_entries - count);
}

// An index outside the store is ignored. The value 1 is what the sigma step near the end of
// lecture_fichier looks for.
void set_sigma_flag(curvidex_params& p, int n, int value) {
  if (n >= 1 && n <= p.store.sigma.size()) p.store.sigma(n) = value;
}

void set_pv_format(curvidex_params& p, int n, int value) {
  if (n >= 1 && n <= p.store.PV_Format.size()) p.store.PV_Format(n) = value;
}

std::string index_text(int i) { return std::to_string(i); }

// Clears read_ok, so lecture_fichier gives the slot back as after any failed read.
void not_supported(curvidex_params& p, const Reader_Callbacks& cb, int code) {
  report(p, cb, "Curvidex warning:", "! Data file format " + std::to_string(code) + " cannot be read here !",
         " => ! Data file format " + std::to_string(code) + " cannot be read here !");
  p.state.command.read_ok = false;
}

// The reader of a code and the settings of its row.
void route(curvidex_params& p, Plot_Settings_Type& s, const Reader_Callbacks& cb, int code) {
  // The slot the file started in, taken before the reader runs. Readers may add patterns, so the
  // branches that serve several patterns read nb_patterns again afterwards.
  const int n = p.state.selection.nb_patterns;
  Data_Kind_State& k = p.state.kind;
  // Set ahead of the reader; the branches for code 16 and for codes 51 to 53 switch it off again
  // after a good read.
  k.raw_data_loaded = true;
  switch (code) {
    case 1:
    case 16:
      lecture_fichier_format1(p, s, cb);
      if (!p.state.command.read_ok) return;
      if (code == 16) k.raw_data_loaded = false;
      if (p.readers.multi_column_read) {
        for (int i = 1; i <= p.state.selection.nb_patterns; ++i) set_sigma_flag(p, i, 0);
      } else {
        set_sigma_flag(p, n, 1);
      }
      return;
    case 11:
      read_gsas(p, cb);
      if (!p.state.command.read_ok) return;
      set_pv_format(p, p.state.selection.nb_patterns, 12);
      set_sigma_flag(p, p.state.selection.nb_patterns, 1);
      return;
    case 14:
      // Every bank keeps its sigmas: the sigma arrays are switched on, and
      // made again, empty, for all the patterns.
      if (!s.sigma_arrays) {
        s.sigma_arrays = true;
        const int points = std::max(p.dims.MaxPoints, 0), patterns = std::max(p.dims.Max_Patterns, 0);
        p.store.sigY = Array2<float>();
        p.store.sigY = Array2<float>(points, patterns, 0.0f);
        p.store.sigma = Array1<int>(patterns, 0);
        p.store.raw_sigma = Array1<int>(patterns, 0);
      }
      lecture_fichier_instrm14(p, cb);
      return;
    case 5:
    case 12:
    case 15:
      if (code == 5)
        lecture_fichier_instrm4(p, cb);
      else if (code == 12)
        data_cpi(p, cb);
      else if (k.txt_data)
        data_rigaku_txt(p, cb);
      else if (k.asc_data)
        data_rigaku_asc(p, cb);
      else
        return not_supported(p, cb, code);
      if (p.state.command.read_ok) set_sigma_flag(p, n, 1);
      return;
    case 51:
    case 52:
    case 53: {
      Selection_State& sel = p.state.selection;
      int count = 0;
      if (code == 51) {
        if (cb.reinitialise) {
          // The callback wipes the plot state, so the load in hand is copied first and put back
          // after. Without that the reader would find no open file.
          Load_In_Hand kept = load_in_hand(p);
          cb.reinitialise(p);
          restart_load_state(p, std::move(kept));
        }
        // The slot counted for the file is dropped: the analysers are counted from 1, and the
        // reader leaves their number in nb_patterns.
        sel.nb_patterns = 0;
        data_esrf_multi_analysers(p, cb);
        count = sel.nb_patterns;
        k.multi_analyser_data_loaded = p.state.command.read_ok;
      } else {
        // Code 52 needs room for 50 counters and code 53 for 70. A smaller store is made anew,
        // again with the load in hand carried across.
        const int threshold = code == 52 ? 50 : 70;
        if (p.dims.Max_Patterns < threshold) {
          Load_In_Hand kept = load_in_hand(p);
          if (!enlarge_store(p, s, cb, code == 52 ? 80 : 75, code == 52 ? 5000 : 2500)) return;
          restart_load_state(p, std::move(kept));
          p.readers.current_file.full_path = p.readers.data_file_name;
          p.readers.current_file.format_code = p.readers.data_file_format;
        }
        count = code == 52 ? 50 : 70;
        if (code == 52)
          read_py2(p, cb, count);
        else
          read_mpd(p, cb);
        // The counters' flag and counts stand after a failed read too: the
        // failure takes the counters back.
        (code == 52 ? p.readers.py2_counters_read : p.readers.mpd_counters_read) = true;
        if (code == 52) p.readers.py2_counters = count;
        // Set before read_ok is tested, so that after a failure lecture_fichier can take the same
        // number back: 50 counted, 50 removed, none left.
        sel.nb_patterns = sel.nb_files_on_screen = count;
      }
      if (!p.state.command.read_ok) return;
      k.raw_data_loaded = false;
      sel.nb_patterns = sel.nb_files_on_screen = count;
      sel.selected_pattern = 1;
      // The counters are drawn from the start and carry no sigma flag.
      for (int i = 1; i <= count; ++i) {
        set_sigma_flag(p, i, 0);
        p.store.trace_pattern(i) = 1;
      }
      return;
    }
    case 54:
    case 55:
      if (code == 54)
        data_py1_py3(p, cb);
      else
        read_py5(p, cb);
      if (p.state.command.read_ok) set_sigma_flag(p, n, 1);
      return;
    case 9:
    case 56: {
      // Code 9 depends on the extension flag: dql and uxd have their own readers, and with neither
      // set the format is refused. Code 56 goes to the second reader whatever the flags say.
      if (code == 9 && k.dql_data) {
        data_baxs_dql(p, cb);
      } else if (code == 56 || k.uxd_data) {
        p.readers.socabim_read = true;
        data_socabim(p, s, cb, code == 56 ? "multi" : "single");
      } else {
        return not_supported(p, cb, code);
      }
      if (p.state.command.read_ok && code == 9) set_sigma_flag(p, n, 1);
      return;
    }
    case 57:
      read_py6(p, s, cb);
      if (!p.state.command.read_ok) return;
      // This mode makes lecture_fichier keep the names and the selection the reader set and skip
      // the copy of pattern 1 and the moving of sigmas. Locking the legends keeps
      // definition_legendes from replacing them.
      p.readers.single_crystal_mode = true;
      k.scan_py6_loaded = true;
      p.readers.legends_locked = true;
      p.readers.single_crystal_toolbar = true;
      return;
    case 13:
    case 58:
      if (code == 58 || k.xrdml_data) {
        data_panalytical_xrdml(p, s, cb, code == 58);
        return;
      }
      if (k.udf_data || k.jcp_data || k.csv_data)
        data_panalytical_text(p, cb);
      else
        data_old_philips(p, cb);
      if (!p.state.command.read_ok) return;
      // Starts at the file's first slot, so patterns loaded earlier keep their flags while further
      // ranges of this file get theirs.
      for (int i = n; i <= p.state.selection.nb_patterns; ++i) {
        set_pv_format(p, i, 13);
        set_sigma_flag(p, i, 1);
      }
      return;
    default:
      if (instrm_code(code)) {
        lecture_fichier_instrm(p, cb);
        if (p.state.command.read_ok) set_sigma_flag(p, n, 1);
        return;
      }
      not_supported(p, cb, code);
      return;
  }
}

}  // namespace

// Loads the file named in readers.data_file_name with the code in readers.data_file_format; both
// must be set by the caller, and the outcome is in command.read_ok. The references stay good when
// a reader's branch restarts the state, because that assigns into the same objects.
void lecture_fichier(curvidex_params& p, Plot_Settings_Type& s, const Reader_Callbacks& cb) {
  Reader_State& r = p.readers;
  Selection_State& sel = p.state.selection;
  Data_Kind_State& k = p.state.kind;
  Command_State& c = p.state.command;
  const int code = r.data_file_format;

  // 1-2. The file.
  r.data_file_name = std::string(trimmed(left_trimmed(r.data_file_name)));
  if (!open_data_unit(p, r.data_file_name)) {
    report(p, cb, "Curvidex message:", "! ERROR OPENING THE " + r.data_file_name + " FILE !",
           " => ! ERROR OPENING THE " + r.data_file_name + " FILE !");
    c.read_ok = false;
    return;
  }

  // 3. The slot.  A multicolumn file read before does not hold the counters
  // back: the next file takes the next slot.
  if (!r.list_mode && !r.scan_replot) {
    // In list mode the caller has set nb_patterns itself, and a replot reuses the slots it has, so
    // neither counts a new one.
    ++sel.nb_patterns;
    ++sel.nb_files_on_screen;
    ++p.plot.nb_file_entries;
  }
  // The lower bound matters when no slot was counted above: nb_patterns can then still be 0.
  if (sel.nb_patterns < 1 || sel.nb_patterns > p.dims.Max_Patterns) {
    report(p, cb, "Curvidex warning:",
           "! The pattern store is full: Max_Patterns = " + std::to_string(p.dims.Max_Patterns) + " !",
           " => ! The pattern store is full: Max_Patterns = " + std::to_string(p.dims.Max_Patterns) + " !");
    if (!r.list_mode && !r.scan_replot) take_back(p, 1);
    close_data_unit(p);
    c.read_ok = false;
    return;
  }
  if (sel.nb_files_on_screen == 1 && !r.single_crystal_mode) sel.selected_pattern = 1;
  // A slot for a computed curve, unless two are left; never beyond the store.
  sel.room_for_pattern = sel.nb_patterns + 2 != p.dims.Max_Patterns && sel.nb_patterns < p.dims.Max_Patterns;

  // 4-5.
  r.multi_column_read = false;
  // Cleared for the coming reader. If a reader sets it, the sigma step near the end leaves the
  // columns alone.
  r.sigmas_in_place = false;
  const int n = sel.nb_patterns;
  p.store.data_file_features(n).full_path = r.data_file_name;
  p.store.data_file_features(n).format_code = code;
  sel.calc_pattern = 0;

  // 6. Sub-formats: the flags come from this file's extension; a name
  // without one (no "." in its own part) keeps them as they stand for codes
  // 9 and 15, and is an old Philips file for code 13, whatever was loaded
  // before.
  const bool checked = code == 9 || code == 13 || code == 15;
  bool has_dot = false;
  const std::string ext = checked ? file_extension(r.data_file_name, &has_dot) : std::string();
  if (!checked || has_dot || code == 13) clear_sub_formats(k);
  if (checked) {
    // A name without a dot passes, whereas one with a dot needs a row for its own code: "run.csv"
    // is accepted for code 13 and refused for code 9.
    bool ok = !has_dot;
    struct Ext {
      int code;
      const char* ext;
      bool* flag;
    };
    const Ext table[] = {{9, "uxd", &k.uxd_data},  {9, "dql", &k.dql_data},  {13, "udf", &k.udf_data},
                         {13, "csv", &k.csv_data}, {13, "jcp", &k.jcp_data}, {13, "xrdml", &k.xrdml_data},
                         {15, "txt", &k.txt_data}, {15, "asc", &k.asc_data}};
    for (const Ext& e : table)
      if (e.code == code && ext == e.ext) *e.flag = ok = true;
    if (!ok) {
      report(p, cb, "Curvidex warning:", "Extension and data file format not compatible",
             " => Extension and data file format not compatible");
      c.read_ok = false;
      take_back(p, 1);
      close_data_unit(p);
      return;
    }
  }
  // Code 58 is marked as xrdml by its code alone, without a look at the extension.
  if (code == 58) k.xrdml_data = true;
  k.philips_multi_range = false;

  // 7. Comment head (a .jcp file's reader reads its own head).
  if (!k.jcp_data && !lecture_lignes_commentaires(p, r.data_file_name, cb)) {
    take_back(p, 1);
    close_data_unit(p);
    return;
  }

  // 8-10.
  if (!r.command_line_load && cb.reading_box) cb.reading_box("read");
  p.store.raw_sigma(n) = 0;
  // Readers report failure by clearing this flag, so it must be true before route runs.
  c.read_ok = true;
  route(p, s, cb, code);

  // 11-12.
  close_data_unit(p);
  if (!c.read_ok) {
    // The counters of a failed PY8 or PY2 read go; a file of another kind
    // that fails takes back its own slot only, not the counters loaded
    // before it.
    if (r.mpd_counters_read)
      r.mpd_counters_read = false;
    else if (r.py2_counters_read)
      r.py2_counters_read = false;
    // Gives back as many slots as were counted: 70 for code 53, the number kept in py2_counters
    // for code 52, otherwise one.
    take_back(p, code == 53 ? 70 : code == 52 ? r.py2_counters : 1);
    r.socabim_read = false;
    k.xrdml_data = false;
    if (!r.command_line_load && cb.reading_box) cb.reading_box("destroy");
    return;
  }

  // Raw powder data are those of the formats 1-16; the multi-detector and
  // multi-scan files are not.
  k.raw_powder_data = code >= 1 && code <= 16;
  if (sel.nb_patterns >= 1 && sel.nb_patterns <= p.store.PV_Format.size())
    r.last_PV_Format = p.store.PV_Format(sel.nb_patterns);
  // A reader of several patterns leaves as many entries of the file list.
  if ((code >= 51 && code <= 53) || code == 56 || code == 58 || r.multi_column_read || (code == 57 && r.scan_replot))
    p.plot.nb_file_entries = sel.nb_patterns;

  // 13. Names.
  const int last = sel.nb_patterns;
  // Names the slots from a given one up to the last by number: "counter_" from 1 gives
  // "counter_1", "counter_2" and so on.
  auto name_all = [&](const std::string& head, int from) {
    for (int i = from; i <= last; ++i) p.store.data_file_features(i).short_name = head + index_text(i);
  };
  if (code == 11 && !blank(p.store.data_file_features(last).short_name) &&
      starts_with(p.store.data_file_features(last).short_name, "BANK_")) {
    // A bank that named itself is labelled by its slot.
    p.store.data_file_features(last).short_name = "BANK_" + index_text(last);
  } else if (r.multi_column_read) {
    for (int i = 1; i <= last; ++i) {
      char label[24];
      // The label runs one ahead of the pattern number and is padded to two places: pattern 1
      // becomes "column  2" and pattern 9 "column 10".
      std::snprintf(label, sizeof label, "column %2d", i + 1);
      p.store.data_file_features(i).short_name = label;
      p.store.data_file_features(i).full_path = r.data_file_name;
      p.store.data_file_features(i).format_code = code;
    }
    if (last <= 80) {
      // Every column drawn, as a cancelled column dialog leaves them.
      sel.nb_files_on_screen = last;
      sel.selected_pattern = 1;
      for (int i = 1; i <= last && i <= p.store.trace_pattern.size(); ++i) p.store.trace_pattern(i) = 1;
      if (cb.select_files) cb.select_files(p, 2 * (last + sel.calc_pattern) + 2);
    }
  } else if (code >= 51 && code <= 53) {
    name_all(code == 51 ? "analyser_" : "counter_", 1);
  } else if (code == 13 && k.philips_multi_range) {
    name_all("scan_#", 1);
  } else if (code == 14) {
    name_all("BANK_", 1);
  } else if (code == 58 || code == 56) {
    name_all("scan_#", 1);
  } else if (r.single_crystal_mode && code != 11) {
  } else if (!r.cvx_restore) {
    // Starts at the file's first slot, so files loaded earlier keep their names.
    for (int i = n; i <= last; ++i) {
      // An FXY or FXYE bank before the last keeps the name it gave itself;
      // the other banks before the last are not named.
      if (code == 11 && starts_with(p.store.data_file_features(i).short_name, "BANK_")) continue;
      p.store.data_file_features(i).full_path = r.data_file_name;
      p.store.data_file_features(i).format_code = code;
      if (code != 11 || i == last) name_from_path(p, i);
    }
  }

  // 14.
  if (!r.cvx_restore) definition_legendes(p, s);

  // 15. Wavelengths.
  if (last >= 1 && p.store.wavelength(last) < 1.0e-6f) p.store.wavelength(last) = s.wavelength_1;
  r.same_wavelength = true;
  r.common_wavelength = p.store.wavelength(1);
  for (int i = 2; i <= last; ++i) {
    // The patterns are compared with pattern 1, not with their neighbours. 1.5406 and 1.5410 count
    // as shared, 1.5406 and 1.5444 do not; one misfit settles it, hence the break.
    if (std::fabs(p.store.wavelength(i) - p.store.wavelength(1)) > 0.001f) {
      r.same_wavelength = false;
      break;
    }
  }
  // The cursor read-out gives d with the wavelength the patterns share.
  p.plot.wavelength_known = r.same_wavelength;
  p.plot.display_wavelength = r.common_wavelength;

  // 16. The copy of pattern 1.
  if (!r.single_crystal_mode && last == 1) {
    // The copy serves two later uses: fetchruns_file_features restores pattern 1 from it, and the
    // next step takes pattern 1's sigmas back from it when further patterns are loaded.
    const int m = std::min(p.store.nombre_de_points(1), p.dims.MaxPoints);
    for (int i = 1; i <= m; ++i) {
      p.work.tmp_X(i) = p.store.X(i, 1);
      p.work.tmp_Y(i) = p.store.Y(i, 1);
      p.work.tmp_sigY(i) = p.store.sigY(i, 1);
    }
    r.first_copy_points = m;
    r.first_copy_two_theta = p.state.x.two_theta_data;
    r.first_copy_tof = p.state.x.tof_data;
    r.first_copy_title = p.state.legends.main_title;
    if (sel.selected_pattern >= 1 && sel.selected_pattern <= p.store.data_file_features.size()) {
      r.current_file.format_code = p.store.data_file_features(sel.selected_pattern).format_code;
      r.current_file.full_path = p.store.data_file_features(sel.selected_pattern).full_path;
    }
  }

  // 17. Sigmas from the staging column into the pattern's own column.
  if (!r.single_crystal_mode && !r.sigmas_in_place && s.sigma_arrays && last > 1 && p.store.sigY.extent(2) >= last &&
      p.store.sigma(last) == 1) {
    // The new sigmas stand in column 1 at this point. For a third pattern they go to column 3, and
    // column 1 then gets pattern 1's own back from the work copy. The second loop covers the full
    // MaxPoints because the new pattern may have been longer than pattern 1.
    const int m = std::min(p.store.nombre_de_points(last), p.dims.MaxPoints);
    for (int i = 1; i <= m; ++i) p.store.sigY(i, last) = p.store.sigY(i, 1);
    for (int i = 1; i <= p.dims.MaxPoints; ++i) p.store.sigY(i, 1) = p.work.tmp_sigY(i);
  }

  // 18.
  if (!r.command_line_load && cb.reading_box) cb.reading_box("process");
}

// ---- Buffer files -----------------------------------------------------------

void lecture_fichier_tampon(curvidex_params& p, const Reader_Callbacks& cb) {
  // Reads a list of data files without loading them: the paths go into slots 1 to count, and the
  // count into nb_files_on_screen, where load_buffer_files picks it up. Setting list_mode keeps
  // lecture_fichier from counting slots for these files.
  Reader_State& r = p.readers;
  Command_State& c = p.state.command;
  const std::string name(trimmed(left_trimmed(r.data_file_name)));
  if (!open_data_unit(p, name)) {
    report(p, cb, "Curvidex message:", "! ERROR OPENING THE " + name + " FILE !",
           " => ! ERROR OPENING THE " + name + " FILE !");
    c.read_ok = false;
    return;
  }
  // The names are taken in the data folder.
  const std::string folder(trimmed(p.state.dirs.data_dir));

  // Head: comment lines and the title.
  std::string line;
  size_t head = 0;
  while (next_data_line(p, line)) {
    // A line of 256 characters, left-justified.
    const std::string_view l = left_trimmed(std::string_view(line).substr(0, 256));
    if (blank(l)) break;
    // The title: columns 9 to 256 of a COMMENT line, 7 to 256 of a TITLE
    // line, as they stand (blanks at their start kept).
    const auto columns_from = [&l](size_t c) {
      // The min is needed because substr throws when the start lies beyond the text: a bare
      // "TITLE" has 5 characters and the title starts at index 6.
      std::string t(l.substr(std::min(c, l.size())));
      t.erase(t.find_last_not_of(" \t\r") + 1);
      return t;
    };
    if (starts_with(l, "COMMENT"))
      r.buffer_title = columns_from(8);
    else if (starts_with(l, "TITLE"))
      r.buffer_title = columns_from(6);
    else if (l[0] != '!' && l[0] != '#' && l[0] != '-')
      break;
    ++head;
  }
  // The line that ended the head has already been read; going back to the count of head lines lets
  // the list below see it.
  position_data_unit(p, head);

  // Names: the first item of each line, quoted names whole.
  int count = 0;
  // The count is tested first, so names beyond Max_Patterns are left unread.
  while (count < p.dims.Max_Patterns && next_data_line(p, line)) {
    // A "-" in column 1 ends the list; the line is left-justified after.
    const std::string_view l = left_trimmed(line);
    // The blank test comes first and so guarantees that line[0] exists. The dash is looked for in
    // the line as read: one behind leading blanks belongs to a name.
    if (blank(l) || line[0] == '-') break;
    // Declared outside the branch because item may be a view into it and is used until the path is
    // built.
    std::string quoted;
    std::string_view item;
    if (l[0] == '\'' || l[0] == '"') {
      // A quoted name, as a list-directed read takes it: a doubled quote
      // inside stands for one.
      size_t i = 1;
      bool closed = false;
      while (i < l.size() && !closed) {
        // Characters are copied until a lone closing quote, so blanks and commas may stand in the
        // name, and 'it''s.dat' gives it's.dat.
        if (l[i] != l[0]) {
          quoted += l[i++];
        } else if (i + 1 < l.size() && l[i + 1] == l[0]) {
          quoted += l[0];
          i += 2;
        } else {
          closed = true;
        }
      }
      // A quote left open ends the list; the names before it are kept.
      if (!closed) break;
      item = quoted;
    } else {
      item = l.substr(0, l.find_first_of(" \t,"));
    }
    item = trimmed(item);
    if (item.empty()) break;
    ++count;
    // Only "/" begins an absolute name here: "C:..." and "\\..." are names
    // like any other, in the data folder.
    const bool absolute = item[0] == '/';
    // Folder and name are joined as they stand, so data_dir has to end with its separator:
    // "/data/" and "a.dat" give "/data/a.dat".
    std::string path = absolute ? std::string(item) : folder + std::string(item);
    p.store.data_file_features(count).full_path = path;
  }
  close_data_unit(p);
  p.state.selection.nb_files_on_screen = count;
  p.state.selection.room_for_pattern = count < p.dims.Max_Patterns;
  if (count == 1) p.state.selection.selected_pattern = 1;
  r.list_mode = true;
  c.read_ok = true;
}

// Loads the files listed by lecture_fichier_tampon, which must have run first, and reads them with
// one common format code. The first file that fails ends the run, and the pattern counts drop to
// zero, giving up the files already read as well.
bool load_buffer_files(curvidex_params& p, Plot_Settings_Type& s, const Reader_Callbacks& cb, int format) {
  Reader_State& r = p.readers;
  Selection_State& sel = p.state.selection;
  // Kept apart because lecture_fichier changes this counter when a load fails.
  const int count = sel.nb_files_on_screen;
  bool ok = true;
  for (int i = 1; i <= count; ++i) {
    // In list mode lecture_fichier does not advance the slot, so it is set here for the file about
    // to be read.
    sel.nb_patterns = i;
    r.data_file_name = p.store.data_file_features(i).full_path;
    r.data_file_format = format;
    if (p.state.dirs.log_enabled && cb.out.log) cb.out.log("          file name: " + std::string(trimmed(r.data_file_name)));
    lecture_fichier(p, s, cb);
    if (!p.state.command.read_ok) {
      ok = false;
      break;
    }
  }
  if (ok) {
    sel.nb_patterns = count;
    sel.nb_files_on_screen = count;
    // The title from the list replaces the one left by the last file.
    p.state.legends.main_title = r.buffer_title;
  } else {
    sel.nb_patterns = 0;
    sel.nb_files_on_screen = 0;
  }
  // Switched off after success and failure alike, so that the next ordinary load counts its own
  // slot again.
  r.list_mode = false;
  return ok;
}

}  // namespace curvidex_classic
