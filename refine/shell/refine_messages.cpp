// Messages and run services of the refinement program.
#include "refine_messages.h"

#include <chrono>
#include <ctime>

#include "korv_gui.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_random.h"
#include "korv_text.h"

namespace refine {

// Starts as 132 blanks, but Show_Message_Int assigns its trimmed line here, so the length varies
// afterwards.
std::string Message_Line = korv::blank_text(132);
std::string Error_Box_Title = korv::blank_text(80);
std::string Stamp_Text = korv::blank_text(70);
// Year, month, day, zone offset in minutes, hour, minute, second, millisecond, in that order;
// Date_Time_Stamp fills it and formats from it by index.
std::array<int, 8> Date_Values{};

namespace {

namespace gui = korv::gui;
namespace io = korv::io;
using korv::trimmed;

// Clock state: a monotonic clock, so that neither midnight nor a change of
// the system's date and time disturbs the elapsed time.
std::chrono::steady_clock::time_point Clock_Start{};
// Tells a clock that was never started from a running one; Elapsed_Seconds gives 0 until it is
// set.
bool Clock_Started = false;

// Only the place of the "=" counts: first or second character, so "=> text" and " => text" both
// pass and get no second arrow.
bool carries_arrow(std::string_view t) {
  return (!t.empty() && t[0] == '=') || (t.size() > 1 && t[1] == '=');
}

// One line to the text pane (Message_Unit 6): the sink, the text view, or
// standard output.
void pane_line(std::string_view line) {
  // An installed sink takes precedence even when a window is open, and gets the line without a
  // line end. The started test below matters because Text_Pane can still hold a number after the
  // GUI layer has finished.
  if (Message_Sink) {
    Message_Sink(line);
  } else if (Text_Pane >= 0 && gui::gui_state().started) {
    std::string s(line);
    s += "\r\n";
    gui::text_append(Text_Pane, s);
    // A long cycle's lines show as they come, ten times a second at most.
    static std::chrono::steady_clock::time_point served{};
    // The time is shared by all calls. With lines at 0, 40 and 120 ms after a pause, the first and
    // third serve the window; the second is appended at once but waits for the next serving to
    // show.
    if (const auto now = std::chrono::steady_clock::now(); now - served >= std::chrono::milliseconds(100)) {
      // Set before serving, so that a line written while events are handled does not at once serve
      // them again.
      served = now;
      gui::serve_events();
    }
  } else {
    io::write_line(io::stdout_unit, line);
  }
}

// A line to the current message target, as it stands.
void target_line(std::string_view line) {
  if (Message_Unit == io::stdout_unit) {
    pane_line(line);
  } else {
    io::write_fmt(Message_Unit, "(a)", line);
  }
}

// The listing and summary, when connected.
template <class... A>
void to_listing_and_summary(std::string_view format, const A&... a) {
  for (int unit : {7, 8}) {
    if (io::unit_connected(unit)) io::write_fmt(unit, format, a...);
  }
}

}  // namespace

// An installed service replaces everything below. Otherwise "Cycle 1 done" becomes " => Cycle 1
// done", and a blank text still produces a line, which CPU_Time_Report uses for spacing.
void Show_Message(std::string_view text) {
  if (Installed_Services.Show_Message) return Installed_Services.Show_Message(text);
  const std::string_view t = trimmed(text);
  if (t.empty()) {
    target_line("  ");
  } else if (carries_arrow(t)) {
    target_line(t);
  } else if (Message_Unit == io::stdout_unit) {
    // Leading blanks are dropped only for the pane or standard output; a line to another unit is
    // not shifted left.
    target_line(" => " + std::string(trimmed(korv::adjustl(t))));
  } else {
    target_line(" => " + std::string(t));
  }
}

// Mode 1 appends the integer, 2 the real, 3 both: 12 in mode 3 gives "      12 and " followed by
// the real in 12 columns. With another mode neither value nor suffix is added. The arrow has no
// blank after it here, unlike in Show_Message.
void Show_Message_Int(std::string_view text, int ivalue, float rvalue, int mode,
                      std::optional<std::string_view> suffix) {
  if (Installed_Services.Show_Message_Int)
    return Installed_Services.Show_Message_Int(text, ivalue, rvalue, mode, suffix);
  const std::string_view t = trimmed(text);
  const std::string prefix = carries_arrow(t) ? "   " : " =>";
  std::string line = prefix + std::string(t);
  switch (mode) {
    case 1: line += io::fmt("(i8)", ivalue); break;
    case 2: line += io::fmt("(g12.4)", rvalue); break;
    case 3: line += io::fmt("(i8,a,g12.4)", ivalue, " and ", rvalue); break;
    default: break;
  }
  if (suffix && mode >= 1 && mode <= 3) line += " " + std::string(trimmed(*suffix));
  Message_Line = std::string(trimmed(line));
  target_line(Message_Line);
}

// With stop = 0 this returns after the message; any other value throws Run_Abort with status 1,
// whatever the value. Code after a call with a non-zero stop is therefore not reached, and the
// caller's clean-up must survive an exception.
void Stop_Warning_Box(std::string_view text, int stop) {
  if (Installed_Services.Stop_Warning_Box) {
    Installed_Services.Stop_Warning_Box(text, stop);
    // A stop ends the run whatever the installed service did.
    if (stop != 0) throw Run_Abort{std::string(trimmed(text)), 1};
    return;
  }
  const std::string_view t = trimmed(text);
  if (gui::gui_state().started) {
    gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Stop, 1, t, "Stop/Warning Box");
  } else {
    io::write_line(io::stderr_unit, "Stop/Warning Box: " + std::string(t));
  }
  if (stop != 0) throw Run_Abort{std::string(t), 1};
}

void Error_Box(std::string_view text, std::optional<std::string_view> title) {
  // Set on each call, so a title given once does not stay for the next box without one.
  korv::set_text(Error_Box_Title, title ? *title : std::string_view("Error Message"));
  const std::string_view t = trimmed(text);
  if (gui::gui_state().started) {
    gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Exclamation, 1, t, trimmed(Error_Box_Title));
  } else {
    io::write_line(io::stderr_unit, std::string(trimmed(Error_Box_Title)) + ": " + std::string(t));
  }
}

// The lines go out through target_line, so they carry no arrow and do not pass through an
// installed Show_Message.
void Error_Message_To_Screen(std::string_view text) {
  const std::string t(trimmed(text));
  Error_Box(t);
  target_line("****");
  target_line("**** ERROR: " + t);
  target_line("****");
}

double Elapsed_Seconds() {
  if (!Clock_Started) return 0.0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Clock_Start).count();
}

// Mode 1 starts the clock, mode 2 reports, others do nothing. The figure is the time elapsed since
// the start: 90 s shows as 90.000 seconds and 1.500 minutes. An installed service returns first,
// leaving this clock unstarted.
void CPU_Time_Report(int mode) {
  if (Installed_Services.CPU_Time_Report) return Installed_Services.CPU_Time_Report(mode);
  if (mode == 1) {
    Clock_Start = std::chrono::steady_clock::now();
    Clock_Started = true;
    return;
  }
  if (mode != 2) return;
  const double seconds = Elapsed_Seconds();
  const std::string sec_line = io::fmt("(a,f10.3,a)", "              CPU Time:", seconds, " seconds");
  // The 23 blanks match the length of the label in the line above, so the two numbers stand in the
  // same columns.
  const std::string min_line = io::fmt("(a,f10.3,a)", korv::blank_text(23), seconds / 60.0, " minutes");
  Show_Message(" ");
  Show_Message(" ");
  Show_Message(sec_line);
  to_listing_and_summary("(/,a)", " ");
  to_listing_and_summary("(a)", sec_line);
  Show_Message(min_line);
  to_listing_and_summary("(a)", min_line);
}

void Date_Time_Stamp(std::string& date, std::string& time) {
  using namespace std::chrono;
  // One clock reading supplies both the seconds and the milliseconds, so the two cannot disagree
  // at the turn of a second.
  const auto now = system_clock::now();
  const std::time_t tt = system_clock::to_time_t(now);
  const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm lt{};
  localtime_r(&tt, &lt);
  // tm_gmtoff is in seconds east of UTC; one hour, 3600, is stored as 60.
  const int zone = static_cast<int>(lt.tm_gmtoff / 60);
  Date_Values = {lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, zone, lt.tm_hour, lt.tm_min, lt.tm_sec, ms};
  date = io::fmt("(i4.4,2i2.2)", Date_Values[0], Date_Values[1], Date_Values[2]);
  // 14:05:09 and 7 ms gives "140509.007"; the zero-padded fields keep the width fixed.
  time = io::fmt("(3i2.2,a,i3.3)", Date_Values[4], Date_Values[5], Date_Values[6], ".", Date_Values[7]);
  korv::set_text(Stamp_Text, io::fmt("(4a)", "    Date: ",
                                     io::fmt("(i2.2,a,i2.2,a,i4.4)", Date_Values[2], "/", Date_Values[1], "/",
                                             Date_Values[0]),
                                     "  Time: ",
                                     io::fmt("(i2.2,a,i2.2,a,i2.2,a,i3.3)", Date_Values[4], ":", Date_Values[5],
                                             ":", Date_Values[6], ".", Date_Values[7])));
}

// A first element of 0 asks for a seed from the clock, and the second is then ignored. Any other
// pair is passed on as it is, which makes a run repeatable.
void Set_Random_Seed(const std::array<int, 2>& seed) {
  if (seed[0] == 0) {
    const auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
    // The low 31 bits and the next 31 bits of the tick count, so neither half is negative. A low
    // half of 0 is replaced by 1.
    const int lo = static_cast<int>(ticks & 0x7fffffff);
    const int hi = static_cast<int>((ticks >> 31) & 0x7fffffff);
    korv::seed_uniform_source({lo == 0 ? 1 : lo, hi});
  } else {
    korv::seed_uniform_source({seed[0], seed[1]});
  }
}

void Ask_Data_File_Name(std::string& name) {
  if (Installed_Services.Ask_Data_File_Name) return Installed_Services.Ask_Data_File_Name(name);
  // Without a service nobody is asked: the name comes back blank at its old length.
  name = korv::blank_text(name.size());
}

void Int_Format_Width(int n, std::string& fmt, int* width) {
  int digits = 9;
  // Only 1 to 99999999 gets a width of its own: 1234 is divided down to 1 in three steps, giving 4
  // and "(a,i4)". Zero, negative and larger numbers take 9.
  if (n > 0 && n < 100000000) {
    digits = 1;
    for (int v = n; v >= 10; v /= 10) ++digits;
  }
  korv::set_text(fmt = korv::blank_text(10), "(a,i" + std::to_string(digits) + ")");
  if (width) *width = digits;
}

void Int_Format(int n, std::string& fmt) { Int_Format_Width(n, fmt); }

}  // namespace refine
