/*
 * Integrates the intensity of one (h, k) row along l and finds the period of that intensity in l.
 * AGLQ16_limited bisects the interval and calls GLQ16 on each panel; GLQ16 gets form factors at
 * its 16 nodes from APPR_F, which interpolates with POLINT, and then evaluates INTENS or INTEN2 at
 * every node. The atom phases and the l-independent matrix of the row must already stand in the
 * shared engine state, since nothing here sets them. That state and the work arrays serve all
 * calls, so two integrals cannot run at the same time. Failures travel up through ok.
 */
#include "layerfault_integration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "korv_io_format.h"
#include "korv_math_general_quadrature.h"
#include "layerfault_intensity.h"

namespace layerfault {

// Holds the verdict of the last L_STEP that ran to its end; one that stops on a zero height leaves
// the earlier value in place.
bool l_periodic = false;

void POLINT(const double* xa, const cplx* ya, int n, double x, cplx& y, cplx& dy, bool& ok) {
  // Entries 1..n are used and entry 0 stays idle, so n may not exceed MAX_LAYERS.
  cplx c[MAX_LAYERS + 1], d[MAX_LAYERS + 1];
  int ns = 1;
  double dif = std::abs(x - xa[0]);
  for (int i = 1; i <= n; ++i) {
    const double dift = std::abs(x - xa[i - 1]);
    if (dift < dif) {
      ns = i;
      dif = dift;
    }
    c[i] = ya[i - 1];
    d[i] = ya[i - 1];
  }
  // Starts from the value at the nearest abscissa and adds one correction per pass. With n = 1 no
  // pass runs: y is ya[0] and dy is 0.
  y = ya[ns - 1];
  dy = cplx(0.0, 0.0);
  --ns;
  for (int m = 1; m <= n - 1; ++m) {
    for (int i = 1; i <= n - m; ++i) {
      const double ho = xa[i - 1] - x, hp = xa[i + m - 1] - x;
      // c[i + 1] still holds the previous pass's value because i runs upward; a downward loop
      // would mix two passes.
      const cplx w = c[i + 1] - d[i];
      const double den = ho - hp;
      if (den == 0.0) {
        engine_line(" ERROR: Zero denominator in POLINT.");
        ok = false;
        return;
      }
      const cplx q = w / den;
      d[i] = hp * q;
      c[i] = ho * q;
    }
    // Keeps the path through the tableau inside its bounds. For n = 3 with the third point
    // nearest, ns is 2 here and the corrections are d[2], then d[1]; with the first point nearest,
    // ns is 0 and c[1] is taken twice.
    if (2 * ns < n - m) {
      dy = c[ns + 1];
    } else {
      dy = d[ns];
      --ns;
    }
    y += dy;
  }
}

namespace {

// Work data of the rule, fixed arrays reused by every call.
struct Glq16_Work {
  double node[16];
  double weight[16];  // on [-1, 1], node order
  korv::Array2<cplx> f = korv::Array2<cplx>(MAX_LAYERS, 16, cplx(0.0, 0.0));
  korv::Array2<cplx> samples = korv::Array2<cplx>(MAX_LAYERS, 3, cplx(0.0, 0.0));
  korv::Array1<cplx> column = korv::Array1<cplx>(MAX_LAYERS, cplx(0.0, 0.0));
  double unit_x[16];
  // Runs once, on the first glq_work call. unit_x and weight stay fixed afterwards, while node is
  // rewritten for each interval.
  Glq16_Work() {
    korv::Array1<double> x, w;
    korv::gauss_legendre(16, x, w);
    for (int m = 1; m <= 16; ++m) {
      unit_x[m - 1] = x(m);
      weight[m - 1] = w(m);
    }
  }
};

Glq16_Work& glq_work() {
  static Glq16_Work w;
  return w;
}

void write_hk_l0_l1(int h, int k, double l0, double l1) {
  engine_line(korv::io::fmt("(a,i4,a,i4,a,g12.5,a,g12.5)", " h = ", h, ", k = ", k, ", l0 = ", l0, ", l1 = ", l1));
}

}  // namespace

void APPR_F(korv::Array2<cplx>& f, int h, int k, const double* l_sample, const double* l_target, int n,
            const int* sample_at, bool& ok) {
  Engine_State& e = engine;
  Glq16_Work& w = glq_work();
  const int nl = e.n_layers;
  // samples has three columns and ya below three entries, so n is at most 3.
  for (int i = 1; i <= n; ++i) {
    LAYER_FORM_FACTORS(w.column, recip_d2(h, k, l_sample[i - 1]), l_sample[i - 1]);
    for (int j = 1; j <= nl; ++j) w.samples(j, i) = w.column(j);
  }
  for (int t = 1; t <= 16; ++t) {
    int hit = 0;
    for (int i = 1; i <= n; ++i)
      if (sample_at[i - 1] == t) hit = i;
    if (hit != 0) {
      for (int j = 1; j <= nl; ++j) f(j, t) = w.samples(j, hit);
      continue;
    }
    for (int j = 1; j <= nl; ++j) {
      cplx ya[3], y, dy;
      for (int i = 1; i <= n; ++i) ya[i - 1] = w.samples(j, i);
      // ok is cleared on failure but never set here, so the caller must pass it in as true.
      bool pok = true;
      POLINT(l_sample, ya, n, l_target[t - 1], y, dy, pok);
      if (!pok) {
        engine_line(" POLINT returned an error to APPR_F.");
        ok = false;
        return;
      }
      f(j, t) = y;
    }
  }
}

double GLQ16(int h, int k, double l0, double l1, bool& ok) {
  Engine_State& e = engine;
  if (l1 < l0) {
    ok = false;
    engine_line(" GLQ16: Illegal integration interval!");
    write_hk_l0_l1(h, k, l0, l1);
    return 0.0;
  }
  if (l1 == l0) {
    ok = true;
    return 0.0;
  }
  Glq16_Work& w = glq_work();
  const double half = 0.5 * (l1 - l0), centre = l0 + half;
  // For [0.2, 1.7] half is 0.75 and centre 0.95; the nodes lie strictly inside the interval.
  for (int m = 0; m < 16; ++m) w.node[m] = centre + half * w.unit_x[m];
  // Indices 0, 7 and 15 must stay in step with the 1-based list {1, 8, 16} below, or APPR_F would
  // copy samples to the wrong nodes.
  const double ls[3] = {w.node[0], w.node[7], w.node[15]};
  // On so narrow a panel POLINT would divide by differences lost in rounding, so one evaluation at
  // the first node serves all 16.
  if (std::abs(ls[0] - ls[1]) < 1e-14 || std::abs(ls[1] - ls[2]) < 1e-14 || std::abs(ls[0] - ls[2]) < 1e-14) {
    LAYER_FORM_FACTORS(w.column, recip_d2(h, k, w.node[0]), w.node[0]);
    for (int t = 1; t <= 16; ++t)
      for (int j = 1; j <= e.n_layers; ++j) w.f(j, t) = w.column(j);
  } else {
    static const int at[3] = {1, 8, 16};
    bool aok = true;
    APPR_F(w.f, h, k, ls, w.node, 3, at, aok);
    if (!aok) {
      engine_line(" GLQ16: ERROR returned from APPR_F");
      write_hk_l0_l1(h, k, l0, l1);
      ok = false;
      return 0.0;
    }
  }
  double sum = 0.0;
  bool all_ok = true;
  for (int t = 1; t <= 16; ++t) {
    for (int j = 1; j <= e.n_layers; ++j) w.column(j) = w.f(j, t);
    bool nok = true;
    const double x = e.recursive_stacking ? INTENS(w.column, h, k, w.node[t - 1], nok)
                                          : INTEN2(w.column, h, k, w.node[t - 1], nok);
    all_ok = all_ok && nok;
    sum += w.weight[t - 1] * x;
  }
  // A failed node adds 0 and the sum goes on, so the returned value counts only when ok is true.
  ok = all_ok;
  return half * sum;
}

double AGLQ16(int h, int k, double l0, double l1, bool& ok) {
  return AGLQ16_limited(h, k, l0, l1, ok, AGLQ16_MAX_PANELS);
}

double AGLQ16_limited(int h, int k, double l0, double l1, bool& ok, int max_panels) {
  constexpr double eps = 0.0005;
  max_panels = std::clamp(max_panels, 1, AGLQ16_MAX_PANELS);
  auto report = [&](double a, double m) {
    engine_line(" GLQ16 returned an error to AGLQ16.");
    engine_line(korv::io::fmt("(a,i3,a,i3,a,g12.5,a,g12.5)", "   at: h = ", h, " k = ", k, " l1 = ", a, " l2 = ", m));
  };
  double S = GLQ16(h, k, l0, l1, ok);
  if (!ok) {
    report(l0, 0.5 * (l0 + l1));
    return 0.0;
  }
  // Triples (right end, left end, estimate) of right halves still to do. At the top of the loop,
  // sum covers [l0, a], the current panel is [a, b], and the stacked panels continue from b to l1
  // with the nearest on top.
  std::array<double, 3 * AGLQ16_MAX_PANELS> stack;
  int depth = 0;
  double a = l0, b = l1, sum = 0.0;
  for (;;) {
    const double m = 0.5 * (a + b);
    const double SL = GLQ16(h, k, a, m, ok);
    if (!ok) {
      report(a, m);
      return 0.0;
    }
    const double SR = GLQ16(h, k, m, b, ok);
    if (!ok) {
      report(a, m);
      return 0.0;
    }
    const double x = SL + SR;
    // The bound is absolute up to |x| = 1 and relative above it: x = 100 allows 0.05. It applies
    // to each panel and does not shrink with the panel's width.
    if (std::abs(x - S) > std::max(eps, eps * std::abs(x))) {
      if (depth == max_panels) {
        engine_line(" Stack overflow in AGLQ16.");
        ok = false;
        return 0.0;
      }
      // From [-0.3, 0.5] this stores [0.1, 0.5] with SR and goes on with [-0.3, 0.1] and SL, so
      // neither half is integrated again as a whole.
      stack[3 * depth] = b;
      stack[3 * depth + 1] = m;
      stack[3 * depth + 2] = SR;
      ++depth;
      b = m;
      S = SL;
    } else {
      sum += x;
      if (depth == 0) return sum;
      --depth;
      b = stack[3 * depth];
      a = stack[3 * depth + 1];
      S = stack[3 * depth + 2];
    }
  }
}

double L_STEP(bool& ok) {
  const Engine_State& e = engine;
  const int n = e.n_layers;
  bool found = false, resonant = true;
  double reference = 0.0;
  auto name = [](int p, int q) { return korv::io::fmt("(a,i2,a,i2,a)", "Rz(", p, ",", q, ")"); };
  // Examines the cycle p(0) -> ... -> p(L-1) -> p(0) while the heights so
  // far are commensurate; false on a height of 0.
  auto cycle = [&](const int* p, int L) {
    if (!resonant) return true;
    double x = 0.0;
    for (int s = 0; s < L; ++s) {
      const int from = p[s], to = p[(s + 1) % L];
      if (!e.can_stack(from, to)) return true;
      x += e.Rz_ij(from, to);
    }
    found = true;
    if (x == 0.0) {
      if (L == 1) {
        engine_line(" L_STEP: Non-physical z-component of stacking vector.");
      } else {
        engine_line(" L_STEP:Non-physical z-components of stacking vectors");
      }
      std::string line = " " + name(p[0], p[1 % L]);
      for (int s = 1; s < L; ++s) line += " + " + name(p[s], p[(s + 1) % L]);
      engine_line(line + " = 0.0");
      return false;
    }
    // 0 can mark "not set yet" because a height of 0 has already returned above.
    if (reference == 0.0) {
      reference = x;  // the first cycle sets the reference
    } else {
      // a whole multiple of the reference (r itself on the right: a height
      // of the other sign never passes)
      const double r = x / reference;
      // r = 1.0005 is off by 0.0005 and passes; r = 1.002 is off by 0.002, more than 0.001002, and
      // ends the search for a period.
      resonant = resonant && std::abs(nint(r) - r) <= 0.001 * r;
    }
    return true;
  };
  // Stops after the shortest length that has a closed path, but tests every path of that length.
  // If none closes within four layers, found stays false and the result is 0.
  for (int L = 1; L <= 4 && L <= n && !found; ++L) {
    if (L == 1) {
      for (int i = 1; i <= n; ++i) {
        const int p[1] = {i};
        // The comma expression clears ok and returns 0.0; a successful run leaves ok as it was
        // passed in.
        if (!cycle(p, 1)) return ok = false, 0.0;
      }
    } else if (L == 2) {
      for (int i = 1; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j) {
          const int p[2] = {i, j};
          if (!cycle(p, 2)) return ok = false, 0.0;
        }
    } else if (L == 3) {
      for (int i = 1; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j)
          for (int k = j + 1; k <= n; ++k) {
            // The smallest index stays first, so rotations of one cycle are not repeated; the two
            // orders are the two directions round it.
            const int p1[3] = {i, j, k}, p2[3] = {i, k, j};
            if (!cycle(p1, 3) || !cycle(p2, 3)) return ok = false, 0.0;
          }
    } else {
      for (int i = 1; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j)
          for (int k = j + 1; k <= n; ++k)
            for (int m = k + 1; m <= n; ++m) {
              // With i fixed in front, the other three layers have 3! = 6 orders, each a different
              // cycle.
              const int orders[6][4] = {{i, j, k, m}, {i, j, m, k}, {i, k, j, m},
                                        {i, k, m, j}, {i, m, j, k}, {i, m, k, j}};
              for (const auto& p : orders)
                if (!cycle(p, 4)) return ok = false, 0.0;
            }
    }
  }
  l_periodic = found && resonant;
  // The period in l is that of the reference height: every height is a
  // whole multiple of it (1 / reference, not 1 / the last height, which
  // for 0.5 c then 1.0 c would give a period of 1 for a pattern that
  // repeats every 2).
  return l_periodic ? 1.0 / reference : 0.0;
}

}  // namespace layerfault
