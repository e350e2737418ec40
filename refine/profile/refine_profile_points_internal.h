// Shared by the point routines of the pattern kinds (not part of the module
// header): the kind table of the refined parameters, the derivative terms of
// a constant-wavelength peak and the end of a point.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "refine_job_model.h"
#include "refine_peak_shapes.h"
#include "refine_profile_reflections.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"

#include "refine_profile_points.h"

namespace refine {

// Classes of the derivative chain of calculation modes 1 and 5.
enum class Mode1_Class : std::uint8_t { Intensity, Width, Cell, Mixing, Position, Axial_S, Axial_D, Asym1, Asym2, Count };

// Kinds of parameters 1..n of every phase of the pattern last resolved.
struct Profile_Kind_Table {
  int n = 0, nph = 0;
  std::vector<Param_Kind> kind;  // (phase - 1) * n + (j - 1)
  std::vector<Mode1_Class> mode1;  // same layout
  // Classes of the same chain that hold only while the asymmetry is on
  // (axial divergence, asymmetry); Intensity where there is none.
  std::vector<Mode1_Class> mode1_asym;
  // With first_match a parameter keeps the first kind set for it.
  std::vector<bool> assigned;
  bool first_match = false;
  std::vector<int> nz;           // work: parameters with a derivative at the point
  // Block of the normal matrix: rows of DERIV and of w DERIV, rows filled.
  std::vector<double> block_d, block_g;
  int block_rows = 0, block_fill = 0;
  void reset(int n_par, int phases) {
    n = n_par;
    nph = phases;
    const size_t np = static_cast<size_t>(n_par > 0 ? n_par : 0);
    const size_t size = np * static_cast<size_t>(phases > 1 ? phases : 1);
    kind.assign(size, Param_Kind::Intensity);
    mode1.assign(size, Mode1_Class::Intensity);
    mode1_asym.assign(size, Mode1_Class::Intensity);
    assigned.assign(size, false);
    first_match = false;
    nz.assign(np, 0);
    block_rows = Profile_Cycle.Block_Rows > 0 ? Profile_Cycle.Block_Rows : 0;
    block_d.assign(np * static_cast<size_t>(block_rows), 0.0);
    block_g.assign(np * static_cast<size_t>(block_rows), 0.0);
    block_fill = 0;
  }
  void set_mode1(int p, int num, Mode1_Class k) {
    if (num < 1 || num > n || p < 1 || p > nph) return;
    const bool with_asym = k == Mode1_Class::Axial_S || k == Mode1_Class::Axial_D || k == Mode1_Class::Asym1 ||
                           k == Mode1_Class::Asym2;
    (with_asym ? mode1_asym : mode1)[static_cast<size_t>(p - 1) * n + (num - 1)] = k;
  }
  void set(int p, int num, Param_Kind k) {
    if (num < 1 || num > n || p < 1 || p > nph) return;
    const size_t at = static_cast<size_t>(p - 1) * n + (num - 1);
    if (first_match && assigned[at]) return;
    kind[at] = k;
    assigned[at] = true;
  }
};
extern Profile_Kind_Table Profile_Kinds;
// The kinds table was made for n_par refined parameters and the job's
// phases (not for another job run before).
bool Profile_Kinds_Hold(int n_par);

// Kinds of the five own parameters (slots s .. s+4 of the phase, s = ICOD)
// of every selected reflection of pattern t; five(p) gives them for phase p.
template <class Five>
void Set_Selected_Reflection_Kinds(int t, Five five) {
  Run_Arrays_Type& ra = Run_Arrays;
  const Refine_Pattern_Type& pat = Job.Patterns(t);
  int nref = 0;
  for (int p = 1; p <= Profile_Kinds.nph; ++p) nref += pat.Phase(p).Phase_Ref_Count;
  for (int u = 1; u <= nref; ++u) {
    const int s = ra.SPEC_REF(u, t) ? ra.ICOD(u, t) : 0;
    if (s <= 0 || s + 4 > N_Phase_Params) continue;
    const int p = Unpack_Reflection_Code(ra.IREFS(u, t)).phase;
    if (p < 1 || p > Profile_Kinds.nph) continue;
    const korv::Array1<int>& nr = pat.Phase(p).Params.Numbers;
    const std::array<Param_Kind, 5> k = five(p);
    for (int i = 0; i < 5; ++i) Profile_Kinds.set(p, nr(s + i), k[static_cast<size_t>(i)]);
  }
}

// Asymmetry factor A = 1 - a(z) of the Gaussian-derivative correction at
// z = delta / H, and dA/dz; A is raised to 1.0e-4 (then dA/dz = 0) when not
// positive.  a(z) = (P1 Fa + P2 Fb) / tan theta + (P3 Fa + P4 Fb) / tan 2theta.
struct Peak_Asymmetry {
  float A = 1.0f, dA = 0.0f, Fa = 0.0f, Fb = 0.0f;
};
inline Peak_Asymmetry Peak_Asymmetry_At(float z, float tant, float tan2t, const korv::Array1<float>& v) {
  Peak_Asymmetry r;
  const float e = Gauss_Asymmetry_Terms(z, r.Fa, r.Fb);
  const float dFa = 2.0f * e * (1.0f - 2.0f * z * z);
  const float dFb = dFa * (4.0f * z * z - 3.0f) + 8.0f * z * r.Fa;
  const float a = (v(Slot_Asy1) * r.Fa + v(Slot_Asy2) * r.Fb) / tant + (v(Slot_Asy3) * r.Fa + v(Slot_Asy4) * r.Fb) / tan2t;
  const float da = (v(Slot_Asy1) * dFa + v(Slot_Asy2) * dFb) / tant + (v(Slot_Asy3) * dFa + v(Slot_Asy4) * dFb) / tan2t;
  r.A = 1.0f - a;
  r.dA = -da;
  if (r.A <= 0.0f) {
    r.A = 0.0001f;
    r.dA = 0.0f;
  }
  return r;
}

// The derivative terms of one constant-wavelength peak at a point: F[kind]
// is d ln(Omega A) / d(the peak quantity of that kind), so that a parameter
// of the kind adds DERSTO x yk x F[kind] to the point's derivative.  One set
// of routines for every point routine (general and lean), in the order of
// their sums.
inline float& Kind_Term(float* F, Param_Kind k) { return F[static_cast<int>(k)]; }

// ln A of the peak (use_asym: the peak is below the asymmetry limit): the
// intensity's 1, the four asymmetry parameters' Fa / A and Fb / A (0
// without), and through z = delta / H (dz/dx_k = -1/H) the term that the
// position takes from A.  The widths' factors are taken with A held.
struct Asymmetry_Log_Slopes {
  float pos = 0.0f;
};
inline Asymmetry_Log_Slopes Asymmetry_Log_Terms(float* F, const Peak_Asymmetry& as, bool use_asym, float hk) {
  Kind_Term(F, Param_Kind::Intensity) = 1.0f;
  const float fa = use_asym ? as.Fa / as.A : 0.0f, fb = use_asym ? as.Fb / as.A : 0.0f;
  Kind_Term(F, Param_Kind::Asy1) = fa;
  Kind_Term(F, Param_Kind::Asy2) = fb;
  Kind_Term(F, Param_Kind::Asy3) = fa;
  Kind_Term(F, Param_Kind::Asy4) = fb;
  return {use_asym ? -as.dA / (as.A * hk) : 0.0f};
}

// The shape's slopes of Omega (axial-divergence profile): d/d position,
// d/dH, d/d eta, d/d S_L and d/d D_L.
struct Shape_Slopes {
  float dt = 0.0f, dg = 0.0f, de = 0.0f, ds = 0.0f, dd = 0.0f;
};

// Code 7, the Thompson-Cox-Hastings pseudo-Voigt (Thompson, Cox & Hastings,
// J. Appl. Cryst. 20 (1987) 79): H and eta of the Gaussian and Lorentzian
// widths hg, hl (dHg = dH/dHg, dEg = d eta/dHg, ...), the strain terms
// through hss = the Lorentzian strain width and xi; left as they are when
// omega is too small to divide by.
struct TCH_Width_Slopes {
  float hg = 0.0f, dHg = 0.0f, dHl = 0.0f, dEg = 0.0f, dEl = 0.0f, hss = 0.0f;
};
inline void TCH_Log_Terms(float* F, float omega, const Shape_Slopes& d, const TCH_Width_Slopes& w, float xi, float tant,
                          const Asymmetry_Log_Slopes& a) {
  if (!(omega > 1.0e-10f)) return;
  // d ln(Omega A) / d position, d ln Omega / d(Hg^2) x 2 Hg, / dHl
  const float P = d.dt / omega + a.pos;
  const float G = w.hg > 0.0f ? (d.de * w.dEg + d.dg * w.dHg) / omega / w.hg : 0.0f;
  const float L = (d.de * w.dEl + d.dg * w.dHl) / omega;
  const float LS = w.hss > 0.0f ? L / w.hss : 0.0f;
  Kind_Term(F, Param_Kind::Position) = P;
  Kind_Term(F, Param_Kind::Gauss_Width) = 0.5f * G;
  Kind_Term(F, Param_Kind::Strain) = xi * LS + G * tant * (1.0f - xi) * (1.0f - xi);
  Kind_Term(F, Param_Kind::Strain_Mixing) = L + (xi - 1.0f) * w.hss * G * tant;
  Kind_Term(F, Param_Kind::Lorentz_Width) = L;
  Kind_Term(F, Param_Kind::Size) = L;
  Kind_Term(F, Param_Kind::Lorentz_Slope) = L * tant;
  Kind_Term(F, Param_Kind::Axial_S) = d.ds / omega;
  Kind_Term(F, Param_Kind::Axial_D) = d.dd / omega;
}

// Code 12, a pseudo-Voigt of one width H with the axial-divergence profile:
// the width and the mixing taken as independent of each other (the mixing
// Shape1 + X 2theta + xi H is held when H moves), the position with a.pos.
inline void Axial_PV_Log_Terms(float* F, float omega, const Shape_Slopes& d, float hk, const Asymmetry_Log_Slopes& a) {
  if (!(omega > 1.0e-10f)) return;
  Kind_Term(F, Param_Kind::Position) = d.dt / omega + a.pos;
  const float wd = d.dg / omega / (2.0f * hk);
  Kind_Term(F, Param_Kind::Gauss_Width) = wd;
  Kind_Term(F, Param_Kind::Strain) = wd;
  Kind_Term(F, Param_Kind::Shape) = d.de / omega;
  Kind_Term(F, Param_Kind::Axial_S) = d.ds / omega;
  Kind_Term(F, Param_Kind::Axial_D) = d.dd / omega;
}

// The kinds of the parameters that move the peak (hkl shifts; the cell,
// wavelength and propagation vectors; the energy scale) take the position
// factor, as the zero does.
inline void Position_Kinds_Alike(float* F) {
  const float P = Kind_Term(F, Param_Kind::Position);
  Kind_Term(F, Param_Kind::Bragg_Position) = P;
  Kind_Term(F, Param_Kind::Bragg_Angle) = P;
  Kind_Term(F, Param_Kind::Energy_Scale) = P;
}

// Background kinds of the pattern slots of t.
void Set_Background_Kinds(int t);

// The end of point j (abscissa x) of pattern t with peak sum y: background
// derivatives, the Jacobian row, YC and, for a refinement, the point's
// chi-square and normal-equation terms.
void Finish_Point(int j, int t, float x, float y, bool derivs);

}  // namespace refine
