// Run plot of the windowed refinement: the current pattern's observed
// points, calculated profile and difference curve, the excluded regions
// blanked, with axis labels and a title line of cycle, chi-square and file.
//
// The job model lies above this layer: the program installs Plot_Source,
// which gives the current pattern as a Plot_Pattern (views of the model's
// arrays).  Draw_Pattern_Plot builds a Plot_Picture (the primitives in the
// plot's user units, colours as r + 256 g + 65536 b) and hands it to
// Plot_Drawer, which puts it into the plot pane.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "korv_arrays.h"

namespace refine {

struct Plot_Pattern {
  std::span<const float> x, y_obs, y_calc;  // same length; x ascending
  // Added to y_calc when given (same length): during the cycles the
  // calculated profile holds the Bragg part only.
  std::span<const float> y_background;
  float Lower = 0.0f, Upper = 0.0f;          // refined range
  std::vector<std::pair<float, float>> Excluded;
  int Uni = 0;            // 0 2theta (degrees), 1 TOF (microseconds), 2 energy (keV)
  float Temperature = 0.0f;
  float Chi2 = 0.0f;
  bool Integrated = false;  // integrated intensities
  int Cry = 0;
  int Cycle = 0;            // cycle, or the function evaluations of an annealing search
  std::string Data_File;    // name with extension
};

// The pattern data of a run as the plot and the sequential mode read them,
// filled from the run arrays by the program's plot source: the pattern
// plotted, each pattern's points, range, excluded regions, temperature and
// chi-square, and the number of phases.
struct Pattern_Point_Data {
  int Current_Pattern = 1;
  korv::Array1<Plot_Pattern> Patterns;
  int Nph = 0;
};

// The current pattern (null: nothing to plot).
extern std::function<const Plot_Pattern*()> Plot_Source;
// The pattern the user chose to see (0: the control file's "Pattern to
// plot"), and the patterns of the job and the one shown, which the plot
// source sets.
extern int Plot_Pattern_Choice;
extern int Plot_Pattern_Total;
extern int Plot_Pattern_Shown;
// True from the reading of a control file until its final output: the
// calculated profile of the run arrays is then the Bragg part alone, and a
// plot source adds the background (y_background).
extern bool Plot_Calc_Bragg_Only;

// x minimum, x maximum, y minimum, y maximum, y margin.
extern std::array<float, 5> Plot_Range;
extern bool Plot_Initialised;

inline constexpr int Colour_Black = 0;
inline constexpr int Colour_Red = 255;
inline constexpr int Colour_Blue = 255 * 65536;
inline constexpr int Colour_White = 255 + 255 * 256 + 255 * 65536;

// Where the data sit in the pane (fractions, y up) and the user units there.
inline constexpr float Plot_Area_Low = 0.15f;
inline constexpr float Plot_Area_High = 0.85f;
struct Plot_Units {
  float x1 = 0.0f, y1 = 0.0f, x2 = 1.0f, y2 = 1.0f;
};
extern Plot_Units Current_Plot_Units;

struct Plot_Band {
  float x1, y1, x2, y2;
};
struct Plot_Picture {
  Plot_Units units;
  std::vector<float> obs_x, obs_y;    // red markers
  std::vector<float> calc_x, calc_y;  // black line
  std::vector<float> diff_x, diff_y;  // black line, zero at zero_y
  float zero_y = 0.0f;                // blue line from x minimum to x maximum
  std::vector<Plot_Band> bands;       // white, solid
  std::string x_label, y_label;
  std::string title;                  // 120 characters
};
extern Plot_Picture Current_Plot_Picture;
// Puts a picture into the plot pane; unset: nothing is drawn.
extern std::function<void(const Plot_Picture&)> Plot_Drawer;

// The range of the full data of p (see above); returns the margin.
float Set_Plot_Range(const Plot_Pattern& p);
float Set_Plot_Range();
// User units of the plot from Plot_Range: (x minimum, y minimum - 3 margins)
// to (x maximum, y maximum + 1 margin); a range without extent is widened.
Plot_Units Set_Plot_Units();

// Graphics units of the pane (0..1, y up) to the plot's user units.
void Graphics_To_User(float gx, float gy, float& ux, float& uy);
// The zoom of a dragged rectangle in graphics units: false (nothing done)
// for a release within 0.001 of the first corner in both coordinates (a
// click); else the range (x and y of the rectangle, the margin 0.08 of its
// height) and the units are set.
bool Zoom_Plot(float gx1, float gy1, float gx2, float gy2);

// The labels by the kind of data.
void Plot_Axis_Labels(const Plot_Pattern& p, std::string& x_label, std::string& y_label);
// The title line.
std::string Plot_Title(const Plot_Pattern& p);

// The plot's off-screen bitmap (0 before the first drawing).
extern int Plot_Bitmap;
// The layer's drawing of a picture: a bitmap of the plot pane's size,
// cleared white; the observed points as red markers, the calculated profile
// and the difference as black lines, the difference's zero as a blue line,
// the excluded regions as solid white bands, the frame, scales,
// labels and title in black; then the bitmap put into the pane.  Nothing
// without a plot pane.
void Draw_Plot_Picture(const Plot_Picture& picture);
// The same drawing onto the current target (a hardcopy page).
void Draw_Plot_Picture_On_Target(const Plot_Picture& picture);

// Builds Current_Plot_Picture from the current pattern and hands it to
// Plot_Drawer.  flag carries no information.
void Draw_Pattern_Plot(int flag = 0);
void Build_Plot_Picture(const Plot_Pattern& p, Plot_Picture& picture);

// After each cycle or step: the range anew at the first call of a run; with
// draw > 0 a drawing.  Returns true when it drew.
bool Refresh_Plot(int draw);

}  // namespace refine
