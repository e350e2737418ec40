// Helpers of the peak-fit tests: profile 1 of the store from a pattern, and
// the Jacobian of a fit model against central differences.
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

}  // namespace curvidex_fit_test_support
