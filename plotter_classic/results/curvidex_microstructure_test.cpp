// Microstructure plots: the .mic file our refinement writes, the plot files
// and their round trip, the two coordinate systems, the Williamson-Hall line.
#include "curvidex_microstructure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "curvidex_store.h"
#include "korv_io_format.h"
#include "curvidex_results_test_support.h"
#include "korv_test_files.h"
#include "refine_final_output.h"
#include "refine_output_test_job.h"

namespace curvidex_microstructure_test {

using namespace curvidex_classic;
namespace fs = std::filesystem;

using curvidex_results_test::put;

struct Session {
  curvidex_params p;
  std::vector<std::string> boxes;
  Report_Sinks out;
  explicit Session(int max_points = 15000) {
    curvidex_results_test::new_store(p, Store_Dimensions{15, max_points, 6000}, curvidex_results_test::no_env);
    out.box = [this](const std::string& title, const std::string& text) { boxes.push_back(title + "|" + text); };
  }
  bool read(const std::string& file, int code) {
    p.state.results.file_to_read = file;
    p.state.results.format_to_read = code;
    lecture_mic_file(p, out);
    return p.state.command.read_ok;
  }
  bool saw(const std::string& text) const { return curvidex_results_test::saw(boxes, text); }
};

class Microstructure : public curvidex_results_test::In_Scratch {};

// The .mic file of a refinement whose Gaussian widths are all instrumental
// (HGo = HGi) and whose Lorentzian widths are HLo 0.2, HLi 0.05: beta* =
// betaL = (pi/2)(HLo - HLi)(pi/180) cos(theta) / lambda x 1000 (integral
// breadth of a Lorentzian of FWHM H: (pi/2) H; International Tables C,
// 5.2.4), X = s = 2 sin(theta) / lambda.
class WrittenMic : public refine::output_test::Output_Test {};

TEST_F(WrittenMic, RefinementMicFileInBothCoordinates) {
  using namespace refine;
  using namespace refine::output_test;
  Make_Microstructure_Job();
  int nph = 1;
  Final_Output(nph);
  ASSERT_TRUE(fs::exists("job1.mic"));
  Session S;
  ASSERT_TRUE(S.read("job1.mic", Mic_Code_Pravelin)) << (S.boxes.empty() ? "" : S.boxes.front());
  const int c = S.p.state.selection.nb_patterns;
  ASSERT_EQ(c, 1);
  ASSERT_EQ(S.p.store.nombre_de_points(1), 3);  // the summary after the blank line is not read
  EXPECT_TRUE(S.p.state.results.mic_hkl);
  const char* labels[] = {"(  1  0  0)", "(  1  1  0)", "(  1  1  1)"};
  const float tt[] = {30.0f, 60.0f, 90.0f};
  for (int i = 1; i <= 3; ++i) {
    // s = 1/d = 2 sin(theta) / lambda.
    EXPECT_NEAR(S.p.store.X(i, 1), 2.0 * std::sin(tt[i - 1] * M_PI / 360.0) / 1.54056, 1e-4);
    const double th = tt[i - 1] * M_PI / 360.0;
    EXPECT_NEAR(S.p.store.Y(i, 1), M_PI / 2.0 * 0.15 * M_PI / 180.0 * std::cos(th) / 1.54056 * 1000.0, 2e-4);
    EXPECT_EQ(S.p.store.H_ref(i).index_text, labels[i - 1]);
  }
  EXPECT_EQ(S.p.store.data_file_features(1).short_name, "job1.mic");
  // The same file in size-strain coordinates.
  Session A;
  A.p.state.kind.ass_plot = true;
  ASSERT_TRUE(A.read("job1.mic", Mic_Code_Pravelin));
  for (int i = 1; i <= 3; ++i) {
    const double s = S.p.store.X(i, 1), b = S.p.store.Y(i, 1);
    EXPECT_NEAR(A.p.store.X(i, 1), b / (s * s), 1e-3);
    EXPECT_NEAR(A.p.store.Y(i, 1), (b / s) * (b / s), 1e-2);
  }
}

// A .MIC line is read in its whole layout, its tail (2theta, HpVo, eta,
// Icalc, Iobs, Beta_TCH in columns 131-184) included: a tail that does not
// read fails the file; a line that ends before it reads the tail as zero.
TEST_F(Microstructure, MicLinesReadInTheirWholeLayout) {
  const std::string fields = "(9f10.4,f10.2,f10.4,3i6)";
  const std::string head = korv::io::fmt(fields, 0.25, 0.1, 0.1, 0.2, 0.05, 0.0, 1.2, 1.2, 1.3, 833.33, 0.12, 1, 0, 0);
  const std::string second = korv::io::fmt(fields, 0.35, 0.1, 0.1, 0.2, 0.05, 0.0, 1.4, 1.4, 1.5, 714.29, 0.1, 1, 1, 0);
  const std::string tail = korv::io::fmt("(2x,3f8.4,2f10.2,f10.4)", 33.4, 0.21, 0.5, 1200.0, 1190.5, 1.25);
  ASSERT_EQ((head + tail).size(), 184u);
  const struct {
    const char* file;
    std::string second_tail;
    bool read;
  } cases[] = {
      {"whole.mic", tail, true},
      {"short.mic", "", true},
      {"letters.mic", "  " + std::string(54, 'x'), false},
      {"shifted.mic", "  33.4000  0.2100  0.5000   1200.00   1190.50 1.2500x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    put(c.file, "! a refinement's header\n" + head + tail + "\n" + second + c.second_tail + "\n");
    Session S;
    EXPECT_EQ(S.read(c.file, Mic_Code_Pravelin), c.read);
    if (c.read) {
      ASSERT_EQ(S.p.store.nombre_de_points(1), 2);
      EXPECT_FLOAT_EQ(S.p.store.X(2, 1), 0.35f);
      EXPECT_FLOAT_EQ(S.p.store.Y(2, 1), 1.4f);
      EXPECT_EQ(S.p.store.H_ref(2).index_text, "(  1  1  0)");
    } else {
      EXPECT_TRUE(S.saw("!! Erroneous PVMIC format !!"));
      EXPECT_EQ(S.p.state.selection.nb_patterns, 0);
    }
  }
}

// The line through points made from a size and a strain, against the
// least-squares sums by hand: (0.1, 2.2), (0.2, 2.4), (0.4, 2.8) lie on
// beta* = 2 + 2 d*; a fourth point (0.3, 2.7) moves the line to
// slope = Sxy / Sxx = 0.105 / 0.05 = 2.1, intercept = 2.525 - 2.1 x 0.25 = 2.0.
TEST_F(Microstructure, WilliamsonHallLineByHand) {
  put("a.WHP", "! hand\n 0.1 2.2\n 0.2 2.4\n 0.4 2.8\n 0.3 2.7\n");
  Session S;
  ASSERT_TRUE(S.read("a.WHP", Mic_Code_Whp));
  double slope = 0, intercept = 0;
  ASSERT_TRUE(williamson_hall_fit(S.p, 1, slope, intercept));
  EXPECT_NEAR(slope, 2.1, 1e-6);
  EXPECT_NEAR(intercept, 2.0, 1e-6);
  // Apparent size 1/intercept and strain slope/2 in the file's units.
  EXPECT_NEAR(1.0 / intercept, 0.5, 1e-6);
  S.p.store.nombre_de_points(1) = 1;
  EXPECT_FALSE(williamson_hall_fit(S.p, 1, slope, intercept));
}

// Plot files: comment lines skipped, two or five values, labels; three
// values refused; the capacity rule.
TEST_F(Microstructure, PlotFilesAndTheirFaults) {
  {
    put("h.WHP", "# x\nREM y\n\n 0.25 1.5 1 1 0\n 0.35, 1.7, 2, 0, 0\n");
    Session S;
    ASSERT_TRUE(S.read("h.WHP", Mic_Code_Whp));
    EXPECT_TRUE(S.p.state.results.mic_hkl);
    EXPECT_EQ(S.p.store.nombre_de_points(1), 2);
    EXPECT_EQ(S.p.store.H_ref(1).index_text, "(  1  1  0)");
    EXPECT_FLOAT_EQ(S.p.store.X(2, 1), 0.35f);
    EXPECT_EQ(S.p.state.legends.x_legend, "d* (A-1)");
    EXPECT_EQ(S.p.state.legends.y_legend, "Beta* x1000 (A-1)");
    EXPECT_FALSE(S.p.state.kind.whp_plot);  // a read alone sets no mode
  }
  {
    // Indices are integers: one written as a real does not read.
    const struct {
      const char* file;
      int code;
      std::string text, message;
    } reals[] = {{"r.WHP", Mic_Code_Whp, " 0.25 1.5 1.0 1 0\n", "! Problem !"},
                 {"r.ASS", Mic_Code_Ass, " 0.25 1.5 1 1 0\n 0.35 1.7 2\n 0.5 0\n", "! Problem !"}};
    for (const auto& c : reals) {
      put(c.file, c.text);
      Session S;
      EXPECT_FALSE(S.read(c.file, c.code)) << c.file;
      EXPECT_TRUE(S.saw(c.message)) << c.file;
    }
  }
  {
    put("three.WHP", " 0.25 1.5 7\n");
    Session S;
    S.p.state.selection.nb_patterns = 2;
    EXPECT_FALSE(S.read("three.WHP", Mic_Code_Whp));
    EXPECT_TRUE(S.saw("!! Erroneous format !!"));
    EXPECT_EQ(S.p.state.selection.nb_patterns, 2);
  }
  {
    put("empty.ASS", "! only comments\n\n");
    Session S;
    EXPECT_FALSE(S.read("empty.ASS", Mic_Code_Ass));
    EXPECT_TRUE(S.saw("empty.ASS file contains no data !!!"));
  }
  {
    put("cap.WHP", " 1 1\n 2 2\n 3 3\n");
    Session S(3);
    EXPECT_FALSE(S.read("cap.WHP", Mic_Code_Whp));
    EXPECT_TRUE(S.saw("! NPTS = 4. Please increase MaxPoints"));
    EXPECT_EQ(S.p.state.selection.nb_patterns, 0);
  }
  {
    Session S;
    EXPECT_FALSE(S.read("none.WHP", Mic_Code_Whp));
    EXPECT_TRUE(S.saw("! ERROR OPENING THE none.WHP FILE !"));
  }
}

// An .IPC line of 19 values: X is d* (value 2), Y Beta* (value 15); 22
// values carry h k l.  Read in ASS mode the points come converted.
TEST_F(Microstructure, IpcFilesAndAssMode) {
  std::string l19, l22;
  for (int v = 1; v <= 19; ++v) l19 += " " + std::to_string(v == 2 ? 0.5 : v == 15 ? 2.0 : v * 1.0);
  l22 = l19 + " 1 2 3";
  put("a.IPC", "! peaks\n" + l19 + "\n" + l19 + "\n");
  put("b.IPC", "! peaks\n" + l22 + "\n");
  put("c.IPC", "! peaks\n" + l19 + " 1 2.0 3\n");
  {
    Session R;
    EXPECT_FALSE(R.read("c.IPC", Mic_Code_Ipc));  // an index written as a real
    EXPECT_TRUE(R.saw("!! Erroneous IPC format !!"));
  }
  Session S;
  ASSERT_TRUE(S.read("a.IPC", Mic_Code_Ipc));
  EXPECT_FALSE(S.p.state.results.mic_hkl);
  EXPECT_EQ(S.p.store.nombre_de_points(1), 2);
  EXPECT_FLOAT_EQ(S.p.store.X(1, 1), 0.5f);
  EXPECT_FLOAT_EQ(S.p.store.Y(1, 1), 2.0f);
  S.p.state.kind.ass_plot = true;
  ASSERT_TRUE(S.read("b.IPC", Mic_Code_Ipc));
  EXPECT_TRUE(S.p.state.results.mic_hkl);
  EXPECT_EQ(S.p.store.H_ref(1).index_text, "(  1  2  3)");
  EXPECT_FLOAT_EQ(S.p.store.X(1, 2), 2.0f / 0.25f);    // beta* / d*^2
  EXPECT_FLOAT_EQ(S.p.store.Y(1, 2), 16.0f);           // (beta* / d*)^2
  EXPECT_EQ(S.p.state.legends.x_legend, "beta* / d*2 (A)");
  EXPECT_EQ(S.p.state.legends.y_legend, "(beta* / d*)2");
}

// WHP -> ASS -> WHP gives the points back for beta* > 0, beta* < 0 comes
// back as (-d*, beta*); a point at X = 0 is left alone; a curve of another
// kind is converted too (0.5, 3: 3 / 0.25 = 12, (3 / 0.5)^2 = 36, and back);
// the titles follow even when fixed.
TEST_F(Microstructure, CoordinateSwitchRoundTrip) {
  put("w.WHP", " 0.2 1.5\n 0.4 -0.8\n 0 1.0\n");
  Session S;
  ASSERT_TRUE(S.read("w.WHP", Mic_Code_Whp));
  // A plain curve beside it.
  S.p.state.selection.nb_patterns = 2;
  S.p.store.data_file_features(2).format_code = 1;
  S.p.store.nombre_de_points(2) = 1;
  S.p.store.X(1, 2) = 0.5f;
  S.p.store.Y(1, 2) = 3.0f;
  S.p.state.drawing.legends_changed = true;
  change_from_whp_to_ass(S.p);
  EXPECT_NEAR(S.p.store.X(1, 1), 1.5f / 0.04f, 1e-4);
  EXPECT_NEAR(S.p.store.Y(1, 1), (1.5f / 0.2f) * (1.5f / 0.2f), 1e-3);
  EXPECT_NEAR(S.p.store.X(1, 2), 12.0f, 1e-5);
  EXPECT_NEAR(S.p.store.Y(1, 2), 36.0f, 1e-4);
  EXPECT_EQ(S.p.state.legends.x_legend, "beta* / d*2 (A)");
  EXPECT_EQ(S.p.state.legends.y_legend, "(beta* / d*)2");
  change_from_ass_to_whp(S.p);
  EXPECT_NEAR(S.p.store.X(1, 1), 0.2f, 1e-6);
  EXPECT_NEAR(S.p.store.Y(1, 1), 1.5f, 1e-5);
  EXPECT_NEAR(S.p.store.X(2, 1), -0.4f, 1e-6);
  EXPECT_NEAR(S.p.store.Y(2, 1), -0.8f, 1e-5);
  EXPECT_FLOAT_EQ(S.p.store.X(3, 1), 0.0f);
  EXPECT_FLOAT_EQ(S.p.store.Y(3, 1), 1.0f);
  EXPECT_NEAR(S.p.store.X(1, 2), 0.5f, 1e-6);
  EXPECT_NEAR(S.p.store.Y(1, 2), 3.0f, 1e-5);
  EXPECT_EQ(S.p.state.legends.y_legend, "Beta* x1000 (A-1)");
}

// A saved curve: n + 3 lines, last point first, labels kept; read back it
// gives the same points in reverse order and the same labels.
TEST_F(Microstructure, SavedPlotFileReadsBack) {
  put("in.WHP", " 0.25 1.5 1 1 0\n 0.35 1.75 2 0 0\n 0.45 2.125 -1 1 1\n");
  Session S;
  ASSERT_TRUE(S.read("in.WHP", Mic_Code_Whp));
  S.p.state.kind.whp_plot = true;
  S.p.state.selection.selected_pattern = 1;
  ASSERT_TRUE(save_as_mic_file(S.p, (fs::current_path() / "out.WHP").string(), S.out));
  const auto lines = korv::test::read_lines("out.WHP");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "! data file: in.WHP");
  EXPECT_EQ(lines[1], "! beta_star (A-1) = f[d_star(A-1)]");
  EXPECT_EQ(lines[3], "       0.45000       2.12500      -1  1  1");
  Session T;
  ASSERT_TRUE(T.read("out.WHP", Mic_Code_Whp));
  ASSERT_EQ(T.p.store.nombre_de_points(1), 3);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FLOAT_EQ(T.p.store.X(i, 1), S.p.store.X(4 - i, 1));
    EXPECT_FLOAT_EQ(T.p.store.Y(i, 1), S.p.store.Y(4 - i, 1));
    EXPECT_EQ(T.p.store.H_ref(i).index_text, S.p.store.H_ref(4 - i).index_text);
  }
  EXPECT_FALSE(save_as_mic_file(S.p, "/nonexistent_dir_x/out.WHP", S.out));
}

// The commands: a .MIC with ASS shown and W.H. chosen reads nothing; an
// .ASS over a WHP plot replaces it.
TEST_F(Microstructure, CommandsKeepOrReplaceThePlot) {
  put("a.ASS", " 10 20\n");
  put("m.MIC", "! header\n");
  Session S;
  int reinit = 0;
  Microstructure_Io io;
  io.report = S.out;
  std::string next;
  io.choose_file = [&](const std::string&, const std::string&, const std::string&, const std::string&) { return next; };
  io.plot_kind = [] { return 1; };
  io.reinitialisation = [&](curvidex_params& q) {
    ++reinit;
    q.state.selection.nb_patterns = q.state.selection.nb_files_on_screen = 0;
    q.state.kind.whp_plot = q.state.kind.ass_plot = false;
  };
  S.p.state.kind.whp_plot = true;
  next = "a.ASS";
  open_microstructure_file(S.p, 107, io);
  EXPECT_EQ(reinit, 1);
  EXPECT_TRUE(S.p.state.kind.ass_plot);
  EXPECT_FALSE(S.p.state.kind.whp_plot);
  EXPECT_TRUE(S.p.state.kind.microstructure_plot);
  EXPECT_EQ(S.p.state.selection.nb_patterns, 1);
  open_microstructure_file(S.p, 107, io);  // a second .ASS adds a curve
  EXPECT_EQ(reinit, 1);
  EXPECT_EQ(S.p.state.selection.nb_patterns, 2);
  next = "m.MIC";
  open_microstructure_file(S.p, 105, io);
  EXPECT_TRUE(S.saw("WHP and ASS plots can not be mixed: please Reset !!"));
  EXPECT_EQ(S.p.state.selection.nb_patterns, 2);
  next.clear();
  open_microstructure_file(S.p, 107, io);  // cancelled
  EXPECT_EQ(S.p.state.selection.nb_patterns, 2);
}

}  // namespace curvidex_microstructure_test
