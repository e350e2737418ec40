// Space groups: the record's construction and copy, Set_SpaceGroup of single
// groups and of every tabulated setting (by its Hermann-Mauguin and by its
// Hall symbol, and from all its operators), and the
// inner-loop operator routines (applyso,
// lattice_trans) over 10^7 calls, with the heap blocks and bytes each call
// requests (expected 0 in the inner loops).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#ifdef KORV_HAVE_CCTBX
#include <cctbx/sgtbx/space_group.h>
#include <cctbx/sgtbx/space_group_type.h>
#endif

#include "heap_counter.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_symmetry_tables.h"

namespace {

using namespace korv;

// Heap blocks and bytes per iteration, as counters.
struct Heap_Tally {
  long long blocks0 = korv_bench::heap_allocations();
  long long bytes0 = korv_bench::heap_allocated();
  void report(benchmark::State& state, double per) const {
    state.counters["allocations"] = static_cast<double>(korv_bench::heap_allocations() - blocks0) / per;
    state.counters["bytes"] = static_cast<double>(korv_bench::heap_allocated() - bytes0) / per;
  }
};

// A default record.
void BM_default_record(benchmark::State& state) {
  const Heap_Tally tally;
  for (auto _ : state) {
    Space_Group_Type g;
    benchmark::DoNotOptimize(&g);
  }
  tally.report(state, static_cast<double>(state.iterations()));
}
BENCHMARK(BM_default_record);

// Copy of a default record (0) and of P 21/c (1) and F m -3 m (2).
void BM_copy_record(benchmark::State& state) {
  const char* const symbols[] = {"", "P 21/c", "F m -3 m"};
  Space_Group_Type g;
  if (state.range(0) > 0) Set_SpaceGroup(symbols[state.range(0)], g);
  const Heap_Tally tally;
  for (auto _ : state) {
    Space_Group_Type c = g;
    benchmark::DoNotOptimize(&c);
  }
  tally.report(state, static_cast<double>(state.iterations()));
}
BENCHMARK(BM_copy_record)->Arg(0)->Arg(1)->Arg(2);

// Set_SpaceGroup of one group, into the same record each time.
void BM_set_spacegroup(benchmark::State& state) {
  const char* const symbols[] = {"P 1", "P 21/c", "F m -3 m"};
  const char* symbol = symbols[state.range(0)];
  state.SetLabel(symbol);
  Space_Group_Type g;
  Set_SpaceGroup(symbol, g);  // the tables are set up outside the timing
  const Heap_Tally tally;
  for (auto _ : state) {
    Set_SpaceGroup(symbol, g);
    benchmark::DoNotOptimize(g.Multiplicity);
  }
  tally.report(state, static_cast<double>(state.iterations()));
}
BENCHMARK(BM_set_spacegroup)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Every one of the 612 settings built from its Hermann-Mauguin symbol (0)
// or from its Hall symbol (1).
void BM_build_all_settings(benchmark::State& state) {
  const bool hall = state.range(0) == 1;
  state.SetLabel(hall ? "Hall" : "HM");
  set_spgr_info();
  Space_Group_Type g;
  Set_SpaceGroup("P 1", g);
  long failures = 0;
  const Heap_Tally tally;
  for (auto _ : state) {
    for (int row = 1; row <= Num_Spgr_Info; ++row) {
      Set_SpaceGroup(hall ? Spgr_Info(row).Hall : Spgr_Info(row).HM, g);
      if (Symm_Error_Flag) ++failures;
      benchmark::DoNotOptimize(g.Multiplicity);
    }
  }
  tally.report(state, static_cast<double>(state.iterations()) * Num_Spgr_Info);
  state.counters["settings"] = Num_Spgr_Info;
  state.counters["failures"] = static_cast<double>(failures);
}
BENCHMARK(BM_build_all_settings)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

#ifdef KORV_HAVE_CCTBX
// The same 612 Hall symbols by cctbx: the group parsed from the symbol and
// its full operator list expanded (0), and with the group's type (number and
// change of basis) determined as well (1).  Symbols it refuses are counted.
void BM_build_all_settings_cctbx(benchmark::State& state) {
  const bool with_type = state.range(0) == 1;
  state.SetLabel(with_type ? "Hall, ops + type" : "Hall, ops");
  set_spgr_info();
  std::vector<std::string> halls;
  for (int row = 1; row <= Num_Spgr_Info; ++row) halls.emplace_back(Spgr_Info(row).Hall);
  long failures = 0, ops = 0;
  for (auto _ : state) {
    ops = 0;
    for (const std::string& h : halls) {
      try {
        const cctbx::sgtbx::space_group g(h);
        const auto all = g.all_ops();
        ops += static_cast<long>(all.size());
        if (with_type) {
          const cctbx::sgtbx::space_group_type t(g);
          benchmark::DoNotOptimize(t.number());
        }
        benchmark::DoNotOptimize(all.begin());
      } catch (const std::exception&) {
        ++failures;
      }
    }
  }
  state.counters["settings"] = static_cast<double>(halls.size());
  state.counters["operators"] = static_cast<double>(ops);
  state.counters["failures"] = static_cast<double>(failures) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_build_all_settings_cctbx)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

// Every setting from all its operators in reverse order ("FIX"): the
// identity found at the end, the setting named from the table.
void BM_fixed_lists_all_settings(benchmark::State& state) {
  set_spgr_info();
  std::vector<Array1<std::string>> lists;
  for (int row = 1; row <= Num_Spgr_Info; ++row) {
    Space_Group_Type g;
    Set_SpaceGroup(Spgr_Info(row).HM, g);
    Array1<std::string> ops(g.Multiplicity);
    for (int i = 1; i <= g.Multiplicity; ++i) ops(i) = g.SymopSymb(g.Multiplicity + 1 - i);
    lists.push_back(ops);
  }
  Space_Group_Type g;
  Set_SpaceGroup(" ", g, &lists[0], lists[0].size(), std::string_view("FIX"));  // keys of the table made here
  long failures = 0, named = 0;
  for (auto _ : state)
    for (const Array1<std::string>& ops : lists) {
      Set_SpaceGroup(" ", g, &ops, ops.size(), std::string_view("FIX"));
      if (Symm_Error_Flag) ++failures;
      if (g.Spg_Number > 0) ++named;
    }
  state.counters["failures"] = static_cast<double>(failures);
  state.counters["named"] = static_cast<double>(named) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_fixed_lists_all_settings)->Unit(benchmark::kMillisecond);

constexpr long Calls = 10000000;

// applyso over the 192 operators of F m -3 m, 10^7 calls in all.
void BM_applyso(benchmark::State& state) {
  Space_Group_Type g;
  Set_SpaceGroup("F m -3 m", g);
  const Vec3f x{{0.1234f, 0.2345f, 0.3456f}};
  const int m = g.Multiplicity;
  const long rounds = Calls / m;
  long allocated = 0;
  for (auto _ : state) {
    const long before = korv_bench::heap_allocations();
    for (long r = 0; r < rounds; ++r)
      for (int i = 1; i <= m; ++i) {
        Vec3f y = applyso(g.SymOp(i), x);
        benchmark::DoNotOptimize(y);
      }
    allocated += korv_bench::heap_allocations() - before;
  }
  state.counters["calls"] = static_cast<double>(rounds * m);
  state.counters["allocations"] = static_cast<double>(allocated);
}
BENCHMARK(BM_applyso)->Unit(benchmark::kMillisecond);

// lattice_trans on differences of images, by letter ("F") and by a group's
// own centring list (a "Z" group), 10^7 calls each.
void BM_lattice_trans(benchmark::State& state) {
  const bool explicit_list = state.range(0) == 1;
  Space_Group_Type g;
  Set_SpaceGroup("F m -3 m", g);
  const Vec3f d[4] = {Vec3f{{0.5f, 0.5f, 0.0f}}, Vec3f{{0.25f, 0.5f, 0.0f}}, Vec3f{{1.0f, 0.0f, -2.0f}},
                      Vec3f{{0.5f, 0.0f, 0.5f}}};
  long allocated = 0;
  long hits = 0;
  for (auto _ : state) {
    const long before = korv_bench::heap_allocations();
    for (long k = 0; k < Calls; ++k) {
      const Vec3f& v = d[k & 3];
      const bool t = explicit_list ? lattice_trans(v, g) : lattice_trans(v, "F");
      hits += t ? 1 : 0;
    }
    allocated += korv_bench::heap_allocations() - before;
  }
  benchmark::DoNotOptimize(hits);
  state.counters["calls"] = static_cast<double>(Calls);
  state.counters["allocations"] = static_cast<double>(allocated);
}
BENCHMARK(BM_lattice_trans)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// get_multip_pos of a general position in F m -3 m (192 images).
void BM_get_multip_pos(benchmark::State& state) {
  Space_Group_Type g;
  Set_SpaceGroup("F m -3 m", g);
  const Vec3f x{{0.1234f, 0.2345f, 0.3456f}};
  long allocated = 0;
  for (auto _ : state) {
    const long before = korv_bench::heap_allocations();
    benchmark::DoNotOptimize(get_multip_pos(x, g));
    allocated += korv_bench::heap_allocations() - before;
  }
  state.counters["allocations"] = static_cast<double>(allocated);
}
BENCHMARK(BM_get_multip_pos)->Unit(benchmark::kMicrosecond);

}  // namespace
