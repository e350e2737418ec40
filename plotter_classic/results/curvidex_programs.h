// Outside programs started from the menus: the fixed indexing and supercell
// programs on a chosen input file, the twelve user programs of the settings
// with their follow-ups, and a picked executable, script or command file.
// Every start is an argument list in the data folder; a program is found as
// curvidex_runs.h says.
#pragma once

#include <string>
#include <vector>

#include "curvidex_params.h"
#include "curvidex_runs.h"
#include "curvidex_settings.h"

namespace curvidex_classic {

// Commands 923 to 926: DICVOL06, TREOR90 and ITO on a chosen input file
// (ITO's copied to ito_inp.dat beside it), the supercell program alone.
void calcul_dicvol(curvidex_params& p, Plot_Settings_Type& s, const Run_Io& io);
void calcul_treor(curvidex_params& p, Plot_Settings_Type& s, const Run_Io& io);
void calcul_ito(curvidex_params& p, Plot_Settings_Type& s, const Run_Io& io);
void calcul_supercell(curvidex_params& p, Plot_Settings_Type& s, const Run_Io& io);

// The seven McMaille reflection files in the data folder: false (and the
// box naming the first missing one) when one is missing.
bool test_mcmaille_files(curvidex_params& p, const Run_Io& io);
// One of them (its full name): false and the box naming it when missing;
// the read_ok flag says which.
bool mcmaille_hkl_exist(curvidex_params& p, const std::string& file, const Run_Io& io);

// Commands 930 to 941: user program k (1..12).  A refinement program (its
// comment begins "pravelin") is waited for and its profile plotted; EXPO's
// configuration file is kept as .bak before it is given the data folder.
void run_progr(curvidex_params& p, Plot_Settings_Type& s, int k, const Run_Io& io);

// Commands 942, 1002, 1003: a picked program ("exe"), script ("bat") or
// command file of this program ("cmd", run by a second curvidex).
void select_exe_file_to_run(curvidex_params& p, const std::string& kind, const Run_Io& io);

}  // namespace curvidex_classic
