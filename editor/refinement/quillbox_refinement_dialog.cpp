/*
 * Runs a modal-style message loop over dialog 104, which edits the global refine::Job through a
 * main page and two sets of tab pages. The pages repeat the same control numbers, so the currently
 * selected dialog is shared state: code selects a page, works on its fields and then selects 104
 * again. The refresh functions carry the model into a page, and store_main carries the fields back
 * when button 1 ends the loop. Buttons on the pages open further dialogs, some called directly and
 * some through slots that may be empty. The model is copied before such a dialog opens, so that
 * its edit can be checked afterwards.
 */
#include "quillbox_refinement_dialog.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "korv_gui.h"
#include "korv_messages.h"
#include "quillbox_atom_dialogs.h"
#include "quillbox_background.h"
#include "quillbox_dialog_support.h"
#include "quillbox_small_dialogs.h"
#include "quillbox_main_window.h"
#include "quillbox_files.h"
#include "quillbox_run.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"

namespace quillbox {

namespace gui = korv::gui;

// A default-constructed std::function is empty and tests false, so until a slot is filled the
// refresh functions grey its button.
Refinement_Page_Dialogs_Type Refinement_Page_Dialogs;

namespace {

constexpr int refinement_dialog = 104;
constexpr int pattern_tab = 1051, phase_tab = 1093;
constexpr int pattern_pages[] = {124, 125, 151, 272, 273, 274, 275};
// Indexed by phase number less one. The numbers are not ascending: phase 1 is page 263 and phase 2
// is page 262, so sorting them would swap the two pages.
constexpr int phase_pages[] = {263, 262, 264, 290, 298, 306, 314, 322, 330, 338, 346, 354, 362, 370, 378, 386};
constexpr int max_pattern_pages = 7, max_phase_pages = 16;
constexpr int cycles = 1045, eps_field = 1049, dum_list = 1041, dum_box = 1059, ordering = 1212;
// The order follows Relax(1) to Relax(4), not the control numbers: Relax(2) is field 1054 and
// Relax(3) is field 1053.
constexpr int relax_fields[4] = {1052, 1054, 1053, 1055};  // R_at, R_an, R_pr, R_gl
constexpr int weighting = 1209, reduction = 1094;
constexpr int background = 1125, instrumental = 1127, micro_absorption = 1126;
constexpr int atoms = 1034, prop_vectors = 1273, profile = 1271, micro_structure = 1346, hkl_shifts = 1383,
              further = 1396;
constexpr int pattern_buttons = 1190;  // radio buttons 1190 .. 1196: the pattern of the phase buttons

// The count is held to the size of the array, so an index from 1 to npatt() can be used on
// Patterns: NPATT 3 with two stored patterns gives 2.
int npatt() { return std::clamp(refine::Run_Dimensions.NPATT, 0, refine::Job.Patterns.size()); }
int nph() { return std::clamp(refine::Job.Options.Nph, 0, refine::Job.Phases.size()); }

// The range tests come before the indexing, so callers may pass 0 or a number past the end and get
// false.
bool contributes(int f, int p) {
  return p >= 1 && p <= npatt() && f >= 1 && f <= refine::Job.Patterns(p).Phase.size() &&
         refine::Job.Patterns(p).Phase(f).Contribution != 0;
}

// The pattern chosen on the page of phase f (0: none).
int chosen_pattern(int f) {
  // The radio buttons are read from the phase's own page. Dialog 104 is selected on return, so a
  // caller still working on the page must select it again.
  if (f < 1 || f > max_phase_pages) return 0;
  gui::select_dialog(phase_pages[f - 1]);
  int chosen = 0;
  gui::dialog_get_option(pattern_buttons, chosen);
  gui::select_dialog(refinement_dialog);
  return chosen;
}

// Acts on the selected dialog, so the phase's page must be selected first.
void choose_pattern(int k) { gui::dialog_put_option(pattern_buttons, k); }

// Eps as (f5.2); a field left alone keeps the model's value whole.
void put_eps(float eps) { gui::dialog_put_real(eps_field, eps, "(f5.2)"); }

// The texts shown, so that a field left alone keeps the model's value.
struct Shown_Text {
  // Entry 0 is the text of Eps, entries 1 to 4 are those of Relax(1) to Relax(4).
  std::string text[8];
  int dum_item = 0;
};

std::string field_text(int control) {
  std::string t;
  gui::dialog_get_string(control, t);
  return t;
}

// A real field into v, kept while it shows what was put or holds no number.
void read_real(int control, const std::string& shown, float& v) {
  // The comparison is on the text, not the number: an Eps of 0.0035 shows as 0.00, and reading
  // that back would store 0.
  if (field_text(control) == shown) return;
  float x = 0.0f;
  if (gui::dialog_get_real(control, x)) v = x;
}

// The main and pattern pages; a field that holds no number keeps its value.
void store_main(const Shown_Text& shown) {
  // Edits go to a copy taken now, not when the dialog opened, so options changed meanwhile by a
  // page's dialog are kept.
  refine::Run_Options_Type o = refine::Job.Options;
  std::vector<std::pair<int, int>> pages;  // Ste, Iwg per pattern
  gui::select_dialog(refinement_dialog);
  gui::info_error();
  gui::dialog_get_integer(cycles, o.NCY);
  read_real(eps_field, shown.text[0], o.Eps);
  for (int k = 0; k < 4; ++k) read_real(relax_fields[k], shown.text[k + 1], o.Relax(k + 1));
  int entry = 1;
  gui::dialog_get_option(ordering, entry);
  // List items count from 1 and Ias from 0, so item 2 stores 1.
  if (entry == 1 || entry == 2) o.Ias = entry - 1;
  int box = 0, item = 0;
  gui::dialog_get_check_box(dum_box, box);
  gui::dialog_get_option(dum_list, item);
  // The ticked box wins over the list. Once it is cleared, the list item is stored even if
  // unchanged, since 3 has no item of its own: Dum 3 with item 1 becomes 0.
  if (box) {
    o.Dum = 3;
  } else if ((item != shown.dum_item || o.Dum == 3) && item >= 1 && item <= 3) {
    o.Dum = item - 1;  // a code outside the list stays while the list is left alone
  }
  for (int p = 1; p <= std::min(npatt(), max_pattern_pages); ++p) {
    // Every pattern page has its own reduction and weighting controls under the same numbers, so
    // the page must be selected before they are read.
    gui::select_dialog(pattern_pages[p - 1]);
    int ste = refine::Job.Patterns(p).Ste, iwg = refine::Job.Patterns(p).Iwg;
    gui::dialog_get_integer(reduction, ste);
    // Starting at 0, outside the items 1 to 3, lets Iwg keep its value when no item is reported.
    int w = 0;
    gui::dialog_get_option(weighting, w);
    if (w >= 1 && w <= 3) iwg = w - 1;
    pages.emplace_back(ste, iwg);
  }
  gui::select_dialog(refinement_dialog);
  // a field that holds no number has kept its value
  gui::info_error();
  refine::Job.Options = o;
  // Entry k was collected from pattern k + 1. Patterns beyond the seventh have no page and are not
  // touched.
  for (size_t k = 0; k < pages.size(); ++k) {
    refine::Job.Patterns(static_cast<int>(k) + 1).Ste = pages[k].first;
    refine::Job.Patterns(static_cast<int>(k) + 1).Iwg = pages[k].second;
  }
}

void refused(const std::string& what) { korv::Info_Message(what + " is not part of this build of the editor."); }

}  // namespace

int Pattern_Page(int p) { return p >= 1 && p <= max_pattern_pages ? pattern_pages[p - 1] : 0; }
int Phase_Page(int f) { return f >= 1 && f <= max_phase_pages ? phase_pages[f - 1] : 0; }

void Refresh_Pattern_Tab(int p) {
  // Page 1 can still be seen when there is no pattern, so its controls are greyed and nothing is
  // read from the model.
  if (npatt() == 0) {
    gui::select_dialog(pattern_pages[0]);
    for (int c : {background, instrumental, micro_absorption, reduction, weighting})
      gui::dialog_field_state(c, gui::field_disabled);
    gui::select_dialog(refinement_dialog);
    return;
  }
  if (p >= 1 && p <= max_pattern_pages) {
    // The tab control belongs to dialog 104, the fields below to the page, hence the two
    // selections.
    gui::select_dialog(refinement_dialog);
    gui::dialog_tab_on_top(pattern_tab, p);
    gui::select_dialog(pattern_pages[p - 1]);
  }
  if (p >= 1 && p <= npatt()) {
    const refine::Refine_Pattern_Type& pat = refine::Job.Patterns(p);
    gui::dialog_put_integer(reduction, pat.Ste);
    if (pat.Iwg >= 0 && pat.Iwg <= 2) gui::dialog_put_option(weighting, pat.Iwg + 1);
    // The sign is held apart in Bkg_Sign: Nba 2 with a negative sign gives -2, the value that
    // greys Background.
    const int nba = pat.Nba * (pat.Bkg_Sign < 0 ? -1 : 1);
    if (nba == -2) gui::dialog_field_state(background, gui::field_disabled);
    // single-crystal data (Cry not 0) have no background, instrument or micro-absorption
    if (refine::Job.Options.Cry != 0)
      for (int c : {background, instrumental, micro_absorption}) gui::dialog_field_state(c, gui::field_disabled);
    // Micro-absorption needs Job 0 or 2 together with Ilo 0; Job 1, for example, greys it.
    if ((pat.Job != 0 && pat.Job != 2) || pat.Ilo != 0) gui::dialog_field_state(micro_absorption, gui::field_disabled);
  }
  // dialogs not part of this build cannot be opened
  if (!Refinement_Page_Dialogs.Instrument) gui::dialog_field_state(instrumental, gui::field_disabled);
  gui::select_dialog(refinement_dialog);
}

void Refresh_Phase_Tab(int f) {
  const int phase_buttons[] = {profile, micro_structure, hkl_shifts, further};
  if (nph() == 0) {
    gui::select_dialog(phase_pages[0]);
    gui::dialog_field_state(atoms, gui::field_disabled);
    gui::dialog_field_state(prop_vectors, gui::field_disabled);
    gui::dialog_field_state(pattern_buttons, gui::field_disabled);
    for (int c : phase_buttons) gui::dialog_field_state(c, gui::field_disabled);
    gui::select_dialog(refinement_dialog);
    return;
  }
  if (f >= 1 && f <= max_phase_pages) {
    gui::select_dialog(refinement_dialog);
    gui::dialog_tab_on_top(phase_tab, f);
    gui::select_dialog(phase_pages[f - 1]);
  }
  const int n = npatt();
  // Radio item p stands for pattern p. With one pattern, items 2 to 7 are disabled here, and the
  // next loop disables those the phase does not contribute to.
  for (int p = n + 1; p <= max_pattern_pages; ++p) gui::dialog_option_enable(pattern_buttons, p, false);
  for (int p = 1; p <= std::min(n, max_pattern_pages); ++p)
    if (!contributes(f, p)) gui::dialog_option_enable(pattern_buttons, p, false);
  int first = 0;
  for (int p = 1; p <= n && first == 0; ++p)
    if (contributes(f, p)) first = p;
  if (first == 0) {
    for (int c : phase_buttons) gui::dialog_field_state(c, gui::field_disabled);
  } else {
    // each refresh chooses the first pattern the phase is in
    if (first <= max_pattern_pages) choose_pattern(first);
    if (std::abs(refine::Job.Patterns(first).Phase(f).Irf) == 4) {
      gui::dialog_put_string(profile, "Intensities");
      gui::dialog_field_state(micro_structure, gui::field_disabled);
    }
  }
  if (f >= 1 && f <= nph()) {
    // The sign of Jbt does not matter here: -3 greys Atoms just as 3 does.
    const int jbt = std::abs(refine::Job.Phases(f).Jbt);
    if (jbt == 2 || jbt == 3) gui::dialog_field_state(atoms, gui::field_disabled);
  }
  // dialogs not part of this build cannot be opened
  const int chosen = chosen_pattern(f);
  // chosen_pattern has just selected dialog 104, so the page is selected again before its buttons
  // are greyed.
  if (f >= 1 && f <= max_phase_pages) gui::select_dialog(phase_pages[f - 1]);
  // The chosen pattern can be 0, so contributes must be tested before Patterns is indexed with it.
  const bool intensities =
      f >= 1 && f <= nph() && contributes(f, chosen) && std::abs(refine::Job.Patterns(chosen).Phase(f).Irf) == 4;
  // One button serves two slots, and it is greyed when the slot matching the chosen pattern's Irf
  // is empty.
  if (!(intensities ? static_cast<bool>(Refinement_Page_Dialogs.Intensities) : static_cast<bool>(Refinement_Page_Dialogs.Profile)))
    gui::dialog_field_state(profile, gui::field_disabled);
  if (!Refinement_Page_Dialogs.Size_Strain) gui::dialog_field_state(micro_structure, gui::field_disabled);
  if (!Refinement_Page_Dialogs.HKL_Shifts) gui::dialog_field_state(hkl_shifts, gui::field_disabled);
  if (!Refinement_Page_Dialogs.Further || f < 1 || f > nph() || std::abs(refine::Job.Phases(f).Jbt) != 4)
    gui::dialog_field_state(further, gui::field_disabled);
  gui::select_dialog(refinement_dialog);
}

void Refinement_Dialog() {
  if (!gui::dialog_load(refinement_dialog)) return;
  refine::Job_Model_Type& job = refine::Job;
  int p = npatt() >= 1 ? 1 : 0;
  int f = nph() >= 1 ? 1 : 0;
  // A single phase and a single pattern can only belong together. Setting this before the pages
  // are filled makes contributes(1, 1) true, so the phase's buttons are not greyed for want of a
  // pattern.
  if (npatt() == 1 && nph() == 1 && job.Patterns(1).Phase.size() >= 1) job.Patterns(1).Phase(1).Contribution = 1;
  for (int k = npatt() + 1; k <= max_pattern_pages; ++k) gui::dialog_tab_enable(pattern_tab, k, false);
  for (int k = nph() + 1; k <= max_phase_pages; ++k) gui::dialog_tab_enable(phase_tab, k, false);
  const refine::Run_Options_Type& o = job.Options;
  gui::dialog_put_integer(cycles, o.NCY);
  put_eps(o.Eps);
  for (int k = 0; k < 4; ++k) gui::dialog_put_real(relax_fields[k], o.Relax(k + 1), "(f5.2)");
  // A code outside 0 to 3 selects no item here; store_main leaves such a code alone unless the
  // list or the box is changed.
  if (o.Dum >= 0 && o.Dum <= 2) gui::dialog_put_option(dum_list, o.Dum + 1);
  if (o.Dum == 3) {
    gui::dialog_field_state(dum_list, gui::field_disabled);
    gui::dialog_put_check_box(dum_box, 1);
  }
  if (o.Ias == 0 || o.Ias == 1) gui::dialog_put_option(ordering, o.Ias + 1);
  Shown_Text shown;
  // Read back after the fields are filled and before the user can type, so the texts are the
  // rounded ones that store_main compares with.
  shown.text[0] = field_text(eps_field);
  for (int k = 0; k < 4; ++k) shown.text[k + 1] = field_text(relax_fields[k]);
  gui::dialog_get_option(dum_list, shown.dum_item);
  // every page set once, then the first ones on top
  for (int k = std::min(npatt(), max_pattern_pages); k >= 1; --k) Refresh_Pattern_Tab(k);
  // Index 0 leads to the branch that greys the whole first page.
  if (npatt() == 0) Refresh_Pattern_Tab(0);
  for (int k = std::min(nph(), max_phase_pages); k >= 1; --k) Refresh_Phase_Tab(k);
  if (nph() == 0) Refresh_Phase_Tab(0);
  gui::select_dialog(refinement_dialog);
  gui::dialog_show(gui::ShowMode::SemiModeless);
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  gui::enable_message(gui::MessageKind::TabChanged, true);
  // Gives the page's number counted from 1, or 0 when the message came from another dialog, which
  // the tests below take as no change.
  auto page_index = [](int dialog, const int* pages, int n) {
    for (int k = 0; k < n; ++k)
      if (pages[k] == dialog) return k + 1;
    return 0;
  };
  for (;;) {
    const gui::Message m = gui::wait_message();
    // Closing the window ends the loop as button 2 does: the fields of this dialog are not stored.
    if (m.kind == gui::MessageKind::CloseRequest) break;
    if (m.kind == gui::MessageKind::TabChanged) {
      if (m.value1 == pattern_tab) {
        p = m.value2;
        Refresh_Pattern_Tab(p);
      } else if (m.value1 == phase_tab) {
        f = m.value2;
        Refresh_Phase_Tab(f);
      }
      gui::select_dialog(refinement_dialog);
      continue;
    }
    if (m.kind == gui::MessageKind::FieldChanged) {
      // The box set or cleared, not the focus moving to or from it.
      if (Changed_In_Place(m, refinement_dialog, dum_box)) {
        int on = 0;
        gui::dialog_get_check_box(dum_box, on);
        gui::dialog_field_state(dum_list, on ? gui::field_disabled : gui::field_enabled);
      }
      continue;
    }
    if (m.kind != gui::MessageKind::PushButton) continue;
    // The button's own page decides which pattern or phase is meant, so p and f agree with the
    // page pressed.
    if (const int k = page_index(m.dialog, pattern_pages, max_pattern_pages)) p = k;
    if (const int k = page_index(m.dialog, phase_pages, max_phase_pages)) f = k;
    const int b = m.value1;
    // a page's dialog: what it stored must be what the control file can hold
    const bool page_dialog = b == background || b == instrumental || b == micro_absorption || b == atoms ||
                             b == prop_vectors || b == further || b == hkl_shifts || b == profile || b == micro_structure;
    std::optional<refine::Job_Model_Type> before;
    // Must be taken before the dialog opens, as that dialog may change the model directly. Buttons
    // 1, 2 and 9 need no copy.
    if (page_dialog) before = refine::Job;
    if (b == background) {
      Open_Background_Dialog(p);
    } else if (b == instrumental) {
      if (Refinement_Page_Dialogs.Instrument) Refinement_Page_Dialogs.Instrument(p);
    } else if (b == micro_absorption) {
      Microabsorption_Dialog(p);
    } else if (b == atoms) {
      Open_Atoms_Dialog(f);
    } else if (b == prop_vectors) {
      Kvectors_Dialog(f);
    } else if (b == further && Refinement_Page_Dialogs.Further) {
      // The radio choice is read at the press, since the loop does not track it. With no valid
      // choice, contributes is false and nothing opens.
      const int n = chosen_pattern(f);
      if (contributes(f, n)) Refinement_Page_Dialogs.Further(f, n);
    } else if (b == hkl_shifts && Refinement_Page_Dialogs.HKL_Shifts) {
      const int n = chosen_pattern(f);
      if (contributes(f, n)) Refinement_Page_Dialogs.HKL_Shifts(f, n);
    } else if (b == profile) {
      const int n = chosen_pattern(f);
      if (contributes(f, n)) {
        // Decided by the pattern chosen now, which may differ from the one the page was refreshed
        // with.
        const bool intensities = std::abs(refine::Job.Patterns(n).Phase(f).Irf) == 4;
        if (intensities && Refinement_Page_Dialogs.Intensities) Refinement_Page_Dialogs.Intensities(f, n);
        if (!intensities && Refinement_Page_Dialogs.Profile) Refinement_Page_Dialogs.Profile(f, n);
      }
    } else if (b == micro_structure && Refinement_Page_Dialogs.Size_Strain) {
      const int n = chosen_pattern(f);
      if (contributes(f, n)) Refinement_Page_Dialogs.Size_Strain(f, n);
    } else if (b == profile || b == micro_structure || b == hkl_shifts || b == further) {
      // Reached when the slot tested in a branch above is empty.
      refused("This dialog");
    } else if (b == 9) {
      Show_Help_Page("dialog_refinement.htm");
    } else if (b == 2) {
      break;
    } else if (b == 1) {
      store_main(shown);
      break;
    }
    if (before) Keep_Writable_Edit(*before);
    // Whatever the branch selected, the next round starts with dialog 104 selected.
    gui::select_dialog(refinement_dialog);
  }
  // All ways out of the loop pass here, so both message kinds are off again before the dialog is
  // unloaded.
  gui::enable_message(gui::MessageKind::TabChanged, false);
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(refinement_dialog);
}

void Install_Refinement_Dialogs() { Job_Dialogs.Refinement = Refinement_Dialog; }

}  // namespace quillbox
