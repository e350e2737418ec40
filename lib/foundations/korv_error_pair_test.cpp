/*
 * Checks that an error flag and its fixed-width message return to their saved state when a guard's
 * scope ends, at once on restore(), or not at all after keep(). The three blocks share one pair,
 * so each starts from the state the previous one left.
 */
#include "korv_error_pair.h"

#include <gtest/gtest.h>

#include "korv_text.h"

namespace korv {
namespace korv_error_pair_test {

TEST(ErrorPair, GuardPutsThePairBackAtTheEndOfItsScope) {
  bool flag = true;
  std::string msg = fixed_text("caller's", 12);
  {
    Error_Pair_Guard guard(flag, msg);
    clear_error(flag, msg);
    set_error(flag, msg, "inner failure");
    // "inner failure" has 13 characters; the message keeps its width of 12.
    EXPECT_EQ(msg, "inner failur");
  }
  EXPECT_TRUE(flag);
  EXPECT_EQ(msg, "caller's    ");

  flag = false;
  clear_error(flag, msg);
  {
    Error_Pair_Guard guard(flag, msg);
    set_error(flag, msg, "hidden");
    guard.restore();
    EXPECT_FALSE(flag);
    EXPECT_EQ(msg, std::string(12, ' '));
    set_error(flag, msg, "after restore");  // not undone by the end of the scope
  }
  EXPECT_TRUE(flag);
  EXPECT_EQ(msg, "after restor");

  clear_error(flag, msg);
  {
    Error_Pair_Guard guard(flag, msg);
    set_error(flag, msg, "kept");
    guard.keep();
  }
  EXPECT_TRUE(flag);
  EXPECT_EQ(msg, "kept        ");
}

}  // namespace korv_error_pair_test

}  // namespace korv
