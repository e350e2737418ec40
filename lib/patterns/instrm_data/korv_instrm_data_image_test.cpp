#include <gtest/gtest.h>

#include "korv_instrm_data.h"


namespace korv_instrm_data_image_test {
using namespace korv;

// A run of two frames of an H x V detector: c(k) of frame f = 1000 f + k.
SXTAL_Numor_Type two_frames(int h, int v) {
  SXTAL_Numor_Type r;
  Init_SXTAL_Numor(r, 7, h * v, 2);
  for (int f = 1; f <= 2; ++f)
    for (int k = 1; k <= h * v; ++k) r.counts(k, f) = static_cast<float>(1000 * f + k);
  return r;
}

float c(int frame, int k) { return static_cast<float>(1000 * frame + k); }

TEST(InstrmDataImage, FourOrientationsOfAFrame) {
  Set_Default_Instrm();
  init_err_instrmdata();
  const int h = 4, v = 3;
  Current_Instrm.horiz_pxel = h;
  Current_Instrm.vert_pxel = v;
  const SXTAL_Numor_Type r = two_frames(h, v);
  Array2<float> image(h, v, -1.0f);
  struct Case {
    int orientation, x, y, k;
  };
  // Corners of each layout, worked from the index formulas by hand.
  const Case cases[] = {
      {1, 1, 1, 1}, {1, 4, 1, 4},  {1, 1, 3, 9},  {1, 4, 3, 12}, {2, 2, 2, 6},
      {3, 4, 1, 1}, {3, 4, 3, 3},  {3, 1, 1, 10}, {3, 1, 3, 12}, {3, 3, 2, 5},
      {4, 4, 3, 1}, {4, 1, 1, 12}, {4, 1, 3, 4},  {4, 4, 1, 9},
  };
  for (const Case& t : cases) {
    Frame_To_Image(2, t.orientation, r, image);
    ASSERT_FALSE(InstrmData_Error_Flag);
    EXPECT_EQ(image(t.x, t.y), c(2, t.k)) << t.orientation << " (" << t.x << ", " << t.y << ")";
  }
  // Every count lands once in each layout.
  for (int o = 1; o <= 4; ++o) {
    Frame_To_Image(1, o, r, image);
    float sum = 0.0f;
    for (int y = 1; y <= v; ++y)
      for (int x = 1; x <= h; ++x) sum += image(x, y);
    EXPECT_EQ(sum, 12.0f * 1000.0f + 78.0f) << o;
  }
  // Another orientation leaves the image alone.
  image.fill(-1.0f);
  Frame_To_Image(1, 5, r, image, true);
  EXPECT_EQ(image(2, 2), -1.0f);
  // Efficiencies multiply pixel by pixel.
  Current_Instrm.det_alphas = Array2<float>(h, v, 1.0f);
  Current_Instrm.det_alphas(2, 3) = 0.5f;
  Frame_To_Image(1, 1, r, image, true);
  EXPECT_EQ(image(2, 3), 0.5f * c(1, 10));
  EXPECT_EQ(image(2, 2), c(1, 6));
}

TEST(InstrmDataImage, SizesAreChecked) {
  Set_Default_Instrm();
  Current_Instrm.horiz_pxel = 4;
  Current_Instrm.vert_pxel = 3;
  const SXTAL_Numor_Type r = two_frames(4, 3);
  const SXTAL_Numor_Type small = two_frames(3, 3);
  Array2<float> image(4, 3, -1.0f);
  Array2<float> short_image(4, 2, -1.0f);
  Current_Instrm.det_alphas = Array2<float>(4, 2, 1.0f);
  struct Case {
    int frame;
    const SXTAL_Numor_Type* run;
    Array2<float>* image;
    bool efficiency;
  };
  const Case cases[] = {
      {0, &r, &image, false}, {3, &r, &image, false},       {1, &small, &image, false},
      {1, &r, &short_image, false}, {1, &r, &image, true},  // efficiencies of 4 x 2 only
  };
  for (const Case& t : cases) {
    init_err_instrmdata();
    Frame_To_Image(t.frame, 1, *t.run, *t.image, t.efficiency);
    EXPECT_TRUE(InstrmData_Error_Flag) << t.frame;
    EXPECT_EQ((*t.image)(1, 1), -1.0f);
  }
}

TEST(InstrmDataImage, AnyHeldColumnIsAFrameAndErrorsStay) {
  Set_Default_Instrm();
  Current_Instrm.horiz_pxel = 4;
  Current_Instrm.vert_pxel = 3;
  SXTAL_Numor_Type r = two_frames(4, 3);
  r.nframes = 1;  // the counts hold a second column all the same
  Array2<float> image(4, 3, -1.0f);
  init_err_instrmdata();
  Frame_To_Image(2, 1, r, image);
  EXPECT_FALSE(InstrmData_Error_Flag) << InstrmData_Error_Message;
  EXPECT_EQ(image(4, 3), c(2, 12));
  // The error state of an earlier call is the caller's to clear.
  Frame_To_Image(0, 1, r, image);
  ASSERT_TRUE(InstrmData_Error_Flag);
  Frame_To_Image(1, 1, r, image);
  EXPECT_TRUE(InstrmData_Error_Flag);
  EXPECT_EQ(image(1, 1), c(1, 1));
  // A detector of no pixels leaves the image as it was, with no error.
  init_err_instrmdata();
  Current_Instrm.horiz_pxel = 0;
  image.fill(-1.0f);
  Frame_To_Image(1, 1, r, image);
  EXPECT_FALSE(InstrmData_Error_Flag) << InstrmData_Error_Message;
  EXPECT_EQ(image(1, 1), -1.0f);
}

}  // namespace korv_instrm_data_image_test
