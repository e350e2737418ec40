// Tests of the element table: contents, column rules, lookups and life cycle.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "korv_chemical_tables.h"

namespace korv {
namespace korv_chemical_tables_elements_test {

// Symbol of record i, as stored (two characters).
std::string sym(int i) { return Element_Table(i).Symbol; }

int record_of(const std::string& two) {
  for (int i = 1; i <= Element_Table.size(); ++i)
    if (sym(i) == two) return i;
  return 0;
}

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> w;
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

TEST(ChemicalTablesElements, KeysInRecordOrderAndUnique) {
  Set_Element_Table();
  const std::vector<std::string> keys = words(
      "H HE LI BE B C N O F NE NA MG AL SI P S CL AR K CA SC TI V CR MN FE CO NI CU ZN GA GE AS SE BR KR RB "
      "SR Y ZR NB MO TC RU RH PD AG CD IN SN SB TE I XE CS BA LA CE PR ND PM SM EU GD TB DY HO ER TM YB LU HF "
      "TA W RE OS IR PT AU HG TL PB BI PO AT RN FR RA AC TH PA U NP PU AM CM BK CF ES FM MD NO LR KU HA BS ZE D");
  ASSERT_EQ(keys.size(), 108u);
  ASSERT_EQ(Element_Table.size(), 108);
  ASSERT_EQ(Element_Table.lbound(), 1);
  std::set<std::string> seen;
  for (int i = 1; i <= 108; ++i) {
    EXPECT_EQ(sym(i), fixed_text(keys[static_cast<size_t>(i - 1)], 2)) << "record " << i;
    EXPECT_EQ(Element_Table(i).Name.size(), 12u);
    EXPECT_TRUE(seen.insert(sym(i)).second) << sym(i) << " twice";
    if (i <= 105) {
      EXPECT_EQ(Element_Table(i).Z, i) << sym(i);
    }
  }
  EXPECT_EQ(Element_Table(106).Z, 5);
  EXPECT_EQ(Element_Table(107).Z, 1);
  EXPECT_EQ(Element_Table(108).Z, 1);
}

struct Row {
  int record;
  const char* symbol;
  const char* name;
  int z;
  float weight, covalent, second, volume;
  std::vector<int> states;
  std::vector<float> radii;
  float fermi, incoherent, absorption;
};

// The rows as printed in the description of the table, except BS and D, which
// carry the isotope values: atomic masses 11.0093 (boron-11) and 2.0141
// (deuterium), and the cross-sections of Sears, Neutron News 3 (1992) 29:
// boron-11 incoherent 0.21 b, absorption 0.0055 b; deuterium incoherent
// 2.05 b, absorption 0.000519 b.
TEST(ChemicalTablesElements, TellingRows) {
  const std::vector<Row> rows = {
      {1, "H ", "Hydrogen", 1, 1.00797f, 0.32f, 1.33f, 14.1f, {-1, 1}, {2.08f, 0.0f}, -0.3739f, 80.26f, 0.3326f},
      {8, "O ", "Oxygen", 8, 15.9994f, 0.73f, 1.5f, 14.0f, {-2, 6}, {1.40f, 0.09f}, 0.5803f, 0.0f, 0.00019f},
      {25, "MN", "Manganese", 25, 54.938f, 1.17f, 2.45f, 7.4f, {2, 3, 4, 6, 7}, {0.80f, 0.72f, 0.53f, 0.46f, 0.46f},
       -0.373f, 0.4f, 13.3f},
      {26, "FE", "Iron", 26, 55.847f, 1.17f, 2.44f, 7.1f, {2, 3}, {0.76f, 0.64f}, 0.945f, 0.4f, 2.56f},
      {64, "GD", "Gadolinium", 64, 157.25f, 1.61f, 2.89f, 19.9f, {3}, {1.02f}, 0.65f, 0.0f, 49700.0f},
      {70, "YB", "Ytterbium", 70, 173.04f, 0.0f, 3.04f, 24.8f, {2, 3}, {1.13f, 0.94f}, 1.243f, 4.0f, 34.8f},
      {104, "KU", "", 104, 261.0f, 0.0f, 0.0f, 0.0f, {4}, {0.0f}, 0.0f, 0.0f, 0.0f},
      {106, "BS", "Boron-11", 5, 11.0093f, 0.82f, 1.93f, 4.6f, {3}, {0.2f}, 0.665f, 0.21f, 0.0055f},
      {107, "ZE", "Zero-scatter", 1, 0.0f, 0.82f, 1.93f, 4.6f, {}, {}, 0.0f, 0.0f, 0.0f},
      {108, "D ", "Deuterium", 1, 2.0141f, 0.32f, 1.33f, 14.1f, {-1, 1}, {2.08f, 0.0f}, 0.6671f, 2.05f, 0.000519f},
  };
  Set_Element_Table();
  for (const Row& w : rows) {
    SCOPED_TRACE(w.symbol);
    const Element_Info_Type& r = Element_Table(w.record);
    EXPECT_EQ(r.Symbol, w.symbol);
    EXPECT_EQ(r.Name, fixed_text(w.name, 12));
    EXPECT_EQ(r.Z, w.z);
    EXPECT_EQ(r.Atomic_Weight, w.weight);
    EXPECT_EQ(r.Covalent_Radius, w.covalent);
    EXPECT_EQ(r.Second_Radius, w.second);
    EXPECT_EQ(r.Atomic_Volume, w.volume);
    for (int k = 1; k <= 5; ++k) {
      size_t s = static_cast<size_t>(k - 1);
      EXPECT_EQ(r.Oxidation_States(k), s < w.states.size() ? w.states[s] : 0) << "slot " << k;
      EXPECT_EQ(r.Ionic_Radii(k), s < w.radii.size() ? w.radii[s] : 0.0f) << "slot " << k;
    }
    EXPECT_EQ(r.Fermi_Length, w.fermi);
    EXPECT_EQ(r.Incoherent_Cross_Section, w.incoherent);
    EXPECT_EQ(r.Absorption_Cross_Section, w.absorption);
  }
}

// Boron-11 and deuterium are isotopes: they must not carry the natural
// element's weight and cross-sections.
TEST(ChemicalTablesElements, IsotopeRecordsCarryIsotopeValues) {
  Set_Element_Table();
  const Element_Info_Type& b = Element_Table(5);
  const Element_Info_Type& bs = Element_Table(106);
  const Element_Info_Type& h = Element_Table(1);
  const Element_Info_Type& d = Element_Table(108);
  // Natural boron absorbs through its 19.9 % of boron-10 (3835 b, Sears 1992):
  // 0.199 * 3835 + 0.801 * 0.0055 = 763 b, the element's 767 b within 1 %.
  EXPECT_NEAR(b.Absorption_Cross_Section, 0.199 * 3835.0 + 0.801 * bs.Absorption_Cross_Section, 0.01 * 767.0);
  EXPECT_LT(bs.Absorption_Cross_Section, 0.01f);
  EXPECT_LT(bs.Incoherent_Cross_Section, b.Incoherent_Cross_Section);
  // Isotope masses (atomic mass evaluation): 11B 11.009305 u, 2H 2.014102 u.
  EXPECT_NEAR(bs.Atomic_Weight, 11.009305, 1e-3);
  EXPECT_NEAR(d.Atomic_Weight, 2.014102, 1e-3);
  EXPECT_NEAR(b.Atomic_Weight, 10.81, 0.01);
  // Deuterium's incoherent cross-section 2.05 b, a fortieth of hydrogen's 80.26 b.
  EXPECT_EQ(d.Incoherent_Cross_Section, 2.05f);
  EXPECT_GT(h.Incoherent_Cross_Section, 30.0f * d.Incoherent_Cross_Section);
  // Everything else of BS is boron's (its Fermi length is 11B's 6.65 fm).
  EXPECT_EQ(bs.Covalent_Radius, b.Covalent_Radius);
  EXPECT_EQ(bs.Second_Radius, b.Second_Radius);
  EXPECT_EQ(bs.Atomic_Volume, b.Atomic_Volume);
  EXPECT_EQ(bs.Oxidation_States, b.Oxidation_States);
  EXPECT_EQ(bs.Ionic_Radii, b.Ionic_Radii);
  EXPECT_EQ(bs.Fermi_Length, 0.665f);
  // D: hydrogen's radii, volume, states and ionic radii.
  EXPECT_EQ(d.Covalent_Radius, h.Covalent_Radius);
  EXPECT_EQ(d.Second_Radius, h.Second_Radius);
  EXPECT_EQ(d.Atomic_Volume, h.Atomic_Volume);
  EXPECT_EQ(d.Oxidation_States, h.Oxidation_States);
  EXPECT_EQ(d.Ionic_Radii, h.Ionic_Radii);
  // ZE: boron's radii and volume, nothing else.
  const Element_Info_Type& ze = Element_Table(107);
  EXPECT_EQ(ze.Covalent_Radius, b.Covalent_Radius);
  EXPECT_EQ(ze.Second_Radius, b.Second_Radius);
  EXPECT_EQ(ze.Atomic_Volume, b.Atomic_Volume);
}

// The zero entries and signs that the description lists, checked as exact sets.
TEST(ChemicalTablesElements, ColumnRules) {
  Set_Element_Table();
  auto set_of = [](const std::string& list) {
    std::set<std::string> s;
    for (const std::string& w : words(list)) s.insert(fixed_text(w, 2));
    return s;
  };
  auto from = [](int first, std::set<std::string> s) {
    for (int i = first; i <= 105; ++i) s.insert(sym(i));
    return s;
  };
  const std::set<std::string> no_covalent = from(93, set_of("YB AT RN FR RA AC PA"));
  const std::set<std::string> no_volume = from(96, set_of("TC PM AT RN FR AC PU"));
  const std::set<std::string> negative_fermi = set_of("H LI TI V MN");
  const std::set<std::string> zero_fermi = from(97, set_of("PO AT RN FR AC ZE"));
  std::set<std::string> no_states = from(99, set_of("HE NE AR KR XE RN ZE"));
  no_states.erase("KU");
  for (int i = 1; i <= 108; ++i) {
    const Element_Info_Type& r = Element_Table(i);
    SCOPED_TRACE(r.Symbol);
    EXPECT_EQ(r.Covalent_Radius == 0.0f, no_covalent.count(r.Symbol) == 1);
    EXPECT_EQ(r.Atomic_Volume == 0.0f, no_volume.count(r.Symbol) == 1);
    EXPECT_EQ(r.Second_Radius == 0.0f, i >= 99 && i <= 105);
    EXPECT_GE(r.Second_Radius, r.Covalent_Radius);
    EXPECT_EQ(r.Fermi_Length < 0.0f, negative_fermi.count(r.Symbol) == 1);
    EXPECT_EQ(r.Fermi_Length == 0.0f, zero_fermi.count(r.Symbol) == 1);
    // Element 104 holds state 4 without a radius.
    bool has_states = r.Oxidation_States(1) != 0;
    EXPECT_EQ(has_states, no_states.count(r.Symbol) == 0);
    // Slots fill from the first on.
    for (int k = 2; k <= 5; ++k) {
      if (r.Oxidation_States(k) != 0) {
        EXPECT_NE(r.Oxidation_States(k - 1), 0);
      }
    }
    if (i != 107) {
      EXPECT_GT(r.Atomic_Weight, 0.0f);
    }
  }
  EXPECT_EQ(Element_Table(104).Oxidation_States(1), 4);
}

// Values checked against independent tabulations.
TEST(ChemicalTablesElements, ValuesAgreeWithReferenceTabulations) {
  Set_Element_Table();
  struct Ref {
    const char* symbol;
    double weight;    // IUPAC standard atomic weight (or mass number)
    double fermi_fm;  // Sears 1992 bound coherent length, fm
    double absorption;
  };
  const std::vector<Ref> refs = {
      {"C ", 12.011, 6.6460, 0.0035},  {"AL", 26.982, 3.449, 0.231}, {"SI", 28.086, 4.1491, 0.171},
      {"TI", 47.867, -3.438, 6.09},    {"V ", 50.942, -0.3824, 5.08}, {"NI", 58.693, 10.3, 4.49},
      {"CU", 63.546, 7.718, 3.78},     {"PB", 207.2, 9.405, 0.171},  {"U ", 238.029, 8.417, 7.57},
      {"TC", 97.0, 6.8, 20.0},
  };
  for (const Ref& x : refs) {
    int i = record_of(x.symbol);
    ASSERT_GT(i, 0) << x.symbol;
    const Element_Info_Type& r = Element_Table(i);
    EXPECT_NEAR(r.Atomic_Weight, x.weight, 0.01) << x.symbol;
    EXPECT_NEAR(r.Fermi_Length, x.fermi_fm / 10.0, 1e-5) << x.symbol;
    EXPECT_NEAR(r.Absorption_Cross_Section, x.absorption, 1e-4 * x.absorption + 1e-6) << x.symbol;
  }
  // Names the description fixes.
  EXPECT_EQ(Element_Table(13).Name, fixed_text("Aluminum", 12));
  EXPECT_EQ(Element_Table(55).Name, fixed_text("Cesium", 12));
  EXPECT_EQ(Element_Table(16).Name, fixed_text("Sulfur", 12));
  EXPECT_EQ(Element_Table(59).Name, "Praseodymium");
  EXPECT_EQ(Element_Table(91).Name, "Protactinium");
  EXPECT_EQ(Element_Table(104).Name, blank_text(12));
  EXPECT_EQ(Element_Table(105).Name, blank_text(12));
  // Mass numbers of long-lived isotopes, and the two isotope masses.
  const std::vector<std::pair<int, float>> masses = {
      {43, 97}, {61, 145}, {84, 209}, {85, 210}, {86, 222}, {87, 223}, {88, 226.025f}, {89, 227}, {93, 237.048f},
      {94, 244}, {95, 243}, {96, 247}, {97, 247}, {98, 251}, {99, 254}, {100, 257}, {101, 258}, {102, 255},
      {103, 260}, {104, 261}, {105, 262}};
  for (const auto& [z, m] : masses) EXPECT_EQ(Element_Table(z).Atomic_Weight, m) << sym(z);
}

TEST(ChemicalTablesElements, FieldLookups) {
  float v = -1.0f;
  Get_Atomic_Weight("fe", v);
  EXPECT_EQ(v, 55.847f);
  Get_Atomic_Weight("Fe", v);
  EXPECT_EQ(v, 55.847f);
  Get_Atomic_Weight("C1", v);  // no blanking here: "C1" is no symbol
  EXPECT_EQ(v, 0.0f);
  Get_Atomic_Volume("C+", v);
  EXPECT_EQ(v, 0.0f);
  Get_Atomic_Volume("fe", v);
  EXPECT_EQ(v, 7.1f);
  Get_Covalent_Radius("C1", v);
  EXPECT_EQ(v, 0.77f);
  Get_Covalent_Radius("c+", v);
  EXPECT_EQ(v, 0.77f);
  Get_Covalent_Radius("Xq", v);
  EXPECT_EQ(v, 1.4f);
  Get_Covalent_Radius("Yb", v);  // in the table with radius 0
  EXPECT_EQ(v, 0.0f);
  Get_Covalent_Radius("", v);  // two blanks: no record
  EXPECT_EQ(v, 1.4f);

  const struct {
    const char* symbol;
    float fermi;
  } fermi[] = {{"H", -0.3739f}, {"D", 0.6671f}, {"Bs", 0.665f}, {"Ze", 0.0f}, {"H1", -0.3739f}, {"Qq", 0.0f}};
  for (const auto& f : fermi) {
    v = -9.0f;
    Get_Fermi_Length(f.symbol, v);
    EXPECT_EQ(v, f.fermi) << f.symbol;
  }
  Get_Incoherent_Cross_Section("h+", v);
  EXPECT_EQ(v, 80.26f);
  Get_Incoherent_Cross_Section("D", v);
  EXPECT_EQ(v, 2.05f);
  Get_Absorption_Cross_Section("gd3", v);
  EXPECT_EQ(v, 49700.0f);
  Get_Absorption_Cross_Section("xx", v);
  EXPECT_EQ(v, 0.0f);
  // Only the first two characters count.
  Get_Atomic_Weight("FeO", v);
  EXPECT_EQ(v, 55.847f);
}

TEST(ChemicalTablesElements, IonicRadius) {
  const struct {
    const char* symbol;
    int valence;
    float radius;
  } cases[] = {{"O", -2, 1.40f}, {"Fe", 3, 0.64f}, {"Fe", 4, 0.0f}, {"He", 0, 0.0f}, {"Mn", 7, 0.46f},
               {"mn2+", 2, 0.80f}, {"H", -1, 2.08f}, {"H", 1, 0.0f}, {"Zz", 3, 0.0f}, {"Fe", 0, 0.0f}};
  for (const auto& c : cases) {
    float r = -1.0f;
    Get_Ionic_Radius(c.symbol, c.valence, r);
    EXPECT_EQ(r, c.radius) << c.symbol << " " << c.valence;
  }
}

TEST(ChemicalTablesElements, ChemicalSymbolFromLabel) {
  const struct {
    std::string label;
    const char* symbol;
    int z;  // -7: left as the caller set it
  } cases[] = {
      {"Fe12", "Fe", 26}, {"O2-", "O ", 8}, {"ca", "Ca", 20}, {"CA", "Ca", 20}, {"N", "N ", 7},
      {"OW1", "Ow", -7},  {" Fe", " f", -7}, {"", "  ", -7},  {"    ", "  ", -7}, {"C.5", "C ", 6},
      {"bs1", "Bs", 5},   {"D2", "D ", 1},  {"ZE", "Ze", 1},  {"Hx", "Hx", -7},
  };
  for (const auto& c : cases) {
    std::string s = "##";
    int z = -7;
    Get_Chemical_Symbol(c.label, s, &z);
    EXPECT_EQ(s, c.symbol) << "label '" << c.label << "'";
    EXPECT_EQ(z, c.z) << "label '" << c.label << "'";
  }
  // The symbol argument keeps its length.
  std::string longer = "xxxxxx";
  Get_Chemical_Symbol("fe3+", longer);
  EXPECT_EQ(longer, "Fe    ");
  std::string shorter = "x";
  int z = 0;
  Get_Chemical_Symbol("cu", shorter, &z);
  EXPECT_EQ(shorter, "C");
  EXPECT_EQ(z, 6);  // the kept characters, "C" and a blank, are carbon
}

TEST(ChemicalTablesElements, LifeCycle) {
  Remove_Element_Table();
  ASSERT_TRUE(Element_Table.empty());
  Remove_Element_Table();  // absent: nothing happens
  EXPECT_TRUE(Element_Table.empty());

  // Without the atomic number the table is not touched.
  std::string s(2, ' ');
  Get_Chemical_Symbol("Fe1", s);
  EXPECT_TRUE(Element_Table.empty());

  // A lookup sets the table up and leaves it.
  float w = 0.0f;
  Get_Atomic_Weight("Cu", w);
  EXPECT_NEAR(w, 63.546f, 1e-3f);
  ASSERT_EQ(Element_Table.size(), 108);

  // A second set-up rewrites the records in place, without allocating.
  const Element_Info_Type* before = Element_Table.data();
  Element_Table(26).Atomic_Weight = 1.0f;
  Element_Table(26).Symbol = "XX";
  Set_Element_Table();
  EXPECT_EQ(Element_Table.data(), before);
  EXPECT_EQ(Element_Table(26).Symbol, "FE");
  EXPECT_EQ(Element_Table(26).Atomic_Weight, 55.847f);

  // After removal a lookup sets it up again, with the same values.
  Remove_Element_Table();
  EXPECT_TRUE(Element_Table.empty());
  int z = 0;
  Get_Chemical_Symbol("Gd1", s, &z);
  EXPECT_EQ(z, 64);
  EXPECT_EQ(Element_Table.size(), 108);
  Remove_Element_Table();
  float r = 0.0f;
  Get_Covalent_Radius("Gd", r);
  EXPECT_EQ(r, 1.61f);
}

}  // namespace korv_chemical_tables_elements_test

}  // namespace korv
