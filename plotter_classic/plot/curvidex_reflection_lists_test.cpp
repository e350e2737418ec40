// The reflection lists and the browsing: positions by Bragg's law, the
// Bragg list of the zoomed range, previous and next over a shared position.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "curvidex_cvx_file.h"
#include "curvidex_log.h"
#include "curvidex_plot_test_state.h"
#include "curvidex_reflection_lists.h"
#include "korv_gui.h"
#include "korv_test_files.h"

namespace curvidex_reflection_lists_test {

using namespace curvidex_classic;
using namespace curvidex_classic::plot_test_state;
namespace gui = korv::gui;
namespace fs = std::filesystem;

TEST(CurvidexReflectionLists, PositionRecordByBraggsLaw) {
  // 2 theta 30, lambda 1.5406: d = 1.5406 / (2 sin 15 deg) = 2.97621,
  // sin(theta)/lambda = 0.16800, Q = 4 pi x 0.16800 = 2.11114, 1/d = 0.33600.
  EXPECT_EQ(position_record(1, 30.0f, 1.5406f, 1.5406f),
            "   1         30.00000          2.97621          2.11114          0.16800          0.33600          1.54060");
  EXPECT_EQ(position_record(12, 30.0f, 0.0f, 250.0f), "  12         30.00000        250.00000");
}

TEST(CurvidexReflectionLists, BraggListRecordsByKindOfProfile) {
  curvidex_params p = small_state(4, 10);
  put_pattern(p, 1, {0.25f}, {12.5f});
  put_pattern(p, 2, {0.0f}, {11.75f});
  put_pattern(p, 4, {25.0f}, {-5.0f});
  Reflection_Record_Type& h = p.store.H_ref(1);
  h.index_text = "(  1  1  0)";
  h.phase = 2;
  h.wavelength_index = 1;  // the information window's column, not the list's
  h.extra = {0.0f, 0.0f, 0.0f, 1.5f, 2.25f, 180.0f};
  const std::string number = "      1      25.0000   ", label = "(  1  1  0)" + std::string(13, ' ');
  // A refinement profile: the 24 characters of the indices, the phase (I2)
  // and no vector (its 32 blanks trimmed away).
  EXPECT_EQ(bragg_list_record(p, 1), number + label + "  2");
  // With a propagation vector: the phase's vector k, 32 characters.
  p.store.vecteur_k(2, 1) = " 0.5 0 0";
  h.indicator = 1;
  EXPECT_EQ(bragg_list_record(p, 1), number + label + "  2     0.5 0 0");
  h.indicator = 0;
  // A powder CIF profile: F2obs, F2calc and the phase of F after the vector.
  p.state.kind.cif_profile_file = true;
  EXPECT_EQ(bragg_list_record(p, 1), number + label + "  2    " + std::string(32, ' ') + "   1.50000   2.25000 180.00000");
  p.state.kind.cif_profile_file = false;
  // A profile of distances: the indices alone.
  p.arith.gr_profile = true;
  EXPECT_EQ(bragg_list_record(p, 1), number + "(  1  1  0)");
  p.arith.gr_profile = false;
  // Single crystal: pattern 1's X and Y (and pattern 2's Y).
  p.state.kind.sx_prf_file = p.state.kind.sx_f2_plot = true;
  EXPECT_EQ(bragg_list_record(p, 1), "      1       0.2500      12.5000   " + label + "  2");
  p.state.kind.sx_f2_plot = false, p.state.kind.sx_intensity_plot = true;
  EXPECT_EQ(bragg_list_record(p, 1), "      1       0.2500      12.5000      11.7500   " + label + "  2");
  p.state.kind.sx_intensity_plot = false, p.state.kind.sx_flipping_plot = true;
  EXPECT_EQ(bragg_list_record(p, 1), "        0.2500      12.5000      11.7500   " + label + "  2");
  // More than 999 reflections overflow the I3 number of the positions list.
  EXPECT_EQ(position_record(1000, 30.0f, 0.0f, 250.0f), " ***         30.00000        250.00000");
}

struct CurvidexBrowsing : ::testing::Test {
  curvidex_params p = small_state(6, 100);
  Plot_Settings_Type s;
  fs::path dir;
  void SetUp() override {
    gui::init_gui(gui::recording_backend(""));
    gui::open_main_window(gui::WindowLayout{"curvidex", 0, 0, 800, 600, 0});
    dir = fs::temp_directory_path() / "curvidex_reflection_lists";
    fs::remove_all(dir);
    fs::create_directories(dir);
    p.state.kind.prf_file = p.state.kind.profile_file_loaded = true;
    put_pattern(p, 1, {10.0f, 40.0f}, {100.0f, 200.0f});
    put_pattern(p, 2, {10.0f, 40.0f}, {100.0f, 200.0f});
    put_pattern(p, 3, {10.0f, 40.0f}, {0.0f, 0.0f});
    put_pattern(p, 4, {20.0f, 25.0f, 25.0f, 30.0f}, {-5.0f, -5.0f, -5.0f, -5.0f});
    const char* labels[] = {"(  1  0  0)", "(  1  1  0)", "(  0  1  1)", "(  1  1  1)"};
    for (int i = 1; i <= 4; ++i) p.store.H_ref(i).index_text = labels[i - 1], p.store.H_ref(i).phase = 1;
    dessin(p, s, Plot_Canvas{});
  }
  void TearDown() override {
    gui::finish_gui();
    gui::callbacks_clear();
    fs::remove_all(dir);
  }
  std::vector<std::string> info() {
    std::vector<std::string> v;
    std::istringstream in(gui::line_window_text(p.plot.reflection_info_window));
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }
};

TEST_F(CurvidexBrowsing, PreviousOverASharedPosition) {
  // Before any pick: from the last visible reflection.
  affichage_reflexion_precedente(p, s, Plot_Canvas{});
  EXPECT_FLOAT_EQ(p.store.X(1, 5), 30.0f);
  // Then 25 (both listed, the higher-numbered first; the marker on 2), 20,
  // and at the first the marker stays and nothing is listed.
  affichage_reflexion_precedente(p, s, Plot_Canvas{});
  EXPECT_FLOAT_EQ(p.store.X(1, 5), 25.0f);
  std::vector<std::string> v = info();
  ASSERT_EQ(v.size(), 3u);
  // Number, position, indices, phase; no vector, no wavelength column.
  EXPECT_EQ(v[1], "      3      25.0000   (  0  1  1)  1");
  EXPECT_EQ(v[2].substr(0, 7), "      2");
  affichage_reflexion_precedente(p, s, Plot_Canvas{});
  EXPECT_FLOAT_EQ(p.store.X(1, 5), 20.0f);
  affichage_reflexion_precedente(p, s, Plot_Canvas{});
  EXPECT_FLOAT_EQ(p.store.X(1, 5), 20.0f);
  EXPECT_EQ(info().size(), 4u);
  // Next: 25 (2 then 3), 30.
  affichage_reflexion_suivante(p, s, Plot_Canvas{});
  EXPECT_FLOAT_EQ(p.store.X(1, 5), 25.0f);
  v = info();
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v[4].substr(0, 7), "      2");
  EXPECT_EQ(v[5].substr(0, 7), "      3");
  EXPECT_EQ(p.store.data_file_features(5).short_name, "selected_(hkl)");
}

TEST_F(CurvidexBrowsing, BraggListFollowsTheZoom) {
  const fs::path here = fs::current_path();
  fs::current_path(dir);
  std::vector<std::string> logged;
  liste_hkl(p, [&](const std::string& l) { logged.push_back(l); });
  EXPECT_EQ(logged.size(), 4u);
  // A zoom on 22..28 while the list is open: bragg.hkl holds the two at 25,
  // and the redraw logs them too.
  p.state.view.zoom_range_set = true;
  p.state.view.view_x_min = 22.0f, p.state.view.view_x_max = 28.0f;
  dessin(p, s, Plot_Canvas{}, Redraw_Hooks{{}, [&](const std::string& l) { logged.push_back(l); }});
  std::ifstream in(dir / "bragg.hkl");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  fs::current_path(here);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, 30), "      2      25.0000   (  1  1");
  ASSERT_EQ(logged.size(), 6u);
  EXPECT_EQ(logged[4], lines[0]);
  EXPECT_EQ(logged[5], lines[1]);
  // The positions list refuses the profiles it cannot list: single-crystal
  // ones, and the result profiles that carry no positions of their own.
  const struct {
    bool Data_Kind_State::*kind;
    const char* refusal;
  } refused[] = {{&Data_Kind_State::sx_prf_file, "! Option not available with single crystal data !"},
                 {&Data_Kind_State::cif_profile_file, "! Option not available with powder CIF data !"},
                 {&Data_Kind_State::gra_file, "! Option not available with Debvin data !"},
                 {&Data_Kind_State::xnd_file, "! Option not available with XND data !"}};
  for (const auto& c : refused) {
    std::string text;
    p.state.kind = Data_Kind_State{};
    p.state.kind.profile_file_loaded = true;
    p.state.kind.*c.kind = true;
    display_liste_reflexions(p, [&](const std::string&, const std::string& t) { text = t; }, dir.string());
    EXPECT_EQ(text, c.refusal);
  }
}

// The quit removes the Bragg list this run wrote in the current folder, and
// only that: a bragg.hkl or info.hkl that was there and was not written by
// the run stays.
TEST_F(CurvidexBrowsing, QuitRemovesTheBraggListTheRunWrote) {
  struct Case {
    bool listed, there_before;
    bool bragg_after;
  };
  const Case cases[] = {{true, false, false}, {true, true, false}, {false, true, true}, {false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "listed " << c.listed << ", there before " << c.there_before);
    korv::test::Scratch_Dir here{"curvidex_quit_lists"};
    const fs::path start = fs::current_path();
    fs::current_path(here.path);
    p.window.scratch_files.clear();
    if (c.there_before) korv::test::write_file("bragg.hkl", "a user's list\n");
    korv::test::write_file("info.hkl", "a user's list\n");
    if (c.listed) {
      EXPECT_EQ(liste_hkl(p), "");
      EXPECT_TRUE(fs::is_regular_file("bragg.hkl"));
    }
    // A change of folder before the quit removes the file where it was written.
    fs::current_path(start);
    EXPECT_TRUE(shutdown_check(p, p.window.main_window, true, Quit_Hooks{}, {}, {}));
    EXPECT_EQ(fs::exists(here.path / "bragg.hkl"), c.bragg_after);
    EXPECT_TRUE(fs::exists(here.path / "info.hkl"));
    EXPECT_TRUE(p.window.scratch_files.empty());
  }
}

// A refinement profile's positions list takes each reflection's own
// wavelength: at 2 theta = 30, lambda 1.5406 gives d = 1.5406 / (2 sin 15)
// = 2.97621, Q = 4 pi sin 15 / 1.5406 = 2.11114, s = 0.16800, 1/d = 0.33600;
// the K-alpha 2 line 1.54439 gives 2.98353, 2.10596, 0.16759, 0.33517.
TEST_F(CurvidexBrowsing, PositionsListAtEachReflectionsWavelength) {
  put_pattern(p, 4, {30.0f, 30.0f}, {-5.0f, -5.0f});
  p.store.wavelength(1) = p.store.wavelength(2) = 1.5406f;
  p.store.H_ref(1).extra[0] = 1.5406f, p.store.H_ref(1).wavelength_index = 1;
  p.store.H_ref(2).extra[0] = 1.54439f, p.store.H_ref(2).wavelength_index = 2;
  p.plot.nb_file_entries = 1;
  p.state.selection.selected_pattern = 1;
  dessin(p, s, Plot_Canvas{});
  std::string box;
  std::vector<std::string> logged;
  display_liste_reflexions(p, [&](const std::string&, const std::string& t) { box = t; }, dir.string(),
                           [&](const std::string& l) { logged.push_back(l); });
  std::ifstream in(dir / "reflections_positions.lst");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 4u) << box;
  EXPECT_EQ(lines[0].substr(lines[0].size() - 4), "wave");
  const char* rows[] = {"   1         30.00000          2.97621          2.11114          0.16800          0.33600          1.54060",
                        "   2         30.00000          2.98353          2.10596          0.16759          0.33517          1.54439"};
  EXPECT_EQ(lines[2], rows[0]);
  EXPECT_EQ(lines[3], rows[1]);
  // The records reach the log too, not the heading.
  EXPECT_EQ(logged, (std::vector<std::string>{rows[0], rows[1]}));
}

// A single-crystal profile is browsed over pattern 1: its plotted values,
// against sin(theta)/lambda with the calculated ones of pattern 2.
TEST_F(CurvidexBrowsing, SingleCrystalAndMicrostructureLines) {
  p.state.kind.sx_prf_file = p.state.kind.sx_intensity_plot = true;
  affichage_reflexion_precedente(p, s, Plot_Canvas{});
  std::vector<std::string> v = info();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0], "      2      40.0000     200.0000     200.0000   (  1  1  0)  1");
  EXPECT_FLOAT_EQ(p.store.X(1, 5), 40.0f);
  // A microstructure plot: X and Y of pattern 1, then the indices; the step
  // back from 40 (where 1e-6 is below a float's spacing) reaches 10.
  p.state.kind.sx_prf_file = p.state.kind.sx_intensity_plot = p.state.kind.prf_file = false;
  p.state.kind.profile_file_loaded = false;
  p.state.kind.microstructure_plot = true;
  p.store.MIC_pattern_features(1) = Pattern_Features_Type{0, 6, 1.5f, 0, 1};
  affichage_reflexion_precedente(p, s, Plot_Canvas{});
  v = info();
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[1], "      1      10.0000     100.0000     (  1  0  0)");
  // The marker takes the microstructure set's kind and size.
  EXPECT_EQ(p.store.pattern_features(5).marker, 6);
  EXPECT_FLOAT_EQ(p.store.pattern_features(5).size, 1.5f);
  // F2calc against F2obs: a filled circle of the profile's marker size.
  p.state.kind.microstructure_plot = false;
  p.state.kind.prf_file = p.state.kind.sx_prf_file = p.state.kind.sx_f2_plot = true;
  p.store.PRF_pattern_features(1).size = 3.0f;
  affichage_reflexion_suivante(p, s, Plot_Canvas{});
  EXPECT_EQ(p.store.pattern_features(5).marker, 5);
  EXPECT_FLOAT_EQ(p.store.pattern_features(5).size, 3.0f);
}

// F2calc against F2obs (one curve) and the flipping ratios (three) draw the
// marker's slot from the profile's table: a filled circle of the size of
// pattern 1's marker is written there.
TEST_F(CurvidexBrowsing, SingleCrystalMarkerInTheProfilesTable) {
  struct Case {
    bool f2;
    int curves;
  };
  for (const Case c : {Case{true, 1}, Case{false, 3}}) {
    SCOPED_TRACE(c.curves);
    Data_Kind_State& k = p.state.kind;
    k.sx_prf_file = true;
    k.sx_f2_plot = c.f2, k.sx_flipping_plot = !c.f2;
    p.state.selection.nb_patterns = c.curves;
    const int Q = c.curves + 1;
    p.store.PRF_pattern_features(1) = Pattern_Features_Type{0, 8, 3.0f, 1, 1};
    p.store.PRF_pattern_features(Q) = Pattern_Features_Type{0, 2, 1.0f, 1, 1};
    p.plot.nb_added_patterns = 0;
    affichage_reflexion_suivante(p, s, Plot_Canvas{});
    EXPECT_FLOAT_EQ(p.store.X(1, Q), 10.0f);
    EXPECT_EQ(p.store.PRF_pattern_features(Q).marker, 5);
    EXPECT_FLOAT_EQ(p.store.PRF_pattern_features(Q).size, 3.0f);
    EXPECT_EQ(get_plot_features(p, Q).features.marker, 5);
  }
}

// A browsing step redraws the reflections over the plot: a refinement
// profile its reflection pattern and the selected pattern (the new marker
// only where it is the selected one), a single-crystal plot the selected
// pattern alone, a microstructure plot every shown pattern.
TEST_F(CurvidexBrowsing, AStepRedrawsTheReflectionsOfItsKind) {
  struct Case {
    const char* kind;
    int selected;
    bool drawn[4];  // patterns 1..4
  };
  const Case cases[] = {
      {"prf", 0, {false, false, false, true}},
      {"prf", 1, {true, false, false, true}},
      {"prf", 5, {false, false, false, true}},
      {"sx", 2, {false, true, false, false}},
      {"mic", 0, {true, true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.selected));
    const std::string kind = c.kind;
    Data_Kind_State& k = p.state.kind;
    k = Data_Kind_State{};
    k.prf_file = k.profile_file_loaded = kind != "mic";
    k.sx_prf_file = k.sx_f2_plot = kind == "sx";
    k.microstructure_plot = kind == "mic";
    for (int i = 1; i <= 4; ++i) {
      const Pattern_Features_Type f{16 * i, 8, 1.0f, 0, 1};
      p.store.PRF_pattern_features(i) = p.store.MIC_pattern_features(i) = p.store.pattern_features(i) = f;
    }
    p.store.trace_pattern(5) = 0, p.store.nombre_de_points(5) = 0, p.plot.nb_added_patterns = 0;
    dessin(p, s, Plot_Canvas{});
    p.state.selection.selected_pattern = c.selected;
    const size_t from = gui::recording_log().size();
    affichage_reflexion_precedente(p, s, Plot_Canvas{});
    const std::string drawn = gui::recording_log().substr(from);
    auto in_colour = [&drawn](int colour) {
      const std::string w = "colour=" + std::to_string(colour);
      return drawn.find(w + " ") != std::string::npos || drawn.find(w + "\n") != std::string::npos;
    };
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(in_colour(16 * i), c.drawn[i - 1]) << i << "\n" << drawn;
    // The marker of a refinement profile, red, is drawn where pattern 5 is kept.
    if (kind == "prf") {
      EXPECT_EQ(in_colour(255), c.selected == 5) << drawn;
    }
    EXPECT_FALSE(p.plot.reflections_only);
  }
}

TEST(CurvidexReflectionLists, InformationWindowHeadings) {
  curvidex_params p = small_state(4, 10);
  const std::string tail = "(h k l)       phase";
  struct Case {
    void (*set)(curvidex_params&);
    int x_space;
    std::string title;
  };
  const Case cases[] = {
      {[](curvidex_params& q) { q.state.kind.prf_file = true; }, 1,
       " number  Bragg position     " + tail + "    kx  ky  kz     wave_id"},
      {[](curvidex_params& q) { q.state.kind.prf_file = true; }, 3, " number  d (\xC5)              " + tail + "    kx  ky  kz"},
      {[](curvidex_params& q) { q.state.kind.prf_file = q.state.kind.sx_prf_file = q.state.kind.sx_f2_plot = true; }, 1,
       " number   F2obs        F2calc    (h k l)       phase    kx  ky  kz"},
      {[](curvidex_params& q) { q.state.kind.prf_file = true, q.arith.gr_profile = true; }, 1, " number  distance r(A)"},
      {[](curvidex_params& q) { q.state.kind.rietan_pat_file = true; }, 1, " number  Bragg position     " + tail},
      {[](curvidex_params& q) { q.state.kind.jana_prf_file = true; }, 2,
       " number  Q (\xC5-1)            " + tail + "     wave_id"},
      {[](curvidex_params& q) {
         q.state.kind.cif_profile_file = true;
         put_pattern(q, 4, {20.0f}, {0.0f});
       },
       4, " number  sinTheta/lambda    " + tail + "     F2_obs     F2_calc     F_phase"},
      {[](curvidex_params& q) { q.state.kind.xnd_file = q.state.kind.xnd_data_read = true; }, 5,
       " number  1/d (\xC5-1)          " + tail + "      wave_id"},
      {[](curvidex_params& q) { q.state.kind.whp_plot = true; }, 1,
       " number  1/d (\xC5-1)          beta_star x1000      (h k l)"},
      {[](curvidex_params& q) { q.state.kind.ass_plot = true; }, 1,
       " number  beta*/d*2 (\xC5-1)    (beta*/d*)**2        (h k l)"},
      {[](curvidex_params& q) { q.readers.reflection_texts_present = true; }, 1, " number    X_position     comment"},
      {[](curvidex_params&) {}, 1, ""},
  };
  for (const Case& c : cases) {
    curvidex_params q = p;
    q.state.x.x_space = c.x_space;
    c.set(q);
    EXPECT_EQ(reflection_info_title(q), c.title) << c.title;
  }
}

// The reflection window made again for a plot of no kind of its own keeps
// the heading it was made with last (blank the first time).
TEST_F(CurvidexBrowsing, AWindowOfNoKindKeepsTheLastHeading) {
  p.state.kind = Data_Kind_State{};
  p.state.kind.whp_plot = true;
  const size_t before = gui::recording_log().size();
  affichage_info_reflexions(p, " 1");
  gui::close_child_window(p.plot.reflection_info_window);
  p.state.kind = Data_Kind_State{};
  affichage_info_reflexions(p, " 2");
  const std::string l = gui::recording_log().substr(before);
  const std::string heading = " number  1/d (\xC3\x85-1)          beta_star x1000      (h k l)";
  const size_t first = l.find("\"" + heading + "\"");
  ASSERT_NE(first, std::string::npos) << l;
  EXPECT_NE(l.find("\"" + heading + "\"", first + 1), std::string::npos) << l;
}

}  // namespace curvidex_reflection_lists_test
