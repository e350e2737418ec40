// The generic graphics window on the recording backend: opened on a file at
// once, exported as PostScript (read back by ghostscript) and as an enhanced
// metafile (converted by emf2svg-conv), closed to its banner, left by Exit.
#include "curvidex_generic_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "curvidex_generic_model.h"
#include "curvidex_preferences.h"
#include "curvidex_test_dir.h"
#include "korv_gui.h"
#include "korv_test_files.h"

namespace curvidex_generic_window_test {

using namespace curvidex;
namespace gui = korv::gui;
namespace fs = std::filesystem;

struct GenericWindow : curvidex_test_dir::Plotter_Test {
  void begin(const std::string& script) {
    ASSERT_NO_FATAL_FAILURE(start_plotter(script, CURVIDEX_RES));
    Set_Default_Preferences();
    Generic_Graph = Generic_Graph_Type{};
  }
};

TEST(GenericExportName, TheKindReplacesTheExtension) {
  const struct {
    const char* name;
    const char* kind;
    const char* out;
  } cases[] = {{"plot.emf", "ps", "plot.ps"},
               {"plot", "ps", "plot.ps"},
               {"a.b/plot", "emf", "a.b/plot.emf"},
               {"a.b/plot.x.ps", "emf", "a.b/plot.x.emf"}};
  for (const auto& c : cases) EXPECT_EQ(Generic_Export_Name(c.name, c.kind), c.out) << c.name;
}

TEST_F(GenericWindow, OpenExportCloseAndExit) {
  const std::string gdf = std::string(CURVIDEX_EXAMPLES) + "/lamno3_peaks.gdf";
  ASSERT_NO_FATAL_FAILURE(begin("file " + gdf +
                                "\n"
                                "menu 40195 @1\nfile plot.emf\n"  // PostScript, whatever the name says
                                "menu 40196 @1\nfile plot\n"
                                "menu 40200 @1\nfile peaks.txt\nanswer ok\n"  // refused by its extension
                                "menu 40203 @1\n"
                                "resize 900 500 @1\n"
                                "menu 40205 @1\n"));
  korv::test::write_file("peaks.txt", korv::test::read_file(gdf));
  Generic_Graphics_Window(true);
  const std::string log = gui::recording_log();
  EXPECT_EQ(Generic_Window(), 0) << "closed by Exit";
  EXPECT_NE(log.find("open child 1 \"Generic Graphics on Curvidex\""), std::string::npos) << log.substr(0, 3000);
  EXPECT_NE(log.find("present xy"), std::string::npos) << "the file drawn";
  EXPECT_NE(log.find("Incompatible format for Graphics representation!"), std::string::npos);
  EXPECT_NE(log.find("title=\"Export Graphics Files\" filter=\"Graphic Plot File|*.ps; *.emf|\""), std::string::npos)
      << "the export dialog's title and filter";
  EXPECT_NE(log.find("\"Generic Graphics Mode\""), std::string::npos) << "the banner after Close";
  EXPECT_EQ(Generic_Graph.nplots, 0);
  ASSERT_TRUE(fs::exists("plot.ps"));
  EXPECT_FALSE(fs::exists("plot.emf.ps"));
  ASSERT_TRUE(fs::exists("plot.emf"));
  // The PostScript is read by ghostscript without an error.
  if (std::system("command -v gs > /dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=nullpage plot.ps > gs.txt 2>&1"), 0)
        << korv::test::read_file("gs.txt");
  }
  // The metafile converts to SVG with the curves as paths.
  if (std::system("command -v emf2svg-conv > /dev/null 2>&1") == 0) {
    ASSERT_EQ(std::system("emf2svg-conv -i plot.emf -o plot.svg > conv.txt 2>&1"), 0) << korv::test::read_file("conv.txt");
    const std::string svg = korv::test::read_file("plot.svg");
    EXPECT_NE(svg.find("<path"), std::string::npos);
  }
}

// An export that cannot be written (its folder does not exist) is named in
// a box with the reason, and leaves no file.
TEST_F(GenericWindow, ExportThatCannotBeWrittenIsNamedInABox) {
  const std::string gdf = std::string(CURVIDEX_EXAMPLES) + "/lamno3_peaks.gdf";
  ASSERT_NO_FATAL_FAILURE(begin("file " + gdf + "\nmenu 40195 @1\nfile no such folder/plot\nanswer ok\nmenu 40205 @1\n"));
  Generic_Graphics_Window(true);
  const std::string log = gui::recording_log();
  const size_t box = log.find("The graphics file was not written: ");
  ASSERT_NE(box, std::string::npos) << log.substr(0, 3000);
  EXPECT_NE(log.find("plot.ps", box), std::string::npos) << log.substr(box, 300);
  EXPECT_FALSE(fs::exists("no such folder"));
}

// Print: the options dialog's Printer goes on to the print dialog and the
// plot to the printer chosen there, the page turned landscape (A4: 297 x
// 210 mm, 3564 x 2520 dots at 12 a mm; Letter 279.4 x 215.9 mm, 3353 x
// 2591); a Cancel there prints nothing; PostScript still writes its file.
TEST_F(GenericWindow, PrintersChoiceGoesToThePrinterChosenInThePrintDialog) {
  const std::string gdf = std::string(CURVIDEX_EXAMPLES) + "/lamno3_peaks.gdf";
  const struct {
    const char* what;
    const char* answers;
    std::vector<std::string> present, absent;
    const char* file;  // written, or ""
  } cases[] = {
      {"Printer, A4 chosen portrait", "hardcopy generic.ps printer\nprinter lp1 210x297mm copies 2\n",
       {"print-dialog ", "hardcopy begin printer to \"lp1\" 297x210mm landscape",
        "print-page 3564x2520 as 297x210mm on 297x210mm landscape to printer \"lp1\" copies 2", " printed\n"},
       {"Printing failed"}, ""},
      {"Printer, Letter chosen landscape", "hardcopy generic.ps printer\nprinter lp2 279.4x215.9mm\n",
       {"print-page 3353x2591 as 279.4x215.9mm on 279.4x215.9mm landscape to printer \"lp2\" copies 1"},
       {"Printing failed"}, ""},
      {"Printer, Cancel in the print dialog", "hardcopy generic.ps printer\nanswer cancel\n", {"print-dialog "},
       {"hardcopy begin", "print-page", "Printing failed"}, ""},
      {"PostScript", "hardcopy page.ps\n", {"hardcopy begin ps"}, {"print-dialog ", "print-page"}, "page.ps"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(begin("file " + gdf + "\nmenu 40201 @1\n" + c.answers + "menu 40205 @1\n"));
    Generic_Graphics_Window(true);
    const std::string log = gui::recording_log();
    const size_t print = log.find("<< menu 40201 @1");
    ASSERT_NE(print, std::string::npos) << log;
    const std::string after = log.substr(print);
    for (const std::string& p : c.present) EXPECT_NE(after.find(p), std::string::npos) << p << "\n" << after.substr(0, 3000);
    for (const std::string& a : c.absent) EXPECT_EQ(after.find(a), std::string::npos) << a;
    EXPECT_FALSE(fs::exists("generic.ps"));
    if (*c.file) {
      EXPECT_TRUE(fs::exists(c.file));
    }
  }
}

// The texts of the window's commands: the string table's, and each button
// of toolbar 30108 tips its command with that text.
// Preferences: the plot takes them at its next redraw, not at once.
TEST_F(GenericWindow, PreferencesWaitForTheNextRedraw) {
  const std::string gdf = std::string(CURVIDEX_EXAMPLES) + "/lamno3_peaks.gdf";
  ASSERT_NO_FATAL_FAILURE(begin("file " + gdf + "\nmenu 40206 @1\nbutton 2\nresize 900 500 @1\nmenu 40205 @1\n"));
  Generic_Graphics_Window(true);
  const std::string log = gui::recording_log();
  const size_t prefs = log.find("<< menu 40206 @1"), resize = log.find("<< resize 900 500 @1");
  ASSERT_NE(prefs, std::string::npos) << log;
  ASSERT_NE(resize, std::string::npos) << log;
  EXPECT_EQ(log.substr(prefs, resize - prefs).find("present xy"), std::string::npos) << log.substr(prefs, resize - prefs);
  EXPECT_NE(log.find("present xy", resize), std::string::npos) << "the redraw of the resize";
}

TEST_F(GenericWindow, CommandTextsOfTheMenuAndToolbar) {
  ASSERT_NO_FATAL_FAILURE(begin(""));
  const struct {
    int command;
    const char* text;
  } texts[] = {{40200, "Open a generic graphics file"},  {40203, "Close a generic graphics file"},
               {40201, "Print the plot"},                {40195, "Save plot as postscript format"},
               {40205, "Exit from generic graphics mode"}, {40198, "Reload Information for plots"}};
  for (const auto& t : texts) EXPECT_EQ(gui::resource_string(t.command), t.text) << t.command;
  const auto bar = gui::resource_set().toolbars.find(30108);
  ASSERT_NE(bar, gui::resource_set().toolbars.end());
  int tipped = 0;
  for (const gui::ToolbarButton& b : bar->second.buttons) {
    if (b.command == 0) continue;
    EXPECT_EQ(b.tip, gui::resource_string(b.command)) << b.command;
    ++tipped;
  }
  EXPECT_EQ(tipped, 5);
}

// File > Open brings the plot window back over the main window, after the
// file is read and after a cancelled dialog.
TEST_F(GenericWindow, OpenedPlotStandsInFront) {
  const std::string gdf = std::string(CURVIDEX_EXAMPLES) + "/lamno3_peaks.gdf";
  ASSERT_NO_FATAL_FAILURE(begin("menu 40200 @1\nfile " + gdf + "\nmenu 40200 @1\nanswer cancel\nmenu 40205 @1\n"));
  Generic_Graphics_Window(false);
  const std::string log = gui::recording_log();
  const size_t read = log.find("present xy"), cancelled = log.find("answer cancel");
  ASSERT_NE(read, std::string::npos) << log;
  ASSERT_NE(cancelled, std::string::npos);
  EXPECT_NE(log.find("window 1 front", read), std::string::npos) << "after the file is drawn";
  EXPECT_NE(log.find("window 1 front", cancelled), std::string::npos) << "after Cancel";
}

// Opened from command 40155 and the file dialog cancelled: the banner at
// the first expose; a second close request ends the window.
TEST_F(GenericWindow, CancelledOpenShowsTheBannerAtExpose) {
  ASSERT_NO_FATAL_FAILURE(begin("answer cancel\nresize 800 400 @1\nclose @1\n"));
  Generic_Graphics_Window(true);
  const std::string log = gui::recording_log();
  EXPECT_NE(log.find("\"Generic Graphics Mode\""), std::string::npos) << log;
  EXPECT_EQ(Generic_Window(), 0);
}

}  // namespace curvidex_generic_window_test
