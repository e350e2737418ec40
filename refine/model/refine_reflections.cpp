/*
 * Packs reflection indices into integer codes, keeps a pattern's parallel reflection arrays
 * ordered by position, and computes the intensity correction of a reflection. A sort first works
 * out one order of rows, then applies it to each array in turn, so a row still describes a single
 * reflection afterwards. That order stays in file-level state until the next sort, which lets a
 * caller move a further array of its own in the same way. The correction code shares nothing with
 * the sort except the stored factors, which move with their reflections.
 */
#include "refine_reflections.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "korv_math_general.h"

namespace refine {

// The sign carries the phase group, so phases 1 and 9 give the same magnitude: (1,0,0) with w 1
// packs to 159481984 for phase 1 and to -159481984 for phase 9. With the fields in range the
// largest magnitude is 2^30 + 2^27 - 1, which fits a 32-bit int.
int Pack_Reflection_Code(int h, int k, int l, int w, int phase) {
  const int f = phase <= 8 ? phase : phase - 8;
  const int s = phase <= 8 ? 1 : -1;
  return s * ((l + 128) + 256 * (k + 128) + 65536 * (h + 128) + (1 << 24) * w + (1 << 27) * f);
}

Reflection_Code_Parts Unpack_Reflection_Code(int code) {
  // The division must truncate toward zero: a phase 9 code gives q = -1 and so 8 + 1 = 9, where an
  // arithmetic shift would round down to -2. The other fields are read from the magnitude, since
  // the sign applies to the whole code.
  const int q = code / (1 << 27);
  const int a = std::abs(code);
  Reflection_Code_Parts r;
  r.phase = q < 0 ? 8 - q : q;
  r.l = (a & 255) - 128;
  r.k = ((a >> 8) & 255) - 128;
  r.h = ((a >> 16) & 255) - 128;
  r.w = (a >> 24) & 7;
  return r;
}

int Phase_Block_Start(const Job_Model_Type& job, int p, int ph) {
  int s = 0;
  const auto& pat = job.Patterns(p);
  // A ph one past the last phase is allowed and gives the length of the whole list, which the sort
  // relies on.
  for (int k = 1; k < ph && k <= pat.Phase.size(); ++k) s += pat.Phase(k).Phase_Ref_Count;
  return s;
}

namespace {

// Scratch kept between calls: the sort runs every cycle.
Reflection_Sort_Order last_sort;
// An alias, not a copy: trimming and rebasing it in the sort is what Last_Reflection_Sort and
// Move_As_Last_Sort see. last_sort has to be defined before it.
std::vector<int>& sort_idx = last_sort.order;
std::vector<float> scratch_f;
std::vector<int> scratch_i;
std::vector<char> scratch_b;

template <class T, class S>
void permute(korv::Array2<T>& a, int p, int s0, int m, std::vector<S>& tmp) {
  // Rows s0+1 to s0+m are copied out first because writing in place would overwrite values still
  // to be read. sort_idx must hold m offsets counted from s0, not from the start of the list.
  tmp.resize(static_cast<size_t>(m));
  for (int j = 0; j < m; ++j) tmp[static_cast<size_t>(j)] = static_cast<S>(a(s0 + j + 1, p));
  for (int j = 0; j < m; ++j) a(s0 + j + 1, p) = static_cast<T>(tmp[static_cast<size_t>(sort_idx[static_cast<size_t>(j)])]);
}

}  // namespace

const Reflection_Sort_Order& Last_Reflection_Sort() { return last_sort; }

Reflection_Corrections_Type Reflection_Corrections;

void Size_Reflection_Corrections(int rows, int patterns) {
  Reflection_Corrections_Type& c = Reflection_Corrections;
  rows = std::max(rows, 1);
  patterns = std::max(patterns, 1);
  if (c.Factor.extent(1) >= rows && c.Factor.extent(2) >= patterns) return;
  // Each dimension only grows: with 100 x 1 held, a request for 50 x 2 gives 100 x 2. New cells
  // are 0, the mark for no factor taken.
  const int r = std::max(rows, c.Factor.extent(1)), n = std::max(patterns, c.Factor.extent(2));
  for (korv::Array2<float>* a : {&c.Factor, &c.Sin2, &c.Position}) {
    korv::Array2<float> b(r, n, 0.0f);
    for (int j = 1; j <= a->extent(2); ++j)
      for (int i = 1; i <= a->extent(1); ++i) b(i, j) = (*a)(i, j);
    *a = std::move(b);
  }
}

void Move_As_Last_Sort(korv::Array2<float>& a) {
  const int p = last_sort.pattern, m = static_cast<int>(sort_idx.size());
  // Pattern 0 is the sole mark that nothing moved, as the order may still hold entries of an
  // earlier sort. An array too short for the moved rows is left as it is. A second call on the
  // same array would permute it again.
  if (p < 1 || p > a.extent(2) || last_sort.first + m > a.extent(1)) return;
  permute(a, p, last_sort.first, m, scratch_f);
}

bool Sort_Pattern_Reflections(int p, int n, int sel, Run_Arrays_Type& ra, const Job_Model_Type& job) {
  // Cleared before the first return, so that a sort that ends early cannot leave an older order in
  // force.
  last_sort.pattern = 0;
  const auto& pat = job.Patterns(p);
  int s0 = 0, m = 0, npr = 7;
  if (sel == 1000) {
    m = Phase_Block_Start(job, p, pat.Phase.size() + 1);
  } else {
    const int ph = std::max(sel, 1);
    if (ph > pat.Phase.size()) return false;
    s0 = ph < 2 ? 0 : Phase_Block_Start(job, p, ph);
    m = pat.Phase(ph).Phase_Ref_Count;
    npr = pat.Phase(ph).Npr;
  }
  // The block is cut to n and to the rows REFS has after s0; rows beyond the cut keep their
  // places.
  m = std::min({m, n, ra.REFS.extent(1) - s0});
  if (m < 2) return false;
  // A stable sort gives the order of the odd-even transposition sort, which
  // exchanges neighbours only on a strictly smaller key; NaN keys go last.
  auto key = [&](int j) { return ra.REFS(s0 + j + 1, 2, p); };
  // A plain < is no strict weak ordering once NaN is present, and stable_sort requires one. Here 1
  // comes before NaN, NaN does not come before 1, and two NaN are equal.
  auto before = [](float ka, float kb) {
    if (std::isnan(kb)) return !std::isnan(ka);
    return ka < kb;
  };
  // In order already (the usual case after the first cycle): nothing moves.
  bool in_order = true;
  for (int j = 1; j < m && in_order; ++j) in_order = !before(key(j), key(j - 1));
  if (in_order) return false;
  sort_idx.resize(static_cast<size_t>(m));
  std::iota(sort_idx.begin(), sort_idx.end(), 0);
  std::stable_sort(sort_idx.begin(), sort_idx.end(), [&](int a, int b) { return before(key(a), key(b)); });
  // Only the rows between the first and the last that move are moved (a
  // cycle's shifts swap a few neighbours).
  int lo = 0, hi = m - 1;
  while (lo < m && sort_idx[static_cast<size_t>(lo)] == lo) ++lo;
  if (lo == m) return false;
  while (sort_idx[static_cast<size_t>(hi)] == hi) --hi;
  // Keys 1, 3, 2, 4 give the order 0, 2, 1, 3, with lo = 1 and hi = 2. The trimmed order 2, 1
  // becomes 1, 0 after subtracting lo, and s0 moves up by one. The tail is erased first because
  // erasing the head would shift the position hi refers to.
  sort_idx.erase(sort_idx.begin() + hi + 1, sort_idx.end());
  sort_idx.erase(sort_idx.begin(), sort_idx.begin() + lo);
  for (int& j : sort_idx) j -= lo;
  s0 += lo;
  m = hi - lo + 1;
  last_sort.pattern = p;
  last_sort.first = s0;

  permute(ra.IREFS, p, s0, m, scratch_i);
  scratch_f.resize(static_cast<size_t>(m));
  // Column 2 is the key itself, so the order must be final before this loop; key() gives different
  // values afterwards.
  for (int e = 1; e <= 6; ++e) {
    for (int j = 0; j < m; ++j) scratch_f[static_cast<size_t>(j)] = ra.REFS(s0 + j + 1, e, p);
    for (int j = 0; j < m; ++j) ra.REFS(s0 + j + 1, e, p) = scratch_f[static_cast<size_t>(sort_idx[static_cast<size_t>(j)])];
  }
  permute(ra.MLT, p, s0, m, scratch_i);
  permute(ra.IHKL, p, s0, m, scratch_i);
  permute(ra.ICOD, p, s0, m, scratch_i);
  for (auto* a : {&ra.GAM, &ra.FF, &ra.CORR, &ra.ASFA, &ra.BSFA}) permute(*a, p, s0, m, scratch_f);
  // the user shift coefficient read with a reflection goes with it
  if (ra.Shift_Coef.extent(1) >= s0 + m && ra.Shift_Coef.extent(2) >= p) permute(ra.Shift_Coef, p, s0, m, scratch_f);
  // The corrections belong to the global run arrays alone; sorting another set, such as a test's
  // own, must not disturb them.
  if (&ra == &Run_Arrays) {
    Reflection_Corrections_Type& c = Reflection_Corrections;
    if (p <= c.Factor.extent(2) && s0 + m <= c.Factor.extent(1))
      for (auto* a : {&c.Factor, &c.Sin2, &c.Position}) permute(*a, p, s0, m, scratch_f);
  }
  if (npr > 6) {
    permute(ra.HALFL, p, s0, m, scratch_f);
    permute(ra.HALFG, p, s0, m, scratch_f);
    permute(ra.SPEC_REF, p, s0, m, scratch_b);
  }
  // This condition and the next exclude each other through Uni, so CCI and GGI are not permuted
  // twice.
  if (pat.Res != 0 && pat.Uni != 1) {
    for (auto* a : {&ra.CCI, &ra.GGI, &ra.SL_I, &ra.DL_I}) permute(*a, p, s0, m, scratch_f);
  }
  if (pat.Res == 5 && pat.Uni == 1) {
    for (auto* a : {&ra.CCI, &ra.GGI, &ra.ALFI, &ra.BETI}) permute(*a, p, s0, m, scratch_f);
  }
  return true;
}

namespace {

constexpr double deg = 0.017453292519943295;
double sind(double a) { return std::sin(a * deg); }

// The user correction at t: linear in the table (fewer than two points, or
// an interval of zero width, give the factor of the nearest point, or 1),
// or the polynomial c1 + c2 t + ...
double user_correction(const Refine_Pattern_Type& pat, double t) {
  // The clamp keeps a count larger than the table from reading past its end.
  const int n = std::clamp(pat.Cor_Count, 0, pat.Cor_Val.size());
  if (pat.Cor_Type == 2) {
    if (n < 1) return 1.0;
    double v = pat.Cor_Val(1), tp = 1.0;
    for (int i = 2; i <= n; ++i) {
      tp *= t;
      v += pat.Cor_Val(i) * tp;
    }
    return v;
  }
  if (pat.Cor != 1) return 1.0;
  if (n < 1) return 1.0;
  if (n < 2) return pat.Cor_Val(1);
  // bisection: j with x(j) <= t < x(j+1), clamped to the first and last intervals
  int lo = 1, hi = n;
  // Ends with hi = lo + 1, so lo + 1 is a valid point below. Cor_Pos must be ascending.
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    if (t >= pat.Cor_Pos(mid)) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  const double x1 = pat.Cor_Pos(lo), x2 = pat.Cor_Pos(lo + 1);
  const double y1 = pat.Cor_Val(lo), y2 = pat.Cor_Val(lo + 1);
  if (!(std::fabs(x2 - x1) > 0.0)) return y1;
  // Outside the table the end interval is extended, not held constant: points (10, 1.0) and (20,
  // 1.2) give 1.4 at t = 30.
  return y1 + (t - x1) / (x2 - x1) * (y2 - y1);
}

}  // namespace

double Cylinder_Transmission(double muR, double two_theta) {
  constexpr int n = 32;
  static korv::Array1<double> z, wz;
  // The nodes and weights are static and computed on the first call only.
  if (z.size() != n) korv::gauss_legendre(n, z, wz);
  const double t2 = two_theta * 0.017453292519943295;
  const double ox = std::cos(t2), oy = std::sin(t2);
  double sum = 0.0;
  for (int i = 1; i <= n; ++i) {
    // y = sin(alpha): the chord of half-length h = cos(alpha), dy = h dalpha
    const double alpha = 0.5 * M_PI * z(i), y = std::sin(alpha), h = std::cos(alpha);
    double chord = 0.0;
    for (int j = 1; j <= n; ++j) {
      const double x = h * z(j);
      const double in = x + h;  // from the entry point (-h, y) along +x
      const double b = x * ox + y * oy, c = x * x + y * y - 1.0;
      // The positive root of s^2 + 2bs + c = 0, the distance to the unit circle along the
      // diffracted beam. From the centre b = 0 and c = -1, so in and out are both 1. The max
      // absorbs rounding at the rim.
      const double out = -b + std::sqrt(std::max(b * b - c, 0.0));
      chord += wz(j) * std::exp(-muR * (in + out));
    }
    // One h comes from dy and the other from dx = h dz. With muR 0 the chord sums to 2 and the
    // weighted h^2 to 1, so the result is 1 after the final half.
    sum += wz(i) * h * h * chord;
  }
  return sum * 0.5;  // (pi/2) / pi
}

void Reflection_Correction_Factor(int ph, int p, float x, float sin_t, float cos_t, float t, float& f, int w,
                                  const Job_Model_Type& job) {
  const auto& pat = job.Patterns(p);
  if (pat.Uni == 2) {
    f = x * x;
    return;
  }
  if (pat.Uni == 1) {
    f = static_cast<float>(0.5 * pat.TwoThetaBank * std::pow(static_cast<double>(x), 4) * user_correction(pat, t));
    return;
  }
  // B is cos^2(2theta), from 1 - 2 sin^2(theta): at theta 30, u = 0.25 and B = 0.25.
  const double s = sin_t, c = cos_t, u = s * s, a = std::sqrt(std::max(s, 0.0)), B = (1 - 2 * u) * (1 - 2 * u);
  const bool xray = pat.Job == 0 || pat.Job == 2;
  const int ilo = pat.Ilo;
  double L0 = 1.0;
  if (xray && (ilo == 0 || ilo == 3 || ilo == -1) && pat.Sent0 > 0.0f) {
    const double s0 = sind(pat.Sent0 / 2.0);
    // Below half of Sent0 the factor falls in proportion to sin(theta): with Sent0 60, s0 is 0.5
    // and s = 0.25 gives 0.5.
    if (s0 >= s && s0 > 0.0) L0 = s / s0;
  }
  // 1/o, o = 1 + sin(PSD)/sin(t - PSD), as sin(t - PSD)/(sin(t - PSD) +
  // sin(PSD)): 0 where t meets PSD
  double inv_o = 1.0;
  if (ilo == 1) {
    const double d = sind(t - pat.PSD), den = d + sind(pat.PSD);
    if (std::fabs(den) > 1.0e-12) inv_o = d / den;
  }
  const double mu = w == 2 ? pat.muR(2) : pat.muR(1);
  double A = 1.0;
  if (mu >= 1.0e-6) {
    if (ilo == 0 || ilo == 3 || ilo == -2) {
      if (pat.Iabscor == 2) {
        A = std::exp(-(1.7133 - 0.0368 * u) * mu + (0.0927 + 0.375 * u) * mu * mu);
      } else if (pat.Iabscor == 4) {
        // The two fits nearly meet at muR 3. There T is 1 and A0 cancels, leaving 0.01434 at s =
        // 0, against about 0.0142 from the lower fit.
        if (mu < 3.0) {
          const double B1 = 0.109561 * a - 26.0456 + (25.99978 - 0.01911 * std::sqrt(a)) * std::exp(-0.024514 * s);
          const double Q = ((0.871081 * s + 1.219077) * a - 0.39499 - 0.2327 * u) * s - 0.02489 - 1.31268 * u +
                           (0.003045 - 0.03305 * u + 0.018167 * s) * mu;
          A = std::exp(-mu * (mu * (Q * mu + B1) + 1.697653));
        } else {
          const double P1 = std::pow(1 + 0.41051 * s, 148.4202), P2 = std::pow(1 + 11.53544 * s, 1.555039),
                       P3 = std::pow(1 + 23.12967 * s, 1.686715);
          const double T = std::pow(
              (mu - 3) * ((0.013869 - 0.01249 * s) * std::exp(3.27094 * s) + (13.77317 * s + 0.337894) / P2) + 1,
              1.163198 - 0.13576 * a + 1.933433 / P3);
          const double A0 = 4.4365e-4 - 0.004259 / P1;
          A = A0 + ((((0.1002088 - 0.0336778 * s) * s - 0.0877629) * s + 0.11075504) * s + 0.01433902 - A0) / T;
        }
        // Near 2theta 0 with a large muR the fits leave 0..1 (below 0 from
        // muR 5 at 2theta 2): the transmission itself there.
        if (!(A >= 0.0 && A <= 1.0)) A = Cylinder_Transmission(mu, 2.0 * std::atan2(s, c) * 57.29577951308232);
      }
    } else if (ilo == 2) {
      A = std::exp(-mu / c) / c;
    } else if (ilo == 4) {
      const double pp = sind(pat.PSD), r = sind(t + pat.PSD);
      // At r = p the general form is 0/0, so its limit is used close by.
      if (std::fabs(r - pp) < 1.0e-7 * std::max(1.0, std::fabs(r))) {
        A = mu / pp * std::exp(-mu / pp);  // the limit r -> p
      } else {
        A = (std::exp(-mu / r) - std::exp(-mu / pp)) / (1 - pp / r);
      }
    }
  }
  if (xray && (ilo == 5 || ilo == 6) && s > 0.0) {
    // Phases numbered below ph act as layers crossed on the way in and out: a Layer_Tau of 0.1 at
    // s = 0.5 gives exp(-0.4), about 0.67.
    for (int q = 1; q < ph && q <= pat.Phase.size(); ++q) A *= std::exp(-2.0 * pat.Phase(q).Layer_Tau / s);
    const double tau = ph <= pat.Phase.size() ? pat.Phase(ph).Layer_Tau : 0.0;
    if (tau > 1.0e-5) A *= 0.5 * (1 - std::exp(-2 * tau / s)) / tau;
  }
  // The Lorentz part, 1/(2 sin^2(theta) cos(theta)), is about 2.31 at theta 30. Except for Ilo -1
  // it needs a nonzero sin_t and cos_t.
  double F = ilo == -1 ? A : A / (2 * u * c);
  if (ilo == 1) F *= inv_o;
  if ((pat.Job == 0) || (pat.Job == 2 && ilo != -1)) {
    if (pat.Ins == 4) {
      F *= 1 - pat.Rpolarz + pat.Rpolarz * B;
    } else if (ilo == 0 || ilo == 1 || ilo == 6) {
      F *= L0 * (1 + pat.Cthm * B);
    } else if (ilo == 2 || ilo == 4) {
      const double sc = std::sqrt(std::max(pat.Cthm, 0.0f));
      // Both terms are scaled to be 1 at B = 1, so Rpolarz shifts weight between them without
      // changing the value at 2theta 0.
      F *= L0 * (pat.Rpolarz * (1 + pat.Cthm * B) / (1 + pat.Cthm) + (1 - pat.Rpolarz) * (1 + sc * B) / (1 + sc));
    } else if (ilo == 3 || ilo == -2) {
      F *= 1 - pat.Rpolarz + pat.Rpolarz * B;
    }
  }
  if (ilo == 6) {
    // A flat sample under a beam at alpha: the factor tends to 1 as alpha
    // goes to 0 and as theta meets alpha, where the terms are 0/0.
    const double al = pat.Sent0 / 2.0, ta = std::tan(al * deg), sa = sind(al);
    const double den1 = u - ta * ta * c * c, s1 = sind(al + t / 2), s2 = sind(t / 2 - al);
    if (std::fabs(sa) > 1.0e-7 && std::fabs(den1) > 1.0e-12 && std::fabs(s1) > 1.0e-12 && std::fabs(s2) > 1.0e-12) {
      F *= (2 * s * ta / den1) / ((1 / s1 + 1 / s2) * sa);
    }
  }
  F *= user_correction(pat, t);
  f = static_cast<float>(F);
}

}  // namespace refine
