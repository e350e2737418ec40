// The cost lines of a keyword file (terms, weights, radiation, wavelength,
// anti-bump relations, coordination), their listings, and the coordination
// and anti-bump costs on hand-computed fixtures.
#include "thermopt_cost_setup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_geometry.h"
#include "korv_io_units.h"
#include "korv_test_files.h"
#include "korv_text.h"
#include "thermopt_cost_terms.h"
#include "thermopt_state.h"

namespace thermopt {
namespace thermopt_cost_setup_test {

using namespace korv;

File_Lines_Type Lines(const std::vector<std::string>& texts) {
  File_Lines_Type f;
  f.nlines = static_cast<int>(texts.size());
  f.line = Array1<std::string>(std::max(f.nlines, 1), std::string());
  for (int i = 1; i <= f.nlines; ++i) f.line(i) = texts[static_cast<size_t>(i - 1)];
  return f;
}

// Si at the origin and two O of a cubic P1 cell of 10 A: Si-O1 1.6 A along
// a, Si-O2 2.0 A along b.
void Silica_Fragment() {
  Opt_Cell = Cell_Type{};
  set_crystal_cell(Vec3f{{10.0f, 10.0f, 10.0f}}, Vec3f{{90.0f, 90.0f, 90.0f}}, Opt_Cell);
  Set_SpaceGroup("P 1", Opt_SpaceGroup);
  Opt_Atoms = Atom_List_Type{};
  Opt_Atoms.natoms = 3;
  Opt_Atoms.atom = Array1<Atom_Type>(3);
  const char* label[3] = {"Si1", "O1", "O2"};
  const char* chem[3] = {"Si", "O", "O"};
  const float x[3][3] = {{0, 0, 0}, {0.16f, 0, 0}, {0, 0.2f, 0}};
  const float q[3] = {4, -2, -2};
  for (int i = 1; i <= 3; ++i) {
    Atom_Type& a = Opt_Atoms.atom(i);
    a.label = fixed_text(label[i - 1], 20);
    a.chem_symbol = fixed_text(chem[i - 1], 2);
    a.scatt_symbol = fixed_text(chem[i - 1], 4);
    a.x = Vec3f{{x[i - 1][0], x[i - 1][1], x[i - 1][2]}};
    a.charge = q[i - 1];
    a.mult = 1;
    a.occ = 1.0f;
  }
}

struct Weight_Case {
  std::vector<std::string> lines;
  std::vector<int> active;         // the active terms
  std::vector<float> weight;       // their normalised weights
};

TEST(CostSetup, TermsAndWeightsFromOptimizeLines) {
  Silica_Fragment();
  const std::vector<Weight_Case> cases = {
      {{"opti fobs-fcal 0.5 dis-restr"}, {1, 2}, {1.0f / 3, 2.0f / 3}},
      {{"OPTIMIZE Fobs-Fcal dis-restr 2"}, {1, 2}, {1.0f / 3, 2.0f / 3}},  // a name after a name: 1.0
      {{"opti fobs-fcal", "opti ang-restr 3 ! the last line decides"}, {3}, {1.0f}},
      {{"  opti  tor-restr, 0.25 f2obs-f2cal 0.75"}, {0, 4}, {0.75f, 0.25f}},
      {{"opti bvs_coulomb 2 1"}, {6}, {1.0f / 3}},  // weight(5) 2/3 rides with term 6
      {{"opti bond-valence 3 bvs_coulomb"}, {5, 6}, {0.5f, 0.5f}},  // bvs_coulomb's 1.0 replaces 3
      {{"opti fobs-fcal coordination", "coor         4 2 2"}, {1}, {1.0f}},  // coor after opti: not active
      {{"coor         4 2 2", "opti fobs-fcal coordination"}, {1, 8}, {0.5f, 0.5f}},
      {{"opti powder_wprofile powder_profile 3"}, {10, 11}, {0.75f, 0.25f}},
      // a sum below 0 is divided by all the same: 2 and -1 from -1 / -0.5, 0.5 / -0.5
      {{"opti fobs-fcal -1.0 dis-restr 0.5"}, {1, 2}, {2.0f, -1.0f}},
      {{"opti fobs-fcal -2 dis-restr -2"}, {1, 2}, {0.5f, 0.5f}},
  };
  for (const Weight_Case& c : cases) {
    Readn_Set_CostFunctPars(Lines(c.lines));
    ASSERT_FALSE(Cost_Error) << c.lines[0] << ": " << Cost_Error_Message;
    std::vector<int> active;
    for (int i = 0; i < num_cost_terms; ++i)
      if (Cost_Active(i) == 1) active.push_back(i);
    EXPECT_EQ(active, c.active) << c.lines[0];
    for (size_t k = 0; k < c.active.size() && k < c.weight.size(); ++k)
      EXPECT_NEAR(Cost_Weight(c.active[k]), c.weight[k], 1e-6f) << c.lines[0] << " term " << c.active[k];
  }
  // bvs_coulomb 2 1 without bond-valence: weights 2 and 1 before the norm.
  Readn_Set_CostFunctPars(Lines({"opti bvs_coulomb 2 1"}));
  EXPECT_NEAR(Cost_Weight(5), 2.0f / 3, 1e-6f);
  // coor before opti: the factor is 100 / (4 + 2 + 2).
  Readn_Set_CostFunctPars(Lines({"coor         4 2 2", "opti coordination"}));
  EXPECT_NEAR(Cost_Coord_Factor, 12.5f, 1e-5f);
  EXPECT_FLOAT_EQ(Opt_Atoms.atom(2).free_val(expected_coordination_slot), 2.0f);
  // A coor line too short sets every expected number to 0.
  Readn_Set_CostFunctPars(Lines({"coor         4 2", "opti fobs-fcal coordination"}));
  EXPECT_EQ(Cost_Active(8), 0);
  EXPECT_FLOAT_EQ(Opt_Atoms.atom(1).free_val(expected_coordination_slot), 0.0f);
}

TEST(CostSetup, RadiationWavelengthAndDistanceLines) {
  Silica_Fragment();
  struct Case {
    std::vector<std::string> lines;
    const char* radiation;
    float lambda, dmax;
  };
  Cost_Lambda = 0.0f;
  const std::vector<Case> cases = {
      {{"opti fobs-fcal", "radiation x-rays", "wave 1.54056"}, "XRA", 1.54056f, 3.2f},
      {{"opti fobs-fcal", "radi xray electrons"}, "ELE", 1.54056f, 3.2f},  // "elect" is tested last
      {{"opti fobs-fcal", "radi neutrons"}, "ELE", 1.54056f, 3.2f},        // unchanged
      {{"opti fobs-fcal", "wavelength 0.7", "dmax 3.6"}, "ELE", 1.54056f, 3.6f},  // read inside the word
      {{"opti fobs-fcal", "dmaximum 4.0", "wave 0.71073 ! Mo"}, "ELE", 0.71073f, 3.2f},
  };
  Cost_Radiation = "NUC";
  for (const Case& c : cases) {
    Readn_Set_CostFunctPars(Lines(c.lines));
    ASSERT_FALSE(Cost_Error) << Cost_Error_Message;
    EXPECT_EQ(Cost_Radiation, c.radiation) << c.lines[1];
    EXPECT_FLOAT_EQ(Cost_Lambda, c.lambda) << c.lines[1];
    EXPECT_FLOAT_EQ(Cost_Dmax, c.dmax) << c.lines[1];
  }
}

TEST(CostSetup, AntiBumpRelations) {
  Silica_Fragment();
  std::string console = test::unit_output(6, [] {
    Readn_Set_CostFunctPars(Lines({"damin Si O  1.6 12", "damin O O 2.0", "  damin O O 2.0 6", "damin si o 1.0 4",
                                   "opti anti_bump"}));
  });
  ASSERT_FALSE(Cost_Error) << Cost_Error_Message;
  // The second line lacks its power, the third is read from inside the
  // keyword: two of four read, and the warning.
  EXPECT_NE(console.find(" => Warning: some anti-bump relations are badly written! "), std::string::npos);
  ASSERT_EQ(Anti_Bump_Count, 2);
  EXPECT_EQ(Anti_Bump_Species1(1), "Si");
  EXPECT_EQ(Anti_Bump_Species2(1), "O ");
  EXPECT_FLOAT_EQ(Anti_Bump_Dmin(1), 1.6f);
  EXPECT_EQ(Anti_Bump_Power(1), 12);
  EXPECT_EQ(Anti_Bump_Species1(2), "si");  // the case of the file stays
  EXPECT_GT(Cost_Max_Coor, 0);
}

TEST(CostSetup, RefusedSetUps) {
  Silica_Fragment();
  struct Case {
    std::vector<std::string> lines;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{"dmax 3.0"}, " => No cost function is active"},
      {{"opti fobs-fcal 0 dis-restr 0"}, " => No cost function is active"},
      {{"opti fobs-fcal 1 dis-restr -1"}, " => No cost function is active"},
      {{"opti fobs-fcal 1e39 dis-restr 1"}, " => No cost function is active"},  // beyond a float
  };
  for (const Case& c : cases) {
    Readn_Set_CostFunctPars(Lines(c.lines));
    EXPECT_TRUE(Cost_Error) << c.lines[0];
    EXPECT_EQ(Cost_Error_Message.rfind(c.message, 0), 0u) << Cost_Error_Message;
    EXPECT_EQ(Cost_Error_Message.size(), 132u);
  }
  Opt_Atoms = Atom_List_Type{};
  Readn_Set_CostFunctPars(Lines({"opti bond-valence anti_bump"}));
  EXPECT_TRUE(Cost_Error);
  EXPECT_EQ(trimmed(Cost_Error_Message),
            " Fatal Error: 0 atoms! => Atom-list must be allocated before calling Readn_Set_CostFunctPars");
  // An atom without charge cannot be a bond-valence species.
  Silica_Fragment();
  Opt_Atoms.atom(2).charge = 0.0f;
  Readn_Set_CostFunctPars(Lines({"opti anti_bump"}));
  EXPECT_TRUE(Cost_Error);
  Readn_Set_CostFunctPars(Lines({"opti fobs-fcal"}));  // no species needed
  EXPECT_FALSE(Cost_Error);
}

TEST(CostSetup, Listings) {
  Silica_Fragment();
  Readn_Set_CostFunctPars(Lines({"opti fobs-fcal 0.5 bond-valence 1.0 bvs_coulomb 1.0 0.5 powder_wprofile 0.5"}));
  ASSERT_FALSE(Cost_Error) << Cost_Error_Message;
  const std::vector<std::string> list = test::unit_lines(7, [](int u) { Write_CostFunctPars(u); });
  const std::vector<std::string> expected = {
      " ",
      "==================================",
      "= Cost functions to be minimized =",
      "==================================",
      " ",
      "  => Cost(Fobs-Fcal): Optimization of C1=Sum|Fobs-Fcal|/Sum|Fobs|, with weight:   0.2000",
      "  => Cost(bond-valence): Optimization of C5=Sum{|q-BVS|/tot_Atoms}, with weight:   0.4000",
      "  => Cost(bond-valence): Optimization of C5=Sum{|q-BVS|/tot_Atoms}}, with weight:   0.4000",
      "  => Cost(Coulomb): Optimization of C6=Sum{qi qj/dij},          with weight:   0.2000",
      "  => Cost(Powder_WProfile): Optimization of C11=Sum{w(yiobs-yicalc)^2/(N-P)}=Chi2, with weight:   0.2000",
  };
  EXPECT_EQ(list, expected);
  Cost_Value(1) = 12.5f;
  Cost_Value(11) = 3.25f;
  const std::vector<std::string> fin = test::unit_lines(7, [](int u) { Write_FinalCost(u); });
  ASSERT_GE(fin.size(), 11u);
  EXPECT_EQ(fin[2], "= Final Cost of minimized functions =");
  EXPECT_EQ(fin[5],
            "  => Cost(Fobs-Fcal): Optimization of C1=Sum|Fobs-Fcal|/Sum|Fobs|, with weight:   0.2000  Final Cost: "
            "     12.5000");
  EXPECT_EQ(fin[9],
            "  => Cost(Powder_WProfile): Optimization of C11=Sum{w(yiobs-yicalc)^2/(N-P)}, with weight:   0.2000  "
            "Final Cost:       3.2500");
  EXPECT_EQ(trimmed(fin[10]), "");
}

// Si-O1 1.6, Si-O2 2.0, O1-O2 sqrt(1.6^2 + 2^2) A.  Relation Si/O 1.6 A
// power 12 meets all three pairs (O-O too: both are among its species),
// relation O/O 2.0 A power 6 the O-O pair; each pair from both sides.
TEST(CostSetup, AntiBumpCostByHand) {
  Silica_Fragment();
  Readn_Set_CostFunctPars(Lines({"damin Si O  1.6 12", "damin O  O  2.0 6", "opti anti_bump"}));
  ASSERT_FALSE(Cost_Error) << Cost_Error_Message;
  Init_Err_Geometry();
  Set_Neighbour_Table(Cost_Max_Coor, Cost_Dmax, Opt_Cell, Opt_SpaceGroup, Opt_Atoms);
  ASSERT_FALSE(Geometry_Error_Flag) << Geometry_Error_Message;
  float v = 0.0f;
  Anti_Bump_Cost(v);
  const double doo = std::sqrt(1.6 * 1.6 + 2.0 * 2.0);
  const double expected = 2 * (1.0 + std::pow(0.8, 12) + std::pow(1.6 / doo, 12)) + 2 * std::pow(2.0 / doo, 6);
  EXPECT_NEAR(v, expected, 1e-5 * expected);
  // Equal species only: the O/O relation alone gives the O-O pair twice.
  Readn_Set_CostFunctPars(Lines({"damin O  O  2.0 6", "opti anti_bump"}));
  Set_Neighbour_Table(Cost_Max_Coor, Cost_Dmax, Opt_Cell, Opt_SpaceGroup, Opt_Atoms);
  Anti_Bump_Cost(v);
  EXPECT_NEAR(v, 2 * std::pow(2.0 / doo, 6), 1e-6);
  // Lower-case species never meet the symbols of the atoms.
  Readn_Set_CostFunctPars(Lines({"damin si o  1.6 12", "opti anti_bump"}));
  Set_Neighbour_Table(Cost_Max_Coor, Cost_Dmax, Opt_Cell, Opt_SpaceGroup, Opt_Atoms);
  Anti_Bump_Cost(v);
  EXPECT_EQ(v, 0.0f);
}

TEST(CostSetup, CoordinationCostByHand) {
  Silica_Fragment();
  Readn_Set_CostFunctPars(Lines({"coor         4 2 0.0005", "opti coordination anti_bump"}));
  ASSERT_FALSE(Cost_Error) << Cost_Error_Message;
  ASSERT_EQ(Opt_Species.natoms, 3);
  const float computed[3] = {3.5f, 2.5f, 7.0f};
  for (int i = 1; i <= 3; ++i) Opt_Species.atom(i).free_val(computed_coordination_slot) = computed[i - 1];
  float v = 0.0f;
  Coordination_Cost(v);
  // 100/6.0005 (|4 - 3.5| + |2 - 2.5|); the third atom expects below 0.001.
  EXPECT_NEAR(v, 100.0 / 6.0005, 1e-3);
  for (int i = 1; i <= 3; ++i) Opt_Species.atom(i).free_val(expected_coordination_slot) = 0.0f;
  Coordination_Cost(v);
  EXPECT_EQ(v, 0.0f);
}

}  // namespace thermopt_cost_setup_test

}  // namespace thermopt
