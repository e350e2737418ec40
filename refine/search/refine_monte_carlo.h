// Monte Carlo search for a starting model against integrated intensities:
// random configurations of the search parameters inside their limits, each
// ranked by RF2 = 100 sum |Iobs - M sum c| / W over the search window, the
// best kept in a list (ties after the earlier equals); the best goes into
// the job model and is evaluated once more over all the phase's
// observations.
#pragma once

#include <string>
#include <vector>

#include "refine_simulated_annealing.h"

namespace refine {

struct Monte_Carlo_Settings {
  int Nconfg = 1000;   // configurations tried
  int Nsolu = 1;       // length of the ranked list
  int Num_Ref = 0;     // observations of the search window (0: all)
  bool Nscalef = true; // scale each evaluation to the observed sum
  float RMub = 0.0f;   // an observation closes a group when fobs >= RMub sigma
  std::uint64_t Seed = 1;
  // The search's title (Cry 2: MONTECARLO, -2: GRID); when not empty the
  // search lists its improvements on the screen and its best
  // configurations on the screen, the listing (unit 7) and the summary
  // (unit 8).
  std::string Title;
};

struct Monte_Carlo_Result {
  std::vector<float> rf2;               // ascending; 9.9999e24 where not reached
  std::vector<std::vector<float>> rows; // per solution, every search parameter's value
  std::vector<int> trial;               // per solution, the trial number
  int improvements = 0;
  int Num_Ref = 0;
  float rf2_all = 0.0f;  // solution 1 over all observations
  float scale = 1.0f;    // M of that evaluation
};

// RF2 of the configuration in the job model over reflections first .. last
// of data (Jbt 0 and 6 kernels, the term table filled; other phase types
// through data.kernel): sum c = sum of
// scale(|ICOD|) CORR FF over the used reflections, M = W / sum c (1 without
// rescale, or when sum c = 0), groups closing at each fobs >= RMub sigma.
// W is the observed sum of the same range.  M is returned in *scale.
float Monte_Carlo_RF2(const Job_Model_Type& job, int pattern, int phase, int offset, int first, int last,
                      bool rescale, float RMub, Anneal_Data& data, float* scale = nullptr);

// The search of one phase (reflections first .. last of data).  With
// Nscalef the scale slots of scale factors 1..6 are multiplied by the final
// evaluation's M.  False, with data.message, on Nconfg < 1, Nsolu < 1, a
// parameter outside the run, or a phase type without a kernel; a search
// without parameters tries the model as it stands.
// The draws come from rng, which goes on from where it stands (one
// generator for all the phases of a search); without one the phase seeds
// its own with set.Seed.
bool Monte_Carlo_Phase(int pattern, int phase, int offset, int first, int last, const Monte_Carlo_Settings& set,
                       const std::vector<Search_Parameter>& params, Anneal_Data& data, Monte_Carlo_Result& result,
                       Job_Model_Type& job = Job, Refined_Param_Type& par = Run_Arrays.Param,
                       korv::Pcg32* rng = nullptr);

// A random configuration of the phase's atoms first_atom + 1 ..
// first_atom + atom_count and of its profile slots in the pattern: in that
// order, every place of a parameter with limits (NUMPAR not 0) draws the
// parameter anew in VLIM1 .. VLIM2 at its first place, and every further
// place moves by its multiplier times the parameter's shift SHF (the first
// place's change divided by its multiplier).  Domain populations are not
// drawn.  IANA marks the parameters met.
void Random_Trial_Configuration(int pattern, int phase, int first_atom, int atom_count, korv::Pcg32& rng,
                                Job_Model_Type& job = Job, Refined_Param_Type& par = Run_Arrays.Param);

// The Monte Carlo search's generator restarted from a seed.
void Seed_Monte_Carlo_Generator(korv::Pcg32& rng, std::uint64_t seed);

}  // namespace refine
