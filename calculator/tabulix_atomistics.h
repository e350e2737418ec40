// tabulix: the atomistics menu: the loaded structure (KLF or CIF), its
// report and charge totals, the multiplicity of a position and the ionic
// dipole moment and polarisation of one unit cell.
#pragma once

#include <string>
#include <string_view>

#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"

namespace tabulix {

// The loaded structure, set by a successful read (option 2) and read by
// options 3 and 4 and by the geometry menu.
extern korv::Cell_Type Loaded_Cell;
extern korv::Space_Group_Type Loaded_SpG;
extern korv::Atom_List_Type Loaded_Atoms;
extern std::string Structure_File;  // 256 characters
extern bool Structure_Loaded;
extern float Total_Positive_Charge;
extern float Total_Negative_Charge;  // size of the negative charge (>= 0)

void Atomistics_Menu();
void Position_Multiplicity();
void Load_Structure();
void Show_Structure();
void Ionic_Polarisation();

// Sum of mult * q over the atoms of positive charge and of mult * |q| over
// those of negative charge.
void Charge_Totals(const korv::Atom_List_Type& atoms, float& positive, float& negative);

// The angle in degrees between u and v; a message and a pause when one of
// them is (nearly) zero, and then 0.
float Angle_Two_Vectors(const korv::Vec3f& u, const korv::Vec3f& v);

// Results of the point-charge dipole of one cell.
struct Cell_Dipole {
  korv::Vec3f centre_pos{};  // charge centres, fractional
  korv::Vec3f centre_neg{};
  korv::Vec3f moment{};      // Cartesian, electron x angstrom
  float length = 0.0f;       // |moment|
  float distance = 0.0f;     // |centre_pos - centre_neg|, angstrom
  float polarisation = 0.0f; // microcoulomb per cm^2
};

}  // namespace tabulix
