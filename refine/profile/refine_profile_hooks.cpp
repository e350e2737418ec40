/*
 * Plugs the instrument-resolution reader into the control-file reader's hook table.
 */
#include "refine_profile_hooks.h"

#include "refine_control_file.h"
#include "refine_resolution.h"

namespace refine {

// Overwrites any earlier hook; repeated calls change nothing.
void Install_Resolution_Reader() { Control_File_Hooks.Read_Instrument_Resolution = Read_Instrument_Resolution; }

}  // namespace refine
