// Single-crystal scan files of instrument PY6 (Q scans along one
// reciprocal-lattice direction, angle and omega scans), one pattern per
// scan, and the browsing of the scans.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "curvidex_readers.h"
#include "curvidex_readers_internal.h"
#include "curvidex_store.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_os.h"
#include "korv_file_names.h"

namespace curvidex_classic {

using namespace readers_internal;

namespace {

void erroneous_format(curvidex_params& p, const Reader_Callbacks& cb) {
  report(p, cb, "Curvidex message: PY6 data", "=> Erroneous format !", " => Erroneous format !");
  p.state.command.read_ok = false;
}

// Reports a fault inside a scan under a title that carries the file name, and marks the read as
// failed. The flag decides whether a blank stands between "message:" and the name.
void scan_problem(curvidex_params& p, const Reader_Callbacks& cb, const std::string& text, const std::string& log,
                  bool blank_after_title = true) {
  report(p, cb, std::string("Curvidex message:") + (blank_after_title ? " " : "") + p.readers.data_file_name, text,
         log);
  p.state.command.read_ok = false;
}

// The point lines of one scan into slot q.
bool read_py6_scan(curvidex_params& p, const Reader_Callbacks& cb, int type, int n, const float q_ref[3], int q) {
  // Reading starts at r.unit_next, which the caller has set to the first point line, and leaves it
  // after the last line taken, where the search for the next FILE line goes on. Type 0 is a Q
  // scan, 1 an angle scan, 2 an omega scan. False means that the problem has been reported
  // already.
  Reader_State& r = p.readers;
  const Unit_Lines lines{r};
  std::vector<float> monitor(static_cast<size_t>(std::max(n, 0)), 0.0f);
  double sum = 0.0;
  // -1 means that no scan direction has been found yet.
  int direction = -1;
  int read = 0;
  for (int i = 1; i <= n; ++i) {
    if (r.unit_next >= lines.size()) break;  // the file ends: the scan holds the points read
    const std::string_view line = lines[r.unit_next++];
    float y = 0.0f, x = 0.0f;
    if (type == 0) {
      float h[3] = {0, 0, 0}, mon = 0.0f;
      if (korv::io::read_fmt(line, "(3f7.3,f6.0,f7.0)", h[0], h[1], h[2], y, mon) > 0) {
        scan_problem(p, cb, "! Problem !", " => ! Problem !");
        return false;
      }
      // The counts are divided by the monitor further down, so a zero or nearly zero value must
      // stop the read here.
      if (mon < 0.01f) {
        scan_problem(p, cb, "! Problem with monitor value !", " => ! Problem with monitor value!", false);
        return false;
      }
      if (i == 1) {
        // The direction is the first index at which the first point lies more than 0.01 from the
        // reference. For reference (2, 0, 0) and first point (2, 0, -0.05), h and k agree and l
        // differs by 0.05, so l becomes the abscissa of the whole scan. A first point equal to the
        // reference gives no direction and is refused.
        for (int d = 0; d < 3 && direction < 0; ++d)
          if (std::fabs(q_ref[d] - h[d]) > 0.01f) direction = d;
        if (direction < 0) {
          scan_problem(p, cb, "! Problem with Q scan", " => ! Problem !");
          return false;
        }
      }
      monitor[static_cast<size_t>(i - 1)] = mon;
      sum += mon;
      x = h[direction];
    } else {
      // Four integers, then the count.
      int v[4] = {0, 0, 0, 0};
      // The line is gone through twice: once for the four integers, once by the scanner, which
      // passes over them and takes the count as a real number.
      Value_Scanner sc{line};
      double count = 0.0;
      if (korv::io::read_list_ints(line, v) != 0 || !sc.skip(4) || sc.next(count) != 0) {
        scan_problem(p, cb, "! Problem !", " => ! Problem !");
        return false;
      }
      // Angles are integers in hundredths of a degree: 1234 gives 12.34. An angle scan takes the
      // first integer, an omega scan the second.
      x = 0.01f * static_cast<float>(type == 1 ? v[0] : v[1]);
      y = static_cast<float>(count);
    }
    p.store.X(i, q) = x;
    p.store.Y(i, q) = y;
    // The sigma comes from the raw count; the monitor correction below must scale it with the
    // count, not compute it again.
    p.store.sigY(i, q) = counting_sigma(y);
    // Stays at the last complete point, so a file that ends early gives fewer than n points.
    read = i;
  }
  Legend_Texts& l = p.state.legends;
  if (type == 0) {
    // Each count is brought to the mean monitor. With monitors 900 and 1100 the mean is 1000, so
    // 90 counts at monitor 900 become 100. The sigma takes the same factor, which keeps the
    // relative error.
    if (sum > 0.0 && read > 0) {  // the mean monitor of the points read
      const float mean = static_cast<float>(sum / read);
      for (int i = 1; i <= read; ++i) {
        const float m = monitor[static_cast<size_t>(i - 1)];
        p.store.Y(i, q) = mean * p.store.Y(i, q) / m;
        p.store.sigY(i, q) = mean * p.store.sigY(i, q) / m;
      }
    }
    static const char* const legends[] = {" Qh (r.l.u.)", " Qk (r.l.u.)", " Ql (r.l.u.)"};
    // A scan without points leaves direction at -1; the maximum keeps the index valid and gives
    // the Qh legend.
    l.x_legend = legends[std::max(direction, 0)];
    p.state.x.x_space = 7;
    p.state.x.two_theta_data = false;
  } else if (type == 1) {
    // An angle scan leaves the x legend and two_theta_data as they were.
    p.state.x.x_space = 1;
  } else {
    l.x_legend = " Omega (deg.)";
    p.state.x.x_space = 6;
    p.state.x.two_theta_data = false;
  }
  p.store.nombre_de_points(q) = read;
  return true;
}

}  // namespace

namespace {

// Whether a store of the given patterns and points (X, Y and the sigmas of
// each, and the work arrays) fits in the machine's memory.
bool store_fits(std::int64_t patterns, std::int64_t points) {
  const std::int64_t memory = korv::os::physical_memory_bytes();
  // A size of zero or less says nothing about the memory, so the store is accepted.
  if (memory <= 0) return true;
  const std::int64_t cell = 3 * static_cast<std::int64_t>(sizeof(float));
  const std::int64_t work = 6 * static_cast<std::int64_t>(sizeof(float));
  // Dividing the memory avoids the product of points and patterns, which could overflow. With
  // four-byte floats, 200 patterns take 12 * 200 + 24 = 2424 bytes per point.
  return points <= memory / (cell * patterns + work);
}

}  // namespace

// Reads the file in two passes: the first counts the scans and finds the longest, so that the
// store can be sized; the second fills one pattern per scan. A file with several scans gets a
// store of its own and is browsed scan by scan; a single scan goes into the current pattern slot.
void read_py6(curvidex_params& p, Plot_Settings_Type& s, const Reader_Callbacks& cb) {
  Reader_State& r = p.readers;
  Selection_State& sel = p.state.selection;

  // Counting pass: the scans and the longest of them.
  int scans = 0, longest = 0;
  {
    const Unit_Lines lines{r};
    for (size_t i = 0; i < lines.size(); ++i) {
      if (!starts_with(lines[i], "FILE")) continue;
      ++scans;
      int n = 0;
      // The point count is the first word of the second line after FILE. A scan without that line
      // or number refuses the whole file before the store is touched.
      if (i + 2 >= lines.size() ||
          korv::io::read_list_int(
              left_trimmed(lines[i + 2]).substr(0, left_trimmed(lines[i + 2]).find_first_of(" ,\t")), n) != 0) {
        erroneous_format(p, cb);
        return;
      }
      longest = std::max(longest, n);
    }
  }
  if (scans == 0) {
    erroneous_format(p, cb);
    return;
  }
  // From here on this flag tells a file of several scans from a single one, in the browsing
  // functions too.
  r.scan_replot = scans > 1;
  if (r.scan_replot) {
    // The doubling is done in 64 bits and compared with the int limit, so that 2 * scans and 2 *
    // longest below cannot overflow.
    const std::int64_t patterns = 2 * static_cast<std::int64_t>(scans), points = 2 * static_cast<std::int64_t>(longest);
    if (patterns > std::numeric_limits<int>::max() || points > std::numeric_limits<int>::max()) {
      report(p, cb, "Curvidex message: PY6 data",
             "! The " + std::to_string(scans) + " scans of up to " + std::to_string(longest) +
                 " points need a store larger than the memory: file not read !",
             " => ! Store larger than the memory: file not read !");
      p.state.command.read_ok = false;
      return;
    }
    if (!store_fits(patterns, points)) {
      // As when the store cannot be allocated, before its pages are taken.
      report(p, cb, allocation_failure_title, allocation_failure_text("X"), "");
      deallocate_arrays(p);
      std::exit(0);
    }
  }
  if (r.scan_replot) {
    // A store made for the file: twice its scans, twice its longest scan.
    const int format = r.data_file_format;
    const bool command_line = r.command_line_load;
    // At least two points are asked for, even when the scans are all empty.
    if (!enlarge_store(p, s, cb, 2 * scans, std::max(2 * longest, 2))) return;
    r.data_file_format = format;
    r.command_line_load = command_line;
    sel.room_for_pattern = true;
    r.current_file.full_path = r.data_file_name;
    r.current_file.format_code = format;
    std::string name, dir;
    get_name_directory(r.data_file_name, name, dir);
    if (!dir.empty()) p.state.dirs.data_dir = dir;
    r.scan_replot = true;
  } else if (longest > p.dims.MaxPoints) {
    increase_maxpoints(p, longest, cb.out);
    return;
  }

  // Sigmas: one column per scan.
  s.sigma_arrays = true;
  // These arrays take their size from p.dims, so they must be made after any enlargement of the
  // store.
  p.store.sigY = Array2<float>(p.dims.MaxPoints, p.dims.Max_Patterns, 0.0f);
  p.store.sigma = Array1<int>(p.dims.Max_Patterns, 0);
  p.store.raw_sigma = Array1<int>(p.dims.Max_Patterns, 0);
  r.qhc_pat = Array2<float>(3, p.dims.Max_Patterns, 0.0f);
  r.sigmas_in_place = true;

  // Back to the first line for the second pass.
  position_data_unit(p, 0);
  // Several scans fill the store from pattern 1; a single scan keeps the slot number already in
  // nb_patterns.
  if (r.scan_replot) sel.nb_patterns = 0;
  const Unit_Lines lines{r};
  while (r.unit_next < lines.size()) {
    const std::string_view first = lines[r.unit_next++];
    // Lines that do not start with FILE are passed over, among them point lines beyond the
    // announced count.
    if (!starts_with(first, "FILE")) continue;
    if (r.scan_replot) ++sel.nb_patterns;
    const int q = sel.nb_patterns;
    if (q < 1 || q > p.dims.Max_Patterns) {
      report(p, cb, "Curvidex warning:",
             "! The pattern store is full: Max_Patterns = " + std::to_string(p.dims.Max_Patterns) + " !", "");
      p.state.command.read_ok = false;
      return;
    }
    Data_File_Features_Type& f = p.store.data_file_features(q);
    f.title = std::string(first.substr(0, 132));
    f.full_path = r.data_file_name;
    f.format_code = r.data_file_format;
    // Header lines 2 to 8.
    if (r.unit_next + 7 > lines.size()) {
      erroneous_format(p, cb);
      return;
    }
    const std::string_view count_line = left_trimmed(lines[r.unit_next + 1]);
    int n = 0;
    if (korv::io::read_list_int(count_line.substr(0, count_line.find_first_of(" ,\t")), n) != 0) {
      erroneous_format(p, cb);
      return;
    }
    n = std::max(n, 0);  // a negative count reads no point
    const std::string_view type_line = lines[r.unit_next + 3];
    const size_t colon = type_line.find(':');
    if (colon == std::string_view::npos) {
      erroneous_format(p, cb);
      return;
    }
    int type = 0;
    // A blank or unreadable type counts as 0, a Q scan.
    if (!blank(type_line.substr(colon + 1)) && korv::io::read_list_int(type_line.substr(colon + 1), type) != 0)
      type = 0;
    // Four numbers, then h, k, l of the reference point.
    Value_Scanner ref{lines[r.unit_next + 6]};
    double v[7] = {0, 0, 0, 0, 0, 0, 0};
    for (double& d : v)
      if (ref.next(d) != 0) {
        erroneous_format(p, cb);
        return;
      }
    const float q_ref[3] = {static_cast<float>(v[4]), static_cast<float>(v[5]), static_cast<float>(v[6])};
    r.unit_next += 7;
    if (n > p.dims.MaxPoints) {
      increase_maxpoints(p, n, cb.out);
      return;
    }
    if (type >= 0 && type <= 2) {
      if (!read_py6_scan(p, cb, type, n, q_ref, q)) return;
    } else {
      // An unknown type keeps its slot with no points, so the numbering of the scans stays
      // unbroken; the main loop then passes over its lines.
      p.store.nombre_de_points(q) = 0;
    }
    for (int k = 0; k < 3; ++k) r.qhc_pat(k + 1, q) = q_ref[k];
    p.store.sigma(q) = 1;
    p.store.raw_sigma(q) = 0;
    char name[64];
    // For slot 3 and reference (1, 0, 2) the name is "#3 (   1   0   2)". select_hkl_dialog_box
    // reads the slot back from it, so the "#", the number and the blank after it must stay.
    std::snprintf(name, sizeof name, "#%d (%4d%4d%4d)", q, static_cast<int>(std::lround(q_ref[0])),
                  static_cast<int>(std::lround(q_ref[1])), static_cast<int>(std::lround(q_ref[2])));
    f.short_name = name;
  }
  sel.selected_pattern = r.scan_replot ? 1 : sel.nb_patterns;
  p.state.legends.y_legend = p.state.legends.legend_neutron_count;
  get_num_file_on_screen_features(p);
  p.state.command.read_ok = true;
}

// Makes the selected pattern the current one: its title, range, step and file go into the reader
// state and its points into the work arrays. In a file of several scans it also leaves that
// pattern as the one shown. An index outside the store changes nothing.
void get_num_file_on_screen_features(curvidex_params& p) {
  Reader_State& r = p.readers;
  Selection_State& sel = p.state.selection;
  const int m = sel.selected_pattern;
  if (m < 1 || m > p.dims.Max_Patterns) return;
  if (r.scan_replot) {
    sel.nb_files_on_screen = 1;
    p.store.pattern_features(m).colour = 255;
    for (int i = 1; i <= p.store.trace_pattern.size(); ++i) p.store.trace_pattern(i) = i == m ? 1 : 0;
    p.state.drawing.colours_changed = true;
  }
  p.store.sigma(m) = 1;
  p.state.legends.main_title = p.store.data_file_features(m).title;
  const int n = std::min(p.store.nombre_de_points(m), p.dims.MaxPoints);
  if (n >= 1) {
    r.THmin = p.store.X(1, m);
    r.THmax = p.store.X(n, m);
    // n points span n - 1 intervals: 11 points from 10 to 12 give a step of 0.2. A single point
    // has step 0, and an empty pattern leaves the previous range.
    r.step = n > 1 ? (r.THmax - r.THmin) / static_cast<float>(n - 1) : 0.0f;
  }
  for (int i = 1; i <= n; ++i) {
    p.work.tmp_X(i) = p.store.X(i, m);
    p.work.tmp_Y(i) = p.store.Y(i, m);
    p.work.tmp_sigY(i) = p.store.sigY(i, m);
  }
  r.first_copy_points = n;
  r.first_copy_two_theta = p.state.x.two_theta_data;
  r.first_copy_tof = p.state.x.tof_data;
  r.first_copy_title = p.state.legends.main_title;
  r.current_file.format_code = p.store.data_file_features(m).format_code;
  r.current_file.full_path = p.store.data_file_features(m).full_path;
}

// Moves by step to another scan, within the store or to another numbered file. True means that the
// walk has run out of files; false covers the rest, including a name without a number.
bool plot_another_hkl(curvidex_params& p, Plot_Settings_Type& s, const Reader_Callbacks& cb, int step) {
  Reader_State& r = p.readers;
  Selection_State& sel = p.state.selection;
  if (r.scan_replot) {
    // At either end the selection stays put: step 1 from scan 12 of 12 gives 12 again, still with
    // false, so a walk through the store does not end by itself.
    sel.selected_pattern = std::clamp(sel.selected_pattern + step, 1, std::max(sel.nb_patterns, 1));
    get_num_file_on_screen_features(p);
    return false;
  }
  // Numbered single-scan files: name.NNN.
  const std::string old = r.data_file_name;
  const size_t dot = korv::extension_dot(old);
  if (dot == std::string::npos) return false;
  int k = 0;
  if (korv::io::read_list_int(old.substr(dot + 1), k) != 0) return false;
  k += step;
  if (k < 0) return true;
  char digits[16];
  // Three digits with leading zeros: step 1 from "name.045" gives "name.046", and from "name.999"
  // it gives "name.1000".
  std::snprintf(digits, sizeof digits, "%03d", k);
  const std::string next = std::string(trimmed(old.substr(0, dot + 1))) + digits;
  if (!korv::io::file_exists(next)) return true;
  sel.nb_patterns = 0;
  sel.nb_files_on_screen = 0;
  r.data_file_name = next;
  r.data_file_format = 57;
  lecture_fichier(p, s, cb);
  // The computed curve and the lists of a search belong to the scan left.
  sel.calc_pattern = 0;
  p.state.modes.peak_list_active = p.state.modes.background_list_active = false;
  // A file that does not read has said so; the next step goes on from its
  // number.
  return false;
}

// Offers the short names of the scans and puts the slot of the chosen one into number. False means
// no dialog, no choice, a choice out of range or a name without a readable number.
bool select_hkl_dialog_box(curvidex_params& p, const Reader_Callbacks& cb, int& number) {
  if (!cb.choose_scan) return false;
  std::vector<std::string> names;
  for (int i = 1; i <= p.state.selection.nb_patterns; ++i)
    names.emplace_back(trimmed(p.store.data_file_features(i).short_name));
  int chosen = 0;
  if (!cb.choose_scan(names, chosen) || chosen < 1 || chosen > static_cast<int>(names.size())) return false;
  // The entry reads "#<slot> (h k l)": the number after its first character.
  const std::string& entry = names[static_cast<size_t>(chosen - 1)];
  // For "#12 (   1   0   2)" the blank is at index 3, so two characters from index 1 give "12".
  const size_t end = entry.find(' ');
  return korv::io::read_list_int(std::string_view(entry).substr(1, end == std::string::npos ? end : end - 1), number) ==
         0;
}

void select_hkl_reflexion(curvidex_params& p, Plot_Settings_Type& s, const Reader_Callbacks& cb) {
  int number = 0;
  if (!select_hkl_dialog_box(p, cb, number)) return;
  // The chosen slot is turned into a step: slot 7 with 3 selected is a step of 4.
  plot_another_hkl(p, s, cb, number - p.state.selection.selected_pattern);
  if (cb.redraw) cb.redraw();
}

// Walks through the scans until the files run out, a stop is requested or walk_wait returns false.
// The direction is kept in walk_step, so a mode that is neither stop, rewind nor forward goes on
// with the last one.
void hklrama(curvidex_params& p, Plot_Settings_Type& s, const Reader_Callbacks& cb, const std::string& mode) {
  Reader_State& r = p.readers;
  // Cleared first, or a request left from an earlier walk would end this one after its first scan.
  r.walk_stop_request = false;
  if (mode.rfind("stop", 0) == 0) {
    r.walk_step = 0;
    return;
  }
  if (mode.rfind("rewind", 0) == 0) r.walk_step = -1;
  if (mode.rfind("forward", 0) == 0) r.walk_step = 1;
  bool end = false, first = true;
  do {
    end = plot_another_hkl(p, s, cb, r.walk_step);
    if (!end && cb.redraw) cb.redraw();  // a missing numbered file leaves the plot
    // The window is handled once per walk, after the first step; one still open from a running
    // walk is closed before the new one opens.
    if (first && cb.walk_window) {
      if (r.walk_running) cb.walk_window(false);
      cb.walk_window(true);
      r.walk_running = true;
    }
    first = false;
    if (r.walk_stop_request) break;
    // Without a walk_wait callback the walk makes a single step.
    if (!cb.walk_wait || !cb.walk_wait()) break;
  } while (!end);
  if (r.walk_running && cb.walk_window) cb.walk_window(false);
  r.walk_running = false;
}

// Sets the flag and no more; the loop in hklrama tests it after each step and closes the window
// itself.
void proc_stop_hklrama(curvidex_params& p) { p.readers.walk_stop_request = true; }

}  // namespace curvidex_classic
