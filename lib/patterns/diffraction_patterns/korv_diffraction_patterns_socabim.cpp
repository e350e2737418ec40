// Socabim UXD files: every scan (Read_Socabim_Scans) and the first scan as
// a pattern (Read_Pattern_Socabim).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "korv_diffraction_patterns_internal.h"
#include "korv_diffraction_patterns_readers.h"
#include "korv_io_format.h"
#include "korv_io_units.h"

namespace korv {

using namespace diffpatt;

namespace {

std::string_view right_trimmed(std::string_view s) {
  const size_t e = s.find_last_not_of(" \t\r");
  return e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1);
}

bool blank(std::string_view s) { return s.find_first_not_of(" \t\r") == std::string_view::npos; }

std::string_view stripped(std::string_view s) { return right_trimmed(left_trimmed(s)); }

// One finite list-directed real (the first item of text).
bool list_real(std::string_view text, float& v) {
  double d = 0.0;
  if (io::read_list_real(text, d) != io::io_ok || !std::isfinite(d)) return false;
  v = static_cast<float>(d);
  return true;
}

bool is_separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; }

// The values of a free-format line appended to out: items separated by
// blanks, tabs or commas, "/" ending the list, r*c for r copies of c.
// False at an item that is no number.
bool free_values(std::string_view l, std::vector<float>& out) {
  size_t i = 0;
  const size_t n = l.size();
  for (;;) {
    while (i < n && is_separator(l[i])) ++i;
    if (i >= n || l[i] == '/') return true;
    const size_t b = i;
    while (i < n && !is_separator(l[i]) && l[i] != '/') ++i;
    const std::string_view item = l.substr(b, i - b);
    const size_t star = item.find('*');
    float v = 0.0f;
    if (star == std::string_view::npos) {
      if (!list_real(item, v)) return false;
      out.push_back(v);
      continue;
    }
    int r = 0;
    if (io::read_list_int(item.substr(0, star), r) != io::io_ok || r < 1 || !list_real(item.substr(star + 1), v))
      return false;
    out.insert(out.end(), static_cast<size_t>(r), v);
  }
}

// The fields of a separated line appended to out (empty fields skipped, each
// field's first item read).  False at a field that is no number.
bool separated_values(std::string_view l, char sep, std::vector<float>& out) {
  size_t b = 0;
  for (;;) {
    const size_t e = l.find(sep, b);
    const std::string_view field = stripped(l.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b));
    if (!field.empty()) {
      float v = 0.0f;
      if (!list_real(field, v)) return false;
      out.push_back(v);
    }
    if (e == std::string_view::npos) return true;
    b = e + 1;
  }
}

// _DRIVE's value: its first item, one quote removed at each end.
std::string drive_item(std::string_view v) {
  const size_t end = v.find_first_of(" \t,");
  if (end != std::string_view::npos && v.front() != '\'') v = v.substr(0, end);
  if (!v.empty() && v.front() == '\'') v.remove_prefix(1);
  if (!v.empty() && v.back() == '\'') v.remove_suffix(1);
  return std::string(left_trimmed(v));
}

bool rates(Socabim_Block b) { return b == Socabim_Block::cps || b == Socabim_Block::two_theta_cps; }

// The header of one scan, up to its block keyword.  False when the file
// ended before any keyword line of a scan that need not be there (first
// false): no scan.
bool read_header(Line_Source& src, Socabim_Scan& s, const Socabim_Options& o, bool first) {
  std::string line;
  bool keyword_seen = false;
  bool two_theta_read = false;
  float two_theta = 0.0f;
  for (;;) {
    if (src.next(line) != io::io_ok) {
      if (!first && !keyword_seen) return false;
      s.failure = Socabim_Failure::format;
      return true;
    }
    if (blank(line)) continue;
    const std::string_view l = right_trimmed(line);
    if (l.front() == '_') keyword_seen = true;
    const size_t eq = l.find('=');
    const bool has_value = eq != std::string_view::npos;
    const std::string_view value = has_value ? stripped(l.substr(eq + 1)) : std::string_view();
    // A numeric keyword: a blank value changes nothing.
    auto number = [&](float& field, bool* read = nullptr) {
      if (value.empty()) return true;
      if (!list_real(value, field)) {
        s.failure = Socabim_Failure::key_value;
        s.failure_text = std::string(l);
        return false;
      }
      if (read) *read = true;
      return true;
    };
    bool ok = true;
    float v = 0.0f;
    bool read = false;
    // The single pattern takes only its keys: the scan's drive, date,
    // sample and temperature are ignored there (a temperature "room" too).
    const bool scan_keys = !o.single_pattern_rules;
    if (scan_keys && starts_with(l, "_DRIVE")) {
      if (has_value && !value.empty()) s.drive = drive_item(value);
    } else if (scan_keys && starts_with(l, "_DATEMEASURED")) {
      if (has_value) s.date = std::string(value.substr(0, 256));
    } else if (starts_with(l, "_COUNTS")) {
      s.block = Socabim_Block::counts;
    } else if (starts_with(l, "_CPS")) {
      s.block = Socabim_Block::cps;
    } else if (starts_with(l, "_2THETACOUNTS")) {
      s.block = Socabim_Block::two_theta_counts;
    } else if (starts_with(l, "_2THETACPS")) {
      s.block = Socabim_Block::two_theta_cps;
    } else if (scan_keys && starts_with(l, "_SAMPLE=")) {
      s.sample = std::string(value);
    } else if (starts_with(l, "_START")) {
      ok = number(s.start, &s.start_read);
    } else if (starts_with(l, "_2THETA") && o.single_pattern_rules) {
      ok = number(s.start, &s.start_read);
    } else if (starts_with(l, "_STEPSIZE")) {
      ok = number(s.step, &s.step_read);
    } else if (starts_with(l, "_STEPTIME")) {
      ok = number(s.step_time);
    } else if (starts_with(l, "_STEPCOUNT")) {
      ok = number(v, &read);
      if (ok && read) s.stepcount = v >= 2.0e9f ? 2'000'000'000 : v < 0.0f ? -1 : static_cast<int>(v);
    } else if (starts_with(l, "_WL1")) {
      ok = number(v, &read);
      if (ok && read) s.wl1 = s.pattern.conv(1) = v;
    } else if (starts_with(l, "_WL2")) {
      ok = number(v, &read);
      if (ok && read) s.wl2 = s.pattern.conv(2) = v;
    } else if (starts_with(l, "_WLRATIO")) {
      ok = number(v, &read);
      if (ok && read) s.wl_ratio = s.pattern.conv(3) = v;
    } else if (scan_keys && starts_with(l, "_TEMPERATURE")) {
      ok = number(s.temperature);
    } else if (starts_with(l, "_2THETA") && has_value && o.two_theta_start) {
      ok = number(two_theta, &two_theta_read);
    }
    if (!ok) return true;
    if (s.block == Socabim_Block::none) continue;
    auto next_non_blank = [&] {
      do {
        if (src.next(line) != io::io_ok) {
          s.failure = Socabim_Failure::format;
          return false;
        }
      } while (blank(line));
      return true;
    };
    if (o.single_pattern_rules) {
      // A keyword line with "=" is followed by one line that is no data (the
      // file ending there: the mode message); in the modes but _CPS, when
      // the first non-blank line after it holds "=", so is that line (the
      // file ending before either: the instr message).
      if (has_value) {
        if (src.next(line) != io::io_ok) {
          s.failure = Socabim_Failure::format;
          return true;
        }
        while (blank(line))
          if (src.next(line) != io::io_ok) {
            s.failure = Socabim_Failure::instr;
            return true;
          }
        if (s.block != Socabim_Block::cps && line.find('=') != std::string::npos && !next_non_blank()) {
          s.failure = Socabim_Failure::instr;
          return true;
        }
      }
    } else if (s.block != Socabim_Block::cps && has_value) {
      // A block keyword with "=" (but _CPS) is followed by one line that is no data.
      if (!next_non_blank()) return true;
    }
    break;
  }
  if (!s.start_read && o.two_theta_start && two_theta_read) s.start = two_theta;
  const bool start = s.start_read || (o.two_theta_start && two_theta_read);
  const int limit = o.max_points > 0 ? o.max_points : max_file_points;
  if (o.single_pattern_rules) {
    // Keys that do not occur leave the start and step as they were; a zero
    // or negative step (a descending scan) is read beside a _STEPCOUNT,
    // without one it leaves no room for a point.
    if (s.stepcount <= 0 && !(s.step > 1.0e-6f)) s.failure = Socabim_Failure::step_not_positive;
    else if (s.stepcount > limit) s.failure = Socabim_Failure::stepcount_over_limit;
  } else if ((!start || !s.step_read) && !o.last_start_step) {
    s.failure = Socabim_Failure::no_start_or_step;
  } else if (!(s.step > 0.0f) && !o.any_step) {
    s.failure = Socabim_Failure::step_not_positive;
  } else if (s.stepcount > limit) {
    s.failure = Socabim_Failure::stepcount_over_limit;
  }
  return true;
}

// The block of one scan into values.
void read_block(Line_Source& src, Socabim_Scan& s, const Socabim_Options& o, std::vector<float>& values,
                std::vector<float>& line_values) {
  // max_points bounds the points below it; without it, max_file_points is the most.
  const long limit = o.max_points > 0 ? o.max_points : static_cast<long>(max_file_points) + 1;
  const bool angle = s.block == Socabim_Block::two_theta_counts || s.block == Socabim_Block::two_theta_cps;
  const bool caps = o.stepcount_caps && s.stepcount > 0;
  values.clear();
  // _STEPCOUNT bounds the values; room is made as they are read.
  if (s.stepcount > 0) values.reserve(static_cast<size_t>(std::min<long>({s.stepcount, limit, 1L << 20})));
  std::string line;
  int data_line = 0;
  bool layout_known = false;
  char sep = 0;
  auto fail = [&](Socabim_Failure f, std::string_view l) {
    s.failure = f;
    s.failure_line = data_line;
    s.failure_text = std::string(l);
  };
  // Passes over the rest of the block, up to its ";" line.
  auto to_block_end = [&] {
    while (src.next(line) == io::io_ok)
      if (!line.empty() && line[0] == ';') {
        s.comment_ended = true;
        break;
      }
  };
  bool data_line_met = false;
  while (src.next(line) == io::io_ok) {
    ++data_line;
    if (blank(line)) continue;
    data_line_met = true;
    if (line[0] == ';') {
      s.comment_ended = true;
      break;
    }
    const std::string_view l = right_trimmed(line);
    if (!layout_known) {
      layout_known = true;
      sep = l.find('\t') != std::string_view::npos ? '\t'
            : l.find(';') != std::string_view::npos ? ';'
            : l.find(',') != std::string_view::npos ? ','
                                                    : 0;
    }
    line_values.clear();
    if (!(sep ? separated_values(l, sep, line_values) : free_values(l, line_values))) {
      if (o.single_pattern_rules) {
        // The data end there; a keyword line begins the next scan.
        if (l.front() == '_') {
          src.back();
          s.comment_ended = true;
        }
        break;
      }
      fail(Socabim_Failure::bad_value, l);
      if (o.next_scan_after_bad_value) {
        // The fields of a separated line before the bad one are points.
        const size_t from = angle ? 1 : 0;
        if (sep && line_values.size() > from &&
            static_cast<long>(values.size() + line_values.size() - from) < limit)
          values.insert(values.end(), line_values.begin() + static_cast<long>(from), line_values.end());
        to_block_end();
      }
      break;
    }
    if (!sep && line_values.empty()) {
      fail(Socabim_Failure::no_values, l);
      if (o.next_scan_after_bad_value) to_block_end();
      break;
    }
    const size_t from = angle && !line_values.empty() ? 1 : 0;
    const long added = static_cast<long>(line_values.size() - from);
    const long n = static_cast<long>(values.size());
    if (n + added >= limit) {
      fail(Socabim_Failure::point_limit, l);
      if (o.next_scan_after_point_limit) to_block_end();
      break;
    }
    if (caps && n + added > s.stepcount) {
      fail(Socabim_Failure::stepcount_exceeded, l);
      break;
    }
    values.insert(values.end(), line_values.begin() + static_cast<long>(from), line_values.end());
  }
  // One pattern: a first data line that does not read leaves no point, no error.
  if (s.failure == Socabim_Failure::none && values.empty() && !o.empty_scans &&
      !(o.single_pattern_rules && data_line_met))
    s.failure = o.single_pattern_rules ? Socabim_Failure::instr : Socabim_Failure::no_points;

  Diffraction_Pattern& pat = s.pattern;
  pat.x_min = s.start;
  pat.step = s.step;
  pat.count_time = s.step_time;
  pat.t_sample = s.temperature;
  pat.constant_step = true;
  pat.npts = static_cast<int>(values.size());
  if (pat.npts < 1) {
    pat.x_max = s.start - s.step;  // (npts - 1) * step + start
    set_extremes(pat);
    return;
  }
  Allocate_Diffraction_Pattern(pat);
  const bool per_second = rates(s.block) && s.step_time > 0.0f;
  for (int i = 1; i <= pat.npts; ++i) {
    const float y = values[static_cast<size_t>(i - 1)];
    pat.x(i) = s.start + static_cast<float>(i - 1) * s.step;
    pat.y(i) = y;
    pat.sigma(i) = per_second ? std::fabs(y) / s.step_time : std::fabs(y);
  }
  pat.x_max = static_cast<float>(pat.npts - 1) * s.step + s.start;
  set_extremes(pat);
}

std::string failure_message(const Socabim_Scan& s, const Socabim_Options& o) {
  const std::string head = " Error on Socabim UXD Intensity file, ";
  char at[64];
  std::snprintf(at, sizeof at, "at data line %d: ", s.failure_line);
  switch (s.failure) {
    case Socabim_Failure::none: return {};
    case Socabim_Failure::format: return head + "check your mode parameter!";
    case Socabim_Failure::key_value: return head + "a key value is no number: " + s.failure_text;
    case Socabim_Failure::no_start_or_step: return head + "no _START or no _STEPSIZE!";
    case Socabim_Failure::step_not_positive: return " Error in Intensity file, Step value was zero!";
    case Socabim_Failure::stepcount_over_limit:
      return head + "_STEPCOUNT above " + std::to_string(o.max_points > 0 ? o.max_points : max_file_points) +
             " points!";
    case Socabim_Failure::bad_value: return head + "a value that is no number " + at + s.failure_text;
    case Socabim_Failure::no_values: return head + "no value " + at + s.failure_text;
    case Socabim_Failure::stepcount_exceeded: return head + "more intensities than _STEPCOUNT announces!";
    case Socabim_Failure::point_limit:
      return head + "more points than " + std::to_string(o.max_points > 0 ? o.max_points - 1 : max_file_points) +
             " " + at;
    case Socabim_Failure::no_points: return " Error in Intensity file, Number of points negative or zero!";
    case Socabim_Failure::instr: return head + "check your instr parameter!";
  }
  return {};
}

// True when a keyword line follows (any_line: when any line follows).
bool keyword_follows(Line_Source& src, bool any_line) {
  std::string line;
  while (src.next(line) == io::io_ok)
    if (any_line || (!line.empty() && line[0] == '_')) return true;
  return false;
}

}  // namespace

void Read_Socabim_Scans(int unit, std::vector<Socabim_Scan>& scans, const Socabim_Options& options,
                        bool* more_scans) {
  Init_Err_DiffPatt();
  scans.clear();
  if (more_scans) *more_scans = false;
  Line_Source src{unit, 0};
  std::vector<float> values, line_values;
  for (;;) {
    if (options.max_scans > 0 && static_cast<int>(scans.size()) >= options.max_scans) {
      if (more_scans) *more_scans = keyword_follows(src, options.more_after_any_line);
      return;
    }
    Socabim_Scan scan;
    scan.start = options.start;
    scan.step = options.step;
    if (options.last_start_step && !scans.empty()) {
      scan.start = scans.back().start;
      scan.step = scans.back().step;
    }
    if (!read_header(src, scan, options, scans.empty())) return;
    if (scan.failure == Socabim_Failure::none) read_block(src, scan, options, values, line_values);
    scans.push_back(std::move(scan));
    const Socabim_Scan& s = scans.back();
    if (s.failure != Socabim_Failure::none) {
      set_diffpatt_error(failure_message(s, options));
      const bool bad_value = s.failure == Socabim_Failure::bad_value || s.failure == Socabim_Failure::no_values;
      if (!(s.failure == Socabim_Failure::point_limit && options.next_scan_after_point_limit) &&
          !(bad_value && options.next_scan_after_bad_value))
        return;
    }
    if (!s.comment_ended) return;
  }
}

void Read_Pattern_Socabim(int unit, Diffraction_Pattern& pat) {
  pat.t_sample = pat.t_set = pat.scale = pat.monitor = 0.0f;
  std::vector<Socabim_Scan> scans;
  Socabim_Options o;
  o.max_scans = 1;
  o.single_pattern_rules = true;
  o.start = pat.x_min;
  o.step = pat.step;
  Read_Socabim_Scans(unit, scans, o);
  // The start and step keys read so far stay in the record, also on a failure.
  if (!scans.empty()) {
    pat.x_min = scans.front().start;
    pat.step = scans.front().step;
  }
  if (DiffPatt_Error_Flag) {
    // Without a _STEPCOUNT a step up to 1e-6 leaves no room for a point.
    if (!scans.empty() && scans.front().failure == Socabim_Failure::step_not_positive)
      set_diffpatt_error(" Error in Intensity file, Number of points negative or zero!");
    return;
  }
  Socabim_Scan& s = scans.front();
  if (rates(s.block) && !(s.step_time > 0.0f))
    return set_diffpatt_error(" Error on Socabim UXD Intensity file, counts per second without a positive _STEPTIME!");
  Diffraction_Pattern& from = s.pattern;
  pat.x_min = from.x_min;
  pat.x_max = from.x_max;
  pat.y_min = from.y_min;
  pat.y_max = from.y_max;
  pat.step = from.step;
  pat.npts = from.npts;
  // The step time serves the variances only, and the sample temperature is
  // not taken from the file: t_sample stays 0, count_time as it was.
  pat.constant_step = true;
  // Wavelength keys the file does not give leave their fields as they were.
  if (s.wl1) pat.conv(1) = *s.wl1;
  if (s.wl2) pat.conv(2) = *s.wl2;
  if (s.wl_ratio) pat.conv(3) = *s.wl_ratio;
  pat.has_y = from.has_y;
  pat.has_ycalc = from.has_ycalc;
  pat.has_background = from.has_background;
  pat.has_sigma = from.has_sigma;
  pat.alloc_x = from.alloc_x;
  pat.alloc_y = from.alloc_y;
  pat.alloc_ycalc = from.alloc_ycalc;
  pat.alloc_background = from.alloc_background;
  pat.alloc_sigma = from.alloc_sigma;
  pat.alloc_status = from.alloc_status;
  pat.x = std::move(from.x);
  pat.y = std::move(from.y);
  pat.sigma = std::move(from.sigma);
  pat.status = std::move(from.status);
  pat.ycalc = std::move(from.ycalc);
  pat.background = std::move(from.background);
  pat.contributions = std::move(from.contributions);
}

}  // namespace korv
