/*
 * Runs the dialogue on numbered units: text goes to the standard output unit or the log, and
 * answers are read by read_input_line. That function keeps the end-of-input flag and fires the
 * one-time hook, so a new read routine here has to go through it; Pause hands over to
 * korv::Wait_Message instead. The free-format readers cut their text with items_of and convert
 * item by item. The flags and the hook are file-wide state, so they carry over from one menu to
 * the next until they are set again.
 */
#include "tabulix_console.h"

#include "korv_io_units.h"
#include "korv_io_format.h"
#include "korv_messages.h"
#include "korv_text.h"

namespace tabulix {

namespace io = korv::io;

void Clear_Screen() {
  if (!io::unit_is_terminal(io::stdout_unit)) return;
  io::write_text(io::stdout_unit, "\033[H\033[2J");
  io::flush_unit(io::stdout_unit);
}

void Put(std::string_view line) { io::write_line(io::stdout_unit, line); }

void Log(std::string_view line) { io::write_line(Log_Unit, line); }

namespace {
bool files_not_written = false;
bool input_ended = false;
std::function<void()> first_answer;

// A line of unit 5: the first one calls the hook of On_First_Answer.
int read_input_line(std::string& line) {
  // Any status but io_ok counts as the end of input, and each read overwrites the flag, so it
  // tells of the latest read only.
  const int st = io::read_line(io::stdin_unit, line);
  input_ended = st != io::io_ok;
  if (st == io::io_ok && first_answer) {
    // The hook is moved out and cleared before it runs: a read made inside it cannot call it
    // again, and a new hook set inside it stays for the next line.
    const std::function<void()> f = std::move(first_answer);
    first_answer = nullptr;
    f();
  }
  return st;
}
}  // namespace

void On_First_Answer(std::function<void()> f) { first_answer = std::move(f); }

bool Input_Ended() { return input_ended; }

void File_Not_Written(std::string_view file, std::string_view what) {
  const std::string line = " => The file " + std::string(file) + " " + std::string(what);
  Put(line);
  Log(line);
  files_not_written = true;
}

bool Any_File_Not_Written() { return files_not_written; }
void Reset_Files_Not_Written() { files_not_written = false; }

void Prompt(std::string_view text) {
  io::write_text(io::stdout_unit, text);
  io::flush_unit(io::stdout_unit);
}

std::string Read_Answer(int n) {
  io::flush_unit(io::stdout_unit);
  std::string line;
  // Text left by a failed read is dropped, so the caller gets n blanks and not part of an answer.
  if (read_input_line(line) != io::io_ok) line.clear();
  return korv::fixed_text(line, n);
}

std::string Read_Option() {
  Prompt(" OPTION: ");
  return Read_Answer(2);
}

bool Is_Option(std::string_view answer, std::string_view option) {
  // Read_Option cuts to 2 characters before this adjustment: " 1" matches "1", but "  1" has
  // already become a blank answer.
  return korv::text_equal(korv::adjustl(std::string(answer)), option);
}

void Pause() { korv::Wait_Message(" => Press <enter> to continue ..."); }

namespace {

// The items of a free-format text, split at blanks and commas.
std::vector<std::string> items_of(std::string_view text) {
  std::vector<std::string> items;
  std::string cur;
  for (char c : text) {
    // A run of separators counts as one: "2,,0" gives two items, not three with an empty one
    // between.
    if (c == ' ' || c == ',' || c == '\t') {
      if (!cur.empty()) items.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) items.push_back(cur);
  return items;
}

}  // namespace

bool Read_Reals(std::string_view text, int n, std::vector<double>& values) {
  // n must not be negative, as the cast would make it a huge size. After a false return values
  // still has n entries, 0.0 where no item was reached.
  values.assign(static_cast<size_t>(n), 0.0);
  const std::vector<std::string> items = items_of(text);
  // Items past the first n are ignored: "1 0 0 5" with n = 3 reads as 1 0 0.
  if (static_cast<int>(items.size()) < n) return false;
  for (int i = 0; i < n; ++i)
    if (io::read_list_real(items[static_cast<size_t>(i)], values[static_cast<size_t>(i)]) != io::io_ok) return false;
  return true;
}

bool Read_Ints(std::string_view text, int n, std::vector<int>& values) {
  values.assign(static_cast<size_t>(n), 0);
  const std::vector<std::string> items = items_of(text);
  if (static_cast<int>(items.size()) < n) return false;
  for (int i = 0; i < n; ++i)
    if (io::read_list_int(items[static_cast<size_t>(i)], values[static_cast<size_t>(i)]) != io::io_ok) return false;
  return true;
}

}  // namespace tabulix

namespace tabulix {

bool Read_Free(std::string_view prompt, std::string_view kinds, std::vector<double>& values) {
  values.clear();
  Prompt(prompt);
  std::string line;
  while (values.size() < kinds.size()) {
    io::flush_unit(io::stdout_unit);
    // Values taken from earlier lines stay in the vector when the input ends here, so callers must
    // go by the result and not by the size.
    if (read_input_line(line) != io::io_ok) return false;
    std::vector<double> got = values;
    bool bad = false;
    for (const std::string& item : items_of(line)) {
      // Surplus items are not even converted: with three kinds "1 2 3 x" is accepted.
      if (got.size() == kinds.size()) break;
      double v = 0.0;
      int iv = 0;
      // The kind follows the count of values so far, so it carries on across lines.
      const bool integer = kinds[got.size()] == 'i';
      const int st = integer ? io::read_list_int(item, iv) : io::read_list_real(item, v);
      if (st != io::io_ok) {
        bad = true;
        break;
      }
      got.push_back(integer ? double(iv) : v);
    }
    if (bad) {
      // Values of earlier good lines go too: with kinds "rrr", "1 2" followed by "x" starts again
      // at the first value.
      values.clear();
      Prompt(prompt);
      continue;
    }
    values = got;
  }
  return true;
}

}  // namespace tabulix

namespace tabulix {

std::string Read_Answer_After(std::string_view prompt) {
  Prompt(prompt);
  std::string line;
  for (;;) {
    io::flush_unit(io::stdout_unit);
    if (read_input_line(line) != io::io_ok) return std::string();
    // Blank lines loop without a new prompt; the accepted line is returned as typed, leading
    // blanks included.
    if (!korv::text_equal(line, "")) return line;
  }
}

}  // namespace tabulix
