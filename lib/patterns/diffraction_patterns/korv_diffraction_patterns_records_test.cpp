/*
 * Checks a default pattern record, its allocation and reallocation, and how allocation treats the
 * error pair. The pair is global and outlives a test, so a test that expects a flag from
 * allocation clears it first with Init_Err_DiffPatt.
 */
#include <gtest/gtest.h>

#include "korv_diffraction_patterns.h"

namespace korv_diffraction_patterns_records_test {

using namespace korv;

TEST(DiffractionPatternRecord, DefaultValue) {
  const Diffraction_Pattern p;
  EXPECT_EQ(p.title.size(), 180u);
  EXPECT_EQ(p.experiment_kind.size(), 20u);
  EXPECT_EQ(p.x_legend.size(), 40u);
  EXPECT_EQ(p.file_name.size(), 512u);
  EXPECT_TRUE(trimmed(p.title).empty());
  EXPECT_EQ(p.npts, 0);
  EXPECT_TRUE(p.sigma_is_variance);
  EXPECT_FALSE(p.constant_step || p.has_y || p.alloc_x || p.alloc_status);
  EXPECT_EQ(p.x.size(), 0);
  EXPECT_EQ(p.contributions.size(), 0);
}

TEST(DiffractionPatternRecord, AllocateFiveGivesFreshArraysAndFlags) {
  Diffraction_Pattern p;
  Init_Err_DiffPatt();
  Allocate_Diffraction_Pattern(p, 5);
  ASSERT_FALSE(DiffPatt_Error_Flag);
  EXPECT_EQ(p.npts, 5);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(p.status(i), 1);
    EXPECT_EQ(p.x(i), 0.0f);
    EXPECT_EQ(p.y(i), 0.0f);
    EXPECT_EQ(p.sigma(i), 0.0f);
    EXPECT_EQ(p.ycalc(i), 0.0f);
    EXPECT_EQ(p.background(i), 0.0f);
    EXPECT_EQ(p.contributions(i), 0);
  }
  for (bool f : {p.has_y, p.has_ycalc, p.has_background, p.has_sigma, p.alloc_x, p.alloc_y, p.alloc_ycalc,
                 p.alloc_background, p.alloc_sigma, p.alloc_status})
    EXPECT_TRUE(f);
  EXPECT_TRUE(p.sigma_is_variance);
}

TEST(DiffractionPatternRecord, ReallocationDiscardsContents) {
  Diffraction_Pattern p;
  Allocate_Diffraction_Pattern(p, 100);
  // Element 3 lies inside both the old 100 and the new 10 elements, so a resize that merely
  // shortened the arrays would still show 7 and 0 here.
  p.y(3) = 7.0f;
  p.status(3) = 0;
  // Until the next call npts says 10 while the arrays still hold 100 elements.
  p.npts = 10;
  Allocate_Diffraction_Pattern(p);  // the record's own count
  EXPECT_EQ(p.y.size(), 10);
  EXPECT_EQ(p.status.size(), 10);
  EXPECT_EQ(p.y(3), 0.0f);
  EXPECT_EQ(p.status(3), 1);
}

TEST(DiffractionPatternRecord, ZeroOrNegativeCountRefusedArraysKept) {
  const std::string msg = " Attempt to allocate Diffraction_Pattern with 0-dimension ";
  for (int n : {0, -3}) {
    Diffraction_Pattern p;
    Allocate_Diffraction_Pattern(p, 4);
    p.y(2) = 5.0f;
    // Cleared after the valid allocation of 4, so the flag checked below can come only from the
    // refused call.
    Init_Err_DiffPatt();
    Allocate_Diffraction_Pattern(p, n);
    EXPECT_TRUE(DiffPatt_Error_Flag);
    EXPECT_EQ(DiffPatt_Error_Message.size(), 150u);
    EXPECT_EQ(std::string(trimmed(DiffPatt_Error_Message)), std::string(trimmed(msg)));
    // Compares the text with its leading and trailing blanks, which the trimmed comparison leaves
    // out.
    EXPECT_EQ(DiffPatt_Error_Message.substr(0, msg.size()), msg);
    // The refused count stays in npts, so it no longer matches the four elements still held.
    EXPECT_EQ(p.npts, n);
    EXPECT_EQ(p.y.size(), 4);
    EXPECT_EQ(p.y(2), 5.0f);
  }
}

TEST(DiffractionPatternRecord, AllocationKeepsAnEarlierError) {
  Diffraction_Pattern p;
  set_diffpatt_error("earlier");
  // A valid count of 3 succeeds, yet flag and text stay set: a raised flag after allocation may
  // stem from an earlier call.
  Allocate_Diffraction_Pattern(p, 3);
  EXPECT_TRUE(DiffPatt_Error_Flag);
  EXPECT_EQ(trimmed(DiffPatt_Error_Message), "earlier");
  Init_Err_DiffPatt();
  EXPECT_FALSE(DiffPatt_Error_Flag);
  EXPECT_TRUE(trimmed(DiffPatt_Error_Message).empty());
}

}  // namespace korv_diffraction_patterns_records_test
