// The step-scan layouts of fixed or free columns: counter-weighted step files
// (Ins 1, 3, 6), the fixed 400-point file (2), intensities with standard
// deviations (4, -4), heading and list (5), triplets (7), a block of standard
// deviations (8) and variable counting times (11).
#include <algorithm>
#include <cmath>
#include <string>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_data_input.h"
#include "refine_data_internal.h"

namespace refine::data {

namespace {

// n items of nf fixed fields each, per_line items a record, starting at the
// next line; field f of an item is (width, decimals); store(i, values)
// takes item i.  Returns io_ok, io_end (no more lines) or io_bad_value; *done
// counts the items read completely.
struct Field {
  int width;
  int decimals;
  bool integer;
};

template <int NF, class Store>
int read_fixed_items(const Field (&f)[NF], int per_line, int n, Store&& store, int* done = nullptr,
                     int first_col = 1) {
  // As a FORMAT reads them: a blank field is 0, a record cut short has
  // blanks for the rest, the columns after the last field are not read.
  int item_width = 0;
  for (int j = 0; j < NF; ++j) item_width += f[j].width;
  int i = 0;
  if (done) *done = 0;
  while (i < n) {
    std::string_view line;
    if (next_line(line) != io::io_ok) return io::io_end;
    for (int k = 0; k < per_line && i < n; ++k) {
      float v[NF];
      int col = first_col + k * item_width;
      for (int j = 0; j < NF; ++j) {
        int ios;
        if (f[j].decimals < 0) {
          v[j] = 0.0f;
          ios = io::io_ok;
        } else if (f[j].integer) {
          int iv = 0;
          ios = fixed_int(line, col, f[j].width, iv);
          v[j] = static_cast<float>(iv);
        } else {
          ios = fixed_real(line, col, f[j].width, f[j].decimals, v[j]);
        }
        if (ios != io::io_ok) return io::io_bad_value;
        col += f[j].width;
      }
      store(++i, v);
      if (done) *done = i;
    }
  }
  return io::io_ok;
}

// Fields of a gapped layout such as (F7.2,1X,F8.1,1X,F5.1): a gap has
// decimals -1 and is skipped.
template <int NF, class Store>
int read_gapped_items(const Field (&f)[NF], int per_line, int n, Store&& store, int* done) {
  return read_fixed_items(f, per_line, n, std::forward<Store>(store), done);
}

float tsamp_after(std::string_view line, int k) {
  float t = 0.0f;
  return read_real(columns(line, k + 5, 132), t) == io::io_ok ? t : 0.0f;
}

// Per point of the counter layouts: floors, counter number, variance.
void counter_points(int p, bool negative_counter_is_one, float factor) {
  Refine_Pattern_Type& pat = pattern(p);
  for (int i = 1; i <= pat.NPTS; ++i) {
    if (Y(i, p) <= 1.0e-5f) Y(i, p) = 1.0f;
    if (IWW(i, p) == 0 || (negative_counter_is_one && IWW(i, p) < 0)) IWW(i, p) = 1;
    VAR(i, p) = factor * Y(i, p) / static_cast<float>(IWW(i, p));
    TXV(i, p) = pat.Thmin + static_cast<float>(i - 1) * pat.Step;
  }
}

constexpr Field pair8[] = {{2, 0, true}, {6, 0, false}};
constexpr Field pair10[] = {{2, 0, true}, {8, 0, false}};

std::string_view need_line() {
  std::string_view line;
  if (next_line(line) != io::io_ok) stop_at_line(Intensity_Error);
  return line;
}

void read_range(int p, float add) {
  Refine_Pattern_Type& pat = pattern(p);
  float v[3] = {0, 0, 0};
  if (read_reals(need_line(), v, 3) != io::io_ok) stop_at_line(Intensity_Error);
  const int n = count_from_range(v[0], v[1], v[2], add);
  if (n == -1) stop_at_line(Intensity_Error);
  pat.Thmin = v[0];
  pat.Step = v[1];
  pat.Thmax = v[2];
  pat.NPTS = std::max(n, 0);
}

}  // namespace

// Ins 1: range in free format (over one or more lines), then pairs.
void read_step_counters(int p) {
  Refine_Pattern_Type& pat = pattern(p);
  float v[3] = {0, 0, 0};
  if (read_reals_lines(3, [&](int k, float x) { v[k - 1] = x; }) != 0) stop_at_line(Intensity_Error);
  const int n = count_from_range(v[0], v[1], v[2], 1.5f);
  if (n == -1) stop_at_line(Intensity_Error);
  pat.Thmin = v[0];
  pat.Step = v[1];
  pat.Thmax = v[2];
  pat.NPTS = std::max(n, 0);
  check_points(pat.NPTS);
  if (read_fixed_items(pair8, 10, pat.NPTS, [&](int i, const float* x) {
        IWW(i, p) = to_int(x[0]);
        Y(i, p) = x[1];
      }) != io::io_ok)
    stop_at_line(Intensity_Error);
  counter_points(p, false, 1.0f);
  write_datt(p, Bank_Number);
}

// Ins 2: five header lines, 40 lines of ten counts.
void read_fixed_400(int p) {
  Refine_Pattern_Type& pat = pattern(p);
  check_points(400);
  listing("  -> Parameters from *.dat file:");
  // the text lines are records of 80 columns (A80)
  const std::string date = korv::fixed_text(need_line(), 80);
  listing("");
  listing("=> Date of experiment: " + date);
  const std::string title = korv::fixed_text(need_line(), 80);
  int io0 = 0, numor = 0;
  {
    const std::string_view l3 = need_line();
    std::size_t i = 0;
    while (i < l3.size() && (l3[i] == ' ' || l3[i] == ',' || l3[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < l3.size() && l3[j] != ' ' && l3[j] != ',' && l3[j] != '\t') ++j;
    if (read_int(l3.substr(i, j - i), io0) != io::io_ok || read_int(l3.substr(j), numor) != io::io_ok)
      stop_at_line(Intensity_Error);
  }
  pat.Numor = numor;
  pat.Tsamp = static_cast<float>(numor);
  Bank_Number = 1;
  write_datt(p, 1);
  summary(io::fmt("(a,i6,f8.2)", " -> Numor & Tsample: ", pat.Numor, pat.Tsamp));
  const std::string l4 = korv::fixed_text(need_line(), 80);
  const std::string l5 = korv::fixed_text(need_line(), 80);
  io::write_fmt(Listing_Unit, "(a,i7,a,a,/,a,a,/,a,a,a,i5)", " => Numor: ", pat.Numor, " Title of experiment: ", title,
                "           ", l4, "           ", l5, "IO: ", io0);
  // Every data line: an angle in columns 1-7 (read on the first line only),
  // then ten counts of six columns.
  float theta0 = 0.0f;
  for (int l = 1; l <= 40; ++l) {
    const std::string_view line = need_line();
    if (l == 1 && fixed_real(line, 1, 7, 3, theta0) != io::io_ok) stop_at_line(Intensity_Error);
    for (int k = 0; k < 10; ++k) {
      if (fixed_real(line, 8 + 6 * k, 6, 0, Y(10 * (l - 1) + k + 1, p)) != io::io_ok) stop_at_line(Intensity_Error);
    }
  }
  Y(1, p) = Y(2, p);
  Y(400, p) = Y(399, p);
  pat.Thmin = 2.0f * theta0;
  pat.Step = 0.2f;
  pat.NPTS = 400;
  pat.Thmax = pat.Thmin + 79.8f;
  for (int i = 1; i <= 400; ++i) {
    VAR(i, p) = Y(i, p);
    TXV(i, p) = pat.Thmin + 0.2f * static_cast<float>(i - 1);
  }
}

// Ins 3: multi-counter step file with its parameter lines.
void read_multi_counter(int p) {
  Refine_Pattern_Type& pat = pattern(p);
  listing("  -> Parameters from *.dat file:");
  int nset = 0;
  if (fixed_int(need_line(), 1, 5, nset) != io::io_ok) stop_at_line(Intensity_Error);
  io::write_fmt(Listing_Unit, "(a,i5)", "     Nset:", nset);
  {
    // (1X,A18,A10,A) into texts of 18, 10 and 132 characters, echoed
    // left-adjusted in their fields
    const std::string_view l2 = need_line();
    io::write_fmt(Listing_Unit, "(a18,1x,a10,1x,a72)", korv::fixed_text(columns(l2, 2, 19), 18),
                  korv::fixed_text(columns(l2, 20, 29), 10), korv::fixed_text(columns(l2, 30, 161), 132));
  }
  int i1 = 0, numor = 0;
  {
    const std::string_view l3 = need_line();
    float v[2] = {0, 0};
    if (read_reals(l3, v, 2) != io::io_ok) stop_at_line(Intensity_Error);
    i1 = to_int(v[0]);
    numor = to_int(v[1]);
    io::write_fmt(Listing_Unit, "(3i8)", i1, numor);
  }
  pat.Numor = numor;
  float par[13] = {};
  {
    const std::string_view l4 = need_line();
    if (fixed_real(l4, 1, 13, 0, par[1]) != io::io_ok || fixed_real(l4, 14, 9, 0, par[2]) != io::io_ok)
      stop_at_line(Intensity_Error);
    for (int k = 3; k <= 12; ++k)
      if (fixed_real(l4, 24 + 9 * (k - 3), 8, 3, par[k]) != io::io_ok) stop_at_line(Intensity_Error);
    io::write_fmt(Listing_Unit, "(f13.0,f9.0,1x,10(f8.3,1x))", par[1], par[2], par[3], par[4], par[5], par[6], par[7],
                  par[8], par[9], par[10], par[11], par[12]);
  }
  pat.Thmin = par[3];
  pat.Step = par[9];
  pat.Tsamp = par[12];
  std::string text;
  {
    const std::string_view l5 = need_line();
    int n = 0;
    if (fixed_int(l5, 1, 4, n) != io::io_ok) stop_at_line(Intensity_Error);
    pat.NPTS = std::max(n, 0);
    text = korv::fixed_text(columns(l5, 5, 136), 132);
    io::write_fmt(Listing_Unit, "(i4,1x,a)", pat.NPTS, text);
  }
  io::write_fmt(Listing_Unit, "(a,i6,f8.4)", " -> Numor & Tsample: ", pat.Numor, pat.Tsamp);
  if (Job.Options.Rpa >= 1)
    io::write_fmt(Rpa_Unit, "(a,i8,i4,f12.2,7f8.3,a)", "DATT ", pat.Numor, 1, pat.Tsamp, par[10], par[11], par[4],
                  par[5], par[6], par[7], par[8], text);
  summary(io::fmt("(a,i6,f8.2)", " => Numor & Tsample: ", pat.Numor, pat.Tsamp));
  // NINT(NPTS/10) data lines: the last one to four points of a count that
  // leaves such a remainder have no line and are read as a count of 0.
  const int n_lines = static_cast<int>(std::lround(pat.NPTS / 10.0));
  io::write_fmt(Listing_Unit, "(a,i5,/)", " => Number of data lines: ", n_lines);
  pat.Thmax = pat.Thmin + static_cast<float>(pat.NPTS - 1) * pat.Step;
  check_points(pat.NPTS);
  const int n_read = std::min(pat.NPTS, 10 * n_lines);
  for (int i = n_read + 1; i <= pat.NPTS; ++i) {
    IWW(i, p) = 0;
    Y(i, p) = 0.0f;
  }
  if (read_fixed_items(pair10, 10, n_read, [&](int i, const float* x) {
        IWW(i, p) = to_int(x[0]);
        Y(i, p) = x[1];
      }) != io::io_ok)
    stop_at_line(Intensity_Error);
  if (fixed_int(need_line(), 1, 10, Bank_Number) != io::io_ok) stop_at_line(Intensity_Error);
  counter_points(p, true, 1.0f);
}

// Ins 4: range, then line pairs of ten intensities and ten sigmas.
void read_sigma_pairs(int p) {
  Refine_Pattern_Type& pat = pattern(p);
  std::string_view line;
  do {
    if (next_line(line) != io::io_ok) stop_at_line(Intensity_Error);
    line = left_adjusted(line);
  } while (begins(line, "!"));
  float v[3] = {0, 0, 0};
  if (read_reals(line, v, 3) != io::io_ok) stop_at_line(Intensity_Error);
  const int n = count_from_range(v[0], v[1], v[2], 1.5f);
  if (n == -1) stop_at_line(Intensity_Error);
  pat.Thmin = v[0];
  pat.Step = v[1];
  pat.Thmax = v[2];
  pat.NPTS = std::max(n, 0);
  check_points(pat.NPTS);
  // NPTS div 10 + 1 groups: a count that is a multiple of ten has one group
  // more, stored after point NPTS (within the largest pattern the arrays hold).
  const int groups = pat.NPTS / 10 + 1;
  // (10F8.0) and (10F8.1): a blank field is 0, columns after 80 are not read
  for (int g = 1; g <= groups; ++g) {
    for (const bool sigmas : {false, true}) {
      const std::string_view l = need_line();
      for (int k = 1; k <= 10; ++k) {
        const int i = 10 * (g - 1) + k;
        float past = 0.0f;
        float& v = i > max_point() ? past : sigmas ? VAR(i, p) : Y(i, p);
        if (fixed_real(l, 1 + 8 * (k - 1), 8, sigmas ? 1 : 0, v) != io::io_ok) stop_at_line(Intensity_Error);
      }
    }
  }
  float s = 0.0f;
  for (int i = 1; i <= pat.NPTS; ++i) {
    float sig = VAR(i, p);
    if (i >= 2) {
      if (sig < 1.0e-5f) sig = 1.0f;
      if (Y(i, p) < 1.0e-5f) Y(i, p) = Y(i - 1, p);
    }
    VAR(i, p) = sig * sig;
    TXV(i, p) = pat.Thmin + static_cast<float>(i - 1) * pat.Step;
    // A zero first intensity would make the mean infinite.
    s += VAR(i, p) / (i == 1 ? std::max(Y(1, p), 1.0e-5f) : Y(i, p));
  }
  if (pat.NPTS > 0) pat.Var_Factor = s / static_cast<float>(pat.NPTS);
  write_datt(p, Bank_Number);
}

// Ins -4: blocks of two-counter points, normalised and dead-time corrected.
void read_merged_scans(int p) {
  Refine_Pattern_Type& pat = pattern(p);
  const std::string_view l1 = need_line();
  const std::string tag(columns(l1, 1, 5));
  listing(korv::fixed_text(columns(l1, 6, 61), 56));
  const std::string_view l2 = need_line();
  int nblocks = 0;
  float m0 = 0.0f, unused = 0.0f;
  if (fixed_int(l2, 1, 8, nblocks) != io::io_ok || fixed_real(l2, 9, 8, 0, m0) != io::io_ok ||
      fixed_real(l2, 17, 10, 0, unused) != io::io_ok)
    stop_at_line(Intensity_Error);
  int count_col = 0, mon_col = 0, count_w = 7, mon_w = 7;
  if (tag == "OCT85" || tag == "FEB86") {
    count_col = 25;
    mon_col = 33;
  } else if (tag == "AUG86") {
    mon_col = 52;
    mon_w = 10;
    count_col = 63;
    count_w = 10;
  } else {
    listing("     When was this data taken. OCT85,FEB86 or AUG86 ?");
    stop(" Unknown date tag \"" + tag + "\" in the data file " + std::string(trim(File.name)) +
         " (OCT85, FEB86 or AUG86 expected)");
  }
  constexpr float tau = 2.4621e-6f;
  pat.NPTS = 0;
  float s = 0.0f;
  for (int b = 1; b <= nblocks; ++b) {
    float bl[6] = {};
    const std::string_view lb = need_line();
    for (int k = 0; k < 6; ++k)
      if (fixed_real(lb, 1 + 8 * k, 8, 0, bl[k]) != io::io_ok) stop_at_line(Intensity_Error);
    pat.Step = bl[1];
    int n = count_from_range(bl[0], bl[1], bl[2], 1.5f);
    if (n == -1) stop_at_line(Intensity_Error);
    n = std::max(n, 0);
    if (b == 1) pat.Thmin = bl[0];
    if (b == nblocks) pat.Thmax = bl[2];
    const float t = bl[3], a = bl[4], boff = bl[5];
    // From the second block on, the first point line repeats the last point of
    // the block before: it is read and left out.
    if (b >= 2 && n > 0) {
      need_line();
      n = n - 1;
    }
    check_points(pat.NPTS + n);
    for (int k = 1; k <= n; ++k) {
      const int i = pat.NPTS + k;
      const std::string_view lp = need_line();
      float cnt = 0.0f, mon = 0.0f;
      if (fixed_real(lp, count_col, count_w, 0, cnt) != io::io_ok || fixed_real(lp, mon_col, mon_w, 0, mon) != io::io_ok)
        stop_at_line(Intensity_Error);
      TXV(i, p) = pat.Thmin + static_cast<float>(i - 1) * pat.Step;
      const float r = cnt / t;
      const float q = 1.0f - r * tau;
      const float d = q * t * (mon - a) / m0;
      const float var = t * r / (d * d);
      const float y = m0 * (r / q - boff) / (mon - a);
      if (!std::isfinite(var) || !std::isfinite(y)) stop_at_line(Intensity_Error);
      VAR(i, p) = var;
      Y(i, p) = std::fabs(y) < 0.01f ? 1.0f : y;
      s += VAR(i, p) / Y(i, p);
    }
    pat.NPTS += n;
  }
  if (pat.NPTS > 0) pat.Var_Factor = s / static_cast<float>(pat.NPTS);
  write_datt(p, Bank_Number);
}

// Ins 5: headings, parameter line, range, intensities, optional sigmas.
void read_heading_list(int p) {
  Refine_Pattern_Type& pat = pattern(p);
  listing(" -> Heading of input data:");
  listing("");
  for (int k = 0; k < 3; ++k) {
    const std::string_view h = columns(need_line(), 1, 132);  // lines of 132 characters
    korv::set_text(Data_Titles[static_cast<std::size_t>(k)], h);
    listing("   -> " + std::string(h));
  }
  std::string_view line;
  for (;;) {
    line = left_adjusted(need_line());
    if (!begins(line, "!")) break;
    listing("   -> " + std::string(line));
  }
  // NPTS, Tsamp, Treg, flag, Cnorm, Monitor
  float v[6] = {};
  if (read_reals(line, v, 6) != io::io_ok) stop_at_line(Intensity_Error);
  int n = 0, flag = 0;
  if (v[0] != std::floor(v[0]) || v[3] != std::floor(v[3])) stop_at_line(Intensity_Error);
  n = to_int(v[0]);
  flag = to_int(v[3]);
  pat.NPTS = std::max(n, 0);
  pat.Tsamp = v[1];
  const float cnorm = v[4], monitor = v[5];
  io::write_fmt(Listing_Unit, "(a,i5,a,2f8.2)", "   -> NPTS: ", pat.NPTS, " Temperature (Sample & Regul): ", v[1], v[2]);
  float r[3] = {};
  if (read_reals_lines(3, [&](int k, float x) { r[k - 1] = x; }) != 0) stop_at_line(Intensity_Error);
  pat.Thmin = r[0];
  pat.Step = r[1];
  pat.Thmax = r[2];
  io::write_fmt(Listing_Unit, "(a,3f12.5,2f12.1)", "   -> THMIN,STEP,THMAX,MONITs: ", r[0], r[1], r[2], cnorm, monitor);
  check_points(pat.NPTS);
  if (read_reals_lines(pat.NPTS, [&](int k, float x) { Y(k, p) = x; }) != 0) stop_at_line(Intensity_Error);
  if (flag != 0) {
    listing("   -> Standard deviations of Yi read from file ");
    listing("");
    if (read_reals_lines(pat.NPTS, [&](int k, float x) { VAR(k, p) = x; }) != 0) stop_at_line(Intensity_Error);
    float s = 0.0f;
    for (int i = 1; i <= pat.NPTS; ++i) {
      Y(i, p) = std::max(Y(i, p), 1.0e-4f);
      const float v2 = VAR(i, p) * VAR(i, p);
      VAR(i, p) = v2 < 1.0e-6f ? 1.0f : v2;
      s += VAR(i, p) / Y(i, p);
      TXV(i, p) = pat.Thmin + static_cast<float>(i - 1) * pat.Step;
    }
    if (pat.NPTS > 0) pat.Var_Factor = s / static_cast<float>(pat.NPTS);
  } else {
    if (cnorm > 1.0f && monitor > 1.0f) {
      pat.Var_Factor = cnorm / monitor;
      listing("   -> Standard deviations of Yi assumed SQRT(Yi*Cnorm/Monitor) ");
    } else {
      pat.Var_Factor = 1.0f;
      listing("   -> Standard deviations of Yi assumed SQRT(Yi) ");
    }
    listing("");
    for (int i = 1; i <= pat.NPTS; ++i) {
      VAR(i, p) = pat.Var_Factor * Y(i, p);
      TXV(i, p) = pat.Thmin + static_cast<float>(i - 1) * pat.Step;
    }
  }
  write_datt(p, Bank_Number);
}

// Ins 6: title, step, first x, monitors, pairs up to an end mark.
void read_monitor_steps(int p) {
  Refine_Pattern_Type& pat = pattern(p);
  listing(" -> Heading of input data:");
  listing("");
  const std::string_view l1 = columns(need_line(), 1, 132);
  const int k = position(l1, "TSAMP");
  if (k > 0) pat.Tsamp = tsamp_after(l1, k);
  listing("   ->   Title: " + std::string(l1));
  listing("");
  if (fixed_real(need_line(), 17, 8, 3, pat.Step) != io::io_ok) stop_at_line(Intensity_Error);
  io::write_fmt(Listing_Unit, "(a,f6.3)", "   ->    Step: ", pat.Step);
  if (fixed_real(need_line(), 1, 8, 3, pat.Thmin) != io::io_ok) stop_at_line(Intensity_Error);
  io::write_fmt(Listing_Unit, "(a,f8.3)", "   ->   Thmin: ", pat.Thmin);
  float m1 = 0.0f, m2 = 0.0f;
  {
    const std::string_view l4 = need_line();
    if (fixed_real(l4, 1, 8, 0, m1) != io::io_ok || fixed_real(l4, 9, 8, 0, m2) != io::io_ok)
      stop_at_line(Intensity_Error);
  }
  if (m1 < 1.0f) {
    pat.Var_Factor = 1.0f;
    m1 = m2;
  } else {
    pat.Var_Factor = m2 / m1;
  }
  io::write_fmt(Listing_Unit, "(a,2f8.0)", "   -> Monitors: ", m2, m1);
  const float nl = std::nearbyint(18.0f / pat.Step);
  if (!std::isfinite(nl) || nl < 0.0f) stop_at_line(Intensity_Error);
  const int n_lines = nl > 2.0e8f ? 200000000 : static_cast<int>(std::lround(18.0f / pat.Step));
  int lines_read = 0;
  for (int l = 1; l <= n_lines; ++l) {
    const std::string_view line = need_line();
    check_points(10 * l);
    for (int kk = 0; kk < 10; ++kk) {
      const int i = 10 * (l - 1) + kk + 1;
      if (fixed_int(line, 1 + 8 * kk, 2, IWW(i, p)) != io::io_ok || fixed_real(line, 3 + 8 * kk, 6, 0, Y(i, p)) != io::io_ok)
        stop_at_line(Intensity_Error);
    }
    if (std::fabs(Y(10 * (l - 1) + 1, p) + 1000.0f) < 0.001f) break;
    lines_read = l;
  }
  // The points of the last complete data line are left out.
  pat.NPTS = std::max(10 * lines_read - 10, 0);
  pat.Thmax = pat.Thmin + static_cast<float>(pat.NPTS - 1) * pat.Step;
  counter_points(p, false, pat.Var_Factor);
  write_datt(p, Bank_Number);
}

// Ins 7: one header line, then five triplets x, y, sigma a line.
void read_triplets(int p) {
  Refine_Pattern_Type& pat = pattern(p);
  {
    const std::string_view h = need_line();
    int n = 0;
    if (fixed_int(h, 1, 5, n) != io::io_ok || fixed_real(h, 7, 5, 0, pat.Tsamp) != io::io_ok)
      stop_at_line(Intensity_Error);
    korv::set_text(Data_Titles[0], columns(h, 13, 84));
    pat.NPTS = std::max(n, 0);
  }
  check_points(pat.NPTS);
  // (5(F7.2,1X,F8.1,1X,F5.1))
  constexpr Field trip[] = {{7, 2, false}, {1, -1, false}, {8, 1, false}, {1, -1, false}, {5, 1, false}};
  int done = 0;
  const int ios = read_gapped_items(trip, 5, pat.NPTS, [&](int i, const float* x) {
    TXV(i, p) = x[0];
    Y(i, p) = x[2];
    VAR(i, p) = x[4];
  }, &done);
  if (ios == io::io_bad_value) report_at_line("Reading of the triplets ended early: a value cannot be read");
  check_point_count(pat.NPTS, done);
  pat.Const_Step = 0;
  pat.Thmin = TXV(1, p);
  pat.Step = pat.NPTS >= 2 ? TXV(2, p) - TXV(1, p) : 0.0f;
  pat.Thmax = pat.NPTS >= 1 ? TXV(pat.NPTS, p) : pat.Thmin;
  float s = 0.0f;
  for (int i = 1; i <= pat.NPTS; ++i) {
    VAR(i, p) = 0.5f * VAR(i, p) * VAR(i, p);
    s += VAR(i, p) / std::max(Y(i, p), 0.001f);
  }
  if (pat.NPTS > 0) pat.Var_Factor = s / static_cast<float>(pat.NPTS);
  write_datt(p, Bank_Number);
}

// Ins 8: two text lines, range, intensities ten a line, sigmas ten a line.
void read_sigma_block(int p) {
  Refine_Pattern_Type& pat = pattern(p);
  listing(" -> Heading of input data:");
  listing("");
  const std::string l1(columns(need_line(), 1, 132));  // a title of up to 132 characters
  const int k = position(l1, "TSAMP");
  if (k > 0) pat.Tsamp = tsamp_after(l1, k);
  const std::string l2(need_line());
  listing("   -> " + l1);
  listing("   -> " + l2);
  listing("");
  read_range(p, 1.005f);
  if (pat.NPTS < 20) stop_at_line(Intensity_Error);
  check_points(pat.NPTS);
  constexpr Field one[] = {{8, 0, false}};
  int done = 0;
  int ios = read_fixed_items(one, 10, pat.NPTS, [&](int i, const float* x) { Y(i, p) = x[0]; }, &done);
  if (ios == io::io_bad_value) stop_at_line(Intensity_Error);
  check_point_count(pat.NPTS, done);
  if (ios == io::io_ok) {
    // a block of deviations that ends early would leave its points with a
    // variance of 0, that is without weight
    ios = read_fixed_items(one, 10, pat.NPTS, [&](int i, const float* x) { VAR(i, p) = x[0]; }, &done);
    if (ios == io::io_bad_value) stop_at_line(Intensity_Error);
    check_point_count(pat.NPTS, done);
  }
  float s = 0.0f;
  for (int i = 1; i <= pat.NPTS; ++i) {
    VAR(i, p) = VAR(i, p) * VAR(i, p);
    IWW(i, p) = 1;
    s += VAR(i, p) / std::max(Y(i, p), 0.001f);
    TXV(i, p) = pat.Thmin + static_cast<float>(i - 1) * pat.Step;
  }
  pat.Var_Factor = s / static_cast<float>(pat.NPTS);
  write_datt(p, Bank_Number);
}

// Ins 11 and -11: counting times and counts, normalised to the mean time.
void read_variable_time(int p) {
  Refine_Pattern_Type& pat = pattern(p);
  listing(" -> Heading of input data:");
  // records of 132 characters
  const std::string_view l1 = columns(need_line(), 1, 132);
  const int k = position(l1, "TSAMP");
  if (k > 0) pat.Tsamp = tsamp_after(l1, k);
  listing("   -> " + std::string(l1));
  for (int r = 2; r <= 4; ++r) listing("   -> " + std::string(columns(need_line(), 1, 132)));
  read_range(p, 1.5f);
  io::write_fmt(Listing_Unit, "(a,3f10.4,i8)", "   -> THMIN,STEP,THMAX, NPTS: ", pat.Thmin, pat.Step, pat.Thmax, pat.NPTS);
  check_points(pat.NPTS);
  constexpr Field pair[] = {{6, 0, false}, {10, 0, false}};
  if (read_fixed_items(pair, 5, pat.NPTS, [&](int i, const float* x) {
        BK(i, p) = x[0];
        Y(i, p) = x[1];
      }) != io::io_ok)
    stop_at_line(Intensity_Error);
  double sum = 0.0;
  for (int i = 1; i <= pat.NPTS; ++i) {
    if (BK(i, p) < 1.0e-6f) {
      for (int j = 1; j <= pat.NPTS; ++j) BK(j, p) = 0.0f;
      stop(" Zero time in *.DAT ");  // the file, not the line last read
    }
    TXV(i, p) = pat.Thmin + static_cast<float>(i - 1) * pat.Step;
    sum += BK(i, p);
  }
  const float tmean = pat.NPTS > 0 ? static_cast<float>(sum / pat.NPTS) : 0.0f;
  for (int i = 1; i <= pat.NPTS; ++i) {
    Y(i, p) = tmean * Y(i, p) / BK(i, p);
    VAR(i, p) = Y(i, p);
    BK(i, p) = 0.0f;
  }
  io::write_fmt(Listing_Unit, "(a,a,f10.4)", " => Variable time data collection,", " Normalizing Time: ", tmean);
}

}  // namespace refine::data
