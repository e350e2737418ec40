// densiview: the loaded density map and the section cut from it.
//
// Map_Data holds one map (cell, group, atoms, the periodic grid Rho and the
// grid Rho_Ext over the shown limits); Map_View says what is cut: a grid
// layer perpendicular to c (View_Dir 1), a (2) or b (3), a sum of layers, a
// layer of an oblique cell resampled in Cartesian space, or a slab of an
// arbitrary plane.  Grid point (i, j, k), counted from 1, lies at
// ((i-1)/nx, (j-1)/ny, (k-1)/nz).  The tolerance is 1e-4 throughout.
#pragma once

#include <string>

#include "korv_arrays.h"
#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"

namespace densiview {

inline constexpr float Map_Eps = 1.0e-4f;
inline constexpr int Plane_Points_Per_Side = 50;
// The start view of Contour 3D, after a load and after Initialise (degrees).
inline constexpr float Start_Azimuth = -90.0f, Start_Elevation = 22.5f;

struct Map_Data {
  std::string Title = korv::blank_text(80);
  korv::Cell_Type Cell{};
  korv::Space_Group_Type SpG{};
  korv::Atom_List_Type Atoms{};
  korv::Atom_List_Type Cell_Atoms{};
  korv::Vec3i Ngrid{};
  korv::Array3<float> Rho;      // (nx, ny, nz)
  korv::Array3<float> Rho_Ext;  // (nx+1, ny+1, nz+1) over Map_Lim
  korv::Mat<float, 2, 3> Map_Lim{};  // (minimum, maximum) of x, y, z
  korv::Vec3f Map_Step{};
  float Rho_Min = 0.0f, Rho_Max = 0.0f;
  float Rho_Mean = 0.0f, Rho_Sigma = 0.0f;
  korv::Vec<bool, 3> Oblique{};
  bool error = false;
};

struct Map_View {
  int View_Dir = 1;
  korv::Vec3i Layer{{1, 1, 1}};
  bool Adding_Layers = false;
  int N_Add_Ranges = 1;
  korv::Vec<float, 2> Add_From{}, Add_To{};
  float Add_Low = 0.0f, Add_High = 0.0f;
  bool Sum_All = true, Sum_Positive = false, Sum_Negative = false;
  bool Plane_Mode = false;
  korv::Vec<float, 2> Plane_U{}, Plane_V{};
  float Plane_Height = 0.0f;
  float Plane_Theta = 0.0f, Plane_Phi = 0.0f;
  korv::Vec<float, 2> Sec_H{}, Sec_V{}, Sec_D{};
  korv::Vec3f Sec_Step{};
  int N_H = 0, N_V = 0;
  korv::Vec<float, 2> Box_Lo{}, Box_Hi{}, Box_Step{};
  korv::Mat<float, 2, 4> Corner{};
  korv::Array2<float> Section;
  bool Resampled = false;  // Section is an oblique layer resampled on the box
  // Plane of three points.
  korv::Vec3f Plane_Normal{};
  korv::Vec<std::string, 3> Plane_Points{};
  // Contour levels.
  int N_Levels = 20;
  bool User_Levels = false;   // limits typed by the user
  bool Sigma_Levels = false;  // ... as multiples of Rho_Sigma
  korv::Vec<float, 2> Level_Range{}, Sigma_Range{};  // densities
  // Drawing: 1 Contour 2D, 2 Fill Contour 2D, 3 Contour 3D, 4 Isosurface.
  int Draw_Mode = 1;
  korv::Vec<float, 20> Level_Value{};
  korv::Vec<std::string, 20> Level_Text{};
  bool Legends_On = false, Atoms_On = false, Peaks_On = false, Pointer_On = false;
  int Back_Colour = 0, Fore_Colour = 0xFFFFFF;  // RGB of palette entries 0 and 120
  float Surf_Azimuth = Start_Azimuth, Surf_Elevation = Start_Elevation;
  int Mouse_Button = 0;
  float Mouse_X = 0.0f, Mouse_Y = 0.0f;
  int Picture = 0;  // the kit's off-screen bitmap
  bool Cell_Atoms_Made = false;
  int Edge_Flag = 0;  // oblique section: 2 edge 1-4 level, 1 edge 1-2 upright, 0 neither
  // Isosurface.
  float Iso_Sigma = 1.5f;
  int N_Mesh = 0;
  korv::Array2<float> Mesh;  // (4, points): x, y, z, group code
  korv::Mat3f Model_Axes{};
  bool Iso_Limits_Set = false;
  korv::Vec3f Iso_Centre{};      // the Limits dialog's centre (fractions) and range (A), as typed
  float Iso_Range = 3.0f;
  korv::Mat<float, 2, 3> Iso_Lim{};
  korv::Mat<float, 2, 3> Iso_Box{};  // the fractional box the mesh was marched over
  float Iso_Zoom = 1.0f;             // the right-drag zoom since the mesh was made
};

extern Map_Data Map;
extern Map_View View;

// Sizes Rho (nx, ny, nz) and Rho_Ext (nx+1, ny+1, nz+1) from Ngrid (negative
// counts as 0); arrays of the wanted size keep their contents.  A failed
// allocation sets map.error.
void Allocate_Density_Arrays(Map_Data& map = Map);

// Sets Map_Lim to the whole cell and Map_Step to 1/n.
void Whole_Cell_Limits(Map_Data& map = Map);

// Rho_Ext from Rho over Map_Lim/Map_Step (trilinear, periodic), Rho_Min,
// Rho_Max and the Oblique flags.
void Build_Extended_Map(Map_Data& map = Map);

// Density of the periodic grid at a fractional point (trilinear).
float Interpolate_Rho(const Map_Data& map, korv::Vec3f x);

// Layer of the depth axis nearest to a fractional depth:
// nint((depth - lower)/step) + 1, kept within 1 .. n+1.
int Depth_Layer(float depth, float lower, float step, int n);

// The section frame, the Section array, N_H, N_V (and the box and corners of
// oblique and plane sections).
void Build_Section(const Map_Data& map, Map_View& view);
void Build_Section();
void Add_Oblique_Layer(const Map_Data& map, Map_View& view, int layer);
void Sample_Plane_Section(const Map_Data& map, Map_View& view);

// Density interpolated in the current Section at a point in plot units; 0
// outside the section's grid.
float Section_Value_At(const Map_View& view, float u, float v);

// Coordinate transforms; angles in degrees.
korv::Vec3f Frac_To_Cart(const korv::Cell_Type& cell, korv::Vec3f x);
korv::Vec3f Cart_To_Frac(const korv::Cell_Type& cell, korv::Vec3f x);
korv::Vec3f Cart_To_Plane(const Map_View& view, korv::Vec3f x);
korv::Vec3f Plane_To_Cart(const Map_View& view, korv::Vec3f p);
korv::Vec3f Rotate_About_X(korv::Vec3f x, float angle);
korv::Vec3f Rotate_About_Y(korv::Vec3f x, float angle);
korv::Vec3f Rotate_About_Z(korv::Vec3f x, float angle);

}  // namespace densiview
