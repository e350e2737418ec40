// Tab-separated multicolumn files (.xyy): a line of column names (X first,
// "sig(" naming a column of deviations of the column before it), then data
// lines; the first filled column after X is a line's pattern, and each run of
// lines of one pattern column is one pattern.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "curvidex_readers.h"
#include "curvidex_readers_internal.h"
#include "korv_io_format.h"

namespace curvidex_classic {

using namespace readers_internal;

namespace {

constexpr size_t field_width = 16;

// The t + 1 fields of a data line: the texts before its first t tabs, and
// the text after its last tab as field t + 1 (fields between them blank
// when the line has fewer tabs), each cut to 16 characters.
void split_fields(std::string_view line, int t, std::vector<std::string_view>& fields) {
  fields.assign(static_cast<size_t>(t) + 1, std::string_view());
  size_t b = 0;
  int u = 0;
  for (; u < t; ++u) {
    const size_t e = line.find('\t', b);
    if (e == std::string_view::npos) break;
    fields[static_cast<size_t>(u)] = line.substr(b, std::min(e - b, field_width));
    b = e + 1;
  }
  const size_t last_tab = line.rfind('\t');
  const std::string_view rest = last_tab == std::string_view::npos ? std::string_view() : line.substr(last_tab + 1);
  if (t >= 1 && last_tab != std::string_view::npos) fields[static_cast<size_t>(t)] = rest.substr(0, field_width);
  if (u == 0 && last_tab == std::string_view::npos) fields[0] = line.substr(0, field_width);
}

// The pattern column of a line (1-based field number), 0 when none is filled.
int pattern_column(const std::vector<std::string_view>& fields) {
  if (fields.size() == 2) return blank(fields[1]) ? 0 : 2;
  for (size_t k = 1; k < fields.size(); ++k)
    if (!blank(fields[k])) return static_cast<int>(k) + 1;
  return 0;
}

bool read_field(std::string_view text, float& v) {
  double d = 0.0;
  if (korv::io::read_list_real(trimmed(left_trimmed(text)), d) != 0 || !std::isfinite(d)) return false;
  v = static_cast<float>(d);
  return true;
}

}  // namespace

void get_tab_nb(std::string_view line, int& n) { n = static_cast<int>(std::count(line.begin(), line.end(), '\t')); }

void lecture_fichier_xyy(curvidex_params& p, Plot_Settings_Type& s, const Reader_Callbacks& cb) {
  Reader_State& r = p.readers;
  Command_State& c = p.state.command;
  const std::string name(trimmed(left_trimmed(p.state.files.current_file_name)));
  if (!open_data_unit(p, name)) {
    report(p, cb, "Curvidex message: ", " ERROR OPENING THE " + name + " FILE !", "");
    c.read_ok = false;
    return;
  }
  const Unit_Lines lines{r};

  // The column names.
  size_t head = 0;
  while (head < lines.size() && lines[head].find('\t') == std::string_view::npos) ++head;
  if (head >= lines.size()) {
    report(p, cb, "Curvidex message: ", "! " + name + ": no line of tab-separated column names !", "");
    close_data_unit(p);
    c.read_ok = false;
    return;
  }
  std::string_view name_line = left_trimmed(lines[head]);
  if (!name_line.empty() && name_line[0] == '!') name_line.remove_prefix(1);
  int t = 0;
  get_tab_nb(name_line, t);
  std::vector<std::string> names;
  std::vector<bool> deviation;
  {
    size_t b = 0;
    for (int k = 0; k <= t; ++k) {
      const size_t e = name_line.find('\t', b);
      std::string_view n = name_line.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b);
      n = trimmed(left_trimmed(n.substr(0, field_width)));  // cut, then left-adjusted
      names.emplace_back(n);
      deviation.push_back(lowered(n.substr(0, 4)) == "sig(");
      b = e == std::string_view::npos ? name_line.size() : e + 1;
    }
  }
  const bool any_deviation = std::find(deviation.begin(), deviation.end(), true) != deviation.end();

  // The patterns' number and lengths first: the store is made for them.
  std::vector<std::string_view> fields;
  int patterns = 0, longest = 0, run = 0, previous = 0;
  for (size_t i = head + 1; i < lines.size(); ++i) {
    split_fields(lines[i], t, fields);
    const int k = pattern_column(fields);
    if (k == 0) continue;
    if (k != previous) ++patterns, run = 0;
    previous = k;
    longest = std::max(longest, ++run);
  }
  // Room for every pattern of the file and at least 1000 patterns, each as
  // long as the file's longest.
  const int points = std::max(1000, longest);
  const int room = std::max(patterns, 1000);

  // The store made anew; the file, folders and command state kept.
  const Command_State command = p.state.command;
  const File_Names files = p.state.files;
  const std::string data_dir = p.state.dirs.data_dir;
  const bool command_line = p.readers.command_line_load;
  p.readers = Reader_State{};
  p.readers.command_line_load = command_line;
  const bool made = enlarge_store(p, s, cb, room, points);
  p.state.command = command;
  p.state.files = files;
  p.state.dirs.data_dir = data_dir;
  if (!made) {
    p.state.command.read_ok = false;
    return;
  }
  if (!open_data_unit(p, name)) {
    report(p, cb, "Curvidex message: ", " ERROR OPENING THE " + name + " FILE !", "");
    p.state.command.read_ok = false;
    return;
  }
  s.sigma_arrays = true;
  Pattern_Store_Type& st = p.store;
  st.sigY = Array2<float>(p.dims.MaxPoints, p.dims.Max_Patterns, 0.0f);
  st.sigma = Array1<int>(p.dims.Max_Patterns, 0);
  st.raw_sigma = Array1<int>(p.dims.Max_Patterns, 0);
  r.sigmas_in_place = true;

  // The data.
  Selection_State& sel = p.state.selection;
  int q = 0, n = 0;
  previous = 0;
  const Unit_Lines data{p.readers};
  for (size_t i = head + 1; i < data.size(); ++i) {
    split_fields(data[i], t, fields);
    const int k = pattern_column(fields);
    if (k == 0) continue;
    float x = 0.0f, y = 0.0f;
    if (!read_field(fields[0], x) || !read_field(fields[static_cast<size_t>(k) - 1], y)) {
      report(p, cb, "Curvidex message: ",
             "! " + name + ": line " + std::to_string(i + 1) + " is not read, the data end there !", "");
      break;
    }
    if (k != previous) {
      if (q > 0) st.nombre_de_points(q) = n;
      ++q, n = 0;
      Data_File_Features_Type& f = st.data_file_features(q);
      f.short_name = names[static_cast<size_t>(k) - 1];
      f.full_path = name;
      f.format_code = -2;
      st.trace_pattern(q) = 1;
    }
    previous = k;
    ++n;
    st.X(n, q) = x;
    st.Y(n, q) = y;
    float sig = counting_sigma(y);
    if (static_cast<size_t>(k) < fields.size() && deviation[static_cast<size_t>(k)]) {
      float d = 0.0f;
      if (read_field(fields[static_cast<size_t>(k)], d)) sig = d;
      st.sigma(q) = st.raw_sigma(q) = 1;
    }
    st.sigY(n, q) = sig;
  }
  if (q > 0) st.nombre_de_points(q) = n;
  close_data_unit(p);
  sel.nb_patterns = sel.nb_files_on_screen = q;
  sel.selected_pattern = q > 0 ? 1 : 0;
  p.state.legends.x_legend = names[0];
  p.readers.x_legend_user = true;
  if (any_deviation) sel.error_bars = true;
  p.state.kind.xyy_file_loaded = true;
  p.state.kind.raw_powder_data = false;
  c.read_ok = true;
}

}  // namespace curvidex_classic
