// The dialogs' tests: one pattern X 0..100 (step 1) with Y = X, its data
// extent, the plot limits 10..120 and 0..100, the program's resource file,
// the log into a scratch file and a counted redraw, on the recording backend.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "curvidex_dialog_fields.h"
#include "curvidex_settings.h"
#include "curvidex_store.h"
#include "korv_gui.h"
#include "korv_test_files.h"

namespace curvidex_classic::dialog_test_state {

namespace gui = korv::gui;

// Pattern k (nb_patterns grows to it) drawn from x and y.
inline void put_pattern(curvidex_params& p, int k, const std::vector<float>& x, const std::vector<float>& y) {
  for (size_t j = 0; j < x.size(); ++j) {
    p.store.X(int(j) + 1, k) = x[j];
    p.store.Y(int(j) + 1, k) = y[j];
  }
  p.store.nombre_de_points(k) = int(x.size());
  p.store.trace_pattern(k) = 1;
  p.state.selection.nb_patterns = std::max(p.state.selection.nb_patterns, k);
}

struct Dialog_Session {
  curvidex_params p;
  Plot_Settings_Type s;
  korv::test::Scratch_Dir dir{"curvidex_dialogs"};
  int redraws = 0;
  Dialog_Hooks hooks;
  gui::ResourceSet resources;

  explicit Dialog_Session(int points = 200, int patterns = 3) {
    p.dims = Store_Dimensions{patterns, std::max(points, 101), 10};
    EXPECT_EQ(allocate_arrays(p), "");
    init_param(p, [](const char*) { return std::string(); });
    std::vector<float> x, y;
    for (int j = 0; j <= 100; ++j) x.push_back(float(j)), y.push_back(float(j));
    put_pattern(p, 1, x, y);
    p.store.data_file_features(1).short_name = "LaMnO3_50k.gsas";
    View_State& v = p.state.view;
    v.data_x_min = 0.0f, v.data_x_max = 100.0f, v.data_y_min = 0.0f, v.data_y_max = 100.0f;
    v.view_x_min = 10.0f, v.view_x_max = 120.0f, v.view_y_min = 0.0f, v.view_y_max = 100.0f;
    p.state.dirs.log_file_name = (dir.path / "curvidex.log").string();
    hooks.redraw = [this](curvidex_params&) { ++redraws; };
  }
  // Starts the backend on the script with the resource file loaded.
  void start(const std::string& script) {
    gui::init_gui(gui::recording_backend(script));
    std::string error;
    ASSERT_TRUE(gui::resource_load(CURVIDEX_CLASSIC_RES, resources, error)) << error;
  }
  ~Dialog_Session() { gui::finish_gui(); }
  std::string log_file() const {
    const auto f = dir.path / "curvidex.log";
    return std::filesystem::exists(f) ? korv::test::read_file(f.string()) : std::string();
  }
  static std::string record() { return gui::recording_log(); }
  static size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

}  // namespace curvidex_classic::dialog_test_state
