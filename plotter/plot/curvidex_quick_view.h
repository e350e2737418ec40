// The quick view of curvidex-2006: a child window that shows the profile
// files (.prf, .plv) of one directory one at a time, outside the profile
// store, and copies the file shown into it.
#pragma once

#include <string>
#include <vector>

#include "curvidex_profile_store.h"
#include "korv_gui_records.h"

namespace curvidex {

inline constexpr int Max_Quick_View_Files = 2000;
// The bar shown while a directory's files are read.
inline constexpr int Dlg_Analysing = 120, Analysing_Bar = 1221;

struct Quick_View_Type {
  int qv_window = -1;  // the child window, -1 when closed
  int qv_bitmap = 0;
  std::string qv_dir;
  std::vector<std::string> names, descriptions;  // the valid files
  int qv_index = 0;                              // the file shown, 1..names.size()
  Diffraction_Pattern qv_pattern;
  Profile_Info_Type qv_profile;
  float xmin = 0, xmax = 1, ymin = 0, ymax = 1;  // data limits of the file shown
  float view_xmin = 0, view_xmax = 1, view_ymin = 0, view_ymax = 1;  // the zoom
  float drawn_xmin = 0, drawn_xmax = 1, drawn_ymin = 0, drawn_ymax = 1;  // the last drawing
  bool band = false;  // the zoom box follows the pointer
  float start_gx = 0, start_gy = 0, corner_gx = 0, corner_gy = 0;
};
extern Quick_View_Type Quick_View;

// "   Temperature: T K -- T - 273.15 C".
std::string Temperature_Description(float kelvin);

void Open_Quick_View();
// The window before a directory is chosen: its prompt.
void Quick_View_Prompt();
// The file shown over these limits.
void Draw_Quick_View(float xmin, float xmax, float ymin, float ymax);
// Lists the valid profile files of dir (a box lists the unreadable ones);
// false when there is none.
bool Quick_View_List(const std::string& dir);
// Reads and draws valid file k.
void Quick_View_Show(int k);
// Copies the file shown into the profile store (a refinement profile shown
// in the main window is replaced after a Yes); false when refused.
bool Quick_View_To_Main();
// The mouse in the quick view, once a directory is listed: a box dragged
// with the left button zooms onto it (a click or a box without height
// draws the same limits again), the right button shows the whole file, a
// move shows x and y in the status bar.
void Quick_View_Mouse(const korv::gui::Message& m);
// A message of the quick-view window; false when it is another window's.
bool ihand_winqvprf(const korv::gui::Message& m);

}  // namespace curvidex
