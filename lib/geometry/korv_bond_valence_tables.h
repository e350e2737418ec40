// korv_bond_valence_tables: the compiled-in ion, BVEL cation, bond-valence pair and
// soft bond-valence pair tables with their anion list and references.
//
// The four parameter tables are module data, unallocated at program start
// (an empty array is an unallocated table).  Each Set_ routine allocates its
// table when it is unallocated (an allocated table keeps its storage) and
// writes every record anew from the compiled-in constants; each Remove_
// routine frees its table and does nothing when it is unallocated.  None of
// them reports or fails.  No routine needs a file at run time.
//
// Readers scan a table from index 1 and take the first record whose label
// equals their key (four characters byte for byte, unless a reader says
// otherwise); the anion column of the two pair tables is the position of the
// anion label in BV_Anion_Labels.  Module data: call from one thread.
#pragma once

#include <array>
#include <string>

#include "korv_arrays.h"

namespace korv {

// Sizes of the compiled-in tables and of the anion list.
inline constexpr int Ion_Table_Size = 183;
inline constexpr int BVEL_Cation_Table_Size = 132;
inline constexpr int BV_Pair_Table_Size = 247;
inline constexpr int BVEL_Pair_Table_Size = 168;
inline constexpr int BV_Anion_Count = 14;
inline constexpr int BV_Reference_Count = 36;  // entries 0..35

// Constants of one ion (Z -1 for the pseudo-ions "NH+1" and "DU-1").
struct Ion_Info_Type {
  int Z = 0;
  std::string Label = "    ";  // 4 characters: "H+1 ", "CL-1", "AR-0"
  int Charge = 0;              // the signed number of the label
  int Valence = 0;             // characteristic valence of the element
  float Atomic_Weight = 0.0f;  // u
  int Principal_N = 0;         // principal quantum number (period)
  int Group = 0;               // short eight-column group
  int Block = 0;               // 0 hydrogen-like/pseudo, 1 s/p, 2 d, 3 La-Yb/Th/U
  float Radius = 0.0f;         // effective radius, angstrom
  float Softness = 0.0f;       // absolute softness
  bool operator==(const Ion_Info_Type&) const = default;
};

// BVEL (Morse) parameters of one cation against "O-2 ".
struct BVEL_Cation_Type {
  std::string Label = "     ";  // 5 characters: "H+1  ", "NH4+1"
  float Av_Coord = 0.0f;        // average coordination number Nc
  float R0 = 0.0f;              // angstrom
  float R_Cutoff = 0.0f;        // angstrom
  float D0 = 0.0f;              // Morse depth, eV
  float Rmin = 0.0f;            // Morse minimum, angstrom
  float Alpha = 0.0f;           // 1/b, 1/angstrom
  int Ref_Num = 0;              // index into BV_Reference_Table
  bool operator==(const BVEL_Cation_Type&) const = default;
};

// Bond-valence d0, B0 and reference number of one cation against the 14
// anions (d0 = 0 and Ref_Num = 0: no parameters; B0 0.37 there).
struct BV_Pair_Type {
  std::string Label = "    ";  // 4 characters: "FE+3", "B+3 ", "FE+9"
  Vec<float, BV_Anion_Count> d0{};
  Vec<float, BV_Anion_Count> B0{};
  Vec<int, BV_Anion_Count> Ref_Num{};
  bool operator==(const BV_Pair_Type&) const = default;
};

// Soft bond-valence (softBV) parameters of one cation against the 14 anions.
// An absent pair has all five values 0; a present pair may have Nc = 0.
struct BVEL_Pair_Type {
  std::string Label = "    ";            // 4 characters
  Vec<float, BV_Anion_Count> R0{};        // angstrom
  Vec<float, BV_Anion_Count> b{};         // softness b, angstrom (alpha = 1/b)
  Vec<float, BV_Anion_Count> Nc{};        // average coordination, 0 = not given
  Vec<float, BV_Anion_Count> R_cutoff{};  // angstrom
  Vec<int, BV_Anion_Count> Ref{};         // index into BV_Reference_Table
  bool operator==(const BVEL_Pair_Type&) const = default;
};

// The anion list (index 1..14), its radii (angstrom) and the 36 reference
// texts (index 0..35, 80 characters each; entry 0 "Unknown").  Constant.
extern const Array1<std::string> BV_Anion_Labels;
extern const Array1<float> BV_Anion_Radii;
extern const Array1<std::string> BV_Reference_Table;  // bounds 0..35
// The same lists under their other names.
inline const Array1<std::string>& BV_Anion_List = BV_Anion_Labels;
inline const Array1<std::string>& BV_Reference_List = BV_Reference_Table;

// The parameter tables (indices 1..size once set up; empty when released).
extern Array1<Ion_Info_Type> Ion_Table;
extern Array1<BVEL_Cation_Type> BVEL_Cation_Table;
extern Array1<BV_Pair_Type> BV_Pair_Table;
extern Array1<BVEL_Pair_Type> BVEL_Pair_Table;

// Set-up: allocate when unallocated, then write all records in table order.
void Set_Ion_Table();
void Set_BVEL_Cation_Table();
void Set_BV_Pair_Table();
void Set_BVEL_Pair_Table();

// Release: free the table when allocated; nothing otherwise.
void Remove_Ion_Table();
void Remove_BVEL_Cation_Table();
void Remove_BV_Pair_Table();
void Remove_BVEL_Pair_Table();
void Free_BVEL_Pair_Table();  // the same as Remove_BVEL_Pair_Table

// Position (1..14) of the first entry of BV_Anion_Labels equal to label in
// all four characters (case and blanks count); 0 when there is none.
int BV_Anion_Index(const std::string& label);

// The reference line of the listings: "   => Reference: " followed by entry
// ref of BV_Reference_Table without trailing blanks ("Unknown" outside 0..35).
std::string BV_Reference_Line(int ref);

}  // namespace korv
