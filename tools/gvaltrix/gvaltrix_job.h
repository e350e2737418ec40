// gvaltrix's job: a structure and the instructions of valtrix, kept in one
// keyword file <code>.klf, with its writer and reader.  The number fields
// of the dialog are kept as the texts typed.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_kept_lines.h"

namespace gvaltrix {

inline constexpr int Max_Atom_Rows = 10000;
inline constexpr int Max_Parameter_Rows = 15;

struct Valtrix_Job {
  std::string code;        // file name without folder and extension
  std::string path_code;   // the same with its folder
  std::string working_directory;
  std::string title, space_group;
  bool operator_mode = false;  // the group was built from Symm lines
  std::string cell, tolerance, distance_limits, restraint_limits, percolation_energy, map_line, restraints_file;
  int distances = 0, restraints = 0, soft_bvs = 0, percolation = 0;
  int map_kind = 0;      // 0 none chosen, 1 bond-valence map, 2 energy landscape, 3 no map
  int ascii_output = 0;  // 0 none chosen, 1 none, 2 x,y,z,energy, 3 Fourier-map grid
  std::vector<std::string> atoms, bv_params, lvs_cmds;
  // Lines of the file the front end has no field for (anisotropic lines,
  // other instructions, the user's comments), each after the number of Atom
  // lines before it.
  std::vector<std::pair<int, std::string>> other_lines;
  int extra_atom_lines = 0;  // Atom lines of the last file read beyond its atoms
  korv::Cell_Type cell_record;
  korv::Space_Group_Type group;
  korv::Atom_List_Type atom_list;
  bool error = false;  // a check of the dialog failed
};
extern Valtrix_Job Job;

// File/New: the defaults; the map kind, the ASCII output choice and the
// structure last read stay.
void Reset_Job(Valtrix_Job& job = Job);

// The lines of <code>.klf for the job alone.
std::vector<std::string> Instruction_File_Lines(const Valtrix_Job& job = Job);

// The lines saved: those of the job, the lines without a field and the
// user's comments among them.
std::vector<std::string> Saved_File_Lines(const Valtrix_Job& job = Job);

// Writes <code>.klf (in the current directory) whole or not at all; false
// with the reason (naming the file) when it cannot, the old file then left
// as it was.  The job's file lines become those written.
bool Save_Instruction_File(std::string& why, Valtrix_Job& job = Job);

// Reads <code>.klf: the structure through the library's reader, then the
// front end's keywords.  False with the message to show when the structure
// cannot be read or has no atoms; the other items stay.
bool Read_Instruction_File(std::string& why, Valtrix_Job& job = Job);

// "abc.klf" -> path-and-code "abc", code "abc"; "dir/x.y.klf" -> "dir/x.y",
// "x.y": the stem before the last "." of the file part (dots of folders
// never count).
void Split_Job_Name(const std::string& name, std::string& path_code, std::string& code);

// Charges of the atoms from the oxidation states of the element table: one
// state per species (chemical symbol), chosen so that the sum of occ x
// charge over the atoms is zero (occ is the reader's occupancy x m/M).
// Choices with the states earliest in the lists are tried first.  True with
// the charges set; false with every charge 0 and the message naming the
// species left without a charge when no choice is neutral.
bool Assign_Neutral_Charges(korv::Atom_List_Type& atoms, std::string& why);

// The job of a CIF: <cif code>_klf.klf written with the structure as read
// (no charges are made up), DISTANCE and DMAX 3.2 0.0, and the code set to
// it.  False with the message when the CIF cannot be read or holds no atoms.
bool Import_CIF_Structure(const std::string& cif_name, std::string& why, Valtrix_Job& job = Job);

}  // namespace gvaltrix
