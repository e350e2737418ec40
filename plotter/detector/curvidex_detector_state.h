// The state of curvidex-2006's 2-D detector viewer: one record for the whole
// run of the program, read and written by every routine of the viewer, and
// the geometry of its plots.
#pragma once

#include <array>
#include <string>

#include "korv_arrays.h"
#include "korv_instrm_data.h"

namespace curvidex {

// The geometry of one viewer plot: ten (low, high) pairs, in order two spare
// pairs, graphics units x and y, a third spare pair, plot area x and y (0 to
// 1 of the window), plot units x, y and z.
struct Plot_Frame {
  korv::Vec<float, 20> pairs{};
};

inline constexpr int Year_List_Size = 100;
inline constexpr int Section_Point_Count = 50;
inline constexpr int Directory_Name_Length = 60;

struct Detector_Viewer_State {
  // Windows (handles of the GUI kit, -1 while closed).
  int Viewer_Child_Window = -1;
  int Panel_Pane = -1, Graphics_Pane = -1;
  int Section_Window = -1, Surface_Window = -1;
  int Frame_Bitmap = -1;
  korv::Vec<Plot_Frame, 4> Plot_Frames{};  // 1 map, 2 omega scan, 3 cross section
  korv::Vec<float, 8> Saved_Main_Plot{};   // units left, right, bottom, top; area x1, x2, y1, y2

  // Display options.
  int Display_Kind = 0;     // 0 map of a frame or plane, 1 omega scan
  int Extra_View = 0;       // 0 none, 1 cross-section window, 2 3-D window
  int Intensity_Scale = 0;  // 0 linear, 1 logarithmic, 2 square root
  int Selection_Tool = 0;   // 0 rectangle, 1 line
  bool Plot_Drawn = false;
  korv::Vec<float, 4> View_Range{};   // x1, x2, y1, y2 in plot units
  korv::Vec<float, 4> Image_Range{};  // x min, x max, y min, y max last drawn
  float Map_X_Min = 0, Map_X_Max = 0, Map_Y_Min = 0, Map_Y_Max = 0;

  // Instrument and detector.
  std::string Instrument_Name = std::string(12, ' ');
  bool Detector_Known = false;
  int Pixels_X = 0, Pixels_Y = 0;
  int Map_Points = 0;
  bool Load_Instrument_Settings = false;
  std::string Instrument_File = std::string(512, ' ');

  // Numors.
  int Numor_First = 0, Numor_Last = 0;
  int Numors_Loaded = 0;
  int Displayed_Numor = 0;
  int Current_Numor = 0;  // position in Numors, 0 when none is shown
  bool UB_Available = false;
  int Directory_File_Count = 0;
  korv::Array1<int> Directory_Numbers;           // -1 for a name that is no integer
  korv::Array1<std::string> Directory_Files;     // names of 60 characters
  korv::Array1<korv::SXTAL_Numor_Type> Numors;
  korv::Array1<korv::Powder_Numor_Type> Powder_Numors;  // never read: PX7 frames are not shown

  // Frames.
  int Current_Frame = 1;
  int Frame_Count = 0;
  korv::Array2<float> Map;  // Map(x, y), after the intensity scale
  korv::Array1<float> Map_X, Map_Y;

  // Scans and sections.
  korv::Array1<float> Omega_Scan_Values;
  korv::Array2<float> Section_Points;  // (1..2, 1..50): x and y of each point
  korv::Array1<float> Section_Values = korv::Array1<float>(59);

  // Reciprocal space.
  bool Reciprocal_Mode = false;
  bool Projection_Mode = false;
  bool View_H = false, View_K = false, View_L = true;
  korv::Mat3f UB_Matrix{};
  bool UB_Given = false;
  korv::Array3<float> Volume;  // Volume(h, k, l), mean count per voxel
  korv::Array1<float> Grid_H, Grid_K, Grid_L;
  int Divisions_H = 0, Divisions_K = 0, Divisions_L = 0;

  // The 3-D view of the zoomed region: the eye's distance factor d, the
  // model's transformation saved and the rotation of the view (the kit's
  // matrices, column-major; the eye at d times the rotated z axis), and a
  // drag of the left button in progress.
  float Surface_Distance = 0;
  std::array<double, 16> Surface_Saved{}, Surface_Rotation{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  bool Surface_Dragging = false;
  int Surface_Last_X = 0, Surface_Last_Y = 0;

  // Pointer.
  int Band_Active = 0;
  korv::Vec<float, 2> Band_Start{}, Band_End{};
  korv::Vec3f Last_HKL{}, Scattering_Vector{};

  // Panel lists.
  korv::Array1<std::string> Year_List;  // Year_List_Size entries of 4 characters
};

extern Detector_Viewer_State Detector_Viewer;

// The parts of a Plot_Frame, each a run of (low, high) pairs: spares 1 and 2
// (x1, y1, x2, y2), graphics units (left, bottom, right, top), spare 3
// (low, high), plot area (x1, y1, x2, y2), plot units (x1, y1, x2, y2) and
// z (low, high).  Get_Plot_Frame copies each given part out of record
// 1..4, Set_Plot_Frame into it; absent parts are left alone, a record
// outside 1..4 does nothing.
struct Plot_Frame_Parts {
  korv::Vec<float, 4>* spares = nullptr;
  korv::Vec<float, 4>* units = nullptr;
  korv::Vec<float, 2>* spare3 = nullptr;
  korv::Vec<float, 4>* area = nullptr;
  korv::Vec<float, 4>* plot_units = nullptr;
  korv::Vec<float, 2>* z = nullptr;
};
void Get_Plot_Frame(const Detector_Viewer_State& s, int record, const Plot_Frame_Parts& parts);
void Set_Plot_Frame(Detector_Viewer_State& s, int record, const Plot_Frame_Parts& parts);
// Every pair of the record (0, 1).
void Reset_Plot_Frame(Detector_Viewer_State& s, int record);

// The view axis of reciprocal maps: 3 L, 2 K, 1 H (tested L, K, then H).
int View_Axis(const Detector_Viewer_State& s);

// The divisions of the volume along axis 1 (H), 2 (K) or 3 (L).
int Volume_Divisions(const Detector_Viewer_State& s, int axis);
const korv::Array1<float>& Volume_Grid(const Detector_Viewer_State& s, int axis);

// The record of the numor shown; null when Current_Numor designates none.
const korv::SXTAL_Numor_Type* Shown_Numor(const Detector_Viewer_State& s);

// "----", then the years from 1973 to current_year as four digits, blank
// entries after them; at most Year_List_Size entries are used.
void Build_Year_List(int current_year, korv::Array1<std::string>& list);

// The year of a year-list entry: -1 for "----" or a blank entry, else the
// number of its last two digits (2006 -> 6, 2000 -> 0).
int Year_Of_Entry(std::string_view entry);

}  // namespace curvidex
