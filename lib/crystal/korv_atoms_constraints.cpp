// korv_atoms, site-symmetry constraints of a symmetric second-rank tensor.
//
// Method: the sum over the stabilizer G_x of R T0 R^T of a generic symmetric
// tensor T0 (components 17, 13, 11 on the diagonal, 7, 3, 5 off it) is
// invariant under G_x, and its component pattern is the pattern forced by
// the site symmetry (symmetrisation over the site group, International Tables
// Vol. D, ch. 1.1).  A fixed decision table reads the pattern off (the
// relations of Peterse & Palm, Acta Cryst. 20 (1966) 147).
#include "korv_atoms_constraints.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "korv_crystallographic_symmetry.h"
#include "korv_io_format.h"
#include "korv_io_units.h"

namespace korv {

namespace {

// The outcome of the decision table.
struct Pattern {
  std::string sym = "abcdef";
  Vec<float, 6> m{{1, 1, 1, 1, 1, 1}};
  Vec<int, 6> dep{};  // dep(i) = j: component i follows component j (0: own)
};

// Reads the relations off t = (t11, t22, t33, t12, t13, t23) (step 6 of the
// routine: the first matching row applies).  Relations on values are
// V(i) = m(i) V(dep(i)) for dependent components; symbol '0' is a fixed zero.
Pattern decide(const Vec<int, 6>& t) {
  const int t11 = t(1), t22 = t(2), t33 = t(3), t12 = t(4), t13 = t(5), t23 = t(6);
  auto h = [](int n) { return n / 2; };  // truncated toward zero
  Pattern p;
  auto set = [&p](const char* sym, std::initializer_list<float> m) {
    p.sym = sym;
    int i = 1;
    for (float v : m) p.m(i++) = v;
  };
  auto tie = [&p](int i, int j) { p.dep(i) = j; };

  if (t11 == t22 && t11 != t33) {
    if (t12 == 0 && t13 == 0 && t23 == 0) {
      set("aac000", {1, 1, 1, 0, 0, 0});
      tie(2, 1);
    } else if (t13 == 0 && t23 == 0 && t12 == h(t11)) {
      set("aaca00", {1, 1, 1, 0.5f, 0, 0});
      tie(2, 1);
      tie(4, 1);
    } else if (t13 == 0 && t23 == 0) {
      set("aacd00", {1, 1, 1, 1, 0, 0});
      tie(2, 1);
    } else if (t13 == t23) {
      set("aacdee", {1, 1, 1, 1, 1, 1});
      tie(2, 1);
      tie(6, 5);
    } else if (t13 == -t23) {
      set("aacdee", {1, 1, 1, 1, 1, -1});
      tie(2, 1);
      tie(6, 5);
    }
  } else if (t11 == t22 && t11 == t33) {
    bool row = true;
    if (t12 == 0 && t13 == 0 && t23 == 0) {
      set("aaa000", {1, 1, 1, 0, 0, 0});
    } else if (t12 == t13 && t12 == t23) {
      set("aaaddd", {1, 1, 1, 1, 1, 1});
    } else if (t12 == t13 && t12 == -t23) {
      set("aaaddd", {1, 1, 1, 1, 1, -1});
    } else if (t12 == -t13 && t12 == -t23) {
      set("aaaddd", {1, 1, 1, 1, -1, -1});
    } else if (t12 == -t13 && t12 == t23) {
      set("aaaddd", {1, 1, 1, 1, -1, 1});
    } else {
      row = false;
    }
    if (row) {
      tie(2, 1);
      tie(3, 1);
      if (p.sym[3] == 'd') {
        tie(5, 4);
        tie(6, 4);
      }
    }
  } else if (t11 == t33) {  // t22 different
    bool row = true;
    if (t12 == 0 && t23 == 0 && t13 == 0) {
      set("aba000", {1, 1, 1, 0, 0, 0});
    } else if (t12 == 0 && t23 == 0) {
      set("aba0e0", {1, 1, 1, 0, 1, 0});
    } else if (t12 == t23) {
      set("abaded", {1, 1, 1, 1, 1, 1});
      tie(6, 4);
    } else if (t12 == -t23) {
      set("abaded", {1, 1, 1, 1, 1, -1});
      tie(6, 4);
    } else {
      row = false;
    }
    if (row) tie(3, 1);
  } else if (t22 == t33) {  // t11 different
    bool row = true;
    if (t12 == 0 && t13 == 0 && t23 == 0) {
      set("abb000", {1, 1, 1, 0, 0, 0});
    } else if (t12 == 0 && t13 == 0) {
      set("abb00f", {1, 1, 1, 0, 0, 1});
    } else if (t12 == t13) {
      set("abbddf", {1, 1, 1, 1, 1, 1});
      tie(5, 4);
    } else if (t12 == -t13) {
      set("abbddf", {1, 1, 1, 1, -1, 1});
      tie(5, 4);
    } else {
      row = false;
    }
    if (row) tie(3, 2);
  } else {  // all diagonal components different
    if (t12 == 0 && t13 == 0 && t23 == 0) {
      set("abc000", {1, 1, 1, 0, 0, 0});
    } else if (t12 == 0 && t13 == 0) {
      set("abc00f", {1, 1, 1, 0, 0, 1});
    } else if (t13 == 0 && t23 == 0 && t12 == h(t11)) {
      set("abca00", {1, 1, 1, 0.5f, 0, 0});
      tie(4, 1);
    } else if (t13 == 0 && t23 == 0 && t12 == h(t22)) {
      set("abcb00", {1, 1, 1, 0.5f, 0, 0});
      tie(4, 2);
    } else if (t13 == 0 && t23 == 0) {
      set("abcd00", {1, 1, 1, 1, 0, 0});
    } else if (t12 == 0 && t23 == 0) {
      set("abc0e0", {1, 1, 1, 0, 1, 0});
    } else if (t12 == h(t11) && t13 == 0) {
      set("abca0f", {1, 1, 1, 0.5f, 0, 1});
      tie(4, 1);
    } else if (t12 == h(t22) && t23 == 0) {
      set("abcbe0", {1, 1, 1, 0.5f, 1, 0});
      tie(4, 2);
    } else if (t12 == h(t22) && t13 == h(t23)) {
      set("abcbff", {1, 1, 1, 0.5f, 0.5f, 1});
      tie(4, 2);
      tie(5, 6);
    } else if (t12 == h(t11) && t23 == h(t13)) {
      set("abcaee", {1, 1, 1, 0.5f, 1, 0.5f});
      tie(4, 1);
      tie(6, 5);
    }
  }
  return p;
}

}  // namespace

void Get_Tensor_Constraints(const Vec3f& x, Vec<float, 6>& V, const Space_Group_Type& group, int& n_param,
                            Vec<int, 6>& codes, Vec<float, 6>& M, std::optional<int> order, const Array1<int>* ops,
                            std::optional<int> unit) {
  // New codes, in component order, for the components refined on input
  // but without a code yet; the working codes w hold them.
  Vec<float, 6> w{};
  for (int i = 1; i <= 6; ++i)
    w(i) = codes(i) < 1 && std::abs(M(i)) > 0.01f ? static_cast<float>(++n_param) : static_cast<float>(codes(i));

  // Stabilizer of the site, the identity first.
  int n_ops = 0;
  Array1<int> ptr;
  if (order && ops) {
    n_ops = std::min(*order, ops->size());
    ptr = *ops;
  } else {
    const int room = std::max(group.Multiplicity, 1);
    ptr = Array1<int>(room, 0);
    Array2<float> shifts(3, room);
    get_stabilizer(x, group, n_ops, ptr, shifts);
    n_ops = std::min(n_ops, ptr.size());
  }

  // Tensor_TOT = T0 + sum over the other stabilizer operators of R T0 R^T.
  const Mat3d t0 = Mat3d::from_rows({{17, 7, 3}, {7, 13, 5}, {3, 5, 11}});
  Mat3d tot = t0;
  for (int k = 2; k <= n_ops; ++k) {
    const int op = ptr(k);
    if (op < 1 || op > group.SymOp.size()) continue;
    const Mat3i& r = group.SymOp(op).Rotation;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) {
        double s = 0.0;
        for (int a = 1; a <= 3; ++a)
          for (int b = 1; b <= 3; ++b) s += r(i, a) * t0(a, b) * r(j, b);
        tot(i, j) += s;
      }
  }
  const int ij[6][2] = {{1, 1}, {2, 2}, {3, 3}, {1, 2}, {1, 3}, {2, 3}};
  Vec<int, 6> t{};
  for (int c = 0; c < 6; ++c) t(c + 1) = static_cast<int>(std::lround(1000.0 * tot(ij[c][0], ij[c][1])));

  const Pattern p = decide(t);
  M = p.m;
  // Values obey the relations; fixed zeros are zero.
  for (int i = 1; i <= 6; ++i) {
    if (p.sym[static_cast<size_t>(i - 1)] == '0') {
      V(i) = 0.0f;
      w(i) = 0.0f;
    } else if (p.dep(i) > 0) {
      V(i) = M(i) * V(p.dep(i));
    }
  }
  // Dependent components take the code of their partner.
  for (int i = 1; i <= 6; ++i)
    if (p.sym[static_cast<size_t>(i - 1)] != '0' && p.dep(i) > 0) w(i) = w(p.dep(i));

  for (int i = 1; i <= 6; ++i) {
    if (std::abs(M(i)) < 0.01f || p.sym[static_cast<size_t>(i - 1)] == '0')
      codes(i) = 0;
    else
      codes(i) = static_cast<int>(std::lround(w(i)));
  }

  if (unit) {
    std::string line = "     Codes on TensVal       :  ";
    for (int i = 1; i <= 6; ++i) line += io::fmt("(i5)", codes(i));
    io::write_line(*unit, line);
    line = "     Codes and multipliers:  ";
    for (int i = 0; i < 6; ++i) line += std::string(1, p.sym[static_cast<size_t>(i)]) + " ";
    for (int i = 1; i <= 6; ++i) line += io::fmt("(f7.3)", M(i));
    io::write_line(*unit, line);
    io::write_line(*unit, "     Tensor_TOT matrix:  ");
    for (int i = 1; i <= 3; ++i) {
      line = std::string(22, ' ');
      for (int j = 1; j <= 3; ++j) line += io::fmt("(f12.4)", static_cast<float>(tot(i, j)));
      io::write_line(*unit, line);
    }
  }
}

}  // namespace korv
