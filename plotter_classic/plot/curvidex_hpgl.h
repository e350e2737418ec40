// The HPGL export of the plot: the view of the last redraw in plotter units
// (1/40 mm) on a fixed page, one pen, as HP-GL records.
#pragma once

#include <string>

#include "curvidex_export.h"
#include "curvidex_params.h"
#include "curvidex_settings.h"

namespace curvidex_classic {

// The frame and scales of one export, in plotter units.
struct Hp_Layout {
  float hp_frame_left = 1500, hp_frame_right = 10500, hp_frame_bottom = 1200, hp_frame_top = 6500;
  float hp_frame_width = 9000, hp_frame_height = 5300;
  float hp_scale_x = 0, hp_scale_y = 0;
};
Hp_Layout hpgl_layout(const curvidex_params& p);

// The whole file for the state of the last redraw.
std::string hpgl_text(curvidex_params& p, const Plot_Settings_Type& s);

// The export: the save dialog names the file (".HGL" added to a
// name without "."), written there, reported, logged and offered to the viewer.
// Returns the path, "" when cancelled or refused (a box says why).
std::string create_hpgl_file(curvidex_params& p, const Plot_Settings_Type& s, const Export_Hooks& hooks);

// Records: pen up and down at a point, a label (control characters written
// as blanks, so that no text ends the label early).
std::string positionnement_hp(float x, float y);
std::string ligne_hp(float x, float y);
std::string ecrire_hp(const std::string& text);

}  // namespace curvidex_classic
