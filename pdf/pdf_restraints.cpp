/*
 * Turns restraint entries into weighted residuals (observed - calculated)/sigma, and for distances
 * and angles also into rows of derivatives. Each entry's symmetry codes are resolved to operators,
 * its atoms are moved in fractional coordinates, and lengths and angles then come from the cell
 * metric, or from Cartesian positions for torsions. The global restraint lists carry state between
 * calls: a residual pass writes the calculated value into the entry, and the derivative pass reads
 * it back, so the residual pass must come first.
 */
#include "pdf_restraints.h"

#include <cmath>

#include "korv_geometry.h"
#include "korv_math_general.h"
#include "korv_refinement_codes.h"

namespace pdf {

namespace {

// Operator and translation of a symmetry code ("2.565"); blank: identity.
void Code_Operator(const std::string& code, const korv::Space_Group_Type& spg, korv::Mat3i& R, korv::Vec3f& T) {
  R = korv::Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  T = korv::Vec3f{};
  if (korv::trimmed(code).empty()) return;
  int n = 1;
  korv::Vec3f t{};
  korv::read_symtrans_code(code, n, t);
  // An operator number outside 1..Multiplicity falls back to operator 1, but the cell translation
  // t read from the code is still added. In P 1 21 1, "2.565" gives operator 2 with T = (0, 1/2 +
  // 1, 0).
  if (n < 1 || n > spg.Multiplicity) n = 1;
  R = spg.SymOp(n).Rotation;
  for (int i = 1; i <= 3; ++i) T(i) = spg.SymOp(n).Translation(i) + t(i);
}

korv::Vec3f Apply(const korv::Mat3i& R, const korv::Vec3f& T, const korv::Vec3f& x) {
  korv::Vec3f y{};
  for (int i = 1; i <= 3; ++i) {
    float s = T(i);
    for (int k = 1; k <= 3; ++k) s += float(R(i, k)) * x(k);
    y(i) = s;
  }
  return y;
}

// Shift of an atom's image when its own coordinate along axis changes by m: column axis of R times
// m. The translation drops out because only a difference is wanted.
korv::Vec3f Rotate(const korv::Mat3i& R, int axis, float m) {
  korv::Vec3f v{};
  for (int i = 1; i <= 3; ++i) v(i) = float(R(i, axis)) * m;
  return v;
}

// Scalar product a^T G b of fractional vectors. With G = cell.GD and a 5 A axis, (0.2, 0, 0) with
// itself gives 0.04 * 25 = 1 A^2.
float Metric_Dot(const korv::Mat3f& G, const korv::Vec3f& a, const korv::Vec3f& b) {
  float s = 0.0f;
  for (int i = 1; i <= 3; ++i)
    for (int k = 1; k <= 3; ++k) s += a(i) * G(i, k) * b(k);
  return s;
}

// The derivative loops accumulate with -=, so old contents of the block's rows would otherwise
// leak into the result. Rows outside the block stay untouched.
void Clear_Rows(korv::Array2<float>& fjac, int row, int count) {
  for (int r = row; r < row + count; ++r)
    for (int c = 1; c <= fjac.cols(); ++c) fjac(r, c) = 0.0f;
}

}  // namespace

void Distance_Restraints_Residuals(int first, int last, int row, const korv::Cell_Type& cell,
                                   const korv::Atom_List_Type& atoms, const korv::Space_Group_Type& spg,
                                   korv::Array1<float>* fvec, float* cost, korv::Array2<float>* fjac) {
  if (!fvec && !fjac) return;
  // The cost covers this call's block alone, so a caller with several blocks has to sum them. An
  // empty range (first > last) leaves it 0.
  if (fvec && cost) *cost = 0.0f;
  // When both arrays are given, residual mode wins and fjac is left as it was.
  if (fjac && !fvec) Clear_Rows(*fjac, row, last - first + 1);
  for (int k = first; k <= last; ++k) {
    korv::Distance_Restraint_Type& e = korv::Distance_Restraint_List(k);
    const korv::Atom_Type& a1 = atoms.atom(e.atom_index(1));
    const korv::Atom_Type& a2 = atoms.atom(e.atom_index(2));
    korv::Mat3i R;
    korv::Vec3f T;
    Code_Operator(e.symmetry_code(1), spg, R, T);
    korv::Vec3f x2 = Apply(R, T, a2.x);
    const int rk = row + (k - first);
    if (fvec) {
      const float d = korv::Distance_Fractional(a1.x, x2, cell);
      e.calculated = d;
      float r = (e.observed - d) / e.sigma;
      (*fvec)(rk) = r;
      if (cost) *cost += r * r;
      continue;
    }
    // d(obs - d)/sigma / dp = -(v^T G dx)/(d sigma), v = dx/dp, d as the
    // last residual evaluation stored it.
    const float d = e.calculated;
    korv::Vec3f dx{};
    for (int i = 1; i <= 3; ++i) dx(i) = x2(i) - a1.x(i);
    for (int i = 1; i <= 3; ++i) {
      // A code of 0 or beyond the last column has no column to fill and is skipped. Coordinates
      // sharing a code add up in the same column.
      if (a1.x_code(i) > 0 && a1.x_code(i) <= fjac->cols()) {
        korv::Vec3f v{};
        // dx runs from atom 1 to atom 2, hence the minus sign. With dx = (0.2, 0, 0), a 5 A axis,
        // sigma 0.01 and multiplier 1, d is 1 and the entry gains +500: raising x by 0.01 shortens
        // d by 0.05 and lifts the residual by 5.
        v(i) = -a1.x_mult(i);
        (*fjac)(rk, a1.x_code(i)) -= Metric_Dot(cell.GD, v, dx) / (d * e.sigma);
      }
      if (a2.x_code(i) > 0 && a2.x_code(i) <= fjac->cols()) {
        korv::Vec3f v = Rotate(R, i, a2.x_mult(i));
        (*fjac)(rk, a2.x_code(i)) -= Metric_Dot(cell.GD, v, dx) / (d * e.sigma);
      }
    }
  }
}

void Angle_Restraints_Residuals(int first, int last, int row, const korv::Cell_Type& cell,
                                const korv::Atom_List_Type& atoms, const korv::Space_Group_Type& spg,
                                korv::Array1<float>* fvec, float* cost, korv::Array2<float>* fjac) {
  if (!fvec && !fjac) return;
  if (fvec && cost) *cost = 0.0f;
  if (fjac && !fvec) Clear_Rows(*fjac, row, last - first + 1);
  auto angle = [&cell](const korv::Vec3f& u, const korv::Vec3f& v) {
    float nu = std::sqrt(Metric_Dot(cell.GD, u, u)), nv = std::sqrt(Metric_Dot(cell.GD, v, v));
    // An arm of almost no length has no direction; returning 0 avoids dividing by zero.
    if (nu < 1.0e-5f || nv < 1.0e-5f) return 0.0f;
    // Rounding can push the cosine of collinear arms just past 1 in size, where the arc cosine is
    // undefined.
    return korv::acosd_sp(std::clamp(Metric_Dot(cell.GD, u, v) / (nu * nv), -1.0f, 1.0f));
  };
  for (int k = first; k <= last; ++k) {
    korv::Angle_Restraint_Type& e = korv::Angle_Restraint_List(k);
    const korv::Atom_Type& a1 = atoms.atom(e.atom_index(1));
    const korv::Atom_Type& a2 = atoms.atom(e.atom_index(2));
    const korv::Atom_Type& a3 = atoms.atom(e.atom_index(3));
    korv::Mat3i R2, R3;
    korv::Vec3f T2, T3;
    // Codes 1 and 2 belong to atoms 2 and 3, so the vertex itself may be a symmetry image.
    Code_Operator(e.symmetry_code(1), spg, R2, T2);
    Code_Operator(e.symmetry_code(2), spg, R3, T3);
    korv::Vec3f x2 = Apply(R2, T2, a2.x), x3 = Apply(R3, T3, a3.x), u{}, v{};
    for (int i = 1; i <= 3; ++i) {
      u(i) = a1.x(i) - x2(i);
      v(i) = x3(i) - x2(i);
    }
    const int rk = row + (k - first);
    if (fvec) {
      const float A = angle(u, v);
      e.calculated = A;
      float r = (e.observed - A) / e.sigma;
      (*fvec)(rk) = r;
      if (cost) *cost += r * r;
      continue;
    }
    // Forward differences of 0.01 A along each coded axis, per unit of the
    // parameter, from the angle the last residual evaluation stored.
    const float A = e.calculated;
    for (int i = 1; i <= 3; ++i) {
      // Fractional length of 0.01 A on this axis, 0.0025 for a 4 A cell edge.
      const float s = 0.01f / cell.cell_len(i);
      // Moves one atom by s * m and adds the change in angle to the column of its code. The
      // quotient is divided by s and not by the step, which keeps the multiplier m in the
      // derivative.
      auto add = [&](int code, float m, int which, const korv::Mat3i& R) {
        if (code < 1 || code > fjac->cols()) return;
        const float step = s * m;
        korv::Vec3f u2 = u, v2 = v, dl = Rotate(R, i, step);
        for (int q = 1; q <= 3; ++q) {
          if (which == 1) u2(q) += q == i ? step : 0.0f;
          if (which == 2) {
            // Both arms start at the vertex, so moving it shifts both by the opposite amount.
            u2(q) -= dl(q);
            v2(q) -= dl(q);
          }
          if (which == 3) v2(q) += dl(q);
        }
        (*fjac)(rk, code) -= (angle(u2, v2) - A) / s / e.sigma;
      };
      const korv::Mat3i I = korv::Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
      add(a1.x_code(i), a1.x_mult(i), 1, I);
      add(a2.x_code(i), a2.x_mult(i), 2, R2);
      add(a3.x_code(i), a3.x_mult(i), 3, R3);
    }
  }
}

float Torsion_Restraints_Cost(const korv::Cell_Type& cell, const korv::Atom_List_Type& atoms,
                              const korv::Space_Group_Type& spg) {
  // Fractional to orthogonal coordinates, since the torsion is computed from Cartesian points.
  auto cart = [&cell](const korv::Vec3f& x) {
    korv::Vec3f c{};
    for (int i = 1; i <= 3; ++i)
      for (int k = 1; k <= 3; ++k) c(i) += cell.Cr_Orth_cel(i, k) * x(k);
    return c;
  };
  float cost = 0.0f;
  for (int k = 1; k <= korv::Torsion_Restraint_Count; ++k) {
    korv::Torsion_Restraint_Type& e = korv::Torsion_Restraint_List(k);
    korv::Vec3f p[4];
    p[0] = cart(atoms.atom(e.atom_index(1)).x);
    // Code q belongs to atom q + 1, as the first atom has none.
    for (int q = 1; q < 4; ++q) {
      korv::Mat3i R;
      korv::Vec3f T;
      Code_Operator(e.symmetry_code(q), spg, R, T);
      p[q] = cart(Apply(R, T, atoms.atom(e.atom_index(q + 1)).x));
    }
    e.calculated = korv::Calc_Torsion_Angle(p[0], p[1], p[2], p[3]);
    // Observed 170, calculated 180 and sigma 5 give r = -2 and add 4 to the cost.
    const float r = (e.observed - e.calculated) / e.sigma;
    cost += r * r;
  }
  return cost;
}

}  // namespace pdf
