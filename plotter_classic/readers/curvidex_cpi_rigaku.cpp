// CPI files and the Rigaku text (.txt) and ASC (.asc) formats: single
// patterns of counts with σ = √|Y|.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "curvidex_readers.h"
#include "curvidex_readers_internal.h"
#include "korv_io_format.h"
#include "korv_io_units.h"

namespace curvidex_classic {

using namespace readers_internal;

namespace {

// Takes the first number of the text and ignores what follows it. On failure v keeps its old
// value, so a header field that does not read leaves the earlier setting in place.
bool first_number(std::string_view text, float& v) {
  Value_Scanner sc{text};
  double d = 0.0;
  if (sc.next(d) != 0) return false;
  v = static_cast<float>(d);
  return true;
}

// The range checks shared by the constant-step formats: THmin < THmax, a
// positive step, at least two points, at most MaxPoints.  n: the count.
bool range_points(curvidex_params& p, const Reader_Callbacks& cb, int& n) {
  Reader_State& r = p.readers;
  const std::string& name = r.data_file_name;
  // Written as a negation so that equal limits and NaN are refused too.
  if (!(r.THmax > r.THmin)) {
    report(p, cb, "Curvidex message: " + name, "! THmin <= THmax !", " => Problem: ! THmin <= THmax ! ");
    p.state.command.read_ok = false;
    return false;
  }
  // The 1.5 is 1 for the starting point plus 0.5 for rounding: 10 to 11 by 0.25 gives 4 + 1.5 =
  // 5.5, cut to 5 points. A zero or negative step gives 0 without dividing and is reported by the
  // n < 2 check.
  n = r.step > 0.0f ? static_cast<int>((r.THmax - r.THmin) / r.step + 1.5f) : 0;
  if (n > p.dims.MaxPoints) {
    increase_maxpoints(p, p.dims.MaxPoints, cb.out);
    return false;
  }
  if (n < 2) {
    report(p, cb, "Curvidex message:" + name, "! Problem with THmin, step & THmax !",
           " => ! Problem with THmin, step & THmax !");
    p.state.command.read_ok = false;
    return false;
  }
  return true;
}

// Builds X and sigma for counts already in the store, so Y must be filled before the call. Each X
// comes from its index, not from adding steps up, so rounding does not build up: THmin 10 and step
// 0.25 put point 3 at 10.5. The sigmas go to column 1 whatever the slot, so they belong to the
// pattern read last.
void store_grid(curvidex_params& p, int slot, int n) {
  const Reader_State& r = p.readers;
  for (int i = 1; i <= n; ++i) {
    p.store.X(i, slot) = static_cast<float>(i - 1) * r.step + r.THmin;
    p.store.sigY(i, 1) = counting_sigma(p.store.Y(i, slot));
  }
  p.store.nombre_de_points(slot) = n;
}

// "Error reading line N" for a file that ends before its points.
void ends_early(curvidex_params& p, const Reader_Callbacks& cb, int got, int n) {
  read_error(p, cb,
             "Error reading line " + std::to_string(p.readers.unit_next + 1) + ": the file ends after " +
                 std::to_string(got) + " of " + std::to_string(n) + " points");
}

}  // namespace

// Reads six header lines, skips to SCANDATA, then takes one count per line for as many points as
// the header's range and step give. read_ok is set to true only at the very end, and the number of
// points is stored only after the last count has been read.
void data_cpi(curvidex_params& p, const Reader_Callbacks& cb) {
  Reader_State& r = p.readers;
  const int slot = p.state.selection.nb_patterns;
  std::string line;
  const char* labels[] = {": line 1 (comment)",     ": line 2 (2Theta_min)", ": line3 (2Theta_max",
                          ": line 4 (2theta_step)", ": line 5 (target)",     ": line 6 (wavelength)"};
  // Indexed like the labels: 1 is the lower limit, 2 the upper, 3 the step, 5 the wavelength.
  // Entries 0 and 4 belong to text lines and stay unused.
  float values[6] = {0, 0, 0, 0, 0, 0};
  const auto header_line = [&](int k) {
    if (next_data_line(p, line) && !((k == 1 || k == 2 || k == 3 || k == 5) && !first_number(line, values[k])))
      return true;
    read_error(p, cb, labels[k]);
    return false;
  };
  for (int k = 0; k < 4; ++k) {
    if (!header_line(k)) return;
    // The limits are checked as soon as both are known, so a reversed range is reported before a
    // bad step line. range_points is called only for its message: it meets the same condition
    // first and returns before it needs the step.
    if (k == 2) {
      r.THmin = values[1];
      r.THmax = values[2];
      if (!(r.THmax > r.THmin)) {
        int unused = 0;
        range_points(p, cb, unused);
        return;
      }
    }
  }
  r.step = values[3];
  // The count of points is checked before lines 5 and 6 are read.
  int n = 0;
  if (!range_points(p, cb, n)) return;
  for (int k = 4; k < 6; ++k)
    if (!header_line(k)) return;
  p.store.wavelength(slot) = values[5];
  bool scandata = false;
  while (next_data_line(p, line))
    if (starts_with(line, "SCANDATA")) {
      scandata = true;
      break;
    }
  if (!scandata) {
    read_error(p, cb, "! No SCANDATA line !");
    return;
  }
  for (int i = 1; i <= n; ++i) {
    float y = 0.0f;
    // Point i is the missing one, so i - 1 points were read.
    if (!next_data_line(p, line)) return ends_early(p, cb, i - 1, n);
    if (!first_number(line, y)) {
      read_error(p, cb, "Error reading line " + std::to_string(r.unit_next));
      return;
    }
    p.store.Y(i, slot) = y;
  }
  // Comes after the loop because the sigmas are computed from the stored counts.
  store_grid(p, slot, n);
  r.NPTS = n;
  p.state.scan.scan_start = r.THmin;
  p.state.command.read_ok = true;
}

// Reads tab-separated header lines up to the Step line, then X and Y pairs. The header's limits
// and step are only provisional: at the end they are replaced by values taken from the points.
void data_rigaku_txt(curvidex_params& p, const Reader_Callbacks& cb) {
  Reader_State& r = p.readers;
  const int slot = p.state.selection.nb_patterns;
  // Remembered because a file without a Step line is read to its end by the header loop and has to
  // be gone through again as data.
  const size_t start = r.unit_next;
  std::string line;
  bool step_seen = false;
  while (!step_seen && next_data_line(p, line)) {
    const std::string_view l = left_trimmed(line);
    const size_t tab = l.find('\t');
    if (tab == std::string_view::npos || tab == 0) continue;
    const std::string_view key = trimmed(l.substr(0, tab));
    const std::string_view value = l.substr(tab + 1);
    float v = 0.0f;
    if (key == "Sample") {
      p.state.legends.main_title = std::string(trimmed(left_trimmed(value))).substr(0, 256);
    } else if (key == "Start" || key == "Stop" || key == "Step") {
      // The Step line ends the header, also when its value does not read.
      step_seen = key == "Step";
      if (!first_number(value, v)) {
        read_error(p, cb, "Error readind the \"" + std::string(key) + "\" field");
        p.state.command.read_ok = true;  // the header goes on
        continue;
      }
      (key == "Start" ? r.THmin : key == "Stop" ? r.THmax : r.step) = v;
    }
  }
  if (!step_seen) position_data_unit(p, start);

  int count = 0;
  while (next_data_line(p, line)) {
    const std::string_view l = left_trimmed(line);
    // Skipping lines that start with a letter also passes over header lines when the reading
    // begins again from the start.
    if (blank(l) || l[0] == '!' || l[0] == '#' || std::isalpha(static_cast<unsigned char>(l[0]))) continue;
    // A tab takes precedence over a comma as separator. With neither, both numbers are scanned
    // from the whole line.
    size_t sep = l.find('\t');
    if (sep == std::string_view::npos) sep = l.find(',');
    // A value that does not read fails with its label; a line that runs
    // out of numbers ends the data, uncounted.
    double x = 0.0, y = 0.0;
    int sx = 0, sy = 0;
    const char* label = "Error reading X and Y data";
    if (sep != std::string_view::npos && sep > 0) {
      Value_Scanner tx{l.substr(0, sep)}, ty{l.substr(sep + 1)};
      sx = tx.next(x);
      label = "Error reading X data";
      // Y is tried only after X has been read, so the label names the value that failed.
      if (sx == 0) {
        sy = ty.next(y);
        label = "Error reading Y data";
      }
    } else {
      Value_Scanner sc{l};
      sx = sc.next(x);
      if (sx == 0) sy = sc.next(y);
    }
    // Has to come before the error check, because io_end is not zero either and would be reported
    // as a failed value.
    if (sx == korv::io::io_end || sy == korv::io::io_end) break;
    if (sx != 0 || sy != 0) {
      read_error(p, cb, label);
      return;
    }
    ++count;
    p.store.X(count, slot) = static_cast<float>(x);
    p.store.Y(count, slot) = static_cast<float>(y);
    p.store.sigY(count, 1) = counting_sigma(p.store.Y(count, slot));
    // Tested after each stored point, so count never passes MaxPoints; the points read so far are
    // kept.
    if (count == p.dims.MaxPoints) {
      increase_maxpoints(p, p.dims.MaxPoints + 1, cb.out);
      break;
    }
  }
  // Also protects the division by count - 1 below.
  if (count < 2) {
    report(p, cb, "Curvidex message:" + r.data_file_name, "! Problem with THmin, step & THmax !",
           " => ! Problem with THmin, step & THmax: fewer than two points !");
    p.state.command.read_ok = false;
    return;
  }
  p.store.nombre_de_points(slot) = count;
  r.THmin = p.store.X(1, slot);
  r.THmax = p.store.X(count, slot);
  // The mean spacing: five points from 10 to 11 give 0.25. The X values stay as read, even when
  // they are uneven.
  r.step = (r.THmax - r.THmin) / static_cast<float>(count - 1);
  r.NPTS = count;
  p.state.scan.scan_start = r.THmin;
  p.state.command.read_ok = true;
}

// Header lines hold a key before the tab and a value after "=". The data are bare counts, several
// to a line if need be, and X is built from *START and *STEP.
void data_rigaku_asc(curvidex_params& p, const Reader_Callbacks& cb) {
  Reader_State& r = p.readers;
  const int slot = p.state.selection.nb_patterns;
  std::string line;
  bool header_done = false;
  // -1 means that no count was seen, so a header that ends without *COUNT can be told from one
  // that gives it.
  int npts = -1;
  while (!header_done && next_data_line(p, line)) {
    const std::string_view l = left_trimmed(line);
    const size_t tab = l.find('\t');
    if (tab == std::string_view::npos || tab == 0) continue;
    const std::string_view key = trimmed(l.substr(0, tab));
    const size_t eq = l.find('=');
    // Without "=" the value is empty and is reported like one that does not read.
    const std::string_view value = eq == std::string_view::npos ? std::string_view() : l.substr(eq + 1);
    float v = 0.0f;
    auto number = [&](float& target) {
      if (first_number(value, v))
        target = v;
      else
        read_error(p, cb, "Error readind the \"" + std::string(key) + "\" field");
    };
    if (key == "*SAMPLE") {
      p.state.legends.main_title = std::string(trimmed(left_trimmed(value))).substr(0, 256);
    } else if (key == "*WAVE_LENGTH1") {
      number(r.lambda1);
      p.store.wavelength(slot) = r.lambda1;
    } else if (key == "*WAVE_LENGTH2") {
      number(r.lambda2);
    } else if (key == "*START") {
      number(r.THmin);
    } else if (key == "*STOP") {
      number(r.THmax);
    } else if (key == "*STEP") {
      number(r.step);
    } else if (key == "*COUNT") {
      int c = 0;
      // Unlike the other fields this one ends the read when it fails, since the number of points
      // cannot be had without it.
      if (korv::io::read_list_int(left_trimmed(value), c) != 0) {
        read_error(p, cb, "Error readind the \"*COUNT\" field");
        return;
      }
      npts = c;
      header_done = true;
    } else if (starts_with(key, "*END") || starts_with(key, "*EOF")) {
      header_done = true;
    }
  }
  if (npts < 0) {
    read_error(p, cb, "! No \"*COUNT\" line in the header !");
    return;
  }
  // A count equal to MaxPoints is refused too: with room for 5000 points the largest count taken
  // is 4999.
  if (npts >= p.dims.MaxPoints) {
    increase_maxpoints(p, npts, cb.out);
    return;
  }
  int k = 0;
  while (next_data_line(p, line)) {
    const std::string_view l = left_trimmed(line);
    if (starts_with(l, "*END")) break;
    if (blank(l) || l[0] == '!' || l[0] == '#') continue;
    Value_Scanner sc{l};
    double y = 0.0;
    int st = 0;
    // Counts beyond *COUNT are read too (within the store) and not shown.
    while ((st = sc.next(y)) == 0) {
      // k counts each number read, stored or not, so the check against npts below sees the true
      // total.
      ++k;
      if (k <= p.store.Y.rows()) p.store.Y(k, slot) = static_cast<float>(y);
    }
    // Running out of numbers is the normal end of a line; any other status is a value that does
    // not read.
    if (st != korv::io::io_end) {
      read_error(p, cb, "Error reading Y data");
      return;
    }
  }
  if (k < npts) return ends_early(p, cb, k, npts);
  store_grid(p, slot, npts);
  r.NPTS = npts;
  // Replaces the *STOP value so that the range agrees with the count: start 10, step 0.25 and 5
  // points end at 11.
  r.THmax = r.THmin + static_cast<float>(npts - 1) * r.step;
  p.state.command.read_ok = true;
}

// Differs from the other readers here in that the sigmas come from the file, so store_grid, which
// would compute them from the counts, is not used.
void lecture_fichier_instrm4(curvidex_params& p, const Reader_Callbacks& cb) {
  Reader_State& r = p.readers;
  const int slot = p.state.selection.nb_patterns;
  std::string line;
  // THmin, step, THmax in free format, running on over lines if need be.
  double v[3] = {0.0, 0.0, 0.0};
  int got = 0;
  while (got < 3 && next_data_line(p, line)) {
    Value_Scanner sc{line};
    int st = 0;
    while (got < 3 && (st = sc.next(v[got])) == 0) ++got;
    // The end of a line lets the outer loop go on to the next one; a value that does not read
    // stops the search. "10.0 0.05" followed by "120.0" on the next line is complete.
    if (st != 0 && st != korv::io::io_end) break;
  }
  if (got < 3) {
    read_error(p, cb, "Error reading the \"2Theta_min step 2Theta_max\" line");
    return;
  }
  r.THmin = static_cast<float>(v[0]);
  r.step = static_cast<float>(v[1]);
  r.THmax = static_cast<float>(v[2]);
  // The grid rule; a quotient past the store (a zero step) counts as too
  // many points.
  const float q = (r.THmax - r.THmin) / r.step + 1.5f;
  // The quotient is compared as a float before the cast, because converting infinity or NaN to int
  // is undefined. A zero step fails the comparison and gives MaxPoints + 1; a negative quotient
  // gives 0.
  const int n = q < static_cast<float>(p.dims.MaxPoints) + 1.0f ? (q < 0.0f ? 0 : static_cast<int>(q))
                                                                 : p.dims.MaxPoints + 1;
  if (n > p.dims.MaxPoints) {
    increase_maxpoints(p, n, cb.out);
    return;
  }
  // No point at all (THmax below THmin).
  if (n < 1) {
    report(p, cb, "Curvidex message:" + r.data_file_name, "! Problem with THmin, step & THmax !",
           " => ! Problem with THmin, step & THmax !");
    p.state.command.read_ok = false;
    return;
  }
  // NPTS/10 + 1 blocks of two lines: ten counts (10F8.0), then their ten
  // sigmas (10F8.1).  A field that does not read ends its line's read, the
  // end of the file the blocks; what the file does not give stays zero.
  std::vector<float> y(static_cast<size_t>(n), 0.0f), sig(static_cast<size_t>(n), 0.0f);
  bool file_ended = false;
  // For n = 25 the blocks start at 1, 11 and 21. For n = 20 there is a third block as well, whose
  // two lines are read but store nothing.
  for (int first = 1; first <= 10 * (n / 10 + 1) && !file_ended; first += 10) {
    for (int pass = 0; pass < 2 && !file_ended; ++pass) {
      if (!next_data_line(p, line)) {
        file_ended = true;
        break;
      }
      for (int k = 0; k < 10 && first + k <= n; ++k) {
        float value = 0.0f;
        // Field k covers eight characters from index 8k, so k = 2 takes 16 to 23. The length test
        // matters because substr throws when its start lies past the end of the line.
        const std::string_view field =
            k * 8 < static_cast<int>(line.size()) ? std::string_view(line).substr(k * 8, 8) : std::string_view();
        if (korv::io::read_fmt(field, pass == 0 ? "(f8.0)" : "(f8.1)", value) > 0) break;
        (pass == 0 ? y : sig)[static_cast<size_t>(first + k - 1)] = value;
      }
    }
  }
  // Must run upwards, since a gap is filled from the point before it, itself perhaps filled: 120,
  // 0, 0, 95 becomes 120, 120, 120, 95. Negative counts are replaced in the same way.
  for (int i = 1; i <= n; ++i) {
    const float value = y[static_cast<size_t>(i - 1)], s = sig[static_cast<size_t>(i - 1)];
    // A missing count takes the previous point's (the first point: 1).
    p.store.Y(i, slot) = value < 1.0e-5f ? (i > 1 ? p.store.Y(i - 1, slot) : 1.0f) : value;
    // A sigma that is missing, zero or negative becomes 1, so none stored here is zero.
    p.store.sigY(i, 1) = s < 1.0e-5f ? 1.0f : s;
  }
  for (int i = 1; i <= n; ++i) p.store.X(i, slot) = r.THmin + static_cast<float>(i - 1) * r.step;
  p.store.nombre_de_points(slot) = n;
  p.store.raw_sigma(slot) = 1;
  p.store.PV_Format(slot) = 4;
  r.NPTS = n;
  p.state.command.read_ok = true;
}

}  // namespace curvidex_classic
