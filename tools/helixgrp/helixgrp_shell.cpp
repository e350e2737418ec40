/*
 * Runs the calculator's window: it loads the resources, shows the main dialog, loads the database
 * and then handles one message at a time until Exit or a close request. A press reads its fields,
 * calls a view of helixgrp_views and puts the report that comes back into the text field. One
 * Helixgrp_State lives as long as the loop and carries the current group, the cell, the report and
 * the output file's text from press to press. The views return their errors as strings or flags,
 * and the message boxes are raised here.
 */
#include "helixgrp_shell.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "helixgrp_metrics.h"
#include "helixgrp_views.h"
#include "korv_gui.h"
#include "korv_io_units.h"
#include "korv_magnetic_database.h"
#include "korv_messages.h"
#include "korv_text.h"

namespace helixgrp {

namespace {

namespace gui = korv::gui;

constexpr int output_field = 1036;
constexpr int file_box = 1027, og_box = 1054;
constexpr int system_radio = 1029, type_radio = 1044;

std::string field(int control) {
  std::string s;
  gui::dialog_get_string(control, s);
  return s;
}

// The box of an orbit's field that does not give six numbers.
std::string orbit_refusal() { return "The coordinates in (x,y,z)-field are not correct!"; }

void show_report(const Helixgrp_State& s) { gui::dialog_put_string(output_field, korv::trimmed(s.report)); }

// The number put into 1011 is the one button 1002 reads back, so Go! also chooses the group for
// the full entry.
void show_info(const General_Info& i) {
  gui::dialog_put_integer(1011, i.number);
  gui::dialog_put_string(1017, i.bns_symbol);
  gui::dialog_put_string(1021, i.og_symbol);
  gui::dialog_put_string(1005, i.crystal_system);
  gui::dialog_put_string(1030, i.point_group);
  gui::dialog_put_string(1024, i.lattice);
  gui::dialog_put_integer(1025, i.multiplicity);
  gui::dialog_put_string(1028, i.centrosymmetry);
}

// "List Magnetic Groups": the selection dialog, then the list for what it
// shows chosen, whichever button closed it.
void list_magnetic_groups(Helixgrp_State& s) {
  // The radio buttons are read before the dialog is unloaded, and the main dialog is selected
  // again before show_report writes to its field.
  gui::dialog_load(selection_dialog);
  gui::dialog_show();
  int system = 1, type = 1;
  gui::dialog_get_option(system_radio, system);
  gui::dialog_get_option(type_radio, type);
  gui::dialog_unload(selection_dialog);
  gui::select_dialog(main_dialog);
  List_Magnetic_Groups(s.report, system, type);
  show_report(s);
}

// One push button; false for Exit.
bool press(Helixgrp_State& s, int button) {
  switch (button) {
    case 1009: {  // Go!
      // A refused symbol gives both an error and shown, so the box is followed by the information
      // of the group kept from before. An empty field gives the error alone.
      const Go_Outcome r = Go(s, field(1001), field(1043));
      for (const std::string& e : r.errors) korv::Error_Message(e);
      if (r.shown) {
        show_info(r.info);
        show_report(s);
      }
      break;
    }
    case 1006:  // Symbol Operators
      List_Symmetry_Operators(s);
      show_report(s);
      break;
    case 1002: {  // Full Info + Wyckoff
      int number = 0;
      // Text that is no integer becomes 0, which Full_Group_Info refuses with the same message as
      // any number out of range.
      if (!gui::dialog_get_integer(1011, number)) number = 0;
      int og = 0;
      gui::dialog_get_check_box(og_box, og);
      std::string error;
      if (Full_Group_Info(s, number, field(1043), og != 0, error))
        show_report(s);
      else
        korv::Error_Message(error);
      break;
    }
    case 1008:  // Family Groups (BNS)
    case 1026: {  // Family Groups (OG)
      const std::string text = field(1001);
      if (korv::len_trim(text) == 0) {
        korv::Error_Message("The symbol of a Crystallographic Space Group must be given!");
        break;
      }
      List_Family_Groups(s.report, text, button == 1026);
      show_report(s);
      if (button == 1026) Append_Report_To_File(s);
      break;
    }
    case 1004:
      list_magnetic_groups(s);
      break;
    case 1040:  // Orbit of an Atom
      if (Show_Magnetic_Orbit(s, field(1042)))
        show_report(s);
      else
        korv::Error_Message(orbit_refusal());
      break;
    case 1051: {  // Metrics Data
      std::string setting = field(1043);
      const std::string typed = setting;
      // This call gets the cell and the report but not the state, so the copy to the file is made
      // below. It may change the setting, and the field is rewritten only then.
      const Metrics_Outcome r = Read_Metrics_Cell(field(1045), field(1048), setting, s.cell, s.report);
      if (setting != typed) gui::dialog_put_string(1043, setting);
      for (const std::string& e : r.errors) korv::Error_Message(e);
      if (r.reported) {
        show_report(s);
        Append_Report_To_File(s);
      }
      break;
    }
    case 1055:
      return false;
    default:
      break;
  }
  return true;
}

}  // namespace

int Helixgrp_Main(const std::string& resource_file) {
  static gui::ResourceSet set;
  if (!gui::resource_load_or_report(resource_file, set)) return 1;
  gui::open_main_window({"Magnetic Symmetry Calculator", 20, 125, 0, 0, 0});
  gui::dialog_load(main_dialog);
  gui::dialog_show(gui::ShowMode::ClientArea);
  // The refusal is asked for before loading, so a FIFO, folder or device is reported without being
  // read.
  if (const std::string why = korv::Magnetic_Database_Refusal(); !why.empty()) {
    korv::Error_Message(why);
    gui::dialog_unload(main_dialog);
    return 1;
  }
  korv::Load_Magnetic_Database_Text();
  if (korv::MagDatabase_Error_Flag) {
    korv::Error_Message(std::string(korv::trimmed(korv::MagDatabase_Error_Message)));
    gui::dialog_unload(main_dialog);
    return 1;
  }
  Helixgrp_State s;
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  for (;;) {
    const gui::Message m = gui::wait_message();
    // The box is read before the press is handled, so a view already follows the box as it stands
    // now.
    int ticked = 0;
    gui::dialog_get_check_box(file_box, ticked);
    std::string error;
    Check_Output_File(s, ticked != 0, error);
    if (!error.empty()) korv::Error_Message(error);
    if (m.kind == gui::MessageKind::CloseRequest && m.window == 0) break;
    if (m.kind == gui::MessageKind::PushButton && m.dialog == main_dialog && !press(s, m.value1)) break;
    // A failed copy inside a view leaves its reason here; clearing it after the box lets a later
    // failure be reported too.
    if (!s.output_error.empty()) {
      korv::Error_Message(s.output_error);
      s.output_error.clear();
    }
  }
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(main_dialog);
  return 0;
}

}  // namespace helixgrp
