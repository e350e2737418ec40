// The reflection texts: merged indices, the propagation vector's number,
// positions and d-spacings by the phase switches (d by Bragg's law), the
// heights at the ends of the profile, on the screen and in the exports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curvidex_hpgl.h"
#include "curvidex_plot_test_state.h"
#include "curvidex_postscript.h"
#include "curvidex_reflection_texts.h"
#include "korv_gui.h"

namespace curvidex_reflection_texts_test {

using namespace curvidex_classic;
using namespace curvidex_classic::plot_test_state;

// A refinement profile: observed and calculated 10..50, markers of pattern 4.
curvidex_params profile(const std::vector<float>& positions) {
  curvidex_params p = small_state(6, 100);
  p.state.kind.prf_file = p.state.kind.profile_file_loaded = true;
  std::vector<float> x, y;
  for (int j = 0; j <= 40; ++j) x.push_back(10.0f + j), y.push_back(100.0f + j);
  put_pattern(p, 1, x, y);
  put_pattern(p, 2, x, y);
  put_pattern(p, 3, x, std::vector<float>(x.size(), 0.0f));
  put_pattern(p, 4, positions, std::vector<float>(positions.size(), -10.0f));
  for (int k = 1; k <= 16; ++k) p.store.display_indices(k) = 1;
  p.store.wavelength(1) = 1.5406f;
  p.plot.nb_file_entries = 1;
  p.state.selection.selected_pattern = 1;
  p.plot.axis_x0 = 10.0f, p.plot.scale_x = (p.plot.frame_right - p.plot.frame_left) / 40.0f;  // 10..50 shown
  return p;
}

TEST(CurvidexReflectionTexts, MergedIndicesAndPropagationVector) {
  curvidex_params p = profile({30.0f, 30.000005f, 40.0f, 45.0f});
  p.state.drawing.hkl_texts = true;
  p.store.H_ref(1).index_text = "(  1  0  0)";
  p.store.H_ref(2).index_text = "(  0  1  0)";
  p.store.H_ref(3).index_text = "(  1  1  0)";
  p.store.H_ref(3).indicator = 12;
  p.store.H_ref(4).index_text = "(  2  0  0)";
  p.store.H_ref(4).wavelength_index = 2;
  for (int i = 1; i <= 4; ++i) p.store.H_ref(i).phase = 1;
  std::vector<Reflection_Label> l;
  reflection_labels(p, Label_Rules{Label_Target::screen}, l);
  ASSERT_EQ(l.size(), 2u);  // the second wavelength has no text
  EXPECT_EQ(l[0].text, "(  1  0  0)  (  0  1  0)");
  EXPECT_EQ(l[1].text, "(  1  1  0) + k12");
  // The height: the highest of the profiles about X 30 (the first point
  // beyond, X 31, is point 22: points 20-22 hold Y 119-121).
  EXPECT_FLOAT_EQ(l[0].height, 121.0f);
  // The labelled reflection takes that height; the one merged into its
  // label keeps its own.
  EXPECT_FLOAT_EQ(p.store.Y(1, 4), 121.0f);
  EXPECT_FLOAT_EQ(p.store.Y(2, 4), -10.0f);
  // Zoomed on 10..35: the reflection at 40 lies beyond the frame and
  // keeps its height.
  {
    curvidex_params z = profile({30.0f, 40.0f});
    z.state.drawing.hkl_texts = true;
    for (int i = 1; i <= 2; ++i) z.store.H_ref(i).phase = 1, z.store.H_ref(i).index_text = "(  1  0  0)";
    z.plot.scale_x = (z.plot.frame_right - z.plot.frame_left) / 25.0f;
    std::vector<Reflection_Label> zl;
    reflection_labels(z, Label_Rules{Label_Target::screen}, zl);
    EXPECT_FLOAT_EQ(z.store.Y(1, 4), 121.0f);
    EXPECT_FLOAT_EQ(z.store.Y(2, 4), -10.0f);
  }
  // The exports: one blank, " +k", and the second wavelength too.
  reflection_labels(p, Label_Rules{Label_Target::postscript}, l);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0].text, "(  1  0  0) (  0  1  0)");
  EXPECT_EQ(l[1].text, "(  1  1  0) +k12");
  // A powder CIF profile's k number is on the screen only.
  p.state.kind.prf_file = false, p.state.kind.cif_profile_file = true;
  reflection_labels(p, Label_Rules{Label_Target::postscript}, l);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[1].text, "(  1  1  0)");
  reflection_labels(p, Label_Rules{Label_Target::screen}, l);
  ASSERT_GE(l.size(), 2u);
  EXPECT_EQ(l[1].text, "(  1  1  0) + k12");
  p.state.kind.prf_file = true, p.state.kind.cif_profile_file = false;
  // A phase whose indices are off: no text on the screen without positions.
  p.store.display_indices(1) = 0;
  reflection_labels(p, Label_Rules{Label_Target::screen}, l);
  EXPECT_TRUE(l.empty());
}

TEST(CurvidexReflectionTexts, PositionsAndSpacingsByPhase) {
  curvidex_params p = profile({30.0f, 5.0f, 60.0f});
  p.state.drawing.reflection_texts_2t = true;
  // Phase 1 position only, phase 2 position and d, phase 3 d only; a record
  // with phase 40 (no switches): nothing.
  p.store.H_ref(1).phase = 1;
  p.store.display_position(1) = 1;
  std::vector<Reflection_Label> l;
  reflection_labels(p, Label_Rules{Label_Target::screen}, l);
  ASSERT_EQ(l.size(), 3u);
  // In the list's order: 30, 5, 60.  d(30) = 1.5406 / (2 sin 15 deg) = 2.9762.
  EXPECT_EQ(l[0].text, "     30.0000");
  p.store.H_ref(1).phase = 2;
  p.store.display_position(2) = p.store.display_d(2) = 1;
  reflection_labels(p, Label_Rules{Label_Target::screen}, l);
  EXPECT_EQ(l[0].text, "     30.0000 [d = 2.9762 A]");
  p.store.H_ref(1).phase = 3;
  p.store.display_d(3) = 1;
  reflection_labels(p, Label_Rules{Label_Target::screen}, l);
  EXPECT_EQ(l[0].text, " [d = 2.9762 A]");
  p.store.H_ref(1).phase = 40;
  reflection_labels(p, Label_Rules{Label_Target::screen}, l);
  EXPECT_EQ(l[0].text, "");
  // In Q space only the position, whatever the switches.
  p.state.x.x_space = 2;
  p.store.H_ref(1).phase = 2;
  reflection_labels(p, Label_Rules{Label_Target::screen}, l);
  EXPECT_EQ(l[0].text, "     30.0000");
  // Reflections before the profile's second point and beyond its last one
  // take the nearest points: 5 -> Y 100..101, 60 -> Y 140.
  EXPECT_FLOAT_EQ(l[1].height, 101.0f);
  EXPECT_FLOAT_EQ(l[2].height, 140.0f);
  // A position too wide for F12.4 (1e8 takes 14 characters): asterisks.
  p.store.X(1, 4) = 1.0e8f;
  reflection_labels(p, Label_Rules{Label_Target::screen}, l);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0].text, "************");
}

// The labels go by the list's order; a reflection carries the indices of
// the later ones at its position (on the screen those of phases showing
// their indices), which get no label of their own, also where the list
// does not run in order of position.  Without indices nothing is joined.
TEST(CurvidexReflectionTexts, LabelsInTheListsOrderJoinedAtOnePosition) {
  struct Case {
    const char* what;
    std::vector<float> x;
    std::vector<int> phase;
    bool indices, positions;
    Label_Target target;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"out of order", {30.0f, 20.0f, 30.000005f}, {1, 1, 1}, true, false, Label_Target::screen,
       {"(  1  0  0)  (  0  0  1)", "(  0  1  0)"}},
      {"out of order, export", {30.0f, 20.0f, 30.000005f}, {1, 1, 1}, true, false, Label_Target::postscript,
       {"(  1  0  0) (  0  0  1)", "(  0  1  0)"}},
      {"positions alone", {40.0f, 30.0f, 30.0f}, {1, 1, 1}, false, true, Label_Target::screen,
       {"     40.0000", "     30.0000", "     30.0000"}},
      // phase 2 shows no indices: not joined, labelled by its position
      {"a phase without indices", {30.0f, 30.0f, 30.0f}, {1, 2, 1}, true, true, Label_Target::screen,
       {"(  1  0  0)  (  0  0  1)       30.0000", "       30.0000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    curvidex_params p = profile(c.x);
    const char* hkl[] = {"(  1  0  0)", "(  0  1  0)", "(  0  0  1)"};
    for (int i = 1; i <= 3; ++i) p.store.H_ref(i).index_text = hkl[i - 1], p.store.H_ref(i).phase = c.phase[size_t(i - 1)];
    p.store.display_indices(2) = 0;
    for (int k = 1; k <= 2; ++k) p.store.display_position(k) = 1;
    p.state.drawing.hkl_texts = c.indices;
    p.state.drawing.reflection_texts_2t = c.positions;
    std::vector<Reflection_Label> l;
    reflection_labels(p, Label_Rules{c.target}, l);
    std::vector<std::string> texts;
    for (const Reflection_Label& r : l) texts.push_back(r.text);
    EXPECT_EQ(texts, c.texts);
  }
}

// The exports take their own reflection pattern and rules: a refinement
// profile's reflections (pattern 4) with a reflection list read besides,
// whose k numbers and switched-off indices still count; in the HPGL file a
// position text of a phase showing neither position nor d is the position.
TEST(CurvidexReflectionTexts, ExportsKeepTheProfilesReflections) {
  korv::gui::init_gui(korv::gui::recording_backend(""));
  korv::gui::open_main_window(korv::gui::WindowLayout{"curvidex", 0, 0, 800, 600, 0});
  curvidex_params p = profile({30.0f, 40.0f});
  put_pattern(p, 2, {20.0f, 45.0f}, {100.0f, 100.0f});  // the list read besides, after the one file
  p.state.drawing.reflections_file_read = true;
  p.state.drawing.hkl_texts = true;
  p.store.H_ref(1).index_text = "(  1  0  0)", p.store.H_ref(1).indicator = 3, p.store.H_ref(1).phase = 1;
  p.store.H_ref(2).index_text = "(  1  1  0)", p.store.H_ref(2).phase = 2;
  p.store.display_indices(2) = 0;
  std::vector<Reflection_Label> l;
  reflection_labels(p, Label_Rules{Label_Target::postscript}, l);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_FLOAT_EQ(l[0].x, 30.0f);
  EXPECT_EQ(l[0].text, "(  1  0  0) +k3");
  EXPECT_EQ(l[1].text, "");
  reflection_labels(p, Label_Rules{Label_Target::screen}, l);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_FLOAT_EQ(l[0].x, 20.0f);
  // Positions alone, phase 1 showing neither: the HPGL label is 30.0000 in
  // F12.4, the PostScript label blank.
  p.state.drawing.reflections_file_read = false;
  p.state.drawing.hkl_texts = false, p.state.drawing.reflection_texts_2t = true;
  Plot_Settings_Type s;
  dessin(p, s, Plot_Canvas{});
  EXPECT_NE(hpgl_text(p, s).find(" DI0.0000, 1.0000; \n LB 30.0000\x03;"), std::string::npos);
  reflection_labels(p, Label_Rules{Label_Target::postscript}, l);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].text, "");
  korv::gui::finish_gui();
  korv::gui::callbacks_clear();
}

TEST(CurvidexReflectionTexts, LabelsOnScreenAndInTheExports) {
  korv::gui::init_gui(korv::gui::recording_backend(""));
  korv::gui::open_main_window(korv::gui::WindowLayout{"curvidex", 0, 0, 800, 600, 0});
  curvidex_params p = profile({30.0f});
  Plot_Settings_Type s;
  p.state.drawing.hkl_texts = true;
  p.store.H_ref(1).index_text = "(  1  0  0)";
  p.store.H_ref(1).phase = 1;
  dessin(p, s, Plot_Canvas{});
  EXPECT_NE(korv::gui::recording_log().find("\"(  1  0  0)\""), std::string::npos);
  const std::string ps = postscript_text(p, s, true, "x");
  EXPECT_NE(ps.find("90 rotate\n( \\050\\040\\0401\\040\\0400\\040\\0400\\051)  show\n-90 rotate"), std::string::npos);
  const std::string hp = hpgl_text(p, s);
  EXPECT_NE(hp.find(" DI0.0000, 1.0000; \n LB (  1  0  0)\x03;"), std::string::npos);
  korv::gui::finish_gui();
  korv::gui::callbacks_clear();
}

}  // namespace curvidex_reflection_texts_test
