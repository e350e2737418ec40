/*
 * Runs the hardcopy functions against a scripted recording backend and reads back the files they
 * write. The fixture gives each test a scratch directory and opens a profile in a test window; the
 * script then answers the dialogs in the order in which they appear. The files are examined
 * directly first, and then by outside programs or Python modules where these are installed.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "curvidex_hardcopy.h"
#include "curvidex_open_files.h"
#include "curvidex_plot_state.h"
#include "curvidex_plot_test_window.h"
#include "curvidex_redraw.h"
#include "korv_gui.h"
#include "korv_test_files.h"
#include "korv_test_shell.h"

namespace curvidex_hardcopy_test {

using korv::test::shell_quoted;

using namespace curvidex;
namespace fs = std::filesystem;
namespace gui = korv::gui;

// The shell's command -v exits with 0 only for a name it can resolve, so the exit status alone
// answers the question.
bool hardcopy_test_have(const char* program) {
  return std::system(("command -v " + std::string(program) + " > /dev/null 2>&1").c_str()) == 0;
}
// The import is tried in the same interpreter that the checks below run, since a module can be
// installed for one Python and absent from another.
bool hardcopy_test_module(const char* module) {
  return std::system(("/usr/bin/python3 -c 'import " + std::string(module) + "' > /dev/null 2>&1").c_str()) == 0;
}
// Runs a line; its standard output, or "FAILED" when it failed.
std::string hardcopy_test_output(const std::string& line, const fs::path& dir) {
  // Each call overwrites out.txt in the test's directory, so a result has to be read before the
  // next command runs.
  const fs::path out = dir / "out.txt";
  if (std::system((line + " > " + shell_quoted(out.string()) + " 2>/dev/null").c_str()) != 0) return "FAILED";
  return korv::test::read_file(out.string());
}

// The LaMnO3 profile on the recording backend, exported from scripts.
struct Exports : ::testing::Test {
  fs::path dir;
  gui::ResourceSet set;
  void SetUp() override {
    // The counter is shared by the tests of one process, so each SetUp asks for a directory name
    // of its own.
    static int made = 0;
    dir = korv::test::scratch_directory("curvidex_hardcopy" + std::to_string(++made));
  }
  void TearDown() override {
    // The profiles, the backend and the resources live outside the fixture object, so they are
    // reset here before the next test starts.
    Clear_All_Profiles();
    gui::finish_gui();
    gui::resource_use(gui::ResourceSet{});
  }
  void start(const std::string& script) {
    // The backend takes the whole script at initialisation, so a test must have put all its
    // answers together before it calls start.
    gui::init_gui(gui::recording_backend(script));
    ASSERT_NO_FATAL_FAILURE(curvidex::test::Open_Test_Window(set, CURVIDEX_RES, 800, 500));
    // Mode none zeroes the profile count and clears the axis texts, so the file opened next begins
    // from an empty plot.
    Set_Mode_None();
    Open_Prf_File(std::string(CURVIDEX_PRF_DATA) + "/lamno3.prf");
    Plot_ReMake();
  }
  std::string path(const char* name) const { return (dir / name).string(); }
};

TEST_F(Exports, SvgAndPostScriptHoldThePlotAndTheNameStamp) {
  // The select, button, file and first hardcopy lines answer Export_Graphics; the last line
  // answers the options dialog of Print_Plot and replaces the offered filename.ps.
  start("select 1020 2\nbutton 1\nfile " + path("plot.svg") + "\nhardcopy " + gui::quoted(path("plot.svg")) +
        "\nhardcopy " + gui::quoted(path("print.ps")) + "\n");
  Export_Graphics();
  Print_Plot();
  ASSERT_TRUE(fs::exists(path("plot.svg"))) << gui::recording_log().substr(0, 2000);
  ASSERT_TRUE(fs::exists(path("print.ps")));
  const std::string svg = korv::test::read_file(path("plot.svg"));
  // The stamp in the lower right corner of the page (y downwards in SVG).
  const size_t stamp = svg.find(">Curvidex-2006 Version: 0.50");
  ASSERT_NE(stamp, std::string::npos);
  // Searching backwards from the stamp finds the opening tag of the text element that holds it,
  // and the position is read from there.
  const size_t open = svg.rfind("<text", stamp);
  float sx = 0, sy = 0, width = 0, height = 0;
  ASSERT_EQ(std::sscanf(svg.c_str() + open, "<text x=\"%f\" y=\"%f\"", &sx, &sy), 2);
  const size_t view = svg.find("viewBox=\"");
  ASSERT_NE(view, std::string::npos);
  ASSERT_EQ(std::sscanf(svg.c_str() + view, "viewBox=\"0 0 %f %f\"", &width, &height), 2);
  // On a page of 800 by 500, for example, the stamp would have to start right of x = 600 and below
  // y = 475.
  EXPECT_GT(sx, 0.75f * width);
  EXPECT_GT(sy, 0.95f * height);
  EXPECT_NE(svg.find("2theta"), std::string::npos) << "the x label [" << Plot_State.x_label << "]";
  const std::string ps = korv::test::read_file(path("print.ps"));
  EXPECT_NE(ps.find("Curvidex-2006 Version: 0.50"), std::string::npos);
  if (hardcopy_test_have("rsvg-convert")) {
    EXPECT_NE(hardcopy_test_output("rsvg-convert -w 300 -h 200 -o " + shell_quoted(path("svg.png")) + " " +
        shell_quoted(path("plot.svg")),
                                   dir),
              "FAILED");
  }
  if (hardcopy_test_have("gs")) {
    // Ghostscript reads the page; the ink it counts is not nothing.
    const std::string ink = hardcopy_test_output(
        "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=inkcov -o - " + shell_quoted(path("print.ps")), dir);
    // The inkcov device prints one fraction of the page for each of the four inks, so a blank page
    // gives four zeros and fails the sum below.
    ASSERT_NE(ink, "FAILED");
    double c = 0, m = 0, y = 0, k = 0;
    ASSERT_EQ(std::sscanf(ink.c_str(), "%lf %lf %lf %lf", &c, &m, &y, &k), 4) << ink;
    EXPECT_GT(c + m + y + k, 0.01) << ink;
  }
}

// Dialog 122 is one group of six formats: the Windows metafiles greyed off
// Windows, the CGM choice writes a metafile (its first element BEGIN
// METAFILE: class 0, id 1 in the header word, ISO/IEC 8632-3).
TEST_F(Exports, TheCgmChoiceWritesAMetafileAndTheWindowsOneIsGreyed) {
  // Choice 6 is tried first and has to be refused, because Export_Graphics disables it off
  // Windows; the export then goes on with choice 5.
  start("expect-refused\nselect 1020 6\nselect 1020 5\nbutton 1\nfile " + path("plot.cgm") + "\nhardcopy " +
        gui::quoted(path("plot.cgm")) + "\n");
  Export_Graphics();
  const std::string log = gui::recording_log();
  EXPECT_NE(log.find("\"Computer Graphics Metafile (CGM)\"|\"Windows Metafile (XMF, EMF)\"(disabled) = 1"),
            std::string::npos)
      << log;
  ASSERT_TRUE(fs::exists(path("plot.cgm"))) << log;
  const std::string cgm = korv::test::read_file(path("plot.cgm"));
  ASSERT_GE(cgm.size(), 4u);
  // The word is put together high byte first, through unsigned char so that a byte above 127 does
  // not turn negative. Bytes 0x00 0x3F give 0x003F: the top four bits are 0, the next seven are 1,
  // and the low five are not tested.
  const int head = (static_cast<unsigned char>(cgm[0]) << 8) | static_cast<unsigned char>(cgm[1]);
  EXPECT_EQ(head >> 12, 0);
  EXPECT_EQ((head >> 5) & 127, 1);
  EXPECT_NE(cgm.find("Curvidex-2006 Version: 0.50"), std::string::npos) << "the name stamp";
}

TEST_F(Exports, BitmapsAndDxfAreNotBlank) {
  std::string script;
  for (const auto& [choice, name] : std::vector<std::pair<int, std::string>>{
           {3, "plot.png"}, {3, "plot.bmp"}, {3, "plot.pcx"}, {4, "plot.dxf"}})
    script += "select 1020 " + std::to_string(choice) + "\nbutton 1\nfile " + path(name.c_str()) + "\nhardcopy " +
              gui::quoted(path(name.c_str())) + "\n";
  // One start serves all four exports, so the script blocks must stand in the order in which the
  // loop below uses them.
  start(script);
  for (int k = 0; k < 4; ++k) Export_Graphics();
  for (const char* f : {"plot.png", "plot.bmp", "plot.pcx", "plot.dxf"})
    EXPECT_TRUE(fs::exists(path(f))) << f << gui::recording_log().substr(0, 2000);
  // GTEST_SKIP leaves the test at once: the existence checks above have already counted, and
  // nothing below runs.
  if (!hardcopy_test_module("PIL")) GTEST_SKIP() << "python3-pil not installed";
  for (const char* f : {"plot.png", "plot.bmp", "plot.pcx"}) {
    const std::string colours = hardcopy_test_output(
        "/usr/bin/python3 -c \"import sys; from PIL import Image; print(len(Image.open(sys.argv[1]).convert('RGB').getcolors(1 << 20)))\" " + shell_quoted(path(f)),
        dir);
    // There is one entry for each distinct colour, so an empty page would give 1. The text FAILED
    // becomes 0 in atoi and fails here too.
    EXPECT_GT(std::atoi(colours.c_str()), 3) << f << ": " << colours;
  }
  if (!hardcopy_test_module("ezdxf")) GTEST_SKIP() << "python3-ezdxf not installed";
  const std::string lines = hardcopy_test_output(
      "/usr/bin/python3 -c \"import sys, ezdxf; print(len(ezdxf.readfile(sys.argv[1]).modelspace()))\" " +
      shell_quoted(path("plot.dxf")),
      dir);
  EXPECT_GT(std::atoi(lines.c_str()), 100) << lines;
}

// Dialog 122's Cancel goes on with the chosen format to the file dialog
// ("Exporting Graphics", its name "filename"); Cancel there writes nothing.
TEST_F(Exports, CancelInTheFormatDialogGoesOnToTheFileDialog) {
  // In the first round both the format dialog and the file dialog are cancelled; in the second
  // only the format dialog is, and the file dialog gets a name.
  start("select 1020 2\nbutton 2\nanswer cancel\nselect 1020 2\nbutton 2\nfile " + path("after.svg") + "\nhardcopy " +
        gui::quoted(path("after.svg")) + "\n");
  Export_Graphics();
  EXPECT_TRUE(fs::is_empty(dir));
  const std::string log = gui::recording_log();
  EXPECT_EQ(log.find("hardcopy begin"), std::string::npos);
  EXPECT_NE(log.find("title=\"Exporting Graphics\""), std::string::npos) << log.substr(0, 3000);
  Export_Graphics();
  const std::string all = gui::recording_log();
  // The size is compared first because the subtraction is unsigned: for a log shorter than 2500
  // characters it would wrap to a huge start position and substr would throw.
  EXPECT_TRUE(fs::exists(path("after.svg"))) << all.substr(all.size() > 2500 ? all.size() - 2500 : 0);
}

}  // namespace curvidex_hardcopy_test
