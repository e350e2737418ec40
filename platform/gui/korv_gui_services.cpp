/*
 * Runs colour and font choosers and splash dialogs on the shared window and message services. A
 * chooser opens a Choice window, waits in the modal loop for its answer and parses the answer's
 * text. The caller's variable changes only once the whole answer has passed its checks, and the
 * exit button records which way it went.
 */
#include "korv_gui_services.h"

#include <cstdio>
#include <string>

#include "korv_gui_dialog.h"

namespace korv::gui {

namespace {

// Runs one Choice window of the request; the answer message.
Message run_choice(const ChoiceRequest& request, std::string_view title) {
  WindowRecord& w = detail::new_window(WindowKind::Choice, current_window());
  w.choice = request;
  w.title = std::string(title);
  // Copied before the loop, so that the record is removed by id and w is not used after other
  // windows may have come or gone.
  const int id = w.id;
  if (gui_backend().open) gui_backend().open(w);
  Message m = run_modal_loop(id);
  detail::remove_window(id);
  return m;
}

bool answered(const Message& m) { return m.kind == MessageKind::ModalAnswer && m.value1 != exit_cancel; }

}  // namespace

bool select_colour(int initial, int& rgb, std::string_view title) {
  ChoiceRequest r;
  r.colour = initial;
  const Message m = run_choice(r, title);
  int red = -1, green = -1, blue = -1;
  char extra = 0;
  // The trailing %c catches surplus text: "10 20 30" converts three fields, "10 20 30 x" four and
  // "10 20" two, so just the first passes.
  if (!answered(m) || std::sscanf(m.text.c_str(), "%d %d %d %c", &red, &green, &blue, &extra) != 3 || red < 0 ||
      red > 255 || green < 0 || green > 255 || blue < 0 || blue > 255) {
    set_last_exit_button(exit_cancel);
    return false;
  }
  rgb = rgb_colour(red, green, blue);
  set_last_exit_button(exit_ok);
  return true;
}

bool select_font(FontChoice& choice, std::string_view title) {
  ChoiceRequest r;
  r.font = true;
  r.initial = choice;
  const Message m = run_choice(r, title);
  // The answer is "POINTS STYLE FACE".
  int points = 0, style = 0, used = 0;
  // %n is not counted in the result, hence the test against 2. For "14 3 Liberation Serif" used is
  // 5, where the face starts; the face may hold blanks but not be empty.
  if (!answered(m) || std::sscanf(m.text.c_str(), "%d %d %n", &points, &style, &used) < 2 || used <= 0 ||
      points <= 0 || style < 0 || static_cast<size_t>(used) >= m.text.size()) {
    set_last_exit_button(exit_cancel);
    return false;
  }
  choice.points = points;
  choice.style = style;
  choice.face = m.text.substr(static_cast<size_t>(used));
  set_last_exit_button(exit_ok);
  return true;
}

bool splash_show(int dialog, int ms, int x, int y) {
  const int before = current_dialog();
  const bool loaded_here = !dialog_loaded(dialog);
  if (loaded_here && !dialog_load(dialog)) return false;
  select_dialog(dialog);
  if (dialog_show(ShowMode::Modeless, x, y) < 0) {
    select_dialog(before);
    return false;
  }
  pause_serving(ms);
  dialog_hide(dialog);
  if (loaded_here) dialog_unload(dialog);
  // If the dialog selected before was this one and has just been unloaded, there is nothing to go
  // back to, so 0 is selected.
  select_dialog(loaded_here && before == dialog ? 0 : before);
  return true;
}

}  // namespace korv::gui
