/*
 * Carries one run from its file names to the closing CPU times. run_program settles the input and
 * result names, from the command line or the dialog, reads the input whole, and has input_data
 * fill the Input that superlattice or propscan then works on, as kvt says. The lines sent to
 * io.file gather in one string, and the result file is replaced by that whole string each time it
 * is written. The check that input and result differ must stay ahead of the first write, which
 * empties an older result.
 */
#include "supercell_shell.h"

#include <ctime>
#include <filesystem>
#include <functional>
#include <sstream>
#include <vector>

#include "korv_file_names.h"
#include "korv_io_format.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "supercell_search.h"

namespace supercell {

void get_name_directory(const std::string& path, std::string& name, std::string& directory) {
  directory = korv::folder_part(path);
  name = korv::file_part(path);
  while (!name.empty() && name.back() == ' ') name.pop_back();
}

std::string last_directory(const std::string& settings_path) {
  std::istringstream in;
  korv::io::open_settings_stream(settings_path, in);
  std::string line;
  while (std::getline(in, line)) {
    const size_t key = line.find("LastDirectory");
    if (key == std::string::npos) continue;
    // 13 is the length of "LastDirectory". Only blanks may stand between the key and its '=', so
    // "LastDirectoryX = /no" is passed over and the reading goes on.
    const size_t eq = line.find_first_not_of(' ', key + 13);
    if (eq == std::string::npos || line[eq] != '=') continue;
    std::string dir = line.substr(line.find('=') + 1);
    // For a value of blanks alone the search gives npos, and the erase then empties the string.
    dir.erase(0, dir.find_first_not_of(' '));
    while (!dir.empty() && (dir.back() == ' ' || dir.back() == '\r')) dir.pop_back();
    // "/work/jobs" gains its slash; values of up to three characters, such as "C:", stay as they
    // are.
    if (dir.size() > 3 && dir.back() != '/') dir += '/';
    return dir;
  }
  return {};
}

void names_from_command_line(const std::string& command_line, std::string& input, std::string& result) {
  // ".sat" of the file part: a folder's never counts.
  size_t sat = command_line.rfind(".sat");
  // "runs.sat/abc" has its ".sat" at 4, ahead of the file part at 9, so it becomes
  // "runs.sat/abc.sat".
  if (sat != std::string::npos && sat < korv::file_part_start(command_line)) sat = std::string::npos;
  if (sat != std::string::npos) {
    input = command_line;
    result = command_line.substr(0, sat) + ".sup";
  } else {
    input = command_line + ".sat";
    result = command_line + ".sup";
  }
}

// The chosen name up to its first point, then ".sup" (a name without a point
// gives ".sup").
std::string result_from_chosen(const std::string& name) {
  // Unlike the command line, which cuts at the last ".sat", this cuts at the first point:
  // "data.old.sat" gives "data.sup" here, "data.old.sup" there.
  const size_t dot = name.find('.');
  return (dot == std::string::npos ? std::string() : name.substr(0, dot)) + ".sup";
}

int run_program(Program& p) {
  Channels& io = p.io;
  mess(io, "   *******************************************");
  mess(io, "   *            PROGRAM SUPERCELL            *");
  mess(io, "   *******************************************");
  mess(io, "        (Updated version  KXT-January 2012)");
  std::string dir;
  if (!p.suite_dir.empty()) {
    std::string suite = p.suite_dir;
    if (suite.back() != '/') suite += '/';
    dir = last_directory(suite + "tpv.set");
  }
  std::string input, result;
  if (p.command_line.empty()) {
    std::string path;
    if (p.choose_file && p.choose_file(dir, path)) {
      std::string folder;
      get_name_directory(path, input, folder);
      std::error_code ec;
      // The names kept are bare, so their folder must be current before they are opened. With ec a
      // failure raises no exception.
      if (!folder.empty()) std::filesystem::current_path(folder, ec);
      result = result_from_chosen(input);
    }
  } else {
    names_from_command_line(p.command_line, input, result);
  }
  // The input whole, within the limits of the suite's line reader; one that
  // is no regular file (a FIFO, a device such as /dev/zero) is refused
  // before it is opened.
  std::string text;
  const std::string refusal = korv::io::input_file_refusal(input);
  // A dialog left without a choice leaves input empty, which counts as no file and ends in the
  // "not found" message.
  const int read = input.empty() ? korv::io::io_no_file
                   : refusal.empty() ? korv::io::read_file_text(input, text)
                                     : korv::io::io_not_regular;
  if (read == korv::io::io_no_file || read == korv::io::io_open_failed) {
    stop(io, " => Warning! ... File: " + input + " not found! " + "... press <enter> to close");
    return 1;
  }
  // Returns the exit status 1, so that a caller can tell the reason and leave in one statement.
  auto refuse = [&](const std::string& why) {
    if (p.error_box) p.error_box(why);
    stop(io, " => " + why + " ... press <enter> to close");
    return 1;
  };
  if (!refusal.empty()) return refuse("The file " + input + " cannot be read: " + refusal);
  if (read != korv::io::io_ok)
    return refuse("The file " + input + " cannot be read: " + korv::io::iostat_text(read));
  std::vector<std::string> lines;
  std::istringstream in_file(text);
  for (std::string l; std::getline(in_file, l);) lines.push_back(l);
  // Choosing "data.sup" in the dialog gives the result name "data.sup" too; the first write would
  // then destroy the input.
  if (korv::io::same_file(input, result))
    return refuse("The result file " + result + " is named like the input file: refused, nothing written");
  // The result file is replaced now; its lines so far are written before
  // every wait for Enter and at the end, so that a run that ends early
  // leaves what it had written.
  std::string out;
  io.file = [&out](std::string_view s) {
    out.append(s);  // as written, blanks included
    out += '\n';
  };
  Input data;
  std::string write_reason;
  // No text has the size npos, so the first call writes even though out is still empty.
  size_t written = std::string::npos;
  bool failed = false;
  auto write_result = [&]() {
    // With no new lines the last outcome is returned again. A failed write is therefore tried anew
    // only after out has grown.
    if (written == out.size()) return !failed;
    written = out.size();
    failed = !korv::io::write_file_replacing(result, out, write_reason);
    return !failed;
  };
  // Writing the empty text here shows before a long search whether the result can be written at
  // all.
  if (!write_result()) return refuse("The results are not written: " + write_reason);
  const auto user_read = io.read;
  // The reader set below refers to locals of this function; the destructor puts the caller's
  // reader back on every return and on an exception.
  struct Restore {
    Channels& io;
    std::function<bool(std::string&)> read;
    ~Restore() { io.read = read; }
  } restore{io, user_read};
  io.read = [&](std::string& line) {
    // A failed write is told in the box, but the read still goes ahead and the run continues.
    if (written != out.size() && !write_result() && p.error_box) p.error_box("The results are not written: " + write_reason);
    return user_read ? user_read(line) : false;
  };
  const std::clock_t start = std::clock();
  if (!input_data(lines, data, io)) return 1;
  // Stays true for a kvt other than 0 or 1: the message is shown, the result is still written and
  // the status is 0.
  bool go_on = true;
  if (data.kvt == 0)
    go_on = superlattice(data, io);
  else if (data.kvt == 1)
    go_on = propscan(data, io);
  else
    mess(io, " => Invalid KV parameter!");
  if (!go_on) return 1;
  // Must precede the closing message, which tells the user that the results are stored.
  if (!write_result()) return refuse("The results are not written: " + write_reason);
  const double t = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  using korv::io::fmt;
  mess(io, "                  Total CPU-Time ");
  mess(io, fmt("(a,f14.2)", "             CPU-seconds: ", t));
  mess(io, fmt("(a,f14.2)", "             CPU-minutes: ", t / 60.0));
  mess(io, fmt("(a,f14.2)", "             CPU-hours  : ", t / 3600.0));
  mess(io, "");
  stop(io, " ==> Results stored in the " + result + " file" + " ... press <enter> to close");
  return 0;
}

}  // namespace supercell
