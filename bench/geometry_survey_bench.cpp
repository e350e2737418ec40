// Geometry survey with standard deviations: ZrO2 (Fm-3m, 192 operators) with
// every output on, and a 40-atom P21/c cell with the coordination table only.
#include <benchmark/benchmark.h>

#include <string>

#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_geometry.h"
#include "korv_io_units.h"
#include "korv_text.h"

namespace {

using namespace korv;

void BM_Survey_ZrO2_AllOutputs(benchmark::State& state) {
  Cell_Type cell;
  // The last two vectors are the standard deviations of lengths and angles; those of the angles
  // are zero because a cubic cell fixes them at 90 degrees.
  set_crystal_cell(Vec3f{5.09f, 5.09f, 5.09f}, Vec3f{90.0f, 90.0f, 90.0f}, cell, 'A', Vec3f{0.01f, 0.01f, 0.01f},
                   Vec3f{0.0f, 0.0f, 0.0f});
  Space_Group_Type g;
  Set_SpaceGroup("F m -3 m", g);
  Atom_List_Type atoms;
  atoms.natoms = 2;
  atoms.atom = Array1<Atom_Type>(2);
  atoms.atom(1).label = fixed_text("Zr", 20);
  atoms.atom(2).label = fixed_text("O", 20);
  // This site lies 5.09 * sqrt(3) / 4 = 2.204 from the origin, within both distances passed below,
  // 3.0 and 2.3.
  atoms.atom(2).x = Vec3f{0.25f, 0.25f, 0.25f};
  for (auto _ : state) {
    // Both memory units are opened and closed in each iteration, so the output of one pass does
    // not add to that of the next.
    io::open_unit_memory(91);
    io::open_unit_memory(92);
    Write_Dist_Angle_Restraints(3.0f, 2.3f, cell, g, atoms, 91, 93, 92, std::string_view("geometry_survey_bench.tpcr"));
    benchmark::DoNotOptimize(Coordination_Table.coord_number(1));
    io::close_unit(91);
    io::close_unit(92);
  }
}
BENCHMARK(BM_Survey_ZrO2_AllOutputs)->Unit(benchmark::kMillisecond);

void BM_Survey_P21c_40_Table(benchmark::State& state) {
  Cell_Type cell;
  // In the monoclinic cell only beta is free, so it alone among the angles has a standard
  // deviation.
  set_crystal_cell(Vec3f{9.5f, 10.2f, 11.3f}, Vec3f{90.0f, 104.0f, 90.0f}, cell, 'A', Vec3f{0.001f, 0.001f, 0.001f},
                   Vec3f{0.0f, 0.01f, 0.0f});
  Space_Group_Type g;
  Set_SpaceGroup("P 21/c", g);
  Atom_List_Type atoms;
  atoms.natoms = 40;
  atoms.atom = Array1<Atom_Type>(40);
  // A fixed pseudo-random layout (a linear congruential sequence).
  unsigned s = 12345u;
  // The unsigned product wraps modulo 2^32, which is well defined. Bits 8 to 23 are used, since
  // the lowest bits of such a sequence repeat quickly; 16 bits divided by 65536 are exact in a
  // float and stay in [0, 1).
  auto next = [&s] {
    s = s * 1103515245u + 12345u;
    return static_cast<float>((s >> 8) & 0xFFFF) / 65536.0f;
  };
  for (int n = 1; n <= 40; ++n) {
    atoms.atom(n).label = fixed_text("A" + std::to_string(n), 20);
    // Braces evaluate their items from left to right, so x, y and z take successive numbers and
    // the layout is the same in every run.
    atoms.atom(n).x = Vec3f{next(), next(), next()};
    atoms.atom(n).x_std = Vec3f{0.001f, 0.001f, 0.001f};
  }
  for (auto _ : state) {
    Write_Dist_Angle_Restraints(3.5f, 0.0f, cell, g, atoms);
    benchmark::DoNotOptimize(Coordination_Table.coord_number(1));
  }
}
BENCHMARK(BM_Survey_P21c_40_Table)->Unit(benchmark::kMillisecond);

}  // namespace
