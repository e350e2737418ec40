// Excluded regions: a range given in either order added to the chosen
// profiles, a full profile skipped and named, the refusals; region 2 of
// three removed; the tree texts and the items of the hundredth region.
#include "curvidex_excluded_regions.h"

#include <gtest/gtest.h>

#include "curvidex_profile_store.h"

namespace curvidex_excluded_regions_test {

using namespace curvidex;

TEST(ExcludedRegions, AddRemoveAndName) {
  Clear_All_Profiles();
  for (int p = 1; p <= 3; ++p) Clear_Profile_Record(Profile_Store.profile(p));
  Profile_Store.nperfiles = 3;
  Profile_Store.profile(3).n_excl = refine::PRF_Max_Excluded;
  int result = 0;
  std::string message;
  Add_Region_To_Profiles(20.0f, 10.0f, {1, 3}, result, message);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(message, "Profile No     3 has too many Excluded Regions\n");
  ASSERT_EQ(Profile_Store.profile(1).n_excl, 1);
  EXPECT_EQ(Profile_Store.profile(1).excl_min(1), 10.0f);
  EXPECT_EQ(Profile_Store.profile(1).excl_max(1), 20.0f);
  EXPECT_EQ(Profile_Store.profile(2).n_excl, 0);
  Add_Region_To_Profiles(5.0f, 5.0f, {1}, result, message);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(message, "ERROR: minimal X value >= maximal X value");
  Add_Region_To_Profiles(5.0f, 6.0f, {}, result, message);
  EXPECT_EQ(message, "ERROR: No profile selected to add excluded region");

  Add_Region_To_Profiles(1.0f, 2.0f, {2}, result, message);
  Add_Region_To_Profiles(3.0f, 4.0f, {2}, result, message);
  Add_Region_To_Profiles(5.0f, 6.0f, {2}, result, message);
  Delete_Excluded_Region(2, 2);
  ASSERT_EQ(Profile_Store.profile(2).n_excl, 2);
  EXPECT_EQ(Profile_Store.profile(2).excl_min(2), 5.0f);
  EXPECT_EQ(Profile_Store.profile(2).excl_max(1), 2.0f);
  Clear_Excluded_Regions(2);
  EXPECT_EQ(Profile_Store.profile(2).n_excl, 0);
  EXPECT_EQ(Profile_Store.profile(2).excl_max(1), 0.0f);

  EXPECT_EQ(Excluded_Region_Text(1, 10.0f, 12.5f), "( 1)     10.0000 /     12.5000");
  // The hundredth region of profile 1 is not the item of profile 2.
  EXPECT_NE(Excluded_Region_Item(1, 100), Excluded_Region_Item(2, 0));
  int p = 0, k = 0;
  Excluded_Region_Of_Item(Excluded_Region_Item(1, 100), p, k);
  EXPECT_EQ(p, 1);
  EXPECT_EQ(k, 100);
  Clear_All_Profiles();
}

}  // namespace curvidex_excluded_regions_test
