// The least-squares cycles of a refinement run on the powder profile engine:
// every cycle recomputes the backgrounds, computes each powder pattern in use
// reflection by reflection and point by point (adding every point to the
// normal equations), keeps the agreement sums of the pattern, and lets the
// results step move and list the refined values.
#pragma once

#include <string>

#include <functional>
#include <vector>

#include "refine_lsq_cycles.h"

namespace refine {

// The state of the last cycles of the run (for the driver and the tests).
extern LSQ_State Refinement_LSQ_State;
extern LSQ_End Refinement_LSQ_End;
// The cycle of the last results listing (the converged cycle after
// convergence; Current_Cycle is then NCY).
extern int Refinement_Last_Cycle;

// The crystal kernel's operators of every phase (and the magnetic kernel's
// of every magnetic phase with magnetic matrices; a phase whose matrices
// cannot be set up is named in a warning).
void Prepare_Kernel_Phases();
// Before the first cycle: Prepare_Kernel_Phases, the first intensities of
// the blocks marked by Want_First_Intensities, the background flags
// (refinable when a background slot has a parameter) and the weights of
// the patterns in the normal equations, the work columns of the agreement
// sums.
void Prepare_Refinement_Cycles();

// Pattern p and phase ph (profile matching with a constant scale in a phase
// of atoms) start from the |F|^2 of the atoms (FF, which the profile
// multiplies by the scale, as the Rietveld profile takes |F|^2): the
// reflections' set-up marks the block, since the scattering factors and
// kernel tables do not exist yet when it generates the reflections, and
// Prepare_Refinement_Cycles sets the intensities and clears the marks.
void Want_First_Intensities(int p, int ph);

// One pass over the powder patterns in use: backgrounds, reflections,
// contributing ranges (when order is set), points.  With normal_equations
// the points are added into RJAC and VX.  sums receives one entry per
// pattern (S, the points with reflections, W_PAT); the agreement indices of
// each pattern are accumulated for the results step (cycle, status as the
// results step gets them) unless statistics is clear.
void Compute_Powder_Patterns(int cycle, int status, bool order, bool normal_equations,
                             std::vector<Pattern_Chi2_Sum>& sums, bool statistics = true);

// A phase with free intensities (|Jbt| 2) in the job.
bool Free_Intensity_Phases();
// One step of the intensity extraction of the free-intensity phases: the
// powder patterns computed at the current values (no normal equations, no
// agreement sums), then each free intensity scaled by its apportioned
// observed over its calculated intensity.  The cycle's build calls it before
// the normal equations, so a cycle refines its profile with the intensities
// of its own profile.

// Cycle options from the job: NCY, Eps, Dum, the chi-square convergence of a
// profile-matching phase with a fixed scale.
LSQ_Options Refinement_LSQ_Options();

// Listings of the normal equations into the listing (unit 7) for Mat 2
// and 3: the matrix and vector before the restraints (Mat 3, its header
// also on standard output), the diagonal before the inversion (Mat 2, eight
// entries to a line, G9.2), the matrix and vector before the inversion (Mat 3);
// rows of n values in G10.3 and the vector element in G14.3.
enum class LSQ_Matrix_Stage { Before_Restraints, Diagonal, After_Restraints };
void Write_LSQ_Matrix_Listing(int cycle, LSQ_Matrix_Stage stage);

// The viewer files of the current structure at the end of a cycle (Ls2 of
// pattern 1 is 5): code + phase + ".lvs" for every phase; a magnetic phase
// named by "magph<k>" in an earlier phase's name joins that phase's file.
void Write_Cycle_Viewer_Files();

// The agreement factors of a cycle for the integrated patterns refined in
// the cycles (single-crystal and Laue): for each one the pattern heading
// (on the screen, and in the listing when listing is set), then the mode-0
// pass of Integrated_R_Factors for every contributing phase with |Irf| 4
// (every phase of a calculation job, Cry 4), with the plot argument plot;
// that pass writes its block to the listing in every cycle.
// Installed as the results step's phase R-factor hook.
void Cycle_Integrated_R_Factors(bool listing, int plot);
void Apportion_Free_Intensities(int cycle);
// The closing R-factors of a cycle, pattern by pattern under each one's
// heading: a powder phase's Bragg and RF factors, an integrated phase's
// agreement block.  A job with no powder pattern lists its integrated
// patterns through Cycle_Integrated_R_Factors.
void Cycle_Phase_R_Factors(bool listing, int cycle);

// The hooks of the cycles: build and sums as above, the distance, angle and
// moment restraints and then the linear restraints (NLI > 0) with the
// cycle's chi-square (the matrix listings of Mat 2 and 3 around them), and
// the results step (then the cycle's viewer files for Ls2 5 of pattern 1);
// the poll after each cycle is Refinement_Cycle_Poll when a program sets
// it (the windowed one: plot refresh and stop file; the console program has
// neither).
LSQ_Hooks Refinement_LSQ_Hooks();
extern std::function<void(int& current_cycle)> Refinement_Cycle_Poll;

// What the end of a cycle asks of the windowed program, by Ls2 of pattern
// 1: the plot refreshed for 4 and -4, the stop file read for -4 only.
struct Cycle_Window_Actions {
  bool refresh = false, stop_file = false;
};
Cycle_Window_Actions Cycle_Window_Actions_Of_Job();

// The run driver's cycle stage: the cycles with the hooks above, the pattern
// recomputed at the final values when the last cycle moved them, and
// Final_Run_Values (chi-square of the first and last cycle, refined
// parameters) for the final output, and the last chi-square as the control
// file's recorded one (Pcr_State.Current_Global_Chi2).  no_final_output becomes 1 on an
// abnormal end.
void Refinement_LSQ_Cycles(int& no_final_output, int ncy);

// Why the model of the last cycle describes no crystal (a refined cell
// whose metric is no longer positive definite or whose edges went to zero);
// empty when it does not.  The cycles then end with that message and as a
// failure, and the control file's parameters go to the .new file.
std::string Model_Divergence();

}  // namespace refine
