// korv_reflections_utilities, reflection-condition search: which of the
// standard integral, zonal and serial reflection conditions (International
// Tables A, 2.2.13) a group obeys, found by probing reflections with indices
// in -6..6 against hkl_absenti.  A condition holds when every probe that
// violates it is absent; implied conditions are reported as well.
//
// The report is a list of numbered lines taken from a table of 58 texts of
// 80 characters (1-6 centred lattices, 7-39 glide planes, 40-58 screw axes),
// filled once per process.  Module state; nothing here is reentrant.
#pragma once

#include <optional>
#include <string>

#include "korv_arrays.h"
#include "korv_crystallographic_symmetry.h"

namespace korv {

// Number of texts of the condition table and their length.
inline constexpr int Num_Ref_Conditions = 58;
inline constexpr int Ref_Condition_Length = 80;

// Longest report: 10 integral, 37 zonal and 23 serial lines.
inline constexpr int Max_Extinction_Lines = 70;

// Text n (1..58) of the condition table (80 characters); blank before
// init_ref_cond or for n outside 1..58.
std::string ref_condition_text(int n);

// Fills the 58 texts of the condition table.
void init_ref_cond();

// Each block routine probes its conditions and, when iunit is given, writes
// four header lines (blank, title, dashes, blank), one line per condition that
// holds ("     #" n(i2) ": " and the 80-character text) and a closing line when
// none holds.  Without iunit nothing is written.  They print what the table
// holds, so the table must be filled first (the two search routines see to it).
void integral_conditions(const Space_Group_Type& SpG, std::optional<int> iunit = std::nullopt);
void glide_planes_conditions(const Space_Group_Type& SpG, std::optional<int> iunit = std::nullopt);
void screw_axis_conditions(const Space_Group_Type& SpG, std::optional<int> iunit = std::nullopt);

// Fills the table when needed, then writes the integral, zonal and serial
// blocks, in that order, to iunit.
void search_extinctions_iunit(const Space_Group_Type& SpG, int iunit);

// The same report as text lines: filevar(1..nlines), each cut or padded to
// its element's length; every element is blanked first.  The lines are
// collected in memory (no file is written).  When filevar holds fewer lines
// than the report, or no unit number is free, sets the error pair of the
// module (Refl_Error_Flag / Refl_Error_Message), and nlines is the number of
// lines stored; it never clears the pair (init_err_refl does).
void search_extinctions_file(const Space_Group_Type& SpG, int& nlines, Array1<std::string>& filevar);

}  // namespace korv
