// The local intensity map of a node: the observed points near one node of
// the plane (within 0.5 in the plane and 0.05 across it, in index units)
// gridded onto 50 x 50 nodes and drawn in a child window as a contour map
// or a 3-D surface.
#pragma once

#include "korv_arrays.h"

namespace recipscope {

struct Local_Map_State {
  int Local_Map_Window = -1;  // -1 while no window is open
  float elevation = 22.5f, rotation = 0.0f;  // view_angles of the surface, degrees
  int collected = 0;                          // points of the last map
  korv::Vec3i node{};                         // the node of the last map
};

extern Local_Map_State Local_Map;

// mode 0 contour map, 1 surface.
void Show_Local_Map(const korv::Vec3i& node, int mode = 0);

}  // namespace recipscope
