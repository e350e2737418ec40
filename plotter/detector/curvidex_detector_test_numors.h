// Test set-up of the detector viewer: its window opened with the three
// bundled numors (examples/curvidex-2006/numors) read for the SC detector.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "curvidex_detector_numors.h"
#include "curvidex_detector_viewer.h"
#include "curvidex_detector_volume.h"
#include "korv_instrm_data.h"
#include "korv_sxtal_geometry.h"

namespace curvidex::test {

inline void Open_Viewer_With_Bundled_Numors() {
  Detector_Viewer_State& s = Detector_Viewer;
  ASSERT_GT(Open_Detector_Viewer(), 0);
  ASSERT_TRUE(Select_Instrument(s, 3));
  korv::Instrm_Directory = std::string(CURVIDEX_EXAMPLE_NUMORS) + "/";
  std::string message;
  Numor_Range_Fields listed;
  // The listing makes the data folder the working one: the tests' stays.
  const std::filesystem::path here = std::filesystem::current_path();
  const bool ok = Update_Numor_Range(s, false, listed, message);
  std::filesystem::current_path(here);
  ASSERT_TRUE(ok) << message;
  ASSERT_TRUE(Read_Numor_Range(s, 4801, 4803, message)) << message;
  ASSERT_EQ(s.Current_Frame, 5) << "the frame of the spot";
}

// The area-detector geometry the library holds: distance (mm), pixel
// sizes across and down (mm), pixels across and down, detector type.
inline void Expect_Detector_Geometry(float distance, float across, float down, int nx, int ny, int type) {
  const korv::Detector_Geometry_Type& g = korv::Current_Detector_Geometry;
  EXPECT_FLOAT_EQ(g.distance, distance);
  EXPECT_FLOAT_EQ(g.horiz_pitch, across);
  EXPECT_FLOAT_EQ(g.vert_pitch, down);
  EXPECT_EQ(g.horiz_pixels, nx);
  EXPECT_EQ(g.vert_pixels, ny);
  EXPECT_EQ(g.detector_type, type);
}

}  // namespace curvidex::test
