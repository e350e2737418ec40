// Z-matrix molecules of the rigid-body groups (option +-4): the molecule
// record, the conversions Z-matrix -> Cartesian -> fractional and Cartesian
// -> Z-matrix, the bond search that fills the Z-matrix references, and the
// listing.  Each routine works in place on one record.
//
// Z-matrix: atom k lies at distance d from atom N1, the bond angle is the
// angle at N1 between k and N2, the torsion the dihedral k-N1-N2-N3.  The
// torsion sign is that of the rigid-body code (Calc_Torsion_Angle), the
// opposite of the IUPAC convention: stored control files rely on it.  Atom 1
// is the molecule's origin, atom 2 lies on +x, atom 3 in the xy plane.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "korv_arrays.h"
#include "korv_crystal_metrics.h"

namespace refine {

struct Group_Molecule_Type {
  std::string Name = std::string(80, ' ');
  int Natoms = 0;
  bool Connectivity_Known = false;  // N1, N2, N3 of the atoms are set
  std::string Coor_Type = " ";      // C Cartesian, F fractional, S spherical, Z Z-matrix
  std::string Therm_Type = "   ";   // T, L, S letters of the tensors given; ISO for none
  korv::Vec3f Centre{};             // fractional origin of the molecule
  korv::Vec3f Orient{};             // PHI, THE, CHI (degrees)
  korv::Array1<float> T_TLS = korv::Array1<float>(1, 6, 0.0f);
  korv::Array1<float> L_TLS = korv::Array1<float>(1, 6, 0.0f);
  korv::Mat3f S_TLS{};
  korv::Mat3f Euler{};  // molecule frame -> the cell's Cartesian frame
  // Per-atom data, atoms 1..Natoms (empty until allocated).
  korv::Array1<std::string> AtName;  // 6 characters
  korv::Array1<std::string> AtSymb;  // 4 characters; "ZE" is left out of the centre
  korv::Array2<float> I_Coor;        // I_Coor(1..3, k)
  korv::Array1<float> Biso;
  korv::Array1<float> Occ;
  korv::Array2<int> Conn;  // Conn(1..3, k): N1, N2, N3
};

inline constexpr int Max_Group_Molecules = 90;

// Set by the molecule routines on an error; nothing here clears it (the
// caller does).
extern bool GroupMol_Error_Flag;
extern std::string GroupMol_Error_Message;  // 132 characters
// One record per molecule group, sized per run (Size_Group_Molecules).
extern std::vector<Group_Molecule_Type> Group_Molecules;

// Makes room for n molecule records (at least the 90 of the default limit);
// the records kept are left as they were.
void Size_Group_Molecules(int n);

bool Group_Molecule_Allocated(const Group_Molecule_Type& mol);

// Empty record with per-atom arrays for n atoms (none when n <= 0).
void Init_Group_Molecule(Group_Molecule_Type& mol, int n);
// Fresh per-atom arrays for n atoms; n <= 0 releases them and keeps Natoms.
void Allocate_Group_Molecule(Group_Molecule_Type& mol, int n);

// "Z" -> "C" in the molecule frame.  An atom from the fourth on with a
// reference 0 (or outside 1..n) keeps its values, read as x, y, z.
void Group_Zmatrix_to_Cartesian(Group_Molecule_Type& mol);
// "C" -> "F": x <- centre + Orth_Cr_cel (M x).
void Group_Cartesian_to_Fractional(Group_Molecule_Type& mol, const korv::Cell_Type& cell);
// Bond search (bonds between shortest and longest, default 0.6 and 3.0 A)
// filling N1, N2, N3.  Clears the error pair on entry.
void Connectivity(Group_Molecule_Type& mol, std::optional<float> shortest = std::nullopt,
                  std::optional<float> longest = std::nullopt);
// "C" -> "Z", with a new molecule frame (atom 1 origin, atom 2 on +x, atom 3
// in the xy plane); orientation and centre change so that the atoms keep
// their place in the cell.  Clears the error pair on entry.
void Cartesian_to_Zmatrix(Group_Molecule_Type& mol, const korv::Cell_Type& cell,
                          std::optional<float> shortest = std::nullopt, std::optional<float> longest = std::nullopt);
// Listing of the molecule on unit (6 when absent).
void Write_Group_Molecule(const Group_Molecule_Type& mol, std::optional<int> unit = std::nullopt);

}  // namespace refine
