// G(r) by the pair sum: a 10,000-atom P1 box to 20 A (under 10 s on one
// core), and Ni to 20, 50 and 100 A.  Counters: pairs, peak heap in use (MB).
#include <benchmark/benchmark.h>

#include <random>

#include "heap_counter.h"
#include "korv_crystal_metrics.h"
#include "korv_text.h"
#include "pdf_fit.h"
#include "pdf_structure.h"

namespace {

// What one pair-sum calculation reads besides the r grid, kept together so that Box and Nickel can
// return it whole.
struct Phase {
  pdf::PDF_Phase phase;
  pdf::PDF_Structure str;
  pdf::Pair_Type_Table kinds;
};

// Builds n nickel atoms. Without random_positions the coordinates keep their initial value and rng
// is not drawn from.
korv::Atom_List_Type Atoms(int n, std::mt19937& rng, bool random_positions) {
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  korv::Atom_List_Type l;
  l.natoms = n;
  l.atom = korv::Array1<korv::Atom_Type>(n);
  for (int i = 1; i <= n; ++i) {
    korv::Atom_Type& a = l.atom(i);
    korv::set_text(a.label, "Ni" + std::to_string(i));
    if (random_positions) a.x = korv::Vec3f{{u(rng), u(rng), u(rng)}};
    a.occ = 1.0f;
    a.biso = 0.5f;
  }
  return l;
}

// All atoms one kind: the weights are 1.
void One_Kind(Phase& p) {
  // Needs the structure already generated, because the table size and the density are read from
  // it.
  int nat = p.str.Atoms.natoms;
  p.kinds.Species = korv::Array1<int>(nat, 1);
  p.kinds.pair_index = korv::Array2<int>(1, 1, 1);
  p.kinds.pair_weight = korv::Array1<float>(1, 1.0f);
  // Atoms per cubic Angstrom. The cell volume is the right divisor because both callers generate a
  // 1 x 1 x 1 supercell.
  p.phase.num_dens = float(p.str.Supercell_Atoms.natoms / p.str.Cell.cell_vol);
}

Phase Box(int natoms) {
  Phase p;
  // The edge follows from the density: 10,000 / 0.0913 is about 109,500 cubic Angstrom, an edge of
  // about 47.8 Angstrom.
  double a = std::cbrt(natoms / 0.0913);  // the atom density of Ni
  korv::set_crystal_cell(korv::Vec3f{{float(a), float(a), float(a)}}, korv::Vec3f{{90, 90, 90}}, p.str.Cell);
  korv::Space_Group_Type p1;
  korv::Set_SpaceGroup("P 1", p1);
  // A fixed seed gives the same box, and so the same pair count, in each run.
  std::mt19937 rng(20261219);
  pdf::Generate_Supercell_Atoms(Atoms(natoms, rng, true), p1, korv::Vec3i{{1, 1, 1}}, p.str);
  One_Kind(p);
  return p;
}

Phase Nickel() {
  Phase p;
  korv::set_crystal_cell(korv::Vec3f{{3.524f, 3.524f, 3.524f}}, korv::Vec3f{{90, 90, 90}}, p.str.Cell);
  korv::Space_Group_Type fm3m;
  korv::Set_SpaceGroup("F m -3 m", fm3m);
  std::mt19937 rng(1);
  korv::Atom_List_Type l = Atoms(1, rng, false);
  // Occupancy is given as site multiplicity over general multiplicity: the nickel site has 4
  // positions where F m -3 m has 192 general ones, so this means a fully occupied site.
  l.atom(1).occ = 4.0f / 192.0f;
  pdf::Generate_Supercell_Atoms(l, fm3m, korv::Vec3i{{1, 1, 1}}, p.str);
  One_Kind(p);
  return p;
}

pdf::PDF_Pattern Grid(float rmax) {
  pdf::PDF_Pattern pat;
  // Adding 0.5 before the cut to int rounds to the nearest step, so a float quotient just under a
  // whole number does not lose a point; the final 1 counts both ends. For rmax = 20 this is 1950 +
  // 1 = 1951 points.
  int n = int((rmax - 0.5f) / 0.01f + 0.5f) + 1;
  pdf::Allocate_PDF_Pattern(pat, n);
  for (int k = 1; k <= n; ++k) pat.r(k) = 0.5f + 0.01f * (k - 1);
  return pat;
}

void Run(benchmark::State& state, Phase& p, pdf::PDF_Pattern& pat, bool keep) {
  // The state is declared outside the loop, so what it holds passes from one iteration to the
  // next.
  pdf::PDF_Calculation_State calc;
  calc.Keep_Pairs = keep;
  korv_bench::heap_reset_peak();
  // Structure and pattern are already allocated here, so the reported peak covers only what the
  // calculation adds to them.
  long long base = korv_bench::heap_in_use();
  for (auto _ : state) {
    pdf::Calculate_PDF(p.phase, p.str, p.kinds, pat, calc);
    benchmark::DoNotOptimize(pat.Gcalc(1));
  }
  state.counters["pairs"] = calc.Num_Pairs;
  state.counters["peak_MB"] = double(korv_bench::heap_peak() - base) / 1048576.0;
}

void BM_Box_10000_Atoms_20A(benchmark::State& state) {
  Phase p = Box(10000);
  pdf::PDF_Pattern pat = Grid(20.0f);
  Run(state, p, pat, false);
}
BENCHMARK(BM_Box_10000_Atoms_20A)->Unit(benchmark::kSecond)->Iterations(1);

void BM_Nickel(benchmark::State& state) {
  Phase p = Nickel();
  pdf::PDF_Pattern pat = Grid(float(state.range(0)));
  Run(state, p, pat, true);
}
// The argument is the upper limit of r in Angstrom. Pairs grow roughly with its cube, so 100 has
// about 125 times the pairs of 20.
BENCHMARK(BM_Nickel)->Arg(20)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

// Quartz, P 32 2 1 (Levien et al., Am. Mineral. 65 (1980) 920), to 20 A:
// G with the Jacobian of 20 parameters.
void BM_Quartz_Jacobian_20(benchmark::State& state) {
  using K = pdf::PDF_Param_Kind;
  pdf::PDF_Fit_Model m;
  korv::Set_SpaceGroup("P 32 2 1", m.Group);
  m.Atoms.natoms = 2;
  m.Atoms.atom = korv::Array1<korv::Atom_Type>(2);
  korv::set_text(m.Atoms.atom(1).label, "Si1");
  m.Atoms.atom(1).x = korv::Vec3f{{0.4697f, 0.0f, 0.0f}};
  // Silicon sits on a threefold site of a group with 6 general positions, hence 3 / 6 for full
  // occupancy; oxygen, in a general position, has 1.
  m.Atoms.atom(1).occ = 0.5f;
  m.Atoms.atom(1).biso = 0.5f;
  korv::set_text(m.Atoms.atom(2).label, "O1");
  m.Atoms.atom(2).x = korv::Vec3f{{0.4135f, 0.2669f, 0.1191f}};
  m.Atoms.atom(2).occ = 1.0f;
  m.Atoms.atom(2).biso = 0.9f;
  const float cell[6] = {4.9134f, 4.9134f, 5.4052f, 90, 90, 120};
  std::copy(cell, cell + 6, m.Cell);
  m.Pattern = Grid(20.0f);
  m.Pattern.Qdamp = 0.03f;
  m.Pattern.Qbroad = 0.01f;
  m.Phase.Delta2 = 0.5f;
  m.Phase.sph_d = 80.0f;
  m.Phase.sph_n = 4;
  // The structure comes first, since the pair kinds and the number density below are both derived
  // from it.
  pdf::PDF_Structure s = pdf::Model_Structure(m);
  pdf::Set_Pair_Kinds(s, 0, 10.0f, m.Kinds);  // SiO2: (14 + 2 x 8)/3
  // For quartz this is 9 atoms in about 113 cubic Angstrom, near 0.080.
  m.Phase.num_dens = float(s.Supercell_Atoms.natoms / s.Cell.cell_vol);
  // The fourth value is the parameter number. Cell lengths 1 and 2 share number 7, which keeps a
  // equal to b, so 21 entries make 20 parameters.
  std::vector<pdf::PDF_Param> params = {
      {K::Scale, 0, 0, 1, 1},       {K::Qdamp, 0, 0, 2, 1},       {K::Qbroad, 0, 0, 3, 1},
      {K::Delta1, 0, 0, 4, 1},      {K::Delta2, 0, 0, 5, 1},      {K::Size_D, 0, 0, 6, 1},
      {K::Cell_Length, 0, 1, 7, 1}, {K::Cell_Length, 0, 2, 7, 1}, {K::Cell_Length, 0, 3, 8, 1},
      {K::Atom_X, 1, 1, 9, 1},      {K::Atom_X, 2, 1, 10, 1},     {K::Atom_X, 2, 2, 11, 1},
      {K::Atom_X, 2, 3, 12, 1},     {K::Atom_Biso, 1, 0, 13, 1},  {K::Atom_Biso, 2, 0, 14, 1},
      {K::Atom_Occ, 1, 0, 15, 1},   {K::Atom_Occ, 2, 0, 16, 1},   {K::Cell_Angle, 0, 1, 17, 1},
      {K::Cell_Angle, 0, 2, 18, 1}, {K::Cell_Angle, 0, 3, 19, 1}, {K::Atom_X, 1, 2, 20, 1}};
  pdf::PDF_Calculation_State calc;
  korv::Array2<float> D;
  korv_bench::heap_reset_peak();
  for (auto _ : state) {
    pdf::Calculate_PDF_Derivatives(m.Phase, s, m.Kinds, m.Pattern, params, calc, D);
    benchmark::DoNotOptimize(D(1, 1));
  }
  state.counters["pairs"] = calc.Num_Pairs;
  // No base is subtracted here, unlike in Run, so the figure includes the memory that model and
  // pattern already hold.
  state.counters["peak_MB"] = double(korv_bench::heap_peak()) / 1048576.0;
}
BENCHMARK(BM_Quartz_Jacobian_20)->Unit(benchmark::kMillisecond);

}  // namespace
