// symmodes, shared data and Seitz operators: the job description, the group
// tables (operators and representation matrices, every complex number held as
// a modulus and a phase in fractions of 2 pi), the site tables, and the small
// operations on Seitz matrices from which the irreps engine is built.
//
// Seitz matrix: 4 x 4 integers stored by columns; rows and columns 1-3 hold
// the rotation R (fractional coordinates), rows 1-3 of column 4 the
// translation in twenty-fourths of a lattice period, row 4 is (0,0,0,1).
// Two Seitz matrices stand for the same group element when their rotations
// agree.  Inside the engine a phase is in twenty-fourths of a turn, in
// [0, 24); the group tables hold fractions of a turn.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "korv_arrays.h"
#include "korv_crystallographic_symmetry_records.h"
#include "korv_propagation_vectors.h"

namespace symmodes {

using Seitz = korv::Mat<int, 4, 4>;

// Limits of the tables.
inline constexpr int Max_Group_Ops = 48;
inline constexpr int Max_Irreps = 24;
inline constexpr int Max_Irrep_Dim = 48;
inline constexpr int Max_Sites = 250;
inline constexpr int Max_Site_Atoms = 48;
// Limits of the procedure of Zak.
inline constexpr int Zak_Max_Irreps = 12;
inline constexpr int Zak_Max_Dim = 6;

// Slots 0..50 of Seitz matrices; the routines say which slots they use.
struct Seitz_Array {
  std::array<Seitz, 51> slot{};
  Seitz& operator()(int i) { return slot.at(static_cast<size_t>(i)); }
  const Seitz& operator()(int i) const { return slot.at(static_cast<size_t>(i)); }
};

// Job description, filled by the input reader.
struct Job_Description {
  std::string Job_Title;
  bool Long_Output = true;
  std::string Spg_Symbol;
  std::string Spg_Generators;
  bool Spg_Symbol_Given = false;
  bool Generators_Given = false;
  korv::Vec3f Kvec{};
  std::string Kvec_Label;
  bool Kvec_Given = false;
  bool Irreps_From_Input = false;
  bool Full_Group_Irreps = false;
  bool Extended_Group_Irreps = false;
  bool Polar_Vectors = true;
  bool Basir_Given = false;
  int Num_Sites = 0;
  bool Atoms_Given = false;
  bool Too_Many_Sites = false;
  bool K_Equiv_Minus_K = false;
  std::string Lattice_Letter = "P";
  korv::Space_Group_Type Job_Space_Group{};
  korv::Group_K_Type Job_Group_K{};
  std::array<std::string, 10> Split_Messages{};
};

// Group tables: operators and the irreps held for them.  Matrix element
// (r, c) of irrep nu at operator g is
// Irrep_Matrix_Modulus(r,c,nu,g) * exp(2 pi i Irrep_Matrix_Phase(r,c,nu,g));
// only the d x d block of each matrix is defined.
struct Group_Tables {
  int Num_Group_Ops = 0;
  int Num_Irreps = 0;
  std::array<int, Max_Irreps + 1> Irrep_Dims{};                 // 1..24
  std::array<korv::Mat3i, Max_Group_Ops + 1> Group_Rot{};       // 1..48
  std::array<korv::Vec3f, Max_Group_Ops + 1> Group_Trans{};
  std::array<std::string, Max_Group_Ops + 1> Group_Op_Texts{};
  std::array<int, Max_Group_Ops + 1> Group_Rot_Det{};
  std::array<std::string, Max_Group_Ops + 1> Group_Op_Labels{};
  std::array<float, Max_Group_Ops + 1> Group_Op_Phase{};
  korv::Mat<float, Max_Irreps, Max_Group_Ops> Irrep_Char_Modulus{};
  korv::Mat<float, Max_Irreps, Max_Group_Ops> Irrep_Char_Phase{};
  // (row, column, irrep, operator), 1-based; allocated on first use.
  std::vector<float> matrix_modulus, matrix_phase;
  float& Irrep_Matrix_Modulus(int r, int c, int nu, int g);
  float& Irrep_Matrix_Phase(int r, int c, int nu, int g);
  float Irrep_Matrix_Modulus(int r, int c, int nu, int g) const;
  float Irrep_Matrix_Phase(int r, int c, int nu, int g) const;
};

// Site tables, filled by the ATOM and SUBL keywords.
struct Site_Tables {
  std::array<int, Max_Sites + 1> Site_Natoms{};
  std::vector<std::array<std::string, Max_Site_Atoms + 1>> Site_Atom_Names =
      std::vector<std::array<std::string, Max_Site_Atoms + 1>>(Max_Sites + 1);
  std::vector<std::array<korv::Vec3f, Max_Site_Atoms + 1>> Site_Atom_Positions =
      std::vector<std::array<korv::Vec3f, Max_Site_Atoms + 1>>(Max_Sites + 1);
  std::vector<std::array<std::string, Max_Site_Atoms + 1>> Site_Atom_Operators =
      std::vector<std::array<std::string, Max_Site_Atoms + 1>>(Max_Sites + 1);
  std::vector<std::array<std::string, Max_Site_Atoms + 1>> Site_Atom_Symops =
      std::vector<std::array<std::string, Max_Site_Atoms + 1>>(Max_Sites + 1);
};

// Result arrays of the procedure of Zak: two buffers (index 1 and 2) that
// alternate between the irreps of a subgroup and of the next larger group.
struct Zak_Results {
  std::array<std::array<int, Zak_Max_Irreps + 1>, 3> Zak_Dims{};  // [buffer][irrep]
  std::array<int, 3> Zak_Irrep_Count{};
  // [buffer][irrep][element]
  std::array<std::array<std::array<float, Max_Group_Ops + 1>, Zak_Max_Irreps + 1>, 3> Zak_Char_Modulus{},
      Zak_Char_Phase{};
  // (row, column, irrep, element, buffer), 1-based
  std::vector<float> mat_modulus = std::vector<float>(6 * 6 * 12 * 48 * 2, 0.0f);
  std::vector<float> mat_phase = std::vector<float>(6 * 6 * 12 * 48 * 2, 0.0f);
  float& Zak_Mat_Modulus(int r, int c, int a, int e, int b);
  float& Zak_Mat_Phase(int r, int c, int a, int e, int b);
  float Zak_Mat_Modulus(int r, int c, int a, int e, int b) const;
  float Zak_Mat_Phase(int r, int c, int a, int e, int b) const;
};

// The program's shared data (one job per run).
extern Job_Description job;
extern Group_Tables group;
extern Site_Tables sites;

// Clears the job description, the group tables and the site tables (the
// matrix blocks are left to be overwritten).
void Reset_Tables();

// ---- Seitz operators --------------------------------------------------------

Seitz Seitz_Identity();
// Seitz matrix of a rotation and a real translation (NINT(24 t), half away
// from zero).
Seitz Seitz_From(const korv::Mat3i& rot, const korv::Vec3f& trans);
korv::Mat3i Seitz_Rotation(const Seitz& a);
korv::Vec3f Seitz_Translation(const Seitz& a);  // in cell fractions (t / 24)

// Phase of exp(2 pi i k.(t_A - t_B)) in twenty-fourths, in [0, 24); a value
// within 1e-4 below 24 is 0.
float Translation_Phase(const korv::Vec3f& k, const Seitz& a, const Seitz& b);

// Rows and columns 1..n agree (n = 3 compares rotations, 4 whole matrices);
// true for n <= 0.
bool Equal_Seitz_Block(int n, const Seitz& a, const Seitz& b);

// B(s) = A(s) with every translation t replaced by MOD(t + 24, 24), s = 1..n.
void Reduce_Translations(const Seitz_Array& a, Seitz_Array& b, int n);

// Inverse: adjugate of R over det R, translation -R^-1 t.
Seitz Seitz_Inverse(const Seitz& a);

// Plain integer product A.B; translations not reduced.
Seitz Seitz_Product(const Seitz& a, const Seitz& b);

// Modulus >= 0 and phase in [0, 24) of re + i im (phase 0 for modulus 0; a
// phase within 1e-4 below 24 is 0).
void Complex_To_Mod_Phase(double re, double im, float& modulus, float& phase);

}  // namespace symmodes
