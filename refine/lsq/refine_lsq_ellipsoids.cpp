/*
 * Turns the six betas of an atom into Cartesian mean-square displacements, diagonalizes them and
 * prints the result block. The numbers stay in the global Thermal_Ellipsoid, which the next call
 * overwrites, so they must be read before that. Eigenvalues, eigenvectors, Uequiv and Bequiv are
 * set in every call, the angles only when no eigenvalue is negative.
 */
#include "refine_lsq_ellipsoids.h"

#include <cmath>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_3d.h"
#include "korv_math_general.h"

namespace refine {

Thermal_Ellipsoid_Type Thermal_Ellipsoid;

namespace io = korv::io;

namespace {

// A unit of 0 or below, or one not connected, mutes the listing while the results are still
// computed.
template <class... A>
void put(int unit, std::string_view format, const A&... a) {
  if (unit > 0 && io::unit_connected(unit)) io::write_fmt(unit, format, a...);
}

constexpr double Pi = 3.141592653589793;

}  // namespace

void Write_Thermal_Ellipsoid(int iph, const korv::Vec<float, 6>& betas, const Job_Model_Type& job, int listing_unit) {
  auto& T = Thermal_Ellipsoid;
  const int L = listing_unit;
  const auto& cell = job.Phases(iph).Cell;
  const auto& M = cell.Cr_Orth_cel;
  // beta / (2 pi^2)
  korv::Mat3f B{};
  // Position in the packed betas of each matrix element: B(1,3) and B(3,1) both read betas(5), so
  // B is symmetric.
  const int idx[3][3] = {{1, 4, 5}, {4, 2, 6}, {5, 6, 3}};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      B(i, j) = static_cast<float>(static_cast<double>(0.5f * betas(idx[i - 1][j - 1])) / Pi / Pi);
  korv::Mat3f U{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      float s = 0;
      for (int k = 1; k <= 3; ++k)
        for (int l = 1; l <= 3; ++l) s += M(i, k) * B(k, l) * M(j, l);
      U(i, j) = s;
    }
  // Column i is the unit vector along cell axis i. A zero edge length gives a zero column, hence a
  // cosine of 0, instead of a division by zero.
  korv::Mat3f axes{};
  for (int i = 1; i <= 3; ++i)
    for (int r = 1; r <= 3; ++r) axes(r, i) = cell.cell_len(i) != 0.0f ? M(r, i) / cell.cell_len(i) : 0.0f;
  korv::matrix_diageigen(U, T.lambda, T.vectors);
  // U is linear in the betas, so their factor 1e4 can wait until here; the eigenvectors do not
  // depend on it.
  for (int k = 1; k <= 3; ++k) T.lambda(k) *= 1.0e-4f;
  put(L, "(/,a)", "    U-Eigen Value (A**2) ----      Eigen vector(Orth. syst.)");
  for (int k = 1; k <= 3; ++k)
    put(L, "(5x,f10.5,a,3(1x,f10.5))", T.lambda(k), "          ----", T.vectors(1, k), T.vectors(2, k), T.vectors(3, k));
  T.positive = true;
  for (int k = 1; k <= 3; ++k) {
    if (T.lambda(k) < 0.0f) {
      put(L, "(/,a)", "   -> Matrix U non-positive definite! ");
      T.positive = false;
      T.rms(k) = 0.0f;
    } else {
      T.rms(k) = std::sqrt(T.lambda(k));
    }
  }
  T.U_equiv = (T.lambda(1) + T.lambda(2) + T.lambda(3)) / 3.0f;
  T.B_equiv = static_cast<float>(static_cast<double>(8.0f * T.U_equiv) * 9.869604401089358);
  put(L, "(/,a,f8.4)", "    Isotropic temperature factor Uequiv(A**2): ", T.U_equiv);
  put(L, "(a,f8.4,/)", "    Isotropic temperature factor Bequiv(A**2): ", T.B_equiv);
  if (!T.positive) return;
  for (int k = 1; k <= 3; ++k)
    for (int i = 1; i <= 3; ++i) {
      float t = 0;
      for (int r = 1; r <= 3; ++r) t += T.vectors(r, k) * axes(r, i);
      // Rounding can push the product of two unit vectors just past 1, outside the domain of the
      // arc cosine.
      if (std::fabs(t) > 1.0f) t = t < 0.0f ? -1.0f : 1.0f;
      T.angles(i, k) = korv::acosd_sp(t);
    }
  put(L, "(a)", "     R.M.S. in ANGSTROMS ------       Angles with A, B, C");
  for (int k = 1; k <= 3; ++k)
    put(L, "(5x,f10.5,a,3(1x,f10.3))", T.rms(k), "          ----", T.angles(1, k), T.angles(2, k), T.angles(3, k));
  put(L, "(a)", " ");
}

}  // namespace refine
