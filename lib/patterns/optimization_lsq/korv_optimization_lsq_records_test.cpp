/*
 * Checks the chi-square sum and the divergence limit against small cases worked by hand. The limit
 * also edits the module's names, New_Values and Shifts, so its tests size that storage first, fill
 * it, and then compare both the arguments and the module state.
 */
#include "korv_optimization_lsq.h"

#include <gtest/gtest.h>

#include <string>

namespace korv {
namespace korv_optimization_lsq_records_test {

TEST(Fchisq, WeightedSumOverDegreesOfFreedom) {
  Array1<float> y{1.0f, 2.0f, 4.0f};
  Array1<float> yc{1.5f, 2.0f, 3.0f};
  Array1<float> w{4.0f, 1.0f, 0.5f};
  // (4 * 0.25 + 0 + 0.5 * 1) / 2 = 0.75
  EXPECT_FLOAT_EQ(fchisq(2, 3, y, w, yc), 0.75f);
  EXPECT_EQ(fchisq(1, 0, y, w, yc), 0.0f);
}

// One free parameter before and after a step, the percentage allowed, and whether the step must be
// undone.
struct Box_Case {
  float before;
  float after;
  float max_change_pct;
  bool restored;
};

// The relative change is taken against the signed v: a negative parameter
// is never restored (its relative change is negative); |v| <= 1e-7 is never
// limited; the test is strict.
TEST(BoxConstraints, RestoresLargeRelativeChanges) {
  // From 2 to 2.2 is a change of 10 %, undone at 9 but kept at 11; from 2 to 2.5 equals its 25 %
  // limit exactly and is kept.
  const Box_Case cases[] = {
      {2.0f, 2.2f, 9.0f, true},     {2.0f, 2.2f, 11.0f, false}, {2.0f, 2.5f, 25.0f, false},
      {-2.0f, -20.0f, 50.0f, false}, {-2.0f, 20.0f, 50.0f, false},
      {-2.0f, -2.1f, 10.0f, false}, {0.0f, 1.0e6f, 1.0f, false},
      {1.0e-7f, 5.0f, 1.0f, false}, {1.0e-6f, 5.0f, 1.0f, true},
  };
  for (const auto& t : cases) {
    LSQ_State_Vector_Type vs;
    vs.n_params = 2;
    // With the fixed parameter first, the free one is parameter 2 but a(1), so mixing up the two
    // indices would show.
    vs.codes(1) = 0;  // fixed: never touched
    vs.values(1) = 7.0f;
    vs.codes(2) = 1;
    vs.values(2) = t.before;
    LSQ_Conditions_Type c;
    c.max_change_pct = t.max_change_pct;
    // Must come before the assignments below, because sizing clears the names and both arrays.
    size_lsq_storage(1, 2);
    Free_Parameter_Names(1) = fixed_text("Scale", LSQ_Name_Length);
    New_Values(1) = 11.0f;
    Shifts(1) = 12.0f;
    New_Values(2) = t.after;
    Shifts(2) = t.after - t.before;
    Array1<float> a{t.after};
    Array1<float> sa{0.5f};
    // Starts as the opposite of the expected result, so the test fails if the function leaves the
    // flag unwritten.
    bool restored = !t.restored;
    box_constraints(a, sa, restored, c, vs);
    SCOPED_TRACE(testing::Message() << t.before << " -> " << t.after << " at " << t.max_change_pct << "%");
    EXPECT_EQ(restored, t.restored);
    EXPECT_EQ(a(1), t.restored ? t.before : t.after);
    EXPECT_EQ(sa(1), t.restored ? 0.0f : 0.5f);
    EXPECT_EQ(std::string(trimmed(Free_Parameter_Names(1))), t.restored ? "Scale-*" : "Scale");
    EXPECT_EQ(Shifts(2), t.restored ? 0.0f : t.after - t.before);
    EXPECT_EQ(New_Values(1), 11.0f);
    EXPECT_EQ(Shifts(1), 12.0f);
  }
}

TEST(BoxConstraints, MarkIsCutToTheNameLength) {
  // A 38-character name has room for the whole mark, 39 keeps only the dash, and 40 loses the mark
  // entirely.
  for (int len : {38, 39, 40}) {
    LSQ_State_Vector_Type vs;
    vs.n_params = 1;
    vs.codes(1) = 1;
    vs.values(1) = 1.0f;
    LSQ_Conditions_Type c;
    c.max_change_pct = 1.0f;
    size_lsq_storage(1, 1);
    Free_Parameter_Names(1) = std::string(static_cast<size_t>(len), 'p') + std::string(40 - len, ' ');
    Array1<float> a{3.0f};
    Array1<float> sa{1.0f};
    bool restored = false;
    box_constraints(a, sa, restored, c, vs);
    ASSERT_TRUE(restored);
    const std::string expect = (std::string(static_cast<size_t>(len), 'p') + "-*").substr(0, 40);
    EXPECT_EQ(Free_Parameter_Names(1).size(), 40u);
    EXPECT_EQ(std::string(trimmed(Free_Parameter_Names(1))), expect);
  }
}

}  // namespace korv_optimization_lsq_records_test

}  // namespace korv
