// fourier: peaks of the map and the peak file (.pks).
#pragma once

#include "fourier_job.h"

namespace fourier {

// Searches the job.peaks_asked highest peaks of the map (positions in
// [0, 1), the asymmetric unit of the group, each once), keeps them in
// job.peaks (5, n): x, y, z, the site occupancy factor, the density, and
// writes the peak file.  Fewer peaks than asked is no failure.
void Search_Fourier_Peaks(Fourier_Job& job = Job);

}  // namespace fourier
