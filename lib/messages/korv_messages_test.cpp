/*
 * Checks message boxes, listing lines and a scrolling text window by running them on a recording
 * GUI backend, which takes scripted answers and logs what was shown. Messages starts that backend
 * with a main window, and its TearDown releases what a test left open. Ordinary tests read the log
 * and the listing file in the same process. Tests that end the program do so in a child process,
 * so the child leaves its results in files that the parent reads afterwards. ScrollWindow adds a
 * fixed screen size so that window dimensions can be checked as exact numbers.
 */
#include "korv_messages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <cstdio>
#include <string>

#include "korv_gui.h"
#include "korv_io_units.h"

namespace korv {
namespace korv_messages_test {

namespace gui = korv::gui;

// Binary mode keeps line ends untranslated, so comparisons are byte for byte. A file that can't be
// opened reads as an empty string, not as an error.
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

// The search resumes one character after each hit, so overlapping matches count: "aa" is found
// twice in "aaa".
size_t count(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

// Shared by the tests and by TearDown, which closes this unit whether or not the test opened it.
constexpr int listing_unit = 21;

// Opens the listing unit on a file named after the test.
std::string open_listing(const std::string& name) {
  const std::string path = name + ".out";
  io::OpenSpec how;
  // Replace discards a file left by an earlier run; the tests compare the whole contents.
  how.status = io::FileStatus::Replace;
  how.action = io::FileAction::Write;
  EXPECT_EQ(io::open_unit(listing_unit, path, how), io::io_ok);
  return path;
}

// A test may call start() again for each case after finishing the layer itself, and the parent
// side of a death test never calls it. TearDown therefore also runs on a layer that is already
// finished or was not started in this process.
struct Messages : ::testing::Test {
  void start(const std::string& script) {
    // The backend has to be in place before the main window is opened, since that opening already
    // goes through it.
    gui::init_gui(gui::recording_backend(script));
    gui::open_main_window(gui::WindowLayout{"Main", -1, -1, 0, 0, 0});
  }
  void TearDown() override {
    // The scroll window's handle lives outside the fixture, so it is closed here while the layer
    // is still up; otherwise the next test could start with a handle from this one.
    Close_Scroll_Window();
    gui::finish_gui();
    io::close_unit(listing_unit);
  }
};

// The listing lines, byte for byte, and the box each routine shows.
TEST_F(Messages, ListingLinesAndBoxes) {
  // The listing must equal lines in full, while box need only occur somewhere in the log. That
  // lets a row spell out the whole box line or just the part it is about.
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* lines;  // the listing file
    const char* box;    // the box's log line
  } cases[] = {
      {"info", [] { Info_Message("Cell refined", listing_unit); }, "  \n  Cell refined\n  \n",
       "box 1 information ok default=1 title=\"Information Message\" text=\"Cell refined\""},
      {"info keeps leading blanks, drops trailing ones", [] { Info_Message("  two in   ", listing_unit); },
       "  \n    two in\n  \n", "text=\"  two in\""},
      {"info of a blank text", [] { Info_Message("    ", listing_unit); }, "  \n  \n  \n", "text=\"\""},
      {"info without a unit", [] { Info_Message("Only a box"); }, "",
       "box 1 information ok default=1 title=\"Information Message\" text=\"Only a box\""},
      {"warning", [] { Warning_Message("Odd cell   ", listing_unit); }, " ****\n **** WARNING: Odd cell\n ****\n",
       "box 1 exclamation ok default=1 title=\"Warning Message\" text=\"Odd cell\""},
      {"warning without a unit", [] { Warning_Message("w"); }, "", "title=\"Warning Message\" text=\"w\""},
      {"error", [] { Error_Message("No atoms  ", listing_unit); }, " ****\n **** ERROR: No atoms\n ****\n  \n",
       "box 1 exclamation ok default=1 title=\"Error Message\" text=\"No atoms\""},
      {"error with a routine name", [] { Error_Message("No atoms", listing_unit, "Read_Atoms   "); },
       " ****\n **** ERROR: No atoms\n ****\n  \n **** Subroutine: Read_Atoms\n",
       "title=\"Error Message\" text=\"No atoms\""},  // the box shows no routine name
      {"error, fatal false", [] { Error_Message("No atoms", listing_unit, "Read_Atoms", false); },
       " ****\n **** ERROR: No atoms\n ****\n  \n **** Subroutine: Read_Atoms\n", "text=\"No atoms\""},
      {"error, fatal false, no name", [] { Error_Message("x", listing_unit, std::nullopt, false); },
       " ****\n **** ERROR: x\n ****\n  \n", "text=\"x\""},
      {"error without a unit", [] { Error_Message("Box only", std::nullopt, "R"); }, "", "text=\"Box only\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh backend for each row restarts the box numbers, which is why "box 1" fits each of
    // them.
    start("answer ok\n");
    const std::string path = open_listing("ListingLinesAndBoxes");
    c.call();
    EXPECT_EQ(gui::last_exit_button(), gui::exit_ok);
    EXPECT_EQ(gui::modal_window(), -1);
    // The unit is closed before the file is read, so that buffered lines can't be missed.
    io::close_unit(listing_unit);
    EXPECT_EQ(file_bytes(path), c.lines);
    const std::string log = gui::recording_log();
    EXPECT_TRUE(has(log, c.box)) << log;
    // The leading line break ties the match to the start of a line; without it "close box 1" would
    // be counted as well.
    EXPECT_EQ(count(log, "\nbox "), 1u) << log;
    EXPECT_TRUE(has(log, "<< answer ok\nclose box 1\n")) << log;  // modal: returned after the answer
    gui::finish_gui();
  }
}

// The box line of a log written at exit, for the stop tests.
const char* exit_log_path = "";
// std::atexit takes a function without arguments, so the path travels in a global. Tests assign it
// before the death statement, which gives parent and child the same value. Registering the handler
// after start() makes it run before the destruction of statics that start() created, so the log
// can still be read.
void write_log_at_exit() { std::ofstream(exit_log_path, std::ios::binary) << gui::recording_log(); }

using MessagesDeathTest = Messages;

TEST_F(MessagesDeathTest, FatalErrorWritesItsLinesAndStopsWithFailure) {
  const std::string path = "FatalErrorWritesItsLines.out";
  exit_log_path = "FatalErrorWritesItsLines.log";
  // Files from an earlier run are removed first; otherwise they could satisfy the checks even if
  // the child wrote nothing.
  std::remove(path.c_str());
  std::remove(exit_log_path);
  // The statement runs in a child process, so its windows, units and log never exist in the
  // parent. The closing std::exit(0) ends the child with a different status should Error_Message
  // return.
  EXPECT_EXIT(
      {
        start("answer ok\n");
        std::atexit(write_log_at_exit);
        io::OpenSpec how;
        how.status = io::FileStatus::Replace;
        how.action = io::FileAction::Write;
        io::open_unit(listing_unit, path, how);
        Error_Message("Singular matrix   ", listing_unit, "Invert_Matrix", true);
        io::write_line(listing_unit, "not reached");
        std::exit(0);
      },
      ::testing::ExitedWithCode(message_fatal_status), "");
  // Comparing the whole file also shows that the stop came in time: "not reached" would stand at
  // the end if the call had returned.
  EXPECT_EQ(file_bytes(path),
            " ****\n **** ERROR: Singular matrix\n ****\n  \n **** Subroutine: Invert_Matrix\n"
            "\n **** The Program Will Stop Here.\n");
  // Box, answer and close are matched as one run of lines, so the box was answered and closed
  // before the program ended.
  const std::string log = file_bytes(exit_log_path);
  EXPECT_TRUE(has(log, "box 1 exclamation ok default=1 title=\"Error Message\" text=\"Singular matrix\"\n"
                       "<< answer ok\nclose box 1\n"))
      << log;
}

// Without a unit the fatal flag is not examined: after the box the program
// goes on (here to its own exit with status 0).
TEST_F(MessagesDeathTest, FatalErrorWithoutAUnitGoesOn) {
  exit_log_path = "FatalErrorWithoutAUnit.log";
  std::remove(exit_log_path);
  EXPECT_EXIT(
      {
        start("answer ok\n");
        std::atexit(write_log_at_exit);
        Error_Message("Out of memory", std::nullopt, std::nullopt, true);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  const std::string log = file_bytes(exit_log_path);
  EXPECT_TRUE(has(log, "title=\"Error Message\" text=\"Out of memory\"\n<< answer ok\nclose box 1\n")) << log;
}

// The script holds one answer for each of the two boxes. The statement never closes the unit, so
// the lines have to reach the file through the stop itself.
TEST_F(MessagesDeathTest, FatalStopKeepsTheLinesWrittenBefore) {
  const std::string path = "FatalStopKeepsTheLines.out";
  std::remove(path.c_str());
  EXPECT_EXIT(
      {
        start("answer ok\nanswer ok\n");
        io::OpenSpec how;
        how.status = io::FileStatus::Replace;
        how.action = io::FileAction::Write;
        io::open_unit(listing_unit, path, how);
        Warning_Message("first", listing_unit);
        Error_Message("second", listing_unit, std::nullopt, true);
        std::exit(0);
      },
      ::testing::ExitedWithCode(message_fatal_status), "");
  // The two " ****" lines in a row are the end of the warning and the start of the error; nothing
  // separates the messages.
  EXPECT_EQ(file_bytes(path),
            " ****\n **** WARNING: first\n ****\n ****\n **** ERROR: second\n ****\n  \n"
            "\n **** The Program Will Stop Here.\n");
}

TEST_F(Messages, QuestionsReturnTheAnswerAndKeepTheQuery) {
  struct Case {
    const char* what;
    // Both question routines share this signature, so one loop can drive them through a pointer.
    int (*ask)(std::string_view, std::optional<std::string_view>);
    const char* answer;  // script; empty: the box is closed without a button
    int expected;
    const char* icon;
  } cases[] = {
      {"question, yes", Question_Message, "answer yes\n", gui::exit_yes, "question"},
      {"question, no", Question_Message, "answer no\n", gui::exit_no, "question"},
      {"question, closed", Question_Message, "", gui::exit_no, "question"},
      {"warning question, yes", Warning_Question_Message, "answer yes\n", gui::exit_yes, "stop"},
      {"warning question, no", Warning_Question_Message, "answer no\n", gui::exit_no, "stop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(c.answer);
    // A planted value shows that the question itself stores the result; without it, a button left
    // from elsewhere could pass the check below.
    gui::set_last_exit_button(-7);
    // The trailing blanks of the query are absent from the box text expected below.
    EXPECT_EQ(c.ask("Overwrite the file?  ", "Save"), c.expected);
    EXPECT_EQ(gui::last_exit_button(), c.expected);
    const std::string box = std::string("box 1 ") + c.icon + " yes-no default=1 title=\"Save\" text=\"Overwrite the file?\"";
    EXPECT_TRUE(has(gui::recording_log(), box)) << gui::recording_log();
    gui::finish_gui();
  }
}

TEST_F(Messages, QuestionTitleIsCutAtEightyAndNeverCarriesOver) {
  std::string title100;
  // The digits repeat every ten characters, so the first 80 end in '9' and the next one is '0'. A
  // cut at 79 or 81 would change the recorded title.
  for (int i = 0; i < 100; ++i) title100 += static_cast<char>('0' + i % 10);
  const std::string first80 = title100.substr(0, 80);
  // Answers are used up in order, one for each of the four questions below.
  start("answer yes\nanswer yes\nanswer no\nanswer no\n");
  Question_Message("q1", title100);
  Question_Message("q2");  // no title: an empty caption, not the last one
  Warning_Question_Message("q3", "Delete   ");
  // Cutting comes before trimming: the first 80 of the 120 blanks are kept and then trimmed to
  // nothing. Trimming the front first would let "hidden" through.
  Warning_Question_Message("q4", std::string(120, ' ') + "hidden");  // the first 80 are blank
  const std::string log = gui::recording_log();
  EXPECT_TRUE(has(log, "title=\"" + first80 + "\" text=\"q1\"")) << log;
  EXPECT_FALSE(has(log, title100.substr(0, 81)));
  EXPECT_TRUE(has(log, "title=\"\" text=\"q2\"")) << log;
  EXPECT_TRUE(has(log, "title=\"Delete\" text=\"q3\"")) << log;
  EXPECT_TRUE(has(log, "title=\"\" text=\"q4\"")) << log;
}

// The odd height makes rounding visible: half of 801 is 400.5, which gives 401 when rounded and
// 400 when truncated.
struct ScrollWindow : Messages {
  void SetUp() override { start("screen 1000 801\n"); }
};

TEST_F(ScrollWindow, FirstCallOpensHalfTheScreenHighWithItsMode) {
  // No mode and mode 0 give a text view with a command line, mode 1 a view without one, and the
  // other values tried, 2 and -1, a window without a text view.
  struct Case {
    std::optional<int> mode;
    bool view;
    bool command_line;
  } cases[] = {{std::nullopt, true, true}, {0, true, true}, {1, true, false}, {2, false, false}, {-1, false, false}};
  for (const Case& c : cases) {
    // The trace needs a number to print, so 99 marks the row without a mode.
    SCOPED_TRACE(c.mode ? *c.mode : 99);
    Write_Scroll_Text("Cycle 1  ", c.mode);
    ASSERT_TRUE(scroll_window_open());
    const gui::WindowRecord* w = gui::find_window(scroll_window_handle());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->kind, gui::WindowKind::Child);
    EXPECT_EQ(w->parent, 0);
    EXPECT_EQ(w->title, "Info Window");
    EXPECT_EQ(w->height, 401);  // 0.5 * 801 rounded to nearest
    EXPECT_EQ(w->width, 800);   // the layer's default: 80 % of the screen
    EXPECT_EQ(w->text.present, c.view);
    if (c.view) {
      EXPECT_TRUE(w->text.read_only);
      EXPECT_EQ(w->text.command_line, c.command_line);
      EXPECT_EQ(w->text.font, 4);
      EXPECT_EQ(w->text.text, "Cycle 1\r\n");
    } else {
      EXPECT_EQ(gui::info_error(), gui::error_no_text_view);  // the layer reports the write
    }
    EXPECT_EQ(gui::current_window(), 0);
    // The id is copied out first, because w points to the record of a window that the next call
    // closes.
    const int id = w->id;
    Close_Scroll_Window();
    EXPECT_EQ(gui::find_window(id), nullptr);
  }
}

TEST_F(ScrollWindow, FirstCallFixesTheModeLaterCallsOnlyAppend) {
  // Mode 1 holds for the life of this window. The 0 and 2 passed later would give a command line
  // or no text view on a first call, and here change nothing.
  Write_Scroll_Text("first", 1);
  const int handle = scroll_window_handle();
  gui::select_window(handle);  // any current window: the main one is current after each call
  Write_Scroll_Text("second", 0);
  Write_Scroll_Text("   ");                // all blank: an empty line
  Write_Scroll_Text("  indented  ", 2);
  EXPECT_EQ(gui::current_window(), 0);
  EXPECT_EQ(scroll_window_handle(), handle);
  const gui::WindowRecord* w = gui::find_window(handle);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->text.command_line);
  EXPECT_EQ(w->text.text, "first\r\nsecond\r\n\r\n  indented\r\n");
  // Positions follow from the lengths, line ends included: "first" takes 7 characters, so "second"
  // goes in at 8; it takes 8, so the empty line goes in at 16; that takes 2, so the last goes in
  // at 18.
  const std::string log = gui::recording_log();
  EXPECT_EQ(count(log, "open child "), 1u);
  EXPECT_EQ(count(log, "text-view "), 1u);
  // Each line goes in just after the text already there (1-based positions).
  EXPECT_TRUE(has(log, "text 1 insert 1 \"first\\r\\n\"\ntext 1 insert 8 \"second\\r\\n\"\n"
                       "text 1 insert 16 \"\\r\\n\"\ntext 1 insert 18 \"  indented\\r\\n\"\n"))
      << log;
}

TEST_F(ScrollWindow, CloseWhenNoneIsOpenChangesNothing) {
  // Comparing the log before and after catches any call that reaches the backend, not just a
  // close.
  const std::string before = gui::recording_log();
  Close_Scroll_Window();
  EXPECT_EQ(gui::recording_log(), before);
  EXPECT_EQ(scroll_window_handle(), -1);
  EXPECT_FALSE(scroll_window_open());
  EXPECT_EQ(gui::window_ids().size(), 1u);  // the main window only
}

TEST_F(ScrollWindow, CloseDiscardsTheTextAndTheNextCallOpensAFreshWindow) {
  // The first window gets mode 1 and the second the default, so the command line seen at the end
  // shows that the mode isn't carried over.
  Write_Scroll_Text("old line", 1);
  const int first = scroll_window_handle();
  Close_Scroll_Window();
  EXPECT_EQ(gui::find_window(first), nullptr);
  EXPECT_EQ(scroll_window_handle(), -1);
  EXPECT_FALSE(scroll_window_open());
  Close_Scroll_Window();  // again: nothing to close
  EXPECT_EQ(count(gui::recording_log(), "close child "), 1u);
  Write_Scroll_Text("new line");  // mode 0 this time
  const gui::WindowRecord* w = gui::find_window(scroll_window_handle());
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->text.command_line);
  EXPECT_EQ(w->text.text, "new line\r\n");
}

// A plain TEST, because the fixture's start() would open the main window whose absence is tested.
// It therefore does its own clean-up.
TEST(ScrollWindowNoMain, WithoutAMainWindowTheWindowStaysClosed) {
  gui::init_gui(gui::recording_backend(""));
  Write_Scroll_Text("lost");
  // No handle is kept after the failed opening, so the next call tries again. The text of the
  // failed call is dropped: "kept" stands alone at the end.
  EXPECT_FALSE(scroll_window_open());
  EXPECT_EQ(scroll_window_handle(), -1);
  EXPECT_EQ(gui::info_error(), gui::error_no_window);
  gui::open_main_window(gui::WindowLayout{});
  Write_Scroll_Text("kept");
  ASSERT_TRUE(scroll_window_open());
  EXPECT_EQ(gui::text_contents(scroll_window_handle()), "kept\r\n");
  Close_Scroll_Window();
  gui::finish_gui();
}

}  // namespace korv_messages_test

}  // namespace korv
