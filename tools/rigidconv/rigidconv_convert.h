// rigidconv's work: molecules placed in the frame of three points, their
// four coordinate forms, the reports and the rigid-body blocks of the
// refinement program's control file.
#pragma once

#include <string>
#include <vector>

#include "korv_crystal_metrics_records.h"
#include "korv_molecular_crystals_records.h"

namespace rigidconv {

inline constexpr int Max_Molecules = 10;

// One molecule read, with the frame points P1, P2, P3 (fractional).
struct Input_Molecule {
  korv::Molecule_Type molecule;
  korv::Vec3f P1{}, P2{}, P3{};
  bool frame_given = false;
};

// The four work forms of the current molecule and the code of the one whose
// conversion failed (0 none, 1 fractional, 2 spherical, 3 Cartesian, 4
// Z-matrix).
struct Molecule_Forms {
  korv::Molecule_Type fractional, spherical, cartesian, zmatrix;
  int Failed_Form = 0;
  // A bit (1 << code) for every form whose conversion failed: an earlier
  // failure than Failed_Form's also leaves its form empty, and out.
  unsigned failed_forms = 0;
};

// All conversions and the body of the output file (unit lun); messages of
// molecules without a frame, and errors, go to the screen unit.  False when
// a conversion of a molecule failed (its form is left out).
bool Convert_Molecules(int lun, std::vector<Input_Molecule>& molecules, const korv::Cell_Type& cell, bool cell_given,
                       int screen);

// The rigid-body blocks of one molecule: spherical, Cartesian and Z-matrix,
// each left out when its form is the failed one.
void Write_Rigid_Body_Blocks(int lun, const Molecule_Forms& forms);

// A screen line in list-directed form: a leading blank, the text, then a
// whole number in a field of 12 when one is given.
std::string free_form(const std::string& text);
std::string free_form(const std::string& text, int n);

}  // namespace rigidconv
