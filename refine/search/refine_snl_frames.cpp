/*
 * Writes movie frames as text in two ways: plain frames expand each atom through the orbit
 * routine, while magnetic frames walk a kept operator list and turn the moments as well. The
 * magnetic path gets its per-phase state first, prints the symmetry header if that state is new,
 * then handles each atom by building its moment and phase once and applying every operator to
 * them. Operators and cell data are kept between calls, so a change to either shows up only after
 * the state has been reset. Positions and moments are read from the job model on every call.
 */
#include "refine_snl_frames.h"

#include <cmath>
#include <cstdlib>

#include "korv_crystallographic_symmetry.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_general.h"
#include "korv_text.h"
#include "refine_lsq_vectors.h"

namespace refine {

namespace io = korv::io;

bool SNL_First_Frame = true;
std::vector<SNL_Magnetic_Phase_State> SNL_Magnetic_Phases;

void Write_SNL_Frame(const Job_Model_Type& job, int phase, int offset, int lun) {
  io::write_line(lun, "   ");
  const Refine_Phase_Type& ph = job.Phases(phase);
  // One buffer serves all atoms. Its 192 columns match the largest general multiplicity a space
  // group can have.
  korv::Array2<float> orb(3, 192, 0.0f);
  for (int i = 1; i <= ph.Nat && offset + i <= job.Atoms.size(); ++i) {
    const Refine_Atom_Type& atom = job.Atoms(offset + i);
    std::string text = korv::blank_text(16);
    if (SNL_First_Frame) korv::set_text(text, korv::fixed_text(atom.Typ, 4) + "  " + korv::fixed_text(atom.Label, 6));
    int mult = 0;
    korv::get_orbit(korv::Vec3f{{atom.Values(1), atom.Values(2), atom.Values(3)}}, ph.SpG, mult, orb);
    for (int k = 1; k <= mult; ++k)
      io::write_fmt(lun, "(3f14.8,10x,a)", orb(1, k), orb(2, k), orb(3, k), text);
  }
  // Cleared even when the phase had no atoms to write, so later frames carry blanks whatever this
  // one held.
  SNL_First_Frame = false;
}

void Reset_SNL_Magnetic_Frames() { SNL_Magnetic_Phases.clear(); }

namespace {

// v into [0, 0.99999) by whole steps; L the steps added.  A value that is
// not finite or has no fractional part in single precision is left alone.
void into_cell(float& v, int& L) {
  // The original value is always the new v minus L: -0.2 becomes 0.8 with L = 1, and 1.3 becomes
  // 0.3 with L = -1. Callers multiply L by the propagation vector, so the sign matters.
  L = 0;
  if (!std::isfinite(v) || std::fabs(v) > 1.0e6f) return;
  const float f = std::floor(v);
  v -= f;
  L = -static_cast<int>(f);
  // A value just under 1 is taken as 0 reached from below: 0.999995 becomes about -0.000005 and L
  // drops by one more. Otherwise rounding could put equivalent images at opposite ends of the
  // cell, where the duplicate test would not match them.
  if (v >= 0.99999f) {
    v -= 1.0f;
    L -= 1;
  }
}

korv::Mat3f identity() {
  korv::Mat3f M{};
  for (int i = 1; i <= 3; ++i) M(i, i) = 1.0f;
  return M;
}

// Magnetic matrix (with its time-reversal sign) and phase of listed operator
// src for the atom's Mag; Mag 0 the identity, an entry the tables do not
// hold the zero matrix.
void magnetic_entry(const Pcr_Magnetic_Symmetry_Type& ms, int src, int mag, korv::Mat3f& M, float& phase) {
  phase = 0.0f;
  if (mag == 0) {
    M = identity();
    return;
  }
  M = korv::Mat3f{};
  if (src < 1 || mag < 1 || mag > 8) return;
  // Eight consecutive entries belong to each operator, one per Mag: operator 2 with Mag 1 is at
  // index 8.
  const size_t at = 8 * static_cast<size_t>(src - 1) + static_cast<size_t>(mag - 1);
  if (at < ms.Mag_Phase.size()) phase = ms.Mag_Phase[at];
  if (at >= ms.Mag_Rot_Index.size()) return;
  const int idx = ms.Mag_Rot_Index[at];
  const korv::Rot_Table_Entry* e = korv::rot_table_entry(idx, std::abs(idx) > 24);
  if (e == nullptr) return;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) M(i, j) = static_cast<float>(e->Rot(i, j));
}

float dot(const korv::Vec3f& a, const korv::Vec3f& b) { return a(1) * b(1) + a(2) * b(2) + a(3) * b(3); }

korv::Vec3f times(const korv::Mat3f& M, const korv::Vec3f& v) {
  korv::Vec3f r{};
  // The zero translation leaves the rotation alone, since a moment is turned but not shifted.
  Transform_Position(M, v, r, korv::Vec3f{}, 0);
  return r;
}

// Header_Written also marks the state as complete: until the caller sets it, the state is rebuilt
// on each call. The reference points into a vector that grows here, so it must not be held across
// a call for a higher phase. The phase number must be at least 1, which the caller checks.
SNL_Magnetic_Phase_State& phase_state(const Refine_Phase_Type& ph, int phase) {
  if (SNL_Magnetic_Phases.size() < static_cast<size_t>(phase)) SNL_Magnetic_Phases.resize(static_cast<size_t>(phase));
  SNL_Magnetic_Phase_State& st = SNL_Magnetic_Phases[static_cast<size_t>(phase - 1)];
  if (st.Header_Written) return st;
  st = SNL_Magnetic_Phase_State{};
  const korv::Cell_Type& c = ph.Cell;
  st.Abc = c.cell_len;
  st.Gamma = c.cell_ang(3);
  st.Orth_Cr = c.Orth_Cr_cel;
  const korv::Space_Group_Type& g = ph.SpG;
  const int n = std::max(0, std::min(g.Num_Ops, g.SymOp.size()));
  auto add = [&](const korv::Mat3f& R, const korv::Vec3f& t, int src) {
    st.R.push_back(R);
    st.T.push_back(t);
    st.Source.push_back(src);
  };
  // The inverted copies take the entries of the operator they come from,
  // or their own when the magnetic tables list them after the n operators
  // (the time-reversal form with a primed centre).
  const Pcr_Magnetic_Symmetry_Type& ms = ph.Pcr.Magnetic_Symmetry;
  // Both conditions are needed because a copy with source n + i reads entries up to 16 n. With n =
  // 1 the inverted copy has source 2 and starts at index 8.
  const bool own_inverted = ms.N_Ops >= 2 * n && ms.Mag_Rot_Index.size() >= 16 * static_cast<size_t>(n);
  // Cones of Jbt 5 (not -5) are drawn from the identity alone.
  if (ph.Jbt == 5 || n == 0) {
    // Source 0 matches no table entry, so outside cones an atom with a nonzero Mag gets a zero
    // moment here.
    add(identity(), korv::Vec3f{}, 0);
  } else {
    for (int i = 1; i <= n; ++i) {
      korv::Mat3f R{};
      for (int a = 1; a <= 3; ++a)
        for (int b = 1; b <= 3; ++b) R(a, b) = static_cast<float>(g.SymOp(i).Rotation(a, b));
      const korv::Vec3f t = g.SymOp(i).Translation;
      add(R, t, i);
      if (ph.Cen != 2) continue;
      korv::Mat3f Ri{};
      for (int a = 1; a <= 3; ++a)
        for (int b = 1; b <= 3; ++b) Ri(a, b) = -R(a, b);
      add(Ri, korv::Vec3f{{-t(1), -t(2), -t(3)}}, own_inverted ? n + i : i);
    }
  }
  st.H = static_cast<int>(st.R.size());
  st.Written.reserve(st.R.size());
  return st;
}

}  // namespace

void Write_SNL_Magnetic_Frame(const Job_Model_Type& job, int phase, int offset, int lun) {
  if (phase < 1 || phase > job.Phases.size() || offset < 0) return;
  const Refine_Phase_Type& ph = job.Phases(phase);
  const bool cone = std::abs(ph.Jbt) == 5;
  const korv::Space_Group_Type& g = ph.SpG;
  SNL_Magnetic_Phase_State& st = phase_state(ph, phase);
  // 1. The symmetry header, once per phase.
  if (!st.Header_Written) {
    // This counts the operators that have a symbol to print and can differ from H, which includes
    // the inverted copies: one operator with Cen 2 gives "MULT   2  1".
    const int n = std::max(0, std::min({g.Num_Ops, g.SymOp.size(), g.SymopSymb.size()}));
    io::write_fmt(lun, "(a,2i3)", "MULT ", st.H, n);
    for (int i = 1; i <= n; ++i) io::write_line(lun, "SYMM " + korv::fixed_text(g.SymopSymb(i), 50));
    st.Header_Written = true;
  }
  // 2. The frame line.
  io::write_fmt(lun, "(a,i3)", "   ", st.H);
  const int nat = std::max(0, std::min(ph.Nat, job.Atoms.size() - offset));
  if (nat == 0) return;
  const Pcr_Magnetic_Symmetry_Type& ms = ph.Pcr.Magnetic_Symmetry;
  const int nvk = std::abs(ph.Nvk);
  const int irf = job.Patterns.size() >= 1 && phase <= job.Patterns(1).Phase.size() ? job.Patterns(1).Phase(phase).Irf : 0;
  auto kvec = [&](int v) {
    if (nvk == 0) return korv::Vec3f{};
    // An index outside the table falls back to vector 1, which also covers numbers derived from a
    // negative Vek below.
    if (v < 1 || v > ph.Kvec_Values.extent(1)) v = 1;
    return korv::Vec3f{{ph.Kvec_Values(v, 1), ph.Kvec_Values(v, 2), ph.Kvec_Values(v, 3)}};
  };
  // Cone axis of the phase's first atom.
  const Refine_Atom_Type& first = job.Atoms(offset + 1);
  // These two values hold the cone axis only for cone phases; in the others they are imaginary
  // moment components.
  const float az = first.Values(9), polar = first.Values(10);
  for (int j = offset + 1; j <= offset + nat; ++j) {
    const Refine_Atom_Type& a = job.Atoms(j);
    if (a.N_t != 1 && a.N_t != 3) continue;
    // 3. Position, phase and moment vectors of the atom.
    int v = a.Vek < -ph.Kvec_Values.extent(1) ? 1 : a.Vek;  // a number past the table: vector 1
    // With four vectors, Vek -1 selects vector 3 when the flag is "Y" and vector 2 otherwise.
    if (v < 0) v = -v + (ph.Nvk_Sign_Flag == "Y" ? nvk / 2 : 1);
    if (v == 0) v = 1;
    const korv::Vec3f k = kvec(v);
    korv::Vec3f x{{a.Values(1), a.Values(2), a.Values(3)}};
    float phase0 = a.Values(12);
    korv::Vec3f Re{{a.Values(6), a.Values(7), a.Values(8)}}, Im{{a.Values(9), a.Values(10), a.Values(11)}};
    korv::Vec3f axial{};
    if (cone) {
      // Rotating part m sin(psi) across the axis, axial part m cos(psi)
      // along it (the conical kernel's split of the moment).
      const float m = a.Values(6), psi = a.Values(7);
      const float rot = m * korv::sind_sp(psi);
      Re = korv::Vec3f{};
      Im = korv::Vec3f{};
      // Both directions are perpendicular to the axis. For an axis along b (both angles 90), m = 2
      // and psi = 30 in an orthogonal cell, Re is (0, 0, 1) and Im is (1, 0, 0).
      Spherical_To_Cell_Components(rot, az + 180.0f, 90.0f - polar, st.Gamma, Re);
      Spherical_To_Cell_Components(rot, az - 90.0f, 90.0f, st.Gamma, Im);
      korv::Vec3f e3{};
      Spherical_To_Cell_Components(1.0f, az, polar, st.Gamma, e3);
      if (irf == 0)
        for (int i = 1; i <= 3; ++i) axial(i) = korv::cosd_sp(psi) * m * e3(i);
    } else {
      korv::Vec3f L0{};
      for (int i = 1; i <= 3; ++i) {
        int L = 0;
        into_cell(x(i), L);
        L0(i) = static_cast<float>(L);
      }
      // Moving the atom into the cell changes its phase for every image: x = -0.2 with k = (1/2,
      // 0, 0) adds 0.5. Cones skip this step, and their whole shift enters through L of each
      // image.
      phase0 += dot(k, L0);
      if (ph.Jbt == -1 || ph.Jbt == -10 || ph.Jbt == -15) {
        Spherical_To_Crystal_Components(a.Values(6), a.Values(7), a.Values(8), st.Orth_Cr, st.Abc, Re);
        Spherical_To_Crystal_Components(a.Values(9), a.Values(10), a.Values(11), st.Orth_Cr, st.Abc, Im);
      }
    }
    // 4. The images.
    st.Written.clear();
    for (int o = 0; o < st.H; ++o) {
      const size_t oi = static_cast<size_t>(o);
      korv::Vec3f r{};
      Transform_Position(st.R[oi], x, r, st.T[oi], 1);
      korv::Vec3f L{};
      for (int i = 1; i <= 3; ++i) {
        int n = 0;
        into_cell(r(i), n);
        L(i) = static_cast<float>(n);
      }
      bool seen = false;
      // The differences are taken directly, which relies on both images being in the cell already.
      // Inverting (1/2, 0, 1/2) returns the same point after wrapping, so only the first
      // operator's moment and phase are written.
      for (const korv::Vec3f& w : st.Written)
        if (std::fabs(w(1) - r(1)) + std::fabs(w(2) - r(2)) + std::fabs(w(3) - r(3)) <= 0.0003f) seen = true;
      if (seen) continue;
      st.Written.push_back(r);
      float E = dot(k, L) + phase0;
      korv::Vec3f R = Re, I = Im;
      if (cone) {
        // Here r is the wrapped image, matching the L used in E. The rotating vectors stay the
        // same for all images; only the phase differs.
        E += a.Values(8) - dot(k, r);
      } else {
        korv::Mat3f M{};
        float mph = 0.0f;
        magnetic_entry(ms, st.Source[oi], a.Mag, M, mph);
        if (a.Mag != 0) E += mph;
        R = times(M, Re);
        I = times(M, Im);
      }
      const std::string atom = io::fmt("(a,a,1x,3f12.5,5x,a)", "ATOM ", korv::fixed_text(a.Label, 6), r(1), r(2), r(3),
                                       korv::fixed_text(a.Typ, 4));
      auto sk = [&](const korv::Vec3f& p, const korv::Vec3f& q, float e) {
        io::write_fmt(lun, "(a,5x,6f12.5,f9.5)", "Sk_j ", p(1), p(2), p(3), q(1), q(2), q(3), e);
      };
      if (cone) {
        io::write_line(lun, atom);
        if (irf == 0) sk(axial, korv::Vec3f{}, 0.0f);
        sk(R, I, E);
      } else {
        if (std::abs(a.Vek) < 2) io::write_line(lun, atom);
        sk(R, I, E);
      }
    }
  }
}

}  // namespace refine
