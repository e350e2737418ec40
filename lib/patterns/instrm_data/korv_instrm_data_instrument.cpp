#include "korv_instrm_data_instrument.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <new>
#include <vector>
#include <sstream>

#include "korv_instrm_data_internal.h"
#include "korv_io_format.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_string_utilities_basics.h"
#include "korv_text.h"

namespace korv {

namespace {

std::vector<std::string> file_lines(const std::string& name, bool& opened) {
  std::vector<std::string> lines;
  std::istringstream in;
  korv::io::open_text_stream(name, in);
  opened = static_cast<bool>(in);
  std::string line;
  while (in && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Words of a free-format record: separated by blanks, commas or tabs.
void add_words(std::string_view line, std::vector<std::string>& words) {
  std::string cur;
  for (char c : line) {
    if (c == ' ' || c == ',' || c == '\t') {
      if (!cur.empty()) words.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) words.push_back(cur);
}

bool to_real(const std::string& w, float& v) {
  double d = 0.0;
  if (io::read_list_real(w, d) != 0) return false;
  v = static_cast<float>(d);
  return true;
}

bool to_int(const std::string& w, int& v) { return io::read_list_int(w, v) == 0; }

// A record of count words starting on line next (0-based) and going on over
// as many lines as it needs; next moves past its last line.
bool record_words(const std::vector<std::string>& lines, size_t& next, size_t count, std::vector<std::string>& words) {
  words.clear();
  while (words.size() < count) {
    if (next >= lines.size()) return false;
    add_words(lines[next++], words);
  }
  return true;
}

bool reals_of(const std::vector<std::string>& words, size_t from, size_t n, float* out) {
  if (words.size() < from + n) return false;
  for (size_t i = 0; i < n; ++i)
    if (!to_real(words[from + i], out[i])) return false;
  return true;
}

Mat3f identity() {
  Mat3f m{};
  for (int i = 1; i <= 3; ++i) m(i, i) = 1.0f;
  return m;
}

Mat3f setting_of(const Diffractometer_Type& d) {
  Mat3f s{};
  for (int i = 1; i <= 3; ++i) {
    s(i, 1) = d.e1(i);
    s(i, 2) = d.e2(i);
    s(i, 3) = d.e3(i);
  }
  return s;
}

// Room for n motors: the slots there are keep their names, limits and
// offsets; slots added are zero and blank.
void make_room(Array1<std::string>& names, Array2<float>& limits, Array1<float>& offsets, int n) {
  if (n <= names.size() && n <= limits.rows() && n <= offsets.size()) return;
  Array1<std::string> new_names(n, std::string(12, ' '));
  Array2<float> new_limits(n, 2, 0.0f);
  Array1<float> new_offsets(n, 0.0f);
  for (int m = 1; m <= std::min(n, names.size()); ++m) new_names(m) = names(m);
  for (int m = 1; m <= std::min(n, limits.rows()); ++m)
    for (int k = 1; k <= std::min(2, limits.cols()); ++k) new_limits(m, k) = limits(m, k);
  for (int m = 1; m <= std::min(n, offsets.size()); ++m) new_offsets(m) = offsets(m);
  names = std::move(new_names);
  limits = std::move(new_limits);
  offsets = std::move(new_offsets);
}

}  // namespace

void Set_Current_Instrm_UB(float wavelength, const Mat3f& ub, const Mat3f* setting) {
  Current_Orientation.setting = setting ? *setting : identity();
  const Mat3f& s = Current_Orientation.setting;
  // In double: the product, its determinant and the inverse by cofactors.
  double p[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      p[i][j] = 0.0;
      for (int k = 0; k < 3; ++k) p[i][j] += static_cast<double>(s(i + 1, k + 1)) * ub(k + 1, j + 1);
    }
  double c[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      c[i][j] = p[i1][j1] * p[i2][j2] - p[i1][j2] * p[i2][j1];
    }
  double det = p[0][0] * c[0][0] + p[0][1] * c[0][1] + p[0][2] * c[0][2];
  if (std::fabs(det) < 1.0e-5) {
    set_instrmdata_error("Singular UB or Setting Matrix");
    return;
  }
  Current_Orientation.ub_set = true;
  Current_Orientation.wavelength = wavelength;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      Current_Orientation.ub(i + 1, j + 1) = static_cast<float>(p[i][j]);
      Current_Orientation.ub_inverse(i + 1, j + 1) = static_cast<float>(c[j][i] / det);
    }
}

void Set_Current_Instrm_UB_Plain(float wavelength, const Mat3f& ub) { Set_Current_Instrm_UB(wavelength, ub, nullptr); }

void Read_Current_Instrm(std::string_view filename) {
  const std::string name(trimmed(filename));
  // A path that is no readable file (a folder) cannot be opened.
  const std::string why = io::input_file_refusal(name);
  if (!why.empty()) return set_instrmdata_error("Error opening the file: " + name + " (" + why + ")");
  bool opened = false;
  std::vector<std::string> lines = file_lines(name, opened);
  if (!opened) {
    set_instrmdata_error("Error opening the file: " + name);
    return;
  }
  // Read into a working record; a keyword that fails leaves the fields read
  // before it (and the resets) in the current instrument.
  Diffractometer_Type d = Current_Instrm;
  d.det_offset = Vec3f{};
  d.ang_limits.fill(0.0f);
  d.disp_limits.fill(0.0f);
  d.e1 = Vec3f{{1.0f, 0.0f, 0.0f}};
  d.e2 = Vec3f{{0.0f, 1.0f, 0.0f}};
  d.e3 = Vec3f{{0.0f, 0.0f, 1.0f}};
  d.lambda_min = d.lambda_max = 0.5f;
  int n_ang = 0, n_disp = 0, nh = 32, nv = 32;
  bool have_ub = false, have_setting = false, have_alphas = false, have_wave = false;
  float wave = 0.0f;
  Mat3f ub{}, setting = identity();
  auto fail = [&](std::string_view suffix) {
    Current_Instrm = d;
    set_instrmdata_error("Error in file: " + name + std::string(suffix));
  };

  std::vector<std::string> w;
  size_t next = 0;
  while (next < lines.size()) {
    // A keyword line counts for its first 120 characters.
    std::string line = adjustl(std::string_view(lines[next++]).substr(0, 120));
    if (len_trim(line) == 0 || line[0] == '!' || line[0] == '#') continue;
    size_t blank = line.find(' ');
    std::string key = u_case(line.substr(0, blank));
    std::string value = blank == std::string::npos ? std::string() : std::string(trimmed(adjustl(line.substr(blank + 1))));
    w.clear();
    add_words(value, w);
    float v[9];
    if (key == "INFO") {
      set_text(d.info, value);
    } else if (key == "NAME") {
      set_text(d.name, value);
    } else if (key == "GEOM") {
      std::string stored = fixed_text(value, 15);
      std::vector<std::string> g;
      add_words(stored, g);
      if (g.empty() || !to_int(g[0], d.geom_code)) return fail(", reading the geometry code");
      size_t b = stored.find(' ');
      set_text(d.geom, b == std::string::npos ? std::string() : adjustl(stored.substr(b + 1)));
    } else if (key == "BLFR") {
      set_text(d.bl_frame, value);
    } else if (key == "DIST_UNITS") {
      set_text(d.dist_units, value);
    } else if (key == "ANGL_UNITS") {
      set_text(d.angl_units, value);
    } else if (key == "DET_TYPE") {
      set_text(d.det_type, value);
      d.ipsd = 2;
      int at = text_index(d.det_type, "ipsd");
      if (at > 0) {
        std::vector<std::string> t;
        add_words(d.det_type.substr(static_cast<size_t>(at + 3)), t);
        if (t.empty() || !to_int(t[0], d.ipsd)) return fail(", reading the type of detector (ipsd)");
      }
    } else if (key == "DIST_DET") {
      if (!reals_of(w, 0, 1, v)) return fail(", reading the distance sample-detector");
      d.dist_sdetr = v[0];
    } else if (key == "WAVE") {
      if (!reals_of(w, 0, 1, v)) return fail(", reading the wavelength");
      d.lambda_min = d.lambda_max = wave = v[0];
      have_wave = true;
    } else if (key == "WAVE_LIMITS") {
      if (!reals_of(w, 0, 2, v)) return fail(", reading the wavelength limits");
      d.lambda_min = v[0];
      d.lambda_max = v[1];
      wave = (v[1] - v[0]) * 0.5f;  // half the range
      have_wave = true;
    } else if (key == "DIM_XY") {
      if (w.size() < 4 || !reals_of(w, 0, 2, v) || !to_int(w[2], nh) || !to_int(w[3], nv))
        return fail(", reading the dimensions of the detector");
      d.horiz_size = v[0];
      d.vert_size = v[1];
      d.horiz_pxel = nh;
      d.vert_pxel = nv;
    } else if (key == "GAPS_DET") {
      if (!reals_of(w, 0, 2, v)) return fail(", reading the gaps between anodes and between cathodes");
      d.anode_gap = v[0];
      d.cathode_gap = v[1];
    } else if (key == "UBMAT") {
      for (int i = 1; i <= 3; ++i) {
        std::vector<std::string> r;
        if (!record_words(lines, next, 3, r) || !reals_of(r, 0, 3, v)) return fail(", reading the UB-matrix");
        for (int j = 1; j <= 3; ++j) ub(i, j) = v[j - 1];
      }
      have_ub = true;
    } else if (key == "SETTING") {
      if (!reals_of(w, 0, 9, v)) return fail(", reading the setting vectors");
      for (int i = 1; i <= 3; ++i) {
        d.e1(i) = v[i - 1];
        d.e2(i) = v[2 + i];
        d.e3(i) = v[5 + i];
      }
      setting = setting_of(d);
      have_setting = true;
    } else if (key == "NUM_ANG") {
      if (!w.empty() && to_int(w[0], n_ang)) d.number_ang = n_ang;
    } else if (key == "NUM_DISP") {
      if (!w.empty() && to_int(w[0], n_disp)) d.number_disp = n_disp;
    } else if (key == "ANG_LIMITS" || key == "DISP_LIMITS") {
      bool ang = key == "ANG_LIMITS";
      int n = ang ? n_ang : n_disp;
      if (n == 0) return fail(ang ? ", Number of angular motors missing!" : ", Number of displacement motors missing!");
      const char* bad = ang ? ", reading the angular limits" : ", reading the displacement limits";
      Array1<std::string>& names = ang ? d.ang_names : d.disp_names;
      Array2<float>& limits = ang ? d.ang_limits : d.disp_limits;
      Array1<float>& offsets = ang ? d.ang_offsets : d.disp_offsets;
      // Each motor starts on a line of its own: no more slots than the file
      // has lines left (the motors read before the file ends stay).
      if (n > 0) make_room(names, limits, offsets, static_cast<int>(std::min<size_t>(n, lines.size() - next)));
      for (int m = 1; m <= n; ++m) {
        std::vector<std::string> r;
        if (!record_words(lines, next, 4, r) || !reals_of(r, 1, 3, v)) return fail(bad);
        names(m) = fixed_text(r[0], 12);
        limits(m, 1) = v[0];
        limits(m, 2) = v[1];
        offsets(m) = v[2];
      }
    } else if (key == "DET_OFF") {
      if (!reals_of(w, 0, 3, v)) return fail(", reading the detector offsets");
      for (int i = 1; i <= 3; ++i) d.det_offset(i) = v[i - 1];
    } else if (key == "DET_ALPHAS") {
      int h = std::max(nh, 0), vv = std::max(nv, 0);
      // Row i of the file is horizontal pixel i over the vertical pixels:
      // a layout for square detectors.
      if (h != vv) return fail(", reading the efficiency of 2D-detector (the detector is not square)");
      if (!instrm_detail::frames_fit_memory(static_cast<std::int64_t>(h) * vv))
        return fail(", reading the efficiency of 2D-detector (" + std::to_string(h) + " x " + std::to_string(vv) +
                    " pixels: not enough memory)");
      try {
        d.det_alphas = Array2<float>(h, vv, 0.0f);
      } catch (const std::bad_alloc&) {
        return fail(", reading the efficiency of 2D-detector (" + std::to_string(h) + " x " + std::to_string(vv) +
                    " pixels: not enough memory)");
      }
      for (int i = 1; i <= vv; ++i) {
        std::vector<std::string> r;
        std::vector<float> row(static_cast<size_t>(h));
        if (!record_words(lines, next, static_cast<size_t>(h), r) || !reals_of(r, 0, static_cast<size_t>(h), row.data()))
          return fail(", reading the efficiency of 2D-detector");
        for (int j = 1; j <= h; ++j) d.det_alphas(i, j) = row[static_cast<size_t>(j - 1)];
      }
      have_alphas = true;
    }
  }
  if (!have_alphas && text_index(d.geom, "Laue") == 0)
    d.det_alphas = Array2<float>(std::max(nh, 0), std::max(nv, 0), 1.0f);
  Current_Instrm = std::move(d);
  if (have_ub) {
    // Without WAVE or WAVE_LIMITS: the mean of the limits as they stand.
    float lambda = have_wave ? wave : 0.5f * (Current_Instrm.lambda_min + Current_Instrm.lambda_max);
    Set_Current_Instrm_UB(lambda, ub, have_setting ? &setting : nullptr);
  }
  Current_Instrm_Set = true;
}

void Set_Default_Instrm(std::optional<bool> laue, std::optional<std::pair<float, float>> wave_limits) {
  Diffractometer_Type& d = Current_Instrm;
  const bool is_laue = laue.has_value();
  d.det_offset = Vec3f{};
  d.e1 = Vec3f{{1.0f, 0.0f, 0.0f}};
  d.e2 = Vec3f{{0.0f, 1.0f, 0.0f}};
  d.e3 = Vec3f{{0.0f, 0.0f, 1.0f}};
  set_text(d.info, is_laue ? "Default Laue diffractrometer" : "Default 4-cercles diffractrometer");
  set_text(d.name, is_laue ? "LaueDiff" : "4C-Diff");
  set_text(d.geom, is_laue ? "Laue" : "4C-Diff High-Chi, Eulerian cradle");
  d.geom_code = is_laue ? 3 : 2;
  if (is_laue) {
    d.lambda_min = wave_limits ? wave_limits->first : 0.7f;
    d.lambda_max = wave_limits ? wave_limits->second : 5.5f;
  }
  d.dist_sdetr = 488.0f;
  d.horiz_size = is_laue ? 256.0f : 64.0f;
  d.vert_size = is_laue ? 198.0f : 64.0f;
  d.anode_gap = d.cathode_gap = is_laue ? 0.0f : 2.0f;
  d.horiz_pxel = is_laue ? 2560 : 32;
  d.vert_pxel = is_laue ? 1980 : 32;
  set_text(d.bl_frame, "z-up");
  set_text(d.dist_units, "mm");
  set_text(d.angl_units, "deg");
  set_text(d.det_type, "Flat_rect");
  d.ipsd = 2;
  d.number_ang = 4;
  d.number_disp = 0;
  make_room(d.ang_names, d.ang_limits, d.ang_offsets, 4);
  for (auto& name : d.ang_names) name = std::string(12, ' ');
  for (auto& name : d.disp_names) name = std::string(12, ' ');
  d.ang_limits.fill(0.0f);
  d.disp_limits.fill(0.0f);
  d.disp_offsets.fill(0.0f);
  const char* names[] = {is_laue ? "Gamma" : "2Theta", "Omega", "Chi", "Phi"};
  const float limits[4][2] = {{2.0f, is_laue ? 175.0f : 130.0f}, {1.0f, 49.0f}, {77.0f, 202.0f}, {-180.0f, 180.0f}};
  for (int m = 1; m <= 4; ++m) {
    set_text(d.ang_names(m), names[m - 1]);
    d.ang_limits(m, 1) = limits[m - 1][0];
    d.ang_limits(m, 2) = limits[m - 1][1];
  }
  d.det_alphas = Array2<float>(d.horiz_pxel, d.vert_pxel, 1.0f);
  const Mat3f ub = Mat3f::from_rows({{-0.0989455f, 0.0045075f, -0.1588914f},
                                     {0.0671905f, -0.1487497f, -0.0460609f},
                                     {-0.1005396f, -0.0642365f, 0.0607861f}});
  Set_Current_Instrm_UB_Plain(is_laue ? 2.0f : 0.71f, ub);
  Current_Instrm_Set = true;
}

void Update_Current_Instrm_UB(std::string_view filename, const Mat3f& ub, float wavelength) {
  if (!Current_Instrm_Set) {
    set_instrmdata_error(" Current Instrument not set! (call subroutine: Read_Current_Instrm) ");
    return;
  }
  const std::string name(trimmed(filename));
  // A folder or an unreadable file has no lines either: the reason follows.
  const std::string why = io::input_file_refusal(name);
  bool opened = false;
  std::vector<std::string> lines;
  if (why.empty()) lines = file_lines(name, opened);
  if (lines.empty()) {
    set_instrmdata_error("Error opening the file: " + name + " => ZERO lines found!" +
                         (why.empty() ? std::string() : " (" + why + ")"));
    return;
  }
  size_t wave_line = 0, ub_line = 0, wave_end = 0;
  for (size_t i = 0; i < lines.size() && (wave_line == 0 || ub_line == 0); ++i) {
    std::string_view l = lines[i];
    size_t lead = l.find_first_not_of(' ');
    if (lead == std::string_view::npos || l[lead] == '!' || l[lead] == '#') continue;
    size_t blank = l.find(' ', lead);
    std::string key = u_case(l.substr(lead, blank == std::string_view::npos ? std::string_view::npos : blank - lead));
    // The last WAVE and the last UBMAT before the scan has seen both.
    if (key == "WAVE") {
      wave_line = i + 1;
      wave_end = blank == std::string_view::npos ? l.size() : blank;
    } else if (key == "UBMAT") {
      ub_line = i + 1;
    }
  }
  if (wave_line == 0 || ub_line == 0 || ub_line + 3 > lines.size()) {
    set_instrmdata_error("Error updating the file: " + name + " => no WAVE line or no UB-matrix rows to replace");
    return;
  }
  // Every line blank-padded to 120 characters (a longer one kept whole);
  // each file replaced whole, so that a failure leaves the older one.
  const auto padded = [&lines] {
    std::string text;
    for (const std::string& l : lines) text += (l.size() < 120 ? fixed_text(l, 120) : l) + '\n';
    return text;
  };
  std::string reason;
  if (!io::write_file_replacing(name + ".bak", padded(), reason)) {
    set_instrmdata_error("Error opening the backup file: " + name + ".bak: " + reason);
    return;
  }
  std::string& wl = lines[wave_line - 1];
  wl = wl.substr(0, wave_end) + " " + io::fmt("(f10.5)", wavelength);
  for (int i = 1; i <= 3; ++i)
    lines[ub_line - 1 + static_cast<size_t>(i)] = io::fmt("(3f12.7)", ub(i, 1), ub(i, 2), ub(i, 3));
  // The orientation is current before the file is rewritten (a singular
  // product is said and the file rewritten all the same).
  Mat3f setting = setting_of(Current_Instrm);
  Set_Current_Instrm_UB(wavelength, ub, &setting);
  if (!io::write_file_replacing(name, padded(), reason)) {
    set_instrmdata_error("Error updating the file: " + name + " (" + reason + ")");
    return;
  }
}

namespace {

// The UB matrix as it was given: setting^-1 x the stored product.
Mat3f given_ub() {
  const Mat3f& s = Current_Orientation.setting;
  double c[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      c[i][j] = static_cast<double>(s(i1 + 1, j1 + 1)) * s(i2 + 1, j2 + 1) -
                static_cast<double>(s(i1 + 1, j2 + 1)) * s(i2 + 1, j1 + 1);
    }
  double det = s(1, 1) * c[0][0] + s(1, 2) * c[0][1] + s(1, 3) * c[0][2];
  if (std::fabs(det) < 1.0e-12) return Current_Orientation.ub;
  Mat3f g{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      double v = 0.0;
      for (int k = 1; k <= 3; ++k) v += c[k - 1][i - 1] / det * Current_Orientation.ub(k, j);
      g(i, j) = static_cast<float>(v);
    }
  return g;
}

std::string f(std::string_view format, float v) { return io::fmt(format, v); }
std::string i_(std::string_view format, int v) { return io::fmt(format, v); }

}  // namespace

void Write_Current_Instrm(std::optional<int> unit_opt, std::optional<bool> keywords) {
  const int unit = unit_opt.value_or(6);
  const Diffractometer_Type& d = Current_Instrm;
  const Orientation_Type& o = Current_Orientation;
  const bool laue = text_index(d.geom, "Laue") > 0;
  auto out = [&](const std::string& line) { io::write_line(unit, line); };
  auto motors = [&](const Array1<std::string>& names, const Array2<float>& limits, const Array1<float>& offsets, int n,
                    std::string_view lead, std::string_view fmt_limits, std::string_view fmt_offset) {
    for (int k = 1; k <= std::min({n, names.size(), limits.rows(), offsets.size()}); ++k)
      out(std::string(lead) + names(k) + io::fmt(fmt_limits, limits(k, 1), limits(k, 2)) + f(fmt_offset, offsets(k)));
  };
  if (keywords.has_value()) {
    out("INFO " + d.info);
    out("NAME " + d.name);
    out("GEOM " + i_("(i3)", d.geom_code) + "  " + d.geom);
    out("BLFR " + d.bl_frame);
    out("DIST_UNITS " + d.dist_units);
    out("ANGL_UNITS " + d.angl_units);
    out("DET_TYPE " + std::string(trimmed(d.det_type)) + " ipsd " + i_("(i3)", d.ipsd));
    out("DIST_DET " + f("(f8.3)", d.dist_sdetr));
    if (laue) {
      out("LAMBDA_MIN: " + f("(f8.3)", d.lambda_min));
      out("LAMBDA_MAX: " + f("(f8.3)", d.lambda_max));
    }
    out("DIM_XY " + io::fmt("(2f8.3,2i5)", d.horiz_size, d.vert_size, d.horiz_pxel, d.vert_pxel));
    out("GAPS_DET " + io::fmt("(2f8.4)", d.anode_gap, d.cathode_gap));
    out("WAVE " + f("(f8.5)", o.wavelength));
    if (!laue) {
      out("UBMAT");
      Mat3f g = given_ub();
      for (int i = 1; i <= 3; ++i) out(io::fmt("(3f14.9)", g(i, 1), g(i, 2), g(i, 3)));
    }
    out("SETTING " + io::fmt("(9f6.1)", d.e1(1), d.e1(2), d.e1(3), d.e2(1), d.e2(2), d.e2(3), d.e3(1), d.e3(2), d.e3(3)));
    out("NUM_ANG  " + i_("(i4)", d.number_ang));
    out("NUM_DISP " + i_("(i4)", d.number_disp));
    if (d.number_ang > 0) {
      out("ANG_LIMITS");
      motors(d.ang_names, d.ang_limits, d.ang_offsets, d.number_ang, "      ", "(2f8.2)", "(f10.4)");
    }
    if (d.number_disp > 0) {
      out("DISP_LIMITS");
      motors(d.disp_names, d.disp_limits, d.disp_offsets, d.number_disp, "      ", "(2f8.2)", "(f10.4)");
    }
    out("DET_OFF " + io::fmt("(3f10.4)", d.det_offset(1), d.det_offset(2), d.det_offset(3)));
    // The efficiency rows are what the reader takes back: square detectors.
    if (!laue && d.horiz_pxel == d.vert_pxel && d.vert_pxel <= 512 &&
        (d.vert_pxel <= 0 || (d.det_alphas.rows() == d.horiz_pxel && d.det_alphas.cols() == d.vert_pxel))) {
      out("DET_ALPHAS");
      std::string row;
      for (int i = 1; i <= d.vert_pxel; ++i) {
        row.clear();
        for (int j = 1; j <= d.horiz_pxel; ++j) row += f("(f8.4)", d.det_alphas(i, j));
        out(row);
      }
    }
    return;
  }
  const std::string hyphens = " " + std::string(75, '-');
  const std::string units = " " + d.dist_units;
  out(hyphens);
  out(" ---   INFORMATION ABOUT THE CURRENT INSTRUMENT AND ORIENTATION MATRIX   ---");
  out(hyphens);
  out(" ");
  out("        INFO: " + d.info);
  out("        NAME: " + d.name);
  out("        GEOM: " + d.geom);
  out("    BL_FRAME: " + d.bl_frame);
  out("  DIST_UNITS: " + d.dist_units);
  out("  ANGL_UNITS: " + d.angl_units);
  out("    DET_TYPE: " + d.det_type);
  out("  DIST_SDETR: " + f("(f8.3)", d.dist_sdetr) + units);
  if (laue) {
    out("  LAMBDA_MIN: " + f("(f8.3)", d.lambda_min) + " Angstroms");
    out("  LAMBDA_MAX: " + f("(f8.3)", d.lambda_max) + " Angstroms");
  }
  out("  HORIZ_SIZE: " + f("(f8.3)", d.horiz_size) + units);
  out("   VERT_SIZE: " + f("(f8.3)", d.vert_size) + units);
  out("   ANODE_GAP: " + f("(f8.3)", d.anode_gap) + units);
  out(" CATHODE_GAP: " + f("(f8.3)", d.cathode_gap) + units);
  out("  HORIZ_PXEL: " + i_("(i5)", d.horiz_pxel));
  out("   VERT_PXEL: " + i_("(i5)", d.vert_pxel));
  auto report_motors = [&](const Array1<std::string>& names, const Array2<float>& limits, const Array1<float>& offsets,
                           int n) {
    for (int k = 1; k <= std::min({n, names.size(), limits.rows(), offsets.size()}); ++k)
      out("         " + names(k) + io::fmt("(3f9.3)", limits(k, 1), limits(k, 2), offsets(k)));
  };
  if (d.number_ang > 0) {
    out("  NUMBER_ANG: " + i_("(i5)", d.number_ang));
    out("  Names of Angular Motors, Limits (Min-Max) and Offsets:   ");
    report_motors(d.ang_names, d.ang_limits, d.ang_offsets, d.number_ang);
  }
  if (d.number_disp > 0) {
    out("  NUMBER_DISP: " + i_("(i5)", d.number_disp));
    out("  Names of Displacement Motors, Limits (Min-Max) and Offsets:   ");
    report_motors(d.disp_names, d.disp_limits, d.disp_offsets, d.number_disp);
  }
  out("  DET_OFFSET: " + io::fmt("(3f8.2)", d.det_offset(1), d.det_offset(2), d.det_offset(3)));
  out("   e1_COMPNT: " + io::fmt("(3f8.3)", d.e1(1), d.e1(2), d.e1(3)));
  out("   e2_COMPNT: " + io::fmt("(3f8.3)", d.e2(1), d.e2(2), d.e2(3)));
  out("   e3_COMPNT: " + io::fmt("(3f8.3)", d.e3(1), d.e3(2), d.e3(3)));
  out(" ");
  out("       ORIENTATION MATRIX  UB                       INVERSE OF UB-MATRIX");
  out(hyphens);
  out(" ");
  for (int i = 1; i <= 3; ++i)
    out("  " + io::fmt("(3f11.6)", o.ub(i, 1), o.ub(i, 2), o.ub(i, 3)) + "        " +
        io::fmt("(3f11.5)", o.ub_inverse(i, 1), o.ub_inverse(i, 2), o.ub_inverse(i, 3)));
  out(" ");
  if (!laue) out("  WAVELENGTH:" + f("(f8.4)", o.wavelength) + " angstroms");
}

}  // namespace korv
