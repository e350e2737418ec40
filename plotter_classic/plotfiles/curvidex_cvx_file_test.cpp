/*
 * Checks that a plot session survives the trip to its text file and back, and that shortened or
 * damaged files are read or refused as expected. Four tests start from session(), turn it into
 * lines with cvx_lines and read them back, three of them after replacing lines by index. The other
 * four fill a small curvidex_params and call save_as_cvx, with lambdas in place of the dialog and
 * the message box. The indices rest on the layout that three patterns give: column heads at 14,
 * patterns at 15 to 17, closing dashes at 18. A line added to the layout moves them.
 */
#include "curvidex_cvx_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "curvidex_store.h"
#include "korv_test_files.h"
#include "korv_text.h"

namespace curvidex_cvx_file_test {

using namespace curvidex_classic;

// The three names cover the ways a name is written: within 24 characters, longer than that, and
// quoted. Other tests count on this sample having three patterns, a Y shift of 250 and a 3D step
// of 2, so a change here changes what they expect.
Plot_Session_File session() {
  Plot_Session_File s;
  s.view.main_legend = "LaMnO3 at 50 K";
  s.view.x_legend = "2 Theta (deg.)";
  s.view.xmin = 3.0f, s.view.xmax = 160.0f, s.view.ymin = -100.0f, s.view.ymax = 9000.0f;
  // Only the Y axis gets a fixed number of intervals; X stays automatic, so the read-back shows
  // that the two settings do not mix.
  s.view.auto_y_major_intervals = false, s.view.y_major_intervals = 6;
  s.view.colours[2] = 255;
  s.view.fonts[3] = {"Courier New", 11, false, true, false, false, 0.0f};
  s.view.file_name_position = {0.65f, 0.3f, 0.0f};
  s.total_shift_y = 250.0f;
  s.lines_3d_step = 2;
  s.data_directory = "/data/lamno3 runs/";
  // The braces follow the member order: name, format code, features, legend, X and Y multipliers,
  // X and Y offsets. The inner ones run colour, marker type, marker size, style, pen width.
  // Reordering the members would move these numbers to other fields, often without an error.
  Session_Pattern a{"LaMnO3_50k.gsas", 11, {255, 1, 2.0f, 1, 1}, "LaMnO3 50 K", 1.0f, 2.0f, 0.0f, 10.0f};
  Session_Pattern b{"a_name_of_thirty_characters.xy", 1, {65280, 3, 1.5f, 0, 2}, "second", 1.0f, 1.0f, 0.5f, 0.0f};
  Session_Pattern c{"with, comma/slash.dat", 1, {0, 4, 1.0f, 1, 1}, "third", 1.0f, 1.0f, 0.0f, 0.0f};
  s.patterns = {a, b, c};
  return s;
}

// Returns the path so that the call can stand as the first argument of lecture_fichier_cvx. Tests
// reuse one file name, and each call puts the new lines in place of the old.
std::string write(const std::string& path, const std::vector<std::string>& lines) {
  korv::test::write_lines(path, lines);
  return path;
}

// Pins the columns of the written pattern lines first, then reads the same lines back and compares
// fields. A failure in the first half points at the writer, one in the second half at the reader
// or at both.
TEST(CurvidexCvxFile, NamesWithBlanksReadBack) {
  korv::test::Scratch_Dir dir("cvx");
  const Plot_Session_File s = session();
  const std::vector<std::string> lines = cvx_lines(s);
  EXPECT_EQ(lines[0], "[X_space]:   1  0");
  EXPECT_EQ(lines[13].size(), 180u);
  EXPECT_EQ(lines[14].size(), 180u);
  // Two blanks and the name padded to 24 characters make 26, so the format code begins at index 26
  // and is right-aligned in five characters.
  EXPECT_EQ(lines[15].substr(0, 26), "  " + korv::fixed_text("LaMnO3_50k.gsas", 24));
  EXPECT_EQ(lines[15].substr(26, 5), "   11");
  // 30 characters: a field of 48.
  EXPECT_EQ(lines[16].substr(2 + 48, 5), "    1");
  // The name has 21 characters, 23 with its quotes, so one blank fills the field of 24.
  EXPECT_EQ(lines[17].substr(0, 26), "  \"with, comma/slash.dat\" ");
  Plot_Session_File back;
  std::string where, warning;
  ASSERT_TRUE(lecture_fichier_cvx(write((dir.path / "s.cvx").string(), lines), 15, back, where, warning)) << where;
  // An ASSERT, because the loop below indexes three patterns and must not run on a shorter list.
  ASSERT_EQ(back.patterns.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(back.patterns[k].file_name, s.patterns[k].file_name);
    EXPECT_EQ(back.patterns[k].legend, s.patterns[k].legend);
    EXPECT_EQ(back.patterns[k].features, s.patterns[k].features);
    EXPECT_EQ(back.patterns[k].coef_mult_y, s.patterns[k].coef_mult_y);
    EXPECT_EQ(back.patterns[k].offset_x, s.patterns[k].offset_x);
  }
  EXPECT_EQ(back.data_directory, "/data/lamno3 runs/");
  EXPECT_EQ(back.view.main_legend, "LaMnO3 at 50 K");
  EXPECT_EQ(back.view.ymax, 9000.0f);
  EXPECT_EQ(back.view.y_major_intervals, 6);
  EXPECT_TRUE(back.view.auto_x_major_intervals);
  EXPECT_EQ(back.view.colours, s.view.colours);
  EXPECT_EQ(back.view.fonts[3], s.view.fonts[3]);
  EXPECT_FLOAT_EQ(back.view.file_name_position.x, 0.65f);
  EXPECT_EQ(back.total_shift_y, 250.0f);
  EXPECT_EQ(back.lines_3d_step, 2);
}

// A legend-position line with nothing after its colon leaves that legend
// where the plot had it; one that does not read gives its default.
TEST(CurvidexCvxFile, LegendPositionLines) {
  korv::test::Scratch_Dir dir("cvx_legends");
  // The two positions differ in each number, so a kept position cannot be taken for the default. A
  // line with only 0.3 must give the whole default, x = 0.6, and not 0.3 completed by default
  // values.
  const Text_Position before{0.5f, 0.8f, 10.0f}, x_default{0.6f, 0.92f, 0.0f};
  struct Case {
    const char* line;
    Text_Position expected;
  } cases[] = {
      {"   X legend:     ", before},
      {"   X legend:", before},
      {"   X legend:  0.300  0.400   5.0", {0.3f, 0.4f, 5.0f}},
      {"  0.300  0.400   5.0", {0.3f, 0.4f, 5.0f}},
      {"   X legend:  abc", x_default},
      {"   X legend:  0.3", x_default},
  };
  std::vector<std::string> lines = cvx_lines(session());
  // size() is unsigned: with fewer than five lines, size() - 5 would wrap round to a huge index.
  ASSERT_GE(lines.size(), 5u);
  ASSERT_EQ(lines[lines.size() - 5], "[LEGENDS POSITIONS AND ROTATION]");
  for (const Case& c : cases) {
    // The X legend line is the first of the four lines under the heading, hence size() - 4.
    lines[lines.size() - 4] = c.line;
    Plot_Session_File back;
    // Set before the read, since the reader leaves alone what the file does not give; a position
    // still equal to this one afterwards was kept.
    back.view.x_legend_position = before;
    std::string where, warning;
    ASSERT_TRUE(lecture_fichier_cvx(write((dir.path / "s.cvx").string(), lines), 15, back, where, warning)) << where;
    EXPECT_EQ(back.view.x_legend_position, c.expected) << c.line;
    EXPECT_FLOAT_EQ(back.view.file_name_position.x, 0.65f) << c.line;
  }
}

TEST(CurvidexCvxFile, ShortLayoutsAndRepairedValues) {
  korv::test::Scratch_Dir dir("cvx_short");
  std::vector<std::string> lines = cvx_lines(session());
  // After the width 0.95 come the nine integers of view.frame, counted from 0, so the 12 is
  // frame[7]. The width and the 12 are the two values expected back changed, as 0.7 and 3.
  lines[10] = "[Frame features]:           0.95    3    3    3    1    1    4    4   12    3";
  // These column heads have no multiplier or offset columns, and neither has the row below, so the
  // reader has to supply 1 and 0 itself.
  lines[14] = "  File_name              format   color       marker_type   marker_size     style  pen_width         title";
  lines[15] = "  LaMnO3_50k.gsas           11  255       1        2.00          1          1        legend";
  // Keeps indices 0 to 17, through the third pattern; the closing dashes and the colours are then
  // added by hand, and nothing follows them.
  lines.resize(18);
  lines.push_back(std::string(180, '-'));
  lines.push_back("[COLORS]:");
  // Nine different values, 1000 to 1008, so a colour read into the wrong place would show.
  for (int k = 0; k < 9; ++k) lines.push_back("   main title             :  " + std::to_string(1000 + k));
  Plot_Session_File back;
  std::string where, warning;
  // The limit of 2 meets three pattern rows. The read still succeeds, although the file stops
  // after the colours.
  ASSERT_TRUE(lecture_fichier_cvx(write((dir.path / "s.cvx").string(), lines), 2, back, where, warning)) << where;
  EXPECT_EQ(back.view.frame_width, 0.7f);
  EXPECT_EQ(back.view.frame[7], 3);  // minor X tics length 12 -> 3
  ASSERT_EQ(back.patterns.size(), 2u);  // the third is beyond Max_Patterns
  EXPECT_NE(warning.find("Increase MaxPoints"), std::string::npos);
  EXPECT_EQ(back.patterns[0].features.colour, 255);
  EXPECT_EQ(back.patterns[0].coef_mult_x, 1.0f);
  EXPECT_EQ(back.patterns[0].offset_y, 0.0f);
  EXPECT_EQ(back.view.colours[8], 1008);
  EXPECT_TRUE(back.list_closed);
  // The same list ending the file, without its closing dashes: the rest of
  // the view is left as it was, and no box asks for more room.
  {
    std::vector<std::string> open = lines;
    open.resize(18);
    Plot_Session_File cut;
    ASSERT_TRUE(lecture_fichier_cvx(write((dir.path / "open.cvx").string(), open), 2, cut, where, warning)) << where;
    ASSERT_EQ(cut.patterns.size(), 2u);
    EXPECT_FALSE(cut.list_closed);
    // `warning` still holds the text of the earlier read, so an empty string here also shows that
    // the reader clears it.
    EXPECT_EQ(warning, "");
  }
  // The list closed by its dashes and the file ending there: the colour
  // head cannot be read, and the box names that line.
  {
    std::vector<std::string> head = lines;
    // Keeps indices 0 to 18, so the closing dashes are the last line.
    head.resize(19);
    Plot_Session_File cut;
    EXPECT_FALSE(lecture_fichier_cvx(write((dir.path / "head.cvx").string(), head), 2, cut, where, warning));
    EXPECT_EQ(where, "separator");
    // With the head line present the failure moves one step on, to the first colour.
    head.push_back("[COLORS]:");
    EXPECT_FALSE(lecture_fichier_cvx(write((dir.path / "head.cvx").string(), head), 2, cut, where, warning));
    EXPECT_EQ(where, "main title color");
  }

  // A pattern line that does not read names the line.
  lines[15] = "  file.dat   x  255  1  2.0  1  1  legend";
  // The format code is "x", which is not a number. The list is otherwise the one that was read
  // without failure above.
  EXPECT_FALSE(lecture_fichier_cvx(write((dir.path / "s.cvx").string(), lines), 15, back, where, warning));
  EXPECT_EQ(where, "\"File_name  format ...\"");
  // X space 2 cannot be restored.
  lines[0] = "[X_space]:   2  0";
  EXPECT_FALSE(lecture_fichier_cvx(write((dir.path / "s.cvx").string(), lines), 15, back, where, warning));
  EXPECT_EQ(where, "line 1 (X_space:)");
}

// A view line is read only under its whole key; the hidden-part line
// gives its step only with exactly two values.
TEST(CurvidexCvxFile, ViewLinesReadUnderTheirWholeKey) {
  korv::test::Scratch_Dir dir("cvx_keys");
  struct Case {
    std::size_t line;
    std::string text;
    float shift_y;
    bool x_grid;
    int step;
  };
  // session() writes shift 250, grid off and step 2, so 250 and 2 belong to lines that the case
  // did not touch. A 0 is the default of a fresh Plot_Session_File, left there when the line was
  // not taken. In the last case the key is right but three values follow it, so the step stays 0.
  const Case cases[] = {
      {6, "[X_shift Y_shift]:   0.0  12.5", 12.5f, false, 2},
      {6, "[X_shift]:   0.0  12.5", 0.0f, false, 2},
      {9, "[Grid (X and Y)]:   1  0", 250.0f, true, 2},
      {9, "[Grid]:   1  0", 250.0f, false, 2},
      {11, "[Hidden part / 3Dlines step]:   1  3", 250.0f, false, 3},
      {11, "[Hidden part]:   1  3", 250.0f, false, 0},
      {11, "[Hidden part / 3Dlines step]:   1  3  4", 250.0f, false, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = cvx_lines(session());
    lines[c.line] = c.text;
    Plot_Session_File back;
    std::string where, warning;
    ASSERT_TRUE(lecture_fichier_cvx(write((dir.path / "s.cvx").string(), lines), 15, back, where, warning)) << where;
    EXPECT_EQ(back.total_shift_y, c.shift_y) << c.text;
    EXPECT_EQ(back.view.x_grid, c.x_grid) << c.text;
    EXPECT_EQ(back.lines_3d_step, c.step) << c.text;
  }
}

TEST(CurvidexCvxFile, SavedFromTheStoreAndListedBack) {
  korv::test::Scratch_Dir dir("cvx_store");
  curvidex_params p;
  p.dims.Max_Patterns = 3;
  p.dims.MaxPoints = 5;
  ASSERT_EQ(allocate_arrays(p), "");
  // Slots count from 1, and the values depend on i (colour 510 and multiplier 2 for i = 2), so a
  // mix-up of slots would show.
  for (int i = 1; i <= 2; ++i) {
    p.store.trace_pattern(i) = 1;
    p.store.data_file_features(i).full_path = "/data/run " + std::to_string(i) + ".dat";
    p.store.data_file_features(i).short_name = "run " + std::to_string(i);
    p.store.data_file_features(i).format_code = 1;
    p.store.pattern_features(i) = {i * 255, i, 1.5f, 1, i};
    p.store.total_coef_mult_Y(i) = float(i);
  }
  p.state.selection.nb_patterns = 2;
  std::vector<std::string> boxes;
  Plot_File_Services svc;
  svc.box = [&](const std::string&, const std::string& m) { boxes.push_back(m); };
  svc.save_dialog = [&](const std::string&, const std::string&, const std::string&, const std::string&) {
    return (dir.path / "session.CVX").string();
  };
  // Another X space cannot be saved.
  p.state.x.x_space = 3;
  EXPECT_EQ(save_as_cvx(p, {}, svc), "");
  EXPECT_EQ(boxes.back(), "Please plot in 2Theta/TOF/Energy space !");
  p.state.x.x_space = 1;
  const std::string path = save_as_cvx(p, {}, svc);
  EXPECT_EQ(path, (dir.path / "session.CVX").string());
  Plot_Session_File s;
  std::string where, warning;
  ASSERT_TRUE(lecture_fichier_cvx(path, 3, s, where, warning)) << where;
  ASSERT_EQ(s.patterns.size(), 2u);
  // The name is the full path without its folder and keeps ".dat"; the legend comes from the short
  // name, which has none.
  EXPECT_EQ(s.patterns[1].file_name, "run 2.dat");
  EXPECT_EQ(s.patterns[1].legend, "run 2");
  curvidex_params q;
  // The sizes have to be in place before allocate_arrays makes the store from them.
  q.dims = p.dims;
  ASSERT_EQ(allocate_arrays(q), "");
  ASSERT_TRUE(cvx_to_store(s, q));
  // The folder is that of the session file, not the "/data" the patterns came from, because saving
  // writes the chosen folder as the data directory.
  EXPECT_EQ(q.store.data_file_features(2).full_path, (dir.path / "run 2.dat").string());
  EXPECT_EQ(q.store.total_coef_mult_Y(2), 2.0f);
  EXPECT_EQ(q.store.pattern_features(2), p.store.pattern_features(2));
  EXPECT_EQ(q.state.selection.nb_patterns, 2);
}

// The name chosen for a session gets ".CVX" only when it holds no dot at
// all: a dot of its own name or of a folder leaves it as typed.
TEST(CurvidexCvxFile, ExtensionOnlyForANameWithoutADot) {
  korv::test::Scratch_Dir dir("cvx_extension");
  // The typed names, create_directories and the exists() checks are relative, so the scratch
  // folder has to be current before any of them is used.
  const korv::test::Current_Folder here(dir.path);
  std::filesystem::create_directories("my.dir");
  struct Case {
    const char* typed;
    const char* written;
  };
  for (const Case& c : {Case{"session", "session.CVX"}, Case{"session.old", "session.old"},
                        Case{"my.dir/sess", "my.dir/sess"}}) {
    curvidex_params p;
    p.dims.Max_Patterns = 2;
    p.dims.MaxPoints = 3;
    ASSERT_EQ(allocate_arrays(p), "");
    p.store.trace_pattern(1) = 1;
    p.store.data_file_features(1).full_path = "/data/run.dat";
    p.store.data_file_features(1).short_name = "run";
    p.store.data_file_features(1).format_code = 1;
    p.state.selection.nb_patterns = 1;
    p.state.x.x_space = 1;
    Plot_File_Services svc;
    svc.box = [](const std::string&, const std::string&) {};
    svc.save_dialog = [&](const std::string&, const std::string&, const std::string&, const std::string&) {
      return std::string(c.typed);
    };
    EXPECT_EQ(save_as_cvx(p, {}, svc), c.written) << c.typed;
    EXPECT_TRUE(std::filesystem::exists(c.written)) << c.typed;
  }
}

// A session file that cannot be written is reported as an open error
// without a message: "! Problem !" titled with the short name, and with
// logging on the lines " => ! Problem !" and " "; no file is left.
TEST(CurvidexCvxFile, AnUnwritableSessionIsAProblem) {
  korv::test::Scratch_Dir dir("cvx_unwritable");
  // Each round has its own log name; with a shared one, the file left by the first round would
  // spoil the check that no log is written in the second.
  for (const bool logging : {true, false}) {
    curvidex_params p;
    p.dims.Max_Patterns = 3;
    p.dims.MaxPoints = 5;
    ASSERT_EQ(allocate_arrays(p), "");
    p.store.trace_pattern(1) = 1;
    p.store.data_file_features(1).full_path = "/data/run.dat";
    p.store.data_file_features(1).short_name = "run";
    p.store.data_file_features(1).format_code = 1;
    p.state.selection.nb_patterns = 1;
    p.state.x.x_space = 1;
    const std::string log = (dir.path / (logging ? "on.log" : "off.log")).string();
    p.state.dirs.log_enabled = logging;
    p.state.dirs.log_file_name = log;
    std::vector<std::pair<std::string, std::string>> boxes;
    Plot_File_Services svc;
    svc.box = [&](const std::string& t, const std::string& m) { boxes.emplace_back(t, m); };
    // The folder in this path is never created, which is what makes opening the file fail.
    svc.save_dialog = [&](const std::string&, const std::string&, const std::string&, const std::string&) {
      return (dir.path / "no such folder" / "sess.CVX").string();
    };
    EXPECT_EQ(save_as_cvx(p, {}, svc), "");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, "Curvidex message:sess.CVX");
    // rfind(text, 0) == 0 tests only that the message starts with this line; whatever follows it
    // is left open.
    EXPECT_EQ(boxes[0].second.rfind("! Problem !\n", 0), 0u) << boxes[0].second;
    EXPECT_FALSE(p.state.command.read_ok);
    EXPECT_FALSE(std::filesystem::exists(dir.path / "no such folder" / "sess.CVX"));
    if (logging) {
      EXPECT_EQ(korv::test::read_file(log), " => ! Problem !\n \n");
    } else {
      EXPECT_FALSE(std::filesystem::exists(log));
    }
  }
}

// The first line of a saved session gives the plot's X space and kind of
// data: 1 with 0 (constant wavelength), 1 (time of flight) or 2 (energy
// dispersive); a microstructure plot is X space 0 with -1 (Williamson-Hall)
// or -2 (size-strain), and the plot is left in X space 0.
TEST(CurvidexCvxFile, FirstLineGivesTheKindOfData) {
  korv::test::Scratch_Dir dir("cvx_kind");
  struct Case {
    bool tof, energy, mic, whp, ass;
    const char* line;
    int x_space_after;
  };
  // The microstructure rows also get two_theta_data set below, because neither tof nor energy is
  // true, so the microstructure flag has to win over it when the line is written.
  const Case cases[] = {
      {false, false, false, false, false, "[X_space]:   1  0", 1},
      {true, false, false, false, false, "[X_space]:   1  1", 1},
      {false, true, false, false, false, "[X_space]:   1  2", 1},
      {false, false, true, true, false, "[X_space]:   0 -1", 0},
      {false, false, true, false, true, "[X_space]:   0 -2", 0},
  };
  for (const Case& c : cases) {
    curvidex_params p;
    p.dims.Max_Patterns = 2;
    p.dims.MaxPoints = 3;
    ASSERT_EQ(allocate_arrays(p), "");
    p.store.trace_pattern(1) = 1;
    p.store.data_file_features(1).full_path = "/data/run.dat";
    p.store.data_file_features(1).short_name = "run";
    p.store.data_file_features(1).format_code = c.mic ? 202 : 1;
    p.state.selection.nb_patterns = 1;
    p.state.x.two_theta_data = !c.tof && !c.energy;
    p.state.x.tof_data = c.tof;
    p.state.x.energy_data = c.energy;
    p.state.kind.microstructure_plot = c.mic;
    p.state.kind.whp_plot = c.whp;
    p.state.kind.ass_plot = c.ass;
    Plot_File_Services svc;
    svc.box = [](const std::string&, const std::string&) {};
    svc.save_dialog = [&](const std::string&, const std::string&, const std::string&, const std::string&) {
      return (dir.path / "kind.cvx").string();
    };
    const std::string path = save_as_cvx(p, {}, svc);
    // Stops here on a failed save, since the next check takes the first line of the file.
    ASSERT_FALSE(path.empty()) << c.line;
    EXPECT_EQ(korv::test::read_lines(path).front(), c.line);
    EXPECT_EQ(p.state.x.x_space, c.x_space_after) << c.line;
    // Read back, the line gives the same kind.
    Plot_Session_File back;
    std::string where, warning;
    ASSERT_TRUE(lecture_fichier_cvx(path, 2, back, where, warning)) << where;
    EXPECT_EQ(back.view.mic_file_shown, c.mic) << c.line;
    EXPECT_EQ(back.view.williamson_hall_plot, c.whp) << c.line;
    EXPECT_EQ(back.view.size_strain_plot, c.ass) << c.line;
    // The order of the conditions matters: microstructure is decided first (-1 or -2), then energy
    // (2), then time of flight (1), and 0 is what remains.
    EXPECT_EQ(back.view.data_kind, c.mic ? (c.whp ? -1 : -2) : c.energy ? 2 : c.tof ? 1 : 0) << c.line;
  }
}

}  // namespace curvidex_cvx_file_test
