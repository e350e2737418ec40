// korv_molecular_crystals, atom lists: molecules and molecular crystals
// flattened into atom lists, chemical formula and molecular weight.
#include "korv_molecular_crystals_atom_lists.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <utility>

#include "korv_chemical_tables.h"
#include "korv_io_format.h"
#include "korv_molecular_crystals_connectivity.h"
#include "korv_molecular_crystals_conversions.h"
#include "korv_molecular_crystals_frames.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace korv {

namespace {

// The lower bound must be 1 because the copying loops index atoms from 1 to n; an array that is
// long enough but starts elsewhere is rejected.
template <class T>
bool holds(const Array1<T>& a, int n) {
  return a.lbound() == 1 && a.ubound() >= n;
}
// Atoms run along the second index, as in coords(r, i), so rows is tested against the first extent
// and n against the second.
template <class T>
bool holds(const Array2<T>& a, int n, int rows) {
  return a.extent(1) >= rows && a.extent(2) >= n;
}

// The per-atom arrays that reach an atom record hold the molecule's atoms.
bool atom_arrays_hold(const Molecule_Type& m, int n) {
  return holds(m.atom_label, n) && holds(m.atom_species, n) && holds(m.atom_extra, n) &&
         holds(m.coords, n, 3) && holds(m.coords_mult, n, 3) && holds(m.coords_code, n, 3) && holds(m.biso, n) &&
         holds(m.biso_mult, n) && holds(m.biso_code, n) && holds(m.occ, n) && holds(m.occ_mult, n) &&
         holds(m.occ_code, n);
}

// An empty text yields a blank, which matches no coordinate form and so leads to no conversion.
char first_letter(std::string_view s) { return s.empty() ? ' ' : s.front(); }

// Counts the atoms of each element record over the two-character symbols
// that each_symbol hands out, and writes the formula and weight.  Nothing
// is counted, and the element table not touched, when has_atoms is false.
void formula_of(bool has_atoms, const std::function<void(const std::function<void(std::string_view)>&)>& each_symbol,
                std::string& formula, float* weight) {
  // The string's size on entry is the field width for all that follows, so a caller has to size it
  // beforehand; an empty string stays empty.
  formula = blank_text(formula.size());
  if (!has_atoms) {
    if (weight != nullptr) *weight = 0.0f;
    return;
  }
  // The table is shared by the whole process. It is filled here and released below, so a table the
  // caller had loaded is gone after the call.
  Set_Element_Table();
  const int records = Element_Table.size();
  // At least one element is kept, even when the table has no records.
  Array1<int> counts(std::max(records, 1), 0);
  each_symbol([&](std::string_view symbol) {
    // Symbols become a two-character key in capitals: "c" gives "C " and "Cl" gives "CL". "C1"
    // stays "C1" and finds no element.
    const std::string key = u_case(fixed_text(symbol.substr(0, std::min<size_t>(symbol.size(), 2)), 2));
    for (int k = 1; k <= records; ++k) {
      // Just the key is turned into capitals, so a match relies on the table storing its symbols
      // that way. The first matching record takes the count.
      if (fixed_text(Element_Table(k).Symbol, 2) == key) {
        ++counts(k);
        break;
      }
    }
  });
  float w = 0.0f;
  for (int k = 1; k <= records; ++k) {
    const int n = counts(k);
    if (n <= 0) continue;
    const std::string sym = fixed_text(Element_Table(k).Symbol, 2);
    std::string text(1, sym[0]);
    text += l_case(sym.substr(1, 1));
    // Trimming before each append lets a later element fill space left by a cut one. With a width
    // of 10 and H6 C2 O1, "H    6" grows to "H    6C   ", which is trimmed to "H    6C" and ends
    // as "H    6CO  ".
    formula = fixed_text(std::string(trimmed(formula)) + std::string(trimmed(text)) + io::fmt("(i5)", n),
                         formula.size());
    // The weight is summed apart from the text, so elements whose numbers were cut off still count
    // in full.
    w += static_cast<float>(n) * Element_Table(k).Atomic_Weight;
  }
  Remove_Element_Table();
  if (weight != nullptr) *weight = w;
}

}  // namespace

// ---------------------------------------------------------------------------
// Molecule to atom list
// ---------------------------------------------------------------------------

void Molecule_To_Atom_List(const Molecule_Type& molecule, Atom_List_Type& atom_list,
                           std::optional<std::string_view> form, const Cell_Type* cell) {
  // Emptying first means that each early return below leaves an empty list, whatever the caller
  // passed in.
  atom_list = Atom_List_Type{};
  const int n = molecule.atom_count;
  if (n <= 0) return;
  if (!atom_arrays_hold(molecule, n)) {
    set_molecule_error("Error in Molecule_To_Atom_List: the per-atom arrays are shorter than the number of atoms");
    return;
  }
  // An absent form means 'F', but a form that is present and empty becomes a blank and asks for no
  // conversion.
  const char want = form.has_value() ? first_letter(*form) : 'F';
  const char have = first_letter(molecule.coord_type);

  Molecule_Type work = molecule;
  // none means that no conversion was due, needs_cell that one was due but couldn't run, done that
  // one ran. The error flag matters just in the last case.
  enum class Step { none, needs_cell, done };
  Step step = Step::none;
  // Without a cell this records the need and leaves work alone; the error is raised once, after
  // the switch.
  auto with_cell = [&](void (*convert)(Molecule_Type&, const Cell_Type&, Molecule_Type*)) {
    if (cell == nullptr) {
      step = Step::needs_cell;
      return;
    }
    convert(work, *cell, nullptr);
    step = Step::done;
  };
  auto plain = [&](void (*convert)(Molecule_Type&, Molecule_Type*)) {
    convert(work, nullptr);
    step = Step::done;
  };
  // Letters are compared as they stand, so "f" falls to default. Cartesian, spherical and Z-matrix
  // forms convert into each other without a cell; going to or from fractional needs one.
  switch (want) {
    case 'C':
      if (have == 'F') with_cell(Fractional_to_Cartesian);
      if (have == 'S') plain(Spherical_to_Cartesian);
      if (have == 'Z') plain(Zmatrix_to_Cartesian);
      break;
    case 'F':
      if (have == 'C') with_cell(Cartesian_to_Fractional);
      if (have == 'S') with_cell(Spherical_to_Fractional);
      if (have == 'Z') with_cell(Zmatrix_to_Fractional);
      break;
    case 'S':
      if (have == 'C') plain(Cartesian_to_Spherical);
      if (have == 'F') with_cell(Fractional_to_Spherical);
      if (have == 'Z') plain(Zmatrix_to_Spherical);
      break;
    case 'Z':
      if (have == 'C') {
        // The cell is handed on even when null, because this conversion doesn't require one; it
        // therefore bypasses with_cell.
        Cartesian_to_Zmatrix(work, nullptr, cell);
        step = Step::done;
      }
      if (have == 'F') with_cell(Fractional_to_Zmatrix);
      if (have == 'S') {
        Spherical_to_ZMatrix(work, nullptr, cell);
        step = Step::done;
      }
      break;
    default:
      break;
  }
  if (step == Step::needs_cell) {
    set_molecule_error("You need the Cell_Type on this routine");
    return;
  }
  // The flag isn't cleared on entry, so one set before the call also ends here with an empty list.
  // If no conversion was due, an old flag is ignored.
  if (step == Step::done && Molecule_Error_Flag) return;
  // The conversion keeps the atom count and the per-atom arrays.
  if (work.atom_count != n || !atom_arrays_hold(work, n)) return;

  bool alloc_error = false;
  Allocate_Atom_List(n, atom_list, &alloc_error);
  if (alloc_error || atom_list.atom.size() < n) {
    atom_list = Atom_List_Type{};
    set_molecule_error("Error in Molecule_To_Atom_List: the atom list could not be allocated");
    return;
  }
  for (int i = 1; i <= n; ++i) {
    Atom_Type& a = atom_list.atom(i);
    a.label = fixed_text(work.atom_label(i), 20);
    a.scatt_symbol = fixed_text(work.atom_species(i), 4);
    a.chem_symbol = blank_text(2);
    // Reads the scattering symbol set two lines above, already cut to four characters, so the
    // order matters. "N3" gives "N ".
    Get_Chemical_Symbol(a.scatt_symbol, a.chem_symbol);
    a.active = true;
    a.type_number = work.atom_extra(i);
    a.mult = 1;
    for (int r = 1; r <= 3; ++r) {
      a.x(r) = work.coords(r, i);
      // Deviations are set to zero, here and for occupancy and biso, since none of the arrays
      // copied holds them.
      a.x_std(r) = 0.0f;
      a.x_mult(r) = work.coords_mult(r, i);
      a.x_code(r) = work.coords_code(r, i);
    }
    a.occ = work.occ(i);
    a.occ_std = 0.0f;
    a.occ_mult = work.occ_mult(i);
    a.occ_code = work.occ_code(i);
    a.biso = work.biso(i);
    a.biso_std = 0.0f;
    a.biso_mult = work.biso_mult(i);
    a.biso_code = work.biso_code(i);
    a.u_type = "none";
    a.th_type = "isotr";
  }
}

// ---------------------------------------------------------------------------
// Molecular crystal to atom list
// ---------------------------------------------------------------------------

void Molecular_Crystal_To_Atom_List(const Molecular_Crystal_Type& crystal, Atom_List_Type& atom_list) {
  atom_list = Atom_List_Type{};
  // A count that is negative or larger than its array is brought into range, so the loops never
  // index past the end.
  const int nfree = std::clamp(crystal.free_atom_count, 0, crystal.free_atoms.size());
  const int nmol = std::clamp(crystal.molecule_count, 0, crystal.molecules.size());
  // Summed in a wider type so that large counts can't overflow before the limit is tested.
  // Unplaced molecules count too: 2 free atoms and molecules of 3, 2 and 3 atoms make 10 records,
  // even if the second molecule is never written.
  long long total = nfree;
  for (int m = 1; m <= nmol; ++m) total += std::max(crystal.molecules(m).atom_count, 0);
  if (total <= 0) return;
  if (total > std::numeric_limits<int>::max()) {
    set_molecule_error("Error in Molecular_Crystal_To_Atom_List: too many atoms");
    return;
  }
  bool alloc_error = false;
  Allocate_Atom_List(static_cast<int>(total), atom_list, &alloc_error);
  if (alloc_error || atom_list.atom.size() < total) {
    atom_list = Atom_List_Type{};
    set_molecule_error("Error in Molecular_Crystal_To_Atom_List: the atom list could not be allocated");
    return;
  }
  for (int i = 1; i <= nfree; ++i) atom_list.atom(i) = crystal.free_atoms(i);
  // Index of the last record filled so far; it moves on just after a molecule has been copied.
  int p = nfree;
  Atom_List_Type one;
  for (int m = 1; m <= nmol; ++m) {
    const Molecule_Type& mol = crystal.molecules(m);
    // Skipping leaves p where it is, so placed molecules stand next to each other and the unused
    // records gather at the end of the list.
    if (mol.atom_count <= 0 || !mol.has_crystal) continue;
    Molecule_To_Atom_List(mol, one, "F", &crystal.cell);
    if (Molecule_Error_Flag) break;
    // Bounded by the room left in the list, whatever number of atoms comes back.
    const int k = std::min(one.natoms, static_cast<int>(total) - p);
    for (int i = 1; i <= k; ++i) atom_list.atom(p + i) = std::move(one.atom(i));
    one = Atom_List_Type{};
    p += k;
  }
}

// ---------------------------------------------------------------------------
// Chemical formula and molecular weight
// ---------------------------------------------------------------------------

void Get_Formula_Atom_List(const Atom_List_Type& atom_list, std::string& formula, float* weight) {
  const int n = std::min(atom_list.natoms, atom_list.atom.size());
  formula_of(
      n > 0,
      [&](const std::function<void(std::string_view)>& count) {
        for (int i = 1; i <= n; ++i) count(atom_list.atom(i).chem_symbol);
      },
      formula, weight);
}

void Get_Formula_Molecular_Crystal(const Molecular_Crystal_Type& crystal, std::string& formula, float* weight) {
  const int nfree = std::min(crystal.free_atom_count, crystal.free_atoms.size());
  const int nmol = std::min(crystal.molecule_count, crystal.molecules.size());
  // The raw counts decide here, so a crystal whose molecules have no atoms still loads and
  // releases the table, then gives a blank formula and weight 0.
  formula_of(
      crystal.free_atom_count > 0 || crystal.molecule_count > 0,
      [&](const std::function<void(std::string_view)>& count) {
        for (int i = 1; i <= nfree; ++i) count(crystal.free_atoms(i).chem_symbol);
        for (int m = 1; m <= nmol; ++m) {
          const Molecule_Type& mol = crystal.molecules(m);
          const int n = std::min(mol.atom_count, mol.atom_species.size());
          for (int i = 1; i <= n; ++i) count(mol.atom_species(i));
        }
      },
      formula, weight);
}

void Get_Formula_Molecule(const Molecule_Type& molecule, std::string& formula, float* weight) {
  const int n = std::min(molecule.atom_count, molecule.atom_species.size());
  formula_of(
      molecule.atom_count > 0,
      [&](const std::function<void(std::string_view)>& count) {
        std::string symbol = blank_text(2);
        for (int i = 1; i <= n; ++i) {
          Get_Chemical_Symbol(molecule.atom_species(i), symbol);
          count(symbol);
        }
      },
      formula, weight);
}

}  // namespace korv
