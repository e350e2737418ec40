// korv_refinement_codes, distance, angle and torsion-angle restraints: the
// lists sized from the lines that will be read, and the DFIX, AFIX and TFIX
// line readers.
//
// A restraint line (keyword removed): the target value, an optional
// standard deviation, then groups of 2, 3 or 4 atom labels.  The first atom
// of a group is taken as listed; each further label may carry a symmetry
// code after its first "_" ("_2.565": operator 2, translation (0,1,0)).
#pragma once

#include <string_view>

#include "korv_atoms.h"
#include "korv_refinement_codes_records.h"
#include "korv_structure_files_lines.h"

namespace korv {

// Releases the three lists and sizes each for the restraints its lines in
// lines can hold (absent when none); the counts start at 0.
void Allocate_Restraints_From_Lines(const File_Lines_Type& lines);

// The same over several sets of lines (one per phase); element k of the
// three count arrays gets the number of DFIX, AFIX and TFIX lines of set k.
// The number of sets is distance_line_count.size() (at most sets.size()).
void Allocate_Restraints_From_Line_Sets(const Array1<File_Lines_Type>& sets, Array1<int>& distance_line_count,
                                        Array1<int>& angle_line_count, Array1<int>& torsion_line_count);

// Line readers.  A blank text, or a list that was never allocated, is
// passed over.  A failing line stores nothing and sets the error pair; a
// full list grows.  The standard deviation read must be positive.
void Read_Distance_Restraints(std::string_view text, const Atom_List_Type& atoms);
void Read_Angle_Restraints(std::string_view text, const Atom_List_Type& atoms);
void Read_Torsion_Restraints(std::string_view text, const Atom_List_Type& atoms);

}  // namespace korv
