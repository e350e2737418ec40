/*
 * Asks which patterns a command applies to, or for one whole number, and writes the answer into
 * the shared parameters or the caller's variable. Each dialog clears dialog_accepted first and
 * sets it only after an OK has been read, so a failed load looks like Cancel to the caller. The
 * two radio dialogs load their box and leave showing, reading and unloading it to chosen_radio;
 * the number dialog takes its prompt, range and width from a table searched by caption.
 */
#include "curvidex_pattern_dialogs.h"

#include <algorithm>
#include <vector>

#include "korv_gui.h"

namespace curvidex_classic {

namespace gui = korv::gui;

namespace {

// The radio group (item 1) chosen at OK (button 2), 0 after Cancel.
int chosen_radio(int id) {
  const int button = gui::dialog_show();
  int k = 0;
  if (button == 2) gui::dialog_get_option(1, k);
  gui::dialog_unload(id);
  // An OK that reports no option counts as the first one, so 0 can only mean Cancel.
  return button == 2 ? std::max(k, 1) : 0;
}

struct Integer_Caption {
  const char* caption;
  const char* head;
  const char* tail;
  int minimum, maximum;  // maximum -1: nb_pattern
  int width;             // of the dialog, in dialog units
};
constexpr Integer_Caption integer_captions[] = {
    {"iterations", "Number of ", " for smoothing procedure:", 0, 100, 200},
    {"excluded regions", "Number of ", " (<10):", 0, 10, 150},
    {"points in window", "Number of ", " for Fourier filtering:", 0, 1000, 200},
    {"only_one_file", "Select the numor of file:", "", 1, -1, 200},
};

}  // namespace

void dialog_box_same_for_all(curvidex_params& p, const std::string& word) {
  Dialog_State& d = p.dialogs;
  d.dialog_accepted = 0;
  const std::string w = trimmed(word);
  // "same " takes 5 characters and the word at most 27, so the cut at 32 only shortens the ending:
  // a word of 20 letters leaves " for al".
  const std::string first = ("same " + w.substr(0, 27) + " for all files").substr(0, 32);
  const std::string second = trimmed(("one file, one " + word.substr(0, std::min<size_t>(word.size(), 18))).substr(0, 32));
  if (!load_dialog_titled(same_for_all_dialog_id, "Select " + w)) return;
  gui::dialog_put_items(1, {first, second, "for a particular file"}, 1);
  const int k = chosen_radio(same_for_all_dialog_id);
  if (k == 0) return;
  d.dialog_accepted = 1;
  // Choice 2, file by file, is stored as both flags false.
  p.state.drawing.same_for_all = k == 1;
  p.state.drawing.only_one_file = k == 3;
}

void dialog_box_select_every_or_single(curvidex_params& p) {
  Dialog_State& d = p.dialogs;
  d.dialog_accepted = 0;
  if (!gui::dialog_load(every_or_single_dialog_id)) return;
  const int k = chosen_radio(every_or_single_dialog_id);
  if (k == 0) return;
  d.dialog_accepted = 1;
  d.multiply_one_file = k == 2 ? 1 : 0;
}

void dialog_box_enter_integer(curvidex_params& p, const std::string& caption, int& value) {
  Dialog_State& d = p.dialogs;
  d.dialog_accepted = 0;
  const std::string c = trimmed(caption);
  const Integer_Caption* e = nullptr;
  for (const Integer_Caption& k : integer_captions)
    if (c == k.caption) e = &k;
  // A caption missing from the table returns here with value untouched.
  if (!e || !gui::dialog_load(enter_integer_dialog_id)) return;
  const gui::DialogRecord* r = gui::find_dialog(enter_integer_dialog_id);
  if (!r) return;
  gui::DialogRecord sized = *r;
  sized.width = e->width;
  if (!gui::dialog_load(sized)) return;
  const bool file = e->maximum < 0;
  const int top = file ? p.state.selection.nb_patterns : e->maximum;
  gui::dialog_put_string(1, file ? std::string(e->head) : e->head + c + e->tail);
  // The field holds a whole number of the caption's range, stepped by 1.
  gui::dialog_range_integer(2, e->minimum, std::max(e->minimum, top));
  // With no pattern loaded top is 0, below the minimum of 1; the max keeps the bounds in order, as
  // std::clamp requires. A value of 42 opens as 10 for the excluded regions.
  gui::dialog_put_string(2, std::to_string(std::clamp(value, e->minimum, std::max(e->minimum, top))));
  const int button = gui::dialog_show();
  std::string text;
  gui::dialog_get_string(2, text);
  gui::dialog_unload(enter_integer_dialog_id);
  if (trimmed(text).empty()) text = "0";
  if (button != 3) return;
  int n = 0;
  if (!read_field_integer(text, n)) return;
  d.dialog_accepted = 1;
  value = std::min(n, top);
}

}  // namespace curvidex_classic
