// gintegrax, the windowed front end of the single-crystal data-reduction
// program integrax: one form editing the job, kept in <code>.red; Run saves
// the job, starts integrax on it in the job's folder and shows its listing;
// the View commands show the job and the result files.
#pragma once

#include <string>
#include <vector>

namespace gintegrax {

// Commands of menu 30001 and toolbar 30101.
inline constexpr int cmd_new = 40002, cmd_open = 40003, cmd_save = 40005, cmd_print = 40006, cmd_exit = 40007,
                     cmd_run = 40008, cmd_manual = 40010, cmd_about = 40011, cmd_view_out = 40012,
                     cmd_view_red = 40013, cmd_view_rej = 40014, cmd_view_int = 40015;
inline constexpr int job_dialog = 102, domain_template = 103, about_dialog = 104;
inline constexpr int help_button = 9, browse_button = 1012;

struct Shell_State {
  char separator = '/';
  std::string start_directory;
  std::string working_directory;  // the job's folder, ending with the separator
  std::string suite_directory;    // $PRAVELIN
  std::string console_prefix;     // the terminal integrax runs in (Prefix of tpv.set)
  std::string settings_file;      // $HOME/.pvs/tpv.set
  int command_status = 0;         // 0 success, 1 a form check failed, -1 a read or write failed
  bool quit_request = false;
};
extern Shell_State Shell;

// The form (dialog 102): job to form, form to job (false when a check
// failed; its box has been shown), and the form's own reactions to a change.
void Fill_Job_Dialog();
bool Collect_Job_Dialog();
void Handle_Field_Change(int changed, int focus);

void Handle_Push_Button(int value);
void Handle_Menu_Command(int command);

// The terminal command of the line "Prefix = ..." of the toolbar's
// settings file ("env" runs in none), "xterm -e" without one.
std::string Console_Prefix(const std::string& settings_file);

// integrax on PATH, else in $PRAVELIN; blank when in neither (where holds
// the places looked in).
std::string Integrax_Program(std::string& where);
// Run: saves the job, starts integrax on it and shows this run's listing.
void Run_Integrax();
// Shows a file in a modal editor window, or says it does not exist.
void Show_Result_File(const std::string& name);

int Reduction_Front_End_Main(const std::vector<std::string>& args, const std::string& resource_file);

}  // namespace gintegrax
