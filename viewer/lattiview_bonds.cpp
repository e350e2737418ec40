/*
 * Finds the bonds between atoms from rules that give two names and a distance range. add_rule
 * collects the atoms of both names, Search_Bonds pairs them, and search_pair stores the end points
 * of each bond in one set per atom pair. The sets hold copies of coordinates and colours, so
 * Search_All_Bonds must run again after atoms change; it rebuilds them from the names and limits
 * kept in s.bonds.
 */
#include "lattiview_bonds.h"

#include <cmath>

#include "korv_text.h"
#include "lattiview_atoms.h"

namespace lattiview {

namespace {

// Length in fractional coordinates, used just to tell whether two records share a position; bond
// distances are Cartesian.
float frac_length(float a, float b, float c) { return std::sqrt(a * a + b * b + c * c); }

void search_pair(const Scene& s, const Scene_Atom_Type& e, const Scene_Atom_Type& j, float minimum, float maximum,
                 const Colour* colour, std::vector<float>& buffer, Bond_Set_Type& set) {
  set.colour1 = colour ? *colour : e.colour;
  set.colour2 = colour ? *colour : j.colour;
  buffer.clear();
  if (e.n > 0 && j.n > 0) {
    // True also when e and j are the same atom. Site pairs (a, u) and (u, a) would then give the
    // same bonds twice, so u stops at a: three sites give 6 pairs instead of 9.
    bool same_site = frac_length(e.position(1) - j.position(1), e.position(2) - j.position(2),
                                 e.position(3) - j.position(3)) <= 0.01f;
    // The sites of e stay in the cell while those of j are shifted by -1, 0 or 1 along each axis,
    // 27 cells in all. A single site in a cubic cell of edge 3 with limits 2.5 to 3.5 gets six
    // bonds, one to each face neighbour.
    for (int a = 1; a <= e.n; ++a)
      for (int tx = -1; tx <= 1; ++tx)
        for (int ty = -1; ty <= 1; ++ty)
          for (int tz = -1; tz <= 1; ++tz) {
            int last = same_site ? std::min(a, j.n) : j.n;
            for (int u = 1; u <= last; ++u) {
              Vec3f p2{{j.positions(1, u) + tx, j.positions(2, u) + ty, j.positions(3, u) + tz}};
              Vec3f d{{e.positions(1, a) - p2(1), e.positions(2, a) - p2(2), e.positions(3, a) - p2(3)}};
              float dist = Cart_Norm(Frac_To_Cart(s, d));
              // Both limits are inclusive. The last test keeps a site from bonding to itself when
              // minimum is 0.
              if (dist >= minimum && dist <= maximum && dist > 0.01f) {
                for (int i = 1; i <= 3; ++i) buffer.push_back(e.positions(i, a));
                for (int i = 1; i <= 3; ++i) buffer.push_back(p2(i));
              }
            }
          }
  }
  int m = static_cast<int>(buffer.size() / 6);
  // One column per bond: three coordinates of the e end, then three of the j end, which may lie
  // outside the cell. A pair without bonds still gets one column.
  set.ends = Array2<float>(6, std::max(m, 1), 0.0f);
  for (int k = 1; k <= m; ++k)
    for (int i = 1; i <= 6; ++i) set.ends(i, k) = buffer[static_cast<size_t>(6 * (k - 1) + i - 1)];
}

bool add_rule(Scene& s, std::string_view n1, std::string_view n2, float minimum, float maximum, float radius,
              bool hidden, const Colour* colour, bool by_symbol) {
  Bond_Spec_Type b;
  if (by_symbol) {
    // A symbol is cut to two characters, then padded to the common name width: "Fe3+" is kept as
    // "Fe" and eight blanks. The first two characters thus give back the symbol for the searches.
    b.name1 = korv::fixed_text(korv::fixed_text(n1, 2), 10);
    b.name2 = korv::fixed_text(korv::fixed_text(n2, 2), 10);
  } else {
    b.name1 = korv::fixed_text(n1, 10);
    b.name2 = korv::fixed_text(n2, 10);
  }
  b.minimum = minimum;
  b.maximum = maximum;
  b.radius = radius;
  b.by_symbol = by_symbol;
  b.own_colour = colour != nullptr;
  if (colour) b.colour = *colour;
  b.hidden = hidden;
  auto l1 = by_symbol ? Collect_Atoms_By_Symbol(s, b.name1.substr(0, 2)) : Collect_Atoms_By_Label(s, b.name1);
  auto l2 = by_symbol ? Collect_Atoms_By_Symbol(s, b.name2.substr(0, 2)) : Collect_Atoms_By_Label(s, b.name2);
  // A rule is stored only if both names match at least one atom; otherwise the scene is left
  // unchanged. A rule that matches atoms but finds no bonds is stored.
  if (l1.empty() || l2.empty()) return false;
  Search_Bonds(s, l1, l2, minimum, maximum, b.sets, by_symbol, colour);
  s.bonds.push_back(std::move(b));
  return true;
}

}  // namespace

void Search_Bonds(const Scene& s, const std::vector<const Scene_Atom_Type*>& list1,
                  const std::vector<const Scene_Atom_Type*>& list2, float minimum, float maximum,
                  std::vector<Bond_Set_Type>& sets, bool by_symbol, const Colour* colour) {
  sets.clear();
  if (list1.empty() || list2.empty()) return;
  // The first entries suffice, since the callers here collect each list by one label or symbol.
  bool same = by_symbol ? list1[0]->symbol == list2[0]->symbol : korv::text_equal(list1[0]->label, list2[0]->label);
  std::vector<float> buffer;
  for (size_t e = 0; e < list1.size(); ++e) {
    // With equal lists each pair is taken once, an atom with itself included for the bonds among
    // its own images. Three atoms give 6 sets, not 9.
    size_t last = same ? std::min(e + 1, list2.size()) : list2.size();
    for (size_t j = 0; j < last; ++j) {
      sets.emplace_back();
      search_pair(s, *list1[e], *list2[j], minimum, maximum, colour, buffer, sets.back());
    }
  }
}

bool Add_Bond_By_Labels(Scene& s, std::string_view label1, std::string_view label2, float minimum, float maximum,
                        float radius, bool hidden, const Colour* colour) {
  return add_rule(s, label1, label2, minimum, maximum, radius, hidden, colour, false);
}

bool Add_Bond_By_Symbols(Scene& s, std::string_view symbol1, std::string_view symbol2, float minimum, float maximum,
                         float radius, bool hidden, const Colour* colour) {
  return add_rule(s, symbol1, symbol2, minimum, maximum, radius, hidden, colour, true);
}

// A rule whose atoms are gone keeps its place with no sets, and finds bonds again once matching
// atoms return. Without a colour of its own, a rule takes the atoms' present colours.
void Search_All_Bonds(Scene& s) {
  for (auto& b : s.bonds) {
    auto l1 = b.by_symbol ? Collect_Atoms_By_Symbol(s, b.name1.substr(0, 2)) : Collect_Atoms_By_Label(s, b.name1);
    auto l2 = b.by_symbol ? Collect_Atoms_By_Symbol(s, b.name2.substr(0, 2)) : Collect_Atoms_By_Label(s, b.name2);
    Search_Bonds(s, l1, l2, b.minimum, b.maximum, b.sets, b.by_symbol, b.own_colour ? &b.colour : nullptr);
  }
}

void Delete_Bond_Spec(Scene& s, int n) {
  if (n < 1 || n > static_cast<int>(s.bonds.size())) return;
  s.bonds.erase(s.bonds.begin() + (n - 1));
}

void Clear_Bond_Specs(Scene& s) { s.bonds.clear(); }

void Set_All_Bonds_NoDisplay(Scene& s, bool flag) {
  for (auto& b : s.bonds) b.hidden = flag;
}

// Entries are 22 characters: two names of ten and the dashes. The last is one past the rules, a
// number for which Get_Bond_Spec returns its placeholder.
std::vector<std::string> Get_Bond_Names(const Scene& s) {
  std::vector<std::string> r;
  for (const auto& b : s.bonds)
    r.push_back(korv::fixed_text(b.name1, 10) + "--" + korv::fixed_text(b.name2, 10));
  r.push_back(korv::fixed_text("-New bond-", 22));
  return r;
}

Bond_Spec_Type Get_Bond_Spec(const Scene& s, int n) {
  if (n >= 1 && n <= static_cast<int>(s.bonds.size())) {
    Bond_Spec_Type b = s.bonds[static_cast<size_t>(n - 1)];
    // Changes the returned copy, not the stored rule.
    if (!b.sets.empty()) b.colour = b.sets.front().colour1;  // the colour its bonds are drawn in
    return b;
  }
  Bond_Spec_Type p;
  p.name1 = korv::fixed_text("???", 10);
  p.name2 = p.name1;
  p.own_colour = false;  // the colour taken from the atoms
  return p;
}

std::vector<Bond_Set_Type> Collect_Bond_Sets(const Scene& s, std::string_view key) {
  std::vector<Bond_Set_Type> r;
  std::string k = korv::fixed_text(key, 10);
  // Only the first name is matched: an Fe to O rule is found under Fe, not under O. Rules joining
  // a name to itself are left out, as are those whose minimum reaches Max_Connection_Distance.
  for (const auto& b : s.bonds)
    if (korv::text_equal(b.name1, k) && !korv::text_equal(b.name2, k) && b.minimum < s.Max_Connection_Distance)
      r.insert(r.end(), b.sets.begin(), b.sets.end());
  return r;
}

// Writes the rules, not the bonds found. CONN marks a rule by symbols, BOND one by labels, and the
// numbers are one character wider when the rule has its own colour.
void Write_Bond_Lines(const Scene& s, std::string& out) {
  for (const auto& b : s.bonds) {
    out += b.by_symbol ? "CONN " : "BOND ";
    out += Label_Field(b.name1) + Label_Field(b.name2);
    if (b.own_colour) {
      out += fmt_real(b.minimum, 7, 3) + fmt_real(b.maximum, 7, 3) + " RADIUS" + fmt_real(b.radius, 7, 3) + " COLOR";
      for (float c : b.colour) out += fmt_real(c, 6, 3);
    } else {
      out += fmt_real(b.minimum, 6, 3) + fmt_real(b.maximum, 6, 3) + " RADIUS" + fmt_real(b.radius, 6, 3);
    }
    out += b.hidden ? " NODISPLAY" : "          ";
    out += '\n';
  }
}

}  // namespace lattiview
