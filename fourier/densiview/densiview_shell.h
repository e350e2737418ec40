// densiview, the windowed front end of fourier: the main window with its
// menu, toolbar and status bar, the input-data dialog that edits the job,
// the run of fourier on its control file and the load of the map it wrote
// (or of a map file opened directly), the listing, and the exit with its
// two prompts.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "densiview_input.h"

namespace densiview {

// Runs a program from an argument list in the current folder and waits for
// it: its exit status, or -1 with the reason when it could not start.
// Tests install their own.
using Fourier_Starter = std::function<int(const std::vector<std::string>& args, std::string& reason)>;
extern Fourier_Starter Start_Fourier;
Fourier_Starter Default_Fourier_Starter();
// fourier beside this executable, else in an absolute folder of PATH; the
// bare name when it is in neither (it is then not started).
std::string Fourier_Program();

struct Shell_State {
  std::string Platform = "UNIX";
  char Separator = '/';
  std::string Suite_Directory, Working_Directory, File_Code, Control_File, Listing_File, Binary_File, Ascii_File;
  int Input_Kind = 0;  // 0 control file, 1 binary map, 2 ASCII map, 3 MAP-format map
  bool Error = false, Cancel = false, Job_Modified = false, Run_Succeeded = false;
  bool Edit_Unsaved = false;  // the editor's job was confirmed since the last save
  int Viewer = -1;     // the listing's child window
  std::string Home;    // where the settings and the directory file live
};
extern Shell_State Shell;
extern Edit_Job Job;

// Commands of menu 30001 and toolbar 30101.
inline constexpr int cmd_open = 40026, cmd_new = 40025, cmd_save = 40027, cmd_print_file = 40028,
                     cmd_run = 40005, cmd_output = 40008, cmd_plot = 40022, cmd_help = 40029, cmd_about = 40016,
                     cmd_quit = 40024, cmd_exit = 40007, cmd_title = 40010;

void Init_Shell_State();
bool Create_Main_Window(const std::string& resource_file);
void Reset_Graphics_Area();
void Draw_Start_Screen();
// Classifies a file name of the command line (opened: a name chosen in
// Open); a file that is there but does not open is refused in the words of
// its kind, which for an ASCII map of the command line are those of the
// start-up read.
void Load_Command_Line_File(const std::string& argument, bool opened = false);
void Open_Fourier_File();
void New_Fourier_Input();
// Runs fourier on the control file; a start that fails says so and leaves
// Run_Succeeded false.  The status fourier ends with is not looked at: the
// map it wrote, or none, tells.  Once fourier has run, Output Fourier is on.
void Run_Fourier();
// Reads the binary map into the model; false (with its box, where the
// failure has a message) on failure.  The map's job becomes the editor's
// job unless job_from_map is false (an edit not yet saved stays).  Without
// read_peaks the atoms stay the map's own, its peak section unread.
// Fourier Program is left off after the map of a control file, on after a
// map given as the input.
// A map opened (the Open command) leaves Save and Print File as they were.
bool Load_Binary_Map(const std::string& file, bool job_from_map = true, bool read_peaks = true, bool opened = false);
void View_Fourier_Output();
void Print_Text_File();
void Open_Help();
void Show_About_Box();
// The job's control file by the save dialog (offering Control_File), the
// lines of the file it came from kept (that file re-read when it is the one
// written); a cancelled dialog writes nothing, a failed write says why in a
// box and leaves the file as it was.
void Save_Fourier_Input();
// The tabbed input-data dialog 116: page 0 the whole job (New), -1 the
// title, else one of its pages.
void Input_Data_Dialog(int page);

int Densiview_Main(const std::vector<std::string>& args, const std::string& resource_file);

}  // namespace densiview
