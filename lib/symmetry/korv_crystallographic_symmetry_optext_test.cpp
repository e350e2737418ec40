/*
 * Checks the readers and writers of operator texts and symmetry codes, first against tables of
 * exact results, then by writing generated operators and reading them back. Failures are reported
 * through the shared Symm_Error_Flag and Symm_Error_Message, which a later reading overwrites, so
 * the state has to be looked at before the next call. Writers fill a string whose length the
 * caller has set, so the tests make a blank string first and compare the trimmed result. The
 * generated cases start from fixed seeds and therefore repeat from run to run.
 */
#include "korv_crystallographic_symmetry_optext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry_records.h"
#include "korv_math_general.h"
#include "korv_text.h"

namespace korv {
namespace korv_crystallographic_symmetry_optext_test {

// Row i holds the x, y, z coefficients of field i, so {{0,-1,0},{1,-1,0},{0,0,1}} stands for
// "-y,x-y,z".
Mat3i rows(std::initializer_list<std::initializer_list<int>> r) { return Mat3i::from_rows(r); }

// The message is padded to a fixed length. Trimming takes off the padding but leaves the leading
// blank, which is why the expected messages below begin with one. The copy stays valid after the
// next reading changes the global.
std::string msg() { return std::string(trimmed(Symm_Error_Message)); }

struct Read {
  Mat3i rot;
  Vec3f tr;
};

// Leaves the error state as read_xsym set it, for the caller to inspect. With check absent a
// singular rotation is an error; pass false for operators that may be singular.
Read read(std::string_view text, std::optional<bool> check = std::nullopt) {
  Read r;
  read_xsym(text, 1, r.rot, &r.tr, check);
  return r;
}

// The writer cuts at len without reporting it, so len must exceed the longest text expected, or a
// round trip fails for lack of room alone.
std::string text_of(const Mat3i& rot, const Vec3f& tr, size_t len = 60) {
  std::string t = blank_text(len);
  get_symsymbi(rot, tr, t);
  return std::string(trimmed(t));
}

// ---- Reading -----------------------------------------------------------------

TEST(ReadXsym, ReadsRotationAndTranslation) {
  struct Case {
    const char* text;
    Mat3i rot;
    Vec3f tr;
  };
  const std::vector<Case> cases = {
      {"x,y,z", rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), {{0, 0, 0}}},
      {"-x+1/2,y,-z+1/2", rows({{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}), {{0.5f, 0, 0.5f}}},
      {" X, Y ,Z", rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), {{0, 0, 0}}},
      {"y-x,-x,z", rows({{-1, 1, 0}, {-1, 0, 0}, {0, 0, 1}}), {{0, 0, 0}}},
      {"x+1/12,y,z", rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), {{1.0f / 12.0f, 0, 0}}},
      {"x+0.25,y,z", rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), {{0.25f, 0, 0}}},
      {"x+.25,y,z", rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), {{0.25f, 0, 0}}},
      {"1/2+x,y,z", rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), {{0.5f, 0, 0}}},
      {"2x,y,z", rows({{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}), {{0, 0, 0}}},
      // coefficient digits leave the translation sign alone
      {"1/2-2y,x,z", rows({{0, -2, 0}, {1, 0, 0}, {0, 0, 1}}), {{0.5f, 0, 0}}},
      // "12x": the 1 is translation, the 2 the coefficient
      {"12x,y,z", rows({{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}), {{1.0f, 0, 0}}},
      {"x-1/4,-y-3/4,z+5/6", rows({{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}), {{-0.25f, -0.75f, 5.0f / 6.0f}}},
      // "*" separates fields; a letter given twice keeps its last term
      {"x*y*z", rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), {{0, 0, 0}}},
      {"x-x+y,y,z", rows({{-1, 1, 0}, {0, 1, 0}, {0, 0, 1}}), {{0, 0, 0}}},
      // whatever follows the third separator is ignored
      {"x,y,z,+1", rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), {{0, 0, 0}}},
      // a slash without digits divides by nothing
      {"x+3/,y,z", rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), {{3.0f, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Read r = read(c.text);
    EXPECT_FALSE(Symm_Error_Flag) << msg();
    EXPECT_EQ(r.rot, c.rot);
    // Translations are compared with a tolerance because values such as 5/6 have no exact float
    // form; rotation elements are integers and must match exactly.
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(r.tr(i), c.tr(i), 1e-6f);
  }
}

TEST(ReadXsym, StartPositionAndOptionalTranslation) {
  Mat3i rot;
  // Start counts from 1: "SYMM" takes positions 1 to 4 and the blank position 5, so 6 is the minus
  // sign of "-x".
  read_xsym("SYMM -x,y+1/2,-z", 6, rot);
  EXPECT_FALSE(Symm_Error_Flag) << msg();
  EXPECT_EQ(rot, rows({{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}));
  // The nines show that a field without a translation is set to zero and not left as the caller
  // had it.
  Vec3f tr{{9, 9, 9}};
  read_xsym("SYMM -x,y+1/2,-z", 6, rot, &tr);
  EXPECT_FLOAT_EQ(tr(2), 0.5f);
  EXPECT_FLOAT_EQ(tr(1), 0.0f);
}

// In "x+1/0,y,z" the rotation is the identity, yet the zero denominator gives the same message as
// a singular matrix. A trailing comma makes a blank third field, while a missing one makes the
// third row repeat the second.
TEST(ReadXsym, ErrorTextsAreExact) {
  struct Case {
    const char* text;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"x,x,z", " The above operator is wrong: x,x,z"},
      {"x,y", " The above operator is wrong: x,y"},  // third row repeats the second
      {"x,y,", " Blank operator field"},
      {"x, ,z", " Blank operator field"},
      {"", " Blank operator field"},
      {"x,y;z", " Invalid character... ; in operator string"},
      {"x,y,q", " Invalid character... q in operator string"},
      {"x+1/0,y,z", " The above operator is wrong: x+1/0,y,z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    read(c.text);
    EXPECT_TRUE(Symm_Error_Flag);
    EXPECT_EQ(msg(), c.message);
    // The message keeps its 150 characters whatever the length of the text put in it.
    EXPECT_EQ(Symm_Error_Message.size(), 150u);
  }
  // The next reading clears the state.
  read("x,y,z");
  EXPECT_FALSE(Symm_Error_Flag);
  EXPECT_EQ(Symm_Error_Message, blank_text(150));
}

TEST(ReadXsym, SingularCheckCanBeSwitchedOff) {
  Read r = read("x,x,z", false);
  EXPECT_FALSE(Symm_Error_Flag);
  EXPECT_EQ(r.rot, rows({{1, 0, 0}, {1, 0, 0}, {0, 0, 1}}));
  r = read("x,y", false);
  EXPECT_FALSE(Symm_Error_Flag);
  EXPECT_EQ(r.rot, rows({{1, 0, 0}, {0, 1, 0}, {0, 1, 0}}));
  // determinant 2 is not singular
  read("2x,y,z", true);
  EXPECT_FALSE(Symm_Error_Flag);
}

// The ";" is met only in the third field, after the first two have been stored. A caller must
// therefore test the flag, since a failed reading does not leave the outputs untouched.
TEST(ReadXsym, PartialResultOnFailure) {
  Read r = read("-x+1/2,y+1/4,z;");
  EXPECT_TRUE(Symm_Error_Flag);
  EXPECT_EQ(r.rot(1, 1), -1);
  EXPECT_EQ(r.rot(2, 2), 1);
  EXPECT_FLOAT_EQ(r.tr(1), 0.5f);
  EXPECT_FLOAT_EQ(r.tr(2), 0.25f);
}

TEST(ReadMsymm, FieldsTimeInversionAndErrors) {
  Mat3i rot;
  // Neither +1, -1 nor 0, so the first check would show an inv that was never written.
  int inv = 7;
  read_msymm("-u,-v,w,-1", rot, inv);
  EXPECT_FALSE(Symm_Error_Flag) << msg();
  EXPECT_EQ(rot, rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}));
  EXPECT_EQ(inv, -1);

  // Leading blanks and an upper-case keyword are accepted.
  read_msymm("  MSYM v,-u,w,+1", rot, inv);
  EXPECT_FALSE(Symm_Error_Flag) << msg();
  EXPECT_EQ(rot, rows({{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}));
  EXPECT_EQ(inv, 1);

  read_msymm("dsym u,v,w, 1", rot, inv);
  EXPECT_EQ(rot, rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  EXPECT_EQ(inv, 1);

  // inv still holds 1 from the call before, so the 0 shows that an unreadable last field resets
  // it.
  read_msymm("u,v,w,x", rot, inv);
  EXPECT_EQ(inv, 0);  // no integer: no error
  EXPECT_FALSE(Symm_Error_Flag);

  read_msymm("u,v,q,1", rot, inv);
  EXPECT_TRUE(Symm_Error_Flag);
  EXPECT_EQ(msg(), " Invalid character... q in Sym. Op.");
  // The upper-case V is accepted, but x is refused: the letters of read_xsym are not valid in a
  // magnetic operator.
  read_msymm("u,V,x,1", rot, inv);
  EXPECT_EQ(msg(), " Invalid character... x in Sym. Op.");
  read_msymm("u, ,w,1", rot, inv);
  EXPECT_EQ(msg(), " Blank operator field u, ,w,1");

  // singular: accepted unless checked
  read_msymm("u,u,w,1", rot, inv);
  EXPECT_FALSE(Symm_Error_Flag);
  read_msymm("u,u,w,1", rot, inv, true);
  EXPECT_TRUE(Symm_Error_Flag);
  EXPECT_EQ(msg(), " The above operator is wrong u,u,w,1");
}

// The rotation alone cannot tell an axis from a screw axis, so "-x,-y,z" and "1/2-x,-y,z+1/2"
// share the summary "2 or 21". Determinant and trace separate the kinds listed: 1 and -1 for that
// twofold axis, -1 and 1 for the mirror, -1 and -2 for "-6".
TEST(CheckGenerator, KindsAndFailures) {
  struct Case {
    const char* text;
    bool ok;
    const char* summary;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"-x,-y,z", true, "2 or 21  [undet. loc.]", ""},
      {"-x,-y,-z", true, "-1  [undet. loc.]", ""},
      {"1/2-x,-y,z+1/2", true, "2 or 21  [undet. loc.]", ""},
      {"x,y,z", true, "1  [undet. loc.]", ""},
      {"-y,x-y,z+1/3", true, "3 or 31/32  [undet. loc.]", ""},
      {"x-y,x,z+1/6", true, "6 or 61,62,...  [undet. loc.]", ""},
      {"-y,x,z+1/4", true, "4 or 41,42...  [undet. loc.]", ""},
      {"x+1/2,-y,z", true, "m or g  [undet. loc.]", ""},
      {"y,-x,-z", true, "-4  [undet. loc.]", ""},
      {"-z,-x,-y", true, "-3  [undet. loc.]", ""},
      {"y,-x+y,-z", true, "-3  [undet. loc.]", ""},
      {"-y,x-y,-z", true, "-6  [undet. loc.]", ""},
      {"2x,y,z", false, "", "The matrix corresponding to a generator has a determinant with absolute value different of 1.0"},
      {"x/2,y,z", false, "", "The matrix corresponding to a generator has non-integer values!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts as the opposite of the expected result, so a call that never sets ok fails the check.
    bool ok = !c.ok;
    std::string summary = blank_text(40);
    check_generator(c.text, ok, &summary);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(Symm_Error_Flag, !c.ok);
    EXPECT_EQ(msg(), c.message);
    // The summary is compared for accepted generators only; the empty summaries of the two
    // rejected rows are not looked at.
    if (c.ok) {
      EXPECT_EQ(std::string(trimmed(summary)), c.summary);
    }
  }
  // No entry for (trace 3, det 2): the caller's text is kept.
  bool ok = true;
  std::string summary = fixed_text("kept", 40);
  // The suffix is appended even though the generator is rejected, so a filled summary does not
  // mean success; ok has to be tested.
  check_generator("3x,y,z", ok, &summary);
  EXPECT_FALSE(ok);
  EXPECT_EQ(std::string(trimmed(summary)), "kept  [undet. loc.]");
  check_generator("-x,-y,z", ok);  // summary absent
  EXPECT_TRUE(ok);
}

// ---- Writing -----------------------------------------------------------------

TEST(GetSymsymbi, Layout) {
  EXPECT_EQ(text_of(rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), {{0.5f, 0.5f, 0}}), "x+1/2,y+1/2,z");
  EXPECT_EQ(text_of(rows({{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}), {{0, 0, 1.0f / 3.0f}}), "-y,x-y,z+1/3");
  EXPECT_EQ(text_of(rows({{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}), {{0, 0.5f, 0.5f}}), "-x,y+1/2,-z+1/2");
  EXPECT_EQ(text_of(rows({{2, 0, 0}, {0, -2, 1}, {0, 0, 1}}), {{0, 0, 0}}), "2x,-2y+z,z");
  // zero rows: an empty field, or the translation alone
  EXPECT_EQ(text_of(rows({{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}), {{0.25f, 0, 0}}), "1/4,y,z");
  EXPECT_EQ(text_of(rows({{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}), {{0, 0, 0}}), ",y,z");
  // not reduced to the cell; decimals beyond the fractions; tiny translations dropped
  EXPECT_EQ(text_of(rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), {{1.5f, -1.0f, 0.0001f}}), "x+3/2,y-1,z");
  EXPECT_EQ(text_of(rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), {{0.1234f, 0, 0}}), "x+0.1234,y,z");
  EXPECT_EQ(text_of(rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), {{11.0f / 12.0f, 0, 0}}), "x+11/12,y,z");
  // the caller's length cuts the text
  std::string shortt = blank_text(5);
  // Five characters hold exactly "x+1/2"; the rest, ",y,z", is dropped.
  get_symsymbi(rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), {{0.5f, 0, 0}}, shortt);
  EXPECT_EQ(shortt, "x+1/2");
}

// Every rotation of the cubic holohedry (all signed permutation matrices) and
// of the hexagonal one, each with translations in twelfths, eighths and
// sixths (several beyond the cell and negative), written and read back.
TEST(OperatorText, RoundTripOverBothHolohedries) {
  std::vector<Mat3i> rotations;
  std::array<int, 3> perm = {0, 1, 2};
  // next_permutation ends after the last permutation in sorted order, so perm must start sorted
  // for all six to be visited.
  do {
    for (int s = 0; s < 8; ++s) {
      Mat3i m{};
      // Bit i of s gives the sign of row i+1: s = 5 (binary 101) negates rows 1 and 3. Six
      // permutations with eight sign patterns give the 48 matrices.
      for (int i = 0; i < 3; ++i) m(i + 1, perm[static_cast<size_t>(i)] + 1) = (s >> i & 1) ? -1 : 1;
      rotations.push_back(m);
    }
  } while (std::next_permutation(perm.begin(), perm.end()));
  ASSERT_EQ(rotations.size(), 48u);
  const std::vector<Mat3i> hex_proper = {
      rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}),   rows({{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}),
      rows({{-1, 1, 0}, {-1, 0, 0}, {0, 0, 1}}), rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}),
      rows({{0, 1, 0}, {-1, 1, 0}, {0, 0, 1}}),  rows({{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}),
      rows({{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}),  rows({{1, -1, 0}, {0, -1, 0}, {0, 0, -1}}),
      rows({{-1, 0, 0}, {-1, 1, 0}, {0, 0, -1}}), rows({{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}),
      rows({{-1, 1, 0}, {0, 1, 0}, {0, 0, -1}}), rows({{1, 0, 0}, {1, -1, 0}, {0, 0, -1}}),
  };
  for (const Mat3i& h : hex_proper) {
    rotations.push_back(h);
    Mat3i n;
    // Negating a 3x3 matrix turns determinant 1 into -1, so the twelve proper rotations also
    // supply the improper ones, 24 in all. Some, such as the identity, are already among the 48;
    // the repeats are kept and counted.
    for (size_t k = 0; k < 9; ++k) n.e[k] = -h.e[k];
    rotations.push_back(n);
  }
  const std::vector<float> comps = {0.0f, 1 / 12.0f, 5 / 12.0f, 11 / 12.0f, -7 / 12.0f, 1 / 8.0f, 3 / 8.0f,
                                    7 / 8.0f, -5 / 8.0f, 1 / 6.0f, 5 / 6.0f, -1 / 6.0f, 1 / 2.0f, 3 / 2.0f,
                                    -1 / 3.0f, 2 / 3.0f, 1 / 4.0f, 3 / 4.0f, 1.0f, -2.0f};
  int n = 0;
  for (size_t r = 0; r < rotations.size(); ++r) {
    for (size_t k = 0; k < comps.size(); ++k) {
      // The offsets 7 and 13 wrap round the 20 values, so for each rotation every component takes
      // every value once. For k = 0 the translation is (0, 7/8, 3/2).
      const Vec3f tr{{comps[k], comps[(k + 7) % comps.size()], comps[(k + 13) % comps.size()]}};
      const std::string t = text_of(rotations[r], tr);
      const Read back = read(t);
      ASSERT_FALSE(Symm_Error_Flag) << t << ": " << msg();
      EXPECT_EQ(back.rot, rotations[r]) << t;
      // The tolerance leaves room for translations written as rounded decimals instead of
      // fractions.
      for (int i = 1; i <= 3; ++i) EXPECT_NEAR(back.tr(i), tr(i), 2e-4f) << t;
      ++n;
    }
  }
  // 48 + 24 rotations with 20 translations each; the count shows that no combination was skipped.
  EXPECT_EQ(n, 72 * 20);
}

// Rotations with elements in -9..9 (no zero row) and translations that are
// integers or fractions n/m with m up to 24, written and read back.
TEST(OperatorText, RoundTripOfGeneralElementsAndFractions) {
  unsigned state = 12345u;
  auto next = [&state](int lo, int hi) {
    // Unsigned arithmetic wraps without undefined behaviour, which a signed state would not.
    state = state * 1103515245u + 12345u;
    // The shift drops the low bits, which repeat with short periods in this kind of generator.
    // Both ends are included: next(-9, 9) takes a remainder of 0 to 18 and adds -9.
    return lo + static_cast<int>((state >> 8) % static_cast<unsigned>(hi - lo + 1));
  };
  for (int n = 0; n < 3000; ++n) {
    Mat3i r;
    for (int i = 1; i <= 3; ++i) {
      // A zero row with no translation is written as an empty field, which the reader rejects as
      // blank. Row 2 never has a translation here, so zero rows are drawn again.
      do {
        for (int j = 1; j <= 3; ++j) r(i, j) = next(-9, 9);
      } while (r(i, 1) == 0 && r(i, 2) == 0 && r(i, 3) == 0);
    }
    const Vec3f tr{{static_cast<float>(next(-30, 30)) / static_cast<float>(next(1, 24)), 0.0f,
                    static_cast<float>(next(-3, 3))}};
    const std::string t = text_of(r, tr);
    // Random rows can be linearly dependent, so the singular check is off.
    const Read back = read(t, false);
    ASSERT_FALSE(Symm_Error_Flag) << t << ": " << msg();
    EXPECT_EQ(back.rot, r) << t;
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(back.tr(i), tr(i), 2e-4f) << t;
  }
  const Mat3i id = rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  for (int m = 1; m <= 24; ++m)
    for (int k = -2 * m; k <= 2 * m; ++k) {
      const float f = static_cast<float>(k) / static_cast<float>(m);
      const std::string t = text_of(id, {{f, -f, 0.5f * f}});
      const Read back = read(t);
      ASSERT_FALSE(Symm_Error_Flag) << t;
      EXPECT_NEAR(back.tr(1), f, 2e-4f) << t;
      EXPECT_NEAR(back.tr(2), -f, 2e-4f) << t;
      EXPECT_NEAR(back.tr(3), 0.5f * f, 2e-4f) << t;
    }
}

// Arbitrary texts: the readers never fail other than through the error
// state, and what read_xsym accepts with integral elements it writes so that
// it reads back the same.
TEST(OperatorText, ArbitraryTextsAreSafe) {
  const std::string alphabet = "xyzXYZuvw0123456789+-*/.,; _msy";
  unsigned state = 777u;
  auto next = [&state](unsigned n) {
    state = state * 1664525u + 1013904223u;
    return (state >> 9) % n;
  };
  int accepted = 0;
  for (int n = 0; n < 20000; ++n) {
    std::string t;
    // Lengths run from 0 to 39, so the empty text is tried too.
    const unsigned len = next(40);
    for (unsigned k = 0; k < len; ++k) t += alphabet[next(static_cast<unsigned>(alphabet.size()))];
    Read r = read(t);
    if (!Symm_Error_Flag) {
      bool small = true;
      // The reader takes only the digit next to a letter as its coefficient ("12x" gives 2), so an
      // element of two digits could not be read back.
      for (int e : r.rot.e) small = small && e >= -9 && e <= 9;
      // Long digit runs can give huge or infinite translations; these texts are still read, but
      // are left out of the round trip.
      bool finite = std::isfinite(r.tr(1)) && std::isfinite(r.tr(2)) && std::isfinite(r.tr(3)) &&
                    std::abs(r.tr(1)) < 24 && std::abs(r.tr(2)) < 24 && std::abs(r.tr(3)) < 24;
      if (small && finite) {
        ++accepted;
        // The singular check stays on: the rotation has already passed it once, so it must pass
        // again.
        const Read back = read(text_of(r.rot, r.tr, 120));
        EXPECT_FALSE(Symm_Error_Flag) << t;
        EXPECT_EQ(back.rot, r.rot) << t;
      }
    }
    Mat3i m;
    int inv = 0;
    // For the remaining readers nothing is asserted about the results; the point is that they
    // return on any such text.
    read_msymm(t, m, inv, true);
    bool ok = false;
    std::string summary = blank_text(30);
    check_generator(t, ok, &summary);
    int num = 0;
    Vec3f shift;
    read_symtrans_code(t, num, shift);
  }
  // Without this the round trip above could pass by never having run.
  EXPECT_GT(accepted, 0);
}

TEST(GetSymsymbr, RealMatrices) {
  auto text = [](const Mat3f& m, const Vec3f& t) {
    std::string s = blank_text(80);
    get_symsymbr(m, t, s);
    return std::string(trimmed(s));
  };
  EXPECT_EQ(text(Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), {{0, 0, 0}}), "x,y,z");
  EXPECT_EQ(text(Mat3f::from_rows({{0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, 1}}), {{0, 0, 0}}),
            "x/2+y/2,-x/2+y/2,z");
  const float t1 = 1.0f / 3.0f, t2 = 2.0f / 3.0f;
  EXPECT_EQ(text(Mat3f::from_rows({{t2, t1, t1}, {-t1, t1, t1}, {-t1, -t2, t1}}), {{0, 0, 0}}),
            "2x/3+y/3+z/3,-x/3+y/3+z/3,-x/3-2y/3+z/3");
  // A zero row without translation is written as "0" here, where get_symsymbi leaves the field
  // empty. With a translation both write the translation alone, as in "3/4,-y,z".
  EXPECT_EQ(text(Mat3f::from_rows({{-1.5f, 0, 0}, {0, 0, 0}, {0, 2, -1}}), {{0.5f, 0, -0.25f}}),
            "-3x/2+1/2,0,2y-z-1/4");
  EXPECT_EQ(text(Mat3f::from_rows({{0, 0, 0}, {0, -1, 0}, {0, 0, 1}}), {{0.75f, 0, 0}}), "3/4,-y,z");
}

TEST(TranslationAndTransformationSymbols, Layout) {
  std::string s = blank_text(40);
  get_transl_symbol({{0.5f, 0, 0.25f}}, s);
  EXPECT_EQ(std::string(trimmed(s)), "( 1/2,0, 1/4)");
  // The minus sign stands where a plus would become a blank, so "-1/2" and " 1/2" have the same
  // width.
  get_transl_symbol({{-0.5f, 0, 0}}, s);
  EXPECT_EQ(std::string(trimmed(s)), "(-1/2,0,0)");

  const Mat3i id = rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  get_trasfm_symbol(id, {{0, 0, 0}}, s);
  EXPECT_EQ(std::string(trimmed(s)), "(0,0,0; a,b,c)");
  get_trasfm_symbol(id, {{0, 0, 0}}, s, false);  // only the presence counts
  EXPECT_EQ(std::string(trimmed(s)), "(a,b,c; 0,0,0)");
  // Row 1 (1,-1,0) becomes "a-b". Unlike get_transl_symbol, the origin part drops the plus sign
  // without leaving a blank: "1/2".
  get_trasfm_symbol(rows({{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}), {{0.5f, 0, -0.25f}}, s, true);
  EXPECT_EQ(std::string(trimmed(s)), "(a-b,a+b,c; 1/2,0,-1/4)");
  get_trasfm_symbol(rows({{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}), {{0.5f, 0, -0.25f}}, s);
  EXPECT_EQ(std::string(trimmed(s)), "(1/2,0,-1/4; a-b,a+b,c)");
}

// ---- Symmetry codes ------------------------------------------------------------

TEST(SymmetryCodes, WriteAndReadBack) {
  struct Case {
    int n;
    Vec3f shift;
    const char* code;
  };
  // Each digit is the rounded shift plus 5: (-5,4,0) gives 095, and (0.9,-1.2,0.4) rounds to
  // (1,-1,0) and gives 645.
  const std::vector<Case> cases = {
      {1, {{0, 0, 0}}, ""},          {3, {{0, 0, 0}}, "_3"},          {1, {{1, 0, 0}}, "_1.655"},
      {2, {{-1, 0, 1}}, "_2.456"},   {2, {{0, 1, 0}}, "_2.565"},      {12, {{-5, 4, 0}}, "_12.095"},
      {999, {{0, 0, -1}}, "_999.554"}, {7, {{0.9f, -1.2f, 0.4f}}, "_7.645"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    std::string code = blank_text(12);
    write_symtrans_code(c.n, c.shift, code);
    EXPECT_EQ(std::string(trimmed(code)), c.code);
    int n = -1;
    Vec3f shift{{9, 9, 9}};
    read_symtrans_code(code, n, shift);
    EXPECT_EQ(n, c.n);
    // The code holds whole cells only, so the fractional part of the shift is lost and the rounded
    // value is what comes back.
    for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(shift(i), std::round(c.shift(i)));
  }
  std::string code = blank_text(12);
  // Operator 0 gives a blank code whatever the shift. Read back, a blank code means operator 1, so
  // the two calls are not inverse here.
  write_symtrans_code(0, {{1, 1, 1}}, code);
  EXPECT_EQ(code, blank_text(12));
  // Operator numbers have three places; a fourth digit turns the whole number into stars.
  write_symtrans_code(1000, {{0, 0, 0}}, code);
  EXPECT_EQ(std::string(trimmed(code)), "_***");
  // 5 + 5 = 10 and -6 + 5 = -1 each need two characters, so each becomes a star, while the third
  // digit is still written.
  write_symtrans_code(4, {{5, -6, 0}}, code);  // outside -5..4
  EXPECT_EQ(std::string(trimmed(code)), "_4.**5");
}

TEST(SymmetryCodes, ReaderForms) {
  struct Case {
    const char* code;
    int n;
    Vec3f shift;
  };
  // Text before the underscore is skipped, as in "O1_3.565". If either number fails to read, both
  // results fall back: "_x.456" loses its readable shift and "_2.abc" its operator number.
  const std::vector<Case> cases = {
      {"_2.456", 2, {{-1, 0, 1}}}, {"2.456", 2, {{-1, 0, 1}}},  {"   _12", 12, {{0, 0, 0}}},
      {"O1_3.565", 3, {{0, 1, 0}}}, {"", 1, {{0, 0, 0}}},        {"_x.456", 1, {{0, 0, 0}}},
      {"_2.abc", 1, {{0, 0, 0}}},
      // A negative f: -12 div 100 = 0, (-12 mod 100) div 10 = -1, -12 mod 10 = -2.
      {"_2.-12", 2, {{-5, -6, -7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Values that no row expects, so an output the reader leaves unset is noticed.
    int n = -1;
    Vec3f shift{{9, 9, 9}};
    read_symtrans_code(c.code, n, shift);
    EXPECT_EQ(n, c.n);
    EXPECT_EQ(shift, c.shift);
  }
}

}  // namespace korv_crystallographic_symmetry_optext_test

}  // namespace korv
