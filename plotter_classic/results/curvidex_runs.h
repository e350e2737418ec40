// Refinement runs from the plot: the control file chosen, its pre-scan, the
// data file, the refinement program started as an argument list in the
// job's folder and waited for, then the follow-ups (the profile plotted, the
// control file edited, the structure viewer); the REDO command; the file
// arguments of console programs; the status file of the refinement program.
//
// Programs come from the settings ([RUN PROGRAMS] of curvidex.set): a name
// with a folder must exist there, a bare name is looked up on PATH only
// (never in the data folder); a program not found is named in a box with its
// setting and nothing is started.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "curvidex_macros.h"
#include "curvidex_params.h"
#include "curvidex_settings.h"
#include "korv_os.h"

namespace curvidex_classic {

// The callbacks of the runs: file dialogs, the process start (recorded in
// tests), the reinitialisation and the drawing after a profile was read,
// the environment (HOME, PRAVELIN, PATH).
struct Run_Io {
  Report_Sinks report;
  std::function<std::string(const std::string& title, const std::string& filter, const std::string& folder,
                            const std::string& name)>
      choose_file;
  std::function<korv::os::ProcessResult(const std::vector<std::string>& args, const std::string& folder, bool wait)>
      start;
  std::function<void(curvidex_params& p)> reinitialisation;
  std::function<void(curvidex_params& p)> redraw;
  // The instructions window of a file kind edited ("*.inp", ...).
  std::function<void(const std::string& kind)> instructions;
  // A control file chosen to edit: its cell, wavelength and space group are
  // taken for the crystallographic tools.
  std::function<void(curvidex_params& p, const std::string& pcr)> pcr_chosen;
  // A program's result loaded as the plot's data: the program reset, the
  // file read in format, the menus updated when menus is true, redrawn.
  std::function<void(curvidex_params& p, const std::string& file, int format, bool menus)> load_result;
  Env_Lookup env = process_env;
};

// The process start of a shipped program: start_process_in, waiting while
// serve runs (the windows repaint meanwhile).
korv::os::ProcessResult start_program(const std::vector<std::string>& args, const std::string& folder, bool wait,
                                      const std::function<void()>& serve);

// The start through the session's callback, else start_program.
korv::os::ProcessResult start_with(const Run_Io& io, const std::vector<std::string>& args, const std::string& folder,
                                   bool wait);

// A console program's command line: the system's terminal, -e, then the
// program and its arguments, each an argument of its own (no shell).
std::vector<std::string> console_command(const std::vector<std::string>& args);

// start_with, a console program in a terminal window of its own.
korv::os::ProcessResult start_with(const Run_Io& io, const std::vector<std::string>& args, const std::string& folder,
                                   bool wait, bool console);

// The program of a setting: "" (and the box naming it and setting_name) when
// it cannot be found.
// The text of a command shown for REDO: the program quoted, then its
// arguments as they are, one blank apart.
std::string command_text(const std::vector<std::string>& args);
// The program's path (as given with a slash, else searched on PATH); empty
// when there is none.
std::string find_program(const std::string& command, const Run_Io& io);
std::string resolve_program(const std::string& command, const std::string& setting_name, const Run_Io& io);
// The program to start for a command: its path when find_program finds it,
// else the command as written (unquoted), whose start then fails.
std::string program_to_start(const std::string& command, const Run_Io& io);

// The file of the suite's last job: $HOME/.pravelin_dir.
std::string pravelin_dir_file(const Env_Lookup& env);

// The code of a control file: its name (without folder) up to its first ".".
std::string job_code(const std::string& path);

// File arguments of a console program of slot i: as many files as
// nb_dos_arg(i), each chosen in a dialog and appended to args as one
// argument (bare names; the folder of the last becomes the data folder).
// Sets and returns dialog_ok.
bool get_dos_arguments(curvidex_params& p, int slot, std::vector<std::string>& args, const Run_Io& io);

// Takes the data folder from the suite toolbar's settings ($HOME/.pvs/tpv.set,
// the line holding "LastDirectory ="); nothing changes without it.
void get_tpv_working_directory(curvidex_params& p, const Env_Lookup& env);

// Command 917: "Run &Pravelin".
void run_pravelin(curvidex_params& p, Plot_Settings_Type& s, const Run_Io& io);

// The follow-ups of a run: the profile plotted, the control or .new file
// edited, the viewer on the job's .lvs file.
void after_pravelin(curvidex_params& p, Plot_Settings_Type& s, const Run_Io& io);

// Reads $HOME/.pravelin_dir: the folder and code of the last job, the
// control and profile file names.  Sets and returns read_ok.
bool get_dernier_fichier_pcr(curvidex_params& p, const Run_Io& io);

// Reads and draws the run's profile file when it exists.
void trace_dernier_fichier_prf(curvidex_params& p, Plot_Settings_Type& s, const Run_Io& io);

// The structure viewer on the job's viewer file: "auto" only when the file
// exists; otherwise a dialog for the file, or the viewer alone.
void launch_lattiview(curvidex_params& p, const std::string& mode, const Run_Io& io);

// Command 2023: starts the last command again and waits; after a refinement
// command the .new file is copied over the control file again only when it
// is newer (the old one kept as .pcr.bak), and the follow-ups run.
void redo_command(curvidex_params& p, Plot_Settings_Type& s, const Run_Io& io);

// ---- sequential series ----------------------------------------------------

// The choices of the sequential dialog.
struct Seq_Run_Args {
  bool ok = false;
  std::string pcr_file;        // the control file
  std::string data_code;       // "stem[.ext]" or "multi_pattern"
  int first = 1, last = 2;
  bool save_prf = false, save_hkl = false, save_mic = false, save_dis = false, calc_files = false;
  int plot = 1;  // 1 results, 2 distances, 3 reflections, 4 microstructure
  bool run = true, script = false;
  std::string x_legend, temperatures_file;
};

// What the series found: the data-file stem and extension, the number width
// (0 unpadded), the files present, the argument list.
struct Seq_Series {
  std::string code, extension, first_stem;
  int width = 0, present = 0;
  std::vector<std::string> args;
};

// The name of data file n of a series: code, n (zero-padded to width when
// width > 0), extension.
std::string series_file_name(const std::string& code, int n, int width, const std::string& extension);

// The number form of run n: k its decimal digits (1 to 8) and the edit
// descriptor "(a,ik,a)"; "(a,i9,a)" and 9 for n <= 0 or nine digits and more.
void forma(int n, std::string& descriptor, int& k);

// Command 918: the control file, the dialog (dialog callback), the number
// form of the data files, the script SEQ_<code>.sh (with "#!/bin/sh", made
// executable, arguments quoted), the run waited for; the control file is
// put back from its _save copy once the run left a _final copy.  The old
// .SEQ file is removed only when the dialog was accepted; after the run the
// per-run result files are collected.  Returns the series (args empty when
// nothing was started); the caller plots what the dialog chose.
Seq_Series run_pv_seq(curvidex_params& p, Plot_Settings_Type& s, const Run_Io& io,
                      const std::function<Seq_Run_Args(const Seq_Run_Args& shown)>& dialog);

// The collections of a series' per-run result files, one file per phase
// and kind: code_k_pvseq.hkl, code_k_seq.dis, code_k_seq.mic; line 2 counts
// the entries written.  Returns the collections written, and sets the
// readers' file names to those of the first phase found.
std::vector<std::string> collect_sequential_results(curvidex_params& p, const Seq_Run_Args& a, const Seq_Series& series);

// The refinement program's status file (its stop file): 0 no file or
// "WAITING COMMAND", 1 "NORMAL END OF PRAVELIN", -1 anything else.
int lecture_pravelin_tmp(const std::string& status_file);

}  // namespace curvidex_classic
