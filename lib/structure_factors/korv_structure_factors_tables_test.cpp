// Work tables: shapes, the symmetry products, the thermal table, the
// scattering factors of each radiation and their symmetry factor.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "korv_chemical_tables.h"
#include "korv_structure_factors.h"
#include "korv_structure_factors_internal.h"
#include "korv_structure_factors_testing.h"
#include "korv_test_groups.h"
#include "korv_test_sanitizers.h"

namespace korv {
namespace korv_structure_factors_tables_test {

using sftest::atom;
using sftest::atom_list;
using sftest::reflection_list;

// f0 of a row of International Tables Vol. C Table 6.1.1.4, in double.
double f0_row(const char* label, double s) {
  Set_Xray_Form_Table();
  const Xray_Form_Type& r = Xray_Form_Table(find_xray_form(label));
  double v = r.c;
  for (int i = 1; i <= 4; ++i) v += r.a(i) * std::exp(-r.b(i) * s * s);
  return v;
}

TEST(StructureFactorTables, ShapesOfEmptyAndFullLists) {
  Space_Group_Type g = test::space_group("P 21 21 21");
  Atom_List_Type atoms = atom_list({atom("O1", "O", "O", Vec3f{{0.1f, 0.2f, 0.3f}}, 1, 0)});
  Reflection_List_Type none;
  Init_Structure_Factors(none, atoms, g);
  ASSERT_FALSE(StrFac_Error_Flag);
  EXPECT_TRUE(StrFac_Ready);
  EXPECT_EQ(StrFac_Tables.AF0.extent(1), 1);
  EXPECT_EQ(StrFac_Tables.AF0.extent(2), 0);
  EXPECT_EQ(StrFac_Tables.HR.extent(1), 4);
  Atom_List_Type empty;
  Reflection_List_Type refl = reflection_list({{Vec3i{{1, 2, 3}}, 0.3f}, {Vec3i{{2, 0, 0}}, 0.2f}});
  Init_Structure_Factors(refl, empty, g);
  ASSERT_FALSE(StrFac_Error_Flag);
  EXPECT_EQ(StrFac_Tables.OTF.size(), 0u);
  EXPECT_EQ(StrFac_Tables.AFP.size(), 0);
  // HR and HTR are filled: operator 2 of P 21 21 21 (-x+1/2, -y, z+1/2).
  EXPECT_EQ(StrFac_Tables.HR(1, 1), (Vec3i{{1, 2, 3}}));
  EXPECT_FLOAT_EQ(StrFac_Tables.HTR(1, 1), 0.0f);
  bool found = false;
  for (int k = 2; k <= 4; ++k) {
    const auto& op = g.SymOp(k);
    if (op.Rotation(1, 1) == -1 && op.Rotation(2, 2) == -1 && op.Rotation(3, 3) == 1) {
      found = true;
      EXPECT_EQ(StrFac_Tables.HR(k, 1), (Vec3i{{-1, -2, 3}}));
      ASSERT_EQ(op.Translation, (Vec3f{{0.5f, 0.0f, 0.5f}}));
      EXPECT_FLOAT_EQ(StrFac_Tables.HTR(k, 1), 2.0f);  // 1/2 + 3/2
      EXPECT_FLOAT_EQ(StrFac_Tables.HTR(k, 2), 1.0f);
    }
  }
  EXPECT_TRUE(found);
  // A second set-up with more reflections replaces every table.
  Init_Structure_Factors(refl, atoms, g, "NUC");
  EXPECT_EQ(StrFac_Tables.Aj.extent(2), 2);
  EXPECT_EQ(StrFac_Tables.Aj(1, 2), 0.0f);
}

TEST(StructureFactorTables, FourGaussianAndThermalTable) {
  Vec<float, 4> a{{1.0f, 2.0f, 3.0f, 4.0f}}, b{{10.0f, 1.0f, 0.5f, 0.1f}}, zero{};
  EXPECT_FLOAT_EQ(Four_Gaussian_Form_Factor(0.0f, a, b, 0.5f), 10.5f);
  EXPECT_FLOAT_EQ(Four_Gaussian_Form_Factor(0.7f, a, zero, 0.5f), 10.5f);
  EXPECT_NEAR(Four_Gaussian_Form_Factor(0.5f, a, b, 0.5f),
              std::exp(-2.5) + 2 * std::exp(-0.25) + 3 * std::exp(-0.125) + 4 * std::exp(-0.025) + 0.5, 1e-5);
  Atom_List_Type atoms = atom_list({atom("O1", "O", "O", Vec3f{}, 0.75f, 0.0f), atom("O2", "O", "O", Vec3f{}, 0.5f, 2.0f)});
  Reflection_List_Type refl = reflection_list({{Vec3i{}, 0.0f}, {Vec3i{{1, 0, 0}}, 0.5f}});
  Init_Structure_Factors_OTF(refl, atoms, test::space_group("P 1"));
  ASSERT_FALSE(StrFac_Error_Flag);
  EXPECT_FLOAT_EQ(StrFac_Tables.OTF(1, 1), 0.75f);
  EXPECT_FLOAT_EQ(StrFac_Tables.OTF(1, 2), 0.75f);
  EXPECT_FLOAT_EQ(StrFac_Tables.OTF(2, 1), 0.5f);
  EXPECT_NEAR(StrFac_Tables.OTF(2, 2), 0.5 * std::exp(-0.5), 1e-7);
  // Lists of other sizes are refused.
  Reflection_List_Type one = reflection_list({{Vec3i{}, 0.0f}});
  Set_OTF_Table(one, atoms);
  EXPECT_TRUE(StrFac_Error_Flag);
}

// X-rays: AF0 = m (f0 + f'), AFPP = m f''; Fm-3m (centre at the origin, F
// lattice) gives m = 8; neutrons scale AFP and leave AF0.
TEST(StructureFactorTables, ScatteringFactorsAndSymmetryFactor) {
  Atom_List_Type atoms = atom_list({atom("Fe1", "Fe", "Fe", Vec3f{}, 1, 0), atom("Fe2", "Fe", "Fe", Vec3f{{0.5f, 0.5f, 0.5f}}, 1, 0)});
  Reflection_List_Type refl = reflection_list({{Vec3i{{2, 0, 0}}, 0.2f}, {Vec3i{{1, 1, 1}}, 0.35f}});
  const struct {
    const char* group;
    float m;
  } groups[] = {{"P 1", 1}, {"P -1", 2}, {"I 21 3", 2}, {"F m -3 m", 8}, {"C 1 2/c 1", 4}};
  for (const auto& g : groups) {
    Space_Group_Type sg = test::space_group(g.group);
    Init_Structure_Factors(refl, atoms, sg, "XRA");
    for (int r = 1; r <= 2; ++r)
      for (int j = 1; j <= 2; ++j)
        EXPECT_NEAR(StrFac_Tables.AF0(j, r), g.m * f0_row("fe", refl.Ref(r).s), 2e-5 * g.m * 26) << g.group;
    EXPECT_EQ(StrFac_Tables.AFPP(1), 0.0f);
    Init_Structure_Factors(refl, atoms, sg, "XRA", 1.5406f);
    EXPECT_NEAR(StrFac_Tables.AF0(1, 1), g.m * (f0_row("fe", 0.2) - 1.179), 2e-5 * g.m * 26) << g.group;
    EXPECT_NEAR(StrFac_Tables.AFPP(2), g.m * 3.204f, 1e-5f * g.m) << g.group;
    EXPECT_NEAR(StrFac_Tables.AFP(2), -1.179f, 1e-6f) << "f' is not scaled";
    Init_Structure_Factors(refl, atoms, sg, "NUC");
    EXPECT_NEAR(StrFac_Tables.AFP(1), g.m * 0.945f, 1e-5f * g.m) << g.group;
    EXPECT_EQ(StrFac_Tables.AF0(1, 1), 0.0f);
  }
}

// Electrons: AF0 = 0.023934 (Z - f0) / s^2 from the table rows (Mott-Bethe).
TEST(StructureFactorTables, ElectronFactorsByMottBethe) {
  Atom_List_Type atoms = atom_list({atom("La1", "La", "La", Vec3f{}, 1, 0), atom("O1", "O", "O", Vec3f{}, 1, 0),
                                    atom("Ca1", "Ca", "Ca+2", Vec3f{}, 1, 0)});
  const double z[] = {57, 8, 20};
  const char* labels[] = {"la", "o", "ca+2"};
  std::vector<std::pair<Vec3i, float>> hs;
  for (float s : {0.05f, 0.1f, 0.3f, 0.6f, 1.0f, 1.5f}) hs.push_back({Vec3i{{1, 0, 0}}, s});
  Reflection_List_Type refl = reflection_list(hs);
  Init_Structure_Factors(refl, atoms, test::space_group("P 1"), "ELE");
  ASSERT_FALSE(StrFac_Error_Flag) << StrFac_Error_Message;
  for (int r = 1; r <= refl.nref; ++r)
    for (int j = 1; j <= 3; ++j) {
      double s = refl.Ref(r).s;
      double expect = 0.023934 * (z[j - 1] - f0_row(labels[j - 1], s)) / (s * s);
      EXPECT_NEAR(StrFac_Tables.AF0(j, r), expect, 1e-4 * std::fabs(expect) + 2e-6 / (s * s)) << labels[j - 1] << " s=" << s;
    }
  EXPECT_EQ(StrFac_Tables.AFPP(1), 0.0f);
}

#if !KORV_TEST_ADDRESS_SANITIZER
// A table that cannot be had: the error names it; the ready flag is left
// as it was, either way.
TEST(StructureFactorTables, AllocationFailureIsReported) {
  Atom_List_Type atoms;
  atoms.natoms = 1 << 21;  // the records are not read before the tables exist
  Reflection_List_Type refl;
  refl.nref = 1 << 21;
  for (bool before : {false, true}) {
    StrFac_Ready = before;
    Init_Structure_Factors(refl, atoms, test::space_group("P 1"));
    EXPECT_TRUE(StrFac_Error_Flag);
    EXPECT_EQ(trimmed(StrFac_Error_Message), "Error on memory for AF0");
    EXPECT_EQ(StrFac_Ready, before);
  }
  StrFac_Ready = false;
}

// The thermal table, the same shape as AF0, refused while AF0 (256 MB) was
// had: the address space is capped, in a child process, at 384 MB above what
// it holds.  Its failure is reported with the text of HTR.
int thermal_table_refused() {
  long pages = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  const rlim_t cap = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t(384) << 20);
  rlimit lim{cap, cap};
  setrlimit(RLIMIT_AS, &lim);
  Atom_List_Type atoms;
  atoms.natoms = 1024;  // the records are not read before the tables exist
  Reflection_List_Type refl;
  refl.nref = 65536;
  Init_Structure_Factors(refl, atoms, test::space_group("P 1"));
  const bool ok = StrFac_Error_Flag && trimmed(StrFac_Error_Message) == "Error on memory for HTR" &&
                  StrFac_Tables.AF0.extent(2) == 65536 && StrFac_Tables.HTR.extent(2) == 65536 && !StrFac_Ready;
  return ok ? 0 : 1;
}

TEST(StructureFactorTablesDeathTest, ThermalTableFailureIsReportedAsHtr) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(thermal_table_refused()), ::testing::ExitedWithCode(0), "");
}
#endif

// The species routine at non-integral indices: the centring translations
// enter with their phases.  One atom at the origin of I 2 3, h = (1/2, 0, 0):
// 12 operators x (1 + e^{i pi/2}) x occupancy.
TEST(StructureFactorTables, SpeciesRoutineBetweenLatticePoints) {
  Atom_List_Type atoms = atom_list({atom("Na1", "Na", "Na", Vec3f{}, 0.5f, 0)});
  Space_Group_Type g = test::space_group("I 2 3");
  ASSERT_EQ(g.Num_Ops, 12);
  Species_Scatter_Type rec;
  bool ok = false;
  std::string msg = blank_text(150);
  Collect_Species_Scattering(atoms, rec, ok, msg);
  ASSERT_TRUE(ok);
  std::complex<float> fn, fx, fe;
  Calc_Species_Structure_Factors(Vec3f{{0.5f, 0, 0}}, 0.0f, atoms, g, rec, fn, fx, fe);
  EXPECT_NEAR(fn.real(), 12 * 0.5 * 0.363, 1e-5);
  EXPECT_NEAR(fn.imag(), 12 * 0.5 * 0.363, 1e-5);
  Calc_Species_Structure_Factors(Vec3f{{1, 0, 0}}, 0.0f, atoms, g, rec, fn, fx, fe);
  EXPECT_NEAR(std::abs(fn), 0.0, 1e-6) << "forbidden by the I lattice";
  atoms.atom(1).table_index(1) = 2;
  Calc_Species_Structure_Factors(Vec3f{{1, 1, 0}}, 0.0f, atoms, g, rec, fn, fx, fe);
  EXPECT_TRUE(StrFac_Error_Flag);
}

// The branch-free sine, cosine (argument in cycles) and exponential of the
// inner loops against the library functions in double.
TEST(StructureFactorTables, InnerLoopFunctions) {
  double worst_sc = 0.0, worst_exp = 0.0;
  for (int i = -200000; i <= 200000; ++i) {
    float t = 0.000731f * static_cast<float>(i);  // up to 146 cycles
    float s, c;
    strfac_detail::sincos_cycles(t, s, c);
    double ph = 6.283185307179586 * static_cast<double>(t);
    worst_sc = std::max({worst_sc, std::fabs(s - std::sin(ph)), std::fabs(c - std::cos(ph))});
    float x = -0.00044f * static_cast<float>(i + 200000);  // 0 to -176
    double e = std::exp(static_cast<double>(x));
    worst_exp = std::max(worst_exp, std::fabs(strfac_detail::exp_neg(x) - e) / std::max(e, 1e-30));
  }
  EXPECT_LT(worst_sc, 3e-7);
  EXPECT_LT(worst_exp, 3e-7);
  EXPECT_EQ(strfac_detail::exp_neg(-100.0f), 0.0f);
  EXPECT_EQ(strfac_detail::exp_neg(0.0f), 1.0f);
}

}  // namespace korv_structure_factors_tables_test

}  // namespace korv
