// The PostScript export of the plot: one page, landscape or portrait, the
// view of the last redraw rebuilt in points (backgrounds, curves, frame and
// graduations, legends), written to a temporary file renamed over the
// chosen one.
#pragma once

#include <string>

#include "curvidex_export.h"
#include "curvidex_params.h"
#include "curvidex_settings.h"

namespace curvidex_classic {

// The page and frame of one export, in points from the page's lower left.
struct Ps_Layout {
  float ps_page_x0 = 0, ps_page_y0 = 0, ps_page_width = 792, ps_page_height = 612;
  float ps_area_width = 792, ps_area_height = 612;
  float ps_frame_left = 0, ps_frame_right = 0, ps_frame_bottom = 0, ps_frame_top = 0, ps_frame_width = 0,
        ps_frame_height = 0;
  float ps_scale_x = 0, ps_scale_y = 0;
};
Ps_Layout postscript_layout(const curvidex_params& p, const Plot_Settings_Type& s, bool landscape);

// The whole file for the state of the last redraw; date is the text of the
// creation-date comment.
std::string postscript_text(curvidex_params& p, const Plot_Settings_Type& s, bool landscape,
                            const std::string& date);

// The export.  Mode blank: the save dialog names the file (".EPS" added to
// a name without "."), the file is written at that path, reported and
// offered to the viewer.  Mode "CMD...": the current file's name with
// ".EPS" for its extension (or curvidex_eps.EPS), silently.  Returns the
// path written, "" when cancelled or refused (a box says why).
std::string create_postscript_file(curvidex_params& p, const Plot_Settings_Type& s, const std::string& mode,
                                   const Export_Hooks& hooks);

// Primitives of the file, as lines.
std::string ps_coordinates(float x, float y, const char* op);
std::string positionnement_ps(float x, float y);  // a moveto line
std::string ligne_ps(float x, float y);          // a lineto line
std::string conversion_cvxcouleur_pscouleur(int colour);
std::string def_font_ps(const std::string& name, float size, float factor);
std::string verif_ps_font(const std::string& name);
// The text as a shown string; mode "center..." centres it on the point.
std::string ecrire_ps(const std::string& text, const std::string& mode = {});

}  // namespace curvidex_classic
