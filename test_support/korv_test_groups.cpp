#include "korv_test_groups.h"

#include <gtest/gtest.h>

namespace korv::test {

Space_Group_Type space_group(std::string_view symbol) {
  Space_Group_Type g;
  Set_SpaceGroup(symbol, g);
  EXPECT_FALSE(Symm_Error_Flag) << symbol << ": " << Symm_Error_Message;
  EXPECT_GT(g.Multiplicity, 0) << symbol;
  return g;
}

}  // namespace korv::test
