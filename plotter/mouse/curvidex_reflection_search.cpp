/*
 * Finds the reflections under the pointer, decides whether the hint on screen must change, and
 * lists found reflections in a clipboard dialog. Live_Reflection_Search runs the two searches;
 * each fills a list of 1-based numbers and passes it to Compare_Hint, whose show and erase answers
 * steer the drawing. Reflection_Hints carries the last hint from one call to the next, so an
 * unchanged list causes no drawing. ClipBoard_Refl_List turns such a list into text, and
 * Ihand_ClipBoard handles the dialog's messages.
 */
#include "curvidex_reflection_search.h"

#include <algorithm>
#include <cstdio>

#include "curvidex_hklgen.h"
#include "curvidex_overlays.h"
#include "curvidex_plot_state.h"
#include "curvidex_profile_store.h"
#include "curvidex_redraw.h"
#include "curvidex_preferences.h"
#include "korv_gui.h"

namespace curvidex {

namespace gui = korv::gui;

Reflection_Hints_Type Reflection_Hints;
bool clipboard_open = false;

namespace {

// The hint bookkeeping shared by both searches.
void Compare_Hint(int count, const Found_List& list, bool& hint_shown, Found_List& hint_list, bool& show,
                  bool& erase) {
  // With nothing found, erase is true just once, on the call that ends a shown hint; further empty
  // calls leave both flags false.
  if (count == 0) {
    erase = hint_shown;
    show = false;
    hint_shown = false;
    hint_list.fill(0);
    return;
  }
  // Whole arrays are compared, which works because the searches zero the unused places: 1, 2, 3
  // and then 1, 2 differ in the third place.
  show = !hint_shown || list != hint_list;
  erase = false;
  hint_shown = true;
  hint_list = list;
}

// Without trailing blanks (a line end is no blank: the last line keeps its own).
void Trim_Right(std::string& s) {
  // A string of blanks alone gives npos and is emptied; otherwise everything after the last
  // non-blank goes.
  const size_t e = s.find_last_not_of(' ');
  s.erase(e == std::string::npos ? 0 : e + 1);
}

}  // namespace

void Search_PRF_Refl(float x, float y, bool& show, bool& erase, int& count, Found_List& list) {
  const Plot_State_Type& s = Plot_State;
  Reflection_Hints_Type& h = Reflection_Hints;
  list.fill(0);
  count = 0;
  const int a = Profile_Store.ProfilePRFactive;
  // Searched only while a refinement profile is shown; none found otherwise.
  if (a >= 1 && a <= Profile_Store.nperfiles && s.n_tick_rows >= 1) {
    const Profile_Info_Type& info = Profile_Store.profile(a);
    // The smaller of count and array size keeps the index inside refl_pos when the two disagree.
    const int nref = std::min(info.nref, info.refl_pos.size());
    const float t = 0.02f * (s.view_xmax - s.view_xmin);
    // The band runs from the bottom of the last row to the top of the first, both shifted by
    // diff_base: rows from -40 to -120 with diff_base -50 give -170 to -90.
    const float low = s.tick_bottom[static_cast<size_t>(s.n_tick_rows - 1)] + s.diff_base;
    const float high = s.tick_top[0] + s.diff_base;
    // The reach is exclusive: in a view 0 to 100 a pointer at 50 finds positions above 48 and
    // below 52.
    if (nref > 0 && x >= s.view_xmin && x <= s.view_xmax && y >= low && y <= high)
      for (int j = 1; j <= nref && count < Max_Found; ++j)
        if (x - t < info.refl_pos(j) && info.refl_pos(j) < x + t) list[static_cast<size_t>(count++)] = j;
  }
  // Also reached when no profile qualifies, so that a hint left from before is still erased.
  Compare_Hint(count, list, h.prf_hint_shown, h.prf_hint_list, show, erase);
}

void Search_HKLGen_Refl(float x, float y, bool& show, bool& erase, int& count, Found_List& list) {
  const Plot_State_Type& s = Plot_State;
  const HKL_Gen_State_Type& g = HKL_Gen_State;
  Reflection_Hints_Type& h = Reflection_Hints;
  list.fill(0);
  count = 0;
  const float t = 0.01f * (s.view_xmax - s.view_xmin);
  const int n = std::min(g.n_ticks, static_cast<int>(g.ticks.size()));
  if (x >= s.view_xmin && x <= s.view_xmax && y >= s.view_ymin && y <= s.view_ymax)
    for (int j = 1; j <= n && count < Max_Found; ++j) {
      const HKL_Tick_Type& k = g.ticks[static_cast<size_t>(j - 1)];
      // A tick counts only while its top is above the pointer: at y = 400 a top of 300 is passed
      // over, one of 600 is taken.
      if (x - t < k.x && k.x < x + t && k.y > y) list[static_cast<size_t>(count++)] = j;
    }
  Compare_Hint(count, list, h.hkl_hint_shown, h.hkl_hint_list, show, erase);
}

void Live_Reflection_Search(float X, float Y) {
  const Plot_State_Type& s = Plot_State;
  Reflection_Hints_Type& h = Reflection_Hints;
  bool show = false, erase = false;
  if (Plot_Preferences.Live_Reflections && s.prf_shown && s.show_reflections) {
    Search_PRF_Refl(X, Y, show, erase, h.found_count, h.found_list);
    if (erase) Redraw_Plot_Marks();
    if (show) {
      // show implies at least one find, and so an active profile number already checked by the
      // search.
      const Profile_Info_Type& info = Profile_Store.profile(Profile_Store.ProfilePRFactive);
      int w = 0;
      for (int i = 0; i < h.found_count; ++i) {
        const int j = h.found_list[static_cast<size_t>(i)];
        std::string& label = h.hint_labels[static_cast<size_t>(i)];
        label = j <= info.refl_label.size() ? info.refl_label(j) : std::string();
        Trim_Right(label);
        w = std::max(w, static_cast<int>(label.size()));
      }
      // Takes the former hint off first; otherwise the new marks would be drawn over the old ones.
      Redraw_Plot_Marks();
      Mark_PRF_Reflections(h.found_count, h.found_list);
      Draw_Label_Box(X, Y, h.found_count, w, h.hint_labels);
    }
  }
  if (HKL_Gen_State.dialog_open && HKL_Gen_State.n_ticks > 0) {
    Search_HKLGen_Refl(X, Y, show, erase, h.found_count, h.found_list);
    if (erase) Redraw_Plot_Marks();
    if (show) {
      for (int i = 0; i < h.found_count; ++i)
        h.hint_labels[static_cast<size_t>(i)] =
            std::string(Tick_Label(HKL_Gen_State.ticks[static_cast<size_t>(h.found_list[static_cast<size_t>(i)] - 1)]));
      Redraw_Plot_Marks();
      Mark_Generated_Reflections(h.found_count, h.found_list);
      Draw_Label_Box(X, Y, h.found_count, 14, h.hint_labels);
    }
  }
}

void ClipBoard_Refl_List(int count, const Found_List& list) {
  if (count < 1) return;
  const int a = Profile_Store.ProfilePRFactive;
  if (a < 1 || a > Profile_Store.nperfiles) return;
  // Both the flag and the dialog itself are asked, so a dialog unloaded elsewhere is loaded again.
  if (!clipboard_open || !gui::dialog_loaded(Dlg_ClipBoard)) {
    if (!gui::dialog_load(Dlg_ClipBoard)) return;
    clipboard_open = true;
    gui::dialog_show(gui::ShowMode::Modeless, 200, 100);
  }
  gui::select_dialog(Dlg_ClipBoard);
  std::string old;
  gui::dialog_get_string(ClipBoard_Text, old);
  Trim_Right(old);
  const Profile_Info_Type& info = Profile_Store.profile(a);
  const std::string& end = Plot_Config.line_end;
  // Each line goes in front: the block lists the last found first.  The
  // block is kept whole, however long.
  std::string block;
  for (int i = 1; i <= std::min(count, Max_Found); ++i) {
    const int r = list[static_cast<size_t>(i - 1)];
    // An invalid number is skipped but still uses up its i, so the printed numbering can have
    // gaps.
    if (r < 1 || r > std::min(info.nref, info.refl_pos.size())) continue;
    char number[40];
    std::snprintf(number, sizeof number, "%d) %10.4f", i, static_cast<double>(info.refl_pos(r)));
    std::string label = r <= info.refl_label.size() ? info.refl_label(r) : std::string();
    Trim_Right(label);
    block = number + label + end + block;
  }
  std::string text = block + "---------" + end + old;
  // Cuts the oldest text, at the end, but never the new block with its 9 dashes and line end: with
  // a two-character line end, a block of 12000 keeps 12011 characters.
  if (text.size() > ClipBoard_Capacity) text.resize(std::max(ClipBoard_Capacity, block.size() + 9 + end.size()));
  Trim_Right(text);
  gui::dialog_put_string(ClipBoard_Text, text);
}

bool Ihand_ClipBoard(const gui::Message& m) {
  if (m.dialog != Dlg_ClipBoard) return false;
  if (m.kind == gui::MessageKind::PushButton && m.value1 == ClipBoard_Clear) {
    gui::select_dialog(Dlg_ClipBoard);
    // The single blank left here is trimmed off by the next ClipBoard_Refl_List, so it does not
    // end up under the new block.
    gui::dialog_put_string(ClipBoard_Text, " ");
  } else if (m.kind == gui::MessageKind::CloseRequest ||
             (m.kind == gui::MessageKind::PushButton && m.value1 == ClipBoard_Close)) {
    gui::dialog_unload(Dlg_ClipBoard);
    clipboard_open = false;
  }
  return true;
}

}  // namespace curvidex
