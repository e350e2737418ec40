// Socabim UXD scans (code 9 with .uxd: the first scan into slot nb_patterns;
// code 56: every scan, from slot 1 on), parsed by the library's UXD reader,
// and BAXS .dql files (code 9 with .dql).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "curvidex_readers.h"
#include "curvidex_readers_internal.h"
#include "korv_diffraction_patterns.h"
#include "korv_io_format.h"
#include "korv_io_units.h"

namespace curvidex_classic {

using namespace readers_internal;

namespace {

constexpr int uxd_unit = 76;

// The text after the first "=" of a line, trimmed; false without "=".
bool key_text(std::string_view line, std::string_view& value) {
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  value = trimmed(left_trimmed(line.substr(eq + 1)));
  return true;
}

// One real of a text, read free format.
bool read_real(std::string_view text, float& v) {
  double d = 0.0;
  if (korv::io::read_list_real(trimmed(left_trimmed(text)), d) != 0 || !std::isfinite(d)) return false;
  v = static_cast<float>(d);
  return true;
}

void erroneous_format(curvidex_params& p, const Reader_Callbacks& cb) {
  report(p, cb, "Curvidex message: " + std::string(trimmed(p.readers.data_file_name)), "! Erroneous format !",
         " => ! Erroneous format !");
  p.state.command.read_ok = false;
}

// The "_DRIVE" item: the scan's axis.
void drive(curvidex_params& p, std::string_view v) {
  X_Space_State& x = p.state.x;
  std::string& legend = p.state.legends.x_legend;
  if (starts_with(v, "COUPLED")) {
    legend = "2 Theta (deg.)";
    x.x_space = 1;
    x.two_theta_data = true;
  } else if (starts_with(v, "PHI") || starts_with(v, "OMEGA")) {
    const bool phi = starts_with(v, "PHI");
    legend = phi ? "Phi (deg.)" : "Omega (deg.)";
    x.x_space = phi ? 8 : 6;
    x.two_theta_data = false;
    x.single_crystal_data = true;
    p.readers.x_legend_user = true;
  }
}

using korv::Socabim_Block;
using korv::Socabim_Failure;

// The box text of a data line with a value that does not read.  Blank-
// separated values: " >> " and the points so far in a 2theta block, else
// " >>  " and the line.  Separated fields: "n = " and the point the bad
// field would have been, the point alone for the line's last field; a bad
// 2theta field keeps the line's own text (line_text).  fields_kept: the
// scan holds the fields of that line before the bad one.
std::string bad_value_context(const korv::Socabim_Scan& scan, const char* line_text, bool fields_kept) {
  const std::string_view l = scan.failure_text;
  const bool angle = scan.block == Socabim_Block::two_theta_counts || scan.block == Socabim_Block::two_theta_cps;
  int n = scan.pattern.npts;
  const char sep = l.find('\t') != std::string_view::npos ? '\t'
                   : l.find(';') != std::string_view::npos ? ';'
                   : l.find(',') != std::string_view::npos ? ','
                                                           : 0;
  char num[16];
  if (sep == 0) {
    if (!angle) return " >>  " + std::string(trimmed(left_trimmed(l)));
    std::snprintf(num, sizeof num, "%6d", n);
    return std::string(" >> ") + num;
  }
  if (fields_kept) {
    // The points before the line: the good intensity fields before the bad one taken back.
    size_t b = 0;
    int field = 0;
    for (;;) {
      const size_t e = l.find(sep, b);
      const std::string_view text = trimmed(left_trimmed(l.substr(b, e == std::string_view::npos ? e : e - b)));
      float v = 0.0f;
      if (!text.empty()) {
        if (!read_real(text, v)) break;
        if (!(angle && field == 0)) --n;
      }
      ++field;
      if (e == std::string_view::npos) break;
      b = e + 1;
    }
  }
  size_t b = 0;
  int point = n, field = 0;
  for (;;) {
    const size_t e = l.find(sep, b);
    const std::string_view text = trimmed(left_trimmed(l.substr(b, e == std::string_view::npos ? e : e - b)));
    const bool last = e == std::string_view::npos;
    float v = 0.0f;
    if (!text.empty()) {
      const bool ok = read_real(text, v);
      if (angle && field == 0) {
        if (!ok) return line_text;
      } else {
        ++point;
        if (!ok) {
          std::snprintf(num, sizeof num, "%6d", point);
          return last ? std::string(num) : std::string("n = ") + num;
        }
      }
    }
    ++field;
    if (last) return line_text;
    b = e + 1;
  }
}

// One parsed scan into slot q (its sigmas into column col), with the
// messages of the reading.  False when the reading is to end (read_ok
// tells whether the slot holds the scan).
bool take_scan(curvidex_params& p, Plot_Settings_Type& s, const Reader_Callbacks& cb, bool multi,
               korv::Socabim_Scan& scan, int q, int col, bool& cps) {
  Reader_State& r = p.readers;
  Command_State& c = p.state.command;
  // The header's values.
  if (scan.drive) drive(p, *scan.drive);
  if (scan.date) r.measurement_date = *scan.date;
  if (scan.sample) p.state.legends.main_title = *scan.sample;
  const korv::Diffraction_Pattern& pat = scan.pattern;
  if (pat.conv(1) > 0.0f) r.lambda1 = pat.conv(1);
  if (scan.wl2) r.lambda2 = *scan.wl2;
  if (scan.wl_ratio) r.lambda_ratio = *scan.wl_ratio;

  // Refusals of the header.
  switch (scan.failure) {
    case Socabim_Failure::format:
      erroneous_format(p, cb);
      return false;
    case Socabim_Failure::key_value:
      read_error(p, cb, " Error reading: " + scan.failure_text);
      return false;
    default: break;
  }
  c.read_ok = true;
  p.state.scan.scan_start = scan.start;
  p.state.scan.scan_step = scan.step;
  if (scan.failure == Socabim_Failure::stepcount_over_limit) {
    increase_maxpoints(p, p.dims.MaxPoints, cb.out);
    return false;
  }

  // Counts or counts per second.
  if (cb.counts_per_second && !s.data_cps_given && !r.command_line_load) {
    std::string name, dir;
    get_name_directory(r.data_file_name, name, dir);
    if (!cb.counts_per_second(cps, name + " !")) {
      c.read_ok = false;
      return false;
    }
    s.data_cps = cps;
  }
  const bool rates = scan.block == Socabim_Block::cps || scan.block == Socabim_Block::two_theta_cps;
  const float t = scan.step_time;
  // A conversion that needs the counting time needs it positive.
  if (t < 1.0e-6f && (cps || rates)) {
    report(p, cb, "Curvidex message: ", " \"STEP_TIME\" item not defined in the .UXD file !", "");  // a box only
    c.read_ok = false;
    return false;
  }

  // The block's refusals; the points read before them stay.
  char at[32];
  std::snprintf(at, sizeof at, " Error at line #: %6d", scan.failure_line);
  switch (scan.failure) {
    case Socabim_Failure::bad_value: read_error(p, cb, bad_value_context(scan, at, multi)); break;
    case Socabim_Failure::no_values: read_error(p, cb, std::string(at) + " >>  " + scan.failure_text); break;
    case Socabim_Failure::point_limit: increase_maxpoints(p, p.dims.MaxPoints, cb.out); break;
    default: break;
  }
  if (scan.comment_ended && !multi)
    report(p, cb, "Curvidex message: " + std::string(trimmed(r.data_file_name)),
           " ! Only the first scan of this multiple scan file can be displayed  !", "");

  // Points, in the unit chosen.
  const int n = pat.npts;
  p.store.nombre_de_points(q) = n;
  float ymin = 0.0f, ymax = 0.0f;
  for (int i = 1; i <= n; ++i) {
    const float in = pat.y(i);
    float out = in, sig = 0.0f;
    if (!rates) {
      out = cps ? in / t : in;
      sig = cps ? std::sqrt(std::fabs(in)) / t : std::sqrt(std::fabs(in));
    } else {
      out = cps ? in : in * t;
      sig = cps ? std::sqrt(std::fabs(in * t)) / t : std::sqrt(std::fabs(in * t));
    }
    p.store.X(i, q) = pat.x(i);
    p.store.Y(i, q) = out;
    p.store.sigY(i, col) = sigma_floor(sig);
    ymin = i == 1 ? out : std::min(ymin, out);
    ymax = i == 1 ? out : std::max(ymax, out);
  }
  p.store.Step_size(q) = scan.step;
  p.store.Moniteur(q) = t;
  p.store.wavelength(q) = pat.conv(1);
  p.store.Temperature(q) = scan.temperature;
  p.store.Xmin(q) = scan.start;
  p.store.Xmax(q) = n > 0 ? pat.x(n) : scan.start;
  p.store.Ymin(q) = ymin;
  p.store.Ymax(q) = ymax;
  r.scans_in_cps = cps;
  return c.read_ok;
}

}  // namespace

void data_socabim(curvidex_params& p, Plot_Settings_Type& s, const Reader_Callbacks& cb, const std::string& mode) {
  Reader_State& r = p.readers;
  Selection_State& sel = p.state.selection;
  Command_State& c = p.state.command;
  const bool multi = starts_with(mode, "multi");
  bool cps = s.data_cps;
  r.measurement_date.clear();

  // Every scan (or the first), each under MaxPoints points; the store's last
  // slot stays free for the mouse modes and reflection tools, so at most
  // Max_Patterns - 1 scans, and any line after the last of them is taken
  // for one more scan: the warning.
  if (multi && p.dims.Max_Patterns < 2) {
    // No slot for a scan: the warning when the file goes on, and no load (a
    // load of no scan would finish a slot 0).
    if (Unit_Lines{r}.size() <= r.unit_next) return erroneous_format(p, cb);
    max_patterns_warning(p, cb);
    c.load_confirmed = false;
    c.read_ok = false;
    return;
  }
  korv::Socabim_Options options;
  options.max_scans = multi ? p.dims.Max_Patterns - 1 : 1;
  options.more_after_any_line = multi;
  options.max_points = p.dims.MaxPoints;
  options.stepcount_caps = false;
  options.two_theta_start = false;
  options.next_scan_after_point_limit = multi;
  options.next_scan_after_bad_value = multi;
  options.any_step = true;
  options.empty_scans = true;
  options.last_start_step = true;
  options.start = p.state.scan.scan_start;
  options.step = p.state.scan.scan_step;
  std::vector<korv::Socabim_Scan> scans;
  bool more = false;
  korv::io::open_unit_text(uxd_unit, unit_text_from(r, r.unit_next));
  korv::Read_Socabim_Scans(uxd_unit, scans, options, &more);
  korv::io::close_unit(uxd_unit);
  if (scans.empty()) return erroneous_format(p, cb);

  if (!multi) {
    const int q = sel.nb_patterns;
    if (take_scan(p, s, cb, false, scans.front(), q, 1, cps)) finish_slot(p, q, p.store.nombre_de_points(q), 9);
    return;
  }
  // Every scan into its own slot and sigma column.
  int read = 0;
  for (korv::Socabim_Scan& scan : scans) {
    const int q = read + 1;
    const int col = q <= p.store.sigY.extent(2) ? q : 1;
    // A scan cut at the point limit, or at a value that does not read,
    // keeps its points (the box said); the next is read.
    const bool bad_value = scan.failure == Socabim_Failure::bad_value || scan.failure == Socabim_Failure::no_values;
    if (!take_scan(p, s, cb, true, scan, q, col, cps) && !bad_value &&
        (scan.failure != Socabim_Failure::point_limit || p.store.nombre_de_points(q) < 1)) {
      if (read == 0) return;
      more = false;
      break;
    }
    finish_slot(p, q, p.store.nombre_de_points(q), 9);
    if (col > 1) r.sigmas_in_place = true;
    ++read;
  }
  if (more) {
    max_patterns_warning(p, cb);
    c.load_confirmed = false;  // the open command does not go on
  }
  sel.nb_patterns = sel.nb_files_on_screen = read;
  p.plot.nb_file_entries = read;
  p.plot.wavelength_known = true;
  p.plot.display_wavelength = p.store.wavelength(1);
  c.read_ok = read > 0;
}

void data_baxs_dql(curvidex_params& p, const Reader_Callbacks& cb) {
  Reader_State& r = p.readers;
  Command_State& c = p.state.command;
  const int q = p.state.selection.nb_patterns;
  const Unit_Lines lines{r};
  // Head: the wavelength, up to "[Data]"; the line after it names the columns.
  float lambda = 0.0f;
  bool lambda_given = false;
  size_t i = r.unit_next;
  for (; i < lines.size(); ++i) {
    const std::string_view l = left_trimmed(lines[i]);
    if (starts_with(l, "[Data]")) break;
    std::string_view value;
    float v = 0.0f;
    if (starts_with(l, "Alpha1=") && key_text(l, value) && read_real(value, v)) lambda = v, lambda_given = true;
  }
  // No "[Data]" line, or nothing after it: the load fails without a word.
  if (i + 1 >= lines.size()) {
    c.read_ok = false;
    return;
  }
  int n = 0;
  for (size_t k = i + 2; k < lines.size(); ++k) {
    const std::string_view l = trimmed(lines[k]);
    const size_t first = l.find(','), last = l.rfind(',');
    // A line without a comma (a blank one too) fails the load, silently.
    if (first == std::string_view::npos) {
      c.read_ok = false;
      return;
    }
    // Y: the first value between the first and the last comma; a line of
    // one comma has none there and fails the load like a Y that does not read.
    float x = 0.0f, y = 0.0f;
    const std::string_view y_text = first < last ? l.substr(first + 1, last - first - 1) : std::string_view();
    Value_Scanner sc{y_text};
    double d = 0.0;
    if (!read_real(l.substr(0, first), x) || sc.next(d) != 0) {
      char at[48];
      std::snprintf(at, sizeof at, " Error at line #: %6d", static_cast<int>(k + 1));
      read_error(p, cb, std::string(at) + " >>  " + std::string(l));
      return;
    }
    y = static_cast<float>(d);
    if (n + 1 > p.dims.MaxPoints) {
      increase_maxpoints(p, n + 1, cb.out);
      return;
    }
    ++n;
    p.store.X(n, q) = x;
    p.store.Y(n, q) = y;
    p.store.sigY(n, 1) = counting_sigma(y);
  }
  if (lambda_given) p.store.wavelength(q) = lambda, r.lambda1 = lambda;
  finish_slot(p, q, n, 9);
  p.state.kind.dql_data_loaded = true;
  c.read_ok = true;
}

}  // namespace curvidex_classic
