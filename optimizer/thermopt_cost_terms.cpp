/*
 * Computes the unweighted values of the diffraction, restraint, coordination and anti-bump costs
 * from the shared optimizer state. The four diffraction costs first put the calculated side on the
 * scale of the observed one and leave that scale in Obs_Scale, which Profile_Cost also takes as
 * its starting point. The restraint costs keep each calculated value in its restraint, so the
 * _Moved forms can renew only those that hold the moved atom; a full call must come first.
 * Coordination_Cost and Anti_Bump_Cost calculate no geometry: the computed coordinations and the
 * neighbour table must be up to date before they are called.
 */
#include "thermopt_cost_terms.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "korv_crystallographic_symmetry.h"
#include "korv_geometry.h"
#include "korv_refinement_codes.h"
#include "thermopt_cost_setup.h"
#include "thermopt_observations.h"
#include "thermopt_state.h"

namespace thermopt {

namespace {
// Makes the scaled calculated sum equal Obs_Sum: 200 observed against 50 calculated gives 4. A sum
// near zero gives 1 instead of a huge or infinite scale.
float scale_for(double s) { return s > 1.0e-7 ? static_cast<float>(Obs_Sum / s) : 1.0f; }
}  // namespace

void F2_Cost(float& value) {
  double s = 0.0;
  for (int i = 1; i <= Obs_Reflections.nref; ++i) s += Obs_Reflections.Ref(i).fc * Obs_Reflections.Ref(i).fc;
  const float k = scale_for(s);
  Obs_Scale = k;
  double sum = 0.0;
  for (int i = 1; i <= Obs_Reflections.nref; ++i) {
    const float fc = Obs_Reflections.Ref(i).fc;
    // The observed value is set against k fc * fc here but against k |fc| in F_Cost, so the loaded
    // observations must suit the active term. The result is a percentage of Obs_Sum, which must
    // not be 0.
    sum += std::fabs(Obs_Reflections.Ref(i).fo - k * fc * fc);
  }
  value = static_cast<float>(100.0 * sum / Obs_Sum);
}

void F_Cost(float& value) {
  double s = 0.0;
  for (int i = 1; i <= Obs_Reflections.nref; ++i) s += std::fabs(Obs_Reflections.Ref(i).fc);
  const float k = scale_for(s);
  Obs_Scale = k;
  double sum = 0.0;
  for (int i = 1; i <= Obs_Reflections.nref; ++i)
    sum += std::fabs(Obs_Reflections.Ref(i).fo - k * std::fabs(Obs_Reflections.Ref(i).fc));
  value = static_cast<float>(100.0 * sum / Obs_Sum);
}

void Group_Cost(float& value) {
  double s = 0.0;
  for (int i = 1; i <= Obs_Reflections.nref; ++i) s += std::fabs(Obs_Reflections.Ref(i).fc);
  const float k = scale_for(s);
  Obs_Scale = k;
  double sum = 0.0;
  for (int g = 1; g <= Obs_Groups.nobs; ++g) {
    const Observation_Group_Type& o = Obs_Groups.group(g);
    float gcalc = 0.0f;
    // A group's calculated value is the sum over its member reflections, while the scale above
    // comes from the whole reflection list and not from the groups.
    for (int m = 1; m <= o.nref; ++m) gcalc += std::fabs(Obs_Reflections.Ref(o.p(m)).fc);
    sum += std::fabs(o.Gobs - k * gcalc);
  }
  value = static_cast<float>(100.0 * sum / Obs_Sum);
}

void Profile_Cost(float& value) {
  Observed_Profile_Type& pr = Obs_Profile;
  // Steps 1-2: the new scale from the old one.
  const float k0 = Obs_Scale;
  double y = 0.0;
  for (int i = 1; i <= pr.npoints; ++i) {
    const Profile_Point_Type& p = pr.point(i);
    for (int m = 1; m <= p.nref; ++m) {
      const float fc = Obs_Reflections.Ref(p.first + m - 1).fc;
      y += p.weight(m) * k0 * fc * fc;
    }
  }
  // Corrects the old scale by the ratio of the totals: k0 = 2, y = 50 and an observed sum of 100
  // give k = 4. Obs_Scale must be above 0 on entry, since from 0 the total y is 0 and the scale
  // never leaves 0.
  const float k = y > 0.0 ? static_cast<float>(pr.sum_yobs / y) * k0 : k0;
  Obs_Scale = k;
  // Step 3.
  for (int i = 1; i <= pr.npoints; ++i) {
    Profile_Point_Type& p = pr.point(i);
    double yc = 0.0;
    if (y > 0.0) {
      for (int m = 1; m <= p.nref; ++m) {
        const float fc = Obs_Reflections.Ref(p.first + m - 1).fc;
        yc += p.weight(m) * k * fc * fc;
      }
    }
    p.ycalc = static_cast<float>(yc);
  }
  // Steps 4-5.
  double sum = 0.0;
  if (!Profile_Weight_Given) {
    for (int i = 1; i <= pr.npoints; ++i) sum += std::fabs(pr.point(i).yobs - pr.point(i).ycalc);
    value = static_cast<float>(100.0 * sum / pr.sum_yobs);
    return;
  }
  for (int i = 1; i <= pr.npoints; ++i) {
    const Profile_Point_Type& p = pr.point(i);
    float v = p.variance;
    if (Profile_Weight_Mode == 1) {
      v = pr.mean_variance;
    } else if (Profile_Weight_Mode == 2) {
      // The mean leans on the calculated intensity by two to one. For yobs 90 and ycalc 105, m is
      // 100 and v is 400 plus the point's own variance. Modes other than 1 and 2 use that variance
      // alone.
      const float m = (p.yobs + 2.0f * p.ycalc) / 3.0f;
      v = 0.04f * m * m + p.variance;
    }
    const float d = p.yobs - p.ycalc;
    sum += d * d / v;
  }
  // Degrees of freedom; a job with no more points than parameters never
  // gives a negative cost.
  const int dof = std::max(pr.npoints - korv::Num_Refinable, 1);
  value = static_cast<float>(sum / dof);
}

using namespace korv;

namespace {

// Fractional position of atom `atom` under a symmetry code (blank: itself).
Vec3f placed(int atom, const std::string& code) {
  const Vec3f& x = Opt_Atoms.atom(atom).x;
  if (len_trim(code) == 0) return x;
  int n = 1;
  Vec3f t{};
  read_symtrans_code(code, n, t);
  // An operator number outside the group's list falls back to operator 1, so SymOp is not indexed
  // out of range; the translation is still added.
  if (n < 1 || n > Opt_SpaceGroup.SymOp.size()) n = 1;
  Vec3f y = applyso(Opt_SpaceGroup.SymOp(n), x);
  for (int j = 1; j <= 3; ++j) y(j) += t(j);
  return y;
}

Vec3f cartesian(const Vec3f& x) {
  const Mat3f& m = Opt_Cell.Cr_Orth_cel;
  Vec3f c{};
  for (int i = 1; i <= 3; ++i) c(i) = m(i, 1) * x(1) + m(i, 2) * x(2) + m(i, 3) * x(3);
  return c;
}

// N is the number of atoms in the restraint and cannot be deduced, so callers name both arguments.
template <class R, std::size_t N>
bool holds(const R& r, int moved) {
  for (std::size_t j = 1; j <= N; ++j)
    if (r.atom_index(static_cast<int>(j)) == moved) return true;
  return false;
}

float chi(float observed, float calculated, float sigma) {
  const float d = (observed - calculated) / sigma;
  return d * d;
}

// Only the geometry is limited to the moved atom. The sum runs over all restraints with stored
// values for the rest, so the result is the complete cost and not a difference. The angle and
// torsion versions work alike.
void distance_cost(int moved, float& value) {
  value = 0.0f;
  for (int i = 1; i <= Distance_Restraint_Count; ++i) {
    Distance_Restraint_Type& r = Distance_Restraint_List(i);
    if (moved == 0 || holds<Distance_Restraint_Type, 2>(r, moved))
      r.calculated = Distance_Fractional(placed(r.atom_index(1), ""), placed(r.atom_index(2), r.symmetry_code(1)),
                                         Opt_Cell);
    value += chi(r.observed, r.calculated, r.sigma);
  }
}

void angle_cost(int moved, float& value) {
  value = 0.0f;
  for (int i = 1; i <= Angle_Restraint_Count; ++i) {
    Angle_Restraint_Type& r = Angle_Restraint_List(i);
    if (moved == 0 || holds<Angle_Restraint_Type, 3>(r, moved)) {
      const Vec3f p1 = placed(r.atom_index(1), "");
      const Vec3f p2 = placed(r.atom_index(2), r.symmetry_code(1));
      const Vec3f p3 = placed(r.atom_index(3), r.symmetry_code(2));
      Vec3f u{}, w{};
      for (int j = 1; j <= 3; ++j) {
        // Both vectors start at atom 2, which makes it the vertex. Atom 1 is always taken without
        // a symmetry code, so code j belongs to atom j + 1.
        u(j) = p1(j) - p2(j);
        w(j) = p3(j) - p2(j);
      }
      r.calculated = Angle_Between_Vectors(u, w, &Opt_Cell.GD);
    }
    value += chi(r.observed, r.calculated, r.sigma);
  }
}

void torsion_cost(int moved, float& value) {
  value = 0.0f;
  for (int i = 1; i <= Torsion_Restraint_Count; ++i) {
    Torsion_Restraint_Type& r = Torsion_Restraint_List(i);
    if (moved == 0 || holds<Torsion_Restraint_Type, 4>(r, moved)) {
      r.calculated = Calc_Torsion_Angle(cartesian(placed(r.atom_index(1), "")),
                                        cartesian(placed(r.atom_index(2), r.symmetry_code(1))),
                                        cartesian(placed(r.atom_index(3), r.symmetry_code(2))),
                                        cartesian(placed(r.atom_index(4), r.symmetry_code(3))));
    }
    float d = r.observed - r.calculated;
    // Observed 179 and calculated -179 differ by 358, which becomes -2; without this step two
    // nearly equal torsions would cost as much as opposite ones or more.
    d -= 360.0f * std::round(d / 360.0f);  // the same torsion modulo 360
    value += (d / r.sigma) * (d / r.sigma);
  }
}

}  // namespace

// Atom numbers start at 1, which leaves 0 free to mean that every restraint is recalculated.
void Distance_Restraints_Cost(float& value) { distance_cost(0, value); }
void Distance_Restraints_Cost_Moved(int moved, float& value) { distance_cost(moved, value); }
void Angle_Restraints_Cost(float& value) { angle_cost(0, value); }
void Angle_Restraints_Cost_Moved(int moved, float& value) { angle_cost(moved, value); }
void Torsion_Restraints_Cost(float& value) { torsion_cost(0, value); }
void Torsion_Restraints_Cost_Moved(int moved, float& value) { torsion_cost(moved, value); }

void Coordination_Cost(float& value) {
  double sum = 0.0;
  for (int k = 1; k <= Opt_Species.natoms; ++k) {
    const Atom_Type& a = Opt_Species.atom(k);
    const float e = a.free_val(expected_coordination_slot);
    if (e < 0.001f) continue;
    sum += std::fabs(e - a.free_val(computed_coordination_slot));
  }
  // With a factor of 12.5, an atom expecting 4 and computed at 3.5 adds 6.25. The factor dates
  // from the opti line and does not follow later changes of the expected values.
  value = static_cast<float>(Cost_Coord_Factor * sum);
}

void Anti_Bump_Cost(float& value) {
  const Coordination_Table_Type& t = Coordination_Table;
  double sum = 0.0;
  const int na = std::min({Opt_Species.natoms, t.natoms, Opt_Atoms.natoms});
  for (int j = 1; j <= na; ++j) {
    const std::string& sj = Opt_Atoms.atom(j).chem_symbol;
    for (int k = 1; k <= t.coord_number(j); ++k) {
      const std::string& sk = Opt_Atoms.atom(t.neighbour_index(k, j)).chem_symbol;
      // The floor keeps coinciding atoms from causing a division by zero.
      const double d = std::max(static_cast<double>(t.distance(k, j)), 0.01);
      for (int r = 1; r <= Anti_Bump_Count; ++r) {
        const std::string& s1 = Anti_Bump_Species1(r);
        const std::string& s2 = Anti_Bump_Species2(r);
        // Each atom has to match either species, so an Si/O relation also counts O-O and Si-Si
        // pairs. There is no cut-off at dmin: 1.6 against a distance of 2.0 with power 12 still
        // adds about 0.069.
        if ((sj == s1 || sj == s2) && (sk == s1 || sk == s2)) sum += std::pow(Anti_Bump_Dmin(r) / d, Anti_Bump_Power(r));
      }
    }
  }
  // At the distance floor, 1.6 / 0.01 to the power 20 is about 1e44, beyond a float; the cap keeps
  // the cost finite.
  value = static_cast<float>(std::min(sum, static_cast<double>(std::numeric_limits<float>::max())));
}

}  // namespace thermopt
