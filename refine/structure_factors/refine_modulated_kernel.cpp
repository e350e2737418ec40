#include "refine_modulated_kernel.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_math_general.h"
#include "refine_job_model.h"
#include "refine_particle_form_factor.h"
#include "refine_run_arrays.h"
#include "refine_scatterers.h"

namespace refine {

namespace {

constexpr float TWOPI = 6.2831855f;
constexpr float PI = 3.1415927f;
constexpr int NS = N_Atom_Params;  // derivative slots per atom
constexpr int MaxSets = 8;

// Denominators of the vector components, per phase, with the vectors and
// magnetic flags they were found for (the search is rerun only when these
// change).
struct Denominator_Cache {
  std::vector<std::array<float, 4>> key;  // k and the magnetic flag, per vector
  std::vector<std::array<int, 3>> den;
};
std::vector<Denominator_Cache> Denominators;

int denominator(float v) {
  if (korv::zbelongn(v)) return 1;
  for (int X = 1; X <= 500; ++X)
    for (int Y = 2; Y <= 1000; ++Y)
      if (std::fabs(static_cast<float>(X) / static_cast<float>(Y) - v) < 0.001f) return Y;
  return 1;  // no fraction qualifies (|v| above about 250)
}

bool wave_slots_of(int slot, int nki) { return slot >= 19 && slot <= 7 * nki + 18; }

// Per-call work: the products of H with the operators and shift matrices,
// and the atoms' derivative accumulators of a0 and a1.
struct Mod_Work {
  std::vector<float> hp, tau;  // 3 and 1 per operator
  std::vector<float> m;        // 3 per (set, operator)
  std::vector<float> sh;       // shift phase per (set, operator)
  std::vector<float> htc;      // H . c per centring vector c
  std::vector<float> ktc;      // k . c per (centring vector, propagation vector)
  std::vector<float> d0, d1;   // NS per atom
  std::vector<float> e0, e1;   // NS per atom: of b0, b1 (particle objects)
  // a0, a1 carry the real factor, b0, b1 the imaginary one (the same sums
  // for an ordinary atom, whose f'' does not depend on the operator)
  std::vector<float> a0, a1, b0, b1, g, gpp, t0, t0pp;
  std::vector<char> object;
  void size(int nat, int nsym, int nlat, int nvk) {
    const size_t a = static_cast<size_t>(nat), s = static_cast<size_t>(nsym);
    if (htc.size() < static_cast<size_t>(nlat)) htc.resize(static_cast<size_t>(nlat));
    if (ktc.size() < static_cast<size_t>(nlat * nvk)) ktc.resize(static_cast<size_t>(nlat * nvk));
    if (hp.size() < 3 * s) {
      hp.resize(3 * s);
      tau.resize(s);
      m.resize(3 * MaxSets * s);
      sh.resize(MaxSets * s);
    }
    if (a0.size() < a) {
      for (auto* v : {&d0, &d1, &e0, &e1}) v->resize(NS * a);
      for (auto* v : {&a0, &a1, &b0, &b1, &g, &gpp, &t0, &t0pp}) v->resize(a);
      object.resize(a);
    }
  }
};
Mod_Work MW;

// The shift matrix of set D under operator o (0-based) and its phase; the
// identity (and its listed phase) for operator 1.
bool shift_matrix(const Refine_Phase_Type& P, int D, int o, korv::Mat3i& M, float& ph) {
  const Pcr_Magnetic_Symmetry_Type& ms = P.Pcr.Magnetic_Symmetry;
  const size_t at = static_cast<size_t>(MaxSets * o + D - 1);
  ph = at < ms.Dep_Phase.size() ? ms.Dep_Phase[at] : 0.0f;
  M = korv::Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  if (o == 0) return true;
  if (at >= ms.Dep_Rot_Index.size()) return false;
  const int idx = ms.Dep_Rot_Index[at];
  const korv::Rot_Table_Entry* e = korv::rot_table_entry(idx, std::abs(idx) > 24);
  if (e == nullptr) return false;
  M = e->Rot;
  return true;
}

korv::Vec3f cell_lengths(int ph, int p) {
  if (p >= 1 && p <= Job.Patterns.size() && ph <= Job.Patterns(p).Phase.size()) {
    const auto& cp = Job.Patterns(p).Phase(ph).Cell_Par;
    if (cp(1) > 0.0f && cp(2) > 0.0f && cp(3) > 0.0f) return korv::Vec3f{{cp(1), cp(2), cp(3)}};
  }
  return Job.Phases(ph).Cell.cell_len;
}

// Whether a displacive wave of the phase runs along vector k (the reader's
// flag, or a wave of one of the phase's atoms).
bool displacive_vector(int iph, int k) {
  const Refine_Phase_Type& P = Job.Phases(iph);
  if (k <= P.Modulation_K_Flag.ubound() && P.Modulation_K_Flag(k) != 0) return true;
  int iat0 = 0;
  for (int q = 1; q < iph; ++q) iat0 += Job.Phases(q).Nat;
  for (int j = 1; j <= P.Nat && iat0 + j <= Job.Atoms.size(); ++j) {
    const Refine_Atom_Type& a = Job.Atoms(iat0 + j);
    for (int w = 1; w <= std::min(a.Nki, Max_Atom_Waves); ++w)
      if (a.Dvek(w) == k && a.Dep(w) >= 1) return true;
  }
  return false;
}

}  // namespace

void Supercell_Multipliers(int iph, int kn, int N[3]) {
  N[0] = N[1] = N[2] = 1;
  if (iph < 1 || iph > Job.Phases.size() || kn <= 0) return;
  const Refine_Phase_Type& P = Job.Phases(iph);
  kn = std::min(kn, P.Kvec_Values.extent(1));
  if (Denominators.size() < static_cast<size_t>(iph)) Denominators.resize(static_cast<size_t>(iph));
  Denominator_Cache& D = Denominators[static_cast<size_t>(iph) - 1];
  D.key.resize(static_cast<size_t>(kn));
  D.den.resize(static_cast<size_t>(kn), {0, 0, 0});
  for (int k = 1; k <= kn; ++k) {
    // a vector that carries a moment and no displacive wave leaves the
    // displaced structure periodic in the cell
    const bool mag = k <= P.Magnetic_K_Flag.ubound() && P.Magnetic_K_Flag(k) != 0 && !displacive_vector(iph, k);
    const std::array<float, 4> key = {P.Kvec_Values(k, 1), P.Kvec_Values(k, 2), P.Kvec_Values(k, 3), mag ? 1.0f : 0.0f};
    auto& den = D.den[static_cast<size_t>(k) - 1];
    if (D.key[static_cast<size_t>(k) - 1] != key || den[0] == 0) {
      D.key[static_cast<size_t>(k) - 1] = key;
      for (int c = 0; c < 3; ++c) den[static_cast<size_t>(c)] = mag ? 1 : denominator(std::fabs(key[static_cast<size_t>(c)]));
    }
    for (int c = 0; c < 3; ++c) N[c] = korv::ppcm(N[c], den[static_cast<size_t>(c)]);
  }
}

void Atom_Modulation_Displacement(float U[3], int iph, int i, int s, int n1, int n2, int n3) {
  U[0] = U[1] = U[2] = 0.0f;
  if (iph < 1 || iph > Job.Phases.size() || i < 1 || i > Job.Atoms.size() || s < 1) return;
  const Refine_Phase_Type& P = Job.Phases(iph);
  const Refine_Atom_Type& at = Job.Atoms(i);
  const korv::Vec3f L = cell_lengths(iph, 1);
  for (int w = 1; w <= std::min(at.Nki, Max_Atom_Waves); ++w) {
    const int D = at.Dep(w), v = at.Dvek(w);
    if (D < 1 || D > std::min(P.DepMat, MaxSets) || v < 1 || v > std::min(std::abs(P.Nvk), P.Kvec_Values.extent(1))) continue;
    korv::Mat3i M;
    float ph = 0.0f;
    if (!shift_matrix(P, D, s - 1, M, ph)) continue;
    const int s0 = 7 * w + 12;
    const auto& x = at.Values;
    const float g = TWOPI * (x(s0 + 6) + ph + P.Kvec_Values(v, 1) * n1 + P.Kvec_Values(v, 2) * n2 + P.Kvec_Values(v, 3) * n3);
    float W[3];
    for (int c = 0; c < 3; ++c) W[c] = (x(s0 + c) * std::cos(g) + x(s0 + 3 + c) * std::sin(g)) / L(c + 1);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) U[r] += static_cast<float>(M(r + 1, c + 1)) * W[c];
  }
}

void Struct_Factor_Modulated(const Kernel_Call& c, float& Fc2) {
  Fc2 = 0.0f;
  const int p = c.Ipat, ph = c.Iph, nat = c.Nat;
  if (ph < 1 || ph > Job.Phases.size() || ph > Crystal_Kernel_Phases.size() || p < 1 || p > Job.Patterns.size())
    return;
  Refine_Phase_Type& P = Job.Phases(ph);
  const Crystal_Kernel_Phase& K = Crystal_Kernel_Phases(ph);
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  const auto& pp = pat.Phase(ph);
  auto& RA = Run_Arrays;
  const float s2 = c.Stl2;
  const int nsym = std::min(c.Nsym, K.Nsym);
  const bool centric = c.Cen == 2;
  // 2. the supercell
  const bool pairs = P.Minus_K || (!P.Nvk_Sign_Flag.empty() && (P.Nvk_Sign_Flag[0] == 'Y' || P.Nvk_Sign_Flag[0] == 'y'));
  int kn = pairs ? P.Nvk / 2 : P.Nvk;
  if (P.Nvk == 0) kn = 1;
  int N[3];
  Supercell_Multipliers(ph, kn, N);
  const float ncell = static_cast<float>(N[0] * N[1] * N[2]);
  const float fac = centric ? 0.5f / ncell : 1.0f / ncell;
  // 3. H with the operators and shift matrices
  const int nsets = std::min(std::max(P.DepMat, 0), MaxSets);
  const int nvk = std::min(std::abs(P.Nvk), P.Kvec_Values.extent(1));
  // The centring vectors c are summed, not counted: the image of an atom
  // under c has its phase advanced by k.c (the superspace centring (c, 0);
  // P. M. de Wolff, Acta Cryst. A30 (1974) 777), which moves the satellites
  // of the lattice's own k differently from the main reflections.
  const auto& lt = P.SpG.Latt_trans;
  const bool table = P.SpG.Num_Latt >= 1 && lt.extent(1) >= 3 && lt.extent(2) >= P.SpG.Num_Latt;
  const int nlat = table ? P.SpG.Num_Latt : 1;
  MW.size(std::max(nat, 1), std::max(nsym, 1), nlat, std::max(nvk, 1));
  const float H[3] = {c.Hvec(1), c.Hvec(2), c.Hvec(3)};
  for (int l = 1; l <= nlat; ++l) {
    float tc[3] = {0.0f, 0.0f, 0.0f};
    if (table)
      for (int i = 0; i < 3; ++i) tc[i] = lt(i + 1, l);
    MW.htc[static_cast<size_t>(l - 1)] = H[0] * tc[0] + H[1] * tc[1] + H[2] * tc[2];
    for (int v = 1; v <= nvk; ++v)
      MW.ktc[static_cast<size_t>((l - 1) * nvk + v - 1)] =
          P.Kvec_Values(v, 1) * tc[0] + P.Kvec_Values(v, 2) * tc[1] + P.Kvec_Values(v, 3) * tc[2];
  }
  for (int o = 0; o < nsym; ++o) {
    const float* R = &K.R[9 * static_cast<size_t>(o)];
    const float* t = &K.T[3 * static_cast<size_t>(o)];
    for (int i = 0; i < 3; ++i) MW.hp[3 * o + i] = o == 0 ? H[i] : H[0] * R[3 * i] + H[1] * R[3 * i + 1] + H[2] * R[3 * i + 2];
    MW.tau[static_cast<size_t>(o)] = o == 0 ? 0.0f : H[0] * t[0] + H[1] * t[1] + H[2] * t[2];
    for (int D = 1; D <= nsets; ++D) {
      korv::Mat3i M;
      float shp = 0.0f;
      const size_t k = static_cast<size_t>(MaxSets * o + D - 1);
      if (!shift_matrix(P, D, o, M, shp)) M = korv::Mat3i{};
      for (int col = 1; col <= 3; ++col)
        MW.m[3 * k + static_cast<size_t>(col) - 1] = H[0] * M(1, col) + H[1] * M(2, col) + H[2] * M(3, col);
      MW.sh[k] = shp;
    }
  }
  const korv::Vec3f L = cell_lengths(ph, p);
  const int nsc = pat.Nsc;
  const bool electrons = std::abs(pp.Jtyp) == 4;
  const int nref = RA.Param.N_Refined;
  const bool derivs = nref > 0 && std::abs(Job.Options.Cry) < 2 && nat >= 1;
  float Ar = 0, Br = 0, Ai = 0, Bi = 0;
  float dP[64], dPi[64];
  for (int j = 0; j < nat; ++j) {
    const int a = c.Iat0 + j + 1;
    Refine_Atom_Type& at = Job.Atoms(a);
    auto& x = at.Values;
    // 1. a refined magnetic phase keeps its fractional part (the same
    // value at every call of a cycle)
    if (at.Numbers(12) != 0) x(12) -= std::trunc(x(12));
    // 4. scattering factor
    const int Ns = Species.Atom_Species(a, p);
    float f = 1.0f, fpp = 0.0f;
    if (Ns > 0) {
      const auto& sc = Species.Species_Coeff;
      if (nsc < 0 && Ns <= -nsc && Species.Species_Table_Points(Ns, p) > 0) {
        Form_Factor_Lookup(p, 2000.0f * std::sqrt(s2), Ns, f);
        f += Species.Species_Fp(Ns, p);
      } else {
        f = sc(1, Ns, p) * std::exp(-sc(2, Ns, p) * s2) + sc(3, Ns, p) * std::exp(-sc(4, Ns, p) * s2) +
            sc(5, Ns, p) * std::exp(-sc(6, Ns, p) * s2) + sc(7, Ns, p) * std::exp(-sc(8, Ns, p) * s2) + sc(9, Ns, p) +
            Species.Species_Fp(Ns, p);
        if (electrons) f = (sc(11, Ns, p) - f) * 0.023934f / s2;  // Mott-Bethe
      }
      fpp = Species.Species_Fpp(Ns, p);
    }
    // A particle object has f = 1 and its complex factor P(s) + i f''(s) per
    // operator, as in the crystal kernel: b0, b1 carry f''(s), and the atom's
    // imaginary weight is Occ Tiso.
    const bool object = Ns < 0;
    const float tiso = std::exp(-x(4) * s2);
    const size_t J = static_cast<size_t>(j);
    MW.object[J] = object ? 1 : 0;
    MW.t0[J] = tiso * f;
    MW.t0pp[J] = object ? tiso : tiso * fpp;
    MW.g[J] = x(5) * MW.t0[J];
    MW.gpp[J] = x(5) * MW.t0pp[J];
    float* d0 = &MW.d0[NS * J];
    float* d1 = &MW.d1[NS * J];
    float* e0 = object ? &MW.e0[NS * J] : d0;
    float* e1 = object ? &MW.e1[NS * J] : d1;
    if (derivs)
      for (int v = 0; v < NS; ++v) d0[v] = d1[v] = e0[v] = e1[v] = 0.0f;
    const int nki = std::min(at.Nki, Max_Atom_Waves);
    const float b11 = x(13), b22 = x(14), b33 = x(15), b12 = x(16), b13 = x(17), b23 = x(18);
    float a0 = 0.0f, a1 = 0.0f, ib0 = 0.0f, ib1 = 0.0f;
    for (int o = 0; o < nsym; ++o) {
      const float* hp = &MW.hp[3 * o];
      const float T = std::exp(-(b11 * hp[0] * hp[0] + b22 * hp[1] * hp[1] + b33 * hp[2] * hp[2] +
                                 2.0f * (b12 * hp[0] * hp[1] + b13 * hp[0] * hp[2] + b23 * hp[1] * hp[2])));
      float Pr = 1.0f, Pi = 0.0f;
      if (object) Particle_Form_Factor(p, ph, Ns, a, s2, hp, Pr, Pi, dP, dPi);
      const float w = T * Pr, wi = T * Pi;
      const float theta0 = TWOPI * (hp[0] * x(1) + hp[1] * x(2) + hp[2] * x(3) + MW.tau[static_cast<size_t>(o)]);
      for (int l = 0; l < nlat; ++l) {
        const float theta = theta0 + TWOPI * MW.htc[static_cast<size_t>(l)];
        const float* kc = &MW.ktc[static_cast<size_t>(l * std::max(nvk, 1))];
        for (int n1 = 0; n1 < N[0]; ++n1)
          for (int n2 = 0; n2 < N[1]; ++n2)
            for (int n3 = 0; n3 < N[2]; ++n3) {
              const float psi = TWOPI * (H[0] * n1 + H[1] * n2 + H[2] * n3);
              // wave term t in cell n: m = H'.M(D, s), its first slot s0,
              // gamma and, for the centre, gamma' of the image through the
              // origin of the atom in cell -n; false when t is not in use
              auto wave_term = [&](int t, const float*& m, int& s0, float& g, float& gp) {
                const int D = at.Dep(t), v = at.Dvek(t);
                if (D < 1 || D > nsets || v < 1 || v > nvk) return false;
                const size_t k = static_cast<size_t>(MaxSets * o + D - 1);
                m = &MW.m[3 * k];
                s0 = 7 * t + 12;
                const float kn = P.Kvec_Values(v, 1) * n1 + P.Kvec_Values(v, 2) * n2 + P.Kvec_Values(v, 3) * n3;
                g = TWOPI * (x(s0 + 6) + MW.sh[k] + kc[v - 1] + kn);
                gp = TWOPI * (x(s0 + 6) + MW.sh[k] + kc[v - 1] - kn);
                return true;
              };
              float sum = 0.0f, sump = 0.0f;
              for (int t = 1; t <= nki; ++t) {
                const float* m = nullptr;
                int s0 = 0;
                float g = 0.0f, gp = 0.0f;
                if (!wave_term(t, m, s0, g, gp)) continue;
                for (int cc = 0; cc < 3; ++cc)
                  sum += m[cc] * (x(s0 + cc) * std::cos(g) + x(s0 + 3 + cc) * std::sin(g)) / L(cc + 1);
                if (centric) {
                  for (int cc = 0; cc < 3; ++cc)
                    sump -= m[cc] * (x(s0 + cc) * std::cos(gp) + x(s0 + 3 + cc) * std::sin(gp)) / L(cc + 1);
                }
              }
              const float Phi = theta + psi + TWOPI * sum;
              const float cs = std::cos(Phi), sn = std::sin(Phi);
              float csp = 0.0f, snp = 0.0f;
              if (centric) {
                const float Phip = -theta + psi + TWOPI * sump;
                csp = std::cos(Phip), snp = std::sin(Phip);
              }
              a0 += w * (cs + csp) * fac;
              a1 += w * (sn + snp) * fac;
              if (object) {
                ib0 += wi * (cs + csp) * fac;
                ib1 += wi * (sn + snp) * fac;
              }
              if (!derivs) continue;
              // d a0, d a1 (and d b0, d b1 of an object) from dPhi (and
              // dPhi'), and from the weights
              auto by_phase = [&](int slot, float dphi, float dphip) {
                d0[slot - 1] += (-w * sn * dphi - w * snp * dphip) * fac;
                d1[slot - 1] += (w * cs * dphi + w * csp * dphip) * fac;
                if (object) {
                  e0[slot - 1] += (-wi * sn * dphi - wi * snp * dphip) * fac;
                  e1[slot - 1] += (wi * cs * dphi + wi * csp * dphip) * fac;
                }
              };
              auto by_weight = [&](float* r0, float* r1, int slot, float dw) {
                r0[slot - 1] += dw * (cs + csp) * fac;
                r1[slot - 1] += dw * (sn + snp) * fac;
              };
              for (int i = 0; i < 3; ++i) by_phase(i + 1, TWOPI * hp[i], centric ? -TWOPI * hp[i] : 0.0f);
              static const int PI_[6] = {0, 1, 2, 0, 0, 1}, QI[6] = {0, 1, 2, 1, 2, 2};
              for (int b = 0; b < 6; ++b) {
                const float q = -(b < 3 ? 1.0f : 2.0f) * hp[PI_[b]] * hp[QI[b]];
                by_weight(d0, d1, 13 + b, q * w);
                if (object) by_weight(e0, e1, 13 + b, q * wi);
              }
              for (int t = 1; t <= nki; ++t) {
                const float* m = nullptr;
                int s0 = 0;
                float g = 0.0f, gp = 0.0f;
                if (!wave_term(t, m, s0, g, gp)) continue;
                float dph = 0.0f, dphp = 0.0f;
                for (int cc = 0; cc < 3; ++cc) {
                  const float q = TWOPI * m[cc] / L(cc + 1);
                  by_phase(s0 + cc, q * std::cos(g), centric ? -q * std::cos(gp) : 0.0f);
                  by_phase(s0 + 3 + cc, q * std::sin(g), centric ? -q * std::sin(gp) : 0.0f);
                  dph += TWOPI * q * (x(s0 + 3 + cc) * std::cos(g) - x(s0 + cc) * std::sin(g));
                  if (centric) dphp -= TWOPI * q * (x(s0 + 3 + cc) * std::cos(gp) - x(s0 + cc) * std::sin(gp));
                }
                by_phase(s0 + 6, dph, dphp);
              }
              // the object's own values: dw = T dP (no division by P)
              if (object)
                for (int v = 19; v <= 64; ++v)
                  if (!wave_slots_of(v, nki)) {
                    by_weight(d0, d1, v, T * dP[v - 1]);
                    by_weight(e0, e1, v, T * dPi[v - 1]);
                  }
            }
      }
    }
    MW.a0[J] = a0;
    MW.a1[J] = a1;
    MW.b0[J] = object ? ib0 : a0;
    MW.b1[J] = object ? ib1 : a1;
    // 7. phase sums
    Ar += MW.g[J] * a0;
    Br += MW.g[J] * a1;
    Ai += MW.gpp[J] * MW.b0[J];
    Bi += MW.gpp[J] * MW.b1[J];
  }
  // 8. stored parts.  The sums above are those of the listed operators and
  // the centring vectors, averaged over the centre; the cell holds Cen
  // times as many atoms, so F and the result are taken per cell (times M
  // = Cen and M^2), as the crystal kernel and the magnetic kernel of the
  // satellites give theirs.
  const float M = centric ? 2.0f : 1.0f;
  const float M2 = M * M;
  const int irf = pp.Irf;
  const bool in_range = c.Iref >= 1 && c.Iref <= RA.ASFA.extent(1) && p <= RA.ASFA.extent(2);
  if (irf == 3 || irf == -4) {
    if (in_range) {
      Ar += RA.ASFA(c.Iref, p) / M;
      Br += RA.BSFA(c.Iref, p) / M;
    }
  } else if (in_range) {
    RA.ASFA(c.Iref, p) = M * (Ar - Bi);
    RA.BSFA(c.Iref, p) = M * (Br + Ai);
  }
  // 9. the result
  const bool exact = std::abs(irf) == 4 && std::abs(P.Pattern(p).itypd) < 2;
  const float re = Ar - Bi, im = Br + Ai;
  Fc2 = M2 * (exact ? re * re + im * im : Ar * Ar + Br * Br + Ai * Ai + Bi * Bi);
  // 10. the phase of F
  if (pat.Fou != 0 && c.Iref >= 1 && c.Iref <= RA.FHASEN.extent(1) && p <= RA.FHASEN.extent(2)) {
    const float q = re * re + im * im;
    float alpha = 0.0f;
    if (std::fabs(q) >= 1e-5f) alpha = std::asin(std::max(-1.0f, std::min(1.0f, im / std::sqrt(q))));
    if (re < 0.0f) alpha = PI - alpha;
    if (alpha < 0.0f) alpha += TWOPI;
    RA.FHASEN(c.Iref, p) = alpha;
  }
  if (!derivs) return;
  // 11. derivatives, with the full codeword multiplier
  auto& Dv = RA.Param.DERIV;
  // d|F|^2 from the atom's real sums (a0, a1) and imaginary ones (b0, b1)
  auto dF = [&](float Y, float Z, float da0, float da1, float db0, float db1) {
    float d = Y * (Ar * da0 + Br * da1) + Z * (Ai * db0 + Bi * db1);
    if (exact) d += Y * (Ai * da1 - Bi * da0) + Z * (Br * db0 - Ar * db1);
    return d;
  };
  for (int j = 0; j < nat; ++j) {
    const size_t J = static_cast<size_t>(j);
    const Refine_Atom_Type& at = Job.Atoms(c.Iat0 + j + 1);
    const float* d0 = &MW.d0[NS * J];
    const float* d1 = &MW.d1[NS * J];
    const float* e0 = MW.object[J] ? &MW.e0[NS * J] : d0;
    const float* e1 = MW.object[J] ? &MW.e1[NS * J] : d1;
    const float a0 = MW.a0[J], a1 = MW.a1[J], b0 = MW.b0[J], b1 = MW.b1[J];
    const float Y = 2.0f * MW.g[J], Z = 2.0f * MW.gpp[J];
    const int nki = std::min(at.Nki, Max_Atom_Waves);
    const bool betas = at.N_t == 2 || at.N_t == 3;
    for (int v = 1; v <= NS; ++v) {
      const int n = at.Numbers(v);
      if (n <= 0 || n > nref || n > Dv.size()) continue;
      const bool wave = wave_slots_of(v, nki);
      if (v > 5 && !wave && !(betas && v >= 13 && v <= 64)) continue;
      if (v > 5 && v < 13 && !wave) continue;
      float d = 0.0f;
      if (v == 4)
        d = dF(Y, Z, -c.Stl2 * a0, -c.Stl2 * a1, -c.Stl2 * b0, -c.Stl2 * b1);
      else if (v == 5)  // the atom's terms without its occupancy
        d = dF(2.0f * MW.t0[J], 2.0f * MW.t0pp[J], a0, a1, b0, b1);
      else
        d = dF(Y, Z, d0[v - 1], d1[v - 1], e0[v - 1], e1[v - 1]);
      Dv(n) += at.Codes(v) * M2 * d;
    }
  }
}

}  // namespace refine
