/*
 * Writes several patterns into one text file in two layouts. save_as_multi_file puts point j of
 * every chosen pattern on row j, each with its own X column if wanted; save_as_xyy_file has a
 * single X column and gives every point a row of its own. Both first ask which columns to write,
 * then get a name through chosen_file, refuse the file of a loaded pattern, and only then open the
 * output. Success is announced after close has succeeded, and an empty string is returned whenever
 * nothing was written. The chosen name stays in Export_State and its folder in data_dir for the
 * next export.
 */
#include "curvidex_multicolumn.h"
#include "curvidex_format.h"

#include <algorithm>
#include <cmath>

#include "curvidex_macros.h"
#include "curvidex_writer_lines.h"
#include "korv_io_format.h"
#include "korv_file_names.h"

namespace curvidex_classic {


namespace {

// Cutting to w first keeps w - t.size() from wrapping below zero. "X_1" in 15 gives twelve blanks
// and the name.
std::string right_aligned(std::string_view s, std::size_t w) {
  const std::string t(s.substr(0, std::min(s.size(), w)));
  return std::string(w - t.size(), ' ') + t;
}

// A name in a field of 15: longer than 14 it is cut to 14 after one blank.
std::string field15(const std::string& name) {
  return name.size() > 14 ? " " + name.substr(0, 14) : right_aligned(name, 15);
}

// i counts from 1 and is not checked here; the callers stay within their pattern count.
std::string pattern_name(const curvidex_params& p, int i) {
  return trim_right(p.store.data_file_features(i).short_name);
}

// The header lines of a file of one plotted pattern.
void write_header(Export_File& out, const curvidex_params& p, const Export_Values& v, bool lower) {
  const Plot_View_State_Type& s = p.state;
  // The source lines describe a single file, so with several on screen the column titles follow
  // the first line directly. Results of a sequential run replace the whole header, and their blank
  // entries are left out.
  if (s.selection.nb_files_on_screen != 1) return;
  if (v.seq_results_loaded) {
    out.put("! Results of sequential run of Pravelin:");
    auto put = [&](const char* label, const std::string& value) {
      if (!trim_right(value).empty()) out.put(label + trim_right(value));
    };
    put("! Initial PCR file:     ", v.seq_pcr_file);
    put("! Data code:            ", v.seq_data_code);
    put("! First data file:      ", v.seq_first_file);
    put("! Last data file:       ", v.seq_last_file);
    if (v.seq_file_count != 0) out.put("! Number of data files: " + fmt("(i4)", v.seq_file_count));
    put("! X legend:             ", s.legends.x_legend);
    return;
  }
  const int cur = s.selection.selected_pattern;
  // Stands in when no valid pattern is selected: the lines are still written, from a default
  // entry, and the store is not read out of bounds.
  const Data_File_Features_Type none;
  const Data_File_Features_Type& f =
      cur >= 1 && cur <= p.store.data_file_features.size() ? p.store.data_file_features(cur) : none;
  out.put((lower ? "! initial file:   " : "! Initial file:   ") + trim_right(f.full_path));
  out.put((lower ? "! initial format: " : "! Initial format: ") + fmt("(i3)", f.format_code));
  if (s.x.two_theta_data) out.put("! WAVE (A): " + fmt("(3(2x,f10.5))", v.lambda1, v.lambda2, v.lambda_ratio));
  out.put("! X_data : " + padded(s.legends.x_legend, 256));
  out.put("! Y_data : " + padded(s.legends.y_legend, 256));
  out.put("!" + std::string(80, '-'));
}

// The opening both exports share: the default name and the save dialog.
std::string chosen_file(curvidex_params& p, const Writer_Services& svc, std::string& remembered, const char* ext,
                        const char* label, const char* pattern) {
  // A default is built only while no name is remembered, so a later export proposes the last
  // choice again. For /data/run/quartz.dat the dialog opens in /data/run/ with quartz.xyn.
  // remembered refers to the field in Export_State, so the default stays there even if the dialog
  // is cancelled. A missing dialog callback counts as a cancel.
  Plot_View_State_Type& s = p.state;
  if (trim_right(remembered).empty()) {
    const int cur = s.selection.selected_pattern;
    const std::string full =
        cur >= 1 && cur <= p.store.data_file_features.size() ? trim_right(p.store.data_file_features(cur).full_path)
                                                              : std::string();
    if (!folder_part(full).empty()) s.dirs.data_dir = folder_part(full);
    const std::string file = name_part(full);
    const std::string base = korv::has_extension(file) ? std::string(korv::without_extension(file)) : std::string();
    remembered = base + ext;
  }
  if (!svc.save_dialog) return {};
  return trim_right(svc.save_dialog("Select a file name to save the data:", label, pattern, s.dirs.data_dir, remembered));
}

void ending(const Writer_Services& svc, const Export_Values& v, const std::string& short_name) {
  if (svc.box) svc.box("Curvidex message:", " The multicolumns " + short_name + " file has been created");
  if (svc.logging && svc.log) {
    svc.log("> Save data in " + short_name);
    svc.log(std::string(10, ' ') + trim_right(v.calculation_comment));
  }
}

}  // namespace

std::string save_as_multi_file(curvidex_params& p, const Export_Values& v, Export_State& st,
                               const Writer_Services& svc) {
  Plot_View_State_Type& s = p.state;
  // calc_pattern adds to the loaded patterns, and the sum is held to the columns the store really
  // has.
  const int n = std::min(s.selection.nb_patterns + s.selection.calc_pattern, p.store.nombre_de_points.size());
  if (n < 1) return {};
  // Slot 0 is unused so that the index is the pattern number. The callback may hand back vectors
  // of another size; the resize below makes n a valid index again, with added entries at 0, not
  // chosen.
  std::vector<int> save_X_colonne(std::size_t(n) + 1, 0), save_Y_colonne(std::size_t(n) + 1, 0);
  if (!svc.columns || !svc.columns(n, save_X_colonne, save_Y_colonne)) return {};
  save_X_colonne.resize(std::size_t(n) + 1, 0);
  save_Y_colonne.resize(std::size_t(n) + 1, 0);
  std::string name = chosen_file(p, svc, st.xyn_file_name, ".xyn", "Multicolumns files", "*.XYN");
  if (name.empty()) return {};
  st.xyn_file_name = name;
  std::string short_name, dir;
  get_name_directory(name, short_name, dir);
  if (!dir.empty()) s.dirs.data_dir = dir;
  test_extension(name, ".XYN");
  // Checked after the extension is settled, so the name compared is the one that would be created,
  // and before Export_File opens anything.
  if (const std::string refused = refusal_over_input(p, name); !refused.empty()) {
    if (svc.box) svc.box("Curvidex message:", refused);
    return {};
  }
  Export_File out(name);
  out.put("! XYN file created by Curvidex");
  write_header(out, p, v, false);
  const bool bars = s.selection.error_bars;
  std::string title = "!";
  int longest = 0;
  // Data columns are 16 wide, a blank and F15.5. The "!" takes the place of the first blank, hence
  // 15 for an X title that opens the line and 16 for the rest. longest covers unchosen patterns as
  // well; the rows they add hold no value and are dropped below.
  for (int i = 1; i <= n; ++i) {
    longest = std::max(longest, p.store.nombre_de_points(i));
    if (save_X_colonne[std::size_t(i)]) title += right_aligned("X_" + std::to_string(i), title.size() == 1 ? 15 : 16);
    if (save_Y_colonne[std::size_t(i)]) {
      const std::string nm = pattern_name(p, i);
      title += right_aligned(nm.substr(0, std::min<std::size_t>(15, nm.size())), 16);
      if (bars) title += right_aligned("sig(" + nm.substr(0, std::min<std::size_t>(10, nm.size())) + ")", 16);
    }
  }
  out.put(trim_right(title));
  // The axis may be plotted reversed, so the limits are sorted first. The test on Y is strict: a
  // point lying on a limit gets a placeholder. X is written whatever the range.
  const float left = std::min(v.plot_x_left, v.plot_x_right), right = std::max(v.plot_x_left, v.plot_x_right);
  std::string row;
  for (int j = 1; j <= longest; ++j) {
    row.clear();
    // Tells a row with at least one number from one made of placeholders only, which is not
    // written.
    bool value = false;
    for (int i = 1; i <= n; ++i) {
      const bool has = j <= p.store.nombre_de_points(i);
      if (save_X_colonne[std::size_t(i)]) {
        if (has) {
          row += fmt("(1x,f15.5)", p.store.X(j, i));
          value = true;
        } else {
          row += xyn_placeholder;
        }
      }
      if (save_Y_colonne[std::size_t(i)]) {
        // Outside the plotted range the pattern's columns hold placeholders,
        // so that the later columns stay in place.
        const bool inside = has && p.store.X(j, i) > left && p.store.X(j, i) < right;
        if (inside) {
          row += fmt("(1x,f15.5)", p.store.Y(j, i));
          if (bars) row += fmt("(1x,f15.5)", sigma_of(p, j, i));
          value = true;
        } else {
          row += xyn_placeholder;
          if (bars) row += xyn_placeholder;
        }
      }
    }
    if (value) out.put(trim_right(row));
  }
  // Success is known only once close has returned, so a failure here must end the export before
  // anything is announced.
  if (!out.close()) {
    if (svc.box) svc.box("Curvidex message:", write_failure(p, name, out.reason));
    return {};
  }
  ending(svc, v, short_name);
  return name;
}

std::string save_as_xyy_file(curvidex_params& p, const Export_Values& v, Export_State& st, const Writer_Services& svc) {
  Plot_View_State_Type& s = p.state;
  // n is the number of columns offered to the callback, loaded the number that can be written;
  // chosen keeps the ticked ones in pattern order.
  const int loaded = std::min(s.selection.nb_patterns, p.store.nombre_de_points.size());
  const int n = std::min(s.selection.nb_patterns + s.selection.calc_pattern, p.store.nombre_de_points.size());
  if (n < 1) return {};
  std::vector<int> save_Y_colonne(std::size_t(n) + 1, 0);
  if (!svc.y_columns || !svc.y_columns(n, save_Y_colonne)) return {};
  save_Y_colonne.resize(std::size_t(n) + 1, 0);
  std::vector<int> chosen;
  for (int i = 1; i <= loaded; ++i)
    if (save_Y_colonne[std::size_t(i)]) chosen.push_back(i);
  const bool bars = s.selection.error_bars;
  const float left = std::min(v.plot_x_left, v.plot_x_right), right = std::max(v.plot_x_left, v.plot_x_right);
  std::string name = chosen_file(p, svc, st.xyy_file_name, ".xyy", "XYY files", "*.XYY");
  if (name.empty()) return {};
  // Settled before the name is remembered and split, so the dialog default, the message and the
  // file agree.
  test_extension(name, ".XYY");
  st.xyy_file_name = name;
  std::string short_name, dir;
  get_name_directory(name, short_name, dir);
  if (!dir.empty()) s.dirs.data_dir = dir;
  if (const std::string refused = refusal_over_input(p, name); !refused.empty()) {
    if (svc.box) svc.box("Curvidex message:", refused);
    return {};
  }
  Export_File out(name);
  out.put("! XYY file created by Curvidex");
  write_header(out, p, v, true);
  std::string title = "!" + field15(trim_right(s.legends.x_legend));
  for (int i : chosen) {
    const std::string nm = pattern_name(p, i);
    title += "\t" + field15(nm);
    if (bars) title += "\t" + right_aligned("sig(" + nm.substr(0, std::min<std::size_t>(9, nm.size())) + ")", 15);
  }
  out.put(title);
  const std::string blank15(15, ' ');
  std::string row;
  // Rows are grouped by pattern and not merged by X, so X starts again with each one. With two
  // patterns and error bars, a row of the second holds X, two blank fields, Y and sigma. Every row
  // has the same number of tabs, which keeps the columns in place for a reader that splits on
  // them.
  for (std::size_t c = 0; c < chosen.size(); ++c) {
    const int i = chosen[c];
    for (int j = 1; j <= p.store.nombre_de_points(i); ++j) {
      const float x = p.store.X(j, i);
      // Both limits belong to the range here: with limits 10 and 20, a point at exactly 10 is
      // written.
      if (x < left || x > right) continue;
      // A value wider than its field is written whole: the file is read back.
      row = " " + fixed_field(x, 15, 5);
      for (std::size_t c2 = 0; c2 < chosen.size(); ++c2) {
        if (c2 == c) {
          row += "\t" + fixed_field(p.store.Y(j, i), 15, 5);
          if (bars) row += "\t" + fixed_field(sigma_of(p, j, i), 15, 5);
        } else {
          row += "\t" + blank15;
          if (bars) row += "\t" + blank15;
        }
      }
      out.put(row);
    }
  }
  if (!out.close()) {
    if (svc.box) svc.box("Curvidex message:", write_failure(p, name, out.reason));
    return {};
  }
  ending(svc, v, short_name);
  return name;
}

}  // namespace curvidex_classic
