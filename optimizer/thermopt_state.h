// thermopt_state: the structure under optimisation, its file names and the
// viewer command file (.lvs) of a configuration.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "korv_arrays.h"
#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_structure_files_lines.h"

namespace thermopt {

extern std::string Opt_Code;             // 256 (or the code's length): the keyword file's name without extension
extern std::string Opt_Viewer_Commands;  // 256: the commands of the LVS_CMD line
extern std::string Opt_CIF_Title;        // 80
extern korv::Cell_Type Opt_Cell;
extern korv::Space_Group_Type Opt_SpaceGroup;
extern korv::Atom_List_Type Opt_Atoms;
extern korv::Atom_List_Type Opt_Result_Atoms;
extern korv::File_Lines_Type Opt_Lines;
extern korv::File_Lines_Type Opt_Restraint_Lines;

// Why the first file of the run that could not be written was not ("" while
// every one was): the run then ends with status 1.
extern std::string Opt_Write_Failure;
void Note_Write_Failure(const std::string& reason);

// Most command pieces of a viewer text, and the length of one.
inline constexpr int lvs_max_pieces = 10;
inline constexpr int lvs_piece_length = 30;

// The pieces of a viewer-command text: each ";" ends one, the rest after the
// last is the final one; each cut at 30 characters, at most max_pieces kept.
std::vector<std::string> Split_Viewer_Commands(std::string_view text, int max_pieces);

// The viewer file for the configuration state (values of the refinable
// parameters, in their order) and its cost (not written).  text is the file
// name ending in ".lvs", two blanks and the commands separated by ";"; only
// the first 10 pieces are written.  The atoms are a copy of Opt_Atoms with
// state applied: Opt_Atoms and the parameter values are left as they were.
// A file that cannot be written keeps its older contents and is noted
// (Note_Write_Failure).
void Write_LVS(const std::string& text, const korv::Array1<float>& state, float cost);

}  // namespace thermopt
