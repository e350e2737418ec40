// The built program's windows on the recording backend: the text marked in
// any of its text windows goes to the clipboard, and the main window has
// the program's icon.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "curvidex_classic_test_session.h"
#include "korv_test_files.h"

namespace curvidex_classic_windows_session_test {

namespace fs = std::filesystem;

struct CurvidexWindows : curvidex_classic_test::Session {
  CurvidexWindows() : Session("curvidex_windows") {}
};

// The log window (opened by the shell) and the report of the multi-scan
// normalisation (opened for the readers): each mark is copied, then
// removed, in the order marked; a line of the main window's plot copies
// nothing.
TEST_F(CurvidexWindows, MarkedTextOfTheLogAndReaderWindowsGoesToTheClipboard) {
  korv::test::write_file((pvs() / "curvidex.set").string(), "[OPTIONS]\nwrite_log_file=y\n");
  korv::test::write_file((job() / "two.uxd").string(), "_START=10\n_STEPSIZE=0.5\n_STEPTIME=1\n_COUNTS\n100 400\n;\n"
                                                       "_START=10\n_STEPSIZE=0.5\n_STEPTIME=3\n_COUNTS\n900 300\n");
  ASSERT_EQ(curvidex("menu 609\nanswer ok\n"
                     "mark @1 \"> Constant time normalization of data\"\n"
                     "mark @2 \"  total number of points     :        4\"\n"
                     "menu 16385\nanswer yes\n",
                     "two.uxd 56"),
            0)
      << out();
  const std::string l = log();
  ASSERT_NE(l.find("open child 1 \"Log file:\" at"), std::string::npos) << l;
  const size_t report = l.find("open child 2 \" Constant time normalization of UXD data:");
  ASSERT_NE(report, std::string::npos) << l;
  EXPECT_NE(l.find("window 2 icon \"curvidex_icon.png\"", report), std::string::npos) << l.substr(report, 600);
  ASSERT_NE(l.find("line @2 \"  total number of points     :        4\""), std::string::npos) << l;
  const size_t first = l.find("clipboard \"> Constant time normalization of data\"");
  ASSERT_NE(first, std::string::npos) << l;
  const size_t unmark1 = l.find("unmark @1", first);
  ASSERT_NE(unmark1, std::string::npos) << l;
  const size_t second = l.find("clipboard \"  total number of points     :        4\"", unmark1);
  ASSERT_NE(second, std::string::npos) << l;
  EXPECT_NE(l.find("unmark @2", second), std::string::npos) << l;
  EXPECT_EQ(l.find("clipboard", first + 1), second) << l;
}

// The icon: set on the main window from the image beside the program's
// resource file, a 32 x 32 PNG (its signature and IHDR chunk).
TEST_F(CurvidexWindows, MainWindowHasTheProgramsIcon) {
  ASSERT_EQ(curvidex("menu 16385\nanswer yes\n"), 0) << out();
  const std::string l = log();
  const size_t open = l.find("open main 0");
  ASSERT_NE(open, std::string::npos) << l;
  EXPECT_NE(l.find("window 0 icon \"curvidex_icon.png\"", open), std::string::npos) << l;
  const fs::path icon = fs::path(CURVIDEX_CLASSIC_PROGRAM).parent_path() / "glyphs" / "curvidex_icon.png";
  const std::string png = read(icon);
  ASSERT_GE(png.size(), 24u) << icon;
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  auto be32 = [&png](size_t at) {
    unsigned v = 0;
    for (size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<unsigned char>(png[at + k]);
    return v;
  };
  EXPECT_EQ(be32(16), 32u);
  EXPECT_EQ(be32(20), 32u);
}

}  // namespace curvidex_classic_windows_session_test
