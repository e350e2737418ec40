// korv_reflections_utilities, reflection symmetry.
#include "korv_reflections_utilities_symmetry.h"

#include <cmath>

namespace korv {

namespace {

// Nearest integer, halves away from zero.
inline float nint_f(float x) { return std::round(x); }

// Multiplies h as a row vector, so the sum runs over the first index of R: k(j) is the sum of
// h(i)·R(i, j). Swapping the indices would apply the transposed matrix, which gives other indices
// wherever R is not symmetric, as for a threefold axis.
template <class T>
Vec<T, 3> row_times(const Vec<T, 3>& h, const Mat3i& R) {
  Vec<T, 3> k{};
  for (int j = 1; j <= 3; ++j)
    k(j) = h(1) * static_cast<T>(R(1, j)) + h(2) * static_cast<T>(R(2, j)) + h(3) * static_cast<T>(R(3, j));
  return k;
}

// Integer indices must match exactly, while real ones may differ by Refl_Tolerance in each
// component separately. The templates below pick the test through the type of h.
inline bool same(const Vec3i& a, const Vec3i& b) { return a(1) == b(1) && a(2) == b(2) && a(3) == b(3); }
inline bool same(const Vec3f& a, const Vec3f& b) {
  return std::fabs(a(1) - b(1)) <= Refl_Tolerance && std::fabs(a(2) - b(2)) <= Refl_Tolerance &&
         std::fabs(a(3) - b(3)) <= Refl_Tolerance;
}
template <class T>
Vec<T, 3> neg(const Vec<T, 3>& a) {
  return Vec<T, 3>{{-a(1), -a(2), -a(3)}};
}

template <class T>
float phase_of(const Vec<T, 3>& h, const Vec3f& t) {
  return static_cast<float>(h(1)) * t(1) + static_cast<float>(h(2)) * t(2) + static_cast<float>(h(3)) * t(3);
}

// Operators 1..Multiplicity that exist in the record.
inline int ops_in(const Space_Group_Type& SpG) { return std::min(SpG.Multiplicity, SpG.SymOp.size()); }

// A reflection is absent when an operator maps it onto itself but shifts its phase by a fraction
// of a turn. With rotation diag(-1, 1, -1) and translation (0, 1/2, 0), (0 3 0) is kept in place
// with h.t = 1.5, so it is absent; (0 2 0) gives 1 and stays. The loop covers the full
// Multiplicity because pure lattice translations, whose identity rotation fixes each h, produce
// the centring absences.
template <class T>
bool absent(const Vec<T, 3>& h, const Space_Group_Type& SpG) {
  const int m = ops_in(SpG);
  for (int j = 1; j <= m; ++j) {
    const Sym_Oper_Type& op = SpG.SymOp(j);
    if (!same(row_times(h, op.Rotation), h)) continue;
    const float ph = phase_of(h, op.Translation);
    if (std::fabs(ph - nint_f(ph)) > Refl_Tolerance) return true;
  }
  return false;
}

template <class T>
bool equiv(const Vec<T, 3>& h, const Vec<T, 3>& k, const Space_Group_Type& SpG, bool friedel) {
  // Operators past the reduced set and its inverted copy are not tried, and the count is capped at
  // the operators present in the record.
  const int n = std::min(refl_detail::reduced_with_inversion(SpG), ops_in(SpG));
  for (int j = 1; j <= n; ++j) {
    const Vec<T, 3> r = row_times(h, SpG.SymOp(j).Rotation);
    if (same(r, k)) return true;
    if (friedel && same(r, neg(k))) return true;
  }
  return false;
}

// Steps 1-3 of the distinct-equivalents list: the images h.R(j), j = 1..Num_Ops,
// kept when new (and, under doubling, when their negative is new).  Writes
// at most cap entries to put(m, v); returns the count.
template <class T, class Put>
int distinct_images(const Vec<T, 3>& h, const Space_Group_Type& SpG, bool doubling, Put put) {
  const int nops = std::min(SpG.Num_Ops, ops_in(SpG));
  Vec<Vec<T, 3>, Max_Sym_Ops> list;
  int n = 1;
  list(1) = h;
  put(1, h);
  // Starts at 2 because h itself already stands for the first operator, which is taken to be the
  // identity.
  for (int j = 2; j <= nops && n < Max_Sym_Ops; ++j) {
    const Vec<T, 3> r = row_times(h, SpG.SymOp(j).Rotation);
    const Vec<T, 3> mr = neg(r);
    bool seen = false;
    // Under doubling, an image whose negative is already listed is dropped, since the caller
    // counts or writes that negative itself.
    for (int m = 1; m <= n && !seen; ++m) seen = same(r, list(m)) || (doubling && same(mr, list(m)));
    if (seen) continue;
    list(++n) = r;
    put(n, r);
  }
  return n;
}

// Columns 1..n receive the distinct images and, under doubling, n+1..2n their negatives in the
// same order. mul is the full count even when hlist is too narrow; the result is then false and
// only the columns that fit are filled.
template <class T>
bool equiv_list(const Vec<T, 3>& h, const Space_Group_Type& SpG, bool Friedel, int& mul, Array2<T>& hlist) {
  const bool doubling = Friedel || refl_detail::centric_inverted_set(SpG);
  const int rows = hlist.rows(), cols = hlist.cols();
  for (int j = 1; j <= cols; ++j)
    for (int i = 1; i <= rows; ++i) hlist(i, j) = T(0);
  auto put = [&](int m, const Vec<T, 3>& v) {
    if (m > cols) return;
    for (int i = 1; i <= std::min(rows, 3); ++i) hlist(i, m) = v(i);
  };
  const int n = distinct_images(h, SpG, doubling, put);
  mul = doubling ? 2 * n : n;
  // With n = 4 and 6 columns, columns 5 and 6 get the negatives of 1 and 2, mul is 8 and the
  // function returns false.
  if (doubling)
    for (int m = 1; m <= n && n + m <= cols; ++m)
      for (int i = 1; i <= std::min(rows, 3); ++i) hlist(i, n + m) = -hlist(i, m);
  return rows >= 3 && mul <= cols;
}

// Counts through the same search as equiv_list, so both give the same multiplicity for the same
// arguments.
template <class T>
int multiplicity(const Vec<T, 3>& h, const Space_Group_Type& SpG, bool Friedel) {
  const bool doubling = Friedel || refl_detail::centric_inverted_set(SpG);
  const int n = distinct_images(h, SpG, doubling, [](int, const Vec<T, 3>&) {});
  return doubling ? 2 * n : n;
}

// q is the quadratic form of h with the reciprocal metric GR, that is 1/d², so the result is
// 1/(2d) = sin(theta)/lambda. The cross terms are doubled because only the upper triangle is read.
// For a cubic cell with a = 4, (2 0 0) gives q = 0.25 and a result of 0.25.
template <class T>
float sintl(const Vec<T, 3>& hh, const Cell_Type& c) {
  const float h = static_cast<float>(hh(1)), k = static_cast<float>(hh(2)), l = static_cast<float>(hh(3));
  const Mat3f& g = c.GR;
  const float q = g(1, 1) * h * h + g(2, 2) * k * k + g(3, 3) * l * l +
                  2.0f * (g(1, 2) * h * k + g(1, 3) * h * l + g(2, 3) * k * l);
  return 0.5f * std::sqrt(q);
}

// GR turns the indices into components along the direct axes, and Cr_Orth_cel then takes these to
// Cartesian axes before normalising.
template <class T>
Vec3f unit_cart(const Vec<T, 3>& h, const Cell_Type& c) {
  Vec3f g{}, v{};
  for (int i = 1; i <= 3; ++i)
    g(i) = c.GR(i, 1) * static_cast<float>(h(1)) + c.GR(i, 2) * static_cast<float>(h(2)) +
           c.GR(i, 3) * static_cast<float>(h(3));
  for (int i = 1; i <= 3; ++i) v(i) = c.Cr_Orth_cel(i, 1) * g(1) + c.Cr_Orth_cel(i, 2) * g(2) + c.Cr_Orth_cel(i, 3) * g(3);
  const float len = std::sqrt(v(1) * v(1) + v(2) * v(2) + v(3) * v(3));
  // A zero h has no direction and yields the zero vector instead of a division by zero.
  if (len <= 0.0f) return Vec3f{};
  return Vec3f{{v(1) / len, v(2) / len, v(3) / len}};
}

// k and h must be different objects, because k is written before the phase reads h. Adding 3600,
// ten full turns, leaves the angle unchanged: phase 30 with h.t = 0.5 gives -150, then 3450, and
// finally 210 degrees.
template <class T>
void rp(const Vec<T, 3>& h, float phase, const Sym_Oper_Type& Op, Vec<T, 3>& k, float& phasen) {
  k = row_times(h, Op.Rotation);
  phasen = std::fmod(phase - 360.0f * phase_of(h, Op.Translation) + 3600.0f, 360.0f);
}

}  // namespace

namespace refl_detail {

bool centric_inverted_set(const Space_Group_Type& SpG) {
  // The inverted set follows the reduced set in both centric codes; only the
  // rotations matter for equivalence and multiplicity.
  if (SpG.Centric_Code == 1 || SpG.Num_Ops < 1) return false;
  // Operator Num_Ops + 1 is read below, so a record too short to hold both halves is rejected
  // first.
  if (std::min(SpG.Multiplicity, SpG.SymOp.size()) < 2 * SpG.Num_Ops) return false;
  const Mat3i& r = SpG.SymOp(SpG.Num_Ops + 1).Rotation;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      if (r(i, j) != (i == j ? -1 : 0)) return false;
  return true;
}

int reduced_with_inversion(const Space_Group_Type& SpG) {
  return centric_inverted_set(SpG) ? 2 * SpG.Num_Ops : std::max(SpG.Num_Ops, 1);
}

}  // namespace refl_detail

bool hkl_absenti(const Vec3i& h, const Space_Group_Type& SpG) { return absent(h, SpG); }
bool hkl_absentr(const Vec3f& h, const Space_Group_Type& SpG) { return absent(h, SpG); }

// Column 1 of latt is skipped as the zero translation, and an array with fewer than three rows
// reports no absence.
bool hkl_lat_absent(const Vec3i& h, const Array2<float>& latt, int n) {
  if (latt.rows() < 3) return false;
  const int m = std::min(n, latt.cols());
  for (int j = 2; j <= m; ++j) {
    const float x = 2.0f * (static_cast<float>(h(1)) * latt(1, j) + static_cast<float>(h(2)) * latt(2, j) +
                            static_cast<float>(h(3)) * latt(3, j));
    // Twice h.t is odd for half-integer products. Thirds work through the rounding: 1/3 and 2/3
    // double to 0.67 and 1.33, both rounding to 1, while a whole product doubles to an even
    // number. The remainder is compared with 0 because it is -1 for negative odd values.
    const long i = std::lround(x);
    if (i % 2 != 0) return true;
  }
  return false;
}

bool hkl_equali(const Vec3i& h, const Vec3i& k) { return same(h, k); }
bool hkl_equalr(const Vec3f& h, const Vec3f& k) { return same(h, k); }

// Leaving out Friedel means false, so h and -h then match only if an operator of the group relates
// them.
bool hkl_equivi(const Vec3i& h, const Vec3i& k, const Space_Group_Type& SpG, std::optional<bool> Friedel) {
  return equiv(h, k, SpG, Friedel.value_or(false));
}
bool hkl_equivr(const Vec3f& h, const Vec3f& k, const Space_Group_Type& SpG, std::optional<bool> Friedel) {
  return equiv(h, k, SpG, Friedel.value_or(false));
}

bool hkl_equiv_listi(const Vec3i& h, const Space_Group_Type& SpG, bool Friedel, int& mul, Array2<int>& hlist) {
  return equiv_list(h, SpG, Friedel, mul, hlist);
}
bool hkl_equiv_listr(const Vec3f& h, const Space_Group_Type& SpG, bool Friedel, int& mul, Array2<float>& hlist) {
  return equiv_list(h, SpG, Friedel, mul, hlist);
}

int hkl_multi(const Vec3i& h, const Space_Group_Type& SpG, bool Friedel) { return multiplicity(h, SpG, Friedel); }
int hkl_multr(const Vec3f& h, const Space_Group_Type& SpG, bool Friedel) { return multiplicity(h, SpG, Friedel); }

Vec3i hr_i(const Vec3i& h, const Mat3i& S) { return row_times(h, S); }
Vec3f hr_r(const Vec3f& h, const Mat3i& S) { return row_times(h, S); }

float hs_i(const Vec3i& h, const Cell_Type& Cell) { return sintl(h, Cell); }
float hs_r(const Vec3f& h, const Cell_Type& Cell) { return sintl(h, Cell); }

Vec3f unit_cart_hkli(const Vec3i& h, const Cell_Type& Cell) { return unit_cart(h, Cell); }
Vec3f unit_cart_hklr(const Vec3f& h, const Cell_Type& Cell) { return unit_cart(h, Cell); }

void hkl_rpi(const Vec3i& h, float phase, const Sym_Oper_Type& Op, Vec3i& k, float& phasen) { rp(h, phase, Op, k, phasen); }
void hkl_rpr(const Vec3f& h, float phase, const Sym_Oper_Type& Op, Vec3f& k, float& phasen) { rp(h, phase, Op, k, phasen); }

}  // namespace korv
