// Magnetic domains and chiralities of the single-crystal structure factor:
// the population-weighted sums and their derivatives against finite
// differences, on one Mn3+ moment with a propagation vector.
#include "refine_sx_least_squares.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "korv_chemical_tables.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_test_files.h"
#include "korv_test_groups.h"
#include "korv_text.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"
#include "refine_laue.h"
#include "refine_crystal_kernel.h"
#include "refine_magnetic_basis.h"
#include "refine_magnetic_kernel.h"
#include "refine_particle_form_factor.h"
#include "refine_profile_kernel.h"
#include "refine_profile_reflections.h"
#include "refine_reflections.h"
#include "refine_run_setup.h"
#include "refine_run_arrays.h"
#include "refine_scatterers.h"
#include "refine_shell_state.h"
#include "refine_small_job_test_fixture.h"

namespace refine {
namespace refine_sx_domains_test {

constexpr double A = 5.7327, B = 7.67381, C = 5.53544;
// Mn3+ <j0>, International Tables C, Table 4.4.5.1
constexpr float Mn3_j0[7] = {0.4198f, 14.2829f, 0.6054f, 5.4689f, 0.9241f, -0.0088f, -0.9498f};
constexpr int NPar = 3;  // 1 Chir_frac or population 1, 2 Rx of the moment, 3 population 2 (chirality)

// Two Mn3+ in P1, one with a real and one with an imaginary moment, on k =
// (0.31 0 0) (the two chiralities differ); observation 1 is the satellite
// (1 1 0) + k.
class SX_Domains : public ::testing::Test {
 protected:
  korv::Vec3f H{{1.31f, 1.0f, 0.0f}};
  float s2 = 0.0f;
  void SetUp() override {
    korv::Set_Element_Table();
    korv::Set_Magnetic_Form_Tables();
    Create_Species_Tables();
    ASSERT_NO_FATAL_FAILURE(
        small_job_test::Allocate_Small_Job({.atoms = 2, .max_points = 4, .max_reflections = 4, .max_params = NPar}));
    Refine_Phase_Type& ph = Job.Phases(1);
    ph.Jbt = 1;
    ph.Isy = 1;
    ph.Nat = 2;
    ph.Cen = 1;
    ph.Nsym = 1;
    ph.Nvk = 1;
    ph.Kvec_Values(1, 1) = 0.31f;
    ph.SpG = korv::test::space_group("P 1");
    korv::set_crystal_cell(korv::Vec3f{{float(A), float(B), float(C)}}, korv::Vec3f{{90, 90, 90}}, ph.Cell);
    auto& cp = Job.Patterns(1).Phase(1).Cell_Par;
    cp(1) = float(A), cp(2) = float(B), cp(3) = float(C), cp(4) = cp(5) = cp(6) = 90.0f;
    Job.Patterns(1).Phase(1).Irf = 4;
    ASSERT_NO_FATAL_FAILURE(small_job_test::Set_Identity_Magnetic_Operator(ph));
    Begin_Pattern_Species(1);
    Species.Species_Count(1) = 1;
    for (int w = 0; w < 7; ++w) Species.Species_Coeff(w + 1, 1, 1) = Mn3_j0[w];
    const float v[2][12] = {{0.03f, 0.07f, 0.46f, 0.0f, 1.0f, 1.2f, -0.7f, 2.1f, 0.0f, 0.0f, 0.0f, 0.0f},
                            {0.28f, 0.19f, 0.05f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.4f, 0.9f, -0.3f, 0.0f}};
    for (int a = 1; a <= 2; ++a) {
      Refine_Atom_Type& at = Job.Atoms(a);
      korv::set_text(at.Label, "Mn" + std::to_string(a));
      korv::set_text(at.Typ, "MMN3");
      at.Mag = 1;
      at.N_t = 1;
      for (int s = 0; s < 12; ++s) at.Values(s + 1) = v[a - 1][s];
      Species.Atom_Magnetic_Species(a, 1) = 1;
    }
    Job.Atoms(1).Numbers(6) = 2;  // Rx of the first refined
    Job.Atoms(1).Codes(6) = 1.0f;
    ASSERT_TRUE(Set_Magnetic_Kernel_Phase(1, 1.0f, 1, false));
    Run_Arrays.Param.N_Refined = NPar;
    Run_Arrays.IHKL(1, 1) = 1;
    s2 = float((H(1) * H(1) / (A * A) + H(2) * H(2) / (B * B)) / 4.0);
  }
  void TearDown() override { Deallocate_Run_Arrays(); }
  // F^2 and its derivatives (DERIV cleared first).
  float f2(float* d = nullptr) {
    for (int j = 1; j <= NPar; ++j) Run_Arrays.Param.DERIV(j) = 0.0f;
    Clear_Moments_Built();
    const float f = SX_Struct_Factor(1, 1, 1, H, s2);
    if (d)
      for (int j = 1; j <= NPar; ++j) d[j - 1] = Run_Arrays.Param.DERIV(j);
    return f;
  }
  // F^2 of domain i of chirality k alone (population 1, the others 0) of
  // the phase's domain set.
  float only(int k, int i) {
    korv::Magnetic_Domain_Type& dom = Job.Magnetic_Domains[0].Domain;
    const auto keep = dom.populations;
    dom.populations = {};
    dom.populations(k, i) = 1.0f;
    const float f = f2();
    dom.populations = keep;
    return f;
  }
  // The plain kernel, one chirality.
  float plain(bool minus) {
    Kernel_Call c;
    c.Nat = 2;
    c.Hvec = H;
    c.Stl2 = s2;
    Magnetic_Call_Options o;
    o.Ik = 1;
    o.Minus = minus;
    float f = 0.0f;
    Clear_Moments_Built();
    Struct_Factor_Magnetic(c, f, o);
    return f;
  }
  // d F / d Rx by central differences.
  double dF_dRx() {
    float& rx = Job.Atoms(1).Values(6);
    const float r0 = rx, h = 1.0e-2f;
    rx = r0 + h;
    const double fp = f2();
    rx = r0 - h;
    const double fm = f2();
    rx = r0;
    return (fp - fm) / (2.0 * h);
  }
};

// The phase types that call no kernel write nothing on the screen or in
// the listing here: 2, 3, -2, -3, -4 and types beyond 15.
TEST_F(SX_Domains, PhaseTypesWithoutAKernelWriteNoMessage) {
  std::vector<std::string> screen;
  Installed_Services.Show_Message = [&](std::string_view t) { screen.emplace_back(t); };
  for (int jbt : {2, 3, -2, -3, -4, 16, -20}) {
    SCOPED_TRACE(jbt);
    Install_Profile_Structure_Factor();  // a new run: each phase could be told once
    Job.Phases(1).Jbt = jbt;
    screen.clear();
    f2();
    EXPECT_TRUE(screen.empty()) << screen.front();
  }
  Installed_Services.Show_Message = nullptr;
}

// Without a domain set, Chir_frac 0 gives exactly the first chirality and 1
// the opposite one; in between the mixture, with d/dChir_frac = F(-) -
// F(+) and d/dRx, both against finite differences.
TEST_F(SX_Domains, ChiralitiesMixedByTheirFraction) {
  Job.Phases(1).Pcr.Kvec_Chiral = true;
  auto& pp = Job.Patterns(1).Phase(1).Params;
  const float fa = plain(false), fb = plain(true);
  ASSERT_GT(std::abs(fa - fb), 1e-3f * fa);
  pp.Values(Slot_Chir_Frac) = 0.0f;
  EXPECT_FLOAT_EQ(f2(), fa);
  pp.Values(Slot_Chir_Frac) = 1.0f;
  EXPECT_FLOAT_EQ(f2(), fb);
  pp.Values(Slot_Chir_Frac) = 0.3f;
  pp.Numbers(Slot_Chir_Frac) = 1;
  pp.Codes(Slot_Chir_Frac) = 1.0f;
  float d[NPar];
  const float f = f2(d);
  EXPECT_FLOAT_EQ(Run_Arrays.Mag_Int(1, 1), f);  // the magnetic part kept
  EXPECT_NEAR(f, 0.7 * fa + 0.3 * fb, 1e-5 * fa);
  pp.Values(Slot_Chir_Frac) = 0.31f;
  const float up = f2();
  pp.Values(Slot_Chir_Frac) = 0.29f;
  const float down = f2();
  pp.Values(Slot_Chir_Frac) = 0.3f;
  EXPECT_NEAR(d[0], (up - down) / 0.02, 1e-3 * std::abs(fb - fa));
  EXPECT_NEAR(d[0], fb - fa, 1e-5 * fa);
  EXPECT_NEAR(d[1], dF_dRx(), 2e-3 * std::abs(d[1]) + 1e-6);
}

// The domain set of the identity and a two-fold along [101], with the
// populations 0.7, 0.3 and, with chirality, 0.2, 0.1 of the opposite one.
void Two_Domains(bool chiral) {
  Job.Magnetic_Domains.assign(1, Magdom_Refine_Type{});
  korv::Magnetic_Domain_Type& dom = Job.Magnetic_Domains[0].Domain;
  dom.domain_count = 2;
  dom.chirality = chiral;
  dom.domain_matrices(1) = korv::Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  dom.domain_matrices(2) = korv::Mat3i::from_rows({{0, 0, 1}, {0, -1, 0}, {1, 0, 0}});
  dom.populations(1, 1) = 0.7f;
  dom.populations(1, 2) = 0.3f;
  dom.populations(2, 1) = chiral ? 0.2f : 0.0f;
  dom.populations(2, 2) = chiral ? 0.1f : 0.0f;
  Job.Phases(1).Magdom_Index = 1;
}

// A domain set of the identity and a two-fold along [101], populations 0.7
// and 0.3 (and, with chirality, 0.2 and 0.1 of the opposite one): F is the
// population-weighted sum; the first population's derivative is F1 - F(last)
// (the last population dependent), against finite differences that move
// the last population the other way; Rx's derivative against differences.
// One domain without chirality gets no population derivative.
TEST_F(SX_Domains, DomainSetWeightsItsPopulations) {
  for (const bool chiral : {false, true}) {
    SCOPED_TRACE(chiral);
    Two_Domains(chiral);
    Magdom_Refine_Type& md = Job.Magnetic_Domains[0];
    korv::Magnetic_Domain_Type& dom = md.Domain;
    md.Lpop(1, 1) = 1.0f;
    md.Mpop(1, 1) = 1.0f;
    md.Lpop(2, 1) = chiral ? 3.0f : 0.0f;
    md.Mpop(2, 1) = chiral ? 1.0f : 0.0f;
    // the domains one at a time
    const double F11 = only(1, 1), F12 = only(1, 2);
    const double F21 = chiral ? only(2, 1) : 0.0, F22 = chiral ? only(2, 2) : 0.0;
    ASSERT_GT(std::abs(F11 - F12), 1e-3 * F11);
    float d[NPar];
    const double f = f2(d);
    EXPECT_NEAR(f, 0.7 * F11 + 0.3 * F12 + (chiral ? 0.2 * F21 + 0.1 * F22 : 0.0), 1e-5 * f);
    const double last = chiral ? F22 : F12;
    EXPECT_NEAR(d[0], F11 - last, 1e-4 * f);
    // moving population 1 up and the last one down by the same amount
    auto shifted = [&](float h) {
      dom.populations(1, 1) += h;
      (chiral ? dom.populations(2, 2) : dom.populations(1, 2)) -= h;
      const float v = f2();
      dom.populations(1, 1) -= h;
      (chiral ? dom.populations(2, 2) : dom.populations(1, 2)) += h;
      return v;
    };
    EXPECT_NEAR(d[0], (shifted(0.01f) - shifted(-0.01f)) / 0.02, 1e-3 * f);
    if (chiral) {
      EXPECT_NEAR(d[2], F21 - F22, 1e-4 * f);
    }
    EXPECT_NEAR(d[1], dF_dRx(), 2e-3 * std::abs(d[1]) + 1e-6);
  }
  // one domain, no chirality
  Magdom_Refine_Type& md = Job.Magnetic_Domains[0];
  md.Domain.domain_count = 1;
  md.Domain.chirality = false;
  md.Domain.populations(1, 1) = 1.0f;
  float d[NPar];
  f2(d);
  EXPECT_EQ(d[0], 0.0f);
}

// In the first cycle of a pattern with Hkl 10 the _mdom.hkl file gets one
// line per evaluation: H, the weighted total, each domain's value and each
// opposite-chirality value, read back by its own format; no line in a later
// cycle, nor without Hkl 10.
TEST_F(SX_Domains, DomainListingOfTheFirstCycleReadsBack) {
  Two_Domains(true);
  const double F[4] = {only(1, 1), only(1, 2), only(2, 1), only(2, 2)};
  ASSERT_GT(F[0], 0.05);
  const std::string name = ::testing::TempDir() + "/" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_mdom.hkl";
  ASSERT_EQ(korv::io::open_unit(Mdom_Unit, name, {korv::io::FileStatus::Replace, korv::io::FileAction::Write}), 0);
  Job.Patterns(1).Hkl = 10;
  Current_Cycle = 1;
  const double total = f2();
  Current_Cycle = 2;
  f2();
  Current_Cycle = 1;
  Job.Patterns(1).Hkl = 0;
  f2();
  korv::io::close_unit(Mdom_Unit);
  Current_Cycle = 0;
  std::ifstream in(name);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].size(), 3u * 7u + 5u * 10u);
  float h[3] = {}, v[5] = {};
  ASSERT_EQ(korv::io::read_fmt(lines[0], "(3f7.2,5f10.4)", h[0], h[1], h[2], v[0], v[1], v[2], v[3], v[4]), 0);
  EXPECT_FLOAT_EQ(h[0], 1.31f);
  EXPECT_FLOAT_EQ(h[1], 1.0f);
  EXPECT_FLOAT_EQ(h[2], 0.0f);
  EXPECT_NEAR(v[0], total, 6e-5);
  EXPECT_NEAR(total, 0.7 * F[0] + 0.3 * F[1] + 0.2 * F[2] + 0.1 * F[3], 1e-5 * total);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(v[i + 1], F[i], 6e-5) << i;
  std::remove(name.c_str());
}

// Every listing line of a phase with a domain set carries the fields of
// all its domains (and of the opposite chirality when the set has it),
// whatever the reflection: the satellite first, then a fundamental of a
// crystal+magnetic phase without a magnetic part (every value zero, not the
// satellite's), then one with "Mag" (the first-chirality domain values,
// weighted to the magnetic part, the opposite ones zero).
TEST_F(SX_Domains, DomainListingLinesCarryEveryDomainField) {
  Two_Domains(true);
  Refine_Phase_Type& ph = Job.Phases(1);
  ph.Jbt = 10;
  ASSERT_TRUE(Set_Magnetic_Kernel_Phase(1, 1.0f, 1, false));
  Species.Species_Count(1) = 2;
  Species.Species_Fp(2, 1) = -0.373f;  // Mn, 10^-12 cm
  for (int a = 1; a <= 2; ++a) Species.Atom_Species(a, 1) = 2;
  Set_Crystal_Kernel_Phase(1, 1, 1.0f, 1, false);
  Run_Arrays.ICOD(1, 1) = 1;
  const korv::test::Scratch_Dir dir("sx-mdom");
  const std::string name = (dir.path / "lines_mdom.hkl").string();
  ASSERT_EQ(korv::io::open_unit(Mdom_Unit, name, {korv::io::FileStatus::Replace, korv::io::FileAction::Write}), 0);
  Job.Patterns(1).Hkl = 10;
  Current_Cycle = 1;
  ASSERT_GT(f2(), 0.05f);  // the satellite
  Run_Arrays.IHKL(1, 1) = 0;
  H = korv::Vec3f{{1.0f, 1.0f, 0.0f}};
  s2 = float((1.0 / (A * A) + 1.0 / (B * B)) / 4.0);
  ph.Pcr.Mag_Word = 0;
  f2();
  ph.Pcr.Mag_Word = 1;
  f2();
  const float m = Run_Arrays.Mag_Int(1, 1);
  korv::io::close_unit(Mdom_Unit);
  Current_Cycle = 0;
  Job.Patterns(1).Hkl = 0;
  std::ifstream in(name);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 3u);
  float v[3][5] = {};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(lines[k].size(), 3u * 7u + 5u * 10u);
    float h[3] = {};
    ASSERT_EQ(korv::io::read_fmt(lines[k], "(3f7.2,5f10.4)", h[0], h[1], h[2], v[k][0], v[k][1], v[k][2], v[k][3],
                                 v[k][4]),
              0);
  }
  EXPECT_GT(v[0][1], 0.01f);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(v[1][i], 0.0f) << i;
  ASSERT_GT(m, 1e-3f);
  EXPECT_NEAR(v[2][0], m, 6e-5);
  EXPECT_NEAR(v[2][0], 0.7 * v[2][1] + 0.3 * v[2][2], 2e-4);
  EXPECT_EQ(v[2][3], 0.0f);
  EXPECT_EQ(v[2][4], 0.0f);
}

// A Laue pass writes the same domain listing in its first cycle: one line
// per list entry it evaluates, here the satellite (1 1 0) + k with the set
// of two domains and chirality, its total the single-crystal F^2 of the
// reflection; nothing in the second cycle.
TEST_F(SX_Domains, LauePassListsTheDomainsOfTheFirstCycle) {
  Two_Domains(true);
  const double total = f2();
  ASSERT_GT(total, 0.05);
  Refine_Pattern_Type& pat = Job.Patterns(1);
  pat.Uni = 10;
  pat.Hkl = 10;
  pat.Phase(1).Contribution = 1;
  // the reciprocal metric A .. F of the pass's sin(theta)/lambda
  auto& metric = pat.Phase(1).Params.Values;
  metric(Slot_Cell_A) = float(1.0 / (A * A)), metric(Slot_Cell_A + 1) = float(1.0 / (B * B));
  metric(Slot_Cell_A + 2) = float(1.0 / (C * C));
  const int g = Run_Dimensions.MaxREFLX;  // the first observation read sits at the top
  Job.Phases(1).Pattern(1).Int_NRef = 1;
  Run_Arrays.IREFS(g, 1) = Pack_Reflection_Code(1, 1, 0, 1, 1);
  Run_Arrays.IHKL(g, 1) = 1;
  Laue_Reflection_List.assign(2, {});
  Laue_List_Entry e;
  e.h = 1, e.k = 1, e.l = 0, e.kv = 1, e.measured = true, e.first_obs = 1;  // the kernel works on row 1
  Laue_Reflection_List[1] = {e};
  Laue_Link = korv::Array2<int>(g, 1, 0);
  Laue_Link(g, 1) = 1;
  const std::string name = ::testing::TempDir() + "/" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_mdom.hkl";
  ASSERT_EQ(korv::io::open_unit(Mdom_Unit, name, {korv::io::FileStatus::Replace, korv::io::FileAction::Write}), 0);
  for (int cycle : {1, 2}) {
    Current_Cycle = cycle;
    Clear_Moments_Built();
    Laue_Intensities_LSQ(1, NPar, false);
  }
  korv::io::close_unit(Mdom_Unit);
  Current_Cycle = 0;
  Laue_Reflection_List.clear();
  std::ifstream in(name);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 1u);
  float h[3] = {}, v[5] = {};
  ASSERT_EQ(korv::io::read_fmt(lines[0], "(3f7.2,5f10.4)", h[0], h[1], h[2], v[0], v[1], v[2], v[3], v[4]), 0);
  EXPECT_FLOAT_EQ(h[0], 1.31f);
  EXPECT_FLOAT_EQ(h[1], 1.0f);
  EXPECT_NEAR(v[0], total, 6e-5);
  std::remove(name.c_str());
}

// The calculation job's value-only kernels give the refinement kernels'
// F^2 and magnetic parts: without a domain set (two chiralities mixed) and
// with a set of two domains and chirality.
TEST_F(SX_Domains, SimulationEqualsTheRefinementKernels) {
  Job.Phases(1).Pattern(1).Int_NRef = 4;
  auto& pv = Job.Patterns(1).Phase(1).Params.Values;
  pv(Slot_Cell_A) = float(1 / (A * A));
  pv(Slot_Cell_A + 1) = float(1 / (B * B));
  pv(Slot_Cell_A + 2) = float(1 / (C * C));
  pv(Slot_Chir_Frac) = 0.3f;
  Job.Phases(1).Pcr.Kvec_Chiral = true;
  const int hkl[4][3] = {{1, 1, 0}, {0, 1, 1}, {2, 0, 1}, {1, 2, -1}};
  for (int g = 1; g <= 4; ++g) {
    Run_Arrays.IREFS(g, 1) = Pack_Reflection_Code(hkl[g - 1][0], hkl[g - 1][1], hkl[g - 1][2], 1, 1);
    Run_Arrays.IHKL(g, 1) = 1;
    Run_Arrays.ICOD(g, 1) = 1;
  }
  for (const bool domains : {false, true}) {
    SCOPED_TRACE(domains);
    if (domains) Two_Domains(true);
    double want[5] = {}, mag[5] = {};
    for (int g = 1; g <= 4; ++g) {
      const korv::Vec3f q{{hkl[g - 1][0] + 0.31f, float(hkl[g - 1][1]), float(hkl[g - 1][2])}};
      for (int j = 1; j <= NPar; ++j) Run_Arrays.Param.DERIV(j) = 0.0f;
      Clear_Moments_Built();
      want[g] = SX_Struct_Factor(1, g, 1, q, SX_Stl2(1, 1, q));
      mag[g] = Run_Arrays.Mag_Int(g, 1);
      Run_Arrays.FF(g, 1) = -1.0f;
      Run_Arrays.Mag_Int(g, 1) = -1.0f;
    }
    Clear_Moments_Built();
    Simulate_SX_Intensities(1);
    for (int g = 1; g <= 4; ++g) {
      ASSERT_GT(want[g], 1e-4);
      EXPECT_NEAR(Run_Arrays.FF(g, 1), want[g], 1e-5 * want[g]) << g;
      EXPECT_NEAR(Run_Arrays.Mag_Int(g, 1), mag[g], 1e-5 * want[g]) << g;
    }
  }
}

// A translated domain set (x,y,z form) moves the atoms of every domain to
// D x + t.  The simulation of the same two moments described by basis
// functions (unit vectors along x, y, z; the second atom's coefficients
// imaginary) must give the intensities of the general description, domain
// positions included, which the rotation of the second domain changes.
TEST_F(SX_Domains, SimulatedBasisFunctionsMoveTheTranslatedDomains) {
  Job.Phases(1).Pattern(1).Int_NRef = 4;
  auto& pv = Job.Patterns(1).Phase(1).Params.Values;
  pv(Slot_Cell_A) = float(1 / (A * A));
  pv(Slot_Cell_A + 1) = float(1 / (B * B));
  pv(Slot_Cell_A + 2) = float(1 / (C * C));
  const int hkl[4][3] = {{1, 1, 0}, {0, 1, 1}, {2, 0, 1}, {1, 2, -1}};
  for (int g = 1; g <= 4; ++g) {
    Run_Arrays.IREFS(g, 1) = Pack_Reflection_Code(hkl[g - 1][0], hkl[g - 1][1], hkl[g - 1][2], 1, 1);
    Run_Arrays.IHKL(g, 1) = 1;
    Run_Arrays.ICOD(g, 1) = 1;
  }
  Two_Domains(false);
  korv::Magnetic_Domain_Type& dom = Job.Magnetic_Domains[0].Domain;
  dom.xyz_form = true;
  dom.domain_translations(1, 2) = 0.5f;
  dom.domain_translations(3, 2) = 0.25f;
  auto simulate = [] {
    Clear_Moments_Built();
    Simulate_SX_Intensities(1);
    std::vector<double> ff;
    for (int g = 1; g <= 4; ++g) ff.push_back(Run_Arrays.FF(g, 1));
    return ff;
  };
  const std::vector<double> general = simulate();
  // the positions matter: the set moved differs from the set unmoved
  dom.xyz_form = false;
  const std::vector<double> unmoved = simulate();
  dom.xyz_form = true;
  bool moved = false;
  for (int g = 0; g < 4; ++g) moved = moved || std::abs(general[g] - unmoved[g]) > 1e-3 * general[g];
  ASSERT_TRUE(moved);
  Refine_Phase_Type& ph = Job.Phases(1);
  auto& ms = ph.Pcr.Magnetic_Symmetry;
  ph.Isy = -2;
  ph.N_Bas = 6;
  ph.Ireps = 1;
  ph.Real_Imag_Ind = korv::Vec<int, 12>{};
  for (int b = 4; b <= 6; ++b) ph.Real_Imag_Ind(b) = 1;
  ms.Bas_Real.assign(18, 0.0f);
  ms.Bas_Imag.clear();
  for (int b = 0; b < 6; ++b) ms.Bas_Real[3 * b + b % 3] = 1.0f;
  ASSERT_TRUE(Set_Magnetic_Kernel_Phase(1, 1.0f, 1, false));
  const std::vector<double> basis = simulate();
  for (int g = 0; g < 4; ++g) {
    ASSERT_GT(general[g], 1e-4) << g;
    EXPECT_NEAR(basis[g], general[g], 1e-4 * general[g]) << g;
  }
}

// A fundamental of a crystal+magnetic phase without propagation vectors
// observed through its magnetic part alone (ICOD and IWW <= 0): F is that
// part, and so are its derivatives (a nuclear position's too); with ICOD 1
// both parts.  Both against central differences.
TEST_F(SX_Domains, MagneticPartAloneOfAFundamental) {
  Refine_Phase_Type& ph = Job.Phases(1);
  ph.Jbt = 10;
  ph.Nvk = 0;
  ph.Kvec_Values(1, 1) = 0.0f;
  ASSERT_TRUE(Set_Magnetic_Kernel_Phase(1, 1.0f, 1, false));
  Run_Arrays.IHKL(1, 1) = 0;
  H = korv::Vec3f{{1.0f, 1.0f, 0.0f}};
  s2 = float((1.0 / (A * A) + 1.0 / (B * B)) / 4.0);
  Species.Species_Count(1) = 2;
  Species.Species_Fp(2, 1) = -0.373f;  // Mn, 10^-12 cm
  for (int a = 1; a <= 2; ++a) Species.Atom_Species(a, 1) = 2;
  Set_Crystal_Kernel_Phase(1, 1, 1.0f, 1, false);
  Job.Atoms(1).Numbers(1) = 1;  // x of the first atom
  Job.Atoms(1).Codes(1) = 1.0f;
  auto central = [&](float& v, float h) {
    const float v0 = v;
    v = v0 + h;
    const double up = f2();
    v = v0 - h;
    const double dn = f2();
    v = v0;
    return (up - dn) / (2.0 * h);
  };
  for (const int icod : {1, -1}) {
    SCOPED_TRACE(icod);
    Run_Arrays.ICOD(1, 1) = icod;
    Run_Arrays.IWW(1, 1) = 0;
    float d[NPar];
    const float f = f2(d);
    const float m = Run_Arrays.Mag_Int(1, 1);
    ASSERT_GT(m, 1e-3f);
    if (icod < 0) {
      EXPECT_FLOAT_EQ(f, m);
    } else {
      EXPECT_GT(f, m + 1e-3f);
    }
    const double dx = central(Job.Atoms(1).Values(1), 1e-3f), drx = central(Job.Atoms(1).Values(6), 1e-2f);
    EXPECT_NEAR(d[0], dx, 2e-3 * std::abs(dx) + 1e-4);
    EXPECT_NEAR(d[1], drx, 2e-3 * std::abs(drx) + 1e-5);
  }
}

// A fundamental of a crystal+magnetic phase with a propagation vector gets
// its magnetic part only when the symmetry line carries "Mag" (magnetic
// contributions on fundamentals): F = nuclear + magnetic, the nuclear part
// being F without it.
TEST_F(SX_Domains, MagneticPartOnFundamentalsOfAPhaseWithVectors) {
  Refine_Phase_Type& ph = Job.Phases(1);
  ph.Jbt = 10;
  ASSERT_EQ(ph.Nvk, 1);
  ASSERT_TRUE(Set_Magnetic_Kernel_Phase(1, 1.0f, 1, false));
  Run_Arrays.IHKL(1, 1) = 0;
  Run_Arrays.ICOD(1, 1) = 1;
  H = korv::Vec3f{{1.0f, 1.0f, 0.0f}};
  s2 = float((1.0 / (A * A) + 1.0 / (B * B)) / 4.0);
  Species.Species_Count(1) = 2;
  Species.Species_Fp(2, 1) = -0.373f;  // Mn, 10^-12 cm
  for (int a = 1; a <= 2; ++a) Species.Atom_Species(a, 1) = 2;
  Set_Crystal_Kernel_Phase(1, 1, 1.0f, 1, false);
  ph.Pcr.Mag_Word = 0;
  Run_Arrays.Mag_Int(1, 1) = 99.0f;
  const float nuclear = f2();
  EXPECT_EQ(Run_Arrays.Mag_Int(1, 1), 0.0f) << "no magnetic part";
  ASSERT_GT(nuclear, 1e-4f);
  ph.Pcr.Mag_Word = 1;
  const float both = f2();
  const float m = Run_Arrays.Mag_Int(1, 1);
  ASSERT_GT(m, 1e-4f);
  EXPECT_NEAR(both, nuclear + m, 1e-5f * both);
}

// The magnetic part of a fundamental of a helical (Hel 2) crystal+magnetic
// phase with "Mag" is chosen by Isy alone: with basis functions (Isy -2)
// the basis-function kernel's value, not the helical kernel's that the
// satellites take.
TEST_F(SX_Domains, MagneticFundamentalOfAHelicalPhaseTakesTheKernelOfIsy) {
  Refine_Phase_Type& ph = Job.Phases(1);
  ph.Jbt = 10;
  ph.Hel = 2;
  ph.Pcr.Mag_Word = 1;
  auto& ms = ph.Pcr.Magnetic_Symmetry;
  ph.Isy = -2;
  ph.N_Bas = 6;
  ph.Ireps = 1;
  ph.Real_Imag_Ind = korv::Vec<int, 12>{};
  for (int b = 4; b <= 6; ++b) ph.Real_Imag_Ind(b) = 1;
  ms.Bas_Real.assign(18, 0.0f);
  ms.Bas_Imag.clear();
  for (int b = 0; b < 6; ++b) ms.Bas_Real[3 * b + b % 3] = 1.0f;
  ASSERT_TRUE(Set_Magnetic_Kernel_Phase(1, 1.0f, 1, false));
  Run_Arrays.IHKL(1, 1) = 0;
  Run_Arrays.ICOD(1, 1) = 1;
  H = korv::Vec3f{{1.0f, 1.0f, 1.0f}};
  s2 = float((1.0 / (A * A) + 1.0 / (B * B) + 1.0 / (C * C)) / 4.0);
  f2();
  const float m = Run_Arrays.Mag_Int(1, 1);
  Kernel_Call c;
  c.Nat = 2;
  c.Hvec = H;
  c.Stl2 = s2;
  Magnetic_Call_Options o;
  o.Ik = 0;
  float basis = 0.0f, helical = 0.0f;
  Clear_Moments_Built();
  Struct_Factor_Magnetic_Basis(c, basis, o);
  Clear_Moments_Built();
  Struct_Factor_Helical(c, helical, o);
  ASSERT_GT(std::abs(basis - helical), 1e-3f * std::abs(basis) + 1e-6f);
  EXPECT_NEAR(m, basis, 1e-5f * std::abs(basis) + 1e-7f);
}

// A Monte Carlo trial on a main reflection of a helical (Hel 2) crystal and
// magnetic phase without propagation vectors takes the magnetic part of the
// cycles: the basis-function kernel for Isy -2 (the helical kernel gives
// 0 on these coefficients), the general one for Isy 1.
TEST_F(SX_Domains, MonteCarloFundamentalOfAHelicalPhaseEqualsTheCycles) {
  Refine_Phase_Type& ph = Job.Phases(1);
  ph.Jbt = -10;
  ph.Hel = 2;
  ph.Nvk = 0;
  ph.Pcr.Mag_Word = 0;
  auto& ms = ph.Pcr.Magnetic_Symmetry;
  ASSERT_GE(ms.MagMat, 1);
  Run_Arrays.IHKL(1, 1) = 0;
  Run_Arrays.ICOD(1, 1) = 1;
  Run_Arrays.IREFS(1, 1) = Pack_Reflection_Code(1, 1, 1, 1, 1);
  auto& metric = Job.Patterns(1).Phase(1).Params.Values;
  metric(Slot_Cell_A) = float(1 / (A * A));
  metric(Slot_Cell_A + 1) = float(1 / (B * B));
  metric(Slot_Cell_A + 2) = float(1 / (C * C));
  H = korv::Vec3f{{1.0f, 1.0f, 1.0f}};
  s2 = SX_Stl2(1, 1, H);
  Species.Species_Count(1) = 2;
  Species.Species_Fp(2, 1) = -0.373f;  // Mn, 10^-12 cm
  for (int a = 1; a <= 2; ++a) Species.Atom_Species(a, 1) = 2;
  struct Case {
    int isy;
    bool helical_differs;  // the helical kernel gives another value here
  };
  for (const Case c : {Case{-2, true}, Case{1, false}}) {
    SCOPED_TRACE(c.isy);
    ph.Isy = c.isy;
    if (c.isy == -2) {
      ph.N_Bas = 6;
      ph.Ireps = 1;
      ph.Real_Imag_Ind = korv::Vec<int, 12>{};
      for (int b = 4; b <= 6; ++b) ph.Real_Imag_Ind(b) = 1;
      ms.Bas_Real.assign(18, 0.0f);
      ms.Bas_Imag.clear();
      for (int b = 0; b < 6; ++b) ms.Bas_Real[3 * b + b % 3] = 1.0f;
    }
    ASSERT_TRUE(Set_Magnetic_Kernel_Phase(1, 1.0f, 1, false));
    Set_Crystal_Kernel_Phase(1, 1, 1.0f, 1, false);
    const float cycles = f2();
    const float m_cycles = Run_Arrays.Mag_Int(1, 1);
    ASSERT_GT(m_cycles, 1e-4f);
    ASSERT_GT(cycles - m_cycles, 1e-4f) << "a nuclear part";
    if (c.helical_differs) {
      Kernel_Call k;
      k.Nat = 2;
      k.Hvec = H;
      k.Stl2 = s2;
      Magnetic_Call_Options o;
      o.Ik = 0;
      float helical = 0.0f;
      Clear_Moments_Built();
      Struct_Factor_Helical(k, helical, o);
      ASSERT_GT(std::abs(m_cycles - helical), 1e-3f * m_cycles) << helical;
    }
    Run_Arrays.Mag_Int(1, 1) = -1.0f;
    Clear_Moments_Built();
    Begin_Search_Values(1, 1, 1, 1);
    const float trial = Monte_Carlo_Value(1, 1, 1, H, s2);
    EXPECT_NEAR(trial, cycles, 1e-5f * cycles);
    EXPECT_NEAR(Run_Arrays.Mag_Int(1, 1), m_cycles, 1e-5f * cycles);
  }
}

// A Laue pass evaluates a fundamental (kv 0) of a crystal+magnetic phase as
// the single-crystal dispatch does: the nuclear part always, and with "Mag"
// on the symmetry line the magnetic part weighted over the domain set by
// the first populations (no opposite chirality on a fundamental).  With the
// identity and a two-fold weighted 0.7 and 0.3, F = 0.7 F(1) + 0.3 F(2),
// F(i) the reflection with domain i alone; without "Mag" the nuclear F.
TEST_F(SX_Domains, LauePassWeighsTheMagneticFundamentalsOverTheDomains) {
  Refine_Phase_Type& ph = Job.Phases(1);
  ph.Jbt = 10;
  ASSERT_EQ(ph.Nvk, 1);
  ASSERT_TRUE(Set_Magnetic_Kernel_Phase(1, 1.0f, 1, false));
  Run_Arrays.IHKL(1, 1) = 0;
  Run_Arrays.ICOD(1, 1) = 1;
  H = korv::Vec3f{{1.0f, 1.0f, 0.0f}};
  s2 = float((1.0 / (A * A) + 1.0 / (B * B)) / 4.0);
  Species.Species_Count(1) = 2;
  Species.Species_Fp(2, 1) = -0.373f;  // Mn, 10^-12 cm
  for (int a = 1; a <= 2; ++a) Species.Atom_Species(a, 1) = 2;
  Set_Crystal_Kernel_Phase(1, 1, 1.0f, 1, false);
  Two_Domains(true);
  Refine_Pattern_Type& pat = Job.Patterns(1);
  pat.Uni = 10;
  pat.Phase(1).Contribution = 1;
  auto& metric = pat.Phase(1).Params.Values;
  metric(Slot_Cell_A) = float(1.0 / (A * A)), metric(Slot_Cell_A + 1) = float(1.0 / (B * B));
  metric(Slot_Cell_A + 2) = float(1.0 / (C * C));
  const int g = Run_Dimensions.MaxREFLX;
  Job.Phases(1).Pattern(1).Int_NRef = 1;
  Run_Arrays.IREFS(g, 1) = Pack_Reflection_Code(1, 1, 0, 1, 1);
  Run_Arrays.IHKL(g, 1) = 0;
  Run_Arrays.ICOD(g, 1) = 1;
  for (const int mag_word : {1, 0}) {
    SCOPED_TRACE(mag_word);
    ph.Pcr.Mag_Word = mag_word;
    ph.Magdom_Index = 0;
    const float nuclear_only = [&] {
      const int keep = ph.Pcr.Mag_Word;
      ph.Pcr.Mag_Word = 0;
      const float f = f2();
      ph.Pcr.Mag_Word = keep;
      return f;
    }();
    ph.Magdom_Index = 1;
    const double want = mag_word == 1 ? 0.7 * only(1, 1) + 0.3 * only(1, 2) : nuclear_only;
    ASSERT_GT(nuclear_only, 1e-4f);
    if (mag_word == 1) {
      ASSERT_GT(want, nuclear_only + 1e-3);
    }
    Laue_Reflection_List.assign(2, {});
    Laue_List_Entry e;
    e.h = 1, e.k = 1, e.l = 0, e.kv = 0, e.measured = true, e.first_obs = 1;
    Laue_Reflection_List[1] = {e};
    Laue_Link = korv::Array2<int>(g, 1, 0);
    Laue_Link(g, 1) = 1;
    Clear_Moments_Built();
    Laue_Intensities_LSQ(1, NPar, false);
    EXPECT_NEAR(Laue_Reflection_List[1][0].F2, want, 1e-5 * want);
    Laue_Reflection_List.clear();
  }
}

}  // namespace refine_sx_domains_test

}  // namespace refine
