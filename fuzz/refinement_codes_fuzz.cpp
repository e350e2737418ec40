// Fuzz target of the keyword parser's instruction readers.  Input: lines of
// text.  They are read as refinement instructions of a small atom list in
// P 4/m m m (restraint lists sized from the same lines), as gfix/gvary lines
// of a non-atomic list with a crystal description, as instructions of
// magnetic atoms and domains, of a molecule and of a molecular crystal, all
// sharing one table; the listings and write-back run on the result.
// Checked: every code stays within the table and the error message keeps
// its length.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_io_units.h"
#include "korv_refinement_codes.h"
#include "korv_text.h"

namespace {

constexpr int kUnit = 79;

// The static local runs its lambda on the first call only, so the symbol is parsed once per
// process and later inputs reuse the group. Callers get a const reference, which keeps one input
// from altering the group for the next.
const korv::Space_Group_Type& group() {
  static korv::Space_Group_Type g = [] {
    korv::Space_Group_Type s;
    korv::Set_SpaceGroup("P 4/m m m", s);
    return s;
  }();
  return g;
}

// Zero passes, as does the table's current count itself. The bound is read at the moment of the
// call, so the checks belong after the last reader has run and before the count is reset.
void check_code(int c) {
  if (c < 0 || c > korv::Num_Refinable) __builtin_trap();
}

// The parity of n picks the coordinate type: 3 atoms give "F", 2 give "C". Labels repeat with
// period 3, so a fourth atom would be "C1" again.
korv::Molecule_Type molecule_of(int n) {
  korv::Molecule_Type m;
  korv::Init_Molecule(m, n);
  m.coord_type = n % 2 ? "F" : "C";
  const char* labels[] = {"C1", "C2", "O1"};
  for (int a = 1; a <= n; ++a) {
    m.atom_label(a) = korv::fixed_text(labels[(a - 1) % 3], 20);
    m.coords(1, a) = 0.2f;
    m.coords(2, a) = 0.2f;
    m.occ(a) = 1.0f;
  }
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  size_t start = 0;
  // The <= keeps the empty piece after a final line end: "a\n" gives "a" and "", and an empty
  // input still gives one empty line. So nlines is at least 1. Text beyond 64 lines is dropped.
  while (start <= text.size() && lines.size() < 64) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  korv::File_Lines_Type f;
  f.nlines = static_cast<int>(lines.size());
  f.line.resize(f.nlines);
  for (int i = 1; i <= f.nlines; ++i) f.line(i) = korv::fixed_text(lines[static_cast<size_t>(i - 1)], 256);

  // The table and its counters are globals that outlive a call. They are reset here so that the
  // outcome depends on this input alone and a failing input can be replayed by itself.
  korv::Num_Refinable = 0;
  korv::Relation_Count = 0;
  korv::Init_Refinable_Vectors(8);
  korv::Unshare_All_Refinable_Table();
  korv::Atom_List_Type atoms;
  atoms.natoms = 4;
  atoms.atom.resize(4);
  const char* labels[] = {"Fe1", "O1", "O2", "C_1"};
  // In P 4/m m m these are, in order, a site on a diagonal mirror at z = 0, a general position,
  // the origin and a site on a twofold axis. The instructions therefore meet different symmetry
  // constraints on coordinates and thermal factors.
  const korv::Vec3f xs[] = {{{0.2f, 0.2f, 0.0f}}, {{0.11f, 0.23f, 0.37f}}, {{0, 0, 0}}, {{0.5f, 0.3f, 0.5f}}};
  for (int i = 1; i <= 4; ++i) {
    atoms.atom(i).label = korv::fixed_text(labels[i - 1], 20);
    atoms.atom(i).x = xs[i - 1];
    atoms.atom(i).occ = 1.0f;
  }
  korv::NonAtomic_Parameter_List_Type list;
  list.num_params = 8;
  list.params.resize(8);
  const char* names[] = {"Scalef_01", "Cell-a_01", "Cell-b_01", "Cell-c_01",
                         "Cell-alpha_01", "Cell-beta_01", "Cell-gamma_01", "bkg1"};
  for (int i = 1; i <= 8; ++i) list.params(i).name = korv::fixed_text(names[i - 1], 20);
  korv::Magnetic_Atom_List_Type magnetic;
  magnetic.natoms = 2;
  magnetic.atom.resize(2);
  magnetic.atom(1).label = korv::fixed_text("Fe1", 10);
  magnetic.atom(1).n_sk = 1;
  magnetic.atom(2).label = korv::fixed_text("Fe2", 10);
  // The input's size also selects the variants. Size 8 gives 12 here, chirality on, "Cubic" and no
  // optional argument below; size 9 gives 0, chirality off, "Trigonal R" and the argument 1.
  magnetic.atom(2).n_sk = size % 2 ? 0 : 12;
  korv::Magnetic_Domain_Type domains;
  domains.domain_count = 2;
  domains.chirality = size % 4 == 0;
  domains.labels(1, 1) = korv::fixed_text("magdom1", 10);
  domains.labels(1, 2) = korv::fixed_text("magdom2", 10);
  korv::Molecule_Type molecule = molecule_of(3);
  korv::Molecular_Crystal_Type crystal;
  crystal.space_group = group();
  crystal.free_atom_count = 1;
  crystal.free_atoms.resize(1);
  crystal.free_atoms(1).label = korv::fixed_text("O1", 20);
  crystal.molecule_count = 2;
  crystal.molecules.resize(2);
  crystal.molecules(1) = molecule_of(2);
  crystal.molecules(2) = molecule_of(3);
  korv::Share_Refinable_Table(atoms);
  korv::Share_Refinable_Table(list);
  korv::Share_Refinable_Table(magnetic);
  korv::Share_Refinable_Table(domains);
  korv::Share_Refinable_Table(molecule);
  korv::Share_Refinable_Table(crystal);

  korv::Allocate_Restraints_From_Lines(f);
  // All five readers get the same lines. Their refusals are ordinary outcomes, so the error flag
  // is not tested after them, only the message length.
  korv::Read_Refinement_Instructions(f, 1, f.nlines, atoms, group());
  const char* description = size % 3 == 0 ? "Trigonal R" : (size % 3 == 1 ? "Monoclinic b" : "Cubic");
  korv::Read_NonAtomic_Instructions(f, 1, f.nlines, list, description,
                                    size % 2 ? std::optional<int>(1) : std::nullopt);
  korv::Read_Magnetic_Instructions(f, 1, f.nlines, magnetic, domains);
  korv::Read_Molecule_Instructions(f, 1, f.nlines, molecule, group());
  korv::Read_MolCrys_Instructions(f, 1, f.nlines, crystal);
  if (korv::Parser_Error_Message.size() != 150) __builtin_trap();
  for (int i = 1; i <= 4; ++i) {
    const korv::Atom_Type& a = atoms.atom(i);
    for (int j = 1; j <= 3; ++j) check_code(a.x_code(j));
    for (int j = 1; j <= 6; ++j) check_code(a.u_code(j));
    check_code(a.occ_code);
    check_code(a.biso_code);
  }
  for (int i = 1; i <= 8; ++i) check_code(list.params(i).code);
  for (int i = 1; i <= 2; ++i)
    for (int k = 1; k <= korv::Max_Mag_Sets; ++k) {
      // The loop runs to Max_Mag_Sets rather than n_sk, so a code written beyond the atom's own
      // sets is checked too.
      for (int j = 1; j <= 3; ++j) check_code(magnetic.atom(i).skr_code(j, k));
      for (int j = 1; j <= 12; ++j) check_code(magnetic.atom(i).cbas_code(j, k));
      check_code(domains.population_code(1, i));
    }
  for (int a = 1; a <= 3; ++a) check_code(molecule.coords_code(1, a));
  for (int j = 1; j <= 3; ++j) {
    check_code(molecule.centre_code(j));
    check_code(crystal.molecules(2).angles_code(j));
    check_code(crystal.molecules(1).coords_code(j, 2));
  }

  // The listings go to a unit held in memory, so no file is written. It is closed below, leaving
  // the number free for the next input.
  korv::io::open_unit_memory(kUnit);
  korv::Write_Atom_Refinable_Codes(atoms, group(), kUnit);
  korv::Write_Restraints_Cost(atoms, kUnit);
  korv::Write_NonAtomic_Refinable_Codes(list, kUnit);
  korv::Write_Refinable_Parameters(kUnit);
  korv::Write_Magnetic_Refinable_Codes(magnetic, domains, korv::Magnetic_Symmetry_Type{}, kUnit);
  korv::Write_Molecule_Refinable_Codes(molecule, kUnit);
  korv::Write_MolCrys_Refinable_Codes(crystal, kUnit);
  korv::io::close_unit(kUnit);
  korv::State_Vector_To_Atoms(atoms, 'V');
  korv::State_Vector_To_NonAtomic(list, 'V');
  // Unlike a refused instruction, a failed write-back is a fault here, because the codes come from
  // the readers themselves.
  if (korv::Parser_Error_Flag) __builtin_trap();
  korv::State_Vector_To_Magnetic(magnetic, 'V', korv::Magnetic_Symmetry_Type{}, domains);
  if (korv::Parser_Error_Flag) __builtin_trap();
  korv::State_Vector_To_Molecule(molecule, 'V');
  if (korv::Parser_Error_Flag) __builtin_trap();
  korv::State_Vector_To_MolCrys(crystal, 'V');
  if (korv::Parser_Error_Flag) __builtin_trap();  // every code is in range
  // The structures that were shared are locals of this call, so the sharing is ended before they
  // are destroyed.
  korv::Unshare_All_Refinable_Table();
  return 0;
}
