// korv_reflections_utilities, reflection generation.
#include "korv_reflections_utilities_generation.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <algorithm>
#include <cstdint>

#include "korv_checked_numbers.h"
#include "korv_math_general.h"
#include "korv_reflections_utilities_asu.h"
#include "korv_reflections_utilities_symmetry.h"

namespace korv {

namespace {

// hmax = nint(2 a smax + 1) and likewise for k and l (single precision).
// A limit that is no finite number (a wavelength of 0 gives an infinite
// sin(theta)/lambda) bounds no index: the scan holds no reflection.
Vec3i index_limits(const Cell_Type& Cell, float smax) {
  Vec3i m{};
  for (int i = 1; i <= 3; ++i) {
    const float x = 2.0f * Cell.cell_len(i) * smax + 1.0f;
    m(i) = std::isfinite(x) ? static_cast<int>(std::lround(x)) : 0;
  }
  return m;
}

// Number of reciprocal-lattice points with s <= smax: the volume of the
// sphere of radius 2 smax times the direct cell volume, with room for the
// points near its surface (Gauss's lattice-point count).
double sphere_points(const Cell_Type& Cell, float smax) {
  const double r = 2.0 * static_cast<double>(smax);
  const double v = static_cast<double>(Cell.cell_vol);
  const double n = 4.0 / 3.0 * 3.14159265358979 * r * r * r * v;
  return 1.1 * n + 8.0 * std::cbrt(n * n) + 64.0;
}

// Unique reflections: about the sphere's points over the order of the Laue
// class (twice the rotations of a centric group) and the centrings.
double unique_estimate(const Cell_Type& Cell, const Space_Group_Type& SpG, bool Friedel, float smax) {
  const double laue =
      std::max(1, SpG.Num_Ops) * std::max(1, SpG.Num_Latt) * (Friedel || SpG.Centric_Code != 1 ? 2.0 : 1.0);
  return sphere_points(Cell, smax) / laue * 1.25 + 64.0;
}

// Work storage of the accepted reflections: room for an estimate of the
// count, grown (doubling, up to the capacity) when the estimate is passed.
struct Work {
  Work(int cap, double estimate)
      : cap(std::max(cap, 0)),
        room(Clamped_Int(estimate, 0, this->cap, this->cap)),  // NaN (zero wavelength): the capacity
        h(room),
        mult(room),
        s(room) {}
  explicit Work(int cap) : Work(cap, static_cast<double>(cap)) {}
  int cap;
  int room;
  int n = 0;
  Array1<Vec3i> h;
  Array1<int> mult;
  Array1<float> s;
  bool add(const Vec3i& hh, int m, float ss) {
    if (n >= cap) return false;
    if (n >= room) grow();
    ++n;
    h(n) = hh;
    mult(n) = m;
    s(n) = ss;
    return true;
  }
  void grow() {
    const int r = static_cast<int>(std::min<std::int64_t>(std::max<std::int64_t>(2 * std::int64_t{room}, 64), cap));
    Array1<Vec3i> h2(r);
    Array1<int> m2(r);
    Array1<float> s2(r);
    for (int i = 1; i <= n; ++i) {
      h2(i) = h(i);
      m2(i) = mult(i);
      s2(i) = s(i);
    }
    h = std::move(h2);
    mult = std::move(m2);
    s = std::move(s2);
    room = r;
  }
};

// The unique scan of the sorted generators and of hkl_gen: the triples of
// the box in loop order with smin <= s <= smax, not absent and in the
// asymmetric unit themselves.  With split (Friedel false in the sorted
// generators) the Friedel mate -n follows n when the point group does not
// make them equivalent.  Returns false when w filled up first.
bool unique_scan(const Cell_Type& Cell, const Space_Group_Type& SpG, bool Friedel, float smin, float smax,
                 bool split, Work& w) {
  const Vec3i hi = index_limits(Cell, smax);
  const Vec3i lo = asu_hkl_ranges(SpG, hi);
  for (int h = lo(1); h <= hi(1); ++h)
    for (int k = lo(2); k <= hi(2); ++k)
      for (int l = lo(3); l <= hi(3); ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        const Vec3i t{{h, k, l}};
        const float s = hs_i(t, Cell);
        if (s > smax || s < smin) continue;
        // the asymmetric-unit test is cheaper than the operator loop of the
        // absence test; both only filter, so their order changes nothing
        const Vec3i r = asu_hkl(t, SpG);
        if (r(1) == 0 && r(2) == 0 && r(3) == 0) continue;
        if (r(1) == -h && r(2) == -k && r(3) == -l) continue;
        if (hkl_absenti(t, SpG)) continue;
        if (!w.add(r, hkl_multi(r, SpG, Friedel), s)) return false;
        if (split) {
          const Vec3i m{{-r(1), -r(2), -r(3)}};
          if (!hkl_equivi(r, m, SpG, false) && !w.add(m, hkl_multi(m, SpG, false), s)) return false;
        }
      }
  return true;
}

// Sorted (or generation) order of the work entries.
Array1<int> order_of(const Work& w, std::optional<bool> no_order) {
  Array1<int> ind(std::max(w.n, 0));
  for (int i = 1; i <= w.n; ++i) ind(i) = i;
  if (!(no_order && *no_order) && w.n > 0) sort_r(w.s, w.n, ind);
  return ind;
}

// sin(theta)/lambda limits from the two values and the code.
void limits(float value1, float value2, std::string_view code, float& smin, float& smax) {
  const char c = code.empty() ? ' ' : code[0];
  if (c == 'r' || c == 'R') {
    smin = 1.0f / (2.0f * std::max(value1, value2));
    smax = 1.0f / (2.0f * std::min(value1, value2));
  } else {
    smin = std::min(value1, value2);
    smax = std::max(value1, value2);
  }
}

bool uni_work(const Cell_Type& Cell, const Space_Group_Type& SpG, bool Friedel, float value1, float value2,
              std::string_view code, bool* ok, Work& w) {
  if (ok) *ok = true;
  float smin = 0.0f, smax = 0.0f;
  limits(value1, value2, code, smin, smax);
  const bool complete = unique_scan(Cell, SpG, Friedel, smin, smax, !Friedel, w);
  if (ok && !complete) *ok = false;
  return complete;
}

// A valid loop order (a permutation of 1, 2, 3), else the default (3, 2, 1).
// An index named twice is looped twice and the one not named stays 0; an
// entry outside 1..3 names no index and gives the default order.
Vec3i loop_order(const std::optional<Vec3i>& ord) {
  if (ord) {
    const Vec3i& o = *ord;
    bool good = true;
    for (int i = 1; i <= 3; ++i)
      if (o(i) < 1 || o(i) > 3) good = false;
    if (good) return o;
  }
  return Vec3i{{3, 2, 1}};
}

bool sxtal_scan(const Cell_Type& Cell, const Space_Group_Type& SpG, float smin, float smax,
                const std::optional<Vec3i>& ord, const std::optional<Mat<int, 3, 2>>& hlim, Work& w) {
  const Vec3i m = index_limits(Cell, smax);
  Mat<int, 3, 2> lim{};
  for (int i = 1; i <= 3; ++i) {
    lim(i, 1) = hlim ? (*hlim)(i, 1) : -m(i);
    lim(i, 2) = hlim ? (*hlim)(i, 2) : m(i);
  }
  const Vec3i o = loop_order(ord);
  Vec3i t{};
  for (int a = lim(o(3), 1); a <= lim(o(3), 2); ++a) {
    t(o(3)) = a;
    for (int b = lim(o(2), 1); b <= lim(o(2), 2); ++b) {
      t(o(2)) = b;
      for (int c = lim(o(1), 1); c <= lim(o(1), 2); ++c) {
        t(o(1)) = c;
        if (t(1) == 0 && t(2) == 0 && t(3) == 0) continue;
        const float s = hs_i(t, Cell);
        if (s > smax || s < smin) continue;
        if (hkl_absenti(t, SpG)) continue;
        if (!w.add(t, hkl_multi(t, SpG, false), s)) return false;
      }
    }
  }
  return true;
}

template <class R>
void put(R& rec, const Work& w, int i) {
  rec.h = w.h(i);
  rec.mult = w.mult(i);
  rec.s = w.s(i);
}

}  // namespace

bool hkl_gen(const Cell_Type& Cell, const Space_Group_Type& SpG, bool Friedel, float value1, float value2,
             int& num_ref, Array1<Reflect_Type>& reflex) {
  for (int i = 1; i <= reflex.size(); ++i) reflex(i) = Reflect_Type{};
  num_ref = 0;
  Work w(reflex.size(), unique_estimate(Cell, SpG, Friedel, std::max(value1, value2)));
  const bool complete =
      unique_scan(Cell, SpG, Friedel, std::min(value1, value2), std::max(value1, value2), false, w);
  for (int i = 1; i <= w.n; ++i) put(reflex(i), w, i);
  num_ref = w.n;
  return complete;
}

bool hkl_uni_reflect(const Cell_Type& Cell, const Space_Group_Type& SpG, bool Friedel, float value1, float value2,
                     std::string_view code, int& num_ref, Array1<Reflect_Type>& reflex,
                     std::optional<bool> no_order, bool* ok) {
  for (int i = 1; i <= reflex.size(); ++i) reflex(i) = Reflect_Type{};
  float smin = 0.0f, smax = 0.0f;
  limits(value1, value2, code, smin, smax);
  Work w(reflex.size(), unique_estimate(Cell, SpG, Friedel, smax));
  const bool complete = uni_work(Cell, SpG, Friedel, value1, value2, code, ok, w);
  const Array1<int> ind = order_of(w, no_order);
  for (int i = 1; i <= w.n; ++i) put(reflex(i), w, ind(i));
  num_ref = w.n;
  return complete;
}

bool hkl_uni_reflection(const Cell_Type& Cell, const Space_Group_Type& SpG, bool Friedel, float value1, float value2,
                        std::string_view code, int& num_ref, Array1<Reflection_Type>& reflex,
                        std::optional<bool> no_order, bool* ok) {
  float smin = 0.0f, smax = 0.0f;
  limits(value1, value2, code, smin, smax);
  Work w(reflex.size(), unique_estimate(Cell, SpG, Friedel, smax));
  const bool complete = uni_work(Cell, SpG, Friedel, value1, value2, code, ok, w);
  const Array1<int> ind = order_of(w, no_order);
  for (int i = 1; i <= w.n; ++i) put(reflex(i), w, ind(i));
  num_ref = w.n;
  return complete;
}

bool hkl_uni_refllist(const Cell_Type& Cell, const Space_Group_Type& SpG, bool Friedel, float value1, float value2,
                      std::string_view code, int MaxRef, Reflection_List_Type& reflex,
                      std::optional<bool> no_order, bool* ok) {
  init_reflist(reflex);
  float smin = 0.0f, smax = 0.0f;
  limits(value1, value2, code, smin, smax);
  Work w(MaxRef, unique_estimate(Cell, SpG, Friedel, smax));
  const bool complete = uni_work(Cell, SpG, Friedel, value1, value2, code, ok, w);
  const Array1<int> ind = order_of(w, no_order);
  init_reflist(reflex, w.n);
  for (int i = 1; i <= w.n; ++i) put(reflex.Ref(i), w, ind(i));
  return complete;
}

bool hkl_gen_sxtal_reflection(const Cell_Type& Cell, const Space_Group_Type& SpG, float smin, float smax,
                              int& num_ref, Array1<Reflect_Type>& reflex, std::optional<Vec3i> ord,
                              std::optional<Mat<int, 3, 2>> hlim) {
  for (int i = 1; i <= reflex.size(); ++i) reflex(i) = Reflect_Type{};
  Work w(reflex.size());
  const bool complete = sxtal_scan(Cell, SpG, smin, smax, ord, hlim, w);
  for (int i = 1; i <= w.n; ++i) put(reflex(i), w, i);
  num_ref = w.n;
  return complete;
}

bool hkl_gen_sxtal_list(const Cell_Type& Cell, const Space_Group_Type& SpG, float smin, float smax, int& num_ref,
                        Reflection_List_Type& reflex, std::optional<Vec3i> ord, std::optional<Mat<int, 3, 2>> hlim) {
  init_reflist(reflex);
  // Capacity: the index box of the cell.  Every reflection with s <= smax
  // lies in that box, so only its part inside hlim can be filled: the work
  // storage is sized to that part.
  const Vec3i m = index_limits(Cell, smax);
  std::int64_t box = 1;
  for (int i = 1; i <= 3; ++i) {
    const std::int64_t lo = hlim ? std::max<std::int64_t>((*hlim)(i, 1), -m(i)) : -m(i);
    const std::int64_t hi = hlim ? std::min<std::int64_t>((*hlim)(i, 2), m(i)) : m(i);
    box *= std::max<std::int64_t>(hi - lo + 1, 0);
  }
  Work w(static_cast<int>(std::clamp<std::int64_t>(box, 0, INT_MAX)), sphere_points(Cell, smax) / std::max(1, SpG.Num_Latt) + 64.0);
  const bool complete = sxtal_scan(Cell, SpG, smin, smax, ord, hlim, w);
  init_reflist(reflex, w.n);
  for (int i = 1; i <= w.n; ++i) put(reflex.Ref(i), w, i);
  num_ref = w.n;
  return complete;
}

}  // namespace korv
