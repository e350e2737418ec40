// Profile files in the classic plotter's store: the refinement of the
// bundled LaMnO3 example, files the refinement program's writers make here,
// and small hand-made files of the layouts and their faults.
#include "curvidex_profiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "curvidex_store.h"
#include "korv_gui.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "curvidex_results_test_support.h"
#include "korv_test_files.h"
#include "korv_test_hostile.h"
#include "refine_final_output.h"
#include "refine_integrated_r_factors.h"
#include "refine_output_test_job.h"

namespace curvidex_profiles_test {

using namespace curvidex_classic;
namespace fs = std::filesystem;

std::string data(const std::string& name) { return std::string(PRF_TESTDATA_DIR) + "/" + name; }

using curvidex_results_test::put;

// A store of the default dimensions and what the readers reported.
struct Session {
  curvidex_params p;
  Plot_Settings_Type s;
  std::vector<std::string> boxes;
  Profile_Io io;
  int dialog_choice = 1;  // 1 F2, 2 sin(theta)/lambda, 3 flipping ratio, 0 cancel
  bool sort = false;
  int asked = 0;  // plot-type dialogs shown
  explicit Session(int max_points = 15000) {
    curvidex_results_test::new_store(p, Store_Dimensions{15, max_points, 6000}, curvidex_results_test::no_env);
    io.report.box = [this](const std::string& title, const std::string& text) { boxes.push_back(title + "|" + text); };
    io.select_plot_type = [this](curvidex_params& q) {
      ++asked;
      if (dialog_choice == 0) return false;
      q.state.kind.sx_f2_plot = dialog_choice == 1;
      q.state.kind.sx_intensity_plot = dialog_choice == 2;
      q.state.kind.sx_flipping_plot = dialog_choice == 3;
      q.state.results.sort_by_x = sort;
      return true;
    };
  }
  bool open(const std::string& file, int format = 101) {
    p.state.results.file_to_read = file;
    p.state.results.format_to_read = format;
    lecture_rietveld_file(p, s, io);
    return p.state.command.read_ok;
  }
  bool saw(const std::string& text) const { return curvidex_results_test::saw(boxes, text); }
  const Pattern_Store_Type& st() const { return p.store; }
};

// Line 2 in the writer's columns: I3, I7, five F12.5 and, when given, I5.
std::string line2(int nph, int npts, float l1, float l2, float g1, float g8, float g9, int code = -99) {
  std::string s = korv::io::fmt("(i3,i7,5f12.5)", nph, npts, l1, l2, g1, g8, g9);
  if (code != -99) s += korv::io::fmt("(i5)", code);
  return s;
}
std::string point(float x, float yo, float yc) {
  return korv::io::fmt("(f12.4,a1,f8.2,a1,f8.2,a1,f8.2,a1,f8.2)", x, "\t", yo, "\t", yc, "\t", yo - yc, "\t", 1.0f);
}
std::string reflection(float x, float tick, int h, int k, int l, int wave = 1) {
  return korv::io::fmt("(f12.4,a)", x, "\t        \t        \t        \t        \t") +
         korv::io::fmt("(f8.2,a,3i3,a,2i3)", tick, "\t(", h, k, l, ")\t", 0, wave);
}
const std::string Head3 = " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK";

// A layout-3 file: points at x0 + 0.5 i, reflections given.
std::string layout3(const std::string& l2, const std::string& counts, const std::vector<std::string>& extra,
                    int npts, float x0, const std::vector<std::string>& refl) {
  std::string t = "Test    CELL:    4.00000   4.00000   4.00000   90.0000   90.0000   90.0000   SPGR: P m -3 m\n";
  t += l2 + "\n" + counts + "\n";
  for (const auto& e : extra) t += e + "\n";
  t += Head3 + "\n";
  for (int i = 1; i <= npts; ++i) t += point(x0 + 0.5f * static_cast<float>(i - 1), 10.0f * i, 9.0f * i) + "\n";
  for (const auto& r : refl) t += r + "\n";
  return t;
}

class Profiles : public curvidex_results_test::In_Scratch {};

// The refinement of the bundled LaMnO3 example (real BT-1 data): 3296
// points, two phases (295 nuclear and 359 magnetic reflections by line 3,
// those inside the measured range 3 to 167.75 degrees),
// excluded regions 0-4 and 165.15-180 with the zero 0.01314 taken off.
TEST_F(Profiles, LaMnO3RefinementProfile) {
  Session S;
  ASSERT_TRUE(S.open(data("lamno3.prf"))) << (S.boxes.empty() ? "" : S.boxes.front());
  const auto& st = S.st();
  EXPECT_EQ(S.p.state.selection.nb_patterns, 4);
  EXPECT_EQ(S.p.state.selection.nb_files_on_screen, 4);
  EXPECT_EQ(st.data_file_features(1).short_name, "Yobs");
  EXPECT_EQ(st.data_file_features(2).short_name, "Ycalc");
  EXPECT_EQ(st.data_file_features(3).short_name, "Yobs-Ycalc");
  EXPECT_EQ(st.data_file_features(4).short_name, "Bragg_position");
  EXPECT_EQ(st.nombre_de_points(1), 3296);
  EXPECT_EQ(st.nombre_de_points(3), 3296);
  ASSERT_EQ(st.nombre_de_points(4), 654);
  EXPECT_EQ(S.p.state.kind.prf_layout, 3);
  EXPECT_TRUE(S.p.state.x.two_theta_data);
  EXPECT_FALSE(S.p.state.x.tof_data);
  EXPECT_EQ(S.p.state.seq.nb_phases, 2);
  EXPECT_FLOAT_EQ(st.wavelength(1), 1.5403f);
  // The cursor's read-out knows the wavelength: 2theta with its d.
  EXPECT_TRUE(S.p.plot.wavelength_known);
  EXPECT_FLOAT_EQ(S.p.plot.display_wavelength, 1.5403f);
  // First point line "3.0000  523.00  414.49", the zero 0.01314 off.
  EXPECT_NEAR(st.X(1, 1), 3.0f - 0.01314f, 1e-5);
  EXPECT_FLOAT_EQ(st.Y(1, 1), 523.0f);
  EXPECT_FLOAT_EQ(st.Y(1, 2), 414.49f);
  EXPECT_EQ(st.X(1, 2), st.X(1, 1));
  // First reflection line "11.5325 ... -438 (  0  1  0)": the magnetic row.
  EXPECT_NEAR(st.X(1, 4), 11.5325f - 0.01314f, 1e-5);
  EXPECT_EQ(st.H_ref(1).index_text, "(  0  1  0)");
  EXPECT_EQ(st.H_ref(1).phase, 2);
  int per_phase[3] = {0, 0, 0};
  for (int r = 1; r <= 654; ++r) ++per_phase[std::clamp(st.H_ref(r).phase, 0, 2)];
  EXPECT_EQ(per_phase[1], 295);
  EXPECT_EQ(per_phase[2], 359);
  ASSERT_EQ(S.p.state.drawing.nb_excluded_regions, 2);
  EXPECT_NEAR(st.angle_min_zone_exclue(1), -0.01314f, 1e-5);
  EXPECT_NEAR(st.angle_max_zone_exclue(1), 4.0f - 0.01314f, 1e-5);
  EXPECT_NEAR(st.angle_min_zone_exclue(2), 165.15f - 0.01314f, 1e-4);
  EXPECT_EQ(S.p.state.legends.x_legend, "2 Theta (deg.)");
  EXPECT_EQ(S.p.state.results.prf_cell_text.substr(0, 7), "5.73294");
  EXPECT_EQ(S.p.state.results.prf_title.substr(0, 6), "LaMnO3");
  EXPECT_TRUE(S.p.state.results.file_stamp_known);
  // Framed on the observed curve; the tick rows below both curves, the
  // nuclear row above the magnetic one, the difference curve below them.
  EXPECT_FLOAT_EQ(S.p.state.view.view_x_min, st.X(1, 1));
  EXPECT_FLOAT_EQ(S.p.state.view.view_x_max, st.X(3296, 1));
  float ymin = 1e30f, dmax = -1e30f, tick1 = 0, tick2 = 0;
  for (int i = 1; i <= 3296; ++i) {
    ymin = std::min({ymin, st.Y(i, 1), st.Y(i, 2)});
    dmax = std::max(dmax, st.Y(i, 3));
  }
  for (int r = 1; r <= 654; ++r) (st.H_ref(r).phase == 1 ? tick1 : tick2) = st.Y(r, 4);
  EXPECT_LT(tick1, ymin);
  EXPECT_GT(tick1, tick2);
  EXPECT_LT(dmax, tick2);
}

// With the cell left out of the title, a powder profile's title is cut
// before the first "CELL" it holds, with or without a colon after it; a
// single-crystal profile's before "CELL:".
TEST_F(Profiles, TitleCutBeforeItsCell) {
  const std::string refl = reflection(20.25f, -2.0f, 1, 0, 0);
  struct Case {
    const char* first_line;
    const char* title;
  } cases[] = {
      {"Test    CELL:    4.00000   4.00000   4.00000   90.0000   90.0000   90.0000   SPGR: P m -3 m", "Test"},
      {"NaCl CELLS at 300 K", "NaCl"},
      {"no cell here", "no cell here"},
  };
  for (const Case& c : cases) {
    std::string text = layout3(line2(1, 3, 1.54056f, 1.54056f, 0.0f, 0.0f, 0.0f, 0), "1 0 0 0 0", {}, 3, 20.0f, {refl});
    text.replace(0, text.find('\n'), c.first_line);
    put("title.prf", text);
    Session S;
    S.s.exclude_cell_from_title = true;
    ASSERT_TRUE(S.open("title.prf")) << c.first_line << (S.boxes.empty() ? "" : S.boxes.front());
    EXPECT_EQ(S.p.state.legends.main_title, c.title) << c.first_line;
  }
  const struct {
    const char* first_line;
    const char* title;
  } crystal[] = {
      {"SUPERCELL LaMnO3 CELL: 5.5 5.5 7.7 90 90 90 SPGR: P n m a", "SUPERCELL LaMnO3"},
      {"SX CELLS at 300 K", "SX CELLS at 300 K"},
  };
  for (const auto& c : crystal) {
    put("sxtitle.prf", std::string(c.first_line) +
                           "\n Sinthet/lamb       Gobs        Gcal      Sigma     DIF/Sigma  h   k   l   iv\n" +
                           korv::io::fmt("(f12.5,4f12.2,3i4)", 0.30f, 30.0f, 31.0f, 1.0f, -1.0f, 3, 0, 0) + "\n" +
                           korv::io::fmt("(f12.5,4f12.2,3i4)", 0.10f, 10.0f, 11.0f, 1.0f, -1.0f, -1, 2, 0) + "\n");
    Session S;
    S.s.exclude_cell_from_title = true;
    S.dialog_choice = 2;
    ASSERT_TRUE(S.open("sxtitle.prf")) << c.first_line << (S.boxes.empty() ? "" : S.boxes.front());
    EXPECT_EQ(S.p.state.legends.main_title, c.title) << c.first_line;
  }
}

// The difference curve and the tick rows of a small two-phase profile by
// hand.  Framed on 20-21, only the point at 20.5 lies strictly inside:
// Ymin 18, Ymax 20, range 2; the offset |18 - (0.1875 * 2 + 1) * 2 * 0.2|
// = 17.45; the rows at 18 - 2/20 = 17.9 (phase 1) and 18 - 1 * 2 * 2/20 =
// 17.8 (phase 2).
TEST_F(Profiles, DifferenceAndTickRowsByHand) {
  put("two.prf", layout3(line2(2, 3, 1.54056f, 1.54056f, 0.0f, 0.0f, 0.0f, 0), "1 1 0 0 0", {}, 3, 20.0f,
                         {reflection(20.5f, 0, 1, 0, 0), reflection(21.0f, -10, 1, 1, 0)}));
  Session S;
  ASSERT_TRUE(S.open("two.prf")) << (S.boxes.empty() ? "" : S.boxes.front());
  ASSERT_EQ(S.p.state.seq.nb_phases, 2);
  const float diff[] = {1.0f - 17.45f, 2.0f - 17.45f, 3.0f - 17.45f};
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(S.st().Y(i, 3), diff[i - 1], 1e-4) << i;
  ASSERT_EQ(S.st().nombre_de_points(4), 2);
  EXPECT_NEAR(S.st().Y(1, 4), 17.9f, 1e-4);
  EXPECT_NEAR(S.st().Y(2, 4), 17.8f, 1e-4);
}

// A propagation vector is the text of its line: its first 30 characters in
// brackets, whatever they hold (a line that is not three reals included).
TEST_F(Profiles, PropagationVectorsAsTheirLinesGiveThem) {
  const struct {
    std::string line, text;
  } cases[] = {{"   0.50000   0.00000   0.00000", "[   0.50000   0.00000   0.00000]"},
               {"  0.333333  0.000000  0.500000  (k2 of the cell)", "[  0.333333  0.000000  0.500000]"},
               {"1/2 0 0", "[1/2 0 0                       ]"}};
  for (const auto& c : cases) {
    put("k.prf", layout3(line2(2, 3, 1.54056f, 1.54056f, 0.0f, 0.0f, 0.0f, 0), "1 1 0 1 0", {c.line}, 3, 20.0f,
                         {reflection(20.5f, 0, 1, 0, 0), reflection(21.0f, -10, 1, 1, 0)}));
    Session S;
    ASSERT_TRUE(S.open("k.prf")) << c.line << (S.boxes.empty() ? "" : S.boxes.front());
    EXPECT_EQ(S.st().vecteur_k(2, 1), c.text);
    EXPECT_EQ(S.st().nombre_de_points(4), 2);
  }
}

// The counts line as the reader sums it: a phase's negative count adds to
// the sum (two reflections and one of -1 give one), any number of
// propagation vectors is read, one a line; vectors beyond the file's lines
// fail as a missing vector line does; a negative number of reflections is
// refused.
TEST_F(Profiles, CountsOfReflectionsAndVectorsAsTheyAdd) {
  const std::vector<std::string> many(1001, "   0.50000   0.00000   0.00000");
  const struct {
    int phases;
    std::string counts;
    std::vector<std::string> vectors;
    int reflections;  // -1: refused
    std::string said;
  } cases[] = {{2, "2 -1 0 0 0", {}, 1, ""},
               {1, "1 1001 0", many, 1, ""},
               {1, "1 1000000 0", {"   0.50000   0.00000   0.00000"}, -1, "Error reading propagation vectors"},
               {1, "-1 0 0", {}, 0, ""},
               {1, "50000001 0 0", {}, -1, "ERROR: too many reflections or propagation vectors"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.counts);
    put("n.prf", layout3(line2(c.phases, 3, 1.54056f, 1.54056f, 0.0f, 0.0f, 0.0f, 0), c.counts, c.vectors, 3, 20.0f,
                         {reflection(20.5f, 0, 1, 0, 0)}));
    Session S;
    const bool ok = S.open("n.prf");
    EXPECT_EQ(ok, c.reflections >= 0) << (S.boxes.empty() ? "" : S.boxes.front());
    if (ok) {
      EXPECT_EQ(S.st().nombre_de_points(1), 3);
      EXPECT_EQ(S.st().nombre_de_points(4), c.reflections);
      if (!c.vectors.empty()) {
        EXPECT_EQ(S.st().vecteur_k(1, 1), "[   0.50000   0.00000   0.00000]");
      }
    } else {
      EXPECT_TRUE(S.saw(c.said)) << (S.boxes.empty() ? "" : S.boxes.front());
    }
  }
}

// Line 2 decides the kind of data: the space code when given, else GLB8.
TEST_F(Profiles, SecondLineDecidesTheKindOfData) {
  struct Case {
    std::string l2;
    bool cw, tof, energy;
  } cases[] = {
      {line2(2, 3, 1.54056f, 1.54439f, 0.0123f, 0.0f, 0.0f, 0), true, false, false},
      {line2(2, 3, 1.54056f, 1.54439f, 0.0123f, 0.0f, 0.0f), true, false, false},
      {line2(2, 3, 0.0f, 0.0f, 10.0f, 5000.0f, 2.0f), false, true, false},
      {line2(2, 3, 0.0f, 0.0f, 10.0f, 5000.0f, 2.0f, 1), false, true, false},
      {line2(2, 3, 0.0f, 0.0f, 0.5f, 1.0f, 0.0f, 2), false, false, true},
  };
  for (const Case& c : cases) {
    Session S;
    S.p.state.x.two_theta_data = false;
    put("k.prf", layout3(c.l2, "1 1 0 0 0", {}, 3, 20.0f, {reflection(20.5f, 0, 1, 0, 0), reflection(21.0f, -10, 1, 1, 0)}));
    ASSERT_TRUE(S.open("k.prf")) << c.l2 << (S.boxes.empty() ? "" : S.boxes.front());
    EXPECT_EQ(S.p.state.x.two_theta_data, c.cw) << c.l2;
    EXPECT_EQ(S.p.state.x.tof_data, c.tof) << c.l2;
    EXPECT_EQ(S.p.state.x.energy_data, c.energy) << c.l2;
    EXPECT_EQ(S.p.state.seq.nb_phases, 2);
    EXPECT_EQ(S.st().nombre_de_points(1), 3);
    EXPECT_EQ(S.st().H_ref(1).phase, 1);
    EXPECT_EQ(S.st().H_ref(2).phase, 2);
    if (c.tof) {
      EXPECT_FLOAT_EQ(S.st().p1(1), 5000.0f);
      EXPECT_FLOAT_EQ(S.st().p2(4), 2.0f);
      EXPECT_EQ(S.p.state.legends.x_legend, "t.o.f. (microsec.)");
    }
    if (c.energy) {
      EXPECT_NEAR(S.st().X(1, 1), 19.5f, 1e-5);  // X - GLB1
      EXPECT_EQ(S.p.state.legends.x_legend, "Energy (Kev)");
    }
  }
}

// Corrections of a position, against hand calculations.
TEST(ProfileCorrections, ZeroShiftAndTimeOfFlight) {
  // 2theta 10 to 12 with the zero 0.1 alone: 9.9 to 11.9.
  EXPECT_NEAR(decalage_angulaire(10.0f, 0.1f, 0.0f, 0.0f), 9.9f, 1e-6);
  EXPECT_NEAR(decalage_angulaire(12.0f, 0.1f, 0.0f, 0.0f), 11.9f, 1e-6);
  // cos(theta) and sin(2 theta) terms at 2theta = 60: 0.02 cos 30 + 0.03 sin 60.
  EXPECT_NEAR(decalage_angulaire(60.0f, 0.0f, 0.02f, 0.03f), 60.0 - 0.05 * std::sqrt(3.0) / 2.0, 2e-6);
  // t = 10 + 5000 d + 2 d^2 at d = 1.5: 7514.5; u = DTT1 d = 7500.
  EXPECT_NEAR(calcul_tof(7514.5f, 10.0f, 5000.0f, 2.0f), 7500.0f, 1e-3);
  EXPECT_NEAR(calcul_tof(7514.5f, 10.0f, 5000.0f, 2.0f) / 5000.0f, 1.5f, 1e-6);
  // Without DTT2 the root is t - zero; below 0.1 it is 0.
  EXPECT_FLOAT_EQ(calcul_tof(2000.0f, 10.0f, 5000.0f, 0.0f), 1990.0f);
  EXPECT_FLOAT_EQ(calcul_tof(0.05f, 10.0f, 5000.0f, 2.0f), 0.0f);
}

// An excluded region 10-12 with the zero 0.1 becomes 9.9-11.9 in the store;
// a TOF file's positions are DTT1 d.
TEST_F(Profiles, ExcludedRegionsAndTofPositionsCorrected) {
  {
    Session S;
    put("e.prf", layout3(line2(1, 3, 1.54056f, 1.54056f, 0.1f, 0.0f, 0.0f, 0), "1 0 1",
                         {korv::io::fmt("(2f14.5)", 10.0f, 12.0f)}, 3, 20.0f, {reflection(20.5f, 0, 1, 0, 0)}));
    ASSERT_TRUE(S.open("e.prf"));
    ASSERT_EQ(S.p.state.drawing.nb_excluded_regions, 1);
    EXPECT_NEAR(S.st().angle_min_zone_exclue(1), 9.9f, 1e-5);
    EXPECT_NEAR(S.st().angle_max_zone_exclue(1), 11.9f, 1e-5);
    EXPECT_NEAR(S.st().X(1, 4), 20.4f, 1e-5);
  }
  {
    Session S;
    put("t.prf", layout3(line2(1, 3, 0.0f, 0.0f, 10.0f, 5000.0f, 2.0f, 1), "1 0 0", {}, 3, 7000.0f,
                         {reflection(7514.5f, 0, 1, 0, 0)}));
    ASSERT_TRUE(S.open("t.prf"));
    EXPECT_NEAR(S.st().X(1, 4) / 5000.0f, 1.5f, 1e-5);
  }
}

// Phases from the tick levels: -50, -100, -150 are phases 1, 2, 3; a level
// of -100.05 still phase 2; a phase without reflections takes no row.
TEST(ProfileTicks, PhasesFromTickLevels) {
  Array1<float> level(6);
  const float lv[] = {-100.0f, -50.0f, -150.0f, -100.05f, -50.0f, -150.0f};
  for (int i = 1; i <= 6; ++i) level(i) = lv[i - 1];
  Array1<int> phase(6, 0);
  phases_from_tick_levels(level, 6, 3, phase);
  const int want[] = {2, 1, 3, 2, 1, 3};
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(phase(i), want[i - 1]) << i;
  // Three phases, two levels in the file: only rows 1 and 2 exist.
  Array1<float> two(2);
  two(1) = 0.0f;
  two(2) = -40.0f;
  Array1<int> ph2(2, 0);
  phases_from_tick_levels(two, 2, 3, ph2);
  EXPECT_EQ(ph2(1), 1);
  EXPECT_EQ(ph2(2), 2);
  // Rows 0 and -0.08 both lie within 0.1 of the levels 0, -0.03 and -0.08:
  // each takes the last phase, 2, not the nearest row; a level 0.1 or more
  // from every row (the fourth, -0.3, is beyond the two rows' entries)
  // keeps the phase it had.
  Array1<float> close(4);
  const float cl[] = {0.0f, -0.08f, -0.03f, -0.3f};
  for (int i = 1; i <= 4; ++i) close(i) = cl[i - 1];
  Array1<int> ph3(4, 7);
  phases_from_tick_levels(close, 4, 2, ph3);
  const int want3[] = {2, 2, 2, 7};
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(ph3(i), want3[i - 1]) << i;
}

// Packed reflection codes: 2^27 + 2^24 + 129 65536 + 129 256 + 128 is
// phase 1, component 1, (1 1 0); a quotient of -1 is phase 9; the codes the
// refinement program packs decode to what it packed.
TEST(ProfileCodes, PackedReflectionCodes) {
  const Reflection_Code_Fields a = decode_reflection_code(159482240);
  EXPECT_EQ(a.phase, 1);
  EXPECT_EQ(a.wave, 1);
  EXPECT_EQ(a.h, 1);
  EXPECT_EQ(a.k, 1);
  EXPECT_EQ(a.l, 0);
  EXPECT_EQ(decode_reflection_code(-(1 << 27) - (128 + 256 * 128 + 65536 * 128)).phase, 9);
  struct Case {
    int h, k, l, w, ph;
  } cases[] = {{1, 1, 0, 1, 1}, {-3, 5, -7, 2, 2}, {12, -12, 0, 1, 8}, {2, 0, 0, 1, 9}, {-1, -1, -1, 2, 16}};
  for (const Case& c : cases) {
    const Reflection_Code_Fields f = decode_reflection_code(refine::Pack_Reflection_Code(c.h, c.k, c.l, c.w, c.ph));
    EXPECT_EQ(f.phase, c.ph);
    EXPECT_EQ(f.wave, c.w);
    EXPECT_EQ(f.h, c.h);
    EXPECT_EQ(f.k, c.k);
    EXPECT_EQ(f.l, c.l);
  }
  EXPECT_EQ(hkl_label(-1, 2, 0), "( -1  2  0)");
}

// Codes made by hand from the layout (phase p <= 8: p 2^27 plus the
// magnitude; p >= 9: (8 - p) 2^27 minus it; the magnitude w 2^24 +
// (h + 128) 65536 + (k + 128) 256 + l + 128) decode to what they hold, for
// every phase, both components and indices from -127 to 127.
TEST(ProfileCodes, HandEncodedCodesDecode) {
  int checked = 0;
  for (int ph = 1; ph <= 16; ++ph)
    for (int w = 1; w <= 2; ++w)
      for (int h = -127; h <= 127; h += 23)
        for (int k = -127; k <= 127; k += 31)
          for (int l = -127; l <= 127; l += 127) {
            const long long magnitude = w * (1LL << 24) + (h + 128) * 65536LL + (k + 128) * 256LL + (l + 128);
            const long long code = ph <= 8 ? ph * (1LL << 27) + magnitude : (8 - ph) * (1LL << 27) - magnitude;
            ASSERT_GE(code, -(1LL << 31));
            const Reflection_Code_Fields f = decode_reflection_code(static_cast<int>(code));
            ASSERT_EQ(f.phase, ph) << code;
            ASSERT_EQ(f.wave, w) << code;
            ASSERT_EQ(f.h, h) << code;
            ASSERT_EQ(f.k, k) << code;
            ASSERT_EQ(f.l, l) << code;
            ++checked;
          }
  EXPECT_EQ(checked, 16 * 2 * 12 * 9 * 3);
}

// A step of the readers that fails shows the plotter's own message for it,
// then the file's warning with its layout; a line 2 of neither 7 nor 8
// numbers shows the warning alone.
TEST_F(Profiles, FailedStepsSayThePlottersOwnMessages) {
  const std::string head = "Test    CELL:    4.00000   4.00000   4.00000   90.0000   90.0000   90.0000   SPGR: P m -3 m\n";
  const std::string l2 = line2(1, 3, 1.54f, 1.54f, 0, 0, 0, 0) + "\n";
  const std::string coded = "3111 coded reflections\n";
  const struct {
    const char* what;
    std::string text;
    const char* message;  // "" for none of the step's own
    const char* layout;
  } cases[] = {
      {"line 2 of five numbers", head + "  1      3     1.54000     1.54000     0.00000\n1 0 0\n", "", "(IPL2=+/- 3)"},
      {"counts unreadable", head + l2 + "x y z\n", "Error reading num. of reflections & Propagation vectors",
       "(IPL2=+/- 3)"},
      {"vector line missing", head + l2 + "1 1 0\n", "Error reading propagation vectors", "(IPL2=+/- 3)"},
      {"region unreadable", head + l2 + "1 0 1\n  abc  def\n", "Error reading excluded regions", "(IPL2=+/- 3)"},
      {"no header", head + l2 + "1 0 0\n", "Error reading comment line !", "(IPL2=+/- 3)"},
      {"coded line 3", head + coded + "  xx\n", "Error reading: THMAX,THMIN,STEP,IVERS", "(IPL2 = 1)"},
      {"coded line 4", head + coded + " 130.000  10.000 0.500000       1       1\n  x\n",
       "Error reading: Nphase, NPTS, Lambda1, ....", "(IPL2 = 1)"},
      {"coded observed intensities",
       head + coded + " 130.000  10.000 0.500000       1       1\n" +
           korv::io::fmt("(i3,i7,5f10.5)", 1, 3, 1.54f, 1.54f, 0.0f, 0.0f, 0.0f) + "\n    1    0\n*******  *******\n",
       "Error reading observed pattern: scale factor problem ?", "(IPL2 = 1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session S;
    put("step.prf", c.text);
    EXPECT_FALSE(S.open("step.prf"));
    if (*c.message)
      EXPECT_TRUE(S.saw(std::string("Curvidex message: ERROR in file step.prf|") + c.message))
          << (S.boxes.empty() ? "" : S.boxes.front());
    else
      EXPECT_FALSE(S.saw("Curvidex message: ERROR in file")) << (S.boxes.empty() ? "" : S.boxes.front());
    EXPECT_TRUE(S.saw(std::string("Curvidex warning!|Error reading the step.prf      file ") + c.layout))
        << (S.boxes.empty() ? "" : S.boxes.back());
  }
}

// The coded layout: a step field without a decimal point has six implied
// decimals ("   20000" is 0.02); a row of reflection codes or Bragg
// positions that does not read is passed over from its bad field on (those
// values stay 0) and the reading goes on with the next row.
TEST_F(Profiles, CodedLayoutStepAndRowsThatDoNotRead) {
  const auto code = [](int h, int k, int l) {  // phase 1, first wavelength
    return (1 << 27) + (1 << 24) + (h + 128) * 65536 + (k + 128) * 256 + (l + 128);
  };
  std::string t = "Coded test\n3111 coded reflections\n";
  t += " 130.000  10.000   20000       1       0\n";
  t += korv::io::fmt("(i3,i7,5f10.5)", 1, 3, 1.54056f, 1.54439f, 0.0f, 0.0f, 0.0f) + "\n";
  t += "   12    0\n";
  t += "  100.0   200.0   300.0\n   90.0   180.0   270.0\n";
  // Codes: (h 0 0) for h = 1 .. 12, the third field of the first row broken.
  for (int h = 1; h <= 12; ++h) {
    t += h == 3 ? std::string("  3x10000 ") : korv::io::fmt("(i10)", code(h, 0, 0));
    if (h == 8 || h == 12) t += "\n";
  }
  // Positions 10.5, 11.0, ... ; the fourth field of the first row broken.
  for (int r = 1; r <= 12; ++r) {
    t += r == 4 ? std::string("  12.a00") : korv::io::fmt("(f8.3)", 10.0f + 0.5f * static_cast<float>(r));
    if (r == 10 || r == 12) t += "\n";
  }
  t += "       0\n";
  put("coded.prf", t);
  Session S;
  ASSERT_TRUE(S.open("coded.prf")) << (S.boxes.empty() ? "" : S.boxes.front());
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(S.st().X(i, 1), 10.0f + 0.02f * static_cast<float>(i - 1), 1e-5f) << i;
  ASSERT_EQ(S.st().nombre_de_points(4), 12);
  for (int r = 1; r <= 12; ++r) {
    const bool code_read = r < 3 || r > 8, position_read = r < 4 || r > 10;
    EXPECT_EQ(S.st().H_ref(r).packed_code, code_read ? code(r, 0, 0) : 0) << r;
    EXPECT_FLOAT_EQ(S.st().X(r, 4), position_read ? 10.0f + 0.5f * static_cast<float>(r) : 0.0f) << r;
  }
}

// Faults: an unreadable point line fails naming its line; more than 16
// phases are refused; a header of another length reads nothing.
TEST_F(Profiles, DamagedFilesAreRefusedNamingTheLine) {
  {
    Session S;
    std::string t = layout3(line2(1, 3, 1.54f, 1.54f, 0, 0, 0, 0), "1 0 0", {}, 3, 20.0f, {reflection(20.5f, 0, 1, 0, 0)});
    t = korv::test::replaced_once(t, "     20.5000\t   20.00", "     20.5000\t   xx.yy");
    put("bad.prf", t);
    S.p.state.selection.nb_patterns = 0;
    EXPECT_FALSE(S.open("bad.prf"));
    EXPECT_TRUE(S.saw("(line 6)")) << (S.boxes.empty() ? "" : S.boxes.front());
    EXPECT_TRUE(S.saw("Problem reading the data file: erroneous format ?"));
    EXPECT_EQ(S.p.state.selection.nb_patterns, 0);
    EXPECT_FALSE(S.p.state.kind.prf_file);
  }
  {
    Session S;
    put("p17.prf", layout3(line2(17, 3, 1.54f, 1.54f, 0, 0, 0, 0), "1 1 1 1 1 1 1 1 0 0 0 0 0 0 0 0", {}, 3, 20.0f, {}));
    EXPECT_FALSE(S.open("p17.prf"));
    EXPECT_TRUE(S.saw("outside 0 to 16"));
  }
  {
    Session S;
    std::string t = layout3(line2(1, 3, 1.54f, 1.54f, 0, 0, 0, 0), "1 0 0", {}, 3, 20.0f, {reflection(20.5f, 0, 1, 0, 0)});
    t = korv::test::replaced_once(t, "\tK\n", "\tK\tZ\n");
    put("head.prf", t);
    EXPECT_FALSE(S.open("head.prf"));
  }
}

// The refinement program's writers, read back into the store: the separate
// and the combined layouts and the coded-reflection layout.
class WrittenProfiles : public refine::output_test::Output_Test {};

TEST_F(WrittenProfiles, WritersReadBackEqual) {
  using namespace refine;
  using namespace refine::output_test;
  for (int layout : {3, -3, 1}) {
    Make_Job(1, 2, 10, 10.0f, 0.5f, 2.0f,
             {{1, 0, 0, 1, 11.0f, 0.2f, 10.0f}, {1, 1, 0, 1, 13.0f, 0.2f, 10.0f}, {-1, 2, -3, 2, 12.0f, 0.2f, 10.0f, 2}});
    Refine_Pattern_Type& pat = Job.Patterns(1);
    pat.Pattern_Values(1) = 0.1f;
    for (int i = 1; i <= 10; ++i) {
      Run_Arrays.Y(i, 1) = 10.0f * static_cast<float>(i);
      Run_Arrays.YC(i, 1) = 10.0f * static_cast<float>(i) - 1.0f;
    }
    ASSERT_EQ(korv::io::open_unit(17, "job.prf", {korv::io::FileStatus::Replace, korv::io::FileAction::Write}),
              korv::io::io_ok);
    if (layout == 1) {
      Write_PRF_Legacy(1, 0, 3, 0.1f, 100.0f);
    } else {
      pat.Prf = layout;
      Write_PRF_File(1, 3, 0, 0.0f, 100.0f);
    }
    korv::io::close_unit(17);
    Session S;
    ASSERT_TRUE(S.open("job.prf")) << layout << (S.boxes.empty() ? "" : S.boxes.front());
    const auto& st = S.st();
    EXPECT_EQ(S.p.state.kind.prf_layout, layout);
    EXPECT_EQ(S.p.state.seq.nb_phases, 2);
    ASSERT_EQ(st.nombre_de_points(1), 10);
    for (int i = 1; i <= 10; ++i) {
      EXPECT_NEAR(st.X(i, 1), Run_Arrays.TXV(i, 1) - 0.1f, 2e-3) << layout << " " << i;
      EXPECT_NEAR(st.Y(i, 1), 10.0f * static_cast<float>(i), 0.01f);
      EXPECT_NEAR(st.Y(i, 2), 10.0f * static_cast<float>(i) - 1.0f, 0.01f);
    }
    ASSERT_EQ(st.nombre_de_points(4), 3) << layout;
    for (int r = 1; r <= 3; ++r) {
      const Reflection_Code_Parts c = Unpack_Reflection_Code(Run_Arrays.IREFS(r, 1));
      EXPECT_EQ(st.H_ref(r).phase, c.phase) << layout << " " << r;
      EXPECT_EQ(st.H_ref(r).index_text, hkl_label(c.h, c.k, c.l)) << layout;
      EXPECT_EQ(st.H_ref(r).wavelength_index, c.w) << layout;
      // The current layouts carry the zero on the Bragg positions and lose
      // it here; the coded layout writes and keeps them without it.
      EXPECT_NEAR(st.X(r, 4), Run_Arrays.REFS(r, 2, 1), 2e-3) << layout << " " << r;
    }
  }
}

// The IGOR layout the refinement program writes, read back.
TEST_F(WrittenProfiles, IgorFileReadBack) {
  using namespace refine;
  using namespace refine::output_test;
  Make_Job(1, 2, 10, 10.0f, 0.5f, 2.0f, {{1, 0, 0, 1, 11.0f, 0.2f, 10.0f}, {-1, 2, -3, 2, 12.0f, 0.2f, 10.0f}});
  Job.Patterns(1).Job = 0;
  Job.Patterns(1).Nex = 1;
  Job.Patterns(1).LowT(1) = 14.0f;
  Job.Patterns(1).HighT(1) = 14.2f;
  ASSERT_EQ(korv::io::open_unit(17, "job.prf", {korv::io::FileStatus::Replace, korv::io::FileAction::Write}),
            korv::io::io_ok);
  Write_IGOR_File(1, 2, 2, 10);
  korv::io::close_unit(17);
  Session S;
  ASSERT_TRUE(S.open("job.prf")) << (S.boxes.empty() ? "" : S.boxes.front());
  const auto& st = S.st();
  ASSERT_EQ(st.nombre_de_points(1), 10);
  for (int i = 1; i <= 10; ++i) {
    EXPECT_NEAR(st.X(i, 1), Run_Arrays.TXV(i, 1), 1e-3);
    EXPECT_NEAR(st.Y(i, 1), Run_Arrays.Y(i, 1), 0.02f * std::max(1.0f, Run_Arrays.Y(i, 1)));
    EXPECT_EQ(st.X(i, 2), st.X(i, 1));
  }
  EXPECT_EQ(S.p.state.seq.nb_phases, 2);
  ASSERT_EQ(st.nombre_de_points(4), 2);
  EXPECT_NEAR(st.X(1, 4), 11.0f, 1e-3);
  EXPECT_EQ(st.H_ref(1).phase, 1);
  EXPECT_EQ(st.H_ref(2).phase, 2);
  EXPECT_EQ(st.H_ref(2).index_text, "(  ?  ?  ?)");
  ASSERT_EQ(S.p.state.drawing.nb_excluded_regions, 1);
  EXPECT_NEAR(st.angle_min_zone_exclue(1), 14.0f, 1e-3);
  EXPECT_NEAR(st.angle_max_zone_exclue(1), 14.2f, 1e-3);
}

// Hand-made IGOR files: calculated points alone, limits in decreasing order,
// no closing command lines.
TEST_F(Profiles, IgorCalculatedOnlyAndReversedRegion) {
  put("i.prf",
      "IGOR\nWAVES     TwoTheta,       Icalc\nBEGIN\n 10.0 5\n 10.5 7\n 11.0 6\nEND\n"
      "WAVES Excrg1, excl1\nBEGIN\n 12.0 0\n 11.5 0\nEND\n");
  Session S;
  ASSERT_TRUE(S.open("i.prf"));
  ASSERT_EQ(S.st().nombre_de_points(1), 3);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(S.st().Y(i, 1), S.st().Y(i, 2));
  EXPECT_FLOAT_EQ(S.st().Y(2, 1), 7.0f);
  EXPECT_FLOAT_EQ(S.st().angle_min_zone_exclue(1), 11.5f);
  EXPECT_FLOAT_EQ(S.st().angle_max_zone_exclue(1), 12.0f);
}

// An IGOR file that ends just after a block's header, or after the lower
// limit of a region, ends the read with the curves read and no box.
TEST_F(Profiles, IgorFileEndingInsideABlockKeepsWhatItRead) {
  const std::string points = "IGOR\nWAVES     TwoTheta,       Icalc\nBEGIN\n 10.0 5\n 10.5 7\n 11.0 6\nEND\n";
  struct Case {
    const char* name;
    std::string tail;
    int phases, regions;
  } cases[] = {
      {"phase.prf", "WAVES     Phase1\n", 1, 0},
      {"region.prf", "WAVES Excrg1, excl1\n", 0, 1},
      {"alow.prf", "WAVES Excrg1, excl1\nBEGIN\n 12.0 0\n", 0, 1},
      {"points.prf", "WAVES     TwoTheta,       Iobs,   Icalc,  Diff\n", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(c.name, points + c.tail);
    Session S;
    ASSERT_TRUE(S.open(c.name)) << ::testing::PrintToString(S.boxes);
    EXPECT_TRUE(S.boxes.empty()) << ::testing::PrintToString(S.boxes);
    ASSERT_EQ(S.st().nombre_de_points(1), 3);
    EXPECT_FLOAT_EQ(S.st().Y(2, 2), 7.0f);
    EXPECT_EQ(S.p.state.seq.nb_phases, c.phases);
    EXPECT_EQ(S.p.state.drawing.nb_excluded_regions, c.regions);
    if (std::string(c.name) == "alow.prf") {
      EXPECT_FLOAT_EQ(S.st().angle_min_zone_exclue(1), 12.0f);
    }
  }
}

// A line of a point block that holds no point (a blank one, or a word
// beginning "NaN": only the five NaN values of a Rietan file are passed
// over) fails the read with its block's words.
TEST_F(Profiles, PointLinesThatDoNotRead) {
  struct Case {
    const char* name;
    const char* text;
    int format;
    const char* said;
  } cases[] = {
      {"obs.prf", "IGOR\nWAVES     TwoTheta,       Iobs,   Icalc,  Diff\nBEGIN\n 10.0 100 90 10\n\n 10.5 120 110 10\nEND\n", 101,
       "Error reading \"X Yobs Ycalc Ydiff\" line !"},
      {"calc.prf", "IGOR\nWAVES     TwoTheta,       Icalc\nBEGIN\n 10.0 5\n   \n 10.5 7\nEND\n", 101,
       "Error reading \"X Y\" line !"},
      {"blank.PAT", "IGOR\nWAVES/O twoth, yobs, ycal, delta, bg\nBEGIN\n 10.0 100 90 10 5\n\n 10.5 120 110 10 6\nEND\n", 103,
       "Error readind X, Y, background values"},
      {"word.PAT", "IGOR\nWAVES/O twoth, yobs, ycal, delta, bg\nBEGIN\n 10.0 100 90 10 5\nNaNs 1 2 3 4\nEND\n", 103,
       "Error readind X, Y, background values"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(c.name, c.text);
    Session S;
    EXPECT_FALSE(S.open(c.name, c.format));
    EXPECT_TRUE(S.saw(std::string("|") + c.said)) << ::testing::PrintToString(S.boxes);
  }
}

// Single-crystal files by plot type: the sort moves the records along;
// flipping ratios stand at 1..n; F2calc against F2obs fills one curve.
TEST_F(Profiles, SingleCrystalPlotTypes) {
  const std::string t =
      "SX test\n Sinthet/lamb       Gobs        Gcal      Sigma     DIF/Sigma  h   k   l   iv\n" +
      korv::io::fmt("(f12.5,4f12.2,3i4)", 0.30f, 30.0f, 31.0f, 1.0f, -1.0f, 3, 0, 0) + "\n" +
      korv::io::fmt("(f12.5,4f12.2,3i4)", 0.10f, 10.0f, 11.0f, 1.0f, -1.0f, -1, 2, 0) + "\n" +
      korv::io::fmt("(f12.5,4f12.2,3i4)", 0.20f, 20.0f, 21.0f, 1.0f, -1.0f, 2, 0, 0) + "\n";
  put("sx.prf", t);
  {
    Session S;
    S.dialog_choice = 2;
    S.sort = true;
    ASSERT_TRUE(S.open("sx.prf"));
    EXPECT_EQ(S.p.state.selection.nb_patterns, 3);
    const float x[] = {0.1f, 0.2f, 0.3f}, y[] = {10, 20, 30};
    const char* lab[] = {"( -1  2  0)", "(  2  0  0)", "(  3  0  0)"};
    for (int i = 1; i <= 3; ++i) {
      EXPECT_FLOAT_EQ(S.st().X(i, 1), x[i - 1]);
      EXPECT_FLOAT_EQ(S.st().Y(i, 1), y[i - 1]);
      EXPECT_FLOAT_EQ(S.st().Y(i, 2), y[i - 1] + 1.0f);
      EXPECT_EQ(S.st().H_ref(i).index_text, lab[i - 1]);
    }
    EXPECT_EQ(S.st().data_file_features(1).short_name, "F2obs");
    EXPECT_EQ(S.p.state.x.x_space, 4);
  }
  {
    // Equal sin(theta)/lambda: the exchange sort's order.  Values 0.2 (a),
    // 0.2 (b), 0.1 (c): the first pass exchanges a and c, giving c b a.
    const std::string ties =
        "SX ties\n Sinthet/lamb       Gobs        Gcal      Sigma     DIF/Sigma  h   k   l   iv\n" +
        korv::io::fmt("(f12.5,4f12.2,3i4)", 0.20f, 1.0f, 1.0f, 1.0f, 0.0f, 1, 0, 0) + "\n" +
        korv::io::fmt("(f12.5,4f12.2,3i4)", 0.20f, 2.0f, 2.0f, 1.0f, 0.0f, 0, 1, 0) + "\n" +
        korv::io::fmt("(f12.5,4f12.2,3i4)", 0.10f, 3.0f, 3.0f, 1.0f, 0.0f, 0, 0, 1) + "\n";
    put("ties.prf", ties);
    Session S;
    S.dialog_choice = 2;
    S.sort = true;
    ASSERT_TRUE(S.open("ties.prf"));
    const char* lab[] = {"(  0  0  1)", "(  0  1  0)", "(  1  0  0)"};
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(S.st().H_ref(i).index_text, lab[i - 1]) << i;
  }
  {
    Session S;
    S.dialog_choice = 3;
    ASSERT_TRUE(S.open("sx.prf"));
    for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(S.st().X(i, 1), static_cast<float>(i));
    EXPECT_EQ(S.p.state.legends.y_legend, "Flipping ratio I+/I-");
  }
  {
    Session S;
    S.dialog_choice = 1;
    ASSERT_TRUE(S.open("sx.prf"));
    EXPECT_EQ(S.p.state.selection.nb_patterns, 1);
    EXPECT_FLOAT_EQ(S.st().X(1, 1), 30.0f);
    EXPECT_FLOAT_EQ(S.st().Y(1, 1), 31.0f);
  }
  {
    // A reflection line that does not read refuses the file.
    put("sxbad.prf", t + "  0.4  bad line\n" + korv::io::fmt("(f12.5,4f12.2,3i4)", 0.5f, 5.0f, 5.0f, 1.0f, 0.0f, 1, 1, 1) + "\n");
    Session S;
    S.dialog_choice = 2;
    EXPECT_FALSE(S.open("sxbad.prf"));
    EXPECT_TRUE(S.saw("Curvidex message: sxbad.prf|! Problem !")) << (S.boxes.empty() ? "" : S.boxes.front());
    EXPECT_TRUE(S.saw("Curvidex warning!|Error reading the sxbad.prf      file (crystal DATA)"));
  }
  {
    Session S;
    S.dialog_choice = 0;
    S.p.state.selection.nb_patterns = 2;
    EXPECT_FALSE(S.open("sx.prf"));
    EXPECT_EQ(S.p.state.selection.nb_patterns, 0);
  }
}

// Every read of a single-crystal profile outside batch mode asks its plot
// type, a re-read of the file shown (the mouse watch, Reload) too: OK reads
// the rewritten values in the type chosen, Cancel empties the plot without
// a message.
TEST_F(Profiles, EveryReadOfASingleCrystalProfileAsksThePlotType) {
  auto sx = [](float g) {
    return "SX test\n Sinthet/lamb       Gobs        Gcal      Sigma     DIF/Sigma  h   k   l   iv\n" +
           korv::io::fmt("(f12.5,4f12.2,3i4)", 0.30f, g, 31.0f, 1.0f, -1.0f, 3, 0, 0) + "\n" +
           korv::io::fmt("(f12.5,4f12.2,3i4)", 0.10f, 10.0f, 11.0f, 1.0f, -1.0f, -1, 2, 0) + "\n";
  };
  put("sx.prf", sx(30.0f));
  Session S;
  S.dialog_choice = 2;
  S.sort = true;
  ASSERT_TRUE(S.open("sx.prf"));
  ASSERT_EQ(S.asked, 1);
  put("sx.prf", sx(40.0f));
  S.p.state.selection.nb_patterns = 0;
  S.p.state.seq.prf_command_load = true;
  ASSERT_TRUE(S.open("sx.prf"));
  EXPECT_EQ(S.asked, 2);
  EXPECT_TRUE(S.p.state.kind.sx_intensity_plot);
  // Sorted by sin(theta)/lambda: 0.1 first, the rewritten 0.3 second.
  EXPECT_FLOAT_EQ(S.st().X(1, 1), 0.1f);
  EXPECT_FLOAT_EQ(S.st().X(2, 1), 0.3f);
  EXPECT_FLOAT_EQ(S.st().Y(2, 1), 40.0f);
  S.dialog_choice = 0;
  S.p.state.selection.nb_patterns = 0;
  EXPECT_FALSE(S.open("sx.prf"));
  EXPECT_EQ(S.asked, 3);
  EXPECT_EQ(S.p.state.selection.nb_patterns, 0);
  EXPECT_TRUE(S.boxes.empty()) << S.boxes.front();
  // A new start of the plot state clears the plot type (the sort stays).
  init_param(S.p, curvidex_results_test::no_env);
  EXPECT_FALSE(S.p.state.kind.sx_intensity_plot || S.p.state.kind.sx_f2_plot || S.p.state.kind.sx_flipping_plot ||
               S.p.state.kind.sx_prf_file);
  EXPECT_TRUE(S.p.state.results.sort_by_x);
}

// Pairdist's profile of the bundled nickel example with its pairs list: G(r)
// x 1000 and the 79 Ni1-Ni1 distances as one row.
TEST_F(Profiles, PairDistributionProfile) {
  fs::copy_file(data("ni.prf"), "ni.prf");
  fs::copy_file(data("ni_pairs.lst"), "ni_pairs.lst");
  const auto lines = korv::test::read_lines("ni.prf");
  Session S;
  ASSERT_TRUE(S.open("ni.prf")) << (S.boxes.empty() ? "" : S.boxes.front());
  EXPECT_EQ(S.st().data_file_features(4).short_name, "Distance r (A)");
  EXPECT_EQ(S.p.state.legends.x_legend, "Distance (r) (\xC5)");
  EXPECT_EQ(S.p.state.x.x_space, -10);
  EXPECT_EQ(S.st().nombre_de_points(4), 79);
  const auto w = korv::test::words(lines[6]);
  ASSERT_GE(w.size(), 4u);
  EXPECT_NEAR(S.st().X(1, 1), std::stof(w[0]), 1e-5);
  EXPECT_NEAR(S.st().Y(1, 1), 1000.0f * std::stof(w[1]), 1e-3);
  EXPECT_NEAR(S.st().Y(1, 2), 1000.0f * std::stof(w[3]), 1e-3);
  // Nearest Ni-Ni distance of fcc a = 3.524: a / sqrt(2), 12 neighbours of
  // each of the cell's 4 atoms; its label " d=" F8.4, the pair, " mult=" I4.
  float dmin = 1e9f;
  int nearest = 0;
  for (int r = 1; r <= 79; ++r)
    if (S.st().X(r, 4) < dmin) dmin = S.st().X(r, 4), nearest = r;
  EXPECT_NEAR(dmin, 3.524 / std::sqrt(2.0), 2e-3);
  ASSERT_GT(nearest, 0);
  EXPECT_EQ(S.st().H_ref(nearest).index_text, " d=  2.4918 Ni1-Ni1 mult=" + korv::io::fmt("(i4)", 4 * 12));
  EXPECT_EQ(S.st().H_ref(nearest).phase, 1);
  EXPECT_TRUE(S.boxes.empty()) << S.boxes.front();
  // Without its pairs list: a warning naming the file, and the curves shown.
  fs::remove("ni_pairs.lst");
  Session M;
  ASSERT_TRUE(M.open("ni.prf")) << (M.boxes.empty() ? "" : M.boxes.front());
  EXPECT_EQ(M.st().nombre_de_points(1), S.st().nombre_de_points(1));
  ASSERT_EQ(M.boxes.size(), 1u);
  const std::string want = "Curvidex WARNING:| ==> " + M.p.state.dirs.data_dir + "ni_pairs.lst" +
                           " does not exist in the current directory !";
  EXPECT_EQ(M.boxes.front(), want);
}

// A profile of 5 points whose pairs file lists two kinds of 3 and 4
// distances: the first three ticks are of kind 1, the last four of kind 2
// (a distance's phase is its kind, not the pairs file's number).
std::string pdf_profile(const std::string& pairs_line, const std::string& npoints_line) {
  std::string t = "Title: Observed-Calculated PDF(r) for test\n# R           Gobs(R)       Sigma(Gobs)    Gcalc(R)\n";
  t += pairs_line + "\n" + npoints_line + "\nLegend_X    Distance(Angstroms)\nLegend_Y      G(R)\n";
  for (int i = 1; i <= 5; ++i) t += korv::io::fmt("(4f12.6)", 0.5f * i, 0.0123f, 1.0f, 0.0100f) + "\n";
  return t;
}
std::string two_kinds_pairs() {
  std::string t = "# List of generated pairs for given compound of formula: FeO\n# Number of different kind of pairs:     2\n"
                  "# Number of distances for each kind: \n       3      Fe-O\n       4      O-O\n";
  const char* labels[] = {"Fe-O", "O-O"};
  const int counts[] = {3, 4};
  for (int k = 0; k < 2; ++k) {
    t += "# Label                 bi          bj           amp\n  " + std::string(labels[k]) + "   9.45   5.80   1.0\n";
    t += "#   Num   Rij         fwhm        mult\n";
    for (int j = 1; j <= counts[k]; ++j)
      t += korv::io::fmt("(i6,f12.6,f12.6,i6)", j, 2.0f + k + 0.5f * j, 0.25f, 6) + "\n";
  }
  return t;
}

TEST_F(Profiles, PairDistributionPhasesAreThePairKinds) {
  put("feo.prf", pdf_profile("Pairs file for phase 'FeO' :    feo_pairs.lst", "NPOINTS:   5"));
  put("feo_pairs.lst", two_kinds_pairs());
  Session S;
  ASSERT_TRUE(S.open("feo.prf")) << (S.boxes.empty() ? "" : S.boxes.front());
  EXPECT_TRUE(S.boxes.empty()) << S.boxes.front();
  ASSERT_EQ(S.st().nombre_de_points(1), 5);
  EXPECT_NEAR(S.st().Y(1, 1), 12.3f, 1e-3);  // Gobs 0.0123 x 1000
  ASSERT_EQ(S.st().nombre_de_points(4), 7);
  for (int r = 1; r <= 7; ++r) EXPECT_EQ(S.st().H_ref(r).phase, r <= 3 ? 1 : 2) << r;
  // 2.0 + 0.5 x 1 = 2.5 A of the kind Fe-O, multiplicity 6.
  EXPECT_EQ(S.st().H_ref(1).index_text, " d=  2.5000 Fe-O mult=   6");
  EXPECT_EQ(S.p.state.seq.nb_phases, 1);
  // G(r) is plotted without the graduations of negative Y.
  EXPECT_FALSE(S.s.write_negative_y_graduations);
}

// A point line that does not read still counts: the profile keeps its
// NPOINTS points, the bad line's values read before its first bad one (0
// after it), and the points after it are read (point 4: r = 0.5 x 4 = 2.0,
// Gobs 0.0123 x 1000 = 12.3, Gcalc 0.0100 x 1000 = 10.0).
TEST_F(Profiles, PairDistributionKeepsItsPointsPastABadLine) {
  struct Case {
    const char* line3;
    float x3, gobs3;
  } cases[] = {{"    1.500000   not-a-number   1.000000   0.010000", 1.5f, 0.0f},
               {"    1.500000       0.024600   x", 1.5f, 24.6f},
               {"", 0.0f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line3);
    std::string t = pdf_profile("Pairs file for phase 'FeO' : feo_pairs.lst", "NPOINTS:   5");
    std::vector<std::string> l;
    for (size_t a = 0, b; (b = t.find('\n', a)) != std::string::npos; a = b + 1) l.push_back(t.substr(a, b - a));
    l[8] = c.line3;  // the third point line
    std::string f;
    for (const std::string& x : l) f += x + "\n";
    put("bad.prf", f);
    put("feo_pairs.lst", two_kinds_pairs());
    Session S;
    ASSERT_TRUE(S.open("bad.prf")) << (S.boxes.empty() ? "" : S.boxes.front());
    for (int curve = 1; curve <= 3; ++curve) EXPECT_EQ(S.st().nombre_de_points(curve), 5) << curve;
    EXPECT_NEAR(S.st().X(3, 1), c.x3, 1e-5);
    EXPECT_NEAR(S.st().Y(3, 1), c.gobs3, 1e-3);
    EXPECT_NEAR(S.st().X(4, 1), 2.0f, 1e-5);
    EXPECT_NEAR(S.st().X(4, 2), 2.0f, 1e-5);
    EXPECT_NEAR(S.st().Y(4, 1), 12.3f, 1e-3);
    EXPECT_NEAR(S.st().Y(4, 2), 10.0f, 1e-3);
    EXPECT_NEAR(S.st().X(5, 1), 2.5f, 1e-5);
    EXPECT_EQ(S.st().nombre_de_points(4), 7);
  }
}

// A pair-distribution profile whose pairs file cannot be read (it ends
// after its first line) says so and the dispatcher's problem, but no
// layout message of the column layouts, and is still framed on its
// observed curve (0.5 .. 2.5).
TEST_F(Profiles, FailedPairDistributionReadIsFramed) {
  put("feo.prf", pdf_profile("Pairs file for phase 'FeO' : feo_pairs.lst", "NPOINTS:   5"));
  put("feo_pairs.lst", "# List of generated pairs\n");
  Session S;
  S.p.state.view.view_x_min = 100.0f, S.p.state.view.view_x_max = 200.0f;
  EXPECT_FALSE(S.open("feo.prf"));
  EXPECT_TRUE(S.saw("|Error reading line #2")) << ::testing::PrintToString(S.boxes);
  EXPECT_TRUE(S.saw("Problem reading the data file: erroneous format ?")) << ::testing::PrintToString(S.boxes);
  for (const std::string& b : S.boxes) EXPECT_EQ(b.find("(IPL2=+/- 3)"), std::string::npos) << b;
  EXPECT_FLOAT_EQ(S.p.state.view.view_x_min, 0.5f);
  EXPECT_FLOAT_EQ(S.p.state.view.view_x_max, 2.5f);
}

// The pairs file is looked for in the working directory, not beside the
// profile: a profile opened from another folder finds it there (and one
// beside the profile alone is not taken). A kind's label is the first word
// of its line, cut at 12 characters.
TEST_F(Profiles, PairDistributionPairsFileOfTheWorkingDirectory) {
  fs::create_directories("work");
  fs::create_directories("elsewhere");
  put("elsewhere/feo.prf", pdf_profile("Pairs file for phase 'FeO' : feo_pairs.lst", "NPOINTS:   5"));
  std::string pairs = two_kinds_pairs();
  pairs.replace(pairs.find("  Fe-O   9.45"), 13, "  Fe1-O1-long-label   9.45");
  put("work/feo_pairs.lst", pairs);
  Session S;
  S.p.state.dirs.data_dir = (fs::current_path() / "work").string() + "/";
  ASSERT_TRUE(S.open((fs::current_path() / "elsewhere" / "feo.prf").string()))
      << (S.boxes.empty() ? "" : S.boxes.front());
  EXPECT_TRUE(S.boxes.empty()) << S.boxes.front();
  ASSERT_EQ(S.st().nombre_de_points(4), 7);
  EXPECT_EQ(S.st().H_ref(1).index_text, " d=  2.5000 Fe1-O1-long- mult=   6");
  EXPECT_EQ(S.st().H_ref(4).index_text, " d=  3.5000 O-O mult=   6");
  // Beside the profile only: not found in the working directory.
  fs::rename("work/feo_pairs.lst", "elsewhere/feo_pairs.lst");
  Session T;
  T.p.state.dirs.data_dir = (fs::current_path() / "work").string() + "/";
  ASSERT_TRUE(T.open((fs::current_path() / "elsewhere" / "feo.prf").string()));
  EXPECT_TRUE(T.saw("Curvidex WARNING:| ==> " + (fs::current_path() / "work").string() + "/feo_pairs.lst" +
                    " does not exist in the current directory !"))
      << (T.boxes.empty() ? "" : T.boxes.front());
}

// A head line without its ":" and a pairs file cut short: each read stops
// with its own message in the error box of the file it reads.
TEST_F(Profiles, PairDistributionHeadAndPairsFileFaults) {
  struct Case {
    std::string pairs_line, npoints_line, pairs_file, box;
  };
  const std::string here = Session().p.state.dirs.data_dir + "cut_pairs.lst";
  const Case cases[] = {
      {"Pairs file for phase 'FeO'  cut_pairs.lst", "NPOINTS:   5", two_kinds_pairs(),
       "Curvidex message: ERROR in file pdf.prf|Error reading Pairs file name"},
      {"Pairs file for phase 'FeO' : cut_pairs.lst", "NPOINTS    5", two_kinds_pairs(),
       "Curvidex message: ERROR in file pdf.prf|Error reading NPOINTS"},
      {"Pairs file for phase 'FeO' : cut_pairs.lst", "NPOINTS:   5", "# List of generated pairs\n",
       "Curvidex message: ERROR in file " + here + "|Error reading line #2"},
      {"Pairs file for phase 'FeO' : cut_pairs.lst", "NPOINTS:   5", "# List\n# Number of different kind of pairs     2\n",
       "Curvidex message: ERROR in file " + here + "|Error reading Pairs file name"},
      {"Pairs file for phase 'FeO' : cut_pairs.lst", "NPOINTS:   5", "# List\n# Number of different kind of pairs:  2\n",
       "Curvidex message: ERROR in file " + here + "|Error reading line #3"},
  };
  for (const Case& c : cases) {
    put("pdf.prf", pdf_profile(c.pairs_line, c.npoints_line));
    put("cut_pairs.lst", c.pairs_file);
    Session S;
    EXPECT_FALSE(S.open("pdf.prf")) << c.box;
    EXPECT_TRUE(S.saw(c.box)) << c.box << " | " << (S.boxes.empty() ? "" : S.boxes.front());
  }
  // The profile ends after its NPOINTS line: the legend line is missing.
  put("pdf.prf", "Title: x\n# R  Gobs\nPairs file for phase 'x' : cut_pairs.lst\nNPOINTS:   5\n");
  Session T;
  EXPECT_FALSE(T.open("pdf.prf"));
  EXPECT_TRUE(T.saw("Curvidex message: ERROR in file pdf.prf|Error reading \"Legend_X\" line"))
      << (T.boxes.empty() ? "" : T.boxes.front());
}

// Capacity: growing X and Y keeps the curves held; reflections beyond the
// points grow the rows of curve 4 too.
TEST_F(Profiles, CapacityGrowsKeepingTheCurvesHeld) {
  Session S(5);
  S.p.store.X(3, 7) = 42.0f;
  S.p.store.Y(5, 2) = 7.0f;
  ASSERT_TRUE(verif_allocate_xy(S.p, 12, S.io.report));
  EXPECT_EQ(S.p.dims.MaxPoints, 12);
  EXPECT_EQ(S.p.store.X.rows(), 12);
  EXPECT_FLOAT_EQ(S.p.store.X(3, 7), 42.0f);
  EXPECT_FLOAT_EQ(S.p.store.Y(5, 2), 7.0f);
  EXPECT_GE(S.p.store.code.size(), 12);
  EXPECT_TRUE(verif_allocate_xy(S.p, 3, S.io.report));
  EXPECT_EQ(S.p.store.X.rows(), 12);
  // 3 points, 8 reflections, a store of 5 rows.
  Session T(5);
  std::vector<std::string> refl;
  for (int r = 1; r <= 8; ++r) refl.push_back(reflection(20.0f + 0.1f * r, 0, r, 0, 0));
  put("many.prf", layout3(line2(1, 3, 1.54f, 1.54f, 0, 0, 0, 0), "8 0 0", {}, 3, 20.0f, refl));
  ASSERT_TRUE(T.open("many.prf"));
  ASSERT_EQ(T.st().nombre_de_points(4), 8);
  EXPECT_NEAR(T.st().X(8, 4), 20.8f, 1e-4);
  EXPECT_EQ(T.st().H_ref(8).index_text, "(  8  0  0)");
}

// The folder list of profile files and the file-change check.
TEST_F(Profiles, FolderListAndChangedFile) {
  const std::string t = layout3(line2(1, 3, 1.54f, 1.54f, 0, 0, 0, 0), "1 0 0", {}, 3, 20.0f, {reflection(20.5f, 0, 1, 0, 0)});
  for (const char* n : {"a.prf", "b.prf", "c.prf"}) put(n, t);
  Session S;
  ASSERT_TRUE(S.open((fs::current_path() / "b.prf").string()));
  EXPECT_TRUE(S.p.state.seq.prf_folder_list);
  EXPECT_EQ(S.p.state.seq.prf_folder_count, 3);
  EXPECT_EQ(S.p.state.seq.prf_index, 2);
  EXPECT_FALSE(profile_file_changed(S.p));
  fs::last_write_time("b.prf", fs::last_write_time("b.prf") + std::chrono::seconds(5));
  EXPECT_TRUE(profile_file_changed(S.p));
  EXPECT_FALSE(profile_file_changed(S.p));
  // A file that does not exist: refused, counters kept.
  S.p.state.selection.nb_patterns = 4;
  EXPECT_FALSE(S.open("none.prf"));
  EXPECT_EQ(S.p.state.selection.nb_patterns, 4);
  EXPECT_TRUE(S.saw("! ERROR OPENING THE none.prf FILE !"));
}

// DEBVIN: every point line counted, curve 4 the background; XND: the
// title line, the reflection file beside a .PLG, else the background.
TEST_F(Profiles, DebvinAndXndProfiles) {
  put("a.GRA", " 10.0 100 90 5\n 10.5 120 110 6\n 11.0 80 85 7\n");
  {
    Session S;
    ASSERT_TRUE(S.open("a.GRA", 104)) << (S.boxes.empty() ? "" : S.boxes.front());
    EXPECT_EQ(S.p.state.selection.nb_patterns, 4);
    ASSERT_EQ(S.st().nombre_de_points(1), 3);
    EXPECT_EQ(S.st().nombre_de_points(4), 3);
    EXPECT_FLOAT_EQ(S.st().Y(3, 4), 7.0f);
    EXPECT_FLOAT_EQ(S.st().X(3, 1), 11.0f);
    EXPECT_EQ(S.st().data_file_features(4).short_name, "Background_points");
    EXPECT_EQ(S.st().data_file_features(4).full_path, S.st().data_file_features(1).full_path);
  }
  put("s.PLG", "# sample one\n 20.0 10 9 1\n 20.1 12 11 1\n");
  {
    Session S;
    ASSERT_TRUE(S.open("s.PLG", 106));
    EXPECT_EQ(S.p.state.legends.main_title, "sample one");
    ASSERT_EQ(S.st().nombre_de_points(1), 2);
    EXPECT_FLOAT_EQ(S.st().X(1, 1), 20.0f);
    EXPECT_EQ(S.st().data_file_features(4).short_name, "Background_points");
  }
  // The reflection file: phase 0 in column 7 is phase 1.
  put("s.hkl", "head 1\nhead 2\n      0   1  1  1  1  20.0500\n      1   2  0  0  1  20.0800\n");
  {
    Session S;
    ASSERT_TRUE(S.open("s.PLG", 106)) << (S.boxes.empty() ? "" : S.boxes.front());
    ASSERT_EQ(S.st().nombre_de_points(4), 2);
    EXPECT_FLOAT_EQ(S.st().X(2, 4), 20.08f);
    EXPECT_EQ(S.st().H_ref(1).phase, 1);
    EXPECT_EQ(S.st().H_ref(2).phase, 2);
    EXPECT_EQ(S.st().H_ref(2).index_text, "(  2  0  0)");
    EXPECT_EQ(S.p.state.seq.nb_phases, 2);
    EXPECT_EQ(S.st().data_file_features(4).short_name, "Bragg_position");
  }
  put("bad.GRA", " 10.0 100 90 5\n 10.5 x 110 6\n");
  Session B;
  EXPECT_FALSE(B.open("bad.GRA", 104));
  // The reader's own words, nothing after them.
  EXPECT_TRUE(B.saw("|Error reading \"X Yobs Ycalc ...\" line !"));
  EXPECT_FALSE(B.saw("(line "));
}

// The XND reflection file is the profile's name up to its last ".PLG" (in
// any case) followed by ".hkl", looked for whenever the name holds ".PLG";
// its list ends with the file, after two header lines, one entry a line.
TEST_F(Profiles, XndReflectionFileBesideThePlgName) {
  const std::string profile = "# sample\n 20.0 10 9 1\n 20.1 12 11 1\n";
  const std::string hkl = "head 1\nhead 2\n      0   1  1  1  1  20.0500\n";
  const struct {
    const char* profile;
    const char* reflections;  // "" : none written
    bool ticks;
    std::string text;  // of the reflection file
    int entries;
  } cases[] = {
      {"s.PLG", "s.hkl", true, hkl, 1},
      {"old.PLG.bak", "old.hkl", true, hkl, 1},
      {"low.plg", "low.hkl", true, hkl, 1},
      {"two.PLG.x.plg", "two.PLG.x.hkl", true, hkl, 1},
      {"nopl.dat", "nopl.hkl", false, hkl, 2},
      {"alone.PLG", "", false, hkl, 2},
      // Fewer lines than the header: the file ends the list at once.
      {"one.PLG", "one.hkl", true, "head 1\n", 0},
      {"empty.PLG", "empty.hkl", true, "", 0},
      // A blank line is an entry of its fixed columns read as blanks.
      {"blank.PLG", "blank.hkl", true, "head 1\nhead 2\n\n      0   1  1  1  1  20.0500\n", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile);
    put(c.profile, profile);
    if (*c.reflections) put(c.reflections, c.text);
    Session S;
    ASSERT_TRUE(S.open(c.profile, 106)) << (S.boxes.empty() ? "" : S.boxes.front());
    EXPECT_TRUE(S.boxes.empty()) << ::testing::PrintToString(S.boxes);
    EXPECT_EQ(S.p.state.kind.xnd_data_read, c.ticks);
    EXPECT_EQ(S.st().data_file_features(4).short_name, c.ticks ? "Bragg_position" : "Background_points");
    EXPECT_EQ(S.st().nombre_de_points(4), c.entries);
    if (c.entries == 2 && c.ticks) {
      EXPECT_EQ(S.st().H_ref(1).index_text, "(  0  0  0)");
      EXPECT_EQ(S.st().H_ref(1).phase, 1);
      EXPECT_FLOAT_EQ(S.st().X(1, 4), 0.0f);
      EXPECT_FLOAT_EQ(S.st().X(2, 4), 20.05f);
    }
  }
}

// A Rietan pattern file: two phases numbered on, the indices matched by
// order, NaN lines passed over, a region in decreasing order; a stray line
// between blocks fails.
TEST_F(Profiles, RietanPatternFile) {
  const std::string t =
      "IGOR\nWAVES/O twoth, yobs, ycal, delta, bg\nBEGIN\n 10.0 100 90 10 5\nNaN NaN NaN NaN NaN\n"
      " 10.5 120 110 10 6\n 11.0 80 85 -5 7\nEND\n"
      "WAVES/O xphase_1, yphase_1\nBEGIN\n 10.2 0\n 10.8 0\nEND\n"
      "WAVES/O xphase_2, yphase_2\nBEGIN\n 10.6 0\nEND\n"
      "WAVES/B/O h_1, k_1, l_1\nBEGIN\n  1   0   0\n  1   1   0\n  2   0   0\nEND\n"
      "WAVES Excrg1, excl1\nBEGIN\n 12.0 0\n 11.5 0\nEND\nX Display yobs vs twoth\n";
  put("r.PAT", t);
  Session S;
  ASSERT_TRUE(S.open("r.PAT", 103)) << (S.boxes.empty() ? "" : S.boxes.front());
  EXPECT_EQ(S.p.state.selection.nb_patterns, 4);
  ASSERT_EQ(S.st().nombre_de_points(1), 3);
  ASSERT_EQ(S.st().nombre_de_points(4), 3);
  EXPECT_EQ(S.p.state.seq.nb_phases, 2);
  EXPECT_EQ(S.st().H_ref(3).phase, 2);
  EXPECT_FLOAT_EQ(S.st().X(3, 4), 10.6f);
  EXPECT_EQ(S.st().H_ref(3).index_text, "(  2  0  0)");
  EXPECT_FLOAT_EQ(S.st().angle_min_zone_exclue(1), 11.5f);
  EXPECT_EQ(S.st().data_file_features(4).short_name, "Bragg_position");
  // Fewer indices than positions: the last position has no label.
  std::string short_list = t;
  short_list.replace(short_list.find("  2   0   0\n"), 12, "");
  put("short.PAT", short_list);
  Session H;
  ASSERT_TRUE(H.open("short.PAT", 103));
  ASSERT_EQ(H.st().nombre_de_points(4), 3);
  EXPECT_EQ(H.st().H_ref(2).index_text, "(  1  1  0)");
  EXPECT_EQ(H.st().H_ref(3).index_text, "");
  put("bad.PAT", "IGOR\nsomething else\n");
  Session B;
  EXPECT_FALSE(B.open("bad.PAT", 103));
  // A profile line that does not read: the reader's words, nothing after them.
  put("line.PAT", "IGOR\nWAVES/O twoth, yobs, ycal, delta, bg\nBEGIN\n 10.0 100 90 10 5\n 10.5 xx 110 10 6\nEND\n");
  Session L;
  EXPECT_FALSE(L.open("line.PAT", 103));
  EXPECT_TRUE(L.saw("|Error readind X, Y, background values")) << (L.boxes.empty() ? "" : L.boxes.front());
  EXPECT_FALSE(L.saw("(line "));
}

// A block whose "BEGIN" is missing gets the erroneous-format notice, and
// the reading goes on after that line: in a Rietan file the line in its
// place is no point (two of the three lines are); in an IGOR file a phase
// block read after the notice makes the read good again.
TEST_F(Profiles, ABlockWithoutBeginIsReadOnAfterItsNotice) {
  put("nobegin.PAT", "IGOR\nWAVES/O twoth, yobs, ycal, delta, bg\n 10.0 100 90 10 5\n 10.5 120 110 10 6\n"
                     " 11.0 80 85 -5 7\nEND\nX Display yobs vs twoth\n");
  put("nobegin.prf", "IGOR\nWAVES     TwoTheta,       Iobs,   Icalc,  Diff\nBEGIN\n 10.0 100 90 10\n 10.5 120 110 10\n"
                     "END\nWAVES     Phase1\n 10.1 0\n 10.2 0\n 10.4 0\nEND\nX\n");
  struct Case {
    const char* file;
    int code;
    int points;
    float first_x;  // the Rietan block's first line is skipped
    int reflections;
  };
  for (const Case& c : {Case{"nobegin.PAT", 103, 2, 10.5f, 0}, Case{"nobegin.prf", 101, 2, 10.0f, 2}}) {
    SCOPED_TRACE(c.file);
    Session S;
    ASSERT_TRUE(S.open(c.file, c.code)) << (S.boxes.empty() ? "" : S.boxes.back());
    EXPECT_TRUE(S.saw("|! Erroneous format!"));
    ASSERT_EQ(S.st().nombre_de_points(1), c.points);
    EXPECT_FLOAT_EQ(S.st().X(1, 1), c.first_x);
    if (c.reflections > 0) {
      ASSERT_EQ(S.st().nombre_de_points(4), c.reflections);
      EXPECT_FLOAT_EQ(S.st().X(1, 4), 10.2f);
    }
  }
}

// Jana files: the newer header (one phase, three indices), the plotted X
// the fifth value, zero deviations at points 2 and 3 one excluded region;
// the older header with two wavelengths gives three entries a line.
std::string jana_refl(const std::vector<int>& hkl, int ph, float pos, float shift, int waves) {
  std::string l;
  for (int i : hkl) l += korv::io::fmt("(i4)", i);
  l += korv::io::fmt("(f5.0,i4)", 1.0f, ph);
  for (int w = 0; w < waves; ++w) l += korv::io::fmt("(3f10.4,e15.6)", pos + w * 0.05f, shift, 0.0f, 1.0f);
  return l;
}

// The older Jana header: the first "." of the first reflection line ends
// the F5.0 field after n four-column indices, at column 4n + 5: column 25
// gives five indices; column 19 fits no n and is refused with the
// first-line text.
TEST_F(Profiles, JanaOlderHeaderByTheColumnOfItsPoint) {
  std::string t = "  1  0\n" + jana_refl({1, 2, 0, 1, -1}, 1, 20.05f, 0.05f, 1) + "\n" +
                  jana_refl({2, 0, 0, 0, 1}, 1, 28.55f, 0.05f, 1) + "\n 999\n";
  ASSERT_EQ(t.find('.', t.find('\n') + 1) - (t.find('\n') + 1) + 1, 25u);
  for (int i = 0; i < 3; ++i) t += korv::io::fmt("(5f10.3)", 19.9 + i, 10.0, 9.0, 1.0, 20.0 + i) + "\n";
  t += "999.\n";
  put("old.prf", t);
  {
    Session S;
    ASSERT_TRUE(S.open("old.prf", 102)) << (S.boxes.empty() ? "" : S.boxes.front());
    ASSERT_EQ(S.st().nombre_de_points(4), 2);
    EXPECT_EQ(S.st().H_ref(1).index_text, "(  1  2  0  1 -1)");
    EXPECT_NEAR(S.st().X(2, 4), 28.5f, 1e-4);
    EXPECT_EQ(S.st().nombre_de_points(1), 3);
  }
  put("odd.prf", "  1  0\n   1   0   0     1.   1   20.0500    0.0500    0.0000   1.000000E+00\n"
                 "   1   1   0     1.   1   28.5500    0.0500    0.0000   1.000000E+00\n 999\n");
  Session B;
  EXPECT_FALSE(B.open("odd.prf", 102));
  EXPECT_TRUE(B.saw("Error reading first line of Jana      file !"));
}

TEST_F(Profiles, JanaProfileFiles) {
  std::string t = "  2  0  0  1  3\n" + jana_refl({1, 0, 0}, 1, 20.05f, 0.05f, 1) + "\n" +
                  jana_refl({1, 1, 0}, 1, 28.55f, 0.05f, 1) + "\n 999\n";
  const double pts[5][5] = {{19.9, 10, 9, 1, 20.0}, {20.4, 12, 11, 0, 20.5}, {20.9, 13, 11, 0, 21.0},
                            {21.4, 14, 12, 1, 21.5}, {21.9, 9, 9, 1, 22.0}};
  for (const auto& q : pts) t += korv::io::fmt("(5f10.3)", q[0], q[1], q[2], q[3], q[4]) + "\n";
  t += "999.\n";
  put("j.prf", t);
  {
    Session S;
    ASSERT_TRUE(S.open("j.prf", 102)) << (S.boxes.empty() ? "" : S.boxes.front());
    EXPECT_EQ(S.p.state.selection.nb_patterns, 4);
    ASSERT_EQ(S.st().nombre_de_points(1), 5);
    EXPECT_FLOAT_EQ(S.st().X(1, 1), 20.0f);
    EXPECT_FLOAT_EQ(S.st().Y(4, 1), 14.0f);
    ASSERT_EQ(S.st().nombre_de_points(4), 2);
    EXPECT_NEAR(S.st().X(2, 4), 28.5f, 1e-4);
    EXPECT_EQ(S.st().H_ref(2).index_text, "(  1  1  0)");
    ASSERT_EQ(S.p.state.drawing.nb_excluded_regions, 1);
    EXPECT_FLOAT_EQ(S.st().angle_min_zone_exclue(1), 20.5f);
    EXPECT_FLOAT_EQ(S.st().angle_max_zone_exclue(1), 21.0f);
    EXPECT_EQ(S.st().code(2), 0);
    EXPECT_EQ(S.st().code(4), 1);
  }
  std::string o = "Block 1\n  1  1\n" + jana_refl({1, 0, 0}, 1, 20.05f, 0.05f, 2) + "\n" +
                  jana_refl({1, 1, 1}, 2, 30.05f, 0.05f, 2) + "\n 999\n" +
                  korv::io::fmt("(6f10.3)", 19.9, 10.0, 9.0, 1.0, 20.0, 1.0) + "\n" +
                  korv::io::fmt("(6f10.3)", 20.4, 12.0, 11.0, 1.0, 20.5, 1.0) + "\n999.\n";  // two points: one is refused
  put("j2.prf", o);
  {
    Session S;
    ASSERT_TRUE(S.open("j2.prf", 102)) << (S.boxes.empty() ? "" : S.boxes.front());
    EXPECT_TRUE(S.saw("Only the first data block"));
    ASSERT_EQ(S.st().nombre_de_points(4), 6);
    EXPECT_EQ(S.st().H_ref(5).wavelength_index, 2);
    EXPECT_NEAR(S.st().X(5, 4), 30.05f, 1e-4);
    EXPECT_EQ(S.p.state.seq.nb_phases, 2);
    EXPECT_EQ(S.p.state.drawing.nb_excluded_regions, 0);
  }
  // A file that ends inside its reflection list: the list ends there.
  put("j4.prf", "  2  0  0  1  3\n" + jana_refl({1, 0, 0}, 1, 20.05f, 0.05f, 1) + "\n" +
                    jana_refl({1, 1, 0}, 1, 28.55f, 0.05f, 1) + "\n");
  {
    Session S;
    S.open("j4.prf", 102);
    EXPECT_FALSE(S.saw("number of reflection")) << S.boxes.front();
    EXPECT_EQ(S.st().nombre_de_points(4), 2);
    EXPECT_EQ(S.st().H_ref(2).index_text, "(  1  1  0)");
  }
  put("j3.prf", "  2  0  0 16  3 3 3 3 3 3 3 3 3 3 3 3 3 3 3\n");
  Session B;
  EXPECT_FALSE(B.open("j3.prf", 102));
  EXPECT_TRUE(B.saw("Max. number of phases > 16 !"));
}

// The peak-fitting program's profile (code 100): five curves named as the
// fit's parts, the fitted peak in curve 5; a count line without ":" fails
// with the counters as before.
std::string fit_profile(const std::string& points_line) {
  std::string t = " => TITLE: quartz fit\n => Data file name: q.dat\n => Instrm        :    0\n"
                  " => Lambda(1&2)   :  1.54060  1.54439\n" + points_line + "\n => Numb.of.peaks :         1\n"
                  "    2Theta     Yobs     Ycalc  Yobs-Ycal    Backg    Bragg     Posr  Intensity   FWHM    Eta\n";
  for (int i = 0; i < 3; ++i) {
    t += korv::io::fmt("(f10.4,4f10.2)", 20.0f + 0.02f * i, 110.0f + 10.0f * i, 100.0f + 10.0f * i, 10.0f, 50.0f);
    if (i == 0) t += korv::io::fmt("(f10.4,f10.2,1x,f10.2,2f8.4)", 20.02f, -5.0f, 1000.0f, 0.1f, 0.5f);
    t += "\n";
  }
  return t;
}

TEST_F(Profiles, FitProgramProfile) {
  put("q_PF.PLV", fit_profile(" => Numb.of.points:         3"));
  Session S;
  ASSERT_TRUE(S.open("q_PF.PLV", 100)) << (S.boxes.empty() ? "" : S.boxes.front());
  EXPECT_EQ(S.p.state.selection.nb_patterns, 5);
  EXPECT_EQ(S.p.state.selection.nb_files_on_screen, 5);
  const char* names[] = {"Yobs", "Ycalc", "Yobs-Ycalc", "Background_points", "Bragg_position"};
  for (int c = 1; c <= 5; ++c) EXPECT_EQ(S.st().data_file_features(c).short_name, names[c - 1]) << c;
  EXPECT_EQ(S.st().data_file_features(1).format_code, 100);
  for (int c = 1; c <= 4; ++c) EXPECT_EQ(S.st().nombre_de_points(c), 3) << c;
  EXPECT_FLOAT_EQ(S.st().Y(2, 1), 120.0f);
  EXPECT_FLOAT_EQ(S.st().Y(2, 2), 110.0f);
  EXPECT_FLOAT_EQ(S.st().Y(3, 4), 50.0f);
  ASSERT_EQ(S.st().nombre_de_points(5), 1);
  EXPECT_FLOAT_EQ(S.st().X(1, 5), 20.02f);
  EXPECT_TRUE(S.p.state.kind.fit_profile_file);
  EXPECT_TRUE(S.p.state.results.fit_plot_mode);
  EXPECT_EQ(S.p.state.legends.x_legend, "2 Theta (deg.)");
  put("bad_PF.PLV", fit_profile(" => Numb.of.points   3"));
  Session B;
  EXPECT_FALSE(B.open("bad_PF.PLV", 100));
  EXPECT_EQ(B.p.state.selection.nb_patterns, 0);
  EXPECT_TRUE(B.saw("Problem reading the data file: erroneous format ?"));
}

// A single point is refused for the other programs' profiles, not for the
// refinement program's own file.
TEST_F(Profiles, SinglePointProfiles) {
  put("one.GRA", " 10.0 100 90 5\n");
  Session S;
  EXPECT_FALSE(S.open("one.GRA", 104));
  EXPECT_TRUE(S.saw("! Erroneous format: NPTS = 1 !"));
  EXPECT_EQ(S.p.state.selection.nb_patterns, 0);
  put("one.prf", layout3(line2(1, 1, 1.54f, 1.54f, 0, 0, 0, 0), "1 0 0", {}, 1, 20.0f, {reflection(20.5f, 0, 1, 0, 0)}));
  Session R;
  EXPECT_TRUE(R.open("one.prf")) << (R.boxes.empty() ? "" : R.boxes.front());
  EXPECT_FALSE(R.saw("NPTS = 1"));
}

// The refinement program's single-crystal profile of NaCl (a = 5.6402 A,
// Fm-3m) as its writer lays it out: sin(theta)/lambda = 1/(2d) =
// sqrt(h^2 + k^2 + l^2)/(2a) against the hand values, the labels the
// indices and the rest of their line (the domain number and the note).
TEST_F(Profiles, SingleCrystalFileOfTheRefinementProgram) {
  const double a = 5.6402;
  struct Refl {
    int h, k, l;
    double stl;  // by hand: sqrt(N) / 11.2804
    float fo, fc;
  } refl[] = {{2, 2, 0, 0.250738, 620.0f, 600.0f}, {1, 1, 1, 0.153545, 40.0f, 42.0f}, {2, 0, 0, 0.177299, 1000.0f, 990.0f}};
  korv::io::open_unit_memory(17);
  korv::io::write_line(17, "NaCl");
  korv::io::write_fmt(17, "(a,a)", " Sinthet/lamb       Gobs        Gcal      Sigma     DIF/Sigma  h   k   l   iv",
                      "        Additional information            ");
  for (const Refl& r : refl) {
    const double stl = std::sqrt(double(r.h * r.h + r.k * r.k + r.l * r.l)) / (2.0 * a);
    EXPECT_NEAR(stl, r.stl, 1e-6);
    refine::Profile_Entry e{{static_cast<float>(stl), r.fo, r.fc, 5.0f, (r.fo - r.fc) / 5.0f}, r.h, r.k, r.l, 1, "obs"};
    refine::Write_Profile_Entry(17, "(f12.5,4f12.2,3i4,i5,a)", e);
  }
  put("nacl.prf", korv::io::memory_contents(17));
  korv::io::close_unit(17);
  Session S;
  S.dialog_choice = 2;
  S.sort = true;
  ASSERT_TRUE(S.open("nacl.prf")) << (S.boxes.empty() ? "" : S.boxes.front());
  ASSERT_EQ(S.st().nombre_de_points(1), 3);
  const int sorted[] = {1, 2, 0};  // 111, 200, 220
  for (int i = 1; i <= 3; ++i) {
    const Refl& r = refl[sorted[i - 1]];
    EXPECT_NEAR(S.st().X(i, 1), r.stl, 1e-5) << i;
    EXPECT_FLOAT_EQ(S.st().Y(i, 1), r.fo);
    EXPECT_FLOAT_EQ(S.st().Y(i, 2), r.fc);
    EXPECT_EQ(S.st().H_ref(i).index_text, korv::io::fmt("(a,3i3,a)", "(", r.h, r.k, r.l, ")") + "    1obs") << i;
  }
  EXPECT_EQ(S.p.state.legends.x_legend, "sinTheta / lambda (\xC5-1)");
  // The difference curve is drawn below the data: inside the plotted range
  // (200 alone, strictly between the ends) the intensities run from 990 to
  // 1000, so with one phase and the default shift 0.1875 the offset is
  // |990 - 0.2 x 10 x (1 + 0.1875)| = 987.625.
  EXPECT_FLOAT_EQ(S.p.arith.difference_offset, 987.625f);
  for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(S.st().Y(i, 3), S.st().Y(i, 1) - S.st().Y(i, 2) - 987.625f) << i;
}

// The plot-type dialog on the recording backend: F2calc = F2obs offered at
// the first opening; the flipping ratio and the sort taken on OK; the next
// opening shows them, and its Cancel leaves them set.
TEST(SingleCrystalPlotType, DialogTakesTheChoiceAndKeepsIt) {
  namespace gui = korv::gui;
  const char* types = "items \"F2calc = F2obs plot\"|\"Intensity = f(sinTheta/lambda) plot\"|\"Flipping ratio: I+/I-\"";
  curvidex_params p;
  curvidex_results_test::new_store(p, Store_Dimensions{15, 100, 100}, curvidex_results_test::no_env);
  gui::init_gui(gui::recording_backend("select 101 3\ncheck 102 1\nbutton 1\n"));
  gui::open_main_window(gui::WindowLayout{});
  EXPECT_TRUE(select_plot_type(p));
  EXPECT_NE(gui::recording_log().find("caption=\"Select your plot type:\""), std::string::npos) << gui::recording_log();
  EXPECT_NE(gui::recording_log().find(std::string(types) + " = 1"), std::string::npos) << gui::recording_log();
  gui::finish_gui();
  EXPECT_TRUE(p.state.kind.sx_flipping_plot);
  EXPECT_FALSE(p.state.kind.sx_f2_plot || p.state.kind.sx_intensity_plot);
  EXPECT_TRUE(p.state.results.sort_by_x);
  EXPECT_TRUE(p.state.command.dialog_ok);
  gui::init_gui(gui::recording_backend("button 2\n"));
  gui::open_main_window(gui::WindowLayout{});
  EXPECT_FALSE(select_plot_type(p));
  EXPECT_NE(gui::recording_log().find(std::string(types) + " = 3"), std::string::npos) << gui::recording_log();
  EXPECT_NE(gui::recording_log().find("\"Sort data by increasing X values\" = 1"), std::string::npos);
  gui::finish_gui();
  EXPECT_TRUE(p.state.kind.sx_flipping_plot);
  EXPECT_TRUE(p.state.results.sort_by_x);
  EXPECT_FALSE(p.state.command.dialog_ok);
}

// The wait box: opened for the read, turned to the processing box that the
// plot closes when it reads, closed when it fails; none in batch mode.
TEST_F(Profiles, WaitBoxAroundTheRead) {
  put("w.GRA", " 10.0 100 90 5\n 10.5 120 110 6\n");
  put("bad.GRA", " 10.0 100 90 5\n 10.5 x 110 6\n");
  struct Case {
    const char* file;
    bool batch, read;
    std::vector<std::string> boxes;
  } cases[] = {{"w.GRA", false, true, {"read", "process"}},
               {"bad.GRA", false, false, {"read", "close"}},
               {"w.GRA", true, true, {}}};
  for (const Case& c : cases) {
    Session S;
    std::vector<std::string> seen;
    S.io.reading_box = [&](const std::string& mode) { seen.push_back(mode); };
    S.p.state.command.from_command_line = c.batch;
    EXPECT_EQ(S.open(c.file, 104), c.read) << c.file;
    EXPECT_EQ(seen, c.boxes) << c.file << " " << c.batch;
  }
}

}  // namespace curvidex_profiles_test
