#include "curvidex_programs.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "curvidex_results_internal.h"
#include "curvidex_system.h"
#include "korv_file_names.h"
#include "korv_io_replace.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_os.h"

namespace curvidex_classic {

using namespace results_detail;
namespace fs = std::filesystem;

namespace {

constexpr const char* Message_Title = "Curvidex message: ";

// A start that failed, named by its command line.
void spawn_failed(const Run_Io& io, const std::string& line) {
  box(io.report, Message_Title, "Unable to spawn process: " + line);
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// The command started becomes the one that REDO repeats (its text, when
// given, the one shown).
void remember(curvidex_params& p, const std::vector<std::string>& args, const std::string& folder,
              const std::string& text = {}) {
  p.state.results.last_command = args;
  p.state.results.last_command_folder = folder;
  p.state.results.last_command_console = false;
  p.state.command.redo_command = text.empty() ? command_text(args) : text;
}

// Starts a program of a settings slot on args (file arguments appended for
// a console program); false when it was not started.  A program that is not
// found is tried all the same: its start fails and says so.
bool execute(curvidex_params& p, const Standard_Program& prog, std::vector<std::string> files, const Run_Io& io) {
  const std::string exe = program_to_start(prog.command, io);
  std::vector<std::string> args{exe};
  args.insert(args.end(), files.begin(), files.end());
  // The command and its file, each in double quotes: REDO's, without the
  // arguments a console program is given after it.
  std::string line = quoted(exe);
  for (const std::string& f : files) line += " " + quoted(f);
  remember(p, args, folder_of(p.state.dirs.data_dir), line);
  p.state.command.redo_after_refinement = false;
  const int slot = prog.program_slot;
  const bool console = slot >= 1 && slot <= p.store.version.size() && !p.store.version(slot).empty() &&
                       p.store.version(slot)[0] == 'D';
  if (console && !get_dos_arguments(p, slot, args, io)) return false;
  p.state.results.last_command_console = console;
  // A console program starts in the folder of the last file chosen for it.
  const std::string folder = folder_of(p.state.dirs.data_dir);
  p.state.results.last_command_folder = folder;
  const korv::os::ProcessResult r = start_with(io, args, folder, false, console);
  if (!r.started) spawn_failed(io, line);
  return r.started;
}

// A file chosen in a dialog; its folder becomes the data folder.
std::string choose(curvidex_params& p, const Run_Io& io, const std::string& title, const std::string& filter,
                   std::string& last) {
  const std::string chosen = io.choose_file ? trim(io.choose_file(title, filter, p.state.dirs.data_dir, last)) : "";
  if (chosen.empty()) return {};
  last = chosen;
  std::string name, dir;
  get_name_directory(chosen, name, dir);
  if (!dir.empty()) p.state.dirs.data_dir = dir;
  return chosen;
}

std::string lower(std::string s) {
  lower_case(s);
  return s;
}

// EXPO's configuration, when it exists: the data folder on its line (4 of
// expo2004.cfg; 2 of sirware.cfg, with the input and output names after
// it), the other lines kept.
void expo_configuration(const std::string& cfg, bool expo2004, const std::string& folder, const Run_Io& io) {
  std::vector<std::string> lines;
  if (!load_lines(cfg, lines)) return;
  std::string reason;
  if (expo2004) {
    if (lines.size() < 4) lines.resize(4);
    lines[3] = folder;
  } else {
    if (lines.size() < 4) lines.resize(4);
    lines[1] = folder;
    lines[2] = "expo.in";
    lines[3] = "expo.out";
  }
  std::string text;
  for (const std::string& l : lines) text += l + '\n';
  if (!korv::io::write_file_replacing(cfg, text, reason)) box(io.report, Message_Title, "! " + reason + " !");
}

}  // namespace

void calcul_dicvol(curvidex_params& p, Plot_Settings_Type& s, const Run_Io& io) {
  const std::string f = choose(p, io, "Select DICVOL input file:", "DICVOL input files|*.DIC;*.DIC04;*.in;*.dic",
                               p.state.files.dicvol_input_file);
  if (!f.empty()) execute(p, s.dicvol_program, {f}, io);
}

void calcul_treor(curvidex_params& p, Plot_Settings_Type& s, const Run_Io& io) {
  const std::string f =
      choose(p, io, "Select TREOR input file:", "TREOR input files|*.INP;*.inp", p.state.files.treor_input_file);
  if (!f.empty()) execute(p, s.treor_program, {f}, io);
}

void calcul_ito(curvidex_params& p, Plot_Settings_Type& s, const Run_Io& io) {
  const std::string f =
      choose(p, io, "Select ITO input file:", "ITO input files|*.ITO;*.ito", p.state.files.ito_input_file);
  if (f.empty()) return;
  const std::string copy = folder_of(p.state.dirs.data_dir) + "ito_inp.dat";
  std::string reason;
  if (!copy_file_replacing(f, copy, reason)) {
    box(io.report, Message_Title, "! " + f + " could not be copied to " + copy + " !\n" + reason);
    return;
  }
  execute(p, s.ito_program, {}, io);
}

void calcul_supercell(curvidex_params& p, Plot_Settings_Type& s, const Run_Io& io) {
  execute(p, s.supercell_program, {}, io);
}

bool mcmaille_hkl_exist(curvidex_params& p, const std::string& file, const Run_Io& io) {
  // A name without its folder: no file of the working folder, unreported.
  if (file.find('/') == std::string::npos) {
    p.state.command.read_ok = false;
    return false;
  }
  const bool there = exists(file);
  if (!there) {
    std::string name, dir;
    get_name_directory(file, name, dir);
    box(io.report, "Curvidex message: launching McMaille", "! " + name + " file is missing in the current directory!");
  }
  p.state.command.read_ok = there;
  return there;
}

bool test_mcmaille_files(curvidex_params& p, const Run_Io& io) {
  const std::string folder = folder_of(p.state.dirs.data_dir);
  for (const char* n : {"cub.hkl", "hex.hkl", "mon.hkl", "ort.hkl", "rho.hkl", "tet.hkl", "tri.hkl"})
    if (!mcmaille_hkl_exist(p, folder + n, io)) return false;
  return true;
}

void run_progr(curvidex_params& p, Plot_Settings_Type& s, int k, const Run_Io& io) {
  Pattern_Store_Type& st = p.store;
  if (k < 1 || k > st.user_progr.size()) return;
  const std::string command = trim(st.user_progr(k));
  const std::string menu = trim(st.user_prog_name(k));
  std::string folder = folder_of(p.state.dirs.data_dir);
  std::string name, dir;
  get_name_directory(command, name, dir);
  const std::string n = lower(name);
  const std::string program_dir = p.state.dirs.program_dir_set ? folder_of(p.state.dirs.program_dir) : std::string();
  const bool summing = !s.detector_sum_program.empty() && n.rfind(lower(s.detector_sum_program), 0) == 0;
  const bool adding = !s.detector_add_program.empty() && n.rfind(lower(s.detector_add_program), 0) == 0;
  if (!s.detector_sum_program.empty() && command.rfind(s.detector_sum_program, 0) == 0 && !program_dir.empty()) {
    // The summing utility is told the loaded file (a blank file without one).
    const std::string tmp = program_dir + "py8_mpd.tmp";
    const std::string loaded = p.state.selection.nb_patterns >= 1 ? trim(p.readers.data_file_name) : std::string();
    std::string reason;
    if (!korv::io::write_file_replacing(tmp, loaded.empty() ? std::string() : loaded + "\n", reason)) {
      p.state.command.io_status = 1;
      gestion_des_erreurs(p, tmp, io.report);
      return;
    }
  }
  if (n.rfind("expo", 0) == 0 && n.rfind("expo2009", 0) != 0) {
    // EXPO runs from its own folder, told the data folder by its
    // configuration file, without arguments and without a wait; a command
    // that is no path from the root starts nothing.  A bare name's
    // configuration is the one of the current folder.
    const bool expo2004 = n.rfind("expo2004", 0) == 0;
    const std::string cfg = expo2004 ? "expo2004.cfg" : "sirware.cfg";
    expo_configuration(dir.empty() ? cfg : folder_of(dir) + cfg, expo2004, trim(p.state.dirs.data_dir), io);
    if (dir.empty()) return;
    if (!fs::path(command).is_absolute()) return;
    const std::vector<std::string> args{folder_of(dir) + (expo2004 ? "expo2004" : "expo")};
    remember(p, args, dir);
    p.state.command.redo_after_refinement = false;
    if (!start_with(io, args, dir, false).started) spawn_failed(io, args[0]);
    return;
  }
  // (a program not found is tried too: its start fails and says so)
  const std::string exe = program_to_start(command, io);
  std::vector<std::string> args{exe};
  // The program alone is REDO's; only a start without follow-up (below)
  // makes it the program with its arguments.
  remember(p, args, folder);
  const int slot = 10 + k;
  const char kind = slot <= st.version.size() && !st.version(slot).empty() ? st.version(slot)[0] : ' ';
  if (kind == 'W') {
    get_dos_arguments(p, slot, args, io);
  } else if (kind == 'D') {
    if (!get_dos_arguments(p, slot, args, io)) return;
    p.state.results.last_command_console = true;
    if (menu.rfind("MCMAILLE", 0) == 0 && !test_mcmaille_files(p, io)) return;
  }
  // The program starts in the folder of the last file chosen for it.
  folder = folder_of(p.state.dirs.data_dir);
  p.state.results.last_command_folder = folder;
  const bool refinement = k <= st.pravelin_progr.size() && st.pravelin_progr(k) == 1;
  if (refinement) {
    p.state.command.redo_after_refinement = true;
    if (!start_with(io, args, folder, true, kind == 'D').started) {
      spawn_failed(io, command_text(args));
      return;
    }
    if (kind == 'D') {
      if (args.size() < 2 || !p.state.command.dialog_ok) return;
      const std::string first = args[1];
      // CODE.PRF, in the case the folder spells it: the suite's refinement
      // program writes CODE.prf.
      const std::string stem = folder + std::string(korv::before_first_dot(first));
      p.state.results.prf_file_name = exists(stem + ".PRF") && !exists(stem + ".prf") ? stem + ".PRF" : stem + ".prf";
      trace_dernier_fichier_prf(p, s, io);
    } else if (get_dernier_fichier_pcr(p, io)) {
      trace_dernier_fichier_prf(p, s, io);
    }
    return;
  }
  p.state.command.redo_after_refinement = false;
  // The detector utilities: waited for, then the file named on the first
  // line of sum_dat.tmp plotted (format 7 for the summing one, the code of
  // its second line for the adding one).
  if (summing || adding) {
    if (!start_with(io, args, folder, true, kind == 'D').started) {
      spawn_failed(io, command_text(args));
      return;
    }
    if (program_dir.empty()) return;
    const std::string tmp = program_dir + "sum_dat.tmp";
    std::vector<std::string> lines;
    int format = 7;
    const bool read = load_lines(tmp, lines) && !lines.empty() &&
                      (!adding || (lines.size() >= 2 && korv::io::read_list_int(lines[1], format) == korv::io::io_ok));
    if (!read) {
      p.state.command.io_status = 1;
      gestion_des_erreurs(p, tmp, io.report);
      return;
    }
    if (io.load_result) io.load_result(p, trim(lines[0]), format, true);
    return;
  }
  // The detector-data converters: waited for, their result plotted (the
  // first argument as a .uxd file of format 9; its stem's .txt, format 2).
  const bool inel = n.rfind("inel", 0) == 0, peakoc = n.rfind("peakoc", 0) == 0;
  if (inel || peakoc) {
    if (!start_with(io, args, folder, true, kind == 'D').started) {
      spawn_failed(io, command_text(args));
      return;
    }
    const std::string first = args.size() >= 2 ? args[1] : std::string();
    std::string result;
    if (inel) {
      result = first + ".uxd";
    } else {
      const size_t dot = first.find('.');
      result = (dot == std::string::npos ? std::string() : first.substr(0, dot + 1)) + "txt";
    }
    if (io.load_result) io.load_result(p, folder + result, inel ? 9 : 2, inel);
    return;
  }
  remember(p, args, folder);
  p.state.results.last_command_console = kind == 'D';
  if (!start_with(io, args, folder, false, kind == 'D').started) spawn_failed(io, command_text(args));
}

void select_exe_file_to_run(curvidex_params& p, const std::string& kind, const Run_Io& io) {
  const bool cmd = kind == "cmd", script = kind == "bat";
  std::string last;
  const std::string f = choose(p, io,
                               cmd      ? "Select a Curvidex .CMD command file to run"
                               : script ? "Select a script .bat file to run"
                                        : "Select an .EXE file to run",
                               cmd      ? "Curvidex command file|*.cmd"
                               : script ? "script file|*.sh;*.bat"
                                        : "executable file|*",
                               last);
  if (f.empty() || !exists(f)) return;
  if (io.report.log) {
    io.report.log(cmd ? "> Selected and run Curvidex command file .CMD:"
                      : script ? "> Selected and launch .bat file:" : "> Selected and launch .EXE file:");
    io.report.log("          " + f);
  }
  std::vector<std::string> args;
  if (cmd) {
    args = {program_to_start("curvidex", io), f};
  } else if (script) {
    args = {"/bin/sh", f};
  } else {
    args = {f};
  }
  const std::string folder = folder_of(p.state.dirs.data_dir);
  remember(p, args, folder);
  if (!start_with(io, args, folder, false).started) spawn_failed(io, cmd ? "curvidex " + quoted(f) : quoted(f));
}

}  // namespace curvidex_classic
