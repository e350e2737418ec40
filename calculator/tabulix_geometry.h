// tabulix: the geometry menu, the current cell and the zone axis of two planes.
#pragma once

#include "korv_crystal_metrics.h"

namespace tabulix {

// The cell every geometry option works on; Cell_Given once it holds one.
extern korv::Cell_Type Current_Cell;
extern bool Cell_Given;

void Geometry_Menu();

// Option [1]: enter the cell or show the current one.
void Cell_Menu();

// Option [2]: the zone axis [uvw] = h1 x h2 of two planes.
void Zone_Axis_Two_Planes();

}  // namespace tabulix

namespace tabulix {

// Options [3] to [7]: angles between directions of direct and reciprocal
// space, unit vectors along a direction in both spaces.
void Angle_Two_Direct();
void Angle_Two_Recip();
void Angle_Recip_Direct();
void Direct_To_Recip_Unit();
void Recip_To_Direct_Unit();

}  // namespace tabulix

namespace tabulix {

// Option [8]: the cell spanned by a new basis typed as "2a+b,c,-b".
void Basis_Change_Cell();

// Option [12]: the frame u, v, w of the Euler angles Chi, Phi, Theta and its
// angles with a direct and a reciprocal direction.
void Euler_Frame_Angles();

// u, v, w: the columns of Rz(phi) Ry(theta) Rz(chi) (degrees).
void Euler_Frame(float chi, float phi, float theta, korv::Vec3f& u, korv::Vec3f& v, korv::Vec3f& w);

}  // namespace tabulix
