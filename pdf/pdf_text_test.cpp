// The text routines on the cases their descriptions give.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "korv_io_units.h"
#include "korv_test_files.h"
#include "korv_text.h"
#include "pdf_text.h"

namespace pdf_text_test {

std::string Field(std::string s, size_t n = 12) {
  s.resize(n, ' ');
  return s;
}

std::string T(const std::string& s) { return std::string(korv::trimmed(s)); }

// Filters and editing keep the declared length.
TEST(PdfText, FiltersAndEditing) {
  struct Case {
    void (*op)(std::string&);
    std::string in, out;
  } cases[] = {
      {pdf::Compress_Blanks, "  a   b  ", "a b"},
      {pdf::Compress_Blanks, "a \t b", "a b"},
      {pdf::Compress_Blanks, "a \x01 b", "a b"},
      {pdf::Remove_Blanks, "a b\tz", "abz"},
      {pdf::Keep_Letters, "O2-", "O"},
      {pdf::Remove_Escapes, "\\(x\\\\", "(x\\"},
      {pdf::Remove_Escapes, "ab\\", "ab"},
  };
  for (const Case& c : cases) {
    std::string t = Field(c.in);
    c.op(t);
    EXPECT_EQ(t.size(), 12u);
    EXPECT_EQ(T(t), c.out) << c.in;
  }
  EXPECT_EQ(pdf::Lower_Case_Unquoted("A 'B' \"C\" D"), "a 'B' \"C\" d");
  EXPECT_EQ(pdf::Lower_Case_Unquoted("A 'B"), "a 'B");
  EXPECT_EQ(pdf::Upper_Case_Unquoted("gvary 'cell' x"), "GVARY 'cell' X");

  std::string s = "abcd";
  pdf::Shift_Text(s, -1);
  EXPECT_EQ(s, "bcd ");
  s = "abcd";
  pdf::Shift_Text(s, 1);
  EXPECT_EQ(s, " abc");
  s = "abcdef";
  pdf::Insert_Text(s, "XY", 3);
  EXPECT_EQ(s, "abXYcd");
  pdf::Insert_Text(s, "XY", 7);  // outside the text: nothing
  EXPECT_EQ(s, "abXYcd");
  s = Field("xfract_1");
  pdf::Cut_Substring(s, "xfract_");
  EXPECT_EQ(T(s), "1");
  pdf::Cut_Substring(s, "none");
  EXPECT_EQ(T(s), "1");
  // The substring is searched with its trailing blank, and as many
  // characters go as it has without it.
  s = Field("ab a c");
  pdf::Cut_Substring(s, "a ");
  EXPECT_EQ(T(s), "ab  c");
  s = Field("a_b_c_");
  pdf::Cut_All_Substrings(s, "_");
  EXPECT_EQ(T(s), "abc");
  pdf::Cut_All_Substrings(s, "   ");  // a blank pattern returns at once
  EXPECT_EQ(T(s), "abc");
}

// Words at delimiters, escapes, the first word and matching brackets.
TEST(PdfText, WordsAndDelimiters) {
  korv::Array1<std::string> w(4, std::string(10, ' '));
  EXPECT_EQ(pdf::Split_At_Delimiters("a\\,b,z", ",", w), 2);
  EXPECT_EQ(T(w(1)), "a,b");
  EXPECT_EQ(T(w(2)), "z");
  EXPECT_EQ(pdf::Split_At_Delimiters("a , b", " ,", w), 2);
  EXPECT_EQ(T(w(2)), "b");
  EXPECT_EQ(pdf::Split_At_Delimiters("(ab)cd", "()", w), 3);
  EXPECT_EQ(T(w(1)), "");
  EXPECT_EQ(T(w(2)), "ab");
  EXPECT_EQ(T(w(3)), "cd");
  korv::Array1<std::string> two(2, std::string(3, ' '));
  EXPECT_EQ(pdf::Split_At_Delimiters("a b c d", " ", two), 4);  // the true count beyond capacity

  std::string text = Field("Ca , OH", 20), word(10, ' ');
  char found = 0;
  pdf::Cut_First_Word(text, " ,", word, &found);
  EXPECT_EQ(T(word), "Ca");
  EXPECT_EQ(found, ',');
  EXPECT_EQ(T(text), "OH");

  // Matching brackets; a failure says so on the screen and leaves the
  // match as it was.
  struct M {
    const char* text;
    int position, match;
    const char* screen;
  } matches[] = {{"f(a(b)c)", 2, 8, ""},
                 {"f(a(b)c)", 4, 6, ""},
                 {"f(a(b)c)", 6, 4, ""},
                 {"<[x]>", 5, 1, ""},
                 {"f(a(b)c", 2, -7, "( has no matching delimiter\n"},
                 {"f(a)", 4, 2, ""},
                 {"a)", 2, -7, ") has no matching delimiter\n"},
                 {"f(", 2, -7, "( has no matching delimiter\n"},
                 {"fx", 2, -7, "x is not a valid delimiter\n"}};
  for (const M& c : matches) {
    int match = -7;
    std::string screen = korv::test::unit_output(korv::io::stdout_unit,
                                                 [&] { pdf::Find_Matching_Delimiter(c.text, c.position, match); });
    EXPECT_EQ(match, c.match) << c.text << " " << c.position;
    EXPECT_EQ(screen, c.screen) << c.text << " " << c.position;
  }
}

// Numbers from texts with their status, and back.
TEST(PdfText, Numbers) {
  int i = -1;
  EXPECT_EQ(pdf::Text_To_Int_i4("1e3", i), 0);
  EXPECT_EQ(i, 1000);
  EXPECT_EQ(pdf::Text_To_Int_i4("3e9", i), pdf::Text_Status_Range);
  EXPECT_NE(pdf::Text_To_Int_i4("abc", i), 0);
  EXPECT_EQ(i, 0);
  EXPECT_NE(pdf::Text_To_Int_i4("   ", i), 0);
  EXPECT_EQ(pdf::Text_To_Int_i4("2.5", i), 0);
  EXPECT_EQ(i, 3);  // halves away from zero
  double d = 0;
  EXPECT_EQ(pdf::Text_To_Real_dp("1.5E", d), pdf::Text_Status_Exponent);
  EXPECT_EQ(pdf::Text_To_Real_dp(" 2.25, 7", d), 0);
  EXPECT_DOUBLE_EQ(d, 2.25);
  float f = 0;
  EXPECT_EQ(pdf::Text_To_Real_sp("1e39", f), pdf::Text_Status_Range);
  std::int64_t l = 0;
  EXPECT_EQ(pdf::Text_To_Int_i8("5e12", l), 0);
  EXPECT_EQ(l, 5000000000000LL);

  struct Z {
    const char* in;
    const char* out;
  } zeros[] = {{"1.500", "1.5"}, {"2.000", "2.0"}, {"0.12340E+02", "0.1234E+02"}, {"0.0", "0.0"}, {"100", "100"}};
  for (const Z& z : zeros) {
    std::string t = Field(z.in, 16);
    pdf::Trim_Trailing_Zeros(t);
    EXPECT_EQ(T(t), z.out) << z.in;
  }
  std::string lead = Field("  1.500", 16);  // leading blanks stay
  pdf::Trim_Trailing_Zeros(lead);
  EXPECT_EQ(lead, Field("  1.5", 16));
  d = 7.0;
  EXPECT_NE(pdf::Text_To_Real_dp("0x10", d), 0);  // no hexadecimal in a free-format read
  EXPECT_EQ(d, 7.0);
  std::string t(12, ' ');
  pdf::Number_To_Text_dp(3.14159, t, "F10.4");
  EXPECT_EQ(T(t), "3.1416");
  pdf::Number_To_Text_i4(42, t, "I5");
  EXPECT_EQ(T(t), "42");
  ASSERT_EQ(korv::io::open_unit_memory(30), korv::io::io_ok);
  pdf::Write_Name_Value_dp(30, "scale", 1.25, "F10.4");
  EXPECT_EQ(korv::io::memory_contents(30), " scale = 1.25\n");
  korv::io::close_unit(30);
}

// Whole numbers at the ends of their types: 2^63 rounds to no int64 and
// is out of range, -2^63 is the smallest int64; NaN is no whole number.
TEST(PdfText, WholeNumbersAtTheEndsOfTheirTypes) {
  const struct {
    const char* text;
    int status;
    std::int64_t value;
  } longs[] = {{"9223372036854775808", pdf::Text_Status_Range, 7},
               {"9.3e18", pdf::Text_Status_Range, 7},
               {"-9223372036854775808", 0, std::numeric_limits<std::int64_t>::min()},
               {"nan", pdf::Text_Status_Range, 7}};
  for (const auto& c : longs) {
    std::int64_t l = 7;
    EXPECT_EQ(pdf::Text_To_Int_i8(c.text, l), c.status) << c.text;
    EXPECT_EQ(l, c.value) << c.text;
  }
  const struct {
    const char* text;
    int status;
    int value;
  } ints[] = {{"2147483647", 0, 2147483647}, {"-2147483647", 0, -2147483647}, {"nan", pdf::Text_Status_Range, 7}};
  for (const auto& c : ints) {
    int i = 7;
    EXPECT_EQ(pdf::Text_To_Int_i4(c.text, i), c.status) << c.text;
    EXPECT_EQ(i, c.value) << c.text;
  }
}

// Comment and blank lines are passed over; the comment after a value goes.
TEST(PdfText, NoncommentLines) {
  ASSERT_EQ(korv::io::open_unit_text(31, "! comment\n\n  x = 1 ! note\n"), korv::io::io_ok);
  std::string line;
  EXPECT_EQ(pdf::Read_Noncomment_Line(31, line), 0);
  EXPECT_EQ(line, "x = 1");
  EXPECT_NE(pdf::Read_Noncomment_Line(31, line), 0);
  korv::io::close_unit(31);
}

}  // namespace pdf_text_test
