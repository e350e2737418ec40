// Helpers of the fourier tests: a job read from control-file text, the
// messages the listing received, and small files.
#pragma once

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "fourier_input.h"
#include "fourier_job.h"
#include "korv_io_units.h"

namespace fourier_test {

// A file name of the running test (tests of one program run side by side in
// one directory): the test's name, then stem.
inline std::string Test_File(const std::string& stem) {
  const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::string(t ? t->name() : "none") + "_" + stem;
}

inline void Write_File(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

// Reads text as a control file into job, the listing on a memory unit;
// returns what the listing received.
inline std::string Read_Job(const std::string& text, fourier::Fourier_Job& job) {
  fourier::Init_Fourier_Job(job);
  korv::io::open_unit_text(fourier::Unit_Control, text);
  korv::io::open_unit_memory(fourier::Unit_Listing);
  fourier::Read_Fourier_Input(job);
  return korv::io::memory_contents(fourier::Unit_Listing);
}

// Listing text received since the last call (the memory unit is reopened).
inline std::string Take_Listing() {
  std::string s = korv::io::memory_contents(fourier::Unit_Listing);
  korv::io::open_unit_memory(fourier::Unit_Listing);
  return s;
}

}  // namespace fourier_test
