// Site analysis against hand-made group tables (P2_1/c, a body-centred
// pair), Seitz symbols with lettered fractions, the text scans.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korv_io_units.h"
#include "symmodes_sites.h"

namespace symmodes {
namespace symmodes_sites_test {

constexpr int sites_unit = 2;

void sites_set_operator(int g, std::initializer_list<std::initializer_list<int>> rot, korv::Vec3f t, const char* text) {
  group.Group_Rot[static_cast<size_t>(g)] = korv::Mat3i::from_rows(rot);
  group.Group_Trans[static_cast<size_t>(g)] = t;
  group.Group_Op_Texts[static_cast<size_t>(g)] = text;
}

// P 1 21/c 1: x,y,z; -x,y+1/2,-z+1/2; -x,-y,-z; x,-y+1/2,z+1/2.
void sites_p21c() {
  Reset_Tables();
  job.Lattice_Letter = "P";
  group.Num_Group_Ops = 4;
  sites_set_operator(1, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}, "x,y,z");
  sites_set_operator(2, {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {0, 0.5f, 0.5f}, "-x,y+1/2,-z+1/2");
  sites_set_operator(3, {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {0, 0, 0}, "-x,-y,-z");
  sites_set_operator(4, {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}, {0, 0.5f, 0.5f}, "x,-y+1/2,z+1/2");
}

void sites_put(int site, std::vector<korv::Vec3f> xs) {
  sites.Site_Natoms[static_cast<size_t>(site)] = static_cast<int>(xs.size());
  for (size_t a = 0; a < xs.size(); ++a) sites.Site_Atom_Positions[static_cast<size_t>(site)][a + 1] = xs[a];
}

std::string sites_trim(const std::string& s) {
  const size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

TEST(SymmodesSites, OperatorsOfASublatticeWithShifts) {
  sites_p21c();
  // The general position (0.1,0.2,0.3) and its images, two of them moved by
  // a lattice vector: -x,y+1/2,-z+1/2 gives (-0.1,0.7,0.2), stored at
  // (0.9,0.7,0.2) = image + (1,0,0); -x,-y,-z gives (-0.1,-0.2,-0.3),
  // stored at (0.9,0.8,0.7) = image + (1,1,1).
  sites_put(1, {{0.1f, 0.2f, 0.3f}, {0.9f, 0.7f, 0.2f}, {0.9f, 0.8f, 0.7f}, {0.1f, 0.3f, 0.8f}});
  korv::io::open_unit_memory(sites_unit);
  ASSERT_TRUE(Site_Operators(sites_unit, 1));
  korv::io::close_unit(sites_unit);
  EXPECT_EQ(sites_trim(sites.Site_Atom_Operators[1][1]), "(x,y,z) + (0,0,0)");
  EXPECT_EQ(sites_trim(sites.Site_Atom_Operators[1][2]), "(-x,y+1/2,-z+1/2) + (1,0,0)");
  EXPECT_EQ(sites.Site_Atom_Symops[1][2], "-x+1,y+1/2,-z+1/2");
  EXPECT_EQ(sites.Site_Atom_Symops[1][3], "-x+1,-y+1,-z+1");
  EXPECT_EQ(sites.Site_Atom_Symops[1][4], "x,-y+1/2,z+1/2");
}

TEST(SymmodesSites, AtomOutsideTheSublatticeIsFatal) {
  sites_p21c();
  sites_put(3, {{0.1f, 0.2f, 0.3f}, {0.5f, 0.5f, 0.5f}});
  korv::io::open_unit_memory(sites_unit);
  EXPECT_FALSE(Site_Operators(sites_unit, 3));
  const std::string listing = korv::io::memory_contents(sites_unit);
  korv::io::close_unit(sites_unit);
  EXPECT_NE(listing.find(" Fatal error: analysis for site  3"), std::string::npos);
  EXPECT_NE(listing.find(" => The atom at (  0.5000  0.5000  0.5000) does not belong to the same sublattice as that of "
                         "(  0.1000  0.2000  0.3000)"),
            std::string::npos);
}

TEST(SymmodesSites, CentringTranslationAndReturningVector) {
  // I lattice, operators 1 and -1: the second atom is the inverted first
  // one plus the centring (1/2,1/2,1/2); the identity is used by atom 1
  // only (one atom per operator).
  Reset_Tables();
  job.Lattice_Letter = "I";
  group.Num_Group_Ops = 2;
  sites_set_operator(1, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}, "x,y,z");
  sites_set_operator(2, {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {0, 0, 0}, "-x,-y,-z");
  sites_put(1, {{0.1f, 0.2f, 0.3f}, {0.4f, 0.3f, 0.2f}});
  korv::io::open_unit_memory(sites_unit);
  ASSERT_TRUE(Site_Operators(sites_unit, 1));
  EXPECT_EQ(sites_trim(sites.Site_Atom_Operators[1][2]), "(-x,-y,-z) + (1/2,1/2,1/2)");
  // (0.9,1.8,0.7) returns to atom 2: the difference (-0.5,-1.5,-0.5) is
  // the centring plus a lattice vector.
  int atom = 0;
  korv::Vec3f shift{};
  constexpr int screen_unit = sites_unit + 1;
  korv::io::open_unit_memory(screen_unit);
  ASSERT_TRUE(Returning_Vector(sites_unit, screen_unit, 1, {0.9f, 1.8f, 0.7f}, atom, shift));
  EXPECT_EQ(atom, 2);
  EXPECT_NEAR(shift(1), -0.5f, 1e-6);
  EXPECT_NEAR(shift(2), -1.5f, 1e-6);
  EXPECT_EQ(korv::io::memory_contents(screen_unit), "");
  // A position on neither atom: the warning on the screen and in the
  // listing with its two lines, and failure.
  EXPECT_FALSE(Returning_Vector(sites_unit, screen_unit, 1, {0.25f, 0.0f, 0.0f}, atom, shift));
  const std::string listing = korv::io::memory_contents(sites_unit), screen = korv::io::memory_contents(screen_unit);
  korv::io::close_unit(sites_unit);
  korv::io::close_unit(screen_unit);
  const std::string warning = " => Warning! no returning vector found for atom at:   0.2500  0.0000  0.0000\n";
  EXPECT_EQ(screen, warning);
  EXPECT_NE(listing.find(warning + " subsequent calculations are wrong!!!\n => Check the list of atoms in your input file!\n"),
            std::string::npos)
      << listing;
  EXPECT_EQ(atom, 2);
}

TEST(SymmodesSites, SeitzSymbolsWithLetteredFractions) {
  struct Case {
    const char* op;
    const char* translation;  // the three translation parts of the symbol
  };
  const Case cases[] = {
      {"x,y,z", " 0 0 0"},          {"-x+1/2,y,-z+1/2", " p 0 p"}, {"x,y,z-1/4", " 0 0-s"},
      {"x+3/8,y,z", " x 0 0"},      {"x+1/12,y,z", " 0 0 0"},     {"-y+2/3,x-y+1/3,z+5/6", " r q v"},
  };
  for (const Case& c : cases) {
    std::string seitz, element;
    Seitz_Symbol(c.op, seitz, nullptr, &element);
    ASSERT_EQ(seitz.size(), 12u) << c.op;
    EXPECT_EQ(seitz.substr(5, 6), c.translation) << c.op;
    EXPECT_EQ(seitz[0], '{');
    EXPECT_EQ(seitz[4], '|');
  }
  // Rotation parts from the symmetry-element symbols: identity, two-fold,
  // inversion (International Tables A, 11.1).
  std::string s;
  Seitz_Symbol("x,y,z", s);
  EXPECT_EQ(s, "{ 1 | 0 0 0}");
  Seitz_Symbol("-x,y,-z", s);
  EXPECT_EQ(s, "{ 2 | 0 0 0}");
  Seitz_Symbol("-x,-y,-z", s);
  EXPECT_EQ(s, "{-1 | 0 0 0}");
  // With a label: its part before "->", "(" as "_", blanks removed.
  const std::string label = "SYMM_K( 2) -> -x,y,-z";
  Seitz_Symbol("-x,y+1/2,-z", s, &label);
  EXPECT_EQ(s, "{SYMM_K_2|0p0}");
}

TEST(SymmodesSites, TextScans) {
  int count = -1;
  std::vector<int> pos = {7, 7};
  Substring_Positions("abxxxd   ", "xx", count, &pos);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(pos, (std::vector<int>{3, 4}));
  Substring_Positions("abc", "abcd", count);
  EXPECT_EQ(count, 0);
  Sign_Positions("-x+1/2,y,-z  ", count, pos);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(pos, (std::vector<int>{1, 3, 10}));
  Sign_Positions("x,y,z", count, pos);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(pos.empty());
}

TEST(SymmodesSites, MergedCoefficientsKeepOneVector) {
  auto occurrences = [](const std::string& t, const std::string& v) {
    int n = 0;
    Substring_Positions(t, v, n);
    return n;
  };
  std::string out;
  // Each part is a factor, a dot and the components, closed by ")".
  // Equal real and imaginary vector parts: one common vector.
  Merge_Coefficient_Text("c:1.1,0,-1)", "+i.1,0,-1)", out);
  EXPECT_EQ(occurrences(out, "1,0,-1"), 1) << out;
  EXPECT_EQ(occurrences(out, "i"), 1) << out;
  // Opposite parts: one vector as well, the sign taken into the factor.
  Merge_Coefficient_Text("c:1.1,0,-1)", "+i.-1,0,1)", out);
  EXPECT_EQ(occurrences(out, "1,0,-1"), 1) << out;
  EXPECT_EQ(occurrences(out, "-1,0,1"), 0) << out;
  EXPECT_EQ(occurrences(out, "-i"), 1) << out;
  // Unrelated parts: the plain join.
  Merge_Coefficient_Text("c:1.1,0,0)", "+i.0,1,0)", out);
  EXPECT_EQ(out, "c:1.1,0,0)+i.0,1,0)");
}

}  // namespace symmodes_sites_test
}  // namespace symmodes
