#include "thermopt_cost_terms.h"

#include <algorithm>
#include <cmath>

#include "korv_refinement_codes.h"
#include "thermopt_observations.h"

namespace thermopt {

namespace {
float scale_for(double s) { return s > 1.0e-7 ? static_cast<float>(Obs_Sum / s) : 1.0f; }
}  // namespace

void F2_Cost(float& value) {
  double s = 0.0;
  for (int i = 1; i <= Obs_Reflections.nref; ++i) s += Obs_Reflections.Ref(i).fc * Obs_Reflections.Ref(i).fc;
  const float k = scale_for(s);
  Obs_Scale = k;
  double sum = 0.0;
  for (int i = 1; i <= Obs_Reflections.nref; ++i) {
    const float fc = Obs_Reflections.Ref(i).fc;
    sum += std::fabs(Obs_Reflections.Ref(i).fo - k * fc * fc);
  }
  value = static_cast<float>(100.0 * sum / Obs_Sum);
}

void F_Cost(float& value) {
  double s = 0.0;
  for (int i = 1; i <= Obs_Reflections.nref; ++i) s += std::fabs(Obs_Reflections.Ref(i).fc);
  const float k = scale_for(s);
  Obs_Scale = k;
  double sum = 0.0;
  for (int i = 1; i <= Obs_Reflections.nref; ++i)
    sum += std::fabs(Obs_Reflections.Ref(i).fo - k * std::fabs(Obs_Reflections.Ref(i).fc));
  value = static_cast<float>(100.0 * sum / Obs_Sum);
}

void Group_Cost(float& value) {
  double s = 0.0;
  for (int i = 1; i <= Obs_Reflections.nref; ++i) s += std::fabs(Obs_Reflections.Ref(i).fc);
  const float k = scale_for(s);
  Obs_Scale = k;
  double sum = 0.0;
  for (int g = 1; g <= Obs_Groups.nobs; ++g) {
    const Observation_Group_Type& o = Obs_Groups.group(g);
    float gcalc = 0.0f;
    for (int m = 1; m <= o.nref; ++m) gcalc += std::fabs(Obs_Reflections.Ref(o.p(m)).fc);
    sum += std::fabs(o.Gobs - k * gcalc);
  }
  value = static_cast<float>(100.0 * sum / Obs_Sum);
}

void Profile_Cost(float& value) {
  Observed_Profile_Type& pr = Obs_Profile;
  // Steps 1-2: the new scale from the old one.
  const float k0 = Obs_Scale;
  double y = 0.0;
  for (int i = 1; i <= pr.npoints; ++i) {
    const Profile_Point_Type& p = pr.point(i);
    for (int m = 1; m <= p.nref; ++m) {
      const float fc = Obs_Reflections.Ref(p.first + m - 1).fc;
      y += p.weight(m) * k0 * fc * fc;
    }
  }
  const float k = y > 0.0 ? static_cast<float>(pr.sum_yobs / y) * k0 : k0;
  Obs_Scale = k;
  // Step 3.
  for (int i = 1; i <= pr.npoints; ++i) {
    Profile_Point_Type& p = pr.point(i);
    double yc = 0.0;
    if (y > 0.0) {
      for (int m = 1; m <= p.nref; ++m) {
        const float fc = Obs_Reflections.Ref(p.first + m - 1).fc;
        yc += p.weight(m) * k * fc * fc;
      }
    }
    p.ycalc = static_cast<float>(yc);
  }
  // Steps 4-5.
  double sum = 0.0;
  if (!Profile_Weight_Given) {
    for (int i = 1; i <= pr.npoints; ++i) sum += std::fabs(pr.point(i).yobs - pr.point(i).ycalc);
    value = static_cast<float>(100.0 * sum / pr.sum_yobs);
    return;
  }
  for (int i = 1; i <= pr.npoints; ++i) {
    const Profile_Point_Type& p = pr.point(i);
    float v = p.variance;
    if (Profile_Weight_Mode == 1) {
      v = pr.mean_variance;
    } else if (Profile_Weight_Mode == 2) {
      const float m = (p.yobs + 2.0f * p.ycalc) / 3.0f;
      v = 0.04f * m * m + p.variance;
    }
    const float d = p.yobs - p.ycalc;
    sum += d * d / v;
  }
  // Degrees of freedom; a job with no more points than parameters never
  // gives a negative cost.
  const int dof = std::max(pr.npoints - korv::Num_Refinable, 1);
  value = static_cast<float>(sum / dof);
}

}  // namespace thermopt
