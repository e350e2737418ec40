/*
 * Computes one multiplicative factor c for a reflection, stores it in CORR, scales the intensity
 * by it and, on request, updates the derivative slots. Three entry points, for constant
 * wavelength, energy and time of flight, follow the same path: check the model number, collect the
 * axes, run Preferred_Orientation_Model unless its parameters are idle, then combine its P with
 * the temperature factor and their own extra terms. The shared DERIV array has to be scaled by c
 * before new contributions are added, because those are built from the already corrected
 * intensity.
 */
#include "refine_preferred_orientation.h"

#include <cmath>
#include <vector>

#include "refine_corrections.h"
#include "refine_messages.h"

namespace refine {

// The lower triangle stays zero, so this is not a symmetric metric. A squared length is the plain
// sum of h(i)*h(j)*m(i,j) over i <= j.
korv::Mat3f Metric_Work_Matrix(const korv::Cell_Type& cell) {
  korv::Mat3f m{};
  for (int i = 1; i <= 3; ++i) m(i, i) = cell.GR(i, i);
  m(1, 2) = 2.0f * cell.GR(1, 2);
  m(1, 3) = 2.0f * cell.GR(1, 3);
  m(2, 3) = 2.0f * cell.GR(2, 3);
  return m;
}

namespace {

// Gives the metric product x.G*.y: the doubled diagonal terms and the 2 G*ij already in m share
// the one factor 0.5. For x = y = (1,1,0) the result is G*11 + G*22 + 2 G*12.
float dot_g(const korv::Vec3f& x, const korv::Vec3f& y, const korv::Mat3f& m) {
  return 0.5f * (2 * x(1) * y(1) * m(1, 1) + 2 * x(2) * y(2) * m(2, 2) + 2 * x(3) * y(3) * m(3, 3) +
                 (x(1) * y(2) + x(2) * y(1)) * m(1, 2) + (x(1) * y(3) + x(3) * y(1)) * m(1, 3) +
                 (x(2) * y(3) + x(3) * y(2)) * m(2, 3));
}

korv::Vec3f image(const korv::Vec3f& h, const korv::Mat3i& r) {
  korv::Vec3f v{};
  for (int j = 1; j <= 3; ++j) v(j) = h(1) * r(1, j) + h(2) * r(2, j) + h(3) * r(3, j);
  return v;
}

// March's function and its derivative by r at cos^2 alpha = c2.
void march(float r, float c2, float& pm, float& dpm) {
  // Rounding can push c2 slightly above 1; fabs keeps the second term from turning negative. For r
  // = 0.5, c2 = 1 gives t = 0.25 and pm = 8, while c2 = 0 gives t = 2 and pm about 0.354.
  const float t = r * r * c2 + std::fabs(1 - c2) / r;
  pm = 1.0f / (t * std::sqrt(t));
  dpm = -1.5f * (2 * r * c2 - std::fabs(1 - c2) / (r * r)) * pm / t;
}

// sin^2(2 pi k / N), k = 1..N, kept while N stays the same.
const std::vector<float>& azimuth_table(int n) {
  // Each thread keeps the table of its last n, so the returned reference holds its values until
  // that thread asks for another n. Up to rounding, n = 4 gives 1, 0, 1, 0.
  thread_local std::vector<float> table;
  thread_local int held = -1;
  if (held != n) {
    table.resize(static_cast<size_t>(n));
    for (int s = 1; s <= n; ++s) {
      const float sn = std::sin(6.2831853f * static_cast<float>(s) / static_cast<float>(n));
      table[static_cast<size_t>(s - 1)] = sn * sn;
    }
    held = n;
  }
  return table;
}

void stop(const char* text) { Stop_Warning_Box(text, 1); }

// The slot's derivative, times its multiplier, added.
void add(Run_Arrays_Type& ra, int number, float mult, double d) {
  korv::Array1<float>& D = Reflection_DERIV(ra);
  // Numbers below 1 or beyond the array add nothing. The sum in the next line lets several values
  // tied to one parameter each contribute their share.
  if (number < 1 || number > D.size()) return;
  D(number) += static_cast<float>(mult * d);
}

int operator_count(const Refine_Phase_Type& ph, bool generators_count) {
  const auto& g = ph.SpG;
  int k;
  if (generators_count && ph.Group_From_Generators) {
    k = g.Num_Ops;
  } else {
    k = g.Centric_Code == 0 ? 2 * g.Num_Ops : std::max(g.Centric_Code, 1) * g.Num_Ops;
  }
  // The model reads SymOp(1) to SymOp(k) and divides by k, so k may not exceed the stored
  // operators nor fall below 1.
  return std::clamp(k, 1, std::max(g.SymOp.size(), 1));
}

// False means the model call is skipped and the default result, P = 1, stands. A zero parameter
// still counts when it has a refinement number; models 2 and 3 count regardless, since their
// values sit in other slots.
bool evaluated(const Phase_Pattern_Params& pp, int nori, bool multi_axial_counts) {
  const float g1 = pp.Values(Slot_Pref1), g2 = pp.Values(Slot_Pref2);
  return std::fabs(g1) >= 1.0e-7f || pp.Numbers(Slot_Pref1) != 0 || std::fabs(g2) >= 1.0e-7f ||
         pp.Numbers(Slot_Pref2) != 0 || (multi_axial_counts && nori > 1);
}

}  // namespace

// q must be the squared length of h in the metric of m, because cos^2 is formed as (h.p)^2 / (p^2
// q). The early returns hand back the defaults: P = 1 and derivative factors that contribute
// nothing.
PO_Model_Result Preferred_Orientation_Model(int nori, const korv::Vec3f& h, float q, const korv::Mat3f& m, float g1,
                                            float g2, const korv::Space_Group_Type& g, int k, int naxes,
                                            const PO_Axis* axes, int nsteps, float sin2t, float threshold) {
  PO_Model_Result res;
  auto cos2 = [&](const korv::Vec3f& hv, const korv::Vec3f& p, float pgp, bool& ok) {
    ok = pgp > 0.0f && q > 0.0f;
    if (!ok) return 1.0f;
    const float hp = dot_g(hv, p, m);
    return hp * hp / (pgp * q);
  };
  bool ok = true;
  if (nori == 0) {
    const float pgp = dot_g(axes[0].p, axes[0].p, m);
    const float c2 = cos2(h, axes[0].p, pgp, ok);
    if (!ok) return res;  // no direction: no preferred orientation
    // F is alpha squared, recovered from cos^2 through the tangent. Near c2 = 0 the quotient would
    // blow up, so the limit (pi/2)^2 is used. For c2 = 0.5 the angle is pi/4 and F about 0.617.
    res.F = std::fabs(c2) < threshold ? 2.4674013f : std::pow(std::atan(std::sqrt(std::fabs((1 - c2) / c2))), 2.0f);
    res.G = std::exp(g1 * res.F);
    res.P = (1 - g2) * res.G + g2;
    return res;
  }
  if (nori == 1) {
    if (g1 == 0.0f) return res;  // March's function needs G1 > 0: neutral
    const float pgp = dot_g(axes[0].p, axes[0].p, m);
    float pm = 0, dpm = 0;
    // Equivalent reflections make different angles with the axis, so the function and its
    // derivative are averaged over k images. With k = 1, h is used as it stands and SymOp is not
    // read.
    for (int j = 1; j <= k; ++j) {
      const float c2 = cos2(k == 1 ? h : image(h, g.SymOp(j).Rotation), axes[0].p, pgp, ok);
      if (!ok) return res;
      float a, b;
      march(g1, c2, a, b);
      pm += a;
      dpm += b;
    }
    res.PM = pm / static_cast<float>(k);
    res.dPM = dpm / static_cast<float>(k);
    res.P = (1 - g2) * res.PM + g2;
    return res;
  }
  // multi-axial
  const int n = std::clamp(naxes, 1, 5);
  // Without steps there is no azimuth average, and the division by nsteps below would fail.
  if (nori == 3 && nsteps < 1) return res;
  float fsum = 0;
  float P[5] = {}, dP[5] = {};
  for (int a = 0; a < n; ++a) {
    const float r = axes[a].r;
    if (r == 0.0f) {
      P[a] = 1.0f;  // neutral axis
      continue;
    }
    const float pgp = dot_g(axes[a].p, axes[a].p, m);
    double sp = 0, sd = 0;
    for (int j = 1; j <= k; ++j) {
      const float c2 = cos2(image(h, g.SymOp(j).Rotation), axes[a].p, pgp, ok);
      if (!ok) {
        // An undefined angle counts as 1 in the average and adds no derivative, so a zero
        // direction leaves its axis neutral.
        sp += 1.0;
        continue;
      }
      if (nori == 2) {
        float pm, dpm;
        march(r, c2, pm, dpm);
        sp += pm;
        sd += dpm;
      } else {
        double tp = 0, td = 0;
        const auto& az = azimuth_table(nsteps);
        // The squared cosine at each azimuth is a fixed part, c2 sin^2 theta, plus (1 - c2) cos^2
        // theta weighted by the tabled sin^2.
        const float a0 = sin2t * c2, a1 = std::fabs(1 - c2) * std::fabs(1 - sin2t);
        for (int s = 0; s < nsteps; ++s) {
          const float S = a0 + a1 * az[static_cast<size_t>(s)];
          float pm, dpm;
          march(r, S, pm, dpm);
          tp += pm;
          td += dpm;
        }
        sp += tp / nsteps;
        sd += td / nsteps;
      }
    }
    P[a] = static_cast<float>(sp / k);
    dP[a] = static_cast<float>(sd / k);
  }
  for (int a = 0; a < n - 1; ++a) fsum += axes[a].phi;
  res.P = 0;
  for (int a = 0; a < n; ++a) {
    // The last axis takes what the other fractions leave: 0.5 and 0.3 on three axes give the third
    // 0.2, whatever its own phi holds. Raising one fraction therefore lowers the last, hence the
    // derivative P[a] - P[n-1], which is zero for the last axis itself.
    const float phi = a == n - 1 ? 1 - fsum : axes[a].phi;
    res.P += phi * P[a];
    res.Dr(a + 1) = phi * dP[a];
    res.Dphi(a + 1) = P[a] - P[n - 1];
  }
  return res;
}

namespace {

// The axes of the phase in the pattern: the first is the preferred direction
// with Pref1 (G1) as its r in model 2 and 3 use the MD-r and Fraction slots.
int phase_axes(const Pattern_Phase_Type& pp, const Phase_Pattern_Type& php, PO_Axis axes[5]) {
  const int n = std::clamp(php.naxes, 1, 5);
  for (int a = 0; a < 5; ++a) {
    for (int i = 1; i <= 3; ++i) axes[a].p(i) = pp.Pref_Dir(i, a + 1);
    axes[a].r = pp.Params.Values(Slot_MD_r1 + 2 * a);
    axes[a].phi = pp.Params.Values(Slot_MD_r1 + 1 + 2 * a);
  }
  return n;
}

// The model's derivative contributions (step 4.4) for corrected intensity ip.
void model_derivs(Run_Arrays_Type& ra, const Phase_Pattern_Params& v, int nori, int n, const PO_Model_Result& r,
                  double ip) {
  const float g2 = v.Values(Slot_Pref2);
  auto slot = [&](int s, double d) { add(ra, v.Numbers(s), v.Codes(s), d); };
  // ip already contains P, so ip / P times the derivative of P is what each slot needs. With P = 0
  // that quotient does not exist and the slots gain nothing.
  if (r.P == 0.0f) return;
  if (nori == 0) {
    slot(Slot_Pref1, r.F * (1 - g2) * r.G * ip / r.P);
    slot(Slot_Pref2, (1 - r.G) * ip / r.P);
  } else if (nori == 1) {
    slot(Slot_Pref1, (1 - g2) * r.dPM * ip / r.P);
    slot(Slot_Pref2, (1 - r.PM) * ip / r.P);
  } else {
    for (int a = 0; a < n; ++a) {
      slot(Slot_MD_r1 + 2 * a, r.Dr(a + 1) * ip / r.P);
      slot(Slot_MD_r1 + 1 + 2 * a, r.Dphi(a + 1) * ip / r.P);
    }
  }
}

void scale_derivs(Run_Arrays_Type& ra, float c) {
  korv::Array1<float>& D = Reflection_DERIV(ra);
  const int n = std::min(ra.Param.N_Refined, D.size());
  for (int i = 1; i <= n; ++i) D(i) *= c;
}

}  // namespace

void Preferred_Orientation(int p, int iw, int refl, int ph, float q, float s2, const korv::Vec3f& h,
                           const korv::Mat3f& m, float sint, float& intensity, int deriv, Job_Model_Type& job,
                           Run_Arrays_Type& ra) {
  auto& pat = job.Patterns(p);
  const auto& pp = pat.Phase(ph);
  const auto& v = pp.Params;
  const auto& phase = job.Phases(ph);
  const int nori = pat.Nor;
  PO_Axis axes[5];
  const int n = phase_axes(pp, phase.Pattern(p), axes);
  axes[0].r = nori <= 1 ? v.Values(Slot_Pref1) : axes[0].r;
  PO_Model_Result r;
  // The stop leaves by an exception, so an illegal number does not reach the model, whose last
  // branch would take it for a multi-axial one.
  if (nori < 0 || nori > 3) stop(" Illegal value of NORI  ");
  if (evaluated(v, nori, true)) {
    r = Preferred_Orientation_Model(nori, h, q, m, v.Values(Slot_Pref1), v.Values(Slot_Pref2), phase.SpG,
                                    operator_count(phase, true), n, axes, phase.Pattern(p).N_Int_steps, sint * sint,
                                    1.0e-8f);
  }
  float sr = 1.0f, a = 0.0f, b = 0.0f;
  const auto& gv = pat.Pattern_Values;
  if ((pat.MORE == 1 || pat.MORE == 3) && (pat.Ilo == 0 || pat.Ilo == 3 || pat.Ilo == -1 || pat.Ilo == -2) &&
      (pat.Job == 0 || pat.Job == 2) && sint > 0.0f) {
    const float u = 1.0f / std::sqrt(sint), x = gv(Slot_Tau) * u;
    a = x * (1 - x);
    // b is Cp times the derivative of a by tau, kept for the tau slot at the end.
    b = u * gv(Slot_Cp) * (1 - 2 * x);
    sr = 1 - gv(Slot_P0) - gv(Slot_Cp) * a;
  }
  const float w = iw == 2 ? pat.Ratio(2) : 1.0f;
  const float c = std::exp(-2 * v.Values(Slot_Bov) * s2) * r.P * sr * w;
  ra.CORR(refl, p) = c;
  intensity *= c;
  if (deriv != 1 || ra.Param.N_Refined < 1) return;
  const double ip = intensity;
  scale_derivs(ra, c);
  if (iw == 2 && pat.Ratio(2) != 0.0f) add(ra, pat.Pattern_Numbers(Slot_Ratio), pat.Pattern_Codes(Slot_Ratio), ip / pat.Ratio(2));
  add(ra, v.Numbers(Slot_Bov), v.Codes(Slot_Bov), -2 * s2 * ip);
  model_derivs(ra, v, nori, n, r, ip);
  if (sr != 0.0f) {
    const double i2 = ip / sr;
    add(ra, pat.Pattern_Numbers(Slot_P0), pat.Pattern_Codes(Slot_P0), -i2);
    add(ra, pat.Pattern_Numbers(Slot_Cp), pat.Pattern_Codes(Slot_Cp), -a * i2);
    add(ra, pat.Pattern_Numbers(Slot_Tau), pat.Pattern_Codes(Slot_Tau), -b * i2);
  }
}

void Preferred_Orientation_Energy(int p, int refl, int ph, float q, float s2, const korv::Vec3f& h,
                                  const korv::Mat3f& m, float& intensity, int deriv, Job_Model_Type& job,
                                  Run_Arrays_Type& ra) {
  auto& pat = job.Patterns(p);
  const auto& v = pat.Phase(ph).Params;
  const auto& phase = job.Phases(ph);
  const int nori = pat.Nor;
  if (nori == 2) stop(" P.Orient. Model not available ");
  if (nori != 0 && nori != 1) stop(" Illegal value of NORI  ");
  PO_Axis axes[5];
  phase_axes(pat.Phase(ph), phase.Pattern(p), axes);
  axes[0].r = v.Values(Slot_Pref1);
  PO_Model_Result r;
  if (evaluated(v, nori, false)) {
    // One operator and one axis: the reflection itself is used, without averaging over its
    // equivalents.
    r = Preferred_Orientation_Model(nori, h, q, m, v.Values(Slot_Pref1), v.Values(Slot_Pref2), phase.SpG, 1, 1, axes,
                                    0, 0.0f, 1.0e-7f);
  }
  const float c = std::exp(-2 * v.Values(Slot_Bov) * s2) * r.P;
  ra.CORR(refl, p) = c;
  intensity *= c;
  if (deriv != 1 || ra.Param.N_Refined < 1) return;
  const double ip = intensity;
  scale_derivs(ra, c);
  add(ra, v.Numbers(Slot_Bov), v.Codes(Slot_Bov), -2 * s2 * ip);
  model_derivs(ra, v, nori, 1, r, ip);
}

void Preferred_Orientation_TOF(int p, int refl, int ph, float q, float s2, const korv::Vec3f& h, const korv::Mat3f& m,
                               float& intensity, int deriv, int abs_type, const korv::Vec<float, 10>& cf, float bank,
                               float volume, Job_Model_Type& job, Run_Arrays_Type& ra) {
  auto& pat = job.Patterns(p);
  const auto& v = pat.Phase(ph).Params;
  const auto& phase = job.Phases(ph);
  const int nori = pat.Nor;
  // Model 3 is refused because the call below passes neither azimuth steps nor an angle.
  if (nori == 3) stop(" Illegal value of NORI for TOF ");
  if (nori < 0 || nori > 3) stop(" Illegal value of NORI  ");
  PO_Axis axes[5];
  const int n = phase_axes(pat.Phase(ph), phase.Pattern(p), axes);
  axes[0].r = nori <= 1 ? v.Values(Slot_Pref1) : axes[0].r;
  PO_Model_Result r;
  if (evaluated(v, nori, true)) {
    r = Preferred_Orientation_Model(nori, h, q, m, v.Values(Slot_Pref1), v.Values(Slot_Pref2), phase.SpG,
                                    operator_count(phase, false), n, axes, 0, 0.0f, 1.0e-8f);
  }
  // FF and column 4 of REFS are inputs here, so both must be filled for this reflection before the
  // call.
  const TOF_Factors t = TOF_Absorption_Extinction(abs_type, bank, cf, v.Values(Slot_TOF_Abs1), v.Values(Slot_TOF_Abs2),
                                                  v.Values(Slot_ExtTOF), ra.FF(refl, p), ra.REFS(refl, 4, p), volume);
  const float c = static_cast<float>(t.A * r.P * std::exp(-2 * v.Values(Slot_Bov) * s2) * t.E);
  ra.CORR(refl, p) = c;
  intensity *= c;
  if (deriv != 1 || ra.Param.N_Refined < 1) return;
  const double ip = intensity;
  scale_derivs(ra, c);
  add(ra, v.Numbers(Slot_Bov), v.Codes(Slot_Bov), -2 * s2 * ip);
  model_derivs(ra, v, nori, n, r, ip);
  // D, D2 and DE enter as relative derivatives, each already divided by its own factor, because ip
  // includes both A and E.
  add(ra, v.Numbers(Slot_TOF_Abs1), v.Codes(Slot_TOF_Abs1), t.D * ip);
  add(ra, v.Numbers(Slot_TOF_Abs2), v.Codes(Slot_TOF_Abs2), t.D2 * ip);
  add(ra, v.Numbers(Slot_ExtTOF), v.Codes(Slot_ExtTOF), t.DE * ip);
}

}  // namespace refine
