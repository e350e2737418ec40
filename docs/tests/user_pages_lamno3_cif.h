// The atom lines a program writes from the bundled LaMnO3 CIF
// (examples/quillbox/LaMnO3.cif; P n m a, Z = 4): B = 8 pi^2 Uiso of the
// CIF, the occupancy the site multiplicity over the general one (8): 4c and
// 4b 0.5, 8d 1.  Each line as the run wrote it is quoted by its page.
#pragma once

#include <gtest/gtest.h>

#include <numbers>
#include <regex>
#include <string>

namespace user_pages_test {

inline void expect_lamno3_cif_sites(const std::string& screen, const std::string& page_text) {
  struct Site {
    const char* label;
    double u, occ;
  };
  for (const Site& s : {Site{"La1", 0.00216, 0.5}, Site{"Mn2", 0.0023, 0.5}, Site{"O3", 0.00334, 0.5},
                        Site{"O4", 0.00376, 1.0}}) {
    std::smatch m;
    const std::regex line(std::string("\n") + s.label + R"( +\w+ +[-0-9.]+ +[-0-9.]+ +[-0-9.]+ +([0-9.]+) +([0-9.]+) )");
    ASSERT_TRUE(std::regex_search(screen, m, line)) << s.label << screen;
    EXPECT_NEAR(std::stod(m[1]), 8 * std::numbers::pi * std::numbers::pi * s.u, 5e-4) << s.label;
    EXPECT_DOUBLE_EQ(std::stod(m[2]), s.occ) << s.label;
    const size_t at = screen.find(std::string("\n") + s.label + " ");
    std::string written = screen.substr(at + 1, screen.find('\n', at + 1) - at - 1);
    // the line's closing blanks (before a comment that is blank) are not on the page
    while (!written.empty() && written.back() == ' ') written.pop_back();
    EXPECT_NE(page_text.find(written), std::string::npos) << written;
  }
}

}  // namespace user_pages_test
