// korv_refinement_codes, refinement instructions of one molecule: fix, vary
// and equal lines over its atoms (coordinates, B, occupancy), its centre and
// its orientation angles.
//
// The grammar is that of crystal atoms (korv_refinement_codes_atoms.h):
// option words xyz, occ, biso, all, cent, orie, ther (bani is refused: a
// molecule atom has no tensor), code names X_ Y_ Z_ B_ Occ_ for atoms and
// Xc_ Yc_ Zc_ Theta_ Phi_ Chi_ for the molecule (the label after them names
// any atom of the molecule).  The site symmetry ties coordinates only when
// the molecule's coordinates are fractional (coord_type "F").
#pragma once

#include <string_view>

#include "korv_crystallographic_symmetry.h"
#include "korv_molecular_crystals.h"
#include "korv_refinement_codes_records.h"
#include "korv_structure_files_lines.h"

namespace korv {

// Reads lines first..last; an error of a fix or vary line ends the reading,
// after an error of an equal line it goes on and the first error stays.
void Read_Molecule_Instructions(const File_Lines_Type& lines, int first, int last, Molecule_Type& molecule,
                                const Space_Group_Type& group);

void Read_Molecule_Piece(int option, std::string_view key, std::string_view piece, Molecule_Type& molecule,
                         const Space_Group_Type& group);

// Fixes or codes what option (1..8) or, with option 0, code-name number nb
// selects of atom `atom` or of the molecule.
void Set_Molecule_Codes(int option, std::string_view key, int atom, int nb, float low, float high, float step,
                        int condition, Molecule_Type& molecule, const Space_Group_Type& group);

// An EQUAL line of the molecule's parameters (the keyword removed).
void Read_Molecule_Equal(std::string_view text, Molecule_Type& molecule);

}  // namespace korv
