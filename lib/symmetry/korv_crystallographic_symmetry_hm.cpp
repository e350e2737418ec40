// korv_crystallographic_symmetry, operators from a Hermann-Mauguin symbol.
//
// The symbol is split into a table of three symmetry directions by four
// character positions; the crystal family found from the table decides how
// the operators of each direction, their powers and their products are
// written.  The rules, and so the order of the operators, are fixed: files
// cite operators by their number in this list.
#include "korv_crystallographic_symmetry_hm.h"

#include <cmath>

#include "korv_crystallographic_symmetry_algebra.h"
#include "korv_crystallographic_symmetry_lattice.h"
#include "korv_string_utilities.h"

namespace korv {

namespace {

// The longest list is a cubic symbol with three directions: 12 operators doubled to 24. Lattice
// centring and an implied inversion are not listed, so they need no room here.
constexpr int max_hm_ops = 24;
constexpr float tol = 2.0e-4f;

// Direction table S(d, p), d = 1..3, p = 1..4.
struct Direction_Table {
  char c[3][4];
  Direction_Table() {
    // Blank is the "not written" value that the rules below test for, so the table has to start
    // blank.
    for (auto& row : c)
      for (char& ch : row) ch = ' ';
  }
  char& operator()(int d, int p) { return c[d - 1][p - 1]; }
  char operator()(int d, int p) const { return c[d - 1][p - 1]; }
  // Looks at the four positions, so the plane of "2/M", which sits in position 3, is found as well
  // as a leading M.
  bool contains(int d, char ch) const {
    for (int p = 1; p <= 4; ++p)
      if (c[d - 1][p - 1] == ch) return true;
    return false;
  }
};

// One operator of the list.
struct Op {
  Mat3i r{};
  Vec3f t{};
};

Mat3i rows(std::initializer_list<std::initializer_list<int>> r) { return Mat3i::from_rows(r); }

Mat3i identity() { return rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}); }


// A.B: B applied first (rotation R_A R_B, translation R_A t_B + t_A).
Op compose(const Op& a, const Op& b) {
  Op c;
  c.r = rot_mul(a.r, b.r);
  const Vec3f rt = rot_apply(a.r, b.t);
  // The sum is not reduced modulo 1. Repeated products may exceed 1 and are brought back by the
  // finishing step of get_so_from_hms.
  for (int i = 1; i <= 3; ++i) c.t(i) = rt(i) + a.t(i);
  return c;
}

bool near(float x, float v) { return std::fabs(x - v) < tol; }

// Cyclic neighbours of a direction: next_dir runs 1, 2, 3, 1 and prev_dir runs 1, 3, 2, 1. For
// direction d the two are the axes perpendicular to it, which is where an n or d glide has its
// components.
int next_dir(int d) { return d % 3 + 1; }
int prev_dir(int d) { return (d + 1) % 3 + 1; }

// Counts '1' and '5' as axis characters because they also occur as screw digits.
bool is_axis_char(char c) { return c >= '1' && c <= '6'; }
bool is_plane_char(char c) {
  return c == 'A' || c == 'B' || c == 'C' || c == 'D' || c == 'M' || c == 'N';
}

// The four passes of the syntax check; the first failure sets the error.
void check_table(const Direction_Table& s) {
  static const std::string_view allowed = "123456ABCDMNP/- ";
  for (int d = 1; d <= 3; ++d)
    for (int p = 1; p <= 4; ++p) {
      const char ch = s(d, p);
      if (allowed.find(ch) == std::string_view::npos) {
        set_symm_error(std::string(" The symbol: ") + ch + " is not allowed");
        return;
      }
      // A 5 is refused in the first position alone; in the second it is the screw digit of 65.
      if (p == 1 && ch == '5') {
        set_symm_error(" The fivefold axis is not allowed");
        return;
      }
    }
  // Second pass: repeats and forbidden neighbours. Stopping at p = 3 keeps p + 1 inside the table.
  // "222" written without blanks falls into one direction and fails here as a repeat.
  for (int d = 1; d <= 3; ++d)
    for (int p = 1; p <= 3; ++p) {
      const char ch = s(d, p);
      if (ch == ' ') continue;
      for (int q = p + 1; q <= 4; ++q)
        if (s(d, q) == ch) {
          set_symm_error(std::string(" The symbol: ") + ch + " has been repeated within the same symmetry direction");
          return;
        }
      // "2M" fails, while "2/M" passes because the slash stands between the axis and the plane.
      if (is_axis_char(ch) && is_plane_char(s(d, p + 1))) {
        set_symm_error(
            " A rotation axis cannot be immediately followed by a plane\r within the same symmetry direction");
        return;
      }
      if (is_plane_char(ch) && is_axis_char(s(d, p + 1))) {
        set_symm_error(
            " A mirror plane cannot be immediately followed by a rotation axis\r within the same symmetry direction");
        return;
      }
    }
  // Third pass: catches planes that are not neighbours, such as "M/C", which the second pass lets
  // through.
  for (int d = 1; d <= 3; ++d) {
    int planes = 0;
    for (int p = 1; p <= 4; ++p)
      if (is_plane_char(s(d, p))) ++planes;
    if (planes > 1) {
      set_symm_error(" There is more than one plane within the same symmetry direction");
      return;
    }
  }
  for (int d = 1; d <= 3; ++d) {
    int axes = 0;
    for (int p = 1; p <= 4; ++p)
      if (is_axis_char(s(d, p))) ++axes;
    // Compares character codes: "31" passes since '3' > '1', and "23" fails. A leading '-' sorts
    // below the digits, so "-31" is refused too.
    if (axes > 1 && static_cast<unsigned char>(s(d, 1)) < static_cast<unsigned char>(s(d, 2))) {
      set_symm_error(std::string(" Screw axis: ") + s(d, 1) + " " + s(d, 2) + " not allowed");
      return;
    }
  }
}

// The working state of one call.
struct Builder {
  Direction_Table s;
  // Blank-separated words after the lattice letter. The family methods use it to tell short
  // symbols from full ones.
  int ndir = 0;         // directions found, 0..3
  // Ends as centric code 2 - flag: 1 without the inversion, 2 with it. When it is 0 the list holds
  // one operator of each pair related by the inversion.
  int flag = 1;         // centre flag: 0 once the inversion is implied
  char letter = ' ';    // lattice letter
  int n = 1;            // operators in the list
  // Index 0 is unused so that k matches the operator number. op[1] must be the identity before a
  // family method runs, since products are built from it; the other rotations start as zero
  // matrices and the method has to fill 2..n.
  Op op[max_hm_ops + 1];  // op[1..n]

  float& t(int k, int i) { return op[k].t(i); }

  void triclinic() {
    n = 1;
    // "-1" adds no operator; the inversion is carried by flag alone.
    if (s(1, 1) == '-') flag = 0;
  }

  void monoclinic() {
    n = 2;
    int u = 0;
    // The unique axis is the last direction not written as '1'. For "1 2 1" direction 3 is '1' and
    // direction 2 is not, so u = 2.
    if (s(3, 1) != '1') u = 3;
    else if (s(2, 1) != '1') u = 2;
    else if (s(1, 1) != '1') u = 1;
    if (u == 0) {
      op[2].r = identity();
      return;
    }
    Mat3i r = identity();
    // A leading 2 gives the twofold along u, otherwise the mirror perpendicular to u. In "2/M" the
    // twofold is listed and the mirror follows from the inversion.
    if (s(u, 1) == '2') {
      for (int i = 1; i <= 3; ++i) r(i, i) = -1;
      r(u, u) = 1;
    } else {
      r(u, u) = -1;
    }
    op[2].r = r;
    // Screw and glide parts add up on the one operator. "P 1 21/C 1" gets 1/2 along b from the
    // screw and 1/2 along c from the glide: -x,y+1/2,-z+1/2.
    for (int d = 1; d <= 3; ++d)
      for (int p = 1; p <= 4; ++p) {
        const char ch = s(d, p);
        if (p == 1 && ch == '2' && s(d, 2) == '1') t(2, d) = 0.5f;
        if (ch == 'A') t(2, 1) = 0.5f;
        if (ch == 'B') t(2, 2) = 0.5f;
        if (ch == 'C') t(2, 3) = 0.5f;
        if (ch == 'N') {
          t(2, next_dir(d)) = 0.5f;
          t(2, prev_dir(d)) = 0.5f;
        }
      }
  }

  void orthorhombic() {
    n = 4;
    // 1. Sign and mode.
    const bool twofold = s(1, 1) == '2' || s(2, 1) == '2' || s(3, 1) == '2';
    // b is the sign applied to the rotations and m selects the completion rule below. A symbol of
    // planes only, such as "P N M A", implies the inversion, so its planes are listed as twofold
    // axes: b = -1 turns each mirror into its product with the inversion.
    int b = 1, m = flag;
    if (!twofold) {
      b = -1;
      m = 0;
      flag = 0;
    }
    // 2. Rotations; 3. translations of each direction alone.
    bool dglide = false;
    for (int d = 1; d <= 3; ++d) {
      // r starts as the mirror perpendicular to d. A written 2 flips its sign, which makes it the
      // twofold along d.
      const int sd = s(d, 1) == '2' ? -1 : 1;
      Mat3i r = identity();
      r(d, d) = -1;
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) r(i, j) *= b * sd;
      op[d + 1].r = r;
      for (int p = 1; p <= 4; ++p) {
        const char ch = s(d, p);
        if (p == 1 && ch == '2' && s(d, 2) == '1') t(d + 1, d) = 0.5f;
        if (ch == 'A') t(d + 1, 1) = 0.5f;
        if (ch == 'B') t(d + 1, 2) = 0.5f;
        if (ch == 'C') t(d + 1, 3) = 0.5f;
        if (ch == 'N') {
          t(d + 1, next_dir(d)) = 0.5f;
          t(d + 1, prev_dir(d)) = 0.5f;
        }
        if (ch == 'D') {
          // With m = 1, as in "F D D 2", the glide takes 1/4 on three axes; in the other mode, as
          // in "F D D D", it takes 1/4 on the two axes perpendicular to d.
          if (m == 1) {
            for (int i = 1; i <= 3; ++i) t(d + 1, i) = 0.25f;
          } else {
            t(d + 1, next_dir(d)) = 0.25f;
            t(d + 1, prev_dir(d)) = 0.25f;
          }
          dglide = true;
        }
      }
    }
    // 4. A d-glide completes the list.
    if (dglide) return;
    bool improper = false;
    // The matrices are diagonal, so the product of the diagonal is the determinant; a negative one
    // marks a mirror or glide.
    for (int k = 2; k <= 4; ++k)
      if (op[k].r(1, 1) * op[k].r(2, 2) * op[k].r(3, 3) < 0) improper = true;
    if (m == 1 && improper) {
      // 5. Point group mm2: complete the glide components.
      int a = 1;
      // a becomes the direction of the twofold, the one proper operator of the three.
      if (op[4].r(1, 1) * op[4].r(2, 2) * op[4].r(3, 3) > 0) a = 3;
      else if (op[3].r(1, 1) * op[3].r(2, 2) * op[3].r(3, 3) > 0) a = 2;
      const bool mn = (s(1, 1) == 'M' && s(2, 1) == 'N') || (s(2, 1) == 'M' && s(3, 1) == 'N') ||
                      (s(3, 1) == 'M' && s(1, 1) == 'N');
      // One of the three operators is the product of the other two, so with halves each component
      // must sum to 0 or 1. In "P N A 21" the x components sum to 1/2 (the a glide alone); the n
      // glide then gets 1/2 too, and y is mended the same way, giving -x+1/2,y+1/2,z+1/2 and
      // x+1/2,-y+1/2,z.
      for (int i = 1; i <= 3; ++i) {
        const float sum = t(2, i) + t(3, i) + t(4, i);
        if (near(sum, 0.0f) || near(sum, 1.0f)) continue;
        if (mn) {
          // An M followed cyclically by an N puts the missing half on a single operator. In "P M N
          // 21" component x goes to operator 4, which becomes -x+1/2,-y,z+1/2.
          t(prev_dir(i) + 1, i) = 0.5f;
        } else {
          for (int k = 1; k <= 3; ++k)
            if (k != a && !near(t(k + 1, i), 0.5f)) t(k + 1, i) = 0.5f;
        }
      }
    } else if (m == 1) {
      // 6. Point group 222: the screw components.
      const float v = t(2, 1) + t(3, 2) + t(4, 3);
      if (near(v, 0.0f)) return;
      // v is half the number of screw axes: 0.5 for one, 1.0 for two, 1.5 for three. The added
      // halves place the axes so that the list closes. "P 21 21 2" has v = 1.0, and its screwless
      // direction 3 gives x+1/2,-y+1/2,-z and -x+1/2,y+1/2,-z.
      for (int d = 1; d <= 3; ++d) {
        if (v > 1.0f) {
          t(d + 1, next_dir(d)) = 0.5f;
        } else if (v > 0.5f) {
          if (std::fabs(t(d + 1, d)) < 1.0e-6f) {
            const int e = next_dir(d), f = next_dir(e);
            t(e + 1, f) = 0.5f;
            t(f + 1, e) = 0.5f;
          }
        } else if (!near(t(d + 1, d), 0.0f)) {
          t(prev_dir(d) + 1, d) = 0.5f;
        }
      }
    } else {
      // 7. Centrosymmetric: sums of the components, then the origin shift.
      t(2, 1) = t(3, 1) + t(4, 1);
      // The component along a twofold's own axis is the sum of the other two operators' components
      // on that axis, and a sum of 1 is a full cell. In "P N M A" the glides give (0,1/2,1/2),
      // none and (1/2,0,0), so the three own components all become 1/2.
      if (near(t(2, 1), 1.0f)) t(2, 1) = 0.0f;
      t(3, 2) = t(4, 2) + t(2, 2);
      if (near(t(3, 2), 1.0f)) t(3, 2) = 0.0f;
      t(4, 3) = t(2, 3) + t(3, 3);
      if (near(t(4, 3), 1.0f)) t(4, 3) = 0.0f;
      int mirrors = 0;
      // Counts directions, not characters; "2/M" counts like "M".
      for (int d = 1; d <= 3; ++d)
        if (s.contains(d, 'M')) ++mirrors;
      Vec3f shift{};
      bool shifted = false;
      if (letter == 'I') {
        if (mirrors == 2) {
          shift = Vec3f{{0.25f, 0.25f, 0.25f}};
          shifted = true;
        }
      } else if (letter == 'A' || letter == 'B' || letter == 'C') {
        // A, B and C map to 1, 2 and 3, the axis normal to the centred face. The shift has no
        // component along it.
        const int face = letter - 'A' + 1;
        if ((mirrors == 1 || mirrors == 2) && !s.contains(face, 'M')) {
          shift = Vec3f{{0.25f, 0.25f, 0.25f}};
          shift(face) = 0.0f;
          shifted = true;
        }
      }
      if (shifted) {
        for (int k = 2; k <= 4; ++k) {
          // Moving the origin by s changes a translation to t + s - R s, so an axis the rotation
          // reverses gains 1/2. In "C M C A" operator 2 goes from (1/2,0,0) to (1/2,1/2,0).
          const Vec3f rs = rot_apply(op[k].r, shift);
          for (int i = 1; i <= 3; ++i) {
            float w = t(k, i) + shift(i) - rs(i);
            // A value of exactly 1 stays as it is and is reduced in the finishing step.
            if (w > 1.0f) w -= 1.0f;
            if (w < 0.0f) w += 1.0f;
            t(k, i) = w;
          }
        }
      }
    }
  }

  void tetragonal() {
    n = ndir == 3 ? 8 : 4;
    const char c1 = s(1, 1), c2 = s(1, 2), c3 = s(1, 3), c4 = s(1, 4);
    const bool lat_i = letter == 'I';
    // step chooses the rule that places the fourfold axis: 5 and 6 lead on to 7 or 8, while 9 goes
    // straight to the powers.
    int step = 0;
    if (c1 == '-') {
      op[2].r = rows({{0, 1, 0}, {-1, 0, 0}, {0, 0, -1}});
      step = 9;
    } else {
      op[2].r = rows({{0, -1, 0}, {1, 0, 0}, {0, 0, 1}});
      if (c2 == '1') t(2, 3) = 0.25f;
      if (c2 == '2') t(2, 3) = 0.5f;
      if (c2 == '3') t(2, 3) = 0.75f;
      // The n plane is the third character in "4/N" and the fourth in "42/N", where the screw
      // digit takes the second place.
      if (c3 == 'N') {
        t(2, 1) = 0.5f;
        step = 6;
      } else if (c4 == 'N') {
        if (ndir == 3) t(2, 1) = 0.5f;
        step = 5;
      } else {
        step = 6;
      }
    }
    if (step == 5) {
      if (ndir == 1) {
        t(2, 2) = 0.5f;
        step = (c2 == '1' && flag == 0 && lat_i) ? 7 : 8;
      } else {
        step = 6;
      }
    }
    if (step == 6) {
      step = 8;
      if (c2 == '1' && lat_i && flag == 1) t(2, 2) = 0.5f;
      else if (c2 == '1' && lat_i && flag == 0) step = 7;
    }
    if (step == 7) {
      // A 41 axis with the inversion in an I lattice.
      if (ndir == 1) {
        t(2, 1) = 0.75f;
        t(2, 2) = 0.25f;
      } else {
        t(2, 1) = 0.25f;
        t(2, 2) = 0.75f;
      }
    } else if (step == 8) {
      // Here the second direction is a screw, as in "P 4 21 2", and the fourfold becomes
      // -y+1/2,x+1/2,z.
      if (s(2, 2) == '1') {
        t(2, 1) = 0.5f;
        t(2, 2) = 0.5f;
      } else if (c4 == 'N') {
        // nothing
      } else if (s(2, 1) == 'N' && s(3, 1) == 'M') {
        t(2, 1) = 0.5f;
        t(2, 2) = 0.5f;
      }
    }
    // 9. Powers of the fourfold operator.
    op[3] = compose(op[2], op[2]);
    // Translations grow unreduced: for 43 the powers carry 0.75, 1.5 and 2.25 along c, which end
    // as 0.75, 0.5 and 0.25.
    op[4] = compose(op[2], op[3]);
    if (ndir != 3) return;
    // 10. The extra operator of the second and third directions.
    Op x;
    const char s21 = s(2, 1), s31 = s(3, 1);
    if (flag == 1 && s21 == '2' && s31 == '2') {
      x.r = rows({{0, 1, 0}, {1, 0, 0}, {0, 0, -1}});
      if (c2 == '1') x.t(3) = 0.75f;
      if (c2 == '2') x.t(3) = 0.5f;
      if (c2 == '3') x.t(3) = 0.25f;
      // Runs after the screw rules on purpose: in "P 41 21 2" it clears the 3/4, leaving y,x,-z.
      if (s(2, 2) != ' ' || lat_i) x.t = Vec3f{};
    } else if (flag == 1 && s21 == '2') {
      x.r = rows({{1, 0, 0}, {0, -1, 0}, {0, 0, -1}});
      if (s31 == 'C') x.t(3) = 0.5f;
      if (s31 == 'D') {
        x.t(3) = 0.25f;
        x.t(2) = 0.5f;
      }
      if (s(2, 2) == '1') {
        x.t(1) = 0.5f;
        x.t(2) = 0.5f;
      }
    } else if (flag == 1) {
      x.r = rows({{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
      if (s21 == 'C' || s21 == 'N') x.t(3) = 0.5f;
      if (s21 == 'B' || s21 == 'N') {
        x.t(1) = 0.5f;
        x.t(2) = 0.5f;
      }
    } else {
      x.r = rows({{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
      if (s21 == 'B') {
        x.t(1) = 0.5f;
        x.t(2) = 0.5f;
      }
      if (s21 == 'C') x.t(3) = 0.5f;
      if (s21 == 'N') x.t = Vec3f{{0.5f, 0.5f, 0.5f}};
      // The n plane adds 1/2 along x. Together with the 1/2 of a b or n glide that makes 1, which
      // reduces to 0.
      if (c3 == 'N' || c4 == 'N') x.t(1) = (s21 == 'B' || s21 == 'N') ? 1.0f : 0.5f;
    }
    // Operator 5 is x itself, as op[1] is the identity. x is applied last; swapping the arguments
    // would change the order of the list.
    for (int k = 1; k <= 4; ++k) op[k + 4] = compose(x, op[k]);
  }

  void trigonal_hexagonal() {
    const char c1 = s(1, 1), c2 = s(1, 2);
    int b = 3;
    if (c1 == '6') {
      op[2].r = rows({{1, -1, 0}, {1, 0, 0}, {0, 0, 1}});
      // The digit over 6 is the rise: 61 gives 1/6, 65 gives 5/6.
      if (c2 >= '1' && c2 <= '5') t(2, 3) = static_cast<float>(c2 - '0') / 6.0f;
      for (int k = 3; k <= 6; ++k) {
        op[k] = compose(op[2], op[k - 1]);
        for (int i = 1; i <= 3; ++i)
          if (t(k, i) > 1.0f) t(k, i) -= 1.0f;
      }
      b = 6;
    } else {
      op[2].r = rows({{0, -1, 0}, {1, -1, 0}, {0, 0, 1}});
      if (c2 == '1') t(2, 3) = 1.0f / 3.0f;
      if (c2 == '2') t(2, 3) = 2.0f / 3.0f;
      op[3].r = rows({{-1, 1, 0}, {-1, 0, 0}, {0, 0, 1}});
      t(3, 3) = 2.0f * t(2, 3);
      // For 32 the doubled 2/3 is 4/3, reduced to 1/3.
      if (t(3, 3) >= 1.0f) t(3, 3) -= 1.0f;
      b = 3;
      // "-3" keeps the three proper rotations and leaves the inversion to flag.
      if (c1 == '-' && c2 == '3') flag = 0;
      if (c2 == '6') {
        // The axis -6: the mirror perpendicular to c applied to 1..3.
        for (int k = 1; k <= 3; ++k) {
          op[k + 3] = op[k];
          // Negating the third row reflects z after the rotation. Operators 1..3 carry no
          // translation here, so the copied one needs no change.
          for (int j = 1; j <= 3; ++j) op[k + 3].r(3, j) = -op[k].r(3, j);
        }
        b = 6;
      }
    }
    if (ndir == 1) {
      n = b;
      return;
    }
    n = 2 * b;
    // With a c glide the mirror of -6 lies at z = 1/4, so operators 4..6 become z -> -z+1/2. It
    // must be set before the products below copy it.
    if (c1 != '6' && c2 == '6' && (s(2, 1) == 'C' || s(3, 1) == 'C'))
      for (int k = 4; k <= 6; ++k) t(k, 3) = 0.5f;
    Op x;
    const char s21 = s(2, 1), s31 = s(3, 1);
    if (s21 == '1' && s31 == '2') {
      x.r = rows({{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}});
      // Twice the screw rise: "P 31 1 2" gives -y,-x,-z+2/3, and 32 gives 4/3, reduced to 1/3.
      x.t(3) = 2.0f * t(2, 3);
      if (x.t(3) > 1.0f) x.t(3) -= 1.0f;
    } else if (s21 == '1') {
      x.r = rows({{0, 1, 0}, {1, 0, 0}, {0, 0, 1}});
      if (s31 == 'C') x.t(3) = 0.5f;
    } else if (s21 == '2') {
      x.r = rows({{0, 1, 0}, {1, 0, 0}, {0, 0, -1}});
      x.t(3) = 2.0f * t(2, 3);
      // For 31 and 32 with the twofold in direction 2 the operator is plain y,x,-z; 61 keeps the
      // doubled rise, 1/3.
      if (c1 == '3' && (c2 == '1' || c2 == '2')) x.t(3) = 0.0f;
    } else {
      x.r = rows({{0, -1, 0}, {-1, 0, 0}, {0, 0, 1}});
      if (s21 == 'C') x.t(3) = 0.5f;
    }
    for (int k = 1; k <= b; ++k) op[b + k] = compose(x, op[k]);
  }

  void cubic() {
    n = ndir == 3 ? 24 : 12;
    const char c1 = s(1, 1), c2 = s(1, 2), s31 = s(3, 1);
    // A cubic symbol opening with a plane, such as "M -3 M", implies the inversion; those opening
    // with 2, 4 or -4 do not, unless a slash has already cleared flag.
    if (c1 != '-' && c1 != '2' && c1 != '4') flag = 0;
    op[2].r = rows({{1, 0, 0}, {0, -1, 0}, {0, 0, -1}});
    op[3].r = rows({{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}});
    op[4].r = rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}});
    const float v = c1 == 'N' ? 0.5f : (c1 == 'D' ? 0.25f : 0.0f);
    op[2].t = Vec3f{{0.0f, v, v}};
    op[3].t = Vec3f{{v, 0.0f, v}};
    op[4].t = Vec3f{{v, v, 0.0f}};
    // The three twofolds become mutually non-intersecting screws: x+1/2,-y+1/2,-z, then
    // -x,y+1/2,-z+1/2, then -x+1/2,-y,z+1/2.
    if ((c1 == 'A' || s31 == 'D' || c2 == '1' || c2 == '3') && letter != 'F') {
      t(2, 1) = t(2, 2) = 0.5f;
      t(3, 2) = t(3, 3) = 0.5f;
      t(4, 3) = t(4, 1) = 0.5f;
    }
    // The threefold rotation (y,z,x) and its square applied after 1..4.
    Op p3;
    p3.r = rows({{0, 1, 0}, {0, 0, 1}, {1, 0, 0}});
    const Op p33 = compose(p3, p3);
    for (int k = 1; k <= 4; ++k) {
      op[k + 4] = compose(p3, op[k]);
      op[k + 8] = compose(p33, op[k]);
    }
    if (ndir != 3) return;
    Op x;
    x.r = s31 == '2' ? rows({{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}) : rows({{0, 1, 0}, {1, 0, 0}, {0, 0, 1}});
    const char g = c2;
    if (s31 == 'C') x.t(3) = 0.5f;
    if (s31 == 'N' || g == '2') x.t = Vec3f{{0.5f, 0.5f, 0.5f}};
    // Later rules override earlier ones, so the order matters. "P 41 3 2" ends with (3/4,1/4,1/4)
    // and "P 43 3 2" with (1/4,3/4,3/4).
    if (s31 == 'D' || g == '1' || g == '3') {
      x.t = Vec3f{{0.25f, 0.25f, 0.25f}};
      if (g == '1' && letter == 'P') x.t(1) = 0.75f;
    }
    if ((g == '1' && letter == 'I') || (g == '3' && letter == 'P')) {
      x.t(2) = 0.75f;
      x.t(3) = 0.75f;
    }
    for (int k = 1; k <= 12; ++k) op[k + 12] = compose(x, op[k]);
  }
};

void put_lattice_symbol(std::string& out, char family, char letter) {
  // A longer string keeps its length, blanked after the second character.
  if (out.size() < 2) out.resize(2, ' ');
  out.assign(out.size(), ' ');
  out[0] = family;
  out[1] = letter;
}

}  // namespace

void check_symbol_hm(std::string_view table) {
  init_err_symm();
  // The table is checked as given: get_so_from_hms upper-cases its copy of
  // the symbol before it fills the table, this routine does not.
  Direction_Table s;
  for (int p = 1; p <= 4; ++p)
    for (int d = 1; d <= 3; ++d) {
      // The text runs through the directions first: characters 0..2 are position 1 of directions
      // 1..3, and direction 2, position 3 is character 7. A short text reads as blanks.
      const size_t k = static_cast<size_t>(d + 3 * (p - 1) - 1);
      s(d, p) = k < table.size() ? table[k] : ' ';
    }
  check_table(s);
}

void get_so_from_hms(int& crystal_system, int& centric_code, int& lattice_code, int& num_ops, Array1<Mat3i>& rot,
                     Array1<Vec3f>& tr, std::string& lattice_symbol, std::string_view symbol) {
  // 1. Entry.
  std::string sym = fixed_text(symbol, 20);
  ucase(sym);
  // Set before the checks so that an early return leaves defined values. centric_code is written
  // at the very end and keeps the caller's value on failure.
  lattice_code = 0;
  num_ops = 1;
  init_err_symm();
  if (rot.lbound() > 1 || rot.ubound() < max_hm_ops || tr.lbound() > 1 || tr.ubound() < max_hm_ops) {
    set_symm_error(" Arrays too short for the operators of a HM symbol");
    return;
  }
  // Clears the 24 slots so that nothing from an earlier call remains beyond num_ops.
  for (int k = 1; k <= max_hm_ops; ++k) {
    rot(k) = Mat3i{};
    tr(k) = Vec3f{};
  }
  rot(1) = identity();

  Builder w;
  w.op[1].r = identity();

  // 2. Splitting the symbol into the direction table.
  int dir = -1, pos = 0;
  bool in_word = false;
  const int last = len_trim(sym);
  static const std::string_view letters = "PABCFIR";
  static const int codes[7] = {1, 2, 3, 4, 7, 5, 6};
  for (int i = 0; i < last; ++i) {
    const char ch = sym[static_cast<size_t>(i)];
    if (ch == ' ') {
      in_word = false;
      pos = 0;
      continue;
    }
    if (dir < 0) {
      const size_t k = letters.find(ch);
      if (k == std::string_view::npos) {
        set_symm_error(std::string(" Wrong space-group symbol: ") + std::string(symbol));
        return;
      }
      w.letter = ch;
      lattice_code = codes[k];
      dir = 0;
      // in_word stays false after the lattice letter, so "P21/C" and "P 21/C" both open direction
      // 1 with the next character.
      continue;
    }
    // The limits keep dir and pos inside the table. "P 42/M N M" fills direction 1 with 4, 2, /
    // and M, then N and M open directions 2 and 3.
    if (!in_word) dir = std::min(dir + 1, 3);
    pos = std::min(pos + 1, 4);
    w.s(dir, pos) = ch;
    in_word = true;
    if (ch == '/') w.flag = 0;
  }
  if (dir < 0) {
    set_symm_error(std::string(" Wrong space-group symbol: ") + std::string(symbol));
    return;
  }
  w.ndir = dir;

  // 3. Crystal family.
  int family = 0;
  char fam_letter = 'a';
  // Position is the outer loop, so "63" is met as a 6 before its 3. Direction 2 is tested first,
  // so "P 4 3 2" is cubic and not tetragonal.
  for (int p = 1; p <= 4 && family == 0; ++p) {
    if (w.s(2, p) == '3') {
      family = 7;
      fam_letter = 'c';
    } else if (w.s(1, p) == '3') {
      family = 5;
      fam_letter = 'h';
    } else if (w.s(1, p) == '6') {
      family = 6;
      fam_letter = 'h';
    } else if (w.s(1, p) == '4') {
      family = 4;
      fam_letter = 't';
    }
  }
  if (family == 0) {
    if (w.ndir <= 1) {
      if (w.s(1, 1) == '1' || w.s(1, 1) == '-') {
        family = 1;
        fam_letter = 'a';
      } else {
        // Monoclinic written with b unique.
        family = 2;
        fam_letter = 'm';
        // Rewrites the short form as the full one, "21/C" to "1 21/C 1", because monoclinic()
        // finds the unique axis by the '1' entries.
        for (int p = 1; p <= 4; ++p) {
          w.s(2, p) = w.s(1, p);
          w.s(1, p) = ' ';
          w.s(3, p) = ' ';
        }
        w.s(1, 1) = '1';
        w.s(3, 1) = '1';
      }
    } else if (w.s(1, 1) == '1' || w.s(2, 1) == '1') {
      family = 2;
      fam_letter = 'm';
    } else {
      family = 3;
      fam_letter = 'o';
    }
  }
  crystal_system = family;
  put_lattice_symbol(lattice_symbol, fam_letter, family == 6 ? 'P' : w.letter);

  // 4. Syntax check.
  init_err_symm();
  check_table(w.s);
  if (Symm_Error_Flag) return;

  // 5. Lattice.
  latsym(std::string(1, w.letter));
  if (Symm_Error_Flag) return;

  // 6. Operators by family.
  switch (family) {
    case 1: w.triclinic(); break;
    case 2: w.monoclinic(); break;
    case 3: w.orthorhombic(); break;
    case 4: w.tetragonal(); break;
    case 5:
    case 6: w.trigonal_hexagonal(); break;
    default: w.cubic(); break;
  }

  // 7. Finishing: translations reduced to [0,1), centric code 2 - flag.
  Array2<float> trans(3, w.n, 0.0f);
  for (int k = 1; k <= w.n; ++k)
    for (int i = 1; i <= 3; ++i) trans(i, k) = w.op[k].t(i);
  int code = 2 - w.flag;
  // Takes the address of code, so the centric code is read back from it afterwards and not from
  // flag.
  mod_trans(w.n, w.flag, trans, &code);
  for (int k = 1; k <= w.n; ++k) {
    rot(k) = w.op[k].r;
    for (int i = 1; i <= 3; ++i) tr(k)(i) = trans(i, k);
  }
  num_ops = w.n;
  centric_code = code;
}

}  // namespace korv
