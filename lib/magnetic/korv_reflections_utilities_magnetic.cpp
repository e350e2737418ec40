// korv_reflections_utilities, reflections of magnetic space groups.
#include "korv_reflections_utilities_magnetic.h"

#include <cmath>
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

bool mhkl_absent(const Vec3i& h, const Magnetic_Space_Group_Type& SpG) {
  switch (SpG.group_type) {
    case 1:
    case 3: {
      // Sum over the operators that leave h unchanged of the traces of the
      // moment matrices, each weighted by nint(cos 2 pi h.t).
      const int m = std::min(ops_in(SpG), SpG.mag_ops.size());
      if (m <= 0) return true;
      int S = 0;
      for (int i = 1; i <= m; ++i) {
        const Sym_Oper_Type& op = SpG.ops(i);
        if (!hkl_equali(hr_i(h, op.Rotation), h)) continue;
        const int n = cos_sign(dot(h, op.Translation));
        const Mat3i& M = SpG.mag_ops(i).rotation;
        S += n * (M(1, 1) + M(2, 2) + M(3, 3));
      }
      return S == 0;
    }
    case 2: return true;
    case 4: {
      if (SpG.anti_translations.rows() < 3) return true;
      const int na = std::min(SpG.anti_translation_count, SpG.anti_translations.cols());
      for (int j = 1; j <= na; ++j) {
        const Vec3f a{{SpG.anti_translations(1, j), SpG.anti_translations(2, j), SpG.anti_translations(3, j)}};
        if (cos_sign(dot(h, a)) == -1) return false;
      }
      return true;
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
  // A box of more than 2^31 candidates would not fit in memory.
  if (box > INT32_MAX) return;
  const int cap = static_cast<int>(box);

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
