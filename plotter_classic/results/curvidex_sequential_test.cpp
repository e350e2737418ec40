// The .SEQ file of sequential refinements: the blocks our refinement writes,
// the curve names, the gaps of quantities a block lacks, the file order.
#include "curvidex_sequential.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "curvidex_front_end_dialogs.h"
#include "curvidex_store.h"
#include "korv_gui.h"
#include "korv_io_format.h"
#include "curvidex_results_test_support.h"
#include "korv_test_files.h"
#include "refine_output_test_job.h"
#include "korv_test_hostile.h"
#include "refine_final_output.h"

namespace curvidex_sequential_test {

using namespace curvidex_classic;
namespace fs = std::filesystem;

using curvidex_results_test::put;

struct Session {
  curvidex_params p;
  std::vector<std::string> boxes, names;
  Seq_Io io;
  bool answer_skip = true, ok = true, order = false;
  int asked = 0;
  Session() {
    curvidex_results_test::new_store(p, Store_Dimensions{15, 100, 100}, curvidex_results_test::no_env);
    io.report.box = [this](const std::string& title, const std::string& text) { boxes.push_back(title + "|" + text); };
    io.skip_background = [this] {
      ++asked;
      return answer_skip;
    };
    io.select_curves = [this](const curvidex_params&, int, const std::vector<std::string>& n, const std::string&) {
      names = n;
      Seq_Selection s;
      s.ok = ok;
      s.ticked.assign(n.size(), false);
      if (!n.empty()) s.ticked[0] = true;
      s.file_order = order;
      return s;
    };
  }
  bool read(const std::string& file) {
    p.state.files.seq_file_name = file;
    lecture_seq_file(p, io);
    return p.state.command.read_ok && p.state.command.dialog_ok;
  }
  bool saw(const std::string& text) const { return curvidex_results_test::saw(boxes, text); }
  int curve(const std::string& name) const {
    for (int c = 1; c <= p.state.selection.nb_patterns; ++c)
      if (p.store.data_file_features(c).short_name == name) return c;
    return 0;
  }
};

class Sequential : public curvidex_results_test::In_Scratch {};

// Two blocks as the refinement program appends them: chi2, the phase
// lines, the parameters, at the temperatures 10 and 20.
class WrittenSeq : public refine::output_test::Output_Test {};

TEST_F(WrittenSeq, BlocksOfTheRefinementProgram) {
  using namespace refine;
  using namespace refine::output_test;
  Make_Job(1, 2, 10, 10.0f, 0.1f, 1.0f, {});
  Job.Options.Rpa = -3;
  Final_Run_Values.NP = 2;
  Run_Arrays.Param.NAMPAR(1) = korv::Fixed_Text<20>("Scale_ph1");
  Run_Arrays.Param.NAMPAR(2) = korv::Fixed_Text<20>("Cell_A_ph1");
  const float temps[] = {10.0f, 20.0f}, chi[] = {1.5f, 2.25f}, a[] = {5.43f, 5.44f};
  for (int b = 0; b < 2; ++b) {
    korv::set_text(Job.Patterns(1).Data_File_Name, "scan_00" + std::to_string(b + 1));
    Job.Patterns(1).Tsamp = temps[b];
    Final_Run_Values.Final_Chi2 = chi[b];
    Run_Arrays.Param.VALX(1) = 0.25f;
    Run_Arrays.Param.SVALX(1) = 0.01f;
    Run_Arrays.Param.VALX(2) = a[b];
    Run_Arrays.Param.SVALX(2) = 0.001f;
    Write_Sequential_Results();
  }
  Session S;
  ASSERT_TRUE(S.read("job.seq")) << (S.boxes.empty() ? "" : S.boxes.front());
  const std::vector<std::string> want = {"GLOBAL_CHI_2",   "RB_1 (%)",          "RF_1 (%)",
                                         "Unit_Cell_Volume_1", "Weight_Fraction_1", "RB_2 (%)",
                                         "RF_2 (%)",       "Unit_Cell_Volume_2", "Weight_Fraction_2",
                                         "Scale_ph1",      "Cell_A_ph1"};
  EXPECT_EQ(S.names, want);
  EXPECT_EQ(S.p.state.selection.nb_patterns, 11);
  EXPECT_EQ(S.p.state.results.first_refinement_name, "scan_001");
  EXPECT_EQ(S.p.state.results.last_refinement_name, "scan_002");
  const int chi2 = S.curve("GLOBAL_CHI_2"), cell = S.curve("Cell_A_ph1");
  ASSERT_GT(cell, 0);
  EXPECT_EQ(S.p.store.nombre_de_points(chi2), 2);
  EXPECT_FLOAT_EQ(S.p.store.X(1, chi2), 10.0f);
  EXPECT_FLOAT_EQ(S.p.store.X(2, chi2), 20.0f);
  EXPECT_FLOAT_EQ(S.p.store.Y(2, chi2), 2.25f);
  EXPECT_FLOAT_EQ(S.p.store.Y(2, cell), 5.44f);
  EXPECT_FLOAT_EQ(S.p.store.sigY(1, cell), 0.001f);
  EXPECT_EQ(S.p.store.sigma(S.curve("RB_1 (%)")), 0);
  EXPECT_EQ(S.p.store.sigma(S.curve("RB_2 (%)")), 1);
  EXPECT_EQ(S.p.store.trace_pattern(chi2), 1);
  EXPECT_EQ(S.p.store.trace_pattern(cell), 0);
  EXPECT_EQ(S.p.state.legends.y_legend, "GLOBAL_CHI_2");
  EXPECT_EQ(S.p.state.legends.x_legend, "External parameter");
  EXPECT_EQ(S.p.dims.Max_Patterns, 1000);  // the store reset
}

std::string block(const std::string& name, int nf, float t, float chi2, const std::vector<std::string>& params) {
  return curvidex_results_test::seq_block(name, nf, t, chi2, params);
}

// Parameters are matched by name: a block that lists them in another order
// or lacks one gives that curve a gap, never a value of another parameter.
TEST_F(Sequential, ValuesMatchedByNameWithGaps) {
  put("g.SEQ", block("s1", 1, 100.0f, 2.0f, {"Scale 0.5 0.01", "Bck_0 10 1", "Cell_A 5.4 0.001"}) +
                   block("s2", 2, 200.0f, 2.5f, {"Cell_A 5.5 0.001", "Scale 0.6 0.01"}) +
                   block("s3", 3, 300.0f, 3.0f, {"Scale 0.7 0.01", "Bck_0 11 1", "Cell_A 5.6 0.001"}));
  Session S;
  ASSERT_TRUE(S.read("g.SEQ"));
  EXPECT_EQ(S.asked, 1);
  EXPECT_EQ(S.curve("Bck_0"), 0);  // skipped
  ASSERT_EQ(S.names.size(), 7u);
  const int scale = S.curve("Scale"), cell = S.curve("Cell_A");
  ASSERT_EQ(S.p.store.nombre_de_points(cell), 3);
  const float cells[] = {5.4f, 5.5f, 5.6f}, scales[] = {0.5f, 0.6f, 0.7f};
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FLOAT_EQ(S.p.store.Y(i, cell), cells[i - 1]);
    EXPECT_FLOAT_EQ(S.p.store.Y(i, scale), scales[i - 1]);
    EXPECT_FLOAT_EQ(S.p.store.X(i, cell), 100.0f * i);
  }
  // Background kept: block 2 lacks it, so its curve has two points.
  Session T;
  T.answer_skip = false;
  ASSERT_TRUE(T.read("g.SEQ"));
  const int bck = T.curve("Bck_0");
  ASSERT_GT(bck, 0);
  ASSERT_EQ(T.p.store.nombre_de_points(bck), 2);
  EXPECT_FLOAT_EQ(T.p.store.X(2, bck), 300.0f);
  EXPECT_FLOAT_EQ(T.p.store.Y(2, bck), 11.0f);
}

// A name met twice in the first block gives two curves: in every block the
// first line of that name goes to the first, the second to the second.
TEST_F(Sequential, RepeatedNameGivesACurvePerLine) {
  put("r.SEQ", block("s1", 1, 100.0f, 2.0f, {"Scale_ph1 0.5 0.01", "Bck_0 10 1", "Scale_ph1 0.9 0.02"}) +
                   block("s2", 2, 200.0f, 2.5f, {"Scale_ph1 0.6 0.01", "Scale_ph1 1.0 0.02", "Bck_0 11 1"}));
  const struct {
    bool skip;
    size_t curves;  // 1 + 4 x 1 phase + 3 parameters, less the skipped one
  } cases[] = {{false, 8u}, {true, 7u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.skip ? "background skipped" : "background kept");
    Session S;
    S.answer_skip = c.skip;
    ASSERT_TRUE(S.read("r.SEQ"));
    ASSERT_EQ(S.names.size(), c.curves);
    std::vector<int> scale;
    for (int k = 1; k <= S.p.state.selection.nb_patterns; ++k)
      if (S.p.store.data_file_features(k).short_name == "Scale_ph1") scale.push_back(k);
    ASSERT_EQ(scale.size(), 2u);
    const float want[2][2] = {{0.5f, 0.6f}, {0.9f, 1.0f}};
    for (int u = 0; u < 2; ++u) {
      ASSERT_EQ(S.p.store.nombre_de_points(scale[u]), 2);
      for (int i = 1; i <= 2; ++i) EXPECT_FLOAT_EQ(S.p.store.Y(i, scale[u]), want[u][i - 1]);
    }
  }
}

// A constant external parameter switches to the file order; a single block
// keeps its X; a cancelled dialog empties the plot; damaged files refused.
TEST_F(Sequential, FileOrderCancelAndFaults) {
  put("c.SEQ", block("s1", 7, 0.0f, 2.0f, {"Scale 0.5 0.01"}) + block("s2", 8, 0.0f, 2.5f, {"Scale 0.6 0.01"}));
  {
    Session S;
    ASSERT_TRUE(S.read("c.SEQ"));
    EXPECT_TRUE(S.p.state.results.seq_file_order);
    EXPECT_EQ(S.p.state.legends.x_legend, "File order");
    EXPECT_TRUE(S.saw("File order will be used !"));
    EXPECT_FLOAT_EQ(S.p.store.X(1, 1), 7.0f);
    EXPECT_FLOAT_EQ(S.p.store.X(2, 1), 8.0f);
  }
  {
    put("one.SEQ", block("s1", 7, 0.0f, 2.0f, {"Scale 0.5 0.01"}));
    Session S;
    ASSERT_TRUE(S.read("one.SEQ"));
    EXPECT_FALSE(S.p.state.results.seq_file_order);
    EXPECT_FLOAT_EQ(S.p.store.X(1, 1), 0.0f);
  }
  {
    Session S;
    S.ok = false;
    S.p.state.selection.nb_patterns = 0;
    EXPECT_FALSE(S.read("c.SEQ"));
    EXPECT_EQ(S.p.state.selection.nb_patterns, 0);
  }
  {
    put("np.SEQ", "NEW_REFINEMENT       s1\nNUMPAR  1\nGLOBAL_CHI_2 1\n");
    Session S;
    EXPECT_FALSE(S.read("np.SEQ"));
    EXPECT_TRUE(S.saw("Number of phase not defined !!"));
  }
  {
    std::string t = block("s1", 1, 10.0f, 2.0f, {"Scale 0.5 0.01"});
    t = korv::test::replaced_once(t, "PARVAL  1", "PARVAL  x");
    put("bad.SEQ", t);
    Session S;
    EXPECT_FALSE(S.read("bad.SEQ"));
    EXPECT_TRUE(S.saw("Invalid PARVAL line !"));
  }
}


// A reflection file of three data files at 10, 20, 30 K: block 2 lists its
// reflections in another order and lacks (1 1 0); one vector.
std::string hkl_line(int h, int k, int l, int v, float i, float s, float pos, float w) {
  return korv::io::fmt("(4i4,i5,2f15.3,2f13.4)", h, k, l, v, 0, i, s, pos, w);
}
std::string hkl_block(int n, float t, const std::vector<std::string>& rows) {
  std::string b = "  => Pattern# 1\n" + korv::io::fmt("(i6,i6,f10.3)", n, 1, t) + "\n" +
                  "Number of propagation vectors: 1\n  1  0.50000   0.00000   0.00000\n";
  for (const auto& r : rows) b += r + "\n";
  return b;
}

TEST_F(Sequential, ReflectionEvolutionFoundByIndices) {
  std::string t = "# Sequential Pravelin: \n Number of data files:  3\nx\nx\nx\nx\n";
  // Lines 7 to 9: the first block's Pattern# line, its record and its vectors.
  t += hkl_block(3, 10.0f, {hkl_line(1, 0, 0, 0, 100, 5, 20.1f, 0.1f), hkl_line(1, 1, 0, 0, 200, 6, 28.5f, 0.11f),
                            hkl_line(0, 0, 1, 2, 50, 2, 30.0f, 0.2f)});
  t += hkl_block(2, 20.0f, {hkl_line(0, 0, 1, 2, 55, 2, 30.1f, 0.2f), hkl_line(1, 0, 0, 0, 110, 5, 20.2f, 0.1f)});
  t += hkl_block(3, 30.0f, {hkl_line(1, 0, 0, 0, 120, 5, 20.3f, 0.1f), hkl_line(1, 1, 0, 0, 220, 6, 28.7f, 0.12f),
                            hkl_line(0, 0, 1, 2, 60, 2, 30.2f, 0.2f)});
  put("job_pvseq.hkl", t);
  std::vector<Seq_Reflection> list;
  ASSERT_TRUE(read_pvseq_hkl_list("job_pvseq.hkl", list));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].label, "(   1   0   0)");
  EXPECT_EQ(list[2].label, "(   0   0   1   2)");
  Session S;
  S.p.state.files.seq_hkl_file_name = "job_pvseq.hkl";
  std::string title;
  auto dialog = [&](const std::vector<Seq_Reflection>&, int current, const std::string& tt) {
    title = tt;
    Seq_Hkl_Choice c;
    c.ok = true;
    c.entry = current == 1 ? 2 : current;
    c.x_legend = "T (K)";
    return c;
  };
  lecture_pvseq_hkl_list(S.p, "_2.hkl", S.io, dialog);
  ASSERT_TRUE(S.p.state.command.read_ok);
  EXPECT_EQ(title, "Select reflexion to plot for phase #2: ");
  // (1 1 0): blocks 1 and 3 only, at 10 and 30 K.
  ASSERT_EQ(S.p.store.nombre_de_points(1), 2);
  EXPECT_FLOAT_EQ(S.p.store.X(2, 1), 30.0f);
  EXPECT_FLOAT_EQ(S.p.store.Y(2, 1), 220.0f);
  EXPECT_FLOAT_EQ(S.p.store.sigY(2, 1), 6.0f);
  EXPECT_EQ(S.p.store.sigma(1), 1);
  EXPECT_EQ(S.p.store.data_file_features(1).short_name, "(   1   1   0)");
  // The previous and next reflection buttons shown, and still shown after a
  // second reading of the list.
  for (int round = 1; round <= 2; ++round) {
    if (round == 2) lecture_pvseq_hkl_list(S.p, "_2.hkl", S.io, dialog);
    EXPECT_EQ(S.p.window.toolbar_state[2013], korv::gui::tool_shown) << round;
    EXPECT_EQ(S.p.window.toolbar_state[2014], korv::gui::tool_shown) << round;
    EXPECT_TRUE(S.p.state.drawing.hkl_buttons_shown);
  }
  // The next reflection, (0 0 1) of vector 2: present in every block.
  EXPECT_TRUE(plot_following_hkl(S.p, 1, S.io));
  ASSERT_EQ(S.p.store.nombre_de_points(1), 3);
  EXPECT_FLOAT_EQ(S.p.store.Y(2, 1), 55.0f);
  EXPECT_EQ(S.p.state.legends.main_title, "(   0   0   1  \\ k#   2)");
  EXPECT_FALSE(plot_following_hkl(S.p, 1, S.io));
  EXPECT_EQ(S.p.state.seq.seq_hkl_current, 3);
}

// One data file at 15 K, no propagation vectors (line 9 the first
// reflection): three-index labels, the plain label as title, X 1 in file
// order. A second evolution by position has no error bars, and none stay
// on the plot; a step keeps only the stepped reflection, in pattern 1; a
// step before the first does nothing; a cancel puts the count back.
TEST_F(Sequential, ReflectionListOfOneFileWithoutVectors) {
  std::string t = "# Sequential Pravelin: \n Number of data files:  1\nx\nx\nx\nx\n  => Pattern# 1\n" +
                  korv::io::fmt("(i6,i6,f10.3)", 2, 1, 15.0f) + "\n" + hkl_line(1, 0, 0, 0, 100, 5, 20.1f, 0.1f) + "\n" +
                  hkl_line(1, 1, 0, 0, 200, 6, 28.5f, 0.11f) + "\n";
  put("one_pvseq.hkl", t);
  std::vector<Seq_Reflection> list;
  ASSERT_TRUE(read_pvseq_hkl_list("one_pvseq.hkl", list));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].label, "(   1   1   0)");
  Session S;
  S.p.state.legends.legend_file_order = "File order";
  S.p.state.files.seq_hkl_file_name = "one_pvseq.hkl";
  Seq_Hkl_Choice want;
  want.ok = true;
  auto dialog = [&](const std::vector<Seq_Reflection>&, int, const std::string&) { return want; };
  lecture_pvseq_hkl_list(S.p, "", S.io, dialog);
  ASSERT_TRUE(S.p.state.command.read_ok);
  ASSERT_EQ(S.p.store.nombre_de_points(1), 1);
  EXPECT_FLOAT_EQ(S.p.store.X(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(S.p.store.Y(1, 1), 100.0f);
  EXPECT_EQ(S.p.state.legends.x_legend, "File order");
  EXPECT_EQ(S.p.state.legends.main_title, "(   1   0   0)");
  EXPECT_TRUE(S.p.state.selection.error_bars);
  EXPECT_FALSE(plot_following_hkl(S.p, -1, S.io));
  EXPECT_EQ(S.p.state.seq.seq_hkl_current, 1);
  want.entry = 2, want.feature = "position";
  lecture_pvseq_hkl_list(S.p, "", S.io, dialog);
  ASSERT_EQ(S.p.state.selection.nb_patterns, 2);
  EXPECT_FLOAT_EQ(S.p.store.Y(1, 2), 28.5f);
  EXPECT_FALSE(S.p.state.selection.error_bars);
  want.ok = false;
  lecture_pvseq_hkl_list(S.p, "", S.io, dialog);
  EXPECT_EQ(S.p.state.selection.nb_patterns, 2);
  EXPECT_TRUE(plot_following_hkl(S.p, -1, S.io));
  EXPECT_EQ(S.p.state.selection.nb_patterns, 1);
  EXPECT_FLOAT_EQ(S.p.store.Y(1, 1), 20.1f);  // (1 0 0) by position
}

// A microstructure collection of two data files in the refinement program's
// layout; block 2 lacks (1 1 0) and lists its lines in another order.
std::string mic_line(int h, int k, int l, float size, float strain) {
  return korv::io::fmt("(9f10.4,f10.2,f10.4,3i6,2x,3f8.4,2f10.2,f10.4)", 0.3f, 0.1f, 0.1f, 0.2f, 0.05f, 0.0f, 2.5f, 2.5f,
                       2.6f, size, strain, h, k, l, 30.0f, 0.2f, 0.5f, 100.0f, 98.0f, 2.5f);
}

TEST_F(Sequential, MicrostructureEvolutionFoundByIndices) {
  const std::string head =
      "!    s=1/d     HGo       HGi       HLo       HLi       betaG     betaL      beta    betaVo  App-size Max-strain"
      "    h     k     l     twtet/TOF       HpVo     eta     Icalc     Iobs   Beta_TCH\n";
  std::string t = "# Sequential Pravelin: \n Number of data files:  2\n";
  t += "! block 1\n" + head + mic_line(1, 0, 0, 500.0f, 11.0f) + "\n" + mic_line(1, 1, 0, 520.0f, 12.0f) + "\n" +
       mic_line(1, 1, 1, 540.0f, 13.0f) + "\n\n";
  t += "! block 2\n" + head + mic_line(1, 1, 1, 640.0f, 23.0f) + "\n" + mic_line(1, 0, 0, 600.0f, 21.0f) + "\n\n";
  put("job_seq.mic", t);
  std::vector<Seq_Reflection> list;
  ASSERT_TRUE(read_seq_mic_list("job_seq.mic", list));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2].label, "(   1   1   1)");
  Session S;
  S.p.state.files.seq_mic_file_name = "job_seq.mic";
  auto dialog = [](const std::vector<Seq_Reflection>&, int, const std::string&) {
    Seq_Hkl_Choice c;
    c.ok = true;
    c.entry = 3;
    c.feature = "Max_strain";
    return c;
  };
  lecture_seq_mic(S.p, "?", S.io, dialog);
  ASSERT_TRUE(S.p.state.command.read_ok);
  ASSERT_EQ(S.p.store.nombre_de_points(1), 2);
  EXPECT_FLOAT_EQ(S.p.store.Y(1, 1), 13.0f);
  EXPECT_FLOAT_EQ(S.p.store.Y(2, 1), 23.0f);
  EXPECT_FLOAT_EQ(S.p.store.X(2, 1), 2.0f);
  EXPECT_EQ(S.p.state.legends.y_legend, "strain (%% x10000)");
  EXPECT_FALSE(S.p.state.selection.error_bars);
  for (int round = 1; round <= 2; ++round) {
    if (round == 2) lecture_seq_mic(S.p, "?", S.io, dialog);
    EXPECT_EQ(S.p.window.toolbar_state[2013], korv::gui::tool_shown) << round;
    EXPECT_EQ(S.p.window.toolbar_state[2014], korv::gui::tool_shown) << round;
  }
  // One step back: (1 1 0), in block 1 only.
  EXPECT_TRUE(plot_following_hkl(S.p, -1, S.io));
  ASSERT_EQ(S.p.store.nombre_de_points(1), 1);
  EXPECT_FLOAT_EQ(S.p.store.Y(1, 1), 12.0f);
}

// A microstructure collection of one data file: X 1 in file order; a step
// past the last reflection draws nothing and keeps the current one.
TEST_F(Sequential, MicrostructureListOfOneFile) {
  const std::string head =
      "!    s=1/d     HGo       HGi       HLo       HLi       betaG     betaL      beta    betaVo  App-size Max-strain"
      "    h     k     l     twtet/TOF       HpVo     eta     Icalc     Iobs   Beta_TCH\n";
  put("one_seq.mic", "# Sequential Pravelin: \n Number of data files:  1\n! block 1\n" + head +
                         mic_line(1, 0, 0, 500.0f, 11.0f) + "\n" + mic_line(1, 1, 0, 520.0f, 12.0f) + "\n\n");
  Session S;
  S.p.state.legends.legend_file_order = "File order";
  S.p.state.files.seq_mic_file_name = "one_seq.mic";
  auto dialog = [](const std::vector<Seq_Reflection>&, int, const std::string&) {
    Seq_Hkl_Choice c;
    c.ok = true;
    c.entry = 2;
    c.feature = "App_size";
    c.x_legend = "T (K)";
    return c;
  };
  lecture_seq_mic(S.p, "?", S.io, dialog);
  ASSERT_TRUE(S.p.state.command.read_ok);
  ASSERT_EQ(S.p.store.nombre_de_points(1), 1);
  EXPECT_FLOAT_EQ(S.p.store.X(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(S.p.store.Y(1, 1), 520.0f);
  EXPECT_EQ(S.p.state.legends.x_legend, "File order");
  EXPECT_FALSE(plot_following_hkl(S.p, 1, S.io));
  EXPECT_EQ(S.p.state.seq.seq_hkl_current, 2);
  EXPECT_FLOAT_EQ(S.p.store.Y(1, 1), 520.0f);
}

// A series whose file ends inside a data file's block (its "Pattern#"
// line, its reflection lines or its microstructure table missing) is not
// finished: read_ok stays clear and no title or point count is set.
TEST_F(Sequential, SeriesCutShortIsNotFinished) {
  const std::string head =
      "!    s=1/d     HGo       HGi       HLo       HLi       betaG     betaL      beta    betaVo  App-size Max-strain"
      "    h     k     l     twtet/TOF       HpVo     eta     Icalc     Iobs   Beta_TCH\n";
  const std::string hkl_head = "# Sequential Pravelin: \n Number of data files:  3\nx\nx\nx\nx\n";
  const std::string b1 = hkl_block(2, 10.0f, {hkl_line(1, 0, 0, 0, 100, 5, 20.1f, 0.1f), hkl_line(1, 1, 0, 0, 200, 6, 28.5f, 0.11f)});
  const std::string b2 = hkl_block(2, 20.0f, {hkl_line(1, 0, 0, 0, 110, 5, 20.2f, 0.1f), hkl_line(1, 1, 0, 0, 210, 6, 28.6f, 0.11f)});
  struct Case { const char* file; std::string text; bool mic; };
  const Case cases[] = {
      {"nopattern_pvseq.hkl", hkl_head + b1 + b2, false},                       // block 3 absent
      {"short_pvseq.hkl", hkl_head + b1 + b2 + hkl_block(2, 30.0f, {hkl_line(1, 0, 0, 0, 120, 5, 20.3f, 0.1f)}), false},
      {"short_seq.mic", "# Sequential Pravelin: \n Number of data files:  2\n! block 1\n" + head +
                            mic_line(1, 0, 0, 500.0f, 11.0f) + "\n\n! block 2 without its table\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    put(c.file, c.text);
    Session S;
    auto dialog = [](const std::vector<Seq_Reflection>&, int, const std::string&) {
      Seq_Hkl_Choice ch;
      ch.ok = true;
      ch.entry = 1;
      ch.feature = "intensity";
      return ch;
    };
    if (c.mic) {
      S.p.state.files.seq_mic_file_name = c.file;
      lecture_seq_mic(S.p, "?", S.io, dialog);
      EXPECT_FALSE(S.p.state.kind.seq_mic_plot);
    } else {
      S.p.state.files.seq_hkl_file_name = c.file;
      lecture_pvseq_hkl_list(S.p, "?", S.io, dialog);
      EXPECT_FALSE(S.p.state.kind.seq_hkl_plot);
    }
    EXPECT_FALSE(S.p.state.command.read_ok);
    EXPECT_EQ(S.p.store.nombre_de_points(1), 0);
    EXPECT_NE(S.p.state.legends.main_title, "(   1   0   0)");
  }
}

// The banner that opens each data file's block of a distance file, its
// rule of equals signs ending the last table of the block before.
const std::string valtrix = "\n\n                      ==============================\n"
                            "                      ====== PROGRAM VALTRIX ======\n"
                            "                      ==============================\n";

// Distance lines in the columns the readers take: "(" 16, labels 17-22 and
// 26-31, ")" 32, value(esd) 34-46, "(" 47 and the translation 48-49, 53-54,
// 58-59.
std::string dist_line(const std::string& a, const std::string& b, const std::string& value, int t1, int t2, int t3) {
  std::string l(60, ' ');
  l.replace(15, 1, "(");
  l.replace(16, a.size(), a);
  l.replace(25, b.size(), b);
  l.replace(31, 1, ")");
  l.replace(33, value.size(), value);
  l.replace(46, 1, "(");
  l.replace(47, 2, korv::io::fmt("(i2)", t1));
  l.replace(52, 2, korv::io::fmt("(i2)", t2));
  l.replace(57, 2, korv::io::fmt("(i2)", t3));
  return l;
}

TEST_F(Sequential, DistanceEvolutionFoundByLabel) {
  EXPECT_EQ(seq_distance_label(dist_line("Fe1", "O1", "1.9876(12)", 0, 0, 0)), "(Fe1  - O1_555)");
  EXPECT_EQ(seq_distance_label(dist_line("Mn1234", "O2", "2.0(1)", -1, 0, 1)), "(Mn12 - O2_456)");
  EXPECT_EQ(seq_distance_label(dist_line("Mn1", "O2", "2.0(1)", 6, 0, 0)), "(Mn1  - O2_*55)");
  const std::string table = "   Distances less than  3.0000  to atom: Fe1\n    -------------------------------------------------------------------\n\n\n\n\n Orig. extr. p.equiv.           Distance      x_ext   y_ext   z_ext  (tx,ty,tz)     Sym. op.\n\n\n";
  std::string t = "# Sequential Pravelin: \n Number of data files:  3\n";
  t += valtrix + table + dist_line("Fe1", "O1", "1.9876(12)", 0, 0, 0) + "\n" +
       dist_line("Fe1", "O2", "2.1000(20)", 0, 0, 1) + "\n ----------\n";
  t += valtrix + table + dist_line("Fe1", "O2", "2.1100(20)", 0, 0, 1) + "\n ----------\n";
  t += valtrix + table + dist_line("Fe1", "O1", "1.9900(10)", 0, 0, 0) + "\n" +
       dist_line("Fe1", "O2", "2.1200", 0, 0, 1) + "\n ----------\n";
  put("job_seq.dis", t);
  std::vector<std::string> labels;
  ASSERT_TRUE(read_seq_dist_list("job_seq.dis", labels));
  ASSERT_EQ(labels, (std::vector<std::string>{"(Fe1  - O1_555)", "(Fe1  - O2_556)"}));
  Session S;
  S.p.state.files.seq_dist_file_name = "job_seq.dis";
  auto dialog = [](const std::vector<std::string>&, int, const std::string&) {
    Seq_Hkl_Choice c;
    c.ok = true;
    c.entry = 1;
    return c;
  };
  lecture_seq_dist(S.p, "?", S.io, dialog);
  ASSERT_TRUE(S.p.state.command.read_ok);
  // Fe1-O1 is missing from block 2: two points, at 1 and 3.
  ASSERT_EQ(S.p.store.nombre_de_points(1), 2);
  EXPECT_FLOAT_EQ(S.p.store.X(2, 1), 3.0f);
  EXPECT_FLOAT_EQ(S.p.store.Y(1, 1), 1.9876f);
  EXPECT_FLOAT_EQ(S.p.store.sigY(1, 1), 0.0012f);
  EXPECT_EQ(S.p.state.legends.main_title, "dist_(Fe1  - O1_555)");
  EXPECT_TRUE(S.p.state.selection.error_bars);
  // The previous and next distance buttons shown, and still shown after a
  // second reading of the list.
  for (int round = 1; round <= 2; ++round) {
    if (round == 2) lecture_seq_dist(S.p, "?", S.io, dialog);
    EXPECT_EQ(S.p.window.toolbar_state[2018], korv::gui::tool_shown) << round;
    EXPECT_EQ(S.p.window.toolbar_state[2019], korv::gui::tool_shown) << round;
    EXPECT_TRUE(S.p.state.drawing.dist_buttons_shown);
  }
  EXPECT_TRUE(plot_next_dist(S.p, 1, S.io));
  ASSERT_EQ(S.p.store.nombre_de_points(1), 3);
  EXPECT_FLOAT_EQ(S.p.store.Y(3, 1), 2.12f);
  EXPECT_FLOAT_EQ(S.p.store.sigY(3, 1), 0.0f);
  EXPECT_FALSE(plot_next_dist(S.p, 1, S.io));
}

// A reflection evolution and a distance evolution on one plot keep their
// own lists: each steps through its own after the other was loaded, in
// either order.  The current distance survives the store's reset: a new
// list opens on it.
TEST_F(Sequential, ReflectionAndDistanceListsKeptApart) {
  std::string h = "# Sequential Pravelin: \n Number of data files:  2\nx\nx\nx\nx\n";
  h += hkl_block(2, 10.0f, {hkl_line(1, 0, 0, 0, 100, 5, 20.1f, 0.1f), hkl_line(1, 1, 0, 0, 200, 6, 28.5f, 0.11f)});
  h += hkl_block(2, 20.0f, {hkl_line(1, 0, 0, 0, 110, 5, 20.2f, 0.1f), hkl_line(1, 1, 0, 0, 210, 6, 28.6f, 0.11f)});
  put("job_pvseq.hkl", h);
  const std::string table = "   Distances less than  3.0000  to atom: Fe1\n    -------------------------------------------------------------------\n\n\n\n\n Orig. extr. p.equiv.           Distance      x_ext   y_ext   z_ext  (tx,ty,tz)     Sym. op.\n\n\n";
  std::string d = "# Sequential Pravelin: \n Number of data files:  2\n";
  for (const char* v : {"1.9876(12)", "1.9900(10)"})
    d += valtrix + table + dist_line("Fe1", "O1", v, 0, 0, 0) + "\n" +
         dist_line("Fe1", "O2", "2.1000(20)", 0, 0, 1) + "\n ----------\n";
  put("job_seq.dis", d);
  auto hkl_dialog = [](const std::vector<Seq_Reflection>&, int, const std::string&) {
    Seq_Hkl_Choice c;
    c.ok = true;
    c.entry = 1;
    return c;
  };
  int offered = 0;
  auto dist_dialog = [&offered](const std::vector<std::string>&, int current, const std::string&) {
    offered = current;
    Seq_Hkl_Choice c;
    c.ok = true;
    c.entry = 1;
    return c;
  };
  for (const bool reflections_first : {true, false}) {
    SCOPED_TRACE(reflections_first ? "reflections, then distances" : "distances, then reflections");
    Session S;
    S.p.state.files.seq_hkl_file_name = "job_pvseq.hkl";
    S.p.state.files.seq_dist_file_name = "job_seq.dis";
    if (reflections_first) {
      lecture_pvseq_hkl_list(S.p, "?", S.io, hkl_dialog);
      lecture_seq_dist(S.p, "?", S.io, dist_dialog);
    } else {
      lecture_seq_dist(S.p, "?", S.io, dist_dialog);
      lecture_pvseq_hkl_list(S.p, "?", S.io, hkl_dialog);
    }
    ASSERT_EQ(S.p.state.selection.nb_patterns, 2);
    // The next reflection, (1 1 0), alone in pattern 1.
    ASSERT_TRUE(plot_following_hkl(S.p, 1, S.io));
    EXPECT_EQ(S.p.state.selection.nb_patterns, 1);
    ASSERT_EQ(S.p.store.nombre_de_points(1), 2);
    EXPECT_FLOAT_EQ(S.p.store.Y(1, 1), 200.0f);
    EXPECT_FLOAT_EQ(S.p.store.Y(2, 1), 210.0f);
    EXPECT_EQ(S.p.store.data_file_features(1).short_name, "(   1   1   0)");
    // The next distance, Fe1-O2, alone in pattern 1.
    ASSERT_TRUE(plot_next_dist(S.p, 1, S.io));
    ASSERT_EQ(S.p.store.nombre_de_points(1), 2);
    EXPECT_FLOAT_EQ(S.p.store.Y(2, 1), 2.1f);
    EXPECT_EQ(S.p.state.legends.main_title, "dist_(Fe1  - O2_556)");
    // A new distance list on an empty store opens on distance 2.
    S.p.state.selection.nb_patterns = 0;
    lecture_seq_dist(S.p, "?", S.io, dist_dialog);
    EXPECT_EQ(offered, 2);
  }
}

// A distance collection that cannot be read (missing, a folder): a box
// naming the file, no dialog, the added curve taken back and the curve
// already plotted untouched.
TEST_F(Sequential, UnreadableDistanceFileNamedCurvesKept) {
  const std::string table = "   Distances less than  3.0000  to atom: Fe1\n    -------------------------------------------------------------------\n\n\n\n\n Orig. extr. p.equiv.           Distance      x_ext   y_ext   z_ext  (tx,ty,tz)     Sym. op.\n\n\n";
  put("job_seq.dis", "# Sequential Pravelin: \n Number of data files:  1\n PROGRAM VALTRIX\n" + table +
                         dist_line("Fe1", "O1", "1.9876(12)", 0, 0, 0) + "\n ----------\n");
  fs::create_directory("folder_seq.dis");
  const struct {
    const char* file;
    const char* box;
  } cases[] = {{"none_seq.dis", "! ERROR OPENING THE none_seq.dis FILE !"},
               {"folder_seq.dis", "! ERROR OPENING THE folder_seq.dis FILE !"}};
  for (const auto& c : cases) {
    Session S;
    int dialogs = 0;
    auto dialog = [&dialogs](const std::vector<std::string>&, int, const std::string&) {
      ++dialogs;
      Seq_Hkl_Choice ch;
      ch.ok = true;
      return ch;
    };
    S.p.state.files.seq_dist_file_name = "job_seq.dis";
    lecture_seq_dist(S.p, "?", S.io, dialog);
    ASSERT_TRUE(S.p.state.command.read_ok);
    S.p.state.files.seq_dist_file_name = c.file;
    lecture_seq_dist(S.p, "?", S.io, dialog);
    SCOPED_TRACE(c.file);
    EXPECT_FALSE(S.p.state.command.read_ok);
    EXPECT_EQ(dialogs, 1);
    ASSERT_EQ(S.boxes.size(), 1u);
    EXPECT_EQ(S.boxes[0], std::string("Curvidex message:|") + c.box);
    EXPECT_EQ(S.p.state.selection.nb_patterns, 1);
    ASSERT_EQ(S.p.store.nombre_de_points(1), 1);
    EXPECT_FLOAT_EQ(S.p.store.Y(1, 1), 1.9876f);
  }
}

// The distance tables of a block as the distance listing writes them: the
// head, a rule, four blank lines, the column titles and two blank lines
// before the distances.
std::string dist_head(const std::string& atom) {
  return "    -------------------------------------------------------------------\n"
         "    Distances less than  3.0000  to atom: " + atom + "  0.00000 0.00000 0.00000\n"
         "    -------------------------------------------------------------------\n\n\n\n\n"
         " Orig. extr. p.equiv.           Distance      x_ext   y_ext   z_ext  (tx,ty,tz)     Sym. op.\n\n\n";
}

// The list of the first block: the 8 lines after a table's head passed
// over, a table ended only by a rule of hyphens or a "#" line (a line of
// equals signs or a new head does not end it), later tables adding to the
// list, a second banner ending the reading.
TEST_F(Sequential, DistanceListTablesOfTheFirstBlock) {
  const std::string o1 = dist_line("Fe1", "O1", "1.9876(12)", 0, 0, 0) + "\n";
  const std::string o2 = dist_line("Fe1", "O2", "2.1000(20)", 0, 0, 1) + "\n";
  const std::string o3 = dist_line("Mn1", "O3", "1.9100(20)", -1, 0, 0) + "\n";
  const std::string top = "# Sequential Pravelin: \n Number of data files:  2\n PROGRAM VALTRIX\n";
  const std::string plain_head = "   Distances less than  3.0000  to atom: Fe1\n" + std::string(8, '\n');
  const struct {
    const char* what;
    std::string text;
    std::vector<std::string> labels;
  } cases[] = {
      {"two tables of the listing, ended by the next table's rule",
       top + dist_head("Fe1") + o1 + o2 + "\n\n" + dist_head("Mn1") + o3 + "\n ----------\n",
       {"(Fe1  - O1_555)", "(Fe1  - O2_556)", "(Mn1  - O3_455)"}},
      {"a line of equals signs inside the table",
       top + plain_head + o1 + " ==========\n" + o2 + " ----------\n", {"(Fe1  - O1_555)", "(Fe1  - O2_556)"}},
      {"a new head inside the table", top + plain_head + o1 + plain_head + o3 + "#\n",
       {"(Fe1  - O1_555)", "(Mn1  - O3_455)"}},
      {"a '#' line ends the table: a distance after it is outside any table",
       top + plain_head + o1 + "#  DIS file: x\n" + o2 + plain_head + o3 + " ----------\n",
       {"(Fe1  - O1_555)", "(Mn1  - O3_455)"}},
      {"a distance line among the 8 passed over", top + "   Distances less than  3.0000  to atom: Fe1\n\n\n" + o2 +
                                                      std::string(5, '\n') + o1 + " ----------\n",
       {"(Fe1  - O1_555)"}},
      {"only the first block", top + dist_head("Fe1") + o1 + " ----------\n PROGRAM VALTRIX\n" + dist_head("Fe1") + o2,
       {"(Fe1  - O1_555)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put("list_seq.dis", c.text);
    std::vector<std::string> labels;
    ASSERT_TRUE(read_seq_dist_list("list_seq.dis", labels));
    EXPECT_EQ(labels, c.labels);
  }
}

// A distance found in each block by its label and its place among the
// lines of that label (one pair through two operators): a block whose
// table gains a line at the top, or lists the distance in a second table,
// plots the same distance; lines outside the tables (before the first
// head, after a table's rule of equals signs) are not distances; a block
// without the distance leaves no point.
TEST_F(Sequential, DistanceFoundByLabelAndPlaceInsideTheTables) {
  auto d = [](const char* b, const char* v, int t3) { return dist_line("Fe1", b, v, 0, 0, t3) + "\n"; };
  std::string t = "# Sequential Pravelin: \n Number of data files:  3\n";
  t += valtrix + dist_head("Fe1") + d("O1", "1.9876(12)", 0) + d("O1", "2.0500(15)", 0) + d("O2", "2.1000(20)", 1);
  t += valtrix + d("O1", "9.9999(99)", 0) + dist_head("Fe1") + d("O3", "1.8000(10)", 0) + d("O1", "1.9900(10)", 0) +
       " ==========\n" + d("O1", "8.8888(88)", 0) + dist_head("O1") + d("O1", "2.0600(16)", 0) +
       d("O2", "2.1100(20)", 1);
  t += valtrix + dist_head("Fe1") + d("O1", "1.9950(10)", 0) + d("O1", "2.0700(17)", 0);
  put("place_seq.dis", t);
  const struct {
    int entry;
    std::vector<std::pair<float, float>> points;  // data file, distance
  } cases[] = {{1, {{1, 1.9876f}, {2, 1.99f}, {3, 1.995f}}},
               {2, {{1, 2.05f}, {2, 2.06f}, {3, 2.07f}}},
               {3, {{1, 2.10f}, {2, 2.11f}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    Session S;
    S.p.state.files.seq_dist_file_name = "place_seq.dis";
    std::vector<std::string> offered;
    auto dialog = [&](const std::vector<std::string>& l, int, const std::string&) {
      offered = l;
      Seq_Hkl_Choice ch;
      ch.ok = true;
      ch.entry = c.entry;
      return ch;
    };
    lecture_seq_dist(S.p, "?", S.io, dialog);
    EXPECT_EQ(offered, (std::vector<std::string>{"(Fe1  - O1_555)", "(Fe1  - O1_555)", "(Fe1  - O2_556)"}));
    ASSERT_TRUE(S.p.state.command.read_ok);
    ASSERT_EQ(S.p.store.nombre_de_points(1), static_cast<int>(c.points.size()));
    for (size_t i = 0; i < c.points.size(); ++i) {
      EXPECT_FLOAT_EQ(S.p.store.X(static_cast<int>(i) + 1, 1), c.points[i].first);
      EXPECT_FLOAT_EQ(S.p.store.Y(static_cast<int>(i) + 1, 1), c.points[i].second);
    }
  }
}

// A first block without a distance table: the dialog shows the empty list
// (no box); OK plots a curve without points, cancel takes it back.
TEST_F(Sequential, DistanceFileWithoutDistancesShowsTheEmptyList) {
  put("empty_seq.dis", "# Sequential Pravelin: \n Number of data files:  1\n PROGRAM VALTRIX\n");
  // The list box of no entry may answer 0 or 1.
  for (const auto& choice : {std::pair{true, 1}, std::pair{true, 0}, std::pair{false, 1}}) {
    const bool ok = choice.first;
    const int entry = choice.second;
    SCOPED_TRACE(std::string(ok ? "OK " : "Cancel ") + std::to_string(entry));
    Session S;
    S.p.state.files.seq_dist_file_name = "empty_seq.dis";
    int dialogs = 0;
    std::string title;
    auto dialog = [&](const std::vector<std::string>& l, int, const std::string& t) {
      ++dialogs;
      EXPECT_TRUE(l.empty());
      title = t;
      Seq_Hkl_Choice c;
      c.ok = ok;
      c.entry = entry;
      return c;
    };
    lecture_seq_dist(S.p, "_1.dis    ", S.io, dialog);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(title, "Select calculated distance to plot for phase #1:");
    EXPECT_TRUE(S.boxes.empty());
    EXPECT_EQ(S.p.state.command.read_ok, ok);
    EXPECT_EQ(S.p.state.selection.nb_patterns, ok ? 1 : 0);
    if (ok) {
      EXPECT_EQ(S.p.store.nombre_de_points(1), 0);
      EXPECT_EQ(S.p.state.legends.main_title, "dist_");
      EXPECT_FALSE(plot_next_dist(S.p, 1, S.io));
    }
  }
}

// The selection dialog on the recording backend: 25 curves in columns of
// 20 (curve 21 at the top of the second column), each "%3d- name", ticked
// by its display flag; the X choice by the file-order flag, the X legend
// shown; the ticks, the choice and the legend typed read back.
TEST(SeqDialogs, SelectionDialogOfTwentyFiveCurves) {
  namespace gui = korv::gui;
  curvidex_params p;
  curvidex_results_test::new_store(p, Store_Dimensions{40, 100, 100}, curvidex_results_test::no_env);
  std::vector<std::string> names;
  for (int i = 1; i <= 25; ++i) names.push_back("Par_" + std::to_string(i));
  for (int c = 1; c <= p.store.trace_pattern.size(); ++c) p.store.trace_pattern(c) = 0;  // as the reader leaves them
  p.store.trace_pattern(4) = 1;  // curve 2 of those from store index 3
  p.state.legends.x_legend = "Temperature (K)";
  const gui::DialogRecord r = seq_curves_dialog_record(p, 3, names, "run.SEQ");
  EXPECT_EQ(r.caption, "SEQ file: run.SEQ");
  const gui::Control *first = nullptr, *twenty = nullptr, *next = nullptr;
  for (const gui::Control& c : r.controls) {
    if (c.id == 1001) first = &c;
    if (c.id == 1020) twenty = &c;
    if (c.id == 1021) next = &c;
  }
  ASSERT_TRUE(first && twenty && next);
  EXPECT_EQ(first->text, "  1- Par_1");
  EXPECT_EQ(next->y, first->y);
  EXPECT_EQ(twenty->x, first->x);
  EXPECT_GE(next->x, first->x + first->width);
  // Box i in column (i-1) div 20 at x = 10 + 100 c, row (i-1) mod 20 + 1
  // at y = 11 r, 100 wide; below the last column (curve 25: x 110, y 55)
  // the X choice at y + 20 (buttons 10 apart), "X legend: " 15 further
  // (35 wide) with its 80 x 10 field 35 to the right, OK and Cancel 20
  // below at x and x + 50; two columns give 2 * 100 + 50 units.
  struct Place { int id, x, y, width; };
  for (const Place& e : {Place{1001, 10, 11, 100}, Place{1020, 10, 220, 100}, Place{1021, 110, 11, 100},
                         Place{1025, 110, 55, 100}, Place{900, 110, 75, 100}, Place{901, 110, 100, 35},
                         Place{902, 145, 100, 80}, Place{1, 110, 120, -1}, Place{2, 160, 120, -1}}) {
    const gui::Control* c = nullptr;
    for (const gui::Control& k : r.controls)
      if (k.id == e.id) c = &k;
    ASSERT_NE(c, nullptr) << e.id;
    EXPECT_EQ(c->x, e.x) << e.id;
    EXPECT_EQ(c->y, e.y) << e.id;
    if (e.width > 0) {
      EXPECT_EQ(c->width, e.width) << e.id;
    }
    if (e.id == 902) {
      EXPECT_EQ(c->height, 10);
    }
  }
  EXPECT_EQ(r.width, 250);
  gui::init_gui(gui::recording_backend("check 1001 1\ncheck 1002 0\ncheck 1025 1\nselect 900 1\nset 902 T (K)\nbutton 1\n"));
  gui::open_main_window(gui::WindowLayout{});
  const Seq_Selection sel = select_seq_curves(p, 3, names, "run.SEQ");
  const std::string log = gui::recording_log();
  gui::finish_gui();
  EXPECT_NE(log.find("check-box 1002 \"  2- Par_2\" = 1"), std::string::npos) << log;
  EXPECT_NE(log.find("check-box 1003 \"  3- Par_3\" = 0"), std::string::npos);
  EXPECT_NE(log.find("items \" File order\"|\" External parameter\" = 2"), std::string::npos) << log;
  EXPECT_NE(log.find("= \"Temperature (K)\""), std::string::npos);
  ASSERT_TRUE(sel.ok);
  ASSERT_EQ(sel.ticked.size(), 25u);
  for (size_t i = 0; i < 25; ++i) EXPECT_EQ(sel.ticked[i], i == 0 || i == 24) << i;
  EXPECT_TRUE(sel.file_order);
  EXPECT_EQ(sel.x_legend, "T (K)");
}

// The background question: its title and text; Yes skips, No keeps.
TEST(SeqDialogs, SkipBackgroundQuestion) {
  namespace gui = korv::gui;
  for (const auto& [answer, skip] : {std::pair<const char*, bool>{"button 1\n", true}, {"button 2\n", false}}) {
    gui::init_gui(gui::recording_backend(answer));
    gui::open_main_window(gui::WindowLayout{});
    EXPECT_EQ(skip_background_question(), skip) << answer;
    const std::string log = gui::recording_log();
    gui::finish_gui();
    EXPECT_NE(log.find("caption=\"Curvidex \\\\ Plot of SEQ file parameters:\""), std::string::npos) << log;
    EXPECT_NE(log.find("\"Do you want to skip refined background parameters  ? \""), std::string::npos) << log;
  }
  // The text 180 wide; Yes at (50, 25) and No at (100, 25), 35 wide each.
  const gui::DialogRecord r = skip_background_dialog_record();
  std::vector<std::tuple<int, int, int, int, std::string>> got;
  for (const gui::Control& c : r.controls) got.emplace_back(c.id, c.x, c.y, c.width, c.id == 101 ? "" : c.text);
  EXPECT_NE(std::find(got.begin(), got.end(), std::make_tuple(1, 50, 25, 35, std::string("Yes"))), got.end());
  EXPECT_NE(std::find(got.begin(), got.end(), std::make_tuple(2, 100, 25, 35, std::string("No"))), got.end());
  bool text = false;
  for (const gui::Control& c : r.controls) text = text || (c.id == 101 && c.width == 180);
  EXPECT_TRUE(text);
}

}  // namespace curvidex_sequential_test
