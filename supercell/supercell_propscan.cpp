// Incommensurate search: propagation vectors k on a grid whose satellites
// H - k (and H - n k) of the input cell index every observed peak.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "korv_io_format.h"
#include "supercell_search.h"

namespace supercell {

using korv::io::fmt;

namespace {

// |(x, y, z)| in reciprocal-lattice units: the reciprocal metric
// g11 = a*^2, g12 = a* b* cos(gamma*), ... of the input cell.
double length(const Reciprocal& r, double x, double y, double z) {
  // The cross terms are added without a factor 2, so cross_ab, cross_ca and cross_bc must already
  // carry it.
  const double q = x * x * r.as * r.as + y * y * r.bs * r.bs + z * z * r.cs * r.cs + x * y * r.cross_ab +
                   x * z * r.cross_ca + y * z * r.cross_bc;
  // For a vector near zero, rounding can leave q slightly negative; the clamp keeps sqrt from
  // returning NaN, which would fail every comparison in the scan.
  return std::sqrt(std::max(0.0, q));
}

// Tells whether the centring coded by ilat allows the parent (h k l). Negative indices need no
// care, since only a remainder of zero is tested. With ilat 2, (1 0 1) gives 0 and stays, while (1
// 0 0) gives -1 and is dropped. Other codes keep everything.
bool passes_lattice(int ilat, int h, int k, int l) {
  switch (ilat) {
    case 2: return (-h + k + l) % 3 == 0;
    case 3: return (h + k) % 2 == 0 && (k + l) % 2 == 0;
    case 4: return (h + k + l) % 2 == 0;
    case 5: return (h + k) % 2 == 0;
    default: return true;
  }
}

// The points of a grid of n steps per axis, held at 2^62 (beyond the
// counts of the scan).
constexpr long grid_points_held = 4611686018427387904L;
// The product is formed in double because three counts near 2^31 would overflow a long. An axis
// with n = 0 still counts one point, so {4, 0, 0} gives 5.
long grid_points(const int n[3]) {
  const double p = (n[0] + 1.0) * (n[1] + 1.0) * (n[2] + 1.0);
  return p < 4.6e18 ? static_cast<long>(p) : grid_points_held;
}

// The calculated line listed against one observed peak: order is 1 for H - k or n_harmonic for H -
// n k, and q is its length in 1/d.
struct Satellite {
  int parent = 0;  // 0-based
  int order = 1;
  double q = 0.0;
};

// One row of the ranking. The starting r of 30 marks an unfilled row and is also the ceiling for
// entering the list.
struct Entry {
  double k[3] = {0, 0, 0};
  double r = 30.0;
};

}  // namespace

// Generates the parents, fixes the grid, scans it and reports. False means the request was refused
// through stop() before the scan; a completed search returns true even when it found nothing. With
// icond 0 it overwrites in.n_div.
bool propscan(Input& in, Channels& io) {
  const Reciprocal rc = recip(in.cell);
  // Parents: |h| <= (|H - n k| + |n k|) a, with |n k| bounded by the ranges.
  double s_max = 0.0;
  for (double s : in.sobs) s_max = std::max(s_max, s);
  const double recips[3] = {rc.as, rc.bs, rc.cs};
  double k_len = 0.0;
  // The sum of |k_j| times each reciprocal axis is an upper limit for |k| whatever the cell
  // angles, by the triangle inequality.
  for (int j = 0; j < 3; ++j) k_len += std::max(std::fabs(in.k_min[j]), std::fabs(in.k_max[j])) * recips[j];
  k_len *= std::max(1.0, std::fabs(static_cast<double>(in.n_harmonic)));
  // A cell of a tenth of a degree or of a thousand angstroms asks for
  // hundreds of millions of parents (gigabytes): refused before any is made.
  double bound[3];
  double count = 1.0;
  for (int j = 0; j < 3; ++j) {
    // With s_max 0.35, k_len 0.10 and an axis of 5, floor(2.25) + 1 gives 3, so the index runs
    // from -3 to 3.
    bound[j] = std::floor((s_max + k_len) * in.cell[j]) + 1.0;
    count *= 2.0 * bound[j] + 1.0;
  }
  // Written as a negated comparison so that a NaN count is refused too. The bounds are converted
  // to int only after this test.
  if (!(count <= max_parents)) {
    stop(io, fmt("(a,i9,a)", " => Error: the cell and the k-vector ranges ask for more than ", max_parents,
                 " parent reflections ... press <enter> to close"));
    return false;
  }
  int hkl_max[3];
  for (int j = 0; j < 3; ++j) hkl_max[j] = static_cast<int>(bound[j]);
  to_file(io, "");
  to_file(io, fmt("(a,3i3)", " => Calculated H,K,L(MAX) =", hkl_max[0], hkl_max[1], hkl_max[2]));
  // (0 0 0) passes every centring rule, so the list is never empty and the satellites -k and -n k
  // of the origin are included.
  std::vector<std::array<int, 3>> parents;
  for (int h = -hkl_max[0]; h <= hkl_max[0]; ++h)
    for (int k = -hkl_max[1]; k <= hkl_max[1]; ++k)
      for (int l = -hkl_max[2]; l <= hkl_max[2]; ++l)
        if (passes_lattice(in.ilat, h, k, l)) parents.push_back({h, k, l});
  const int nref = static_cast<int>(parents.size());
  to_file(io, fmt("(a,i5)", " => Total number of generated parent reflections: ", nref));

  // Grid.
  int n[3];
  long points = 0;
  if (in.icond == 0) {
    double t = 1000.0;
    // The tightest tolerance of all lines sets the grid step. This t shapes only the grid; peaks
    // are still matched against their own tol_s, even after a new tolerance is typed in.
    for (double x : in.tol_s) t = std::min(t, x);
    for (;;) {
      // A tolerance of 0 (or one too fine for a count) divides a* into
      // endless steps: held at 2^31 - 1, refused below unless its axis is
      // left out.
      for (int j = 0; j < 3; ++j) {
        const double d = recips[j] / t;
        // For a* = 0.2 and t = 0.01 this gives 21 steps. The limit leaves room for the added 1, so
        // 2147483647 arises only from the hold and can serve as its mark below.
        in.n_div[j] = std::fabs(d) < 2147483645.0 ? static_cast<int>(std::lround(d)) + 1 : 2147483647;
      }
      // n is the last index scanned and n_div the divisor. Setting n to 0 pins an axis at k_min,
      // and halving it shortens the scanned range without changing the step: 21 becomes 11, ending
      // at 11/21 of the range.
      for (int j = 0; j < 3; ++j) n[j] = in.n_div[j];
      if (in.iaxe == 1) n[1] = n[2] = 0;
      if (in.iaxe == 2) n[0] = n[2] = 0;
      if (in.iaxe == 3) n[0] = n[1] = 0;
      if (in.ix0 == 1) n[0] = 0;
      if (in.iy0 == 1) n[1] = 0;
      if (in.iz0 == 1) n[2] = 0;
      if (in.ilat == 1)
        for (int& x : n)
          if (x != 0) x = x / 2 + 1;
      points = grid_points(n);
      mess(io, fmt("(a,i10,a,f6.4)", " => The number of points is ", points, " for tolerance ", t));
      mess(io, " => Do you want to chage the tolerance? (y/n): ");
      std::string answer;
      if (!io.read || !io.read(answer)) break;
      // One character, the line's first: " y" is no yes.
      if (answer.empty() || (answer[0] != 'y' && answer[0] != 'Y')) break;
      mess(io, " => New tolerance in (1/Angstroms): ");
      std::vector<double> v;
      if (!io.read(answer)) break;
      // An unreadable or non-positive reply leaves t as it was, and the question comes again.
      if (read_reals(answer, v, 1) && v[0] > 0.0) t = v[0];
    }
    to_file(io, "");
    to_file(io, fmt("(a,i8,a)", " => Brillouin Zone divided in ", in.n_div[0], " steps along a*"));
    to_file(io, fmt("(a,i8,a)", " => Brillouin Zone divided in ", in.n_div[1], " steps along b*"));
    to_file(io, fmt("(a,i8,a)", " => Brillouin Zone divided in ", in.n_div[2], " steps along c*"));
    to_file(io, "");
  } else {
    // A range of no width gets a single point at k_min.
    for (int j = 0; j < 3; ++j) n[j] = in.k_max[j] - in.k_min[j] >= 0.000001 ? in.n_div[j] : 0;
    points = grid_points(n);
  }
  for (int j = 0; j < 3; ++j)
    if (in.icond == 0 && n[j] != 0 && in.n_div[j] == std::numeric_limits<int>::max()) {
      static const char* const axis[] = {"a*", "b*", "c*"};
      stop(io, std::string(" => Error: the tolerance divides ") + axis[j] +
                   " into more than 2147483647 steps ... press <enter> to close");
      return false;
    }
  if (points == grid_points_held) {
    stop(io, fmt("(a,i19,a)", " => Error: a grid of more than ", grid_points_held, " points ... press <enter> to close"));
    return false;
  }
  const std::string total = fmt("(a,i8)", " =>  Total number of points in the grid :", points);
  mess(io, total);
  to_file(io, "");
  to_file(io, total);
  to_file(io, "");
  static const char* const from[] = {"I from", "J from", "K from"};
  static const char* const range[] = {"  for (Kxmin, Kxmax) = (", "  for (Kymin, Kymax) = (",
                                      "  for (Kzmin, Kzmax) = ("};
  for (int j = 0; j < 3; ++j)
    to_file(io, fmt("(5x,a,i5,a,i5,a,2f8.4,a)", from[j], 0, " to", n[j], range[j], in.k_min[j], in.k_max[j], ")"));
  to_file(io, "");

  // Scan.
  const int nsat = in.n_harmonic != 0 ? 2 * nref : nref;
  // The first nref entries hold H - k, the next nref H - n k in the same parent order; s % nref
  // and s >= nref later recover parent and order.
  std::vector<double> q(static_cast<size_t>(nsat));
  std::vector<int> last(static_cast<size_t>(in.nobs));  // the last candidate of each line, listed for the best k
  std::vector<Satellite> best_sats(static_cast<size_t>(in.nobs));
  std::vector<Entry> list(static_cast<size_t>(std::max(in.nsol, 0)));
  double best_r = 30.0;
  double best_k[3] = {0, 0, 0};
  bool have_best = false;
  long visited = 0, evaluated = 0, written = 0;
  // (long indices: a count of 2^31 - 1 ends its loop)
  for (long i = 0; i <= n[0]; ++i)
    for (long j = 0; j <= n[1]; ++j)
      for (long m = 0; m <= n[2]; ++m) {
        // Counted before the ties between axes skip a point, because the total used for the
        // percentage includes skipped points.
        ++visited;
        if ((in.ixy == 1 && i != j) || (in.iyz == 1 && j != m) || (in.ixz == 1 && i != m)) continue;
        const long idx[3] = {i, j, m};
        double k[3];
        for (int c = 0; c < 3; ++c)
          k[c] = in.k_min[c] + (in.k_max[c] - in.k_min[c]) * static_cast<double>(idx[c]) / in.n_div[c];
        for (int p = 0; p < nref; ++p) {
          const auto& h = parents[p];
          q[p] = length(rc, h[0] - k[0], h[1] - k[1], h[2] - k[2]);
          if (in.n_harmonic != 0) {
            const double nh = in.n_harmonic;
            q[nref + p] = length(rc, h[0] - nh * k[0], h[1] - nh * k[1], h[2] - nh * k[2]);
          }
        }
        double r = 0.0;
        bool all = true;
        // Stops at the first peak without a satellite. The -1 then added to r does no harm, as the
        // whole point is dropped.
        for (int o = 0; o < in.nobs && all; ++o) {
          double dev = -1.0;
          for (int s = 0; s < nsat; ++s) {
            // A difference equal to the tolerance is accepted, so a tolerance of 0 still takes
            // exact matches.
            if (std::fabs(q[s] - in.sobs[o]) > in.tol_s[o]) continue;
            const double d = std::fabs(in.sobs[o] - q[s]) / in.sobs[o];
            if (dev < 0.0 || d < dev) dev = d;
            // Overwritten by each match, whereas dev keeps the smallest deviation; the listed
            // satellite need not be the one counted in R.
            last[o] = s;
          }
          if (dev < 0.0) all = false;
          r += dev;
        }
        if (!all) continue;
        // R is a sum over the peaks, not a mean: 0.3507 against an observed 0.3500 adds 0.2 %.
        r *= 100.0;
        ++evaluated;
        mess(io, fmt("(f7.2,a,i5,a,3f7.4,a,f8.4,a,f8.4)", visited * 100.0 / points, "%  S:", evaluated, " k =(", k[0],
                     k[1], k[2], ")  R-F: ", r, "   R-best:", best_r));
        if (r > in.r_admis) continue;
        to_file(io, fmt("(a,i5,a,3f7.4,a,f8.4)", "  Solution: ", evaluated, "   k =(", k[0], k[1], k[2],
                        ")    R-Factor: ", r));
        ++written;
        Entry e;
        std::copy(k, k + 3, e.k);
        e.r = r;
        // A later point with an equal R takes over as best and goes to the top of the list.
        if (r <= best_r) {
          best_r = r;
          std::copy(k, k + 3, best_k);
          have_best = true;
          if (!list.empty()) {
            list.pop_back();
            list.insert(list.begin(), e);
          }
          // Copied now, since last and q are overwritten at the next grid points.
          for (int o = 0; o < in.nobs; ++o) {
            const int s = last[o];
            best_sats[o] = {s % nref, s >= nref ? in.n_harmonic : 1, q[s]};
          }
        } else {
          // Row 0 is the best and stays. With rows 1.2, 2.0, 30 and r = 1.5, the last row goes and
          // 1.5 lands second. An r of 30 or more finds no place.
          for (size_t p = 1; p < list.size(); ++p)
            if (list[p].r > r) {
              list.pop_back();
              list.insert(list.begin() + static_cast<long>(p), e);
              break;
            }
        }
      }

  // Report.
  if (written == 0) {
    both(io, fmt("(a,f8.5)", " => No solution found within the given tolerance: Error <", in.tol));
    return true;
  }
  mess(io, "");
  const std::string head = fmt("(a,i2,a,i2,a)", " => List of the best ", in.nsol, " solutions for ", in.nobs, " satellites");
  const std::string cols = "     Kx        Ky        Kz       R-factor ";
  mess(io, head);
  to_file(io, "");
  to_file(io, head);
  mess(io, cols);
  to_file(io, "");
  to_file(io, cols);
  // Rows never filled print as k = 0 0 0 with R = 30.
  for (const Entry& e : list) both(io, fmt("(3f10.4,f12.4)", e.k[0], e.k[1], e.k[2], e.r));
  // Reached when r_admis lets through solutions above 30 %: they are in the result file, but none
  // became the best.
  if (!have_best) {
    both(io, " => No solution reached an R-factor of 30 %: no list of satellites");
    return true;
  }
  to_file(io, "");
  to_file(io, " => List of satellites (hkl)+(Kx,Ky,Kz) for the best solution:");
  to_file(io, "");
  to_file(io, fmt("(3(5x,a,f6.4))", "       Kx=", best_k[0], "Ky=", best_k[1], "Kz=", best_k[2]));
  to_file(io, "");
  to_file(io, "     H  K  L   n     D*(cal)     D*(obs)    2Th(cal)    2Th(obs)  2Th(obs-cal) ");
  to_file(io, "     ------------------------------------------------------------------------- ");
  for (int o = 0; o < in.nobs; ++o) {
    const Satellite& s = best_sats[o];
    const auto& h = parents[s.parent];
    const double tc = two_theta(in.lambda, s.q);
    to_file(io, fmt("(3x,3i3,i4,5(4x,f8.4))", h[0], h[1], h[2], s.order, s.q, in.sobs[o], tc, in.tth_obs[o],
                    in.tth_obs[o] - tc));
  }
  to_file(io, "");
  to_file(io, fmt("(a,f8.4,a)", " =>  Best R-factor:", best_r, " %  for propagation vector: "));
  to_file(io, fmt("(a,3f8.4,a)", "                                   k  = (", best_k[0], best_k[1], best_k[2], ") "));
  if (in.n_harmonic != 0) {
    const double nh = in.n_harmonic;
    to_file(io, fmt("(a,i2,a,3f8.4,a)", "     and its harmonic of order ", in.n_harmonic, ", kn = (", nh * best_k[0],
                    nh * best_k[1], nh * best_k[2], ") "));
  }
  return true;
}

}  // namespace supercell
