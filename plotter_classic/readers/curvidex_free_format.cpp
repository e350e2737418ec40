// Free-format pattern files: columns of numbers, one point per line, after
// one of the recognised heads (XYDATA, GENERAL and IGOR .int files, a title
// underlined by dashes, .chi files, comment lines).
#include <cmath>
#include <cstdio>
#include <span>

#include "curvidex_readers.h"
#include "curvidex_readers_internal.h"
#include "korv_io_format.h"
#include "korv_io_units.h"

namespace curvidex_classic {

using namespace readers_internal;

namespace {

constexpr float same_x = 1.0e-6f;

void same_x_box(curvidex_params& p, const Plot_Settings_Type& s, const Reader_Callbacks& cb, float x) {
  if (!s.debug_mode) return;
  // F12.5: a value too wide for the field is twelve asterisks.
  report(p, cb, "Curvidex message:",
         "!! Continuous points have same X = " + korv::io::fmt("(f12.5)", x) + " values !!", "");
}

// Whether a record holds a null item: a comma first, or two commas with
// only blanks between them (a comma at its end is only a separator).
bool null_item(std::string_view line) {
  bool comma = true;  // at the start a comma would be a null item
  for (const char c : line) {
    if (c == ' ' || c == '\t' || c == '\r') continue;
    if (c == '/') return false;
    if (c == ',' && comma) return true;
    comma = c == ',';
  }
  return false;
}

// Reads up to `want` values of a line into out[]; the count read, or -1 for
// a malformed item or a null one (its value would be what the pattern held
// before).
int line_values(std::string_view line, double* out, int want) {
  if (null_item(line)) return -1;
  Value_Scanner sc{line};
  int k = 0;
  while (k < want) {
    const int st = sc.next(out[k]);
    if (st == korv::io::io_end) break;
    if (st != 0) return -1;
    ++k;
  }
  return k;
}

// Tabs become blanks.
void untab(std::string& line) {
  for (char& ch : line)
    if (ch == '\t') ch = ' ';
}

// IGOR text block of an .int file, after its first line.
void read_igor(curvidex_params& p, const Plot_Settings_Type& s, const Reader_Callbacks& cb, int n) {
  std::string line;
  next_data_line(p, line);
  next_data_line(p, line);
  int k = 0;
  while (next_data_line(p, line)) {
    if (starts_with(line, "END")) break;
    double v[2];
    if (line_values(line, v, 2) != 2) {
      read_error(p, cb, "Error reading X and Y data");
      return;
    }
    if (k > 0 && std::fabs(static_cast<float>(v[0]) - p.store.X(k, n)) < same_x) {
      same_x_box(p, s, cb, static_cast<float>(v[0]));
      continue;
    }
    if (k == p.dims.MaxPoints) {
      increase_maxpoints(p, p.dims.MaxPoints, cb.out);
      p.store.nombre_de_points(n) = k;
      return;
    }
    ++k;
    p.store.X(k, n) = static_cast<float>(v[0]);
    p.store.Y(k, n) = static_cast<float>(v[1]);
    p.store.sigY(k, 1) = counting_sigma(p.store.Y(k, n));
  }
  p.store.nombre_de_points(n) = k;
  p.state.command.read_ok = true;
}

// The .chi layout after its title line.
void read_chi(curvidex_params& p, const Plot_Settings_Type& s, const Reader_Callbacks& cb, int n) {
  std::string line;
  for (int i = 0; i < 2; ++i)
    if (!next_data_line(p, line)) {
      read_error(p, cb, "! Error reading header line !");
      return;
    }
  // The count is an integer ("2.7" is no count), read free-format: blank
  // lines before it are passed over.
  int npts = 0;
  bool got = next_data_line(p, line);
  while (got && blank(line)) got = next_data_line(p, line);
  if (!got || korv::io::read_list_ints(line, std::span<int>(&npts, 1)) != korv::io::io_ok) {
    read_error(p, cb, " ! Error reading the number of points (line 4) !");
    return;
  }
  if (npts > p.dims.MaxPoints) {
    p.store.nombre_de_points(n) = p.dims.MaxPoints;
    increase_maxpoints(p, p.dims.MaxPoints, cb.out);
    return;
  }
  // Each point one free-format read: X and Y from as many lines as it
  // needs (blank lines passed over), the rest of its last line unread.  A
  // point the file ends in, or one with a value null or cut by a slash,
  // fails: the value missing would be what the pattern held before.
  for (int k = 1; k <= npts; ++k) {
    double v[2] = {0.0, 0.0};
    Free_Items it;
    bool ok = true;
    while (ok && it.n < 2 && !it.ended && next_data_line(p, line)) {
      const int before = it.n;
      it.take(line, 2);
      // The items stand in this line's text: read before the next line.
      for (int j = before; j < it.n && ok; ++j) ok = !it.null[j] && korv::io::read_list_real(it.item[j], v[j]) == 0;
    }
    ok = ok && it.n == 2;
    if (!ok) {
      read_error(p, cb, "Error reading X and Y data");
      return;
    }
    p.store.X(k, n) = static_cast<float>(v[0]);
    p.store.Y(k, n) = static_cast<float>(v[1]);
    p.store.sigY(k, 1) = counting_sigma(p.store.Y(k, n));
    if (k > 1 && std::fabs(p.store.X(k, n) - p.store.X(k - 1, n)) < same_x) {
      same_x_box(p, s, cb, p.store.X(k, n));
      p.state.command.read_ok = false;
      return;
    }
  }
  p.store.nombre_de_points(n) = std::max(npts, 0);
  p.state.command.read_ok = true;
}

// The X-space test after the column kinds.
bool x_space_test(curvidex_params& p, const Reader_Callbacks& cb) {
  X_Space_State& x = p.state.x;
  const int n = p.state.selection.nb_patterns;
  if (p.store.nombre_de_points(n) < 1) return true;
  const float x1 = p.store.X(1, n);
  const bool mixed =
      (x1 <= 180.0f && x.tof_data) || (x1 > 180.0f && n != 1 && !p.readers.multi_column_read && !x.tof_data);
  if (mixed) {
    report(p, cb, "Curvidex message: " + p.readers.data_file_name,
           "! Constant wavelength data cannot be mixed with time of flight data !",
           " => ! Problem: constant wavelength data cannot be mixed with time of flight data !");
    p.state.command.read_ok = false;
    return false;
  }
  if (x1 > 180.0f) {
    x.tof_data = true;
    x.two_theta_data = false;
    x.energy_data = false;
  }
  return true;
}

}  // namespace

void lecture_fichier_format1(curvidex_params& p, const Plot_Settings_Type& s, const Reader_Callbacks& cb) {
  Reader_State& r = p.readers;
  Command_State& c = p.state.command;
  const int code = r.data_file_format;
  int n = p.state.selection.nb_patterns;
  // The extension: the text after the last "." of the trimmed name.
  const std::string_view whole = trimmed(r.data_file_name);
  const size_t dot = whole.rfind('.');
  const std::string ext = dot == std::string_view::npos ? std::string() : lowered(whole.substr(dot + 1));
  const bool int_file = ext.substr(0, 3) == "int";
  const size_t start = r.unit_next;
  std::string line;

  // The head.
  if (!next_data_line(p, line)) {
    read_error(p, cb, "Error reading line 1");
    return;
  }
  if (starts_with(line, "XYDATA")) {
    if (!next_data_line(p, line)) {
      read_error(p, cb, "Error reading \"XYDATA\" line");
      return;
    }
    p.state.legends.main_title = std::string(trimmed(line)).substr(0, 256);
    for (int i = 0; i < 4; ++i)
      if (!next_data_line(p, line)) {
        read_error(p, cb, "Error reading comment line");
        return;
      }
    size_t m = 0;
    while (next_data_line(p, line) && starts_with(line, "!")) ++m;
    position_data_unit(p, start + 6 + m);
  } else if (starts_with(line, "GENERAL") && int_file) {
    position_data_unit(p, start + 2);
  } else if (starts_with(line, "IGOR") && int_file) {
    read_igor(p, s, cb, n);
    return;
  } else {
    const bool second = next_data_line(p, line);
    if (!(second && starts_with(line, "----------"))) position_data_unit(p, start);
  }

  // The first data line decides the column kind; a head without data is
  // an empty file.
  if (!next_data_line(p, line)) {
    report(p, cb, "Curvidex message:", r.data_file_name + " file contains no data !!", "");
    c.read_ok = false;
    return;
  }
  untab(line);
  // The first data line's fields are counted first, a .chi title's too.
  const int columns = nombre_de_colonnes(p, line, cb.out);
  if (!c.read_ok) return;
  if (ext == "chi") {
    read_chi(p, s, cb, n);
    return;
  }

  const int max_points = p.dims.MaxPoints;
  int k = 0;
  auto overflow = [&]() {
    increase_maxpoints(p, max_points + 1, cb.out);
    p.store.nombre_de_points(n) = max_points;
  };

  if (columns == 1) {
    // Y only: X = 1, 2, 3, ...; blank lines are passed over.
    bool first = true;
    do {
      if (!first) untab(line);
      if (!first && blank(line)) continue;
      double y = 0.0;
      if (line_values(line, &y, 1) != 1) {
        read_error(p, cb, first ? "Error reading X and Y data" : "Error reading Y data");
        return;
      }
      first = false;
      if (k == max_points) return overflow();
      ++k;
      p.store.X(k, n) = static_cast<float>(k);
      p.store.Y(k, n) = static_cast<float>(y);
      p.store.sigY(k, 1) = counting_sigma(p.store.Y(k, n));
    } while (next_data_line(p, line));
    p.store.nombre_de_points(n) = k;
  } else if (columns == 2 || columns == 3) {
    const bool three = columns == 3;
    const bool spc = three && code == 16;
    const char* message = three ? "Error reading X, Y and sigmas data" : "Error reading X and Y data";
    bool first = true;
    do {
      if (!first) {
        untab(line);
        if (blank(line)) break;
      }
      double v[3] = {0.0, 0.0, 0.0};
      if (line_values(line, v, columns) != columns) {
        read_error(p, cb, spc && first ? "Error reading .spc DIFFAX data" : message);
        return;
      }
      first = false;
      const float x = static_cast<float>(v[0]);
      if (k > 0 && std::fabs(x - p.store.X(k, n)) < same_x && (three || !s.allow_repeated_x)) {
        if (!spc) same_x_box(p, s, cb, x);
        continue;
      }
      if (k == max_points) return overflow();
      ++k;
      p.store.X(k, n) = x;
      if (spc) {
        p.store.Y(k, n) = static_cast<float>(v[2]);
        p.store.sigY(k, 1) = counting_sigma(p.store.Y(k, n));
      } else {
        p.store.Y(k, n) = static_cast<float>(v[1]);
        p.store.sigY(k, 1) = three ? sigma_floor(static_cast<float>(v[2])) : counting_sigma(p.store.Y(k, n));
      }
    } while (next_data_line(p, line));
    p.store.nombre_de_points(n) = k;
    if (!spc) p.store.PV_Format(n) = 10;
    if (three && !spc) p.store.raw_sigma(n) = 1;
  } else {
    // Several Y columns, one pattern each.
    r.multi_column_read = true;
    const int ny = std::min(columns - 1, p.dims.Max_Patterns);
    bool first = true;
    do {
      if (!first) {
        untab(line);
        if (blank(line)) break;
      }
      first = false;
      Value_Scanner sc{line};
      double x = 0.0;
      if (null_item(line) || sc.next(x) != 0) {
        read_error(p, cb, "Error reading X and Y data");
        return;
      }
      if (k > 0 && std::fabs(static_cast<float>(x) - p.store.X(k, 1)) < same_x) {
        same_x_box(p, s, cb, static_cast<float>(x));
        continue;
      }
      // A file that fails holds no pattern: the slot counted for it is
      // the only one given back.
      if (k == max_points) return overflow();
      ++k;
      p.store.X(k, 1) = static_cast<float>(x);
      for (int j = 1; j <= ny; ++j) {
        double y = 0.0;
        if (sc.next(y) != 0) {
          read_error(p, cb, "Error reading X and Y data");
          return;
        }
        p.store.Y(k, j) = static_cast<float>(y);
      }
    } while (next_data_line(p, line));
    n = p.state.selection.nb_patterns = ny;
    for (int j = 1; j <= ny; ++j) {
      p.store.nombre_de_points(j) = k;
      if (j > 1)
        for (int i = 1; i <= k; ++i) p.store.X(i, j) = p.store.X(i, 1);
    }
  }
  c.read_ok = true;
  x_space_test(p, cb);
}

}  // namespace curvidex_classic
