// How the drawn patterns look: their colour, marker kind and size, line
// style and pen width.  Dialogs 5620 to 5622 of the program's resource file
// and the kit's colour chooser.  In common mode (drawing.same_for_all) one
// answer goes to every drawn pattern, else to pattern k (the colour to each
// drawn pattern or the one chosen, pattern by pattern).  The changed flags
// are drawing.colours_changed, style_changed (markers), line_style_changed
// and pen_width_changed; each is raised only when its answer was stored.
#pragma once

#include <array>
#include <string>

#include "curvidex_dialog_fields.h"

namespace curvidex_classic {

inline constexpr int marker_dialog_id = 5620, style_dialog_id = 5621, pen_width_dialog_id = 5622;

inline constexpr std::array<const char*, 6> style_label = {
    "Non-continuous line", "Continuous line", "Dashed line", "Dotted line", "Histogram", "Filled area"};
inline constexpr std::array<const char*, 8> marker_label = {
    "Plus sign", "Cross", "Star", "Circle", "Filled Circle", "Square", "Filled square", "Vertical bar"};

// The record that holds pattern i's appearance: that of a plotted
// refinement profile (i <= 4), of a plotted peak-fit profile (i <= 5), of a
// microstructure plot, else the pattern's own.
Pattern_Features_Type& appearance_record(curvidex_params& p, int i);
// The record a colour chosen for pattern i alone goes into: with a profile
// plotted, that of its first four curves (refinement) or five (peak fit),
// none for the other curves; else that of a microstructure plot, else the
// pattern's own.
Pattern_Features_Type* colour_record(curvidex_params& p, int i);

// The colour chooser: one colour for all drawn patterns and the 3-D lines,
// or one per drawn pattern (a cancelled chooser skips that pattern).
void change_pattern_color(curvidex_params& p);

// The marker kind (1 .. 8) and size (0 .. 5); a size that does not read
// stores nothing.  A log line for every listed pattern.
void dialog_box_select_marker(curvidex_params& p, int k);

// The line style (0 .. 5); the choice shown first is pattern k's own.
void dialog_box_select_style(curvidex_params& p, int k);

// The pen width (1 .. 5; the field always offers 1).  One log line for k.
void dialog_box_select_pen_width(curvidex_params& p, int k);

}  // namespace curvidex_classic
