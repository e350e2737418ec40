// Recipscope's window: the main window with menu 30001, tool bars and the
// status bar, the message loop and its command table, the mouse in the 3-D
// view, and the dialogs of the plane view.
#pragma once

#include <string>
#include <vector>

#include "korv_arrays.h"
#include "korv_gui_core.h"

namespace recipscope {

struct Shell_State {
  bool Plane_Mode = false, Space_Mode = false;
  int Quit_Requested = 0;
  bool Dragging = false;
  korv::Vec<int, 2> Drag_Start{};  // pixels of the last drag position
  korv::Vec<float, 2> Map_Drag_Start{};  // plot units of the local map's last drag position
  bool Rotate_XY_Mode = false, Rotate_Z_Mode = false, Translate_Mode = false, Zoom_Mode = false;
  std::string Export_Base_Name;  // the job's path without its extension
  std::string Editor_File;
  std::string Resource_Dir;
  korv::gui::Message Current_Message{};  // the message last received
};

extern Shell_State Shell;

// The whole program after the kit has started: settings, window, loop,
// settings again.  args: the program's arguments ([file]); resources: the
// path of recipscope.rc.  Returns the exit status.
int Recipscope_Main(const std::vector<std::string>& args, const std::string& resources);

// Reads the job of the file and shows it in the view that suits it (the
// Open command after its file dialog).
void Open_Job_File(const std::string& path);

// One command of the menu, tool bars or accelerators.
void Dispatch_Menu_Command(int command);

// The job, view and shell data back to their start values.
void Reset_Program_State();

}  // namespace recipscope
