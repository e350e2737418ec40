// Set-up shared by the layer's tests: the recording backend with a main
// window, and the editor's save key.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "korv_gui.h"

namespace korv::gui::fixture {

// The layer on the recording backend; the layer, its resource set and its
// accelerator tables are reset when the test ends.
struct Recording_Test : ::testing::Test {
  void TearDown() override {
    finish_gui();
    accelerators_use({});
    resource_use(ResourceSet{});
  }
  void start(const std::string& script) {
    init_gui(recording_backend(script));
    open_main_window(WindowLayout{"Main", 0, 0, 800, 600, 0});
  }
};

// Drawing on the recording raster: a bitmap as target, its pixels.
struct Raster_Test : Recording_Test {
  void SetUp() override { start(""); }
  // A w x h bitmap with graphics units 0..ux by 0..uy over it (y upwards), cleared white.
  void bitmap(int w, int h, float ux = 1, float uy = 1) {
    draw_select_bitmap(bitmap_create(w, h));
    draw_area(0, 0, 1, 1);
    draw_units(0, 0, ux, uy);
    draw_clear();
  }
  Image image() {
    Image im;
    EXPECT_TRUE(draw_image(im));
    return im;
  }
  static int count(const Image& im, int colour) {
    int n = 0;
    for (int p : im.pixels) n += p == colour;
    return n;
  }
};

// A script line and the reason it is refused for (nullptr: taken).
struct Script_Line {
  const char* line;
  const char* refusal;
};

// The script of the lines, each one to be refused announced as expected.
template <class Lines>
std::string script_of(const Lines& lines) {
  std::string script;
  for (const auto& l : lines) script += std::string(l.refusal ? "expect-refused\n" : "") + l.line + "\n";
  return script;
}

// Each script line (its .line) taken, or refused for its .refusal (not
// nullptr), by the log.
template <class Lines>
void expect_taken_or_refused(const std::string& log, const Lines& lines) {
  for (const auto& l : lines) {
    SCOPED_TRACE(l.line);
    if (l.refusal)
      EXPECT_NE(log.find(std::string("<< ") + l.line + " (refused: " + l.refusal + ") expected\n"), std::string::npos)
          << log;
    else
      EXPECT_NE(log.find(std::string("<< ") + l.line + "\n"), std::string::npos) << log;
  }
}

// Table 32101 with Ctrl+S for the editor's save command, in force.
// Call through ASSERT_NO_FATAL_FAILURE.
inline void use_editor_save_key() {
  ResourceSet set;
  std::string error;
  ASSERT_TRUE(resource_parse("accelerators 32101\n  \"Ctrl+S\" 32103\nend\n", "keys.rc", set, error)) << error;
  resource_use(set);
  ASSERT_TRUE(accelerators_use({32101}));
}

}  // namespace korv::gui::fixture
