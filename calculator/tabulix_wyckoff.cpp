#include "tabulix_wyckoff.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "korv_io_units.h"
#include "korv_symmetry_tables.h"
#include "korv_text.h"
#include "tabulix_console.h"

namespace tabulix {

namespace io = korv::io;

namespace {

using korv::Vec3f;
using korv::Vec3i;

constexpr int wyckoff_unit = 14;

// ---------------------------------------------------------------------------
// Special positions from the fixed spaces of the operators.
//
// Site-symmetry groups and Wyckoff positions as in International Tables A
// (5th ed. 2005), section 8.3.2: a point's site-symmetry group S is the set of
// operators (R, t + n) that fix it; the points whose site groups are
// conjugate in G form one Wyckoff position, of multiplicity |G:T|/|S| in the
// conventional cell.  The steps:
//   1. the fixed space {x : (R - I) x = -(t + n)} of every operator and
//      lattice shift n that meets the unit cell;
//   2. the points where two such spaces meet: a point that no single
//      operator fixes alone (its site group holds rotations and mirrors
//      only) is where the axes or planes of two of them cross;
//   3. for each space F from 1 and 2, modulo the lattice: its pointwise
//      stabiliser S(F), whose fixed space is F;
//   4. F and g F (g in G) are one Wyckoff position; the classes are the
//      positions, of multiplicity |G:T| / |S(F)|.
// Exact rational arithmetic throughout: the translations of the tabulated
// settings are multiples of 1/24.
namespace derive {

using i64 = std::int64_t;

i64 gcd(i64 a, i64 b) { return std::gcd(a < 0 ? -a : a, b < 0 ? -b : b); }

struct Q {
  i64 n = 0, d = 1;
};

Q make(i64 n, i64 d = 1) {
  if (d < 0) {
    n = -n;
    d = -d;
  }
  const i64 g = gcd(n, d);
  return g > 1 ? Q{n / g, d / g} : Q{n, d};
}
Q operator+(Q a, Q b) { return make(a.n * b.d + b.n * a.d, a.d * b.d); }
Q operator-(Q a, Q b) { return make(a.n * b.d - b.n * a.d, a.d * b.d); }
Q operator*(Q a, Q b) { return make(a.n * b.n, a.d * b.d); }
Q operator/(Q a, Q b) { return make(a.n * b.d, a.d * b.n); }
Q operator-(Q a) { return Q{-a.n, a.d}; }
bool zero(Q a) { return a.n == 0; }
bool integral(Q a) { return a.n % a.d == 0; }
// Into [0, 1).
Q frac(Q a) {
  i64 r = a.n % a.d;
  if (r < 0) r += a.d;
  return Q{r, a.d};
}
double value(Q a) { return double(a.n) / double(a.d); }

Q from_float(float v) {
  for (i64 den : {1, 2, 3, 4, 6, 8, 12, 24, 48}) {
    const double k = std::round(double(v) * double(den));
    if (std::fabs(double(v) * double(den) - k) < 2e-3) return make(i64(k), den);
  }
  return make(i64(std::llround(double(v) * 48.0)), 48);
}

using IV = std::array<i64, 3>;
using QV = std::array<Q, 3>;

// An affine subspace p + span(dir), with the rows of ann a basis (Hermite
// form) of the integer vectors normal to it.  Modulo the lattice, the
// subspace is fixed by ann and the values ann.p mod 1, since a basis of a
// primitive sublattice maps Z^3 onto Z^k.
struct Space {
  int dim = 0;
  QV p{};
  std::array<IV, 2> dir{};
  int nann = 0;
  std::array<IV, 3> ann{};
};

IV primitive(IV v) {
  const i64 g = gcd(gcd(v[0], v[1]), v[2]);
  if (g > 1)
    for (auto& e : v) e /= g;
  return v;
}

IV cross(const IV& a, const IV& b) {
  return IV{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

i64 dot(const IV& a, const IV& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Q dot(const IV& a, const QV& b) { return make(a[0]) * b[0] + make(a[1]) * b[1] + make(a[2]) * b[2]; }

// Hermite normal form of the lattice spanned by rows r[0..m-1]: echelon
// rows, positive pivots, entries above a pivot reduced modulo it.
int hermite(std::array<IV, 3>& r, int m) {
  int rank = 0;
  for (int c = 0; c < 3 && rank < m; ++c) {
    for (int i = rank + 1; i < m; ++i)
      while (r[i][c] != 0) {  // Euclid between rows rank and i
        const i64 q = r[rank][c] / r[i][c];
        for (int k = 0; k < 3; ++k) r[rank][k] -= q * r[i][k];
        std::swap(r[rank], r[i]);
      }
    if (r[rank][c] == 0) continue;
    if (r[rank][c] < 0)
      for (auto& e : r[rank]) e = -e;
    for (int i = 0; i < rank; ++i) {
      i64 q = r[i][c] / r[rank][c];
      if (r[i][c] - q * r[rank][c] < 0) --q;
      for (int k = 0; k < 3; ++k) r[i][k] -= q * r[rank][k];
    }
    ++rank;
  }
  for (int i = rank; i < 3; ++i) r[i] = IV{};
  return rank;
}

void set_normals(Space& s) {
  std::array<IV, 3> r{};
  int m = 0;
  if (s.dim == 0) {
    r = {IV{1, 0, 0}, IV{0, 1, 0}, IV{0, 0, 1}};
    m = 3;
  } else if (s.dim == 1) {
    for (int i = 0; i < 3; ++i) {
      IV e{};
      e[i] = 1;
      r[i] = cross(s.dir[0], e);
    }
    m = 3;
  } else if (s.dim == 2) {
    r[0] = primitive(cross(s.dir[0], s.dir[1]));
    m = 1;
  }
  s.nann = hermite(r, m);
  s.ann = r;
}

// Solution set of A x = b (m rows), by Gauss-Jordan elimination.
bool solve(std::array<QV, 6> a, std::array<Q, 6> b, int m, Space& out) {
  int piv[3] = {-1, -1, -1};
  int row = 0;
  for (int c = 0; c < 3 && row < m; ++c) {
    int r = row;
    while (r < m && zero(a[r][c])) ++r;
    if (r == m) continue;
    std::swap(a[r], a[row]);
    std::swap(b[r], b[row]);
    const Q inv = make(1) / a[row][c];
    for (auto& e : a[row]) e = e * inv;
    b[row] = b[row] * inv;
    for (int i = 0; i < m; ++i)
      if (i != row && !zero(a[i][c])) {
        const Q f = a[i][c];
        for (int k = 0; k < 3; ++k) a[i][k] = a[i][k] - f * a[row][k];
        b[i] = b[i] - f * b[row];
      }
    piv[row++] = c;
  }
  for (int i = row; i < m; ++i)
    if (!zero(b[i])) return false;
  out = Space{};
  for (int i = 0; i < row; ++i) out.p[size_t(piv[i])] = b[i];
  bool pivot[3] = {false, false, false};
  for (int i = 0; i < row; ++i) pivot[piv[i]] = true;
  out.dim = 0;
  for (int f = 0; f < 3; ++f) {
    if (pivot[f]) continue;
    QV v{};
    v[size_t(f)] = make(1);
    for (int i = 0; i < row; ++i) v[size_t(piv[i])] = -a[i][f];
    i64 l = 1;
    for (const Q& e : v) l = l / gcd(l, e.d) * e.d;
    IV iv{};
    for (int k = 0; k < 3; ++k) iv[k] = v[k].n * (l / v[k].d);
    out.dir[size_t(out.dim++)] = primitive(iv);
  }
  set_normals(out);
  return true;
}

// Key of a subspace modulo the lattice.
using Key = std::vector<i64>;
Key key_of(const Space& s) {
  Key k;
  k.reserve(16);
  k.push_back(s.dim);
  for (int i = 0; i < s.nann; ++i) {
    for (i64 e : s.ann[i]) k.push_back(e);
    const Q v = frac(dot(s.ann[i], s.p));
    k.push_back(v.n);
    k.push_back(v.d);
  }
  return k;
}

struct Op {
  std::array<IV, 3> r{};  // rows
  QV t{};
};

IV apply_rot(const Op& g, const IV& v) { return IV{dot(g.r[0], v), dot(g.r[1], v), dot(g.r[2], v)}; }

Space image(const Op& g, const Space& s) {
  Space o = s;
  for (int i = 0; i < 3; ++i) o.p[i] = dot(g.r[i], s.p) + g.t[i];
  for (int k = 0; k < s.dim; ++k) o.dir[k] = apply_rot(g, s.dir[k]);
  set_normals(o);
  return o;
}

// g fixes every point of s.
bool fixes(const Op& g, const Space& s) {
  for (int k = 0; k < s.dim; ++k)
    if (apply_rot(g, s.dir[k]) != s.dir[k]) return false;
  for (int i = 0; i < 3; ++i)
    if (!integral(dot(g.r[i], s.p) + g.t[i] - s.p[i])) return false;
  return true;
}

// Point group of a site from the kinds of its rotations (det, trace):
// counts of 2, 3, 4, 6, -1, m, -3, -4, -6 name the 32 classes.
std::string point_group(const std::vector<const Op*>& site) {
  int c[9] = {};
  for (const Op* g : site) {
    const i64 tr = g->r[0][0] + g->r[1][1] + g->r[2][2];
    const i64 det = dot(g->r[0], cross(g->r[1], g->r[2]));
    static constexpr int proper[] = {0, 1, 2, 3};     // trace -1..2: 2, 3, 4, 6
    static constexpr int improper[] = {4, 8, 7, 6, 5};  // trace -3..1: -1, -6, -4, -3, m
    if (det > 0 && tr >= -1 && tr <= 2) ++c[proper[tr + 1]];
    if (det < 0 && tr >= -3 && tr <= 1) ++c[improper[tr + 3]];
  }
  struct Class {
    int c[9];
    const char* name;
  };
  static constexpr Class classes[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0, 0}, "1"},     {{0, 0, 0, 0, 1, 0, 0, 0, 0}, "-1"},
      {{1, 0, 0, 0, 0, 0, 0, 0, 0}, "2"},     {{0, 0, 0, 0, 0, 1, 0, 0, 0}, "m"},
      {{1, 0, 0, 0, 1, 1, 0, 0, 0}, "2/m"},   {{3, 0, 0, 0, 0, 0, 0, 0, 0}, "222"},
      {{1, 0, 0, 0, 0, 2, 0, 0, 0}, "mm2"},   {{3, 0, 0, 0, 1, 3, 0, 0, 0}, "mmm"},
      {{1, 0, 2, 0, 0, 0, 0, 0, 0}, "4"},     {{1, 0, 0, 0, 0, 0, 0, 2, 0}, "-4"},
      {{1, 0, 2, 0, 1, 1, 0, 2, 0}, "4/m"},   {{5, 0, 2, 0, 0, 0, 0, 0, 0}, "422"},
      {{1, 0, 2, 0, 0, 4, 0, 0, 0}, "4mm"},   {{3, 0, 0, 0, 0, 2, 0, 2, 0}, "-42m"},
      {{5, 0, 2, 0, 1, 5, 0, 2, 0}, "4/mmm"}, {{0, 2, 0, 0, 0, 0, 0, 0, 0}, "3"},
      {{0, 2, 0, 0, 1, 0, 2, 0, 0}, "-3"},    {{3, 2, 0, 0, 0, 0, 0, 0, 0}, "32"},
      {{0, 2, 0, 0, 0, 3, 0, 0, 0}, "3m"},    {{3, 2, 0, 0, 1, 3, 2, 0, 0}, "-3m"},
      {{1, 2, 0, 2, 0, 0, 0, 0, 0}, "6"},     {{0, 2, 0, 0, 0, 1, 0, 0, 2}, "-6"},
      {{1, 2, 0, 2, 1, 1, 2, 0, 2}, "6/m"},   {{7, 2, 0, 2, 0, 0, 0, 0, 0}, "622"},
      {{1, 2, 0, 2, 0, 6, 0, 0, 0}, "6mm"},   {{3, 2, 0, 0, 0, 4, 0, 0, 2}, "-6m2"},
      {{7, 2, 0, 2, 1, 7, 2, 0, 2}, "6/mmm"}, {{3, 8, 0, 0, 0, 0, 0, 0, 0}, "23"},
      {{3, 8, 0, 0, 1, 3, 8, 0, 0}, "m-3"},   {{9, 8, 6, 0, 0, 0, 0, 0, 0}, "432"},
      {{3, 8, 0, 0, 0, 6, 0, 6, 0}, "-43m"},  {{9, 8, 6, 0, 1, 9, 8, 6, 0}, "m-3m"}};
  for (const Class& k : classes)
    if (std::equal(std::begin(k.c), std::end(k.c), std::begin(c))) return k.name;
  return "?";
}

// Position text of a subspace: each free coordinate a parameter named after
// it ("x,x,z", "x,2x,1/4", "0,y,-y+1/2"); weight, if given, is the sum of
// its constants.
std::string position_text(const Space& s, double* weight = nullptr) {
  std::array<IV, 3> m{};  // coordinate i = sum_j m[i][j] u_j + c_i
  QV c = s.p;
  if (s.dim == 1) {
    IV d = s.dir[0];
    int j = 0;
    while (j < 3 && d[j] * d[j] != 1) ++j;
    if (j == 3) j = d[0] != 0 ? 0 : (d[1] != 0 ? 1 : 2);
    if (d[j] < 0)
      for (auto& e : d) e = -e;
    const Q shift = c[j] / make(d[j]);
    for (int i = 0; i < 3; ++i) {
      c[i] = c[i] - shift * make(d[i]);
      m[i][j] = d[i] / (d[j] == 0 ? 1 : d[j]);
    }
  } else if (s.dim == 2) {
    const IV& w = s.ann[0];
    int k = 2;
    while (k >= 0 && w[k] * w[k] != 1) --k;
    if (k < 0) k = 2;
    const Q wc = dot(w, s.p);
    for (int i = 0; i < 3; ++i) {
      if (i == k) continue;
      m[i][i] = 1;
      c[i] = make(0);
      m[k][i] = -w[i] * w[k];
    }
    c[k] = wc * make(w[k]);
  }
  static constexpr char letters[] = {'x', 'y', 'z'};
  std::string text;
  if (weight) *weight = 0;
  for (int i = 0; i < 3; ++i) {
    if (weight) *weight += value(frac(c[i]));
    std::string t;
    for (int j = 0; j < 3; ++j) {
      const i64 k = m[i][j];
      if (k == 0) continue;
      if (k > 0 && !t.empty()) t += '+';
      if (k == -1) t += '-';
      else if (k != 1) t += std::to_string(k);
      t += letters[j];
    }
    const Q f = frac(c[i]);
    if (!zero(f) || t.empty()) {
      if (!t.empty()) t += '+';
      t += std::to_string(f.n);
      if (f.d != 1) t += "/" + std::to_string(f.d);
    }
    if (i > 0) text += ',';
    text += t;
  }
  return text;
}

// The subspace a position text describes: constants and the columns of its
// matrix.
Space space_of_text(std::string_view text) {
  korv::Mat3i a{};
  Vec3f t{};
  const bool flag = korv::Symm_Error_Flag;
  const std::string message = korv::Symm_Error_Message;
  korv::read_xsym(text, 1, a, &t, false);
  korv::Symm_Error_Flag = flag;
  korv::Symm_Error_Message = message;
  Space s;
  for (int i = 0; i < 3; ++i) s.p[i] = from_float(t(i + 1));
  for (int j = 1; j <= 3; ++j) {
    const IV col{a(1, j), a(2, j), a(3, j)};
    if (col == IV{}) continue;
    bool independent = true;
    if (s.dim == 1 && cross(s.dir[0], col) == IV{}) independent = false;
    if (independent && s.dim < 2) s.dir[size_t(s.dim++)] = primitive(col);
  }
  set_normals(s);
  return s;
}

struct Position {
  Space rep;
  int order = 0;  // of the site-symmetry group
  std::string site;
  std::set<Key> members;  // every image g F modulo the lattice
};

std::vector<Op> operators(const korv::Space_Group_Type& g) {
  std::vector<Op> ops;
  for (int k = 1; k <= g.Multiplicity; ++k) {
    Op o;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) o.r[i][j] = g.SymOp(k).Rotation(i + 1, j + 1);
      o.t[i] = frac(from_float(g.SymOp(k).Translation(i + 1)));
    }
    ops.push_back(o);
  }
  return ops;
}

std::vector<Position> special_positions(const korv::Space_Group_Type& grp) {
  const std::vector<Op> ops = operators(grp);
  // Step 1: fixed spaces meeting the closed unit cell.  For x in [0,1]^3
  // row i of (R - I) x lies in [neg_i, pos_i], which bounds n_i.
  std::vector<Space> fixed;
  std::set<Key> exact;
  for (const Op& g : ops) {
    std::array<IV, 3> w = g.r;
    for (int i = 0; i < 3; ++i) w[i][i] -= 1;
    if (w[0] == IV{} && w[1] == IV{} && w[2] == IV{}) continue;
    int lo[3], hi[3];
    for (int i = 0; i < 3; ++i) {
      i64 pos = 0, neg = 0;
      for (i64 e : w[i]) (e > 0 ? pos : neg) += e;
      lo[i] = int(std::ceil(-(value(g.t[i]) + double(pos)) - 1e-9));
      hi[i] = int(std::floor(-(value(g.t[i]) + double(neg)) + 1e-9));
    }
    for (int n1 = lo[0]; n1 <= hi[0]; ++n1)
      for (int n2 = lo[1]; n2 <= hi[1]; ++n2)
        for (int n3 = lo[2]; n3 <= hi[2]; ++n3) {
          std::array<QV, 6> a{};
          std::array<Q, 6> b{};
          const int n[3] = {n1, n2, n3};
          for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) a[i][j] = make(w[i][j]);
            b[i] = -(g.t[i] + make(n[i]));
          }
          Space s;
          if (!solve(a, b, 3, s)) continue;
          Key k = key_of(s);  // exact: the unreduced values
          k.push_back(s.dim);
          for (int i = 0; i < s.nann; ++i) {
            const Q v = dot(s.ann[i], s.p);
            k.push_back(v.n);
            k.push_back(v.d);
          }
          if (exact.insert(k).second) fixed.push_back(s);
        }
  }
  // Step 2: the points where two of them meet.
  std::vector<Space> spaces = fixed;
  for (size_t i = 0; i < fixed.size(); ++i) {
    if (fixed[i].dim == 0) continue;
    for (size_t j = i + 1; j < fixed.size(); ++j) {
      if (fixed[j].dim == 0) continue;
      std::array<QV, 6> a{};
      std::array<Q, 6> b{};
      int m = 0;
      for (const Space* s : {&fixed[i], &fixed[j]})
        for (int r = 0; r < s->nann; ++r, ++m) {
          for (int c = 0; c < 3; ++c) a[size_t(m)][size_t(c)] = make(s->ann[r][c]);
          b[size_t(m)] = dot(s->ann[r], s->p);
        }
      Space x;
      if (solve(a, b, m, x) && x.dim == 0) spaces.push_back(x);
    }
  }
  // Steps 3 and 4: classes under G, modulo the lattice.
  std::map<Key, int> seen;  // key -> position
  std::vector<Position> out;
  for (const Space& s : spaces) {
    if (seen.count(key_of(s))) continue;
    Position pos;
    std::vector<const Op*> site;
    for (const Op& g : ops)
      if (fixes(g, s)) site.push_back(&g);
    pos.order = int(site.size());
    pos.site = point_group(site);
    // The representative: of the images, the one with fewest coordinates
    // that mix a parameter and a constant, then with fewest free
    // coordinates, least constants and fewest minus signs, then with the
    // free coordinates first and plain ("x,0,0" before "0,0,z", "x,2x,0"
    // before "2y,y,0").
    using Score = std::tuple<int, int, double, long, std::array<int, 3>, std::string>;
    Score best{1 << 30, 0, 0.0, 0, {}, {}};
    for (const Op& g : ops) {
      const Space im = image(g, s);
      double weight = 0;
      const std::string text = position_text(im, &weight);
      Score score{0, 0, std::round(weight * 1e6) / 1e6, std::count(text.begin(), text.end(), '-'), {}, text};
      size_t at = 0;
      for (int i = 0; i < 3; ++i) {
        const size_t end = std::min(text.find(',', at), text.size());
        const std::string c = text.substr(at, end - at);
        at = end + 1;
        const bool free = c.find_first_of("xyz") != std::string::npos;
        if (free && c.find('/') != std::string::npos) ++std::get<0>(score);
        if (free) ++std::get<1>(score);
        std::get<4>(score)[size_t(i)] = !free ? 3 : (c[0] >= 'x' ? 0 : (c[0] == '-' ? 1 : 2));
      }
      if (score < best) {
        best = score;
        pos.rep = im;
      }
      Key k = key_of(im);
      pos.members.insert(k);
      seen.emplace(std::move(k), int(out.size()));
    }
    out.push_back(std::move(pos));
  }
  return out;
}

}  // namespace derive

// Orbit k of w from the representative text t: the position texts of its
// images, the multiplicity |G:T| / |S| and the site's point group.
void set_orbit(const korv::Space_Group_Type& grp, korv::Wyckoff_Type& w, const derive::Position& p) {
  if (w.Num_Orbit >= korv::Max_Wyckoff_Orbits) return;
  korv::Array1<std::string> orbit(korv::Max_Orbit_Positions);
  for (int i = 1; i <= orbit.size(); ++i) orbit(i) = korv::blank_text(40);
  int n = 0;
  const std::string t = derive::position_text(p.rep);
  korv::wyckoff_orbit(grp, t, n, orbit);
  korv::Wyckoff_Orbit_Type& o = w.Orbit(++w.Num_Orbit);
  o.Num_Positions = n;
  for (int i = 1; i <= n; ++i) o.Positions(i) = orbit(i);
  o.Representative = t;
  o.Site = korv::fixed_text(p.site, 6);
  o.Multiplicity = grp.Multiplicity / std::max(p.order, 1);
}

}  // namespace

void Normalise_Free_Coordinates(Vec3f& ts, Vec3f& pt, Vec3i& ip) {
  int nfree = 0, which = 0;
  for (int i = 1; i <= 3; ++i)
    if (ip(i) != 0) {
      pt(i) = 1.0f;
      ts(i) = 0.0f;
      ++nfree;
      which = i;
    }
  if (nfree == 1) ip(which) = which;
}

void Decode_Position_Text(std::string_view text, Vec3f& ts, Vec3f& pt, Vec3i& ip) {
  ts = Vec3f{};
  pt = Vec3f{};
  ip = Vec3i{};
  korv::Mat3i a{};
  Vec3f t{};
  korv::read_xsym(text, 1, a, &t, false);
  ts = t;
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i)
      if (a(i, j) != 0) {
        ip(i) = j;
        pt(i) = float(a(i, j));
      }
}

void Compute_Wyckoff_Orbits(const korv::Space_Group_Type& grp, korv::Wyckoff_Type* derived) {
  io::OpenSpec how;
  how.status = io::FileStatus::Replace;
  how.action = io::FileAction::Write;
  const bool file_open = io::open_unit(wyckoff_unit, "Wyckoff_Positions.inf", how) == io::io_ok;
  const std::vector<derive::Position> found = derive::special_positions(grp);
  // Letters as the table's where the orbit is the same one (the order of
  // the letters in International Tables A is a convention, not a rule);
  // positions the table lacks follow, by multiplicity.
  std::vector<int> order;
  std::vector<bool> used(found.size(), false);
  bool differ = false;
  for (int k = 1; k <= grp.Wyckoff.Num_Orbit; ++k) {
    const derive::Key key = derive::key_of(derive::space_of_text(grp.Wyckoff.Orbit(k).Positions(1).view()));
    int match = -1;
    for (size_t p = 0; p < found.size() && match < 0; ++p)
      if (!used[p] && found[p].members.count(key)) match = int(p);
    if (match < 0) {
      differ = true;
      continue;
    }
    used[size_t(match)] = true;
    order.push_back(match);
  }
  std::vector<int> rest;
  for (size_t p = 0; p < found.size(); ++p)
    if (!used[p]) rest.push_back(int(p));
  std::stable_sort(rest.begin(), rest.end(), [&](int a, int b) {
    const derive::Position &pa = found[size_t(a)], &pb = found[size_t(b)];
    if (pa.order != pb.order) return pa.order > pb.order;
    return pa.rep.dim < pb.rep.dim;
  });
  if (!rest.empty()) differ = true;
  order.insert(order.end(), rest.begin(), rest.end());
  korv::Wyckoff_Type w;
  for (int p : order) set_orbit(grp, w, found[size_t(p)]);
  if (differ || grp.Wyckoff.Num_Orbit != w.Num_Orbit) {
    for (int unit : {wyckoff_unit, Log_Unit}) {
      korv::write_wyckoff(grp.Wyckoff, grp.HM_Symbol, unit);
      korv::write_wyckoff(w, grp.HM_Symbol, unit);
    }
  }
  if (!file_open || io::close_unit(wyckoff_unit) != io::io_ok) File_Not_Written("Wyckoff_Positions.inf");
  if (derived) *derived = w;
}

void Wyckoff_Compare_Group() {
  korv::set_spgr_info();
  for (;;) {
    Clear_Screen();
    for (const char* l : {" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", "             Wyckoff Information ",
                          "        ===========================", " ", " "})
      Put(l);
    Prompt(" Space Group (HM/Hall/Num): ");
    const std::string symbol = korv::adjustl(Read_Answer(40));
    if (korv::text_equal(symbol, "")) return;
    korv::Space_Group_Type grp;
    korv::Set_SpaceGroup_As_Written(symbol, grp);
    if (korv::Symm_Error_Flag) {
      Put(korv::trimmed(korv::Symm_Error_Message));
      Pause();
      continue;
    }
    Compute_Wyckoff_Orbits(grp);
    Put("");
    Pause();
    return;
  }
}

void Wyckoff_Compare_File() {
  korv::set_spgr_info();
  Clear_Screen();
  for (const char* l : {" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", "             Wyckoff Information ",
                        "         ===========================", " "})
    Put(l);
  for (const char* l : {" ", "             Wyckoff Information ", "         ===========================", " "}) Log(l);
  Put(" ");
  constexpr int spg_unit = 15;
  io::OpenSpec how;
  how.status = io::FileStatus::Old;
  how.action = io::FileAction::Read;
  if (io::open_unit(spg_unit, "itgen.spg", how) != io::io_ok) {
    Put(" ");
    Put(" The file ITGEN.SPG is not present or some problems are present");
    Put(" ");
    return;
  }
  std::string line;
  while (io::read_line(spg_unit, line) == io::io_ok) {
    const std::string l = korv::fixed_text(line, 40);
    if (l.substr(0, 4) != "SPGR") continue;
    const std::string symbol = korv::fixed_text(l.substr(11, 29), 40);
    Put(" Grupo Espacial: " + symbol);
    korv::Space_Group_Type grp;
    korv::Set_SpaceGroup_As_Written(symbol, grp);
    Compute_Wyckoff_Orbits(grp);
  }
  io::close_unit(spg_unit);
  Put("");
  Pause();
}

}  // namespace tabulix
