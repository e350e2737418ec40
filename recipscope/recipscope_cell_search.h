// Cell determination from reciprocal points: every selected point and every
// difference of two selected points is a lattice vector; parallel vectors
// are merged into one mean vector per direction, triples of short mean
// vectors are tried as a reciprocal basis, and a triple is kept when it
// indexes every mean vector with near-integer indices.  Each kept cell is
// Niggli-reduced (Krivy & Gruber 1976) and turned into its conventional
// cell from its two-fold axes (Le Page 1982), ranked by the mean distance
// of the indices from integers (R), and the best becomes the job's cell.
// The search is listed on the console.
#pragma once

#include <string>

#include "korv_arrays.h"

namespace recipscope {

inline constexpr int max_cell_candidates = 50;

struct Cell_Candidate {
  float volume = 0.0f;                // angstrom^3
  korv::Vec<float, 6> cell{};         // a, b, c, alpha, beta, gamma
  korv::Vec3i triple{};               // the mean vectors of the basis
  korv::Mat3f index_matrix{};         // Cartesian reciprocal vector -> indices of the cell
  float rfactor = 0.0f;
  std::string cell_type;
};

// Filled from the front; entries beyond the accepted count are stale.
extern korv::Vec<Cell_Candidate, max_cell_candidates> Cell_Candidates;
extern int Num_Cell_Candidates;  // accepted by the last search

// ok is true when a cell was accepted and adopted: Job_Cells(1), every
// point's indices and, for electron-diffraction planes, their basis indices
// and zone axes.  Nothing of the job changes otherwise.
void Determine_Unit_Cell(bool& ok);

}  // namespace recipscope
