// korv_atoms, expansion of atom lists over a space group; peaks merged with
// an atom list.
#include "korv_atoms_expansion.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "korv_atoms_internal.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_io_format.h"
#include "korv_math_general.h"

namespace korv {

// Images are gathered in a work vector because their number is known only after duplicates are
// merged; the list is then allocated once at its final size. The output is cleared before the
// input is read, so the two must be different objects.
void Extend_Atom_List(const Space_Group_Type& group, const Atom_List_Type& atoms, Atom_List_Type& extended,
                      bool conventional) {
  extended = Atom_List_Type{};
  int m = conventional ? group.Multiplicity : (group.Centric_Code == 2 ? 2 * group.Num_Ops : group.Num_Ops);
  m = std::min(m, group.SymOp.size());

  std::vector<Atom_Type> work;
  const int n = std::min(atoms.natoms, atoms.atom.size());
  for (int ia = 1; ia <= n; ++ia) {
    const Atom_Type& a = atoms.atom(ia);
    if (!a.active) continue;
    const Vec3f x0 = atoms_detail::reduced(a.x);
    // Image q of this atom is work[first + q]. The two vectors must grow together, or occupancies
    // would be added to the wrong entry.
    const size_t first = work.size();
    work.push_back(a);
    work.back().x = x0;
    std::vector<Vec3f> images{x0};
    for (int j = 2; j <= m; ++j) {
      const Vec3f p = atoms_detail::reduced(applyso(group.SymOp(j), x0));
      size_t q = 0;
      while (q < images.size() && !atoms_detail::same_site(p, images[q])) ++q;
      if (q < images.size()) {
        // The sum uses the input occupancy, not the running total. With four operators, two of
        // which fix the site, an atom of occ 0.5 gives two images of occ 1.0 each.
        work[first + q].occ += a.occ;
        continue;
      }
      images.push_back(p);
      Atom_Type img = a;
      // The new position is already in images, so the first new image is numbered 2.
      img.label = atoms_detail::numbered_label(a.label, static_cast<int>(images.size()));
      img.x = p;
      img.active = true;
      img.mult = 1;
      work.push_back(img);
    }
  }

  bool failed = false;
  Allocate_Atom_List(static_cast<int>(work.size()), extended, &failed);
  if (failed) return;
  for (int i = 1; i <= extended.natoms; ++i) extended.atom(i) = work[static_cast<size_t>(i - 1)];
}

void Add_Peaks_To_Atom_List(const Cell_Type& cell, const Atom_List_Type& atoms, int n_peaks,
                            const Array2<float>& peaks, const Space_Group_Type& group, Atom_List_Type& merged) {
  merged = Atom_List_Type{};
  // An array with fewer than four rows counts as no peaks, and a negative n_peaks as zero.
  const int np = (peaks.extent(1) >= 4) ? std::clamp(n_peaks, 0, peaks.extent(2)) : 0;
  const int na = std::max(std::min(atoms.natoms, atoms.atom.size()), 0);
  const int m = std::min(group.Multiplicity, group.SymOp.size());
  auto peak_pos = [&](int k) { return Vec3f{{peaks(1, k), peaks(2, k), peaks(3, k)}}; };

  // index(t): the last peak, in peak order, that an operator brings within
  // 0.25 angstrom of atom t (nearest lattice image), 0 when none.
  std::vector<int> index(static_cast<size_t>(na) + 1, 0);
  for (int t = 1; t <= na; ++t) {
    const Vec3f r = atoms_detail::reduced(atoms.atom(t).x);
    for (int k = 1; k <= np; ++k) {
      const Vec3f pk = peak_pos(k);
      for (int j = 1; j <= m; ++j) {
        const Vec3f p = atoms_detail::reduced(applyso(group.SymOp(j), pk));
        // The wrapped difference is fractional; Cr_Orth_cel turns it into Cartesian components so
        // that its length can be compared in angstrom.
        const Vec3f d = atoms_detail::wrapped_difference(p, r);
        float s = 0.0f;
        for (int i = 1; i <= 3; ++i) {
          float c = 0.0f;
          for (int l = 1; l <= 3; ++l) c += cell.Cr_Orth_cel(i, l) * d(l);
          s += c * c;
        }
        if (std::sqrt(s) <= 0.25f) {
          // The break leaves only the operator loop, so a later peak can still replace this one:
          // if peaks 2 and 5 both lie close enough, 5 stays.
          index[static_cast<size_t>(t)] = k;
          break;
        }
      }
    }
  }
  // Slot 0 absorbs the atoms without a peak; the loops over peaks start at 1 and never read it.
  std::vector<bool> matched(static_cast<size_t>(np) + 1, false);
  for (int t = 1; t <= na; ++t) matched[static_cast<size_t>(index[static_cast<size_t>(t)])] = true;
  int n_unmatched = 0;
  for (int k = 1; k <= np; ++k)
    if (!matched[static_cast<size_t>(k)]) ++n_unmatched;

  bool failed = false;
  // Each atom is written in exactly one of the two passes below, inactive ones included, so this
  // size is filled exactly.
  Allocate_Atom_List(na + n_unmatched, merged, &failed);
  if (failed) return;
  int c = 0;
  for (int t = 1; t <= na; ++t) {
    if (index[static_cast<size_t>(t)] <= 0) continue;
    Atom_Type& a = merged.atom(++c);
    a = atoms.atom(t);
    // This must follow the copy, which would overwrite the mark.
    set_text(a.chem_symbol, io::fmt("(i2)", index[static_cast<size_t>(t)]));
  }
  for (int t = 1; t <= na; ++t)
    if (index[static_cast<size_t>(t)] == 0) merged.atom(++c) = atoms.atom(t);
  // The unexplained peaks are numbered on from the atoms: Pk_(na + u), u
  // counting them, the number in four characters (Pk_**** beyond 9999).
  int u = 0;
  for (int k = 1; k <= np; ++k) {
    if (matched[static_cast<size_t>(k)]) continue;
    Atom_Type& a = merged.atom(++c);
    // With 10 atoms the first unexplained peak gives "  11", and stripping the blanks yields
    // Pk_11.
    const std::string number = io::fmt("(i4)", na + ++u);
    set_text(a.label, "Pk_" + number.substr(number.find_first_not_of(' ')));
    set_text(a.chem_symbol, "**");
    a.x = peak_pos(k);
    a.occ = peaks(4, k);
    a.active = true;
    a.mult = get_multip_pos(a.x, group);
  }
}

}  // namespace korv
