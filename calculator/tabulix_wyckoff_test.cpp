// Special Wyckoff orbits derived from the operators against the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "korv_crystallographic_symmetry.h"
#include "korv_crystallographic_symmetry_algebra.h"
#include "korv_string_utilities.h"
#include "korv_symmetry_tables.h"
#include "korv_test_shell.h"
#include "tabulix_test_console.h"
#include "tabulix_wyckoff.h"

namespace tabulix {
namespace tabulix_wyckoff_test {

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(TabulixWyckoff, NormaliseFreeCoordinates) {
  const Own_Directory dir("NormaliseFreeCoordinates");
  korv::Vec3f ts{{0, 0, 0.25f}}, pt{{1, -1, 0}};
  korv::Vec3i ip{{1, 1, 0}};
  Normalise_Free_Coordinates(ts, pt, ip);  // x,-x,1/4 -> x,x,1/4
  EXPECT_EQ(pt, (korv::Vec3f{{1, 1, 0}}));
  EXPECT_EQ(ip, (korv::Vec3i{{1, 1, 0}}));
  korv::Vec3f ts2{{0.5f, 0, 0}}, pt2{{0, 2, 0}};
  korv::Vec3i ip2{{0, 1, 0}};
  Normalise_Free_Coordinates(ts2, pt2, ip2);  // 1/2,2x,0 -> 1/2,y,0
  EXPECT_EQ(pt2, (korv::Vec3f{{0, 1, 0}}));
  EXPECT_EQ(ip2, (korv::Vec3i{{0, 2, 0}}));
}

TEST(TabulixWyckoff, DecodePositionText) {
  const Own_Directory dir("DecodePositionText");
  korv::Vec3f ts, pt;
  korv::Vec3i ip;
  Decode_Position_Text("x,1/4,-z+1/2", ts, pt, ip);
  EXPECT_EQ(ip, (korv::Vec3i{{1, 0, 3}}));
  EXPECT_EQ(pt, (korv::Vec3f{{1, 0, -1}}));
  EXPECT_NEAR(ts(2), 0.25f, 1e-6);
  EXPECT_NEAR(ts(3), 0.5f, 1e-6);
}

TEST(TabulixWyckoff, SpecialOrbitCounts) {
  const Own_Directory dir("SpecialOrbitCounts");
  // Special positions of International Tables A: P 1 none, P -1 1a-1h,
  // P 2/m a-n, P 2 a-d.  The full symbols P 1 2/m 1 and P 1 2 1 have no
  // row of the compiled-in table: the derived list alone is written.
  struct Case {
    const char* group;
    int orbits;
    int table;   // orbits of the library's record
  } cases[] = {{"P 1", 0, 0},        {"P -1", 8, 8},      {"P 2/m", 14, 14},
               {"P 2", 4, 4},        {"P 1 2/m 1", 14, 0}, {"P 1 2 1", 4, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    korv::Space_Group_Type g;
    korv::Set_SpaceGroup(c.group, g);
    korv::Wyckoff_Type w;
    Drive("", [&] { Compute_Wyckoff_Orbits(g, &w); });
    EXPECT_EQ(w.Num_Orbit, c.orbits);
    EXPECT_EQ(g.Wyckoff.Num_Orbit, c.table);
    const std::string text = file_text("Wyckoff_Positions.inf");
    if (c.table == c.orbits) {
      EXPECT_EQ(text, "");  // counts agree: nothing written
    } else {
      EXPECT_EQ(Count(text, " => Special Wyckoff Positions for "), 1);  // the empty record writes no block
    }
  }
}

TEST(TabulixWyckoff, EveryTabulatedSetting) {
  const Own_Directory dir("EveryTabulatedSetting");
  // itgen.spg with the 612 settings of the tables: "SPGR" in columns 1-4,
  // the symbol from column 12.
  korv::set_spgr_info();
  {
    std::ofstream f("itgen.spg");
    for (int i = 1; i <= korv::Num_Spgr_Info; ++i) f << "SPGR       " << korv::Spgr_Info(i).HM << "\n";
  }
  const Transcript t = Drive("\n", [] { Wyckoff_Compare_File(); });
  EXPECT_EQ(Count(t.screen, " Grupo Espacial: "), korv::Num_Spgr_Info);
  EXPECT_EQ(Count(t.screen, " => Press <enter> to continue ..."), 1);
  // A setting whose derived count differs from its table's writes the
  // table's block and then the derived one: headings come in pairs.
  std::map<std::string, int> blocks;
  std::stringstream log(t.log);
  for (std::string l; std::getline(log, l);)
    if (l.rfind(" => Special Wyckoff Positions for ", 0) == 0) ++blocks[l];
  for (const auto& [heading, n] : blocks) {
    korv::Space_Group_Type g;
    korv::Set_SpaceGroup(heading.substr(34), g);
    // Settings rows of that symbol (P 1 2/c 1 stands twice), each with its
    // blocks; an empty table writes no block.
    const std::string hm = korv::u_case(heading.substr(34));
    int rows = 0;
    for (int i = 1; i <= korv::Num_Spgr_Info; ++i) rows += korv::trimmed(korv::Spgr_Info(i).HM) == korv::trimmed(hm);
    EXPECT_EQ(n, rows * (g.Wyckoff.Num_Orbit == 0 ? 1 : 2)) << heading;
  }
  std::remove("itgen.spg");
}

TEST(TabulixWyckoff, BlankAnswerCreatesNoFile) {
  const Own_Directory dir("BlankAnswerCreatesNoFile");
  std::remove("Wyckoff_Positions.inf");
  Drive("\n", [] { Wyckoff_Compare_Group(); });
  std::ifstream in("Wyckoff_Positions.inf");
  EXPECT_FALSE(in.good());
  const Transcript t = Drive("P -1\n\n", [] { Wyckoff_Compare_Group(); });
  EXPECT_EQ(file_text("Wyckoff_Positions.inf"), "");
  EXPECT_EQ(t.log, "");
}

TEST(TabulixWyckoff, FileOfGroups) {
  const Own_Directory dir("FileOfGroups");
  std::ofstream("itgen.spg") << "SPGR       P -1\nspgr       P 1\n SPGR      P 1\nSPGR       P 1 2/m 1\n";
  const Transcript t = Drive("\n", [] { Wyckoff_Compare_File(); });
  EXPECT_EQ(Count(t.screen, " Grupo Espacial: "), 2);
  std::remove("itgen.spg");
  const Transcript none = Drive("\n", [] { Wyckoff_Compare_File(); });
  EXPECT_EQ(Count(none.screen, " The file ITGEN.SPG is not present or some problems are present\n"), 1);
}

// The two passes on groups of International Tables A: P m m m has 26
// special positions (8 points 1a-1h, 12 lines 2i-2t, 6 planes 4u-4z), all
// from the first pass; P 2 2 2 has 20 (12 axes 2i-2t, and 8 points 1a-1h
// where three axes meet, which only the second pass finds, at x = 0 and
// 1/2 on the lines).
TEST(TabulixWyckoff, TwoPassesOnKnownGroups) {
  const Own_Directory dir("TwoPassesOnKnownGroups");
  korv::set_spgr_info();
  const struct {
    const char* group;
    int orbits, points, lines;
  } cases[] = {{"P m m m", 26, 8, 12}, {"P 2 2 2", 20, 8, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.group);
    korv::Space_Group_Type g;
    korv::Set_SpaceGroup(c.group, g);
    korv::Wyckoff_Type w;
    const Transcript t = Drive("", [&] { Compute_Wyckoff_Orbits(g, &w); });
    EXPECT_EQ(w.Num_Orbit, c.orbits);
    int points = 0, lines = 0;
    for (int k = 1; k <= w.Num_Orbit; ++k) {
      const korv::Wyckoff_Orbit_Type& o = w.Orbit(k);
      const std::string p(korv::trimmed(o.Positions(1).view()));
      const long free = std::count_if(p.begin(), p.end(), [](char ch) { return ch == 'x' || ch == 'y' || ch == 'z'; });
      EXPECT_EQ(o.Multiplicity, free == 0 ? 1 : free == 1 ? 2 : 4) << p;
      points += free == 0;
      lines += free == 1;
      EXPECT_EQ(o.Site, "      ") << p;  // the derived record names no site
    }
    EXPECT_EQ(points, c.points);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(t.log, "");  // as many as the table: nothing written
  }
}

// Only a different number of orbits writes the two lists (the table's
// first): a table with one orbit changed but as many orbits writes nothing.
TEST(TabulixWyckoff, DifferingCountsGoToTheFileAndTheLog) {
  const Own_Directory dir("DifferingCountsGoToTheFileAndTheLog");
  korv::Space_Group_Type g;
  korv::Set_SpaceGroup("P m m m", g);
  korv::Space_Group_Type changed = g, fewer = g;
  changed.Wyckoff.Orbit(1).Positions(1) = "0.1,0,0";
  fewer.Wyckoff.Num_Orbit -= 1;
  korv::Wyckoff_Type w;
  const Transcript t = Drive("", [&] { Compute_Wyckoff_Orbits(fewer, &w); });
  const std::string file = file_text("Wyckoff_Positions.inf");
  EXPECT_EQ(Count(file, " => Special Wyckoff Positions for "), 2);
  EXPECT_EQ(Count(t.log, " => Special Wyckoff Positions for "), 2);
  EXPECT_EQ(w.Num_Orbit, 26);
  const Transcript same = Drive("", [&] { Compute_Wyckoff_Orbits(changed); });
  EXPECT_EQ(file_text("Wyckoff_Positions.inf"), "");
  EXPECT_EQ(same.log, "");
}

// One line of a table of Wyckoff positions made by cctbx
// (testdata/capture_wyckoff_positions.py).
struct Reference_Position {
  int number = 0;
  std::string hall, letter, site;
  int multiplicity = 0;
  std::vector<korv::Sym_Oper_Type> operators;  // on the line of the general position
};

// The settings of a reference: group number and Hall symbol.
using Reference = std::map<std::pair<int, std::string>, std::vector<Reference_Position>>;

Reference read_reference(const std::string& path) {
  Reference groups;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string c; std::getline(ss, c, '\t');) f.push_back(c);
    if (f.size() < 6) continue;
    Reference_Position r;
    r.number = std::atoi(f[0].c_str());
    r.hall = f[1];
    r.letter = f[2];
    r.multiplicity = std::atoi(f[3].c_str());
    r.site = f[4];
    if (f.size() > 7) {
      std::stringstream ops(f[7]);
      for (std::string op; std::getline(ops, op, ';');) {
        korv::Sym_Oper_Type o;
        korv::read_xsym(op, 1, o.Rotation, &o.Translation);
        r.operators.push_back(o);
      }
    }
    groups[{r.number, r.hall}].push_back(r);
  }
  return groups;
}

// Whether a group holds the given operators, translations modulo 1.
bool same_operators(const std::vector<korv::Sym_Oper_Type>& a, const korv::Space_Group_Type& b) {
  if (int(a.size()) != b.Multiplicity) return false;
  for (const korv::Sym_Oper_Type& op : a) {
    bool found = false;
    for (int j = 1; j <= b.Multiplicity && !found; ++j) {
      if (!(op.Rotation == b.SymOp(j).Rotation)) continue;
      found = true;
      for (int k = 1; k <= 3; ++k) {
        const float d = op.Translation(k) - b.SymOp(j).Translation(k);
        if (std::fabs(d - std::round(d)) > 1e-4f) found = false;
      }
    }
    if (!found) return false;
  }
  return true;
}

// Order of the site symmetry of a position text at a generic point
// (x, y, z = 0.1234, 0.2345, 0.3456): the operators of g, centring
// translations included, that leave the point where it is, modulo the
// lattice.
int site_order(const korv::Space_Group_Type& g, const std::string& text) {
  korv::Mat3i a{};
  korv::Vec3f t{};
  korv::read_xsym(text, 1, a, &t, false);
  const double u[3] = {0.1234, 0.2345, 0.3456};
  korv::Vec3f p;
  for (int i = 1; i <= 3; ++i) {
    double v = t(i);
    for (int j = 1; j <= 3; ++j) v += a(i, j) * u[j - 1];
    p(i) = float(v);
  }
  int q = 0;
  for (int k = 1; k <= g.Multiplicity; ++k) {
    const korv::Vec3f r = korv::applyso(g.SymOp(k), p);
    bool fixed = true;
    for (int i = 1; i <= 3; ++i) fixed = fixed && std::fabs(r(i) - p(i) - std::round(r(i) - p(i))) < 1e-4f;
    q += fixed;
  }
  return q;
}

// The groups whose special orbits the two passes do not all reach: a
// position whose opposite lies in another orbit, with no inversion to join
// them, is taken for one already held (P 3: 1c 2/3,1/3,z for the opposite
// of 1b 1/3,2/3,z); points on a line with more than one coordinate free
// (x,x,x) or on a plane are not searched, nor points at other values than
// eighths; and a line is taken for a held one when its free coordinates and
// fixed constants agree with one (x,x,0 and x,-x,0 written alike).  Their
// derived lists only lack orbits.
const int reference_misses[] = {93,  94,  98,  112, 116, 118, 123, 127, 132, 134, 136, 138, 139, 140, 143,
                                149, 156, 158, 174, 183, 187, 188, 189, 191, 193, 194, 208, 209, 210, 211,
                                212, 213, 214, 215, 216, 217, 221, 223, 224, 225, 227, 228, 229, 230};

// The special orbits of every group of the reference against the derived
// ones, in what does not hang on how a position is written: every derived
// orbit is special, its site symmetry times its multiplicity the order of
// the group; its multiplicity is one of the table's (as a multiset: the
// derived list never holds an orbit the table lacks); and outside the
// groups above, the number of orbits and their multiplicities are the
// table's.  Returns the number of groups that agree in everything.
int compare_with_reference(const Reference& groups) {
  int agree = 0;
  for (const auto& [setting, rows] : groups) {
    const int number = setting.first;
    SCOPED_TRACE("group " + std::to_string(number) + " " + rows.front().hall);
    korv::Space_Group_Type g;
    bool found = false;
    for (int i = 1; i <= korv::Num_Spgr_Info && !found; ++i) {
      if (korv::Spgr_Info(i).N != number) continue;
      korv::Set_SpaceGroup(korv::Spgr_Info(i).Hall, g);
      found = !korv::Symm_Error_Flag && same_operators(rows.front().operators, g);
    }
    EXPECT_TRUE(found) << "no setting holds the operators of " << rows.front().hall;
    if (!found) continue;
    korv::Wyckoff_Type w;
    Drive("", [&] { Compute_Wyckoff_Orbits(g, &w); });
    std::vector<int> expected, derived;
    for (const Reference_Position& r : rows)
      if (r.site != "1") expected.push_back(r.multiplicity);
    for (int k = 1; k <= w.Num_Orbit; ++k) {
      const korv::Wyckoff_Orbit_Type& o = w.Orbit(k);
      derived.push_back(o.Multiplicity);
      const std::string rep(korv::trimmed(o.Positions(1).view()));
      const int q = site_order(g, rep);
      EXPECT_GT(q, 1) << rep << " is no special position";
      EXPECT_EQ(q * o.Multiplicity, g.Multiplicity) << rep;
      EXPECT_EQ(o.Num_Positions * g.Num_Latt, o.Multiplicity) << rep;
    }
    std::sort(expected.begin(), expected.end());
    std::sort(derived.begin(), derived.end());
    EXPECT_TRUE(std::includes(expected.begin(), expected.end(), derived.begin(), derived.end()))
        << "an orbit of a multiplicity the table lacks";
    const bool miss = std::find(std::begin(reference_misses), std::end(reference_misses), number) !=
                      std::end(reference_misses);
    if (!miss) {
      EXPECT_EQ(derived, expected);
      // Built from its Hall symbol, the setting carries the symbol of the
      // first row of that Hall symbol, which may have no Wyckoff row.
      if (korv::find_wyckoff_by_hm(korv::fixed_text(korv::u_case(std::string(korv::trimmed(g.HM_Symbol))), 12)) > 0) {
        EXPECT_EQ(w.Num_Orbit, g.Wyckoff.Num_Orbit) << "the compiled-in table";
      }
    }
    agree += derived == expected;
  }
  return agree;
}

// Against the Wyckoff positions of the 230 groups made by cctbx
// (testdata/wyckoff_positions.tsv): counts of International Tables A
// checked by hand for P m m m (26), P 3 1 2 (11: 1a-1f, 2g-2i, 3j x,-x,0,
// 3k x,-x,1/2) and P 4_3 3 2 (4: 4a, 4b, 8c, 12d).
TEST(TabulixWyckoff, OrbitsAgreeWithTheReferenceTable) {
  const Own_Directory dir("OrbitsAgreeWithTheReferenceTable");
  korv::set_spgr_info();
  const Reference groups = read_reference(std::string(KORV_TEST_DATA_DIR) + "/wyckoff_positions.tsv");
  ASSERT_EQ(groups.size(), 230u);
  const struct {
    int number;
    size_t special;
  } counts[] = {{47, 26}, {149, 11}, {212, 4}};
  for (const auto& c : counts) {
    const auto at = groups.lower_bound({c.number, std::string()});
    ASSERT_TRUE(at != groups.end() && at->first.first == c.number);
    EXPECT_EQ(at->second.size(), c.special + 1) << c.number;
  }
  EXPECT_EQ(compare_with_reference(groups), 230 - int(std::size(reference_misses)));
}

// The two-fold axes x,-x,0 and x,-x,1/2 of P 3 1 2 (International Tables
// A: 3j, 3k, site ..2) are orbits of three lines; x,x,0, their text with
// its free coordinates written plain, is no axis of the group, and its
// orbit would be one of six lines that no operator but the identity fixes.
TEST(TabulixWyckoff, AxesOfTheirOwnOrbit) {
  const Own_Directory dir("AxesOfTheirOwnOrbit");
  korv::Space_Group_Type g;
  korv::Set_SpaceGroup("P 3 1 2", g);
  korv::Wyckoff_Type w;
  Drive("", [&] { Compute_Wyckoff_Orbits(g, &w); });
  int threes = 0;
  for (int k = 1; k <= w.Num_Orbit; ++k) {
    const korv::Wyckoff_Orbit_Type& o = w.Orbit(k);
    EXPECT_LE(o.Multiplicity, 3) << korv::trimmed(o.Positions(1).view());
    if (o.Multiplicity != 3) continue;
    ++threes;
    EXPECT_EQ(site_order(g, std::string(korv::trimmed(o.Positions(1).view()))), 2);
  }
  EXPECT_EQ(threes, 2);
}

}  // namespace tabulix_wyckoff_test

}  // namespace tabulix
