/*
 * Runs the fraction and symbol routines against tables of texts and values, then sends matrices
 * and origins through writer and reader to see that they come back. Two pieces of module state are
 * shared by the tests: the tolerance that decides when a real counts as a fraction, and the error
 * pair. Tests that write fractions therefore set the tolerance first, and tests of routines that
 * never clear the error pair call init_err_string before each case. Results start from values no
 * routine should leave behind, such as 9, -99 or question marks, so an output that was not written
 * shows up as a failure.
 */
#include <gtest/gtest.h>

#include <string>

#include "korv_math_general.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace korv_string_utilities_fractions_test {

using korv::Mat3f;
using korv::Vec3f;

// Only the trailing blanks of the message go. The expected texts below therefore keep their
// leading blank, while one that ends in an empty piece stops at the colon.
std::string message() { return std::string(korv::trimmed(korv::String_Error_Message)); }

// The size of the string is the field width the routine under test must respect. The question
// marks reveal any column that was neither written nor blank-padded.
std::string field(size_t n = 40) { return std::string(n, '?'); }

Mat3f rows(std::initializer_list<std::initializer_list<float>> r) { return Mat3f::from_rows(r); }

// Indices run from 1, row first. The comparison needs a margin because thirds and sixths have no
// exact float value.
void expect_matrix(const Mat3f& m, const Mat3f& expected, const std::string& what) {
  for (int i = 1; i <= 3; ++i)
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(m(i, k), expected(i, k), 1e-6f) << what << " (" << i << "," << k << ")";
}

void expect_vector(const Vec3f& v, const Vec3f& expected, const std::string& what) {
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(v(k), expected(k), 1e-6f) << what << " (" << k << ")";
}

const Mat3f identity = rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});

// With n and m limited to one digit, 0.1 would need 1/10 and 10/9 would need a numerator of 10, so
// both come out as decimals. The plus follows the sign of x and not that of the rounded number:
// 1e-6 gives "+0" but -1e-6 gives "0". A positive integer has two digit places after its plus, so
// 123 fills them with stars.
TEST(FractionText, OneDigitFamily) {
  korv::set_epsg_default();
  struct Case {
    float x;
    const char* text;
  };
  // Decimals and integer fields as gfortran writes F7.3, F8.4, I2 and I3.
  const Case cases[] = {
      {0.5f, "+1/2"},  {-0.25f, "-1/4"},   {1.5f, "+3/2"},     {0.4f, "+2/5"},     {2.0f / 3.0f, "+2/3"},
      {-1.0f / 6.0f, "-1/6"}, {8.0f / 9.0f, "+8/9"}, {2.0f, "+2"}, {-3.0f, "-3"}, {0.0f, "0"},
      {1.0e-6f, "+0"}, {-1.0e-6f, "0"},    {0.1f, "+0.100"},   {-0.1f, "-0.1000"}, {0.7f, "+0.700"},
      {10.0f / 9.0f, "+1.111"},            {123.0f, "+**"},    {-123.0f, "***"},
  };
  for (const Case& c : cases) {
    // Ten characters are more than the longest text of this family, so comparing the whole field
    // also checks the padding.
    std::string out = field(10);
    korv::get_fraction_1dig(c.x, out);
    EXPECT_EQ(out, korv::fixed_text(c.text, 10)) << c.x;
  }
}

// Denominators go up to 24 here, so 0.1 becomes 1/10, but 0.04 is 1/25 and stays a decimal.
// Likewise 24.5 would be 49/2, whose numerator is too large. Integers have three digit places
// after the plus: 123 fits and 1000 turns into stars.
TEST(FractionText, TwoDigitFamily) {
  korv::set_epsg_default();
  struct Case {
    float x;
    const char* text;
  };
  const Case cases[] = {
      {0.1f, "+1/10"},         {-0.3f, "-3/10"},     {5.0f / 12.0f, "+5/12"}, {1.0f / 24.0f, "+1/24"},
      {-23.0f / 24.0f, "-23/24"}, {0.7f, "+7/10"},   {0.04f, "+0.0400"},      {24.5f, "+24.5000"},
      {123.0f, "+123"},        {1000.0f, "+***"},    {-1234.0f, "****"},      {-0.5f, "-1/2"},
  };
  for (const Case& c : cases) {
    std::string out = field(12);
    korv::get_fraction_2dig(c.x, out);
    EXPECT_EQ(out, korv::fixed_text(c.text, 12)) << c.x;
  }
  // A field shorter than the text keeps its length and loses the tail, here the "12" of "+5/12",
  // with no error raised.
  std::string short_field(3, ' ');
  korv::get_fraction_2dig(5.0f / 12.0f, short_field);
  EXPECT_EQ(short_field, "+5/");
}

TEST(FractionText, FollowsTheTolerance) {
  std::string out = field(10);
  // 0.334 differs from 1/3 by about 0.0007, which is inside this tolerance but outside the default
  // one.
  korv::set_epsg(1.0e-2f);
  korv::get_fraction_1dig(0.334f, out);  // within 1e-2 of 1/3
  EXPECT_EQ(korv::trimmed(out), "+1/3");
  // Besides preparing the second half of the test, this puts the shared tolerance back for
  // whatever runs next in the same process.
  korv::set_epsg_default();
  korv::get_fraction_1dig(0.334f, out);
  EXPECT_EQ(korv::trimmed(out), "+0.334");
}

TEST(FractionTriplet, WritesParenthesisedTriplets) {
  korv::set_epsg_default();
  std::string out = field();
  korv::frac_trans_1dig(Vec3f{{1.0f, 0.75f, 0.1f}}, out);
  EXPECT_EQ(korv::trimmed(out), "(1,3/4,0.100)");
  // This text is one character shorter than the one before it in the same field, so the padding
  // must also wipe out the old closing parenthesis.
  korv::frac_trans_1dig(Vec3f{{0.5f, 0.0f, -0.25f}}, out);
  EXPECT_EQ(korv::trimmed(out), "(1/2,0,-1/4)");
  EXPECT_EQ(out.size(), 40u);
  korv::frac_trans_2dig(Vec3f{{0.0f, -1.0f / 12.0f, 1.0f / 3.0f}}, out);
  EXPECT_EQ(korv::trimmed(out), "(0,-1/12,1/3)");
  korv::frac_trans_2dig(Vec3f{{-0.04f, 7.0f / 24.0f, 2.0f}}, out);
  EXPECT_EQ(korv::trimmed(out), "(-0.0400,7/24,2)");
}

// Blank text and a lone sign read as 1 or -1, the coefficients that a bare "a" or "-a" stands for.
// Both sides of the slash may carry their own sign, so "2/-4" gives -0.5.
TEST(ReadFract, ReadsSignsNumbersAndFractions) {
  struct Case {
    const char* text;
    float value;
  };
  const Case cases[] = {
      {"", 1.0f},      {"   ", 1.0f},      {"-", -1.0f},        {"+", 1.0f},     {"1/2", 0.5f},
      {" -3/4", -0.75f}, {"0.25", 0.25f},  {"3", 3.0f},         {"-2/3", -2.0f / 3.0f},
      {"1.5e1", 15.0f}, {"2/-4", -0.5f},   {"+1/3  ", 1.0f / 3.0f},
  };
  for (const Case& c : cases) {
    // read_fract sets the error pair but never clears it, so without this call a failure in one
    // case would also fail all later ones.
    korv::init_err_string();
    float v = -99.0f;
    korv::read_fract(c.text, v);
    EXPECT_FLOAT_EQ(v, c.value) << "'" << c.text << "'";
    EXPECT_FALSE(korv::String_Error_Flag) << c.text;
  }
}

// An empty text is valid and reads as 1, but an empty piece beside a slash is not. The message
// names only the piece that failed to read; when both pieces read and the quotient is not finite,
// it names the whole text.
TEST(ReadFract, IllegalTextsGiveZeroAndNameThePiece) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"a", " The provided symbol is illegal: a"},
      {"/2", " The provided symbol is illegal:"},  // the numerator piece is empty
      {"1/x", " The provided symbol is illegal: x"},
      {"1/", " The provided symbol is illegal:"},
      {"1/0", " The provided symbol is illegal: 1/0"},  // no silent infinity
      {"0/0", " The provided symbol is illegal: 0/0"},
      {"-5/0", " The provided symbol is illegal: -5/0"},
  };
  for (const Case& c : cases) {
    korv::init_err_string();
    float v = -99.0f;
    korv::read_fract(c.text, v);
    EXPECT_EQ(v, 0.0f) << c.text;
    EXPECT_TRUE(korv::String_Error_Flag) << c.text;
    EXPECT_EQ(message(), c.message) << c.text;
  }
}

// Because an earlier error survives a good read, a caller can read several numbers in a row and
// test the flag once at the end. The value itself is still delivered.
TEST(ReadFract, DoesNotClearAnEarlierError) {
  korv::set_string_error("earlier");
  float v = 0.0f;
  korv::read_fract("1/4", v);
  EXPECT_FLOAT_EQ(v, 0.25f);
  EXPECT_TRUE(korv::String_Error_Flag);
  EXPECT_EQ(message(), "earlier");
}

// The number may stand before the letter, after it, or on both sides: "1/2a" and "a/2" both give
// 0.5, and "2a/3" gives 2/3. The order of the terms does not matter, since each letter picks its
// own place in v. Too many terms give zeros without an error, so the flag alone does not tell such
// a text from a true zero row.
TEST(NumString, CoefficientsOfOneCombination) {
  struct Case {
    const char* text;
    const char* code;
    Vec3f v;
  };
  const Case cases[] = {
      {"-a+2b-1/2c", "abc", {{-1.0f, 2.0f, -0.5f}}},
      {"a-b", "abc", {{1.0f, -1.0f, 0.0f}}},
      {"+b", "abc", {{0.0f, 1.0f, 0.0f}}},
      {"2a/3", "abc", {{2.0f / 3.0f, 0.0f, 0.0f}}},
      {"-2a/3", "abc", {{-2.0f / 3.0f, 0.0f, 0.0f}}},
      {"a/2", "abc", {{0.5f, 0.0f, 0.0f}}},
      {"-a/2", "abc", {{-0.5f, 0.0f, 0.0f}}},
      {"1/2a", "abc", {{0.5f, 0.0f, 0.0f}}},
      {"c-a", "abc", {{-1.0f, 0.0f, 1.0f}}},
      {" - x + 1 / 4 z ", "xyz", {{-1.0f, 0.0f, 0.25f}}},
      {"a+1/2", "abc", {{1.0f, 0.0f, 0.0f}}},  // the constant term has no letter
      {"-a+b-c+a", "abc", {{0.0f, 0.0f, 0.0f}}},  // four signs: nothing is read
      {"a+b+c+a", "abc", {{0.0f, 0.0f, 0.0f}}},   // four terms
      {"", "abc", {{0.0f, 0.0f, 0.0f}}},
  };
  for (const Case& c : cases) {
    korv::init_err_string();
    Vec3f v{{9.0f, 9.0f, 9.0f}};
    korv::get_num_string(c.text, v, c.code);
    expect_vector(v, c.v, c.text);
    EXPECT_FALSE(korv::String_Error_Flag) << c.text << ": " << message();
  }
}

TEST(NumString, LetterInTwoTermsIsAnError) {
  korv::init_err_string();
  Vec3f v{};
  // The terms are stored from left to right: 2b sets the second place, the first a sets the first,
  // and the second a raises the error. The result is neither cleared nor summed to 2, so callers
  // must look at the flag before using v.
  korv::get_num_string("2b+a+a", v, "abc");
  EXPECT_TRUE(korv::String_Error_Flag);
  EXPECT_EQ(message(), " The provided symbol is illegal: 2b+a+a");
  expect_vector(v, Vec3f{{1.0f, 2.0f, 0.0f}}, "terms before the fault are kept");
}

// With fewer than two commas the last component still goes to row 3. That is why "a,b" leaves the
// middle row empty and a lone "c" fills only the bottom row.
TEST(MatFromSymb, RowsFromComponents) {
  struct Case {
    const char* text;
    Mat3f m;
  };
  const Case cases[] = {
      {"a+b,a-b,c", rows({{1, 1, 0}, {1, -1, 0}, {0, 0, 1}})},
      {"a,b", rows({{1, 0, 0}, {0, 0, 0}, {0, 1, 0}})},  // one comma: the middle row is empty
      {"c", rows({{0, 0, 0}, {0, 0, 0}, {0, 0, 1}})},
      {" -b , a - b , 2 c ", rows({{0, -1, 0}, {1, -1, 0}, {0, 0, 2}})},
  };
  for (const Case& c : cases) {
    // Unlike read_fract, this routine must clear the error pair on entry, so each case starts with
    // a stale error on purpose.
    korv::set_string_error("stale");
    Mat3f m = rows({{9, 9, 9}, {9, 9, 9}, {9, 9, 9}});
    korv::get_mat_from_symb(c.text, m, "abc");
    expect_matrix(m, c.m, c.text);
    EXPECT_FALSE(korv::String_Error_Flag) << c.text;
  }
}

// The part holding the code letters is taken as the matrix wherever it stands, so "0,0,0;a,b,c"
// and "a,b,c;0,0,0" agree. The fourth character of code is the separator, which lets "xyz|" split
// at the bar.
TEST(Transf, ReadsMatrixAndOrigin) {
  struct Case {
    const char* text;
    const char* code;  // nullptr: the default "abc;"
    Mat3f m;
    Vec3f origin;
  };
  const Case cases[] = {
      {"a-b,a+b,c;1/2,0,0", nullptr, rows({{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}), {{0.5f, 0, 0}}},
      {"(A,B,C;0,0,0)", nullptr, identity, {{0, 0, 0}}},
      {"0,0,0;a,b,c", nullptr, identity, {{0, 0, 0}}},
      {"  a,b,c; 1/4, -1/4 ,0.5", nullptr, identity, {{0.25f, -0.25f, 0.5f}}},
      {"x,y,z;0,0,0", "xyz;", identity, {{0, 0, 0}}},
      {"-y,x,z|0,0,1/2", "xyz|", rows({{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}), {{0, 0, 0.5f}}},
      {"a,b,c;(1/2,0,-1/4)", nullptr, identity, {{0.5f, 0, -0.25f}}},
      // An empty origin component is read_fract of a blank: 1.
      {"a,b,c;0,,0", nullptr, identity, {{0, 1, 0}}},
      {"a,b,c;,0,0", nullptr, identity, {{1, 0, 0}}},
  };
  for (const Case& c : cases) {
    korv::set_string_error("stale");
    Mat3f m{};
    Vec3f o{{9, 9, 9}};
    // The argument must be left out to reach the default; a null pointer may not be turned into a
    // string_view.
    if (c.code)
      korv::get_transf(c.text, m, o, c.code);
    else
      korv::get_transf(c.text, m, o);
    expect_matrix(m, c.m, c.text);
    expect_vector(o, c.origin, c.text);
    EXPECT_FALSE(korv::String_Error_Flag) << c.text << ": " << message();
  }
}

// Messages are compared whole because they nest. In the last case the matrix part fails, reading
// goes on, and the origin step finds the flag still set although "0,0,0" is good, so it wraps the
// matrix message in its own.
TEST(Transf, ReportsFaultsOfEachPart) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"a,b,c", " No appropriate separator (;) is present in the input string:a,b,c"},
      {"a,b,c;0,0", " Bad origin setting...: 0,0"},
      {"a,b,c;0,0,0,0", " Bad origin setting...: 0,0,0,0"},
      {"a,b,c;1/2,x,0", " Bad origing setting...:  The provided symbol is illegal: x :: 1/2,x,0"},
      {"a,b,c;1/0,0,0", " Bad origing setting...:  The provided symbol is illegal: 1/0 :: 1/0,0,0"},
      {"a+a,b,c;0,0,0",
       " Bad origing setting...:  Bad matrix setting...:  The provided symbol is illegal: a+a :: 0,0,0"},
  };
  for (const Case& c : cases) {
    korv::init_err_string();
    Mat3f m{};
    Vec3f o{};
    korv::get_transf(c.text, m, o);
    EXPECT_TRUE(korv::String_Error_Flag) << c.text;
    EXPECT_EQ(message(), c.message) << c.text;
  }
}

TEST(Transf, MissingSeparatorLeavesResultsAlone) {
  Mat3f m = rows({{7, 7, 7}, {7, 7, 7}, {7, 7, 7}});
  Vec3f o{{7, 7, 7}};
  korv::get_transf("a,b,c", m, o);
  EXPECT_TRUE(korv::String_Error_Flag);
  expect_matrix(m, rows({{7, 7, 7}, {7, 7, 7}, {7, 7, 7}}), "matrix");
  expect_vector(o, Vec3f{{7, 7, 7}}, "origin");

  // The matrix is stored before the origin's commas are checked, so a call that ends in an error
  // may already have changed mat.
  korv::get_transf("a,b,c;0,0", m, o);  // bad origin: the matrix is read, the origin kept
  expect_matrix(m, identity, "matrix read");
  expect_vector(o, Vec3f{{7, 7, 7}}, "origin kept");
}

TEST(SymbFromMat, WritesTermsOfEachRow) {
  korv::set_epsg_default();
  struct Case {
    Mat3f m;
    const char* code;
    const char* text;
  };
  const Case cases[] = {
      {identity, "abc", "a,b,c"},
      {rows({{1, 0, -1}, {0, 1, 0}, {0, 0, 1}}), "abc", "a-c,b,c"},
      {rows({{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}), "abc", "a-b,a+b,c"},
      {rows({{0.5f, 0, 0}, {-1.5f, 0, 0}, {0, 2, -1}}), "abc", "a/2,-3a/2,2b-c"},
      {rows({{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}), "abc", ",b,c"},
      {rows({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}), "abc", ",,"},
      {rows({{-0.5f, 0.5f, 0}, {0, -2.0f / 3.0f, 1.0f / 3.0f}, {5.0f / 24.0f, 0, -1}}), "xyz",
       "-x/2+y/2,-2y/3+z/3,5x/24-z"},
  };
  for (const Case& c : cases) {
    std::string out = field(60);
    korv::get_symb_from_mat(c.m, out, c.code);
    EXPECT_EQ(out, korv::fixed_text(c.text, 60)) << c.text;
  }
}

// Settings from the literature: hexagonal to orthohexagonal C-centred cell
// (A = a, B = a + 2b, C = c) and the obverse rhombohedral cell from its
// hexagonal one (International Tables A, Table 5.1.3.1).
TEST(SymbolRoundTrip, MatrixSymbolMatrix) {
  // The writer only recognises thirds and halves within the tolerance, so it has to be known
  // before the matrices are turned into symbols.
  korv::set_epsg_default();
  const Mat3f matrices[] = {
      identity,
      rows({{1, 0, 0}, {1, 2, 0}, {0, 0, 1}}),
      rows({{2.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f},
            {-1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f},
            {-1.0f / 3.0f, -2.0f / 3.0f, 1.0f / 3.0f}}),
      rows({{0, -1, 0}, {1, -1, 0}, {0, 0, -1}}),
      rows({{0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, 1}}),
  };
  for (const Mat3f& m : matrices) {
    std::string symbol = field(80);
    korv::get_symb_from_mat(m, symbol, "abc");
    Mat3f back{};
    // The symbol goes in with its trailing blanks, which the reader has to ignore. It also clears
    // the error pair, so no reset is needed in this loop.
    korv::get_mat_from_symb(symbol, back, "abc");
    EXPECT_FALSE(korv::String_Error_Flag) << symbol;
    expect_matrix(back, m, std::string(korv::trimmed(symbol)));
  }
  // A round trip would not notice a mistake that writer and reader share, so the text of the
  // matrix of thirds is also fixed here. Its first row (2/3, 1/3, 1/3) becomes "2a/3+b/3+c/3".
  std::string symbol = field(80);
  korv::get_symb_from_mat(matrices[2], symbol, "abc");
  EXPECT_EQ(korv::trimmed(symbol), "2a/3+b/3+c/3,-a/3+b/3+c/3,-a/3-2b/3+c/3");
}

TEST(SymbolRoundTrip, TransformationSymbolBothWays) {
  korv::set_epsg_default();
  Mat3f m{};
  Vec3f o{};
  korv::get_transf("a-b,a+b,c;1/2,0,0", m, o);
  // Everything below builds on m and o, so the test stops here if the symbol was not read.
  ASSERT_FALSE(korv::String_Error_Flag);

  std::string matrix_text = field(40);
  std::string origin_text = field(40);
  korv::get_symb_from_mat(m, matrix_text, "abc");
  korv::frac_trans_1dig(o, origin_text);
  EXPECT_EQ(korv::trimmed(matrix_text), "a-b,a+b,c");
  EXPECT_EQ(korv::trimmed(origin_text), "(1/2,0,0)");

  // Written back as one symbol, the parentheses of the origin kept.
  const std::string again = std::string(korv::trimmed(matrix_text)) + ";" + std::string(korv::trimmed(origin_text));
  Mat3f m2{};
  Vec3f o2{};
  korv::get_transf(again, m2, o2);
  EXPECT_FALSE(korv::String_Error_Flag) << again;
  expect_matrix(m2, m, again);
  expect_vector(o2, o, again);

  // The origin (1/2, 0, -1/4) read from its triplet text and written again.
  korv::get_transf("a,b,c;(1/2,0,-1/4)", m2, o2);
  ASSERT_FALSE(korv::String_Error_Flag);
  korv::frac_trans_1dig(o2, origin_text);
  EXPECT_EQ(korv::trimmed(origin_text), "(1/2,0,-1/4)");
  // Both families must agree here, since 1/2 and -1/4 already fit the one-digit limits.
  korv::frac_trans_2dig(o2, origin_text);
  EXPECT_EQ(korv::trimmed(origin_text), "(1/2,0,-1/4)");
}


}  // namespace korv_string_utilities_fractions_test
