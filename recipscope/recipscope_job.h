// Recipscope's program-wide data: the job read from one input file (cells,
// group, radiation, resolution, reflections, observed points, angle sets,
// electron-diffraction planes), the reciprocal point sets the views draw,
// and the few view settings the point builders read.  One instance of each
// for the whole process, touched only from the message loop.
#pragma once

#include <string>
#include <vector>

#include "korv_arrays.h"
#include "korv_atoms_records.h"
#include "korv_crystal_metrics_records.h"
#include "korv_crystallographic_symmetry_records.h"
#include "korv_reflections_utilities_records.h"

namespace recipscope {

inline constexpr int max_ed_planes = 40;

// One observed reciprocal point: h, k, l (not necessarily integral), three
// reals the file does not give, and the intensity.
struct Obs_Reflection_Type {
  korv::Vec3f h{};
  korv::Vec3f spare{};
  float intensity = 0.0f;
};

// One measured diffractometer setting (degrees; pixel position in the unit
// of the detector distance) and its scattering vector z (1/angstrom).
struct Angle_Set_Type {
  float gamma = 0.0f, nu = 0.0f, omega = 0.0f, chi = 0.0f, phi = 0.0f;
  float pixel_x = 0.0f, pixel_y = 0.0f;
  korv::Vec3f z{};
};

// One reciprocal net measured on an electron-diffraction pattern.
struct ED_Plane_Type {
  float u1 = 0.0f, u2 = 0.0f;  // basis lengths (1/angstrom, after the camera constant)
  float angle = 0.0f;          // between the basis vectors, degrees
  float ref_angle = 0.0f;      // tilt about x, degrees
  korv::Vec3i indices1{}, indices2{};
  char centring = 'P';
  bool selected = false;
  int spot1 = 0, spot2 = 0;  // rows of Recip_Points standing for (1, 0) and (0, 1)
};

struct Job_Data {
  std::string Input_File;
  bool Input_Error = false;
  std::string Job_Title;
  korv::Vec<korv::Cell_Type, 3> Job_Cells{};
  int Num_Cells = 0;
  korv::Space_Group_Type Job_SpG{};
  korv::Atom_List_Type Job_Atoms{};
  std::string Laue_Class;
  std::string Radiation;
  std::string Radiation_Code = "XRA";
  float D_Min = 1.0f;
  float D_Max = 50.0f;
  korv::Vec<float, 6> Box_Limits{{-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f}};
  float Wavelength = 1.54056f;
  korv::Reflection_List_Type Job_Reflections{};
  std::string HKL_File, Ref_File, ED_File;
  // Each list carries its own count: a job with both files keeps both.
  std::vector<Obs_Reflection_Type> Obs_Reflections;
  std::vector<Angle_Set_Type> Angle_Sets;
  int Num_Obs = 0;  // entries of the list read last, for the listing
  bool Angles_Read = false;
  int Diff_Geometry = -1;  // -1 none, 0 bisecting, 1 4C+0D, 2 4C+2D, 3 NB+0D, 4 NB+2D, 5 ED planes
  float Det_Distance = 0.0f;
  korv::Vec<ED_Plane_Type, max_ed_planes> ED_Planes{};
  korv::Vec<korv::Vec3i, max_ed_planes> ED_Plane_Zone_Axes{};
  korv::Vec<std::string, max_ed_planes> ED_Plane_Text{};  // the comment of each plane
  int Num_ED_Planes = 0;
  bool ED_Planes_Read = false;
  int Max_Unindexed = 0;
  float Camera_Constant = 1.0f;
  float Angular_Tolerance = 0.5f;
  float Recip_Length_Tolerance = 0.002f;
};

// The reciprocal point sets: the nodes of the current plane (or of the
// lattice) and the points of the 3-D view.
struct Point_Sets {
  korv::Reflection_List_Type Plane_Nodes{};  // the d-spacing sits in the s field
  korv::Array2<float> Node_Coordinates;      // nodes x 3, plane frame (1/angstrom)
  korv::Array2<float> Recip_Points;          // capacity x 5: x, y, z, colour value, d
  korv::Array1<char> Point_Selected;         // 0 outside the box limits
  korv::Array2<int> Point_Indices;           // 3 x capacity
  int Num_Points = 0;
};

struct Resolution_Circle_Type {
  int colour = 0;
  float d = -1.0f;  // angstrom; -1 unset
};

// The state of the plane view (colours r + 256 g + 65536 b).
struct Plane_View_Type {
  int view_axis = 0;  // 1 down a*, 2 down b*, 3 down c*, 4 down the zone axis
  korv::Vec<korv::Vec3f, 2> plane_basis{{korv::Vec3f{{1, 0, 0}}, korv::Vec3f{{0, 1, 0}}}};
  korv::Vec3i zone_uvw{{0, 0, 1}};
  korv::Vec3i zone_rx{{1, 0, 0}}, zone_ry{{0, 1, 0}};
  float plot_scale = 1.0f;  // plot units (pixels) per 1/angstrom
  korv::Vec<float, 4> plot_limits{};
  float symbol_unit = 0.0f;  // 0.7 |u1| of the last plane frame
  bool show_net = false, show_observed = false, show_absences = false, show_circles = false;
  int intensity_mode = 0;  // 0 Fobs, 1 Fcalc, 2 Fobs - Fcalc
  int node_colour = 0xFFFFFF;
  int absence_colour = 255 + 255 * 65536;
  int net_colour = 255;
  korv::Vec<int, 20> intensity_colours{};
  korv::Vec<Resolution_Circle_Type, 10> circles{};
  int num_circles = 0;
  std::string title;
  korv::Vec<korv::Vec3i, 2> local_hkl{};  // the node picked by the last click (1) and under the pointer (2)
};

// The start values of the plane view (colours, circles, switches).
Plane_View_Type Plane_View_Start();

extern Job_Data Job;
extern Point_Sets Points;
extern Plane_View_Type Plane_View;

// The job's start values (program start and Close): title, Laue class and
// radiation blank, no atoms, reflections, points, angle sets or
// electron-diffraction planes, counts zero, no geometry, D_Min 1, D_Max 50.
// Cells, group and the plane-file parameters are left as they are.
void Reset_Job();

// No electron-diffraction planes: none read, none held, no texts or zones.
void Clear_ED_Planes();

// Box_Limits from D_Min: -1/D_Min three times, then +1/D_Min.
void Set_Box_Limits();

// One line of the text report on unit 6 (standard output, or the console
// window), printf-formatted.
void Console_Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
// When set, Console_Line also appends each line (with its newline) here.
extern std::string* Console_Copy;

// Small helpers of the point builders.
// nint is held within +-2^27 (and NaN gives 0): a plane length of 1e-38
// asks for 1e38 steps, which no long holds; the point builders refuse
// counts far below that, and the products of two held counts summed over
// every plane stay within a long.
inline long nint(float x) {
  constexpr float most = 134217728.0f;  // 2^27
  if (!(x > -most)) return x < 0.0f ? -static_cast<long>(most) : 0L;
  if (!(x < most)) return static_cast<long>(most);
  return x >= 0.0f ? static_cast<long>(x + 0.5f) : -static_cast<long>(-x + 0.5f);
}
korv::Vec3f mat_vec(const korv::Mat3f& m, const korv::Vec3f& v);
korv::Mat3f mat_mul(const korv::Mat3f& a, const korv::Mat3f& b);
korv::Mat3f transposed(const korv::Mat3f& m);
// |h| = sqrt(h^T G* h) in the reciprocal metric of cell, and h^T G* k.
float recip_length(const korv::Vec3f& h, const korv::Cell_Type& cell);
float recip_scalar(const korv::Vec3f& h, const korv::Vec3f& k, const korv::Cell_Type& cell);

}  // namespace recipscope
