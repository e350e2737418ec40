// The decomposition symmodes and gsymmodes print for the bundled LaMnO3 job
// (Mn on 4b of P n m a, k = 0: 4 atoms x 3 components = 12): 4b is a centre
// of symmetry, so only the four irreps of mmm whose character under -1 has
// the vector's sign occur, 12 / 4 = 3 times each (+1 for moments, axial;
// -1 for displacements, polar).  Which of the eight those are is read from
// the character table of the .bsr listing (the column of -x,-y,-z).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

namespace user_pages_test {

// The line " -> GAMMA(<kind>):   3 Irep_k( i) + ..." of the irreps whose
// character under the inversion has the sign given; count receives how many.
inline std::string expected_decomposition(const std::string& bsr, const std::string& kind, int sign, int& count) {
  count = 0;
  std::smatch m;
  if (!std::regex_search(bsr, m, std::regex(R"(SYMM_K\( ?(\d)\): -x,-y,-z )"))) {
    ADD_FAILURE() << "no inversion among the operators:\n" << bsr;
    return {};
  }
  const size_t inversion = static_cast<size_t>(std::stoi(m[1]));
  std::string expected = " -> GAMMA(" + kind + "):  ";
  for (int irrep = 1; irrep <= 8; ++irrep) {
    char head[32];
    std::snprintf(head, sizeof head, "Irep_k(%2d)    G( 1)", irrep);
    const size_t at = bsr.find(head);
    if (at == std::string::npos) {
      ADD_FAILURE() << "no character line " << head;
      return {};
    }
    // The characters line: eight pairs (real, imaginary), written without
    // a blank before a minus sign.
    const size_t line = bsr.find('\n', at) + 1;
    const std::string chars = bsr.substr(line, bsr.find('\n', line) - line);
    std::vector<double> parts;
    const std::regex number(R"(-?\d+\.\d)");
    for (auto it = std::sregex_iterator(chars.begin(), chars.end(), number); it != std::sregex_iterator(); ++it)
      parts.push_back(std::stod(it->str()));
    if (parts.size() != 16u) {
      ADD_FAILURE() << "not eight characters: " << chars;
      return {};
    }
    if (parts[2 * (inversion - 1)] * sign > 0.5) {
      char term[32];
      std::snprintf(term, sizeof term, "%s3 Irep_k(%2d)", count == 0 ? " " : " + ", irrep);
      expected += term;
      ++count;
    }
  }
  return expected;
}

}  // namespace user_pages_test
