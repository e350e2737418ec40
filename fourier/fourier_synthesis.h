// fourier: the density on a grid over the cell.
//
// Calculate_Fourier_Map sums
//   rho(x) = scale/V [F000 + sum_h F(h) exp(-2 pi i h.x)]
// over every symmetry equivalent of the selected reflections and its Friedel
// mate, by one three-dimensional FFT.  An equivalent of (h, F) under the
// operator (R, t) is (hR, F exp(-2 pi i h.t)); the Patterson coefficients
// |F|^2 are the same for all equivalents (International Tables for
// Crystallography Vol. B, sections 1.3 and 2.5).
//
// Read_MEM_Density takes a density computed by a maximum-entropy program
// from a text file, and completes the cell by symmetry when the file covers
// only a fraction of it.
#pragma once

#include "fourier_job.h"

namespace fourier {

// The coefficient (Ac, Bc) of each reflection, by synthesis type, into
// free2/free3 of its record.
void Fourier_Coefficients(Fourier_Job& job = Job);

void Calculate_Fourier_Map(Fourier_Job& job = Job);

// Reads the density file job.mem_file.  Layout: line 1 text; line 2 (3i4)
// the points along the file's axes; lines 3-5 per file axis the lower and
// upper fractional limits (2f6) and, after two columns, the axis row
// (3f6: which of a, b, c the file axis runs along); line 6 text; then the
// values, eight fields of ten columns a line, file axis 1 fastest.  A
// damaged file is an error naming its line.
void Read_MEM_Density(Fourier_Job& job = Job);

// Releases the map and the peaks.
void Free_Fourier_Map(Fourier_Job& job = Job);

}  // namespace fourier
