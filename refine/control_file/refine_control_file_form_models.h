// Control file: the form-factor model lines of a magnetic atom in layout B
// (N_t 4, 5, and -5 when reading).  The atom's Typ names the model:
//   MULT  multipole expansion   groups of 7, 7, 7, 7, 4 values; Slater powers; frame
//   DIPO  p orbital             7, 7 values; n and radial model; frame
//   QUAD  d orbital             7, 4 values; n and radial model; frame
//   HXAP  f orbital             7, 7, 1 values; n and radial model; frame
//   DISP  sp hybrid             7, 3 values; np, ns and radial model; frame
//   SASH  symmetry-adapted object: 7, 7 values, then its SASH record
//   other generic parameters:   7, 7 values
// Group g fills slots 12 + 7g .. 18 + 7g; a shorter value line leaves zeros.
// The five model types get a record of Job.Form_Models each, numbered over
// all phases in file order.
#pragma once

#include <string_view>

#include "refine_control_file_body_internal.h"

namespace refine::pcr {

// Number of value groups the reader takes for a type: 5 for "MULT", 3 for
// "HXAP", 2 otherwise (the type compared exactly, upper case).
int Form_Model_Groups(std::string_view typ);

// True for the five types that carry a model record.
bool Form_Model_Type(std::string_view typ);

// Reads the model lines after the atom's code line (not the anisotropic
// pair); false when reading stops.
bool Read_Form_Model_Lines(Refine_Atom_Type& a);

// Writes them for atom a: the radial integers and frame of its record
// (its Spc; a number without a record writes zeros and the frame (0, 0, 1));
// sash counts the SASH records written before (counted up for a SASH atom).
void Write_Form_Model_Lines(Lines& out, const Refine_Atom_Type& a, int& sash);

// Model records and SASH records of the atoms before atom i (over all
// phases), as the reader numbers them.
int Form_Model_Records_Before(int i);
int Sash_Records_Before(int i);

}  // namespace refine::pcr
