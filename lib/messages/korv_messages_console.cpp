// Console form of the message interface: lines on a unit or standard output
// in place of boxes.  Defines Info_Message, Error_Message, Write_Scroll_Text,
// Wait_Message, Wait_Enter_Key and Print_Message of korv_messages.h only.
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
  // The prompt and its read, also when standard input is a file: the end
  // of input finishes the read at once.
  io::write_line(io::stdout_unit, "");
  io::write_line(io::stdout_unit, " => Press <enter> to finish ");
  io::flush_unit(io::stdout_unit);
  std::string answer;
  io::read_line(io::stdin_unit, answer);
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

void Wait_Message(std::optional<std::string_view> prompt) {
  io::write_line(io::stdout_unit, " ");
  if (prompt) io::write_text(io::stdout_unit, *prompt);  // the answer follows on the same line
  io::flush_unit(io::stdout_unit);
  std::string answer;
  io::read_line(io::stdin_unit, answer);
}

void Wait_Enter_Key(bool blank_line) {
  if (blank_line) io::write_line(io::stdout_unit, "");
  io::write_text(io::stdout_unit, " => Press <enter> to finish ");
  io::flush_unit(io::stdout_unit);
  std::string answer;
  // at the end of input no answer ended the prompt's line
  if (io::read_line(io::stdin_unit, answer) != io::io_ok) io::write_line(io::stdout_unit, "");
}

void Print_Message(std::string_view text) { io::write_line(io::stdout_unit, trimmed(text)); }

}  // namespace korv
