/*
 * Turns a file, or lines already in memory, into cell, space group and atoms by handing one line
 * array to one of four readers. Outputs and the error state are reset first, then lines are loaded
 * if needed, and the chosen reader's errors are left for the caller to check.
 */
#include "korv_structure_files_dispatch.h"

#include <string>

#include "korv_string_utilities.h"
#include "korv_structure_files_cfl.h"
#include "korv_structure_files_cif.h"
#include "korv_structure_files_klf.h"
#include "korv_structure_files_lines.h"
#include "korv_structure_files_shelx.h"
#include "korv_text.h"

namespace korv {

void Read_Structure_File(std::string_view filename, Cell_Type& cell, Space_Group_Type& spg, Atom_List_Type& atoms,
                         std::optional<std::string_view> mode, std::optional<int> phase, Job_Info_Type* job,
                         File_Lines_Type* flines, std::optional<char> frame) {
  if (job) *job = Job_Info_Type{};
  atoms = Atom_List_Type{};
  spg = Space_Group_Type{};
  Init_Err_Structure_Files();

  // Work lines: the caller's, else the file's (handed back when asked for).
  File_Lines_Type loaded;
  // Stays valid when flines is empty: the load below fills that same object.
  const File_Lines_Type* work = flines;
  // substr clamps to the word's length, so "CIFX" gives "cif" and a shorter word is kept whole.
  const std::string word = l_case(mode ? std::string(mode->substr(0, 3)) : std::string());
  const bool shelx = word == "shx";
  if (!flines || flines->nlines < 1) {
    // Loaded into the local first, so a failed load leaves the caller's lines untouched.
    Load_File_Lines(filename, loaded);
    if (StructFiles_Error_Flag) return;
    if (flines) {
      *flines = std::move(loaded);
    } else {
      work = &loaded;
    }
  }

  const int n = work->nlines;
  if (word == "cif") {
    Read_CIF_Structure(work->line, n, cell, spg, atoms, frame, phase);
  } else if (word == "pcr") {
    Read_PCR_Phases(work->line, n, cell, spg, atoms, frame, phase);
  } else if (shelx) {
    // phase is not passed on here, so it has no effect in this mode.
    Read_Shelx_File(work->line, n, cell, spg, atoms, frame.value_or('A'));
  } else {
    Read_KLF_Structure(work->line, n, cell, spg, atoms, frame, phase, job);
  }
}

}  // namespace korv
