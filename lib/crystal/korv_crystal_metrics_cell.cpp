#include "korv_crystal_metrics_cell.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>

#include "korv_crystal_metrics.h"
#include "korv_io_format.h"
#include "korv_io_line_writer.h"
#include "korv_io_units.h"
#include "korv_math_3d.h"
#include "korv_math_general.h"
#include "korv_text.h"

namespace korv {
namespace {

constexpr std::string_view bad_cell = " Bad cell parameters ";

Vec3f mat_vec(const Mat3f& m, const Vec3f& v) {
  Vec3f r;
  for (int i = 1; i <= 3; ++i) r(i) = m(i, 1) * v(1) + m(i, 2) * v(2) + m(i, 3) * v(3);
  return r;
}

Mat3f transposed(const Mat3f& m) {
  Mat3f t;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) t(i, j) = m(j, i);
  return t;
}

bool all_finite(const Mat3f& m) {
  for (float x : m.e)
    if (!std::isfinite(x)) return false;
  return true;
}

// Sylvester's criterion for the direct metric tensor, written with the
// lengths factored out: a^2 > 0, a^2 b^2 sin^2(gamma) > 0 and
// det G = a^2 b^2 c^2 (1 - ca^2 - cb^2 - cg^2 + 2 ca cb cg) > 0
// (International Tables Vol. B, 1.1.2).  Evaluated in double from the
// single-precision cosines; NaN fails every test.
bool metric_positive_definite(const Vec3f& len, const Vec3f& ang) {
  // A length must be positive, an angle (after the 90 of an absent one)
  // strictly between 0 and 180 modulo 360: a negative length gives a
  // negative volume, and 200 degrees would pass as 160 through its cosine
  // with a negative sine.  450 degrees is the right angle it reads as.
  for (int i = 1; i <= 3; ++i) {
    if (!(std::isfinite(len(i)) && len(i) > 0.0f)) return false;
    if (!std::isfinite(ang(i))) return false;
    const double r = std::fmod(static_cast<double>(ang(i)), 360.0);
    if (!(r > 0.0 && r < 180.0)) return false;
  }
  const double ca = cosd_sp(ang(1)), cb = cosd_sp(ang(2)), cg = cosd_sp(ang(3));
  const double sin2g = 1.0 - cg * cg;
  const double d = 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg;
  return sin2g > 0.0 && d > 0.0;
}

// Cosines of the reciprocal angles from the direct ones (International
// Tables Vol. B, 1.1.3).
float cos_rec_alpha(float ca, float cb, float cg, float sb, float sg) { return (cb * cg - ca) / (sb * sg); }
float cos_rec_beta(float ca, float cb, float cg, float sa, float sg) { return (cg * ca - cb) / (sg * sa); }
float cos_rec_gamma(float ca, float cb, float cg, float sa, float sb) { return (ca * cb - cg) / (sa * sb); }

// Little-endian byte images of the items of the binary block.
void put_reals(std::string& buf, const float* x, int n) {
  for (int k = 0; k < n; ++k) {
    const std::uint32_t u = std::bit_cast<std::uint32_t>(x[k]);
    for (int b = 0; b < 4; ++b) buf.push_back(static_cast<char>((u >> (8 * b)) & 0xffu));
  }
}

bool get_reals(std::istream& in, float* x, int n) {
  char raw[36];
  const auto bytes = static_cast<std::streamsize>(4 * n);
  in.read(raw, bytes);
  if (in.gcount() != bytes) return false;
  for (int k = 0; k < n; ++k) {
    std::uint32_t u = 0;
    for (int b = 0; b < 4; ++b) u |= static_cast<std::uint32_t>(static_cast<unsigned char>(raw[4 * k + b])) << (8 * b);
    x[k] = std::bit_cast<float>(u);
  }
  return true;
}

}  // namespace

Mat3f metrics(const Vec3f& a, const Vec3f& ang) {
  const float ca = cosd_sp(ang(1)), cb = cosd_sp(ang(2)), cg = cosd_sp(ang(3));
  Mat3f g;
  g(1, 1) = a(1) * a(1);
  g(2, 2) = a(2) * a(2);
  g(3, 3) = a(3) * a(3);
  g(1, 2) = g(2, 1) = a(1) * a(2) * cg;
  g(1, 3) = g(3, 1) = a(1) * a(3) * cb;
  g(2, 3) = g(3, 2) = a(2) * a(3) * ca;
  return g;
}

namespace {

// V / abc = sqrt|1 - ca^2 - cb^2 - cg^2 + 2 ca cb cg| in single precision;
// the absolute value keeps impossible angles from stopping the calculation.
// For a cell so nearly flat that this form has lost its digits (cos 0.009
// deg is 1 in single precision), the same factor as
// sqrt(4 sin s sin(s - alpha) sin(s - beta) sin(s - gamma)) with
// s = (alpha + beta + gamma) / 2, in double, where the two differ by more
// than 1 %.
float volume_factor(const Vec3f& ang) {
  const float ca = cosd_sp(ang(1)), cb = cosd_sp(ang(2)), cg = cosd_sp(ang(3));
  const float w = std::sqrt(std::fabs(1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg));
  const double to_rad = 3.14159265358979323846 / 180.0;
  const double al = ang(1) * to_rad, be = ang(2) * to_rad, ga = ang(3) * to_rad, h = 0.5 * (al + be + ga);
  const double ws =
      std::sqrt(std::fabs(4.0 * std::sin(h) * std::sin(h - al) * std::sin(h - be) * std::sin(h - ga)));
  if (std::fabs(static_cast<double>(w) - ws) > 0.01 * ws) return static_cast<float>(ws);
  return w;
}

}  // namespace

void recip(const Vec3f& a, const Vec3f& ang, Vec3f& rec_lengths, Vec3f& rec_angles, float& volume,
           float& rec_volume) {
  const float ca = cosd_sp(ang(1)), cb = cosd_sp(ang(2)), cg = cosd_sp(ang(3));
  const float sa = sind_sp(ang(1)), sb = sind_sp(ang(2)), sg = sind_sp(ang(3));
  volume = a(1) * a(2) * a(3) * volume_factor(ang);
  rec_volume = 1.0f / volume;
  rec_lengths(1) = sa * a(2) * a(3) / volume;
  rec_lengths(2) = sb * a(3) * a(1) / volume;
  rec_lengths(3) = sg * a(1) * a(2) / volume;
  rec_angles(1) = acosd_sp(cos_rec_alpha(ca, cb, cg, sb, sg));
  rec_angles(2) = acosd_sp(cos_rec_beta(ca, cb, cg, sa, sg));
  rec_angles(3) = acosd_sp(cos_rec_gamma(ca, cb, cg, sa, sb));
}

void get_cryst_orthog_matrix(const Vec3f& a, const Vec3f& ang, Mat3f& m, std::optional<char> frame) {
  const float ca = cosd_sp(ang(1)), cb = cosd_sp(ang(2)), cg = cosd_sp(ang(3));
  const float sa = sind_sp(ang(1)), sb = sind_sp(ang(2)), sg = sind_sp(ang(3));
  m = Mat3f{};
  if (frame && (*frame == 'A' || *frame == 'a')) {
    // x // a, y in the ab plane, z = x ^ y.
    const float cas = cos_rec_alpha(ca, cb, cg, sb, sg);
    m(1, 1) = a(1);
    m(1, 2) = a(2) * cg;
    m(2, 2) = a(2) * sg;
    m(1, 3) = a(3) * cb;
    m(2, 3) = -a(3) * sb * cas;
    m(3, 3) = a(3) * sb * std::sqrt(1.0f - cas * cas);
  } else {
    // z // c, y in the bc plane, x = y ^ z.
    const float cgs = cos_rec_gamma(ca, cb, cg, sa, sb);
    m(1, 1) = a(1) * sb * std::sqrt(1.0f - cgs * cgs);
    m(2, 1) = -a(1) * sb * cgs;
    m(3, 1) = a(1) * cb;
    m(2, 2) = a(2) * sa;
    m(3, 2) = a(2) * ca;
    m(3, 3) = a(3);
  }
}

void set_crystal_cell(const Vec3f& lengths, const Vec3f& angles, Cell_Type& cell, std::optional<char> frame,
                      std::optional<Vec3f> len_sigmas, std::optional<Vec3f> ang_sigmas) {
  init_err_crys();
  if (len_sigmas && ang_sigmas) {
    cell.len_sigma = *len_sigmas;
    cell.ang_sigma = *ang_sigmas;
  } else {
    cell.len_sigma = Vec3f{};
    cell.ang_sigma = Vec3f{};
    cell.len_aux = Vec3f{};
    cell.ang_aux = Vec3f{};
  }
  cell.cell_len = lengths;
  // An angle below 1e-5 (an absent one, 0, a negative one, minus infinity)
  // is 90; a NaN or plus infinity is kept and refused below.
  for (int i = 1; i <= 3; ++i) cell.cell_ang(i) = angles(i) < 1.0e-5f ? 90.0f : angles(i);

  recip(cell.cell_len, cell.cell_ang, cell.rec_len, cell.rec_ang, cell.cell_vol, cell.rec_cell_vol);
  cell.GD = metrics(cell.cell_len, cell.cell_ang);

  const Vec3f& rl = cell.rec_len;
  const float cas = cosd_sp(cell.rec_ang(1)), cbs = cosd_sp(cell.rec_ang(2)), cgs = cosd_sp(cell.rec_ang(3));
  cell.GR(1, 1) = rl(1) * rl(1);
  cell.GR(2, 2) = rl(2) * rl(2);
  cell.GR(3, 3) = rl(3) * rl(3);
  cell.GR(1, 2) = cell.GR(2, 1) = rl(1) * rl(2) * cgs;
  cell.GR(1, 3) = cell.GR(3, 1) = rl(1) * rl(3) * cbs;
  cell.GR(2, 3) = cell.GR(3, 2) = rl(2) * rl(3) * cas;

  get_cryst_orthog_matrix(cell.cell_len, cell.cell_ang, cell.Cr_Orth_cel, frame);
  cell.frame_type = frame ? *frame : 'C';

  // Angles that cannot close a cell give a metric that is not positive
  // definite; the square roots above are then NaN, which the determinant
  // test of the inversion would let through.
  // A matrix that is not finite is not inverted.
  if (!all_finite(cell.Cr_Orth_cel)) {
    set_crys_error(bad_cell);
    return;
  }
  int fail = 0;
  matrix_inverse(cell.Cr_Orth_cel, cell.Orth_Cr_cel, fail);
  if (fail != 0 || !metric_positive_definite(cell.cell_len, cell.cell_ang)) {
    set_crys_error(bad_cell);
    return;
  }

  if (cell.frame_type == 'C') {
    cell.BL_M = transposed(cell.Orth_Cr_cel);
    cell.BL_Minv = transposed(cell.Cr_Orth_cel);
  } else {
    // Busing & Levy (1967): x // a*, y in the a*b* plane, z // c.
    const float sbs = sind_sp(cell.rec_ang(2)), sgs = sind_sp(cell.rec_ang(3));
    Mat3f& b = cell.BL_M;
    b = Mat3f{};
    b(1, 1) = rl(1);
    b(1, 2) = rl(2) * cgs;
    b(1, 3) = rl(3) * cbs;
    b(2, 2) = rl(2) * sgs;
    b(2, 3) = -rl(3) * sbs * cosd_sp(cell.cell_ang(1));
    b(3, 3) = 1.0f / cell.cell_len(3);
    matrix_inverse(cell.BL_M, cell.BL_Minv, fail);
    if (fail != 0) {
      set_crys_error(bad_cell);
      return;
    }
  }
}

Vec3f cart_vector(std::string_view mode, const Vec3f& v, const Cell_Type& cell) {
  const std::string_view m = trimmed(mode);
  if (m == "d" || m == "D") return mat_vec(cell.Cr_Orth_cel, v);
  if (m == "r" || m == "R") return mat_vec(cell.Cr_Orth_cel, mat_vec(cell.GR, v));
  if (m == "bl" || m == "BL") return mat_vec(cell.BL_M, v);
  if (m == "bld" || m == "BLD") return mat_vec(cell.BL_M, mat_vec(cell.GD, v));
  return Vec3f{};
}

Vec3f cart_u_vector(std::string_view mode, const Vec3f& v, const Cell_Type& cell) {
  Vec3f u = cart_vector(mode, v, cell);
  const float len = std::sqrt(u(1) * u(1) + u(2) * u(2) + u(3) * u(3));
  if (len > 0.0f)
    for (int i = 1; i <= 3; ++i) u(i) /= len;
  return u;
}

float cell_volume_sigma(const Cell_Type& cell) {
  const Vec3f& s = cell.len_sigma;
  const Vec3f& t = cell.ang_sigma;
  const float ssum = std::fabs(s(1)) + std::fabs(s(2)) + std::fabs(s(3));
  const float tsum = std::fabs(t(1)) + std::fabs(t(2)) + std::fabs(t(3));
  if (ssum < 1.0e-5f && tsum < 1.0e-5f) return 0.0f;
  const Vec3f& a = cell.cell_len;
  float f = (s(1) / a(1)) * (s(1) / a(1)) + (s(2) / a(2)) * (s(2) / a(2)) + (s(3) / a(3)) * (s(3) / a(3));
  if (tsum > 1.0e-5f) {
    const Vec3f& g = cell.cell_ang;
    const float ca = cosd_sp(g(1)), cb = cosd_sp(g(2)), cg = cosd_sp(g(3));
    const float sa = sind_sp(g(1)), sb = sind_sp(g(2)), sg = sind_sp(g(3));
    const float d = 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
    // (dV/dalpha / V)^2 = sin^2(alpha) (ca - cb cg)^2 / D^2, since
    // V = abc sqrt(D) and dD/dalpha = 2 sin(alpha) (ca - cb cg).
    const float d2 = d * d;
    const float t1 = static_cast<float>(t(1) * deg_to_rad);
    const float t2 = static_cast<float>(t(2) * deg_to_rad);
    const float t3 = static_cast<float>(t(3) * deg_to_rad);
    f += (t1 * t1 / d2) * sa * sa * (ca - cb * cg) * (ca - cb * cg) +
         (t2 * t2 / d2) * sb * sb * (cb - ca * cg) * (cb - ca * cg) +
         (t3 * t3 / d2) * sg * sg * (cg - ca * cb) * (cg - ca * cb);
  }
  return std::sqrt(f) * cell.cell_vol;
}

void volume_sigma_from_cell(const Vec3f& a, const Vec3f& ang, const Vec3f& s, const Vec3f& t, float& volume,
                            float& volume_sigma) {
  const float ca = cosd_sp(ang(1)), cb = cosd_sp(ang(2)), cg = cosd_sp(ang(3));
  const float sa = sind_sp(ang(1)), sb = sind_sp(ang(2)), sg = sind_sp(ang(3));
  const float w = std::sqrt(1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg);
  volume = a(1) * a(2) * a(3) * w;
  volume_sigma = 0.0f;
  if (std::fabs(s(1)) + std::fabs(s(2)) + std::fabs(s(3)) < 1.0e-5f &&
      std::fabs(t(1)) + std::fabs(t(2)) + std::fabs(t(3)) < 1.0e-5f)
    return;
  const float abc = a(1) * a(2) * a(3);
  const float term[6] = {
      s(1) * a(2) * a(3) * w,
      s(2) * a(1) * a(3) * w,
      s(3) * a(1) * a(2) * w,
      abc * sa * (ca - cg * cb) / w * static_cast<float>(t(1) * deg_to_rad),
      abc * sb * (cb - ca * cg) / w * static_cast<float>(t(2) * deg_to_rad),
      abc * sg * (cg - ca * cb) / w * static_cast<float>(t(3) * deg_to_rad),
  };
  float sum = 0.0f;
  for (float x : term) sum += x * x;
  volume_sigma = std::sqrt(sum);
}

int write_crystal_cell(const Cell_Type& c, std::optional<int> unit) {
  const int lun = unit.value_or(io::stdout_unit);
  io::Line_Writer w{lun};
  // Fixed fields of the listing: a value too wide for its field fills it
  // with asterisks.
  auto field = [](double v, int width, int decimals) {
    return io::fmt("(f" + std::to_string(width) + "." + std::to_string(decimals) + ")", v);
  };
  // Row i of two matrices: three Fw.d fields, six blanks, three more.
  auto rows = [&](const Mat3f& l, int lw, int ld, const Mat3f& r, int rw, int rd) {
    for (int i = 1; i <= 3; ++i) {
      std::string line;
      for (int j = 1; j <= 3; ++j) line += field(l(i, j), lw, ld);
      line += "      ";
      for (int j = 1; j <= 3; ++j) line += field(r(i, j), rw, rd);
      w.put(line);
    }
  };
  const Vec3f& a = c.cell_len;
  const Vec3f& g = c.cell_ang;
  const Vec3f& ra = c.rec_len;
  const Vec3f& rg = c.rec_ang;

  w.put("");
  w.put("        Metric information:");
  w.put("        -------------------");
  w.put("");
  w.put(" => Direct cell parameters:");
  w.put("");
  // Three labelled F12.d fields.
  auto three = [&](const char* l1, float v1, const char* l2, float v2, const char* l3, float v3, int d) {
    w.put(l1 + field(v1, 12, d) + l2 + field(v2, 12, d) + l3 +
          field(v3, 12, d));
  };
  three("         a = ", a(1), "      b = ", a(2), "      c = ", a(3), 4);
  three("     alpha = ", g(1), "   beta = ", g(2), "  gamma = ", g(3), 3);
  w.put("                        Direct Cell Volume = " + field(c.cell_vol, 12, 4));
  w.put("");
  w.put(" => Reciprocal cell parameters:");
  w.put("");
  three("         a*= ", ra(1), "      b*= ", ra(2), "      c*= ", ra(3), 6);
  three("     alpha*= ", rg(1), "   beta*= ", rg(2), "  gamma*= ", rg(3), 3);
  w.put("                    Reciprocal Cell Volume = " + field(c.rec_cell_vol, 12, 8));
  w.put("");
  w.put(" => Direct and Reciprocal Metric Tensors:");
  w.put("");
  w.put("                   GD                                       GR");
  rows(c.GD, 12, 4, c.GR, 12, 6);
  w.put("");
  if (c.frame_type == 'A' || c.frame_type == 'a') {
    w.put(" =>  Cartesian frame: x // a; y is in the ab-plane; z is x ^ y   ");
  } else {
    w.put(" =>  Cartesian frame: z // c; y is in the bc-plane; x is y ^ z   ");
  }
  w.put("");
  w.put("     Crystal_to_Orthonormal_Matrix              Orthonormal_to_Crystal Matrix");
  w.put("              Cr_Orth_cel                               Orth_Cr_cel  ");
  rows(c.Cr_Orth_cel, 12, 4, c.Orth_Cr_cel, 12, 6);
  w.put("");
  w.put("     Busing-Levy B-matrix: Hc=B.H            Inverse of the Busing-Levy B-matrix");
  w.put("                BL_M                                      BL_Minv  ");
  rows(c.BL_M, 12, 6, c.BL_Minv, 12, 4);
  return w.ios;
}

void write_bin_crystal_cell(const Cell_Type& c, std::ostream& out) {
  std::string buf;
  buf.reserve(bin_crystal_cell_bytes);
  put_reals(buf, c.cell_len.data(), 3);
  put_reals(buf, c.cell_ang.data(), 3);
  put_reals(buf, c.len_sigma.data(), 3);
  put_reals(buf, c.ang_sigma.data(), 3);
  put_reals(buf, c.rec_len.data(), 3);
  put_reals(buf, c.rec_ang.data(), 3);
  put_reals(buf, c.GD.data(), 9);
  put_reals(buf, c.GR.data(), 9);
  put_reals(buf, c.Cr_Orth_cel.data(), 9);
  put_reals(buf, c.Orth_Cr_cel.data(), 9);
  put_reals(buf, c.BL_M.data(), 9);
  put_reals(buf, c.BL_Minv.data(), 9);
  put_reals(buf, &c.cell_vol, 1);
  put_reals(buf, &c.rec_cell_vol, 1);
  buf.push_back(c.frame_type);
  out.write(buf.data(), static_cast<std::streamsize>(buf.size()));
}

void read_bin_crystal_cell(Cell_Type& c, std::istream& in, bool& ok) {
  ok = true;
  float* const items[] = {c.cell_len.data(), c.cell_ang.data(), c.len_sigma.data(), c.ang_sigma.data(),
                          c.rec_len.data(),  c.rec_ang.data(),  c.GD.data(),        c.GR.data(),
                          c.Cr_Orth_cel.data(), c.Orth_Cr_cel.data(), c.BL_M.data(), c.BL_Minv.data(),
                          &c.cell_vol,       &c.rec_cell_vol};
  const int counts[] = {3, 3, 3, 3, 3, 3, 9, 9, 9, 9, 9, 9, 1, 1};
  for (int k = 0; k < 14; ++k) {
    float tmp[9];
    if (!get_reals(in, tmp, counts[k])) {
      ok = false;
      return;
    }
    std::memcpy(items[k], tmp, sizeof(float) * static_cast<size_t>(counts[k]));
  }
  char f = 0;
  if (!in.get(f)) {
    ok = false;
    return;
  }
  c.frame_type = f;
}

}  // namespace korv
