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

struct Quick_View_Type {
  int window = -1;  // the child window, -1 when closed
  int bitmap = 0;
  std::string dir;
  std::vector<std::string> names, descriptions;  // the valid files
  int index = 0;                                 // the file shown, 1..names.size()
  Diffraction_Pattern pattern;
  Profile_Info_Type profile;
  float xmin = 0, xmax = 1, ymin = 0, ymax = 1;  // data limits of the file shown
};
extern Quick_View_Type Quick_View;

// "   Temperature: T K -- T - 273.15 C".
std::string Temperature_Description(float kelvin);

void Open_Quick_View();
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
// A message of the quick-view window; false when it is another window's.
bool ihand_winqvprf(const korv::gui::Message& m);

}  // namespace curvidex
