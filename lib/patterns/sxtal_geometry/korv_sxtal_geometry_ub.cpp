/*
 * Builds the orientation matrix UB = U.B and reads a cell back from it. Both high-level
 * constructions work in the horizontal plane: they get Bragg angles and the angle between two
 * reflections from the reciprocal metric, turn them into two phi-axis vectors with
 * horizontal_vector, and pass these to UB_From_Reflection_Vectors, which matches the crystal triad
 * to the measured one. Collinear or unreachable reflections are refused before any arcsine or
 * division, leaving UB as it was. Write_UB_Cell_Info goes the other way, through G* = UB^T.UB, in
 * which the orientation cancels.
 */
#include "korv_sxtal_geometry_ub.h"

#include <cmath>

#include "korv_io_format.h"
#include "korv_math_3d.h"
#include "korv_math_general.h"
#include "korv_sxtal_geometry_frames.h"
#include "korv_sxtal_geometry_internal.h"
#include "korv_text.h"

namespace korv {

using namespace sxtal_detail;

namespace {

// h^T.G.k
float metric_product(const Mat3f& g, const Vec3f& h, const Vec3f& k) { return dot(h, mul(g, k)); }

// Omega^T(omega).d*(cos theta, -sin theta, 0): the phi-axis-frame vector of a
// reflection in diffraction at omega with chi = phi = 0.
Vec3f horizontal_vector(float omega, float theta, float dstar) {
  // In the phi-axis frame the vector ends up at azimuth omega - theta from x; at omega = theta it
  // lies along +x.
  const Vec3f lab{{dstar * cosd_sp(theta), -dstar * sind_sp(theta), 0.0f}};
  Vec3f z;
  Z3_From_Z4(lab, omega, z);
  return z;
}

// Lengths and angles of a cell from its metric.
void cell_from_metric(const Mat3f& g, Vec<float, 6>& c) {
  // Lengths come first because the angles divide by them. Direct and reciprocal metrics are
  // handled alike, for example cos alpha = g(2, 3) / (b c).
  for (int i = 1; i <= 3; ++i) c(i) = std::sqrt(g(i, i));
  c(4) = acosd_sp(g(2, 3) / (c(2) * c(3)));
  c(5) = acosd_sp(g(3, 1) / (c(3) * c(1)));
  c(6) = acosd_sp(g(1, 2) / (c(1) * c(2)));
}

// sin theta = lambda d* / 2 has no solution above 1, so callers test this before taking the
// arcsine. Exactly 1 passes and means theta = 90.
bool out_of_reach(float lambda, float dstar) { return std::abs(lambda * dstar / 2.0f) > 1.0f; }

const char* const reach_message =
    "A reflection is beyond the reach of the wavelength (lambda/(2d) > 1), no UB-matrix can be calculated";

}  // namespace

void Busing_Levy_B_Matrix(const Cell_Type& cell, Mat3f& b) {
  const Vec3f& rl = cell.rec_len;
  const Vec3f& ra = cell.rec_ang;
  // Clears the three elements below the diagonal, which are not assigned afterwards. Column j is
  // reciprocal axis j, with a* along x and b* in the xy plane.
  b = Mat3f{};
  b(1, 1) = rl(1);
  b(1, 2) = rl(2) * cosd_sp(ra(3));
  b(1, 3) = rl(3) * cosd_sp(ra(2));
  b(2, 2) = rl(2) * sind_sp(ra(3));
  // The direct alpha enters here, while the other elements use reciprocal angles.
  b(2, 3) = -rl(3) * sind_sp(ra(2)) * cosd_sp(cell.cell_ang(1));
  b(3, 3) = 1.0f / cell.cell_len(3);
}

void UB_From_Reflection_Vectors(const Mat3f& b, const Vec3f& h1, const Vec3f& h2, const Vec3f& u1, const Vec3f& u2,
                                Mat3f& ub, int& ierr) {
  Vec3f c1 = mul(b, h1), c2 = mul(b, h2);
  Vec3f p1 = u1, p2 = u2;
  Mat3f tc, tp;
  ierr = 0;
  Orthonormal_Triad(c1, c2, tc, ierr);
  if (ierr == 0) Orthonormal_Triad(p1, p2, tp, ierr);
  // A degenerate pair on either side ends here: the triad routine's own code is replaced by -1.
  if (ierr != 0) {
    ub = Mat3f{};
    ierr = -1;
    return;
  }
  // The triads are orthonormal, so the transpose is the inverse and U = tp.tc^T is a rotation.
  // Cell lengths and angles therefore come from B, and u1 and u2 supply directions only.
  ub = mul(mul(tp, transpose(tc)), b);
}

void UB_From_Two_Reflections(float lambda, const Cell_Type& cell, const Vec3f& h1, const Vec3f& h2, float omega2,
                             Mat3f& ub, bool& ok, std::string& mess) {
  ok = true;
  set_text(mess, " ");
  if (co_linear_r(h1, h2)) {
    ok = false;
    set_text(mess, "The two provided reflections are co-linear, no UB-matrix can be calculated");
    return;
  }
  // d1 and d2 are reciprocal lengths 1/d, the square roots of h^T.G*.h, and not spacings.
  const float d1 = std::sqrt(metric_product(cell.GR, h1, h1));
  const float d2 = std::sqrt(metric_product(cell.GR, h2, h2));
  if (out_of_reach(lambda, d1) || out_of_reach(lambda, d2)) {
    ok = false;
    set_text(mess, reach_message);
    return;
  }
  const float th1 = asind_sp(lambda * d1 / 2.0f), th2 = asind_sp(lambda * d2 / 2.0f);
  const float phi12 = acosd_sp(metric_product(cell.GR, h1, h2) / (d1 * d2));
  const Vec3f u2 = horizontal_vector(omega2, th2, d2);
  // The azimuth is omega - theta, so this puts h1 ahead of h2 by phi12. Cubic a = 5, lambda = 1,
  // (100) and (010), omega2 = 5.739: omega1 = 95.739, with h2 along +x and h1 along +y.
  const float omega1 = omega2 + th1 - th2 + phi12;
  const Vec3f u1 = horizontal_vector(omega1, th1, d1);
  int ierr = 0;
  UB_From_Reflection_Vectors(cell.BL_M, h1, h2, u1, u2, ub, ierr);
  if (ierr != 0) {
    ok = false;
    set_text(mess, "Error in the calculation of UB-matrix ");
  }
}

void UB_From_Reflection_And_Plane(float lambda, const Cell_Type& cell, Zone_Basis_Type& zone, const Vec3f& h,
                                  float omega1, Mat3f& ub, bool& ok, std::string& mess) {
  ok = true;
  set_text(mess, " ");
  const Vec3f n{{static_cast<float>(zone.uvw(1)), static_cast<float>(zone.uvw(2)), static_cast<float>(zone.uvw(3))}};
  // Zone law hu + kv + lw = 0, with a tolerance because h is real.
  if (std::abs(dot(n, h)) > 0.01f) {
    ok = false;
    set_text(mess, io::fmt("(a,3f8.3,a,3f8.3)", "The given reflection: ", h(1), h(2), h(3),
                           " is not perpendicular to: ", n(1), n(2), n(3)));
    return;
  }
  // A copy, because zone is also the output of the call and the axis should not be read from the
  // object being filled.
  const Vec3i uvw = zone.uvw;
  get_basis_from_uvw(1.0f, uvw, cell, zone, ok);
  if (!ok) {
    set_text(mess, "Error in the calculation of reflection plane ");
    return;
  }
  auto as_real = [](const Vec3i& v) {
    return Vec3f{{static_cast<float>(v(1)), static_cast<float>(v(2)), static_cast<float>(v(3))}};
  };
  Vec3f h2 = as_real(zone.basis_x);
  // h may be parallel to the first basis vector; the second one is independent of it and still
  // spans the plane with h.
  if (co_linear_r(h, h2)) h2 = as_real(zone.basis_y);
  const float d1 = std::sqrt(metric_product(cell.GR, h, h));
  const float d2 = std::sqrt(metric_product(cell.GR, h2, h2));
  if (out_of_reach(lambda, d1) || out_of_reach(lambda, d2)) {
    ok = false;
    set_text(mess, reach_message);
    return;
  }
  const float th1 = asind_sp(lambda * d1 / 2.0f), th2 = asind_sp(lambda * d2 / 2.0f);
  const float phi12 = acosd_sp(metric_product(cell.GR, h, h2) / (d1 * d2));
  const Vec3f u1 = horizontal_vector(omega1, th1, d1);
  // Here the second vector is ahead by phi12, the reverse of UB_From_Two_Reflections. h is the
  // first vector of the pair, so it keeps its place at omega1.
  const float omega2 = omega1 - th1 + th2 + phi12;
  const Vec3f u2 = horizontal_vector(omega2, th2, d2);
  int ierr = 0;
  UB_From_Reflection_Vectors(cell.BL_M, h, h2, u1, u2, ub, ierr);
  if (ierr != 0) {
    ok = false;
    set_text(mess, "Error in the calculation of UB-matrix ");
  }
}

void Write_UB_Cell_Info(const Mat3f& ub, std::optional<int> lun, Vec<float, 6>* dcel, Vec<float, 6>* rcel) {
  const Mat3f gr = mul(transpose(ub), ub);
  Vec<float, 6> rc, dc;
  cell_from_metric(gr, rc);
  // The direct metric is the inverse of the reciprocal one.
  cell_from_metric(invert_sp(gr), dc);
  if (dcel != nullptr) *dcel = dc;
  if (rcel != nullptr) *rcel = rc;
  // The cells have been handed over by now, so a caller can have them without a report.
  if (!lun) return;
  const int u = *lun;
  const Mat3f inv = invert_sp(ub);
  io::write_fmt(u, "(/,a)", " => Parameters deduced from the UB matrix ");
  io::write_fmt(u, "(a,3f12.5,4x,3f9.4)", " => Direct     cell dimensions: ", dc(1), dc(2), dc(3), dc(4), dc(5),
                dc(6));
  io::write_fmt(u, "(a,3f12.8,4x,3f9.4)", " => Reciprocal cell dimensions: ", rc(1), rc(2), rc(3), rc(4), rc(5),
                rc(6));
  io::write_fmt(u, "(/,a,/)", " =>  Inverse of UB-Matrix ");
  io::write_fmt(u, "(a)", "             X(PH=0,CH=0)  Y(PH=90,CH=0)    Z(CHI=90)");
  const char* const rows[3] = {"          H", "          K", "          L"};
  for (int i = 1; i <= 3; ++i) io::write_fmt(u, "(a,3f14.8)", rows[i - 1], inv(i, 1), inv(i, 2), inv(i, 3));
  // Cosines of the angles between the reciprocal axes and the laboratory axes
  // at zero diffractometer angles.  An x above 1 can only come from rounding
  // of an aligned axis: its angle is 0.
  Mat3f angle;
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) {
      // ub(i, j) is the component of reciprocal axis j along laboratory axis i; dividing by the
      // axis length gives the cosine.
      const float x = ub(i, j) / rc(j);
      if (x > 1.0f) {
        io::write_fmt(u, "(a,3e12.4)", " Error x >1.0! Values of x,ub,acal: ", x, ub(i, j), dc(1));
        angle(i, j) = 0.0f;
      } else {
        angle(i, j) = acosd_sp(x);
      }
    }
  }
  io::write_fmt(u, "(/,a)", "    With all diffractometer angles set to 0, the angles between the ");
  io::write_fmt(u, "(a)", "    reciprocal (A*,B*,C*) and diffractometer (X,Y,Z) axes are ...");
  const char* const heads[3] = {"    (A*-X  B*-X  C*-X)  (", "    (A*-Y  B*-Y  C*-Y)  (", "    (A*-Z  B*-Z  C*-Z)  ("};
  for (int i = 1; i <= 3; ++i)
    io::write_fmt(u, "(a,3f12.4,a)", heads[i - 1], angle(i, 1), angle(i, 2), angle(i, 3), ")");
}

}  // namespace korv
