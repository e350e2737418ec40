// Tests that write files each work in a folder of their own (named after
// the test, under the folder's work directory), so that tests run side by
// side never see each other's files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "korv_gui.h"
#include "korv_gui_recording_test_fixture.h"

namespace curvidex_test_dir {

struct Own_Dir {
  std::filesystem::path home;
  void enter() {
    home = std::filesystem::current_path();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto dir = home / (std::string(info->test_suite_name()) + "_" + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
  }
  void leave() {
    if (!home.empty()) std::filesystem::current_path(home);
  }
};

// The recording backend in a folder of the test's own, with the plotter's
// resource file in force.
struct Plotter_Test : korv::gui::fixture::Recording_Test {
  Own_Dir own;
  void SetUp() override { own.enter(); }
  void TearDown() override {
    own.leave();
    korv::gui::fixture::Recording_Test::TearDown();
  }
  void start_plotter(const std::string& script, const std::string& resources) {
    start(script);
    korv::gui::ResourceSet set;
    std::string error;
    ASSERT_TRUE(korv::gui::resource_load(resources, set, error)) << error;
  }
};

}  // namespace curvidex_test_dir
