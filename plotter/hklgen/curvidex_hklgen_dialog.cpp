/*
 * Runs the two dialogs of the reflection generator and links them to the plot.
 * Generate_HKL_Positions takes the space group and the pattern's constants from one dialog;
 * HKL_Gen_Command then opens the modeless cell dialog, whose messages arrive in HKL_Gen_Handler.
 * After Start, a trackbar move passes through Move_Parameter, which writes the new values into the
 * edit fields, then Compute_HKL_Positions, which reads the free fields back and makes the ticks,
 * and ends in a redraw. The cell, group and ticks live in HKL_Gen_State, and the plot is reached
 * through the hooks of HKL_Gen_Link.
 */
#include "curvidex_hklgen_dialog.h"

#include <algorithm>
#include <cmath>

#include "korv_gui.h"
#include "korv_messages.h"

namespace curvidex {

namespace gui = korv::gui;

// Each hook is tested before it is called, so an unset one is skipped. Without a window hook the
// variable's name is blank, which Generate_HKL_Positions refuses.
HKL_Gen_Plot_Link HKL_Gen_Link;

namespace {

// Dialog 156 by parameter a, b, c, alpha, beta, gamma.
constexpr int Edit_Field[6] = {1423, 1425, 1427, 1429, 1432, 1433};
// The tables share one index, the HKL_Parameter value. The ids do not run in step (the fine box of
// c is 1510, that of alpha 1509), so look them up and do not compute them from a base.
constexpr int Trackbar[6] = {1426, 1428, 1430, 1431, 1434, 1436};
constexpr int Fine_Box[6] = {1507, 1508, 1510, 1509, 1511, 1512};
constexpr int Minus_Label[6] = {1513, 1514, 1516, 1515, 1518, 1517};
constexpr int Plus_Label[6] = {1524, 1523, 1522, 1521, 1520, 1519};
constexpr int Start_Button = 1437, Stop_Button = 1438, Change_Button = 1441;
constexpr int Symbol_Text = 1439, System_Text = 1440;
// Dialog 157.
constexpr int Symbol_Field = 1424, XSpace_Radio = 1020, Lambda_Field = 1421, Dtt1_Field = 1422, Dtt2_Field = 1435;

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

void Redraw() {
  if (HKL_Gen_Link.redraw) HKL_Gen_Link.redraw();
}

// May be null; callers have to test it.
korv::Diffraction_Pattern* Pattern() { return HKL_Gen_Link.pattern ? HKL_Gen_Link.pattern() : nullptr; }

// False for the blank system that stands until a group is accepted. The names must match those
// Set_HKL_Gen_Group accepts.
bool Is_Known_System(const std::string& s) {
  return s == "Triclinic" || s == "Monoclinic" || s == "Orthorhombic" || s == "Tetragonal" || s == "Trigonal" ||
         s == "Hexagonal" || s == "Cubic";
}

// Any change to a free value has to be shown through here: Compute_HKL_Positions reads the free
// fields back and would otherwise restore the old number.
void Put_Value(int p) {
  gui::dialog_put_real(Edit_Field[p], HKL_Gen_State.cell.value[static_cast<size_t>(p)], p < 3 ? "(f10.5)" : "(f9.4)");
}

// The trackbar of parameter p moved to pos: the parameter (and the ones the
// crystal system ties to it) from its reference.
void Move_Parameter(int p, int pos) {
  HKL_Gen_Cell& c = HKL_Gen_State.cell;
  const std::string& s = HKL_Gen_State.crystal_system;
  // The systems fall into three kinds: low has a, b and c independent, axial has b tied to a with
  // c apart, and cubic ties both b and c to a.
  const bool low = s == "Triclinic" || s == "Monoclinic" || s == "Orthorhombic";
  const bool axial = s == "Tetragonal" || s == "Trigonal" || s == "Hexagonal";
  auto set = [&](int q) {
    c.value[static_cast<size_t>(q)] =
        HKL_Trackbar_Value(pos, c.divisor[static_cast<size_t>(q)], c.reference[static_cast<size_t>(q)]);
    Put_Value(q);
  };
  // A tied parameter takes a's value (its own divisor and reference aside).
  auto follow = [&](int q) {
    gui::trackbar_put(Trackbar[q], pos);
    c.value[static_cast<size_t>(q)] = c.value[static_cast<size_t>(HKL_A)];
    Put_Value(q);
  };
  // a must be set before the others follow it. In a cubic cell with reference 5 and divisor 200,
  // position 20 makes a = 1.1 x 5 = 5.5, and b and c copy it. The trackbar of a parameter the
  // system fixes changes nothing.
  switch (p) {
    case HKL_A:
      if (low || axial || s == "Cubic") set(HKL_A);
      if (axial || s == "Cubic") follow(HKL_B);
      if (s == "Cubic") follow(HKL_C);
      break;
    case HKL_B: if (low) set(HKL_B); break;
    case HKL_C: if (low || axial) set(HKL_C); break;
    case HKL_Alpha: case HKL_Gamma: if (s == "Triclinic") set(p); break;
    // Only beta is left for this branch.
    default: if (s == "Triclinic" || s == "Monoclinic") set(p); break;
  }
}

void Set_Fine(int p) {
  HKL_Gen_Cell& c = HKL_Gen_State.cell;
  const size_t i = static_cast<size_t>(p);
  int on = 0;
  gui::dialog_get_check_box(Fine_Box[p], on);
  // The present value becomes the reference and the trackbar returns to 0, so switching the step
  // size does not make the parameter jump.
  c.reference[i] = c.value[i];
  c.fine[i] = on == 1;
  gui::trackbar_put(Trackbar[p], 0);
  const bool length = p < 3;
  // The labels give the change at position 100: 100 / 10000 is 1% for a length, 100 / 2000 is 5%
  // for an angle, and 100 / 200 is 50% in coarse mode.
  c.divisor[i] = on == 1 ? (length ? 10000.0f : 2000.0f) : HKL_Coarse_Divisor;
  const std::string percent = on == 1 ? (length ? "1%" : "5%") : "50%";
  gui::dialog_put_string(Minus_Label[p], "-" + percent);
  gui::dialog_put_string(Plus_Label[p], "+" + percent);
}

void Start() {
  std::string message;
  // Computed first, so that a bad cell or window leaves the dialog in its editing state.
  if (!Compute_HKL_Positions(message)) {
    korv::Error_Message(message);
    return;
  }
  // The handler sees trackbar moves and Fine boxes through these messages; Stop and Close turn
  // them off again.
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  Redraw();
  gui::select_dialog(HKL_Gen_Cell_Dialog);
  HKL_Gen_Cell& c = HKL_Gen_State.cell;
  // Trackbar positions count from the cell just accepted, so position 0 stands for these values.
  c.reference = c.value;
  for (int p = 0; p < 6; ++p) {
    gui::trackbar_put(Trackbar[p], 0);
    const bool free = HKL_Parameter_Free(HKL_Gen_State.crystal_system, p);
    gui::dialog_field_state(Trackbar[p], free ? 1 : 2);
    gui::dialog_field_state(Fine_Box[p], free ? 1 : 2);
    // While the trackbars drive the cell, no edit field is open for typing, not even that of a
    // free parameter.
    gui::dialog_field_state(Edit_Field[p], 2);
  }
  gui::dialog_set_enabled(Start_Button, false);
  gui::dialog_set_enabled(Stop_Button, true);
  gui::dialog_set_enabled(Change_Button, false);
  HKL_Gen_Put_Cell();
}

void Close() {
  gui::dialog_unload(HKL_Gen_Cell_Dialog);
  // Has to be cleared, or the next HKL_Gen_Command would return before loading the dialog again.
  HKL_Gen_State.dialog_open = false;
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  if (HKL_Gen_Link.set_edition_mode) HKL_Gen_Link.set_edition_mode(0);
  if (HKL_Gen_Link.set_mode_single) HKL_Gen_Link.set_mode_single();
  Redraw();
}

}  // namespace

bool Generate_HKL_Positions(std::string& message) {
  message.clear();
  const HKL_Gen_XSpace w = HKL_Gen_Link.window ? HKL_Gen_Link.window() : HKL_Gen_XSpace{};
  korv::Diffraction_Pattern* pattern = Pattern();
  // The pattern's own variable can differ from the one plotted: a 2theta pattern may be shown in
  // d-space.
  const std::string own = pattern ? Trim(pattern->scattering_variable) : std::string();
  const bool two_theta = w.name == "2theta", tof = w.name == "TOF";
  const bool derived = w.name == "d-space" || w.name == "q-space" || w.name == "s-space";
  if (!two_theta && !tof && !derived) {
    message = "xspace not permitted for this operation";
    return false;
  }
  if (!gui::dialog_load(HKL_Gen_Group_Dialog)) {
    message = "Dialog 157 is missing from the resources";
    return false;
  }
  gui::dialog_put_string(Symbol_Field, HKL_Gen_State.symbol);
  // conv(1) serves as wavelength or as dtt1 depending on the variable, so both are read from it
  // and only the fitting one is put on show.
  const float lambda = pattern ? pattern->conv(1) : 0, dtt1 = pattern ? pattern->conv(1) : 0,
              dtt2 = pattern ? pattern->conv(2) : 0;
  // The button of the plot's variable selected and enabled, the other one
  // greyed; a derived variable greys both.
  gui::dialog_put_option(XSpace_Radio, tof ? 2 : 1);
  gui::dialog_field_state(XSpace_Radio, two_theta || tof ? 1 : 0);
  if (two_theta || tof) {
    gui::dialog_option_enable(XSpace_Radio, 1, two_theta);
    gui::dialog_option_enable(XSpace_Radio, 2, tof);
  }
  // State 1 opens the field when the plot is in 2theta, 2 shows the wavelength without reading it
  // back when a derived variable comes from a 2theta pattern, and 0 is for the rest. The two TOF
  // fields follow the same scheme.
  gui::dialog_field_state(Lambda_Field, two_theta ? 1 : derived && own == "2theta" ? 2 : 0);
  gui::dialog_field_state(Dtt1_Field, tof ? 1 : derived && own == "TOF" ? 2 : 0);
  gui::dialog_field_state(Dtt2_Field, tof ? 1 : derived && own == "TOF" ? 2 : 0);
  if (two_theta || (derived && own == "2theta")) gui::dialog_put_real(Lambda_Field, lambda, "(f10.5)");
  if (tof || (derived && own == "TOF")) {
    gui::dialog_put_real(Dtt1_Field, dtt1, "(f12.4)");
    gui::dialog_put_real(Dtt2_Field, dtt2, "(f12.6)");
  }
  if (gui::dialog_show() != 1) {
    gui::dialog_unload(HKL_Gen_Group_Dialog);
    message = "Cancelled";
    return false;
  }
  std::string symbol;
  gui::dialog_get_string(Symbol_Field, symbol);
  // Errors are noted in ok and not returned at once, so that the dialog is unloaded on every path.
  bool ok = true;
  if (two_theta) {
    float l = 0;
    // The negated test refuses a NaN as well as 0 and negative values.
    if (!gui::dialog_get_real(Lambda_Field, l) || !(l > 0)) {
      message = "Bad wavelength";
      ok = false;
    } else if (pattern) {
      pattern->conv(1) = l;
    }
  } else if (tof) {
    float d1 = 0, d2 = 0;
    if (!gui::dialog_get_real(Dtt1_Field, d1) || !gui::dialog_get_real(Dtt2_Field, d2)) {
      message = "Error: if dtt2=0 then dtt1 must be > 0";
      ok = false;
    } else if (std::abs(d2) <= 1e-20f && d1 <= 0) {
      // With dtt2 at 0 the law is T = dtt1 d, which has a positive d only for a positive dtt1. The
      // threshold is the one HKL_Window_Limits uses to choose the linear law.
      message = "Error: if dtt2=0 then dtt1 must be > 0";
      ok = false;
    } else if (pattern) {
      pattern->conv(1) = d1;
      pattern->conv(2) = d2;
    }
  }
  gui::dialog_unload(HKL_Gen_Group_Dialog);
  if (!ok) return false;
  // A refused symbol leaves the earlier group in force.
  return Set_HKL_Gen_Group(symbol, message);
}

bool Compute_HKL_Positions(std::string& message) {
  HKL_Gen_XSpace w = HKL_Gen_Link.window ? HKL_Gen_Link.window() : HKL_Gen_XSpace{};
  korv::Diffraction_Pattern* pattern = Pattern();
  // The pattern's constants replace those of the window hook, so values just entered in the group
  // dialog take effect. The derived variables need none.
  if (pattern && w.name == "2theta") w.lambda = pattern->conv(1);
  if (pattern && w.name == "TOF") w.dtt1 = pattern->conv(1), w.dtt2 = pattern->conv(2);
  // Without the cell dialog the cell already in HKL_Gen_State is used.
  if (gui::dialog_loaded(HKL_Gen_Cell_Dialog)) {
    gui::select_dialog(HKL_Gen_Cell_Dialog);
    if (!HKL_Gen_State.crystal_system.empty())
      for (int p = 0; p < 6; ++p) {
        float v = 0;
        // Tied parameters are not read, because HKL_Fix_Cell sets them again inside
        // Compute_HKL_Ticks.
        if (!HKL_Parameter_Free(HKL_Gen_State.crystal_system, p)) continue;
        if (!gui::dialog_get_real(Edit_Field[p], v)) {
          message = "Wrong cell parameters";
          return false;
        }
        HKL_Gen_State.cell.value[static_cast<size_t>(p)] = v;
      }
  }
  return Compute_HKL_Ticks(w, pattern, message);
}

bool HKL_Gen_Command(std::string& message) {
  if (!Generate_HKL_Positions(message)) return false;
  // With the cell dialog already open, only the group and constants are renewed, and no second
  // copy is loaded.
  if (HKL_Gen_State.dialog_open) return true;
  // Drops the ticks of an earlier session, which would otherwise count as current until Start.
  HKL_Gen_State.n_ticks = 0;
  if (HKL_Gen_Link.set_edition_mode) HKL_Gen_Link.set_edition_mode(4);
  if (!gui::dialog_load(HKL_Gen_Cell_Dialog)) {
    message = "Dialog 156 is missing from the resources";
    return false;
  }
  HKL_Gen_Put_Trackbar_Texts();
  HKL_Gen_Init_Dialog();
  HKL_Gen_Put_Cell();
  gui::dialog_show(gui::ShowMode::Modeless);
  HKL_Gen_State.dialog_open = true;
  return true;
}

// Puts all six trackbars back to coarse steps, keeping labels, boxes and divisors in agreement. It
// runs only when the dialog is opened, so a fine setting survives Stop and a new Start.
void HKL_Gen_Put_Trackbar_Texts() {
  gui::select_dialog(HKL_Gen_Cell_Dialog);
  for (int p = 0; p < 6; ++p) {
    gui::dialog_put_string(Minus_Label[p], "-50%");
    gui::dialog_put_string(Plus_Label[p], "+50%");
    gui::dialog_put_check_box(Fine_Box[p], 0);
    HKL_Gen_State.cell.fine[static_cast<size_t>(p)] = false;
    HKL_Gen_State.cell.divisor[static_cast<size_t>(p)] = HKL_Coarse_Divisor;
  }
}

// Brings the dialog to its editing state, as on opening, after Stop and after a change of group:
// trackbars off, free edit fields open. It may alter tied cell values without showing them, so
// callers follow it with HKL_Gen_Put_Cell.
void HKL_Gen_Init_Dialog() {
  gui::select_dialog(HKL_Gen_Cell_Dialog);
  gui::dialog_set_enabled(Start_Button, true);
  gui::dialog_set_enabled(Stop_Button, false);
  gui::dialog_set_enabled(Change_Button, true);
  gui::dialog_put_string(Symbol_Text, HKL_Gen_State.symbol);
  gui::dialog_put_string(System_Text, HKL_Gen_State.crystal_system);
  for (int p = 0; p < 6; ++p) {
    gui::dialog_field_state(Trackbar[p], 0);
    gui::dialog_field_state(Fine_Box[p], 2);
  }
  const std::string& s = HKL_Gen_State.crystal_system;
  if (!Is_Known_System(s)) return;
  HKL_Fix_Cell(s, HKL_Gen_State.cell.value);
  for (int p = 0; p < 6; ++p) gui::dialog_field_state(Edit_Field[p], HKL_Parameter_Free(s, p) ? 1 : 2);
}

void HKL_Gen_Put_Cell() {
  gui::select_dialog(HKL_Gen_Cell_Dialog);
  for (int p = 0; p < 6; ++p) Put_Value(p);
}

// Returns false only for messages of other dialogs, which the caller can then pass on. Those of
// the cell dialog count as handled even when nothing is done.
bool HKL_Gen_Handler(const gui::Message& m) {
  if (m.dialog != HKL_Gen_Cell_Dialog) return false;
  if (m.kind == gui::MessageKind::CloseRequest) {
    Close();
    return true;
  }
  if (m.kind == gui::MessageKind::PushButton) {
    gui::select_dialog(HKL_Gen_Cell_Dialog);
    std::string message;
    switch (m.value1) {
      case Start_Button: Start(); break;
      case Stop_Button:
        // Nothing is recomputed here; numbers typed after Stop are taken up at the next Start.
        HKL_Gen_Init_Dialog();
        HKL_Gen_Put_Cell();
        gui::enable_message(gui::MessageKind::FieldChanged, false);
        Redraw();
        break;
      case Change_Button:
        if (!Generate_HKL_Positions(message)) {
          // Cancelling is the user's choice and is not reported as an error.
          if (message != "Cancelled") korv::Error_Message(message);
        } else {
          HKL_Gen_Init_Dialog();
          HKL_Gen_Put_Cell();
        }
        break;
      case 2: Close(); break;
      default: break;
    }
    return true;
  }
  if (m.kind != gui::MessageKind::FieldChanged) return true;
  gui::select_dialog(HKL_Gen_Cell_Dialog);
  // A Fine box reports its change as the focus entering it.
  for (int p = 0; p < 6; ++p)
    if (m.value2 == Fine_Box[p]) {
      Set_Fine(p);
      return true;
    }
  // Equal values mean a change within one field; different ones mean the focus moved between
  // fields.
  if (m.value1 != m.value2) return true;
  for (int p = 0; p < 6; ++p) {
    if (m.value1 != Trackbar[p]) continue;
    int pos = 0;
    gui::trackbar_get(Trackbar[p], pos);
    // Must precede Compute_HKL_Positions, which takes the cell from the edit fields written here.
    if (Is_Known_System(HKL_Gen_State.crystal_system)) Move_Parameter(p, pos);
    std::string message;
    Compute_HKL_Positions(message);  // a failure keeps the last ticks
    Redraw();
    return true;
  }
  return true;
}

}  // namespace curvidex
