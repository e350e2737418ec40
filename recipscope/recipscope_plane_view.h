// The reciprocal-plane view: one plane of the reciprocal lattice drawn like
// a precession photograph (net, nodes, absences, intensity symbols,
// resolution circles, a legend of the two axes and the layer's title) on
// the current drawing target, in plot units of one pixel each.
#pragma once

#include <string>

#include "korv_arrays.h"

namespace recipscope {

// Clears the target to black, the drawing area and units to the unit square.
void Clear_Graphics();
// The start screen.
void Draw_Title_Screen();
// plot_scale and plot_limits for a target of W x H pixels from the plane's
// nodes (plane view) or the points (3-D view); the plot units centre the
// picture with one scale on both axes.  An empty or flat extent keeps the
// previous scale and units.
void Set_Plot_Scale(int W, int H, bool space_mode);
// The plot units of the last Set_Plot_Scale on the current target.
void Use_Plot_Units();

void Draw_Reciprocal_Plane();
void Draw_Reciprocal_Net(const korv::Vec3f& u1, const korv::Vec3f& u2, float d_min);
void Draw_Plane_Nodes();
void Draw_Intensities(int mode);
void Draw_Absent_Nodes();
void Draw_Resolution_Circles();
void Draw_Axes_Legend();
void Draw_Plot_Title(const std::string& text);

// The title of the current layer ("L= 0", "View [uvw]= 1   1   0").
std::string Plane_Title();

// Whether the node's indices, with the layer put in along the view axis,
// are systematically absent in the job's group.
bool Node_Absent(int node);

}  // namespace recipscope
