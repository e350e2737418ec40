/*
 * Controls which loaded profiles are drawn, either by ticks in a grid or by a player that steps
 * through them. Both dialogs write the shared shown flags and then call redraw, while expose goes
 * to the message loop. The player only borrows the flags and the curve styles: it saves both
 * before opening and puts them back on leaving. While it runs, each message first refreshes its
 * settings from the controls, then a button or a timer tick moves the current profile, and the
 * texts and the plot follow.
 */
#include "curvidex_profile_views.h"

#include <cstdio>

#include "curvidex_dialog_loop.h"
#include "curvidex_profile_store.h"
#include "korv_gui.h"
#include "korv_io_format.h"
#include "korv_text.h"

namespace curvidex {

namespace gui = korv::gui;

// Reset at each opening of the player; between messages it holds the position and the settings.
Play_Control_Type Play_Control;
korv::Array1<bool> Play_Shown_Backup(Max_Profiles);
std::array<Curve_Style_Type, 12> Play_Style_Backup{};
std::string Play_Temperature_Text = korv::blank_text(40);

namespace {

constexpr int Dlg_Show = 119, Prf_Group = 1032, Profile_Grid = 1033, Select_All = 1043, Deselect_All = 1408;
// Box k belongs to pointer k in flag_of, so the two orders must stay the same.
constexpr int Curve_Boxes[4] = {1040, 1042, 1044, 1739};

constexpr int Dlg_Play = 147, Play_Button = 1348, Pause_Button = 1349, Stop_Button = 1350, Exit_Button = 1351,
              Step_Button = 1354, Speed_Bar = 1347, Repeat_Box = 1353, Reverse_Box = 1355, Keep_Box = 1734,
              Progress = 1221, Play_Timer = 1;

// The pointer may be null when the caller has no such curve; test it before use.
bool* flag_of(const Extra_Curve_Flags& f, int k) {
  bool* all[4] = {f.ycalc, f.difference, f.reflections, f.background};
  return all[k];
}

// Sets the flags together with the cells, without waiting for button 1; the plot isn't redrawn
// here.
void tick_all_rows(int n, bool on) {
  for (int k = 1; k <= n; ++k) {
    Profile_Shown(k) = on;
    gui::grid_put_cell_check(Profile_Grid, 3, k, on ? 1 : 0);
  }
}

// The profile on show in the dialog's texts and the temperature line,
// rewritten only when the sample temperature is known.
void show_current(bool first) {
  // Used as a store number without a check, so current must lie in 1..n.
  const int k = Play_Control.current;
  gui::progress_put(Progress, k);
  gui::dialog_put_string(1315, korv::trimmed(Profile_Store.profile(k).file_name));
  gui::dialog_put_string(1352, korv::trimmed(Profile_Store.pattern(k).title));
  // A value up to 0.0001 counts as unknown. 300 K is also shown as 300 - 273.16 = 26.84 C.
  const float t = Profile_Store.pattern(k).t_sample;
  // Without a temperature the line of before stays, from an earlier opening too.
  if (t > 0.0001f)
    korv::set_text(Play_Temperature_Text,
                   korv::io::fmt("(2(F8.2,A))", t, first ? " K   " : " K    ", t - 273.16f, " C"));
  gui::dialog_put_string(1735, korv::trimmed(Play_Temperature_Text));
}

// current is left alone, so Play after Pause goes on from the same profile. Calling it while
// nothing plays is harmless, as the Stop button may do.
void stop_playing() {
  gui::dialog_set_enabled(Play_Button, true);
  gui::dialog_set_enabled(Step_Button, true);
  gui::stop_timer(Play_Timer);
  Play_Control.playing = false;
}

// The boxes and the speed as the user left them.
void read_controls() {
  Play_Control_Type& c = Play_Control;
  int state = 0;
  // A box that can't be read leaves its setting as it was.
  if (gui::dialog_get_check_box(Repeat_Box, state)) c.auto_repeat = state != 0;
  if (gui::dialog_get_check_box(Reverse_Box, state)) c.reverse = state != 0;
  if (gui::dialog_get_check_box(Keep_Box, state)) c.keep = state != 0;
  int speed = 10;
  // The period is 10000 / speed in whole numbers: speed 10 gives 1000, speed 3 gives 3333. The
  // test for a positive speed comes first because it guards the division.
  if (gui::trackbar_get(Speed_Bar, speed) && speed > 0 && 10000 / speed != c.period) {
    c.period = 10000 / speed;
    // This runs at each message, so the timer is restarted only when the period has really
    // changed, not each time.
    if (c.playing) gui::start_timer(Play_Timer, c.period);
  }
}

}  // namespace

void ShowProfile_Config(const Extra_Curve_Flags& flags, View_Redraw redraw, View_Redraw expose) {
  const int n = Profile_Store.nperfiles;
  if (n < 1) return;
  if (!gui::dialog_load(Dlg_Show)) return;
  // 1, 2. The refinement profile file and its extra curves.
  gui::dialog_put_string(Prf_Group, "File PRF loaded : <<< none >>> ");
  for (int id : {Prf_Group, 1040, 1042, 1044}) gui::dialog_set_enabled(id, false);
  const bool prf = Profile_Store.PRF_Loaded;
  if (prf) {
    // An active number outside 1..n falls back to profile 1, so the name is read from a loaded
    // profile.
    const int p = Profile_Store.ProfilePRFactive >= 1 && Profile_Store.ProfilePRFactive <= n
                      ? Profile_Store.ProfilePRFactive
                      : 1;
    gui::dialog_put_string(Prf_Group,
                           "File PRF loaded : " + std::string(korv::trimmed(Profile_Store.profile(p).file_name)) + " ");
    gui::dialog_set_enabled(Prf_Group, true);
    for (int k = 0; k < 4; ++k) {
      gui::dialog_set_enabled(Curve_Boxes[k], true);
      bool* f = flag_of(flags, k);
      // A missing flag is shown as an unticked box.
      gui::dialog_put_check_box(Curve_Boxes[k], f && *f ? 1 : 0);
    }
  }
  // 3. One row per profile.
  gui::grid_rows(Profile_Grid, n);
  char label[16];
  for (int k = 1; k <= n; ++k) {
    std::snprintf(label, sizeof label, "%4d", k);
    gui::grid_row_label(Profile_Grid, k, label);
    gui::grid_put_cell(Profile_Grid, 1, k, korv::trimmed(Profile_Store.profile(k).file_name));
    gui::grid_put_cell(Profile_Grid, 2, k, korv::trimmed(Profile_Store.profile(k).kind));
    gui::grid_put_cell_check(Profile_Grid, 3, k, Profile_Shown(k) ? 1 : 0);
    gui::grid_put_cell(Profile_Grid, 4, k, korv::trimmed(Profile_Store.pattern(k).title));
  }
  // 4. The dialog's own loop.
  gui::dialog_show(gui::ShowMode::SemiModeless);
  gui::Message m;
  // Button 1 applies the ticks and keeps the dialog open, so several choices can be tried; button
  // 2 or the end of the messages leaves.
  while (Next_Dialog_Message(Dlg_Show, expose, m)) {
    const int b = Dialog_Button(Dlg_Show, m);
    if (b == 2) break;
    if (b == Select_All || b == Deselect_All) {
      tick_all_rows(n, b == Select_All);
    } else if (b == 1) {
      // Without a profile file the boxes were never filled from the flags, and reading them back
      // would overwrite the flags with meaningless states.
      if (prf)
        for (int k = 0; k < 4; ++k) {
          int state = 0;
          bool* f = flag_of(flags, k);
          if (f && gui::dialog_get_check_box(Curve_Boxes[k], state)) *f = state != 0;
        }
      for (int k = 1; k <= n; ++k) {
        int state = 0;
        // A cell that can't be read keeps the flag it had.
        if (gui::grid_get_cell_check(Profile_Grid, 3, k, state)) Profile_Shown(k) = state != 0;
      }
      if (redraw) redraw();
    }
  }
  gui::dialog_unload(Dlg_Show);
}

// Returns true only when a timer tick finds no profile left and repeat is off. With n 3, going
// forward from 3, current stays 3; the result is true for a tick and false for a single step.
bool Play_Advance(int n, bool tick) {
  Play_Control_Type& c = Play_Control;
  bool ends = false;
  const auto clear = [&] {
    for (int k = 1; k <= n; ++k) Profile_Shown(k) = false;
  };
  if (!c.reverse) {
    if (c.current < n) {
      ++c.current;
    } else if (c.auto_repeat) {
      c.current = 1;
      // A new round starts with an empty plot even when keep is on; otherwise the curves of the
      // last round would all still be there.
      clear();
    } else {
      ends = tick;
    }
  } else {
    if (c.current > 1) {
      --c.current;
    } else if (c.auto_repeat) {
      c.current = n;
      clear();
    } else {
      ends = tick;
    }
  }
  // Must come before the current profile is switched on, or that one would be cleared too. With
  // keep on, the curves passed so far stay visible.
  if (!c.keep) clear();
  Profile_Shown(c.current) = true;
  return ends;
}

void Play_Profiles_Dialog(View_Redraw redraw, View_Redraw expose) {
  const int n = Profile_Store.nperfiles;
  // Leaves before anything is saved or changed, so there is nothing to put back.
  if (n < 1) return;
  // 1. The selection and styles of before; every curve in the first style.
  for (int k = 1; k <= Max_Profiles; ++k) Play_Shown_Backup(k) = Profile_Shown(k);
  // Has to be saved before the loop below overwrites all styles but the first.
  Play_Style_Backup = Plot_Preferences.Curve_Styles;
  for (size_t k = 1; k < Plot_Preferences.Curve_Styles.size(); ++k)
    Plot_Preferences.Curve_Styles[k] = Plot_Preferences.Curve_Styles[0];
  // 2, 3. The dialog and the start values.
  if (gui::dialog_load(Dlg_Play)) {
    gui::progress_range(Progress, 1, n);
    gui::dialog_show(gui::ShowMode::SemiModeless);
    gui::enable_message(gui::MessageKind::FieldChanged, true);
    gui::enable_message(gui::MessageKind::Timer, true);
    Play_Control = Play_Control_Type{};
    for (int k = 1; k <= n; ++k) Profile_Shown(k) = false;
    Profile_Shown(1) = true;
    // Speed 10 stands for a period of 1000.
    gui::trackbar_put(Speed_Bar, 10);
    gui::dialog_put_check_box(Repeat_Box, 1);
    gui::dialog_put_check_box(Reverse_Box, 0);
    gui::dialog_put_check_box(Keep_Box, 0);
    // 4. The first profile, then the loop.
    show_current(true);
    if (redraw) redraw();
    gui::Message m;
    while (Next_Dialog_Message(Dlg_Play, expose, m)) {
      // A tick is known by its timer number and is let through whatever dialog number it carries;
      // other messages must belong to this dialog.
      const bool timer = m.kind == gui::MessageKind::Timer && m.value1 == Play_Timer;
      if (m.dialog != Dlg_Play && !timer) continue;
      // Read before the button is handled, so a step already follows a Reverse or Repeat box
      // changed just before it.
      read_controls();
      if (m.kind == gui::MessageKind::PushButton) {
        const int b = m.value1;
        if (b == Exit_Button || b == 2) break;
        if (b == Play_Button) {
          // Play and Step stay disabled while the timer runs; stop_playing enables them again.
          gui::dialog_set_enabled(Play_Button, false);
          gui::dialog_set_enabled(Step_Button, false);
          gui::start_timer(Play_Timer, Play_Control.period);
          Play_Control.playing = true;
        } else if (b == Pause_Button) {
          stop_playing();
        } else if (b == Stop_Button) {
          stop_playing();
          Play_Control.current = 1;
          // With keep on, the curves gathered so far remain and profile 1 joins them.
          if (!Play_Control.keep)
            for (int k = 1; k <= n; ++k) Profile_Shown(k) = false;
          Profile_Shown(1) = true;
          show_current(false);
          if (redraw) redraw();
        } else if (b == Step_Button) {
          // A step by hand at the last profile isn't the end of playing, hence false.
          Play_Advance(n, false);
          show_current(false);
          if (redraw) redraw();
        }
      } else if (timer && Play_Control.playing) {
        if (Play_Advance(n, true)) stop_playing();
        show_current(false);
        if (redraw) redraw();
      }
    }
    gui::enable_message(gui::MessageKind::FieldChanged, false);
    gui::enable_message(gui::MessageKind::Timer, false);
    // The loop can be left while playing, so the timer is stopped here as well.
    gui::stop_timer(Play_Timer);
    Play_Control.playing = false;
    gui::dialog_unload(Dlg_Play);
  }
  // Exit: what was shown before, in its own styles.
  for (int k = 1; k <= Max_Profiles; ++k) Profile_Shown(k) = Play_Shown_Backup(k);
  // Done outside the block above, so the flags and styles come back even if the dialog failed to
  // load.
  Plot_Preferences.Curve_Styles = Play_Style_Backup;
}

}  // namespace curvidex
