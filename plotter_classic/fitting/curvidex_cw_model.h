// The constant-wavelength peak fit of curvidex: a background broken line
// plus pseudo-Voigt peaks with axial-divergence asymmetry, Caglioti widths
// (G. Caglioti, A. Paoletti, F. P. Ricci, Nucl. Instr. 3 (1958) 223) and an
// optional K-alpha2 companion, over one parameter vector:
//   1 K-alpha2/K-alpha1 ratio, 2 S_L, 3 D_L, 4..7 U V W Z, 8 Eta0, 9 X,
//   9 + i background heights (i = 1..Nbac), then per peak j from
//   k = 10 + Nbac + 4 (j - 1): position, intensity, FWHM shift, eta shift.
// The least squares (Marquardt_Fit_V1) refines the entries of non-zero code.
#pragma once

#include <string>

#include "curvidex_fit_job.h"
#include "korv_arrays.h"
#include "korv_optimization_lsq.h"
#include "korv_peak_fitting.h"

namespace curvidex_classic {

using korv::Array1;
using korv::Array2;

inline constexpr int cw_max_peaks = 100;
inline constexpr int cw_max_background = 100;

// The job: the header keywords of a job file and the switches of the model.
struct CW_Peak_Fit_Model_Type {
  float Ang_init = 0.0f, Ang_fin = 0.0f;
  int Nbac = 0, Npeak = 0, Inte = 0, Inst = 0;
  int Jobt = 1;  // 1 doublet fit, 2 single-line fit, 3 doublet simulation, 4 single-line simulation
  int Cont = 0;
  float Lambda1 = 1.540560f, Lambda2 = 1.544390f, lambda_ratio = 1.544390f / 1.540560f;
  Array1<float> bkg_pos = Array1<float>(cw_max_background, 0.0f);
  std::string title, file_code;
  bool asymmetry_on = false, asymmetry_single = false;
};

// One engine's whole fit state: the job, the parameter vector with its codes
// and names, the least-squares conditions, and the model's work values.
// The model must see point 1 first in every pass: that call loads the
// parameters and the per-peak widths, mixings and intensities.
struct CW_Fit_Context {
  CW_Peak_Fit_Model_Type model;
  korv::LSQ_State_Vector_Type LSQ_state;
  korv::LSQ_Conditions_Type LSQ_conditions = fit_start_conditions();
  int npeaks = 0;
  // Work values of the last call at point 1.
  Array1<float> work = Array1<float>(korv::Max_Free_Parameters, 0.0f);      // the full vector
  Array1<float> derivatives = Array1<float>(korv::Max_Free_Parameters, 0.0f);  // over the full vector
  korv::CW_Peak_Tables tables;
};

// Parameter count 9 + Nbac + 4 npeaks.
int cw_parameter_count(int nbac, int npeaks);

// Names of the parameter vector ("Bragg_Pos_12", ...); the others blank.
void set_nampar(CW_Fit_Context& f, int nbac, int npeaks);

// Model value at x for the free values a (in ascending vector order); with
// der, the derivatives with respect to them.  Widths below the Caglioti
// floor 1e-4 take the floor in the width derivatives, and the width always
// follows Z through 1/cos(theta).
void sum_pv_peaks(CW_Fit_Context& f, int i, float x, float& ycalc, const Array1<float>& a, Array1<float>* der);

// Background plus peak j alone at x(1..n) for j = 1..npk, from the stored
// values (and the widths of the last call at point 1), within 12.5 widths.
void cwl_sub_profile(CW_Fit_Context& f, int n, const Array1<float>& x, int npk, Array2<float>& ysub);

// Background at x from the stored values.  Outside the background points the
// end segments extend; one point gives its height, none gives 0.
float backa_cwl(const CW_Fit_Context& f, float x);

}  // namespace curvidex_classic
