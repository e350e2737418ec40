// The structure importers: a new job of one pattern and one phase from a
// SHELX instruction or result file, a CIF, or a keyword structure file.
// Each reads its whole file and checks it (a cell, a space group that can be
// built, atoms within the job's limit) before the model is reset; a refusal
// is shown in a box and leaves the job as it was.
#pragma once

#include <string>

namespace quillbox {

// SHELX: code.ins, else code.res (code: the path without its extension).
bool Import_SHELX_File(const std::string& path);
// CIF: the first data block of the file.
bool Import_CIF_File(const std::string& path);
// Keyword structure file: title, cell, spgr and atom lines.
bool Import_Keyword_File(const std::string& path);

// The model := an empty job of one pattern and one phase (the model's
// reset values; the phase contributes to the pattern; the single-pattern
// layout) with atom_slots atom slots.
void Reset_To_One_Phase_Job(int atom_slots = 1);

// Job_Dialogs' importers := the importers above, its simple-calculation
// template := Simple_Calculation_Dialog, its resolution file template :=
// IRF_Template_Dialog.
void Install_Importers();

}  // namespace quillbox
