// korv_atoms, records and module state: the error pair; one atom, a list of
// atoms, one magnetic atom, a list of magnetic atoms, all atoms of a cell with
// their neighbour tables, the positions of the atoms in a cell; their
// construction, allocation, copying and release; the species pairs of two
// atom labels.
//
// Texts are blank-padded fields of their declared length (korv_text.h);
// arrays run from 1.  A refinement code k > 0 ties a field to refined
// parameter k (value = parameter k x multiplier), 0 = not refined.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "korv_arrays.h"
#include "korv_crystal_metrics.h"
#include "korv_text.h"

namespace korv {

// Error pair of the module (message of 150 characters, blank-padded).  The
// routines that fill a caller's fixed-size storage (neighbour record, atom
// list) set it when the storage is too small; nothing else sets it.  The
// state is process-global and unguarded: call the module from one thread.
extern bool Atoms_Error_Flag;
extern std::string Atoms_Error_Message;
void Init_Err_Atoms();

// Sets the module's error pair.
void set_atoms_error(std::string_view text);

// One atom.  Fields in the order of the record (and of the binary block).
struct Atom_Type {
  std::string label = blank_text(20);
  std::string chem_symbol = blank_text(2);
  std::string scatt_symbol = blank_text(4);  // scattering species (an ion, ...)
  std::string wyckoff = ".";                 // 1 character; not in the binary block
  bool active = true;                        // inactive atoms are not expanded
  int type_number = 0;
  int mult = 0;                              // site multiplicity
  Vec3f x{};                                 // fractional coordinates
  Vec3f x_std{};
  Vec3f x_mult{};
  Vec3i x_code{};
  float occ = 0.0f;
  float occ_std = 0.0f;
  float occ_mult = 0.0f;
  int occ_code = 0;
  float biso = 0.0f;                         // B, angstrom^2
  float biso_std = 0.0f;
  float biso_mult = 0.0f;
  int biso_code = 0;
  std::string u_type = "none";               // 4: "none", "u_ij", "b_ij", "beta"
  std::string th_type = "isotr";             // 5: "isotr" or "aniso"
  Vec<float, 6> u{};                         // 11 22 33 12 13 23, kind u_type
  Vec<float, 6> u_std{};
  float u_eq = 0.0f;                         // set by Set_Atoms_U_Equiv
  Vec<float, 6> u_mult{};
  Vec<int, 6> u_code{};
  float charge = 0.0f;
  float moment = 0.0f;
  Vec<int, 5> table_index{};                 // 1 species, 2 magnetic form factor
  int spare_int = 0;
  Vec<float, 25> free_val{};
  Vec<float, 25> free_mult{};
  Vec<int, 25> free_code{};
  std::string info = fixed_text("None", 40);

  bool operator==(const Atom_Type&) const = default;
};

// The atoms of a phase: atom(1..natoms).  natoms is kept apart from the size
// of the array: a release leaves it as it was.
struct Atom_List_Type {
  int natoms = 0;
  Array1<Atom_Type> atom;
};

// Number of Fourier-coefficient sets (propagation vectors) of a magnetic atom.
inline constexpr int Max_Mag_Sets = 12;

// One magnetic atom: the fields of Atom_Type (label of 10 characters, mult 1,
// info blank), then its Fourier coefficients and local susceptibility.
struct Magnetic_Atom_Type {
  std::string label = blank_text(10);
  std::string chem_symbol = blank_text(2);
  std::string scatt_symbol = blank_text(4);
  std::string wyckoff = ".";
  bool active = true;
  int type_number = 0;
  int mult = 1;
  Vec3f x{};
  Vec3f x_std{};
  Vec3f x_mult{};
  Vec3i x_code{};
  float occ = 0.0f;
  float occ_std = 0.0f;
  float occ_mult = 0.0f;
  int occ_code = 0;
  float biso = 0.0f;
  float biso_std = 0.0f;
  float biso_mult = 0.0f;
  int biso_code = 0;
  std::string u_type = "none";
  std::string th_type = "isotr";
  Vec<float, 6> u{};
  Vec<float, 6> u_std{};
  float u_eq = 0.0f;
  Vec<float, 6> u_mult{};
  Vec<int, 6> u_code{};
  float charge = 0.0f;
  float moment = 0.0f;
  Vec<int, 5> table_index{};                 // 1 magnetic form factor (<j0> record)
  int spare_int = 0;
  Vec<float, 25> free_val{};
  Vec<float, 25> free_mult{};
  Vec<int, 25> free_code{};
  std::string info = blank_text(40);
  int n_sk = 0;                               // sets in use, at most 12
  Vec<int, Max_Mag_Sets> mag_matrix{};        // magnetic matrix / irrep of each set
  Mat<float, 3, Max_Mag_Sets> skr{};          // real parts Rk, crystal frame, one column per set
  Mat<float, 3, Max_Mag_Sets> skr_std{};
  Mat<float, 3, Max_Mag_Sets> spher_skr{};    // the same in the spherical frame
  Mat<float, 3, Max_Mag_Sets> spher_skr_std{};
  Mat<float, 3, Max_Mag_Sets> skr_mult{};
  Mat<int, 3, Max_Mag_Sets> skr_code{};
  Mat<float, 3, Max_Mag_Sets> ski{};          // imaginary parts Ik
  Mat<float, 3, Max_Mag_Sets> ski_std{};
  Mat<float, 3, Max_Mag_Sets> spher_ski{};
  Mat<float, 3, Max_Mag_Sets> spher_ski_std{};
  Mat<float, 3, Max_Mag_Sets> ski_mult{};
  Mat<int, 3, Max_Mag_Sets> ski_code{};
  Vec<float, Max_Mag_Sets> mphas{};           // magnetic phases, units of 2 pi
  Vec<float, Max_Mag_Sets> mphas_std{};
  Vec<float, Max_Mag_Sets> mphas_mult{};
  Vec<int, Max_Mag_Sets> mphas_code{};
  Mat<float, 12, Max_Mag_Sets> cbas{};        // cbas(i, s): coefficient i of set s
  Mat<float, 12, Max_Mag_Sets> cbas_std{};
  Mat<float, 12, Max_Mag_Sets> cbas_mult{};
  Mat<int, 12, Max_Mag_Sets> cbas_code{};
  std::string chi_type = fixed_text("none", 5);  // "none", "isotr", "aniso"
  Vec<float, 6> chi{};                        // Chi11 22 33 12 13 23
  Vec<float, 6> chi_std{};
  float chi_eq = 0.0f;
  Vec<float, 6> chi_mult{};
  Vec<int, 6> chi_code{};

  bool operator==(const Magnetic_Atom_Type&) const = default;
};

// The magnetic atoms of a phase, with the applied field that induces them.
struct Magnetic_Atom_List_Type {
  int natoms = 0;
  bool field_applied = false;
  float field_strength = 0.0f;      // tesla
  Vec3f field_dir{{0.0f, 0.0f, 1.0f}};  // crystal space
  Array1<Magnetic_Atom_Type> atom;
};

// All atoms of a cell with their neighbours.  The neighbour bound max_neigh
// is the first extent of neigh_atom.
struct Cell_Atom_Neighbours_Type {
  int natoms = 0;
  Array1<std::string> label;     // 20 characters each
  Array2<float> xyz;             // (3, natoms)
  Array1<float> charge;
  Array1<float> moment;
  Array2<float> free_val;        // (10, natoms)
  Array1<int> n_neigh;
  Array2<int> neigh_atom;        // (max_neigh, natoms)
  Array2<float> neigh_dist;      // (max_neigh, natoms), angstrom
  Array3<float> neigh_trans;     // (3, max_neigh, natoms)
  int n_dist = 0;                // entries of dist_value in use
  Array1<float> dist_value;      // (natoms x max_neigh)
  Array1<std::string> dist_label;  // (natoms x max_neigh), 20 characters, species pairs
};

// Every field to its initial value.
void Init_Atom_Type(Atom_Type& atom);

// n atoms, each as Init_Atom_Type makes it; natoms = n (n < 0 gives an empty
// array).  When the records cannot be allocated natoms = 0 and *alloc_error
// true.
void Allocate_Atom_List(int n, Atom_List_Type& list, bool* alloc_error = nullptr);

// target becomes an independent copy of source (natoms 0 when the records
// cannot be allocated).
void Copy_Atom_List(const Atom_List_Type& source, Atom_List_Type& target);

// Releases the atom array; natoms keeps its value.
void Deallocate_Atom_List(Atom_List_Type& list);

// u_eq of every atom = u_equiv(cell, u), whatever u_type says.
void Set_Atoms_U_Equiv(const Cell_Type& cell, Atom_List_Type& list);

void Init_Magnetic_Atom(Magnetic_Atom_Type& atom);

// n magnetic atoms as Init_Magnetic_Atom makes them.  field given:
// field_applied true and field_strength = field; direction given: field_dir.
void Allocate_Magnetic_Atom_List(int n, Magnetic_Atom_List_Type& list, std::optional<float> field = std::nullopt,
                                 std::optional<Vec3f> direction = std::nullopt);

void Deallocate_Magnetic_Atom_List(Magnetic_Atom_List_Type& list);

// Arrays for t = n_asym x mult atoms and max_neigh = max(t, nint(0.74048
// (dmax/1.1)^3)) neighbours, all zero or blank; natoms = t.  Arrays already
// allocated keep their extents when those are large enough and are
// reallocated when they are too small for t atoms or max_neigh neighbours.
// n_dist is not touched.  Counts whose arrays would exceed 2**31 - 1 entries
// throw std::length_error (an allocation failure) instead of wrapping.
void Allocate_Cell_Atom_Neighbours(int n_asym, int mult, float dmax, Cell_Atom_Neighbours_Type& cell_atoms);

// Releases every array.
void Deallocate_Cell_Atom_Neighbours(Cell_Atom_Neighbours_Type& cell_atoms);

// Copies label, xyz, charge, moment and free values 1..10 of each cell atom
// into the records of an allocated list (chem_symbol = first two characters
// of the label, occ 1, biso 0, mult 1, type_number 0).  At most as many atoms
// as the list's array holds are copied; natoms is the number copied, and a
// shortage sets the module error pair.
void Neighbours_To_Atom_List(const Cell_Atom_Neighbours_Type& cell_atoms, Atom_List_Type& list);

// Copies label, x and free values 1..10 of each atom into the allocated atom
// part of cell_atoms (charge and moment untouched); at most as many as the
// arrays hold, a shortage sets the module error pair.
void Atom_List_To_Neighbours(const Atom_List_Type& list, Cell_Atom_Neighbours_Type& cell_atoms);

// Species pair of two labels, 8 characters: the species part of each label
// (the text before its first "_", the whole label when it has none), cut to
// four characters, in characters 1-4 and 5-8.
std::string Get_Species_Pair(std::string_view label1, std::string_view label2);

// True when both labels have a "_" and their species parts (cut to four
// characters) equal the leading characters of the two halves of pair, in
// either order, case significant: "O" matches "O2-", "Fe" matches "Fe1" but
// "Fe1" not "Fe2"; an empty species part matches any half.  A half that goes
// on with a lower-case letter holds another element: "F" does not match "Fe".
bool Equiv_Species_Pair(std::string_view label1, std::string_view label2, std::string_view pair);

// The positions of one atom in the conventional cell.
struct Atom_Positions_Type {
  int mult = 0;
  std::string chem_symbol = blank_text(2);
  Array1<std::string> labels;  // 20 characters each
  Array2<float> x;             // (3, mult), reduced to [0, 1)
};

struct Atom_Positions_List_Type {
  int natoms = 0;
  Array1<Atom_Positions_Type> atom;
};

}  // namespace korv
