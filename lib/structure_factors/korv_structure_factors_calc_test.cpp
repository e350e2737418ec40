// Structure factors of lists and single reflections on hand-worked cases,
// updates, and derivatives against central finite differences.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <utility>
#include <vector>

#include "korv_structure_factors.h"
#include "korv_structure_factors_testing.h"
#include "korv_test_groups.h"

namespace korv {
namespace korv_structure_factors_calc_test {

using sftest::atom;
using sftest::atom_list;
using sftest::reflection_list;

constexpr float b_Na = 0.363f, b_Cl = 0.9577f;  // Sears (1992), 1e-12 cm

// NaCl, Fm-3m, a = 5.64 A: Na at 4a, Cl at 4b; occupancy 4/192 (site
// multiplicity over the order of the general position).
Atom_List_Type nacl() {
  return atom_list({atom("Na1", "Na", "Na", Vec3f{{0, 0, 0}}, 4.0f / 192.0f, 0.0f),
                    atom("Cl1", "Cl", "Cl", Vec3f{{0.5f, 0.5f, 0.5f}}, 4.0f / 192.0f, 0.0f)});
}

float cubic_s(Vec3i h, float a) { return std::sqrt(float(h(1) * h(1) + h(2) * h(2) + h(3) * h(3))) / (2.0f * a); }

// Hand cases: NaCl neutrons F(200) = 4 (b_Na + b_Cl), F(111) = 4 (b_Na - b_Cl)
// (phase 180); one atom at (0.1, 0.2, 0.3) in P1: phase 360 h.x.
TEST(StructureFactorsHand, ListAndSingleRoutinesGiveHandValues) {
  Space_Group_Type fm3m = test::space_group("F m -3 m");
  ASSERT_EQ(fm3m.Num_Ops, 24);
  ASSERT_EQ(fm3m.Centric_Code, 2);
  ASSERT_EQ(fm3m.Num_Latt, 4);
  Atom_List_Type p1atom = atom_list({atom("O1", "O", "O", Vec3f{{0.1f, 0.2f, 0.3f}}, 1.0f, 0.0f)});
  const struct {
    const char* what;
    bool nacl;
    Vec3i h;
    float fc, phase;
  } cases[] = {
      {"NaCl 200", true, {{2, 0, 0}}, 4 * (b_Na + b_Cl), 0.0f},
      {"NaCl 111", true, {{1, 1, 1}}, 4 * (b_Cl - b_Na), 180.0f},
      {"NaCl 220", true, {{2, 2, 0}}, 4 * (b_Na + b_Cl), 0.0f},
      {"NaCl 100 (absent)", true, {{1, 0, 0}}, 0.0f, 0.0f},
      {"P1 100", false, {{1, 0, 0}}, 1.0f, 36.0f},
      {"P1 111", false, {{1, 1, 1}}, 1.0f, 216.0f},
      {"P1 -1-1-1", false, {{-1, -1, -1}}, 1.0f, 144.0f},
  };
  EXPECT_NEAR(cases[0].fc, 5.283f, 5e-4f);
  EXPECT_NEAR(cases[1].fc, 2.379f, 5e-4f);
  for (const auto& c : cases) {
    Space_Group_Type g = c.nacl ? fm3m : test::space_group("P 1");
    Atom_List_Type atoms = c.nacl ? nacl() : p1atom;
    Reflection_List_Type refl = reflection_list({{c.h, cubic_s(c.h, 5.64f)}});
    // P1: neutrons of one oxygen, |F| = b_O; scale the expectation.
    Init_Structure_Factors(refl, atoms, g, "NUC");
    ASSERT_FALSE(StrFac_Error_Flag) << StrFac_Error_Message;
    Calc_Structure_Factors(atoms, g, refl, "NUC");
    float scale = c.nacl ? 1.0f : StrFac_Tables.AFP(1);
    if (!c.nacl) {
      EXPECT_NEAR(scale, 0.5803f, 1e-4f) << "b of oxygen";
    }
    EXPECT_NEAR(refl.Ref(1).fc, c.fc * scale, 1e-4f) << c.what;
    if (c.fc > 0.0f) {
      EXPECT_NEAR(refl.Ref(1).phase, c.phase, 1e-3f) << c.what;
    }
    // The single routine from the species set-up.
    Set_Form_Factors(atoms, "NUC");
    float sf2 = 0;
    std::complex<float> fc;
    Calc_Single_Structure_Factor("S", "N", c.h, refl.Ref(1).s * refl.Ref(1).s, atoms, g, sf2, nullptr, &fc);
    ASSERT_FALSE(StrFac_Error_Flag) << StrFac_Error_Message;
    EXPECT_NEAR(std::abs(fc), c.fc * scale, 1e-4f) << c.what;
    EXPECT_NEAR(sf2, c.fc * scale * c.fc * scale, 1e-3f) << c.what;
  }
}

// A failure reported before stays reported: the calculations leave the
// error flag and message to the caller, and still give their values.
TEST(StructureFactorsHand, CalculationsLeaveAnEarlierFailureStanding) {
  Space_Group_Type fm3m = test::space_group("F m -3 m");
  Atom_List_Type atoms = nacl();
  const Vec3i h{{2, 0, 0}};
  Reflection_List_Type refl = reflection_list({{h, cubic_s(h, 5.64f)}});
  const float s2 = refl.Ref(1).s * refl.Ref(1).s;
  Init_Structure_Factors(refl, atoms, fm3m, "NUC");
  Set_Form_Factors(atoms, "NUC");
  ASSERT_FALSE(StrFac_Error_Flag) << StrFac_Error_Message;
  const float f200 = 4 * (b_Na + b_Cl);
  Array1<int> list(1, 1);
  Species_Scatter_Type species;
  bool collected = false;
  std::string collect_message = blank_text(150);
  Collect_Species_Scattering(atoms, species, collected, collect_message);
  ASSERT_TRUE(collected) << collect_message;
  const Vec3f hf{{2.0f, 0.0f, 0.0f}};
  const std::vector<std::pair<const char*, std::function<float()>>> calls = {
      {"list", [&] { Calc_Structure_Factors(atoms, fm3m, refl, "NUC"); return refl.Ref(1).fc; }},
      {"update", [&] { Update_Structure_Factors(refl, atoms, fm3m, list, 1); return refl.Ref(1).fc; }},
      {"single", [&] { float sf2 = 0; Calc_Single_Structure_Factor("S", "N", h, s2, atoms, fm3m, sf2); return std::sqrt(sf2); }},
      {"derivatives", [&] { float sf2 = 0; Calc_Structure_Factor_Derivatives("S", "N", 1, s2, atoms, fm3m, sf2); return std::sqrt(sf2); }},
      {"species", [&] {
         std::complex<float> fn, fx, fe;
         Calc_Species_Structure_Factors(hf, s2, atoms, fm3m, species, fn, fx, fe);
         return std::abs(fn);
       }},
  };
  for (const auto& [what, call] : calls) {
    set_error(StrFac_Error_Flag, StrFac_Error_Message, "an earlier failure");
    EXPECT_NEAR(call(), f200, 1e-3f) << what;
    EXPECT_TRUE(StrFac_Error_Flag) << what;
    EXPECT_EQ(std::string(trimmed(StrFac_Error_Message)), "an earlier failure") << what;
  }
  clear_error(StrFac_Error_Flag, StrFac_Error_Message);
}

// X-rays: the phase of one atom follows 360 h.x also with its form factor.
TEST(StructureFactorsHand, XrayPhaseOfOneAtomInP1) {
  Atom_List_Type atoms = atom_list({atom("O1", "O", "O", Vec3f{{0.1f, 0.2f, 0.3f}}, 1.0f, 0.0f)});
  Reflection_List_Type refl = reflection_list({{Vec3i{{1, 0, 0}}, 0.1f}, {Vec3i{{1, 1, 1}}, 0.2f}});
  Space_Group_Type p1 = test::space_group("P 1");
  Init_Structure_Factors(refl, atoms, p1);
  Calc_Structure_Factors(atoms, p1, refl);
  EXPECT_NEAR(refl.Ref(1).phase, 36.0f, 1e-3f);
  EXPECT_NEAR(refl.Ref(2).phase, 216.0f, 1e-3f);
  EXPECT_NEAR(refl.Ref(1).fc, StrFac_Tables.AF0(1, 1), 1e-5f);
}

// The anomalous column: 1.5406 A Cu, 1.0 A Mo, exact midpoints keep the
// earlier anode (values of Fe from the anomalous table: Cr -1.339/0.764, Fe
// -2.095/0.566, Cu -1.179/3.204, Mo 0.301/0.845).
TEST(StructureFactorsHand, AnomalousColumnByNearestAnode) {
  Atom_List_Type atoms = atom_list({atom("Fe1", "Fe", "Fe", Vec3f{}, 1.0f, 0.0f)});
  const struct {
    float lambda;
    float fp, fpp;
  } cases[] = {{1.5406f, -1.179f, 3.204f}, {1.0f, 0.301f, 0.845f}, {2.113095f, -1.339f, 0.764f},
               {1.73845f, -2.095f, 0.566f}, {0.5f, 0.244f, 0.545f}};
  // The midpoints are exact ties in single precision.
  EXPECT_EQ(std::fabs(2.113095f - 2.28988f), std::fabs(2.113095f - 1.93631f));
  EXPECT_EQ(std::fabs(1.73845f - 1.93631f), std::fabs(1.73845f - 1.54059f));
  for (const auto& c : cases) {
    Set_Form_Factors(atoms, "XRA", c.lambda);
    ASSERT_FALSE(StrFac_Error_Flag);
    EXPECT_FLOAT_EQ(StrFac_Species.AFP(1), c.fp) << c.lambda;
    EXPECT_FLOAT_EQ(StrFac_Species.AFPP(1), c.fpp) << c.lambda;
  }
}

// Powder value = (|F(h)|^2 + |F(-h)|^2) / 2 in an acentric structure with f''.
TEST(StructureFactorsHand, PowderValueIsTheFriedelMean) {
  Atom_List_Type atoms = atom_list({atom("Fe1", "Fe", "Fe", Vec3f{{0.11f, 0.23f, 0.37f}}, 1.0f, 0.4f),
                                    atom("O1", "O", "O", Vec3f{{0.61f, 0.05f, 0.82f}}, 1.0f, 0.9f)});
  Set_Form_Factors(atoms, "XRA", 1.5406f);
  for (const char* group : {"P 1", "P 21 21 21", "I 21 3"}) {
    Space_Group_Type g = test::space_group(group);
    for (Vec3i h : {Vec3i{{1, 2, 3}}, Vec3i{{2, 1, 0}}, Vec3i{{3, 1, 2}}}) {
      Vec3i mh{{-h(1), -h(2), -h(3)}};
      float p = 0, a = 0, b = 0;
      Calc_Single_Structure_Factor("P", "X", h, 0.04f, atoms, g, p);
      Calc_Single_Structure_Factor("S", "X", h, 0.04f, atoms, g, a);
      Calc_Single_Structure_Factor("s", "X", mh, 0.04f, atoms, g, b);
      EXPECT_NEAR(p, 0.5f * (a + b), 1e-5f * p) << group;
      if (std::string(group) == "P 1") {
        EXPECT_GT(std::fabs(a - b), 1e-3f * a) << "f'' breaks Friedel's law";
      }
    }
  }
}

// Radiation words: one rule for the set-ups and the list routines (three
// characters: a single letter is no word); an unknown one is an error that
// leaves the results as they were.
TEST(StructureFactorsHand, RadiationWordsAndUnknownModes) {
  const struct {
    const char* mode;
    Radiation r;
  } words[] = {{"XRA", Radiation::Xray},         {"xrays", Radiation::Xray},       {"X", Radiation::Unknown},
               {"  Electrons", Radiation::Electron}, {"e", Radiation::Unknown},    {" nuclear", Radiation::Neutron},
               {"NEU", Radiation::Neutron},      {"neutrons", Radiation::Neutron}, {"N", Radiation::Unknown},
               {"MAG", Radiation::Unknown},      {"P", Radiation::Unknown},        {"", Radiation::Unknown},
               {"XR", Radiation::Unknown}};
  for (const auto& w : words) EXPECT_EQ(Radiation_Of(w.mode), w.r) << "'" << w.mode << "'";
  EXPECT_EQ(Radiation_Of(std::nullopt), Radiation::Xray);

  Atom_List_Type atoms = nacl();
  Space_Group_Type g = test::space_group("F m -3 m");
  Reflection_List_Type refl = reflection_list({{Vec3i{{2, 0, 0}}, cubic_s(Vec3i{{2, 0, 0}}, 5.64f)}});
  // "NEU" and "xra" write results (they wrote none before).
  Init_Structure_Factors(refl, atoms, g, "neu");
  Calc_Structure_Factors(atoms, g, refl, "NEU");
  EXPECT_NEAR(refl.Ref(1).fc, 4 * (b_Na + b_Cl), 1e-4f);
  refl.Ref(1).fc = -1.0f;
  Calc_Structure_Factors(atoms, g, refl, "xra");
  EXPECT_GT(refl.Ref(1).fc, 10.0f);
  // Unknown: errors, results untouched; the ready flag as it was (set by
  // the X-ray set-up before).
  refl.Ref(1).fc = -1.0f;
  Calc_Structure_Factors(atoms, g, refl, "MAG");
  EXPECT_TRUE(StrFac_Error_Flag);
  EXPECT_EQ(refl.Ref(1).fc, -1.0f);
  Init_Structure_Factors(refl, atoms, g, "MAG");
  EXPECT_TRUE(StrFac_Error_Flag);
  EXPECT_TRUE(StrFac_Ready);
  Set_Form_Factors(atoms, "MAG");
  EXPECT_TRUE(StrFac_Error_Flag);
  // The species set-up reads three characters: "X", "e" and " N" name no
  // radiation there.
  for (const char* one : {"X", "e", " N"}) {
    Set_Form_Factors(atoms, one);
    EXPECT_TRUE(StrFac_Error_Flag) << one;
    EXPECT_EQ(std::string(trimmed(StrFac_Error_Message)), "Unknown radiation mode: " + std::string(trimmed(adjustl(one))));
  }
  float sf2 = 5.0f;
  Set_Form_Factors(atoms, "NUC");
  Calc_Single_Structure_Factor("S", "Q", Vec3i{{2, 0, 0}}, 0.03f, atoms, g, sf2);
  EXPECT_TRUE(StrFac_Error_Flag);
  EXPECT_EQ(sf2, 0.0f);
  // The species set-up for one radiation does not serve another.
  Calc_Single_Structure_Factor("S", "X", Vec3i{{2, 0, 0}}, 0.03f, atoms, g, sf2);
  EXPECT_TRUE(StrFac_Error_Flag);
}

// The list routines and their set-up read the mode by its first three
// characters: the letters X, E and N of the single-reflection routine name
// no radiation there (a one-letter mode used to select X-rays, electrons or
// neutrons).  The single-reflection routine takes the capital letters.
TEST(StructureFactorsHand, OneLetterCodesBelongToTheSingleReflectionRoutine) {
  Atom_List_Type atoms = nacl();
  Space_Group_Type g = test::space_group("F m -3 m");
  Reflection_List_Type refl = reflection_list({{Vec3i{{2, 0, 0}}, cubic_s(Vec3i{{2, 0, 0}}, 5.64f)}});
  const float f200 = 4 * (b_Na + b_Cl);  // neutrons, both atoms in phase
  Init_Structure_Factors(refl, atoms, g, "NUC");
  ASSERT_FALSE(StrFac_Error_Flag);
  Array1<int> list(1, 1);
  for (const char* one : {"N", "X", "e", " E"}) {
    const std::string named(trimmed(adjustl(one)));
    refl.Ref(1).fc = -1.0f;
    Calc_Structure_Factors(atoms, g, refl, one);
    EXPECT_TRUE(StrFac_Error_Flag) << one;
    EXPECT_EQ(std::string(trimmed(StrFac_Error_Message)), "Unknown radiation mode: " + named);
    EXPECT_EQ(refl.Ref(1).fc, -1.0f) << one;
    Update_Structure_Factors(refl, atoms, g, list, 1, "CO", one);
    EXPECT_TRUE(StrFac_Error_Flag) << one;
    EXPECT_EQ(refl.Ref(1).fc, -1.0f) << one;
    Fill_Structure_Factor_Tables(refl, atoms, g, one);
    EXPECT_TRUE(StrFac_Error_Flag) << one;
    EXPECT_EQ(std::string(trimmed(StrFac_Error_Message)), "Unknown radiation mode: " + named);
  }
  // The neutron tables are still whole: the words work.
  Init_Structure_Factors(refl, atoms, g, "NUC");
  Calc_Structure_Factors(atoms, g, refl, " nuc");
  ASSERT_FALSE(StrFac_Error_Flag);
  EXPECT_NEAR(refl.Ref(1).fc, f200, 1e-4f);

  // A set-up refused for its mode leaves no tables: without a mode the
  // calculation then sets up for X-rays (Na+ and Cl- in phase at 200, so F
  // is 4 (f_Na + f_Cl), well above the neutron value), and an update is
  // refused.
  for (const char* refused : {"X", "MAG"}) {
    Init_Structure_Factors(refl, atoms, g, "NUC");
    Init_Structure_Factors(refl, atoms, g, refused);
    EXPECT_TRUE(StrFac_Error_Flag) << refused;
    refl.Ref(1).fc = -1.0f;
    Update_Structure_Factors(refl, atoms, g, list, 1);
    EXPECT_TRUE(StrFac_Error_Flag) << refused;
    EXPECT_EQ(std::string(trimmed(StrFac_Error_Message)),
              "The structure-factor tables are not set up for these lists");
    EXPECT_EQ(refl.Ref(1).fc, -1.0f) << refused;
    Calc_Structure_Factors(atoms, g, refl);
    ASSERT_FALSE(StrFac_Error_Flag) << refused;
    EXPECT_EQ(StrFac_Tables.radiation, Radiation::Xray) << refused;
    EXPECT_GT(refl.Ref(1).fc, 4 * 20.0f) << refused;  // f_Na + f_Cl > 20 electrons at s = 0.18
  }

  // Single reflection: "N" after the neutron species, sf2 = F^2; a small
  // "n" and a word of three letters for another radiation are refused.
  Set_Form_Factors(atoms, "NUC");
  float sf2 = 0.0f;
  Calc_Single_Structure_Factor("S", "N", Vec3i{{2, 0, 0}}, 0.03f, atoms, g, sf2);
  ASSERT_FALSE(StrFac_Error_Flag);
  EXPECT_NEAR(sf2, f200 * f200, 1e-3f);
  Calc_Single_Structure_Factor("S", "n", Vec3i{{2, 0, 0}}, 0.03f, atoms, g, sf2);
  EXPECT_TRUE(StrFac_Error_Flag);
  EXPECT_EQ(std::string(trimmed(StrFac_Error_Message)), "Unknown radiation mode: n");
  EXPECT_EQ(sf2, 0.0f);
}

// The tables are checked against the lists: set up afresh when they were
// made for other lists or another radiation, or only the species were set up;
// a failed set-up stops the calculation.
TEST(StructureFactorsHand, CalculationSetsUpTablesThatDoNotFit) {
  Atom_List_Type atoms = nacl();
  Space_Group_Type g = test::space_group("F m -3 m");
  Reflection_List_Type two = reflection_list({{Vec3i{{2, 0, 0}}, 0.177f}, {Vec3i{{1, 1, 1}}, 0.154f}});
  Reflection_List_Type three = reflection_list(
      {{Vec3i{{2, 0, 0}}, 0.177f}, {Vec3i{{1, 1, 1}}, 0.154f}, {Vec3i{{2, 2, 0}}, 0.25f}});
  Init_Structure_Factors(two, atoms, g, "NUC");
  ASSERT_TRUE(StrFac_Ready);
  Calc_Structure_Factors(atoms, g, three, "NUC");
  ASSERT_FALSE(StrFac_Error_Flag);
  EXPECT_EQ(StrFac_Tables.OTF.extent(2), 3);
  EXPECT_NEAR(three.Ref(3).fc, 4 * (b_Na + b_Cl), 1e-4f);
  // Tables for X-rays, neutrons asked: the neutron set-up runs.
  Init_Structure_Factors(three, atoms, g, "XRA");
  Calc_Structure_Factors(atoms, g, three, "NUC");
  EXPECT_NEAR(three.Ref(1).fc, 4 * (b_Na + b_Cl), 1e-4f);
  EXPECT_NEAR(three.Ref(2).fc, 4 * (b_Cl - b_Na), 1e-4f);
  // Without a mode the tables' radiation is kept.
  Calc_Structure_Factors(atoms, g, three);
  EXPECT_NEAR(three.Ref(1).fc, 4 * (b_Na + b_Cl), 1e-4f);
  // Species set-up does not disturb the tables; it sets the ready flag.
  StrFac_Ready = false;
  Set_Form_Factors(atoms, "XRA", 1.54f);
  EXPECT_NEAR(StrFac_Tables.AFP(1), 8 * b_Na, 1e-5f);
  EXPECT_TRUE(StrFac_Ready);
  // A set-up that fails: flag set, the ready flag left as it was, results
  // untouched.
  Atom_List_Type bad = atom_list({atom("Xx1", "Xx", "Xx", Vec3f{}, 1.0f, 0.0f)});
  three.Ref(1).fc = -1.0f;
  Calc_Structure_Factors(bad, g, three, "XRA");
  EXPECT_TRUE(StrFac_Error_Flag);
  EXPECT_EQ(trimmed(StrFac_Error_Message), "The Species xx   was not found");
  EXPECT_TRUE(StrFac_Ready);
  EXPECT_EQ(three.Ref(1).fc, -1.0f);
}

// Update: "TH" with unchanged atoms changes nothing, an unknown what redoes
// only the final sums; list entries outside the atom list are refused.
TEST(StructureFactorsHand, UpdateKindsAndRefusedLists) {
  Atom_List_Type atoms = atom_list({atom("Fe1", "Fe", "Fe", Vec3f{{0.11f, 0.23f, 0.37f}}, 1.0f, 0.4f),
                                    atom("O1", "O", "O", Vec3f{{0.61f, 0.05f, 0.82f}}, 0.5f, 0.9f)});
  Space_Group_Type g = test::space_group("P 21 21 21");
  Reflection_List_Type refl = reflection_list({{Vec3i{{1, 2, 3}}, 0.3f}, {Vec3i{{2, 0, 1}}, 0.2f}});
  Init_Structure_Factors(refl, atoms, g, "XRA", 0.71f);
  Calc_Structure_Factors(atoms, g, refl);
  Reflection_List_Type before = refl;
  Array1<int> list(1, 2);
  Update_Structure_Factors(refl, atoms, g, list, 1, " th");
  ASSERT_FALSE(StrFac_Error_Flag);
  for (int r = 1; r <= 2; ++r) EXPECT_FLOAT_EQ(refl.Ref(r).f_real, before.Ref(r).f_real);
  // A new occupancy under "TH" is honoured; under "XY" it is not.
  atoms.atom(2).occ = 1.0f;
  Update_Structure_Factors(refl, atoms, g, list, 1, "XY");
  EXPECT_FLOAT_EQ(refl.Ref(1).f_real, before.Ref(1).f_real);
  Update_Structure_Factors(refl, atoms, g, list, 1, "TH");
  Reflection_List_Type fresh = refl;
  Calc_Structure_Factors(atoms, g, fresh);
  EXPECT_NEAR(refl.Ref(1).f_real, fresh.Ref(1).f_real, 1e-5f);
  EXPECT_NE(refl.Ref(1).f_real, before.Ref(1).f_real);
  for (int bad : {0, 3, -1}) {
    Array1<int> l(1, bad);
    refl.Ref(1).fc = -1.0f;
    Update_Structure_Factors(refl, atoms, g, l, 1);
    EXPECT_TRUE(StrFac_Error_Flag) << bad;
    EXPECT_EQ(refl.Ref(1).fc, -1.0f);
  }
  Update_Structure_Factors(refl, atoms, g, list, 2);  // n beyond the list
  EXPECT_TRUE(StrFac_Error_Flag);
  Update_Structure_Factors(refl, atoms, g, list, 1, std::nullopt, "NUC");  // tables are X-ray ones
  EXPECT_TRUE(StrFac_Error_Flag);
}

// Electrons at s = 0: the neutral-atom limit in both routines, an error for
// an ion.
TEST(StructureFactorsHand, ElectronsAtTheOrigin) {
  Space_Group_Type p1 = test::space_group("P 1");
  Atom_List_Type o = atom_list({atom("O1", "O", "O", Vec3f{}, 1.0f, 0.0f)});
  // O row of International Tables Vol. C Table 6.1.1.4.
  const double a[4] = {3.0485, 2.2868, 1.5463, 0.867}, b[4] = {13.2771, 5.7011, 0.3239, 32.9089};
  double limit = 0.0;
  for (int i = 0; i < 4; ++i) limit += 0.023934 * a[i] * b[i];
  Set_Form_Factors(o, "ELE");
  float sf2 = 0;
  std::complex<float> fc;
  Calc_Single_Structure_Factor("S", "E", Vec3i{}, 0.0f, o, p1, sf2, nullptr, &fc);
  ASSERT_FALSE(StrFac_Error_Flag);
  EXPECT_NEAR(fc.real(), limit, 1e-4);
  Atom_List_Type ion = atom_list({atom("O1", "O", "O-1", Vec3f{}, 1.0f, 0.0f)});
  Set_Form_Factors(ion, "ELE");
  ASSERT_FALSE(StrFac_Error_Flag) << StrFac_Error_Message;
  Calc_Single_Structure_Factor("S", "E", Vec3i{}, 0.0f, ion, p1, sf2);
  EXPECT_TRUE(StrFac_Error_Flag);
  Reflection_List_Type origin = reflection_list({{Vec3i{}, 0.0f}});
  Init_Structure_Factors(origin, ion, p1, "ELE");
  EXPECT_TRUE(StrFac_Error_Flag);
  EXPECT_TRUE(StrFac_Ready);  // as Set_Form_Factors left it
}

// ---------------------------------------------------------------------------
// Derivatives against central differences.

struct Param {
  const char* name;
  int code;
  // Moves the model by d along the parameter (every atom by its multiplier).
  std::function<void(Atom_List_Type&, float)> move;
  float step;
};

// Two atoms sharing code 1 for x (multipliers 1 and 0.5); y, beta11, beta12,
// biso and both occupancies (multipliers 1 and 2) on codes of their own.
Atom_List_Type coded_atoms() {
  Atom_Type fe = atom("Fe1", "Fe", "Fe", Vec3f{{0.113f, 0.231f, 0.342f}}, 0.9f, 0.45f);
  Atom_Type o = atom("O1", "O", "O", Vec3f{{0.401f, 0.088f, 0.2f}}, 1.0f, 0.7f);
  o.th_type = "aniso";
  o.u = Vec<float, 6>{{0.004f, 0.006f, 0.005f, 0.001f, -0.0005f, 0.0008f}};
  fe.x_code(1) = 1, fe.x_mult(1) = 1.0f;
  o.x_code(1) = 1, o.x_mult(1) = 0.5f;
  fe.x_code(2) = 2, fe.x_mult(2) = 1.0f;
  o.u_code(1) = 3, o.u_mult(1) = 1.0f;
  o.u_code(4) = 4, o.u_mult(4) = 1.0f;
  fe.biso_code = 5, fe.biso_mult = 1.0f;
  fe.occ_code = 6, fe.occ_mult = 1.0f;
  o.occ_code = 7, o.occ_mult = 2.0f;
  return atom_list({fe, o});
}

std::vector<Param> params() {
  return {
      {"x (shared)", 1, [](Atom_List_Type& a, float d) { a.atom(1).x(1) += d, a.atom(2).x(1) += 0.5f * d; }, 1e-3f},
      {"y", 2, [](Atom_List_Type& a, float d) { a.atom(1).x(2) += d; }, 1e-3f},
      {"beta11", 3, [](Atom_List_Type& a, float d) { a.atom(2).u(1) += d; }, 2e-4f},
      {"beta12", 4, [](Atom_List_Type& a, float d) { a.atom(2).u(4) += d; }, 2e-4f},
      {"biso", 5, [](Atom_List_Type& a, float d) { a.atom(1).biso += d; }, 2e-2f},
      {"occ", 6, [](Atom_List_Type& a, float d) { a.atom(1).occ += d; }, 1e-2f},
      {"occ x 2", 7, [](Atom_List_Type& a, float d) { a.atom(2).occ += 2.0f * d; }, 1e-2f},
  };
}

TEST(StructureFactorDerivatives, SingleRoutineMatchesCentralDifferences) {
  const Vec3i hs[] = {Vec3i{{1, 2, 3}}, Vec3i{{2, -1, 1}}, Vec3i{{3, 0, 2}}};
  for (const char* group : {"P 1", "C 1 2/c 1", "I 21 3"})
    for (const char* mode : {"S", "P"})
      for (const char* rad : {"X", "N"}) {
        Space_Group_Type g = test::space_group(group);
        Atom_List_Type atoms = coded_atoms();
        Set_Form_Factors(atoms, std::string(rad) == "X" ? "XRA" : "NUC", 1.5406f);
        ASSERT_FALSE(StrFac_Error_Flag);
        for (Vec3i h : hs) {
          float s2 = 0.05f;
          Array1<float> deriv(7, 0.0f);
          float sf2 = 0;
          Calc_Single_Structure_Factor(mode, rad, h, s2, atoms, g, sf2, &deriv);
          ASSERT_FALSE(StrFac_Error_Flag) << StrFac_Error_Message;
          for (const Param& p : params()) {
            Atom_List_Type up = atoms, down = atoms;
            p.move(up, p.step);
            p.move(down, -p.step);
            float fu = 0, fd = 0;
            Calc_Single_Structure_Factor(mode, rad, h, s2, up, g, fu);
            Calc_Single_Structure_Factor(mode, rad, h, s2, down, g, fd);
            double fdiff = (double(fu) - fd) / (2.0 * p.step);
            double scale = std::max(1e-3 * sf2 / p.step, std::fabs(fdiff));
            EXPECT_NEAR(deriv(p.code), fdiff, 5e-3 * scale)
                << group << " " << mode << " " << rad << " " << p.name << " h=" << h(1) << h(2) << h(3);
          }
        }
      }
}

// The table routine reads the first character of its radiation: "N" (also
// of "NUC") neutrons, anything else, a small n included, the X-ray or
// electron table.
TEST(StructureFactorDerivatives, RadiationByItsFirstCapital) {
  Atom_List_Type atoms = nacl();
  Space_Group_Type g = test::space_group("F m -3 m");
  Reflection_List_Type refl = reflection_list({{Vec3i{{2, 0, 0}}, cubic_s(Vec3i{{2, 0, 0}}, 5.64f)}});
  const float s2 = refl.Ref(1).s * refl.Ref(1).s;
  const float f200 = 4 * (b_Na + b_Cl);
  Init_Structure_Factors(refl, atoms, g, "NUC");
  Calc_Structure_Factors(atoms, g, refl);
  for (const char* rad : {"N", "NUC"}) {
    float sf2 = 0.0f;
    Calc_Structure_Factor_Derivatives("S", rad, 1, s2, atoms, g, sf2);
    EXPECT_FALSE(StrFac_Error_Flag) << rad;
    EXPECT_NEAR(sf2, f200 * f200, 1e-3f) << rad;
  }
  float sf2 = 1.0f;
  Calc_Structure_Factor_Derivatives("S", "n", 1, s2, atoms, g, sf2);
  EXPECT_TRUE(StrFac_Error_Flag);  // the X-ray table of neutron tables
  EXPECT_EQ(sf2, 0.0f);

  Init_Structure_Factors(refl, atoms, g, "XRA");
  Calc_Structure_Factors(atoms, g, refl);
  float x = 0.0f;
  Calc_Structure_Factor_Derivatives("S", "X", 1, s2, atoms, g, x);
  ASSERT_FALSE(StrFac_Error_Flag);
  EXPECT_GT(x, (4 * 20.0f) * (4 * 20.0f));  // f_Na + f_Cl > 20 electrons at s = 0.18
  for (const char* rad : {"n", "x", "ELE"}) {
    sf2 = 0.0f;
    Calc_Structure_Factor_Derivatives("S", rad, 1, s2, atoms, g, sf2);
    EXPECT_FALSE(StrFac_Error_Flag) << rad;
    EXPECT_EQ(sf2, x) << rad;
  }
}

TEST(StructureFactorDerivatives, TableRoutineMatchesCentralDifferences) {
  for (const char* group : {"P 1", "C 1 2/c 1"})
    for (const char* mode : {"S", "P"}) {
      Space_Group_Type g = test::space_group(group);
      Atom_List_Type atoms = coded_atoms();
      Reflection_List_Type refl = reflection_list({{Vec3i{{1, 2, 3}}, 0.22f}, {Vec3i{{2, 0, -2}}, 0.31f}});
      auto value = [&](const Atom_List_Type& a, int nn, Array1<float>* deriv) {
        Init_Structure_Factors(refl, a, g, "XRA", 1.5406f);
        Calc_Structure_Factors(a, g, refl);
        float sf2 = 0;
        std::complex<float> fc;
        Calc_Structure_Factor_Derivatives(mode, "X", nn, refl.Ref(nn).s * refl.Ref(nn).s, a, g, sf2, deriv, &fc);
        EXPECT_FALSE(StrFac_Error_Flag) << StrFac_Error_Message;
        if (std::string(mode) == "S") {
          EXPECT_NEAR(std::abs(fc), refl.Ref(nn).fc, 1e-4f * refl.Ref(nn).fc);
        }
        return sf2;
      };
      for (int nn = 1; nn <= 2; ++nn) {
        Array1<float> deriv(7, 0.0f);
        float sf2 = value(atoms, nn, &deriv);
        for (const Param& p : params()) {
          Atom_List_Type up = atoms, down = atoms;
          p.move(up, p.step);
          p.move(down, -p.step);
          double fdiff = (double(value(up, nn, nullptr)) - value(down, nn, nullptr)) / (2.0 * p.step);
          double scale = std::max(1e-3 * sf2 / p.step, std::fabs(fdiff));
          EXPECT_NEAR(deriv(p.code), fdiff, 5e-3 * scale) << group << " " << mode << " " << p.name << " nn=" << nn;
        }
      }
    }
}

// The multiplier scales the derivative; uncoded atoms add nothing; codes
// beyond the vector are refused without touching it.
TEST(StructureFactorDerivatives, MultipliersUncodedAtomsAndShortVectors) {
  Space_Group_Type p1 = test::space_group("P 1");
  Atom_List_Type atoms = atom_list({atom("O1", "O", "O", Vec3f{{0.12f, 0.3f, 0.4f}}, 1.0f, 0.5f),
                                    atom("O2", "O", "O", Vec3f{{0.52f, 0.1f, 0.8f}}, 1.0f, 0.5f)});
  Set_Form_Factors(atoms, "XRA");
  Vec3i h{{1, 2, 1}};
  float s2 = 0.1f, sf2 = 0;
  Array1<float> none(3, 7.0f);
  Calc_Single_Structure_Factor("S", "X", h, s2, atoms, p1, sf2, &none);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(none(i), 7.0f);
  // B of both atoms on one code: d(sf2)/dB = -2 s^2 sf2 (multipliers 1);
  // with multipliers -0.5 the contribution is -0.5 times that.
  for (float mult : {1.0f, -0.5f, 2.0f}) {
    for (int j = 1; j <= 2; ++j) atoms.atom(j).biso_code = 1, atoms.atom(j).biso_mult = mult;
    Array1<float> d(1, 0.0f);
    Calc_Single_Structure_Factor("S", "X", h, s2, atoms, p1, sf2, &d);
    EXPECT_NEAR(d(1), mult * -2.0f * s2 * sf2, 1e-4f * sf2) << mult;
  }
  // One atom in P1 without f'': |F|^2 does not depend on its position.
  Atom_List_Type one = atom_list({atom("O1", "O", "O", Vec3f{{0.12f, 0.3f, 0.4f}}, 1.0f, 0.5f)});
  one.atom(1).x_code = Vec3i{{1, 2, 3}};
  one.atom(1).x_mult = Vec3f{{1, 1, 1}};
  Set_Form_Factors(one, "XRA");
  Array1<float> dx(3, 0.0f);
  Calc_Single_Structure_Factor("S", "X", h, s2, one, p1, sf2, &dx);
  for (int c = 1; c <= 3; ++c) EXPECT_NEAR(dx(c), 0.0f, 1e-4f * sf2);
  // A code beyond the vector: refused, nothing added, sf2 still computed.
  one.atom(1).occ_code = 9, one.atom(1).occ_mult = 1.0f;
  Array1<float> shorter(3, 0.0f);
  float again = 0;
  Calc_Single_Structure_Factor("S", "X", h, s2, one, p1, again, &shorter);
  EXPECT_TRUE(StrFac_Error_Flag);
  EXPECT_FLOAT_EQ(again, sf2);
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(shorter(c), 0.0f);
}

}  // namespace korv_structure_factors_calc_test

}  // namespace korv
