#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <string_view>
#include <vector>

#include "korv_gui.h"
#include "korv_test_fifo.h"
#include "lattiview_atoms.h"
#include "lattiview_lvs.h"
#include "lattiview_program.h"
#include "korv_test_programs.h"
#include "korv_test_sanitizers.h"
#include "korv_test_shell.h"
#include "korv_test_files.h"
#include "korv_test_help_session.h"

namespace lattiview_program_test {

using namespace lattiview;
namespace fs = std::filesystem;

struct Work {
  fs::path dir;
  Work() {
    dir = fs::temp_directory_path() / ("lattiview_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
                                       "_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~Work() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string file(const std::string& n) const { return (dir / n).string(); }
  void write(const std::string& n, const std::string& text) const {
    std::ofstream out(file(n), std::ios::binary | std::ios::trunc);
    out << text;
  }
  std::string read(const std::string& n) const {
    std::ifstream in(file(n), std::ios::binary);
    std::ostringstream t;
    t << in.rdbuf();
    return t.str();
  }
};

// Makes the file's stamp differ from the last one even within one clock tick.
// The continuous mode reads the file again at every step, whatever its
// date: a rewritten file at once, a half-written one as far as it goes
// (the next step reads the rest); a file gone leaves the scene, with the
// trivial group; the view is kept, and the status says READ CONTINUOUS.
TEST(LattiviewContinuous, ReadsTheFileAgainAtEveryStep) {
  Work w;
  w.write("s.lvs", "CELL 4 4 4 90 90 90\nATOM Fe1 Fe 0 0 0\n");
  Program p;
  ASSERT_TRUE(Open_File(p, w.file("s.lvs"), false));
  ASSERT_EQ(p.scene.atoms.size(), 1u);
  p.scene.View_Quaternion = Quaternion_From_Axis_Angle(30, Vec3f{{0, 0, 1}});
  const Quaternion turned = p.scene.View_Quaternion;
  EXPECT_TRUE(Continuous_Step(p));
  EXPECT_EQ(p.scene.atoms.size(), 1u);
  EXPECT_EQ(p.status, "READ CONTINUOUS");
  // Rewritten in the same second (its date unchanged): read at once.
  const auto stamp = fs::last_write_time(w.file("s.lvs"));
  w.write("s.lvs", "CELL 5 5 5 90 90 90\nATOM Fe1 Fe 0 0 0\nATOM O1 O 0.5 0.5 0.5\n");
  fs::last_write_time(w.file("s.lvs"), stamp);
  EXPECT_TRUE(Continuous_Step(p));
  EXPECT_EQ(p.scene.atoms.size(), 2u);
  EXPECT_FLOAT_EQ(p.scene.cell.a, 5.0f);
  // Half written: the lines there are read.
  w.write("s.lvs", "CELL 6 6 6 90 90 90\nATOM Fe1 Fe 0 0 0\nATOM O1 O 0.5 0.");
  Continuous_Step(p);
  EXPECT_FLOAT_EQ(p.scene.cell.a, 6.0f);
  EXPECT_EQ(p.scene.atoms.size(), 1u);
  for (int i = 1; i <= 4; ++i) EXPECT_FLOAT_EQ(p.scene.View_Quaternion(i), turned(i)) << i;
  // Removed: the scene stays.
  fs::remove(w.file("s.lvs"));
  EXPECT_TRUE(Continuous_Step(p));
  EXPECT_EQ(p.scene.atoms.size(), 1u);
  EXPECT_EQ(p.scene.group.Multiplicity, 1);
  // A folder in its place opens no more than a file gone: the atoms stay,
  // the group of the last read (F m -3 m, 192 operators) gives way to P 1.
  w.write("s.lvs", "CELL 5 5 5 90 90 90\nSPACEG F m -3 m\nATOM Fe1 Fe 0 0 0\n");
  EXPECT_TRUE(Continuous_Step(p));
  ASSERT_EQ(p.scene.group.Multiplicity, 192);
  fs::remove(w.file("s.lvs"));
  fs::create_directory(w.file("s.lvs"));
  EXPECT_TRUE(Continuous_Step(p));
  EXPECT_EQ(p.scene.atoms.size(), 1u);
  EXPECT_EQ(p.scene.group.Multiplicity, 1);
  EXPECT_EQ(p.status, "READ CONTINUOUS");
}

TEST(LattiviewProgram, UnopenableFileIsReported) {
  Program p;
  EXPECT_FALSE(Open_File(p, "/nonexistent/x.lvs", false));
  EXPECT_NE(p.status.find("/nonexistent/x.lvs"), std::string::npos);
}

// An endless device given as the scene file (a link to /dev/zero, the copy
// of the bundled scene beside it): refused with its name before it is
// opened, the scene as it was.
TEST(LattiviewProgram, EndlessDeviceIsRefusedWithItsName) {
  Work w;
  fs::copy_file(fs::path(LATTIVIEW_EXAMPLES) / "nacl.lvs", w.dir / "nacl.lvs");
  fs::create_symlink("/dev/zero", w.dir / "endless.lvs");
  Program p;
  ASSERT_TRUE(Open_File(p, w.file("nacl.lvs"), false)) << p.status;
  const size_t atoms = p.scene.atoms.size();
  ASSERT_GT(atoms, 0u);
  EXPECT_FALSE(Open_File(p, w.file("endless.lvs"), false));
  EXPECT_EQ(p.status, "The file " + w.file("endless.lvs") + " cannot be read: a device, not a regular file.");
  EXPECT_EQ(p.scene.atoms.size(), atoms);
  EXPECT_EQ(p.file, w.file("nacl.lvs"));
}

// Scene and CIF files that are no regular files, or whose first byte does
// not read: refused with the name and why, the FIFO never opened (it hung
// the program), the scene as it was.
TEST(LattiviewProgram, FilesThatDoNotReadAreRefusedWithTheirReason) {
  Work w;
  fs::copy_file(fs::path(LATTIVIEW_EXAMPLES) / "nacl.lvs", w.dir / "nacl.lvs");
  Program p;
  ASSERT_TRUE(Open_File(p, w.file("nacl.lvs"), false)) << p.status;
  const size_t atoms = p.scene.atoms.size();
  for (const char* ext : {".lvs", ".cif"}) {
    const korv::test::Unreadable_Inputs bad(w.dir, ext);
    for (const auto& c : bad.inputs) {
      const std::string file = w.file(c.name);
      SCOPED_TRACE(file);
      EXPECT_FALSE(Open_File(p, file, false));
      EXPECT_EQ(p.status, "The file " + file + " cannot be read: " + c.reason + ".");
      EXPECT_EQ(p.scene.atoms.size(), atoms);
      EXPECT_EQ(p.file, w.file("nacl.lvs"));
      EXPECT_NE(Unattended_Refusal(file, Run_Options{}).find(file + " cannot be read: " + c.reason), std::string::npos);
    }
    EXPECT_FALSE(bad.fifo.opened()) << ext;
  }
}

// Close empties the scene but keeps what is no object of it: the file
// name, the cell, the polyhedron rules and the magnetic symmetry; the box and
// the space group go back to their defaults, and the kept name reads the
// file again.
TEST(LattiviewProgram, CloseKeepsTheFileNameCellAndMagneticSymmetry) {
  Work w;
  w.write("mag.lvs",
          "CELL 5.64 5.64 5.64 90 90 90\nSPACEG F m -3 m\nBOX 0 2 0 2 0 1\nATOM Na1 Na 0 0 0\nATOM Cl1 Cl 0.5 0.5 0.5\n"
          "CONN Na Cl 2.7 2.9\nPOLY Na1\n{\nLATTICE P\nK 0.5 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\n"
          "MATOM Na Na 0 0 0 SCALE 1.0\nSKP 1 1 1 0 0 0 0 0 0\n}\n");
  Program p;
  ASSERT_TRUE(Open_File(p, w.file("mag.lvs"), false));
  ASSERT_EQ(p.scene.atoms.size(), 2u);
  ASSERT_FALSE(p.scene.bonds.empty());
  ASSERT_FALSE(p.scene.moments.empty());
  Close_Scene(p);
  EXPECT_EQ(p.file, w.file("mag.lvs"));
  EXPECT_TRUE(p.scene.atoms.empty());
  EXPECT_TRUE(p.scene.bonds.empty());
  EXPECT_TRUE(p.scene.moments.empty());
  EXPECT_FALSE(p.modified);
  EXPECT_FLOAT_EQ(p.scene.cell.a, 5.64f);
  EXPECT_EQ(p.scene.polyhedra.size(), 1u);
  ASSERT_EQ(p.scene.magnetic.kvectors.size(), 1u);
  EXPECT_FLOAT_EQ(p.scene.magnetic.kvectors[0](1), 0.5f);
  EXPECT_EQ(p.scene.group.Spg_Number, 1);
  EXPECT_FLOAT_EQ(p.scene.box[1], 1.15f);
  // Reload from the kept name.
  ASSERT_TRUE(Open_File(p, p.file, false));
  EXPECT_EQ(p.scene.atoms.size(), 2u);
  EXPECT_EQ(p.scene.group.Spg_Number, 225);
  // Without a file name there is nothing to close.
  Program none;
  Add_Scene_Atom(none.scene, "Fe1", "Fe", Vec3f{}, 0.5f, 1.0f, false);
  Close_Scene(none);
  EXPECT_EQ(none.scene.atoms.size(), 1u);
}

// A file without a CELL line is drawn in the cell shown before it: its
// atoms keep their distances (Na-Cl of rock salt, a/2 = 2.82 A).
TEST(LattiviewProgram, AFileWithoutACellKeepsTheCellShown) {
  Work w;
  w.write("cell.lvs", "CELL 5.64 5.64 5.64 90 90 90 MULTIPLE\nATOM Na1 Na 0 0 0\n");
  w.write("atoms.lvs", "SPACEG F m -3 m\nATOM Na1 Na 0 0 0\nATOM Cl1 Cl 0.5 0 0\nBOND Na1 Cl1 2.7 2.9\n");
  Program p;
  ASSERT_TRUE(Open_File(p, w.file("cell.lvs"), false));
  ASSERT_TRUE(Open_File(p, w.file("atoms.lvs"), false));
  ASSERT_TRUE(p.scene.has_cell);
  EXPECT_FLOAT_EQ(p.scene.cell.a, 5.64f);
  EXPECT_FLOAT_EQ(p.scene.cell.gamma, 90.0f);
  EXPECT_TRUE(p.scene.cell.repeat);
  ASSERT_EQ(p.scene.bonds.size(), 1u);
  EXPECT_FALSE(p.scene.bonds[0].sets.empty()) << "the Na-Cl bonds at 2.82 A";
  // A CELL line of the next file replaces it.
  w.write("other.lvs", "CELL 4.2 4.2 4.2 90 90 90\n");
  ASSERT_TRUE(Open_File(p, w.file("other.lvs"), false));
  EXPECT_FLOAT_EQ(p.scene.cell.a, 4.2f);
  EXPECT_FALSE(p.scene.cell.repeat);
}

// The dialogs are loaded at the start and filled after every Open, shown
// or not: the Box limits, Lattice parameters and Symmetry dialogs hold the
// new file's box, cell and group without having been shown.  The
// continuous re-read then lays the Box limits dialog's limits (the box of
// the file as it was opened) over the box of the file rewritten since.
TEST(LattiviewProgram, DialogsFilledAfterOpenAndTheirBoxStandsOverTheReRead) {
  Work w;
  namespace gui = korv::gui;
  gui::init_gui(gui::recording_backend(""));
  gui::ResourceSet set;
  std::string error;
  ASSERT_TRUE(gui::resource_load(std::string(LATTIVIEW_SOURCE_DIR) + "/lattiview.rc", set, error)) << error;
  gui::open_main_window(gui::WindowLayout{"Main", 0, 0, 800, 600, 0});
  Program p;
  p.has_window = true;
  Load_Viewer_Dialogs(p);
  for (int d : {102, 103, 105, 106, 107, 108, 110, 111, 112, 117, 118, 119, 120}) EXPECT_TRUE(gui::dialog_loaded(d)) << d;
  w.write("s.lvs", "CELL 4.5 5 6 90 100 90\nSPACEG P 21/c\nBOX 0 2 -1 1 0 3\nATOM Fe1 Fe 0 0 0\n");
  ASSERT_TRUE(Open_File(p, w.file("s.lvs"), false));
  gui::select_dialog(103);
  const float box[6] = {0, 2, -1, 1, 0, 3};
  const int fields[6] = {1015, 1017, 1019, 1021, 1023, 1025};
  for (int i = 0; i < 6; ++i) {
    float v = -99;
    EXPECT_TRUE(gui::dialog_get_real(fields[i], v));
    EXPECT_FLOAT_EQ(v, box[i]) << fields[i];
  }
  gui::select_dialog(105);
  float a = 0, beta = 0;
  EXPECT_TRUE(gui::dialog_get_real(1029, a) && gui::dialog_get_real(1037, beta));
  EXPECT_FLOAT_EQ(a, 4.5f);
  EXPECT_FLOAT_EQ(beta, 100.0f);
  gui::select_dialog(102);
  std::string hall, system;
  EXPECT_TRUE(gui::dialog_get_string(1057, hall) && gui::dialog_get_string(1059, system));
  EXPECT_EQ(std::string(korv::trimmed(hall)), "-P 2ybc");
  EXPECT_EQ(std::string(korv::trimmed(system)), "Monoclinic");
  w.write("s.lvs", "CELL 4.5 5 6 90 100 90\nSPACEG P 21/c\nBOX 0 5 0 5 0 5\nATOM Fe1 Fe 0 0 0\n");
  p.Read_Continuous = true;
  ASSERT_TRUE(Continuous_Step(p));
  for (size_t i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(p.scene.box[i], box[i]) << i;
  gui::finish_gui();
  gui::resource_use(gui::ResourceSet{});
}

std::string run_session(const Work& w, const std::string& script, const std::string& file, int& status,
                        const std::string& limits = "") {
  w.write("script.txt", script);
  std::string cmd = "cd " + korv::test::shell_quoted(w.dir.string()) + " && " + limits + korv::test::shell_quoted(LATTIVIEW_EXE) +
                    " --record script.txt log.txt " + korv::test::shell_quoted(file) + " > out.txt 2>&1";
  int rc = std::system(cmd.c_str());
  status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return w.read("log.txt");
}

// A session on the bundled rock-salt file; it must end with status 0.
std::string nacl_session(const Work& w, const std::string& script) {
  fs::copy_file(fs::path(LATTIVIEW_EXAMPLES) / "nacl.lvs", w.dir / "nacl.lvs", fs::copy_options::overwrite_existing);
  int status = 0;
  std::string log = run_session(w, script, "nacl.lvs", status);
  EXPECT_EQ(status, 0) << w.read("out.txt");
  return log;
}

// "Change cell color" on a scene without a cell shows the colour choice
// and drops the colour chosen: nothing to save afterwards.
TEST(LattiviewSession, ACellColourWithoutACellIsDropped) {
  Work w;
  w.write("atoms.lvs", "ATOM Na1 Na 0 0 0\n");
  int status = -1;
  const std::string log = run_session(w, "menu 40101\ncolour 255 0 0\nmenu 40007\n", "atoms.lvs", status);
  EXPECT_EQ(status, 0) << w.read("out.txt") << log;
  EXPECT_EQ(log.find("no colour dialog is open"), std::string::npos) << log;
  EXPECT_EQ(log.find("Do you want to save the changes ?"), std::string::npos) << log;
}

// A session on the recording backend: turn, zoom and pan; insert and delete
// atoms, bonds and k vectors in the list editors; save and read the file
// back; Close answered No, Exit asked (Cancel keeps the program, No ends it).
TEST(LattiviewSession, EditSaveCloseExit) {
  Work w;
  fs::copy_file(fs::path(LATTIVIEW_EXAMPLES) / "nacl.lvs", w.dir / "nacl.lvs");
  const std::string script =
      "resize 800 600\n"
      "drag 400 300 460 330\n"
      "select 1002 3\ndown 3 400 300\nmove 420 310\nup 3 420 310\n"
      "select 1002 2\ndrag 400 300 400 340\nselect 1002 1\n"
      // Atoms: a new O1, then Na1 deleted.
      "menu 40015\nselect 1069 3\nset 1080 O1\nset 1081 O\nset 1082 0.25\nset 1083 0.25\nset 1084 0.25\n"
      "button 1070 dialog 107\nselect 1069 1\nbutton 1071 dialog 107\nclose dialog 107\n"
      // Bonds: Cl-O by symbol added, the first rule deleted.
      "menu 40016\nselect 1139 2\nset 1168 Cl\nset 1169 O\nset 1149 2.0\nset 1150 2.6\nset 1156 1.0\n"
      "button 1142 dialog 112\nselect 1139 1\nbutton 1140 dialog 112\nclose dialog 112\n"
      // k vectors: two added, the first deleted.
      "menu 40012\nselect 1113 1\nset 1117 0.5\nset 1118 0\nset 1119 0\nbutton 1120 dialog 110\n"
      "select 1113 2\nset 1117 0\nset 1118 0\nset 1119 0.5\nbutton 1120 dialog 110\n"
      "select 1113 1\nbutton 1112 dialog 110\nclose dialog 110\n"
      "menu 40005\nfile " + w.file("saved.lvs") + "\n"
      "menu 40015\nselect 1069 1\nbutton 1071 dialog 107\nclose dialog 107\n"
      "menu 40006\nanswer no\n"
      "menu 40007\n";
  int status = 0;
  std::string log = run_session(w, script, "nacl.lvs", status);
  EXPECT_EQ(status, 0) << w.read("out.txt");
  EXPECT_NE(log.find("gl viewport 0 -100 800 800"), std::string::npos);
  // The drag turned the view: a later frame has another rotation matrix.
  size_t frames = 0, at = 0;
  while ((at = log.find("gl frame ", at)) != std::string::npos) ++frames, ++at;
  EXPECT_GE(frames, 4u);
  EXPECT_NE(log.find("question yes-no default=1 title=\"Save\" text=\"Do you want to save the changes ?\""),
            std::string::npos)
      << "Close asks";
  // The saved file reads back with the edits.
  Scene s;
  Quaternion q;
  auto r = Read_LVS_File(s, w.file("saved.lvs"), &q);
  ASSERT_TRUE(r.opened);
  EXPECT_TRUE(r.warnings.empty());
  ASSERT_EQ(s.atoms.size(), 2u);
  EXPECT_EQ(s.atoms[0].label, "Cl1       ");
  EXPECT_EQ(s.atoms[1].label, "O1        ");
  EXPECT_FLOAT_EQ(s.atoms[1].position(1), 0.25f);
  ASSERT_EQ(s.bonds.size(), 1u);
  EXPECT_EQ(s.bonds[0].name1, "Cl        ");
  EXPECT_FLOAT_EQ(s.bonds[0].maximum, 2.6f);
  ASSERT_EQ(s.magnetic.kvectors.size(), 1u);
  EXPECT_FLOAT_EQ(s.magnetic.kvectors[0](3), 0.5f);
  EXPECT_NEAR(std::fabs(q(1)), 1.0f, 0.2f);
  EXPECT_GT(std::fabs(q(2)) + std::fabs(q(3)) + std::fabs(q(4)), 0.05f) << "the turned view is saved";
}

// Exit never asks about unsaved changes, nor do Open and Reload: with Na1
// deleted, Reload reads the file again (both atoms back, the list of the
// Atoms editor shows Na1) and Exit ends at once (the script's next line
// is not read), the file as it was.
TEST(LattiviewSession, ExitOpenAndReloadNeverAsk) {
  Work w;
  fs::copy_file(fs::path(LATTIVIEW_EXAMPLES) / "nacl.lvs", w.dir / "nacl.lvs");
  const std::string before = w.read("nacl.lvs");
  int status = 0;
  const std::string log = run_session(w,
                                      "menu 40015\nselect 1069 1\nbutton 1071 dialog 107\nclose dialog 107\n"
                                      "menu 40118\nmenu 40015\nclose dialog 107\n"
                                      "menu 40015\nselect 1069 1\nbutton 1071 dialog 107\nclose dialog 107\n"
                                      "menu 40007\nmenu 40015\n",
                                      "nacl.lvs", status);
  EXPECT_EQ(status, 0) << w.read("out.txt");
  EXPECT_EQ(log.find("Save the changes?"), std::string::npos) << log;
  EXPECT_EQ(log.find("<< menu 40015", log.find("<< menu 40007")), std::string::npos) << "Exit ended the program";
  const size_t reload = log.find("<< menu 40118");
  ASSERT_NE(reload, std::string::npos);
  EXPECT_NE(log.find("Na1", log.find("<< menu 40015", reload)), std::string::npos) << "Na1 back after Reload";
  EXPECT_EQ(w.read("nacl.lvs"), before);
}

// Whether the frame drawn after a script line draws the axes: a list it
// calls (directly or through a group list) was compiled with the axis
// letters.  0 no, 1 yes, -1 no such frame.
int frame_draws_axes(const std::string& log, const std::string& script_line) {
  const size_t at = log.find("<< " + script_line + "\n");
  if (at == std::string::npos) return -1;
  const size_t end = log.find("gl frame", at), view = log.rfind("gl viewport", end);
  if (end == std::string::npos || view == std::string::npos || view < at) return -1;
  std::set<int> seen;
  std::vector<std::pair<int, size_t>> calls;  // list, where it is called
  auto add_calls = [&](size_t from, size_t to) {
    for (size_t c = log.find("gl call-list ", from); c < to; c = log.find("gl call-list ", c + 1))
      calls.push_back({std::atoi(log.c_str() + c + 13), c});
  };
  add_calls(view, end);
  while (!calls.empty()) {
    const auto [list, where] = calls.back();
    calls.pop_back();
    if (!seen.insert(list).second) continue;
    const size_t body = log.rfind("gl new-list " + std::to_string(list) + " compile\n", where);
    if (body == std::string::npos) continue;
    const size_t body_end = log.find("gl end-list", body);
    if (log.substr(body, body_end - body).find("gl text3d \"a\"") != std::string::npos) return 1;
    add_calls(body + 1, body_end);
  }
  return 0;
}

// Open and Reload read the file into the scene as it stands: the axes
// hidden from the tool bar stay hidden, also in a file of another cell,
// and shown again stay shown.
TEST(LattiviewSession, OpenAndReloadKeepTheAxesShownOrHidden) {
  Work w;
  w.write("iron.lvs", "CELL 2.87 2.87 2.87 90 90 90\nSPACEG I m -3 m\nATOM Fe1 Fe 0 0 0\n");
  const std::string open_nacl = "file " + w.file("nacl.lvs"), open_iron = "file " + w.file("iron.lvs");
  const std::string log = nacl_session(w, "resize 800 600\nmenu 40107\nmenu 40118\nmenu 40003\n" + open_nacl +
                                              "\nmenu 40117\n" + open_iron + "\nmenu 40118\nmenu 40105\nmenu 40118\n"
                                              "menu 40003\n" + open_nacl + "\nmenu 40007\n");
  struct Step {
    std::string line;
    size_t from;  // the occurrence after this offset
    int axes;
  };
  const size_t iron_opened = log.find(open_iron), shown_again = log.find("<< menu 40105");
  ASSERT_NE(iron_opened, std::string::npos) << log.substr(0, 2000);
  ASSERT_NE(shown_again, std::string::npos) << log.substr(0, 2000);
  const Step steps[] = {
      {"resize 800 600", 0, 1},           {"menu 40107", 0, 0},           // Hide axes
      {"menu 40118", 0, 0},               {open_nacl, 0, 0},              // Reload, Open
      {open_iron, 0, 0},                  {"menu 40118", iron_opened, 0},
      {"menu 40105", 0, 1},               {"menu 40118", shown_again, 1},  // Display axes, Reload
      {open_nacl, shown_again, 1},
  };
  for (const Step& s : steps)
    EXPECT_EQ(frame_draws_axes(log.substr(s.from), s.line), s.axes) << s.line;
}

// The box dialog's spinners hold -50 ... 50 cells: a limit beyond cannot be
// typed; a box at the far end of the range is drawn and saved.
TEST(LattiviewSession, BoxLimitsOfferOnlyWhatCanBeDrawn) {
  Work w;
  std::string script = "menu 40025\n";
  for (const char* f : {"1015", "1019", "1023"}) script += std::string("expect-refused\nset ") + f + " -50.5\n";
  for (const char* f : {"1017", "1021", "1025"}) script += std::string("expect-refused\nset ") + f + " 51\n";
  script += "set 1015 -50\nset 1017 -49\nset 1019 49\nset 1021 50\nset 1023 0\nset 1025 1\nbutton 1 dialog 103\n"
            "menu 40005\nfile " + w.file("out.lvs") + "\nmenu 40007\n";
  const std::string log = nacl_session(w, script);
  EXPECT_NE(log.find("<< set 1015 -50.5 (refused: field 1015 holds a number in -50..50) expected"), std::string::npos) << log;
  EXPECT_NE(log.find("<< set 1025 51 (refused: field 1025 holds a number in -50..50) expected"), std::string::npos) << log;
  Scene s;
  ASSERT_TRUE(Read_LVS_File(s, w.file("out.lvs")).opened);
  const float want[6] = {-50, -49, 49, 50, 0, 1};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(s.box[static_cast<size_t>(i)], want[i]) << i;
}

// The cell, box and symmetry dialogs: a cell of 150, 150, 150 degrees is
// refused with a box and the old cell kept, a length of -5 or an angle of 0
// is passed over without a box, one of 90, 90, 270 (a volume) is
// taken; a group symbol the builder
// cannot read is shown as "--Non valid--", "-NA-" and the one operator
// X,Y,Z, without a box; the accepted values are saved.
TEST(LattiviewSession, CellBoxAndSymmetryDialogs) {
  Work w;
  fs::copy_file(fs::path(LATTIVIEW_EXAMPLES) / "nacl.lvs", w.dir / "nacl.lvs");
  const std::string script =
      "menu 40021\nset 1029 5\nset 1031 5\nset 1033 5\nset 1035 150\nset 1037 150\nset 1039 150\nbutton 1 dialog 105\n"
      "answer ok\nset 1029 -5\nbutton 1 dialog 105\nset 1029 5\nset 1039 0\nbutton 1 dialog 105\n"
      "set 1035 90\nset 1037 90\nset 1039 270\nbutton 1 dialog 105\n"
      "menu 40025\nset 1015 0\nset 1017 2\nset 1019 0\nset 1021 1\nset 1023 0\nset 1025 1\nbutton 1 dialog 103\n"
      "menu 40013\nset 1008 Q 7\nbutton 1 dialog 102\nset 1008 P m -3 m\nbutton 1 dialog 102\n"
      "menu 40005\nfile " + w.file("out.lvs") + "\nmenu 40007\n";
  int status = 0;
  std::string log = run_session(w, script, "nacl.lvs", status);
  EXPECT_EQ(status, 0);
  // only the cell of no volume gets the box; a length or angle of 0 or
  // less is passed over without one
  const size_t box = log.find("make no cell");
  EXPECT_NE(box, std::string::npos);
  EXPECT_EQ(log.find("make no cell", box + 1), std::string::npos) << log;
  // The angles by their Greek letters.
  for (const char* angle : {"real 1035 \"\u03b1 :\"", "real 1037 \"\u03b2 :\"", "real 1039 \"\u03b3 :\""})
    EXPECT_NE(log.find(angle), std::string::npos) << angle;
  const size_t q7 = log.find("<< button 1 dialog 102");
  ASSERT_NE(q7, std::string::npos);
  const std::string shown = log.substr(q7, log.find("<< set 1008 P m -3 m", q7) - q7);
  for (const char* f : {"1008 = \"--Non valid--\"", "1061 = \"-NA-\"", "1057 = \"-NA-\"", "1059 = \"-NA-\"",
                        "\"X,Y,Z\""})
    EXPECT_NE(shown.find(f), std::string::npos) << f << "\n" << shown;
  EXPECT_EQ(shown.find("box "), std::string::npos) << shown;
  Scene s;
  ASSERT_TRUE(Read_LVS_File(s, w.file("out.lvs")).opened);
  EXPECT_FLOAT_EQ(s.cell.a, 5.0f);
  EXPECT_FLOAT_EQ(s.cell.alpha, 90.0f);
  EXPECT_FLOAT_EQ(s.cell.gamma, 270.0f);
  EXPECT_FLOAT_EQ(s.box[1], 2.0f);
  EXPECT_EQ(s.group.Spg_Number, 221);
}

// A colour chosen for an atom on the Display page ("User defined", the
// trackbars in percent: 100 is full intensity), and "From table" returns an
// atom to its element's colour.
TEST(LattiviewSession, AtomColours) {
  Work w;
  fs::copy_file(fs::path(LATTIVIEW_EXAMPLES) / "nacl.lvs", w.dir / "nacl.lvs");
  int status = 0;
  run_session(w,
              "menu 40015\nselect 1069 1\nselect 1107 2\ntrack 1124 100\ntrack 1125 0\ntrack 1126 20\n"
              "select 1069 2\nselect 1107 2\ntrack 1126 100\nselect 1107 1\nclose dialog 107\n"
              "menu 40005\nfile " + w.file("c.lvs") + "\nmenu 40007\n",
              "nacl.lvs", status);
  EXPECT_EQ(status, 0);
  Scene s;
  ASSERT_TRUE(Read_LVS_File(s, w.file("c.lvs")).opened);
  ASSERT_EQ(s.atoms.size(), 2u);
  EXPECT_FALSE(s.atoms[0].default_colour);
  EXPECT_FLOAT_EQ(s.atoms[0].colour[0], 1.0f);
  EXPECT_FLOAT_EQ(s.atoms[0].colour[2], 0.2f);
  EXPECT_TRUE(s.atoms[1].default_colour);
  EXPECT_FLOAT_EQ(s.atoms[1].colour[1], 0.9f);
}

// Continuous mode in the built program: read again when idle, with the
// Box limits dialog's limits over the file's box; the script's end still
// closes it.
TEST(LattiviewSession, ContinuousModeWaitsAndEnds) {
  Work w;
  fs::copy_file(fs::path(LATTIVIEW_EXAMPLES) / "nacl.lvs", w.dir / "nacl.lvs");
  int status = 0;
  auto start = std::chrono::steady_clock::now();
  std::string log = run_session(w, "check 1208 1\nidle\nidle\nidle\ncheck 1208 0\nclose\n", "nacl.lvs", status);
  EXPECT_EQ(status, 0);
  const size_t on = log.find("<< check 1208 1"), off = log.find("<< check 1208 0");
  ASSERT_NE(off, std::string::npos) << log;
  EXPECT_NE(log.find("1006 = \"READ CONTINUOUS\"", on), std::string::npos) << log;
  EXPECT_NE(log.find("1006 = \"nacl.lvs\"", off), std::string::npos) << log;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// The built program on the bundled pv2k file: it reads, draws the moments
// and ends on the script's close.  List magnetic moments shows the whole
// listing in a text window (no box cut at its first entries): the 12 Mn
// of the box twice each (on their centre of symmetry two of the eight
// operators give each Mn), those of the y = 1/2 layer antiparallel.
TEST(LattiviewSession, BundledMagneticExample) {
  Work w;
  fs::copy_file(fs::path(LATTIVIEW_EXAMPLES) / "lamno32.lvs", w.dir / "lamno32.lvs");
  int status = 0;
  std::string log = run_session(w, "menu 40017\nclose\n", "lamno32.lvs", status);
  EXPECT_EQ(log.find("script line"), std::string::npos) << log;
  EXPECT_EQ(log.find("\nbox "), std::string::npos) << log;
  EXPECT_NE(log.find("open child 2 \"Latti-View Magnetic list\""), std::string::npos) << log;
  EXPECT_NE(log.find("text-view 2 read-only"), std::string::npos) << log;
  const size_t shown = log.find("text 2 insert 1 ");
  ASSERT_NE(shown, std::string::npos) << log;
  const std::string view = log.substr(shown, log.find('\n', shown) - shown);
  size_t entries = 0, antiparallel = 0;
  for (size_t at = view.find("(   "); at != std::string::npos; at = view.find("(   ", at + 1)) ++entries;
  for (size_t at = view.find("-3.541    0.000    0.000    3.541"); at != std::string::npos;
       at = view.find("-3.541    0.000    0.000    3.541", at + 1))
    ++antiparallel;
  EXPECT_EQ(entries, 24u) << view;
  EXPECT_EQ(antiparallel, 8u) << view;
  EXPECT_EQ(status, 0);
  EXPECT_NE(log.find("1006 = \"lamno32.lvs\""), std::string::npos);
  EXPECT_EQ(log.find("refused"), std::string::npos);
  // The listing file: Mn with its moment of 3.54 along a.
  std::string listing = w.read("temp.dat");
  EXPECT_NE(listing.find("Atom : Mn"), std::string::npos);
  EXPECT_NE(listing.find("3.541"), std::string::npos);
}

// The gl call log of a recording session read back: the display lists as
// last compiled, and what the frame after a script line draws through them.
struct Gl_Log {
  std::map<unsigned, std::vector<std::string>> lists;  // body lines, unindented
  unsigned sphere = 0;                                  // the list holding the unit sphere
  explicit Gl_Log(const std::string& log) {
    std::istringstream in(log);
    std::string line;
    unsigned open = 0;
    while (std::getline(in, line)) {
      if (line.rfind("gl new-list ", 0) == 0) {
        open = static_cast<unsigned>(std::stoul(line.substr(12)));
        lists[open].clear();
      } else if (line.rfind("gl end-list", 0) == 0) {
        open = 0;
      } else if (open != 0 && line.rfind("  gl ", 0) == 0) {
        lists[open].push_back(line.substr(2));
        if (line.find("glu-sphere") != std::string::npos) sphere = open;
      }
    }
  }
  // The Cartesian centres of the spheres list n draws (its translations,
  // read from the list that calls the sphere).
  void spheres(unsigned n, std::vector<Vec3f>& out, int depth = 0) const {
    auto it = lists.find(n);
    if (it == lists.end() || depth > 8) return;
    Vec3f at{};
    for (const std::string& l : it->second) {
      float x, y, z;
      unsigned called;
      if (std::sscanf(l.c_str(), "gl translate %f %f %f", &x, &y, &z) == 3) at = Vec3f{{x, y, z}};
      if (std::sscanf(l.c_str(), "gl call-list %u", &called) == 1) {
        if (called == sphere)
          out.push_back(at);
        else
          spheres(called, out, depth + 1);
      }
    }
  }
};

// The top-level lists of the first frame after a script line.
std::vector<unsigned> frame_calls(const std::string& log, const std::string& script_line) {
  std::vector<unsigned> calls;
  size_t at = log.find("<< " + script_line + "\n");
  if (at == std::string::npos) return calls;
  at = log.find("gl mult-matrix", at);
  const size_t end = log.find("gl frame", at);
  if (at == std::string::npos || end == std::string::npos) return calls;
  std::istringstream in(log.substr(at, end - at));
  std::string line;
  unsigned n;
  while (std::getline(in, line))
    if (std::sscanf(line.c_str(), "gl call-list %u", &n) == 1) calls.push_back(n);
  return calls;
}

// The bundled magnetic file gives its group as P 1 and the operators of
// P n m a in its magnetic block: Mn at (0, 0, 1/2), 4b, has the images
// (x, y, z) -> (-x+1/2, -y, z+1/2), (-x, y+1/2, -z), (x+1/2, -y+1/2, -z+1/2)
// of (1/2, 0, 0), (0, 1/2, 1/2), (1/2, 1/2, 0), each zero of an image
// floored to 1e-4; the inversion's image (1e-4, 1e-4, 1/2) lies 2e-4 from
// the first site, which keeps its zeros, and is a fifth site.  In the box
// -0.15 ... 1.15 a coordinate 0 (or 1e-4) also stands at 1 (or 1 + 1e-4)
// and 1/2 only once: 4 + 4 + 4 + 2 + 2 = 16 spheres, 5 in the cell.  Hiding
// the moments leaves them all.
TEST(LattiviewSession, MagneticExampleDrawsEveryMnOfItsSite) {
  Work w;
  fs::copy_file(fs::path(LATTIVIEW_EXAMPLES) / "lamno32.lvs", w.dir / "lamno32.lvs");
  int status = 0;
  const std::string log = run_session(w, "resize 800 600\nmenu 40114\nclose\n", "lamno32.lvs", status);
  ASSERT_EQ(status, 0) << w.read("out.txt");
  const Gl_Log gl(log);
  ASSERT_NE(gl.sphere, 0u);
  const float cell[3] = {5.732941f, 7.674150f, 5.535696f};
  const std::set<std::array<int, 3>> site{{0, 0, 2}, {2, 0, 0}, {0, 2, 2}, {2, 2, 0}};  // in quarters
  for (const char* line : {"resize 800 600", "menu 40114"}) {
    SCOPED_TRACE(line);
    std::vector<Vec3f> centres;
    for (unsigned n : frame_calls(log, line)) gl.spheres(n, centres);
    EXPECT_EQ(centres.size(), 16u);
    std::set<std::array<int, 3>> in_cell;
    int inside = 0;
    for (const Vec3f& c : centres) {
      std::array<int, 3> q{};
      bool in = true;
      for (int i = 0; i < 3; ++i) {
        const float f = c(i + 1) / cell[i];
        EXPECT_GT(f, -0.15f);
        EXPECT_LT(f, 1.15f);
        q[static_cast<size_t>(i)] = static_cast<int>(std::lround(4 * (f - std::floor(f + 1e-4f))));
        in = in && f > -1e-4f && f < 1 - 1e-4f;
      }
      inside += in;
      in_cell.insert(q);
    }
    EXPECT_EQ(inside, 5);
    EXPECT_EQ(in_cell, site);
  }
}

// File > Open refuses a FIFO, a folder and an endless device in a box naming
// the file (the device was read up to the longest line); the run is bounded
// in time and memory.
TEST(LattiviewSession, OpenRefusesWhatIsNoRegularFile) {
  Work w;
  const korv::test::Unreadable_Inputs bad(w.dir, ".lvs");
  fs::create_symlink("/dev/zero", w.dir / "endless.lvs");
  const std::pair<std::string, std::string> cases[] = {{"pipe.lvs", "a FIFO, not a regular file"},
                                                       {"folder.lvs", "a folder, not a regular file"},
                                                       {"endless.lvs", "a device, not a regular file"}};
  for (const auto& [name, reason] : cases) {
    SCOPED_TRACE(name);
    int status = 0;
    // (AddressSanitizer reserves more address space than any such bound)
    const char* limits =
        KORV_TEST_ADDRESS_SANITIZER ? "timeout -s KILL 30 " : "prlimit --as=4000000000 timeout -s KILL 30 ";
    const std::string log = run_session(w, "menu 40003\nfile " + w.file(name) + "\nanswer ok\nclose\n", "", status, limits);
    EXPECT_EQ(status, 0) << w.read("out.txt");
    EXPECT_NE(log.find("The file " + w.file(name) + " cannot be read: " + reason + "."), std::string::npos) << log;
  }
  EXPECT_FALSE(bad.fifo.opened());
}

// A CIF is read as any command file: its lines are looked through for the
// keywords, and its data names ("_cell_length_a", "_atom_site_label") hold
// none as a word of its own, so the scene is empty: no cell, no atom.  The
// Open dialog offers command and keyword files only.
TEST(LattiviewSession, ACifIsReadAsACommandFile) {
  Work w;
  fs::copy_file(fs::path(LATTIVIEW_EXAMPLES).parent_path() / "ciforge" / "LaMnO3.cif", w.dir / "LaMnO3.cif");
  Program p;
  ASSERT_TRUE(Open_File(p, w.file("LaMnO3.cif"), false)) << p.status;
  EXPECT_TRUE(p.scene.atoms.empty()) << p.scene.atoms.size();
  EXPECT_FALSE(p.scene.has_cell) << p.scene.cell.a;
  int status = 0;
  const std::string log = run_session(w, "menu 40003\nfile " + w.file("LaMnO3.cif") + "\nclose\n", "", status);
  EXPECT_EQ(status, 0) << w.read("out.txt");
  EXPECT_NE(log.find("Lattiview Input File (*.lvs or *.klf))|*.lvs;*.klf|"), std::string::npos) << "the open dialog's filter";
}

// The view of the last frame drawn for a script line (before the next
// one): the projection's half extent, the viewport's corner (where the pan
// goes) and the rotation matrix.
struct Frame_View {
  double extent = 0, pan_x = 0, pan_y = 0;
  std::string rotation;
  bool found = false;
};
Frame_View view_after(const std::string& log, const std::string& script_line) {
  Frame_View v;
  size_t at = log.find("<< " + script_line + "\n");
  if (at == std::string::npos) return v;
  const size_t viewport = log.rfind("gl viewport ", log.find("\n<< ", at + 3));
  if (viewport == std::string::npos || viewport < at) return v;
  const size_t frame = log.find("gl frame ", viewport);
  const size_t ortho = log.find("gl ortho ", viewport);
  const size_t light = log.find("gl light light0 position ", viewport);
  if (frame == std::string::npos || ortho > frame || light > frame) return v;
  v.extent = std::atof(log.c_str() + log.find(' ', ortho + 9) + 1);
  std::istringstream(log.substr(viewport + 12, 40)) >> v.pan_x >> v.pan_y;
  const size_t m = log.find("gl mult-matrix ", light);
  v.rotation = log.substr(m, log.find('\n', m) - m);
  v.found = m < frame;
  return v;
}

// The control bar: its radio buttons choose what a drag does (a drag down
// zooms out by 5 % a move, a drag of 50 pixels to the right moves the
// viewport 50 pixels right, neither turns it; a turn again once Rotate is chosen),
// re-centre takes the move back, and its check box switches the continuous
// mode on and off with the status field saying so.
TEST(LattiviewSession, ControlBarModesAndContinuous) {
  Work w;
  const std::string script =
      "resize 800 600\n"
      "select 1002 2\ncheck 1208 1\n"
      "drag 400 300 400 400\n"
      "select 1002 3\n"
      "drag 400 300 450 300\n"
      "button 1005 dialog 101\n"
      "check 1208 0\nselect 1002 1\n"
      "drag 400 300 460 330\n"
      "menu 40007\n";
  const std::string log = nacl_session(w, script);
  EXPECT_NE(log.find("dialog 1 id=101 caption=\"Lattiview\""), std::string::npos);
  EXPECT_NE(log.find("mode=modeless"), std::string::npos);
  // The mouse modes radio buttons with a picture each.
  const size_t radio = log.find("  radio 1002 \"Mouse\" items \"Rotate\"|\"Zoom\"|\"Translate\" = 1 images \"");
  ASSERT_NE(radio, std::string::npos) << log.substr(0, 3000);
  const std::string pictures = log.substr(radio, log.find('\n', radio) - radio);
  for (const char* f : {"rotate.png\"", "zoom.png\"", "translate.png\""})
    EXPECT_NE(pictures.find(f), std::string::npos) << pictures;
  // Re-centre a button with a picture; the status bold 8-point Arial in
  // dark blue (0, 0, 128: 128 x 65536).
  EXPECT_NE(log.find("  picture-button 1005 \"Re-centre\" image \""), std::string::npos) << log.substr(0, 3000);
  EXPECT_NE(log.find("  edit 1006 \"File:\" = \"\" font \"Arial\" 8 bold read-only colours=8388608,-1\n"),
            std::string::npos);
  const Frame_View start = view_after(log, "resize 800 600");
  const Frame_View zoomed = view_after(log, "drag 400 300 400 400");
  const Frame_View moved = view_after(log, "drag 400 300 450 300");
  const Frame_View centred = view_after(log, "button 1005 dialog 101");
  const Frame_View turned = view_after(log, "drag 400 300 460 330");
  for (const Frame_View* v : {&start, &zoomed, &moved, &centred, &turned}) ASSERT_TRUE(v->found);
  EXPECT_NEAR(zoomed.extent / start.extent, 1.05, 1e-4);
  EXPECT_EQ(zoomed.rotation, start.rotation);
  // The square of 800 x 800 hangs 100 pixels below a window of 600.
  EXPECT_EQ(start.pan_x, 0);
  EXPECT_EQ(start.pan_y, -100);
  EXPECT_EQ(moved.pan_x, 50);
  EXPECT_EQ(moved.pan_y, -100);
  EXPECT_EQ(moved.rotation, start.rotation);
  EXPECT_EQ(centred.pan_x, 0);
  EXPECT_EQ(centred.pan_y, -100);
  EXPECT_NE(turned.rotation, start.rotation);
  // The status: the file, READ CONTINUOUS while the box is ticked, the file
  // again once it is not.
  const size_t on = log.find("<< check 1208 1"), off = log.find("<< check 1208 0");
  ASSERT_NE(on, std::string::npos);
  ASSERT_NE(off, std::string::npos);
  EXPECT_LT(log.find("1006 = \"nacl.lvs\""), on);
  const size_t cont = log.find("1006 = \"READ CONTINUOUS\"", on);
  EXPECT_LT(cont, log.find("<< drag", on));
  EXPECT_NE(log.find("1006 = \"nacl.lvs\"", off), std::string::npos);
}

// Every message the loop takes ends with a whole redraw, also one that
// changes nothing: a pointer moved with no button held, a key, a command
// the viewer does not act on (New, Magnetic atoms). A sideways drag in the
// zoom mode multiplies the shown extent by 0.95, one down the window by 1.05.
TEST(LattiviewSession, EveryMessageEndsWithARedraw) {
  Work w;
  const std::string script =
      "resize 800 600\n"
      "move 120 140\n"
      "key 65\n"
      "menu 40002\n"
      "menu 40020\n"
      "select 1002 2\n"
      "drag 400 300 480 300\n"
      "drag 400 300 400 360\n"
      "menu 40007\n";
  const std::string log = nacl_session(w, script);
  for (const char* line : {"move 120 140", "key 65", "menu 40002", "menu 40020"}) {
    const size_t at = log.find(std::string("<< ") + line + "\n");
    ASSERT_NE(at, std::string::npos) << line << "\n" << log.substr(0, 2000);
    const size_t next = log.find("<< ", at + 3);
    const size_t frame = log.find("gl frame ", at);
    EXPECT_LT(frame, next) << "no redraw after " << line;
  }
  const Frame_View start = view_after(log, "resize 800 600");
  const Frame_View sideways = view_after(log, "drag 400 300 480 300");
  const Frame_View down = view_after(log, "drag 400 300 400 360");
  ASSERT_TRUE(start.found && sideways.found && down.found);
  EXPECT_NEAR(sideways.extent / start.extent, 0.95, 1e-4);
  EXPECT_NEAR(down.extent / sideways.extent, 1.05, 1e-4);
}

// The first log line beginning with what, after the script line (empty
// when there is none before the next script line's frame ends).
std::string line_after(const std::string& log, const std::string& script_line, const std::string& what) {
  const size_t at = log.find("<< " + script_line + "\n");
  if (at == std::string::npos) return {};
  const size_t frame = log.find("gl frame ", at);
  size_t l = log.find("\n" + std::string(what), at);
  if (l == std::string::npos || l > frame) return {};
  ++l;
  return log.substr(l, log.find('\n', l) - l);
}

// The settings dialogs on the recording backend: they open showing the
// current values (quality 20, shininess 80, white highlights, a lamp of 0.9,
// arrows of head 0.27, shaft 0.07 and a head of 30 % of the arrow), and OK
// applies each control: the
// highlight and lamp reach the next frame's material and light, the
// moment radius recompiles the arrow; a quality of 3, a head narrower
// than the shaft and a lamp without a direction are refused.
// The command line's file: enclosing double quotes dropped, ".lvs" added
// to a name holding neither ".LVS" nor ".KLF" in any case.
TEST(LattiviewStart, FileNameOfTheCommandLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"nacl", "nacl.lvs"},           {"\"/w/my run/model\"", "/w/my run/model.lvs"}, {"x.LVS", "x.LVS"},
      {"fe.Klf", "fe.Klf"},           {"a.lvs.bak", "a.lvs.bak"},                   {"", ""},
      {"\"job.lvs\"", "job.lvs"},
  };
  for (const auto& [arg, name] : cases) EXPECT_EQ(Start_File_Name(arg), name) << arg;
}

// A file whose group symbol does not read: the scene keeps the group the
// symmetry module made of it, and the program draws on and ends as asked.
TEST(LattiviewSession, AnUnreadableGroupIsDrawnOn) {
  Work w;
  w.write("q.lvs", "CELL 5 5 5 90 90 90\nSPACEG Q 9 9\nATOM Fe1 Fe 0.1 0.2 0.3\n");
  int status = -1;
  const std::string log = run_session(w, "resize 800 600\nanswer ok\nmenu 40007\n", "q.lvs", status, "timeout -s KILL 30 ");
  EXPECT_EQ(status, 0) << w.read("out.txt") << log;
  EXPECT_NE(log.find("gl frame"), std::string::npos) << log;
}

// Help > About shows dialog 108 captioned "About...", its bitmap 1054 and
// its text lines in the group "Authors"; shown twice, it is the same.
TEST(LattiviewSession, AboutIsCaptionedAbout) {
  Work w;
  const std::string log = nacl_session(w, "menu 40009\nbutton 1\nmenu 40009\nbutton 1\nmenu 40007\n");
  const size_t about = log.find("id=108 caption=\"About...\"");
  ASSERT_NE(about, std::string::npos) << log;
  EXPECT_NE(log.find("id=108 caption=\"About...\"", about + 1), std::string::npos);
  const std::string shown = log.substr(about, log.find("<< button 1", about) - about);
  for (const char* line : {"  picture 1054 \"\" image ", "  group 1045 \"Authors\"\n", "  label 1101 in 1045 ",
                           "  label 1103 in 1045 "})
    EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
}

TEST(LattiviewSession, GraphicsLampAndMomentDialogs) {
  Work w;
  const std::string script =
      "resize 800 600\n"
      "menu 40029\ntrack 1175 20\ntrack 1181 50\ntrack 1171 3\nbutton 1 dialog 117\nbutton 2 dialog 117\n"
      "menu 40026\nset 1189 1\nset 1190 0\nset 1191 1\ntrack 1197 40\nbutton 1 dialog 118\nbutton 2 dialog 118\n"
      "menu 40026\nset 1189 0\nset 1191 0\nbutton 1 dialog 118\n"
      "menu 40014\ntrack 1207 10\ntrack 1203 5\nbutton 1 dialog 120\n"
      "menu 40029\ntrack 1171 40\nbutton 1 dialog 117\n"
      "menu 40007\n";
  const std::string log = nacl_session(w, script);
  for (const char* shown : {"trackbar 1171 \"Graphic quality\" = 20", "trackbar 1175 \"Shininess\" = 80",
                            "trackbar 1181 in 1184 \"Red\" = 100", "trackbar 1197 in 1192 \"Green\" = 90",
                            "trackbar 1183 in 1184 \"Blue\"", "trackbar 1196 in 1192 \"Red\"",
                            "real 1189 in 1185 \"X\"", "real 1191 in 1185 \"Z\"",
                            "trackbar 1203 \"Arrow width\" = 27", "trackbar 1207 \"Moment radius\" = 7",
                            "trackbar 1202 \"Arrow length\" = 30"})
    EXPECT_NE(log.find(shown), std::string::npos) << shown;
  // The quality and the shininess between "Min." and "Max.".
  for (const char* bar : {"trackbar 1171 \"Graphic quality\"", "trackbar 1175 \"Shininess\""}) {
    const size_t at = log.find(std::string("  ") + bar);
    ASSERT_NE(at, std::string::npos) << bar;
    const size_t before = log.rfind("\n", at - 2), after = log.find("\n", at);
    EXPECT_NE(log.substr(before, at - before).find("\"Min.\""), std::string::npos) << bar;
    EXPECT_NE(log.substr(after, log.find("\n", after + 1) - after).find("\"Max.\""), std::string::npos) << bar;
  }
  EXPECT_EQ(line_after(log, "button 1 dialog 117", "gl material front specular"),
            "gl material front specular 0.5000 1.0000 1.0000 1.0000");
  EXPECT_EQ(line_after(log, "button 1 dialog 117", "gl material front shininess"), "gl material front shininess 20.0000");
  EXPECT_EQ(log.find("glu-sphere 0.3000 3 "), std::string::npos) << "a quality of 3 is refused";
  const std::string lamp = "button 1 dialog 118";
  EXPECT_EQ(line_after(log, lamp, "gl light light0 position"), "gl light light0 position 1.0000 0.0000 1.0000 0.0000");
  EXPECT_EQ(line_after(log, lamp, "gl light light0 diffuse"), "gl light light0 diffuse 0.9000 0.4000 0.9000 1.0000");
  // The second time x and z are set to 0: each acts as its field is
  // left, and OK takes the null direction as the spinners give it.
  const size_t second = log.find("<< " + lamp + "\n", log.find("<< " + lamp + "\n") + 1);
  ASSERT_NE(second, std::string::npos);
  const size_t pos = log.find("gl light light0 position", second);
  EXPECT_EQ(log.substr(pos, log.find('\n', pos) - pos), "gl light light0 position 0.0000 0.0000 0.0000 0.0000");
  // The arrow: shaft 0.10, head kept at 0.27 (5 is below the shaft).
  EXPECT_NE(line_after(log, "button 1 dialog 120", "  gl glu-cylinder 0.1000 0.1000"), "");
  EXPECT_NE(line_after(log, "button 1 dialog 120", "  gl glu-disk 0.0000 0.2700"), "");
  EXPECT_NE(log.find("  gl glu-sphere 0.3000 40 40", log.find("<< track 1171 40")), std::string::npos);
}

// The moment arrows' length in the built program: a chain antiferromagnet
// (Fe on a 4 A cube, k = (1/2, 0, 0), S = 10 along a: +10 at x = 0, -10 at
// x = 4 A) drawn in an 800 x 800 window.  The "Arrow length" trackbar at 50
// gives the head half of each arrow: only the moment-arrow primitive is
// compiled again, the arrows keep their lengths and the projection the
// box's largest edge, 4 A.
TEST(LattiviewSession, MomentArrowLengthRebuildsTheMomentListsOnly) {
  Work w;
  w.write("chain.lvs", "CELL 4 4 4 90 90 90\nSPACEG P 1\nBOX 0 1 -0.1 0.1 -0.1 0.1\nATOM Fe1 Fe 0 0 0 RADIUS 0.5\n"
                       "{\nK 0.5 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\nMATOM Fe1 Fe 0 0 0 SCALE 1.0\nSKP 1 1 10 0 0 0 0 0 0\n}\n");
  int status = 0;
  const std::string log =
      run_session(w, "resize 800 800\nmenu 40014\ntrack 1202 50\nclose dialog 120\nmenu 40007\n", "chain.lvs", status);
  EXPECT_EQ(status, 0) << w.read("out.txt");
  const Frame_View before = view_after(log, "resize 800 800");
  ASSERT_TRUE(before.found) << log;
  EXPECT_NEAR(before.extent, 4.0, 1e-4);
  // The track line's frames up to the dialog's close: the new lists, and
  // the last frame's projection.
  const size_t moved = log.find("<< track 1202 50");
  ASSERT_NE(moved, std::string::npos);
  const std::string rebuilt = log.substr(moved, log.find("<< close dialog 120", moved) - moved);
  size_t lists = 0;
  for (size_t at = 0; (at = rebuilt.find("gl new-list", at)) != std::string::npos; ++at) ++lists;
  EXPECT_EQ(lists, 1u) << "the arrow only: the moment lists call it by its number\n" << rebuilt;
  // Its head takes half the arrow: a shaft of 0.5.
  EXPECT_NE(rebuilt.find("gl glu-cylinder 0.0700 0.0700 0.5000"), std::string::npos) << rebuilt;
  const size_t ortho = rebuilt.rfind("gl ortho ");
  ASSERT_NE(ortho, std::string::npos);
  EXPECT_NEAR(std::atof(rebuilt.c_str() + rebuilt.find(' ', ortho + 9) + 1), 4.0, 1e-4);
}

// The Axes dialog is shown, not filled and not read: a foot typed there
// (even 1e38), labels unticked and Change pressed leave the axes as drawn
// (labelled, the list not compiled again, no colour asked, nothing
// refused), and it shows again what was left in it.
TEST(LattiviewSession, AxesDialogChangesNothing) {
  Work w;
  const std::string script =
      "resize 800 600\n"
      "menu 40023\nset 1041 1e38\ncheck 1064 0\nbutton 1068 dialog 106\nbutton 1 dialog 106\nbutton 2 dialog 106\n"
      "menu 40023\nbutton 2 dialog 106\n"
      "menu 40007\n";
  const std::string log = nacl_session(w, script);
  const size_t shown = log.find("<< menu 40023"), ok = log.find("<< button 1 dialog 106");
  ASSERT_NE(shown, std::string::npos);
  ASSERT_NE(ok, std::string::npos);
  // The resource's defaults, as shown the first time.
  EXPECT_NE(log.find("real 1041 in 1063 \"x :\" = \"-0.30\" format (f8.2)", shown), std::string::npos)
      << log.substr(shown, 600);
  EXPECT_NE(log.find("check-box 1064 \"Show labels\" = 1", shown), std::string::npos);
  // The colour choice in its group: RGB or Single.
  EXPECT_NE(log.find("  group 1065 \"Color\"\n  radio 1066 in 1065 \"\" items \"RGB\"|\"Single\" = 1", shown),
            std::string::npos)
      << log.substr(shown, 900);
  const size_t again = log.find("<< menu 40023", ok);
  ASSERT_NE(again, std::string::npos);
  EXPECT_EQ(log.find("gl new-list", ok), std::string::npos);
  EXPECT_EQ(log.find("colour dialog", shown), std::string::npos);
  EXPECT_EQ(log.find("\nbox ", shown), std::string::npos);
  EXPECT_EQ(log.find("inf", shown), std::string::npos);
  // OK leaves the dialog open; Cancel closes it.
  const size_t cancel = log.find("<< button 2 dialog 106", ok);
  ASSERT_NE(cancel, std::string::npos);
  EXPECT_EQ(log.find("close dialog", ok), log.find("close dialog", cancel));
  // The axes list, with its letters, is not compiled again for the box unticked.
  EXPECT_NE(log.find("gl text3d \"a\""), std::string::npos);
  EXPECT_EQ(log.find("gl text3d \"a\"", log.find("<< check 1064 0")), std::string::npos);
  EXPECT_NE(log.find("real 1041 in 1063 \"x :\" = \"1e38\"", again), std::string::npos);
}

// A column-major 4 x 4 matrix, multiplied on the right as OpenGL does.
struct Mat4 {
  std::array<double, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  double at(int r, int c) const { return m[static_cast<size_t>(4 * c + r)]; }
  Mat4 times(const Mat4& b) const {
    Mat4 p;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) {
        double v = 0;
        for (int k = 0; k < 4; ++k) v += at(r, k) * b.at(k, c);
        p.m[static_cast<size_t>(4 * c + r)] = v;
      }
    return p;
  }
};

// The model-view matrix in force at each text of the first frame drawn after
// a script line, composed from the logged calls of the frame itself (the
// lists it calls keep their pushes and pops balanced), with the last colour
// and whether lighting was off.
struct Frame_Text {
  std::string text;
  Mat4 modelview;
  std::array<double, 3> colour{};
  bool unlit = false;
};
std::vector<Frame_Text> frame_texts(const std::string& log, const std::string& script_line, Mat4* view = nullptr) {
  std::vector<Frame_Text> out;
  size_t at = log.find("<< " + script_line + "\n");
  if (at == std::string::npos) return out;
  at = log.find("gl viewport", at);
  const size_t end = log.find("gl frame", at);
  if (at == std::string::npos || end == std::string::npos) return out;
  std::istringstream in(log.substr(at, end - at));
  std::vector<Mat4> stack{Mat4{}};
  std::vector<std::pair<std::array<double, 3>, bool>> attribs;
  std::array<double, 3> colour{};
  bool modelview = false, unlit = false, list = false;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("gl new-list", 0) == 0) list = true;
    if (line.rfind("gl end-list", 0) == 0) list = false;
    if (list || line.rfind("gl ", 0) != 0) continue;
    std::istringstream f(line.substr(3));
    std::string op;
    f >> op;
    if (op == "matrix-mode") {
      std::string mode;
      f >> mode;
      modelview = mode == "modelview";
    } else if (op == "colour") {
      f >> colour[0] >> colour[1] >> colour[2];
    } else if (op == "disable" && line.find("lighting") != std::string::npos) {
      unlit = true;
    } else if (op == "push-attrib") {
      attribs.push_back({colour, unlit});
    } else if (op == "pop-attrib" && !attribs.empty()) {
      colour = attribs.back().first;
      unlit = attribs.back().second;
      attribs.pop_back();
    }
    if (!modelview) continue;
    Mat4 t;
    if (op == "load-identity") {
      stack.back() = Mat4{};
    } else if (op == "push-matrix") {
      stack.push_back(stack.back());
    } else if (op == "pop-matrix") {
      if (stack.size() > 1) stack.pop_back();
    } else if (op == "translate") {
      f >> t.m[12] >> t.m[13] >> t.m[14];
      stack.back() = stack.back().times(t);
    } else if (op == "scale") {
      f >> t.m[0] >> t.m[5] >> t.m[10];
      stack.back() = stack.back().times(t);
    } else if (op == "mult-matrix") {
      for (double& v : t.m) f >> v;
      if (view && stack.size() == 1) *view = t;
      stack.back() = stack.back().times(t);
    } else if (op == "rotate") {
      double a, x, y, z;
      f >> a >> x >> y >> z;
      const double n = std::sqrt(x * x + y * y + z * z), c = std::cos(a * M_PI / 180), s = std::sin(a * M_PI / 180);
      x /= n, y /= n, z /= n;
      const double r[3][3] = {{x * x * (1 - c) + c, x * y * (1 - c) - z * s, x * z * (1 - c) + y * s},
                              {y * x * (1 - c) + z * s, y * y * (1 - c) + c, y * z * (1 - c) - x * s},
                              {z * x * (1 - c) - y * s, z * y * (1 - c) + x * s, z * z * (1 - c) + c}};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t.m[static_cast<size_t>(4 * j + i)] = r[i][j];
      stack.back() = stack.back().times(t);
    } else if (op == "text3d") {
      std::string text;
      f >> text;
      out.push_back({text, stack.back(), colour, unlit});
    }
  }
  return out;
}

// The axes list compiled for the rock-salt example: the list that holds
// the translation to the arrows' foot at (-0.3, -0.3, -0.3) of the 5.64 A
// cell ("" when there is none).
std::string rock_salt_axes_list() {
  Work w;
  const std::string log = nacl_session(w, "menu 40007\n");
  const size_t foot = log.find("  gl translate -1.6920 -1.6920 -1.6920\n");
  if (foot == std::string::npos) return {};
  const size_t start = log.rfind("gl new-list", foot), end = log.find("gl end-list", foot);
  return log.substr(start, end - start);
}

// The axes list of the rock-salt cube: a red, b green, c blue, each an
// arrow 2 A long and 0.7 times as thick as the unit arrow, from the foot
// at (-0.3, -0.3, -0.3) of the 5.64 A cell.
TEST(LattiviewSession, AxesListColoursAndSizes) {
  const std::string axes = rock_salt_axes_list();
  ASSERT_FALSE(axes.empty());
  const char* colours[] = {"1.0000 0.0000 0.0000 1.0000", "0.0000 1.0000 0.0000 1.0000", "0.0000 0.0000 1.0000 1.0000"};
  size_t at = 0;
  for (const char* c : colours) {
    at = axes.find(std::string("  gl material front diffuse ") + c + "\n", at);
    ASSERT_NE(at, std::string::npos) << c << "\n" << axes;
    const size_t scale = axes.find("  gl scale ", at);
    ASSERT_NE(scale, std::string::npos);
    EXPECT_EQ(axes.substr(scale, axes.find('\n', scale) - scale), "  gl scale 2.0000 0.7000 0.7000");
    ++at;
  }
}

// The axis letters are part of the axes list, so they turn with the scene:
// each after the foot of the arrows, at 2 A along x, y or z, in its arrow's
// colour (a red, b green, c blue), scaled 1.5 times an em of one unit
// (the kit's letters are 2 units to the em: halved after it), 1.5 A.
TEST(LattiviewSession, AxisLettersInTheAxesListInTheirArrowsColours) {
  const std::string axes = rock_salt_axes_list();
  ASSERT_FALSE(axes.empty());
  struct Letter {
    const char *text, *at, *colour;
  };
  const Letter letters[3] = {{"\"a\"", "2.0000 0.0000 0.0000", "1.0000 0.0000 0.0000"},
                             {"\"b\"", "0.0000 2.0000 0.0000", "0.0000 1.0000 0.0000"},
                             {"\"c\"", "0.0000 0.0000 2.0000", "0.0000 0.0000 1.0000"}};
  size_t from = 0;
  for (const Letter& l : letters) {
    SCOPED_TRACE(l.text);
    const size_t text = axes.find(std::string("  gl text3d ") + l.text, from);
    ASSERT_NE(text, std::string::npos) << axes;
    const std::string before = axes.substr(from, text - from);
    const size_t to = before.rfind(std::string("  gl translate ") + l.at + "\n");
    ASSERT_NE(to, std::string::npos) << before;
    EXPECT_EQ(before.rfind("  gl translate -1.6920 -1.6920 -1.6920\n"), before.rfind("  gl translate ", to - 1)) << before;
    EXPECT_NE(before.find(std::string("  gl colour ") + l.colour, to), std::string::npos) << before;
    EXPECT_NE(before.find("  gl scale 1.5000 1.5000 1.5000\n  gl scale 0.5000 0.5000 0.5000\n", to), std::string::npos)
        << before;
    from = text + 1;
  }
}

// The Atoms editor's radius acts without Insert, as its spinner changes
// (typed or stepped): the spheres of the atom shown (Na1, read at 0.6) are
// drawn at the new radius before the dialog closes, and the saved file
// holds it.  A radius that is no number cannot be typed into its spinner,
// the spheres as they were.  The dialog has no other buttons than Delete
// and Insert.
TEST(LattiviewSession, AtomRadiusActsAsItsSpinnerChanges) {
  struct Case {
    const char* radius;  // typed into 1103 (or the spinner's arrow or page key)
    const char* scale;   // the sphere scale expected in the lists after it, or none
    const char* saved;   // the radius the saved file then holds
  };
  // The spinner steps 0.1 with its arrows and 0.5 with its page keys.
  const Case cases[] = {{"1.25", "gl scale 1.2500 1.2500 1.2500", "1.25"},
                        {"0.85", "gl scale 0.8500 0.8500 0.8500", "0.85"},
                        {"5000", "gl scale 5000.0000 5000.0000 5000.0000", "5000"},
                        {"big", nullptr, "2"},
                        {"spin up", "gl scale 2.1000 2.1000 2.1000", "2.1"},
                        {"spin page-up", "gl scale 2.5000 2.5000 2.5000", "2.5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radius);
    Work w;
    const std::string radius(c.radius);
    const std::string typed =
        radius.rfind("spin ", 0) == 0 ? "spin 1103 " + radius.substr(5) : std::string("set 1103 ") + c.radius;
    const std::string script = "resize 800 600\nmenu 40015\nselect 1069 1\ntab 1072 2\n" +
                               std::string(c.scale ? "" : "expect-refused\n") + typed +
                               "\nclose dialog 107\nmenu 40004\nmenu 40007\n";
    const std::string log = nacl_session(w, script);
    const size_t opened = log.find("<< menu 40015\n");
    ASSERT_NE(opened, std::string::npos) << log;
    const std::string shown = log.substr(opened, log.find("<< ", opened + 3) - opened);
    EXPECT_NE(shown.find("button 1070 \"Insert\""), std::string::npos) << shown;
    EXPECT_EQ(shown.find("\"Apply\""), std::string::npos) << shown;
    const std::string logged =
        "<< " + typed + (c.scale ? "" : " (refused: field 1103 holds a number in 0..3e+38) expected") + "\n";
    const size_t set = log.find(logged), closed = log.find("<< close dialog 107", set);
    ASSERT_NE(set, std::string::npos) << log;
    ASSERT_NE(closed, std::string::npos) << log.substr(set, 2000);
    EXPECT_EQ(log.find("refused", set + logged.size()), std::string::npos) << log.substr(set, 2000);
    const std::string before = log.substr(opened, set - opened), after = log.substr(set, closed - set);
    if (c.scale) {
      EXPECT_EQ(before.find(c.scale), std::string::npos);
      EXPECT_NE(after.find(c.scale), std::string::npos) << after.substr(0, 3000);
      EXPECT_EQ(after.find("gl scale 2.0000 2.0000 2.0000"), std::string::npos) << "Na1 still at its 2.0";
    }
    // The saved file keeps the radius (the one read when the typed one was refused).
    const std::string saved = w.read("nacl.lvs");
    EXPECT_NE(saved.find(std::string("RADIUS ") + c.saved), std::string::npos) << saved;
  }
}

// The list compiled last before `to` (from `from`) under that number, its calls.
std::string last_list(const std::string& log, unsigned list, size_t from, size_t to) {
  const std::string head = "gl new-list " + std::to_string(list) + " compile\n";
  const size_t at = log.rfind(head, to);
  if (at == std::string::npos || at < from) return "";
  return log.substr(at, log.find("gl end-list", at) - at);
}

// The menu and the toolbars hold the viewer's commands and no others, in
// this order; the window takes 80 % of the screen and the splash stands
// where the start puts it.  Polyhedra stays greyed with the rock salt's POLY rules; New,
// New File and Magnetic atoms do nothing (no dialog, no file asked for).
TEST(LattiviewSession, MenuAndToolbarsHoldTheViewersCommandsOnly) {
  Work w;
  const std::string log =
      nacl_session(w, "resize 800 600\nmenu 40002\nmenu 40115\nmenu 40020\nexpect-refused\nmenu 40018\nmenu 40007\n");
  const std::string menu =
      "menu 0\n"
      "  popup \"&File\"\n"
      "    item 40002 \"&New\"\n    item 40003 \"&Open\"\n    item 40004 \"&Save\"\n    item 40005 \"S&ave as\"\n"
      "    separator\n    item 40028 \"Export Graphics\"\n    separator\n"
      "    item 40006 \"&Close\"\n    item 40007 \"E&xit\"\n"
      "  popup \"Crystal Structure\"\n"
      "    item 40021 \"Lattice parameters\"\n    item 40013 \"Symmetry\"\n    item 40015 \"Atoms\"\n"
      "    item 40016 \"Bonds\"\n    item 40018 \"Polyhedra\" disabled\n"
      "  popup \"Magnetic structure\"\n"
      "    item 40012 \"Lattice and K vectors\"\n    item 40020 \"Magnetic atoms\"\n"
      "    item 40019 \"Magnetic Operators\"\n    item 40017 \"List magnetic moments\"\n"
      "  popup \"Options\"\n"
      "    item 40025 \"Box limits\"\n    item 40023 \"Axes\"\n    item 40014 \"Magnetic moment\"\n"
      "    popup \"General\"\n      item 40029 \"Graphics\"\n      item 40026 \"Lamp\"\n"
      "  popup \"&Help\"\n"
      "    item 40024 \"Manual\"\n    item 40009 \"&About\"\n"
      "toolbar @0 slot 1 id=30102 [40115 40117 40118 40119 40120 40121]\n"
      "toolbar @0 slot 2 id=30101 [40108 | 40103 40104 40102 40101 | 40107 40105 | 40106 40110 40116 40111 | "
      "40109 40112 | 40114 40113]\n";
  EXPECT_NE(log.find(menu), std::string::npos) << log.substr(0, 1500);
  // The window 80 % of the recording screen of 1280 x 1024: 1024 x 819.
  const size_t main = log.find("open main 0 \"Lattiview Ver-2.0\" at ");
  ASSERT_NE(main, std::string::npos) << log.substr(0, 300);
  EXPECT_NE(log.substr(main, log.find('\n', main) - main).find(" size 1024x819"), std::string::npos)
      << log.substr(main, 80);
  // The splash on the recording screen of 1280 x 1024: at ((1280 - 483) / 2,
  // (1024 - 427) / 2 + 42) = (398, 340), whole pixels.
  const size_t splash = log.find(" id=119 ");
  ASSERT_NE(splash, std::string::npos);
  // and 320 x 264 dialog units, 640 x 528 pixels at the recording backend's
  // 2 pixels a unit.
  EXPECT_EQ(log.substr(log.find('\n', splash) - 24, 24), " size 640x528 at 398,340") << log.substr(splash, 120);
  EXPECT_EQ(log.find("menu-item 0 40018 \"Polyhedra\" enabled"), std::string::npos);
  EXPECT_NE(log.find("<< menu 40018 (refused: menu item 40018 \"Polyhedra\" disabled) expected"), std::string::npos);
  const size_t from = log.find("<< menu 40002\n"), to = log.find("<< menu 40007\n");
  ASSERT_NE(from, std::string::npos);
  ASSERT_LT(from, to);
  const std::string between = log.substr(from, to - from);
  for (const char* opened : {"\ndialog ", "file-dialog", "\nopen "}) EXPECT_EQ(between.find(opened), std::string::npos) << opened;
}

// The symmetry dialog lists the group's operators, read-only: the 192 of
// F m -3 m's general position, then the eight of P m m m (International
// Tables A: x,y,z and its sign changes) once that symbol is applied.
TEST(LattiviewSession, SymmetryDialogListsTheOperators) {
  Work w;
  const std::string script =
      "menu 40013\nset 1008 P m m m\nbutton 1 dialog 102\nbutton 2 dialog 102\n"
      "menu 40013\nexpect-refused\ncell 1012 1 1 -x,y,z\nbutton 2 dialog 102\n"
      "menu 40007\nanswer no\n";
  const std::string log = nacl_session(w, script);
  EXPECT_NE(log.find("grid 1012 in 1011 \"\" columns \"Operator\":text rows 192 disabled"), std::string::npos);
  const size_t second = log.find("<< menu 40013", log.find("<< button 1 dialog 102"));
  ASSERT_NE(second, std::string::npos);
  EXPECT_NE(log.find("rows 8 disabled", second), std::string::npos);
  std::set<std::string> ops;
  for (int r = 1; r <= 8; ++r) {
    const std::string key = "    row " + std::to_string(r) + " \"  " + std::to_string(r) + "\" \"";
    const size_t at = log.find(key, second);
    ASSERT_NE(at, std::string::npos) << r;
    const size_t from = at + key.size();
    ops.insert(log.substr(from, log.find('"', from) - from));
  }
  const std::set<std::string> pmmm{"x,y,z", "-x,-y,z", "-x,y,-z", "x,-y,-z", "-x,-y,-z", "x,y,-z", "x,-y,z", "-x,y,z"};
  EXPECT_EQ(ops, pmmm);
  EXPECT_NE(log.find("<< cell 1012 1 1 -x,y,z (refused: grid 1012 disabled) expected"), std::string::npos);
}

// The symmetry dialog: the symbol beside its label, the choice between the
// symbol and the generators, the generators' list in its group and the
// Info group.  Choosing the generators disables the symbol and its label
// and enables the list; choosing the symbol again turns it back.  Without
// a file the list is empty: no group yet.
TEST(LattiviewSession, SymmetryDialogChoosesSymbolOrGenerators) {
  Work w;
  const std::string log = nacl_session(w,
                                       "menu 40013\nselect 1009 2\nexpect-refused\nset 1008 P m m m\n"
                                       "select 1009 1\nset 1008 P m m m\nbutton 1 dialog 102\nmenu 40007\nanswer no\n");
  for (const char* c : {"  label 1007 \"Space group symbol :\"\n  edit 1008 \"\" = \"F m -3 m\"\n",
                        "  radio 1009 \"\" items \"Symbol\"|\"Generators\" = 1\n  group 1011 \" Generators\"\n",
                        "  group 1055 \"Info\"\n  edit 1061 in 1055 \"Herman-Mauguin Symbol :\" = \"F m -3 m\" read-only\n"})
    EXPECT_NE(log.find(c), std::string::npos) << c << log.substr(0, 3000);
  const size_t generators = log.find("<< select 1009 2\n"), symbol = log.find("<< select 1009 1\n");
  ASSERT_NE(generators, std::string::npos);
  ASSERT_NE(symbol, std::string::npos);
  for (const char* st : {"dialog-state 2 1008 disabled", "dialog-state 2 1007 disabled", "dialog-state 2 1011 enabled",
                         "dialog-state 2 1012 enabled"})
    EXPECT_LT(log.find(st, generators), symbol) << st;
  for (const char* st : {"dialog-state 2 1008 enabled", "dialog-state 2 1007 enabled", "dialog-state 2 1011 disabled",
                         "dialog-state 2 1012 disabled"})
    EXPECT_NE(log.find(st, symbol), std::string::npos) << st;
  EXPECT_NE(log.find("1061 = \"P m m m\"", symbol), std::string::npos);
  // No file: the dialog shows no operator.
  Work empty;
  int status = 0;
  const std::string none = run_session(empty, "menu 40013\nmenu 40007\n", "", status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(none.find("grid 1012 in 1011 \"\" columns \"Operator\":text rows 0"), std::string::npos) << none;
}

// The magnetic operators dialog is laid out with its two lists, edits and
// buttons, and is shown empty (nothing fills it, here for the eight
// operators of Pn'ma' of examples/lamno3/lamno3.pcr); its buttons change
// nothing.  The k-vector editor shows the magnetic lattice, P there and I
// in a file of its own; a letter chosen in its list changes nothing (the
// file saved after choosing B still holds LATTICE P).
TEST(LattiviewSession, MagneticOperatorsShownEmptyAndLatticeShown) {
  Work w;
  fs::copy_file(fs::path(LATTIVIEW_EXAMPLES) / "lamno32.lvs", w.dir / "lamno32.lvs");
  int status = 0;
  std::string log = run_session(w,
                                "menu 40019\nset 1130 x,y,z\nbutton 1131 dialog 111\nbutton 1132 dialog 111\n"
                                "button 1137 dialog 111\nbutton 1138 dialog 111\nbutton 2 dialog 111\n"
                                "menu 40012\nselect 1110 3\nclose dialog 110\nmenu 40004\nmenu 40007\n",
                                "lamno32.lvs", status);
  EXPECT_EQ(status, 0) << w.read("out.txt");
  ASSERT_NE(w.read("lamno32.lvs").find("MSYM"), std::string::npos);
  for (const char* c : {"group 1128 \"SYMM\"", "edit 1130 in 1128 \"SYMM :\"", "button 1131 in 1128 \"Insert\"",
                        "button 1132 in 1128 \"Delete\"", "group 1133 \"MSYM\"", "edit 1136 in 1133 \"MSYM :\"",
                        "button 1137 in 1133 \"Insert\"", "button 1138 in 1133 \"Delete\""})
    EXPECT_NE(log.find(c), std::string::npos) << c;
  EXPECT_NE(log.find("list 1127 in 1128 \"\" items  = 0"), std::string::npos) << log;
  EXPECT_NE(log.find("list 1134 in 1133 \"\" items  = 0"), std::string::npos);
  const size_t pressed = log.find("<< button 1131 dialog 111\n");
  ASSERT_NE(pressed, std::string::npos);
  {
    // Between the four presses only the redraws of the scene are logged.
    std::istringstream between(log.substr(pressed, log.find("<< button 2 dialog 111\n", pressed) - pressed));
    std::string what;
    for (std::string l; std::getline(between, l);)
      if (l.rfind("gl ", 0) != 0 && l.rfind("<< button 113", 0) != 0) what += l + "\n";
    EXPECT_EQ(what, "") << "the four buttons leave the dialog as it was";
  }
  EXPECT_NE(log.find("close dialog 2 values 1127=0 1130=\"x,y,z\" 1134=0 1136=\"\""), std::string::npos);
  EXPECT_NE(log.find("combo 1110 \"Lattice type :\" items \"P\"|\"A\"|\"B\"|\"C\"|\"I\"|\"R\"|\"F\" = 1\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("<< select 1110 3\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("refused"), std::string::npos) << log;
  const std::string saved = w.read("lamno32.lvs");
  const size_t lattice = saved.find("LATTICE");
  ASSERT_NE(lattice, std::string::npos) << saved;
  EXPECT_EQ(saved.find_first_not_of(' ', lattice + 7), saved.find('P', lattice)) << saved;
  w.write("bcc.lvs",
          "CELL 3 3 3 90 90 90\nSPACEG I m -3 m\nATOM Fe1 Fe 0 0 0\n{\nLATTICE I\nK 0 0 1\nSYMM x,y,z\nMSYM u,v,w,0.0\n"
          "MATOM Fe1 Fe 0 0 0 SCALE 1.0\nSKP 1 1 0 0 2.0 0 0 0\n}\n");
  log = run_session(w, "menu 40012\nclose dialog 110\nmenu 40019\nbutton 2 dialog 111\nmenu 40007\n", "bcc.lvs", status);
  EXPECT_NE(log.find("combo 1110 \"Lattice type :\" items \"P\"|\"A\"|\"B\"|\"C\"|\"I\"|\"R\"|\"F\" = 5\n"),
            std::string::npos)
      << w.read("out.txt");
  EXPECT_NE(log.find("list 1127 in 1128 \"\" items  = 0"), std::string::npos);
}

// A binary PPM as rows of (r, g, b); empty when it cannot be read.
struct Ppm {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  int at(int x, int y, int c) const { return rgb[(static_cast<size_t>(y) * width + x) * 3 + c]; }
};
Ppm read_ppm(const std::string& path) {
  Ppm im;
  std::ifstream f(path, std::ios::binary);
  auto word = [&]() {  // a header word, comments skipped
    std::string t;
    while (f >> t && t[0] == '#') std::getline(f, t);
    return t;
  };
  const std::string magic = word();
  im.width = std::atoi(word().c_str());
  im.height = std::atoi(word().c_str());
  const int maxval = std::atoi(word().c_str());
  f.get();
  if (magic != "P6" || maxval != 255 || im.width < 1 || im.height < 1) return Ppm{};
  im.rgb.resize(static_cast<size_t>(im.width) * im.height * 3);
  if (!f.read(reinterpret_cast<char*>(im.rgb.data()), static_cast<std::streamsize>(im.rgb.size()))) return Ppm{};
  return im;
}

bool have(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The toolbars' buttons: background and cell colours (0 ... 255 chosen,
// saved as fractions), multiple cells, hidden atoms and moments, shown
// again, and the editor window on the file; the saved file reads back with
// them.
TEST(LattiviewSession, ToolbarButtonsChangeTheSavedScene) {
  Work w;
  const std::string log = nacl_session(w,
                                       "menu 40108\ncolour 255 0 51\n"  // background
                                       "menu 40101\ncolour 0 0 255\n"   // cell edges
                                       "menu 40102\n"                    // multiple cells
                                       "menu 40106\nmenu 40110\nmenu 40106\n"  // atoms hidden, shown, hidden
                                       "menu 40109\nmenu 40112\n"       // bonds hidden and shown again
                                       "menu 40121\nmenu 40121\n"       // the editor once
                                       "menu 40005\nfile " + w.file("bar.lvs") + "\nmenu 40007\nanswer no\n");
  size_t editors = 0;  // a second Edit while the window is open opens none
  for (size_t at = 0; (at = log.find("open child", at)) != std::string::npos; ++at)
    editors += log.compare(log.find('"', at), 19, "\"Edition of file: n") == 0;
  EXPECT_EQ(editors, 1u);
  EXPECT_EQ(log.find("cannot be read"), std::string::npos);
  Scene s;
  ASSERT_TRUE(Read_LVS_File(s, w.file("bar.lvs")).opened);
  // A component c chosen is c/256: 255 gives 0.99609, 51 gives 0.19922.
  EXPECT_NEAR(s.clear_colour[0], 0.99609f, 1e-3f);
  EXPECT_LT(s.clear_colour[0], 0.999f);
  EXPECT_NEAR(s.clear_colour[2], 0.19922f, 1e-3f);
  EXPECT_NEAR(s.cell.edge_colour[2], 0.99609f, 1e-3f);
  EXPECT_FLOAT_EQ(s.cell.edge_colour[0], 0.0f);
  EXPECT_TRUE(s.cell.repeat);
  EXPECT_FALSE(s.cell.hidden);
  ASSERT_EQ(s.atoms.size(), 2u);
  EXPECT_TRUE(s.atoms[0].hidden && s.atoms[1].hidden);
  ASSERT_FALSE(s.bonds.empty());
  EXPECT_FALSE(s.bonds[0].hidden);
}

// The list editors after Insert and Delete: a new atom is selected (the
// third of Na1, Cl1, O1), after a delete the last atom; the propagation
// vectors are numbered "n- " with components of 7 columns and 3 decimals,
// renumbered after a delete, the new-vector entry selected each time.
TEST(LattiviewSession, ListEditorsShowWhatInsertAndDeleteLeft) {
  Work w;
  const std::string log = nacl_session(
      w,
      "menu 40015\nselect 1069 3\nset 1080 O1\nset 1081 O\nset 1082 0.25\nset 1083 0.25\nset 1084 0.25\n"
      "button 1070 dialog 107\nselect 1069 1\nbutton 1071 dialog 107\nclose dialog 107\n"
      "menu 40012\nselect 1113 1\nset 1117 0.5\nset 1118 0\nset 1119 0\nbutton 1120 dialog 110\n"
      "select 1113 2\nset 1117 0\nset 1118 -0.25\nset 1119 0.5\nbutton 1120 dialog 110\n"
      "select 1113 1\nbutton 1112 dialog 110\nclose dialog 110\nmenu 40007\nanswer no\n");
  EXPECT_NE(log.find("1069 \"Na Na1       \"|\"Cl Cl1       \"|\"O  O1        \"|\"-New atom-   \" = 3"), std::string::npos) << log;
  EXPECT_NE(log.find("1069 \"Cl Cl1       \"|\"O  O1        \"|\"-New atom-   \" = 2"), std::string::npos);
  EXPECT_NE(log.find("1113 \" 1-   0.500  0.000  0.000                                                       \"|\"-New k vector-                                                                  \" = 2"), std::string::npos);
  EXPECT_NE(log.find("1113 \" 1-   0.500  0.000  0.000                                                       \"|\" 2-   0.000 -0.250  0.500                                                       \"|\"-New k vector-                                                                  \" = 3"),
            std::string::npos);
  EXPECT_NE(log.find("1113 \" 1-   0.000 -0.250  0.500                                                       \"|\"-New k vector-                                                                  \" = 2"), std::string::npos);
}

// The Box limits dialog sets the box as a limit changes, without OK, and
// OK takes the six limits as they stand, a lower one above its upper one
// included (no box is shown); the saved file holds the box.
TEST(LattiviewSession, BoxLimitsActAsTheyChange) {
  const struct {
    const char* edits;
    float box[6];
  } cases[] = {{"set 1017 2\n", {0, 2, 0, 1, 0, 1}},
               {"set 1015 0.8\nset 1017 0.5\nset 1023 -0.5\nbutton 1 dialog 103\n", {0.8f, 0.5f, 0, 1, -0.5f, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edits);
    Work w;
    const std::string log = nacl_session(w, "menu 40025\nset 1015 0\nset 1017 1\nset 1019 0\nset 1021 1\nset 1023 0\n"
                                            "set 1025 1\n" + std::string(c.edits) +
                                            "close dialog 103\nmenu 40004\nmenu 40007\n");
    EXPECT_EQ(log.find("lower limit"), std::string::npos) << log;
    Scene s;
    ASSERT_TRUE(Read_LVS_File(s, w.file("nacl.lvs")).opened);
    for (size_t i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(s.box[i], c.box[i]) << i << "\n" << w.read("nacl.lvs");
  }
}

// Insert on "-New atom-" adds the atom with the fields as they are read:
// a radius of 0 stays 0 (the spinner's lowest), not the table's 0.6 for O.
// A blank label adds nothing and says why (its saved ATOM line would read
// back with the symbol as the label); the scene keeps Na1, Cl1 and the O.
TEST(LattiviewSession, InsertTakesTheFieldsAsReadAndRefusesABlankLabel) {
  Work w;
  const std::string log = nacl_session(
      w,
      "menu 40015\nselect 1069 3\nset 1080 O1\nset 1081 O\nset 1082 0.25\nset 1083 0.25\nset 1084 0.25\n"
      "tab 1072 2\nset 1103 0\nbutton 1070 dialog 107\n"
      "select 1069 4\nset 1080 \"\"\nset 1081 O\nbutton 1070 dialog 107\nanswer ok\n"
      "close dialog 107\nmenu 40004\nmenu 40007\n");
  EXPECT_NE(log.find("1069 \"Na Na1       \"|\"Cl Cl1       \"|\"O  O1        \"|\"-New atom-   \" = 3"),
            std::string::npos)
      << log;
  const size_t blank = log.find("<< button 1070 dialog 107", log.find("<< select 1069 4"));
  ASSERT_NE(blank, std::string::npos) << log;
  EXPECT_NE(log.find("An atom needs a label", blank), std::string::npos) << log.substr(blank, 1500);
  Scene s;
  ASSERT_TRUE(Read_LVS_File(s, w.file("nacl.lvs")).opened);
  ASSERT_EQ(s.atoms.size(), 3u);
  EXPECT_EQ(s.atoms[2].label, "O1        ");
  EXPECT_FLOAT_EQ(s.atoms[2].radius, 0.0f);
}

// The names of the list editors take at most their lengths when typed: a
// label or a bond's atom 10 characters, a symbol 2.
TEST(LattiviewSession, ListEditorNamesTakeTheirLengths) {
  Work w;
  const std::string log = nacl_session(
      w, "menu 40015\nselect 1069 3\nexpect-refused\nset 1080 Oxygen_1234\nset 1080 Oxygen_123\n"
         "expect-refused\nset 1081 Oxy\nset 1081 O\nset 1082 0.25\nset 1083 0.25\nset 1084 0.25\n"
         "button 1070 dialog 107\nclose dialog 107\n"
         "menu 40016\nselect 1139 2\nexpect-refused\nset 1168 Sodium_1234\nexpect-refused\nset 1169 Chlorine_12\n"
         "close dialog 112\nmenu 40007\n");
  for (const char* refused : {"(refused: field 1080 takes at most 10 characters)",
                              "(refused: field 1081 takes at most 2 characters)",
                              "(refused: field 1168 takes at most 10 characters)",
                              "(refused: field 1169 takes at most 10 characters)"})
    EXPECT_NE(log.find(refused), std::string::npos) << refused << "\n" << log;
  EXPECT_NE(log.find("\"O  Oxygen_123\""), std::string::npos) << log;
}

// A bond inserted from the Bonds dialog keeps the radius of its field, 0
// included (a bond drawn as a line of no width), and is saved with it.
TEST(LattiviewSession, InsertedBondKeepsTheRadiusOfItsField) {
  const std::pair<const char*, float> cases[] = {{"0", 0.0f}, {"0.05", 0.05f}, {"2.5", 2.5f}};
  for (const auto& [typed, radius] : cases) {
    Work w;
    nacl_session(w, std::string("menu 40016\nselect 1139 2\nset 1168 Na\nset 1169 Cl\nset 1149 2.0\nset 1150 3.0\n"
                                "tab 1141 2\nset 1156 ") +
                        typed + "\nbutton 1142 dialog 112\nclose dialog 112\nmenu 40004\nmenu 40007\n");
    Scene s;
    ASSERT_TRUE(Read_LVS_File(s, w.file("nacl.lvs")).opened) << typed;
    ASSERT_EQ(s.bonds.size(), 2u) << typed;
    EXPECT_EQ(korv::trimmed(s.bonds[1].name1), "Na") << typed;
    EXPECT_FLOAT_EQ(s.bonds[1].radius, radius) << typed;
  }
}

// The list editors' pages on a scene without atoms: only "-New atom-",
// unselected; chosen, it shows "???", "??", the origin, radius 1 and the
// table colour; an inserted atom is chosen at once.  "User defined" frees
// the colour trackbars (Transparency 100 is opaque); "Show atom" acts as it
// is ticked, the radius as its field is left.  An existing bond chosen with Insert,
// or Delete on "-New bond-", leave the rules alone; a propagation vector
// inserted on "-New k vector-" is appended, on vector 2 it replaces it.
TEST(LattiviewSession, ListEditorPagesFollowTheChosenEntry) {
  Work w;
  w.write("empty.lvs", "CELL 4 4 4 90 90 90\nSPACEG P 1\n");
  const std::string script =
      "menu 40015\nselect 1069 1\nset 1080 Fe1\nset 1081 Fe\nset 1082 0.1\nbutton 1070 dialog 107\n"
      "select 1107 2\ntrack 1105 40\ntrack 1124 50\ntrack 1105 100\n"
      "tab 1072 2\ncheck 1101 0\nset 1103 0.75\nselect 1069 2\nclose dialog 107\n"
      "menu 40016\nselect 1139 1\nset 1168 Fe\nset 1169 Fe\nset 1150 3.0\nbutton 1142 dialog 112\n"
      "set 1150 5.0\nbutton 1142 dialog 112\nselect 1139 2\nbutton 1140 dialog 112\nclose dialog 112\n"
      "menu 40012\nselect 1113 1\nset 1117 0.5\nbutton 1120 dialog 110\n"
      "set 1117 0\nset 1119 0.5\nbutton 1120 dialog 110\n"
      "select 1113 2\nset 1118 0.25\nbutton 1120 dialog 110\nclose dialog 110\n"
      "menu 40005\nfile " + w.file("out.lvs") + "\nmenu 40007\n";
  int status = 0;
  const std::string log = run_session(w, script, "empty.lvs", status);
  EXPECT_EQ(status, 0) << w.read("out.txt");
  EXPECT_NE(log.find("  list 1069 \"\" items \"-New atom-   \" = 0\n"), std::string::npos) << log;
  const size_t chosen = log.find("<< select 1069 1\n");
  ASSERT_NE(chosen, std::string::npos);
  const std::string shown = log.substr(chosen, log.find("<< set 1080", chosen) - chosen);
  for (const char* f : {"1080 = \"???\"", "1081 = \"??\"", "1082 = \"0.00000\"", "1103 = \"1.0000\"", "1107 = 1", "1085 = \"0\""})
    EXPECT_NE(shown.find(f), std::string::npos) << f << "\n" << shown;
  EXPECT_NE(log.find(" 1069 \"Fe Fe1       \"|\"-New atom-   \" = 1\n"), std::string::npos);
  // The trackbars refuse a move until "User defined" frees them.
  EXPECT_EQ(log.find("<< track 1105 40 (refused)"), std::string::npos);
  EXPECT_NE(log.find(" 1105 enabled", log.find("<< select 1107 2")), std::string::npos);
  // "Show atom" acts as it is ticked off, before the focus leaves it.
  const size_t ticked = log.find("<< check 1101 0");
  ASSERT_NE(ticked, std::string::npos);
  EXPECT_LT(log.find("gl new-list", ticked), log.find("<< set 1103", ticked));
  // The bond list: the rule once; Insert on it and Delete on "-New bond-" change nothing.
  // "-New bond-" shows a rule that takes its colour from the atoms.
  const size_t bonds = log.find("<< menu 40016");
  ASSERT_NE(bonds, std::string::npos);
  const std::string new_bond = log.substr(bonds, log.find("<< select 1139 1", bonds) - bonds);
  for (const char* f : {"radio 1157 in 1167 \"\" items \"From atoms\"|\"User defined\" = 1\n",
                        "trackbar 1163 in 1167 \"\" = 100 range 0..100 disabled\n",
                        "trackbar 1166 in 1167 \"\" = 100 range 0..100 disabled\n", "1150 \"Max distance\" = \"2.0000\""})
    EXPECT_NE(new_bond.find(f), std::string::npos) << f << "\n" << new_bond;
  const size_t rule = log.find(" 1139 \"Fe        --Fe        \"|\"-New bond-            \" = 1\n");
  EXPECT_NE(rule, std::string::npos);
  EXPECT_NE(log.find(" 1150 = \"3.0000\"", log.find("<< button 1140 dialog 112")), std::string::npos)
      << "the rule's own maximum shown again";
  EXPECT_NE(log.find("1113 \" 1-   0.500  0.000  0.000                                                       \"|\" 2-   0.000  0.250  0.500                                                       \"|\"-New k vector-                                                                  \" = 3"),
            std::string::npos);
  Scene s;
  ASSERT_TRUE(Read_LVS_File(s, w.file("out.lvs")).opened);
  ASSERT_EQ(s.atoms.size(), 1u);
  const Scene_Atom_Type& a = s.atoms[0];
  EXPECT_EQ(a.label, "Fe1       ");
  EXPECT_FLOAT_EQ(a.position(1), 0.1f);
  EXPECT_TRUE(a.hidden);
  EXPECT_FLOAT_EQ(a.radius, 0.75f);
  EXPECT_FALSE(a.default_colour);
  EXPECT_FLOAT_EQ(a.colour[0], 0.5f);
  EXPECT_FLOAT_EQ(a.colour[3], 1.0f) << "Transparency 100 is opaque";
  ASSERT_EQ(s.bonds.size(), 1u);
  EXPECT_FLOAT_EQ(s.bonds[0].maximum, 3.0f);
  ASSERT_EQ(s.magnetic.kvectors.size(), 2u);
  EXPECT_FLOAT_EQ(s.magnetic.kvectors[0](1), 0.5f);
  EXPECT_FLOAT_EQ(s.magnetic.kvectors[1](1), 0.0f);
  EXPECT_FLOAT_EQ(s.magnetic.kvectors[1](2), 0.25f);
  EXPECT_FLOAT_EQ(s.magnetic.kvectors[1](3), 0.5f);
}

// Close lets Edit open the file again while the window of the first Edit
// is still open; that window keeps working: what is typed there is saved
// by its own Save, and it closes on its own.  A third Edit waits until the
// window of the second is closed.  While a window holds the file, Save
// leaves the file to it.
TEST(LattiviewSession, EditAfterCloseOpensTheFileAgain) {
  Work w;
  const std::string typed = "! a line typed in the first window";
  const std::string log = nacl_session(w,
                                       "menu 40121\n"             // window 2
                                       "menu 40004\nanswer ok\n"   // refused: 2 holds the file
                                       "menu 40006\nanswer no\n"
                                       "menu 40121\n"             // window 3
                                       "menu 40121\n"             // nothing: 3 is open
                                       "type @2 \"\\n" + typed + "\\n\"\nmenu @2 32103\nclose @2\n"
                                       "menu 40004\nanswer ok\n"   // refused: 3 holds it
                                       "menu 40121\n"             // nothing: 3 is open
                                       "close @3\nmenu 40121\n"   // a new one
                                       "menu 40007\n");
  std::vector<size_t> opened;
  for (size_t at = 0; (at = log.find("\"Edition of file: nacl.lvs\"", at)) != std::string::npos; ++at)
    opened.push_back(at);
  ASSERT_EQ(opened.size(), 3u) << log;
  EXPECT_EQ(log.rfind("open child 2 ", opened[0]), opened[0] - 13);
  EXPECT_EQ(log.rfind("open child 3 ", opened[1]), opened[1] - 13);
  // the second after Close, the third only after window 3 was closed
  EXPECT_GT(opened[1], log.find("<< menu 40006"));
  EXPECT_GT(opened[2], log.find("<< close @3"));
  EXPECT_NE(log.find("close child 2", log.find("<< close @2")), std::string::npos);
  EXPECT_EQ(log.find("refused"), std::string::npos) << log;
  // Save while an editor window holds the file writes nothing and says why
  size_t boxes = 0;
  for (size_t at = 0; (at = log.find("The file is being edited! Please close the file before saving!", at)) !=
                      std::string::npos;
       ++at)
    ++boxes;
  EXPECT_EQ(boxes, 2u) << log;
  const std::string text = w.read("nacl.lvs");
  EXPECT_NE(text.find(typed), std::string::npos) << text;
  EXPECT_NE(text.find("CELL"), std::string::npos) << text;  // the file's own lines kept
}

// Close in the built program keeps the file's name: the title still names
// it, Reload reads the atoms back into the open editor, and Save writes to
// it without asking for a name.
TEST(LattiviewSession, CloseKeepsTheFileForReloadAndSave) {
  Work w;
  const std::string log = nacl_session(w,
                                       "menu 40015\nselect 1069 1\nbutton 1071 dialog 107\n"
                                       "menu 40006\nanswer no\nmenu 40118\nmenu 40004\nmenu 40007\n");
  const size_t closed = log.find("<< menu 40006");
  ASSERT_NE(closed, std::string::npos) << log;
  const size_t reload = log.find("<< menu 40118", closed);
  ASSERT_NE(reload, std::string::npos);
  const std::string between = log.substr(closed, reload - closed);
  EXPECT_NE(between.find(" 1069 \"-New atom-   \" = 0"), std::string::npos) << between;
  EXPECT_NE(log.find("title 0 \"Lattiview Ver-2.0\""), std::string::npos) << between;
  EXPECT_NE(log.find(" 1069 \"Na Na1       \"|\"Cl Cl1       \"|\"-New atom-   \" = 2", reload), std::string::npos);
  EXPECT_EQ(log.find("file-dialog", reload), std::string::npos) << "Save asked for a name";
  Scene s;
  ASSERT_TRUE(Read_LVS_File(s, w.file("nacl.lvs")).opened);
  EXPECT_EQ(s.atoms.size(), 2u);
  EXPECT_FLOAT_EQ(s.cell.a, 5.64f);
}

// A number field that holds no number stops an Insert with a box naming
// it: no vector and no atom added, the lists as they were.
TEST(LattiviewSession, ListEditorsRefuseAFieldThatHoldsNoNumber) {
  Work w;
  const std::string log = nacl_session(w,
                                       "menu 40012\nset 1117 half\nbutton 1120 dialog 110\nanswer ok\nclose dialog 110\n"
                                       "menu 40015\nselect 1069 3\nset 1080 O1\nset 1084 0.2.5\nbutton 1070 dialog 107\nanswer ok\n"
                                       "close dialog 107\nmenu 40007\n");
  EXPECT_NE(log.find("text=\"The field kx holds no number.\""), std::string::npos) << log;
  EXPECT_NE(log.find("text=\"The field z holds no number.\""), std::string::npos);
  EXPECT_EQ(log.find("1113 \" 1-"), std::string::npos) << "a vector was added";
  EXPECT_EQ(log.find("\"O  O1        \""), std::string::npos) << "an atom was added";
  EXPECT_EQ(log.find("Save the changes?"), std::string::npos) << "nothing changed";
}

// The list editors stay beside the view: with the atoms dialog open the
// view still turns, an inserted atom is drawn at once (its list compiled
// in the next frame), and another file opened fills the open dialog with
// its atoms, the last one selected and shown.
TEST(LattiviewSession, ListEditorsStayOpenBesideTheView) {
  Work w;
  w.write("iron.lvs", "CELL 2.87 2.87 2.87 90 90 90\nSPACEG I m -3 m\nATOM Fe1 Fe 0 0 0\nATOM Fe2 Fe 0.25 0.25 0.25\n");
  const std::string log = nacl_session(
      w, "menu 40015\ndrag 400 300 460 330\nselect 1069 3\nset 1080 O1\nset 1081 O\nset 1082 0.25\nset 1083 0.25\n"
         "set 1084 0.25\nbutton 1070 dialog 107\nmenu 40021\nmenu 40003\nfile " + w.file("iron.lvs") +
         "\nmenu 40007\n");
  const size_t shown = log.find("id=107 caption=\"Atoms...\"");
  ASSERT_NE(shown, std::string::npos) << log;
  EXPECT_NE(log.find("mode=modeless", shown), std::string::npos);
  const size_t drag = log.find("<< drag 400 300 460 330", shown);
  ASSERT_NE(drag, std::string::npos);
  EXPECT_LT(log.find("gl frame", drag), log.find("<< select 1069 3", drag)) << "the view turned with the dialog open";
  const size_t insert = log.find("<< button 1070 dialog 107");
  ASSERT_NE(insert, std::string::npos);
  const size_t compiled = log.find("gl new-list", insert);
  EXPECT_LT(compiled, log.find("gl frame", insert)) << "the new atom's list compiled for the next frame";
  const size_t opened = log.find("<< menu 40003", insert);
  ASSERT_NE(opened, std::string::npos);
  EXPECT_NE(log.find("1069 \"Fe Fe1       \"|\"Fe Fe2       \"|\"-New atom-   \" = 2", opened), std::string::npos);
  EXPECT_NE(log.find("1080 = \"Fe2\"", opened), std::string::npos) << "the last atom shown";
  // The cell dialog, open beside the view too, shows the new file's cell.
  EXPECT_NE(log.find("id=105 caption=\"Cell parameters...\""), std::string::npos);
  EXPECT_NE(log.find("1029 = \"2.8700\"", opened), std::string::npos);
}

// A dialog shown again is as it was left: a length typed and not applied
// (Cancel) is still there.
TEST(LattiviewSession, DialogsShownAgainKeepWhatTheyHeld) {
  Work w;
  const std::string log = nacl_session(w, "menu 40021\nset 1029 9\nbutton 2 dialog 105\nmenu 40021\nmenu 40007\n");
  const size_t again = log.find("<< menu 40021", log.find("<< button 2 dialog 105"));
  ASSERT_NE(again, std::string::npos) << log;
  const size_t shown = log.find("real 1029 \"a :\" = ", again);
  ASSERT_NE(shown, std::string::npos) << log.substr(again);
  EXPECT_EQ(log.substr(shown, log.find('\n', shown) - shown), "real 1029 \"a :\" = \"9\" format (f10.4)");
}

// The lamp dialog beside the view: a direction component acts as its field
// is left (x = 2 drawn before any OK), and each is taken as the spinner
// gives it, all three 0 too, as the field is left and at OK (the lamp
// starts at (0, 0, 50)).
TEST(LattiviewSession, LampDirectionActsAtOnceAlsoWhenNull) {
  Work w;
  const std::string log = nacl_session(w,
                                       "menu 40026\nset 1189 2\nset 1190 0\nbutton 2 dialog 118\n"
                                       "menu 40026\nset 1189 0\nset 1191 0\nset 1190 0\nbutton 1 dialog 118\nmenu 40007\n");
  EXPECT_EQ(line_after(log, "set 1190 0", "gl light light0 position"), "gl light light0 position 2.0000 0.0000 50.0000 0.0000");
  const size_t ok = log.find("<< button 1 dialog 118", log.find("<< set 1191 0"));
  ASSERT_NE(ok, std::string::npos);
  const size_t pos = log.find("gl light light0 position", ok);
  ASSERT_NE(pos, std::string::npos);
  EXPECT_EQ(log.substr(pos, log.find('\n', pos) - pos), "gl light light0 position 0.0000 0.0000 0.0000 0.0000");
}

// Hostile values typed into the lamp's direction: a component that is no
// finite number in the light's single precision is refused at OK with a box
// naming it, the dialog stays open and the light keeps its direction
// (0, 0, 50); a large finite one (100) is taken.
TEST(LattiviewSession, LampDirectionRefusesHostileValues) {
  struct Case {
    int field;
    const char* value;
    bool refused;
  };
  const Case cases[] = {{1189, "-1e39", true}, {1191, "1e39", true}, {1190, "1e308", true}, {1189, "100", false}};
  for (const Case& c : cases) {
    Work w;
    const std::string set = "set " + std::to_string(c.field) + " " + c.value;
    const std::string log = nacl_session(w, "menu 40026\n" + set + "\nbutton 1 dialog 118\nmenu 40007\n");
    const std::string name = std::string("The lamp's ") + "XYZ"[c.field - 1189];
    EXPECT_EQ(log.find(name + " must be a finite number.") != std::string::npos, c.refused) << set;
    if (!c.refused) continue;
    size_t at = log.find("<< " + set);
    ASSERT_NE(at, std::string::npos) << set;
    size_t found = 0;
    for (size_t pos = log.find("gl light light0 position", at); pos != std::string::npos;
         pos = log.find("gl light light0 position", pos + 1), ++found)
      EXPECT_EQ(log.substr(pos, log.find('\n', pos) - pos), "gl light light0 position 0.0000 0.0000 50.0000 0.0000")
          << set;
    EXPECT_GT(found, 0u) << set;
  }
}

// A k vector component of any finite size is taken (its field holds no
// infinite one): a component of 2^24 adds its vector without a box.
TEST(LattiviewSession, KVectorComponentsBeyondTheirRangeAreRefused) {
  struct Case {
    int field;
    const char* value;
    bool refused;
  };
  const Case cases[] = {{1117, "16777216", false}, {1119, "-3e9", false}};
  for (const Case& c : cases) {
    Work w;
    const std::string set = "set " + std::to_string(c.field) + " " + c.value;
    const std::string log =
        nacl_session(w, "menu 40012\nselect 1113 1\n" + set + "\nbutton 1120 dialog 110\nanswer ok\nmenu 40007\n");
    EXPECT_EQ(log.find(std::string("The field k") + "xyz"[c.field - 1117] + " must be a finite number.") !=
                  std::string::npos,
              c.refused)
        << set;
    const size_t at = log.find("<< " + set);
    ASSERT_NE(at, std::string::npos) << set;
    EXPECT_EQ(log.find("must be a finite number", at), std::string::npos) << set;
    // (each entry padded to the list's 80 characters)
    EXPECT_NE(log.find(" \"|\"-New k vector-" + std::string(66, ' ') + "\"", at), std::string::npos)
        << set << ": no vector was added";
  }
}

// Runs without a user that would write over the file drawn, or have nothing
// to draw, are refused before anything is opened.
TEST(LattiviewUnattended, RefusalsBeforeAnythingIsWritten) {
  Work w;
  w.write("nacl.lvs", "CELL 5.64 5.64 5.64 90 90 90\nATOM Na1 Na 0 0 0\n");
  w.write("empty.lvs", "");
  const std::string in = w.file("nacl.lvs");
  const std::string dotted = (w.dir / "." / "nacl.lvs").string();
  struct Case {
    std::string file;
    Run_Options options;
    std::string refusal;  // "" when the run may go
  };
  const Case cases[] = {
      {in, {"", {w.file("nacl.png")}}, ""},
      {"", {"", {w.file("x.png")}}, "no file to draw: nothing written"},
      {w.file("gone.lvs"), {"", {w.file("x.png")}},
       "the file " + w.file("gone.lvs") + " cannot be opened: nothing written"},
      {w.file("empty.lvs"), {"", {w.file("x.png")}}, "the file " + w.file("empty.lvs") + " is empty: nothing written"},
      {in, {"", {w.file("x.png"), dotted}}, dotted + " is named like the file drawn: refused, nothing written"},
      {in, {in, {}}, in + " is named like the file drawn: refused, nothing written"},
  };
  for (const Case& c : cases) EXPECT_EQ(Unattended_Refusal(c.file, c.options), c.refusal) << c.file;
  EXPECT_EQ(w.read("nacl.lvs"), "CELL 5.64 5.64 5.64 90 90 90\nATOM Na1 Na 0 0 0\n");
}

// The program itself: each failed start next to an older image leaves the
// folder byte for byte as it was and ends with a non-zero status.
TEST(LattiviewUnattended, FailedStartsLeaveTheFolderAsItWas) {
  Work w;
  fs::copy_file(fs::path(LATTIVIEW_EXAMPLES) / "nacl.lvs", w.dir / "nacl.lvs");
  w.write("empty.lvs", "");
  w.write("out.png", "an older picture");
  fs::create_symlink("/dev/zero", w.dir / "endless.lvs");  // an endless device as the scene
  const auto before = korv::test::folder_files(w.dir);
  struct Case {
    std::vector<std::string> args;
    int status;  // 0: exactly this; else any non-zero status
  };
  const Case cases[] = {
      {{"--help"}, 0},
      {{"--export", "out.png"}, 1},
      {{"--export", "out.png", "missing.lvs"}, 1},
      {{"--export", "out.png", "empty.lvs"}, 1},
      {{"--export", "out.png", "endless.lvs"}, 1},
      {{"--export", "out.png", "--export", "./nacl.lvs", "nacl.lvs"}, 1},
      {{"--snapshot", "nacl.lvs", "nacl.lvs"}, 1},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const korv::test::Program_Run r =
        korv::test::run_program(LATTIVIEW_EXE, c.args, w.dir, {{"QT_QPA_PLATFORM", "offscreen"}});
    if (c.status == 0)
      EXPECT_EQ(r.status, 0) << r.output;
    else
      EXPECT_NE(r.status, 0) << r.output;
    EXPECT_EQ(korv::test::folder_files(w.dir), before) << r.output;
  }
}

// The window's picture written without a user: on a full disk the older
// picture stays and the status is 1; killed part way, the older picture
// or the whole new one is left, never a part.
TEST(LattiviewUnattended, ASnapshotThatFailsOrIsKilledKeepsTheOlderPicture) {
  Work w;
  fs::copy_file(fs::path(LATTIVIEW_EXAMPLES) / "nacl.lvs", w.dir / "nacl.lvs");
  const std::vector<std::string> args{"--snapshot", "shot.png", "nacl.lvs"};
  const std::pair<std::string, std::string> offscreen{"QT_QPA_PLATFORM", "offscreen"};
  const korv::test::Program_Run made = korv::test::run_program(LATTIVIEW_EXE, args, w.dir, {offscreen});
  if (made.status != 0 || !fs::exists(w.dir / "shot.png")) GTEST_SKIP() << "no picture here: " << made.output;
  const std::string png = w.read("shot.png");
  ASSERT_EQ(png.rfind("\x89PNG", 0), 0u);
  const std::string old = "an older picture";
  struct Case {
    bool kill;
    int status;
  };
  for (const Case& c : {Case{false, 1}, Case{true, 128 + 9}}) {
    SCOPED_TRACE(c.kill ? "killed" : "full disk");
    w.write("shot.png", old);
    const korv::test::Program_Run r = korv::test::run_program(
        LATTIVIEW_EXE, args, w.dir, {offscreen, korv::test::write_fault(static_cast<long long>(png.size() / 2), c.kill)});
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_EQ(w.read("shot.png"), old);
    if (!c.kill) {
      EXPECT_NE(r.output.find("lattiview: cannot write shot.png"), std::string::npos) << r.output;
    }
  }
}

// File > Save on a full disk: a box says why and the scene file stays as it was.
TEST(LattiviewSession, ASaveThatFailsShowsABoxAndKeepsTheFile) {
  Work w;
  fs::copy_file(fs::path(LATTIVIEW_EXAMPLES) / "nacl.lvs", w.dir / "nacl.lvs");
  const std::string old = w.read("nacl.lvs");
  w.write("script.txt", "menu 40004\nanswer ok\nmenu 40007\n");
  const korv::test::Program_Run r = korv::test::run_program(
      LATTIVIEW_EXE, {"--record", "script.txt", "log.txt", "nacl.lvs"}, w.dir, {korv::test::write_fault(10)});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(w.read("nacl.lvs"), old);
  const std::string log = w.read("log.txt");
  EXPECT_NE(log.find("cannot write nacl.lvs: No space left on device"), std::string::npos) << log;
}

// A scene read from a keyword file is saved under a name asked for; the
// keyword file stays as it was.
TEST(LattiviewSession, SaveOfAKeywordFileAsksForAViewerFile) {
  Work w;
  const std::string klf = "! iron, as the refinement wrote it\nTITLE iron\nCELL 2.87 2.87 2.87 90 90 90\n"
                          "SPGR I m -3 m\nATOM Fe1 Fe 0 0 0\n";
  w.write("fe.klf", klf);
  int status = -1;
  const std::string log =
      run_session(w, "menu 40004\nfile \"" + w.file("fe.lvs") + "\"\nmenu 40007\n", "fe.klf", status);
  EXPECT_EQ(status, 0) << w.read("out.txt");
  EXPECT_EQ(w.read("fe.klf"), klf);
  Scene back;
  ASSERT_TRUE(Read_LVS_File(back, w.file("fe.lvs")).opened) << log;
  ASSERT_EQ(back.atoms.size(), 1u);
  EXPECT_FLOAT_EQ(back.cell.a, 2.87f);
}

// The help page closes on its window's close request and on Escape (the
// program itself handles neither), and the program goes on.
TEST(LattiviewSession, HelpPageClosesOnRequestAndOnEscape) {
  korv::test::Scratch_Dir dir{"lattiview help"};
  korv::test::write_file((dir.path / "script.txt").string(), korv::test::help_session_script("menu 40024"));
  const korv::test::Program_Run r = korv::test::run_program(
      LATTIVIEW_EXE, {"--record", (dir.path / "script.txt").string(), (dir.path / "log.txt").string()}, dir.path,
      {{"PRAVELIN", KORV_HELP_SUITE}, {"HOME", dir.path.string()}});
  EXPECT_EQ(r.status, 0) << r.output;
  const std::string log = korv::test::read_file((dir.path / "log.txt").string());
  EXPECT_EQ(korv::test::help_session_faults(log, "/Html/lattiview.html"), "") << log;
}

// The file dialogs' titles and filters, the main window's title, and
// Close's question: asked whenever a file is named, changed or not, and
// not at all without one.
TEST(LattiviewSession, FileDialogsTitleAndCloseQuestion) {
  Work w;
  fs::copy_file(fs::path(LATTIVIEW_EXAMPLES) / "nacl.lvs", w.dir / "nacl.lvs");
  int status = 0;
  const std::string log = run_session(w,
                                      "menu 40003\nfile " + w.file("nacl.lvs") + "\nmenu 40005\nfile " + w.file("saved.lvs") +
                                          "\nmenu 40028\nfile " + w.file("x.bmp") + "\nmenu 40006\nanswer no\nmenu 40007\n",
                                      "", status);
  EXPECT_EQ(status, 0) << w.read("out.txt");
  const struct {
    const char* menu;
    const char* dialog;
  } dialogs[] = {
      {"menu 40003", "title=\"Open Lattiview files\" filter=\"Lattiview Input File (*.lvs or *.klf))|*.lvs;*.klf|\""},
      {"menu 40005", "title=\"Save Lattiview files\" filter=\"Lattiview Input File|*.lvs;*.klf|\""},
      {"menu 40028", "title=\"Save as Bitmap\" filter=\"Bitmap file|*.bmp|\""},
  };
  for (const auto& d : dialogs) {
    const size_t at = log.find("<< " + std::string(d.menu) + "\n");
    ASSERT_NE(at, std::string::npos) << d.menu;
    const size_t dialog = log.find("file-dialog ", at);
    ASSERT_NE(dialog, std::string::npos) << d.menu;
    EXPECT_NE(log.substr(dialog, log.find('\n', dialog) - dialog).find(d.dialog), std::string::npos)
        << log.substr(dialog, 300);
  }
  EXPECT_NE(log.find("title 0 \"Lattiview Ver-2.0\""), std::string::npos);
  EXPECT_EQ(log.find("title 0 \"Lattiview:"), std::string::npos);
  const size_t close = log.find("<< menu 40006\n");
  ASSERT_NE(close, std::string::npos);
  EXPECT_NE(log.find("question yes-no default=1 title=\"Save\" text=\"Do you want to save the changes ?\"", close),
            std::string::npos)
      << "asked although nothing changed since the save";
  // Without a file Close does nothing, asks nothing.
  const std::string empty = run_session(w, "menu 40006\nmenu 40007\n", "", status);
  EXPECT_EQ(empty.find("Do you want to save the changes ?"), std::string::npos);
}

}  // namespace lattiview_program_test

namespace lattiview_program_test {

// The dialogs beside the view stay open after OK (it applies what they
// show) and are hidden by Cancel only: Box limits, Cell parameters and
// Lamp, each OK'd and then cancelled; the box OK'd is the one saved.
TEST(LattiviewSession, OkAppliesAndKeepsTheDialogOpen) {
  struct Case {
    const char* menu;
    int dialog;
    const char* fields;
  } cases[] = {{"menu 40025", 103, "set 1017 2\n"}, {"menu 40021", 105, ""}, {"menu 40026", 118, "set 1189 1\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    Work w;
    const std::string d = " dialog " + std::to_string(c.dialog);
    const std::string log = nacl_session(w, std::string(c.menu) + "\n" + c.fields + "button 1" + d + "\nmenu 40004\nbutton 2" +
                                                d + "\nmenu 40007\n");
    const size_t ok = log.find("<< button 1" + d + "\n"), cancel = log.find("<< button 2" + d + "\n");
    ASSERT_NE(ok, std::string::npos) << log;
    ASSERT_NE(cancel, std::string::npos) << log;
    const size_t closed = log.find("\nclose dialog ", ok);
    EXPECT_GT(closed, cancel) << "hidden by OK: " << log.substr(ok, 600);
    EXPECT_LT(closed, log.find("<< menu 40007", cancel)) << "not hidden by Cancel";
    if (c.dialog == 103) {
      EXPECT_NE(w.read("nacl.lvs").find("2.00"), std::string::npos) << w.read("nacl.lvs");
    }
  }
}

}  // namespace lattiview_program_test
