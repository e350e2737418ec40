// Tests of the compiled-in bond-valence tables: sizes, shape figures and
// telling rows as tabulated in the literature sources (bvparm of I. D. Brown,
// the softBV parameter set of S. Adams), the BVEL cation rows recomputed
// from their inputs, lookups and the set-up/release cycle.
#include "korv_bond_valence_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "korv_text.h"

namespace korv {
namespace korv_bond_valence_tables_test {

// Scans from row 1 and returns the first row whose label equals l character for character. Rows
// count from 1, so 0 is free to mean "not found". With a repeated label the lowest row wins, which
// the pair table tests rely on.
int find(const Array1<BV_Pair_Type>& t, const std::string& l) {
  for (int k = 1; k <= t.size(); ++k)
    if (t(k).Label == l) return k;
  return 0;
}
// The same scan for the soft pair table. An empty table gives 0 for any label, so the set-up calls
// must have run before a row number from here is used as an index.
int find(const Array1<BVEL_Pair_Type>& t, const std::string& l) {
  for (int k = 1; k <= t.size(); ++k)
    if (t(k).Label == l) return k;
  return 0;
}
// Ion labels are four characters with blanks as padding. BVEL cation labels are five, so callers
// cut them to four with substr before searching here.
int find(const Array1<Ion_Info_Type>& t, const std::string& l) {
  for (int k = 1; k <= t.size(); ++k)
    if (t(k).Label == l) return k;
  return 0;
}

// The tables are module state shared by all tests, so each fixture test starts from freshly set
// tables and leaves them released. The lifecycle test at the end is a plain TEST because it makes
// these calls itself.
class BondValenceTables : public ::testing::Test {
 protected:
  // The anion and reference lists have no set-up call of their own here. The tests read them
  // directly.
  void SetUp() override {
    Set_Ion_Table();
    Set_BVEL_Cation_Table();
    Set_BV_Pair_Table();
    Set_BVEL_Pair_Table();
  }
  // GoogleTest also runs this after a failed ASSERT in the test body, so an aborted test does not
  // leave its tables filled for the next one.
  void TearDown() override {
    Remove_Ion_Table();
    Remove_BVEL_Cation_Table();
    Remove_BV_Pair_Table();
    Remove_BVEL_Pair_Table();
  }
};

TEST_F(BondValenceTables, SizesAndFixedLists) {
  EXPECT_EQ(Ion_Table.size(), 183);
  EXPECT_EQ(BVEL_Cation_Table.size(), 132);
  EXPECT_EQ(BV_Pair_Table.size(), 247);
  EXPECT_EQ(BVEL_Pair_Table.size(), 168);
  // Counted from 0, unlike the tables above. Pairs without values carry reference number 0, and
  // that number must lead to the "Unknown" entry.
  EXPECT_EQ(BV_Reference_Table.lbound(), 0);
  EXPECT_EQ(BV_Reference_Table.ubound(), 35);
  for (int i = 0; i <= 35; ++i) EXPECT_EQ(BV_Reference_Table(i).size(), 80u) << i;
  EXPECT_EQ(BV_Reference_Table(0), fixed_text("Unknown", 80));

  // The order here is the column number used throughout for d0(k), B0(k), R0(k) and the rest: "O-2
  // " is 1, "F-1 " is 2, "N-3 " is 9, "SE-1" is 14. Changing the order would shift the meaning of
  // the columns in both pair tables.
  const char* anions[] = {"O-2 ", "F-1 ", "CL-1", "BR-1", "I-1 ", "S-2 ", "SE-2",
                          "TE-2", "N-3 ", "P-3 ", "AS-3", "H-1 ", "O-1 ", "SE-1"};
  const float radii[] = {1.40f, 1.19f, 1.67f, 1.95f, 2.16f, 1.84f, 1.98f, 2.21f, 1.71f, 2.12f, 2.22f, 2.08f, 1.35f, 1.80f};
  // An ASSERT, since the loop below indexes entries 1 to 14 and must not run on a shorter list.
  ASSERT_EQ(BV_Anion_Labels.size(), 14);
  for (int k = 1; k <= 14; ++k) {
    EXPECT_EQ(BV_Anion_Labels(k), anions[k - 1]);
    EXPECT_FLOAT_EQ(BV_Anion_Radii(k), radii[k - 1]);
    // The lookup must be the inverse of the list: the label in place k gives k back.
    EXPECT_EQ(BV_Anion_Index(anions[k - 1]), k);
  }
  // Addresses are compared, not contents: both names must denote one object, so that a change made
  // through one is seen through the other.
  EXPECT_EQ(&BV_Anion_List, &BV_Anion_Labels);
  EXPECT_EQ(&BV_Reference_List, &BV_Reference_Table);
  // Four characters, case and blanks counting.
  for (const char* bad : {"O-2", "o-2 ", " O-2", "O-2  ", "CL-1 ", "Cl-1"}) EXPECT_EQ(BV_Anion_Index(bad), 0) << bad;
}

// Shape of the bond-valence pair table: 1,312 pairs with values and the
// per-anion counts of the accumulated bvparm table.
TEST_F(BondValenceTables, PairTableShape) {
  // These counts add up to the 1312 checked below, so a pair that slips into a neighbouring column
  // is caught here even though the total stays right.
  const int column_counts[14] = {182, 169, 143, 125, 99, 128, 78, 70, 109, 68, 68, 68, 1, 4};
  int total = 0;
  std::map<int, int> per_ref;
  // Keyed by the exact float. A B0 differing in its last bit from the literal expected below would
  // get a key of its own and make the count of the proper value too small.
  std::map<float, int> per_b0;
  for (int k = 1; k <= 14; ++k) {
    int n = 0;
    for (int r = 1; r <= 247; ++r) {
      const BV_Pair_Type& p = BV_Pair_Table(r);
      // A zero d0 marks an absent pair. The exact comparison works because values present start at
      // 0.569.
      if (p.d0(k) != 0.0f) {
        ++n;
        ++per_ref[p.Ref_Num(k)];
        ++per_b0[p.B0(k)];
        EXPECT_GE(p.d0(k), 0.569f);
        EXPECT_LE(p.d0(k), 3.18f);
        EXPECT_GE(p.Ref_Num(k), 1);
        // The reference table goes on to 35, but that number occurs only in the soft pair table,
        // for example for H+1 with F-1.
        EXPECT_LE(p.Ref_Num(k), 34);
      } else {
        EXPECT_EQ(p.Ref_Num(k), 0) << p.Label << " " << k;
        // An absent pair still holds the common B0 of 0.37 instead of zero, so B0 cannot tell
        // whether a pair exists. Code that needs to know must test d0.
        EXPECT_FLOAT_EQ(p.B0(k), 0.37f) << p.Label << " " << k;
      }
    }
    EXPECT_EQ(n, column_counts[k - 1]) << BV_Anion_Labels(k);
    total += n;
  }
  EXPECT_EQ(total, 1312);
  for (int r = 1; r <= 247; ++r) {
    int n = 0;
    // The comparison binds tighter than +=, so each pair present adds 1 and each absent one adds
    // 0.
    for (int k = 1; k <= 14; ++k) n += BV_Pair_Table(r).d0(k) != 0.0f;
    EXPECT_GE(n, 1) << r;
    // The upper bound is reached by ZR+4, which has values in columns 1 to 12 and none for O-1 or
    // SE-1.
    EXPECT_LE(n, 12) << r;
  }
  // Reference use; 2 and 32 differ by the one unidentified pair (see data/SOURCES.md).
  const std::map<int, int> refs = {{1, 131}, {4, 2},  {5, 267}, {7, 1},  {9, 1},  {10, 19}, {11, 2},
                                   {12, 7},  {13, 1}, {15, 6},  {16, 68}, {17, 1}, {18, 1},  {19, 3},
                                   {20, 1},  {23, 1}, {26, 1},  {27, 2},  {34, 1}};
  // Indexing the map creates a zero for a reference that was never met, so a missing one shows up
  // as a wrong count.
  for (const auto& [ref, n] : refs) EXPECT_EQ(per_ref[ref], n) << "reference " << ref;
  // The counts listed above add up to 516, and 516 + 796 = 1312. With the total fixed, no pair can
  // cite a reference outside the list, 2 and 32.
  EXPECT_EQ(per_ref[2] + per_ref[32], 795 + 1);
  // These counts also add up to 1312, which leaves no room for any other B0 value among the pairs
  // present.
  const std::map<float, int> b0s = {{0.37f, 1181}, {0.35f, 66}, {0.40f, 56}, {0.34f, 2}, {0.42f, 1},
                                    {0.38f, 1},    {0.30f, 1},  {0.49f, 1},  {0.519f, 1}, {0.94f, 1}, {0.558f, 1}};
  for (const auto& [b0, n] : b0s) EXPECT_EQ(per_b0[b0], n) << "B0 " << b0;
}

// Complete records as tabulated (Brown & Altermatt 1985; Brese & O'Keeffe 1991).
TEST_F(BondValenceTables, PairTableRecords) {
  struct Pair {
    const char* anion;
    float d0, b0;
    int ref;
  };
  // A non-empty list of pairs must be complete, because the check below expects the anions it does
  // not name to be absent from the record. An empty list checks the position only.
  struct Record {
    int index;
    const char* label;
    std::vector<Pair> pairs;
  };
  const std::vector<Record> records = {
      {1, "AC+3", {{"O-2 ", 2.24f, 0.37f, 2}, {"F-1 ", 2.13f, 0.37f, 2}, {"CL-1", 2.63f, 0.37f, 2}, {"BR-1", 2.75f, 0.40f, 16}}},
      {2, "AG+1", {{"O-2 ", 1.842f, 0.37f, 1}, {"F-1 ", 1.80f, 0.37f, 2}, {"CL-1", 2.09f, 0.37f, 2}, {"S-2 ", 2.119f, 0.37f, 1}}},
      {3, "AG+2", {{"F-1 ", 1.79f, 0.37f, 5}}},
      {18, "B+3 ", {}},
      {72, "FE+3", {{"O-2 ", 1.759f, 0.37f, 1}, {"F-1 ", 1.679f, 0.37f, 1}, {"CL-1", 2.09f, 0.37f, 2},
                    {"S-2 ", 2.149f, 0.37f, 1}, {"N-3 ", 1.815f, 0.37f, 10}}},
      {84, "H+1 ", {{"O-2 ", 0.569f, 0.94f, 5}, {"F-1 ", 0.70779f, 0.558f, 34}}},
      {129, "NH+1", {{"O-2 ", 2.226f, 0.37f, 19}, {"F-1 ", 2.129f, 0.37f, 19}, {"CL-1", 2.619f, 0.37f, 19}}},
      {224, "U+2 ", {{"O-1 ", 2.08f, 0.37f, 5}}},
      {247, "ZR+4", {{"O-2 ", 1.928f, 0.37f, 1}, {"F-1 ", 1.846f, 0.37f, 1}, {"CL-1", 2.33f, 0.37f, 2},
                     {"BR-1", 2.48f, 0.37f, 2}, {"I-1 ", 2.69f, 0.37f, 2}, {"S-2 ", 2.41f, 0.37f, 2},
                     {"SE-2", 2.53f, 0.37f, 2}, {"TE-2", 2.67f, 0.37f, 2}, {"N-3 ", 2.11f, 0.37f, 2},
                     {"P-3 ", 2.52f, 0.37f, 2}, {"AS-3", 2.57f, 0.37f, 2}, {"H-1 ", 1.79f, 0.37f, 2}}},
  };
  for (const Record& rec : records) {
    // Stops the test on a wrong position, since the comparisons that follow would otherwise read
    // another cation's record and report many misleading differences.
    ASSERT_EQ(find(BV_Pair_Table, rec.label), rec.index) << rec.label;
    // "B+3 " is listed for its row number alone. Without this skip, its columns would all be
    // expected to be empty.
    if (rec.pairs.empty()) continue;
    const BV_Pair_Type& p = BV_Pair_Table(rec.index);
    std::set<int> named;
    for (const Pair& q : rec.pairs) {
      const int k = BV_Anion_Index(q.anion);
      // Remembers the columns compared, so that the loop below can demand zeros in the remaining
      // ones.
      named.insert(k);
      EXPECT_FLOAT_EQ(p.d0(k), q.d0) << rec.label << " " << q.anion;
      EXPECT_FLOAT_EQ(p.B0(k), q.b0) << rec.label << " " << q.anion;
      EXPECT_EQ(p.Ref_Num(k), q.ref) << rec.label << " " << q.anion;
    }
    for (int k = 1; k <= 14; ++k)
      if (!named.count(k)) {
        EXPECT_EQ(p.d0(k), 0.0f) << rec.label << " " << k;
        EXPECT_EQ(p.Ref_Num(k), 0) << rec.label << " " << k;
      }
  }
  // Exact keys only; no other valence, case or padding.
  for (const char* miss : {"Fe+3", "FE3+", " FE+3", "B+3", "B+3  ", " B+3", "ZR+3"})
    EXPECT_EQ(find(BV_Pair_Table, miss), 0) << miss;
  // FE+9 is its own record.
  EXPECT_EQ(find(BV_Pair_Table, "FE+9"), 75);
  // Column 1 is O-2. This is the single pair with B0 0.38 in the counts of the shape test.
  EXPECT_FLOAT_EQ(BV_Pair_Table(75).d0(1), 1.74f);
  EXPECT_FLOAT_EQ(BV_Pair_Table(75).B0(1), 0.38f);
  // The only values of the O-1 and SE-1 columns.
  std::set<std::string> o1, se1;
  for (int r = 1; r <= 247; ++r) {
    if (BV_Pair_Table(r).d0(13) != 0.0f) o1.insert(BV_Pair_Table(r).Label);
    if (BV_Pair_Table(r).d0(14) != 0.0f) se1.insert(BV_Pair_Table(r).Label);
  }
  EXPECT_EQ(o1, (std::set<std::string>{"U+2 "}));
  // Four labels here and one for O-1 agree with the last two column counts of the shape test, 4
  // and 1.
  EXPECT_EQ(se1, (std::set<std::string>{"GA+1", "MN+9", "PR+3", "RH+9"}));
  // Record 43 repeats CF+3 of record 38 and is never the first match.
  EXPECT_EQ(BV_Pair_Table(43).Label, "CF+3");
  EXPECT_EQ(find(BV_Pair_Table, "CF+3"), 38);
}

TEST_F(BondValenceTables, ReferenceLines) {
  // The entry is stored at 80 characters, but the line ends right after the text: the padding must
  // not reach the output.
  EXPECT_EQ(BV_Reference_Line(0), "   => Reference: Unknown");
  EXPECT_EQ(BV_Reference_Line(1), "   => Reference: Brown and Altermatt, (1985), Acta Cryst. B41, 244-247 (empirical)");
  EXPECT_EQ(BV_Reference_Line(2),
            "   => Reference: Brese and O'Keeffe, (1991), Acta Cryst. B47, 192-197 (extrapolated)");
  // Reference 33 is the one cited by the whole BVEL cation table, so its text is tied to its
  // number here.
  EXPECT_NE(BV_Reference_Table(33).find("Phys. Status Solidi A 208"), std::string::npos);
  // The values -1 and 36 lie just outside the bounds 0 to 35. Both must fall back to the "Unknown"
  // line instead of reading past the table.
  EXPECT_EQ(BV_Reference_Line(-1), BV_Reference_Line(0));
  EXPECT_EQ(BV_Reference_Line(36), BV_Reference_Line(0));
  // The prefix "   => Reference: " has 17 characters and an entry at most 80, which gives 97.
  for (int i = 0; i <= 35; ++i) EXPECT_LE(BV_Reference_Line(i).size(), 97u);
}

TEST_F(BondValenceTables, IonTable) {
  struct Row {
    int index;
    const char* label;
    int z, charge, valence;
    float weight;
    int n, group, block;
    float radius, softness;
  };
  // Charge and valence are separate columns and neither follows from the other: O+6 has charge 6
  // with valence -2, TB+4 has 4 with 3, TA+4 has 4 with 5. The last two rows are pseudo-ions with
  // Z = -1.
  const Row rows[] = {
      {1, "H+1 ", 1, 1, 1, 1.0079f, 1, 1, 0, 0.37f, 0.0f},       {2, "HX+1", 1, 1, 1, 1.008f, 1, 1, 0, 0.37f, 0.0f},
      {3, "D+1 ", 1, 1, 1, 2.0141f, 1, 1, 0, 0.37f, 0.0f},       {4, "LI+1", 3, 1, 1, 6.941f, 2, 1, 1, 1.31f, 0.02847f},
      {6, "B+3 ", 5, 3, 3, 10.811f, 2, 3, 1, 0.71f, 0.00903f},   {12, "O-2 ", 8, -2, -2, 15.9994f, 2, 6, 1, 1.33f, 0.14752f},
      {13, "OX-2", 8, -2, -2, 15.9994f, 2, 6, 1, 1.33f, 0.14752f}, {14, "O+6 ", 8, 6, -2, 15.9994f, 2, 6, 1, 0.74f, 0.00333f},
      {29, "AR-0", 18, 0, 0, 39.948f, 3, 8, 1, 0.0f, 0.99999f},  {51, "FE+3", 26, 3, 3, 55.845f, 4, 8, 2, 1.26f, 0.08271f},
      {125, "LA+3", 57, 3, 3, 138.906f, 6, 0, 3, 1.81f, 0.065f}, {135, "TB+4", 65, 4, 3, 158.9254f, 6, 0, 3, 1.61f, 0.99999f},
      {142, "LU+3", 71, 3, 3, 174.967f, 6, 3, 2, 1.61f, 0.0822f}, {145, "TA+4", 73, 4, 5, 180.948f, 6, 5, 2, 1.31f, 0.17543f},
      {181, "U+6 ", 92, 6, 6, 238.03f, 7, 0, 3, 1.61f, 0.03f},
      {182, "NH+1", -1, 1, 1, 18.04f, 4, 1, 0, 2.1f, 0.06993f},  {183, "DU-1", -1, -1, -1, 1.0079f, 1, 1, 0, 0.0f, 0.0f},
  };
  for (const Row& r : rows) {
    const Ion_Info_Type& t = Ion_Table(r.index);
    EXPECT_EQ(t.Label, r.label);
    EXPECT_EQ(t.Z, r.z) << r.label;
    EXPECT_EQ(t.Charge, r.charge) << r.label;
    EXPECT_EQ(t.Valence, r.valence) << r.label;
    EXPECT_FLOAT_EQ(t.Atomic_Weight, r.weight) << r.label;
    EXPECT_EQ(t.Principal_N, r.n) << r.label;
    EXPECT_EQ(t.Group, r.group) << r.label;
    EXPECT_EQ(t.Block, r.block) << r.label;
    EXPECT_FLOAT_EQ(t.Radius, r.radius) << r.label;
    EXPECT_FLOAT_EQ(t.Softness, r.softness) << r.label;
  }
  // Column rules over the whole table: unique labels, charge from the label,
  // Z non-decreasing up to the pseudo-ions, the period as principal number.
  std::set<std::string> labels;
  int zlast = 0;
  for (int i = 1; i <= 183; ++i) {
    const Ion_Info_Type& t = Ion_Table(i);
    // insert reports false in second when the label is already in the set, so a duplicate fails at
    // its second occurrence.
    EXPECT_TRUE(labels.insert(t.Label).second) << t.Label;
    ASSERT_EQ(t.Label.size(), 4u);
    const size_t s = t.Label.find_first_of("+-");
    ASSERT_NE(s, std::string::npos) << t.Label;
    const int digit = t.Label[s + 1] - '0';
    // The digit is the single character after the sign. "O-2 " has its sign at position 1 and
    // gives -2; "AR-0" gives 0, the minus sign making no difference.
    EXPECT_EQ(t.Charge, t.Label[s] == '-' ? -digit : digit) << t.Label;
    // Rows 182 and 183 have Z = -1, which would break both the rising order and the period rule.
    if (i <= 181) {
      EXPECT_GE(t.Z, zlast) << t.Label;
      zlast = t.Z;
      // The periods end at Z = 2, 10, 18, 36, 54 and 86. Iron with Z = 26 falls in period 4,
      // lanthanum with 57 in 6 and uranium with 92 in 7.
      const int period = t.Z <= 2 ? 1 : t.Z <= 10 ? 2 : t.Z <= 18 ? 3 : t.Z <= 36 ? 4 : t.Z <= 54 ? 5 : t.Z <= 86 ? 6 : 7;
      EXPECT_EQ(t.Principal_N, period) << t.Label;
    }
  }
  // One standard atomic weight per element (its last digit aside, 118.70
  // and 118.71 for tin); deuterium carries its own.
  std::map<int, float> weight;
  for (int i = 1; i <= 181; ++i) {
    const Ion_Info_Type& t = Ion_Table(i);
    // Deuterium shares Z = 1 with hydrogen but weighs 2.0141 against 1.0079, so it would fail the
    // comparison.
    if (t.Label == "D+1 ") continue;
    // emplace keeps the weight of the first ion met for each Z. Later ions of that element are
    // measured against it, not against each other.
    const auto [it, first] = weight.emplace(t.Z, t.Atomic_Weight);
    if (!first) {
      // The tolerance is slightly above 0.01, so the two tin weights still pass when their
      // difference is rounded in single precision.
      EXPECT_NEAR(t.Atomic_Weight, it->second, 0.0101f) << t.Label;
    }
  }
  // 82 elements (H to U without He, Ne, Pm, Po-Ac, Pa).
  std::set<int> z;
  for (int i = 1; i <= 181; ++i) z.insert(Ion_Table(i).Z);
  EXPECT_EQ(z.size(), 82u);
}

// BVEL cation rows as tabulated, and every derived row recomputed from the
// soft pair table's O-2 pair and the ion table (Adams & Rao, Phys. Status
// Solidi A 208 (2011) 1746; softness of O2- 0.14752).
TEST_F(BondValenceTables, BvelCationTable) {
  struct Row {
    int index;
    const char* label;
    float nc, r0, rc, d0, rmin, alpha;
  };
  const Row rows[] = {
      {1, "H+1  ", 1.923f, 0.87045f, 4.0f, 1.8858f, 1.12768f, 2.188184f},
      {2, "LI+1 ", 5.021f, 1.17096f, 5.5f, 0.98816f, 1.94001f, 1.937984f},
      {6, "C+2  ", 1.0f, 1.41368f, 5.0f, 2.40553f, 1.03098f, 2.409639f},
      {9, "NH4+1", 3.467f, 2.0338f, 6.0f, 0.40537f, 2.45364f, 2.262443f},
      {10, "NA+1 ", 6.52f, 1.56225f, 6.0f, 0.57523f, 2.37433f, 2.074689f},
      {40, "FE+3 ", 5.733f, 1.7084f, 5.0f, 1.66681f, 1.86647f, 2.380952f},
      {70, "RE+3 ", 6.0f, 2.2071f, 6.0f, 0.81067f, 2.33218f, 2.493766f},
      {111, "CS+1 ", 11.79f, 2.25899f, 6.5f, 0.23307f, 3.13121f, 2.386635f},
      {132, "W+6  ", 5.688f, 1.90641f, 5.0f, 1.84267f, 1.77713f, 2.493766f},
  };
  for (const Row& r : rows) {
    const BVEL_Cation_Type& c = BVEL_Cation_Table(r.index);
    EXPECT_EQ(c.Label, r.label);
    EXPECT_FLOAT_EQ(c.Av_Coord, r.nc) << r.label;
    EXPECT_FLOAT_EQ(c.R0, r.r0) << r.label;
    EXPECT_FLOAT_EQ(c.R_Cutoff, r.rc) << r.label;
    EXPECT_FLOAT_EQ(c.D0, r.d0) << r.label;
    EXPECT_FLOAT_EQ(c.Rmin, r.rmin) << r.label;
    EXPECT_FLOAT_EQ(c.Alpha, r.alpha) << r.label;
    EXPECT_EQ(c.Ref_Num, 33);
  }
  // The same figure as the Softness of "O-2 " in the ion table, held in double because the
  // reference calculation below runs in double.
  const double s_oxygen = 0.14752;
  int derived = 0;
  for (int i = 1; i <= 132; ++i) {
    const BVEL_Cation_Type& c = BVEL_Cation_Table(i);
    EXPECT_EQ(c.Ref_Num, 33);
    EXPECT_GE(c.Av_Coord, 1.0f);
    EXPECT_LE(c.Av_Coord, 11.79f);
    // NH4+1 fills all five characters and has no ion record under its first four. RE+3 has no O-2
    // pair in the soft table, so there is nothing to recompute it from.
    if (c.Label == "NH4+1" || c.Label == "RE+3 ") continue;
    ASSERT_EQ(c.Label[4], ' ') << c.Label;
    const std::string key = c.Label.substr(0, 4);
    const int ion = find(Ion_Table, key), pair = find(BVEL_Pair_Table, key);
    // Both row numbers must be found before they are used, since 0 is not a row of either table.
    ASSERT_GT(ion, 0) << key;
    ASSERT_GT(pair, 0) << key;
    const Ion_Info_Type& t = Ion_Table(ion);
    const BVEL_Pair_Type& p = BVEL_Pair_Table(pair);
    // These three columns repeat constants of the O-2 pair and must agree exactly. The tolerances
    // further down are for the calculated columns only.
    EXPECT_EQ(c.Av_Coord, p.Nc(1)) << key;
    EXPECT_EQ(c.R0, p.R0(1)) << key;
    EXPECT_EQ(c.R_Cutoff, p.R_cutoff(1)) << key;
    const double b = p.b(1), v = t.Charge, n = t.Principal_N;
    // For H+1 the softness is 0, so the factor is 0.9185 + 0.2285 * 0.14752 = 0.95221. Times R0
    // 0.87045 this is 0.82885, and subtracting 0.457 * ln(1 / 1.923) = -0.29883 gives 1.12768, the
    // tabulated Rmin.
    const double rmin = (0.9185 + 0.2285 * std::abs(t.Softness - s_oxygen)) * p.R0(1) - b * std::log(v / p.Nc(1));
    // Blocks 0 and 1 take the first form, blocks 2 and 3 the second. H+1, block 0, gives 14.4 *
    // 0.457^2 / (1.12768 * sqrt(2)) = 1.8858. FE+3, block 2, with b = 0.42 and n = 4, gives 14.4 *
    // sqrt(6) * 0.42^2 / (1.86647 * 2) = 1.66681.
    const double d0 = t.Block <= 1 ? 14.4 * v * b * b / (rmin * std::sqrt(2.0 * n))
                                   : 14.4 * std::sqrt(2.0 * v) * b * b / (rmin * std::sqrt(n));
    // The absolute part covers the rounding of the table to five decimals, the relative part the
    // single precision of the stored values.
    EXPECT_NEAR(c.Rmin, rmin, 1.0e-5 + 1e-6 * rmin) << key;
    EXPECT_NEAR(c.D0, d0, 1.0e-5 + 1e-6 * d0) << key;
    EXPECT_NEAR(c.Alpha, 1.0 / b, 1.0e-6 * (1.0 / b)) << key;
    ++derived;
  }
  // 132 rows less the two skipped ones. The count guards against a loop that passes because it
  // compared too little.
  EXPECT_EQ(derived, 130);
  // Every label but NH4+1 has an ion record of its first four characters.
  for (int i = 1; i <= 132; ++i)
    if (BVEL_Cation_Table(i).Label != "NH4+1") {
      // This also covers RE+3, which the recalculation above passes over.
      EXPECT_GT(find(Ion_Table, BVEL_Cation_Table(i).Label.substr(0, 4)), 0);
    }
}

// Soft bond-valence pair table (softBV parameters of S. Adams).
TEST_F(BondValenceTables, SoftPairTable) {
  std::vector<std::string> labels;
  for (int i = 1; i <= 168; ++i) labels.push_back(BVEL_Pair_Table(i).Label);
  // Plain character order, in which "+" comes before the letters, so "B+3 " precedes "BA+2".
  // is_sorted accepts equal neighbours, hence the separate uniqueness check that follows.
  EXPECT_TRUE(std::is_sorted(labels.begin(), labels.end()));
  EXPECT_EQ(std::set<std::string>(labels.begin(), labels.end()).size(), 168u);
  EXPECT_EQ(labels.front(), "AG+1");
  EXPECT_EQ(labels.back(), "ZR+4");
  EXPECT_EQ(find(BVEL_Pair_Table, "B+3 "), 9);
  for (const char* miss : {"Ag+1", "B+3", "B+3  "}) EXPECT_EQ(find(BVEL_Pair_Table, miss), 0) << miss;

  struct Pair {
    const char* label;
    const char* anion;
    float r0, b, nc, rc;
    int ref;
  };
  // For each cation named here the list has to hold all its pairs, because the columns left out
  // are expected to be zero below. A coordination number of 0 is allowed in a pair that is
  // present, as for AG+1 with SE-2.
  const Pair pairs[] = {
      {"AG+1", "O-2 ", 1.78239f, 0.394f, 4.438f, 5.0f, 33}, {"AG+1", "F-1 ", 1.58298f, 0.498f, 9.0f, 5.0f, 34},
      {"AG+1", "CL-1", 1.98819f, 0.429f, 5.667f, 5.0f, 34},     {"AG+1", "BR-1", 2.03699f, 0.470f, 5.0f, 5.5f, 34},
      {"AG+1", "I-1 ", 2.08036f, 0.530f, 4.692f, 6.0f, 34},     {"AG+1", "S-2 ", 2.11006f, 0.365f, 3.308f, 5.0f, 34},
      {"AG+1", "SE-2", 2.17409f, 0.385f, 0, 5.0f, 34},      {"AG+1", "TE-2", 2.34487f, 0.420f, 0, 5.0f, 34},
      {"H+1 ", "O-2 ", 0.87045f, 0.457f, 1.923f, 4.0f, 33}, {"H+1 ", "F-1 ", 0.70779f, 0.558f, 2.0f, 4.5f, 35},
      {"H+1 ", "CL-1", 1.01040f, 0.685f, 6.333f, 5.5f, 34},     {"H+1 ", "BR-1", 1.20000f, 0.725f, 0, 6.0f, 34},
      {"H+1 ", "I-1 ", 1.29000f, 0.786f, 0, 6.5f, 34},      {"H+1 ", "S-2 ", 1.19164f, 0.591f, 1.0f, 5.5f, 35},
      {"H+1 ", "SE-2", 1.29750f, 0.625f, 0, 6.0f, 34},      {"H+1 ", "TE-2", 1.40390f, 0.678f, 0, 6.5f, 34},
      {"H+1 ", "N-3 ", 0.91281f, 0.540f, 0, 5.0f, 34},      {"LI+1", "O-2 ", 1.17096f, 0.516f, 5.021f, 5.5f, 33},
      {"LI+1", "F-1 ", 1.08674f, 0.508f, 5.538f, 5.5f, 34},     {"LI+1", "CL-1", 1.39892f, 0.634f, 5.867f, 6.5f, 34},
      {"LI+1", "BR-1", 1.51288f, 0.675f, 5.846f, 7.0f, 34},     {"LI+1", "I-1 ", 1.64829f, 0.735f, 5.818f, 7.0f, 34},
      {"LI+1", "S-2 ", 1.46652f, 0.653f, 4.385f, 6.0f, 34},     {"LI+1", "SE-2", 1.62021f, 0.684f, 4.400f, 7.0f, 34},
      {"LI+1", "TE-2", 1.71028f, 0.729f, 4.670f, 7.0f, 34},     {"LI+1", "N-3 ", 1.15430f, 0.637f, 0, 6.0f, 34},
      {"XE+2", "F-1 ", 1.77407f, 0.569f, 2.0f, 6.5f, 34},     {"ZR+4", "O-2 ", 1.84505f, 0.490f, 6.765f, 5.5f, 33},
      {"ZR+4", "F-1 ", 1.83174f, 0.388f, 7.146f, 5.5f, 34},     {"ZR+4", "CL-1", 2.18437f, 0.608f, 6.0f, 6.5f, 34},
      {"ZR+4", "BR-1", 2.32815f, 0.648f, 6.0f, 7.0f, 34},     {"ZR+4", "S-2 ", 2.26265f, 0.626f, 6.333f, 7.0f, 34},
  };
  // Collects the columns listed for each cation, for the check of the empty ones after this loop.
  std::map<std::string, std::set<int>> present;
  for (const Pair& q : pairs) {
    const int r = find(BVEL_Pair_Table, q.label), k = BV_Anion_Index(q.anion);
    ASSERT_GT(r, 0) << q.label;
    present[q.label].insert(k);
    const BVEL_Pair_Type& p = BVEL_Pair_Table(r);
    EXPECT_FLOAT_EQ(p.R0(k), q.r0) << q.label << q.anion;
    EXPECT_FLOAT_EQ(p.b(k), q.b) << q.label << q.anion;
    EXPECT_FLOAT_EQ(p.Nc(k), q.nc) << q.label << q.anion;
    EXPECT_FLOAT_EQ(p.R_cutoff(k), q.rc) << q.label << q.anion;
    EXPECT_EQ(p.Ref(k), q.ref) << q.label << q.anion;
  }
  EXPECT_EQ(find(BVEL_Pair_Table, "AG+1"), 1);
  EXPECT_EQ(find(BVEL_Pair_Table, "H+1 "), 50);
  EXPECT_EQ(find(BVEL_Pair_Table, "LI+1"), 65);
  EXPECT_EQ(find(BVEL_Pair_Table, "XE+2"), 159);
  EXPECT_EQ(find(BVEL_Pair_Table, "ZR+4"), 168);
  for (const auto& [label, ks] : present) {
    const BVEL_Pair_Type& p = BVEL_Pair_Table(find(BVEL_Pair_Table, label));
    for (int k = 1; k <= 14; ++k)
      if (!ks.count(k)) {
        EXPECT_EQ(p.R0(k), 0.0f) << label << k;
        // Unlike B0 in the other pair table, b has no default here: an absent pair is zero in all
        // five fields.
        EXPECT_EQ(p.b(k), 0.0f) << label << k;
        EXPECT_EQ(p.Nc(k), 0.0f) << label << k;
        EXPECT_EQ(p.R_cutoff(k), 0.0f) << label << k;
        EXPECT_EQ(p.Ref(k), 0) << label << k;
      }
  }

  // Shape.  Columns O-2, S-2, SE-2, TE-2 are complete; F-1, CL-1, BR-1, I-1
  // and N-3 lack the pairs listed in data/SOURCES.md, so they are bounded.
  const int full[14] = {148, 103, 92, 54, 47, 88, 55, 41, 21, 0, 0, 0, 0, 0};
  // Selects the comparison for each column: true demands the exact count of full, false only that
  // it is not exceeded. Once a column is filled up, its flag can be turned to true.
  const bool complete[14] = {true, false, false, false, false, true, true, true, false, true, true, true, true, true};
  // The cutoffs are multiples of 0.5, which a float holds exactly, so looking them up in a set of
  // floats is reliable.
  const std::set<float> cutoffs = {4.0f, 4.5f, 5.0f, 5.5f, 6.0f, 6.5f, 7.0f, 7.5f, 8.0f};
  for (int k = 1; k <= 14; ++k) {
    int n = 0;
    for (int r = 1; r <= 168; ++r) {
      const BVEL_Pair_Type& p = BVEL_Pair_Table(r);
      const bool here = p.R0(k) != 0.0f;
      if (!here) {
        EXPECT_TRUE(p.b(k) == 0.0f && p.Nc(k) == 0.0f && p.R_cutoff(k) == 0.0f && p.Ref(k) == 0) << p.Label << k;
        continue;
      }
      ++n;
      EXPECT_GE(p.R0(k), 0.66653f);
      EXPECT_LE(p.R0(k), 2.82304f);
      EXPECT_GT(p.b(k), 0.0f);
      EXPECT_LE(p.b(k), 0.786f);
      // Zero means that no coordination number is given, so code dividing by Nc has to test for it
      // even when the pair exists.
      EXPECT_TRUE(p.Nc(k) == 0.0f || (p.Nc(k) >= 1.0f && p.Nc(k) <= 12.75f)) << p.Label << k;
      EXPECT_TRUE(cutoffs.count(p.R_cutoff(k))) << p.Label << k;
      EXPECT_TRUE(p.Ref(k) >= 33 && p.Ref(k) <= 35) << p.Label << k;
    }
    if (complete[k - 1])
      EXPECT_EQ(n, full[k - 1]) << BV_Anion_Labels(k);
    else
      EXPECT_LE(n, full[k - 1]) << BV_Anion_Labels(k);
  }
  std::set<std::string> no_oxide, nine;
  for (int r = 1; r <= 168; ++r) {
    const BVEL_Pair_Type& p = BVEL_Pair_Table(r);
    if (p.R0(1) == 0.0f) no_oxide.insert(p.Label);
    int n = 0;
    for (int k = 1; k <= 14; ++k) n += p.R0(k) != 0.0f;
    EXPECT_GE(n, 1) << p.Label;
    if (n == 9) nine.insert(p.Label);
  }
  // Twenty labels, which agrees with the O-2 count above: 168 rows less 148 pairs.
  EXPECT_EQ(no_oxide, (std::set<std::string>{"GA+1", "GE+2", "IN+1", "IR+3", "MO+2", "NB+2", "OS+5",
                                               "PT+5", "RE+3", "TA+2", "TA+3", "TC+4", "TI+2", "W+2 ",
                                               "W+3 ", "XE+2", "XE+4", "XE+6", "ZR+2", "ZR+3"}));
  // Nine is the most a cation can have, since columns 10 to 14 are empty throughout this table.
  EXPECT_EQ(nine, (std::set<std::string>{"AL+3", "B+3 ", "CA+2", "H+1 ", "LI+1", "MG+2", "NA+1", "SR+2"}));

  // The extreme softness and coordination of the set, and the pairs holding them.
  float b_min = 1.0f, nc_max = 0.0f;
  std::string b_min_at, nc_max_at;
  for (int r = 1; r <= 168; ++r)
    for (int k = 1; k <= 14; ++k) {
      const BVEL_Pair_Type& p = BVEL_Pair_Table(r);
      if (p.R0(k) == 0.0f) continue;
      // The comma joins both assignments under the one condition, so the label always belongs to
      // the value. The strict comparison keeps the first pair found when two are equal.
      if (p.b(k) < b_min) b_min = p.b(k), b_min_at = p.Label + BV_Anion_Labels(k);
      if (p.Nc(k) > nc_max) nc_max = p.Nc(k), nc_max_at = p.Label + BV_Anion_Labels(k);
    }
  EXPECT_FLOAT_EQ(b_min, 0.315f);
  // Cation and anion labels are joined without a separator; the blank in the middle is the padding
  // of "B+3 ".
  EXPECT_EQ(b_min_at, "B+3 N-3 ");
  EXPECT_FLOAT_EQ(nc_max, 12.75f);
  EXPECT_EQ(nc_max_at, "CE+3F-1 ");
}

// The pair table rebuilt from its primary source, the accumulated bvparm
// table of 2006 (data/sources/bvparm2006.cif): per cation (symbol, "+",
// |valence|; 9 = unspecified) and anion the first line of the file among the
// references a ... af, the reference number being the position of its letter
// in the file's reference loop.  The one softBV value (H+1/F-1, reference 34)
// does not come from this file.
TEST_F(BondValenceTables, PairTableFromBvparm) {
  // The source directory (the parent of the test data folder): __FILE__ is
  // relative to the build tree when the compiler runs under ccache.
  const std::string test_data = KORV_TEST_DATA_DIR;
  // Cuts the path after its last slash, which leaves the parent directory. The macro must
  // therefore not end in a slash. Without any slash, npos + 1 wraps to 0 and the path becomes
  // relative to the working directory.
  std::ifstream in(test_data.substr(0, test_data.find_last_of('/') + 1) + "data/sources/bvparm2006.cif");
  ASSERT_TRUE(in.good()) << "data/sources/bvparm2006.cif";
  std::map<std::string, int> ref_number;  // letter -> position in the reference loop
  std::map<int, std::string> ref_text;
  struct Value {
    float d0, b0;
    int ref;
  };
  std::map<std::pair<std::string, std::string>, Value> first;
  std::set<std::string> cations;
  std::string line;
  // The section of the file being read: 0 before the first loop_ line, 1 in the list of
  // references, 2 in the list of parameters. Lines of any other section are ignored.
  int loops = 0;
  const std::set<std::string> later = {"ag", "ah", "ai"};  // additions of 2006-05-02
  while (std::getline(in, line)) {
    // getline leaves the carriage return of a file with CRLF line ends, and it would otherwise
    // stay at the end of the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("loop_", 0) == 0) {
      ++loops;
      continue;
    }
    std::istringstream ls(line);
    if (loops == 1) {
      std::string id;
      if (!(ls >> id) || id[0] == '_' || id[0] == '#') continue;
      // The text runs from the first quote to the last one, so an apostrophe inside a reference
      // does not cut it short.
      const size_t q1 = line.find('\''), q2 = line.rfind('\'');
      if (q1 == std::string::npos || q2 <= q1) continue;
      // Numbers follow the order of the file, starting at 1. The size must be read before the new
      // letter is inserted.
      const int n = static_cast<int>(ref_number.size()) + 1;
      ref_number[id] = n;
      ref_text[n] = std::string(trimmed(line.substr(q1 + 1, q2 - q1 - 1)));
    } else if (loops == 2) {
      std::string s1, s2, ref;
      int v1 = 0, v2 = 0;
      float r0 = 0, b = 0;
      // Lines that do not read as these seven fields, such as column names and blank lines, are
      // passed over. Anything after the reference letter is ignored.
      if (!(ls >> s1 >> v1 >> s2 >> v2 >> r0 >> b >> ref)) continue;
      if (v1 == 0 || later.count(ref)) continue;
      // Without this check, an unknown letter would be added by the lookup below and silently
      // given number 0.
      ASSERT_TRUE(ref_number.count(ref)) << line;
      // The cast to unsigned char is required, because toupper is undefined for negative values
      // other than EOF.
      for (char& c : s1) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      for (char& c : s2) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      // Builds the key in the table's own form: "Fe" with 3 becomes "FE+3", and "B" with 3 becomes
      // "B+3 " with its padding. Unpadded keys would match no label.
      const std::string cation = fixed_text(s1 + "+" + std::to_string(std::abs(v1)), 4);
      const std::string anion = fixed_text(s2 + "-" + std::to_string(std::abs(v2)), 4);
      cations.insert(cation);
      // emplace leaves an existing entry alone, which is what makes the first line of the file
      // win. An assignment through the index operator would keep the last one.
      first.emplace(std::make_pair(cation, anion), Value{r0, b, ref_number[ref]});
    }
  }
  ASSERT_EQ(ref_number.size(), 34u);  // a ... af and the three later ones
  for (int n = 1; n <= 31; ++n) EXPECT_EQ(std::string(trimmed(BV_Reference_Table(n))), ref_text[n]) << n;

  // A set, so the label of records 38 and 43 counts once and can be compared with the set of
  // cations from the file.
  std::set<std::string> labels;
  for (int r = 1; r <= 247; ++r) labels.insert(BV_Pair_Table(r).Label);
  EXPECT_EQ(labels, cations);
  int compared = 0;
  for (const std::string& cation : labels) {
    const BV_Pair_Type& p = BV_Pair_Table(find(BV_Pair_Table, cation));
    for (int k = 1; k <= 14; ++k) {
      if (cation == "H+1 " && k == 2) {
        EXPECT_EQ(p.Ref_Num(k), 34);
        continue;
      }
      const auto it = first.find({cation, BV_Anion_Labels(k)});
      if (it == first.end()) {
        // A pair the file does not have must be absent from the table too, so the comparison works
        // in both directions.
        EXPECT_EQ(p.d0(k), 0.0f) << cation << BV_Anion_Labels(k);
        continue;
      }
      // Exact equality: the decimals read from the file and the constants of the table must round
      // to the same float.
      EXPECT_EQ(p.d0(k), it->second.d0) << cation << BV_Anion_Labels(k);
      EXPECT_EQ(p.B0(k), it->second.b0) << cation << BV_Anion_Labels(k);
      EXPECT_EQ(p.Ref_Num(k), it->second.ref) << cation << BV_Anion_Labels(k);
      ++compared;
    }
  }
  // Every pair of the table traced to its line: 1,312 less the softBV pair
  // and the repeated CF+3/CL-1 pair of record 43.
  EXPECT_EQ(compared, 1310);
  // One pair checked against literals, so that a reading error cannot hide behind the comparison.
  // at() throws if the pair was not read.
  const Value& zr = first.at({"ZR+4", "O-2 "});
  EXPECT_FLOAT_EQ(zr.d0, 1.928f);
  EXPECT_FLOAT_EQ(zr.b0, 0.37f);
  EXPECT_EQ(zr.ref, 1);
}

// Set-up keeps one allocation and restores the constants; release is idempotent.
TEST(BondValenceTablesLifecycle, SetAndRemove) {
  // Releasing must work whatever state the tables are in, since this test does not know whether
  // anything was set before it.
  Remove_Ion_Table();
  Remove_BVEL_Cation_Table();
  Remove_BV_Pair_Table();
  Remove_BVEL_Pair_Table();
  Remove_BVEL_Pair_Table();  // twice: harmless
  Free_BVEL_Pair_Table();
  EXPECT_TRUE(Ion_Table.empty() && BVEL_Cation_Table.empty() && BV_Pair_Table.empty() && BVEL_Pair_Table.empty());

  Set_Ion_Table();
  Set_BVEL_Cation_Table();
  Set_BV_Pair_Table();
  Set_BVEL_Pair_Table();
  // The addresses are kept to show below that a second set-up writes into the same storage.
  const auto* ion = Ion_Table.data();
  const auto* cat = BVEL_Cation_Table.data();
  const auto* bv = BV_Pair_Table.data();
  const auto* soft = BVEL_Pair_Table.data();
  // Taken before the records are spoiled. The copies need storage of their own, otherwise the
  // comparisons below would compare a table with itself.
  const Array1<BV_Pair_Type> bv_copy = BV_Pair_Table;
  const Array1<BVEL_Pair_Type> soft_copy = BVEL_Pair_Table;
  // Spoil some records; the next set-up writes them back in place.
  BV_Pair_Table(247).d0(1) = 9.0f;
  BVEL_Pair_Table(1).Label = "XXXX";
  Ion_Table(12).Radius = 0.0f;
  BVEL_Cation_Table(1).D0 = -1.0f;
  Set_Ion_Table();
  Set_BVEL_Cation_Table();
  Set_BV_Pair_Table();
  Set_BVEL_Pair_Table();
  // Unchanged addresses mean that pointers and references into the tables survive a repeated
  // set-up, though not a release.
  EXPECT_EQ(Ion_Table.data(), ion);
  EXPECT_EQ(BVEL_Cation_Table.data(), cat);
  EXPECT_EQ(BV_Pair_Table.data(), bv);
  EXPECT_EQ(BVEL_Pair_Table.data(), soft);
  EXPECT_EQ(BV_Pair_Table(247).d0(1), bv_copy(247).d0(1));
  EXPECT_TRUE(BV_Pair_Table == bv_copy);
  EXPECT_TRUE(BVEL_Pair_Table == soft_copy);
  EXPECT_FLOAT_EQ(Ion_Table(12).Radius, 1.33f);
  EXPECT_FLOAT_EQ(BVEL_Cation_Table(1).D0, 1.8858f);

  // After a release the storage is new, so only the contents are compared, not the address.
  Free_BVEL_Pair_Table();
  EXPECT_TRUE(BVEL_Pair_Table.empty());
  Set_BVEL_Pair_Table();
  EXPECT_TRUE(BVEL_Pair_Table == soft_copy);
  Remove_Ion_Table();
  Remove_BVEL_Cation_Table();
  Remove_BV_Pair_Table();
  Remove_BVEL_Pair_Table();
  EXPECT_TRUE(Ion_Table.empty() && BVEL_Cation_Table.empty() && BV_Pair_Table.empty() && BVEL_Pair_Table.empty());
}

}  // namespace korv_bond_valence_tables_test

}  // namespace korv
