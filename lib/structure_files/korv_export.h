// korv_export: grids and structures written for outside visualisation
// programs.
//
//   Write_VTK_Grid         VTK XML structured grid (.vts), points in Cartesian
//                          coordinates with one scalar array "density"
//   Write_PDB_File         Protein Data Bank text file (.pdb), every atom
//                          expanded by the space group into the unit cell
//   Write_Density_Grid     binary density grid (.pgrid or .ggrid), 32-bit or
//   Write_Density_Grid_dp  64-bit values
//
// Each routine takes the file name without extension (trailing blanks
// ignored), replaces the file, writes it whole and closes it.  Binary numbers
// are little-endian.  Grids run with the first index fastest.
//
// Module state: the error pair below.  Every routine clears it on entry and
// sets it when the file cannot be opened or written.  Process-global and
// unguarded: call the module from one thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "korv_arrays.h"
#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"

namespace korv {

// Error pair of the module (message of 132 characters, blank-padded).
extern bool Export_Error_Flag;
extern std::string Export_Error_Message;

// grid(i, j, k) at the fractional point (xmin + (i-1)(xmax-xmin)/na, ...),
// written to filename + ".vts".  The appended raw data are "_", the byte count
// and the points (3 x Float32 each, Cartesian, angstrom), the byte count and
// the values (Float32).  The byte counts are UInt32 (VTKFile version 0.1)
// when 12 na nb nc fits 32 bits, else UInt64 (version 1.0, header_type
// UInt64); count_bytes 4 or 8 forces one of the two forms.
void Write_VTK_Grid(const Array3<float>& grid, const Cell_Type& cell, float xmin, float xmax, float ymin, float ymax,
                    float zmin, float zmax, std::string_view filename, std::optional<int> count_bytes = std::nullopt);

// TITLE, CRYST1 (PDB columns: a b c 7-33, angles 34-54, group 56-66, the
// multiplicity of the general position 67-70), ORIGX1-3, SCALE1-3 (rows of
// Orth_Cr_cel) and one ATOM record per distinct image of each atom in the
// cell; images that differ by a lattice translation count once.
void Write_PDB_File(const Cell_Type& cell, const Space_Group_Type& spg, const Atom_List_Type& atoms,
                    std::string_view filename);

// filename + ".pgrid" (grid type "P"/"p") or ".ggrid" (any other type):
// 152-byte header (3 0 0 0; title in 79 characters and a line feed; 1 for
// .pgrid, else 0; 0 1 3; na nb nc; N; a b c alpha beta gamma as Float32)
// followed by the N values, Float32 (Write_Density_Grid) or Float64
// (Write_Density_Grid_dp).  A grid of more than 2^31 - 1 points, whose count
// the header cannot hold, is refused with the error pair set.
void Write_Density_Grid(const Array3<float>& grid, const Cell_Type& cell, std::string_view title,
                        std::string_view filename, std::string_view grid_type);
void Write_Density_Grid_dp(const Array3<double>& grid, const Cell_Type& cell, std::string_view title,
                           std::string_view filename, std::string_view grid_type);

}  // namespace korv
