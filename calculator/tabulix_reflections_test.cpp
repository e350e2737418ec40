// The reflections menu: absences, multiplicities, equivalents with phases
// and lists of unique reflections.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "tabulix_reflections.h"
#include "tabulix_test_console.h"

namespace tabulix {
namespace tabulix_reflections_test {

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

korv::Space_Group_Type group(const char* symbol) {
  korv::Space_Group_Type g;
  korv::Set_SpaceGroup(symbol, g);
  EXPECT_FALSE(korv::Symm_Error_Flag) << symbol;
  return g;
}

korv::Cell_Type cubic(float a) {
  korv::Cell_Type c;
  korv::set_crystal_cell(korv::Vec3f{{a, a, a}}, korv::Vec3f{{90.0f, 90.0f, 90.0f}}, c);
  return c;
}

TEST(TabulixReflections, SystematicAbsences) {
  // Reflection conditions of International Tables A, chapter 2.2.13.
  struct Case {
    const char* group;
    const char* hkl;
    bool absent;
  } cases[] = {{"P 1 2/c 1", "0 0 1", true},  {"P 1 2/c 1", "0 0 2", false}, {"P 1 2/c 1", "1 0 1", true},
               {"P 1 2/c 1", "1 1 1", false}, {"P 21 21 21", "1 0 0", true}, {"P 21 21 21", "2 0 0", false},
               {"F m -3 m", "1 0 0", true},   {"F m -3 m", "1 1 1", false},  {"F m -3 m", "1,1,0", true},
               {"I m -3 m", "1 0 0", true},   {"I m -3 m", "1 1 0", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.group) + " / " + c.hkl);
    const Transcript t =
        Drive(std::string(c.group) + "\n" + c.hkl + "\n\n0 0 0\n", [] { Systematic_Absence_Option(); });
    EXPECT_EQ(Count(t.screen, " This reflexion IS a Systematic Absence\n"), c.absent ? 1 : 0);
    EXPECT_EQ(Count(t.screen, " This reflexion IS NOT a Systematic Absence\n"), c.absent ? 0 : 1);
    EXPECT_EQ(Count(t.screen, "  Reflection hkl (0 0 0 for exit): "), 2);
    EXPECT_EQ(t.log, "");
  }
}

TEST(TabulixReflections, Multiplicities) {
  // Multiplicities of the general and special forms (Friedel's law),
  // International Tables A, Table 10.1.2.2.
  struct Case {
    const char* group;
    const char* hkl;
    int m;
  } cases[] = {{"P m -3 m", "1 0 0", 6}, {"P m -3 m", "1 2 3", 48}, {"P m -3 m", "1 1 0", 12},
               {"P m -3 m", "1 1 1", 8}, {"P 1", "1 2 3", 2},       {"P 1 2/m 1", "0 1 0", 2},
               {"P 1 2/m 1", "1 2 3", 4}, {"P 4/m m m", "1 2 0", 8}, {"P 6/m m m", "1 2 3", 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.group) + " / " + c.hkl);
    // The reflection is typed across two lines: the read goes on.
    std::string hkl = c.hkl;
    hkl.replace(hkl.rfind(' '), 1, "\n");
    const Transcript t = Drive(std::string(c.group) + "\n\n" + hkl + "\n\n0 0 0\n",
                               [] { Reflection_Multiplicity_Option(); });
    char expect[80];
    int h, k, l;
    std::sscanf(c.hkl, "%d %d %d", &h, &k, &l);
    std::snprintf(expect, sizeof expect, "      Multiplicity of reflection: %4d%4d%4d : %6d\n", h, k, l, c.m);
    EXPECT_EQ(Count(t.screen, expect), 1);
  }
}

TEST(TabulixReflections, NonNumberAsksAgain) {
  const Transcript t = Drive("P m -3 m\n1 x 0\n1 0 0\n\n0 0 0\n", [] { Reflection_Multiplicity_Option(); });
  EXPECT_EQ(Count(t.screen, "  Reflection hkl (0 0 0 for exit): "), 3);
  EXPECT_EQ(Count(t.screen, "Multiplicity of reflection:    1   0   0 :      6"), 1);
}

TEST(TabulixReflections, EquivalentsWithPhases) {
  // P 21 21 21 (International Tables A, group 19): x,y,z; -x+1/2,-y,z+1/2;
  // -x,y+1/2,-z+1/2; x+1/2,-y+1/2,-z.  For (1 2 3) the shift -360 h.t is
  // 0, -720, -900, -540 degrees.
  struct Case {
    const char* group;
    float phi;
    std::map<std::vector<int>, float> expect;
  } cases[] = {
      {"P 21 21 21", 30.0f, {{{1, 2, 3}, 30.0f}, {{-1, -2, 3}, 30.0f}, {{-1, 2, -3}, 210.0f}, {{1, -2, -3}, 210.0f}}},
      {"P -1", 30.0f, {{{1, 2, 3}, 30.0f}, {{-1, -2, -3}, 30.0f}}},
      {"P 1", 400.0f, {{{1, 2, 3}, 400.0f}}},  // the typed phase is kept as typed
      // I centring adds no new indices; the inversion adds the Friedel mates.
      {"I m m m", 0.0f,
       {{{1, 2, 3}, 0.0f}, {{-1, -2, 3}, 0.0f}, {{-1, 2, -3}, 0.0f}, {{1, -2, -3}, 0.0f},
        {{-1, -2, -3}, 0.0f}, {{1, 2, -3}, 0.0f}, {{1, -2, 3}, 0.0f}, {{-1, 2, 3}, 0.0f}}},
  };
  std::vector<Phased_Reflection> list;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    const korv::Space_Group_Type g = group(c.group);
    const int n = Equivalent_List(g, korv::Vec3i{{1, 2, 3}}, c.phi, list);
    ASSERT_EQ(n, static_cast<int>(c.expect.size()));
    EXPECT_EQ(list[0].h, (korv::Vec3i{{1, 2, 3}}));
    for (int i = 0; i < n; ++i) {
      const korv::Vec3i& k = list[static_cast<size_t>(i)].h;
      const auto it = c.expect.find({k(1), k(2), k(3)});
      ASSERT_NE(it, c.expect.end()) << k(1) << " " << k(2) << " " << k(3);
      EXPECT_NEAR(list[static_cast<size_t>(i)].phase, it->second, 1e-3);
    }
  }
}

TEST(TabulixReflections, EquivalentListing) {
  const Transcript minus1 = Drive("P -1\n1 2 3 30\n\n0 0 0 90\n", [] { Equivalent_Reflections_List(); });
  EXPECT_NE(minus1.screen.find("\n        1   2   3    30.0            -1  -2  -3    30.0\n"), std::string::npos);
  // P m -3 m: 48 entries on 24 lines, a pause after lines 12 and 24, then the final one.
  const Transcript cube = Drive("P m -3 m\n1 2 3 0\n\n\n\n0 0 0 0\n", [] { Equivalent_Reflections_List(); });
  EXPECT_EQ(Count(cube.screen, "    0.0          "), 24);
  EXPECT_EQ(Count(cube.screen, " => Press <enter> to continue ..."), 3);
}

TEST(TabulixReflections, IntoTheAsymmetricUnit) {
  // In P 1 the unit holds one of h and -h: 1 2 3 is in it, -1 -2 -3 only by
  // its Friedel mate, so that one prints nothing.
  const Transcript t = Drive("P 1\n1 2 3 45\n\n-1 -2 -3 45\n\n0 0 0 0\n", [] { Reflections_Into_ASU(); });
  EXPECT_EQ(Count(t.screen, " Reflection in asymmetric unit: "), 1);
  EXPECT_EQ(Count(t.screen, " Reflection in asymmetric unit:    1   2   3    45.0\n"), 1);
}

TEST(TabulixReflections, AsymmetricUnitOption) {
  // m-3m: the equivalent of (3 -1 2) with h >= k >= l >= 0 is (3 2 1).
  const Transcript t = Drive("P m -3 m\n\n1 2\n3,-1,2\n\n\n", [] { Reciprocal_ASU_Option(); });
  EXPECT_EQ(Count(t.screen, " Enter a reflection [3 integers] <cr> -> stops: "), 3);
  EXPECT_EQ(Count(t.screen, " => Space Group (HM/Hall/Num): "), 2);  // asked again after the blank
  const auto at = t.screen.find(" Input reflection:    3  -1   2   Equivalent reflection in A.U.: ");
  ASSERT_NE(at, std::string::npos);
  const std::string eq = t.screen.substr(at + 66, 12);
  int h, k, l;
  ASSERT_EQ(std::sscanf(eq.c_str(), "%d %d %d", &h, &k, &l), 3);
  std::vector<int> sorted{std::abs(h), std::abs(k), std::abs(l)};
  EXPECT_EQ(h * h + k * k + l * l, 14);
  EXPECT_EQ(std::abs(h) + std::abs(k) + std::abs(l), 6);
}

// Number of lattice vectors h != 0 with |h|^2 <= n2 and the number of
// classes {h >= k >= l >= 0} among them: a brute-force count.
void count_sphere(int n2, long& points, long& cubic_classes) {
  points = cubic_classes = 0;
  const int r = static_cast<int>(std::sqrt(double(n2))) + 1;
  for (int h = -r; h <= r; ++h)
    for (int k = -r; k <= r; ++k)
      for (int l = -r; l <= r; ++l) {
        const int q = h * h + k * k + l * l;
        if (q == 0 || q > n2) continue;
        ++points;
        if (h >= k && k >= l && l >= 0) ++cubic_classes;
      }
}

TEST(TabulixReflections, UniqueListHoldsEveryReflectionPastTenThousand) {
  // a = 60 A: s = |h| / 120.  The limits sit between two shells.
  struct Case {
    const char* group;
    float smax;
    int n2;  // largest h^2 + k^2 + l^2 inside
    bool cubic;
  } cases[] = {{"P m -3 m", 0.4501f, 2917, true}, {"P 1", 0.2001f, 576, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    long points = 0, classes = 0;
    count_sphere(c.n2, points, classes);
    korv::Array1<korv::Reflect_Type> list;
    const int n = Unique_Reflections(cubic(60.0f), group(c.group), c.smax, 0.0f, list);
    EXPECT_GT(n, 10000);
    EXPECT_EQ(n, c.cubic ? classes : points / 2);
    long total = 0;
    for (int i = 1; i <= n; ++i) {
      total += list(i).mult;
      if (i > 1) {
        EXPECT_LE(list(i - 1).s, list(i).s);
      }
    }
    EXPECT_EQ(total, points);
  }
}

TEST(TabulixReflections, UniqueFile) {
  // 4 A cube, P m -3 m, s <= 0.2501: d >= 2 A, the classes 100, 110, 111,
  // 200 with s = sqrt(h^2+k^2+l^2) / 8; the end s = 0.25 of (200) included.
  const std::string script = "P m -3 m\n4 4 4\n90 90 90\n0.2501 0\nUniqueFile.hkl\n0 0.18\nUniqueFile.hkl\n0 0\n";
  const Transcript t = Drive(script, [] { Unique_Reflections_File(); });
  const std::string f = file_text("UniqueFile.hkl");
  // The second list replaced the first.
  EXPECT_EQ(f.rfind("    LIST OF UNIQUE REFLECTIONS\n ================================\n", 0), 0u);
  EXPECT_NE(f.find(" => List of reflections within:   0.0000  0.1800 1/Ang\n"), std::string::npos);
  EXPECT_NE(f.find("   h   k   l    m     1/d         #\n   ================================\n"
                   "   1   0   0    6   0.12500       1\n   1   1   0   12   0.17678       2\n"),
            std::string::npos);
  EXPECT_EQ(f.find("   1   1   1    8"), std::string::npos);
  EXPECT_EQ(Count(t.screen, " Name of the output file: "), 2);

  Drive("P m -3 m\n4 4 4 90 90 90\n0.2501 0\nUniqueFile2.hkl\n0 0\n", [] { Unique_Reflections_File(); });
  const std::string g = file_text("UniqueFile2.hkl");
  EXPECT_NE(g.find(" => List of reflections within:   0.2501  0.0000 1/Ang\n"), std::string::npos);
  EXPECT_NE(g.find("   1   1   1    8   0.21651       3\n   2   0   0    6   0.25000       4\n"), std::string::npos);
}

TEST(TabulixReflections, UniqueFileRefusals) {
  // A cell that closes no volume, then a file that cannot be created: each
  // is reported and asked again.
  const Transcript t = Drive("P 1\n4 4 4 170 40 40\n\n4 4 4 90 90 90\n0.13 0\nno_dir/x.hkl\n\nUniqueOk.hkl\n0 0\n",
                             [] { Unique_Reflections_File(); });
  EXPECT_EQ(Count(t.screen, "Bad cell parameters"), 1);
  EXPECT_EQ(Count(t.screen, " => The file no_dir/x.hkl cannot be created"), 1);
  EXPECT_EQ(Count(t.screen, " Name of the output file: "), 2);
  // A blank name creates no file either: it is refused and asked again.
  const Transcript blank =
      Drive("P 1\n4 4 4 90 90 90\n0.13 0\n\n\nUniqueAfterBlank.hkl\n0 0\n", [] { Unique_Reflections_File(); });
  EXPECT_EQ(Count(blank.screen, " cannot be created"), 1);
  EXPECT_EQ(Count(blank.screen, " Name of the output file: "), 2);
  EXPECT_EQ(Count(file_text("UniqueAfterBlank.hkl"), "    2   0.12500       "), 3);
  // P 1, 4 A cube, s <= 0.13: the three axial reflections (one of each
  // Friedel pair), s = 1/8.
  const std::string f = file_text("UniqueOk.hkl");
  EXPECT_EQ(Count(f, "    2   0.12500       "), 3);
  EXPECT_NE(f.find("   1   0   0    2   0.12500"), std::string::npos);
}

TEST(TabulixReflections, MenuAnswers) {
  struct Case {
    const char* answer;
    int n;
  } cases[] = {{"5", 1}, {" 5", 1}, {"7", 0}, {"05", 0}, {"5x", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const Transcript t = Drive(std::string(c.answer) + "\n\n\n", [] { Reflections_Menu(); });
    EXPECT_EQ(Count(t.screen, "     Output List of Unique Reflections to a file  "), c.n);
    EXPECT_EQ(Count(t.screen, "     Reflections Menu "), 2);
  }
}

}  // namespace tabulix_reflections_test

}  // namespace tabulix

namespace tabulix {
namespace tabulix_reflections_test {

TEST(TabulixReflections, EquivalentsInEveryGroup) {
  // For every standard setting: a general reflection has as many distinct
  // equivalents as the point group has operations (Multiplicity over the
  // centring translations), and for a reflection that is not absent every
  // operator giving the same indices gives the same phase (otherwise the
  // structure factor would vanish; International Tables B, 1.4.2).
  std::vector<Phased_Reflection> list;
  const korv::Vec3i general{{1, 2, 7}};
  const korv::Vec3i probes[] = {{{1, 0, 0}}, {{0, 0, 2}}, {{1, 1, 0}}, {{2, 1, 3}}, {{0, 2, 4}}};
  for (int number = 1; number <= 230; ++number) {
    SCOPED_TRACE(number);
    korv::Space_Group_Type g;
    korv::Set_SpaceGroup(std::to_string(number), g);
    ASSERT_FALSE(korv::Symm_Error_Flag);
    const int order = g.Multiplicity / g.Num_Latt;
    EXPECT_EQ(Equivalent_List(g, general, 0.0f, list), order);
    for (const korv::Vec3i& h : probes) {
      if (korv::hkl_absenti(h, g)) continue;
      const int n = Equivalent_List(g, h, 0.0f, list);
      for (int i = 2; i <= g.Multiplicity; ++i) {
        korv::Vec3i k;
        float ph = 0.0f;
        korv::hkl_rpi(h, 0.0f, g.SymOp(i), k, ph);
        for (int j = 0; j < n; ++j) {
          if (!(list[size_t(j)].h == k)) continue;
          const float d = std::fmod(std::fabs(ph - list[size_t(j)].phase), 360.0f);
          EXPECT_LT(std::min(d, 360.0f - d), 0.01f) << "operator " << i;
        }
      }
    }
  }
}

}  // namespace tabulix_reflections_test

}  // namespace tabulix
