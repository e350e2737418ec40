// korv_reflections_utilities, reflections of magnetic space groups.
#include "korv_reflections_utilities_magnetic.h"

#include <cmath>
#include <complex>
#include <cstdint>

#include "korv_checked_numbers.h"
#include "korv_math_general.h"
#include "korv_reflections_utilities_symmetry.h"

namespace korv {

namespace {

constexpr double two_pi = 6.283185307179586;

inline int ops_in(const Magnetic_Space_Group_Type& G) { return std::min(G.multiplicity, G.ops.size()); }
inline int reduced_in(const Magnetic_Space_Group_Type& G) { return std::min(G.reduced_op_count, G.ops.size()); }

inline float dot(const Vec3i& h, const Vec3f& t) {
  return static_cast<float>(h(1)) * t(1) + static_cast<float>(h(2)) * t(2) + static_cast<float>(h(3)) * t(3);
}

// nint(cos(2 pi x)) in {-1, 0, 1}: the cosine in double, rounded to single.
inline int cos_sign(float x) {
  const float c = static_cast<float>(std::cos(two_pi * static_cast<double>(x)));
  return static_cast<int>(std::lround(c));
}

}  // namespace

bool hkl_absent_sh(const Vec3i& h, const Magnetic_Space_Group_Type& SpG) {
  const int m = ops_in(SpG);
  for (int i = 1; i <= m; ++i) {
    const Sym_Oper_Type& op = SpG.ops(i);
    if (!hkl_equali(hr_i(h, op.Rotation), h)) continue;
    const float x = dot(h, op.Translation);
    if (std::fabs(x - std::round(x)) > 0.0002f) return true;
  }
  return false;
}

bool hkl_equiv_sh(const Vec3i& h, const Vec3i& k, const Magnetic_Space_Group_Type& SpG) {
  const int n = reduced_in(SpG);
  const Vec3i mk{{-k(1), -k(2), -k(3)}};
  for (int i = 1; i <= n; ++i) {
    const Vec3i r = hr_i(h, SpG.ops(i).Rotation);
    if (hkl_equali(r, k) || hkl_equali(r, mk)) return true;
  }
  return false;
}

int hkl_mult_sh(const Vec3i& h, const Magnetic_Space_Group_Type& SpG) {
  const int nops = std::min(reduced_in(SpG), Max_Sym_Ops);
  Vec<Vec3i, Max_Sym_Ops> list;
  int n = 1;
  list(1) = h;
  for (int i = 2; i <= nops; ++i) {
    const Vec3i r = hr_i(h, SpG.ops(i).Rotation);
    const Vec3i mr{{-r(1), -r(2), -r(3)}};
    bool seen = false;
    for (int m = 1; m <= n && !seen; ++m) seen = hkl_equali(r, list(m)) || hkl_equali(mr, list(m));
    if (!seen) list(++n) = r;
  }
  return 2 * n;
}

namespace {

using C3 = std::complex<double>;

// Axis u of a proper rotation R != 1 (R u = u), from two independent rows of
// R - 1; false for the identity and improper matrices.
bool rotation_axis(const Mat3i& R, Vec3d& u) {
  const int det = R(1, 1) * (R(2, 2) * R(3, 3) - R(2, 3) * R(3, 2)) - R(1, 2) * (R(2, 1) * R(3, 3) - R(2, 3) * R(3, 1)) +
                  R(1, 3) * (R(2, 1) * R(3, 2) - R(2, 2) * R(3, 1));
  if (det != 1) return false;
  double a[3][3];
  bool identity = true;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      a[i][j] = R(i + 1, j + 1) - (i == j ? 1.0 : 0.0);
      if (a[i][j] != 0.0) identity = false;
    }
  if (identity) return false;
  for (int p = 0; p < 3; ++p)
    for (int q = p + 1; q < 3; ++q) {
      const Vec3d c{{a[p][1] * a[q][2] - a[p][2] * a[q][1], a[p][2] * a[q][0] - a[p][0] * a[q][2],
                     a[p][0] * a[q][1] - a[p][1] * a[q][0]}};
      if (std::fabs(c(1)) + std::fabs(c(2)) + std::fabs(c(3)) > 0.5) {
        u = c;
        return true;
      }
    }
  return false;
}

// Magnetic extinction from the operators (types 1, 3 and 4).  The magnetic
// structure factor F(h) of any moment arrangement lies in the range of
// P = sum over the stabilizer {g: h.R_g = h} of exp(2 pi i h.t_g) M_g, whose
// dimension is tr(P)/|S| (character of the representation).  The
// reflection is absent when that range is null, or when it is the single
// line along the axis u of a proper rotation of the stabilizer: the
// reciprocal vector of h lies along u, so F(h) is parallel to the
// scattering vector and the magnetic interaction vector vanishes.
bool absent_by_operators(const Vec3i& h, const Magnetic_Space_Group_Type& G) {
  const int m = std::min(ops_in(G), G.mag_ops.size());
  if (m <= 0) return true;
  C3 P[3][3] = {};
  int order = 0;
  double tr = 0.0;
  bool have_axis = false;
  Vec<Vec3d, Max_Sym_Ops> axes;
  int naxes = 0;
  for (int i = 1; i <= m; ++i) {
    const Sym_Oper_Type& op = G.ops(i);
    if (!hkl_equali(hr_i(h, op.Rotation), h)) continue;
    ++order;
    const double x = two_pi * static_cast<double>(dot(h, op.Translation));
    const C3 ph(std::cos(x), std::sin(x));
    const Mat3i& M = G.mag_ops(i).rotation;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) P[r][c] += ph * static_cast<double>(M(r + 1, c + 1));
    tr += std::cos(x) * (M(1, 1) + M(2, 2) + M(3, 3));
    Vec3d u{};
    if (naxes < Max_Sym_Ops && rotation_axis(op.Rotation, u)) {
      axes(++naxes) = u;
      have_axis = true;
    }
  }
  const long dim = std::lround(tr / std::max(order, 1));
  if (dim <= 0) return true;
  if (dim > 1 || !have_axis) return false;
  // The range of P is the line of its largest column.
  int best = 0;
  double nb = -1.0;
  for (int c = 0; c < 3; ++c) {
    const double n = std::norm(P[0][c]) + std::norm(P[1][c]) + std::norm(P[2][c]);
    if (n > nb) {
      nb = n;
      best = c;
    }
  }
  const C3 v[3] = {P[0][best], P[1][best], P[2][best]};
  for (int a = 1; a <= naxes; ++a) {
    const Vec3d& u = axes(a);
    const C3 w[3] = {v[1] * u(3) - v[2] * u(2), v[2] * u(1) - v[0] * u(3), v[0] * u(2) - v[1] * u(1)};
    const double cross = std::norm(w[0]) + std::norm(w[1]) + std::norm(w[2]);
    const double uu = u(1) * u(1) + u(2) * u(2) + u(3) * u(3);
    if (cross <= 1.0e-12 * nb * uu) return true;
  }
  return false;
}

}  // namespace

bool mhkl_absent(const Vec3i& h, const Magnetic_Space_Group_Type& SpG) {
  switch (SpG.group_type) {
    case 1:
    case 3: return absent_by_operators(h, SpG);
    case 2: return true;
    case 4: {
      bool present = false;
      if (SpG.anti_translations.rows() >= 3) {
        const int na = std::min(SpG.anti_translation_count, SpG.anti_translations.cols());
        for (int j = 1; j <= na && !present; ++j) {
          const Vec3f a{{SpG.anti_translations(1, j), SpG.anti_translations(2, j), SpG.anti_translations(3, j)}};
          present = cos_sign(dot(h, a)) == -1;
        }
      }
      // The operators (anti-translated copies included) may extinguish it still.
      return !present || (ops_in(SpG) > 0 && absent_by_operators(h, SpG));
    }
    default: return false;
  }
}

void hkl_gen_shub(const Cell_Type& Cell, const Magnetic_Space_Group_Type& SpG, float smax, int& num_ref,
                  Array1<Reflect_Type>& reflex, int max_ref) {
  reflex = Array1<Reflect_Type>();
  num_ref = 0;
  if (!(smax > 0.0f) || !std::isfinite(smax)) return;  // a zero wavelength and the like
  // The sphere |H| = 2 s <= 2 smax holds about (4 pi / 3) (2 smax)^3 V points.
  // With a limit on the classes, smax is first cut to a sphere that holds
  // enough of them (each class has at most 2 multiplicity members, twice
  // that for the extinct ones): a long cell axis cannot fill memory.
  const double volume = Cell.cell_vol;
  if (!(volume > 0.0) || !std::isfinite(volume)) return;
  const double pi = 3.14159265358979323846;
  if (max_ref > 0) {
    const double needed = 4.0 * std::max(SpG.multiplicity, 1) * static_cast<double>(max_ref) + 64.0;
    const double s_needed = 0.5 * std::cbrt(3.0 * needed / (4.0 * pi * volume));
    if (s_needed < smax) smax = static_cast<float>(s_needed);
  }
  Vec3i mx{};
  for (int i = 1; i <= 3; ++i) {
    mx(i) = Clamped_Int(std::round(2.0 * Cell.cell_len(i) * smax + 1.0), -1, 1 << 20, -1);
    if (mx(i) < 0 || mx(i) >= (1 << 20)) return;  // no cell of a crystal
  }
  std::int64_t box = 1;
  for (int i = 1; i <= 3; ++i) box *= 2 * static_cast<std::int64_t>(mx(i)) + 1;
  const int cap = static_cast<int>(std::min<std::int64_t>(box, INT32_MAX));

  // Candidates: the box without (0,0,0), s <= smax, not extinct by centring.
  Array1<Vec3i> hc(cap);
  Array1<float> sc(cap);
  int count = 0;
  const int nlat = std::min(SpG.centring_count, SpG.centring_vectors.cols());
  bool full = false;
  for (int h = -mx(1); h <= mx(1) && !full; ++h)
    for (int k = -mx(2); k <= mx(2) && !full; ++k)
      for (int l = -mx(3); l <= mx(3); ++l) {
        const Vec3i t{{h, k, l}};
        if (hkl_equali(t, Vec3i{})) continue;
        const float s = hs_i(t, Cell);
        if (s > smax) continue;
        if (nlat >= 2 && hkl_lat_absent(t, SpG.centring_vectors, nlat)) continue;
        if (count >= cap) {
          full = true;
          break;
        }
        ++count;
        hc(count) = t;
        sc(count) = s;
      }
  if (count == 0) return;

  // Sort by s.
  Array1<int> order(count);
  sort_r(sc, count, order);
  Array1<Vec3i> H(count);
  Array1<float> S(count);
  for (int i = 1; i <= count; ++i) {
    H(i) = hc(order(i));
    S(i) = sc(order(i));
  }

  // Classes: each scans forward while s stays within 1e-6 of its first member.
  Array1<int> owner(count, 0);
  Array1<Vec3i> rep(count);
  Array1<float> rs(count);
  Array1<int> code(count);
  int nclass = 0;
  auto positives = [](const Vec3i& v) { return (v(1) > 0) + (v(2) > 0) + (v(3) > 0); };
  for (int i = 1; i <= count; ++i) {
    if (owner(i) != 0) continue;
    owner(i) = i;
    int best = i;
    for (int j = i + 1; j <= count; ++j) {
      if (std::fabs(S(i) - S(j)) > 1.0e-6f) break;
      if (owner(j) == 0 && hkl_equiv_sh(H(i), H(j), SpG)) {
        owner(j) = i;
        if (positives(H(j)) > positives(H(best))) best = j;
      }
    }
    Vec3i r = H(best);
    if (r(1) < 0) r = Vec3i{{-r(1), -r(2), -r(3)}};
    ++nclass;
    rep(nclass) = r;
    rs(nclass) = S(best);
    code(nclass) = 2;
  }

  // Absence filter.
  int kept = 0;
  for (int c = 1; c <= nclass; ++c) {
    const bool nuc_absent = hkl_absent_sh(rep(c), SpG);
    const bool mag_absent = mhkl_absent(rep(c), SpG);
    if (nuc_absent && mag_absent) continue;
    ++kept;
    rep(kept) = rep(c);
    rs(kept) = rs(c);
    code(kept) = nuc_absent ? 1 : (mag_absent ? 0 : 2);
  }

  reflex = Array1<Reflect_Type>(kept, Reflect_Type{});
  for (int i = 1; i <= kept; ++i) {
    reflex(i).h = rep(i);
    reflex(i).s = rs(i);
    reflex(i).tag = code(i);
    reflex(i).mult = hkl_mult_sh(rep(i), SpG);
  }
  num_ref = kept;
}

}  // namespace korv
