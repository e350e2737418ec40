// Logs and listing blocks of the simulated-annealing search: the annealing
// log (.anl, one line per temperature), the cycle log (.cfg, one line per
// cycle), the viewer frames (.snl), and the blocks the screen, the listing
// (.out) and the summary (.sum) receive.  Nothing here reads the clock, so
// one seed and job give the same logs.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "refine_anneal_cost.h"
#include "refine_job_model.h"

namespace refine {

// Units of the logs.
inline constexpr int Anl_Unit = 41, Cfg_Unit = 42, Snl_Unit = 43, Lvs_Unit = 45;

struct Anneal_Log_Type {
  int anl = 0, cfg = 0, snl = 0;  // open log units (0: none)
  int out = 0, sum = 0;           // listing and summary units (0: none)
  std::function<void(std::string_view)> show;  // screen lines (empty: none)
  // A screen line of a text and an integer (the message service's integer
  // form); empty: the text and the number in I3 through show.
  std::function<void(std::string_view, int)> show_int;
  std::string cost_label = "<R-factor(F2)> ";  // 15 characters
  std::string title;                           // job title (.snl header)
  int Ls2 = 0;
  // Per search parameter: its name (NAMPAR, the first 8 characters used)
  // and its refined-parameter number.
  std::vector<std::string> names;
  std::vector<int> numbers;
  // Viewer output of a cycle into simann.lvs for a phase of |Jbt| 0, 1, 4,
  // 5 or 10 (a Jbt +-6 phase writes its current structure itself); empty:
  // none.
  std::function<void(int phase, int offset)> write_lvs;
  // With Ls2 4, after every temperature: the plot points of the current
  // configuration are evaluated and the window is redrawn (empty: neither).
  std::function<void(int NT)> refresh_plot;
  // The searched phase's header lines are written (by the search of the
  // phases, before the phase's observations are prepared).
  bool phase_header_written = false;
};

// Opens code.anl and code.cfg (and code.snl when Ls2 is 6) with status
// unknown and writes the opening line into the first two.  False, with
// every unit it opened closed again, when one cannot be opened.
bool Open_Anneal_Logs(std::string_view code, Anneal_Log_Type& log);
void Close_Anneal_Logs(Anneal_Log_Type& log);

// The cost label by the rules in order: default, profile clusters (Ipr -1,
// -2), flipping ratios (data type 2), chi-square; the last that applies wins.
std::string Anneal_Cost_Label(int Ipr, int data_type, bool chi_square);

// Headers of a searched phase in .anl, .cfg and .snl.
void Write_Anneal_Phase_Header(const Job_Model_Type& job, int phase, int NumTemps, int NCyclM,
                               const Anneal_Log_Type& log);

// The parameter blocks: groups of 8 parameters, a line of names, one of
// numbers, then one line per value row.
std::vector<std::string> Parameter_Block_Lines(const Anneal_Log_Type& log,
                                               const std::vector<std::vector<float>>& rows);

// The initial configuration (screen, .out, .sum).
void Write_Initial_Configuration(const Anneal_Log_Type& log, float cost, const std::vector<float>& x);

// The .cfg line of a cycle: NT, T, cost and the first 46 values.
void Write_Cycle_Line(const Anneal_Log_Type& log, int NT, float T, float cost, const std::vector<float>& x);

// The figures of one temperature.
struct Temperature_Figures {
  int NT = 0;
  float T = 0.0f, pacc = 0.0f, mean_step = 0.0f, mean_cost = 0.0f, mean_abs_d = 0.0f, Cp = 0.0f;
  int evaluations = 0;
  std::vector<float> average, deviation, steps;
};
void Write_Temperature_Lines(const Anneal_Log_Type& log, const Temperature_Figures& t);

// The best configurations of a searched phase: figures of merit and rows
// best first (filled rows only).
void Write_Best_Configurations(const Anneal_Log_Type& log, int phase, int Num_Ref, const std::vector<float>& fom,
                               const std::vector<std::vector<float>>& rows);

// The best profile (.out only): a frame of dashes with its title, then per
// cluster in stored order its abscissa, observed and calculated intensity
// each with the background added, and the background (4F14.5).
void Write_Best_Profile(const Anneal_Log_Type& log, const std::vector<Search_Cluster>& clusters);

}  // namespace refine
