// Flipping ratios of polarised-neutron single-crystal data, with magnetic
// form-factor models and extinction.
//
// With FN, FM the nuclear and magnetic structure factors, q^2 the magnetic
// interaction factor and X = Re FN Re FM + Im FN Im FM, the two intensities
// are proportional to |FN|^2 + q^2 |FM|^2 +- 2 P q^2 X (P the beam
// polarisation), so R = I+ / I- (Moon, Riste & Koehler, Phys. Rev. 181
// (1969) 920; Brown, International Tables C, 6.1.3).  Extinction takes one
// factor per intensity, y+ for Q+ = |FN|^2 + q^2 (|FM|^2 + 2X), y- for
// Q- = |FN|^2 + q^2 (|FM|^2 - 2X) and y0 for the polarisation-independent
// Q0 = q^2 (1 - q^2) |FM|^2.
#pragma once

#include "korv_arrays.h"
#include "refine_crystal_kernel.h"
#include "refine_extinction_mosaic.h"

namespace refine {

// Inputs of the extinction factors of one reflection.
struct Flipping_Extinction_Input {
  int Model = 0;      // 1 isotropic, 2 Gaussian and 3 Lorentzian mosaic (Becker & Coppens), 4 anisotropic
  float E[6] = {0, 0, 0, 0, 0, 0};
  bool E_Refined[2] = {false, false};  // E1, E2 (models 2 and 3)
  int Int_Kind = 0;   // |Int_Kind| >= 2: powder data, no extinction
  float Lambda = 0.0f;
  korv::Vec3f Hvec{};
  float Stl2 = 0.0f;
  float q2 = 0.0f;
  float P = 0.0f, A = 0.0f, B = 0.0f;  // the reflection's mosaic coefficients (models 2, 3)
  float FNr = 0, FNi = 0, FMr = 0, FMi = 0;
};
// y+, y-, y0, their derivatives with respect to E1..E6 and with respect
// to Re FM and Im FM (through Q, for every model): dYF = (dy+/dFMr, dy+/dFMi, dy-/dFMr,
// dy-/dFMi, dy0/dFMr, dy0/dFMi).
struct Flipping_Extinction_Output {
  float yp = 1, ym = 1, y0 = 1;
  float dYp[6] = {}, dYm[6] = {}, dY0[6] = {};
  float dYF[6] = {};
};
// All factors 1 for the reflection (0 0 0), powder data, a model outside
// 1..4, and a wavelength and angle where sin 2theta (or, model 4, Stl2)
// is 0.
void Flipping_Extinction(const Flipping_Extinction_Input& in, Flipping_Extinction_Output& out);

// The magnetic amplitude of a centric reflection solved from its observed
// ratio Ro (sigma sR): with FM = x FN real, R(x) = Ro is the quadratic
//   q^2 [c0 + y0 (1 - q^2)(Ro - 1)] x^2 + 2 q^2 (Ro b- - b+) x + c0 = 0,
//   c0 = Ro a- - a+,
// (a+-, b+- of the two beams as in the kernel).  M1, M2 = |x FN| / 0.269542
// of its roots (Bohr magnetons, FN scaled as GGI), M the one nearer to the
// calculated amplitude Calc (M2 only when strictly nearer) and sM its
// first-order sigma.  A negative discriminant takes its root at 0; a
// vanishing leading coefficient the linear root; no root gives Solved
// false and zeros.
struct Flipping_Amplitude {
  bool Solved = false;
  float M1 = 0, M2 = 0, M = 0, sM = 0;
};
void Flipping_Amplitude_From_Ratio(float Ro, float sR, float q2, float P_Plus, float P_Minus, float yp, float ym,
                                   float y0, float FN, float Calc, Flipping_Amplitude& out);

// What the flipping-ratio kernel reads beyond the job model: the beam
// polarisations, whether the nuclear structure factors come with the
// reflections (REFS columns 5 and 6), and the phase's occupancy
// normalisation V_occ.  Amplitude, when given, receives what the kernel
// stores in ALFI, BETI and Aux_Arr (below).
struct Flipping_Options {
  float P_Plus = 1.0f, P_Minus = 1.0f;
  bool Nuclear_From_File = false;
  float V_occ = 1.0f;
  Flipping_Amplitude* Amplitude = nullptr;
};

// The flipping ratio R of reflection Iref (kernel contract otherwise):
// nuclear scattering lengths of the atoms' species (|Atom_Species|); the
// magnetic structure factor of the MPOL atoms (Form_Factor_Gaussian_Sum)
// and the model atoms (Form_Factor_By_Model, at the scattering direction
// turned into each operator's local frame), times the reflection's
// magnetic scale factor (ICOD 1..6: phase slots 1..5 and 12; any other
// warns and takes 0); extinction by the phase's model with parameters at
// phase slots 13..18.  Stores GGI, CCI (D FN), ASFA, BSFA (D FM / 0.269542,
// Bohr magnetons), Mag_Int (D^2 |FM|^2), HALFL, HALFG, CORR (y+, y-, y0),
// FHASEN (phase of FM, when Fou is not 0); for a centric reflection of a
// pattern with |Fou| 6, the magnetic amplitude solved from the observed
// ratio FOBS (sigma SIGM) in ALFI, its sigma in BETI and the two roots in
// Aux_Arr(1..2, Iref, p); for any other reflection ALFI the modulus of the
// calculated amplitude, BETI and the roots 0.  D = Cen N_L / V_occ (0 when
// V_occ <= 0).  A zero denominator gives R = 1 and no derivatives.  With
// derivatives wanted adds those of R with respect to the scale factor, the
// extinction parameters and the form-factor values 19..64 of atoms with
// N_t > 3 (full multipliers).
void Struct_Factor_Form_Models(const Kernel_Call& c, float& R, const Flipping_Options& o);

}  // namespace refine
