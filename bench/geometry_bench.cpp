// Coordination table: a full Set_Neighbour_Table fill for 40 atoms in P21/c
// and for 10 atoms in Fm-3m (dmax 3.5 A), and 10^4 one-atom updates
// (Update_Neighbours_Of_Atom after a small random move) on the P21/c list.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#ifdef KORV_HAVE_GEMMI
#include <gemmi/neighbor.hpp>
#include <gemmi/small.hpp>
#endif

#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_geometry.h"

namespace {

using namespace korv;

struct Structure {
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
};

// n atoms at random positions (fixed seed) in the given cell and group.
Structure random_structure(const char* group, Vec3f len, Vec3f ang, int n, unsigned seed) {
  Structure s;
  set_crystal_cell(len, ang, s.cell);
  Set_SpaceGroup(group, s.spg);
  Allocate_Atom_List(n, s.atoms);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (int i = 1; i <= n; ++i) {
    set_text(s.atoms.atom(i).label, "A" + std::to_string(i));
    for (int j = 1; j <= 3; ++j) s.atoms.atom(i).x(j) = u(rng);
  }
  return s;
}

// 40 atoms, 160 in the cell of about 2400 A^3 (15 A^3 per atom).
Structure p21c() {
  return random_structure("P 1 21/c 1", Vec3f{{10.2f, 12.5f, 19.0f}}, Vec3f{{90.f, 100.f, 90.f}}, 40, 11);
}

// 10 atoms in general positions, 1920 in a cell of 25^3 A^3 (8 A^3 per atom).
Structure fm3m() {
  return random_structure("F m -3 m", Vec3f{{25.f, 25.f, 25.f}}, Vec3f{{90.f, 90.f, 90.f}}, 10, 12);
}

void fill_bench(benchmark::State& state, const Structure& s) {
  const float dmax = 3.5f;
  int max_coor = 0;
  Allocate_Coordination_Table(s.atoms.natoms, s.spg.Multiplicity, dmax, max_coor);
  for (auto _ : state) {
    Set_Neighbour_Table(max_coor, dmax, s.cell, s.spg, s.atoms);
    benchmark::DoNotOptimize(Coordination_Table.coord_number(1));
  }
  long total = 0;
  for (int i = 1; i <= s.atoms.natoms; ++i) total += Coordination_Table.coord_number(i);
  state.counters["entries"] = static_cast<double>(total);
}

void BM_set_neighbour_table_p21c_40(benchmark::State& state) { fill_bench(state, p21c()); }
void BM_set_neighbour_table_fm3m_10(benchmark::State& state) { fill_bench(state, fm3m()); }

// One iteration: 10^4 trial moves (random atom, shift up to 0.05 in each
// fractional coordinate), each followed by Update_Neighbours_Of_Atom.
void BM_update_neighbours_1e4_p21c_40(benchmark::State& state) {
  Structure s = p21c();
  const float dmax = 3.5f;
  int max_coor = 0;
  Allocate_Coordination_Table(s.atoms.natoms, s.spg.Multiplicity, dmax, max_coor);
  Set_Neighbour_Table(max_coor, dmax, s.cell, s.spg, s.atoms);
  std::mt19937 rng(13);
  std::uniform_int_distribution<int> pick(1, s.atoms.natoms);
  std::uniform_real_distribution<float> step(-0.05f, 0.05f);
  for (auto _ : state) {
    for (int n = 0; n < 10000; ++n) {
      const int m = pick(rng);
      for (int j = 1; j <= 3; ++j) s.atoms.atom(m).x(j) += step(rng);
      Update_Neighbours_Of_Atom(m, max_coor, dmax, s.cell, s.spg, s.atoms);
    }
    benchmark::DoNotOptimize(Coordination_Table.coord_number(1));
  }
}

#ifdef KORV_HAVE_GEMMI
// The same search by gemmi on the same atoms: the cell list filled with the
// images of every site, then the neighbours within dmax of each site
// counted (the site itself left out).
void gemmi_bench(benchmark::State& state, const Structure& s, const char* hm) {
  const float dmax = 3.5f;
  gemmi::SmallStructure st;
  st.cell.set(s.cell.cell_len(1), s.cell.cell_len(2), s.cell.cell_len(3), s.cell.cell_ang(1), s.cell.cell_ang(2),
               s.cell.cell_ang(3));
  st.spacegroup_hm = hm;
  for (int i = 1; i <= s.atoms.natoms; ++i) {
    gemmi::SmallStructure::Site site;
    site.label = "A" + std::to_string(i);
    site.fract = gemmi::Fractional(s.atoms.atom(i).x(1), s.atoms.atom(i).x(2), s.atoms.atom(i).x(3));
    st.sites.push_back(site);
  }
  st.setup_cell_images();
  long total = 0;
  for (auto _ : state) {
    gemmi::NeighborSearch ns(st, dmax);
    ns.populate();
    total = 0;
    for (const gemmi::SmallStructure::Site& site : st.sites)
      ns.for_each(st.cell.orthogonalize(site.fract), '\0', dmax, [&](gemmi::NeighborSearch::Mark&, float d2) {
        if (d2 > 1.0e-6f) ++total;
      });
    benchmark::DoNotOptimize(total);
  }
  state.counters["entries"] = static_cast<double>(total);
}
void BM_set_neighbour_table_p21c_40_gemmi(benchmark::State& state) { gemmi_bench(state, p21c(), "P 1 21/c 1"); }
void BM_set_neighbour_table_fm3m_10_gemmi(benchmark::State& state) { gemmi_bench(state, fm3m(), "F m -3 m"); }
BENCHMARK(BM_set_neighbour_table_p21c_40_gemmi)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_set_neighbour_table_fm3m_10_gemmi)->Unit(benchmark::kMicrosecond);
#endif

BENCHMARK(BM_set_neighbour_table_p21c_40)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_set_neighbour_table_fm3m_10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_update_neighbours_1e4_p21c_40)->Unit(benchmark::kMillisecond);

}  // namespace
