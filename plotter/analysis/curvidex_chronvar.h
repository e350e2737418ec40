// Chronvar, the time-of-flight peak fit of curvidex-2006: back-to-back
// exponentials convoluted with a pseudo-Voigt (tof_jorgensen_vondreele) on
// a background linear between the job's points, fitted to profile 1 by
// Levenberg-Marquardt with analytic derivatives.
#pragma once

#include "curvidex_fit_points.h"
#include "korv_arrays.h"

namespace curvidex {

// The lowest chi2 of the current fit.
extern float TOF_Best_Chi2;

// Fits profile 1 with the job and the vector of TOF_Build_Parameter_Vector.
// status 0 when fitted, 1 when refused (alpha or beta not positive, too few
// background or fit points: the message has been shown).  Writes
// <stem>_pf.out and a new input file that never replaces an old one.
void Chronvar_Fit(int& status, const Continue_Question& ask = {}, bool show_box = true);

void TOF_Fit_Model(int m, int n, const korv::Array1<float>& x, korv::Array1<float>& fvec, korv::Array2<float>& fjac,
                   int& iflag);

// The model at fit point i (tables rebuilt at i = 1) from the full vector v,
// with or without the derivatives into Peak_Fit_State.derivatives.
float TOF_Point_Profile(int i, float x, const korv::Array1<float>& v, bool want_derivatives);
float TOF_Point_Value(int i, float x, const korv::Array1<float>& v);

// The vector length, free count and Lorentzian switch of the job before a fit.
void TOF_Set_Up_Model();

}  // namespace curvidex
