/*
 * Works through one magnetic phase of a refinement: it applies the shifts to domain populations
 * and atom slots, derives moments with their sigmas, and prints both. Magnetic_Shifts_Results
 * drives the rest. It puts cell, cosines, shifts and moments into the shared Magnetic_Results,
 * calls Magnetic_Range_Rules after a slot has moved and Helix_Condition once an atom's slots are
 * done, then gets moduli and axis components from Moment_Modulus and Spherical_Moment_Components.
 * Magnetization_Per_Cell reads the moments and weights back from that state, so it has to run
 * after the atom loop. Covariances come from Run_Arrays.RJAC, which must already be filled.
 */
#include "refine_lsq_magnetic_results.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "korv_checked_numbers.h"
#include "korv_text.h"

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "refine_listed_magnetic_group.h"
#include "refine_lsq_restraints.h"
#include "refine_lsq_shifts.h"
#include "refine_messages.h"
#include "refine_run_arrays.h"

namespace refine {

// Shared by the calls for successive phases. Cell, cosines, warnings, moments and weights are
// overwritten by each call, while Phase_Moment and Phase_Moment_Sigma keep one entry per phase, so
// read the former before the next phase is processed.
Magnetic_Results_State Magnetic_Results;

namespace io = korv::io;

namespace {

// Radians per degree: multiply an angle in degrees before sin, cos or tan, and divide the result
// of acos by it to get degrees back. The angles in the atom slots are in degrees.
constexpr double Deg = 3.14159265358979323846 / 180.0;

// Writes nothing when the unit is not positive or not connected. Callers rely on this by passing
// -1 to silence an output, as in the loops over "listing ? u.out : -1".
template <class... A>
void put(int unit, std::string_view format, const A&... a) {
  if (unit > 0 && io::unit_connected(unit)) io::write_fmt(unit, format, a...);
}

// Covariance of three slots of an atom: m_p m_q V(n_p, n_q).
korv::Mat3d slot_covariance(const Refine_Atom_Type& at, int first) {
  // Starts at zero, so a slot without a refined parameter leaves a zero row and column and adds
  // nothing to a propagated variance.
  korv::Mat3d V{};
  const auto& P = Run_Arrays.Param;
  for (int p = 1; p <= 3; ++p) {
    const int np = at.Numbers(first + p - 1);
    // Parameter numbers count from 1, and 0 marks a slot that is not refined. The upper limits
    // keep np inside both the refined set and the matrix before it is used as an index.
    if (np < 1 || np > P.N_Refined || np > Run_Arrays.RJAC.extent(1)) continue;
    for (int q = 1; q <= 3; ++q) {
      const int nq = at.Numbers(first + q - 1);
      if (nq < 1 || nq > P.N_Refined || nq > Run_Arrays.RJAC.extent(1)) continue;
      // The multipliers carry the parameter covariance over to the slots. With multipliers 0.5 and
      // 1 and RJAC(np, nq) = 0.04 the entry is 0.02; two slots tied to one parameter come out
      // fully correlated, through its diagonal element.
      V(p, q) = static_cast<double>(at.Codes(first + p - 1)) * at.Codes(first + q - 1) * Run_Arrays.RJAC(np, nq);
    }
  }
  return V;
}

// Cosines of the cell angles of phase iph: those refined in the first
// pattern in use to which it contributes, else those of its own cell.
korv::Vec3f cell_cosines(const Job_Model_Type& job, int iph) {
  korv::Vec3f ang = job.Phases(iph).Cell.cell_ang;
  for (int p = 1; p <= job.Patterns.size(); ++p) {
    const auto& pat = job.Patterns(p);
    if (pat.Pattern_Flag != 1 || iph > pat.Phase.size() || pat.Phase(iph).Contribution == 0) continue;
    const auto& c = pat.Phase(iph).Cell_Par;
    // The pattern's angles replace the phase's own only as a complete set of three positive
    // values. The search ends at this pattern either way, so a later one is not consulted when the
    // angles here are unusable.
    if (c(4) > 0.0f && c(5) > 0.0f && c(6) > 0.0f) ang = korv::Vec3f{{c(4), c(5), c(6)}};
    break;
  }
  korv::Vec3f cs{};
  for (int i = 1; i <= 3; ++i) cs(i) = static_cast<float>(std::cos(ang(i) * Deg));
  return cs;
}

// Amplitude slot of a phase in pattern 1 (value, parameter number, multiplier).
struct Amplitude {
  float value = 0.0f, mult = 0.0f;
  int number = 0;
};
// A slot or phase out of range gives value 0 and number 0. A mode sum can then add the result
// unchecked, and a variance sum skips it because its number is below 1.
Amplitude amplitude_of(const Job_Model_Type& job, int iph, int slot) {
  Amplitude a;
  if (job.Patterns.size() < 1 || iph > job.Patterns(1).Phase.size() || slot < 1 || slot > N_Phase_Params) return a;
  const auto& pp = job.Patterns(1).Phase(iph).Params;
  a.value = pp.Values(slot);
  a.number = pp.Numbers(slot);
  a.mult = pp.Codes(slot);
  return a;
}

// Labels can come with different padding, since atom and mode labels are held in different string
// types, so blanks are trimmed on both sides before comparing.
bool same_label(std::string_view a, std::string_view b) { return korv::trimmed(a) == korv::trimmed(b); }

// The companion phase of phase iph whose displacive modes move its atoms:
// the first earlier phase of |Jbt| 6 named "magph" and its own number.
int companion_phase(const Job_Model_Type& job, int iph) {
  for (int i = 1; i < iph && i <= job.Phases.size(); ++i) {
    const auto& p = job.Phases(i);
    if (std::abs(p.Jbt) != 6) continue;
    // The number in the name has to be the phase's own index: phase 2 qualifies as "magph2" but
    // not as "magph3". Only phases before iph are searched, and 0 tells the caller there is no
    // companion.
    if (korv::trimmed(p.Phase_Name) == "magph" + std::to_string(i)) return i;
  }
  return 0;
}

}  // namespace

// Brings the slots back into range after slot j has been shifted. It is called once per refined
// slot, and which rule applies depends on hel, spherical and jbt. Slots 6 to 8 hold the real part,
// 9 to 11 the imaginary part and 12 the phase.
void Magnetic_Range_Rules(korv::Array1<float>& v, int j, int hel, int spherical, int jbt) {
  // fmod keeps the sign of its argument, so the result lies strictly between -360 and 360: 370
  // becomes 10 and -370 becomes -10, not 350.
  auto fold = [](float x) { return std::fmod(x, 360.0f); };
  auto phase_rule = [&] {
    // Slot 12 counts in whole turns here, so only the fraction matters. The sign stays: 1.25
    // becomes 0.25 and -1.25 becomes -0.25.
    if (j == 12) v(12) = v(12) - std::trunc(v(12));
  };
  if (hel == 2) {
    // Both floors act on each call, whichever slot j was moved. A tiny negative value also becomes
    // +0.0001, so neither amplitude can stay at zero.
    if (std::fabs(v(6)) < 0.0001f) v(6) = 0.0001f;
    if (std::fabs(v(7)) < 0.0001f) v(7) = 0.0001f;
    if (j >= 8 && j <= 10) v(j) = fold(v(j));
    return;
  }
  // With spherical slots 6 and 9 are moduli and 12 is the phase in turns, so these are left out of
  // the folding in degrees; 7, 8, 10 and 11 are the angles phi and theta of the two parts.
  if (spherical == 1 && j > 6 && j != 9 && j != 12) v(j) = fold(v(j));
  if (jbt < 0) {
    if (std::fabs(v(6)) < 0.001f) v(6) = 0.001f;
    phase_rule();
  } else if (jbt == 5) {
    // For jbt 5 the slots 7 and 9 upwards are folded as degrees, slot 12 included, so the
    // whole-turn rule is not applied in this branch. Slot 8 is left alone here.
    if (j == 7 || j >= 9) v(j) = fold(v(j));
  } else {
    phase_rule();
  }
}

// Modulus of a moment R given along the unit axis vectors, with its sigma from the 3x3 covariance
// V of the components. Dividing by the cell lengths turns R into fractional coordinates, which
// Cr_Orth_cel takes to Cartesian ones. For right angles, R = (3, 4, 0) and variances of 0.01, M is
// 5, var is 0.09 + 0.16 = 0.25 and sigma is 0.5 / 5 = 0.1.
bool Moment_Modulus(const korv::Vec3f& R, const korv::Cell_Type& cell, const korv::Vec3f& c,
                    const korv::Mat3d& V, float& modulus, float& sigma) {
  // u = Cr_Orth (R1/a, R2/b, R3/c), M = |u|
  double u2 = 0.0;
  for (int i = 1; i <= 3; ++i) {
    double ui = 0.0;
    for (int k = 1; k <= 3; ++k) ui += cell.Cr_Orth_cel(i, k) * R(k) / cell.cell_len(k);
    u2 += ui * ui;
  }
  modulus = static_cast<float>(std::sqrt(u2));
  // d = G1 R, G1 the metric of the unit axis vectors; var(M) = d' V d / M^2
  const double d[3] = {R(1) + c(3) * R(2) + c(2) * R(3), R(2) + c(3) * R(1) + c(1) * R(3),
                       R(3) + c(2) * R(1) + c(1) * R(2)};
  double var = 0.0;
  for (int p = 1; p <= 3; ++p)
    for (int q = 1; q <= 3; ++q) var += d[p - 1] * d[q - 1] * V(p, q);
  // A zero modulus gets sigma 0 instead of a division by zero. A negative var still yields a
  // sigma, from its absolute value.
  sigma = modulus > 0.0f ? static_cast<float>(std::sqrt(std::fabs(var)) / modulus) : 0.0f;
  // False reports a negative (or NaN) variance, that is, a V that does not act as a proper
  // covariance for this moment. The outputs are set all the same, so a caller may ignore the
  // result.
  return var >= 0.0;
}

// Turns a moment s = (M, phi, theta), angles in degrees, into components along the crystal axes
// and propagates V to their sigmas. V must be in the same order M, phi, theta, which is the order
// of slots 6 to 8 and 9 to 11. The angular derivatives carry a factor Deg because the parameters
// are in degrees: at M = 2 and theta = 90, one degree of theta changes the Cartesian z by about
// -0.035.
void Spherical_Moment_Components(const korv::Vec3f& s, const korv::Cell_Type& cell, const korv::Mat3d& V,
                                 korv::Vec3f& out, korv::Vec3f& sigma) {
  const double M = s(1), ph = s(2) * Deg, th = s(3) * Deg;
  const double st = std::sin(th), ct = std::cos(th), sp = std::sin(ph), cp = std::cos(ph);
  // columns: u, du/dphi, du/dtheta (per degree)
  const double u[3][3] = {{M * st * cp, M * st * sp, M * ct},
                          {-M * st * sp * Deg, M * st * cp * Deg, 0.0},
                          {M * ct * cp * Deg, M * ct * sp * Deg, -M * st * Deg}};
  double J[3][3] = {};  // J[k][p]: component k, parameter p (M, phi, theta)
  for (int k = 1; k <= 3; ++k) {
    for (int col = 0; col < 3; ++col) {
      double w = 0.0;
      for (int i = 1; i <= 3; ++i) w += cell.Orth_Cr_cel(k, i) * u[col][i - 1];
      // The matrix gives fractional coordinates; the cell length turns them into components in
      // moment units along the axis.
      w *= cell.cell_len(k);
      if (col == 0) {
        out(k) = static_cast<float>(w);
        // The components are linear in M, so the derivative is the component divided by M. At M =
        // 0 it is set to 0; the angular derivatives vanish there as well, and the three sigmas
        // come out as 0.
        J[k - 1][0] = std::fabs(M) < 1.0e-12 ? 0.0 : w / M;
      } else {
        J[k - 1][col] = w;
      }
    }
  }
  for (int k = 0; k < 3; ++k) {
    double var = 0.0;
    for (int p = 0; p < 3; ++p)
      for (int q = 0; q < 3; ++q) var += J[k][p] * J[k][q] * V(p + 1, q + 1);
    sigma(k + 1) = static_cast<float>(std::sqrt(std::fabs(var)));
  }
}

// Makes the imaginary part of a helix perpendicular to the real part by solving for one slot. jbt
// 1 works on axis components and jbt -1 on spherical angles, each only if the slot tested in n is
// refined. Returns false when the equation has no usable solution, with v unchanged; when no
// condition applies it returns true.
bool Helix_Condition(korv::Array1<float>& v, const korv::Array1<int>& n, int jbt, const korv::Vec3f& c) {
  if (jbt == 1 && n(8) != 0) {
    // I . G1 . R = 0 solved for Iz
    const double den = v(8) + c(2) * v(6) + c(1) * v(7);
    // den is the z component of G1 R. When it vanishes, Iz drops out of the equation and no value
    // of it can satisfy the condition.
    if (std::fabs(den) < 1.0e-12) return false;
    const double num = v(9) * (v(6) + c(3) * v(7) + c(2) * v(8)) + v(10) * (v(7) + c(3) * v(6) + c(1) * v(8));
    // With right angles, R = (1, 2, 2) and I = (2, 1, Iz), num is 2 + 2 = 4 and den is 2, so Iz =
    // -2, and the product 2 + 2 - 4 is indeed 0.
    v(11) = static_cast<float>(-num / den);
    return true;
  }
  if (jbt == -1 && n(7) != 0) {
    // If the two polar angles differ by more than 90 degrees, the imaginary part is placed
    // directly: same phi, theta 90 degrees beyond that of the real part, which is perpendicular by
    // construction.
    if (std::fabs(v(8) - v(11)) > 90.0f) {
      v(11) = v(8) + 90.0f;
      v(10) = v(7);
      return true;
    }
    // cos(Iphi - Rphi) = -cot(Rtheta) cot(Itheta)
    const double tr = std::tan(v(8) * Deg), ti = std::tan(v(11) * Deg);
    // A polar angle at 0 or 180 puts a vector on the polar axis, where its cotangent diverges and
    // phi has no meaning.
    if (std::fabs(tr) < 1.0e-12 || std::fabs(ti) < 1.0e-12) return false;
    const double arg = -1.0 / (tr * ti);
    // Written as a negated test so that a NaN is refused along with a cosine beyond 1. For both
    // thetas at 60 degrees arg is -1/3, so Iphi becomes Rphi + 109.47.
    if (!(std::fabs(arg) <= 1.0)) return false;
    v(10) = static_cast<float>(v(7) + std::acos(arg) / Deg);
    return true;
  }
  return true;
}

// Sums the moments over the atoms and over the rotations, weighted by occupancy, and divides by
// the number of rotations. With weight 0.5, m = (2, 0, 0) and the two rotations identity and
// diag(1, -1, -1), the sum is 1 + 1 and M(1) = 1. Moment, Moment_Sigma and Weight of W must have
// equal lengths. Returns false, leaving out untouched, for an empty operator list.
bool Magnetization_Per_Cell(const std::vector<korv::Mat3i>& rot, const Magnetic_Results_State& W,
                            Cell_Magnetization& out) {
  const int N = static_cast<int>(rot.size());
  if (N == 0) return false;
  double M[3] = {}, var[3] = {};
  // N_Magnetic_Atoms is the number of entries filled; the arrays are sized for the phase's full
  // atom count and may be longer.
  const int K = std::min(W.N_Magnetic_Atoms, static_cast<int>(W.Moment.size()));
  for (int k = 0; k < K; ++k) {
    const auto& m = W.Moment[static_cast<std::size_t>(k)];
    const auto& s = W.Moment_Sigma[static_cast<std::size_t>(k)];
    const double w = W.Weight[static_cast<std::size_t>(k)];
    for (const auto& R : rot) {
      for (int j = 1; j <= 3; ++j) {
        double rm = 0.0, rs = 0.0;
        for (int i = 1; i <= 3; ++i) {
          rm += R(j, i) * m(i);
          rs += R(j, i) * s(i);
        }
        M[j - 1] += w * rm;
        var[j - 1] += (w * rs) * (w * rs);
      }
    }
  }
  for (int j = 1; j <= 3; ++j) {
    out.M(j) = static_cast<float>(M[j - 1] / N);
    out.Sigma(j) = static_cast<float>(std::sqrt(var[j - 1]) / N);
  }
  // modulus of the vector along the unit axis vectors, and as its sigma the
  // length of the sigma vector taken along the same axes
  const auto& c = W.Cell;
  double u[3] = {}, t[3] = {};
  for (int i = 1; i <= 3; ++i)
    for (int k = 1; k <= 3; ++k) {
      u[i - 1] += c.Cr_Orth_cel(i, k) * out.M(k) / c.cell_len(k);
      t[i - 1] += c.Cr_Orth_cel(i, k) * out.Sigma(k) / c.cell_len(k);
    }
  const double mod = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  out.Modulus = static_cast<float>(mod);
  const double v = t[0] * t[0] + t[1] * t[1] + t[2] * t[2];
  out.Modulus_Sigma = static_cast<float>(std::sqrt(v));
  return true;
}

void Magnetic_Shifts_Results(int nat, int iph, int off, int spherical, bool listing, bool final,
                             bool complex_moments, Job_Model_Type& job) {
  auto& W = Magnetic_Results;
  const auto& u = Shift_Results.units;
  const auto& opt = job.Options;
  const auto& ph = job.Phases(iph);
  const int J = ph.Jbt, aJ = std::abs(J);
  const bool rpa = final && opt.Rpa > 0;
  const float R_at = opt.Relax(1), R_pr = opt.Relax(3);
  auto& shift = W.Shift;
  auto& sig = W.Sigma;

  // 1. current cell
  W.Cell = ph.Cell;
  W.Cosines = cell_cosines(job, iph);
  W.Warnings.clear();

  // 2. domains: shift (rule D), renormalise, list
  if (ph.Magdom_Index >= 1 && ph.Magdom_Index <= static_cast<int>(job.Magnetic_Domains.size())) {
    auto& md = job.Magnetic_Domains[static_cast<std::size_t>(ph.Magdom_Index - 1)];
    auto& pop = md.Domain.populations;
    const int nd = std::clamp(md.Domain.domain_count, 0, korv::Max_Mag_Domains);
    for (int d = 1; d <= nd; ++d) {
      for (int j = 1; j <= 2; ++j) {
        const int n = static_cast<int>(md.Lpop(j, d));
        const float m = md.Mpop(j, d);
        float sh = 0.0f, sg = 0.0f;
        if (Shift_Value(pop(j, d), n, m, R_pr, sh, sg, job)) {
          // The branch is entered only for a shifted population, and n is used as an index into
          // RJAC here. The sigma is set before Record_Parameter, which takes it as an argument.
          sg = m * std::sqrt(std::fabs(static_cast<float>(Run_Arrays.RJAC(n, n))));  // keeps the sign of m
          Record_Parameter(n, m, pop(j, d), sg, sh);
        }
        W.Domain_Shift(j, d) = sh;
        W.Domain_Sigma(j, d) = sg;
      }
    }
    if (nd > 0) {
      // The last population is not free but closes the sum to 1, so this has to follow the shifts
      // and precede the printing. Without chirality, populations 0.5 and 0.3 leave 0.2 for the
      // third. With chirality both rows enter the sum and the closing one is the second member of
      // the last domain; for a single domain it is 1 - pop(1, 1).
      if (!md.Domain.chirality) {
        float s = 0.0f;
        for (int d = 1; d < nd; ++d) s += pop(1, d);
        pop(1, nd) = 1.0f - s;
      } else {
        float s = 0.0f;
        for (int d = 1; d <= nd; ++d) s += pop(1, d);
        for (int d = 1; d < nd; ++d) s += pop(2, d);
        pop(2, nd) = 1.0f - s;
      }
    }
    auto block = [&](int unit, bool with_shift) {
      put(unit, "(/,/,a,/)",
          with_shift ? " ==>  MAGNETIC DOMAIN POPULATIONS (value, shift, sigma): "
                     : " ==>  MAGNETIC DOMAIN POPULATIONS (value, sigma): ");
      for (int d = 1; d <= nd; ++d) {
        for (int j = 1; j <= (md.Domain.chirality ? 2 : 1); ++j) {
          const char* head = j == 1 ? "      Domain #" : " Chir-Domain #";
          if (with_shift)
            put(unit, "(a,i2,a,3f12.5)", head, d, " Pop:", pop(j, d), W.Domain_Shift(j, d), W.Domain_Sigma(j, d));
          else
            put(unit, "(a,i2,a,2f12.5)", head, d, " Pop:", pop(j, d), W.Domain_Sigma(j, d));
        }
      }
      put(unit, "(a)", " ");
    };
    if (listing) block(u.out, true);
    if (final) block(u.sum, false);
  }

  // 4. mode-driven positions (from a companion phase's displacive modes) and
  // occupancies (from the phase's occupancy modes)
  std::vector<korv::Vec3f> mode_xyz;
  std::vector<std::string> mode_label;
  std::vector<float> mode_occ;
  bool symmetry_modes = false;
  for (int e = 1; e <= job.Phases.size(); ++e)
    if (std::abs(job.Phases(e).Jbt) == 6) symmetry_modes = true;
  if (symmetry_modes) {
    if (const int c = companion_phase(job, iph); c != 0) {
      int coff = 0;
      // The atoms of successive phases lie one after another in job.Atoms, so the companion's
      // atoms start after those of the phases before it.
      for (int e = 1; e < c; ++e) coff += job.Phases(e).Nat;
      const auto& cp = job.Phases(c);
      for (int j = 1; j <= cp.Nat && coff + j <= job.Atoms.size(); ++j) {
        const auto& ca = job.Atoms(coff + j);
        korv::Vec3f x{{ca.Values(1), ca.Values(2), ca.Values(3)}};
        // Starts from the companion atom's own coordinates and adds each matching displacement.
        // With x = 0.25, amplitude 0.1, Coeff 0.5 and V = 1 the result is 0.30. The companion's
        // atom itself is not changed; the atom loop copies the result to this phase's atom of the
        // same label.
        for (const auto& m : cp.Modes.Vector_Modes) {
          if (!same_label(m.Atm.view(), ca.Label)) continue;
          const float A = amplitude_of(job, c, Base_Phase_Param_Count + m.Nm).value;
          for (int q = 1; q <= 3; ++q) x(q) += A * m.Coeff * m.V(q);
        }
        mode_xyz.push_back(x);
        mode_label.push_back(ca.Label);
      }
    }
    if (ph.Modes.Occupational_Amplitudes_Refined) {
      // Amplitudes follow the base phase parameters in three groups: displacive, magnetic,
      // occupational. With 4 displacive and 3 magnetic amplitudes, occupancy mode number 2 sits at
      // Base_Phase_Param_Count + 9. Changing this layout means changing the base of the magnetic
      // modes below as well.
      const int base = Base_Phase_Param_Count + ph.Modes.N_amplitudes + ph.Modes.N_magnetic_amplitudes;
      for (int i = 1; i <= nat && off + i <= job.Atoms.size(); ++i) {
        const auto& at = job.Atoms(off + i);
        float o = at.Values(5);
        for (const auto& m : ph.Modes.Scalar_Modes)
          if (same_label(m.Atm.view(), at.Label)) o += m.Occ_funct * amplitude_of(job, iph, base + m.No).value;
        // One entry per atom of the phase, magnetic or not, so it is read with i - 1 and not with
        // the running number of the magnetic atoms. When the list is empty the weight falls back
        // to slot 5.
        mode_occ.push_back(o);
      }
    }
  }

  // 3. headers by the kind of the phase
  enum Kind { Cone, Helix2, Spherical, Basis, Modes, Components } kind;
  const bool cone = aJ == 5;
  // The order of the tests decides: a conical phase stays one even when spherical is set, and Hel
  // 2 has to be tested before the general spherical case.
  if (cone) kind = Cone;
  else if (spherical == 1 && ph.Hel == 2) kind = Helix2;
  else if (spherical == 1) kind = Spherical;
  else if (ph.Isy == -2) kind = Basis;
  else if (J == -6 && ph.Modes.Magnetic_Amplitudes_Refined) kind = Modes;
  else kind = Components;
  // Last slot to be shifted. The conical and basis-function kinds go on to slot 15, the others
  // stop at the phase in slot 12.
  const int last = (kind == Cone || kind == Basis) ? 15 : 12;
  switch (kind) {
    case Cone:
      if (listing)
        put(u.out, "(/,3(a,/))", " =>   Magnetic Parameters of the Conical Structure:",
            " Atom       Moment      dmom     Sigmom   ConeAng  dConeAng  SigConeAng  MagPh    dMagPh   SigMagPh",
            "             PhiAx    dPhiAx   SigPhiAx   ThetaAx  dThetaAx  SigThetaAx   (First atom only)");
      if (final)
        put(u.sum, "(/,a,/,/,2(a,/))", " ==>  Magnetic Parameters of the Conical Structure:",
            " Atom        Moment   ConeAng     MagPh     PhiAx   ThetaAx",
            "              Sigma     Sigma     Sigma     Sigma     Sigma");
      break;
    case Helix2:
      if (listing) {
        put(u.out, "(/,/,a,/,a,/,a)", " => Magnetic moment parameters, shifts, and standard deviations",
            "  Atom     Mr       dMr       sMr        Mi       dMi       sMi       Chi      dChi      sChi",
            "          Phi      dPhi      sPhi      Theta     dThet    sTheta      Phas    dPhas     sPhas");
        if (final)
          put(u.sum, "(/,/,a,/,a,/,a)", " => Magnetic moment parameters and standard deviations",
              "   Atom       Mr        Mi       Chi       Phi     Theta      Phas",
              "             sMr       sMi      sChi      sPhi    sTheta     sPhas");
      }
      break;
    case Spherical:
      if (listing) {
        put(u.out, "(/,/,a,/,/,a)", " => Magnetic moment parameters, shifts, and standard deviations",
            " Atom         Mom     dMo     sMo      Ph      dPh     sPh     Tet      dTe     sTe   MPhas dMPhas sMPhas ");
        if (final)
          put(u.sum, "(/,a,/,/,a,/,a,/)", " ==> MAGNETIC MOMENT PARAMETERS:",
              "  Name        Mom     sMo     Phi     sPhi     Tet     sTet     MPhas   sMPhas",
              "          Mx      sMx      My      sMy      Mz      sMz");
      }
      break;
    case Basis:
      if (listing)
        put(u.out, "(/,5(a,/))", " =>   Coefficients of basis vectors, shifts, and standard deviations:",
            " Atom        C1       dC1       sC1       C2       dC2       sC2        C3       dC3       sC3",
            "             C4       dC4       sC4       C5       dC5       sC5        C6       dC6       sC6",
            "             C7       dC7       sC7       C8       dC8       sC8        C9       dC9       sC9",
            "          MPhas     dMPhas   sMPhas");
      if (final) {
        put(u.sum, "(/,/,a,/)", " ==>  COEFFICIENTS OF BASIS VECTORS: ");
        put(u.sum, "(a)", "  =>  Real(0)-Imaginary(1) indicators of basis functions coefficients");
        // the coefficient's number in one column (10 .. 12 as "*")
        const int nb = std::clamp(ph.N_Bas, 0, 12);
        std::vector<io::FmtArg> items;
        for (int k = 1; k <= nb; ++k) {
          items.emplace_back("  C");
          items.emplace_back(k);
          items.emplace_back(":");
          items.emplace_back(ph.Real_Imag_Ind(k));
          items.emplace_back("  ");
        }
        if (u.sum > 0 && io::unit_connected(u.sum)) io::write_formatted(u.sum, "(6x,9(a,i1,a,i1,a))", items);
        put(u.sum, "(a)", " ");
      }
      break;
    case Modes:
      if (listing)
        put(u.out, "(2(/,/,a))", " => Magnetic Moment Components and Standard Deviations",
            " Atom        Mx     sMx       My     sMy       Mz     sMz       M        sM");
      if (final)
        put(u.sum, "(/,a,/,/,a,/)", " => Magnetic Moment Components and Standard Deviations",
            " Atom        Mx     sMx       My     sMy       Mz     sMz       M        sM");
      break;
    case Components:
      if (listing)
        put(u.out, "(2(/,/,a))", " => Magnetic moment parameters, shifts, and standard deviations",
            " Atom        Mx     dMx    sMx     My     dMy    sMy     Mz     dMz    sMz      M         sM   MPhas dMPhas sMPhas");
      if (final)
        put(u.sum, "(/,a,/,/,a,/)", " ==> MAGNETIC MOMENT PARAMETERS:",
            "  Name     Mx   sMx    My    sMy    Mz    sMz       M    sM     MPhas   sMPhas");
      break;
  }

  // 6. the atom loop
  W.N_Magnetic_Atoms = 0;
  // Filled by the running number of the magnetic atoms, not by position: if atoms 1 and 3 are
  // magnetic they take entries 0 and 1. The conical, Hel 2 and basis-function branches leave the
  // loop early, so their entries keep these zeros.
  W.Moment.assign(static_cast<std::size_t>(std::max(nat, 0)), korv::Vec3f{});
  W.Moment_Sigma.assign(static_cast<std::size_t>(std::max(nat, 0)), korv::Vec3f{});
  W.Weight.assign(static_cast<std::size_t>(std::max(nat, 0)), 0.0f);
  // the moments of a phase with refined magnetic modes come from its
  // amplitudes whatever its header
  const bool mode_moments = J == -6 && ph.Modes.Magnetic_Amplitudes_Refined;
  if (mode_moments) {
    // 5. moments from the magnetic modes: the atom's slots 6..8 plus A c
    // (a vx, b vy, c vz) per entry; each entry of a refined amplitude adds
    // (c L v)^2 m^2 RJAC(n, n) to the variance of its components (m^2: the
    // amplitude's own e.s.d. is |m| sqrt(RJAC(n, n)))
    const int base = Base_Phase_Param_Count + ph.Modes.N_amplitudes;
    for (int i = 1; i <= nat && off + i <= job.Atoms.size(); ++i) {
      auto& at = job.Atoms(off + i);
      // The mode path takes only N_t 1 and 3, whereas the ordinary loop below takes any N_t except
      // 0 and 2.
      if (at.N_t != 1 && at.N_t != 3) continue;
      const int k = ++W.N_Magnetic_Atoms;
      korv::Vec3d M{{at.Values(6), at.Values(7), at.Values(8)}};
      korv::Mat3d V{};  // the component variances on its diagonal
      for (const auto& m : ph.Modes.Magnetic_Modes) {
        if (!same_label(m.Atm.view(), at.Label)) continue;
        const Amplitude A = amplitude_of(job, iph, base + m.Nm);
        korv::Vec3d d{};
        for (int q = 1; q <= 3; ++q) {
          // The mode vector is in fractions of the cell edges, so the edge length converts it to
          // moment units. With Coeff 0.1, an edge of 5 and V = 1, d is 0.5; an amplitude of 2 then
          // adds 1.0 to the component, and RJAC = 0.01 with multiplier 1 adds 0.0025 to the
          // variance, a sigma of 0.05.
          d(q) = static_cast<double>(m.Coeff) * W.Cell.cell_len(q) * m.V(q);
          M(q) += A.value * d(q);
        }
        // Comes after the moment has been summed: an amplitude that is not refined still
        // contributes to M but has no variance to add.
        if (A.number < 1 || A.number > Run_Arrays.Param.N_Refined || A.number > Run_Arrays.RJAC.extent(1) ||
            A.number > Run_Arrays.RJAC.extent(2))
          continue;
        for (int q = 1; q <= 3; ++q)
          V(q, q) += d(q) * d(q) * static_cast<double>(A.mult) * A.mult * Run_Arrays.RJAC(A.number, A.number);
      }
      const korv::Vec3f Mf{{static_cast<float>(M(1)), static_cast<float>(M(2)), static_cast<float>(M(3))}};
      korv::Vec3f sM{};
      for (int q = 1; q <= 3; ++q) sM(q) = static_cast<float>(std::sqrt(std::fabs(V(q, q))));
      float mod = 0.0f, smod = 0.0f;
      (void)Moment_Modulus(Mf, W.Cell, W.Cosines, V, mod, smod);
      const int s = k - 1;
      W.Moment[static_cast<std::size_t>(s)] = Mf;
      W.Moment_Sigma[static_cast<std::size_t>(s)] = sM;
      W.Weight[static_cast<std::size_t>(s)] =
          static_cast<int>(mode_occ.size()) >= i ? mode_occ[static_cast<std::size_t>(i - 1)] : at.Values(5);
      for (int unit : {listing ? u.out : -1, final ? u.sum : -1})
        put(unit, "(1x,a,2x,3(2f8.4,1x),2(f8.4,1x))", at.Label, Mf(1), sM(1), Mf(2), sM(2), Mf(3), sM(3), mod, smod);
    }
  }
  // Skipped altogether when the moments come from magnetic modes, so slots 6 to 8 of those atoms
  // are neither shifted nor rewritten in this function.
  for (int i = 1; !mode_moments && i <= nat && off + i <= job.Atoms.size(); ++i) {
    auto& at = job.Atoms(off + i);
    if (at.N_t == 0 || at.N_t == 2) continue;
    const int k = ++W.N_Magnetic_Atoms;
    // the position of the companion atom of the same label
    for (std::size_t c = 0; c < mode_label.size(); ++c) {
      if (!same_label(mode_label[c], at.Label)) continue;
      // Overwrites the atom's position in job with the one built from the companion; the first
      // matching label wins, and an atom without a match keeps its own.
      for (int q = 1; q <= 3; ++q) at.Values(q) = mode_xyz[c](q);
      break;
    }
    // imaginary lines
    bool imaginary = true;
    if (at.Vek != 0) {
      int vn = at.Vek;
      // A negative Vek refers to the opposite vector, stored half the list further on with sign
      // flag "Y", else one place after. With Nvk = 8, Vek = -2 gives 2 + 4 = 6; without the flag
      // it gives 3. Imaginary lines are dropped only if that vector lies within the array and is
      // flagged 1.
      if (vn < 0) vn = std::abs(vn) + (ph.Nvk_Sign_Flag == "Y" ? ph.Nvk / 2 : 1);
      if (vn >= ph.Magnetic_K_Flag.lbound() && vn <= ph.Magnetic_K_Flag.ubound() && ph.Magnetic_K_Flag(vn) == 1) imaginary = false;
    }
    auto& v = at.Values;
    // rule M on each slot
    for (int j = 6; j <= last; ++j) {
      const int n = at.Numbers(j);
      const float m = at.Codes(j);
      if (!Shift_Value(v(j), n, m, R_at, shift(j), sig(j), job)) continue;
      // The range rules come before Record_Parameter so that the recorded value is the folded or
      // floored one the atom keeps.
      Magnetic_Range_Rules(v, j, ph.Hel, spherical, J);
      Record_Parameter(n, m, v(j), sig(j), shift(j));
    }
    // shift and sig belong to the shared state and outlive the call. Without this, slots 13 to 15
    // could still hold values from an earlier phase that used them.
    for (int j = last + 1; j <= 15; ++j) shift(j) = sig(j) = 0.0f;
    auto t = [&](int j) { return std::array<float, 3>{v(j), shift(j), sig(j)}; };
    // the atom's lines: cone, Hel 2, basis functions (|Jbt| 1), then the
    // rest; chosen by the phase itself, not by the header above them
    if (aJ == 5) {
      if (listing) {
        // The axis angles in slots 9 and 10 belong to the structure as a whole and are printed
        // with the first atom only. The test is on i, the position in the phase, not on the count
        // of magnetic atoms.
        if (i == 1)
          put(u.out, "(1x,a,2x,9f10.6,/,9x,6f10.6)", at.Label, v(6), shift(6), sig(6), v(7), shift(7), sig(7), v(8),
              shift(8), sig(8), v(9), shift(9), sig(9), v(10), shift(10), sig(10));
        else
          put(u.out, "(1x,a,2x,9f10.6)", at.Label, v(6), shift(6), sig(6), v(7), shift(7), sig(7), v(8), shift(8),
              sig(8));
      }
      if (final) {
        if (i == 1)
          put(u.sum, "(1x,a,2x,5(1x,f9.4),/,9x,5(1x,f9.4))", at.Label, v(6), v(7), v(8), v(9), v(10), sig(6), sig(7),
              sig(8), sig(9), sig(10));
        else
          put(u.sum, "(1x,a,2x,3(1x,f9.4),/,9x,3(1x,f9.4))", at.Label, v(6), v(7), v(8), sig(6), sig(7), sig(8));
      }
      continue;
    }
    if (ph.Hel == 2) {
      if (listing)
        put(u.out, "(1x,a,9f10.6,/,9x,9f10.6)", at.Label, v(6), shift(6), sig(6), v(7), shift(7), sig(7), v(8),
            shift(8), sig(8), v(9), shift(9), sig(9), v(10), shift(10), sig(10), v(12), shift(12), sig(12));
      if (final)
        put(u.sum, "(1x,a,6(1x,f9.4),/,9x,6(1x,f9.4))", at.Label, v(6), v(7), v(8), v(9), v(10), v(12), sig(6), sig(7),
            sig(8), sig(9), sig(10), sig(12));
      continue;
    }
    if (aJ == 1 && ph.Isy == -2) {
      // Slots of the coefficients C1 to C9, followed by the phase. Slot 12 holds the phase, so C7
      // to C9 continue at 13 to 15. The ten triples make 30 numbers, which matches the 9 + 9 + 9 +
      // 3 fields of the listing format.
      const int cs[10] = {6, 7, 8, 9, 10, 11, 13, 14, 15, 12};
      if (listing) {
        std::vector<io::FmtArg> items{io::FmtArg(at.Label)};
        for (int c : cs)
          for (float x : t(c)) items.emplace_back(x);
        if (u.out > 0 && io::unit_connected(u.out))
          io::write_formatted(u.out, "(3x,a,9f10.6,/,9x,9f10.6,/,9x,9f10.6,/,9x,3f10.6)", items);
      }
      if (final) {
        std::vector<io::FmtArg> items{io::FmtArg(at.Label)};
        for (int c = 0; c < 9; ++c) {
          items.emplace_back("C");
          items.emplace_back(c + 1);
          items.emplace_back("=");
          items.emplace_back(v(cs[c]));
          items.emplace_back("(");
          // The sigma in units of the last digit of the f9.4 value before it: 0.0123 is written as
          // 123.
          items.emplace_back(static_cast<int>(std::lround(10000.0f * sig(cs[c]))));
          items.emplace_back(")");
        }
        items.emplace_back("Phase/2pi=");
        items.emplace_back(v(12));
        items.emplace_back("(");
        items.emplace_back(static_cast<int>(std::lround(10000.0f * sig(12))));
        items.emplace_back(")");
        if (u.sum > 0 && io::unit_connected(u.sum))
          io::write_formatted(u.sum,
                              "(3x,a,3(1x,a,i1,a,f9.4,a,i4,a),/,9x,3(1x,a,i1,a,f9.4,a,i4,a),/,"
                              "9x,3(1x,a,i1,a,f9.4,a,i4,a),/,10x,a,f9.4,a,i4,a)",
                              items);
      }
      continue;
    }
    // the other kinds: helix condition first
    if (ph.Hel == 1 && std::abs(ph.Isy) != 2 && !Helix_Condition(v, at.Numbers, J, W.Cosines)) {
      const std::string text = std::string(" Helix condition without a value for atom ") + std::string(korv::trimmed(at.Label)) +
                               ": imaginary moment kept";
      W.Warnings.push_back(text);
      Show_Message(text);
    }
    const int s = k - 1;
    if (spherical == 1) {
      if (listing)
        put(u.out, "(1x,a,2x,3(3f8.3,1x),3f7.4)", at.Label, v(6), shift(6), sig(6), v(7), shift(7), sig(7), v(8),
            shift(8), sig(8), v(12), shift(12), sig(12));
      korv::Vec3f comp{}, csig{};
      // The covariance starts at slot 6, so its rows are M, phi and theta as the function expects;
      // the imaginary part below does the same from slot 9.
      Spherical_Moment_Components(korv::Vec3f{{v(6), v(7), v(8)}}, W.Cell, slot_covariance(at, 6), comp, csig);
      if (final) {
        put(u.sum, "(1x,a,1x,3(f8.3,\"(\",f6.3,\")\",1x),2x,f7.4,\"(\",i4,\")\")", at.Label, v(6), sig(6), v(7), sig(7),
            v(8), sig(8), v(12), static_cast<int>(10000.0f * sig(12)));
        if (rpa) {
          put(u.rpa, "(a,a,4f10.5)", "SPHR ", at.Label, v(6), v(7), v(8), v(12));
          put(u.rpa, "(a,4f10.5)", "SIGM     ", sig(6), sig(7), sig(8), sig(12));
        }
        put(u.sum, "(1x,a,1x,3(f8.3,\"(\",f6.3,\")\",1x))", "    ", comp(1), csig(1), comp(2), csig(2), comp(3),
            csig(3));
        // Stored before the imaginary part is worked out, because comp and csig are used again for
        // it. For spherical phases this happens only in the final call, which is also the only one
        // that computes the magnetization.
        W.Moment[static_cast<std::size_t>(s)] = comp;
        W.Moment_Sigma[static_cast<std::size_t>(s)] = csig;
        W.Weight[static_cast<std::size_t>(s)] =
            static_cast<int>(mode_occ.size()) >= i ? mode_occ[static_cast<std::size_t>(i - 1)] : v(5);
      }
      if (imaginary && complex_moments) {
        if (listing)
          put(u.out, "(9x,3(3f8.3,1x),a)", v(9), shift(9), sig(9), v(10), shift(10), sig(10), v(11), shift(11),
              sig(11), "-> Imaginary components");
        if (final) {
          put(u.sum, "(8x,3(f8.3,\"(\",f6.3,\")\",1x),a)", v(9), sig(9), v(10), sig(10), v(11), sig(11),
              "-> Imag. components");
          if (rpa) {
            put(u.rpa, "(a,a,3f10.5)", "SPHI ", at.Label, v(9), v(10), v(11));
            put(u.rpa, "(a,3f10.5)", "SIGM     ", sig(9), sig(10), sig(11));
          }
          Spherical_Moment_Components(korv::Vec3f{{v(9), v(10), v(11)}}, W.Cell, slot_covariance(at, 9), comp, csig);
          put(u.sum, "(6x,3(f8.3,\"(\",f6.3,\")\",1x),a,/)", comp(1), csig(1), comp(2), csig(2), comp(3), csig(3),
              "-> Imag. components");
        }
      }
      continue;
    }
    // moments in crystal-axis components
    float M = 0.0f, sM = 0.0f;
    // The message means the variance came out negative. M is still valid and sM rests on the
    // absolute value, so the atom is printed all the same.
    if (!Moment_Modulus(korv::Vec3f{{v(6), v(7), v(8)}}, W.Cell, W.Cosines, slot_covariance(at, 6), M, sM))
      Show_Message(" Something is going wrong in magnetic moment!");
    // Sigmas above 0.9 become 0.9999, so that in units of 0.0001 the number fits the four-digit
    // field i4.
    if (std::fabs(sM) > 0.9f) sM = 0.9999f;
    if (final) {
      // sigmas in units of the last digit, in float as before (a NaN sigma as 0)
      auto digits = [](double x) { return korv::Clamped_Int(x, -99999999, 99999999, 0); };
      // The scale follows the decimals of the value: factor 1000 with f7.3, so a sigma of 0.012
      // shows as (12), and factor 10000 with f7.4 for the modulus and the phase.
      put(u.sum, "(1x,a,1x,3(f7.3,\"(\",i3,\")\",1x),2x,2(f7.4,\"(\",i4,\")\",3x))", at.Label, v(6),
          digits(1000.0f * sig(6)), v(7), digits(1000.0f * sig(7)), v(8), digits(1000.0f * sig(8)), M,
          digits(10000.0f * sM), v(12), digits(10000.0f * sig(12)));
      if (rpa) {
        put(u.rpa, "(a,a,5f10.5)", "MOMR ", at.Label, v(6), v(7), v(8), M, v(12));
        put(u.rpa, "(a,5f10.5)", "SIGM     ", sig(6), sig(7), sig(8), sM, sig(12));
      }
    }
    if (listing)
      put(u.out, "(1x,a,2x,3(3f7.3,1x),2(f8.4,1x),3f7.4)", at.Label, v(6), shift(6), sig(6), v(7), shift(7), sig(7),
          v(8), shift(8), sig(8), M, sM, v(12), shift(12), sig(12));
    // Here the slots are already the components along the axes, so they are stored as they stand,
    // with listing and final playing no part.
    W.Moment[static_cast<std::size_t>(s)] = korv::Vec3f{{v(6), v(7), v(8)}};
    W.Moment_Sigma[static_cast<std::size_t>(s)] = korv::Vec3f{{sig(6), sig(7), sig(8)}};
    W.Weight[static_cast<std::size_t>(s)] =
        static_cast<int>(mode_occ.size()) >= i ? mode_occ[static_cast<std::size_t>(i - 1)] : v(5);
    if (imaginary && complex_moments) {
      float I = 0.0f, sI = 0.0f;
      (void)Moment_Modulus(korv::Vec3f{{v(9), v(10), v(11)}}, W.Cell, W.Cosines, slot_covariance(at, 9), I, sI);
      // For a vanishing imaginary moment the sigma is a quotient by almost zero and means nothing,
      // so both are printed as 0.
      if (I < 1.0e-12f) I = sI = 0.0f;
      if (final) {
        put(u.sum, "(6x,3(f7.3,\"(\",i3,\")\",1x),2x,f7.4,\"(\",i4,\")\",a)", v(9), static_cast<int>(1000.0f * sig(9)),
            v(10), static_cast<int>(1000.0f * sig(10)), v(11), static_cast<int>(1000.0f * sig(11)), I,
            static_cast<int>(10000.0f * sI), "-> Imag. components");
        if (rpa) {
          put(u.rpa, "(a,a,4f10.5)", "MOMI ", at.Label, v(9), v(10), v(11), I);
          put(u.rpa, "(a,4f10.5)", "SIGM     ", sig(9), sig(10), sig(11), sI);
        }
      }
      if (listing)
        put(u.out, "(9x,3(3f7.3,1x),2(f8.4,1x),3f7.4,a)", v(9), shift(9), sig(9), v(10), shift(10), sig(10), v(11),
            shift(11), sig(11), I, sI, v(12), shift(12), sig(12), "-> Imaginary components");
    }
  }

  if (final && iph >= 1) {
    const auto n = static_cast<std::size_t>(std::min(W.N_Magnetic_Atoms, static_cast<int>(W.Moment.size())));
    // The tables grow to reach iph and are not shortened, so entries of other phases survive. A
    // phase not yet processed in a final call has an empty entry.
    if (W.Phase_Moment.size() < static_cast<std::size_t>(iph)) {
      W.Phase_Moment.resize(static_cast<std::size_t>(iph));
      W.Phase_Moment_Sigma.resize(static_cast<std::size_t>(iph));
    }
    // Copies only the n entries in use, dropping the unused tail that was sized for nonmagnetic
    // atoms.
    W.Phase_Moment[static_cast<std::size_t>(iph - 1)].assign(W.Moment.begin(), W.Moment.begin() + n);
    W.Phase_Moment_Sigma[static_cast<std::size_t>(iph - 1)].assign(W.Moment_Sigma.begin(), W.Moment_Sigma.begin() + n);
  }

  // 7. moment restraints of the phase
  if (ph.Mom != 0) {
    const auto& S = Shift_Results;
    // Row 3 holds the statistics used for the moment restraints. If the table does not reach that
    // row or this phase, default statistics are printed instead of reading out of range.
    const auto st = 3 <= Restraint_Stats.extent(1) && iph <= Restraint_Stats.extent(2) ? Restraint_Stats(3, iph)
                                                                                     : Restraint_Statistics{};
    // Chi2 times the weighted sum, which is rebuilt as N times S. With N = 4, S = 0.5 and a cycle
    // Chi2 of 2, SM is 4; against S2 = 200 the ratio is 0.02. A zero S2 prints the ratio as 0.
    const float SM = static_cast<float>(st.N) * (st.S * S.Chi2_Cycle), S2 = S.Chi2_Sum;
    auto block = [&](int unit) {
      put(unit, "(/,a,/,a,i2,a,g12.3,4x,a,f12.5,/,a,g12.3,/,a,g12.3)", " => Restraints(mag):",
          "         Sum{W(Mobs-Mcal)**2}/", st.N, " =", st.S, " SM/S2 =", S2 != 0.0f ? SM / S2 : 0.0f,
          "    SM=Chi2*Sum{W(Mobs-Mcal)**2} =", SM, "    S2=     Sum{w(yobs-ycal)**2} =", S2);
      put(unit, "(a,i2,a,f10.4)", "   Rms=Sqrt{Sum[Mobs-Mcal]**2/", st.N, "}=", st.RMS);
    };
    if (listing) block(u.out);
    if (final) block(u.sum);
  }

  // 8. magnetization per unit cell
  if (final && ph.Magnetic_Group) {
    korv::Magnetic_Space_Group_Type listed;
    // The phase's own group has priority; the listed one is looked up only if the own group has no
    // operators, and used only if the lookup succeeds. G may refer to listed, which therefore has
    // to stay in scope as long as G is used.
    const bool use_listed = ph.Pcr.Magnetic_Group.Group.multiplicity < 1 && Listed_Magnetic_Group(ph, listed);
    const auto& G = use_listed ? listed : ph.Pcr.Magnetic_Group.Group;
    std::vector<korv::Mat3i> rot;
    // The loop is limited by the array size as well as by the stated multiplicity. With no
    // operators rot stays empty, Magnetization_Per_Cell returns false and the message below is
    // shown.
    for (int s = 1; s <= std::min(G.multiplicity, G.mag_ops.size()); ++s) rot.push_back(G.mag_ops(s).rotation);
    Cell_Magnetization cm;
    if (Magnetization_Per_Cell(rot, W, cm)) {
      // Goes to both units in a final call, whatever listing says.
      for (int unit : {u.out, u.sum}) {
        put(unit, "(/,a)",
            "                                            Ma  (sMa)        Mb  (sMb)        Mc  (sMc)");
        put(unit, "(a,3(f8.3,\"(\",f6.3,\")\",1x))", " => Vector Magnetization per unit cell:", cm.M(1), cm.Sigma(1),
            cm.M(2), cm.Sigma(2), cm.M(3), cm.Sigma(3));
        put(unit, "(a,f8.3,a,f6.3,a)", " => Module of Magnetization per unit cell:", cm.Modulus, "(", cm.Modulus_Sigma,
            ")");
      }
    } else {
      Show_Message(" Magnetization per unit cell undefined: the phase has no magnetic operators");
    }
  }
}

}  // namespace refine
