// Messages and run services: the prefix rule on the pane and on a file unit,
// messages with numbers, the boxes, the elapsed-time report, integer formats.
#include "refine_messages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "korv_gui.h"
#include "korv_io_units.h"
#include "korv_random.h"
#include "korv_test_files.h"
#include "korv_text.h"

namespace refine_messages_test {

using namespace refine;
namespace io = korv::io;

// Captures the pane lines for the life of the object.
struct Pane_Capture {
  std::vector<std::string> lines;
  // Unit 6 is the text pane, so the pane form of the prefix rule applies while the object lives.
  Pane_Capture() {
    Message_Unit = 6;
    // The sink holds this object's address, so a capture must stay where it was built. Each view
    // is copied into a string because it need not outlive the call.
    Message_Sink = [this](std::string_view l) { lines.emplace_back(l); };
  }
  // Clearing the sink keeps later messages from reaching the destroyed vector. Message_Unit stays
  // at 6.
  ~Pane_Capture() { Message_Sink = nullptr; }
};

// The lines written to a memory unit by f with Message_Unit set to it.
template <class F>
std::vector<std::string> unit_lines(F&& f) {
  constexpr int unit = 40;
  std::string out = korv::test::unit_output(unit, [&] {
    Message_Unit = unit;
    f();
    // Back to the pane before the callback returns, so the messages that follow the capture are
    // not sent to unit 40.
    Message_Unit = 6;
  });
  return korv::test::split_lines(out);
}

// One row per call: the line appended to the pane and the record written to
// another unit.  I8 of 12 is six blanks and "12"; G12.4 of 5.23 is F8.3
// "   5.230" and four blanks (dropped at the end of the line), of 0.5 F8.4
// "  0.5000"; a suffix loses only its trailing blanks.
struct Message_Case {
  const char* what;
  // Run twice per row, first on the pane and then on the unit, so it must give the same message
  // each time.
  std::function<void()> call;
  std::string pane;
  std::string file;
};

TEST(ShowMessage, MessageTablesOnPaneAndFileUnit) {
  // The closure owns its copy of the text, since the call is made long after the row was built.
  auto plain = [](std::string t) { return [t] { Show_Message(t); }; };
  auto with_number = [](std::string t, int i, float r, int mode, std::optional<std::string> suffix = {}) {
    return [=] {
      // The suffix is held as a string and viewed only during the call; the other branch exercises
      // the default argument.
      if (suffix)
        Show_Message_Int(t, i, r, mode, std::string_view(*suffix));
      else
        Show_Message_Int(t, i, r, mode);
    };
  };
  // Worked rows: "  Refinement" has no '=' in its first two characters, so the pane drops its two
  // blanks while the unit keeps them after " => ". In "mode 2 suffix" the five blanks before "%"
  // are the four that end G12.4 plus the separating one. "mode 0" expects neither number nor
  // suffix.
  const std::vector<Message_Case> cases = {
      {"empty", plain(""), "  ", "  "},
      {"blanks", plain("      "), "  ", "  "},
      {"first =", plain("=> Phase 1"), "=> Phase 1", "=> Phase 1"},
      {"second =", plain(" => Reading control file *.PCR ..."), " => Reading control file *.PCR ...",
       " => Reading control file *.PCR ..."},
      {"blank and ===>", plain(" ===> Cycle 3   "), " ===> Cycle 3", " ===> Cycle 3"},
      {"two blanks", plain("  Refinement"), " => Refinement", " =>   Refinement"},
      {"trailing blanks", plain("Refinement  "), " => Refinement", " => Refinement"},
      {"= in column 3", plain("  = x"), " => = x", " =>   = x"},
      {"mode 1", with_number(" Number of processed files: ", 12, 0.0f, 1), " => Number of processed files:      12",
       " => Number of processed files:      12"},
      {"mode 2 with =", with_number(" =>    Bragg R-factor:", 0, 5.23f, 2), "    =>    Bragg R-factor:   5.230",
       "    =>    Bragg R-factor:   5.230"},
      {"mode 3", with_number(" Cycle", 7, 0.5f, 3), " => Cycle       7 and   0.5000", " => Cycle       7 and   0.5000"},
      {"mode 1 suffix", with_number(" Points", 1500, 0.0f, 1, std::string("  read ")), " => Points    1500   read",
       " => Points    1500   read"},
      {"mode 2 suffix", with_number(" Chi2", 0, 2.5f, 2, std::string("%")), " => Chi2   2.500     %",
       " => Chi2   2.500     %"},
      {"mode 0", with_number(" Only text   ", 99, 1.0f, 0, std::string("ignored")), " => Only text",
       " => Only text"},
      {"leading blanks kept", with_number("   Lead", 1, 0.0f, 1), " =>   Lead       1", " =>   Lead       1"},
  };
  for (const auto& c : cases) {
    // A fresh capture per row makes the count of one line hold for that call alone.
    Pane_Capture pane;
    c.call();
    // Fatal on a mismatch, because element 0 is read next.
    ASSERT_EQ(pane.lines.size(), 1u) << c.what;
    EXPECT_EQ(pane.lines[0], c.pane) << c.what;
    const auto file = unit_lines(c.call);
    ASSERT_EQ(file.size(), 1u) << c.what;
    EXPECT_EQ(file[0], c.file) << c.what;
  }
  // The number message keeps its line.
  Pane_Capture pane;
  Show_Message_Int(" Cycle", 7, 0.5f, 3);
  EXPECT_EQ(Message_Line, " => Cycle       7 and   0.5000");
}

TEST(ShowMessage, OneLinePerCallInOrder) {
  Pane_Capture pane;
  Show_Message("first");
  // A blank message still takes a line of its own, and it comes out as two blanks.
  Show_Message(" ");
  Show_Message("=third");
  EXPECT_EQ(pane.lines, (std::vector<std::string>{" => first", "  ", "=third"}));
}

// No Pane_Capture here: with the sink empty, the lines reach the text view itself, each ended by a
// carriage return and line feed.
TEST(ShowMessage, TextViewOfTheRecordingBackend) {
  korv::gui::init_gui(korv::gui::recording_backend(""));
  ASSERT_EQ(korv::gui::open_main_window({"main"}), 0);
  ASSERT_TRUE(korv::gui::open_text_view(0));
  Text_Pane = 0;
  Message_Unit = 6;
  Show_Message("Alpha");
  Show_Message("");
  EXPECT_EQ(korv::gui::text_contents(0), " => Alpha\r\n  \r\n");
  // The pane index is withdrawn before the GUI ends, so later messages do not aim at a view that
  // is gone.
  Text_Pane = -1;
  korv::gui::finish_gui();
}

TEST(StopWarningBox, StopEndsTheRunNotTheProcess) {
  // One scripted answer for each of the two boxes below.
  korv::gui::init_gui(korv::gui::recording_backend("answer ok\nanswer ok\n"));
  bool thrown = false;
  try {
    Stop_Warning_Box(" Program interrupted   ", 1);
  } catch (const Run_Abort& a) {
    thrown = true;
    // Only trailing blanks are trimmed; the leading one stays in the abort's message.
    EXPECT_EQ(a.message, " Program interrupted");
    EXPECT_EQ(a.status, 1);
  }
  EXPECT_TRUE(thrown);
  EXPECT_NO_THROW(Stop_Warning_Box("only a warning", 0));
  // The log is taken while the recording backend is still in place.
  const std::string log = korv::gui::recording_log();
  korv::gui::finish_gui();
  EXPECT_NE(log.find("Stop/Warning Box"), std::string::npos) << log;
  EXPECT_NE(log.find(" Program interrupted"), std::string::npos) << log;
  EXPECT_NE(log.find("only a warning"), std::string::npos) << log;
}

TEST(ErrorBox, TitleDefaultsAndTheProgramGoesOn) {
  korv::gui::init_gui(korv::gui::recording_backend("answer ok\nanswer ok\n"));
  EXPECT_NO_THROW(Error_Box("bad value"));
  EXPECT_EQ(korv::trimmed(Error_Box_Title), "Error Message");
  // The title is padded with blanks to its fixed 80 characters, which is why the comparisons trim
  // it.
  EXPECT_EQ(Error_Box_Title.size(), 80u);
  EXPECT_NO_THROW(Error_Box("bad file", std::string_view("Data")));
  // The shorter title must replace the whole field, leaving nothing of "Error Message" behind it.
  EXPECT_EQ(korv::trimmed(Error_Box_Title), "Data");
  const std::string log = korv::gui::recording_log();
  korv::gui::finish_gui();
  EXPECT_NE(log.find("Error Message"), std::string::npos) << log;
  EXPECT_NE(log.find("bad file"), std::string::npos) << log;
}

TEST(PlatformState, SetOnceAtStartUp) {
  // Four blanks is the state before start-up, so this holds only while nothing earlier in the
  // process has called Set_Platform_State.
  EXPECT_EQ(Platform_Tag, "    ");
  Set_Platform_State();
#if defined(_WIN32)
  EXPECT_EQ(Platform_Tag, "WIND");
  EXPECT_EQ(System_Code, "WIN");
#elif defined(__APPLE__)
  EXPECT_EQ(Platform_Tag, "UNIX");
  EXPECT_EQ(System_Code, "MAC");
#else
  EXPECT_EQ(Platform_Tag, "UNIX");
  EXPECT_EQ(System_Code, "LIN");
  EXPECT_EQ(Dir_Separator, '/');
#endif
}

TEST(IntFormat, WidthByDigitCount) {
  // The rows sit on both sides of the digit steps: 99 gives 2 and 100 gives 3, while 99999999 is
  // the last value with its true width of 8. From 100000000 on, the width stays 9, even for the
  // ten digits of 2147483647.
  const std::vector<std::pair<int, int>> cases = {
      {0, 9}, {-5, 9}, {1, 1}, {9, 1}, {10, 2}, {99, 2}, {100, 3}, {12345, 5},
      {99999999, 8}, {100000000, 9}, {2147483647, 9}};
  for (auto [n, w] : cases) {
    std::string f;
    // Starts at a value no case expects, so a width left unset shows up.
    int width = -1;
    Int_Format_Width(n, f, &width);
    EXPECT_EQ(width, w) << n;
    // "(a,i5)" has six characters, so four blanks fill the field to ten.
    EXPECT_EQ(f.size(), 10u);
    EXPECT_EQ(korv::trimmed(f), "(a,i" + std::to_string(w) + ")") << n;
    std::string g;
    Int_Format(n, g);
    EXPECT_EQ(g, f);
  }
}

using namespace refine;

// The seconds of a "CPU Time:" line (F10.3 between the label and " seconds").
double seconds_of(const std::string& line, std::string_view label, std::string_view unit_word) {
  const size_t at = line.find(label);
  // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
  EXPECT_NE(at, std::string::npos) << line;
  const size_t end = line.find(unit_word);
  EXPECT_NE(end, std::string::npos) << line;
  // The number lies between the end of the label and the start of the unit word; stod skips the
  // blanks that pad F10.3.
  return std::stod(line.substr(at + label.size(), end - at - label.size()));
}

TEST(CPUTimeReport, SecondsAndMinutesToPaneListingAndSummary) {
  Pane_Capture pane;
  // Units 7 and 8 must be connected before the report, which writes to them only then.
  korv::io::open_unit_memory(7);
  korv::io::open_unit_memory(8);
  CPU_Time_Report(1);
  // The date of the last stamp set days back, as over a midnight: the
  // monotonic clock does not use it.
  std::string date(10, ' '), time(10, ' ');
  Date_Time_Stamp(date, time);
  // Moves three days either way yet stays a possible day: 20 becomes 17, and 3 becomes 6.
  Date_Values[2] = Date_Values[2] > 3 ? Date_Values[2] - 3 : Date_Values[2] + 3;
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  CPU_Time_Report(2);
  // Contents are fetched before the units are closed.
  const auto listing = korv::test::split_lines(korv::io::memory_contents(7));
  const auto summary = korv::test::split_lines(korv::io::memory_contents(8));
  korv::io::close_unit(7);
  korv::io::close_unit(8);
  EXPECT_EQ(listing, summary);
  ASSERT_EQ(listing.size(), 4u);
  EXPECT_EQ(listing[0], "");
  EXPECT_EQ(listing[1], " ");
  // "(A,F10.3,A)": 23 characters of label, 10 of number, " seconds".
  EXPECT_EQ(listing[2].size(), 23u + 10u + 8u);
  EXPECT_EQ(listing[2].substr(0, 23), "              CPU Time:");
  EXPECT_EQ(listing[3].substr(0, 23), std::string(23, ' '));
  EXPECT_EQ(listing[3].substr(33), " minutes");
  const double s = seconds_of(listing[2], "CPU Time:", " seconds");
  // The sleep of 60 ms sets the lower bound, which survives rounding to three decimals.
  EXPECT_GE(s, 0.060);
  EXPECT_LT(s, 30.0);  // not a day added for the changed date
  const double m = std::stod(listing[3].substr(23, 10));
  // Minutes are printed to three decimals, so they may be off by 0.0005; the tolerance leaves room
  // for that and for the rounded seconds.
  EXPECT_NEAR(m, s / 60.0, 0.0015);
  ASSERT_EQ(pane.lines.size(), 4u);
  // The listing's empty and one-blank lines both have no text once trimmed, so the pane shows two
  // blanks for each.
  EXPECT_EQ(pane.lines[0], "  ");
  EXPECT_EQ(pane.lines[1], "  ");
  EXPECT_EQ(pane.lines[2].substr(0, 14), " => CPU Time: ");
  // The pane left-adjusts the text, so the listing's label column disappears behind " => ".
  EXPECT_EQ(pane.lines[2], " => " + std::string(korv::trimmed(korv::adjustl(listing[2]))));
  EXPECT_EQ(pane.lines[3], " => " + std::string(korv::trimmed(korv::adjustl(listing[3]))));
  // Other modes do nothing.
  CPU_Time_Report(3);
  EXPECT_EQ(pane.lines.size(), 4u);
}

TEST(DateTimeStamp, FieldsAgreeWithTheLocalClock) {
  // Read before the stamp and compared only by year and month, so a second or minute passing
  // between the two does not matter.
  const std::time_t before = std::time(nullptr);
  std::string date(10, ' '), time(10, ' ');
  Date_Time_Stamp(date, time);
  std::tm lt{};
  localtime_r(&before, &lt);
  // The strings go in with ten characters; the date comes back resized to eight.
  EXPECT_EQ(date.size(), 8u);
  EXPECT_EQ(time.size(), 10u);
  EXPECT_EQ(Date_Values[0], lt.tm_year + 1900);
  EXPECT_EQ(Date_Values[1], lt.tm_mon + 1);
  // For example, 5 March 2024 gives 2024 * 10000 + 3 * 100 + 5 = 20240305.
  EXPECT_EQ(std::stoi(date), Date_Values[0] * 10000 + Date_Values[1] * 100 + Date_Values[2]);
  EXPECT_EQ(time[6], '.');
  // The hour is element 4, because element 3 holds the zone in minutes.
  EXPECT_EQ(std::stoi(time.substr(0, 2)), Date_Values[4]);
  EXPECT_EQ(std::stoi(time.substr(7, 3)), Date_Values[7]);
  char expect[64];
  std::snprintf(expect, sizeof expect, "    Date: %02d/%02d/%04d  Time: %02d:%02d:%02d.%03d", Date_Values[2],
                Date_Values[1], Date_Values[0], Date_Values[4], Date_Values[5], Date_Values[6], Date_Values[7]);
  // The stamp itself takes 40 characters and blanks fill the rest.
  EXPECT_EQ(Stamp_Text.size(), 70u);
  EXPECT_EQ(korv::trimmed(Stamp_Text), expect);
}

TEST(SetRandomSeed, GivenSeedRepeatsAndZeroTakesTheClock) {
  Set_Random_Seed({12345, 678});
  const float a1 = korv::random_uniform(), a2 = korv::random_uniform();
  Set_Random_Seed({12345, 678});
  // Exact equality is right for floats here: the same two words must restart the same sequence.
  EXPECT_EQ(korv::random_uniform(), a1);
  EXPECT_EQ(korv::random_uniform(), a2);
  // (0, 5): the second word is ignored, the sequence is not that of (0, 0).
  Set_Random_Seed({0, 5});
  const float b = korv::random_uniform();
  // Seeds the source directly with both words, giving the draw that would follow if
  // Set_Random_Seed simply passed them on; b must differ from it.
  korv::seed_uniform_source({0, 5});
  const float c = korv::random_uniform();
  EXPECT_NE(b, c);
}

TEST(AskDataFileName, BlankAtOnce) {
  // Starts non-blank to show that the call overwrites it.
  std::string name = "something";
  Ask_Data_File_Name(name);
  // Nine blanks, as many as the characters of "something": the name is blank but not empty.
  EXPECT_EQ(name, std::string(9, ' '));
}


}  // namespace refine_messages_test
