// layerfault viewer files: one explicit layer sequence of the LVS_CMD lines
// stacked into a crystal and written as a viewer command file (.lvs), a CIF
// (_flts.cif) and a VESTA file (_flts.vesta) that imports the CIF.
#pragma once

#include <string>

namespace layerfault {

// Writes the .lvs lines to unit (open for writing) and the CIF and VESTA
// files beside it.  False, with a message, when the sequence cannot be read
// or names a layer that is not in the model.
bool WRITE_VIEWER_FILES(int unit);

// The VESTA file of the stacked crystal, importing its CIF file.
bool Write_VESTA_File(const std::string& vesta_name, const std::string& cif_name);

}  // namespace layerfault
