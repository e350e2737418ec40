// The windowed refinement program wpv2k: settings directory, window size,
// last working directory, the main window (menu 30001, a text pane and a
// plot pane), the job from the command line, and the message loop that runs
// refinements, sequential series and the control-file editor.
//
// Per-user files, in $HOME (Unix) or $PRAVELIN (Windows):
//   .pravelin_dir (pravelin.dir)  line 1 the working directory, line 2 the
//                                 code; read at a start without arguments,
//                                 emptied at a start with arguments,
//                                 rewritten (temporary file, then rename)
//                                 at "Run" and at exit
//   pravelin.dim                  "shorten = f": the window's screen fraction
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "korv_gui.h"
#include "korv_os.h"
#include "refine_run_driver.h"

namespace refine {

// Menu 30001.
inline constexpr int Menu_Load = 40001;
inline constexpr int Menu_Run = 40003;
inline constexpr int Menu_Exit = 40004;
inline constexpr int Menu_Sequential = 40005;
inline constexpr int Menu_Normal = 40006;
inline constexpr int Menu_Edit_Pcr = 40007;

struct Main_Window_State {
  std::string Suite_Dir;  // with its separator, blank when the variable is unset
  std::string Dir_File;
  std::string Dim_File;
  float Shorten = 0.7f;
  bool Job_Loaded = false;
  bool Dir_File_Usable = false;  // read or created at start: written at Run and exit
  bool Dragging = false;
  float Drag_X1 = 0, Drag_Y1 = 0, Drag_X2 = 0, Drag_Y2 = 0;
};
extern Main_Window_State Main_Window;

// The value of the first line of a dimensions file that holds "shorten":
// free format after its first "="; 0.7 when there is no such line, no "=",
// no number, or one outside 0 ... 1 (a fraction of the screen, as tpv
// writes it).
float Read_Shorten(const std::string& dim_file);

// Working directory and code into the directory file, written whole
// (korv::io::write_file_replacing).  False, with the reason and the file as
// it was, when it cannot be.
bool Write_Dir_File(const std::string& dir_file, std::string_view working_dir, std::string_view code,
                    std::string* reason = nullptr);

// Menu 30001 with the mode's check marks: Load, Edit PCR, Mode (Sequential,
// Normal), Run and Exit.
korv::gui::Menu Main_Menu(bool sequential);

// What the program starts besides the run: the editor (tests pass a
// recording function).
using Process_Starter = std::function<korv::os::ProcessResult(const std::vector<std::string>&)>;

// After each cycle or search step of a run in the window: the plot drawn
// again and the window served, so that it repaints,
// its text pane shows the lines written so far and a menu the user opens
// works; what the user asks waits in the queue until the run ends.
void Serve_Run_Window();

// The program on a started GUI layer: args without the program's name.
// Returns 0 when the user exits or closes the window.
int Main_Window_Program(const std::vector<std::string>& args, const Run_Stages& stages,
                        const Process_Starter& start_process = {});

}  // namespace refine
