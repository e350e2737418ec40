// .flts fixtures of the program's tests: a close-packed model written as
// lines that a test edits before writing them out.
#pragma once

#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korv_test_files.h"

namespace layerfault::test {

// Two layer types (the second equal to the first) of one carbon atom in a
// hexagonal cell, stacked by (2/3, 1/3, 1) or (1/3, 2/3, 1): close packing
// with growth faults (alpha 0.7 / 0.3), neutrons, a powder simulation.
inline std::vector<std::string> close_packed_lines() {
  return {"TITLE",
          "  Close-packed carbon layers with growth faults",
          "INSTRUMENTAL",
          "  Radiation  neutron",
          "  Wavelength 1.5",
          "  Pseudo-Voigt 0.1 -0.036 0.009 0.0 100000.0 100000.0 trim",
          "   0 0 0 0 0 0",
          "STRUCTURAL",
          "  Cell 2.5 2.5 2.06 120",
          "   0 0 0 0",
          "  Symm 6/mmm",
          "  Nlayers 2",
          "  Lwidth infinite",
          "LAYER 1",
          "  Lsym none",
          "  Atom C 1 0.0 0.0 0.0 0.5 1.0",
          "   0 0 0 0 0",
          "LAYER 2 = 1",
          "STACKING",
          "  Recursive",
          "  Infinite",
          "TRANSITIONS",
          "  LT 0.7 2/3 1/3 1.0",
          "   0 0 0 0",
          "  LT 0.3 1/3 2/3 1.0",
          "   0 0 0 0",
          "  LT 0.3 2/3 1/3 1.0",
          "   0 0 0 0",
          "  LT 0.7 1/3 2/3 1.0",
          "   0 0 0 0",
          "CALCULATION",
          "  Simulation",
          "  Powder 10 80 0.02"};
}

// A scratch file name of the running test (tests of one executable run in
// parallel in one directory).
inline std::string test_file(const std::string& suffix) {
  return std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + suffix;
}

// Replaces the first line equal to old by the lines of with (none: removed).
inline void replace_line(std::vector<std::string>& lines, const std::string& old, const std::vector<std::string>& with) {
  for (size_t k = 0; k < lines.size(); ++k) {
    if (lines[k] == old) {
      lines.erase(lines.begin() + static_cast<long>(k));
      lines.insert(lines.begin() + static_cast<long>(k), with.begin(), with.end());
      return;
    }
  }
  ADD_FAILURE() << "fixture line not found: " << old;
}

// True for a section heading of a .flts file.
inline bool is_heading(const std::string& line) {
  static const char* const words[] = {"TITLE", "INSTRUMENTAL", "STRUCTURAL", "LAYER", "STACKING", "TRANSITIONS",
                                      "CALCULATION", "EXPERIMENTAL"};
  std::string up;
  for (char c : line) up += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const char* w : words)
    if (up.rfind(w, 0) == 0) return true;
  return false;
}

// The lines after the first line equal to heading replaced by with, up to
// the next section heading.
inline void replace_section(std::vector<std::string>& lines, const std::string& heading,
                            const std::vector<std::string>& with) {
  for (size_t k = 0; k < lines.size(); ++k) {
    if (lines[k] != heading) continue;
    size_t e = k + 1;
    while (e < lines.size() && !is_heading(lines[e])) ++e;
    lines.erase(lines.begin() + static_cast<long>(k + 1), lines.begin() + static_cast<long>(e));
    lines.insert(lines.begin() + static_cast<long>(k + 1), with.begin(), with.end());
    return;
  }
  ADD_FAILURE() << "fixture section not found: " << heading;
}

}  // namespace layerfault::test
