/*
 * Computes the magnetic structure factor M of a reflection, its intensity from the part of M
 * perpendicular to Q, and the derivatives of that intensity with respect to the refined atom
 * parameters. Set_Magnetic_Kernel_Phase must run first for a phase: it turns the job model's
 * symmetry into flat operator arrays, and the kernel refuses a phase without them. Each kernel
 * call then takes the working moments from a cache per phase and pattern, rebuilding them when
 * stale, sums over atoms and operators, and leaves M in a store per pattern that other code reads,
 * fills or reorders. The caches and the store are shared, while the scratch arrays of a call
 * belong to its thread.
 */
#include "refine_magnetic_kernel.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_math_3d_vectors.h"
#include "korv_propagation_vectors.h"
#include "korv_text.h"
#include "refine_job_model.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_scatterers.h"

namespace refine {

korv::Array1<Magnetic_Kernel_Phase> Magnetic_Kernel_Phases(Species_Max_Phases);

namespace {

constexpr float TWOPI = 6.2831855f;
// Serves twice: it converts stored angles to radians, and it multiplies derivatives with respect
// to an angle so that they are per degree, the unit of the parameter.
constexpr float DEG = 0.017453292f;
// Stride of the matrix slots: every operator owns MM of them even when the phase uses fewer, so
// matrix m of operator o starts at 9 (MM o + m), both counted from 0.
constexpr int MM = Magnetic_Max_Matrices;

// Working moments of a phase for one pattern: per atom the real and the
// imaginary vector along the unit vectors of a, b, c (6 values), then the
// derivatives of both vectors with respect to each moment slot 6 .. 11
// (6 values each: real, imaginary), then the seven atom values they were
// built from (moment slots and magnetic phase), so that a change of any of
// them, made by code that did not clear the flag, still rebuilds them.
constexpr int Moment_Derivs = 6;
// The inputs follow 6 moment values and 6 slots of 6 derivatives: 6 + 36 = 42. With the 7 inputs
// an atom takes 49 values; a new item must move both constants.
constexpr int Moment_Inputs = 42;
constexpr int Moment_Stride = 49;
struct Moment_Set {
  std::vector<char> Built;                 // per pattern
  std::vector<std::vector<float>> Values;  // per pattern
  std::vector<std::array<float, 6>> Cell;  // per pattern: the cell they were built with
};
korv::Array1<Moment_Set> Moments(Species_Max_Phases);

// Components of M per pattern, 3 per reflection.
std::vector<std::vector<std::complex<float>>> Fourier_Store;

// Per-atom work of a call: used flag, w, p T f, C, S (3x3), dC/dr_i, dS/dr_i
// (3 x 3x3 each), dC and dS with respect to the magnetic phase.
constexpr int W_Used = 0, W_w = 1, W_w0 = 2, W_C = 3, W_S = 12, W_dC = 21, W_dS = 48, W_dCph = 75, W_dSph = 84;
// The last block starts at 84 and holds 9 values, hence 93. The offsets must stay contiguous
// because the kernel clears everything from W_C up to this stride in one loop.
constexpr int Work_Stride = 93;
// One of each per thread: the reflections of a pattern may be split over threads.
thread_local std::vector<float> Work;

// Per operator the row vector h R and, in HT, the product h.t; both are refilled in each kernel
// call, since h changes with the reflection.
thread_local float HS[3 * Magnetic_Max_Operators];
thread_local float HT[Magnetic_Max_Operators];
thread_local float MD[9 * MM * Magnetic_Max_Operators];  // matrices times a domain rotation

// re + i im = (A + i B)(R + i kappa I) with 3x3 A, B by columns
inline void apply(const float* A, const float* B, const float* R, const float* I, float kappa, float* re, float* im) {
  for (int i = 0; i < 3; ++i) {
    float ar = 0, ai = 0, br = 0, bi = 0;
    for (int j = 0; j < 3; ++j) {
      ar += A[3 * j + i] * R[j];
      ai += A[3 * j + i] * I[j];
      br += B[3 * j + i] * R[j];
      bi += B[3 * j + i] * I[j];
    }
    re[i] = ar - kappa * bi;
    im[i] = br + kappa * ai;
  }
}

// Tells how the kernel finds the second vector of an atom whose Vek is negative: half the list
// further on when true, the next vector when false.
bool pairs_kept(const Refine_Phase_Type& P) {
  return P.Minus_K || (!P.Nvk_Sign_Flag.empty() && (P.Nvk_Sign_Flag[0] == 'Y' || P.Nvk_Sign_Flag[0] == 'y'));
}

// Fills the cache entry of phase ph and pattern p for nat atoms from iat0 + 1 on. There are three
// forms of moment slots: helix (Hel 2, which wins over the sign of Jbt), spherical (Jbt zero or
// negative) and plain components. All end as vectors along the unit vectors of a, b, c, so the
// kernel needs no knowledge of the form.
void build_moments(int ph, int p, int iat0, int nat, const korv::Vec3f& len, const korv::Vec3f& ang) {
  Moment_Set& S = Moments(ph);
  const size_t np = static_cast<size_t>(p);
  if (S.Built.size() < np) {
    S.Built.resize(np, 0);
    S.Values.resize(np);
    S.Cell.resize(np);
  }
  std::vector<float>& W = S.Values[np - 1];
  if (W.size() < static_cast<size_t>(nat) * Moment_Stride) W.resize(static_cast<size_t>(nat) * Moment_Stride);
  const Refine_Phase_Type& P = Job.Phases(ph);
  const bool helix = P.Hel == 2;
  const bool spherical = !helix && P.Jbt <= 0;
  korv::Mat3f D{};  // Cartesian to components along the unit vectors of a, b, c
  if (spherical || helix) {
    korv::Cell_Type cell;
    if (len(1) > 0.0f && len(2) > 0.0f && len(3) > 0.0f)
      korv::set_crystal_cell(len, ang, cell, P.Cell.frame_type);
    else
      cell = P.Cell;
    // Orth_Cr_cel gives fractions of the cell edges; the factor cell_len turns them into lengths
    // along unit vectors. For an edge of 6 along x, a moment of 3 is the fraction 0.5 and comes
    // back as 3.
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) D(i, j) = cell.cell_len(i) * cell.Orth_Cr_cel(i, j);
  }
  for (int j = 0; j < nat; ++j) {
    Refine_Atom_Type& at = Job.Atoms(iat0 + j + 1);
    auto& x = at.Values;
    // A refined magnetic phase loses its whole turns, which do not change the structure factor:
    // 1.25 becomes 0.25 and -1.25 becomes -0.25. This has to precede the copy of the inputs below;
    // otherwise the stored value would differ from the atom's and moments_current would ask for a
    // rebuild at each call.
    if (at.Numbers(12) > 0) x(12) -= std::trunc(x(12));
    float* w = &W[static_cast<size_t>(j) * Moment_Stride];
    // The branches below write only the derivatives that can differ from zero, so values left by
    // an earlier build must be cleared first.
    for (int k = 0; k < Moment_Stride; ++k) w[k] = 0.0f;
    for (int k = 0; k < 7; ++k) w[Moment_Inputs + k] = x(6 + k);
    auto cryst = [&](const float* v, float scale, float* out) {
      for (int i = 0; i < 3; ++i)
        out[i] = scale * (D(i + 1, 1) * v[0] + D(i + 1, 2) * v[1] + D(i + 1, 3) * v[2]);
    };
    // The helix reads slots 6 to 10; slot 11 has no role here and its derivatives stay zero.
    if (helix) {
      // R = L Omega (Mr u), I = L Omega (Mi v): u, v and the helix axis
      // (sT cP, sT sP, cT) right-handed orthonormal, turned by Chi about it
      const float Mr = x(6), Mi = x(7), ch = x(8) * DEG, ph_ = x(9) * DEG, th = x(10) * DEG;
      const float sx = std::sin(ch), cx = std::cos(ch), sp = std::sin(ph_), cp = std::cos(ph_);
      const float st = std::sin(th), ct = std::cos(th);
      // With all three angles zero u is x, v is y and the axis is z; Chi = 90 degrees turns u to y
      // and v to -x.
      const float u[3] = {ct * cp * cx - sp * sx, ct * sp * cx + cp * sx, -st * cx};
      const float v[3] = {-ct * cp * sx - sp * cx, -ct * sp * sx + cp * cx, st * sx};
      const float du[3][3] = {{v[0], v[1], v[2]},                                    // d/dChi
                              {-ct * sp * cx - cp * sx, ct * cp * cx - sp * sx, 0.0f},  // d/dPhi
                              {-st * cp * cx, -st * sp * cx, -ct * cx}};              // d/dTheta
      const float dv[3][3] = {{-u[0], -u[1], -u[2]},
                              {ct * sp * sx - cp * cx, -ct * cp * sx - sp * cx, 0.0f},
                              {st * cp * sx, st * sp * sx, ct * sx}};
      cryst(u, Mr, w);
      cryst(v, Mi, w + 3);
      cryst(u, 1.0f, w + 6);                       // Mr: real part
      cryst(v, 1.0f, w + 6 + Moment_Derivs + 3);   // Mi: imaginary part
      for (int a = 0; a < 3; ++a) {                // Chi, Phi, Theta per degree
        // Chi is slot 8, the third moment slot, so its block starts at 6 + 6 x 2 = 18.
        float* d = w + 6 + Moment_Derivs * (2 + a);
        cryst(du[a], Mr * DEG, d);
        cryst(dv[a], Mi * DEG, d + 3);
      }
      continue;
    }
    if (!spherical) {
      for (int i = 0; i < 6; ++i) {
        w[i] = x(6 + i);
        // Block i starts at 6 + 6 i and component i lies i further on. For slot 9 (i = 3) this is
        // 27, the first imaginary value of the block at 24.
        w[6 + 7 * i] = 1.0f;  // slot 6 + i moves component i of the real or the imaginary vector
      }
      continue;
    }
    // Part 0 takes slots 6 to 8 for the real vector, part 1 slots 9 to 11 for the imaginary one:
    // modulus, phi and theta in that order.
    for (int part = 0; part < 2; ++part) {
      const float m = x(6 + 3 * part), phi = x(7 + 3 * part) * DEG, th = x(8 + 3 * part) * DEG;
      const float sp = std::sin(phi), cp = std::cos(phi), st = std::sin(th), ct = std::cos(th);
      // Row 0 is the unit direction, which is also the derivative with respect to the modulus;
      // rows 1 and 2 are those for phi and theta per degree. For m = 3, phi = 0, theta = 90 the
      // vector is (3, 0, 0) and row 1 is (0, 0.0524, 0).
      const float u[3][3] = {{st * cp, st * sp, ct},
                             {-m * st * sp * DEG, m * st * cp * DEG, 0.0f},
                             {m * ct * cp * DEG, m * ct * sp * DEG, -m * st * DEG}};
      for (int i = 0; i < 3; ++i) {
        float v = 0;
        for (int k = 0; k < 3; ++k) v += D(i + 1, k + 1) * m * u[0][k];
        w[3 * part + i] = v;
        for (int d = 0; d < 3; ++d) {
          float dv = 0;
          for (int k = 0; k < 3; ++k) dv += D(i + 1, k + 1) * u[d][k];
          // A part moves only its own vector, so just that half of the block is written: for part
          // 1, d = 0, i = 0 the index is 6 + 18 + 3 = 27.
          w[6 + Moment_Derivs * (3 * part + d) + 3 * part + i] = dv;
        }
      }
    }
  }
  // Flag and cell are recorded together after the values, because moments_current judges the entry
  // by both.
  S.Built[np - 1] = 1;
  S.Cell[np - 1] = {len(1), len(2), len(3), ang(1), ang(2), ang(3)};
}

// The working moments of the phase and pattern are current: built since the
// flag was last cleared, for this cell and these atom values.
bool moments_current(int ph, int p, int iat0, int nat, const korv::Vec3f& len, const korv::Vec3f& ang) {
  const Moment_Set& S = Moments(ph);
  const size_t np = static_cast<size_t>(p);
  if (S.Built.size() < np || !S.Built[np - 1]) return false;
  const std::vector<float>& W = S.Values[np - 1];
  // The phase may have gained atoms since the build; a shorter array would be read past its end.
  if (W.size() < static_cast<size_t>(nat) * Moment_Stride) return false;
  const auto& c = S.Cell[np - 1];
  // Exact comparison is intended here: the smallest change of the cell alters D, and a needless
  // rebuild costs time but not correctness.
  for (int i = 0; i < 3; ++i)
    if (c[i] != len(i + 1) || c[3 + i] != ang(i + 1)) return false;
  for (int j = 0; j < nat; ++j) {
    const auto& x = Job.Atoms(iat0 + j + 1).Values;
    const float* w = &W[static_cast<size_t>(j) * Moment_Stride + Moment_Inputs];
    for (int k = 0; k < 7; ++k)
      if (w[k] != x(6 + k)) return false;
  }
  return true;
}

// Propagation-vector equivalences, multipliers and flags, common to every
// form of the phase's operators.
void finish_phase(Magnetic_Kernel_Phase& k, const Refine_Phase_Type& P, float sf_mult, int sf_mult2,
                  bool no_atom_codes) {
  const Pcr_Magnetic_Symmetry_Type& ms = P.Pcr.Magnetic_Symmetry;
  const int nsym = P.Nsym;
  // The sign after those of the Nsym operators belongs to the inversion. When the list is too
  // short the default of the entry stays.
  if (nsym >= 0 && nsym + 1 <= ms.N_Time_Reversal && nsym + 1 <= ms.Time_Reversal.size())
    k.Inversion_Time_Reversal = ms.Time_Reversal(nsym + 1) < 0 ? -1 : 1;
  const int nvk = std::min(std::abs(P.Nvk), Max_Kvectors);
  // Entry 0 stands for reflections without a propagation vector. Its value 1 keeps them at full
  // weight, as the kernel halves satellites whose entry is 0.
  k.K_Equiv.assign(static_cast<size_t>(nvk) + 1, 0);
  k.K_Equiv[0] = 1;
  // The centring letter is the second character of the lattice symbol, so mC gives C; a symbol
  // shorter than two characters counts as primitive.
  const std::string lattice(korv::trimmed(P.SpG.Lattice_Symbol).size() < 2 ? "P" : P.SpG.Lattice_Symbol.substr(1, 1));
  for (int v = 1; v <= nvk; ++v) {
    const korv::Vec3f kv{{P.Kvec_Values(v, 1), P.Kvec_Values(v, 2), P.Kvec_Values(v, 3)}};
    k.K_Equiv[static_cast<size_t>(v)] = korv::K_Equiv_Minus_K(kv, lattice) ? 1 : 0;
  }
  k.Sf_Mult = sf_mult;
  k.Sf_Mult2 = sf_mult2;
  k.No_Atom_Codes = no_atom_codes;
}

// Fills the entry for operators that carry a time-reversal sign each. The checks come before any
// change, so a refusal leaves the reset entry of the caller as it was.
bool set_time_reversal_form(int ph, float sf_mult, int sf_mult2, bool no_atom_codes) {
  Magnetic_Kernel_Phase& k = Magnetic_Kernel_Phases(ph);
  const Refine_Phase_Type& P = Job.Phases(ph);
  const Pcr_Magnetic_Symmetry_Type& ms = P.Pcr.Magnetic_Symmetry;
  const int nsym = P.Nsym;
  // The inversion-related half is listed only if a sign for the inversion itself was given, which
  // needs at least Nsym + 1 signs.
  const bool centric = P.Cen == 2 && ms.N_Time_Reversal > nsym;
  const int nops = std::min(centric ? 2 * nsym : nsym, P.SpG.SymOp.size());
  if (nops < nsym || nops > Magnetic_Max_Operators || nsym > ms.Time_Reversal.size() ||
      (centric && nsym + 1 > ms.Time_Reversal.size()))
    return false;
  const size_t n = static_cast<size_t>(nops);
  k.R.assign(9 * n, 0.0f);
  k.T.assign(3 * n, 0.0f);
  k.M.assign(9 * MM * n, 0.0f);
  k.Ph.assign(MM * n, 0.0f);
  for (int o = 1; o <= nops; ++o) {
    const auto& op = P.SpG.SymOp(o);
    // For Nsym = 4, operator 6 is operator 2 combined with the inversion and takes TR(5) TR(2);
    // two signs of -1 give +1.
    const int sign = o <= nsym ? ms.Time_Reversal(o) : ms.Time_Reversal(nsym + 1) * ms.Time_Reversal(o - nsym);
    const int det = korv::determ_a_i(op.Rotation);
    const size_t b = static_cast<size_t>(o - 1);
    for (int i = 1; i <= 3; ++i) {
      for (int j = 1; j <= 3; ++j) {
        k.R[9 * b + 3 * (j - 1) + (i - 1)] = static_cast<float>(op.Rotation(i, j));
        // Moments are axial vectors, hence the determinant. A mirror diag(1, 1, -1) acts on them
        // as diag(-1, -1, 1), and with sign -1 as diag(1, 1, -1). Only the first of the MM slots
        // is filled, which matches MagMat = 1 below: the kernel skips atoms that ask for a higher
        // matrix.
        k.M[9 * MM * b + 3 * (j - 1) + (i - 1)] = static_cast<float>((sign < 0 ? -1 : 1) * det * op.Rotation(i, j));
      }
      k.T[3 * b + (i - 1)] = op.Translation(i);
    }
  }
  k.N_Ops = nops;
  k.MagMat = 1;
  k.Centre_Listed = centric;
  finish_phase(k, P, sf_mult, sf_mult2, no_atom_codes);
  return true;
}

}  // namespace

// Prepares phase ph for the kernel and returns false if the operator count, the matrix count or
// the size of a list does not fit. It has to be repeated after a change of the symmetry or the
// multipliers, since the kernel reads its copies of them.
bool Set_Magnetic_Kernel_Phase(int ph, float sf_mult, int sf_mult2, bool no_atom_codes) {
  Magnetic_Kernel_Phase& k = Magnetic_Kernel_Phases(ph);
  k = Magnetic_Kernel_Phase{};
  // moments_current compares atom values and cell but not Hel or Jbt, so moments built under
  // another form of the phase have to be discarded here.
  Clear_Moments_Built(ph);
  const Refine_Phase_Type& P = Job.Phases(ph);
  const Pcr_Magnetic_Symmetry_Type& ms = P.Pcr.Magnetic_Symmetry;
  // a phase of basis functions (Isy -2) has operators without matrices;
  // its MagMat slot holds the number of representations
  const bool basis = P.Isy == -2;
  // the time-reversal form (operators of the space group, each with its
  // sign): the magnetic matrix of operator s is TR(s) det(R_s) R_s, and
  // the inversion-related operators Nsym + 1 .. 2 Nsym take TR(Nsym + 1)
  // TR(s) (International Tables A1, 2.1.3: the action of a primed
  // operation on an axial vector)
  const bool tr_form = !basis && ms.N_Ops == 0 && ms.N_Time_Reversal >= P.Nsym && P.Nsym >= 1;
  if (tr_form) return set_time_reversal_form(ph, sf_mult, sf_mult2, no_atom_codes);
  // For basis functions no matrix is stored and magmat is 0; the atom loop of magnetic_kernel then
  // passes over every atom, because its matrix number must lie in 1 .. magmat.
  const int nops = ms.N_Ops, magmat = basis ? 0 : std::abs(ms.MagMat);
  if (nops < 1 || nops > Magnetic_Max_Operators || (!basis && (magmat < 1 || magmat > MM))) return false;
  const size_t n = static_cast<size_t>(nops);
  if (!basis && ms.Mag_Rot_Index.size() < MM * n) return false;
  const int reps = std::abs(ms.MagMat);
  if (basis) {
    // Three components for each function and representation: 2 functions in 3 representations need
    // 18 values per operator. The imaginary list is required only when MagMat is negative.
    const size_t per_op = 3 * static_cast<size_t>(std::max(P.N_Bas, 0)) * static_cast<size_t>(reps);
    if (P.N_Bas < 0 || P.N_Bas > Magnetic_Max_Basis || reps < 1 || ms.Bas_Real.size() < per_op * n ||
        (ms.MagMat < 0 && ms.Bas_Imag.size() < per_op * n))
      return false;
  }
  // Operators written out in the magnetic symmetry take precedence over those of the space group,
  // but only if both rotations and translations are complete.
  const bool listed = ms.Op_Rotation.size() >= 9 * n && ms.Op_Translation.size() >= 3 * n;
  if (!listed && nops > P.SpG.SymOp.size()) return false;
  k.R.assign(9 * n, 0.0f);
  k.T.assign(3 * n, 0.0f);
  k.M.assign(9 * MM * n, 0.0f);
  k.Ph.assign(MM * n, 0.0f);
  // The listed rotations are stored by rows and the kernel's arrays by columns, so the index order
  // is swapped while copying.
  for (size_t o = 0; o < n; ++o) {
    for (int i = 1; i <= 3; ++i) {
      for (int j = 1; j <= 3; ++j)
        k.R[9 * o + 3 * (j - 1) + (i - 1)] =
            listed ? static_cast<float>(ms.Op_Rotation[9 * o + 3 * (i - 1) + (j - 1)])
                   : static_cast<float>(P.SpG.SymOp(static_cast<int>(o) + 1).Rotation(i, j));
      k.T[3 * o + (i - 1)] =
          listed ? ms.Op_Translation[3 * o + (i - 1)] : P.SpG.SymOp(static_cast<int>(o) + 1).Translation(i);
    }
    for (int m = 0; m < magmat; ++m) {
      const int idx = ms.Mag_Rot_Index[MM * o + static_cast<size_t>(m)];
      const korv::Rot_Table_Entry* e = korv::rot_table_entry(idx, std::abs(idx) > 24);
      if (e == nullptr) {
        // Some arrays are already filled at this point; resetting the entry keeps the kernel from
        // working with part of the operators.
        k = Magnetic_Kernel_Phase{};
        return false;
      }
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
          k.M[9 * (MM * o + static_cast<size_t>(m)) + 3 * (j - 1) + (i - 1)] = static_cast<float>(e->Rot(i, j));
      // Phases are optional: an entry absent from the list leaves the zero assigned above.
      if (ms.Mag_Phase.size() > MM * o + static_cast<size_t>(m)) k.Ph[MM * o + static_cast<size_t>(m)] = ms.Mag_Phase[MM * o + static_cast<size_t>(m)];
    }
  }
  k.N_Ops = nops;
  k.MagMat = magmat;
  k.Basis = basis;
  k.Reps = basis ? reps : 0;
  finish_phase(k, P, sf_mult, sf_mult2, no_atom_codes);
  return true;
}

std::vector<Cone_Axis_Cache> Cone_Axes;

// Grows the list on demand and treats a phase below 1 as 1. A later call for a higher phase may
// reallocate the list, so the reference should not be kept across calls.
Cone_Axis_Cache& Cone_Axis_Of(int ph) {
  const size_t i = static_cast<size_t>(std::max(ph, 1));
  if (Cone_Axes.size() < i) Cone_Axes.resize(i);
  return Cone_Axes[i - 1];
}

void Clear_Moments_Built() {
  for (Cone_Axis_Cache& c : Cone_Axes) c.built = false;
  for (int ph = 1; ph <= Moments.size(); ++ph) Clear_Moments_Built(ph);
}
// Marks the moments and the cone axis of one phase as stale for all patterns; the storage is kept
// for the next build. The two lists have separate lengths, hence the separate bounds checks.
void Clear_Moments_Built(int ph) {
  if (ph >= 1 && static_cast<size_t>(ph) <= Cone_Axes.size()) Cone_Axes[static_cast<size_t>(ph) - 1].built = false;
  if (ph < 1 || ph > Moments.size()) return;
  for (char& b : Moments(ph).Built) b = 0;
}

// Sizes the store of a pattern for nref reflections and keeps what it holds. The store is shared
// by the threads and the kernel enlarges it when it is too short; reserving beforehand means that
// reflections up to nref cause no reallocation.
void Reserve_Magnetic_Structure_Factors(int ipat, int nref) {
  if (ipat < 1 || nref < 1) return;
  if (Fourier_Store.size() < static_cast<size_t>(ipat)) Fourier_Store.resize(static_cast<size_t>(ipat));
  auto& st = Fourier_Store[static_cast<size_t>(ipat) - 1];
  if (st.size() < 3 * static_cast<size_t>(nref)) st.resize(3 * static_cast<size_t>(nref));
}

// Stores M as given, without the factor Sf_Mult that the kernel applies to its own results.
// Reflection 5 needs 15 values and occupies places 12 to 14.
void Store_Magnetic_Structure_Factor(int ipat, int iref, const std::complex<float> M[3]) {
  if (ipat < 1 || iref < 1) return;
  if (Fourier_Store.size() < static_cast<size_t>(ipat)) Fourier_Store.resize(static_cast<size_t>(ipat));
  auto& st = Fourier_Store[static_cast<size_t>(ipat) - 1];
  const size_t need = 3 * static_cast<size_t>(iref);
  // At least doubling the size keeps the number of reallocations small when reflections arrive one
  // by one.
  if (st.size() < need) st.resize(std::max(need, 2 * st.size()));
  for (int i = 0; i < 3; ++i) st[need - 3 + static_cast<size_t>(i)] = M[i];
}

// Form factor of species q in pattern p at s2 = 1/(4 d^2), from the table if the species has one,
// otherwise from three Gaussians and a constant. At s2 = 0 the exponentials are 1 and the result
// is the sum of the four amplitudes.
float Magnetic_Form_Factor(int p, int q, float s2) {
  if (p < 1 || q < 1) return 0.0f;
  const int nsc = Job.Patterns(p).Nsc;
  float f = 0.0f;
  if (nsc < 0 && q <= -nsc && Species.Species_Table_Points(q, p) > 0) {
    // The table is entered with 2000 sqrt(s2), which equals 1000/d: for d = 2, s2 is 0.0625 and
    // the argument 500.
    Form_Factor_Lookup(p, 2000.0f * std::sqrt(s2), q, f);
    return f;
  }
  const auto& sc = Species.Species_Coeff;
  return sc(1, q, p) * std::exp(-sc(2, q, p) * s2) + sc(3, q, p) * std::exp(-sc(4, q, p) * s2) +
         sc(5, q, p) * std::exp(-sc(6, q, p) * s2) + sc(7, q, p);
}

void Clear_Magnetic_Structure_Factors() { Fourier_Store.clear(); }

// Applies the permutation of the last reflection sort to the stored M, so that each M stays with
// its reflection. Every call permutes again, so one call belongs to one sort.
void Move_Magnetic_Structure_Factors_As_Last_Sort() {
  const Reflection_Sort_Order& s = Last_Reflection_Sort();
  if (s.pattern < 1 || s.first < 0 || s.order.empty() || static_cast<size_t>(s.pattern) > Fourier_Store.size()) return;
  auto& st = Fourier_Store[static_cast<size_t>(s.pattern) - 1];
  const size_t f = 3 * static_cast<size_t>(s.first), m = 3 * s.order.size();
  if (st.size() < f + m) st.resize(f + m);
  // The block is copied first because moving in place would overwrite values still to be read.
  // With first = 10 and order {2, 0, 1}, reflection 11 receives the M that reflection 13 had.
  const std::vector<std::complex<float>> held(st.begin() + static_cast<std::ptrdiff_t>(f),
                                              st.begin() + static_cast<std::ptrdiff_t>(f + m));
  for (size_t j = 0; j < s.order.size(); ++j)
    for (size_t i = 0; i < 3; ++i) st[f + 3 * j + i] = held[3 * static_cast<size_t>(s.order[j]) + i];
}

// Component i (1 to 3) of the stored M; indices outside the store give zero. Reflection 2,
// component 3 is read from place 5.
std::complex<float> Magnetic_Structure_Factor_Component(int ipat, int iref, int i) {
  if (ipat < 1 || iref < 1 || i < 1 || i > 3 || static_cast<size_t>(ipat) > Fourier_Store.size()) return {};
  const auto& s = Fourier_Store[static_cast<size_t>(ipat) - 1];
  const size_t at = 3 * (static_cast<size_t>(iref) - 1) + static_cast<size_t>(i) - 1;
  return at < s.size() ? s[at] : std::complex<float>{};
}

namespace {

// The kernel; with a form-factor table (the value-only twin) f of atom j
// is entry (iref0 - Iref) Nat + j of it and no derivative is formed.
// With M_out the components of M without the factor p go there instead
// (h = 0 allowed), nothing is stored and no derivative is formed; the
// return value tells whether an atom contributed.
bool magnetic_kernel(const Kernel_Call& c, float& Fc2, const Magnetic_Call_Options& opt, int iref0,
                     const float* table, size_t table_size, std::complex<float>* M_out = nullptr) {
  Fc2 = 0.0f;
  const int p = c.Ipat, ph = c.Iph, nat = c.Nat;
  if (ph < 1 || ph > Magnetic_Kernel_Phases.size() || nat < 0) return false;
  const Magnetic_Kernel_Phase& K = Magnetic_Kernel_Phases(ph);
  const Refine_Phase_Type& P = Job.Phases(ph);
  auto& RA = Run_Arrays;
  int ik = opt.Ik;
  // A negative Ik asks for the vector number from IHKL; a reflection outside that table counts as
  // one without a vector.
  if (ik < 0) {
    const auto& I = RA.IHKL;
    ik = c.Iref >= 1 && c.Iref <= I.extent(1) && p >= 1 && p <= I.extent(2) ? I(c.Iref, p) : 0;
  }
  const int nvk = std::abs(P.Nvk);
  const float s2 = c.Stl2;
  // s2 must be positive because the perpendicular part divides by it. With M_out zero is accepted,
  // as that path returns before the division.
  if (ik < 0 || ik > nvk || static_cast<size_t>(ik) >= K.K_Equiv.size() || c.Nsym < 1 ||
      c.Nsym > Magnetic_Max_Operators || K.N_Ops < 1 || !(s2 > 0.0f || (M_out != nullptr && s2 == 0.0f)))
    return false;
  const float mu = opt.Minus ? -1.0f : 1.0f;
  const korv::Mat3i* Dr = opt.Dom_Rot;
  const bool rotate_h = Dr != nullptr && (opt.Dom_Mode == 'T' || opt.Dom_Mode == 't');
  const bool rotate_m = Dr != nullptr && !rotate_h;
  // Positions are moved only if a translation is passed along with the rotation, in either mode.
  const bool move = Dr != nullptr && opt.Dom_Trans != nullptr;
  float h[3] = {c.Hvec(1), c.Hvec(2), c.Hvec(3)};
  if (rotate_h)
    for (int i = 0; i < 3; ++i) h[i] = (*Dr)(1, i + 1) * c.Hvec(1) + (*Dr)(2, i + 1) * c.Hvec(2) + (*Dr)(3, i + 1) * c.Hvec(3);
  const int jbt = std::abs(P.Jbt);
  int ns = c.Nsym, cen = c.Cen == 1 ? 1 : 2;
  float g = 1.0f;
  // When the inversion carries time reversal, its terms are not covered by the shortcut of
  // doubling the cosine sum. All 2 Nsym operators are summed instead, without a centre: Nsym = 4
  // gives 8 terms of weight 0.5, which replaces the halved pconst of the centred case below.
  if ((jbt == 10 || jbt == 15) && cen == 2 && K.Inversion_Time_Reversal == -1) {
    cen = 1;
    ns = 2 * c.Nsym;
    g = 0.5f;
  }
  // The doubled count is only possible if the set-up listed the inversion-related operators too.
  if (ns > K.N_Ops || ns > Magnetic_Max_Operators) return false;
  // a helix in real space takes half of its two components always, a
  // satellite of Hel 1 or of a vector not equivalent to -k half of its
  // moment (either on top of the half of the doubled operator list above)
  if (P.Hel == 2 || (nvk != 0 && (P.Hel == 1 || !K.K_Equiv[static_cast<size_t>(ik)]))) g *= 0.5f;
  float sigma = -1.0f;
  // Vectors in the second half of the list take the opposite sign unless they are equivalent to
  // their negative. With 4 vectors these are 3 and 4; with a single vector the integer half is 0,
  // so its own flag decides.
  if (ik > nvk / 2) sigma = K.K_Equiv[static_cast<size_t>(ik)] ? -1.0f : 1.0f;
  // Normally +1, giving R + i I; the opposite vector gives R - i I. Minus reverses this sign but
  // leaves sigma in the phase angle unchanged.
  const float kappa = -sigma * mu;
  // the cell of the phase in this pattern
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  const auto& cp = pat.Phase(ph).Cell_Par;
  korv::Vec3f len{{cp(1), cp(2), cp(3)}}, ang{{cp(4), cp(5), cp(6)}};
  if (!(len(1) > 0.0f && len(2) > 0.0f && len(3) > 0.0f)) {
    len = P.Cell.cell_len;
    ang = P.Cell.cell_ang;
  }
  const float ca = std::cos(ang(1) * DEG), cb = std::cos(ang(2) * DEG), cg = std::cos(ang(3) * DEG);
  // working moments, once per phase, pattern and cycle
  if (!moments_current(ph, p, c.Iat0, nat, len, ang)) build_moments(ph, p, c.Iat0, nat, len, ang);
  // Taken after a possible rebuild, which can reallocate the values.
  const float* Wm = Moments(ph).Values[static_cast<size_t>(p) - 1].data();
  // operators
  const int magmat = K.MagMat;
  for (int o = 0; o < ns; ++o) {
    const float* R = &K.R[9 * static_cast<size_t>(o)];
    const float* t = &K.T[3 * static_cast<size_t>(o)];
    for (int i = 0; i < 3; ++i) HS[3 * o + i] = h[0] * R[3 * i] + h[1] * R[3 * i + 1] + h[2] * R[3 * i + 2];
    HT[o] = h[0] * t[0] + h[1] * t[1] + h[2] * t[2];
    if (rotate_m)
      for (int m = 0; m < magmat; ++m) {
        const float* A = &K.M[9 * (MM * static_cast<size_t>(o) + static_cast<size_t>(m))];
        float* B = &MD[9 * (MM * o + m)];
        // B = A D: the domain rotation acts on the moment first, then the magnetic matrix of the
        // operator.
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) {
            float v = 0;
            for (int l = 0; l < 3; ++l) v += A[3 * l + i] * static_cast<float>((*Dr)(l + 1, j + 1));
            B[3 * j + i] = v;
          }
      }
  }
  const float* Mtab = rotate_m ? MD : K.M.data();

  // Derivatives need the normal call (no table, no M_out), refined parameters and atom codes;
  // otherwise the costly inner loops are skipped.
  const bool derivs = table == nullptr && M_out == nullptr && RA.Param.N_Refined > 0 && std::abs(Job.Options.Cry) < 2 && !K.No_Atom_Codes;
  const bool pairs = pairs_kept(P);
  const int nsc = pat.Nsc;
  const double pconst = (jbt == 10 || jbt == 15) && cen == 2 ? 0.5 * Mag_Scatt_Length : Mag_Scatt_Length;
  if (Work.size() < static_cast<size_t>(nat) * Work_Stride) Work.resize(static_cast<size_t>(nat) * Work_Stride);
  float ReM[3] = {0, 0, 0}, ImM[3] = {0, 0, 0};
  int used = 0;
  for (int j = 0; j < nat; ++j) {
    const int a = c.Iat0 + j + 1;
    const Refine_Atom_Type& at = Job.Atoms(a);
    float* w = &Work[static_cast<size_t>(j) * Work_Stride];
    w[W_Used] = 0.0f;
    if (at.N_t == 0 || at.N_t == 2) continue;
    if (at.Vek != 0) {
      const int v = std::abs(at.Vek);
      // With 4 vectors and Vek = -1 the atom contributes to vectors 1 and 3 if pairs are kept,
      // else to 1 and 2. A positive Vek selects one vector, and 0 admits them all.
      const int v2 = at.Vek > 0 ? at.Vek : (pairs ? v + nvk / 2 : v + 1);
      if (ik != v && ik != v2) continue;
    }
    const int m = at.Mag;
    const int q = p <= Species.Atom_Magnetic_Species.extent(2) ? Species.Atom_Magnetic_Species(a, p) : 0;
    if (m < 1 || m > magmat || q < 1) continue;  // no magnetic matrix or form factor: no moment
    const auto& x = at.Values;
    float f = 0.0f;
    if (table != nullptr) {
      // With 3 atoms and iref0 - Iref = 2, the first atom reads entry 7; a position outside the
      // table drops the atom from the sum.
      const long e = static_cast<long>(iref0 - c.Iref) * nat + j + 1;
      if (e < 1 || static_cast<size_t>(e) > table_size) continue;  // no entry: no form factor
      f = table[e - 1];
    } else if (nsc < 0 && q <= -nsc && Species.Species_Table_Points(q, p) > 0) {
      Form_Factor_Lookup(p, 2000.0f * std::sqrt(s2), q, f);
    } else {
      const auto& sc = Species.Species_Coeff;
      f = sc(1, q, p) * std::exp(-sc(2, q, p) * s2) + sc(3, q, p) * std::exp(-sc(4, q, p) * s2) +
          sc(5, q, p) * std::exp(-sc(6, q, p) * s2) + sc(7, q, p);
    }
    const double w0 = pconst * std::exp(-static_cast<double>(x(4)) * s2) * f;
    w[W_Used] = 1.0f;
    ++used;
    w[W_w0] = static_cast<float>(w0);
    // The weight is kept with and without the occupancy x(5), so that the derivative for the
    // occupancy needs no division and works at zero.
    w[W_w] = static_cast<float>(w0 * x(5));
    float r[3] = {x(1), x(2), x(3)};
    if (move)
      for (int i = 0; i < 3; ++i)
        r[i] = (*Dr)(i + 1, 1) * x(1) + (*Dr)(i + 1, 2) * x(2) + (*Dr)(i + 1, 3) * x(3) + (*opt.Dom_Trans)(i + 1);
    const float b11 = x(13), b22 = x(14), b33 = x(15), b12 = x(16), b13 = x(17), b23 = x(18);
    const bool aniso = b11 != 0.0f || b22 != 0.0f || b33 != 0.0f || b12 != 0.0f || b13 != 0.0f || b23 != 0.0f;
    float* C = w + W_C;
    float* S = w + W_S;
    float* dC = w + W_dC;
    float* dS = w + W_dS;
    for (int k = W_C; k < Work_Stride; ++k) w[k] = 0.0f;
    const float magph = x(12);
    for (int o = 0; o < ns; ++o) {
      const float* hs = &HS[3 * o];
      float T = 1.0f;
      if (aniso)
        T = std::exp(-(b11 * hs[0] * hs[0] + b22 * hs[1] * hs[1] + b33 * hs[2] * hs[2] +
                       2.0f * (b12 * hs[0] * hs[1] + b13 * hs[0] * hs[2] + b23 * hs[1] * hs[2])));
      const size_t om = MM * static_cast<size_t>(o) + static_cast<size_t>(m - 1);
      const float phi =
          TWOPI * (hs[0] * r[0] + hs[1] * r[1] + hs[2] * r[2] + HT[o] + sigma * (magph + K.Ph[om]));
      const float cs = T * std::cos(phi), sn = T * std::sin(phi);
      const float* Mo = Mtab + 9 * om;
      // Matrices rather than moment vectors are summed over the operators. The moment is applied
      // once afterwards, and the derivatives for the moment slots reuse the same C and S.
      for (int e = 0; e < 9; ++e) {
        C[e] += cs * Mo[e];
        S[e] += sn * Mo[e];
      }
      if (!derivs) continue;
      for (int i = 0; i < 3; ++i) {
        const float gs = TWOPI * hs[i] * sn, gc = TWOPI * hs[i] * cs;
        for (int e = 0; e < 9; ++e) {
          // The factor T depends on h but not on the position, so only the cosine and sine are
          // differentiated: each brings 2 pi times the component of h R.
          dC[9 * i + e] -= gs * Mo[e];
          dS[9 * i + e] += gc * Mo[e];
        }
      }
    }
    // the magnetic phase enters every operator term as 2 pi sigma
    if (derivs)
      for (int e = 0; e < 9; ++e) {
        // Needs the raw sums: the lines below multiply C by cen and clear S for a centred phase,
        // so this must come before them.
        w[W_dCph + e] = -TWOPI * sigma * cen * S[e];
        w[W_dSph + e] = cen == 1 ? TWOPI * sigma * C[e] : 0.0f;
      }
    for (int e = 0; e < 9; ++e) {
      // A centre pairs each term with its conjugate: the cosines double and the sines cancel.
      C[e] *= static_cast<float>(cen);
      if (cen != 1) S[e] = 0.0f;
    }
    if (derivs)
      for (int e = 0; e < 27; ++e) {
        dC[e] *= static_cast<float>(cen);
        if (cen != 1) dS[e] = 0.0f;
      }
    const float* mom = Wm + static_cast<size_t>(j) * Moment_Stride;
    float re[3], im[3];
    apply(C, S, mom, mom + 3, kappa, re, im);
    const float gw = g * w[W_w];
    for (int i = 0; i < 3; ++i) {
      ReM[i] += gw * re[i];
      if (cen == 1) ImM[i] += gw * im[i];
    }
  }

  // The division removes the scattering length contained in the weights, so the caller gets M
  // without p but with Sf_Mult.
  if (M_out != nullptr) {
    for (int i = 0; i < 3; ++i)
      M_out[i] = std::complex<float>(ReM[i], ImM[i]) * (K.Sf_Mult / static_cast<float>(Mag_Scatt_Length));
    return used > 0;
  }
  const float a[3] = {len(1), len(2), len(3)};
  // Equals d^2, as s2 = 1/(4 d^2): for d = 2, 0.25/0.0625 = 4.
  const float q4 = 0.25f / s2;
  auto hv = [&](const float* V) { return h[0] * V[0] / a[0] + h[1] * V[1] / a[1] + h[2] * V[2] / a[2]; };
  auto perp = [&](const float* V) {
    // The squared length needs the cosines because the unit vectors of a, b, c need not be
    // orthogonal. Subtracting (h.V)^2 d^2 removes the part along Q: for V along a and reflection
    // (1 0 0) of an orthogonal cell, V^2 - (V/a)^2 a^2 = 0.
    const float n2 = V[0] * V[0] + V[1] * V[1] + V[2] * V[2] + 2.0f * (V[0] * V[1] * cg + V[0] * V[2] * cb + V[1] * V[2] * ca);
    const float d = hv(V);
    return n2 - d * d * q4;
  };
  const float m2 = static_cast<float>(K.Sf_Mult2);
  Fc2 = m2 * (perp(ReM) + (cen == 1 ? perp(ImM) : 0.0f));
  // A call with Iref below 1 returns its F2 without touching the store.
  if (c.Iref >= 1) {
    if (Fourier_Store.size() < static_cast<size_t>(p)) Fourier_Store.resize(static_cast<size_t>(p));
    auto& st = Fourier_Store[static_cast<size_t>(p) - 1];
    const size_t need = 3 * static_cast<size_t>(c.Iref);
    if (st.size() < need) st.resize(std::max(need, 2 * st.size()));
    // The stored M carries Sf_Mult, whereas F2 above is formed from the unscaled sums and
    // multiplied by Sf_Mult2.
    for (int i = 0; i < 3; ++i) st[need - 3 + static_cast<size_t>(i)] = std::complex<float>(ReM[i], ImM[i]) * K.Sf_Mult;
  }
  if (!derivs) return used > 0;

  // gradients of the perpendicular parts
  float GR[3], GI[3];
  {
    const float gm[3][3] = {{1.0f, cg, cb}, {cg, 1.0f, ca}, {cb, ca, 1.0f}};
    const float dr = hv(ReM), di = hv(ImM);
    for (int i = 0; i < 3; ++i) {
      // Gradient of perp: the metric times M gives half the slope of the squared length, and the
      // second term that of the projection on Q. The chain rule below multiplies it by the change
      // of M with each parameter.
      GR[i] = 2.0f * (gm[i][0] * ReM[0] + gm[i][1] * ReM[1] + gm[i][2] * ReM[2] - h[i] / a[i] * dr * q4);
      GI[i] = cen == 1 ? 2.0f * (gm[i][0] * ImM[0] + gm[i][1] * ImM[1] + gm[i][2] * ImM[2] - h[i] / a[i] * di * q4) : 0.0f;
    }
  }
  auto& D = Reflection_DERIV();
  const int nref = RA.Param.N_Refined;
  for (int j = 0; j < nat; ++j) {
    const float* w = &Work[static_cast<size_t>(j) * Work_Stride];
    if (w[W_Used] == 0.0f) continue;
    const Refine_Atom_Type& at = Job.Atoms(c.Iat0 + j + 1);
    const float* mom = Wm + static_cast<size_t>(j) * Moment_Stride;
    const float* C = w + W_C;
    const float* S = w + W_S;
    const float gw = g * w[W_w];
    // Slots 1 to 3 are the position, 4 the isotropic displacement, 5 the occupancy, 6 to 11 the
    // moment and 12 the magnetic phase. The anisotropic factors from 13 on get no derivative here.
    for (int v = 1; v <= 12; ++v) {
      const int n = at.Numbers(v);
      // Zero or negative numbers mean not refined; numbers beyond the refined count or the array
      // are passed over.
      if (n <= 0 || n > nref || n > D.size()) continue;
      float re[3] = {0, 0, 0}, im[3] = {0, 0, 0};
      float fac = gw;
      if (v <= 3) {
        float A[9], B[9];
        for (int e = 0; e < 9; ++e) {
          A[e] = w[W_dC + 9 * (v - 1) + e];
          B[e] = w[W_dS + 9 * (v - 1) + e];
        }
        if (move)  // r = D r0 + t: d/dr0_v = sum_i D(i, v) d/dr_i
          for (int e = 0; e < 9; ++e) {
            A[e] = B[e] = 0.0f;
            for (int i = 0; i < 3; ++i) {
              const float d = static_cast<float>((*Dr)(i + 1, v));
              A[e] += d * w[W_dC + 9 * i + e];
              B[e] += d * w[W_dS + 9 * i + e];
            }
          }
        apply(A, B, mom, mom + 3, kappa, re, im);
      } else if (v == 4 || v == 5) {
        apply(C, S, mom, mom + 3, kappa, re, im);
        fac = v == 4 ? -s2 * gw : g * w[W_w0];  // d occ: the product without occ
      } else if (v <= 11) {
        // The cached block of this slot: v = 8 starts at 6 + 6 x 2 = 18, with the real half first
        // and the imaginary half 3 further on.
        const float* d = mom + 6 + Moment_Derivs * (v - 6);
        apply(C, S, d, d + 3, kappa, re, im);
      } else {
        apply(w + W_dCph, w + W_dSph, mom, mom + 3, kappa, re, im);
      }
      float d = 0.0f;
      for (int i = 0; i < 3; ++i) d += GR[i] * re[i] + (cen == 1 ? GI[i] * im[i] : 0.0f);
      // Added, not assigned, because several atoms or slots may share one parameter, each with its
      // own code as multiplier.
      D(n) += at.Codes(v) * m2 * fac * d;
    }
  }
  return used > 0;
}

}  // namespace

// The plain entry: the flag telling whether an atom contributed is dropped, so F2 = 0 can also
// mean that the call was refused.
void Struct_Factor_Magnetic(const Kernel_Call& c, float& Fc2, const Magnetic_Call_Options& opt) {
  magnetic_kernel(c, Fc2, opt, 0, nullptr, 0);
}

// Same kernel, limited to phases with Hel 2; for others F2 is set to zero and nothing is stored.
void Struct_Factor_Helical(const Kernel_Call& c, float& Fc2, const Magnetic_Call_Options& opt) {
  Fc2 = 0.0f;
  if (c.Iph < 1 || c.Iph > Job.Phases.size() || Job.Phases(c.Iph).Hel != 2) return;
  magnetic_kernel(c, Fc2, opt, 0, nullptr, 0);
}

// Value-only form with form factors computed beforehand, laid out reflection by reflection from
// iref0 downwards with one entry per atom; M is still stored.
void Struct_Factor_Magnetic_Value(const Kernel_Call& c, int iref0, const std::vector<float>& form_factors, float& Fc2,
                                  const Magnetic_Call_Options& opt) {
  Magnetic_Call_Options o = opt;
  o.Ik = -1;  // always from IHKL
  magnetic_kernel(c, Fc2, o, iref0, form_factors.data(), form_factors.size());
}

}  // namespace refine
