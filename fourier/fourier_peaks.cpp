/*
 * Finds the highest peaks of the map in job.rho, gives each one its site occupancy factor beside
 * its density, and has Write_Peaks_List write the table to the peak file. The map, grid, cell and
 * space group must already be in the job. Failures set job.error and leave a message; when only
 * the file fails, the peaks stay in the job.
 */
#include "fourier_peaks.h"

#include <algorithm>

#include "fourier_listing.h"
#include "korv_io_units.h"
#include "korv_maps_calculations.h"
#include "korv_messages.h"

namespace fourier {

void Search_Fourier_Peaks(Fourier_Job& job) {
  job.error = false;
  job.peaks = korv::Array2<float>();
  job.peaks_found = 0;
  if (job.peaks_asked < 1) {
    korv::Error_Message(job.peaks_asked == 0 ? "Number of peaks to found is zero"
                                             : "Number of peaks to found must be positive",
                        Unit_Listing);
    job.error = true;
    return;
  }
  // No map has more peaks than grid points: the table is sized by the smaller
  // (SCAN 99999999 asked for 2 GB).
  const long long points = static_cast<long long>(job.grid(1)) * job.grid(2) * job.grid(3);
  // The 1 keeps a column in the table for an empty grid. On 16 x 16 x 16 points a request for
  // 99999999 becomes 4096.
  int n = static_cast<int>(std::min<long long>(job.peaks_asked, std::max(1LL, points)));
  job.peaks = korv::Array2<float>(5, n, 0.0f);
  korv::Search_Density_Peaks(job.rho, job.spg, job.cell, n, job.peaks);
  job.peaks_found = n;
  job.peaks_asked = n;
  for (int i = 1; i <= n; ++i) {
    // The search leaves the density in row 4, so it moves to row 5 before the occupancy factor
    // overwrites it.
    job.peaks(5, i) = job.peaks(4, i);
    korv::Vec3f x{{job.peaks(1, i), job.peaks(2, i), job.peaks(3, i)}};
    job.peaks(4, i) = korv::get_occ_site(x, job.spg);
  }
  korv::io::OpenSpec how{korv::io::FileStatus::Replace, korv::io::FileAction::Write};
  if (korv::io::open_unit(Unit_Peaks, job.peak_file, how) != 0) {
    korv::Error_Message("Opening the Peaks Information File: " + job.peak_file);
    job.error = true;
    return;
  }
  Write_Peaks_List(Unit_Peaks, job);
  if (korv::io::close_unit(Unit_Peaks) != korv::io::io_ok) {
    // The older file stays; the console and the listing say so.
    const std::string why = "Writing the Peaks Information File: " + job.peak_file;
    korv::Error_Message(why);
    korv::Error_Message(why, Unit_Listing);
    job.error = true;
  }
}

}  // namespace fourier
