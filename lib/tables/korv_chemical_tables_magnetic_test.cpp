// Tests of the magnetic form-factor tables <j0>, <j2>, <j4>, <j6>.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "korv_chemical_tables.h"
#include "korv_test_files.h"

namespace korv {
namespace korv_chemical_tables_magnetic_test {

using korv::test::words;

// <j0>(s), and <jl>(s) = s^2 * (same form) with l > 0, in double.
double radial(const Magnetic_Form_Type& r, int l, double s) {
  const double s2 = s * s;
  const Vec<float, 7>& c = r.Coeff;
  // Coefficients 1, 3 and 5 are amplitudes, 2, 4 and 6 their exponents, and 7 a constant. At s = 0
  // each exponential is 1, so MFE3 gives 0.3972 + 0.6295 - 0.0314 + 0.0044 = 0.9997.
  double v = c(1) * std::exp(-c(2) * s2) + c(3) * std::exp(-c(4) * s2) + c(5) * std::exp(-c(6) * s2) + c(7);
  // Any l other than 0 gives the same result, since l just selects the factor s^2.
  return l == 0 ? v : s2 * v;
}

// The position of a label in this list is its record number, so the order matters as much as the
// spelling. JHO2 stands twice, as records 111 and 112.
const char* const kJ0Labels =
    "MSC0 MSC1 MSC2 MTI0 MTI1 MTI2 MTI3 MV0 MV1 MV2 MV3 MV4 MCR0 MCR1 MCR2 MCR3 MCR4 MMN0 MMN1 MMN2 MMN3 MMN4 "
    "MMN5 MFE0 MFE1 MFE2 MFE3 MFE4 MCO0 MCO1 MCO2 MCO3 MCO4 MNI0 MNI1 MNI2 MNI3 MNI4 MCU0 MCU1 MCU2 MCU3 MCU4 "
    "MY0 MZR0 MZR1 MNB0 MNB1 MMO0 MMO1 MTC0 MTC1 MRU0 MRU1 MRH0 MRH1 MPD0 MPD1 MCE2 MND2 MND3 MSM2 MSM3 MEU2 "
    "MEU3 MGD2 MGD3 MTB2 MTB3 MDY2 MDY3 MHO2 MHO3 MER2 MER3 MTM2 MTM3 MYB2 MYB3 MU3 MU4 MU5 MNP3 MNP4 MNP5 MNP6 "
    "MPU3 MPU4 MPU5 MPU6 MAM2 MAM3 MAM4 MAM5 MAM6 MAM7 MPR3 MO1 MXX1 MXX2 JCE2 JCE3 JPR3 JND2 JND3 JGD3 JTB2 "
    "JTB3 JDY2 JDY3 JHO2 JHO2 JHO3 JER2 JER3 JTM2 JTM3 JYB3 JO1";
// Serves j2 and j4 alike. These are the first 97 labels of kJ0Labels without their leading M, in
// the same order.
const char* const kJ2Labels =
    "SC0 SC1 SC2 TI0 TI1 TI2 TI3 V0 V1 V2 V3 V4 CR0 CR1 CR2 CR3 CR4 MN0 MN1 MN2 MN3 MN4 MN5 FE0 FE1 FE2 FE3 "
    "FE4 CO0 CO1 CO2 CO3 CO4 NI0 NI1 NI2 NI3 NI4 CU0 CU1 CU2 CU3 CU4 Y0 ZR0 ZR1 NB0 NB1 MO0 MO1 TC0 TC1 RU0 RU1 "
    "RH0 RH1 PD0 PD1 CE2 ND2 ND3 SM2 SM3 EU2 EU3 GD2 GD3 TB2 TB3 DY2 DY3 HO2 HO3 ER2 ER3 TM2 TM3 YB2 YB3 U3 U4 "
    "U5 NP3 NP4 NP5 NP6 PU3 PU4 PU5 PU6 AM2 AM3 AM4 AM5 AM6 AM7 PR3";
// The tail of kJ2Labels from CE2 on, 97 - 58 = 39 labels.
const char* const kJ6Labels =
    "CE2 ND2 ND3 SM2 SM3 EU2 EU3 GD2 GD3 TB2 TB3 DY2 DY3 HO2 HO3 ER2 ER3 TM2 TM3 YB2 YB3 U3 U4 U5 NP3 NP4 NP5 "
    "NP6 PU3 PU4 PU5 PU6 AM2 AM3 AM4 AM5 AM6 AM7 PR3";

void expect_labels(const Array1<Magnetic_Form_Type>& table, const char* list, const char* name) {
  const std::vector<std::string> labels = words(list);
  // A wrong size ends the helper here, before the loop could index labels beyond its end. The
  // caller goes on with its next table.
  ASSERT_EQ(table.size(), static_cast<int>(labels.size())) << name;
  ASSERT_EQ(table.lbound(), 1);
  std::set<std::string> seen;
  for (int i = 1; i <= table.size(); ++i) {
    // The lists hold bare words, while the records are padded to four characters: "MV0" must be
    // stored as "MV0 ".
    EXPECT_EQ(table(i).Label, fixed_text(labels[static_cast<size_t>(i - 1)], 4)) << name << " record " << i;
    // insert reports false for a label seen before, and JHO2 is the one label that may repeat.
    bool fresh = seen.insert(table(i).Label).second;
    EXPECT_TRUE(fresh || table(i).Label == "JHO2") << name << " " << table(i).Label << " twice";
  }
}

TEST(ChemicalTablesMagnetic, LabelsCountsAndCorrespondence) {
  // Each test sets the tables up itself, because LifeCycle removes them and also overwrites
  // records; a set-up restores both, so the tests can run in any order.
  Set_Magnetic_Form_Tables();
  expect_labels(Magnetic_j0, kJ0Labels, "j0");
  expect_labels(Magnetic_j2, kJ2Labels, "j2");
  expect_labels(Magnetic_j4, kJ2Labels, "j4");
  expect_labels(Magnetic_j6, kJ6Labels, "j6");
  // Record k of j0 is the ion of record k of j2 and j4 (k <= 97) and of
  // record k - 58 of j6 (k = 59..97).
  for (int k = 1; k <= 97; ++k) {
    // Dropping the M leaves three characters, and the blank restores the stored width: "MFE3"
    // becomes "FE3 ".
    std::string ion = Magnetic_j0(k).Label.substr(1) + " ";
    EXPECT_EQ(Magnetic_j2(k).Label, ion);
    EXPECT_EQ(Magnetic_j4(k).Label, ion);
    if (k >= 59) {
      EXPECT_EQ(Magnetic_j6(k - 58).Label, ion);
    }
  }
  // Both records are labelled JHO2 and a search returns the first, so equal coefficients mean that
  // the choice makes no difference.
  EXPECT_EQ(Magnetic_j0(111).Coeff, Magnetic_j0(112).Coeff);
}

// An expected record together with the table it belongs to, so that one list covers all four
// tables. The pointer names the global array, not its storage, and stays good when the table is
// allocated again.
struct Row {
  const Array1<Magnetic_Form_Type>* table;
  int record;
  const char* label;
  float c[7];
};

// The rows as printed in the description, except JND2 and JDY3 (below).
TEST(ChemicalTablesMagnetic, TellingRows) {
  Set_Magnetic_Form_Tables();
  const auto* j0 = &Magnetic_j0;
  const auto* j2 = &Magnetic_j2;
  const auto* j4 = &Magnetic_j4;
  const auto* j6 = &Magnetic_j6;
  const std::vector<Row> rows = {
      {j0, 20, "MMN2", {0.4220f, 17.6840f, 0.5948f, 6.0050f, 0.0043f, -0.6090f, -0.0219f}},
      {j0, 27, "MFE3", {0.3972f, 13.2442f, 0.6295f, 4.9034f, -0.0314f, 0.3496f, 0.0044f}},
      {j0, 59, "MCE2", {0.2953f, 17.6846f, 0.2923f, 6.7329f, 0.4313f, 5.3827f, -0.0194f}},
      {j2, 20, "MN2 ", {2.0515f, 15.556f, 1.8841f, 6.063f, 0.4787f, 2.232f, 0.0027f}},
      {j2, 27, "FE3 ", {1.3602f, 11.998f, 1.5188f, 5.003f, 0.4705f, 1.991f, 0.0038f}},
      {j2, 37, "NI3 ", {1.1612f, 7.700f, 1.0027f, 3.263f, 0.2719f, 1.378f, 0.0025f}},
      {j2, 38, "NI4 ", {1.1612f, 7.700f, 1.0027f, 3.263f, 0.2719f, 1.378f, 0.0025f}},
      {j4, 27, "FE3 ", {-0.5507f, 11.493f, 0.2153f, 4.906f, 0.3468f, 1.523f, 0.0095f}},
      {j6, 1, "CE2 ", {-0.1212f, 7.994f, -0.0639f, 4.024f, 0.1519f, 1.096f, 0.0078f}},
      {j0, 23, "MMN5", {0.7405f, 5.07409f, 0.29237f, 11.66547f, -1.78834f, 0.00593f, 1.75568f}},
      {j2, 23, "MN5 ", {-0.11904f, 6.59893f, -0.23941f, 10.73086f, 0.35048f, 1.49116f, 0.00776f}},
      {j4, 23, "MN5 ", {0.19236f, 0.32487f, 1.67062f, 6.65663f, -1.82036f, 6.19424f, -0.04334f}},
      {j0, 97, "MPR3", {0.0504f, 24.9989f, 0.2572f, 12.0377f, 0.7142f, 5.0039f, -0.0219f}},
      {j2, 97, "PR3 ", {0.8734f, 18.9876f, 1.5594f, 6.0872f, 0.8142f, 2.415f, 0.0111f}},
      {j4, 97, "PR3 ", {-0.397f, 10.9919f, 0.0818f, 5.9897f, 0.3656f, 1.5021f, 0.011f}},
      {j6, 39, "PR3 ", {-0.0224f, 7.9931f, -0.1202f, 3.9406f, 0.1299f, 0.8938f, 0.0051f}},
      {j0, 98, "MO1 ", {0.115285f, 85.1973f, 0.556229f, 25.2522f, 0.332476f, 6.36207f, -0.00460676f}},
      {j0, 119, "JO1 ", {0.115285f, 85.1973f, 0.556229f, 25.2522f, 0.332476f, 6.36207f, -0.00460676f}},
      {j0, 99, "MXX1", {0, 0, 0, 0, 0, 0, 0}},
      {j0, 100, "MXX2", {0, 0, 0, 0, 0, 0, 0}},
      {j0, 101, "JCE2", {0.031972f, 8.926222f, 0.265792f, 7.67851f, 0.682151f, 2.329783f, 0.020578f}},
      {j0, 102, "JCE3", {0.051183f, 6.115375f, 0.277738f, 7.952485f, 0.654079f, 2.287f, 0.016355f}},
      {j0, 103, "JPR3", {0.023288f, 0.582954f, 0.349391f, 5.601756f, 0.615363f, 1.932779f, 0.011454f}},
      {j0, 105, "JND3", {0.073287f, 4.412361f, 0.371485f, 4.019648f, 0.539459f, 1.557985f, 0.017335f}},
      {j0, 106, "JGD3", {0.060537f, 10.775218f, 0.271475f, 13.097898f, 0.665241f, 3.162837f, 0.001566f}},
      {j0, 107, "JTB2", {0.049801f, 18.734161f, 0.277437f, 10.084129f, 0.661194f, 2.745624f, 0.010774f}},
      {j0, 108, "JTB3", {0.049792f, 15.112189f, 0.270644f, 9.158312f, 0.679388f, 2.88026f, -0.000131f}},
      {j0, 109, "JDY2", {0.175586f, 5.938148f, 0.228867f, 11.464046f, 0.583298f, 2.167554f, 0.011186f}},
      {j0, 111, "JHO2", {0.023234f, 0.70324f, 0.270745f, 9.993475f, 0.677581f, 2.521403f, 0.027101f}},
      {j0, 112, "JHO2", {0.023234f, 0.70324f, 0.270745f, 9.993475f, 0.677581f, 2.521403f, 0.027101f}},
      {j0, 113, "JHO3", {0.043204f, 0.910121f, 0.279392f, 8.683387f, 0.668537f, 2.417518f, 0.008207f}},
      {j0, 114, "JER2", {0.037734f, 6.081446f, 0.256447f, 9.598846f, 0.679204f, 2.139296f, 0.025543f}},
      {j0, 115, "JER3", {0.038871f, 5.311772f, 0.259781f, 8.173226f, 0.678414f, 2.082836f, 0.022169f}},
      {j0, 116, "JTM2", {0.03767f, 4.455198f, 0.254184f, 9.151058f, 0.677308f, 2.021746f, 0.029718f}},
      {j0, 117, "JTM3", {0.028279f, 2.291633f, 0.265583f, 7.7767f, 0.67572f, 2.018924f, 0.029883f}},
      {j0, 118, "JYB3", {0.09238f, 2.046342f, 0.258408f, 7.471918f, 0.609716f, 1.913869f, 0.038824f}},
  };
  for (const Row& w : rows) {
    const Magnetic_Form_Type& r = (*w.table)(w.record);
    SCOPED_TRACE(w.label);
    EXPECT_EQ(r.Label, w.label);
    // The comparison is exact, without a tolerance. Coeff counts from 1 and the expected array
    // from 0, hence k - 1.
    for (int k = 1; k <= 7; ++k) EXPECT_EQ(r.Coeff(k), w.c[k - 1]) << "coefficient " << k;
  }
}

// As printed, the JND2 and JDY3 rows give <j0>(0) = 1.0138 and 1.1317, not 1:
// both are slips.  They hold the published <j0> coefficients of Nd2+ and
// Dy3+ (International Tables Vol. C, section 4.4.5), the rows MND2 and MDY3.
TEST(ChemicalTablesMagnetic, JRowsWithSlipsHoldThePublishedCoefficients) {
  // Kept here to show the misfit by calculation; these numbers are not compared with the tables.
  const float printed_jnd2[7] = {0.089354f, 2.282004f, 0.206157f, 1.708607f, 0.669916f, 2.297662f, 0.04839f};
  const float printed_jdy3[7] = {0.146536f, 12.639305f, 0.375822f, 5.511785f, 0.515731f, 2.090789f, 0.093576f};
  // At s = 0 the exponents drop out and the amplitudes plus the constant remain. For JND2 that is
  // 0.089354 + 0.206157 + 0.669916 + 0.04839 = 1.0138. The cast of the first term makes the whole
  // sum run in double.
  auto at_zero = [](const float* c) { return static_cast<double>(c[0]) + c[2] + c[4] + c[6]; };
  EXPECT_GT(at_zero(printed_jnd2), 1.01);
  EXPECT_GT(at_zero(printed_jdy3), 1.13);

  Set_Magnetic_Form_Tables();
  const struct {
    int record;
    const char* label;
    float c[7];
  } published[] = {
      {104, "JND2", {0.1645f, 25.0453f, 0.2522f, 11.9782f, 0.6012f, 4.9461f, -0.0180f}},
      {110, "JDY3", {0.1157f, 15.0732f, 0.3270f, 6.7991f, 0.5821f, 3.0202f, -0.0249f}},
  };
  for (const auto& p : published) {
    const Magnetic_Form_Type& r = Magnetic_j0(p.record);
    SCOPED_TRACE(p.label);
    EXPECT_EQ(r.Label, p.label);
    for (int k = 1; k <= 7; ++k) EXPECT_EQ(r.Coeff(k), p.c[k - 1]);
    // The amplitudes and the constant of JND2 now add up to 0.1645 + 0.2522 + 0.6012 - 0.0180 =
    // 0.9999, well inside the tolerance, which the printed 1.0138 would miss.
    EXPECT_NEAR(radial(r, 0, 0.0), 1.0, 0.002);
  }
  // Ties the J row to the M row of the same ion, so a change to one of them alone fails here. The
  // M row is found by label, not by a fixed record number.
  EXPECT_EQ(Magnetic_j0(104).Coeff, Magnetic_j0(find_magnetic_j0("MND2")).Coeff);
  EXPECT_EQ(Magnetic_j0(110).Coeff, Magnetic_j0(find_magnetic_j0("MDY3")).Coeff);
}

// <j0>(0) = 1 for every ion (the normalised radial density), and <j0> falls
// from there; <j2>, <j4>, <j6> vanish at s = 0 and stay small.
TEST(ChemicalTablesMagnetic, RadialIntegralInvariants) {
  Set_Magnetic_Form_Tables();
  for (int i = 1; i <= Num_Magnetic_j0; ++i) {
    const Magnetic_Form_Type& r = Magnetic_j0(i);
    SCOPED_TRACE(r.Label);
    // These two records hold zeros throughout, so their sum is 0 at any s and the checks for a
    // normalised ion below cannot apply to them.
    if (r.Label == "MXX1" || r.Label == "MXX2") {
      for (double s : {0.0, 0.3, 1.0}) EXPECT_EQ(radial(r, 0, s), 0.0);
      continue;
    }
    // The tolerance leaves room for rounded coefficients: JHO2 adds up to 0.9987 and JND3 to
    // 1.0016.
    EXPECT_NEAR(radial(r, 0, 0.0), 1.0, 0.003);
    // The fall is checked at s = 0, 0.2 and 0.4, not in between or beyond.
    EXPECT_LT(radial(r, 0, 0.2), radial(r, 0, 0.0));
    EXPECT_LT(radial(r, 0, 0.4), radial(r, 0, 0.2));
  }
  for (const Array1<Magnetic_Form_Type>* t : {&Magnetic_j2, &Magnetic_j4, &Magnetic_j6}) {
    for (int i = 1; i <= t->size(); ++i) {
      const Magnetic_Form_Type& r = (*t)(i);
      // The 2 stands for any l above 0, so it serves the j4 and j6 tables too. The zero is exact
      // because of the factor s^2: the bracket itself is not 0 there, for FE3 in j2 it is 3.3533.
      EXPECT_EQ(radial(r, 2, 0.0), 0.0) << r.Label;
      // Samples s from 0.1 to 1.5 in steps of 0.1, and takes the absolute value since the
      // integrals may be negative.
      for (int k = 1; k <= 15; ++k) EXPECT_LT(std::fabs(radial(r, 2, 0.1 * k)), 1.0) << r.Label;
    }
  }
  EXPECT_NEAR(radial(Magnetic_j0(27), 0, 0.0), 0.9997, 5e-5);  // MFE3
}

TEST(ChemicalTablesMagnetic, Search) {
  Set_Magnetic_Form_Tables();
  // Record 0 stands for "not found". The cases cover lower case, a fifth character that is
  // ignored, labels without their M, J ions that have no record, and the doubled JHO2, which must
  // give 111 and not 112.
  const struct {
    const char* label;
    int record;
  } cases[] = {
      {"MFE3", 27}, {"mfe3", 27}, {"MFE3 ", 27}, {"FE3", 0},   {"FE3 ", 0},  {"MCE2", 59}, {"MPR3", 97},
      {"MO1", 98},  {"MMO1", 50}, {"JHO2", 111}, {"MXX1", 99}, {"JO1", 119}, {"JSM2", 0},  {"JSM3", 0},
      {"JEU2", 0},  {"JEU3", 0},  {"JGD2", 0},   {"JYB2", 0},  {"", 0},      {"MV0", 8},   {"mv0 ", 8},
  };
  for (const auto& c : cases) EXPECT_EQ(find_magnetic_j0(c.label), c.record) << "'" << c.label << "'";
  // The j2 and j4 record 50 labelled "MO1 " is Mo+ (j0 "MMO1"), not oxygen.
  EXPECT_EQ(Magnetic_j2(50).Label, "MO1 ");
  EXPECT_EQ(Magnetic_j0(50).Label, "MMO1");
  // The j6 rows of MCE2 and MPR3.
  EXPECT_EQ(Magnetic_j6(find_magnetic_j0("MCE2") - 58).Label, "CE2 ");
  // MPR3 is j0 record 97, so this reads j6 record 39, the last one. The shift by 58 holds for j0
  // records 59 to 97; a smaller one would give an index below 1.
  EXPECT_EQ(Magnetic_j6(find_magnetic_j0("MPR3") - 58).Label, "PR3 ");
}

TEST(ChemicalTablesMagnetic, LifeCycle) {
  // Starts from empty tables whatever ran before.
  Remove_Magnetic_Form_Tables();
  for (const auto* t : {&Magnetic_j0, &Magnetic_j2, &Magnetic_j4, &Magnetic_j6}) EXPECT_TRUE(t->empty());
  // A second removal finds the tables empty and must leave them so.
  Remove_Magnetic_Form_Tables();
  EXPECT_TRUE(Magnetic_j0.empty());
  // The search must report 0 here, neither reading the empty table nor filling it.
  EXPECT_EQ(find_magnetic_j0("MFE3"), 0);

  Set_Magnetic_Form_Tables();
  EXPECT_EQ(Magnetic_j0.size(), 119);
  EXPECT_EQ(Magnetic_j2.size(), 97);
  EXPECT_EQ(Magnetic_j4.size(), 97);
  EXPECT_EQ(Magnetic_j6.size(), 39);
  // Record addresses before the second set-up; if they are unchanged afterwards, the storage was
  // reused.
  const Magnetic_Form_Type* before[4] = {Magnetic_j0.data(), Magnetic_j2.data(), Magnetic_j4.data(),
                                         Magnetic_j6.data()};
  // Spoils a coefficient and a label, so the checks below pass only if the set-up really writes
  // both again.
  Magnetic_j0(27).Coeff(1) = 5.0f;
  Magnetic_j6(39).Label = "XXXX";
  // A table freed on its own is allocated again; the others are rewritten in place.
  Magnetic_j4 = Array1<Magnetic_Form_Type>();
  Set_Magnetic_Form_Tables();
  // The address of j4 is left out, since newly allocated storage may lie anywhere; its size and a
  // coefficient are checked instead.
  EXPECT_EQ(Magnetic_j0.data(), before[0]);
  EXPECT_EQ(Magnetic_j2.data(), before[1]);
  EXPECT_EQ(Magnetic_j6.data(), before[3]);
  EXPECT_EQ(Magnetic_j4.size(), 97);
  EXPECT_EQ(Magnetic_j0(27).Coeff(1), 0.3972f);
  EXPECT_EQ(Magnetic_j6(39).Label, "PR3 ");
  EXPECT_EQ(Magnetic_j4(27).Coeff(1), -0.5507f);

  Remove_Magnetic_Form_Tables();
  for (const auto* t : {&Magnetic_j0, &Magnetic_j2, &Magnetic_j4, &Magnetic_j6}) EXPECT_TRUE(t->empty());
  Set_Magnetic_Form_Tables();
  // After removal and a fresh set-up the search works as before, so the cycle can be repeated.
  EXPECT_EQ(find_magnetic_j0("MFE3"), 27);
}

}  // namespace korv_chemical_tables_magnetic_test

}  // namespace korv
