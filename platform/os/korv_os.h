// Operating-system services of the windowed and console programs
// (namespace korv::os): environment variables, the current directory,
// directory listings, file copy and delete, and process start.
//
// A process is started from a list of arguments (posix_spawnp: the program
// is looked for on PATH, no shell reads the arguments), so blanks and quotes
// in an argument reach the program intact.  Only start_command_line with
// process_shell hands a text to the shell: for running a user's configured
// command line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korv::os {

// Value of an environment variable; blank when it is not set.
std::string get_environment(std::string_view name);
bool set_environment(std::string_view name, std::string_view value);
bool unset_environment(std::string_view name);

std::string current_directory();
// Bytes of physical memory of the machine; 0 when the system does not say.
std::int64_t physical_memory_bytes();
// The directory of the running program's executable; blank when the system
// does not say.
std::string executable_directory();
bool change_directory(std::string_view path);
bool is_directory(std::string_view path);
bool make_directory(std::string_view path);  // with missing parents; true when it exists afterwards

// One entry of a directory listing.
struct DirEntry {
  std::string name;  // without the directory
  bool directory = false;
  std::uintmax_t size = 0;  // bytes (0 for a directory)
};

// Entries of path whose names match pattern ('*' any run, '?' one
// character; "*" or blank: all), sorted by name; "." and ".." left out.
// files_only drops directories.  Empty when path is not a directory.
std::vector<DirEntry> list_directory(std::string_view path, std::string_view pattern = "*", bool files_only = false);
int count_files(std::string_view path, std::string_view pattern = "*");
bool wildcard_match(std::string_view name, std::string_view pattern);

// Size in bytes, -1 when the file does not exist.
long long file_size(std::string_view path);
// Local modification time to the second; false when the file does not exist.
struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
bool file_time(std::string_view path, LocalTime& t);

// Copies a file, replacing the target; false when the source cannot be read
// or the target written.
bool copy_file(std::string_view from, std::string_view to);
// Deletes a file (not a directory); false when there was none.
bool delete_file(std::string_view path);
// Deletes the files of one folder whose names match pattern (no
// subfolders); the number deleted, -1 when folder is not a directory.
int delete_files(std::string_view folder, std::string_view pattern);

// Flags of a process start.
inline constexpr int process_hide = 1;    // no window of its own (no effect where programs get none)
inline constexpr int process_wait = 2;    // wait for the end and give the exit code
inline constexpr int process_no_input = 4;  // standard input from /dev/null: a prompt of the program ends at once
inline constexpr int process_shell = 16;  // start_command_line: the text goes to the shell

struct ProcessResult {
  bool started = false;
  int pid = 0;
  int exit_code = -1;  // with process_wait: the status (128 + signal when killed)
  std::string error;   // why the start failed
};

// Starts args[0] with the arguments args[1..] in the current directory and
// the program's environment.  With process_wait it waits, calling serve
// between its polls, at least every 100 ms (a windowed program passes
// gui::serve_events, so that its windows repaint meanwhile).
ProcessResult start_process(const std::vector<std::string>& args, int flags = 0,
                            const std::function<void()>& serve = {});

// As start_process, in the given folder (empty: the current one).  Only
// the started program changes directory; this program's stays as it is.
// A folder that cannot be entered is a failed start naming it.
ProcessResult start_process_in(const std::vector<std::string>& args, std::string_view folder, int flags = 0,
                               const std::function<void()>& serve = {});

// As start_process, with the standard output of the program written to
// output_file, created afresh (an existing file is replaced).  A file that
// cannot be created is a failed start.
ProcessResult start_process_to_file(const std::vector<std::string>& args, std::string_view output_file, int flags = 0,
                                    const std::function<void()>& serve = {});

// As start_process_to_file, in the given folder (empty: the current one),
// as start_process_in.
ProcessResult start_process_in_to_file(const std::vector<std::string>& args, std::string_view folder,
                                       std::string_view output_file, int flags = 0,
                                       const std::function<void()>& serve = {});

// A command line split into arguments at blanks; double quotes group
// blanks into an argument and are removed.
std::vector<std::string> split_command_line(std::string_view line);

// Starts a command line: split into arguments (no shell), or with
// process_shell run by "/bin/sh -c".
ProcessResult start_command_line(std::string_view line, int flags = 0, const std::function<void()>& serve = {});

// For a process started without waiting: true when it has ended (its exit
// code in *exit_code); false while it runs.  A process is reaped once.
bool process_finished(int pid, int* exit_code = nullptr);

// Reaps the processes started without waiting that have ended, so that none
// stays a zombie while this program runs; their exit codes wait for
// process_finished.  Each start does it, and so does gui::serve_events (and
// every wait of a windowed program).  The number reaped.
int reap_children();

}  // namespace korv::os
