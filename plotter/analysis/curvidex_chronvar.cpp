/*
 * Fits a sum of time-of-flight peaks on a linear background to pattern 1. All model code reads one
 * 1-based vector: six globals, then the background values, then six entries per peak. Chronvar_Fit
 * prepares the job, lets TOF_Set_Up_Model size the shared tables, and hands TOF_Fit_Model to the
 * least-squares run, which reaches TOF_Point_Profile for the single points. Afterwards it reports
 * the results and copies them back into the job.
 */
#include "curvidex_chronvar.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "curvidex_peak_records.h"
#include "curvidex_peak_reports.h"
#include "curvidex_pik_file.h"
#include "korv_io_units.h"
#include "korv_messages.h"
#include "korv_peak_fitting.h"
#include "korv_text.h"
#include "korv_tof_profiles.h"

namespace curvidex {

float TOF_Best_Chi2 = 1.0e30f;

namespace {

// Per-peak instrumental variance and its derivatives.
korv::TOF_Peak_Tables Tables;

// With 3 background points the globals fill entries 1 to 6, the background 7 to 9, and the first
// peak starts at 10.
int first_peak_entry() { return 7 + Peak_Fit_Job.background_count; }

}  // namespace

void TOF_Set_Up_Model() {
  korv::LSQ_State_Vector_Type& s = Peak_Fit_State;
  const int peaks = Used_Peak_Count();
  // For 3 background points and 2 peaks: 3 + 12 + 6 = 21 entries.
  s.n_params = Peak_Fit_Job.background_count + 6 * peaks + 6;
  korv::Size_TOF_Peak_Tables(Tables, peaks, 6);
  // Marquardt slopes: the centre alone for the position, the variance sum
  // as it stands for its shift and the Sig terms.
  Tables.full_slopes = false;
  Index_Free_Parameters();
  // The Lorentzian part is on when the mixing or any of its shifts is
  // non-zero or refined.
  bool lorentz = std::fabs(s.values(6)) > 1.0e-5f || s.codes(6) == 1;
  const int first = first_peak_entry();
  for (int k = 1; k <= peaks; ++k) {
    // Last of the peak's six entries, its mixing shift: with 3 background points 15 for peak 1, 21
    // for peak 2.
    const int e = first + 6 * (k - 1) + 5;
    lorentz = lorentz || std::fabs(s.values(e)) > 1.0e-5f || s.codes(e) == 1;
  }
  korv::TOF_Lorentzian_Active = lorentz;
}

float TOF_Point_Profile(int i, float x, const korv::Array1<float>& v, bool want_derivatives) {
  const int first = first_peak_entry();
  // The tables depend on v but are rebuilt only at point 1, so each new v must be evaluated from i
  // = 1 or the later points use stale tables.
  if (i == 1) korv::TOF_Build_Peak_Tables(v, first, Peak_Fit_Job.d_to_tof, Tables);
  korv::Array1<float>& d = Peak_Fit_State.derivatives;
  if (want_derivatives)
    for (int e = 1; e <= Peak_Fit_State.n_params; ++e) d(e) = 0.0f;
  const Background_Interval b = Interpolate_Fit_Background(x, v, 6);
  if (i >= 1 && i <= Fit_Points.m) Fit_Points.background(i) = b.value;
  const float y = b.value + korv::TOF_Add_Peaks(x, v, first, Tables, want_derivatives ? &d : nullptr);
  if (want_derivatives) {
    // The background is linear between two neighbouring points, so its slopes are the weights: w =
    // 0.25 adds 0.75 to the left point and 0.25 to the right.
    d(6 + b.j) += 1.0f - b.w;
    d(7 + b.j) += b.w;
  }
  return y;
}

float TOF_Point_Value(int i, float x, const korv::Array1<float>& v) { return TOF_Point_Profile(i, x, v, false); }

void TOF_Fit_Model(int m, int n, const korv::Array1<float>& x, korv::Array1<float>& fvec, korv::Array2<float>& fjac,
                   int& iflag) {
  Evaluate_Peak_Model(TOF_Point_Profile, TOF_Best_Chi2, m, n, x, fvec, fjac, iflag);
}

void Chronvar_Fit(int& status, const Continue_Question& ask, bool show_box) {
  status = 0;
  float chi2 = 0.0f;
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  Start_Peak_Fit();
  // Written as a negated comparison so that NaN is refused too. Both refusals come before the
  // listing is opened, so they leave no _pf.out behind.
  if (!(Peak_Fit_State.values(1) > 0.0f) || !(Peak_Fit_State.values(2) > 0.0f)) {
    korv::Error_Message("The TOF peak fit needs positive alpha and beta!");
    status = 1;
    return;
  }
  if (!Fit_Background_Ready()) {
    status = 1;
    return;
  }
  Diffraction_Pattern& work = Profile_Store.pattern(1);
  const int peaks = Used_Peak_Count();
  const int lun = Open_Fit_Listing(Output_Stem(Profile_Store.profile(1).file_name) + "_pf.out");
  TOF_Set_Up_Model();
  TOF_Listing_Head(lun, work.title, peaks);
  std::string info;
  try {
    Select_Fit_Points(work, j.x_init, j.x_fin);
    Run_Peak_Fit(TOF_Fit_Model, chi2, info, ask);
  } catch (const std::bad_alloc&) {
    if (lun > 0) korv::io::close_unit(lun);
    korv::Error_Message("Error allocating Space for TOF Fitting Procedure!");
    status = 1;
    return;
  }
  Final_Fit_Values(TOF_Point_Profile);
  Fit_Final_Messages(lun, chi2, info, true, show_box);
  TOF_Final_Report();
  Close_Fit_Listing(lun, chi2);
  j.fit_done = true;
  Fill_Calculated_Profile(work);
  Show_Fit_Peaks(first_peak_entry(), 6, peaks, Fit_Plot_Layout.show_background);
  for (int g = 0; g < 6; ++g) j.globals[g] = Peak_Fit_State.values(1 + g);
  Write_Back_Fit_Peaks(6, first_peak_entry(), 6);
  // A failed .pik file only shows a message: status stays 0 and the fit remains marked as done.
  if (Write_PIK_File_TOF(chi2, Profile_Store.profile(1).file_name, work.title).empty())
    korv::Error_Message("Unable to write the .pik file of the fit");
}

}  // namespace curvidex
