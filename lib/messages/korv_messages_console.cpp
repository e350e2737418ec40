// Console form of the message interface: lines on a unit or standard output
// in place of boxes.  Defines Info_Message, Error_Message and
// Write_Scroll_Text of korv_messages.h only.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "korv_io_units.h"
#include "korv_messages.h"
#include "korv_text.h"

namespace korv {

void Info_Message(std::string_view text, std::optional<int> unit) {
  io::write_line(unit.value_or(io::stdout_unit), " => " + std::string(text));
}

void Error_Message(std::string_view text, std::optional<int> unit, std::optional<std::string_view> routine,
                   std::optional<bool> fatal) {
  const int lun = unit.value_or(io::stdout_unit);
  if (routine) io::write_line(lun, " => Error in Subroutine: " + std::string(trimmed(*routine)));
  io::write_line(lun, " => Message Error: " + std::string(trimmed(text)));
  if (!fatal.value_or(false)) return;
  io::write_line(lun, " => Fatal error: the program stops here.");
  io::flush_unit(lun);
  io::write_line(io::stdout_unit, "");
  io::write_line(io::stdout_unit, " => Press <enter> to finish ");
  io::flush_unit(io::stdout_unit);
  std::string answer;
  io::read_line(io::stdin_unit, answer);  // end of input also finishes
  std::fflush(nullptr);
  std::exit(message_fatal_status);
}

void Write_Scroll_Text(std::string_view text, std::optional<int> /*mode: windowed form only*/) {
  const std::string_view t = trimmed(text);
  std::string line;
  if (t.empty())
    line = "  ";
  else if (t[0] == '=' || (t.size() > 1 && t[1] == '='))
    line = std::string(t);
  else
    line = " =>" + std::string(t);
  io::write_line(io::stdout_unit, line);
}

}  // namespace korv
