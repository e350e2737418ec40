// A test job for the control-file tests: a scratch directory per test, a
// reader of whole texts and of written lines, and the fixed-point checks of
// the writer (read, write, read, write: equal lines, equal models).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_test_files.h"
#include "korv_text.h"
#include "refine_control_file.h"
#include "refine_control_file_body.h"
#include "refine_control_file_lines.h"
#include "refine_file_codes.h"
#include "refine_messages.h"

namespace refine::test {

using Lines = std::vector<std::string>;

inline std::string fixture(const std::string& name) { return std::string(KORV_TEST_DATA_DIR) + "/" + name; }

struct Job_Snapshot {
  Job_Model_Type job;
  Pcr_Body_State_Type body;
  bool operator==(const Job_Snapshot& o) const {
    return job.Options == o.job.Options && job.Patterns == o.job.Patterns && job.Phases == o.job.Phases &&
           job.Atoms == o.job.Atoms && job.Magnetic_Domains == o.job.Magnetic_Domains &&
           job.Form_Models == o.job.Form_Models && body == o.body;
  }
};

// Replaces the first occurrence of from by to (the test fails when absent).
inline std::string edited(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

inline std::string joined(const Lines& l) {
  std::string s;
  for (const auto& x : l) s += x + "\n";
  return s;
}

class Pcr_Job_Test : public ::testing::Test {
 protected:
  std::filesystem::path home_, dir_;
  Lines pane;

  void SetUp() override {
    namespace fs = std::filesystem;
    home_ = fs::current_path();
    // scratch in the temporary directory, never in the working one
    dir_ = korv::test::scratch_directory("pcr");
    fs::current_path(dir_);
    korv::set_text(Control_File_Code, "job");
    Message_Sink = [this](std::string_view l) { pane.emplace_back(l); };
    Control_File_Hooks = Default_Pcr_Hooks();
    Control_File_Hooks.Size_Run_Arrays = [] {};
    Control_File_Hooks.Allocate_SA_Pattern = [] {};
    Pcr_State = Pcr_State_Type{};
    Sequential_Mode = 0;
    Multi_Pattern_Job = false;
    Job = Job_Model_Type{};
    Clear_Run_Error();
    for (const char* f : {"job.dat", "pat_a.dat"}) korv::test::write_file(f, "data\n");
  }
  void TearDown() override {
    Message_Sink = nullptr;
    Control_File_Hooks = Default_Pcr_Hooks();
    korv::io::close_unit(1);
    std::filesystem::current_path(home_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  bool read_text(std::string_view text) {
    korv::test::write_file("job.pcr", text);
    Job = Job_Model_Type{};
    Open_File_By_Code(1, 1, 1);
    Read_Control_File();
    korv::io::close_unit(1);
    return korv::FindFMT_Error_Code == 0;
  }
  static std::string text_of(const std::string& name) { return korv::test::read_file(fixture(name)); }
  static Job_Snapshot snapshot() { return {Job, Pcr_Body}; }
  static std::string message(int i) { return std::string(korv::trimmed(korv::FindFMT_Messages.txt(i))); }
  static std::string written() { return joined(Control_File_Lines()); }
  // Read, write, read, write, read, write: the second and third writings
  // agree byte for byte with the first and the models read are equal.
  void fixed_point(const std::string& text, const std::string& what) {
    ASSERT_TRUE(read_text(text)) << what << ": " << message(1) << " | " << message(2);
    const std::string w1 = written();
    ASSERT_TRUE(read_text(w1)) << what << ": " << message(1) << " | " << message(2);
    const Job_Snapshot m1 = snapshot();
    const std::string w2 = written();
    ASSERT_TRUE(read_text(w2)) << what << ": " << message(1) << " | " << message(2);
    const std::string w3 = written();
    EXPECT_EQ(w1, w2) << what;
    EXPECT_EQ(w2, w3) << what;
    EXPECT_TRUE(snapshot() == m1) << what;
  }
};

}  // namespace refine::test
