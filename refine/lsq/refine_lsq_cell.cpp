/*
 * Turns the six metric coefficients into cell lengths and angles by closed formulas. For each
 * squared length and squared cosine the gradient over the coefficients is built by the quotient
 * rule, and the quadratic form with the covariance matrix gives its variance. Results gather in
 * local arrays and overwrite the arguments only after the last axis, because every axis still
 * reads the input matrix.
 */
#include "refine_lsq_cell.h"

#include <array>
#include <cmath>

namespace refine {

namespace {

using Grad = std::array<double, 7>;  // 1-based

// Variance g^T V g of a quantity with gradient g; the off-diagonal terms bring in the
// correlations.
double quad(const korv::Array2<double>& V, const Grad& g) {
  double s = 0;
  for (int k = 1; k <= 6; ++k)
    for (int l = 1; l <= 6; ++l) s += g[static_cast<size_t>(k)] * V(k, l) * g[static_cast<size_t>(l)];
  return s;
}

}  // namespace

bool Cell_From_Metric_Covariance(korv::Array2<double>& V, korv::Array1<float>& P, float f) {
  std::array<double, 7> p{};
  for (int k = 1; k <= 6; ++k) p[static_cast<size_t>(k)] = P(k);
  auto at = [&p](int k) { return p[static_cast<size_t>(k)]; };
  const double det = 4 * at(1) * at(2) * at(3) + at(4) * at(5) * at(6) - at(1) * at(4) * at(4) -
                     at(2) * at(5) * at(5) - at(3) * at(6) * at(6);
  // Written as a negation so that a NaN determinant is refused too.
  if (!(det > 0.0)) return false;
  Grad ddet{};
  ddet[1] = 4 * at(2) * at(3) - at(4) * at(4);
  ddet[2] = 4 * at(1) * at(3) - at(5) * at(5);
  ddet[3] = 4 * at(1) * at(2) - at(6) * at(6);
  ddet[4] = at(5) * at(6) - 2 * at(1) * at(4);
  ddet[5] = at(4) * at(6) - 2 * at(2) * at(5);
  ddet[6] = at(4) * at(5) - 2 * at(3) * at(6);
  double cell[7] = {}, sig[7] = {};
  constexpr double To_Deg = 180.0 / 3.14159265358979323846;
  for (int i = 1; i <= 3; ++i) {
    // Cyclic neighbours of axis i: i = 2 gives j = 3, k = 1.
    const int j = i % 3 + 1, k = j % 3 + 1;
    const int ci = 3 + i, cj = 3 + j, ck = 3 + k;
    // Length: l^2 = D_i / det.
    const double Di = 4 * at(j) * at(k) - at(ci) * at(ci);
    Grad dD{};
    dD[static_cast<size_t>(j)] = 4 * at(k);
    dD[static_cast<size_t>(k)] = 4 * at(j);
    dD[static_cast<size_t>(ci)] = -2 * at(ci);
    const double l2 = Di / det;
    const double len = std::sqrt(std::fabs(l2));
    Grad g{};
    for (int q = 1; q <= 6; ++q)
      g[static_cast<size_t>(q)] = (dD[static_cast<size_t>(q)] * det - Di * ddet[static_cast<size_t>(q)]) / (det * det);
    cell[i] = len;
    // Since d(l^2) = 2 l dl, the sigma of l^2 is divided by 2 l; max keeps a variance rounded
    // below zero out of the square root.
    sig[i] = len > 0 ? std::sqrt(std::max(0.0, f * quad(V, g))) / (2 * len) : 0.0;
    // Angle: cos^2 = N^2 / (Qa Qb), cos with the sign of N.
    const double N = at(cj) * at(ck) - 2 * at(i) * at(ci);
    const double Qa = 4 * at(i) * at(k) - at(cj) * at(cj);
    const double Qb = 4 * at(i) * at(j) - at(ck) * at(ck);
    const double c2 = N * N / (Qa * Qb);
    // Leaving here also avoids dividing by c2 = 0 below.
    if (std::fabs(c2) <= 1.0e-10) {
      cell[3 + i] = 90.0;
      sig[3 + i] = 0.0;
      continue;
    }
    double ang = std::atan(std::sqrt(std::fabs(1 - c2) / c2)) * To_Deg;
    // The arctangent yields only 0 to 90 degrees. With A = B = C = F = 1 and D = E = 0, gamma has
    // N = -2, c2 = 4/16, hence 60, turned into 120.
    if (N < 0) ang = 180.0 - ang;
    cell[3 + i] = ang;
    if (V(ci, ci) <= 1.0e-30) {
      sig[3 + i] = 0.0;
      continue;
    }
    Grad dN{}, dQa{}, dQb{};
    dN[static_cast<size_t>(cj)] += at(ck);
    dN[static_cast<size_t>(ck)] += at(cj);
    dN[static_cast<size_t>(i)] += -2 * at(ci);
    dN[static_cast<size_t>(ci)] += -2 * at(i);
    dQa[static_cast<size_t>(i)] += 4 * at(k);
    dQa[static_cast<size_t>(k)] += 4 * at(i);
    dQa[static_cast<size_t>(cj)] += -2 * at(cj);
    dQb[static_cast<size_t>(i)] += 4 * at(j);
    dQb[static_cast<size_t>(j)] += 4 * at(i);
    dQb[static_cast<size_t>(ck)] += -2 * at(ck);
    const double Q = Qa * Qb;
    for (int q = 1; q <= 6; ++q) {
      const size_t u = static_cast<size_t>(q);
      g[u] = 2 * N * dN[u] / Q - N * N * (dQa[u] * Qb + Qa * dQb[u]) / (Q * Q);
    }
    // |d(cos^2)/d(angle)| = 2 |cos sin|, per radian.
    const double den = 2 * std::sqrt(std::fabs(c2 * (1 - c2)));
    sig[3 + i] = den > 0 ? std::sqrt(std::max(0.0, f * quad(V, g))) / den * To_Deg : 0.0;
  }
  if (std::fabs(cell[1] - cell[2]) < 1.0e-9) sig[1] = sig[2];
  for (int k = 1; k <= 6; ++k) {
    P(k) = static_cast<float>(cell[k]);
    // Off-diagonal elements keep their input covariances.
    V(k, k) = sig[k];
  }
  return true;
}

}  // namespace refine
