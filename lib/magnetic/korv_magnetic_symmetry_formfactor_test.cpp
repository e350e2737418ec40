// Tests of Get_Magnetic_Form_Label: species texts to the labels of the
// magnetic form-factor tables, and labels the <j0> table does not hold.
#include "korv_magnetic_symmetry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "korv_chemical_tables.h"

namespace korv {
namespace korv_magnetic_symmetry_formfactor_test {

TEST(MagneticFormLabel, LabelsOfSpecies) {
  struct Case {
    const char* species;
    const char* label;  // six characters
    bool in_j0;         // the <j0> table of International Tables Vol. C 4.4.5 holds the ion
  };
  const Case cases[] = {
      {"Fe3+", "MFE3  ", true},  {"Fe+3", "MFE3  ", true},  {"fe3+", "MFE3  ", true},
      {"Mn2+", "MMN2  ", true},  {"Mn", "MMN2  ", true},    {"Co2+", "MCO2  ", true},
      {"Ni2+", "MNI2  ", true},  {"Cu2+", "MCU2  ", true},  {"V3+", "MV3   ", true},
      {"Ho3+", "JHO3  ", true},  {"Nd", "JND3  ", true},    {"GD3+", "JGD3  ", true},
      {"gd3+", "JGD3  ", true},  {"Ce+4", "JCE4  ", false}, {"Sm3+", "JSM3  ", false},
      {"Eu2+", "JEU2  ", false}, {"La3+", "MLA3  ", false}, {"Lu3+", "MLU3  ", false},
      {"Fe", "MFE2  ", true},
      // The text as given, less the charge: leading blanks and what follows
      // the sign stay, the letter before a lone "+" goes.
      {"Fe+", "MF3   ", false},  {"  Co2+", "M  CO2", false}, {"Fe3+xyz", "MFE  X", false},
      {"O2-", "MO2-2 ", false},
  };
  for (const Case& c : cases) {
    int index = -1;
    const std::string label = Get_Magnetic_Form_Label(c.species, &index);
    EXPECT_EQ(label, c.label) << c.species;
    EXPECT_EQ(index > 0, c.in_j0) << c.species << " index " << index;
    if (index > 0) {
      EXPECT_EQ(Magnetic_j0(index).Label.substr(0, 4), std::string(c.label).substr(0, 4));
    }
    EXPECT_EQ(Get_Magnetic_Form_Label(c.species), c.label) << "without the table look-up: " << c.species;
  }
}

// A rare earth's charge is characters 3 to 6, their "+" blanked, read as one
// integer: a read that fails gives 3, and a charge of two digits or a sign
// does not fit the one-digit field.
TEST(MagneticFormLabel, RareEarthChargeIsReadAsOneInteger) {
  const std::pair<const char*, const char*> cases[] = {
      {"Er+3", "JER3  "}, {"Tb 4+", "JTB4  "}, {"Ho2x+", "JHO3  "},
      {"Dy12+", "JDY*  "}, {"Ho-3+", "JHO*  "}, {"Nd+", "JND3  "},
  };
  for (const auto& [species, label] : cases) EXPECT_EQ(Get_Magnetic_Form_Label(species), label) << species;
}

TEST(MagneticFormLabel, LabelLeadsToTheIonsCoefficients) {
  // <j0> coefficients A, a, B, b, C, c, D of International Tables Vol. C,
  // Table 4.4.5.2 (P. J. Brown).
  struct Ion {
    const char* species;
    float coeff[7];
  };
  const Ion ions[] = {
      {"Fe3+", {0.3972f, 13.2442f, 0.6295f, 4.9034f, -0.0314f, 0.3496f, 0.0044f}},
      {"Mn2+", {0.4220f, 17.6840f, 0.5948f, 6.0050f, 0.0043f, -0.6090f, -0.0219f}},
      {"Co2+", {0.4332f, 14.3553f, 0.5857f, 4.6077f, -0.0382f, 0.1338f, 0.0179f}},
      {"Ni2+", {0.0163f, 35.8826f, 0.3916f, 13.2233f, 0.6052f, 4.3388f, -0.0133f}},
  };
  for (const Ion& ion : ions) {
    int index = 0;
    Get_Magnetic_Form_Label(ion.species, &index);
    ASSERT_GT(index, 0) << ion.species;
    for (int k = 1; k <= 7; ++k) EXPECT_NEAR(Magnetic_j0(index).Coeff(k), ion.coeff[k - 1], 1e-4f) << ion.species;
  }
}

TEST(MagneticFormLabel, OverlongLabelIsCutAndMissing) {
  int index = -1;
  const std::string label = Get_Magnetic_Form_Label("Abcdef", &index);
  EXPECT_EQ(label.size(), 6u);
  EXPECT_EQ(label, "MABCDE");
  EXPECT_EQ(index, 0);
}

}  // namespace korv_magnetic_symmetry_formfactor_test

}  // namespace korv
