/*
 * Tests the help viewer, the printing of a text file to PDF and the editor window on the real Qt
 * backend. Each test starts with the GUI initialised and a main window open, writes its input
 * files into a scratch directory, and then acts as the user would by sending signals or key events
 * straight to the widgets. Results are read from the widgets, the window records, the message
 * queue and the files on disk.
 */
#include "korv_gui_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTextBrowser>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "korv_gui.h"
#include "korv_gui_recording_test_fixture.h"
#include "korv_io_replace.h"
#include "korv_test_files.h"
#include "korv_test_shell.h"

namespace korv::gui {
namespace korv_gui_qt_viewer_test {

namespace fs = std::filesystem;

struct GuiQtViewer : ::testing::Test {
  test::Scratch_Dir dir{"gui_qt_viewer"};
  void SetUp() override {
    // Set before init_gui, because Qt reads the variable when its application is constructed. The
    // final 0 keeps a platform the environment already names.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    init_gui(qt_backend());
    open_main_window({"Main", 40, 40, 400, 300, 0});
  }
  // The accelerators and resources are set through free functions and not held by the fixture, so
  // they are emptied here to keep one test's tables out of the next.
  void TearDown() override {
    finish_gui();
    accelerators_use({});
    resource_use(ResourceSet{});
  }
  void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
};

// The first visible widget of type T, or null. QApplication::allWidgets() promises no order, so a
// test should have just one such widget on show.
template <class T>
T* visible_widget() {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) return t;
  return nullptr;
}

// Returns what the command wrote to its standard output. A command that cannot be started and one
// that prints nothing both give an empty string; the exit status is dropped.
std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

TEST_F(GuiQtViewer, HelpViewerRefusesALinkOutsideItsFolder) {
  const fs::path help = dir.path / "help";
  write(help / "index.htm", "<html><body><p>Contents</p><a href=\"topic.htm\">topic</a></body></html>");
  write(help / "topic.htm", "<html><body><p>The topic page</p></body></html>");
  // This file exists just where ../outside.htm leads from the help folder, so the refusal below
  // cannot come from a missing file.
  write(dir.path / "outside.htm", "<html><body><p>Outside</p></body></html>");
  const int w = help_show((help / "index.htm").string());
  ASSERT_GT(w, 0);
  pause_serving(100);
  QTextBrowser* b = visible_widget<QTextBrowser>();
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->toPlainText().contains("Contents"));
  // The signal is emitted directly, which stands for a click without needing the link's place on
  // the screen.
  emit b->anchorClicked(QUrl("../outside.htm"));
  pause_serving(50);
  EXPECT_TRUE(b->toPlainText().contains("Contents"));
  bool shown = false;
  for (QLabel* l : b->window()->findChildren<QLabel*>())
    if (l->text() == "Not shown here: ../outside.htm") shown = true;
  EXPECT_TRUE(shown);
  // A link inside the folder must still work after a refusal, and the window's record must follow
  // to the new page.
  emit b->anchorClicked(QUrl("topic.htm"));
  pause_serving(50);
  EXPECT_TRUE(b->toPlainText().contains("The topic page"));
  EXPECT_EQ(fs::path(find_window(w)->help_page), help / "topic.htm");
}

TEST_F(GuiQtViewer, PrintedFileReadsBackFromThePdf) {
  std::string text;
  for (int i = 1; i <= 130; ++i) text += "reflection " + std::to_string(i) + "   12.345   0.678\n";
  write(dir.path / "notes.txt", text);
  const std::string pdf = (dir.path / "notes.pdf").string();
  std::string reason;
  ASSERT_TRUE(print_text_file((dir.path / "notes.txt").string(), PrintOptions{pdf}, reason)) << reason;
  // Printed again on a full disk: false with the reason, the PDF as it was.
  const std::string printed = test::read_file(pdf);
  // The limit is half the size of the first PDF, so the second print fails partway through its
  // output.
  io::set_write_fault(static_cast<long long>(printed.size() / 2));
  EXPECT_FALSE(print_text_file((dir.path / "notes.txt").string(), PrintOptions{pdf}, reason));
  // Lifted before anything else is written, as the fault would otherwise hit later writes too.
  io::set_write_fault(-1);
  EXPECT_EQ(reason, "cannot write " + pdf + ": No space left on device");
  EXPECT_TRUE(test::read_file(pdf) == printed);
  // GTEST_SKIP leaves the test here, so the checks above run without the tool and those below need
  // it.
  if (run("command -v pdftotext").empty()) GTEST_SKIP() << "pdftotext (poppler-utils) not installed";
  // The text read back, runs of blanks as one (the layout's spacing is the tool's).
  std::string back;
  for (char c : run("pdftotext -layout " + korv::test::shell_quoted(pdf) + " -"))
    if (c != ' ' || back.empty() || back.back() != ' ') back += c;
  // Three pages of 60, 60 and 10 lines, each headed by name and number.
  size_t feeds = 0;
  // pdftotext ends each page with a form feed, so three pages give three.
  for (char c : back) feeds += c == '\f';
  EXPECT_EQ(feeds, 3u) << back;
  for (const char* want : {"notes.txt Page 1", "notes.txt Page 2", "notes.txt Page 3", "reflection 1 12.345 0.678",
                           "reflection 60 ", "reflection 130 12.345 0.678"})
    EXPECT_NE(back.find(want), std::string::npos) << want << "\n" << back;
  EXPECT_LT(back.find("reflection 60 "), back.find("notes.txt Page 2"));
  EXPECT_LT(back.find("notes.txt Page 2"), back.find("reflection 61 "));
  // A PDF that cannot be written: false with the reason.
  EXPECT_FALSE(print_text_file((dir.path / "notes.txt").string(),
                               PrintOptions{(dir.path / "no" / "dir" / "x.pdf").string()}, reason));
  EXPECT_NE(reason.find("cannot write"), std::string::npos) << reason;
}

TEST_F(GuiQtViewer, EditorWindowSavesOnItsAccelerator) {
  // A fatal assertion inside a helper only leaves the helper; this macro makes it end the test as
  // well.
  ASSERT_NO_FATAL_FAILURE(fixture::use_editor_save_key());
  const fs::path file = dir.path / "job.pcr";
  write(file, "COMM first\n");
  const int w = open_editor_window(0, file.string(), EditorOptions{});
  ASSERT_GT(w, 0);
  pause_serving(100);
  QPlainTextEdit* te = visible_widget<QPlainTextEdit>();
  ASSERT_NE(te, nullptr);
  EXPECT_EQ(te->toPlainText(), "COMM first\n");
  te->moveCursor(QTextCursor::End);
  te->insertPlainText("COMM second\n");
  // Without Ctrl the key must stay ordinary text and not trigger the accelerator; its "s" is the
  // last character expected in the saved file.
  QKeyEvent plain(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier, "s");
  QApplication::sendEvent(te, &plain);  // typed into the text
  // Ctrl+S carries the control character 19 as its text, S being the 19th letter.
  QKeyEvent save(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier, QString(QChar(19)));
  QApplication::sendEvent(te, &save);
  Message m = wait_message();
  while (m.kind == MessageKind::Expose || m.kind == MessageKind::Resize) m = wait_message();
  ASSERT_EQ(m.kind, MessageKind::Command);
  EXPECT_EQ(m.window, w);
  EXPECT_EQ(m.value1, editor_command_save);
  // The test plays the program's message loop here, handing the command to editor_handle before it
  // looks at the file.
  EXPECT_TRUE(editor_handle(m));
  std::ifstream f(file, std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(saved, "COMM first\nCOMM second\ns");
  EXPECT_FALSE(find_window(w)->editor_modified);
}

}  // namespace korv_gui_qt_viewer_test

}  // namespace korv::gui
