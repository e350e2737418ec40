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
  // P 1 2/m 1 a-n, P m m m A-Z (26 special ones).
  struct Case {
    const char* group;
    int orbits;
  } cases[] = {{"P 1", 0}, {"P -1", 8}, {"P 1 2/m 1", 14}, {"P 1 2 1", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    korv::Space_Group_Type g;
    korv::Set_SpaceGroup(c.group, g);
    korv::Wyckoff_Type w;
    Drive("", [&] { Compute_Wyckoff_Orbits(g, &w); });
    EXPECT_EQ(w.Num_Orbit, c.orbits);
    EXPECT_EQ(g.Wyckoff.Num_Orbit, c.orbits);
    EXPECT_EQ(file_text("Wyckoff_Positions.inf"), "");  // counts agree: nothing written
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
    EXPECT_EQ(n, g.Wyckoff.Num_Orbit == 0 ? 1 : 2) << heading;  // an empty table writes no block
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

}  // namespace tabulix_wyckoff_test

}  // namespace tabulix
