/*
 * Works out how the symmetry of an atom's site restricts its three coordinates, and rewrites their
 * codes and multipliers to match. Site_Stabilizer_Of collects the group operators that keep the
 * point, solve_site turns their rotations into one Coordinate_Tie per coordinate, and
 * Get_Position_Constraints numbers the coordinates and applies the ties. With an output unit it
 * also lists the constraints operator by operator, using the texts of tie_texts.
 */
#include "korv_refinement_codes_positions.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "korv_error_pair.h"
#include "korv_io_format.h"
#include "korv_io_units.h"

namespace korv {

namespace {

// What the site does to one coordinate.
struct Coordinate_Tie {
  int kind = 1;         // 0 fixed, 1 free, 2 follows master
  int master = 0;       // coordinate followed (kind 2)
  double factor = 1.0;  // coordinate = factor x master
};

// Constraints of the rotations R(ptr(2..n)) on the coordinates: Gaussian
// elimination of the stacked (R - I) with the columns taken z, y, x, so that
// the pivots (dependent coordinates) are the latest ones.
void solve_site(const Space_Group_Type& g, const int* op_numbers, int n, Coordinate_Tie tie[3]) {
  double a[3][3] = {};  // reduced rows, columns in the order z, y, x
  int rank = 0;
  // Stored rows stay fully reduced with a leading 1, so a row that depends on them shrinks to zero
  // and is dropped, and rank cannot pass 3.
  auto add_row = [&](double r[3]) {
    for (int i = 0; i < rank; ++i) {
      int p = 0;
      while (p < 3 && std::abs(a[i][p]) < 1e-9) ++p;
      const double f = r[p];
      if (std::abs(f) > 1e-9)
        for (int c = 0; c < 3; ++c) r[c] -= f * a[i][c];
    }
    int p = 0;
    while (p < 3 && std::abs(r[p]) < 1e-9) ++p;
    if (p == 3 || rank == 3) return;
    const double d = r[p];
    for (int c = 0; c < 3; ++c) r[c] /= d;
    for (int i = 0; i < rank; ++i) {
      const double f = a[i][p];
      if (std::abs(f) > 1e-9)
        for (int c = 0; c < 3; ++c) a[i][c] -= f * r[c];
    }
    for (int c = 0; c < 3; ++c) a[rank][c] = r[c];
    ++rank;
  };
  // Starts at the second operator, since the first is taken as the identity, which sets no
  // condition; with n of 1 or less the coordinates stay free.
  for (int k = 1; k < n; ++k) {
    const Mat3i& R = g.SymOp(op_numbers[k]).Rotation;
    for (int i = 1; i <= 3; ++i) {
      double r[3];
      // Column j goes to r[3 - j], so z comes first. A rotation that turns (x, y, z) into (y, x,
      // z) gives the row (0, 1, -1): y is the pivot and follows x with factor 1.
      for (int j = 1; j <= 3; ++j) r[3 - j] = R(i, j) - (i == j ? 1.0 : 0.0);
      add_row(r);
    }
  }
  for (int j = 0; j < 3; ++j) tie[j] = Coordinate_Tie{};
  bool pivot[3] = {false, false, false};
  for (int i = 0; i < rank; ++i) {
    int p = 0;
    while (p < 3 && std::abs(a[i][p]) < 1e-9) ++p;
    if (p < 3) pivot[p] = true;
  }
  for (int i = 0; i < rank; ++i) {
    int p = 0;
    while (p < 3 && std::abs(a[i][p]) < 1e-9) ++p;
    if (p == 3) continue;
    const int coord = 2 - p;  // column p is coordinate 3 - p (0-based 2 - p)
    int nfree = 0, master = -1;
    double factor = 0.0;
    for (int c = 0; c < 3; ++c) {
      if (c == p || pivot[c] || std::abs(a[i][c]) < 1e-9) continue;
      ++nfree;
      master = 2 - c;
      factor = -a[i][c];
    }
    if (nfree == 0) {
      tie[coord].kind = 0;
    } else if (nfree == 1) {
      tie[coord].kind = 2;
      tie[coord].master = master;
      tie[coord].factor = factor;
    }
  }
}

// Code texts of the listing: "  0", "  a", " -a", " 2a" ...
void tie_texts(const Coordinate_Tie tie[3], std::string txt[3]) {
  static const char letter[3] = {'a', 'b', 'c'};
  for (int j = 0; j < 3; ++j) txt[j] = std::string("  ") + letter[j];
  for (int j = 0; j < 3; ++j) {
    const Coordinate_Tie& t = tie[j];
    if (t.kind == 0) {
      txt[j] = "  0";
    } else if (t.kind == 2) {
      const char l = letter[t.master];
      if (std::abs(t.factor - 1.0) < 1e-6) txt[j] = std::string("  ") + l;
      else if (std::abs(t.factor + 1.0) < 1e-6) txt[j] = std::string(" -") + l;
      else if (std::abs(t.factor - 2.0) < 1e-6) txt[j] = std::string(" 2") + l;
      else if (std::abs(t.factor + 2.0) < 1e-6) txt[j] = std::string("-2") + l;
      else if (std::abs(std::abs(t.factor) - 0.5) < 1e-6) {
        // Avoids a fraction by doubling the master: y = x/2 gives " 2a" for x and "  a" for y. A
        // master has a lower index than its follower, so the loop does not overwrite this text
        // later.
        txt[j] = std::string(t.factor < 0 ? " -" : "  ") + l;
        txt[t.master] = std::string(" 2") + l;
      } else {
        txt[j] = std::string("  ?");
      }
    }
  }
}

}  // namespace

int Site_Stabilizer_Of(const Vec3f& x, const Space_Group_Type& group, Array1<int>& ops, Array2<float>& shifts) {
  const int cap = std::min(ops.size(), shifts.cols());
  if (cap < 1) return 0;
  int order = 1;
  // Operator 1 is entered untested as the identity; the search starts at 2 and ends early when the
  // arrays are full.
  ops(1) = 1;
  for (int i = 1; i <= 3; ++i) shifts(i, 1) = 0.0f;
  const int m = std::min(group.Multiplicity, group.SymOp.size());
  for (int j = 2; j <= m && order < cap; ++j) {
    const Sym_Oper_Type& op = group.SymOp(j);
    double d[3], s = 0.0;
    for (int i = 1; i <= 3; ++i) {
      double y = op.Translation(i);
      for (int k = 1; k <= 3; ++k) y += op.Rotation(i, k) * static_cast<double>(x(k));
      d[i - 1] = y - x(i);
      s += std::abs(d[i - 1] - std::round(d[i - 1]));
    }
    // The limit applies to the sum of the three distances from whole numbers, so an image that
    // differs by a lattice translation is accepted.
    if (s > 4.0e-4) continue;
    ++order;
    ops(order) = j;
    // Brings the image back onto x: inversion turns 0.5 into -0.5, d is -1 and the stored shift is
    // 1.
    for (int i = 1; i <= 3; ++i) shifts(i, order) = static_cast<float>(-std::round(d[i - 1]));
  }
  return order;
}

void Get_Position_Constraints(const Vec3f& x, const Space_Group_Type& group, int& count, Vec3i& codes,
                              Vec3f& mult, std::optional<int> order, const Array1<int>* ops,
                              const Array2<float>* shifts, std::optional<int> unit) {
  static Array1<int> own_ptr(192, 0);
  static Array2<float> own_atr(3, 192, 0.0f);
  int n = 0;
  int numbers[192] = {};
  // The caller's stabilizer counts only if order, ops and shifts are all given; otherwise it is
  // computed from x.
  const bool given = order && ops && shifts;
  if (given) {
    n = std::clamp(*order, 0, std::min(192, ops->size()));
    for (int k = 1; k <= n; ++k) numbers[k - 1] = (*ops)(k);
  } else {
    n = Site_Stabilizer_Of(x, group, own_ptr, own_atr);
    for (int k = 1; k <= n; ++k) numbers[k - 1] = own_ptr(k);
  }
  const Array2<float>& atr = given ? *shifts : own_atr;
  // Operator numbers outside the group are not used.
  int m = n >= 1 ? 1 : 0;
  for (int k = 2; k <= n; ++k)
    if (numbers[k - 1] >= 1 && numbers[k - 1] <= group.SymOp.size()) numbers[m++] = numbers[k - 1];
  n = m;

  // New numbers go to uncoded coordinates whose multiplier is not near zero. This must precede the
  // ties, because a follower copies the code its master has by then.
  for (int i = 1; i <= 3; ++i)
    if (codes(i) < 1 && std::abs(mult(i)) > 0.001f) codes(i) = ++count;

  if (unit) {
    io::write_line(*unit, "");
    io::write_fmt(*unit, "(a,3f10.5)", " => Atom Position:", x(1), x(2), x(3));
    if (n >= 2) io::write_line(*unit, " => List of symmetry element of the stabilizer without identity:");
  }

  Coordinate_Tie tie[3];
  std::string txt[3];
  if (unit)
    for (int k = 2; k <= n; ++k) {
      // Passing k solves with the first k operators, so the listing shows the constraints building
      // up.
      solve_site(group, numbers, k, tie);
      tie_texts(tie, txt);
      const Sym_Oper_Type& op = group.SymOp(numbers[k - 1]);
      Vec3f t = op.Translation;
      // With the stored shift added, the printed operator is the one that maps the point onto
      // itself.
      if (given || k <= own_atr.cols())
        for (int i = 1; i <= 3; ++i) t(i) += atr(i, k);
      std::string op_text = blank_text(40), symbol = blank_text(40);
      get_symsymbi(op.Rotation, t, op_text);
      {
        // the symbol writer resets the symmetry error pair: the caller's stays
        Error_Pair_Guard keep(Symm_Error_Flag, Symm_Error_Message);
        symmetry_symbol_str(op.Rotation, t, symbol);
      }
      const bool on_inversion = tie[0].kind == 0 && tie[1].kind == 0 && tie[2].kind == 0 &&
                                symbol.find(';') != std::string::npos;
      io::write_fmt(*unit, "(a,i2,a,t20,a,t55,a,t90,a,3(a,a))", "     Operator ", k, ": ", trimmed(op_text),
                    trimmed(symbol), on_inversion ? "  ssymb:" : "  Ssymb:", txt[0], "  ", txt[1], "  ",
                    txt[2], "  ");
    }
  // Solved with all n operators here, since the listing loop runs only with a unit.
  solve_site(group, numbers, n, tie);

  const Vec3i code_in = codes;
  const Vec3f mult_in = mult;
  for (int j = 0; j < 3; ++j) {
    const int i = j + 1;
    if (tie[j].kind == 0) {
      codes(i) = 0;
      mult(i) = 0.0f;
    } else if (tie[j].kind == 2) {
      // With y = 2x and z fixed, codes 1, 2, 3 and multipliers 1, 1, 1 become 1, 1, 0 and 1, 2, 0.
      codes(i) = code_in(tie[j].master + 1);
      mult(i) = static_cast<float>(tie[j].factor) * mult_in(tie[j].master + 1);
    }
  }
  // Also clears a follower whose master has a multiplier near zero, so no code stays on a
  // coordinate that cannot move.
  for (int i = 1; i <= 3; ++i)
    if (std::abs(mult(i)) < 0.001f) codes(i) = 0;

  if (unit) {
    tie_texts(tie, txt);
    io::write_fmt(*unit, "(a,3i5)", "     Codes positions: ", codes(1), codes(2), codes(3));
    io::write_fmt(*unit, "(a,3f5.1)", "     Multipliers    : ", mult(1), mult(2), mult(3));
    io::write_line(*unit, "     Codes   string : ( " + txt[0] + txt[1] + txt[2] + " )");
  }
}

}  // namespace korv
