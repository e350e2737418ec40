// layerfault integration of the intensity along l: the 16-point
// Gauss-Legendre rule with the layer form factors interpolated between three
// exact samples, its adaptive bisection, and the period of the pattern along l.
#pragma once

#include "layerfault_engine_state.h"

namespace layerfault {

// Neville's interpolation (Press et al., Numerical Recipes, section 3.1) of
// the complex ya(1..n) given at xa(1..n), at x: value y, last correction dy.
// ok cleared (with its line) on two equal abscissae.
void POLINT(const double* xa, const cplx* ya, int n, double x, cplx& y, cplx& dy, bool& ok);

// Form factors of layers 1..n_layers at the 16 l values l_target into
// f(layer, t): exact (LAYER_FORM_FACTORS) at the n samples l_sample, which
// coincide with the targets sample_at(1..n), interpolated at the others.
void APPR_F(korv::Array2<cplx>& f, int h, int k, const double* l_sample, const double* l_target, int n,
            const int* sample_at, bool& ok);

// 16-point Gauss-Legendre integral of the intensity of row (h, k) over
// [l0, l1]; needs ATOM_HK_PHASES and HK_MATRIX for the row.
double GLQ16(int h, int k, double l0, double l1, bool& ok);

// Adaptive integral over [l0, l1]: panels are halved until the two halves
// agree with the whole within max(5e-4, 5e-4 |sum|).  ok false, result 0, on
// a failed GLQ16 and when more than AGLQ16_MAX_PANELS panels wait.
inline constexpr int AGLQ16_MAX_PANELS = 66;
double AGLQ16(int h, int k, double l0, double l1, bool& ok);

// AGLQ16 with room for max_panels (1..AGLQ16_MAX_PANELS) waiting panels.
double AGLQ16_limited(int h, int k, double l0, double l1, bool& ok, int max_panels);

// The integrator signature shared by GLQ16 and AGLQ16.
using Integrator = double (*)(int h, int k, double l0, double l1, bool& ok);

// Period of the pattern along l: when the heights (sums of Rz) of the
// shortest closed stacking paths (up to four layers) are whole multiples of
// one common height c, sets l_periodic and returns 1/c; otherwise clears it
// and returns 0.  A path of height 0 clears ok, with its lines.
double L_STEP(bool& ok);

// Set by L_STEP.
extern bool l_periodic;

}  // namespace layerfault
