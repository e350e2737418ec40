// layerfault intensity chain: layer form factors, the stacking matrix of a
// reciprocal-space point, the sequence solvers and the intensity of a
// statistically faulted or explicitly stacked crystal.
//
// The average wave s(i) scattered by a crystal that starts with layer i obeys
// s = f + T s for an infinitely thick crystal and s = sum over m < N of
// (1 - m/N) T^m f for N layers; the intensity per layer is
// 2 sum g_i Re(conj(f_i) s_i) - sum g_i |f_i|^2 (Treacy, Newsam and Deem,
// Proc. R. Soc. Lond. A 433 (1991) 499, eqs. 14-20).
#pragma once

#include "layerfault_engine_state.h"

namespace layerfault {

// Form factor of every layer i = 1..n_layers at 1/d^2 = s2 and l into f(1..);
// needs ATOM_HK_PHASES for the same h, k.
void LAYER_FORM_FACTORS(korv::Array1<cplx>& f, double s2, double l);

// hk_phase(a, t) = h x + k y (positions already multiplied by two_pi).
void ATOM_HK_PHASES(int h, int k);

// h,k part of the stacking matrix: pair_xy_phase, stack_matrix_hk and, when
// uniform_uncertainty, row_attenuation.
void HK_MATRIX(int h, int k);

// stack_matrix = T(h, k, l); needs HK_MATRIX(h, k).
void SET_STACK_MATRIX(int h, int k, double l);

// Solves (T - I) x = s in place (s the right-hand side on entry); destroys
// stack_matrix.  False, with its message, on a singular system.
bool GET_S(const korv::Array1<cplx>& f, korv::Array1<cplx>& s, int h, int k, double l);

// s = sum over m = 0..N-1 of (1 - m/N) T^m f, N = l_cnt, by binary powering
// of T (needs count_bits of N + 1).  False on a singular system.
bool GET_S2(const korv::Array1<cplx>& f, korv::Array1<cplx>& s, int h, int k, double l);

// Intensity of recursive stacking at (h, k, l) from the layer form factors f.
double INTENS(const korv::Array1<cplx>& f, int h, int k, double l, bool& ok);

// Intensity of the explicit sequence layer_seq(1..nint(l_cnt)), |A|^2 / l_cnt;
// the amplitude A stays in sequence_wave.  False when the sequence is empty or
// longer than MAX_SEQUENCE.
double INTEN2(const korv::Array1<cplx>& f, int h, int k, double l, bool& ok);

// Complete point calculation, with the X-ray polarization factor (1 + cos^2 2θ)/2.
double PNTINT(int h, int k, double l, bool& ok);

}  // namespace layerfault
