#include "recipscope_program.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include <sys/stat.h>

#include "korv_crystal_metrics_lattice.h"
#include "korv_geometry_rotations.h"
#include "korv_gui.h"
#include "korv_io_format.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_messages.h"
#include "korv_string_utilities_numbers.h"
#include "korv_text.h"
#include "recipscope_angles.h"
#include "recipscope_axes.h"
#include "recipscope_cell_search.h"
#include "recipscope_dialogs.h"
#include "recipscope_dynamic_cell.h"
#include "recipscope_input.h"
#include "recipscope_local_map.h"
#include "recipscope_job.h"
#include "recipscope_plane_view.h"
#include "recipscope_sets.h"
#include "recipscope_settings.h"
#include "recipscope_space_view.h"

namespace recipscope {

using namespace korv;
namespace gui = korv::gui;
namespace fs = std::filesystem;

Shell_State Shell;

namespace {

int client_width() {
  const gui::WindowRecord* w = gui::find_window(0);
  return w ? w->width : 0;
}
int client_height() {
  const gui::WindowRecord* w = gui::find_window(0);
  return w ? w->height : 0;
}

void check(int command, bool on) { gui::menu_set_checked(command, on); }
void enable(int command, bool on) { gui::menu_set_enabled(command, on); }
// A command with no menu item: the state of its button, which the kit
// keeps while its toolbar is out.
bool checked(int command) {
  if (const gui::MenuItem* m = gui::find_menu_item(command)) return m->checked;
  const gui::ToolbarButton* b = gui::find_toolbar_button(0, command);
  return b && b->checked;
}

void draw_plane() {
  gui::draw_select_window(0);
  Draw_Reciprocal_Plane();
}

void draw_space() { Draw_Space_View(client_width(), client_height(), 0); }

void scale() {
  gui::draw_select_window(0);
  Set_Plot_Scale(client_width(), client_height(), Shell.Space_Mode);
}

bool regenerate_plane() {
  Job.Input_Error = false;
  Gen_Plane_Nodes(Plane_View.plane_basis(1), Plane_View.plane_basis(2), Job.D_Min);
  return !Job.Input_Error;
}

void Show_Status_Cell(const Cell_Type& c) {
  // A value too wide for its field shows as the field's asterisks.
  gui::set_status_text(0, 2,
                       io::fmt("(3f12.4,3f8.2)", c.cell_len(1), c.cell_len(2), c.cell_len(3), c.cell_ang(1),
                               c.cell_ang(2), c.cell_ang(3)));
}

void Show_Status_SpaceGroup(const Space_Group_Type& g) {
  std::string s(trimmed(g.HM_Symbol));
  if (s.empty()) s = std::string(trimmed(g.Hall_Symbol));
  if (s.empty()) s = "Unknown";
  gui::set_status_text(0, 4, s.substr(0, 20));
}

// The search's listing in a window of its own, opened again (emptied) on
// the next search.
int Cell_Report_Window = -1;

void Show_Cell_Report(const std::string& text) {
  if (text.empty()) return;
  if (Cell_Report_Window < 0 || !gui::find_window(Cell_Report_Window))
    Cell_Report_Window = gui::open_child_window({"Determine Unit Cell", -1, -1, 640, 420, 0});
  if (Cell_Report_Window < 0) return;
  gui::open_text_view(Cell_Report_Window);
  gui::text_append(Cell_Report_Window, text);
  gui::window_to_front(Cell_Report_Window);
}

void set_view_toolbar(int id) {
  gui::toolbar_show(0, 2, 0);
  if (id) gui::toolbar_show(0, 2, id);
}

void set_direction_checks(int command) {
  for (int c : {40114, 40101, 40102, 40103}) check(c, c == command);
}

// The intensity of the observed reflections drawn, with its item alone
// checked.
void intensity(int command) {
  Plane_View.intensity_mode = command == 40013 ? 0 : command == 40014 ? 1 : 2;
  for (int c : {40013, 40014, 40017}) check(c, c == command);
}

void mouse_mode(int command) {
  Shell.Rotate_XY_Mode = command == 40118;
  Shell.Rotate_Z_Mode = command == 40116;
  Shell.Translate_Mode = command == 40120;
  Shell.Zoom_Mode = command == 40119;
  for (int c : {40118, 40116, 40120, 40119}) check(c, c == command);
}

}  // namespace

void Open_Job_File(const std::string& path) {
  Job.Input_File = path;
  Read_Visualizer_Input();
  if (Job.Input_Error) return;
  // the exports beside the job, wherever the working directory goes later
  std::error_code ec;
  fs::path job = fs::absolute(fs::path(Job.Input_File), ec);
  if (ec) job = fs::path(Job.Input_File);
  Shell.Export_Base_Name = (job.parent_path() / job.stem()).string();
  for (int c : {40010, 40107, 40112}) enable(c, true);
  Show_Status_Cell(Job.Job_Cells(1));
  Show_Status_SpaceGroup(Job.Job_SpG);
  Reset_Space_Turn();
  if (Job.Diff_Geometry == -1) {
    enable(40117, true);
    check(40117, true);
    check(40112, false);
    set_view_toolbar(30102);
    set_direction_checks(40102);
    enable(40023, false);
    Shell.Plane_Mode = true;
    Shell.Space_Mode = false;
    Plane_View.plane_basis(1) = Vec3f{{1, 0, 0}};
    Plane_View.plane_basis(2) = Vec3f{{0, 1, 0}};
    Plane_View.view_axis = 3;
    if (!regenerate_plane()) return;
    Set_Layer_Ranges();
    scale();
    if (Job.Job_Reflections.nref > 0) {
      Plane_View.show_observed = true;
      check(40105, true);
      intensity(40013);
    }
    draw_plane();
    return;
  }
  enable(40117, false);
  check(40117, false);
  check(40112, true);
  Shell.Plane_Mode = false;
  Shell.Space_Mode = true;
  set_view_toolbar(30103);
  mouse_mode(40118);
  enable(40023, Job.ED_Planes_Read);  // only a job with planes has their dialog
  if (Job.ED_Planes_Read) {
    Plane_View.show_observed = true;
    Gen_ED_Plane_Points(Job.ED_Planes, Job.Num_ED_Planes, Job.D_Min);
  } else {
    Reciprocal_Points_From_Angles();
  }
  Set_Reciprocal_Axes();
  scale();
  if (Job.Job_Reflections.nref > 0 || Points.Num_Points > 0) {
    Plane_View.show_observed = true;
    check(40105, true);
    intensity(40013);
  }
  draw_space();
}

namespace {

// The file dialog of Open: the chosen file's name after its folder, which
// the dialog makes the working directory; blank when cancelled (which the
// reader refuses without a message).  The name is kept whole, however long.
std::string Open_Input_Dialog() {
  gui::FileRequest req;
  req.filter = "Recipscope File|*.klf|";
  req.title = "Recipscope Files";
  std::error_code ec;
  req.start_name = (fs::current_path(ec) / "*.klf").string();
  req.flags = gui::file_must_exist | gui::file_change_dir;
  std::string name;
  if (!gui::select_file(req, name)) return std::string();
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

void close_job() {
  Job.Input_File.clear();
  Shell.Export_Base_Name.clear();
  for (int c : {40010, 40107}) enable(c, false);
  enable(40023, false);  // as the menu resource has it on the title screen
  for (int c : {40117, 40112}) {
    check(c, false);
    enable(c, false);
  }
  // the buttons of the view toolbars as the reset leaves their settings
  for (int c : {40103, 40105, 40106, 40109, 40111, 40118, 40116, 40120, 40119}) check(c, false);
  set_view_toolbar(0);
  for (int p : {2, 4, 6}) gui::set_status_text(0, p, "");
  if (Space_View.view_bitmap) gui::bitmap_destroy(Space_View.view_bitmap);
  Space_View.view_bitmap = 0;
  gui::draw_select_window(0);
  Clear_Graphics();
  Reset_Program_State();
  Draw_Title_Screen();
}

void view_direction(int command) {
  if (checked(command)) return;
  const Vec3f a{{1, 0, 0}}, b{{0, 1, 0}}, c{{0, 0, 1}};
  if (command == 40114) {
    Plane_View.plane_basis(1) = b;
    Plane_View.plane_basis(2) = c;
    Plane_View.view_axis = 1;
  } else if (command == 40101) {
    Plane_View.plane_basis(1) = a;
    Plane_View.plane_basis(2) = c;
    Plane_View.view_axis = 2;
  } else {
    Plane_View.plane_basis(1) = a;
    Plane_View.plane_basis(2) = b;
    Plane_View.view_axis = 3;
  }
  set_direction_checks(command);
  for (int k : {40104, 40110, 40109}) enable(k, true);
  if (!regenerate_plane()) return;
  scale();
  draw_plane();
}

// Zone axis dialog 105: -1 nothing, 0 a zone taken, 1 no plane for it.
int Zone_Axis_Dialog() {
  int result = -1;
  if (!gui::dialog_load(105)) return result;
  gui::dialog_put_string(1034, "");
  if (gui::dialog_show() == 1) {
    std::string text;
    gui::dialog_get_string(1034, text);
    text.resize(40, ' ');
    // The numbers of the line (GETNUM), each direction index its integer
    // part; a word that is no number ends the reading.
    Array1<float> vet(20);
    Array1<int> ivet(20);
    int n = 0;
    if (len_trim(text) > 0) GETNUM(text, vet, ivet, n);
    const int v[3] = {ivet(1), ivet(2), ivet(3)};
    if (n >= 3) {
      Zone_Basis_Type zone;
      bool ok = false;
      get_basis_from_uvw(Job.D_Min, Vec3i{{v[0], v[1], v[2]}}, Job.Job_Cells(1), zone, ok);
      if (ok) {
        result = 0;
        Plane_View.view_axis = 4;
        Plane_View.zone_uvw = zone.uvw;
        Plane_View.zone_rx = zone.basis_x;
        Plane_View.zone_ry = zone.basis_y;
      } else {
        result = 1;
      }
    }
  }
  gui::dialog_unload();
  return result;
}

void user_view() {
  if (checked(40103)) {
    check(40102, false);
    view_direction(40102);
    return;
  }
  for (int c : {40114, 40101, 40102, 40109}) check(c, false);
  check(40103, true);
  enable(40104, false);
  enable(40110, false);
  Space_View.cell_shown(1) = false;
  enable(40109, false);
  if (Zone_Axis_Dialog() == 0) {
    for (int k = 1; k <= 3; ++k) {
      Plane_View.plane_basis(1)(k) = float(Plane_View.zone_rx(k));
      Plane_View.plane_basis(2)(k) = float(Plane_View.zone_ry(k));
    }
    if (!regenerate_plane()) return;
  }
  scale();
  draw_plane();
}

// Dialog 110: D_Min, D_Max and the wavelength.  -1 nothing, 0 accepted.
int Resolution_Dialog() {
  int result = -1;
  if (!gui::dialog_load(110)) return result;
  gui::dialog_put_real(1040, Job.D_Min, "(f10.4)");
  gui::dialog_put_real(1065, Job.D_Max, "(f10.4)");
  gui::dialog_put_real(1041, Job.Wavelength, "(f10.5)");
  const float old = Job.D_Min;
  while (gui::dialog_show() == 1) {
    // A field that does not read keeps its value.
    float dmin = Job.D_Min, dmax = Job.D_Max, lambda = Job.Wavelength;
    gui::dialog_get_real(1040, dmin);
    gui::dialog_get_real(1065, dmax);
    gui::dialog_get_real(1041, lambda);
    // The plane divides by D_Min, the points of angle sets by the wavelength.
    if (!(dmin > 0.0f)) {
      Error_Message("D_Min must be a positive d-spacing");
      continue;
    }
    if (!(lambda > 0.0f)) {
      Error_Message("The wavelength must be positive");
      continue;
    }
    Job.D_Min = dmin;
    Job.D_Max = dmax;
    Job.Wavelength = lambda;
    if (Job.D_Min < old) Set_Box_Limits();
    result = 0;
    break;
  }
  gui::dialog_unload();
  return result;
}

// Dialog 103: up to ten circles (two a row of grid 1009: columns 1-5 the
// slot j, 6-10 the slot j + 5, each its number, switch, d, colour and the
// box that opens the colour choice) and D_Min.  The colours chosen are kept
// for the rows until OK; OK renumbers the circles switched on, rows 1-5 of
// the first group, then of the second, each with its row's colour.
void Resolution_Circles_Dialog() {
  if (!gui::dialog_load(103)) return;
  korv::Vec<int, 10> work{};
  korv::Vec<bool, 10> switched{};
  for (int j = 1; j <= 10; ++j) work(j) = Plane_View.circles(j).colour;
  auto slot_of = [](int column, int row) { return column <= 5 ? row : row + 5; };
  auto show_colour = [](int colour_column, int row, int colour) {
    gui::grid_cell_colours(1009, colour_column, row, -1, colour);
  };
  for (int j = 1; j <= 5; ++j) {
    gui::grid_put_cell_integer(1009, 1, j, j);
    gui::grid_put_cell_integer(1009, 6, j, j + 5);
  }
  for (int i = 1; i <= Plane_View.num_circles; ++i) {
    const int row = i <= 5 ? i : i - 5, base = i <= 5 ? 1 : 6;
    gui::grid_put_cell_check(1009, base + 1, row, 1);
    switched(slot_of(base, row)) = true;
    gui::grid_put_cell_real(1009, base + 2, row, Plane_View.circles(i).d, "(f8.4)");
    show_colour(base + 3, row, Plane_View.circles(i).colour);
  }
  gui::dialog_put_real(1005, Job.D_Min, "(f8.4)");
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  gui::dialog_show(gui::ShowMode::SemiModeless);
  bool accepted = false;
  for (bool done = false; !done;) {
    const gui::Message m = gui::wait_message();
    if (m.kind == gui::MessageKind::CloseRequest && m.dialog == 103) break;
    if (gui::input_ended()) break;  // no more input can come: as Cancel
    if (m.kind == gui::MessageKind::PushButton && m.dialog == 103) {
      accepted = m.value1 == 1;
      done = m.value1 == 1 || m.value1 == 2;
      continue;
    }
    if (m.kind != gui::MessageKind::FieldChanged || m.dialog != 103) continue;
    // The cells the user changed since the last look (a kit may tell of a
    // click before the box has changed): a switch shows or hides its
    // colour, a ticked choice box opens the colour choice and is cleared.
    for (int base : {1, 6})
      for (int row = 1; row <= 5; ++row) {
        const int slot = slot_of(base, row);
        int on = 0;
        gui::grid_get_cell_check(1009, base + 1, row, on);
        if ((on == 1) != switched(slot)) {
          switched(slot) = on == 1;
          show_colour(base + 3, row, on == 1 ? work(slot) : -1);
        }
        int choose = 0;
        gui::grid_get_cell_check(1009, base + 4, row, choose);
        if (choose != 1) continue;
        gui::grid_put_cell_check(1009, base + 4, row, 0);
        int rgb = work(slot);
        if (gui::select_colour(work(slot), rgb)) work(slot) = rgb;
        gui::select_dialog(103);
        show_colour(base + 3, row, work(slot));
      }
  }
  gui::enable_message(gui::MessageKind::FieldChanged, true);  // the main loop's
  if (accepted) {
    float dmin = Job.D_Min;
    if (gui::dialog_get_real(1005, dmin) && dmin > 0.0f) Job.D_Min = dmin;
    int n = 0;
    for (int base : {1, 6})
      for (int row = 1; row <= 5; ++row) {
        int on = 0;
        double d = 0;
        if (!gui::grid_get_cell_check(1009, base + 1, row, on) || on != 1) continue;
        if (!gui::grid_get_cell_real(1009, base + 2, row, d)) continue;
        ++n;
        Plane_View.circles(n).d = float(d);
        Plane_View.circles(n).colour = work(slot_of(base, row));
      }
    Plane_View.num_circles = n;
  }
  gui::dialog_unload();
}

void About_Dialog() {
  if (!gui::dialog_load(122)) return;
  gui::dialog_put_string(1180, "02.00");
  gui::dialog_put_string(1181, "June - 2013");
  gui::dialog_put_string(1179, "Reciprocal planes, the 3-D point cloud and the cell from measured points");
  gui::dialog_show();
  gui::dialog_unload();
}

// False, with a box, when the page would be written over the job's file.
bool page_name_allowed(const std::string& path) {
  if (!korv::io::same_file(path, Job.Input_File)) return true;
  Error_Message(path + " is named like the file read: refused, nothing written");
  return false;
}

// The plane on a page of the request's proportions: the window's units
// widened, or heightened, about their centre to the page's aspect, so that
// the lattice keeps its lengths and angles; the window's units come back
// after.
void draw_plane_on_page(const gui::HardcopyRequest& req) {
  const Vec<float, 4> window = Plane_View.plot_limits;
  const float longer = std::max(req.width_mm, req.height_mm), shorter = std::min(req.width_mm, req.height_mm);
  Vec<float, 4>& l = Plane_View.plot_limits;
  const float w = l(2) - l(1), h = l(4) - l(3);
  if (w > 0.0f && h > 0.0f && shorter > 0.0f) {
    const float page = req.landscape ? longer / shorter : shorter / longer;  // width over height
    if (page > w / h) {
      const float more = 0.5f * (h * page - w);
      l(1) -= more, l(2) += more;
    } else {
      const float more = 0.5f * (w / page - h);
      l(3) -= more, l(4) += more;
    }
  }
  Draw_Reciprocal_Plane();
  Plane_View.plot_limits = window;
}

void export_plot(gui::HardcopyDevice device, const std::string& ext) {
  gui::HardcopyRequest req;
  req.device = device;
  req.path = Shell.Export_Base_Name + ext;
  req.landscape = true;
  if (!page_name_allowed(req.path) || !gui::hardcopy_begin(req)) return;
  draw_plane_on_page(req);
  std::string reason;
  if (!gui::hardcopy_end(reason)) Error_Message("The plot could not be written: " + reason);
  gui::draw_select_window(0);
}

// The printer chosen in the print dialog, its page then turned landscape
// whatever the dialog chose; a Cancel prints nothing.
void print_plot() {
  gui::HardcopyRequest req;
  if (!gui::printer_request_landscape(req) || !gui::hardcopy_begin(req)) return;
  draw_plane_on_page(req);
  std::string reason;
  if (!gui::hardcopy_end(reason)) Error_Message("The plot could not be printed: " + reason);
  gui::draw_select_window(0);
}

// A chosen file that is no regular file (a FIFO, a folder, a device) is
// refused in a box before it is opened.
bool refused_input(const std::string& path) {
  const std::string why = io::input_file_refusal(path);
  if (why.empty()) return false;
  Error_Message("The file " + path + " cannot be read: " + why);
  return true;
}

// A blank name (no job open) starts the editor empty.
void edit_file(const std::string& path) {
  gui::EditorOptions options;
  options.title = "Recipscope ASCII Editor";
  options.modal = true;
  gui::open_editor_window(0, path, options);
}

void to_plane_view() {
  if (checked(40117)) return;
  if (Space_View.view_bitmap) gui::bitmap_destroy(Space_View.view_bitmap);
  Space_View.view_bitmap = 0;
  Shell.Plane_Mode = true;
  Shell.Space_Mode = false;
  check(40117, true);
  check(40112, false);
  set_view_toolbar(30102);
  if (Job.Job_Reflections.nref > 0) {
    Plane_View.show_observed = true;
    check(40105, true);
  }
  gui::draw_select_window(0);
  Clear_Graphics();
  if (!regenerate_plane()) return;
  scale();
  draw_plane();
}

void to_space_view() {
  if (checked(40112)) return;
  Shell.Plane_Mode = false;
  Shell.Space_Mode = true;
  check(40117, false);
  check(40112, true);
  set_view_toolbar(30103);
  mouse_mode(40118);
  Reset_Space_Turn();
  Gen_Space_Lattice();
  Set_Reciprocal_Axes();
  scale();
  if (Job.Job_Reflections.nref > 0) {
    Plane_View.show_observed = true;
    check(40105, true);
  }
  draw_space();
}

void Refresh_Plane_View() {
  if (!regenerate_plane()) return;
  scale();
  draw_plane();
}

// The points again in the current orientation, after a change of D_Min.
void Refresh_Space_View() {
  Set_View_Rotation();
  if (Job.ED_Planes_Read) Gen_ED_Plane_Points(Job.ED_Planes, Job.Num_ED_Planes, Job.D_Min, Space_View.view_rotation);
  else if (Job.Angles_Read) Reciprocal_Points_From_Angles(Space_View.view_rotation);
  else Gen_Space_Lattice();
  scale();
  draw_space();
}

void redraw() {
  if (Shell.Plane_Mode) draw_plane();
  else if (Shell.Space_Mode) draw_space();
}

void toggle(int command, bool& flag) {
  flag = !checked(command);
  check(command, flag);
}

// The 3-D view follows a drag: a drag across the whole window turns by 180
// degrees (about y for the horizontal motion, then about x for the vertical
// one; about z for the horizontal one in that mode).  The left button alone
// turns the points and the moved cells' axes; with Ctrl only the drawn axes
// of the moved cells, with Shift the points and the lattice-fixed axes; any
// other buttons and keys turn nothing.  The translation and zoom modes act
// whatever is held; turns and zooms need the observed reflections shown.
void Mouse_Move(int x, int y, int key_state, int buttons) {
  const int dx = x - Shell.Drag_Start(1), dy = y - Shell.Drag_Start(2);
  Shell.Drag_Start = {x, y};
  if (dx == 0 && dy == 0) return;
  const float W = float(std::max(1, client_width())), H = float(std::max(1, client_height()));
  const float a_h = 180.0f / W * float(dx), a_v = 180.0f / H * float(dy);
  const bool left = buttons == gui::mouse_left;
  const int keys = key_state & (gui::key_control | gui::key_shift);
  const bool points = left && (keys == 0 || keys == gui::key_shift);
  const bool fixed_axes = points;
  const bool drawn_axes = left && (keys == 0 || keys == gui::key_control);
  const bool turn = Plane_View.show_observed && (points || drawn_axes);
  if (Shell.Rotate_XY_Mode && turn) {
    if (dx != 0) Turn_Space_Parts(Axis_Rotation_Y(a_h, 'D'), points, fixed_axes, drawn_axes);
    if (dy != 0) Turn_Space_Parts(Axis_Rotation_X(a_v, 'D'), points, fixed_axes, drawn_axes);
  }
  if (Shell.Rotate_Z_Mode && turn && dx != 0) Turn_Space_Parts(Axis_Rotation_Z(a_h, 'D'), points, fixed_axes, drawn_axes);
  if (Shell.Translate_Mode) {
    const float s = Plane_View.plot_scale;
    Space_View.view_shift(1) += float(dx) / s;
    Space_View.view_shift(2) -= float(dy) / s;
  }
  if (Shell.Zoom_Mode && Plane_View.show_observed && dy != 0) {
    // 10 % a move: larger moving up, smaller moving down; a factor that
    // would overflow to infinity or fall to 0 is not taken.
    const float zoom = Space_View.Zoom_Factor * (dy > 0 ? 0.9f : 1.1f);
    if (std::isnormal(zoom)) Space_View.Zoom_Factor = zoom;
  }
  draw_space();
}

// The node picked at the pointer: the first of the plane's nodes within 5
// plot units of it on either axis, with the layer along the view axis; 0
// when there is none.
int node_at_units(float ux, float uy, Vec3i& h) {
  if (!Shell.Plane_Mode || Points.Plane_Nodes.nref < 1) return 0;
  int picked = 0;
  for (int i = 1; i <= Points.Plane_Nodes.nref && picked == 0; ++i)
    if (std::fabs(ux - Points.Node_Coordinates(i, 1) * Plane_View.plot_scale) <= 5.0f &&
        std::fabs(uy - Points.Node_Coordinates(i, 2) * Plane_View.plot_scale) <= 5.0f)
      picked = i;
  if (picked == 0) return 0;
  h = Points.Plane_Nodes.Ref(picked).h;
  const int v = Plane_View.view_axis;
  if (v >= 1 && v <= 3) h(v) = Current_Layer(v);
  return picked;
}

// The same at a pixel of the plane's window.
int nearest_node(int px, int py, Vec3i& h) {
  const Vec<float, 4>& l = Plane_View.plot_limits;
  const int W = client_width(), H = client_height();
  if (W < 1 || H < 1) return 0;
  return node_at_units(l(1) + (l(2) - l(1)) * float(px) / float(W), l(4) - (l(4) - l(3)) * float(py) / float(H), h);
}

// The indices of the node picked at the pointer in status part 6 (kept
// when none is).
void Show_Status_HKL(int px, int py) {
  Vec3i h;
  if (nearest_node(px, py, h)) {
    Plane_View.local_hkl(2) = h;
    // Each index by "(i5)" (asterisks when too wide), left-adjusted and
    // trimmed, joined by two blanks.
    auto index = [](int i) { return std::string(trimmed(adjustl(io::fmt("(i5)", i)))); };
    gui::set_status_text(0, 6, index(h(1)) + "  " + index(h(2)) + "  " + index(h(3)));
  }
}

void Set_Status_Bar() {
  gui::set_status_parts(0, {900, 5000, 720, 850, 290, 600, -1});
  gui::set_status_text(0, 1, "Cell Parameters:");
  gui::set_status_text(0, 3, "Space group:");
  gui::set_status_text(0, 5, "HKL:");
  gui::menu_help_part(0, 7);  // a highlighted menu item's help line, in the empty part
}

void Expose_Main_Window() {
  if (Shell.Plane_Mode) {
    draw_plane();
  } else if (Shell.Space_Mode && Space_View.view_bitmap) {
    gui::bitmap_put(0, Space_View.view_bitmap);
  } else {
    gui::draw_select_window(0);
    Draw_Title_Screen();
  }
}

void Resize_Main_Window() {
  if (Shell.Plane_Mode) {
    scale();
    draw_plane();
  } else if (Shell.Space_Mode) {
    scale();
    draw_space();
  } else {
    gui::draw_select_window(0);
    Draw_Title_Screen();
  }
}

// A left drag in the local map turns its surface: 2 degrees a move about
// the vertical (right: more, left or none: less) and 2 degrees of
// elevation (up: more, else less, within 0 to 45), the node mapped shown
// again as a surface.  (The map stays the one of the node it shows: the
// pointer leaving the plane for the map window passes over other nodes.)
// A left press there also picks anew, at the pointer in the map's units;
// a right press shows the clicked node's contours, as in the plane.
void Local_Map_Mouse(const gui::Message& m) {
  if (!Shell.Plane_Mode) return;
  if (m.kind == gui::MessageKind::MouseDown) {
    if (m.value1 == 3) Show_Local_Map(Plane_View.local_hkl(1), 0);
    if (m.value1 != 1) return;
    Shell.Dragging = true;
    Shell.Map_Drag_Start = {m.gx, m.gy};
    Vec3i h;
    Plane_View.local_hkl(1) = Vec3i{};
    if (node_at_units(m.gx, m.gy, h)) Plane_View.local_hkl(1) = h;
    return;
  }
  if (m.kind == gui::MessageKind::MouseUp) {
    Shell.Dragging = false;
    return;
  }
  if (!Shell.Dragging) return;
  const float dx = m.gx - Shell.Map_Drag_Start(1), dy = m.gy - Shell.Map_Drag_Start(2);
  Local_Map.rotation = std::fmod(Local_Map.rotation + (dx > 0.0f ? 2.0f : -2.0f), 360.0f);
  Local_Map.elevation = std::clamp(Local_Map.elevation + (dy > 0.0f ? 2.0f : -2.0f), 0.0f, 45.0f);
  Shell.Map_Drag_Start = {m.gx, m.gy};
  Show_Local_Map(Local_Map.node, 1);
}

void Mouse_Button_Down(const gui::Message& m) {
  // The plane view: a left click picks a node, a right click maps it.
  if (Shell.Plane_Mode) {
    Vec3i h;
    if (m.value1 == 1) {
      Plane_View.local_hkl(1) = Vec3i{};
      if (nearest_node(m.x, m.y, h)) Plane_View.local_hkl(1) = h;
    }
    if (m.value1 == 3) Show_Local_Map(Plane_View.local_hkl(1), 0);
    return;
  }
  if (Shell.Space_Mode && (m.value1 == 1 || m.value1 == 3)) {
    Shell.Dragging = true;
    Shell.Drag_Start = {m.x, m.y};
  }
}

// The release ends the drag; the moves before it did the turning.
void Mouse_Button_Up(const gui::Message&) { Shell.Dragging = false; }

// A push button of a modeless dialog; the cell and the 3-D view follow a
// change it made.
void Dialog_Push_Button(const gui::Message& m) {
  if (m.dialog == 115 ? Dynamic_Cell_Event(m) : Push_Button_Event(m)) {
    Show_Status_Cell(Job.Job_Cells(1));
    if (Shell.Space_Mode) draw_space();
  }
}

// The modeless dialog (106, 112 or 115) shown in window, 0 when none is.
int Modeless_Dialog_Of(int window) {
  const gui::WindowRecord* w = gui::find_window(window);
  if (!w || w->kind != gui::WindowKind::Dialog) return 0;
  const int id = w->dialog.id;
  return id == 106 || id == 112 || id == 115 ? id : 0;
}

void Run_Message_Loop() {
  Reset_Program_State();
  gui::enable_message(gui::MessageKind::MouseMove, true);
  gui::enable_message(gui::MessageKind::MouseUp, true);
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  gui::draw_select_window(0);
  Clear_Graphics();
  Draw_Title_Screen();
  for (int c : {40010, 40107, 40117, 40112}) enable(c, false);
  for (;;) {
    Shell.Current_Message = gui::wait_message();
    const gui::Message& m = Shell.Current_Message;
    if (m.kind == gui::MessageKind::Command) {
      Dispatch_Menu_Command(m.value1);
      if (Shell.Quit_Requested == 1) break;
    } else if (m.kind == gui::MessageKind::MouseDown && m.window == 0) {
      Mouse_Button_Down(m);
    } else if (Local_Map.Local_Map_Window >= 0 && m.window == Local_Map.Local_Map_Window &&
               (m.kind == gui::MessageKind::MouseDown || m.kind == gui::MessageKind::MouseMove ||
                m.kind == gui::MessageKind::MouseUp)) {
      Local_Map_Mouse(m);
    } else if (m.kind == gui::MessageKind::MouseMove && m.window == 0) {
      if (Shell.Dragging && Shell.Space_Mode) Mouse_Move(m.x, m.y, m.key_state, m.buttons);
      else Show_Status_HKL(m.x, m.y);
    } else if (m.kind == gui::MessageKind::MouseUp && m.window == 0) {
      Mouse_Button_Up(m);
    } else if (m.kind == gui::MessageKind::PushButton) {
      Dialog_Push_Button(m);
    } else if (m.kind == gui::MessageKind::FieldChanged && m.dialog == 115) {
      if (Dynamic_Cell_Event(m)) {
        Show_Status_Cell(Job.Job_Cells(1));
        if (Shell.Space_Mode) draw_space();
      }
    } else if (m.kind == gui::MessageKind::FieldChanged) {
      if (Field_Changed_Event(m) && Shell.Space_Mode) draw_space();
    } else if (m.kind == gui::MessageKind::Expose && m.window == 0) {
      Expose_Main_Window();
    } else if (m.kind == gui::MessageKind::Resize && m.window == 0) {
      Resize_Main_Window();
    } else if (m.kind == gui::MessageKind::CloseRequest) {
      if (m.window == 0) break;
      // The close box or Escape of a modeless dialog is its Close button.
      if (const int dialog = Modeless_Dialog_Of(m.window)) {
        gui::Message button = m;
        button.kind = gui::MessageKind::PushButton;
        button.value1 = 2;
        button.dialog = dialog;
        Dialog_Push_Button(button);
        continue;
      }
      gui::close_child_window(m.window);
      if (m.window == Local_Map.Local_Map_Window) Local_Map.Local_Map_Window = -1;
    }
  }
  gui::enable_message(gui::MessageKind::MouseMove, false);
  gui::enable_message(gui::MessageKind::FieldChanged, false);
}

}  // namespace

void Reset_Program_State() {
  Reset_Job();
  Job.Wavelength = 0.0f;
  Job.Det_Distance = 0.0f;
  Job.Box_Limits = Vec<float, 6>{};
  Cell_Axes = {};
  Saved_Cell_Axes = {};
  Layer_Range = {};
  Current_Layer = {};
  Plane_Frame_Inverse = Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  // The zone, the picked nodes and the ranges of the cell nets stay as they are.
  const Plane_View_Type plane = Plane_View;
  Plane_View = Plane_View_Start();
  Plane_View.plane_basis(1) = Plane_View.plane_basis(2) = Vec3f{};
  Plane_View.zone_uvw = plane.zone_uvw;
  Plane_View.zone_rx = plane.zone_rx;
  Plane_View.zone_ry = plane.zone_ry;
  Plane_View.plot_limits = plane.plot_limits;
  Plane_View.title = plane.title;
  Plane_View.local_hkl = plane.local_hkl;
  const auto ranges = Space_View.cell_ranges;
  Reset_Space_View();
  Space_View.cell_ranges = ranges;
  Space_View.view_bitmap = 0;
  Local_Map.elevation = 22.5f;
  Local_Map.rotation = 0.0f;
  Shell.Plane_Mode = Shell.Space_Mode = false;
  Shell.Dragging = false;
  Shell.Rotate_XY_Mode = Shell.Rotate_Z_Mode = Shell.Translate_Mode = Shell.Zoom_Mode = false;
}

void Dispatch_Menu_Command(int command) {
  switch (command) {
    case 40005: About_Dialog(); break;
    case 40006:
    case 40108: gui::help_show((fs::path(Shell.Resource_Dir) / "recipscope.html").string()); break;
    case 40007:
      if (const std::string name = Open_Input_Dialog(); name.empty() || !refused_input(name)) Open_Job_File(name);
      break;
    // the exports and the print draw the plane, whichever view is shown
    case 40008: export_plot(gui::HardcopyDevice::PostScript, ".ps"); break;
    case 40009: export_plot(gui::HardcopyDevice::Emf, ".emf"); break;
    case 40010: close_job(); break;
    case 40012: {
      const float old = Job.D_Min;
      Resolution_Circles_Dialog();
      if (std::fabs(Job.D_Min - old) > 0.01f) {
        if (!regenerate_plane()) break;
        scale();
      }
      draw_plane();
      break;
    }
    case 40013:
    case 40014:
    case 40017:
      intensity(command);
      draw_plane();
      break;
    case 40018: {
      gui::FileRequest req;
      req.filter = "All files|*.*|";
      req.title = "Editing-a-File";
      req.start_name = Shell.Editor_File;
      req.flags = gui::file_must_exist;
      // a Cancel edits the file chosen before, if any
      std::string name;
      if (gui::select_file(req, name)) Shell.Editor_File = name;
      if (len_trim(Shell.Editor_File) > 0 && !refused_input(Shell.Editor_File)) edit_file(Shell.Editor_File);
      break;
    }
    case 40019:
    case 40020:
      if ((command == 40019 ? Unit_Cells_Dialog() : Space_Group_Dialog()) == 0) {
        if (Shell.Plane_Mode) Refresh_Plane_View();
        else if (Shell.Space_Mode) Refresh_Space_View();
      }
      // the item of the dialog, whatever its outcome, while a job is shown
      if (Shell.Plane_Mode || Shell.Space_Mode) {
        if (command == 40019) Show_Status_Cell(Job.Job_Cells(1));
        else Show_Status_SpaceGroup(Job.Job_SpG);
      }
      break;
    case 40023: ED_Planes_Dialog(); break;
    case 40024: Dynamic_Cell_Dialog(); break;
    case 40025:
    case 40021:
    {
      // The view's zoom goes back to 1 whatever the dialog's outcome.
      const int result = command == 40021 ? Resolution_Dialog() : XYZ_Limits_Dialog();
      Space_View.Zoom_Factor = 1.0f;
      if (result == 0) {
        if (Shell.Plane_Mode) Refresh_Plane_View();
        else if (Shell.Space_Mode) Refresh_Space_View();
      }
      break;
    }
    case 40027: {
      bool ok = false;
      std::string report;
      Console_Copy = &report;
      Determine_Unit_Cell(ok);
      Console_Copy = nullptr;
      if (ok) Show_Status_Cell(Job.Job_Cells(1));
      Show_Cell_Report(report);
      break;
    }
    case 40101:
    case 40102:
    case 40114: view_direction(command); break;
    case 40103: user_view(); break;
    case 40104:
    case 40110: {
      const int v = Plane_View.view_axis;
      if (v >= 1 && v <= 3)
        Current_Layer(v) = command == 40104 ? std::min(Current_Layer(v) + 1, Layer_Range(2, v))
                                            : std::max(Current_Layer(v) - 1, Layer_Range(1, v));
      draw_plane();
      break;
    }
    case 40105: toggle(40105, Plane_View.show_observed); redraw(); break;
    case 40106: toggle(40106, Plane_View.show_absences); draw_plane(); break;
    case 40109:
      toggle(40109, Plane_View.show_net);
      if (Shell.Space_Mode) {
        Space_View.cell_shown(1) = Plane_View.show_net;
        if (Plane_View.show_net) Cells_Settings_Dialog();
      }
      redraw();
      break;
    case 40111: toggle(40111, Plane_View.show_circles); draw_plane(); break;
    case 40107: print_plot(); break;
    case 40112: if (Shell.Plane_Mode || Shell.Space_Mode) to_space_view(); break;
    case 40117: if (Shell.Space_Mode) to_plane_view(); break;
    case 40113: Shell.Quit_Requested = 1; break;
    case 40115: edit_file(Job.Input_File); break;
    case 40116:
    case 40118:
    case 40119:
    case 40120:
      if (!checked(command)) mouse_mode(command);
      break;
    case 40122:
      mouse_mode(40118);
      Space_View.view_shift = Vec<float, 2>{};
      if (Shell.Space_Mode) draw_space();
      break;
    default: break;
  }
}

int Recipscope_Main(const std::vector<std::string>& args, const std::string& resources) {
  Read_Settings();
  if (!args.empty()) Read_Command_Line(args[0]);
  gui::ResourceSet set;
  if (!gui::resource_load_or_report(resources, set)) return 1;
  Shell = Shell_State{};
  Shell.Resource_Dir = fs::path(resources).parent_path().string();
  // The kit's place and 80 % of the screen.
  gui::open_main_window({"Recipscope Program", -1, -1, 0, 0, 0});
  if (const gui::Menu* m = gui::resource_menu(30001)) gui::set_menu(0, *m);
  gui::accelerators_use({30001});
  gui::toolbar_show(0, 1, 30101);
  Set_Status_Bar();

  Run_Message_Loop();
  std::string reason;
  if (!Write_Settings(reason)) {
    gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Stop, 1, "The settings were not saved: " + reason, "Recipscope");
    return 1;
  }
  return 0;
}

}  // namespace recipscope
