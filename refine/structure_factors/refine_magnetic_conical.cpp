/*
 * Computes the magnetic intensity of one reflection for a conical spiral as an orientation factor
 * times a squared scalar sum over the atoms. The vector number first decides between fundamental
 * and satellite, which selects the orientation factor and the cosine or sine of the cone angle.
 * The cone axis comes from the phase's first atom and is cached per phase, so a changed axis takes
 * effect only after that cache is cleared. One loop then sums the atoms into CW, and a second uses
 * these terms to add derivatives to DERIV.
 */
#include "refine_magnetic_conical.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "korv_propagation_vectors.h"
#include "korv_text.h"
#include "refine_job_model.h"
#include "refine_magnetic_kernel.h"
#include "refine_run_arrays.h"
#include "refine_scatterers.h"

namespace refine {

namespace {

constexpr float TWOPI = 6.2831855f;
constexpr float DEG = 0.017453292f;

// Per-call working storage: cos phi_j, sin phi_j, N_j, N_j / Occ, Re_j, Im_j.
struct Cone_Work {
  // The buffers grow together, so the size of c stands for them all. Old contents survive a call,
  // and used tells the derivative loop which entries belong to the present one.
  std::vector<float> c, s, N, N0, re, im;
  std::vector<char> used;
  void size(int nat) {
    const size_t n = static_cast<size_t>(nat);
    if (c.size() >= n) return;
    for (auto* v : {&c, &s, &N, &N0, &re, &im}) v->resize(n);
    used.resize(n);
  }
};
Cone_Work CW;

}  // namespace

void Struct_Factor_Conical(const Kernel_Call& c, const int hint[3], float& Fc2, int ik) {
  Fc2 = 0.0f;
  const int p = c.Ipat, ph = c.Iph, nat = c.Nat;
  const float s2 = c.Stl2;
  // At least one atom is required, because the cone axis is read from the first.
  if (ph < 1 || ph > Job.Phases.size() || nat < 1 || !(s2 > 0.0f)) return;
  const Refine_Phase_Type& P = Job.Phases(ph);
  auto& RA = Run_Arrays;
  // 1. vector number and sign
  if (ik < 0) {
    const auto& I = RA.IHKL;
    ik = c.Iref >= 1 && c.Iref <= I.extent(1) && p >= 1 && p <= I.extent(2) ? I(c.Iref, p) : 0;
  }
  const int nvk = std::abs(P.Nvk);
  if (ik < 0 || ik > nvk) return;
  float sigma = -1.0f;
  // Only vectors in the upper half of the list can get +1, and only if K and -K are not equivalent
  // for the lattice letter, the second character of the symbol. A trimmed symbol shorter than two
  // characters counts as P.
  if (ik > nvk / 2 && ik >= 1 && ik <= P.Kvec_Values.extent(1)) {
    const korv::Vec3f kv{{P.Kvec_Values(ik, 1), P.Kvec_Values(ik, 2), P.Kvec_Values(ik, 3)}};
    const std::string lattice(korv::trimmed(P.SpG.Lattice_Symbol).size() < 2 ? "P" : P.SpG.Lattice_Symbol.substr(1, 1));
    sigma = korv::K_Equiv_Minus_K(kv, lattice) ? -1.0f : 1.0f;
  }
  const bool satellite = ik != 0;
  // 3. cone axis of the first atom, Cartesian to crystallographic, kept
  // until the moments are cleared; the spiral phase of a refined atom is
  // then kept to its fractional part
  Cone_Axis_Cache& cone = Cone_Axis_Of(ph);
  if (!cone.built) {
    const Refine_Atom_Type& a1 = Job.Atoms(c.Iat0 + 1);
    const float pa = a1.Values(9) * DEG, ta = a1.Values(10) * DEG;
    const float sp = std::sin(pa), cp = std::cos(pa), st = std::sin(ta), ct = std::cos(ta);
    const korv::Mat3f& W = P.Cell.Orth_Cr_cel;
    auto omega = [&](float x, float y, float z, float* out) {
      for (int i = 1; i <= 3; ++i) out[i - 1] = W(i, 1) * x + W(i, 2) * y + W(i, 3) * z;
    };
    omega(st * cp, st * sp, ct, cone.axis);
    // The derivatives of the axis are taken per degree, as the angles are stored in degrees; that
    // is the extra factor DEG. The axis does not depend on phi in its z component, hence the 0.
    omega(-st * sp * DEG, st * cp * DEG, 0.0f, cone.dphi);
    omega(ct * cp * DEG, ct * sp * DEG, -st * DEG, cone.dtheta);
    for (int j = 1; j <= nat; ++j) {
      Refine_Atom_Type& at = Job.Atoms(c.Iat0 + j);
      // The reduction writes to the job's atoms and happens only when the cache is rebuilt, so the
      // stored phase stays put between rebuilds.
      if (at.Numbers(8) != 0) at.Values(8) -= std::trunc(at.Values(8));
    }
    cone.built = true;
  }
  const float* axis = cone.axis;
  const float* axis_dphi = cone.dphi;
  const float* axis_dth = cone.dtheta;
  // 4. orientation factor
  const float s = std::sqrt(s2);
  const float* h = &c.Hvec(1);
  // Cosine between Q and the axis, as |Q| = 2 s. An axis product of 0.4 at s = 0.25 gives A = 0.8,
  // and Bf is then 0.25 * 1.64 = 0.41 for a satellite and 0.36 for a fundamental reflection.
  const float A = (axis[0] * h[0] + axis[1] * h[1] + axis[2] * h[2]) / (2.0f * s);
  const float Bf = satellite ? 0.25f * (1.0f + A * A) : std::fabs(1.0f - A * A);
  // 5. atoms
  CW.size(nat);
  double Re = 0.0, Im = 0.0;
  for (int j = 0; j < nat; ++j) {
    const int a = c.Iat0 + j + 1;
    const Refine_Atom_Type& at = Job.Atoms(a);
    const auto& x = at.Values;
    const int q = p <= Species.Atom_Magnetic_Species.extent(2) ? std::abs(Species.Atom_Magnetic_Species(a, p)) : 0;
    // An atom without a magnetic species in this pattern adds nothing to the sums and gets no
    // derivatives.
    CW.used[static_cast<size_t>(j)] = q >= 1;
    if (q < 1) continue;
    // The same choice is repeated in the derivative loop and has to agree with this one.
    const float F = satellite ? std::sin(x(7) * DEG) : std::cos(x(7) * DEG);
    const float phi =
        TWOPI * (x(1) * hint[0] + x(2) * hint[1] + x(3) * hint[2] + (satellite ? sigma * x(8) : 0.0f));
    const float g = Magnetic_Form_Factor(p, q, s2);
    const double N0 = std::exp(-static_cast<double>(s2) * x(4)) * Mag_Scatt_Length * g;
    const float N = static_cast<float>(N0 * x(5));
    const size_t k = static_cast<size_t>(j);
    CW.N0[k] = static_cast<float>(N0);
    CW.c[k] = std::cos(phi);
    CW.s[k] = std::sin(phi);
    CW.N[k] = N;
    CW.re[k] = CW.c[k] * N * F * x(6);
    CW.im[k] = CW.s[k] * N * F * x(6);
    Re += CW.re[k];
    Im += CW.im[k];
  }
  const float C2 = static_cast<float>(Re * Re + Im * Im);
  Fc2 = Bf * C2;
  const bool derivs = RA.Param.N_Refined > 0 && std::abs(Job.Options.Cry) < 2;
  if (!derivs) return;
  auto& D = RA.Param.DERIV;
  const int nref = RA.Param.N_Refined;
  const float re = static_cast<float>(Re), im = static_cast<float>(Im);
  const float dB = satellite ? 0.5f * A : -2.0f * A;  // dB/dA
  for (int j = 0; j < nat; ++j) {
    const size_t k = static_cast<size_t>(j);
    if (!CW.used[k]) continue;
    const Refine_Atom_Type& at = Job.Atoms(c.Iat0 + j + 1);
    const auto& x = at.Values;
    const float F = satellite ? std::sin(x(7) * DEG) : std::cos(x(7) * DEG);
    const float dF = satellite ? std::cos(x(7) * DEG) * DEG : -std::sin(x(7) * DEG) * DEG;
    // Raising phi_j turns Re_j into -Im_j and Im_j into Re_j, so the derivative of Re^2 + Im^2 is
    // twice this cross term.
    const float cross = im * CW.re[k] - re * CW.im[k];     // d(phase) term
    const float along = re * CW.c[k] + im * CW.s[k];       // d(amplitude) term
    // Slots 9 and 10 hold the common cone axis and are read from the first atom only.
    for (int v = 1; v <= (j == 0 ? 10 : 8); ++v) {
      const int n = at.Numbers(v);
      if (n <= 0 || n > nref || n > D.size()) continue;
      float d = 0.0f;
      // The integer indices appear here as in phi_j; using c.Hvec instead would not match the
      // phase that was summed.
      if (v <= 3) d = 2.0f * Bf * TWOPI * static_cast<float>(hint[v - 1]) * cross;
      else if (v == 4) d = -2.0f * Bf * s2 * (re * CW.re[k] + im * CW.im[k]);
      else if (v == 5) d = 2.0f * Bf * along * CW.N0[k] * F * x(6);  // the product: Occ = 0 allowed
      else if (v == 6) d = 2.0f * Bf * along * CW.N[k] * F;
      else if (v == 7) d = 2.0f * Bf * along * CW.N[k] * x(6) * dF;
      else if (v == 8) d = satellite ? 2.0f * Bf * TWOPI * sigma * cross : 0.0f;
      else if (v == 9) d = C2 * dB * (h[0] * axis_dphi[0] + h[1] * axis_dphi[1] + h[2] * axis_dphi[2]) / (2.0f * s);
      else d = C2 * dB * (h[0] * axis_dth[0] + h[1] * axis_dth[1] + h[2] * axis_dth[2]) / (2.0f * s);
      // Contributions add up, so atoms sharing a parameter number are combined, each scaled by its
      // own codeword multiplier.
      D(n) += at.Codes(v) * d;
    }
  }
}

}  // namespace refine
