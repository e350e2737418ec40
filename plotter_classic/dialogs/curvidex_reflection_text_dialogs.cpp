/*
 * Runs the dialogs that choose which texts are written at the reflections, for the whole plot or
 * phase by phase, and the one that picks a WHP or ASS plot. The boxes last confirmed are kept in
 * Dialog_State apart from the drawing flags they control, so a later opening starts from them.
 * After an OK the reflection dialogs copy the boxes into the flags and then call the redraw hook;
 * the plot choice calls no hook and reports through dialog_accepted.
 */
#include "curvidex_reflection_text_dialogs.h"

#include <algorithm>
#include <vector>

namespace curvidex_classic {

namespace gui = korv::gui;

namespace {

void redraw(curvidex_params& p, const Dialog_Hooks& hooks) {
  if (hooks.redraw) hooks.redraw(p);
}

// Phases count from 1; one outside the array reads as unticked.
int phase_flag(const Array1<int>& flags, int i) { return i >= 1 && i <= flags.size() && flags(i) != 0 ? 1 : 0; }

}  // namespace

void reflexion_text_dialog_box1(curvidex_params& p, const Dialog_Hooks& hooks) {
  Dialog_State& g = p.dialogs;
  Drawing_State& d = p.state.drawing;
  const bool list = d.reflections_file_read;
  // The one box switches the hkl texts when a reflections file has been read, otherwise the
  // position texts; the reference lets the code below serve both.
  bool& shown = list ? d.hkl_texts : d.reflection_texts_2t;
  // A negative box means not opened yet: only then is it taken from the drawing flag.
  if (g.reflection_text_box < 0) g.reflection_text_box = shown ? 1 : 0;
  if (!gui::dialog_load(reflection_text_dialog_id)) return;
  // The items are built at the first opening; later ones show them again.
  if (g.reflection_text_label.empty())
    g.reflection_text_label = list ? "Write reflexions comments" : "Write reflexions position";
  gui::dialog_put_string(1, g.reflection_text_label);
  gui::dialog_put_check_box(1, g.reflection_text_box);
  const int button = gui::dialog_show();
  int box = 0;
  gui::dialog_get_check_box(1, box);
  gui::dialog_unload(reflection_text_dialog_id);
  if (button != 2) return;
  g.reflection_text_box = box;
  shown = box != 0;
  redraw(p, hooks);
}

void reflexion_text_dialog_box_2t_d(curvidex_params& p, const Dialog_Hooks& hooks) {
  Dialog_State& g = p.dialogs;
  Drawing_State& d = p.state.drawing;
  // The position box alone marks the first opening for both boxes, so the two must be set
  // together.
  if (g.reflection_position_box < 0) {
    g.reflection_position_box = d.reflection_texts_2t ? 1 : 0;
    g.reflection_d_box = p.plot.write_reflection_d ? 1 : 0;
  }
  if (!gui::dialog_load(reflection_2t_d_dialog_id)) return;
  gui::dialog_put_check_box(1, g.reflection_position_box);
  gui::dialog_put_check_box(2, g.reflection_d_box);
  const int button = gui::dialog_show();
  int position = 0, spacing = 0;
  gui::dialog_get_check_box(1, position);
  gui::dialog_get_check_box(2, spacing);
  gui::dialog_unload(reflection_2t_d_dialog_id);
  if (button != 3) return;
  g.reflection_position_box = position;
  g.reflection_d_box = spacing;
  d.reflection_texts_2t = position != 0;
  p.plot.write_reflection_d = spacing != 0;
  redraw(p, hooks);
}

// Builds the dialog for n phases: a heading with id 1, four items per phase, then the buttons from
// id 4n + 2. Phase i has its label at 4i - 2 and its boxes at 4i - 1, 4i and 4i + 1, so phase 2
// uses ids 6 to 9. reflexion_text_dialog_box3 relies on this numbering.
gui::DialogRecord phase_text_record(const curvidex_params& p, int n) {
  gui::DialogRecord d;
  d.id = phase_text_dialog_id;
  d.caption = "- Reflexion text -";
  // The returned pointer is good only until the next add, which may move the controls; use it at
  // once.
  auto add = [&d](int id, gui::ControlKind kind, const std::string& text, int x, int y, int width) {
    gui::Control c;
    c.id = id, c.kind = kind, c.text = text;
    c.x = x, c.y = y, c.width = width, c.height = 10;
    d.controls.push_back(c);
    return &d.controls.back();
  };
  add(1, gui::ControlKind::Label, " Phase      Write indices     Write position     Write d(A)", 10, 10, 250)->bold = true;
  const Pattern_Store_Type& st = p.store;
  for (int i = 1; i <= n; ++i) {
    const int y = 20 + 10 * i;
    add(4 * i - 2, gui::ControlKind::Label, fixed_integer(i, 2) + ":", 10, y, 10);
    add(4 * i - 1, gui::ControlKind::CheckBox, "", 60, y, 10)->state = phase_flag(st.display_indices, i);
    add(4 * i, gui::ControlKind::CheckBox, "", 110, y, 10)->state = phase_flag(st.display_position, i);
    add(4 * i + 1, gui::ControlKind::CheckBox, "", 160, y, 10)->state = phase_flag(st.display_d, i);
  }
  append_ok_cancel(d, 4 * n + 2, 100, 40 + 10 * n);
  for (gui::Control& c : d.controls)
    if (c.id >= 4 * n + 2) c.width = 30;
  d.width = 250;
  d.height = 40 + 10 * n + 22;
  in_dialog_font(p, d);
  return d;
}

void reflexion_text_dialog_box3(curvidex_params& p, int nb_item, const Dialog_Hooks& hooks) {
  Dialog_State& g = p.dialogs;
  Pattern_Store_Type& st = p.store;
  g.dialog_accepted = 0;
  // The count must be a heading, four items per phase and two buttons: 11 gives 2 phases, while 12
  // also divides to 2 but is turned away by the check below.
  const int n = (nb_item - 3) / 4;
  if (n < 1 || nb_item != 4 * n + 3 || n > st.display_indices.size()) return;
  gui::DialogRecord d = phase_text_record(p, n);
  // Built anew when the item count differs from the last build's; else the
  // boxes as the last build or the OK after it left them.
  const auto box_of = [](int id) { return size_t(id - 3 - (id - 3) / 4); };
  if (nb_item != g.phase_text_nb_item || int(g.phase_text_boxes.size()) != 3 * n) {
    g.phase_text_nb_item = nb_item;
    g.phase_text_boxes.assign(size_t(3 * n), 0);
    for (const gui::Control& c : d.controls)
      if (c.kind == gui::ControlKind::CheckBox) g.phase_text_boxes[box_of(c.id)] = c.state;
  }
  for (gui::Control& c : d.controls)
    if (c.kind == gui::ControlKind::CheckBox) c.state = g.phase_text_boxes[box_of(c.id)];
  if (!gui::dialog_load(d)) return;
  const int button = gui::dialog_show();
  std::vector<int> boxes(size_t(3 * n), 0);
  for (int i = 1; i <= n; ++i)
    for (int c = 0; c < 3; ++c) gui::dialog_get_check_box(4 * i - 1 + c, boxes[size_t(3 * (i - 1) + c)]);
  gui::dialog_unload(phase_text_dialog_id);
  if (button != 4 * n + 2) return;
  g.phase_text_boxes = boxes;
  // The plot-wide switches follow the phases: one phase with indices turns on the hkl texts, and
  // one with position or d turns on the position texts.
  int indices = 0, positions = 0;
  for (int i = 1; i <= n; ++i) {
    st.display_indices(i) = boxes[size_t(3 * i - 3)] != 0;
    st.display_position(i) = boxes[size_t(3 * i - 2)] != 0;
    st.display_d(i) = boxes[size_t(3 * i - 1)] != 0;
    indices += st.display_indices(i);
    positions += st.display_position(i) + st.display_d(i);
  }
  p.state.drawing.hkl_texts = indices > 0;
  p.state.drawing.reflection_texts_2t = positions > 0;
  // An OK here leaves dialog_accepted at 0: the caller reads nothing after it.
  redraw(p, hooks);
}

void pvmic_dialog_box(curvidex_params& p) {
  Dialog_State& g = p.dialogs;
  Data_Kind_State& k = p.state.kind;
  g.dialog_accepted = 0;
  if (g.microstructure_choice == 0) g.microstructure_choice = 1;
  if (!gui::dialog_load(microstructure_plot_dialog_id)) return;
  gui::dialog_put_option(1, g.microstructure_choice);
  const int button = gui::dialog_show();
  int choice = 1;
  gui::dialog_get_option(1, choice);
  gui::dialog_unload(microstructure_plot_dialog_id);
  if (button != 3) return;
  g.microstructure_choice = std::clamp(choice, 1, 2);
  const bool whp = g.microstructure_choice == 1;
  // With neither kind set, both choices pass; once one is set, only the same one does. A refusal
  // leaves both flags and dialog_accepted as they were, though the radio choice is already
  // remembered.
  if ((k.whp_plot || k.ass_plot) && k.whp_plot != whp) {
    dialog_refusal(p, "WHP and ASS plots can not be mixed: please Reset !!", "Curvidex message:");
    return;
  }
  k.whp_plot = whp;
  k.ass_plot = !whp;
  g.dialog_accepted = 1;
}

}  // namespace curvidex_classic
