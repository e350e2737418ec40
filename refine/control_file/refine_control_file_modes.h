// Control file: symmetry-mode blocks of a phase of type Jbt +-6 after its
// atom lines: polarisation vectors (V_MODES), magnetic basis vectors
// (M_MODES, Jbt -6), occupational functions (O_MODES), and the amplitudes
// (A_MODES with the mode selection, MA_MODES, OA_MODES).
#pragma once

#include <string>
#include <vector>

namespace refine {

// Mode selection of n displacive amplitudes from the entries of an A_MODES
// line (first entry F): all zero as F = -3; |F| < 3 the entries as given;
// F = n every mode 1; F = -n every mode 0; F = -3 every mode -1; F >= 3
// every mode -1, then the F entries after the first name modes (k gives 1,
// -k gives 0; names may follow past entry n); F <= -4 every mode -1.
std::vector<int> Mode_Selection_From_Entries(int n, const std::vector<int>& entries);

// The A_MODES line that reads back as the selection of n amplitudes.
std::string A_Modes_Line(int n, const std::vector<int>& selection);

// Reads the mode blocks of phase k (after its atom lines).
void Read_Symmetry_Modes(int k);

}  // namespace refine
