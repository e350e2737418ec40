// Installs the model routines (defaults, phase symmetry, codewords, cell
// constraints) in the control-file reader's hooks.
#pragma once

namespace refine {

// Control_File_Hooks.Reset_Model_Data, Set_Phase_Symmetry_Codes,
// Encode_Codewords and Apply_Cell_Constraints := the routines of the job
// model.  The cell constraints act on the phase's cell values of the pattern
// being read (slots 6..11) through the cell work area, with the Laue class
// the phase line gave.  The refinement program's reading writes the
// symmetry step's debug file; the editor and the converters clear
// symmetry_debug_file.
void Install_Model_Routines(bool symmetry_debug_file = true);

}  // namespace refine
