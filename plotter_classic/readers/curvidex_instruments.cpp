// Instrument-coded pattern files (the refinement program's INSTRM layouts
// 0, 1, 3, 5, 6, 8 and 11): INSTRM 0, 1 and 8 are read here, the others by
// the library's readers; the pattern goes into its slot with the sigma
// rules of the plotter.
#include <algorithm>
#include <cmath>
#include <vector>

#include "curvidex_macros.h"
#include "curvidex_readers.h"
#include "curvidex_readers_internal.h"
#include "korv_diffraction_patterns.h"
#include "korv_io_format.h"
#include "korv_io_units.h"

namespace curvidex_classic {

using namespace readers_internal;

namespace {

constexpr int instrm_unit = 73;

struct Instrm_Layout {
  int code;
  int instrm;
  bool cells;  // the variance is count / cells
};

const Instrm_Layout layouts[] = {
    {2, 0, false}, {3, 1, true}, {4, 3, true}, {6, 5, false}, {7, 6, true}, {8, 8, false}, {10, 11, false},
};

// The plotter's rules of the layouts that the refinement program reads
// otherwise (its readers keep the library's defaults).
korv::Instr_Layout_Rules plotter_rules(const curvidex_params& p, bool raw_instrm11) {
  korv::Instr_Layout_Rules r;
  r.line_messages = true;
  r.instr3_free_line4 = true;
  r.instr3_rounded_lines = true;
  r.instr5_fixed_layout = true;
  r.instr5_squared_monitor = true;
  r.instr5_sigma_floor = true;
  r.instr6_max_lines = p.dims.MaxPoints / 10;
  r.instr6_drop_last_line = true;
  r.instr6_end_of_file_ends = true;
  r.instr6_monitor_decimals = 3;
  r.count_floor = true;
  r.instr11_raw = raw_instrm11;
  r.data_reads_unchecked = true;
  r.real_cell_counts = true;
  return r;
}

void read_layout(int instrm, int unit, korv::Diffraction_Pattern& pat, const korv::Instr_Layout_Rules& rules) {
  switch (instrm) {
    case 3: korv::Read_Pattern_Instr3(unit, pat, rules); break;
    case 5: korv::Read_Pattern_Instr5(unit, pat, rules); break;
    case 6: korv::Read_Pattern_Instr6(unit, pat, rules); break;
    default: korv::Read_Pattern_Instr11(unit, pat, rules); break;
  }
}

}  // namespace

bool instrm_code(int code) {
  for (const Instrm_Layout& l : layouts)
    if (l.code == code) return true;
  return false;
}

namespace {

void read_instrm_layout(curvidex_params& p, const Reader_Callbacks& cb, int code);

}  // namespace

void lecture_fichier_instrm(curvidex_params& p, const Reader_Callbacks& cb) {
  read_instrm_layout(p, cb, p.readers.data_file_format);
}
void lecture_fichier_instrm0(curvidex_params& p, const Reader_Callbacks& cb) { read_instrm_layout(p, cb, 2); }
void lecture_fichier_instrm1(curvidex_params& p, const Reader_Callbacks& cb) { read_instrm_layout(p, cb, 3); }
void lecture_fichier_instrm3(curvidex_params& p, const Reader_Callbacks& cb) { read_instrm_layout(p, cb, 4); }
void lecture_fichier_instrm5(curvidex_params& p, const Reader_Callbacks& cb) { read_instrm_layout(p, cb, 6); }
void lecture_fichier_instrm6(curvidex_params& p, const Reader_Callbacks& cb) { read_instrm_layout(p, cb, 7); }
void lecture_fichier_instrm8(curvidex_params& p, const Reader_Callbacks& cb) { read_instrm_layout(p, cb, 8); }
void lecture_fichier_instrm11(curvidex_params& p, const Reader_Callbacks& cb) { read_instrm_layout(p, cb, 10); }

namespace {

// The text after the first n blank-separated fields of a line,
// left-adjusted (empty when the line has no more fields).
std::string text_after_fields(std::string_view line, int n) {
  size_t i = 0;
  for (int k = 0; k < n; ++k) {
    i = line.find_first_not_of(' ', i);
    if (i == std::string_view::npos) return {};
    i = line.find(' ', i);
    if (i == std::string_view::npos) return {};
  }
  const size_t b = line.find_first_not_of(' ', i);
  return b == std::string_view::npos ? std::string() : std::string(trimmed(line.substr(b)));
}

// A range refused by the reader (THmin >= THmax, fewer than two points) and
// a zero counting time get their own boxes; a header line that cannot be
// read goes to gestion_des_erreurs with its words.
void layout_failure(curvidex_params& p, const Reader_Callbacks& cb, int instrm, const std::string& message) {
  const std::string m(trimmed(message));
  const std::string titled = "Curvidex message: " + p.readers.data_file_name;
  const std::string close_titled = "Curvidex message:" + p.readers.data_file_name;
  p.state.command.read_ok = false;
  if (m == "! THmin <= THmax !") {
    report(p, cb, instrm == 0 ? close_titled : titled, m,
           instrm == 5   ? " => ! THmin <= THmax !"
           : instrm == 1 ? " => Problem: THmin <= THmax !"
                         : " => Problem: ! THmin <= THmax !");
  } else if (m == "! Problem with THmin, step & THmax !") {
    report(p, cb, instrm == 5 ? close_titled : titled, m, " => " + m);
  } else if (m.find("2Theta_ini") != std::string::npos || m.find("2theta_min,step,2theta_max") != std::string::npos) {
    // The range line that does not read, in each reader's words.
    read_error(p, cb,
               instrm == 0   ? " Error reading the \"2Theta_min step 2Theta_max\" line"
               : instrm == 1 ? " Error reading the \"2Theta_min step 2theta_max\" line"
                             : "Error reading the \"2Theta_min step 2Theta_max\" line");
  } else if (starts_with(m, " ! Zero time at")) {
    if (cb.out.box) cb.out.box("", m);
  } else if (starts_with(m, "Error reading")) {
    read_error(p, cb, m);
  } else {
    read_error(p, cb, "!" + m + " !");
  }
}

bool list_separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; }

// List-directed read of up to `want` values from line k on, as many lines
// as it takes; the rest of the last line read is skipped.  A slash ends the
// list early, and so do a bad item (bad set) and the end of the file.
int read_list(const Unit_Lines& lines, size_t& k, float* out, int want, bool* bad = nullptr) {
  int got = 0;
  while (got < want && k < lines.size()) {
    Value_Scanner sc{lines[k++]};
    while (got < want) {
      size_t q = sc.pos;
      while (q < sc.text.size() && list_separator(sc.text[q])) ++q;
      if (sc.repeat_left == 0 && q < sc.text.size() && sc.text[q] == '/') return got;
      double v = 0.0;
      const int st = sc.next(v);
      if (st == korv::io::io_end) break;
      if (st != 0) {
        if (bad) *bad = true;
        return got;
      }
      out[got++] = static_cast<float>(v);
    }
  }
  return got;
}

// The grid rule: int((THmax - THmin)/step + 1.5) in single precision.  A
// quotient past the store (a zero step) counts as one point too many.
int grid_points(float thmin, float step, float thmax, int max_points) {
  const float q = (thmax - thmin) / step + 1.5f;
  if (!(q < static_cast<float>(max_points) + 1.0f)) return max_points + 1;
  return q < 0.0f ? 0 : static_cast<int>(q);
}

// THmin, step and THmax of lines k on (running onto the next lines).
bool read_range(const Unit_Lines& lines, size_t& k, Reader_State& r) {
  float v[3] = {0.0f, 0.0f, 0.0f};
  if (read_list(lines, k, v, 3) != 3) return false;
  r.THmin = v[0], r.step = v[1], r.THmax = v[2];
  return true;
}

// INSTRM 0, 1 and 8 read by the plotter's own rules: the header, the grid
// rule's point count, then the counts (and sigmas) of the file, however
// many of them it holds: a data read that ends early keeps what it read.
void read_grid_layout(curvidex_params& p, const Reader_Callbacks& cb, int instrm) {
  Reader_State& r = p.readers;
  const int slot = p.state.selection.nb_patterns;
  const Unit_Lines lines{r};
  size_t k = r.unit_next;
  std::string title;
  bool titled = false;
  if (instrm == 0) {
    bool found = false;
    const size_t last = std::min(lines.size(), r.unit_next + 15);
    for (; k < last && !found; ++k) {
      if (blank(lines[k])) continue;
      // A field of the line that reads "-NaN" ends the reading.
      nombre_de_colonnes(p, lines[k], cb.out);
      if (!p.state.command.read_ok) {
        if (cb.out.box)
          cb.out.box("Curvidex message: ERROR in file " + r.data_file_name,
                     " Error reading the \"2Theta_min step 2Theta_max\" line");
        return;
      }
      Value_Scanner sc{lines[k]};
      double v[3] = {0.0, 0.0, 0.0};
      found = sc.next(v[0]) == 0 && sc.next(v[1]) == 0 && sc.next(v[2]) == 0;
      if (!found) continue;
      r.THmin = static_cast<float>(v[0]), r.step = static_cast<float>(v[1]), r.THmax = static_cast<float>(v[2]);
      // Four blank-separated fields or more: the text after the third is the title.
      title = text_after_fields(lines[k], 3);
      titled = !title.empty();
    }
    if (!found) return layout_failure(p, cb, 0, "Problems reading 2Theta_ini");
    if (r.THmin >= r.THmax) return layout_failure(p, cb, 0, "! THmin <= THmax !");
  } else if (instrm == 1) {
    if (!read_range(lines, k, r)) return layout_failure(p, cb, 1, "Problems reading 2Theta_ini");
    if (r.THmin >= r.THmax) return layout_failure(p, cb, 1, "! THmin <= THmax !");
  } else {
    title = k < lines.size() ? std::string(trimmed(lines[k])).substr(0, 256) : std::string();
    titled = true;
    k += 2;
    if (!read_range(lines, k, r)) return layout_failure(p, cb, 8, "Problems reading 2Theta_ini");
  }
  const int n = grid_points(r.THmin, r.step, r.THmax, p.dims.MaxPoints);
  if (n > p.dims.MaxPoints) {
    r.NPTS = p.dims.MaxPoints;
    increase_maxpoints(p, r.NPTS, cb.out);
    p.state.command.read_ok = false;
    return;
  }
  if (n < 2) return layout_failure(p, cb, instrm, "! Problem with THmin, step & THmax !");
  std::vector<float> y(static_cast<size_t>(n), 0.0f), sig(static_cast<size_t>(n), 0.0f),
      cells(static_cast<size_t>(n), 0.0f);
  if (instrm == 1) {
    // Ten pairs a line, 10(F2.0,F6.0): cells, count.  A field that does not
    // read or the end of the file ends the read.
    bool stop = false;
    for (int first = 0; first < n && !stop && k < lines.size(); first += 10) {
      const std::string_view l = lines[k++];
      for (int j = 0; j < 10 && first + j < n; ++j) {
        const size_t at = static_cast<size_t>(8 * j);
        const std::string_view c = at < l.size() ? l.substr(at, 2) : std::string_view();
        const std::string_view v = at + 2 < l.size() ? l.substr(at + 2, 6) : std::string_view();
        float cv = 0.0f, yv = 0.0f;
        if (korv::io::read_fmt(c, "(f2.0)", cv) > 0 || korv::io::read_fmt(v, "(f6.0)", yv) > 0) {
          stop = true;
          break;
        }
        cells[static_cast<size_t>(first + j)] = cv;
        y[static_cast<size_t>(first + j)] = yv;
      }
    }
  } else {
    read_list(lines, k, y.data(), n);
    if (instrm == 8) read_list(lines, k, sig.data(), n);
  }
  double cells_sum = 0.0;
  for (int i = 1; i <= n; ++i) {
    const size_t j = static_cast<size_t>(i - 1);
    float s = 0.0f;
    if (instrm == 0) {
      s = counting_sigma(y[j]);
    } else if (instrm == 1) {
      if (y[j] <= 1.0e-5f) y[j] = 1.0f;
      if (cells[j] <= 1.0e-5f) cells[j] = 1.0f;
      cells_sum += cells[j];
      s = std::sqrt(std::fabs(y[j]) / cells[j]);
    } else {
      s = sigma_floor(sig[j]);
    }
    p.store.X(i, slot) = r.THmin + static_cast<float>(i - 1) * r.step;
    p.store.Y(i, slot) = y[j];
    p.store.sigY(i, 1) = s;
  }
  if (instrm == 1) r.mean_cell_count = static_cast<float>(cells_sum / n);
  p.store.nombre_de_points(slot) = n;
  p.store.PV_Format(slot) = instrm;
  p.store.raw_sigma(slot) = instrm == 0 ? 0 : 1;
  r.NPTS = n;
  p.state.scan.scan_start = r.THmin;
  if (titled && !trimmed(title).empty()) p.state.legends.main_title = title;
  p.state.command.read_ok = true;
}

void read_instrm_layout(curvidex_params& p, const Reader_Callbacks& cb, int code) {
  Reader_State& r = p.readers;
  const Instrm_Layout* layout = nullptr;
  for (const Instrm_Layout& l : layouts)
    if (l.code == code) layout = &l;
  if (!layout) {
    p.state.command.read_ok = false;
    return;
  }
  const int n = p.state.selection.nb_patterns;

  // INSTRM=11: normalised to the mean counting time unless the user asks
  // for the raw counts; a load from the command line does not ask.
  bool normalised = true;
  if (layout->instrm == 11 && !r.command_line_load && cb.instrm11_data_type &&
      !cb.instrm11_data_type(normalised)) {
    p.state.command.read_ok = false;
    return;
  }

  if (layout->instrm == 0 || layout->instrm == 1 || layout->instrm == 8)
    return read_grid_layout(p, cb, layout->instrm);
  korv::Diffraction_Pattern pat;
  const korv::Instr_Layout_Rules rules = plotter_rules(p, !normalised);
  korv::io::open_unit_text(instrm_unit, unit_text_from(r, r.unit_next));
  read_layout(layout->instrm, instrm_unit, pat, rules);
  korv::io::close_unit(instrm_unit);
  if (korv::DiffPatt_Error_Flag) return layout_failure(p, cb, layout->instrm, korv::DiffPatt_Error_Message);
  // PX5 files hold 2θ data: a range past 180 degrees is no such file (the
  // start is checked before the count of points).
  const auto past_180 = [&](const std::string& t) {
    report(p, cb, "Curvidex message: " + r.data_file_name, t, " => " + t);
    p.state.command.read_ok = false;
  };
  if (layout->instrm == 3 && pat.x_min > 180.0f) return past_180("! Erroneous format: THmin > 180.00 !");
  if (pat.npts > p.dims.MaxPoints) {
    r.NPTS = p.dims.MaxPoints;
    increase_maxpoints(p, r.NPTS, cb.out);
    return;
  }
  // A PX5 file gives its count of points (one is a pattern too; none is
  // no pattern).
  if (pat.npts < (layout->instrm == 3 ? 1 : 2))
    return layout_failure(p, cb, layout->instrm, "! Problem with THmin, step & THmax !");
  if (layout->instrm == 3 && pat.x(pat.npts) > 180.0f) return past_180("! Erroneous format: THmax > 180.00 !");

  // Line 4 again for what the pattern record does not keep: the INSTRM=5
  // sigma flag (columns 28-32) and the INSTRM=6 counted monitor (columns
  // 9-16, F8.3), whose ratio f gives back the cells: σ² = count·f / cells.
  const Unit_Lines lines{r};
  const std::string_view l4 = r.unit_next + 3 < lines.size() ? lines[r.unit_next + 3] : std::string_view();
  float f = 1.0f;
  int sigma_flag = 1;
  if (layout->instrm == 6) {
    float counted = 0.0f;
    korv::io::read_fmt(l4.size() > 8 ? l4.substr(8, 8) : std::string_view(), "(f8.3)", counted);
    f = counted < 1.0f ? 1.0f : pat.monitor / counted;
  } else if (layout->instrm == 5) {
    korv::io::read_fmt(l4.size() > 27 ? l4.substr(27, 5) : std::string_view(), "(i5)", sigma_flag);
  }
  double cells_sum = 0.0;
  for (int i = 1; i <= pat.npts; ++i) {
    float y = pat.y(i);
    const float var = std::fabs(pat.sigma(i));
    const float cells = layout->cells && std::fabs(y) > 0.0f && var > 0.0f ? std::fabs(y) * f / var : 1.0f;
    cells_sum += cells;
    const float s = std::sqrt(var);
    p.store.X(i, n) = pat.x(i);
    p.store.Y(i, n) = y;
    // Sigmas read from a PY1 file have had their floor in the reader.
    p.store.sigY(i, 1) = layout->instrm == 5 && sigma_flag != 0 ? s : sigma_floor(s);
  }
  if (layout->cells && layout->instrm != 3) r.mean_cell_count = static_cast<float>(cells_sum / pat.npts);
  p.store.nombre_de_points(n) = pat.npts;
  p.store.PV_Format(n) = layout->instrm;
  p.store.raw_sigma(n) = layout->instrm == 0 || (layout->instrm == 5 && sigma_flag == 0) ? 0 : 1;
  r.THmin = pat.x_min;
  r.step = pat.step;
  r.THmax = pat.x(pat.npts);
  r.NPTS = pat.npts;
  p.state.scan.scan_start = r.THmin;
  const std::string_view title = trimmed(pat.title);
  if (!title.empty() && layout->instrm != 11) p.state.legends.main_title = std::string(title).substr(0, 256);
  p.state.command.read_ok = true;
}

}  // namespace

// Normalised multi-bank time-of-flight files: line 1 not used, then
// comment lines ("!" or "#" in column 1), bank lines ("BANK" in columns
// 1-4, "RALF" anywhere turns on the bin-width division) and data lines of
// time of flight, value and error.  The first line that reads as none of
// these (a blank line too) ends the reading; the banks read so far stay.
void lecture_fichier_instrm14(curvidex_params& p, const Reader_Callbacks& cb) {
  Reader_State& r = p.readers;
  Selection_State& sel = p.state.selection;
  const int first = sel.nb_patterns;
  // Every bank keeps its sigmas: one column per pattern.
  if (p.store.sigY.extent(2) < p.dims.Max_Patterns)
    p.store.sigY = Array2<float>(p.dims.MaxPoints, p.dims.Max_Patterns, 0.0f);

  // The points of all banks one after the other; each bank its first
  // point and its count.
  struct Bank {
    size_t first = 0, count = 0;
  };
  std::vector<Bank> banks;
  const Unit_Lines lines{r};
  std::vector<float> t, y, e;
  const size_t most = lines.size() > r.unit_next ? lines.size() - r.unit_next : 0;
  t.reserve(most), y.reserve(most), e.reserve(most);
  bool ralf = false;
  for (size_t i = r.unit_next + 1; i < lines.size(); ++i) {
    const std::string_view l = trimmed(lines[i]);
    if (!l.empty() && (l[0] == '!' || l[0] == '#')) continue;
    if (starts_with(l, "BANK")) {
      banks.push_back({t.size(), 0});
      if (l.find("RALF") != std::string_view::npos) ralf = true;
      continue;
    }
    Value_Scanner in{l};
    double v[3];
    if (in.next(v[0]) != 0 || in.next(v[1]) != 0 || in.next(v[2]) != 0) break;
    // Data lines before the first bank line are passed over.
    if (banks.empty()) continue;
    t.push_back(float(v[0]));
    y.push_back(float(v[1]) * 1000.0f);
    e.push_back(float(v[2]) * 1000.0f);
    ++banks.back().count;
  }
  if (banks.empty()) {
    read_error(p, cb, "! Error in Intensity file, no BANK line in the ISIS file !");
    return;
  }
  // The banks that find a pattern of the store are kept; the others
  // are not read.
  const int room = std::max(p.dims.Max_Patterns - first + 1, 0);
  if (int(banks.size()) > room) {
    max_patterns_warning(p, cb);
    banks.resize(size_t(room));
    if (banks.empty()) {
      p.state.command.read_ok = false;
      return;
    }
  }
  const int count = int(banks.size());
  for (Bank& b : banks) {
    if (b.count > size_t(std::max(p.dims.MaxPoints, 0))) {
      increase_maxpoints(p, p.dims.MaxPoints, cb.out);
      return;
    }
    if (!ralf || b.count == 0) continue;
    // Counts per bin: point i over the width X(i+1) - X(i); the last
    // point, which only closes the last bin, is dropped.
    for (size_t i = b.first; i + 1 < b.first + b.count; ++i) {
      const float w = t[i + 1] - t[i];
      if (w == 0.0f) {
        read_error(p, cb, "! RALF data: two successive times of flight are equal !");
        return;
      }
      y[i] *= 1.0f / w;
      e[i] *= 1.0f / w;
    }
    --b.count;
  }
  for (int k = 1; k <= count; ++k) {
    const Bank& b = banks[size_t(k - 1)];
    const int q = first - 1 + k;
    for (size_t i = 0; i < b.count; ++i) {
      p.store.X(int(i) + 1, q) = t[b.first + i];
      p.store.Y(int(i) + 1, q) = y[b.first + i];
      p.store.sigY(int(i) + 1, q) = e[b.first + i];
    }
    finish_slot(p, q, int(b.count), 14);
  }
  r.sigmas_in_place = true;
  sel.nb_patterns = first - 1 + count;
  sel.nb_files_on_screen = sel.nb_patterns;
  p.state.x.tof_data = true;
  p.state.x.two_theta_data = false;
  p.state.x.energy_data = false;
  p.state.kind.isis_data_loaded = true;
  p.state.command.read_ok = true;
}

}  // namespace curvidex_classic
