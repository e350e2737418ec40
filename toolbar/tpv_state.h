// The toolbar's program-wide state: the working file, the settings record,
// and the one starter through which every process is started (tests put a
// recorder there; the program installs the operating system's start).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "korv_os.h"

namespace tpv {

struct Toolbar_State {
  std::string Working_Dir;  // ends with the separator
  std::string File_Name;    // without its directory
  std::string File_Code;    // the name without its extension; blank: no working file
  std::string File_Type;    // the extension, at most 5 characters
  std::string Data_File;    // data file chosen when the refinement was last run
  int Quit = 0;
  int Editor_Window = -1;   // the kit's editor window, -1 when none is open
};

struct Tool_Entry {
  std::string Label;  // 20 characters at most
  std::string Path;   // 80 characters at most
};

struct Toolbar_Settings {
  std::string Platform = "LINU";
  char Separator = '/';
  bool r_fourier = false, r_c2006 = false, r_cvd = false, r_lvs = false, r_vesta = false, r_pv2k = false;
  std::string Behaviour = "Expose";
  std::string Suite_Dir;  // $PRAVELIN with its separator; blank when unset
  std::string Help_Dir, Docs_Dir;
  std::string Editor, Browser = "firefox", PDFViewer, PSViewer;
  std::string Prefix = "xterm -geometry 140 -bg black -fg green -e";
  std::string Refinement_Program = "wpv2k";
  std::string VESTA, Dysnomia, LastDirectory;
  std::string Terminal = "xterm";
  std::string File_Manager = "gnome-open";
  int Tool_Count = 0;
  Tool_Entry Tools[3];
};

extern Toolbar_State State;
extern Toolbar_Settings Settings;

// One process start as the toolbar asks for it: the argument list, the
// flags (0 start and return, 2 wait, 3 hidden and wait) and the directory
// it starts in (the current directory).
struct Start_Request {
  std::vector<std::string> args;
  int flags = 0;
  std::string directory;
};
using Process_Starter = std::function<korv::os::ProcessResult(const Start_Request&)>;
extern Process_Starter Start_Process;

// The real start: korv::os::start_process, serving the windows while it waits.
korv::os::ProcessResult Start_Real_Process(const Start_Request& r);

// Lines the toolbar writes to standard output ("Prog_Editor: ...",
// "File not found: ..."); tests catch them.
extern std::function<void(std::string_view)> Write_Output_Line;

// Back to the state of a fresh start (settings defaults, no working file,
// the real starter).
void Reset_Toolbar_State();

// Small text helpers.
std::string trim(std::string_view s);
std::string with_separator(std::string_view dir);
bool file_exists(const std::string& path);

}  // namespace tpv
