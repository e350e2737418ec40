// Raw files of multi-detector and laboratory diffractometers: ESRF
// multi-analyser scans, PY2 multi-counter and PY8 70-detector scans (one
// pattern per detector), PY1/PY3 and PY5 single patterns.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "curvidex_readers.h"
#include "curvidex_readers_internal.h"
#include "curvidex_store.h"
#include "korv_io_format.h"
#include "korv_io_units.h"

namespace curvidex_classic {

using namespace readers_internal;

namespace {

// Free-format values running on over the unit's lines; record() makes the
// next value start on a new line.
struct Line_Stream {
  explicit Line_Stream(curvidex_params& params) : p(params) {}
  curvidex_params& p;
  std::string line;
  Value_Scanner sc{};
  bool have_line = false;
  void record() { have_line = false; }
  // 0 a value, io_end at the end of the file, io_bad_value for a bad item.
  int next(double& v) {
    for (;;) {
      if (have_line) {
        const int st = sc.next(v);
        if (st != korv::io::io_end) return st;
      }
      if (!next_data_line(p, line)) return korv::io::io_end;
      sc = Value_Scanner{line};
      have_line = true;
    }
  }
};

void problem(curvidex_params& p, const Reader_Callbacks& cb) {
  report(p, cb, "Curvidex message: " + p.readers.data_file_name, "! Problem !", " => ! Problem !");
  p.state.command.read_ok = false;
}

// Head lines passed over; the end of the file there reads on.
void skip_lines(curvidex_params& p, int n) {
  std::string line;
  for (int k = 0; k < n; ++k) next_data_line(p, line);
}

void scan_range(curvidex_params& p, int slot) {
  const int n = p.store.nombre_de_points(slot);
  if (n < 1) return;
  p.state.scan.scan_start = p.store.X(1, slot);
  p.state.scan.scan_end = p.store.X(n, slot);
  p.state.scan.scan_step = n > 1 ? (p.state.scan.scan_end - p.state.scan.scan_start) / static_cast<float>(n - 1) : 0.0f;
}

// Patterns 1..count of one file of `points` points.
void finish_detectors(curvidex_params& p, int count, int points) {
  for (int d = 1; d <= count; ++d) {
    p.store.nombre_de_points(d) = points;
    p.store.data_file_features(d).full_path = p.readers.data_file_name;
    p.store.data_file_features(d).format_code = p.readers.data_file_format;
  }
  p.state.command.read_ok = true;
}

}  // namespace

bool enlarge_store(curvidex_params& p, Plot_Settings_Type& s, const Reader_Callbacks& cb, int patterns, int points) {
  Reader_State kept = std::move(p.readers);
  deallocate_arrays(p);
  p.dims.Max_Patterns = patterns;
  p.dims.MaxPoints = points;
  std::string failed = allocate_arrays(p);
  if (failed.empty()) failed = allocate_tmp_arrays(p);
  p.readers = std::move(kept);
  if (!failed.empty()) {
    // As at the start: the array named, every array released, the program
    // stopped.
    report(p, cb, allocation_failure_title, allocation_failure_text(failed), "");
    deallocate_arrays(p);
    std::exit(0);
  }
  kept = std::move(p.readers);
  // How the program was started outlives the plot state.
  const bool from_command_line = p.state.command.from_command_line;
  const bool command_file = p.state.command.command_file_mode;
  read_curvidex_set(s, p, false, cb.out.box);
  definition_couleurs(p);
  init_param(p);
  p.readers = std::move(kept);
  p.state.command.from_command_line = from_command_line;
  p.state.command.command_file_mode = command_file;
  return true;
}

void data_esrf_multi_analysers(curvidex_params& p, const Reader_Callbacks& cb) {
  Reader_State& r = p.readers;
  Selection_State& sel = p.state.selection;
  const Unit_Lines lines{r};
  size_t first = r.unit_next;
  while (first < lines.size() && left_trimmed(lines[first]).substr(0, 1) == "#") ++first;
  if (first >= lines.size()) {
    read_error(p, cb, "Error reading \"ESRF multi analysers\" format");
    return;
  }
  int analysers = 0;
  {
    Value_Scanner sc{lines[first]};
    double d = 0.0;
    int values = 0;
    while (sc.next(d) == 0) ++values;
    analysers = values - 6;
  }
  // Fewer than six values would give a negative count.
  if (analysers < 0) {
    read_error(p, cb, "Error reading \"ESRF multi analysers\" format");
    return;
  }
  if (analysers > p.dims.Max_Patterns) max_patterns_warning(p, cb);
  const int kept = std::min(analysers, p.dims.Max_Patterns);
  const char* const context = "Error reading \"ESRF multi analysers\" format";
  int i = 0;
  std::string line;
  while (next_data_line(p, line)) {
    const std::string_view l = left_trimmed(line);
    if (!l.empty() && l[0] == '#') continue;
    if (i == p.dims.MaxPoints) {
      increase_maxpoints(p, p.dims.MaxPoints + 1, cb.out);
      break;
    }
    ++i;
    // X, three items, the intensities and two items; a line short of them
    // ends the data with this point counted, its values not read taken as 0.
    Value_Scanner sc{l};
    double v = 0.0;
    double x = 0.0;
    int st = sc.next(x);
    if (st != 0) x = 0.0;
    for (int k = 0; k < 3 && st == 0; ++k) st = sc.next(v);
    for (int a = 1; a <= analysers; ++a) {
      v = 0.0;
      if (st == 0) st = sc.next(v);
      if (st != 0) v = 0.0;
      if (a <= kept) {
        p.store.X(i, a) = static_cast<float>(x);
        p.store.Y(i, a) = static_cast<float>(v);
      }
    }
    for (int k = 0; k < 2 && st == 0; ++k) st = sc.next(v);
    if (st == korv::io::io_end) break;
    if (st != 0) {
      read_error(p, cb, context);
      return;
    }
  }
  sel.nb_patterns = kept;
  sel.nb_files_on_screen = kept;
  finish_detectors(p, kept, i);
}

void read_py2(curvidex_params& p, const Reader_Callbacks& cb, int& detectors) {
  Reader_State& r = p.readers;
  static const char* const contexts[] = {" line #1",
                                         " line #2",
                                         " line #3",
                                         " line #4: detectors efficiency",
                                         " line #5: detectors shift",
                                         " line #6: alpha1 divergency",
                                         " line #7: monitor",
                                         " line #8: omega",
                                         " line #9: sample temperature",
                                         " line #10: sample owner",
                                         " line #11: separator",
                                         " line 12: 2Theta_#1"};
  // A file that ends in its twelve head lines reads on: it has no point.
  std::string head[12];
  int head_lines = 0;
  while (head_lines < 12 && next_data_line(p, head[head_lines])) ++head_lines;
  if (const size_t at = head[1].find("lambda :"); at != std::string::npos) {
    Value_Scanner sc{std::string_view(head[1]).substr(head[1].find(':') + 1)};
    double w = 0.0;
    if (sc.next(w) == 0) r.lambda1 = static_cast<float>(w);
  }
  float shift[50] = {};
  Value_Scanner sc{head[4]};
  int got = 0;
  double d = 0.0;
  while (got < 50 && sc.next(d) == 0) shift[got++] = static_cast<float>(d);
  // Fewer than 20 shifts would leave counters without their angle.
  if (head_lines >= 5 && got < 20) {
    read_error(p, cb, contexts[4]);
    return;
  }
  detectors = got == 50 ? 50 : 20;
  if (detectors > p.dims.Max_Patterns) {
    read_error(p, cb,
               "! " + std::to_string(detectors) +
                   " counters for Max_Patterns = " + std::to_string(p.dims.Max_Patterns) + " !");
    return;
  }
  // One record per point: the angle, the counts and one more value.  A
  // record cut by the end of the file is no point; the values of a record
  // that does not read whole stay those of the record before.
  Line_Stream in(p);
  int records = 0;
  double t = 0.0;
  double counts[50] = {};
  for (;;) {
    in.record();
    int st = in.next(t);
    if (st == korv::io::io_end) break;
    for (int k = 0; k < detectors && st == 0; ++k) st = in.next(counts[k]);
    double extra = 0.0;
    if (st == 0) st = in.next(extra);
    if (st == korv::io::io_end) break;
    if (records == p.dims.MaxPoints) {
      increase_maxpoints(p, p.dims.MaxPoints + 1, cb.out);
      break;
    }
    ++records;
    for (int k = 1; k <= detectors; ++k) {
      p.store.X(records, k) = static_cast<float>(t) - shift[k - 1];
      p.store.Y(records, k) = static_cast<float>(counts[k - 1]);
    }
  }
  finish_detectors(p, detectors, records);
  p.state.drawing.write_filenames = false;  // one name a counter: not written in the plot
}

void read_mpd(curvidex_params& p, const Reader_Callbacks& cb) {
  Reader_State& r = p.readers;
  if (p.dims.Max_Patterns < 70) {
    read_error(p, cb, "! 70 detectors for Max_Patterns = " + std::to_string(p.dims.Max_Patterns) + " !");
    return;
  }
  skip_lines(p, 7);
  Line_Stream in(p);
  // At most MaxPoints points are read; the last of them is not kept when
  // the file has that many.
  int points = 0;
  bool ended = false;
  for (int rec = 1; rec <= p.dims.MaxPoints; ++rec) {
    in.record();
    double v[9];
    int st = 0;
    for (int k = 0; k < 9 && st == 0; ++k) st = in.next(v[k]);
    if (st == korv::io::io_end) {
      ended = true;
      break;
    }
    if (st != 0) {
      report(p, cb, "Curvidex message: " + r.data_file_name, "! Problem !", " => Problem !");
      p.state.command.read_ok = false;
      return;
    }
    if (v[2] > 360.0) {
      report(p, cb, "Curvidex message:" + r.data_file_name, "! Erroneous format: 2THETA > 360. !",
             " => Problem: ! Erroneous format: 2THETA > 360. !");
      p.state.command.read_ok = false;
      return;
    }
    in.record();
    int st_counts = 0;
    for (int d = 1; d <= 70; ++d) {
      double c = 0.0;
      if (st_counts == 0) st_counts = in.next(c);
      const int bank = (d - 1) / 10, k = (d - 1) % 10;
      p.store.X(rec, d) = static_cast<float>(v[2 + bank]) + 2.0f * static_cast<float>(k);
      if (st_counts == 0) p.store.Y(rec, d) = static_cast<float>(c);
    }
    // The file ends inside the counts: the points before this one are kept.
    if (st_counts == korv::io::io_end) {
      ended = true;
      break;
    }
    // Counts that do not read are said; the point is kept all the same and
    // the reading goes on.
    if (st_counts != 0) report(p, cb, "Curvidex message: " + r.data_file_name, "! Problem !", " => Problem !");
    points = rec;
  }
  if (!ended) {
    points = p.dims.MaxPoints - 1;
    increase_maxpoints(p, p.dims.MaxPoints, cb.out);
  }
  finish_detectors(p, 70, points);
  p.state.drawing.write_filenames = false;  // one name a detector: not written in the plot
}

void read_py5(curvidex_params& p, const Reader_Callbacks& cb) {
  const int slot = p.state.selection.nb_patterns;
  std::string line;
  bool found = false;
  while (next_data_line(p, line))
    if (starts_with(line, "FILE")) {
      found = true;
      break;
    }
  if (!found) {
    report(p, cb, "Curvidex message: PY5 data", "=> Erroneous format !", " => Erroneous format !");
    p.state.command.read_ok = false;
    return;
  }
  skip_lines(p, 6);
  // One point a record: X, three integers and the intensity, from as many
  // lines as they take; a record cut by the end of the file is no point.
  Line_Stream in(p);
  int i = 0;
  for (;;) {
    in.record();
    double v[5];
    int st = 0;
    for (int k = 0; k < 5 && st == 0; ++k) st = in.next(v[k]);
    if (st == korv::io::io_end) break;
    // The store full: the records after it are not read, only said.
    if (i == p.dims.MaxPoints) {
      increase_maxpoints(p, p.dims.MaxPoints + 1, cb.out);
      break;
    }
    if (st != 0) return problem(p, cb);
    const double x = v[0], y = v[4];
    ++i;
    p.store.X(i, slot) = 0.01f * static_cast<float>(x);
    p.store.Y(i, slot) = static_cast<float>(y);
    p.store.sigY(i, 1) = counting_sigma(p.store.Y(i, slot));
  }
  if (i < 2) {
    read_error(p, cb, "! Fewer than two points !");
    return;
  }
  p.store.nombre_de_points(slot) = i;
  scan_range(p, slot);
  p.state.command.read_ok = true;
}

void data_py1_py3(curvidex_params& p, const Reader_Callbacks& cb) {
  Reader_State& r = p.readers;
  Scan_State& scan = p.state.scan;
  const int slot = p.state.selection.nb_patterns;
  // The head: the title and six lines; the end of the file there reads on.
  std::string line;
  next_data_line(p, line);
  p.state.legends.main_title = std::string(trimmed(left_trimmed(line))).substr(0, 256);
  for (int k = 0; k < 6; ++k) next_data_line(p, line);
  // Data lines of eight I9-wide fields after a three-column number; a blank
  // field, and so a blank line, reads as 0.
  int n = 0;
  while (next_data_line(p, line)) {
    if (n + 8 > p.dims.MaxPoints) {
      increase_maxpoints(p, n + 8, cb.out);
      return;
    }
    for (int k = 0; k < 8; ++k) {
      float v = 0.0f;
      const size_t at = 3 + 9 * static_cast<size_t>(k);
      const std::string_view field = at < line.size() ? std::string_view(line).substr(at, 9) : std::string_view();
      if (korv::io::read_fmt(field, "(f9.0)", v) > 0) {
        read_error(p, cb, "");
        return;
      }
      p.store.Y(++n, slot) = v;
    }
  }
  // The X axis from the file's own head (lines counted from its first line);
  // another point count keeps the start and step in force.
  const Unit_Lines lines{r};
  const auto start_value = [&](std::string_view field) {
    double s = 0.0;
    const int st = korv::io::read_list_real(left_trimmed(field), s);
    if (st > 0) {
      read_error(p, cb, "");
      return false;
    }
    if (st == 0) scan.scan_start = static_cast<float>(s);
    return true;
  };
  const auto columns = [](std::string_view l, size_t from, size_t count) {
    return from < l.size() ? l.substr(from, count) : std::string_view();
  };
  if (n == 400) {
    if (!start_value(columns(lines.size() >= 7 ? lines[6] : std::string_view(), 18, 7))) return;
    scan.scan_start = (scan.scan_start + 343.0f - 22300.0f) * 0.01f;
    scan.scan_step = 0.2f;
  } else if (n == 800) {
    const std::string_view l6 = lines.size() >= 6 ? lines[5] : std::string_view();
    const size_t at = l6.find("DETEC. MOVE");
    if (!start_value(columns(l6, at == std::string_view::npos ? 11 : at + 12, 8))) return;
    scan.scan_start *= 0.01f;
    scan.scan_step = 0.1f;
  }
  for (int i = 1; i <= n; ++i) {
    p.store.X(i, slot) = scan.scan_start + static_cast<float>(i - 1) * scan.scan_step;
    p.store.sigY(i, 1) = counting_sigma(p.store.Y(i, slot));
  }
  p.store.nombre_de_points(slot) = n;
  if (n > 0) scan.scan_end = p.store.X(n, slot);
  p.state.command.read_ok = true;
}

}  // namespace curvidex_classic
