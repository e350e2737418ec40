/*
 * Keeps the scene's atom list: it adds, edits, deletes, looks up and writes atom records. Each
 * record holds the stored position and the list of sites derived from it by Update_Atom_Positions,
 * so a change of position or group needs that call again. Atom numbers are 1-based, and labels and
 * symbols are blank-padded to 10 and 2 characters, which the comparisons rely on. Edits that can
 * affect bonds or polyhedra set objects_stale.
 */
#include "lattiview_atoms.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "korv_crystallographic_symmetry.h"
#include "korv_text.h"
#include "lattiview_elements.h"
#include "lattiview_moments.h"

namespace lattiview {

// At width 6 with 3 decimals, 1.26 gives " 1.260", while 12.345 fills the width and comes back as
// " 12.345", seven characters long.
std::string fmt_real(double v, int w, int d) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", w, d, v);
  std::string r(buf);
  if (r.front() != ' ') r.insert(r.begin(), ' ');  // filled or too wide: whole, apart from the field before
  return r;
}

std::string Label_Field(std::string_view label) {
  std::string f = korv::fixed_text(label, 10);
  if (korv::len_trim(f) == 10) f += ' ';
  return f;
}

std::string fmt_int(int v, int w) {
  std::string r = std::to_string(v);
  if (static_cast<int>(r.size()) > w) return ' ' + r;  // whole, apart from the field before
  return std::string(static_cast<size_t>(w) - r.size(), ' ') + r;
}

// Reads atom.position and replaces n and positions; the stored position itself is not changed, so
// the call can be repeated after a change of group.
void Update_Atom_Positions(const Scene& s, Scene_Atom_Type& atom) {
  if (s.Molecule_Mode || !s.has_group) {
    atom.n = 1;
    atom.positions = Array2<float>(3, 1);
    for (int i = 1; i <= 3; ++i) atom.positions(i, 1) = s.Molecule_Mode ? atom.position(i) : Reduce_Into_Cell(atom.position)(i);
    return;
  }
  // The images under the space group's operators; the operators of a
  // magnetic block give the moments, not the atom's sites. A first site at
  // the origin is moved to (1e-4, 1e-4, 1e-4) and every image coordinate is
  // floored at 1e-4; sites are compared in the cell, without wrapping.
  Vec3f x1 = Reduce_Into_Cell(atom.position);
  if (x1(1) + x1(2) + x1(3) < 1.0e-4f) x1 = Vec3f{{1.0e-4f, 1.0e-4f, 1.0e-4f}};
  // The first site stands for operator 1, so the loop starts at 2. It heads the list and is not
  // floored like the images.
  std::vector<Vec3f> kept{x1};
  for (int k = 2; k <= s.group.Multiplicity; ++k) {
    Vec3f y = Reduce_Into_Cell(korv::applyso(s.group.SymOp(k), x1));
    for (int i = 1; i <= 3; ++i) y(i) = std::max(y(i), 1.0e-4f);
    bool seen = false;
    for (const Vec3f& p : kept) {
      // The tolerance is on the sum of the three differences. In P -1, (0, 0.5, 0.5) has the image
      // (1e-4, 0.5, 0.5), a sum of 1e-4, and stays one site. The origin, moved to 1e-4, has its
      // image at 0.9999 and gives two.
      if (std::fabs(p(1) - y(1)) + std::fabs(p(2) - y(2)) + std::fabs(p(3) - y(3)) < 2.0e-4f) {
        seen = true;
        break;
      }
    }
    if (!seen) kept.push_back(y);
  }
  atom.n = static_cast<int>(kept.size());
  atom.positions = Array2<float>(3, atom.n);
  for (int j = 1; j <= atom.n; ++j)
    for (int i = 1; i <= 3; ++i) atom.positions(i, j) = kept[static_cast<size_t>(j - 1)](i);
}

void Update_All_Atom_Positions(Scene& s) {
  for (auto& a : s.atoms) Update_Atom_Positions(s, a);
}

void Set_Scene_Atom(const Scene& s, std::string_view label, std::string_view symbol, const Vec3f& position,
                    float aux, float radius, const Colour& colour, Scene_Atom_Type& atom) {
  atom.label = korv::fixed_text(label, 10);
  atom.symbol = korv::fixed_text(symbol, 2);
  atom.radius = radius;
  atom.aux = aux;
  atom.colour = colour;
  // Must be stored before the call below, which derives the sites from it.
  atom.position = s.Molecule_Mode ? position : Reduce_Into_Cell(position);
  Update_Atom_Positions(s, atom);
}

void Add_Scene_Atom(Scene& s, std::string_view label, std::string_view symbol, const Vec3f& position, float aux,
                    float radius, bool hidden, const Colour* colour) {
  // Comes first because Set_Scene_Atom computes the sites from the scene's group.
  Ensure_Scene_SpaceGroup(s);
  Scene_Atom_Type a;
  Set_Scene_Atom(s, label, symbol, position, aux, radius, colour ? *colour : Default_Atom_Colour(korv::fixed_text(symbol, 2)), a);
  // Remembers that the colour came from the table, so that Write_Atom_Lines leaves out the COLOR
  // field.
  a.default_colour = colour == nullptr;
  a.hidden = hidden;
  s.atoms.push_back(std::move(a));
  s.objects_stale = true;
}

// A null pointer in c leaves that field as it is, and a number outside the list changes nothing.
void Modify_Scene_Atom(Scene& s, int n, const Atom_Changes& c) {
  if (n < 1 || n > static_cast<int>(s.atoms.size())) return;
  Scene_Atom_Type& a = s.atoms[static_cast<size_t>(n - 1)];
  if (c.label) a.label = korv::fixed_text(*c.label, 10);
  if (c.symbol) a.symbol = korv::fixed_text(*c.symbol, 2);
  if (c.aux) a.aux = *c.aux;
  if (c.hidden) a.hidden = *c.hidden;
  if (c.radius) a.radius = *c.radius;
  if (c.position) {
    a.position = *c.position;
    Update_Atom_Positions(s, a);
  }
  if (c.colour) {
    a.colour = *c.colour;
    a.default_colour = false;
  }
  // Runs after the symbol and the colour are stored: the table is read with the new symbol, and
  // the table colour wins when both are asked for.
  if (c.use_table_colour) {
    a.colour = Default_Atom_Colour(a.symbol);
    a.default_colour = true;
  }
  // Bonds and polyhedra refer to labels, symbols, positions and colours.
  s.objects_stale = true;
}

// The atoms after the deleted one move down by one number.
void Delete_Scene_Atom(Scene& s, int n) {
  if (n < 1 || n > static_cast<int>(s.atoms.size())) return;
  s.atoms.erase(s.atoms.begin() + (n - 1));
  s.objects_stale = true;
}

void Clear_Scene_Atoms(Scene& s) {
  s.atoms.clear();
  s.objects_stale = true;
}

void Set_All_Atoms_NoDisplay(Scene& s, bool flag) {
  for (auto& a : s.atoms) a.hidden = flag;
}

void Set_Hydrogen_NoDisplay(Scene& s, bool flag) {
  // The symbols are stored padded to two characters, hence the blank in each literal.
  for (auto& a : s.atoms)
    if (a.symbol == "H " || a.symbol == "D ") a.hidden = flag;
}

// An entry's place in the list, counted from 1, is the atom's number. The last entry is therefore
// one past the atoms, and Get_Scene_Atom answers that number with its placeholder.
std::vector<std::string> Get_Atom_Names(const Scene& s) {
  std::vector<std::string> r;
  r.reserve(s.atoms.size() + 1);
  for (const auto& a : s.atoms)
    r.push_back(korv::fixed_text(a.symbol, 2) + " " + korv::fixed_text(a.label, 10));
  r.push_back(korv::fixed_text("-New atom-", 13));
  return r;
}

Scene_Atom_Type Get_Scene_Atom(const Scene& s, int n) {
  if (n >= 1 && n <= static_cast<int>(s.atoms.size())) return s.atoms[static_cast<size_t>(n - 1)];
  Scene_Atom_Type p;
  p.label = korv::fixed_text("???", 10);
  p.symbol = "??";
  p.aux = 0;
  p.radius = 1.0f;
  p.colour = {0, 0, 0, 0};
  p.n = 0;
  p.default_colour = true;
  return p;
}

// Several atoms may share a label, so all matches are returned. The pointers lead into s.atoms and
// must not be kept across an addition or deletion.
std::vector<const Scene_Atom_Type*> Collect_Atoms_By_Label(const Scene& s, std::string_view label) {
  std::vector<const Scene_Atom_Type*> r;
  for (const auto& a : s.atoms)
    if (korv::text_equal(a.label, korv::fixed_text(label, 10))) r.push_back(&a);
  return r;
}

std::vector<const Scene_Atom_Type*> Collect_Atoms_By_Symbol(const Scene& s, std::string_view symbol) {
  std::vector<const Scene_Atom_Type*> r;
  // Padded like the stored symbols: "O" is searched as "O ". The comparison is exact, including
  // case.
  std::string f = korv::fixed_text(symbol, 2);
  for (const auto& a : s.atoms)
    if (a.symbol == f) r.push_back(&a);
  return r;
}

void Write_Atom_Lines(const Scene& s, std::string& out) {
  for (const auto& a : s.atoms) {
    out += "ATOM " + Label_Field(a.label) + korv::fixed_text(a.symbol, 2);
    for (int i = 1; i <= 3; ++i) out += fmt_real(a.position(i), 9, 5);
    if (!a.default_colour) {
      out += " COLOR";
      for (float c : a.colour) out += fmt_real(c, 6, 3);
    }
    out += " RADIUS" + fmt_real(a.radius, 6, 3);
    // Both alternatives are ten characters long, so the line keeps its length whether or not the
    // atom is hidden.
    out += a.hidden ? " NODISPLAY" : "          ";
    out += '\n';
  }
}

}  // namespace lattiview
