// layerfault refinement: one evaluation of the cost function (a full
// evaluation and a derivative column) of a 10-parameter fit on 10^4 points,
// and a whole synthetic fit.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "korv_os.h"
#include "korv_random.h"
#include "layerfault_fit.h"
#include "layerfault_model.h"
#include "layerfault_run.h"

namespace {

using namespace layerfault;

// The growth-fault model of close-packed carbon layers (neutrons, FWHM 0.9
// degrees); codes refine the given items.
std::vector<std::string> model_lines(const std::string& cell_code, const std::string& profile_code,
                                     const std::string& atom_code, const std::string& a_same, const std::string& a_other,
                                     const std::string& c) {
  return {"TITLE", "  benchmark", "INSTRUMENTAL", "  Radiation neutron", "  Wavelength 1.5",
          "  Pseudo-Voigt 0.0 0.0 0.8 0.0 100000.0 100000.0", "   " + profile_code, "STRUCTURAL",
          "  Cell 2.5 2.5 " + c + " 120", "   " + cell_code, "  Symm 6/mmm", "  Nlayers 2", "  Lwidth infinite",
          "LAYER 1", "  Lsym none", "  Atom C 1 0.0 0.0 0.0 0.5 1.0", "   " + atom_code, "LAYER 2 = 1", "STACKING",
          "  Recursive", "  Infinite", "TRANSITIONS", "  LT " + a_same + " 2/3 1/3 1.0", "   -91 0 0 0",
          "  LT " + a_other + " 1/3 2/3 1.0", "   91 0 0 0", "  LT " + a_other + " 2/3 1/3 1.0", "   91 0 0 0",
          "  LT " + a_same + " 1/3 2/3 1.0", "   -91 0 0 0"};
}

void write(const std::string& name, const std::vector<std::string>& lines) {
  std::ofstream out(name);
  for (const std::string& l : lines) out << l << '\n';
}

// Runs the program quietly on name.
int quiet_run(const std::string& name) {
  korv::io::open_unit_memory(korv::io::stdout_unit);
  korv::io::open_unit_text(korv::io::stdin_unit, "\n");
  const int status = run_layerfault({name});
  korv::io::close_unit(korv::io::stdin_unit);
  korv::io::close_unit(korv::io::stdout_unit);
  korv::io::open_unit(korv::io::stdout_unit, "/dev/stdout", {korv::io::FileStatus::Unknown, korv::io::FileAction::Write});
  return status;
}

struct Scratch {
  std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "layerfault_fit_bench";
  Scratch() {
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
#ifdef KORV_SUITE_DIR
    korv::os::set_environment("PRAVELIN", KORV_SUITE_DIR);
#endif
  }
  ~Scratch() {
    std::filesystem::current_path(home);
    std::filesystem::remove_all(dir);
  }
};

// Simulates points 2-theta points and fits it (scale, U, V, W, cell a, b, c,
// alpha, Biso and one background coefficient: 10 parameters), leaving the fit
// state behind.
void simulate_and_fit(const std::string& range, int max_cycles) {
  std::vector<std::string> sim = model_lines("0 0 0 0", "0 0 0 0 0 0", "0 0 0 0 0", "0.7", "0.3", "2.06");
  sim.insert(sim.end(), {"CALCULATION", "  Simulation", "  Replace_files", "  Powder " + range + " SCALEF 500000 BCKG_LEVEL 100"});
  write("sim.flts", sim);
  korv::seed_uniform_source({4711, 1});
  quiet_run("sim.flts");
  std::vector<std::string> fit_lines =
      model_lines("21 31 41 0", "51 61 71 0 0 0", "0 0 0 81 0", "0.694", "0.306", "2.1012");
  fit_lines.insert(fit_lines.end(), {"CALCULATION", "  LMA", "  Replace_files", "  Corrmax 60",
                                     "  Maxfun " + std::to_string(max_cycles), "  Tol 0.00001", "  Nprint 0",
                                     "EXPERIMENTAL", "  File sim.dat 480000 11", "  Fformat free", "  Bgrcheb 1",
                                     "  90", "  101"});
  write("fit.flts", fit_lines);
  quiet_run("fit.flts");
}

void BM_LmCostEvaluation(benchmark::State& state) {
  Scratch scratch;
  simulate_and_fit("10 110 0.01", 1);  // 10001 points; the state of a fit
  const int m = fit.obs_pattern.npts, n = model.n_free;
  korv::Array1<float> x(n, 0.0f), fvec(m, 0.0f);
  for (int P = 1; P <= n; ++P) x(P) = fit.lm_last_x(P);
  korv::io::open_unit_memory(korv::io::stdout_unit);
  for (auto _ : state) {
    int iflag = 1;  // full evaluation
    LM_COST(m, n, x, fvec, iflag);
    x(3) *= 1.0001f;  // and a derivative column of the cell
    iflag = 1;
    LM_COST(m, n, x, fvec, iflag);
    benchmark::DoNotOptimize(fvec.data());
  }
  korv::io::close_unit(korv::io::stdout_unit);
  korv::io::open_unit(korv::io::stdout_unit, "/dev/stdout", {korv::io::FileStatus::Unknown, korv::io::FileAction::Write});
  state.counters["points"] = m;
  state.counters["parameters"] = n;
}
BENCHMARK(BM_LmCostEvaluation)->Unit(benchmark::kMillisecond);

void BM_SyntheticFit(benchmark::State& state) {
  Scratch scratch;
  for (auto _ : state) simulate_and_fit("20 60 0.05", 300);
}
BENCHMARK(BM_SyntheticFit)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
