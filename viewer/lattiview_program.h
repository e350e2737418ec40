// lattiview_program: the viewer's main program: window, menu and toolbars,
// the command loop with mouse rotation, zoom and pan, the list editors for
// atoms, bonds and propagation vectors, saving and exporting, and the
// continuous mode that follows a file another program rewrites.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lattiview_draw.h"
#include "lattiview_lvs.h"

namespace lattiview {

// Menu and toolbar commands: the numbers 40003 to 40121 of the menu 30001
// and the toolbars 30101 and 30102.  New (40002), New File (40115),
// Polyhedra (40018, greyed) and Magnetic atoms (40020) do nothing.
enum Command : int {
  cmd_new = 40002, cmd_open = 40003, cmd_save = 40004, cmd_save_as = 40005, cmd_close = 40006, cmd_exit = 40007,
  cmd_about = 40009, cmd_kvectors = 40012, cmd_symmetry = 40013, cmd_moment_dialog = 40014, cmd_atoms = 40015,
  cmd_bonds = 40016, cmd_list_moments = 40017, cmd_polyhedra = 40018, cmd_magnetic_operators = 40019,
  cmd_magnetic_atoms = 40020, cmd_cell_dialog = 40021,
  cmd_axes_dialog = 40023, cmd_manual = 40024, cmd_box = 40025, cmd_lamp = 40026, cmd_export = 40028,
  cmd_graphics = 40029,
  cmd_cell_colour = 40101, cmd_multiple_cells = 40102, cmd_hide_cell = 40103, cmd_single_cell = 40104,
  cmd_show_axes = 40105, cmd_hide_atoms = 40106, cmd_hide_axes = 40107, cmd_background = 40108,
  cmd_hide_bonds = 40109, cmd_show_atoms = 40110, cmd_hide_h = 40111, cmd_show_bonds = 40112,
  cmd_show_moments = 40113, cmd_hide_moments = 40114, cmd_new_file = 40115, cmd_show_h = 40116,
  cmd_open_button = 40117, cmd_reload = 40118, cmd_save_button = 40119, cmd_save_as_button = 40120,
  cmd_edit_file = 40121,
};

struct Program {
  Scene scene;
  Draw_State draw;
  Draw_Settings settings;
  std::string file;       // the file shown (empty: none)
  bool modified = false;  // edits since the last read or save
  bool Read_Continuous = false;  // the continuous mode: the file followed
  std::string status;     // the status line's text
  int width = 800, height = 600;
  bool has_window = false;
  // Mouse drag: what the left button does (1 rotate, 2 zoom, 3 translate;
  // the other buttons translate), the pointer's last position and the
  // trackball point the rotation started from.
  int Mouse_Mode = 1;
  int drag_button = 0, last_x = 0, last_y = 0;
  Vec3f track_start{{0, 0, 1}};
  bool control_bar = false;  // dialog 101 is shown
  int editor = -1;           // the editor window of the last Edit (-1: none, or Close since)
  int moments_view = -1;     // the window of the moments' listing (-1: none)
  int shown_atom = 0;        // the entry of the atoms dialog its pages show
  bool redraw = false;
};

// Reads file into the program's scene; false (and a box, or the status
// text in continuous mode) when it cannot be opened.
bool Open_File(Program& p, const std::string& file, bool show_box = true);
// One step of the continuous mode: the file read again (ten tries to open
// it, the view kept), then the Box limits dialog's limits over its box;
// the status READ CONTINUOUS.  True: the scene is to be drawn.
bool Continuous_Step(Program& p);
// File > Close (asking about unsaved edits): the atoms, bond rules and
// moment sets cleared, the box and the space group reset; the file name,
// the cell, the polyhedron rules and the magnetic symmetry kept, so Reload,
// Save and Edit still work on the file.  Nothing without a file name.
void Close_Scene(Program& p);
// Writes the image of the scene, 600 x 480, by the extension.
bool Export_Image(Program& p, const std::string& path, std::string& reason);
// Forgets every display-list number of a scene (its lists belong to another
// GL context).
void Forget_Lists(Scene& s);
// The drag increment of the view: a rotation about the screen axis normal
// to the motion, 180 degrees for a drag across the window.
Quaternion Drag_Rotation(int dx, int dy, int width);

// The control bar (dialog 101): the mouse mode (radio 1002: rotate, zoom,
// translate), re-centre (button 1005), the status (1006) and the continuous
// mode (check 1208).
inline constexpr int Control_Bar = 101;
// A field of a dialog was changed (field the one the focus left, entered the
// one it entered): the list editors; the control bar's mouse and continuous
// modes; the graphic quality, shininess and highlight colour (117), the
// lamp's colour (118), the moment arrows (120).  Positions the setters
// refuse leave the scene as it was.  Ends with the control bar current.
void Dialog_Field_Changed(Program& p, int dialog, int field, int entered = 0);
// A change in a list editor (107, 112, 110) or one of its tab pages, first
// in Dialog_Field_Changed: left the field the focus left, entered the one it
// entered (both the same for a change that keeps the focus: a new choice of
// a list or radio group, a trackbar moved).  False when the dialog is none
// of them.
bool List_Editor_Field_Changed(Program& p, int dialog, int left, int entered);
// OK in a dialog: the control bar as a change of it; the lamp's direction
// (118; a null direction is refused).
void Apply_Dialog_On_Enter(Program& p, int dialog, int field);
// The list editors of atoms (107), bond rules (112) and propagation
// vectors with the magnetic lattice (110), shown beside the view: loaded
// once at the start, and filled from the scene after every file read and
// every Close (the last atom and rule selected).
void Load_Viewer_Dialogs(Program& p);
void Fill_Viewer_Dialogs(Program& p);
// The control bar's status: the file name, or "READ CONTINUOUS".
void Show_File_Status(Program& p);
// One step of a drag from the last pointer position to (x, y): a turn by the
// trackball, a zoom (down the window out by 5 %, else in) or a move.
void Drag_Step(Program& p, int mode, int x, int y);

// Draws the scene in the main window.
void Show_Scene(Program& p);

struct Run_Options {
  std::string snapshot;             // save the window as this PNG after the first frame, then end
  std::vector<std::string> exports; // write these 600 x 480 images, then end
};
// Why a run without a user would write nothing ("" when it may go): no file
// to draw, a missing or empty one, or an output named like the file drawn.
// The file named on the command line: its enclosing double quotes dropped,
// ".lvs" appended when it holds neither ".LVS" nor ".KLF" in any case.
std::string Start_File_Name(std::string_view argument);
std::string Unattended_Refusal(const std::string& start_file, const Run_Options& options);
// The whole program: resource file, window, loop.  Returns the exit status.
int Viewer_Main(const std::string& resource_file, const std::string& start_file, const Run_Options& options = {});

}  // namespace lattiview
