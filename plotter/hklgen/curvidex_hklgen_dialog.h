// The two dialogs of "HKL Gen": 157, the space group and the constants of
// the plot's x variable (modal), and 156, the cell with a trackbar per
// parameter (modeless, served from the program's loop).  The plot is
// reached through the link record the program fills.
#pragma once

#include <string>

#include "curvidex_hklgen.h"
#include "korv_diffraction_patterns.h"
#include "korv_gui_records.h"

namespace curvidex {

inline constexpr int HKL_Gen_Cell_Dialog = 156;
inline constexpr int HKL_Gen_Group_Dialog = 157;

struct HKL_Gen_Plot_Link {
  // The plot's x variable and window (the constants are filled from the pattern).
  HKL_Gen_XSpace (*window)() = nullptr;
  // The pattern the ticks sit on; nullptr when none is loaded.
  korv::Diffraction_Pattern* (*pattern)() = nullptr;
  void (*redraw)() = nullptr;
  void (*set_edition_mode)(int mode) = nullptr;
  void (*set_mode_single)() = nullptr;
};
extern HKL_Gen_Plot_Link HKL_Gen_Link;

// Dialog 157; false with the message ("Cancelled" when the user cancelled).
bool Generate_HKL_Positions(std::string& message);
// The ticks of the cell in dialog 156 (read by crystal system) for the plot's window.
bool Compute_HKL_Positions(std::string& message);
// Menu command 40154: dialog 157, then dialog 156 opened modeless when it is not open.
bool HKL_Gen_Command(std::string& message);
// A message of dialog 156; false when it is not one.
bool HKL_Gen_Handler(const korv::gui::Message& m);

void HKL_Gen_Init_Dialog();
void HKL_Gen_Put_Cell();
void HKL_Gen_Put_Trackbar_Texts();

}  // namespace curvidex
