// supercell: the commensurate superlattice search and the incommensurate
// propagation-vector search.
#pragma once

#include <array>
#include <vector>

#include "supercell_input.h"

namespace supercell {

// Reciprocal cell: lengths, the cross terms 2b*c*cos(alpha*), 2c*a*cos(beta*),
// 2a*b*cos(gamma*) and the sines of the reciprocal angles.
struct Reciprocal {
  double as = 0, bs = 0, cs = 0;
  double cross_bc = 0, cross_ca = 0, cross_ab = 0;
  double sin_as = 0, sin_bs = 0, sin_gs = 0;
};
Reciprocal recip(const std::array<double, 6>& cell);
// 2theta in degrees of 1/d s (Bragg's law; 180 beyond 2/lambda).
double two_theta(double lambda, double s);
// 1/d of (h, k, l).
double qval(const Reciprocal& r, int h, int k, int l);

struct Reflection {
  int h = 0, k = 0, l = 0;
  double s = 0.0;
};

inline constexpr int max_reflections = 50000;
// The cells the table of a commensurate search ranks at most (some 90 MB).
inline constexpr size_t max_table_rows = 1000000;
// The parent reflections an incommensurate search makes at most: with
// their satellites' distances some 28 bytes each, 10^8 take near 3 GB.
inline constexpr int max_parents = 100000000;

// One of each Friedel pair of the cell (never 000) with 1/d <= smax, in the
// half space of ind (1 triclinic, 2 monoclinic k >= 0, 3 orthorhombic all
// >= 0); |h| <= floor(smax a) + 1 and likewise k, l.  Ends at 50000
// reflections: cut is then set.
void genh(const std::array<double, 6>& cell, int ind, double smax, std::vector<Reflection>& out, bool& cut);

// A random basic cell of the crystal system within cell_min .. cell_max
// when ntrials > 1 (draws of lib/foundations' uniform source).
void cell_setup(Input& in);

// The searches; false when the program must end (message shown, Enter awaited).
bool superlattice(Input& in, Channels& io);
bool propscan(Input& in, Channels& io);

}  // namespace supercell
