// Cell constraints of a phase: the direct cell takes the form its Laue class
// requires and the six cell codewords, which belong to the reciprocal-metric
// coefficients A..F (1/d^2 = A h^2 + B k^2 + C l^2 + D k l + E h l + F h k),
// take the class's ties and zeros.  Laue class numbers 1..14: -1, 2/m, mmm,
// 4/m, 4/mmm, -3 R, -3m R, -3, -3m1, -31m, 6/m, 6/mmm, m-3, m-3m.
#pragma once

#include "korv_arrays.h"
#include "korv_crystal_metrics.h"
#include "refine_job_model.h"

namespace refine {

// The cell work area: the phase's direct cell for the pattern being read and
// the six coefficients A = G*11, B = G*22, C = G*33, D = 2 G*23, E = 2 G*13,
// F = 2 G*12.
struct Cell_Work_Area_Type {
  korv::Vec<float, 6> Cell{};  // a, b, c (angstrom), alpha, beta, gamma (degrees)
  korv::Vec<float, 6> Coef{};  // A..F
  korv::Cell_Type Working_Cell;
};
extern Cell_Work_Area_Type Cell_Work_Area;

// Constrains Cell_Work_Area.Cell and the cell codewords (phase slots 6..11 of
// the phase in the pattern) by the phase's Laue class.  With count (the
// running parameter count): A (and D for rhombohedral axes) asking for
// refinement without a number first takes count + 1 with multiplier 1, and
// nothing else follows.  Without count: the working cell (frame 'A') and the
// coefficients are rebuilt from the constrained cell, and the phase's cell
// record is set the first time its flag is clear.
void Apply_Cell_Constraints(int phase, int pattern, int* count = nullptr, Job_Model_Type& job = Job);

// The six betas of an isotropic B: beta_ij = (B / 4) g*_ij with g* the
// reciprocal metric of cell (Fischer & Tillmanns, Acta Cryst. C44 (1988)
// 775).  Codewords (c, 1, 1, 1, 1, 1) when |c| > 1e-5, else zeros.
void Set_Betas_From_Biso(const korv::Cell_Type& cell, float biso, float biso_code, korv::Vec<float, 6>& betas,
                         korv::Vec<float, 6>& codes);

}  // namespace refine
