// The profile store: copies independent of their source, exchanges and the
// sort moving both records of a place and never the per-place flags, the
// clears keeping what they must keep, and the fit of a reader's arrays.
#include "curvidex_profile_store.h"

#include <gtest/gtest.h>

#include <cmath>

namespace curvidex_profile_store_test {

using namespace curvidex;

// x runs from first + 1 and y in steps of 10: pattern_of(3, 100) has x 101, 102, 103 and y 10, 20,
// 30. The alloc flags are set by hand because Fit_Pattern_Arrays passes over arrays whose flag is
// false.
Diffraction_Pattern pattern_of(int n, float first) {
  Diffraction_Pattern p;
  p.npts = n;
  p.x = korv::Array1<float>(n);
  p.y = korv::Array1<float>(n);
  for (int i = 1; i <= n; ++i) {
    p.x(i) = first + static_cast<float>(i);
    p.y(i) = 10.0f * static_cast<float>(i);
  }
  p.alloc_x = p.alloc_y = true;
  return p;
}

// Fills places 1..n, place k tagged by its title "k" and its first x.
void fill_store(int n) {
  // Also resets the per-place flags that an earlier case or test has set.
  Clear_All_Profiles();
  for (int k = 1; k <= n; ++k) {
    Profile_Store.pattern(k) = pattern_of(3, 100.0f * static_cast<float>(k));
    korv::set_text(Profile_Store.pattern(k).title, std::to_string(k));
    Clear_Profile_Record(Profile_Store.profile(k));
    korv::set_text(Profile_Store.profile(k).file_name, "file" + std::to_string(k));
  }
  Profile_Store.nperfiles = n;
}

// Joins the titles in place order, so "132" means that the profile first put in place 3 now lies
// in place 2. On the way it checks that file name and first x still belong to the title: title 3
// needs "file3" and x(1) = 301.
std::string order() {
  std::string s;
  for (int k = 1; k <= Profile_Store.nperfiles; ++k) {
    const std::string t(korv::trimmed(Profile_Store.pattern(k).title));
    EXPECT_EQ(korv::trimmed(Profile_Store.profile(k).file_name), "file" + t) << "records of a place apart";
    EXPECT_FLOAT_EQ(Profile_Store.pattern(k).x(1), 100.0f * std::stof(t) + 1.0f);
    s += t;
  }
  return s;
}

TEST(ProfileStore, SortMovesBothRecordsAndKeepsThePlaceFlags) {
  // The order member lists the original place numbers as they stand after the sort. Keys {3, 1, 2}
  // ascending become {1, 3, 2}, then {1, 2, 3}, which carries the titles to "231".
  struct Case {
    int n, direction;
    std::vector<float> keys;
    const char* order;
    std::vector<float> keys_after;
  } cases[] = {
      {3, 2, {3, 1, 2}, "132", {3, 2, 1}},
      {3, 1, {3, 1, 2}, "231", {1, 2, 3}},
      {3, 1, {1, 2, 3}, "123", {1, 2, 3}},
      {3, 1, {2, 1, 2}, "213", {1, 2, 2}},   // equal keys keep their order
      {3, 2, {2, 2, 1}, "123", {2, 2, 1}},
      {3, 7, {3, 2, 1}, "123", {3, 2, 1}},   // unknown direction
      {1, 1, {5}, "1", {5}},
      {0, 1, {}, "", {}},
      {3, 1, {NAN, 2, 1}, "132", {NAN, 1, 2}},  // a NaN never causes an exchange
  };
  for (const Case& c : cases) {
    fill_store(c.n);
    // Set before the sort, so flags that travelled with their records would fail the checks at the
    // end of the loop. Places 1 and 2 exist even in the case with no profiles.
    Profile_Shown(1) = false;
    Draw_Ycalc(2) = true;
    korv::Array1<float> keys(c.n);
    for (int k = 1; k <= c.n; ++k) keys(k) = c.keys[static_cast<size_t>(k - 1)];
    Sort_Profiles(c.direction, keys);
    EXPECT_EQ(order(), c.order);
    for (int k = 1; k <= c.n; ++k) {
      const float want = c.keys_after[static_cast<size_t>(k - 1)];
      // A NaN is not equal to itself, so it needs its own check.
      if (std::isnan(want)) EXPECT_TRUE(std::isnan(keys(k)));
      else EXPECT_FLOAT_EQ(keys(k), want);
    }
    EXPECT_FALSE(Profile_Shown(1));
    EXPECT_TRUE(Draw_Ycalc(2));
  }
}

TEST(ProfileStore, CopiesAreIndependent) {
  Diffraction_Pattern src = pattern_of(4, 0.0f), dst = pattern_of(2, 5.0f);
  // The source has no sigma array, so the copy has to drop this one instead of leaving it beside
  // the new points.
  dst.sigma = korv::Array1<float>(2, 1.0f);
  dst.alloc_sigma = true;
  Copy_Pattern_Record(src, dst);
  EXPECT_EQ(dst.sigma.size(), 0);
  EXPECT_FALSE(dst.alloc_sigma);
  ASSERT_EQ(dst.x.size(), 4);
  dst.x(1) = -1.0f;
  EXPECT_FLOAT_EQ(src.x(1), 1.0f);

  Profile_Info_Type a, b;
  a.nref = 12;
  a.refl_pos = korv::Array1<float>(12, 3.5f);
  a.refl_label = korv::Array1<std::string>(12, "x");
  a.n_excl = 2;
  a.excl_max(2) = 40.0f;
  Copy_Profile_Record(a, b);
  ASSERT_EQ(b.refl_pos.size(), 12);
  EXPECT_FLOAT_EQ(b.refl_pos(12), 3.5f);
  EXPECT_FLOAT_EQ(b.excl_max(2), 40.0f);
  // The changed element also tells the two records apart for the exchange below.
  b.refl_pos(1) = 0.0f;
  EXPECT_FLOAT_EQ(a.refl_pos(1), 3.5f);

  Swap_Profile_Records(a, b);
  EXPECT_FLOAT_EQ(a.refl_pos(1), 0.0f);
  EXPECT_FLOAT_EQ(b.refl_pos(1), 3.5f);
}

TEST(ProfileStore, ClearsKeepWhatTheyMust) {
  Diffraction_Pattern p = pattern_of(5, 0.0f);
  korv::set_text(p.file_name, "data.xy");
  p.t_sample = 300.0f;
  p.conv(1) = 1.54f;
  p.ycalc = korv::Array1<float>(5);
  p.alloc_ycalc = true;
  Clear_Pattern_Record(p);
  EXPECT_EQ(korv::trimmed(p.file_name), "data.xy");
  EXPECT_FLOAT_EQ(p.t_sample, 300.0f);
  EXPECT_EQ(p.npts, 0);
  EXPECT_EQ(p.x.size(), 0);
  EXPECT_FALSE(p.alloc_x);
  EXPECT_FALSE(p.alloc_ycalc);
  EXPECT_FLOAT_EQ(p.conv(1), 0.0f);
  // Nothing above sets this flag, so the check shows its initial value surviving the clear.
  EXPECT_TRUE(p.sigma_is_variance);

  Profile_Info_Type q;
  q.n_excl = 3;
  // Element 100 lies beyond the 3 regions in use, which shows that the whole array is reset and
  // not just its used part.
  q.excl_min(100) = 7.0f;
  q.refl_pos = korv::Array1<float>(4);
  korv::set_text(q.kind, "PRF");
  Clear_Profile_Record(q);
  EXPECT_EQ(q.n_excl, 0);
  EXPECT_FLOAT_EQ(q.excl_min(100), 0.0f);
  EXPECT_EQ(q.refl_pos.size(), 0);
  EXPECT_EQ(korv::trimmed(q.kind), "");
}

TEST(ProfileStore, FitCutsToThePoints) {
  Diffraction_Pattern p = pattern_of(8, 0.0f);
  // Only the count is lowered, which leaves arrays of 8 with 5 valid points.
  p.npts = 5;
  Fit_Pattern_Arrays(p);
  ASSERT_EQ(p.x.size(), 5);
  ASSERT_EQ(p.y.size(), 5);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_FLOAT_EQ(p.x(i), static_cast<float>(i));
    EXPECT_FLOAT_EQ(p.y(i), 10.0f * static_cast<float>(i));
  }
  // The pattern never held ycalc, and the fit must not create it.
  EXPECT_EQ(p.ycalc.size(), 0);
  EXPECT_FALSE(p.alloc_ycalc);
  p.npts = 0;
  Fit_Pattern_Arrays(p);
  EXPECT_EQ(p.x.size(), 0);
}

TEST(ProfileStore, RoomAndEmptying) {
  fill_store(2);
  // A flag far above the two places in use, to show that the clear reaches every place.
  Draw_Bgr(2000) = true;
  std::string msg;
  EXPECT_TRUE(Store_Has_Room(msg));
  // Raising the count is enough to make the store look full, since no record is examined. It goes
  // back to 2 before the clear, which walks the places up to nperfiles.
  Profile_Store.nperfiles = Max_Profiles;
  EXPECT_FALSE(Store_Has_Room(msg));
  EXPECT_EQ(msg, "The maximum number of profiles has been attained!");
  Profile_Store.nperfiles = 2;
  Profile_Store.ProfilePRFactive = 2;
  Profile_Store.PRF_Loaded = true;
  Clear_All_Profiles();
  EXPECT_EQ(Profile_Store.nperfiles, 0);
  EXPECT_EQ(Profile_Store.ProfilePRFactive, 0);
  EXPECT_FALSE(Profile_Store.PRF_Loaded);
  EXPECT_EQ(Profile_Store.pattern(1).npts, 0);
  EXPECT_FALSE(Draw_Bgr(2000));
}

}  // namespace curvidex_profile_store_test
