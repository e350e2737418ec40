// korv_molecular_crystals, readers: molecule blocks ("MOLE", "MOLEX") of the
// keyword file, from lines in memory or from an open unit, and free atoms
// from an open unit.
//
// Molecule block.  Lines are taken left-adjusted and cut to 150 characters;
// after the head line a line whose first character is "!" is a comment and
// is passed over (blank lines are not), and in every line used the text from
// its first "!" on is dropped.  Keywords, the coordinate-type letter, the
// angle convention and the thermal description are read in either case.
//
//   MOLE[X]  N  name  type                  head line, exactly four words
//   xc yc zc  a1 a2 a3  conv  thermal       MOLEX only, exactly eight words
//   cxc cyc czc  ca1 ca2 ca3                MOLEX only, six codes
//   T11 T22 T33 T12 T13 T23                 when thermal(1:1) = "T"
//   codes of T (six)
//   L11 L22 L33 L12 L13 L23                 when thermal(2:2) = "L"
//   codes of L (six)
//   S11 S12 S13 S21 S22 S23 S31 S32 S33     when thermal(3:3) = "S"
//   codes of S (nine, same order)
//   label species c1 c2 c3 N1 N2 N3 Biso Occ [VARY]     N atom lines
//   cc1 cc2 cc3 [cBiso cOcc]                after an atom line ending in VARY
//
// Fields, as they are stored (a writer that writes these fields in this
// order reads back the same molecule):
//   head:      atom_count = N (N >= 1; refused when its atom arrays would not fit in memory), mol_name =
//              name (one word or a double-quoted phrase, 20 characters
//              kept), coord_type = first letter of type ("C", "F", "S", "Z").
//   position:  centre(1..3) = xc yc zc; angles(1..3) = a1 a2 a3 (degrees);
//              angle_type = "E" when conv begins with E or e, else "P";
//              thermal_type = thermal(1:3) upper-cased.
//   codes:     centre_mult(1..3), angles_mult(1..3).  A writer puts the
//              integer codes centre_code / angles_code here; they come back
//              in the _mult fields.
//   tensors:   tls_t, tls_t_mult; tls_l, tls_l_mult; tls_s(i, j) and
//              tls_s_mult(i, j) row by row.
//   atoms:     atom_label (20 characters kept), atom_species (4), coords,
//              connectivity = integer parts of N1 N2 N3, biso, occ.  Missing
//              numbers: coords 0, references 0, Biso 0.5, Occ 1.0.  Nine or
//              more numbers are refused.
//   atom codes: coords_mult(1..3), then biso_mult and occ_mult when five.
//   MOLEX also sets has_crystal and has_orientation_matrix, with
//   orientation_matrix from Get_Orientation_Matrix(angle_type, angles).
//   The integer _code fields, atom_extra, atom_extra_pair, extra_count and
//   extra_list_a/b are not carried by the block.
// For a faithful read-back a writer writes: MOLEX with the name in double
// quotes when it holds a blank; conv "E" or "P"; thermal_type as one word
// with its blanks written as "-" (read back as "-", which asks for no
// tensor, as a blank does); the T, L, S lines asked for, each followed by
// its codes line; every atom line with a species word and all eight numbers
// (N1 N2 N3 as integers), ending in VARY and followed by a five-code line
// when any of its codes is nonzero.  No text of the block may hold "!", and
// no atom label may begin with "!" or with the letters MOLE.
//
// References of atom i: each of N1, N2, N3 is 0 or lies in 1 <= N < i, and
// the nonzero ones are distinct; atom 3 needs N1 and N2, atoms from the
// fourth on all three.  A Z-matrix that breaks this is refused; any other
// molecule is read with has_connectivity false.  In a Z-matrix atom 2 with
// no references gets N1 = 1, and each torsion is moved once by -360 when
// above 180 and then once by +360 when below -180.
//
// A line that opens a block ("MOLE" in its first four characters) where a
// line of the block is wanted ends the block: the reader fails with
// "Error reading Molecule information! " (where an atom's codes line was
// wanted, with the refinement-codes message) and does not take that line.
//
// Both readers empty the molecule and clear the error pair first, report a
// failure through Molecule_Error_Flag / Molecule_Error_Message, and always
// return normally.  A failed read leaves the molecule as far as it got.
#pragma once

#include <string>

#include "korv_arrays.h"
#include "korv_atoms.h"
#include "korv_molecular_crystals_records.h"

namespace korv {

// Reads the next molecule block from the open text unit lun.  On return the
// unit stands after the last line taken (a following head line met inside
// the block is consumed: a unit cannot step back).
// Failures without a block: "Molecule not found in file! ", "Instruction:
// MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found in file! ".
void Read_Molecule_Unit(int lun, Molecule_Type& molecule);

// Reads the first molecule block found in lines(n_ini..n_end) (the search
// starts at n_ini itself; the range is clipped to the array).  On return
// n_ini holds the last line taken: after success the block's last line, so
// the caller goes on at n_ini + 1; when a following head line ends the block
// early, the line before it; when the lines ran out, n_end + 1.
// Failures without a block: "Not found Molecule", "Instruction: MOLE[X]
// N_Atoms Molecule_Name Coordinates_Type, not found! ".
void Read_Molecule_Lines(const Array1<std::string>& lines, int& n_ini, int n_end, Molecule_Type& molecule);

// Free atoms from the open text unit lun: lines before the count line are
// skipped; the count line begins with a word whose first four letters are
// ATOM (any case) and holds exactly one number; then one line per atom,
//   label symbol [x y z [Biso [Occ]]] [VARY]
// and after a line holding VARY a codes line (comment lines "!" before it
// skipped) of three (x, y, z) or five (x, y, z, Biso, Occ) codes.  Lines are
// taken as 80 characters.  Fewer than three numbers place the atom at the
// origin; missing Biso is 0, missing Occ 1.  Stored per atom: label (20
// characters kept), chem_symbol (first two of the symbol), x, biso, occ and
// with a codes line x_mult, biso_mult, occ_mult; other fields are left as
// they are.  natoms is the count of the count line (0 at the start); a
// count below 1 reads nothing more.  atoms(1..) is filled no further than
// its extent: with more atoms announced the reader stops there with
// "Free atoms: more atoms than room in the atom array ".
// Other failures: "Atoms Information not found in file! ", "Number of Free
// atoms not found in file! ", "Free atoms Information was incomplete ",
// "Error reading the refinement codes of free atoms " (no codes line) and
// the same with two trailing blanks (neither three nor five codes).
void Read_Free_Atoms(int lun, Array1<Atom_Type>& atoms, int& natoms);

}  // namespace korv
