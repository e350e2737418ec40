/*
 * Computes a diffraction image of one reciprocal plane and stores it as raw 16-bit pixels.
 * RUN_SADP picks the file name, empties that file, then calls GETSAD and, if it succeeds, WRTSAD.
 * GETSAD fills engine.spectrum row after row, sadp_width samples along l in each, and derives
 * sadp_scale; WRTSAD turns those samples into pixels. Both work on the shared engine state, so
 * WRTSAD needs a successful GETSAD just before it, with the same i_plane and the l_upper and
 * hk_lim it left.
 */
#include "layerfault_sadp.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "korv_file_names.h"
#include "korv_io_format.h"
#include "korv_io_replace.h"
#include "korv_text.h"
#include "layerfault_intensity.h"

namespace layerfault {

namespace {

std::string trim(const std::string& s) {
  const size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? "" : s.substr(0, e + 1);
}

// A of the image columns: 1/d^2 of the unit row of the plane.
double plane_metric(int i_plane) {
  // The cases must match the (h, k) that GETSAD gives each row: plane 3 runs along (i, i), plane 4
  // along (i, -i), where the cross term d0 changes sign. GETSAD divides by this value, so it
  // refuses other planes first.
  const Engine_State& e = engine;
  switch (i_plane) {
    case 1: return e.a0;
    case 2: return e.b0;
    case 3: return e.a0 + e.b0 + e.d0;
    case 4: return e.a0 + e.b0 - e.d0;
    default: return 0.0;
  }
}

}  // namespace

void MAKE_FNAME(const std::string& name, std::string& out, const std::string& ext, bool& ok, bool replace) {
  ok = false;
  const std::string n = trim(name);
  // up to the last "." of the file name; empty when that "." is the
  // name's first character (".job" gives ".out")
  const std::string file(korv::file_part(n));
  const std::string root = file.find('.') == 0 && file.find('.', 1) == std::string::npos
                               ? n.substr(0, n.size() - file.size())
                               : std::string(korv::without_extension(n));
  const std::string x = trim(ext);
  if (replace) {
    out = root + x;
    ok = true;
    return;
  }
  // With job1.sadp and job2.sadp present, root "job" gives job3.sadp. When all 999 are taken, out
  // keeps its old content and ok stays false.
  for (int i = 1; i <= 999; ++i) {
    const std::string candidate = root + std::to_string(i) + x;
    std::error_code ec;
    if (!std::filesystem::exists(candidate, ec)) {
      out = candidate;
      ok = true;
      return;
    }
  }
  engine_line(" => ERROR: Files " + root + "1" + x + " to " + root + "999" + x + " all exist.");
}

void GETSAD(Integrator integrator, int i_plane, double& l_upper, int& hk_lim, const std::string& job_name, bool& ok) {
  Engine_State& e = engine;
  korv::Array1<double>& sp = e.spectrum;
  const double S = e.c0 * l_upper * l_upper;
  // 1/d^2 is 4 sin^2(theta) / lambda^2, so Q2 is its largest reachable value, at 2 theta = 180
  // degrees.
  const double Q2 = 4.0 / (e.lambda1 * e.lambda1);
  if (S <= 0.0) {
    engine_line(korv::io::fmt("(a,e12.5)", "ERROR: Illegal value in GETSAD: 1/d**2 = ", S));
    ok = false;
    return;
  }
  if (S > Q2) {
    engine_line("Upper bound exceeds 180 degrees!");
    // Solves c0 * l^2 = Q2 and stays just below it: with lambda1 = 1 and c0 = 0.01 the limit is
    // 20.
    l_upper = 2.0 / (e.lambda1 * std::sqrt(e.c0)) - 1.0e-10;
    engine_line(korv::io::fmt("(a,e12.5)", "Upper bound reduced to ", l_upper));
  }
  if (i_plane < 1 || i_plane > 4) {
    engine_line(korv::io::fmt("(a,i3)", "ERROR: Illegal view value in GETSAD", i_plane));
    ok = false;
    return;
  }
  const double A = plane_metric(i_plane);
  // Rows reach no farther out than l_upper does: A * hk_lim^2 <= c0 * l_upper^2, with l_upper as
  // it is before the half step comes off.
  hk_lim = static_cast<int>(std::sqrt(e.c0 / A) * l_upper);
  const double dl = l_upper / 128.0;
  l_upper -= dl / 2.0;
  double start;
  // Each sample integrates a cell of width dl centred on a multiple of dl. The full width covers
  // -128 dl to 127 dl; with l_mirror it is 0 to 127 dl, so start lies half a cell below 0.
  if (!e.l_mirror) {
    e.sadp_width = 256;
    start = -l_upper;
  } else {
    e.sadp_width = 128;
    start = -dl / 2.0;
  }
  // Both caps give 199936 samples: 781 rows of 256 or 1562 rows of 128.
  if ((hk_lim + 1) * e.sadp_width > MAX_SPECTRUM) hk_lim = e.sadp_width == 256 ? 780 : 1561;
  const int m = std::max(1, nint(l_upper / (20.0 * dl)));
  // l_upper enters S squared, so a negative one passes the first check; -3 with c0 equal to A
  // gives hk_lim = -3 and stops here.
  if (hk_lim < 0) {
    engine_line(korv::io::fmt("(a,i3)", "Error in GETSAD: loop counter is too small. cnt = ", 0));
    ok = false;
    return;
  }
  // cnt runs on through all rows, so row i starts at i * sadp_width + 1. The peak search and
  // WRTSAD index by this rule.
  int cnt = 0, origin = 0;
  for (int i = 0; i <= hk_lim; ++i) {
    int h = 0, k = 0;
    switch (i_plane) {
      case 1: h = i; break;
      case 2: k = i; break;
      case 3: h = k = i; break;
      default: h = i; k = -i; break;
    }
    // the job's name up to its first blank
    const std::string shown = korv::adjustl(job_name);
    engine_line(korv::io::fmt("(a,i3,a,i3,a)", " h = ", h, " k = ", k,
                              "          '" + shown.substr(0, shown.find(' ')) + "'"));
    ATOM_HK_PHASES(h, k);
    HK_MATRIX(h, k);
    int samples = e.sadp_width;
    if (!e.l_mirror) {
      sp(++cnt) = 0.0;  // l = -128 dl
      --samples;
    }
    for (int j = 0; j < samples; ++j) {
      const double l0 = start + j * dl, l1 = l0 + dl;
      // Cells at the origin or ending beyond Q2 are stored as 0 rather than skipped, which keeps
      // the rows equally long.
      double x = 0.0;
      if (i == 0 && std::abs(l1) <= dl + 1.0e-10) {
        origin = cnt + 1;
      } else if (recip_d2(h, k, l1) <= Q2) {
        x = integrator(h, k, l0, l1, ok);
        if (!ok) {
          engine_line(korv::io::fmt("(a,i3,a,i3,a,f10.5)", " ERROR in GETSAD at h = ", h, ", k = ", k, ", l = ", l0));
          return;
        }
        // Polarisation factor at the cell's centre: sin(theta) = 0.5 gives 2 theta = 60 degrees
        // and a factor of 0.625. At negative l the centre lies farther out than l1, so st can pass
        // 1, where asin is undefined.
        if (e.radiation == RAD_XRAY) {
          const double st = e.lambda1 / 2.0 * std::sqrt(recip_d2(h, k, l0 + dl / 2.0));
          if (st <= 1.0) {
            const double c2 = std::cos(2.0 * std::asin(st));
            x *= (1.0 + c2 * c2) / 2.0;
          }
        }
      }
      if (cnt + 1 > MAX_SPECTRUM) {
        engine_line(korv::io::fmt("(a,i3,a,i3,a,f10.5)", " ERROR in GETSAD: spectrum array overflow at h = ", h,
                                  ", k = ", k, ", l = ", l0));
        ok = false;
        return;
      }
      sp(++cnt) = x;
      if (j % m == 0) {
        if (e.loglin == 0) {
          engine_line(korv::io::fmt("(a,f10.5,a,e12.5)", "l = ", l0, " log(intensity) = ", x + 1.0 > 0.0 ? std::log(x + 1.0) : 0.0));
        } else {
          engine_line(korv::io::fmt("(a,f10.5,a,e12.5)", "l = ", l0, " intensity = ", x));
        }
      }
    }
  }
  if (cnt < 2) {
    engine_line(korv::io::fmt("(a,i3)", "Error in GETSAD: loop counter is too small. cnt = ", cnt));
    ok = false;
    return;
  }
  // The origin borrows its neighbour's intensity, before any logarithm. The factor 1.0001 lifts it
  // strictly above that neighbour, so the peak search can count it.
  if (origin > 0) {
    if (e.l_mirror || origin == 1) {
      sp(origin) = 1.0001 * sp(origin + 1);
    } else {
      sp(origin) = 1.0001 * std::max(sp(origin - 1), sp(origin + 1));
    }
  }
  const int w = e.sadp_width;
  if (e.loglin == 0)
    for (int p = 1; p <= cnt; ++p) sp(p) = sp(p) + 1.0 > 0.0 ? std::log(sp(p) + 1.0) : 0.0;
  double m1 = 0.0, m2 = 0.0;
  // Keeps the two highest peaks: 5, 9, 7 in turn leave m1 = 9 and m2 = 7.
  auto count = [&](double v) {
    if (v > m1) {
      m2 = m1;
      m1 = v;
    } else {
      m2 = std::max(m2, v);
    }
  };
  for (int i = 0; i <= hk_lim; ++i) {
    const int b = i * w;
    if (i == 0 && origin == 1) {
      m1 = sp(1);
    } else if (sp(b + 1) > sp(b + 2)) {
      count(sp(b + 1));
    }
    for (int j = 2; j <= w - 1; ++j)
      if (sp(b + j) > sp(b + j - 1) && sp(b + j) > sp(b + j + 1)) count(sp(b + j));
  }
  // On the linear scale the second highest peak sets the scale, so the highest one may saturate. A
  // linear pattern with a single peak leaves m2 at 0 and is refused, as the division below needs a
  // positive ref.
  const double ref = e.loglin == 0 ? m1 : m2;
  if (ref <= 0.0) {
    engine_line(korv::io::fmt("(a,e12.5)", "ERROR in intensity scaling in GETSAD. 'SCALE FACTOR' = ", ref));
    ok = false;
    return;
  }
  e.sadp_scale = (e.sadp_max_value - 1) * e.brightness / ref;
}

void WRTSAD(const std::string& file_name, int i_plane, double l_upper, int hk_lim, bool& ok) {
  Engine_State& e = engine;
  const korv::Array1<double>& sp = e.spectrum;
  const std::string target = trim(file_name);
  engine_line("Writing SADP data to file '" + target.substr(0, target.find(' ')) + "'. . .");  // its first word
  // Columns per row index. For plane 1 with a0 = c0 and a requested l_upper of 3, l_upper arrives
  // as 2.98828 and s is 42.83: rows 1 and 2 lie 43 and 86 columns from the centre, and row 3, at
  // 129, is left out.
  const double s = (128.0 / l_upper) * std::sqrt(plane_metric(i_plane) / e.c0);
  const int w = e.sadp_width;
  auto pixel = [&](double v) {
    // The cap acts on the double, before nint makes it an int, so a huge value cannot overflow;
    // negative values become 0.
    const double p = std::min(v * e.sadp_scale, static_cast<double>(e.sadp_max_value));
    return static_cast<unsigned>(std::max(0, nint(p)));
  };
  std::string reason;
  korv::io::Replacing_File file;
  if (!korv::io::begin_replacing(file, target, false, reason)) {
    engine_line("ERROR: problems writing to binary SADP file. (" + reason + ")");
    ok = false;
    return;
  }
  bool written = true;
  unsigned char bytes[512];
  auto write_line = [&](int t) {
    unsigned line[256] = {};
    for (int i = 0; i <= hk_lim; ++i) {
      const int p = nint(i * s);
      if (p > 127) continue;
      const int b = i * w;
      line[128 + p] = pixel(sp(b + t + 1));
      // Without l_mirror the left half reads the row backwards: t = 255 puts sample 256 on the
      // right and sample 1 on the left.
      line[128 - p] = e.l_mirror ? pixel(sp(b + t + 1)) : pixel(sp(b + w - t));
    }
    for (int c = 0; c < 256; ++c) {
      bytes[2 * c] = static_cast<unsigned char>(line[c] >> 8);
      bytes[2 * c + 1] = static_cast<unsigned char>(line[c] & 0xFF);
    }
    if (written) written = korv::io::replacing_write(file, {reinterpret_cast<const char*>(bytes), 512});
  };
  // The largest l comes first. With l_mirror, t = 0 is written once and samples 1 to 127 are then
  // repeated, giving 128 + 127 = 255 lines instead of 256.
  for (int t = w - 1; t >= 0; --t) write_line(t);
  if (e.l_mirror)
    for (int t = 1; t <= 127; ++t) write_line(t);
  if (!written) {
    korv::io::commit_replacing(file, reason);  // fails: the file is left as it was
    engine_line("ERROR: problems writing to binary SADP file. (" + reason + ")");
    ok = false;
    return;
  }
  if (!korv::io::commit_replacing(file, reason)) {
    engine_line("ERROR: problems closing binary SADP file. (" + reason + ")");
    ok = false;
    return;
  }
  engine_line(korv::io::fmt("(a,i4,a,i4,a,i2,a)", " ", 256, " x ", 256, " pixels: ", 16, " bits deep."));
  engine_line(" (Caution: Because of a compiler-dependent issue");
  engine_line("  the true image width in pixels is found by");
  engine_line("  dividing the file size in bytes by 512.");
  engine_line("  The byte-order is big-endian.)");
}

void RUN_SADP(const std::string& job_name, std::string& file_name, bool& ok) {
  Engine_State& e = engine;
  if (e.replace_files) {
    MAKE_FNAME(job_name, file_name, ".sadp", ok, true);
  } else {
    // This branch leaves ok as the caller set it, so it must be true on entry.
    file_name = trim(e.output_root) + ".sadp";
  }
  if (!ok) return;
  // The file is created (replacing an older one) before the pattern is
  // calculated: a calculation that fails leaves it empty.
  {
    std::string reason;
    if (!korv::io::write_file_replacing(trim(file_name), "", reason)) {
      engine_line("ERROR: problems writing to binary SADP file. (" + reason + ")");
      ok = false;
      return;
    }
  }
  engine_line("");
  engine_line(" File will be saved in unsigned 16-bit format.");
  e.sadp_max_value = 32767;
  int hk_lim = 0;
  // GETSAD lowers engine.l_upper itself, and WRTSAD relies on the lowered value. A further run
  // starts from it unless l_upper is set again.
  GETSAD(AGLQ16, e.i_plane, e.l_upper, hk_lim, job_name, ok);
  if (ok) WRTSAD(file_name, e.i_plane, e.l_upper, hk_lim, ok);
}

}  // namespace layerfault
