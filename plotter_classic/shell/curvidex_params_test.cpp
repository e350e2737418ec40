/*
 * These tests run init_param and definition_couleurs on a curvidex_params whose arrays are really
 * allocated, then compare the resulting state and store with literal values. A test first gets its
 * object from allocated, because the store is indexed from 1 up to the allocated sizes. It then
 * calls init_param with a lookup made by env_of, so the variables seen through that lookup come
 * from a map and not from the machine running the tests. No object is shared between tests.
 */
#include "curvidex_params.h"

#include <gtest/gtest.h>

#include <map>

#include "curvidex_store.h"

namespace curvidex_params_test {

using namespace curvidex_classic;

// The map is captured by value, so the returned lookup stays usable after the argument is gone. A
// name that is not in the map yields an empty string, the same answer as a variable set to
// nothing.
Env_Lookup env_of(std::map<std::string, std::string> vars) {
  return [vars](const char* name) {
    const auto it = vars.find(name);
    return it == vars.end() ? std::string() : it->second;
  };
}

// The number of patterns varies per test, while 100 points and 50 reflections are fixed, so index
// 50 is the last valid one in H_ref. A failed allocation is reported here but does not stop the
// test, since EXPECT_EQ is not fatal.
curvidex_params allocated(int patterns) {
  curvidex_params p;
  p.dims = Store_Dimensions{patterns, 100, 50};
  EXPECT_EQ(allocate_arrays(p), "");
  return p;
}

TEST(CurvidexParams, DirectoriesFromTheEnvironment) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string program_dir;
    bool program_dir_set;
    std::string suite_dir;
    bool suite_dir_set;
    std::string log_file_name;
  };
  const Case cases[] = {
      {{{"CURVIDEX", "/opt/cvx/"}}, "/opt/cvx", true, "", false, "/opt/cvx/curvidex.log"},
      {{{"CURVIDEX", "/opt/cvx"}}, "/opt/cvx", true, "", false, "/opt/cvx/curvidex.log"},
      {{{"CURVIDEX", "C:\\cvx\\"}}, "C:\\cvx", true, "", false, "C:\\cvx/curvidex.log"},
      // Without CURVIDEX the program folder stays blank and the log is
      // "curvidex.log" of the current folder, also when PRAVELIN is set.
      {{{"PRAVELIN", "/suite"}}, "", false, "/suite", true, "curvidex.log"},
      // Only one trailing separator is dropped.
      {{{"PRAVELIN", "/suite//"}}, "", false, "/suite/", true, "curvidex.log"},
      {{{"CURVIDEX", "   "}, {"HOME", "/home/u"}}, "", false, "", false, "curvidex.log"},
      {{{"HOME", "/home/u/"}}, "", false, "", false, "curvidex.log"},
  };
  for (const Case& c : cases) {
    // A new object for each row keeps directories and flags set by one row from reaching the next.
    curvidex_params p = allocated(3);
    init_param(p, env_of(c.env));
    const Directories_State& d = p.state.dirs;
    SCOPED_TRACE(c.log_file_name);
    EXPECT_EQ(d.program_dir, c.program_dir);
    EXPECT_EQ(d.program_dir_set, c.program_dir_set);
    EXPECT_EQ(d.suite_dir, c.suite_dir);
    EXPECT_EQ(d.suite_dir_set, c.suite_dir_set);
    EXPECT_EQ(d.log_file_name, c.log_file_name);
    // The file path is checked only where a suite folder is expected. For "/suite//" one separator
    // is dropped, leaving "/suite/", so the expected path is "/suite//pravelin.dir" with both
    // slashes.
    if (c.suite_dir_set) {
      EXPECT_EQ(d.pravelin_dir_file, c.suite_dir + "/pravelin.dir");
    }
  }
}

TEST(CurvidexParams, ResetReturnsTheStartStateAndKeepsP2) {
  curvidex_params p = allocated(4);
  // This first call brings the object to its start state, so the differences made below are the
  // only ones the second call has to undo.
  init_param(p, env_of({}));
  // Disturb the state as commands would.
  p.state.y_scale.y_linear = false;
  p.state.y_scale.y_log = true;
  p.state.x.x_space = 3;
  p.state.selection.nb_patterns = 2;
  p.state.selection.chosen_curve = 4;
  p.state.view.view_x_min = 5;
  p.state.files.plot_file_name = "a.cgf";
  p.state.command.redo_command = "pv2k job";
  p.state.seq.seq_feature = "fwhm";
  p.store.PV_Format(2) = 6;
  p.store.trace_pattern(3) = 0;
  p.store.total_coef_mult_Y(1) = 2.5f;
  p.store.total_offset_X(4) = 0.3f;
  p.store.Xmin(1) = 10;
  // This is the one disturbed value that must survive the second call, and it is checked as 7 at
  // the end.
  p.store.p2(2) = 7.0f;
  p.store.H_ref(50).phase = 2;
  p.store.trace_section(7) = 0;
  init_param(p, env_of({}));

  const Plot_View_State_Type& s = p.state;
  EXPECT_TRUE(s.y_scale.y_linear);
  EXPECT_FALSE(s.y_scale.y_sqrt || s.y_scale.y_log || s.y_scale.y_iq2);
  EXPECT_EQ(s.x.x_space, 1);
  EXPECT_TRUE(s.x.two_theta_data);
  EXPECT_EQ(s.selection.chosen_curve, 1);
  EXPECT_EQ(s.selection.nb_patterns, 0);
  EXPECT_FALSE(s.selection.room_for_pattern);
  // The start limits are inverted, with the minimum at 1e9 and the maximum at -1e9, which is the
  // empty state of a running minimum and maximum.
  EXPECT_EQ(s.view.view_x_min, 1.0e9f);
  EXPECT_EQ(s.view.view_y_min, 1.0e9f);
  EXPECT_EQ(s.view.view_x_max, -1.0e9f);
  EXPECT_EQ(s.view.view_y_max, -1.0e9f);
  EXPECT_EQ(s.files.plot_file_name, "");
  EXPECT_EQ(s.command.redo_command, "");
  EXPECT_EQ(s.seq.seq_feature, "intensity");
  EXPECT_EQ(s.command.command_file_extension, ".cmd");
  // All four patterns are checked, not just the disturbed ones, so a reset that skips the first or
  // last index is caught.
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(p.store.PV_Format(i), -99);
    EXPECT_EQ(p.store.trace_pattern(i), 1);
    EXPECT_EQ(p.store.total_coef_mult_Y(i), 1.0f);
    EXPECT_EQ(p.store.total_offset_X(i), 0.0f);
    EXPECT_EQ(p.store.Xmin(i), 1.0e9f);
    EXPECT_EQ(p.store.Xmax(i), -1.0e9f);
  }
  EXPECT_EQ(p.store.p2(2), 7.0f);
  // Entry 50 is the last reflection allocated, so this also shows that the reset reaches the end
  // of the array.
  EXPECT_EQ(p.store.H_ref(50).phase, 0);
  EXPECT_EQ(p.store.trace_section(7), 1);
}

TEST(CurvidexParams, ReferenceWavelengthsAreTheKAlphaLines) {
  // Cu K-alpha1 and K-alpha2 (International Tables Vol. C, Table 4.2.2.1):
  // 1.540598 and 1.544390 Angstrom; the doublet splitting is 0.0038 Angstrom.
  curvidex_params p = allocated(1);
  init_param(p, env_of({}));
  const Cell_State& c = p.state.cell;
  EXPECT_NEAR(c.lambda_cu_ka1, 1.540598, 1e-6);
  // The second line is tested through the splitting: 1.544390 - 1.540598 = 0.003792.
  EXPECT_NEAR(c.lambda_cu_ka2 - c.lambda_cu_ka1, 0.003792, 1e-6);
  // Mo and Fe K-alpha lines lie on either side of Cu, Co between Cu and Fe.
  EXPECT_LT(c.lambda_mo_ka1, c.lambda_cu_ka1);
  EXPECT_LT(c.lambda_co_ka1, c.lambda_fe_ka1);
  EXPECT_GT(c.lambda_co_ka1, c.lambda_cu_ka1);
  // A cubic 10 Angstrom cell: V = a^3.
  EXPECT_FLOAT_EQ(c.cell_volume, c.cell_a * c.cell_b * c.cell_c);
}

TEST(CurvidexParams, DefinitionCouleursSpreadsTheSettingsFeatures) {
  // Zero patterns covers empty per-pattern arrays, while the PRF and PLV arrays keep their 4 and 5
  // entries whatever the pattern count.
  for (int patterns : {0, 3}) {
    curvidex_params p = allocated(patterns);
    init_param(p, env_of({}));
    for (int i = 1; i <= patterns; ++i) {
      // The values depend on i, so a copy from the wrong index shows up: pattern 2 gets {510, 2,
      // 3.0, 2, 2}. The MIC, PRF and PLV values follow other formulas, which exposes a copy from
      // the wrong array.
      p.store.pattern_features_in_setting_file(i) = {255 * i, i, 1.5f * i, 2, i};
      p.store.MIC_pattern_features_in_setting_file(i) = {65536 * i, 8, 2.0f, 1, 3};
    }
    for (int i = 1; i <= 4; ++i) p.store.PRF_pattern_features_in_setting_file(i) = {256 * i, 4, 1.0f, 1, 1};
    for (int i = 1; i <= 5; ++i) p.store.PLV_pattern_features_in_setting_file(i) = {i, 5, 3.0f, 5, 2};
    definition_couleurs(p);
    for (int i = 1; i <= patterns; ++i) {
      EXPECT_EQ(p.store.pattern_features(i), p.store.pattern_features_in_setting_file(i));
      EXPECT_EQ(p.store.MIC_pattern_features(i), p.store.MIC_pattern_features_in_setting_file(i));
    }
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(p.store.PRF_pattern_features(i), p.store.PRF_pattern_features_in_setting_file(i));
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(p.store.PLV_pattern_features(i), p.store.PLV_pattern_features_in_setting_file(i));
  }
}

}  // namespace curvidex_params_test
