// korv_molecular_crystals, records: initialisers and the module error pair.
#include "korv_molecular_crystals_records.h"

#include "korv_text.h"

namespace korv {

// Puts molecule and crystal records into a known starting state and holds the two globals through
// which errors are reported. The crystal initialiser builds its molecules through the molecule
// initialiser, without an atom count, so they start with no per-atom arrays. Neither initialiser
// touches the error pair, so an earlier error outlives a reset of the records.
bool Molecule_Error_Flag = false;
std::string Molecule_Error_Message = blank_text(150);

void Init_Err_Molecule() {
  Molecule_Error_Flag = false;
  Molecule_Error_Message = blank_text(150);
}

void set_molecule_error(const std::string& text) {
  Molecule_Error_Flag = true;
  Molecule_Error_Message = fixed_text(text, 150);
}

void Init_Molecule(Molecule_Type& mol, std::optional<int> natoms) {
  // Assigning a fresh record first drops arrays of an earlier size, so a molecule can go from 50
  // atoms to 3 without leftovers.
  mol = Molecule_Type{};
  const int n = natoms.value_or(0);
  // The reset is already done here, so a missing, zero or negative count such as -5 leaves an
  // empty molecule.
  if (n <= 0) return;
  mol.atom_count = n;
  mol.atom_label = Array1<std::string>(n, blank_text(20));
  mol.atom_species = Array1<std::string>(n, blank_text(4));
  mol.atom_extra = Array1<int>(n, 0);
  mol.atom_extra_pair = Array2<int>(2, n, 0);
  mol.coords = Array2<float>(3, n, 0.0f);
  mol.coords_mult = Array2<float>(3, n, 0.0f);
  mol.coords_code = Array2<int>(3, n, 0);
  mol.biso = Array1<float>(n, 0.0f);
  mol.biso_mult = Array1<float>(n, 0.0f);
  mol.biso_code = Array1<int>(n, 0);
  mol.occ = Array1<float>(n, 0.0f);
  mol.occ_mult = Array1<float>(n, 0.0f);
  mol.occ_code = Array1<int>(n, 0);
  mol.extra_count = Array1<int>(n, 0);
  mol.extra_list_a = Array2<int>(10, n, 0);
  mol.extra_list_b = Array2<int>(10, n, 0);
  mol.connectivity = Array2<int>(3, n, 0);
}

void Init_Molecular_Crystal(Molecular_Crystal_Type& crys, std::optional<int> nfree, std::optional<int> nmol) {
  crys = Molecular_Crystal_Type{};
  const int m = nmol.value_or(0);
  if (m > 0) {
    crys.molecule_count = m;
    crys.molecules = Array1<Molecule_Type>(m);
    for (int i = 1; i <= m; ++i) Init_Molecule(crys.molecules(i));
  }
  const int f = nfree.value_or(0);
  if (f > 0) {
    crys.free_atom_count = f;
    crys.free_atoms = Array1<Atom_Type>(f);
    for (int i = 1; i <= f; ++i) Init_Atom_Type(crys.free_atoms(i));
  }
}

}  // namespace korv
