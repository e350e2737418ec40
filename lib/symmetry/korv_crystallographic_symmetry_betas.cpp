// korv_crystallographic_symmetry, constraints on the anisotropic displacement
// parameters (see the header for the equations and the output form).
#include "korv_crystallographic_symmetry_betas.h"

#include <algorithm>
#include <numeric>

#include "korv_crystallographic_symmetry_optext.h"

namespace korv {

namespace {

// Exact rational number, always reduced, denominator positive.  The
// coefficients here are small integers, so 64 bits never overflow.
struct Rational {
  long long n = 0;
  long long d = 1;
};

Rational make_q(long long n, long long d) {
  if (d < 0) {
    n = -n;
    d = -d;
  }
  const long long g = std::gcd(n < 0 ? -n : n, d);
  if (g > 1) {
    n /= g;
    d /= g;
  }
  return {n, d};
}

Rational sub(Rational a, Rational b) { return make_q(a.n * b.d - b.n * a.d, a.d * b.d); }
Rational mul(Rational a, Rational b) { return make_q(a.n * b.n, a.d * b.d); }
Rational divq(Rational a, Rational b) { return make_q(a.n * b.d, a.d * b.n); }

// Component (i, j) of each parameter, in the order b11 b22 b33 b12 b13 b23.
constexpr int Comp_I[6] = {1, 2, 3, 1, 1, 2};
constexpr int Comp_J[6] = {1, 2, 3, 2, 3, 3};

using Row = Vec<Rational, 6>;

// Equation r of R beta R^T - beta = 0: component (i,j) of R beta R^T is
// sum_kl R(i,k) beta(k,l) R(j,l); parameter (k,l), k != l, appears as
// beta(k,l) and beta(l,k).
Row invariance_row(const Mat3i& R, int r) {
  const int i = Comp_I[r - 1], j = Comp_J[r - 1];
  Row row;
  for (int s = 1; s <= 6; ++s) {
    const int k = Comp_I[s - 1], l = Comp_J[s - 1];
    long long c = static_cast<long long>(R(i, k)) * R(j, l);
    if (k != l) c += static_cast<long long>(R(i, l)) * R(j, k);
    if (s == r) c -= 1;
    row(s) = {c, 1};
  }
  return row;
}

// Reduced row-echelon basis of the equations seen so far.  The pivot of a
// row is its highest-numbered nonzero column, so the dependent parameters
// are the highest-numbered ones and the free ones the lowest.
struct Echelon {
  Vec<Row, 6> rows{};
  Vec<int, 6> pivot{};  // pivot column of each basis row
  int rank = 0;

  void add(Row r) {
    for (int b = 1; b <= rank; ++b) {
      const Rational f = r(pivot(b));
      if (f.n == 0) continue;
      for (int s = 1; s <= 6; ++s) r(s) = sub(r(s), mul(f, rows(b)(s)));
    }
    int p = 0;
    for (int s = 6; s >= 1 && p == 0; --s)
      if (r(s).n != 0) p = s;
    if (p == 0 || rank == 6) return;
    const Rational lead = r(p);
    for (int s = 1; s <= 6; ++s) r(s) = divq(r(s), lead);
    for (int b = 1; b <= rank; ++b) {
      const Rational f = rows(b)(p);
      if (f.n == 0) continue;
      for (int s = 1; s <= 6; ++s) rows(b)(s) = sub(rows(b)(s), mul(f, r(s)));
    }
    ++rank;
    rows(rank) = r;
    pivot(rank) = p;
  }
};

void write_relations(const Echelon& e, Vec<int, 6>& Codes, Vec<float, 6>& Multipliers) {
  for (int k = 1; k <= 6; ++k) {
    Codes(k) = k;
    Multipliers(k) = 1.0f;
  }
  bool ok = true;
  for (int b = 1; b <= e.rank; ++b) {
    // x_p + sum_f c_f x_f = 0 over free columns f < p.
    const int p = e.pivot(b);
    int nfree = 0, f = 0;
    for (int s = 1; s < p; ++s)
      if (e.rows(b)(s).n != 0) {
        ++nfree;
        f = s;
      }
    if (nfree == 0) {
      Codes(p) = p;
      Multipliers(p) = 0.0f;
    } else if (nfree == 1) {
      const Rational c = e.rows(b)(f);
      Codes(p) = f;
      Multipliers(p) = static_cast<float>(-static_cast<double>(c.n) / static_cast<double>(c.d));
    } else {
      Codes(p) = -1;
      Multipliers(p) = 0.0f;
      ok = false;
    }
  }
  if (!ok) set_symm_error("Symmetry relations in B Factors are wrong! ");
}

// The row-pattern rules for one rotation: A holds the equations of
// R^T beta R - beta = 0 (row r component r, column s parameter s); zero
// rows and columns give free parameters, rows of one coefficient zero
// ones, rows of two coefficients a parameter following another (chains
// included).  False when a code is left undetermined.
bool row_pattern_relations(const Mat3i& R, Vec<int, 6>& Codes, Vec<float, 6>& Multipliers) {
  int A[7][7] = {};
  for (int r = 1; r <= 6; ++r) {
    const int i = Comp_I[r - 1], j = Comp_J[r - 1];
    for (int s = 1; s <= 6; ++s) {
      const int k = Comp_I[s - 1], l = Comp_J[s - 1];
      int c = R(k, i) * R(l, j);
      if (k != l) c += R(l, i) * R(k, j);
      if (s == r) c -= 1;
      A[r][s] = c;
    }
  }
  for (int k = 1; k <= 6; ++k) {
    Codes(k) = -1;
    Multipliers(k) = 0.0f;
  }
  int n = 0;
  for (int r = 1; r <= 6; ++r) {
    bool zero = true;
    for (int s = 1; s <= 6; ++s) zero = zero && A[r][s] == 0;
    if (zero) {
      Codes(r) = r;
      Multipliers(r) = 1.0f;
      ++n;
    }
  }
  for (int s = 1; s <= 6; ++s) {
    if (Codes(s) != -1) continue;
    bool zero = true;
    for (int r = 1; r <= 6; ++r) zero = zero && A[r][s] == 0;
    if (zero) {
      Codes(s) = s;
      Multipliers(s) = 1.0f;
      ++n;
    }
  }
  if (n < 6)
    for (int r = 1; r <= 6; ++r) {
      int count = 0, col = 0;
      for (int s = 1; s <= 6; ++s)
        if (A[r][s] != 0) {
          ++count;
          col = s;
        }
      if (count == 1 && Codes(col) == -1) {
        Codes(col) = col;  // multiplier stays 0: the parameter is zero
        ++n;
      }
    }
  if (n < 6)
    for (int r = 1; r <= 6; ++r) {
      int cols[6], count = 0;
      for (int s = 1; s <= 6; ++s)
        if (A[r][s] != 0 && count < 6) cols[count++] = s;
      if (count != 2) continue;
      const int k = cols[0], w = cols[1];
      if (Codes(k) != -1) {
        Codes(w) = k;
        Multipliers(w) = -static_cast<float>(A[r][k]) / static_cast<float>(A[r][w]);
      } else if (Codes(w) == -1) {
        Codes(k) = k;
        Multipliers(k) = 1.0f;
        Codes(w) = k;
        Multipliers(w) = -static_cast<float>(A[r][k]) / static_cast<float>(A[r][w]);
      } else {
        Codes(k) = w;
        Multipliers(k) = -static_cast<float>(A[r][w]) / static_cast<float>(A[r][k]);
      }
    }
  for (int k = 1; k <= 6; ++k)
    if (Codes(k) == -1) return false;
  return true;
}

// Whether the relations describe exactly the solutions of the site
// condition: every tensor they allow is invariant, and they leave as many
// parameters free as the condition does (rank of the equations e).
bool relations_are_the_solutions(const Mat3i& R, const Echelon& e, const Vec<int, 6>& Codes,
                                 const Vec<float, 6>& Multipliers) {
  int free = 0;
  for (int f = 1; f <= 6; ++f) {
    if (Codes(f) != f || Multipliers(f) == 0.0f) continue;
    ++free;
    // The tensor with parameter f = 1 and the others it leaves free 0.
    double v[7] = {};
    for (int k = 1; k <= 6; ++k) {
      double m = 1.0;
      int c = k, steps = 0;
      while (Codes(c) != c && steps++ < 6) {
        m *= Multipliers(c);
        c = Codes(c);
      }
      if (Codes(c) != c) return false;  // a cycle
      v[k] = c == f ? m * Multipliers(c) : 0.0;
    }
    for (int r = 1; r <= 6; ++r) {
      const Row row = invariance_row(R, r);
      double sum = 0.0;
      for (int s = 1; s <= 6; ++s) sum += static_cast<double>(row(s).n) / static_cast<double>(row(s).d) * v[s];
      if (std::abs(sum) > 1.0e-6) return false;
    }
  }
  return free == 6 - e.rank;
}

}  // namespace

void sym_b_relations_ops(const Array1<Sym_Oper_Type>& Ops, int N, Vec<int, 6>& Codes, Vec<float, 6>& Multipliers) {
  init_err_symm();
  Echelon e;
  const int n = std::clamp(N, 0, Ops.size());
  for (int i = 1; i <= n && e.rank < 6; ++i)
    for (int r = 1; r <= 6; ++r) e.add(invariance_row(Ops(i).Rotation, r));
  write_relations(e, Codes, Multipliers);
}

void sym_b_relations_op(const Sym_Oper_Type& Op, Vec<int, 6>& Codes, Vec<float, 6>& Multipliers) {
  init_err_symm();
  Echelon e;
  for (int r = 1; r <= 6; ++r) e.add(invariance_row(Op.Rotation, r));
  // The row-pattern rules where they give the solutions of the condition;
  // the exact solve where they leave a parameter free that the rotation
  // fixes (the four- and three-fold axes along z) or undetermined.
  Vec<int, 6> codes;
  Vec<float, 6> mult;
  if (row_pattern_relations(Op.Rotation, codes, mult) && relations_are_the_solutions(Op.Rotation, e, codes, mult)) {
    Codes = codes;
    Multipliers = mult;
    return;
  }
  write_relations(e, Codes, Multipliers);
}

void sym_b_relations_st(std::string_view Text, Vec<int, 6>& Codes, Vec<float, 6>& Multipliers) {
  Sym_Oper_Type op;
  read_xsym(Text, 1, op.Rotation, &op.Translation);
  init_err_symm();
  sym_b_relations_op(op, Codes, Multipliers);
}

}  // namespace korv
