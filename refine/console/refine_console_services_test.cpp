// The console run services: the message-line rule, the lines with numbers,
// the stop, the run clock and the data-file answer, called through the
// shared service names the run code uses.
#include "refine_console_services.h"

#include <gtest/gtest.h>

#include "korv_io_units.h"
#include "refine_console_test_fixture.h"
#include "refine_messages.h"

namespace refine_console_services_test {

using namespace refine;
using namespace refine::console;
using namespace refine::console::test;

TEST(ConsoleServices, MessageLineRule) {
  struct Case {
    const char* text;
    const char* line;
  } cases[] = {
      {"", "  "},
      {"    ", "  "},
      {"Reading data", " => Reading data"},
      {"  Cycle:   3   ", " =>   Cycle:   3"},  // leading blanks stay, trailing ones go
      {"=> Done  ", "=> Done"},                  // '=' first: as it stands
      {" => END", " => END"},                   // '=' second
      {"a=b", "a=b"},                           // '=' second
      {"ab=c", " => ab=c"},                     // '=' further on does not count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Console_Fixture f;
    refine::Show_Message(c.text);
    EXPECT_EQ(Console_Fixture::screen(), std::string(c.line) + "\n");
    EXPECT_EQ(Message_Text(c.text), c.line);
  }
}

TEST(ConsoleServices, LinesGoToTheMessageUnit) {
  Console_Fixture f;
  korv::io::open_unit_memory(Log_Unit);
  Message_Unit = Log_Unit;
  refine::Show_Message("into the log");
  refine::Show_Message_Int("Cycle:", 7, 0.0f, 1);
  refine::Stop_Warning_Box("warning only", 0);
  EXPECT_EQ(korv::io::memory_contents(Log_Unit), " => into the log\n =>Cycle:       7\n => warning only\n");
  EXPECT_EQ(Console_Fixture::screen(), "");
}

TEST(ConsoleServices, MessagesWithNumbers) {
  struct Case {
    const char* text;
    int i;
    float r;
    int mode;
    std::optional<std::string_view> tail;
    const char* line;
  } cases[] = {
      // (i8) of 12: six blanks and 12.
      {"Cycle:", 12, 0.0f, 1, std::nullopt, " =>Cycle:      12"},
      // (e12.4) of 5.1234: 0.5123E+01 right-justified in 12 columns; the
      // second character '=' gives three blanks in front.
      {" =>    Bragg R-factor:", 0, 5.1234f, 2, std::nullopt, "    =>    Bragg R-factor:  0.5123E+01"},
      {"Chi2:", 0, -0.00125f, 2, "  (final)  ", " =>Chi2: -0.1250E-02   (final)"},  // the tail's own blanks stay
      {"Phase", 3, 250.0f, 3, std::nullopt, " =>Phase       3 and   0.2500E+03"},
      {"Phase", 3, 250.0f, 3, "done", " =>Phase       3 and   0.2500E+03 done"},
      {"Only text  ", 3, 1.0f, 0, "dropped", " =>Only text"},  // other modes: no numbers, no tail
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Console_Fixture f;
    refine::Show_Message_Int(c.text, c.i, c.r, c.mode, c.tail);
    EXPECT_EQ(Console_Fixture::screen(), std::string(c.line) + "\n");
    EXPECT_EQ(refine::console::Message_Line, c.line);
  }
  // The line is built in 132 characters: a longer one loses its end, the
  // number included.
  const std::string text(140, 'x');
  Console_Fixture f;
  refine::Show_Message_Int(text, 5, 0.0f, 1);
  EXPECT_EQ(Console_Fixture::screen(), " =>" + std::string(129, 'x') + "\n");
}

TEST(ConsoleServices, StopEndsTheRunWithAFailure) {
  Console_Fixture f;
  refine::Stop_Warning_Box(" Program interrupted", 0);  // returns
  try {
    refine::Stop_Warning_Box(" Program interrupted", 1);
    ADD_FAILURE() << "a stop must unwind";
  } catch (const Run_Abort& a) {
    EXPECT_EQ(a.message, " Program interrupted");
    EXPECT_NE(a.status, 0);
  }
  // " => " and the text with its leading blank.
  EXPECT_EQ(Console_Fixture::screen(), " =>  Program interrupted\n =>  Program interrupted\n");
}

// Mended: the elapsed time is the difference of a 64-bit monotonic count,
// with no calendar-day term, so a run across midnight or the end of a month
// reports its true length and long counts do not wrap.
TEST(ConsoleServices, RunClock) {
  struct Case {
    const char* what;
    std::int64_t start, end;  // nanoseconds
    const char* seconds;
    const char* minutes;
  } cases[] = {
      {"2.5 s", 1'000'000'000LL, 3'500'000'000LL, "     2.500", "     0.042"},
      {"90 s", 0, 90'000'000'000LL, "    90.000", "     1.500"},
      // A count past 2^31 milliseconds (24.8 days of uptime) and past 2^32.
      {"late start", 5'000'000'000'000'000LL, 5'000'000'000'000'000LL + 61'250'000'000LL, "    61.250",
       "     1.021"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Console_Fixture f;
    korv::io::open_unit_memory(7);
    korv::io::open_unit_memory(8);
    std::int64_t now = c.start;
    const auto saved = Clock_Nanoseconds;
    Clock_Nanoseconds = [&now] { return now; };
    refine::CPU_Time_Report(1);
    now = c.end;
    refine::CPU_Time_Report(3);  // other modes do nothing
    refine::CPU_Time_Report(2);
    Clock_Nanoseconds = saved;
    const std::string sec = std::string("              CPU Time:") + c.seconds + " seconds";
    const std::string min = std::string(23, ' ') + c.minutes + " minutes";
    EXPECT_EQ(Console_Fixture::screen(), "  \n  \n => " + sec + "\n => " + min + "\n");
    for (int u : {7, 8}) EXPECT_EQ(korv::io::memory_contents(u), "\n \n" + sec + "\n" + min + "\n");
    korv::io::close_unit(7);
    korv::io::close_unit(8);
  }
}

TEST(ConsoleServices, DataFileNameFromTheConsole) {
  Console_Fixture f("  yy.xy  \n");
  std::string name(512, 'x');
  refine::Ask_Data_File_Name(name);
  EXPECT_EQ(name.size(), 512u);
  EXPECT_EQ(korv::trimmed(name), "  yy.xy");
  EXPECT_EQ(Console_Fixture::screen(), "");  // no prompt of its own
  refine::Ask_Data_File_Name(name);          // end of input: blank
  EXPECT_EQ(korv::trimmed(name), "");
}


}  // namespace refine_console_services_test
