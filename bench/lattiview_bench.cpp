// The viewer's scene work on the GL facade's counting table: rock salt in a
// box of 10,648 atoms with their bonds (search and every display list), the
// Si-O search of cristobalite in F d -3 m, and the moment lists of an F
// cubic magnetic structure in boxes 0-3 and 0-10.
#include <benchmark/benchmark.h>

#include <string>

#include "korv_gl.h"
#include "lattiview_atoms.h"
#include "lattiview_bonds.h"
#include "lattiview_draw.h"
#include "lattiview_lvs.h"

namespace {

using namespace lattiview;

Scene read(const std::string& text) {
  Scene s;
  Read_LVS_Text(s, text, "bench.lvs");
  return s;
}

int drawn_atoms(const Scene& s) {
  int n = 0;
  for (const auto& a : s.atoms)
    for (int k = 1; k <= a.n; ++k)
      for (int ix = -1; ix <= 12; ++ix)
        for (int iy = -1; iy <= 12; ++iy)
          for (int iz = -1; iz <= 12; ++iz) {
            float x = a.positions(1, k) + ix, y = a.positions(2, k) + iy, z = a.positions(3, k) + iz;
            n += x >= s.box[0] && x <= s.box[1] && y >= s.box[2] && y <= s.box[3] && z >= s.box[4] && z <= s.box[5];
          }
  return n;
}

// Search again and compile every list: what a change of cell or group costs.
void BM_RockSaltTenThousandAtoms(benchmark::State& st) {
  korv::gl::use_table(korv::gl::counting_table());
  Scene s = read("CELL 5.64 5.64 5.64 90 90 90\nSPACEG F m -3 m\nBOX 0 10.5 0 10.5 0 10.5\n"
                 "ATOM Na1 Na 0 0 0\nATOM Cl1 Cl 0.5 0.5 0.5\nCONN Na Cl 2.7 2.9\n");
  Draw_State d;
  Draw_Settings set;
  for (auto _ : st) {
    s.cell_changed = true;
    Update_Scene_Lists(s, d, set);
    benchmark::DoNotOptimize(d.compiled);
  }
  st.counters["atoms"] = drawn_atoms(s);
}
BENCHMARK(BM_RockSaltTenThousandAtoms)->Unit(benchmark::kMillisecond);

// High cristobalite idealised in F d -3 m (origin choice 2, the library's
// default): Si on 8a at 1/8, 1/8, 1/8, O on 16c at 0, 0, 0; Si-O = a sqrt(3)/8
// = 1.55 A for a = 7.16 A, four O about each of the 8 Si: 32 bonds.
void BM_CristobaliteSiOSearch(benchmark::State& st) {
  Scene s = read("CELL 7.16 7.16 7.16 90 90 90\nSPACEG F d -3 m\nATOM Si1 Si 0.125 0.125 0.125\n"
                 "ATOM O1 O 0 0 0\n");
  auto si = Collect_Atoms_By_Symbol(s, "Si"), o = Collect_Atoms_By_Symbol(s, "O");
  std::vector<Bond_Set_Type> sets;
  for (auto _ : st) {
    Search_Bonds(s, si, o, 1.4f, 1.7f, sets, true);
    benchmark::DoNotOptimize(sets.data());
  }
  st.counters["bonds"] = sets.empty() ? 0 : sets[0].count();
  st.counters["Si"] = s.atoms[0].n;
  st.counters["O"] = s.atoms[1].n;
}
BENCHMARK(BM_CristobaliteSiOSearch)->Unit(benchmark::kMicrosecond);

void BM_FCubicMomentLists(benchmark::State& st) {
  korv::gl::use_table(korv::gl::counting_table());
  const std::string box = st.range(0) == 3 ? "BOX 0 3 0 3 0 3\n" : "BOX 0 10 0 10 0 10\n";
  std::string text = "CELL 4.2 4.2 4.2 90 90 90\n" + box +
                     "{\nLATTICE F\nK 0.5 0.5 0.5\nSYMM x,y,z\nMSYM u,v,w,0.0\nSYMM -x,-y,-z\nMSYM u,v,w,0.0\n"
                     "SYMM y,x,-z\nMSYM v,u,-w,0.0\nSYMM -y,-x,z\nMSYM v,u,-w,0.0\n"
                     "MATOM Ni1 Ni 0 0 0 SCALE 1.0\nSKP 1 1 1 1 0 0 0 0 0\n}\n";
  Scene s = read(text);
  Draw_State d;
  Draw_Settings set;
  for (auto _ : st) {
    s.box_changed = true;
    Update_Scene_Lists(s, d, set);
    benchmark::DoNotOptimize(d.compiled);
  }
  st.counters["orbit"] = s.moments.empty() ? 0 : s.moments[0].n_orbit();
}
BENCHMARK(BM_FCubicMomentLists)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
