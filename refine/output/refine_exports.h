// Exports to other programs written at the end of a run: inputs of the
// Fourier program and of SHELX, built from the job model as the run left it.
//
// The final output reaches them through Output_Hooks.Neighbour by call text
// ("Write_Fourier_Template 2"); Run_Export dispatches a call text to the
// export of that name and reports whether one is built.
#pragma once

#include <string_view>

#include "refine_job_model.h"

namespace refine {

// Chemical occupancy of atom j (1-based) of phase 1 for the Fourier
// template: Occ G / m with m the site multiplicity and G the general one,
// divided by that of the first site (atoms 1 and 2 together when they share
// a position).  A first site of zero occupancy leaves the values
// unnormalised.
float Fourier_Chemical_Occupancy(int j, const Job_Model_Type& job = Job);

// Control file (.inp) of the Fourier program for pattern n: title, cell,
// atoms of phase 1, space group, synthesis, the reflection file the final
// output writes for the pattern and its columns, distances, map file, peak
// search.  A file that cannot be opened is a warning; the run goes on.
void Write_Fourier_Template(int n);

// SHELX instruction file (.ins) of phase 1 for pattern n: TITL, CELL, ZERR,
// LATT, SYMM, SFAC, UNIT, the atoms and HKLF naming the reflection file.
void Write_SHELX_Ins(int n);

// Runs the export named by the first word of call with the numbers that
// follow; false when no export of that name is built.
bool Run_Export(std::string_view call);

}  // namespace refine
