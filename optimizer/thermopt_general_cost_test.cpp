// The general cost on fluorapatite: the update path against fresh full
// evaluations after random moves (kept, put back, several at once, a code
// shared by two atoms), the published structure against |F| of an
// independent sum, and how the bond-valence part enters the total.
#include "thermopt_general_cost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "korv_io_units.h"
#include "korv_refinement_codes.h"
#include "korv_structure_factors.h"
#include "korv_structure_files.h"
#include "thermopt_cost_setup.h"
#include "thermopt_observations.h"
#include "thermopt_state.h"
#include "thermopt_test_structures.h"

namespace thermopt {
namespace thermopt_general_cost_test {

namespace fs = std::filesystem;
using namespace korv;
using namespace test_structures;

fs::path Scratch() {
  const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
  fs::path d = fs::temp_directory_path() / ("thermopt_general_cost_test_" + std::to_string(::getpid())) / name;
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

// The program's set-up of a job (structure, costs, restraints, codes,
// observations and structure factors) on fluorapatite at xyz.
void Set_Up_Apatite(const fs::path& d, const std::string& costs, const std::vector<double>& xyz) {
  Write_Hkl(d / "fap.hkl", {apatite_a, apatite_a, apatite_c, 90, 90, 120}, Apatite_Cell(Apatite_Published()), 0.5,
            false);
  const std::string klf = "TITLE fluorapatite\nCELL 9.371724 9.371724 6.885867 90 90 120\nSPGR P 63/m\n" +
                          Apatite_Atoms(xyz) +
                          "vary xyz Ca1 0 1 0.05 1 Ca2 0 1 0.05 1 P3 0 1 0.05 1\n"
                          "vary xyz O5 0 1 0.05 1 O6 0 1 0.05 1 O7 0 1 0.05 1\n"
                          "DFIX 1.53 0.01 P3 O5 P3 O6 P3 O7\n"
                          "damin O  O  2.40 6\ndamin Ca Ca 3.40 8\n" +
                          costs + "\nradi xrays\nwave 1.540562\n";
  test::write_file((d / "fap.klf").string(), klf);
  Opt_Lines = File_Lines_Type{};
  Read_Structure_File((d / "fap.klf").string(), Opt_Cell, Opt_SpaceGroup, Opt_Atoms, "klf", std::nullopt, nullptr,
                      &Opt_Lines);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  Init_Refinable_Vectors(11 * Opt_Atoms.natoms);
  Num_Refinable = 0;
  Readn_Set_CostFunctPars(Opt_Lines);
  ASSERT_FALSE(Cost_Error) << Cost_Error_Message;
  Allocate_Restraints_From_Lines(Opt_Lines);
  Init_Refinement_Codes(&Opt_Atoms);
  Read_Refinement_Instructions(Opt_Lines, 1, Opt_Lines.nlines, Opt_Atoms, Opt_SpaceGroup);
  ASSERT_FALSE(Parser_Error_Flag) << Parser_Error_Message;
  ASSERT_EQ(Num_Refinable, 12);  // Ca1 z, Ca2, P3, O5, O6 x y, O7 x y z
  ASSERT_EQ(Distance_Restraint_Count, 3);
  Read_Observations((d / "fap.hkl").string(), Opt_Cell, Opt_SpaceGroup, true, Obs_Reflections);
  ASSERT_FALSE(Obs_Error) << Obs_Error_Message;
  Init_Structure_Factors(Obs_Reflections, Opt_Atoms, Opt_SpaceGroup, Cost_Radiation, Cost_Lambda);
  ASSERT_FALSE(StrFac_Error_Flag) << StrFac_Error_Message;
  Reset_General_Cost();
}

Array1<float> Values() {
  Array1<float> v(Num_Refinable, 0.0f);
  for (int i = 1; i <= Num_Refinable; ++i) v(i) = Param_Value(i);
  return v;
}

float Full_Cost(const Array1<float>& v) {
  Reset_General_Cost();
  float c = 0.0f;
  General_Cost(v, c);
  return c;
}

TEST(GeneralCost, PublishedStructureMatchesAnIndependentSum) {
  const fs::path d = Scratch();
  Set_Up_Apatite(d, "opti fobs-fcal", Apatite_Published());
  // |F| of the library against the direct sum with the International Tables
  // form factors: at the published positions the agreement is below 0.5 %.
  const float c = Full_Cost(Values());
  EXPECT_LT(Cost_Value(1), 0.5f) << Cost_Value(1);
  EXPECT_FLOAT_EQ(c, Cost_Value(1));
  // A displaced O7 is seen.
  Array1<float> v = Values();
  v(12) += 0.02f;
  EXPECT_GT(Full_Cost(v), 3.0f * c + 0.5f);
}

// Random moves as an engine makes them: one parameter at a time, kept or put
// back with the next move; sometimes two at once; and a code shared by two
// atoms.  Every total of the update path equals a fresh full evaluation.
TEST(GeneralCost, UpdatePathEqualsFullEvaluation) {
  const fs::path d = Scratch();
  std::vector<double> xyz = Apatite_Published();
  Set_Up_Apatite(d, "opti fobs-fcal 1.0 dis-restr 0.5 bond-valence 0.5 anti_bump 0.3", xyz);
  // O6 x follows the code of O5 x (multiplier 1): one parameter moves two atoms.
  const int o5 = 5, o6 = 6;
  Opt_Atoms.atom(o6).x_code(1) = Opt_Atoms.atom(o5).x_code(1);
  Opt_Atoms.atom(o6).x_mult(1) = 1.0f;
  const int shared = Opt_Atoms.atom(o5).x_code(1);
  Reset_General_Cost();

  std::mt19937 gen(20261227);
  std::uniform_int_distribution<int> pick(1, Num_Refinable);
  std::uniform_real_distribution<float> step(-0.03f, 0.03f);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  std::vector<Array1<float>> vectors;
  std::vector<float> totals;
  Array1<float> v = Values();
  float c = 0.0f;
  General_Cost(v, c);
  for (int n = 0; n < 300; ++n) {
    Array1<float> trial = v;
    const int j = n % 25 == 0 ? shared : pick(gen);
    trial(j) += step(gen);
    if (u(gen) < 0.1f) trial(pick(gen)) += step(gen);
    General_Cost(trial, c);
    vectors.push_back(trial);
    totals.push_back(c);
    if (u(gen) < 0.5f) v = trial;  // kept; otherwise the next trial starts from v
  }
  EXPECT_GT(General_Cost_Update_Count, 250);
  for (size_t n = 0; n < vectors.size(); ++n) {
    const float full = Full_Cost(vectors[n]);
    ASSERT_NEAR(totals[n], full, 1e-5f * std::fabs(full) + 1e-6f) << "move " << n;
  }
}

TEST(GeneralCost, UnchangedAndRestoredVectors) {
  const fs::path d = Scratch();
  Set_Up_Apatite(d, "opti fobs-fcal dis-restr anti_bump", Apatite_Published());
  Array1<float> v = Values();
  float c1 = 0.0f, c2 = 0.0f, c3 = 0.0f, c4 = 0.0f;
  General_Cost(v, c1);
  General_Cost(v, c2);  // nothing changed: full again, same total
  EXPECT_EQ(General_Cost_Full_Count, 2);
  EXPECT_FLOAT_EQ(c1, c2);
  v(4) += 0.01f;
  General_Cost(v, c3);
  v(4) -= 0.01f;
  General_Cost(v, c4);  // moved back: the update path, the first total again
  EXPECT_EQ(General_Cost_Update_Count, 2);
  EXPECT_NE(c3, c1);
  EXPECT_NEAR(c4, c1, 1e-5f * c1);
  EXPECT_EQ(Moved_Atom, 3);  // parameters: Ca1 z, Ca2 x y, then P3 x
}

// Bond valence and Coulomb: the Coulomb term brings its bond-valence part
// with weight(5); with term 5 named as well, that part enters twice.
TEST(GeneralCost, BondValencePartEntersWithEachTerm) {
  const fs::path d = Scratch();
  const struct {
    const char* line;
    float times;  // how often weight(5) C5 enters the total
  } cases[] = {{"opti bond-valence 1.0 bvs_coulomb 1.0 2.0", 2.0f}, {"opti bvs_coulomb 1.0 2.0", 1.0f}};
  for (const auto& k : cases) {
    Set_Up_Apatite(d, k.line, Apatite_Published());
    const float c = Full_Cost(Values());
    EXPECT_NEAR(Cost_Weight(5), 1.0f / 3.0f, 1e-6f) << k.line;
    EXPECT_NEAR(Cost_Weight(6), 2.0f / 3.0f, 1e-6f) << k.line;
    EXPECT_GT(Cost_Value(5), 0.0f);
    EXPECT_NEAR(c, k.times * Cost_Weight(5) * Cost_Value(5) + Cost_Weight(6) * Cost_Value(6), 1e-5f * std::fabs(c))
        << k.line;
  }
}

}  // namespace thermopt_general_cost_test

}  // namespace thermopt
