/*
 * Reads powder profiles from a CIF file held as lines in one shared Cif_Profile_File: the profile
 * loop fills curves 1 to 3, the reflection loop curve 4 and its labels.
 * lecture_fichier_cif_profile_nb_pattern has to run first, as it loads the lines, counts the
 * patterns and sets the start position. Each lecture_fichier_cif_profile then goes on from f.at
 * and stops after one pattern, so repeated calls walk through a file of several. The loop readers
 * move f.at behind their rows; on an error they show a box, clear read_ok and return false. For
 * time-of-flight data the d values wait in tempo_X until the passage functions swap them in.
 */
#include "curvidex_cif_profiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "curvidex_results_internal.h"

namespace curvidex_classic {

using namespace results_detail;

namespace {

constexpr const char* Cif_Title = "Curvidex message: CIF file";

// The items of a line separated by blanks or tabs.
std::vector<std::string> items(std::string_view s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
    // Trailing blanks leave j equal to i, so no empty item is added: " a  b " gives "a" and "b".
    if (j > i) out.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

std::string first_word(const std::string& line) {
  const std::vector<std::string> w = items(line);
  return w.empty() ? std::string() : w[0];
}

// The text after the line's first word, left-adjusted.
std::string after_first_word(const std::string& line) {
  // Empty when the tag stands alone on its line; the callers then look for the value on the next
  // line.
  const std::string t = trim(line);
  const size_t end = t.find_first_of(" \t");
  return end == std::string::npos ? std::string() : trim(t.substr(end));
}

// A CIF number: the text before a standard uncertainty in parentheses.
bool cif_number(const std::string& text, double& v) {
  // For example "12.345(6)" is read as 12.345.
  const size_t open = text.find('(');
  return real_of(open == std::string::npos ? text : text.substr(0, open), v);
}

// A name of the next CIF item: the end of a loop's rows.
bool next_item(const std::string& t) {
  // Callers deal with blank lines before asking, so t has a first character here.
  return t[0] == '_' || starts_with(t, "loop_") || starts_with(t, "data_");
}

void error_box(curvidex_params& p, const Report_Sinks& out, const std::string& text) {
  box(out, "Curvidex message: ERROR in file " + trim(p.state.results.file_to_read), text);
  p.state.command.read_ok = false;
}

// The "loop_" line at or before line k; npos when there is none.
size_t loop_start(const std::vector<std::string>& lines, size_t k) {
  for (size_t i = k + 1; i-- > 0;)
    if (starts_with(trim(lines[i]), "loop_")) return i;
  return std::string::npos;
}

// The profile loop holding line k: curves 1 to 3 and the d column in
// tempo_X.  The file left after its rows.
bool read_profile_loop(curvidex_params& p, Cif_Profile_File& f, size_t k, const Report_Sinks& out) {
  // Counted before anything can fail, so a pattern whose loop cannot be read still takes its
  // number; cif_profile_step compares f.blocks with the pattern wanted.
  if (f.multi_pattern_job) p.state.seq.cif_block = ++f.blocks;
  const size_t start = loop_start(f.lines, k);
  if (start == std::string::npos) {
    error_box(p, out, "Error reading CIF file");
    return false;
  }
  // Columns count from 1 in heading order and 0 means absent. Headings 2theta, total intensity,
  // calculated intensity give cx = 1, cobs = 2, ccalc = 3, cd = 0.
  int column = 0, cx = 0, cd = 0, cobs = 0, ccalc = 0;
  size_t i = start + 1;
  for (; i < f.lines.size() && starts_with(trim(f.lines[i]), "_pd_"); ++i) {
    ++column;
    const std::string w = first_word(f.lines[i]);
    if (w == "_pd_proc_2theta_corrected" || w == "_pd_meas_time_of_flight") cx = column;
    if (w == "_pd_proc_d_spacing") cd = column;
    if (w == "_pd_proc_intensity_total" || w == "_pd_meas_intensity_total") cobs = column;
    if (w == "_pd_calc_intensity_total") ccalc = column;
  }
  // The d column is optional; these three are not.
  if (cx == 0 || cobs == 0 || ccalc == 0) {
    error_box(p, out, "Error reading X, Yobs and Ycalc data in CIF file");
    return false;
  }
  Pattern_Store_Type& st = p.store;
  int n = 0;
  for (; i < f.lines.size(); ++i) {
    const std::string t = trim(f.lines[i]);
    // Blank lines between the headings and the first point are passed over; after a point, a blank
    // line ends the rows.
    if (t.empty()) {
      if (n > 0) break;
      continue;
    }
    if (starts_with(t, "_pd_proc_number_of_points") || starts_with(t, "_pd_meas_number_of_points") || next_item(t))
      break;
    const std::vector<std::string> v = items(t);
    if (std::find(v.begin(), v.end(), ".") != v.end()) continue;  // a CIF null: not a point
    double x = 0.0, d = 0.0, yo = 0.0, yc = 0.0;
    // A row may be shorter than the heading as long as it reaches the last column used: with cx =
    // 1, cobs = 2 and ccalc = 4, four items are enough even if six columns are named.
    const int need = std::max({cx, cd, cobs, ccalc});
    if (static_cast<int>(v.size()) < need || !cif_number(v[size_t(cx - 1)], x) || !cif_number(v[size_t(cobs - 1)], yo) ||
        !cif_number(v[size_t(ccalc - 1)], yc) || (cd > 0 && !cif_number(v[size_t(cd - 1)], d))) {
      error_box(p, out, "Error reading X, Yobs and Ycalc data in CIF file");
      return false;
    }
    // When no room can be had, reading ends here and the points so far are kept.
    if (!verif_allocate_xy(p, n + 1, out)) break;
    ++n;
    // The three curves share one abscissa, and exchange_x_and_d keeps it so.
    st.X(n, 1) = st.X(n, 2) = st.X(n, 3) = static_cast<float>(x);
    st.Y(n, 1) = static_cast<float>(yo);
    st.Y(n, 2) = static_cast<float>(yc);
    if (n <= p.work.tempo_X.size()) p.work.tempo_X(n) = static_cast<float>(d);
  }
  // i is the first line not taken as a row, so the main scan sees the next item itself.
  f.at = i;
  for (int c = 1; c <= 3; ++c) st.nombre_de_points(c) = n;
  // Clears the reflections of an earlier pattern, which would otherwise stay if this one has no
  // reflection loop.
  st.nombre_de_points(4) = 0;
  return true;
}

// "(" and h, k, l in four columns each + ")" for integers, else each in
// seven columns with two decimals.
std::string reflection_label(const std::string& h, const std::string& k, const std::string& l) {
  char b[64];
  // Only h decides the form. 1 0 -2 gives "(   1   0  -2)", while 0.50 0.00 1.00 gives "   0.50
  // 0.00   1.00" without parentheses.
  if (h.find('.') == std::string::npos) {
    int ih = 0, ik = 0, il = 0;
    if (!int_of(h, ih) || !int_of(k, ik) || !int_of(l, il)) return "(" + h + " " + k + " " + l + ")";
    std::snprintf(b, sizeof b, "(%4d%4d%4d)", ih, ik, il);
  } else {
    double rh = 0.0, rk = 0.0, rl = 0.0;
    real_of(h, rh), real_of(k, rk), real_of(l, rl);
    std::snprintf(b, sizeof b, "%7.2f%7.2f%7.2f", rh, rk, rl);
  }
  return b;
}

// The reflection loop holding line k: curve 4 and H_ref.
bool read_reflection_loop(curvidex_params& p, Cif_Profile_File& f, size_t k, const Report_Sinks& out) {
  const size_t start = loop_start(f.lines, k);
  if (start == std::string::npos) {
    error_box(p, out, "Error reading CIF file");
    return false;
  }
  int column = 0, ch = 0, ck = 0, cl = 0, cd = 0, cphase = 0, cobs = 0, ccalc = 0, cpc = 0;
  size_t i = start + 1;
  for (; i < f.lines.size() && starts_with(trim(f.lines[i]), "_"); ++i) {
    ++column;
    const std::string w = first_word(f.lines[i]);
    if (w == "_refln_index_h") ch = column;
    if (w == "_refln_index_k") ck = column;
    if (w == "_refln_index_l") cl = column;
    if (w == "_refln_d_spacing") cd = column;
    if (w == "_pd_refln_phase_id") cphase = column;
    if (w == "_refln_F_squared_meas") cobs = column;
    if (w == "_refln_F_squared_calc") ccalc = column;
    if (w == "_refln_phase_calc") cpc = column;
  }
  Pattern_Store_Type& st = p.store;
  const bool tof = p.state.x.tof_data;
  const double lambda = st.wavelength.size() >= 1 ? st.wavelength(1) : 0.0;
  int r = 0, phases = 1;
  float position = 0.0f;
  for (; i < f.lines.size(); ++i) {
    // Unlike in the profile loop, a blank line ends the rows even before the first reflection.
    const std::string t = trim(f.lines[i]);
    if (t.empty() || starts_with(t, "_reflns_number_total") || next_item(t)) break;
    const std::vector<std::string> v = items(t);
    // Gives an empty text for a column that the heading lacks or the row does not reach, so no
    // index leaves the row.
    const auto at = [&v](int c) { return c >= 1 && c <= static_cast<int>(v.size()) ? v[size_t(c - 1)] : std::string(); };
    double d = 0.0;
    if (cd == 0 || !cif_number(at(cd), d)) {
      error_box(p, out, "Error reading reflections in CIF file");
      return false;
    }
    // Angles need the wavelength, which the main scan must have met before this loop;
    // time-of-flight data keep d and do without it.
    if (!tof && !p.state.results.wavelength_known) {
      box(out, "Curvidex message: CIF file:", "Wavelength is missing in the CIF file.");
      p.state.command.read_ok = false;
      return false;
    }
    if (!verif_allocate_xy(p, r + 1, out) || !verif_allocate_reflexions(p, r + 1, out)) break;
    ++r;
    // Guards the division below; a row with d near zero takes the position of the row before it,
    // or 0 if it is the first.
    if (std::fabs(d) > 1.0e-6) {
      if (tof) {
        position = static_cast<float>(d);
      } else {
        // Bragg's law: sin(theta) = lambda / (2 d).
        const double s = lambda / (2.0 * d);
        // With lambda = 1.54 and d = 1.54, s is 0.5, theta 30 and the position 60 degrees. The
        // arcsine has no value above 1, so such reflections go to 180.
        position = s >= 1.0 ? 180.0f : static_cast<float>(2.0 * std::asin(s) * 180.0 / 3.141592653589793);
      }
    }
    Reflection_Record_Type& h = st.H_ref(r);
    // The record may hold values from an earlier read; the optional fields below are set only when
    // their number can be read.
    h = Reflection_Record_Type{};
    h.index_text = reflection_label(at(ch), at(ck), at(cl));
    int phase = 1;
    if (cphase > 0 && !int_of(at(cphase), phase)) phase = 1;
    h.phase = phase;
    // The highest phase number met, not a count of different ones: phases 1 and 3 give 3.
    phases = std::max(phases, phase);
    double value = 0.0;
    if (cif_number(at(cobs), value)) h.extra[3] = static_cast<float>(value);
    if (cif_number(at(ccalc), value)) h.extra[4] = static_cast<float>(value);
    if (cif_number(at(cpc), value)) h.extra[5] = static_cast<float>(value);
    h.position = position;
    st.X(r, 4) = position;
  }
  f.at = i;
  st.nombre_de_points(4) = r;
  p.state.seq.nb_phases = phases;
  if (tof) {
    // The ticks wait for the change to d.
    f.saved_reflections = r;
    // Only the count is cleared. The positions, here d values, stay in curve 4, and
    // passage_tof_d_cif shows them again through saved_reflections.
    st.nombre_de_points(4) = 0;
  }
  return true;
}

// The swap is its own inverse: a second call restores the first state, so the two passage
// functions have to alternate. Points beyond the size of tempo_X have no stored d and are left
// out.
void exchange_x_and_d(curvidex_params& p) {
  Pattern_Store_Type& st = p.store;
  const int n = std::min(st.nombre_de_points(1), p.work.tempo_X.size());
  for (int i = 1; i <= n; ++i) {
    std::swap(st.X(i, 1), p.work.tempo_X(i));
    st.X(i, 2) = st.X(i, 3) = st.X(i, 1);
  }
}

void curves_shown(curvidex_params& p, int n) {
  p.state.selection.nb_patterns = n;
  p.state.selection.nb_files_on_screen = n;
  if (n >= 4 && p.store.data_file_features.size() >= 4) p.store.data_file_features(4).short_name = "Bragg_position";
}

}  // namespace

// The function's static object keeps the lines and the position between calls, so one CIF file is
// held at a time.
Cif_Profile_File& cif_profile_file() {
  static Cif_Profile_File f;
  return f;
}

// Position and block count go back together, since blocks numbers the profile loops met since the
// start of the lines.
void cif_profile_rewind() {
  Cif_Profile_File& f = cif_profile_file();
  f.at = 0;
  f.blocks = 0;
}

void lecture_fichier_cif_profile_nb_pattern(curvidex_params& p, const Report_Sinks& out) {
  Cif_Profile_File& f = cif_profile_file();
  // Drops the lines, counts and saved reflections of the file read before.
  f = Cif_Profile_File{};
  f.name = trim(p.state.results.file_to_read);
  p.state.command.read_ok = false;
  if (!load_lines(f.name, f.lines)) {
    error_box(p, out, "Error reading CIF file");
    return;
  }
  size_t end = 0;
  for (size_t i = 0; i < f.lines.size(); ++i) {
    // The first such tag decides and the search ends there. An empty tag followed by three
    // identifiers and a blank line gives three patterns, with end at the blank line.
    if (first_word(f.lines[i]) != "_pd_block_diffractogram_id") continue;
    if (!after_first_word(f.lines[i]).empty()) {
      f.patterns = 1;  // the one identifier on the line
      end = i + 1;
      break;
    }
    // The list: one identifier a line up to a blank line or the next item.
    size_t j = i + 1;
    for (; j < f.lines.size(); ++j) {
      const std::string t = trim(f.lines[j]);
      if (t.empty() || next_item(t)) break;
      ++f.patterns;
    }
    end = j;
    break;
  }
  // With several patterns, reading starts behind the identifier list; otherwise it starts at the
  // first line.
  if (f.patterns > 1) {
    f.multi_pattern_job = true;
    f.prf_file_index = 1;
    f.at = end;
  } else {
    f.at = 0;
  }
  // The series the previous and next buttons step through.
  Sequential_State& q = p.state.seq;
  q.prf_series = f.multi_pattern_job;
  q.prf_count = f.multi_pattern_job ? f.patterns : 0;
  q.prf_index = f.prf_file_index;
  q.cif_block = 0;
  p.state.command.read_ok = true;
}

void lecture_fichier_cif_profile(curvidex_params& p, const Profile_Io& io) {
  Cif_Profile_File& f = cif_profile_file();
  const Report_Sinks& out = io.report;
  Plot_View_State_Type& v = p.state;
  v.command.read_ok = false;
  bool block = false, profile = false;
  while (f.at < f.lines.size()) {
    // The line is consumed before it is examined, which is why the loop readers are handed f.at -
    // 1.
    const std::string line = f.lines[f.at++];
    const std::string w = first_word(line);
    if (w.empty()) continue;
    // A pattern without reflections ends where the next data block begins.
    if (profile && starts_with(w, "data_")) {
      // Steps back so that the next call begins with this data block.
      --f.at;
      break;
    }
    if (w == "_pd_block_id") {
      block = true;
      std::string rest = after_first_word(line);
      if (rest.empty()) {
        if (f.at >= f.lines.size()) {
          error_box(p, out, "Error reading CIF file: _pd_block_id");
          return;
        }
        rest = trim(f.lines[f.at++]);
      }
      v.legends.main_title = rest;
    } else if (w == "_diffrn_radiation_wavelength") {
      std::string rest = after_first_word(line);
      if (rest.empty() && f.at < f.lines.size()) rest = trim(f.lines[f.at++]);
      double lambda = 0.0;
      if (!cif_number(first_word(rest), lambda)) {
        error_box(p, out, "Error reading CIF file: _diffrn_radiation_walength");
        return;
      }
      // The store may have fewer than four wavelengths, hence the second limit.
      for (int c = 1; c <= 4 && c <= p.store.wavelength.size(); ++c) p.store.wavelength(c) = static_cast<float>(lambda);
      v.results.wavelength_known = true;
      p.plot.wavelength_known = true, p.plot.display_wavelength = static_cast<float>(lambda);  // the cursor's d
    } else if (w == "_pd_proc_2theta_corrected") {
      v.x.two_theta_data = true, v.x.tof_data = v.x.energy_data = false;
      v.legends.x_legend = v.legends.legend_2theta;
      v.x.x_space = 1;
    } else if (w == "_pd_meas_time_of_flight" || w == "_pd_proc_d_spacing") {
      v.x.tof_data = true, v.x.two_theta_data = v.x.energy_data = false;
      v.legends.x_legend = v.legends.legend_tof;
      v.x.x_space = 1;
    } else if (w == "_pd_calc_intensity_total") {
      // The axis headings above this one have already set the kind of data. The reader goes back
      // to "loop_" for all columns, then moves f.at past the rows.
      if (!read_profile_loop(p, f, f.at - 1, out)) return;
      profile = true;
    } else if (w == "_refln_d_spacing") {
      // The reflections close a pattern; a following call goes on behind them.
      if (!read_reflection_loop(p, f, f.at - 1, out)) return;
      break;
    }
  }
  if (!block) {
    box(out, Cif_Title, "'_pd_block_id' not detected: No profile data included in the CIF file !!");
    return;
  }
  v.command.read_ok = true;
  const int n = p.store.nombre_de_points(1);
  if (n >= 1) {
    // The limits are simply the first and last points, not a search for the extremes.
    v.view.view_x_min = p.store.X(1, 1);
    v.view.view_x_max = p.store.X(n, 1);
  }
  place_profile_curves(p, io);
}

void passage_tof_d_cif(curvidex_params& p) {
  exchange_x_and_d(p);
  // The abscissa is now d, as the stored ticks are, so curve 4 can be shown.
  p.store.nombre_de_points(4) = cif_profile_file().saved_reflections;
  curves_shown(p, 4);
}

void passage_d_tof_cif(curvidex_params& p) {
  exchange_x_and_d(p);
  // The ticks are d values and have no place on a time-of-flight axis.
  p.store.nombre_de_points(4) = 0;
  curves_shown(p, 3);
}

bool cif_profile_step(curvidex_params& p, int step, const Profile_Io& io) {
  Cif_Profile_File& f = cif_profile_file();
  if (!f.multi_pattern_job) return false;
  if (step > 0) {
    // Going forward needs no rewind, because f.at already stands behind the current pattern.
    if (f.prf_file_index >= f.patterns) return false;
    p.state.seq.prf_index = ++f.prf_file_index;
    lecture_fichier_cif_profile(p, io);
    return p.state.command.read_ok;
  }
  if (f.prf_file_index <= 1) return false;
  p.state.seq.prf_index = --f.prf_file_index;
  // Reading only runs forward, so going back from pattern 3 to 2 starts at the top and reads
  // patterns 1 and 2, each overwriting the curves.
  cif_profile_rewind();
  // Read again from the start up to the pattern's profile loop.
  while (f.at < f.lines.size()) {
    lecture_fichier_cif_profile(p, io);
    // A pattern that fails on the way does not stop the search; each call consumes at least one
    // line, so the loop ends.
    if (f.blocks == f.prf_file_index && p.state.command.read_ok) return true;
  }
  box(io.report, Cif_Title, "Pattern " + std::to_string(f.prf_file_index) + " not found again in the CIF file");
  return false;
}

}  // namespace curvidex_classic
