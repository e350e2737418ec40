// symmodes, shared data and Seitz operators.
#include "symmodes_tables.h"

#include <cmath>
#include <numbers>

namespace symmodes {

// Keeps the program's shared tables and does the exact integer arithmetic on Seitz matrices, with
// the conversions to and from phases. Matrix elements are reached by 1-based indices that map onto
// flat vectors; those of the group tables are allocated at the first non-const access and outlive
// a reset. Products and inverses leave translations unreduced, because a whole lattice period
// still contributes a phase through k; Reduce_Translations is a separate step. Both phase routines
// fold values just below 24 to 0, so that equal phases compare as equal.
Job_Description job;
Group_Tables group;
Site_Tables sites;

namespace {

// The row runs fastest, so (1,2,1,1) lies at 48, one full column after (1,1,1,1). The at() of the
// callers checks only the flat position: each index must itself stay within its limit, or it lands
// on another element.
size_t table_index(int r, int c, int nu, int g) {
  return static_cast<size_t>((r - 1) + Max_Irrep_Dim * ((c - 1) + Max_Irrep_Dim * ((nu - 1) + Max_Irreps * (g - 1))));
}

void ensure_matrices(Group_Tables& t) {
  const size_t n = static_cast<size_t>(Max_Irrep_Dim) * Max_Irrep_Dim * Max_Irreps * Max_Group_Ops;
  // Both vectors are sized together, so the length of one speaks for both; once they fit,
  // references handed out earlier stay valid.
  if (t.matrix_modulus.size() != n) {
    t.matrix_modulus.assign(n, 0.0f);
    t.matrix_phase.assign(n, 0.0f);
  }
}

size_t zak_index(int r, int c, int a, int e, int b) {
  return static_cast<size_t>((r - 1) + 6 * ((c - 1) + 6 * ((a - 1) + 12 * ((e - 1) + 48 * (b - 1)))));
}

}  // namespace

float& Group_Tables::Irrep_Matrix_Modulus(int r, int c, int nu, int g) {
  ensure_matrices(*this);
  return matrix_modulus.at(table_index(r, c, nu, g));
}
float& Group_Tables::Irrep_Matrix_Phase(int r, int c, int nu, int g) {
  ensure_matrices(*this);
  return matrix_phase.at(table_index(r, c, nu, g));
}
// A const reader cannot allocate, so tables not yet written read as zero.
float Group_Tables::Irrep_Matrix_Modulus(int r, int c, int nu, int g) const {
  return matrix_modulus.empty() ? 0.0f : matrix_modulus.at(table_index(r, c, nu, g));
}
float Group_Tables::Irrep_Matrix_Phase(int r, int c, int nu, int g) const {
  return matrix_phase.empty() ? 0.0f : matrix_phase.at(table_index(r, c, nu, g));
}

float& Zak_Results::Zak_Mat_Modulus(int r, int c, int a, int e, int b) { return mat_modulus.at(zak_index(r, c, a, e, b)); }
float& Zak_Results::Zak_Mat_Phase(int r, int c, int a, int e, int b) { return mat_phase.at(zak_index(r, c, a, e, b)); }
float Zak_Results::Zak_Mat_Modulus(int r, int c, int a, int e, int b) const { return mat_modulus.at(zak_index(r, c, a, e, b)); }
float Zak_Results::Zak_Mat_Phase(int r, int c, int a, int e, int b) const { return mat_phase.at(zak_index(r, c, a, e, b)); }

void Reset_Tables() {
  job = Job_Description{};
  // The matrix storage is kept: only the d x d blocks that a run writes are
  // defined, and every writer fills its whole blocks.
  std::vector<float> mod = std::move(group.matrix_modulus), ph = std::move(group.matrix_phase);
  // The vectors must be moved out before this assignment, which would otherwise drop their
  // storage.
  group = Group_Tables{};
  group.matrix_modulus = std::move(mod);
  group.matrix_phase = std::move(ph);
  sites = Site_Tables{};
}

Seitz Seitz_Identity() {
  Seitz s{};
  for (int i = 1; i <= 4; ++i) s(i, i) = 1;
  return s;
}

Seitz Seitz_From(const korv::Mat3i& rot, const korv::Vec3f& trans) {
  Seitz s{};
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) s(i, j) = rot(i, j);
    // Rounding absorbs truncated decimals: 0.3333 gives 7.9992 and is stored as 8.
    s(i, 4) = static_cast<int>(std::lround(24.0f * trans(i)));
  }
  s(4, 4) = 1;
  return s;
}

korv::Mat3i Seitz_Rotation(const Seitz& a) {
  korv::Mat3i r{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) r(i, j) = a(i, j);
  return r;
}

korv::Vec3f Seitz_Translation(const Seitz& a) {
  return korv::Vec3f{static_cast<float>(a(1, 4)) / 24.0f, static_cast<float>(a(2, 4)) / 24.0f,
                     static_cast<float>(a(3, 4)) / 24.0f};
}

float Translation_Phase(const korv::Vec3f& k, const Seitz& a, const Seitz& b) {
  float x = 0.0f;
  for (int m = 1; m <= 3; ++m) x += static_cast<float>(a(m, 4) - b(m, 4)) * k(m);
  x = std::fmod(x, 24.0f);
  // fmod keeps the sign of its argument, so -27 becomes -3 and then 21.
  if (x < 0.0f) x += 24.0f;
  if (24.0f - x < 1.0e-4f) return 0.0f;
  return x;
}

bool Equal_Seitz_Block(int n, const Seitz& a, const Seitz& b) {
  for (int r = 1; r <= n; ++r)
    for (int c = 1; c <= n; ++c)
      if (a(r, c) != b(r, c)) return false;
  return true;
}

void Reduce_Translations(const Seitz_Array& a, Seitz_Array& b, int n) {
  for (int s = 1; s <= n; ++s) {
    b(s) = a(s);
    for (int i = 1; i <= 3; ++i) {
      // The remainder takes the sign of t: -30 gives -6, then 18. Each entry is read before it is
      // written, so a and b may be the same array.
      int t = a(s)(i, 4) % 24;
      if (t < 0) t += 24;
      b(s)(i, 4) = t;
    }
  }
}

Seitz Seitz_Inverse(const Seitz& a) {
  const int det = a(1, 1) * (a(2, 2) * a(3, 3) - a(2, 3) * a(3, 2)) - a(1, 2) * (a(2, 1) * a(3, 3) - a(2, 3) * a(3, 1)) +
                  a(1, 3) * (a(2, 1) * a(3, 2) - a(2, 2) * a(3, 1));
  Seitz inv{};
  // Adjugate: inv(i,j) = cofactor(j,i).
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) {
      // The cyclic choice of rows and columns already carries the cofactor's sign, so no
      // (-1)^(i+j) appears.
      const int r1 = j % 3 + 1, r2 = (j + 1) % 3 + 1;
      const int c1 = i % 3 + 1, c2 = (i + 1) % 3 + 1;
      const int cof = a(r1, c1) * a(r2, c2) - a(r1, c2) * a(r2, c1);
      // Integer division is exact for det = +1 or -1, as for crystallographic rotations; det = 0
      // leaves a zero rotation.
      inv(i, j) = det != 0 ? cof / det : 0;
    }
  }
  for (int i = 1; i <= 3; ++i) {
    int t = 0;
    for (int j = 1; j <= 3; ++j) t -= inv(i, j) * a(j, 4);
    inv(i, 4) = t;
  }
  inv(4, 4) = 1;
  return inv;
}

// With row 4 equal to (0,0,0,1) this gives rotation Ra Rb and translation Ra tb + ta, so b acts
// first.
Seitz Seitz_Product(const Seitz& a, const Seitz& b) {
  Seitz c{};
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) {
      int s = 0;
      for (int m = 1; m <= 4; ++m) s += a(i, m) * b(m, j);
      c(i, j) = s;
    }
  return c;
}

void Complex_To_Mod_Phase(double re, double im, float& modulus, float& phase) {
  const double mod = std::sqrt(re * re + im * im);
  modulus = static_cast<float>(mod);
  if (mod == 0.0) {
    phase = 0.0f;
    return;
  }
  // The quadrant from atan2, converted to twenty-fourths of a turn.
  double ph = std::atan2(im, re) * 12.0 / std::numbers::pi;
  // atan2 returns a half-open turn around zero: 1 - i gives -3, stored as 21.
  if (ph < 0.0) ph += 24.0;
  if (ph >= 24.0 - 1.0e-4) ph = 0.0;
  phase = static_cast<float>(ph);
}

}  // namespace symmodes
