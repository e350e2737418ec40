// Metropolis simulated annealing over a short list of refined parameters of
// one phase (Kirkpatrick, Gelatt & Vecchi, Science 220 (1983) 671), the cost
// being Anneal_Cost on integrated intensities.  A move shifts one
// parameter at every place it stands (through the position lists); a
// rejected move is undone by the opposite shift.  The best configurations
// met are kept in a table, best first; the search ends with the best one in
// the job model.  One seeded generator per search: the same seed and job
// give the same search.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "korv_arrays.h"
#include "korv_random.h"
#include "refine_anneal_cost.h"
#include "refine_anneal_logs.h"
#include "refine_job_model.h"
#include "refine_run_arrays.h"
#include "refine_search_parameters.h"

namespace refine {

// The search's control items.
struct Anneal_Settings {
  float T_ini = 1.0f;     // initial temperature
  float Anneal = 0.9f;    // cooling factor, applied before every temperature
  float Accept = 0.0f;    // stop threshold (percent of accepted moves; mean step with NAlgor 0, 1)
  int NumTemps = 10;      // temperatures at most
  int NumThCyc = 0;       // thermalisation cycles left out of the statistics
  int InitConf = 0;       // 1: start from the model, else from a random configuration
  std::uint64_t Seed = 1;
  int NCyclM = 10;        // cycles per temperature (a cycle moves every parameter once)
  int Nsolu = 1;          // best configurations kept
  int Num_Ref = 0;        // reflections of the window (0: all)
  int NAlgor = 0;         // 0: adaptive steps from the ranges, 1: from the given steps, else fixed steps
  float RMub = 0.0f;      // observations below RMub sigma leave the observed sum
  // Basis coefficients (1..12) whose real/imaginary indicator the search
  // may flip; empty: none.
  std::vector<int> Real_Imag_List;
};

// A search parameter: its refined-parameter number, limits, step and
// boundary rule (periodic in [lo, hi], else clamped).  flagged: the step
// was given negative (taken as given with NAlgor 0; a flagged parameter
// keeps its model value in a random start).
struct Search_Parameter {
  int number = 0;
  float lo = 0.0f, hi = 1.0f, step = 0.1f;
  bool periodic = false, flagged = false;
};

struct Anneal_Result {
  std::vector<float> fom;                 // per row (1.0e35: not reached)
  std::vector<std::vector<float>> rows;   // per row, the value of every search parameter
  std::vector<float> steps, average, deviation;
  float initial_cost = 0.0f, best_cost = 0.0f, final_cost = 0.0f;
  int evaluations = 0, temperatures = 0;
  int Num_Ref = 0;  // the window used
  std::vector<Temperature_Figures> figures;  // per temperature run
  // The filled rows (figure of merit below 1.0e35), best first.
  int Filled_Rows() const;
};

// Metropolis rule: d <= 0 accepted; else accepted when u < exp(-d/T), which
// is 0 for d/T > 88.7228 (the exponential is not taken there).
bool Metropolis_Accept(float d, float T, float u);

// The search's generator restarted from a seed.
void Seed_Search_Generator(korv::Pcg32& rng, std::uint64_t seed);

// Moves every place of search parameter j by its multiplier times shift.
// Atom and profile places advance cursor by |count| - 1.  A domain
// population k moves by B = m shift against the compensating population
// (population 1 of the last domain), which becomes v - B; while that leaves
// [0, 1] the shift is halved (halved = true).  After 40 halvings the move
// is not made and false is returned.
bool Shift_SA_Parameter(int pattern, int phase, int j, int& cursor, int count, const korv::Array1<int>& atom_places,
                        const korv::Array1<int>& profile_places, const korv::Array1<int>& domain_places,
                        float& shift, bool& halved, Job_Model_Type& job = Job);

// Searches the phase (atoms offset + 1 .. offset + Nat, reflections
// first .. last of data); sum_obs_all is the observed sum of the whole
// block, for the final cost kept as the phase's R_Bragg.  In a phase with
// a domain record a random start draws the flagged parameters as domain
// populations, with the compensating one, normalised to sum 1, and after
// every temperature the populations are divided by their sum (not when it
// is 0).  After the moves of a cycle every listed real/imaginary indicator
// is drawn anew and kept by the Metropolis rule, until the accepted
// switches of a temperature fall below 5 % of its counted moves.  par must hold
// IANA, DVX, SHF, DERIV (MaxPARAM) and ILI (at least the parameters).  False,
// with data.message, when the input cannot be searched: no parameter, a
// parameter number outside 1..MaxPARAM, Nsolu < 1, no counted cycle
// (NCyclM <= NumThCyc), or a failing cost.  A parameter that stands nowhere
// in the phase is not moved.  With log, the phase's header (unless the
// log says it is written), initial configuration, cycle and temperature
// lines, frames and best configurations are written (the units log names
// must be open).  A kept configuration holds each parameter's value at its
// first place in the phase, or, for one standing only in another phase,
// that phase's value.  The
// draws come from rng, which goes on from where it stands; without one the
// phase seeds its own generator with set.Seed.
bool Simulated_Annealing_Phase(int pattern, int phase, int offset, int first, int last, float sum_obs_all,
                               const Anneal_Settings& set, const std::vector<Search_Parameter>& params,
                               Anneal_Data& data, Anneal_Result& result, Job_Model_Type& job = Job,
                               Refined_Param_Type& par = Run_Arrays.Param, const Anneal_Log_Type* log = nullptr,
                               korv::Pcg32* rng = nullptr);

}  // namespace refine

namespace refine {

// A phase to search, as the caller prepared it: its atoms offset + 1 ..,
// its reflections first .. last of *data, the observed sum of the whole
// block, and its data type in the pattern (2: flipping ratios).
struct Anneal_Phase_Input {
  int offset = 0, first = 1, last = 0;
  float sum_obs_all = 0.0f;
  int data_type = 0;
  Anneal_Data* data = nullptr;
};

struct Anneal_Search_Result {
  std::vector<int> phases;             // the phases searched, in order
  std::vector<Anneal_Result> results;  // one per searched phase
  std::vector<float> final_steps;      // of the last searched phase (empty: none searched)
  std::string message;                 // of a failure
};

// The search of a pattern: the logs opened (code.anl, code.cfg, code.snl),
// then every phase whose Irf in the pattern is +-4, in phase order, through
// prepare (which fills the input; false stops the search) and
// Simulated_Annealing_Phase, each phase's header lines written before its
// input is prepared; the cost label follows the data type of every phase,
// searched or not, and the chi-square switch (the last rule that applies
// wins and stays).
// The logs are closed at the end.  The number of reflections a phase used
// (all of them for a Num_Ref of 0 or above its count) is the Num_Ref of the
// next phase.  The generator is seeded once, with
// set.Seed, and its sequence runs on through the phases.  The final steps
// of the last searched phase are returned apart, so that no phase reads
// another's steps.
bool Simulated_Annealing(int pattern, std::string_view code, int Ipr, const Anneal_Settings& set,
                         const std::vector<Search_Parameter>& params,
                         const std::function<bool(int phase, Anneal_Phase_Input&)>& prepare, Anneal_Log_Type& log,
                         Anneal_Search_Result& out, Job_Model_Type& job = Job,
                         Refined_Param_Type& par = Run_Arrays.Param);

}  // namespace refine
