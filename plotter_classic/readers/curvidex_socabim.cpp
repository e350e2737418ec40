// Socabim UXD scans (code 9 with .uxd: the first scan into slot nb_patterns;
// code 56: every scan, from slot 1 on) and BAXS .dql files (code 9 with .dql).
// UXD: keyword lines beginning with "_", a block keyword, then the counts
// (blank-separated, or separated by tabs, ";" or ","), a line beginning ";"
// ending the scan.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "curvidex_readers.h"
#include "curvidex_readers_internal.h"
#include "korv_io_format.h"
#include "korv_io_units.h"

namespace curvidex_classic {

using namespace readers_internal;

namespace {

enum class Block { none, counts, cps, two_theta_counts, two_theta_cps };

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

struct Scan_Header {
  Block block = Block::none;
  float t = 0.0f, start = 0.0f, step = 0.0f, temperature = 0.0f, wl1 = 0.0f;
  int stepcount = -1;
  bool start_read = false, step_read = false;
};

void erroneous_format(curvidex_params& p, const Reader_Callbacks& cb) {
  report(p, cb, "Curvidex message: " + std::string(trimmed(p.readers.data_file_name)), "! Erroneous format !",
         " => ! Erroneous format !");
  p.state.command.read_ok = false;
}

// The "_DRIVE" value: the scan's axis.
void drive(curvidex_params& p, std::string_view value) {
  std::string_view v = value;
  const size_t item_end = v.find_first_of(" \t,");
  if (item_end != std::string_view::npos && !(v.size() && v[0] == '\'')) v = v.substr(0, item_end);
  if (!v.empty() && v.front() == '\'') v.remove_prefix(1);
  if (!v.empty() && v.back() == '\'') v.remove_suffix(1);
  v = left_trimmed(v);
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

// Header lines up to the block keyword.  0: read; 1: the file ended (no
// block); 2: refused (reported).
int read_header(curvidex_params& p, const Reader_Callbacks& cb, Scan_Header& h) {
  std::string line;
  for (;;) {
    if (!next_data_line(p, line)) return 1;
    if (blank(line)) continue;
    const std::string_view l = trimmed(line);
    std::string_view value;
    const bool has_value = key_text(l, value);
    // A numeric keyword: blank changes nothing, no number refuses the file.
    auto number = [&](float& field, bool* read = nullptr) {
      if (!has_value || value.empty()) return true;
      if (!read_real(value, field)) {
        read_error(p, cb, " Error reading: " + std::string(l));
        return false;
      }
      if (read) *read = true;
      return true;
    };
    bool ok = true;
    if (starts_with(l, "_DRIVE")) {
      if (has_value) drive(p, value);
    } else if (starts_with(l, "_DATEMEASURED")) {
      if (has_value) p.readers.measurement_date = std::string(value.substr(0, 256));
    } else if (starts_with(l, "_COUNTS")) {
      h.block = Block::counts;
    } else if (starts_with(l, "_CPS")) {
      h.block = Block::cps;
    } else if (starts_with(l, "_2THETACOUNTS")) {
      h.block = Block::two_theta_counts;
    } else if (starts_with(l, "_2THETACPS")) {
      h.block = Block::two_theta_cps;
    } else if (starts_with(l, "_SAMPLE=")) {
      if (has_value) p.state.legends.main_title = std::string(value);
    } else if (starts_with(l, "_START")) {
      ok = number(h.start, &h.start_read);
    } else if (starts_with(l, "_STEPSIZE")) {
      ok = number(h.step, &h.step_read);
    } else if (starts_with(l, "_STEPTIME")) {
      ok = number(h.t);
    } else if (starts_with(l, "_STEPCOUNT")) {
      float c = 0.0f;
      bool read = false;
      ok = number(c, &read);
      if (ok && read) h.stepcount = static_cast<int>(std::min(c, 2.0e9f));
    } else if (starts_with(l, "_WL1")) {
      ok = number(h.wl1);
      p.readers.lambda1 = h.wl1 > 0.0f ? h.wl1 : p.readers.lambda1;
    } else if (starts_with(l, "_WL2")) {
      ok = number(p.readers.lambda2);
    } else if (starts_with(l, "_WLRATIO")) {
      ok = number(p.readers.lambda_ratio);
    } else if (starts_with(l, "_TEMPERATURE")) {
      ok = number(h.temperature);
    }
    if (!ok) return 2;
    if (h.block == Block::none) continue;
    // The counts keywords with "=" are followed by one line that is not data.
    if (h.block != Block::cps && has_value) {
      do {
        if (!next_data_line(p, line)) {
          erroneous_format(p, cb);
          return 2;
        }
      } while (blank(line));
    }
    return 0;
  }
}

// One scan into slot q (its sigmas into column col).  False when the
// reading is to end (read_ok tells whether the slot holds the scan);
// more: a ";" line ended the block.
bool read_scan(curvidex_params& p, const Plot_Settings_Type& s, const Reader_Callbacks& cb, bool multi, int q,
               int col, bool& cps, bool& more) {
  Reader_State& r = p.readers;
  Command_State& c = p.state.command;
  more = false;
  Scan_Header h;
  const int got = read_header(p, cb, h);
  if (got == 1) {
    erroneous_format(p, cb);
    return false;
  }
  if (got == 2) return false;
  c.read_ok = true;
  if (!h.start_read || !h.step_read) {
    report(p, cb, "Curvidex message: ", " \"_START\" or \"_STEPSIZE\" item not defined in the .UXD file !",
           " => \"_START\" or \"_STEPSIZE\" item not defined in the .UXD file !");
    c.read_ok = false;
    return false;
  }
  if (!(h.step > 0.0f)) {
    report(p, cb, "Curvidex message: ", "! The step of the .UXD file is not positive !",
           " => ! The step of the .UXD file is not positive !");
    c.read_ok = false;
    return false;
  }
  p.state.scan.scan_start = h.start;
  p.state.scan.scan_step = h.step;
  if (h.stepcount > p.dims.MaxPoints) {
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
  }
  const bool rates = h.block == Block::cps || h.block == Block::two_theta_cps;
  // A conversion that needs the counting time needs it positive.
  if (h.t < 1.0e-6f && (cps || rates)) {
    report(p, cb, "Curvidex message: ", " \"STEP_TIME\" item not defined in the .UXD file !",
           " => \"STEP_TIME\" item not defined in the .UXD file !");
    c.read_ok = false;
    return false;
  }
  const bool angle = h.block == Block::two_theta_counts || h.block == Block::two_theta_cps;

  // The layout, from the first data line.
  const Unit_Lines lines{r};
  size_t first = r.unit_next;
  while (first < lines.size() && blank(lines[first])) ++first;
  char sep = 0;
  if (first < lines.size()) {
    const std::string_view l = lines[first];
    sep = l.find('\t') != std::string_view::npos ? '\t'
          : l.find(';') != std::string_view::npos && l[0] != ';' ? ';'
          : l.find(',') != std::string_view::npos              ? ','
                                                               : 0;
  }

  // The block.
  int n = 0, data_line = 0;
  std::string line;
  while (next_data_line(p, line)) {
    ++data_line;
    if (blank(line)) continue;
    if (line[0] == ';') {
      more = true;
      if (!multi)
        report(p, cb, "Curvidex message: " + std::string(trimmed(r.data_file_name)),
               " ! Only the first scan of this multiple scan file can be displayed  !", "");
      break;
    }
    char at[32];
    std::snprintf(at, sizeof at, " Error at line #: %6d", data_line);
    const std::string_view l = trimmed(line);
    // The line's values (the first one a 2theta in the 2theta blocks).
    float values[64];
    int v = 0;
    bool bad = false;
    if (sep) {
      size_t b = 0;
      for (bool last = false; !last && !bad;) {
        const size_t e = l.find(sep, b);
        last = e == std::string_view::npos;
        const std::string_view field = trimmed(left_trimmed(l.substr(b, last ? std::string_view::npos : e - b)));
        b = e + 1;
        if (field.empty()) continue;
        float x = 0.0f;
        if (!read_real(field, x)) bad = true;
        else if (v < 64) values[v++] = x;
        else bad = true;
      }
    } else {
      Value_Scanner sc{l};
      double d = 0.0;
      int st = 0;
      while ((st = sc.next(d)) == 0 && v < 64) values[v++] = static_cast<float>(d);
      bad = st == korv::io::io_bad_value || (st == 0 && v == 64);
      if (v == 0 && !bad) {
        c.read_ok = false;
        break;
      }
    }
    if (bad) {
      read_error(p, cb, std::string(at) + " >>  " + std::string(l));
      break;
    }
    const int from = angle ? 1 : 0;
    const int added = std::max(0, v - from);
    if (n + added >= p.dims.MaxPoints) {
      increase_maxpoints(p, p.dims.MaxPoints, cb.out);
      break;
    }
    for (int k = from; k < v; ++k) p.store.Y(++n, q) = values[k];
  }

  // Points, in the unit chosen.
  p.store.nombre_de_points(q) = n;
  float ymin = 0.0f, ymax = 0.0f;
  for (int i = 1; i <= n; ++i) {
    const float in = p.store.Y(i, q);
    float out = in, sig = 0.0f;
    if (!rates) {
      out = cps ? in / h.t : in;
      sig = cps ? std::sqrt(std::fabs(in)) / h.t : std::sqrt(std::fabs(in));
    } else {
      out = cps ? in : in * h.t;
      sig = cps ? std::sqrt(std::fabs(in * h.t)) / h.t : std::sqrt(std::fabs(in * h.t));
    }
    p.store.X(i, q) = h.start + static_cast<float>(i - 1) * h.step;
    p.store.Y(i, q) = out;
    p.store.sigY(i, col) = sigma_floor(sig);
    ymin = i == 1 ? out : std::min(ymin, out);
    ymax = i == 1 ? out : std::max(ymax, out);
  }
  p.store.Step_size(q) = h.step;
  p.store.Moniteur(q) = h.t;
  p.store.wavelength(q) = h.wl1;
  p.store.Temperature(q) = h.temperature;
  p.store.Xmin(q) = h.start;
  p.store.Xmax(q) = n > 0 ? p.store.X(n, q) : h.start;
  p.store.Ymin(q) = ymin;
  p.store.Ymax(q) = ymax;
  r.scans_in_cps = cps;
  if (n == 0 && c.read_ok) {
    report(p, cb, "Curvidex message: " + std::string(trimmed(r.data_file_name)), "! No data points in the scan !",
           " => ! No data points in the scan !");
    c.read_ok = false;
  }
  return c.read_ok;
}

}  // namespace

void data_socabim(curvidex_params& p, const Plot_Settings_Type& s, const Reader_Callbacks& cb, const std::string& mode) {
  Reader_State& r = p.readers;
  Selection_State& sel = p.state.selection;
  Command_State& c = p.state.command;
  const bool multi = starts_with(mode, "multi");
  bool cps = s.data_cps;
  r.measurement_date.clear();
  bool more = false;
  if (!multi) {
    const int q = sel.nb_patterns;
    if (read_scan(p, s, cb, false, q, 1, cps, more)) finish_slot(p, q, p.store.nombre_de_points(q), 9);
    return;
  }
  // Every scan into its own slot and sigma column.
  int read = 0;
  for (;;) {
    const Unit_Lines lines{r};
    while (r.unit_next < lines.size() && blank(lines[r.unit_next])) ++r.unit_next;
    if (r.unit_next >= lines.size()) break;
    const int q = read + 1;
    if (q > p.dims.Max_Patterns) {
      max_patterns_warning(p, cb);
      break;
    }
    // The comment lines after the last scan end the file.
    if (read > 0) {
      bool keyword = false;
      for (size_t i = r.unit_next; i < lines.size() && !keyword; ++i) keyword = starts_with(lines[i], "_");
      if (!keyword) break;
    }
    const int col = q <= p.store.sigY.extent(2) ? q : 1;
    if (!read_scan(p, s, cb, true, q, col, cps, more)) {
      if (read == 0) return;
      break;
    }
    finish_slot(p, q, p.store.nombre_de_points(q), 9);
    if (col > 1) r.sigmas_in_place = true;
    ++read;
    if (!more) break;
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
  auto refuse = [&](const std::string& text) {
    report(p, cb, "Curvidex message: " + std::string(trimmed(r.data_file_name)), text, " => " + text);
    c.read_ok = false;
  };
  // Head: the wavelength, up to "[Data]"; the line after it names the columns.
  float lambda = 0.0f;
  size_t i = r.unit_next;
  for (; i < lines.size(); ++i) {
    const std::string_view l = left_trimmed(lines[i]);
    if (starts_with(l, "[Data]")) break;
    std::string_view value;
    float v = 0.0f;
    if (starts_with(l, "Alpha1=") && key_text(l, value) && read_real(value, v)) lambda = v;
  }
  if (i + 1 >= lines.size()) return refuse("! No data after a \"[Data]\" line !");
  // The data lines; blank lines at the end are no data.
  size_t end = lines.size();
  while (end > i + 2 && blank(lines[end - 1])) --end;
  int n = 0;
  for (size_t k = i + 2; k < end; ++k) {
    const std::string_view l = trimmed(lines[k]);
    const size_t first = l.find(','), last = l.rfind(',');
    float x = 0.0f, y = 0.0f;
    const std::string_view y_text =
        first == last ? l.substr(first == std::string_view::npos ? l.size() : first + 1)
                      : l.substr(first + 1, last - first - 1);
    Value_Scanner sc{y_text};
    double d = 0.0;
    if (first == std::string_view::npos || !read_real(l.substr(0, first), x) || sc.next(d) != 0) {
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
  if (n < 1) return refuse("! No data points after the \"[Data]\" line !");
  p.store.wavelength(q) = lambda;
  if (lambda > 0.0f) r.lambda1 = lambda;
  finish_slot(p, q, n, 9);
  p.state.kind.dql_data_loaded = true;
  c.read_ok = true;
}

}  // namespace curvidex_classic
