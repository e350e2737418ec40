// The generic graphics window of curvidex-2006: a child window with menu
// 30004 and toolbar 30108 that draws .gdf and .seq files, with its own
// message loop.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace curvidex {

// Opens the window and serves it until it is closed.  No argument: the
// banner; true: the file dialog at once (command 40155); false: nothing drawn.
void Generic_Graphics_Window(std::optional<bool> open_file = std::nullopt);

// The window opened with its menu and toolbar and the model emptied, without
// its loop; its id, -1 when it is open already or cannot open.
int Open_Generic_Graphics_Window();

// One menu or toolbar command of the window: status -1 when the window was
// closed, 1 when an open or read did not succeed, 0 otherwise.
void Generic_Graphics_Command(int command, int& status);

// File dialog and read by the extension (".gdf" or ".seq"); failure 1 when
// cancelled or failed.
void Open_Generic_Data_File(int& failure);

// The file named in the model read again (".seq": the lines held, the
// dialog again); failure as Open.
void Reload_Generic_Data_File(int& failure);

// The model or the banner drawn into the window.
void Show_Generic_Graphics();

// Print through the hardcopy options; export "ps" or "emf" to a file chosen
// by a save dialog.
void Print_Generic_Graphics();
void Export_Generic_Graphics(std::string_view kind);

// The model drawn into a file of the kind ("ps" or "emf"), its name given
// the kind's extension; false with the reason.
bool Write_Generic_Graphics(std::string_view kind, const std::string& name, std::string& reason);

// The name with everything after its file part's last "." replaced by the
// kind, or "." and the kind appended.
std::string Generic_Export_Name(std::string_view name, std::string_view kind);

// The window's id, 0 when closed.
int Generic_Window();

}  // namespace curvidex
