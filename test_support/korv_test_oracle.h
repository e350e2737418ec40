// Optional python3 oracles of the tests (gemmi, spglib, cctbx, scipy): a script's
// standard output as numbers, or nothing when the module is missing.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korv_test_shell.h"

namespace korv_test_oracle {

inline bool have_module(const std::string& module) {
  return std::system(("/usr/bin/python3 -c 'import " + module + "' >/dev/null 2>&1").c_str()) == 0;
}

// Runs the script with /usr/bin/python3 and returns the numbers it prints.
inline std::vector<double> run_numbers(const std::string& script, const std::string& tag) {
  std::string path = (std::filesystem::temp_directory_path() /
                      ("korv_oracle_" + tag + "_" + std::to_string(getpid()) + ".py"))
                         .string();
  {
    std::ofstream out(path);
    out << script;
  }
  std::vector<double> r;
  FILE* p = popen(("/usr/bin/python3 " + korv::test::shell_quoted(path) + " 2>/dev/null").c_str(), "r");
  if (!p) return r;
  double v;
  while (std::fscanf(p, "%lf", &v) == 1) r.push_back(v);
  pclose(p);
  std::remove(path.c_str());
  return r;
}

}  // namespace korv_test_oracle
