// The global searches of a run (|Cry| 3 simulated annealing, 2 Monte Carlo)
// on the run's state after the set-up: each searched phase's integrated
// observations (the top slots of the pattern's reflection arrays) and
// species are copied into the search's own record, the search parameters
// come from the limits lines, the search runs, and its solutions are
// written as solution files.  The steps the annealing ends with go back into
// the limits lines.
#pragma once

#include <functional>
#include <vector>

#include "refine_simulated_annealing.h"

namespace refine {

// The observations, species, symmetry and cost options of phase ph in
// pattern p, and its block and atom offset; with Ipr -1 or -2 the
// observations are the clusters of the .spr points.  False, with
// data.message, when the phase has no observation, a reflection names a
// propagation vector the phase has not, a .spr point does not fit the
// phase's reflections, or its term table would pass MaxPOINT.
bool Search_Data_From_Run(int p, int ph, Anneal_Data& data, Anneal_Phase_Input& in);

// The observations of a pattern with Ipr -1 or -2 are the points of its
// .spr file (Job.Spr): one cluster per point, its reflections NRef1 ..
// NRef2 at the slots MaxREFLX - NRef + 1, which must lie in the phase's
// block of n slots from first on; weight i of the point belongs to
// reflection NRef1 + i - 1.  False, with data.message, on a point whose
// reflections or contributions lie outside, or points without observed
// intensity.
bool Search_Clusters_From_Spr(const Spr_Profile_Type& spr, int first, int n, Anneal_Data& data);

// The search parameters of the limits lines (ILI, VLIM1, VLIM2, the step
// DVX of the line, JPOUT, the negative-step flag), in the run's units.
std::vector<Search_Parameter> Search_Parameters_From_Run();
// The annealing settings of the job; Seed_Random 0 takes a seed from the
// clock.
Anneal_Settings Anneal_Settings_From_Run(int p);

// The poll of the annealing after every temperature of a pattern with Ls2
// 4, once the plot points of the current configuration are in the phase's
// data (x: sin(theta)/lambda or the cluster, observed and calculated
// intensity); a program sets it (the windowed one: its plot at most every
// 0.2 s), the console program leaves it empty.
extern std::function<void(int NT, const Anneal_Data& data)> Search_Step_Poll;

// The stages of the run driver.  A failure stops the run with its message.
void Refinement_Simulated_Annealing(int mode, int nre);
void Refinement_Monte_Carlo(int mode);

}  // namespace refine
