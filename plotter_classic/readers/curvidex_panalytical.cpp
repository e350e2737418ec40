// PANalytical text formats (JCP, CSV: parsed by the library's readers; UDF
// read here) and the older Philips scan files of blocks (read here).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "curvidex_readers.h"
#include "curvidex_readers_internal.h"
#include "korv_diffraction_patterns.h"
#include "korv_io_format.h"
#include "korv_io_units.h"

namespace curvidex_classic {

using namespace readers_internal;

namespace {

constexpr int panalytical_unit = 77;

// The wavelength lines a head holds: the first, the second wavelength and
// the ratio; a value the file does not give stays as it was.
struct Wavelength_Lines {
  bool alpha1 = false, alpha2 = false, ratio = false;
};

// The scan range a head gives (its start and end lines) and whether it
// gives the step; a value it does not give stays as it was.
struct Head_Range {
  bool start = false, end = false;
  float first = 0.0f, last = 0.0f;
  bool step = true;
};

// The name a box title gives: trimmed, or (padded) as the 256-character
// name field holds it, blanks and all; a longer name whole.
std::string title_name(const std::string& name, bool padded) {
  std::string t(trimmed(name));
  if (padded && t.size() < 256) t.resize(256, ' ');
  return t;
}

// Head lines given to the library's routine in place of the file's: by
// their line (0-based).
using Replaced_Lines = std::vector<std::pair<size_t, std::string>>;

// One free-format read of the two values of a point, from line i on, over
// as many lines as it needs (blank lines passed over), the rest of its
// last line unread.  The values' texts go to `text` as "x,y" (a value null
// or not given: empty, which the library's reader takes as one that does
// not read); i becomes the line after the read.  False when only blank
// lines are left.
bool free_format_point(const Unit_Lines& lines, size_t& i, size_t line_length, std::string& text) {
  Free_Items it;
  for (; i < lines.size() && it.n < 2 && !it.ended; ++i) it.take(lines[i].substr(0, line_length), 2);
  if (!it.any) return false;
  text.append(it.item[0]).append(",").append(it.item[1]).append("\n");
  return true;
}

// The unit's lines from line from, those of `replaced` by their new text.
// From line `points_from` on, the points, each read free-format, one line
// of "x,y" a point.
std::string text_replaced(const Reader_State& r, size_t from, const Replaced_Lines& replaced,
                          size_t points_from = size_t(-1), size_t line_length = 132) {
  std::string text;
  const Unit_Lines lines{r};
  for (size_t i = from; i < lines.size() && i < points_from; ++i) {
    const auto at = std::find_if(replaced.begin(), replaced.end(), [i](const auto& e) { return e.first == i; });
    text.append(at == replaced.end() ? lines[i] : std::string_view(at->second));
    text += '\n';
  }
  for (size_t i = std::max(from, points_from); i < lines.size();)
    if (!free_format_point(lines, i, line_length, text)) break;
  return text;
}

// replaced: head lines whose value is missing, kept from the library's
// routine (their values stay as they were).
void read_with(curvidex_params& p, const Reader_Callbacks& cb, Library_Reader reader, bool whole_file,
               Wavelength_Lines given, Head_Range range, const Replaced_Lines& replaced,
               bool padded_title = false, size_t points_from = size_t(-1)) {
  Reader_State& r = p.readers;
  const int slot = p.state.selection.nb_patterns;
  korv::Diffraction_Pattern pat;
  korv::io::open_unit_text(panalytical_unit, text_replaced(r, whole_file ? 0 : r.unit_next, replaced, points_from));
  reader(panalytical_unit, pat);
  korv::io::close_unit(panalytical_unit);
  // The head's values were read before; what the library's reader refuses
  // is the file's layout.
  if (korv::DiffPatt_Error_Flag) {
    report(p, cb, "Curvidex message: " + title_name(r.data_file_name, padded_title), "! Erroneous format !",
           " => ! Erroneous format !");
    p.state.command.read_ok = false;
    return;
  }
  // More points than the store holds: said, and the first MaxPoints kept.
  if (pat.npts > p.dims.MaxPoints) {
    r.NPTS = p.dims.MaxPoints;
    increase_maxpoints(p, r.NPTS, cb.out);
    pat.npts = p.dims.MaxPoints;
  }
  for (int i = 1; i <= pat.npts; ++i) {
    p.store.X(i, slot) = pat.x(i);
    p.store.Y(i, slot) = pat.y(i);
    p.store.sigY(i, 1) = counting_sigma(pat.y(i));
  }
  p.store.nombre_de_points(slot) = pat.npts;
  if (given.alpha1) p.store.wavelength(slot) = r.lambda1 = pat.conv(1);
  if (given.alpha2) r.lambda2 = pat.conv(2);
  if (given.ratio) r.lambda_ratio = pat.conv(3);
  // The scan range is the head's, whatever X the data lines hold.
  if (range.start) p.state.scan.scan_start = range.first;
  if (range.end) p.state.scan.scan_end = range.last;
  if (range.step) p.state.scan.scan_step = pat.step;
  r.NPTS = pat.npts;
  p.state.command.read_ok = true;
}

// A UDF header line's value from column k: its header lines end with two
// characters that are not part of the value.
std::string_view udf_value(std::string_view line, size_t k) {
  const size_t last = line.find_last_not_of(' ');
  if (last == std::string_view::npos || last < k + 2) return std::string_view();
  return line.substr(k, last - 1 - k);
}

}  // namespace

// A UDF file, read here: the head's keyword lines (each value ends two
// characters before the line's last one) up to "RawScan", then the counts,
// eight a line in fields of 8 columns and one blank.
void data_panalytical_udf(curvidex_params& p, const Reader_Callbacks& cb) {
  Reader_State& r = p.readers;
  Scan_State& scan = p.state.scan;
  const int slot = p.state.selection.nb_patterns;
  const Unit_Lines lines{r};
  const auto erroneous = [&]() {
    report(p, cb, "Curvidex message: " + std::string(trimmed(r.data_file_name)), "! Erroneous format !",
           " => ! Erroneous format !");
    p.state.command.read_ok = false;
  };
  // A value that is not there (an empty or blank field) ends its read as
  // the end of a record: no error, the value stays as it was.
  const auto real_of = [&](std::string_view v, float& out, const char* name) {
    double d = out;
    const int status = korv::io::read_list_real(v, d);
    if (status > 0) {
      read_error(p, cb, "Error reading the \"" + std::string(name) + "\" value");
      return false;
    }
    if (status == 0) out = static_cast<float>(d);
    return true;
  };
  // A free-format text item: between quotes (' or ", a doubled quote
  // standing for one) or up to a blank, a comma or a slash; false for a
  // null value or none (the value stays as it was).
  const auto text_item = [](std::string_view v, std::string& item) {
    v = left_trimmed(v);
    if (v.empty() || v[0] == ',' || v[0] == '/') return false;
    item.clear();
    if (v[0] != '\'' && v[0] != '"') {
      item = v.substr(0, v.find_first_of(" \t,/"));
      return true;
    }
    for (size_t k = 1; k < v.size(); ++k) {
      if (v[k] == v[0]) {
        if (k + 1 < v.size() && v[k + 1] == v[0]) ++k;
        else break;
      }
      item += v[k];
    }
    return true;
  };
  bool monochromator = false, have_step = false;
  int n = 0;
  size_t i = r.unit_next;
  for (;; ++i) {
    if (i >= lines.size()) return erroneous();
    const std::string_view line = lines[i].substr(0, 132);
    if (starts_with(line, "SampleIdent,")) {
      p.state.legends.main_title = std::string(trimmed(udf_value(line, 12)));
    } else if (starts_with(line, "DiffrType,  ")) {
      std::string item;
      if (slot >= 1 && slot <= p.store.Diffractometer.size() && text_item(udf_value(line, 12), item))
        p.store.Diffractometer(slot) = item.substr(0, 64);
    } else if (starts_with(line, "LabdaAlpha1,")) {
      if (!real_of(udf_value(line, 12), r.lambda1, "LabdaAlpha1")) return;
      p.store.wavelength(slot) = r.lambda1;
    } else if (starts_with(line, "LabdaAlpha2,")) {
      if (!real_of(udf_value(line, 12), r.lambda2, "LabdaAlpha2")) return;
    } else if (starts_with(line, "RatioAlpha21,")) {
      if (!real_of(udf_value(line, 13), r.lambda_ratio, "RatioAlpha21")) return;
    } else if (starts_with(line, "MonochromatorUsed,")) {
      // Set by a YES, cleared by no later line.
      std::string item;
      if (text_item(udf_value(line, 18), item) && starts_with(std::string_view(item).substr(0, 16), "YES"))
        monochromator = true;
    } else if (starts_with(line, "DataAngleRange,")) {
      const std::string_view range = udf_value(line, 15);
      const size_t comma = range.find(',');
      if (comma == std::string_view::npos) {
        p.state.command.read_ok = false;
        return;
      }
      if (!real_of(range.substr(0, comma), scan.scan_start, "2Thmin") ||
          !real_of(trimmed(range.substr(comma + 1)), scan.scan_end, "2Thmax"))
        return;
    } else if (starts_with(line, "ScanStepSize,")) {
      if (!real_of(udf_value(line, 13), scan.scan_step, "ScanStepSize")) return;
      have_step = true;
      // The nearest whole number of steps, plus one (its integer part, so 0
      // down to a range backwards by 2.5 steps); a count past the store (a
      // zero step) is cut to it.
      const float q = (scan.scan_end - scan.scan_start) / scan.scan_step + 1.5f;
      n = q < static_cast<float>(p.dims.MaxPoints) + 1.0f ? (q <= -1.0f ? -1 : static_cast<int>(q))
                                                           : p.dims.MaxPoints + 1;
      if (n > p.dims.MaxPoints) {
        n = p.dims.MaxPoints;
        increase_maxpoints(p, n, cb.out);
      }
    } else if (starts_with(line, "RawScan")) {
      break;
    }
  }
  // No step, or fewer than no point: no pattern.  A count of 0 is a pattern
  // of no point.
  if (!have_step || n < 0) return erroneous();
  // The counts: a field that does not read is left at zero.
  for (int k = 0; k < n; ++k) {
    const size_t line_at = i + 1 + static_cast<size_t>(k / 8);
    const std::string_view line = line_at < lines.size() ? lines[line_at].substr(0, 132) : std::string_view();
    const size_t at = static_cast<size_t>(9 * (k % 8));
    float y = 0.0f;
    korv::io::read_fmt(at < line.size() ? line.substr(at, 8) : std::string_view(), "(f8.0)", y);
    p.store.Y(k + 1, slot) = y;
    p.store.X(k + 1, slot) = scan.scan_start + static_cast<float>(k) * scan.scan_step;
    p.store.sigY(k + 1, 1) = counting_sigma(y);
  }
  p.store.nombre_de_points(slot) = n;
  p.store.wavelength(slot) = r.lambda1;
  if (monochromator) {
    r.lambda2 = r.lambda1;
    r.lambda_ratio = 1.0f;
  }
  r.NPTS = n;
  p.state.command.read_ok = true;
}

// A JCP or CSV head read in order, from line from up to the data keyword,
// before the library reads the file: a value that does not read is said
// with its keyword's words (false then); a value that is missing (the line
// ends first) is the end of a record, no error: the value stays as it was
// and its line is listed in replaced (a count by the count in force).  A value starts skip columns after its
// keyword; the Data angle range holds two values.  given: the values read,
// by the key's place in keys.  The title line sets the plot's title when it
// is read, a later one over an earlier one.
namespace {
// The current-file value a head line sets as it is read.
enum class Head_Target { lambda1, lambda2, ratio, range, start, end, step, count };
struct Head_Key {
  std::string_view keyword, context;
  int values;  // 1 or 2 reals; 0: one integer
  Head_Target target;
};
struct Head_Values {
  std::vector<std::array<bool, 2>> given;
  std::vector<std::array<double, 2>> values;
  Replaced_Lines replaced;
  // A count above the store read after the data block: its box has cleared
  // read_ok, which no later line sets again.
  bool cut_after_block = false;
};
bool head_values_read(curvidex_params& p, const Reader_Callbacks& cb, size_t from, size_t skip,
                      std::string_view data, std::string_view title, std::span<const Head_Key> keys,
                      Head_Values& h, std::string_view block = {}) {
  const Unit_Lines lines{p.readers};
  h.given.assign(keys.size(), {false, false});
  h.values.assign(keys.size(), {0.0, 0.0});
  h.replaced.clear();
  h.cut_after_block = false;
  const int slot = p.state.selection.nb_patterns;
  Scan_State& scan = p.state.scan;
  // Each value read is in force at once, also when a later line fails.
  const auto store = [&](Head_Target t, int j, double d) {
    const float f = static_cast<float>(d);
    switch (t) {
      case Head_Target::lambda1:
        p.readers.lambda1 = f;
        p.store.wavelength(slot) = f;
        break;
      case Head_Target::lambda2: p.readers.lambda2 = f; break;
      case Head_Target::ratio: p.readers.lambda_ratio = f; break;
      case Head_Target::range: (j == 0 ? scan.scan_start : scan.scan_end) = f; break;
      case Head_Target::start: scan.scan_start = f; break;
      case Head_Target::end: scan.scan_end = f; break;
      case Head_Target::step: scan.scan_step = f; break;
      case Head_Target::count: break;
    }
  };
  bool after_block = false;
  int block_count = p.store.nombre_de_points(slot);  // the count the data block will read
  size_t data_lines = 0;  // lines of the data block still to pass over
  for (size_t i = from; i < lines.size(); ++i) {
    if (data_lines > 0) {
      --data_lines;
      continue;
    }
    const std::string_view line = lines[i].substr(0, 132);
    if (starts_with(line, data)) break;
    // The data block's lines, ceil(N/5) of them and at least one, are no
    // head lines whatever they hold.
    if (!block.empty() && starts_with(line, block)) {
      after_block = true;
      data_lines = static_cast<size_t>(std::max(1, (block_count + 4) / 5));
      continue;
    }
    if (starts_with(line, title)) {
      p.state.legends.main_title = std::string(trimmed(line.substr(std::min(line.size(), title.size() + skip))));
      continue;
    }
    for (size_t at = 0; at < keys.size(); ++at) {
      const Head_Key& k = keys[at];
      if (!starts_with(line, k.keyword)) continue;
      const std::string_view value = line.substr(std::min(line.size(), k.keyword.size() + skip));
      std::array<double, 2>& v = h.values[at];
      const int want = std::max(1, k.values);
      Free_Items it;
      it.take(value, want);
      bool all = it.n == want, bad = false;
      int n = 0;
      for (int j = 0; j < it.n && !bad; ++j) {
        if (it.null[j]) {
          all = false;
          continue;
        }
        if (k.values == 0) {
          bad = korv::io::read_list_int(it.item[j], n) != 0;
          continue;
        }
        double d = 0.0;
        bad = korv::io::read_list_real(it.item[j], d) != 0;
        if (bad) break;
        v[size_t(j)] = d;
        h.given[at][size_t(j)] = true;
        store(k.target, j, d);
      }
      if (bad) {
        read_error(p, cb, "Error reading the \"" + std::string(k.context) + "\" line");
        return false;
      }
      if (k.values == 0 && all) {
        // A count beyond the store: said at its line, and the first
        // MaxPoints points read.
        if (n > p.dims.MaxPoints) {
          n = p.dims.MaxPoints;
          increase_maxpoints(p, n, cb.out);
          h.cut_after_block = h.cut_after_block || after_block;
        }
        v[0] = n;
        h.given[at][0] = true;
      }
      // A line whose values are all read goes to the library's reader as
      // plain numbers (a slash, a null or a repeat count r*c read here as
      // the free-format read does; a count cut to the store).
      std::string text;
      if (all) {
        text = std::string(k.keyword) + (skip > 0 ? "," : " ");
        if (k.values == 0) {
          text += std::to_string(n);
          block_count = n;
        } else {
          char b[32];
          for (int j = 0; j < k.values; ++j) {
            std::snprintf(b, sizeof b, "%s%.9g", j > 0 ? "," : "", v[size_t(j)]);
            text += b;
          }
        }
      } else if (k.values == 0) {
        // A count missing keeps the one in force: given by an earlier line
        // of the file, else the slot's.
        const int count = h.given[at][0] ? static_cast<int>(v[0]) : p.store.nombre_de_points(slot);
        text = std::string(k.keyword) + (skip > 0 ? "," : "") + std::to_string(count);
        block_count = count;
      }
      // A real missing: the line is not the library's (the values read from
      // it are in force already).
      h.replaced.emplace_back(i, std::move(text));
      break;
    }
  }
  return true;
}
}  // namespace

// A .jcp file reads its own head.
void data_panalytical_jcp(curvidex_params& p, const Reader_Callbacks& cb) {
  using T = Head_Target;
  static constexpr Head_Key keys[] = {
      {"##$WAVELENGTH ALPHA1=", "##$WAVELENGTH ALPHA1=", 1, T::lambda1},
      {"##$WAVELENGTH ALPHA2=", "##$WAVELENGTH ALPHA2=", 1, T::lambda2},
      {"##$INTENSITY RATIO ALPHA2/ALPHA1=", "##$INTENSITY RATIO ALPHA2/ALPHA1=", 1, T::ratio},
      {"## FIRSTX=", "## FIRSTX=", 1, T::start},
      {"## LASTX= ", "## LASTX=", 1, T::end},
      {"## DELTAX=", "## DELTAX=", 1, T::step},
      {"## NPOINTS=", "## NPOINTS=", 0, T::count}};
  // The step in force when the reading starts: a "## DELTAX=" line after
  // the data block does not space its points.
  const float step_in_force = p.state.scan.scan_step;
  Head_Values h;
  if (!head_values_read(p, cb, 0, 0, "## END=", "## TITLE=", keys, h, "## XYDATA= X++<Y..Y>")) return;
  const Head_Range range{h.given[3][0], h.given[4][0], static_cast<float>(h.values[3][0]),
                         static_cast<float>(h.values[4][0])};
  // A data line that does not read does not stop the block.
  korv::Panalytical_Options o;
  o.keep_unreadable_points = true;
  // No step given before the block: the one in force spaces the points of
  // a data line.
  o.jcp_step = step_in_force;
  // No count line: the slot's count.
  o.npts_in_force = std::max(0, p.store.nombre_de_points(p.state.selection.nb_patterns));
  read_with(p, cb, [o](int unit, korv::Diffraction_Pattern& pat) { korv::Read_Pattern_Panalytical_JCP(unit, pat, o); },
            true, {h.given[0][0], h.given[1][0], h.given[2][0]}, range, h.replaced, true);
  if (h.cut_after_block) p.state.command.read_ok = false;
}
void data_panalytical_csv(curvidex_params& p, const Reader_Callbacks& cb) {
  using T = Head_Target;
  static constexpr Head_Key keys[] = {{"K-Alpha1 wavelength", "K-Alpha1 wavelength", 1, T::lambda1},
                                      {"K-Alpha2 wavelength", "K-Alpha2 wavelength", 1, T::lambda2},
                                      {"Ratio K-Alpha2/K-Alpha1", "Ratio K-Alpha2/K-Alpha1", 1, T::ratio},
                                      {"Data angle range", "Data angle range", 2, T::range},
                                      {"Scan step size", "Scan step size", 1, T::step},
                                      {"No. of points", "No. of points", 0, T::count}};
  Head_Values h;
  if (!head_values_read(p, cb, p.readers.unit_next, 1, "[Scan points]", "Title 1", keys, h)) return;
  // The points, read free-format, start on the line after the column line
  // that follows "[Scan points]".
  size_t points_from = size_t(-1);
  {
    const Unit_Lines lines{p.readers};
    for (size_t i = p.readers.unit_next; i < lines.size(); ++i)
      if (starts_with(lines[i].substr(0, 132), "[Scan points]")) {
        points_from = i + 2;
        break;
      }
  }
  const Head_Range range{h.given[3][0], h.given[3][1], static_cast<float>(h.values[3][0]),
                         static_cast<float>(h.values[3][1]), h.given[4][0]};
  // Lines of 132 characters; a data line that does not read does not stop
  // the points.
  korv::Panalytical_Options o;
  o.keep_unreadable_points = true;
  o.csv_line_length = 132;
  // No count line: the slot's count.
  o.npts_in_force = std::max(0, p.store.nombre_de_points(p.state.selection.nb_patterns));
  read_with(p, cb, [o](int unit, korv::Diffraction_Pattern& pat) { korv::Read_Pattern_Panalytical_CSV(unit, pat, o); },
            false, {h.given[0][0], h.given[1][0], h.given[2][0]}, range, h.replaced, false, points_from);
}

void data_panalytical_text(curvidex_params& p, const Reader_Callbacks& cb) {
  const Data_Kind_State& k = p.state.kind;
  if (k.udf_data)
    data_panalytical_udf(p, cb);
  else if (k.jcp_data)
    data_panalytical_jcp(p, cb);
  else
    data_panalytical_csv(p, cb);
}

void data_old_philips(curvidex_params& p, const Reader_Callbacks& cb) {
  Reader_State& r = p.readers;
  Selection_State& sel = p.state.selection;
  const int first = sel.nb_patterns;
  std::string line;
  // Each item is read by its own free-format read, on its own line.
  // A null item (a comma first, or a slash) leaves v as it was.
  auto item = [&](double& v, const char* what) {
    while (next_data_line(p, line)) {
      if (blank(line)) continue;
      Free_Items it;
      it.take(line, 1);
      if (it.n == 0 || it.null[0]) return true;
      if (korv::io::read_list_real(it.item[0], v) == 0) return true;
      read_error(p, cb, "Error reading line " + std::to_string(r.unit_next) + ": " + what);
      return false;
    }
    read_error(p, cb, std::string("! The file ends before the ") + what + " of its last block !");
    return false;
  };
  int blocks = 0;
  int last_block = 1;  // the block number of the last block read
  // A block's items; a null one keeps the value of the block before.
  double m = 0, b = 0, monitor = 0, start = 0, end = 0;
  for (;;) {
    // The end of the file before a block's first item ends the file.
    size_t at = r.unit_next;
    const Unit_Lines lines{r};
    while (at < lines.size() && blank(lines[at])) ++at;
    if (at >= lines.size()) break;
    if (!item(m, "point count") || !item(b, "block number") || !item(monitor, "monitor") || !item(start, "start") ||
        !item(end, "end"))
      return;
    const int q = first + blocks;  // blocks fill consecutive slots
    last_block = static_cast<int>(b);
    if (q > p.dims.Max_Patterns) {
      max_patterns_warning(p, cb);
      break;
    }
    const int n = static_cast<int>(m) + 1;
    if (n < 0) {
      read_error(p, cb, "! A block with a negative point count !");
      return;
    }
    // More points than the store holds: said, the first MaxPoints kept and
    // the block's other counts passed over.
    const int kept = std::min(n, p.dims.MaxPoints);
    if (n > kept) increase_maxpoints(p, kept, cb.out);
    const float x0 = 0.1f * static_cast<float>(start), x1 = 0.1f * static_cast<float>(end);
    // These files count the scan range as m - 0.5 steps for the m + 1 points.
    const float step = (x1 - x0) / (static_cast<float>(n) - 1.5f);
    const int col = q > 1 && p.store.sigY.extent(2) >= q ? q : 1;
    if (col > 1) r.sigmas_in_place = true;
    for (int i = 1; i <= n; ++i) {
      double y = 0.0;  // a null intensity is 0, not what the store held
      if (!item(y, "intensities")) return;
      if (i > kept) continue;
      p.store.X(i, q) = x0 + static_cast<float>(i - 1) * step;
      p.store.Y(i, q) = static_cast<float>(y);
      p.store.sigY(i, col) = counting_sigma(static_cast<float>(y));
    }
    p.store.nombre_de_points(q) = kept;
    p.store.Moniteur(q) = static_cast<float>(monitor);
    p.store.sigma(q) = 1;
    p.store.data_file_features(q).full_path = r.data_file_name;
    p.store.data_file_features(q).format_code = r.data_file_format;
    p.state.scan.scan_start = x0;
    p.state.scan.scan_end = x1;
    p.state.scan.scan_step = step;
    ++blocks;
  }
  if (blocks == 0) {
    read_error(p, cb, "! No block in the file !");
    return;
  }
  // A last block numbered other than 1 marks a scan series: its patterns
  // are named by their index.
  p.state.kind.philips_multi_range = last_block != 1;
  sel.nb_patterns = first + blocks - 1;
  sel.nb_files_on_screen = std::max(sel.nb_files_on_screen, sel.nb_patterns);
  p.state.command.read_ok = true;
}

}  // namespace curvidex_classic
