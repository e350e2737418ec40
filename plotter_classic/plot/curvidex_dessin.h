// The one redraw of the main plot window: limits, frame, graduations, the
// patterns with their lines, markers, error bars and excluded regions, the
// reference lines; painted through the kit's recorded portion drawing so
// that the window repaints itself at any size.
#pragma once

#include <functional>
#include <string>

#include "curvidex_params.h"
#include "curvidex_settings.h"

namespace curvidex_classic {

// Where a painting goes: a window of the kit (recorded), or, with bitmap
// set, an off-screen bitmap of width x height pixels (not recorded).
struct Plot_Canvas {
  int window = 0;
  int bitmap = 0;
  int width = 0, height = 0;  // pixels; 0 for a window: its client size
};

// What the redraw hands back to the program: the mouse callback and cursor
// of the current mode are the dispatcher's (called last, after painting).
struct Redraw_Hooks {
  std::function<void(curvidex_params&)> register_mouse;
  // The log file's line writer (when logging is on); none: nothing logged.
  std::function<void(const std::string&)> log = {};
};

// Full redraw from the program state into the canvas.  Nothing is painted
// (and no callback registered) when the last read failed.
void dessin(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& canvas, const Redraw_Hooks& hooks = {});

// The limits, frame and mapping of a redraw without painting.
// False when the last read failed.
bool prepare_redraw(curvidex_params& p, const Plot_Settings_Type& s);

// Paints everything into the canvas from the state of the last redraw.
void plot_patterns(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& canvas);

// Parts of the painting, each from the state of the last redraw.
void trace_des_points(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& canvas);
void new_trace_cadre(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& canvas);
// The minor ticks ('x' or 'y' axis) before the first and after the last
// graduation, spacing apart (window portions) between graduations, inside
// the frame (the zoom dialog's extra minor ticks).
void draw_extra_minor_tics(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& canvas, char axis,
                           float spacing);
// The X and Y legends and the title; the shown files' names with a sample
// of each pattern's marker and line.
void display_legendes(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& canvas);
void display_file_name(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& canvas);
// The features of pattern k in the list of file names: a profile's own
// curves, a microstructure plot's, else item by item those of the setting
// file until a pattern is added or the user changes that item.
Pattern_Features_Type file_name_features(const curvidex_params& p, int k);
// A file's name without its directory and trailing blanks (a name chosen in
// a file dialog holds the whole path).
std::string bare_name(const std::string& path);
// The grey area of an integration over points first..last of pattern k:
// the points inside the frame down to the straight baseline stored as
// points 1 (start) and 2 (end) of the slot behind the loaded patterns;
// painted over the window's drawing.
void filled_polygone(curvidex_params& p, const Plot_Canvas& canvas, int k, int first, int last);

// The zero line of a profile's difference curve, between its first and
// last points drawn, in the colour of pattern 3.
void trace_zero_difference(const curvidex_params& p, const Plot_Canvas& canvas);
void trace_ligne_horizontale(const curvidex_params& p, const Plot_Canvas& canvas);
void trace_ligne_verticale(const curvidex_params& p, const Plot_Canvas& canvas);

// One marker of kind 1-8 and size at window point (px, py): the outline in
// the current pen; the inside of the filled kinds (5, 7) in colour, that of
// the open circle and square (4, 6) in inside (the plot background; -1
// leaves it unpainted); other kinds draw nothing.
void trace_symbole(const Plot_Canvas& canvas, float px, float py, int marker, float size, int colour, int inside = -1);

// One error bar of half-height half (window units) at (px, py).
void plot_error_bar(const Plot_Canvas& canvas, float px, float py, float half);

// The kit font of a text font at an angle, made once and kept.
int plot_font(curvidex_params& p, const Text_Font& f, float angle);

// The plot features of pattern k for this kind of plot.
Pattern_Features_Type plot_features_of(const curvidex_params& p, int k);

// The colour of reflection tick j of a profile with coloured ticks: that of
// the pattern whose number is the reflection's phase, as it is drawn
// (fallback without one).
int tick_colour(const curvidex_params& p, int j, int fallback);

}  // namespace curvidex_classic
