/*
 * Starts the refinement program on one control file or on a numbered series, then shows, edits or
 * gathers what the run left. A single run goes from the file dialog through the control file's
 * checks and the data file search to the start, and after_pravelin then finds the job again
 * through the last-job file, plots its profile and opens the editor and viewer. The functions
 * share the state in curvidex_params: the command is stored before it is started, so that
 * redo_command can repeat it with its follow-up. Dialogs, messages, the plot reset and the process
 * start go through Run_Io, whose callbacks may be absent in most places.
 */
#include "curvidex_runs.h"
#include "curvidex_format.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <sstream>

#include "curvidex_profiles.h"
#include "curvidex_results_internal.h"
#include "curvidex_system.h"
#include "korv_checked_numbers.h"
#include "korv_io_format.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "refine_main_window.h"
#include "korv_file_names.h"

namespace curvidex_classic {

namespace fs = std::filesystem;
using namespace results_detail;

namespace {

constexpr const char* Message_Title = "Curvidex message: ";
constexpr const char* Warning_Title = "Curvidex warning :";

// Blanks go first, so that quotes with blanks around them are still seen. One pair is removed and
// the blanks inside it stay; a single quote mark alone is left as it is.
std::string unquoted(std::string s) {
  s = trim(s);
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return s;
}

std::string lower(std::string s) {
  lower_case(s);
  return s;
}

// The state of the run kept across a reinitialisation.
struct Run_Keep {
  // The whole results block is copied here, but put() gives back just the members it lists; the
  // others keep what the reinitialisation set.
  Result_Files_State results;
  std::string pcr, data_dir, redo;
  bool series = false, refinement = false, copied = false;
  int count = 0;
  void take(const curvidex_params& p) {
    results = p.state.results;
    pcr = p.state.files.pcr_file_name;
    data_dir = p.state.dirs.data_dir;
    series = p.state.seq.prf_series;
    count = p.state.seq.prf_count;
    refinement = p.state.command.redo_after_refinement;
    copied = p.state.command.redo_copy_new;
    redo = p.state.command.redo_command;
  }
  // Has to run after the reinitialisation, on values that take() read before it. Without it the
  // job's names, the series count and the command for a redo would be those of a fresh state.
  void put(curvidex_params& p) const {
    Result_Files_State& r = p.state.results;
    r.job_code = results.job_code;
    r.data_file_name = results.data_file_name;
    r.prf_file_name = results.prf_file_name;
    r.job_value = results.job_value;
    r.last_command = results.last_command;
    r.last_command_folder = results.last_command_folder;
    r.last_command_console = results.last_command_console;
    r.last_command_text = results.last_command_text;
    r.new_control_file = results.new_control_file;
    r.pcr_control_file = results.pcr_control_file;
    p.state.files.pcr_file_name = pcr;
    p.state.dirs.data_dir = data_dir;
    p.state.seq.prf_series = series;
    p.state.seq.prf_count = count;
    p.state.command.redo_after_refinement = refinement;
    p.state.command.redo_copy_new = copied;
    p.state.command.redo_command = redo;
  }
};

void reinitialise(curvidex_params& p, const Run_Io& io) {
  // Without the callback the state is not reset at all, so there is nothing to take or put back.
  if (!io.reinitialisation) return;
  Run_Keep k;
  k.take(p);
  io.reinitialisation(p);
  k.put(p);
}

// Copies the .new file over the control file; a copy that fails is said
// (the run would refine the old file).
bool copy_new_over_pcr(const std::string& from, const std::string& to, const Report_Sinks& out) {
  std::string reason;
  if (!copy_file_replacing(from, to, reason)) {
    box(out, Message_Title, "! " + from + " could not be copied to " + to + " !\n" + reason);
    return false;
  }
  return true;
}

// The suite's last-job file as a stream; one that cannot be read is
// reported, and the caller goes on without it.
bool last_job_stream(curvidex_params& p, const std::string& dir_file, const Report_Sinks& out, std::istringstream& in) {
  std::string text, reason;
  if (korv::io::read_own_file(dir_file, korv::io::max_settings_length, text, reason) == korv::io::io_ok) {
    in.str(text);
    return true;
  }
  // The status is 1 just while the error is reported and 0 again afterwards, because the caller
  // goes on without the file.
  p.state.command.io_status = 1;
  gestion_des_erreurs(p, dir_file, out, reason.empty() ? "cannot be read" : reason);
  p.state.command.io_status = 0;
  return false;
}

// The data folder from line 1 of the suite's last-job file, when there is one.
void last_job_folder(curvidex_params& p, const std::string& dir_file, const Report_Sinks& out) {
  std::istringstream in;
  std::string line;
  // A missing, unreadable or blank first line leaves the data folder as it was. The folder is
  // stored with its closing slash.
  if (last_job_stream(p, dir_file, out, in) && std::getline(in, line) && !trim(line).empty())
    p.state.dirs.data_dir = folder_of(trim(line));
}

void remember_command(curvidex_params& p, const std::vector<std::string>& args, const std::string& folder) {
  p.state.results.last_command = args;
  p.state.results.last_command_folder = folder;
  // The console flag is cleared here, so a caller that runs in a terminal sets it after this call
  // and not before.
  p.state.results.last_command_console = false;
  // The text is for messages and display; a redo starts the argument list itself.
  p.state.command.redo_command = command_text(args);
  p.state.results.last_command_text = p.state.command.redo_command;
}


// The history block of the control file before a run, after the blocks of
// the earlier runs; false, with the reason, when it could not be written.
// A control file that cannot be read is said; its block still closes.
bool append_history(curvidex_params& p, const Report_Sinks& out, const std::string& pcr, const std::string& history,
                    std::string& reason) {
  std::string text;
  // The history is read whole because it is written back whole at the end. One that exists but
  // cannot be read stops here, since writing would replace the earlier blocks with this one alone.
  if (exists(history) && !read_whole_file(history, text)) {
    reason = "cannot read " + history;
    return false;
  }
  const std::string bang(80, '!');
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char stamp[64];
  // tm_mon counts from 0 and tm_year from 1900, hence the two additions.
  std::snprintf(stamp, sizeof stamp, "! Date: %02d/%02d/%04d     Time: %02d:%02d:%02d", tm.tm_mday, tm.tm_mon + 1,
                tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  text += bang + '\n' + stamp + '\n' + bang + '\n';
  std::istringstream in;
  const bool unread = korv::io::open_text_stream(pcr, in) != korv::io::io_ok;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Trailing blanks are cut. On a line of blanks alone find_last_not_of gives npos, and npos + 1
    // wraps to 0, so the line becomes empty.
    text += line.substr(0, line.find_last_not_of(' ') + 1) + '\n';
  }
  if (unread) {
    p.state.command.io_status = 1;
    gestion_des_erreurs(p, pcr, out, "\"OPEN PCR file\" error");
  }
  text += bang + '\n';
  return korv::io::write_file_replacing(history, text, reason);
}

// The editor after a run. The control-file editor's failure names its
// path, the text editor's its command line.
bool editor_start(curvidex_params& p, const Standard_Program& prog, const char* setting, const std::string& file,
                  const Run_Io& io, bool control_editor) {
  (void)setting;
  // An editor that is not there is said when it fails to start.
  const std::string exe = program_to_start(prog.command, io);
  std::vector<std::string> args{exe, file};
  // The first letter of the program's version entry tells how it is started. Slots count from 1; a
  // slot out of range or an empty entry gives a blank, which means a plain start.
  const char kind = prog.program_slot >= 1 && prog.program_slot <= p.store.version.size() &&
                            !p.store.version(prog.program_slot).empty()
                        ? p.store.version(prog.program_slot)[0]
                        : ' ';
  // 'D' programs ask for further files and run in a terminal. A cancelled dialog returns false,
  // and after_pravelin then stops before the viewer.
  if (kind == 'D' && !get_dos_arguments(p, prog.program_slot, args, io)) return false;
  // The editor is not waited for, so the plot stays usable while it is open.
  const korv::os::ProcessResult r = start_with(io, args, p.state.dirs.data_dir, false, kind == 'D');
  if (!r.started) {
    std::string line = "\"" + exe + "\"";
    for (size_t i = 1; i < args.size(); ++i) line += " " + args[i];
    const std::string what = control_editor                 ? exe + " really exists?"
                             : kind == 'W' || kind == 'D' ? line + "command correct ?"
                                                          : line + " command correct ?";
    box(io.report, Warning_Title, "Program can not be launched : Is " + what);
    return false;
  }
  return true;
}

}  // namespace

// Only the program is put in quotes: the items /opt/fit, job and a.dat give "/opt/fit" job a.dat.
// An empty list gives an empty text.
std::string command_text(const std::vector<std::string>& args) {
  std::string line;
  for (size_t i = 0; i < args.size(); ++i) line += i == 0 ? "\"" + args[i] + "\"" : " " + args[i];
  return line;
}

// The wait choice becomes the process flag, and serve is handed on to the process layer.
korv::os::ProcessResult start_program(const std::vector<std::string>& args, const std::string& folder, bool wait,
                                      const std::function<void()>& serve) {
  return korv::os::start_process_in(args, folder, wait ? korv::os::process_wait : 0, serve);
}

korv::os::ProcessResult start_with(const Run_Io& io, const std::vector<std::string>& args, const std::string& folder,
                                   bool wait) {
  // A start callback in Run_Io replaces the real start, which lets a session record its commands
  // without running them.
  if (io.start) return io.start(args, folder, wait);
  return start_program(args, folder, wait, {});
}

// The terminal takes the program and its arguments as separate items after -e, so no quoting is
// needed here.
std::vector<std::string> console_command(const std::vector<std::string>& args) {
  std::vector<std::string> line{"x-terminal-emulator", "-e"};
  line.insert(line.end(), args.begin(), args.end());
  return line;
}

// With console set, the process that is started, and waited for if asked, is the terminal with the
// program inside it.
korv::os::ProcessResult start_with(const Run_Io& io, const std::vector<std::string>& args, const std::string& folder,
                                   bool wait, bool console) {
  return start_with(io, console ? console_command(args) : args, folder, wait);
}

// The program's path: as given when it holds a slash, else the first
// executable of that name in an absolute folder of PATH; empty when none.
std::string find_program(const std::string& command, const Run_Io& io) {
  // The setting may hold the path in quotes; they have to go before the file is looked up.
  const std::string c = unquoted(command);
  auto absent = [] { return std::string(); };
  if (c.empty()) return absent();
  // A command with a slash is not searched in PATH. Just the presence of a regular file is tested,
  // so a missing execute permission shows up at the start.
  if (c.find('/') != std::string::npos) return exists(c) ? c : absent();
  const std::string path = io.env ? io.env("PATH") : std::string();
  size_t a = 0;
  // The <= lets the last folder, which has no ':' after it, be tried too. For "/usr/bin:/bin", 13
  // characters long, b is 8 and then 13; a becomes 14 and the loop ends. An empty PATH makes one
  // pass with an empty folder, which is skipped.
  while (a <= path.size()) {
    const size_t b = std::min(path.find(':', a), path.size());
    const std::string dir = path.substr(a, b - a);
    if (!dir.empty() && dir[0] == '/') {  // never the current or a relative folder
      const std::string f = folder_of(dir) + c;
      std::error_code ec;
      // A folder or a file without execute permission is passed over, and the search goes on with
      // the next entry of PATH.
      if (fs::is_regular_file(f, ec) && access(f.c_str(), X_OK) == 0) return f;
    }
    a = b + 1;
  }
  return absent();
}

// Reports a missing program at once and returns an empty path, whereas program_to_start says
// nothing and leaves the message to the failed start.
std::string resolve_program(const std::string& command, const std::string& setting_name, const Run_Io& io) {
  const std::string found = find_program(command, io);
  if (found.empty())
    box(io.report, Message_Title,
        "! The program \"" + unquoted(command) + "\" of the setting " + setting_name +
            " ([RUN PROGRAMS] of curvidex.set) cannot be found !");
  return found;
}

std::string program_to_start(const std::string& command, const Run_Io& io) {
  const std::string found = find_program(command, io);
  // The bare name is kept when nothing is found, so that the start has something to fail on and
  // the message can name the program.
  return found.empty() ? unquoted(command) : found;
}

std::string pravelin_dir_file(const Env_Lookup& env) {
  const std::string home = env ? trim(env("HOME")) : std::string();
  return folder_of(home.empty() ? "." : home) + ".pravelin_dir";
}

// The suite directory is known: PRAVELIN set.  Only then is the last-job
// file read before a run and rewritten before its start.
bool suite_known(const Env_Lookup& env) { return env && !trim(env("PRAVELIN")).empty(); }

// Something is at the last-job file's place (a folder there fails the rewrite).
bool dir_file_there(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// The folder is taken off first, so a dot in a folder's name does not count: "/d.1/abc.v2.pcr"
// gives "abc".
std::string job_code(const std::string& path) {
  std::string name, dir;
  get_name_directory(path, name, dir);
  return std::string(korv::before_first_dot(name));
}

// Asks for the files a terminal program needs and appends their names to args. A cancelled dialog
// returns false with dialog_ok false and args unchanged, though a folder chosen before stays the
// data folder.
bool get_dos_arguments(curvidex_params& p, int slot, std::vector<std::string>& args, const Run_Io& io) {
  // The count comes from the settings, held to 0 to 3: an entry of 5 asks for three files, and a
  // slot out of range asks for none.
  int n = slot >= 1 && slot <= p.store.nb_dos_arg.size() ? std::clamp(p.store.nb_dos_arg(slot), 0, 3) : 0;
  // The command line as it is started: the program and its files, each in
  // double quotes.
  std::string command;
  if (!args.empty()) command = "\"" + unquoted(args[0]) + "\"";
  for (size_t i = 1; i < args.size(); ++i) command += " \"" + unquoted(args[i]) + "\"";
  command = trim(command);
  // The INEL converters, known by the program's name: inel takes the raw
  // data and the calibration file, peacok the raw data first.
  std::string program;
  if (!args.empty()) {
    program = std::string(korv::without_extension(korv::file_part(unquoted(args[0]))));
    // Lower case lets the comparisons below match however the program's file name is written.
    lower_case(program);
  }
  // inel takes its two files whatever count the settings give; peacok keeps the count of the
  // settings.
  if (program == "inel") n = 2;
  std::vector<std::string> extra;
  for (int j = 1; j <= n; ++j) {
    std::string filter = "*";
    if ((program == "inel" || program == "peacok") && j == 1) filter = "Raw INEL data file|*.dat";
    if (program == "inel" && j == 2) filter = "INEL calibration file|*.cal";
    const std::string title = "Select argument " + std::to_string(j) + " for " + command + ": ";
    const std::string chosen = io.choose_file ? io.choose_file(title, filter, p.state.dirs.data_dir, "") : "";
    if (trim(chosen).empty()) {
      p.state.command.dialog_ok = false;
      return false;
    }
    std::string name, dir;
    get_name_directory(chosen, name, dir);
    // The next dialog opens in the folder of the file just chosen, as the data folder follows each
    // choice. The argument itself carries the name without its folder.
    if (!dir.empty()) p.state.dirs.data_dir = dir;
    // User programs have the slots from 11 on: slot 12 is user program 2. Lower slots give a
    // number below 1 and keep the full file name.
    const int user = slot - 10;
    if (user >= 1 && user <= p.store.user_prog_name.size()) {
      const std::string u = trim(p.store.user_prog_name(user));
      // The file's stem; a name without a dot gives an empty argument,
      // which the command line does not carry.
      if (u.rfind("INEL", 0) == 0 || u.rfind("MCMAILLE", 0) == 0) {
        // These programs get the name up to its first dot: "run1.a.dat" becomes "run1".
        const size_t dot = name.find('.');
        name = dot == std::string::npos ? std::string() : name.substr(0, dot);
        if (name.empty()) continue;
      }
    }
    extra.push_back(name);
  }
  // The names are added after the last dialog, so a cancel on the way leaves no half-filled
  // command.
  args.insert(args.end(), extra.begin(), extra.end());
  p.state.command.dialog_ok = true;
  return true;
}

void get_tpv_working_directory(curvidex_params& p, const Env_Lookup& env) {
  // Blanks off both ends (and a carriage return at the end).
  const auto left_adjusted = [](const std::string& t) {
    const size_t b = t.find_first_not_of(' ');
    if (b == std::string::npos) return std::string();
    const size_t e = t.find_last_not_of(" \r");
    return t.substr(b, e - b + 1);
  };
  const std::string home = left_adjusted(env("HOME"));
  // Without a home folder there is no settings file to look for, and the data folder stays as it
  // is.
  if (home.empty()) return;
  // Read up to its line of the key, whatever the file's size.
  korv::io::read_file_records(home + "/.pvs/tpv.set", [&p, &left_adjusted](std::string_view line) {
    // Only the first 256 characters of the line are looked at.
    const std::string l = left_adjusted(std::string(line.substr(0, 256)));
    // Returning true asks for the next line, returning false ends the reading; so the first line
    // with the key decides.
    if (l.find("LastDirectory =") == std::string::npos) return true;
    // The rest of the line after its first 15 characters; nothing there
    // leaves the data folder blank.
    const std::string dir = l.size() > 15 ? left_adjusted(l.substr(15)) : std::string();
    // A backslash at the end also counts as a separator, and an empty folder gets no slash, which
    // would turn it into the root.
    p.state.dirs.data_dir = dir.empty() || dir.back() == '/' || dir.back() == '\\' ? dir : dir + "/";
    return false;
  });
}

void run_pravelin(curvidex_params& p, Plot_Settings_Type& s, const Run_Io& io) {
  Plot_View_State_Type& v = p.state;
  Result_Files_State& r = v.results;
  const Report_Sinks& out = io.report;
  // A run starts from the plot state's reset: only the control file's
  // name and the working folder are carried over.
  {
    // Copied out before the reset, which may clear both members, and put back after it.
    const std::string pcr = v.files.pcr_file_name, folder = v.dirs.data_dir;
    if (io.reinitialisation) io.reinitialisation(p);
    v.files.pcr_file_name = pcr;
    v.dirs.data_dir = folder;
  }
  const bool suite = suite_known(io.env);
  if (!suite) box(out, "Curvidex message: ", "No PRAVELIN environment variable has been defined: ");
  const std::string dir_file = pravelin_dir_file(io.env);
  // The last job's folder is read first and the other program's folder second, so the second wins
  // when the settings follow it. Both just preset the dialog, whose answer can change the folder
  // again.
  if (suite && exists(dir_file)) last_job_folder(p, dir_file, out);
  if (s.follow_tpv_folder) get_tpv_working_directory(p, io.env);
  // A program that is not there is said when it fails to start.
  const std::string found = find_program(s.pravelin_program.command, io);
  const std::string exe = found.empty() ? unquoted(s.pravelin_program.command) : found;
  const std::string chosen = io.choose_file ? io.choose_file("Select Pravelin input file", "PCR files|*.PCR;*.NEW;*.pcr;*.new",
                                                             v.dirs.data_dir, v.files.pcr_file_name)
                                            : "";
  if (trim(chosen).empty()) return;
  std::string name, dir;
  get_name_directory(trim(chosen), name, dir);
  // An answer without a folder means the current data folder.
  if (!dir.empty()) v.dirs.data_dir = dir;
  const std::string folder = folder_of(v.dirs.data_dir);
  // The last three characters stand for the extension, in any case of letters; a shorter name is
  // compared whole.
  const std::string ext = lower(name.size() >= 3 ? name.substr(name.size() - 3) : name);
  // Cleared for each run and set again for a .new file, so that a redo repeats the copy just when
  // this run made one.
  v.command.redo_copy_new = false;
  if (ext == "new") {
    // The control file is the name up to its first dot: the code the
    // refinement program is given names it.
    const size_t dot = name.find('.');
    // "abc.v2.new" gives "abc.pcr". A name without a dot gets one: "new" gives "new.pcr".
    const std::string pcr = (dot == std::string::npos ? name + "." : name.substr(0, dot + 1)) + "pcr";
    if (!copy_new_over_pcr(folder + name, folder + pcr, out)) return;
    v.command.redo_copy_new = true;
    // Full paths are kept, because a redo copies the files again without asking, whatever the data
    // folder is by then.
    r.new_control_file = folder + name;
    r.pcr_control_file = folder + pcr;
    if (s.copy_new_to_pcr_box)
      box(out, Message_Title, "Pravelin input file .NEW is copied to .PCR file before launching Pravelin");
    name = pcr;
  } else if (ext != "pcr") {
    box(out, Message_Title,
        "Incorrect Pravelin input file: the corresponding " + name.substr(0, name.size() - std::min<size_t>(3, name.size())) +
            "PCR file will be used");
    // Only the last three characters are replaced, so "abc.dat" gives "abc.pcr". The file need not
    // exist yet; the scan below reports it if it cannot be opened.
    name = name.substr(0, name.size() - std::min<size_t>(3, name.size())) + "pcr";
  }
  v.files.pcr_file_name = name;
  r.job_code = job_code(name);
  // Pre-scan: NPATT and the Job value of the first data line.
  v.seq.prf_series = false;
  // Reset before the scan, or a control file without NPATT would keep the series of the run
  // before, and with it the "_1" profile name.
  v.seq.prf_count = 0;
  {
    std::istringstream in;
    korv::io::open_text_stream(folder + name, in);
    if (!in) {
      v.command.io_status = 1;
      gestion_des_erreurs(p, folder + name, out, "\"OPEN file\" error");
      return;
    }
    std::string line;
    // The first line is read and passed over without being examined; a file without even that line
    // is reported as a read error.
    if (!std::getline(in, line)) {
      v.command.io_status = 1;
      gestion_des_erreurs(p, folder + name, out, "\"READ line\" error");
      return;
    }
    bool job_found = false;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Comment lines are known by '!' in the first column; after a blank it does not make a
      // comment.
      if (!line.empty() && line[0] == '!') continue;
      if (line.rfind("NPATT", 0) == 0) {
        const std::string rest = trim(line.substr(5));
        const std::string first = rest.substr(0, rest.find(' '));
        double x = 0;
        int np = 0;
        // "NPATT 3 1 1" gives a count of 3. A count that cannot be read leaves 0, but the job
        // still counts as a series of patterns.
        if (korv::io::read_list_real(first, x) == korv::io::io_ok && korv::Real_To_Int(x, np)) v.seq.prf_count = np;
        v.seq.prf_series = true;
        continue;
      }
      if (line.rfind("W_PAT", 0) == 0) continue;
      // The first line that is neither a comment nor one of the two keywords holds the Job value
      // as its first item. If that item is not usable as an integer, the run ends here without a
      // start.
      const std::string t = trim(line);
      double x = 0;
      if (korv::io::read_list_real(t.substr(0, t.find(' ')), x) != korv::io::io_ok || !korv::Real_To_Int(x, r.job_value))
        return;
      job_found = true;
      break;
    }
    if (!job_found) return;
  }
  // Data file.
  r.data_file_name.clear();
  // Jobs with the value 2, 3 or -3 and jobs with NPATT are started without a search for a data
  // file.
  if (!(r.job_value == 2 || std::abs(r.job_value) == 3 || v.seq.prf_series)) {
    bool found = false;
    // The order is the order of preference: with both abc.dat and abc.int in the folder, abc.dat
    // is taken.
    for (const char* e : {".dat", ".uxd", ".int", "1.int", ".acq", ".udf", ".csv", ".xrdml"}) {
      if (exists(folder + r.job_code + e)) {
        // A file such as abc1.int ends the search, but no name is passed for it: the program then
        // gets the job code alone.
        if (std::string(e) != "1.int") r.data_file_name = r.job_code + e;
        found = true;
        break;
      }
    }
    if (!found) {
      const std::string data = io.choose_file
                                   ? io.choose_file("Select Pravelin data file",
                                                    "data files|*.dat; *.uxd; *.int; *.acq; *.udf; *.csv; *.xrdml",
                                                    v.dirs.data_dir, "")
                                   : "";
      // Cancelling the dialog for the data file ends the run before the last-job file or the
      // history is touched.
      if (trim(data).empty()) return;
      std::string dname, ddir;
      get_name_directory(trim(data), dname, ddir);
      // The data file is passed as written relative to the job's folder.
      r.data_file_name = ddir.empty() || folder_of(ddir) == folder ? dname : trim(data);
    }
  }
  // Rewritten before the start, because after_pravelin finds the job's folder and code through
  // this file. If the rewrite fails the run is given up, as the follow-up would look at the former
  // job.
  if (suite && dir_file_there(dir_file) && !refine::Write_Dir_File(dir_file, folder, r.job_code)) {
    v.command.io_status = 1;
    gestion_des_erreurs(p, dir_file, out);
    return;
  }
  std::string reason;
  // A history that cannot be written is reported, but the refinement still runs.
  if (s.pcr_history && !append_history(p, out, folder + name, folder + r.job_code + "_pcr_history.lst", reason))
    box(out, Message_Title, "! " + reason + " !");
  std::vector<std::string> args{exe, r.job_code};
  if (!r.data_file_name.empty()) args.push_back(r.data_file_name);
  const int slot = s.pravelin_program.program_slot;
  // The same first letter 'D' as for the editors asks for a terminal; the slot is checked against
  // the table before it is used.
  const bool console = slot >= 1 && slot <= p.store.version.size() && !p.store.version(slot).empty() &&
                       p.store.version(slot)[0] == 'D';
  // Asked before the command is remembered, so the stored command has the chosen files in it and a
  // cancel leaves the former command in place.
  if (console && !get_dos_arguments(p, slot, args, io)) return;
  remember_command(p, args, folder);
  // Set after remember_command, which clears the flag; a redo then uses the terminal too.
  p.state.results.last_command_console = console;
  // Set before the start, so that a redo is followed up like this run, even when this start fails.
  v.command.redo_after_refinement = true;
  // A program that was not found is not started at all. Otherwise the start waits for the end of
  // the run, since the follow-up reads the files it wrote.
  if (found.empty() || !start_with(io, args, folder, true, console).started) {
    box(out, Warning_Title, "Pravelin can not be launched : Is " + exe + " really exists?");
    return;
  }
  after_pravelin(p, s, io);
}

// Finds the last job again from the two-line file. Until both lines are read and accepted nothing
// but read_ok is changed, so a failure leaves the folder and the job code as they were.
bool get_dernier_fichier_pcr(curvidex_params& p, const Run_Io& io) {
  Plot_View_State_Type& v = p.state;
  v.command.read_ok = false;
  std::istringstream in;
  korv::io::open_settings_stream(pravelin_dir_file(io.env), in);
  std::string l1, l2;
  if (!in || !std::getline(in, l1) || !std::getline(in, l2)) return false;
  l1 = trim(l1);
  // A folder of 256 characters or more is refused and not cut, as a cut path would name another
  // folder.
  if (l1.size() >= 256) return false;
  // A blank line is the root folder: the separator is appended to it.
  const std::string dir = l1.empty() ? std::string("/") : folder_of(l1);
  v.results.job_code = trim(l2);
  v.dirs.data_dir = dir;
  v.files.pcr_file_name = v.results.job_code + ".pcr";
  const std::string stem = dir + v.results.job_code;
  // With two or more patterns the first pattern's profile is taken: job "abc" gives "abc_1.prf",
  // while a single pattern gives "abc.prf".
  const std::string tail = v.seq.prf_series && v.seq.prf_count >= 2 ? "_1" : "";
  // The upper-case name is used just when it alone exists. With both files, or neither, the
  // lower-case name is stored, so the caller has to test that the file is there.
  v.results.prf_file_name = exists(stem + tail + ".PRF") && !exists(stem + tail + ".prf") ? stem + tail + ".PRF"
                                                                                             : stem + tail + ".prf";
  v.command.read_ok = true;
  return true;
}

void trace_dernier_fichier_prf(curvidex_params& p, Plot_Settings_Type& s, const Run_Io& io) {
  // A copy of its own, taken before the plot state is reset below.
  const std::string prf = p.state.results.prf_file_name;
  // Reload Rietveld file is offered after every run, a profile file or not.
  p.window.menu_item_state[703] = 0;
  if (!exists(prf)) return;
  // The old plot is cleared before the new profile is read, while Run_Keep carries the job and the
  // command for a redo across the reset.
  reinitialise(p, io);
  p.state.results.file_to_read = prf;
  p.state.results.format_to_read = 101;
  p.state.seq.prf_index = 1;
  Profile_Io pio;
  pio.report = io.report;
  lecture_rietveld_file(p, s, pio);
  // Set once more, so that the item's state does not depend on what the reset and the reading did
  // to it.
  p.window.menu_item_state[703] = 0;
  p.state.selection.room_for_pattern = p.state.selection.nb_patterns + 1 != p.dims.Max_Patterns;
  if (p.state.command.read_ok) {
    // Ranges set for the former plot are dropped, or the new profile could be shown in a window
    // that does not fit it.
    p.state.view.zoom_range_set = false;
    p.state.view.focus_range_set = false;
    p.state.drawing.powder_toolbar = true;
    if (p.state.seq.prf_count > 1) p.state.drawing.prf_buttons_shown = true;
    if (io.redraw) io.redraw(p);
  }
}

void after_pravelin(curvidex_params& p, Plot_Settings_Type& s, const Run_Io& io) {
  // Tells whether the editors may open. It stays true when no profile is asked for, and also when
  // PRAVELIN is not set: then there is a message in place of the plot, but the editor still comes.
  bool lookup_ok = true;
  if (s.plot_prf_after_run && !suite_known(io.env)) {
    box(io.report, "Curvidex message: ", "No PRAVELIN environment variable defined : PRF file cannot be displayed !");
  } else if (s.plot_prf_after_run) {
    // If the last job cannot be found, the editors are skipped; the viewer at the end is still
    // tried.
    lookup_ok = get_dernier_fichier_pcr(p, io);
    if (lookup_ok) {
      trace_dernier_fichier_prf(p, s, io);
      // A profile file that is there but could not be read skips the editors. If there is no
      // profile file, read_ok is still true from the lookup and they open as usual.
      if (exists(p.state.results.prf_file_name) && !p.state.command.read_ok) lookup_ok = false;
    }
  }
  if (lookup_ok) {
    const std::string folder = folder_of(p.state.dirs.data_dir);
    const std::string pcr = p.state.files.pcr_file_name;
    // The control-file editor has its turn just when neither text-editor setting is on. Its
    // failure ends the follow-up, so the viewer is not started either.
    if (!s.edit_pcr_after_run && !s.edit_new_after_run) {
      if (s.quillbox_after_run && !editor_start(p, s.quillbox_program, "QUILLBOX", folder + pcr, io, true)) return;
    } else {
      std::string file = pcr;
      // With both settings on, the .new file is the one opened.
      if (s.edit_new_after_run) file = korv::with_extension(pcr, ".new");
      if (trim(file).empty()) return;
      if (!exists(folder + file)) {
        box(io.report, "Curvidex_message", "! " + file + "doesn't exist !");
        return;
      }
      if (!editor_start(p, s.editor_program, "EDITOR", folder + file, io, false)) return;
    }
  }
  if (s.draw_lvs_after_run) launch_lattiview(p, "auto", io);
}

void launch_lattiview(curvidex_params& p, const std::string& mode, const Run_Io& io) {
  Result_Files_State& r = p.state.results;
  const std::string dir_file = pravelin_dir_file(io.env);
  // The last-job file is used just when both its lines are there and the first is not blank;
  // otherwise the current folder and job code stand.
  if (suite_known(io.env) && exists(dir_file)) {
    std::istringstream in;
    std::string l1, l2;
    if (last_job_stream(p, dir_file, io.report, in) && std::getline(in, l1) && std::getline(in, l2) &&
        !trim(l1).empty()) {
      p.state.dirs.data_dir = folder_of(trim(l1));
      r.job_code = trim(l2);
    }
  }
  // The viewer file carries a 1 after the code: job "abc" gives "abc1.lvs".
  const std::string job_lvs = folder_of(p.state.dirs.data_dir) + r.job_code + "1.lvs";
  const bool automatic = mode.rfind("auto", 0) == 0;
  std::string file = r.viewer_file_name;
  // Without a viewer file the job's own is named, there or not: a second
  // manual launch goes to the dialog with it.
  const bool named = !file.empty();
  if (!named) r.viewer_file_name = file = job_lvs;
  if (automatic) {
    // After a run, a job that left no viewer file is passed over without a message.
    if (!named && !exists(job_lvs)) return;
  } else {
    if (!named && !exists(job_lvs)) {
      // A manual launch with nothing to show opens the viewer alone, without a file, and is not
      // remembered for a redo.
      const std::string exe = find_program("lattiview", io);
      if (exe.empty() || !start_with(io, {exe}, p.state.dirs.data_dir, false).started)
        box(io.report, Warning_Title, "Program can not be launched : Is 'lattiview' really exists?");
      return;
    }
    // The dialog is preset with the file named before or with the job's own; cancelling it starts
    // nothing.
    file = io.choose_file ? io.choose_file("Select Latti_View file", "LVS files for Latti_view|*.LVS;*.lvs", p.state.dirs.data_dir, file) : "";
    if (trim(file).empty()) return;
  }
  r.viewer_file_name = file;
  // A viewer that is not there is said when it fails to start.
  const std::string found = find_program("lattiview", io);
  const std::vector<std::string> args{found.empty() ? std::string("lattiview") : found, file};
  remember_command(p, args, p.state.dirs.data_dir);
  // The viewer is not waited for, unlike a refinement, as nothing here reads a result from it.
  const korv::os::ProcessResult res = start_with(io, args, p.state.dirs.data_dir, false);
  if (!res.started) box(io.report, Message_Title, "Unable to spawn process: lattiview " + file);
}

void redo_command(curvidex_params& p, Plot_Settings_Type& s, const Run_Io& io) {
  Result_Files_State& r = p.state.results;
  // Nothing has been started yet, so there is no command to repeat.
  if (r.last_command.empty()) return;
  // The run began from a .new file, which may have changed since. Without a fresh copy the repeat
  // would start from the control file as it stands now; if the copy fails, nothing is run.
  if (p.state.command.redo_copy_new) {
    if (!copy_new_over_pcr(r.new_control_file, r.pcr_control_file, io.report)) return;
    if (s.copy_new_to_pcr_box)
      box(io.report, Message_Title, "Pravelin input file .NEW is copied to .PCR file before launching Pravelin");
  }
  // The stored argument list is started in the folder of its first start, not in the present data
  // folder.
  const korv::os::ProcessResult res = start_with(io, r.last_command, r.last_command_folder, true, r.last_command_console);
  if (!res.started) {
    box(io.report, Message_Title, "Unable to spawn process: " + p.state.command.redo_command);
    return;
  }
  // The flag is left by run_pravelin; without it the command is just run again, with no plot or
  // editor after it.
  if (p.state.command.redo_after_refinement) after_pravelin(p, s, io);
}

// Fills the number with zeros up to width: code "lab", 7, width 3 and ".dat" give "lab007.dat".
// Width 0 adds none, and a longer number is not cut: 1234 at width 3 gives "lab1234.dat".
std::string series_file_name(const std::string& code, int n, int width, const std::string& extension) {
  std::string num = std::to_string(n);
  if (width > 0 && static_cast<int>(num.size()) < width) num = std::string(static_cast<size_t>(width) - num.size(), '0') + num;
  return code + num + extension;
}

void forma(int n, std::string& descriptor, int& k) {
  // 9 stands for zero, negative numbers and numbers of more than eight digits; otherwise k is the
  // digit count, so 42 gives 2 and "(a,i2,a)".
  k = 9;
  if (n > 0 && n <= 99999999) k = static_cast<int>(std::to_string(n).size());
  descriptor = "(a,i" + std::to_string(k) + ",a)";
}

// Prepares, starts and gathers a series of refinements over numbered data files. An early return
// hands back the series as far as it was filled, and args is set only once the run is about to
// start.
Seq_Series run_pv_seq(curvidex_params& p, Plot_Settings_Type& s, const Run_Io& io,
                      const std::function<Seq_Run_Args(const Seq_Run_Args& shown)>& dialog) {
  Plot_View_State_Type& v = p.state;
  const Report_Sinks& out = io.report;
  const char* Seq_Title = "Curvidex message: Sequential Pravelin:";
  Seq_Series series;
  // A series starts from the plot state's reset: no refinement command or
  // follow-up of an earlier run is kept for REDO.
  if (io.reinitialisation) io.reinitialisation(p);
  Sequential_State& q = v.seq;
  // A negative number means none was set; the dialog then starts with 1 to 2.
  if (q.seq_first_numor < 0) q.seq_first_numor = 1;
  if (q.seq_last_numor < 0) q.seq_last_numor = 2;
  const bool suite = suite_known(io.env);
  if (!suite) box(out, "Curvidex message: ", "No PRAVELIN environment variable has been defined: ");
  const std::string dir_file = pravelin_dir_file(io.env);
  if (suite && exists(dir_file)) last_job_folder(p, dir_file, out);
  // A program that is not there is said when it fails to start.
  const std::string exe = program_to_start(s.pravelin_program.command, io);
  const std::string chosen =
      io.choose_file ? io.choose_file("Select Pravelin input file", "PCR files|*.PCR;*.pcr", v.dirs.data_dir, "") : "";
  if (trim(chosen).empty()) return series;
  std::string name, dir;
  get_name_directory(trim(chosen), name, dir);
  if (!dir.empty()) v.dirs.data_dir = dir;
  const std::string folder = folder_of(v.dirs.data_dir);
  if (lower(name.size() >= 3 ? name.substr(name.size() - 3) : name) != "pcr") {
    box(out, Message_Title, "Incorrect Pravelin input file !");
    return series;
  }
  const std::string chosen_code = job_code(name);
  std::string reason;
  auto keep_copy = [&](const std::string& file, const std::string& copy) {
    if (copy_file_replacing(file, copy, reason)) return true;
    box(out, Message_Title, "! " + file + " could not be kept as " + copy + ": nothing run !\n" + reason);
    return false;
  };
  // The copy is made before the dialog opens, as the series will change the control file; without
  // a copy to go back to, nothing is run.
  if (!keep_copy(folder + name, folder + chosen_code + "_save.pcr")) return series;
  Seq_Run_Args shown;
  shown.pcr_file = name;
  shown.first = q.seq_first_numor;
  shown.last = q.seq_last_numor;
  shown.x_legend = v.legends.x_legend;
  shown.temperatures_file = q.seq_temperature_file;
  const Seq_Run_Args a = dialog ? dialog(shown) : Seq_Run_Args{};
  // Stays false on the returns for a cancelled or incomplete dialog, and becomes true once the
  // names are accepted and the copies are made.
  v.command.dialog_ok = false;
  if (!a.ok) return series;
  if (trim(a.pcr_file).empty()) {
    box(out, Message_Title, " ! Please fill the PCR input file ! ");
    return series;
  }
  const std::string dc = trim(a.data_code);
  const size_t dot = korv::first_name_dot(dc);
  series.code = dc.substr(0, dot);
  // "lab.xye" gives code "lab" and extension ".xye"; "lab" alone gets ".dat". The extension is cut
  // to 10 characters, its dot included.
  series.extension = dot == std::string::npos ? ".dat" : trim(dc.substr(dot)).substr(0, 10);
  if (series.code.empty()) {
    box(out, Message_Title, " ! Please fill the data file code ! ");
    return series;
  }
  // The series runs the control file the dialog names: the one chosen
  // unless its name was changed there (a name of the job's folder, or a
  // path).  Its code is that name up to the first "." of its file part.
  const std::string pcr = trim(a.pcr_file);
  // The first character can be read here, because a blank name was turned away above.
  const bool absolute = pcr[0] == '/';
  const std::string pcr_path = absolute ? pcr : folder + pcr;
  // A folder written in the dialog stays in the code: "sub/b.pcr" gives "sub/b", so the copies and
  // the .SEQ file lie beside that control file.
  const std::string code = std::string(korv::folder_part(pcr)) + job_code(pcr);
  const std::string base = absolute ? code : folder + code;
  const std::string save = base + "_save.pcr", final_copy = base + "_final.pcr";
  // The files are compared and not their names, so the chosen file written in another way still
  // counts as the same and keeps the copy already made.
  const bool other = !korv::io::same_file(pcr_path, folder + name);
  if (other && !keep_copy(pcr_path, save)) return series;
  v.command.dialog_ok = true;
  q.seq_first_numor = a.first;
  q.seq_last_numor = a.last;
  q.seq_data_code = series.code;
  q.seq_temperature_file = a.temperatures_file;
  v.legends.x_legend = a.x_legend;
  // The old results go once the series is confirmed.
  if (other) korv::os::delete_file(folder + chosen_code + ".SEQ");
  v.files.seq_file_name = base + ".SEQ";
  // Removed before the run, so that a .SEQ file found afterwards comes from this series and not
  // from an earlier one.
  korv::os::delete_file(v.files.seq_file_name);
  // This code has no numbered files, so first_stem stays empty and collect_sequential_results
  // returns at once.
  const bool multi = series.code == "multi_pattern";
  if (multi) {
    series.extension.clear();
  } else {
    // The digits are worked out on the smaller number, also when the series runs downwards.
    const int start = std::min(a.first, a.last);
    if (exists(folder + series_file_name(series.code, start, 0, series.extension))) {
      series.width = 0;
    } else {
      std::string descriptor;
      int k = 0;
      forma(start, descriptor, k);
      std::string tried;
      // The widest filling is tried first, down to one more than the number's own digits, as the
      // plain name was tried above. For 7 these are 00000007 to 07, and lab007.dat sets the width
      // to 3.
      for (int w = 8; w > k; --w) {
        tried = series_file_name(series.code, start, w, series.extension);
        if (exists(folder + tried)) {
          series.width = w;
          break;
        }
      }
      // No width matched, so none of the file names can be built and the series stops before
      // anything is started.
      if (series.width == 0) {
        box(out, Seq_Title, "! Illegal format or names of data files! -> " + tried);
        box(out, Seq_Title, " Initial Datafile -> " + series_file_name(series.code, start, 0, series.extension));
        return series;
      }
    }
    series.first_stem = series_file_name(series.code, start, series.width, "");
    // A series may run downwards: 9 to 5 uses the step -1.
    const int step = a.first <= a.last ? 1 : -1;
    bool missing = false;
    for (int n = a.first;; n += step) {
      if (exists(folder + series_file_name(series.code, n, series.width, series.extension)))
        ++series.present;
      else
        missing = true;
      // Tested after the file is counted, so the last number is included, a series of one file
      // works, and n does not step past the last number.
      if (n == a.last) break;
    }
    // Gaps are allowed: the message is shown once and the series goes on.
    if (missing) box(out, Seq_Title, "Some sequential data files are lacking ... continuing!");
  }
  // Done as for a single run: only when the suite is known and the file is already there, and a
  // failed rewrite ends the series.
  if (suite && dir_file_there(dir_file) && !refine::Write_Dir_File(dir_file, folder, code)) {
    v.command.io_status = 1;
    gestion_des_erreurs(p, dir_file, out);
    return series;
  }
  auto yn = [](bool b) { return std::string(b ? "y" : "n"); };
  // The arguments go by position, so their order has to stay: mode, control file code, data file,
  // first and last number, then five y or n. The temperature file comes last, after -temp, and is
  // left out when blank.
  auto series_args = [&](const char* mode) {
    std::vector<std::string> args{exe, mode, code, series.code + series.extension, std::to_string(a.first),
                                  std::to_string(a.last), yn(a.save_prf), yn(a.save_hkl), yn(a.save_mic),
                                  yn(a.save_dis), yn(a.calc_files)};
    if (!trim(a.temperatures_file).empty()) {
      args.push_back("-temp");
      args.push_back(trim(a.temperatures_file));
    }
    return args;
  };
  if (a.script) {
    const std::string script = folder + "SEQ_" + job_code(pcr) + ".sh";
    std::string line;
    // The script uses the mode cyc when there is a temperature file and seq when there is none;
    // the run below uses cyc in both cases.
    for (const std::string& w : series_args(trim(a.temperatures_file).empty() ? "seq" : "cyc")) {
      std::string quoted = "'";
      // Single quotes keep the shell from expanding anything in an argument. A quote inside closes
      // the text, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
      for (char c : w) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
      line += (line.empty() ? "" : " ") + quoted + "'";
    }
    std::error_code ec;
    if (!korv::io::write_file_replacing(script, "#!/bin/sh\n" + line + '\n', reason)) {
      box(out, Seq_Title, "! The script " + script + " could not be written !\n" + reason);
    } else {
      // The execute bits are added to the permissions the new file has; the read and write bits
      // stay as they are.
      fs::permissions(script, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                      fs::perm_options::add, ec);
      box(out, Seq_Title, "SEQ_" + job_code(pcr) + ".sh script file has been created.");
    }
  }
  // A script can be made without a run, and then no command is remembered.
  if (!a.run) return series;
  series.args = series_args("cyc");
  remember_command(p, series.args, folder);
  // Shown as the series' command line: the run numbers in 8 columns.
  {
    std::string line = "\"" + exe + "\" cyc " + code + " " + series.code + series.extension + " " +
                       korv::io::fmt("(i8)", a.first) + " " + korv::io::fmt("(i8)", a.last);
    for (bool flag : {a.save_prf, a.save_hkl, a.save_mic, a.save_dis, a.calc_files}) line += " " + yn(flag);
    if (!trim(a.temperatures_file).empty()) line += " -temp " + trim(a.temperatures_file);
    // Replaces the text that remember_command stored, for display alone; a redo still starts
    // series.args, which have no filled columns.
    v.command.redo_command = line;
    v.results.last_command_text = line;
  }
  // Waits for the whole series, because the results are gathered and the control file is put back
  // right after it.
  const korv::os::ProcessResult r = start_with(io, series.args, folder, true);
  if (!r.started) box(out, Message_Title, "Unable to spawn process: " + v.command.redo_command);
  // The control file back as it was, once the series' own is kept.
  if (r.started && copy_file_replacing(pcr_path, final_copy, reason) && !copy_file_replacing(save, pcr_path, reason))
    box(out, Message_Title, "! " + pcr_path + " could not be put back from " + save + " !\n" + reason);
  if (r.started) collect_sequential_results(p, a, series);
  // No results file from the run: nothing to plot, and no box about it.
  if (!exists(v.files.seq_file_name)) v.files.seq_file_name.clear();
  return series;
}

std::vector<std::string> collect_sequential_results(curvidex_params& p, const Seq_Run_Args& a, const Seq_Series& series) {
  Plot_View_State_Type& v = p.state;
  const std::string folder = folder_of(v.dirs.data_dir);
  std::vector<std::string> written;
  // No numbered files were found, so there are no stems to build result names from.
  if (series.first_stem.empty()) return written;
  struct Kind {
    bool on;
    const char* ext;
    const char* tail;
    const char* label;
    // Points into the plot state, so that the merged file's name goes straight to the member its
    // reader uses.
    std::string* reader_file;
  } kinds[3] = {{a.save_hkl, ".hkl", "_pvseq.hkl", "#  HKL file: ", &v.files.seq_hkl_file_name},
                {a.save_dis, ".dis", "_seq.dis", "#  DIS file: ", &v.files.seq_dist_file_name},
                {a.save_mic, ".mic", "_seq.mic", "#  MIC file: ", &v.files.seq_mic_file_name}};
  const std::string pcr = v.files.pcr_file_name.empty() ? a.pcr_file : v.files.pcr_file_name;
  for (Kind& kind : kinds) {
    if (!kind.on) continue;
    bool first_found = true;
    for (int k = 1; k <= 9; ++k) {
      const std::string suffix = "_" + std::to_string(k) + kind.ext;
      // The first file of the series decides for its suffix: without lab007_2.hkl no merged file
      // is made for _2, whatever the later runs wrote.
      if (!exists(folder + series.first_stem + suffix)) continue;
      std::vector<std::string> entries;
      const int step = a.first <= a.last ? 1 : -1;
      for (int n = a.first;; n += step) {
        const std::string run = series_file_name(series.code, n, series.width, "");
        const std::string per_run = run + suffix;
        std::vector<std::string> lines;
        // A run without this file adds nothing and leaves no empty block; the runs after it are
        // still taken.
        if (load_lines(folder + per_run, lines)) {
          entries.push_back("#");
          entries.push_back("#  PCR file: " + pcr);
          entries.push_back("#  DAT file: " + run + series.extension);
          entries.push_back(kind.label + per_run);
          for (std::string& l : lines) entries.push_back(l.substr(0, l.find_last_not_of(' ') + 1));
        }
        if (n == a.last) break;
      }
      // Code "lab" and suffix 1 give "lab_1_pvseq.hkl" for the reflections and "lab_1_seq.dis" or
      // "lab_1_seq.mic" for the other two kinds.
      const std::string file = folder + series.code + "_" + std::to_string(k) + kind.tail;
      // The number is that of the data files found before the start, which can be larger than the
      // number of blocks below it.
      std::string text = "# Sequential Pravelin: \n# Number of data files: " + curvidex_classic::fmt("(i5)", series.present) + '\n';
      for (const std::string& l : entries) text += l + '\n';
      std::string reason;
      // A file that cannot be written is left out of the returned list, and the reader is not
      // pointed to it.
      if (!korv::io::write_file_replacing(file, text, reason)) continue;
      written.push_back(file);
      // The reader gets the first file written for its kind; those with higher suffixes are just
      // listed in the result.
      if (first_found) *kind.reader_file = file;
      first_found = false;
    }
  }
  return written;
}

// Gives 0 while there is no status file or the program waits for a command, 1 after a normal end,
// and -1 for anything else, an empty file included.
int lecture_pravelin_tmp(const std::string& status_file) {
  std::istringstream in;
  korv::io::open_text_stream(status_file, in);
  if (!in) return 0;
  std::string line;
  if (!std::getline(in, line)) return -1;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const std::string t = trim(line);
  if (t == "WAITING COMMAND") return 0;
  if (t == "NORMAL END OF PRAVELIN") return 1;
  return -1;
}

}  // namespace curvidex_classic
