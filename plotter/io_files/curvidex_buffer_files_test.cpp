// Buffer files on real data: written from the DATA profiles, loaded again
// relative to the buffer file, with the header, a bad entry and the titles.
#include "curvidex_buffer_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "curvidex_loader_state.h"
#include "curvidex_open_files.h"
#include "curvidex_preferences.h"
#include "curvidex_profile_store.h"
#include "curvidex_xspace.h"
#include "korv_gui.h"
#include "curvidex_test_dir.h"
#include "korv_gui_recording_test_fixture.h"

namespace curvidex_buffer_files_test {

using namespace curvidex;
namespace gui = korv::gui;
namespace fs = std::filesystem;

std::string here(const std::string& n) { return (fs::current_path() / n).string(); }
std::string t(const std::string& s) { return std::string(korv::trimmed(s)); }
std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream f(path);
  std::vector<std::string> v;
  std::string l;
  while (std::getline(f, l)) v.push_back(l);
  return v;
}

struct BufferFiles : curvidex_test_dir::Plotter_Test {
  void begin(const std::string& script) {
    ASSERT_NO_FATAL_FAILURE(start_plotter(script, CURVIDEX_RES));
    Current_XSpace = korv::fixed_text("----", 20);
    Clear_All_Profiles();
    fs::create_directories(here("set"));
    for (const char* n : {"a.xy", "b.xy", "c.xy"})
      fs::copy_file(std::string(KORV_TEST_DATA_DIR) + "/LaMnO3_50k.xy", here(std::string("set/") + n),
                    fs::copy_options::overwrite_existing);
  }
};

// The text after the first "COMM", whatever follows it.
TEST(BufferEntryTitle, AfterTheFirstComm) {
  EXPECT_EQ(Buffer_Entry_Title("scan 3 COMMENT: 300 K"), "ENT: 300 K");
  EXPECT_EQ(Buffer_Entry_Title("run COMM 12"), "12");
  EXPECT_EQ(Buffer_Entry_Title("plain"), "plain");
}

// The two questions: a missing buffer file (OK and Cancel, Cancel the
// default) and a buffer file to be written over (Yes and No, No the
// default), both with a stop icon; each answered by its default.
TEST_F(BufferFiles, TheQuestionsDefaultToTheSafeAnswer) {
  begin("answer cancel\nfile " + here("old.buf") + "\nanswer no\n");
  Load_Buffer_File(here("none.buf"));
  std::ofstream(here("old.buf")) << "kept\n";
  Save_Buffer_File();
  const std::string log = korv::gui::recording_log();
  EXPECT_NE(log.find("stop ok-cancel default=2 title=\"File doesn't exist\""), std::string::npos) << log;
  EXPECT_NE(log.find("stop yes-no default=2 title=\"Over Write BUF file?\""), std::string::npos) << log;
  std::ifstream kept(here("old.buf"));
  std::string line;
  std::getline(kept, line);
  EXPECT_EQ(line, "kept");
}

// Three entries relative to the buffer file, a header with TITLE then
// COMMENT: the last sets the title the plot of several profiles draws; an
// entry that cannot be read empties the store.
TEST_F(BufferFiles, LoadRelativeEntriesHeaderAndABadEntry) {
  begin("select 1002 9\nbutton 1\nselect 1002 9\nbutton 1\nanswer ok\n");
  Plot_Preferences.Title_Multi = korv::fixed_text("Plot multi file", 50);
  {
    std::ofstream f(here("set/three.buf"));
    f << "! a comment\nTITLE Three copies of the example\nCOMMENT LaMnO3 at 50 K\na.xy\nb.xy\n/c.xy\n\nnot_read.xy\n";
  }
  Load_Buffer_File(here("set/three.buf"));
  ASSERT_EQ(Profile_Store.nperfiles, 3) << gui::recording_log();
  EXPECT_EQ(t(Plot_Preferences.Title_Multi), "LaMnO3 at 50 K");
  EXPECT_EQ(Plot_Preferences.Title_Multi.size(), 50u);
  EXPECT_EQ(t(Profile_Store.profile(1).file_name), "a.xy");
  EXPECT_EQ(t(Profile_Store.profile(1).file_dir), "");
  EXPECT_EQ(t(Profile_Store.profile(3).file_name), "c.xy");
  EXPECT_EQ(t(Profile_Store.profile(3).kind), "DATA");
  EXPECT_EQ(Profile_Store.pattern(2).npts, 3296);
  EXPECT_EQ(Current_Data_Format, 9);
  EXPECT_TRUE(Uniform_Profiles);
  EXPECT_EQ(t(Recent_Files(1)), here("set/three.buf"));
  // A missing entry after a good one, with three profiles loaded before:
  // the store is emptied and the entries after it are not read.
  {
    std::ofstream f(here("set/bad.buf"));
    f << "a.xy\nmissing.xy\nb.xy\n";
  }
  Load_Buffer_File(here("set/bad.buf"));
  EXPECT_EQ(Profile_Store.nperfiles, 0) << gui::recording_log();
  EXPECT_FALSE(Uniform_Profiles);
  EXPECT_NE(gui::recording_log().find("ERROR Opening file: missing.xy"), std::string::npos);
}

// The title from the header: the 50 characters after "COMMENT" or "TITLE"
// and the one character following it, the line's leading blanks removed;
// a line "Title" in small letters ends the header and is read as an entry.
TEST_F(BufferFiles, HeaderLinesAndTheTitleTheyGive) {
  const std::string digits = "0123456789012345678901234567890123456789012345678901234567890";
  struct Case {
    std::string header, title;
    int loaded;
  };
  const Case cases[] = {{"   COMMENT:" + digits + "\n", digits.substr(0, 50), 1},
                        {"TITLE=Run 7\n# note\n", "Run 7", 1},
                        {"COMMENT first\nTITLE second\n", "second", 1},
                        {"Title lower case\n", "Plot multi file", 0}};
  std::string script;
  for (size_t k = 0; k < std::size(cases); ++k) script += "select 1002 9\nbutton 1\n";
  begin(script + "answer ok\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    Plot_Preferences.Title_Multi = korv::fixed_text("Plot multi file", 50);
    Clear_All_Profiles();
    std::ofstream(here("set/h.buf")) << c.header << "a.xy\n";
    Load_Buffer_File(here("set/h.buf"));
    EXPECT_EQ(Profile_Store.nperfiles, c.loaded) << gui::recording_log();
    EXPECT_EQ(t(Plot_Preferences.Title_Multi), c.title);
  }
  EXPECT_NE(gui::recording_log().find("ERROR Opening file: Title lower case"), std::string::npos);
}

// The entries are loaded as they read: a pattern of one point (its x
// range of no width) beside the full one, both kept and plotted over the
// full one's range.
TEST_F(BufferFiles, EntryOfOnePointIsLoaded) {
  begin("select 1002 9\nbutton 1\n");
  {
    std::ofstream f(here("set/one.xy"));
    f << "XYDATA\n! one point\n!\n!\n!\n!\n  20.000     100.0\n";
    std::ofstream b(here("set/pair.buf"));
    b << "a.xy\none.xy\n";
  }
  Load_Buffer_File(here("set/pair.buf"));
  ASSERT_EQ(Profile_Store.nperfiles, 2) << gui::recording_log();
  EXPECT_EQ(t(Profile_Store.profile(2).file_name), "one.xy");
  EXPECT_EQ(Profile_Store.pattern(2).npts, 1);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(2).x(1), 20.0f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(2).y(1), 100.0f);
  EXPECT_EQ(gui::recording_log().find("xmin value >= xmax value"), std::string::npos);
}

// Written back: one line per DATA profile; a profile file is not listed.
TEST_F(BufferFiles, SaveListsTheDataProfiles) {
  begin("select 1002 9\nbutton 1\nfile " + here("out.buf") + "\n");
  {
    std::ofstream f(here("set/two.buf"));
    f << here("set/a.xy") << "\n" << here("set/b.xy") << "\n";
  }
  Load_Buffer_File(here("set/two.buf"));
  ASSERT_EQ(Profile_Store.nperfiles, 2);
  korv::set_text(Profile_Store.profile(2).kind, "PRF");
  fs::remove(here("out.buf"));
  Save_Buffer_File();
  EXPECT_EQ(lines_of(here("out.buf")), std::vector<std::string>{here("set/a.xy")});
}

TEST_F(BufferFiles, OpenedByItsExtension) {
  begin("select 1002 9\nbutton 1\n");
  { std::ofstream(here("set/one.BUF")) << "a.xy\n"; }
  Open_File_By_Extension(here("set/one.BUF"));
  EXPECT_EQ(Profile_Store.nperfiles, 1) << gui::recording_log();
}

}  // namespace curvidex_buffer_files_test
