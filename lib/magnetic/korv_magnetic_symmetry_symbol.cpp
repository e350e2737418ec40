// korv_magnetic_symmetry, Shubnikov group of a symbol.
//
// A Shubnikov symbol is a Hermann-Mauguin symbol with primes on the elements
// combined with time inversion (International Tables Vol. A, 6th ed. 2016,
// section 1.4.2; D. B. Litvin, Magnetic Group Tables, IUCr 2013, section 1).
// Without a subscripted lattice the group is G or M = H + (G - H)1', H of
// index 2 in G with the lattice of G: time inversion is then a homomorphism
// of the point group of G onto {+1, -1} (its kernel the point group of H).
// The elements of the symbol name rotations along the symmetry directions of
// the crystal family (ITA 2016, Table 1.4.2.1 / 2.1.3.1); each fixes the sign
// of its rotation, and the sign of every other rotation follows as a product.
// Centred copies and translated copies share the sign of their rotation.
#include "korv_magnetic_symmetry_symbol.h"

#include <cctype>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_magnetic_symmetry.h"
#include "korv_string_utilities.h"

namespace korv {

namespace {

void fail(std::string_view text) { set_error(MagSymmetry_Error_Flag, MagSymmetry_Error_Message, text); }

// One element of the symbol: a rotation (order, proper or improper) or a
// plane, at its position (1-based group of the symbol).
struct Element {
  std::string text;   // as written, primes removed ("21", "-3", "m")
  bool primed = false;
  int position = 0;
  bool proper = true;
  int order = 1;      // proper: order of R; improper: order of -R (planes 2, -1 1)
};

struct Parsed_Symbol {
  char lattice = 'P';
  std::vector<std::string> groups;  // prime-free position groups ("21/c", "m", "-3")
  std::vector<Element> elements;
  bool grey = false;
  std::string problem;              // empty when the symbol reads
};

bool is_plane(char c) { return c == 'm' || c == 'a' || c == 'b' || c == 'c' || c == 'd' || c == 'n' || c == 'e'; }

bool valid_screw(int n, int k) { return (n == 2 || n == 3 || n == 4 || n == 6) && k >= 1 && k < n; }

// Reads the symbol after its lattice letter: groups separated by blanks or
// following one another ("n'm'a", "6_3'/m'", "m-3'm"), screws as "2_1" or,
// in a symbol without "_", as "21".
Parsed_Symbol parse_symbol(std::string_view text) {
  Parsed_Symbol p;
  std::string s(trimmed(adjustl(text)));
  if (s.empty()) {
    p.problem = "empty symbol";
    return p;
  }
  p.lattice = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  if (std::string_view("PABCIRF").find(p.lattice) == std::string_view::npos) {
    p.problem = "unknown lattice letter";
    return p;
  }
  if (s.size() > 1 && s[1] == '_') {
    p.problem = "subscripted lattices (anti-translations) are not read";
    return p;
  }
  std::string r = l_case(s.substr(1));
  const bool underscores = r.find('_') != std::string::npos;
  size_t i = 0;
  const size_t n = r.size();
  auto skip_blanks = [&] {
    while (i < n && r[i] == ' ') ++i;
  };
  auto prime = [&] {
    if (i < n && r[i] == '\'') {
      ++i;
      return true;
    }
    return false;
  };
  int position = 0;
  skip_blanks();
  while (i < n) {
    ++position;
    std::string group;
    auto read_plane = [&]() -> bool {
      if (i >= n || !is_plane(r[i])) return false;
      Element e;
      e.text = std::string(1, r[i]);
      e.proper = false;
      e.order = 2;
      e.position = position;
      ++i;
      e.primed = prime();
      group += e.text;
      p.elements.push_back(e);
      return true;
    };
    if (r[i] == '-' || std::isdigit(static_cast<unsigned char>(r[i]))) {
      Element e;
      e.position = position;
      bool minus = false;
      if (r[i] == '-') {
        minus = true;
        ++i;
      }
      if (i >= n || !std::isdigit(static_cast<unsigned char>(r[i]))) {
        p.problem = "a sign without a rotation";
        return p;
      }
      const int order = r[i] - '0';
      ++i;
      if (order != 1 && order != 2 && order != 3 && order != 4 && order != 6) {
        p.problem = "no crystallographic rotation of that order";
        return p;
      }
      e.text = (minus ? "-" : "") + std::to_string(order);
      if (!minus) {
        if (underscores && i + 1 < n && r[i] == '_' && std::isdigit(static_cast<unsigned char>(r[i + 1]))) {
          const int k = r[i + 1] - '0';
          if (!valid_screw(order, k)) {
            p.problem = "no screw axis of that kind";
            return p;
          }
          e.text += std::to_string(k);
          i += 2;
        } else if (!underscores && i < n && std::isdigit(static_cast<unsigned char>(r[i])) &&
                   valid_screw(order, r[i] - '0')) {
          // Without "_" two digits are a screw when "/" follows them ("21/c")
          // or when they stand alone between blanks ("P 21 21 21", "P 21'");
          // otherwise they are two positions ("P321", "P21'" is P2 1').
          const size_t start = i - 1;
          size_t after = i + 1;
          if (after < n && r[after] == '\'') ++after;
          const bool slash = after < n && r[after] == '/';
          const bool alone = start > 0 && r[start - 1] == ' ' && (after >= n || r[after] == ' ');
          if (slash || alone) {
            e.text += r[i];
            ++i;
          }
        }
      }
      e.proper = !minus;
      e.order = order;
      e.primed = prime();
      group += e.text;
      if (e.text == "1" && e.primed) {
        // 1': the identity combined with time inversion, a grey group.
        p.grey = true;
        --position;
        skip_blanks();
        continue;
      }
      p.elements.push_back(e);
      if (i < n && r[i] == '/') {
        ++i;
        group += "/";
        if (!read_plane()) {
          p.problem = "no plane after \"/\"";
          return p;
        }
      }
    } else if (!read_plane()) {
      p.problem = std::string("unexpected character \"") + r[i] + "\"";
      return p;
    }
    p.groups.push_back(group);
    skip_blanks();
  }
  return p;
}

Mat3i identity3() { return Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}); }

bool fixes(const Mat3i& a, const Vec3i& u) {
  for (int i = 1; i <= 3; ++i) {
    int s = 0;
    for (int j = 1; j <= 3; ++j) s += a(i, j) * u(j);
    if (s != u(i)) return false;
  }
  return true;
}

// Symmetry directions of a position of the symbol in lattice coordinates;
// empty when the element is matched by its kind alone.
std::vector<Vec3i> directions(std::string_view system, int position, bool& known) {
  known = true;
  auto v = [](int a, int b, int c) { return Vec3i{{a, b, c}}; };
  const std::string cs(slice(system, 1, 4));
  if (cs == "Tric" || cs == "Mono") return {};
  if (cs == "Orth") {
    if (position == 1) return {v(1, 0, 0)};
    if (position == 2) return {v(0, 1, 0)};
    if (position == 3) return {v(0, 0, 1)};
  } else if (cs == "Tetr") {
    if (position == 1) return {v(0, 0, 1)};
    if (position == 2) return {v(1, 0, 0), v(0, 1, 0)};
    if (position == 3) return {v(1, -1, 0), v(1, 1, 0)};
  } else if (cs == "Trig" || cs == "Hexa" || cs == "Rhom") {
    // Hexagonal axes (rhombohedral groups too: "R -3 m" is built on them).
    if (position == 1) return {v(0, 0, 1)};
    if (position == 2) return {v(1, 0, 0), v(0, 1, 0), v(1, 1, 0)};
    if (position == 3) return {v(1, -1, 0), v(1, 2, 0), v(2, 1, 0)};
  } else if (cs == "Cubi") {
    if (position == 1) return {v(1, 0, 0), v(0, 1, 0), v(0, 0, 1)};
    if (position == 2) return {v(1, 1, 1), v(1, -1, -1), v(-1, 1, -1), v(-1, -1, 1)};
    if (position == 3) return {v(1, -1, 0), v(1, 1, 0), v(0, 1, -1), v(0, 1, 1), v(-1, 0, 1), v(1, 0, 1)};
  }
  known = false;
  return {};
}

// True when rotation a is an operation of the kind of element e along one of
// the directions (any direction when the list is empty).
bool element_fits(const Element& e, const Mat3i& a, const std::vector<Vec3i>& dirs) {
  // axes_rotation: n for a rotation of order n, -n for -1 times one.
  const int kind = axes_rotation(a);
  if (kind != (e.proper ? e.order : -e.order)) return false;
  if (e.order == 1 || dirs.empty()) return true;
  Mat3i proper = a;
  if (!e.proper)
    for (int& v : proper.e) v = -v;
  for (const Vec3i& u : dirs)
    if (fixes(proper, u)) return true;
  return false;
}

}  // namespace

void Set_Shubnikov_Group_From_Symbol(std::string_view Symbol, Shubnikov_Group_Type& group,
                                     Magnetic_Symmetry_Type& model) {
  // The error pair is set on a refusal only; a group built leaves it as the
  // caller had it.
  group = Shubnikov_Group_Type{};
  Init_Magnetic_Symmetry(model);

  // The symbol as given, from its first blank on in lower case.
  std::string symb = fixed_text(adjustl(Symbol), 50);
  const int b1 = text_index(symb, " ");
  if (b1 > 0) symb = symb.substr(0, static_cast<size_t>(b1 - 1)) + l_case(symb.substr(static_cast<size_t>(b1 - 1)));
  group.symbol = symb;

  const Parsed_Symbol p = parse_symbol(Symbol);
  if (!p.problem.empty()) {
    fail(" Shubnikov symbol not read (" + p.problem + "): " + std::string(trimmed(Symbol)));
    return;
  }
  bool any_primed = false;
  for (const Element& e : p.elements) any_primed = any_primed || e.primed;
  if (p.grey && any_primed) {
    fail(" A grey Shubnikov symbol (1') has no primed elements: " + std::string(trimmed(Symbol)));
    return;
  }

  std::string plain(1, p.lattice);
  for (const std::string& g : p.groups) plain += " " + g;
  if (p.groups.empty()) plain += " 1";
  init_err_symm();
  Set_SpaceGroup(plain, group.space_group);
  if (Symm_Error_Flag) {
    fail(" Space group of the Shubnikov symbol not built: " + std::string(trimmed(Symm_Error_Message)));
    return;
  }
  const Space_Group_Type& sg = group.space_group;
  if (sg.Multiplicity > Max_Shubnikov_Ops || sg.SymOp.size() < sg.Multiplicity) {
    fail(" Too many operators in the space group of the Shubnikov symbol: " + std::string(trimmed(Symbol)));
    return;
  }

  // The point group: distinct rotations in order of first appearance.
  std::vector<Mat3i> rot;
  std::vector<int> rot_of(static_cast<size_t>(sg.Multiplicity) + 1, 0);
  for (int j = 1; j <= sg.Multiplicity; ++j) {
    const Mat3i& a = sg.SymOp(j).Rotation;
    size_t k = 0;
    while (k < rot.size() && !(rot[k] == a)) ++k;
    if (k == rot.size()) rot.push_back(a);
    rot_of[static_cast<size_t>(j)] = static_cast<int>(k);
  }

  // Each element fixes the sign of the first rotation of its kind.
  std::vector<int> sign(rot.size(), 0);
  for (size_t k = 0; k < rot.size(); ++k)
    if (rot[k] == identity3()) sign[k] = 1;
  for (const Element& e : p.elements) {
    bool known = true;
    const std::vector<Vec3i> dirs = directions(sg.Crystal_System, e.position, known);
    if (!known) {
      fail(" Element " + e.text + " of the Shubnikov symbol stands at no symmetry direction: " +
           std::string(trimmed(Symbol)));
      return;
    }
    const int s = e.primed ? -1 : 1;
    size_t k = 0;
    while (k < rot.size() && !element_fits(e, rot[k], dirs)) ++k;
    if (k == rot.size()) {
      fail(" Element " + e.text + " of the Shubnikov symbol matches no operator: " + std::string(trimmed(Symbol)));
      return;
    }
    if (sign[k] != 0 && sign[k] != s) {
      fail(" Inconsistent primes in the Shubnikov symbol: " + std::string(trimmed(Symbol)));
      return;
    }
    sign[k] = s;
  }

  // Products: sign(ab) = sign(a) sign(b), until nothing changes.
  bool changed = true;
  while (changed) {
    changed = false;
    for (size_t a = 0; a < rot.size(); ++a) {
      if (sign[a] == 0) continue;
      for (size_t b = 0; b < rot.size(); ++b) {
        if (sign[b] == 0) continue;
        const Mat3i c = rot_mul(rot[a], rot[b]);
        size_t k = 0;
        while (k < rot.size() && !(rot[k] == c)) ++k;
        if (k == rot.size()) continue;
        const int s = sign[a] * sign[b];
        if (sign[k] == 0) {
          sign[k] = s;
          changed = true;
        } else if (sign[k] != s) {
          fail(" Inconsistent primes in the Shubnikov symbol: " + std::string(trimmed(Symbol)));
          return;
        }
      }
    }
  }
  for (int s : sign)
    if (s == 0) {
      fail(" The Shubnikov symbol leaves time inversion of some operators open: " + std::string(trimmed(Symbol)));
      return;
    }

  for (int j = 1; j <= Max_Shubnikov_Ops; ++j) group.time_inversion(j) = 1;
  for (int j = 1; j <= sg.Multiplicity; ++j) group.time_inversion(j) = sign[static_cast<size_t>(rot_of[static_cast<size_t>(j)])];
  group.grey = p.grey;
}

}  // namespace korv
