// thermopt_general_cost: the total cost of a configuration, the weighted sum
// of the active cost terms, handed to the annealing engines.
//
// Between two calls Opt_Atoms, the calculated structure factors, the
// restraint values and the neighbour table describe the vector of the last
// call, which the values of the refinable-parameter table keep.  A call that
// changes the parameters of a few atoms only (one move, or a rejected move
// put back together with the next one) updates what depends on those atoms;
// anything else is evaluated in full.  Both paths give the same total.
#pragma once

#include "korv_arrays.h"

namespace thermopt {

// The first atom carrying a changed parameter in the last call (0 after a
// full evaluation of an unchanged vector).
extern int Moved_Atom;

// The scale between observed and calculated values of each structure-factor
// term (0, 1, 7, 10, 11) after the last call; 1 at start.
extern korv::Array1<float> Cost_Scale;

// Most atoms an update path may move; more go through the full path.
inline constexpr int general_cost_max_moved_atoms = 4;

// values(1..Num_Refinable): the configuration; cost: the weighted sum of
// the active terms, each term's value in Cost_Value.
void General_Cost(const korv::Array1<float>& values, float& cost);

// The next call evaluates in full and rebuilds the table of atoms carried by
// each parameter (call after changing the parameters or the atom list).
void Reset_General_Cost();

// Counts of the paths taken since the last reset (for checks).
extern int General_Cost_Full_Count;
extern int General_Cost_Update_Count;

}  // namespace thermopt
