// korv_structure_files, molecular part: molecular crystals (cell, space group,
// free atoms and molecules) read from structure files.  It lives in
// lib/molecules (library korv_molecules), above the structure-file module and
// beside the molecular-crystal module, so that korv_structure_files itself
// does not depend on the molecules; korv_structure_files.h does not include
// this header.  Errors go to the structure-file module's error pair.
//
// Molecule blocks ("MOLE", "MOLEX") are read by Read_Molecule_Lines; their
// format is described in korv_molecular_crystals_readers.h.  After a block
// an optional line
//   XYZ_FRAME  x1 y1 z1  x2 y2 z2  x3 y3 z3
// (fractional coordinates of P1, P2, P3) places the molecule: its centre at
// P3 and its orientation that of the frame with origin P3, z from P3 towards
// P1 and P2 in the xz plane on the side of positive x.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "korv_arrays.h"
#include "korv_molecular_crystals.h"
#include "korv_structure_files.h"

namespace korv {

// The molecules of phase nphase (default 1) of lines(1..nlines) into
// molcrys.molecules(1..molcrys.molecule_count); the cell is read for the
// XYZ_FRAME lines, nothing else of molcrys is changed.
//
// Phases are the blocks that PHASE_ lines start (a block runs from its
// PHASE_ line to the next one, included, or to the last line); without
// PHASE_ lines phase 1 is the whole file.  A molecule is one head line
// (first word, left-adjusted, beginning with MOLE in any case) of the phase.
// A phase without head lines leaves the molecules as they were.  Otherwise
// the list is replaced: one element per head line, read in file order; each
// block may be followed by one XYZ_FRAME line before the next head line.
// A malformed XYZ_FRAME line (fewer than nine numbers) is passed over.
//
// Does not clear the error pair; sets it on failure and returns, the
// molecules read before the failing one kept and counted in molecule_count:
//  - the molecule reader's message (Molecule_Error_Message) for a block it
//    refuses;
//  - " The phase number <p> is not in the file";
//  - " The XYZ_FRAME points of the molecule <name> define no frame" for
//    coincident or collinear points (the molecule is not counted).
// Frame angles are stored in the molecule's own convention (angle_type "E"
// or "P"), so that its orientation matrix is the frame's.
void Read_KLF_Molecular_Crystal(const Array1<std::string>& lines, int nlines, Molecular_Crystal_Type& molcrys,
                                std::optional<int> nphase = std::nullopt);

// Cell, space group, free atoms and (from keyword files) molecules of the
// file `filename`.  mode, phase, job, flines and frame as for
// Read_Structure_File: its first three characters pick the CIF ("cif"),
// control-file ("pcr"), SHELX ("shx", "ins", "res") or keyword-file reader
// (anything else, or none); only keyword files carry molecules.
//
// molcrys is reset first (Init_Molecular_Crystal).  Clears the error pair;
// on failure of the structure reader the molecules are not read and no free
// atom is stored; on failure of a molecule the free atoms are not stored and
// the molecules read before it are kept.  On success free_atoms holds the
// atoms read and, when the cell lengths are positive, every molecule is
// marked as placed in the crystal (has_crystal).
void Read_Molecular_Crystal_File(std::string_view filename, Molecular_Crystal_Type& molcrys,
                                 std::optional<std::string_view> mode = std::nullopt,
                                 std::optional<int> phase = std::nullopt, Job_Info_Type* job = nullptr,
                                 File_Lines_Type* flines = nullptr, std::optional<char> frame = std::nullopt);

}  // namespace korv
