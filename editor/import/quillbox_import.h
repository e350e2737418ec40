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

// Job_Dialogs.Import_CIF and Import_SHELX := the importers above.
void Install_Importers();

}  // namespace quillbox
