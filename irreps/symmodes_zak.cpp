// symmodes, irreducible representations by the procedure of Zak.
#include "symmodes_zak.h"

#include <cmath>
#include <numbers>

namespace symmodes {

namespace {

using cplx = std::complex<double>;

// The phase need not be reduced first, since a whole turn changes nothing: 6 and 30 both give i
// times the modulus.
cplx polar24(double modulus, double phase) { return std::polar(modulus, phase * std::numbers::pi / 12.0); }

bool same_rotation(const Seitz& a, const Seitz& b) { return Equal_Seitz_Block(3, a, b); }

// Last position j in 1..m of the list whose rotation is that of s; 0 if none.
int last_with_rotation(const Seitz_Array& list, int m, const Seitz& s) {
  int found = 0;
  for (int j = 1; j <= m; ++j)
    if (same_rotation(list(j), s)) found = j;
  return found;
}

// Rounds half away from zero.
int nint(float x) { return static_cast<int>(std::lround(x)); }

// Sets rounding residue to an exact zero, so that what is left of cancelled terms does not live on
// as a coefficient in later elimination steps.
double chop(double v) { return std::abs(v) < 1.0e-6 ? 0.0 : v; }
cplx chop(cplx v) { return {chop(v.real()), chop(v.imag())}; }

void store(cplx v, float& modulus, float& phase) { Complex_To_Mod_Phase(v.real(), v.imag(), modulus, phase); }

}  // namespace

// Enlarges the group H in positions 1..m, m = first_pos - 1, by the cosets g H, g^2 H and so on. H
// must be complete, with the identity at position 1, because each coset starts with the bare power
// of g and multiplies only h from 2 on. With m = 2, g goes to 3 and g h2 to 4; the next power
// tested is g^2. Element l + s m is thus g^s h_l, the order on which Get_Irreps_Zak builds its
// matrices. If the rotation of g is already listed, nothing is added and next_free stays
// first_pos.
bool Extend_Group_By_Generator(const Seitz& source, Seitz_Array& group, int& next_free, int first_pos) {
  const int X = first_pos;
  const int m = first_pos - 1;
  next_free = X;
  int j = X;
  Seitz power = source;
  for (;;) {
    // Stop when this power of g already lies in the list (its coset is there).
    for (int i = 1; i < j; ++i)
      if (same_rotation(group(i), power)) return true;
    // The whole coset must fit before its first element is written, so on failure the list still
    // ends with a complete coset and next_free points just behind it.
    if (j + m - 1 > Max_Group_Ops) return false;
    group(j) = power;
    ++j;
    for (int h = 2; h <= m; ++h) {
      group(j) = Seitz_Product(power, group(h));
      ++j;
    }
    next_free = j;
    // group(j - m) is the first element of the coset just written, the latest power of g;
    // multiplying by g from the left gives the next one.
    power = Seitz_Product(group(X), group(j - m));
  }
}

// Gauss-Jordan elimination in place on a matrix stored by rows. Entries are cleared above as well
// as below each pivot, so that Null_Vector_Cmplx can read a solution off without back
// substitution. pivot_col is 1-based by row and holds 0 for rows beyond the rank.
void Row_Echelon_Cmplx(std::vector<cplx>& a, int rows, int cols, std::vector<int>& pivot_col, int& rank) {
  auto at = [&](int r, int c) -> cplx& { return a[static_cast<size_t>((r - 1) * cols + (c - 1))]; };
  std::vector<double> scale(static_cast<size_t>(rows) + 1, 1.0);
  for (int r = 1; r <= rows; ++r) {
    double big = 0.0;
    for (int c = 1; c <= cols; ++c) big = std::max(big, std::abs(at(r, c)));
    // Candidates are compared relative to the largest entry their row had at the start, so a row's
    // overall size does not decide the pivot. A zero row gets 1 to avoid a division by zero.
    scale[static_cast<size_t>(r)] = big > 0.0 ? 1.0 / big : 1.0;
  }
  pivot_col.assign(static_cast<size_t>(rows) + 1, 0);
  rank = 0;
  for (int c = 1; c <= cols && rank < rows; ++c) {
    int best = 0;
    double bestv = 0.0;
    for (int r = rank + 1; r <= rows; ++r) {
      const double v = std::abs(at(r, c)) * scale[static_cast<size_t>(r)];
      if (v > bestv) {
        bestv = v;
        best = r;
      }
    }
    // No usable pivot: the column stays free and the rank is unchanged, so the same row is tried
    // in the next column.
    if (best == 0 || bestv < 1.0e-6) continue;
    ++rank;
    if (best != rank) {
      for (int cc = 1; cc <= cols; ++cc) std::swap(at(best, cc), at(rank, cc));
      std::swap(scale[static_cast<size_t>(best)], scale[static_cast<size_t>(rank)]);
    }
    // Copied by value, because the loop below overwrites this very element with 1 while later
    // columns still need the old pivot.
    const cplx piv = at(rank, c);
    for (int cc = 1; cc <= cols; ++cc) at(rank, cc) = chop(at(rank, cc) / piv);
    at(rank, c) = 1.0;
    for (int r = 1; r <= rows; ++r) {
      if (r == rank) continue;
      // Also a copy: the element turns to zero at cc = c, and the columns to its right must still
      // be reduced with the original factor.
      const cplx f = at(r, c);
      if (f == cplx(0.0, 0.0)) continue;
      for (int cc = 1; cc <= cols; ++cc) at(r, cc) = chop(at(r, cc) - f * at(rank, cc));
    }
    pivot_col[static_cast<size_t>(rank)] = c;
  }
}

// Solves a x = 0 for the reduced matrix that Row_Echelon_Cmplx leaves. The first free column f
// gets -1 and other free columns 0, so each pivot unknown equals the entry of its row in column f:
// the row (1, 2) gives x = (2, -1), and 2 - 2 = 0. Without a free column it returns false with x
// all zero. Slot 0 of x is unused.
bool Null_Vector_Cmplx(const std::vector<cplx>& a, int cols, const std::vector<int>& pivot_col, int rank,
                       std::vector<cplx>& x) {
  x.assign(static_cast<size_t>(cols) + 1, cplx(0.0, 0.0));
  std::vector<bool> is_pivot(static_cast<size_t>(cols) + 1, false);
  for (int k = 1; k <= rank; ++k) is_pivot[static_cast<size_t>(pivot_col[static_cast<size_t>(k)])] = true;
  int f = 0;
  for (int c = 1; c <= cols; ++c)
    if (!is_pivot[static_cast<size_t>(c)]) {
      f = c;
      break;
    }
  if (f == 0) return false;
  x[static_cast<size_t>(f)] = -1.0;
  for (int k = 1; k <= rank; ++k)
    x[static_cast<size_t>(pivot_col[static_cast<size_t>(k)])] = a[static_cast<size_t>((k - 1) * cols + (f - 1))];
  return true;
}

// Finds U with U D(g^-1 h g) = D(h) U for a self-conjugate irrep D of H, the relation that a
// matrix for g has to satisfy. Testing the nH generators of H suffices, since the relation carries
// over to products. The local arrays are 3 x 3, so d must not exceed 3; the caller checks this.
void Get_Intertwining_Matrix(int nH, int d, int a, const Generator_Positions& GEN,
                             const korv::Mat<int, 3, 24>& Conj_Index, const korv::Mat<int, 3, 24>& Conj_Phase,
                             const Zak_Results& z, int current, int p, Intertwining& out) {
  const int nu = d * d;
  const int rows = nH * nu;
  std::vector<cplx> sys(static_cast<size_t>(rows * nu), cplx(0.0, 0.0));
  auto eq = [&](int row, int col) -> cplx& { return sys[static_cast<size_t>((row - 1) * nu + (col - 1))]; };
  for (int t = 1; t <= nH; ++t) {
    const int h = GEN[static_cast<size_t>(t)];
    const int hc = Conj_Index(2, h);
    cplx A[3][3], B[3][3];
    for (int r = 1; r <= d; ++r)
      for (int c = 1; c <= d; ++c) {
        // The conjugate agrees with the listed element hc only in its rotation; the phase of the
        // translation between them has to multiply the matrix of hc.
        const double ph = std::fmod(z.Zak_Mat_Phase(r, c, a, hc, current) + Conj_Phase(2, h) + 24.0, 24.0);
        A[r - 1][c - 1] = chop(polar24(z.Zak_Mat_Modulus(r, c, a, hc, current), ph));
        B[r - 1][c - 1] = chop(polar24(z.Zak_Mat_Modulus(r, c, a, h, current), z.Zak_Mat_Phase(r, c, a, h, current)));
      }
    // Equation (u, v): sum_c U(u,c) A(c,v) - sum_c B(u,c) U(c,v) = 0.
    for (int u = 1; u <= d; ++u)
      for (int v = 1; v <= d; ++v) {
        const int row = (t - 1) * nu + (u - 1) * d + v;
        for (int c = 1; c <= d; ++c) {
          // Unknown U(r, c) is column (r - 1) d + c, so for d = 2 U(2,1) is column 3. The d^2
          // equations of one generator follow those of the one before.
          eq(row, (u - 1) * d + c) += A[c - 1][v - 1];
          eq(row, (c - 1) * d + v) -= B[u - 1][c - 1];
        }
      }
  }
  std::vector<int> pivots;
  int rank = 0;
  Row_Echelon_Cmplx(sys, rows, nu, pivots, rank);
  std::vector<cplx> x;
  if (!Null_Vector_Cmplx(sys, nu, pivots, rank, x)) x.assign(static_cast<size_t>(nu) + 1, cplx(0.0, 0.0));
  double len = 0.0;
  // The first d unknowns are the first row of U. By Schur's lemma the solution for a unitary irrep
  // is a multiple of a unitary matrix, so scaling this row to length 1 makes all of U unitary. Its
  // overall phase stays arbitrary.
  for (int c = 1; c <= d; ++c) len += std::norm(x[static_cast<size_t>(c)]);
  len = std::sqrt(len);
  if (len < 1.0e-6) len = 1.0;
  cplx U[3][3]{};
  for (int r = 1; r <= d; ++r)
    for (int c = 1; c <= d; ++c) U[r - 1][c - 1] = x[static_cast<size_t>((r - 1) * d + c)] / len;
  // U^p by repeated products.
  cplx P[3][3]{};
  for (int r = 0; r < d; ++r)
    for (int c = 0; c < d; ++c) P[r][c] = U[r][c];
  for (int s = 2; s <= p; ++s) {
    cplx Q[3][3]{};
    for (int r = 0; r < d; ++r)
      for (int c = 0; c < d; ++c)
        for (int m = 0; m < d; ++m) Q[r][c] += P[r][m] * U[m][c];
    for (int r = 0; r < d; ++r)
      for (int c = 0; c < d; ++c) P[r][c] = Q[r][c];
  }
  out = Intertwining{};
  bool found = false;
  for (int r = 1; r <= d && !found; ++r)
    for (int c = 1; c <= d && !found; ++c) {
      float mod = 0.0f, ph = 0.0f;
      // U^p and the matrix of g^p differ by a scalar only, so the phase of one element is enough
      // to find the factor that U lacks. The position is returned too, because the caller must
      // read the same element of the irrep at h0.
      store(P[r - 1][c - 1], mod, ph);
      if (mod != 0.0f) {
        out.r0 = r;
        out.c0 = c;
        out.psi = ph;
        found = true;
      }
    }
  for (int r = 1; r <= d; ++r)
    for (int c = 1; c <= d; ++c) store(U[r - 1][c - 1], out.Umod(r, c), out.Uphase(r, c));
}

// Builds the irreps of the little group along a chain of subgroups, starting from one irrep of
// dimension 1 for the identity. Step i goes from H, elements 1..GEN[i]-1, to the group ending
// before GEN[i+1], or at N for the last step. An irrep of H that is its own conjugate under g is
// extended in p ways; p different conjugates together induce one irrep. The elements must be in
// the order that Extend_Group_By_Generator produces. On success the result lies in buffer current;
// on false, message gives the reason.
bool Get_Irreps_Zak(const korv::Vec3f& k, const Generator_Positions& GEN, int n, int N, int ngen,
                    const Seitz_Array& elements, int& order, int& current, Zak_Results& z, std::string& message) {
  message.clear();
  z.Zak_Irrep_Count[1] = 1;
  z.Zak_Char_Modulus[1][1][1] = 1.0f;
  z.Zak_Char_Phase[1][1][1] = 0.0f;
  z.Zak_Dims[1][1] = 1;
  current = 1;
  order = 1;
  if (ngen == 0) return true;
  int next = 2;
  Seitz_Array work{};
  korv::Mat<int, 3, 24> Conj_Index{}, Conj_Phase{};
  for (int i = 1; i <= n; ++i) {
    const Seitz& g = elements(GEN[static_cast<size_t>(i)]);
    const int m = GEN[static_cast<size_t>(i)] - 1;
    const int top = i < n ? GEN[static_cast<size_t>(i + 1)] - 1 : N;
    const int p = m > 0 ? top / m : 0;
    // The construction needs a coset count p of 2 or 3 that divides exactly, and the conjugation
    // tables have 24 columns, which bounds the subgroup order m.
    if ((p != 2 && p != 3) || p * m != top || m > 24) {
      message = "generator " + std::to_string(i) + " of the little group has an index other than 2 or 3";
      return false;
    }
    // The buffer still holds irreps from two steps earlier. Only its count is cleared, so elements
    // outside the block of an irrep's own dimension carry no meaning.
    z.Zak_Irrep_Count[static_cast<size_t>(next)] = 0;
    order = top;
    work(1) = Seitz_Inverse(g);
    const int nirr = z.Zak_Irrep_Count[static_cast<size_t>(current)];
    std::array<bool, Zak_Max_Irreps + 1> pending{};
    for (int a = 1; a <= nirr; ++a) pending[static_cast<size_t>(a)] = true;

    // Conjugation tables: g^-(s-1) h_l g^(s-1) against the elements of H.
    for (int s = 2; s <= p; ++s) {
      if (s == 2) {
        for (int l = 1; l <= m; ++l) {
          // Slot 47 - l holds the conjugate of element l. With m at most 24 these are slots 23 to
          // 46, clear of the inverse in slot 1 and of the scratch slots 0, 48 and 49.
          work(48) = Seitz_Product(elements(l), g);
          work(47 - l) = Seitz_Product(work(1), work(48));
        }
      } else {
        work(0) = Seitz_Product(work(1), work(1));
        work(49) = Seitz_Product(g, g);
        for (int l = 1; l <= m; ++l) {
          work(48) = Seitz_Product(work(0), elements(l));
          work(47 - l) = Seitz_Product(work(48), work(49));
        }
      }
      for (int l = 1; l <= m; ++l) {
        // H must be normal for each conjugate to be found again in it. The product may differ from
        // the listed element by a lattice translation, whose phase is kept beside the index.
        const int j = last_with_rotation(elements, m, work(47 - l));
        if (j == 0) {
          message = "the subgroup of the little group is not normal";
          return false;
        }
        Conj_Index(s, l) = j;
        Conj_Phase(s, l) = nint(Translation_Phase(k, work(47 - l), elements(j)));
      }
    }

    // Each pass uses up one whole set of conjugate irreps. With H a three-fold rotation group and
    // g a mirror containing the axis, at k = 0, the unit irrep gives two of dimension 1 and the
    // other two join into one of dimension 2: 1 + 1 + 4 = 6, the order of the new group.
    for (int a = 1; a <= nirr; ++a) {
      if (!pending[static_cast<size_t>(a)]) continue;
      const int d = z.Zak_Dims[static_cast<size_t>(current)][static_cast<size_t>(a)];
      std::array<int, 4> conj{};
      for (int s = 2; s <= p; ++s) {
        // The search may start at a, because earlier irreps were taken together with all their
        // conjugates.
        for (int b = a; b <= nirr; ++b) {
          if (z.Zak_Dims[static_cast<size_t>(current)][static_cast<size_t>(b)] != d) continue;
          bool match = true;
          // A one-dimensional irrep is fixed by its values on the generators, so the positions in
          // GEN, slot 0 included, are enough. Higher dimensions need the character on all m
          // elements of H.
          const int count = d == 1 ? i : m;
          for (int q = 0; q < count && match; ++q) {
            const int l = d == 1 ? GEN[static_cast<size_t>(q)] : q + 1;
            const int lc = Conj_Index(s, l);
            const float cm = z.Zak_Char_Modulus[static_cast<size_t>(current)][static_cast<size_t>(a)][static_cast<size_t>(lc)];
            float cp = z.Zak_Char_Phase[static_cast<size_t>(current)][static_cast<size_t>(a)][static_cast<size_t>(lc)] +
                       static_cast<float>(Conj_Phase(s, l));
            const float bm = z.Zak_Char_Modulus[static_cast<size_t>(current)][static_cast<size_t>(b)][static_cast<size_t>(l)];
            const float bp = z.Zak_Char_Phase[static_cast<size_t>(current)][static_cast<size_t>(b)][static_cast<size_t>(l)];
            if (std::abs(cm - bm) >= 1.0e-4f) {
              match = false;
            } else if (cm >= 1.0e-4f) {
              // Phases are compared only where the character is not zero, as the phase of zero
              // means nothing. The sum is first brought back into one turn, since the stored side
              // is reduced: 20 + 8 must match 4.
              cp = std::fmod(cp + 24.0f, 24.0f);
              if (24.0f - cp < 1.0e-4f) cp = 0.0f;
              if (std::abs(cp - bp) >= 1.0e-4f) match = false;
            }
          }
          if (match) {
            // Marking b here, including b = a, keeps a conjugate from inducing the same irrep a
            // second time later.
            pending[static_cast<size_t>(b)] = false;
            conj[static_cast<size_t>(s)] = b;
          }
        }
        if (conj[static_cast<size_t>(s)] == 0) {
          message = "no conjugate found for an irrep of a subgroup of the little group";
          return false;
        }
      }
      // The power g^p and the element h0 of H with its rotation.
      work(50 - p) = Seitz_Product(g, g);
      if (p == 3) work(48) = Seitz_Product(g, work(47));
      const int h0 = last_with_rotation(elements, m, work(48));
      if (h0 == 0) {
        message = "a power of a generator of the little group is not in its subgroup";
        return false;
      }
      // The phase by which g^p differs from the listed h0; both branches need it to express the
      // matrix of g^p through that of h0.
      const float phi0 = Translation_Phase(k, work(48), elements(h0));
      const int cur = current;

      if (conj[2] == a) {
        // Extension of a self-conjugate irrep.
        Intertwining U;
        if (d == 1) {
          U.Umod(1, 1) = 1.0f;
        } else {
          if (d > 3) {
            message = "a self-conjugate irrep above dimension 3 must be extended";
            return false;
          }
          Get_Intertwining_Matrix(i - 1, d, a, GEN, Conj_Index, Conj_Phase, z, cur, p, U);
        }
        for (int jx = 1; jx <= p; ++jx) {
          int& cnt = z.Zak_Irrep_Count[static_cast<size_t>(next)];
          if (cnt >= Zak_Max_Irreps) {
            message = "more than 12 irreps in a subgroup of the little group";
            return false;
          }
          const int nn = ++cnt;
          z.Zak_Dims[static_cast<size_t>(next)][static_cast<size_t>(nn)] = d;
          // The matrix of g is exp(i theta) U, and its p-th power must equal the matrix of g^p;
          // hence p theta + psi is phi0 plus the phase of h0's element, up to whole turns. Those
          // turns give the p different extensions: for p = 2 and phi0 = 12 with the rest zero,
          // theta is 6 and 18, the factors i and -i.
          const float theta =
              (24.0f * static_cast<float>(jx - 1) + phi0 - U.psi + z.Zak_Mat_Phase(U.r0, U.c0, a, h0, cur)) / static_cast<float>(p);
          for (int l = 1; l <= m; ++l) {
            z.Zak_Char_Modulus[static_cast<size_t>(next)][static_cast<size_t>(nn)][static_cast<size_t>(l)] =
                z.Zak_Char_Modulus[static_cast<size_t>(cur)][static_cast<size_t>(a)][static_cast<size_t>(l)];
            z.Zak_Char_Phase[static_cast<size_t>(next)][static_cast<size_t>(nn)][static_cast<size_t>(l)] =
                z.Zak_Char_Phase[static_cast<size_t>(cur)][static_cast<size_t>(a)][static_cast<size_t>(l)];
            for (int r = 1; r <= d; ++r)
              for (int c = 1; c <= d; ++c) {
                z.Zak_Mat_Modulus(r, c, nn, l, next) = z.Zak_Mat_Modulus(r, c, a, l, cur);
                z.Zak_Mat_Phase(r, c, nn, l, next) = z.Zak_Mat_Phase(r, c, a, l, cur);
              }
          }
          cplx Dg[3][3]{};
          for (int r = 1; r <= d; ++r)
            for (int c = 1; c <= d; ++c) Dg[r - 1][c - 1] = polar24(U.Umod(r, c), U.Uphase(r, c) + theta);
          // Element e is g times prev, so its matrix is Dg times one already stored. The cosets
          // must be filled in rising s, as each reads the one before it.
          for (int s = 1; s < p; ++s)
            for (int l = 1; l <= m; ++l) {
              const int e = l + s * m, prev = l + (s - 1) * m;
              cplx tr(0.0, 0.0);
              for (int r = 1; r <= d; ++r)
                for (int c = 1; c <= d; ++c) {
                  cplx v(0.0, 0.0);
                  for (int q = 1; q <= d; ++q)
                    v += Dg[r - 1][q - 1] * polar24(z.Zak_Mat_Modulus(q, c, nn, prev, next), z.Zak_Mat_Phase(q, c, nn, prev, next));
                  store(v, z.Zak_Mat_Modulus(r, c, nn, e, next), z.Zak_Mat_Phase(r, c, nn, e, next));
                  if (r == c) tr += v;
                }
              store(tr, z.Zak_Char_Modulus[static_cast<size_t>(next)][static_cast<size_t>(nn)][static_cast<size_t>(e)],
                    z.Zak_Char_Phase[static_cast<size_t>(next)][static_cast<size_t>(nn)][static_cast<size_t>(e)]);
            }
        }
      } else {
        // Induction from p mutually conjugate irreps.
        const int D = p * d;
        // The induced matrix has p blocks of size d each way, so three conjugates of dimension 2
        // just fit.
        if (D > Zak_Max_Dim) {
          message = "an induced irrep of the little group exceeds dimension 6";
          return false;
        }
        int& cnt = z.Zak_Irrep_Count[static_cast<size_t>(next)];
        if (cnt >= Zak_Max_Irreps) {
          message = "more than 12 irreps in a subgroup of the little group";
          return false;
        }
        const int nn = ++cnt;
        z.Zak_Dims[static_cast<size_t>(next)][static_cast<size_t>(nn)] = D;
        cplx P[6][6]{};
        // The matrix of g^p, which enters when g carries the last coset back to the first.
        for (int r = 1; r <= d; ++r)
          for (int c = 1; c <= d; ++c)
            P[r - 1][c - 1] = polar24(z.Zak_Mat_Modulus(r, c, a, h0, cur), z.Zak_Mat_Phase(r, c, a, h0, cur) + phi0);
        for (int l = 1; l <= m; ++l) {
          // Row 1 of the tables becomes the trivial conjugation, so that block u = 0 can use the
          // same formula as the others.
          Conj_Index(1, l) = l;
          Conj_Phase(1, l) = 0;
        }
        for (int l = 1; l <= m; ++l) {
          for (int r = 1; r <= D; ++r)
            for (int c = 1; c <= D; ++c) {
              z.Zak_Mat_Modulus(r, c, nn, l, next) = 0.0f;
              z.Zak_Mat_Phase(r, c, nn, l, next) = 0.0f;
            }
          cplx tr(0.0, 0.0);
          for (int u = 0; u < p; ++u) {
            // On H the induced matrix is block diagonal: block u is the irrep a at g^-u h g^u. Its
            // character is the sum of the block traces.
            const int lc = Conj_Index(u + 1, l);
            for (int r = 1; r <= d; ++r)
              for (int c = 1; c <= d; ++c) {
                const float mod = z.Zak_Mat_Modulus(r, c, a, lc, cur);
                const float ph = std::fmod(z.Zak_Mat_Phase(r, c, a, lc, cur) + static_cast<float>(Conj_Phase(u + 1, l)) + 24.0f, 24.0f);
                z.Zak_Mat_Modulus(u * d + r, u * d + c, nn, l, next) = mod;
                z.Zak_Mat_Phase(u * d + r, u * d + c, nn, l, next) = mod == 0.0f ? 0.0f : ph;
                if (r == c) tr += polar24(mod, ph);
              }
          }
          store(tr, z.Zak_Char_Modulus[static_cast<size_t>(next)][static_cast<size_t>(nn)][static_cast<size_t>(l)],
                z.Zak_Char_Phase[static_cast<size_t>(next)][static_cast<size_t>(nn)][static_cast<size_t>(l)]);
        }
        for (int s = 1; s < p; ++s)
          for (int l = 1; l <= m; ++l) {
            const int e = l + s * m, prev = l + (s - 1) * m;
            // Outside H the character is exactly zero: g shifts each coset to the next, so no
            // diagonal block is filled. Storing the zero directly avoids rounding residue. For p =
            // 2 and d = 1 the matrix of g is (0, P; 1, 0).
            z.Zak_Char_Modulus[static_cast<size_t>(next)][static_cast<size_t>(nn)][static_cast<size_t>(e)] = 0.0f;
            z.Zak_Char_Phase[static_cast<size_t>(next)][static_cast<size_t>(nn)][static_cast<size_t>(e)] = 0.0f;
            for (int v = 0; v < p; ++v) {
              // Blocks (u, v) = blocks (u - 1, v) of the previous coset.
              for (int u = 1; u < p; ++u)
                for (int r = 1; r <= d; ++r)
                  for (int c = 1; c <= d; ++c) {
                    z.Zak_Mat_Modulus(u * d + r, v * d + c, nn, e, next) = z.Zak_Mat_Modulus((u - 1) * d + r, v * d + c, nn, prev, next);
                    z.Zak_Mat_Phase(u * d + r, v * d + c, nn, e, next) = z.Zak_Mat_Phase((u - 1) * d + r, v * d + c, nn, prev, next);
                  }
              // Block (0, v) = P times block (p - 1, v).
              for (int r = 1; r <= d; ++r)
                for (int c = 1; c <= d; ++c) {
                  cplx val(0.0, 0.0);
                  for (int q = 1; q <= d; ++q)
                    val += P[r - 1][q - 1] * polar24(z.Zak_Mat_Modulus((p - 1) * d + q, v * d + c, nn, prev, next),
                                                     z.Zak_Mat_Phase((p - 1) * d + q, v * d + c, nn, prev, next));
                  store(val, z.Zak_Mat_Modulus(r, v * d + c, nn, e, next), z.Zak_Mat_Phase(r, v * d + c, nn, e, next));
                }
            }
          }
      }
    }
    // The buffers change roles between 1 and 2: the irreps just built become those of the subgroup
    // in the next step, or the result after the last.
    current = current % 2 + 1;
    next = next % 2 + 1;
  }
  order = N;
  return true;
}

}  // namespace symmodes
