#include "curvidex_command_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "curvidex_store.h"
#include "korv_test_files.h"

namespace curvidex_command_file_test {

using namespace curvidex_classic;

std::vector<std::string> calls, reports;
curvidex_params* shown = nullptr;
float plotted_min = 0, plotted_max = 0;

void report(const std::string& title, const std::string& text) { reports.push_back(title + "|" + text); }

// Reads "x y" lines into the next pattern of the store.
void read_xy(curvidex_params& p) {
  std::ifstream in(p.state.files.input_file_name);
  const int k = p.state.selection.nb_patterns + 1;
  int n = 0;
  for (float x, y; in >> x >> y;) {
    ++n;
    p.store.X(n, k) = x;
    p.store.Y(n, k) = y;
  }
  p.store.nombre_de_points(k) = n;
  p.state.selection.nb_patterns = k;
  p.state.command.read_ok = n > 0;
  calls.push_back("read " + p.state.files.input_file_name);
}
void save_xy(curvidex_params& p, const char* mode, const char* origin, float factor) {
  calls.push_back(std::string("save_xy ") + mode + " " + origin + " " + std::to_string(factor) + " pattern " +
                  std::to_string(p.state.selection.selected_pattern));
}
void shift(curvidex_params&, const char* axis, float v, int) { calls.push_back(std::string("shift ") + axis + " " + std::to_string(v)); }
void offset(curvidex_params&, const char* axis, float v, int k, int) {
  calls.push_back(std::string("offset ") + axis + " " + std::to_string(v) + " " + std::to_string(k));
}
void transform(curvidex_params&, const char* from, const char* to) { calls.push_back(std::string("transf ") + from + " " + to); }
// The difference routine: which patterns are plotted when it is called;
// it makes pattern k + 1 (k loaded) the first plotted minus the second,
// point by point, or reports no common point when the point counts differ.
bool difference(curvidex_params& p, const char* mode, const Report_Sinks& out) {
  std::string traced;
  std::vector<int> k;
  for (int i = 1; i <= p.state.selection.nb_patterns; ++i)
    if (p.store.trace_pattern(i) != 0) {
      traced += " " + std::to_string(i);
      k.push_back(i);
    }
  calls.push_back(std::string("difference ") + mode + traced);
  const int d = p.state.selection.nb_patterns + 1;
  if (k.size() != 2 || p.store.nombre_de_points(k[0]) != p.store.nombre_de_points(k[1])) {
    if (out.box) out.box("Curvidex message: Difference curve", "! X values are not identical !");
    return false;
  }
  for (int i = 1; i <= p.store.nombre_de_points(k[0]); ++i) {
    p.store.X(i, d) = p.store.X(i, k[0]);
    p.store.Y(i, d) = p.store.Y(i, k[0]) - p.store.Y(i, k[1]);
  }
  p.store.nombre_de_points(d) = p.store.nombre_de_points(k[0]);
  return true;
}
bool plot(bool loaded) {
  calls.push_back(std::string("plot ") + (loaded ? "loaded" : "nothing"));
  plotted_min = shown->state.view.view_x_min;
  plotted_max = shown->state.view.view_x_max;
  return true;
}

struct CurvidexCommandFile : ::testing::Test {
  korv::test::Scratch_Dir dir{"curvidex_command_file"};
  curvidex_params p;
  Reader_Slots readers;
  Module_Routines routines;
  Command_File_Program program;
  void SetUp() override {
    ASSERT_EQ(allocate_arrays(p), "");
    readers.lecture_fichier = read_xy;
    routines.save_as_xy_file = save_xy;
    routines.shift_calc = shift;
    routines.offset_calc = offset;
    routines.transf_x_space = transform;
    routines.soustraction = difference;
    program.plot_from_cmd = plot;
    program.report = report;
    shown = &p;
    calls.clear();
    reports.clear();
    write("a.xy", "10 10\n20 20\n30 30\n");
    write("Sample.B.xy", "10 1\n20 2\n30 3\n");
    write("c.xy", "11 1\n21 2\n31 3\n");
    write("d.xy", "15 1\n25 2\n");
  }
  std::string path(const char* name) const { return (dir.path / name).string(); }
  // The name as a command file gives it: in double quotes (the folder has blanks).
  std::string quoted(const char* name) const { return "\"" + path(name) + "\""; }
  void write(const char* name, const std::string& text) const { korv::test::write_file(path(name), text); }
  int run(const std::string& text) {
    write("run.cmd", text);
    p.state.files.input_file_name = path("run.cmd");
    return run_command_file(p, path("run.cmd"), readers, routines, program);
  }
};

TEST_F(CurvidexCommandFile, FileInEitherOrderAndItsLimits) {
  EXPECT_EQ(run("FILE " + quoted("a.xy") + " 1\nfile 1 " + quoted("Sample.B.xy") + "\n"), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"read " + path("a.xy"), "read " + path("Sample.B.xy")}));
  EXPECT_EQ(p.state.selection.nb_patterns, 2);
  EXPECT_EQ(p.state.selection.selected_pattern, 2);
  EXPECT_EQ(p.state.files.current_file_name, path("Sample.B.xy"));  // the name keeps its case
  EXPECT_EQ(p.state.dirs.data_dir, dir.path.string() + "/");
  EXPECT_FLOAT_EQ(p.state.scan.export_x_min, 10.0f);
  EXPECT_FLOAT_EQ(p.state.scan.export_x_max, 30.0f);
  EXPECT_FLOAT_EQ(p.state.scan.export_x_step, 10.0f);
}

// Messages that end the run, with the status that tells it.
TEST_F(CurvidexCommandFile, ErrorsEndTheRun) {
  struct Case {
    std::string text;
    std::string report;
    size_t reads;
  };
  const std::string a = quoted("a.xy");
  const Case cases[] = {
      {"FILE " + a + "\nFILE " + a + " 1\n", "Curvidex message:| ! Error reading 'FILE' arguments in " + path("run.cmd") + " !", 0},
      {" FILE " + a + " 1\n", "Curvidex message:| ! Error reading 'FILE' arguments in " + path("run.cmd") + " !", 0},
      {"FILE " + a + " 17\n", "Curvidex message: |! Erroneous Curvidex format number !", 0},
      {"FILE " + quoted("none.xy") + " 1\n",
       "Curvidex WARNING:| ==> " + path("none.xy") + " does not exist in the current directory", 0},
      {"SHIFT_X 1 2 3 4 5 6 7 8 9 10 11\n", "Curvidex message| Too much arguments in the commandSHIFT_X !!", 0},
      {"SUBSTRACT " + a + " " + a + "\n",
       "Curvidex message:| ! \"SUBSTRACT\" keyword needs at least 3 arguments (file_1, file_2, common format) !", 0},
      {"SUBSTRACT " + a + " " + a + " 14\n", "Curvidex message: |! Wrong format (#14) for SUBSTRACT routine !", 0},
      // A difference of no point saves nothing and ends the run.
      {"SUBSTRACT " + a + " " + quoted("d.xy") + " 1\n", "Curvidex message: Difference curve|! X values are not identical !", 2},
      {"FILE " + a + " 1\nTRANSF_2THETA_Q\nEPS\n", "Curvidex message: |Command not yet implemented", 1},
  };
  for (const Case& c : cases) {
    calls.clear();
    reports.clear();
    p.state.selection.nb_patterns = 0;
    EXPECT_EQ(run(c.text), 1) << c.text;
    EXPECT_EQ(reports, std::vector<std::string>{c.report}) << c.text;
    size_t reads = 0;
    for (const std::string& s : calls) reads += s.rfind("read ", 0) == 0;
    EXPECT_EQ(reads, c.reads) << c.text;
  }
  reports.clear();
  EXPECT_EQ(run_command_file(p, path("no.cmd"), readers, routines, program), 1);
  EXPECT_EQ(reports, std::vector<std::string>{"Curvidex message: |! " + path("no.cmd") + " command file does not exist !"});
}

TEST_F(CurvidexCommandFile, CommentsUnknownWordsAndTheBlankLine) {
  EXPECT_EQ(run("! a comment\n# another\nSHIFTX 3\nTRANSF_D_TO_2THETA\nshift_y 2.5\nSHIFT_X 1 2 3 4 5 6 7 8 9 10\n"
                "\nSHIFT_X 7\n"),
            0);
  // Ten words are accepted; the line after the blank one never runs.
  EXPECT_EQ(calls, (std::vector<std::string>{"shift Y 2.500000", "shift X 1.000000"}));
  EXPECT_TRUE(reports.empty());
  EXPECT_FLOAT_EQ(p.state.shifts.x_shift, 1.0f);
}

TEST_F(CurvidexCommandFile, ValuesOfTheLastPattern) {
  // Without a pattern these change nothing but the plot's values.
  EXPECT_EQ(run("OFFSET_Y 5\nMULTIPLY_X 2\nWAVE 1.2\nSHIFT_X 0\nOFFSET_Y 1.0e-7\n"), 0);
  EXPECT_TRUE(calls.empty());
  EXPECT_FLOAT_EQ(p.state.shifts.y_offset, 1.0e-7f);
  struct Wave {
    const char* word;
    float wavelength;
  };
  for (const Wave w : {Wave{"", 1.540598f}, Wave{"abc", 1.540598f}, Wave{"0.0005", 1.540598f}, Wave{"0.001", 0.001f},
                       Wave{"0.7093", 0.7093f}}) {
    p.state.selection.nb_patterns = 0;
    calls.clear();
    EXPECT_EQ(run("FILE " + quoted("a.xy") + " 1\nWAVE " + w.word + "\n"), 0);
    EXPECT_FLOAT_EQ(p.store.wavelength(1), w.wavelength) << w.word;
  }
  EXPECT_EQ(run("MULTIPLY_X 2\nMULTIPLY_Y 0.5\nMULTIPLY_Y abc\nOFFSET_X 0.25\nTRANSF_D_2THETA\n"), 0);
  EXPECT_FLOAT_EQ(p.store.X(3, 1), 60.0f);
  EXPECT_FLOAT_EQ(p.store.Y(3, 1), 15.0f);
  EXPECT_EQ(calls.back(), "transf d 2theta");
  EXPECT_EQ(calls[calls.size() - 2], "offset X 0.250000 1");
}

TEST_F(CurvidexCommandFile, SubstractGivesTheDifferenceOfTheTwoLoaded) {
  const std::string line = "SUBSTRACT " + quoted("a.xy") + " " + quoted("Sample.B.xy") + " 1";
  struct Case {
    std::string args;
    const char* factor;
  };
  for (const Case& c : {Case{"", "1.000000"}, Case{" 2.5", "2.500000"}, Case{" 2.5 x y", "1.000000"}}) {
    p.state.selection.nb_patterns = 1;  // one pattern loaded before: the two loaded follow it
    calls.clear();
    ASSERT_EQ(run(line + c.args + "\nWAVE 2\n"), 0) << c.args << (reports.empty() ? "" : reports[0]);
    ASSERT_EQ(calls.size(), 4u);
    // The two files just loaded are the ones subtracted, not pattern 1.
    EXPECT_EQ(calls[2], "difference CMD 2 3");
    EXPECT_EQ(calls[3], std::string("save_xy CMD SUBSTRACT ") + c.factor + " pattern 4");
    for (int i = 1; i <= 3; ++i) {
      EXPECT_FLOAT_EQ(p.store.X(i, 4), 10.0f * i);
      EXPECT_FLOAT_EQ(p.store.Y(i, 4), 9.0f * i);  // (10, 20, 30) - (1, 2, 3)
    }
    EXPECT_EQ(p.state.selection.nb_patterns, 0);  // the next FILE loads into pattern 1
  }
}

TEST_F(CurvidexCommandFile, PlotWithItsRange) {
  // Before any file: nothing to show (the command file's own name is the
  // file name then).
  EXPECT_EQ(run("PLOT 40 10\n"), 0);
  EXPECT_EQ(calls, std::vector<std::string>{"plot nothing"});
  calls.clear();
  EXPECT_EQ(run("FILE " + quoted("a.xy") + " 1\nPLOT 40 10\n"), 0);
  EXPECT_EQ(calls.back(), "plot loaded");
  EXPECT_FLOAT_EQ(plotted_min, 10.0f);
  EXPECT_FLOAT_EQ(plotted_max, 40.0f);
  EXPECT_TRUE(p.state.view.zoom_range_set);
  float a = 3, b = 1;
  permut_real(a, b);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 3);
}

// RESET leaves the file-loaded flag set: PLOT after it still opens the
// window.  A reader that fails still gives the export limits and the names
// from the last pattern loaded.
TEST_F(CurvidexCommandFile, ResetKeepsTheLoadedFlagAndAFailedLoadStillSetsTheLimits) {
  static int resets = 0;
  resets = 0;
  program.reinitialisation = []() { ++resets; };
  EXPECT_EQ(run("FILE " + quoted("a.xy") + " 1\nRESET\nPLOT\n"), 0);
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(calls.back(), "plot loaded");
  calls.clear();
  write("empty.xy", "");
  p.state.selection.nb_patterns = 0;
  // The run goes on after the file that did not read, and ends with status 1.
  EXPECT_EQ(run("FILE " + quoted("c.xy") + " 1\nFILE " + quoted("empty.xy") + " 1\nPLOT\n"), 1);
  EXPECT_EQ(calls.back(), "plot loaded");
  EXPECT_EQ(p.state.files.current_file_name, path("empty.xy"));
  EXPECT_EQ(p.state.selection.selected_pattern, p.state.selection.nb_patterns);
}

// Names with blanks in double quotes or apostrophes; a bare name still
// works; a bare name with a blank is refused, never read as another file.
TEST_F(CurvidexCommandFile, NamesInQuotesOrBare) {
  korv::test::write_file("bare.xy", "1 2\n3 4\n");  // in the current folder
  korv::test::write_file("a bare.xy", "1 2\n3 4\n");
  write("it's.xy", "5 6\n");
  struct Case {
    std::string line;
    std::string read;  // "" when refused
  };
  const Case cases[] = {
      {"FILE bare.xy 1", "bare.xy"},
      {"FILE 1 bare.xy", "bare.xy"},
      {"FILE " + quoted("Sample.B.xy") + " 1", path("Sample.B.xy")},
      {"FILE 1 'a bare.xy'", "a bare.xy"},
      {"FILE " + quoted("it's.xy") + " 1", path("it's.xy")},
      {"FILE " + path("a.xy") + " 1", ""},
  };
  for (const Case& c : cases) {
    calls.clear();
    reports.clear();
    p.state.selection.nb_patterns = 0;
    EXPECT_EQ(run(c.line + "\n"), c.read.empty() ? 1 : 0) << c.line;
    const std::vector<std::string> reads = c.read.empty() ? std::vector<std::string>{}
                                                          : std::vector<std::string>{"read " + c.read};
    EXPECT_EQ(calls, reads) << c.line;
    if (!c.read.empty()) {
      EXPECT_EQ(p.state.files.current_file_name, c.read);
    }
  }
}

std::vector<std::string> written;
void save_xy_full_disk(curvidex_params& p, const char*, const char*, float) {
  p.state.command.write_failure = "cannot write x_xy.XY: No space left on device";
  written.emplace_back("save_xy");
}
void save_xy_written(curvidex_params&, const char*, const char*, float) { written.emplace_back("save_xy"); }

// A file a command could not write ends the run with status 1, said once;
// the lines after it do not run; a failure of an earlier run does not count.
TEST_F(CurvidexCommandFile, AFileNotWrittenEndsTheRun) {
  const std::string script = "FILE " + quoted("a.xy") + " 1\nSAVE_AS_XY\nSHIFT_X 2\n";
  written.clear();
  routines.save_as_xy_file = save_xy_full_disk;
  EXPECT_EQ(run(script), 1);
  EXPECT_EQ(reports, std::vector<std::string>{"Curvidex message: |! cannot write x_xy.XY: No space left on device !"});
  EXPECT_EQ(written.size(), 1u);
  EXPECT_EQ(calls, std::vector<std::string>{"read " + path("a.xy")});  // no shift after it
  routines.save_as_xy_file = save_xy_written;
  p.state.selection.nb_patterns = 0;
  calls.clear();
  reports.clear();
  p.state.command.write_failure = "cannot write an earlier file";
  EXPECT_EQ(run(script), 0);
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(calls.back(), "shift X 2.000000");
}

}  // namespace curvidex_command_file_test
