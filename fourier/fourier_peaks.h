// fourier: peaks of the map and the peak file (.pks).
#pragma once

#include "fourier_job.h"

namespace fourier {

// The symmetry of the Patterson function of a crystal of group g: the
// rotations of g without their translations, the inversion and the
// lattice translations of g, that is the Laue class with the Bravais
// lattice (the Patterson symmetry International Tables Vol. A gives with
// each group: P n m a gives P m m m).
// False, with the message of the library, when the group cannot be built.
bool Patterson_Group(const korv::Space_Group_Type& g, korv::Space_Group_Type& p);

// Searches the job.peaks_asked highest peaks of the map (positions in
// [0, 1), the asymmetric unit of the group, each once: of the Patterson's
// group for a Patterson map), keeps them in job.peaks (5, n): x, y, z, the
// site occupancy factor, the density, and writes the peak file.  Fewer
// peaks than asked is no failure.
void Search_Fourier_Peaks(Fourier_Job& job = Job);

}  // namespace fourier
