#include "refine_mode_kernels.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "korv_crystal_metrics.h"
#include "korv_text.h"
#include "refine_job_model.h"
#include "refine_magnetic_kernel.h"
#include "refine_run_arrays.h"
#include "refine_scatterers.h"

namespace refine {

namespace {

constexpr float TWOPI = 6.2831855f;
constexpr float PI = 3.1415927f;
constexpr float DEG = 0.017453292f;

const Phase_Pattern_Params* amplitudes(int ph) {
  if (Job.Patterns.size() < 1 || ph < 1 || ph > Job.Patterns(1).Phase.size()) return nullptr;
  return &Job.Patterns(1).Phase(ph).Params;
}
// The value of the amplitude at a phase slot (0 outside the slots).
float Mode_Amplitude(const Phase_Pattern_Params* a, int slot) {
  return a != nullptr && slot >= 1 && slot <= N_Phase_Params ? a->Values(slot) : 0.0f;
}
// Parameter number and multiplier of the amplitude at slot (0 when fixed).
int Amp_Code(const Phase_Pattern_Params* a, int slot, float& Amp_Mult) {
  Amp_Mult = 0.0f;
  if (a == nullptr || slot < 1 || slot > N_Phase_Params) return 0;
  const int n = a->Numbers(slot);
  if (n < 1 || n > Run_Arrays.Param.N_Refined) return 0;
  Amp_Mult = a->Codes(slot);
  return n;
}

// The terms of one phase, kept with the lines and labels they were resolved
// from, so that a later call only re-evaluates the values.
struct Cached_Terms {
  std::vector<Mode_Vector_Type> V, M;
  std::vector<Scalar_Mode_Type> S;
  std::vector<std::string> Labels;
  int N_amp = -1, N_mag = -1, Jbt = 0;
  Mode_Structure St;
};
std::vector<Cached_Terms> Cache;  // by phase

bool same_lines(const Cached_Terms& t, const Refine_Phase_Type& P, int nat, int iat0) {
  if (t.St.Nat != nat || t.St.Iat0 != iat0 || t.Jbt != P.Jbt || t.N_amp != P.Modes.N_amplitudes ||
      t.N_mag != P.Modes.N_magnetic_amplitudes || !(t.V == P.Modes.Vector_Modes) || !(t.M == P.Modes.Magnetic_Modes) ||
      !(t.S == P.Modes.Scalar_Modes) || t.Labels.size() != static_cast<size_t>(nat))
    return false;
  for (int j = 0; j < nat; ++j)
    if (t.Labels[static_cast<size_t>(j)] != Job.Atoms(iat0 + j + 1).Label) return false;
  return true;
}

void resolve_terms(int ph, int nat, int iat0, Mode_Structure& s) {
  const Refine_Phase_Type& P = Job.Phases(ph);
  const Symmetry_Modes_Type& md = P.Modes;
  s.Nat = nat;
  s.Iat0 = iat0;
  s.Disp.clear();
  s.Occ_Terms.clear();
  s.Mag.clear();
  if (std::abs(P.Jbt) != 6) return;  // only mode phases are moved by their lines
  const int base_mag = Base_Phase_Param_Count + md.N_amplitudes;
  const int base_occ = base_mag + md.N_magnetic_amplitudes;
  auto slot_ok = [](int slot) { return slot > Base_Phase_Param_Count && slot <= N_Phase_Params; };
  for (int j = 0; j < nat; ++j) {
    const std::string& label = Job.Atoms(iat0 + j + 1).Label;
    // component outer, lines in file order inner; equal lines add
    for (int m = 1; m <= 3; ++m) {
      for (const Mode_Vector_Type& l : md.Vector_Modes)
        if (l.Nm >= 1 && slot_ok(Base_Phase_Param_Count + l.Nm) && korv::text_equal(l.Atm.view(), label))
          s.Disp.push_back({j, m, Base_Phase_Param_Count + l.Nm, l.Coeff * l.V(m)});
      for (const Mode_Vector_Type& l : md.Magnetic_Modes)
        if (l.Nm >= 1 && slot_ok(base_mag + l.Nm) && korv::text_equal(l.Atm.view(), label))
          s.Mag.push_back({j, m, base_mag + l.Nm, l.Coeff * l.V(m)});  // times L at the moment build
    }
    for (const Scalar_Mode_Type& l : md.Scalar_Modes)
      if (l.No >= 1 && slot_ok(base_occ + l.No) && korv::text_equal(l.Atm.view(), label))
        s.Occ_Terms.push_back({j, 1, base_occ + l.No, l.Occ_funct});
  }
}

void evaluate_structure(int ph, Mode_Structure& s) {
  const int nat = s.Nat;
  const Phase_Pattern_Params* A = amplitudes(ph);
  s.Pos.resize(3 * static_cast<size_t>(nat));
  s.Occ.resize(static_cast<size_t>(nat));
  for (int j = 0; j < nat; ++j) {
    const auto& x = Job.Atoms(s.Iat0 + j + 1).Values;
    for (int m = 0; m < 3; ++m) s.Pos[3 * static_cast<size_t>(j) + m] = x(m + 1);
    s.Occ[static_cast<size_t>(j)] = x(5);
  }
  for (const Mode_Term& t : s.Disp) s.Pos[3 * static_cast<size_t>(t.Atom) + t.Comp - 1] += Mode_Amplitude(A, t.Slot) * t.W;
  for (const Mode_Term& t : s.Occ_Terms) s.Occ[static_cast<size_t>(t.Atom)] += Mode_Amplitude(A, t.Slot) * t.W;
}

// The cached structure of phase ph, its terms re-resolved only when the
// lines or labels changed, its values from the current amplitudes.
Mode_Structure& current_structure(int ph, int nat, int iat0) {
  if (Cache.size() < static_cast<size_t>(ph)) Cache.resize(static_cast<size_t>(ph));
  Cached_Terms& t = Cache[static_cast<size_t>(ph) - 1];
  const Refine_Phase_Type& P = Job.Phases(ph);
  if (!same_lines(t, P, nat, iat0)) {
    resolve_terms(ph, nat, iat0, t.St);
    t.V = P.Modes.Vector_Modes;
    t.M = P.Modes.Magnetic_Modes;
    t.S = P.Modes.Scalar_Modes;
    t.N_amp = P.Modes.N_amplitudes;
    t.N_mag = P.Modes.N_magnetic_amplitudes;
    t.Jbt = P.Jbt;
    t.Labels.resize(static_cast<size_t>(nat));
    for (int j = 0; j < nat; ++j) t.Labels[static_cast<size_t>(j)] = Job.Atoms(iat0 + j + 1).Label;
  }
  evaluate_structure(ph, t.St);
  return t.St;
}

bool derivatives_wanted(bool no_atom_codes) {
  return Run_Arrays.Param.N_Refined > 0 && std::abs(Job.Options.Cry) < 2 && !no_atom_codes;
}

// DERIV(n) += d mult for value v of atom a, or, when that value is not
// coded, through every coded amplitude term of (atom j, component comp).
void add_chain(const Refine_Atom_Type& at, int v, float d, const std::vector<Mode_Term>& terms, int j, int comp,
               const Phase_Pattern_Params* A, float term_scale = 1.0f) {
  auto& D = Run_Arrays.Param.DERIV;
  const int nref = Run_Arrays.Param.N_Refined;
  const int n = at.Numbers(v);
  if (n >= 1) {
    if (n <= nref) D(n) += d * at.Codes(v);
    return;
  }
  for (const Mode_Term& t : terms) {
    if (t.Atom != j || t.Comp != comp) continue;
    float mult;
    const int na = Amp_Code(A, t.Slot, mult);
    if (na != 0) D(na) += d * t.W * term_scale * mult;
  }
}

// Per-atom working values of the Jbt -6 kernel.
enum : int {
  W_Sc, W_Ss, W_PS, W_PC = W_PS + 3, W_BC = W_PC + 3, W_BS = W_BC + 6, W_Fr = W_BS + 6, W_Fi, W_f0R, W_f0I,
  W_mag, W_p, W_p0, W_C, W_S = W_C + 9, W_dC = W_S + 9, W_dS = W_dC + 27, W_Stride = W_dS + 27
};
std::vector<float> Work;
std::vector<float> Dx;
float Rm_Dom[9 * Magnetic_Max_Operators];

// The operators a nuclear + magnetic sum runs over: rotations R(i, j) at
// 9 op + 3 (j-1) + (i-1), translations, magnetic matrices (Mat of them per
// operator, M_Stride reals apart; none: no moments), the multiplier m and
// m^2 of the results: Op_Count operators, Mag_Op_Matrix the matrices Rm.
struct Op_Table {
  int Op_Count = 0;
  const float* R = nullptr;
  const float* T = nullptr;
  const float* Mag_Op_Matrix = nullptr;
  size_t M_Stride = 9;
  int Mat = 1;
  float Sf = 1.0f, Sf2 = 1.0f;
  bool No_Codes = false;
  bool Acentric = false;  // sine sums whatever the phase's Cen
  bool Nuclear = true;    // the nuclear part is computed here
  bool Electrons = true;  // electrons scatter by Mott-Bethe (else the X-ray factor as it is)
  int Angle_Form = -1;    // 1: every moment by magnitude and angles; -1: by slot 12
};

void table_kernel(const Kernel_Call& c, float& Fn2, float& Fm2, const Modes_Magnetic_Options& o, const Op_Table& K);

void modes_magnetic(const Kernel_Call& c, float& Fn2, float& Fm2, const Modes_Magnetic_Options& o) {
  Fn2 = Fm2 = 0.0f;
  const int ph = c.Iph;
  if (ph < 1 || ph > Job.Phases.size()) return;
  // operators: the magnetic table, else the crystal kernel's (no moments)
  const Magnetic_Kernel_Phase* MK =
      ph <= Magnetic_Kernel_Phases.size() && Magnetic_Kernel_Phases(ph).N_Ops >= 1 && !Magnetic_Kernel_Phases(ph).Basis
          ? &Magnetic_Kernel_Phases(ph)
          : nullptr;
  const Crystal_Kernel_Phase* CK = ph <= Crystal_Kernel_Phases.size() ? &Crystal_Kernel_Phases(ph) : nullptr;
  Op_Table K;
  if (MK) {
    K.Op_Count = MK->N_Ops;
    K.R = MK->R.data();
    K.T = MK->T.data();
    K.Mag_Op_Matrix = MK->M.data();
    K.M_Stride = 9 * static_cast<size_t>(Magnetic_Max_Matrices);
    K.Mat = MK->MagMat;
    K.Sf = MK->Sf_Mult;
    K.Sf2 = static_cast<float>(MK->Sf_Mult2);
    K.No_Codes = MK->No_Atom_Codes;
    if (MK->Centre_Listed) {
      // The time-reversal form of a centric group lists the operators the
      // centre generates after the reduced set.  With the centre's sign +1
      // their terms are the complex conjugates of the first half, which the
      // cosine sums of the reduced set and the centric multiplier already
      // count; with -1 the magnetic terms change sign as well, so every
      // operator is summed with its sine part and the amplitude halved (the
      // general magnetic kernel's form for such a centre).
      if (MK->Inversion_Time_Reversal > 0) {
        K.Op_Count = std::min(K.Op_Count, Job.Phases(ph).Nsym);
      } else {
        K.Acentric = true;
        K.Sf *= 0.5f;
        K.Sf2 *= 0.25f;
      }
    }
  } else if (CK) {
    K.Op_Count = CK->Nsym;
    K.R = CK->R.data();
    K.T = CK->T.data();
    K.Sf = CK->M;
    K.Sf2 = static_cast<float>(CK->M2);
    K.No_Codes = CK->No_Atom_Codes;
  }
  table_kernel(c, Fn2, Fm2, o, K);
}

void table_kernel(const Kernel_Call& c, float& Fn2, float& Fm2, const Modes_Magnetic_Options& o, const Op_Table& K) {
  Fn2 = Fm2 = 0.0f;
  const int p = c.Ipat, ph = c.Iph, nat = c.Nat;
  if (ph < 1 || ph > Job.Phases.size() || nat < 0 || c.Iat0 < 0 || c.Iat0 + nat > Job.Atoms.size()) return;
  const Refine_Phase_Type& P = Job.Phases(ph);
  auto& RA = Run_Arrays;
  const int nops = K.Op_Count;
  if (nops < 1 || nops > Magnetic_Max_Operators || !(c.Stl2 > 0.0f)) return;
  const float* Rop = K.R;
  const float* Top = K.T;
  const float sfm = K.Sf;
  const float m2 = K.Sf2;
  const bool no_codes = K.No_Codes;

  int ik = o.Ik;
  if (ik < 0) {
    const auto& I = RA.IHKL;
    ik = c.Iref >= 1 && c.Iref <= I.extent(1) && p >= 1 && p <= I.extent(2) ? I(c.Iref, p) : 0;
  }
  const bool nuclear = K.Nuclear && (ik == 0 || ik == 2) && !P.Pcr.Mag_Only;
  const bool magnetic = ik != 0 && K.Mag_Op_Matrix != nullptr;
  const bool derivs = !o.Value_Only && derivatives_wanted(no_codes);
  const bool acentric = c.Cen == 1 || K.Acentric;
  const float s2 = c.Stl2;

  const korv::Mat3i* Dr = o.Dom_Rot;
  const bool rotate_h = Dr != nullptr && (o.Dom_Mode == 'T' || o.Dom_Mode == 't');
  const bool rotate_m = Dr != nullptr && !rotate_h;
  const bool move = Dr != nullptr && o.Dom_Trans != nullptr;
  float h[3] = {c.Hvec(1), c.Hvec(2), c.Hvec(3)};
  if (rotate_h)
    for (int i = 0; i < 3; ++i)
      h[i] = (*Dr)(1, i + 1) * c.Hvec(1) + (*Dr)(2, i + 1) * c.Hvec(2) + (*Dr)(3, i + 1) * c.Hvec(3);

  Mode_Structure& St = current_structure(ph, nat, c.Iat0);
  if (magnetic) Build_Mode_Moments(p, ph, St, K.Angle_Form);
  const Phase_Pattern_Params* A = amplitudes(ph);

  // magnetic matrices (first of each operator), times D for a domain
  auto Rm = [&](int op, int mat) -> const float* {
    const float* M = &K.Mag_Op_Matrix[K.M_Stride * static_cast<size_t>(op) + 9 * static_cast<size_t>(mat)];
    if (!rotate_m) return M;
    float* B = &Rm_Dom[9 * op];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        float v = 0;
        for (int l = 0; l < 3; ++l) v += M[3 * l + i] * static_cast<float>((*Dr)(l + 1, j + 1));
        B[3 * j + i] = v;
      }
    return B;
  };

  const int nsc = Job.Patterns(p).Nsc;
  const bool electrons =
      K.Electrons && ph <= Job.Patterns(p).Phase.size() && std::abs(Job.Patterns(p).Phase(ph).Jtyp) == 4;
  if (Work.size() < static_cast<size_t>(nat) * W_Stride) Work.resize(static_cast<size_t>(nat) * W_Stride);
  double Hc = 0, Gc = 0, Hs = 0, Gs = 0;
  double MR[3] = {0, 0, 0}, MI[3] = {0, 0, 0};
  const float* L = &St.Len(1);
  for (int j = 0; j < nat; ++j) {
    const int a = c.Iat0 + j + 1;
    const Refine_Atom_Type& at = Job.Atoms(a);
    const auto& v = at.Values;
    float* w = &Work[static_cast<size_t>(j) * W_Stride];
    std::fill(w, w + W_Stride, 0.0f);
    float x[3] = {St.Pos[3 * j], St.Pos[3 * j + 1], St.Pos[3 * j + 2]};
    if (move) {
      const float y[3] = {x[0], x[1], x[2]};
      for (int i = 0; i < 3; ++i)
        x[i] = (*Dr)(i + 1, 1) * y[0] + (*Dr)(i + 1, 2) * y[1] + (*Dr)(i + 1, 3) * y[2] + (*o.Dom_Trans)(i + 1);
    }
    const float occ = St.Occ[static_cast<size_t>(j)];
    const float tiso = std::exp(-v(4) * s2);
    float f = 0.0f, fpp = 0.0f;
    if (nuclear) {
      const int N = p <= Species.Atom_Species.extent(2) ? Species.Atom_Species(a, p) : 0;
      if (N > 0) {
        const auto& sc = Species.Species_Coeff;
        if (nsc < 0 && N <= -nsc && Species.Species_Table_Points(N, p) > 0) {
          Form_Factor_Lookup(p, 2000.0f * std::sqrt(s2), N, f);
          f += Species.Species_Fp(N, p);
        } else {
          f = sc(1, N, p) * std::exp(-sc(2, N, p) * s2) + sc(3, N, p) * std::exp(-sc(4, N, p) * s2) +
              sc(5, N, p) * std::exp(-sc(6, N, p) * s2) + sc(7, N, p) * std::exp(-sc(8, N, p) * s2) + sc(9, N, p) +
              Species.Species_Fp(N, p);
          // electrons from the X-ray factor, as the crystal kernel:
          // Mott-Bethe, International Tables C, 4.3.1.1
          if (electrons) f = 0.023934f * (sc(11, N, p) - f) / s2;
        }
        fpp = Species.Species_Fpp(N, p);
      }
    }
    // magnetic atom with a form factor and a matrix
    int mat = 0;
    bool mag_atom = magnetic && (at.N_t == 1 || at.N_t == 3);
    if (mag_atom) {
      const int q = p <= Species.Atom_Magnetic_Species.extent(2) ? Species.Atom_Magnetic_Species(a, p) : 0;
      mat = at.Mag >= 1 && at.Mag <= K.Mat ? at.Mag - 1 : 0;
      if (q < 1) {
        mag_atom = false;
      } else {
        const double p0 = Mag_Scatt_Length * static_cast<double>(tiso) * Magnetic_Form_Factor(p, q, s2);
        w[W_p0] = static_cast<float>(p0);
        w[W_p] = static_cast<float>(p0 * occ);
        w[W_mag] = 1.0f;
      }
    }
    const float b11 = v(13), b22 = v(14), b33 = v(15), b12 = v(16), b13 = v(17), b23 = v(18);
    float Sc = 0, Ss = 0;
    for (int n = 0; n < nops; ++n) {
      const float* R = &Rop[9 * static_cast<size_t>(n)];
      const float* t = &Top[3 * static_cast<size_t>(n)];
      // q = h R (row vector times matrix)
      float q[3];
      for (int i = 0; i < 3; ++i) q[i] = h[0] * R[3 * i] + h[1] * R[3 * i + 1] + h[2] * R[3 * i + 2];
      const float T = std::exp(-(b11 * q[0] * q[0] + b22 * q[1] * q[1] + b33 * q[2] * q[2] +
                                 2.0f * (b12 * q[0] * q[1] + b13 * q[0] * q[2] + b23 * q[1] * q[2])));
      const float phi = TWOPI * (h[0] * t[0] + h[1] * t[1] + h[2] * t[2] + q[0] * x[0] + q[1] * x[1] + q[2] * x[2]);
      const float Tc = T * std::cos(phi), Ts = T * std::sin(phi);
      Sc += Tc;
      if (acentric) Ss += Ts;
      if (derivs && nuclear) {
        static const int I1[6] = {0, 1, 2, 0, 0, 1}, I2[6] = {0, 1, 2, 1, 2, 2};
        for (int i = 0; i < 3; ++i) {
          w[W_PS + i] += Ts * q[i];
          if (acentric) w[W_PC + i] += Tc * q[i];
        }
        for (int b = 0; b < 6; ++b) {
          const float k = (b < 3 ? 1.0f : 2.0f) * q[I1[b]] * q[I2[b]];
          w[W_BC + b] += Tc * k;
          if (acentric) w[W_BS + b] += Ts * k;
        }
      }
      if (mag_atom) {
        const float* M = Rm(n, mat);
        for (int e = 0; e < 9; ++e) {
          w[W_C + e] += Tc * M[e];
          w[W_S + e] += Ts * M[e];
        }
        if (derivs)
          for (int i = 0; i < 3; ++i)
            for (int e = 0; e < 9; ++e) {
              w[W_dC + 9 * i + e] += q[i] * Ts * M[e];
              w[W_dS + 9 * i + e] += q[i] * Tc * M[e];
            }
      }
    }
    w[W_Sc] = Sc;
    w[W_Ss] = Ss;
    w[W_f0R] = f * tiso;
    w[W_f0I] = fpp * tiso;
    w[W_Fr] = w[W_f0R] * occ;
    w[W_Fi] = w[W_f0I] * occ;
    Hc += w[W_Fr] * Sc;
    Gc += w[W_Fi] * Sc;
    Hs += w[W_Fr] * Ss;
    Gs += w[W_Fi] * Ss;
    if (mag_atom) {
      // Re(i) = L(i) (C mu)(i), mu = M / L: the matrices act on components
      // along the cell vectors
      const float* mom = &St.Mom[3 * static_cast<size_t>(j)];
      const float mu[3] = {mom[0] / L[0], mom[1] / L[1], mom[2] / L[2]};
      for (int i = 0; i < 3; ++i) {
        float cr = 0, ci = 0;
        for (int k = 0; k < 3; ++k) {
          cr += w[W_C + 3 * k + i] * mu[k];
          ci += w[W_S + 3 * k + i] * mu[k];
        }
        MR[i] += w[W_p] * L[i] * cr;
        MI[i] += w[W_p] * L[i] * ci;
      }
    }
  }

  // nuclear results
  const double An = Hc - Gs, Bn = Hs + Gc;
  const bool exact = std::abs(Job.Patterns(p).Phase(ph).Irf) == 4 && std::abs(P.Pattern(p).itypd) < 2;
  if (nuclear) {
    if (c.Iref >= 1 && c.Iref <= RA.ASFA.extent(1) && p <= RA.ASFA.extent(2)) {
      RA.ASFA(c.Iref, p) = sfm * static_cast<float>(An);
      RA.BSFA(c.Iref, p) = sfm * static_cast<float>(Bn);
      if (!o.Value_Only &&
          (Job.Patterns(p).Fou != 0 || Job.Options.Rpa == -5 || Job.Options.Rpa == -4 || Job.Options.Rpa == -1)) {
        const float F2 = static_cast<float>(An * An + Bn * Bn);
        float sn = F2 >= 1e-5f ? static_cast<float>(Bn) / std::sqrt(F2) : 0.0f;
        sn = std::clamp(sn, -1.0f, 1.0f);
        const float al = F2 >= 1e-6f ? std::asin(sn) : 0.0f;
        float ps = An < 0.0 ? PI - al : al;
        if (ps < 0.0f) ps += TWOPI;
        RA.FHASEN(c.Iref, p) = ps;
      }
    }
    Fn2 = m2 * static_cast<float>(exact ? An * An + Bn * Bn : Hc * Hc + Gs * Gs + Gc * Gc + Hs * Hs);
  }
  // magnetic results: |M|^2 - (e.M)^2 in the metric of the cell axes
  const float d2 = 0.25f / s2;
  const float cg[3][3] = {{1.0f, St.Cos(3), St.Cos(2)}, {St.Cos(3), 1.0f, St.Cos(1)}, {St.Cos(2), St.Cos(1), 1.0f}};
  double PR = 0, PI_ = 0;
  if (magnetic) {
    double m2R = 0, m2I = 0;
    for (int i = 0; i < 3; ++i) {
      PR += h[i] * MR[i] / L[i];
      PI_ += h[i] * MI[i] / L[i];
      for (int k = 0; k < 3; ++k) {
        m2R += cg[i][k] * MR[i] * MR[k];
        m2I += cg[i][k] * MI[i] * MI[k];
      }
    }
    double fm = m2R - d2 * PR * PR;
    if (acentric) fm += m2I - d2 * PI_ * PI_;
    Fm2 = m2 * static_cast<float>(fm);
  }
  if (c.Iref >= 1) {
    std::complex<float> Mv[3];
    for (int i = 0; i < 3; ++i)
      Mv[i] = magnetic ? sfm * std::complex<float>(static_cast<float>(MR[i]), static_cast<float>(MI[i]))
                       : std::complex<float>{};
    Store_Magnetic_Structure_Factor(p, c.Iref, Mv);
  }
  if (!derivs) return;

  // derivatives: nuclear d(Fn2)/d(Hc, Gc, Hs, Gs)
  double gHc, gGc, gHs, gGs;
  if (exact) {
    gHc = 2 * An, gGs = -2 * An, gHs = 2 * Bn, gGc = 2 * Bn;
  } else {
    gHc = 2 * Hc, gGs = 2 * Gs, gHs = 2 * Hs, gGc = 2 * Gc;
  }
  // magnetic d(Fm2)/d(MR), d(MI)
  float gR[3] = {0, 0, 0}, gI[3] = {0, 0, 0};
  if (magnetic)
    for (int i = 0; i < 3; ++i) {
      double r = 0, s = 0;
      for (int k = 0; k < 3; ++k) {
        r += cg[i][k] * MR[k];
        s += cg[i][k] * MI[k];
      }
      gR[i] = m2 * static_cast<float>(2 * (r - d2 * (h[i] / L[i]) * PR));
      if (acentric) gI[i] = m2 * static_cast<float>(2 * (s - d2 * (h[i] / L[i]) * PI_));
    }
  for (int j = 0; j < nat; ++j) {
    const int a = c.Iat0 + j + 1;
    const Refine_Atom_Type& at = Job.Atoms(a);
    const float* w = &Work[static_cast<size_t>(j) * W_Stride];
    // value derivatives, both parts, before the multipliers
    float dv[19] = {};
    // nuclear: dSc/dx = -2pi PS, dSs/dx = 2pi PC
    if (nuclear) {
      const double Fr = w[W_Fr], Fi = w[W_Fi];
      auto dn = [&](double dSc, double dSs, double fr, double fi) {
        return gHc * fr * dSc + gGc * fi * dSc + gHs * fr * dSs + gGs * fi * dSs;
      };
      for (int i = 0; i < 3; ++i) dv[1 + i] += m2 * static_cast<float>(dn(-TWOPI * w[W_PS + i], TWOPI * w[W_PC + i], Fr, Fi));
      dv[4] += m2 * static_cast<float>(-s2 * dn(w[W_Sc], w[W_Ss], Fr, Fi));
      dv[5] += m2 * static_cast<float>(dn(w[W_Sc], w[W_Ss], w[W_f0R], w[W_f0I]));
      for (int b = 0; b < 6; ++b) dv[13 + b] += m2 * static_cast<float>(dn(-w[W_BC + b], -w[W_BS + b], Fr, Fi));
    }
    float dmom[3] = {0, 0, 0};  // d result / d moment component (cell axes, muB)
    if (w[W_mag] != 0.0f) {
      const float* mom = &St.Mom[3 * static_cast<size_t>(j)];
      const float mu[3] = {mom[0] / L[0], mom[1] / L[1], mom[2] / L[2]};
      // t = gR . L (X mu) + gI . L (Y mu) for 3x3 sums X, Y
      auto tmat = [&](const float* X, const float* Y, const float* u) {
        float t = 0;
        for (int i = 0; i < 3; ++i) {
          float xr = 0, yi = 0;
          for (int k = 0; k < 3; ++k) {
            xr += X[3 * k + i] * u[k];
            yi += Y[3 * k + i] * u[k];
          }
          t += gR[i] * L[i] * xr + gI[i] * L[i] * yi;
        }
        return t;
      };
      // dC/dx_i = -2 pi sum q_i T sin(phi) Rm, dS/dx_i = 2 pi sum q_i T cos(phi) Rm
      float dpos[3];
      for (int i = 0; i < 3; ++i) {
        float tr = 0, ti = 0;
        const float* X = w + W_dC + 9 * i;
        const float* Y = w + W_dS + 9 * i;
        for (int r = 0; r < 3; ++r) {
          float xr = 0, yi = 0;
          for (int k = 0; k < 3; ++k) {
            xr += X[3 * k + r] * mu[k];
            yi += Y[3 * k + r] * mu[k];
          }
          tr += gR[r] * L[r] * xr;
          ti += gI[r] * L[r] * yi;
        }
        dpos[i] = w[W_p] * TWOPI * (ti - tr);
      }
      for (int i = 0; i < 3; ++i) dv[1 + i] += dpos[i];
      dv[4] += -s2 * w[W_p] * tmat(w + W_C, w + W_S, mu);
      dv[5] += w[W_p0] * tmat(w + W_C, w + W_S, mu);
      // a moment component M_k enters as mu_k = M_k / L_k
      for (int k = 0; k < 3; ++k) {
        float e[3] = {0, 0, 0};
        e[k] = 1.0f / L[k];
        dmom[k] = w[W_p] * tmat(w + W_C, w + W_S, e);
      }
      if (St.Angle_Form[static_cast<size_t>(j)]) {
        // slots 6 (magnitude), 7 (phi), 8 (theta): own codes only
        auto along = [&](const std::vector<float>& g) {
          float r = 0;
          for (int k = 0; k < 3; ++k) r += dmom[k] * g[3 * static_cast<size_t>(j) + k];
          return r;
        };
        dv[6] = along(St.dMom_dR);
        dv[7] = along(St.dMom_dPhi);
        dv[8] = along(St.dMom_dTheta);
      }
    }
    if (move) {  // x' = D x + t: d/dx = D^T d/dx'
      const float g[3] = {dv[1], dv[2], dv[3]};
      for (int i = 0; i < 3; ++i)
        dv[1 + i] = static_cast<float>((*Dr)(1, i + 1)) * g[0] + static_cast<float>((*Dr)(2, i + 1)) * g[1] +
                    static_cast<float>((*Dr)(3, i + 1)) * g[2];
    }
    for (int i = 1; i <= 3; ++i) add_chain(at, i, dv[i], St.Disp, j, i, A);
    add_chain(at, 4, dv[4], {}, j, 1, A);
    add_chain(at, 5, dv[5], St.Occ_Terms, j, 1, A);
    if (w[W_mag] != 0.0f) {
      if (St.Angle_Form[static_cast<size_t>(j)]) {
        for (int k = 6; k <= 8; ++k) add_chain(at, k, dv[k], {}, j, 1, A);
      } else {
        // the magnetic terms' weights take their cell length
        for (int k = 1; k <= 3; ++k) add_chain(at, 5 + k, dmom[k - 1], St.Mag, j, k, A, L[k - 1]);
      }
    }
    if (at.N_t >= 2 && nuclear)
      for (int b = 13; b <= 18; ++b) add_chain(at, b, dv[b], {}, j, 1, A);
  }
}

}  // namespace

void Build_Mode_Structure(int ph, int nat, int iat0, Mode_Structure& s) {
  if (ph < 1 || ph > Job.Phases.size() || nat < 0 || iat0 < 0 || iat0 + nat > Job.Atoms.size()) {
    s = Mode_Structure{};
    return;
  }
  resolve_terms(ph, nat, iat0, s);
  evaluate_structure(ph, s);
}

void Build_Mode_Moments(int ipat, int ph, Mode_Structure& s, int angle_form) {
  const Refine_Phase_Type& P = Job.Phases(ph);
  const int nat = s.Nat;
  // the cell of the phase in this pattern
  korv::Vec3f len = P.Cell.cell_len, ang = P.Cell.cell_ang;
  if (ipat >= 1 && ipat <= Job.Patterns.size() && ph <= Job.Patterns(ipat).Phase.size()) {
    const auto& cp = Job.Patterns(ipat).Phase(ph).Cell_Par;
    if (cp(1) > 0.0f && cp(2) > 0.0f && cp(3) > 0.0f) {
      len = korv::Vec3f{{cp(1), cp(2), cp(3)}};
      ang = korv::Vec3f{{cp(4), cp(5), cp(6)}};
    }
  }
  if (!(len == s.Len) || !(ang == s.Ang)) {
    korv::Cell_Type cell;
    korv::set_crystal_cell(len, ang, cell, P.Cell.frame_type);
    s.Len = len;
    s.Ang = ang;
    for (int i = 1; i <= 3; ++i) s.Cos(i) = std::cos(ang(i) * DEG);
    s.Q = cell.Orth_Cr_cel;
  }
  const Phase_Pattern_Params* A = amplitudes(ph);
  s.Mom.assign(3 * static_cast<size_t>(nat), 0.0f);
  s.Angle_Form.assign(static_cast<size_t>(nat), 0);
  s.dMom_dR.assign(3 * static_cast<size_t>(nat), 0.0f);
  s.dMom_dPhi.assign(3 * static_cast<size_t>(nat), 0.0f);
  s.dMom_dTheta.assign(3 * static_cast<size_t>(nat), 0.0f);
  // L (Q v): Cartesian v to components along the unit cell axes
  auto to_axes = [&](const float v[3], float* out) {
    for (int i = 1; i <= 3; ++i) out[i - 1] = s.Len(i) * (s.Q(i, 1) * v[0] + s.Q(i, 2) * v[1] + s.Q(i, 3) * v[2]);
  };
  for (int j = 0; j < nat; ++j) {
    const Refine_Atom_Type& at = Job.Atoms(s.Iat0 + j + 1);
    if (at.N_t != 1 && at.N_t != 3) continue;
    const auto& v = at.Values;
    float* m = &s.Mom[3 * static_cast<size_t>(j)];
    if (angle_form == 1 || (angle_form < 0 && v(12) > 1.0f)) {
      s.Angle_Form[static_cast<size_t>(j)] = 1;
      const float M = v(6), phi = v(7) * DEG, th = v(8) * DEG;
      const float sp = std::sin(phi), cp = std::cos(phi), st = std::sin(th), ct = std::cos(th);
      const float u[3] = {st * cp, st * sp, ct};
      const float dphi[3] = {-DEG * M * st * sp, DEG * M * st * cp, 0.0f};
      const float dth[3] = {DEG * M * ct * cp, DEG * M * ct * sp, -DEG * M * st};
      to_axes(u, &s.dMom_dR[3 * static_cast<size_t>(j)]);
      to_axes(dphi, &s.dMom_dPhi[3 * static_cast<size_t>(j)]);
      to_axes(dth, &s.dMom_dTheta[3 * static_cast<size_t>(j)]);
      for (int i = 0; i < 3; ++i) m[i] = M * s.dMom_dR[3 * static_cast<size_t>(j) + i];
    } else {
      for (int i = 0; i < 3; ++i) m[i] = v(6 + i);
    }
  }
  for (const Mode_Term& t : s.Mag)
    if (!s.Angle_Form[static_cast<size_t>(t.Atom)] &&
        (Job.Atoms(s.Iat0 + t.Atom + 1).N_t == 1 || Job.Atoms(s.Iat0 + t.Atom + 1).N_t == 3))
      s.Mom[3 * static_cast<size_t>(t.Atom) + t.Comp - 1] += Mode_Amplitude(A, t.Slot) * t.W * s.Len(t.Comp);
}

void Struct_Factor_Modes(const Kernel_Call& c, float& Fc2) {
  Fc2 = 0.0f;
  const int ph = c.Iph, nat = c.Nat;
  if (ph < 1 || ph > Job.Phases.size() || nat < 0 || c.Iat0 < 0 || c.Iat0 + nat > Job.Atoms.size()) return;
  Mode_Structure& St = current_structure(ph, nat, c.Iat0);
  const bool derivs = ph <= Crystal_Kernel_Phases.size() && derivatives_wanted(Crystal_Kernel_Phases(ph).No_Atom_Codes);
  Dx.assign(3 * static_cast<size_t>(nat), 0.0f);
  Crystal_Positions pos;
  pos.x = St.Pos.data();
  pos.dx = Dx.data();
  Struct_Factor_Crystal(c, Fc2, &pos);
  if (!derivs) return;
  const Phase_Pattern_Params* A = amplitudes(ph);
  auto& D = Run_Arrays.Param.DERIV;
  for (const Mode_Term& t : St.Disp) {
    const Refine_Atom_Type& at = Job.Atoms(c.Iat0 + t.Atom + 1);
    if (at.Numbers(t.Comp) != 0) continue;  // the atom's own coordinate takes it
    float mult;
    const int n = Amp_Code(A, t.Slot, mult);
    if (n != 0) D(n) += Dx[3 * static_cast<size_t>(t.Atom) + t.Comp - 1] * t.W * mult;
  }
}

void Struct_Factor_Modes_Magnetic(const Kernel_Call& c, float& Fn2, float& Fm2, const Modes_Magnetic_Options& o) {
  modes_magnetic(c, Fn2, Fm2, o);
}

namespace {

// Operators of a phase's magnetic space group as a table (all of them,
// centrings and the inversion-related half included).
struct Group_Table {
  std::vector<float> R, T, M;
};
std::vector<Group_Table> Group_Tables;

}  // namespace

void Struct_Factor_Crystal_Magnetic(const Kernel_Call& c, float& Fn2, float& Fm2, const Modes_Magnetic_Options& o) {
  Fn2 = Fm2 = 0.0f;
  const int p = c.Ipat, ph = c.Iph;
  if (ph < 1 || ph > Job.Phases.size()) return;
  const Refine_Phase_Type& P = Job.Phases(ph);
  auto& RA = Run_Arrays;
  int ik = o.Ik;
  if (ik < 0) {
    const auto& I = RA.IHKL;
    ik = c.Iref >= 1 && c.Iref <= I.extent(1) && p >= 1 && p <= I.extent(2) ? I(c.Iref, p) : 0;
  }
  // nuclear part: the crystal kernel (its reduced set times m^2 is the sum
  // over the whole group, which no atom's In and Fin narrow); a domain call
  // sums both parts over the group
  const bool domain = o.Dom_Rot != nullptr;
  if (!domain && (ik == 0 || ik == 2) && !P.Pcr.Mag_Only) {
    Crystal_Positions whole;
    whole.All_Operators = true;
    whole.No_Electron_Conversion = true;
    if (o.Value_Only) {
      const int keep = RA.Param.N_Refined;
      RA.Param.N_Refined = 0;
      Struct_Factor_Crystal(c, Fn2, &whole);
      RA.Param.N_Refined = keep;
    } else {
      Struct_Factor_Crystal(c, Fn2, &whole);
    }
  }
  const korv::Magnetic_Space_Group_Type& g = P.Pcr.Magnetic_Group.Group;
  const int n = std::min({g.multiplicity, g.ops.size(), g.mag_ops.size()});
  if ((ik == 0 && !domain) || n < 1 || n > Magnetic_Max_Operators) {
    if (c.Iref >= 1) {
      const std::complex<float> zero[3] = {};
      Store_Magnetic_Structure_Factor(p, c.Iref, zero);
    }
    return;
  }
  if (Group_Tables.size() < static_cast<size_t>(ph)) Group_Tables.resize(static_cast<size_t>(ph));
  Group_Table& G = Group_Tables[static_cast<size_t>(ph) - 1];
  G.R.resize(9 * static_cast<size_t>(n));
  G.T.resize(3 * static_cast<size_t>(n));
  G.M.resize(9 * static_cast<size_t>(n));
  for (int k = 1; k <= n; ++k) {
    const size_t b = static_cast<size_t>(k - 1);
    for (int i = 1; i <= 3; ++i) {
      for (int j = 1; j <= 3; ++j) {
        G.R[9 * b + 3 * (j - 1) + (i - 1)] = static_cast<float>(g.ops(k).Rotation(i, j));
        G.M[9 * b + 3 * (j - 1) + (i - 1)] = static_cast<float>(g.mag_ops(k).rotation(i, j));
      }
      G.T[3 * b + (i - 1)] = g.ops(k).Translation(i);
    }
  }
  Op_Table K;
  K.Op_Count = n;
  K.R = G.R.data();
  K.T = G.T.data();
  K.Mag_Op_Matrix = G.M.data();
  K.M_Stride = 9;
  K.Mat = 1;
  K.Nuclear = domain;
  K.Electrons = false;  // the nuclear factor of a magnetic group's phase is the X-ray one
  K.Angle_Form = P.Jbt < 0 ? 1 : 0;
  float fn = 0;
  Modes_Magnetic_Options q = o;
  q.Ik = ik;
  table_kernel(c, fn, Fm2, q, K);
  if (domain) Fn2 = fn;
}

void Struct_Factor_Crystal_Magnetic_Value(const Kernel_Call& c, float& Fn2, float& Fm2, Modes_Magnetic_Options o) {
  o.Value_Only = true;
  Struct_Factor_Crystal_Magnetic(c, Fn2, Fm2, o);
}

void Struct_Factor_Modes_Magnetic_Value(const Kernel_Call& c, float& Fn2, float& Fm2, Modes_Magnetic_Options o) {
  o.Value_Only = true;
  modes_magnetic(c, Fn2, Fm2, o);
}

}  // namespace refine
