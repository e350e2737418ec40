// The program itself on the recording backend, on the bundled NaCl job:
// started on nacl.inp it runs the real fourier beside it and shows the map;
// the view commands, the dialogs, the pointer, the isosurface, the picture
// files and the exit with both prompts; New with untouched pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "densiview_binary.h"
#include "korv_test_fifo.h"
#include "korv_test_files.h"
#include "korv_test_sanitizers.h"
#include "korv_test_shell.h"

namespace densiview_session_test {

using korv::test::shell_quoted;

namespace fs = std::filesystem;

// A session folder holding the NaCl job; the program started there on a
// recording script.
struct Session_Dir {
  korv::test::Scratch_Dir dir{"densiview_session"};
  std::string exe = DENSIVIEW_EXE;  // the program started
  Session_Dir() { copy(DENSIVIEW_EXAMPLES, {"nacl.inp", "nacl.fou"}); }
  // Files of a folder copied into the session folder.
  void copy(const fs::path& from, std::initializer_list<const char*> names) const {
    for (const char* f : names) fs::copy_file(from / f, dir.path / f);
  }
  // The program started on args, with env before it on the command line,
  // playing script and recording into log.txt; its exit status.
  int run(const std::string& script, const std::string& args, const std::string& env = "") const {
    korv::test::write_file((dir.path / "script.txt").string(), script);
    const std::string line = "cd " + shell_quoted(dir.path.string()) + " && HOME=" + shell_quoted(dir.path.string()) +
                             " " + env + " " + shell_quoted(exe) + " --record script.txt log.txt " + args +
                             " > out.txt 2>&1";
    return std::system(line.c_str());
  }
  // run(), a success when the program exits with 0; else its status and output.
  ::testing::AssertionResult played(const std::string& script, const std::string& args,
                                    const std::string& env = "") const {
    const int status = run(script, args, env);
    if (status == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "exit status " << status << "\n" << read("out.txt");
  }
  // The log of the last run.
  std::string log() const { return read("log.txt"); }
  // fourier (the one beside the program) run on the job in the folder.
  ::testing::AssertionResult fourier_ran(const std::string& job) const {
    const std::string fourier = (fs::path(DENSIVIEW_EXE).parent_path() / "fourier").string();
    const std::string line =
        "cd " + shell_quoted(dir.path.string()) + " && " + shell_quoted(fourier) + " " + job + " > /dev/null";
    const int status = std::system(line.c_str());
    if (status == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "fourier " << job << ": exit status " << status;
  }
  std::string read(const std::string& name) const { return korv::test::read_file((dir.path / name).string()); }
  void write(const std::string& name, const std::string& text) const {
    korv::test::write_file((dir.path / name).string(), text);
  }
  bool exists(const std::string& name) const { return fs::exists(dir.path / name); }
};

// A job whose reflection file is not there: fourier fails on it.
const char* const job_without_its_reflections =
    "Title bad\nCell 5.64 5.64 5.64 90 90 90\nSpgr F m -3 m\nFourier fobs\nFile fou none.fou\n"
    "Form h k l fo fc phase\nFile bin bad.bin\nEnd\n";

// Where a line appears, npos when it does not.
size_t at(const std::string& log, const std::string& what, size_t from = 0) { return log.find(what, from); }

// The largest first column (u) of an ASCII section file.
float largest_u(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);  // title
  std::getline(in, line);  // cell
  float best = -1e30f;
  for (float u, v, rho; in >> u >> v >> rho;) best = std::max(best, u);
  return best;
}

// The density of the NaCl map at the origin: (F000 + sum of F(hkl))/V over
// every reflection of the file's set and its images under m-3m (|h|, |k|,
// |l| at most 8, all even: 4 (11 + 17) = 112; all odd: 4 (11 - 17) = -24).
double nacl_density_at_origin() {
  double sum = 112.0;
  for (int h = -8; h <= 8; ++h)
    for (int k = -8; k <= 8; ++k)
      for (int l = -8; l <= 8; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        const bool even = h % 2 == 0 && k % 2 == 0 && l % 2 == 0, odd = h % 2 != 0 && k % 2 != 0 && l % 2 != 0;
        sum += even ? 112.0 : odd ? -24.0 : 0.0;
      }
  return sum / (5.64 * 5.64 * 5.64);
}

TEST(DensiviewSession, NaClMapThroughTheViewCommands) {
  Session_Dir s;
  // Pixel of the section's origin in a 900 x 680 window: the plot area of a
  // square section is 0.68 of the height high, centred.
  const int ox = static_cast<int>(900 * (0.5 - 0.5 * 0.68 * 680 / 900.0)) + 1, oy = 680 - static_cast<int>(680 * 0.16) - 1;
  const std::string script =
      "menu 40034\nmenu 40034\nmenu 40034\n"          // three view directions: back to c
      "menu 40037\nmenu 40036\nmenu 40037\n"          // layer -1 on layer 1, +1, -1
      "menu 40035\nset 1074 0.5\nbutton 1\n"          // x limits 0 .. 0.5
      "menu 40043\nfile half.asc\n"
      "menu 40044\n"                                  // initialise: the whole cell again
      "menu 40043\nfile whole.asc\n"
      "menu 40030\nmove " + std::to_string(ox) + " " + std::to_string(oy) + "\nmenu 40030\n"
      "menu 40048\nset 1115 0.8\nset 1173 1.3\nbutton 1\n"                     // two ranges across the face
      "menu 40048\nset 1115 -0.5\nset 1173 1.9\nbutton 1\nanswer ok\n"        // refused
      "menu 40047\nbutton 1244\nset 1246 3\nset 1245 2\nselect 1247 3\nbutton 1\nbutton 2\nbutton 1\n"
      "menu 40047\nselect 1179 2\nset 1089 1\nset 1090 3\nbutton 1\nmenu 40047\nbutton 2\n"
      "menu 40038\nset 1095 0 0 0\nset 1096 0.5 0 0\nset 1097 1 0 0\nbutton 1\nanswer ok\n"
      "menu 40038\nset 1095 0 0 0\nset 1096 1 0 0\nset 1097 0 1 1\nbutton 1\nmenu 40004\nmenu 40049\nmenu 40049\n"
      "menu 40042\nfile view.eps\n"
      "menu 40041\nfile view\n"
      "menu 40076\ndown 1 400 300\nmove 500 300\nup 1 500 300\nmenu 40076\n"
      "menu 40072\nmenu 40033\n"
      "menu 40010\nset 1147 NaCl edited\nbutton 1\n"
      "menu 40024\nanswer no\nanswer yes\n";
  ASSERT_TRUE(s.played(script, "nacl.inp"));
  const std::string log = s.log();
  // fourier ran and its map is shown on the first layer along c.
  EXPECT_TRUE(s.exists("nacl.bin"));
  const size_t shown = at(log, "toolbar @0 slot 1 id=30102");
  ASSERT_NE(shown, std::string::npos) << log;
  // The map's toolbars show the kit's pictures, named in the log.
  EXPECT_NE(at(log, "toolbar @0 slot 1 id=30102 [40072=contour"), std::string::npos) << log;
  EXPECT_NE(at(log, "toolbar @0 slot 2 id=30103 [40035=map_limits 40038=plane"), std::string::npos) << log;
  EXPECT_LT(at(log, "\"Fourier Program is running...\""), shown);
  EXPECT_EQ(at(log.substr(0, shown), "\nbox "), std::string::npos);  // no box before the map
  // View directions c -> a -> b -> c.
  size_t p = at(log, "<< menu 40034", shown);
  for (const char* t : {"Layer X:   1/ 33", "Layer Y:   1/ 33", "Layer Z:   1/ 33"}) {
    p = at(log, t, p);
    ASSERT_NE(p, std::string::npos) << t;
  }
  // Layer -1 stays on 1, +1 goes to 2 at z = 1/32.
  p = at(log, "<< menu 40036", p);
  EXPECT_NE(at(log, "Layer Z:   2/ 33           Z:  0.0313", p), std::string::npos);
  // The limits halve the section along x; initialise restores the cell.
  EXPECT_NEAR(largest_u(s.read("half.asc")), 0.5f, 1e-4f);
  EXPECT_NEAR(largest_u(s.read("whole.asc")), 1.0f, 1e-4f);
  // The whole-cell layer as text is the map's first layer, point by point;
  // its origin and face centre hold the Na density of the synthesis.
  {
    densiview::Map_Data m;
    densiview::Map_View v;
    densiview::Edit_Job j;
    std::string why;
    ASSERT_TRUE(densiview::Read_Binary_Map((s.dir.path / "nacl.bin").string(), m, v, j, why)) << why;
    std::istringstream in(s.read("whole.asc"));
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    EXPECT_EQ(line.substr(0, 5), "CELL ");
    int points = 0;
    for (float u, w, rho; in >> u >> w >> rho; ++points) {
      const int i = static_cast<int>(std::lround(u * 32)) + 1, k = static_cast<int>(std::lround(w * 32)) + 1;
      ASSERT_NEAR(rho, m.Rho_Ext(i, k, 1), 1e-3f * (1.0f + std::fabs(m.Rho_Ext(i, k, 1)))) << u << " " << w;
      if ((i == 1 && k == 1) || (i == 17 && k == 17)) {
        EXPECT_NEAR(rho, nacl_density_at_origin(), 1e-3);
      }
    }
    EXPECT_EQ(points, 33 * 33);
  }
  // The pointer on the origin reads the Na peak (the pixel lies within
  // 0.001 of the cell of it, where the density is down by a few percent).
  const std::string readout = "X:  0.000   Y:  0.000   Z:  0.000   Density:";
  const size_t r = at(log, readout);
  ASSERT_NE(r, std::string::npos) << log.substr(at(log, "<< move"), 300);
  const double density = std::atof(log.c_str() + r + readout.size());
  EXPECT_NEAR(density, nacl_density_at_origin(), 0.03 * nacl_density_at_origin());
  // Adding layers: the range 0.8 .. 1.3 is shown as typed; -0.5 .. 1.9 is refused.
  const size_t added = at(log, "status 0 part 1 \" Add Layers Z            0.8000 <-> 1.3000\"");
  ASSERT_NE(added, std::string::npos);
  EXPECT_NE(at(log, "text=\"Interval exceedes 2 units\"", added), std::string::npos);
  // The levels dialog after the load: the map's extremes (the largest is the
  // Cl site's (F000 + sum F)/V = 523.594) and a twentieth of their span; the
  // style dialog inside it.
  const size_t levels = at(log, "dialog 1 id=114");
  ASSERT_NE(levels, std::string::npos);
  EXPECT_NE(at(log, "real 1090 \"Maximum:\" = \"523.5941\"", levels), std::string::npos);
  EXPECT_NE(at(log, "real 1183 \"Increment:\" = \"30.7342\"", levels), std::string::npos);  // (523.5941 + 91.0891)/20
  EXPECT_NE(at(log, "dialog 2 id=117", levels), std::string::npos);
  // Sigma levels 1 .. 3 are shown as typed when the dialog comes again.
  const size_t again = at(log, "dialog 1 id=114", at(log, "<< set 1090 3"));
  ASSERT_NE(again, std::string::npos);
  EXPECT_NE(at(log, "radio 1179 \"\" items \"Density Values\"|\"Sigma Values\" = 2", again), std::string::npos);
  EXPECT_NE(at(log, "real 1089 \"Minimum:\" = \"1.0000\"", again), std::string::npos);
  EXPECT_NE(at(log, "real 1090 \"Maximum:\" = \"3.0000\"", again), std::string::npos);
  // Collinear points are refused; the next plane is shown with its equation.
  const size_t refused = at(log, "The points aren");
  ASSERT_NE(refused, std::string::npos);
  EXPECT_NE(at(log, "status 0 part 1 \"Plane ", refused), std::string::npos);
  // Simulation Show in plane mode: 21 pictures, the plane back where it was.
  {
    const size_t show = at(log, "<< menu 40004");
    ASSERT_NE(show, std::string::npos);
    const size_t next = at(log, "<< ", show + 3);
    int pictures = 0;
    for (size_t q = at(log, "bitmap-put", show); q < next; q = at(log, "bitmap-put", q + 1)) ++pictures;
    EXPECT_EQ(pictures, 21);
    // The next drawing (the legend switched on) shows the plane at its own height again.
    const size_t before = log.rfind("status 0 part 1 \"Plane ", show);
    const size_t redrawn = at(log, "status 0 part 1 \"Plane ", at(log, "<< menu 40049", show));
    ASSERT_NE(before, std::string::npos);
    ASSERT_NE(redrawn, std::string::npos);
    EXPECT_EQ(log.substr(before, log.find('\n', before) - before), log.substr(redrawn, log.find('\n', redrawn) - redrawn));
    const size_t last_of_show = log.rfind("status 0 part 1 \"Plane ", next);
    EXPECT_NE(log.substr(last_of_show, log.find('\n', last_of_show) - last_of_show),
              log.substr(before, log.find('\n', before) - before));  // the show's last picture: 1 Å higher
  }
  // The picture files: the window's proportions on an A4 page (900 x 680
  // pixels: 210 mm high, 210 x 900/680 = 277.9 mm wide), black and white
  // exchanged for the black background; PostScript and a placeable
  // metafile, named by the rule.
  EXPECT_NE(at(log, "hardcopy begin ps file=view.ps 278x210mm landscape swap-black-white"), std::string::npos);
  EXPECT_NE(at(log, "hardcopy begin wmf file=view.wmf 278x210mm landscape swap-black-white"), std::string::npos);
  const std::string ps = s.read("view.ps"), wmf = s.read("view.wmf");
  EXPECT_EQ(ps.substr(0, 4), "%!PS");
  ASSERT_GE(wmf.size(), 4u);
  EXPECT_EQ(static_cast<unsigned char>(wmf[0]), 0xD7u);  // placeable metafile key 9AC6CDD7, little-endian
  EXPECT_EQ(static_cast<unsigned char>(wmf[3]), 0x9Au);
  if (std::system("command -v gs > /dev/null 2>&1") == 0) {
    const std::string gs = "cd " + shell_quoted(s.dir.path.string()) +
        " && gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage view.ps";
    EXPECT_EQ(std::system(gs.c_str()), 0);
  }
  if (std::system("command -v wmf2svg > /dev/null 2>&1") == 0) {
    const std::string w = "cd " + shell_quoted(s.dir.path.string()) +
        " && wmf2svg -o view.svg view.wmf > /dev/null 2>&1";
    EXPECT_EQ(std::system(w.c_str()), 0);
    EXPECT_NE(s.read("view.svg").find("<svg"), std::string::npos);
  }
  // The isosurface is drawn, turned by the drag (drawn again), and a second
  // press of its button does nothing.
  const size_t iso = at(log, "<< menu 40076");
  const size_t moved = at(log, "<< move 500 300", iso);
  ASSERT_NE(moved, std::string::npos);
  EXPECT_NE(at(log, "polygon", iso), std::string::npos);
  const size_t up = at(log, "<< up 1", moved);
  EXPECT_NE(at(log.substr(0, up), "polygon", moved), std::string::npos);
  // Exit asks both questions (the title was confirmed, a level style changed)
  // and keeps the folder for the next start.
  const size_t q1 = at(log, "Do you want to save the last modifications?");
  ASSERT_NE(q1, std::string::npos);
  EXPECT_NE(at(log, "Do you want to save the present settings?", q1), std::string::npos);
  EXPECT_TRUE(s.exists(".densiview_dir"));
  // The settings (answered Yes): level 3 dashed (line type 3), 2 wide.
  const std::string set = s.read(".pvs/densiview.set");
  const size_t level_lines = set.find("!---- Levels ----!\n");
  ASSERT_NE(level_lines, std::string::npos) << set;
  std::istringstream in(set.substr(level_lines));
  std::string line;
  for (int i = 0; i < 5; ++i) std::getline(in, line);  // header, colour set, levels 1 .. 3
  EXPECT_EQ(line, "    3    2") << set;
  // The job was not saved (answered No): the control file is the example's.
  EXPECT_EQ(s.read("nacl.inp"), korv::test::read_file((fs::path(DENSIVIEW_EXAMPLES) / "nacl.inp").string()));
}

// What a session shows, line for line.  The start screen: three texts in
// blue at 0.6, 0.5 and 0.45 of the window's height from its foot, begun at
// its middle (the justification in force at the first start is the kit's
// own, left from the point).  The About box: the program's name and the
// version in bold blue, the date in magenta.  The Edit menu in its order:
// the atoms and the lists, then the Fourier procedure with the reflections,
// each group closed by a separator.
TEST(DensiviewSession, SessionsShowTheirLines) {
  const struct {
    const char* what;
    const char* script;
    const char* args;
    std::vector<std::string> lines;
  } cases[] = {
      // A 900 x 680 window: x 0.5 is pixel 450; y 0.6, 0.5, 0.45 are 680 (1 - y).
      {"the start screen",
       "menu 40024\n",
       "",
       {"text 450,272 \"Densiview Program 04.06\" size=36x68 left font=102 style=3 colour=16711680",
        "text 450,340 \"A graphical tool for Fourier Maps\" size=16x34 left font=102 style=1",
        "text 450,374 \"(X-ray & Neutron Data)\" size=16x34 left font=102 style=1"}},
      {"the About box",
       "menu 40016\nbutton 1\nmenu 40024\n",
       "",
       {"label 1057 \"Densiview Program\" bold colours=16711680,-1",
        "edit 1033 \"Version:\" = \"04.06\" bold read-only colours=16711680,-1",
        "edit 1058 \"Date:\" = \"March - 2007\" read-only colours=16711935,-1"}},
      {"the Edit menu",
       "menu 40024\n",
       "nacl.inp",
       {"  popup \"&Edit\" 40011\n"
        "    item 40010 \"&Title\"\n    item 40017 \"Data Files\"\n    separator\n"
        "    item 40013 \"&Cell Parameters\"\n    item 40014 \"&Space Group\"\n    separator\n"
        "    item 40009 \"&Atoms\"\n    item 40019 \"&List Informations\"\n    separator\n"
        "    item 40015 \"&Fourier Procedure\"\n    item 40012 \"&Reflections\"\n    separator\n"
        "    item 40020 \"Scan &Peaks\"\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session_Dir s;
    ASSERT_TRUE(s.played(c.script, c.args));
    const std::string log = s.log();
    for (const std::string& want : c.lines) EXPECT_NE(at(log, want), std::string::npos) << want << "\n" << log;
  }
}

// A control file that is not there is named, and so is a folder that is
// not there.
TEST(DensiviewSession, AMissingControlFileIsNamed) {
  Session_Dir s;
  ASSERT_TRUE(s.played("answer ok\nmenu 40024\n", "none.inp"));
  EXPECT_NE(at(s.log(), "Input Control File Not Found: none.inp"), std::string::npos) << s.log();
  ASSERT_TRUE(s.played("answer ok\nmenu 40024\n", "no/none.inp"));
  EXPECT_NE(at(s.log(), "Input Control File Not Found: none.inp (the folder no does not exist)"), std::string::npos)
      << s.log();
  // Open asks before it takes the name of a file that is not there, then
  // says it is not found.
  ASSERT_TRUE(s.played("menu 40026\nfile none.inp\nanswer yes\nanswer ok\nmenu 40024\n", ""));
  const std::string log = s.log();
  const size_t asked = at(log, "does not exist. Use this name?");
  ASSERT_NE(asked, std::string::npos) << log;
  EXPECT_NE(at(log, "Input Control File Not Found: none.inp", asked), std::string::npos) << log;
}

// Inputs that are no regular files, or whose first byte does not read:
// refused in a box in the words of their kind (control file, binary map,
// ASCII or MAP file), then the file and why; the FIFO never opened.
TEST(DensiviewSession, InputsThatDoNotReadAreRefusedWithTheirReason) {
  Session_Dir s;
  // The words on the command line, then in Open: an ASCII map of the
  // command line is refused as the start-up read refuses it.
  const struct {
    const char *ext, *given, *opened;
  } kinds[] = {{".inp", "Error opening the input file ", "Error opening the input file "},
               {".bin", "Error opening the binary file ", "Error opening the binary file "},
               {".asc", "Opening the Ascii File ", "Error opening the ASC file "},
               {".map", "Error opening the MAP file ", "Error opening the MAP file "}};
  for (const auto& k : kinds) {
    const korv::test::Unreadable_Inputs bad(s.dir.path, k.ext);
    for (const auto& c : bad.inputs) {
      SCOPED_TRACE(c.name);
      ASSERT_TRUE(s.played("answer ok\nmenu 40024\n", c.name));
      EXPECT_NE(at(s.log(), k.given + c.name + ": " + c.reason), std::string::npos) << s.log();
      ASSERT_TRUE(s.played("menu 40026\nfile " + c.name + "\nanswer ok\nmenu 40024\n", ""));
      EXPECT_NE(at(s.log(), k.opened + c.name + ": " + c.reason), std::string::npos) << s.log();
    }
    EXPECT_FALSE(bad.fifo.opened());
  }
}

// Print File refuses a FIFO, a folder and an endless device in a box naming
// the file (the FIFO hung, the device ate memory); the run is bounded in time
// and memory.
TEST(DensiviewSession, PrintFileRefusesWhatIsNoRegularFile) {
  Session_Dir s;
  const korv::test::Unreadable_Inputs bad(s.dir.path, ".inp");
  fs::create_symlink("/dev/zero", s.dir.path / "endless.inp");
  const std::pair<std::string, std::string> cases[] = {{"pipe.inp", "a FIFO, not a regular file"},
                                                       {"folder.inp", "a folder, not a regular file"},
                                                       {"endless.inp", "a device, not a regular file"}};
  for (const auto& [name, reason] : cases) {
    SCOPED_TRACE(name);
    const std::string file = (s.dir.path / name).string();
    // (AddressSanitizer reserves more address space than any such bound)
    const char* limits = KORV_TEST_ADDRESS_SANITIZER ? "timeout -s KILL 30" : "prlimit --as=4000000000 timeout -s KILL 30";
    ASSERT_TRUE(s.played("menu 40028\nfile " + file + "\nanswer ok\nmenu 40024\n", "", limits));
    EXPECT_NE(at(s.log(), "The file " + file + " cannot be read: " + reason), std::string::npos)
        << s.log();
  }
  EXPECT_FALSE(bad.fifo.opened());
  // A control file chosen, the output then cancelled: nothing printed and
  // nothing said.
  ASSERT_TRUE(s.played("menu 40028\nfile " + (s.dir.path / "nacl.inp").string() + "\nanswer cancel\nmenu 40024\n", ""));
  EXPECT_EQ(at(s.log(), "\nbox "), std::string::npos) << s.log();
  // A name without an extension takes the filter's first one: nacl is
  // nacl.inp, printed like it.
  ASSERT_TRUE(s.played("menu 40028\nfile " + (s.dir.path / "nacl").string() + "\nanswer cancel\nmenu 40024\n", ""));
  const std::string log = s.log();
  EXPECT_NE(at(log, "title=\"Print Fourier Files\" filter=\"Fourier files|*.inp;*.out;*.fout|\" index=1 flags=append-ext"),
            std::string::npos)
      << log;
  EXPECT_EQ(at(log, "\nbox "), std::string::npos) << log;
}

// Print File and the graphics window's Print go to the printer chosen in
// the print dialog: OK prints (the text file in pages of 60 lines, the view
// at the window's proportions with its longer side across the page's
// shorter one), Cancel prints nothing and says nothing; no file dialog asks
// for an output.
TEST(DensiviewSession, PrintingGoesToThePrinterChosen) {
  Session_Dir s;
  const std::string inp = (s.dir.path / "nacl.inp").string();
  // Pages of nacl.inp: its lines (none longer than 100 columns) by 60.
  size_t lines = 0;
  {
    std::istringstream in(s.read("nacl.inp"));
    for (std::string line; std::getline(in, line);) {
      ASSERT_LE(line.size(), 100u);
      ++lines;
    }
  }
  const std::string pages = std::to_string(std::max<size_t>(1, (lines + 59) / 60));
  // The 900 x 680 window on a page of P x Q mm: s = min(P, Q)/900, the
  // picture 900 s x 680 s (A4: 210 x 158.67, letter 215.9 x 163.1), drawn
  // at 12 dots a millimetre.
  struct Case {
    const char* what;
    std::string script, args;
    std::vector<std::string> present, absent;
  };
  const Case cases[] = {
      {"text, OK", "menu 40028\nfile " + inp + "\nprinter lp1 copies 2\nmenu 40024\n", "",
       {"print-dialog ", "title=\"Print\"", "print \"" + inp + "\" to printer \"lp1\" copies 2 pages " + pages},
       {"save title=", "\nbox "}},
      {"text, to a file in the dialog", "menu 40028\nfile " + inp + "\nprinter lp1 file out.pdf\nmenu 40024\n", "",
       {"to printer \"lp1\" file=\"out.pdf\" copies 1 pages " + pages}, {"save title="}},
      {"text, Cancel", "menu 40028\nfile " + inp + "\nanswer cancel\nmenu 40024\n", "", {"print-dialog "},
       {"\nprint ", "\nbox "}},
      {"view, A4", "menu 40040\nprinter lp1 210x297mm\n", "nacl.inp",
       {"print-dialog ", "title=\"Print the actual view\"",
        "hardcopy begin printer to \"lp1\" 210x159mm landscape swap-black-white",
        "print-page 2520x1908 as 210x159mm on 210x297mm to printer \"lp1\" copies 1", " printed\n"},
       {"file-dialog 1 save", "file=densiview"}},
      {"view, letter fed landscape", "menu 40040\nprinter lp2 279.4x215.9mm\n", "nacl.inp",
       {"hardcopy begin printer to \"lp2\" 216x163mm landscape swap-black-white",
        "print-page 2592x1956 as 216x163mm on 279.4x215.9mm"},
       {}},
      {"view, Cancel", "menu 40040\nanswer cancel\n", "nacl.inp", {"print-dialog "}, {"hardcopy begin", "print-page"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(s.played(c.script, c.args));
    const std::string log = s.log();
    for (const std::string& p : c.present) EXPECT_NE(at(log, p), std::string::npos) << p << "\n" << log.substr(0, 3000);
    for (const std::string& a : c.absent) EXPECT_EQ(at(log, a), std::string::npos) << a;
  }
}

// Edit > Space Group on a job whose symbol is none of the tabulated
// Hermann-Mauguin symbols (here a Hall symbol, which fourier reads, as the
// LaMnO3 job's "-P 2ac 2n" is) says
// "Space Group undetermined" (no error: the page is shown); on a tabulated
// one, in any case and spacing, it says nothing.  The page holds the
// number and the two lists of settings only: no field to type a symbol.
TEST(DensiviewSession, AnUntabulatedSymbolIsSaidUndetermined) {
  Session_Dir s;
  const std::string inp = s.read("nacl.inp");
  const std::string from = "Spgr F m -3 m";
  ASSERT_NE(inp.find(from), std::string::npos);
  // Looked up upper-cased, blanks as they stand.
  const std::pair<const char*, bool> cases[] = {
      {"-F 4 2 3", true}, {"F m -3 m", false}, {"f M -3 m", false}, {"f M -3M", true}, {"Fm-3m", true}};
  for (const auto& [symbol, said] : cases) {
    SCOPED_TRACE(symbol);
    std::string text = inp;
    text.replace(text.find(from), from.size(), std::string("Spgr ") + symbol);
    s.write("nacl.inp", text);
    const std::string script = std::string("menu 40026\nfile nacl.inp\nmenu 40014\n") + (said ? "answer ok\n" : "") +
                               "button 2\nmenu 40024\nanswer no\nanswer no\n";
    ASSERT_TRUE(s.played(script, ""));
    const std::string log = s.log();
    const size_t box = at(log, "Space Group undetermined");
    EXPECT_EQ(box != std::string::npos, said) << log;
    EXPECT_NE(at(log, "combo 1018 \"Hall:\""), std::string::npos);
    EXPECT_EQ(at(log, "Symbol or generators"), std::string::npos);
    EXPECT_EQ(at(log, " 1024="), std::string::npos);
    if (said) {
      EXPECT_LT(box, at(log, "<< button 2"));  // shown as the page opened
    }
  }
}

// The Open dialog starts at the working directory followed by the
// separator: at the root while it is blank (a start with no directory file,
// after a cancelled Open), at the job's folder after an Open.
TEST(DensiviewSession, OpenStartsAtTheWorkingDirectoryAndItsSeparator) {
  Session_Dir s;
  ASSERT_TRUE(s.played("menu 40026\nanswer cancel\nmenu 40026\nfile nacl.inp\nmenu 40026\nanswer cancel\n"
                       "menu 40026\nanswer cancel\nmenu 40024\n",
                       ""));
  const std::string folder = fs::canonical(s.dir.path).string();
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"at start, no directory file", "/"},
      {"after a cancelled Open", "/"},
      {"after an Open of nacl.inp", folder + "/"},
      {"after a cancelled Open again", "/"},
  };
  std::vector<std::string> starts;
  std::istringstream in(s.log());
  for (std::string line; std::getline(in, line);) {
    if (line.find("title=\"Load Input File\"") == std::string::npos) continue;
    const size_t p = line.find(" start=\"");
    ASSERT_NE(p, std::string::npos) << line;
    starts.push_back(line.substr(p + 8, line.find('"', p + 8) - p - 8));
  }
  ASSERT_EQ(starts.size(), cases.size()) << s.log();
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(starts[i], cases[i].second) << cases[i].first;
}

// The Data Files page shows the working directory as it is: blank after a
// cancelled Open, the folder of the control file after an Open.
TEST(DensiviewSession, DataFilesShowTheWorkingDirectoryAsItIs) {
  Session_Dir s;
  ASSERT_TRUE(s.played("menu 40026\nfile nacl.inp\nmenu 40017\nbutton 2\nmenu 40026\nanswer cancel\nmenu 40017\n"
                       "button 2\nmenu 40024\n",
                       ""));
  const std::string log = s.log();
  const size_t cancelled = at(log, "<< answer cancel");
  ASSERT_NE(cancelled, std::string::npos) << log;
  const std::string folder = fs::canonical(s.dir.path).string();
  EXPECT_NE(at(log.substr(0, cancelled), "edit 1078 \"Work Directory:\" = \"" + folder + "\""), std::string::npos)
      << log.substr(0, cancelled);
  EXPECT_NE(at(log, "edit 1078 \"Work Directory:\" = \"\"", cancelled), std::string::npos) << log.substr(cancelled);
}

// Change... offers the folder dialog at the job's working directory, not at
// the text typed into the field; the chosen folder goes into the field.
TEST(DensiviewSession, ChangeStartsAtTheJobsWorkingDirectory) {
  Session_Dir s;
  ASSERT_TRUE(s.played("menu 40026\nfile nacl.inp\nmenu 40017\nset 1078 /typed/elsewhere\nbutton 1082\ndir /tmp\n"
                       "button 2\nmenu 40024\n",
                       ""));
  const std::string log = s.log();
  const std::string folder = fs::canonical(s.dir.path).string();
  EXPECT_NE(at(log, "title=\"Working Directory\" start=\"" + folder + "\""), std::string::npos) << log;
  EXPECT_NE(at(log, "1078=\"/tmp\""), std::string::npos) << log;
}

// The pointer shows the cross-shaped cursor while it is on; the colour-set
// dialog paints a user colour's swatch once it is chosen, and all twenty
// when it opens again.
TEST(DensiviewSession, PointerCursorAndColourSwatches) {
  Session_Dir s;
  ASSERT_TRUE(s.played("menu 40030\nmenu 40030\nmenu 40047\nbutton 1243\nselect 1198 3\nbutton 1222\ncolour 255 0 0\n"
                       "button 1223\ncolour 0 0 255\nbutton 1\nbutton 1243\nbutton 1\nbutton 2\nmenu 40033\n"
                       "menu 40024\nanswer no\n",
                       "nacl.inp"));
  const std::string log = s.log();
  const size_t on = at(log, "<< menu 40030"), off = at(log, "<< menu 40030", on + 1);
  ASSERT_NE(off, std::string::npos) << log;
  const size_t cross = at(log, "window 0 cursor cross", on);
  EXPECT_LT(cross, off) << log.substr(on);
  EXPECT_NE(at(log, "window 0 cursor arrow", off), std::string::npos) << log.substr(off);
  // r + 256 g + 65536 b: red 255, blue 16711680.
  const size_t red = at(log, "<< colour 255 0 0");
  ASSERT_NE(red, std::string::npos);
  EXPECT_NE(at(log, "dialog-colours 2 1222 text=255 back=255", red), std::string::npos) << log.substr(red, 2000);
  const size_t again = at(log, "<< button 1243", red);
  ASSERT_NE(again, std::string::npos);
  EXPECT_NE(at(log, "button 1222 in 1199 \"1\" colours=255,255", again), std::string::npos) << log.substr(again, 3000);
  EXPECT_NE(at(log, "button 1223 in 1199 \"2\" colours=16711680,16711680", again), std::string::npos);
}

// Leaving the graphics window with the pointer on gives the arrow back;
// Plot after leaving the isosurface shows it again as it was turned.
TEST(DensiviewSession, LeavingGivesTheArrowAndThePlotKeepsTheTurnedSurface) {
  Session_Dir s;
  ASSERT_TRUE(s.played("menu 40030\nmenu 40033\nmenu 40022\nmenu 40076\ndown 1 400 300\nmove 500 300\nup 1 500 300\n"
                       "menu 40033\nmenu 40022\nmenu 40033\nmenu 40024\nanswer no\n",
                       "nacl.inp"));
  const std::string log = s.log();
  const size_t left = at(log, "<< menu 40033");
  ASSERT_NE(left, std::string::npos) << log;
  const size_t arrow = at(log, "window 0 cursor arrow", left), back = at(log, "<< menu 40022", left);
  EXPECT_LT(arrow, back) << log.substr(left, 3000);
  // The polygons of the last picture before leaving and of the first after
  // coming back.
  auto polygons = [&](size_t from, size_t to) {
    std::string out;
    std::istringstream in(log.substr(from, to - from));
    for (std::string line; std::getline(in, line);)
      if (const size_t p = line.find(" polygon "); p != std::string::npos) out += line.substr(p) + "\n";
    return out;
  };
  const size_t turned = at(log, "<< move 500 300"), up = at(log, "<< up 1 500 300", turned);
  const size_t again = at(log, "<< menu 40022", up), out3 = at(log, "<< menu 40033", again);
  ASSERT_NE(out3, std::string::npos) << log.substr(turned, 2000);
  const std::string before = polygons(turned, up), after = polygons(again, out3);
  EXPECT_FALSE(before.empty());
  EXPECT_EQ(before, after);
}

// The axis titles of the section: in Contour 2D at 0.65 of the frame's
// width and 0.45 of its height; on the 3-D surface at 0.3, 0.3 and 0.7 of
// their axes, each horizontal axis with 11 ticks 0.0 ... 1.0 of the cell
// and the density axis in its own colour.
TEST(DensiviewSession, AxisTitlesAndTicksWhereTheyBelong) {
  Session_Dir s;
  ASSERT_TRUE(s.played("menu 40075\nmenu 40033\nmenu 40024\nanswer no\n", "nacl.inp"));
  const std::string log = s.log();
  auto point = [](const std::string& line, size_t from, int& x, int& y) {
    return std::sscanf(line.c_str() + from, "%d,%d", &x, &y) == 2;
  };
  auto text_at = [&](const std::string& what, size_t from, int& x, int& y) {
    const size_t t = log.find("\"" + what + "\"", from);
    if (t == std::string::npos) return false;
    const size_t start = log.rfind(" text ", t);
    return point(log, start + 6, x, y);
  };
  const size_t frame = at(log, " rectangle ");
  ASSERT_NE(frame, std::string::npos) << log.substr(0, 3000);
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ASSERT_TRUE(point(log, frame + 11, x1, y1));
  ASSERT_TRUE(point(log, log.find(' ', frame + 11) + 1, x2, y2));
  int tx = 0, ty = 0;
  ASSERT_TRUE(text_at("x/a", frame, tx, ty));
  EXPECT_NEAR(tx, x1 + 0.65 * (x2 - x1), 1.5);
  ASSERT_TRUE(text_at("y/b", frame, tx, ty));
  EXPECT_NEAR(ty, y1 + 0.45 * (y2 - y1), 1.5);

  const size_t surface = at(log, "present axes3d", at(log, "<< menu 40075"));
  ASSERT_NE(surface, std::string::npos);
  const std::string axes = log.substr(surface, log.find("\"Density\"", surface) - surface);
  for (const char* tick : {"\"0.0\"", "\"0.1\"", "\"0.5\"", "\"0.9\"", "\"1.0\""}) {
    size_t n = 0;
    for (size_t p = axes.find(tick); p != std::string::npos; p = axes.find(tick, p + 1)) ++n;
    EXPECT_EQ(n, 2u) << tick << "\n" << axes;
  }
  // The first edge drawn is the first horizontal axis: its title at 0.3.
  const size_t edge = axes.find(" line ");
  int ax1 = 0, ay1 = 0, ax2 = 0, ay2 = 0;
  ASSERT_TRUE(point(axes, edge + 6, ax1, ay1));
  ASSERT_TRUE(point(axes, axes.find(' ', edge + 6) + 1, ax2, ay2));
  ASSERT_TRUE(text_at("y/b", surface, tx, ty));
  if (std::abs(ax2 - ax1) >= std::abs(ay2 - ay1))
    EXPECT_NEAR(tx, ax1 + 0.3 * (ax2 - ax1), 20.0);
  else
    EXPECT_NEAR(ty, ay1 + 0.3 * (ay2 - ay1), 20.0);
  // The density axis: its numbers in a colour of their own.
  const size_t zero = axes.find("\"0\" ");
  ASSERT_NE(zero, std::string::npos) << axes;
  const std::string zero_line = axes.substr(zero, axes.find('\n', zero) - zero);
  EXPECT_EQ(zero_line.find("colour=16777215"), std::string::npos) << zero_line;
}

// Contour 3D of a plane: the kit's three axes with ticks and numbers, but
// no cell-axis titles (the plane's axes are none of x/a, y/b, z/c) and no
// "Density" title; the same drawing of a section is titled.
TEST(DensiviewSession, Contour3DOfAPlaneHasNoAxisTitles) {
  struct Case {
    const char* name;
    const char* script;
    bool titled;
  } cases[] = {
      {"section", "menu 40075\nmenu 40033\nmenu 40024\nanswer no\n", true},
      {"plane", "menu 40038\nset 1095 0 0 0\nset 1096 1 0 0\nset 1097 0 1 1\nbutton 1\nmenu 40075\nmenu 40033\n"
                "menu 40024\nanswer no\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session_Dir s;
    ASSERT_TRUE(s.played(c.script, "nacl.inp"));
    const std::string log = s.log();
    const size_t surface = at(log, "present axes3d", at(log, "<< menu 40075"));
    ASSERT_NE(surface, std::string::npos) << log.substr(0, 3000);
    const std::string axes = log.substr(surface, at(log, "<< ", surface) - surface);
    EXPECT_NE(axes.find(" text "), std::string::npos) << axes;  // the numbers
    for (const char* title : {"\"Density\"", "\"x/a\"", "\"y/b\""})
      EXPECT_EQ(axes.find(title) != std::string::npos, c.titled) << title << "\n" << axes;
  }
}

// The legend writes each level as F10.3 (right-justified, the leading blanks
// kept): one level between lo and hi falls
// at their middle; a value wider than ten characters is ten asterisks.
TEST(DensiviewSession, LegendLevelsAreWrittenTenWideWithThreeDecimals) {
  struct Case {
    const char *lo, *hi, *text;
  } cases[] = {
      {"0", "25", "    12.500"},            // middle 12.5
      {"-199999", "0", "-99999.500"},       // exactly ten characters
      {"0", "2469134", "**********"},       // 1234567.000: eleven
      {"-1999999", "0", "**********"},      // -999999.500: eleven
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Session_Dir s;
    const std::string script = std::string("menu 40047\nset 1088 1\nset 1089 ") + c.lo + "\nset 1090 " + c.hi +
                               "\nbutton 1\nmenu 40049\nmenu 40033\nmenu 40024\nanswer no\n";
    ASSERT_TRUE(s.played(script, "nacl.inp"));
    const std::string log = s.log();
    const size_t legend = at(log, "<< menu 40049");
    ASSERT_NE(legend, std::string::npos) << log.substr(0, 3000);
    const std::string drawn = log.substr(legend, at(log, "<< ", legend + 3) - legend);
    EXPECT_NE(drawn.find(std::string("\"") + c.text + "\""), std::string::npos) << drawn;
  }
}

// New with its pages filled writes the job and enables the edit commands
// and Fourier Program; it leaves Plot, Save and Print File as they were
// (Plot stays on for the map shown before).
TEST(DensiviewSession, NewLeavesPlotSaveAndPrintAsTheyWere) {
  Session_Dir s;
  ASSERT_TRUE(s.played("menu 40033\nmenu 40025\nset 1028 job\nset 1008 5.64\nset 1009 5.64\nset 1010 5.64\n"
                       "set 1011 90\nset 1012 90\nset 1013 90\nset 1020 225\nset 1014 112\nset 1015 1\ntab 1002 6\n"
                       "button 1271\nfile nacl.fou\nset 1077 0\nset 1149 1\nset 1150 0\nbutton 1\n"
                       "file job.inp\nmenu 40022\nmenu 40033\nmenu 40024\nanswer no\n",
                       "nacl.inp"));
  EXPECT_TRUE(s.exists("job.inp"));
  const std::string log = s.log();
  const size_t made = at(log, "<< menu 40025"), plotted = at(log, "<< menu 40022", made);
  ASSERT_NE(plotted, std::string::npos) << log;
  const std::string between = log.substr(made, plotted - made);
  EXPECT_NE(at(between, "menu-item 0 40005 \"Fourier Program\" enabled"), std::string::npos) << between;
  EXPECT_EQ(at(between, "menu-item 0 40022 \"&Plot\" disabled"), std::string::npos) << between;
  EXPECT_EQ(at(between, "menu-item 0 40027 \"&Save\" enabled"), std::string::npos) << between;
  EXPECT_EQ(at(between, "menu-item 0 40028 \"Print &File\" enabled"), std::string::npos) << between;
}

// New names the control file by the code up to its first dot, a leading
// one too: ".abc" gives ".inp", "job" gives "job.inp", "a.b" gives "a.inp";
// a folder's dot does not count ("d.x/job" gives "d.x/job.inp").
TEST(DensiviewSession, NewNamesTheControlFileByTheCodesFirstDot) {
  const struct {
    const char* code;
    const char* file;
  } cases[] = {{"job", "job.inp"}, {"a.b", "a.inp"}, {".abc", ".inp"}, {"d.x/job", "d.x/job.inp"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    Session_Dir s;
    ASSERT_TRUE(s.played(std::string("menu 40025\nset 1028 ") + c.code +
                             "\nset 1008 5.64\nset 1009 5.64\nset 1010 5.64\n"
                             "set 1011 90\nset 1012 90\nset 1013 90\nset 1020 225\nset 1014 112\nset 1015 1\ntab 1002 6\n"
                             "button 1271\nfile nacl.fou\nset 1077 0\nset 1149 1\nset 1150 0\nbutton 1\n"
                             "answer cancel\nmenu 40024\nanswer no\n",
                         ""));
    const std::string log = s.log();
    const size_t asked = at(log, "title=\"Save Input Data\"");
    ASSERT_NE(asked, std::string::npos) << log;
    const std::string line = log.substr(asked, log.find('\n', asked) - asked);
    EXPECT_NE(line.find(std::string("start=\"") + c.file + "\""), std::string::npos) << line;
  }
}

// With no control file (a map opened), Output Fourier shows "fout", else
// "out", and asks only when neither is there.
TEST(DensiviewSession, OutputFourierWithoutAControlFileTakesFoutThenOut) {
  const struct {
    const char* what;
    std::vector<const char*> files;
    const char* shown;  // "" when the dialog asks
  } cases[] = {{"fout", {"fout", "out"}, "fout"}, {"out", {"out"}, "out"}, {"neither", {}, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session_Dir s;
    ASSERT_TRUE(s.fourier_ran("nacl.inp"));
    for (const char* f : c.files) s.write(f, std::string("listing ") + f + "\n");
    ASSERT_TRUE(s.played("menu 40026\nfile nacl.bin\nmenu 40033\nmenu 40008\nanswer cancel\nmenu 40024\nanswer no\n", ""));
    const std::string log = s.log();
    const size_t out = at(log, "<< menu 40008");
    ASSERT_NE(out, std::string::npos) << log;
    const bool asked = at(log, "title=\"Load Output Fourier File\"", out) != std::string::npos;
    EXPECT_EQ(asked, *c.shown == 0) << log.substr(out);
    if (*c.shown) {
      EXPECT_NE(at(log, std::string("listing ") + c.shown, out), std::string::npos) << log.substr(out);
    }
  }
}

// A map read enables Plot and the Calculations and Edit popups; given on
// the command line it also enables Save, opened it leaves Save off as it
// was at start.
TEST(DensiviewSession, AMapReadEnablesPlotEditCalculationsAndSaveOnlyFromTheCommandLine) {
  Session_Dir s;
  ASSERT_TRUE(s.fourier_ran("nacl.inp"));
  fs::rename(s.dir.path / "nacl.inp", s.dir.path / "nacl.kept");
  const struct {
    const char* what;
    std::string args;
    bool save;
  } cases[] = {
      {"given on the command line", "nacl.bin", true},
      {"opened", "", false},
  };
  for (const auto& c : cases) {
    const std::string script = std::string(c.args.empty() ? "menu 40026\nfile nacl.bin\n" : "") + "menu 40024\nanswer no\n";
    ASSERT_TRUE(s.played(script, c.args));
    const std::string log = s.log();
    const size_t from = c.args.empty() ? at(log, "<< file nacl.bin") : 0;
    ASSERT_NE(from, std::string::npos) << log;
    for (const char* line : {"menu-item 0 40022 \"&Plot\" enabled", "menu-item 0 40021 \"&Calculations\" enabled",
                             "menu-item 0 40011 \"&Edit\" enabled"})
      EXPECT_NE(at(log, line, from), std::string::npos) << c.what << ": " << line << "\n" << log.substr(from, 3000);
    EXPECT_EQ(at(log, "menu-item 0 40027 \"&Save\" enabled", from) != std::string::npos, c.save)
        << c.what << "\n" << log.substr(from, 3000);
  }
}

// Fourier Program after a map is read: off after the map of a run on the
// control file (started on it, or the command), on after a map given on the
// command line, off after a map opened.
TEST(DensiviewSession, FourierProgramAfterAMapRead) {
  Session_Dir s;
  ASSERT_TRUE(s.fourier_ran("nacl.inp"));
  const struct {
    const char* what;
    std::string script, args;
    const char* state;
  } cases[] = {
      {"started on the control file", "", "nacl.inp", "disabled"},
      {"the control file opened and run", "menu 40026\nfile nacl.inp\nmenu 40005\n", "", "disabled"},
      {"started on the map", "", "nacl.bin", "enabled"},
      {"the map opened", "menu 40026\nfile nacl.bin\n", "", "disabled"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(s.played(c.script + "menu 40024\nanswer no\n", c.args));
    const std::string log = s.log();
    const size_t end = at(log, "<< menu 40024");
    ASSERT_NE(end, std::string::npos) << c.what << "\n" << log;
    const size_t last = log.rfind("menu-item 0 40005 \"Fourier Program\" ", end);
    ASSERT_NE(last, std::string::npos) << c.what << "\n" << log;
    EXPECT_EQ(log.substr(last + 36, std::string(c.state).size()), c.state) << c.what << "\n" << log.substr(last, 80);
    EXPECT_NE(at(log, "id=30102"), std::string::npos) << c.what << ": no map shown\n" << log;
  }
}

// The Search Peaks page: any number of peaks is taken (5000 here; the page
// has no upper end), and a change of the number leaves the peaks file
// shown ("nacl.pks": only the check box's change shows "codefil.pks").
TEST(DensiviewSession, PeaksPageTakesAnyNumberAndItsBoxAloneShowsTheFile) {
  Session_Dir s;
  ASSERT_TRUE(s.played("menu 40033\nmenu 40020\nset 1030 5000\nbutton 1\nmenu 40027\nfile kept.inp\n"
                       "menu 40020\ncheck 1031 0\ncheck 1031 1\nbutton 1\nmenu 40024\nanswer no\n",
                       "nacl.inp"));
  const std::string kept = s.read("kept.inp");
  EXPECT_NE(kept.find(" Scan   5000\n"), std::string::npos) << kept;
  const std::string log = s.log();
  const size_t first = at(log, "<< button 1");
  ASSERT_NE(first, std::string::npos) << log;
  const size_t saved = at(log, "<< menu 40027", first);
  ASSERT_NE(saved, std::string::npos) << log.substr(first);
  const std::string closed = log.substr(0, saved);
  EXPECT_NE(at(closed, "1123=\"nacl.pks\""), std::string::npos) << log.substr(first, saved - first);
  EXPECT_EQ(at(closed, "codefil.pks"), std::string::npos);
  EXPECT_NE(at(log, "codefil.pks", saved), std::string::npos) << log.substr(saved);
}

// A label of the atom grid takes at most 4 typed characters; a refused one
// leaves the job's label (read from the file in lower case).
TEST(DensiviewSession, AtomLabelsTakeFourCharacters) {
  Session_Dir s;
  ASSERT_TRUE(s.played("menu 40026\nfile nacl.inp\nmenu 40009\nexpect-refused\ncell 1007 1 1 Na1AB\n"
                       "cell 1007 1 2 Cl2\nbutton 1\nmenu 40027\nfile out.inp\nmenu 40024\nanswer no\n",
                       ""));
  const std::string log = s.log();
  EXPECT_NE(at(log, "columns \"Label\":text(4) "), std::string::npos) << log;
  EXPECT_NE(at(log, "(refused: cell 1,1 of grid 1007 takes at most 4 characters)"), std::string::npos) << log;
  const std::string job = s.read("out.inp");
  EXPECT_NE(at(job, " Atom  na1   0.0000  0.0000  0.0000"), std::string::npos) << job;
  EXPECT_NE(at(job, " Atom  Cl2   0.5000  0.5000  0.5000"), std::string::npos) << job;
}

TEST(DensiviewSession, NewWithUntouchedPagesIsRefused) {
  Session_Dir s;
  ASSERT_TRUE(s.played("menu 40025\nbutton 1\nanswer ok\nbutton 2\nmenu 40024\n", ""));
  const std::string log = s.log();
  const size_t box = at(log, "Some fields are undefined on Data File Dialog");
  ASSERT_NE(box, std::string::npos) << log;
  // The dialog stayed open until Cancel, and nothing was written.
  EXPECT_LT(box, at(log, "close dialog 1"));
  EXPECT_LT(at(log, "<< button 2"), at(log, "close dialog 1"));
  int inputs = 0;
  for (const auto& e : fs::directory_iterator(s.dir.path)) inputs += e.path().extension() == ".inp";
  EXPECT_EQ(inputs, 1);  // nacl.inp only
  EXPECT_FALSE(s.exists("nacl.bin"));
}

// New with every other page filled: a limit of page 115 left blank is a
// field that does not read, so OK is refused and nothing is saved; the
// three limits typed, the job is written with them.
TEST(DensiviewSession, NewWithABlankReflectionLimitIsRefused) {
  const std::string filled =
      "menu 40025\nset 1028 job\nset 1008 5.64\nset 1009 5.64\nset 1010 5.64\nset 1011 90\nset 1012 90\n"
      "set 1013 90\nset 1020 225\nset 1014 112\nset 1015 1\ntab 1002 6\nbutton 1271\nfile nacl.fou\n";
  const struct {
    const char* limits;
    bool refused;
  } cases[] = {{"", true},
               {"set 1149 0.5\nset 1150 2\n", true},
               {"set 1077 0.1\nset 1150 2\n", true},
               {"set 1077 0.1\nset 1149 0.5\n", true},
               {"set 1077 0.1\nset 1149 0.5\nset 1150 2\n", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limits);
    Session_Dir s;
    const std::string tail = c.refused ? "button 1\nanswer ok\nbutton 2\nmenu 40024\n" : "button 1\nfile job.inp\nmenu 40024\nanswer no\n";
    ASSERT_TRUE(s.played(filled + c.limits + tail, ""));
    const std::string log = s.log();
    EXPECT_EQ(at(log, "Some fields are undefined on Reflections Information") != std::string::npos, c.refused) << log;
    EXPECT_EQ(s.exists("job.inp"), !c.refused);
    if (!c.refused) {
      const std::string job = s.read("job.inp");
      EXPECT_NE(job.find(" Reflec Srange     0.1000    0.5000\n"), std::string::npos) << job;
      EXPECT_NE(job.find(" Reflec Sigma     2.0000\n"), std::string::npos) << job;
    }
  }
}

// The editor on a map opened directly: a refused OK (the cell page's a
// holds no number) has read the title and the Data Files page into the
// job, which keep them after Cancel, and leaves the cell; New takes a cell beyond 200 Å
// and the group of the number typed, its first setting: No. 14 gives
// P 1 21/c 1 (the first of its settings in the International Tables, Vol.
// A, Table 4.3.2.1); a number that names no group (0) is refused.
TEST(DensiviewSession, ARefusedOkKeepsWhatWasReadBeforeIt) {
  Session_Dir s;
  ASSERT_TRUE(s.fourier_ran("nacl.inp"));
  const std::string script =
      "menu 40033\n"
      "menu 40013\nset 1147 changed title\nset 1008 abc\nbutton 1\nanswer ok\nbutton 2\n"
      "menu 40010\nbutton 1\nmenu 40027\nfile kept.inp\n"
      "menu 40025\nset 1028 mono\nset 1008 250\nset 1009 6\nset 1010 7\nset 1011 90\nset 1012 100\nset 1013 90\n"
      "set 1020 14\nset 1014 0\nset 1015 1\ntab 1002 6\nbutton 1271\nfile mono.fou\nset 1077 0\nset 1149 1\nset 1150 0\n"
      "button 1\nfile mono.inp\n"
      "menu 40025\nset 1028 bad\nset 1008 5\nset 1009 5\nset 1010 5\nset 1011 90\nset 1012 90\nset 1013 90\n"
      "set 1020 0\nset 1014 0\nset 1015 1\nset 1050 bad.fou\nbutton 1\nanswer ok\nbutton 2\n"
      "menu 40024\nanswer no\n";
  ASSERT_TRUE(s.played(script, "nacl.bin"));
  const std::string log = s.log();
  EXPECT_NE(at(log, "Some fields are undefined on Cell parameters"), std::string::npos) << log;
  EXPECT_NE(at(log, "close dialog 1 values 1147=\"changed title\" 1002=2 "), std::string::npos);  // on the cell page
  const std::string kept = s.read("kept.inp");
  // as fourier took it, in its 80 characters
  EXPECT_NE(kept.find(" Title  changed title" + std::string(67, ' ') + "\n"), std::string::npos) << kept;
  EXPECT_NE(kept.find(" Cell   5.6400  5.6400  5.6400"), std::string::npos) << kept;
  const std::string mono = s.read("mono.inp");
  EXPECT_NE(mono.find(" Cell 250.0000  6.0000  7.0000   90.00  100.00   90.00\n"), std::string::npos) << mono;
  EXPECT_NE(mono.find(" Spgr P 1 21/C 1"), std::string::npos) << mono;
  EXPECT_NE(at(log, "The SpaceGroup Information is undefined"), std::string::npos);
  EXPECT_FALSE(s.exists("bad.inp"));
}

// A monoclinic map seen along b is a parallelogram; the two triangles of its
// box outside it are filled in the background colour, each from the edge's
// two corners to the box corner: no triangle reaches beyond the box that the
// parallelogram's outline spans.
TEST(DensiviewSession, ObliqueSectionMasksItsBoxCorners) {
  Session_Dir s;
  s.copy(DENSIVIEW_TESTDATA, {"mono.inp", "mono.fou"});
  ASSERT_TRUE(s.played("menu 40034\nmenu 40034\nmenu 40033\nmenu 40024\n", "mono.inp"));
  const std::string log = s.log();
  const size_t along_b = at(log, "<< menu 40034", at(log, "<< menu 40034") + 1);
  ASSERT_NE(along_b, std::string::npos) << log;
  std::istringstream in(log.substr(along_b, at(log, "<< menu 40033") - along_b));
  std::vector<std::array<int, 4>> masks;
  int fx_lo = 1 << 20, fx_hi = -fx_lo, fy_lo = fx_lo, fy_hi = -fx_lo, outline = 0;
  for (std::string line; std::getline(in, line);) {
    int x1, y1, x2, y2;
    if (std::sscanf(line.c_str(), "draw bitmap %*d polygon n=3 bounds %d,%d %d,%d", &x1, &y1, &x2, &y2) == 4 &&
        line.find(" solid colour=0") != std::string::npos) {
      masks.push_back({x1, y1, x2, y2});
    } else if (masks.size() == 2 && outline < 4 &&
               std::sscanf(line.c_str(), "draw bitmap %*d line %d,%d %d,%d", &x1, &y1, &x2, &y2) == 4) {
      // The closed outline corner 1 -> 2 -> 3 -> 4 -> 1 follows the mask.
      ++outline;
      fx_lo = std::min({fx_lo, x1, x2}), fx_hi = std::max({fx_hi, x1, x2});
      fy_lo = std::min({fy_lo, y1, y2}), fy_hi = std::max({fy_hi, y1, y2});
    }
  }
  ASSERT_EQ(masks.size(), 2u) << log.substr(along_b, 4000);
  ASSERT_EQ(outline, 4);
  for (const auto& m : masks) {
    EXPECT_GE(m[0], fx_lo - 1);
    EXPECT_LE(m[2], fx_hi + 1);
    EXPECT_GE(m[1], fy_lo - 1);
    EXPECT_LE(m[3], fy_hi + 1);
    EXPECT_NEAR(m[3] - m[1], fy_hi - fy_lo, 1);  // each spans the box's height
  }
  EXPECT_NEAR(std::min(masks[0][0], masks[1][0]), fx_lo, 1);
  EXPECT_NEAR(std::max(masks[0][2], masks[1][2]), fx_hi, 1);
}

// An Open of a file of unknown type leaves the monoclinic map loaded before
// on show: seen along b it is still the parallelogram of beta = 110 degrees,
// its two box corners masked, not a rectangle.
TEST(DensiviewSession, FailedOpenKeepsTheMapsObliqueSections) {
  Session_Dir s;
  s.copy(DENSIVIEW_TESTDATA, {"mono.inp", "mono.fou"});
  s.write("x.y.bin", "not a map\n");
  ASSERT_TRUE(s.played("menu 40033\nmenu 40026\nfile x.y.bin\nanswer ok\nmenu 40022\nmenu 40034\nmenu 40034\n"
                       "menu 40033\nmenu 40024\n",
                       "mono.inp"));
  const std::string log = s.log();
  const size_t unknown = at(log, "Input file type is unknown");
  ASSERT_NE(unknown, std::string::npos) << log;
  const size_t along_b = at(log, "<< menu 40034", at(log, "<< menu 40034", unknown) + 1);
  ASSERT_NE(along_b, std::string::npos) << log;
  std::istringstream in(log.substr(along_b, at(log, "<< menu 40033", along_b) - along_b));
  int masks = 0;
  for (std::string line; std::getline(in, line);)
    if (line.find(" polygon n=3 ") != std::string::npos && line.find(" solid colour=0") != std::string::npos) ++masks;
  EXPECT_EQ(masks, 2) << log.substr(along_b, 4000);
}

// The corner numbers of an oblique section are F4.1: the monoclinic map
// seen along b with x running up to the limit typed; a limit of 100 cells
// is five characters, four asterisks.
TEST(DensiviewSession, ObliqueCornerNumbersAreFourWideWithOneDecimal) {
  const struct {
    const char *limit, *text;
  } cases[] = {{"2.5", " 2.5"}, {"10", "10.0"}, {"100", "****"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    Session_Dir s;
    s.copy(DENSIVIEW_TESTDATA, {"mono.inp", "mono.fou"});
    ASSERT_TRUE(s.played(std::string("menu 40034\nmenu 40034\nmenu 40035\nset 1074 ") + c.limit +
                             "\nbutton 1\nmenu 40033\nmenu 40024\n",
                         "mono.inp"));
    const std::string log = s.log();
    const size_t limited = at(log, "<< button 1", at(log, "<< menu 40035"));
    ASSERT_NE(limited, std::string::npos) << log;
    const std::string drawn = log.substr(limited, at(log, "<< menu 40033", limited) - limited);
    EXPECT_NE(drawn.find(std::string("\"") + c.text + "\""), std::string::npos) << drawn.substr(drawn.size() - 3000);
    EXPECT_NE(drawn.find("\" 0.0\""), std::string::npos);  // the lower corners
  }
}

// A triclinic copy of the monoclinic job, alpha = 110 degrees, seen along a:
// the section's b and c edges meet at 110 degrees, so its sides are
// vertical and its slanted edges drop tan(20 deg) per unit of width. The two
// masks are the right triangles of its box below the lower edge and above
// the upper one, each joining the edge's two corners to the box corner
// under (or over) the higher (lower) end; read from the PostScript copy.
TEST(DensiviewSession, ObliqueSectionWithVerticalSidesMasksBelowAndAbove) {
  Session_Dir s;
  s.copy(DENSIVIEW_TESTDATA, {"mono.fou"});
  std::string job = korv::test::read_file((fs::path(DENSIVIEW_TESTDATA) / "mono.inp").string());
  const size_t cell = job.find("Cell 5.0 6.0 7.0 90 110 90"), spgr = job.find("Spgr P 1 2/m 1");
  ASSERT_NE(cell, std::string::npos);
  ASSERT_NE(spgr, std::string::npos);
  job.replace(spgr, 14, "Spgr P -1");
  job.replace(cell, 26, "Cell 5.0 6.0 7.0 110 90 90");
  s.write("mono.inp", job);
  ASSERT_TRUE(s.played("menu 40034\nmenu 40042\nfile tri.eps\nmenu 40033\nmenu 40024\n", "mono.inp"));
  ASSERT_TRUE(s.exists("tri.ps")) << s.log();
  // Every filled path of three points.
  std::istringstream in(s.read("tri.ps"));
  std::vector<std::array<double, 6>> tris;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  for (size_t i = 0; i + 3 < lines.size(); ++i) {
    std::array<double, 6> t{};
    if (std::sscanf(lines[i].c_str(), "newpath %lf %lf moveto", &t[0], &t[1]) == 2 &&
        std::sscanf(lines[i + 1].c_str(), "%lf %lf lineto", &t[2], &t[3]) == 2 &&
        std::sscanf(lines[i + 2].c_str(), "%lf %lf lineto", &t[4], &t[5]) == 2 &&
        lines[i + 3] == "closepath fill")
      tris.push_back(t);
  }
  ASSERT_EQ(tris.size(), 2u) << s.read("tri.ps");
  const double slope = std::tan(20.0 * M_PI / 180.0);
  struct Case {
    const char* name;
    bool below;  // the box corner is under the edge (else over it)
  };
  const Case cases[] = {{"below edge 1-4", true}, {"above edge 2-3", false}};
  for (size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(cases[k].name);
    const auto& t = tris[k];
    const double xs[3] = {t[0], t[2], t[4]}, ys[3] = {t[1], t[3], t[5]};
    const double x_lo = std::min({xs[0], xs[1], xs[2]}), x_hi = std::max({xs[0], xs[1], xs[2]});
    const double y_lo = std::min({ys[0], ys[1], ys[2]}), y_hi = std::max({ys[0], ys[1], ys[2]});
    const double area = std::fabs((xs[1] - xs[0]) * (ys[2] - ys[0]) - (xs[2] - xs[0]) * (ys[1] - ys[0])) / 2;
    const double w = x_hi - x_lo, h = y_hi - y_lo;
    ASSERT_GT(w, 50.0);
    EXPECT_NEAR(h / w, slope, 0.01);           // the slanted edge's drop
    EXPECT_NEAR(area, w * h / 2, 0.01 * w * h);  // a right triangle, not a line
    // The box corner (the third point) lies on the outer side of the edge.
    EXPECT_NEAR(ys[2], cases[k].below ? y_lo : y_hi, 0.01);
    EXPECT_TRUE(std::fabs(xs[2] - x_lo) < 0.01 || std::fabs(xs[2] - x_hi) < 0.01);
  }
  EXPECT_NEAR(std::min(tris[0][0], tris[0][2]), std::min(tris[1][0], tris[1][2]), 0.01);  // one box
}

// With the bundled bond list the plot box is the four bonded atoms' (a/2
// apart, widened by a fifth), while the mesh spans the whole cell: every
// polygon drawn is cut to the picture, none reaches beyond it, and the
// surface is still drawn.
TEST(DensiviewSession, IsosurfaceWithABondModelStaysInsideThePicture) {
  Session_Dir s;
  s.copy(DENSIVIEW_EXAMPLES, {"nacl.enl"});
  ASSERT_TRUE(s.played("menu 40076\nmenu 40033\nmenu 40024\n", "nacl.inp"));
  const std::string log = s.log();
  int w = 0, h = 0, polygons = 0;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    int x1, y1, x2, y2;
    if (w == 0 && std::sscanf(line.c_str(), "bitmap %*d create %dx%d", &w, &h) == 2) continue;
    const size_t p = line.find(" polygon n=");
    if (p == std::string::npos || line.rfind("draw bitmap", 0) != 0) continue;
    ASSERT_EQ(std::sscanf(line.c_str() + p, " polygon n=%*d bounds %d,%d %d,%d", &x1, &y1, &x2, &y2), 4) << line;
    ++polygons;
    EXPECT_GE(x1, 0) << line;
    EXPECT_GE(y1, 0) << line;
    EXPECT_LT(x2, w) << line;
    EXPECT_LT(y2, h) << line;
  }
  ASSERT_GT(w, 0) << log.substr(0, 2000);
  EXPECT_GT(polygons, 100);
}

// An isosurface level above the whole map (50 sigma) draws an empty mesh
// and says nothing about it.
TEST(DensiviewSession, AnEmptyIsosurfaceReportsNothing) {
  Session_Dir s;
  ASSERT_TRUE(s.played("menu 40076\nmenu 40047\nset 1256 50\nbutton 1\nmenu 40033\nmenu 40024\n", "nacl.inp"));
  const std::string log = s.log();
  const size_t set = at(log, "<< button 1"), left = at(log, "<< menu 40033");
  ASSERT_NE(set, std::string::npos) << log;
  ASSERT_NE(left, std::string::npos) << log;
  const std::string drawn = log.substr(set, left - set);
  EXPECT_EQ(at(drawn, " polygon "), std::string::npos) << drawn;  // the mesh is empty
  EXPECT_NE(at(drawn, "bitmap"), std::string::npos) << drawn;     // and the picture is shown
  std::istringstream in(drawn);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("status 0 part 1 ", 0) == 0) {
      EXPECT_EQ(line, "status 0 part 1 \"\"");
    }
  }
}

// A control file opened after another whose grid line does not read: the
// reading stops there, with a box, and the job keeps what the lines before
// it gave (the title and the cell), not the job shown before.
TEST(DensiviewSession, AFailingDirectiveKeepsWhatWasRead) {
  Session_Dir s;
  s.write("bad.inp", "Title Bad Job\nCell 4 5 6 90 95 90\nGrid x y z\nF000 50\n");
  ASSERT_TRUE(s.played("menu 40026\nfile nacl.inp\nmenu 40026\nfile bad.inp\nanswer ok\nmenu 40013\nbutton 2\n"
                       "menu 40024\nanswer no\n",
                       ""));
  const std::string log = s.log();
  const size_t box = at(log, "text=\"Error reading the input file\"");
  ASSERT_NE(box, std::string::npos) << log;
  const size_t shown = at(log, "close dialog 1 values ", box);
  ASSERT_NE(shown, std::string::npos) << log;
  const std::string values = log.substr(shown, log.find('\n', shown) - shown);
  for (const char* field : {"1147=\"bad job\"", "1028=\"bad\"", "1008=\"4.0000\"", "1009=\"5.0000\"",
                            "1010=\"6.0000\"", "1012=\"95.000\"", "1014=\"0.000\"", "1050=\"\""})
    EXPECT_NE(values.find(field), std::string::npos) << field << "\n" << values;
}

// The error of a control file that did not read stands until the input
// dialog is confirmed: the first OK reads nothing, clears it and keeps the
// dialog open; the second confirms, and Fourier Program then runs.
TEST(DensiviewSession, AnOkClearsTheErrorOfAFailedRead) {
  Session_Dir s;
  std::string job = s.read("nacl.inp");
  job.replace(job.find("Grid 32 32 32"), 13, "Grid 24 24");
  s.write("g.inp", job);
  ASSERT_TRUE(s.played("menu 40026\nfile g.inp\nanswer ok\nmenu 40010\nbutton 1\nbutton 1\nmenu 40005\nanswer ok\n"
                       "menu 40024\nanswer no\n",
                       ""));
  const std::string log = s.log();
  const size_t box = at(log, "text=\"Error reading the input file\"");
  ASSERT_NE(box, std::string::npos) << log;
  const size_t first_ok = at(log, "<< button 1", box);
  ASSERT_NE(first_ok, std::string::npos) << log;
  const size_t second_ok = at(log, "<< button 1", first_ok + 1);
  ASSERT_NE(second_ok, std::string::npos) << log;
  // The dialog is still open at the second OK and closes with it.
  EXPECT_EQ(at(log.substr(first_ok, second_ok - first_ok), "close dialog"), std::string::npos) << log.substr(box);
  EXPECT_NE(at(log, "close dialog", second_ok), std::string::npos) << log.substr(box);
  EXPECT_NE(at(log, "Fourier Program is running...", second_ok), std::string::npos) << log.substr(box);
}

// Open by the file dialog: the kind by the three letters after the first
// "." in any case; a control file enables the run, and Output Fourier shows
// the listing of the last run.
TEST(DensiviewSession, OpenTakesTheKindFromTheName) {
  Session_Dir s;
  ASSERT_TRUE(s.fourier_ran("nacl.inp"));
  fs::copy_file(s.dir.path / "nacl.bin", s.dir.path / "NACL.BIN");
  fs::copy_file(s.dir.path / "nacl.bin", s.dir.path / "x.y.bin");
  const std::string script =
      "menu 40026\nfile NACL.BIN\nmenu 40033\n"
      "menu 40026\nfile x.y.bin\nanswer ok\n"
      "menu 40026\nanswer cancel\n"
      "menu 40026\nfile nacl.inp\nmenu 40008\nmenu 40008\n"
      "menu 40024\n";
  ASSERT_TRUE(s.played(script, ""));
  const std::string log = s.log();
  const size_t map = at(log, "toolbar @0 slot 1 id=30102");
  ASSERT_NE(map, std::string::npos) << log;
  const size_t unknown = at(log, "Input file type is unknown", map);
  ASSERT_NE(unknown, std::string::npos) << log;
  EXPECT_EQ(at(log, "toolbar @0 slot 1 id=30102", unknown), std::string::npos);  // the control file shows no map
  EXPECT_NE(at(log, "status 0 part 2 \"File: nacl.inp\"", unknown), std::string::npos);
  const size_t viewer = at(log, "\"View of calculations\"", unknown);
  EXPECT_NE(viewer, std::string::npos) << log.substr(unknown);
  // A second Output Fourier shows the listing in the same window.
  EXPECT_EQ(at(log, "\"View of calculations\"", viewer + 1), std::string::npos) << log.substr(unknown);
}

// Opening another file resets the drawing: after a file of unknown type the
// plot of the map still loaded comes back as Contour 2D without legends.
TEST(DensiviewSession, OpeningAFileResetsTheDrawing) {
  Session_Dir s;
  ASSERT_TRUE(s.fourier_ran("nacl.inp"));
  fs::copy_file(s.dir.path / "nacl.bin", s.dir.path / "x.y.bin");
  ASSERT_TRUE(s.played("menu 40026\nfile nacl.bin\nmenu 40074\nmenu 40049\nmenu 40033\n"
                       "menu 40026\nfile x.y.bin\nanswer ok\nmenu 40022\nmenu 40033\nmenu 40024\n",
                       ""));
  const std::string log = s.log();
  const size_t unknown = at(log, "Input file type is unknown");
  ASSERT_NE(unknown, std::string::npos) << log;
  const std::string before = log.substr(0, unknown), after = log.substr(unknown);
  // The first plot did take Fill Contour 2D and legends, so the reset is what changes them.
  EXPECT_NE(at(before, "40074 enabled checked"), std::string::npos) << before;
  EXPECT_NE(at(before, "40049 enabled checked"), std::string::npos) << before;
  struct Case { const char* what; bool checked; };
  const Case cases[] = {{"40072 enabled checked", true},   // Contour 2D
                        {"40074 enabled checked", false},  // Fill Contour 2D
                        {"40049 enabled checked", false}}; // legends
  for (const Case& c : cases)
    EXPECT_EQ(at(after, c.what) != std::string::npos, c.checked) << c.what << "\n" << after;
}

// A MAP-format map becomes the .bin beside it, but only after asking when
// that file exists.
TEST(DensiviewSession, MapConversionAsksBeforeReplacing) {
  Session_Dir s;
  std::string values;
  for (int n = 1; n <= 4 * 3 * 2; ++n) values += std::to_string(n) + ".0 ";
  s.write("bvs.map", "BVS Map Calculations\nNaCl test map\nCELL 5.64 5.64 5.64 90 90 90\nSPGR F m -3 m\n"
                     "Atom Na1 Na 0 0 0 0.5 1\n! Grid values: ndimx,ndimy,ndimz [0,ndimx-1] [0,ndimy-1] [0,ndimz-1]\n"
                     "   GRID   4   3   2   0   3   0   2   0   1\nDENSITY_MAP\n" + values + "\n");
  s.write("bvs.bin", "an old map");
  ASSERT_TRUE(s.played("answer no\nmenu 40026\nfile bvs.map\nanswer yes\nmenu 40033\nmenu 40024\n", "bvs.map"));
  const std::string log = s.log();
  const size_t first = at(log, "The file bvs.bin exists. Do you want to replace it?");
  ASSERT_NE(first, std::string::npos) << log;
  const size_t second = at(log, "The file bvs.bin exists. Do you want to replace it?", first + 1);
  ASSERT_NE(second, std::string::npos) << log;
  EXPECT_EQ(at(log.substr(0, second), "id=30102"), std::string::npos);  // No: nothing shown
  EXPECT_NE(at(log, "id=30102", second), std::string::npos);            // Yes: the map
  EXPECT_NE(s.read("bvs.bin"), "an old map");
}

// A copy of the program with no fourier beside it and none on PATH: a box
// names the program, nothing else is started.
TEST(DensiviewSession, MissingFourierIsNamed) {
  Session_Dir s;
  const fs::path alone = s.dir.path / "alone";
  fs::create_directories(alone);
  fs::copy_file(DENSIVIEW_EXE, alone / "densiview");
  fs::copy_file(fs::path(DENSIVIEW_EXE).parent_path() / "densiview.rc", alone / "densiview.rc");
  s.exe = (alone / "densiview").string();
  ASSERT_TRUE(s.played("answer ok\nmenu 40024\n", "nacl.inp", "PATH=/nonexistent"));
  const std::string log = s.log();
  EXPECT_NE(at(log, "Error executing Fourier Calculations: the program fourier could not be started (it is neither "
                    "beside densiview nor on PATH)"),
            std::string::npos)
      << log;
  // The running notice in red while it was tried.
  EXPECT_NE(at(log, "label 1001 \"Fourier Program is running...\" colours=255,-1"), std::string::npos) << log;
  EXPECT_FALSE(s.exists("nacl.bin"));
  // The steps in their order: the busy cursor, the notice and its dialog;
  // the dialog gone and the notice blanked before the arrow; the box; then
  // the control file's name in the status bar.
  const size_t busy = at(log, "cursor wait"), notice = at(log, "status 0 part 1 \"Fourier Program is running...\"");
  const size_t unloaded = at(log, "close dialog", notice), blanked = at(log, "status 0 part 1 \"\"", notice);
  const size_t arrow = at(log, "cursor arrow", notice), box = at(log, "Error executing Fourier Calculations", notice);
  const size_t named = at(log, "status 0 part 2 \"File: nacl.inp\"", notice);
  ASSERT_NE(busy, std::string::npos) << log;
  ASSERT_NE(named, std::string::npos) << log;
  EXPECT_LT(busy, notice);
  EXPECT_LT(unloaded, blanked);
  EXPECT_LT(blanked, arrow);
  EXPECT_LT(arrow, box);
  EXPECT_LT(box, named);
}

// A flat map (all values 1: standard deviation 0) refuses levels in units
// of sigma and keeps the dialog; density levels are taken.
// Sigma levels on a map without a standard deviation are taken as asked
// (all at the mean), without a box.
TEST(DensiviewSession, FlatMapTakesSigmaLevels) {
  Session_Dir s;
  std::string values;
  for (int n = 1; n <= 4 * 3 * 2; ++n) values += "1.0 ";
  s.write("flat.map", "BVS Map Calculations\nflat map\nCELL 5 5 5 90 90 90\nSPGR P 1\n"
                      "! Grid values: ndimx,ndimy,ndimz [0,ndimx-1] [0,ndimy-1] [0,ndimz-1]\n"
                      "   GRID   4   3   2   0   3   0   2   0   1\nDENSITY_MAP\n" + values + "\n");
  ASSERT_TRUE(s.played("menu 40047\nselect 1179 2\nbutton 1\nmenu 40033\nmenu 40024\n", "flat.map"));
  const std::string log = s.log();
  EXPECT_EQ(at(log, "standard deviation"), std::string::npos) << log;
  EXPECT_NE(at(log, "close dialog 1 values 1088=\"20\" 1179=2"), std::string::npos) << log;
}

TEST(DensiviewSession, FailedRunShowsNoStaleMap) {
  Session_Dir s;
  // An earlier map beside a job whose reflection file is missing.
  s.write("bad.inp", job_without_its_reflections);
  s.write("bad.bin", "an old map");
  ASSERT_TRUE(s.played("answer ok\nmenu 40024\n", "bad.inp"));
  const std::string log = s.log();
  EXPECT_NE(at(log, "text=\"Error opening the binary file bad.bin: fourier wrote none (Opening the HKL - F's Data "
                    "File: none.fou)\""),
            std::string::npos)
      << log;
  EXPECT_EQ(at(log, "Error executing Fourier Calculations"), std::string::npos) << log;
  EXPECT_EQ(at(log, "id=30102"), std::string::npos);
}

// fourier's exit status is not looked at: a run that fails after writing
// its map (the VTK export into a folder) shows that map; a run that fails
// before it (no reflection file) is said when the map is read.
TEST(DensiviewSession, AFailingRunIsJudgedByTheMapItWrote) {
  const struct {
    const char* blocker;  // a folder made in the way of fourier's output, or ""
    bool drop_reflections;
    bool shown;
    const char* text;
  } cases[] = {
      {"nacl.vts", false, true, nullptr},
      {"", true, false, "text=\"Error opening the binary file nacl.bin: fourier wrote none (Opening the HKL - F's Data File: nacl.fou)\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.blocker);
    Session_Dir s;
    if (*c.blocker) fs::create_directory(s.dir.path / c.blocker);
    if (c.drop_reflections) fs::remove(s.dir.path / "nacl.fou");
    ASSERT_TRUE(s.played("answer ok\nmenu 40024\n", "nacl.inp"));
    const std::string log = s.log();
    EXPECT_EQ(at(log, "Error executing Fourier Calculations"), std::string::npos) << log;
    EXPECT_EQ(at(log, "id=30102") != std::string::npos, c.shown) << log;
    if (c.text) {
      EXPECT_NE(at(log, c.text), std::string::npos) << log;
    }
  }
}

// A run that succeeds but writes no map says so in the words of a binary
// map that does not open, then why: the control file has no "File bin"
// line, or its line names another file than the one the code gives.
TEST(DensiviewSession, ARunWithoutItsMapSaysTheBinaryFileDoesNotOpen) {
  const struct {
    const char* job;
    bool keep_line;
    std::string reason;
  } cases[] = {
      {"nobin", false, "nobin.bin: fourier wrote none (the control file needs a \\\"File bin\\\" line)\""},
      {"job", true, "job.bin: fourier wrote none (the control file's \\\"File bin\\\" line names nacl.bin)\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.job);
    Session_Dir s;
    std::string job = s.read("nacl.inp");
    const size_t bin = job.find("File bin");
    ASSERT_NE(bin, std::string::npos);
    if (!c.keep_line) job.erase(bin, job.find('\n', bin) - bin + 1);
    s.write(std::string(c.job) + ".inp", job);
    ASSERT_TRUE(s.played("answer ok\nmenu 40024\n", std::string(c.job) + ".inp"));
    const std::string log = s.log();
    EXPECT_NE(at(log, "text=\"Error opening the binary file " + c.reason), std::string::npos) << log;
    EXPECT_EQ(at(log, "id=30102"), std::string::npos);
  }
}

// A name is classified by the three letters after its first ".", also
// when that dot begins the name: nothing is run and no map is shown.
TEST(DensiviewSession, ANameBeginningWithADotIsClassifiedAfterThatDot) {
  for (const char* name : {".nacl.inp", ".x.bin"}) {
    SCOPED_TRACE(name);
    Session_Dir s;
    fs::copy_file(s.dir.path / "nacl.inp", s.dir.path / name);
    ASSERT_TRUE(s.played("answer ok\nmenu 40024\n", name));
    const std::string log = s.log();
    EXPECT_NE(at(log, "text=\"Input file type is unknown\""), std::string::npos) << log;
    EXPECT_EQ(at(log, "Fourier Program is running..."), std::string::npos) << log;
    EXPECT_EQ(at(log, "id=30102"), std::string::npos) << log;
    EXPECT_FALSE(s.exists("nacl.bin"));
  }
}

// Plot after a run that wrote no map: the run enabled it, and it enters
// the graphics window on the empty map without a word.
TEST(DensiviewSession, PlotWithoutAMapEntersTheGraphicsWindow) {
  Session_Dir s;
  std::string job = s.read("nacl.inp");
  const size_t bin = job.find("File bin");
  ASSERT_NE(bin, std::string::npos);
  job.erase(bin, job.find('\n', bin) - bin + 1);
  s.write("nobin.inp", job);
  ASSERT_TRUE(s.played("answer ok\nmenu 40022\nmenu 40074\nmenu 40036\nmenu 40033\nmenu 40024\n", "nobin.inp"));
  const std::string log = s.log();
  const size_t plot = at(log, "<< menu 40022");
  ASSERT_NE(plot, std::string::npos) << log;
  EXPECT_EQ(at(log, "id=30102"), at(log, "id=30102", plot)) << log;  // not shown before Plot
  EXPECT_NE(at(log, "id=30102", plot), std::string::npos) << log.substr(plot);
  EXPECT_EQ(at(log, "\nbox ", plot), std::string::npos) << log.substr(plot);
}

// The summing rule chosen in Adding layers stands after another map is
// read: the pointer reads that map's first section summed by the rule, at
// the layer's highest and lowest grid points.
TEST(DensiviewSession, TheSumRuleOutlastsALoad) {
  const struct {
    const char* rule;
    int item;
    float (*kept)(float);
  } cases[] = {
      {"Sum Positive", 2, [](float v) { return v >= 0.0f ? v : 0.0f; }},
      {"Sum Negative", 3, [](float v) { return v < 0.0f ? v : 0.0f; }},
      {"Sum All", 1, [](float v) { return v; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    Session_Dir s;
    ASSERT_TRUE(s.fourier_ran("nacl.inp"));
    fs::copy_file(s.dir.path / "nacl.bin", s.dir.path / "copy.bin");
    densiview::Map_Data m;
    densiview::Map_View v;
    densiview::Edit_Job j;
    std::string why;
    ASSERT_TRUE(densiview::Read_Binary_Map((s.dir.path / "copy.bin").string(), m, v, j, why)) << why;
    // The layer z = 0 (33 x 33 points) holds both signs.
    int lo_i = 1, lo_k = 1, hi_i = 1, hi_k = 1;
    for (int i = 1; i <= 33; ++i)
      for (int k = 1; k <= 33; ++k) {
        if (m.Rho_Ext(i, k, 1) < m.Rho_Ext(lo_i, lo_k, 1)) lo_i = i, lo_k = k;
        if (m.Rho_Ext(i, k, 1) > m.Rho_Ext(hi_i, hi_k, 1)) hi_i = i, hi_k = k;
      }
    ASSERT_LT(m.Rho_Ext(lo_i, lo_k, 1), 0.0f);
    ASSERT_GT(m.Rho_Ext(hi_i, hi_k, 1), 0.0f);
    // Pixels of a grid point in the 900 x 680 window: the square section is
    // 0.68 of the height on each side, centred, its origin at the lower left.
    const double side = 0.68 * 680;
    const int ox = static_cast<int>(900 * 0.5 - 0.5 * side) + 1, oy = 680 - static_cast<int>(680 * 0.16) - 1;
    auto move = [&](int i, int k) {
      return "move " + std::to_string(static_cast<int>(std::lround(ox + side * (i - 1) / 32.0))) + " " +
             std::to_string(static_cast<int>(std::lround(oy - side * (k - 1) / 32.0))) + "\n";
    };
    ASSERT_TRUE(s.played("menu 40026\nfile nacl.bin\n"
                         "menu 40048\nset 1115 0\nset 1173 1\nselect 1098 " + std::to_string(c.item) +
                             "\nbutton 1\nmenu 40033\n"
                             "menu 40026\nfile copy.bin\nmenu 40030\n" + move(hi_i, hi_k) + move(lo_i, lo_k) +
                             "menu 40030\nmenu 40033\nmenu 40024\n",
                         ""));
    const std::string log = s.log();
    const size_t loaded = at(log, "<< file copy.bin");
    ASSERT_NE(loaded, std::string::npos) << log;
    size_t p = loaded;
    for (const auto& [i, k] : {std::pair{hi_i, hi_k}, std::pair{lo_i, lo_k}}) {
      p = at(log, "Density:", p);
      ASSERT_NE(p, std::string::npos) << log.substr(loaded);
      const float value = m.Rho_Ext(i, k, 1), read = static_cast<float>(std::atof(log.c_str() + p + 8));
      EXPECT_NEAR(read, c.kept(value), 0.05f * (1.0f + std::fabs(value))) << i << " " << k;
      ++p;
    }
  }
}

// Started on a control file, the program runs fourier on it, which reads
// it: a line the editor's own reader does not take (a distance list with
// more numbers) still gives the map.
TEST(DensiviewSession, AControlFileOnTheCommandLineGoesToFourier) {
  Session_Dir s;
  std::string job = s.read("nacl.inp");
  job.replace(job.find("Scan 4\n"), 7, "Scan 4\nList dist 0.5 3.5 90 7\n");
  job.replace(job.find("nacl.bin"), 8, "odd.bin");
  s.write("odd.inp", job);
  ASSERT_TRUE(s.played("answer ok\nmenu 40033\nmenu 40024\n", "odd.inp"));
  const std::string log = s.log();
  EXPECT_EQ(at(log, "Error reading the input file"), std::string::npos) << log;
  EXPECT_NE(at(log, "id=30102"), std::string::npos) << log;
  EXPECT_TRUE(s.exists("odd.bin"));
}

// While the error of a failed run stands (the control file opened, then
// run), Fourier Program does nothing.
TEST(DensiviewSession, FourierProgramDoesNothingWhileAnErrorStands) {
  Session_Dir s;
  s.write("bad.inp", job_without_its_reflections);
  ASSERT_TRUE(s.played("menu 40026\nfile bad.inp\nmenu 40005\nanswer ok\nmenu 40005\nanswer ok\nmenu 40024\n", ""));
  const std::string log = s.log();
  const size_t first = at(log, "Error opening the binary file bad.bin");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(at(log, "Error opening the binary file bad.bin", first + 1), std::string::npos) << log;
  EXPECT_EQ(at(log, "Fourier Program is running...", first), std::string::npos) << log;
}

// An ASCII section file shows the binary map beside it, read without its
// peak section: a map whose peaks are cut off is shown all the same.
// The peak labels drawn, in the order drawn.
std::vector<std::string> peak_labels(const std::string& log) {
  std::vector<std::string> labels;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    const size_t q = line.find(" \"Pk_");
    if (q == std::string::npos || line.find(" text ") == std::string::npos) continue;
    labels.push_back(line.substr(q + 2, line.find('"', q + 2) - q - 2));
  }
  return labels;
}

// An ASCII section file stands for the binary map of its stem.  Given on
// the command line that map is read whole, peaks included: the peaks drawn
// with the atoms are those of the binary map itself, and a map cut short in
// its peak section is refused as the binary map is.  Open reads the map's
// header and density only: no peaks, and the cut map is shown.
TEST(DensiviewSession, AnAsciiInputReadsItsPeaksOnlyFromTheCommandLine) {
  Session_Dir s;
  ASSERT_TRUE(s.fourier_ran("nacl.inp"));
  const std::string bytes = s.read("nacl.bin");
  ASSERT_GT(bytes.size(), 1u);
  s.write("cut.bin", bytes.substr(0, bytes.size() - 1));
  s.write("cut.asc", "a section\n");
  s.write("nacl.asc", "a section\n");
  const std::string peaks = "menu 40032\nanswer yes\nmenu 40033\nmenu 40024\n";
  ASSERT_TRUE(s.played(peaks, "nacl.bin"));
  const std::vector<std::string> of_the_map = peak_labels(s.log());
  ASSERT_FALSE(of_the_map.empty()) << s.log();
  const struct {
    const char* what;
    std::string script, args;
    bool peaks_drawn, refused;
  } cases[] = {
      {"nacl.asc on the command line", peaks, "nacl.asc", true, false},
      {"nacl.asc opened", "menu 40026\nfile nacl.asc\n" + peaks, "", false, false},
      {"cut.asc on the command line", "answer ok\nmenu 40024\n", "cut.asc", false, true},
      {"cut.asc opened", "menu 40026\nfile cut.asc\nmenu 40033\nmenu 40024\n", "", false, false},
      {"cut.bin on the command line", "answer ok\nmenu 40024\n", "cut.bin", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(s.played(c.script, c.args));
    const std::string log = s.log();
    EXPECT_EQ(at(log, "Error reading the binary file...( Peaks data...)") != std::string::npos, c.refused) << log;
    EXPECT_EQ(at(log, "id=30102") != std::string::npos, !c.refused) << log;
    if (c.peaks_drawn)
      EXPECT_EQ(peak_labels(log), of_the_map);
    else
      EXPECT_TRUE(peak_labels(log).empty()) << log;
  }
}

// Status part 2 names the file Open loaded and the control file fourier
// ran on; a map given on the command line leaves it blank.
TEST(DensiviewSession, TheStatusBarNamesTheFileOpenedOrRun) {
  Session_Dir s;
  ASSERT_TRUE(s.fourier_ran("nacl.inp"));
  fs::copy_file(s.dir.path / "nacl.bin", s.dir.path / "NACL.BIN");
  s.write("nacl.asc", "a section\n");
  std::string values;
  for (int n = 1; n <= 4 * 3 * 2; ++n) values += std::to_string(n) + ".0 ";
  s.write("bvs.map", "BVS Map Calculations\nNaCl test map\nCELL 5.64 5.64 5.64 90 90 90\nSPGR F m -3 m\n"
                     "! Grid values: ndimx,ndimy,ndimz [0,ndimx-1] [0,ndimy-1] [0,ndimz-1]\n"
                     "   GRID   4   3   2   0   3   0   2   0   1\nDENSITY_MAP\n" + values + "\n");
  const struct {
    std::string args, open, shown;
  } cases[] = {
      {"nacl.bin", "", ""},
      {"NACL.BIN", "", ""},
      {"nacl.asc", "", ""},
      {"bvs.map", "", ""},
      {"", "nacl.bin", "File: nacl.bin"},
      {"", "nacl.asc", "File: nacl.asc"},
      {"nacl.inp", "", "File: nacl.inp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args + c.open);
    const std::string open = c.open.empty() ? "" : "menu 40026\nfile " + c.open + "\n";
    ASSERT_TRUE(s.played(open + "menu 40033\nmenu 40024\nanswer no\n", c.args));
    const std::string log = s.log();
    EXPECT_NE(at(log, "id=30102"), std::string::npos) << log;  // the map was shown
    if (c.shown.empty())
      EXPECT_EQ(at(log, "status 0 part 2 \"File:"), std::string::npos) << log;
    else
      EXPECT_NE(at(log, "status 0 part 2 \"" + c.shown + "\""), std::string::npos) << log;
  }
}

// Output Fourier with no listing beside the job asks for one, with no
// condition on the name: a listing not there is shown empty, in the viewer
// as one that is there.
TEST(DensiviewSession, OutputFourierTakesTheListingNamed) {
  Session_Dir s;
  ASSERT_TRUE(s.fourier_ran("nacl.inp"));
  fs::rename(s.dir.path / "nacl.fout", s.dir.path / "kept.out");
  for (const char* name : {"kept.out", "nothere.out"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(s.played(std::string("menu 40026\nfile nacl.bin\nmenu 40033\nmenu 40008\nfile ") + name +
                             "\nmenu 40024\n",
                         ""));
    const std::string log = s.log();
    const size_t asked = at(log, "title=\"Load Output Fourier File\" filter=\"Fourier Output |*.out;*.fout|\" "
                                 "index=1 flags=none start=\"\"");
    ASSERT_NE(asked, std::string::npos) << log;
    const size_t viewer = at(log, "\"View of calculations\"", asked);
    EXPECT_NE(viewer, std::string::npos) << log.substr(asked);
    EXPECT_EQ(at(log.substr(0, viewer), "\nbox ", asked), std::string::npos) << log.substr(asked);
  }
  EXPECT_FALSE(s.exists("nothere.out"));
}

// A full disk: Save over an existing control file says why in a box and
// leaves the file as it was; so does the start directory at the exit.
// With room the job saved unchanged is its file, the user's lines kept.
TEST(DensiviewSession, AFailedSaveLeavesTheFileAndSaysWhy) {
  Session_Dir s;
  // The user's own note and a directive of their own in the control file.
  s.write("nacl.inp", "! my notes on NaCl\n" + s.read("nacl.inp") + "Wave 1.54\n");
  s.write("kept.inp", "an older control file\n");
  const std::string script =
      "menu 40026\nfile nacl.inp\nmenu 40010\nbutton 1\n"
      "menu 40027\nfile kept.inp\nanswer yes\nanswer ok\n"
      "menu 40024\nanswer no\n";
  ASSERT_TRUE(s.played(script, "", "KORV_TEST_WRITE_FAULT=10"));
  const std::string log = s.log();
  // (the name as the save dialog gives it back: whole, its folder current)
  const std::string whole = fs::canonical(s.dir.path).string() + "/kept.inp";
  EXPECT_NE(at(log, "Cannot open the input file: cannot write " + whole + ": No space left on device"), std::string::npos)
      << log;
  // The working directory that could not be remembered is not reported.
  EXPECT_EQ(at(log, "was not remembered"), std::string::npos) << log;
  EXPECT_EQ(s.read("kept.inp"), "an older control file\n");
  EXPECT_FALSE(s.exists(".densiview_dir"));
  // With room the same Save writes the job.
  ASSERT_TRUE(s.played("menu 40026\nfile nacl.inp\nmenu 40010\nbutton 1\nmenu 40027\nfile kept.inp\nanswer yes\n"
                       "menu 40024\nanswer no\n",
                       ""));
  // (the job as it was read, in the front end's layout: neither the
  // user's comment nor the directive after End)
  const std::string kept = s.read("kept.inp");
  EXPECT_EQ(kept.rfind(" !---- Title ----!\n Title  nacl point-atom fourier map", 0), 0u) << kept;
  EXPECT_EQ(kept.find("my notes"), std::string::npos) << kept;
  EXPECT_EQ(kept.find("Wave"), std::string::npos) << kept;
  EXPECT_NE(kept.find(" File fou nacl.fou\n File bin \n"), std::string::npos) << kept;
}


// The isosurface in a view along c: its plot box spans the window, the
// same share of it for NaCl (a = b = 5.64 Å) and for LaMnO3 (b/a =
// 7.6741/5.7329).  Without a bond list nothing else is drawn: no line of
// the foreground colour, 16777215.
TEST(DensiviewSession, IsosurfaceBoxSpansTheWindow) {
  const struct {
    const char* code;
    const char* data;
    double b_over_a;
  } jobs[] = {{"nacl", "nacl.fou", 1.0}, {"lamno3", "lamno3.msf", 7.6741 / 5.7329}};
  for (const auto& job : jobs) {
    SCOPED_TRACE(job.code);
    Session_Dir s;
    for (const std::string& f : {std::string(job.code) + ".inp", std::string(job.data)})
      if (!s.exists(f)) fs::copy_file(fs::path(DENSIVIEW_EXAMPLES) / f, s.dir.path / f);
    ASSERT_TRUE(s.played("menu 40076\n", std::string(job.code) + ".inp"));
    const std::string log = s.log();
    const size_t iso = at(log, "<< menu 40076");
    ASSERT_NE(iso, std::string::npos) << log;
    std::istringstream in(log.substr(iso));
    int x_lo = 1 << 20, x_hi = -x_lo, y_lo = x_lo, y_hi = -x_lo, polygons = 0, lines = 0;
    for (std::string line; std::getline(in, line);) {
      int x1 = 0, y1 = 0, x2 = 0, y2 = 0, colour = 0;
      if (std::sscanf(line.c_str(), "draw bitmap %*d line %d,%d %d,%d colour=%d", &x1, &y1, &x2, &y2, &colour) == 5 &&
          colour == 16777215)
        ++lines;
      if (std::sscanf(line.c_str(), "draw bitmap %*d polygon n=%*d bounds %d,%d %d,%d", &x1, &y1, &x2, &y2) != 4)
        continue;
      ++polygons;
      x_lo = std::min({x_lo, x1, x2});
      x_hi = std::max({x_hi, x1, x2});
      y_lo = std::min({y_lo, y1, y2});
      y_hi = std::max({y_hi, y1, y2});
    }
    EXPECT_EQ(lines, 0);
    ASSERT_GT(polygons, 100);
    // The surface's extents and a fifth of them more on each side span the
    // 900 x 680 picture: the surface takes 1/1.4 of each, whatever b/a.
    EXPECT_NEAR(x_hi - x_lo, 900 / 1.4, 3) << "b/a " << job.b_over_a;
    EXPECT_NEAR(y_hi - y_lo, 680 / 1.4, 3);
    EXPECT_NEAR(x_lo, 900 * 0.2 / 1.4, 3);
    EXPECT_NEAR(y_lo, 680 * 0.2 / 1.4, 3);
    // Inside the 900 x 680 window.
    EXPECT_GE(x_lo, 0);
    EXPECT_LT(x_hi, 900);
    EXPECT_GE(y_lo, 0);
    EXPECT_LT(y_hi, 680);
  }
}


// Contour 3D colours the surface in the 21 bands that the 20 levels of a map
// from -1 to 2 cut: level k at -1 + 3k/21, the band above it in level k's
// colour of Set #1, the band below level 1 in the black background. The map
// varies along b alone, in pairs of equal values, so that each pair gives a
// flat facet: one just below each level (0.03 under) and one just above it
// (0.01 over); a step between two pairs has their mean.
TEST(DensiviewSession, Contour3DColoursTheSurfaceInTheLevelBands) {
  const int set_1[20][3] = {{128, 255, 255}, {55, 255, 255}, {0, 255, 255}, {181, 218, 255}, {77, 166, 255},
                            {6, 131, 255},   {153, 153, 255}, {94, 94, 255}, {0, 0, 249},    {0, 0, 170},
                            {231, 81, 16},   {241, 107, 50}, {255, 128, 0}, {255, 152, 49}, {230, 169, 9},
                            {247, 189, 36},  {249, 205, 89}, {206, 191, 2}, {251, 232, 2},  {254, 240, 73}};
  std::vector<double> pairs{-1.0};
  for (int k = 1; k <= 20; ++k) {
    const double level = -1.0 + 3.0 * k / 21.0;
    pairs.push_back(level - 0.03);
    pairs.push_back(level + 0.01);
  }
  pairs.push_back(2.0);
  std::string values;
  for (double v : pairs)
    for (int twice = 0; twice < 2; ++twice)
      for (int x = 0; x < 2; ++x) values += std::to_string(v) + " ";
  const int ny = 2 * static_cast<int>(pairs.size());
  // Band of a facet's mean height, and the RGB integer of each band.
  auto band = [](double z) { return std::clamp(static_cast<int>(std::floor((z + 1.0) * 21.0 / 3.0)), 0, 20); };
  std::map<int, int> expected;  // colour -> facets
  auto colour = [&](int b) {
    return b == 0 ? 0 : set_1[b - 1][0] + 256 * set_1[b - 1][1] + 65536 * set_1[b - 1][2];
  };
  // Along b: a flat facet in each pair, a step to the next pair, and the step
  // from the last value back to the first (the section closes the cell);
  // two facets across a.
  for (size_t m = 0; m < pairs.size(); ++m) {
    expected[colour(band(pairs[m]))] += 2;
    expected[colour(band(0.5 * (pairs[m] + pairs[(m + 1) % pairs.size()])))] += 2;
  }
  // The levels themselves, by hand: each of the 21 bands is used.
  EXPECT_EQ(expected.size(), 21u);
  Session_Dir s;
  s.write("bands.map", "BVS Map Calculations\nbands\nCELL 5 5 5 90 90 90\nSPGR P 1\n"
                       "! Grid values: ndimx,ndimy,ndimz [0,ndimx-1] [0,ndimy-1] [0,ndimz-1]\n"
                       "   GRID   2   " + std::to_string(ny) + "   1   0   1   0   " + std::to_string(ny - 1) +
                           "   0   0\nDENSITY_MAP\n" + values + "\n");
  ASSERT_TRUE(s.played("menu 40075\nmenu 40033\nmenu 40024\nanswer no\n", "bands.map"));
  const std::string log = s.log();
  const size_t from = log.rfind("present surface"), to = log.find("present axes3d", from);
  ASSERT_NE(to, std::string::npos) << log;
  std::istringstream in(log.substr(from, to - from));
  std::map<int, int> used;
  for (std::string line; std::getline(in, line);) {
    const size_t solid = line.find(" solid colour=");
    if (line.find(" polygon ") != std::string::npos && solid != std::string::npos)
      ++used[std::atoi(line.c_str() + solid + 14)];
  }
  EXPECT_EQ(used, expected);
}

// Contour 3D of the first layer along c: the kit's three axes with their
// numbers and titles (x/a and y/b from 0 to 1, the density up to the map's
// maximum of 523.6, so 500 is its last number), seen from azimuth -90 and
// elevation 22.5 degrees: at the start, after a view turned by dragging is
// initialised, and after a map is loaded again. At that azimuth one floor
// edge runs across the picture and the other straight into the depth, drawn
// upright and foreshortened against the density axis by tan 22.5 = sqrt 2 - 1.
TEST(DensiviewSession, SurfaceHasItsThreeAxes) {
  const std::string turn = "down 1 400 300\nmove 500 250\nmove 600 200\nup 1 600 200\n";
  const struct {
    const char* what;
    std::string script;
  } cases[] = {
      {"start", "menu 40075\n"},
      {"turned, then initialised", "menu 40075\n" + turn + "menu 40044\n"},
      {"turned, then the map loaded again",
       "menu 40075\n" + turn + "menu 40033\nmenu 40026\nfile nacl.bin\nmenu 40022\nmenu 40075\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session_Dir s;
    ASSERT_TRUE(s.played(c.script, "nacl.inp"));
    const std::string log = s.log();
    const size_t surface = log.rfind("present axes3d");
    ASSERT_NE(surface, std::string::npos) << log;
    std::istringstream in(log.substr(surface, log.find("bitmap-put", surface) - surface));
    std::map<std::string, std::vector<int>> x_of;  // the pixel columns each text is written at
    std::vector<std::array<int, 4>> edges;          // the lines longer than a tick, in drawing order
    for (std::string line; std::getline(in, line);) {
      int x = 0, y = 0, x2 = 0, y2 = 0;
      char text[64] = {};
      if (std::sscanf(line.c_str(), "draw bitmap %*d text %d,%d \"%63[^\"]\"", &x, &y, text) == 3) x_of[text].push_back(x);
      if (std::sscanf(line.c_str(), "draw bitmap %*d line %d,%d %d,%d", &x, &y, &x2, &y2) == 4 &&
          std::abs(x2 - x) + std::abs(y2 - y) > 20)
        edges.push_back({x, y, x2, y2});
    }
    for (const char* t : {"x/a", "y/b", "Density", "0.0", "1.0", "500"}) EXPECT_EQ(x_of.count(t), 1u) << t;
    EXPECT_EQ(x_of.count("600"), 0u);
    // The two floor edges, then the density axis.
    ASSERT_EQ(edges.size(), 3u);
    const std::array<int, 4>&depth = edges[0], &across = edges[1], &up = edges[2];
    EXPECT_EQ(depth[0], depth[2]);
    EXPECT_EQ(across[1], across[3]);
    EXPECT_GT(std::abs(across[2] - across[0]), 300);
    EXPECT_EQ(up[0], up[2]);
    const double ratio = std::abs(depth[3] - depth[1]) / static_cast<double>(std::abs(up[3] - up[1]));
    EXPECT_NEAR(ratio, std::sqrt(2.0) - 1.0, 0.01);
  }
}


// The point fields of the plane dialog read as the library reads numbers:
// "0.5 0 0 pts" gives three numbers and the plane through (0, 0, 0),
// (0.5, 0, 0) and (0, 0.5, 0.5) of NaCl (a = 5.64) is drawn, its normal
// (0, -a^2/4, a^2/4) = (0, -7.952, 7.952); "0 +0.5 0" gives one, so P2
// stays at the origin on P1 and no plane is defined.
TEST(DensiviewSession, PlanePointFieldsReadThreeNumbers) {
  const struct {
    const char* p2;
    const char* seen;
  } cases[] = {
      {"0.5 0 0 pts", "status 0 part 1 \"Plane     0.000X    -7.952Y+      7.952Z"},
      {"0 +0.5 0", "text=\"The points aren\xE2\x80\x99t defining a plane\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.p2);
    Session_Dir s;
    const std::string script =
        std::string("menu 40038\nset 1095 0 0 0\nset 1096 ") + c.p2 + "\nset 1097 0 0.5 0.5\nbutton 1\nanswer ok\n";
    ASSERT_TRUE(s.played(script, "nacl.inp"));
    const std::string log = s.log();
    const size_t asked = at(log, "<< button 1", at(log, "<< menu 40038"));
    ASSERT_NE(asked, std::string::npos) << log;
    EXPECT_NE(at(log, c.seen, asked), std::string::npos) << log.substr(asked, 3000);
  }
}


// A recorded session that ends while the Levels dialog is served still
// ends: the kit's close request at the end of the input cancels the
// dialog, also with its colour or style dialog open over it.
TEST(DensiviewSession, ASessionEndingInTheLevelsDialogEnds) {
  const char* scripts[] = {"menu 40047\n", "menu 40047\nset 1089 5\nselect 1179 2\n", "menu 40047\nbutton 1243\n",
                           "menu 40047\nbutton 1244\nset 1246 3\n"};
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    Session_Dir s;
    ASSERT_TRUE(s.played(script, "nacl.inp", "timeout -s KILL 30"));
    const std::string log = s.log();
    const size_t shown = at(log, "id=114");
    ASSERT_NE(shown, std::string::npos) << log;
    EXPECT_NE(at(log, "close dialog", shown), std::string::npos) << log.substr(shown);
  }
}


// The colour and style dialogs of the Levels dialog are shown
// semi-modeless and served by the command's own loop: toolbar commands
// pressed meanwhile are read and dropped, so the view is still the first
// layer along c when the Levels dialog closes.
TEST(DensiviewSession, LevelSubDialogsDropToolbarCommands) {
  const struct {
    const char* what;
    const char* script;
    const char* dialog;
  } cases[] = {
      {"style", "menu 40047\nbutton 1244\nmenu 40034\nmenu 40036\nbutton 2\nbutton 2\n", "id=117"},
      {"colours", "menu 40047\nbutton 1243\nmenu 40034\nmenu 40036\nbutton 2\nbutton 2\n", "id=112"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session_Dir s;
    ASSERT_TRUE(s.played(c.script, "nacl.inp", "timeout -s KILL 30"));
    const std::string log = s.log();
    const size_t opened = at(log, c.dialog, at(log, "<< menu 40047"));
    ASSERT_NE(opened, std::string::npos) << log;
    const std::string line = log.substr(opened, log.find('\n', opened) - opened);
    EXPECT_NE(line.find("mode=semi-modeless"), std::string::npos) << line;
    const std::string after = log.substr(opened);
    EXPECT_EQ(after.find("<< menu 40034 (refused"), std::string::npos) << after;
    EXPECT_EQ(after.find("Layer X:"), std::string::npos) << after;
    EXPECT_EQ(after.find("Layer Z:   2/ 33"), std::string::npos) << after;
    EXPECT_NE(after.find("Layer Z:   1/ 33"), std::string::npos) << after;
  }
}


// The colour-set dialog shows both built-in sets, 20 swatches each in the
// colours of their levels (the kit's colour is r + 256 g + 65536 b).
TEST(DensiviewSession, ColourDialogShowsTheTwoBuiltInSets) {
  Session_Dir s;
  ASSERT_TRUE(s.played("menu 40047\nbutton 1243\nbutton 2\nbutton 2\n", "nacl.inp", "timeout -s KILL 30"));
  const std::string log = s.log();
  const size_t shown = at(log, "id=112");
  ASSERT_NE(shown, std::string::npos) << log;
  const std::string dump = log.substr(shown, log.find("<< ", shown) - shown);
  const auto colour = [](int r, int g, int b) { return std::to_string(r + 256 * g + 65536 * b); };
  const struct {
    int set, level, r, g, b;
  } cases[] = {{1, 1, 128, 255, 255}, {1, 10, 0, 0, 170}, {1, 20, 254, 240, 73},
               {2, 1, 68, 120, 57},   {2, 13, 238, 167, 242}, {2, 20, 3, 204, 255}};
  size_t swatches[2] = {0, 0};
  for (size_t p = dump.find("  label "); p != std::string::npos; p = dump.find("  label ", p + 1)) {
    const std::string line = dump.substr(p, dump.find('\n', p) - p);
    if (line.find("in 1298 ") != std::string::npos) ++swatches[0];
    if (line.find("in 1299 ") != std::string::npos) ++swatches[1];
  }
  EXPECT_EQ(swatches[0], 20u) << dump;
  EXPECT_EQ(swatches[1], 20u) << dump;
  EXPECT_NE(dump.find("group 1298 \"Set #1\""), std::string::npos) << dump;
  EXPECT_NE(dump.find("group 1299 \"Set #2\""), std::string::npos) << dump;
  for (const auto& c : cases) {
    const std::string want = "  label " + std::to_string(1299 + 20 * (c.set - 1) + c.level) + " in " +
                             std::to_string(1297 + c.set) + " \"   \" colours=" + colour(c.r, c.g, c.b) + "," +
                             colour(c.r, c.g, c.b);
    EXPECT_NE(dump.find(want), std::string::npos) << want << "\n" << dump;
  }
}


// Help > About: "Densiview Program", the version 04.06 and the date
// March - 2007, the name and the version in bold blue (0, 0, 255), the date
// in magenta (255, 0, 255), not bold.
TEST(DensiviewSession, AboutBoxInItsColours) {
  Session_Dir s;
  // (40033 leaves the graphics window for the main menu)
  ASSERT_TRUE(s.played("menu 40033\nmenu 40016\nbutton 1\n", "nacl.inp"));
  const std::string log = s.log();
  const size_t about = at(log, "id=113");
  ASSERT_NE(about, std::string::npos) << log;
  const std::string blue = std::to_string(255 * 65536), magenta = std::to_string(255 + 255 * 65536);
  for (const std::string f : {"1057 ", "1033 ", "1058 "}) {
    SCOPED_TRACE(f);
    const size_t field = log.find(" " + f, about);
    ASSERT_NE(field, std::string::npos) << log.substr(about, 800);
    const std::string line = log.substr(field, log.find('\n', field) - field);
    EXPECT_NE(line.find("colours=" + (f == "1058 " ? magenta : blue) + ",-1"), std::string::npos) << line;
    EXPECT_EQ(line.find(" bold") != std::string::npos, f != "1058 ") << line;
  }
}

// The LaMnO3 job's title (79 characters, in mixed case, after "Titl   " on a
// line of 86) is taken by fourier in lower case as far as the line's 80th
// column, its first 73 characters: the window's title (from the map
// fourier wrote) and fourier's listing show it so, and so does the Edit
// dialog's Title page (the job is the map's).
TEST(DensiviewSession, TitleThroughFourierInLowerCase) {
  Session_Dir s;
  s.copy(DENSIVIEW_EXAMPLES, {"lamno3.inp", "lamno3.msf"});
  ASSERT_TRUE(s.played("menu 40033\nmenu 40010\nanswer ok\nbutton 2\n", "lamno3.inp"));
  const std::string title = "LaMnO3 at 50 K, neutrons 1.5403 A (BT1, Cu 311): nuclear and magnetic structure";
  const std::string lower = "lamno3 at 50 k, neutrons 1.5403 a (bt1, cu 311): nuclear and magnetic str";
  const std::string log = s.log();
  // The window's title carries the title's 80 characters: the 73 and 7 blanks.
  EXPECT_NE(at(log, "title 0 \"Densiview Program: " + lower + std::string(80 - lower.size(), ' ') + "\""),
            std::string::npos)
      << log.substr(0, 4000);
  EXPECT_NE(at(log, "edit 1147 in 1146 \"\" = \"" + lower + "\""), std::string::npos);
  EXPECT_EQ(at(log, title), std::string::npos);
  // (the listing's headings carry the short title: 72 characters and "...")
  EXPECT_NE(at(s.read("lamno3.fout"), " !----  " + lower.substr(0, 72) + "...\n"), std::string::npos);
  // The menu's Open and Save carry no key, the dialog is "Input Data".
  EXPECT_NE(at(log, "item 40026 \"&Open\"\n"), std::string::npos) << log.substr(0, 3000);
  EXPECT_NE(at(log, "item 40027 \"&Save\"\n"), std::string::npos);
  EXPECT_NE(at(log, "caption=\"Input Data\""), std::string::npos);
  EXPECT_NE(at(log, "  group 1146 \"Title\"\n  edit 1147 in 1146 \"\""), std::string::npos);  // the title in its group box
}

// The LaMnO3 job of the examples in s, its group written as the tabulated
// Hermann-Mauguin symbol P n m a (the Space Group page of the editor offers
// the tabulated settings only; the example's Hall symbol -P 2ac 2n is the
// same setting, International Tables, Vol. A, No. 62).
void copy_lamno3_job(const Session_Dir& s) {
  s.copy(DENSIVIEW_EXAMPLES, {"lamno3.inp", "lamno3.msf"});
  std::string text = s.read("lamno3.inp");
  const std::string hall = "Spgr -P 2ac 2n";
  ASSERT_NE(text.find(hall), std::string::npos);
  text.replace(text.find(hall), hall.size(), "Spgr P n m a  ");
  s.write("lamno3.inp", text);
}

// The title field holds 80 characters: OK takes the first 80 typed, and
// Save writes them in the control file's 80-character field.
TEST(DensiviewSession, ATitleIsReadInItsEightyCharacters) {
  const std::string title = "LaMnO3 at 50 K, neutrons 1.5403 A (BT1, Cu 311): nuclear and magnetic structure";
  ASSERT_EQ(title.size(), 79u);
  const struct {
    std::string typed, saved;
  } cases[] = {
      {title + " (2)", title + " "},        // 83: the 80th is the blank
      {title + "!", title + "!"},           // 80: whole
      {title + "!abc", title + "!"},        // 83: cut after the 80th
      {"NaCl at 300 K", "NaCl at 300 K" + std::string(67, ' ')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Session_Dir s;
    copy_lamno3_job(s);
    ASSERT_TRUE(s.played("menu 40033\nmenu 40010\nset 1147 " + c.typed +
                             "\nbutton 1\nmenu 40027\nfile lamno3.inp\nanswer yes\nmenu 40024\nanswer no\n",
                         "lamno3.inp"));
    const std::string log = s.log();
    EXPECT_EQ(at(log, "Shorten it"), std::string::npos);
    const std::string saved = s.read("lamno3.inp");
    EXPECT_NE(saved.find(" Title  " + c.saved + "\n"), std::string::npos) << saved;
  }
}

// The map limits' Cancel leaves them as they were: the section still spans
// the whole of x after a maximum of 0.5 was typed and cancelled.
// The limits dialog has only OK; closed without it, the limits stay as
// they were, but the view goes back to the first layer, as after OK.
TEST(DensiviewSession, ClosedLimitsKeepTheLimitsAndGoBackToTheFirstLayer) {
  const char* ends[] = {"close dialog 110\n", "button 1\n"};
  for (const char* end : ends) {
    SCOPED_TRACE(end);
    Session_Dir s;
    ASSERT_TRUE(s.played(std::string("menu 40036\nmenu 40036\nmenu 40035\n") + end + "menu 40043\nfile layer.asc\n",
                         "nacl.inp"));
    EXPECT_NEAR(largest_u(s.read("layer.asc")), 1.0f, 1e-4f);
    const std::string log = s.log();
    EXPECT_EQ(at(log, "button 2 \"Cancel\""), std::string::npos);
    const size_t shown = at(log, "<< menu 40035");
    ASSERT_NE(shown, std::string::npos);
    EXPECT_NE(at(log, "\" Layer Z:   3/ 33           Z:  0.0625\""), std::string::npos) << log.substr(0, 4000);
    const size_t after = log.find(" Layer Z:", shown);
    ASSERT_NE(after, std::string::npos);
    EXPECT_EQ(log.substr(after, 39), " Layer Z:   1/ 33           Z:  0.0000\"");
  }
}

// Map limits beyond +-99 cells (3e9 left the layer's depth as stars on the
// status bar) are refused at OK with a box naming the field; Cancel then
// keeps the section as it was.
TEST(DensiviewSession, MapLimitsAreTakenAsTyped) {
  // The section along c spans x from its minimum to its maximum: the
  // ASCII section's last column is the maximum typed.
  const struct {
    const char* typed;
    float largest;
  } cases[] = {{"set 1074 100", 100.0f}, {"set 1074 2.5", 2.5f}, {"set 1074 1000", 1000.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Session_Dir s;
    ASSERT_TRUE(s.played(std::string("menu 40035\n") + c.typed + "\nbutton 1\nmenu 40043\nfile layer.asc\n",
                         "nacl.inp"));
    const std::string log = s.log();
    EXPECT_EQ(at(log, " must be a number"), std::string::npos) << log.substr(0, 3000);
    EXPECT_NEAR(largest_u(s.read("layer.asc")), c.largest, 1e-3f * c.largest);
  }
  // Atoms are drawn however wide the limits: the F-centred cell puts a Na
  // or Cl atom every half cell along x, on the rows y = 0, 1/2, 1 of the
  // layer z = 0 (and on z = +-1/32 none), so 2N + 1 sites on each row for x
  // up to N; each disc is followed at once by its label.
  for (const int cells : {1000, 20000}) {
    SCOPED_TRACE(cells);
    Session_Dir s;
    ASSERT_TRUE(s.played("menu 40035\nset 1074 " + std::to_string(cells) + "\nbutton 1\nmenu 40032\nanswer no\n"
                         "menu 40033\nmenu 40024\n",
                         "nacl.inp"));
    const std::string log = s.log();
    EXPECT_EQ(at(log, "atom positions"), std::string::npos);
    size_t labels = 0, label_after_disc = 0;
    bool last_was_disc = false;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
      if (line.find(" polygon n=48 ") != std::string::npos && line.find(" solid ") != std::string::npos) {
        last_was_disc = true;
        continue;
      }
      if (line.find(" text ") != std::string::npos &&
          (line.find("\"Na1") != std::string::npos || line.find("\"Cl1") != std::string::npos)) {
        ++labels;
        if (last_was_disc) ++label_after_disc;
      }
      last_was_disc = false;
    }
    EXPECT_EQ(labels, (2u * cells + 1u) * 3u);
    EXPECT_EQ(label_after_disc, labels);
  }
}

// A limit field that holds no number shows the dialog again without any
// box; the maximum of x then typed, 0.5, bounds the section.
TEST(DensiviewSession, AnUnreadableLimitShowsTheDialogAgain) {
  Session_Dir s;
  ASSERT_TRUE(s.played("menu 40035\nset 1074 half\nbutton 1\nset 1074 0.5\nbutton 1\nmenu 40043\nfile layer.asc\n",
                       "nacl.inp"));
  const std::string log = s.log();
  EXPECT_EQ(log.find("must be a number"), std::string::npos) << log.substr(0, 3000);
  EXPECT_NEAR(largest_u(s.read("layer.asc")), 0.5f, 1e-4f);
}

// Choosing "Sigma Values" fills Minimum and Maximum anew with the map's
// range in units of its sigma, whatever was typed there before.  The
// example's synthesis summed independently over the m-3m equivalents of its
// reflections on the 32^3 grid (its maximum 523.594 at 1/2 1/2 1/2 as the
// example's sources give) runs from -91.089 to 523.594 with sigma 17.1139:
// -5.3225 to 30.5947 sigma.
TEST(DensiviewSession, SigmaValuesFillTheLimitsInSigma) {
  Session_Dir s;
  ASSERT_TRUE(s.played("menu 40047\nset 1089 5\nselect 1179 2\nbutton 1\nmenu 40033\nmenu 40024\n", "nacl.inp"));
  const std::string log = s.log();
  const size_t closed = at(log, "close dialog", at(log, "<< menu 40047"));
  ASSERT_NE(closed, std::string::npos) << log;
  const std::string line = log.substr(closed, log.find('\n', closed) - closed);
  const auto value = [&](const std::string& field) {
    const size_t at_field = line.find(" " + field + "=\"");
    EXPECT_NE(at_field, std::string::npos) << line;
    return at_field == std::string::npos ? 1e9 : std::atof(line.c_str() + at_field + field.size() + 3);
  };
  EXPECT_NE(line.find("1179=2"), std::string::npos) << line;
  EXPECT_NEAR(value("1089"), -91.089 / 17.1139, 2e-3) << line;
  EXPECT_NEAR(value("1090"), 523.594 / 17.1139, 2e-3) << line;
}

// At start the popups Edit and Calculations are greyed as a whole (their
// items cannot be chosen); opening a control file enables both popups.
TEST(DensiviewSession, EditAndCalculationsPopupsAreGreyedUntilAJobIsOpen) {
  Session_Dir s;
  s.run("menu 40010\nmenu 40005\nmenu 40026\nfile nacl.inp\nmenu 40024\n", "");
  const std::string log = s.log();
  const size_t opened = at(log, "<< file nacl.inp");
  ASSERT_NE(opened, std::string::npos) << log;
  const std::string before = log.substr(0, opened), after = log.substr(opened);
  for (const char* line : {"menu-item 0 40011 \"&Edit\" disabled", "menu-item 0 40021 \"&Calculations\" disabled",
                           "(refused: menu item 40010 \"&Title\" under popup \"&Edit\" disabled)"})
    EXPECT_NE(at(before, line), std::string::npos) << line << "\n" << before;
  for (const char* line : {"menu-item 0 40011 \"&Edit\" enabled", "menu-item 0 40021 \"&Calculations\" enabled"})
    EXPECT_NE(at(after, line), std::string::npos) << line << "\n" << after;
  // The edit items themselves are not greyed one by one.
  EXPECT_EQ(at(log, "menu-item 0 40010 \"&Title\" disabled"), std::string::npos) << log;
}

// The LaMnO3 job's section with its atoms and peaks on (Active the Atoms,
// peaks too): the log from there on.
std::string lamno3_atoms_drawn() {
  Session_Dir s;
  s.copy(DENSIVIEW_EXAMPLES, {"lamno3.inp", "lamno3.msf"});
  EXPECT_TRUE(s.played("menu 40032\nanswer yes\n", "lamno3.inp"));
  const std::string log = s.log();
  const size_t shown = at(log, "<< answer yes");
  EXPECT_NE(shown, std::string::npos) << log;
  return shown == std::string::npos ? std::string() : log.substr(shown);
}

// A text's box in pixels.
struct Box {
  int x1, y1, x2, y2;
  std::string text;
};

// Atoms and peaks on the LaMnO3 section: every label stands beside a disc,
// clear of every disc's centre, and no two labels' boxes (left-justified text
// on its baseline, fixed metrics) overlap.
TEST(DensiviewSession, AtomLabelsStandBesideTheirDiscs) {
  const std::string drawn = lamno3_atoms_drawn();
  ASSERT_FALSE(drawn.empty());
  struct Disc {
    double x, y, r;
  };
  std::vector<Box> labels;
  std::vector<Disc> discs;
  std::istringstream in(drawn);
  for (std::string line; std::getline(in, line);) {
    int x = 0, y = 0, w = 0, h = 0, x2 = 0, y2 = 0;
    char text[64] = {};
    if (std::sscanf(line.c_str(), "draw bitmap %*d polygon n=48 bounds %d,%d %d,%d", &x, &y, &x2, &y2) == 4)
      discs.push_back({0.5 * (x + x2), 0.5 * (y + y2), 0.5 * (x2 - x)});
    else if (std::sscanf(line.c_str(), "draw bitmap %*d text %d,%d \"%63[^\"]\" size=%dx%d left", &x, &y, text, &w, &h) ==
                 5 &&
             line.find(" left ") != std::string::npos)
      labels.push_back({x, y - h, x + w * static_cast<int>(std::string(text).size()), y, text});
  }
  ASSERT_GE(discs.size(), 9u);
  ASSERT_GE(labels.size(), 8u);
  std::vector<std::string> names;
  for (size_t i = 0; i < labels.size(); ++i) {
    const Box& a = labels[i];
    names.push_back(a.text);
    for (size_t j = i + 1; j < labels.size(); ++j) {
      const Box& b = labels[j];
      EXPECT_FALSE(a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2) << a.text << " and " << b.text;
    }
    double nearest = 1e9;
    for (const Disc& d : discs) {
      EXPECT_FALSE(d.x > a.x1 && d.x < a.x2 && d.y > a.y1 && d.y < a.y2) << a.text << " covers " << d.x << "," << d.y;
      const double dx = std::max({a.x1 - d.x, 0.0, d.x - a.x2}), dy = std::max({a.y1 - d.y, 0.0, d.y - a.y2});
      nearest = std::min(nearest, std::hypot(dx, dy) - d.r);
    }
    EXPECT_LE(nearest, 8.0) << a.text << " is far from every disc";  // beside one: a few pixels off its rim
  }
  // The peak found 3 pixels from La1 lies within 0.25 A of it: the file lists La1 with that peak's
  // number, and the peak is not drawn a second time.
  EXPECT_NE(std::find(names.begin(), names.end(), "La1"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "Pk_1"), names.end());
}

// Save over the control file read writes the job in the front end's layout,
// edited or not: the title row holds the title of the map the start's run
// wrote (lower-cased, the 73 characters of its line's first 80, in a field
// of 80) or the one typed, then the cell row.
TEST(DensiviewSession, SaveWritesTheFrontEndsLayout) {
  const std::string lower = "lamno3 at 50 k, neutrons 1.5403 a (bt1, cu 311): nuclear and magnetic str";
  const struct {
    const char* what;
    const char* edit;
    std::string title;
  } cases[] = {
      {"the title edited", "menu 40010\nset 1147 LaMnO3 at 50 K\nbutton 1\n", "LaMnO3 at 50 K" + std::string(66, ' ')},
      {"the title page closed with OK", "menu 40010\nbutton 1\n", lower + std::string(7, ' ')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session_Dir s;
    copy_lamno3_job(s);
    ASSERT_TRUE(s.played("menu 40033\n" + std::string(c.edit) + "menu 40027\nfile lamno3.inp\nanswer yes\n"
                         "menu 40024\nanswer no\n",
                         "lamno3.inp"));
    const std::string after = s.read("lamno3.inp");
    EXPECT_EQ(after.rfind(" !---- Title ----!\n Title  " + c.title + "\n \n !---- Cell Parameters ----!\n Cell ", 0), 0u)
        << after;
    EXPECT_NE(after.find("\n !---- End of Directives ----!\n End \n"), std::string::npos) << after;
  }
}

// Save makes the folder of the file chosen the current directory: the
// directory kept at the exit is that folder, and Fourier Program runs the
// file saved there.
TEST(DensiviewSession, SaveMakesItsFolderCurrent) {
  Session_Dir s;
  fs::create_directories(s.dir.path / "sub");
  fs::copy_file(s.dir.path / "nacl.fou", s.dir.path / "sub" / "nacl.fou");
  ASSERT_TRUE(s.played("menu 40026\nfile nacl.inp\nmenu 40010\nbutton 1\nmenu 40027\nfile sub/saved.inp\nmenu 40005\n"
                       "menu 40033\nmenu 40024\nanswer no\n",
                       ""));
  EXPECT_TRUE(s.exists("sub/saved.inp")) << s.log();
  std::string kept = s.read(".densiview_dir");
  while (!kept.empty() && (kept.back() == '\n' || kept.back() == '/')) kept.pop_back();
  EXPECT_EQ(fs::path(kept), fs::canonical(s.dir.path / "sub")) << s.log();
  EXPECT_TRUE(s.exists("sub/saved.bin")) << s.log();
}

// The isosurface looks for the bond list CODE.enl each time it starts: a
// list written after the map was loaded (here the control file saved
// under that name, no bond list at all) is read, and refused by its line.
// (Plot comes back to the surface as it was left; Contour 2D, then
// Isosurface, starts it anew.)
TEST(DensiviewSession, TheIsosurfaceLooksForItsBondListEachTime) {
  Session_Dir s;
  ASSERT_TRUE(s.fourier_ran("nacl.inp"));
  ASSERT_FALSE(s.exists("nacl.enl"));
  ASSERT_TRUE(s.played("menu 40076\nmenu 40033\nmenu 40010\nbutton 1\nmenu 40027\nfile nacl.enl\nmenu 40022\n"
                       "menu 40072\nmenu 40076\nanswer ok\nmenu 40033\nmenu 40024\nanswer no\n",
                       "nacl.bin"));
  const std::string log = s.log();
  const size_t saved = at(log, "<< file nacl.enl");
  ASSERT_NE(saved, std::string::npos) << log;
  EXPECT_EQ(at(log.substr(0, saved), "of nacl.enl"), std::string::npos);
  EXPECT_NE(at(log, "Atom number, operator and number of bonds expected in line 2 of nacl.enl", saved),
            std::string::npos)
      << log.substr(saved);
}

// The isosurface of the NaCl map: Limits about the Cl site (1/2, 0, 0)
// with a range of 3 A and of 1.5 A march the surface over boxes of 3 and
// 1.5 A, so the smaller draws fewer of its polygons. With the bond list
// (nacl.enl) the box is its atoms' instead, whatever the range. The dialog
// opens again at its start values, 0 and 3 A.
TEST(DensiviewSession, IsosurfaceLimitsTakeTheValuesTyped) {
  std::map<std::string, int> polygons;
  for (const std::string key : {"3.00", "1.50", "3.00 enl", "1.50 enl"}) {
    SCOPED_TRACE(key);
    const std::string range = key.substr(0, 4);
    Session_Dir s;
    if (key.size() > 4) s.copy(DENSIVIEW_EXAMPLES, {"nacl.enl"});
    ASSERT_TRUE(s.played("menu 40076\nmenu 40035\nset 1260 " + range + "\nset 1261 0.5\nset 1262 0\nset 1263 0\n"
                         "button 1\nmenu 40035\nbutton 2\n",
                         "nacl.inp"));
    const std::string log = s.log();
    const size_t drawn = at(log, "<< button 1"), again = at(log, "<< menu 40035", drawn);
    ASSERT_NE(again, std::string::npos) << log;
    std::istringstream in(log.substr(drawn, again - drawn));
    for (std::string line; std::getline(in, line);) polygons[key] += line.find(" polygon ") != std::string::npos;
    EXPECT_NE(at(log, "close dialog 1 values 1261=\"0.0000\" 1262=\"0.0000\" 1263=\"0.0000\" 1260=\"3.00\"", again),
              std::string::npos)
        << log.substr(again);
  }
  EXPECT_GT(polygons["1.50"], 0);
  EXPECT_LT(polygons["1.50"], polygons["3.00"]);
  EXPECT_GT(polygons["1.50 enl"], 0);
  EXPECT_EQ(polygons["1.50 enl"], polygons["3.00 enl"]);
}

// The same section: every atom is a filled disc with its label at the
// disc's point (the text's start at the disc's centre).
TEST(DensiviewSession, AtomLabelsStandAtTheirDiscs) {
  const std::string drawn = lamno3_atoms_drawn();
  ASSERT_FALSE(drawn.empty());
  std::vector<std::pair<int, int>> centres, labels;
  int rings = 0;
  std::istringstream in(drawn);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("draw bitmap 1 ", 0) != 0) continue;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (line.find(" polygon n=48 ") != std::string::npos) {
      rings += line.find(" outline ") != std::string::npos;
      const size_t b = line.find("bounds ");
      if (line.find(" outline ") == std::string::npos && b != std::string::npos &&
          std::sscanf(line.c_str() + b, "bounds %d,%d %d,%d", &x1, &y1, &x2, &y2) == 4)
        centres.push_back({(x1 + x2) / 2, (y1 + y2) / 2});
      continue;
    }
    int x = 0, y = 0, w = 0, h = 0;
    char text[64] = {}, just[16] = {};
    if (std::sscanf(line.c_str(), "draw bitmap 1 text %d,%d \"%63[^\"]\" size=%dx%d %15s", &x, &y, text, &w, &h, just) == 6 &&
        std::string(just) == "left" && std::isalpha(static_cast<unsigned char>(text[0])))
      labels.push_back({x, y});
  }
  ASSERT_GE(centres.size(), 9u);
  ASSERT_GE(labels.size(), 8u);
  for (const auto& [x, y] : labels) {
    bool at_disc = false;
    for (const auto& [cx, cy] : centres) at_disc = at_disc || (std::abs(cx - x) <= 1 && std::abs(cy - y) <= 1);
    EXPECT_TRUE(at_disc) << x << "," << y;
  }
  EXPECT_EQ(rings, 0);
}

// The start of the Open dialog of a start without a file: the folder the
// start went to (the toolbar's last directory before the directory file),
// followed by the separator; after a command-line file whose folder is not
// there, the current folder.
TEST(DensiviewSession, OpenStartsAtTheFolderTheStartFound) {
  const struct {
    const char* what;
    const char* directory_file;  // folder under the session's, "" for none
    const char* toolbar;         // the same for tpv.set's LastDirectory
    const char* args;
    std::string script;
    const char* start;  // folder under the session's
  } cases[] = {
      {"directory file", "kept job", "", "", "", "kept job"},
      {"toolbar settings before the directory file", "kept job", "tool.bar", "", "", "tool.bar"},
      {"argument in a folder that is not there", "kept job", "", "no/none.inp", "answer ok\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session_Dir s;
    const std::string root = fs::canonical(s.dir.path).string();
    for (const char* f : {c.directory_file, c.toolbar})
      if (*f != '\0') fs::create_directories(s.dir.path / f);
    if (*c.directory_file != '\0')
      s.write(".densiview_dir", root + "/" + c.directory_file + "\n");
    if (*c.toolbar != '\0') {
      fs::create_directories(s.dir.path / ".pvs");
      korv::test::write_file((s.dir.path / ".pvs" / "tpv.set").string(),
                             "!  Toolbar\n  LastDirectory = " + root + "/" + c.toolbar + "\n");
    }
    ASSERT_TRUE(s.played(c.script + "menu 40026\nanswer cancel\nmenu 40024\n", c.args));
    const std::string log = s.log();
    const std::string want = root + "/" + (*c.start != '\0' ? std::string(c.start) + "/" : std::string());
    EXPECT_NE(at(log, "title=\"Load Input File\" filter=\"Fourier Input File|*.inp;*.bin;*.asc;*.map|\" index=1 "
                      "flags=prompt,change-dir start=\"" + want + "\"\n"),
              std::string::npos)
        << want << "\n" << log;
  }
}

// A control file on the command line: its run enables the editor and the
// map's commands only when the map was read.  After a run that fails (its
// reflection file is missing) the Edit popup and Fourier Program stay off,
// and Output Fourier shows the listing with fourier's error; the box gives
// that error after one blank.
TEST(DensiviewSession, AFailedRunAtTheStartLeavesTheEditorOff) {
  const struct {
    const char* job;
    bool edit;  // the Cell Parameters page opens
  } cases[] = {{"bad.inp", false}, {"nacl.inp", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.job);
    Session_Dir s;
    s.write("bad.inp", "Title bad\nCell 5.64 5.64 5.64 90 90 90\nSpgr F m -3 m\nFourier fobs\nFile fou none.fou\n"
                           "Form h k l fo fc phase\nFile bin bad.bin\nEnd\n");
    const std::string script = std::string(c.edit ? "menu 40033\nmenu 40013\nbutton 2\n" : "answer ok\nexpect-refused\nmenu 40013\n") +
                               "expect-refused\nmenu 40005\nmenu 40008\nmenu 40024\n";
    ASSERT_TRUE(s.played(script, c.job));
    const std::string log = s.log();
    EXPECT_EQ(at(log, "(refused: menu item 40013 \"&Cell Parameters\" under popup \"&Edit\" disabled) expected") ==
                  std::string::npos,
              c.edit)
        << log;
    EXPECT_EQ(at(log, "caption=\"Input Data\"") != std::string::npos, c.edit) << log;
    // Fourier Program is off after either: the map of the file just run is shown.
    EXPECT_NE(at(log, "(refused: menu item 40005 \"Fourier Program\" disabled) expected"), std::string::npos) << log;
    const size_t output = at(log, "<< menu 40008");
    ASSERT_NE(output, std::string::npos) << log;
    EXPECT_NE(at(log, "open child 1 \"View of calculations\"", output), std::string::npos) << log.substr(output);
    if (!c.edit) {
      EXPECT_NE(at(log, "text=\"Error opening the binary file bad.bin: fourier wrote none (Opening the HKL - F's Data File: none.fou)\""),
                std::string::npos)
          << log;
      EXPECT_EQ(at(log, "Calculations:  "), std::string::npos);
    }
  }
}

// Fourier Program from the menu on a job without a Grid line: fourier
// chooses the grid, 4 x 5.64 A = 22.56, 23 points rounded up to the power
// of two 32.  Without an edit, and after an edit that was saved, the editor
// then shows the map's job (the grid 32, the F000 it was run with); an edit
// not saved stays in the editor (F000 50 over the file's 112, the grid
// automatic) and Quit still asks about it.
TEST(DensiviewSession, FourierProgramTakesTheMapsJobButKeepsAnUnsavedEdit) {
  const std::string edit = "menu 40015\nset 1014 50\nbutton 1\n";
  const struct {
    const char* what;
    std::string before_run;
    bool page;  // the Fourier page after the run, else Quit at once
    const char* f000;
    const char* nx;
    bool asked;
  } cases[] = {
      {"no edit", "", true, "112.000", "32", false},
      {"an edit not saved: the page (cancelled, Quit still asks)", edit, true, "50.000", "", true},
      {"an edit not saved: Quit", edit, false, "", "", true},
      {"an edit saved: the page", edit + "menu 40027\nfile auto.inp\nanswer yes\n", true, "50.000", "32", false},
      {"an edit saved: Quit", edit + "menu 40027\nfile auto.inp\nanswer yes\n", false, "", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session_Dir s;
    std::string job = s.read("nacl.inp");
    const size_t grid = job.find("Grid 32 32 32\n");
    ASSERT_NE(grid, std::string::npos);
    job.erase(grid, 14);
    job.replace(job.find("nacl.bin"), 8, "auto.bin");
    s.write("auto.inp", job);
    const std::string script = "menu 40026\nfile auto.inp\n" + c.before_run + "menu 40005\nmenu 40033\n" +
                               (c.page ? "menu 40015\nbutton 2\n" : "") + "menu 40024\nanswer no\n";
    ASSERT_TRUE(s.played(script, ""));
    const std::string log = s.log();
    const size_t left = at(log, "<< menu 40033");
    ASSERT_NE(left, std::string::npos) << log;
    EXPECT_TRUE(s.exists("auto.bin"));
    if (c.page) {
      const size_t page = at(log, "<< menu 40015", left);
      ASSERT_NE(page, std::string::npos) << log;
      EXPECT_NE(at(log, std::string("real 1014 in 1001 \"F000:\" = \"") + c.f000 + "\"", page), std::string::npos)
          << log.substr(page, 3000);
      EXPECT_NE(at(log, std::string("integer 1025 in 1003 \"Nx\" = \"") + c.nx + "\"", page), std::string::npos)
          << log.substr(page, 3000);
    }
    EXPECT_EQ(at(log, "Do you want to save the last modifications?", left) != std::string::npos, c.asked)
        << log.substr(left);
  }
}

// The listing's window closed, in the main window or in the graphics
// window, is recorded closed: the help page opened next (which the kit
// gives the same window number) stays open when Output Fourier opens the
// listing again.
TEST(DensiviewSession, AListingClosedInTheGraphicsWindowIsRecordedClosed) {
  const struct {
    const char* where;
    std::string close;
  } cases[] = {
      {"main window", "menu 40008\nclose @1\nmenu 40022\nmenu 40033\n"},
      {"graphics window", "menu 40008\nmenu 40022\nclose @1\nmenu 40033\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    Session_Dir s;
    fs::create_directories(s.dir.path / "suite" / "Html");
    korv::test::write_file((s.dir.path / "suite" / "Html" / "fourier.html").string(), "<html><p>help</p></html>\n");
    ASSERT_EQ(s.run("menu 40033\n" + c.close + "menu 40029\nmenu 40008\nmenu 40024\n", "nacl.inp",
                    "PRAVELIN=" + shell_quoted((s.dir.path / "suite").string())),
              0)
        << s.read("out.txt");
    const std::string log = s.log();
    const size_t help = at(log, "<< menu 40029");
    ASSERT_NE(help, std::string::npos) << log;
    EXPECT_NE(at(log, "open child 1 \"Help\"", help), std::string::npos) << log.substr(help);
    const size_t again = at(log, "<< menu 40008", help), quit = at(log, "<< menu 40024", help);
    ASSERT_NE(quit, std::string::npos) << log.substr(help);
    const std::string between = log.substr(again, quit - again);
    EXPECT_EQ(at(between, "close child"), std::string::npos) << between;
    EXPECT_NE(at(between, "\"View of calculations\""), std::string::npos) << between;
  }
}


// Quit asks to save an edit that was not saved, also after the save dialog
// or another edit dialog was cancelled; without an edit it is not asked.
TEST(DensiviewSession, QuitAsksForAnEditThatWasNotSaved) {
  const std::string edit = "menu 40015\nset 1014 50\nbutton 1\n";
  const struct {
    const char* what;
    std::string script;
    bool asked;
    bool no_reflections = false;  // fourier fails on the job
  } cases[] = {
      {"no edit", "", false},
      {"an edit", edit, true},
      {"an edit, the save cancelled", edit + "menu 40027\nanswer cancel\n", true},
      {"an edit, another edit dialog cancelled", edit + "menu 40015\nbutton 2\n", true},
      {"an edit saved (a save leaves the mark of a changed job)", edit + "menu 40027\nfile nacl.inp\nanswer yes\n",
       true},
      // fourier started but failed: the run still clears the mark of the saved edit.
      {"an edit saved, then a failed run",
       edit + "menu 40027\nfile nacl.inp\nanswer yes\nmenu 40005\nanswer ok\n", false, true},
      {"an edit not saved, then a failed run", edit + "menu 40005\nanswer ok\n", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session_Dir s;
    if (c.no_reflections) fs::remove(s.dir.path / "nacl.fou");
    ASSERT_TRUE(s.played("menu 40026\nfile nacl.inp\n" + c.script + "menu 40024\nanswer no\n", ""));
    const std::string log = s.log();
    const size_t quit = at(log, "<< menu 40024");
    ASSERT_NE(quit, std::string::npos) << log;
    EXPECT_EQ(at(log, "Do you want to save the last modifications?", quit) != std::string::npos, c.asked)
        << log.substr(quit);
  }
}

}  // namespace densiview_session_test
