// Run services of the console program.
#include "refine_console_services.h"

#include <chrono>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_shell_state.h"

namespace refine::console {

namespace io = korv::io;
using korv::trimmed;

// Builds message lines and routes them to the current message unit, times the run and reads typed
// answers. Shared run code gets here through the table that Install_Console_Services fills, so the
// install comes before the run. Message_Unit is looked up again for each message, so changing it
// mid-run redirects the lines that follow.
int Console_Out = io::stdout_unit;
int Console_In = io::stdin_unit;
std::function<std::int64_t()> Clock_Nanoseconds = [] {
  return static_cast<std::int64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
};
std::string Message_Line;

namespace {

std::int64_t Clock_Start = 0;
bool Clock_Started = false;

bool carries_arrow(std::string_view t) { return (!t.empty() && t[0] == '=') || (t.size() > 1 && t[1] == '='); }

// The standard output number is swapped for Console_Out, so messages follow the console when it is
// reconnected; other unit numbers pass through unchanged.
void target_line(std::string_view line) {
  const int unit = Message_Unit == io::stdout_unit ? Console_Out : Message_Unit;
  io::write_line(unit, line);
}

void to_listing_and_summary(std::string_view line) {
  for (int unit : {7, 8})
    if (io::unit_connected(unit)) io::write_line(unit, line);
}

}  // namespace

std::string Message_Text(std::string_view text) {
  const std::string_view t = trimmed(text);
  if (t.empty()) return "  ";
  if (carries_arrow(t)) return std::string(t);
  return " => " + std::string(t);
}

void Show_Message(std::string_view text) { target_line(Message_Text(text)); }

void Show_Message_Int(std::string_view text, int ivalue, float rvalue, int mode,
                      std::optional<std::string_view> suffix) {
  const std::string_view t = trimmed(text);
  // Trimming drops trailing blanks only, so leading blanks in text survive: "  Cycle:" gives " =>
  // Cycle:".
  std::string line = (carries_arrow(t) ? "   " : " =>") + std::string(t);
  switch (mode) {
    case 1: line += io::fmt("(i8)", ivalue); break;
    case 2: line += io::fmt("(e12.4)", rvalue); break;
    case 3: line += io::fmt("(i8,a,e12.4)", ivalue, " and ", rvalue); break;
    default: break;
  }
  if (suffix && mode >= 1 && mode <= 3) line += " " + std::string(trimmed(*suffix));
  // the line buffer holds 132 characters
  if (line.size() > 132) line.resize(132);
  Message_Line = std::string(trimmed(line));
  target_line(Message_Line);
}

void Stop_Warning_Box(std::string_view text, int stop) {
  Show_Message(text);
  if (stop == 0) return;
  // Flushed before the throw, so the reason for the stop is written out before unwinding begins.
  io::flush_unit(Message_Unit == io::stdout_unit ? Console_Out : Message_Unit);
  throw Run_Abort{std::string(trimmed(text)), 1};
}

double Elapsed_Seconds() {
  if (!Clock_Started) return 0.0;
  // Subtracting as integers first keeps precision at large counts; 1000000000 to 3500000000 gives
  // 2.5.
  return static_cast<double>(Clock_Nanoseconds() - Clock_Start) * 1.0e-9;
}

void CPU_Time_Report(int mode) {
  if (mode == 1) {
    Clock_Start = Clock_Nanoseconds();
    Clock_Started = true;
    return;
  }
  if (mode != 2) return;
  // Read once, so the seconds and minutes lines describe the same instant.
  const double seconds = Elapsed_Seconds();
  const std::string a = io::fmt("(a,f10.3,a)", "              CPU Time:", seconds, " seconds");
  Show_Message(" ");
  Show_Message(" ");
  Show_Message(a);
  to_listing_and_summary("");
  to_listing_and_summary(" ");
  to_listing_and_summary(a);
  // 23 blanks match the width of the "CPU Time:" label, lining up both numbers.
  const std::string b = io::fmt("(a,f10.3,a)", korv::blank_text(23), seconds / 60.0, " minutes");
  Show_Message(b);
  to_listing_and_summary(b);
}

void Ask_Data_File_Name(std::string& name) {
  std::string line;
  Console_Read(line);
  // Console_Read clears line on failure, so name turns blank instead of keeping its old value.
  korv::set_text(name, line);
}

void Refresh_Plot() {}

void Install_Console_Services() {
  Installed_Services.Show_Message = Show_Message;
  Installed_Services.Show_Message_Int = [](std::string_view text, int i, float r, int mode,
                                           std::optional<std::string_view> suffix) {
    Show_Message_Int(text, i, r, mode, suffix);
  };
  Installed_Services.Stop_Warning_Box = Stop_Warning_Box;
  Installed_Services.CPU_Time_Report = CPU_Time_Report;
  Installed_Services.Ask_Data_File_Name = Ask_Data_File_Name;
}

void Console_Line(std::string_view line) {
  io::write_line(Console_Out, line);
  io::flush_unit(Console_Out);
}

void Console_Prompt(std::string_view prompt) {
  io::write_text(Console_Out, prompt);
  // The prompt has no line end, so it is flushed explicitly to show before the read waits.
  io::flush_unit(Console_Out);
}

bool Console_Read(std::string& line) {
  io::flush_unit(Console_Out);
  // Any status but io_ok counts as end of input.
  if (io::read_line(Console_In, line) != io::io_ok) {
    line.clear();
    return false;
  }
  return true;
}

}  // namespace refine::console
