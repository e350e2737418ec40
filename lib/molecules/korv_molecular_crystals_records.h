// korv_molecular_crystals, records: one molecule (name, coordinate form,
// placement and orientation in the crystal, rigid-body T, L and S tensors
// and its atoms) and a molecular crystal (cell, space group, free atoms and
// molecules), their initialisers and the module's error pair.
#pragma once

#include <optional>
#include <string>

#include "korv_arrays.h"
#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"

namespace korv {

// Error pair of the module (message of 150 characters, blank-padded),
// cleared only by Init_Err_Molecule.  The readers clear it when they start;
// the conversions never do: a caller clears it before a conversion.
extern bool Molecule_Error_Flag;
extern std::string Molecule_Error_Message;
void Init_Err_Molecule();

// Sets the module's error pair (the message cut at 150 characters).
void set_molecule_error(const std::string& text);

// One molecule.  Either atom_count is 0 and every per-atom array is empty,
// or atom_count is n > 0 and all 17 per-atom arrays hold n entries (atom 1
// first).  The record owns its arrays; assignment copies them whole.
// coords(1..3, i) are, by coord_type: "C" Cartesian x, y, z; "F" fractional
// x, y, z; "S" spherical distance, theta, phi; "Z" Z-matrix distance (to N1),
// bond angle (at N1, towards N2) and torsion (atom, N1, N2, N3), in degrees.
// connectivity(1..3, i) holds N1, N2, N3 (0: none).
struct Molecule_Type {
  std::string mol_name = blank_text(80);
  int atom_count = 0;
  bool has_crystal = false;             // centre and angles given with their codes
  bool has_orientation_matrix = false;  // orientation_matrix is that of angles
  bool has_connectivity = false;        // references complete and earlier atoms
  std::string angle_type = " ";         // "E" Euler, "P" polar
  std::string coord_type = " ";         // "C", "F", "S" or "Z"
  std::string thermal_type = "   ";     // "T", "L", "S" in positions 1, 2, 3
  Vec3f centre{};                       // fractional
  Vec3f centre_mult{};
  Vec3i centre_code{};
  Vec3f angles{};                       // degrees
  Vec3f angles_mult{};
  Vec3i angles_code{};
  Vec<float, 6> tls_t{};                // T11 T22 T33 T12 T13 T23
  Vec<float, 6> tls_t_mult{};
  Vec<int, 6> tls_t_code{};
  Vec<float, 6> tls_l{};                // L11 L22 L33 L12 L13 L23
  Vec<float, 6> tls_l_mult{};
  Vec<int, 6> tls_l_code{};
  Mat3f tls_s{};                        // S(i, j)
  Mat3f tls_s_mult{};
  Mat3i tls_s_code{};
  Mat3f orientation_matrix{};

  Array1<std::string> atom_label;       // 20 characters
  Array1<std::string> atom_species;     // 4 characters
  Array1<int> atom_extra;
  Array2<int> atom_extra_pair;          // (2, n)
  Array2<float> coords;                 // (3, n)
  Array2<float> coords_mult;            // (3, n)
  Array2<int> coords_code;              // (3, n)
  Array1<float> biso;
  Array1<float> biso_mult;
  Array1<int> biso_code;
  Array1<float> occ;
  Array1<float> occ_mult;
  Array1<int> occ_code;
  Array1<int> extra_count;
  Array2<int> extra_list_a;             // (10, n)
  Array2<int> extra_list_b;             // (10, n)
  Array2<int> connectivity;             // (3, n): N1, N2, N3

  bool operator==(const Molecule_Type&) const = default;
};

// A crystal of free atoms and molecules: free_atoms(1..free_atom_count),
// molecules(1..molecule_count).
struct Molecular_Crystal_Type {
  int free_atom_count = 0;
  int molecule_count = 0;
  Cell_Type cell;
  Space_Group_Type space_group;
  Array1<Atom_Type> free_atoms;
  Array1<Molecule_Type> molecules;
};

// Resets the molecule (name and types blank, flags false, numbers zero, no
// arrays) and, when natoms > 0, creates its per-atom arrays for natoms atoms
// (labels and species blank, numbers zero).
void Init_Molecule(Molecule_Type& mol, std::optional<int> natoms = std::nullopt);

// Resets the crystal (zero cell, default space group, no atoms, no
// molecules), then creates nmol empty molecules and nfree default atoms.
void Init_Molecular_Crystal(Molecular_Crystal_Type& crys, std::optional<int> nfree = std::nullopt,
                            std::optional<int> nmol = std::nullopt);

}  // namespace korv
