// Installs this subsystem's routines in the control-file reader's hooks.
#pragma once

namespace refine {

// Control_File_Hooks.Read_Instrument_Resolution := Read_Instrument_Resolution.
void Install_Resolution_Reader();

}  // namespace refine
