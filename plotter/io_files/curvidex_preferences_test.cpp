// The preferences file written and read back field by field, the layout of
// its lines, the old files without lines 14 and 15, and the failures that
// stop the reading.
#include "curvidex_preferences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "curvidex_test_dir.h"
#include "korv_text.h"

namespace curvidex_preferences_test {

using namespace curvidex;
namespace fs = std::filesystem;

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream f(path);
  std::vector<std::string> v;
  std::string l;
  while (std::getline(f, l)) v.push_back(l);
  return v;
}
void write_lines(const std::string& path, const std::vector<std::string>& v) {
  std::ofstream f(path);
  for (const auto& l : v) f << l << "\n";
}
std::string t(const std::string& s) { return std::string(korv::trimmed(s)); }

struct Preferences : ::testing::Test {
  curvidex_test_dir::Own_Dir own;
  void TearDown() override { own.leave(); }
  void SetUp() override {
    own.enter();
    setenv("HOME", fs::current_path().string().c_str(), 1);
    fs::remove_all(fs::current_path() / ".pvs");
    Plot_Preferences = Plot_Preferences_Type{};
  }
  static Plot_Preferences_Type sample() {
    Plot_Preferences_Type p;
    p.Main_Width = 1280;
    p.Main_Height = -9999;
    p.Title_Screen_Background = 255 + 256 * 128;
    p.Save_Recent_Files = false;
    p.Use_Internal_Editor = true;
    korv::set_text(p.Pravelin_Path, "/opt/pravelin");
    korv::set_text(p.Text_Editor, "gedit");
    korv::set_text(p.Compression_Program, "gzip -dc");
    korv::set_text(p.Pravelin_Exe, "myrefine");
    korv::set_text(p.Console_Prefix, "xterm -e");
    p.Curve_Styles[11].Line_Colour = 65280;
    p.Curve_Styles[11].Marker_Match = false;
    korv::set_text(p.Title_Multi, "Several profiles");
    p.Legend_Size = 14;
    p.Scale_Y_Format = 3;
    p.Ydif_Marker_Size = 9;
    p.Hide_Negative = true;
    p.Excluded_Colour = 123456;
    p.Contour_Fill_Colour[19] = 999999999;
    p.Contour_Granularity = 12;  // the custom fill's colours
    p.Contour_Levels = 40;
    korv::set_text(p.Surface_Title, "Surface");
    p.QuickView_Draw_Colour = 42;
    return p;
  }
  static void expect_sample(const Plot_Preferences_Type& p) {
    const Plot_Preferences_Type s = sample();
    EXPECT_EQ(p.Main_Width, s.Main_Width);
    EXPECT_EQ(p.Main_Height, s.Main_Height);
    EXPECT_EQ(p.Title_Screen_Background, s.Title_Screen_Background);
    EXPECT_EQ(p.Save_Recent_Files, false);
    EXPECT_EQ(p.Use_Internal_Editor, true);
    EXPECT_EQ(t(p.Pravelin_Path), "/opt/pravelin");
    EXPECT_EQ(t(p.Text_Editor), "gedit");
    EXPECT_EQ(t(p.Compression_Program), "gzip -dc");
    EXPECT_EQ(t(p.Pravelin_Exe), "myrefine");
    EXPECT_EQ(t(p.Console_Prefix), "xterm -e");
    EXPECT_EQ(p.Curve_Styles[11].Line_Colour, 65280);
    EXPECT_FALSE(p.Curve_Styles[11].Marker_Match);
    EXPECT_EQ(t(p.Title_Multi), "Several profiles");
    EXPECT_EQ(p.Legend_Size, 14);
    EXPECT_EQ(p.Scale_Y_Format, 3);
    EXPECT_EQ(p.Ydif_Marker_Size, 9);
    EXPECT_TRUE(p.Hide_Negative);
    EXPECT_EQ(p.Excluded_Colour, 123456);
    EXPECT_EQ(p.Contour_Fill_Colour[19], 999999999);
    EXPECT_EQ(p.Contour_Granularity, 12);
    EXPECT_EQ(p.Contour_Levels, 40);
    EXPECT_EQ(t(p.Surface_Title), "Surface");
    EXPECT_EQ(p.QuickView_Draw_Colour, 42);
  }
};

TEST_F(Preferences, WrittenAndReadBack) {
  Plot_Preferences = sample();
  int status = 1;
  std::string msg(200, ' ');
  Write_Preferences_File(status, msg, "global");
  ASSERT_EQ(status, 0);
  const std::string file = Preferences_File_Path("local");
  EXPECT_EQ(file, (fs::current_path() / ".pvs" / "cvdx050.set").string());
  const auto l = lines_of(file);
  ASSERT_EQ(l.size(), 59u);
  EXPECT_EQ(l[0], "<<<<< Preferences setting file (do not edit and modify) >>>>>");
  EXPECT_EQ(l[1], "Curvidex-2006 Version: 0.50 June 2013");  // name, version and date of the program
  EXPECT_EQ(l[3], " 1280-9999     33023         0  F");
  EXPECT_EQ(l[5], "  F  T");
  EXPECT_EQ(l[6], "/opt/pravelin");
  EXPECT_EQ(l[7].size(), 200u);
  EXPECT_EQ(l[13], "myrefine");
  EXPECT_EQ(l[15], "<-- Profile Data Preferences -->");
  EXPECT_EQ(l[28], "<-- Graph 2D Preferences -->");
  EXPECT_EQ(l[35].size(), 40u);  // the legend has no colour
  // the contour type, the custom fill's number of colours, its levels
  EXPECT_EQ(l[46], "         1        12        40");
  EXPECT_EQ(l[47].size(), 200u);
  EXPECT_EQ(l[58], "        42");
  Plot_Preferences = Plot_Preferences_Type{};
  Read_Preferences_File(file, status, msg);
  ASSERT_EQ(status, 0) << t(msg);
  expect_sample(Plot_Preferences);
}

// The window size in five columns: a value that does not fit is written as
// asterisks, and reading that file stops at the main-window line.
TEST_F(Preferences, WindowSizeBeyondFiveColumns) {
  struct Case {
    int width, height;
    const char* line;
    bool reads;
  };
  const Case cases[] = {{99999, -9999, "99999-9999", true},
                        {100000, 600, "*****  600", false},
                        {800, -10000, "  800*****", false}};
  for (const Case& c : cases) {
    Plot_Preferences = sample();
    Plot_Preferences.Main_Width = c.width;
    Plot_Preferences.Main_Height = c.height;
    int status = 1;
    std::string msg(200, ' ');
    Write_Preferences_File(status, msg, "local");
    const auto l = lines_of(Preferences_File_Path("local"));
    ASSERT_GT(l.size(), 3u);
    EXPECT_EQ(l[3].substr(0, 10), c.line) << c.width;
    Read_Preferences_File(Preferences_File_Path("local"), status, msg);
    if (c.reads) {
      EXPECT_EQ(status, 0) << t(msg);
      EXPECT_EQ(Plot_Preferences.Main_Width, c.width);
      EXPECT_EQ(Plot_Preferences.Main_Height, c.height);
    } else {
      EXPECT_EQ(t(msg), "Error reading main window preferences values") << c.width;
    }
  }
}

// Old files: without lines 14 and 15, or with line 15 alone; a blank 15.
TEST_F(Preferences, OlderFilesAndBlankPrefix) {
  Plot_Preferences = sample();
  int status = 1;
  std::string msg(200, ' ');
  Write_Preferences_File(status, msg, "local");
  const std::string file = Preferences_File_Path("local");
  auto l = lines_of(file);
  struct Case {
    std::vector<std::string> lines;
    const char* program;
    const char* prefix;
  };
  auto without = [&](std::initializer_list<size_t> drop) {
    std::vector<std::string> v;
    for (size_t k = 0; k < l.size(); ++k)
      if (std::find(drop.begin(), drop.end(), k) == drop.end()) v.push_back(l[k]);
    return v;
  };
  std::vector<std::string> blank15 = l;
  blank15[14] = "";
  // one line before the profile-data title: the program when it names pv2k
  std::vector<std::string> program_alone = without({14});
  program_alone[13] = "my_pv2k_build";
  const Case cases[] = {{without({13, 14}), "wpv2k", "keep"},
                        {without({13}), "wpv2k", "xterm -e"},
                        {program_alone, "my_pv2k_build", "keep"},
                        {blank15, "myrefine", "keep"}};
  for (const Case& c : cases) {
    write_lines("old.set", c.lines);
    Plot_Preferences = Plot_Preferences_Type{};
    korv::set_text(Plot_Preferences.Pravelin_Exe, "wpv2k");
    korv::set_text(Plot_Preferences.Console_Prefix, "keep");
    Read_Preferences_File("old.set", status, msg);
    ASSERT_EQ(status, 0) << t(msg);
    EXPECT_EQ(t(Plot_Preferences.Pravelin_Exe), c.program);
    EXPECT_EQ(t(Plot_Preferences.Console_Prefix), c.prefix);
    EXPECT_EQ(Plot_Preferences.Curve_Styles[11].Line_Colour, 65280);
  }
}

TEST_F(Preferences, FailuresStopWithTheirLine) {
  Plot_Preferences = sample();
  int status = 1;
  std::string msg(200, ' ');
  Write_Preferences_File(status, msg, "local");
  const auto l = lines_of(Preferences_File_Path("local"));
  write_lines("short.set", std::vector<std::string>(l.begin(), l.begin() + 30));
  Plot_Preferences = Plot_Preferences_Type{};
  Read_Preferences_File("short.set", status, msg);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(t(msg), "Error reading graphic 2D preferences values");
  EXPECT_EQ(Plot_Preferences.Curve_Styles[11].Line_Colour, 65280);  // read before the stop
  EXPECT_EQ(t(Plot_Preferences.Text_Editor), t(sample().Text_Editor));  // the programs too
  auto bad = l;
  bad[3] = "*****  600  16777215         0  T";
  write_lines("bad.set", bad);
  Read_Preferences_File("bad.set", status, msg);
  EXPECT_EQ(t(msg), "Error reading main window preferences values");
  Read_Preferences_File("absent.set", status, msg);
  EXPECT_EQ(t(msg), "Unable to read setting file");
}

// A file from elsewhere names other programs: they are taken only after a Yes.
TEST_F(Preferences, ProgramsOnlyAfterConfirmation) {
  Plot_Preferences = sample();
  korv::set_text(Plot_Preferences.Text_Editor, "rm -rf");
  int status = 1;
  std::string msg(200, ' ');
  Write_Preferences_File(status, msg, "local");
  Plot_Preferences = sample();
  std::string asked;
  Read_Preferences_File(Preferences_File_Path("local"), status, msg, [&](const std::string& s) {
    asked = s;
    return false;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(t(Plot_Preferences.Text_Editor), "gedit");
  EXPECT_EQ(asked, "Text editor: rm -rf\r");
  Read_Preferences_File(Preferences_File_Path("local"), status, msg, [](const std::string&) { return true; });
  EXPECT_EQ(t(Plot_Preferences.Text_Editor), "rm -rf");
}

TEST_F(Preferences, DefaultsKeepTheWindowAndTheEnvironment) {
  Plot_Preferences = sample();
  Set_Default_Preferences();
  const Plot_Preferences_Type& p = Plot_Preferences;
  EXPECT_EQ(p.Main_Width, 1280);
  EXPECT_EQ(t(p.Text_Editor), "gedit");
  EXPECT_EQ(t(p.Console_Prefix), "xterm -e");
  // The plot record's defaults: negative values hidden, the quick view's
  // working colour (192, 192, 192).
  EXPECT_TRUE(p.Hide_Negative);
  EXPECT_EQ(p.QuickView_Draw_Colour, 192 + 256 * 192 + 65536 * 192);
  // Red, blue, yellow, green, magenta, cyan, and the six again.
  auto rgb = [](int r, int g, int b) { return r + 256 * g + 65536 * b; };
  const int six[6] = {rgb(255, 0, 0), rgb(0, 0, 255), rgb(255, 255, 0), rgb(0, 255, 0), rgb(255, 0, 255), rgb(0, 255, 255)};
  for (int k = 0; k < 12; ++k) {
    const Curve_Style_Type& c = p.Curve_Styles[static_cast<size_t>(k)];
    EXPECT_EQ(c.Line_Colour, six[k % 6]) << k;
    EXPECT_EQ(c.Marker_Colour, six[k % 6]) << k;
    EXPECT_EQ(c.Line_Style, 0);
    EXPECT_EQ(c.Line_Width, 1);
    EXPECT_EQ(c.Marker_Type, 2);
    EXPECT_EQ(c.Marker_Size, 5);
    EXPECT_TRUE(c.Marker_Match);
  }
  // Contour type 1, the custom fill in 20 colours, 30 levels: line 47.
  EXPECT_EQ(p.Contour_Type, 1);
  EXPECT_EQ(p.Contour_Granularity, 20);
  EXPECT_EQ(p.Contour_Levels, 30);
  int status = 1;
  std::string msg(200, ' ');
  Write_Preferences_File(status, msg, "global");
  ASSERT_EQ(status, 0);
  const auto l = lines_of(Preferences_File_Path("global"));
  ASSERT_EQ(l.size(), 59u);
  EXPECT_EQ(l[46], "         1        20        30");
  EXPECT_EQ(p.Frame_Background, 150 + 256 * 200 + 65536 * 150);
  EXPECT_EQ(p.Ydif_Colour, 65536 * 255);
  EXPECT_EQ(p.Reflections_Colour, 256 * 128);
}

// A file saved by an earlier run (every text and profile-curve setting a
// different number): each number lands in the setting of its line and
// column, and saving it again writes the same lines but the date.
TEST_F(Preferences, SavedFileReadIntoItsSettingsAndWrittenAlike) {
  const std::string saved = std::string(CURVIDEX_IO_TESTDATA) + "/cvdx050_saved.set";
  int status = 1;
  std::string msg(200, ' ');
  Read_Preferences_File(saved, status, msg);
  ASSERT_EQ(status, 0) << t(msg);
  const Plot_Preferences_Type& p = Plot_Preferences;
  struct Text_Case {
    Plot_Text which;
    Text_Style_Type v;
  };
  auto rgb = [](int r, int g, int b) { return r + 256 * g + 65536 * b; };
  for (const Text_Case& c : {Text_Case{Plot_Text::Title, {rgb(128, 0, 64), 3, 2, 6, 21}},
                             Text_Case{Plot_Text::Label_X, {rgb(0, 64, 128), 4, 3, 2, 16}},
                             Text_Case{Plot_Text::Label_Y, {rgb(0, 64, 129), 8, 4, 3, 17}},
                             Text_Case{Plot_Text::Legend, {0, 2, 1, 5, 11}},  // no colour in the file
                             Text_Case{Plot_Text::Scale_X, {rgb(1, 2, 3), 0, 2, 7, 13}},
                             Text_Case{Plot_Text::Scale_Y, {rgb(4, 5, 6), 1, 3, 8, 14}}}) {
    const Text_Style_Type s = Text_Style(p, c.which);
    SCOPED_TRACE(static_cast<int>(c.which));
    EXPECT_EQ(s.Colour, c.v.Colour);
    EXPECT_EQ(s.Position, c.v.Position);
    EXPECT_EQ(s.Font, c.v.Font);
    EXPECT_EQ(s.Style, c.v.Style);
    EXPECT_EQ(s.Size, c.v.Size);
  }
  EXPECT_EQ(p.Title_Size, 21);
  EXPECT_EQ(p.Label_Y_Position, 8);
  EXPECT_EQ(p.Scale_Y_Format, 1);
  struct Curve_Case {
    Profile_Curve which;
    Curve_Look_Type v;
  };
  for (const Curve_Case& c : {Curve_Case{Profile_Curve::Ycalc, {rgb(10, 20, 30), 1, 2, 3, 6}},
                              Curve_Case{Profile_Curve::Ydif, {rgb(0, 0, 255), 2, 3, 4, 7}}}) {
    const Curve_Look_Type k = Curve_Look(p, c.which);
    SCOPED_TRACE(static_cast<int>(c.which));
    EXPECT_EQ(std::vector<int>({k.Colour, k.Line_Style, k.Line_Width, k.Marker_Type, k.Marker_Size}),
              std::vector<int>({c.v.Colour, c.v.Line_Style, c.v.Line_Width, c.v.Marker_Type, c.v.Marker_Size}));
  }
  EXPECT_EQ(p.Ydif_Marker_Size, 7);
  EXPECT_EQ(p.Reflections_Line_Width, 2);
  EXPECT_TRUE(p.Live_Reflections);
  EXPECT_FALSE(p.Curve_Styles[4].Marker_Match);
  EXPECT_EQ(p.Curve_Styles[11].Line_Width, 2);
  EXPECT_EQ(p.Contour_Fill_Colour[19], rgb(190, 0, 65));
  EXPECT_EQ(p.Surface_Lattice, rgb(198, 255, 198));
  EXPECT_EQ(p.Surface_Type, 2);
  EXPECT_EQ(p.Contour_Type, 3);
  EXPECT_EQ(p.Contour_Granularity, 8);
  EXPECT_EQ(p.Contour_Levels, 45);
  EXPECT_EQ(t(p.Title_Single), "LaMnO3 at 50 K");
  EXPECT_EQ(p.Main_Width, 900);
  Write_Preferences_File(status, msg, "global");
  ASSERT_EQ(status, 0);
  std::vector<std::string> again = lines_of(Preferences_File_Path("global")), before = lines_of(saved);
  ASSERT_EQ(again.size(), before.size());
  again[1] = before[1];  // the date of the save
  EXPECT_EQ(again, before);
}

}  // namespace curvidex_preferences_test
