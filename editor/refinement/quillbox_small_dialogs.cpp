/*
 * Runs two dialogs that edit the refinement job in place, one for a pattern and one for a phase.
 * Each fills its grid from the model, keeps a Shown_Cells record of what was displayed, and hands
 * that record back when the cells are read on OK. The first dialog has its own message loop, while
 * the second describes itself in a Counted_Grid_Dialog and leaves the loop to
 * Run_Counted_Grid_Dialog. Values are written to the model cell by cell, so a refused OK followed
 * by Cancel does not undo them.
 */
#include "quillbox_small_dialogs.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "korv_gui.h"
#include "korv_messages.h"
#include "quillbox_codes.h"
#include "quillbox_counted_grid.h"
#include "quillbox_dialog_support.h"
#include "quillbox_run.h"
#include "refine_job_model.h"

namespace quillbox {

namespace gui = korv::gui;

namespace {

constexpr int absorption_dialog = 132, active_box = 1344, absorption_grid = 1103;
constexpr int vectors_dialog = 170, vector_count = 1347, minus_k_box = 1348, vectors_grid = 1349;
constexpr int refine_all = 1342, fix_all = 1343;
// Each slot indexes both Pattern_Values and Pattern_Codes, so a coefficient and its code stay
// paired.
constexpr int absorption_slots[3] = {10, 11, 12};  // P0_mabs, Cp_mabs, Tau_mabs
constexpr int max_vectors = 50;

// Used for the first fill and again as the grid's label_rows callback; the row count is set before
// the rows are labelled.
void label_vectors(int n) {
  gui::grid_rows(vectors_grid, n);
  for (int j = 1; j <= n; ++j) {
    // the number written (i3) and left-justified: "Vec #1"
    gui::grid_row_label(vectors_grid, j, "Vec #" + std::to_string(j));
  }
}

}  // namespace

void Microabsorption_Dialog(int p) {
  // Patterns count from 1; an index out of range returns before anything is loaded.
  if (p < 1 || p > refine::Job.Patterns.size()) return;
  refine::Refine_Pattern_Type& a = refine::Job.Patterns(p);
  if (!Load_Dialog_Captioned(absorption_dialog, "Micro-absorption parameters: Pattern" + std::to_string(p))) return;
  Count_Job_Codes();
  Shown_Cells shown;
  gui::grid_row_label(absorption_grid, 1, "Coefficents");
  // With MORE at 0 the cells are left unfilled, so ticking the box and pressing OK without typing
  // values is refused.
  if (a.MORE == 0) {
    gui::dialog_field_state(absorption_grid, gui::field_disabled);
  } else {
    gui::dialog_put_check_box(active_box, 1);
    // Values sit in odd columns with their codes to the right: k = 1 puts slot 11 in column 3 and
    // its code in column 4.
    for (int k = 0; k < 3; ++k)
      Show_Value_Code(shown, absorption_grid, 2 * k + 1, 1, a.Pattern_Values(absorption_slots[k]),
                      Code_Status(a.Pattern_Codes(absorption_slots[k])), "(f10.5)");
  }
  gui::dialog_show(gui::ShowMode::SemiModeless);
  // Field changes are needed only while this loop runs; every way out is a break, so the matching
  // call below always turns them off again.
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  for (;;) {
    const gui::Message m = gui::wait_message();
    if (m.kind == gui::MessageKind::CloseRequest) break;
    if (m.kind == gui::MessageKind::FieldChanged && m.dialog == absorption_dialog) {
      if (m.value2 == absorption_grid) Grid_Code_Toggled(m, 2, "(g12.5)");
      // The box set or cleared, not the focus moving to or from it.
      if (Changed_In_Place(m, absorption_dialog, active_box)) {
        int on = 0;
        gui::dialog_get_check_box(active_box, on);
        gui::dialog_field_state(absorption_grid, on ? gui::field_enabled : gui::field_disabled);
      }
      continue;
    }
    if (m.kind != gui::MessageKind::PushButton || m.dialog != absorption_dialog) continue;
    const int b = m.value1;
    if (b == 9) Show_Help_Page("dialog_refpatmicroabs.htm");
    if (b == 2) break;
    // The bulk buttons do nothing while the grid is disabled.
    if ((b == refine_all || b == fix_all) && Field_Enabled(absorption_dialog, absorption_grid))
      for (int k = 0; k < 3; ++k) Grid_Restatus(absorption_grid, 2 * k + 1, 1, b == refine_all ? "refin" : "fixed", "(f10.5)");
    if (b == 1) {
      int on = 0;
      gui::dialog_get_check_box(active_box, on);
      if (!on) {
        a.MORE = 0;  // the coefficients stay
        break;
      }
      // each value that reads goes into the job at once; MORE only when all do
      bool ok = true;
      gui::info_error();
      for (int k = 0; k < 3; ++k) {
        // While MORE is 0 the stored numbers are not in use, so the read starts from zero instead
        // of from them.
        float v = a.MORE != 0 ? a.Pattern_Values(absorption_slots[k]) : 0.0f;
        if (Read_Value_Cell(shown, absorption_grid, 2 * k + 1, 1, v))
          a.Pattern_Values(absorption_slots[k]) = v;
        else
          ok = false;
        Grid_Get_Code(absorption_grid, 2 * k + 2, 1, a.Pattern_Codes(absorption_slots[k]));
      }
      if (gui::info_error() != 0 || !ok) {
        korv::Error_Message("Some fields are undefined");
      } else {
        a.MORE = 1;
        break;
      }
    }
    gui::select_dialog(absorption_dialog);
  }
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(absorption_dialog);
}

void Kvectors_Dialog(int f) {
  if (f < 1 || f > refine::Job.Phases.size()) return;
  refine::Refine_Phase_Type& ph = refine::Job.Phases(f);
  char title[64];
  // The width of 2 pads the number: phase 2 gives "Phase 2", phase 12 gives "Phase12".
  std::snprintf(title, sizeof title, "Propagation vectors: Phase%2d", f);
  if (!Load_Dialog_Captioned(vectors_dialog, title)) return;
  gui::dialog_field_colours(vector_count, -1, gui::rgb_colour(255, 255, 0));
  Count_Job_Codes();
  Shown_Cells shown;
  // the vectors written in the control file: half the list when the -k
  // vectors have been appended to it
  const bool minus_k = ph.Nvk_Sign_Flag == "Y";
  // With the flag "Y" and Minus_K set, an Nvk of 6 shows 3 rows. The clamp keeps the row count
  // between 0 and max_vectors.
  const int n = std::clamp(minus_k && ph.Minus_K ? ph.Nvk / 2 : ph.Nvk, 0, max_vectors);
  gui::dialog_put_integer(vector_count, n);
  if (n == 0) {
    gui::dialog_field_state(vectors_grid, gui::field_disabled);
    gui::dialog_field_state(minus_k_box, gui::field_disabled);
  } else {
    gui::dialog_put_check_box(minus_k_box, minus_k ? 1 : 0);
    label_vectors(n);
    for (int j = 1; j <= n; ++j)
      for (int q = 1; q <= 3; ++q)
        Show_Value_Code(shown, vectors_grid, 2 * q - 1, j, ph.Kvec_Values(j, q), Code_Status(ph.Kvec_Codes(j, q)),
                        "(f12.5)");
  }
  gui::dialog_show(gui::ShowMode::SemiModeless);
  Counted_Grid_Dialog g;
  g.dialog = vectors_dialog, g.count_field = vector_count, g.grid = vectors_grid, g.max_rows = max_vectors;
  g.value_columns = {1, 3, 5}, g.code_step = 2, g.followers = {minus_k_box};
  g.refine_all = refine_all, g.fix_all = fix_all;
  g.format = "(f12.5)", g.help_page = "dialog_refphapropvec.htm";
  g.label_rows = label_vectors;
  // Captures locals by reference, so it may run only while this function is active. Returning
  // false refuses the OK.
  g.accept = [&]() {
    int k = 0, box = 0;
    gui::info_error();
    if (!gui::dialog_get_integer(vector_count, k) || k < 0 || k > max_vectors) {
      gui::info_error();
      korv::Error_Message("Some fields are undefined");
      return false;
    }
    gui::dialog_get_check_box(minus_k_box, box);
    // the vectors that read, the count and the flag go into the job at once,
    // also when a cell does not read (its value stays as it was)
    bool ok = true;
    for (int j = 1; j <= k; ++j)
      for (int q = 1; q <= 3; ++q) {
        // Rows beyond the n first shown start from zero, with their code cleared below, so nothing
        // left in the model there shows through. With n = 2 and k = 3, only row 3 does so.
        float x = j <= n ? ph.Kvec_Values(j, q) : 0.0f;
        // The read stands left of && so that one failed cell does not stop the later ones from
        // being read.
        ok = Read_Value_Cell(shown, vectors_grid, 2 * q - 1, j, x) && ok;
        if (j > n) ph.Kvec_Codes(j, q) = 0.0f;
        ph.Kvec_Values(j, q) = x;
        Grid_Get_Code(vectors_grid, 2 * q, j, ph.Kvec_Codes(j, q));
      }
    // the flag follows the box, disabled or not (0 vectors with the box set: "Y")
    ph.Nvk_Sign_Flag = box ? "Y" : "N";
    // Mirrors the halving done on opening: 3 rows with the box and Minus_K set store 6. Without
    // Minus_K the plain count is stored, and ticking the box does not set Minus_K here.
    ph.Nvk = box && ph.Minus_K ? 2 * k : k;
    if (!box) ph.Minus_K = false;
    if (gui::info_error() != 0 || !ok) {
      korv::Error_Message("Some fields are undefined");
      return false;
    }
    return true;
  };
  Run_Counted_Grid_Dialog(g, shown, n);
  gui::dialog_unload(vectors_dialog);
}

}  // namespace quillbox
