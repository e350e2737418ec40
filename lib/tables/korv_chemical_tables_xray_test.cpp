// Tests of the X-ray form-factor table: contents, electron counts, searches
// and life cycle.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "korv_chemical_tables.h"
#include "korv_string_utilities.h"
#include "korv_test_files.h"

namespace korv {
namespace korv_chemical_tables_xray_test {

using korv::test::words;

// f(s) = sum a_i exp(-b_i s^2) + c, in double.
double form_factor(const Xray_Form_Type& r, double s) {
  // At s = 0 each exponential is 1, so the result is a1 + a2 + a3 + a4 + c, the sum the electron
  // count test relies on.
  double f = r.c;
  for (int i = 1; i <= 4; ++i) f += r.a(i) * std::exp(-static_cast<double>(r.b(i)) * s * s);
  return f;
}

// The position in this list is the record number, counted from 1: "h" is 1, "ze" 213 and "d" 214.
// A label inserted in the middle shifts the records after it, and with them the numbers written
// out in TellingRows, Search and LifeCycle.
const char* const kLabels =
    "h h-1 he li li+1 be be+2 b c cv n o o-1 f f-1 ne na na+1 mg mg+2 al al+3 si siv si+4 p s cl cl-1 ar k k+1 "
    "ca ca+2 sc sc+3 ti ti+2 ti+3 ti+4 v v+2 v+3 v+5 cr cr+2 cr+3 mn mn+2 mn+3 mn+4 fe fe+2 fe+3 co co+2 co+3 ni "
    "ni+2 ni+3 cu cu+1 cu+2 zn zn+2 ga ga+3 ge ge+4 as se br br-1 kr rb rb+1 sr sr+2 y y+3 zr zr+4 nb nb+3 nb+5 "
    "mo mo+3 mo+5 mo+6 tc ru ru+3 ru+4 rh rh+3 rh+4 pd pd+2 pd+4 ag ag+1 ag+2 cd cd+2 in in+3 sn sn+2 sn+4 sb "
    "sb+3 sb+5 te i i-1 xe cs cs+1 ba ba+2 la la+3 ce ce+3 ce+4 pr pr+3 pr+4 nd nd+3 pm pm+3 sm sm+3 eu eu+2 "
    "eu+3 gd gd+3 tb tb+3 dy dy+3 ho ho+3 er er+3 tm tm+3 yb yb+2 yb+3 lu lu+3 hf hf+4 ta ta+5 w w+6 re os os+4 "
    "ir ir+3 ir+4 pt pt+2 pt+4 au au+1 au+3 hg hg+1 hg+2 tl tl+1 tl+3 pb pb+2 pb+4 bi bi+3 bi+5 po at rn fr ra "
    "ra+2 ac ac+3 th th+4 pa u u+3 u+4 u+6 np np+3 np+4 np+6 pu pu+3 pu+4 pu+6 am cm bk cf o-2 ze d";

TEST(ChemicalTablesXray, LabelsInRecordOrderAndUnique) {
  // Every test sets up the table it reads, because LifeCycle removes it and tests may be run
  // singly or in another order.
  Set_Xray_Form_Table();
  const std::vector<std::string> labels = words(kLabels);
  // The sizes are asserted rather than expected, since the loop below indexes both the list and
  // the table up to 214.
  ASSERT_EQ(labels.size(), 214u);
  ASSERT_EQ(Xray_Form_Table.size(), 214);
  ASSERT_EQ(Xray_Form_Table.lbound(), 1);
  std::set<std::string> seen;
  for (int i = 1; i <= 214; ++i) {
    EXPECT_EQ(Xray_Form_Table(i).Label, fixed_text(labels[static_cast<size_t>(i - 1)], 4)) << "record " << i;
    // insert gives false in second for a label already seen. Labels must be unique because
    // find_xray_form returns the first match, so a second record with the same label could not be
    // reached.
    EXPECT_TRUE(seen.insert(Xray_Form_Table(i).Label).second);
  }
}

// Z of every record is the element table's atomic number of the label's
// element (1 for the zero scatterer and deuterium), and f(0) = sum a_i + c is
// the electron count Z - charge within 0.06.
TEST(ChemicalTablesXray, AtomicNumberAndElectronCount) {
  Set_Xray_Form_Table();
  Set_Element_Table();
  // Largest miss over all records, used at the end to show that the tolerance of 0.06 is really
  // needed.
  double worst = 0.0;
  for (int i = 1; i <= 214; ++i) {
    const Xray_Form_Type& r = Xray_Form_Table(i);
    std::string label(trimmed(r.Label));
    SCOPED_TRACE(label);
    std::string element = label;
    int charge = 0;
    // Splits the label at its sign: "fe+3" has the sign at index 2, so the element is "fe", the
    // charge 3 and the expected count 26 - 3 = 23. For "h-1" the charge is -1 and the count 1 + 1
    // = 2. A label without a sign keeps charge 0.
    size_t sign = label.find_first_of("+-");
    if (sign != std::string::npos) {
      element = label.substr(0, sign);
      ASSERT_EQ(label.size(), sign + 2) << "one charge digit";
      charge = (label[sign] == '+' ? 1 : -1) * (label[sign + 1] - '0');
    }
    // "cv" and "siv" are further records for carbon and silicon, not element symbols, so they are
    // mapped back before the element table is searched.
    if (element == "cv") element = "c";
    if (element == "siv") element = "si";
    // Stays 0 when no symbol matches, which the assertion after the loop turns into a failure
    // naming the label.
    int z = 0;
    for (int k = 1; k <= Num_Element_Table; ++k) {
      if (Element_Table(k).Symbol == fixed_text(u_case(element), 2)) {
        z = Element_Table(k).Z;
        break;
      }
    }
    ASSERT_GT(z, 0);
    EXPECT_EQ(r.Z, z);
    double f0 = form_factor(r, 0.0);
    // This record carries Z = 1 but scatters nothing, so the electron count rule would expect 1
    // where the sum is 0. It is checked for an exact zero and kept out of worst.
    if (label == "ze") {
      EXPECT_EQ(f0, 0.0);
      continue;
    }
    double electrons = z - charge;
    EXPECT_NEAR(f0, electrons, 0.06);
    worst = std::max(worst, std::fabs(f0 - electrons));
  }
  // Guards the tolerance from below: if the coefficients came to fit better than this, 0.06 would
  // be looser than the table needs.
  EXPECT_GT(worst, 0.05);  // thallium, 80.94 for 81 electrons
}

TEST(ChemicalTablesXray, TellingRows) {
  struct Row {
    int record;
    const char* label;
    int z;
    float a[4];
    float b[4];
    float c;
  };
  const Row rows[] = {
      {1, "h   ", 1, {0.493002f, 0.322912f, 0.140191f, 0.040810f}, {10.5109f, 26.1257f, 3.14236f, 57.7997f}, 0.003038f},
      {2, "h-1 ", 1, {0.897661f, 0.565616f, 0.415815f, 0.116973f}, {53.1368f, 15.1870f, 186.576f, 3.56709f}, 0.002389f},
      {9, "c   ", 6, {2.31000f, 1.02000f, 1.58860f, 0.865000f}, {20.8439f, 10.2075f, 0.568700f, 51.6512f}, 0.215600f},
      {10, "cv  ", 6, {2.26069f, 1.56165f, 1.05075f, 0.839259f}, {22.6907f, 0.656665f, 9.75618f, 55.5949f}, 0.286977f},
      {11, "n   ", 7, {12.2126f, 3.13220f, 2.01250f, 1.16630f}, {0.005700f, 9.89330f, 28.9975f, 0.582600f}, -11.529f},
      {12, "o   ", 8, {3.04850f, 2.28680f, 1.54630f, 0.867000f}, {13.2771f, 5.70110f, 0.323900f, 32.9089f}, 0.250800f},
      {13, "o-1 ", 8, {4.19160f, 1.63969f, 1.52673f, -20.307f}, {12.8573f, 4.17236f, 47.0179f, -0.01404f}, 21.9412f},
      {52, "fe  ", 26, {11.7695f, 7.35730f, 3.52220f, 2.30450f}, {4.76110f, 0.307200f, 15.3535f, 76.8805f}, 1.03690f},
      {54, "fe+3", 26, {11.1764f, 7.38630f, 3.39480f, 0.072400f}, {4.61470f, 0.300500f, 11.6729f, 38.5566f}, 0.970700f},
      {89, "mo+6", 42, {17.8871f, 11.1750f, 6.57891f, 0.0f}, {1.03649f, 8.48061f, 0.058881f, 0.0f}, 0.344941f},
      {196, "u   ", 92, {36.0228f, 23.4128f, 14.9491f, 4.18800f}, {0.529300f, 3.32530f, 16.0927f, 100.613f}, 13.3966f},
      {212, "o-2 ", 8, {4.758f, 3.637f, 0.0f, 0.0f}, {7.831f, 30.05f, 0.0f, 0.0f}, 1.594f},
      {213, "ze  ", 1, {0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, 0.0f},
      {214, "d   ", 1, {0.493002f, 0.322912f, 0.140191f, 0.040810f}, {10.5109f, 26.1257f, 3.14236f, 57.7997f}, 0.003038f},
  };
  Set_Xray_Form_Table();
  for (const Row& w : rows) {
    const Xray_Form_Type& r = Xray_Form_Table(w.record);
    SCOPED_TRACE(w.label);
    EXPECT_EQ(r.Label, w.label);
    EXPECT_EQ(r.Z, w.z);
    // The expected numbers are floats and compared exactly, without a tolerance, so a changed
    // digit shows unless single precision rounds it away.
    for (int k = 1; k <= 4; ++k) {
      EXPECT_EQ(r.a(k), w.a[k - 1]) << "a" << k;
      EXPECT_EQ(r.b(k), w.b[k - 1]) << "b" << k;
    }
    EXPECT_EQ(r.c, w.c);
  }
  // Deuterium is hydrogen's set in a record of its own.
  EXPECT_EQ(Xray_Form_Table(214).a, Xray_Form_Table(1).a);
  EXPECT_EQ(Xray_Form_Table(214).b, Xray_Form_Table(1).b);
  EXPECT_EQ(Xray_Form_Table(214).c, Xray_Form_Table(1).c);
  // Three-Gaussian fits: a4 = b4 = 0 exactly for these six ions and no other
  // record but o-2 and ze.
  const std::set<std::string> three = {"mo+6", "pd+2", "ag+2", "cd+2", "in+3", "sb+5", "o-2 ", "ze  "};
  for (int i = 1; i <= 214; ++i) {
    const Xray_Form_Type& r = Xray_Form_Table(i);
    // Both coefficients must be zero to count as a three-term fit. Comparing this with membership
    // of the set checks both ways: a listed record must have the zeros and an unlisted one must
    // not. The set holds blank-padded labels because r.Label is looked up as stored.
    bool zero4 = r.a(4) == 0.0f && r.b(4) == 0.0f;
    EXPECT_EQ(zero4, three.count(r.Label) == 1) << r.Label;
  }
}

TEST(ChemicalTablesXray, FormFactorValues) {
  Set_Xray_Form_Table();
  // Each tolerance is half a unit in the last digit given, so 23.0006 goes with 5e-5 and 5.99933
  // with 5e-6. The fe+3 value is 11.1764 + 7.3863 + 3.3948 + 0.0724 + 0.9707 = 23.0006. For "ze"
  // the tolerance is 0, as nothing is there to round.
  const struct {
    const char* label;
    double s;
    double f;
    double tol;
  } cases[] = {
      {"fe+3", 0.0, 23.0006, 5e-5}, {"cv", 0.0, 5.99933, 5e-6}, {"c", 0.0, 5.9992, 5e-5},
      {"o-2", 0.0, 9.989, 5e-4},    {"c", 0.5, 1.6858, 5e-5},   {"o", 0.5, 2.3372, 5e-5},
      {"ze", 0.0, 0.0, 0.0},        {"ze", 0.7, 0.0, 0.0},
  };
  for (const auto& k : cases) {
    int i = find_xray_form(k.label);
    // A label not found gives 0, which is below the first record, so the test has to stop before
    // the table is indexed.
    ASSERT_GT(i, 0) << k.label;
    EXPECT_NEAR(form_factor(Xray_Form_Table(i), k.s), k.f, k.tol) << k.label << " at s = " << k.s;
  }
  // The form factor of an atom or ion falls with s: a sign or digit slip in a
  // coefficient shows as a rise.  (Near s = 2, the end of the fitted range,
  // the published fits of sc+3 and ti+4 turn up again; 1.5 stays clear.)
  for (int i = 1; i <= 211; ++i) {
    const Xray_Form_Type& r = Xray_Form_Table(i);
    double prev = form_factor(r, 0.0);
    // Thirty steps of 0.05 end at s = 1.5.
    for (int k = 1; k <= 30; ++k) {
      double f = form_factor(r, 0.05 * k);
      // The slack of 0.001 per step lets a curve level off without failing; only a rise of at
      // least that much between neighbouring points counts.
      EXPECT_LT(f, prev + 1e-3) << r.Label << " s = " << 0.05 * k;
      prev = f;
    }
  }
}

TEST(ChemicalTablesXray, Search) {
  Set_Xray_Form_Table();
  // Covers the key rule: case is ignored, short symbols are padded and text past four characters
  // is dropped, so "o-2 x" finds 212. The sign comes before the digit, hence "fe3+" finds nothing,
  // and an empty symbol becomes four blanks, which no label equals.
  const struct {
    const char* symbol;
    int record;
  } cases[] = {
      {"fe+3", 54}, {"FE+3", 54}, {"Fe+3", 54}, {"fe  ", 52}, {"fe", 52},  {"h", 1},     {"H   ", 1},
      {"h-1", 2},   {"d", 214},   {"cv", 10},   {"c", 9},     {"o-2", 212}, {"ze", 213}, {"Siv", 24},
      {"fe3+", 0},  {"bs", 0},    {"fe+4", 0},  {"o-2 x", 212}, {"", 0},   {"o--2", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(find_xray_form(c.symbol), c.record) << "'" << c.symbol << "'";
  EXPECT_EQ(Xray_Form_Table(find_xray_form("ze")).Z, 1);
}

TEST(ChemicalTablesXray, LifeCycle) {
  Remove_Xray_Form_Table();
  ASSERT_TRUE(Xray_Form_Table.empty());
  // Removing an absent table must do nothing.
  Remove_Xray_Form_Table();
  EXPECT_TRUE(Xray_Form_Table.empty());
  EXPECT_EQ(find_xray_form("fe"), 0);  // absent: nothing is found

  Set_Xray_Form_Table();
  ASSERT_EQ(Xray_Form_Table.size(), 214);
  // The address is kept and record 54 spoiled, so the second set-up has to show two things: the
  // same storage is used again, and the old contents are overwritten rather than left because the
  // table exists.
  const Xray_Form_Type* before = Xray_Form_Table.data();
  Xray_Form_Table(54).c = 99.0f;
  Xray_Form_Table(54).Label = "zzzz";
  Set_Xray_Form_Table();
  EXPECT_EQ(Xray_Form_Table.data(), before);
  EXPECT_EQ(Xray_Form_Table.size(), 214);
  EXPECT_EQ(Xray_Form_Table(54).Label, "fe+3");
  EXPECT_EQ(Xray_Form_Table(54).c, 0.970700f);

  Remove_Xray_Form_Table();
  EXPECT_TRUE(Xray_Form_Table.empty());
  Set_Xray_Form_Table();
  EXPECT_EQ(Xray_Form_Table.size(), 214);
  EXPECT_EQ(find_xray_form("fe+3"), 54);
  // The element table is a separate table: its set-up and removal leave this one.
  Remove_Element_Table();
  EXPECT_EQ(Xray_Form_Table.size(), 214);
}

}  // namespace korv_chemical_tables_xray_test

}  // namespace korv
