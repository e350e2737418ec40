// Readers of several patterns that meet the end of the pattern store: the
// patterns that fit are kept, and one warning names the store's size.
#include <gtest/gtest.h>

#include <string>

#include "curvidex_readers.h"
#include "curvidex_readers_test_session.h"

namespace curvidex_max_patterns_test {

using Session = curvidex_readers_test_session::Reader_Session;

// n old Philips blocks of two points, numbered 1..n.
std::string philips_blocks(int n) {
  std::string t;
  for (int b = 1; b <= n; ++b) t += "1\n" + std::to_string(b) + "\n1000\n100\n110\n4\n9\n";
  return t;
}

// n GSAS banks of one STD record (one counter, intensity 9).
std::string gsas_banks(int n) {
  std::string t = "title\n";
  for (int b = 1; b <= n; ++b) t += "BANK " + std::to_string(b) + " 1 1 CONST 500 5 0 0 STD\n 1     9\n";
  return t;
}

TEST(CurvidexMaxPatterns, EveryMultiPatternReaderWarnsInTheSameWords) {
  const struct Case {
    const char* reader;
    const char* file;
    int code;
    std::string text;
    int store;     // Max_Patterns
    int patterns;  // patterns kept
    const char* warning;
  } cases[] = {
      {"old Philips", "SCAN20", 13, philips_blocks(3), 2, 2, "!! Max_Patterns =   2 in Curvidex.set !!"},
      {"old Philips", "SCAN21", 13, philips_blocks(16), 15, 15, "!! Max_Patterns =  15 in Curvidex.set !!"},
      // Twelve values a line: X, three items, six analysers, two items.
      {"ESRF", "esrf.dat", 51, "10.0 1 2.5 3 1 2 3 4 5 6 7 8\n10.1 1 2.5 3 11 12 13 14 15 16 7 8\n", 4, 4,
       "!! Max_Patterns =   4 in Curvidex.set !!"},
      {"GSAS", "g.gsa", 11, gsas_banks(3), 2, 2, "!! Max_Patterns =   2 in Curvidex.set !!"},
      {"ISIS normalised", "isis.dat", 14, "t\nBANK 1\n1000 1 0.1\nBANK 2\n2000 1 0.1\nBANK 3\n3000 1 0.1\n", 2, 2,
       "!! Max_Patterns =   2 in Curvidex.set !!"},
  };
  for (const Case& c : cases) {
    Session t(c.store, 20);
    t.cb.two_theta_tof = [](bool& tof) {
      tof = false;
      return true;
    };
    t.p.state.dirs.log_enabled = true;
    ASSERT_TRUE(t.read(c.file, c.text, c.code)) << c.reader << " " << t.last_box();
    EXPECT_EQ(t.patterns(), c.patterns) << c.reader;
    ASSERT_EQ(t.boxes.size(), 1u) << c.reader << " " << t.last_box();
    EXPECT_EQ(t.boxes[0], std::string("Curvidex warning:|") + c.warning) << c.reader;
    const std::string logged = std::string(" => WARNING: ") + c.warning;
    ASSERT_GE(t.log.size(), 2u) << c.reader;
    size_t at = 0;
    while (at < t.log.size() && t.log[at] != logged) ++at;
    ASSERT_LT(at + 1, t.log.size()) << c.reader << ": no log line \"" << logged << "\"";
    EXPECT_EQ(t.log[at + 1], " ") << c.reader;
  }
}

}  // namespace curvidex_max_patterns_test
