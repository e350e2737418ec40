/*
 * Lets the user pick a file format from a list and turns the chosen position into a format code
 * and an open-file filter. The three list dialogs share one routine, which is given the list, its
 * first code and a memory kept in p.dialogs between openings. The callers store the code in
 * command.format_code, and the profile one also raises a kind flag. The INSTRM=11 question works
 * apart from the lists.
 */
#include "curvidex_format_dialogs.h"

#include <vector>

#include "curvidex_plot_text.h"
#include "curvidex_texts.h"
#include "korv_gui.h"

namespace curvidex_classic {

namespace gui = korv::gui;

namespace {

// One of the three lists: its dialog, first code, entries and default.
struct Format_List {
  int dialog;
  int first_code;
  const Array1<Format_File_Entry>* entries;
  int default_code;
  Format_Dialog_Memory* memory;
};

// Items: the caption label 1, the group 2, the radio group 3, OK 4, Cancel 5.
constexpr int radio_item = 3, ok_item = 4;

// The chosen code, or 0 after Cancel; the filter from the list as it is now.
int choose_format(const Format_List& l, Format_Filter& filter) {
  Format_Dialog_Memory& m = *l.memory;
  const int n = l.entries->size();
  if (m.labels.empty()) {
    for (int k = 1; k <= n; ++k) m.labels.push_back(trimmed((*l.entries)(k).label));
    // Code to position in the list: default 56 with first code 51 gives entry 6. A default outside
    // the list selects entry 1.
    const int d = l.default_code - l.first_code + 1;
    m.choice = d >= 1 && d <= n ? d : 1;
  }
  if (!gui::dialog_load(l.dialog)) return 0;
  gui::dialog_put_items(radio_item, m.labels, m.choice);
  const int button = gui::dialog_show();
  int k = 0;
  if (button == ok_item) gui::dialog_get_option(radio_item, k);
  gui::dialog_unload(l.dialog);
  // The labels date from the first opening while n is the present list size, so k is checked
  // against n before it indexes the entries.
  if (button != ok_item || k < 1 || k > n) return 0;
  m.choice = k;
  filter.label = (*l.entries)(k).label;
  filter.patterns = (*l.entries)(k).filter;
  // Position back to code: entry 3 of the list starting at 51 gives 51 - 1 + 3 = 53.
  return l.first_code - 1 + k;
}

}  // namespace

void dialog_box_format(curvidex_params& p, const Plot_Settings_Type& s, Format_Filter& filter) {
  // The help text's section on the formats beside the dialog, when asked.
  if (s.help_file) curvidex_ins_text(p, "the data files format:", "1.2  open ");
  p.state.command.format_code = choose_format(
      {format_dialog_id, 1, &p.store.curvidex_data_file, s.default_pattern_format, &p.dialogs.pattern_format},
      filter);
  close_text_window(p.plot.help_window);
}

void dialog_box_format_raw_data(curvidex_params& p, const Plot_Settings_Type& s, Format_Filter& filter) {
  if (s.help_file) curvidex_ins_text(p, "the raw data files format:", "1.2  open ");
  // Format_List holds only a pointer to the entries, so this array needs a name that lives until
  // choose_format returns.
  const Array1<Format_File_Entry> raw = raw_format_choices();
  p.state.command.format_code =
      choose_format({raw_format_dialog_id, 51, &raw, s.default_raw_format, &p.dialogs.raw_format}, filter);
  close_text_window(p.plot.help_window);
}

void select_rietveld_format(curvidex_params& p, const Plot_Settings_Type& s, Format_Filter& filter) {
  const int code = choose_format(
      {profile_format_dialog_id, 100, &p.store.prof_fit_file, s.default_profile_format, &p.dialogs.profile_format},
      filter);
  p.state.command.format_code = code;
  p.dialogs.dialog_accepted = code != 0 ? 1 : 0;
  Data_Kind_State& k = p.state.kind;
  // The order follows the codes from 100 up: 102 takes index 2, jana_prf_file. A new profile
  // format needs its flag at the matching place and the upper bound below raised.
  bool* flags[] = {&k.fit_profile_file, &k.prf_file,  &k.jana_prf_file, &k.rietan_pat_file,
                   &k.gra_file,         &k.cif_profile_file, &k.xnd_file};
  if (code >= 100 && code <= 106) *flags[code - 100] = true;
}

void instrm11_data_type(curvidex_params& p, int& normalised) {
  // Cleared first, so a dialog that fails to load leaves the same result as Cancel.
  p.dialogs.dialog_accepted = 0;
  if (!gui::dialog_load(instrm11_dialog_id)) return;
  const int button = gui::dialog_show();
  int k = 0;
  // In this dialog OK is item 2 and the radio group item 1, unlike the list dialogs.
  if (button == 2) gui::dialog_get_option(1, k);
  gui::dialog_unload(instrm11_dialog_id);
  if (button != 2) return;
  p.dialogs.dialog_accepted = 1;
  normalised = k == 1 ? 1 : 0;
}

}  // namespace curvidex_classic
