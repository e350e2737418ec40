// Benchmarks of the keyword parser: "vary all" on 2,000 atoms at general
// positions of F m -3 m (site symmetry of every coordinate and tensor), and
// 1,000 fix lines removing parameters from two atom lists that share the
// refinable-parameter table (every removal renumbers both lists).
#include <benchmark/benchmark.h>

#include <string>

#include "korv_crystallographic_symmetry.h"
#include "korv_refinement_codes.h"
#include "korv_text.h"

namespace {

// Times korv::Read_Refinement_Instructions on synthetic atom lists. Atoms and instruction lines
// are built first, and the global parameter table is emptied through reset while the clock is
// paused, so an iteration does not inherit parameters from the one before. The two-list benchmark
// fills both lists, registers them with Share_Refinable_Table, and only then times the fix lines.
korv::Atom_List_Type make_atoms(int n, const char* prefix) {
  korv::Atom_List_Type a;
  a.natoms = n;
  a.atom.resize(n);
  unsigned r = 12345u;
  // Linear congruential step on unsigned arithmetic, whose wrap-around is well defined. The 16
  // bits above the lowest 8 give a fraction in [0, 1), so next() lies in [0.02, 0.23). The fixed
  // seed repeats the same positions in every run.
  auto next = [&r] {
    r = r * 1103515245u + 12345u;
    return 0.02f + 0.21f * static_cast<float>((r >> 8) & 0xffff) / 65536.0f;
  };
  for (int i = 1; i <= n; ++i) {
    a.atom(i).label = korv::fixed_text(prefix + std::to_string(i), 20);
    // general positions: x in [0.007, 0.077), y in [0.077, 0.147), z in
    // [0.147, 0.217), apart from every special position of the group
    const float x = next() / 3.0f, y = 0.07f + next() / 3.0f, z = 0.14f + next() / 3.0f;
    a.atom(i).x = korv::Vec3f{{x, y, z}};
    a.atom(i).occ = 1.0f;
    a.atom(i).biso = 0.5f;
  }
  return a;
}

korv::File_Lines_Type lines_of(const std::vector<std::string>& t) {
  korv::File_Lines_Type f;
  f.nlines = static_cast<int>(t.size());
  f.line.resize(f.nlines);
  for (int i = 1; i <= f.nlines; ++i) f.line(i) = korv::fixed_text(t[static_cast<size_t>(i - 1)], 256);
  return f;
}

// The counters and the table are global, so they outlive the atom lists of an iteration. Sharing
// is dropped too, so that no earlier list stays registered.
void reset(int capacity) {
  korv::Num_Refinable = 0;
  korv::Relation_Count = 0;
  korv::Init_Refinable_Vectors(capacity);
  korv::Unshare_All_Refinable_Table();
}

void BM_VaryAllFm3m(benchmark::State& state) {
  korv::Space_Group_Type g;
  korv::Set_SpaceGroup("F m -3 m", g);
  const korv::Atom_List_Type start = make_atoms(2000, "C");
  const korv::File_Lines_Type lines = lines_of({"vary all 0 1 0.01"});
  for (auto _ : state) {
    state.PauseTiming();
    // The parser takes the list by non-const reference, so it works on a copy and start stays
    // untouched.
    korv::Atom_List_Type atoms = start;
    reset(11 * 2000);
    state.ResumeTiming();
    korv::Read_Refinement_Instructions(lines, 1, 1, atoms, g);
    benchmark::DoNotOptimize(korv::Num_Refinable);
  }
  state.counters["parameters"] = korv::Num_Refinable;
}
BENCHMARK(BM_VaryAllFm3m)->Unit(benchmark::kMillisecond);

void BM_FixLinesTwoSharedModels(benchmark::State& state) {
  korv::Space_Group_Type g;
  korv::Set_SpaceGroup("P 1", g);
  const korv::File_Lines_Type vary = lines_of({"vary xyz", "vary biso"});
  std::vector<std::string> fa, fb;
  for (int i = 1; i <= 500; ++i) {
    // Each line names two parameters on neighbouring atoms: i = 1 gives "fix B_A2 X_A1", i = 500
    // gives "fix B_A1000 X_A999".
    fa.push_back("fix B_A" + std::to_string(2 * i) + " X_A" + std::to_string(2 * i - 1));
    fb.push_back("fix B_B" + std::to_string(2 * i) + " Z_B" + std::to_string(2 * i - 1));
  }
  const korv::File_Lines_Type fix_a = lines_of(fa), fix_b = lines_of(fb);
  for (auto _ : state) {
    state.PauseTiming();
    korv::Atom_List_Type a = make_atoms(1000, "A"), b = make_atoms(1000, "B");
    // Two lists of 1,000 atoms with x, y, z and B varied need 2 x 1000 x 4 = 8000 places.
    reset(8000);
    korv::Read_Refinement_Instructions(vary, 1, 2, a, g);
    korv::Read_Refinement_Instructions(vary, 1, 2, b, g);
    korv::Share_Refinable_Table(a);
    korv::Share_Refinable_Table(b);
    state.ResumeTiming();
    korv::Read_Refinement_Instructions(fix_a, 1, fix_a.nlines, a, g);
    korv::Read_Refinement_Instructions(fix_b, 1, fix_b.nlines, b, g);
    benchmark::DoNotOptimize(korv::Num_Refinable);
    state.PauseTiming();
    // Done inside the iteration, while a and b still exist; both are destroyed when its scope
    // ends.
    korv::Unshare_All_Refinable_Table();
    state.ResumeTiming();
  }
  state.counters["left"] = korv::Num_Refinable;
}
BENCHMARK(BM_FixLinesTwoSharedModels)->Unit(benchmark::kMillisecond);

}  // namespace
