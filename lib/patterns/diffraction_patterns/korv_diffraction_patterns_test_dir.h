// Tests of the module write their fixtures under plain names ("free.dat"):
// each test runs in a directory of its own, named after it, made below the
// executable's scratch directory when the test starts, so that tests of one
// executable run side by side never share a file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace korv::test {

class Own_Directory_Listener : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo& info) override {
    if (base_.empty()) base_ = std::filesystem::current_path();
    const auto dir = base_ / (std::string(info.test_suite_name()) + "." + info.name());
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
  }
  void OnTestEnd(const ::testing::TestInfo&) override { std::filesystem::current_path(base_); }

 private:
  std::filesystem::path base_;
};

inline const bool own_directories = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new Own_Directory_Listener);
  return true;
}();

}  // namespace korv::test
