// Which loaded profiles the plot shows: the "GRAPH SHOW" dialog with the
// extra curves of a refinement profile file, and the playback of the
// profiles one after another on a timer.
#pragma once

#include <array>
#include <string>

#include "curvidex_preferences.h"
#include "korv_arrays.h"

namespace curvidex {

using View_Redraw = void (*)();

// The extra curves of a loaded refinement profile file, as the plot holds them.
struct Extra_Curve_Flags {
  bool* ycalc = nullptr;
  bool* difference = nullptr;
  bool* reflections = nullptr;
  bool* background = nullptr;
};

// Dialog 119.  Apply sets the flags and the shown profiles and calls redraw;
// expose answers the plot's repaints; Return leaves.  Nothing happens
// without a loaded profile.
void ShowProfile_Config(const Extra_Curve_Flags& flags, View_Redraw redraw, View_Redraw expose);

// The playback's own state while dialog 147 is open.
struct Play_Control_Type {
  int current = 1;
  int period = 1000;  // milliseconds, 10000 / speed
  bool playing = false, auto_repeat = true, reverse = false, keep = false;
};
extern Play_Control_Type Play_Control;
extern korv::Array1<bool> Play_Shown_Backup;
extern std::array<Curve_Style_Type, 12> Play_Style_Backup;
extern std::string Play_Temperature_Text;  // 40 characters, kept between openings

// One step of the playback over n profiles: the next (or previous) profile,
// the shown flags cleared unless keep.  A wrap-around with auto repeat
// clears them too.  On a timer tick at the last profile without auto repeat
// the playback stops there: true is returned.
bool Play_Advance(int n, bool tick);

// Dialog 147: the profiles shown one after another.  Exit gives back the
// shown profiles and curve styles of before.
void Play_Profiles_Dialog(View_Redraw redraw, View_Redraw expose);

}  // namespace curvidex
