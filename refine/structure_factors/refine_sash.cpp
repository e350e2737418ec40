/*
 * Computes the complex amplitude of one object atom and, on request, its derivatives with respect
 * to radius, scale and term coefficients. The atom's Spc selects a definition, the Species tables
 * give the atomic factor, and both meet in one sum over the terms. The derivatives reuse the
 * harmonics and Bessel values of that sum. Those Bessel values sit in scratch arrays at file
 * level, so two calls must not overlap.
 */
#include "refine_sash.h"

#include <cmath>
#include <complex>
#include <cstdlib>
#include <span>

#include "korv_crystal_metrics.h"
#include "korv_reflections_utilities.h"
#include "korv_spherical_harmonics.h"
#include "refine_crystal_kernel.h"
#include "refine_job_model.h"
#include "refine_run_arrays.h"
#include "refine_scatterers.h"

namespace refine {

std::vector<Sash_Definition> Sash_Definitions;

namespace {
double Sj[Sash_Max_Order + 1], Dj[Sash_Max_Order + 1];
// Powers of i, indexed by l & 3: order 6 gives index 2, hence -1.
const std::complex<double> I_pow[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
}  // namespace

void Eval_Sym_Adapted_Harmonics(int p, int ph, int N, int a, float s2f, const float* hp, float& fr, float& fi,
                                float* dfr, float* dfi) {
  fr = 1.0f;
  fi = 0.0f;
  if (dfr && dfi)
    for (int k = 0; k < 64; ++k) dfr[k] = dfi[k] = 0.0f;
  const Refine_Atom_Type& at = Job.Atoms(a);
  const auto& x = at.Values;
  const int j = std::abs(N);
  const double s2 = s2f;
  // atomic factor of the species
  const auto& c = Species.Species_Coeff;
  double f = c(9, j, p) + Species.Species_Fp(j, p);
  for (int i = 0; i < 4; ++i) f += c(2 * i + 1, j, p) * std::exp(-c(2 * i + 2, j, p) * s2);
  // For electrons the Mott-Bethe relation converts the X-ray factor, with word 11 as Z. At s2 = 0
  // the division is skipped and f keeps its X-ray value.
  if (std::abs(Job.Patterns(p).Phase(ph).Jtyp) == 4 && s2 > 0) f = 0.023934 * (c(11, j, p) - f) / s2;
  const std::complex<double> fat(f, Species.Species_Fpp(j, p));

  const Sash_Definition* d = nullptr;
  // Spc counts from 1; outside the list d stays null, n is 0 and the amplitude comes out as zero.
  if (at.Spc >= 1 && at.Spc <= static_cast<int>(Sash_Definitions.size())) d = &Sash_Definitions[at.Spc - 1];
  const int n = d ? std::min(d->N, Sash_Max_Terms) : 0;
  const double Q = 12.566370614359172 * std::sqrt(s2);
  const double r = x(19), xr = r * Q;
  // local direction of the scattering vector
  const korv::Vec3f u = korv::unit_cart_hklr(korv::Vec3f{{hp[0], hp[1], hp[2]}}, Job.Phases(ph).Cell);
  korv::Vec3f w{};
  if (d)
    for (int i = 1; i <= 3; ++i) w(i) = d->M(i, 1) * u(1) + d->M(i, 2) * u(2) + d->M(i, 3) * u(3);
  int L = 0;
  for (int k = 1; k <= n; ++k) L = std::max(L, d->Terms(1, k));
  L = std::min(L, Sash_Max_Order);
  int nm = 0;
  for (int k = 0; k <= Sash_Max_Order; ++k) Sj[k] = Dj[k] = 0.0;
  korv::Sph_Bessel_Jn(L, xr, nm, std::span<double>(Sj, L + 1), std::span<double>(Dj, L + 1));
  const bool ylm = d && d->Type.substr(0, 4) == "ylmp";
  std::complex<double> S = 0, dS = 0;
  double Y[Sash_Max_Terms + 1] = {};
  for (int k = 1; k <= n; ++k) {
    const int l = d->Terms(1, k);
    Y[k] = ylm ? korv::Real_Spher_Harm(l, d->Terms(2, k), d->Terms(3, k), w) : korv::Cubic_Harmonic(l, d->Terms(2, k), w);
    const double jl = l <= Sash_Max_Order ? Sj[l] : 0.0, djl = l <= Sash_Max_Order ? Dj[l] : 0.0;
    S += I_pow[l & 3] * double(x(20 + k)) * Y[k] * jl;
    dS += I_pow[l & 3] * double(x(20 + k)) * Y[k] * djl;
  }
  // Cancels Y00 = 1 / (2 sqrt(pi)), so a lone monopole gives scale x coefficient x fat x j0.
  constexpr double two_sqrt_pi = 3.544907701811032;
  const std::complex<double> P = two_sqrt_pi * double(x(20)) * fat;
  const std::complex<double> F = S * P;
  fr = static_cast<float>(F.real());
  fi = static_cast<float>(F.imag());
  const bool want = dfr && dfi && Run_Arrays.Param.N_Refined > 0 && std::abs(Job.Options.Cry) < 2 &&
                    !(ph <= Crystal_Kernel_Phases.size() && Crystal_Kernel_Phases(ph).No_Atom_Codes);
  if (!want) return;
  auto put = [&](int v, std::complex<double> z) {
    if (at.Numbers(v) == 0) return;
    dfr[v - 1] = static_cast<float>(z.real());
    dfi[v - 1] = static_cast<float>(z.imag());
  };
  // The Bessel argument is r Q, so the chain rule brings in the factor Q.
  put(19, P * Q * dS);
  // Built without the scale instead of dividing F by it, so it also holds at scale zero.
  put(20, S * two_sqrt_pi * fat);
  for (int k = 1; k <= n; ++k) {
    const int l = d->Terms(1, k);
    put(20 + k, P * I_pow[l & 3] * Y[k] * (l <= Sash_Max_Order ? Sj[l] : 0.0));
  }
}

}  // namespace refine
