// Test helper of the data readers: a job of a few patterns with small run
// arrays, the listing, summary and .rpa units in memory, the screen lines
// captured, and data files written into the test's working directory.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_data_input.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_job_model.h"
#include "refine_run_arrays.h"
#include "refine_shell_state.h"
#include "korv_test_files.h"

namespace refine::test {

struct Data_Job {
  std::vector<std::string> screen;
  explicit Data_Job(int npatt = 1, int max_point = 3000) {
    Close_Data_File();
    Ralf_Mode = false;
    Deallocate_Run_Arrays();
    Run_Dimensions = Run_Dimensions_Type{};
    Run_Dimensions.NPATT = npatt;
    Run_Dimensions.MaxPOINT = max_point;
    Run_Dimensions.MaxREFLX = 4;
    Run_Dimensions.MaxPARAM = 4;
    Run_Dimensions.MaxOVERL = 4;
    Job = Job_Model_Type{};
    EXPECT_TRUE(Create_Job_Model(Job, npatt, 1, 1));
    EXPECT_TRUE(Allocate_Run_Arrays(Job));
    Pattern_File_Source = nullptr;
    korv::set_text(Control_File_Code, "job");
    for (int u : {2, 7, 8}) korv::io::open_unit_memory(u);
    Message_Unit = 6;
    Message_Sink = [this](std::string_view l) { screen.emplace_back(l); };
  }
  ~Data_Job() {
    Close_Data_File();
    for (int u : {2, 7, 8}) korv::io::close_unit(u);
    Message_Sink = nullptr;
  }
  Data_Job(const Data_Job&) = delete;
  Data_Job& operator=(const Data_Job&) = delete;

  static std::string listing() { return korv::io::memory_contents(7); }
  static std::string rpa() { return korv::io::memory_contents(2); }
  static std::string summary() { return korv::io::memory_contents(8); }

  // Pattern p reads the file name + ext (written with text) with layout ins.
  // Names carry the test's name in front, so that tests run in parallel in
  // one directory do not share files.
  static std::string local(const std::string& name) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "_" + info->name() + "_" + name;
  }
  static Refine_Pattern_Type& file(int p, const std::string& name, const std::string& ext, const std::string& text,
                                   int ins) {
    korv::test::write_file(local(name) + ext, text);
    return use(p, name, ext, ins);
  }
  static Refine_Pattern_Type& use(int p, const std::string& name, const std::string& ext, int ins) {
    Refine_Pattern_Type& pat = Job.Patterns(p);
    korv::set_text(pat.Data_File_Name, local(name));
    korv::set_text(pat.Data_File_Ext, ext);
    pat.Ins = ins;
    return pat;
  }
};

inline float& TXV(int i, int p = 1) { return Run_Arrays.TXV(i, p); }
inline float& Y(int i, int p = 1) { return Run_Arrays.Y(i, p); }
inline float& VAR(int i, int p = 1) { return Run_Arrays.VAR(i, p); }
inline int& IWW(int i, int p = 1) { return Run_Arrays.IWW(i, p); }

// The stop-box text of a read that ends the run; empty when it does not.
inline std::string stop_text(int p) {
  try {
    Read_Intensity_Data(p);
  } catch (const Run_Abort& a) {
    const std::size_t k = a.message.find_first_not_of(' ');
    return k == std::string::npos ? std::string() : a.message.substr(k);
  }
  return {};
}

inline bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace refine::test
