// The PostScript export: its header, layout and strings by the rules, the
// file read back by ghostscript with the frame and a curve where the page
// geometry puts them.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "curvidex_plot_test_state.h"
#include "curvidex_postscript.h"
#include "curvidex_dessin.h"
#include "curvidex_hpgl.h"
#include "korv_test_shell.h"

namespace curvidex_postscript_test {

using namespace curvidex_classic;
using namespace curvidex_classic::plot_test_state;
namespace fs = std::filesystem;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

bool has_line(const std::vector<std::string>& v, const std::string& l) {
  for (const std::string& x : v)
    if (x == l) return true;
  return false;
}

curvidex_params ramp_state() {
  curvidex_params p = small_state();
  // X 0..100, Y 0..100 (graduations 0..100 by 10 both ways).
  put_pattern(p, 1, {0.0f, 25.0f, 50.0f, 75.0f, 100.0f}, {50.0f, 50.0f, 50.0f, 50.0f, 100.0f});
  p.store.pattern_features(1) = Pattern_Features_Type{255, 0, 0.0f, 1, 3};
  p.store.data_file_features(1).short_name = "ramp.dat";
  put_pattern(p, 2, {0.0f, 100.0f}, {0.0f, 0.0f});
  p.store.pattern_features(2) = Pattern_Features_Type{0, 0, 0.0f, 0, 1};
  return p;
}

// The page on a device set to A4 (a printer's or gs's usual default): gs
// takes the Letter sheet the file asks for (306 x 396 pixels at 36 dots an
// inch) and every mark lies on it, in either orientation.
// Everything drawn lies on the Letter sheet that the bounding box declares,
// in both orientations.
TEST(CurvidexPostScript, DrawingLiesInsideItsBoundingBox) {
  if (std::system("command -v gs > /dev/null 2>&1") != 0) GTEST_SKIP() << "gs (ghostscript) is not installed";
  curvidex_params p = ramp_state();
  Plot_Settings_Type s;
  ASSERT_TRUE(prepare_redraw(p, s));
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "curvidex ps.pagé";
  std::filesystem::create_directories(dir);
  for (const bool landscape : {true, false}) {
    SCOPED_TRACE(landscape);
    const std::string ps = (dir / "plot.EPS").string(), box = (dir / "box").string();
    std::ofstream(ps) << postscript_text(p, s, landscape, "x");
    const std::string gs = "gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=letter ";
    ASSERT_EQ(std::system((gs + "-sDEVICE=bbox " + korv::test::shell_quoted(ps) + " 2>" + korv::test::shell_quoted(box))
                              .c_str()),
              0);
    std::ifstream b(box);
    std::string word;
    double x0 = -1, y0 = -1, x1 = -1, y1 = -1;
    while (b >> word)
      if (word == "%%HiResBoundingBox:") b >> x0 >> y0 >> x1 >> y1;
    ASSERT_GE(x1, 0.0) << "no bounding box from gs";
    EXPECT_GE(x0, -0.01);
    EXPECT_GE(y0, -0.01);
    EXPECT_LE(x1, 612.01);
    EXPECT_LE(y1, 792.01);
    // Portrait: the page background fills the upper half only (y from 396).
    if (!landscape) {
      EXPECT_NEAR(y0, 396.0, 0.5);
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(CurvidexPostScript, HeaderOrientationAndProlog) {
  curvidex_params p = ramp_state();
  Plot_Settings_Type s;
  ASSERT_TRUE(prepare_redraw(p, s));
  const std::vector<std::string> v = lines_of(postscript_text(p, s, true, "28-12-2026  at 10:20:30"));
  const char* head[] = {"%!PS-Adobe-1.0", "%%Title: Plot file from Curvidex", "%%CreationDate: 28-12-2026  at 10:20:30",
                        "%%Pages: (atend)", "%%DocumentFonts: (atend)",
                        "%%BoundingBox: 0  0  612  792                  ",
                        "%%EndComments", "%%EndProlog", "%%Pageresources: (atend)", "%%landscape orientation", "90 rotate",
                        "0.00 -612.00 translate", " /reencsmalldict 12 dict def"};
  ASSERT_GT(v.size(), 60u);
  for (size_t i = 0; i < std::size(head); ++i) EXPECT_EQ(v[i], head[i]) << i;
  EXPECT_EQ(v[12 + 28], "  8#301 /Aring");
  EXPECT_EQ(v[12 + 40], "  ReEncodeSmall");
  EXPECT_EQ(v[12 + 39], " /Times-Roman-BoldItalic /Times-Roman-Symbol-BoldItalic symbolvec");
  EXPECT_EQ(v[v.size() - 2], "showpage");
  EXPECT_EQ(v.back(), "%%EOF");
  const std::vector<std::string> portrait = lines_of(postscript_text(p, s, false, "x"));
  EXPECT_EQ(portrait[9], "%%portrait orientation");
  EXPECT_EQ(portrait[10], " /reencsmalldict 12 dict def");
  EXPECT_EQ(portrait[5], v[5]);  // the same bounding box
}

struct Layout_Case {
  bool landscape, y_labels;
  float left, right, bottom, top;
};

TEST(CurvidexPostScript, FrameOfThePage) {
  // Landscape, no Y labels: W1 = int(554.4 + 0.5) = 554, S = 579, M1 = 107:
  // 132..685; H1 = 428, M2 = 92: 92..520.  Y labels shift it by 25.
  // Portrait: the upper half, 105..532 by 456..732.
  const Layout_Case cases[] = {{true, false, 132, 685, 92, 520},
                               {true, true, 157, 710, 92, 520},
                               {false, false, 105, 532, 456, 732},
                               {false, true, 130, 557, 456, 732}};
  for (const Layout_Case& c : cases) {
    curvidex_params p = ramp_state();
    Plot_Settings_Type s;
    p.state.drawing.write_y_graduations = c.y_labels;
    ASSERT_TRUE(prepare_redraw(p, s));
    const Ps_Layout l = postscript_layout(p, s, c.landscape);
    EXPECT_FLOAT_EQ(l.ps_frame_left, c.left);
    EXPECT_FLOAT_EQ(l.ps_frame_right, c.right);
    EXPECT_FLOAT_EQ(l.ps_frame_bottom, c.bottom);
    EXPECT_FLOAT_EQ(l.ps_frame_top, c.top);
    const std::vector<std::string> v = lines_of(postscript_text(p, s, c.landscape, "x"));
    // The frame background from its lower-left corner; the page background
    // of portrait from y = 396.
    EXPECT_TRUE(has_line(v, ps_coordinates(c.left, c.bottom, "moveto")));
    if (!c.landscape) {
      EXPECT_TRUE(has_line(v, "     0.00   396.00 moveto"));
    }
    // The curve's corner point X 100, Y 100 at the frame's top-right corner,
    // its pen width 3 as 1.5.
    EXPECT_TRUE(has_line(v, ps_coordinates(c.right, c.top, "lineto")));
    EXPECT_TRUE(has_line(v, " 1.5 setlinewidth"));
    // The first file name 100 points left of the frame's right edge, 40 below its top.
    EXPECT_TRUE(has_line(v, ps_coordinates(c.right - 100, c.top - 40, "moveto")));
    EXPECT_TRUE(has_line(v, "( ramp.dat)  show"));
  }
}

// The list of file names is headed by the profile's name 110 points left of
// the frame's right edge, or a fitting-program profile's 150 points left.
TEST(CurvidexPostScript, FileNamesHeading) {
  for (const bool fit : {false, true}) {
    curvidex_params p = ramp_state();
    Plot_Settings_Type s;
    s.write_prf_file_names = true;
    if (fit) {
      p.state.kind.fit_profile_file = true;
      p.state.files.current_file_short = "peaks.plv";
    } else {
      p.state.kind.profile_file_loaded = p.state.kind.prf_file = true;
      p.state.files.rietveld_file_name = "/data/refinements/lamno3.prf";  // as a file dialog gives it
    }
    ASSERT_TRUE(prepare_redraw(p, s));
    const Ps_Layout l = postscript_layout(p, s, true);
    const std::vector<std::string> v = lines_of(postscript_text(p, s, true, "x"));
    EXPECT_TRUE(has_line(v, ps_coordinates(l.ps_frame_right - (fit ? 150.0f : 110.0f), l.ps_frame_top - 25.0f, "moveto")));
    EXPECT_TRUE(has_line(v, fit ? "( peaks.plv:)  show" : "( lamno3.prf:)  show"));
  }
}

// The colour of a listed file name: a refinement profile's own curves (not
// a powder CIF's), else the setting file's colour until a pattern is added
// or the user changes the colours.
TEST(CurvidexPostScript, FileNameColoursByTheExportsRule) {
  struct Case {
    const char* what;
    bool prf, cif, changed, added;
    int colour;
  };
  const int set = 0xFF0000, own = 0x00FF00, prf = 0x0000FF;
  const Case cases[] = {
      {"as set", false, false, false, false, set},   {"colours changed", false, false, true, false, own},
      {"a pattern added", false, false, false, true, own}, {"refinement profile", true, false, false, false, prf},
      {"powder CIF", false, true, false, false, set},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    curvidex_params p = ramp_state();
    Plot_Settings_Type s;
    p.store.pattern_features(1).colour = own;
    p.store.pattern_features_in_setting_file(1) = p.store.pattern_features(1);
    p.store.pattern_features_in_setting_file(1).colour = set;
    p.store.PRF_pattern_features(1).colour = prf;
    p.state.kind.prf_file = c.prf;
    p.state.kind.cif_profile_file = c.cif;
    p.state.kind.profile_file_loaded = c.prf || c.cif;
    p.state.drawing.colours_changed = c.changed;
    ASSERT_TRUE(prepare_redraw(p, s));
    p.plot.nb_added_patterns = c.added ? 1 : 0;
    const Ps_Layout l = postscript_layout(p, s, true);
    const std::vector<std::string> v = lines_of(postscript_text(p, s, true, "x"));
    const auto at = std::find(v.begin(), v.end(), ps_coordinates(l.ps_frame_right - 100, l.ps_frame_top - 40, "moveto"));
    ASSERT_NE(at, v.end());
    ASSERT_NE(at, v.begin());
    EXPECT_EQ(*(at - 1), conversion_cvxcouleur_pscouleur(c.colour) + " setrgbcolor");
  }
}

TEST(CurvidexPostScript, StringsColoursAndFonts) {
  EXPECT_EQ(ecrire_ps("(A B)   "), "( \\050A\\040B\\051)  show\n");
  EXPECT_EQ(ecrire_ps(""), "( )  show\n");
  EXPECT_EQ(ecrire_ps("d (\xC5) \xE9\xE8\xE0 10\xB0"), "( d\\040\\050\\301\\051\\040\\302\\303\\304\\04010\\353)  show\n");
  // A backslash goes through: "\\50" is the code of "(" (the time-of-flight
  // legend's piece "t.o.f. (" written so).
  EXPECT_EQ(ecrire_ps("t.o.f. \\50"), "( t.o.f.\\040\\50)  show\n");
  EXPECT_EQ(ecrire_ps("\\101\\102"), "( \\101\\102)  show\n");
  EXPECT_EQ(ecrire_ps("T", "center"), "( T)  \ndup stringwidth pop\n2 div\n0 exch sub\n0 rmoveto\nshow\n");
  EXPECT_EQ(conversion_cvxcouleur_pscouleur(255), " 1.00 0.00 0.00 ");
  EXPECT_EQ(conversion_cvxcouleur_pscouleur(16777215), " 1.00 1.00 1.00 ");
  EXPECT_EQ(conversion_cvxcouleur_pscouleur(2 * 16777216 + 65536 * 255), " 0.00 0.00 1.00 ");
  EXPECT_EQ(conversion_cvxcouleur_pscouleur(128 * 256), " 0.00 0.50 0.00 ");
  EXPECT_EQ(def_font_ps(" Times-Roman-Symbol ", 10.0f, 1.25f), "/Times-Roman-Symbol findfont 12.50 scalefont setfont");
  EXPECT_EQ(verif_ps_font("Calibri Light"), "Arial");
  EXPECT_EQ(verif_ps_font("Times New Roman-Bold"), "Times");
  EXPECT_EQ(verif_ps_font("Arial-Italic-Bold"), "Arial-Italic-Bold");
  EXPECT_EQ(ps_coordinates(0.0f, 396.0f, "moveto"), "     0.00   396.00 moveto");
  // The fixed fields: right-aligned, rounded, wider rather than asterisks.
  struct Fixed_Case {
    double v;
    int w, d;
    bool point;
    const char* text;
  };
  const Fixed_Case fixed[] = {{0.0, 8, 2, false, "    0.00"},      {-0.004, 8, 2, false, "    0.00"},
                              {-12.345, 8, 2, false, "  -12.35"},  {1234567.891, 8, 2, false, "1234567.89"},
                              {857.143, 6, 0, true, "  857."},     {-5.6, 6, 0, true, "   -6."},
                              {0.7, 5, 2, false, " 0.70"},         {1.0e30, 8, 2, false, "1000000000000000019884624838656.00"}};
  for (const Fixed_Case& f : fixed) {
    std::string t;
    append_fixed(t, f.v, f.w, f.d, f.point);
    EXPECT_EQ(t, f.text) << f.v;
  }
}

// The legends written in pieces and the centred title: the lines follow each
// other as the text operators of the page give them (the Symbol font's q, m
// and l show theta, mu and lambda; \50 and \51 are "(" and ")").
TEST(CurvidexPostScript, LegendPiecesAndCentredTitle) {
  const std::string bi = "/Times-Roman-Symbol-BoldItalic findfont 15.00 scalefont setfont";
  const std::string sym = "/Symbol findfont 15.00 scalefont setfont";
  struct Case {
    std::string x_legend, title;
    std::vector<std::string> run;
  };
  const Case cases[] = {
      {"t.o.f. (microsec.)", "", {bi, "( t.o.f.\\040\\50)  show", sym, "( m)  show", bi, "( sec.\\51)  show"}},
      {"2 Theta", "", {bi, "( 2)  show", sym, "( q)  show", "/Times-Roman-Symbol findfont 15.00 scalefont setfont",
                        "( \\040\\050\\353\\051)  show"}},
      {"", "LaMnO3 (50 K)",
       {"( LaMnO3\\040\\05050\\040K\\051)  ", "dup stringwidth pop", "2 div", "0 exch sub", "0 rmoveto", "show"}},
  };
  for (const Case& c : cases) {
    curvidex_params p = ramp_state();
    Plot_Settings_Type s;
    p.state.legends.x_legend = c.x_legend;
    p.state.legends.y_legend = "";
    p.state.legends.main_title = c.title;
    ASSERT_TRUE(prepare_redraw(p, s));
    const std::vector<std::string> v = lines_of(postscript_text(p, s, true, "x"));
    const auto at = std::search(v.begin(), v.end(), c.run.begin(), c.run.end());
    EXPECT_NE(at, v.end()) << c.x_legend << c.title;
    if (!c.title.empty()) {
      // Nothing between the moveto above the frame and the title's string.
      ASSERT_NE(at, v.begin());
      EXPECT_NE(std::prev(at)->find(" moveto"), std::string::npos) << *std::prev(at);
    }
  }
}

TEST(CurvidexPostScript, NamesOfTheFile) {
  EXPECT_EQ(command_export_name("/data/run.1.dat", ".EPS", "curvidex_eps.EPS"), "/data/run.1.EPS");
  EXPECT_EQ(command_export_name("/data/my.data.dat", ".EPS", "curvidex_eps.EPS"), "/data/my.data.EPS");
  EXPECT_EQ(command_export_name("/data/run", ".EPS", "curvidex_eps.EPS"), "curvidex_eps.EPS");
  EXPECT_EQ(command_export_name("/data.v1/run", ".EPS", "curvidex_eps.EPS"), "curvidex_eps.EPS");

  const fs::path dir = fs::temp_directory_path() / "curvidex_postscript_names";
  fs::remove_all(dir);
  fs::create_directories(dir);
  curvidex_params p = ramp_state();
  Plot_Settings_Type s;
  ASSERT_TRUE(prepare_redraw(p, s));
  p.state.files.current_file_name = "/data/run.1.dat";
  std::vector<std::string> boxes;
  int launched = 0;
  Export_Hooks h;
  h.box = [&](const std::string&, const std::string& t) { boxes.push_back(t); };
  h.launch = [&](const std::string&) { ++launched; };
  std::string answer = (dir / "plot").string();
  h.save_name = [&](const std::string&, const std::string&, const std::string&, const std::string& pattern) {
    EXPECT_EQ(pattern, "*.PS;*.EPS");
    return answer;
  };
  // Chosen without extension: written at the chosen path with ".EPS" when
  // the whole path holds no "." (a dot of a folder leaves it as typed).
  const bool dotted = answer.find('.') != std::string::npos;
  const std::string name = dotted ? "plot" : "plot.EPS";
  const std::string written = create_postscript_file(p, s, "", h);
  EXPECT_EQ(written, (dir / name).string());
  EXPECT_TRUE(fs::exists(dir / name));
  EXPECT_FALSE(fs::exists(dir / (name + ".tmp")));
  EXPECT_EQ(p.state.files.current_file_name, (dir / name).string());  // the export is the current file
  EXPECT_EQ(p.state.files.ps_file_name, answer);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "PostScript " + name + " file has been created");  // the name without its folder
  EXPECT_EQ(launched, 1);
  // A folder that does not exist: the error box, no file, nothing launched.
  answer = (dir / "missing" / "plot.ps").string();
  EXPECT_EQ(create_postscript_file(p, s, "", h), "");
  EXPECT_EQ(boxes.back(), "! Error opening the plot.ps file !");
  EXPECT_EQ(p.state.files.current_file_name, answer);  // named before the file was tried
  EXPECT_EQ(launched, 1);
  // Cancelled: nothing at all.
  answer = "";
  const size_t before = boxes.size();
  EXPECT_EQ(create_postscript_file(p, s, "", h), "");
  EXPECT_EQ(boxes.size(), before);
  // A command file: beside the data file, silently.
  p.state.files.current_file_name = (dir / "run.1.dat").string();
  EXPECT_EQ(create_postscript_file(p, s, "CMD", h), (dir / "run.1.EPS").string());
  EXPECT_EQ(boxes.size(), before);
  // A command file whose data file's folder is gone: the box names the whole path.
  p.state.files.current_file_name = (dir / "gone" / "run.1.dat").string();
  EXPECT_EQ(create_postscript_file(p, s, "CMD", h), "");
  ASSERT_EQ(boxes.size(), before + 1);
  EXPECT_EQ(boxes.back(), "! Error opening the " + (dir / "gone" / "run.1.EPS").string() + " file !");
  EXPECT_FALSE(fs::exists(dir / "gone"));
  fs::remove_all(dir);
}

bool have(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// A P6 picture: width, height and RGB bytes.
bool read_ppm(const std::string& path, int& w, int& h, std::vector<unsigned char>& rgb) {
  std::ifstream in(path, std::ios::binary);
  auto word = [&in] {  // the next header word, past comment lines
    std::string t;
    while (in >> t && t[0] == '#') in.ignore(1 << 20, '\n');
    return t;
  };
  const std::string magic = word();
  w = std::atoi(word().c_str()), h = std::atoi(word().c_str());
  const int maxval = std::atoi(word().c_str());
  in.get();
  if (maxval != 255) return false;
  if (magic != "P6" || w <= 0 || h <= 0) return false;
  rgb.resize(static_cast<size_t>(w) * h * 3);
  in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
  return static_cast<bool>(in);
}

TEST(CurvidexPostScript, GhostscriptReadsAndRendersIt) {
  if (!have("gs")) GTEST_SKIP() << "ghostscript not installed";
  const fs::path dir = fs::temp_directory_path() / "curvidex_postscript_gs";
  fs::remove_all(dir);
  fs::create_directories(dir);
  curvidex_params p = ramp_state();
  Plot_Settings_Type s;
  p.state.legends.x_legend = p.state.legends.legend_2theta;
  p.state.legends.y_legend = "Intensity (a\\b)";
  p.state.legends.main_title = "LaMnO3 (50 K)";
  ASSERT_TRUE(prepare_redraw(p, s));
  const std::string ps = (dir / "plot.eps").string(), ppm = (dir / "plot.ppm").string();
  ASSERT_EQ(write_replacing(ps, postscript_text(p, s, true, "x")), "");
  ASSERT_EQ(std::system(("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage " + korv::test::shell_quoted(ps) +
                         " >/dev/null 2>&1")
                            .c_str()),
            0);
  ASSERT_EQ(std::system(("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r72 -g612x792 -dAutoRotatePages=/None "
                         "-sOutputFile=" + korv::test::shell_quoted(ppm) + " " + korv::test::shell_quoted(ps) +
                         " >/dev/null 2>&1")
                            .c_str()),
            0);
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  ASSERT_TRUE(read_ppm(ppm, w, h, rgb));
  ASSERT_EQ(w, 612);
  ASSERT_EQ(h, 792);
  // Landscape: the page point (x, y) lands at column 612 - y, row 792 - x.
  auto pixel = [&](float x, float y) {
    const int c = std::clamp(static_cast<int>(612.0f - y), 0, w - 1), r = std::clamp(static_cast<int>(792.0f - x), 0, h - 1);
    const size_t i = (static_cast<size_t>(r) * w + c) * 3;
    return (rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2];
  };
  // The frame (black, 2 points wide) on its four sides: with the Y labels
  // 157..710 by 92..520.
  EXPECT_EQ(pixel(400, 92), 0x000000);
  EXPECT_EQ(pixel(400, 520), 0x000000);
  EXPECT_EQ(pixel(157, 300), 0x000000);
  EXPECT_EQ(pixel(710, 300), 0x000000);
  // The red curve at Y 50 (page y 92 + 428 / 2 = 306) from X 10 to 70
  // (page x 212 to 544), none above it.
  int on = 0, off = 0;
  for (float x = 212; x <= 544; x += 10) on += pixel(x, 306) == 0xff0000, off += pixel(x, 330) == 0xff0000;
  EXPECT_GT(on, 30);
  EXPECT_EQ(off, 0);
  // Inside the frame the plot background (white), outside the screen's.
  EXPECT_EQ(pixel(300, 400), 0xffffff);
  EXPECT_NE(pixel(60, 40), 0xffffff);
  if (!HasFailure()) fs::remove_all(dir);
}

// The extra minor ticks on the page: the first X graduation imposed at 10
// on data from 5; each minor step (a fifth of the graduation step) before
// it that stays inside the frame gives a tick at the bottom and the top,
// at L + W (10 - k step / 5 - 5) / range points; HPGL likewise (its
// PU/PD pairs) in plotter units.
// The Y labels of both exports take up to 8 decimals (the screen's 4): Y
// from 0 to 1e-4 is graduated by the automatic rule in steps of 1e-5 (step0
// 1e-5, scaled up six times to 10), so the labels run 0.00000, 0.00001 ...
// 0.00010, all with 5 decimals.
TEST(CurvidexPostScript, YLabelsOfTheExportsTakeUpToEightDecimals) {
  curvidex_params p = small_state();
  Plot_Settings_Type s;
  put_pattern(p, 1, {0.0f, 50.0f, 100.0f}, {0.0f, 1.0e-4f, 0.5e-4f});
  ASSERT_TRUE(prepare_redraw(p, s));
  ASSERT_NEAR(p.plot.y_grad_step, 1.0e-5f, 1.0e-9f);
  const std::string ps = postscript_text(p, s, true, "date"), hp = hpgl_text(p, s);
  for (const char* label : {"0.00001", "0.00005", "0.00010"}) {
    EXPECT_NE(ps.find(std::string("( ") + label + ")  show"), std::string::npos) << label;
    EXPECT_NE(hp.find(std::string(" LB ") + label + "\x03;"), std::string::npos) << label;
  }
}

TEST(CurvidexPostScript, ExtraMinorTicksBeforeTheFirstGraduation) {
  curvidex_params p = small_state();
  Plot_Settings_Type s;
  put_pattern(p, 1, {5.0f, 65.0f, 125.0f}, {5.0f, 65.0f, 125.0f});
  p.state.view.auto_x_first = false;
  p.plot.x_user_first_grad = 10.0f;
  ASSERT_TRUE(prepare_redraw(p, s));
  const Plot_Redraw_State& r = p.plot;
  ASSERT_FLOAT_EQ(r.x_grad_first, 10.0f);
  const std::string plain = postscript_text(p, s, true, "date"), plain_hp = hpgl_text(p, s);
  p.dialogs.x_extra_minor_tics = 1;
  const std::string extra = postscript_text(p, s, true, "date"), extra_hp = hpgl_text(p, s);
  const Ps_Layout l = postscript_layout(p, s, true);
  const Hp_Layout h = hpgl_layout(p);
  auto count = [](const std::string& t, const std::string& what) {
    size_t n = 0;
    for (size_t at = t.find(what); at != std::string::npos; at = t.find(what, at + 1)) ++n;
    return n;
  };
  size_t ticks = 0;
  for (int k = 1; k < 5; ++k) {
    const float x = 10.0f - r.x_grad_step * k / 5.0f;
    if (x < 5.0f) break;
    ++ticks;
    char b[64];
    std::snprintf(b, sizeof b, " %8.2f %8.2f moveto", l.ps_frame_left + l.ps_frame_width * (x - 5.0f) / r.plot_xrange,
                  l.ps_frame_bottom);
    EXPECT_EQ(count(extra, b), count(plain, b) + 1) << b;
    std::snprintf(b, sizeof b, " PU%5.0f.,", h.hp_frame_left + h.hp_frame_width * (x - 5.0f) / r.plot_xrange);
    EXPECT_GT(count(extra_hp, b), count(plain_hp, b)) << b << "\n" << extra_hp.substr(0, 600);
  }
  ASSERT_GT(ticks, 0u);
  EXPECT_EQ(count(extra, "moveto"), count(plain, "moveto") + 2 * ticks);
  // The ticks before the first graduation are stroked by themselves, those
  // after the last by the caller: two strokes more.
  EXPECT_EQ(count(extra, "stroke"), count(plain, "stroke") + 2);
  EXPECT_EQ(count(extra_hp, " PU"), count(plain_hp, " PU") + 2 * ticks);
}

}  // namespace curvidex_postscript_test

namespace curvidex_postscript_test {

// The area hiding what lies under a curve: in the background colour, but in
// the pattern's own for a filled pattern; closed along the frame's bottom.
TEST(CurvidexPostScript, HiddenAreaColourFollowsTheLineStyle) {
  const std::string red = " 1.00 0.00 0.00  setrgbcolor", white = " 1.00 1.00 1.00  setrgbcolor";
  // The colour line before each "lineto fill" of the file.
  auto fills = [](int style, bool hidden_parts_drawn) {
    curvidex_params p = small_state();
    Plot_Settings_Type s;
    put_pattern(p, 1, {0.0f, 50.0f, 100.0f}, {10.0f, 80.0f, 20.0f});
    p.store.pattern_features(1) = Pattern_Features_Type{255, 0, 0.0f, style, 1};
    Drawing_State& d = p.state.drawing;
    d.colours_changed = d.style_changed = d.line_style_changed = d.pen_width_changed = true;
    d.plot_hidden_parts = hidden_parts_drawn;
    EXPECT_TRUE(prepare_redraw(p, s));
    std::vector<std::string> got;
    std::string last_colour;
    for (const std::string& l : lines_of(postscript_text(p, s, true, "date"))) {
      if (l.find("setrgbcolor") != std::string::npos) last_colour = l;
      if (l.size() > 11 && l.compare(l.size() - 11, 11, "lineto fill") == 0 && l.find("rlineto") == std::string::npos)
        got.push_back(last_colour);
    }
    return got;
  };
  // The page's own fills (its backgrounds) come first.
  const size_t page = fills(1, true).size();
  struct Case {
    int style;
    std::vector<std::string> areas;
  };
  for (const Case& c : {Case{1, {white}}, Case{5, {red, red}}}) {
    const std::vector<std::string> got = fills(c.style, false);
    ASSERT_GE(got.size(), page) << "style " << c.style;
    EXPECT_EQ(std::vector<std::string>(got.begin() + static_cast<long>(page), got.end()), c.areas) << "style " << c.style;
  }
}

}  // namespace curvidex_postscript_test
