// gsymmodes, the windowed front end of symmodes: one dialog that edits an
// .smb input file, saves it (with the irreps block from the table when
// asked), runs symmodes on it and shows its listing.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace gsymmodes {

// Starts a program from an argument list in a folder and waits for it;
// false with the reason when it could not start, true when it ran (with
// the reason it gave when it ended with a non-zero status).  Tests put
// their own.
using Process_Starter =
    std::function<bool(const std::vector<std::string>& args, const std::string& folder, std::string& reason)>;
extern Process_Starter Start_Process;
Process_Starter Default_Process_Starter();

// Commands of menu 30001.
inline constexpr int cmd_run = 40002, cmd_help = 40003, cmd_quit = 40004, cmd_new = 40005, cmd_open = 40006,
                     cmd_bsr = 40007, cmd_save = 40008, cmd_save_as = 40009, cmd_fp = 40010, cmd_exit = 40011,
                     cmd_results = 40012, cmd_edit_input = 40102;
inline constexpr int main_dialog = 101;

// The code from the first argument: the stem before its last "." and the
// name part of it.
void Get_Command_Line_Code(const std::vector<std::string>& args);
bool Open_Main_Window(const std::string& resource_file);
bool Select_Input_File();
void Select_Working_Directory();
void Open_Input_File();
void Fill_Main_Dialog();
// Reads the dialog back into Smb_Data; the checks set Smb_Data.error.
void Read_Main_Dialog();
void Update_Atoms_Grid();
// Asks for a file name and writes it; a cancelled dialog writes nothing.
bool Write_Smb_File_As();
// Writes the .smb, runs symmodes on it in its folder and shows this run's
// listing, also of a run that stopped; a failed start, or a run that wrote
// no listing, says so.
void Run_Symmodes(const std::string& name);
void Edit_Result_File(const std::string& extension);
// The program that runs: beside this executable, else in $PRAVELIN, else
// the name itself (found on PATH).
std::string Symmodes_Program(const std::string& name);

int Gsymmodes_Main(const std::vector<std::string>& args, const std::string& resource_file);

}  // namespace gsymmodes
