// Pelvar, the constant-wavelength peak fit of curvidex-2006: pseudo-Voigt
// peaks of Caglioti width and linear mixing with axial-divergence asymmetry
// and an optional K-alpha doublet on a background linear between the job's
// points, fitted to profile 1 by Levenberg-Marquardt with analytic
// derivatives.
#pragma once

#include <string>

#include "curvidex_fit_points.h"
#include "korv_arrays.h"
#include "korv_optimization_lsq_records.h"
#include "korv_peak_fitting.h"

namespace curvidex {

// The per-peak tables of the last evaluation (read after the fit too).
extern korv::CW_Peak_Tables CW_Tables;
// The lowest chi2 of the current fit (an iteration line is written each
// time it falls).
extern float CW_Best_Chi2;

// Fits profile 1 of the store with the job and the parameter vector built
// by CW_Build_Parameter_Vector.  status 0 when fitted, 1 when refused (too
// few background points or fit points: the message has been shown) or when
// the fit's arrays cannot be allocated ("Error allocating Space for Fitting
// Procedure!"; the listing head and a new resolution file's header stay).  Writes
// <stem>_pf.out, <stem>_pf.irf when create_irf, the new input file, the
// calculated profile and, with plot_individual_peaks and at most 15 peaks,
// one profile per peak appended to the store and pelvar_obscalc.xyy.
void Pelvar_Fit(int& status, const Continue_Question& ask = {}, bool show_box = true);

// The least-squares model (LM_Der's procedure).
void CW_Fit_Model(int m, int n, const korv::Array1<float>& x, korv::Array1<float>& fvec, korv::Array2<float>& fjac,
                  int& iflag);

// The model at fit point i (tables rebuilt at i = 1) from the full vector
// v; with want_derivatives the derivatives of all np entries go to
// Peak_Fit_State.derivatives.  Returns the value; peaks_out, when given,
// receives the peaks without background.
float CW_Point_Profile(int i, float x, const korv::Array1<float>& v, bool want_derivatives, float* peaks_out = nullptr);

// Sets the doublet, asymmetry switches and vector length of the job before
// a fit (also used by tests of the model).
void CW_Set_Up_Model();

}  // namespace curvidex
