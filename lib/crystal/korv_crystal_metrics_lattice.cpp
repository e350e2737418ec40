#include "korv_crystal_metrics_lattice.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "korv_crystal_metrics.h"
#include "korv_math_3d.h"
#include "korv_math_general.h"
#include "korv_text.h"

namespace korv {
namespace {

float dot(const Vec3f& u, const Vec3f& v) { return u(1) * v(1) + u(2) * v(2) + u(3) * v(3); }
float norm(const Vec3f& u) { return std::sqrt(dot(u, u)); }

Vec3f combine(int u, int v, int w, const Vec3f& a, const Vec3f& b, const Vec3f& c) {
  Vec3f r;
  for (int i = 1; i <= 3; ++i) r(i) = static_cast<float>(u) * a(i) + static_cast<float>(v) * b(i) + static_cast<float>(w) * c(i);
  return r;
}

Vec3f scaled(const Vec3f& u, float f) { return Vec3f{{f * u(1), f * u(2), f * u(3)}}; }
Vec3f unit(const Vec3f& u) {
  const float n = norm(u);
  return n > 0.0f ? scaled(u, 1.0f / n) : u;
}

// Angle in degrees between two vectors.
float angle(const Vec3f& u, const Vec3f& v) { return acosd_sp(dot(unit(u), unit(v))); }
bool near_angle(float ang, float target, float tol) { return std::fabs(ang - target) < tol; }

Vec3f axis_vec(const Twofold_Axes_List_Type& t, int n) {
  return Vec3f{{t.cart_axes(1, n), t.cart_axes(2, n), t.cart_axes(3, n)}};
}
Vec3i axis_idx(const Twofold_Axes_List_Type& t, int n) {
  return Vec3i{{t.dir_idx(1, n), t.dir_idx(2, n), t.dir_idx(3, n)}};
}
void set_row(Mat3i& tr, int i, const Vec3i& v, int f = 1) {
  for (int j = 1; j <= 3; ++j) tr(i, j) = f * v(j);
}
// Axes i, j, k of the list become the new a, b, c: their Cartesian vectors
// and the rows of tr.
void take_axes(const Twofold_Axes_List_Type& t, int i, int j, int k, Vec3f& A, Vec3f& B, Vec3f& C, Mat3i& tr) {
  A = axis_vec(t, i);
  B = axis_vec(t, j);
  C = axis_vec(t, k);
  set_row(tr, 1, axis_idx(t, i));
  set_row(tr, 2, axis_idx(t, j));
  set_row(tr, 3, axis_idx(t, k));
}
Vec3i row(const Mat3i& tr, int i) { return Vec3i{{tr(i, 1), tr(i, 2), tr(i, 3)}}; }
Vec3i add(const Vec3i& u, const Vec3i& v) { return Vec3i{{u(1) + v(1), u(2) + v(2), u(3) + v(3)}}; }

// Centring: all components of v share the factor 2 or 3.
bool centred(const Vec3i& v) { return !co_prime(v, 3); }

// Centring tests in the order given by the letters (A: r2 + r3, I: r1 + r2 +
// r3, C: r1 + r2, B: r1 + r3); 0 when none holds.
char centring(const Mat3i& tr, const char* letters) {
  const Vec3i r1 = row(tr, 1), r2 = row(tr, 2), r3 = row(tr, 3);
  for (const char* p = letters; *p; ++p) {
    Vec3i v;
    switch (*p) {
      case 'A': v = add(r2, r3); break;
      case 'I': v = add(add(r1, r2), r3); break;
      case 'C': v = add(r1, r2); break;
      default: v = add(r1, r3); break;
    }
    if (centred(v)) return *p;
  }
  return 0;
}

void finish(const Vec3f& A, const Vec3f& B, const Vec3f& C, Cell_Type& cell, bool& ok) {
  set_crystal_cell(Vec3f{{norm(A), norm(B), norm(C)}}, Vec3f{{angle(B, C), angle(C, A), angle(A, B)}}, cell);
  ok = true;
}

void fail(std::string& message, const char* text, bool& ok) {
  set_text(message, text);
  ok = false;
}

constexpr const char* kPseudoCubic = "Pseudo-cubic but tolerance too small ... ";
constexpr const char* kNoAB = "Basis vectors a-b not found!";
constexpr const char* kTrigonal = "Trigonal/Rhombohedral test failed! Supply only one two-fold axis";

// The search for a conventional cell: the axes of the searched cell, the
// tolerances, and the cell being built (Cartesian A, B, C; rows of tr).
struct Conventional_Search {
  const Twofold_Axes_List_Type& t;
  float tol;    // angles, degrees
  float ltol;   // lengths that must be equal, angstrom
  float sin_t;  // |cos| below which two directions are perpendicular
  Cell_Type& cell;
  Mat3i& tr;
  std::string& message;
  bool& ok;
  Vec3f A{}, B{}, C{};
};

bool failed(Conventional_Search& s, const char* text) {
  fail(s.message, text, s.ok);
  return false;
}

// det(tr) made non-negative by negating row r and the vector v.
int det_step(Mat3i& tr, int r, Vec3f& v) {
  int det = determ_a_i(tr);
  if (det < 0) {
    set_row(tr, r, row(tr, r), -1);
    v = scaled(v, -1.0f);
    det = -det;
  }
  return det;
}

// The message of the first centring of letters that holds (the letters in
// the order A, I, C, B); the message is left alone when none does.
void centred_message(Conventional_Search& s, const char* family, const char* letters) {
  struct Named {
    const char* family;
    char letter;
    const char* text;
  };
  static const Named names[] = {
      {"Cubic", 'A', "Cubic, A-centred cell"},
      {"Cubic", 'I', "Cubic, I-centred cell"},
      {"Cubic", 'C', "Cubic, C-centred cell"},
      {"Cubic", 'B', "Cubic, B-centred cell"},
      {"Orthorhombic", 'A', "Orthorhombic, A-centred cell"},
      {"Orthorhombic", 'I', "Orthorhombic, I-centred cell"},
      {"Orthorhombic", 'C', "Orthorhombic, C-centred cell"},
      {"Orthorhombic", 'B', "Orthorhombic, B-centred cell"},
      {"Monoclinic", 'A', "Monoclinic, A-centred cell"},
      {"Monoclinic", 'I', "Monoclinic, I-centred cell"},
      {"Monoclinic", 'C', "Monoclinic, C-centred cell"},
  };
  const char l = centring(s.tr, letters);
  for (const Named& nm : names)
    if (nm.letter == l && std::string_view(nm.family) == family) set_text(s.message, nm.text);
}

// Each lattice route below fills A, B, C, tr and the message and returns
// true, or sets the reason of failure and returns false.

// Cubic (nine axes): the first three mutually perpendicular axes of equal
// length.
bool cubic_cell(Conventional_Search& s) {
  const Twofold_Axes_List_Type& t = s.t;
  int ii = 0, jj = 0, kk = 0;
  for (int i = 1; i <= 7 && !ii; ++i)
    for (int j = i + 1; j <= 8 && !ii; ++j)
      for (int k = j + 1; k <= 9 && !ii; ++k) {
        const Vec3f vi = axis_vec(t, i), vj = axis_vec(t, j), vk = axis_vec(t, k);
        if (near_angle(angle(vi, vj), 90.0f, s.tol) && near_angle(angle(vi, vk), 90.0f, s.tol) &&
            near_angle(angle(vj, vk), 90.0f, s.tol) && std::fabs(t.axis_len(i) - t.axis_len(j)) < s.ltol &&
            std::fabs(t.axis_len(i) - t.axis_len(k)) < s.ltol && std::fabs(t.axis_len(j) - t.axis_len(k)) < s.ltol) {
          ii = i;
          jj = j;
          kk = k;
        }
      }
  if (!ii) return failed(s, kPseudoCubic);
  take_axes(t, ii, jj, kk, s.A, s.B, s.C, s.tr);
  const int det = det_step(s.tr, 3, s.C);
  if (det == 0) return failed(s, kPseudoCubic);
  if (det == 1)
    set_text(s.message, "Cubic, Primitive cell");
  else if (det == 2)
    centred_message(s, "Cubic", "AICB");
  else
    set_text(s.message, "Cubic, F-centred cell");
  return true;
}

// Hexagonal (seven axes): a and b of equal length at 120 degrees, c the
// first axis perpendicular to both.
bool hexagonal_cell(Conventional_Search& s) {
  const Twofold_Axes_List_Type& t = s.t;
  int ii = 0, jj = 0;
  for (int i = 1; i <= 6 && !ii; ++i)
    for (int j = i + 1; j <= 7 && !ii; ++j)
      if (near_angle(angle(axis_vec(t, i), axis_vec(t, j)), 120.0f, s.tol) &&
          std::fabs(t.axis_len(i) - t.axis_len(j)) < s.ltol) {
        ii = i;
        jj = j;
      }
  if (!ii) return failed(s, kNoAB);
  s.A = axis_vec(t, ii);
  s.B = axis_vec(t, jj);
  int kk = 0;
  for (int k = 1; k <= 7 && !kk; ++k)
    if (near_angle(angle(s.A, axis_vec(t, k)), 90.0f, s.tol) && near_angle(angle(s.B, axis_vec(t, k)), 90.0f, s.tol))
      kk = k;
  if (!kk) return failed(s, "The c-axis of a hexagonal cell was not found!");
  take_axes(t, ii, jj, kk, s.A, s.B, s.C, s.tr);
  const int det = det_step(s.tr, 3, s.C);
  if (det == 1)
    set_text(s.message, "Hexagonal, Primitive cell");
  else if (det >= 2)
    set_text(s.message, "Hexagonal, centred cell? possible mistake");
  return true;
}

// Tetragonal (five axes): a and b the shorter axes of the two pairs at 45
// degrees, c the axis in no such pair.
bool tetragonal_cell(Conventional_Search& s) {
  const Twofold_Axes_List_Type& t = s.t;
  int m1 = 0, m2 = 0;
  bool marked[6] = {};
  for (int i = 1; i <= 4; ++i)
    for (int j = i + 1; j <= 5; ++j) {
      const float ang = angle(axis_vec(t, i), axis_vec(t, j));
      if (!near_angle(ang, 45.0f, s.tol) && !near_angle(ang, 135.0f, s.tol)) continue;
      marked[i] = marked[j] = true;
      const int sh = t.axis_len(i) <= t.axis_len(j) ? i : j;
      if (!m1)
        m1 = sh;
      else
        m2 = sh;
    }
  if (!m1 || !m2) return failed(s, kNoAB);
  int m3 = 0;
  for (int k = 1; k <= 5 && !m3; ++k)
    if (!marked[k]) m3 = k;
  // Every axis in a 45-degree pair: no candidate for c.
  if (!m3) return failed(s, "Error in tetragonal cell");
  take_axes(t, m1, m2, m3, s.A, s.B, s.C, s.tr);
  const int det = det_step(s.tr, 3, s.C);
  if (det == 1)
    set_text(s.message, "Tetragonal, Primitive cell");
  else if (det == 2)
    set_text(s.message, "Tetragonal, I-centred cell");
  else  // det >= 3, or 0 when both pairs gave the same shorter axis
    return failed(s, "Error in tetragonal cell");
  return true;
}

// Trigonal (three axes, not mutually perpendicular; is, im, il the shortest,
// middle and longest): a and b two axes at 120 degrees (or 60, the second
// then reversed), c the first short lattice direction perpendicular to both.
bool trigonal_cell(Conventional_Search& s, int is, int im, int il) {
  const Twofold_Axes_List_Type& t = s.t;
  const float angs[3] = {angle(s.B, s.C), angle(s.C, s.A), angle(s.A, s.B)};
  int n = 0, sg = 1;
  for (int i = 0; i < 3 && !n; ++i)
    if (near_angle(angs[i], 120.0f, s.tol)) n = i + 1;
  if (!n) {
    sg = -1;
    for (int i = 0; i < 3 && !n; ++i)
      if (near_angle(angs[i], 60.0f, s.tol)) n = i + 1;
  }
  if (!n) return failed(s, kTrigonal);
  const int ia = n == 1 ? im : is;
  const int ib = n == 3 ? im : il;
  s.A = axis_vec(t, ia);
  s.B = scaled(axis_vec(t, ib), static_cast<float>(sg));
  set_row(s.tr, 1, axis_idx(t, ia));
  set_row(s.tr, 2, axis_idx(t, ib), sg);
  const Vec3f ua = unit(s.A), ub = unit(s.B);
  bool found = false;
  for (int u = -3; u <= 3 && !found; ++u)
    for (int v = -3; v <= 3 && !found; ++v)
      for (int w = 0; w <= 3 && !found; ++w) {
        if (!co_prime(Vec3i{{u, v, w}}, 3)) continue;
        const Vec3f cv = unit(combine(u, v, w, t.a_cart, t.b_cart, t.c_cart));
        if (std::fabs(dot(cv, ua)) < s.sin_t && std::fabs(dot(cv, ub)) < s.sin_t) {
          set_row(s.tr, 3, Vec3i{{u, v, w}});
          found = true;
        }
      }
  if (!found) return failed(s, kTrigonal);
  int det = determ_a_i(s.tr);
  if (det < 0) {
    set_row(s.tr, 3, row(s.tr, 3), -1);
    det = -det;
  }
  s.C = combine(s.tr(3, 1), s.tr(3, 2), s.tr(3, 3), t.a_cart, t.b_cart, t.c_cart);
  if (det == 1) {
    set_text(s.message, "Primitive hexagonal cell");
  } else if (det == 3) {
    const Vec3i r1 = row(s.tr, 1);
    if (centred(add(add(add(r1, r1), row(s.tr, 2)), row(s.tr, 3))))
      set_text(s.message, "Rhombohedral, obverse setting cell");
    else
      set_text(s.message, "Rhombohedral, reverse setting cell");
  }
  return true;
}

// Three axes: orthorhombic when they are mutually perpendicular (a the
// shortest, c the longest), trigonal otherwise.
bool orthorhombic_or_trigonal_cell(Conventional_Search& s) {
  const Twofold_Axes_List_Type& t = s.t;
  int is = 1, il = 1;
  for (int n = 2; n <= 3; ++n) {
    if (t.axis_len(n) < t.axis_len(is)) is = n;
    if (t.axis_len(n) > t.axis_len(il)) il = n;
  }
  int im;
  if (is == il) {
    is = 1;
    im = 2;
    il = 3;
  } else {
    im = 6 - is - il;
  }
  take_axes(t, is, im, il, s.A, s.B, s.C, s.tr);
  const Vec3f ua = unit(s.A), ub = unit(s.B), uc = unit(s.C);
  if (!(std::fabs(dot(ub, uc)) < s.sin_t && std::fabs(dot(uc, ua)) < s.sin_t && std::fabs(dot(ua, ub)) < s.sin_t))
    return trigonal_cell(s, is, im, il);
  const int det = det_step(s.tr, 3, s.C);
  if (det == 1)
    set_text(s.message, "Orthorhombic, Primitive cell");
  else if (det == 2)
    centred_message(s, "Orthorhombic", "AICB");
  else if (det >= 3)
    set_text(s.message, "Orthorhombic, F-centred cell");
  return true;
}

// Room for the directions perpendicular to the monoclinic axis.
constexpr int Max_Plane_Directions = 48;

// Lattice directions [u v w] (|u|, |v| <= 3, 0 <= w <= 3, coprime, one of
// each collinear set) perpendicular to the unit vector ub, with their
// lengths; when there are more than the room, the shortest are kept.
// Returns their number.
int perpendicular_directions(const Conventional_Search& s, const Vec3f& ub, Vec3i* dirs, float* lens) {
  const Twofold_Axes_List_Type& t = s.t;
  constexpr int cap = Max_Plane_Directions;
  int nd = 0;
  for (int u = -3; u <= 3; ++u)
    for (int v = -3; v <= 3; ++v)
      for (int w = 0; w <= 3; ++w) {
        const Vec3i d{{u, v, w}};
        if (!co_prime(d, 3)) continue;
        const Vec3f x = combine(u, v, w, t.a_cart, t.b_cart, t.c_cart);
        if (!(std::fabs(dot(unit(x), ub)) < s.sin_t)) continue;
        bool seen = false;
        for (int i = 0; i < nd && !seen; ++i) seen = co_linear_i(d, dirs[i], 3);
        if (seen) continue;
        const float len = norm(x);
        if (nd < cap) {
          dirs[nd] = d;
          lens[nd++] = len;
          continue;
        }
        // List full: the longest entry gives way to a shorter direction,
        // since only the two shortest are used.
        int longest = 0;
        for (int i = 1; i < cap; ++i)
          if (lens[i] > lens[longest]) longest = i;
        if (len < lens[longest]) {
          dirs[longest] = d;
          lens[longest] = len;
        }
      }
  return nd;
}

// Monoclinic (one axis, the unique axis b): a and c the two shortest
// lattice directions perpendicular to b, beta made obtuse.
bool monoclinic_cell(Conventional_Search& s) {
  const Twofold_Axes_List_Type& t = s.t;
  s.B = axis_vec(t, 1);
  set_row(s.tr, 2, axis_idx(t, 1));
  Vec3i dirs[Max_Plane_Directions];
  float lens[Max_Plane_Directions];
  const int nd = perpendicular_directions(s, unit(s.B), dirs, lens);
  if (nd < 2) return failed(s, "Monoclinic cell: no a-c plane found!");
  int ia = 0;
  for (int i = 1; i < nd; ++i)
    if (lens[i] < lens[ia]) ia = i;
  int ic = -1;
  for (int i = 0; i < nd; ++i)
    if (i != ia && (ic < 0 || lens[i] < lens[ic])) ic = i;
  set_row(s.tr, 1, dirs[ia]);
  set_row(s.tr, 3, dirs[ic]);
  s.A = combine(dirs[ia](1), dirs[ia](2), dirs[ia](3), t.a_cart, t.b_cart, t.c_cart);
  s.C = combine(dirs[ic](1), dirs[ic](2), dirs[ic](3), t.a_cart, t.b_cart, t.c_cart);
  const int det = det_step(s.tr, 2, s.B);
  if (dot(unit(s.A), unit(s.C)) > 0.0f) {  // beta obtuse
    set_row(s.tr, 2, row(s.tr, 2), -1);
    set_row(s.tr, 3, row(s.tr, 3), -1);
    s.B = scaled(s.B, -1.0f);
    s.C = scaled(s.C, -1.0f);
  }
  if (det == 1) {
    set_text(s.message, "Monoclinic, primitive cell");
  } else if (det == 2) {
    centred_message(s, "Monoclinic", "AIC");
  } else if (det >= 3) {
    // The cell is still given, with the failure.
    set_text(s.message, "Error in monoclinic cell");
    finish(s.A, s.B, s.C, s.cell, s.ok);
    s.ok = false;
    return false;
  }
  return true;
}

}  // namespace

void get_twofold_axes(const Cell_Type& cell, float tol, Twofold_Axes_List_Type& twofold) {
  twofold = Twofold_Axes_List_Type{};
  Vec3f a, b, c;
  for (int i = 1; i <= 3; ++i) {
    a(i) = cell.Cr_Orth_cel(i, 1);
    b(i) = cell.Cr_Orth_cel(i, 2);
    c(i) = cell.Cr_Orth_cel(i, 3);
  }
  twofold.a_cart = a;
  twofold.b_cart = b;
  twofold.c_cart = c;
  const float vol = cell.cell_vol;
  const Vec3f as = scaled(cross_product_sp(b, c), 1.0f / vol);
  const Vec3f bs = scaled(cross_product_sp(c, a), 1.0f / vol);
  const Vec3f cs = scaled(cross_product_sp(a, b), 1.0f / vol);

  // Found axes in the order of the search, then sorted by length.
  Mat<float, 3, 12> cart{};
  Mat<int, 3, 12> dir{}, rec{};
  Vec<int, 12> mdot{};
  Vec<float, 12> dev_ang{};
  Array1<float> len(max_twofold_axes, 0.0f);
  const Vec3i probe{{17, 41, 71}};
  int count = 0;
  for (int u = 2; u >= 0 && count < max_twofold_axes; --u)
    for (int v = 2; v >= -2 && count < max_twofold_axes; --v)
      for (int w = 2; w >= -2 && count < max_twofold_axes; --w) {
        const Vec3i dv{{u, v, w}};
        if (!co_prime(dv, 2)) continue;
        const Vec3f d = combine(u, v, w, a, b, c);
        bool stored = false;
        for (int h = 2; h >= 0 && !stored; --h)
          for (int k = 2; k >= -2 && !stored; --k)
            for (int l = 2; l >= -2 && !stored; --l) {
              if (!co_prime(Vec3i{{h, k, l}}, 2)) continue;
              const int m = std::abs(u * h + v * k + w * l);
              if (m != 1 && m != 2) continue;
              const Vec3f r = combine(h, k, l, as, bs, cs);
              const float dev = atand_sp(norm(cross_product_sp(d, r)) / static_cast<float>(m));
              if (!(std::fabs(dev) <= tol)) continue;
              bool repeated = false;
              for (int n = 1; n <= count && !repeated; ++n)
                repeated = determ_v_i(probe, dv, Vec3i{{dir(1, n), dir(2, n), dir(3, n)}}) == 0;
              if (repeated) continue;
              ++count;
              for (int i = 1; i <= 3; ++i) {
                cart(i, count) = d(i);
                dir(i, count) = dv(i);
              }
              rec(1, count) = h;
              rec(2, count) = k;
              rec(3, count) = l;
              mdot(count) = m;
              dev_ang(count) = dev;
              len(count) = norm(d);
              stored = true;
            }
      }

  Array1<int> order(max_twofold_axes, 0);
  sort_r(len, count, order);
  for (int n = 1; n <= count; ++n) {
    const int o = order(n);
    for (int i = 1; i <= 3; ++i) {
      twofold.cart_axes(i, n) = cart(i, o);
      twofold.dir_idx(i, n) = dir(i, o);
      twofold.rec_idx(i, n) = rec(i, o);
    }
    twofold.idx_dot(n) = mdot(o);
    twofold.dev_ang(n) = dev_ang(o);
    twofold.axis_len(n) = len(o);
  }
  twofold.ang_tol = tol;
  twofold.n_axes = count;
}

void get_cryst_family(const Cell_Type& cell, std::string& family, std::string& symbol, std::string& system) {
  set_text(family, "");
  set_text(symbol, "");
  set_text(system, "");
  auto eq = [](float x, float y) { return std::fabs(x - y) <= 1.0e-4f; };
  const float a = cell.cell_len(1), b = cell.cell_len(2), c = cell.cell_len(3);
  const float al = cell.cell_ang(1), be = cell.cell_ang(2), ga = cell.cell_ang(3);
  const int np = 1 + (eq(b, a) ? 1 : 0) + (eq(c, a) ? 1 : 0);
  const int na = 1 + (eq(be, al) ? 1 : 0) + (eq(ga, al) ? 1 : 0);
  const char* f = nullptr;
  const char* s = nullptr;
  const char* y = nullptr;
  auto pick = [&](const char* ff, const char* ss, const char* yy) {
    f = ff;
    s = ss;
    y = yy;
  };
  if (na == 1) {
    pick("Triclinic", "a", "Triclinic");
  } else if (na == 2) {
    if (eq(be, al)) {
      if (eq(ga, 120.0f)) {
        if (eq(b, a)) pick("Hexagonal", "h", "Hexagonal");
      } else {
        pick("Monoclinic", "m", "Monoclinic");
      }
    } else if (eq(al, 90.0f)) {  // gamma equals alpha
      pick("Monoclinic", "m", "Monoclinic");
    }
  } else if (eq(al, 90.0f)) {
    if (np == 1)
      pick("Orthorhombic", "o", "Orthorhombic");
    else if (np == 2 && eq(b, a))
      pick("Tetragonal", "t", "Tetragonal");
    else if (np == 3)
      pick("Cubic", "c", "Cubic");
  } else if (np == 3) {
    pick("Hexagonal", "h", "Trigonal");
  }
  if (!f) {
    set_crys_error(" Error obtaining Crystal Familiy");
    return;
  }
  set_text(family, f);
  set_text(symbol, s);
  set_text(system, y);
}

void get_basis_from_uvw(float dmin, const Vec3i& uvw, const Cell_Type& cell, Zone_Basis_Type& zone, bool& ok,
                        std::optional<std::string_view> mode) {
  zone.layer_no = 0;
  zone.uvw = uvw;
  ok = false;
  int p = 1;
  for (int i = 2; i <= 3; ++i)
    if (std::abs(uvw(i)) > std::abs(uvw(p))) p = i;
  const int q = p == 1 ? 2 : 1;
  const int r = p == 3 ? 2 : 3;
  Vec3i v = uvw;
  if (uvw(p) < 0) v = Vec3i{{-uvw(1), -uvw(2), -uvw(3)}};
  const int nmax = 3 * std::abs(uvw(p));

  const bool direct = mode.has_value();
  const Mat3f& g = direct ? cell.GD : cell.GR;
  const float limit = direct ? dmin * dmin : 1.0f / (dmin * dmin);
  const float aq = cell.cell_len(q), ar = cell.cell_len(r);
  // A limit that is not positive (or a NaN) admits no vector; it is kept out
  // of the divisions below.
  int jmax = 0, kmax = 0;
  if (dmin > 0.0f) {
    const int nq = static_cast<int>(std::lround(direct ? dmin / aq + 1.0f : aq / dmin + 1.0f));
    const int nr = static_cast<int>(std::lround(direct ? dmin / ar + 1.0f : ar / dmin + 1.0f));
    jmax = std::min(nq, nmax);
    kmax = std::min(nr, nmax);
  }

  Vec3i X{{71, 121, 113}}, Y{{117, 91, -111}};
  float best1 = 1.0e5f, best2 = 1.0e5f;
  int nx = 0, ny = 0;
  for (int j = jmax; j >= -jmax; --j)
    for (int k = kmax; k >= -kmax; --k) {
      if (j == 0 && k == 0) continue;
      const int t = -(j * v(q) + k * v(r));
      if (t % v(p) != 0) continue;
      Vec3i h;
      h(p) = t / v(p);
      h(q) = j;
      h(r) = k;
      float s = 0.0f;
      for (int m = 1; m <= 3; ++m)
        for (int n = 1; n <= 3; ++n) s += static_cast<float>(h(m)) * g(m, n) * static_cast<float>(h(n));
      if (s > limit || s < 1.0e-20f) continue;
      if (s < best1) {
        if (!co_linear_i(h, X, 3)) {
          Y = X;
          best2 = best1;
          if (nx > 0) ++ny;
        }
        X = h;
        ++nx;
        best1 = s;
      } else if (s < best2 && !co_linear_i(h, X, 3)) {
        Y = h;
        best2 = s;
        ++ny;
      }
    }
  auto sign_rule = [](Vec3i& w) {
    int neg = 0, zero = 0;
    for (int i = 1; i <= 3; ++i) {
      if (w(i) < 0) ++neg;
      if (w(i) == 0) ++zero;
    }
    if (neg >= 2 || (neg == 1 && zero == 2)) w = Vec3i{{-w(1), -w(2), -w(3)}};
  };
  sign_rule(X);
  sign_rule(Y);
  zone.basis_x = X;
  zone.basis_y = Y;
  ok = nx >= 1 && ny >= 1;
}

void get_conventional_cell(const Twofold_Axes_List_Type& twofold, Cell_Type& cell, Mat3i& tr, std::string& message,
                           bool& ok, std::optional<float> told) {
  tr = Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  ok = true;
  const float tol = twofold.ang_tol;
  Conventional_Search s{twofold, tol, told.value_or(0.2f), cosd_sp(90.0f - tol), cell, tr, message, ok};
  bool found = false;
  switch (twofold.n_axes) {
    case 9: found = cubic_cell(s); break;
    case 7: found = hexagonal_cell(s); break;
    case 5: found = tetragonal_cell(s); break;
    case 3: found = orthorhombic_or_trigonal_cell(s); break;
    case 1: found = monoclinic_cell(s); break;
    default: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "Wrong number of two-fold axes! %3d", twofold.n_axes);
      fail(message, buf, ok);
      break;
    }
  }
  if (found) finish(s.A, s.B, s.C, cell, ok);
}

}  // namespace korv
