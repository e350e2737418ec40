// Input files of the indexing programs: the layouts line by line, the peak
// counts, the refusals, failed writes, and the starts recorded.
#include "curvidex_front_ends.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "curvidex_front_end_dialogs.h"
#include "curvidex_store.h"
#include "korv_gui.h"
#include "curvidex_results_test_support.h"
#include "korv_test_files.h"
#include "propscan_search.h"
#include "supercell_input.h"

namespace curvidex_front_ends_test {

using namespace curvidex_classic;
namespace fs = std::filesystem;

Peak_List peaks(int n, Peak_Source src) {
  Peak_List l;
  l.source = src;
  for (int i = 0; i < n; ++i) {
    l.x.push_back(10.0f + static_cast<float>(i));
    l.y.push_back(100.0f * static_cast<float>(i + 1));
    l.background.push_back(5.0f);
  }
  return l;
}

struct Session {
  curvidex_params p;
  Plot_Settings_Type s;
  Front_End_Io io;
  std::vector<std::string> boxes, asked, ask_titles;
  std::vector<std::vector<std::string>> starts;
  std::vector<std::string> start_folders;
  explicit Session(const fs::path& dir) {
    curvidex_results_test::new_store(p, Store_Dimensions{15, 100, 100}, curvidex_results_test::no_env);
    p.state.selection.selected_pattern = 1;
    p.store.data_file_features(1).full_path = (dir / "pbso4.dat").string();
    p.store.wavelength(1) = 1.5406f;
    p.store.PV_Format(1) = 9;
    p.state.x.x_space = 1;
    p.state.x.two_theta_data = true;
    io.run.report.box = [this](const std::string& t, const std::string& x) { boxes.push_back(t + "|" + x); };
    io.run.env = [dir](const char* n) { return std::string(n) == "PATH" ? (dir / "bin").string() : std::string(); };
    io.run.start = [this](const std::vector<std::string>& a, const std::string& folder, bool) {
      starts.push_back(a);
      start_folders.push_back(folder);
      korv::os::ProcessResult r;
      r.started = true;
      return r;
    };
    io.ask = [this](const std::string& q, const std::string& title) {
      asked.push_back(q);
      ask_titles.push_back(title);
      return q.rfind("Run", 0) == 0;
    };
    io.now = [] {
      std::tm t{};
      t.tm_mday = 28, t.tm_mon = 11, t.tm_year = 126, t.tm_hour = 9, t.tm_min = 5, t.tm_sec = 7;
      return t;
    };
    s.dicvol_program = {"dicvol06", 3};
    s.treor_program = {"wtreor90", 4};
  }
  bool saw(const std::string& text) const { return curvidex_results_test::saw(boxes, text); }
  // Every file dialog gives back this name ("" is a cancel).
  void choose(const std::string& name) {
    io.run.choose_file = [name](const std::string&, const std::string&, const std::string&, const std::string&) {
      return name;
    };
  }
  // The DICVOL and TREOR dialogs confirmed with spacing type 2 and CHOICE 3.
  void confirm_indexing_dialogs() {
    io.dicvol_dialog = [](Dicvol_Params& q) {
      q.itype = 2;
      return true;
    };
    io.treor_dialog = [](Treor_Params& q) {
      q.choice = 3;
      return true;
    };
  }
  // Three patterns of wavelengths 0, 1.2 and 2.4 A, shown[k - 1] the display
  // flag of pattern k.
  void three_patterns(int on_screen, int selected, const std::vector<int>& shown, bool ascending) {
    p.state.selection.nb_patterns = 3;
    p.state.selection.nb_files_on_screen = on_screen;
    p.state.selection.selected_pattern = selected;
    p.state.drawing.ascending_order = ascending;
    const float w[3] = {0.0f, 1.2f, 2.4f};
    for (int k = 1; k <= 3; ++k) {
      p.store.wavelength(k) = w[k - 1];
      p.store.trace_pattern(k) = shown[static_cast<size_t>(k - 1)];
    }
  }
};

// The TREOR or the DICVOL file of 7 selected peaks on a 2theta plot.
std::string indexing_file(Session& S, bool treor) {
  Dicvol_Params d;
  Treor_Params t;
  return treor ? dialog_box_treor(S.p, S.s, t, peaks(7, Peak_Source::selected), 2, S.io)
               : dialog_box_dicvol06(S.p, S.s, d, peaks(7, Peak_Source::selected), 2, S.io);
}

// A program that does nothing, executable.
void put_program(const fs::path& f) {
  korv::test::write_file(f.string(), "#!/bin/sh\n");
  fs::permissions(f, fs::perms::owner_all);
}

// body run on the recording backend playing script, in a main window; the
// log of it.
std::string on_recording_backend(const std::string& script, const std::function<void()>& body) {
  namespace gui = korv::gui;
  gui::init_gui(gui::recording_backend(script));
  gui::open_main_window(gui::WindowLayout{});
  body();
  const std::string log = gui::recording_log();
  gui::finish_gui();
  return log;
}

class FrontEnds : public curvidex_results_test::In_Scratch {
 protected:
  void SetUp() override {
    In_Scratch::SetUp();
    fs::create_directories(dir_ / "bin");
    for (const char* n : {"dicvol06", "wtreor90"}) put_program(dir_ / "bin" / n);
  }
};

// 35 peaks: the dialog proposes N = 20 and all 35 are written after line
// 10; no crystal system ticked gives JC = 1.
TEST_F(FrontEnds, DicvolFile) {
  Session S(dir_);
  Dicvol_Params d;
  int proposed = 0;
  S.io.dicvol_dialog = [&](Dicvol_Params& q) {
    proposed = q.n;
    q.itype = 2;
    return true;
  };
  const std::string f = dialog_box_dicvol06(S.p, S.s, d, peaks(35, Peak_Source::automatic), 2, S.io);
  ASSERT_EQ(f, (dir_ / "pbso4.dic").string());
  EXPECT_EQ(proposed, 20);
  const auto l = korv::test::read_lines(f);
  ASSERT_EQ(l.size(), 10u + 35u);
  EXPECT_EQ(l[1], "# created by Curvidex: 28-12-2026  at 09:05:07");
  EXPECT_EQ(l[2], "! DATA FILE: pbso4.dat");
  EXPECT_EQ(l[3], "! INSTRM:  9");
  // "! WAVE: ", then twice one blank and F8.5, then the ratio.
  EXPECT_EQ(l[4], "! WAVE:   1.54060  1.54439   0.5");
  EXPECT_EQ(l[6], "  20   2   1   0   0   0   0   0" + std::string(22, ' ') + "! N,ITYPE,JC,JT,JH,JO,JM,JTR");
  EXPECT_EQ(l[7], "  25.0  25.0  25.0      0.0   2500.0  90.0 125.0      ! AMAX,BMAX,CMAX,VOLMIN,VOLMAX,BEMIN,BEMAX");
  EXPECT_EQ(l[8].substr(0, 10), "  1.54060 ");
  EXPECT_EQ(l[9].substr(0, 18), "    0.030   10.000");
  EXPECT_EQ(l[10], "         10.00000        100.00000          5.00000");
  EXPECT_TRUE(S.saw("pbso4.dic file has been created"));
  EXPECT_EQ(S.asked, (std::vector<std::string>{"Edit DICVOL06 input file ?", "Run DICVOL06 ?"}));
  EXPECT_EQ(S.ask_titles, (std::vector<std::string>{"", ""}));  // the questions carry no title
  ASSERT_EQ(S.starts.size(), 1u);
  EXPECT_EQ(S.starts[0], (std::vector<std::string>{(dir_ / "bin" / "dicvol06").string(), f}));
}

// A cancelled dialog keeps the spacing type last chosen: shown on a 2theta
// plot, its preset does not become the type a later Q plot writes.
TEST_F(FrontEnds, DicvolCancelKeepsTheLastSpacingType) {
  Session S(dir_);
  Dicvol_Params d;
  struct Step {
    int x_space;
    bool ok;
    int chosen;
    const char* head;  // the N and ITYPE fields written, "" when cancelled
  };
  for (const Step c : {Step{2, true, 3, "   7   3"}, Step{1, false, 0, ""}, Step{2, true, 0, "   7   3"}}) {
    S.p.state.x.x_space = c.x_space;
    S.io.dicvol_dialog = [c](Dicvol_Params& q) {
      if (c.chosen != 0) q.itype = c.chosen;
      return c.ok;
    };
    const std::string f = dialog_box_dicvol06(S.p, S.s, d, peaks(7, Peak_Source::selected), 1, S.io);
    if (!c.ok) {
      EXPECT_EQ(f, "");
      continue;
    }
    ASSERT_FALSE(f.empty());
    EXPECT_EQ(korv::test::read_lines(f)[6].substr(0, 8), c.head) << c.x_space;
  }
}

// DICVOL and TREOR started on their file: the command line, the program and
// the file in double quotes, is REDO's; a console program ("DOS version")
// is first asked for its file arguments, appended to its start in a
// terminal window of its own, and a cancel there starts nothing.  The argument dialog's title names the
// program and the file each in double quotes, and the console program
// starts in the folder of the file chosen there, which takes it by name.
TEST_F(FrontEnds, IndexingProgramStartsAsTheMenus) {
  const fs::path other = dir_ / "other. d-é";
  fs::create_directories(other);
  for (const bool treor : {false, true}) {
    for (const bool console : {false, true}) {
      for (const bool cancel : {false, true}) {
        if (cancel && !console) continue;
        SCOPED_TRACE(std::to_string(treor) + std::to_string(console) + std::to_string(cancel));
        Session S(dir_);
        const int slot = treor ? 4 : 3;
        S.p.store.version(slot) = console ? "DOS version (1)" : "Windows version";
        S.p.store.nb_dos_arg(slot) = console ? 1 : 0;
        std::vector<std::string> titles;
        S.io.run.choose_file = [&](const std::string& title, const std::string&, const std::string&,
                                   const std::string&) {
          titles.push_back(title);
          return cancel ? std::string() : (other / "cells.dat").string();
        };
        S.confirm_indexing_dialogs();
        const std::string f = indexing_file(S, treor);
        ASSERT_FALSE(f.empty());
        const std::string exe = (dir_ / "bin" / (treor ? "wtreor90" : "dicvol06")).string();
        EXPECT_EQ(S.p.state.command.redo_command, "\"" + exe + "\" \"" + f + "\"");
        EXPECT_EQ(titles.size(), console ? 1u : 0u);
        if (console) {
          EXPECT_EQ(titles[0], "Select argument 1 for \"" + exe + "\" \"" + f + "\": ");
        }
        if (cancel) {
          EXPECT_TRUE(S.starts.empty());
          continue;
        }
        ASSERT_EQ(S.starts.size(), 1u);
        std::vector<std::string> want{exe, f};
        if (console) want = {"x-terminal-emulator", "-e", exe, f, "cells.dat"};
        EXPECT_EQ(S.starts[0], want);
        if (console) {
          EXPECT_EQ(S.start_folders[0], other.string() + "/");
        }
      }
    }
  }
}

// The editor offered after the file is written starts as the Edit commands
// start it.  DICVOL asks its run question only while dialog_ok holds: a
// console editor whose file argument is cancelled clears it, so nothing
// more is asked; an editor that does not start leaves it, and the question
// comes.  TREOR asks its run question whatever the editor did.
TEST_F(FrontEnds, RunQuestionAfterTheEditor) {
  enum class Editor { cannot_start, console_cancelled, console_chosen };
  struct Case {
    bool treor;
    Editor editor;
    bool run_asked;
  };
  const Case cases[] = {{false, Editor::cannot_start, true},  {false, Editor::console_cancelled, false},
                        {false, Editor::console_chosen, true}, {true, Editor::cannot_start, true},
                        {true, Editor::console_cancelled, true}, {true, Editor::console_chosen, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.treor) + " " + std::to_string(static_cast<int>(c.editor)));
    Session S(dir_);
    const std::string editor = (dir_ / "bin" / "ed").string();
    S.s.editor_program = {editor, 2};
    const bool console = c.editor != Editor::cannot_start;
    S.p.store.version(2) = console ? "DOS version (1)" : "Windows version";
    S.p.store.nb_dos_arg(2) = console ? 1 : 0;
    S.choose(c.editor == Editor::console_cancelled ? std::string() : (dir_ / "notes.txt").string());
    S.io.ask = [&S](const std::string& q, const std::string&) {
      S.asked.push_back(q);
      return true;
    };
    S.io.run.start = [&S, editor](const std::vector<std::string>& a, const std::string&, bool) {
      S.starts.push_back(a);
      korv::os::ProcessResult r;
      r.started = a.front() != editor || a.size() > 2;  // the editor runs only as a console program
      return r;
    };
    S.confirm_indexing_dialogs();
    const std::string f = indexing_file(S, c.treor);
    ASSERT_FALSE(f.empty());
    const std::string edit_q = c.treor ? "Edit WTREOR90 input file ?" : "Edit DICVOL06 input file ?";
    const std::string run_q = c.treor ? "Run WTREOR90 ?" : "Run DICVOL06 ?";
    std::vector<std::string> asked{edit_q};
    if (c.run_asked) asked.push_back(run_q);
    EXPECT_EQ(S.asked, asked);
    // What was started: the editor (not after a cancel), then the program.
    std::vector<std::vector<std::string>> starts;
    if (c.editor == Editor::cannot_start) starts.push_back({editor, f});
    if (c.editor == Editor::console_chosen) starts.push_back({"x-terminal-emulator", "-e", editor, f, "notes.txt"});
    if (c.run_asked) starts.push_back({(dir_ / "bin" / (c.treor ? "wtreor90" : "dicvol06")).string(), f});
    EXPECT_EQ(S.starts, starts);
    if (c.editor == Editor::cannot_start) {
      EXPECT_TRUE(S.saw("Unable to spawn process: \"" + editor + "\" \"" + f + "\""));
    }
    if (!c.treor) {
      EXPECT_EQ(S.p.state.command.dialog_ok, c.editor != Editor::console_cancelled);
    }
  }
}

// DICVOL refusals and bounds: N not above the impurity lines; the spacing
// type offered and kept; N past the peaks bounded.
TEST_F(FrontEnds, DicvolRefusalsAndBounds) {
  {
    Session S(dir_);
    Dicvol_Params d;
    S.io.dicvol_dialog = [](Dicvol_Params& q) {
      q.n = 7, q.n_imp = -7, q.itype = 2;
      return true;
    };
    EXPECT_EQ(dialog_box_dicvol06(S.p, S.s, d, peaks(7, Peak_Source::selected), 1, S.io), "");
    EXPECT_TRUE(S.saw("! Number of impurity lines = Number of peaks !"));
  }
  {
    // Time-of-flight data in the 2theta space: the 2theta button is on and
    // the file is written with ITYPE 2; an empty title is the default one
    // after the line's blank.
    Session S(dir_);
    S.p.state.x.two_theta_data = false;
    S.p.state.x.tof_data = true;
    S.p.state.legends.main_title.clear();
    Dicvol_Params d;
    int shown = -1;
    S.io.dicvol_dialog = [&shown](Dicvol_Params& q) {
      shown = q.spacing_shown;
      q.itype = q.spacing_shown;  // OK with the button shown
      return true;
    };
    const std::string f = dialog_box_dicvol06(S.p, S.s, d, peaks(7, Peak_Source::selected), 1, S.io);
    ASSERT_FALSE(f.empty());
    EXPECT_EQ(shown, 2);
    const auto l = korv::test::read_lines(f);
    EXPECT_EQ(l[5], "  DICVOL input parameters:");
    EXPECT_EQ(l[6].substr(0, 8), "   7   2");
  }
  {
    // A Q plot: no button on, ITYPE 0 the first time, then the type chosen
    // at the last use.
    Session S(dir_);
    S.p.state.x.x_space = 2;
    Dicvol_Params d;
    struct Case {
      int chosen;
      const char* head;
    };
    for (const Case c : {Case{0, "   7   0"}, Case{3, "   7   3"}, Case{0, "   7   3"}}) {
      int shown = -1;
      S.io.dicvol_dialog = [&shown, c](Dicvol_Params& q) {
        shown = q.spacing_shown;
        if (c.chosen != 0) q.itype = c.chosen;
        return true;
      };
      const std::string f = dialog_box_dicvol06(S.p, S.s, d, peaks(7, Peak_Source::selected), 1, S.io);
      ASSERT_FALSE(f.empty()) << c.chosen;
      EXPECT_EQ(shown, 0);
      EXPECT_EQ(korv::test::read_lines(f)[6].substr(0, 8), c.head) << c.chosen;
    }
  }
  {
    Session S(dir_);
    Dicvol_Params d;
    S.io.dicvol_dialog = [](Dicvol_Params& q) {
      q.n = 12, q.itype = q.spacing_shown;
      return true;
    };
    const std::string f = dialog_box_dicvol06(S.p, S.s, d, peaks(7, Peak_Source::selected), 1, S.io);
    ASSERT_FALSE(f.empty());
    const auto l = korv::test::read_lines(f);
    EXPECT_EQ(l[6].substr(0, 8), "   7   2");
    EXPECT_EQ(l.size(), 10u + 7u);
  }
  {
    Session S(dir_);
    S.p.store.data_file_features(1).full_path = "/no_such_dir_x/pbso4.dat";
    Dicvol_Params d;
    S.io.dicvol_dialog = [](Dicvol_Params&) { return true; };
    EXPECT_EQ(dialog_box_dicvol06(S.p, S.s, d, peaks(7, Peak_Source::selected), 1, S.io), "");
    EXPECT_TRUE(S.saw("could not be written"));
    EXPECT_FALSE(S.saw("has been created"));
    EXPECT_TRUE(S.starts.empty());
  }
}

// The TREOR worked example: start values, Cu doublet search, 2theta plot.
TEST_F(FrontEnds, TreorWorkedExample) {
  Session S(dir_);
  S.p.store.data_file_features(1).full_path = (dir_ / "run.a.dat").string();
  Treor_Params t;
  S.io.treor_dialog = [](Treor_Params& q) {
    q.choice = 3;
    return true;
  };
  const std::string f = dialog_box_treor(S.p, S.s, t, peaks(2, Peak_Source::picked), 2, S.io);
  ASSERT_EQ(f, (dir_ / "run.inp").string());
  const std::vector<std::string> want = {"! DATA FILE: run.a.dat",
                                         "! INSTRM:  9",
                                         "! WAVE:   1.54060  1.54439   0.5",
                                         "  TREOR input parameters:",
                                         "         10.00000",
                                         "         11.00000",
                                         " ",  // a single blank
                                         "  CHOICE=3,",
                                         "  WAVE= 1.54060,",
                                         "  MONO=125.00,",
                                         "  VOL=  1500.,",
                                         "  CEM=  20.,",
                                         "  MERIT=  10.,",
                                         "  END*"};
  EXPECT_EQ(korv::test::read_lines(f), want);
  EXPECT_EQ(S.asked, (std::vector<std::string>{"Edit WTREOR90 input file ?", "Run WTREOR90 ?"}));
  EXPECT_EQ(S.ask_titles, (std::vector<std::string>{"", ""}));  // the questions carry no title
  ASSERT_EQ(S.starts.size(), 1u);
  EXPECT_EQ(S.starts[0][1], f);
  // CHOICE kept for the next dialog; MONO and MERIT dropped at 0; VOL too wide.
  S.io.treor_dialog = [](Treor_Params& q) {
    EXPECT_EQ(q.choice, 3);
    q.betamax = 0, q.merit = 0, q.cem = -1, q.volmax = 1000000.0f, q.wavelength = 0.0f;
    return true;
  };
  const auto l = korv::test::read_lines(dialog_box_treor(S.p, S.s, t, peaks(1, Peak_Source::picked), 1, S.io));
  const std::vector<std::string> tail(l.end() - 5, l.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"  CHOICE=3,", "  WAVE= 1.54060,", "  VOL=*******,", "  CEM=  20.,", "  END*"}));
}

// A TREOR dialog whose MERIT does not read ends with no file, but the
// spacing type and the wavelength read before it are kept.
TEST_F(FrontEnds, TreorUnreadableFieldKeepsWhatWasReadBefore) {
  Session S(dir_);
  Treor_Params t;
  S.io.treor_dialog = [](Treor_Params& q) {
    q.choice = 4;
    q.wavelength = 1.2f;
    return false;
  };
  EXPECT_EQ(dialog_box_treor(S.p, S.s, t, peaks(1, Peak_Source::picked), 1, S.io), "");
  EXPECT_EQ(t.choice, 4);
  EXPECT_FLOAT_EQ(S.p.store.wavelength(1), 1.2f);
  S.io.treor_dialog = [](Treor_Params& q) {
    EXPECT_EQ(q.choice, 4);
    EXPECT_FLOAT_EQ(q.wavelength, 1.2f);
    return true;
  };
  const auto l = korv::test::read_lines(dialog_box_treor(S.p, S.s, t, peaks(1, Peak_Source::picked), 1, S.io));
  ASSERT_GE(l.size(), 8u);
  EXPECT_EQ(l[6], "  CHOICE=4,");
  EXPECT_EQ(l[7], "  WAVE= 1.20000,");
}

// A TREOR file whatever the plot's X: with no spacing type chosen (a Q or d
// plot) CHOICE is 0 the first time, then the last chosen one; Theta bragg
// gives CHOICE 2.
TEST_F(FrontEnds, TreorChoiceOnAnyPlot) {
  Session S(dir_);
  Treor_Params t;
  struct Case {
    int x_space, chosen;
    const char* line;
  };
  for (const Case c : {Case{2, 0, "  CHOICE=0,"}, Case{1, 2, "  CHOICE=2,"}, Case{3, 0, "  CHOICE=2,"},
                       Case{4, 4, "  CHOICE=4,"}}) {
    S.p.state.x.x_space = c.x_space;
    S.io.treor_dialog = [c](Treor_Params& q) {
      if (c.chosen != 0) q.choice = c.chosen;
      return true;
    };
    const std::string f = dialog_box_treor(S.p, S.s, t, peaks(1, Peak_Source::picked), 1, S.io);
    ASSERT_FALSE(f.empty()) << c.x_space << " " << c.chosen;
    const auto l = korv::test::read_lines(f);
    // the header, the title, one peak, the blank line, then CHOICE
    ASSERT_GE(l.size(), 7u);
    EXPECT_EQ(l[6], c.line) << c.x_space << " " << c.chosen;
  }
}

// ITO's control line for 1.5406, the "9" without a wavelength; McMaille's
// picked-point intensity.  The routines write the list they are given,
// however short and in whatever X space: the 20 peaks and the 2theta plot
// are asked by the menu commands before them.
TEST_F(FrontEnds, ItoAndMcMaille) {
  const auto ito = ito_file_lines("", 1.5406f, 0.0f, peaks(2, Peak_Source::automatic));
  ASSERT_EQ(ito.size(), 7u);
  EXPECT_EQ(ito[0], "NAME=  ITO input parameters:");
  EXPECT_EQ(ito[1], "00 4 0 0 0 3.00 4.50   1.54060 000 3 6 6 6 0");
  EXPECT_EQ(ito[2], "   0.00000   4.00000  14.00000   0.00000");
  EXPECT_EQ(ito[3], "       10.00000");
  EXPECT_EQ(ito[5], "0.0 ");
  EXPECT_EQ(ito[6], "END");
  EXPECT_EQ(ito_file_lines("t", 0.0f, 0.0f, peaks(1, Peak_Source::picked))[1], "9");
  Session S(dir_);
  S.p.store.data_file_features(1).full_path = (dir_ / "sample.xy").string();
  float zero = 0.05f;
  S.io.small_dialog = [](std::string&, float& w, float&) {
    w = 0.0f;
    return true;
  };
  const std::string m19 = dialog_box_mcmaille(S.p, zero, peaks(19, Peak_Source::picked), S.io);
  ASSERT_EQ(m19, (dir_ / "sample_mcmy.dat").string());
  EXPECT_EQ(korv::test::read_lines(m19).size(), 4u + 19u);
  EXPECT_FALSE(S.saw("!20 selected peaks are necessary to run McMaille!"));
  const std::string m = dialog_box_mcmaille(S.p, zero, peaks(20, Peak_Source::picked), S.io);
  ASSERT_EQ(m, (dir_ / "sample_mcmy.dat").string());
  const auto l = korv::test::read_lines(m);
  EXPECT_EQ(l[2], "  1.540598   0.050  3");
  EXPECT_EQ(l[4], "       10.00000   100.0");
  EXPECT_FLOAT_EQ(S.p.store.wavelength(1), 1.540598f);
  S.p.state.x.x_space = 3;
  EXPECT_EQ(dialog_box_mcmaille(S.p, zero, peaks(20, Peak_Source::picked), S.io), m);
  EXPECT_FALSE(S.saw("! Data have to be displayed in 2theta!"));
  // ITO takes the peaks of a d plot too; the default titles keep their
  // leading blank.
  S.p.state.legends.main_title.clear();
  const std::string i = dialog_box_ito(S.p, zero, peaks(20, Peak_Source::picked), S.io);
  ASSERT_EQ(i, (dir_ / "sample.ito").string());
  EXPECT_EQ(korv::test::read_lines(i)[0], "NAME=  ITO input parameters:");
  S.p.state.x.x_space = 1;
  EXPECT_EQ(korv::test::read_lines(dialog_box_mcmaille(S.p, zero, peaks(20, Peak_Source::picked), S.io))[0],
            " McMaille input parameters:");
}

// An ITO dialog whose zero shift does not read writes nothing, but the
// wavelength read before it is the pattern's; the zero shift stays.
TEST_F(FrontEnds, ItoWavelengthReadBeforeABadZeroShiftStays) {
  Session S(dir_);
  S.p.store.data_file_features(1).full_path = (dir_ / "sample.xy").string();
  float zero = 0.05f;
  S.io.small_dialog = [](std::string&, float& w, float& z) {
    w = 1.2f;
    z = 0.3f;  // (as far as the fields go)
    return false;
  };
  EXPECT_EQ(dialog_box_ito(S.p, zero, peaks(20, Peak_Source::picked), S.io), "");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "sample.ito"));
  EXPECT_FLOAT_EQ(S.p.store.wavelength(1), 1.2f);
  EXPECT_FLOAT_EQ(zero, 0.05f);
}

// The propscan file of three peaks of an automatic search: its keywords,
// and propscan's own reader takes it.
TEST_F(FrontEnds, PropscanFileReadByPropscan) {
  Session S(dir_);
  put_program(dir_ / "bin" / "propscan");
  S.p.state.results.prf_title = "LaMnO3";
  S.p.state.results.prf_spgr_text = "P n m a";
  S.p.state.results.prf_cell_text = "5.73294   7.67415   5.53570   90.0000   90.0000   90.0000";
  S.p.state.results.last_prf_file = "lamno3.prf";
  S.p.state.selection.nb_files_on_screen = 1;
  propscan_module q;
  S.p.arith.peak_level_offset = 10.0f;  // left by the search of a profile plot
  S.io.propscan_dialog = [](propscan_module& x) {
    EXPECT_EQ(x.propscan_title, "LaMnO3");
    EXPECT_NEAR(std::stof(x.wavelength_text), 1.5406f, 1e-6);
    x.search_special_k = false;
    return true;
  };
  S.choose("lamno3_sat");  // in the working folder
  Peak_List pk;
  pk.source = Peak_Source::automatic;
  pk.x = {11.53f, 15.45f, 19.32f};
  pk.y = {100.0f, 80.0f, 60.0f};
  pk.background = {5.0f, 5.0f, 5.0f};
  const std::string f = save_as_propscan_file(S.p, S.s, q, pk, S.io);
  ASSERT_EQ(f, "lamno3_sat.sat");
  const auto l = korv::test::read_lines(f);
  ASSERT_EQ(l.size(), 15u);
  EXPECT_EQ(l[3], "TITLE LaMnO3");
  EXPECT_EQ(l[6], "SHORT-OUTPUT");
  EXPECT_EQ(l[7].substr(0, 6), "CWTOL ");
  EXPECT_EQ(l[7].substr(l[7].size() - 7), "    0.3");
  EXPECT_EQ(l[11], "2THETA_LIST     3");
  EXPECT_EQ(l[12], "       11.53000      110.00000       15.00000");
  propscan::Sat_Settings sat;
  std::string why;
  ASSERT_TRUE(propscan::Read_Sat_Lines(l, sat, why)) << why;
  EXPECT_FLOAT_EQ(sat.lambda, 1.5406f);
  EXPECT_FLOAT_EQ(sat.tolerance, 0.3f);
  ASSERT_EQ(sat.value.size(), 3u);
  EXPECT_FLOAT_EQ(sat.value[1], 15.45f);
  EXPECT_FLOAT_EQ(sat.cell(2), 7.67415f);
  EXPECT_EQ(S.p.state.modes.nb_selected_points, 0);
  ASSERT_EQ(S.starts.size(), 1u);
  EXPECT_EQ(S.starts[0], (std::vector<std::string>{(dir_ / "bin" / "propscan").string(), f}));
}

// ".sat" is added only to a name without any point; a point anywhere in
// the path (a folder "runs.v2", the scratch folder's own name) leaves the
// path as typed.
TEST_F(FrontEnds, PropscanSatOnlyForANameWithoutAPoint) {
  fs::create_directories(dir_ / "runs.v2");
  const struct {
    std::string typed, written;
  } cases[] = {{"k", "k.sat"},
               {"runs.v2/k", "runs.v2/k"},
               {"k.txt", "k.txt"},
               {"k.sat", "k.sat"},
               {(dir_ / "m").string(), (dir_ / "m").string()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Session S(dir_);
    S.io.propscan_dialog = [](propscan_module&) { return true; };
    S.choose(c.typed);
    propscan_module q;
    ASSERT_EQ(save_as_propscan_file(S.p, S.s, q, peaks(1, Peak_Source::automatic), S.io), c.written);
    EXPECT_TRUE(fs::is_regular_file(c.written));
    EXPECT_FALSE(fs::exists(c.written + ".sat"));
  }
}

// No profile read yet: the title, lattice and cell boxes start empty and
// their lines carry only the keyword; the special k-vectors box is ticked
// at every opening, even after it was unticked; a value wider than F15.5
// is a field of asterisks.
TEST_F(FrontEnds, PropscanFileWithoutAProfile) {
  Session S(dir_);
  put_program(dir_ / "bin" / "propscan");
  propscan_module q;
  std::vector<bool> ticked;
  S.io.propscan_dialog = [&](propscan_module& x) {
    EXPECT_EQ(x.propscan_title, "");
    EXPECT_EQ(x.lattice, "");
    EXPECT_EQ(x.cell, "");
    ticked.push_back(x.search_special_k);
    x.search_special_k = false;
    return true;
  };
  S.choose((dir_ / "k.sat").string());
  Peak_List pk;
  pk.x = {1.0e10f, 20.0f};
  pk.y = {1.0f, 2.0f};
  pk.background = {0.0f, 0.0f};
  for (int n = 0; n < 2; ++n) ASSERT_EQ(save_as_propscan_file(S.p, S.s, q, pk, S.io), (dir_ / "k.sat").string());
  EXPECT_EQ(ticked, (std::vector<bool>{true, true}));
  const auto l = korv::test::read_lines((dir_ / "k.sat").string());
  ASSERT_EQ(l.size(), 14u);
  EXPECT_EQ(l[3], "TITLE");
  EXPECT_EQ(l[4], "SPGR");
  EXPECT_EQ(l[5], "CELL");
  EXPECT_EQ(l[7].substr(0, 6), "CWTOL ");  // no K_COMMENSURATE line
  EXPECT_EQ(l[11], "2THETA_LIST     2");
  EXPECT_EQ(l[12].substr(0, 15), std::string(15, '*'));
  EXPECT_EQ(l[13], "       20.00000        2.00000        0.00000");
}

// The wavelength the propscan dialog shows: the one pattern on screen; else
// the first displayed pattern in plotting order (the selected pattern does
// not count); else the value shown last, 1.0 while that is below 0.001.
TEST_F(FrontEnds, PropscanWavelengthOfThePlot) {
  struct Case {
    const char* what;
    int on_screen, selected;
    std::vector<int> shown;  // display flags of patterns 1..3
    bool ascending;
    float kept;
    float expected;
  };
  const Case cases[] = {
      {"one pattern on screen", 1, 3, {0, 0, 1}, true, 0.0f, 2.4f},
      {"first displayed, not the selected", 2, 3, {0, 1, 1}, true, 0.0f, 1.2f},
      {"plotting order descending", 3, 1, {1, 1, 1}, false, 0.0f, 2.4f},
      {"none displayed: the value kept", 0, 2, {0, 0, 0}, true, 0.7f, 0.7f},
      {"none displayed, nothing kept", 0, 2, {0, 0, 0}, true, 0.0f, 1.0f},
      {"a displayed pattern without wavelength", 1, 1, {1, 0, 0}, true, 0.7f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session S(dir_);
    S.three_patterns(c.on_screen, c.selected, c.shown, c.ascending);
    propscan_module q;
    q.wavelength = c.kept;
    std::string shown;
    S.io.propscan_dialog = [&](propscan_module& x) {
      shown = x.wavelength_text;
      return false;
    };
    EXPECT_EQ(save_as_propscan_file(S.p, S.s, q, peaks(2, Peak_Source::automatic), S.io), "");
    ASSERT_FALSE(shown.empty());
    EXPECT_FLOAT_EQ(std::stof(shown), c.expected);
    EXPECT_FLOAT_EQ(q.wavelength, c.expected);
  }
}

// Texts keep the blanks typed before them, in the dialog and in the file
// (a lattice text taken after "SPGR:" with its blank); trailing blanks go.
TEST_F(FrontEnds, PropscanTextsKeepTheirLeadingBlanks) {
  Session S(dir_);
  S.p.state.selection.nb_files_on_screen = 1;
  S.p.state.results.prf_spgr_text = " P n m a  ";
  S.p.state.results.prf_cell_text = " 5.73294 7.67415 5.53570 90 90 90";
  propscan_module q;
  q.propscan_title = "  LaMnO3 at 2 K   ";
  q.tolerance_text = " 0.2";
  const korv::gui::DialogRecord r = [&] {
    propscan_module shown = q;
    shown.lattice = S.p.state.results.prf_spgr_text;
    return propscan_dialog_record(shown);
  }();
  auto value = [&r](int id) {
    for (const korv::gui::Control& c : r.controls)
      if (c.id == id) return c.value;
    return std::string("(none)");
  };
  EXPECT_EQ(value(101), "  LaMnO3 at 2 K");
  EXPECT_EQ(value(102), " P n m a");
  EXPECT_EQ(value(104), " 0.2");
  S.io.propscan_dialog = [](propscan_module&) { return true; };
  S.choose((dir_ / "blanks.sat").string());
  ASSERT_EQ(save_as_propscan_file(S.p, S.s, q, peaks(1, Peak_Source::automatic), S.io), (dir_ / "blanks.sat").string());
  const auto l = korv::test::read_lines((dir_ / "blanks.sat").string());
  ASSERT_GE(l.size(), 9u);
  EXPECT_EQ(l[3], "TITLE   LaMnO3 at 2 K");
  EXPECT_EQ(l[4], "SPGR   P n m a");
  EXPECT_EQ(l[5], "CELL   5.73294 7.67415 5.53570 90 90 90");
  EXPECT_EQ(l[8], "CWTOL " + q.wavelength_text + "     0.2");
}

// The supercell input of a commensurate search on a d plot: the d values
// written as they stand under the IDAT chosen, NOBS bounded by the peaks
// there are, the layout line by line.
TEST_F(FrontEnds, SupercellInput) {
  Session S(dir_);
  S.p.state.selection.nb_files_on_screen = 1;  // its wavelength is the one shown
  S.p.state.x.x_space = 3;
  S.p.state.legends.main_title = "NiO";
  S.p.state.modes.nb_selected_points = 2;  // the two points picked
  supercell_module q;
  Peak_List pk;
  pk.x = {2.0f, 4.0f};
  auto general = [](supercell_module& x) {
    EXPECT_EQ(x.nobs, 2);
    EXPECT_FLOAT_EQ(x.cell[0], 5.0f);
    EXPECT_FLOAT_EQ(x.cell[4], 90.0f);
    x.idat = 2, x.ind = 3, x.kvt = 0, x.nobs = 5, x.nsol = 0, x.tol = 0.0004f;
    x.cell = {4.17f, 4.17f, 4.17f, 90.0f, 90.0f, 90.0f};
    return true;
  };
  auto mode = [](supercell_module& x) {
    x.ia_max = x.ib_max = x.ic_max = 2, x.ntrials = 1, x.csystem = 7;
    return true;
  };
  S.choose((dir_ / "nio.sat").string());
  const std::string f = save_as_supercell_file(S.p, q, pk, general, mode, S.io);
  ASSERT_EQ(f, (dir_ / "nio.sat").string());
  const auto l = korv::test::read_lines(f);
  const std::vector<std::string> want = {
      "NiO",
      "! Nobser  TOL  Nsol  Idat(=1 2th,=2 1/d)  Ind(1=tri,2=mon,3=orth)   K_VT",
      "    2   0.000   5       2                      3                     0",
      "!    a          b         c         alpha       beta      gamma   Wavelength",
      "   4.17000    4.17000    4.17000   90.00000   90.00000   90.00000   1.54060",
      "! 1/d (A-1)",
      "  2.00000",
      "  4.00000",
      "!     IAmax   IBmax   ICmax",
      "       2       2       2",
      "!     NTRIALS  CSYSTEM",
      "        1        7",
      "! delta_A  delta_B  delta_C  delta_ALFA  delta_BETA  delta_GAMMA",
      "   0.0000   0.0000   0.0000      0.0000      0.0000      0.0000"};
  EXPECT_EQ(l, want);
  EXPECT_TRUE(S.saw("NOBS = 5 but 2 peaks"));
  // Whatever IDAT names, nothing is converted: the points of every plot
  // space are written as they stand, IDAT choosing the comment line only;
  // with neither button on, the IDAT of the last save stays.  The button
  // on when the dialog opens: 2theta for constant-wavelength 2theta data
  // in 2theta, 1/d in 1/d, else neither.
  const struct {
    int x_space;
    bool tof;
    int chosen;  // the button the user leaves on (0: neither)
    int before;  // IDAT of the last save
    int button, idat;
    const char* comment;
  } spaces[] = {{1, false, 0, 2, 1, 2, "! 1/d (A-1)"},      {1, false, 1, 0, 1, 1, "! 2*theta (deg.)"},
                {1, true, 0, 0, 0, 0, "! 1/d (A-1)"},       {2, false, 1, 2, 0, 1, "! 2*theta (deg.)"},
                {2, false, 0, 0, 0, 0, "! 1/d (A-1)"},      {3, false, 1, 2, 0, 1, "! 2*theta (deg.)"},
                {4, false, 0, 1, 0, 1, "! 2*theta (deg.)"}, {5, false, 0, 1, 2, 1, "! 2*theta (deg.)"},
                {5, false, 2, 1, 2, 2, "! 1/d (A-1)"}};
  for (const auto& c : spaces) {
    SCOPED_TRACE("space " + std::to_string(c.x_space) + " chosen " + std::to_string(c.chosen));
    S.p.state.x.x_space = c.x_space;
    S.p.state.x.tof_data = c.tof;
    S.p.state.x.two_theta_data = !c.tof;
    supercell_module m = q;
    m.idat = c.before;
    int button = -1;
    auto chosen = [&](supercell_module& x) {
      button = x.idat_button;
      if (c.chosen != 0) x.idat = c.chosen;
      return true;
    };
    fs::remove(f);
    ASSERT_EQ(save_as_supercell_file(S.p, m, pk, chosen, mode, S.io), f);
    EXPECT_EQ(button, c.button);
    EXPECT_EQ(m.idat, c.idat);
    const auto w = korv::test::read_lines(f);
    ASSERT_GE(w.size(), 8u);
    EXPECT_EQ(w[2].substr(24, 1), std::to_string(c.idat)) << w[2];  // (1x,i4,1x,f7.3,1x,i3,7x,i1)
    EXPECT_EQ(w[5], c.comment);
    EXPECT_EQ(w[6], "  2.00000");
    EXPECT_EQ(w[7], "  4.00000");
    // The dialog opens with that button on.
    supercell_module opened = m;
    opened.idat_button = button;
    int shown_on = -1;
    for (const auto& k : supercell_dialog_record(opened).controls)
      if (k.id == 104) shown_on = k.option;
    EXPECT_EQ(shown_on, c.button);
  }
  S.p.state.x = X_Space_State{};
  S.p.state.x.x_space = 3;
  // A zero length is refused.
  auto zero_a = [](supercell_module& x) {
    x.cell[0] = 0.0f;
    x.title = "renamed", x.nsol = 9;
    return true;
  };
  const std::array<float, 6> cell_before = q.cell;
  EXPECT_EQ(save_as_supercell_file(S.p, q, pk, zero_a, mode, S.io), "");
  EXPECT_TRUE(S.saw("! Erroneous A parameter value !"));
  // The title and NSOL read before the refused box are kept, the cell not.
  EXPECT_EQ(q.title, "renamed");
  EXPECT_EQ(q.nsol, 9);
  EXPECT_EQ(q.cell, cell_before);
  EXPECT_EQ(verif_edit_box("  "), 1);
  EXPECT_EQ(verif_edit_box("abc"), 1);
  EXPECT_EQ(verif_edit_box("0.00005"), 1);
  EXPECT_EQ(verif_edit_box("5.2"), 0);
  // The incommensurate tail without ranges.
  supercell_module k;
  k.kvt = 1, k.ilat = 3, k.iaxe = 2, k.r_admis = 2.5f;
  const auto t = sat_file_lines(k, {});
  EXPECT_EQ(t[t.size() - 5], std::string(10, ' ') + " 3" + std::string(10, ' ') + " 0");  // 2(10X,I2)
  EXPECT_EQ(t[t.size() - 3], "   2 0 0 0 0 0 0 0");
  EXPECT_EQ(t.back(), "   2.500");
}

// The NOBS box opens on the count of points picked: after an automatic
// search alone (its peaks in the points pattern, no point picked) it shows
// 0, and OK writes one observation, the first peak.
TEST_F(FrontEnds, SupercellObservationsAreThePointsPicked) {
  const struct {
    int picked, shown;
    std::vector<std::string> observations;
  } cases[] = {{0, 0, {"  2.00000"}}, {3, 3, {"  2.00000", "  4.00000", "  6.00000"}}, {2, 2, {"  2.00000", "  4.00000"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picked);
    Session S(dir_);
    S.p.state.selection.nb_files_on_screen = 1;
    S.p.state.x.x_space = 3;
    S.p.state.modes.nb_selected_points = c.picked;
    supercell_module q;
    Peak_List pk;
    pk.x = {2.0f, 4.0f, 6.0f};
    int shown = -1;
    auto general = [&shown](supercell_module& x) {
      shown = x.nobs;
      return true;
    };
    auto mode = [](supercell_module&) { return true; };
    S.choose((dir_ / "obs.sat").string());
    fs::remove(dir_ / "obs.sat");
    const std::string f = save_as_supercell_file(S.p, q, pk, general, mode, S.io);
    ASSERT_EQ(f, (dir_ / "obs.sat").string());
    EXPECT_EQ(shown, c.shown);
    const auto l = korv::test::read_lines(f);
    ASSERT_GE(l.size(), 6u + c.observations.size());
    EXPECT_EQ(std::stoi(l[2].substr(0, 5)), static_cast<int>(c.observations.size())) << l[2];
    EXPECT_EQ(std::vector<std::string>(l.begin() + 6, l.begin() + 6 + static_cast<long>(c.observations.size())),
              c.observations);
    EXPECT_EQ(l[6 + c.observations.size()].rfind("!", 0), 0u);
  }
}

// The supercell dialog's blank boxes: NOBS 1, the tolerance 0.03 (not the
// 0.3 shown first), NSOL 5. A line without ICOND keeps no ranges; NSOL 1000
// overflows its three columns.
// The wavelength and title SuperCell's dialog shows: the wavelength by the
// plot's rule (one pattern on screen; else the first displayed in plotting
// order; else the one kept, 1.0 below 0.001), the title with its leading
// blanks.
TEST_F(FrontEnds, SupercellWavelengthOfThePlotAndItsTitle) {
  struct Case {
    const char* what;
    int on_screen, selected;
    std::vector<int> shown;
    float kept, expected;
  };
  const Case cases[] = {
      {"one pattern on screen", 1, 3, {0, 0, 1}, 0.0f, 2.4f},
      {"first displayed, not the selected", 2, 3, {0, 1, 1}, 0.0f, 1.2f},
      {"none displayed: the value kept", 0, 2, {0, 0, 0}, 0.7f, 0.7f},
      {"none displayed, nothing kept", 0, 2, {0, 0, 0}, 0.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session S(dir_);
    S.three_patterns(c.on_screen, c.selected, c.shown, true);
    S.p.state.legends.main_title = "  NiO at 4 K  ";
    supercell_module q;
    q.lambda = c.kept;
    Peak_List pk;
    pk.x = {2.0f, 4.0f};
    float lambda = -1.0f;
    std::string title;
    auto general = [&](supercell_module& x) {
      lambda = x.lambda;
      title = supercell_dialog_record(x).controls.empty() ? "" : x.title;
      return false;
    };
    EXPECT_EQ(save_as_supercell_file(S.p, q, pk, general, nullptr, S.io), "");
    EXPECT_FLOAT_EQ(lambda, c.expected);
    std::string field;
    for (const korv::gui::Control& k : supercell_dialog_record(q).controls)
      if (k.id == 114) field = k.value;
    EXPECT_EQ(field, "  NiO at 4 K");
  }
}

TEST_F(FrontEnds, SupercellBoxesAndFields) {
  supercell_module q;
  q.nobs = 7;
  q.cell = {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f};
  q.lambda = 1.5406f;
  on_recording_backend("set 101 \"\"\nset 102 \"\"\nset 103 \"\"\nbutton 1\n",
                       [&q] { EXPECT_TRUE(dialog_box_supercell(q)); });
  EXPECT_EQ(q.nobs, 1);
  EXPECT_FLOAT_EQ(q.tol, 0.03f);
  EXPECT_EQ(q.nsol, 5);
  // A cell box or the wavelength that does not read (or is below 1e-4): the
  // first such box is said and the dialog ends refused, the cell and the
  // wavelength as they were.
  struct Refused {
    const char* field;
    const char* box;
  };
  for (const Refused& c : {Refused{"107", "! Erroneous A parameter value !"}, Refused{"109", "! Erroneous C parameter value !"},
                           Refused{"110", "! Erroneous Alfa parameter value !"},
                           Refused{"112", "! Erroneous Gamma parameter value !"},
                           Refused{"113", "! Erroneous Wavelength value !"}}) {
    supercell_module m;
    m.cell = {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f};
    m.lambda = 1.5406f;
    const std::string log =
        on_recording_backend(std::string("set 101 3\nset 108 5.5\nset ") + c.field + " abc\nbutton 1\nanswer ok\n",
                             [&m, &c] { EXPECT_FALSE(dialog_box_supercell(m)) << c.box; });
    EXPECT_NE(log.find("title=\"Curvidex message:\" text=\"" + std::string(c.box) + "\""), std::string::npos) << log;
    EXPECT_EQ(m.cell, (std::array<float, 6>{4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f})) << c.box;
    EXPECT_FLOAT_EQ(m.lambda, 1.5406f);
    EXPECT_EQ(m.nobs, 3);  // read before the boxes
  }
  // Ranges typed but ICOND off: none written; NSOL 1000 in I3.
  supercell_module k;
  k.kvt = 1, k.nsol = 1000, k.icond = 0;
  k.k_range = {0.1f, 0.4f, 0.1f, 0.4f, 0.1f, 0.4f};
  const auto t = sat_file_lines(k, {});
  EXPECT_EQ(t[2].substr(14, 3), "***");
  for (const std::string& line : t) EXPECT_EQ(line.find("Kx_min"), std::string::npos) << line;
  k.icond = 1;
  const auto r = sat_file_lines(k, {});
  ASSERT_EQ(r.size(), t.size() + 4);
  EXPECT_EQ(r[r.size() - 5], "    0.10    0.40        0.10    0.40        0.10    0.40");
}

// The three dialogs of the supercell input: 400 x 185, 350 x 246 and
// 350 x 310 units, every item inside.
TEST_F(FrontEnds, SupercellDialogSizes) {
  namespace gui = korv::gui;
  supercell_module q;
  q.cell = {5.43102f, 5.43102f, 5.43102f, 90.0f, 90.0f, 90.0f};
  q.lambda = 1.54059803f;
  struct Size {
    gui::DialogRecord r;
    int width, height;
  };
  for (const Size& c : {Size{supercell_dialog_record(q), 400, 185}, Size{kvt_0_dialog_record(q), 350, 246},
                        Size{kvt_1_dialog_record(q), 350, 310}}) {
    SCOPED_TRACE(c.r.id);
    EXPECT_EQ(c.r.caption, "Input parameters for SuperCell");
    EXPECT_EQ(c.r.width, c.width);
    EXPECT_EQ(c.r.height, c.height);
    for (const gui::Control& k : c.r.controls) {
      EXPECT_LE(k.x + k.width, c.width) << k.id;
      EXPECT_LE(k.y + k.height, c.height) << k.id;
    }
  }
}

// The dialog of a sequential series: texts at x 10 and fields at x 160,
// each on its row, one row every 15 units from y 10; the four plot
// choices on rows 10 to 13, "Run Pravelin" on row 14.
TEST_F(FrontEnds, SequentialDialogRows) {
  namespace gui = korv::gui;
  Seq_Run_Args a;
  a.pcr_file = "ni.pcr", a.x_legend = "T (K)", a.temperatures_file = "temps.txt", a.run = true;
  const gui::DialogRecord r = pvseq_dialog_record(a);
  EXPECT_EQ(r.caption, "Sequential mode of Pravelin:");
  EXPECT_EQ(r.width, 320);
  auto at = [&r](int id) {
    for (const gui::Control& c : r.controls)
      if (c.id == id) return std::pair<int, int>{c.x, c.y};
    return std::pair<int, int>{-1, -1};
  };
  const struct {
    int id, x, row;
  } items[] = {{101, 10, 0},  {102, 160, 0},  {103, 10, 1},  {104, 160, 1},  {105, 10, 2},  {106, 10, 3},
               {107, 160, 3}, {108, 10, 4},   {109, 160, 4}, {110, 10, 5},   {114, 10, 9},  {115, 10, 10},
               {119, 10, 14}, {120, 10, 15},  {121, 10, 16}, {122, 160, 16}, {123, 10, 17}, {124, 160, 17},
               {125, 260, 17}, {1, 15, 18},    {2, 75, 18}};
  for (const auto& i : items) {
    SCOPED_TRACE(i.id);
    EXPECT_EQ(at(i.id), (std::pair<int, int>{i.x, 10 + 15 * i.row}));
  }
  for (const gui::Control& c : r.controls)
    if (c.id == 115) {
      EXPECT_LE(c.height, 60);  // rows 10 to 13
    }
}

// The .sat files of both searches, read by the supercell program's own
// reader: every item comes back as written.
TEST_F(FrontEnds, SatFilesReadBySupercell) {
  supercell::Channels quiet;
  quiet.window = quiet.file = [](std::string_view) {};
  quiet.read = [](std::string&) { return false; };
  supercell_module c;
  c.title = "NiO", c.nobs = 2, c.tol = 0.004f, c.nsol = 7, c.idat = 2, c.ind = 3, c.kvt = 0;
  c.cell = {4.17f, 4.17f, 4.17f, 90.0f, 90.0f, 90.0f};
  c.lambda = 1.5406f;
  c.ia_max = c.ib_max = 2, c.ic_max = 3, c.ntrials = 4, c.csystem = 7;
  c.delta = {0.01f, 0.01f, 0.02f, 0.0f, 0.0f, 0.5f};
  supercell::Input in;
  ASSERT_TRUE(supercell::input_data(sat_file_lines(c, {0.5f, 0.25f}), in, quiet));
  EXPECT_EQ(in.title, "NiO");
  EXPECT_EQ(in.nobs, 2);
  EXPECT_EQ(in.nsol, 7);
  EXPECT_EQ(in.idat, 2);
  EXPECT_EQ(in.ind, 3);
  EXPECT_NEAR(in.tol, 0.004, 1e-9);
  EXPECT_NEAR(in.cell[0], 4.17, 1e-5);
  EXPECT_NEAR(in.cell[5], 90.0, 1e-5);
  EXPECT_NEAR(in.lambda, 1.5406, 1e-5);
  ASSERT_EQ(in.sobs.size(), 2u);
  EXPECT_NEAR(in.sobs[0], 0.5, 1e-6);
  EXPECT_NEAR(in.sobs[1], 0.25, 1e-6);
  EXPECT_EQ(in.ic_max, 3);
  EXPECT_EQ(in.ntrials, 4);
  EXPECT_EQ(in.csystem, 7);
  EXPECT_NEAR(in.delta[2], 0.02, 1e-6);
  EXPECT_NEAR(in.delta[5], 0.5, 1e-6);
  supercell_module k = c;
  k.kvt = 1, k.ilat = 3, k.n_harmonic = 2, k.iaxe = 3, k.ixy = 1, k.icond = 1;
  k.k_range = {0.1f, 0.4f, 0.0f, 1.0f, 0.0f, 0.5f};
  k.n_div_a = 10, k.n_div_b = 5, k.n_div_c = 4;
  k.r_admis = 2.5f;
  supercell::Input ik;
  ASSERT_TRUE(supercell::input_data(sat_file_lines(k, {0.5f, 0.25f}), ik, quiet));
  EXPECT_EQ(ik.kvt, 1);
  EXPECT_EQ(ik.ilat, 3);
  EXPECT_EQ(ik.n_harmonic, 2);
  EXPECT_EQ(ik.iaxe, 3);
  EXPECT_EQ(ik.ixy, 1);
  EXPECT_EQ(ik.icond, 1);
  EXPECT_NEAR(ik.k_min[0], 0.1, 1e-6);
  EXPECT_NEAR(ik.k_max[0], 0.4, 1e-6);
  EXPECT_NEAR(ik.k_max[2], 0.5, 1e-6);
  EXPECT_EQ(ik.n_div, (std::array<int, 3>{10, 5, 4}));
  EXPECT_NEAR(ik.r_admis, 2.5, 1e-6);
}

// ITO's dialog on the recording backend: its caption and texts, the
// pattern's wavelength and the last zero shift shown (1.5406 held as
// 1.5405999422...: the eight decimals of its single-precision fraction,
// 54059994.2 x 10^-8 rounding to 54059996; 0.05 to 5000000, two); the values typed
// written; a zero shift that is no number ends the command with no file
// and no box.
TEST_F(FrontEnds, ItoDialogOnTheRecordingBackend) {
  Session S(dir_);
  S.io.indexing_dialog = dialog_box_indexing_fields;
  float zero = 0.05f;
  std::string f;
  const std::string log = on_recording_backend("set 102 quartz\nset 105 1.5406\nset 107 -0.02\nbutton 1\n", [&] {
    f = dialog_box_ito(S.p, zero, peaks(20, Peak_Source::picked), S.io);
  });
  for (const char* item : {"caption=\"Input parameters for ITO.\"", "\"* TITLE:\"", "\"* EXPERIMENTAL PARAMETERS:\"",
                           "\"Wavelength (\xC3\x85):\"", "\"zero_shift:\"", "edit 105 \"\" = \"1.54059994\"",
                           "edit 107 \"\" = \"0.05\""})
    EXPECT_NE(log.find(item), std::string::npos) << item << "\n" << log;
  ASSERT_EQ(f, (dir_ / "pbso4.ito").string());
  const auto l = korv::test::read_lines(f);
  ASSERT_GE(l.size(), 3u);
  EXPECT_EQ(l[0], "NAME= quartz");
  EXPECT_EQ(l[2].substr(0, 10), "  -0.02000");
  EXPECT_FLOAT_EQ(zero, -0.02f);
  fs::remove(f);
  S.boxes.clear();
  const std::string mcmaille = on_recording_backend("set 107 abc\nbutton 1\n", [&] {
    EXPECT_EQ(dialog_box_mcmaille(S.p, zero, peaks(20, Peak_Source::picked), S.io), "");
  });
  EXPECT_NE(mcmaille.find("caption=\"Input parameters for McMaille\""), std::string::npos);
  EXPECT_TRUE(S.boxes.empty());
  EXPECT_FALSE(fs::exists(dir_ / "pbso4_mcmy.dat"));
}

}  // namespace curvidex_front_ends_test
