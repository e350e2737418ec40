// Operators from a Hall symbol: Hall, Acta Cryst. A37 (1981) 517;
// International Tables Vol. B, section 1.4 (the symbol grammar).
#include "korv_crystallographic_symmetry_hall.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "korv_crystallographic_symmetry_closure.h"
#include "korv_crystallographic_symmetry_lattice.h"
#include "korv_crystallographic_symmetry_laue.h"
#include "korv_string_utilities.h"

namespace korv {

namespace {

using namespace sym12;

constexpr std::string_view Hall_Lattices = "PABCIRF";
constexpr std::string_view Hall_Orders = "12346";
constexpr int Order_Value[5] = {1, 2, 3, 4, 6};
constexpr std::string_view Hall_Axes = "XYZ'\"*";  // axis codes 1..6
enum { Ax_X = 1, Ax_Y = 2, Ax_Z = 3, Ax_Prime = 4, Ax_DQuote = 5, Ax_Star = 6 };

// Translation letters and their vectors in twelfths.
bool translation_letter(char c, Vec3i& v) {
  switch (c) {
    case 'A': v = Vec3i{{6, 0, 0}}; return true;
    case 'B': v = Vec3i{{0, 6, 0}}; return true;
    case 'C': v = Vec3i{{0, 0, 6}}; return true;
    case 'N': v = Vec3i{{6, 6, 6}}; return true;
    case 'U': v = Vec3i{{3, 0, 0}}; return true;
    case 'V': v = Vec3i{{0, 3, 0}}; return true;
    case 'W': v = Vec3i{{0, 0, 3}}; return true;
    case 'D': v = Vec3i{{3, 3, 3}}; return true;
    default: return false;
  }
}

Mat3i rows(int a11, int a12, int a13, int a21, int a22, int a23, int a31, int a32, int a33) {
  return Mat3i::from_rows({{a11, a12, a13}, {a21, a22, a23}, {a31, a32, a33}});
}

// Rotation of the given order (1 2 3 4 6) about an axis code; first_axis is
// the axis code of the first generator (for the face-diagonal two-folds).
// False for the combinations that have no matrix.
bool hall_matrix(int order, int axis, int first_axis, Mat3i& r) {
  switch (order) {
    case 1:
      if (axis > Ax_Z) return false;
      r = rows(1, 0, 0, 0, 1, 0, 0, 0, 1);
      return true;
    case 2:
      switch (axis) {
        case Ax_X: r = rows(1, 0, 0, 0, -1, 0, 0, 0, -1); return true;   // x,-y,-z
        case Ax_Y: r = rows(-1, 0, 0, 0, 1, 0, 0, 0, -1); return true;   // -x,y,-z
        case Ax_Z: r = rows(-1, 0, 0, 0, -1, 0, 0, 0, 1); return true;   // -x,-y,z
        case Ax_Prime:
          if (first_axis == Ax_X) { r = rows(-1, 0, 0, 0, 0, -1, 0, -1, 0); return true; }  // -x,-z,-y
          if (first_axis == Ax_Y) { r = rows(0, 0, -1, 0, -1, 0, -1, 0, 0); return true; }  // -z,-y,-x
          if (first_axis == Ax_Z || first_axis == Ax_Star) {
            r = rows(0, -1, 0, -1, 0, 0, 0, 0, -1);  // -y,-x,-z
            return true;
          }
          return false;
        case Ax_DQuote:
          if (first_axis == Ax_X) { r = rows(-1, 0, 0, 0, 0, 1, 0, 1, 0); return true; }  // -x,z,y
          if (first_axis == Ax_Y) { r = rows(0, 0, 1, 0, -1, 0, 1, 0, 0); return true; }  // z,-y,x
          if (first_axis == Ax_Z) { r = rows(0, 1, 0, 1, 0, 0, 0, 0, -1); return true; }  // y,x,-z
          return false;
        default:
          return false;
      }
    case 3:
      switch (axis) {
        case Ax_X: r = rows(1, 0, 0, 0, 0, -1, 0, 1, -1); return true;   // x,-z,y-z
        case Ax_Y: r = rows(-1, 0, 1, 0, 1, 0, -1, 0, 0); return true;   // -x+z,y,-x
        case Ax_Z: r = rows(0, -1, 0, 1, -1, 0, 0, 0, 1); return true;   // -y,x-y,z
        case Ax_Star: r = rows(0, 0, 1, 1, 0, 0, 0, 1, 0); return true;  // z,x,y
        default: return false;
      }
    case 4:
      switch (axis) {
        case Ax_X: r = rows(1, 0, 0, 0, 0, -1, 0, 1, 0); return true;  // x,-z,y
        case Ax_Y: r = rows(0, 0, 1, 0, 1, 0, -1, 0, 0); return true;  // z,y,-x
        case Ax_Z: r = rows(0, -1, 0, 1, 0, 0, 0, 0, 1); return true;  // -y,x,z
        default: return false;
      }
    case 6:
      switch (axis) {
        case Ax_X: r = rows(1, 0, 0, 0, 1, -1, 0, 1, 0); return true;  // x,y-z,y
        case Ax_Y: r = rows(0, 0, 1, 0, 1, 0, -1, 0, 1); return true;  // z,y,-x+z
        case Ax_Z: r = rows(1, -1, 0, 1, 0, 0, 0, 0, 1); return true;  // x-y,x,z
        default: return false;
      }
    default:
      return false;
  }
}

// Axis taken by a rotation token without an axis symbol (generators counted
// from 0 in the order of the symbol).
int default_axis(int g, int order, int first_order) {
  switch (g) {
    case 0: return Ax_Z;
    case 1: return (order == 2 && (first_order == 3 || first_order == 6)) ? Ax_Prime : Ax_X;
    case 2: return order == 3 ? Ax_Star : Ax_X;
    default: return Ax_X;
  }
}

struct Hall_Generator {
  Mat3i r{};
  Vec3i t{};  // twelfths, not yet reduced
  int order = 0;
  bool improper = false;
};

// The symbol being read: its text (upper case, adjusted left), the last
// position of the generators w, and what has been read of it.
struct Hall_Parse {
  std::string buf;
  int w = 0;
  int w_full = 0;  // len_trim of the symbol
  int paren = 0;   // position of "(", 0 when absent
  int lat_pos = 1;
  int ibravl = 0;  // lattice index 1..7 of P A B C I R F
  Vec3i s_inv{};   // translation of the inversion, twelfths
  Hall_Generator gen[4];
  int ngen = 0;
  Vec3i shift{};
  bool shift_read = false;

  char ch(int i) const {
    return (i >= 1 && i <= static_cast<int>(buf.size())) ? buf[static_cast<size_t>(i - 1)] : ' ';
  }
};

// 2. Centrosymmetry prefix "-", or an explicit centre "-1" with its
// translation (which ends the generators).
void read_centre(Hall_Parse& h, int& centric_code, Vec3f& centre) {
  if (h.ch(1) == '-') {
    centric_code = 2;
    h.lat_pos = 2;
    return;
  }
  const int p = text_index(slice(h.buf, 1, h.paren > 0 ? h.paren : h.w), "-1", true);
  if (p <= 0) return;
  Vec3i s{};
  for (int i = p + 2; i <= h.w; ++i) {
    Vec3i v{};
    if (translation_letter(h.ch(i), v))
      for (int l = 1; l <= 3; ++l) s(l) += v(l);
  }
  for (int l = 1; l <= 3; ++l) s(l) %= 12;
  for (int l = 1; l <= 3; ++l) centre(l) = static_cast<float>(s(l)) / 24.0f;
  if (s == Vec3i{}) {
    centric_code = 2;
  } else {
    centric_code = 0;
    h.s_inv = s;
    h.w = p - 2;
  }
}

// 3. Lattice letter, standing alone ("FM-3M" or "P21/C" is no Hall symbol).
// False with the error state set.
bool read_lattice(Hall_Parse& h) {
  const size_t li = Hall_Lattices.find(h.ch(h.lat_pos));
  if (h.ch(h.lat_pos) == ' ' || li == std::string_view::npos) {
    set_symm_error(" IBRAVL is Equal Zero");
    return false;
  }
  h.ibravl = static_cast<int>(li) + 1;
  if (h.lat_pos < h.w && h.ch(h.lat_pos + 1) != ' ') {
    set_symm_error("");
    return false;
  }
  return true;
}

// Origin shift "(vx vy vz)" from position from to the ")" at position to,
// numbers in twelfths.  False with the error state set.
bool read_shift(Hall_Parse& h, int from, int to) {
  h.shift_read = true;
  if (h.ch(to) != ')') {
    set_symm_error(" Origin shift of the Hall symbol is not closed by ')'");
    return false;
  }
  int ncomp = 0;
  int sign = 1;
  for (int i = from + 1; i <= to - 1; ++i) {
    const char c = h.ch(i);
    if (c == ' ') continue;
    if (c == '-') {
      sign = -1;
      continue;
    }
    if (++ncomp > 3) {
      set_symm_error(" More than three numbers in the origin shift of the Hall symbol");
      return false;
    }
    if (c >= '1' && c <= '9') {
      h.shift(ncomp) = sign * (c - '0');
      sign = 1;
    }
  }
  return true;
}

// One rotation token from position pos to e (its last character) as the
// next generator.  False with the error state set.
bool read_generator(Hall_Parse& h, int pos, int e, int& first_axis, int& first_order) {
  if (h.ngen == 4) {
    set_symm_error(" More than four rotation generators in the Hall symbol");
    return false;
  }
  int i = pos;
  bool improper = false;
  if (h.ch(i) == '-') {
    improper = true;
    ++i;
  }
  const size_t oi = (i <= e) ? Hall_Orders.find(h.ch(i)) : std::string_view::npos;
  if (oi == std::string_view::npos) {
    set_symm_error("");
    return false;
  }
  const int order = Order_Value[oi];
  int axis = 0;
  Vec3i t{};
  for (int c = i + 1; c <= e; ++c) {
    const char x = h.ch(c);
    const size_t ai = Hall_Axes.find(x);
    if (ai != std::string_view::npos) {
      axis = static_cast<int>(ai) + 1;
      continue;
    }
    if (axis == 0) axis = default_axis(h.ngen, order, first_order);
    Vec3i v{};
    if (translation_letter(x, v)) {
      for (int l = 1; l <= 3; ++l) t(l) += v(l);
    } else if (x >= '1' && x <= '5') {
      // Screw component d/n along the axis.
      if (order < 3 || axis > Ax_Z) {
        set_symm_error("");
        return false;
      }
      const int d = x - '0';
      t = Vec3i{};
      t(axis) = order == 6 ? 2 * d : 12 * d / order;
    } else {
      // Not a character of a rotation token ("/", "M", ...).
      set_symm_error("");
      return false;
    }
  }
  if (axis == 0) axis = default_axis(h.ngen, order, first_order);
  Mat3i r{};
  if (!hall_matrix(order, axis, h.ngen == 0 ? axis : first_axis, r)) {
    set_symm_error("");
    return false;
  }
  if (improper)
    for (auto& x : r.e) x = -x;
  if (h.ngen == 0) {
    first_axis = axis;
    first_order = order;
  }
  Hall_Generator& g = h.gen[h.ngen];
  g.r = r;
  g.t = t;
  g.order = order;
  g.improper = improper;
  ++h.ngen;
  return true;
}

// 4-5. Generator tokens, then the origin shift.  False with the error state
// set.
bool read_generators(Hall_Parse& h) {
  int first_axis = 0, first_order = 0;
  int pos = h.lat_pos + 2;
  while (pos <= h.w) {
    int e = pos;
    while (e <= h.w && h.ch(e) != ' ') ++e;
    e -= 1;  // last character of the token (pos - 1 for an empty token)
    if (e >= pos && h.ch(pos) == '(') {
      if (!read_shift(h, pos, h.w)) return false;
      break;
    }
    if (!read_generator(h, pos, e, first_axis, first_order)) return false;
    pos = e + 2;
  }
  // A shift written after an explicit centre "-1..." stands beyond the
  // generators read.
  if (!h.shift_read && h.paren > h.w && !read_shift(h, h.paren, h.w_full)) return false;
  return true;
}

// The origin shift changes the origin of every generator,
// (R|t) -> (1|V)(R|t)(1|-V) = (R| t + V - R V), and moves the inversion
// centre by V (its translation by 2V).
void apply_shift(Hall_Parse& h, int& centric_code, Vec3f& centre) {
  if (h.shift == Vec3i{}) return;
  for (int g = 0; g < h.ngen; ++g)
    for (int l = 1; l <= 3; ++l) {
      int rv = 0;
      for (int m = 1; m <= 3; ++m) rv += h.gen[g].r(l, m) * h.shift(m);
      h.gen[g].t(l) += h.shift(l) - rv;
    }
  if (centric_code != 1) {
    for (int l = 1; l <= 3; ++l) h.s_inv(l) = mod12(h.s_inv(l) + 2 * h.shift(l));
    for (int l = 1; l <= 3; ++l) centre(l) = static_cast<float>(h.s_inv(l)) / 24.0f;
    centric_code = h.s_inv == Vec3i{} ? 2 : 0;
  }
}

// 6. Working table: the identity, then the generators.  A rotation of
// order 1 adds nothing when it is the only generator, when it is the
// inversion (already in the centric code and centre, also after an origin
// shift) or when it carries no translation.  Returns the count.
int start_table(const Hall_Parse& h, Op12_Type* table) {
  int count = 1;
  table[1] = identity();
  for (int g = 0; g < h.ngen; ++g) {
    const Hall_Generator& gen = h.gen[g];
    if (gen.order == 1 && (h.ngen == 1 || gen.improper || gen.t == Vec3i{})) continue;
    Op12_Type a = identity();
    for (int l = 1; l <= 3; ++l) {
      for (int m = 1; m <= 3; ++m) a(l, m) = gen.r(l, m);
      a(l, 4) = mod12(gen.t(l));
    }
    table[++count] = a;
  }
  return count;
}

// a.b for operators whose last row is (0,0,0,1), as every entry of the
// working table is: the product of sym12 without its fourth-row sums.
Op12_Type affine_product(const Op12_Type& a, const Op12_Type& b) {
  Op12_Type c{};
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) c(i, j) = a(i, 1) * b(1, j) + a(i, 2) * b(2, j) + a(i, 3) * b(3, j);
  for (int i = 1; i <= 3; ++i) c(i, 4) = mod12(a(i, 1) * b(1, 4) + a(i, 2) * b(2, 4) + a(i, 3) * b(3, 4) + a(i, 4));
  c(4, 4) = 1;
  return c;
}

// 7-8. Closure by passes of products T(h).T(i), i >= h, until a pass adds
// nothing; one operator per rotation modulo the centring.  A pass repeats
// the products of the pass before it; those add nothing (each was added
// then or is equivalent to an entry, and the table only grows), so a pass
// forms only the products with a factor i beyond the entries the previous
// pass started from.  False with the error state set when the table is full.
bool close_table(int ibravl, Op12_Type* table, int& count) {
  bool added = true;
  int done = 0;
  while (added) {
    added = false;
    const int m = count;
    for (int h = 1; h <= m; ++h) {
      for (int i = std::max(h, done + 1); i <= m; ++i) {
        Op12_Type p = affine_product(table[h], table[i]);
        Vec3i tp = translation(p);
        reduce_centring(ibravl, tp);
        set_translation(p, tp);
        bool drop = false;
        for (int k = 1; k <= count && !drop; ++k) {
          if (!same_rotation(p, table[k])) continue;
          if (p == table[k]) {
            drop = true;
          } else {
            Vec3i s{}, d{};
            for (int l = 1; l <= 3; ++l) {
              s(l) = mod12(tp(l) + table[k](l, 4));
              d(l) = mod12(tp(l) - table[k](l, 4));
            }
            drop = centring_pattern(ibravl, s) || centring_pattern(ibravl, d);
          }
        }
        if (drop) continue;
        if (count + 1 > Max_Table_Ops) {
          set_symm_error(" Dimension of Table exceeded (II)");
          return false;
        }
        table[++count] = p;
        added = true;
      }
    }
    done = m;
  }
  return true;
}

}  // namespace

void get_so_from_hall(int& crystal_system, int& centric_code, int& lattice_code, int& num_ops,
                      Array1<Mat3i>& rot, Array1<Vec3f>& tr, std::string& lattice_symbol, Vec3f& centre,
                      int& num_gen, std::string_view hall) {
  // 1. Initialise.
  crystal_system = 0;
  lattice_code = 0;
  num_ops = 0;
  centric_code = 1;
  rot.fill(Mat3i{});
  tr.fill(Vec3f{});
  set_text(lattice_symbol, "");
  centre = Vec3f{};
  num_gen = 1;
  init_err_symm();

  Hall_Parse h;
  h.buf = adjustl(u_case(fixed_text(hall, 16)));
  h.w = len_trim(h.buf);
  h.w_full = h.w;
  h.paren = text_index(h.buf, "(");

  // 2-5. The symbol.
  read_centre(h, centric_code, centre);
  if (!read_lattice(h)) return;
  lattice_code = h.ibravl;
  if (!read_generators(h)) return;
  apply_shift(h, centric_code, centre);

  // 6-8. The operators.
  Op12_Type table[Max_Table_Ops + 1];
  int count = start_table(h, table);
  num_gen = h.ngen;
  if (!close_table(h.ibravl, table, count)) return;

  // 9. Output.
  if (rot.size() < count || tr.size() < count) {
    char msg[100];
    std::snprintf(msg, sizeof msg, " Operator arrays too small for the Hall symbol: %d operators", count);
    set_symm_error(msg);
    return;
  }
  num_ops = count;
  for (int k = 1; k <= count; ++k) {
    rot(k) = rotation(table[k]);
    for (int l = 1; l <= 3; ++l) tr(k)(l) = static_cast<float>(table[k](l, 4)) / 12.0f;
  }
  const std::string letter(1, Hall_Lattices[static_cast<size_t>(h.ibravl - 1)]);
  latsym(letter);
  std::string family(1, ' ');
  get_crystal_system_r_op(num_ops, rot, crystal_system, family);
  set_text(lattice_symbol, family.substr(0, 1) + letter);
}

}  // namespace korv
