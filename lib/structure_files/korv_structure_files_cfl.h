// korv_structure_files, control (.pcr) files: the structure of one phase,
// and the locators that list the phases of a control file or the data blocks
// of a CIF file.
//
// Lines of a control file that are read (a line is examined left-adjusted;
// a comment line begins with "!"):
//   "NPATT " in a data line          multi-pattern layout
//   "!Nph" line (multi-pattern)      the next line begins with the number of phases
//   job line (single-pattern)        the first data line from line 2 with more
//                                    than three numbers; its third is the number
//                                    of phases
//   "Data for PHASE"                 the next line that is not a comment is the
//                                    phase's name line, where the phase starts
//   "alpha" and "gamma" in a line    the next data line holds a b c alpha beta gamma
//   "<--Space"                       the text before it is the space-group symbol
//   "!Nat" line                      the next data line begins with the number of atoms
//   "!Atom" and "Typ" in a line      atom lines follow: label, type, x y z B occ
//                                    and integers, the 8th number 2 for an
//                                    anisotropic atom; each atom line has a line
//                                    of codes below it, an anisotropic atom then
//                                    a line of beta11 22 33 12 13 23 and its codes
// On cell and atom lines, text from a "#" beyond the first character is a comment.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "korv_arrays.h"
#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_structure_files_records.h"

namespace korv {

// Cell, space group and atoms of phase `phase` (default 1) of the control
// file held in lines(1..nlines).  Atoms: label, chem_symbol and
// scatt_symbol from the type word (FE+3 -> Fe), x, mult, Biso, occ as
// written (already occ x mult / M in this format), u_type "beta" and, for
// an anisotropic atom, th_type "aniso" with the six beta.  Clears the error
// pair.  Errors (atoms empty unless said): " No Phase information was found
// in this PCR file. Please, check it! ", " Locating Phases failed in this
// PCR. Please, check it!", " The phase <n> is not in the file",
// " => No cell parameters in this phase of the PCR file", " => Problems
// reading Cell Parameters on PCR file " (cell untouched), " => Problems
// reading Space group on PCR file " (no symbol, none given, or one that
// cannot be built), " => Problems reading the anisotropic parameters of atom
// <label>", " => Fewer atom lines than !Nat gives in the PCR file" (the
// atoms read are kept), a cell the cell routine refuses, and an atom count
// that is no positive integer (0, negative, beyond the range of int; the
// line named, cell and group kept).
void Read_PCR_Phases(const Array1<std::string>& lines, int nlines, Cell_Type& cell, Space_Group_Type& spg,
                     Atom_List_Type& atoms, std::optional<char> frame = std::nullopt,
                     std::optional<int> phase = std::nullopt);

// The phases of the control file of that name: names(k) its name line,
// ranges(1,k), ranges(2,k) its first line (the name line) and last line.
// Clears the error pair.  Errors: "No lines were readen for <file> !!", the
// two phase-count messages of Read_PCR_Phases (the count stays at the
// number of phases, the arrays hold what was found), and arrays too small
// for the phases (count at their capacity).
void Locate_PCR_Phases(std::string_view filename, int& nphases, Array1<std::string>& names, Array2<int>& ranges);

// Locate_CIF_Blocks or Locate_PCR_Phases by the file's extension (CIF or
// PCR, any case).  Errors: "No extension was found in the name of the
// file!", "Extension for this file not valid!".
void Locate_Phases_In_File(std::string_view filename, int& n, Array1<std::string>& names, Array2<int>& ranges);

}  // namespace korv
