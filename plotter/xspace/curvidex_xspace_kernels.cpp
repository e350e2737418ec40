#include "curvidex_xspace_kernels.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "korv_io_format.h"
#include "korv_math_general.h"
#include "korv_messages.h"
#include "korv_text.h"

namespace curvidex {

namespace {

constexpr double Two_Pi = 6.283185307179586;

struct Wave {
  float lambda;
};
struct Tof {
  float dtt1, dtt2;
};

float map_2t_d(float v, const void* c) { return TwoTheta_To_D(v, static_cast<const Wave*>(c)->lambda); }
float map_d_2t(float v, const void* c) { return D_To_TwoTheta(v, static_cast<const Wave*>(c)->lambda); }
float map_tof_d(float v, const void* c) {
  const Tof* t = static_cast<const Tof*>(c);
  return TOF_To_D(v, t->dtt1, t->dtt2);
}
float map_d_tof(float v, const void* c) {
  const Tof* t = static_cast<const Tof*>(c);
  return D_To_TOF(v, t->dtt1, t->dtt2);
}
// 2 pi / v and v * 2 pi, v / 2 pi in double precision, rounded back.
float map_recip_2pi(float v, const void*) { return static_cast<float>(Two_Pi / static_cast<double>(v)); }
float map_times_2pi(float v, const void*) { return static_cast<float>(static_cast<double>(v) * Two_Pi); }
float map_over_2pi(float v, const void*) { return static_cast<float>(static_cast<double>(v) / Two_Pi); }
float map_recip(float v, const void*) { return 1.0f / v; }

// The first npts elements reversed in place.
void reverse_points(korv::Array1<float>& a, int npts) {
  const int n = std::min(npts, a.size());
  for (int i = 1, j = n; i < j; ++i, --j) std::swap(a(i), a(j));
}

void reverse_pattern(Diffraction_Pattern& p) {
  reverse_points(p.x, p.npts);
  reverse_points(p.y, p.npts);
  if (p.alloc_ycalc) reverse_points(p.ycalc, p.npts);
  // Sigma and background follow the points they belong to.
  if (p.alloc_sigma) reverse_points(p.sigma, p.npts);
  if (p.alloc_background) reverse_points(p.background, p.npts);
}

void extrema(Diffraction_Pattern& p) {
  float lo = std::numeric_limits<float>::max(), hi = -std::numeric_limits<float>::max();
  for (float v : p.x) {
    lo = v < lo ? v : lo;
    hi = v > hi ? v : hi;
  }
  p.x_min = lo;
  p.x_max = hi;
  lo = std::numeric_limits<float>::max();
  hi = -std::numeric_limits<float>::max();
  for (float v : p.y) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  p.y_min = lo;
  p.y_max = hi;
}

// Points, reversal, extrema, reflections and regions of one kernel; the
// map inlined into the point loop.
template <class Map>
void convert(Diffraction_Pattern& p, Profile_Info_Type& prf, Map point_map, Value_Map map, const void* c,
             bool reverses, bool check_positive) {
  const int n = std::min(p.npts, p.x.size());
  float* x = n > 0 ? &p.x(1) : nullptr;
  for (int i = 0; i < n; ++i) x[i] = point_map(x[i]);
  if (reverses) reverse_pattern(p);
  extrema(p);
  const int nref = std::min(prf.nref, prf.refl_pos.size());
  for (int k = 1; k <= nref; ++k) prf.refl_pos(k) = map(prf.refl_pos(k), c);
  Convert_Excluded_Regions(prf, map, c, reverses, check_positive);
}

}  // namespace

// Bragg's law, d = lambda / (2 sin theta).
float TwoTheta_To_D(float two_theta, float lambda) {
  const float s = korv::sind_sp(0.5f * two_theta);
  return lambda / (s + s);
}

float D_To_TwoTheta(float d, float lambda) {
  const float a = lambda / (d * 2.0f);
  return 2.0f * korv::asind_sp(a);
}

// TOF = dtt1 d + dtt2 d^2 solved for d: with R = dtt2 / dtt1^2 and
// u = dtt1 d, R u^2 + u - t = 0, in single precision.  The root of larger
// magnitude is taken as computed and the other from the product of the
// roots, -t / R (Numerical Recipes, 2nd ed., 5.6); the positive one is u.
// A negligible quadratic term (|R| <= 1e-6) and no real root: the linear
// term alone.
float TOF_To_D(float t, float dtt1, float dtt2) {
  if (std::fabs(dtt2) <= 1.0e-6f) return t / dtt1;
  const float r = (dtt2 / dtt1) / dtt1;
  if (std::fabs(r) <= 1.0e-6f) return t / dtt1;
  const float disc = 1.0f + 4.0f * r * t;
  if (!(disc >= 0.0f)) return t / dtt1;
  const float w = std::sqrt(disc);
  float u1 = (w - 1.0f) / (2.0f * r);
  float u2 = (-1.0f - w) / (2.0f * r);
  if (std::fabs(u1) <= std::fabs(u2)) u1 = (-t / r) / u2;
  else u2 = (-t / r) / u1;
  const float u = u1 > 0.0f ? u1 : u2;
  return u / dtt1;
}

float D_To_TOF(float d, float dtt1, float dtt2) { return d * (dtt2 * d + dtt1); }

void Convert_2Theta_To_D(Diffraction_Pattern& p, Profile_Info_Type& prf) {
  const Wave c{p.conv(1)};
  const int n = std::min(p.npts, p.x.size());
  // Downwards: a point at 2theta <= 0 takes the d of the point after it;
  // trailing ones take the d of the last point with a positive 2theta (0
  // when there is none).
  float next = 0.0f;
  for (int i = n; i >= 1; --i)
    if (p.x(i) > 0.0f) {
      next = TwoTheta_To_D(p.x(i), c.lambda);
      break;
    }
  for (int i = n; i >= 1; --i) {
    if (p.x(i) > 0.0f) next = TwoTheta_To_D(p.x(i), c.lambda);
    p.x(i) = next;
  }
  reverse_pattern(p);
  extrema(p);
  const int nref = std::min(prf.nref, prf.refl_pos.size());
  for (int k = 1; k <= nref; ++k) prf.refl_pos(k) = TwoTheta_To_D(prf.refl_pos(k), c.lambda);
  Convert_Excluded_Regions(prf, map_2t_d, &c, true, true);
}

void Convert_D_To_2Theta(Diffraction_Pattern& p, Profile_Info_Type& prf) {
  const Wave c{p.conv(1)};
  convert(p, prf, [l = c.lambda](float v) { return D_To_TwoTheta(v, l); }, map_d_2t, &c, true, false);
}

void Convert_TOF_To_D(Diffraction_Pattern& p, Profile_Info_Type& prf) {
  const Tof c{p.conv(1), p.conv(2)};
  if (std::fabs(c.dtt2) <= 1.0e-6f) {
    // Every element, not only the first npts.
    for (float& v : p.x) v = v / c.dtt1;
    extrema(p);
    for (float& v : prf.refl_pos) v = v / c.dtt1;
    Convert_Excluded_Regions(prf, map_tof_d, &c, false, true);
    return;
  }
  convert(p, prf, [c](float v) { return TOF_To_D(v, c.dtt1, c.dtt2); }, map_tof_d, &c, false, true);
}

void Convert_D_To_TOF(Diffraction_Pattern& p, Profile_Info_Type& prf) {
  const Tof c{p.conv(1), p.conv(2)};
  convert(p, prf, [c](float v) { return D_To_TOF(v, c.dtt1, c.dtt2); }, map_d_tof, &c, false, false);
}

void Convert_D_To_Q(Diffraction_Pattern& p, Profile_Info_Type& prf) {
  convert(p, prf, [](float v) { return map_recip_2pi(v, nullptr); }, map_recip_2pi, nullptr, true, false);
}
void Convert_Q_To_D(Diffraction_Pattern& p, Profile_Info_Type& prf) {
  convert(p, prf, [](float v) { return map_recip_2pi(v, nullptr); }, map_recip_2pi, nullptr, true, false);
}
void Convert_D_To_S(Diffraction_Pattern& p, Profile_Info_Type& prf) {
  convert(p, prf, [](float v) { return 1.0f / v; }, map_recip, nullptr, true, false);
}
void Convert_S_To_D(Diffraction_Pattern& p, Profile_Info_Type& prf) {
  convert(p, prf, [](float v) { return 1.0f / v; }, map_recip, nullptr, true, false);
}
void Convert_S_To_Q(Diffraction_Pattern& p, Profile_Info_Type& prf) {
  convert(p, prf, [](float v) { return map_times_2pi(v, nullptr); }, map_times_2pi, nullptr, false, false);
}
void Convert_Q_To_S(Diffraction_Pattern& p, Profile_Info_Type& prf) {
  convert(p, prf, [](float v) { return map_over_2pi(v, nullptr); }, map_over_2pi, nullptr, false, false);
}

std::string Invalid_Region_Message(const Profile_Info_Type& prf, int i) {
  std::string num = korv::io::fmt("(i3)", i);
  return "The excluded region No. " + std::string(korv::trimmed(num)) + " of" + std::string(1, '\r') +
         std::string(korv::trimmed(prf.file_name)) + " contains an invalid value." + std::string(1, '\r') +
         "This excluded region will be deleted";
}

void Delete_Excluded_Region(Profile_Info_Type& prf, int i) {
  if (i < 1 || i > prf.n_excl) return;
  for (int j = i; j < prf.n_excl; ++j) {
    prf.excl_min(j) = prf.excl_min(j + 1);
    prf.excl_max(j) = prf.excl_max(j + 1);
  }
  --prf.n_excl;
}

void Convert_Excluded_Regions(Profile_Info_Type& prf, Value_Map map, const void* c, bool reverses,
                              bool check_positive) {
  const int n = std::min(prf.n_excl, std::min(prf.excl_min.size(), prf.excl_max.size()));
  auto one = [&](int i) {
    const float lo = prf.excl_min(i), hi = prf.excl_max(i);
    if (reverses) {
      prf.excl_min(i) = map(hi, c);
      prf.excl_max(i) = map(lo, c);
    } else {
      prf.excl_min(i) = map(lo, c);
      prf.excl_max(i) = map(hi, c);
    }
  };
  if (!check_positive) {
    for (int i = 1; i <= n; ++i) one(i);
    return;
  }
  for (int i = n; i >= 1; --i) {
    if (!(prf.excl_min(i) > 0.0f) || !(prf.excl_max(i) > 0.0f)) {
      korv::Error_Message(Invalid_Region_Message(prf, i));
      Delete_Excluded_Region(prf, i);
    } else {
      one(i);
    }
  }
}

}  // namespace curvidex
