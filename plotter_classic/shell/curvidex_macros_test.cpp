#include "curvidex_macros.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "curvidex_store.h"

namespace curvidex_macros_test {

using namespace curvidex_classic;

struct Recorder {
  std::vector<std::string> boxes;
  std::vector<std::string> logs;
  Report_Sinks sinks() {
    return {[this](const std::string& t, const std::string& x) { boxes.push_back(t + "|" + x); },
            [this](const std::string& l) { logs.push_back(l); }};
  }
};

TEST(CurvidexMacros, ColumnsOfADataLine) {
  struct Case {
    const char* line;
    int columns;
    bool ok;
  };
  const Case cases[] = {
      {"1.0 2.0 3.0", 3, true},
      {"     1.0   2.0 3.0   ", 3, true},
      {"1.0,2.0,3.0", 1, true},
      {"1.0, 2.0 ,3.0", 3, true},
      {"1,5 2,3", 2, true},
      {"1.0\t2.0 3.0", 2, true},
      {"10.0 -NaN,3 4", 3, true},
      {"\"run 12, 300 K\" 1.5 2.5", 3, true},
      {"\"a title\"", 1, true},
      {"\"unclosed 1 2", 3, true},
      {"", 1, false},
      {"    ", 1, false},
      {"10.0 -NaN 3", 3, false},
      {"10.0 NaN -nan", 3, true},
      {"1.0 \"-NaN\" 3", 2, false},  // a quoted -NaN is the text -NaN
      {"1.0 '-NaN' 3", 3, false},
      {"1.0 / -NaN", 3, true},       // a slash ends the reading
      {"1.0/-NaN 2", 2, true},
      {"1.0 2.0 -NaN /", 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    curvidex_params p;
    Recorder r;
    EXPECT_EQ(nombre_de_colonnes(p, c.line, r.sinks()), c.columns);
    EXPECT_EQ(p.state.command.read_ok, c.ok);
  }
}

TEST(CurvidexMacros, NaNWarningNamesTheColumn) {
  curvidex_params p;
  Recorder r;
  nombre_de_colonnes(p, "10.0 -NaN 3", r.sinks());
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0], "Curvidex WARNING:| ==> Error reading: string  2 is -NaN !!");
  // During an XRDML read the items are not looked at.
  p.state.kind.xrdml_data = true;
  EXPECT_EQ(nombre_de_colonnes(p, "10.0 -NaN 3", r.sinks()), 3);
  EXPECT_TRUE(p.state.command.read_ok);
  EXPECT_EQ(r.boxes.size(), 1u);
}

TEST(CurvidexMacros, NumbersWrittenForDialogs) {
  struct Case {
    float value;
    int largest;
    int decimals;
    const char* descriptor;
    const char* text;
  };
  const Case cases[] = {
      {12.5f, 8, 1, "(F4.1)", "12.5"},   {3.0f, 8, 0, "(I1)", "3"},      {-12.25f, 8, 2, "(F6.2)", "-12.25"},
      {100.0f, 8, 0, "(I3)", "100"},     {0.05f, 8, 2, "(F4.2)", "0.05"}, {0.1f, 8, 1, "(F3.1)", "0.1"},
      {0.001f, 8, 3, "(F5.3)", "0.001"}, {-12.0f, 8, 0, "(I3)", "-12"},   {1.0f / 3.0f, 8, 8, "(F10.8)", "0.33333334"},
      {0.004f, 2, 0, "", ""},            {0.05f, 1, 1, "", ""},           {2.9999999f, 8, 0, "(I1)", "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const int d = determ_format(c.value, c.largest);
    EXPECT_EQ(d, c.decimals);
    if (c.largest == 8) {
      EXPECT_EQ(format_ecriture(c.value, d), c.descriptor);
      EXPECT_EQ(transf_variable_text_formate(c.value), c.text);
    }
  }
  // The decimals come from the single-precision fraction, not from the
  // shortest text that reads back.  By hand, f x 10^8 rounded to single
  // precision (spacing 4 between 2^25 and 2^26, 2 between 2^24 and 2^25):
  // 1234.5678 is held as 1234.5677490234375, 0.5677490234375e8 ->
  // 56774904, no zero at its end: 8 decimals; 1.5406 is 1.54059994220...,
  // 54059994.2 -> 54059996: 8; 5.43102 is 5.43101978302..., 43101978.3 ->
  // 43101980: one zero, 7; 0.3 is 0.300000011920..., 30000001.2 ->
  // 30000002: 8; 0.2 is 0.200000002980..., 20000000.3 -> 20000000: 1.
  const Case held[] = {
      {1234.5678f, 8, 8, "(F13.8)", "1234.56774902"}, {1.5406f, 8, 8, "(F10.8)", "1.54059994"},
      {5.43102f, 8, 7, "(F9.7)", "5.4310198"},        {0.3f, 8, 8, "(F10.8)", "0.30000001"},
      {0.2f, 8, 1, "(F3.1)", "0.2"},                  {-1.5406f, 8, 8, "(F11.8)", "-1.54059994"},
  };
  for (const Case& c : held) {
    SCOPED_TRACE(c.value);
    const int d = determ_format(c.value, c.largest);
    EXPECT_EQ(d, c.decimals);
    EXPECT_EQ(format_ecriture(c.value, d), c.descriptor);
    EXPECT_EQ(transf_variable_text_formate(c.value), c.text);
  }
  // Fewer decimals asked: 1.5406 counted on 4 decimals is 5406, 4; 0.99999
  // and 0.996 on 2 round up to 100, which does not fit two digits: 2.
  EXPECT_EQ(determ_format(1.5406f, 4), 4);
  EXPECT_EQ(determ_format(0.99999f, 2), 2);
  EXPECT_EQ(determ_format(0.996f, 2), 2);
  EXPECT_EQ(format_ecriture(1234567890.0f, 0), "(I10)");
}

TEST(CurvidexMacros, RangesKeptOnTheData) {
  struct Case {
    float lo, hi, want_lo, want_hi;
  };
  // Data extend over X 10..20.
  const Case cases[] = {
      {5, 5, 10, 20},            // wholly left of the data: the data's extent
      {25, 30, 10, 20},          // wholly right
      {8, 12, 8, 12},            // overlapping by one end: unchanged
      {15, 15, 14.25f, 15.75f},  // zero width: 5% of the value each side
  };
  for (const Case& c : cases) {
    curvidex_params p;
    p.state.view.data_x_min = 10;
    p.state.view.data_x_max = 20;
    p.state.view.data_y_min = -100;
    p.state.view.data_y_max = 100;
    float xlo = c.lo, xhi = c.hi, ylo = 0, yhi = 50;
    test_min_max(p, xlo, xhi, ylo, yhi);
    EXPECT_FLOAT_EQ(xlo, c.want_lo);
    EXPECT_FLOAT_EQ(xhi, c.want_hi);
    EXPECT_FLOAT_EQ(ylo, 0);
    EXPECT_FLOAT_EQ(yhi, 50);
  }
  // One data value passed as its own range: 5 -> 4.75..5.25, 0 -> -1..1, and
  // a negative value keeps its minimum below its maximum.
  struct Point {
    float v, lo, hi;
  };
  for (const Point& c : {Point{5, 4.75f, 5.25f}, Point{0, -1, 1}, Point{-20, -21, -19}}) {
    curvidex_params p;
    p.state.view.data_x_min = p.state.view.data_x_max = c.v;
    p.state.view.data_y_min = p.state.view.data_y_max = c.v;
    float xlo = c.v, xhi = c.v, ylo = c.v, yhi = c.v;
    test_min_max(p, xlo, xhi, ylo, yhi);
    EXPECT_FLOAT_EQ(xlo, c.lo);
    EXPECT_FLOAT_EQ(xhi, c.hi);
    EXPECT_FLOAT_EQ(ylo, c.lo);
    EXPECT_FLOAT_EQ(yhi, c.hi);
    EXPECT_LT(xlo, xhi);
  }
  // A range narrower than 0.0001 that is not at zero: the minimum times 0.95,
  // the maximum times 1.05 (5 x 1.05 = 5.25; 5.00005 x 1.05 = 5.2500525;
  // 0.00009 x 0.95 = 0.0000855; 0.00015 x 1.05 = 0.0001575).
  const Case narrow[] = {
      {5, 5.00005f, 4.75f, 5.2500525f},
      {0.00009f, 0.00015f, 0.0000855f, 0.0001575f},
      {-0.00004f, 0.00004f, -1.00004f, 1.00004f},  // about zero: one unit each side
      {-0.00005f, 0.00003f, -1.00005f, 1.00003f},
      {-0.00005f, 0.00005f, -0.00005f, 0.00005f},  // 0.0001 wide: kept
  };
  for (const Case& c : narrow) {
    curvidex_params p;
    p.state.view.data_x_min = -100;
    p.state.view.data_x_max = 100;
    p.state.view.data_y_min = -100;
    p.state.view.data_y_max = 100;
    float xlo = c.lo, xhi = c.hi, ylo = 0, yhi = 50;
    test_min_max(p, xlo, xhi, ylo, yhi);
    EXPECT_FLOAT_EQ(xlo, c.want_lo) << c.lo << " " << c.hi;
    EXPECT_FLOAT_EQ(xhi, c.want_hi) << c.lo << " " << c.hi;
  }
}

TEST(CurvidexMacros, SectionSearch) {
  std::string line;
  std::istringstream a("[BACKGROUND SCREEN]\r\n   LOG FILE   \r\ny\r\n");
  ASSERT_TRUE(recherche(a, "LOG FILE", line));
  EXPECT_EQ(line, "log file   ");
  std::string next;
  ASSERT_TRUE(get_texte(a, next));
  EXPECT_EQ(next, "y");
  // A commented-out key met first ends the search.
  std::istringstream b("# log file\n[LOG FILE]\n");
  EXPECT_FALSE(recherche(b, "log file", line));
  std::istringstream c("[X]\n");
  EXPECT_FALSE(recherche(c, "log file", line));
  // get_texte skips "!" lines but not "#" ones, and returns blank lines.
  std::istringstream d("  ! note\n# kept\n\nlast\n");
  ASSERT_TRUE(get_texte(d, next));
  EXPECT_EQ(next, "# kept");
  ASSERT_TRUE(get_texte(d, next));
  EXPECT_EQ(next, "");
  ASSERT_TRUE(get_texte(d, next));
  EXPECT_EQ(next, "last");
  EXPECT_FALSE(get_texte(d, next));
}

TEST(CurvidexMacros, ValueWithStandardDeviation) {
  struct Case {
    const char* text;
    float value, esd;
  };
  const Case cases[] = {{"1.234(5)", 1.234f, 0.005f}, {"12(3)", 12, 3},     {"0.10(12)", 0.10f, 0.12f},
                        {"  7.5", 7.5f, 0},           {"5.4309(2)", 5.4309f, 0.0002f}, {"3.25()", 3.25f, 0},
                        {"2.5(4", 2.5f, 0.4f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string t = c.text;
    float v = -1, e = -1;
    ASSERT_TRUE(get_value_esd(t, v, e));
    EXPECT_FLOAT_EQ(v, c.value);
    EXPECT_NEAR(e, c.esd, 1e-7);
  }
  for (const char* bad : {"abc(3)", "", "(2)", "1.5(x)"}) {
    std::string t = bad;
    float v = 0, e = 0;
    EXPECT_FALSE(get_value_esd(t, v, e)) << bad;
  }
}

TEST(CurvidexMacros, Colours) {
  int colour = 7;
  EXPECT_TRUE(decode_rgb_color("RGB(0,128,255)", colour));
  EXPECT_EQ(colour, 0 + 128 * 256 + 255 * 65536);
  EXPECT_TRUE(decode_rgb_color("(255,0,0)", colour));
  EXPECT_EQ(colour, 255);
  EXPECT_TRUE(decode_rgb_color("rgb( 10 , 20 , 30 )", colour));
  EXPECT_EQ(colour, 10 + 20 * 256 + 30 * 65536);
  for (const char* bad : {"RGB(0,x,255)", "RGB(0,255)", "RGB(1,2,3", "1,2,3", "RGB(,2,3)"}) {
    colour = 7;
    EXPECT_FALSE(decode_rgb_color(bad, colour)) << bad;
    EXPECT_EQ(colour, 7) << bad;
  }
  EXPECT_EQ(get_rgb_color(255), "RGB(255,  0,  0)");
  EXPECT_EQ(get_rgb_color(16711680), "RGB(  0,  0,255)");
  // Written and read back.
  for (int c : {0, 255, 65280, 16711680, 16777215, 8421504 + 7}) {
    int back = -1;
    ASSERT_TRUE(decode_rgb_color(get_rgb_color(c), back));
    EXPECT_EQ(back, c);
  }
}

TEST(CurvidexMacros, PathsAndExtensions) {
  struct Split {
    const char* path;
    const char* name;
    const char* dir;
  };
  for (const Split& c : {Split{"C:\\data\\run1.dat", "run1.dat", "C:\\data\\"}, Split{"run1.dat", "run1.dat", ""},
                         Split{"/home/u/data/run1.dat", "run1.dat", "/home/u/data/"}, Split{"/tmp/", "", "/tmp/"}}) {
    std::string name, dir;
    get_name_directory(c.path, name, dir);
    EXPECT_EQ(name, c.name) << c.path;
    EXPECT_EQ(dir, c.dir) << c.path;
  }
  struct Ext {
    const char* name;
    const char* ext;
    const char* result;
  };
  for (const Ext& c : {Ext{"points", ".PIC", "points.PIC"}, Ext{"points.old", ".PIC", "points.old"},
                       Ext{"in.dir/points", ".XY", "in.dir/points"}, Ext{"in.dir/p.xy", ".XY", "in.dir/p.xy"}}) {
    std::string n = c.name;
    test_extension(n, c.ext);
    EXPECT_EQ(n, c.result);
  }
}

TEST(CurvidexMacros, TextSurgery) {
  std::string t = "a = b , c";
  EXPECT_EQ(remove_car(t, " "), "a=b,c");
  EXPECT_EQ(remove_car(t, ""), "a=b,c");
  EXPECT_EQ(remove_car("x--y--z", "--"), "xyz");
  std::string r = "1,2,,3";
  replace_car(r, ",", " ");
  EXPECT_EQ(r, "1 2  3");
  std::string grow = "aa";
  replace_car(grow, "a", "ab");  // the new text holds the old: no endless loop
  EXPECT_EQ(grow, "abab");
  std::string q = "\"/opt/pv 2k/pv2k\"";
  without_car(q, '"');
  EXPECT_EQ(q, "/opt/pv 2k/pv2k");
  // The marks go while the text begins with one, each with the blanks after it.
  const std::pair<const char*, const char*> marks[] = {
      {"# # > title", "> title"}, {"# #x", "x"}, {"  #abc", "  #abc"}, {"abc", "abc"}, {"##", ""}, {"", ""}};
  for (const auto& [in, out] : marks) {
    std::string m = in;
    remove_character_left('#', m);
    EXPECT_EQ(m, out) << in;
  }
  std::string mixed = "Ab-\xC5z";
  upper_case(mixed);
  EXPECT_EQ(mixed, "AB-\xC5Z");
  lower_case(mixed);
  EXPECT_EQ(mixed, "ab-\xC5z");
  EXPECT_TRUE(test_alpha_character("x1"));
  EXPECT_FALSE(test_alpha_character("1x"));
  EXPECT_FALSE(test_alpha_character("\xC5"));
  EXPECT_FALSE(test_alpha_character(""));
}

TEST(CurvidexMacros, FirstPointBeyondAValue) {
  curvidex_params p;
  p.dims = Store_Dimensions{2, 5, 1};
  ASSERT_EQ(allocate_arrays(p), "");
  p.store.nombre_de_points(2) = 4;
  for (int i = 1; i <= 5; ++i) p.store.X(i, 2) = 10.0f * i;
  p.state.selection.selected_pattern = 2;
  int index = -1;
  determine_indice(p, 25.0f, index);
  EXPECT_EQ(index, 3);
  determine_indice(p, 5.0f, index);
  EXPECT_EQ(index, 1);
  index = -1;
  determine_indice(p, 40.0f, index);  // the fifth point is not counted
  EXPECT_EQ(index, -1);
  p.state.selection.selected_pattern = 0;
  determine_indice(p, 5.0f, index);
  EXPECT_EQ(index, -1);
}

TEST(CurvidexMacros, FileErrorReports) {
  curvidex_params p;
  Recorder r;
  p.state.dirs.log_enabled = true;
  p.state.command.io_status = 5;
  gestion_des_erreurs(p, "a.dat", r.sinks(), "Error reading line 1");
  EXPECT_FALSE(p.state.command.read_ok);
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0], "Curvidex message: ERROR in file a.dat|Error reading line 1");
  ASSERT_EQ(r.logs.size(), 2u);
  EXPECT_EQ(r.logs[0], " => ERROR in file a.dat : Error reading line 1");
  EXPECT_EQ(r.logs[1], " ");

  gestion_des_erreurs(p, "b.dat", r.sinks());
  EXPECT_EQ(r.boxes.back(), "Curvidex message:b.dat|! Problem !");
  EXPECT_EQ(r.logs[2], " => ! Problem !");

  // End of file counts as success: nothing shown or logged.
  p.state.command.io_status = -1;
  gestion_des_erreurs(p, "a.dat", r.sinks(), "Error reading line 1");
  EXPECT_TRUE(p.state.command.read_ok);
  EXPECT_EQ(r.boxes.size(), 2u);
  EXPECT_EQ(r.logs.size(), 4u);

  // With the log off only the box shows.
  p.state.dirs.log_enabled = false;
  p.state.command.io_status = 2;
  gestion_des_erreurs(p, "c.dat", r.sinks(), "m");
  EXPECT_EQ(r.boxes.size(), 3u);
  EXPECT_EQ(r.logs.size(), 4u);
}

// The program's Windows-1252 texts as a window shows them (UTF-8), and a
// typed text back: the degree sign B0 is U+00B0 (C2 B0), the Angstrom sign
// C5 is U+00C5 (C3 85), the euro 80 is U+20AC (E2 82 AC); a text already in
// UTF-8 stays as it is, and a character outside the code page becomes "?".
TEST(CurvidexMacros, WindowTextsInUtf8AndBack) {
  const struct {
    const char* program;
    const char* window;
  } cases[] = {{"FWHM (\xB0)", "FWHM (\xC2\xB0)"},
               {"d (\xC5)", "d (\xC3\x85)"},
               {"\x80 5", "\xE2\x82\xAC 5"},
               {"2 Theta (deg.)", "2 Theta (deg.)"}};
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_text(c.program), c.window) << c.program;
    EXPECT_EQ(cp1252_text(c.window), c.program) << c.program;
    EXPECT_EQ(utf8_text(c.window), c.window) << c.program;
  }
  EXPECT_EQ(cp1252_text("\xCE\xB8 (\xC2\xB0)"), "? (\xB0)");  // theta is not in the code page
}

}  // namespace curvidex_macros_test
