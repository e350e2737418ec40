/*
 * Moves values between the job or the 3-D view state and dialogs addressed by number. The modal
 * ones load, fill, show, read back and unload within one call. The cells and planes dialogs are
 * modeless: opening them only fills the form, and later messages reach Push_Button_Event and
 * Field_Changed_Event, which copy the fields back or start the cell search. Grid and field calls
 * carry no dialog number, so code that runs while a modeless dialog is open selects it first.
 */
#include "recipscope_dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "korv_crystal_metrics_cell.h"
#include "korv_crystallographic_symmetry_spacegroup.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_messages.h"
#include "korv_string_utilities_numbers.h"
#include "korv_text.h"
#include "recipscope_axes.h"
#include "recipscope_cell_search.h"
#include "recipscope_job.h"
#include "recipscope_sets.h"
#include "recipscope_space_view.h"

namespace recipscope {

using namespace korv;
namespace gui = korv::gui;

namespace {

constexpr int planes_dialog = 112, planes_grid = 1043;

std::string cell_text(const Cell_Type& c) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%11.5f%11.5f%11.5f%10.3f%10.3f%10.3f", double(c.cell_len(1)), double(c.cell_len(2)),
                double(c.cell_len(3)), double(c.cell_ang(1)), double(c.cell_ang(2)), double(c.cell_ang(3)));
  return buf;
}

// The numbers of field 1042 (GETNUM): as many as the line holds up to its
// first word that is no number.
int numbers(const std::string& text, float* v, int max) {
  // Numbers need a separator between them, so half the length plus one is room enough: the 11
  // characters of "1 2 3 4 5 6" give 11 / 2 + 1 = 6.
  Array1<float> vet(static_cast<int>(text.size()) / 2 + 1);
  Array1<int> ivet(vet.size());
  int n = 0;
  GETNUM(text, vet, ivet, n);
  n = std::min(n, max);
  for (int k = 0; k < n; ++k) v[k] = vet(k + 1);
  return n;
}

// Six reals read list-directed (blanks or commas between them); false when
// the read fails.
bool six_reals(const std::string& text, float* v) {
  double d[6] = {0, 0, 0, 0, 0, 0};
  if (io::read_list_reals(text, std::span<double>(d, 6)) != io::io_ok) return false;
  // Copied only after a successful read, so v is untouched on failure.
  for (int k = 0; k < 6; ++k) v[k] = static_cast<float>(d[k]);
  return true;
}

// A cell from six numbers; the cell module's refusal is shown and false.
bool make_cell(const float* v, Cell_Type& cell) {
  Cell_Type c;
  // Built in a local cell first, so the caller's cell keeps its value when the numbers are
  // refused.
  set_crystal_cell(Vec3f{{v[0], v[1], v[2]}}, Vec3f{{v[3], v[4], v[5]}}, c);
  if (Crys_Error_Flag) {
    Error_Message(std::string(trimmed(Crys_Error_Message)));
    return false;
  }
  cell = c;
  return true;
}

std::string indices_text(const Vec3i& a, const Vec3i& b) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%4d%4d%4d)  (%4d%4d%4d)", a(1), a(2), a(3), b(1), b(2), b(3));
  return buf;
}

}  // namespace

// Returns 0 when the dialog was confirmed and -1 when it was cancelled or could not be loaded. The
// axes are rebuilt after a cancel too, but not after a failed load.
int Unit_Cells_Dialog() {
  if (!gui::dialog_load(111)) return -1;
  gui::dialog_put_string(1042, cell_text(Job.Job_Cells(1)));
  if (Job.Num_Cells > 1) gui::dialog_put_string(1043, cell_text(Job.Job_Cells(2)));
  if (Job.Num_Cells > 2) gui::dialog_put_string(1045, cell_text(Job.Job_Cells(3)));
  // Cell 1 as it was on opening, the fallback for a refused entry in any of the three fields.
  const Cell_Type first = Job.Job_Cells(1);
  int result = -1;
  if (gui::dialog_show() == 1) {
    result = 0;
    int multiple = 0;
    gui::dialog_get_check_box(1044, multiple);
    std::string text;
    float v[7];
    gui::dialog_get_string(1042, text);
    if (!std::string(trimmed(text)).empty()) {
      // Too few numbers leave cell 1 as it was, with a message; a blank field does so silently.
      if (numbers(text, v, 7) < 6) Error_Message("6 real numbers should be given for the cell parameters");
      else if (!make_cell(v, Job.Job_Cells(1))) Job.Job_Cells(1) = first;
    }
    Job.Num_Cells = std::max(Job.Num_Cells, 1);
    if (multiple == 1) {
      const int fields[2] = {1043, 1045};
      for (int k = 0; k < 2; ++k) {
        gui::dialog_get_string(fields[k], text);
        // A blank or unreadable field is passed over and does not change the cell count.
        if (std::string(trimmed(text)).empty() || !six_reals(text, v)) continue;
        // Field 1043 is cell 2, 1045 cell 3; a third cell without any second
        // one (which would be drawn from a cell never given) is the second.
        const int slot = k == 1 && Job.Num_Cells < 2 ? 2 : k + 2;
        // A refused entry still fills its slot, with the fallback, so the slot counted on the next
        // line holds a cell.
        if (!make_cell(v, Job.Job_Cells(slot))) Job.Job_Cells(slot) = first;
        Job.Num_Cells = slot;
      }
    }
  }
  gui::dialog_unload();
  Set_Reciprocal_Axes();
  return result;
}

int Space_Group_Dialog() {
  if (!gui::dialog_load(109)) return -1;
  // Set_SpaceGroup writes straight into the job, so the old group is kept to be put back when the
  // symbol is refused.
  const Space_Group_Type copy = Job.Job_SpG;
  gui::dialog_put_string(1039, "");
  int result = -1;
  if (gui::dialog_show() == 1) {
    result = 0;
    std::string text;
    gui::dialog_get_string(1039, text);
    const std::string symbol(trimmed(text));
    // The field opens blank, and leaving it blank keeps the present group.
    if (!symbol.empty()) {
      Set_SpaceGroup(symbol, Job.Job_SpG);
      if (Symm_Error_Flag) {
        Error_Message(std::string(trimmed(Symm_Error_Message)));
        Job.Job_SpG = copy;
      }
    }
  }
  gui::dialog_unload();
  return result;
}

int XYZ_Limits_Dialog() {
  if (!gui::dialog_load(116)) return -1;
  const char* const rows[3] = {"X", "Y", "Z"};
  // Box_Limits holds the minima in elements 1 to 3 and the maxima in 4 to 6, so row 2 (Y) shows
  // elements 2 and 5.
  for (int r = 1; r <= 3; ++r) {
    gui::grid_row_label(1063, r, rows[r - 1]);
    gui::grid_put_cell_real(1063, 1, r, Job.Box_Limits(r), "(f10.4)");
    gui::grid_put_cell_real(1063, 2, r, Job.Box_Limits(r + 3), "(f10.4)");
  }
  int result = -1;
  if (gui::dialog_show() == 1) {
    result = 0;
    int defaults = 0;
    gui::dialog_get_check_box(1064, defaults);
    if (defaults == 1) {
      Set_Box_Limits();
    } else {
      for (int r = 1; r <= 3; ++r) {
        // Starting from the present limits means that a read which stores nothing leaves its limit
        // alone.
        double lo = Job.Box_Limits(r), hi = Job.Box_Limits(r + 3);
        gui::grid_get_cell_real(1063, 1, r, lo);
        gui::grid_get_cell_real(1063, 2, r, hi);
        Job.Box_Limits(r) = float(lo);
        Job.Box_Limits(r + 3) = float(hi);
      }
    }
  }
  gui::dialog_unload();
  return result;
}

void Cells_Settings_Dialog() {
  // A second request while the dialog is open does nothing, so the form is not filled again over
  // the user's entries.
  if (gui::dialog_loaded(106) || !gui::dialog_load(106)) return;
  const int n = std::clamp(Job.Num_Cells, 1, 3);
  for (int c = 1; c <= n; ++c) {
    gui::grid_put_cell_check(1035, c, 1, Space_View.cell_shown(c) ? 1 : 0);
    gui::grid_put_cell_check(1036, c, 1, Space_View.cell_moved(c) ? 1 : 0);
  }
  // Rows in pairs, one pair a cell (its label above the grid).
  for (int row = 1; row <= 6; ++row) {
    gui::grid_row_label(1046, row, row % 2 == 1 ? "Min" : "Max");
    // Integer division finds the cell: rows 3 and 4 both give (row + 1) / 2 = 2, the odd row being
    // its minimum and the even one its maximum.
    for (int axis = 1; axis <= 3; ++axis)
      gui::grid_put_cell_integer(1046, axis, row, Space_View.cell_ranges((row + 1) / 2)(row % 2 == 1 ? 1 : 2, axis));
  }
  gui::dialog_show(gui::ShowMode::Modeless);
}

void Apply_Cells_Settings() {
  gui::select_dialog(106);
  const int n = std::clamp(Job.Num_Cells, 1, 3);
  // Only the rows of cells in use are read back, two for each cell, although all six were filled.
  for (int axis = 1; axis <= 3; ++axis)
    for (int row = 1; row <= 2 * n; ++row) {
      int v = 0;
      if (gui::grid_get_cell_integer(1046, axis, row, v))
        Space_View.cell_ranges((row + 1) / 2)(row % 2 == 1 ? 1 : 2, axis) = v;
    }
}

void ED_Planes_Dialog() {
  if (gui::dialog_loaded(planes_dialog)) return;
  if (!gui::dialog_load(planes_dialog)) return;
  // The grid keeps one row even when there are no planes.
  gui::grid_rows(planes_grid, std::max(Job.Num_ED_Planes, 1));
  for (int i = 1; i <= Job.Num_ED_Planes; ++i) {
    const ED_Plane_Type& p = Job.ED_Planes(i);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%8.4f%8.4f%8.2f", double(p.u1), double(p.u2), double(p.angle));
    gui::grid_put_cell(planes_grid, 1, i, std::string(trimmed(Job.ED_Plane_Text(i))).substr(0, 80));
    gui::grid_put_cell(planes_grid, 2, i, buf);
    gui::grid_put_cell_check(planes_grid, 3, i, p.selected ? 1 : 0);
    gui::grid_put_cell_real(planes_grid, 4, i, p.ref_angle, "(f8.2)");
  }
  // Number of the plane that box 1048 leaves ticked, 1 until the user changes it.
  gui::dialog_put_integer(1049, 1);
  gui::dialog_show(gui::ShowMode::Modeless);
}

// Copies ticks and angles from the grid to the planes, then generates the points again from them.
// The planes dialog must be loaded, as the grid is the source of the values.
void Apply_ED_Planes_Dialog() {
  gui::select_dialog(planes_dialog);
  gui::info_error();
  for (int i = 1; i <= Job.Num_ED_Planes; ++i) {
    int on = 0;
    gui::grid_get_cell_check(planes_grid, 3, i, on);
    ED_Plane_Type& p = Job.ED_Planes(i);
    p.selected = on == 1;
    double angle = 0;
    // The angle of an unticked plane is not read, so the plane keeps its last one.
    if (p.selected && gui::grid_get_cell_real(planes_grid, 4, i, angle)) p.ref_angle = float(angle);
  }
  if (!Job.ED_Planes_Read) return;  // the points of a job without planes stay
  // The rotation is an argument of the point generation below, so it has to be set first.
  Set_View_Rotation();
  Gen_ED_Plane_Points(Job.ED_Planes, Job.Num_ED_Planes, Job.D_Min, Space_View.view_rotation);
}

// Returns true only when button 1066 has led to a new cell; closing a dialog and a failed search
// return false.
bool Push_Button_Event(const gui::Message& m) {
  if (m.dialog == 106) {
    if (m.value1 == 1037 || m.value1 == 1 || m.value1 == 2) gui::dialog_unload(106);
    return false;
  }
  if (m.dialog != planes_dialog) {
    if (m.value1 == 1 || m.value1 == 2 || m.value1 == 1037) gui::dialog_unload(m.dialog);
    return false;
  }
  switch (m.value1) {
    case 1037:
    case 1:
    case 2: gui::dialog_unload(planes_dialog); return false;
    case 1066: {
      bool ok = false;
      // The search works on the points as last generated, so ticks in the grid count here only
      // after Apply_ED_Planes_Dialog has run.
      Determine_Unit_Cell(ok);
      if (!ok) {
        Error_Message(" Problem! The unit cell has not been determined! ");
        return false;
      }
      gui::select_dialog(planes_dialog);
      for (int i = 1; i <= Job.Num_ED_Planes; ++i) {
        const ED_Plane_Type& p = Job.ED_Planes(i);
        // The search gives such planes no new indices, so their rows are left as they are.
        if (p.spot2 < 1 || p.spot2 > Points.Num_Points || !Points.Point_Selected(p.spot2)) continue;
        const Vec3i& z = Job.ED_Plane_Zone_Axes(i);
        char zone[40];
        std::snprintf(zone, sizeof zone, "[%4d%4d%4d]", z(1), z(2), z(3));
        gui::grid_put_cell(planes_grid, 5, i, indices_text(p.indices1, p.indices2));
        gui::grid_put_cell(planes_grid, 6, i, zone);
      }
      return true;
    }
    default: return false;
  }
}

bool Field_Changed_Event(const gui::Message& m) {
  // A message whose two field numbers differ is not acted on.
  if (m.value1 != m.value2) return false;
  if (m.dialog == 106) {
    gui::select_dialog(106);
    const int n = std::clamp(Job.Num_Cells, 1, 3);
    if (m.value1 == 1035 || m.value1 == 1036)
      for (int c = 1; c <= n; ++c) {
        // The control number chooses the target: 1035 sets whether a cell is shown, 1036 whether
        // it is moved.
        int on = 0;
        gui::grid_get_cell_check(m.value1, c, 1, on);
        (m.value1 == 1035 ? Space_View.cell_shown(c) : Space_View.cell_moved(c)) = on == 1;
      }
    else if (m.value1 == 1046)
      Apply_Cells_Settings();
    return true;
  }
  if (m.dialog != planes_dialog) return false;
  gui::select_dialog(planes_dialog);
  if (m.value1 == 1047 || m.value1 == 1048) {
    int all = 0, except = 0, keep = 1;
    gui::dialog_get_check_box(1047, all);
    gui::dialog_get_check_box(1048, except);
    gui::dialog_get_integer(1049, keep);
    // The two boxes exclude each other.
    if (m.value1 == 1047 && all == 1) gui::dialog_put_check_box(1048, 0);
    if (m.value1 == 1048 && except == 1) gui::dialog_put_check_box(1047, 0);
    // With keep = 2 and three planes the ticks become 0, 1, 0; a number that matches no plane
    // unticks them all. Clearing a box leaves the ticks unchanged.
    for (int i = 1; i <= Job.Num_ED_Planes; ++i) {
      if (m.value1 == 1047 && all == 1) gui::grid_put_cell_check(planes_grid, 3, i, 1);
      if (m.value1 == 1048 && except == 1) gui::grid_put_cell_check(planes_grid, 3, i, i == keep ? 1 : 0);
    }
  } else if (m.value1 != planes_grid) {
    return true;  // not handled, but the 3-D view is drawn again all the same
  }
  // Reads the grid back, so the ticks set by the boxes must already be in it; a direct edit of the
  // grid takes the same path.
  Apply_ED_Planes_Dialog();
  return true;
}

}  // namespace recipscope
