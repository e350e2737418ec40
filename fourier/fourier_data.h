// fourier: the atom file (.atm), the reflection file (.fou) and the grid.
//
// Reflection file: lines of at least five numbers, the columns named by the
// form directive (default h k l Fo Fc phase).  A line with "!" or "#" in
// column 1 is a comment; up to three lines of fewer than five numbers are
// passed over as title and headers; the list ends at the end of the file, at
// a line 0 0 0, or at a line containing "Phase" that is the sixth or a later
// counted line (only the first phase block is read).
#pragma once

#include "fourier_job.h"

namespace fourier {

// Checks that cell, space group and synthesis type are given, reads the atom
// file and the reflection file, sets every atom's occupancy to its site
// occupancy factor, the sin(theta)/lambda limits and the grid.
void Read_Fourier_Data(Fourier_Job& job = Job);

// Grid along one axis for a cell length (angstrom) and the largest |index|
// of the equivalent reflections: 4 points per angstrom, more than 2 hmax,
// rounded up to a power of two (at least 8).
int Default_Grid(float length, int hmax);

// The smallest power of two not below n, and at least 8.
int Round_Up_Grid(int n);

}  // namespace fourier
