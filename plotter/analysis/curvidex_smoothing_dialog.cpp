/*
 * Runs the one dialog shared by both smoothing commands, turns its fields into a Smoothing_Request
 * and applies it after the dialog has closed. The two public functions differ only in the fourier
 * flag, which sets the label, the use of the window field and the filter.
 */
#include <filesystem>
#include <string>
#include <vector>

#include "curvidex_dialog_loop.h"
#include "curvidex_smoothing.h"
#include "korv_gui.h"
#include "korv_messages.h"

namespace curvidex {

namespace gui = korv::gui;

namespace {

constexpr int Dlg_Smoothing = 140, Order_Label = 1329, Window_Field = 1282, Apply_Over = 1020, New_Profile = 1330,
              Efficiency_Box = 1647;

// The new-profile box is offered with "First profile" only.
void follow_choice() {
  // The preset 1 matches the "First profile" choice, the only one that leaves the new-profile box
  // enabled.
  int choice = 1;
  gui::dialog_get_option(Apply_Over, choice);
  gui::dialog_field_state(New_Profile, choice == 1 ? 1 : 0);
}

void Smoothing_Dialog(bool fourier, bool single, void (*expose)()) {
  if (!gui::dialog_load(Dlg_Smoothing)) return;
  gui::dialog_put_string(Order_Label, fourier ? "No. points for Fourier window" : "Select order polynomial");
  gui::dialog_put_integer(Window_Field, 5);
  // The efficiency box stays offered; only the Fourier command reads it.
  if (!fourier) gui::dialog_field_state(Window_Field, 0);
  if (single) gui::dialog_field_state(Apply_Over, 0);
  gui::dialog_show(gui::ShowMode::SemiModeless);
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  Smoothing_Request r;
  r.fourier = fourier;
  // Stays false on cancel, on a bad window or when the message loop ends by itself; in those cases
  // the store is not touched.
  bool go = false;
  gui::Message m;
  while (Next_Dialog_Message(Dlg_Smoothing, expose, m)) {
    if (m.dialog != Dlg_Smoothing) continue;
    if (m.kind == gui::MessageKind::FieldChanged) {
      // The dialog has to be re-read here because the box's state depends on the choice just made.
      follow_choice();
      continue;
    }
    const int b = Dialog_Button(Dlg_Smoothing, m);
    if (b == 2) break;
    if (b != 1) continue;
    int choice = 1, box = 0;
    gui::dialog_get_option(Apply_Over, choice);
    r.all_profiles = choice == 2;
    gui::dialog_get_check_box(New_Profile, box);
    r.create_new = box != 0;
    gui::dialog_get_check_box(Efficiency_Box, box);
    r.efficiency_file = fourier && box != 0;
    if (fourier) {
      const bool read = gui::dialog_get_integer(Window_Field, r.window);
      gui::info_error();
      // A window that cannot be read or lies outside 1 to 250 closes the dialog after the error
      // box, so the command must be started again.
      if (!read || r.window < 1 || r.window > 250) {
        korv::Error_Message("Incorrect value of parameter ");
        break;
      }
    }
    go = true;
    break;
  }
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(Dlg_Smoothing);
  if (!go) return;
  // The question is asked only when the request can lead to a file being written and one exists
  // already. Any answer but Yes drops just the efficiency file; the smoothing still goes ahead.
  if (r.efficiency_file && !r.all_profiles && r.create_new && std::filesystem::exists(Efficiency_File_Name) &&
      gui::message_box(gui::BoxButtons::YesNo, gui::BoxIcon::Question, 2,
                       std::string("The file ") + Efficiency_File_Name + " exists. Replace it?", "Warning") !=
          gui::exit_yes)
    r.efficiency_file = false;
  std::vector<std::string> messages;
  Smooth_Profiles(r, messages);
  // Messages are shown whatever Smooth_Profiles returned, because a successful run can also carry
  // some, such as profiles skipped for their type.
  for (const std::string& text : messages) korv::Error_Message(text);
}

}  // namespace

void Polynomial_Smoothing(bool single, void (*expose)()) { Smoothing_Dialog(false, single, expose); }
void Fourier_Smoothing(bool single, void (*expose)()) { Smoothing_Dialog(true, single, expose); }

}  // namespace curvidex
