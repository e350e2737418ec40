// densiview: the graphics window.  When a map is loaded the main window
// shows it: two toolbars in place of the menu, a loop of its own, and every
// change of the view drawn off screen into one picture and copied to the
// window.  Sections are drawn as contour lines, filled contours or a 3-D
// surface; the isosurface as polygons coloured by depth.
#pragma once

#include <string>

#include "densiview_bonds.h"
#include "densiview_map.h"
#include "densiview_settings.h"

namespace densiview {

// Commands of the two graphics toolbars (30102, 30103).
inline constexpr int cmd_back_colour = 40002, cmd_fore_colour = 40003, cmd_animate = 40004, cmd_pointer = 40030,
                     cmd_atoms = 40032, cmd_leave = 40033, cmd_direction = 40034, cmd_limits = 40035,
                     cmd_layer_up = 40036, cmd_layer_down = 40037, cmd_plane = 40038, cmd_print = 40040,
                     cmd_metafile = 40041, cmd_postscript = 40042, cmd_ascii = 40043, cmd_initialise = 40044,
                     cmd_levels = 40047, cmd_add_layers = 40048, cmd_legends = 40049, cmd_contour = 40072,
                     cmd_fill = 40074, cmd_surface = 40075, cmd_isosurface = 40076;

// What the graphics window shares with the shell: the settings (level
// styles and colours), their changed mark, the bond model and the code of
// the loaded map (file name without folder and extension).
struct Graphics_Context {
  Densiview_Settings Settings;
  bool Settings_Changed = false;
  Bond_Model Bonds;
  std::string File_Code;
  std::string Bond_File;  // the .enl read with the isosurface
  // The user set being edited in the colour-set dialog; the settings' set
  // (Level_Colours) takes it when it is chosen.
  korv::Vec<int, 20> User_Colours{};
  bool User_Colours_Chosen = false;
  bool Unix_Platform = true;
};
extern Graphics_Context Graphics;

// The 20 colours of the built-in sets (RGB integers).
int Set_Colour(int set, int level);
// Palette entries 197..216 from the colour set in force.
void Install_Level_Colours();
// The level colours and the colours of the atom discs and isosurface depths.
void Install_View_Colours();

void Graphics_Window();
void Draw_Map();
void Draw_Isosurface();
void Draw_Oblique_Frame(const korv::Mat<float, 2, 4>& corner);
void Mask_Oblique_Corners(const korv::Mat<float, 2, 4>& corner, int edge_flag);
void Draw_Atoms_On_Section();
void Save_Menu_States();
void Restore_Menu_States();

// The view commands with their dialogs.
void Add_Layers();
void Define_Map_Limits();
void Define_Plane();
void Define_Levels();
void Select_Level_Colours();
void Select_Level_Styles();
void Init_Graphic_Parameters();
void Show_Isosurface();
void Pointer_Move(float u, float v);
void Write_View_Status();

// Printing and the picture files (PostScript, metafile) and the section as text.
void Print_View();
void Export_View_Metafile();
void Export_View_PostScript();
void Export_View_Ascii();
// The picture files' name rule: in the name proper, everything after its
// first "." becomes the extension; without one ".ext" is appended.
std::string Force_Extension(const std::string& name, const std::string& ext);

// Step M of the isosurface: the mesh at Iso_Sigma over the map's limits
// (Map_Lim) or Iso_Lim, kept in Iso_Box; Cartesian, about Bond_Centre (the mesh's mean without a bond
// model).  False (N_Mesh 0) when the level cuts nothing.
bool Build_Iso_Mesh(const Map_Data& map, Map_View& view, Bond_Model& bonds, bool limited);
// The isosurface's plot box. limits false: around the mesh with a fifth of
// margin, left as it is while the limits or a bond model set it; limits
// true (after new limits): around the bond model's atoms, or the mesh
// without one, with no margin.
void Iso_Plot_Box(Map_View& view, const Bond_Model& bonds, bool limits);
// One mouse move in the 3-D views: (du, dv) in plot units.
void Turn_View(Map_View& view, Bond_Model& bonds, float du, float dv);

}  // namespace densiview
