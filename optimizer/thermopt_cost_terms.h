// thermopt_cost_terms: the agreement terms between the observations and the
// present |Fc| of Obs_Reflections (the caller brings |Fc| up to date).
#pragma once

namespace thermopt {

// 100 sum |Fobs - k Fc^2| / Obs_Sum, k = Obs_Sum / sum Fc^2 (1 when that sum
// is below 1e-7), k kept in Obs_Scale.
void F2_Cost(float& value);
// The same with |Fc|.
void F_Cost(float& value);
// The same over the groups of Obs_Groups, Gcalc the sum of the members' |Fc|.
void Group_Cost(float& value);

// Integrated profile: ycalc of every point = sum of weight k Fc^2 of its
// reflections, k rescaled so that sum ycalc = sum_yobs; unweighted
// 100 sum |yobs - ycalc| / sum_yobs, weighted (Profile_Weight_Given) the
// chi-square over npoints - Num_Refinable (at least 1).  With every |Fc|
// zero the scale stays and ycalc is 0.
void Profile_Cost(float& value);

}  // namespace thermopt

namespace thermopt {

// Restraint chi-squares, sum ((observed - calculated) / sigma)^2, on
// Opt_Atoms in Opt_Cell and Opt_SpaceGroup: the further atoms of a restraint
// are placed by their symmetry codes.  The _Moved forms recompute only the
// restraints that hold atom `moved` and use the stored values of the others.
// Torsion differences are reduced to [-180, 180]: 179 against -179 is 2.
void Distance_Restraints_Cost(float& value);
void Distance_Restraints_Cost_Moved(int moved, float& value);
void Angle_Restraints_Cost(float& value);
void Angle_Restraints_Cost_Moved(int moved, float& value);
void Torsion_Restraints_Cost(float& value);
void Torsion_Restraints_Cost_Moved(int moved, float& value);

// Coordination: Cost_Coord_Factor sum |expected - computed| over the species
// atoms that expect at least 0.001 neighbours (computed: the value the
// bond-valence cost left).
void Coordination_Cost(float& value);

// Anti-bump repulsion: sum over the neighbour table rows of the species atoms
// and over the relations whose two species hold both atoms' symbols of
// (dmin/d)^power, each pair met from both sides.  A distance below 0.01 A
// counts as 0.01 A, and the sum is kept finite.
void Anti_Bump_Cost(float& value);

}  // namespace thermopt
