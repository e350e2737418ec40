#include "korv_annealing_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <vector>

#include "korv_io_units.h"
#include "korv_random.h"

namespace korv {
namespace korv_annealing_engine_test {

std::string test_name() { return testing::UnitTest::GetInstance()->current_test_info()->name(); }

// A state vector of n parameters, all varied, bounded in [lo, hi].
Annealing_State_Type make_state(int n, float lo, float hi, float start, int bcode = 0) {
  Array1<int> con(n, bcode);
  Array2<float> bounds(3, n);
  Array1<std::string> names(n, std::string(20, ' '));
  Array1<float> values(n, start);
  for (int i = 1; i <= n; ++i) {
    bounds(1, i) = lo;
    bounds(2, i) = hi;
    bounds(3, i) = 0.1f * (hi - lo);
  }
  Annealing_State_Type st;
  Load_State_Vector(n, con, bounds, names, values, st);
  return st;
}

Annealing_Conditions_Type make_conditions(int seed) {
  Annealing_Conditions_Type c;
  c.T_ini = 2.0f;
  c.anneal = 0.85f;
  c.num_temps = 60;
  c.nalgor = 0;
  c.nm_cycl = 40;
  c.num_therm = 5;
  c.min_accept = 0.01f;
  c.seed_value = seed;
  return c;
}

// Runs the engine with the listing on an in-memory unit; returns the listing.
std::string run_single(const Cost_Procedure& cost, Annealing_Conditions_Type& c, Annealing_State_Type& st,
                       std::optional<std::string> code = std::nullopt,
                       std::optional<std::string> viewer = std::nullopt, const Best_Writer& w = {}) {
  const int lun = 41;
  io::open_unit_memory(lun);
  Simanneal_Gen(cost, c, st, lun, code, viewer, w);
  std::string text = io::memory_contents(lun);
  io::close_unit(lun);
  return text;
}

// Acceptances printed on the temperature lines of a listing.
std::vector<float> acceptances(const std::string& listing) {
  std::vector<float> out;
  std::regex re(R"(\(%Acc\):\s*([0-9.]+))");
  for (auto it = std::sregex_iterator(listing.begin(), listing.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back(std::stof((*it)[1].str()));
  return out;
}

// Root of 4x^3 - 4x + a near -1 by Newton's method: the global minimum of
// (x^2 - 1)^2 + a x for small a > 0.
double well_minimum(double a) {
  double x = -1.0;
  for (int i = 0; i < 50; ++i) x -= (4 * x * x * x - 4 * x + a) / (12 * x * x - 4);
  return x;
}

// Two tilted double wells: four minima, the global one near (-1, -1).
void two_wells(const Array1<float>& v, float& f) {
  const double x = v(1), y = v(2);
  f = static_cast<float>((x * x - 1) * (x * x - 1) + 0.3 * x + (y * y - 1) * (y * y - 1) + 0.2 * y);
}

TEST(AnnealBoundary, PeriodicWrapsAndBoundedClamps) {
  struct Case { float x; int code; float expected; };
  const Case cases[] = {{1.25f, 1, 0.25f}, {-0.25f, 1, 0.75f}, {1.25f, 0, 1.0f},
                        {-0.25f, 0, 0.0f}, {0.4f, 0, 0.4f},    {0.4f, 1, 0.4f}};
  for (const Case& k : cases) {
    Array1<float> x{k.x}, lo{0.0f}, hi{1.0f};
    Array1<int> code{k.code};
    Apply_Boundary_Rules(1, x, lo, hi, code);
    EXPECT_NEAR(x(1), k.expected, 1e-6f) << "x = " << k.x << " code " << k.code;
  }
}

TEST(AnnealLoad, CapacityNamesAndLimits) {
  Annealing_State_Type st = make_state(1024, 0.0f, 1.0f, 0.5f);
  ASSERT_FALSE(Anneal_Error_Flag);
  EXPECT_EQ(st.npar, 1024);

  // 1025 parameters are refused and the vector is left as it was.
  Array1<int> con(1025, 0);
  Array2<float> bounds(3, 1025);
  Array1<std::string> names(1025, std::string(20, ' '));
  Array1<float> values(1025, 0.25f);
  init_err_anneal();
  Load_State_Vector(1025, con, bounds, names, values, st);
  EXPECT_TRUE(Anneal_Error_Flag);
  EXPECT_EQ(std::string(trimmed(Anneal_Error_Message)),
            " => Too many parameters! Simulated Anneling module limited to 1024 parameters");
  EXPECT_EQ(st.npar, 1024);
  EXPECT_FLOAT_EQ(st.value(1), 0.5f);

  // Names are cut to 15 characters and right-adjusted.
  Array1<std::string> one{"x_Ca1_long_name_of_20"};
  Array1<int> c1{0};
  Array2<float> b1(3, 1);
  Array1<float> v1{0.1f};
  init_err_anneal();
  Load_State_Vector(1, c1, b1, one, v1, st);
  EXPECT_EQ(st.par_name(1), "x_Ca1_long_name");
  Array1<std::string> shortname{"y_O2"};
  Load_State_Vector(1, c1, b1, shortname, v1, st);
  EXPECT_EQ(st.par_name(1), "           y_O2");

  // More configurations than the work arrays hold are refused.
  Annealing_Multistate_Type ms;
  Load_Multistate_Vector(1, 31, c1, b1, one, v1, ms);
  EXPECT_TRUE(Anneal_Error_Flag);
  EXPECT_EQ(ms.n_configs, 0);
  init_err_anneal();
  Load_Multistate_Vector(1, 30, c1, b1, one, v1, ms);
  EXPECT_FALSE(Anneal_Error_Flag);
  EXPECT_FLOAT_EQ(ms.value(1, 30), 0.1f);
}

TEST(AnnealValidate, RefusalsDefaultNamesAndFixedParameters) {
  struct Case { int npar; int nm_cycl; int num_therm; const char* message; };
  const Case cases[] = {
      {0, 10, 0, " Zero parameters for the vector state: PROVIDE a number > 0 for variable: NPAR"},
      {3, 1, 0, " Too small value for the number of MCcycles/Temp : PROVIDE a number > 1 for variable: NM_CYCL"},
      // No statistics cycle would remain (division by zero in the statistics).
      {3, 10, 10, " Too many thermalization cycles: PROVIDE a number < NM_CYCL for variable: NUM_THERM"},
  };
  for (const Case& k : cases) {
    Annealing_State_Type st = make_state(3, 0.0f, 1.0f, 0.5f);
    st.npar = k.npar;
    Annealing_Conditions_Type c;
    c.nm_cycl = k.nm_cycl;
    c.num_therm = k.num_therm;
    Validate_State_Vector(c, st);
    EXPECT_TRUE(Anneal_Error_Flag);
    EXPECT_EQ(std::string(trimmed(Anneal_Error_Message)), k.message);
  }

  Annealing_State_Type st = make_state(1000, 0.0f, 1.0f, 0.5f);
  st.low_limit(2) = st.high_limit(2) = 0.3f;
  Annealing_Conditions_Type c;
  c.nm_cycl = 5;
  c.anneal = 0.0f;
  c.T_ini = -1.0f;
  c.cost_name = std::string(60, ' ');
  Validate_State_Vector(c, st);
  ASSERT_FALSE(Anneal_Error_Flag);
  EXPECT_EQ(std::string(trimmed(st.par_name(7))), "Par_7");
  EXPECT_EQ(std::string(trimmed(st.par_name(123))), "Par_123");
  EXPECT_EQ(std::string(trimmed(st.par_name(1000))), "Par_***");
  EXPECT_EQ(st.refine_code(2), 0);
  EXPECT_EQ(st.refine_code(3), 1);
  EXPECT_FLOAT_EQ(c.anneal, 0.9f);
  EXPECT_FLOAT_EQ(c.T_ini, 5.0f);
  EXPECT_EQ(std::string(trimmed(c.cost_name)), "Unnamed Cost_function");
}

TEST(AnnealRead, KeywordBlock) {
  auto lines = [](std::vector<std::string> v) {
    File_Lines_Type f;
    f.nlines = static_cast<int>(v.size());
    f.line = Array1<std::string>(f.nlines);
    for (int i = 1; i <= f.nlines; ++i) f.line(i) = v[static_cast<size_t>(i - 1)];
    return f;
  };
  const std::string no_block = " => No Simulated Annealing conditions in input file ";
  const std::string temp_msg =
      " => Unable to set Simulated Annealing conditions (Error in line: TemParM T_ini anneal num_temps num_therm)";
  const std::string algor_msg =
      " => Unable to set Simulated Annealing conditions (Error in line: Algor_T  nalgor  num_conf  nm_cycl   num_therm)";
  struct Case { std::vector<std::string> text; std::string message; };
  const Case failures[] = {
      {{"Title x", "TEMPARM 3 0.9 10"}, no_block},
      {{"sim_ann", "TEMPARM 3 0.9 10"}, no_block},
      {{"SIM_ANN"}, temp_msg},
      {{"SIM_ANN", "TemParM 3 0.9 10"}, algor_msg},
      {{"SIM_ANN", "TEMPARM 3 0.9 10", "ALGOR_T 0 1 30 2"}, algor_msg},
      // an ALGOR_T line that fails before any TEMPARM line: TEMPARM is missing
      {{"SIM_ANN", "ALGOR_T 0 1 30 2", "TEMPARM 3 0.9 10"}, temp_msg},
      // a starting temperature the heat capacity Var/T^2 cannot divide by
      // (1e-45 squares to zero: Cp was NaN), or no number
      {{"SIM_ANN", "TemParM  1.0e-45 0.85 25", "Algor_T 0 1 30 2 0.01"}, temp_msg},
      {{"SIM_ANN", "TemParM  Infinity 0.85 25", "Algor_T 0 1 30 2 0.01"}, temp_msg},
      // a factor that heats the run to no finite temperature (2^24 reached
      // Infinity: 2 x 2^(24 x 25))
      {{"SIM_ANN", "TemParM  2.0 16777216 25", "Algor_T 0 1 30 2 0.01"},
       temp_msg + ": the last temperature would pass 1e18"},
      // a factor that is no number (-Infinity was listed and run)
      {{"SIM_ANN", "TemParM  2.0 -Infinity 25", "Algor_T 0 1 30 2 0.01"}, temp_msg},
  };
  for (const Case& k : failures) {
    init_err_anneal();
    Annealing_Conditions_Type c;
    Read_Annealing_Conditions(lines(k.text), c);
    EXPECT_TRUE(Anneal_Error_Flag) << k.text.back();
    EXPECT_EQ(std::string(trimmed(Anneal_Error_Message)), std::string(trimmed(k.message))) << k.text.back();
  }
  // A long run is no fault: 10^8 cycles at each of 25 temperatures are
  // read as given.
  {
    init_err_anneal();
    Annealing_Conditions_Type c;
    Read_Annealing_Conditions(lines({"SIM_ANN", "TemParM  2.0 0.85 25", "Algor_T 0 1 99999999 4 0.01"}), c);
    EXPECT_FALSE(Anneal_Error_Flag) << Anneal_Error_Message;
    EXPECT_EQ(c.num_temps, 25);
    EXPECT_EQ(c.nm_cycl, 99999999);
  }

  // Zero or a negative starting temperature is read as given; the checks
  // before the run take 5.0 for it.  A large one is kept (the report then
  // shows the asterisks of its F8.3 field).
  struct Start {
    const char* line;
    float read, checked;
  };
  // A factor above 1 that keeps the temperatures finite is taken as given
  // (2 x 1.05^25 = 6.77).
  for (const Start& t : {Start{"TemParM  0 0.85 25", 0.0f, 5.0f}, Start{"TemParM  -2.0 0.85 25", -2.0f, 5.0f},
                         Start{"TemParM  10000 0.85 25", 10000.0f, 10000.0f},
                         Start{"TemParM  2.0 1.05 25", 2.0f, 2.0f},
                         // 1e-7 squares to 1e-14, a number the heat capacity divides by
                         Start{"TemParM  1.0e-7 0.85 25", 1.0e-7f, 1.0e-7f}}) {
    init_err_anneal();
    Annealing_Conditions_Type c;
    Read_Annealing_Conditions(lines({"SIM_ANN", t.line, "Algor_T 0 1 30 2 0.01"}), c);
    ASSERT_FALSE(Anneal_Error_Flag) << t.line << Anneal_Error_Message;
    EXPECT_FLOAT_EQ(c.T_ini, t.read) << t.line;
    Annealing_State_Type st;
    st.npar = 1;
    st.low_limit(1) = 0.0f;
    st.high_limit(1) = 1.0f;
    Validate_State_Vector(c, st);
    ASSERT_FALSE(Anneal_Error_Flag) << t.line << Anneal_Error_Message;
    EXPECT_FLOAT_EQ(c.T_ini, t.checked) << t.line;
  }

  init_err_anneal();
  Annealing_Conditions_Type c;
  Read_Annealing_Conditions(lines({"SIM_ANN", "CostNam  Fobs-Fcal and BVS   ! comment", "thresho 12.5",
                                   "SEEDVAL 1234", "INITCON given", "other line", "Algor_T 1, 3, 30, 2, 0.5",
                                   "TEMPARM 3.5 0.95 25"}),
                            c);
  ASSERT_FALSE(Anneal_Error_Flag);
  EXPECT_EQ(std::string(trimmed(c.cost_name)), "Fobs-Fcal and BVS");
  EXPECT_FLOAT_EQ(c.cost_threshold, 2.5f);  // read from column 10: the first digit is lost
  EXPECT_EQ(c.seed_value, 1234);
  EXPECT_EQ(c.initial_mode, 1);
  EXPECT_EQ(c.nalgor, 1);
  EXPECT_EQ(c.num_conf, 3);
  EXPECT_EQ(c.nm_cycl, 30);
  EXPECT_EQ(c.num_therm, 2);
  EXPECT_FLOAT_EQ(c.min_accept, 0.5f);
  EXPECT_FLOAT_EQ(c.T_ini, 3.5f);
  EXPECT_FLOAT_EQ(c.anneal, 0.95f);
  EXPECT_EQ(c.num_temps, 25);

  Read_Annealing_Conditions(lines({"SIM_ANN", "THRESHO   bad", "INITCON  Random", "TEMPARM 1 0.9 2",
                                   "ALGOR_T 0 1 10 0 0.01"}),
                            c);
  EXPECT_FLOAT_EQ(c.cost_threshold, 25.0f);
  EXPECT_EQ(c.initial_mode, 0);
}

// Acceptance on a constant cost, every move has zero change: all accepted;
// a fixed parameter counts in the denominator.
TEST(AnnealSingle, ConstantCostAcceptance) {
  struct Case { int fixed; float expected; };
  for (const Case& k : {Case{0, 100.0f}, Case{1, 50.0f}}) {
    Annealing_State_Type st = make_state(2, 0.0f, 1.0f, 0.5f);
    if (k.fixed) st.refine_code(2) = 0;
    Annealing_Conditions_Type c = make_conditions(7);
    c.num_temps = 3;
    c.nalgor = 2;
    c.initial_mode = 1;
    auto constant = [](const Array1<float>&, float& f) { f = 1.0f; };
    std::string listing = run_single(constant, c, st);
    auto acc = acceptances(listing);
    ASSERT_EQ(acc.size(), 3u);
    for (float a : acc) EXPECT_FLOAT_EQ(a, k.expected);
    if (k.fixed) {
      EXPECT_FLOAT_EQ(st.value(2), 0.5f);
    }
  }
}

// A cost rise with Delta/T above 88.72284 is never accepted, even when the
// acceptance draw is 0; just below it is accepted with that draw.
TEST(AnnealSingle, MetropolisCutoff) {
  struct Case { float rise; bool accepted; };
  for (const Case& k : {Case{88.9f, false}, Case{88.5f, true}}) {
    set_uniform_source([] { return 0.0f; });  // each trial is value - step
    Annealing_State_Type st = make_state(1, 0.0f, 1.0f, 0.5f);
    st.step(1) = 0.1f;
    Annealing_Conditions_Type c = make_conditions(3);
    c.T_ini = 1.0f;
    c.anneal = 0.5f;  // the first temperature is T_ini exactly
    c.num_temps = 1;
    c.nalgor = 2;
    c.nm_cycl = 2;
    c.num_therm = 0;
    c.initial_mode = 1;
    const float rise = k.rise;
    auto step_cost = [rise](const Array1<float>& v, float& f) { f = v(1) == 0.5f ? 0.0f : rise; };
    run_single(step_cost, c, st);
    set_uniform_source({});
    if (k.accepted) {
      EXPECT_NEAR(st.value(1), 0.3f, 1e-6f);
    } else {
      EXPECT_FLOAT_EQ(st.value(1), 0.5f);
    }
    EXPECT_FLOAT_EQ(st.best_cost, 0.0f);
    EXPECT_FLOAT_EQ(st.best_value(1), 0.5f);
  }
}

// Fixed seeds find the global minimum of two tilted double wells; the same
// seed gives the same listing and the writer sees every strict improvement.
TEST(AnnealSingle, FindsGlobalMinimumReproducibly) {
  const double x0 = well_minimum(0.3), y0 = well_minimum(0.2);
  for (int seed : {11, 2024, 77777}) {
    Annealing_State_Type st = make_state(2, -2.0f, 2.0f, 1.0f);
    Annealing_Conditions_Type c = make_conditions(seed);
    std::vector<float> seen;
    Best_Writer w = [&seen](const std::string& text, const Array1<float>&, float cost) {
      EXPECT_EQ(text, "viewer");
      seen.push_back(cost);
    };
    std::string a = run_single(two_wells, c, st, std::nullopt, std::string("viewer"), w);
    EXPECT_NEAR(st.best_value(1), x0, 0.02) << "seed " << seed;
    EXPECT_NEAR(st.best_value(2), y0, 0.02) << "seed " << seed;
    ASSERT_FALSE(seen.empty());
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i], seen[i - 1]);
    EXPECT_FLOAT_EQ(seen.back(), st.best_cost);

    Annealing_State_Type again = make_state(2, -2.0f, 2.0f, 1.0f);
    Annealing_Conditions_Type c2 = make_conditions(seed);
    std::string b = run_single(two_wells, c2, again);
    EXPECT_EQ(a, b);
    EXPECT_EQ(st.best_value(1), again.best_value(1));
  }
}

// Seed 0 takes a seed from the clock (kept in Anneal_Clock_Seed, not
// listed): a run with that seed repeats the best configuration.
TEST(AnnealSingle, ClockSeedRepeats) {
  Annealing_State_Type st = make_state(2, -2.0f, 2.0f, 1.0f);
  Annealing_Conditions_Type c = make_conditions(0);
  c.num_temps = 5;
  std::string listing = run_single(two_wells, c, st);
  EXPECT_EQ(listing.find("Random seed taken from the system clock"), std::string::npos) << listing;
  const int seed = Anneal_Clock_Seed;
  EXPECT_NE(seed, 0);
  Annealing_State_Type again = make_state(2, -2.0f, 2.0f, 1.0f);
  Annealing_Conditions_Type c2 = make_conditions(seed);
  c2.num_temps = 5;
  run_single(two_wells, c2, again);
  EXPECT_EQ(st.best_value(1), again.best_value(1));
  EXPECT_EQ(st.best_value(2), again.best_value(2));
  EXPECT_EQ(st.best_cost, again.best_cost);
}

// Step rules on a constant cost (every move accepted, ratio 1): variable
// steps grow by 1 + 2 (1 - 0.6) / 0.4 = 3 per temperature up to the range;
// constant steps stay; nalgor 0 starts from the range itself.
TEST(AnnealSingle, StepRules) {
  struct Case { int nalgor; int temps; float expected; };
  const Case cases[] = {{1, 1, 1.2f}, {1, 2, 3.6f}, {1, 3, 4.0f}, {2, 3, 0.4f}, {0, 1, 4.0f}};
  for (const Case& k : cases) {
    Annealing_State_Type st = make_state(2, -2.0f, 2.0f, 0.0f);  // loaded steps 0.4
    Annealing_Conditions_Type c = make_conditions(21);
    c.nalgor = k.nalgor;
    c.num_temps = k.temps;
    auto constant = [](const Array1<float>&, float& f) { f = 1.0f; };
    run_single(constant, c, st);
    EXPECT_NEAR(st.step(1), k.expected, 1e-5f) << "nalgor " << k.nalgor << " temperatures " << k.temps;
    EXPECT_NEAR(st.step(2), k.expected, 1e-5f) << "nalgor " << k.nalgor << " temperatures " << k.temps;
  }
}

// The log file: two header lines and one line per completed temperature.
TEST(AnnealSingle, LogFileLines) {
  auto dir = std::filesystem::temp_directory_path() / ("korv_anneal_" + test_name());
  std::filesystem::create_directories(dir);
  const std::string code = (dir / "run").string();
  Annealing_State_Type st = make_state(2, -2.0f, 2.0f, 1.0f);
  Annealing_Conditions_Type c = make_conditions(5);
  c.num_temps = 4;
  c.min_accept = 0.0001f;
  run_single(two_wells, c, st, code);
  const int u = 42;
  ASSERT_EQ(io::open_unit(u, code + ".anl", {io::FileStatus::Old, io::FileAction::Read}), 0);
  std::vector<std::string> l;
  std::string line;
  while (io::read_line(u, line) == 0) l.push_back(line);
  io::close_unit(u);
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l[0].rfind("! Simulated Anneling Run with cost function:", 0), 0u);
  EXPECT_EQ(l[5].substr(0, 4), "   4");
  std::filesystem::remove_all(dir);
}

// Below the cost threshold the best configuration is locally optimised:
// Rosenbrock's valley, minimum 0 at (1, 1).
TEST(AnnealSingle, ThresholdLocalOptimisationOnRosenbrock) {
  Annealing_State_Type st = make_state(2, -2.0f, 2.0f, 0.0f);
  Annealing_Conditions_Type c = make_conditions(99);
  c.cost_threshold = 0.5f;
  auto rosenbrock = [](const Array1<float>& v, float& f) {
    const double x = v(1), y = v(2);
    f = static_cast<float>(100 * (y - x * x) * (y - x * x) + (1 - x) * (1 - x));
  };
  std::string listing = run_single(rosenbrock, c, st);
  EXPECT_NE(listing.find("Local Optimization of the best configuration"), std::string::npos);
  EXPECT_LT(st.best_cost, 1e-3f);
  EXPECT_NEAR(st.best_value(1), 1.0f, 0.05f);
  EXPECT_NEAR(st.best_value(2), 1.0f, 0.1f);
  EXPECT_EQ(st.value(1), st.best_value(1));
}

Annealing_Multistate_Type make_multistate(int n, int nconf, float lo, float hi, float start) {
  Array1<int> con(n, 0);
  Array2<float> bounds(3, n);
  Array1<std::string> names(n, std::string(20, ' '));
  Array1<float> values(n, start);
  for (int i = 1; i <= n; ++i) {
    bounds(1, i) = lo;
    bounds(2, i) = hi;
    bounds(3, i) = 0.1f * (hi - lo);
  }
  Annealing_Multistate_Type st;
  Load_Multistate_Vector(n, nconf, con, bounds, names, values, st);
  return st;
}

std::string run_multi(bool local, const Cost_Procedure& cost, Annealing_Conditions_Type& c,
                      Annealing_Multistate_Type& st, const Best_Writer& w = {}) {
  const int lun = 43;
  io::open_unit_memory(lun);
  std::optional<std::string> viewer;
  if (w) viewer = "viewer";
  if (local)
    SimAnneal_MultiConf_LocalOpt(cost, c, st, lun, std::nullopt, viewer, w);
  else
    SimAnneal_MultiConf(cost, c, st, lun, std::nullopt, viewer, w);
  std::string text = io::memory_contents(lun);
  io::close_unit(lun);
  return text;
}

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// Both multi-configuration engines find the global minimum of the two tilted
// double wells with fixed seeds, and repeat themselves with the same seed.
TEST(AnnealMulti, FindsGlobalMinimumReproducibly) {
  const double x0 = well_minimum(0.3), y0 = well_minimum(0.2);
  for (bool local : {false, true}) {
    for (int seed : {5, 4242}) {
      Annealing_Multistate_Type st = make_multistate(2, 4, -2.0f, 2.0f, 1.0f);
      Annealing_Conditions_Type c = make_conditions(seed);
      c.num_conf = 4;
      std::vector<float> seen;
      Best_Writer w = [&seen](const std::string&, const Array1<float>&, float cost) { seen.push_back(cost); };
      std::string a = run_multi(local, two_wells, c, st, w);
      ASSERT_FALSE(Anneal_Error_Flag);
      EXPECT_NEAR(st.best_value(1), x0, 0.03) << "local " << local << " seed " << seed;
      EXPECT_NEAR(st.best_value(2), y0, 0.03) << "local " << local << " seed " << seed;
      ASSERT_FALSE(seen.empty());
      for (size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i], seen[i - 1]);
      // The convergence message comes at most once and ends the run.
      EXPECT_LE(count_of(a, " => Convergence reached, look the list of configurations"), 1u);
      EXPECT_NE(a.find(local ? " :: from configuration: " : "optimization)= "), std::string::npos);

      Annealing_Multistate_Type again = make_multistate(2, 4, -2.0f, 2.0f, 1.0f);
      Annealing_Conditions_Type c2 = make_conditions(seed);
      c2.num_conf = 4;
      EXPECT_EQ(a, run_multi(local, two_wells, c2, again, w));
      EXPECT_EQ(st.best_value(1), again.best_value(1));
    }
  }
}

// More configurations than the work arrays hold are refused before any output.
TEST(AnnealMulti, RefusesMoreThanThirtyConfigurations) {
  Annealing_Multistate_Type st = make_multistate(2, 2, 0.0f, 1.0f, 0.5f);
  st.n_configs = 31;
  Annealing_Conditions_Type c = make_conditions(1);
  std::string listing = run_multi(false, two_wells, c, st);
  EXPECT_TRUE(Anneal_Error_Flag);
  EXPECT_TRUE(listing.empty());
}

// Configurations whose mean vectors differ by less than min(0.2, half their
// summed spreads) are equal: the higher-numbered ones die and are no longer
// reported; the run then reaches its last temperature without the
// convergence message.
TEST(AnnealMulti, EqualConfigurationsDie) {
  Annealing_Multistate_Type st = make_multistate(2, 3, 0.0f, 1.0f, 0.5f);
  st.refine_code(1) = 0;  // equal in all configurations
  Annealing_Conditions_Type c = make_conditions(8);
  c.num_conf = 3;
  c.num_temps = 3;
  c.nalgor = 0;  // full-range steps: spreads near 1/sqrt(12)
  c.nm_cycl = 41;
  c.num_therm = 1;
  auto constant = [](const Array1<float>&, float& f) { f = 2.0f; };
  std::string listing = run_multi(false, constant, c, st);
  EXPECT_EQ(count_of(listing, " => Configuration #  2 dead, because it is equal to Configuration #  1"), 1u);
  EXPECT_EQ(count_of(listing, " => Configuration #  3 dead, because it is equal to Configuration #  1"), 1u);
  EXPECT_EQ(count_of(listing, "     Conf:   1"), 3u);
  EXPECT_EQ(count_of(listing, "     Conf:   2"), 0u);
  EXPECT_EQ(count_of(listing, "Convergence reached"), 0u);
}

// LocalOpt engine: a mean cost below the threshold sends every live
// configuration to the local search (or it dies as equal to another); the
// last one to die ends the run with one message.
TEST(AnnealMulti, ThresholdSendsConfigurationsToLocalSearch) {
  Annealing_Multistate_Type st = make_multistate(2, 4, -2.0f, 2.0f, 1.0f);
  Annealing_Conditions_Type c = make_conditions(31);
  c.num_conf = 4;
  c.cost_threshold = 50.0f;  // above every cost within the limits
  std::string listing = run_multi(true, two_wells, c, st);
  const size_t optimised = count_of(listing, "dead, because it has been locally optimized (cost < Threshold)");
  EXPECT_GE(optimised, 1u);
  EXPECT_EQ(optimised + count_of(listing, "dead, because it is equal to"), 4u);
  EXPECT_EQ(count_of(listing, " => Convergence reached, look the list of configurations"), 1u);
  float lowest = st.config_cost(1);
  for (int j = 2; j <= 4; ++j) lowest = std::min(lowest, st.config_cost(j));
  float f = 0.0f;
  two_wells(st.best_value, f);
  EXPECT_LE(f, lowest + 1e-6f);
  // Each optimised configuration lies in one of the four wells: the
  // gradient of the two wells vanishes there.
  for (int j = 1; j <= 4; ++j) {
    const std::string tag = " => Configuration #  " + std::to_string(j) + " dead, because it has been locally";
    if (listing.find(tag) == std::string::npos) continue;
    for (int i = 1; i <= 2; ++i) {
      const double x = st.value(i, j), a = i == 1 ? 0.3 : 0.2;
      EXPECT_NEAR(4 * x * x * x - 4 * x + a, 0.0, 0.05) << "configuration " << j;
    }
  }
}

TEST(AnnealReport, StateVectorAndConditionsLayouts) {
  Array1<int> con{1, 0};
  Array2<float> bounds(3, 2);
  bounds(1, 1) = 0.0f; bounds(2, 1) = 1.0f; bounds(3, 1) = 0.1f;
  bounds(1, 2) = -2.0f; bounds(2, 2) = 2.5f; bounds(3, 2) = 0.5f;
  Array1<std::string> names{"x_Ti", "Scale_factor_of_phase"};
  Array1<float> values{0.25f, -1.5f};
  Annealing_State_Type st;
  Load_State_Vector(2, con, bounds, names, values, st);
  const int lun = 44;
  io::open_unit_memory(lun);
  Report_State_Vector(lun, st, "INITIAL STATE  ");
  std::string got = io::memory_contents(lun);
  io::close_unit(lun);
  const std::string expected =
      "\n"
      "     =================================================\n"
      "     => SIMULATED ANNEALING STATE VECTOR: INITIAL STATE\n"
      "     =================================================\n"
      "\n"
      "   Num    Name       Value     Low_lim    High_Lim    BCond      Step    Code   BestConf\n"
      "     1   x_Ti         0.25000     0.00000     1.00000      1     0.10000      1     0.25000\n"
      "     2   Scale_fa    -1.50000    -2.00000     2.50000      0     0.50000      1    -1.50000\n";
  EXPECT_EQ(got, expected);

  Annealing_Conditions_Type c;
  c.num_conf = 3;
  c.cost_threshold = 2.5f;
  c.seed_value = 77;
  io::open_unit_memory(lun);
  Report_Annealing_Conditions(lun, c);
  got = io::memory_contents(lun);
  io::close_unit(lun);
  EXPECT_NE(got.find(" =>              Initial Temperature:    5.000\n"), std::string::npos);
  EXPECT_NE(got.find(" => Corana's variable step algorithm  \n"), std::string::npos);
  EXPECT_NE(got.find(" => Number of paralell configurations:        3\n =>   Cost threshold for good configs:    2.500\n"),
            std::string::npos);
  EXPECT_NE(got.find(" =>     Initial Seed selected by user:       77\n"), std::string::npos);
  EXPECT_NE(got.find(" =>    Initial random configuration \n"), std::string::npos);
}

// Without an accepted move after thermalisation a temperature shows one
// accepted move: 100 / (npar * Nstat) percent, and the current cost as mean.
TEST(AnnealSingle, NoAcceptedMoveShowsOneMove) {
  Annealing_State_Type st = make_state(2, 0.0f, 1.0f, 0.5f);
  Annealing_Conditions_Type c = make_conditions(4);
  c.T_ini = 0.001f;
  c.num_temps = 2;
  c.nalgor = 2;
  c.nm_cycl = 5;
  c.num_therm = 1;
  c.initial_mode = 1;
  auto steep = [](const Array1<float>& v, float& f) { f = 3.0f + 1.0e6f * (std::fabs(v(1) - 0.5f) + std::fabs(v(2) - 0.5f)); };
  std::string listing = run_single(steep, c, st);
  auto acc = acceptances(listing);
  ASSERT_EQ(acc.size(), 2u);
  EXPECT_FLOAT_EQ(acc[0], 12.5f);
  EXPECT_NE(listing.find("  < Unnamed Cost Function>:  3.000000\n"), std::string::npos);
  EXPECT_FLOAT_EQ(st.best_cost, 3.0f);
}

// The closing prompt ends at the end of standard input as after Enter.
TEST(AnnealConsole, WaitEndsAtEndOfInput) {
  ASSERT_EQ(io::open_unit_text(5, ""), 0);
  Wait_Enter_Key_Annealing();
  std::string line;
  EXPECT_EQ(io::read_line(5, line), io::io_end);
  io::close_unit(5);
}

TEST(AnnealLocal, StrictMinimumStopsAfterSevenHalvings) {
  int calls = 0;
  auto bowl = [&calls](const Array1<float>& v, float& f) {
    ++calls;
    f = (v(1) - 0.3f) * (v(1) - 0.3f) + (v(2) + 0.2f) * (v(2) + 0.2f);
  };
  Array1<float> x(anneal_max_par, 0.0f);
  x(1) = 0.3f;
  x(2) = -0.2f;
  Array1<float> lo(anneal_max_par, -1.0f), hi(anneal_max_par, 1.0f);
  Array1<int> code(anneal_max_par, 0);
  float f = 5.0f;
  Random_Direction_Search(bowl, 2, x, f, lo, hi, code);
  // 0.001 / 2^7 < 1e-5 after 14 directions failed in both senses.
  EXPECT_EQ(calls, 1 + 14 * 2);
  EXPECT_FLOAT_EQ(f, 0.0f);
  EXPECT_FLOAT_EQ(x(1), 0.3f);
  EXPECT_FLOAT_EQ(x(2), -0.2f);
}

TEST(AnnealLocal, DescendsKeepsFixedAndEqualLimitParameters) {
  auto bowl = [](const Array1<float>& v, float& f) {
    f = 0.0f;
    for (int i = 1; i <= 3; ++i) f += (v(i) - 0.5f) * (v(i) - 0.5f);
  };
  Array1<float> x(anneal_max_par, 0.0f);
  x(1) = 0.45f;
  x(2) = 0.9f;   // periodic, but its refine code is 0
  x(3) = 0.2f;   // equal limits, bounded
  Array1<float> lo(anneal_max_par, 0.0f), hi(anneal_max_par, 1.0f);
  lo(3) = hi(3) = 0.2f;
  Array1<int> bcode(anneal_max_par, 0);
  bcode(2) = 1;
  Array1<int> codes(anneal_max_par, 1);
  codes(2) = 0;
  float f = 0.0f;
  Random_Direction_Search(bowl, 3, x, f, lo, hi, bcode, &codes);
  EXPECT_NEAR(x(1), 0.5f, 1e-3f);
  EXPECT_FLOAT_EQ(x(2), 0.9f);
  EXPECT_FLOAT_EQ(x(3), 0.2f);
  EXPECT_NEAR(f, 0.16f + 0.09f, 1e-5f);
}

}  // namespace korv_annealing_engine_test

}  // namespace korv
