#include "korv_text.h"

#include <gtest/gtest.h>

namespace korv {
namespace korv_text_test {

TEST(Text, PaddedComparisonAndLengths) {
  EXPECT_EQ(len_trim("abc   "), 3);
  EXPECT_EQ(len_trim("    "), 0);
  EXPECT_EQ(len_trim(""), 0);
  EXPECT_EQ(len_trim(" a b "), 4);
  EXPECT_TRUE(text_equal("abc", "abc   "));
  EXPECT_FALSE(text_equal("abc", " abc"));
  EXPECT_TRUE(text_equal("", "   "));
  // Unsigned byte order: a byte above 127 sorts after every ASCII character.
  EXPECT_LT(text_compare("a", "\xe9"), 0);
  EXPECT_GT(text_compare("b", "a "), 0);
  EXPECT_GT(text_compare("a", "a\x01"), 0);
}

TEST(Text, FieldsSearchesAndSlices) {
  EXPECT_EQ(fixed_text("abcdef", 3), "abc");
  EXPECT_EQ(fixed_text("ab", 5), "ab   ");
  std::string f(4, 'x');
  set_text(f, "yz");
  EXPECT_EQ(f, "yz  ");
  set_text(f, f.substr(1));  // aliasing source
  EXPECT_EQ(f, "z   ");
  // A view into the field itself, longer than a short string's buffer.
  std::string g = fixed_text("abcdefghijklmnopqrstuvwxyz", 30);
  set_text(g, std::string_view(g).substr(3, 20));
  EXPECT_EQ(g, fixed_text("defghijklmnopqrstuvw", 30));
  set_text(g, std::string_view(g).substr(0, 5));
  EXPECT_EQ(g, fixed_text("defgh", 30));
  EXPECT_EQ(text_index("abcabc", "bc"), 2);
  EXPECT_EQ(text_index("abcabc", "bc", true), 5);
  EXPECT_EQ(text_index("abc", "x"), 0);
  EXPECT_EQ(adjustl("  ab "), "ab   ");
  EXPECT_EQ(adjustl("   "), "   ");
  EXPECT_EQ(slice("abcdef", 2, 4), "bcd");
  EXPECT_EQ(slice("abcdef", 4, 3), "");
  EXPECT_EQ(slice("abc", 2, 10), "bc");

  bool flag = false;
  std::string msg(10, ' ');
  set_error(flag, msg, "a long message text");
  EXPECT_TRUE(flag);
  EXPECT_EQ(msg, "a long mes");
  clear_error(flag, msg);
  EXPECT_FALSE(flag);
  EXPECT_EQ(msg, std::string(10, ' '));
}

}  // namespace korv_text_test

}  // namespace korv

namespace korv {
namespace korv_text_test {

TEST(Text, SignificantLengthOfLongFields) {
  // Every position of the last non-blank in fields longer than a machine word.
  for (size_t len : {7u, 8u, 9u, 16u, 17u, 40u}) {
    EXPECT_EQ(len_trim(std::string(len, ' ')), 0) << len;
    for (size_t p = 0; p < len; ++p) {
      std::string f(len, ' ');
      f[p] = 'x';
      EXPECT_EQ(len_trim(f), static_cast<int>(p + 1)) << len << " " << p;
      f[0] = 'y';
      EXPECT_EQ(len_trim(f), static_cast<int>(p + 1)) << len << " " << p;
    }
  }
  EXPECT_EQ(len_trim(std::string_view("ab\0 ", 4)), 3);  // a NUL is not a blank
}

}  // namespace korv_text_test

}  // namespace korv
