#include "korv_powderprofiles_finger.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "korv_math_general.h"

namespace korv {

bool Prof_Val_Tables_Set = false;

namespace {

// Peak-shape constants (single precision).
constexpr float c_g = 0.93943727f;     // 2 sqrt(ln 2 / pi)
constexpr float c_x = 1.6651093f;      // 2 sqrt(ln 2)
constexpr float c_g_dt = 5.545178f;    // 8 ln 2
constexpr float c_l = 0.63661975f;     // 2 / pi
constexpr float c_l_dt = 5.092958f;    // 16 / pi
constexpr float half_pi = 1.5707964f;  // pi / 2

// Quadrature tables: orders on offer, start of each order in the half tables.
constexpr int n_orders = 14;
constexpr int order_list[n_orders] = {6, 10, 20, 40, 60, 80, 100, 150, 200, 300, 400, 600, 800, 1000};
constexpr int start_list[n_orders] = {0, 3, 8, 18, 38, 68, 108, 158, 233, 333, 483, 683, 983, 1383};
constexpr int n_half_nodes = 1883;
constexpr int max_order = 1000;

// Nodes are processed in blocks of this many lanes (one vector).
constexpr int lanes = 8;

// The rules of the two pieces of a set-up (see set_up_nodes): full
// Gauss-Legendre rules of these orders on [-1, 1], built once by
// init_prof_val; two pieces of the largest fit the memo's arrays.
constexpr int n_piece_orders = 24;
constexpr int piece_orders[n_piece_orders] = {2,  3,  4,  5,  6,   8,   10,  12,  16,  20,  24,  32,
                                              40, 48, 64, 80, 96, 128, 160, 192, 256, 320, 384, 496};
constexpr int piece_total = [] {
  int t = 0;
  for (int n : piece_orders) t += n;
  return t;
}();
// Each rule is made on the first set-up that needs it (after init_prof_val;
// before, the rules stay zero and so do the values), once for all threads.
double piece_x[piece_total], piece_w[piece_total];
constexpr auto piece_start = [] {
  std::array<int, n_piece_orders> s{};
  int at = 0;
  for (int k = 0; k < n_piece_orders; ++k) {
    s[static_cast<size_t>(k)] = at;
    at += piece_orders[k];
  }
  return s;
}();
std::once_flag piece_made[n_piece_orders];

// Rule kk of the pieces, made when first asked for.
void make_piece_rule(int kk) {
  if (!Prof_Val_Tables_Set) return;
  std::call_once(piece_made[kk], [kk] {
    const int n = piece_orders[kk], at = piece_start[static_cast<size_t>(kk)];
    Array1<double> x, w;
    gauss_legendre(n, x, w);
    for (int j = 1; j <= n; ++j) {
      piece_x[at + j - 1] = x(j);
      piece_w[at + j - 1] = w(j);
    }
  });
}

// Nodes of a piece whose angular span is span degrees for a peak of full
// width gamma: 6 + 8 span/gamma, raised to a tabulated order.  The
// integrand of a piece is smooth in its variable (the square root of the
// offset), so the rule converges exponentially once the pseudo-Voigt's
// width is resolved; on a table of angles from 0.6 to 179.4 degrees, widths
// of 0.01 to 0.3 degrees and S, D up to 0.06 it is within 1e-5 of the
// maximum of the exact convolution wherever span/gamma stays below 60.
int piece_order_index(double span, double gamma) {
  const double want = 6.0 + 8.0 * span / std::max(static_cast<double>(gamma), 1.0e-6);
  for (int k = 0; k < n_piece_orders; ++k)
    if (piece_orders[k] >= want) return k;
  return n_piece_orders - 1;
}

// Below this fraction of the width the asymmetric range shifts the peak
// by less than 1e-5 of its maximum, and the plain pseudo-Voigt stands for it.
constexpr double negligible_extent = 1.0e-5;

Array1<int>& orders() {
  static Array1<int> a = [] {
    Array1<int> t(n_orders);
    for (int k = 1; k <= n_orders; ++k) t(k) = order_list[k - 1];
    return t;
  }();
  return a;
}

Array1<int>& starts() {
  static Array1<int> a = [] {
    Array1<int> t(n_orders);
    for (int k = 1; k <= n_orders; ++k) t(k) = start_list[k - 1];
    return t;
  }();
  return a;
}

// The tabulated halves: no set-up reads them, so they are made only when
// asked for (after init_prof_val; zero before).
Array1<float> half_x(n_half_nodes, 0.0f), half_w(n_half_nodes, 0.0f);
std::once_flag halves_made;

void make_halves() {
  if (!Prof_Val_Tables_Set) return;
  std::call_once(halves_made, [] {
    Array1<double> x, w;
    for (int k = 0; k < n_orders; ++k) {
      const int n = order_list[k], s = start_list[k];
      gauss_legendre(n, x, w);
      for (int j = 1; j <= n / 2; ++j) {
        half_x(s + j) = static_cast<float>(x(n / 2 + j));
        half_w(s + j) = static_cast<float>(w(n / 2 + j));
      }
    }
  });
}

Array1<float>& nodes() {
  make_halves();
  return half_x;
}

Array1<float>& weights() {
  make_halves();
  return half_w;
}

// The asymmetry memo: the key of one peak's set-up, the set-up and its
// expanded quadrature.  Node k (0-based) stands at the angle 2theta0 -
// off[k]; ww[k] is its quadrature weight times the axial-divergence weight,
// ws[k] and wd[k] the weights of the derivatives with respect to S and D.
// The nodes are ordered by offset and padded to whole blocks with zero
// weights.
struct Asym_Memo {
  bool valid = false;
  // Key: everything the set-up depends on.
  float twoth0 = 0.0f, asym1 = 0.0f, asym2 = 0.0f, gamma = 0.0f;
  bool halves = false;
  Axial_Peak m;
  alignas(32) float off[max_order];
  alignas(32) float ww[max_order];
  alignas(32) float ws[max_order];
  alignas(32) float wd[max_order];
};

// The expanded nodes of one set-up, wherever they are kept.
struct Node_View {
  const float* off;
  const float* ww;
  const float* ws;
  const float* wd;
  int nodes, count;
  float cut;  // the Gaussian is taken within cut widths of a node
};

// Overlapping peaks are evaluated point by point, so the set-ups of all the
// peaks that share a point are kept: a cache of 128 sets of 4, the set
// chosen by the bits of the key, the least recently used of the set
// replaced.  The last set-up used is tried first, within the tolerance of
// the key.
constexpr int memo_sets = 128, memo_ways = 4;
Asym_Memo memo_cache[memo_sets * memo_ways];
unsigned memo_stamp[memo_sets * memo_ways] = {};
unsigned memo_clock = 0;
Asym_Memo* memo_last = &memo_cache[0];

// Half-parameters S and D from the asymmetry arguments.
void half_parameters(float asym1, float asym2, bool halves, float& s, float& d) {
  if (halves) {
    s = (asym1 - asym2) / 2.0f;
    d = (asym1 + asym2) / 2.0f;
  } else {
    s = asym1;
    d = asym2;
  }
}

bool both_vanish(float s, float d) { return std::fabs(s) <= 1.0e-6f && std::fabs(d) <= 1.0e-6f; }

// The angular extent of a peak's asymmetric range, in double: the offsets
// 2theta0 - 2phi (degrees) of the inflection and of the end of the range.
struct Axial_Extent {
  double off_infl = 0.0, off_min = 0.0;
  bool min_clamped = false;
};
Axial_Extent axial_extent(float twoth0, float s, float d) {
  Axial_Extent e;
  const double t0 = twoth0, c0 = std::cos(t0 * deg_to_rad);
  const double apb = static_cast<double>(s) + d, amb = static_cast<double>(s) - d;
  // End of the range, cos 2phi_min = cos 2theta0 sqrt(1 + (S + D)^2).
  const double v = c0 * std::sqrt(1.0 + apb * apb);
  e.min_clamped = std::fabs(v) > 1.0;
  const double pmin = !e.min_clamped ? std::acos(v) / deg_to_rad : (v > 0.0 ? 0.0 : 180.0);
  e.off_min = t0 - pmin;
  // Inflection, cos 2phi_infl = cos 2theta0 sqrt(1 + (S - D)^2); none when
  // the heights are equal or one vanishes; beyond the range when |S - D| >
  // |tan 2theta0| (the whole range is then the inner part).
  const bool small_s = std::fabs(s) <= 1.0e-6f, small_d = std::fabs(d) <= 1.0e-6f;
  const bool equal = std::fabs(s - d) <= 1.0e-6f;
  double pinf = t0;
  if (!(small_s || small_d || equal)) {
    const double u = c0 * std::sqrt(1.0 + amb * amb);
    if (std::fabs(u) <= 1.0)
      pinf = std::acos(u) / deg_to_rad;
    else
      pinf = u > 0.0 ? 0.0 : 180.0;
  }
  e.off_infl = t0 - pinf;
  if (std::fabs(e.off_infl) > std::fabs(e.off_min)) e.off_infl = e.off_min;
  // An inner part below 1e-6 of the range (S and D equal to a few parts in
  // a thousand) changes the profile by less than that fraction: the range
  // is taken as one piece, so that the rule does not change as S crosses D.
  if (std::fabs(e.off_infl) < 1.0e-6 * std::fabs(e.off_min)) e.off_infl = 0.0;
  return e;
}

// Orders (indices in piece_orders, -1 for an empty piece) of the inner and
// the outer piece.
void piece_orders_of(const Axial_Extent& e, float gamma, int& inner, int& outer) {
  const double si = std::fabs(e.off_infl), so = std::fabs(e.off_min) - si;
  inner = si > 0.0 ? piece_order_index(si, gamma) : -1;
  outer = so > 0.0 ? piece_order_index(so, gamma) : -1;
}

int piece_nodes(int k) { return k < 0 ? 0 : piece_orders[k]; }

// Axial-divergence set-up of one peak of full width gamma, after Finger,
// Cox and Jephcoat (J. Appl. Cryst. 27 (1994) 892): the weight of the angle
// 2phi is T(h)/(h |cos 2phi|) with the reduced axial height h =
// sqrt(cos^2 2phi / cos^2 2theta0 - 1) and T the overlap of the sample
// half-height S and the slit half-height D: S + D - h for h > |S - D| (from
// 2phi_min to the inflection angle, the outer piece), 2 min(S, D) for
// smaller h (from there to 2theta0, the inner piece).
//
// 1. h vanishes as the square root of the offset 2theta0 - 2phi, so the
//    weight is singular at 2theta0; with the offset u^2 (d offset = 2u du)
//    the integrand of each piece is smooth in u.
// 2. Each piece gets the Gauss-Legendre rule in u of the order its span
//    asks against the width (piece_order_index); T's kink at the
//    inflection is the pieces' common end.
// 3. The nodes are laid out by ascending offset 2theta0 - 2phi.
//
// The nodes go to off, ww, ws and wd, which hold at least the two orders'
// sum rounded up to whole blocks.
void set_up_nodes(Axial_Peak& m, float* off_out, float* ww_out, float* ws_out, float* wd_out, float twoth0,
                  float asym1, float asym2, bool halves, float gamma) {
  m.symmetric = false;
  m.halves = halves;
  float s, d;
  half_parameters(asym1, asym2, halves, s, d);
  m.s = s;
  m.d = d;
  const double apb = static_cast<double>(s) + d;
  const bool equal = std::fabs(s - d) <= 1.0e-6f;
  const bool small_s = std::fabs(s) <= 1.0e-6f, small_d = std::fabs(d) <= 1.0e-6f;
  m.degenerate = !equal && (small_s != small_d);
  m.small_is_s = small_s;
  const Axial_Extent e = axial_extent(twoth0, s, d);
  if (std::fabs(e.off_min) < negligible_extent * gamma) {
    m.symmetric = true;  // the plain pseudo-Voigt, to 1e-5 of its maximum
    return;
  }
  m.min_clamped = e.min_clamped;
  m.twophi_min = static_cast<float>(twoth0 - e.off_min);
  m.twophi_infl = static_cast<float>(twoth0 - e.off_infl);
  const double mn = std::min(s, d);
  const double c0 = std::cos(static_cast<double>(twoth0) * deg_to_rad);
  const double sign = e.off_min >= 0.0 ? 1.0 : -1.0;
  int ki, ko;
  piece_orders_of(e, gamma, ki, ko);
  m.order = piece_nodes(ki) + piece_nodes(ko);

  double sum_w = 0.0, sum_ws = 0.0, sum_wd = 0.0;
  int k = 0;
  auto piece = [&](int kk, double ua, double ub, bool inner) {
    if (kk < 0) return;
    const int n = piece_orders[kk];
    make_piece_rule(kk);
    const double* x = piece_x + piece_start[static_cast<size_t>(kk)];
    const double* w = piece_w + piece_start[static_cast<size_t>(kk)];
    const double mid = 0.5 * (ua + ub), half = 0.5 * (ub - ua);
    for (int j = 0; j < n; ++j) {
      const double u = mid + half * x[j];
      const double off = sign * u * u;  // 2theta0 - 2phi
      const double ang = static_cast<double>(twoth0) - off;
      double cd = cosd_dp(ang);
      if (std::fabs(cd) < 1.0e-15) cd = std::copysign(1.0e-15, cd);
      // cos^2 2phi - cos^2 2theta0 from the offset itself, accurate next to 2theta0
      const double q = 2.0 * std::sin((ang + twoth0) * 0.5 * deg_to_rad) * std::sin(off * 0.5 * deg_to_rad) * (cd + c0);
      const double g = q > 0.0 ? std::fabs(c0) / std::sqrt(q) : 0.0;  // 1/h
      const double acd = std::fabs(cd);
      double wfun;
      if (m.degenerate)
        wfun = g / acd;  // T constant: the limit of a vanishing half-parameter
      else if (inner)
        wfun = 2.0 * mn * g / acd;
      else
        wfun = std::max(apb * g - 1.0, 0.0) / acd;
      const double wq = half * w[j] * 2.0 * u;  // the rule's weight times d offset / du
      const double a = wq * g / acd;
      double as = 0.0, ad = 0.0;
      if (!m.degenerate) {
        if (!inner) {
          as = a;
          ad = a;
        } else if (d > s) {
          as = 2.0 * a;
        } else {
          ad = 2.0 * a;
        }
      }
      off_out[k] = static_cast<float>(off);
      ww_out[k] = static_cast<float>(wq * wfun);
      ws_out[k] = static_cast<float>(as);
      wd_out[k] = static_cast<float>(ad);
      sum_w += wq * wfun;
      sum_ws += as;
      sum_wd += ad;
      ++k;
    }
  };
  const double ui = std::sqrt(std::fabs(e.off_infl)), um = std::sqrt(std::fabs(e.off_min));
  piece(ki, 0.0, ui, true);
  piece(ko, ui, um, false);
  m.nodes = k;
  // Ascending offsets: for a peak above 90 degrees the offsets are negative
  // and fall with u.
  if (sign < 0.0)
    for (int a = 0, b = k - 1; a < b; ++a, --b) {
      std::swap(off_out[a], off_out[b]);
      std::swap(ww_out[a], ww_out[b]);
      std::swap(ws_out[a], ws_out[b]);
      std::swap(wd_out[a], wd_out[b]);
    }
  const int count = (k + lanes - 1) / lanes * lanes;
  const float last = k > 0 ? off_out[k - 1] : 0.0f;
  for (; k < count; ++k) {
    off_out[k] = last;  // keeps the offsets ordered
    ww_out[k] = ws_out[k] = wd_out[k] = 0.0f;
  }
  m.count = count;
  m.sum_w = static_cast<float>(sum_w);
  m.sum_ws = static_cast<float>(sum_ws);
  m.sum_wd = static_cast<float>(sum_wd);
  // The weights' sums are integrals over degrees of 2phi.
  m.weight_rad = m.nodes > 0 ? static_cast<float>(deg_to_rad) : 0.0f;
  const double tt_min = (twoth0 - e.off_min) * deg_to_rad;
  const double cm = std::cos(tt_min), sm = std::fabs(std::sin(tt_min));
  m.edge_factor = sm > 0.0 ? static_cast<float>(c0 * c0 / (cm * cm * sm)) : 0.0f;
}

bool memo_matches(const Asym_Memo& m, float twoth0, float asym1, float asym2, bool halves, float gamma) {
  return m.valid && m.halves == halves && std::fabs(twoth0 - m.twoth0) <= 1.0e-6f &&
         std::fabs(asym1 - m.asym1) <= 1.0e-6f && std::fabs(asym2 - m.asym2) <= 1.0e-6f &&
         std::fabs(gamma - m.gamma) <= 1.0e-6f;
}

int memo_set(float twoth0, float asym1, float asym2, bool halves) {
  std::uint32_t h = std::bit_cast<std::uint32_t>(twoth0) * 0x9E3779B1u;
  h ^= std::bit_cast<std::uint32_t>(asym1) * 0x85EBCA77u;
  h ^= std::bit_cast<std::uint32_t>(asym2) * 0xC2B2AE3Du;
  h ^= halves ? 0x27D4EB2Fu : 0u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return static_cast<int>(h % static_cast<std::uint32_t>(memo_sets));
}

// The set-up of the peak, from the cache or made afresh.
const Asym_Memo& ensure_memo(float twoth0, float asym1, float asym2, bool halves, float gamma) {
  if (memo_matches(*memo_last, twoth0, asym1, asym2, halves, gamma)) return *memo_last;
  const int first = memo_set(twoth0, asym1, asym2, halves) * memo_ways;
  int oldest = first;
  ++memo_clock;
  for (int k = first; k < first + memo_ways; ++k) {
    if (memo_matches(memo_cache[k], twoth0, asym1, asym2, halves, gamma)) {
      memo_stamp[k] = memo_clock;
      return *(memo_last = &memo_cache[k]);
    }
    if (memo_stamp[k] < memo_stamp[oldest]) oldest = k;
  }
  memo_stamp[oldest] = memo_clock;
  Asym_Memo& m = *(memo_last = &memo_cache[oldest]);
  m.valid = true;
  m.twoth0 = twoth0;
  m.asym1 = asym1;
  m.asym2 = asym2;
  m.halves = halves;
  m.gamma = gamma;
  set_up_nodes(m.m, m.off, m.ww, m.ws, m.wd, twoth0, asym1, asym2, halves, gamma);
  return m;
}

// Vectors of the GCC and Clang vector extensions: the node loops work on
// blocks of nodes, one vector per block, with their sums in registers.  The
// helpers are always inlined, so the calling convention of these types (on
// which the compilers warn) never matters.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
#define KORV_INLINE [[gnu::always_inline]] inline

using vf4 = float __attribute__((vector_size(16)));
using vi4 = std::int32_t __attribute__((vector_size(16)));
using vf8 = float __attribute__((vector_size(32)));
using vi8 = std::int32_t __attribute__((vector_size(32)));

template <class V>
struct Lanes;
template <>
struct Lanes<vf4> {
  using I = vi4;
  static constexpr int n = 4;
};
template <>
struct Lanes<vf8> {
  using I = vi8;
  static constexpr int n = 8;
};
static_assert(lanes % Lanes<vf8>::n == 0 && lanes % Lanes<vf4>::n == 0);

template <class V>
KORV_INLINE V load(const float* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class V>
KORV_INLINE float lane_sum(const V& v) {
  float s = 0.0f;
  for (int i = 0; i < Lanes<V>::n; ++i) s += v[i];
  return s;
}

// exp(-b) for b >= 0, to single precision over the whole range the Gaussian
// needs (b up to (6 c_x)^2 = 99.8 at its 6-width cut-off, where exp(-b) is
// subnormal in single precision); 0 for b >= 104, where exp(-b) rounds to 0.
// Range reduction by ln 2 split in two and a degree-6 polynomial on
// |r| <= ln 2 / 2, as in S. L. Moshier's Cephes expf; relative error about
// 1e-7.  The scale 2^n is applied as two halves, both normal numbers, so that
// a subnormal result is rounded once, as by exp itself.
template <class V>
KORV_INLINE V exp_neg(const V& b) {
  using I = typename Lanes<V>::I;
  const I keep = b < 104.0f;
  const V x = -(keep ? b : V{} + 104.0f);
  constexpr float magic = 12582912.0f;  // 1.5 * 2^23: adding it rounds to an integer
  const V shifted = x * 1.44269504f + magic;
  const V n = shifted - magic;
  const V r = (x - n * 0.693359375f) - n * (-2.12194440e-4f);
  V p = V{} + 1.9875691500e-4f;
  p = p * r + 1.3981999507e-3f;
  p = p * r + 8.3334519073e-3f;
  p = p * r + 4.1665795894e-2f;
  p = p * r + 1.6666665459e-1f;
  p = p * r + 5.0000001201e-1f;
  p = p * r * r + r + 1.0f;
  // n in [-150, 0]: 2^n = 2^n1 * 2^n2 with n1 = floor(n / 2), n2 = n - n1.
  const I ni = reinterpret_cast<I>(shifted) - std::bit_cast<std::int32_t>(magic);
  const I n1 = ni >> 1;
  const V scale1 = reinterpret_cast<V>((n1 + 127) << 23);
  const V scale2 = reinterpret_cast<V>((ni - n1 + 127) << 23);
  return reinterpret_cast<V>(reinterpret_cast<I>((p * scale1) * scale2) & keep);
}

// Sums over the expanded nodes of the memo for the profile point whose
// distance from the peak is dx = 2theta - 2theta0: the quadrature weights
// times the Gaussian and the Lorentzian (and their derivatives).  The
// Lorentzian runs over all nodes; the Gaussian only over the blocks of
// nodes within its 6-width cut-off (the nodes are ordered by offset).
struct Node_Sums {
  float g = 0, l = 0;    // sum ww G, sum ww L
  float gt = 0, lt = 0;  // derivatives with respect to the position
  float gg = 0, lg = 0;  // derivatives with respect to the width
  float sg = 0, sl = 0;  // sum ws G, sum ws L
  float dg = 0, dl = 0;  // sum wd G, sum wd L
};

template <class V, bool derivs>
KORV_INLINE void lorentz_sums(const Node_View& m, float dx, float gamma, Node_Sums& r) {
  constexpr int nl = Lanes<V>::n;
  const float g2 = gamma * gamma;
  const float clg = c_l * gamma;
  const float cltg = c_l_dt * gamma;
  V a_l{}, a_lt{}, a_lg{}, a_sl{}, a_dl{};
  for (int b = 0; b < m.count; b += nl) {
    const V ww = load<V>(m.ww + b);
    const V delta = dx + load<V>(m.off + b);
    const V d2 = 4.0f * delta * delta;
    const V iq = 1.0f / (d2 + g2);
    const V lv = clg * iq;
    a_l += ww * lv;
    if constexpr (derivs) {
      const V iq2 = iq * iq;
      a_lt += ww * (cltg * delta * iq2);
      a_lg += ww * (c_l * (d2 - g2) * iq2);
      a_sl += load<V>(m.ws + b) * lv;
      a_dl += load<V>(m.wd + b) * lv;
    }
  }
  r.l += lane_sum(a_l);
  if constexpr (derivs) {
    r.lt += lane_sum(a_lt);
    r.lg += lane_sum(a_lg);
    r.sl += lane_sum(a_sl);
    r.dl += lane_sum(a_dl);
  }
}

template <class V, bool derivs>
KORV_INLINE void gauss_sums(const Node_View& m, float dx, float gamma, Node_Sums& r) {
  using I = typename Lanes<V>::I;
  constexpr int nl = Lanes<V>::n;
  const float cut = m.cut * gamma;
  // Nodes with |dx + off| <= cut, widened to whole blocks (the lanes outside
  // are masked).
  const float* lo = std::lower_bound(m.off, m.off + m.nodes, -cut - dx);
  const float* hi = std::upper_bound(lo, m.off + m.nodes, cut - dx);
  if (lo == hi) return;
  const int b0 = static_cast<int>(lo - m.off) / nl * nl;
  const int b1 = static_cast<int>(hi - m.off);
  const float inv_g = 1.0f / gamma;
  const float cgg = c_g * inv_g;
  const float cx_g = c_x * inv_g;
  const float cgt = c_g_dt * inv_g * inv_g;
  V a_g{}, a_gt{}, a_gg{}, a_sg{}, a_dg{};
  for (int b = b0; b < b1; b += nl) {
    const V ww = load<V>(m.ww + b);
    const V delta = dx + load<V>(m.off + b);
    const V z = cx_g * delta;
    const V bb = z * z;
    const I inside = (delta <= cut) & (delta >= -cut);
    const V gv = reinterpret_cast<V>(reinterpret_cast<I>(cgg * exp_neg(bb)) & inside);
    a_g += ww * gv;
    if constexpr (derivs) {
      a_gt += ww * (cgt * delta * gv);
      a_gg += ww * ((2.0f * bb - 1.0f) * gv * inv_g);
      a_sg += load<V>(m.ws + b) * gv;
      a_dg += load<V>(m.wd + b) * gv;
    }
  }
  r.g += lane_sum(a_g);
  if constexpr (derivs) {
    r.gt += lane_sum(a_gt);
    r.gg += lane_sum(a_gg);
    r.sg += lane_sum(a_sg);
    r.dg += lane_sum(a_dg);
  }
}

template <class V, bool derivs>
KORV_INLINE Node_Sums node_sums_v(const Node_View& m, float dx, float gamma, float eta) {
  // The derivative with respect to eta needs both parts.
  Node_Sums r;
  if (derivs || eta != 0.0f) lorentz_sums<V, derivs>(m, dx, gamma, r);
  if (derivs || eta != 1.0f) gauss_sums<V, derivs>(m, dx, gamma, r);
  return r;
}

// Four lanes for the base instruction set; on x86-64 processors with AVX2
// (checked once) the same loops with eight lanes.
template <bool derivs>
Node_Sums node_sums_base(const Node_View& m, float dx, float gamma, float eta) {
  return node_sums_v<vf4, derivs>(m, dx, gamma, eta);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define KORV_HAVE_AVX2_LOOPS 1
template <bool derivs>
__attribute__((target("avx2"))) Node_Sums node_sums_avx2(const Node_View& m, float dx, float gamma, float eta) {
  return node_sums_v<vf8, derivs>(m, dx, gamma, eta);
}

bool avx2_available() {
  static const bool yes = [] {
    __builtin_cpu_init();  // in case this runs before the runtime's own set-up
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return yes;
}

#endif

bool wide_wanted = true;

// Gaussian cut-off of the caller's set-ups, in widths: beyond 3.2 widths
// exp(-(2 sqrt(ln 2) 3.2)^2) = 5e-13 of the Gaussian's height, far below the
// single-precision rounding of the sums.
constexpr float peak_gauss_cut = 3.2f;
// That of the module's cache, prof_val's own.
constexpr float memo_gauss_cut = 6.0f;

bool use_avx2() {
#ifdef KORV_HAVE_AVX2_LOOPS
  return wide_wanted && avx2_available();
#else
  return false;
#endif
}

template <bool derivs>
Node_Sums node_sums(const Node_View& m, float dx, float gamma, float eta) {
#ifdef KORV_HAVE_AVX2_LOOPS
  if (use_avx2()) return node_sums_avx2<derivs>(m, dx, gamma, eta);
#endif
  return node_sums_base<derivs>(m, dx, gamma, eta);
}


}  // namespace

void gaussian(float x, float x0, float gamma, float& dgdt, float& dgdg, float& gauss) {
  const float delta = x - x0;
  if (std::fabs(delta) / gamma > 6.0f) {
    dgdt = 0.0f;
    dgdg = 0.0f;
    gauss = 0.0f;
    return;
  }
  const float z = c_x * delta / gamma;
  const float b = z * z;
  gauss = c_g * std::exp(-b) / gamma;
  dgdt = c_g_dt * delta * gauss / (gamma * gamma);
  dgdg = (2.0f * b - 1.0f) * gauss / gamma;
}

void lorentzian(float x, float x0, float gamma, float& dldt, float& dldg, float& lorentz) {
  const float delta = x - x0;
  const float d2 = 4.0f * delta * delta;
  const float q = d2 + gamma * gamma;
  lorentz = c_l * gamma / q;
  dldt = c_l_dt * gamma * delta / (q * q);
  dldg = c_l * (d2 - gamma * gamma) / (q * q);
}

void psvoigtian(float x, float x0, float eta, float gamma, float& dprdt, float& dprdg, float& dprde, float& psvoigt) {
  float gt, gg, g, lt, lg, l;
  gaussian(x, x0, gamma, gt, gg, g);
  lorentzian(x, x0, gamma, lt, lg, l);
  psvoigt = (1.0f - eta) * g + eta * l;
  dprdt = (1.0f - eta) * gt + eta * lt;
  dprdg = (1.0f - eta) * gg + eta * lg;
  dprde = l - g;
}

float dfunc_int(float twopsi, float twoth0) {
  if (std::fabs(twopsi - twoth0) < 1.0e-5f) return half_pi;
  const float s = std::sin(twoth0), p = std::sin(twopsi);
  const float s2 = s * s;
  const float a = std::min((p - s2) / std::fabs((p - 1.0f) * s), 1.0f);
  const float b = std::max(-(s2 + p) / std::fabs((p + 1.0f) * s), -1.0f);
  return (std::asin(a) - std::asin(b)) / 2.0f;
}

float extra_int(float twopsi) {
  const float s = std::sin(twopsi);
  return (std::log(std::fabs(1.0f + s)) - std::log(std::fabs(s - 1.0f))) / 4.0f;
}

void prof_val_gauss_legendre(int n, Array1<double>& x, Array1<double>& w) { gauss_legendre(n, x, w); }

void init_prof_val() {
  // The rules themselves are made as set-ups first need them.
  // A set-up made from the empty tables is stale now.
  for (Asym_Memo& m : memo_cache) m.valid = false;
  Prof_Val_Tables_Set = true;
}

namespace {

// The asymmetric value at twoth of the peak at twoth0 from its set-up and
// nodes, with the derivatives of prof_val.
void asymmetric_value(const Axial_Peak& m, const Node_View& nv, float eta, float gamma, float twoth, float twoth0,
                      float& dprdt, float& dprdg, float& dprde, float& dprds, float& dprdd, float& profval) {
  const float sum_w = m.sum_w;
  if (std::fabs(sum_w) <= 1.0e-6f) {
    dprdt = dprdg = dprde = dprds = dprdd = profval = 0.0f;
    return;
  }
  const Node_Sums r = node_sums<true>(nv, twoth - twoth0, gamma, eta);
  const float e1 = 1.0f - eta;
  const float v = (e1 * r.g + eta * r.l) / sum_w;
  profval = v;
  dprdt = (e1 * r.gt + eta * r.lt) / sum_w;
  dprdg = (e1 * r.gg + eta * r.lg) / sum_w;
  dprde = (r.l - r.g) / sum_w;

  float ds = 0.0f, dd = 0.0f;
  if (m.degenerate) {
    // Only the range end 2phi_min moves with the remaining half-parameter
    // M, and V(M) = int u P / int u with u = 1/(h |cos 2phi|) finite there:
    // dV/dM = u |d2phi_min/dM| (P(2phi_min) - V) / int u.  The vanishing
    // one enters at second order.
    if (!m.min_clamped && m.weight_rad > 0.0f) {
      float pt, pg, pe, p_edge;
      psvoigtian(twoth, m.twophi_min, eta, gamma, pt, pg, pe, p_edge);
      const float int_u = sum_w * m.weight_rad;
      const float dm = m.edge_factor * (p_edge - v) / int_u;
      if (m.small_is_s)
        dd = dm;
      else
        ds = dm;
    }
  } else {
    // Derivative of the quadrature ratio itself: the normalisation is
    // differentiated with the same nodes as the profile.
    const float ps = e1 * r.sg + eta * r.sl, pd = e1 * r.dg + eta * r.dl;
    ds = (ps - v * m.sum_ws) / sum_w;
    dd = (pd - v * m.sum_wd) / sum_w;
  }
  if (m.halves) {
    dprds = (ds + dd) / 2.0f;
    dprdd = (dd - ds) / 2.0f;
  } else {
    dprds = ds;
    dprdd = dd;
  }
}

// The half-parameter rule and the symmetric cases of prof_val.
bool symmetric_case(float asym1, float asym2, float twoth0, bool use_asym, bool use_hps, bool& halves) {
  halves = use_hps || asym2 < 1.0e-6f;
  float s, d;
  half_parameters(asym1, asym2, halves, s, d);
  return !use_asym || std::fabs(twoth0 - 90.0f) < 0.4f || both_vanish(s, d);
}

}  // namespace

void prof_val(float eta, float gamma, float asym1, float asym2, float twoth, float twoth0, float& dprdt, float& dprdg,
              float& dprde, float& dprds, float& dprdd, float& profval, bool use_asym, bool use_hps) {
  bool halves = false;
  if (symmetric_case(asym1, asym2, twoth0, use_asym, use_hps, halves)) {
    psvoigtian(twoth, twoth0, eta, gamma, dprdt, dprdg, dprde, profval);
    dprds = 0.0f;
    dprdd = 0.0f;
    return;
  }
  const Asym_Memo& a = ensure_memo(twoth0, asym1, asym2, halves, gamma);
  if (a.m.symmetric) {
    psvoigtian(twoth, twoth0, eta, gamma, dprdt, dprdg, dprde, profval);
    dprds = 0.0f;
    dprdd = 0.0f;
    return;
  }
  const Node_View nv{a.off, a.ww, a.ws, a.wd, a.m.nodes, a.m.count, memo_gauss_cut};
  asymmetric_value(a.m, nv, eta, gamma, twoth, twoth0, dprdt, dprdg, dprde, dprds, dprdd, profval);
}

int axial_peak_nodes(float twoth0, float asym1, float asym2, bool use_asym, bool use_hps, float gamma) {
  bool halves = false;
  if (symmetric_case(asym1, asym2, twoth0, use_asym, use_hps, halves)) return 0;
  float s, d;
  half_parameters(asym1, asym2, halves, s, d);
  // The pieces as set_up_nodes finds them.
  const Axial_Extent e = axial_extent(twoth0, s, d);
  if (std::fabs(e.off_min) < negligible_extent * gamma) return 0;
  int ki, ko;
  piece_orders_of(e, gamma, ki, ko);
  const int order = piece_nodes(ki) + piece_nodes(ko);
  return (order + lanes - 1) / lanes * lanes;
}

void set_up_axial_peak(Axial_Peak& a, Axial_Nodes& pool, int first, float twoth0, float asym1, float asym2,
                       bool use_asym, bool use_hps, float gamma) {
  a = Axial_Peak{};
  a.first = first;
  bool halves = false;
  if (symmetric_case(asym1, asym2, twoth0, use_asym, use_hps, halves)) return;
  const std::size_t need =
      static_cast<std::size_t>(first) +
      static_cast<std::size_t>(axial_peak_nodes(twoth0, asym1, asym2, use_asym, use_hps, gamma));
  if (first < 0 || pool.off.size() < need || pool.ww.size() < need || pool.ws.size() < need || pool.wd.size() < need) {
    // No room: the pool is sized by axial_peak_nodes; a set-up without
    // nodes gives the value 0, as before the tables are filled.
    a.symmetric = false;
    return;
  }
  set_up_nodes(a, pool.off.data() + first, pool.ww.data() + first, pool.ws.data() + first, pool.wd.data() + first,
               twoth0, asym1, asym2, halves, gamma);
  a.first = first;
}

void prof_val_peak(const Axial_Peak& a, const Axial_Nodes& pool, float eta, float gamma, float twoth, float twoth0,
                   float& dprdt, float& dprdg, float& dprde, float& dprds, float& dprdd, float& profval,
                   bool full_tails) {
  if (a.symmetric) {
    psvoigtian(twoth, twoth0, eta, gamma, dprdt, dprdg, dprde, profval);
    dprds = 0.0f;
    dprdd = 0.0f;
    return;
  }
  const std::size_t f = static_cast<std::size_t>(a.first);
  const Node_View nv{pool.off.data() + f, pool.ww.data() + f, pool.ws.data() + f, pool.wd.data() + f,
                     a.nodes, a.count, full_tails ? memo_gauss_cut : peak_gauss_cut};
  asymmetric_value(a, nv, eta, gamma, twoth, twoth0, dprdt, dprdg, dprde, dprds, dprdd, profval);
}

int calc_pseudo_voigt(const Array1<float>& x, Array1<float>& y, float twoth0, float eta, float gamma, float asym1,
                      float asym2) {
  const int n = std::min(x.size(), y.size());
  const bool halves = std::fabs(asym2) < 1.0e-5f || asym2 < 1.0e-6f;
  float s, d;
  half_parameters(asym1, asym2, halves, s, d);
  const bool symmetric =
      std::fabs(asym1) + std::fabs(asym2) < 1.0e-5f || std::fabs(twoth0 - 90.0f) < 0.4f || both_vanish(s, d);
  const int xl = x.lbound(), yl = y.lbound();
  if (symmetric) {
    for (int i = 0; i < n; ++i) {
      float dt, dg, de, p;
      psvoigtian(x(xl + i), twoth0, eta, gamma, dt, dg, de, p);
      y(yl + i) = p;
    }
    return n;
  }
  if (n <= 0) return 0;
  const Asym_Memo& a = ensure_memo(twoth0, asym1, asym2, halves, gamma);
  const Axial_Peak& m = a.m;
  if (m.symmetric) {
    for (int i = 0; i < n; ++i) {
      float dt, dg, de, p;
      psvoigtian(x(xl + i), twoth0, eta, gamma, dt, dg, de, p);
      y(yl + i) = p;
    }
    return n;
  }
  const Node_View nv{a.off, a.ww, a.ws, a.wd, m.nodes, m.count, memo_gauss_cut};
  for (int i = 0; i < n; ++i) {
    if (std::fabs(m.sum_w) <= 1.0e-6f) {
      y(yl + i) = 0.0f;
      continue;
    }
    const Node_Sums r = node_sums<false>(nv, x(xl + i) - twoth0, gamma, eta);
    y(yl + i) = ((1.0f - eta) * r.g + eta * r.l) / m.sum_w;
  }
  return n;
}

const Array1<int>& prof_val_orders() { return orders(); }
const Array1<int>& prof_val_starts() { return starts(); }
const Array1<float>& prof_val_nodes() { return nodes(); }
const Array1<float>& prof_val_weights() { return weights(); }

int prof_val_memo_order() { return memo_last->valid ? memo_last->m.order : 0; }

bool prof_val_wide_loops(bool wanted) {
  wide_wanted = wanted;
  return use_avx2();
}

}  // namespace korv
