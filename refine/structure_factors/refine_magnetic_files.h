// Files and listings of the magnetic kernels' results: the magnetic
// structure-factor file (.mstf) and the phase reflection file (.hkl) of the
// final output, and the crystallographic components of spherical moments.
#pragma once

#include <vector>

#include "korv_arrays.h"

namespace refine {

// For a phase with SAVE_MAG_STRF and pattern 1: code_phNN.mstf with every
// reflection of the phase in the first nref of the pattern's list, its
// magnetic structure factor M and interaction vector M_perp as components
// along the unit vectors of a, b, c (M as the kernel stored it for this
// pattern, times Sf_Mult).  A .mstf that cannot be created is named in a
// warning and skipped.  Then, for every call, the phase reflection file
// (code 10, unit 16): equivalent reflections at one position with equal F2
// merged, RF2 over the lines inside the range and outside the excluded
// regions, the propagation vectors.  A reflection file that cannot be
// opened stops the run through the stop box.
void Write_Magnetic_SF_File(int ipat, int nref, int iph);

// Real-part crystallographic components of the moments of a phase (per
// entry: 3 components, then their standard deviations), as
// Write_Moment_Fourier_Coeffs stored them.
struct Moment_Cryst_Entry {
  korv::Vec3f Moment{};
  korv::Vec3f Sigma{};
};
extern std::vector<std::vector<Moment_Cryst_Entry>> Moment_Cryst;  // index phase - 1

// Lists on the listing unit (7) the components along a, b, c of the real
// and imaginary Fourier parts of the spherical moments (Rm, Rphi, Rtheta;
// Im, Iphi, Itheta) of phase iph, with the cell of pattern ipat, and stores
// those of the moment-bearing atoms (N_t 1, or 3 for Jbt -1 and -10) with
// standard deviations propagated from those of Rm, Rphi and Rtheta.  The
// table of the phase is rebuilt at each call; it has no fixed bound.
void Write_Moment_Fourier_Coeffs(int ipat, int iph, int iat0);

}  // namespace refine
