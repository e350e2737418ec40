// The console form of the message interface (korv_messages_console).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "korv_io_units.h"
#include "korv_messages.h"

namespace korv {
namespace korv_messages_console_test {

// An unopenable or missing file gives an empty string, not a failure, so a case that expects ""
// also passes when no file was written. Binary mode keeps the line ends as written, so comparisons
// are exact to the byte.
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Neither 5 nor 6, which the message interface uses for standard input and output.
constexpr int listing_unit = 7;

// ASSERT_EQ needs a function returning void, and on failure it leaves only this function: the
// caller goes on with the unit not opened. Replace lets the cases of a loop share one path, each
// starting from an empty file.
void open_listing(const std::string& path) {
  io::OpenSpec how;
  how.status = io::FileStatus::Replace;
  how.action = io::FileAction::Write;
  ASSERT_EQ(io::open_unit(listing_unit, path, how), io::io_ok);
}

// Output of call on standard output.
std::string stdout_of(const std::function<void()>& call) {
  // Flushed before the capture starts, so text still buffered from earlier output is not counted
  // as output of call.
  io::flush_unit(io::stdout_unit);
  ::testing::internal::CaptureStdout();
  call();
  // Flushed again while the capture is on; lines still held in a buffer would be missing from the
  // result.
  io::flush_unit(io::stdout_unit);
  return ::testing::internal::GetCapturedStdout();
}

TEST(ConsoleMessages, LinesOnAUnit) {
  struct Case {
    const char* what;
    std::function<void()> call;
    // Exact bytes expected in the listing. In the first case the three blanks after the arrow are
    // one from the prefix " => " and two from the text itself.
    const char* lines;
  } cases[] = {
      {"info keeps the whole text", [] { Info_Message("  Cell refined  ", listing_unit); }, " =>   Cell refined  \n"},
      {"error", [] { Error_Message("Bad cell   ", listing_unit); }, " => Message Error: Bad cell\n"},
      {"error with a name", [] { Error_Message("Bad cell", listing_unit, "Read_Cell  "); },
       " => Error in Subroutine: Read_Cell\n => Message Error: Bad cell\n"},
      {"error, fatal false", [] { Error_Message("Bad cell", listing_unit, "Read_Cell", false); },
       " => Error in Subroutine: Read_Cell\n => Message Error: Bad cell\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = "ConsoleLinesOnAUnit.out";
    open_listing(path);
    const std::string screen = stdout_of(c.call);
    // Closed before the file is read back, so that all lines have reached it and the next case can
    // open the unit again.
    io::close_unit(listing_unit);
    EXPECT_EQ(file_bytes(path), c.lines);
    EXPECT_EQ(screen, "");  // nothing on the console when a unit is given
  }
}

TEST(ConsoleMessages, LinesOnTheScreenWithoutAUnit) {
  EXPECT_EQ(stdout_of([] { Info_Message("Reading data"); }), " => Reading data\n");
  EXPECT_EQ(stdout_of([] { Error_Message("No file", std::nullopt, "Open_File"); }),
            " => Error in Subroutine: Open_File\n => Message Error: No file\n");
}

// The reply to a wait, from a test's own input file on standard input.
std::string with_input(const std::string& typed, const std::function<void()>& call) {
  const std::string input = "ConsoleWait.in";
  // The temporary stream is destroyed at the end of this statement, so the input is complete on
  // disk before the child opens it.
  std::ofstream(input) << typed;
  std::string screen;
  // The statement runs in a child process, so reopening stdin and stdout leaves the test's own
  // streams alone, and the screen text comes back through a file. Status 99 marks a failed
  // reopening. The explicit flush comes before _Exit, which runs no exit handlers and need not
  // write out buffers.
  EXPECT_EXIT(
      {
        if (!std::freopen(input.c_str(), "r", stdin) || !std::freopen("ConsoleWait.screen", "w", stdout))
          std::exit(99);
        call();
        std::string rest;
        // What is left of the input shows how much the call read.
        const bool more = io::read_line(io::stdin_unit, rest) == io::io_ok;
        io::write_line(io::stdout_unit, more ? "[next: " + rest + "]" : "[end]");
        io::flush_unit(io::stdout_unit);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  return file_bytes("ConsoleWait.screen");
}

TEST(ConsoleMessagesDeathTest, WaitReadsOneLine) {
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* typed;
    // Screen text with the marker of with_input at its end. For "yes\nsecond\n" the wait takes
    // "yes" and the marker shows "second", so exactly one line was read. The marker follows the
    // prompt directly because the prompt does not end its line; only Wait_Enter_Key at the end of
    // input adds the line end itself.
    const char* screen;
  } cases[] = {
      {"no prompt", [] { Wait_Message(); }, "\nsecond\n", " \n[next: second]\n"},
      {"prompt on its line", [] { Wait_Message(" => Press <Enter> to go on "); }, "yes\nsecond\n",
       " \n => Press <Enter> to go on [next: second]\n"},
      {"end of input", [] { Wait_Message("> "); }, "", " \n> [end]\n"},
      {"enter key", [] { Wait_Enter_Key(); }, "\nsecond\n", "\n => Press <enter> to finish [next: second]\n"},
      {"enter key at the end of input", [] { Wait_Enter_Key(); }, "", "\n => Press <enter> to finish \n[end]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(with_input(c.typed, c.call), c.screen);
  }
}

TEST(ConsoleMessages, PrintLines) {
  EXPECT_EQ(stdout_of([] { Print_Message("  Cell   "); }), "  Cell\n");
  // A blank text still gives a line, an empty one.
  EXPECT_EQ(stdout_of([] { Print_Message("   "); }), "\n");
}

TEST(ConsoleMessages, ScrollTextLines) {
  struct Case {
    const char* text;
    const char* line;
  } cases[] = {
      {"", "  "},
      {"     ", "  "},
      {"Cycle 1   ", " =>Cycle 1"},      // a letter first: no blank put in
      {" Cycle 1", " => Cycle 1"},       // a leading blank gives one blank after the arrow
      {"=> Done", "=> Done"},            // '=' first or second: unchanged
      {" => Done  ", " => Done"},
      {"=", "="},
      {"x", " =>x"},
      {"a b=c", " =>a b=c"},             // '=' further on does not count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Mode 1 is passed to show that the console form gives the same lines whatever the mode.
    EXPECT_EQ(stdout_of([&] { Write_Scroll_Text(c.text, 1); }), std::string(c.line) + "\n");
  }
}

// Mended: the fatal stop ends the program with a failure status, after the
// lines; it asks for Enter and reads a line, from a terminal or a file
// alike (a file's end finishes the read).
TEST(ConsoleMessagesDeathTest, FatalErrorStopsWithFailure) {
  struct Case {
    // Selects where the error lines go; the prompt goes to the screen in both cases.
    bool unit;
    bool terminal;  // standard input a pseudo-terminal with one line typed
    const char* listing;
    const char* screen;
  } cases[] = {
      {true, false,
       " => Error in Subroutine: Refine\n => Message Error: Diverged\n => Fatal error: the program stops here.\n",
       "\n => Press <enter> to finish \n"},
      {false, false, "",
       " => Error in Subroutine: Refine\n => Message Error: Diverged\n => Fatal error: the program stops here.\n"
       "\n => Press <enter> to finish \n"},
      {true, true,
       " => Error in Subroutine: Refine\n => Message Error: Diverged\n => Fatal error: the program stops here.\n",
       "\n => Press <enter> to finish \n"},
      {false, true, "",
       " => Error in Subroutine: Refine\n => Message Error: Diverged\n => Fatal error: the program stops here.\n"
       "\n => Press <enter> to finish \n"},
  };
  const std::string input = "ConsoleFatal.in";
  const std::string screen = "ConsoleFatal.screen";
  const std::string listing = "ConsoleFatal.out";
  std::ofstream(input) << "\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.unit ? "unit" : "no unit") + (c.terminal ? ", terminal" : ", file"));
    // Both files are removed first, or a case could read what the previous one left: the second
    // case, without a unit, would find the first one's listing where it expects "".
    std::remove(screen.c_str());
    std::remove(listing.c_str());
    // If Error_Message returned, the child would write "not reached" and exit with 0, failing both
    // the status and the screen comparison. Statuses 98 and 99 tell a failed pseudo-terminal or
    // reopening from the expected stop.
    EXPECT_EXIT(
        {
          std::string from = input;
          if (c.terminal) {
            // The line is typed before the read, so the wait ends at once.
            const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
            // The slave side can be opened by name only after grantpt and unlockpt have succeeded.
            if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) std::exit(98);
            from = ::ptsname(master);
            // What is written to the master arrives as typed input on the slave, and the newline
            // completes the line for the read. The master stays open until the child exits, since
            // closing it would hang up the terminal.
            if (::write(master, "\n", 1) != 1) std::exit(98);
          }
          if (!std::freopen(from.c_str(), "r", stdin) || !std::freopen(screen.c_str(), "w", stdout)) std::exit(99);
          std::optional<int> unit;
          if (c.unit) {
            // Opened inside the child, so the unit of the test process is not touched.
            open_listing(listing);
            unit = listing_unit;
          }
          Error_Message("Diverged  ", unit, "Refine", true);
          io::write_line(io::stdout_unit, "not reached");
          std::exit(0);
        },
        ::testing::ExitedWithCode(message_fatal_status), "");
    EXPECT_EQ(file_bytes(listing), c.listing);
    EXPECT_EQ(file_bytes(screen), c.screen);
  }
}

// Only the exit status is checked, as the output is discarded. /dev/null gives the end of input at
// once, and a return from the call would end in status 0.
TEST(ConsoleMessagesDeathTest, FatalStopAlsoAtTheEndOfInput) {
  EXPECT_EXIT(
      {
        if (!std::freopen("/dev/null", "r", stdin) || !std::freopen("/dev/null", "w", stdout)) std::exit(99);
        Error_Message("x", std::nullopt, std::nullopt, true);
        std::exit(0);
      },
      ::testing::ExitedWithCode(message_fatal_status), "");
}

}  // namespace korv_messages_console_test

}  // namespace korv
