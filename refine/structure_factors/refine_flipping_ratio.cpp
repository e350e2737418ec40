/*
 * Computes polarised-neutron flipping ratios one reflection at a time. The kernel sums the nuclear
 * and magnetic structure factors over atoms and symmetry operators, scales the magnetic one, gets
 * three extinction factors, forms the ratio as numerator over denominator and, when parameters are
 * refined, adds its derivatives. An inverse solver turns an observed ratio back into a magnetic
 * amplitude and must use the same beam combinations as the kernel. Results go to the global run
 * arrays. Per-atom derivatives pass from the atom loop to the final step through buffers at file
 * scope, so calls must not overlap.
 */
#include "refine_flipping_ratio.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <string_view>
#include <vector>

#include "korv_reflections_utilities_symmetry.h"
#include "refine_form_factor_models.h"
#include "refine_job_model.h"
#include "refine_magnetic_kernel.h"
#include "refine_messages.h"
#include "refine_particle_form_factor.h"
#include "refine_run_arrays.h"
#include "refine_scatterers.h"

namespace refine {

// Quantities come in threes, in the fixed order Q+, Q-, Q0. The pointer arrays y and dY and the
// pairs in dYF follow that order, and the kernel relies on it when it applies the chain rule.
void Flipping_Extinction(const Flipping_Extinction_Input& in, Flipping_Extinction_Output& out) {
  // Resetting first means every early return leaves all factors at 1 and all derivatives at 0.
  out = Flipping_Extinction_Output{};
  const float h = in.Hvec(1), k = in.Hvec(2), l = in.Hvec(3);
  if (std::lround(std::fabs(h) + std::fabs(k) + std::fabs(l)) == 0 || std::abs(in.Int_Kind) >= 2 || in.Model < 1 ||
      in.Model > 4)
    return;
  const float lam = in.Lambda, s2 = in.Stl2;
  const float sin2 = lam * lam * s2;
  // sin 2theta = 2 sin cos, from sin^2 = lambda^2 Stl2. The max with 0 keeps the root real when
  // the wavelength cannot reach the reflection (sin^2 above 1); the test below then returns unit
  // factors.
  const float sin_2t = 2.0f * std::sqrt(std::max(sin2 * (1.0f - sin2), 0.0f));
  if (!(sin_2t > 0.0f) || (in.Model == 4 && !(s2 > 0.0f))) return;
  const float q2 = in.q2;
  const float FM2 = in.FMr * in.FMr + in.FMi * in.FMi;
  const float X = in.FNr * in.FMr + in.FNi * in.FMi;
  const float FN2 = in.FNr * in.FNr + in.FNi * in.FNi;
  const float Q[3] = {FN2 + q2 * (FM2 + 2 * X), FN2 + q2 * (FM2 - 2 * X), q2 * (1 - q2) * FM2};
  // dQ/dFMr, dQ/dFMi of Q+, Q-, Q0
  const float dQ[3][2] = {{2 * q2 * (in.FMr + in.FNr), 2 * q2 * (in.FMi + in.FNi)},
                          {2 * q2 * (in.FMr - in.FNr), 2 * q2 * (in.FMi - in.FNi)},
                          {2 * q2 * (1 - q2) * in.FMr, 2 * q2 * (1 - q2) * in.FMi}};
  float* y[3] = {&out.yp, &out.ym, &out.y0};
  float* dY[3] = {out.dYp, out.dYm, out.dY0};
  if (in.Model == 1 || in.Model == 4) {
    // y = (1 + w c Q)^(-1/2), isotropic (w = E1) or w = E1 h^2 + .. + E6 k l
    const float c0 = 0.001f * lam * lam * lam / sin_2t;
    const float g[6] = {h * h, k * k, l * l, h * k, h * l, k * l};
    float w, c;
    if (in.Model == 1) {
      w = in.E[0];
      c = c0;
    } else {
      w = 0;
      for (int i = 0; i < 6; ++i) w += in.E[i] * g[i];
      // Stl2 is (sin theta / lambda)^2, so 4 Stl2 is 1/d^2 and this c equals c0 d^2. It offsets
      // the growth of the quadratic form w with the indices.
      c = 0.25f * c0 / s2;
    }
    for (int t = 0; t < 3; ++t) {
      const float v = 1.0f + w * c * Q[t];
      // A non-positive v has no real inverse root: the factor stays 1, and the continue below
      // leaves its derivatives at 0.
      const float yy = v > 0.0f ? 1.0f / std::sqrt(v) : 1.0f;
      *y[t] = yy;
      if (!(v > 0.0f)) continue;
      // From y = v^(-1/2) follows dy = -y^3 dv / 2. With dv = c Q g dE this gives the E
      // derivatives, and with dv = w c dQ the FM ones.
      const float y3 = yy * yy * yy;
      if (in.Model == 1)
        dY[t][0] = -0.5f * c * Q[t] * y3;
      else
        for (int i = 0; i < 6; ++i) dY[t][i] = -0.5f * c * Q[t] * y3 * g[i];
      // the factor follows FM only where Q is not small
      const bool follows = in.Model == 1 ? std::fabs(Q[t]) > 0.001f : Q[t] >= 1.0e-5f;
      // Slots 2t and 2t+1 hold the Re FM and Im FM derivatives of factor t.
      if (follows)
        for (int j = 0; j < 2; ++j) out.dYF[2 * t + j] = -0.5f * w * c * y3 * dQ[t][j];
    }
    return;
  }
  // models 2, 3: Becker & Coppens with a Gaussian or Lorentzian mosaic,
  // the factor held as FM moves (no dYF)
  Extinction_Reflection_Type r;
  r.P = in.P;
  r.L = lam / sin_2t;
  r.A = in.A;
  r.B = in.B;
  for (int t = 0; t < 3; ++t) {
    float du = 0, dv = 0, dq = 0;
    // Models 2 and 3 are passed as mosaic kinds 1 and 2. The derivative returned in dq is not
    // used, in line with FM being held.
    Extinction_Mosaic_Factor(Q[t], r, in.E[0], in.E[1], in.Model - 1, *y[t], &du, &dv, &dq);
    // If either of E1 and E2 is refined, both derivatives are stored; the kernel later drops the
    // one without a parameter number.
    if (in.E_Refined[0] || in.E_Refined[1]) {
      dY[t][0] = du;
      dY[t][1] = dv;
    }
  }
}

// Setting f(x) = Ro * denominator - numerator to zero and dividing by FN^2 leaves a quadratic in x
// = FM/FN. Example: Ro = 1.21/0.81, q2 = 1, full polarisation, y+ = y- = 1, y0 = 0 give c0 = c2 =
// 0.4938 and c1 = -4.9877, so x1 = 10 and x2 = 0.1. With FN = 1 that is M1 = 37.1 and M2 = 0.371,
// and Calc decides between them.
void Flipping_Amplitude_From_Ratio(float Ro, float sR, float q2, float P_Plus, float P_Minus, float yp, float ym,
                                   float y0, float FN, float Calc, Flipping_Amplitude& out) {
  out = Flipping_Amplitude{};
  // The local q already holds q^2, so it must not be squared again in the coefficients.
  const double Pp = P_Plus, Pm = P_Minus, R = Ro, q = q2;
  const double ap = (yp * (1 + Pp) + ym * (1 - Pp)) / 2, bp = (yp * (1 + Pp) - ym * (1 - Pp)) / 2;
  const double am = (yp * (1 - Pm) + ym * (1 + Pm)) / 2, bm = (yp * (1 - Pm) - ym * (1 + Pm)) / 2;
  // R(x) = Ro with K = FN^2 (1 + q^2 x^2), X = FN^2 x, E0 = y0 q^2 (1 - q^2) FN^2 x^2
  const double c0 = R * am - ap;
  const double c1 = 2 * q * (R * bm - bp);
  const double c2 = q * (c0 + y0 * (1 - q) * (R - 1));
  double x1, x2;
  // The leading term really can vanish: Ro = 1 with full polarisation and y+ = y- = 1, y0 = 0
  // gives c0 = c2 = 0 and c1 = -4q, so the linear branch returns x = 0.
  if (std::fabs(c2) > 1e-12) {
    const double disc = c1 * c1 - 4 * c2 * c0;
    const double o = disc > 0 ? std::sqrt(disc) : 0.0;
    x1 = (o - c1) / (2 * c2);
    x2 = -(c1 + o) / (2 * c2);
  } else if (std::fabs(c1) > 1e-12) {
    x1 = x2 = -c0 / c1;
  } else {
    return;
  }
  constexpr double MSLd = 0.269542;
  out.Solved = true;
  out.M1 = static_cast<float>(std::fabs(x1 * FN) / MSLd);
  out.M2 = static_cast<float>(std::fabs(x2 * FN) / MSLd);
  // The M values are moduli, so Calc is compared by modulus too; the sign of FM relative to FN is
  // not kept in the output.
  const bool second = std::fabs(out.M2 - std::fabs(Calc)) < std::fabs(out.M1 - std::fabs(Calc));
  const double x = second ? x2 : x1;
  out.M = second ? out.M2 : out.M1;
  // dx/dRo = -(df/dRo)/(df/dx), f = c2 x^2 + c1 x + c0
  const double dfdR = q * (am + y0 * (1 - q)) * x * x + 2 * q * bm * x + am;
  const double dfdx = 2 * c2 * x + c1;
  out.sM = std::fabs(dfdx) > 1e-12 ? static_cast<float>(std::fabs(dfdR / dfdx) * sR * std::fabs(FN) / MSLd) : 0.0f;
}

namespace {

constexpr float TWOPI = 6.2831855f;
constexpr float PI = 3.1415927f;
constexpr float MSL = 0.269542f;
// Length of one atom's row in the derivative buffers; value q sits at index q - 1, so the highest
// usable value is 64.
constexpr int NV = 64;

// MPOL is left out on purpose of this test: its radial factor does not depend on the operator, and
// the kernel treats it in a branch of its own.
bool is_model(std::string_view t) {
  return t == "DIPO" || t == "QUAD" || t == "HXAP" || t == "DISP" || t == "MULT" || t == "OCTU";
}

// Per-atom derivative sums of FM0 (Re, Im) over values 19..64, and the
// per-call form-factor arrays.
std::vector<float> dFMr, dFMi;
korv::Array1<float> dRe(NV, 0.0f), dIm(NV, 0.0f);

}  // namespace

// R is set to 1 at once, so a call with an invalid phase or atom range returns 1 and stores
// nothing.
void Struct_Factor_Form_Models(const Kernel_Call& c, float& R, const Flipping_Options& o) {
  R = 1.0f;
  const int p = c.Ipat, ph = c.Iph, nat = c.Nat, iref = c.Iref;
  if (ph < 1 || ph > Job.Phases.size() || nat < 0 || c.Iat0 < 0 || c.Iat0 + nat > Job.Atoms.size()) return;
  const Refine_Phase_Type& P = Job.Phases(ph);
  const korv::Space_Group_Type& g = P.SpG;
  const int nsym = std::min(c.Nsym, g.SymOp.size());
  auto& RA = Run_Arrays;
  // Only the GAM extents are tested here, yet this flag also guards ICOD, GGI, CCI, ASFA, BSFA,
  // HALFL, HALFG, CORR and FHASEN. Those arrays must be at least as large as GAM; the others have
  // their own bounds checks.
  const bool in_arrays = iref >= 1 && iref <= RA.GAM.extent(1) && p >= 1 && p <= RA.GAM.extent(2);
  const bool derivs = RA.Param.N_Refined > 0 && std::abs(Job.Options.Cry) < 2;
  const bool acentric = c.Cen == 1;
  const float s2 = c.Stl2;
  // D scales only the stored values. It cancels in the ratio, which is formed from the unscaled FN
  // and FM, so V_occ = 0 zeroes the stored amplitudes but leaves R as it was.
  const float D = o.V_occ > 1.0e-6f ? static_cast<float>(c.Cen) * std::max(1, g.Num_Latt) / o.V_occ : 0.0f;
  const auto& pp = Job.Patterns(p).Phase(ph).Params;
  const korv::Vec3f u = korv::unit_cart_hklr(c.Hvec, P.Cell);
  const korv::Mat3f& oc = P.Cell.Orth_Cr_cel;
  const korv::Mat3f& co = P.Cell.Cr_Orth_cel;
  const float H[3] = {c.Hvec(1), c.Hvec(2), c.Hvec(3)};
  // The buffers only grow and may hold rows of an earlier call, hence the fill for each atom
  // below.
  if (dFMr.size() < static_cast<size_t>(nat) * NV) {
    dFMr.resize(static_cast<size_t>(nat) * NV);
    dFMi.resize(static_cast<size_t>(nat) * NV);
  }
  std::complex<double> FN = 0.0, FM0 = 0.0;
  for (int j = 0; j < nat; ++j) {
    const int a = c.Iat0 + j + 1;
    const Refine_Atom_Type& at = Job.Atoms(a);
    const auto& v = at.Values;
    float* dr = &dFMr[static_cast<size_t>(j) * NV];
    float* di = &dFMi[static_cast<size_t>(j) * NV];
    std::fill(dr, dr + NV, 0.0f);
    std::fill(di, di + NV, 0.0f);
    // The sign of the species entry selects the treatment: positive is an ordinary nuclear
    // scatterer, negative an atom with a form-factor model, and 0 skips the atom. The rows are
    // cleared before the skip, so the final derivative loop reads zeros for it.
    const int e = p <= Species.Atom_Species.extent(2) ? Species.Atom_Species(a, p) : 0;
    if (e == 0) continue;
    const int sn = std::abs(e);
    const std::complex<double> bn(Species.Species_Fp(sn, p), Species.Species_Fpp(sn, p));
    const std::string_view typ = std::string_view(at.Typ).substr(0, std::min<size_t>(at.Typ.size(), 4));
    const bool mpol = e < 0 && typ == "MPOL";
    const bool model = e < 0 && is_model(typ);
    const bool want = derivs && at.N_t > 3;
    std::complex<double> K = 0.0;  // radial factor of the magnetic atom
    if (mpol) {
      const int row = p <= Species.Atom_Magnetic_Species.extent(2) ? std::abs(Species.Atom_Magnetic_Species(a, p)) : 0;
      float kr = 0, ki = 0;
      if (row >= 1) Form_Factor_Gaussian_Sum(p, row, a, s2, kr, ki, want ? &dRe : nullptr, want ? &dIm : nullptr);
      K = {kr, ki};
    } else if (model) {
      // The model value depends on the operator and is already inside Sm, so K is 1. For other
      // atoms K stays 0 and they add nothing to FM0.
      K = 1.0;
    }
    // Isotropic temperature factor times occupancy, common to all operators: v(4) = 0.5, Stl2 =
    // 1/64 and v(5) = 0.8 give 0.8 exp(-0.0078) = 0.794.
    const double T0 = std::exp(-static_cast<double>(v(4)) * s2) * v(5);
    const korv::Mat3f& L =
        at.Spc >= 1 && at.Spc <= static_cast<int>(Job.Form_Models.size()) ? Job.Form_Models[static_cast<size_t>(at.Spc - 1)].Local_Frame
                                                                          : korv::Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    korv::Vec3f Lu{};
    for (int i = 1; i <= 3; ++i) Lu(i) = L(i, 1) * u(1) + L(i, 2) * u(2) + L(i, 3) * u(3);
    std::complex<double> Sn = 0.0, Sm = 0.0;
    // the MPOL radial derivatives multiply the whole operator sum
    for (int s = 1; s <= nsym; ++s) {
      const korv::Mat3i& Rs = g.SymOp(s).Rotation;
      const korv::Vec3f& ts = g.SymOp(s).Translation;
      float hp[3];
      // The indices are multiplied by the transposed rotation, since H.(R x + t) = (H R).x + H.t.
      // The anisotropic exponent below needs the same rotated indices.
      for (int i = 0; i < 3; ++i) hp[i] = Rs(1, i + 1) * H[0] + Rs(2, i + 1) * H[1] + Rs(3, i + 1) * H[2];
      const float phi = TWOPI * (hp[0] * v(1) + hp[1] * v(2) + hp[2] * v(3) + H[0] * ts(1) + H[1] * ts(2) + H[2] * ts(3));
      const double T = std::exp(-(v(13) * hp[0] * hp[0] + v(14) * hp[1] * hp[1] + v(15) * hp[2] * hp[2] +
                                  2.0f * (v(16) * hp[0] * hp[1] + v(17) * hp[0] * hp[2] + v(18) * hp[1] * hp[2])));
      // In a centric group the inverted atom cancels the sine part, so only the cosine is kept;
      // the doubling enters through Cen in D.
      const std::complex<double> E(std::cos(phi), acentric ? std::sin(phi) : 0.0);
      if (!o.Nuclear_From_File) {
        float fr = 1.0f, fi = 0.0f;
        if (e < 0) Particle_Form_Factor(p, ph, e, a, s2, hp, fr, fi);
        Sn += std::complex<double>(fr, fi) * T * E;
      }
      if (mpol) {
        Sm += T * E;
      } else if (model) {
        // direction in the atom's frame: Cr_Orth R Orth_Cr L u
        korv::Vec3f w2{}, w3{}, dir{};
        for (int i = 1; i <= 3; ++i) w2(i) = oc(i, 1) * Lu(1) + oc(i, 2) * Lu(2) + oc(i, 3) * Lu(3);
        for (int i = 1; i <= 3; ++i)
          w3(i) = static_cast<float>(Rs(i, 1)) * w2(1) + static_cast<float>(Rs(i, 2)) * w2(2) +
                  static_cast<float>(Rs(i, 3)) * w2(3);
        for (int i = 1; i <= 3; ++i) dir(i) = co(i, 1) * w3(1) + co(i, 2) * w3(2) + co(i, 3) * w3(3);
        float mr = 0, mi = 0;
        if (want) {
          Form_Factor_By_Model(p, a, s2, dir, mr, mi, &dRe, &dIm);
          for (int q = 19; q <= NV; ++q) {
            // T0 is included here because these sums bypass the multiplication by T0 that Sm
            // receives after the operator loop.
            const std::complex<double> d = std::complex<double>(dRe(q), dIm(q)) * T * E * T0;
            dr[q - 1] += static_cast<float>(d.real());
            di[q - 1] += static_cast<float>(d.imag());
          }
        } else {
          Form_Factor_By_Model_Value(p, a, s2, dir, mr, mi);
        }
        Sm += std::complex<double>(mr, mi) * T * E;
      }
    }
    FN += bn * T0 * Sn;
    FM0 += K * T0 * Sm;
    // Must follow the operator loop, as it needs the complete Sm. Only values 19 to 22, the MPOL
    // weights, are filled.
    if (mpol && want)
      for (int q = 19; q <= 22; ++q) {
        const std::complex<double> d = std::complex<double>(dRe(q), dIm(q)) * T0 * Sm;
        dr[q - 1] = static_cast<float>(d.real());
        di[q - 1] = static_cast<float>(d.imag());
      }
  }
  // With nuclear factors from the file the loop left FN at 0, and it is replaced here as a whole.
  if (o.Nuclear_From_File && in_arrays && RA.REFS.extent(2) >= 6) FN = {RA.REFS(iref, 5, p), RA.REFS(iref, 6, p)};

  // the reflection's magnetic scale factor: phase slots 1..5, 12
  const int k = in_arrays ? std::abs(RA.ICOD(iref, p)) : 0;
  static const int Scale_Slot[6] = {1, 2, 3, 4, 5, 12};
  float us = 0.0f;
  int uslot = 0;
  if (k >= 1 && k <= 6) {
    // ICOD 6 maps to slot 12, not 6. When the number is out of range uslot stays 0, which later
    // also suppresses the scale derivative.
    uslot = Scale_Slot[k - 1];
    us = pp.Values(uslot);
  } else {
    Error_Box("  Warning!!, Integer identifying scale factor larger than 6. A zero is assumed.");
  }
  const std::complex<double> FM = static_cast<double>(us) * FM0;
  const float FNr = static_cast<float>(FN.real()), FNi = static_cast<float>(FN.imag());
  const float FMr = static_cast<float>(FM.real()), FMi = static_cast<float>(FM.imag());
  if (in_arrays) {
    RA.GGI(iref, p) = D * FNr;
    RA.CCI(iref, p) = D * FNi;
    RA.ASFA(iref, p) = D * FMr / MSL;
    RA.BSFA(iref, p) = D * FMi / MSL;
    if (iref <= RA.Mag_Int.extent(1) && p <= RA.Mag_Int.extent(2)) RA.Mag_Int(iref, p) = D * D * static_cast<float>(std::norm(FM));
  }
  // step 9: the ratio
  const float q2 = in_arrays ? RA.GAM(iref, p) : 0.0f;
  const double X = FN.real() * FM.real() + FN.imag() * FM.imag();
  const double Kq = std::norm(FN) + q2 * std::norm(FM);
  const double Pp = o.P_Plus, Pm = o.P_Minus;
  Flipping_Extinction_Output ext;
  const int model = P.Ext_Model;
  const bool with_ext = model >= 1 && model <= 4;
  if (with_ext) {
    // The extinction step receives FN and FM without D, on the same scale as the ratio.
    Flipping_Extinction_Input in;
    in.Model = model;
    for (int i = 0; i < 6; ++i) in.E[i] = pp.Values(13 + i);
    in.E_Refined[0] = pp.Numbers(13) != 0;
    in.E_Refined[1] = pp.Numbers(14) != 0;
    in.Int_Kind = P.Pattern(p).ipow;  // powder clusters (|ipow| 2) have no extinction here
    in.Lambda = P.Pattern(p).Lambda;
    in.Hvec = c.Hvec;
    in.Stl2 = s2;
    in.q2 = q2;
    if (in_arrays && RA.REFS.extent(2) >= 3) {
      in.P = RA.REFS(iref, 1, p);
      in.A = RA.REFS(iref, 2, p);
      in.B = RA.REFS(iref, 3, p);
    }
    in.FNr = FNr, in.FNi = FNi, in.FMr = FMr, in.FMi = FMi;
    Flipping_Extinction(in, ext);
    if (in_arrays) {
      RA.HALFL(iref, p) = ext.yp;
      RA.HALFG(iref, p) = ext.ym;
      RA.CORR(iref, p) = ext.y0;
    }
  }
  // N/Dn with a+- b+- of the two beams; without a model y+ = y- = 1, y0 = 0
  const double yp = ext.yp, ym = ext.ym, y0 = with_ext ? ext.y0 : 0.0;
  const double ap = (yp * (1 + Pp) + ym * (1 - Pp)) / 2, bp = (yp * (1 + Pp) - ym * (1 - Pp)) / 2;
  const double am = (yp * (1 - Pm) + ym * (1 + Pm)) / 2, bm = (yp * (1 - Pm) - ym * (1 + Pm)) / 2;
  const double E0 = y0 * q2 * (1 - q2) * std::norm(FM);
  // Example without extinction: FN = 1, FM = 0.1, q2 = 0.5 and full polarisation give Kq = 1.005,
  // X = 0.1, ap = bp = am = 1 and bm = -1, so Nu = 1.105, De = 0.905 and R = 1.221.
  const double Nu = Kq * ap + 2 * q2 * bp * X + E0;
  const double De = Kq * am + 2 * q2 * bm * X + E0;
  // phase of FM
  if (in_arrays && Job.Patterns(p).Fou != 0) {
    const double Q = std::norm(FM);
    if (acentric) {
      // The clamp keeps rounding from pushing the sine outside the domain of asin. The arcsine
      // covers only half the circle, so a negative real part reflects it: FM = -1 - i gives
      // -0.785, then 3.927, which is 225 degrees.
      double sv = std::fabs(Q) < 1e-5 ? 0.0 : std::clamp(FM.imag() / std::sqrt(Q), -1.0, 1.0);
      double al = std::fabs(Q) < 1e-6 ? 0.0 : std::asin(sv);
      if (FM.real() < 0) al = PI - al;
      if (al < 0) al += TWOPI;
      RA.FHASEN(iref, p) = static_cast<float>(al);
    } else {
      RA.FHASEN(iref, p) = FM.real() < 0 ? PI : 0.0f;
    }
  }
  // step 11: the magnetic amplitude from the observed ratio (centric, |Fou|
  // 6) in ALFI with its sigma in BETI and the two roots in Aux_Arr(1..2, Iref, p);
  // any other centric reflection keeps its calculated amplitude there with
  // its sign (sigma 0), an acentric one the modulus
  if (in_arrays) {
    Flipping_Amplitude fa;
    const bool in_obs = iref <= RA.FOBS.extent(1) && p <= RA.FOBS.extent(2) && iref <= RA.SIGM.extent(1) &&
                        p <= RA.SIGM.extent(2);
    if (!acentric && std::abs(Job.Patterns(p).Fou) == 6 && in_obs) {
      // FN and the calculated amplitude both carry D here, so the solved amplitude is on the scale
      // of ASFA.
      Flipping_Amplitude_From_Ratio(RA.FOBS(iref, p), RA.SIGM(iref, p), q2, o.P_Plus, o.P_Minus,
                                    static_cast<float>(yp), static_cast<float>(ym), static_cast<float>(y0),
                                    RA.GGI(iref, p), RA.ASFA(iref, p), fa);
    } else if (!acentric) {
      fa.M = RA.ASFA(iref, p);
    } else {
      fa.M = std::hypot(RA.ASFA(iref, p), RA.BSFA(iref, p));
    }
    if (iref <= RA.ALFI.extent(1) && p <= RA.ALFI.extent(2)) RA.ALFI(iref, p) = fa.M;
    if (iref <= RA.BETI.extent(1) && p <= RA.BETI.extent(2)) RA.BETI(iref, p) = fa.sM;
    if (RA.Aux_Arr.extent(1) >= 2 && iref <= RA.Aux_Arr.extent(2) && p <= RA.Aux_Arr.extent(3)) {
      RA.Aux_Arr(1, iref, p) = fa.M1;
      RA.Aux_Arr(2, iref, p) = fa.M2;
    }
    if (o.Amplitude) *o.Amplitude = fa;
  }
  if (!(std::fabs(De) > 1e-30)) return;  // no defined ratio: R = 1
  R = static_cast<float>(Nu / De);
  if (!derivs) return;

  // dR/dFMr, dR/dFMi (directly and through the y's), dR/dy
  const double dK[2] = {2 * q2 * FM.real(), 2 * q2 * FM.imag()};
  const double dX[2] = {FN.real(), FN.imag()};
  const double dE0[2] = {y0 * q2 * (1 - q2) * 2 * FM.real(), y0 * q2 * (1 - q2) * 2 * FM.imag()};
  const double Qf = q2 * (1 - q2) * std::norm(FM);
  // Nu regrouped by factor: y+ (1 + P+)/2 (Kq + 2 q2 X) + y- (1 - P+)/2 (Kq - 2 q2 X) + y0 Qf. De
  // has the same form with the sign of the polarisation reversed and P- in place of P+.
  const double dN_dy[3] = {(Kq + 2 * q2 * X) * (1 + Pp) / 2, (Kq - 2 * q2 * X) * (1 - Pp) / 2, Qf};
  const double dD_dy[3] = {(Kq + 2 * q2 * X) * (1 - Pm) / 2, (Kq - 2 * q2 * X) * (1 + Pm) / 2, Qf};
  double dR_dy[3];
  for (int t = 0; t < 3; ++t) dR_dy[t] = (dN_dy[t] * De - Nu * dD_dy[t]) / (De * De);
  double dR_dF[2];
  for (int j = 0; j < 2; ++j) {
    const double dN = dK[j] * ap + 2 * q2 * bp * dX[j] + dE0[j];
    const double dD = dK[j] * am + 2 * q2 * bm * dX[j] + dE0[j];
    dR_dF[j] = (dN * De - Nu * dD) / (De * De);
    // Indirect part, through the change of the y's with FM. For models 2 and 3 dYF is 0 and
    // nothing is added.
    if (with_ext) dR_dF[j] += dR_dy[0] * ext.dYF[j] + dR_dy[1] * ext.dYF[2 + j] + dR_dy[2] * ext.dYF[4 + j];
  }
  auto& Dv = RA.Param.DERIV;
  const int nref = RA.Param.N_Refined;
  // Contributions accumulate, so values sharing a parameter number sum into one entry, and DERIV
  // is not cleared here. Numbers outside 1..N_Refined are ignored, which covers 0 for a fixed
  // value.
  auto add = [&](int n, float mult, double d) {
    if (n >= 1 && n <= nref) Dv(n) += static_cast<float>(d) * mult;
  };
  // scale: dFM/du = FM0
  if (uslot != 0) add(pp.Numbers(uslot), pp.Codes(uslot), dR_dF[0] * FM0.real() + dR_dF[1] * FM0.imag());
  if (with_ext)
    for (int i = 0; i < 6; ++i)
      add(pp.Numbers(13 + i), pp.Codes(13 + i),
          dR_dy[0] * ext.dYp[i] + dR_dy[1] * ext.dYm[i] + dR_dy[2] * ext.dY0[i]);
  for (int j = 0; j < nat; ++j) {
    const Refine_Atom_Type& at = Job.Atoms(c.Iat0 + j + 1);
    if (at.N_t <= 3) continue;
    const float* dr = &dFMr[static_cast<size_t>(j) * NV];
    const float* di = &dFMi[static_cast<size_t>(j) * NV];
    // The rows hold derivatives of the unscaled FM0, so the magnetic scale us is applied here.
    for (int q = 19; q <= NV; ++q)
      if (at.Numbers(q) != 0) add(at.Numbers(q), at.Codes(q), us * (dR_dF[0] * dr[q - 1] + dR_dF[1] * di[q - 1]));
  }
}

}  // namespace refine
