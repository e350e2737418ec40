// The optimizer's general cost on 20 atoms in P2_12_12_1 (60 coordinates), 2000
// reflections and the costs Fobs-Fcal, distance restraints, bond valence and
// anti-bump: evaluations per second of the full path and of single moves
// (kept or put back, as an engine makes them), with and without the viewer
// file; and one run of the program on fluorapatite from a random start.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "korv_io_units.h"
#include "korv_refinement_codes.h"
#include "korv_structure_factors.h"
#include "korv_structure_files.h"
#include "thermopt_cost_setup.h"
#include "thermopt_general_cost.h"
#include "thermopt_observations.h"
#include "thermopt_program.h"
#include "thermopt_state.h"
#include "thermopt_test_structures.h"

namespace {

namespace fs = std::filesystem;
using namespace korv;
using namespace thermopt;

// The directory is made on the first call and the same path is returned from then on. The process
// id in its name keeps two benchmark processes that run at once out of each other's files.
fs::path Work() {
  static const fs::path d = [] {
    fs::path p = fs::temp_directory_path() / ("thermopt_bench_" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
  }();
  return d;
}

// 5 Mg, 5 Si and 10 O at random general positions of P2_12_12_1, a, b, c =
// 10, 11, 12 A; the 2000 reflections h, k, l >= 0 of lowest s.
void Set_Up() {
  // The library calls a benchmark function several times while it settles the number of
  // iterations, and three benchmarks share this job. The files and the global Opt_ tables are
  // therefore built once; later calls just reset the cost.
  static bool done = false;
  if (done) {
    Reset_General_Cost();
    return;
  }
  done = true;
  std::mt19937 gen(5);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  std::ostringstream klf;
  klf << "TITLE bench\nCELL 10 11 12 90 90 90\nSPGR P 21 21 21\n";
  const char* chem[3] = {"Mg", "Si", "O"};
  const int charge[3] = {2, 4, -2};
  for (int i = 0; i < 20; ++i) {
    // Atoms 0-4 are Mg, 5-9 Si and 10-19 O, and the number in the label runs on across the
    // elements: Mg1-Mg5, Si6-Si10, O11-O20. The vary and DFIX lines below rely on these labels.
    const int k = i < 5 ? 0 : (i < 10 ? 1 : 2);
    char line[128];
    std::snprintf(line, sizeof line, "ATOM %s%d %s %.4f %.4f %.4f 0.5 1.0 0.0 %d\n", chem[k], i + 1, chem[k], u(gen),
                  u(gen), u(gen), charge[k]);
    klf << line;
  }
  for (int i = 0; i < 20; ++i)
    klf << "vary xyz " << chem[i < 5 ? 0 : (i < 10 ? 1 : 2)] << i + 1 << " 0 1 0.05 1\n";
  // Pairs each Si with an O of its own: Si6 with O11, up to Si10 with O15.
  for (int i = 6; i <= 10; ++i) klf << "DFIX 1.62 0.02 Si" << i << " O" << i + 5 << "\n";
  klf << "damin O  O  2.5 6\ndamin Mg Si 2.8 8\n"
         "opti fobs-fcal 1.0 dis-restr 0.2 bond-valence 0.3 anti_bump 0.2\nradi xrays\nwave 1.5406\n";
  korv::test::write_file((Work() / "bench.klf").string(), klf.str());
  std::vector<std::pair<double, std::array<int, 3>>> all;
  for (int h = 0; h <= 20; ++h)
    for (int k = 0; k <= 20; ++k)
      for (int l = 0; l <= 20; ++l) {
        if (h + k + l == 0) continue;
        // The screw axes extinguish the odd orders on the three axes: (0 0 3) is left out, (0 0 2)
        // stays. Of the 9261 index triples 9230 remain, well over the 2000 taken below.
        if ((h == 0 && k == 0 && l % 2) || (h == 0 && l == 0 && k % 2) || (k == 0 && l == 0 && h % 2)) continue;
        // This is s = 1/(2d) for a cell with right angles; (2 0 0) gives 0.5 * sqrt(4/100) = 0.1.
        // The limit of 20 does not cut the list: the lowest s beyond it, at l = 21, is 0.875,
        // while the 2000th reflection lies near 0.7.
        all.push_back({0.5 * std::sqrt(h * h / 100.0 + k * k / 121.0 + l * l / 144.0), {h, k, l}});
      }
  // A stable sort leaves reflections of equal s in loop order, so the choice at the cut does not
  // depend on the library's sort.
  std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::ostringstream hkl;
  for (int n = 0; n < 2000; ++n)
    hkl << all[n].second[0] << " " << all[n].second[1] << " " << all[n].second[2] << " " << 10.0 + u(gen) * 50.0
        << " 1.0\n";
  korv::test::write_file((Work() / "bench.hkl").string(), hkl.str());

  // The order matters from here on: the atoms give the size of the parameter vectors, the codes
  // are cleared before the vary lines set them, and the structure factors need both atoms and
  // reflections.
  Opt_Lines = File_Lines_Type{};
  Read_Structure_File((Work() / "bench.klf").string(), Opt_Cell, Opt_SpaceGroup, Opt_Atoms, "klf", std::nullopt,
                      nullptr, &Opt_Lines);
  // Room for 11 parameters an atom, 220 in all; the vary lines use 60 of them.
  Init_Refinable_Vectors(11 * Opt_Atoms.natoms);
  Num_Refinable = 0;
  Readn_Set_CostFunctPars(Opt_Lines);
  Allocate_Restraints_From_Lines(Opt_Lines);
  Init_Refinement_Codes(&Opt_Atoms);
  Read_Refinement_Instructions(Opt_Lines, 1, Opt_Lines.nlines, Opt_Atoms, Opt_SpaceGroup);
  // Unit 6 is kept in memory during the read, so that text written to it stays out of the
  // benchmark's report.
  io::open_unit_memory(6);
  Read_Observations((Work() / "bench.hkl").string(), Opt_Cell, Opt_SpaceGroup, true, Obs_Reflections);
  io::close_unit(6);
  Init_Structure_Factors(Obs_Reflections, Opt_Atoms, Opt_SpaceGroup, Cost_Radiation, Cost_Lambda);
  // 60 is 20 atoms times x, y, z, and 2000 the number of lines written above. A mismatch is
  // reported on stderr and does not stop the run.
  if (Cost_Error || Parser_Error_Flag || Obs_Error || StrFac_Error_Flag || Num_Refinable != 60 ||
      Obs_Reflections.nref != 2000)
    std::fprintf(stderr, "bench set-up failed (%d parameters, %d reflections)\n", Num_Refinable, Obs_Reflections.nref);
  Reset_General_Cost();
}

// A copy of the current parameters, numbered from 1. It needs Set_Up first, which fixes
// Num_Refinable.
Array1<float> Values() {
  Array1<float> v(Num_Refinable, 0.0f);
  for (int i = 1; i <= Num_Refinable; ++i) v(i) = Param_Value(i);
  return v;
}

// Every parameter moves: the full path each call.
void BM_General_Cost_Full(benchmark::State& s) {
  Set_Up();
  Array1<float> v = Values();
  float c = 0.0f, sign = 1.0f;
  for (auto _ : s) {
    // The shift changes sign at each call, so the parameters swing between two points 0.001 apart
    // and do not drift away from the start.
    for (int i = 1; i <= v.size(); ++i) v(i) += sign * 1.0e-3f;
    sign = -sign;
    General_Cost(v, c);
    benchmark::DoNotOptimize(c);
  }
  s.SetItemsProcessed(s.iterations());
  s.counters["full"] = General_Cost_Full_Count;
}

// One parameter a call; half of the moves are put back with the next one.
void single_moves(benchmark::State& s, bool lvs) {
  Set_Up();
  Array1<float> v = Values();
  float c = 0.0f;
  // An untimed call at the start point, so that the first timed move is already a small change
  // from a known state.
  General_Cost(v, c);
  std::mt19937 gen(7);
  std::uniform_int_distribution<int> pick(1, v.size());
  std::uniform_real_distribution<float> step(-0.02f, 0.02f);
  Array1<float> kept = v;
  // The file name and the viewer's instructions travel in one string, parted by blanks and
  // semicolons.
  const std::string text = (Work() / "bench.lvs").string() + "  CONN Si O 0 2.0;POLY Si";
  int n = 0;
  for (auto _ : s) {
    // Going back to the kept point undoes a refused move in the same call that makes the next one.
    // Call 1 is not kept, so call 2 restores one parameter and moves another; call 2 is kept, so
    // call 3 changes a single one.
    v = kept;
    v(pick(gen)) += step(gen);
    General_Cost(v, c);
    // Written inside the timed loop and for refused moves too, so the difference from the run
    // without it is the cost of the file.
    if (lvs) Write_LVS(text, v, c);
    if (++n % 2 == 0) kept = v;
    benchmark::DoNotOptimize(c);
  }
  s.SetItemsProcessed(s.iterations());
  s.counters["update"] = General_Cost_Update_Count;
  s.counters["full"] = General_Cost_Full_Count;
}
void BM_General_Cost_Single(benchmark::State& s) { single_moves(s, false); }
void BM_General_Cost_Single_With_LVS(benchmark::State& s) { single_moves(s, true); }

// The program on the fluorapatite job of the recovery test (four
// configurations, seed 1).
void BM_Thermopt_Fluorapatite(benchmark::State& s) {
  using namespace thermopt::test_structures;
  const fs::path d = Work();
  // The observed data are calculated from the published structure, which gives the search a
  // solution to reach.
  Write_Hkl(d / "fap.hkl", {apatite_a, apatite_a, apatite_c, 90, 90, 120}, Apatite_Cell(Apatite_Published()), 0.5,
            false);
  std::ostringstream j;
  j << "TITLE fluorapatite\nCELL 9.371724 9.371724 6.885867 90 90 120\nSPGR P 63/m\n"
    << Apatite_Atoms(Apatite_Published())
    << "vary xyz Ca1 0 1 0.05 1 Ca2 0 1 0.05 1 P3 0 1 0.05 1\nvary xyz O5 0 1 0.05 1 O6 0 1 0.05 1 O7 0 1 0.05 1\n"
       "DFIX 1.54 0.05 P3 O5 P3 O6 P3 O7\nopti fobs-fcal 1.0 bond-valence 0.05 dis-restr 0.01\nradi xrays\n"
       "wave 1.540562\nHKL-OBS "
    << (d / "fap.hkl").string()
    << "\nSIM_ANN\nCostNam  fluorapatite\nTemParM  5.0 0.90 60\nAlgor_T  0 4 60 5 0.001\nSeedVal  1\nInitCon  RAN\n";
  korv::test::write_file((d / "fap.klf").string(), j.str());
  for (auto _ : s) {
    // Both units are opened anew for each run: unit 5 offers a single blank line as input, and
    // unit 6 collects the output in memory.
    io::open_unit_memory(6);
    io::open_unit_text(5, "\n");
    benchmark::DoNotOptimize(Run_Thermopt({(d / "fap").string()}));
    io::close_unit(5);
    io::close_unit(6);
  }
}

}  // namespace

// Benchmarks run in the order of registration by default, so the first one here pays for Set_Up,
// outside its timed loop.
BENCHMARK(BM_General_Cost_Full)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_General_Cost_Single)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_General_Cost_Single_With_LVS)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Thermopt_Fluorapatite)->Unit(benchmark::kSecond)->Iterations(1);
