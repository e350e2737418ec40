// korv_structure_files, molecular part: keyword-file (.klf) writers of
// molecular crystals.  The header block and the free-atom table are those of
// Write_KLF; each molecule follows as a "MOLEX" block that
// Read_Molecule_Lines (korv_molecular_crystals_readers.h) reads back with
// the same fields:
//
//   <empty line>
//   MOLEX  N  name  C                       name in double quotes when it
//                                           holds a blank ("?" when blank)
//   !    Xc ... TypeAngles TypeThermal
//   xc yc zc  a1 a2 a3   conv   thermal     6 x F11.5; "E" or "P";
//                                           thermal_type without trailing
//                                           blanks, other blanks written as
//                                           "-" (all blank: "-")
//   centre_mult, angles_mult   ! Refinemencodes
//   T line and its codes line               when thermal_type(1:1) = "T"
//   L line and its codes line               when thermal_type(2:2) = "L"
//   S line and its codes line (row by row)  when thermal_type(3:3) = "S"
//   !Atom   Type ...                        column titles by coord_type
//   label(20)  species(4)  c1 c2 c3  N1 N2 N3  Biso  Occ  [VARY]
//   codes of c1 c2 c3 Biso Occ              after a line ending in VARY,
//                                           written when any code is nonzero
//
// Coordinates, Biso and Occ are F12.5, N1..N3 I4.  Refinement codes (the
// real _mult fields) and tensor elements are written in the shortest decimal
// form that reads back as the same single-precision value (integral codes
// as integers, I10-like), right-justified in fields of 10 (codes) and 11
// (tensors).  A number that does not fit its field widens it, with one
// blank before it, so that nothing is lost and numbers never run together.
//
// The writers write to a unit the caller has opened for formatted text,
// leave the error pair alone and return the first non-zero iostat of their
// writes (0 when all went well).  What a block cannot carry: names beyond
// the 20 characters that the reader keeps, texts holding "!" or '"', blank
// labels or species, and the integer _code and extra fields.
#pragma once

#include <optional>
#include <string_view>

#include "korv_io_units.h"
#include "korv_molecular_crystals.h"

namespace korv {

// Header block (TITLE when a title is given, cell, space group) of the
// crystal's cell and space group, then Write_KLF_Molecules.
int Write_KLF_Molecular_Crystal(int lun, const Molecular_Crystal_Type& molcrys,
                                std::optional<std::string_view> title = std::nullopt);

// The free-atom table (nothing when there is no free atom), then one MOLEX
// block per molecule.
int Write_KLF_Molecules(const Molecular_Crystal_Type& molcrys, int lun = io::stdout_unit);

// The free-atom table only ("!  No atoms ..." when there is no free atom).
int Write_KLF_Atom_Table(const Molecular_Crystal_Type& molcrys, int lun = io::stdout_unit);

}  // namespace korv
