// The plot kinds of the generic graphics window, each drawing the whole
// graph model into the current target (window image, printer page or
// export file) in window units 0..1, with the fonts, colours and curve
// styles of the 2-D graph preferences.
#pragma once

#include "curvidex_generic_model.h"

namespace curvidex {

// "polyl" and "scatt": curves in an XY frame, ranges from the curves' own
// points, widened by the largest error value when a curve has error bars.
void Plot_Generic_Curves(const Generic_Graph_Type& g = Generic_Graph);
// "histo": bars of every row of the tables; a range of positive values starts at 0.
void Plot_Generic_Histogram(const Generic_Graph_Type& g = Generic_Graph);
// "polar": markers at radius X and angle Y (degrees).
void Plot_Generic_Polar(const Generic_Graph_Type& g = Generic_Graph);
// "piech": the first curve's Y values as sectors from 90 degrees, with the labels' key.
void Plot_Generic_Pie(const Generic_Graph_Type& g = Generic_Graph);

// The drawing of the model by its kind; false for a kind that draws nothing.
bool Redraw_Generic_Graphics(const Generic_Graph_Type& g = Generic_Graph);

// The empty window's banner: the program's name, "Generic Graphics Mode",
// its version and date.
void Draw_Generic_Banner();

// The ranges of the XY plot (curves' own points, error bars): false when no
// curve has points.
struct Generic_Ranges {
  float xmin = 1e36f, xmax = -1e36f, ymin = 1e36f, ymax = -1e36f;
};
bool Generic_Curve_Ranges(const Generic_Graph_Type& g, Generic_Ranges& r);
// The ranges of the histogram over the whole tables.
bool Generic_Histogram_Ranges(const Generic_Graph_Type& g, Generic_Ranges& r);

}  // namespace curvidex
