// Deleting profiles: the kept ones close up in order with their arrays, the
// freed places are cleared, every mark empties the store, the confirmation
// names the marked profiles.
#include "curvidex_profile_delete.h"

#include <gtest/gtest.h>

#include "curvidex_profile_store.h"
#include "korv_text.h"

namespace curvidex_profile_delete_test {

using namespace curvidex;

// Each profile gets values derived from its own number, so a record that has moved can still be
// recognised: profile 3 has npts 3, three intensities of 30 and the name p3.dat.
void five_profiles() {
  Clear_All_Profiles();
  for (int k = 1; k <= 5; ++k) {
    Diffraction_Pattern& p = Profile_Store.pattern(k);
    p = Diffraction_Pattern{};
    p.npts = k;
    p.y = korv::Array1<float>(k, static_cast<float>(10 * k));
    korv::set_text(p.title, "title " + std::to_string(k));
    Clear_Profile_Record(Profile_Store.profile(k));
    korv::set_text(Profile_Store.profile(k).file_name, "p" + std::to_string(k) + ".dat");
  }
  // The records were written straight into the store, so the count has to be set by hand.
  Profile_Store.nperfiles = 5;
}

TEST(DeleteProfiles, KeptProfilesCloseUpInOrder) {
  five_profiles();
  korv::Array1<bool> marks(5, false);
  marks(2) = marks(4) = true;
  EXPECT_EQ(Delete_Confirmation_Text(marks),
            "The following profiles will be delete:\n\np2.dat\np4.dat\n\nAre you sure?");
  EXPECT_EQ(Delete_Marked_Profiles(marks), 2);
  ASSERT_EQ(Profile_Store.nperfiles, 3);
  // Place k should now hold former profile kept[k - 1]: place 2 holds old profile 3, with p3.dat,
  // npts 3 and intensity 30.
  const int kept[3] = {1, 3, 5};
  for (int k = 1; k <= 3; ++k) {
    const int was = kept[k - 1];
    EXPECT_EQ(korv::trimmed(Profile_Store.profile(k).file_name), "p" + std::to_string(was) + ".dat");
    EXPECT_EQ(Profile_Store.pattern(k).npts, was);
    EXPECT_EQ(Profile_Store.pattern(k).y(1), static_cast<float>(10 * was));
  }
  // Places 4 and 5 lie beyond the new count, so they are read directly to see that nothing stale
  // remains.
  EXPECT_EQ(Profile_Store.pattern(4).npts, 0);
  EXPECT_EQ(korv::trimmed(Profile_Store.profile(5).file_name), "");

  // The marks now have the size of the shrunken store, 3 and no longer 5.
  korv::Array1<bool> none(3, false);
  EXPECT_EQ(Delete_Marked_Profiles(none), 0);
  EXPECT_EQ(Profile_Store.nperfiles, 3);
  korv::Array1<bool> all(3, true);
  EXPECT_EQ(Delete_Marked_Profiles(all), 3);
  EXPECT_EQ(Profile_Store.nperfiles, 0);
}

}  // namespace curvidex_profile_delete_test
