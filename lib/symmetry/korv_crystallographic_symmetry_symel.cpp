// korv_crystallographic_symmetry, symmetry-element symbols.
//
// Geometric elements of operators (W, t) after International Tables Vol. A
// (5th ed. 2005, section 11.2; 6th ed. 2016, section 1.2.2):
//   1. intrinsic (screw or glide) part w = (1/k) sum_{j<k} W^j t for an
//      element of order k;
//   2. location: the fixed points of the reduced operator (W, t - w), the
//      solutions of (W - I) x = -(t - w);
//   3. rotoinversions: the inversion point from (W - I) x = -t, the axis
//      from (W^2 - I) x = -(W t + t).
#include "korv_crystallographic_symmetry_symel.h"

#include <cmath>
#include <vector>

#include "korv_crystallographic_symmetry_algebra.h"
#include "korv_crystallographic_symmetry_lattice.h"
#include "korv_crystallographic_symmetry_optext.h"
#include "korv_math_3d.h"
#include "korv_string_utilities.h"

namespace korv {

namespace {

// Absolute tolerance for each component; none of the comparisons below is relative.
constexpr float tol = 0.0002f;


Mat3i minus_identity(const Mat3i& w) {
  Mat3i m = w;
  for (int i = 1; i <= 3; ++i) m(i, i) -= 1;
  return m;
}

// Fraction text of x (get_fraction_2dig), blanks removed.
std::string fraction(float x) {
  // Callers must expect a leading '+' on positive values and strip it or use it as a separator.
  std::string s = blank_text(10);
  get_fraction_2dig(x, s);
  return std::string(trimmed(adjustl(s)));
}

// Location text of a point without parameters.
std::string point_text(const Vec3f& p) {
  // Zero coefficients send all three coordinates through the constant branch of get_string_resolv.
  std::string s = blank_text(60);
  get_string_resolv(p, Vec3f{}, Vec3i{}, s);
  return std::string(trimmed(s));
}

// Solution set of (M) x = rhs as a location text, with its parametric form.
struct Location {
  // The points are x0(k) + s(k) u, where p(k) from 1 to 3 selects the free parameter u and 0 marks
  // a fixed coordinate.
  Vec3f x0{}, s{};
  Vec3i p{};
  std::string text;
};
Location solve(const Mat3i& m, const Vec3f& rhs) {
  Location l;
  resolv_sist_3x3(m, rhs, l.x0, l.s, l.p);
  std::string s = blank_text(60);
  get_string_resolv(l.x0, l.s, l.p, s);
  l.text = std::string(trimmed(s));
  return l;
}

bool all_within(const Vec3f& v, float e) { return std::fabs(v(1)) <= e && std::fabs(v(2)) <= e && std::fabs(v(3)) <= e; }

// Compares signed components without lattice reduction, so -1/2 does not match 1/2.
bool matches(const Vec3f& g, float a, float b, float c) {
  return std::fabs(g(1) - a) <= tol && std::fabs(g(2) - b) <= tol && std::fabs(g(3) - c) <= tol;
}

// Sense of a rotation about the axis (x0, s, p): the sign of the
// determinant of (P2 - P1, q - P1, q' - P1), q a point off the axis and q'
// its image.
bool positive_sense(const Mat3i& w, const Vec3f& t, const Location& axis) {
  const Vec3f p1 = axis.x0;
  Vec3f p2;
  // P2 is the axis point at parameter value 1, so P2 - P1 is the axis direction.
  for (int k = 1; k <= 3; ++k) p2(k) = axis.p(k) != 0 ? axis.x0(k) + axis.s(k) : axis.x0(k);
  // j picks a non-zero coordinate of P2, because the construction of q divides by it.
  int j = 0;
  for (int k = 1; k <= 3 && j == 0; ++k)
    if (p2(k) > 0.0f) j = k;
  // No positive coordinate (not met under the solver's convention): take the
  // first non-zero one.
  for (int k = 1; k <= 3 && j == 0; ++k)
    if (p2(k) != 0.0f) j = k;
  // With P2 at the origin there is nothing to divide by, and the sense defaults to positive.
  if (j == 0) return true;
  // q starts with q . P2 = 0. For the axis 0,0,z, P2 = (0,0,1) gives j = 3 and q = (0,0,0), which
  // still lies on the axis and relies on the shift below.
  Vec3f q;
  if (j == 1) {
    q(2) = 0.7f * p2(2);
    q(3) = 0.5f * p2(3);
    q(1) = -(q(2) * p2(2) + q(3) * p2(3)) / p2(1);
  } else if (j == 2) {
    q(1) = 0.5f * p2(1);
    q(3) = 0.7f * p2(3);
    q(2) = -(q(1) * p2(1) + q(3) * p2(3)) / p2(2);
  } else {
    q(1) = 0.5f * p2(1);
    q(2) = 0.7f * p2(2);
    q(3) = -(q(1) * p2(1) + q(2) * p2(2)) / p2(3);
  }
  // Moves each coordinate that coincides with P1. Since q*q - q + 0.5k is at least 0.25, the new
  // value is clear of P1. On 0,0,z this gives q = (0.5,1,1.5); the operator -y,x,z maps it to
  // (-1,0.5,1.5), and the determinant is 0.25 + 1 = 1.25, a positive sense.
  for (int k = 1; k <= 3; ++k)
    if (std::fabs(q(k) - p1(k)) <= tol) q(k) = q(k) * q(k) + 0.5f * static_cast<float>(k);
  const Vec3f wq = rot_apply(w, q);
  Mat3f m;
  for (int c = 1; c <= 3; ++c) {
    m(1, c) = p2(c) - p1(c);
    m(2, c) = q(c) - p1(c);
    // The full translation may be used even for a screw: its part along the axis is parallel to
    // the first row and leaves the determinant unchanged.
    m(3, c) = wq(c) + t(c) - p1(c);
  }
  return determ_a_r(m) > 0.0f;
}

Vec3f neg(const Vec3f& v) { return Vec3f{{-v(1), -v(2), -v(3)}}; }
Vec3f sub(const Vec3f& a, const Vec3f& b) { return Vec3f{{a(1) - b(1), a(2) - b(2), a(3) - b(3)}}; }

void put_text(std::string& out, std::string_view s) {
  // An empty string is sized to the text, at least one character; otherwise the caller's length
  // stays the field width.
  if (out.empty()) out = blank_text(std::max<size_t>(s.size(), 1));
  set_text(out, s);
}

// Shortened element symbol of a generator in the generator symbol.
std::string short_symbol(const std::string& s, const Mat3i& w) {
  // A blank symbol means no element was recognised, so the number from axes_rotation followed by
  // "[]" stands in for it.
  if (len_trim(s) == 0) return std::to_string(axes_rotation(w)) + "[]";
  const size_t close = s.find(')');
  // Keeps everything up to the intrinsic translation and drops the location: "3+ (1/3,1/3,1/3)
  // x,x,x" becomes "3(1/3,1/3,1/3)". Only a plus sense is removed; a minus stays.
  if (close != std::string::npos) {
    std::string c = s.substr(0, close + 1);
    const size_t plus = c.find('+');
    if (plus != std::string::npos) c[plus] = ' ';
    return std::string(trimmed(pack_string(c)));
  }
  // Without a bracket the kind ends at the first blank: "4+ 0,0,z" gives "4", "4- 0,0,z" gives
  // "4-".
  std::string c = s.substr(0, s.find(' '));
  const size_t plus = c.find('+');
  if (plus != std::string::npos) c = c.substr(0, plus);
  return c;
}

}  // namespace

void get_string_resolv(const Vec3f& Point, const Vec3f& Coef, const Vec3i& Param, std::string& Text) {
  Vec3f s = Coef;
  for (int k = 1; k <= 3; ++k)
    if (fraction(Coef(k)).find("1/2") != std::string::npos) {
      // Doubling all coefficients together only rescales the free parameters, so the point set is
      // unchanged: (1/2,1,0) in x prints as "x,2x,0".
      for (int i = 1; i <= 3; ++i) s(i) = 2.0f * Coef(i);
      break;
    }
  std::string out;
  for (int k = 1; k <= 3; ++k) {
    std::string c;
    // The coefficient, not Param, decides whether a coordinate is printed as a constant.
    if (std::fabs(s(k)) <= tol) {
      c = fraction(Point(k));
      if (!c.empty() && c[0] == '+') c.erase(0, 1);
    } else {
      c = fraction(s(k));
      // A unit coefficient leaves only its sign: coefficient -1 on y with point 1/2 becomes "-y",
      // then "-y+1/2". The offset keeps its plus as the separator.
      if (std::fabs(std::fabs(s(k)) - 1.0f) <= tol) {
        if (c.rfind("+1", 0) == 0) c.erase(0, 2);
        else if (c.rfind("-1", 0) == 0) c = "-" + c.substr(2);
      } else if (!c.empty() && c[0] == '+') {
        c.erase(0, 1);
      }
      if (Param(k) >= 1 && Param(k) <= 3) c += "xyz"[Param(k) - 1];
      const std::string x0 = fraction(Point(k));
      if (x0 != "0") c += x0;
    }
    out += c;
    if (k < 3) out += ",";
  }
  put_text(Text, trimmed(pack_string(out)));
}

void symmetry_symbol_str(const Mat3i& Rot, const Vec3f& Tr, std::string& Text) {
  if (Text.empty()) Text = blank_text(80);
  // Blanked first; an order that fits no branch below leaves sym empty and the text blank.
  Text.assign(Text.size(), ' ');
  init_err_symm();
  const int n = axes_rotation(Rot);
  const Mat3i wi = minus_identity(Rot);
  std::string sym;
  if (n == 1) {
    if (std::fabs(Tr(1)) + std::fabs(Tr(2)) + std::fabs(Tr(3)) <= 0.0006f) sym = "1";
    else sym = "t (" + point_text(Tr) + ")";
  } else if (n == -1) {
    // The operator -x + t fixes x = t/2, so t = (1/2,1/2,1/2) gives "-1 1/4,1/4,1/4".
    sym = "-1 " + point_text(Vec3f{{Tr(1) / 2.0f, Tr(2) / 2.0f, Tr(3) / 2.0f}});
  } else if (n == -2) {
    // A reflection has W^2 = I, so Wt + t is twice the glide vector and vanishes for a pure
    // mirror.
    const Vec3f wt = rot_apply(Rot, Tr);
    Vec3f s;
    for (int i = 1; i <= 3; ++i) s(i) = wt(i) + Tr(i);
    if (all_within(s, tol)) {
      sym = "m " + solve(wi, neg(Tr)).text;
    } else {
      // For x,-y+1/2,z+1/2 the sum is (0,0,1) and g = (0,0,1/2). Removing g leaves -2y = -1/2,
      // hence "c x,1/4,z". With g left in, the equations would have no solution.
      const Vec3f g{{s(1) / 2.0f, s(2) / 2.0f, s(3) / 2.0f}};
      const std::string plane = solve(wi, neg(sub(Tr, g))).text;
      char letter = 'g';
      if (matches(g, 0.5f, 0.0f, 0.0f)) letter = 'a';
      if (matches(g, 0.0f, 0.5f, 0.0f)) letter = 'b';
      if (matches(g, 0.0f, 0.0f, 0.5f)) letter = 'c';
      if (matches(g, 0.5f, 0.5f, 0.0f) || matches(g, 0.0f, 0.5f, 0.5f) || matches(g, 0.5f, 0.0f, 0.5f) ||
          matches(g, 0.5f, 0.5f, 0.5f) || matches(g, -0.5f, 0.5f, 0.5f) || matches(g, 0.5f, -0.5f, 0.5f) ||
          matches(g, 0.5f, 0.5f, -0.5f))
        letter = 'n';
      // The glide vector reduced to (-1/2, 1/2].
      Vec3f r = modulo_lat_v(g);
      // A component of 3/4 becomes -1/4, the form in which the diamond-glide list below is
      // written.
      for (int i = 1; i <= 3; ++i)
        if (r(i) > 0.5f) r(i) -= 1.0f;
      const float q = 0.25f;
      const bool d = matches(r, q, q, 0) || matches(r, q, -q, 0) || matches(r, 0, q, q) || matches(r, 0, q, -q) ||
                     matches(r, q, 0, q) || matches(r, -q, 0, q) || matches(r, q, q, q) || matches(r, q, q, -q) ||
                     matches(r, -q, q, q) || matches(r, q, -q, q) || matches(r, -q, q, -q) ||
                     matches(r, -q, -q, q) || matches(r, q, -q, -q);
      if (d) letter = 'd';
      // The letters a, b and c already state the glide vector; n, d and g do not, so their vector
      // is printed.
      if (letter == 'a' || letter == 'b' || letter == 'c')
        sym = std::string(1, letter) + " " + plane;
      else
        sym = std::string(1, letter) + " (" + point_text(g) + ") " + plane;
    }
  } else if (n == 2 || n == 3 || n == 4 || n == 6) {
    // Accumulates t + Wt + ... + W^(n-1)t, which is n times the screw part. For -x,-y,z+1/2 the
    // sum is (0,0,1) and w = (0,0,1/2).
    Vec3f s = Tr, wt = Tr;
    for (int k = 1; k < n; ++k) {
      wt = rot_apply(Rot, wt);
      for (int i = 1; i <= 3; ++i) s(i) += wt(i);
    }
    const bool pure = all_within(s, tol);
    Vec3f w{};
    if (!pure)
      for (int i = 1; i <= 3; ++i) w(i) = s(i) / static_cast<float>(n);
    // The screw part must be removed first, since a screw has no fixed points.
    const Location axis = solve(wi, neg(sub(Tr, w)));
    sym = std::to_string(n);
    // A twofold rotation is the same in both directions, so it gets no sense sign.
    if (n != 2) sym += positive_sense(Rot, Tr, axis) ? "+" : "-";
    if (!pure) sym += " (" + point_text(w) + ")";
    sym += " " + axis.text;
  } else if (n == -3 || n == -4 || n == -6) {
    const Location centre = solve(wi, neg(Tr));
    const Vec3f wt = rot_apply(Rot, Tr);
    Vec3f rhs;
    for (int i = 1; i <= 3; ++i) rhs(i) = -(wt(i) + Tr(i));
    // W^2 is a proper rotation about the same axis and leaves the axis points fixed, whereas W
    // itself fixes only the centre.
    const Location axis = solve(minus_identity(rot_mul(Rot, Rot)), rhs);
    // The signs are swapped because the inversion in W reverses the determinant: y,-x,-z takes
    // (0.5,1,1.5) to (1,-0.5,-1.5), giving -1.25, and is written "-4+".
    sym = std::to_string(n) + (positive_sense(Rot, Tr, axis) ? "-" : "+") + " " + axis.text + "; " + centre.text;
  }
  set_text(Text, sym);
}

void symmetry_symbol_op(const Sym_Oper_Type& Op, std::string& Text) { symmetry_symbol_str(Op.Rotation, Op.Translation, Text); }

void symmetry_symbol_xyz(std::string_view OpText, std::string& Text) {
  Mat3i r;
  Vec3f t;
  read_xsym(OpText, 1, r, &t, true);
  symmetry_symbol_str(r, t, Text);
}

void get_gensymb_from_gener(const Array1<std::string>& Gen, int NGen, std::string& Text) {
  if (Text.empty()) Text = blank_text(90);
  Text.assign(Text.size(), ' ');
  std::string out;
  std::string lat = "P";
  std::string appendix;
  // Keeps the loops inside the array when NGen exceeds its size.
  const int ng = std::min(NGen, Gen.size());

  // Lattice part.
  bool has_lattice = false;
  if (ng >= 1) {
    const std::string& g1 = Gen(1);
    // The signed pairs are tried before the single letters, because "-I" also contains "I". The
    // search is case-sensitive, so an operator in lower-case x, y, z is not taken for a lattice
    // part.
    for (const char* pair : {"-I", "-A", "-B", "-C", "-R", "-F", "-Z", "-P"})
      if (g1.find(pair) != std::string::npos) {
        out = pair;
        has_lattice = true;
        break;
      }
    if (!has_lattice)
      for (const char* one : {"I", "A", "B", "C", "R", "F", "P", "Z"})
        if (g1.find(one) != std::string::npos) {
          out = one;
          lat = one;
          has_lattice = true;
          break;
        }
  }
  if (has_lattice && ng < 2) {
    set_text(Text, out);
    return;
  }
  if (!has_lattice && ng < 1) {
    set_text(Text, "P");
    return;
  }

  // Generators, read with the determinant check.
  constexpr int max_gen = 24;
  const int first = has_lattice ? 2 : 1;
  struct G {
    Mat3i r;
    Vec3f t;
    // Cleared once the generator is expressed by the lattice letter, the leading minus or the
    // appendix, so the final loop does not print it again.
    bool kept = true;
  };
  std::vector<G> gens;
  for (int k = first; k <= ng && static_cast<int>(gens.size()) < max_gen; ++k) {
    G g;
    read_xsym(Gen(k), 1, g.r, &g.t, true);
    gens.push_back(g);
  }
  const Mat3i id = Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  // Pure translations are consumed here only when no lattice part was given; otherwise they stay
  // in the list and print as "t(...)".
  if (!has_lattice) {
    Array2<float> centring(3, Max_Latt_Vectors, 0.0f);
    int nc = 0;
    for (G& g : gens)
      if (g.r == id) {
        g.kept = false;
        if (nc < Max_Latt_Vectors) {
          ++nc;
          for (int i = 1; i <= 3; ++i) centring(i, nc) = g.t(i);
        }
      }
    if (nc > 0) {
      std::string l = " ";
      get_centring_vectors(nc, centring, l);
      lat = std::string(1, l[0]);
    }
  }
  // Only the first inversion is absorbed. At the origin it becomes the minus before the lattice
  // letter, as in "-P"; elsewhere its point t/2 is saved for the end of the symbol.
  for (G& g : gens) {
    bool minus_id = true;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j)
        if (g.r(i, j) != (i == j ? -1 : 0)) minus_id = false;
    if (!g.kept || !minus_id) continue;
    g.kept = false;
    if (std::fabs(g.t(1)) + std::fabs(g.t(2)) + std::fabs(g.t(3)) < 0.0002f) {
      out = "-" + lat;
    } else {
      std::string f = blank_text(40);
      frac_trans_2dig(Vec3f{{g.t(1) / 2.0f, g.t(2) / 2.0f, g.t(3) / 2.0f}}, f);
      appendix = "-1" + std::string(trimmed(f));
    }
    break;
  }
  // Without a lattice part the lattice letter leads the symbol, also when
  // the inversion lies away from the origin.
  if (!has_lattice && out.empty()) out = lat;

  for (const G& g : gens) {
    if (!g.kept) continue;
    std::string s = blank_text(80);
    symmetry_symbol_str(g.r, g.t, s);
    // Generators keep their input order: -y,x,z has the symbol "4+ 0,0,z" and adds " 4", giving "P
    // 4".
    out += " " + short_symbol(s, g.r);
  }
  if (!appendix.empty()) out += " " + appendix;
  set_text(Text, out);
}

}  // namespace korv
