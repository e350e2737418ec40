// korv_refinement_codes, refinement instructions of a molecular crystal:
// fix, vary and equal lines over its free atoms and the atoms, centres and
// orientations of its molecules.
//
// The word after fix or vary selects the target of the line: MOLn molecule
// n, MOL (or MOL followed by no single number) every molecule, any other
// word the free atoms.  The pieces then follow the grammar of crystal atoms;
// atoms are handed on by their global number (free atoms 1..n_free, then the
// atoms of molecule 1, 2, ...).  In equal lines a label holding MOLn names
// molecule n for the centre and orientation code names (MOL alone: molecule
// 1 as father, every molecule as tied parameter).
#pragma once

#include <string_view>

#include "korv_molecular_crystals.h"
#include "korv_refinement_codes_records.h"
#include "korv_structure_files_lines.h"

namespace korv {

void Read_MolCrys_Instructions(const File_Lines_Type& lines, int first, int last, Molecular_Crystal_Type& crystal);

// selector: -1 free atoms, 0 every molecule, n molecule n.
void Read_MolCrys_Piece(int option, std::string_view key, std::string_view piece, Molecular_Crystal_Type& crystal,
                        int selector);

void Set_MolCrys_Codes(int option, std::string_view key, int atom, int nb, float low, float high, float step,
                       int condition, Molecular_Crystal_Type& crystal, int selector);

void Read_MolCrys_Equal(std::string_view text, Molecular_Crystal_Type& crystal);

}  // namespace korv
