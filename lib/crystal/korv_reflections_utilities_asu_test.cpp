// Reciprocal asymmetric unit: the class tests, the map onto the unit and the
// printed description.
#include "korv_reflections_utilities.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <tuple>

#include "korv_io_units.h"
#include "korv_test_groups.h"


namespace korv_reflections_utilities_asu_test {
using namespace korv;

using korv::test::space_group;

// One index triple and the result expected for it. An out of (0,0,0) means the triple must be
// rejected, as the class tests report this through the returned vector alone.
struct Case {
  Vec3i in;
  Vec3i out;
};

// EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the message names
// the group, the input and the result, since one call covers several triples.
void expect_cases(const Space_Group_Type& g, std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    const Vec3i r = asu_hkl(c.in, g);
    EXPECT_TRUE(hkl_equali(r, c.out)) << g.HM_Symbol << " (" << c.in(1) << "," << c.in(2) << "," << c.in(3)
                                      << ") gave (" << r(1) << "," << r(2) << "," << r(3) << ")";
  }
}

Vec3i v(int h, int k, int l) { return Vec3i{{h, k, l}}; }

TEST(ReflAsu, ClassTestsOnHandPickedReflections) {
  // (2,-3,-1) has l negative, so its mate (-2,3,1) comes back; with l = 0 the sign of the
  // remaining indices decides, as for (0,-1,0).
  expect_cases(
      space_group("P -1"),
      {{v(1, 0, 0), v(1, 0, 0)}, {v(-1, 0, 0), v(1, 0, 0)}, {v(0, -1, 0), v(0, 1, 0)}, {v(2, -3, -1), v(-2, 3, 1)}});
  // With l = 0 both h and k must be non-negative, so neither (1,-1,0) nor its mate passes. With l
  // = 1 a negative h is allowed and (-1,0,1) stays as it is.
  expect_cases(space_group("P 1 2/m 1"), {{v(1, 1, 0), v(1, 1, 0)},
                                          {v(-1, -1, 0), v(1, 1, 0)},
                                          {v(1, -1, 0), v(0, 0, 0)},
                                          {v(-1, 1, 0), v(0, 0, 0)},
                                          {v(-1, 0, 1), v(-1, 0, 1)},
                                          {v(0, 0, -1), v(0, 0, 1)}});
  expect_cases(space_group("P m -3 m"),
               {{v(1, 2, 3), v(0, 0, 0)}, {v(3, 2, 1), v(3, 2, 1)}, {v(-3, -2, -1), v(3, 2, 1)}});
  // This class permutes indices only cyclically: (2,1,0) and (1,2,0) are not equivalent and both
  // are kept, while (0,1,0) is an image of (1,0,0) and must be rejected.
  expect_cases(
      space_group("P m -3"),
      {{v(2, 1, 0), v(2, 1, 0)}, {v(1, 2, 0), v(1, 2, 0)}, {v(1, 0, 0), v(1, 0, 0)}, {v(0, 1, 0), v(0, 0, 0)}});
  expect_cases(
      space_group("P -3"),
      {{v(1, 0, 0), v(1, 0, 0)}, {v(0, 1, 0), v(0, 0, 0)}, {v(1, -1, 1), v(0, 0, 0)}, {v(-1, 1, 0), v(0, 0, 0)}});
  // The sixfold axis relates (0,1,0) and (1,0,0), so just one may pass. Here it is (0,1,0), the
  // opposite choice to P -3 above.
  expect_cases(space_group("P 6/m"), {{v(0, 1, 0), v(0, 1, 0)}, {v(1, 1, 0), v(1, 1, 0)}, {v(1, 0, 0), v(0, 0, 0)}});
  // The class test alone rejects (0,1,0); the loop over the symmetry operators has to find its
  // accepted image.
  EXPECT_TRUE(hkl_equali(get_hequiv_asu(v(0, 1, 0), space_group("P m -3 m")), v(1, 0, 0)));
}

TEST(ReflAsu, ClassTestsByTextAndAxis) {
  EXPECT_TRUE(hkl_equali(asu_hkl_monoclinic(v(1, -1, 0)), v(0, 0, 0)));          // b by default
  // The axis text may have a leading blank and be in upper case. With k = 1 after the sign change,
  // a negative h is allowed.
  EXPECT_TRUE(hkl_equali(asu_hkl_monoclinic(v(1, -1, 0), " C"), v(-1, 1, 0)));   // its mate with c
  EXPECT_TRUE(hkl_equali(asu_hkl_monoclinic(v(1, 1, 2), "x"), v(0, 0, 0)));
  EXPECT_TRUE(hkl_equali(asu_hkl_tetragonal(v(2, 1, 1), " 4/MMM"), v(2, 1, 1)));
  EXPECT_TRUE(hkl_equali(asu_hkl_tetragonal(v(2, 1, 1), ""), v(0, 0, 0)));
  // For k = 0 this class needs l >= 0, so l = -1 fails; in the next check k = 1 and the same l
  // passes.
  EXPECT_TRUE(hkl_equali(asu_hkl_trigonal(v(1, 0, -1), "-31m"), v(0, 0, 0)));
  EXPECT_TRUE(hkl_equali(asu_hkl_trigonal(v(2, 1, -1), "-31m"), v(2, 1, -1)));
  EXPECT_TRUE(hkl_equali(asu_hkl_hexagonal(v(2, 1, 1), "6/mmm"), v(2, 1, 1)));
  EXPECT_TRUE(hkl_equali(asu_hkl_cubic(v(-3, -2, -1), "M-3M"), v(3, 2, 1)));
  EXPECT_TRUE(hkl_equali(asu_hkl_orthorhombic(v(-1, -2, -3)), v(1, 2, 3)));
  EXPECT_TRUE(hkl_equali(asu_hkl_orthorhombic(v(-1, 2, 3)), v(0, 0, 0)));
  // The origin gives (0,0,0) too, so the result cannot tell it from a rejected triple.
  EXPECT_TRUE(hkl_equali(asu_hkl_triclinic(v(0, 0, 0)), v(0, 0, 0)));
}

// A group built from operators (number 0) takes the class from its Laue
// symbol; an unknown symbol accepts nothing and write_asu reports it.
TEST(ReflAsu, GroupOutsideTheTablesByLaueSymbol) {
  Space_Group_Type g = space_group("P -3 1 m");
  // Number 0 lies outside the tables, which makes the Laue symbol decide the class from here on.
  g.Spg_Number = 0;
  set_text(g.Laue_Class, "-31m");
  EXPECT_TRUE(hkl_equali(asu_hkl(v(2, 1, -1), g), v(2, 1, -1)));
  EXPECT_TRUE(hkl_equali(asu_hkl(v(1, 0, -1), g), v(0, 0, 0)));
  set_text(g.Laue_Class, "xyz");
  EXPECT_TRUE(hkl_equali(asu_hkl(v(2, 1, 1), g), v(0, 0, 0)));
  // Clearing the error pair first ensures that the flag checked below was set by write_asu.
  init_err_refl();
  ASSERT_EQ(io::open_unit_memory(21), 0);
  write_asu(g, 21);
  EXPECT_EQ(io::memory_contents(21), "");
  io::close_unit(21);
  EXPECT_TRUE(Refl_Error_Flag);
  EXPECT_TRUE(text_equal(Refl_Error_Message, " SpaceGroup Laue Wrong"));
  // The message keeps a fixed length of 150, padded with blanks, and clearing it leaves 150 blanks
  // rather than an empty string.
  EXPECT_EQ(Refl_Error_Message.size(), 150u);
  // The flag stays set across other routines until init_err_refl.
  Reflection_List_Type l;
  init_reflist(l, 3);
  (void)get_maxnumref(0.5f, 100.0f);
  EXPECT_TRUE(Refl_Error_Flag);
  init_err_refl();
  EXPECT_FALSE(Refl_Error_Flag);
  EXPECT_EQ(Refl_Error_Message, std::string(150, ' '));
}

TEST(ReflAsu, WriteAsuLines) {
  const std::tuple<const char*, const char*> cases[] = {
      {"P m -3 m", "hkl: h >=0, k >=0, l >=0 with h >=k  and k >=l"},
      {"P 1 1 2/m", "hkl: k >=0, l >=0   h0l: h >=0"},
      {"P 2/m 1 1", "hkl: h >=0, l >=0   0kl: l >=0"},
      {"P -3 1 m", "hkl: h >=0, h >=k >0   and  h0l: h >=0, l >=0"},
  };
  for (const auto& [sym, text] : cases) {
    const Space_Group_Type g = space_group(sym);
    ASSERT_EQ(io::open_unit_memory(22), 0);
    write_asu(g, 22);
    // The stream takes its own copy of the text, so the unit can be closed before the lines are
    // read and opened again for the next group.
    std::istringstream in(io::memory_contents(22));
    io::close_unit(22);
    std::string l1, l2;
    std::getline(in, l1);
    std::getline(in, l2);
    EXPECT_EQ(l1, " => Reciprocal Asymmetric Unit ");
    const std::string expect = "    [" + fixed_text(g.Laue_Class, 5) + "]  " + fixed_text(text, 110);
    EXPECT_EQ(l2, expect) << sym;
    // 5 characters up to the bracket, 5 of symbol, 3 of closing text and 110 of description make
    // 123; trailing blanks count.
    EXPECT_EQ(l2.size(), 123u);
  }
}

// get_hequiv_asu lands in the unit on an equivalent of h (Friedel mates
// included), for a triple of every class.
TEST(ReflAsu, EquivalentInTheUnit) {
  for (const char* sym : {"P -1", "P 1 21/c 1", "P 2/m 1 1", "P b c a", "P 4/m", "I 41/a m d", "R -3", "R -3 c",
                          "P -3 1 m", "P 6/m", "P 63/m m c", "P a -3", "F d -3 m", "R -3 m:R"}) {
    const Space_Group_Type g = space_group(sym);
    for (int h = -3; h <= 3; ++h)
      for (int k = -3; k <= 3; ++k)
        for (int l = -3; l <= 3; ++l) {
          // The origin would fail the last check below, as its result is always (0,0,0).
          if (h == 0 && k == 0 && l == 0) continue;
          const Vec3i t{{h, k, l}};
          const Vec3i a = get_hequiv_asu(t, g);
          EXPECT_TRUE(hkl_equivi(t, a, g, true)) << sym << " " << h << k << l;
          // Testing the result again catches the fallback of get_hequiv_asu, which returns the
          // last image when no image is accepted.
          const Vec3i b = asu_hkl(a, g);
          EXPECT_FALSE(hkl_equali(b, Vec3i{})) << sym << " " << h << k << l;
        }
  }
}

}  // namespace korv_reflections_utilities_asu_test
