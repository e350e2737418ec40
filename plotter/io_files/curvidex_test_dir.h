// Tests that write files each work in a folder of their own (named after
// the test, under the folder's work directory), so that tests run side by
// side never see each other's files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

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

}  // namespace curvidex_test_dir
