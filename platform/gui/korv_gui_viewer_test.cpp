#include "korv_gui_viewer.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "korv_gui.h"
#include "korv_gui_recording_test_fixture.h"
#include "korv_io_replace.h"
#include "korv_test_files.h"

namespace korv::gui {
namespace korv_gui_viewer_test {

namespace fs = std::filesystem;

std::string contents(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

struct GuiViewer : fixture::Recording_Test {
  test::Scratch_Dir dir{"gui_viewer"};
  void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
};

// A PDF document of the help folder: not shown while no PDF viewer is set,
// started with the viewer once one is (the page stays); one outside the
// folder never.
TEST_F(GuiViewer, HelpStartsThePdfViewerOnADocumentOfItsFolder) {
  const fs::path help = dir.path / "help";
  write(help / "index.htm", "<a href=\"manual.PDF\">manual</a>");
  write(help / "manual.PDF", "%PDF-1.4");
  write(dir.path / "other.pdf", "%PDF-1.4");
  start("");
  const int w = help_show((help / "index.htm").string());
  ASSERT_GT(w, 0);
  set_pdf_viewer("");
  EXPECT_FALSE(help_follow(w, "manual.PDF"));
  set_pdf_viewer("/opt/viewer/bin/pdfview");
  EXPECT_TRUE(help_follow(w, "manual.PDF"));
  EXPECT_FALSE(help_follow(w, "../other.pdf"));
  const std::string log = recording_log();
  EXPECT_NE(log.find("\"Not shown here: manual.PDF\""), std::string::npos) << log;
  EXPECT_NE(log.find("open-with \"/opt/viewer/bin/pdfview\" " + gui::quoted((help / "manual.PDF").string())),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("\"Not shown here: ../other.pdf\""), std::string::npos) << log;
  EXPECT_EQ(log.find("open-with \"/opt/viewer/bin/pdfview\" " + gui::quoted((dir.path / "other.pdf").string())),
            std::string::npos)
      << log;
  EXPECT_EQ(fs::path(find_window(w)->help_page), (help / "index.htm").lexically_normal());
  set_pdf_viewer("");
}

// The help-file viewer hands each kind of document to its program: a page
// to the help viewer, a PDF to the PDF viewer once one is set and to the
// desktop's opener before, any other document to the opener.
TEST_F(GuiViewer, HelpFileHandsEachDocumentToItsProgram) {
  write(dir.path / "index.htm", "<p>help</p>");
  write(dir.path / "manual.pdf", "%PDF-1.4");
  write(dir.path / "notes.rtf", "{\\rtf1}");
  start("");
  struct Case {
    std::string viewer, file, program;  // program blank: the help viewer
  };
  const std::vector<Case> cases = {
      {"", "manual.pdf", "xdg-open"},
      {"/opt/viewer/bin/pdfview", "manual.pdf", "/opt/viewer/bin/pdfview"},
      {"/opt/viewer/bin/pdfview", "notes.rtf", "xdg-open"},
      {"/opt/viewer/bin/pdfview", "index.htm", ""},
  };
  for (const Case& c : cases) {
    set_pdf_viewer(c.viewer);
    const std::string path = (dir.path / c.file).string();
    const size_t before = recording_log().size();
    std::string reason;
    EXPECT_TRUE(help_file(path, reason)) << c.file << ": " << reason;
    const std::string log = recording_log().substr(before);
    if (c.program.empty()) {
      EXPECT_EQ(log.find("open-with"), std::string::npos) << log;
      EXPECT_NE(log.find("help "), std::string::npos) << log;
    } else {
      EXPECT_NE(log.find("open-with " + gui::quoted(c.program) + " " + gui::quoted(path)), std::string::npos)
          << c.viewer << " " << c.file << "\n" << log;
    }
  }
  set_pdf_viewer("");
}

TEST_F(GuiViewer, HelpFollowsLinksOnlyInsideItsFolder) {
  const fs::path help = dir.path / "help";
  write(help / "index.htm", "<a href=\"sub/topic.html\">topic</a>");
  write(help / "sub" / "topic.html", "<a href=\"../index.htm#top\">back</a>");
  write(help / "notes.txt", "not a page");
  write(dir.path / "outside.htm", "outside");
  start("link sub/topic.html\n"
        "link ../../outside.htm\n"
        "link http://example.org/a.htm\n"
        "link gone.htm\n"
        "answer ok\n"
        "link ../notes.txt\n"
        "link ../index.htm#top\n");
  const int w = help_show((help / "index.htm").string());
  ASSERT_GT(w, 0);
  Message m = wait_message();  // the script runs to its end
  EXPECT_TRUE(input_ended());
  const WindowRecord* r = find_window(w);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(fs::path(r->help_page), (help / "index.htm").lexically_normal());
  const std::string log = recording_log();
  const std::string topic = "help " + std::to_string(w) + " page " + gui::quoted((help / "sub" / "topic.html").string());
  EXPECT_NE(log.find(topic), std::string::npos) << log;
  EXPECT_NE(log.find("\"Not shown here: ../../outside.htm\""), std::string::npos) << log;
  EXPECT_NE(log.find("\"Not shown here: http://example.org/a.htm\""), std::string::npos) << log;
  EXPECT_NE(log.find("\"Not shown here: ../notes.txt\""), std::string::npos) << log;
  EXPECT_NE(log.find("Help page not found:\\n" + (help / "sub" / "gone.htm").string()), std::string::npos) << log;
  // The outside page was never shown.
  EXPECT_EQ(log.find("page " + gui::quoted((dir.path / "outside.htm").string())), std::string::npos) << log;
}

// A help browser shows the pages in place of the viewer; one that does
// not start leaves the page to the viewer; a missing page is named first.
TEST_F(GuiViewer, AHelpBrowserShowsThePagesInPlaceOfTheViewer) {
  const fs::path help = dir.path / "help pages";
  write(help / "index.htm", "<p>index</p>");
  struct Case {
    const char* name;
    const char* browser;
    bool starts;
    bool in_viewer;
  } cases[] = {{"a browser", "/opt/web browser/bin/browse --new-window", true, false},
               {"a browser that does not start", "nosuchbrowser", false, true},
               {"none", "", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Backend be = recording_backend("answer ok\n");
    std::vector<std::string> asked;
    const bool starts = c.starts;
    be.open_with = [&asked, starts](const std::string& program, const std::string& file, std::string& reason) {
      asked.push_back(program + "|" + file);
      if (!starts) reason = "No such file or directory";
      return starts;
    };
    init_gui(be);
    open_main_window(WindowLayout{"Main", 0, 0, 800, 600, 0});
    set_help_browser(c.browser);
    const int w = help_show((help / "index.htm").string());
    if (c.in_viewer) {
      EXPECT_GT(w, 0);
    } else {
      EXPECT_EQ(w, 0);
    }
    const std::vector<std::string> want =
        *c.browser ? std::vector<std::string>{std::string(c.browser) + "|" + (help / "index.htm").string()}
                   : std::vector<std::string>{};
    EXPECT_EQ(asked, want);
    asked.clear();
    EXPECT_EQ(help_show((help / "gone.htm").string()), -1);
    EXPECT_TRUE(asked.empty());
    EXPECT_NE(recording_log().find("Help page not found:\\n" + (help / "gone.htm").string()), std::string::npos)
        << recording_log();
    set_help_browser("");
    finish_gui();
  }
}

TEST_F(GuiViewer, MissingHelpPageIsNamedInABox) {
  start("answer ok\n");
  EXPECT_EQ(help_show((dir.path / "none.htm").string()), -1);
  EXPECT_NE(recording_log().find("Help page not found:\\n" + (dir.path / "none.htm").string()), std::string::npos)
      << recording_log();
}

TEST_F(GuiViewer, PrintPaginatesWithHeadersAndReportsFailures) {
  std::string text;
  for (int i = 1; i <= 129; ++i) text += "line " + std::to_string(i) + "\n";
  text += std::string(250, 'x') + "\n";  // wraps into three lines of 100
  write(dir.path / "notes.txt", text);
  const PrintJob job = paginate((dir.path / "notes.txt").string(), text, PrintOptions{});
  ASSERT_EQ(job.pages.size(), 3u);  // 132 lines at 60 a page
  EXPECT_EQ(job.pages[0].header, "notes.txt    Page 1");
  EXPECT_EQ(job.pages[2].header, "notes.txt    Page 3");
  EXPECT_EQ(job.pages[0].lines.front(), "line 1");
  EXPECT_EQ(job.pages[1].lines.front(), "line 61");
  ASSERT_EQ(job.pages[2].lines.size(), 12u);
  EXPECT_EQ(job.pages[2].lines[9], std::string(100, 'x'));
  EXPECT_EQ(job.pages[2].lines[11], std::string(50, 'x'));
  EXPECT_EQ(paginate("empty.txt", "", PrintOptions{}).pages.size(), 1u);

  start("print " + (dir.path / "out.pdf").string() + "\nanswer cancel\n");
  std::string reason;
  // No output given: the print dialog asks; the script answers it.
  EXPECT_TRUE(print_text_file((dir.path / "notes.txt").string(), PrintOptions{}, reason)) << reason;
  EXPECT_NE(recording_log().find("print " + gui::quoted((dir.path / "notes.txt").string()) + " to " +
                                 gui::quoted((dir.path / "out.pdf").string()) + " pages 3\n  page \"notes.txt    Page 1\" lines 60\n"),
            std::string::npos)
      << recording_log();
  EXPECT_FALSE(print_text_file((dir.path / "notes.txt").string(), PrintOptions{}, reason));
  EXPECT_EQ(reason, "no output file chosen");
  EXPECT_FALSE(print_text_file((dir.path / "gone.txt").string(), PrintOptions{"x.pdf"}, reason));
  EXPECT_EQ(reason, "cannot read " + (dir.path / "gone.txt").string() + ": No such file or directory");
  // A FIFO (whose open waits for a writer for ever) and a folder are
  // refused before they are opened, why said.
  ASSERT_EQ(::mkfifo((dir.path / "pipe.pcr").c_str(), 0644), 0);
  fs::create_directory(dir.path / "folder.pcr");
  for (const char* name : {"pipe.pcr", "folder.pcr"}) {
    EXPECT_FALSE(print_text_file((dir.path / name).string(), PrintOptions{"x.pdf"}, reason));
    EXPECT_EQ(reason.rfind("cannot read " + (dir.path / name).string() + ": a ", 0), 0u) << reason;
    EXPECT_NE(reason.find(", not a regular file"), std::string::npos) << reason;
  }
  // The file printed is never the output, by whatever name it is given.
  for (const fs::path& output : {dir.path / "notes.txt", dir.path / "." / "notes.txt"}) {
    EXPECT_FALSE(print_text_file((dir.path / "notes.txt").string(), PrintOptions{output.string()}, reason));
    EXPECT_EQ(reason, output.string() + " is the file printed: refused, nothing written");
    EXPECT_EQ(contents(dir.path / "notes.txt"), text);
  }
}

// The print dialog's answers as the script gives them, and a text print on
// the printer chosen: no output file is asked for.
TEST_F(GuiViewer, PrintDialogAnswersAndPrintOnThePrinter) {
  struct Case {
    const char* line;
    bool ok;
    const char *printer, *file;
    float width, height;
    int copies;
  };
  const Case cases[] = {
      {"answer ok", true, "Printer", "", 210.0f, 297.0f, 1},
      {"printer lp2 215.9x279.4mm copies 3", true, "lp2", "", 215.9f, 279.4f, 3},
      {"printer file out.pdf", true, "Printer", "out.pdf", 210.0f, 297.0f, 1},
      {"printer lp2 copies 0", false, "", "", 0.0f, 0.0f, 0},  // no copy: no print
      {"answer cancel", false, "", "", 0.0f, 0.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    start(std::string(c.line) + "\n");
    PrintSetup setup;
    setup.title = "Print it";
    ASSERT_EQ(print_dialog(setup), c.ok);
    EXPECT_NE(recording_log().find("print-dialog 1 title=\"Print it\"\n"), std::string::npos) << recording_log();
    if (!c.ok) continue;
    EXPECT_EQ(setup.printer, c.printer);
    EXPECT_EQ(setup.file, c.file);
    EXPECT_FLOAT_EQ(setup.page_width_mm, c.width);
    EXPECT_FLOAT_EQ(setup.page_height_mm, c.height);
    EXPECT_EQ(setup.copies, c.copies);
  }
  // 61 lines: two pages of 60 and 1, on the printer.
  std::string text;
  for (int i = 1; i <= 61; ++i) text += "line " + std::to_string(i) + "\n";
  write(dir.path / "notes.txt", text);
  start("printer lp1\n");
  PrintOptions o;
  o.to_printer = true;
  ASSERT_TRUE(print_dialog(o.printer));
  std::string reason;
  ASSERT_TRUE(print_text_file((dir.path / "notes.txt").string(), o, reason)) << reason;
  const std::string log = recording_log();
  EXPECT_NE(log.find("print " + gui::quoted((dir.path / "notes.txt").string()) +
                     " to printer \"lp1\" copies 1 pages 2\n  page \"notes.txt    Page 1\" lines 60\n  page \"notes.txt    Page 2\" lines 1\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("file-dialog"), std::string::npos) << log;
  // A print to a file of the dialog that is the file printed is refused.
  o.printer.file = (dir.path / "notes.txt").string();
  EXPECT_FALSE(print_text_file((dir.path / "notes.txt").string(), o, reason));
  EXPECT_EQ(reason, o.printer.file + " is the file printed: refused, nothing written");
  EXPECT_EQ(contents(dir.path / "notes.txt"), text);
}

TEST_F(GuiViewer, EditorSavesByRenameAndAsksBeforeDroppingEdits) {
  ASSERT_NO_FATAL_FAILURE(fixture::use_editor_save_key());
  const fs::path file = dir.path / "job.pcr";
  write(file, "COMM first\n");
  start("type @1 second\\n\nkey 83 ctrl @1\ntype @1 third\nclose @1\nanswer cancel\nclose @1\nanswer no\n");
  const int w = open_editor_window(0, file.string(), EditorOptions{});
  ASSERT_EQ(w, 1);
  EXPECT_EQ(text_contents(w), "COMM first\n");
  int closes = 0;
  for (;;) {
    Message m = wait_message();
    if (input_ended()) break;
    if (editor_handle(m) && m.kind == MessageKind::CloseRequest) ++closes;
  }
  EXPECT_EQ(closes, 2);
  // Saved once (Ctrl+S), the later edit dropped on "no"; no temporary file left.
  EXPECT_EQ(contents(file), "COMM first\nsecond\n");
  EXPECT_FALSE(find_window(w));
  for (const auto& e : fs::directory_iterator(dir.path)) EXPECT_EQ(e.path().filename(), "job.pcr");
  const std::string log = recording_log();
  EXPECT_NE(log.find("text=\"Save the changes to job.pcr?\""), std::string::npos) << log;
}

// Ctrl+S on a full disk: a box names the file, which stays as it was, and
// the edit is still there to be saved (the close asks).
TEST_F(GuiViewer, EditorSaveThatFailsShowsABoxAndKeepsTheFile) {
  ASSERT_NO_FATAL_FAILURE(fixture::use_editor_save_key());
  const fs::path file = dir.path / "job.pcr";
  const std::string old = "COMM first\n! a comment kept\n";
  write(file, old);
  start("type @1 second\\n\nkey 83 ctrl @1\nanswer ok\nclose @1\nanswer no\n");
  const int w = open_editor_window(0, file.string(), EditorOptions{});
  ASSERT_EQ(w, 1);
  io::set_write_fault(8);
  for (;;) {
    Message m = wait_message();
    if (input_ended()) break;
    editor_handle(m);
  }
  io::set_write_fault(-1);
  EXPECT_EQ(contents(file), old);
  for (const auto& e : fs::directory_iterator(dir.path)) EXPECT_EQ(e.path().filename(), "job.pcr");
  const std::string log = recording_log();
  EXPECT_NE(log.find("cannot write " + file.string()), std::string::npos) << log;
  EXPECT_NE(log.find("text=\"Save the changes to job.pcr?\""), std::string::npos) << log;
}

// A modal viewer that drops the other windows' messages: a command of the
// main window is not served afterwards, and the main window's close
// request closes the viewer only.
TEST_F(GuiViewer, ModalViewerDroppingOtherMessagesEndsAtAnyCloseRequest) {
  const fs::path file = dir.path / "shown.txt";
  std::ofstream(file) << "result\n";
  start("menu 40001\nclose\n");
  EditorOptions o;
  o.modal = true, o.read_only = true, o.title = "Shown", o.drop_others = true;
  EXPECT_EQ(open_editor_window(0, file.string(), o), 0);
  Message m;
  EXPECT_FALSE(poll_message(m)) << static_cast<int>(m.kind);
  EXPECT_NE(find_window(0), nullptr);  // the main window stays
}

TEST_F(GuiViewer, ModalEditorKeepsOtherMessagesForTheProgram) {
  const fs::path file = dir.path / "new.txt";  // missing: starts empty
  start("menu 40001\ntype @1 abc\nclose @1\nanswer yes\n");
  EXPECT_EQ(open_editor_window(0, file.string(), EditorOptions{true, false, "Notes"}), 0);
  EXPECT_EQ(contents(file), "abc");
  Message m;
  ASSERT_TRUE(poll_message(m));
  EXPECT_EQ(m.kind, MessageKind::Command);
  EXPECT_EQ(m.value1, 40001);
  // A file that cannot be written: the save says why.
  start("");
  const int w = open_editor_window(0, (dir.path / "no" / "such" / "dir.txt").string(), EditorOptions{});
  ASSERT_GT(w, 0);
  std::string reason;
  EXPECT_FALSE(editor_save(w, reason));
  EXPECT_NE(reason.find("cannot write"), std::string::npos) << reason;
}

TEST_F(GuiViewer, AnOpenEditorShowsAnotherFileUnlessItHoldsEdits) {
  const fs::path a = dir.path / "a.out", b = dir.path / "b.out";
  write(a, "first listing\n");
  write(b, "second listing\n");
  start("");
  const int w = open_editor_window(0, a.string(), EditorOptions{false, true, "View"});
  ASSERT_GT(w, 0);
  EXPECT_TRUE(editor_show_file(w, b.string()));
  EXPECT_EQ(text_contents(w), "second listing\n");
  EXPECT_EQ(find_window(w)->title, "View");
  EXPECT_FALSE(editor_show_file(w, dir.path.string()));  // a folder cannot be read: the text stays
  EXPECT_EQ(text_contents(w), "second listing\n");
  EXPECT_FALSE(editor_show_file(0, a.string()));  // the main window is no editor
  // Unsaved edits are not dropped.
  const int e = open_editor_window(0, a.string(), EditorOptions{});
  ASSERT_GT(e, 0);
  detail::editor_user_text(e, "changed\n");
  EXPECT_FALSE(editor_show_file(e, b.string()));
  EXPECT_EQ(text_contents(e), "changed\n");
}

// A listing of 2 GB (a long sequential refinement) is shown by its start
// and end with a line saying how much was left out, read-only, never read
// whole; a FIFO and a folder are refused with their reason.
TEST_F(GuiViewer, AListingLargerThanAWindowShowsItsStartAndEnd) {
  const fs::path big = dir.path / "long run.out";
  const std::string end = "before last\nlast line\n";
  const std::uintmax_t size = (std::uintmax_t{1} << 31) + end.size();
  write(big, "first line\n");
  fs::resize_file(big, std::uintmax_t{1} << 31);
  std::ofstream(big, std::ios::binary | std::ios::app) << end;
  ASSERT_EQ(fs::file_size(big), size);
  start("");
  std::string reason;
  const int w = open_editor_window(0, big.string(), EditorOptions{}, reason);
  ASSERT_GT(w, 0) << reason;
  const std::string t = text_contents(w);
  // first line, the note, last line: the zeros between were never given
  EXPECT_EQ(t.rfind("first line\n", 0), 0u) << t.substr(0, 80);
  const std::string left_out = std::to_string(size - std::string("first line\nlast line\n").size());
  EXPECT_NE(t.find("\n ... " + left_out + " bytes of " + std::to_string(size) +
                   " left out here: the file is larger than a window can show ...\n"),
            std::string::npos)
      << t;
  EXPECT_EQ(t.substr(t.size() - 10), "last line\n");
  EXPECT_LE(t.size(), window_text_limit);
  EXPECT_TRUE(find_window(w)->text.read_only);
  const fs::path fifo = dir.path / "pipe.out";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  EXPECT_EQ(open_editor_window(0, fifo.string(), EditorOptions{}, reason), -1);
  EXPECT_EQ(reason, "a FIFO, not a regular file");
  EXPECT_EQ(open_editor_window(0, dir.path.string(), EditorOptions{}, reason), -1);
  EXPECT_EQ(reason, "a folder, not a regular file");
}

TEST_F(GuiViewer, BadResourceFileIsShownInABox) {
  write(dir.path / "prog.rc", "dialog 181 \"Files\"\n  edit 1001 range 1 2\nend\n");
  start("answer ok\n");
  ResourceSet set;
  EXPECT_FALSE(resource_load_or_report((dir.path / "prog.rc").string(), set));
  const std::string want = gui::quoted((dir.path / "prog.rc").string() + ":2:13: expected an option this control takes");
  EXPECT_NE(recording_log().find("box 1 stop ok default=1 title=\"Resource file\" text=" + want.substr(0, want.size() - 1)),
            std::string::npos)
      << recording_log();
  write(dir.path / "good.rc", "strings\n  1 \"fine\"\nend\n");
  EXPECT_TRUE(resource_load_or_report((dir.path / "good.rc").string(), set));
  EXPECT_EQ(resource_string(1), "fine");
}

}  // namespace korv_gui_viewer_test

}  // namespace korv::gui
