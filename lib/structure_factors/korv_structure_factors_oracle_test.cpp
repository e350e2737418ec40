// Structure factors against cctbx (values captured once in
// testdata/cctbx_values.txt, recomputed live when cctbx is installed), and
// electron factors against Peng et al. (1996).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <string>

#include "korv_chemical_tables.h"
#include "korv_structure_factors.h"
#include "korv_structure_factors_testing.h"
#include "korv_test_groups.h"
#include "korv_test_shell.h"

namespace korv {
namespace korv_structure_factors_oracle_test {

using sftest::Oracle;
using sftest::Oracle_Structure;

// Checks the list, single-reflection, species and update routines against reference structure
// factors, and electron form factors against tabulated ones. The reference file is read once and
// shared as a constant, so tests that change atoms or reflections work on copies. Agreement is
// measured on the complex F, against a tolerance scaled by the largest reference |F| of the
// structure. The routines keep their tables in process-global state, so each test does its own
// set-up before it calculates.
std::string data(const std::string& name) { return std::string(KORV_TEST_DATA_DIR) + "/" + name; }

// The static local is filled on the first call and reused by later ones. A failed read does not
// stop here: callers test o.read or the number of entries.
const Oracle& captured() {
  static Oracle o = sftest::read_oracle(data("cctbx_values.txt"));
  return o;
}

// Column c (0 X-rays, 1 with f' f'', 2 neutrons) of the reference values.
std::complex<double> ref(const Oracle_Structure& s, int r, int c) {
  // Each row holds six numbers, a real and an imaginary part per column. r counts from 1 as in the
  // reflection list, the row array from 0: r = 1, c = 2 reads f[0][4] and f[0][5].
  return {s.f[r - 1][2 * c], s.f[r - 1][2 * c + 1]};
}

// Sets the scale of the tolerances. A relative error per reflection would be useless for weak
// ones, where large contributions cancel; with a largest |F| of 250 each reflection may differ by
// 0.025.
double largest(const Oracle_Structure& s, int c) {
  double m = 0.0;
  for (int r = 1; r <= s.refl.nref; ++r) m = std::max(m, std::abs(ref(s, r, c)));
  return m;
}

// One radiation set-up and the reference column it must reproduce. Columns 0 and 1 share the mode
// "XRA" and differ in whether a wavelength is passed, which brings in f' and f''.
struct Case {
  int column;
  const char* mode;
  bool with_lambda;
};
const Case cases[] = {{0, "XRA", false}, {1, "XRA", true}, {2, "NUC", false}};

// The list routine on every structure and radiation: |dF| <= 1e-4 of the
// largest |F|.
void check_list(const Oracle& o) {
  // A fatal assertion returns from this helper, not from the calling test, so the first failure
  // skips the remaining structures and cases.
  ASSERT_TRUE(o.read);
  for (const auto& s0 : o.structures)
    for (const Case& c : cases) {
      // A fresh copy for each case, because the calculation writes its results into the
      // reflections.
      Oracle_Structure s = s0;
      Space_Group_Type g = test::space_group(s.group);
      std::optional<float> lambda;
      if (c.with_lambda) lambda = s.lambda;
      Init_Structure_Factors(s.refl, s.atoms, g, c.mode, lambda);
      ASSERT_FALSE(StrFac_Error_Flag) << s.name << " " << StrFac_Error_Message;
      Calc_Structure_Factors(s.atoms, g, s.refl, c.mode);
      ASSERT_FALSE(StrFac_Error_Flag) << StrFac_Error_Message;
      double tol = 1e-4 * largest(s, c.column);
      for (int r = 1; r <= s.refl.nref; ++r) {
        const auto& f = s.refl.Ref(r);
        std::complex<double> mine(f.f_real, f.f_imag);
        // The complex difference tests modulus and phase together. ref() looks up by r, so the
        // reflections must still be in the order of the reference file.
        ASSERT_LE(std::abs(mine - ref(s, r, c.column)), tol)
            << s.name << " " << c.mode << (c.with_lambda ? " lambda" : "") << " h=" << f.h(1) << "," << f.h(2)
            << "," << f.h(3) << " ours " << mine << " cctbx " << ref(s, r, c.column);
        // The stored modulus must match the stored parts. The floor of 1 makes the tolerance
        // absolute for small |F|, where a relative one would fall below single-precision noise.
        EXPECT_NEAR(f.fc, std::abs(mine), 1e-5 * std::max(1.0, std::abs(mine)));
      }
    }
}

TEST(StructureFactorsOracle, ListRoutineAgreesWithCctbx) { check_list(captured()); }

TEST(StructureFactorsOracle, SingleRoutineAgreesWithCctbx) {
  const Oracle& o = captured();
  ASSERT_TRUE(o.read);
  // Indexed by Case::column, so its order must follow the reference columns.
  const char* rad[] = {"X", "X", "N"};
  for (const auto& s : o.structures)
    for (const Case& c : cases) {
      Space_Group_Type g = test::space_group(s.group);
      std::optional<float> lambda;
      if (c.with_lambda) lambda = s.lambda;
      // This set-up takes no reflection list: the form factors are prepared per species, and s^2
      // is passed with each reflection below.
      Set_Form_Factors(s.atoms, c.mode, lambda);
      ASSERT_FALSE(StrFac_Error_Flag) << StrFac_Error_Message;
      double tol = 1e-4 * largest(s, c.column);
      for (int r = 1; r <= s.refl.nref; ++r) {
        const auto& f = s.refl.Ref(r);
        float sf2 = 0.0f;
        std::complex<float> fc;
        Calc_Single_Structure_Factor("S", rad[c.column], f.h, f.s * f.s, s.atoms, g, sf2, nullptr, &fc);
        ASSERT_FALSE(StrFac_Error_Flag) << StrFac_Error_Message;
        std::complex<double> mine(fc.real(), fc.imag());
        ASSERT_LE(std::abs(mine - ref(s, r, c.column)), tol) << s.name << " " << c.mode << " r=" << r;
        // std::norm is the squared modulus, 25 for 3 + 4i, so it compares directly with sf2.
        EXPECT_NEAR(sf2, std::norm(mine), 1e-4 * std::max(1.0, std::norm(mine)));
      }
    }
}

TEST(StructureFactorsOracle, SpeciesRoutineAgreesWithCctbx) {
  const Oracle& o = captured();
  ASSERT_TRUE(o.read);
  for (auto s : o.structures) {
    Space_Group_Type g = test::space_group(s.group);
    Species_Scatter_Type rec;
    bool ok = false;
    std::string msg = blank_text(150);
    // One collection serves both radiations. As the wavelength is passed, the X-ray result belongs
    // to reference column 1, with f' and f'', rather than column 0.
    Collect_Species_Scattering(s.atoms, rec, ok, msg, s.lambda);
    ASSERT_TRUE(ok) << msg;
    double tolx = 1e-4 * largest(s, 1), toln = 1e-4 * largest(s, 2);
    for (int r = 1; r <= s.refl.nref; ++r) {
      const auto& f = s.refl.Ref(r);
      Vec3f h{{float(f.h(1)), float(f.h(2)), float(f.h(3))}};
      std::complex<float> fn, fx, fe;
      Calc_Species_Structure_Factors(h, f.s * f.s, s.atoms, g, rec, fn, fx, fe);
      ASSERT_FALSE(StrFac_Error_Flag) << StrFac_Error_Message;
      EXPECT_LE(std::abs(std::complex<double>(fx.real(), fx.imag()) - ref(s, r, 1)), tolx) << s.name << " r=" << r;
      EXPECT_LE(std::abs(std::complex<double>(fn.real(), fn.imag()) - ref(s, r, 2)), toln) << s.name << " r=" << r;
    }
  }
}

// A series of one-atom moves on NAC (anisotropic atoms): each update equals a
// fresh calculation, and moving back restores the cctbx values.
TEST(StructureFactorsOracle, UpdatesAfterMovesEqualAFreshCalculation) {
  const Oracle& o = captured();
  ASSERT_TRUE(o.read);
  Oracle_Structure s;
  for (const auto& x : o.structures)
    if (x.name == "NAC") s = x;
  // Without this check a missing NAC entry would leave an empty structure, and the loops over
  // reflections would pass without comparing anything.
  ASSERT_EQ(s.name, "NAC");
  Space_Group_Type g = test::space_group(s.group);
  Init_Structure_Factors(s.refl, s.atoms, g, "XRA");
  // The full calculation must come before the first update, which starts from the tables and sums
  // left here.
  Calc_Structure_Factors(s.atoms, g, s.refl, "XRA");
  Atom_List_Type original = s.atoms;
  const struct {
    int atom;
    Vec3f shift;
  } moves[] = {{1, {{0.013f, -0.004f, 0.0f}}}, {4, {{-0.02f, 0.01f, 0.007f}}}, {3, {{0.005f, 0.005f, 0.005f}}},
               {6, {{0.0f, 0.0f, -0.011f}}}};
  Reflection_List_Type fresh = s.refl;
  for (const auto& mv : moves) {
    // Shifts accumulate over the loop: by the last pass all four atoms are off their starting
    // positions.
    for (int c = 1; c <= 3; ++c) s.atoms.atom(mv.atom).x(c) += mv.shift(c);
    Array1<int> list(1, mv.atom);
    Update_Structure_Factors(s.refl, s.atoms, g, list, 1);
    ASSERT_FALSE(StrFac_Error_Flag) << StrFac_Error_Message;
    Reflection_List_Type again = s.refl;
    // The tables are global, so the fresh calculation below overwrites them. The copy has to be
    // taken before Init_Structure_Factors runs.
    Structure_Factor_Tables saved = StrFac_Tables;
    Init_Structure_Factors(again, s.atoms, g, "XRA");
    Calc_Structure_Factors(s.atoms, g, again, "XRA");
    double tol = 1e-4 * largest(s, 0);
    for (int r = 1; r <= s.refl.nref; ++r) {
      EXPECT_NEAR(s.refl.Ref(r).f_real, again.Ref(r).f_real, tol) << "atom " << mv.atom << " r=" << r;
      EXPECT_NEAR(s.refl.Ref(r).f_imag, again.Ref(r).f_imag, tol) << "atom " << mv.atom << " r=" << r;
    }
    // Puts the updated tables back, so the next move continues from the previous update. Left with
    // the fresh tables, the series would never show an error that builds up from one update to the
    // next.
    StrFac_Tables = saved;
  }
  // Back to the published positions, one update for all moved atoms.
  Array1<int> all(4);
  for (int i = 1; i <= 4; ++i) all(i) = moves[i - 1].atom;
  // Copies the stored coordinates instead of subtracting the shifts, which could leave rounding
  // differences in single precision.
  for (const auto& mv : moves) s.atoms.atom(mv.atom).x = original.atom(mv.atom).x;
  Update_Structure_Factors(s.refl, s.atoms, g, all, 4, "co");
  double tol = 1e-4 * largest(s, 0);
  // Column 0 applies because the set-up of this test was given no wavelength.
  for (int r = 1; r <= s.refl.nref; ++r)
    EXPECT_LE(std::abs(std::complex<double>(s.refl.Ref(r).f_real, s.refl.Ref(r).f_imag) - ref(s, r, 0)), tol);
}

// Electron factors by Mott-Bethe from the four-Gaussian X-ray rows against the
// tabulated electron factors of Peng et al. (1996): within 2 % (Ca 3.5 %) at
// s = 0.1-1.5 1/A, the s = 0 limit within 5 % of the table's f(0) (Na 7 %:
// the four-Gaussian X-ray fit flattens the diffuse 3s shell of the alkali,
// and the limit sum(a_i b_i) weighs exactly that part).
TEST(StructureFactorsOracle, ElectronFactorsAgreeWithPeng) {
  const Oracle& o = captured();
  ASSERT_EQ(o.electrons.size(), 8u);
  // Oxygen at s = 0: 0.023934 sum(a_i b_i) of the X-ray row, 1.976 A against 1.983 A.
  {
    // A single reflection at s = 0 leads to the limit for a neutral atom, where the Mott-Bethe
    // quotient would be 0/0. The sum of a_i b_i is about 82.6 here.
    Reflection_List_Type refl = sftest::reflection_list({{Vec3i{}, 0.0f}});
    Atom_List_Type atoms = sftest::atom_list({sftest::atom("O1", "O", "O", Vec3f{}, 1.0f, 0.0f)});
    // P 1 has neither a centre of symmetry nor centring, so the factor m carried by AF0 is 1 and
    // the entry is the bare scattering factor.
    Init_Structure_Factors(refl, atoms, test::space_group("P 1"), "ELE");
    EXPECT_NEAR(StrFac_Tables.AF0(1, 1), 1.976, 0.0015);
  }
  for (const auto& [el, values] : o.electrons) {
    std::vector<std::pair<Vec3i, float>> hs;
    // Each tabulated s becomes one reflection. The indices can all be 1 0 0, since the test reads
    // AF0, which follows the s given here, and no structure factor is calculated.
    for (const auto& v : values) hs.push_back({Vec3i{{1, 0, 0}}, float(v.first)});
    Reflection_List_Type refl = sftest::reflection_list(hs);
    Atom_List_Type atoms = sftest::atom_list({sftest::atom(el + "1", el, el, Vec3f{}, 1.0f, 0.0f)});
    Init_Structure_Factors(refl, atoms, test::space_group("P 1"), "ELE");
    ASSERT_FALSE(StrFac_Error_Flag) << StrFac_Error_Message;
    double tolerance = el == "Ca" ? 0.035 : 0.02;
    for (int r = 1; r <= refl.nref; ++r) {
      double mine = StrFac_Tables.AF0(1, r), peng = values[r - 1].second;
      // Exact comparison is intended: the entry at s = 0 takes the looser tolerance of the limit,
      // and the others use the Mott-Bethe quotient. Both tolerances are fractions of the tabulated
      // value.
      if (values[r - 1].first == 0.0)
        EXPECT_NEAR(mine, peng, (el == "Na" ? 0.07 : 0.05) * peng) << el << " s=0";
      else
        EXPECT_NEAR(mine, peng, tolerance * peng) << el << " s=" << values[r - 1].first;
    }
  }
}

// The captured values are what cctbx computes now (skipped without cctbx).
TEST(StructureFactorsOracle, LiveCctbxRecomputation) {
  // A missing interpreter also gives a nonzero status, so that case is skipped too.
  if (std::system("/usr/bin/python3 -c 'import cctbx, iotbx.cif' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-cctbx absent";
  // The command passes through a shell, hence the quoted script path. The output goes to the
  // working directory and is read back from there.
  std::string cmd = "/usr/bin/python3 " + korv::test::shell_quoted(data("capture_cctbx_values.py")) + " live_cctbx_values.txt";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  Oracle live = sftest::read_oracle("live_cctbx_values.txt");
  ASSERT_EQ(live.structures.size(), captured().structures.size());
  for (size_t i = 0; i < live.structures.size(); ++i) {
    const auto& a = live.structures[i];
    const auto& b = captured().structures[i];
    ASSERT_EQ(a.refl.nref, b.refl.nref);
    // Structures and reflections are paired by position, and all six numbers are compared with an
    // absolute tolerance. A change in cctbx itself therefore shows up here, apart from an error in
    // the module.
    for (int r = 1; r <= a.refl.nref; ++r)
      for (int k = 0; k < 6; ++k) EXPECT_NEAR(a.f[r - 1][k], b.f[r - 1][k], 1e-5);
  }
  // The module is then held to the live values as well, by the same list check as for the captured
  // ones.
  check_list(live);
}

}  // namespace korv_structure_factors_oracle_test

}  // namespace korv
