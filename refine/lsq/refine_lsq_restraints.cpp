/*
 * Adds restraints to the normal equations as extra weighted observations: products of derivatives
 * go into RJAC on and above the diagonal, weighted differences into VX. Linear restraints work
 * straight on the parameter values. Distances, angles and moments are first turned into lists of
 * derivative terms, phase by phase, which Add_Restraint_Observation then sums in. Nothing here
 * clears RJAC or VX, so both must already be sized for N_Refined and hold the sums they are to be
 * added to. Calculated linear values, distances and angles are written back into Job.
 */
#include "refine_lsq_restraints.h"

#include <cmath>
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_math_general.h"
#include "refine_messages.h"
#include "refine_run_arrays.h"

namespace refine {

// Covers the linear restraints alone; distances, angles and moments report through Restraint_Stats
// instead.
float LR = 0.0f;

void Apply_Linear_Restraints(float chi2) {
  auto& opt = Job.Options;
  auto& P = Run_Arrays.Param;
  const int nr = P.N_Refined;
  // NLI may be larger than the stored list, so the smaller of the two counts bounds the loop.
  const int nli = std::min<int>(opt.NLI, static_cast<int>(opt.Linear_Restraints.size()));
  float sum = 0.0f;
  for (int i = 1; i <= nli; ++i) {
    auto& r = opt.Linear_Restraints[static_cast<size_t>(i - 1)];
    const int m = std::clamp(r.N_Coef, 0, Max_Restraint_Coefs);
    float calc = 0.0f;
    for (int k = 1; k <= m; ++k) {
      const int q = r.Param(k);
      if (q >= 1 && q <= nr) calc += r.Coef(k) * P.VALX(q);
    }
    // Stored before the sigma test, so a restraint that is left out still shows its current value.
    r.Calc = calc;
    // Written as a negated comparison so that a NaN sigma is refused along with zero and negative
    // ones.
    if (!(r.Sigma > 0.0f)) {
      Show_Message(" => Linear restraint " + std::to_string(i) + " has no positive sigma: not applied!");
      continue;
    }
    const float d = r.Value - calc;
    // With chi2 = 2 and sigma = 0.5 the weight is 2 / 0.25 = 8.
    const float w = chi2 / (r.Sigma * r.Sigma);
    for (int k = 1; k <= m; ++k) {
      const int q = r.Param(k);
      if (q < 1 || q > nr) continue;
      P.VX(q) += r.Coef(k) * (w * d);
      for (int l = 1; l <= m; ++l) {
        const int s = r.Param(l);
        // Skipping s < q keeps the sum on and above the diagonal. Two coefficients on one
        // parameter meet in both orders: 1.5 and -0.5 give 2.25 - 0.75 - 0.75 + 0.25 = 1, the
        // square of their sum.
        if (s < 1 || s > nr || s < q) continue;
        Run_Arrays.RJAC(q, s) += r.Coef(l) * (w * r.Coef(k));
      }
    }
    sum += d * (w * d);
  }
  LR = nli > 0 ? sum : 0.0f;
}

// The vector receives the terms of all atoms, while the matrix receives only the block of each
// atom. Terms must therefore come in whole triples per atom, parameters that are not refined
// included, or the blocks would mix two atoms.
void Add_Restraint_Observation(std::span<const Restraint_Term> terms, float w, float delta, int n_refined,
                               korv::Array2<double>& rjac, korv::Array1<double>& vx) {
  // Each atom (three consecutive terms) by itself: every ordered pair of
  // its terms with q(f) >= q(e), so that a pair of distinct parameters
  // lands once above the diagonal and two terms of one parameter add both
  // orders to the diagonal; no products between two atoms.
  const size_t n = terms.size();
  for (size_t i = 0; i < n; ++i) {
    const Restraint_Term& e = terms[i];
    if (e.q < 1 || e.q > n_refined) continue;
    // Chain rule: a parameter shift moves the coordinate by the multiplier m, so the derivative by
    // the parameter is m g.
    const double ge = static_cast<double>(e.m) * e.g;
    vx(e.q) += w * delta * ge;
    // Term index 4 gives first = 3 and last = 6. The min covers a list shorter than a triple, such
    // as the single term of a moment component.
    const size_t first = i - i % 3, last = std::min(first + 3, n);
    for (size_t k = first; k < last; ++k) {
      const Restraint_Term& f = terms[k];
      // No test for f.q < 1 is needed, because e.q is already at least 1.
      if (f.q < e.q || f.q > n_refined) continue;
      rjac(e.q, f.q) += w * ge * (static_cast<double>(f.m) * f.g);
    }
  }
}

namespace {

// The sign s acts on the rotated vector only, not on the translation t.
korv::Vec3f image(const korv::Mat3f& R, int s, const korv::Vec3f& x, const korv::Vec3f& t) {
  korv::Vec3f p;
  for (int i = 1; i <= 3; ++i)
    p(i) = static_cast<float>(s) * (R(i, 1) * x(1) + R(i, 2) * x(2) + R(i, 3) * x(3)) + t(i);
  return p;
}

// G v for the metric of the cell in Angstrom-scaled fractional components.
korv::Vec3f metric(const korv::Vec3f& v, float ca, float cb, float cg) {
  // The cell lengths are already in v, which leaves a unit diagonal and the cosines: gamma couples
  // components 1 and 2, beta 1 and 3, alpha 2 and 3.
  return korv::Vec3f{{v(1) + v(2) * cg + v(3) * cb, v(1) * cg + v(2) + v(3) * ca, v(1) * cb + v(2) * ca + v(3)}};
}

// Plain sum of products; it is a length or angle product in the cell only when one argument has
// gone through metric().
float dot(const korv::Vec3f& u, const korv::Vec3f& v) { return u(1) * v(1) + u(2) * v(2) + u(3) * v(3); }

// -s R^T (len . h): the derivative carried back through the image of atom 2.
korv::Vec3f through_image(const korv::Mat3f& R, int s, const korv::Vec3f& lh) {
  // The sum runs over the first index of R, hence the transpose. The result carries +s; callers
  // negate it for an atom whose image is subtracted.
  korv::Vec3f d;
  for (int j = 1; j <= 3; ++j)
    d(j) = static_cast<float>(s) * (R(1, j) * lh(1) + R(2, j) * lh(2) + R(3, j) * lh(3));
  return d;
}

}  // namespace

bool Restrained_Distance(const korv::Vec3f& x1, const korv::Vec3f& x2, const korv::Mat3f& R, int s,
                         const korv::Vec3f& t2, const Restraint_Cell& cell, float& D, korv::Vec3f& d1,
                         korv::Vec3f& d2) {
  const korv::Vec3f len{{cell.a, cell.b, cell.c}};
  const korv::Vec3f p2 = image(R, s, x2, t2);
  korv::Vec3f dl;
  for (int i = 1; i <= 3; ++i) dl(i) = len(i) * (x1(i) - p2(i));
  const korv::Vec3f h = metric(dl, korv::cosd_sp(cell.alpha), korv::cosd_sp(cell.beta), korv::cosd_sp(cell.gamma));
  const float d2sq = dot(dl, h);
  // D is a divisor below, so a zero or NaN square must leave here, before any output is written.
  if (!(d2sq > 0.0f)) return false;
  D = std::sqrt(d2sq);
  korv::Vec3f lh;
  // Gradient of sqrt(dl G dl) by the fractional coordinates. For a = 5 in an orthogonal cell and a
  // difference of 0.3 along a, D = 1.5 and the derivative is 5 * 1.5 / 1.5 = 5.
  for (int i = 1; i <= 3; ++i) lh(i) = len(i) * h(i) / D;
  d1 = lh;
  const korv::Vec3f back = through_image(R, s, lh);
  for (int j = 1; j <= 3; ++j) d2(j) = -back(j);
  return true;
}

bool Restrained_Angle(const korv::Vec3f& x1, const korv::Vec3f& x2, const korv::Vec3f& x3, const korv::Mat3f& R2,
                      int s2, const korv::Vec3f& t2, const korv::Mat3f& R3, int s3, const korv::Vec3f& t3,
                      const Restraint_Cell& cell, float& theta, korv::Vec3f& d1, korv::Vec3f& d2,
                      korv::Vec3f& d3) {
  const korv::Vec3f len{{cell.a, cell.b, cell.c}};
  const korv::Vec3f p2 = image(R2, s2, x2, t2), p3 = image(R3, s3, x3, t3);
  korv::Vec3f U, V;
  // Both vectors start at the image of atom 2, the vertex of the angle.
  for (int i = 1; i <= 3; ++i) {
    U(i) = len(i) * (x1(i) - p2(i));
    V(i) = len(i) * (p3(i) - p2(i));
  }
  const float ca = korv::cosd_sp(cell.alpha), cb = korv::cosd_sp(cell.beta), cg = korv::cosd_sp(cell.gamma);
  const korv::Vec3f GU = metric(U, ca, cb, cg), GV = metric(V, ca, cb, cg);
  const float u2 = dot(U, GU), v2 = dot(V, GV);
  if (!(u2 > 0.0f) || !(v2 > 0.0f)) return false;
  const float p = 1.0f / std::sqrt(u2 * v2);
  // Rounding can push the cosine slightly past 1, where acos would return NaN.
  const float c = std::clamp(p * dot(U, GV), -1.0f, 1.0f);
  const float sin2 = 1.0f - c * c;
  // Collinear within single precision: the angle has no derivative.
  if (!(sin2 > 1.0e-10f)) return false;
  theta = static_cast<float>(std::acos(static_cast<double>(c)) * 180.0 / 3.14159265358979323846);
  // Derivative of acos(c) by c, in degrees, matching the unit of theta.
  const float k = -57.29578f / std::sqrt(sin2);
  korv::Vec3f tu, tv;
  for (int i = 1; i <= 3; ++i) {
    // Quotient rule on c = U.GV / (|U| |V|): the first part turns U towards V, the second removes
    // the change that comes from the length of U alone.
    const float dU = k * (p * GV(i) - c * GU(i) / u2);
    const float dV = k * (p * GU(i) - c * GV(i) / v2);
    d1(i) = len(i) * dU;
    tv(i) = len(i) * dV;
    // The vertex is subtracted in both U and V, so its derivative is minus the sum of the two; the
    // minus follows below.
    tu(i) = len(i) * (dU + dV);
  }
  d3 = through_image(R3, s3, tv);
  const korv::Vec3f back = through_image(R2, s2, tu);
  for (int j = 1; j <= 3; ++j) d2(j) = -back(j);
  return true;
}

// Code -26 gives n = 26, entry 2 of the hexagonal table and s = -1. R and s stay untouched when
// the code is refused.
bool Restraint_Rotation(int code, korv::Mat3f& R, int& s) {
  const int n = std::abs(code);
  if (n < 1 || n > 36) return false;
  const korv::Mat3i& r = n <= 24 ? korv::Cubic_Rot_Table(n).Rot : korv::Hexa_Rot_Table(n - 24).Rot;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) R(i, j) = static_cast<float>(r(i, j));
  s = code < 0 ? -1 : 1;
  return true;
}

}  // namespace refine

namespace refine {

korv::Array2<Restraint_Statistics> Restraint_Stats;

namespace {

// Refined-parameter number and multiplier of slot k of an atom, as the
// decoded codewords hold them (Numbers the number, Codes the multiplier).
Restraint_Term atom_term(const Refine_Atom_Type& at, int k, float g) {
  Restraint_Term t;
  t.q = at.Numbers(k);
  t.m = at.Codes(k);
  t.g = g;
  return t;
}

korv::Vec3f coordinates(const Refine_Atom_Type& at) {
  return korv::Vec3f{{at.Values(Atom_Slot_X), at.Values(Atom_Slot_X + 1), at.Values(Atom_Slot_X + 2)}};
}

// Running sums for one kind of restraint in one phase, fed only by restraints that were really
// applied. Differences 0.1 and 0.3 with weight 100 give w2 = 10 and d2 = 0.1, so S = 5 and RMS =
// 0.22.
struct Kind_Sums {
  int n = 0;
  double w2 = 0, d2 = 0;
  void add(float w, float d) {
    ++n;
    w2 += d * (w * d);
    d2 += d * d;
  }
  Restraint_Statistics stats() const {
    Restraint_Statistics s;
    s.N = n;
    if (n > 0) {
      s.S = static_cast<float>(w2 / n);
      s.RMS = static_cast<float>(std::sqrt(d2 / n));
    }
    return s;
  }
};

// Pads to three places for the messages: 7 becomes two blanks and 7, while 1234 stays whole.
std::string three(int k) {
  std::string t = std::to_string(k);
  return t.size() < 3 ? std::string(3 - t.size(), ' ') + t : t;
}

}  // namespace

void Apply_Distance_Angle_Restraints(float chi2) {
  auto& P = Run_Arrays.Param;
  const int nr = P.N_Refined;
  const int nph = Job.Phases.size();
  // Reallocated only when the number of phases changes; otherwise the loop below overwrites each
  // column.
  if (Restraint_Stats.rows() != 3 || Restraint_Stats.cols() != nph) Restraint_Stats = korv::Array2<Restraint_Statistics>(3, std::max(nph, 1));
  int offset = 0;
  std::vector<Restraint_Term> terms;
  // Nine terms are the largest case: three atoms of an angle with three coordinates each.
  terms.reserve(9);
  for (int ip = 1; ip <= nph; ++ip) {
    auto& ph = Job.Phases(ip);
    const int nat = ph.Nat;
    // Distance and angle restraints hold the numbers of their atoms over
    // all phases (those of phase ip follow the atoms of the earlier phases).
    auto atom = [&](int a) -> const Refine_Atom_Type* {
      // With two atoms in each phase, phase 2 accepts 3 and 4 only. Number 0 or an atom of another
      // phase gives null, and the restraint is refused.
      if (a <= offset || a > offset + nat || a > Job.Atoms.size()) return nullptr;
      return &Job.Atoms(a);
    };
    Restraint_Cell cell{ph.Cell.cell_len(1), ph.Cell.cell_len(2), ph.Cell.cell_len(3),
                        ph.Cell.cell_ang(1), ph.Cell.cell_ang(2), ph.Cell.cell_ang(3)};
    Kind_Sums sums[3];
    for (size_t k = 0; k < ph.Distances.size() && static_cast<int>(k) < ph.Dis; ++k) {
      auto& r = ph.Distances[k];
      const Refine_Atom_Type* a1 = atom(r.Atom_Index(1));
      const Refine_Atom_Type* a2 = atom(r.Atom_Index(2));
      korv::Mat3f R;
      int s = 0;
      float D = 0;
      korv::Vec3f d1, d2;
      // The order matters: the chain stops at the first failure, so the atoms are dereferenced
      // only once both are found and R is set.
      if (!a1 || !a2 || !Restraint_Rotation(r.Symop, R, s) || !(r.Sigma > 0.0f) ||
          !Restrained_Distance(coordinates(*a1), coordinates(*a2), R, s, r.Trans, cell, D, d1, d2)) {
        Show_Message(" => Warning distance constraint: " + three(static_cast<int>(k) + 1) + " not applied!");
        continue;
      }
      r.Dcalc = D;
      const float w = chi2 / (r.Sigma * r.Sigma), delta = r.Dobs - D;
      terms.clear();
      // All three coordinates are pushed, refined or not, to keep the triples
      // Add_Restraint_Observation relies on.
      for (int j = 1; j <= 3; ++j) terms.push_back(atom_term(*a1, Atom_Slot_X + j - 1, d1(j)));
      for (int j = 1; j <= 3; ++j) terms.push_back(atom_term(*a2, Atom_Slot_X + j - 1, d2(j)));
      Add_Restraint_Observation(terms, w, delta, nr, Run_Arrays.RJAC, P.VX);
      sums[0].add(w, delta);
    }
    for (size_t k = 0; k < ph.Angles.size() && static_cast<int>(k) < ph.Ang; ++k) {
      auto& r = ph.Angles[k];
      const Refine_Atom_Type* a1 = atom(r.Atom_Index(1));
      const Refine_Atom_Type* a2 = atom(r.Atom_Index(2));
      const Refine_Atom_Type* a3 = atom(r.Atom_Index(3));
      korv::Mat3f R2, R3;
      int s2 = 0, s3 = 0;
      float th = 0;
      korv::Vec3f d1, d2, d3;
      // The six translations are those of atom 2, then those of atom 3; atom 1 is used as it
      // stands.
      const korv::Vec3f t2{{r.Trans(1), r.Trans(2), r.Trans(3)}}, t3{{r.Trans(4), r.Trans(5), r.Trans(6)}};
      if (!a1 || !a2 || !a3 || !Restraint_Rotation(r.Symop(1), R2, s2) || !Restraint_Rotation(r.Symop(2), R3, s3) ||
          !(r.Sigma > 0.0f) ||
          !Restrained_Angle(coordinates(*a1), coordinates(*a2), coordinates(*a3), R2, s2, t2, R3, s3, t3, cell, th,
                            d1, d2, d3)) {
        Show_Message(" => Warning angle constraint: " + three(static_cast<int>(k) + 1) + " not applied!");
        continue;
      }
      r.Ang_calc = th;
      // The derivatives are per degree, so Ang_obs and Sigma must be in degrees too.
      const float w = chi2 / (r.Sigma * r.Sigma), delta = r.Ang_obs - th;
      terms.clear();
      for (int j = 1; j <= 3; ++j) terms.push_back(atom_term(*a1, Atom_Slot_X + j - 1, d1(j)));
      for (int j = 1; j <= 3; ++j) terms.push_back(atom_term(*a2, Atom_Slot_X + j - 1, d2(j)));
      for (int j = 1; j <= 3; ++j) terms.push_back(atom_term(*a3, Atom_Slot_X + j - 1, d3(j)));
      Add_Restraint_Observation(terms, w, delta, nr, Run_Arrays.RJAC, P.VX);
      sums[1].add(w, delta);
    }
    const int nmom = std::min<int>(ph.Mom, static_cast<int>(ph.Moments.size()));
    // Moment restraints name their atom by label instead of number, so each atom is compared with
    // each restraint, and one restraint applies to every atom of the phase that matches.
    for (int a = 1; a <= nat && nmom > 0; ++a) {
      const Refine_Atom_Type* at = atom(offset + a);
      if (!at || at->N_t == 0 || at->N_t == 2) continue;
      for (int k = 0; k < nmom; ++k) {
        const auto& r = ph.Moments[static_cast<size_t>(k)];
        if (r.Atom.view() != std::string_view(at->Label).substr(0, 6)) continue;
        if (!(r.Sigma > 0.0f)) continue;
        const float w = chi2 / (r.Sigma * r.Sigma);
        const float M1 = at->Values(Atom_Slot_M1), M2 = at->Values(Atom_Slot_M1 + 1), M3 = at->Values(Atom_Slot_M1 + 2);
        terms.clear();
        float delta;
        // For these Jbt values the target is the modulus of the moment, otherwise the component M1
        // alone. In an orthogonal cell (3, 4, 0) has modulus 5, so a target of 3.5 gives delta =
        // -1.5 and derivatives 0.6, 0.8 and 0.
        if (ph.Jbt == 1 || ph.Jbt == 10 || ph.Jbt == 15) {
          const float ca = korv::cosd_sp(cell.alpha), cb = korv::cosd_sp(cell.beta), cg = korv::cosd_sp(cell.gamma);
          const float m2 = M1 * M1 + M2 * M2 + M3 * M3 + 2 * M1 * M2 * cg + 2 * M1 * M3 * cb + 2 * M2 * M3 * ca;
          if (!(m2 > 0.0f)) continue;  // a zero moment has no direction
          const float mod = std::sqrt(m2);
          delta = r.Mobs - mod;
          terms.push_back(atom_term(*at, Atom_Slot_M1, (M1 + M2 * cg + M3 * cb) / mod));
          terms.push_back(atom_term(*at, Atom_Slot_M1 + 1, (M1 * cg + M2 + M3 * ca) / mod));
          terms.push_back(atom_term(*at, Atom_Slot_M1 + 2, (M1 * cb + M2 * ca + M3) / mod));
        } else {
          delta = r.Mobs - M1;
          terms.push_back(atom_term(*at, Atom_Slot_M1, 1.0f));
        }
        Add_Restraint_Observation(terms, w, delta, nr, Run_Arrays.RJAC, P.VX);
        sums[2].add(w, delta);
      }
    }
    for (int kind = 1; kind <= 3; ++kind) Restraint_Stats(kind, ip) = sums[kind - 1].stats();
    // Must advance for each phase, even one without restraints, since later atom numbers count
    // from it.
    offset += nat;
  }
}

}  // namespace refine
