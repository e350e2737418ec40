// Rigid-body and TLS groups of a rigid-body phase (Jbt 4): the group records
// of the run, their set-up from the atom lines (positions regenerated from the
// group parameters and the atoms' internal coordinates, centres of mass, TLS
// blocks), the U to beta conversion of free atoms, the label splitter and the
// element mass table.
//
// A group is a run of consecutive atoms whose labels share their letters and
// carry the numbers 1, 2, 3 ...; atom 1 holds the group parameters: value 6
// the option with two decimals (P6), 7, 8, 15 the angles Theta, Phi, Chi
// (radians), 12-14 the fractional origin; values 9-11 of every group atom are
// its internal coordinates by its kind (Mag: 0 spherical r, theta, phi; 1
// Cartesian; 2 cylindrical rho, angle, z).  Options (sign: listing asked):
// 1 plain group, 2 satellite hung on an earlier group, 3 frame built once
// from three points, 4 Z-matrix molecule, 5 TLS group.
//
// The orientation is R = Rz(Phi) Ry(Theta) Rz(Chi); an atom with internal
// spherical coordinates (r, theta, phi) sits at
// origin + Orth_Cr_cel R (r sin theta cos phi, r sin theta sin phi, r cos theta).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "korv_arrays.h"

namespace refine {

inline constexpr int Max_Rigid_Groups = 90;      // defaults; records are sized per run
inline constexpr int Max_Rigid_Molecules = 96;
inline constexpr int Max_Rigid_Atoms = 830;
inline constexpr int TLS_First_Slot = 98;         // first slot of the phase's TLS blocks

struct Rigid_Group_Type {
  std::string label = "  ";
  int option = 0;
  int fraction = 0;  // two decimals of P6: 1 centre of mass on; option 2: reference group
  int reference_group = 0;
  int reference_atom = 0;
  int second_reference_atom = 0;
  korv::Vec3f origin{};
  korv::Vec3f reference_position{}, second_reference_position{};
  float theta = 0.0f, phi = 0.0f, chi = 0.0f;
  korv::Mat3f rot_axis{};  // Rz(Phi) Ry(Theta)
  korv::Mat3f rot_chi{};   // Rz(Chi)
  korv::Mat3f rotation{};  // Rz(Phi) Ry(Theta) Rz(Chi)
  korv::Mat3f d_rotation_theta{}, d_rotation_phi{}, d_rotation_chi{};
  int tls_flag = 0;
  int tls_slot = 0;  // first slot of the group's TLS block in the phase's table
  korv::Vec<float, 6> t_tensor{};  // T11 T22 T33 T12 T13 T23 (A^2)
  korv::Vec<float, 6> l_tensor{};  // L11 L22 L33 L12 L13 L23 (rad^2)
  korv::Vec<float, 9> s_tensor{};  // S11 S22 S33 S12 S13 S23 S21 S31 S32 (rad A)
  float mass = 0.0f;
  korv::Vec3f centre_of_mass{};  // Cartesian, relative to the origin
};

// Run state, sized by Size_Rigid_Groups.
extern std::vector<Rigid_Group_Type> Rigid_Groups;  // Rigid_Groups[g - 1]
extern int Group_Count;
extern korv::Array1<int> Phase_Group_Offset;    // 1 .. phases + 1
extern korv::Array1<int> Phase_Setup_Done;      // 1 .. phases
extern korv::Array1<int> Phase_Molecule_Count;  // 1 .. phases
extern int Molecule_Offset, Molecule_Position;
extern korv::Array1<int> Molecule_First_Atom, Molecule_Atom_Count;
// Run-wide number of atom i (from 1, the first atom) of molecule k. A free
// atom listed among a molecule's atoms is none of its atoms: the molecule's
// atoms are those the set-up counted, in atom order.
int Molecule_Atom(int k, int i);
extern int TLS_Slot_Last;
extern bool Echo_File_Written;  // the program has written its one .ort echo file
extern bool TLS_Banner_Shown;   // the set-up's banner has been shown
// Calculation counter taken by the rigid-body kernels at their set-up gate;
// the molecules are listed while it is 1.
extern int Rigid_Body_Cycle;
// Per run-wide atom.
extern korv::Array1<std::string> Label_Letters;  // 2 characters
extern korv::Array1<int> Group_Code;
extern korv::Array2<float> Group_Atom_Cartesian;  // (1..3, atom)
extern korv::Array2<float> Group_Atom_Spherical;  // (1..3, atom): r, theta, phi
// Mass counted for the centre of mass of the atom's group (of the reference
// group for a satellite); 0 when not counted.
extern korv::Array1<float> Group_Atom_Mass;

// Makes room for the run: natoms atoms, phases phases, and at least the
// default numbers of groups and molecules (more when the counts ask).  Clears
// the run state.
void Size_Rigid_Groups(int natoms, int phases, int groups = Max_Rigid_Groups, int molecules = Max_Rigid_Molecules);

// Letters (2 characters) and number of an atom label: the letters end at
// the first digit or colon; Fe12 -> "Fe", 12; O3 -> "O ", 3; Wat -> "Wa", 0.
// A part after the letters that is not an integer (C1A) gives number 0.
void Split_Atom_Label(std::string_view label, std::string& letters, int& number);

// Mass (atomic mass units) of a two-character symbol, upper-cased in place;
// not_found 1 (mass unchanged) when the symbol is not in the table.
void Element_Mass(std::string& symbol, float& mass, int& not_found);

// Group set-up of phase `phase` (atoms offset + 1 .. offset + natoms) with
// the TLS values of pattern `pattern`.  A fault stops the run (Run_Abort).
// A quiet set-up shows and lists nothing (no banner, no group listing); its
// stops keep their messages.
void Rigid_Body_TLS_Setup(int pattern, int phase, int natoms, int offset, bool quiet = false);

// Option-4 groups of the phase as atoms: each becomes the Z-matrix molecule
// "RGB_" + letters (Group_Molecules), turned into Cartesian and fractional
// coordinates; values 1-3 of its atoms receive the fractional positions,
// Group_Atom_Cartesian the orientated offsets from the first atom and
// Group_Atom_Spherical their polar coordinates in the molecule frame.
void Molecules_To_Phase_Atoms(int phase);

// Derivatives of the molecule-frame positions of all atoms of molecule k
// (Group_Molecules, Z-matrix form) with respect to internal value q (1
// distance, 2 bond angle, 3 torsion; angles in radians) of its atom i:
// t(1..3, j) for atom j, by forward differentiation of the Z-matrix
// placement.
void Molecule_Internal_Tangents(int k, int i, int q, korv::Array2<double>& t);

// Principal values and axes of T (x 100, A^2) and L (degrees^2) of a TLS
// group on listing_unit; also on summary_unit when cycle == last_cycle.
void Analyse_TL_Tensors(std::string_view label, const korv::Vec<float, 6>& t, const korv::Vec<float, 6>& l, int group,
                        int listing_unit, int summary_unit, int cycle, int last_cycle);

// Derivatives of the Cartesian offset of atom `atom` of group `group`: row
// k of d is d/dq_k for q = Theta, Phi, Chi, then the atom's three internal
// coordinates of its kind; column i the Cartesian component.
void Group_Atom_Derivatives(int group, int atom, korv::Mat<float, 6, 3>& d);

// TLS displacement of a group atom (Schomaker & Trueblood, Acta Cryst. B24
// (1968) 63): with r = X - centre_of_mass (X its Cartesian offset from the
// group origin) and A = [[0, z, -y], [-z, 0, x], [y, -x, 0]],
// U = T + A L A^T + A S + S^T A^T, as U11 U22 U33 U12 U13 U23 (A^2).
void TLS_Atom_U(const Rigid_Group_Type& g, const korv::Vec3f& x, korv::Vec<float, 6>& u);
// beta = 2 pi^2 M U M^T (M = Orth_Cr_cel), as b11 b22 b33 b12 b13 b23.
void TLS_Beta(const korv::Mat3f& m, const korv::Vec<float, 6>& u, korv::Vec<float, 6>& beta);
// Derivatives of E = -2 pi^2 h*^T U h* (h* = M^T h') over the 21 slots of a
// TLS block (T, L, S11 S22 S33 S12 S13 S23 S21 S31 S32), r = (x, y, z) from
// the TLS origin.  S22 follows S11 and S33 (S22 = -(S11 + S33)): the S11
// and S33 slots carry that dependence and the S22 slot gets 0.
void TLS_Exponent_Derivatives(const korv::Vec3f& hp, const korv::Mat3f& m, float x, float y, float z,
                              korv::Vec<float, 21>& d);
// X = r Rz(Ph) Ry(Th) u(th, ph + Ch), u the unit vector of polar angles; d
// receives dX/dTh, dX/dPh, dX/dCh, dX/dr, dX/dth, dX/dph.
void Rigid_Body_Position_Derivatives(float Th, float Ph, float Ch, float r, float th, float ph,
                                     korv::Vec<korv::Vec3f, 6>& d);

// Structure-factor kernel of rigid-body phases (the crystal kernel's
// contract, point atoms): regenerates the groups once per value of
// Current_Cycle, uses TLS betas for the atoms of TLS groups and adds the
// derivatives of the group parameters (origin, angles, internal
// coordinates, TLS slots) by the chain rule through the atoms' positions.
struct Kernel_Call;
void Struct_Factor_Rigid_Body(const Kernel_Call& c, float& Fc2);
// Value-only twin for the simulated annealing and the single-crystal simulation:
// the full kernel's value, sharing its set-up gate (whichever comes first
// after a counter change regenerates the groups); partial structure factors
// (Irf 3, -4) enter its sine sum; DERIV and FHASEN are left alone.
void Struct_Factor_Rigid_Body_Value(const Kernel_Call& c, float& Fc2);
// Regenerates the group atoms of a phase from the group parameters (the
// set-up, TLS tensors of the given pattern included, then the molecules);
// quiet for the value kernel, which lists nothing.
void Regenerate_Rigid_Groups(int phase, int nat, int offset, int pattern = 1, bool quiet = false);
// Forgets the counter value of the last set-up, so that the next kernel
// call sets the groups up again (a new job of the same process).
void Reset_Rigid_Body_Gate();

// R = Rz(phi) Ry(theta) Rz(chi) of group g and its three angle derivatives,
// from g's angles.
void Set_Group_Rotation(Rigid_Group_Type& g);

}  // namespace refine
