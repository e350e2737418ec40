// korv_structure_files, CIF files: data-block locator and structure reader.
//
// The text of a block is split into CIF 1.1 tokens (Hall, Allen & Brown,
// Acta Cryst. A47 (1991) 655; IUCr CIF 1.1 syntax): blank-separated words,
// '...' and "..." strings (a quote closes only before a blank or the line
// end), ;-text fields (a line beginning with ";" opens and closes one), and
// "#" comments outside strings.  Data names match without regard to case.
#pragma once

#include <optional>
#include <string>

#include "korv_arrays.h"
#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_structure_files.h"

namespace korv {

// Data blocks of lines(1..nlines): a block starts at a line that, left-
// adjusted, begins with "data_" (exact case) and does not contain
// "data_global"; it runs to the line before the next one or to the last
// line.  names(k) is the text after "data_"; ranges(1,k), ranges(2,k) its
// first and last line.  Stops at the capacity of names/ranges and reports it.
void Locate_CIF_Blocks(const Array1<std::string>& lines, int nlines, int& nblocks, Array1<std::string>& names,
                       Array2<int>& ranges);

// As above, for the file of that name.  Error: "No lines were readen for
// <file> !!".
void Locate_CIF_Blocks(std::string_view filename, int& nblocks, Array1<std::string>& names, Array2<int>& ranges);

// Cell, space group and atoms of data block `block` (default 1, numbered as
// Locate_CIF_Blocks does).  The group is built from the Hermann-Mauguin
// symbol (a trailing origin/axes letter turned into a setting suffix), else
// the Hall symbol, else the symmetry-operator loop.  Occupancies become
// occ x mult / M, isotropic U becomes B = 8 pi^2 U, anisotropic U_ij become
// beta_ij.  Clears the error pair; errors: no such block, no cell, no atom
// loop, an atom with an unknown ("?" or ".") coordinate, no symmetry, a
// space group that cannot be built.
void Read_CIF_Structure(const Array1<std::string>& lines, int nlines, Cell_Type& cell, Space_Group_Type& spg,
                        Atom_List_Type& atoms, std::optional<char> frame = std::nullopt,
                        std::optional<int> block = std::nullopt);

}  // namespace korv
