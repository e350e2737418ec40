// layerfault run: the program's run sequence (start-up, command line, input,
// checks, the job and the closing lines), the simulations and their output
// files.
#pragma once

#include <string>
#include <vector>

namespace layerfault {

// Fixed units of the program's files.
inline constexpr int OUT_UNIT = 20;
inline constexpr int DAT_UNIT = 25;
inline constexpr int FLTS_UNIT = 27;
inline constexpr int LVS_UNIT = 28;

// Run-level state, one per run.
struct Run_State {
  std::string suite_dir;
  std::string sfc_file;
  std::string input_file;
  std::string file_code;
  std::string output_file;
  std::string output_stem;
  bool ok = false;
  bool completed = false;
};

extern Run_State run;

// The scattering-factor file: data.sfc in suite_dir (joined with the
// platform's separator), or in the current directory when suite_dir is
// blank.
std::string sfc_file_name(const std::string& suite_dir);

// The file code of an input name: up to the first "." of its file part; a
// "_new" in the file part cuts the code before it.  The folder is kept.
std::string file_code_of(const std::string& input_file);

// The name of an output with extension ext: file code + ext with
// REPLACE_FILES, else the listing's stem + ext.
std::string output_name(const std::string& ext);

// Opens name on unit for writing, replacing a file of that name.  False, with
// a message, when the unit is in use or the file cannot be created.  The
// older file stays as it was until the unit is closed with every write
// done (close_output).
bool open_output(int unit, const std::string& name);

// Closes the unit of an output; false, with a message naming the file, when
// a write or the close failed (the older file is then kept).
bool close_output(int unit, const std::string& name);

// The closing CPU-time line of elapsed processor seconds.
std::string cpu_time_line(float elapsed);

// The banner, to unit (standard output by default).
void WRITE_BANNER(int unit = 6);

// The simulation of the job (streak, powder or selected-area pattern) with its
// .dat or .sadp file; run.ok takes its result.
void RUN_SIMULATION();

// The whole run for the command-line arguments (without the program name).
// Returns the exit status: 0 after a normal end, 1 after an error end.
int run_layerfault(const std::vector<std::string>& args);

}  // namespace layerfault
