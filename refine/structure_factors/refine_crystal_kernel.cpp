/*
 * Computes the squared structure factor of a crystal phase for one reflection, and on request its
 * phase angle and its derivatives by the atom parameters. Choose_Kernel maps the settings of a
 * phase to the kernels that serve it. Set_Crystal_Kernel_Phase must run before a phase is
 * computed, because both structure factor functions read operators and multipliers from its table
 * and not from the job model. Each function sums over operators within atoms, keeps the sums per
 * atom, forms F and F^2, and only then goes through the atoms again for derivatives, which need
 * the finished totals. Amplitudes and phases go to the shared Run_Arrays at the reflection's own
 * index, while scratch storage belongs to the thread.
 */
#include "refine_crystal_kernel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "korv_text.h"
#include "refine_job_model.h"
#include "refine_particle_form_factor.h"
#include "refine_sash.h"
#include "refine_run_arrays.h"
#include "refine_scatterers.h"

namespace refine {

// Indexed by phase number from 1. The entries are copies, so a change to a phase's symmetry
// operators reaches the kernels only after Set_Crystal_Kernel_Phase is called again.
korv::Array1<Crystal_Kernel_Phase> Crystal_Kernel_Phases(Species_Max_Phases);
// Replaceable hook for atoms typed SASH. When it is null, such an atom keeps the form factor 1 +
// 0i.
Object_Form_Factor_Fn Sash_Form_Factor = Eval_Sym_Adapted_Harmonics;

// A second kernel in the result means that the phase needs both contributions. A Jbt that is not
// listed gives a default Kernel_Choice.
Kernel_Choice Choose_Kernel(const Kernel_Choice_Input& in) {
  auto magnetic = [&] {
    if (in.Mag_Description == 2) return Kernel_Kind::Helical;
    if (in.Isy == -2) return Kernel_Kind::Magnetic_Basis;
    return Kernel_Kind::Magnetic;
  };
  // The sign of Jbt matters only for 6, where -6 selects the magnetic variant, and for 4, whose
  // negative falls to the default. The other signed pairs share a branch.
  switch (in.Jbt) {
    case 0: return {Kernel_Kind::Crystal};
    case 1: case -1: return {magnetic()};
    case 4: return {Kernel_Kind::Rigid_Body};
    case 5: case -5: return {Kernel_Kind::Conical};
    case 6: return {Kernel_Kind::Modes};
    case -6: return {Kernel_Kind::Modes_Magnetic};
    // The order of the tests decides here: Isy 2 wins over a propagation vector index, and a
    // nonzero index gives the magnetic kernel alone. The crystal and magnetic kernels are paired
    // only when the index and Nvk are both 0 and there are magnetic atoms.
    case 10: case -10:
      if (in.Isy == 2) return {Kernel_Kind::Crystal_Magnetic};
      if (in.Kvec_Index != 0) return {magnetic()};
      if (in.Has_Magnetic && in.Nvk == 0)
        return {Kernel_Kind::Crystal, in.Isy == -2 ? Kernel_Kind::Magnetic_Basis : Kernel_Kind::Magnetic};
      return {Kernel_Kind::Crystal};
    case 15: case -15:
      return {Kernel_Kind::Modulated, in.Kvec_Magnetic && in.Has_Magnetic ? Kernel_Kind::Magnetic : Kernel_Kind::None};
    default: return {};
  }
}

// The count is clamped to the operators the space group holds, and a negative count becomes 0. m
// scales the amplitudes and m2 scales F^2; they are stored as given, so the caller keeps m2 equal
// to m squared, for example 2 and 4.
void Set_Crystal_Kernel_Phase(int ph, int nsym, float m, int m2, bool no_atom_codes) {
  Crystal_Kernel_Phase& k = Crystal_Kernel_Phases(ph);
  const auto& ops = Job.Phases(ph).SpG.SymOp;
  if (nsym > ops.size()) nsym = ops.size();
  if (nsym < 0) nsym = 0;
  k.Nsym = nsym;
  k.R.assign(9 * static_cast<size_t>(nsym), 0.0f);
  k.T.assign(3 * static_cast<size_t>(nsym), 0.0f);
  for (int o = 1; o <= nsym; ++o) {
    // Stored column by column, so three consecutive floats are one column of the rotation. The
    // kernels can then form each component of the row vector h R from neighbouring values.
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 3; ++i) k.R[9 * (o - 1) + 3 * (j - 1) + (i - 1)] = static_cast<float>(ops(o).Rotation(i, j));
    for (int i = 1; i <= 3; ++i) k.T[3 * (o - 1) + (i - 1)] = ops(o).Translation(i);
  }
  k.M = m;
  k.M2 = m2;
  k.No_Atom_Codes = no_atom_codes;
}

namespace {

// Derivative columns per atom, one for each atom value 1 to 64. Value v sits in column v - 1.
constexpr int NV = 64;
constexpr float TWOPI = 6.2831855f;
constexpr float PI = 3.1415927f;

// Per-call working storage, grown to the largest phase met and then reused.
struct Work {
  std::vector<float> dA, dAp, dB, dBp;  // Nat x 64
  std::vector<float> A, Ap, B, Bp, fR, fI, f0R, f0I;
  // All vectors grow together, so testing A alone is enough. Contents survive from earlier calls
  // and smaller phases, which is why the kernel clears or overwrites what it uses.
  void size(int nat) {
    const size_t n = static_cast<size_t>(nat);
    if (A.size() < n) {
      for (auto* v : {&dA, &dAp, &dB, &dBp}) v->resize(n * NV);
      for (auto* v : {&A, &Ap, &B, &Bp, &fR, &fI, &f0R, &f0I}) v->resize(n);
    }
  }
};
// One of each per thread: the reflections of a pattern may be split over threads.
thread_local Work W;
// Filled by the object form factors through a pointer to element 1, so that index v is the atom
// value v; element 0 is only padding.
thread_local float Dfr[NV + 1], Dfi[NV + 1];

// Values whose derivative sums the operators build: positions, betas, objects.
inline bool op_value(int v) { return v <= 3 || v >= 13; }

}  // namespace

// General kernel: it handles tabulated scattering factors, objects with a complex form factor and
// atoms with a restricted operator range. With pos, the caller can replace the atom positions,
// force all operators, suppress the electron conversion and receive derivatives by position.
void Struct_Factor_Crystal(const Kernel_Call& c, float& Fc2, const Crystal_Positions* pos) {
  const int p = c.Ipat, ph = c.Iph, nat = c.Nat;
  const Crystal_Kernel_Phase& K = Crystal_Kernel_Phases(ph);
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  const auto& pp = pat.Phase(ph);
  auto& RA = Run_Arrays;
  const int nref = RA.Param.N_Refined;
  const bool derivs = nref > 0 && std::abs(Job.Options.Cry) < 2 && !K.No_Atom_Codes;
  // With a centre at the origin the sine sums cancel, so they stay zero and the centre's factor
  // has to come in through M and M2.
  const bool centric = c.Cen != 1;
  const float s2 = c.Stl2;
  const float H1 = c.Hvec(1), H2 = c.Hvec(2), H3 = c.Hvec(3);
  // Never more operators than were copied into the table, whatever the call asks for.
  const int nsym = std::min(c.Nsym, K.Nsym);
  const int nsc = pat.Nsc;
  const bool electrons = std::abs(pp.Jtyp) == 4 && !(pos && pos->No_Electron_Conversion);
  W.size(nat);
  for (int v = 0; v <= NV; ++v) Dfr[v] = Dfi[v] = 0.0f;

  float SRA = 0, SIA = 0, SRAp = 0, SIAp = 0, SRB = 0, SIB = 0, SRBp = 0, SIBp = 0;
  for (int j = 0; j < nat; ++j) {
    const int a = c.Iat0 + j + 1;
    const Refine_Atom_Type& at = Job.Atoms(a);
    const auto& x = at.Values;
    const float X1 = pos && pos->x ? pos->x[3 * j] : x(1), X2 = pos && pos->x ? pos->x[3 * j + 1] : x(2),
                X3 = pos && pos->x ? pos->x[3 * j + 2] : x(3);
    const float tiso = std::exp(-x(4) * s2);
    // scattering factor of the species
    const int N = Species.Atom_Species(a, p);
    float f = 1.0f, fpp = 0.0f;
    if (N > 0) {
      const auto& sc = Species.Species_Coeff;
      // The table is entered with 2000 sin(theta)/lambda, so s2 = 0.25 looks up 1000. This branch
      // adds f' but does not apply the electron conversion.
      if (nsc < 0 && N <= -nsc && Species.Species_Table_Points(N, p) > 0) {
        Form_Factor_Lookup(p, 2000.0f * std::sqrt(s2), N, f);
        f += Species.Species_Fp(N, p);
      } else {
        f = sc(1, N, p) * std::exp(-sc(2, N, p) * s2) + sc(3, N, p) * std::exp(-sc(4, N, p) * s2) +
            sc(5, N, p) * std::exp(-sc(6, N, p) * s2) + sc(7, N, p) * std::exp(-sc(8, N, p) * s2) + sc(9, N, p) +
            Species.Species_Fp(N, p);
        // f already includes f' here, so the conversion acts on their sum. The division needs s2
        // above zero.
        if (electrons) f = 0.023934f * (sc(11, N, p) - f) / s2;  // Mott-Bethe
      }
      fpp = Species.Species_Fpp(N, p);
    }
    // operator 1, then first + 1 .. last (the whole reduced set when either
    // is 0); none when last < first
    int first = at.In, last = at.Fin;
    if (first == 0 || last == 0 || (pos && pos->All_Operators)) {
      first = 1;
      last = nsym;
    }
    // Both limits are clamped so that the operator index stays inside the copied R and T.
    if (first < 1) first = 1;
    if (last > nsym) last = nsym;
    const float b11 = x(13), b22 = x(14), b33 = x(15), b12 = x(16), b13 = x(17), b23 = x(18);
    const bool object = N < 0;
    const bool sash = object && korv::fixed_text(at.Typ, 4) == "SASH";
    const bool aniso = b11 != 0.0f || b22 != 0.0f || b33 != 0.0f || b12 != 0.0f || b13 != 0.0f || b23 != 0.0f;
    float sA = 0, sAp = 0, sB = 0, sBp = 0;
    float* dA = &W.dA[static_cast<size_t>(j) * NV];
    float* dAp = &W.dAp[static_cast<size_t>(j) * NV];
    float* dB = &W.dB[static_cast<size_t>(j) * NV];
    float* dBp = &W.dBp[static_cast<size_t>(j) * NV];
    const int ncol = object ? NV : 18;  // object columns only for objects
    // The storage still holds the previous reflection, and the loop below only adds to it.
    if (derivs)
      for (int v = 0; v < ncol; ++v) dA[v] = dAp[v] = dB[v] = dBp[v] = 0.0f;
    for (int o = first; o <= last; ++o) {
      // The first pass stands for the identity whatever the range start is: In 3 and Fin 6 use
      // operators 1, 4, 5 and 6.
      const int op = o == first ? 1 : o;
      const float* R = &K.R[9 * static_cast<size_t>(op - 1)];
      const float* t = &K.T[3 * static_cast<size_t>(op - 1)];
      float hp[3];
      // The index is turned instead of the atom: h (R x + t) = (h R) x + h t. The same hp also
      // serves the betas and the derivatives.
      for (int i = 0; i < 3; ++i) hp[i] = H1 * R[3 * i] + H2 * R[3 * i + 1] + H3 * R[3 * i + 2];
      float T = 1.0f;
      // With all betas zero the exponential would be 1, so it is skipped.
      if (aniso)
        T = std::exp(-(b11 * hp[0] * hp[0] + b22 * hp[1] * hp[1] + b33 * hp[2] * hp[2] +
                       2.0f * (b12 * hp[0] * hp[1] + b13 * hp[0] * hp[2] + b23 * hp[1] * hp[2])));
      const float phi =
          TWOPI * (hp[0] * X1 + hp[1] * X2 + hp[2] * X3 + H1 * t[0] + H2 * t[1] + H3 * t[2]);
      const float cs = std::cos(phi), sn = std::sin(phi);
      float fr = 1.0f, fi = 0.0f;
      if (sash) {
        if (Sash_Form_Factor) Sash_Form_Factor(p, ph, N, a, s2, hp, fr, fi, Dfr + 1, Dfi + 1);
      } else if (object) {
        Particle_Form_Factor(p, ph, N, a, s2, hp, fr, fi, Dfr + 1, Dfi + 1);
      }
      const float Tc = T * cs, Ts = T * sn;
      sA += Tc * fr;
      sAp += Tc * fi;
      if (!centric) {
        sB += Ts * fr;
        sBp += Ts * fi;
      }
      if (!derivs) continue;
      for (int i = 0; i < 3; ++i) {
        const float g = TWOPI * hp[i];
        // The derivative of cos(phi) by a coordinate is -2 pi hp sin(phi), and that of sin(phi) is
        // +2 pi hp cos(phi); this is why the sine terms feed dA and the cosine terms dB.
        dA[i] -= g * Ts * fr;
        dAp[i] -= g * Ts * fi;
        if (!centric) {
          dB[i] += g * Tc * fr;
          dBp[i] += g * Tc * fi;
        }
      }
      static const int P[6] = {0, 1, 2, 0, 0, 1}, Q[6] = {0, 1, 2, 1, 2, 2};
      if (at.N_t >= 2) {  // betas are refinable only then
        for (int b = 0; b < 6; ++b) {
          // Mixed betas occur twice in the exponent, hence the factor 2. For b = 3 the product is
          // hp[0] hp[1] and the column is 15, which is atom value 16, b12.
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
            dA[v - 1] += Tc * Dfr[v];
            if (!centric) dB[v - 1] += Ts * Dfr[v];
          }
        if (std::fabs(fi) > 1e-6f)
          for (int v = 19; v <= NV; ++v) {
            dAp[v - 1] += Tc * Dfi[v];
            if (!centric) dBp[v - 1] += Ts * Dfi[v];
          }
      }
    }
    const float occ = x(5);
    W.A[j] = sA;
    W.Ap[j] = sAp;
    W.B[j] = sB;
    W.Bp[j] = sBp;
    // Kept without the occupancy as well, so that the occupancy derivative needs no division and
    // holds at zero occupancy.
    W.f0R[j] = f * tiso;
    W.f0I[j] = fpp * tiso;
    W.fR[j] = W.f0R[j] * occ;
    W.fI[j] = W.f0I[j] * occ;
    SRA += W.fR[j] * sA;
    SIA += W.fI[j] * sA;
    SRAp += W.fR[j] * sAp;
    SIAp += W.fI[j] * sAp;
    SRB += W.fR[j] * sB;
    SIB += W.fI[j] * sB;
    SRBp += W.fR[j] * sBp;
    SIBp += W.fI[j] * sBp;
  }

  // Real and imaginary parts of (fR + i fI) ((A - Bp) + i (B + Ap)), summed over the atoms.
  float ReF = SRA - SRBp - SIB - SIAp;
  float ImF = SIA - SIBp + SRB + SRAp;
  const int irf = pp.Irf;
  // In these modes the arrays are input: a contribution already stored for the reflection joins
  // the atoms' sum. It is divided by M because stored amplitudes carry M, and it goes into SRA and
  // SIA so that F(-h) and the derivatives see it too. In the other modes the arrays are output.
  if (irf == 3 || irf == -4) {
    const float da = RA.ASFA(c.Iref, p) / K.M, db = RA.BSFA(c.Iref, p) / K.M;
    SRA += da;
    ReF += da;
    SIA += db;
    ImF += db;
  } else {
    RA.ASFA(c.Iref, p) = K.M * ReF;
    RA.BSFA(c.Iref, p) = K.M * ImF;
  }
  // F(-h): the sine sums reversed
  const float ReFm = SRA + SRBp + SIB - SIAp;
  const float ImFm = SIA + SIBp - SRB + SRAp;

  if (pat.Fou != 0 || Job.Options.Rpa == -5 || Job.Options.Rpa == -4 || Job.Options.Rpa == -1) {
    const float q = ReF * ReF + ImF * ImF;
    float sn = q >= 1e-5f ? ImF / std::sqrt(q) : 0.0f;
    // Rounding may push the ratio just past 1, where asin would give NaN.
    sn = std::max(-1.0f, std::min(1.0f, sn));
    const float alpha = q >= 1e-6f ? std::asin(sn) : 0.0f;
    // asin covers only the right half plane, so a negative real part is reflected, and the result
    // lies in 0 to 2 pi. For F = -3 + 4i, alpha is 0.927 and the phase 2.214; for 3 - 4i, -0.927
    // becomes 5.356.
    float phase = ReF < 0.0f ? PI - alpha : alpha;
    if (phase < 0.0f) phase += TWOPI;
    RA.FHASEN(c.Iref, p) = phase;
  }

  // Either F^2 of h itself or the mean of F^2 at h and -h. The derivatives below follow the same
  // choice.
  const bool exact = std::abs(irf) == 4 && std::abs(Job.Phases(ph).Pattern(p).itypd) < 2;
  const float m2 = static_cast<float>(K.M2);
  Fc2 = exact ? m2 * (ReF * ReF + ImF * ImF) : m2 * 0.5f * (ReF * ReF + ImF * ImF + ReFm * ReFm + ImFm * ImFm);
  if (!derivs) return;

  // d(result) for derivative sums (a, ap, b, bp) of an atom with factors (r, i)
  auto dres = [&](float r, float im, float a, float ap, float b, float bp) {
    // dI and dJ are the changes of ReF and ImF, built with the same signs as the totals above.
    const float dI = r * (a - bp) - im * (b + ap);
    const float dJ = im * (a - bp) + r * (b + ap);
    if (exact) return 2.0f * m2 * (ReF * dI + ImF * dJ);
    // Friedel average: the derivative of its eight squares, the cross term
    // held
    const float G = r * (SRA * a + SRBp * bp + SRB * b + SRAp * ap) + im * (SIA * a + SIBp * bp + SIB * b + SIAp * ap);
    return 2.0f * m2 * G;
  };
  auto& D = Reflection_DERIV();
  for (int j = 0; j < nat; ++j) {
    const int a = c.Iat0 + j + 1;
    const Refine_Atom_Type& at = Job.Atoms(a);
    const int vmax = at.N_t >= 2 ? NV : 5;
    const float* dA = &W.dA[static_cast<size_t>(j) * NV];
    const float* dAp = &W.dAp[static_cast<size_t>(j) * NV];
    const float* dB = &W.dB[static_cast<size_t>(j) * NV];
    const float* dBp = &W.dBp[static_cast<size_t>(j) * NV];
    // Filled for each atom whether or not its coordinates are refined, but only when derivatives
    // are on; otherwise dx is left untouched.
    if (pos && pos->dx)
      for (int i = 0; i < 3; ++i) pos->dx[3 * j + i] = dres(W.fR[j], W.fI[j], dA[i], dAp[i], dB[i], dBp[i]);
    for (int v = 1; v <= vmax; ++v) {
      const int n = at.Numbers(v);
      // A number of 0 or below means the value is not refined. Values 6 to 12 have no derivative
      // in this kernel.
      if (n <= 0 || n > nref || (v >= 6 && v <= 12)) continue;
      const float mult = at.Codes(v);
      float d;
      if (v == 4)
        d = -s2 * dres(W.fR[j], W.fI[j], W.A[j], W.Ap[j], W.B[j], W.Bp[j]);
      else if (v == 5)
        d = dres(W.f0R[j], W.f0I[j], W.A[j], W.Ap[j], W.B[j], W.Bp[j]);
      else if (op_value(v) && (v <= 18 || Species.Atom_Species(a, p) < 0))
        d = dres(W.fR[j], W.fI[j], dA[v - 1], dAp[v - 1], dB[v - 1], dBp[v - 1]);
      else
        continue;
      // Added, not assigned: several atom values may share one refined parameter, each with its
      // own multiplier. Nothing is cleared here, so earlier contributions to D remain.
      D(n) += d * mult;
    }
  }
}

// Compact kernel for plain atoms that totals in double precision. It uses all copied operators and
// the analytic scattering factor, ignoring the operator range of an atom, tables and object form
// factors.
void Struct_Factor_Crystal_Routine(const Kernel_Call& c, float& Fc2) {
  Fc2 = 0.0f;
  const int p = c.Ipat, ph = c.Iph, nat = c.Nat;
  // A call outside the phase table or the atom list returns with F^2 = 0 and leaves the stored
  // amplitudes as they were.
  if (ph < 1 || ph > Crystal_Kernel_Phases.size() || nat < 0 || c.Iat0 < 0 || c.Iat0 + nat > Job.Atoms.size()) return;
  const Crystal_Kernel_Phase& K = Crystal_Kernel_Phases(ph);
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  const auto& pp = pat.Phase(ph);
  auto& RA = Run_Arrays;
  const int nref = RA.Param.N_Refined;
  const bool derivs = nref > 0 && std::abs(Job.Options.Cry) != 2 && nat >= 1;
  const bool acentric = c.Cen == 1;
  const float s2 = c.Stl2;
  const float h[3] = {c.Hvec(1), c.Hvec(2), c.Hvec(3)};
  const int nsym = std::min(c.Nsym, K.Nsym);
  const bool electrons = std::abs(pp.Jtyp) == 4;
  // per atom: C, D, f0 T / occ, f'' T / occ, position sums (3 sin, 3 cos),
  // beta sums (6 cos, 6 sin)
  constexpr int S_C = 0, S_D = 1, S_P0 = 2, S_Q0 = 3, S_Ps = 4, S_Pc = 7, S_Bc = 10, S_Bs = 16, S_N = 22;
  // One row of S_N floats per atom, reused between calls and cleared atom by atom below. The
  // derivative pass reads the rows again.
  thread_local std::vector<float> w;
  if (w.size() < static_cast<size_t>(nat) * S_N) w.resize(static_cast<size_t>(nat) * S_N);
  static const int I1[6] = {0, 1, 2, 0, 0, 1}, I2[6] = {0, 1, 2, 1, 2, 2};
  double A0 = 0, A2 = 0, B0 = 0, B2 = 0;
  for (int j = 0; j < nat; ++j) {
    const int a = c.Iat0 + j + 1;
    const auto& x = Job.Atoms(a).Values;
    float* s = &w[static_cast<size_t>(j) * S_N];
    std::fill(s, s + S_N, 0.0f);
    // 1. T and the scattering factor (Mott-Bethe for electrons)
    const float tiso = std::exp(-x(4) * s2);
    const int N = Species.Atom_Species(a, p);
    float f0 = 1.0f, fpp = 0.0f;
    if (N > 0) {
      const auto& sc = Species.Species_Coeff;
      f0 = Species.Species_Fp(N, p) + sc(9, N, p) + sc(1, N, p) * std::exp(-sc(2, N, p) * s2) +
           sc(3, N, p) * std::exp(-sc(4, N, p) * s2) + sc(5, N, p) * std::exp(-sc(6, N, p) * s2) +
           sc(7, N, p) * std::exp(-sc(8, N, p) * s2);
      if (electrons) f0 = 0.023934f * (sc(11, N, p) - f0) / s2;
      fpp = Species.Species_Fpp(N, p);
    }
    const float b11 = x(13), b22 = x(14), b33 = x(15), b12 = x(16), b13 = x(17), b23 = x(18);
    // 2. one pass over the operators: the sums of the value and the derivatives
    for (int o = 0; o < nsym; ++o) {
      const float* R = &K.R[9 * static_cast<size_t>(o)];
      const float* t = &K.T[3 * static_cast<size_t>(o)];
      float hp[3];
      for (int i = 0; i < 3; ++i) hp[i] = h[0] * R[3 * i] + h[1] * R[3 * i + 1] + h[2] * R[3 * i + 2];
      const float phi = TWOPI * (hp[0] * x(1) + hp[1] * x(2) + hp[2] * x(3) + h[0] * t[0] + h[1] * t[1] + h[2] * t[2]);
      const float e = std::exp(-(b11 * hp[0] * hp[0] + b22 * hp[1] * hp[1] + b33 * hp[2] * hp[2] +
                                 2.0f * (b12 * hp[0] * hp[1] + b13 * hp[0] * hp[2] + b23 * hp[1] * hp[2])));
      const float ec = e * std::cos(phi), es = e * std::sin(phi);
      s[S_C] += ec;
      // D stays zero for a centric phase, so B0 and B2 receive nothing from its atoms.
      if (acentric) s[S_D] += es;
      if (!derivs) continue;
      for (int i = 0; i < 3; ++i) {
        s[S_Ps + i] += hp[i] * es;
        if (acentric) s[S_Pc + i] += hp[i] * ec;
      }
      for (int b = 0; b < 6; ++b) {
        const float q = hp[I1[b]] * hp[I2[b]];
        s[S_Bc + b] += q * ec;
        if (acentric) s[S_Bs + b] += q * es;
      }
    }
    s[S_P0] = f0 * tiso;
    s[S_Q0] = fpp * tiso;
    const float P = s[S_P0] * x(5), Q = s[S_Q0] * x(5);
    // With P and Q the real and imaginary factors, F = (A0 - B2) + i (B0 + A2).
    A0 += s[S_C] * P;
    A2 += s[S_C] * Q;
    B0 += s[S_D] * P;
    B2 += s[S_D] * Q;
  }
  const int irf = pp.Irf;
  if (irf == 3 || irf == -4) {
    A0 += RA.ASFA(c.Iref, p) / K.M;
    B0 += RA.BSFA(c.Iref, p) / K.M;
  } else {
    RA.ASFA(c.Iref, p) = static_cast<float>(A0 - B2) * K.M;
    RA.BSFA(c.Iref, p) = static_cast<float>(B0 + A2) * K.M;
  }
  // 3. the Friedel average, or |F(h)|^2 with the cross term
  const int kind = Job.Phases(ph).Pattern(p).itypd;
  const bool cross = std::abs(irf) == 4 && kind >= -1 && kind <= 1;
  double S = A0 * A0 + B0 * B0 + A2 * A2 + B2 * B2;
  // The cross term changes sign between h and -h and so drops out of their mean. With A0 = 3, B2 =
  // 1 and the others 0, F^2 is 4 at h and 16 at -h; the mean is 10, which is the plain sum of
  // squares.
  if (cross) S += 2 * (B0 * A2 - A0 * B2);
  // 4. phase angle
  if (pat.Fou != 0 || Job.Options.Rpa == -5 || Job.Options.Rpa == -4 || Job.Options.Rpa == -1) {
    // The phase angle belongs to h alone, so the cross term is included here even when S is the
    // average.
    const double F2 = A0 * A0 + B0 * B0 + A2 * A2 + B2 * B2 + 2 * (B0 * A2 - A0 * B2);
    double r = F2 < 1.0e-5 ? 0.0 : std::clamp((B0 + A2) / std::sqrt(F2), -1.0, 1.0);
    const double al = F2 < 1.0e-7 ? 0.0 : std::asin(r);
    double phase = A0 - B2 < 0 ? PI - al : al;
    if (phase < 0) phase += TWOPI;
    RA.FHASEN(c.Iref, p) = static_cast<float>(phase);
  }
  const float m2 = static_cast<float>(K.M2);
  Fc2 = m2 * static_cast<float>(S);
  if (!derivs) return;
  // 6. dS/d(A0, A'', B0, B'') and the chain through each atom's sums
  double gA0 = 2 * A0, gA2 = 2 * A2, gB0 = 2 * B0, gB2 = 2 * B2;
  // Must follow the same condition as S, or the gradient would belong to a different function than
  // the value.
  if (cross) {
    gA0 -= 2 * B2;
    gA2 += 2 * B0;
    gB0 += 2 * A2;
    gB2 -= 2 * A0;
  }
  auto& D = Reflection_DERIV();
  for (int j = 0; j < nat; ++j) {
    const Refine_Atom_Type& at = Job.Atoms(c.Iat0 + j + 1);
    const float* s = &w[static_cast<size_t>(j) * S_N];
    const double P = s[S_P0] * at.Values(5), Q = s[S_Q0] * at.Values(5);
    // dS for sums dC, dD of an atom with factors (p, q)
    auto dS = [&](double dC, double dDd, double p, double q) {
      // A change of C moves A0 by p and A2 by q; a change of D moves B0 by p and B2 by q.
      return gA0 * p * dC + gA2 * q * dC + gB0 * p * dDd + gB2 * q * dDd;
    };
    const int vmax = at.N_t >= 2 ? 18 : 5;
    for (int v = 1; v <= vmax; ++v) {
      const int n = at.Numbers(v);
      if (n <= 0 || n > nref || (v >= 6 && v <= 12)) continue;
      double d;
      if (v <= 3)
        d = dS(-TWOPI * s[S_Ps + v - 1], TWOPI * s[S_Pc + v - 1], P, Q);
      else if (v == 4)
        d = -s2 * dS(s[S_C], s[S_D], P, Q);
      else if (v == 5)
        d = dS(s[S_C], s[S_D], s[S_P0], s[S_Q0]);  // the factors without the occupancy
      else
        d = -(v <= 15 ? 1.0 : 2.0) * dS(s[S_Bc + v - 13], s[S_Bs + v - 13], P, Q);
      // M2 is applied here because S and its gradient are formed without it.
      D(n) += static_cast<float>(m2 * d) * at.Codes(v);
    }
  }
}

}  // namespace refine
