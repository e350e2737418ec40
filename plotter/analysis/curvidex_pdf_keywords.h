// The keyword file of the pair-distribution-function program: a structure
// (cell, space group, atoms) typed or imported, the parameters of the
// calculation, saved as a .klf file (dialog 184).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"

namespace curvidex {

// Kept for the run of the program.
struct PDF_Dialog_State_Type {
  std::string cell_text, group_text, atoms_text;  // as shown in fields 1709, 1373, 1687
  float rmin = 0, rmax = 0, rstep = 0, qmax = 0, qbroad = 0, qdamp = 0, sharp_linear = 0, sharp_quadratic = 0;
  int radiation = 0;  // 1 neutrons, 2 X-rays, 0 not yet chosen
  std::string output_name, import_name, job_type;
  korv::Cell_Type cell;
  korv::Space_Group_Type group;
  korv::Atom_List_Type atoms;
};
extern PDF_Dialog_State_Type PDF_Dialog_State;

// The non-blank lines of a text, ended by LF or CR LF; a last line without
// a line end is kept.
std::vector<std::string> Split_Text_Lines(std::string_view text);

// The state's structure as the three texts of the dialog: the cell (3F12.5,
// 3F10.4), the Hermann-Mauguin symbol, one "Atom" line per atom (label,
// symbol, x y z Biso Occ in F9.5) and for an anisotropic atom its line of
// six values (F12.6), lines ended by CR LF.
void Show_PDF_Structure_Texts(std::string& cell, std::string& group, std::string& atoms);

// The state's structure built from the three texts; false with the message
// when the cell is not six positive numbers, the group is not recognised,
// or no "Atom" line (in any case) gives an atom.
bool Read_PDF_Structure_Texts(std::string_view cell, std::string_view group, std::string_view atoms,
                              std::string& message);

// The keyword file of the state: PATTERN_1, its title (imported: the import
// name), PDF_RANGE, QMAX, DAMP, BROAD, JOBTYPE, PHASE_01, the structure
// block, DELTAS.  False with the message when it cannot be written, or
// when name is the imported structure file (refused, nothing written).
bool Write_PDF_KLF_File(const std::string& name, bool imported, std::string& message);

// Dialog 184.  file_name: the keyword file saved ("" after Cancel);
// run_request -1 when "Run Radialix" saved it, else 0.
void Create_PDF_KLF_Dialog(std::string& file_name, int& run_request);

}  // namespace curvidex
