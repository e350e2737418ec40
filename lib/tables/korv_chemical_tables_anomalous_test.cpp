// Tests of the anomalous-scattering table and the anode wavelengths.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "korv_chemical_tables.h"
#include "korv_string_utilities.h"
#include "korv_test_files.h"

namespace korv {
namespace korv_chemical_tables_anomalous_test {

using korv::test::words;

TEST(ChemicalTablesAnomalous, KeysInRecordOrder) {
  Set_Anomalous_Table();
  const std::vector<std::string> keys = words(
      "h he li be b c n o f ne na mg al si p s cl ar k ca sc ti v cr mn fe co ni cu zn ga ge as se br kr rb sr "
      "y zr nb mo tc ru rh pd ag cd in sn sb te i xe cs ba la ce pr nd pm sm eu gd tb dy ho er tm yb lu hf ta w "
      "re os ir pt au hg tl pb bi po at rn fr ra ac th pa u np pu am cm bk ze");
  ASSERT_EQ(keys.size(), 98u);
  ASSERT_EQ(Anomalous_Table.size(), 98);
  ASSERT_EQ(Anomalous_Table.lbound(), 1);
  Set_Element_Table();
  std::set<std::string> seen;
  for (int i = 1; i <= 98; ++i) {
    const std::string& s = Anomalous_Table(i).Symbol;
    EXPECT_EQ(s, fixed_text(keys[static_cast<size_t>(i - 1)], 2)) << "record " << i;
    EXPECT_TRUE(seen.insert(s).second);
    // Record Z is the element of atomic number Z.
    if (i <= 97) {
      EXPECT_EQ(s, l_case(Element_Table(i).Symbol)) << "record " << i;
    }
  }
}

TEST(ChemicalTablesAnomalous, TellingRows) {
  struct Row {
    int record;
    const char* symbol;
    float fp[5];
    float fpp[5];
  };
  const Row rows[] = {
      {1, "h ", {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
      {6, "c ", {0.035f, 0.026f, 0.017f, 0.002f, 0.0f}, {0.021f, 0.015f, 0.009f, 0.002f, 0.001f}},
      {8, "o ", {0.090f, 0.069f, 0.047f, 0.008f, 0.003f}, {0.073f, 0.052f, 0.032f, 0.006f, 0.004f}},
      {17, "cl", {0.335f, 0.375f, 0.348f, 0.132f, 0.084f}, {1.423f, 1.061f, 0.702f, 0.159f, 0.099f}},
      {23, "v ", {-3.841f, -0.896f, 0.035f, 0.267f, 0.194f}, {0.459f, 3.070f, 2.110f, 0.530f, 0.338f}},
      {26, "fe", {-1.339f, -2.095f, -1.179f, 0.301f, 0.244f}, {0.764f, 0.566f, 3.204f, 0.845f, 0.545f}},
      {29, "cu", {-0.795f, -1.129f, -2.019f, 0.263f, 0.265f}, {1.196f, 0.888f, 0.589f, 1.266f, 0.826f}},
      {53, "i ", {-5.852f, -2.147f, -0.579f, -0.726f, -1.144f}, {12.850f, 9.885f, 6.835f, 1.812f, 1.187f}},
      {92, "u ", {-10.930f, -7.126f, -5.359f, -10.673f, -6.735f}, {23.121f, 18.879f, 13.409f, 9.654f, 10.637f}},
      {97, "bk", {-14.827f, -10.539f, -6.498f, -7.990f, -7.485f}, {26.801f, 21.942f, 16.317f, 4.908f, 7.931f}},
      {98, "ze", {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
  };
  Set_Anomalous_Table();
  for (const Row& w : rows) {
    const Anomalous_Scatt_Type& r = Anomalous_Table(w.record);
    SCOPED_TRACE(w.symbol);
    EXPECT_EQ(r.Symbol, w.symbol);
    for (int k = 1; k <= 5; ++k) {
      EXPECT_EQ(r.fp(k), w.fp[k - 1]) << "column " << k;
      EXPECT_EQ(r.fpp(k), w.fpp[k - 1]) << "column " << k;
    }
  }
  // Only h, he and ze hold zeros everywhere; every value has three decimals.
  for (int i = 1; i <= 98; ++i) {
    const Anomalous_Scatt_Type& r = Anomalous_Table(i);
    bool all_zero = true;
    for (int k = 1; k <= 5; ++k) {
      all_zero = all_zero && r.fp(k) == 0.0f && r.fpp(k) == 0.0f;
      for (float v : {r.fp(k), r.fpp(k)}) {
        double milli = static_cast<double>(v) * 1000.0;
        EXPECT_NEAR(milli, std::round(milli), 1e-3) << r.Symbol << " column " << k;
      }
    }
    EXPECT_EQ(all_zero, i == 1 || i == 2 || i == 98) << r.Symbol;
  }
}

TEST(ChemicalTablesAnomalous, AnodeWavelengths) {
  const struct {
    const char* symbol;
    float ka1, ka2, kb;
  } rows[] = {
      {"CR", 2.28988f, 2.29428f, 2.0848f},  {"FE", 1.93631f, 1.94043f, 1.7565f},  {"CU", 1.54059f, 1.54431f, 1.3922f},
      {"MO", 0.70932f, 0.7136f, 0.63225f},  {"AG", 0.55942f, 0.5638f, 0.49708f},  {"CO", 1.78919f, 1.79321f, 1.62083f},
      {"NI", 1.65805f, 1.66199f, 1.50017f},
  };
  ASSERT_EQ(Xray_Wavelengths.size(), 7);
  ASSERT_EQ(Xray_Wavelengths.lbound(), 1);
  for (int i = 1; i <= 7; ++i) {
    const Xray_Wavelength_Type& w = Xray_Wavelengths(i);
    EXPECT_EQ(w.Symbol, rows[i - 1].symbol);
    EXPECT_EQ(w.Kalpha(1), rows[i - 1].ka1);
    EXPECT_EQ(w.Kalpha(2), rows[i - 1].ka2);
    EXPECT_EQ(w.Kbeta, rows[i - 1].kb);
    // K-alpha2 lies above K-alpha1 and K-beta below both.
    EXPECT_GT(w.Kalpha(2), w.Kalpha(1));
    EXPECT_LT(w.Kbeta, w.Kalpha(1));
  }
  // Independent values: Cu K-alpha1 1.540593 A, Mo K-alpha1 0.709317 A
  // (Hoelzer et al., Phys. Rev. A 56 (1997) 4554).
  EXPECT_NEAR(Xray_Wavelengths(3).Kalpha(1), 1.540593, 1e-5);
  EXPECT_NEAR(Xray_Wavelengths(4).Kalpha(1), 0.709317, 1e-5);
}

// Across a K absorption edge f'' jumps up; elsewhere it falls as the energy
// rises.  The columns run from Cr to Ag K-alpha, that is with rising energy.
// K-edge energies (keV) of Bearden & Burr, Rev. Mod. Phys. 39 (1967) 125, as
// in the X-ray Data Booklet, for the elements whose edge lies in
// 5.41..22.16 keV; no other element from Li to I has a K or L edge there
// (iodine's highest, L1, is at 5.19 keV; xenon's L1 at 5.45 keV would fall inside).
TEST(ChemicalTablesAnomalous, ImaginaryPartJumpsAtTheKEdges) {
  const std::map<int, double> k_edge = {
      {23, 5.465},  {24, 5.989},  {25, 6.539},  {26, 7.112},  {27, 7.709},  {28, 8.333},
      {29, 8.979},  {30, 9.659},  {31, 10.367}, {32, 11.103}, {33, 11.867}, {34, 12.658},
      {35, 13.474}, {36, 14.326}, {37, 15.200}, {38, 16.105}, {39, 17.038}, {40, 17.998},
      {41, 18.986}, {42, 20.000}, {43, 21.044}, {44, 22.117}};
  const double hc = 12.3984198;  // keV * angstrom
  double energy[6];
  for (int k = 1; k <= 5; ++k) energy[k] = hc / Xray_Wavelengths(k).Kalpha(1);
  Set_Anomalous_Table();
  int jumps = 0;
  for (int z = 3; z <= 53; ++z) {
    const Anomalous_Scatt_Type& r = Anomalous_Table(z);
    for (int k = 1; k <= 4; ++k) {
      auto e = k_edge.find(z);
      bool edge_between = e != k_edge.end() && e->second > energy[k] && e->second < energy[k + 1];
      if (edge_between) {
        EXPECT_GT(r.fpp(k + 1), 1.5f * r.fpp(k)) << r.Symbol << " columns " << k << ", " << k + 1;
        ++jumps;
      } else {
        EXPECT_LE(r.fpp(k + 1), r.fpp(k)) << r.Symbol << " columns " << k << ", " << k + 1;
      }
    }
    // f' dips at the edge: its most negative value is in one of the two
    // columns beside the edge.
    auto e = k_edge.find(z);
    if (e != k_edge.end()) {
      int below = 1;
      while (below < 4 && energy[below + 1] < e->second) ++below;
      float dip = std::min(r.fp(below), r.fp(below + 1));
      for (int k = 1; k <= 5; ++k) EXPECT_GE(r.fp(k), dip) << r.Symbol << " column " << k;
    }
  }
  EXPECT_EQ(jumps, 22);
}

TEST(ChemicalTablesAnomalous, Searches) {
  Set_Anomalous_Table();
  const struct {
    int z;
    int record;
  } by_z[] = {{1, 1}, {26, 26}, {97, 97}, {98, 0}, {99, 0}, {0, 0}, {-26, 0}, {1000, 0}};
  for (const auto& c : by_z) EXPECT_EQ(find_anomalous_by_z(c.z), c.record) << "Z = " << c.z;
  // Californium has no record: atomic number 98 must not reach the zero scatterer.
  EXPECT_EQ(Anomalous_Table(98).Symbol, "ze");

  const struct {
    const char* symbol;
    int record;
  } by_symbol[] = {{"Fe", 26}, {"FE", 26}, {"fe", 26}, {"H", 1},   {"h ", 1}, {"Cf", 0},
                   {"ZE", 98}, {"Bk", 97}, {"Fe3+", 26}, {"", 0}, {"x", 0}};
  for (const auto& c : by_symbol)
    EXPECT_EQ(find_anomalous_by_symbol(c.symbol), c.record) << "'" << c.symbol << "'";

  int i = find_anomalous_by_symbol("Fe");
  EXPECT_EQ(Anomalous_Table(i).fp(3), -1.179f);
  EXPECT_EQ(Anomalous_Table(i).fpp(3), 3.204f);
  EXPECT_EQ(Anomalous_Table(i).fp(4), 0.301f);
  EXPECT_EQ(Anomalous_Table(i).fpp(4), 0.845f);
}

TEST(ChemicalTablesAnomalous, LifeCycle) {
  Remove_Anomalous_Table();
  ASSERT_TRUE(Anomalous_Table.empty());
  Remove_Anomalous_Table();
  EXPECT_TRUE(Anomalous_Table.empty());
  EXPECT_EQ(find_anomalous_by_z(26), 0);
  EXPECT_EQ(find_anomalous_by_symbol("fe"), 0);
  EXPECT_EQ(Xray_Wavelengths.size(), 7);  // constant, whatever the table does

  Set_Anomalous_Table();
  ASSERT_EQ(Anomalous_Table.size(), 98);
  const Anomalous_Scatt_Type* before = Anomalous_Table.data();
  Anomalous_Table(26).fpp(3) = 0.0f;
  Anomalous_Table(26).Symbol = "xx";
  Set_Anomalous_Table();
  EXPECT_EQ(Anomalous_Table.data(), before);
  EXPECT_EQ(Anomalous_Table(26).Symbol, "fe");
  EXPECT_EQ(Anomalous_Table(26).fpp(3), 3.204f);

  Remove_Anomalous_Table();
  EXPECT_TRUE(Anomalous_Table.empty());
  Set_Anomalous_Table();
  EXPECT_EQ(Anomalous_Table.size(), 98);
  EXPECT_EQ(find_anomalous_by_z(26), 26);
}

}  // namespace korv_chemical_tables_anomalous_test

}  // namespace korv
