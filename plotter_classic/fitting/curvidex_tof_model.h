// The time-of-flight peak fit of curvidex: a background broken line plus
// peaks made of back-to-back exponentials convoluted with a pseudo-Voigt
// (J. D. Jorgensen et al., J. Appl. Cryst. 18 (1985) 321; R. B. Von Dreele
// et al., J. Appl. Cryst. 15 (1982) 581), over one parameter vector:
//   1 alpha0, 2 beta0, 3 Sig-2, 4 Sig-1, 5 Sig-0 (Gaussian variance
//   Sig-0 + Sig-1 d^2 + Sig-2 d^4), 6 eta0, 6 + k background heights
//   (k = 1..Nbac), then per peak j from b = Nbac + 7 + 6 (j - 1): position
//   (time of flight), intensity, variance shift, alpha shift, beta shift,
//   eta shift.
#pragma once

#include <string>

#include "curvidex_fit_job.h"
#include "korv_arrays.h"
#include "korv_optimization_lsq.h"
#include "korv_peak_fitting.h"

namespace curvidex_classic {

using korv::Array1;
using korv::Array2;

inline constexpr int tof_max_peaks = 81;
inline constexpr int tof_max_background = 60;

struct TOF_Peak_Fit_Model_Type {
  int Nbac = 0, Npeak = 0;
  int first_peak_index = 7;
  float Dtt1 = 1.0f;  // TOF = Dtt1 d
  float TOF_init = 0.0f, TOF_fin = 0.0f;
  Array1<float> bkg_pos = Array1<float>(tof_max_background, 0.0f);
  std::string title, file_code;
  float last_d = 0.0f;
};

// One engine's whole fit state; the model sees point 1 first in every pass.
struct TOF_Fit_Context {
  TOF_Peak_Fit_Model_Type model;
  korv::LSQ_State_Vector_Type LSQ_state;
  korv::LSQ_Conditions_Type LSQ_conditions = fit_start_conditions();
  int npeaks = 0;
  Array1<float> work = Array1<float>(korv::Max_Free_Parameters, 0.0f);
  Array1<float> derivatives = Array1<float>(korv::Max_Free_Parameters, 0.0f);
  Array1<float> intensity = Array1<float>(tof_max_peaks, 0.0f);
  korv::TOF_Peak_Tables tables;  // per-peak variance sigma^2 and its derivatives
};

// Parameter count 6 + Nbac + 6 npeaks.
int tof_parameter_count(int nbac, int npeaks);

// Names of the vector ("Shf__Beta_3", ...); the sixth of each peak blank.
void set_nampar(TOF_Fit_Context& f, int nbac, int npeaks);

// Model value at time of flight x for the free values a; with der, the
// derivatives with respect to them.  The Gaussian variance passed on is
// |shift + sigma^2|, and its derivatives carry the sign of that sum; the
// position derivative follows sigma^2 through d as well.
void sum_jorgensen_vondreele_peaks(TOF_Fit_Context& f, int i, float x, float& ycalc, const Array1<float>& a,
                                   Array1<float>* der);

// The Gaussian variant: five entries a peak (no eta shift), the variance
// shift + sigma^2 passed as it stands to the back-to-back exponentials
// convoluted with a Gaussian, every peak at every point.
void sum_jorgensen_peaks(TOF_Fit_Context& f, int i, float x, float& ycalc, const Array1<float>& a, Array1<float>* der);

// Background plus peak j alone at x(1..n), j = 1..npk, from the stored values.
void tof_sub_profile_jorgensen_vondreele(TOF_Fit_Context& f, int n, const Array1<float>& x, int npk,
                                         Array2<float>& ysub);

// Background at time of flight x from the stored values.
float backa_tof(const TOF_Fit_Context& f, float x);

// The points of pattern k in TOF_init..TOF_fin (fit_points), the first and
// last background positions set to the ends.
int tof_fit_points(const curvidex_params& p, int k, TOF_Fit_Context& f, Fit_Points& pts);

// The job over the points, as the constant-wavelength one: 0, or 1 when it
// has no usable result (too many peaks or background points, no points, no
// free parameter, chi2 below 1e-5).
int tof_least_squares(TOF_Fit_Context& f, Fit_Points& pts, int lun, const Fit_Services& s, float& chi2,
                      Array2<float>* ysub = nullptr, Array1<std::string>* progress = nullptr);

}  // namespace curvidex_classic
