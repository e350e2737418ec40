#include "refine_lsq_restraints.h"

#include <cmath>
#include <string>

#include "korv_crystallographic_symmetry.h"
#include "korv_math_general.h"
#include "refine_messages.h"
#include "refine_run_arrays.h"

namespace refine {

float LR = 0.0f;

void Apply_Linear_Restraints(float chi2) {
  auto& opt = Job.Options;
  auto& P = Run_Arrays.Param;
  const int nr = P.N_Refined;
  const int nli = std::min<int>(opt.NLI, static_cast<int>(opt.Linear_Restraints.size()));
  float sum = 0.0f;
  for (int i = 1; i <= nli; ++i) {
    auto& r = opt.Linear_Restraints[static_cast<size_t>(i - 1)];
    const int m = std::clamp(r.N_Coef, 0, Max_Restraint_Coefs);
    float calc = 0.0f;
    for (int k = 1; k <= m; ++k) {
      const int q = r.Param(k);
      if (q >= 1 && q <= nr) calc += r.Coef(k) * P.VALX(q);
    }
    r.Calc = calc;
    if (!(r.Sigma > 0.0f)) {
      Show_Message(" => Linear restraint " + std::to_string(i) + " has no positive sigma: not applied!");
      continue;
    }
    const float d = r.Value - calc;
    const float w = chi2 / (r.Sigma * r.Sigma);
    for (int k = 1; k <= m; ++k) {
      const int q = r.Param(k);
      if (q < 1 || q > nr) continue;
      P.VX(q) += r.Coef(k) * (w * d);
      for (int l = 1; l <= m; ++l) {
        const int s = r.Param(l);
        if (s < 1 || s > nr || s < q) continue;
        Run_Arrays.RJAC(q, s) += r.Coef(l) * (w * r.Coef(k));
      }
    }
    sum += d * (w * d);
  }
  LR = nli > 0 ? sum : 0.0f;
}

void Add_Restraint_Observation(std::span<const Restraint_Term> terms, float w, float delta, int n_refined,
                               korv::Array2<double>& rjac, korv::Array1<double>& vx) {
  for (const auto& e : terms) {
    if (e.q < 1 || e.q > n_refined) continue;
    const double ge = static_cast<double>(e.m) * e.g;
    vx(e.q) += w * delta * ge;
    // Every ordered pair with q(f) >= q(e): a pair of distinct parameters
    // lands once above the diagonal, a parameter on the diagonal receives
    // the square of the sum of its derivatives.
    for (const auto& f : terms) {
      if (f.q < e.q || f.q > n_refined) continue;
      rjac(e.q, f.q) += w * ge * (static_cast<double>(f.m) * f.g);
    }
  }
}

namespace {

korv::Vec3f image(const korv::Mat3f& R, int s, const korv::Vec3f& x, const korv::Vec3f& t) {
  korv::Vec3f p;
  for (int i = 1; i <= 3; ++i)
    p(i) = static_cast<float>(s) * (R(i, 1) * x(1) + R(i, 2) * x(2) + R(i, 3) * x(3)) + t(i);
  return p;
}

// G v for the metric of the cell in Angstrom-scaled fractional components.
korv::Vec3f metric(const korv::Vec3f& v, float ca, float cb, float cg) {
  return korv::Vec3f{{v(1) + v(2) * cg + v(3) * cb, v(1) * cg + v(2) + v(3) * ca, v(1) * cb + v(2) * ca + v(3)}};
}

float dot(const korv::Vec3f& u, const korv::Vec3f& v) { return u(1) * v(1) + u(2) * v(2) + u(3) * v(3); }

// -s R^T (len . h): the derivative carried back through the image of atom 2.
korv::Vec3f through_image(const korv::Mat3f& R, int s, const korv::Vec3f& lh) {
  korv::Vec3f d;
  for (int j = 1; j <= 3; ++j)
    d(j) = static_cast<float>(s) * (R(1, j) * lh(1) + R(2, j) * lh(2) + R(3, j) * lh(3));
  return d;
}

}  // namespace

bool Restrained_Distance(const korv::Vec3f& x1, const korv::Vec3f& x2, const korv::Mat3f& R, int s,
                         const korv::Vec3f& t2, const Restraint_Cell& cell, float& D, korv::Vec3f& d1,
                         korv::Vec3f& d2) {
  const korv::Vec3f len{{cell.a, cell.b, cell.c}};
  const korv::Vec3f p2 = image(R, s, x2, t2);
  korv::Vec3f dl;
  for (int i = 1; i <= 3; ++i) dl(i) = len(i) * (x1(i) - p2(i));
  const korv::Vec3f h = metric(dl, korv::cosd_sp(cell.alpha), korv::cosd_sp(cell.beta), korv::cosd_sp(cell.gamma));
  const float d2sq = dot(dl, h);
  if (!(d2sq > 0.0f)) return false;
  D = std::sqrt(d2sq);
  korv::Vec3f lh;
  for (int i = 1; i <= 3; ++i) lh(i) = len(i) * h(i) / D;
  d1 = lh;
  const korv::Vec3f back = through_image(R, s, lh);
  for (int j = 1; j <= 3; ++j) d2(j) = -back(j);
  return true;
}

bool Restrained_Angle(const korv::Vec3f& x1, const korv::Vec3f& x2, const korv::Vec3f& x3, const korv::Mat3f& R2,
                      int s2, const korv::Vec3f& t2, const korv::Mat3f& R3, int s3, const korv::Vec3f& t3,
                      const Restraint_Cell& cell, float& theta, korv::Vec3f& d1, korv::Vec3f& d2,
                      korv::Vec3f& d3) {
  const korv::Vec3f len{{cell.a, cell.b, cell.c}};
  const korv::Vec3f p2 = image(R2, s2, x2, t2), p3 = image(R3, s3, x3, t3);
  korv::Vec3f U, V;
  for (int i = 1; i <= 3; ++i) {
    U(i) = len(i) * (x1(i) - p2(i));
    V(i) = len(i) * (p3(i) - p2(i));
  }
  const float ca = korv::cosd_sp(cell.alpha), cb = korv::cosd_sp(cell.beta), cg = korv::cosd_sp(cell.gamma);
  const korv::Vec3f GU = metric(U, ca, cb, cg), GV = metric(V, ca, cb, cg);
  const float u2 = dot(U, GU), v2 = dot(V, GV);
  if (!(u2 > 0.0f) || !(v2 > 0.0f)) return false;
  const float p = 1.0f / std::sqrt(u2 * v2);
  const float c = std::clamp(p * dot(U, GV), -1.0f, 1.0f);
  const float sin2 = 1.0f - c * c;
  // Collinear within single precision: the angle has no derivative.
  if (!(sin2 > 1.0e-10f)) return false;
  theta = static_cast<float>(std::acos(static_cast<double>(c)) * 180.0 / 3.14159265358979323846);
  const float k = -57.29578f / std::sqrt(sin2);
  korv::Vec3f tu, tv;
  for (int i = 1; i <= 3; ++i) {
    const float dU = k * (p * GV(i) - c * GU(i) / u2);
    const float dV = k * (p * GU(i) - c * GV(i) / v2);
    d1(i) = len(i) * dU;
    tv(i) = len(i) * dV;
    tu(i) = len(i) * (dU + dV);
  }
  d3 = through_image(R3, s3, tv);
  const korv::Vec3f back = through_image(R2, s2, tu);
  for (int j = 1; j <= 3; ++j) d2(j) = -back(j);
  return true;
}

bool Restraint_Rotation(int code, korv::Mat3f& R, int& s) {
  const int n = std::abs(code);
  if (n < 1 || n > 36) return false;
  const korv::Mat3i& r = n <= 24 ? korv::Cubic_Rot_Table(n).Rot : korv::Hexa_Rot_Table(n - 24).Rot;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) R(i, j) = static_cast<float>(r(i, j));
  s = code < 0 ? -1 : 1;
  return true;
}

}  // namespace refine
