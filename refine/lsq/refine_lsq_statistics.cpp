#include "refine_lsq_statistics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "korv_checked_numbers.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_general.h"

namespace refine {

korv::Array1<Pattern_Fit_Statistics_Type> Pattern_Fit_Statistics(Max_Fit_Patterns);

void Clear_Pattern_Fit_Statistics() {
  for (auto& s : Pattern_Fit_Statistics) s = Pattern_Fit_Statistics_Type{};
}

namespace {

// a/b, or 0 when b is 0 (an empty point set).
float quotient(float a, float b) { return b != 0.0f ? a / b : 0.0f; }

// a/b under a square root: 0 when b is not positive.
float ratio(float a, float b) { return b > 0.0f ? a / b : 0.0f; }

bool has_bragg(const Fit_Points& p, int i) {
  const int c = (*p.code)(i);
  return c != 0 && c != p.packing_modulus;
}

// Sums over points: |d|, yobs, ycal, yobs^2/v, d^2/v, yobs - bg,
// (yobs - bg)^2/v, the deviance and 1/ycal terms.
struct Sums {
  double ydif = 0, yobs = 0, ycal = 0, wyobs2 = 0, resid = 0, ynet = 0, wynet2 = 0, h = 0, inv = 0;
  void add(const Sums& u) {
    ydif += u.ydif;
    yobs += u.yobs;
    ycal += u.ycal;
    wyobs2 += u.wyobs2;
    resid += u.resid;
    ynet += u.ynet;
    wynet2 += u.wynet2;
    h += u.h;
    inv += u.inv;
  }
};

// What one point adds to the sums (the sums of that point alone), and its
// weighted residual e for the Durbin-Watson numerators.
struct Point_Terms {
  Sums sums;
  double e;
  bool skip, bragg;
  // Berar and Lelann's terms (taken: the point counts in their sums; run:
  // its residual has the sign of the previous taken one): with run, the
  // additions to E and F, else the E a new run starts from.
  bool taken, run;
  double add_e, add_f;
};

void finish(Fit_Point_Set& s, const Sums& u, double dw_numerator) {
  s.SumYdif = static_cast<float>(u.ydif);
  s.SumYobs = static_cast<float>(u.yobs);
  s.SumYcal = static_cast<float>(u.ycal);
  s.SumwYobsSQ = static_cast<float>(u.wyobs2);
  s.Residual = static_cast<float>(u.resid);
  s.SumYnet = static_cast<float>(u.ynet);
  s.SumwYnetSQ = static_cast<float>(u.wynet2);
  s.Deviance = static_cast<float>(2.0 * u.h);
  s.Deviance_Correction = static_cast<float>(u.inv / 6.0);
  s.DW_Stat = quotient(static_cast<float>(dw_numerator), s.Residual);
  s.Rp = 100.0f * quotient(s.SumYdif, s.SumYobs);
  s.Rp_Conv = 100.0f * quotient(s.SumYdif, s.SumYnet);
  s.Rwp = 100.0f * std::sqrt(ratio(s.Residual, s.SumwYobsSQ));
  s.Rwp_Conv = 100.0f * std::sqrt(ratio(s.Residual, s.SumwYnetSQ));
}

}  // namespace

int Excluded_Point_Index(const Fit_Points& p, float limit) {
  // clamped: a limit far outside the pattern is before its first or after
  // its last point
  if (p.constant_step && p.step != 0.0f)
    return korv::Clamped_Int((limit - p.x_first) / p.step + 1.5f, -1, p.n + 2, -1);
  return korv::locate_r(*p.x, p.n, limit);
}

bool Point_Excluded(const Fit_Points& p, int i) {
  for (int r = 1; r <= p.n_excluded; ++r) {
    const int lo = Excluded_Point_Index(p, (*p.exc_lo)(r));
    const int hi = Excluded_Point_Index(p, (*p.exc_hi)(r));
    if (lo <= i && i <= hi) return true;
  }
  return false;
}

namespace {

// The point ranges of the excluded regions, found once for a pass over the
// points (Point_Excluded finds them at every point).
struct Excluded_Ranges {
  static constexpr int held = 64;
  const Fit_Points& p;
  std::array<int, held> lo{}, hi{};
  explicit Excluded_Ranges(const Fit_Points& pts) : p(pts) {
    for (int r = 1; r <= std::min(p.n_excluded, held); ++r) {
      lo[static_cast<size_t>(r - 1)] = Excluded_Point_Index(p, (*p.exc_lo)(r));
      hi[static_cast<size_t>(r - 1)] = Excluded_Point_Index(p, (*p.exc_hi)(r));
    }
  }
  bool excluded(int i) const {
    if (p.n_excluded > held) return Point_Excluded(p, i);
    for (int r = 0; r < p.n_excluded; ++r)
      if (lo[static_cast<size_t>(r)] <= i && i <= hi[static_cast<size_t>(r)]) return true;
    return false;
  }
};

// The sums of one set of points (all, or those with reflections) in the
// order of the points, with the Durbin-Watson numerator of successive
// weighted residuals and the first and last residual, so that sets of
// successive blocks join.
struct Set_Sums {
  Sums sums;
  double dw = 0, first = 0, last = 0;
  bool any = false;
  void add_point(double e, const Sums& q) {
    if (any) dw += (e - last) * (e - last);
    else first = e;
    any = true;
    last = e;
    sums.add(q);
  }
  void add_block(const Set_Sums& u) {
    if (!u.any) return;
    if (any) dw += (u.first - last) * (u.first - last);
    else first = u.first;
    dw += u.dw;
    any = true;
    last = u.last;
    sums.add(u.sums);
  }
};

struct Block_Sums {
  Set_Sums all, bragg;
};

// Points per block of the sums: the blocks are summed alone (on any thread)
// and then in their order, so that the sums do not depend on how the points
// are split over threads.
constexpr int k_sum_block = 256;

struct Terms_Job {
  const Fit_Points* p;
  const Excluded_Ranges* excluded;
  Point_Terms* terms;
  Block_Sums* blocks;
  bool berar;  // with Berar and Lelann's terms
};

// The residual and variance of the last point before lo that counts in
// Berar and Lelann's sums (points from 2 with a reflection, not excluded):
// 0 and 1 when there is none.
void berar_previous(const Fit_Points& p, const Excluded_Ranges& excluded, int lo, double& d, double& v) {
  d = 0, v = 1;
  for (int i = lo - 1; i >= 2; --i)
    if (has_bragg(p, i) && !excluded.excluded(i)) {
      d = (*p.yobs)(i) - ((*p.bg)(i) + (*p.ybragg)(i));
      v = (*p.var)(i);
      return;
    }
}

// The terms of points lo .. hi (each by itself: any split of the points
// gives the same terms).
void terms_of(const Terms_Job& job, int lo, int hi) {
  const Fit_Points& p = *job.p;
  double d_prev = 0, v_prev = 1;  // of the last point of Berar and Lelann's sums
  if (job.berar) berar_previous(p, *job.excluded, lo, d_prev, v_prev);
  for (int i = lo; i <= hi; ++i) {
    Point_Terms& q = job.terms[i - 1];
    q.taken = false;
    q.skip = job.excluded->excluded(i);
    if (q.skip) continue;
    const double o = (*p.yobs)(i), b = (*p.bg)(i), v = (*p.var)(i);
    const double c = b + (*p.ybragg)(i);
    const double d = o - c;
    q.e = d / std::sqrt(v);
    const bool tiny = std::fabs(c) <= 1.0e-10;
    Sums& t = q.sums;
    t.h = (tiny || std::fabs(o) <= 1.0e-10) ? 0.0 : o * std::log(std::fabs(o / c)) - d;
    t.inv = tiny ? 0.0 : 1.0 / c;
    t.ydif = std::fabs(d);
    t.yobs = o;
    t.ycal = c;
    t.wyobs2 = o * o / v;
    t.resid = d * d / v;
    t.ynet = o - b;
    t.wynet2 = (o - b) * (o - b) / v;
    q.bragg = has_bragg(p, i);
    if (!job.berar || i < 2 || !q.bragg) continue;
    // Their residual in single precision.
    const double dr = (*p.yobs)(i) - ((*p.bg)(i) + (*p.ybragg)(i));
    q.taken = true;
    q.run = d_prev * dr > 0.0;
    if (q.run) {
      const double g = d_prev * d_prev / v_prev;
      const double s = std::sqrt(6.2831855 * (dr * dr / v + g));
      const double a = s / (2.0 + s);
      q.add_e = std::sqrt(g) * a;
      q.add_f = g * (1.0 - a * a);
    } else {
      q.add_e = std::fabs(d_prev) / std::sqrt(v_prev);
    }
    d_prev = dr;
    v_prev = v;
  }
}

// The blocks that begin in points lo .. hi, whole (a block may end past
// hi): their terms, then their sums.
void block_terms(void* ctx, int lo, int hi) {
  const Terms_Job& job = *static_cast<const Terms_Job*>(ctx);
  const int n = job.p->n;
  for (int b = (lo - 1 + k_sum_block - 1) / k_sum_block; b * k_sum_block + 1 <= hi; ++b) {
    const int first = b * k_sum_block + 1, last = std::min(n, first + k_sum_block - 1);
    terms_of(job, first, last);
    Block_Sums& u = job.blocks[b];
    u = Block_Sums{};
    for (int i = first; i <= last; ++i) {
      const Point_Terms& q = job.terms[i - 1];
      if (q.skip) continue;
      u.all.add_point(q.e, q.sums);
      if (q.bragg) u.bragg.add_point(q.e, q.sums);
    }
  }
}

// The correlation factor from the points' terms, summed in their order
// (J.-F. Berar, P. Lelann, J. Appl. Cryst. 24 (1991) 1).
float berar_lelann_from_terms(const Point_Terms* terms, int n, float bragg_residual) {
  double F = 0, E = 0;
  bool in_run = false;
  int taken = 0;
  for (int i = 2; i <= n; ++i) {
    const Point_Terms& q = terms[i - 1];
    if (!q.taken) continue;
    ++taken;
    if (q.run) {
      if (!in_run) {
        F += E * E;
        E = 0;
        in_run = true;
      }
      E += q.add_e;
      F += q.add_f;
    } else {
      F += E * E;
      in_run = false;
      E = q.add_e;
    }
  }
  F += E * E;
  if (taken < 2 || !(bragg_residual > 0.0f)) return 0.0f;
  return static_cast<float>(std::sqrt(F / bragg_residual));
}

}  // namespace

void Accumulate_Pattern_Statistics(int pattern, const Fit_Points& p, int cycle, int pass_code, int ncy,
                                   int listing_unit, int summary_unit) {
  auto& st = Pattern_Fit_Statistics(pattern);
  const Excluded_Ranges excluded(p);
  // The points' terms (the logarithms, roots and quotients) and their sums
  // block by block, then the blocks' sums in their order.
  static thread_local std::vector<Point_Terms> terms;
  static thread_local std::vector<Block_Sums> blocks;
  const int n = std::max(p.n, 0), n_blocks = (n + k_sum_block - 1) / k_sum_block;
  if (terms.size() < static_cast<size_t>(n)) terms.resize(static_cast<size_t>(n));
  if (blocks.size() < static_cast<size_t>(n_blocks)) blocks.resize(static_cast<size_t>(n_blocks));
  const bool last = cycle == ncy || pass_code == 123;
  Terms_Job job{&p, &excluded, terms.data(), blocks.data(), last};
  if (p.split) p.split(n, &job, block_terms);
  else if (n >= 1) block_terms(&job, 1, n);
  Set_Sums all, bragg;
  for (int b = 0; b < n_blocks; ++b) {
    all.add_block(blocks[static_cast<size_t>(b)].all);
    bragg.add_block(blocks[static_cast<size_t>(b)].bragg);
  }
  finish(st.all_points, all.sums, all.dw);
  // The Bragg points' Durbin-Watson statistic keeps the numerator of all
  // the points taken, over the Bragg points' residual.
  finish(st.bragg_points, bragg.sums, all.dw);

  if (last) {
    st.Scor = berar_lelann_from_terms(terms.data(), p.n, st.bragg_points.Residual);
    if (korv::io::unit_connected(summary_unit))
      korv::io::write_fmt(summary_unit, "(a,f7.4)", " => Scor:", st.Scor);
    if (korv::io::unit_connected(listing_unit)) {
      korv::io::write_line(listing_unit, "");
      korv::io::write_line(listing_unit, "");
      korv::io::write_fmt(listing_unit, "(a,f7.4)", "   Standard deviations have to be multiplied by:", st.Scor);
      korv::io::write_line(listing_unit, "   (correlated residuals) See references:");
      korv::io::write_line(listing_unit, "   -J.F.Berar & P.Lelann, J. Appl. Cryst. 24, 1-5 (1991)");
      korv::io::write_line(listing_unit, "   -J.F.Berar, NIST Special Publication 846, 63 (1992)");
      korv::io::write_line(listing_unit, "");
    }
  }
}

float Berar_Lelann_Factor(const Fit_Points& p, float bragg_residual) {
  const Excluded_Ranges excluded(p);
  std::vector<Point_Terms> terms(static_cast<size_t>(std::max(p.n, 0)));
  Terms_Job job{&p, &excluded, terms.data(), nullptr, true};
  if (p.n >= 1) terms_of(job, 1, p.n);
  return berar_lelann_from_terms(terms.data(), p.n, bragg_residual);
}

void Expected_Reliability_Factors(int pattern, int n_refined, int n_patterns) {
  auto& st = Pattern_Fit_Statistics(pattern);
  const float pd = static_cast<float>(n_patterns > 0 ? n_refined / n_patterns : n_refined);
  auto derive = [pd](Fit_Point_Set& s, int n) {
    s.N_Minus_P = std::fabs(static_cast<float>(n) - pd);
    s.Rexp = 100.0f * std::sqrt(ratio(s.N_Minus_P, s.SumwYobsSQ));
    s.Chi2 = s.Rexp > 0.0f ? (s.Rwp / s.Rexp) * (s.Rwp / s.Rexp) : 0.0f;
    s.Dev_Star = quotient(s.Deviance, s.Deviance_Correction + s.N_Minus_P);
    s.DW_Exp = s.N_Minus_P > 0.0f
                   ? 2.0f * (static_cast<float>(n - 1) / s.N_Minus_P - 3.0902f / std::sqrt(static_cast<float>(n + 2)))
                   : 0.0f;
    s.N_Sigma_GoF = (s.Chi2 - 1.0f) * std::sqrt(s.N_Minus_P / 2.0f);
  };
  derive(st.all_points, st.N_Points);
  derive(st.bragg_points, st.N_Bragg_Points);
}

float Conventional_Chi2(Fit_Point_Set& s) {
  s.Rexp_Conv = 100.0f * std::sqrt(ratio(s.N_Minus_P, s.SumwYnetSQ));
  return s.Rexp_Conv > 0.0f ? (s.Rwp_Conv / s.Rexp_Conv) * (s.Rwp_Conv / s.Rexp_Conv) : 0.0f;
}

std::string Non_Finite_Fit_Figure(int pattern) {
  if (pattern < 1 || pattern > Pattern_Fit_Statistics.size()) return {};
  const auto& st = Pattern_Fit_Statistics(pattern);
  for (const Fit_Point_Set* s : {&st.all_points, &st.bragg_points}) {
    const std::pair<const char*, float> figures[] = {
        {"Rp", s->Rp},           {"Rwp", s->Rwp},         {"Rexp", s->Rexp},         {"Chi2", s->Chi2},
        {"Deviance", s->Deviance}, {"Dev*", s->Dev_Star}, {"DW-Stat.", s->DW_Stat},  {"Residual", s->Residual},
        {"Rp (conventional)", s->Rp_Conv}, {"Rwp (conventional)", s->Rwp_Conv}};
    for (const auto& [name, value] : figures)
      if (!std::isfinite(value)) return (s == &st.bragg_points ? std::string("Bragg ") : std::string()) + name;
  }
  return {};
}

}  // namespace refine
