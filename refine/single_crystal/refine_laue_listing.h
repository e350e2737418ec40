// The final pass of a Laue phase: the listing of every observation with its
// wavelength and correction, the bad-reflection file, the profile file, the
// Fourier records, the merges and the correction file.
#pragma once

#include <vector>

namespace refine {

// One observation of the final R-factor pass in visiting order: a cluster
// member (member, Fo < 0) or the observation that closes the cluster
// before it; G = S CORR FF, M its magnetic part, Ic the cluster total.
struct Laue_Listing_Row {
  int g = 0;
  double fo = 0.0, G = 0.0, M = 0.0, dif_sig = 0.0, Ic = 0.0;
  bool counted = false, member = false;
};

// The listings and files of phase ph of Laue pattern p before its R-factor
// block: the profile file (Prf), the heading and one line per observation
// on unit 7, the bad-reflection file (unless Cry 4; code + "_bad_refl.hkl",
// written over by every phase and pattern),
// the Fourier records on unit 9 (Fou, Cry not 0, not flipping ratios), the
// merge of the Fourier file after the last phase (Fou 5) and the magnetic
// merge (MAG_MERGE).
void Write_Laue_Final_Listing(int p, int ph, const std::vector<Laue_Listing_Row>& rows);

// The correction file: the rows of the last intensity pass (those of its
// last phase) by increasing wavelength, in correction_file.inf, which every
// call writes over whichever phase and pattern it is for.
void Write_Laue_Correction_File(int p, int ph);

}  // namespace refine
