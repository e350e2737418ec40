// fourier: the result sections of the listing (.fout).
#pragma once

#include <optional>

#include "fourier_job.h"

namespace fourier {

// Name of a synthesis type, 15 characters ("Fourier Fo     ", ...).
std::string Synthesis_Name(int type);

// Title cut for the section headings: the first 72 characters and "..."
// when the title is longer than 72 characters.
std::string Short_Title(std::string_view title);

// Files, cell, space group, FFT, atoms, peaks, atoms in the cell, the
// structure-factor list and the distances, as the job asks.
void Write_Fourier_Listing(int unit, Fourier_Job& job = Job);

// The synthesis type, grid, reflections used, index ranges, F000, scale and
// the map statistics (unit 6 when none is given).
void Write_FFT_Information(std::optional<int> unit = std::nullopt, const Fourier_Job& job = Job);

// "Number of Peaks = ", the column titles and one line per peak.
void Write_Peaks_List(std::optional<int> unit = std::nullopt, const Fourier_Job& job = Job);

}  // namespace fourier
