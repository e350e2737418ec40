#include <algorithm>
#include <cmath>

#include "korv_math_3d.h"

namespace korv {

namespace {

// State of the additive perturbation generator.
float g1 = 32007780.0f, g2 = 23717810.0f, g3 = 52636368.0f;

// One generator step (single precision throughout).
float next_random() {
  float rv = (g1 + g2) + g3;
  if (g2 < 5.0e7f) rv = rv + 1357.0f;
  if (rv >= 1.0e8f) {
    rv = rv - 1.0e8f;
    if (rv >= 1.0e8f) rv = rv - 1.0e8f;
  }
  g1 = g2;
  g2 = g3;
  g3 = rv;
  return rv;
}

constexpr std::string_view generic_error = "Error in Get_Plane_From_Points Procedure!";

float dot3(const Vec3f& a, const Vec3f& b) { return a(1) * b(1) + a(2) * b(2) + a(3) * b(3); }

float norm3(const Vec3f& a) { return std::hypot(a(1), a(2), a(3)); }

// Plane nv . r = dp through exactly three points; false when collinear.
bool fit_three(const Array2<float>& x, Vec3f& nv, float& dp) {
  Vec3f p1, p2, p3, ea, eb;
  for (int i = 1; i <= 3; ++i) {
    p1(i) = x(1, i);
    p2(i) = x(2, i);
    p3(i) = x(3, i);
    ea(i) = p2(i) - p1(i);
    eb(i) = p3(i) - p1(i);
  }
  const Vec3f nw = cross_product_sp(ea, eb);
  const float len = norm3(nw);
  if (!(len > 1.0e-7f * norm3(ea) * norm3(eb))) return false;
  for (int i = 1; i <= 3; ++i) nv(i) = nw(i) / len;
  dp = determ_v_r(p1, p2, p3) / len;
  return true;
}

// Weighted least-squares plane through n points (n /= 3); false when the
// plane is undefined (the smallest principal spread is degenerate).
bool fit_many(int n, const Array2<float>& x, const Array2<float>& sg, Array1<float>& wt, Vec3f& nv, float& dp) {
  // Centroid and centred scatter matrix.
  Vec3f ce;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= 3; ++i) ce(i) += x(j, i);
  for (int i = 1; i <= 3; ++i) ce(i) /= static_cast<float>(n);
  Mat3f s;
  for (int j = 1; j <= n; ++j) {
    const float d1 = x(j, 1) - ce(1), d2 = x(j, 2) - ce(2), d3 = x(j, 3) - ce(3);
    s(1, 1) += d1 * d1;
    s(1, 2) += d1 * d2;
    s(1, 3) += d1 * d3;
    s(2, 2) += d2 * d2;
    s(2, 3) += d2 * d3;
    s(3, 3) += d3 * d3;
  }
  s(2, 1) = s(1, 2);
  s(3, 1) = s(1, 3);
  s(3, 2) = s(2, 3);

  // Start normal.  A scatter row that vanishes is an exact normal; otherwise
  // the smallest eigenvalue lm of S from its characteristic polynomial
  // f(lm) = -lm^3 + i1 lm^2 + c1 lm + c0 (the smaller root of the quadratic
  // i1 lm^2 + c1 lm + c0, then Newton steps), and the cross product of the
  // second and first rows of S - lm I.
  constexpr float tn = 1.1754944e-38f;
  auto small = [&](float a, float b, float c) {
    return std::abs(a) <= tn && std::abs(b) <= tn && std::abs(c) <= tn;
  };
  if (small(s(1, 1), s(1, 2), s(1, 3))) {
    nv = {{1.0f, 0.0f, 0.0f}};
  } else if (small(s(1, 2), s(2, 2), s(2, 3))) {
    nv = {{0.0f, 1.0f, 0.0f}};
  } else if (small(s(1, 3), s(2, 3), s(3, 3))) {
    nv = {{0.0f, 0.0f, 1.0f}};
  } else {
    const float s11 = s(1, 1), s12 = s(1, 2), s13 = s(1, 3), s22 = s(2, 2), s23 = s(2, 3), s33 = s(3, 3);
    const float i1 = s11 + s22 + s33;
    const float c1 = s12 * s12 + s13 * s13 + s23 * s23 - (s11 * s22 + s11 * s33 + s22 * s33);
    const float c0 = s11 * s22 * s33 + 2.0f * s12 * s13 * s23 - s11 * s23 * s23 - s22 * s13 * s13 - s33 * s12 * s12;
    float lm = 0.0f;
    if (!(std::abs(c0) < eps)) {
      const float disc = c1 * c1 - 4.0f * c0 * i1;
      if (disc < 0.0f) return false;  // no real root: points spread alike in every direction
      lm = (-c1 - std::sqrt(disc)) / (2.0f * i1);
      if (std::abs(lm) >= eps) {
        // Newton steps while |f| before the step exceeds eps (at most 100).
        for (int step = 1; step <= 100; ++step) {
          const float f = -lm * lm * lm + i1 * lm * lm + c1 * lm + c0;
          const float fp = -3.0f * lm * lm + 2.0f * i1 * lm + c1;
          if (fp == 0.0f) break;
          lm -= f / fp;
          if (!(std::abs(f) > eps)) break;
        }
      }
    }
    nv = {{s13 * (s22 - lm) - s12 * s23, s23 * (s11 - lm) - s12 * s13, s12 * s12 - (s11 - lm) * (s22 - lm)}};
  }
  const float len0 = norm3(nv);
  if (!(len0 > 0.0f) || !std::isfinite(len0)) return false;  // first two rows of S - lm I parallel
  for (int i = 1; i <= 3; ++i) nv(i) /= len0;

  // Weighted refinement by inverse iteration on the weighted scatter matrix;
  // weights 1 / (variance of the distance along the normal).
  Vec3f nn = nv, cw = ce;
  for (int cycle = 1; cycle <= 201; ++cycle) {
    bool finite = true;
    for (int j = 1; j <= n; ++j) {
      const float den = (nv(1) * sg(j, 1)) * (nv(1) * sg(j, 1)) + (nv(2) * sg(j, 2)) * (nv(2) * sg(j, 2)) +
                        (nv(3) * sg(j, 3)) * (nv(3) * sg(j, 3));
      if (!(den > 0.0f)) finite = false;
      wt(j) = finite ? 1.0f / den : 1.0f;
    }
    // A point without uncertainty along the normal: fall back to equal weights.
    float mean = 0.0f;
    for (int j = 1; j <= n; ++j) {
      if (!finite || !std::isfinite(wt(j))) wt(j) = 1.0f;
      mean += wt(j);
    }
    mean /= static_cast<float>(n);
    for (int j = 1; j <= n; ++j) wt(j) /= mean;

    float wsum = 0.0f;
    Vec3f mv;
    Mat3f mm;
    for (int j = 1; j <= n; ++j) {
      wsum += wt(j);
      for (int i = 1; i <= 3; ++i) {
        mv(i) += wt(j) * x(j, i);
        for (int k = 1; k <= 3; ++k) mm(i, k) += wt(j) * x(j, i) * x(j, k);
      }
    }
    Mat3f t;
    for (int i = 1; i <= 3; ++i)
      for (int k = 1; k <= 3; ++k) t(i, k) = mm(i, k) - mv(i) * mv(k) / wsum;
    for (int i = 1; i <= 3; ++i) cw(i) = mv(i) / wsum;
    const float dt = determ_a_r(t);
    // Points on a plane already (weighted): keep the normal, the constant
    // from the unweighted centroid.
    if (std::abs(dt) <= 0.1f * eps) {
      dp = dot3(nv, ce);
      return true;
    }
    // nn = adj(T) nv / det T, normalised.
    const Mat3f inv = Mat3f::from_rows({{t(2, 2) * t(3, 3) - t(2, 3) * t(3, 2), t(1, 3) * t(3, 2) - t(1, 2) * t(3, 3),
                                         t(1, 2) * t(2, 3) - t(1, 3) * t(2, 2)},
                                        {t(2, 3) * t(3, 1) - t(2, 1) * t(3, 3), t(1, 1) * t(3, 3) - t(1, 3) * t(3, 1),
                                         t(1, 3) * t(2, 1) - t(1, 1) * t(2, 3)},
                                        {t(2, 1) * t(3, 2) - t(2, 2) * t(3, 1), t(1, 2) * t(3, 1) - t(1, 1) * t(3, 2),
                                         t(1, 1) * t(2, 2) - t(1, 2) * t(2, 1)}});
    for (int i = 1; i <= 3; ++i) nn(i) = (inv(i, 1) * nv(1) + inv(i, 2) * nv(2) + inv(i, 3) * nv(3)) / dt;
    const float len = norm3(nn);
    if (!(len > 0.0f) || !std::isfinite(len)) {
      dp = dot3(nv, cw);
      return true;
    }
    for (int i = 1; i <= 3; ++i) nn(i) /= len;
    bool converged = true;
    for (int i = 1; i <= 3; ++i)
      if (!(std::abs(std::abs(nn(i)) - std::abs(nv(i))) < eps)) converged = false;
    nv = nn;
    if (converged) break;
  }
  // Converged, or the last cycle's normal: constant from the weighted centroid.
  dp = dot3(nv, cw);
  return true;
}

}  // namespace

void Get_Plane_From_Points(int n_points, const Array2<float>& points, const Array2<float>& point_sigmas,
                           Vec<float, 4>& plane, Vec<float, 4>* plane_sigmas, std::optional<std::string_view> coord_type,
                           const Mat3f* metric) {
  init_err_math3d();
  plane = {};
  if (plane_sigmas) *plane_sigmas = {};
  const int n = n_points;
  if (n < 3) {
    set_math3d_error("The number of Points is less than 3!");
    return;
  }
  bool fractional = false;
  if (coord_type) {
    const size_t k = coord_type->find_first_not_of(' ');
    fractional = k != std::string_view::npos && ((*coord_type)[k] == 'F' || (*coord_type)[k] == 'f');
  }
  if (fractional && metric == nullptr) {
    set_math3d_error("You need pass the Metric array to convert Fractional to Orthogonal coordinates!");
    return;
  }
  // Never read past the caller's arrays.
  if (points.rows() < n || points.cols() < 3 || point_sigmas.rows() < n || point_sigmas.cols() < 3) {
    set_math3d_error(std::string(generic_error) + " The point arrays hold fewer than " + std::to_string(n) +
                     " rows of three values");
    return;
  }

  // Cartesian working copies.
  Array2<float> x0(n, 3), sg(n, 3), x(n, 3);
  Array1<float> wt(n);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= 3; ++i) {
      if (fractional) {
        const Mat3f& m = *metric;
        x0(j, i) = m(i, 1) * points(j, 1) + m(i, 2) * points(j, 2) + m(i, 3) * points(j, 3);
        sg(j, i) = std::abs(m(i, 1)) * point_sigmas(j, 1) + std::abs(m(i, 2)) * point_sigmas(j, 2) +
                   std::abs(m(i, 3)) * point_sigmas(j, 3);
      } else {
        x0(j, i) = points(j, i);
        sg(j, i) = point_sigmas(j, i);
      }
      x(j, i) = x0(j, i);
    }

  Vec3f nv0;
  float dp0 = 0.0f;
  double sum[4] = {0, 0, 0, 0};
  for (int pass = 0; pass <= 200; ++pass) {
    Vec3f nv;
    float dp = 0.0f;
    init_err_math3d();
    const bool ok = n == 3 ? fit_three(x, nv, dp) : fit_many(n, x, sg, wt, nv, dp);
    if (!ok) {
      set_math3d_error(generic_error);
      plane = {};
      return;
    }
    if (pass == 0) {
      nv0 = nv;
      dp0 = dp;
    } else {
      // The same plane may come out with the opposite orientation.
      if (dot3(nv, nv0) < 0.0f) {
        for (int i = 1; i <= 3; ++i) nv(i) = -nv(i);
        dp = -dp;
      }
      const float df[4] = {nv(1) - nv0(1), nv(2) - nv0(2), nv(3) - nv0(3), dp - dp0};
      for (int k = 0; k < 4; ++k)
        if (std::abs(df[k]) > 0.1f * eps) sum[k] += double(df[k]) * double(df[k]);
    }
    if (pass < 200) {
      // Shift every coordinate by +-0.001 sigma from the unperturbed points.
      for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= 3; ++i) {
          const float rv = next_random();
          x(j, i) = rv < 5.0e7f ? x0(j, i) - 0.001f * sg(j, i) : x0(j, i) + 0.001f * sg(j, i);
        }
    }
  }
  plane = {{nv0(1), nv0(2), nv0(3), -dp0}};
  if (plane_sigmas) {
    // 70.71068 = 1 / (0.001 sqrt(200)).
    for (int k = 0; k < 4; ++k)
      (*plane_sigmas)(k + 1) = sum[k] > 1.0e-8 ? static_cast<float>(std::sqrt(sum[k])) * 70.71068f : 0.0f;
  }
}

void get_plane_from_3points(const Vec3f& p1, const Vec3f& p2, const Vec3f& p3, float& a1, float& a2, float& a3,
                            float& a4) {
  Vec3f ea, eb;
  for (int i = 1; i <= 3; ++i) {
    ea(i) = p2(i) - p1(i);
    eb(i) = p3(i) - p1(i);
  }
  const Vec3f nw = cross_product_sp(ea, eb);
  const float len = norm3(nw);
  if (!(len > 0.0f)) {
    a1 = a2 = a3 = a4 = 0.0f;
    return;
  }
  a1 = nw(1) / len;
  a2 = nw(2) / len;
  a3 = nw(3) / len;
  a4 = -(a1 * p2(1) + a2 * p2(2) + a3 * p2(3));
}

}  // namespace korv
