// Commensurate search: supercells ia a x ib b x ic c of a basic cell whose
// reflections index every observed peak.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "korv_arrays.h"
#include "korv_io_format.h"
#include "korv_math_general_splines.h"
#include "korv_random.h"
#include "supercell_search.h"

namespace supercell {

using korv::io::fmt;

namespace {

constexpr double deg = std::numbers::pi / 180.0;

// One supercell that indexes every observation. The cell kept here is the basic cell of its trial,
// not the supercell; it must be a copy because cell_setup overwrites in.cell at the next trial.
struct Solution {
  int ia = 0, ib = 0, ic = 0;
  double r = 0.0;
  int nref = 0;
  double inverse = 0.0;  // 0.01 R NRef = 1 / F.O.M.
  std::array<double, 6> cell{};
};

// row counts accepted solutions from 1 and can run past the size of the table, so it is no index
// into it.
struct Best {
  int row = 0;
  Solution solution;
  std::vector<Reflection> closest;  // per observation
};

// An index bound floor(x) + 1 that an int holds: none for no number, at
// most a million (a cell that long has its 50000 reflections long before).
int index_bound(double x) {
  // A NaN would pass through clamp, and its cast to int is undefined, so it is caught first; the
  // -1 leaves the index loops of genh empty. Otherwise 5.3 gives 6.
  if (std::isnan(x)) return -1;
  return static_cast<int>(std::clamp(x, -1.0e6, 1.0e6)) + 1;
}

// F.O.M. = 1 / inverse in Fw.d: a figure too wide for its field (a
// near-perfect fit) fills it with asterisks, as does R = 0.
std::string fom_text(double inverse, int w, int d) {
  if (inverse <= 0.0) return std::string(static_cast<size_t>(w), '*');
  return fmt("(f" + std::to_string(w) + "." + std::to_string(d) + ")", 1.0 / inverse);
}

void observed_and_calculated(const Input& in, const Best& b, Channels& io) {
  both(io, " => The observed and calculated values are:");
  both(io, "");
  both(io, "   h   k   l   2theta(obs) 2theta(cal)    Sobs        Scal        Diff");
  for (int i = 0; i < in.nobs; ++i) {
    const Reflection& r = b.closest[i];
    both(io, fmt("(3i4,2(2x,f10.4),3(2x,f10.5))", r.h, r.k, r.l, in.tth_obs[i], two_theta(in.lambda, r.s), in.sobs[i],
                 r.s, in.sobs[i] - r.s));
  }
}

void ranking(const Input& in, const std::vector<Solution>& table, int nsol, bool by_fom, Channels& io) {
  const int n = static_cast<int>(table.size());
  korv::Array1<float> key(n);
  korv::Array1<int> order(n);
  // Both keys are better when smaller: sorting the inverse upwards puts the highest F.O.M. first,
  // and R = 0 needs no division.
  for (int i = 1; i <= n; ++i) key(i) = static_cast<float>(by_fom ? table[i - 1].inverse : table[i - 1].r);
  korv::sort_r(key, n, order);
  to_file(io, "");
  to_file(io, by_fom ? " => ORDERING by F.O.M." : " => ORDERING by R_factor");
  to_file(io, "");
  to_file(io, fmt("(a,i3,a)", " => The best ", nsol, " solutions are:"));
  to_file(io, "");
  const bool cells = in.ntrials >= 2;
  to_file(io, std::string("   N    Cell indices       R_factor   No.of Reflections   F.O.M.") +
                  (cells ? "      Basic Cell" : ""));
  for (int j = 1; j <= nsol; ++j) {
    const Solution& s = table[order(j) - 1];
    std::string line = fmt("(i4,a,3i5,a,f8.4,5x,i10)", j, " (", s.ia, s.ib, s.ic, " )    ", s.r, s.nref) +
                       fom_text(s.inverse, 14, 3);
    if (cells)
      line += fmt("(6f10.4)", s.cell[0], s.cell[1], s.cell[2], s.cell[3], s.cell[4], s.cell[5]);
    to_file(io, line);
  }
}

}  // namespace

// Bragg's law with s = 1/d: lambda = 2 and s = 0.5 give sin(theta) = 0.5, so 60 degrees. The cap
// at 1 keeps asin from returning NaN for an s beyond the reach of the wavelength.
double two_theta(double lambda, double s) { return 2.0 * std::asin(std::min(1.0, lambda * s / 2.0)) / deg; }

Reciprocal recip(const std::array<double, 6>& cell) {
  const double a = cell[0], b = cell[1], c = cell[2];
  const double ca = std::cos(cell[3] * deg), cb = std::cos(cell[4] * deg), cg = std::cos(cell[5] * deg);
  const double sa = std::sin(cell[3] * deg), sb = std::sin(cell[4] * deg), sg = std::sin(cell[5] * deg);
  // The fabs keeps the root real when rounding, or angles that close no cell, make the radicand
  // negative.
  const double v = a * b * c * std::sqrt(std::fabs(1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg));
  Reciprocal r;
  r.as = b * c * sa / v;
  r.bs = c * a * sb / v;
  r.cs = a * b * sg / v;
  double cas = (cb * cg - ca) / (sb * sg), cbs = (ca * cg - cb) / (sa * sg), cgs = (ca * cb - cg) / (sa * sb);
  r.sin_as = std::sqrt(std::fabs(1.0 - cas * cas));
  r.sin_bs = std::sqrt(std::fabs(1.0 - cbs * cbs));
  r.sin_gs = std::sqrt(std::fabs(1.0 - cgs * cgs));
  cas = std::clamp(cas, -1.0, 1.0), cbs = std::clamp(cbs, -1.0, 1.0), cgs = std::clamp(cgs, -1.0, 1.0);
  // The factor 2 of the mixed terms is stored here, so qval adds K L cross_bc and the other two
  // without doubling them.
  r.cross_bc = 2.0 * r.bs * r.cs * cas;
  r.cross_ca = 2.0 * r.cs * r.as * cbs;
  r.cross_ab = 2.0 * r.as * r.bs * cgs;
  return r;
}

double qval(const Reciprocal& r, int h, int k, int l) {
  // In double: the indices of a wide search square beyond an int.
  const double H = h, K = k, L = l;
  const double q = H * H * r.as * r.as + K * K * r.bs * r.bs + L * L * r.cs * r.cs + K * L * r.cross_bc +
                   L * H * r.cross_ca + H * K * r.cross_ab;
  return std::sqrt(std::max(0.0, q));
}

void genh(const std::array<double, 6>& cell, int ind, double smax, std::vector<Reflection>& out, bool& cut) {
  // |h| = |H . a| <= |H| a: the index bound of any cell, oblique or not.
  const Reciprocal r = recip(cell);
  const int hmax = index_bound(smax * cell[0]);
  const int kmax = index_bound(smax * cell[1]);
  const int lmax = index_bound(smax * cell[2]);
  // ind 3 starts both k and l at 0, ind 2 only k; other values scan both signs. The cell's angles
  // must give the dropped signs the same s, or reflections are missed.
  const int kmin = ind == 2 || ind == 3 ? 0 : -kmax;
  const int lmin = ind == 3 ? 0 : -lmax;
  out.clear();
  cut = false;
  for (int h = 0; h <= hmax; ++h)
    for (int k = kmin; k <= kmax; ++k)
      for (int l = lmin; l <= lmax; ++l) {
        // (h k l) and (-h -k -l) have the same s, so the plane h = 0 needs only one half: (0 -1 2)
        // stays, (0 1 -2) and (0 0 0) go.
        if (h == 0 && !(l > 0 || (l == 0 && k > 0))) continue;
        // Tested before s is known: cut says that index triples were left untried, not that one of
        // them would have fitted.
        if (static_cast<int>(out.size()) >= max_reflections) {
          cut = true;
          return;
        }
        const double s = qval(r, h, k, l);
        if (s <= smax) out.push_back({h, k, l, s});
      }
}

void cell_setup(Input& in) {
  if (in.ntrials <= 1) return;
  auto draw = [&in](int j) {
    in.cell[j] = in.cell_min[j] + korv::random_uniform() * (in.cell_max[j] - in.cell_min[j]);
  };
  std::array<double, 6>& c = in.cell;
  switch (in.csystem) {
    case 2:
      draw(0), draw(1), draw(2), draw(4);
      c[3] = c[5] = 90.0;
      break;
    case 3:
      draw(0), draw(1), draw(2);
      c[3] = c[4] = c[5] = 90.0;
      break;
    case 4:
      draw(0), draw(2);
      // The draws come first, so that the tied edges and angles copy the new values and not those
      // of the trial before.
      c[1] = c[0];
      c[3] = c[4] = c[5] = 90.0;
      break;
    case 5:
      draw(0), draw(3);
      c[1] = c[2] = c[0];
      c[4] = c[5] = c[3];
      break;
    case 6:
      draw(0), draw(2);
      c[1] = c[0];
      c[3] = c[4] = 90.0;
      c[5] = 120.0;
      break;
    case 7:
      draw(0);
      c[1] = c[2] = c[0];
      c[3] = c[4] = c[5] = 90.0;
      break;
    default:
      for (int j = 0; j < 6; ++j) draw(j);
  }
}

// Tries each multiple of each trial cell, keeps those that index every observation, and reports
// the best by R and by F.O.M. before the two ranked lists. With several trials in.cell is left at
// the last one drawn. False means that nothing was ranked.
bool superlattice(Input& in, Channels& io) {
  std::vector<Solution> table;
  Best best_r, best_f;
  double min_r = 9999999.0, min_inverse = 9999999.0;
  std::vector<Reflection> refl;
  std::vector<Reflection> closest(static_cast<size_t>(std::max(in.nobs, 0)));
  bool full = false;
  int rows = 0;
  // (long counters: a limit of 2^31 - 1 ends its loop)
  for (long trial = 1; trial <= in.ntrials; ++trial) {
    cell_setup(in);
    for (long la = 1; la <= in.ia_max; ++la)
      for (long lb = 1; lb <= in.ib_max; ++lb)
        for (long lc = 1; lc <= in.ic_max; ++lc) {
          const int ia = static_cast<int>(la), ib = static_cast<int>(lb), ic = static_cast<int>(lc);
          // Only the edges are multiplied: the supercell's axes stay parallel to the basic ones,
          // so the angles carry over.
          const std::array<double, 6> super{ia * in.cell[0], ib * in.cell[1], ic * in.cell[2],
                                            in.cell[3], in.cell[4], in.cell[5]};
          bool cut = false;
          genh(super, in.ind, in.smax, refl, cut);
          // The closest reflection within tolerance of each observation.
          double r = 0.0;
          bool indexed = true;
          for (int i = 0; i < in.nobs && indexed; ++i) {
            double dev = -1.0;
            for (const Reflection& x : refl) {
              if (std::fabs(x.s - in.sobs[i]) > in.tol_s[i]) continue;
              // The deviation is relative: 0.2 observed against 0.201 adds 0.005 to r, which is a
              // sum over the observations, not a mean.
              const double d = std::fabs(in.sobs[i] - x.s) / in.sobs[i];
              if (dev < 0.0 || d < dev) dev = d, closest[i] = x;
            }
            if (!(dev >= 0.0)) indexed = false;  // none within tolerance, or no number
            r += dev;
          }
          // A rejected cell may have overwritten part of closest. That does no harm, because the
          // two bests hold copies and an accepted cell fills every entry anew.
          if (!indexed) continue;
          const int nref = static_cast<int>(refl.size());
          // r = 0.02 with 50 reflections gives 0.01, a F.O.M. of 100. Doubling ia keeps the old
          // reflections, as 2h, and adds new ones while the list is not cut, so R alone favours
          // big cells; the factor nref weighs against that.
          const Solution found{ia, ib, ic, r, nref, 0.01 * r * nref, in.cell};
          if (rows < std::numeric_limits<int>::max()) ++rows;
          // Past the limit rows are dropped, but the counting and the two bests go on, so a best
          // solution may be absent from the rankings.
          if (table.size() < max_table_rows) {
            table.push_back(found);
          } else if (!full) {
            both(io, fmt("(a,i8,a)", " => Warning! the table of solutions is full at ", static_cast<int>(max_table_rows),
                         " cells: the rankings hold the first of them"));
            full = true;
          }
          const int row = rows;
          // Strict, so the first of equal solutions wins; ic runs fastest, then ib, then ia, then
          // the trial.
          if (r < min_r) {
            min_r = r;
            best_r = {row, found, closest};
            both(io, fmt("(a,i5,a,3i3,a,f12.4)", " => SOLUTION No:", row, " (", ia, ib, ic, " )  R_factor:", r));
          }
          if (found.inverse < min_inverse) {
            min_inverse = found.inverse;
            best_f = {row, found, closest};
            both(io, fmt("(a,i5,a,3i3,a)", " => SOLUTION No:", row, " (", ia, ib, ic, " )  F.O.M.:") +
                         fom_text(found.inverse, 14, 4));
          }
        }
  }
  if (table.empty()) {
    both(io, " => There is no SOLUTION!");
  } else {
    const Solution& sr = best_r.solution;
    const Solution& sf = best_f.solution;
    auto cell_line = [&io](const Solution& s) {
      to_file(io, fmt("(a,6f10.4)", " => The basic cell is:", s.cell[0], s.cell[1], s.cell[2], s.cell[3], s.cell[4],
                      s.cell[5]));
    };
    to_file(io, "");
    mess(io, "");
    both(io, fmt("(a,f8.4)", " => Best solution for  R_factor (This may be unreliable for big cells) = ", sr.r));
    cell_line(sr);
    both(io, fmt("(a,i2,a,i2,a,i2,a,a)", " => The best cell is:", sr.ia, "a x", sr.ib, "b x", sr.ic, "c",
                 "   (F.O.M. = ") + fom_text(sr.inverse, 8, 1) + " )");
    observed_and_calculated(in, best_r, io);
    to_file(io, "");
    mess(io, "");
    both(io, " => Best solution for  F.O.M (Preferred criterion) = " + fom_text(sf.inverse, 8, 1));
    cell_line(sf);
    both(io, fmt("(a,i2,a,i2,a,i2,a,a,f8.4,a)", " => The best cell is:", sf.ia, "a x", sf.ib, "b x", sf.ic, "c",
                 "  (R_factor = ", sf.r, " )"));
    observed_and_calculated(in, best_f, io);
  }
  // This is 0 for an empty table, but also when in.nsol is 0, even though best solutions were then
  // printed above.
  const int nsol = std::min(in.nsol, static_cast<int>(table.size()));
  if (nsol == 0) {
    stop(io, " => No solution ... press <enter> to close");
    return false;
  }
  ranking(in, table, nsol, false, io);
  ranking(in, table, nsol, true, io);
  return true;
}

}  // namespace supercell
