#include "curvidex_chronvar.h"

#include <algorithm>
#include <cmath>

#include "curvidex_peak_records.h"
#include "curvidex_peak_reports.h"
#include "curvidex_pik_file.h"
#include "korv_messages.h"
#include "korv_text.h"
#include "korv_tof_profiles.h"

namespace curvidex {

float TOF_Best_Chi2 = 1.0e30f;

namespace {

constexpr float Fwhm_Per_Sigma = 2.35482f;  // sqrt(8 ln 2)

// Per-peak instrumental variance and its factors d^4, d^2, 1.
struct TOF_Tables {
  int peaks = 0;
  korv::Array1<float> s, d4, d2, one;
};
TOF_Tables Tables;

int first_peak_entry() { return 7 + Peak_Fit_Job.background_count; }

void build_tables(const korv::Array1<float>& v) {
  const float dtt = Peak_Fit_Job.d_to_tof;
  const int first = first_peak_entry();
  for (int k = 1; k <= Tables.peaks; ++k) {
    const float d = v(first + 6 * (k - 1)) / dtt;
    const float d2 = d * d;
    Tables.s(k) = (v(3) * d2 + v(4)) * d2 + v(5);
    if (Tables.s(k) > 1.0e-4f) {
      Tables.d4(k) = d2 * d2;
      Tables.d2(k) = d2;
      Tables.one(k) = 1.0f;
    } else {
      Tables.d4(k) = Tables.d2(k) = Tables.one(k) = 0.0f;
    }
  }
}

}  // namespace

void TOF_Set_Up_Model() {
  korv::LSQ_State_Vector_Type& s = Peak_Fit_State;
  const int peaks = Used_Peak_Count();
  s.n_params = Peak_Fit_Job.background_count + 6 * peaks + 6;
  Tables.peaks = peaks;
  for (korv::Array1<float>* a : {&Tables.s, &Tables.d4, &Tables.d2, &Tables.one})
    if (a->size() < peaks) a->resize(peaks);
  Index_Free_Parameters();
  // The Lorentzian part is on when the mixing or any of its shifts is
  // non-zero or refined.
  bool lorentz = std::fabs(s.values(6)) > 1.0e-5f || s.codes(6) == 1;
  const int first = first_peak_entry();
  for (int k = 1; k <= peaks; ++k) {
    const int e = first + 6 * (k - 1) + 5;
    lorentz = lorentz || std::fabs(s.values(e)) > 1.0e-5f || s.codes(e) == 1;
  }
  korv::TOF_Lorentzian_Active = lorentz;
}

float TOF_Point_Profile(int i, float x, const korv::Array1<float>& v, bool want_derivatives) {
  if (i == 1) build_tables(v);
  korv::Array1<float>& d = Peak_Fit_State.derivatives;
  if (want_derivatives)
    for (int e = 1; e <= Peak_Fit_State.n_params; ++e) d(e) = 0.0f;
  const Background_Interval b = Interpolate_Fit_Background(x, v, 6);
  if (i >= 1 && i <= Fit_Points.m) Fit_Points.background(i) = b.value;
  float y = b.value;
  const int first = first_peak_entry();
  korv::Deriv_TOF_Type der;
  for (int k = 1; k <= Tables.peaks; ++k) {
    const int p = first + 6 * (k - 1);
    const float var = Tables.s(k) + v(p + 2);
    const float fk = Fwhm_Per_Sigma * std::sqrt(std::fabs(var));
    const float ak = v(1) + v(p + 3);
    const float bk = v(2) + v(p + 4);
    const float ek = v(6) + v(p + 5);
    const float delta = x - v(p);
    const float reach = 1.3862944f / (delta <= 0.0f ? ak : bk);
    if (std::fabs(delta) > 15.0f * (reach + fk)) continue;
    float prof = 0.0f;
    korv::tof_jorgensen_vondreele(delta, ak, bk, fk, ek, prof, want_derivatives ? &der : nullptr);
    const float ik = v(p + 1);
    y += ik * prof;
    if (!want_derivatives) continue;
    // d/ds of the variance |s + ds| through the width.
    const float dps = der.sigma * (var < 0.0f ? -1.0f : 1.0f);
    d(1) += ik * der.alfa;
    d(2) += ik * der.beta;
    d(3) += ik * dps * Tables.d4(k);
    d(4) += ik * dps * Tables.d2(k);
    d(5) += ik * dps * Tables.one(k);
    d(6) += ik * der.eta;
    d(p) += -ik * der.dt;
    d(p + 1) += prof;
    d(p + 2) += ik * dps;
    d(p + 3) += ik * der.alfa;
    d(p + 4) += ik * der.beta;
    d(p + 5) += ik * der.eta;
  }
  if (want_derivatives) {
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
  Start_Peak_Fit(TOF_Best_Chi2);
  const bool lorentz_before = korv::TOF_Lorentzian_Active;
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
  Select_Fit_Points(work, j.x_init, j.x_fin);
  if (!Enough_Fit_Points(lun)) {
    korv::TOF_Lorentzian_Active = lorentz_before;
    status = 1;
    return;
  }
  std::string info;
  Run_Peak_Fit(TOF_Fit_Model, chi2, info, ask);
  Final_Fit_Values(TOF_Point_Profile);
  Fit_Final_Messages(lun, chi2, info, true, show_box);
  TOF_Final_Report();
  Close_Fit_Listing(lun, chi2);
  j.fit_done = true;
  Fill_Calculated_Profile(work);
  Show_Fit_Peaks(first_peak_entry(), 6, peaks, Fit_Plot_Layout.show_background);
  for (int g = 0; g < 6; ++g) j.globals[g] = Peak_Fit_State.values(1 + g);
  Write_Back_Fit_Peaks(6, first_peak_entry(), 6);
  if (Write_PIK_File_TOF(chi2, Profile_Store.profile(1).file_name, work.title).empty())
    korv::Error_Message("Unable to write the .pik file of the fit");
  // The Lorentzian switch is the shape module's: given back as found.
  korv::TOF_Lorentzian_Active = lorentz_before;
}

}  // namespace curvidex
