/*
 * Draws the current plot again onto a hardcopy page and writes it in a chosen graphics format. The
 * two interactive functions fill a request with a path and a device through dialogs, while
 * Write_Hardcopy fills it from its arguments without asking. All three end in Draw_Page, which
 * begins the page, repeats the plot with its corner label and ends the page. A cancelled dialog
 * returns silently, and a failure comes back as a reason text that the interactive functions show
 * as a message.
 */
#include "curvidex_hardcopy.h"

#include <vector>

#include "curvidex_graph2d.h"
#include "curvidex_redraw.h"
#include "korv_gui.h"
#include "korv_messages.h"

namespace curvidex {

namespace gui = korv::gui;

namespace {

// The devices of the format choices of dialog 122 (1 PS, 2 SVG, 3 bitmaps,
// 4 DXF, 5 CGM, 6 the Windows metafiles).
std::vector<gui::HardcopyDevice> Devices_Of(int choice) {
  switch (choice) {
    case 1: return {gui::HardcopyDevice::PostScript};
    case 2: return {gui::HardcopyDevice::Svg};
    case 3: return {gui::HardcopyDevice::Png, gui::HardcopyDevice::Bmp, gui::HardcopyDevice::Pcx};
    case 4: return {gui::HardcopyDevice::Dxf};
    case 5: return {gui::HardcopyDevice::Cgm};
    case 6: return {gui::HardcopyDevice::Wmf, gui::HardcopyDevice::Emf};
    // An unlisted choice, such as the 0 that Export_Graphics starts with, gives an empty list;
    // callers must test for it before they take front().
    default: return {};
  }
}

bool Draw_Page(const gui::HardcopyRequest& request, std::string& reason) {
  if (!gui::hardcopy_begin(request)) {
    reason = "The hardcopy could not be begun";
    return false;
  }
  Plot_Current_Mode();
  Plot_Corner_Label();
  // Success is known only once the page is ended, so the result of that call is the result of the
  // whole page.
  return gui::hardcopy_end(reason);
}

// The options dialog for the devices; false when it was cancelled.
bool Ask_Options(gui::HardcopyRequest& request, const std::vector<gui::HardcopyDevice>& devices, const char* title) {
  request.device = devices.front();
  return gui::hardcopy_options(request, devices, title);
}

}  // namespace

bool Write_Hardcopy(int format_choice, const std::string& path, std::string& reason) {
  std::vector<gui::HardcopyDevice> devices = Devices_Of(format_choice);
  if (devices.empty()) {
    reason = "Unknown graphics format";
    return false;
  }
  gui::HardcopyRequest request;
  request.path = path;
  request.device = devices.front();
  gui::HardcopyDevice by_name;
  // A device recognised from the path counts only if it belongs to the choice: under choice 3, Bmp
  // replaces the preset Png, but Svg leaves Png in place.
  if (gui::hardcopy_device_for(path, by_name))
    for (gui::HardcopyDevice d : devices)
      if (d == by_name) request.device = d;
  return Draw_Page(request, reason);
}

void Print_Plot() {
  gui::HardcopyRequest request;
  request.path = "filename.ps";
  if (!Ask_Options(request, {gui::HardcopyDevice::PostScript}, "Print")) return;
  // The path is tested after the options dialog, which receives the request and can change it; an
  // empty name and one of blanks alone both give npos.
  if (request.path.find_first_not_of(' ') == std::string::npos) {
    korv::Error_Message("Incorrect Filename");
    return;
  }
  std::string reason;
  if (!Draw_Page(request, reason)) korv::Error_Message("Printing failed: " + reason);
}

void Export_Graphics() {
  if (!gui::dialog_load(Dlg_Graphic_Format)) return;
#ifndef _WIN32
  gui::dialog_option_enable(1020, 6, false);  // the Windows metafiles
#endif
  gui::dialog_show();  // OK or Cancel: the chosen format is taken either way
  int choice = 0;
  gui::dialog_get_option(1020, choice);
  gui::dialog_unload(Dlg_Graphic_Format);
  const std::vector<gui::HardcopyDevice> devices = Devices_Of(choice);
  if (devices.empty()) return;
  gui::FileRequest file;
  file.flags = gui::file_save;
  file.title = "Exporting Graphics";
  file.filter = "Saving Graphics";
  file.start_name = "filename";
  std::string name;
  if (!gui::select_file(file, name)) return;
  gui::HardcopyRequest request;
  request.path = name;
  if (!Ask_Options(request, devices, "Exporting Graphics")) return;
  if (request.path.find_first_not_of(' ') == std::string::npos) {
    korv::Error_Message("Incorrect Filename ");
    return;
  }
  std::string reason;
  if (!Draw_Page(request, reason)) korv::Error_Message("The graphics file was not written: " + reason);
}

}  // namespace curvidex
