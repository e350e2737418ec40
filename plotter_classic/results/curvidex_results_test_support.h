// Helpers of the result readers' tests: files written whole, the boxes a
// session showed, a store with its start values, a scratch folder per test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "curvidex_params.h"
#include "curvidex_runs.h"
#include "curvidex_store.h"
#include "korv_test_files.h"

namespace curvidex_results_test {

inline void put(const std::filesystem::path& name, const std::string& text) {
  korv::test::write_file(name.string(), text);
}

// True when one of the boxes ("title|text") holds text.
inline bool saw(const std::vector<std::string>& boxes, const std::string& text) {
  for (const auto& b : boxes)
    if (b.find(text) != std::string::npos) return true;
  return false;
}

// Allocates the store for the dimensions and gives it its start values.
inline void new_store(curvidex_classic::curvidex_params& p, const curvidex_classic::Store_Dimensions& d,
                      const curvidex_classic::Env_Lookup& env) {
  p.dims = d;
  EXPECT_EQ(curvidex_classic::allocate_arrays(p), "");
  EXPECT_EQ(curvidex_classic::allocate_tmp_arrays(p), "");
  curvidex_classic::init_param(p, env);
}

inline std::string no_env(const char*) { return std::string(); }

// A block of a .SEQ file as the refinement program writes it: refinement
// name, file number nf, temperature t, chi2, one phase, the refined
// parameters ("name value esd").
inline std::string seq_block(const std::string& name, int nf, float t, float chi2,
                             const std::vector<std::string>& params) {
  std::string s = "NEW_REFINEMENT       " + name + "\nNUMPAR  " + std::to_string(params.size()) +
                  "\nN_PATT  1\nNPHASE  1\nPARVAL  " + std::to_string(nf) + "  " + std::to_string(t) +
                  "\nGLOBAL_CHI_2  " + std::to_string(chi2) + "\n";
  s += "   1         R_Bragg(%):   4.12   3.02\n   1   Unit_Cell_Volume:   168.2105   0.0031\n"
       "   1    Weight_Fraction:   100.000    0.000\n";
  for (size_t j = 0; j < params.size(); ++j) s += "   " + std::to_string(j + 1) + " " + params[j] + "\n";
  return s;
}

// The next answer of a queue of dialog answers; "" (cancel) when empty.
inline std::string next_answer(std::vector<std::string>& answers) {
  if (answers.empty()) return std::string();
  std::string a = answers.front();
  answers.erase(answers.begin());
  return a;
}

// The boxes, dialog answers and starts of a session: wire() makes the Run_Io
// record them (every start succeeds).
struct Recorder {
  std::vector<std::string> boxes, answers;
  std::vector<std::vector<std::string>> starts;
  std::vector<std::string> start_folders;
  std::vector<bool> waits;
  void wire(curvidex_classic::Run_Io& io) {
    io.report.box = [this](const std::string& t, const std::string& x) { boxes.push_back(t + "|" + x); };
    io.choose_file = [this](const std::string&, const std::string&, const std::string&, const std::string&) {
      return next_answer(answers);
    };
    io.start = [this](const std::vector<std::string>& a, const std::string& folder, bool w) {
      starts.push_back(a);
      start_folders.push_back(folder);
      waits.push_back(w);
      korv::os::ProcessResult r;
      r.started = true;
      return r;
    };
  }
  bool saw(const std::string& text) const { return curvidex_results_test::saw(boxes, text); }
};

// Runs each test in a scratch folder of its own.
class In_Scratch : public ::testing::Test {
 protected:
  std::filesystem::path home_, dir_;
  void SetUp() override {
    home_ = std::filesystem::current_path();
    dir_ = korv::test::scratch_directory(std::string("results_") +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::current_path(dir_);
  }
  void TearDown() override { std::filesystem::current_path(home_); }
};

}  // namespace curvidex_results_test
