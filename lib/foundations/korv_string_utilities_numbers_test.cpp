/*
 * Checks the word and number readers and the value writer by running tables of short lines through
 * them and comparing results, counts and error texts. The functions build on one another: getword
 * and GETNUM take words off with cutst, getnum_std passes each value and deviation to GETNUM, and
 * setnum_std writes the notation that getnum_std reads. Errors travel through the shared pair
 * String_Error_Flag and String_Error_Message, so a test must look at them before its next call to
 * a reader that clears them. Many outputs are filled beforehand with a marker such as 9, -1 or
 * 'x', so that an element the function failed to set shows up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "korv_string_utilities.h"
#include "korv_text.h"

namespace korv {
namespace korv_string_utilities_numbers_test {

std::string message() { return std::string(trimmed(String_Error_Message)); }

// The element length matters as much as the count: getword fits each word to the length its
// element already has, so elements created empty could hold no text.
Array1<std::string> words(int n, size_t len) { return Array1<std::string>(n, std::string(len, ' ')); }

// ---------------------------------------------------------------- cutst

TEST(Cutst, TakesFirstWordAndReportsLengths) {
  struct Case {
    const char* line;
    size_t word_len;
    const char* word;
    int nlong2;
    const char* rest;
    int nlong1;
  };
  const Case cases[] = {
      {"   alpha beta  gamma", 20, "alpha", 5, "beta  gamma", 11},
      {"        ", 8, "", 0, "", 0},
      {"alphabet x", 3, "alp", 8, "x", 1},          // word cut to line2, nlong2 whole
      {"a", 5, "a", 1, "", 0},                      // field of length 1
      {"abcdef", 6, "abcdef", 6, "", 0},            // word fills the field
      {" a,b\tc  d", 9, "a,b\tc", 5, "d", 1},       // commas and tabs belong to words
  };
  for (const Case& c : cases) {
    // The literal's length becomes the field length. "a" therefore takes the one-character branch
    // of cutst, and "abcdef" the branch where no blank is found.
    std::string line1 = c.line;
    const size_t len = line1.size();
    // The 'x' filling shows whether cutst blanks line2 even for a blank line, where it returns
    // before any word is copied.
    std::string line2(c.word_len, 'x');
    int nlong1 = -1, nlong2 = -1;
    cutst(line1, &nlong1, &line2, &nlong2);
    EXPECT_EQ(line1.size(), len) << c.line;
    EXPECT_TRUE(text_equal(line1, c.rest)) << c.line << " -> [" << line1 << "]";
    EXPECT_TRUE(text_equal(line2, c.word)) << c.line << " -> [" << line2 << "]";
    EXPECT_EQ(line2.size(), c.word_len);
    EXPECT_EQ(nlong1, c.nlong1) << c.line;
    EXPECT_EQ(nlong2, c.nlong2) << c.line;
  }
}

// Also covers the call with every optional output left null. GETNUM and getnum_std call cutst in
// the middle of their work, so it must not disturb the error pair.
TEST(Cutst, LeavesErrorPairAlone) {
  set_string_error("kept");
  std::string line = "one two";
  cutst(line);
  EXPECT_TRUE(String_Error_Flag);
  EXPECT_EQ(message(), "kept");
  EXPECT_TRUE(text_equal(line, "two"));
}

// ---------------------------------------------------------------- getword

TEST(Getword, SplitsWordsAndQuotedPhrases) {
  struct Case {
    const char* line;
    std::vector<std::string> expected;
  };
  // A closing quote ends a word even with no blank after it, so "  lead" and tail come out as two
  // words. Blanks at the start of a phrase are kept, while trailing ones do not count towards its
  // length.
  const Case cases[] = {
      {"x \"y z\" w", {"x", "y z", "w"}},
      {"a \"\" b", {"a"}},                // an empty phrase ends the scan
      {"a \"   \" b", {"a"}},             // so does a phrase of blanks
      {"  \"  lead\"tail  end", {"  lead", "tail", "end"}},
      {"", {}},
      {"1,2 3\t4", {"1,2", "3\t4"}},
  };
  for (const Case& c : cases) {
    Array1<std::string> dire = words(5, 12);
    int iwords = -1;
    // A leftover error must vanish on entry, otherwise a caller would take a good line for a
    // faulty one.
    set_string_error("stale");
    getword(c.line, dire, iwords);
    EXPECT_FALSE(String_Error_Flag) << c.line;
    // ASSERT leaves the test on a mismatch, which keeps the loop below from indexing past the
    // expected words.
    ASSERT_EQ(iwords, static_cast<int>(c.expected.size())) << c.line;
    for (int k = 1; k <= iwords; ++k) {
      EXPECT_TRUE(text_equal(dire(k), c.expected[static_cast<size_t>(k - 1)])) << c.line << " word " << k;
      EXPECT_EQ(dire(k).size(), 12u);
    }
  }
}

TEST(Getword, ReportsUnbalancedQuotesAndFullArray) {
  Array1<std::string> dire = words(3, 8);
  int iwords = 0;
  getword("a \"b c", dire, iwords);
  EXPECT_TRUE(String_Error_Flag);
  EXPECT_EQ(message(), "Non balanced quotes!");
  EXPECT_EQ(iwords, 1);
  EXPECT_TRUE(text_equal(dire(1), "a"));

  Array1<std::string> two = words(2, 8);
  getword("p q r s", two, iwords);
  EXPECT_TRUE(String_Error_Flag);
  EXPECT_EQ(message(), "Dimension of DIRE exceeded");
  // getword counts a word before it checks the room, so iwords is 3 for an array of 2. A caller
  // must check String_Error_Flag before using iwords as a loop bound. GETNUM checks first and
  // never counts beyond its arrays.
  EXPECT_EQ(iwords, 3);
  EXPECT_TRUE(text_equal(two(1), "p"));
  EXPECT_TRUE(text_equal(two(2), "q"));

  Array1<std::string> short_elements = words(2, 3);
  getword("abcdef gh", short_elements, iwords);
  EXPECT_EQ(iwords, 2);
  EXPECT_EQ(short_elements(1), "abc");
  EXPECT_EQ(short_elements(2), "gh ");
}

// ---------------------------------------------------------------- GETNUM

TEST(Getnum, ConvertsNumericWords) {
  struct Case {
    const char* word;
    float value;
    int whole;
  };
  // Hand values: sign, integer part before the point (exponent ignored).
  const Case cases[] = {
      {"12", 12.0f, 12},     {"-3.75", -3.75f, -3},  {"1.5E2", 150.0f, 1}, {".5", 0.5f, 0},
      {"-", 0.0f, 0},        {"1.2.3", 1.23f, 1},    {"1E5", 1.0e5f, 1},   {"1e-5", 1.0e-5f, 1},
      {"-2.5e-3", -2.5e-3f, -2}, {"007", 7.0f, 7},  {"E", 0.0f, 0},       {"5.4310", 5.431f, 5},
      {"-0.", 0.0f, 0},      {"1E", 1.0f, 1},
  };
  // For "-3.75" the digits start at position 2 and the point is at 3, so the first power is 3 - 2
  // - 1 = 0 and the sum is 3 + 0.7 + 0.05. In "1.2.3" the second point is skipped without changing
  // the power, giving 1.23. "E" has no mantissa digits and reads as 0; "1E" has an empty exponent,
  // which counts as 0.
  for (const Case& c : cases) {
    Array1<float> vet(3, 9.0f);
    Array1<int> ivet(3, 9);
    int iv = -1;
    GETNUM(c.word, vet, ivet, iv);
    EXPECT_FALSE(String_Error_Flag) << c.word << ": " << message();
    ASSERT_EQ(iv, 1) << c.word;
    EXPECT_FLOAT_EQ(vet(1), c.value) << c.word;
    EXPECT_EQ(ivet(1), c.whole) << c.word;
    EXPECT_EQ(vet(2), 0.0f);  // the whole arrays are cleared
    EXPECT_EQ(ivet(3), 0);
  }
}

TEST(Getnum, ReadsLinesAndStopsAtFaultyWords) {
  struct Case {
    const char* line;
    int iv;
    std::vector<float> values;
    const char* error;  // "" when none
  };
  // The whole word is first scanned for foreign characters, so bad_char wins over bad_digit. A
  // misplaced "-", or a "." or second E in the exponent, passes that scan and fails later as
  // bad_digit.
  const char* bad_char = "The variable cannot be computed as a number in GETNUM";
  const char* bad_digit = "Limits of digit variable exceeded in GETNUM";
  const Case cases[] = {
      {"1 -2.5 3e2", 3, {1.0f, -2.5f, 300.0f}, ""},
      {"   ", 0, {}, ""},
      {"1 +2", 1, {1.0f}, bad_char},
      {"1e+5", 0, {}, bad_char},        // no "+" even in an exponent
      {"1D5", 0, {}, bad_char},
      {"4 x", 1, {4.0f}, bad_char},
      {"1,2", 0, {}, bad_char},         // a comma is not a separator
      {"1-2", 0, {}, bad_digit},
      {"2 1E2.5", 1, {2.0f}, bad_digit},
      {"1E2E3", 0, {}, bad_digit},
      {"1E-2-", 0, {}, bad_digit},
      {"1E--2", 0, {}, bad_digit},
  };
  for (const Case& c : cases) {
    Array1<float> vet(4);
    Array1<int> ivet(4);
    int iv = -1;
    GETNUM(c.line, vet, ivet, iv);
    EXPECT_EQ(iv, c.iv) << c.line;
    for (size_t k = 0; k < c.values.size(); ++k) EXPECT_FLOAT_EQ(vet(static_cast<int>(k) + 1), c.values[k]) << c.line;
    EXPECT_EQ(String_Error_Flag, *c.error != '\0') << c.line;
    EXPECT_EQ(message(), c.error) << c.line;
  }
  Array1<float> vet(3);
  Array1<int> ivet(3);
  int iv = 0;
  GETNUM("1 -2.5 3e2", vet, ivet, iv);
  EXPECT_EQ(ivet(1), 1);
  EXPECT_EQ(ivet(2), -2);
  EXPECT_EQ(ivet(3), 3);
}

// The capacity is min(5, 2) = 2. The third word is converted before the room is checked, so a
// faulty word there would report its own error instead of the dimension one.
TEST(Getnum, StopsAtCapacityOfTheSmallerArray) {
  Array1<float> vet(5);
  Array1<int> ivet(2);
  int iv = 0;
  GETNUM("1 2 3 4", vet, ivet, iv);
  EXPECT_TRUE(String_Error_Flag);
  EXPECT_EQ(message(), "Dimension of VET/IVET exceeded in GETNUM");
  EXPECT_EQ(iv, 2);
  EXPECT_EQ(vet(1), 1.0f);
  EXPECT_EQ(vet(2), 2.0f);
  EXPECT_EQ(vet(3), 0.0f);
  EXPECT_EQ(ivet(2), 2);

  Array1<float> none;
  Array1<int> inone;
  GETNUM("  ", none, inone, iv);  // nothing to store: no error
  EXPECT_FALSE(String_Error_Flag);
  GETNUM("7", none, inone, iv);
  EXPECT_TRUE(String_Error_Flag);
  EXPECT_EQ(iv, 0);
}

TEST(Getnum, ExtremeExponentsAndLongWords) {
  Array1<float> vet(4);
  Array1<int> ivet(4);
  int iv = 0;
  // The exponent stops growing once it reaches 100000, so the twelve nines end as 999999 without
  // integer overflow, and the power of ten is then infinite.
  GETNUM("1E99 0E99 1E-99 -1E999999999999", vet, ivet, iv);
  EXPECT_FALSE(String_Error_Flag);
  ASSERT_EQ(iv, 4);
  EXPECT_EQ(vet(1), std::numeric_limits<float>::infinity());
  EXPECT_EQ(vet(2), 0.0f);  // zero, not 0 * infinity
  EXPECT_EQ(vet(3), 0.0f);
  EXPECT_EQ(vet(4), -std::numeric_limits<float>::infinity());
  // Integer parts beyond 32 bits give no error; the value stays right.
  GETNUM("123456789012345 0000000000000000000000000000000000000000000000001", vet, ivet, iv);
  EXPECT_FALSE(String_Error_Flag);
  ASSERT_EQ(iv, 2);
  EXPECT_NEAR(vet(1), 1.23456789012345e14, 1.0e-6 * 1.23456789012345e14);  // a single-precision sum
  // The leading zeros stand at powers of ten beyond the range of a float. Only nonzero digits are
  // added to the sum, because 0 * infinity would turn the value into NaN.
  EXPECT_EQ(vet(2), 1.0f);
  EXPECT_EQ(ivet(2), 1);
}

// ---------------------------------------------------------------- getnum_std

TEST(GetnumStd, ReadsValuesWithDeviations) {
  struct Case {
    const char* line;
    std::vector<float> values;
    std::vector<float> devs;
  };
  // In "12.5(12)" the "(" is at position 5 and the point at 3, so the scale is 10^(5 - 3 - 1) = 10
  // and the deviation 12 / 10 = 1.2. Without a point, as in "123(4)", the scale is 1.
  const Case cases[] = {
      {"1.234(5) 2.0 ! comment", {1.234f, 2.0f}, {0.005f, 0.0f}},
      {"12.5(12)", {12.5f}, {1.2f}},
      {"123(4)", {123.0f}, {4.0f}},
      {"-0.50(2)  5.4310(2)", {-0.5f, 5.431f}, {0.02f, 0.0002f}},
      {"-.5(3)", {-0.5f}, {0.3f}},
      {"1.0 # 2.0", {1.0f}, {0.0f}},     // "#" cuts when there is no "!"
      {"! only a comment", {}, {}},
      {"1(2)tail", {1.0f}, {2.0f}},     // text after ")" is not read
  };
  for (const Case& c : cases) {
    Array1<float> value(4, 9.0f), stdev(4, 9.0f);
    int ic = -1;
    getnum_std(c.line, value, stdev, ic);
    // "! only a comment" is no error, since the blank-line check comes before the comment is cut
    // off.
    EXPECT_FALSE(String_Error_Flag) << c.line << ": " << message();
    ASSERT_EQ(ic, static_cast<int>(c.values.size())) << c.line;
    for (int k = 1; k <= ic; ++k) {
      EXPECT_FLOAT_EQ(value(k), c.values[static_cast<size_t>(k - 1)]) << c.line;
      EXPECT_FLOAT_EQ(stdev(k), c.devs[static_cast<size_t>(k - 1)]) << c.line;
    }
    for (int k = ic + 1; k <= 4; ++k) {
      EXPECT_EQ(value(k), 0.0f);
      EXPECT_EQ(stdev(k), 0.0f);
    }
  }
}

TEST(GetnumStd, ReportsFormatFaults) {
  struct Case {
    const char* line;
    int ic;
    const char* error;
  };
  const char* wrong = "Wrong format using Standard values";
  // A word is wrong when ")" comes before "(" or either stands alone. The value is stored before
  // its deviation is read, which is why "1.5()" still counts 1.
  const Case cases[] = {
      {"", 0, "Blank line"},
      {"1.2(3", 0, wrong},
      {"1.0 1.2)", 1, wrong},
      {"1.2)3(", 0, wrong},
      {"(5)", 0, "Bad format"},          // no value before "("
      {"1.5()", 1, "Bad format"},        // value kept, deviation missing
      {"2 abc", 1, "Bad format"},
      {"1.5(x)", 1, "Bad format"},
      {"1.0 # 2.0 ! x", 1, "Bad format"},  // "#" is a word when the line has "!"
      {"1-2(3)", 0, "Bad format"},
  };
  for (const Case& c : cases) {
    Array1<float> value(4), stdev(4);
    int ic = -1;
    getnum_std(c.line, value, stdev, ic);
    EXPECT_TRUE(String_Error_Flag) << c.line;
    // GETNUM leaves its own message for a faulty word, and getnum_std replaces it with "Bad
    // format".
    EXPECT_EQ(message(), c.error) << c.line;
    EXPECT_EQ(ic, c.ic) << c.line;
  }
  Array1<float> value(4), stdev(4);
  int ic = 0;
  getnum_std("1.5()", value, stdev, ic);
  EXPECT_EQ(value(1), 1.5f);
  EXPECT_EQ(stdev(1), 0.0f);
}

TEST(GetnumStd, StopsAtCapacity) {
  Array1<float> value(3), stdev(2);
  int ic = 0;
  getnum_std("1(1) 2(2) 3(3)", value, stdev, ic);
  // GETNUM clears the error pair at every call, so getnum_std has to return as soon as it sets an
  // error; reading one more word would erase it.
  EXPECT_TRUE(String_Error_Flag);
  EXPECT_EQ(message(), "Dimension of VALUE/STD exceeded in getnum_std");
  EXPECT_EQ(ic, 2);
  EXPECT_EQ(value(2), 2.0f);
  EXPECT_EQ(stdev(2), 2.0f);
  EXPECT_EQ(value(3), 0.0f);
}

// ---------------------------------------------------------------- setnum_std

std::string written(float value, float stdev, size_t len = 40) {
  std::string line(len, '#');
  setnum_std(value, stdev, line);
  EXPECT_EQ(line.size(), len);
  // Only trailing blanks are removed, so the expected texts keep the leading blank that stands in
  // for a sign.
  return std::string(trimmed(line));
}

TEST(SetnumStd, WritesValueWithDeviation) {
  struct Case {
    float value, stdev;
    const char* text;
  };
  // Comparisons with NaN are false, so setnum_std tests !(s >= 1.0e-7f); with s < 1.0e-7f a NaN
  // deviation would go on to be scaled.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A deviation keeps one digit if its first digit is 2 or more, else two. 0.0052 gives 3 decimals
  // and 5; 0.0012 gives 4 decimals and 12. From 2 upwards no decimals are written and the bare
  // point is dropped, so 123.4 with 25 becomes 123(25).
  const Case cases[] = {
      {1.2372f, 0.0052f, " 1.237(5)"},
      {1.2345f, 0.0012f, " 1.2345(12)"},
      {123.4f, 25.0f, " 123(25)"},
      {-0.5f, 0.02f, "-0.50(2)"},
      {1.0f, 0.5f, " 1.0(5)"},
      {5.431f, 0.0002f, " 5.4310(2)"},
      {2.0f, 0.25f, " 2.0(3)"},            // 2.5 rounds away from zero
      {10.0f, 0.096f, " 10.00(10)"},       // 9.6 rounds up to two digits
      {12345.6f, 250.0f, " 12346(250)"},
      {123456.7f, 0.05f, " 123456.70(5)"},        // F10.2: the width of the free-format text
      {1.0e9f, 0.5f, " 1000000000.0(5)"},         // F14.1
      {3.0f, 1.5f, " 3.0(15)"},
      {1.0f, 1.0e-7f, " 1.00000000(10)"},  // smallest deviation: eight decimals
      {1.2372f, -0.0052f, " 1.237(5)"},    // the magnitude of a negative deviation
      {1.5f, 0.0f, " 1.50000"},            // value alone, F8.5
      {-1.5f, 0.0f, "-1.5000"},            // F8.4
      {0.0f, 0.0f, " 0.00000"},
      {123.456f, 0.0f, " 123.456"},
      {2.0e7f, 0.0f, " 0.20E+08"},
      {-2.0e6f, 0.0f, "-0.2E+07"},
      {1.23456789e9f, 0.0f, " 0.12E+10"},
      {-9.99e6f, 0.0f, "-0.1E+08"},
      {9999999.0f, 0.0f, " 9999999."},
      {-999998.9f, 0.0f, "-999999."},
      {-2.5f, 3.0f, "-3(3)"},                       // F11.0: the tie goes away from zero
      {1.0e20f, 0.5f, " **************(5)"},        // does not fit F14.1
      {1.5f, 5.0e-8f, " 1.50000"},         // below 1.0e-7: no deviation
      {1.5f, nan, " 1.50000"},             // not a deviation
      {nan, 0.0f, " NaN"},
      {-std::numeric_limits<float>::infinity(), 0.0f, " INF"},
  };
  for (const Case& c : cases) EXPECT_EQ(written(c.value, c.stdev), c.text) << c.value << " (" << c.stdev << ")";
}

// With 9 characters, 7 taken by "1.2345(" and 1 kept for ")", the room is 1. The value is cut
// there, not rounded again.
TEST(SetnumStd, ShortLinesDropDigits) {
  // "1.2345(" leaves room for one digit in 9 characters: the value loses its
  // last decimal and the deviation its second digit.
  EXPECT_EQ(written(1.2345f, 0.0012f, 9), " 1.234(1)");
  std::string one(1, '#');
  // The room is negative here and must be clamped to 0 before it serves as a substring length. The
  // text " 1.5()" is then cut to its leading blank.
  setnum_std(1.5f, 0.1f, one);
  EXPECT_EQ(one, " ");
}

TEST(SetnumStd, RoundTripsThroughGetnumStd) {
  const char* texts[] = {"5.4310(2)", "-0.50(2)", "123(25)", "1.2345(12)", "0.0052(3)",
                         "12.5(12)", "-0.0020(15)", "1.237(5)", "7.0(5)", "-42(3)"};
  for (const char* t : texts) {
    Array1<float> value(1), stdev(1);
    int ic = 0;
    getnum_std(t, value, stdev, ic);
    ASSERT_EQ(ic, 1) << t;
    const std::string expected = (t[0] == '-' ? "" : " ") + std::string(t);
    EXPECT_EQ(written(value(1), stdev(1)), expected);
  }
}

}  // namespace korv_string_utilities_numbers_test

}  // namespace korv
