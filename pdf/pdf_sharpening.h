// Pairs whose peaks are sharpened (atoms that move together): for each
// phase, by its MODEL_SHARPF mode, the pairs of a super-cell atom made by
// the identity and an asymmetric-unit atom that a distance restraint names
// (mode 1), that lie at their distance within the asymmetric unit (mode 2)
// or all pairs (mode 3).
#pragma once

#include <string>
#include <vector>

#include "pdf_codes.h"

namespace pdf {

// The distances between the asymmetric-unit atoms of a phase, each pair
// once, the lower-numbered atom first (count n(n - 1)/2).
void Calc_Asym_Distances(const PDF_Job_Type& job, int phase, std::vector<float>& dist, std::vector<int>& atom1,
                         std::vector<int>& atom2);

// Fills job.Phase_Structure(p).Sharp_Table of every phase from its own mode; a
// phase in mode 4 (or 0) sharpens nothing.  With report, the sharpened
// pairs go to <code>_dist_sharp.out; false (message set) when it cannot be
// written.
bool Set_Sharpening_Table(PDF_Job_Type& job, const PDF_Codes_Type& codes, const std::string& code, bool report,
                          std::string& message);

}  // namespace pdf
