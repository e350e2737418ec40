#include "curvidex_command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "curvidex_store.h"
#include "korv_test_files.h"

namespace curvidex_command_line_test {

using namespace curvidex_classic;
namespace fs = std::filesystem;

// What the stand-in readers and the box saw.
std::vector<std::string> calls;
// One entry for each box, as title, bar and text; the table tests cut at the bar and compare the
// text alone.
std::vector<std::string> boxes;
bool reader_ok = true;

void box(const std::string& title, const std::string& text) { boxes.push_back(title + "|" + text); }

// A fresh state whose settings folder is pvs, the stand-ins' records cleared.
void fresh(curvidex_params& p, const std::string& pvs) {
  // allocate_arrays answers with an empty string when it worked. A failing ASSERT returns from
  // this helper, and the test that called it goes on.
  ASSERT_EQ(allocate_arrays(p), "");
  p.state.dirs.settings_dir = pvs;
  calls.clear();
  boxes.clear();
  reader_ok = true;
}
// Records the name as well as the code: a buffer file makes this reader run once for each listed
// file, and the name tells the runs apart.
void data_reader(curvidex_params& p) {
  calls.push_back("data " + std::to_string(p.state.command.format_code) + " " + p.state.files.input_file_name);
  p.state.command.read_ok = reader_ok;
}
void profile_reader(curvidex_params& p) {
  calls.push_back("profile " + std::to_string(p.state.command.format_code));
  p.state.command.read_ok = reader_ok;
}
void mic_reader(curvidex_params& p) {
  calls.push_back("mic " + std::to_string(p.state.command.format_code));
  p.state.command.read_ok = reader_ok;
}
// Records mode too, so the tests see the "CGF" that lecture_fichier_cmd passes.
void cgf_reader(curvidex_params& p, const char* mode) {
  calls.push_back(std::string("cgf ") + mode + " " + p.state.files.input_file_name);
  p.state.command.read_ok = reader_ok;
}
// A buffer file of two data files.
void buffer_reader(curvidex_params& p) {
  // Fills what the loop of lecture_fichier_cmd walks through, the number of files and their paths
  // counted from 1. Neither a.dat nor b.dat has to exist, as the loop hands the names on without
  // looking for the files.
  calls.push_back("buffer");
  p.state.selection.nb_files_on_screen = 2;
  p.store.data_file_features(1).full_path = "a.dat";
  p.store.data_file_features(2).full_path = "b.dat";
  p.state.command.read_ok = true;
}

TEST(CurvidexCommandLine, FreeFormatItems) {
  struct Case {
    const char* text;
    std::vector<std::string> items;
  };
  // The slash rows belong together: in "a / b" it stands alone and drops b, in "a b/" it is part
  // of the word. In "a,,b" the second comma has nothing before it, hence the empty item.
  const Case cases[] = {{"a b", {"a", "b"}},
                        {"a,b", {"a", "b"}},
                        {"  a ,  b  ", {"a", "b"}},
                        {"'x y' 3", {"x y", "3"}},
                        {"\"a,b\" c", {"a,b", "c"}},
                        {"a / b", {"a"}},
                        {"data/run.dat 1", {"data/run.dat", "1"}},
                        {"/data/run.dat 1 /", {"/data/run.dat", "1"}},
                        {"a b/", {"a", "b/"}},
                        {"'data/run.dat' 1", {"data/run.dat", "1"}},
                        {"a,,b", {"a", "", "b"}},
                        {"", {}}};
  for (const Case& c : cases) EXPECT_EQ(free_format_items(c.text), c.items) << c.text;
  int v = 0;
  EXPECT_TRUE(free_format_int(" 12 ", v));
  EXPECT_EQ(v, 12);
  EXPECT_TRUE(free_format_int("-3", v));
  EXPECT_EQ(v, -3);
  // These fail for different reasons: nothing to read, text left over after the digits, or no
  // digit at the start.
  for (const char* bad : {"", "1.5", "12a", "a", "instrm=0"}) EXPECT_FALSE(free_format_int(bad, v)) << bad;
}

TEST(CurvidexCommandLine, FormatCodes) {
  // A plain state will do here, since the ranges come with its defaults and no arrays are touched.
  curvidex_params p;
  // Both ends of each range are tried, and below the numbers just outside, so a bound moved by one
  // is noticed.
  for (int ok : {-2, -1, 1, 16, 51, 58, 100, 106, 201, 204}) EXPECT_TRUE(test_format(p, ok)) << ok;
  for (int bad : {0, 17, 50, 59, 99, 107, 200, 205, -3, -10, 999}) EXPECT_FALSE(test_format(p, bad)) << bad;
  struct Case {
    const char* name;
    int code;
  };
  // The 3 and 102 differ from the struct's own 1 and 101, so the .dat and .prf rows show that the
  // defaults passed in are the ones used.
  const Default_Formats d{3, 56, 102};
  // The last rows test where an ending starts. In "./sample" the last dot comes before the slash,
  // so the ending is "/sample" and the code 999, while the name ".dat" is all ending and takes the
  // default 3.
  const Case cases[] = {{"a.xy", 1},       {"A.INT", 1},    {"b.sub", 2},    {"c.dat", 3},     {"c.DAT", 3},
                        {"d.uxd", 56},     {"e.dql", 9},    {"f.cpi", 12},   {"g.xrdml", 13},  {"g.Csv", 13},
                        {"h.asc", 15},     {"i.spc", 16},   {"j.py2", 52},   {"k.mpd", 53},    {"l.00", 54},
                        {"m.plv", 100},    {"n.prf", 102},  {"o.pat", 103},  {"p.gra", 104},   {"q.cif", 105},
                        {"r.plg", 106},    {"s.mic", 201},  {"t.whp", 202},  {"u.ass", 203},   {"v.cgf", -1},
                        {"w.xyy", -2},     {"x.seq", -10},  {"y.ipc", 999},  {"z.gss", 999},   {"list.buf", 999},
                        {"run.dat.bak", 999}, {"d.d/sample", 999}, {"./sample", 999}, {"runs/.xy", 1},
                        {".dat", 3}};
  for (const Case& c : cases) {
    // No ending gives -5, so a call that left code alone would show up.
    int code = -5;
    get_numero_format(p, c.name, code, d);
    EXPECT_EQ(code, c.code) << c.name;
  }
  // Without a dot the code passed in has to survive.
  int code = 7;
  get_numero_format(p, "noending", code, d);
  EXPECT_EQ(code, 7);
  // The same p goes through both calls, so the second has to take jcp_data down as it sets
  // udf_data.
  get_numero_format(p, "scan.jcp", code, d);
  EXPECT_TRUE(p.state.kind.jcp_data);
  get_numero_format(p, "scan.udf", code, d);
  EXPECT_TRUE(p.state.kind.udf_data);
  EXPECT_FALSE(p.state.kind.jcp_data);
  EXPECT_EQ(instrm_format(0), 2);
  EXPECT_EQ(instrm_format(10), 1);
  // 2 and 7 are the gaps in the values from 0 to 14.
  EXPECT_EQ(instrm_format(2), -999);
  EXPECT_EQ(instrm_format(7), -999);
}

// Command lines: what is loaded with which reader, or the message and the
// empty window.
TEST(CurvidexCommandLine, CommandLines) {
  korv::test::Scratch_Dir dir("curvidex_command_line");
  const std::string d = dir.path.string();
  const std::string pvs = d + "/pvs";
  fs::create_directories(pvs);
  fs::create_directories(d + "/my.folder");
  // The names noext, missing.dat and last.cgf are not written, as their rows need a file that is
  // not there. LIST.BUF is written beside list.buf because a case-sensitive file system takes them
  // for two files.
  for (const char* f : {"sample.dat", "lastscan.dat", "sample.uxd", "x.seq", "x.ipc", "run.cmd", "list.buf", "r.prf", "LIST.BUF",
                        "plain", "my.folder/plain"})
    korv::test::write_file(d + "/" + f, "1 2\n");
  const Reader_Slots readers{data_reader, profile_reader, mic_reader, cgf_reader, nullptr, buffer_reader};
  struct Case {
    std::vector<std::string> args;
    Command_Line_Start start;
    std::vector<std::string> calls;
    std::string box;  // "" none
    // Rows without this get the struct's own defaults, so sample.dat has code 1 and r.prf 101.
    Default_Formats defaults = {};
  };
  const std::string S = d + "/";
  // Some rows rest on the order of the checks. RUN.CMD is accepted although the file was written
  // in lower case, as a command file returns before the existence check. A lone list.buf calls its
  // reader and is refused afterwards, since its ending gives 999; with code 1 its two files are
  // read. INSTRM=7 becomes -999 and fails the code test, while lower-case instrm=0 is not
  // recognised and fails as a number.
  const Case cases[] = {
      {{}, Command_Line_Start::empty_window, {}, ""},
      {{"sample.dat"}, Command_Line_Start::loaded, {"data 1 " + S + "sample.dat"}, ""},
      {{"sample.dat", "2"}, Command_Line_Start::loaded, {"data 2 " + S + "sample.dat"}, ""},
      {{"sample.dat", "INSTRM=0"}, Command_Line_Start::loaded, {"data 2 " + S + "sample.dat"}, ""},
      {{"sample.dat", "INSTR=10"}, Command_Line_Start::loaded, {"data 1 " + S + "sample.dat"}, ""},
      {{"sample.dat", "INSTRM=7"}, Command_Line_Start::empty_window, {}, "! Erroneous Curvidex format number !"},
      {{"sample.dat", "instrm=0"},
       Command_Line_Start::empty_window,
       {},
       "! Problem in reading second command line argument !"},
      {{"sample.dat", "1", "abc"},
       Command_Line_Start::empty_window,
       {},
       "! Problem in reading third command line argument !"},
      // Any whole number is read (the reader then sets the pattern itself).
      {{"sample.dat", "1", "0"}, Command_Line_Start::loaded, {"data 1 " + S + "sample.dat"}, ""},
      {{"sample.dat", "1", "16"}, Command_Line_Start::loaded, {"data 1 " + S + "sample.dat"}, ""},
      {{"sample.dat", "1", "15", "junk"}, Command_Line_Start::loaded, {"data 1 " + S + "sample.dat"}, ""},
      // Only the word itself is the last plot.
      {{"lastscan.dat"}, Command_Line_Start::loaded, {"data 1 " + S + "lastscan.dat"}, ""},
      {{"LAST"}, Command_Line_Start::empty_window, {}, " ==> " + pvs + "/last.cgf does not exist in the current directory"},
      {{"sample.uxd"},
       Command_Line_Start::empty_window,
       {},
       "!! Undetermined format !! (complete the line [MY COMMAND LINE DEFAULT FORMATS] in curvidex.set)",
       {1, 0, 101}},
      {{"x.seq"}, Command_Line_Start::empty_window, {}, "! Erroneous (or unknown) format in command line !"},
      {{"x.ipc"}, Command_Line_Start::empty_window, {}, "! Erroneous (or unknown) format in command line !"},
      {{"x.ipc", "204"}, Command_Line_Start::loaded, {"mic 204"}, ""},
      {{"r.prf"}, Command_Line_Start::loaded, {"profile 101"}, ""},
      // The scratch folder's name holds a dot: a name without a dot of its
      // own has one all the same.
      {{"noext"}, Command_Line_Start::empty_window, {}, " ==> " + S + "noext does not exist in the current directory"},
      {{"plain"}, Command_Line_Start::empty_window, {}, "! Erroneous (or unknown) format in command line !"},
      {{"plain", "1"}, Command_Line_Start::loaded, {"data 1 " + S + "plain"}, ""},
      {{"my.folder/plain", "2"}, Command_Line_Start::loaded, {"data 2 " + S + "my.folder/plain"}, ""},
      {{"missing.dat"}, Command_Line_Start::empty_window, {}, " ==> " + S + "missing.dat does not exist in the current directory"},
      {{"RUN.CMD"}, Command_Line_Start::command_file, {}, ""},
      {{"run.cmd", "1"}, Command_Line_Start::loaded, {"data 1 " + S + "run.cmd"}, ""},
      {{"list.buf"}, Command_Line_Start::empty_window, {"buffer"}, "! Erroneous (or unknown) format in command line !"},
      {{"list.buf", "1"}, Command_Line_Start::loaded, {"buffer", "data 1 a.dat", "data 1 b.dat"}, ""},
      // The one word is taken in lower case for the test, two words as written.
      {{"LIST.BUF"}, Command_Line_Start::empty_window, {"buffer"}, "! Erroneous (or unknown) format in command line !"},
      {{"LIST.BUF", "1"}, Command_Line_Start::loaded, {"data 1 " + S + "LIST.BUF"}, ""},
  };
  for (const Case& c : cases) {
    // Each row needs its own state: ligne_commande raises flags such as buffer_file_mode and does
    // not lower them again.
    curvidex_params p;
    fresh(p, pvs);
    std::vector<std::string> args;
    // LAST has to stay a bare word, since with a folder in front it would be an ordinary file
    // name.
    for (size_t i = 0; i < c.args.size(); ++i) args.push_back(i == 0 && c.args[0] != "LAST" ? S + c.args[0] : c.args[i]);
    const Command_Line_Result r = ligne_commande(p, args, c.defaults, readers, box);
    const std::string what = c.args.empty() ? "(none)" : c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
    EXPECT_EQ(r.start, c.start) << what;
    EXPECT_EQ(calls, c.calls) << what;
    if (!c.box.empty()) {
      // An ASSERT, because the next line reads boxes[0].
      ASSERT_EQ(boxes.size(), 1u) << what;
      EXPECT_EQ(boxes[0].substr(boxes[0].find('|') + 1), c.box) << what;
    } else {
      EXPECT_TRUE(boxes.empty()) << what << " " << (boxes.empty() ? "" : boxes[0]);
    }
    // The flag must agree with the result: up for a loaded file or a command file, down for the
    // empty window.
    EXPECT_EQ(p.state.command.from_command_line, c.start == Command_Line_Start::loaded ||
                                                     c.start == Command_Line_Start::command_file)
        << what;
  }
}

// Names given from the current folder: the words of the command line are
// free-format items (a comma ends a name), counted at blanks; a dot anywhere
// in the name is its extension's dot.
TEST(CurvidexCommandLine, WordsAndDotsOfRelativeNames) {
  korv::test::Scratch_Dir dir("curvidex_command_line");
  fs::create_directories(dir.path / "d.d");
  for (const char* f : {"sample.xy", "sample.dat", "plain", "d.d/plain"}) korv::test::write_file((dir.path / f).string(), "1 2\n");
  // The current folder belongs to the whole process, so the old one is kept and put back at the
  // end for the tests that follow.
  const fs::path before = fs::current_path();
  fs::current_path(dir.path);
  const Reader_Slots readers{data_reader, profile_reader, mic_reader, cgf_reader, nullptr, buffer_reader};
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> calls;
    std::string box;  // "" none
  };
  // "sample.dat,2" is one word, so its 2 is dropped and the ending gives code 1; "sample.dat," and
  // "2" are two words, and the 2 counts. As a single argument "sample.dat, 2" is put between
  // quotes and becomes one file name, comma included. The -NaN row is stopped by the word count,
  // before the items are read.
  const Case cases[] = {
      {{"sample.xy,1"}, {"data 1 sample.xy"}, ""},
      {{"sample.dat,2"}, {"data 1 sample.dat"}, ""},  // one word: the code of the ending
      {{"sample.dat,", "2"}, {"data 2 sample.dat"}, ""},
      {{"sample.dat", ",2"}, {"data 2 sample.dat"}, ""},
      {{"sample.dat, 2"}, {}, " ==> sample.dat, 2 does not exist in the current directory"},  // typed in quotes
      {{"./plain", "1"}, {"data 1 ./plain"}, ""},
      {{"d.d/plain", "1"}, {"data 1 d.d/plain"}, ""},
      {{"d.d/plain"}, {}, "! Erroneous (or unknown) format in command line !"},
      {{"plain"}, {}, "! No extension in the data file name !"},
      {{"plain", "1"}, {}, "! No extension in the data file name !"},
      {{"sample.dat", "/"}, {}, "! Problem in reading second command line argument !"},
      {{"sample.dat", "2", "/"}, {}, "! Problem in reading third command line argument !"},
      {{"sample.dat", "-NaN"}, {}, " ==> Error reading: string  2 is -NaN !!"},
  };
  for (const Case& c : cases) {
    curvidex_params p;
    fresh(p, dir.path.string());
    const Command_Line_Result r = ligne_commande(p, c.args, {}, readers, box);
    const std::string what = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
    // In this table a row with calls is a loaded file, so the start follows from them. The table
    // of the test before needs its own column, as its lone list.buf calls a reader and still ends
    // with the empty window.
    EXPECT_EQ(r.start, c.calls.empty() ? Command_Line_Start::empty_window : Command_Line_Start::loaded) << what;
    EXPECT_EQ(calls, c.calls) << what;
    if (c.box.empty()) {
      EXPECT_TRUE(boxes.empty()) << what << " " << (boxes.empty() ? "" : boxes[0]);
    } else {
      ASSERT_EQ(boxes.size(), 1u) << what;
      EXPECT_EQ(boxes[0].substr(boxes[0].find('|') + 1), c.box) << what;
    }
  }
  fs::current_path(before);
}

// The last plot, a reader that refuses its file, and a reader not installed.
TEST(CurvidexCommandLine, LastPlotAndFailedReads) {
  korv::test::Scratch_Dir dir("curvidex_command_line");
  const std::string pvs = dir.path.string();
  // The scratch folder plays the settings folder, where ligne_commande looks for last.cgf.
  korv::test::write_file(pvs + "/last.cgf", "plot\n");
  korv::test::write_file(pvs + "/m.xyy", "1 2 3\n");
  const Reader_Slots readers{data_reader, profile_reader, mic_reader, cgf_reader, nullptr, buffer_reader};
  curvidex_params p;
  fresh(p, pvs);
  Command_Line_Result r = ligne_commande(p, {"last"}, {}, readers, box);
  EXPECT_EQ(r.start, Command_Line_Start::loaded);
  EXPECT_EQ(r.code, -1);
  EXPECT_EQ(calls, std::vector<std::string>{"cgf CGF " + pvs + "/last.cgf"});
  // plot_file_name is set before the read and current_file_name after it; the data folder becomes
  // the settings folder with a slash added.
  EXPECT_EQ(p.state.files.plot_file_name, pvs + "/last.cgf");
  EXPECT_EQ(p.state.files.current_file_name, pvs + "/last.cgf");
  EXPECT_EQ(p.state.dirs.data_dir, pvs + "/");

  reader_ok = false;
  // Emptied by hand, as fresh would set reader_ok back to true.
  calls.clear();
  r = ligne_commande(p, {"last"}, {}, readers, box);
  EXPECT_EQ(r.start, Command_Line_Start::empty_window);
  EXPECT_FALSE(p.state.command.from_command_line);
  EXPECT_TRUE(boxes.empty());  // the reader reports its own failure

  // The ending .xyy gives -2, whose slot is null here, so not_implemented shows its box and clears
  // read_ok, and the result is the empty window.
  r = ligne_commande(p, {pvs + "/m.xyy"}, {}, readers, box);
  EXPECT_EQ(r.start, Command_Line_Start::empty_window);
  EXPECT_EQ(boxes, std::vector<std::string>{"Curvidex message: |Command not yet implemented"});
}

// A microstructure file on the command line: size-strain for an ASS file,
// Williamson-Hall for the others.
TEST(CurvidexCommandLine, MicrostructureFilesSetTheirPlotKind) {
  korv::test::Scratch_Dir dir("curvidex_command_line");
  const std::string d = dir.path.string();
  const Reader_Slots readers{data_reader, profile_reader, mic_reader, cgf_reader, nullptr, buffer_reader};
  // The first entry is spelled std::pair to give the list its element type, which the others take
  // over. The ending of d.ipc has no code, so that file loads because 204 is given as the second
  // argument.
  for (const auto& [file, code] : {std::pair{"a.mic", 201}, {"b.whp", 202}, {"c.ass", 203}, {"d.ipc", 204}}) {
    korv::test::write_file(d + "/" + file, "1 2\n");
    curvidex_params p;
    fresh(p, d);
    const Command_Line_Result r = ligne_commande(p, {d + "/" + file, std::to_string(code)}, {}, readers, box);
    EXPECT_EQ(r.start, Command_Line_Start::loaded) << file;
    EXPECT_TRUE(p.state.kind.microstructure_plot) << file;
    EXPECT_EQ(p.state.kind.ass_plot, code == 203) << file;
    // Code 204 counts as Williamson-Hall too; of these four, 203 alone does not.
    EXPECT_EQ(p.state.kind.whp_plot, code != 203) << file;
  }
}

}  // namespace curvidex_command_line_test
