// The settings file and the start directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "densiview_settings.h"
#include "korv_io_replace.h"
#include "korv_test_files.h"

namespace densiview_settings_test {

using namespace densiview;

// Gives an empty folder under the system's temporary directory. What an earlier run left there is
// removed first, so a test starts without a settings, toolbar or directory file; a second call
// with the same name wipes what the first one held.
std::string Home(const std::string& name) {
  const std::filesystem::path h = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(h);
  std::filesystem::create_directories(h);
  return h.string();
}

// The parent folder is made first, because a fresh home has no .pvs yet. The stream is a temporary
// that closes at the end of its statement, so the whole text is on disk before a reader opens the
// file.
void Write(const std::string& file, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  std::ofstream(file, std::ios::trunc) << text;
}

TEST(DensiviewSettings, UserColoursAndShortFiles) {
  const std::string home = Home("set_user");
  std::string text = "!---- Background /Foreground ----!\n   16777215   0\n!---- Levels ----!\n  3\n";
  for (int k = 1; k <= 20; ++k) text += "  16711680    2    1\n";  // 255·65536: blue
  // The command holds a blank of its own, which has to survive, while the blanks around the "="
  // are dropped.
  text += "!---- Browser for Linux version ----!\n  Browser = firefox --new-window\n \n";
  Write(Settings_Path(home), text);
  Densiview_Settings s;
  ASSERT_TRUE(Read_Settings_File(Settings_Path(home), s));
  EXPECT_EQ(s.Background, 16777215);
  EXPECT_EQ(s.Colour_Set, 3);
  for (int k = 1; k <= 20; ++k) {
    EXPECT_EQ(s.User_Colour(k) & 255, 0);
    EXPECT_EQ((s.User_Colour(k) >> 16) & 255, 255);
    EXPECT_EQ(s.Line_Type(k), 2);
    EXPECT_EQ(s.Line_Width(k), 1);
  }
  EXPECT_EQ(s.Browser, "firefox --new-window");

  // Set 2 with five style lines: the other levels keep theirs.
  Write(Settings_Path(home), "!\n 0 0\n!\n 2\n 1 3\n 1 3\n 1 3\n 1 3\n 1 3\n");
  // A new object, so a level without a line shows the struct's defaults and not the values read
  // above.
  Densiview_Settings t;
  ASSERT_TRUE(Read_Settings_File(Settings_Path(home), t));
  EXPECT_EQ(t.Colour_Set, 2);
  EXPECT_EQ(t.Line_Width(5), 3);
  // The five lines " 1 3" end at level 5; level 6 is the first without one and stays at width 1,
  // type 0.
  EXPECT_EQ(t.Line_Width(6), 1);
  EXPECT_EQ(t.Line_Type(6), 0);
  EXPECT_FALSE(Read_Settings_File(Settings_Path(Home("set_none")), t));
}

// The colour-set line is taken whenever it holds one number; only sets 1
// to 3 are followed by level lines (the others leave the styles alone).
TEST(DensiviewSettings, TheColourSetLineIsTakenAsItStands) {
  const struct {
    const char* set_line;
    // With " 2 5" the line holds two numbers: the set stays at its default 1, which is still
    // followed by level lines, so the width becomes 3.
    int set, width;
  } cases[] = {{" 2", 2, 3}, {" 0", 0, 1}, {" 4", 4, 1}, {" -1", -1, 1}, {" 2 5", 1, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set_line);
    const std::string home = Home("set_line");
    Write(Settings_Path(home), std::string("!\n 0 0\n!\n") + c.set_line + "\n 1 3\n 1 3\n");
    Densiview_Settings s;
    ASSERT_TRUE(Read_Settings_File(Settings_Path(home), s));
    EXPECT_EQ(s.Colour_Set, c.set);
    EXPECT_EQ(s.Line_Width(1), c.width);
    EXPECT_EQ(s.Line_Width(3), 1);
  }
}

TEST(DensiviewSettings, WrittenFileReadsBack) {
  const std::string home = Home("set_write");
  Densiview_Settings s;
  // 16·65536 + 32·256 + 48 = 1056816, the number expected in the file's second line.
  s.Background = 0x102030;
  s.Foreground = 7;
  s.Colour_Set = 3;
  for (int k = 1; k <= 20; ++k) {
    // The colour differs from level to level, so a shifted or swapped line would show; level 1
    // gets 1000, 1, 2 and level 20 gets 20000, 0, 1.
    s.User_Colour(k) = 1000 * k;
    s.Line_Type(k) = k % 4;
    s.Line_Width(k) = 1 + k % 2;
  }
  s.Browser = "xdg-open";
  std::string why;
  // A full disk: false with the reason, the file from before kept.
  Write(Settings_Path(home), "older settings\n");
  korv::io::set_write_fault(40);
  EXPECT_FALSE(Write_Settings_File(Settings_Path(home), s, why));
  // The fault has to be off before the next write, which must succeed.
  korv::io::set_write_fault(-1);
  EXPECT_NE(why.find("cannot write " + Settings_Path(home) + ": No space left on device"), std::string::npos) << why;
  EXPECT_EQ(korv::test::read_file(Settings_Path(home)), "older settings\n");
  // Without the folder, the next write has to create it, and the file count at the end sees only
  // what that write left.
  std::filesystem::remove_all(std::filesystem::path(Settings_Path(home)).parent_path());
  ASSERT_TRUE(Write_Settings_File(Settings_Path(home), s, why)) << why;  // creates .pvs
  std::ifstream in(Settings_Path(home));
  std::string l1, l2, l3;
  std::getline(in, l1);
  std::getline(in, l2);
  std::getline(in, l3);
  EXPECT_EQ(l1, "!---- Background /Foreground ----!");
  // Two right-justified fields of 20 characters.
  EXPECT_EQ(l2, "             1056816                   7");
  EXPECT_EQ(l3, "!---- Levels ----!");
  Densiview_Settings r;
  ASSERT_TRUE(Read_Settings_File(Settings_Path(home), r));
  EXPECT_EQ(r.Background, s.Background);
  EXPECT_EQ(r.Foreground, s.Foreground);
  EXPECT_EQ(r.Colour_Set, 3);
  EXPECT_EQ(r.User_Colour, s.User_Colour);
  EXPECT_EQ(r.Line_Type, s.Line_Type);
  EXPECT_EQ(r.Line_Width, s.Line_Width);
  EXPECT_EQ(r.Browser, "xdg-open");
  // Line 26: "  Browser = " and the command in its 150 characters.
  {
    std::ifstream again(Settings_Path(home));
    std::string line;
    for (int k = 1; k <= 26 && std::getline(again, line); ++k) {
    }
    // "xdg-open" takes 8 of the 150 characters, which leaves 142 blanks; the reader dropped them
    // above.
    EXPECT_EQ(line, "  Browser = xdg-open" + std::string(142, ' '));
  }
  // No temporary file is left beside it.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(Settings_Path(home)).parent_path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST(DensiviewSettings, StartDirectoryPrefersTheToolbar) {
  const std::string home = Home("set_dir");
  std::string why;
  ASSERT_TRUE(Write_Last_Directory(home, "/data/other", why)) << why;
  EXPECT_EQ(Read_Last_Directory(home), "/data/other");
  // The blank first entry is passed over, and the second loses its trailing blanks.
  Write(Toolbar_Settings_Path(home), "Editor = vi\nLastDirectory = \nLastDirectory = /work/nacl  \n");
  EXPECT_EQ(Read_Last_Directory(home), "/work/nacl");
  Write(Toolbar_Settings_Path(home), "LastDirectory =\n");
  // The directory file still names /data/other here, so an empty result proves there is no fall
  // back to it.
  EXPECT_EQ(Read_Last_Directory(home), "");  // the toolbar's file has the say
  EXPECT_EQ(Read_Last_Directory(Home("set_nothing")), "");
}

}  // namespace densiview_settings_test
