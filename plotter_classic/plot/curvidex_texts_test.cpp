// The stacked view by hand, the help sections of a small help file, the
// editor started with the guide's path as one argument.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "curvidex_peak_modes.h"
#include "curvidex_plot_test_state.h"
#include "curvidex_texts.h"
#include "korv_test_files.h"
#include "korv_gui.h"

namespace curvidex_texts_test {

using namespace curvidex_classic;
using namespace curvidex_classic::plot_test_state;
namespace gui = korv::gui;
namespace fs = std::filesystem;

TEST(CurvidexStack, StepsFromTheExtentsOrFixed) {
  curvidex_params p = small_state(4, 10);
  Plot_Settings_Type s;
  for (int k = 1; k <= 3; ++k) put_pattern(p, k, {10.0f, 20.0f}, {100.0f, 200.0f});
  p.state.view.view_extent_3d_x = 30.0f, p.state.view.view_extent_3d_y = 1000.0f;
  // "+": steps 0.1 x 30 / 3 = 1 and 2 x 1000 / 3 = 666.67.
  plot_3d_options(p, s, '+');
  EXPECT_FLOAT_EQ(p.store.X(1, 1), 10.0f);
  EXPECT_FLOAT_EQ(p.store.X(1, 2), 11.0f);
  EXPECT_NEAR(p.store.Y(1, 2), 766.667f, 1e-2f);
  EXPECT_FLOAT_EQ(p.store.X(1, 3), 12.0f);
  EXPECT_NEAR(p.store.Y(2, 3), 200.0f + 1333.333f, 1e-2f);
  EXPECT_EQ(p.store.pattern_features(2), (Pattern_Features_Type{255, 1, 0.0f, 1, 2}));
  EXPECT_TRUE(p.state.drawing.plot_hidden_parts);
  EXPECT_FALSE(p.state.drawing.write_filenames);
  // A second "+" adds the same again.
  plot_3d_options(p, s, '+');
  EXPECT_FLOAT_EQ(p.store.X(1, 3), 14.0f);
  // "-" with a fixed X step of 0.5: X keeps its sign, Y goes down; a hidden
  // pattern 2 keeps its values and pattern 3 still moves two steps.
  p.plot.shift_step_x_fixed = true;
  p.state.shifts.x_shift_step = 0.5f;
  p.store.trace_pattern(2) = 0;
  const float y3 = p.store.Y(1, 3), x2 = p.store.X(1, 2);
  plot_3d_options(p, s, '-');
  EXPECT_FLOAT_EQ(p.store.X(1, 3), 15.0f);
  EXPECT_NEAR(p.store.Y(1, 3), y3 - 1333.333f, 1e-2f);
  EXPECT_FLOAT_EQ(p.store.X(1, 2), x2);
  EXPECT_FALSE(p.state.drawing.plot_hidden_parts);
  // A Y extent too small for a step: Y left, X still shifted.
  p.state.view.view_extent_3d_y = 1.0e-6f;
  const float y = p.store.Y(1, 3);
  plot_3d_options(p, s, '+');
  EXPECT_FLOAT_EQ(p.store.Y(1, 3), y);
  // No pattern: nothing.
  curvidex_params e = small_state(2, 10);
  plot_3d_options(e, s, '+');
  EXPECT_FLOAT_EQ(e.state.shifts.x_shift_step, 0.0f);
}

struct CurvidexTexts : ::testing::Test {
  fs::path dir;
  curvidex_params p = small_state(3, 10);
  Plot_Settings_Type s;
  void SetUp() override {
    gui::init_gui(gui::recording_backend(""));
    gui::open_main_window(gui::WindowLayout{"curvidex", 0, 0, 800, 600, 0});
    dir = korv::test::scratch_directory("curvidex texts");
    fs::remove_all(dir);
    fs::create_directories(dir / "docs");
    std::ofstream(dir / "docs" / "curvidex.ins") << "Curvidex help\r\n"
                                                    "  4.1 Automatic peak search\r\n"
                                                    "  Peaks are found where the derivative changes sign.   \r\n"
                                                    "4.4 Select background points\r\n"
                                                    "  6.9 Profile fitting\r\n"
                                                    "  Peaks fitted by least squares.\r\n";
    p.state.dirs.program_dir = dir.string();
  }
  void TearDown() override {
    gui::finish_gui();
    gui::callbacks_clear();
    fs::remove_all(dir);
  }
};

TEST_F(CurvidexTexts, SectionsOfTheHelpFile) {
  const std::string path = (dir / "docs" / "curvidex.ins").string();
  EXPECT_EQ(help_section(path, "4.1 Automatic peak search", "4.4 Select background "),
            (std::vector<std::string>{"  4.1 Automatic peak search", "  Peaks are found where the derivative changes sign."}));
  // An end marker that never comes: the rest of the file.
  EXPECT_EQ(help_section(path, "6.9 Profile fitting", "6.10 Reload"),
            (std::vector<std::string>{"  6.9 Profile fitting", "  Peaks fitted by least squares."}));
  EXPECT_TRUE(help_section(path, "9.9 None", "x").empty());
  // A marker's trailing blanks match the end of a line that ends at its
  // last letter, as start and as end.
  {
    const std::string ins = (dir / "short.ins").string();
    korv::test::write_file(ins, "1.1 intro\n  1.2  open\n  Opens a file.\n4.4 Select background\nmore\n");
    const struct {
      const char* start;
      const char* end;
      std::vector<std::string> shown;
    } cases[] = {{"1.2  open ", "4.4 Select background ", {"  1.2  open", "  Opens a file."}},
                 {"1.1 intro ", "1.2  open ", {"1.1 intro"}},
                 {"1.1 intro", "1.2  opens", {"1.1 intro", "  1.2  open", "  Opens a file.", "4.4 Select background",
                                               "more"}}};
    for (const auto& c : cases) EXPECT_EQ(help_section(ins, c.start, c.end), c.shown) << c.start << "|" << c.end;
  }
  // Two sections one after the other: one window, with the second.
  curvidex_ins_text(p, "4.1 Automatic peak search", "4.4 Select background ");
  const int first = p.plot.help_window;
  curvidex_ins_text(p, "6.9 Profile fitting", "6.10 Reload");
  EXPECT_EQ(gui::find_window(first) == nullptr || first == p.plot.help_window, true);
  EXPECT_EQ(gui::line_window_text(p.plot.help_window), "  6.9 Profile fitting\n  Peaks fitted by least squares.");
  EXPECT_NE(gui::find_window(p.plot.help_window)->title.find("Curvidex.ins: "), std::string::npos);
  // No file, or one that cannot be read (a folder of that name): the
  // window closed, no message.
  fs::create_directories(dir / "folder" / "docs" / "curvidex.ins");
  for (const char* program_dir : {"none", "folder"}) {
    SCOPED_TRACE(program_dir);
    curvidex_ins_text(p, "6.9 Profile fitting", "6.10 Reload");
    const int shown = p.plot.help_window;
    ASSERT_NE(gui::find_window(shown), nullptr);
    p.state.dirs.program_dir = (dir / program_dir).string();
    curvidex_ins_text(p, "4.1", "4.4");
    EXPECT_EQ(p.plot.help_window, -1);
    EXPECT_EQ(gui::find_window(shown), nullptr);
    p.state.dirs.program_dir = dir.string();
  }
}

// The bundled help text holds every section the program asks for.
TEST(CurvidexHelpText, EverySectionIsThere) {
  const char* sections[][2] = {{"4.1 Automatic peak search", "4.4 Select background "},
                               {"the data files format:", "1.2  open "},
                               {"the raw data files format:", "1.2  open "},
                               {"6.9 Profile fitting", "6.10 Reload"},
                               {"2. From a .PIK file", "3. Handling mode"}};
  for (const auto& sec : sections) {
    const std::vector<std::string> lines = help_section(CURVIDEX_HELP, sec[0], sec[1]);
    EXPECT_GE(lines.size(), 2u) << sec[0];
    for (const std::string& l : lines) EXPECT_EQ(l.find(sec[1]), std::string::npos) << sec[0];
  }
}

// The About box: the program with its release month and year, its authors
// and the contact e-mail address of the suite's copyright file; logged
// between two blank lines.
TEST(CurvidexAbout, ReleaseAuthorsAndContact) {
  std::ifstream in(KORV_COPYRIGHT);
  std::string line, contact;
  while (std::getline(in, line))
    if (line.rfind("Upstream-Contact: ", 0) == 0) contact = line.substr(18);
  ASSERT_FALSE(contact.empty());
  curvidex_params p;
  p.state.dirs.log_enabled = true;
  std::vector<std::string> boxes, logged;
  Text_Hooks h;
  h.box = [&](const std::string& title, const std::string& text) { boxes.push_back(title + "|" + text); };
  h.log = [&](const std::string& l) { logged.push_back(l); };
  text_about_curvidex(p, h);
  ASSERT_EQ(boxes.size(), 1u);
  const std::string& b = boxes[0];
  EXPECT_EQ(b.rfind("About Curvidex:|Curvidex (July 2017)", 0), 0u) << b;
  EXPECT_NE(b.find("Authors: the Korv developers"), std::string::npos) << b;
  EXPECT_NE(b.find(contact), std::string::npos) << b;
  ASSERT_EQ(logged.size(), 3u);
  EXPECT_EQ(logged[0], "");
  EXPECT_EQ(logged[1], b.substr(b.find('|') + 1));
  EXPECT_EQ(logged[2], "");
}

// The guides of the suite's own programs come with the installation: the
// Help items open them in the editor instead of saying they do not exist.
TEST_F(CurvidexTexts, InstalledGuidesOpen) {
  p.state.dirs.program_dir = KORV_SUITE;
  s.editor_program.command = "/usr/bin/editor";
  for (const char* name : {"SuperCell.inf", "Symmodes.inf", "Integrax.inf"}) {
    SCOPED_TRACE(name);
    std::vector<std::string> started, boxes;
    Text_Hooks h;
    h.start = [&](const std::vector<std::string>& a) {
      started = a;
      return true;
    };
    h.box = [&](const std::string&, const std::string& t) { boxes.push_back(t); };
    EXPECT_TRUE(edit_user_guide(p, s, name, h));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[1], std::string(KORV_SUITE) + "/docs/" + name);
  }
  // The refinement program's guide, from the suite folder, long enough for
  // the control-file place it opens at.
  p.state.dirs.suite_dir = KORV_SUITE;
  std::vector<std::string> boxes;
  Text_Hooks h;
  h.box = [&](const std::string&, const std::string& t) { boxes.push_back(t); };
  pravelin_ins_affichage(p, h);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  const gui::WindowRecord* w = gui::find_window(p.plot.refinement_guide_window);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->title, std::string("Pravelin user's guide: ") + KORV_SUITE + "/docs/pravelin.ins");
  EXPECT_EQ(w->text.scroll_line, 492);
  EXPECT_GE(std::count(w->text.text.begin(), w->text.text.end(), '\n'), 492);
}

TEST_F(CurvidexTexts, GuideInTheEditorAndListsOfFiles) {
  std::ofstream(dir / "docs" / "curvidex.new") << "news\n";
  s.editor_program.command = "/usr/bin/editor";
  std::vector<std::string> started, boxes;
  Text_Hooks h;
  h.start = [&](const std::vector<std::string>& a) {
    started = a;
    return true;
  };
  h.box = [&](const std::string&, const std::string& t) { boxes.push_back(t); };
  EXPECT_TRUE(edit_user_guide(p, s, "curvidex.new", h));
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[0], "/usr/bin/editor");
  EXPECT_EQ(started[1], (dir / "docs" / "curvidex.new").string());  // blanks kept in one argument
  EXPECT_FALSE(edit_user_guide(p, s, "pv2k.inf", h));
  EXPECT_EQ(boxes.back(), (dir / "docs" / "pv2k.inf").string() + " does not exist");
  // The list of loaded files: three heading lines, then one a file.
  write_filenames_in_a_window(p, true);
  EXPECT_EQ(gui::line_window_text(p.plot.file_names_window), "\n> List of data filenames :\n");
  {
    const gui::WindowRecord* w = gui::find_window(p.plot.file_names_window);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->text.font_face, "courier");
    EXPECT_EQ(w->text.font_points, 8);
  }
  put_pattern(p, 1, {1.0f}, {1.0f});
  p.store.data_file_features(1).short_name = "run1.dat";
  write_filenames_in_a_window(p, true);
  EXPECT_EQ(gui::line_window_text(p.plot.file_names_window), "\n> List of data filenames :\n\n     1. run1.dat");
  // The first name set apart from the following ones by its colour, the
  // heading lines in the window's own.
  for (int n : {2, 3}) {
    SCOPED_TRACE(n);
    for (int k = 2; k <= n; ++k) {
      put_pattern(p, k, {1.0f}, {1.0f});
      p.store.data_file_features(k).short_name = "run" + std::to_string(k) + ".dat";
    }
    write_filenames_in_a_window(p, true);
    const gui::WindowRecord* w = gui::find_window(p.plot.file_names_window);
    ASSERT_NE(w, nullptr);
    const auto& runs = w->text.colour_runs;
    ASSERT_EQ(runs.size(), size_t(n));
    EXPECT_EQ(w->text.text.substr(runs[0].start, runs[0].length), "     1. run1.dat");
    for (int k = 2; k <= n; ++k) {
      EXPECT_EQ(w->text.text.substr(runs[size_t(k - 1)].start, runs[size_t(k - 1)].length),
                "     " + std::to_string(k) + ". run" + std::to_string(k) + ".dat");
      EXPECT_NE(runs[size_t(k - 1)].colour, runs[0].colour);
      EXPECT_EQ(runs[size_t(k - 1)].colour, runs[1].colour);
    }
  }
  write_filenames_in_a_window(p, false);
  EXPECT_EQ(p.plot.file_names_window, -1);
  // No settings file: the dimensions in force.
  curvidex_set(p, s, h);
  EXPECT_EQ(boxes.back(), "Curvidex setting file (curvidex.set) does not exist. Default parameters values will be used");
  EXPECT_NE(gui::line_window_text(p.plot.settings_window).find(" Max_Patterns =      3! max. number of patterns"),
            std::string::npos);
}

TEST_F(CurvidexTexts, DataFileInformation) {
  put_pattern(p, 1, {10.0f, 20.0f, 30.0f}, {1.5f, 2.5f, 3.0f});
  put_pattern(p, 2, {}, {});
  p.store.data_file_features(1).short_name = "a_rather_long_name.dat";
  p.store.data_file_features(1).format_code = 1;
  p.store.curvidex_data_file(1).label = "1. Free format (X, Y, sigma) with a long label";
  p.store.Xmin(1) = 10, p.store.Xmax(1) = 30, p.store.Ymin(1) = 1.5f, p.store.Ymax(1) = 3;
  display_file_infos(p);
  EXPECT_EQ(gui::find_window(p.plot.file_infos_window)->title, "Constant wavelength data: plot in 2theta (deg.) space:");
  std::vector<std::string> v;
  std::istringstream in(gui::line_window_text(p.plot.file_infos_window));
  for (std::string l; std::getline(in, l);) v.push_back(l);
  ASSERT_EQ(v.size(), 4u);
  // The name cut to 12, the label to 22, five values (the last the sum of Y, 7).
  EXPECT_EQ(v[2], "   1  a_rather_lon  1. Free format (X, Y,        3          1.50000          3.00000"
                  "         10.00000         30.00000          7.00000");
  EXPECT_EQ(v[3].substr(0, 50), "   2" + std::string(45, ' ') + "0");  // blank name and label, 0 points
  EXPECT_EQ(v[3].substr(v[3].size() - 7), "0.00000");
  p.state.x.x_space = 3;
  p.state.x.two_theta_data = false, p.state.x.tof_data = true;
  EXPECT_EQ(file_infos_title(p), "Time of flight data: plot in d(A) space");
  // The window comes to the front.
  EXPECT_NE(gui::recording_log().find("window " + std::to_string(p.plot.file_infos_window) + " front\n"), std::string::npos);
}

// Numbers too wide for their field are written as asterisks, the other
// columns keeping their places.
TEST_F(CurvidexTexts, NumbersTooWideForTheirFieldShowAsterisks) {
  put_pattern(p, 1, {10.0f, 20.0f}, {1.0e10f, 1.0e10f});
  p.store.nombre_de_points(1) = 1234567;  // seven digits in an I6 field
  p.store.Xmin(1) = 10, p.store.Xmax(1) = 20, p.store.Ymin(1) = 1.0e10f, p.store.Ymax(1) = 2.0e10f;
  display_file_infos(p);
  std::vector<std::string> v;
  std::istringstream in(gui::line_window_text(p.plot.file_infos_window));
  for (std::string l; std::getline(in, l);) v.push_back(l);
  ASSERT_EQ(v.size(), 3u);
  // 1e10 as F15.5 takes 17 characters; the sum of the ten stored Y (two of
  // 1e10, the rest 0) as well.
  EXPECT_EQ(v[2].substr(42), "  ******  " + std::string(15, '*') + "  " + std::string(15, '*') +
                                 "         10.00000         20.00000  " + std::string(15, '*'));
  // The lists of the mouse modes: F12.5 holds at most 999999.99999.
  p.plot.peak_position = {1.0e9f}, p.plot.peak_intensity = {12.5f}, p.plot.peak_background = {0.0f};
  write_peaks_window(p, 1);
  EXPECT_NE(gui::line_window_text(p.plot.peaks_window).find("\n    1  ************      12.50000       0.00000"),
            std::string::npos);
  p.plot.background_x = {-123456.7f}, p.plot.background_y = {3.0f};
  write_background_window(p, 1);
  EXPECT_NE(gui::line_window_text(p.plot.background_window).find("\n    1  ************       3.00000"),
            std::string::npos);
}

// A guide shows the whole file, opened at its line (the lines above it a
// scroll away), and flashes; the help sections open at their top.
TEST_F(CurvidexTexts, GuidesOpenAtTheirLine) {
  {
    std::ofstream out(dir / "docs" / "wdicvol04.ins");
    for (int i = 1; i <= 100; ++i) out << "guide line " << i << "\r\n";
  }
  std::vector<std::string> boxes;
  Text_Hooks h;
  h.box = [&](const std::string&, const std::string& t) { boxes.push_back(t); };
  windic_ins_affichage(p, h);
  const int w = p.plot.dicvol_guide_window;
  ASSERT_NE(gui::find_window(w), nullptr);
  const std::string text = gui::line_window_text(w);
  EXPECT_EQ(text.substr(0, 13), "guide line 1\n");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 99);
  EXPECT_EQ(gui::find_window(w)->text.scroll_line, 67);
  EXPECT_EQ(gui::find_window(w)->text.scroll_column, 1);
  const std::string log = gui::recording_log();
  EXPECT_NE(log.find("text " + std::to_string(w) + " scroll-to 67,1\nwindow " + std::to_string(w) + " flash\n"),
            std::string::npos);
  EXPECT_TRUE(boxes.empty());
  // A missing guide: a message, no window; the DICVOL guide stays open.
  treor_ins_affichage(p, h);
  EXPECT_EQ(p.plot.treor_guide_window, -1);
  EXPECT_NE(gui::find_window(w), nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], (dir / "docs" / "treor.ins").string() + " does not exist ");
  curvidex_ins_text(p, "4.1 Automatic peak search", "4.4 Select background ");
  EXPECT_EQ(gui::find_window(p.plot.help_window)->text.scroll_line, 1);
  EXPECT_NE(gui::recording_log().find("window " + std::to_string(p.plot.help_window) + " flash\n"), std::string::npos);
}

// Each guide has its own window: opening another guide leaves it open, and
// opening the same guide again replaces it.
TEST_F(CurvidexTexts, EachGuideKeepsItsOwnWindow) {
  for (const char* name : {"wdicvol04.ins", "treor.ins", "supercel.ins"}) std::ofstream(dir / "docs" / name) << "line\n";
  auto open_titled = [](const std::string& start) {
    int n = 0;
    for (int id : gui::window_ids())
      if (const gui::WindowRecord* w = gui::find_window(id); w && w->open && w->title.rfind(start, 0) == 0) ++n;
    return n;
  };
  Text_Hooks h;
  windic_ins_affichage(p, h);
  treor_ins_affichage(p, h);
  supercell_ins_affichage(p, h);
  treor_ins_affichage(p, h);
  EXPECT_EQ(open_titled("WinDICVOL04 user's guide: "), 1);
  EXPECT_EQ(open_titled("WinTREOR90 user's guide: "), 1);
  EXPECT_EQ(open_titled("SuperCell user's guide: "), 1);
  EXPECT_EQ(gui::find_window(p.plot.dicvol_guide_window)->title.rfind("WinDICVOL04", 0), 0u);
  EXPECT_EQ(gui::find_window(p.plot.treor_guide_window)->title.rfind("WinTREOR90", 0), 0u);
}

}  // namespace curvidex_texts_test
