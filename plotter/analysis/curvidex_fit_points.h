// What the two peak-fitting engines share: the fit points of the working
// pattern, the linear background between the job's points, the least-squares
// loop with its continuation question, the calculated profile and the plot
// layout of a fitted pattern.
#pragma once

#include <functional>
#include <string>

#include "curvidex_profile_store.h"
#include "korv_arrays.h"
#include "korv_optimization_lsq_levenberg.h"

namespace curvidex {

// The points with x_init < x < x_fin and a positive variance, in pattern
// order: abscissa, observed, sigma, weight 1/variance, calculated value, the
// background under it and the index of the pattern point.
struct Fit_Points_Type {
  int m = 0;
  korv::Array1<float> x, y, sigma, w, ycalc, background;
  korv::Array1<int> index;
};
extern Fit_Points_Type Fit_Points;

// Fills Fit_Points from the pattern; false when it holds no point (the
// arrays keep their last size and are reused).  Memory that runs out
// throws std::bad_alloc with m 0 and every array whole.
bool Select_Fit_Points(const Diffraction_Pattern& pattern, float x_init, float x_fin);

// The background at x between points of Background_Point_Table (values
// v(first + j)): the value and the weight w of the upper point j + 1.
struct Background_Interval {
  int j = 1;
  float w = 0.0f;
  float value = 0.0f;
};
Background_Interval Interpolate_Fit_Background(float x, const korv::Array1<float>& v, int first);

// Whether to go on after a fit that did not converge (the question box
// "Convergence not reached!. Do you want continue?" by default).
using Continue_Question = std::function<bool()>;
bool Ask_Continue_Fit();

// LM_Der, repeated while not converged, chi2 still changing by more than the
// tolerance and the question answered yes.
void Run_Peak_Fit(const korv::LM_Der_Function& model, float& chi2, std::string& info, const Continue_Question& ask);

// The model at fit point i with abscissa x from the whole vector v; with
// want_derivatives the derivatives of every entry go to
// Peak_Fit_State.derivatives.  Point 1 rebuilds the per-peak tables.
using Point_Model = float (*)(int i, float x, const korv::Array1<float>& v, bool want_derivatives);

// The free entries of Peak_Fit_State (non-zero codes among 1..n_params, in
// order); sets the conditions' free count.
void Index_Free_Parameters();

// LM_Der's procedure over the fit points for a point model: iflag 1 the
// weighted residuals (and an iteration line each time chi2 falls below
// best_chi2), iflag 2 the Jacobian; the conditions count both.
void Evaluate_Peak_Model(Point_Model model, float& best_chi2, int m, int n, const korv::Array1<float>& x,
                         korv::Array1<float>& fvec, korv::Array2<float>& fjac, int iflag);

// A fit starts: not converged, correlations above 70 percent listed,
// tolerance 1e-5; the counters and the lowest chi2 are kept.
void Start_Peak_Fit();

// The listing <stem>_pf.out replaced; 0 when it cannot be opened.
int Open_Fit_Listing(const std::string& name);

// At least two background points: the first and last moved to the range
// ends; false with the message shown otherwise.
bool Fit_Background_Ready();

// The calculated values of the fitted vector at the fit points (and the
// per-peak tables of the model left for them).
void Final_Fit_Values(Point_Model model);

// The least-squares report of the fit into the listing, which is closed (a
// box when it could not be written; an older listing then stays).
void Close_Fit_Listing(int lun, float chi2);

// The fitted vector back into the job: background values (entries
// background_first + j), y_init and y_fin, fit_shown, and per used peak (from
// entry first_peak in groups of per_peak, 4 CW or 6 TOF) position,
// intensity, width and the shifts.
void Write_Back_Fit_Peaks(int background_first, int first_peak, int per_peak);

// The plot state and reflection list of profile 1 from the fitted positions.
void Show_Fit_Peaks(int first_peak, int per_peak, int peaks, bool show_background);

// ycalc of the pattern: the fitted value at the fit points, the observed
// value elsewhere (the difference is zero outside the range).
void Fill_Calculated_Profile(Diffraction_Pattern& pattern);

// The layout of the main plot after a fit (the window draws from it).
struct Fit_Plot_Layout_Type {
  float profiles_ymin = 0.0f, difference_offset = 0.0f, difference_band = 0.0f;
  int tick_rows = 0;
  float tick_low = 0.0f, tick_high = 0.0f;
  float plot_ymin = 0.0f, plot_ymax = 0.0f;
  bool show_ycalc = false, show_difference = false, show_reflections = false, show_background = false;
};
extern Fit_Plot_Layout_Type Fit_Plot_Layout;

// The layout from the fit points, the store's profile-file state, and the
// reflection list of the profile: the positions with codes 1 and labels
// "Peak #" and the number in I4.
void Set_Fit_Plot_State(Profile_Info_Type& profile, const korv::Array1<float>& positions, int count,
                        bool show_background);

}  // namespace curvidex
