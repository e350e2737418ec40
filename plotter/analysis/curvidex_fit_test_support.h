// Helpers of the peak-fit tests: profile 1 of the store from a pattern, the
// Jacobian of a fit model against central differences, and the job of
// four fluorapatite reflections.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "curvidex_fit_points.h"
#include "curvidex_peak_records.h"
#include "curvidex_profile_store.h"
#include "korv_text.h"

namespace curvidex_fit_test_support {

inline void load_profile_1(korv::Diffraction_Pattern p, const std::string& name) {
  using namespace curvidex;
  Clear_All_Profiles();
  Profile_Store.nperfiles = 1;
  Profile_Store.pattern(1) = std::move(p);
  Clear_Profile_Record(Profile_Store.profile(1));
  korv::set_text(Profile_Store.profile(1).file_name, name);
  korv::set_text(Profile_Store.profile(1).kind, "DATA");
}

using Fit_Model = void (*)(int m, int n, const korv::Array1<float>& x, korv::Array1<float>& fvec,
                           korv::Array2<float>& fjac, int& iflag);

// Every free parameter of the state vector (all entries free): the analytic
// Jacobian against (fvec(x + h) - fvec(x - h)) / 2h within 3 percent of its
// largest value, with step(q, x) the step of parameter q and skip(i) the fit
// points where the model is not smooth.
inline void expect_jacobian(Fit_Model model, const std::function<float(int, const korv::Array1<float>&)>& step,
                            const std::function<bool(int, const korv::Array1<float>&)>& skip) {
  using namespace curvidex;
  const int m = Fit_Points.m;
  const int nf = Peak_Fit_Conditions.n_free;
  korv::Array1<float> x(nf), up(m), down(m), fvec(m);
  korv::Array2<float> analytic(m, nf), unused(m, nf);
  int l = 0;
  for (int e = 1; e <= Peak_Fit_State.n_params; ++e)
    if (Peak_Fit_State.codes(e) != 0) x(++l) = Peak_Fit_State.values(e);
  for (int q = 1; q <= nf; ++q) {
    const float h = step(q, x);
    korv::Array1<float> xp = x, xm = x;
    xp(q) += h;
    xm(q) -= h;
    int flag = 1;
    model(m, nf, xp, up, unused, flag);
    flag = 1;
    model(m, nf, xm, down, unused, flag);
    flag = 2;
    model(m, nf, x, fvec, analytic, flag);
    double worst = 0.0, norm = 0.0;
    int worst_at = 1;
    for (int i = 1; i <= m; ++i) {
      if (skip(i, x)) continue;
      const double numeric = (up(i) - down(i)) / (2.0 * h);
      if (std::fabs(analytic(i, q) - numeric) > worst) worst_at = i;
      worst = std::max(worst, std::fabs(analytic(i, q) - numeric));
      norm = std::max(norm, std::fabs(numeric));
    }
    EXPECT_LT(worst, 0.03 * norm + 2.0e-3)
        << korv::trimmed(Peak_Fit_State.names(q)) << ": largest " << norm << ", worst at " << Fit_Points.x(worst_at);
  }
}

// Fluorapatite (FAP.XRA, laboratory Cu K-alpha): the job of its reflections
// 211, 112, 300 and 202 between 30.6 and 34.8 degrees with the start values
// of the fits; no asymmetry, X and Z 0, ratio 0.5 fixed, background linear
// between the ends.  Profile 1 must hold the pattern.
inline void fluorapatite_job(float lambda1, float lambda2) {
  using namespace curvidex;
  Reset_Peak_Fit_Job();
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  j.x_init = 30.6f;
  j.x_fin = 34.8f;
  j.lambda1 = lambda1;
  j.lambda2 = lambda2;
  j.ka_ratio = 0.5f;
  j.ka_ratio_flag = 0;
  const float globals[6] = {0.02f, -0.01f, 0.01f, 0.0f, 0.5f, 0.0f};
  const int flags[6] = {1, 1, 1, 0, 1, 0};
  for (int g = 0; g < 6; ++g) {
    j.globals[g] = globals[g];
    j.global_flags[g] = flags[g];
  }
  Background_Point_Table.count = j.background_count = 2;
  Background_Point_Table.position(1) = 30.6f;
  Background_Point_Table.position(2) = 34.8f;
  Background_Point_Table.value(1) = Background_Point_Table.value(2) = 600.0f;
  j.background_flags(1) = j.background_flags(2) = 1;
  Peak_Table.count = 0;
  const float start[4][2] = {{31.9f, 3000.0f}, {32.2f, 2000.0f}, {33.08f, 2000.0f}, {34.1f, 1000.0f}};
  j.peak_count = 4;
  for (int k = 1; k <= 4; ++k) {
    Fit_Peak& f = j.Fit_Peaks(k);
    f.position = start[k - 1][0];
    f.intensity = start[k - 1][1];
    f.flags[0] = f.flags[1] = 1;
    f.flags[2] = f.flags[3] = 0;
  }
  Peak_Fit_Conditions = korv::LSQ_Conditions_Type{};
  j.cycles = 100;
}

}  // namespace curvidex_fit_test_support
