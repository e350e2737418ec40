/*
 * Fills, edits and stores the profile page of the preferences dialog. Line styles, widths, colours
 * and the live box go into Preferences_Working_Copy as they change, while marker types, sizes and
 * the other boxes stay in their fields until GetFieldSubD_Pref_PRF reads them into
 * Plot_Preferences. The table of curve rows drives filling, editing, painting and storing alike,
 * so both curves follow the same path. The page functions select the page before they touch its
 * fields.
 */
#include "curvidex_preferences_prf.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "curvidex_plot_state.h"
#include "curvidex_preferences.h"
#include "curvidex_preferences_dialog.h"
#include "curvidex_profile_store.h"
#include "korv_gui.h"

namespace curvidex {

namespace gui = korv::gui;

namespace {

// The curve rows of the page: colour button, sample, line style, pitch,
// marker type and size fields.
struct Curve_Row {
  // Tells Curve_Look and Curve_Look_Of which curve's settings the row shows and edits.
  Profile_Curve look;
  int button, sample, style, pitch, marker, size;
};
const Curve_Row Rows[] = {{Profile_Curve::Ycalc, 1255, 1251, 1243, 1242, 1244, 1194},
                          {Profile_Curve::Ydif, 1254, 1250, 1249, 1248, 1247, 1245}};

constexpr int Reflections_Button = 1256, Reflections_Sample = 1252, Reflections_Pitch = 1253, Live_Box = 1260;
constexpr int Show_Excluded_Box = 1394, Ignore_Sides_Box = 1395, Match_Box = 1396, Hide_Negative_Box = 1397;
constexpr int Excluded_Button = 1398, Excluded_Sample = 1399;

// Starts from 0, so a box whose value is not delivered counts as unticked.
int Checked(int control) {
  int v = 0;
  gui::dialog_get_check_box(control, v);
  return v;
}

// Gives the fallback after a failed read, whatever the call left in v.
int Option(int control, int fallback) {
  int v = fallback;
  if (!gui::dialog_get_option(control, v)) v = fallback;
  return v;
}

}  // namespace

void Paint_Samples_PRF() {
  const Plot_Preferences_Type& w = Preferences_Working_Copy;
  gui::select_dialog(Page_PRF);
  for (const Curve_Row& r : Rows) gui::dialog_field_colours(r.sample, -1, Curve_Look(w, r.look).Colour);
  gui::dialog_field_colours(Reflections_Sample, -1, w.Reflections_Colour);
  gui::dialog_field_colours(Excluded_Sample, -1, w.Excluded_Colour);
}

void PutFieldSubD_Pref_PRF() {
  const Plot_Preferences_Type& p = Plot_Preferences;
  const Plot_Preferences_Type& w = Preferences_Working_Copy;
  gui::select_dialog(Page_PRF);
  // 1. The refinement profile shown, and the curve style row its place maps to.
  const int a = Profile_Store.ProfilePRFactive;
  // Places count from 1. The range is tested before profile(a) is called, so place 0 or one past
  // the last loaded profile shows the page as without a file.
  const bool active = Plot_State.prf_shown && a >= 1 && a <= Profile_Store.nperfiles;
  bool mono = false;
  if (active) {
    const Profile_Info_Type& info = Profile_Store.profile(a);
    char row[16];
    // The rows repeat after twelve: place 12 gives 12, 13 gives 1 and 14 gives 2.
    std::snprintf(row, sizeof row, "%4d", (a - 1) % 12 + 1);
    gui::dialog_put_string(1240, row);
    gui::dialog_put_string(1241, Trimmed(info.file_name));
    mono = Trimmed(info.kind) == "MONO";
  } else {
    gui::dialog_put_string(1240, "---");
    gui::dialog_put_string(1241, "--- No file PRF loaded --");
  }
  // 2. The lists and sizes (a marker-only profile draws no lines).
  for (const Curve_Row& r : Rows) {
    const Curve_Look_Type c = Curve_Look(w, r.look);
    // Styles are stored from 0 but list items count from 1, so style 2 is item 3.
    // PRF_Field_Changed takes the 1 off again.
    gui::dialog_put_option(r.style, std::clamp(c.Line_Style + 1, 1, 4));
    gui::dialog_put_option(r.pitch, std::clamp(c.Line_Width, 1, 5));
    // Marker type and size come from the record, because the working copy does not receive their
    // edits.
    gui::dialog_put_option(r.marker, std::clamp(Curve_Look(p, r.look).Marker_Type, 1, 8));
    gui::dialog_put_integer(r.size, Curve_Look(p, r.look).Marker_Size);
    // Set both ways, so filling the page for another kind of profile enables the lists again.
    gui::dialog_field_state(r.style, (!mono) ? 1 : 0);
    gui::dialog_field_state(r.pitch, (!mono) ? 1 : 0);
  }
  gui::dialog_put_option(Reflections_Pitch, std::clamp(w.Reflections_Line_Width, 1, 5));
  // 3. The boxes.
  gui::dialog_put_check_box(Live_Box, w.Live_Reflections ? 1 : 0);
  gui::dialog_put_check_box(Show_Excluded_Box, p.Show_Excluded ? 1 : 0);
  gui::dialog_put_check_box(Ignore_Sides_Box, p.Ignore_Excluded_At_Sides ? 1 : 0);
  gui::dialog_put_check_box(Hide_Negative_Box, p.Hide_Negative ? 1 : 0);
  gui::dialog_put_check_box(Match_Box, p.Excluded_Match_Foreground ? 1 : 0);
  gui::dialog_field_state(Excluded_Button, (!p.Excluded_Match_Foreground) ? 1 : 0);
  // 4. The samples.
  Paint_Samples_PRF();
}

void PRF_Field_Changed() {
  Plot_Preferences_Type& w = Preferences_Working_Copy;
  gui::select_dialog(Page_PRF);
  for (const Curve_Row& r : Rows) {
    // The members are references, so the assignments below change the working copy although c
    // itself is const.
    const Curve_Look_Refs c = Curve_Look_Of(w, r.look);
    // The fallback is raised by 1 as well, so a failed read leaves the style as it was.
    c.Line_Style = Option(r.style, c.Line_Style + 1) - 1;
    c.Line_Width = Option(r.pitch, c.Line_Width);
  }
  w.Reflections_Line_Width = Option(Reflections_Pitch, w.Reflections_Line_Width);
  w.Live_Reflections = Checked(Live_Box) != 0;
  const bool match = Checked(Match_Box) != 0;
  gui::dialog_field_state(Excluded_Button, (!match) ? 1 : 0);
  // Repaints only when the colour really changes. The earlier colour is overwritten, so unticking
  // the box later does not bring it back.
  if (match && w.Excluded_Colour != w.Frame_Foreground) {
    w.Excluded_Colour = w.Frame_Foreground;
    Paint_Samples_PRF();
  }
}

bool PRF_Push_Button(int button) {
  Plot_Preferences_Type& w = Preferences_Working_Copy;
  int* target = nullptr;
  // The address taken is that of the referenced colour in the working copy, so it outlives the
  // temporary returned here.
  for (const Curve_Row& r : Rows)
    if (r.button == button) target = &Curve_Look_Of(w, r.look).Colour;
  if (button == Reflections_Button) target = &w.Reflections_Colour;
  if (button == Excluded_Button) {
    // Matched with the foreground, the colour is not chosen here (the button is disabled).
    gui::select_dialog(Page_PRF);
    // The box is read directly because its tick is not kept in the working copy. The result is
    // true since the button does belong to this page.
    if (Checked(Match_Box)) return true;
    target = &w.Excluded_Colour;
  }
  if (!target) return false;
  int rgb = *target;
  // Without a choice the working copy keeps its colour.
  if (gui::select_colour(*target, rgb)) *target = rgb;
  Paint_Samples_PRF();
  return true;
}

void GetFieldSubD_Pref_PRF() {
  Plot_Preferences_Type& p = Plot_Preferences;
  const Plot_Preferences_Type& w = Preferences_Working_Copy;
  gui::select_dialog(Page_PRF);
  for (const Curve_Row& r : Rows) {
    const Curve_Look_Refs c = Curve_Look_Of(p, r.look);
    const Curve_Look_Type cw = Curve_Look(w, r.look);
    // Marker type and size are read from the page here, with the stored values as fallback; the
    // line settings below come from the working copy.
    c.Marker_Type = Option(r.marker, c.Marker_Type);
    int size = c.Marker_Size;
    // An unreadable size keeps the stored one; otherwise 0 becomes 1 and 45 becomes 30.
    if (gui::dialog_get_integer(r.size, size)) c.Marker_Size = std::clamp(size, 1, 30);
    gui::info_error();
    c.Colour = cw.Colour;
    c.Line_Style = cw.Line_Style;
    c.Line_Width = cw.Line_Width;
  }
  p.Reflections_Colour = w.Reflections_Colour;
  p.Reflections_Line_Width = w.Reflections_Line_Width;
  p.Live_Reflections = w.Live_Reflections;
  // These boxes are read only now, so leaving the dialog without applying drops their changes.
  p.Show_Excluded = Checked(Show_Excluded_Box) != 0;
  p.Excluded_Colour = w.Excluded_Colour;
  p.Excluded_Match_Foreground = Checked(Match_Box) != 0;
  p.Ignore_Excluded_At_Sides = Checked(Ignore_Sides_Box) != 0;
  p.Hide_Negative = Checked(Hide_Negative_Box) != 0;
}

}  // namespace curvidex
