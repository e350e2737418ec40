// Form factor of a "SASH" object atom: an expansion in symmetry-adapted
// spherical harmonics (real harmonics "ylmp" or cubic harmonics "klj") of
// the direction of the scattering vector, each term weighted by a spherical
// Bessel function of Q r.
#pragma once

#include <string>
#include <vector>

#include "korv_arrays.h"

namespace refine {

inline constexpr int Sash_Max_Terms = 12;
inline constexpr int Sash_Max_Order = 19;  // highest Bessel order held

// The SASH block of an atom line: its type, n terms of (l, m, p) ("ylmp") or
// (l, j) ("klj"), and the matrix M from the crystal's Cartesian frame to the
// object's local frame.  Values of the atom: 19 the radius r, 20 the scale,
// 21 .. 20 + n the coefficients of the terms.
struct Sash_Definition {
  std::string Type = "ylmp";
  int N = 0;
  korv::Array2<int> Terms = korv::Array2<int>(3, Sash_Max_Terms, 0);  // Terms(1..3, k)
  korv::Mat3f M = korv::Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
};
// Definitions by the atom's Spc number (Sash_Definitions[Spc - 1]); filled
// when the atom lines are read.
extern std::vector<Sash_Definition> Sash_Definitions;

// fr + i fi of atom a (species N < 0 of pattern p, phase ph) at the rotated
// reflection vector hp; dfr, dfi (64 each, dfr[0] for value 1) receive the
// derivatives with respect to values 19 .. 20 + n when derivatives are
// wanted and the value is refined.
void Eval_Sym_Adapted_Harmonics(int p, int ph, int N, int a, float s2, const float* hp, float& fr, float& fi,
                                float* dfr = nullptr, float* dfi = nullptr);

}  // namespace refine
