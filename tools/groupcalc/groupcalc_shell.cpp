/*
 * Runs dialog 102 as the main window and turns its button presses into calls on the calculator.
 * Groupcalc_Main holds one Calculator_State for the whole session and waits for messages; press
 * reads the typed fields, passes them to a function of groupcalc_views and writes the answer back.
 * A new group goes through show_group, which refills the fields, the grid and the report from it,
 * while the other buttons replace just the report. The dialog has to be loaded before a field is
 * read or written.
 */
#include "groupcalc_shell.h"

#include "groupcalc_views.h"
#include "korv_gui.h"
#include "korv_messages.h"

namespace groupcalc {

namespace {

namespace gui = korv::gui;

constexpr int radio_group = 1032;  // the three radio buttons as one group
constexpr int operator_grid = 1034, other_text = 1036;
constexpr int shown_rows = 6;

std::string field(int control) {
  std::string s;
  gui::dialog_get_string(control, s);
  return s;
}

// The radio button chosen: its control number.
int chosen_radio() {
  // Stays 0 if the kit reports no choice; chosen_radio then returns 0, for which Operator_Count
  // gives no operators and the grid is blank.
  int option = 0;
  gui::dialog_get_option(radio_group, option);
  switch (option) {
    case 1: return radio_full_list;
    case 2: return radio_reduced_set;
    case 3: return radio_no_centring;
    default: return 0;
  }
}

// Errors come as one box each, before the information. press calls this ahead of show_group, so
// the boxes precede the refreshed form.
void show_messages(const Command_Result& r) {
  for (const std::string& e : r.errors) korv::Error_Message(e);
  if (!r.info.empty()) korv::Info_Message(r.info);
}

int shown_radio = 0;  // the operator set the grid shows

void show_group(const korv::Space_Group_Type& g) {
  shown_radio = chosen_radio();
  const Group_Display d = Display_Group(g, shown_radio);
  gui::dialog_put_integer(1023, g.Spg_Number);
  gui::dialog_put_string(1026, d.hm);
  gui::dialog_put_string(1027, d.hall);
  gui::dialog_put_string(1044, d.general_hall);
  gui::dialog_put_string(1005, d.crystal_system);
  gui::dialog_put_string(1029, d.laue_class);
  gui::dialog_put_string(1030, d.point_group);
  gui::dialog_put_string(1031, d.lattice);
  gui::dialog_put_integer(1024, g.Num_Ops);
  gui::dialog_put_integer(1025, g.Multiplicity);
  gui::dialog_put_string(1028, d.centrosymmetry);
  const int n = static_cast<int>(d.rows.size());
  // The grid shrinks no further than six rows: P -1 with 2 operators gets 6, of which 3 to 6 are
  // blanked below, while 48 operators get 48.
  gui::grid_rows(operator_grid, n < shown_rows ? shown_rows : n);
  char label[16];
  for (int i = 1; i <= n; ++i) {
    std::snprintf(label, sizeof label, "%3d", i);
    gui::grid_row_label(operator_grid, i, label);
    gui::grid_put_cell(operator_grid, 1, i, d.rows[static_cast<std::size_t>(i - 1)]);
    // Needed on each filled row, since a smaller group shown earlier may have left it read-only.
    gui::grid_cell_state(operator_grid, 1, i, gui::field_enabled);
  }
  // Rows up to the sixth are blank and read-only: no stale operator stays.
  for (int i = n + 1; i <= shown_rows; ++i) {
    gui::grid_row_label(operator_grid, i, " ");
    gui::grid_put_cell(operator_grid, 1, i, " ");
    gui::grid_cell_state(operator_grid, 1, i, gui::field_read_only);
  }
  gui::dialog_put_string(other_text, d.other);
}

// The setting field is written back only when the step filled it.
void put_setting(const std::string& before, const std::string& after) {
  if (after != before) gui::dialog_put_string(1043, after);
}

void press(Calculator_State& s, int button) {
  // Kept beside the working copy because the view functions fill a blank setting through their
  // reference argument; put_setting compares the two to decide on writing back.
  const std::string typed = field(1043);
  std::string setting = typed;
  switch (button) {
    case 1009: {  // Go!
      const Command_Result r = Go(s, field(1008), setting);
      put_setting(typed, setting);
      show_messages(r);
      // Can hold together with errors: a good symbol with a bad setting shows its box and then the
      // group in its own setting.
      if (r.display) show_group(s.current);
      break;
    }
    case 1004: {  // SG from Generators
      const Command_Result r = Group_From_Generators(s, field(1037), setting);
      put_setting(typed, setting);
      show_messages(r);
      if (r.display) show_group(s.current);
      break;
    }
    case 1006: gui::dialog_put_string(other_text, Symbol_Operators_Text(s.current, chosen_radio())); break;
    case 1051: {  // Metrics Data
      std::string text;
      const Command_Result r = Metrics_Data(s, field(1045), field(1048), setting, text);
      put_setting(typed, setting);
      show_messages(r);
      if (r.display) gui::dialog_put_string(other_text, text);
      break;
    }
    case 1002: gui::dialog_put_string(other_text, Wyckoff_Text(s.current)); break;
    case 1039: gui::dialog_put_string(other_text, Extinctions_Text(s.current)); break;
    case 1040: {  // Orbit of an Atom
      std::string text;
      // The report is replaced on success alone, so a refused position leaves the previous text
      // standing.
      if (Orbit_Text(s.current, field(1042), text))
        gui::dialog_put_string(other_text, text);
      else
        korv::Error_Message("The coordinates in (x,y,z)-field are not correct!");
      break;
    }
    default: break;
  }
}

}  // namespace

int Groupcalc_Main(const std::string& resource_file) {
  static gui::ResourceSet set;
  if (!gui::resource_load_or_report(resource_file, set)) return 1;
  gui::open_main_window({"Symmetry Calculator", 20, 125, 0, 0, 0});
  gui::dialog_load(main_dialog);
  gui::dialog_show(gui::ShowMode::ClientArea);
  Calculator_State s;
  s.generator_failure = false;
  shown_radio = chosen_radio();
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  for (;;) {
    const gui::Message m = gui::wait_message();
    // Tested before the dialog filter below, so a close of the main window ends the loop whatever
    // dialog number the message carries.
    if (m.kind == gui::MessageKind::CloseRequest && m.window == 0) break;
    if (m.dialog != main_dialog) continue;
    if (m.kind == gui::MessageKind::PushButton) {
      press(s, m.value1);
    } else if (m.kind == gui::MessageKind::FieldChanged && m.value1 == radio_group && m.value2 == radio_group) {
      // A click on a radio button (each new choice is told as a change that
      // keeps the focus on the group): the grid shows the operator set chosen.
      show_group(s.current);
    }
  }
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(main_dialog);
  return 0;
}

}  // namespace groupcalc
