// The supercell searches: a triclinic 5 x 5 x 5 superlattice search (one
// given cell, 50 random cells) and a propagation-vector scan of 10^5 grid
// points over about 5000 parents.
#include <benchmark/benchmark.h>

#include <cmath>

#include "korv_random.h"
#include "supercell_search.h"

namespace {

// Times supercell::superlattice and supercell::propscan without any console or file traffic. The
// channels made here discard what is written and answer each read with an empty line and false.
// Both benchmarks build their input and channels anew inside the timed loop.
supercell::Channels quiet() {
  supercell::Channels c;
  c.window = [](std::string_view) {};
  c.file = [](std::string_view) {};
  c.read = [](std::string& l) {
    l.clear();
    return false;
  };
  return c;
}

supercell::Input triclinic(int ntrials) {
  supercell::Input in;
  in.nobs = 6;
  in.nsol = 10;
  in.idat = 2;
  in.ind = 1;
  in.cell = {4.1, 4.6, 5.3, 84, 97, 103};
  in.lambda = 1.5;
  // The observations are computed from a cell with a and b doubled (8.2 = 2 x 4.1, 9.2 = 2 x 4.6),
  // so a 2 x 2 x 1 supercell of in.cell explains them.
  const supercell::Reciprocal r = supercell::recip({8.2, 9.2, 5.3, 84, 97, 103});
  const int hkl[6][3] = {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, -1, 1}, {3, 1, 0}, {1, 3, 1}};
  for (const auto& h : hkl) {
    in.sobs.push_back(supercell::qval(r, h[0], h[1], h[2]));
    in.tol_s.push_back(0.002);
    // Bragg's law in degrees, 2 asin(lambda s / 2); the 1.5 must equal in.lambda.
    in.tth_obs.push_back(2.0 * std::asin(1.5 * in.sobs.back() / 2.0) * 57.29577951308232);
  }
  // Leaves ten tolerances, here 0.02, above the largest observation.
  for (size_t i = 0; i < in.sobs.size(); ++i) in.smax = std::max(in.smax, in.sobs[i] + 10.0 * in.tol_s[i]);
  in.ia_max = in.ib_max = in.ic_max = 5;
  in.ntrials = ntrials;
  in.csystem = 1;
  in.delta = {0.02, 0.02, 0.02, 0.2, 0.2, 0.2};
  // Bounds of the cell at plus or minus delta: a runs from 4.08 to 4.12, alpha from 83.8 to 84.2.
  for (int j = 0; j < 6; ++j) in.cell_min[j] = in.cell[j] - in.delta[j], in.cell_max[j] = in.cell[j] + in.delta[j];
  return in;
}

void BM_Superlattice(benchmark::State& state) {
  // Seeded once, before the loop: runs start from the same sequence, while later iterations
  // continue it.
  korv::seed_uniform_source({1, 2});
  for (auto _ : state) {
    supercell::Input in = triclinic(static_cast<int>(state.range(0)));
    supercell::Channels io = quiet();
    benchmark::DoNotOptimize(supercell::superlattice(in, io));
  }
}
BENCHMARK(BM_Superlattice)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_Propscan(benchmark::State& state) {
  for (auto _ : state) {
    supercell::Input in;
    in.nobs = 3;
    in.nsol = 10;
    in.idat = 2;
    in.cell = {5, 5, 5, 90, 90, 90};
    in.lambda = 1.0;
    in.sobs = {0.95, 1.02, 1.1};
    in.tol_s = {0.001, 0.001, 0.001};
    in.tth_obs = {56, 61, 66};
    in.kvt = 1;
    in.ilat = 1;
    in.icond = 1;
    in.k_min = {0, 0, 0};
    in.k_max = {0.5, 0.5, 0.5};
    in.n_div = {45, 45, 45};  // 46^3 = 97336 points
    in.r_admis = 5.0;
    supercell::Channels io = quiet();
    benchmark::DoNotOptimize(supercell::propscan(in, io));
  }
}
BENCHMARK(BM_Propscan)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
