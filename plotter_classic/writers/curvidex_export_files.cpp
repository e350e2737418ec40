/*
 * Writes plotted patterns to text files: X Y lists, a fixed-step grid of whole counts drawn from a
 * spline, and single scans with a list naming them. A save function settles the name, refuses one
 * that matches a file the run reads, collects its lines in an Export_File and puts them on disk at
 * close, so returning before close leaves that target as it was. The result is the name of the
 * file written (the list, for single scans), or an empty string when the export stopped. Ranges,
 * point counts and failure texts stay in the shared state objects after the call.
 */
#include "curvidex_export_files.h"
#include "curvidex_format.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <sstream>

#include "curvidex_macros.h"
#include "curvidex_writer_lines.h"
#include "korv_io_format.h"
#include "korv_io_replace.h"
#include "korv_math_general.h"
#include "korv_file_names.h"
#include "korv_io_units.h"

namespace curvidex_classic {


// Strips blanks at the end but not tabs; a text of blanks alone becomes empty, which callers use
// as the test for "no name".
std::string trim_right(std::string_view s) {
  const std::size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

// A value too wide for its field comes back as asterisks and is then written at its natural width
// behind one blank, so columns shift but no digits are lost. For example 123456 in F10.4 needs 11
// characters and becomes " 123456.0000". The buffer is ample: a float has at most 39 digits before
// the point, and the callers here ask for 8 decimals at most.
std::string fixed_field(float value, int w, int d) {
  std::string f = fmt("(f" + std::to_string(w) + "." + std::to_string(d) + ")", value);
  if (f.find('*') == std::string::npos) return f;
  char b[80];
  std::snprintf(b, sizeof b, " %.*f", d, static_cast<double>(value));
  return b;
}

// The result has exactly n characters: longer text is cut, shorter text is filled with blanks.
std::string padded(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, std::min(n, s.size())));
  r.resize(n, ' ');
  return r;
}

std::string name_part(std::string_view path) {
  const std::string t = trim_right(path);
  const std::size_t at = t.find_last_of("/\\");
  return at == std::string::npos ? t : t.substr(at + 1);
}

// The final separator is kept, so a file name can be appended directly; a path without a separator
// gives an empty folder.
std::string folder_part(std::string_view path) {
  const std::string t = trim_right(path);
  const std::size_t at = t.find_last_of("/\\");
  return at == std::string::npos ? std::string() : t.substr(0, at + 1);
}

// A pattern number beyond the last sigma column falls back to that column: with one column,
// pattern 3 reads column 1. No sigmas at all, or a point outside the table, gives 0 rather than a
// read out of bounds.
float sigma_of(const curvidex_params& p, int i, int pat) {
  const korv::Array2<float>& s = p.store.sigY;
  if (s.empty()) return 0.0f;
  const int col = std::min(pat, s.extent(2));
  return i >= 1 && i <= s.extent(1) && col >= 1 ? s(i, col) : 0.0f;
}

// Two texts come out of one failure: the state keeps the bare reason, while the returned message
// names the file and adds the reason on a second line when there is one.
std::string write_failure(curvidex_params& p, const std::string& name, const std::string& reason) {
  p.state.command.write_failure = reason.empty() ? "cannot write " + name : reason;
  return "! Unable to write the file " + name + " !" + (reason.empty() ? std::string() : "\n" + reason);
}

// Call this before writing: it compares the target with the input file and with the file of each
// loaded pattern, so an export cannot replace data the run has read. An empty result means no
// clash; otherwise the refusal is also stored in the state.
std::string refusal_over_input(curvidex_params& p, const std::string& name) {
  std::vector<std::string> read{trim_right(p.state.files.input_file_name)};
  // A calculated pattern adds to the count, and the limit keeps the loop inside the feature table.
  const int n = std::min(p.state.selection.nb_patterns + p.state.selection.calc_pattern,
                         p.store.data_file_features.size());
  for (int k = 1; k <= n; ++k) read.push_back(trim_right(p.store.data_file_features(k).full_path));
  for (const std::string& r : read)
    if (!r.empty() && korv::io::same_file(name, r)) {
      p.state.command.write_failure = r + " is named like a file the run writes: refused, nothing written";
      return "! " + p.state.command.write_failure + " !";
    }
  return {};
}

// In append mode the old content is read in full and written back ahead of the new text, since the
// file is replaced as a whole. An append to a file that does not exist yet is a plain write.
bool Export_File::close() {
  std::string all;
  std::error_code ec;
  if (append && std::filesystem::exists(path, ec)) {
    std::istringstream old;
    korv::io::open_text_stream(path, old);
    if (old) all.assign(std::istreambuf_iterator<char>(old), std::istreambuf_iterator<char>());
    if (!old || old.bad()) {
      reason = "cannot read " + path;  // its old lines would be lost
      return false;
    }
  }
  all += text;
  return korv::io::write_file_replacing(path, all, reason);
}

// A name that begins with a separator is taken as a full path and the folder is ignored. Otherwise
// "out" and "a.XY" give "out/a.XY", with no second separator if the folder already ends in one.
std::string export_path(const std::string& folder, const std::string& name) {
  const std::string f = trim_right(folder);
  if (f.empty() || name.find_first_of("/\\") == 0) return name;
  return (f.back() == '/' || f.back() == '\\') ? f + name : f + "/" + name;
}

// Trades decimals for digits before the point as the value grows: 250 has log10 of about 2.4, so k
// = 2 and the result is F16.6. At k = 8 the decimals reach 0, which is why larger values, like
// those below 1, take F18.8.
std::string get_yformat(float value) {
  const float l = value > 0.0f ? std::log10(value) : -1.0f;
  if (l >= 0.0f && l <= 8.0f) {
    const int k = int(l);
    return "F" + fmt("(i2.2)", 18 - k) + "." + std::to_string(8 - k);
  }
  return "F18.8";
}

namespace {

constexpr float small_value = 1.0e-6f;

bool is_cmd(std::string_view mode) { return trim_right(mode) == "CMD"; }

// "NAME_EXT.XY" of a file "NAME.EXT" (of "_NAME.XY" without an extension),
// in the file's folder.
std::string xy_name(const std::string& file) {
  // Keeping the old extension in the name lets run.dat and run.uxd export to run_dat.XY and
  // run_uxd.XY instead of sharing one file.
  if (!korv::has_extension(file))
    return std::string(korv::folder_part(file)) + "_" + std::string(korv::file_part(file)) + ".XY";
  return std::string(korv::without_extension(file)) + "_" + std::string(korv::extension_of(file, false)) + ".XY";
}

std::string stem_of(const std::string& name) { return std::string(korv::without_extension(name)); }

std::string wave_fields(const Export_Values& v) {
  return fmt("(3(2x,f10.5))", v.lambda1, v.lambda2, v.lambda_ratio);
}

// Without a message box the text is dropped silently; callers still see the outcome from the
// returned name.
void tell(const Writer_Services& svc, const std::string& title, const std::string& text) {
  if (svc.box) svc.box(title, text);
}

// The field of a descriptor "Fw.d".
void field_of(const std::string& descriptor, int& w, int& d) {
  // These defaults stay in place when the descriptor does not match the pattern.
  w = 15, d = 5;
  std::sscanf(descriptor.c_str(), "F%d.%d", &w, &d);
}

std::string unwritable_point(const std::string& name, int i) {
  return "! The point " + std::to_string(i) + " holds no finite number: " + name + " is not written !";
}

}  // namespace

// Writes the selected pattern's points inside the export range, with Y multiplied by factor.
// SUBSTRACT changes the header, the sigmas and, in CMD mode, the name, but no difference is
// computed here: the selected pattern must already hold it. CMD mode takes the range from the
// state and shows no messages; otherwise the range dialog must be present and accepted.
std::string save_as_xy_file(curvidex_params& p, const Export_Values& v, Export_State& st, const Writer_Services& svc,
                            std::string_view mode, std::string_view keyword, float factor, const std::string& folder) {
  Plot_View_State_Type& s = p.state;
  const bool cmd = is_cmd(mode);
  const bool substract = trim_right(keyword) == "SUBSTRACT";
  const int cur = s.selection.selected_pattern;
  if (cur < 1 || cur > p.store.nombre_de_points.size()) return {};
  // Set afresh for each export, so a header switched off in an earlier dialog does not carry over
  // to CMD mode.
  st.xy_write_header = 1;
  std::string name;
  if (!cmd) {
    if (!svc.xy_range || !svc.xy_range(s.scan.export_x_min, s.scan.export_x_max, st.xy_write_header, st.xy_save_esds))
      return {};
    const Data_File_Features_Type& f = p.store.data_file_features(cur);
    // A pattern without a file path is named after its short name.
    if (trim_right(f.full_path).empty()) {
      name = trim_right(f.short_name) + ".XY";
    } else {
      s.dirs.data_dir = folder_part(f.full_path);
      name = xy_name(name_part(f.full_path));
    }
    name = export_path(folder, name);
  } else if (substract) {
    // Files a.dat and b.dat give a-b.xy.
    name = stem_of(name_part(p.store.data_file_features(1).full_path)) + "-" +
           stem_of(name_part(p.store.data_file_features(2).full_path)) + ".xy";
    name = export_path(folder, name);
  } else {
    // The input file's own folder is kept here, so the folder argument plays no part.
    name = xy_name(trim_right(s.files.input_file_name));
  }

  if (const std::string refused = refusal_over_input(p, name); !refused.empty()) {
    if (!cmd) tell(svc, "Curvidex message: ", refused);
    return {};
  }
  Export_File out(name);
  // A difference has sigmas only if patterns 1 and 2 both have them; the size test comes first so
  // that neither flag is read past the end.
  const bool sig1 = p.store.sigma.size() >= 2 && p.store.sigma(1) != 0 && p.store.sigma(2) != 0;
  const bool sig_cur = p.store.sigma.size() >= cur && p.store.sigma(cur) != 0;
  if (st.xy_write_header == 1) {
    if (substract) {
      out.put("! File 1 : " + trim_right(p.store.data_file_features(1).full_path));
      out.put("! File 2 : " + trim_right(p.store.data_file_features(2).full_path));
      out.put("! File_1 - file_2 data");
      if (factor > small_value) out.put("! REM : data (and sigmas) have been multiplied by " + fmt("(f10.4)", factor));
      out.put(sig1 ? "!     X         Y        sig_Y" : "!     X         Y");
    } else {
      const Data_File_Features_Type& f = p.store.data_file_features(cur);
      out.put("! Initial file:   " + trim_right(f.full_path));
      out.put("! Initial format: " + fmt("(i3)", f.format_code));
      if (s.x.two_theta_data) out.put("! WAVE (A): " + wave_fields(v));
      if (factor > small_value) out.put("! REM : data have been multiplied by " + fmt("(f10.4)", factor));
      out.put("! X_data : " + padded(s.legends.x_legend, 256));
      out.put("! Y_data : " + padded(s.legends.y_legend, 256));
      out.put(sig_cur && st.xy_save_esds ? "!     X         Y        sig_Y" : "!     X         Y");
    }
    out.put("!" + std::string(80, '-'));
  }
  // Counts the points inside the range, which can be fewer than the pattern holds; the closing
  // message reports it.
  st.NPTS = 0;
  // The sigma of a difference of patterns 1 and 2 belongs to the difference
  // only: a plain export keeps the pattern's own sigma.
  const bool difference_sigma = substract && s.x.tof_data && sig1;
  int yw = 15, yd = 5;
  // The column format follows the factor, not the data: factor 1 gives F18.8 and factor 100 gives
  // F16.6. It serves the lines with a difference sigma.
  field_of(get_yformat(factor), yw, yd);
  const int n = p.store.nombre_de_points(cur);
  for (int i = 1; i <= n; ++i) {
    const float x = p.store.X(i, cur);
    // Both limits are included. An X that is not a number fails both comparisons, so it is not
    // skipped here and is caught by the finite check below.
    if (x < s.scan.export_x_min || x > s.scan.export_x_max) continue;
    ++st.NPTS;
    const float y = p.store.Y(i, cur) * factor;
    std::string line;
    bool finite = std::isfinite(x) && std::isfinite(y);
    if (difference_sigma) {
      const float s1 = sigma_of(p, i, 1), s2 = sigma_of(p, i, 2);
      // Independent errors add in quadrature, then scale with the data: sigmas 3 and 4 with factor
      // 2 give 5 x 2 = 10.
      const float sd = std::sqrt(s1 * s1 + s2 * s2) * factor;
      finite = finite && std::isfinite(sd);
      line = " " + fixed_field(x, 15, 5) + fixed_field(y, yw, yd) + fixed_field(sd, yw, yd);
    } else if (sig_cur && st.xy_save_esds) {
      const float sd = sigma_of(p, i, cur) * factor;
      finite = finite && std::isfinite(sd);
      line = " " + fixed_field(x, 10, 4) + fixed_field(y, 15, 5) + fixed_field(sd, 15, 5);
    } else {
      line = " " + fixed_field(x, 10, 4) + fixed_field(y, 15, 5);
    }
    // One bad point abandons the whole file; since close has not run, an existing file of that
    // name keeps its content.
    if (!finite) {
      p.state.command.write_failure = unwritable_point(name, i);
      if (!cmd) tell(svc, "Curvidex message: ", p.state.command.write_failure);
      return {};
    }
    out.put(line);
  }
  if (!out.close()) {
    // A command file says it on the standard error (the run ends there).
    const std::string text = write_failure(p, name, out.reason);
    if (!cmd) tell(svc, "Curvidex message: ", text);
    return {};
  }
  if (!cmd)
    tell(svc, "Curvidex message: ",
         " The " + name + " has been created: it contains " + fmt("(i5)", st.NPTS) + " points");
  return name;
}

// Saves all points of pattern pat, with no range limit, under a name chosen in the save dialog.
// Without a dialog, or with a blank answer, it returns an empty string and writes nothing.
std::string save_as_sup_file(curvidex_params& p, const Export_Values& v, Export_State&, const Writer_Services& svc,
                             int pat) {
  Plot_View_State_Type& s = p.state;
  if (pat < 1 || pat > p.store.nombre_de_points.size() || !svc.save_dialog) return {};
  std::string name = svc.save_dialog("Select a file name to save the data:", "Save data in a file (XY format)", "*.*",
                                     s.dirs.data_dir, s.files.sup_file_name);
  if (trim_right(name).empty()) return {};
  name = trim_right(name);
  test_extension(name, ".XY");
  s.files.sup_file_name = name;
  std::string short_name, dir;
  get_name_directory(name, short_name, dir);
  // Must come before the header is built, which prints this directory.
  if (!dir.empty()) s.dirs.data_dir = dir;
  if (const std::string refused = refusal_over_input(p, name); !refused.empty()) {
    tell(svc, "Curvidex message: ", refused);
    return {};
  }
  Export_File out(name);
  out.put("! " + trim_right(v.calculation_comment));
  out.put("!");
  out.put("! Saved as Sup. File in Curvidex");
  out.put("! Saved in Directory: " + trim_right(s.dirs.data_dir));
  out.put("! File: " + short_name);
  out.put("!" + std::string(80, '-'));
  // Without sigmas sd stays 0, so it passes the finite check and the third column is left out.
  const bool with_sigma = p.store.sigma.size() >= pat && p.store.sigma(pat) != 0 && p.store.sigY.extent(2) > 1;
  for (int i = 1; i <= p.store.nombre_de_points(pat); ++i) {
    const float x = p.store.X(i, pat), y = p.store.Y(i, pat), sd = with_sigma ? sigma_of(p, i, pat) : 0.0f;
    std::string line = std::string(10, ' ') + "  " + fixed_field(x, 15, 5) + "  " + fixed_field(y, 15, 5);
    if (with_sigma) line += "  " + fixed_field(sd, 15, 5);
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(sd)) {
      tell(svc, "Curvidex message:", unwritable_point(name, i));
      return {};
    }
    out.put(line);
  }
  if (!out.close()) {
    tell(svc, "Curvidex message:", write_failure(p, name, out.reason));
    return {};
  }
  if (svc.logging && svc.log) {
    svc.log("> Save data in \"" + short_name + "\" file");
    svc.log(std::string(10, ' ') + trim_right(v.calculation_comment));
  }
  tell(svc, "Curvidex message:", "The " + short_name + " has been created");
  return name;
}

// Resamples the selected pattern on an even X grid through a cubic spline and writes rounded
// counts, ten to a line. The order matters: range and step are settled first, then the point
// count, then the end of the range is moved onto the grid, and the header line is written from
// those final values.
std::string save_as_instrm_0_file(curvidex_params& p, const Export_Values& v, Export_State& st,
                                  const Writer_Services& svc, std::string_view mode, const std::string& folder) {
  Plot_View_State_Type& s = p.state;
  const bool cmd = is_cmd(mode);
  const int cur = s.selection.selected_pattern;
  const int last = s.selection.nb_patterns;
  // Two patterns are in play: cur supplies the points, while last supplies the raw-sigma flag and
  // the format label in the header.
  if (cur < 1 || cur > p.store.nombre_de_points.size() || last < 1 || last > p.store.raw_sigma.size()) return {};
  const Data_File_Features_Type& f = p.store.data_file_features(cur);
  const bool counted = f.format_code == 3 || f.format_code == 7;  // INSTRM=1, INSTRM=6
  const bool raw = p.store.raw_sigma(last) != 0;
  const int n = p.store.nombre_de_points(cur);
  if (!cmd && raw) {
    tell(svc, "Curvidex message: ",
         counted ? " !! Data will be multiplied by the mean number of detector for each counting: sigmas will not be "
                   "rigourously right !!"
                 : " !! Warning: Sigmas will not be rigourously right !!");
  }
  std::string name;
  if (cmd) {
    // The step spreads the pattern's range over n - 11 intervals.
    if (n <= 11) {
      tell(svc, "Curvidex message: ", "! INSTRM=0 export: " + std::to_string(n) + " points, 12 at least are needed !");
      return {};
    }
    const std::string file = trim_right(s.files.input_file_name);
    name = stem_of(file) + "_INSTRM0.dat";
    // CMD mode has no dialog to ask, so the header is always written there.
    st.instrm0_write_header = 1;
    s.scan.export_x_min = p.store.X(1, cur);
    s.scan.export_x_max = p.store.X(n, cur);
    // With 111 points from 10 to 60 the step is 50 / 100 = 0.5, which leads to 101 grid points;
    // the 12-point minimum still gives one interval.
    s.scan.export_x_step = (s.scan.export_x_max - s.scan.export_x_min) / float(n - 11);
  } else {
    if (!svc.instrm0_range ||
        !svc.instrm0_range(s.scan.export_x_min, s.scan.export_x_step, s.scan.export_x_max, st.instrm0_write_header))
      return {};
    name = trim_right(f.full_path).empty() ? trim_right(f.short_name) + "_INSTRM0.dat"
                                           : stem_of(name_part(f.full_path)) + "_INSTRM0.dat";
    name = export_path(folder, name);
  }
  // A step of 0 would divide the range by nothing, a pattern of one point
  // gives no spline, and a count beyond an int no grid.
  const float step = s.scan.export_x_step;
  // One is added for the first point and one half for rounding: 10 to 20.1 in steps of 0.5 gives
  // 20.2 + 1.5 = 21.7, hence 21 points. The limits must be tested before the conversion to int,
  // which is undefined for a value that does not fit.
  const double span = (double(s.scan.export_x_max) - s.scan.export_x_min) / step + 1.5;
  if (step == 0.0f || !std::isfinite(step) || n < 2 || !std::isfinite(span) || span >= 2147483647.0 ||
      span <= -2147483647.0) {
    tell(svc, "Curvidex message: ", "! INSTRM=0 export: the step must not be 0 and the pattern must hold 2 points !");
    return {};
  }
  st.NPTS = int(span);
  // Puts the end on the last grid point, 20.0 in the same example, so the range line agrees with
  // the counts that follow.
  s.scan.export_x_max = s.scan.export_x_min + step * float(st.NPTS - 1);

  if (const std::string refused = refusal_over_input(p, name); !refused.empty()) {
    if (!cmd) tell(svc, "Curvidex message:", refused);
    return {};
  }
  Export_File out(name);
  if (st.instrm0_write_header) {
    out.put("! INSTRM_0 file created by Curvidex:");
    out.put("!  Initial file:   " + trim_right(s.dirs.data_dir) + trim_right(v.dialog_short_name));
    // The code is checked against the table before the lookup; one outside it gives a blank label.
    const int code = p.store.data_file_features(last).format_code;
    const std::string label = code >= 1 && code <= p.store.curvidex_data_file.size()
                                  ? p.store.curvidex_data_file(code).label
                                  : std::string();
    out.put("!  Initial format: " + padded(label, 256));
    if (s.x.two_theta_data) out.put("!  WAVE (A):          " + wave_fields(v));
    out.put("! ");
    if (counted) {
      out.put("!   Initial data have been multiplied by the mean number of detector");
      out.put("!   for each counting: sigmas will not be rigourously right !!");
    } else if (raw) {
      out.put("! !! Warning: Sigmas will not be rigourously right !!");
    }
    out.put("! ");
  } else {
    for (int i = 0; i < 4; ++i) out.put("");
  }
  // The order on this line is start, step, end, then the title.
  out.put(fmt("(3(1x,f14.6),2x,a)", s.scan.export_x_min, step, s.scan.export_x_max, trim_right(v.data_title)));
  // The cell-count factor of the INSTRM=1 and INSTRM=6 readers belongs to
  // their patterns only.
  const float scale = counted ? v.mean_cell_count : 1.0f;
  // The spline runs over increasing X: a pattern whose X runs downwards is
  // taken in reverse (the same curve).
  korv::Array1<float> x(n), y(n), y2(n);
  const bool down = p.store.X(n, cur) < p.store.X(1, cur);
  for (int i = 1; i <= n; ++i) {
    // With n = 5 and falling X, i = 1 takes point 5 and i = 5 takes point 1.
    const int j = down ? n + 1 - i : i;
    x(i) = p.store.X(j, cur);
    y(i) = scale * p.store.Y(j, cur);
  }
  // The slopes of the first and last point pairs fix the ends of the spline, so it leaves the data
  // in their direction. This needs at least two points, which was checked above.
  const float yp1 = (y(2) - y(1)) / (x(2) - x(1));
  const float ypn = (y(n) - y(n - 1)) / (x(n) - x(n - 1));
  korv::spline(x, y, n, yp1, ypn, y2);
  std::string line;
  for (int k = 0; k < st.NPTS; ++k) {
    float value = 0.0f;
    // X is worked out from the start each time instead of by repeated addition, so rounding errors
    // do not build up along the grid.
    korv::splint(x, y, y2, n, s.scan.export_x_min + float(k) * step, value);
    // The counts are written in I8: -9999999 to 99999999.
    const float count = std::floor(value + 0.5f);
    // Written as a negation so that a value that is not a number, for which both comparisons are
    // false, is stopped here before the conversion to int.
    if (!(count >= -9999999.0f && count <= 99999999.0f)) {
      p.state.command.write_failure = "! INSTRM=0 export: the count at point " + std::to_string(k + 1) +
                                      " does not fit its 8-digit field: " + name + " is not written !";
      tell(svc, "Curvidex message: ", p.state.command.write_failure);
      return {};
    }
    line += fmt("(i8)", static_cast<int>(count));
    // The second condition flushes a short last line: 23 points make lines of 10, 10 and 3.
    if ((k + 1) % 10 == 0 || k + 1 == st.NPTS) {
      out.put(line);
      line.clear();
    }
  }
  if (!out.close()) {
    const std::string text = write_failure(p, name, out.reason);
    if (!cmd) tell(svc, "Curvidex message:", text);
    return {};
  }
  if (!cmd)
    tell(svc, "Curvidex message:",
         " The " + name + " has been created: it contains " + fmt("(i5)", st.NPTS) + " points");
  return name;
}

// Writes one file per pattern and then a list of their names, which is the file returned. The
// names are all checked before the first write, so a clash with an input file leaves nothing half
// done.
std::string save_as_single_scans(curvidex_params& p, const Export_Values& v, const Writer_Services& svc,
                                 const std::string& folder) {
  const Plot_View_State_Type& s = p.state;
  const int scans = s.selection.nb_patterns;
  if (scans < 1) return {};
  const std::string base = stem_of(name_part(p.store.data_file_features(1).full_path));
  const std::string buffer_name = export_path(folder, base + "_scans.buf");
  // Numbers are padded to the width of the scan count, so 12 scans run from _s01 to _s12 and sort
  // in scan order.
  const int digits = int(std::to_string(scans).size());
  auto scan_file = [&](int i) {
    std::string number = std::to_string(i);
    number.insert(0, std::size_t(digits) - number.size(), '0');
    return base + "_s" + number + ".dat";
  };
  // Index 0 stands for the list file, the rest for the scans.
  for (int i = 0; i <= scans; ++i)
    if (const std::string refused = refusal_over_input(p, i == 0 ? buffer_name : export_path(folder, scan_file(i)));
        !refused.empty()) {
      tell(svc, "Curvidex message:", refused);
      return {};
    }
  Export_File buffer(buffer_name);
  std::string failed, why;  // the first file that could not be written
  for (int i = 1; i <= scans; ++i) {
    const std::string scan_name = scan_file(i);
    Export_File out(export_path(folder, scan_name));
    out.put("! File created by Curvidex ");
    out.put("! INITIAL .UXD FILE: " + trim_right(s.files.raw_file_name));
    out.put("! SCAN #:            " + fmt("(i4)", i));
    out.put("! PRAVELIN format:   INSTRM_10 (X,Y,sig)");
    out.put("! DATE:              ");
    out.put("! SAMPLE:            " + trim_right(v.data_title));
    out.put("! DIFFRACTOMETER:    ");
    out.put("! WAVE (A):          " + wave_fields(v));
    // A missing temperature becomes 0, and a value up to 0.01 counts as none both in the scan's
    // header and in the list.
    const float t = p.store.Temperature.size() >= i ? p.store.Temperature(i) : 0.0f;
    if (t > 0.01f) out.put("! TEMPERATURE        " + fmt("(f7.2)", t));
    out.put("! NUMBER OF DATA:    " + fmt("(i6)", p.store.nombre_de_points(i)));
    out.put("! ");
    for (int j = 1; j <= p.store.nombre_de_points(i); ++j) {
      const float y = p.store.Y(j, i);
      // The sigma is the counting estimate, the square root of Y: 100 gives 10. The absolute value
      // keeps a negative Y from giving a result that is not a number.
      out.put(" " + fixed_field(p.store.X(j, i), 15, 5) + fixed_field(y, 15, 5) + fixed_field(std::sqrt(std::fabs(y)), 15, 5));
    }
    // A failure does not stop the loop: later scans are still written, and the first file that
    // failed is the one reported.
    if (!out.close() && failed.empty()) failed = out.path, why = out.reason;
    // Entries carry no folder, because the list sits in the same folder as the scans.
    buffer.put(t <= 0.01f ? scan_name : scan_name + "     " + fmt("(f7.2)", t));
  }
  // The list only of scans that were all written.
  if (failed.empty() && !buffer.close()) failed = buffer_name, why = buffer.reason;
  if (!failed.empty()) {
    tell(svc, "Curvidex message:", write_failure(p, failed, why));
    return {};
  }
  tell(svc, "Curvidex message:",
       fmt("(i4)", scans) + " individual scan files have been created (INSTRM10 format).");
  return buffer_name;
}

}  // namespace curvidex_classic
