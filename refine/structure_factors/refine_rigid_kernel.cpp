#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_3d_coords.h"
#include "korv_text.h"
#include "refine_crystal_kernel.h"
#include "refine_file_codes.h"
#include "refine_job_model.h"
#include "refine_particle_form_factor.h"
#include "refine_rgb_molecules.h"
#include "refine_rigid_groups.h"
#include "refine_run_arrays.h"
#include "refine_scatterers.h"

namespace refine {

namespace {

constexpr float TWOPI = 6.2831855f;

// Per-call working storage, grown to the largest phase met.
constexpr int NV = 64;  // atom values with operator sums: 1-3, betas 13-18, objects 19-64

struct Rigid_Work {
  std::vector<float> A, Ap, B, Bp, fR, fI, f0R, f0I;  // per atom
  std::vector<float> dA, dAp, dB, dBp;                // per atom: value v in column v - 1 (NV)
  std::vector<float> TA, TB;                          // per atom: 21 TLS slots (cosine, sine parts)
  std::vector<float> gC;                              // per atom: Cartesian gradient M^T g
  std::vector<float> gCentre;                         // per group: sum of its atoms' fractional g
  std::vector<float> gAngle;                          // per group: derivatives of its three angles
  std::vector<int> grp;                               // group of the atom (0: none)
  void size(int nat) {
    const size_t n = static_cast<size_t>(nat);
    if (A.size() >= n) return;
    for (auto* v : {&A, &Ap, &B, &Bp, &fR, &fI, &f0R, &f0I}) v->resize(n);
    for (auto* v : {&dA, &dAp, &dB, &dBp}) v->resize(NV * n);
    for (auto* v : {&TA, &TB}) v->resize(21 * n);
    gC.resize(3 * n);
    grp.resize(n);
  }
  void size_groups(size_t n) {
    if (gCentre.size() >= 3 * n) return;
    gCentre.resize(3 * n);
    gAngle.resize(3 * n);
  }
};
Rigid_Work RW;
// Per run-wide atom of a molecule group, for each coded internal value
// (distance, angle, torsion): d(orientated Cartesian offset)/d(value) of
// every atom of its molecule, 3 per atom; rebuilt at the set-up gate.
std::vector<std::array<std::vector<float>, 3>> Mol_Tangents;

void Build_Molecule_Tangents(int phase) {
  if (phase < 1 || phase > Phase_Molecule_Count.size() || Phase_Molecule_Count(phase) <= 0) return;
  int off = 0;
  for (int k = 1; k < phase; ++k) off += Phase_Molecule_Count(k);
  if (Mol_Tangents.size() < size_t(Job.Atoms.size()) + 1) Mol_Tangents.resize(size_t(Job.Atoms.size()) + 1);
  korv::Array2<double> t;
  for (int k = off + 1; k <= off + Phase_Molecule_Count(phase); ++k) {
    const int n = Molecule_Atom_Count(k);
    const auto& E = Group_Molecules[size_t(k - 1)].Euler;
    for (int i = 1; i <= n; ++i) {
      const int m = Molecule_Atom(k, i);
      for (int q = 1; q <= 3; ++q) {
        std::vector<float>& out = Mol_Tangents[size_t(m)][size_t(q - 1)];
        out.clear();
        if (Job.Atoms(m).Numbers(8 + q) <= 0) continue;
        Molecule_Internal_Tangents(k, i, q, t);
        out.resize(3 * size_t(n));
        for (int j = 1; j <= n; ++j)
          for (int r = 1; r <= 3; ++r)
            out[3 * size_t(j - 1) + size_t(r - 1)] =
                static_cast<float>(E(r, 1) * t(1, j) + E(r, 2) * t(2, j) + E(r, 3) * t(3, j));
      }
    }
  }
}
float Rigid_Dfr[NV + 1], Rigid_Dfi[NV + 1];
int Gate_Cycle = INT_MIN;

const Rigid_Group_Type& group(int g) { return Rigid_Groups[static_cast<size_t>(g - 1)]; }

// Group whose TLS tensors an atom of group g takes (0 for none): g itself,
// or the reference group of a satellite of a TLS group.
int tls_group(int g) {
  if (g <= 0) return 0;
  const Rigid_Group_Type& G = group(g);
  if (std::abs(G.option) == 5) return g;
  if (std::abs(G.option) == 2 && G.reference_group > 0 && std::abs(group(G.reference_group).option) == 5)
    return G.reference_group;
  return 0;
}

korv::Vec3f cart(int m) {
  return korv::Vec3f{{Group_Atom_Cartesian(1, m), Group_Atom_Cartesian(2, m), Group_Atom_Cartesian(3, m)}};
}

}  // namespace

void Reset_Rigid_Body_Gate() {
  Gate_Cycle = INT_MIN;
}

void Regenerate_Rigid_Groups(int phase, int nat, int offset, int pattern, bool quiet) {
  Rigid_Body_TLS_Setup(pattern, phase, nat, offset, quiet);
  if (Phase_Molecule_Count(phase) != 0) Molecules_To_Phase_Atoms(phase);
}

namespace {
void rigid_kernel(const Kernel_Call& c, float& Fc2, bool value_only);
}

namespace {
// 1. Set-up gate of both kernels: the groups are regenerated once per
// counter value, by whichever kernel comes first (quietly by the value
// kernel).
void rigid_gate(const Kernel_Call& c, bool quiet) {
  if (Current_Cycle != Gate_Cycle) {
    Gate_Cycle = Current_Cycle;
    Rigid_Body_Cycle = Current_Cycle;
    for (int k = 1; k <= Phase_Setup_Done.size(); ++k) Phase_Setup_Done(k) = 0;
  }
  if (c.Iph > Phase_Setup_Done.size() || Phase_Setup_Done(c.Iph) != 1) {
    Regenerate_Rigid_Groups(c.Iph, c.Nat, c.Iat0, c.Ipat, quiet);
    Build_Molecule_Tangents(c.Iph);
  }
}
}  // namespace

void Struct_Factor_Rigid_Body(const Kernel_Call& c, float& Fc2) {
  rigid_gate(c, false);
  rigid_kernel(c, Fc2, false);
}

void Struct_Factor_Rigid_Body_Value(const Kernel_Call& c, float& Fc2) {
  rigid_gate(c, true);
  rigid_kernel(c, Fc2, true);
}

namespace {
void rigid_kernel(const Kernel_Call& c, float& Fc2, bool value_only) {
  const int p = c.Ipat, ph = c.Iph, nat = c.Nat;

  const Crystal_Kernel_Phase& K = Crystal_Kernel_Phases(ph);
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  const auto& pp = pat.Phase(ph);
  auto& RA = Run_Arrays;
  const int nref = RA.Param.N_Refined;
  const bool derivs = !value_only && nref > 0 && std::abs(Job.Options.Cry) < 2 && !K.No_Atom_Codes;
  const bool centric = c.Cen != 1;
  const float s2 = c.Stl2;
  const float H1 = c.Hvec(1), H2 = c.Hvec(2), H3 = c.Hvec(3);
  const int nsym = std::min(c.Nsym, K.Nsym);
  const int nsc = pat.Nsc;
  const bool electrons = std::abs(pp.Jtyp) == 4;
  const korv::Mat3f& M = Job.Phases(ph).Cell.Orth_Cr_cel;
  RW.size(nat);
  for (int v = 0; v <= NV; ++v) Rigid_Dfr[v] = Rigid_Dfi[v] = 0.0f;
  // The echo file (file code, phase number, ".ort") of the first rigid-body
  // phase that reaches this kernel in the program's life; no other.
  bool echo = false;
  const int echo_unit = 139 + ph;
  if (!value_only && !Echo_File_Written && korv::len_trim(Control_File_Code) > 0) {
    const std::string name = std::string(korv::trimmed(Control_File_Code)) + std::to_string(ph) + ".ort";
    echo = Open_Run_Output(echo_unit, name);  // written anew, never over an input
    if (!echo) Echo_File_Written = true;
  }

  // 2. Group of every atom, counted as the set-up counts them.
  int gcount = ph == 1 ? 0 : Phase_Group_Offset(ph);
  for (int j = 0; j < nat; ++j) {
    const int code = Group_Code(c.Iat0 + j + 1);
    if (code == 1) ++gcount;
    RW.grp[size_t(j)] = code == 0 ? 0 : gcount;
  }

  // 3, 4. Atom and operator sums.  Objects (species < 0) scatter with a
  // complex factor fr + i fi per operator, so each sum has a part with fr
  // (A, B) and one with fi (Ap, Bp), as in the crystal kernel.
  float SRA = 0, SIA = 0, SRAp = 0, SIAp = 0, SRB = 0, SIB = 0, SRBp = 0, SIBp = 0;
  korv::Vec<float, 21> dtls{};
  for (int j = 0; j < nat; ++j) {
    const int a = c.Iat0 + j + 1;
    const Refine_Atom_Type& at = Job.Atoms(a);
    const auto& x = at.Values;
    const float tiso = std::exp(-x(4) * s2);
    const int N = Species.Atom_Species(a, p);
    float f = 1.0f, fpp = 0.0f;
    if (N > 0) {
      const auto& sc = Species.Species_Coeff;
      if (nsc < 0 && N <= -nsc && Species.Species_Table_Points(N, p) > 0) {
        Form_Factor_Lookup(p, 2000.0f * std::sqrt(s2), N, f);
        f += Species.Species_Fp(N, p);
      } else {
        f = sc(1, N, p) * std::exp(-sc(2, N, p) * s2) + sc(3, N, p) * std::exp(-sc(4, N, p) * s2) +
            sc(5, N, p) * std::exp(-sc(6, N, p) * s2) + sc(7, N, p) * std::exp(-sc(8, N, p) * s2) + sc(9, N, p) +
            Species.Species_Fp(N, p);
        if (electrons) f = 0.023934f * (sc(11, N, p) - f) / s2;  // Mott-Bethe
      }
      fpp = Species.Species_Fpp(N, p);
    }
    const bool object = N < 0;
    const bool sash = object && korv::fixed_text(at.Typ, 4) == "SASH";
    // Anisotropic part: the atom's own betas outside groups, TLS betas in
    // TLS groups, none in other groups.
    const int g = RW.grp[size_t(j)];
    const int tg = tls_group(g);
    korv::Vec<float, 6> beta{};
    korv::Vec3f r{};
    if (g == 0) {
      for (int k = 1; k <= 6; ++k) beta(k) = x(12 + k);
    } else if (tg > 0) {
      // r from the TLS group's origin: a satellite's atoms add the offset
      // of their reference atom.
      korv::Vec3f X = cart(a);
      if (tg != g) {
        const korv::Vec3f Xr = cart(group(g).reference_atom);
        for (int i = 1; i <= 3; ++i) X(i) += Xr(i);
      }
      korv::Vec<float, 6> u{};
      TLS_Atom_U(group(tg), X, u);
      TLS_Beta(M, u, beta);
      for (int i = 1; i <= 3; ++i) r(i) = X(i) - group(tg).centre_of_mass(i);
    }
    if (echo && (g == 0 || tg > 0)) {
      // Echo of the generated atom: position and betas, once per phase and run.
      const std::string el = korv::fixed_text(at.Typ, 2);
      korv::io::write_fmt(echo_unit, "(a,a2,i2,3f8.5,/,a,a2,i2,1x,6f8.5)", "ATOM      ", el, j + 1, x(1), x(2), x(3),
                          "BETA      ", el, j + 1, beta(1), beta(2), beta(3), beta(4), beta(5), beta(6));
    }
    const bool aniso = beta(1) != 0.0f || beta(2) != 0.0f || beta(3) != 0.0f || beta(4) != 0.0f ||
                       beta(5) != 0.0f || beta(6) != 0.0f;
    float sA = 0, sAp = 0, sB = 0, sBp = 0;
    const size_t J = size_t(j);
    float* dA = &RW.dA[NV * J];
    float* dAp = &RW.dAp[NV * J];
    float* dB = &RW.dB[NV * J];
    float* dBp = &RW.dBp[NV * J];
    float* TA = &RW.TA[21 * J];
    float* TB = &RW.TB[21 * J];
    const int ncol = object ? NV : 18;  // object columns only for objects
    if (derivs) {
      for (int v = 0; v < ncol; ++v) dA[v] = dAp[v] = dB[v] = dBp[v] = 0.0f;
      if (tg > 0)
        for (int v = 0; v < 21; ++v) TA[v] = TB[v] = 0.0f;
    }
    for (int o = 1; o <= nsym; ++o) {
      const float* R = &K.R[9 * static_cast<size_t>(o - 1)];
      const float* t = &K.T[3 * static_cast<size_t>(o - 1)];
      float hp[3];
      for (int i = 0; i < 3; ++i) hp[i] = H1 * R[3 * i] + H2 * R[3 * i + 1] + H3 * R[3 * i + 2];
      float T = 1.0f;
      if (aniso)
        T = std::exp(-(beta(1) * hp[0] * hp[0] + beta(2) * hp[1] * hp[1] + beta(3) * hp[2] * hp[2] +
                       2.0f * (beta(4) * hp[0] * hp[1] + beta(5) * hp[0] * hp[2] + beta(6) * hp[1] * hp[2])));
      const float phi = TWOPI * (hp[0] * x(1) + hp[1] * x(2) + hp[2] * x(3) + H1 * t[0] + H2 * t[1] + H3 * t[2]);
      float fr = 1.0f, fi = 0.0f;
      if (sash) {
        if (Sash_Form_Factor) Sash_Form_Factor(p, ph, N, a, s2, hp, fr, fi, Rigid_Dfr + 1, Rigid_Dfi + 1);
      } else if (object) {
        Particle_Form_Factor(p, ph, N, a, s2, hp, fr, fi, Rigid_Dfr + 1, Rigid_Dfi + 1);
      }
      const float Tc = T * std::cos(phi), Ts = T * std::sin(phi);
      sA += Tc * fr;
      sAp += Tc * fi;
      if (!centric) {
        sB += Ts * fr;
        sBp += Ts * fi;
      }
      if (!derivs) continue;
      for (int i = 0; i < 3; ++i) {
        const float gq = TWOPI * hp[i];
        dA[i] -= gq * Ts * fr;
        dAp[i] -= gq * Ts * fi;
        if (!centric) {
          dB[i] += gq * Tc * fr;
          dBp[i] += gq * Tc * fi;
        }
      }
      if (g == 0 && at.N_t >= 2) {
        static const int P[6] = {0, 1, 2, 0, 0, 1}, Q[6] = {0, 1, 2, 1, 2, 2};
        for (int b = 0; b < 6; ++b) {
          const float k = (b < 3 ? 1.0f : 2.0f) * hp[P[b]] * hp[Q[b]];
          dA[12 + b] -= k * Tc * fr;
          dAp[12 + b] -= k * Tc * fi;
          if (!centric) {
            dB[12 + b] -= k * Ts * fr;
            dBp[12 + b] -= k * Ts * fi;
          }
        }
      }
      if (object) {
        if (std::fabs(fr) > 1e-6f)
          for (int v = 19; v <= NV; ++v) {
            dA[v - 1] += Tc * Rigid_Dfr[v];
            if (!centric) dB[v - 1] += Ts * Rigid_Dfr[v];
          }
        if (std::fabs(fi) > 1e-6f)
          for (int v = 19; v <= NV; ++v) {
            dAp[v - 1] += Tc * Rigid_Dfi[v];
            if (!centric) dBp[v - 1] += Ts * Rigid_Dfi[v];
          }
      }
      if (tg > 0) {
        TLS_Exponent_Derivatives(korv::Vec3f{{hp[0], hp[1], hp[2]}}, M, r(1), r(2), r(3), dtls);
        for (int k = 0; k < 21; ++k) {
          TA[k] += Tc * dtls(k + 1);
          if (!centric) TB[k] += Ts * dtls(k + 1);
        }
      }
    }
    RW.A[J] = sA;
    RW.Ap[J] = sAp;
    RW.B[J] = sB;
    RW.Bp[J] = sBp;
    RW.f0R[J] = f * tiso;
    RW.f0I[J] = fpp * tiso;
    RW.fR[J] = RW.f0R[J] * x(5);
    RW.fI[J] = RW.f0I[J] * x(5);
    SRA += RW.fR[J] * sA;
    SIA += RW.fI[J] * sA;
    SRAp += RW.fR[J] * sAp;
    SIAp += RW.fI[J] * sAp;
    SRB += RW.fR[J] * sB;
    SIB += RW.fI[J] * sB;
    SRBp += RW.fR[J] * sBp;
    SIBp += RW.fI[J] * sBp;
  }

  if (echo) {
    Close_Run_Unit(echo_unit);
    Echo_File_Written = true;
  }

  // 5. Result, as the crystal kernel forms it.
  float ReF = SRA - SRBp - SIB - SIAp;
  float ImF = SIA - SIBp + SRB + SRAp;
  const int irf = pp.Irf;
  if (irf == 3 || irf == -4) {
    const float da = RA.ASFA(c.Iref, p) / K.M, db = RA.BSFA(c.Iref, p) / K.M;
    SRA += da;
    ReF += da;
    // The value twin adds the imaginary part to the sine sum, the full
    // kernel to the anomalous one: the same |F|^2, another Friedel average.
    if (value_only)
      SRB += db;
    else
      SIA += db;
    ImF += db;
  } else {
    RA.ASFA(c.Iref, p) = K.M * ReF;
    RA.BSFA(c.Iref, p) = K.M * ImF;
  }
  const float ReFm = SRA + SRBp + SIB - SIAp;
  const float ImFm = SIA + SIBp - SRB + SRAp;
  if (!value_only && (pat.Fou != 0 || Job.Options.Rpa == -5 || Job.Options.Rpa == -4 || Job.Options.Rpa == -1)) {
    const float q = ReF * ReF + ImF * ImF;
    float sn = q >= 1e-5f ? ImF / std::sqrt(q) : 0.0f;
    sn = std::max(-1.0f, std::min(1.0f, sn));
    const float alpha = q >= 1e-6f ? std::asin(sn) : 0.0f;
    float phase = ReF < 0.0f ? 3.1415927f - alpha : alpha;
    if (phase < 0.0f) phase += TWOPI;
    RA.FHASEN(c.Iref, p) = phase;
  }
  const bool exact = std::abs(irf) == 4 && std::abs(Job.Phases(ph).Pattern(p).itypd) < 2;
  const float m2 = static_cast<float>(K.M2);
  Fc2 = exact ? m2 * (ReF * ReF + ImF * ImF) : m2 * 0.5f * (ReF * ReF + ImF * ImF + ReFm * ReFm + ImFm * ImFm);
  if (!derivs) return;

  // d(result) of derivative sums (a, ap, b, bp) of an atom with factors (r, i).
  auto dres = [&](float fr, float fi, float da, float dap, float db, float dbp) {
    const float dI = fr * (da - dbp) - fi * (db + dap);
    const float dJ = fi * (da - dbp) + fr * (db + dap);
    if (exact) return 2.0f * m2 * (ReF * dI + ImF * dJ);
    // Friedel average: as the crystal kernel, the derivative of its eight
    // squares, the cross term held.
    const float G = fr * (SRA * da + SRBp * dbp + SRB * db + SRAp * dap) + fi * (SIA * da + SIBp * dbp + SIB * db + SIAp * dap);
    return 2.0f * m2 * G;
  };
  // The same for the column v (from 0) of an atom's sums.
  auto dcol = [&](size_t J, const float* sa, const float* sap, const float* sb, const float* sbp, size_t v) {
    return dres(RW.fR[J], RW.fI[J], sa[v], sap[v], sb[v], sbp[v]);
  };
  auto& D = RA.Param.DERIV;
  auto add = [&](const Refine_Atom_Type& at, int v, float d) {
    const int n = at.Numbers(v);
    if (n > 0 && n <= nref) D(n) += d * at.Codes(v);
  };
  const auto& table = pp.Params;
  const size_t ngroups = Rigid_Groups.size() + 1;
  RW.size_groups(ngroups);
  std::fill(RW.gCentre.begin(), RW.gCentre.begin() + 3 * ngroups, 0.0f);
  std::fill(RW.gAngle.begin(), RW.gAngle.begin() + 3 * ngroups, 0.0f);
  auto dot3 = [](const float* u, const float* v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };

  // 5. The atoms' own values, as the crystal kernel gives them.
  for (int j = 0; j < nat; ++j) {
    const int a = c.Iat0 + j + 1;
    const Refine_Atom_Type& at = Job.Atoms(a);
    const size_t J = size_t(j);
    const float* dA = &RW.dA[NV * J];
    const float* dAp = &RW.dAp[NV * J];
    const float* dB = &RW.dB[NV * J];
    const float* dBp = &RW.dBp[NV * J];
    for (int v = 1; v <= 3; ++v) add(at, v, dcol(J, dA, dAp, dB, dBp, size_t(v - 1)));
    add(at, 4, -s2 * dres(RW.fR[J], RW.fI[J], RW.A[J], RW.Ap[J], RW.B[J], RW.Bp[J]));
    add(at, 5, dres(RW.f0R[J], RW.f0I[J], RW.A[J], RW.Ap[J], RW.B[J], RW.Bp[J]));
    if (Species.Atom_Species(a, p) < 0)
      for (int v = 19; v <= NV; ++v) add(at, v, dcol(J, dA, dAp, dB, dBp, size_t(v - 1)));
    if (RW.grp[J] == 0 && at.N_t >= 2)
      for (int v = 13; v <= 18; ++v) add(at, v, dcol(J, dA, dAp, dB, dBp, size_t(v - 1)));
  }

  // 6. Group values by the chain rule through x_frac = origin + M X.
  // Gradient pass: g = 2 fR (A dA/dx + B dB/dx) of |F|^2 from the real
  // parts of the sums (anomalous and imaginary object terms left out),
  // summed per group centre (a satellite's into its reference group), and
  // the Cartesian gradient M^T g per atom.
  for (int j = 0; j < nat; ++j) {
    const int g = RW.grp[size_t(j)];
    if (g == 0) continue;
    const size_t J = size_t(j);
    const float w = 2.0f * RW.fR[J];
    const float* dA = &RW.dA[NV * J];
    const float* dB = &RW.dB[NV * J];
    float gf[3];
    for (int i = 0; i < 3; ++i) gf[i] = w * (ReF * dA[i] + ImF * dB[i]);
    const int cg = group(g).reference_group > 0 ? group(g).reference_group : g;
    for (int i = 0; i < 3; ++i) RW.gCentre[3 * size_t(cg) + size_t(i)] += gf[i];
    for (int i = 0; i < 3; ++i) RW.gC[3 * J + size_t(i)] = M(1, i + 1) * gf[0] + M(2, i + 1) * gf[1] + M(3, i + 1) * gf[2];
  }
  // Chain pass, with the TLS blocks counted from slot 97 as the groups
  // open them.
  int tls_k = TLS_First_Slot - 1;
  for (int j = 0; j < nat; ++j) {
    const int g = RW.grp[size_t(j)];
    if (g == 0) continue;
    const int a = c.Iat0 + j + 1;
    const Refine_Atom_Type& at = Job.Atoms(a);
    const size_t J = size_t(j);
    const float* gx = &RW.gC[3 * J];
    const Rigid_Group_Type& G = group(g);
    const int opt = std::abs(G.option);
    korv::Mat<float, 6, 3> dv{};
    Group_Atom_Derivatives(g, a, dv);
    float vk[3];
    // The orientation vectors of every atom of a group sum into the group's
    // angles, which the control file codes on its first atom.
    float* ang = &RW.gAngle[3 * size_t(G.reference_group == 0 ? g : G.reference_group)];
    if (G.reference_group == 0) {
      if (Group_Code(a) == 1)
        for (int i = 0; i < 3; ++i) add(at, 12 + i, m2 * RW.gCentre[3 * size_t(g) + size_t(i)]);
      for (int k = 1; k <= 3; ++k) {
        for (int i = 1; i <= 3; ++i) vk[i - 1] = dv(k, i);
        ang[k - 1] += m2 * dot3(vk, gx);
      }
    } else {
      // A satellite: the orientation of its reference group through
      // d = X(reference atom) - X(atom), taken in that group's frame; its
      // own Chi turns it about its reference atom.
      const Rigid_Group_Type& Rg = group(G.reference_group);
      const korv::Vec3f xr = cart(G.reference_atom), xa = cart(a);
      korv::Vec3f w{};
      for (int i = 1; i <= 3; ++i) {
        float s = 0.0f;
        for (int k = 1; k <= 3; ++k) s += Rg.rotation(k, i) * (xr(k) - xa(k));
        w(i) = s;
      }
      float rr = 0, th = 0, phi = 0;
      korv::get_spheric_coord_sp(w, rr, th, phi);
      korv::Vec<korv::Vec3f, 6> d{};
      Rigid_Body_Position_Derivatives(Rg.theta, Rg.phi, Rg.chi, rr, th, phi, d);
      for (int k = 1; k <= 3; ++k) {
        for (int i = 1; i <= 3; ++i) vk[i - 1] = d(k)(i);
        ang[k - 1] += m2 * dot3(vk, gx);
      }
      for (int i = 1; i <= 3; ++i) vk[i - 1] = dv(3, i);
      RW.gAngle[3 * size_t(g) + 2] += m2 * dot3(vk, gx);
    }
    if (opt != 4)
      for (int k = 4; k <= 6; ++k) {
        for (int i = 1; i <= 3; ++i) vk[i - 1] = dv(k, i);
        add(at, 5 + k, m2 * dot3(vk, gx));
      }
    if (tls_group(g) > 0) {
      if (G.tls_flag != 0 && Group_Code(a) == 1) tls_k += 21;
      const float w = 2.0f * RW.fR[J];
      const float* TA = &RW.TA[21 * J];
      const float* TB = &RW.TB[21 * J];
      for (int k = 0; k < 21; ++k) {
        const int slot = tls_k - 20 + k;
        if (slot < 1 || slot > table.Numbers.size()) continue;
        const int n = table.Numbers(slot);
        if (n > 0 && n <= nref) D(n) += m2 * w * (ReF * TA[k] + ImF * TB[k]) * table.Codes(slot);
      }
    }
    if (opt == 4 && Group_Code(a) == 1) {
      // A molecule's distances, angles and torsions move every atom placed
      // from them: d|F|^2/dq = sum over its atoms of dX/dq . grad X.
      // Its atoms are those of the group, free atoms between them left out.
      std::vector<size_t> mj;
      for (int l = j; l < nat; ++l)
        if (RW.grp[size_t(l)] == g) mj.push_back(size_t(l));
      const size_t n = mj.size();
      for (size_t i = 0; i < n; ++i) {
        const int m = c.Iat0 + int(mj[i]) + 1;
        if (size_t(m) >= Mol_Tangents.size()) break;
        for (int q = 1; q <= 3; ++q) {
          const std::vector<float>& T = Mol_Tangents[size_t(m)][size_t(q - 1)];
          if (T.size() < 3 * n) continue;
          float dq = 0.0f;
          for (size_t l = 0; l < n; ++l) dq += dot3(&T[3 * l], &RW.gC[3 * mj[l]]);
          add(Job.Atoms(m), 8 + q, m2 * dq);
        }
      }
    }
  }
  for (int j = 0; j < nat; ++j) {
    const int g = RW.grp[size_t(j)], a = c.Iat0 + j + 1;
    if (g == 0 || Group_Code(a) != 1) continue;
    const float* ang = &RW.gAngle[3 * size_t(g)];
    const Refine_Atom_Type& at = Job.Atoms(a);
    if (group(g).reference_group == 0) {
      add(at, 7, ang[0]);
      add(at, 8, ang[1]);
    }
    add(at, 15, ang[2]);
  }
}

}  // namespace

}  // namespace refine
