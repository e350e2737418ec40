/*
 * Checks the GL facade through the recording log and the counting table, so no real OpenGL context
 * is needed. The recording tests start the fixture, select a view or begin an off-screen drawing,
 * issue calls, and compare the log text, the reason strings and the error state. The counting test
 * installs its table directly and needs neither a GUI nor a window.
 */
#include "korv_gl.h"

#include <gtest/gtest.h>

#include <string>

#include "korv_gui.h"
#include "korv_gui_recording_test_fixture.h"

namespace korv::gl {
namespace korv_gl_test {

using GlRecording = gui::fixture::Recording_Test;

// Two spheres and a bond compiled into one list, drawn in two frames.
void gl_recording_scene() {
  gl_enable(depth_test);
  gl_enable(lighting);
  // The golden text expects list number 1, so this must be the first list reserved in the session.
  const unsigned atoms = gen_lists(1);
  new_list(atoms);
  const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
  gl_push_matrix();
  gl_material(front, diffuse, red);
  glu_sphere(0.5, 8, 6);
  gl_pop_matrix();
  gl_push_matrix();
  gl_translate(1.5f, 0, 0);
  gl_material(front, diffuse, blue);
  glu_sphere(0.5, 8, 6);
  gl_pop_matrix();
  gl_push_matrix();
  // A GLU cylinder runs along +z. Turning it 90 degrees about y lays it along +x, so its length of
  // 1.5 reaches from the first sphere's centre to the second's.
  gl_rotate(90, 0, 1, 0);
  glu_cylinder(0.1, 0.1, 1.5, 6, 1);
  gl_pop_matrix();
  end_list();
  gl_clear_colour(0.9f, 0.9f, 0.9f);
  gl_clear(colour_buffer_bit | depth_buffer_bit);
  gl_ortho(-2, 2, -2, 2, -20, 20);
  call_list(atoms);
  gl_swap();
  // Frame 2 sets no state again and logs only the clear and the list call, hence calls=2. Frame 1
  // has 22: 4 up to new-list, 13 inside the list, then end-list, clear-colour, clear, ortho and
  // call-list.
  gl_clear(colour_buffer_bit | depth_buffer_bit);
  call_list(atoms);
  gl_swap();
}

// The checksums are FNV-1a (32 bits) of the frame's lines, each without its
// newline, worked out apart from the code (python: h = 2166136261; for each
// byte: h ^= b; h = h * 16777619 mod 2^32).
constexpr const char* gl_recording_golden = R"(gl select @0 field 0 double
gl enable depth-test
gl enable lighting
gl gen-lists 1 = 1
gl new-list 1 compile
  gl push-matrix
  gl material front diffuse 1.0000 0.0000 0.0000 1.0000
  gl glu-sphere 0.5000 8 6
  gl pop-matrix
  gl push-matrix
  gl translate 1.5000 0.0000 0.0000
  gl material front diffuse 0.0000 0.0000 1.0000 1.0000
  gl glu-sphere 0.5000 8 6
  gl pop-matrix
  gl push-matrix
  gl rotate 90.0000 0.0000 1.0000 0.0000
  gl glu-cylinder 0.1000 0.1000 1.5000 6 1
  gl pop-matrix
gl end-list
gl clear-colour 0.9000 0.9000 0.9000 1.0000
gl clear colour depth
gl ortho -2.0000 2.0000 -2.0000 2.0000 -20.0000 20.0000
gl call-list 1
gl frame 1 calls=22 checksum=@1
gl clear colour depth
gl call-list 1
gl frame 2 calls=2 checksum=@2
)";

TEST_F(GlRecording, SmallSceneLogsAgainstGoldenText) {
  start("");
  ASSERT_TRUE(gl_select(0, 0, true));
  gl_recording_scene();
  std::string golden = gl_recording_golden;
  golden.replace(golden.find("@1"), 2, "a27ae23e");
  golden.replace(golden.find("@2"), 2, "e9cddc67");
  const std::string log = gui::recording_log();
  // The comparison starts at the select line, so whatever was logged before it does not matter.
  const size_t at = log.find("gl select");
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.substr(at), golden);
}

TEST_F(GlRecording, ZeroExtentOrthoIsRefusedAndNothingDrawn) {
  start("");
  ASSERT_TRUE(gl_select(0));
  struct Case {
    double l, r, b, t, n, f;
  };
  // Each case collapses one axis: x with 0 and 0, y with 2 and 2, z with 0 and 0.
  for (const Case& c : {Case{0, 0, -1, 1, -1, 1}, Case{-1, 1, 2, 2, -1, 1}, Case{-1, 1, -1, 1, 0, 0}}) {
    EXPECT_FALSE(gl_ortho(c.l, c.r, c.b, c.t, c.n, c.f));
    EXPECT_EQ(gui::info_error(), error_degenerate_ortho);
  }
  // The refusal happens before the table is reached, so no ortho line may appear. The valid call
  // after it shows that the search text does match a logged projection.
  EXPECT_EQ(gui::recording_log().find("gl ortho"), std::string::npos);
  EXPECT_TRUE(gl_ortho(-1, 1, -1, 1, -10, 10));
  EXPECT_NE(gui::recording_log().find("gl ortho -1.0000 1.0000 -1.0000 1.0000 -10.0000 10.0000\n"), std::string::npos);
}

TEST_F(GlRecording, NoContextWithoutWindowOrBackend) {
  start("");
  std::string reason;
  EXPECT_FALSE(gl_select(5, 0, true, reason));
  EXPECT_EQ(reason, "no window 5");
  EXPECT_EQ(gui::info_error(), error_no_context);
  gui::finish_gui();
  gui::Backend none;
  none.name = "plain";
  gui::init_gui(none);
  gui::open_main_window(gui::WindowLayout{"M", 0, 0, 100, 100, 0});
  EXPECT_FALSE(gl_select(0, 0, true, reason));
  EXPECT_EQ(reason, "the plain backend has no OpenGL");
  // The size is valid, so the failure comes from the backend. No drawing was begun, and the save
  // below must fail as well.
  EXPECT_FALSE(gl_offscreen_begin(600, 480, reason));
  EXPECT_FALSE(gl_offscreen_save("x.bmp", reason));
}

// The recording backend draws nothing: its off-screen image is the size
// asked, in the last clear colour, and the read ends the drawing.
TEST_F(GlRecording, OffscreenImageIsTheClearColour) {
  start("");
  std::string reason;
  gui::Image im;
  EXPECT_FALSE(gl_offscreen_image(im, reason));
  EXPECT_EQ(reason, "no off-screen drawing was begun");
  ASSERT_TRUE(gl_offscreen_begin(30, 20, reason));
  gl_clear_colour(0.9f, 0.9f, 0.9f);
  gl_clear(colour_buffer_bit);
  ASSERT_TRUE(gl_offscreen_image(im, reason)) << reason;
  ASSERT_EQ(im.width, 30);
  ASSERT_EQ(im.height, 20);
  ASSERT_EQ(im.pixels.size(), 600u);
  // The last pixel of the 30 by 20 image, which shows that the fill reaches the end.
  EXPECT_EQ(im.at(29, 19), gui::rgb_colour(230, 230, 230));  // 0.9 of 255, rounded
  EXPECT_NE(gui::recording_log().find("gl offscreen-image 30x20"), std::string::npos);
  // The image read has already ended the drawing, so nothing is left to save.
  EXPECT_FALSE(gl_offscreen_save("x.bmp", reason));
}

TEST(GlCounting, CountingTableCountsEveryCall) {
  use_table(counting_table());
  // The counter runs for the whole process and is not reset, so the test compares differences.
  const long before = counted_calls();
  const unsigned a = gen_lists(2), b = gen_lists(1);
  // The first call reserves two numbers: if a is 1, lists 1 and 2 are taken and b is 3.
  EXPECT_EQ(b, a + 2);
  gl_begin(triangles);
  gl_normal3(0, 0, 1);
  gl_vertex3(0, 0, 0);
  gl_end();
  // Two gen_lists calls and the four from gl_begin to gl_end make 6.
  EXPECT_EQ(counted_calls() - before, 6);
}

}  // namespace korv_gl_test

}  // namespace korv::gl
