// The 3-D pictures of several patterns in curvidex-2006: a stack of curves
// (one a pattern, side by side along the pattern axis) and a surface over
// the pattern grid, both turned by the view angles.
#pragma once

namespace curvidex {

// Patterns 1..n over xmin..xmax, intensities zmin..zmax.
void Plot_Graph3D(int n, float xmin, float xmax, float zmin, float zmax, float rotation, float tilt);
// The pattern grid as a surface.
void Plot_Graph3DSurf(float rotation, float tilt);

}  // namespace curvidex
