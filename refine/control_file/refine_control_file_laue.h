// Control file: the block of a pattern of integrated intensities (Uni 10)
// in place of the instrument line: Laue data of a white beam or
// monochromatic data of several crystals, with the models of the incident
// spectrum, the absorption and the detector efficiency.
#pragma once

#include <string>
#include <vector>

namespace refine {

// Reads the block of pattern p: the set line, the intensity files (each
// must exist), the pattern's VARY and FIX lines, the spectrum, absorption
// and efficiency lines, then the keyword switches of VARY and FIX
// ("eff_", "flux_", "abs_", "multiphase").  Errors set code 100 (or
// FindFMT's own) and stop the reading.
void Read_Laue_Pattern_Block(int& p);

// Writes the block of pattern p as the reader reads it.
void Write_Laue_Pattern_Block(int p, std::vector<std::string>& out);

}  // namespace refine
