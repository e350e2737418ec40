/*
 * Runs the dialog page that edits twelve curve styles, each tied by its index to a row of control
 * numbers. PutFieldSubD_Pref_Profiles fills the fields; Profiles_Field_Changed and
 * Profiles_Push_Button then carry line style, pitch, match flag and colours into
 * Preferences_Working_Copy and keep enabled states and samples in step. Marker type and size live
 * only in the dialog's fields until GetFieldSubD_Pref_Profiles reads them, together with the
 * working copy, into Plot_Preferences. Throughout, a row whose match flag is set takes its marker
 * colour from its line colour.
 */
#include "curvidex_preferences_profiles.h"

#include <algorithm>

#include "curvidex_preferences_dialog.h"
#include "korv_gui.h"

namespace curvidex {

namespace gui = korv::gui;

namespace {

// The Rows table is filled by position, so reordering these members would bind fields to the wrong
// controls.
struct Style_Row {
  int line_button, line_sample, style, pitch, marker_button, marker_sample, marker_type, size, match;
};
// The index of a row is also its index in Curve_Styles. The numbers follow no fixed step, hence a
// table: the style list is 1108 in the first row and 1205 in the second.
const Style_Row Rows[12] = {
    {1187, 1107, 1108, 1109, 1199, 1110, 1213, 1082, 1114}, {1191, 1115, 1205, 1209, 1200, 1116, 1214, 1089, 1117},
    {1195, 1118, 1206, 1210, 1201, 1119, 1215, 1094, 1120}, {1196, 1121, 1122, 1123, 1202, 1124, 1216, 1097, 1125},
    {1197, 1126, 1207, 1211, 1203, 1127, 1217, 1106, 1128}, {1198, 1129, 1208, 1212, 1204, 1130, 1131, 1132, 1133},
    {1139, 1134, 1135, 1136, 1140, 1137, 1218, 1138, 1141}, {1143, 1142, 1144, 1145, 1147, 1182, 1148, 1149, 1150},
    {1152, 1151, 1153, 1154, 1156, 1146, 1157, 1158, 1159}, {1161, 1160, 1162, 1163, 1165, 1155, 1166, 1167, 1168},
    {1170, 1169, 1171, 1172, 1174, 1164, 1175, 1176, 1177}, {1179, 1178, 1180, 1181, 1183, 1173, 1184, 1185, 1186}};

// The "All" row: its colour buttons and lists (item 1 changes nothing).
constexpr int All_Line_Colour = 1188, All_Style = 1189, All_Pitch = 1190, All_Marker_Colour = 1192, All_Marker = 1193;

// A failed read gives back the fallback, so callers that pass the stored value keep it unchanged.
int Option(int control, int fallback) {
  int v = fallback;
  if (!gui::dialog_get_option(control, v)) v = fallback;
  return v;
}

void State(int control, bool on) { gui::dialog_field_state(control, on ? 1 : 0); }

// The working copy's row k onto its style, pitch and match fields.
void Put_Row(size_t k) {
  const Curve_Style& c = Preferences_Working_Copy.Curve_Styles[k];
  const Style_Row& r = Rows[k];
  // List items start at 1 and styles at -1, hence + 2: style -1 selects item 1, style 4 item 6.
  gui::dialog_put_option(r.style, std::clamp(c.Line_Style + 2, 1, 6));
  gui::dialog_put_option(r.pitch, std::clamp(c.Line_Width, 1, 5));
  State(r.pitch, c.Line_Style != -1);
  gui::dialog_put_check_box(r.match, c.Marker_Match ? 1 : 0);
  State(r.marker_button, !c.Marker_Match);
}

// The pick lands in rgb and is copied only on success, so a dismissed choice leaves colour as it
// was.
bool Choose(int& colour) {
  int rgb = colour;
  if (!gui::select_colour(colour, rgb)) return false;
  colour = rgb;
  return true;
}

}  // namespace

void Paint_Samples_Profiles() {
  const Plot_Preferences_Type& w = Preferences_Working_Copy;
  gui::select_dialog(Page_Profiles);
  for (size_t k = 0; k < 12; ++k) {
    gui::dialog_field_colours(Rows[k].line_sample, -1, w.Curve_Styles[k].Line_Colour);
    gui::dialog_field_colours(Rows[k].marker_sample, -1, w.Curve_Styles[k].Marker_Colour);
  }
}

void PutFieldSubD_Pref_Profiles() {
  Plot_Preferences_Type& w = Preferences_Working_Copy;
  const Plot_Preferences_Type& p = Plot_Preferences;
  gui::select_dialog(Page_Profiles);
  for (size_t k = 0; k < 12; ++k) {
    Curve_Style& c = w.Curve_Styles[k];
    // The copy may hold a marker colour that differs from the line's although match is set, so
    // they are aligned before the samples are painted.
    if (c.Marker_Match) c.Marker_Colour = c.Line_Colour;
    Put_Row(k);
    gui::dialog_put_option(Rows[k].marker_type, std::clamp(p.Curve_Styles[k].Marker_Type, 1, 8));
    gui::dialog_put_integer(Rows[k].size, p.Curve_Styles[k].Marker_Size);
  }
  for (int all : {All_Style, All_Pitch, All_Marker}) gui::dialog_put_option(all, 1);
  Paint_Samples_Profiles();
}

// The handler is not told which field changed, so it rereads every row. The rows come before the
// "All" lists, so that an "All" choice overrides what the row fields held.
void Profiles_Field_Changed() {
  Plot_Preferences_Type& w = Preferences_Working_Copy;
  gui::select_dialog(Page_Profiles);
  for (size_t k = 0; k < 12; ++k) {
    Curve_Style& c = w.Curve_Styles[k];
    const Style_Row& r = Rows[k];
    c.Line_Style = Option(r.style, c.Line_Style + 2) - 2;
    State(r.pitch, c.Line_Style != -1);
    c.Line_Width = Option(r.pitch, c.Line_Width);
    int match = c.Marker_Match ? 1 : 0;
    gui::dialog_get_check_box(r.match, match);
    c.Marker_Match = match != 0;
    State(r.marker_button, !c.Marker_Match);
    if (c.Marker_Match) c.Marker_Colour = c.Line_Colour;
  }
  // "All" style: item 2 "-None-" .. 7 "DotDotDash" is style item - 3.
  if (const int item = Option(All_Style, 1); item > 1) {
    for (size_t k = 0; k < 12; ++k) {
      w.Curve_Styles[k].Line_Style = item - 3;
      // The row's fields must follow the working copy: the next change rereads them and would
      // otherwise undo the "All" choice.
      Put_Row(k);
    }
    // Back to item 1, or the next change of any field would apply this choice to every row again.
    gui::dialog_put_option(All_Style, 1);
    // Item 2 puts every row at style -1, where the pitch lists are disabled, so the "All" pitch
    // list is disabled with them.
    State(All_Pitch, item != 2);
  }
  if (const int item = Option(All_Pitch, 1); item > 1) {
    for (size_t k = 0; k < 12; ++k) {
      w.Curve_Styles[k].Line_Width = item - 1;
      gui::dialog_put_option(Rows[k].pitch, item - 1);
    }
    gui::dialog_put_option(All_Pitch, 1);
  }
  if (const int item = Option(All_Marker, 1); item > 1) {
    // Only the lists are set, item 4 giving type 3; the record gets the types on Apply.
    for (const Style_Row& r : Rows) gui::dialog_put_option(r.marker_type, item - 1);
    gui::dialog_put_option(All_Marker, 1);
  }
  Paint_Samples_Profiles();
}

bool Profiles_Push_Button(int button) {
  Plot_Preferences_Type& w = Preferences_Working_Copy;
  auto& styles = w.Curve_Styles;
  if (button == All_Line_Colour) {
    int colour = styles[0].Line_Colour;
    if (Choose(colour))
      for (Curve_Style& c : styles) {
        c.Line_Colour = colour;
        if (c.Marker_Match) c.Marker_Colour = colour;
      }
    Paint_Samples_Profiles();
    return true;
  }
  if (button == All_Marker_Colour) {
    int colour = styles[0].Marker_Colour;
    if (Choose(colour))
      for (Curve_Style& c : styles)
        if (!c.Marker_Match) c.Marker_Colour = colour;
    Paint_Samples_Profiles();
    return true;
  }
  for (size_t k = 0; k < 12; ++k) {
    Curve_Style& c = styles[k];
    if (button == Rows[k].line_button) {
      if (Choose(c.Line_Colour) && c.Marker_Match) c.Marker_Colour = c.Line_Colour;
    } else if (button == Rows[k].marker_button) {
      Choose(c.Marker_Colour);
    } else {
      continue;
    }
    Paint_Samples_Profiles();
    return true;
  }
  return false;
}

void GetFieldSubD_Pref_Profiles() {
  Plot_Preferences_Type& p = Plot_Preferences;
  const Plot_Preferences_Type& w = Preferences_Working_Copy;
  gui::select_dialog(Page_Profiles);
  for (size_t k = 0; k < 12; ++k) {
    Curve_Style& c = p.Curve_Styles[k];
    const Curve_Style& cw = w.Curve_Styles[k];
    c.Marker_Type = Option(Rows[k].marker_type, c.Marker_Type);
    int size = c.Marker_Size;
    // A failed read keeps the old size; an entry of 50 is stored as 30, and 0 as 1.
    if (gui::dialog_get_integer(Rows[k].size, size)) c.Marker_Size = std::clamp(size, 1, 30);
    gui::info_error();
    c.Line_Colour = cw.Line_Colour;
    c.Line_Style = cw.Line_Style;
    c.Line_Width = cw.Line_Width;
    c.Marker_Colour = cw.Marker_Colour;
    c.Marker_Match = cw.Marker_Match;
  }
}

}  // namespace curvidex
