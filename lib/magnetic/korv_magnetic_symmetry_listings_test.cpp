// Listings of database groups, checked against layouts written out by hand
// from the database records (Docs/magnetic_data.txt) and, for the OG-to-BNS
// transformation, against the operators it must carry into each other.
#include "korv_magnetic_symmetry_listings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_io_units.h"
#include "korv_magnetic_database.h"
#include "korv_math_3d.h"
#include "korv_string_utilities.h"
#include "korv_test_files.h"
#include "korv_text.h"

namespace korv {
namespace korv_magnetic_symmetry_listings_test {

using korv::test::split_lines;
using korv::test::unit_lines;

const std::string Suite = KORV_SUITE_DIR;

// The database is loaded once and shared by the tests, which read it but do not change it. The
// expected positions are in the u,v,w form, so Moment_Operator_Form has to be false while they
// run.
class MagneticListings : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Set before the load; the last argument 1 replaces a value inherited from the environment.
    setenv("PRAVELIN", Suite.c_str(), 1);
    if (!MagDatabase_Loaded) Load_Magnetic_Database_Text();
  }
  // A fatal failure in SetUp keeps the test body from running, so a database that did not load is
  // reported with the loader's message instead of through a long list of wrong lines.
  void SetUp() override { ASSERT_TRUE(MagDatabase_Loaded) << trimmed(MagDatabase_Error_Message); }
};

// Runs f and returns what it wrote to standard output as lines. The first flush keeps text
// buffered by earlier code out of the capture, and the second pushes the lines of f into it before
// it is closed.
template <class F>
std::vector<std::string> on_stdout(F f) {
  io::flush_unit(io::stdout_unit);
  ::testing::internal::CaptureStdout();
  f();
  io::flush_unit(io::stdout_unit);
  return split_lines(::testing::internal::GetCapturedStdout());
}

std::string pad(const std::string& s, size_t n) { return fixed_text(s, n); }
// Right-justifies v in w columns, so num(2, 4) is three blanks and a 2. A longer number is left
// whole, because the blank count is then set to 0 before the unsigned subtraction could wrap.
std::string num(int v, int w) {
  std::string s = std::to_string(v);
  return std::string(s.size() < static_cast<size_t>(w) ? w - s.size() : 0, ' ') + s;
}
// "   #  i: " entry heads of every block.
std::string entry(int i) { return "   #" + num(i, 3) + ": "; }
// The trailing blank belongs to the layout and is compared as well.
std::string dashes(int n) { return "   " + std::string(static_cast<size_t>(n), '-') + " "; }
std::vector<std::string> heading(int n, const std::string& title) { return {"", dashes(n), title, dashes(n), ""}; }

void append(std::vector<std::string>& a, const std::vector<std::string>& b) { a.insert(a.end(), b.begin(), b.end()); }

void expect_lines(const std::vector<std::string>& got, const std::vector<std::string>& want) {
  for (size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
    const std::string g = i < got.size() ? got[i] : "<none>";
    const std::string w = i < want.size() ? want[i] : "<none>";
    EXPECT_EQ(g, w) << "line " << i + 1;
  }
}

// Group 2, BNS 1.2 P11': operators 1 and 1', the basis of the lattice, one
// site 1a at x,y,z whose moment matrix is null (no moment in a grey group).
std::vector<std::string> grey_head() {
  // The five lines that open both layouts. Each label is padded to 12 columns, so "1.2" is
  // followed by nine blanks and the separator before the symbol.
  return {" ", "", " Group Ordering Number (BNS):    2", "         Magnetic Group type:    2",
          "      Magnetic Group Symbols: " + pad("BNS:1.2          P11'", 34) + pad(" OG:1.2.2        P11'", 34)};
}

// The layouts differ in three places: compact gathers the lattice vectors on one line, omits their
// decimal components and pads the position to 35 columns. In compact the two blanks that start the
// Wyckoff block end the lattice line; in full they are a line of their own.
TEST_F(MagneticListings, GreyGroupCompactAndFull) {
  std::vector<std::string> compact = grey_head();
  append(compact, heading(25, "   Common BNS-OG Description "));
  append(compact, {"   Number of operators:   2", entry(1) + pad("(1|0,0,0)", 25) + entry(2) + pad("(1|0,0,0)'", 25) + "  ",
                   "  Number of lattice translations:   3",
                   entry(1) + pad("( 1,0,0)", 20) + entry(2) + pad("(0, 1,0)", 20) + entry(3) + pad("(0,0, 1)", 20) + "  ",
                   "  Number of Wyckoff positions:   1", "  ", "   Wyckoff site #  1:    1   1a",
                   // the open last line is written as it stands
                   entry(1) + pad("(x,y,z;0,0,0)", 35)});
  // No unit is passed, which selects both standard output and the compact layout.
  expect_lines(on_stdout([] { EXPECT_EQ(write_magnetic_data(2), io::io_ok); }), compact);

  std::vector<std::string> full = grey_head();
  append(full, heading(25, "   Common BNS-OG Description "));
  append(full, {"   Number of operators:   2", entry(1) + pad("(1|0,0,0)", 25) + entry(2) + pad("(1|0,0,0)'", 25) + "  ",
                "  Number of lattice translations:   3", entry(1) + pad("( 1,0,0)", 20) + "    " + "  1.0000  0.0000  0.0000",
                entry(2) + pad("(0, 1,0)", 20) + "    " + "  0.0000  1.0000  0.0000",
                entry(3) + pad("(0,0, 1)", 20) + "    " + "  0.0000  0.0000  1.0000", "  ",
                "  Number of Wyckoff positions:   1", "  ", "   Wyckoff site #  1:    1   1a", entry(1) + "(x,y,z;0,0,0)"});
  expect_lines(unit_lines(71, [](int u) { EXPECT_EQ(write_magnetic_data(2, u), io::io_ok); }), full);
}

// Group 87, BNS 14.80 P_a2_1/c (OG 14.6.91 P_2a2_1/c): P2_1/c with the
// anti-translation a/2; the OG cell is doubled along a (OG-BNS 2a,b,c).
const std::vector<std::string> Pa21c_Sites[5] = {
    {"(x,y,z;u,v,w)", "(-x,y+1/2,-z+1/2;-u,v,-w)", "(-x,-y,-z;u,v,w)", "(x,-y+1/2,z+1/2;-u,v,-w)",
     "(x+1/2,y,z;-u,-v,-w)", "(-x+1/2,y+1/2,-z+1/2;u,-v,w)", "(-x+1/2,-y,-z;-u,-v,-w)",
     "(x+1/2,-y+1/2,z+1/2;u,-v,w)"},
    {"(1/4,0,1/2;0,0,0)", "(3/4,1/2,0;0,0,0)", "(3/4,0,1/2;0,0,0)", "(1/4,1/2,0;0,0,0)"},
    {"(0,0,1/2;u,v,w)", "(0,1/2,0;-u,v,-w)", "(1/2,0,1/2;-u,-v,-w)", "(1/2,1/2,0;u,-v,w)"},
    {"(1/4,0,0;0,0,0)", "(3/4,1/2,1/2;0,0,0)", "(3/4,0,0;0,0,0)", "(1/4,1/2,1/2;0,0,0)"},
    {"(0,0,0;u,v,w)", "(0,1/2,1/2;-u,v,-w)", "(1/2,0,0;-u,-v,-w)", "(1/2,1/2,1/2;u,-v,w)"}};
// One letter per site in the order of Pa21c_Sites: index 0 is the 8-fold site e, index 4 the
// 4-fold site a.
const char* const Pa21c_Letters = "edcba";

std::vector<std::string> pa21c_head() {
  return {" ", "", " Group Ordering Number (BNS):   87", "         Magnetic Group type:    4",
          "      Magnetic Group Symbols: " + pad("BNS:14.80        P_a2_1/c", 34) + pad(" OG:14.6.91      P_2a2_1/c", 34)};
}

// Builds the expected operator lines. The closing push is unconditional, so eight operators yield
// two full lines and then a line holding only the two blanks.
std::vector<std::string> four_per_line(const std::vector<std::string>& ops) {
  std::vector<std::string> v;
  std::string l;
  for (size_t i = 0; i < ops.size(); ++i) {
    l += entry(static_cast<int>(i + 1)) + pad(ops[i], 25);
    if (i % 4 == 3) {
      v.push_back(l + "  ");
      l.clear();
    }
  }
  v.push_back(l + "  ");
  return v;
}

// The symbols are fixed to the unit basis, and only the decimal text comes from the caller. The OG
// lattice with its (2,0,0) is therefore spelled out in the test itself.
std::vector<std::string> full_lattice(const std::vector<std::string>& rows) {
  return {entry(1) + pad("( 1,0,0)", 20) + "    " + rows[0], entry(2) + pad("(0, 1,0)", 20) + "    " + rows[1],
          entry(3) + pad("(0,0, 1)", 20) + "    " + rows[2]};
}

// Builds the full-layout Wyckoff block in the standard setting or any other, since only the
// position texts differ. Number of positions and multiplicity are both n because the two are equal
// for each site of this group.
std::vector<std::string> full_sites(const std::vector<std::string>* sites, const std::string& count_label) {
  std::vector<std::string> v{"  ", count_label + "  5"};
  for (int k = 0; k < 5; ++k) {
    const int n = static_cast<int>(sites[k].size());
    v.push_back("  ");
    v.push_back("   Wyckoff site #" + num(k + 1, 3) + ": " + num(n, 4) + num(n, 4) + Pa21c_Letters[k]);
    for (int j = 0; j < n; ++j) v.push_back(entry(j + 1) + sites[k][static_cast<size_t>(j)]);
  }
  return v;
}

TEST_F(MagneticListings, TypeFourStandardSettingBothDescriptions) {
  std::vector<std::string> want = pa21c_head();
  want.push_back("       OG-BNS transformation: (0,0,0; 2a,b,c)");
  append(want, heading(35, "   Belov-Neronova-Smirnova Description "));
  want.push_back("   Number of BNS operators:   8");
  append(want, four_per_line({"(1|0,0,0)", "(2y|0,1/2,1/2)", "(-1|0,0,0)", "(my|0,1/2,1/2)", "(1|1/2,0,0)'",
                              "(2y|1/2,1/2,1/2)'", "(-1|1/2,0,0)'", "(my|1/2,1/2,1/2)'"}));
  want.push_back("  Number of BNS lattice translations:   3");
  append(want, full_lattice({"  1.0000  0.0000  0.0000", "  0.0000  1.0000  0.0000", "  0.0000  0.0000  1.0000"}));
  append(want, full_sites(Pa21c_Sites, "  Number of BNS Wyckoff positions: "));
  want.push_back("  ");
  append(want, heading(31, "   Opechowski-Guccione Description "));
  want.push_back("   Number of OG operators:   8");
  // The BNS a is twice the OG a, so the translation 1/2 along a in BNS coordinates is 1/2 * 2 = 1
  // here. The components along b and c are the same in both descriptions.
  append(want, four_per_line({"(1|0,0,0)", "(2y|0,1/2,1/2)", "(-1|0,0,0)", "(my|0,1/2,1/2)", "(1|1,0,0)'",
                              "(2y|1,1/2,1/2)'", "(-1|1,0,0)'", "(my|1,1/2,1/2)'"}));
  want.push_back("  Number of OG lattice translations:   3");
  // This is the BNS vector a expressed in the OG basis, in agreement with the transformation
  // 2a,b,c listed above.
  want.push_back(entry(1) + pad("( 2,0,0)", 20) + "    " + "  2.0000  0.0000  0.0000");
  want.push_back(entry(2) + pad("(0, 1,0)", 20) + "    " + "  0.0000  1.0000  0.0000");
  want.push_back(entry(3) + pad("(0,0, 1)", 20) + "    " + "  0.0000  0.0000  1.0000");
  want.push_back("  ");
  // No description is passed, so the BNS Wyckoff block is the one expected, while operators and
  // lattice vectors appear for both descriptions.
  expect_lines(unit_lines(72, [](int u) { EXPECT_EQ(write_magnetic_data(87, u), io::io_ok); }), want);

  // Kind "OG": the OG Wyckoff block instead of the BNS one, positions as the
  // file holds them (not reduced: -1/2 stays) and padded to 35 columns.
  const auto og = unit_lines(73, [](int u) { write_magnetic_data(87, u, nullptr, nullptr, std::nullopt, "OG"); });
  int bns_sites = 0, og_sites = 0;
  for (const auto& l : og) {
    // Each comparison adds 0 or 1, so the sums count the matching lines.
    bns_sites += l == "  Number of BNS Wyckoff positions:   5";
    og_sites += l == "  Number of OG Wyckoff positions:   5";
  }
  EXPECT_EQ(bns_sites, 0);
  EXPECT_EQ(og_sites, 1);
  EXPECT_EQ(std::count(og.begin(), og.end(), entry(2) + pad("(-1/2,1/2,0;0,0,0)", 35)), 1);
  EXPECT_EQ(std::count(og.begin(), og.end(), entry(5) + pad("(x+1,y,z;-u,-v,-w)", 35)), 1);

  // Another kind: both descriptions without Wyckoff blocks.
  const auto other = unit_lines(74, [](int u) { write_magnetic_data(87, u, nullptr, nullptr, std::nullopt, "XYZ"); });
  std::vector<std::string> no_sites;
  // Derives the expected text from the full listing instead of writing it out again. Position
  // lines are recognized by the semicolon between coordinates and moment; operator and lattice
  // entries also start with "   #" but contain none.
  for (const auto& l : want)
    if (l.find("Wyckoff") == std::string::npos && !(l.rfind("   #", 0) == 0 && l.find(';') != std::string::npos))
      no_sites.push_back(l);
  // the block's leading "  " line goes with it
  std::vector<std::string> expect_other;
  for (size_t i = 0; i < no_sites.size(); ++i) {
    // Removing the block leaves its leading line of two blanks, five more from the sites and the
    // one written after the block. These seven neighbours are reduced to one, which is what a
    // listing without the block writes.
    if (no_sites[i] == "  " && i + 1 < no_sites.size() && no_sites[i + 1] == "  ") continue;
    expect_other.push_back(no_sites[i]);
  }
  expect_lines(other, expect_other);
}

TEST_F(MagneticListings, TypeFourInAChosenSetting) {
  // c,a,b: x' = z, y' = x, z' = y; each position's matrices and translation
  // permuted accordingly, written out by hand.
  const std::vector<std::string> sites[5] = {
      {"(x,y,z;u,v,w)", "(-x+1/2,-y,z+1/2;-u,-v,w)", "(-x,-y,-z;u,v,w)", "(x+1/2,y,-z+1/2;-u,-v,w)",
       "(x,y+1/2,z;-u,-v,-w)", "(-x+1/2,-y+1/2,z+1/2;u,v,-w)", "(-x,-y+1/2,-z;-u,-v,-w)",
       "(x+1/2,y+1/2,-z+1/2;u,v,-w)"},
      {"(1/2,1/4,0;0,0,0)", "(0,3/4,1/2;0,0,0)", "(1/2,3/4,0;0,0,0)", "(0,1/4,1/2;0,0,0)"},
      {"(1/2,0,0;u,v,w)", "(0,0,1/2;-u,-v,w)", "(1/2,1/2,0;-u,-v,-w)", "(0,1/2,1/2;u,v,-w)"},
      {"(0,1/4,0;0,0,0)", "(1/2,3/4,1/2;0,0,0)", "(0,3/4,0;0,0,0)", "(1/2,1/4,1/2;0,0,0)"},
      {"(0,0,0;u,v,w)", "(1/2,0,1/2;-u,-v,w)", "(0,1/2,0;-u,-v,-w)", "(1/2,1/2,1/2;u,v,-w)"}};
  // The second position shows the permutation: from (-x,y+1/2,-z+1/2;-u,v,-w), x' takes the z
  // part, y' the x part and z' the y part. The result is (-x+1/2,-y,z+1/2;-u,-v,w), and the moment
  // components move in the same way.
  std::vector<std::string> want = pa21c_head();
  // In a chosen setting the title is followed by the setting line and the positions only;
  // operators, lattice vectors and the OG-BNS line are not listed.
  append(want, heading(59, "   Belov-Neronova-Smirnova Description in non-standard setting "));
  want.push_back("   The operators are transformed from the standard setting to: (c,a,b; 0,0,0)");
  append(want, full_sites(sites, "  Number of BNS Wyckoff positions: "));
  want.push_back("  ");
  // The rows are c, a, b in terms of the old basis. The listing transposes them itself, so passing
  // the transposed matrix would test b,c,a instead.
  const Mat3f m = Mat3f::from_rows({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}});
  const Vec3f o{};
  expect_lines(unit_lines(75, [&](int u) { EXPECT_EQ(write_magnetic_data(87, u, &m, &o), io::io_ok); }), want);
}

// Compact layout: three positions to a line; a partly filled line is ended by
// the next site's line of two blanks.
TEST_F(MagneticListings, CompactWyckoffLines) {
  const auto got = on_stdout([] { write_magnetic_data(87); });
  // The site line serves as an anchor, so this test does not depend on the lines above the Wyckoff
  // block.
  const auto e = std::find(got.begin(), got.end(), "   Wyckoff site #  1:    8   8e");
  ASSERT_NE(e, got.end());
  // The range compared below ends at e + 7, so seven lines must exist from the anchor on.
  ASSERT_GE(got.end() - e, 7);
  // Here from counts from zero while the printed entry numbers start at 1: from = 3 with n = 3
  // gives entries 4 to 6.
  auto three = [](const std::vector<std::string>& site, size_t from, size_t n) {
    std::string l;
    for (size_t j = from; j < from + n; ++j) l += entry(static_cast<int>(j + 1)) + pad(site[j], 35);
    return l + "  ";
  };
  // Eight positions split as 3 + 3 + 2 and four as 3 + 1. The next site line follows directly,
  // because the blanks that would precede it have ended the short line.
  expect_lines(std::vector<std::string>(e + 1, e + 7),
               {three(Pa21c_Sites[0], 0, 3), three(Pa21c_Sites[0], 3, 3), three(Pa21c_Sites[0], 6, 2),
                "   Wyckoff site #  2:    4   4d", three(Pa21c_Sites[1], 0, 3), three(Pa21c_Sites[1], 3, 1)});
}

// One position line of a listing in a setting.
struct SettingCase {
  const char* setting;
  // True applies the setting as written, false applies its inverse.
  bool direct;
  const char* kind;
  const char* setting_text;  // shown after "...standard setting to: "
  // The entry number is part of the text, so the position's place within its site is checked,
  // though not which site it belongs to.
  std::string line;          // a position line that must occur
};

TEST_F(MagneticListings, SettingsOriginShiftsAndInverseMode) {
  // The cases cover what the axis permutation alone does not show: origin shifts, reduction into
  // [0, 1), the inverse mode and a matrix whose inverse has a fraction.
  const SettingCase cases[] = {
      // -x,-y,-z about an origin moved by (1/4,0,0): t' = (X - I) q = (-1/2,0,0), reduced.
      {"a,b,c;1/4,0,0", true, "BNS", "(a,b,c; 1/4,0,0)", entry(3) + "(-x+1/2,-y,-z;u,v,w)"},
      {"a,b,c;1/4,0,0", true, "BNS", "(a,b,c; 1/4,0,0)", entry(1) + "(x,y,z;u,v,w)"},
      // inverse: q = -p
      {"a,b,c;1/4,0,0", false, "BNS", "(a,b,c; -1/4,0,0)", entry(3) + "(-x+1/2,-y,-z;u,v,w)"},
      // the identity setting given explicitly: translations reduced (-1/2 -> 1/2)
      {"a,b,c;0,0,0", true, "OG", "(a,b,c; 0,0,0)", entry(2) + pad("(1/2,1/2,0;0,0,0)", 35)},
      // inverse of 2a,b,c: the shown matrix is rounded (1/2 -> 1), positions use
      // x' = 2x: t = (1/2,0,0) -> (1,0,0) -> 0 and (1/4,0,1/2) -> (1/2,0,1/2)
      {"2a,b,c;0,0,0", false, "BNS", "(a,b,c; 0,0,0)", entry(5) + "(x,y,z;-u,-v,-w)"},
      {"2a,b,c;0,0,0", false, "BNS", "(a,b,c; 0,0,0)", entry(1) + "(1/2,0,1/2;0,0,0)"},
      // inverse of c,a,b is b,c,a (x' = y, y' = z, z' = x): -x,y+1/2,-z+1/2
      // becomes x+1/2,-y+1/2,-z
      {"c,a,b;0,0,0", false, "BNS", "(b,c,a; 0,0,0)", entry(2) + "(x+1/2,-y+1/2,-z;u,-v,-w)"},
  };
  for (const auto& c : cases) {
    Mat3f m{};
    Vec3f o{};
    // The setting goes through the text parser, so the cases also confirm that its row convention
    // is the one the listing expects.
    get_transf(c.setting, m, o);
    const auto got =
        unit_lines(76, [&](int u) { EXPECT_EQ(write_magnetic_data(87, u, &m, &o, c.direct, c.kind), io::io_ok); });
    // The setting line must occur exactly once, whereas the position line only has to be present.
    EXPECT_EQ(std::count(got.begin(), got.end(),
                         "   The operators are transformed from the standard setting to: " + std::string(c.setting_text)),
              1)
        << c.setting;
    EXPECT_GE(std::count(got.begin(), got.end(), c.line), 1) << c.setting << " " << c.line;
  }
}

TEST_F(MagneticListings, SingularSettingWritesOnlyTheFailureLine) {
  Mat3f m{};
  Vec3f o{};
  // Two equal basis vectors make the determinant zero, so the inversion fails.
  get_transf("a,a,c;0,0,0", m, o);
  std::vector<std::string> on_lun;
  // The unit is read inside the capture so that both destinations are observed during the same
  // call: the message goes to standard output even though a unit was given.
  const auto out = on_stdout([&] {
    on_lun = unit_lines(77, [&](int u) { EXPECT_EQ(write_magnetic_data(87, u, &m, &o), io::io_bad_value); });
  });
  EXPECT_TRUE(on_lun.empty());
  expect_lines(out, {" => Inversion Matrix Failed in: write_magnetic_data!"});
}

TEST_F(MagneticListings, BadNumberWritesNothing) {
  // Zero, a negative number and 1652, the first number past the last group.
  for (int n : {0, -3, 1652}) {
    const auto got = unit_lines(78, [&](int u) { EXPECT_EQ(write_magnetic_data(n, u), io::io_bad_value); });
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(unit_lines(78, [&](int u) { EXPECT_EQ(Write_Magnetic_Group_Labelled(n, u), io::io_bad_value); }).size(),
              0u);
  }
}

// Hexagonal groups take the labels of the hexagonal table whatever the
// caller's flag, which is left as it was.
TEST_F(MagneticListings, HexagonalGroupsUseTheHexagonalLabels) {
  // Both starting values are tried, because a function that left the flag alone would still print
  // the right labels in the run that starts with true.
  for (bool flag : {false, true}) {
    Current_Hexagonal = flag;
    const auto got = unit_lines(79, [](int u) { Write_Magnetic_Group_Labelled(1339, u); });
    EXPECT_EQ(Current_Hexagonal, flag);
    // The loop below reads up to index 2 + 6 = 8, so nine lines are needed.
    ASSERT_GE(got.size(), 9u);
    EXPECT_EQ(got[0], "Group Number: 1339 BNS:168.109 P6  OG:168.1.1339 P6");
    // Three lines precede the operators: number, type and operator count. There is no
    // transformation line, which is written for type 4 only, so operator k stands at index 2 + k.
    for (int k = 1; k <= 6; ++k)
      EXPECT_EQ(got[static_cast<size_t>(2 + k)],
                "(" + std::string(trimmed(Magnetic_Point_Ops_Hex(k).label)) + "|0,0,0)");
  }
  // The last pass leaves the flag true; it is reset so that later tests start from the cubic
  // labels.
  Current_Hexagonal = false;
}

TEST_F(MagneticListings, LabelledDump) {
  // The type-2 group gives the short form: one description and no OG lines. Its labels are trimmed
  // here, unlike the padded columns of the readable listing.
  expect_lines(unit_lines(80, [](int u) { EXPECT_EQ(Write_Magnetic_Group_Labelled(2, u), io::io_ok); }),
               {"Group Number:    2 BNS:1.2 P11'  OG:1.2.2 P11'", "Group Type:    2", "# Operators:   2", "(1|0,0,0)",
                "(1|0,0,0)'", "# Lattice vectors:   3", "( 1,0,0)", "(0, 1,0)", "(0,0, 1)", "# Wyckoff sites:   1",
                "Wyckoff site #  1:    1   1a", "(x,y,z;0,0,0)"});
  const auto t4 = unit_lines(81, [](int u) { Write_Magnetic_Group_Labelled(87, u); });
  ASSERT_GE(t4.size(), 4u);
  EXPECT_EQ(t4[0], "Group Number:   87 BNS:14.80 P_a2_1/c  OG:14.6.91 P_2a2_1/c");
  EXPECT_EQ(t4[1], "Group Type:    4");
  // The transformation line comes between the type and the operator count, and appears for type 4
  // only.
  EXPECT_EQ(t4[2], "(0,0,0; 2a,b,c)");
  EXPECT_EQ(t4[3], "# Operators:   8");
  // These lines can come only from the OG part: the BNS lattice starts with ( 1,0,0), and the BNS
  // form of the listed position has x+1/2 in place of x+1.
  for (const char* l : {"# Operators (OG) :   8", "# Lattice vectors (OG):   3", "# Wyckoff sites (OG):   5", "( 2,0,0)",
                        "(x+1,y,z;-u,-v,-w)"})
    EXPECT_EQ(std::count(t4.begin(), t4.end(), l), 1) << l;
}

// Reads the records of Write_Magnetic_Group_Unformatted back.
struct RecordReader {
  std::string s;
  size_t at = 0;
  // Each byte passes through unsigned char first; where plain char is signed, a byte of 128 or
  // more would otherwise extend its sign into the higher bits.
  static std::uint32_t u32(const std::string& b, size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[i])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[i + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[i + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[i + 3])) << 24;
  }
  // Returns the payload of the next record and moves past it, 8 + n bytes with both length words.
  // Fewer than four remaining bytes give <end>; a record that runs past the data or whose two
  // lengths differ gives <bad>.
  std::string next() {
    if (at + 4 > s.size()) return "<end>";
    const std::uint32_t n = u32(s, at);
    if (at + 8 + n > s.size() || u32(s, at + 4 + n) != n) return "<bad>";
    std::string r = s.substr(at + 4, n);
    at += 8 + n;
    return r;
  }
  int integer() {
    const std::string r = next();
    // The value -999 marks a record that is not four bytes long, so a wrong record type fails the
    // comparison with the expected count.
    return r.size() == 4 ? static_cast<int>(u32(r, 0)) : -999;
  }
};

TEST_F(MagneticListings, UnformattedRecords) {
  std::ostringstream os(std::ios::binary);
  ASSERT_EQ(Write_Magnetic_Group_Unformatted(2, os), io::io_ok);
  RecordReader r{os.str()};
  // The group number and then the group type, which happen to be equal for this group.
  EXPECT_EQ(r.integer(), 2);
  EXPECT_EQ(r.integer(), 2);
  EXPECT_EQ(r.next(), pad("BNS:1.2          P11'", 34));
  EXPECT_EQ(r.next(), pad(" OG:1.2.2        P11'", 34));
  EXPECT_EQ(r.integer(), 2);
  EXPECT_EQ(r.next(), pad("(1|0,0,0)", 30));
  EXPECT_EQ(r.next(), pad("(1|0,0,0)'", 30));
  EXPECT_EQ(r.integer(), 3);
  EXPECT_EQ(r.next(), pad("( 1,0,0)", 30));
  EXPECT_EQ(r.next(), pad("(0, 1,0)", 30));
  EXPECT_EQ(r.next(), pad("(0,0, 1)", 30));
  EXPECT_EQ(r.integer(), 1);
  // The length 9 is passed explicitly because the text contains zero bytes and would otherwise end
  // at the first. It holds position count 1, multiplicity 1 and the letter a.
  EXPECT_EQ(r.next(), std::string("\1\0\0\0\1\0\0\0a", 9));
  EXPECT_EQ(r.next(), pad("(x,y,z;0,0,0)", 35));
  // Nothing may follow the last position: a group that is not of type 4 has no second description
  // in the records.
  EXPECT_EQ(r.next(), "<end>");

  // Type 4: the OG-BNS text after the symbols, and the OG description after the BNS one.
  std::ostringstream o4(std::ios::binary);
  ASSERT_EQ(Write_Magnetic_Group_Unformatted(87, o4), io::io_ok);
  RecordReader r4{o4.str()};
  r4.integer();
  EXPECT_EQ(r4.integer(), 4);
  r4.next();
  r4.next();
  // This record is trimmed, unlike the symbol records before it, so its length varies from group
  // to group.
  EXPECT_EQ(r4.next(), "(0,0,0; 2a,b,c)");
  // The 24 in the sum below is the number of positions over the five sites, 8 + 4 + 4 + 4 + 4.
  // Each description thus has 43 records, and a lost or extra record in either one changes the
  // total.
  int records = 0;
  while (r4.next() != "<end>") ++records;
  // (1 + 8) + (1 + 3) + (1 + 5 + 24) per description
  EXPECT_EQ(records, 2 * (9 + 4 + 30));
}

// The OG-BNS transformation as listed, read back as a setting text, must map
// every OG operator of a type-4 group onto a BNS operator (same time
// inversion, translations equal modulo the BNS lattice):
//   W' = P^-1 W P,  w' = P^-1 (w + (W - I) p),  P = transpose of the listed rows.
// Reading the stored matrix by rows instead gives a transformation that fails
// for 62 groups.
bool maps_og_onto_bns(const Magnetic_Group_Entry_Type& e, const Mat3f& p, const Vec3f& origin) {
  // Without an inverse the setting cannot be a change of basis, so it counts as a failed mapping.
  Mat3f pi{};
  int fail = 0;
  matrix_inverse(p, pi, fail);
  if (fail != 0) return false;
  // The rotations are picked from the tables directly, so this check does not depend on
  // Current_Hexagonal or change it.
  const bool hex = e.bns_num(1) >= 143 && e.bns_num(1) <= 194;
  auto rot = [&](int n) { return hex ? Magnetic_Point_Ops_Hex(n).rotation : Magnetic_Point_Ops(n).rotation; };
  auto lattice_ok = [&](const double d[3]) {
    // The first three lattice vectors are taken as the unit basis and covered by the whole-number
    // test; l = 0 stands for no centring, and higher l for the vectors from the fourth on. With a
    // count of 4 the candidates are zero and vector 4.
    for (int l = 0; l <= e.bns_lattice_count - 3; ++l) {
      bool ok = true;
      for (int i = 1; i <= 3; ++i) {
        const double c = l == 0 ? 0.0 : static_cast<double>(e.bns_lattice(i, l + 3)) / e.bns_lattice_den(l + 3);
        const double x = d[i - 1] - c;
        // The difference must be a whole number in each component. The tolerance absorbs the
        // rounding of fractions such as 1/3 and of the single-precision inverse.
        if (std::abs(x - std::round(x)) > 1e-4) ok = false;
      }
      if (ok) return true;
    }
    return false;
  };
  for (int i = 1; i <= e.op_count; ++i) {
    // The lambda returns a copy, and binding it to a const reference keeps that copy alive to the
    // end of the loop body.
    const Mat3i& w = rot(e.og_op_point(i));
    double wt[3], u[3];
    for (int a = 1; a <= 3; ++a) {
      u[a - 1] = static_cast<double>(e.og_op_trans(a, i)) / e.og_op_den(i);
      for (int b = 1; b <= 3; ++b) u[a - 1] += (w(a, b) - (a == b)) * static_cast<double>(origin(b));
    }
    Mat3i wp{};
    for (int a = 1; a <= 3; ++a) {
      wt[a - 1] = 0.0;
      for (int b = 1; b <= 3; ++b) {
        wt[a - 1] += pi(a, b) * u[b - 1];
        double s = 0.0;
        for (int c = 1; c <= 3; ++c)
          for (int d = 1; d <= 3; ++d) s += static_cast<double>(pi(a, c)) * w(c, d) * p(d, b);
        // A rotation with fractional entries in the new basis cannot be one of the tabulated
        // operators, so the search is not even started.
        if (std::abs(s - std::round(s)) > 1e-4) return false;
        wp(a, b) = static_cast<int>(std::lround(s));
      }
    }
    bool found = false;
    // Operators may be listed in a different order in the two descriptions, so each candidate is
    // tried. Time inversion and rotation are compared first, and the translation only for those
    // that agree.
    for (int j = 1; j <= e.op_count && !found; ++j) {
      if (e.bns_op_time(j) != e.og_op_time(i) || !(rot(e.bns_op_point(j)) == wp)) continue;
      double d[3];
      for (int a = 1; a <= 3; ++a) d[a - 1] = wt[a - 1] - static_cast<double>(e.bns_op_trans(a, j)) / e.bns_op_den(j);
      found = lattice_ok(d);
    }
    if (!found) return false;
  }
  return true;
}

TEST_F(MagneticListings, OgBnsTransformationCarriesTheOperators) {
  int type4 = 0, listed_fail = 0, transposed_fail = 0;
  // Goes through the whole database, because an error in reading the matrix shows only where the
  // matrix and its transpose describe different transformations.
  for (int n = 1; n <= Magnetic_Group_Max; ++n) {
    const Magnetic_Group_Entry_Type& e = Magnetic_Groups(n);
    if (e.group_type != 4) continue;
    ++type4;
    const auto lines = unit_lines(82, [&](int u) { write_magnetic_data(n, u); });
    const std::string lead = "       OG-BNS transformation: ";
    // Declared inside the loop so that a group whose line is missing is caught as empty instead of
    // reusing the text of the previous group.
    std::string text;
    for (const auto& l : lines)
      if (l.rfind(lead, 0) == 0) text = l.substr(lead.size());
    ASSERT_FALSE(text.empty()) << n;
    Mat3f m{};
    Vec3f o{};
    // The text is read back from the printed line, so the check covers the formatting as well as
    // the stored matrix.
    get_transf(text, m, o);
    Mat3f p{}, q{};
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) {
        p(i, j) = m(j, i);  // the listed rows are the BNS basis vectors
        q(i, j) = m(i, j);  // the other reading
      }
    if (!maps_og_onto_bns(e, p, o)) {
      ++listed_fail;
      ADD_FAILURE() << "group " << n << " " << text;
    }
    // The other reading is only counted, since it is correct for many groups, for instance when
    // the matrix is symmetric.
    if (!maps_og_onto_bns(e, q, o)) ++transposed_fail;
  }
  EXPECT_EQ(type4, 517);
  EXPECT_EQ(listed_fail, 0);
  // Shows that the check can tell the two readings apart; if it accepted everything, this count
  // would be 0.
  EXPECT_EQ(transposed_fail, 62);
}

TEST_F(MagneticListings, OgBnsTextOfATetragonalGroupByHand) {
  // 665 = BNS 75.5 P_C4, OG 75.5.665 P_P4: the file's nine integers
  // 1 -1 0  1 1 0  0 0 1 are the BNS vectors a-b, a+b, c.
  const auto lines = unit_lines(83, [](int u) { write_magnetic_data(665, u); });
  // Index 5 is the sixth line: a blank, an empty line, number, type and symbols come before the
  // transformation.
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[5], "       OG-BNS transformation: (0,0,0; a-b,a+b,c)");
}

}  // namespace korv_magnetic_symmetry_listings_test

}  // namespace korv
