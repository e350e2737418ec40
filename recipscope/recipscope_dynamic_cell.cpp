/*
 * Runs the sliders of a modeless dialog against the first cell of Job. Opening it copies that cell
 * into Dynamic_Cell, both as the current values and as the reference the sliders scale, then frees
 * or locks the fields by the crystal system. A slider event writes its new value into Dynamic_Cell
 * and into the dialog before Apply_Dynamic_Cell is called. That function reads the fields back,
 * imposes the couplings of the crystal system through fix, and replaces the job's cell and axes
 * only if the cell is accepted. The result of the event tells the caller whether to redraw.
 */
#include "recipscope_dynamic_cell.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "korv_crystal_metrics_cell.h"
#include "korv_crystallographic_symmetry_spacegroup.h"
#include "korv_messages.h"
#include "korv_text.h"
#include "recipscope_axes.h"
#include "recipscope_job.h"
#include "recipscope_space_view.h"

namespace recipscope {

using namespace korv;
namespace gui = korv::gui;

// Elements 1 to 3 are the lengths, 4 to 6 the angles. dyn_cell holds the current values,
// dyn_cell_ref the values at slider position 0, and dyn_cell_range the divisor that turns a slider
// position into a relative change.
Dynamic_Cell_Type Dynamic_Cell;

namespace {

constexpr int dialog = 115;
constexpr int value_field[6] = {1051, 1052, 1053, 1054, 1055, 1056};
constexpr int slider[6] = {1057, 1058, 1059, 1060, 1061, 1062};
// These arrays share one index, the parameter counted from 0, while the Vec elements count from 1.
// The ids here do not rise with the parameter (the third box is 1510, the fourth 1509), so they
// cannot be computed from a first id.
constexpr int fine[6] = {1507, 1508, 1510, 1509, 1511, 1512};
constexpr int left_label[6] = {1513, 1514, 1516, 1515, 1518, 1517};
constexpr int right_label[6] = {1524, 1523, 1522, 1521, 1520, 1519};

std::string system_name() { return std::string(trimmed(Dynamic_Cell.dyn_crystal_system)); }

// Trigonal groups on rhombohedral axes: a = b = c and equal angles.
bool rhombohedral_axes() { return !Job.Job_SpG.Hexagonal && std::string(trimmed(Job.Job_SpG.Lattice_Letter)) == "R"; }

// The values fixed by the crystal system; the parameters that stay free.
void fix(Vec<float, 6>& c, bool free[6]) {
  const std::string s = system_name();
  // A system that matches no branch below leaves every parameter locked and the values as they
  // came in.
  for (int i = 0; i < 6; ++i) free[i] = false;
  auto right = [&](int from) {
    for (int i = from; i < 6; ++i) c(i + 1) = 90.0f;
  };
  if (s == "Triclinic") {
    for (int i = 0; i < 6; ++i) free[i] = true;
  } else if (s == "Monoclinic") {
    c(4) = c(6) = 90.0f;
    free[0] = free[1] = free[2] = free[4] = true;
  } else if (s == "Orthorhombic") {
    right(3);
    free[0] = free[1] = free[2] = true;
  } else if (s == "Tetragonal") {
    // The first parameter of a coupled set leads: lengths 5, 6, 7 become 5, 5, 7 here, whatever
    // was typed for the second.
    c(2) = c(1);
    right(3);
    free[0] = free[2] = true;
  } else if ((s == "Trigonal" || s == "Hexagonal") && rhombohedral_axes()) {
    c(2) = c(3) = c(1);
    c(5) = c(6) = c(4);
    free[0] = free[3] = true;
  } else if (s == "Trigonal" || s == "Hexagonal") {
    c(2) = c(1);
    c(4) = c(5) = 90.0f;
    c(6) = 120.0f;
    free[0] = free[2] = true;
  } else if (s == "Cubic") {
    c(2) = c(3) = c(1);
    right(3);
    free[0] = true;
  }
}

void put_value(int p) {
  gui::dialog_put_real(value_field[p], Dynamic_Cell.dyn_cell(p + 1), p < 3 ? "(f12.4)" : "(f10.3)");
}

}  // namespace

void Dynamic_Cell_Dialog() {
  // A call while the dialog is open must do nothing, or the initialisation would replace the
  // reference values the sliders are working from.
  if (gui::dialog_loaded(dialog) || !gui::dialog_load(dialog)) return;
  Init_Dynamic_Cell();
  Set_Dynamic_Cell_States();
  gui::dialog_show(gui::ShowMode::Modeless);
}

void Init_Dynamic_Cell() {
  gui::select_dialog(dialog);
  for (int p = 0; p < 6; ++p) {
    gui::dialog_put_string(left_label[p], "-100%");
    gui::dialog_put_string(right_label[p], "+100%");
    gui::dialog_put_check_box(fine[p], 0);
    // A divisor of 100 goes with an unticked box; Dynamic_Cell_Event compares the two to detect a
    // real change of the box.
    Dynamic_Cell.dyn_cell_range(p + 1) = 100.0f;
  }
  Dynamic_Cell.dyn_crystal_system = std::string(trimmed(Job.Job_SpG.Crystal_System));
  Put_Dynamic_Cell_Fields();
  const Cell_Type& c = Job.Job_Cells(1);
  for (int k = 1; k <= 3; ++k) {
    Dynamic_Cell.dyn_cell(k) = Dynamic_Cell.dyn_cell_ref(k) = c.cell_len(k);
    Dynamic_Cell.dyn_cell(k + 3) = Dynamic_Cell.dyn_cell_ref(k + 3) = c.cell_ang(k);
  }
}

void Set_Dynamic_Cell_States() {
  gui::select_dialog(dialog);
  gui::dialog_put_string(1050, std::string(trimmed(Job.Job_SpG.HM_Symbol)));
  Dynamic_Cell.dyn_crystal_system = std::string(trimmed(Job.Job_SpG.Crystal_System));
  // Everything is locked first, so that the early return for an unknown system leaves no slider to
  // move.
  for (int p = 0; p < 6; ++p) {
    gui::dialog_field_state(slider[p], 0);
    gui::dialog_field_state(fine[p], 2);
  }
  const std::string s = system_name();
  const bool known = s == "Triclinic" || s == "Monoclinic" || s == "Orthorhombic" || s == "Tetragonal" ||
                     s == "Trigonal" || s == "Hexagonal" || s == "Cubic";
  if (!known) return;
  bool free[6];
  fix(Dynamic_Cell.dyn_cell, free);
  for (int p = 0; p < 6; ++p) {
    gui::dialog_field_state(value_field[p], free[p] ? 1 : 2);
    gui::dialog_field_state(slider[p], free[p] ? 1 : 0);
    gui::dialog_field_state(fine[p], free[p] ? 1 : 2);
  }
}

void Put_Dynamic_Cell_Fields() {
  gui::select_dialog(dialog);
  gui::dialog_put_string(1050, std::string(trimmed(Job.Job_SpG.HM_Symbol)));
  const Cell_Type& c = Job.Job_Cells(1);
  for (int k = 1; k <= 3; ++k) {
    gui::dialog_put_real(value_field[k - 1], c.cell_len(k), "(f12.4)");
    gui::dialog_put_real(value_field[k + 2], c.cell_ang(k), "(f10.3)");
  }
}

void Apply_Dynamic_Cell() {
  gui::select_dialog(dialog);
  std::string text;
  gui::dialog_get_string(1050, text);
  const std::string symbol(trimmed(text));
  // Set_SpaceGroup writes straight into the job's group, so the old one is copied beforehand and
  // put back when the symbol is refused.
  const Space_Group_Type copy = Job.Job_SpG;
  if (!symbol.empty() && symbol != std::string(trimmed(Job.Job_SpG.HM_Symbol))) {
    Set_SpaceGroup(symbol, Job.Job_SpG);
    if (Symm_Error_Flag) {
      Error_Message(std::string(trimmed(Symm_Error_Message)));
      Job.Job_SpG = copy;
    }
  }
  Dynamic_Cell.dyn_crystal_system = std::string(trimmed(Job.Job_SpG.Crystal_System));
  for (int p = 0; p < 6; ++p) {
    // v starts from the present value, and a field that gives no number leaves dyn_cell unchanged.
    float v = Dynamic_Cell.dyn_cell(p + 1);
    if (gui::dialog_get_real(value_field[p], v)) Dynamic_Cell.dyn_cell(p + 1) = v;
  }
  bool free[6];
  // Has to come after the fields are read: a dependent field may still hold a number of its own,
  // which the coupling overrides.
  fix(Dynamic_Cell.dyn_cell, free);
  const Vec<float, 6>& d = Dynamic_Cell.dyn_cell;
  Cell_Type cell;
  set_crystal_cell(Vec3f{{d(1), d(2), d(3)}}, Vec3f{{d(4), d(5), d(6)}}, cell);
  if (Crys_Error_Flag) {
    Error_Message(std::string(trimmed(Crys_Error_Message)));
    return;
  }
  // Reached only with an accepted cell; until here the job's cell and the axes are untouched.
  Job.Job_Cells(1) = cell;
  Set_Reciprocal_Axes();
  // The first cell keeps the orientation of the display.
  for (int k = 2; k <= 4; ++k) {
    // Columns 2 to 4 are turned as three vectors, column 1 stays as it is. The turn is applied
    // once, to the axes as Set_Reciprocal_Axes left them.
    const Vec3f a{{Saved_Cell_Axes(1)(1, k), Saved_Cell_Axes(1)(2, k), Saved_Cell_Axes(1)(3, k)}};
    const Vec3f r = mat_vec(Space_View.axes_rotation, a);
    for (int i = 1; i <= 3; ++i) Saved_Cell_Axes(1)(i, k) = r(i);
  }
  Cell_Axes(1) = Saved_Cell_Axes(1);
}

bool Dynamic_Cell_Event(const gui::Message& m) {
  if (m.dialog != dialog) return false;
  if (m.kind == gui::MessageKind::PushButton) {
    if (m.value1 == 2) gui::dialog_unload(dialog);
    return false;
  }
  // A "Fine" box reports its change as the focus entering it (a move of
  // the focus alone changes nothing); the other fields act only on a change
  // that keeps the focus.
  const bool to_fine = std::find(std::begin(fine), std::end(fine), m.value2) != std::end(fine);
  if (m.value1 != m.value2 && !to_fine) return false;
  gui::select_dialog(dialog);
  const int f = m.value2;
  if (f == 1050) {
    Apply_Dynamic_Cell();
    // Follows the apply step because a new group can free other parameters. It also writes the
    // group's symbol back, so a refused entry is replaced by the old symbol.
    Set_Dynamic_Cell_States();
    return true;
  }
  for (int p = 0; p < 6; ++p) {
    if (f == fine[p]) {
      int on = 0;
      gui::dialog_get_check_box(fine[p], on);
      // Only a change of the box counts (the focus entering it is none): a
      // box is ticked while its divisor is not 100.
      if ((on == 1) == (Dynamic_Cell.dyn_cell_range(p + 1) != 100.0f)) return false;
      // The value reached so far becomes the new reference and the slider returns to 0, so
      // switching the step size does not make the parameter jump.
      Dynamic_Cell.dyn_cell_ref(p + 1) = Dynamic_Cell.dyn_cell(p + 1);
      gui::trackbar_put(slider[p], 0);
      const bool length = p < 3;
      Dynamic_Cell.dyn_cell_range(p + 1) = on == 1 ? (length ? 1000.0f : 200.0f) : 100.0f;
      const std::string range = on == 1 ? (length ? "10%" : "20%") : "100%";
      gui::dialog_put_string(left_label[p], "-" + range);
      gui::dialog_put_string(right_label[p], "+" + range);
      return true;
    }
    if (f != slider[p]) continue;
    int k = 0;
    gui::trackbar_get(slider[p], k);
    // The position scales the reference, not the current value, so repeated moves do not add up.
    // With a reference of 10 and k = 50, the divisor 100 gives 15 and the divisor 1000 gives 10.5.
    const float value = Dynamic_Cell.dyn_cell_ref(p + 1) * (float(k) / Dynamic_Cell.dyn_cell_range(p + 1) + 1.0f);
    const std::string s = system_name();
    const bool low = s == "Triclinic" || s == "Monoclinic" || s == "Orthorhombic";
    const bool axial = s == "Tetragonal" || s == "Trigonal" || s == "Hexagonal";
    bool apply = false;
    if (p == 0) {
      apply = low || axial || s == "Cubic";
      const bool rhombo = (s == "Trigonal" || s == "Hexagonal") && rhombohedral_axes();
      if (axial || s == "Cubic") {
        // The sliders and fields of the lengths tied to the first are moved along here, since
        // Apply_Dynamic_Cell corrects the numbers but does not write them to the dialog.
        gui::trackbar_put(slider[1], k);
        Dynamic_Cell.dyn_cell(2) = value;
        put_value(1);
      }
      if (s == "Cubic" || rhombo) {
        gui::trackbar_put(slider[2], k);
        Dynamic_Cell.dyn_cell(3) = value;
        put_value(2);
      }
    } else if (p == 1) {
      apply = low;
    } else if (p == 2) {
      // On rhombohedral axes the third length follows the first. The conditions for apply must
      // match the parameters that fix sets free.
      apply = (low || axial) && !rhombohedral_axes();
    } else if (p == 3) {
      apply = s == "Triclinic" || ((s == "Trigonal" || s == "Hexagonal") && rhombohedral_axes());
    } else if (p == 4) {
      apply = s == "Triclinic" || s == "Monoclinic";
    } else {
      apply = s == "Triclinic";
    }
    if (apply) {
      Dynamic_Cell.dyn_cell(p + 1) = value;
      // The field must be written before Apply_Dynamic_Cell, which reads all six back; otherwise
      // the old number in the field would undo the move.
      put_value(p);
    }
    Apply_Dynamic_Cell();
    return true;
  }
  return true;
}

}  // namespace recipscope
