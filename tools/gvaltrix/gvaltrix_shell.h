// gvaltrix, the windowed front end of valtrix: one dialog that edits the
// job (a structure and the instructions of valtrix), saves it as a keyword
// file, runs valtrix on it and shows its results, and starts VESTA on the
// VESTA file valtrix wrote.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace gvaltrix {

// Commands of menu 30001.
inline constexpr int cmd_run = 40002, cmd_help = 40003, cmd_quit = 40004, cmd_new = 40005, cmd_open = 40006,
                     cmd_bvs = 40007, cmd_save = 40008, cmd_save_as = 40009, cmd_restraints = 40010,
                     cmd_exit = 40011, cmd_import = 40013, cmd_summary = 40014, cmd_vesta = 40015;
inline constexpr int main_dialog = 101, running_dialog = 105, operators_dialog = 107;

// Program-wide settings of the front end.
struct Front_End_Settings {
  std::string suite_directory;  // $PRAVELIN
  std::string settings_file;    // $HOME/.pvs/tpv.set
  std::string vesta_path;       // its VESTA = line, blank when none
  std::string console_prefix;   // its Prefix = line (the console window), else "xterm -e"
};
extern Front_End_Settings Settings;

// Lines of a toolbar settings file, by the first characters of their
// keyword ("VESTA", "Prefi" for Prefix): the text after the first "=" of the
// first such line (comment and blank lines skipped); a key without a line
// is not in the map.
std::map<std::string, std::string> Read_Toolbar_Settings(const std::string& settings_file,
                                                         const std::vector<std::string>& keys);

// The code from the first argument (see Split_Job_Name); a folder in it
// becomes the current directory.
void Read_Command_Line_Code(const std::vector<std::string>& args);

void Fill_Main_Dialog();
void Read_Main_Dialog();  // the checks set Job.error
void Update_Grid_Rows(int field);
void Select_Working_Directory();
bool Select_Input_File(const std::string& filter, std::string& name);
void Load_Instruction_File();
void Save_Instruction_File_As();
void Import_CIF_File();
// valtrix beside this program, else in $PRAVELIN, else on PATH.
std::string Valtrix_Program();
void Run_Valtrix();
void Run_VESTA();
// CODE.extension in the text window, or the file named (as named, a blank
// name too: "The file  does not exist!").
void View_Text_File(const std::string& extension);
void View_Text_File(const std::string& extension, const std::string& file_name);

int Gvaltrix_Main(const std::vector<std::string>& args, const std::string& resource_file);

}  // namespace gvaltrix
