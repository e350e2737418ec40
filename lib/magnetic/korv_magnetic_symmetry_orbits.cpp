// korv_magnetic_symmetry, orbits: Get_Magnetic_Position_Orbit,
// Get_Magnetic_Orbit, Get_Magnetic_Stabilizer, Get_Magnetic_Moment_Codes.
#include "korv_magnetic_symmetry_orbits.h"

#include <cmath>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_io_format.h"
#include "korv_math_general.h"
#include "korv_text.h"

namespace korv {

namespace {

// The result is not reduced to the cell: orbit reduces it afterwards, while stabilizer needs the
// raw image to find the lattice shift that brings it back to X.
Vec3f image(const Sym_Oper_Type& op, const Vec3f& x) {
  Vec3f y = rot_apply(op.Rotation, x);
  for (int i = 1; i <= 3; ++i) y(i) += op.Translation(i);
  return y;
}

// No separate sign is applied for time reversal or an improper rotation, because the magnetic
// matrix already carries both: a primed twofold axis along x has diag(-1,1,1) here although its
// crystallographic part is diag(1,-1,-1).
Vec3f moment_image(const Magnetic_Oper_Type& op, const Vec3f& m) { return rot_apply(op.rotation, m); }

Vec3f difference(const Vec3f& a, const Vec3f& b) {
  Vec3f d;
  for (int i = 1; i <= 3; ++i) d(i) = a(i) - b(i);
  return d;
}

// Shared orbit walk; Moments may be null.
bool orbit(const Vec3f& X, const Vec3f* Moment, const Magnetic_Space_Group_Type& Grp, int& Count,
           Array2<float>& Positions, Array2<float>* Moments, Array1<int>* Op_Numbers) {
  // The smallest output array sets the capacity. An array with fewer than three rows gives
  // capacity 0, so even X is not stored and the result is false with Count 0.
  Count = 0;
  int cap = Positions.extent(2);
  if (Moments) cap = std::min(cap, Moments->extent(2));
  if (Op_Numbers) cap = std::min(cap, Op_Numbers->size());
  if (Positions.extent(1) < 3 || (Moments && Moments->extent(1) < 3)) cap = 0;
  std::vector<Vec3f> found;
  auto store = [&](const Vec3f& y, const Vec3f& m, int op) {
    if (Count >= cap) return false;
    ++Count;
    for (int i = 1; i <= 3; ++i) Positions(i, Count) = y(i);
    if (Moments)
      for (int i = 1; i <= 3; ++i) (*Moments)(i, Count) = m(i);
    if (Op_Numbers) (*Op_Numbers)(Count) = op;
    return true;
  };
  const Vec3f m0 = Moment ? *Moment : Vec3f{};
  // X enters as given, without reduction, and operator 1 is taken to be the identity without being
  // applied. Later images are reduced, so the first column alone may lie outside the cell; this is
  // why images are compared through their difference and not for equality.
  found.push_back(X);
  if (!store(X, m0, 1)) return false;
  for (int j = 2; j <= Grp.multiplicity; ++j) {
    const Vec3f y = modulo_lat_v(image(Grp.ops(j), X));
    bool fresh = true;
    for (const Vec3f& f : found)
      if (zbelongv(difference(y, f))) {
        fresh = false;
        break;
      }
    // The first operator to reach a position supplies its moment, and later ones arriving there
    // are skipped without comparing theirs. The moments therefore depend on operator order unless
    // Moment is invariant under the stabilizer of X.
    if (!fresh) continue;
    found.push_back(y);
    const Vec3f m = Moment ? moment_image(Grp.mag_ops(j), m0) : Vec3f{};
    // When the arrays are full the walk stops with false, and the Count columns already written
    // stay valid.
    if (!store(y, m, j)) return false;
  }
  return true;
}

// Stabilizer entries (operator, shift) of X, identity first; at most cap.
bool stabilizer(const Vec3f& X, const Magnetic_Space_Group_Type& Grp, std::vector<std::pair<int, Vec3f>>& out,
                size_t cap) {
  out.clear();
  if (cap == 0) return false;
  out.push_back({1, Vec3f{}});
  bool complete = true;
  // Only shifts of -1, 0 and 1 are tried, so X should be reduced to the cell first. Inversion
  // takes 0.5 to -0.5, which shift 1 repairs; 1.5 goes to -1.5 and would need 3. With the shift in
  // the outer loops, operator numbers after the identity need not ascend.
  for (int t1 = -1; t1 <= 1; ++t1)
    for (int t2 = -1; t2 <= 1; ++t2)
      for (int t3 = -1; t3 <= 1; ++t3) {
        const Vec3f t{{static_cast<float>(t1), static_cast<float>(t2), static_cast<float>(t3)}};
        for (int j = 2; j <= Grp.multiplicity; ++j) {
          const Vec3f y = image(Grp.ops(j), X);
          float d = 0.0f;
          for (int i = 1; i <= 3; ++i) d += std::abs(y(i) + t(i) - X(i));
          // The tolerance applies to the sum of the three absolute differences, not to each
          // component.
          if (d > 0.001f) continue;
          if (out.size() >= cap) {
            complete = false;
            continue;
          }
          out.push_back({j, t});
        }
      }
  return complete;
}

// Exact rational arithmetic on the small integers of the moment matrices.
struct Frac {
  // Invariant kept by make: the denominator is positive and the fraction is in lowest terms, with
  // zero stored as 0/1.
  long long n = 0, d = 1;
};

// Moves the sign to the numerator, then divides by the common factor: make(2, -4) becomes -2/4 and
// then -1/2. The denominator must not be zero; the divisions below use only pivots and entries
// already found to be non-zero.
Frac make(long long n, long long d) {
  if (d < 0) n = -n, d = -d;
  const long long g = std::gcd(n < 0 ? -n : n, d);
  return g > 1 ? Frac{n / g, d / g} : Frac{n, d};
}
Frac operator-(Frac a, Frac b) { return make(a.n * b.d - b.n * a.d, a.d * b.d); }
Frac operator*(Frac a, Frac b) { return make(a.n * b.n, a.d * b.d); }
Frac operator/(Frac a, Frac b) { return make(a.n * b.d, a.d * b.n); }
bool is_zero(Frac a) { return a.n == 0; }
// Comparing the fields is enough only because both operands are in lowest terms.
bool operator==(Frac a, Frac b) { return a.n == b.n && a.d == b.d; }

// Basis of the moments m with (M_k - I) m = 0 for every k (Gauss-Jordan
// elimination over the rationals on the stacked 3-column system); row i of
// the result holds component i of each basis vector.
std::vector<std::vector<Frac>> invariant_moments(const std::vector<Mat3i>& mats) {
  // Each matrix adds the three rows of M - I. With no matrices there are no pivots and the basis
  // is the identity, so all three components are free.
  std::vector<std::vector<Frac>> a;
  for (const Mat3i& m : mats)
    for (int i = 1; i <= 3; ++i) {
      std::vector<Frac> row(3);
      for (int j = 1; j <= 3; ++j) row[static_cast<size_t>(j - 1)] = make(m(i, j) - (i == j ? 1 : 0), 1);
      a.push_back(row);
    }
  std::vector<int> pivot_col;
  size_t r = 0;
  for (int c = 0; c < 3 && r < a.size(); ++c) {
    size_t p = r;
    while (p < a.size() && is_zero(a[p][static_cast<size_t>(c)])) ++p;
    // A column without a pivot is a free component; r stays put so that the next column can use
    // the same row.
    if (p == a.size()) continue;
    std::swap(a[p], a[r]);
    // The pivot is copied because the division overwrites it within the row; f below is copied for
    // the same reason.
    const Frac piv = a[r][static_cast<size_t>(c)];
    for (Frac& v : a[r]) v = v / piv;
    // Rows above the pivot are cleared too. The back-substitution below relies on this, reading
    // each pivot component straight from its own row.
    for (size_t k = 0; k < a.size(); ++k) {
      if (k == r || is_zero(a[k][static_cast<size_t>(c)])) continue;
      const Frac f = a[k][static_cast<size_t>(c)];
      for (size_t j = 0; j < 3; ++j) a[k][j] = a[k][j] - f * a[r][j];
    }
    pivot_col.push_back(c);
    ++r;
  }
  std::vector<std::vector<Frac>> basis(3);
  for (int f = 0; f < 3; ++f) {
    bool is_pivot = false;
    for (int pc : pivot_col) is_pivot |= pc == f;
    if (is_pivot) continue;
    // One basis vector per free column: that component is 1, the other free ones 0, and pivot
    // components are the negated row entries. A matrix exchanging x and y reduces to the row
    // (1,-1,0), giving the vectors (1,1,0) and (0,0,1), so the rows of the result are {1,0},
    // {1,0}, {0,1}.
    std::vector<Frac> v(3, make(0, 1));
    v[static_cast<size_t>(f)] = make(1, 1);
    for (size_t k = 0; k < pivot_col.size(); ++k)
      v[static_cast<size_t>(pivot_col[k])] = make(0, 1) - a[k][static_cast<size_t>(f)];
    for (int i = 0; i < 3; ++i) basis[static_cast<size_t>(i)].push_back(v[static_cast<size_t>(i)]);
  }
  return basis;
}

bool zero_row(const std::vector<Frac>& r) {
  for (Frac f : r)
    if (!is_zero(f)) return false;
  return true;
}

// Row i = ratio x row j (both rows non-zero).
bool proportional(const std::vector<Frac>& ri, const std::vector<Frac>& rj, Frac& ratio) {
  size_t k = 0;
  while (k < rj.size() && is_zero(rj[k])) ++k;
  if (k == rj.size()) return false;
  // If ri[k] is zero the ratio is 0 and the check below fails, since ri has a non-zero entry
  // elsewhere. An accepted ratio is thus non-zero, and the relation also holds with the rows
  // exchanged.
  ratio = ri[k] / rj[k];
  for (size_t l = 0; l < ri.size(); ++l)
    if (!(ri[l] == ratio * rj[l])) return false;
  return true;
}

// "k" right-justified in two columns and the letter; "**" outside -9..99.
std::string multiple_text(Frac q, char letter) {
  // For example 2 gives " 2a", -1 gives "-1a" and 1/2 gives "**a". The text is for the listing
  // only; the numeric multiplier is kept separately in q.
  std::string k = "**";
  if (q.d == 1 && q.n >= -9 && q.n <= 99) {
    k = std::to_string(q.n);
    if (k.size() < 2) k = " " + k;
  }
  return k + letter;
}

}  // namespace

bool Get_Magnetic_Position_Orbit(const Vec3f& X, const Magnetic_Space_Group_Type& Grp, int& Count,
                                 Array2<float>& Positions, Array1<int>* Op_Numbers) {
  return orbit(X, nullptr, Grp, Count, Positions, nullptr, Op_Numbers);
}

bool Get_Magnetic_Orbit(const Vec3f& X, const Vec3f& Moment, const Magnetic_Space_Group_Type& Grp, int& Count,
                        Array2<float>& Positions, Array2<float>& Moments, Array1<int>* Op_Numbers) {
  return orbit(X, &Moment, Grp, Count, Positions, &Moments, Op_Numbers);
}

bool Get_Magnetic_Stabilizer(const Vec3f& X, const Magnetic_Space_Group_Type& Grp, int& Order, Array1<int>& Ops,
                             Array2<float>& Shifts) {
  // Both arrays are cleared in full, so entries beyond Order read as zero. If Shifts has fewer
  // than three rows, Order is 0 and the result is false.
  for (int k = 1; k <= Ops.size(); ++k) Ops(k) = 0;
  for (int c = 1; c <= Shifts.extent(2); ++c)
    for (int i = 1; i <= Shifts.extent(1); ++i) Shifts(i, c) = 0.0f;
  size_t cap = static_cast<size_t>(std::min(Ops.size(), Shifts.extent(1) >= 3 ? Shifts.extent(2) : 0));
  std::vector<std::pair<int, Vec3f>> st;
  const bool complete = stabilizer(X, Grp, st, cap);
  Order = static_cast<int>(st.size());
  for (int k = 1; k <= Order; ++k) {
    Ops(k) = st[static_cast<size_t>(k - 1)].first;
    for (int i = 1; i <= 3; ++i) Shifts(i, k) = st[static_cast<size_t>(k - 1)].second(i);
  }
  return complete;
}

// Decodes the refinement codes, solves for the moments the site allows, then rewrites Moment and
// Codes to obey that form. With diag(-1,1,1) in the stabilizer, codes 11, 21, 31 become 0, 21, 31
// and the x moment is set to zero; with a matrix exchanging x and y they become 11, 11, 31.
void Get_Magnetic_Moment_Codes(const Vec3f& X, Vec3f& Moment, const Magnetic_Space_Group_Type& Grp, int& Last_Code,
                               Vec3f& Codes, std::optional<int> Order, const Array1<int>* Ops,
                               const Array2<float>* Shifts, std::optional<int> Lun) {
  // 1. Codes: parameter number p = trunc(|K|/10), multiplier m0 = K mod 10
  // with the sign of K; p = 0 with a multiplier asks for a new number.
  Vec3f m0{}, p{};
  for (int i = 1; i <= 3; ++i) {
    // K = -21 gives multiplier -1 and parameter 2; K = 1 gives multiplier 1 and parameter 0, so
    // Last_Code is raised and used. Numbers are drawn before the constraints are known, so one may
    // go to a component that later becomes zero or a follower.
    const float K = Codes(i);
    m0(i) = K - 10.0f * std::trunc(K / 10.0f);
    p(i) = std::trunc(std::abs(K) / 10.0f);
    if (p(i) < 1.0f && std::abs(m0(i)) > 0.01f) {
      ++Last_Code;
      p(i) = static_cast<float>(Last_Code);
    }
  }
  // With nothing to refine, Moment is left as it came, without the site constraints being applied.
  if (std::abs(Codes(1)) + std::abs(Codes(2)) + std::abs(Codes(3)) < 0.01f) return;

  // 2. Stabilizer of the position reduced to the cell, or the caller's.
  const Vec3f x = modulo_lat_v(X);
  // Only operator numbers are kept, as shifts do not act on moments. The first entry is taken to
  // be the identity, also in a caller's list, and is skipped below.
  std::vector<int> stab;
  if (Order.has_value() && Ops && Shifts) {
    const int n = std::min(*Order, Ops->size());
    for (int k = 1; k <= n; ++k) stab.push_back((*Ops)(k));
  } else {
    // Found here the stabilizer has no fixed limit: m-3m1' sites reach 96.
    std::vector<std::pair<int, Vec3f>> st;
    // The capacity covers each operator with each of the 27 shifts, so the list cannot be cut
    // short and the return value needs no test.
    stabilizer(x, Grp, st, static_cast<size_t>(27 * std::max(Grp.multiplicity, 1)));
    for (const auto& e : st) stab.push_back(e.first);
  }
  const int order = static_cast<int>(stab.size());
  if (Lun) io::write_fmt(*Lun, "(a,i3)", " => Magnetic stabilizer without identity, order:", order);

  // 3. Moments left invariant by every magnetic matrix of the stabilizer.
  // The projection S of the vector (17,7,5) on them is listed for reference.
  std::vector<Mat3i> mats;
  // S starts with the identity's share and is a plain sum, not divided by the order: with
  // diag(-1,1,1) it ends as (0,14,10). It does not influence the codes.
  Vec3f S{{17.0f, 7.0f, 5.0f}};
  for (int k = 2; k <= order; ++k) {
    const int j = stab[static_cast<size_t>(k - 1)];
    // Numbers outside the group's lists are dropped and add no constraint.
    if (j < 1 || j > Grp.multiplicity || j > Grp.mag_ops.size()) continue;
    const Mat3i& M = Grp.mag_ops(j).rotation;
    mats.push_back(M);
    const Vec3f w = rot_apply(M, Vec3f{{17.0f, 7.0f, 5.0f}});
    for (int i = 1; i <= 3; ++i) S(i) += w(i);
    if (Lun) {
      std::string line = fixed_text("     Operator " + io::fmt("(i2)", k) + ": ", 19);
      const bool texts = j <= Grp.op_symbols.size() && j <= Grp.mag_op_symbols.size();
      line += fixed_text(texts ? trimmed(Grp.op_symbols(j)) : std::string_view(), 35);
      if (texts) line += std::string(trimmed(Grp.mag_op_symbols(j)));
      io::write_fmt(*Lun, "(a,3f8.1)", line, w(1), w(2), w(3));
    }
  }
  const std::vector<std::vector<Frac>> B = invariant_moments(mats);
  const size_t dim = B[0].size();

  // 4. Constraint form: zero components, then classes of components that are
  // proportional over all allowed moments, each following one leader.
  const char letters[3] = {'a', 'b', 'c'};
  std::string text[3] = {"a", "b", "c"};
  float q[3] = {1.0f, 1.0f, 1.0f};
  // Each component starts as its own leader. Step 5 copies values only once, so a leader must
  // never itself follow another component.
  int leader[3] = {0, 1, 2};
  bool zero[3];
  for (int i = 0; i < 3; ++i) zero[i] = dim == 0 || zero_row(B[static_cast<size_t>(i)]);
  // ratio[i][j]: component i = ratio x component j
  bool prop[3][3] = {};
  Frac ratio[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (i != j && !zero[i] && !zero[j])
        prop[i][j] = proportional(B[static_cast<size_t>(i)], B[static_cast<size_t>(j)], ratio[i][j]);
  auto follow = [&](int i, int j, const std::string& t) {
    leader[i] = j;
    text[i] = t;
    q[i] = static_cast<float>(ratio[i][j].n) / static_cast<float>(ratio[i][j].d);
  };
  const Frac one = make(1, 1), minus_one = make(-1, 1);
  // Proportionality of non-zero rows is transitive, so these two tests cover all three pairs.
  // Otherwise at most one pair is tied, and the branch for pairs cannot build a chain of
  // followers.
  if (prop[0][1] && prop[0][2]) {
    // All three tied.
    int e1 = -1, e2 = -1;  // an equal pair
    for (int i = 0; i < 3 && e1 < 0; ++i)
      for (int j = i + 1; j < 3 && e1 < 0; ++j)
        if (ratio[j][i] == one) e1 = i, e2 = j;
    if (e1 >= 0) {
      // The indices 0, 1 and 2 sum to 3, which leaves the third component.
      const int k = 3 - e1 - e2;
      follow(e2, e1, std::string(1, letters[e1]));
      if (ratio[k][e1] == one)
        follow(k, e1, std::string(1, letters[e1]));
      else if (ratio[k][e1] == minus_one)
        follow(k, e1, std::string("-") + letters[e1]);
      else
        follow(k, e1, multiple_text(ratio[k][e1], letters[e1]));
    } else {
      // The last component of which the others are integer multiples leads.
      int L = 2;
      // For components in the ratio 1:2:4, c and b fail with fractional ratios and a leads, giving
      // " 2a" and " 4a". If no component qualifies, the last one leads and fractions are listed as
      // "**", while q still holds the ratio.
      for (int c = 2; c >= 0; --c) {
        bool integral = true;
        for (int i = 0; i < 3; ++i)
          if (i != c && ratio[i][c].d != 1) integral = false;
        if (integral) {
          L = c;
          break;
        }
      }
      for (int i = 0; i < 3; ++i)
        if (i != L) follow(i, L, multiple_text(ratio[i][L], letters[L]));
    }
  } else {
    for (int i = 0; i < 3; ++i)
      for (int j = i + 1; j < 3; ++j) {
        if (!prop[i][j]) continue;
        // For a moment (m,2m,0), r is 1/2 and rinv is 2, so y follows x as " 2a" and codes 11, 21
        // become 11, 12. For opposite components r is -1 and the earlier one follows the later,
        // turning 11, 21 into -21, 21.
        const Frac r = ratio[i][j];
        const Frac rinv = ratio[j][i];
        if (r == one)
          follow(j, i, std::string(1, letters[i]));
        else if (r.d == 1)
          follow(i, j, multiple_text(r, letters[j]));  // |r| >= 1: i follows j
        else if (rinv.d == 1)
          follow(j, i, multiple_text(rinv, letters[i]));
        else
          follow(i, j, multiple_text(r, letters[j]));
      }
  }
  for (int i = 0; i < 3; ++i)
    if (zero[i]) {
      text[i] = "0";
      q[i] = 0.0f;
      leader[i] = i;
    }

  // 5. The moment obeys the form: zeros, and followers from their leaders.
  for (int i = 0; i < 3; ++i) {
    if (zero[i]) {
      p(i + 1) = 0.0f;
      Moment(i + 1) = 0.0f;
    }
  }
  // A follower's own parameter number and moment are discarded in favour of the leader's.
  for (int i = 0; i < 3; ++i) {
    if (zero[i] || leader[i] == i) continue;
    p(i + 1) = p(leader[i] + 1);
    Moment(i + 1) = q[i] * Moment(leader[i] + 1);
  }

  // 6. New codes: sign (10 |p| + |q|), negative for a negative incoming
  // multiplier or a negative q; zero for unrefined or null components.
  for (int i = 1; i <= 3; ++i) {
    // A component that came in with a zero multiplier stays unrefined even if its leader is
    // refined; its moment has still been tied above.
    if (std::abs(m0(i)) < 0.01f || text[i - 1] == "0") {
      Codes(i) = 0.0f;
      continue;
    }
    // The two signs are not multiplied, so a second call leaves the result unchanged: -21 with q =
    // -1 stays -21, where a product would flip it. The size of the incoming multiplier is replaced
    // by |q|.
    const float s = (m0(i) < 0.0f || q[i - 1] < 0.0f) ? -1.0f : 1.0f;
    Codes(i) = s * (10.0f * std::abs(p(i)) + std::abs(q[i - 1]));
  }

  if (Lun) {
    io::write_fmt(*Lun, "(a,3f10.4)", "     Codes on Moments     : ", Codes(1), Codes(2), Codes(3));
    std::string t = "     Codes and multipliers: ";
    for (int i = 0; i < 3; ++i) t += fixed_text(text[i], 4) + " ";
    io::write_fmt(*Lun, "(a,3f7.3)", t, q[0], q[1], q[2]);
    io::write_fmt(*Lun, "(a,3f12.4)", "     Moment_TOT vector    : ", S(1), S(2), S(3));
  }
}

}  // namespace korv
