// korv_annealing_engine: minimisation of a caller's cost function of up to
// 1024 real parameters by simulated annealing (Metropolis acceptance,
// geometric cooling; variable steps after A. Corana, M. Marchesi, C. Martini
// and S. Ridella, ACM Trans. Math. Softw. 13 (1987) 262-280), with a random
// direction local search.  The conditions, the state vectors, their loaders,
// checks and reports, the boundary rule and the seeding are shared by the
// engines.
//
// The engine is driven through function parameters: the cost procedure, and
// an optional writer called with each new best configuration.  One run at a
// time: the working arrays are module state.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "korv_arrays.h"
#include "korv_structure_files_lines.h"
#include "korv_text.h"

namespace korv {

inline constexpr int anneal_max_par = 1024;   // parameters per state vector
inline constexpr int anneal_max_conf = 30;    // configurations per multistate vector
// Monte Carlo cycles of a run, temperatures times cycles at each (rutile's
// 2 parameters take about 1 s for 10^5).

struct Annealing_Conditions_Type {
  float T_ini = 5.0f;
  float anneal = 0.9f;
  float min_accept = 0.01f;
  float cost_threshold = 0.0f;
  int initial_mode = 0;
  int nalgor = 0;
  int nm_cycl = 0;
  int num_temps = 1;
  int num_therm = 0;
  int num_conf = 1;
  std::string cost_name = fixed_text(" Unnamed Cost Function", 60);
  int seed_value = 0;
};

struct Annealing_State_Type {
  int npar = 0;
  Array1<int> refine_code = Array1<int>(anneal_max_par, 1);
  Array1<int> boundary_code = Array1<int>(anneal_max_par, 0);
  Array1<float> value = Array1<float>(anneal_max_par, 0.0f);
  Array1<float> step = Array1<float>(anneal_max_par, 0.0f);
  Array1<float> low_limit = Array1<float>(anneal_max_par, 0.0f);
  Array1<float> high_limit = Array1<float>(anneal_max_par, 0.0f);
  Array1<float> best_value = Array1<float>(anneal_max_par, 0.0f);
  float best_cost = 0.0f;
  Array1<std::string> par_name = Array1<std::string>(anneal_max_par, std::string(15, ' '));
};

struct Annealing_Multistate_Type {
  int npar = 0;
  int n_configs = 0;
  Array1<int> refine_code = Array1<int>(anneal_max_par, 1);
  Array1<int> boundary_code = Array1<int>(anneal_max_par, 0);
  Array2<float> value = Array2<float>(anneal_max_par, anneal_max_conf, 0.0f);
  Array2<float> step = Array2<float>(anneal_max_par, anneal_max_conf, 0.0f);
  Array1<float> config_cost = Array1<float>(anneal_max_conf, 0.0f);
  Array1<float> low_limit = Array1<float>(anneal_max_par, 0.0f);
  Array1<float> high_limit = Array1<float>(anneal_max_par, 0.0f);
  Array1<float> best_value = Array1<float>(anneal_max_par, 0.0f);
  Array1<float> best_sigma = Array1<float>(anneal_max_par, 0.0f);
  Array1<std::string> par_name = Array1<std::string>(anneal_max_par, std::string(15, ' '));
};

// The cost procedure: reads the values (at least npar entries, the order of
// the state vector) and writes the cost, lower is better.
using Cost_Procedure = std::function<void(const Array1<float>& values, float& cost)>;

// Called with the viewer text, the best configuration (1024 entries) and its
// cost at each new best configuration, when the caller passes a viewer text.
using Best_Writer = std::function<void(const std::string& viewer_text, const Array1<float>& best, float cost)>;

// Error pair of the module (message of 150 characters).
extern bool Anneal_Error_Flag;
extern std::string Anneal_Error_Message;
void init_err_anneal();

// The seed taken from the clock by the last Seed_Random_Generator call with
// seed 0 (0 when the seed was given), so that such a run can be repeated.
extern int Anneal_Clock_Seed;

// Conditions from the SIM_ANN block of a keyword file.
void Read_Annealing_Conditions(const File_Lines_Type& flines, Annealing_Conditions_Type& c);

// Checks and completion before a run.  Refused besides the two checks of the
// engine: num_therm not below nm_cycl (no statistics cycle), and for a
// multistate vector more configurations than anneal_max_conf.
void Validate_State_Vector(Annealing_Conditions_Type& c, Annealing_State_Type& st);
void Validate_Multistate_Vector(Annealing_Conditions_Type& c, Annealing_Multistate_Type& st);

// Loaders from the arrays of a refinable-parameter table: con(i) the boundary
// code, bounds(1..3, i) low limit, high limit and step, names and values.
void Load_State_Vector(int npar, const Array1<int>& con, const Array2<float>& bounds,
                       const Array1<std::string>& names, const Array1<float>& values,
                       Annealing_State_Type& st, const Array1<int>* codes = nullptr);
void Load_Multistate_Vector(int npar, int nconf, const Array1<int>& con, const Array2<float>& bounds,
                            const Array1<std::string>& names, const Array1<float>& values,
                            Annealing_Multistate_Type& st, const Array1<int>* codes = nullptr);

// Boundary rule on x(1..n): code 0 clamps, any other code wraps once each way.
void Apply_Boundary_Rules(int n, Array1<float>& x, const Array1<float>& low, const Array1<float>& high,
                          const Array1<int>& bcode);

// Seeds the uniform source from seeds(1), or from the clock when it is 0.
void Seed_Random_Generator(const Array1<int>& seeds);

void Report_Annealing_Conditions(int lun, const Annealing_Conditions_Type& c);
void Report_State_Vector(int lun, const Annealing_State_Type& st, const std::string& text);
void Report_Multistate_Vector(int lun, const Annealing_Multistate_Type& st, const std::string& text,
                              std::optional<int> cost_list = std::nullopt);

// One console line without its trailing blanks.
void Print_Anneal_Message(const std::string& line);

// Closing prompt of the programs: " => Press <Enter> to finish ..." and a wait
// for one line of standard input (end of input counts as Enter).
void Wait_Enter_Key_Annealing();

// Random direction local search of x(1..n) from cost f: the step along random
// unit directions doubles on success and halves after every second failed
// direction; stops when the step or the relative improvement falls below
// 1e-5 or after about 10000 evaluations.  A parameter whose refine code is 0
// (codes given) is kept where it is.
void Random_Direction_Search(const Cost_Procedure& cost, int n, Array1<float>& x, float& f,
                             const Array1<float>& low, const Array1<float>& high, const Array1<int>& bcode,
                             const Array1<int>* codes = nullptr);

// Starts the log <file_code>.anl of a run (replacing an older one) with its
// two heading lines: the cost function's name, then the column names with
// the first 26 parameter names.  Returns the log's path, or an empty text
// without a file code.
std::string Start_Anneal_Log(const std::optional<std::string>& file_code, std::string_view cost_name,
                             const Array1<std::string>& par_name, int npar);

// Single-configuration annealing.  With a file code a log <code>.anl is kept;
// with a viewer text and a writer the writer receives each new best.
void Simanneal_Gen(const Cost_Procedure& cost, Annealing_Conditions_Type& c, Annealing_State_Type& st, int lun,
                   std::optional<std::string> file_code = std::nullopt,
                   std::optional<std::string> viewer_text = std::nullopt, const Best_Writer& writer = {});

// Multi-configuration annealing of st.n_configs chains.  The LocalOpt form
// also optimises locally a chain that no longer changes or whose mean cost
// falls below cost_threshold.
void SimAnneal_MultiConf(const Cost_Procedure& cost, Annealing_Conditions_Type& c, Annealing_Multistate_Type& st,
                         int lun, std::optional<std::string> file_code = std::nullopt,
                         std::optional<std::string> viewer_text = std::nullopt, const Best_Writer& writer = {});
void SimAnneal_MultiConf_LocalOpt(const Cost_Procedure& cost, Annealing_Conditions_Type& c,
                                  Annealing_Multistate_Type& st, int lun,
                                  std::optional<std::string> file_code = std::nullopt,
                                  std::optional<std::string> viewer_text = std::nullopt,
                                  const Best_Writer& writer = {});

}  // namespace korv
