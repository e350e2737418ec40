// The toolbar's state and the real process start.
#include "tpv_state.h"

#include <cstdio>

#include "korv_gui.h"

namespace tpv {

// Holds the two program-wide records and the two replaceable hooks, one for process starts and one
// for output lines, with small text and path helpers beside them. Reset_Toolbar_State restores all
// four together, so a hook must be installed after the reset, not before it.
Toolbar_State State;
Toolbar_Settings Settings;

korv::os::ProcessResult Start_Real_Process(const Start_Request& r) {
  int flags = 0;
  if (r.flags & 1) flags |= korv::os::process_hide;
  if (r.flags & 2) flags |= korv::os::process_wait;
  return korv::os::start_process(r.args, flags, [] { korv::gui::serve_events(); });
}

Process_Starter Start_Process = Start_Real_Process;

namespace {
void write_stdout(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}
}  // namespace

std::function<void(std::string_view)> Write_Output_Line = write_stdout;

void Reset_Toolbar_State() {
  State = Toolbar_State{};
  Settings = Toolbar_Settings{};
  Start_Process = Start_Real_Process;
  Write_Output_Line = write_stdout;
}

std::string trim(std::string_view s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  const size_t b = s.find_last_not_of(' ');
  return std::string(s.substr(a, b - a + 1));
}

// Trailing blanks go first, so "/home/u " gives "/home/u/". An empty or blank directory stays
// empty: adding the separator there would turn "no directory" into the root.
std::string with_separator(std::string_view dir) {
  std::string d(dir);
  while (!d.empty() && d.back() == ' ') d.pop_back();
  if (!d.empty() && d.back() != '/') d += '/';
  return d;
}

bool file_exists(const std::string& path) { return !path.empty() && korv::os::file_size(path) >= 0 && !korv::os::is_directory(path); }

}  // namespace tpv
