// Special Wyckoff orbits derived from the operators against the table.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "korv_crystallographic_symmetry.h"
#include "korv_symmetry_tables.h"
#include "tabulix_test_console.h"
#include "tabulix_wyckoff.h"

namespace tabulix {
namespace {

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

}  // namespace
}  // namespace tabulix
namespace tabulix {
namespace {

TEST(TabulixWyckoff, TriclinicMonoclinicAndOrthorhombicGroupsAgreeWithTheTable) {
  const Own_Directory dir("TriclinicMonoclinicAndOrthorhombicGroupsAgreeWithTheTable");
  // Groups 1 to 74 in their standard settings: the orbits derived from the
  // operators are as many as the Wyckoff table of International Tables A
  // lists.  (In the higher systems the derivation leaves out special points
  // of screw axes and glide-related lines and merges a position with its
  // inverse; there the counts differ.)
  korv::set_spgr_info();
  for (int number = 1; number <= 74; ++number) {
    SCOPED_TRACE(number);
    korv::Space_Group_Type g;
    korv::Set_SpaceGroup(std::to_string(number), g);
    korv::Wyckoff_Type w;
    const Transcript t = Drive("", [&] { Compute_Wyckoff_Orbits(g, &w); });
    EXPECT_EQ(w.Num_Orbit, g.Wyckoff.Num_Orbit);
    EXPECT_EQ(t.log, "");
  }
  // A differing group writes both lists to the file and the log.
  korv::Space_Group_Type p3;
  korv::Set_SpaceGroup("P 3", p3);
  const Transcript t = Drive("", [&] { Compute_Wyckoff_Orbits(p3); });
  EXPECT_EQ(Count(file_text("Wyckoff_Positions.inf"), " => Special Wyckoff Positions for "), 2);
  EXPECT_EQ(Count(t.log, " => Special Wyckoff Positions for "), 2);
}

}  // namespace
}  // namespace tabulix
