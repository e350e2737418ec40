// File editing commands and reflection lists, the editor starts recorded.
#include "curvidex_applications.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "curvidex_results_test_support.h"
#include "korv_test_files.h"

namespace curvidex_applications_test {

using namespace curvidex_classic;
using curvidex_results_test::put;
namespace fs = std::filesystem;

struct Session : curvidex_results_test::Recorder {
  curvidex_params p;
  Plot_Settings_Type s;
  Run_Io io;
  explicit Session(const fs::path& dir) {
    fs::create_directories(dir / "bin");
    put(dir / "bin" / "ed", "#!/bin/sh\n");
    fs::permissions(dir / "bin" / "ed", fs::perms::owner_all);
    const std::string path = (dir / "bin").string();
    io.env = [path](const char* n) { return std::string(n) == "PATH" ? path : std::string(); };
    curvidex_results_test::new_store(p, Store_Dimensions{15, 4, 4}, io.env);
    p.state.dirs.data_dir = dir.string() + "/";
    s.editor_program = {"ed", 2};
    p.store.version(2) = "Windows version";
    wire(io);
  }
};

class Applications : public curvidex_results_test::In_Scratch {};

// Run1.PCR through "*.*" becomes the last control file; x.dic the last
// DICVOL input; notes.txt through "*.pcr" changes no last file.
TEST_F(Applications, EditedFilesBecomeTheLastOfTheirKind) {
  Session S(dir_);
  for (const char* n : {"Run1.PCR", "x.dic", "notes.txt"}) put(dir_ / n, "x\n");
  S.answers = {(dir_ / "Run1.PCR").string(), (dir_ / "x.dic").string(), (dir_ / "notes.txt").string()};
  EXPECT_EQ(edit_file(S.p, S.s, "*.*", S.io), (dir_ / "Run1.PCR").string());
  EXPECT_EQ(S.p.state.files.pcr_file_name, (dir_ / "Run1.PCR").string());
  edit_file(S.p, S.s, "*.*", S.io);
  EXPECT_EQ(S.p.state.files.dicvol_input_file, (dir_ / "x.dic").string());
  edit_file(S.p, S.s, "*.pcr", S.io);
  EXPECT_EQ(S.p.state.files.pcr_file_name, (dir_ / "Run1.PCR").string());
  ASSERT_EQ(S.starts.size(), 3u);
  EXPECT_EQ(S.starts[2], (std::vector<std::string>{(dir_ / "bin" / "ed").string(), (dir_ / "notes.txt").string()}));
  EXPECT_EQ(S.p.state.files.current_file_name, "notes.txt");
  // Each kind's dialog has its named filter; a control file chosen hands
  // its name on for its cell, wavelength and space group.
  std::vector<std::string> filters, taken;
  S.io.choose_file = [&](const std::string&, const std::string& filter, const std::string&, const std::string&) {
    filters.push_back(filter);
    return (dir_ / "Run1.PCR").string();
  };
  S.io.pcr_chosen = [&](curvidex_params&, const std::string& pcr) { taken.push_back(pcr); };
  for (const char* kind : {"*.pcr", "*.dic", "*.inp", "*.ito", "*.pik", "*.sat", "*.*"}) edit_file(S.p, S.s, kind, S.io);
  const char* names[] = {"PCR files|", "DICVOL input files|", "TREOR input files|", "ITO input files|",
                         "Profile fitting input files|", "SuperCELL input files|", "All files|"};
  ASSERT_EQ(filters.size(), 7u);
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(filters[i].rfind(names[i], 0), 0u) << filters[i];
  EXPECT_EQ(taken.size(), 7u);  // Run1.PCR every time, whatever the dialog
  // A user kind with a blank extension: no dialog, nothing started.
  S.p.store.User_file_extension(3) = "";
  S.answers = {(dir_ / "x.dic").string()};
  EXPECT_EQ(edit_user_file(S.p, S.s, 3, S.io), "");
  EXPECT_EQ(S.answers.size(), 1u);
}

// The editor's command line, the editor and the file each in double quotes,
// becomes the REDO command; an editor that is not there is started all the
// same and its failed start names that line.
TEST_F(Applications, EditorCommandIsTheRedoCommand) {
  const struct {
    const char* editor;
    bool there;
  } cases[] = {{"ed", true}, {"noed", false}};
  for (const auto& c : cases) {
    Session S(dir_);
    S.s.editor_program = {c.editor, 2};
    put(dir_ / "a.txt", "x\n");
    S.answers = {(dir_ / "a.txt").string()};
    S.io.start = [&S](const std::vector<std::string>& a, const std::string&, bool) {
      S.starts.push_back(a);
      korv::os::ProcessResult r;
      r.started = fs::exists(a[0]);
      return r;
    };
    edit_file(S.p, S.s, "*.*", S.io);
    const std::string exe = c.there ? (dir_ / "bin" / "ed").string() : std::string("noed");
    const std::string line = "\"" + exe + "\" \"" + (dir_ / "a.txt").string() + "\"";
    ASSERT_EQ(S.starts.size(), 1u) << c.editor;
    EXPECT_EQ(S.starts[0], (std::vector<std::string>{exe, (dir_ / "a.txt").string()}));
    EXPECT_EQ(S.p.state.command.redo_command, line);
    EXPECT_EQ(S.p.state.results.last_command, S.starts[0]);
    EXPECT_EQ(S.saw("Unable to spawn process: " + line), !c.there) << (S.boxes.empty() ? "" : S.boxes[0]);
    EXPECT_EQ(S.saw("cannot be found"), false);
  }
}

// A "!" line, 10.5 with the word first, 20.25 alone: two entries; a
// store of four rows grows for six.
TEST_F(Applications, ReflectionList) {
  Session S(dir_);
  put(dir_ / "r.txt", "! my list\n   10.5   first\n20.25\n");
  S.answers = {(dir_ / "r.txt").string()};
  S.p.state.selection.nb_patterns = 1;
  open_reflections_file(S.p, S.io);
  ASSERT_TRUE(S.p.state.command.read_ok);
  ASSERT_EQ(S.p.store.nombre_de_points(2), 2);
  EXPECT_FLOAT_EQ(S.p.store.X(1, 2), 10.5f);
  EXPECT_EQ(S.p.store.H_ref(1).index_text, "first");
  EXPECT_EQ(S.p.store.H_ref(2).index_text, "");
  EXPECT_TRUE(S.p.state.drawing.hkl_texts);
  put(dir_ / "six.txt", "1 a\nnot a position\n2 b\n3\n4\n5\n6 (1 1 1) strong\n");
  S.p.state.files.input_file_name = (dir_ / "six.txt").string();
  read_reflections_file(S.p, S.io.report);
  ASSERT_EQ(S.p.store.nombre_de_points(2), 6);
  EXPECT_EQ(S.p.store.H_ref(6).index_text, "(1 1 1) strong");
}

// The reflection list's dialog is pre-filled with the last file selected,
// full name, and the chosen full name becomes it; the current file name is
// the bare name.  A cancel changes neither.
TEST_F(Applications, ReflectionListDialogKeepsTheLastSelectedFile) {
  Session S(dir_);
  fs::create_directories(dir_ / "lists");
  put(dir_ / "lists" / "r.txt", " 10.5 first\n");
  const std::string data = (dir_ / "runs" / "lamno3.dat").string();
  S.p.state.files.open_dialog_file_name = data;
  S.p.state.selection.nb_patterns = 1;
  std::vector<std::string> prefilled;
  std::vector<std::string> answers{(dir_ / "lists" / "r.txt").string(), ""};
  S.io.choose_file = [&](const std::string&, const std::string&, const std::string&, const std::string& start) {
    prefilled.push_back(start);
    const std::string a = answers.front();
    answers.erase(answers.begin());
    return a;
  };
  open_reflections_file(S.p, S.io);
  ASSERT_TRUE(S.p.state.command.read_ok);
  EXPECT_EQ(S.p.state.files.open_dialog_file_name, (dir_ / "lists" / "r.txt").string());
  EXPECT_EQ(S.p.state.files.current_file_name, "r.txt");
  open_reflections_file(S.p, S.io);
  EXPECT_EQ(prefilled, (std::vector<std::string>{data, (dir_ / "lists" / "r.txt").string()}));
  EXPECT_EQ(S.p.state.files.open_dialog_file_name, (dir_ / "lists" / "r.txt").string());
  EXPECT_EQ(S.p.state.files.current_file_name, "r.txt");
}

// The comment head also holds "REM" lines (any case) and header lines:
// "WAVE: 0.7093" gives the loaded pattern's wavelength. A list of comments
// only contains no data: said, and nothing read.
TEST_F(Applications, ReflectionListCommentHead) {
  Session S(dir_);
  S.p.state.selection.nb_patterns = 1;
  put(dir_ / "rem.txt", "rem 12 is not a position\n! WAVE: 0.7093\n\n  Rem  more\n 12.5 (2 0 0)\n");
  S.p.state.files.input_file_name = (dir_ / "rem.txt").string();
  read_reflections_file(S.p, S.io.report);
  ASSERT_TRUE(S.p.state.command.read_ok);
  ASSERT_EQ(S.p.store.nombre_de_points(2), 1);
  EXPECT_FLOAT_EQ(S.p.store.X(1, 2), 12.5f);
  EXPECT_EQ(S.p.store.H_ref(1).index_text, "(2 0 0)");
  EXPECT_FLOAT_EQ(S.p.store.wavelength(1), 0.7093f);
  put(dir_ / "empty.txt", "! nothing\n\n# here\n");
  S.p.state.files.input_file_name = (dir_ / "empty.txt").string();
  read_reflections_file(S.p, S.io.report);
  EXPECT_FALSE(S.p.state.command.read_ok);
  EXPECT_TRUE(S.saw((dir_ / "empty.txt").string() + " file contains no data !!!")) << S.boxes.size();
  EXPECT_EQ(S.p.store.nombre_de_points(2), 1);
}

TEST_F(Applications, SettingsFileThenQuit) {
  Session S(dir_);
  put(dir_ / "curvidex.set", "x\n");
  S.p.state.dirs.settings_file_name = (dir_ / "curvidex.set").string();
  int quits = 0;
  edit_curvidex_set(S.p, S.s, S.io, [&] { ++quits; });
  EXPECT_EQ(quits, 1);
  ASSERT_EQ(S.starts.size(), 1u);
  EXPECT_TRUE(curvidex_results_test::saw(S.boxes, "Restart Curvidex to take into account changes in the"));
}

// The applications dialog: Browse starts from the stored value without its
// quotes; OK stores the fields and rewrites curvidex.set; Cancel stores
// nothing.
TEST_F(Applications, SystemApplicationsStoredAndSaved) {
  Session S(dir_);
  S.p.state.dirs.settings_file_name = (dir_ / "curvidex.set").string();
  S.s.browser = "\"/usr/bin/firefox\"";
  std::string start;
  bool ok = false;
  auto dialog = [&](Application_Rows& f, const std::function<std::string(int)>& browse) {
    f[1] = "typed";
    start = browse(2);
    f[3] = "  /usr/bin/evince  ";
    f[6] = "";
    return ok;
  };
  EXPECT_FALSE(define_system_applications(S.p, S.s, dialog, S.io.report));
  EXPECT_EQ(start, "/usr/bin/firefox");
  EXPECT_EQ(S.s.browser, "\"/usr/bin/firefox\"");
  EXPECT_FALSE(fs::exists(dir_ / "curvidex.set"));
  ok = true;
  S.s.cif_viewer = "/usr/bin/cifview";
  ASSERT_TRUE(define_system_applications(S.p, S.s, dialog, S.io.report));
  EXPECT_EQ(S.s.browser, "typed");
  EXPECT_EQ(S.s.pdf_reader, "/usr/bin/evince");
  EXPECT_EQ(S.s.cif_viewer, "");
  const std::string set = korv::test::read_file((dir_ / "curvidex.set").string());
  EXPECT_NE(set.find("PDFreader        = /usr/bin/evince"), std::string::npos);
}

}  // namespace curvidex_applications_test
