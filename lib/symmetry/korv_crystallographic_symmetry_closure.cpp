// Closure of generators on the operator table, in exact integer units of a
// translation (twelfths for every tabulated group).
#include "korv_crystallographic_symmetry_closure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "korv_crystallographic_symmetry_algebra.h"

namespace korv {

namespace sym12 {

int twelfths(float t) { return static_cast<int>(std::lround(12.0f * t)); }

int in_units(float t, int base) {
  if (base == 12) return twelfths(t);
  return static_cast<int>(std::lround(static_cast<double>(base) * static_cast<double>(t)));
}

int translation_denominator(float t) {
  if (!std::isfinite(t) || std::fabs(t) > 1.0e6f) return 0;
  const double x = static_cast<double>(t) - std::floor(static_cast<double>(t));
  const double q = 12.0 * x;
  if (std::fabs(q - std::nearbyint(q)) < 12.0e-4) return 12;
  for (int d = 1; d <= Max_Translation_Denominator; ++d) {
    const double k = std::nearbyint(x * d);
    if (std::fabs(x - k / d) < 2.0e-6) return d;
  }
  return 0;
}

int widen_base(int base, float t) {
  // Twelfths first, without the search (every tabulated translation).
  const float q = 12.0f * t;
  if (base % 12 == 0 && std::fabs(q) < 1.0e6f) {
    const float n = static_cast<float>(static_cast<int>(q + (q >= 0.0f ? 0.5f : -0.5f)));
    if (std::fabs(q - n) < 12.0e-4f) return base;
  }
  const int d = translation_denominator(t);
  if (d == 0 || base <= 0) return 0;
  if (base % d == 0) return base;
  const long long m = std::lcm(static_cast<long long>(base), static_cast<long long>(d));
  return m > Max_Translation_Base ? 0 : static_cast<int>(m);
}

Op12_Type identity() {
  Op12_Type a{};
  for (int i = 1; i <= 4; ++i) a(i, i) = 1;
  return a;
}

Op12_Type from_operator(const Mat3i& r, const Vec3f& t, int base) {
  Op12_Type a{};
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) a(i, j) = r(i, j);
    a(i, 4) = mod_base(in_units(t(i), base), base);
  }
  a(4, 4) = 1;
  return a;
}

Op12_Type product(const Op12_Type& a, const Op12_Type& b, int base) {
  // Powers of a rotation of finite order stay small; those of a matrix
  // that is no rotation (a generator "x+y,y,z") grow without bound, and are
  // held at +-2^20 so that the sums never overflow (the table then fills
  // and the closure reports it).  Translations are reduced before the cap.
  constexpr long long cap = 1LL << 20;
  Op12_Type c{};
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) {
      long long s = 0;
      for (int k = 1; k <= 4; ++k) s += static_cast<long long>(a(i, k)) * b(k, j);
      if (j == 4 && i <= 3) s = base == 12 ? ((s % 12) + 12) % 12 : ((s % base) + base) % base;
      c(i, j) = static_cast<int>(std::clamp(s, -cap, cap));
    }
  c(4, 4) = mod_base(c(4, 4), base);
  return c;
}

Mat3i rotation(const Op12_Type& a) {
  Mat3i r{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) r(i, j) = a(i, j);
  return r;
}

Vec3i translation(const Op12_Type& a) { return Vec3i{{a(1, 4), a(2, 4), a(3, 4)}}; }

void set_translation(Op12_Type& a, const Vec3i& t) {
  for (int i = 1; i <= 3; ++i) a(i, 4) = t(i);
}

bool same_rotation(const Op12_Type& a, const Op12_Type& b) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      if (a(i, j) != b(i, j)) return false;
  return true;
}

namespace {
bool lex_less(const Vec3i& a, const Vec3i& b) {
  for (int i = 1; i <= 3; ++i)
    if (a(i) != b(i)) return a(i) < b(i);
  return false;
}
}  // namespace

int centring_maximum(const Vec3i& v) { return std::max({v(1), v(2), v(3)}); }

bool z_equivalent(const Centring12_Type& z, const Vec3i& a, const Vec3i& b, int base) {
  Vec3i d{};
  for (int i = 1; i <= 3; ++i) d(i) = mod_base(a(i) - b(i), base);
  if (d == Vec3i{}) return true;
  for (int k = 1; k <= z.Count; ++k)
    if (z.V(k) == d) return true;
  return false;
}

Vec3i smallest_in_coset(const Centring12_Type& z, const Vec3i& t, int base) {
  Vec3i best = t;
  for (int k = 1; k <= z.Count; ++k) {
    Vec3i c{};
    for (int i = 1; i <= 3; ++i) c(i) = mod_base(t(i) + z.V(k)(i), base);
    if (lex_less(c, best)) best = c;
  }
  return best;
}

bool reduce_centring(int lattice_code, Vec3i& t, const Centring12_Type* z, int base) {
  int& x = t(1);
  int& y = t(2);
  int& w = t(3);  // the z component
  const int h = base / 2;       // 6 twelfths
  const int third = base / 3;   // 4 twelfths
  const int thirds = 2 * third; // 8 twelfths
  switch (lattice_code) {
    case 2:  // A
      if (y >= h && w >= h) {
        y %= h;
        w %= h;
        return true;
      }
      return false;
    case 3:  // B
      if (x >= h && w >= h) {
        x %= h;
        w %= h;
        return true;
      }
      return false;
    case 4:  // C
      if (x >= h && y >= h) {
        x %= h;
        y %= h;
        return true;
      }
      return false;
    case 5:  // I
      if (x >= h && y >= h && w >= h) {
        x %= h;
        y %= h;
        w %= h;
        return true;
      }
      return false;
    case 6:  // R (hexagonal axes)
      // Less the centring vector (2/3,1/3,1/3): taking y and z modulo 4
      // would turn (8,9,4) into (0,1,0), which is no lattice equivalent.
      if (x >= thirds && y >= third && w >= third) {
        x -= thirds;
        y -= third;
        w -= third;
        return true;
      }
      if (x >= third && x < thirds && y >= thirds && w >= thirds) {
        x %= third;
        y %= thirds;
        w %= thirds;
        return true;
      }
      return false;
    case 7:  // F
      if (y >= h && w >= h) {
        y %= h;
        w %= h;
        return true;
      }
      if (y >= h && x >= h) {
        x %= h;
        y %= h;
        return true;
      }
      if (y < h && x >= h && w >= h) {
        x %= h;
        w %= h;
        return true;
      }
      return false;
    case 8: {  // Z
      if (z == nullptr) return false;
      // For each vector k in order, when the components as given are all at
      // least M_k (the largest component of vector k), the current ones are
      // taken modulo M_k.  That is a lattice equivalent for vectors (M,M,M)
      // and small enough components only; otherwise the translation becomes
      // the smallest member of its coset t + {0, centring vectors}.
      const Vec3i t0 = t;
      Vec3i r = t0;
      for (int k = 1; k <= z->Count; ++k) {
        const int m = centring_maximum(z->V(k));
        if (m >= 1 && t0(1) >= m && t0(2) >= m && t0(3) >= m)
          for (int i = 1; i <= 3; ++i) r(i) %= m;
      }
      if (!z_equivalent(*z, t0, r, base)) r = smallest_in_coset(*z, t0, base);
      if (r == t0) return false;
      t = r;
      return true;
    }
    default:
      return false;
  }
}

bool centring_pattern(int lattice_code, const Vec3i& v, const Centring12_Type* z, int base) {
  const int x = v(1), y = v(2), w = v(3);
  const int h = base / 2, third = base / 3, thirds = 2 * third;
  auto pair = [h](int a, int b) { return (a == 0 && b == 0) || (a == h && b == h); };
  switch (lattice_code) {
    case 2:
      return pair(y, w);
    case 3:
      return pair(x, w);
    case 4:
      return pair(x, y);
    case 5:
      return (x == 0 && y == 0 && w == 0) || (x == h && y == h && w == h);
    case 6:
      return (x == 0 && y == 0 && w == 0) || (x == thirds && y == third && w == third) ||
             (x == third && y == thirds && w == thirds);
    case 7: {
      const int zeros = (x == 0) + (y == 0) + (w == 0);
      const int halves = (x == h) + (y == h) + (w == h);
      return zeros >= 2 || halves >= 2;
    }
    case 8: {
      if (x == 0 && y == 0 && w == 0) return true;
      if (z == nullptr) return false;
      for (int k = 1; k <= z->Count; ++k)
        if (z->V(k) == v) return true;
      return false;
    }
    default:
      return false;
  }
}

}  // namespace sym12

namespace {

using namespace sym12;

// a is one of the entries 1..Count.
bool in_table(const Operator_Table_Type& t, const Op12_Type& a) {
  for (int m = 1; m <= t.Count; ++m)
    if (t.Entry(m) == a) return true;
  return false;
}

// A power whose translation the centring rule changed is dropped (as the
// identity modulo the centring) when the rule leaves zeros: in the two
// components it reduces for A, B and C, in all three for I, R, F and Z.
bool power_discarded(int lattice_code, const Vec3i& t) {
  switch (lattice_code) {
    case 2: return t(2) == 0 && t(3) == 0;
    case 3: return t(1) == 0 && t(3) == 0;
    case 4: return t(1) == 0 && t(2) == 0;
    default: return t == Vec3i{};
  }
}

// Powers step, lattice Z: for each vector k in order, when the current
// components are all at least M_k they become their remainders modulo M_k,
// and the power is dropped as soon as all three are zero (the running power
// then keeps the changes made before).  Each step is used when it is a
// lattice equivalent of the power's translation t0; otherwise t0 becomes the
// smallest member of its coset.  True when the power is dropped, running
// then holding the running power's translation; else out is the translation
// to append with.
bool z_power_rule(const Centring12_Type& z, const Vec3i& t0, Vec3i& running, Vec3i& out, int base) {
  Vec3i cur = t0;
  bool zero = false;
  Vec3i before{};
  for (int k = 1; k <= z.Count && !zero; ++k) {
    const int m = centring_maximum(z.V(k));
    if (m < 1 || cur(1) < m || cur(2) < m || cur(3) < m) continue;
    before = cur;
    for (int i = 1; i <= 3; ++i) cur(i) %= m;
    zero = cur == Vec3i{};
  }
  running = t0;
  if (zero) {
    if (z_equivalent(z, t0, Vec3i{}, base)) {
      if (z_equivalent(z, t0, before, base)) running = before;
      return true;
    }
  } else if (z_equivalent(z, t0, cur, base)) {
    out = cur;
    return false;
  }
  out = smallest_in_coset(z, t0, base);
  return out == Vec3i{};
}

// a stands for an entry of the same rotation: the sum or the difference of
// their translations matches the equivalence pattern of the lattice.
bool equivalent_in_table(const Operator_Table_Type& t, const Op12_Type& a, int lattice_code,
                         const Centring12_Type* zp, int base) {
  for (int m = 1; m <= t.Count; ++m) {
    const Op12_Type& e = t.Entry(m);
    if (!same_rotation(a, e)) continue;
    Vec3i s{}, d{};
    for (int l = 1; l <= 3; ++l) {
      s(l) = mod_base(e(l, 4) + a(l, 4), base);
      d(l) = mod_base(a(l, 4) - e(l, 4), base);
    }
    if (centring_pattern(lattice_code, s, zp, base) || centring_pattern(lattice_code, d, zp, base)) return true;
  }
  return false;
}

}  // namespace

bool close_operator_table(int n, const Array1<Mat3i>& rot, const Array1<Vec3f>& tr, int lattice_code,
                          int num_centring, const Array2<float>& centring, Operator_Table_Type& table) {
  table = Operator_Table_Type{};
  if (n > Max_Generators) {
    char buf[80];
    std::snprintf(buf, sizeof buf, " Too many generators for the operator table: %d (at most %d)", n, Max_Generators);
    set_symm_error(buf);
    return false;
  }
  if (n > rot.size() || n > tr.size()) {
    set_symm_error(" Too few generators in the arrays given to the operator table");
    return false;
  }
  if (n < 0) n = 0;

  // The unit of the translations: twelfths, or the least common multiple
  // of 12 and the denominators met.  A translation that is no such fraction
  // cannot be closed exactly and is refused.
  const int k_max = lattice_code == 8 ? std::min(num_centring, centring.cols()) : 0;
  int base = 12;
  auto widen = [&base](float t, const char* what, int k) {
    const int b = widen_base(base, t);
    if (b != 0) {
      base = b;
      return true;
    }
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  " Translation %.7g of %s %d is no fraction k/d with d up to %d (or the common denominator exceeds %d)",
                  static_cast<double>(t), what, k, Max_Translation_Denominator, Max_Translation_Base);
    set_symm_error(buf);
    return false;
  };
  for (int k = 1; k <= n; ++k)
    for (int i = 1; i <= 3; ++i)
      if (!widen(tr(k)(i), "generator", k)) return false;
  for (int k = 1; k <= k_max; ++k)
    for (int i = 1; i <= 3; ++i)
      if (!widen(centring(i, k), "centring vector", k)) return false;
  table.Base = base;

  // Centring vectors of a Z lattice in units (null ones dropped).
  Centring12_Type z;
  for (int k = 1; k <= k_max && z.Count < Max_Latt_Vectors; ++k) {
    Vec3i c{};
    for (int i = 1; i <= 3; ++i) c(i) = mod_base(in_units(centring(i, k), base), base);
    if (c == Vec3i{}) continue;
    z.V(++z.Count) = c;
  }
  const Centring12_Type* zp = lattice_code == 8 ? &z : nullptr;

  // 1. Set-up: the identity, then the generators.
  table.Entry(1) = identity();
  for (int k = 1; k <= n; ++k) table.Entry(k + 1) = from_operator(rot(k), tr(k), base);
  table.Count = n + 1;
  if (n == 0) return true;

  // 2. Powers of each generator, in generator order.
  for (int k = 2; k <= n + 1; ++k) {
    const Op12_Type a = table.Entry(k);
    const int o = axes_rotation(rotation(a));
    const int period = o == -1 ? 2 : (o == -3 ? 6 : std::abs(o));
    Op12_Type p = identity();
    for (int q = 1; q <= period - 1; ++q) {
      p = product(p, a, base);
      if (in_table(table, p)) continue;
      Vec3i t = translation(p);
      if (lattice_code == 8) {
        Vec3i running{};
        if (z_power_rule(z, translation(p), running, t, base)) {
          set_translation(p, running);
          continue;
        }
      } else if (reduce_centring(lattice_code, t, zp, base) && power_discarded(lattice_code, t)) {
        continue;  // p keeps its translation
      }
      // A power that differs from an entry by a centring translation only
      // (a generator given twice, once as a power of another) is no new
      // operator either.
      Op12_Type reduced = p;
      set_translation(reduced, t);
      if (equivalent_in_table(table, reduced, lattice_code, zp, base)) continue;
      set_translation(p, t);
      if (table.Count + 1 > Max_Table_Ops) {
        set_symm_error(" Dimension of Table exceeded (I)");
        return false;
      }
      table.Entry(++table.Count) = p;
    }
  }

  // 3. Products, by sweeps until a sweep adds nothing.
  bool added = true;
  while (added) {
    added = false;
    const int n0 = table.Count;
    for (int i = 1; i <= n0; ++i) {
      for (int j = i; j <= n0; ++j) {
        Op12_Type c = product(table.Entry(i), table.Entry(j), base);
        Vec3i tc = translation(c);
        reduce_centring(lattice_code, tc, zp, base);
        set_translation(c, tc);
        bool discard = false;
        for (int m = 1; m <= table.Count && !discard; ++m) {
          const Op12_Type& e = table.Entry(m);
          if (c == e) {
            discard = true;
          } else if (same_rotation(c, e)) {
            Vec3i s{}, d{};
            for (int l = 1; l <= 3; ++l) {
              s(l) = mod_base(e(l, 4) + tc(l), base);
              d(l) = mod_base(tc(l) - e(l, 4), base);
            }
            discard = centring_pattern(lattice_code, s, zp, base) || centring_pattern(lattice_code, d, zp, base);
          }
        }
        if (discard) continue;
        if (table.Count + 1 > Max_Table_Ops) {
          char buf[60];
          std::snprintf(buf, sizeof buf, " Dimension of Table exceeded (II): %5d", table.Count + 1);
          set_symm_error(buf);
          return false;
        }
        table.Entry(++table.Count) = c;
        added = true;
      }
    }
  }
  // A pure translation in the table is no centring vector of the lattice
  // named: the generators do not make the group of that lattice (a screw
  // whose power is no lattice vector), and a table holding it is no group.
  const Mat3i unit = rotation(identity());
  for (int m = 2; m <= table.Count; ++m) {
    if (rotation(table.Entry(m)) != unit) continue;
    const Vec3i t = translation(table.Entry(m));
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  " The generators give the pure translation (%d/%d, %d/%d, %d/%d), no centring vector of the lattice",
                  t(1), base, t(2), base, t(3), base);
    set_symm_error(buf);
    return false;
  }
  return true;
}

}  // namespace korv
