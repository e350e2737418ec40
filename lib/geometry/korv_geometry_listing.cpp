// korv_geometry, listing: Write_Distances_Angles and Write_Distances.
#include "korv_geometry_listing.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_geometry_coordination.h"
#include "korv_geometry_images.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_general.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace korv {

namespace {

using geometry_images::cart_length;
using io::fmt;
using io::write_line;

const char* const dashes67 = "    -------------------------------------------------------------------";
const char* const dashes55 = "   -------------------------------------------------------";

// Operators searched: the reduced set, followed by its inverted copy in a
// centric group (the symmetry module stores that copy as operators
// Num_Ops+1..2 Num_Ops whether the centre is at the origin or not).
int searched_operators(const Space_Group_Type& spg) {
  const int nops = spg.Centric_Code == 1 ? spg.Num_Ops : 2 * spg.Num_Ops;
  return std::clamp(nops, 0, spg.Multiplicity);
}

std::string label5(const Atom_Type& a) { return fixed_text(a.label, 5); }

// x, y, z in three F8.4 fields; a value too wide for its field (a
// coordinate of -100 or less) fills it with stars.
std::string xyz_text(const Vec3f& x) { return fmt("(3f8.4)", x(1), x(2), x(3)); }

// Operator block: the inverted operators two to a line, written for a
// centre at the origin only.  Every line composed
// is written; the blank line after them is dropped only when the lines fill
// the classic twelve-line block (24 reduced operators) or more.
void write_operator_block(int lun, const Space_Group_Type& spg, bool leading_blank) {
  if (leading_blank) write_line(lun, "");
  write_line(lun, " => Symmetry operators combined with inversion centre:");
  std::vector<std::string> buf(1, blank_text(80));
  const int first = spg.Num_Ops + 1;
  const int last = std::min(2 * spg.Num_Ops, spg.Multiplicity);
  for (int s = first; s <= last; ++s) {
    const std::string text = " => SYMM(" + fmt("(i2)", s) + "): " + std::string(trimmed(spg.SymopSymb(s)));
    std::string& line = buf.back();
    if (s % 2 == 1) {
      line.replace(0, 34, fixed_text(text, 34));
    } else {
      line.replace(35, 35, fixed_text(text, 35));
      buf.push_back(blank_text(80));
    }
  }
  // buf.size() is the line counter; its last line is still blank when the
  // last operator closed a line.
  size_t nlines = buf.size();
  if (nlines > 12 && len_trim(buf.back()) == 0) --nlines;
  for (size_t l = 0; l < nlines; ++l) write_line(lun, buf[l]);
}

void write_atom_header(int lun, float dmax, const Atom_Type& a, std::string_view column_head) {
  write_line(lun, "");
  write_line(lun, "");
  write_line(lun, dashes67);
  write_line(lun, fmt("(a,f8.4,a,a,a)", "    Distances less than", dmax, "  to atom: ", label5(a), xyz_text(a.x)));
  write_line(lun, dashes67);
  for (int n = 0; n < 4; ++n) write_line(lun, "");
  write_line(lun, column_head);
  write_line(lun, "");
  write_line(lun, "");
}

// The lattice translation as '(1/2,0,-1)' in a field of 40; a component of
// 100 cells or more, too wide for the fraction's field, is written whole.
std::string translation_text(const Vec3f& tn) {
  std::string text = blank_text(40);
  frac_trans_1dig(tn, text);
  return text;
}

}  // namespace

void Write_Distances_Angles(float dmax, float dangl, const Cell_Type& cell, const Space_Group_Type& spg,
                            const Atom_List_Type& atoms, std::optional<int> lun_opt) {
  Init_Err_Geometry();
  const int natoms = std::min(atoms.natoms, atoms.atom.size());
  int max_coor = 0;
  Allocate_Coordination_Table(natoms, spg.Multiplicity, dmax, max_coor);
  if (Geometry_Error_Flag) return;
  Coordination_Table_Type& tab = Coordination_Table;
  const bool listing = lun_opt.has_value() && *lun_opt > 0;
  const int lun = listing ? *lun_opt : 0;
  const bool angles = listing && dangl > 0.001f;

  std::vector<Vec3f> pair;    // positions accepted for the current pair (central first)
  std::vector<Vec3f> images;  // images(n - 1): image of table entry n of the current atom
  pair.reserve(static_cast<size_t>(max_coor) + 1);
  images.reserve(static_cast<size_t>(max_coor));

  Vec3f q{}, reach{};
  geometry_images::search_box(cell, dmax, q, reach);
  const int nops = searched_operators(spg);
  const geometry_images::Lattice_Centring centring{spg};

  if (listing && spg.Centric_Code == 2 && spg.Num_Ops < nops) write_operator_block(lun, spg, true);

  const std::string head =
      " Orig. extr. p.equiv.           Distance      x_ext   y_ext   z_ext  (tx,ty,tz)     Sym. op.";
  for (int i = 1; i <= natoms; ++i) {
    const Atom_Type& ai = atoms.atom(i);
    const Vec3f xo = ai.x;
    if (listing) write_atom_header(lun, dmax, ai, head);
    tab.coord_number(i) = 0;
    int count = 0;
    images.clear();
    for (int k = 1; k <= natoms; ++k) {
      const Atom_Type& ak = atoms.atom(k);
      pair.clear();
      pair.push_back(xo);
      for (int s = 1; s <= nops; ++s) {
        const Vec3f y = applyso(spg.SymOp(s), ak.x);
        const bool room = geometry_images::search_images(
            y, xo, q, reach, dmax, cell.Cr_Orth_cel, centring, pair, [&](const Vec3f& p, float d, const Vec3f& tn) {
              if (count >= max_coor) return false;
              ++count;
              tab.distance(count, i) = d;
              tab.neighbour_index(count, i) = k;
              images.push_back(p);
              for (int j = 1; j <= 3; ++j) tab.translation(j, count, i) = tn(j);
              if (listing) {
                const std::string xyz = xyz_text(p);
                const std::string tr = translation_text(tn);
                const std::string_view op = trimmed(spg.SymopSymb(s));
                write_line(lun, fmt("(a,3I4,a,a,a,a,a,f9.4,a,a,a,t85,a)", " ", i, k, s, "  (", label5(ai), ")-(",
                                    label5(ak), "):", d, "   ", xyz, "  " + tr, op));
              }
              return true;
            });
        if (!room) {
          tab.coord_number(i) = 0;
          set_geometry_error(" => Too many distances around atom: " + label5(ai));
          return;
        }
      }
    }
    tab.coord_number(i) = count;

    if (!angles) continue;
    write_line(lun, "");
    write_line(lun, "");
    write_line(lun, dashes55);
    write_line(lun, fmt("(a,a,a)", "   -  Angles around atom: ", label5(ai), xyz_text(xo)));
    write_line(lun, dashes55);
    write_line(lun, "");
    for (int l = 1; l <= count; ++l) {
      const float d1 = tab.distance(l, i);
      if (d1 < 0.001f || d1 > dangl) continue;
      for (int m = l + 1; m <= count; ++m) {
        const float d2 = tab.distance(m, i);
        if (d2 < 0.001f || d2 > dangl) continue;
        const Vec3f& pl = images[static_cast<size_t>(l - 1)];
        const Vec3f& pm = images[static_cast<size_t>(m - 1)];
        const float d13 = cart_length(cell.Cr_Orth_cel, pm(1) - pl(1), pm(2) - pl(2), pm(3) - pl(3));
        if (d13 < 0.0001f) continue;
        // Law of cosines in the triangle i (centre), l, m.
        const float a1 = acosd_sp(0.5f * (d1 / d2 + d2 / d1 - d13 * d13 / (d1 * d2)));
        const float a2 = acosd_sp(0.5f * (d13 / d2 + d2 / d13 - d1 * d1 / (d13 * d2)));
        const float a3 = 180.0f - a1 - a2;
        const std::string lab_l = label5(atoms.atom(tab.neighbour_index(l, i)));
        const std::string lab_m = label5(atoms.atom(tab.neighbour_index(m, i)));
        const std::string lab_i = label5(ai);
        write_line(lun, "");
        write_line(lun, fmt("(a,f8.4,a,f8.4,a,f8.4)", "     Atm-1   Atm-2   Atm-3            d12 =", d1, "  d23 =", d2,
                            "   d13 =", d13));
        write_line(lun, fmt("(a,f8.3)", "    (" + lab_l + ")-(" + lab_i + ")-(" + lab_m + "):", a1));
        write_line(lun, fmt("(a,f8.3)", "    (" + lab_i + ")-(" + lab_m + ")-(" + lab_l + "):", a2));
        write_line(lun, fmt("(a,f8.3)", "    (" + lab_i + ")-(" + lab_l + ")-(" + lab_m + "):", a3));
        write_line(lun, "         (" + lab_l + ") :" + xyz_text(pl) + "  (" + lab_m + ") :" + xyz_text(pm));
      }
    }
  }
}

void Write_Distances(int lun, float dmax, const Cell_Type& cell, const Space_Group_Type& spg,
                     const Atom_List_Type& atoms) {
  const int natoms = std::min(atoms.natoms, atoms.atom.size());
  Vec3f q{}, reach{};
  geometry_images::search_box(cell, dmax, q, reach);
  const int nops = searched_operators(spg);
  const geometry_images::Lattice_Centring centring{spg};
  if (spg.Centric_Code == 2 && spg.Num_Ops < nops) write_operator_block(lun, spg, false);

  // The pair list grows as needed: no count of images can overrun it.
  std::vector<Vec3f> pair;
  pair.reserve(static_cast<size_t>(std::max(natoms, 1)) * static_cast<size_t>(std::max(spg.Multiplicity, 1)));
  const std::string head = " Orig. extr. p.equiv.           Distance     tx   ty   tz       x_ext   y_ext   z_ext";
  for (int i = 1; i <= natoms; ++i) {
    const Atom_Type& ai = atoms.atom(i);
    const Vec3f xo = ai.x;
    write_atom_header(lun, dmax, ai, head);
    for (int k = 1; k <= natoms; ++k) {
      const Atom_Type& ak = atoms.atom(k);
      pair.clear();
      pair.push_back(xo);
      for (int s = 1; s <= nops; ++s) {
        const Vec3f y = applyso(spg.SymOp(s), ak.x);
        geometry_images::search_images(y, xo, q, reach, dmax, cell.Cr_Orth_cel, centring, pair,
                                       [&](const Vec3f& p, float d, const Vec3f& tn) {
                                         write_line(lun, fmt("(a,3i4,a,a,a,a,a,f10.4,a,t66,a)", " ", i, k, s,
                                                             "   (", label5(ai), ")-(", label5(ak), "):", d,
                                                             "  " + translation_text(tn), xyz_text(p)));
                                         return true;
                                       });
      }
    }
  }
}

}  // namespace korv
