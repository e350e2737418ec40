/*
 * Runs the dialog that sets the three tube wavelengths of profile 1. The stored K-alpha1 picks the
 * anode shown at the start, and each new choice refills the grid. OK reads the grid and not the
 * table, so a chosen anode's values can still be edited before they are stored.
 */
#include "curvidex_anode_lines.h"

#include <cmath>
#include <string>

#include "curvidex_dialog_loop.h"
#include "curvidex_profile_store.h"
#include "korv_gui.h"
#include "korv_messages.h"
#include "korv_text.h"

namespace curvidex {

namespace gui = korv::gui;

namespace {

constexpr int Dlg_Spectral_Lines = 191, Anode_List = 1712, Lambda_Grid = 1713;

void clear_rows() {
  for (int r = 1; r <= 3; ++r) gui::grid_put_cell(Lambda_Grid, 1, r, "");
}

void put_anode(int record) {
  const Anode_Line_Record& a = Anode_Lines[static_cast<size_t>(record - 1)];
  gui::grid_put_cell_real(Lambda_Grid, 1, 1, a.k_alpha1, "(f8.5)");
  gui::grid_put_cell_real(Lambda_Grid, 1, 2, a.k_alpha2, "(f8.5)");
  gui::grid_put_cell_real(Lambda_Grid, 1, 3, a.k_beta, "(f8.5)");
}

void put_tungsten() {
  gui::grid_put_cell_real(Lambda_Grid, 1, 4, Tungsten_L_Alpha1, "(f8.5)");
  // State 2 makes the cell read-only: the tungsten line is shown but never stored.
  gui::grid_cell_state(Lambda_Grid, 1, 4, 2);
}

// The list's choice: "User define" empties rows 1-3, an anode fills them.
void show_choice(int item) {
  // Item 1 is "User define", so items run one ahead of the records: item 4 is record 3, CU.
  if (item >= 2 && item <= 8) put_anode(item - 1);
  else clear_rows();
  put_tungsten();
}

// OK: true when the three wavelengths were read and none is zero or below.
bool take_values(Diffraction_Pattern& p) {
  // Called for its effect: it clears an older error, so that the check after the loop sees only
  // failures of this reading.
  gui::info_error();
  // conv(3) is left out because it holds the K-alpha ratio, not a wavelength.
  float* target[3] = {&p.conv(1), &p.conv(2), &p.conv(4)};
  for (int r = 1; r <= 3; ++r) {
    std::string text;
    gui::grid_get_cell(Lambda_Grid, 1, r, text);
    // A blank cell keeps the profile's present value, which the check for zeros below then judges.
    if (korv::trimmed(text).empty()) continue;
    double v = 0.0;
    // A cell that is no number is passed over; the rows around it are stored.
    if (gui::grid_get_cell_real(Lambda_Grid, 1, r, v)) *target[r - 1] = static_cast<float>(v);
  }
  if (gui::info_error() != 0) {
    korv::Error_Message("Some values were undefined");
    return false;
  }
  // The limit is the smallest normal float, and the negated comparison also refuses a NaN. The
  // values are already in the profile by now, so a refusal does not take them back.
  for (float* v : target)
    if (!(*v > 1.1754944e-38f)) {
      korv::Error_Message("One or more values were zeros!");
      return false;
    }
  return true;
}

}  // namespace

int Anode_Of_Wavelength(float lambda) {
  // Written as a negation so that a NaN also gives 0.
  if (!(lambda > 0.05f)) return 0;
  for (size_t i = 0; i < Anode_Lines.size(); ++i)
    if (std::fabs(Anode_Lines[i].k_alpha1 - lambda) <= 0.01f) return static_cast<int>(i) + 1;
  return 0;
}

void Spectral_Lines_Dialog() {
  if (Profile_Store.nperfiles < 1) return;
  if (!gui::dialog_load(Dlg_Spectral_Lines)) return;
  static const char* const Line_Names[4] = {"K-alpha1", "K-alpha2", "K-beta", "L-alpha1 (W)"};
  for (int r = 1; r <= 4; ++r) gui::grid_row_label(Lambda_Grid, r, Line_Names[r - 1]);
  Diffraction_Pattern& p = Profile_Store.pattern(1);
  const int record = Anode_Of_Wavelength(p.conv(1));
  int item = record + 1;
  gui::dialog_put_option(Anode_List, item);
  show_choice(item);
  gui::dialog_show(gui::ShowMode::SemiModeless);
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  gui::Message m;
  while (Next_Dialog_Message(Dlg_Spectral_Lines, nullptr, m)) {
    if (m.dialog != Dlg_Spectral_Lines) continue;
    // A new choice of the list, also one not yet left for another field.
    int now = item;
    gui::dialog_get_option(Anode_List, now);
    // Refilling only on a real change matters: doing it at every message would overwrite cells the
    // user has typed.
    if (now != item) {
      item = now;
      show_choice(item);
    }
    if (m.kind != gui::MessageKind::PushButton) continue;
    if (m.value1 == 2) break;
    // A refused OK keeps the dialog open for correction.
    if (m.value1 == 1 && take_values(p)) break;
  }
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(Dlg_Spectral_Lines);
}

}  // namespace curvidex
