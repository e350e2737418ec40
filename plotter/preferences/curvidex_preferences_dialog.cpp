/*
 * Runs the preferences dialog: it fills the pages from Plot_Preferences, serves messages until the
 * user leaves, and carries changes back to the record. Two stores are in play, the record itself
 * and Preferences_Working_Copy, which holds colours not yet applied. Tables tie control numbers to
 * members of the record, so filling, reading and choosing share the same rows. PutField_Pref has
 * to run before the colours are edited or painted, because it refreshes the working copy. The PRF,
 * profile and graph pages keep their own field and button rules, which are called from here.
 */
#include "curvidex_preferences_dialog.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>

#include "curvidex_plot_state.h"
#include "curvidex_preferences_graphs.h"
#include "curvidex_preferences_prf.h"
#include "curvidex_preferences_profiles.h"
#include "curvidex_quick_view.h"
#include "curvidex_redraw.h"
#include "korv_gui.h"
#include "korv_messages.h"
#include "korv_text.h"

namespace curvidex {

namespace gui = korv::gui;

// Overwritten as a whole whenever PutField_Pref runs, so colours chosen but not applied are lost
// after a load as well as on reopening.
Plot_Preferences_Type Preferences_Working_Copy;

namespace {

// Edit fields of the Environment page and the record's texts they hold.
struct Text_Field {
  int control;
  // A pointer to member, so that one loop can read or write the texts of whichever record it is
  // given.
  std::string Plot_Preferences_Type::*field;
  size_t width;
};
const Text_Field Environment_Fields[] = {
    {1232, &Plot_Preferences_Type::Pravelin_Path, 512},      {1563, &Plot_Preferences_Type::Pravelin_Exe, 30},
    {1233, &Plot_Preferences_Type::Text_Editor, 200},          {1234, &Plot_Preferences_Type::Web_Navigator, 200},
    {1387, &Plot_Preferences_Type::PDF_Reader, 200},           {1389, &Plot_Preferences_Type::CIF_Viewer, 200},
    {1391, &Plot_Preferences_Type::PS_Viewer, 200},            {1645, &Plot_Preferences_Type::Compression_Program, 200},
    {1576, &Plot_Preferences_Type::Console_Prefix, 30}};

// A text row of the Graphic 2D page: colour button and sample, position,
// font, style and size fields (0: none).
struct Text_Row {
  Plot_Text style;
  int colour_button, sample, position, font, text_style, size;
};
// The legend has no colour button or sample, and the two scales have no position. Code using the
// rows tests these zeros before touching position and sample controls.
const Text_Row Graph2D_Rows[] = {
    {Plot_Text::Title, 1078, 1077, 1080, 1079, 1081, 1088},
    {Plot_Text::Label_X, 1084, 1083, 1085, 1086, 1087, 1296},
    {Plot_Text::Label_Y, 1090, 1292, 1091, 1092, 1093, 1298},
    {Plot_Text::Legend, 0, 0, 1302, 1303, 1295, 1297},
    {Plot_Text::Scale_X, 1096, 1095, 0, 1294, 1099, 1100},
    {Plot_Text::Scale_Y, 1102, 1101, 0, 1104, 1105, 1304}};

// The program choosers: button, its edit field, filter, title.
struct Chooser {
  int button, field;
  const char* filter;
  const char* title;
};
// The second number must also appear in Environment_Fields, since Choose_Program finds its text
// through that table and does nothing without a match.
const Chooser Program_Choosers[] = {{1564, 1563, "Input executable Pravelin File |*.exe|", "Select Pravelin Executable file"},
                                    {1238, 1233, "Programs files|*.exe;*|", "Select text editor program"},
                                    {1239, 1234, "Programs files|*.exe;*|", "Select web navigator program"},
                                    {1388, 1387, "Programs files|*.exe;*|", "Select PDF reader program"},
                                    {1390, 1389, "Programs files|*.exe;*|", "Select CIF viewer program"},
                                    {1392, 1391, "Programs files|*.exe;*|", "Select PS viewer program"},
                                    {1646, 1645, "Programs files|*.exe;*|", "Select Compression program"}};

// The result points into Plot_Preferences and not into the working copy, so writing through it
// takes effect without Apply.
std::string* Field_Of(int control) {
  for (const Text_Field& f : Environment_Fields)
    if (f.control == control) return &(Plot_Preferences.*(f.field));
  return nullptr;
}

void Paint_Samples_Graph2D() {
  const Plot_Preferences_Type& w = Preferences_Working_Copy;
  gui::select_dialog(Page_Graph2D);
  gui::dialog_field_colours(1057, -1, w.Frame_Background);
  gui::dialog_field_colours(1058, -1, w.Frame_Foreground);
  // Samples show the working copy, which makes a chosen colour visible before it is applied.
  for (const Text_Row& r : Graph2D_Rows)
    if (r.sample) gui::dialog_field_colours(r.sample, -1, Text_Style(w, r.style).Colour);
}

// The editor's path field and its chooser button change state together, following the record. This
// leaves the Environment page selected, so a caller working on another page must select that one
// again.
void Internal_Editor_State() {
  gui::select_dialog(Page_Environment);
  gui::dialog_field_state(1233, Plot_Preferences.Use_Internal_Editor ? 0 : 1);
  gui::dialog_field_state(1238, Plot_Preferences.Use_Internal_Editor ? 0 : 1);
}

// Page 111's share of Apply: titles, positions, fonts, styles and sizes
// from the fields, the colours from the working copy.
void GetFieldSubD_Pref_Graph2D() {
  Plot_Preferences_Type& p = Plot_Preferences;
  const Plot_Preferences_Type& w = Preferences_Working_Copy;
  gui::select_dialog(Page_Graph2D);
  std::string t;
  if (gui::dialog_get_string(1301, t)) p.Title_Single = korv::fixed_text(t, 50);
  if (gui::dialog_get_string(1283, t)) p.Title_Multi = korv::fixed_text(t, 50);
  for (const Text_Row& r : Graph2D_Rows) {
    // The members of s refer into p, so the assignments below change the record itself.
    const Text_Style_Refs s = Text_Style_Of(p, r.style);
    int v = 0;
    if (r.position && gui::dialog_get_option(r.position, v)) s.Position = v;
    if (gui::dialog_get_option(r.font, v)) s.Font = v;
    if (gui::dialog_get_option(r.text_style, v)) s.Style = v;
    if (gui::dialog_get_integer(r.size, v)) s.Size = v;
    gui::info_error();
    // Colours have no field to read back; they come from the working copy even for the legend,
    // which simply returns the colour it was filled with.
    s.Colour = Text_Style(w, r.style).Colour;
  }
  p.Frame_Background = w.Frame_Background;
  p.Frame_Foreground = w.Frame_Foreground;
}

// Gathers the pages into the record in memory. It writes no file: a separate button saves, and
// saving without Apply stores the values last applied.
void Apply() {
  Plot_Preferences_Type& p = Plot_Preferences;
  std::string t;
  GetFieldSubD_Pref_Graph2D();
  GetFieldSubD_Pref_Profiles();
  GetFieldSubD_Pref_PRF();
  GetFieldSubD_Pref_Graphs();
  gui::select_dialog(Page_Environment);
  for (const Text_Field& f : Environment_Fields)
    if (gui::dialog_get_string(f.control, t)) p.*(f.field) = korv::fixed_text(t, f.width);
}

void Save(const char* scope) {
  int status = 0;
  std::string message;
  Write_Preferences_File(status, message, scope);
  if (status != 0) korv::Error_Message("Trouble saving preferences! Check file!");
}

// Loads the settings file of the current directory. A missing file returns before anything is
// touched; a file that fails to read is replaced by the defaults, after which pages and plot are
// refreshed just as after a good load.
void Load_Local(void (*redraw)()) {
  std::error_code ec;
  const std::string path = (std::filesystem::current_path(ec) / Trimmed(Settings_File_Name)).string();
  if (!std::filesystem::exists(path, ec)) {
    gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Information, 1, "ERROR: Local preferences file not found",
                     "Loading preferences file");
    return;
  }
  int status = 0;
  std::string message;
  Read_Preferences_File(path, status, message);
  if (status != 0) {
    gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Information, 1,
                     "ERROR: Reading local preferences file.\r" + Trimmed(message) +
                         "The preferences default will be restore",
                     "Loading preferences file");
    Set_Default_Preferences();
  }
  // Needed after either outcome, since the fields and the working copy still hold the values from
  // before the load.
  PutField_Pref();
  if (redraw) redraw();
}

// Receives buttons that nothing else has claimed, so a number without a colour behind it must end
// quietly.
void Choose_Colour(int button) {
  Plot_Preferences_Type& w = Preferences_Working_Copy;
  int* target = button == 1059 ? &w.Frame_Background : button == 1060 ? &w.Frame_Foreground : nullptr;
  // Targets lie in the working copy, so the record keeps its old colour until Apply.
  for (const Text_Row& r : Graph2D_Rows)
    if (r.colour_button == button) target = &Text_Style_Of(w, r.style).Colour;
  if (!target) return;
  int rgb = *target;
  // The colour is stored only when the selection is accepted; cancelling leaves the target as it
  // was.
  if (gui::select_colour(*target, rgb)) *target = rgb;
  // Excluded regions matched with the foreground follow it.
  if (button == 1060) {
    // The box is read from the PRF page, which has to be selected first; Paint_Samples_Graph2D
    // then selects its own page again.
    int match = 0;
    gui::select_dialog(Page_PRF);
    if (gui::dialog_get_check_box(1396, match) && match) {
      w.Excluded_Colour = w.Frame_Foreground;
      Paint_Samples_PRF();
    }
  }
  Paint_Samples_Graph2D();
}

void Choose_Program(const Chooser& c) {
  std::string* field = Field_Of(c.field);
  if (!field) return;
  gui::FileRequest rq;
  rq.flags = gui::file_must_exist;
  rq.filter = c.filter;
  rq.title = c.title;
  rq.start_name = Trimmed(*field);
  // A cancelled selection changes nothing. An accepted name is cut to 180 characters, stored in
  // the record and shown in the field at once.
  std::string name;
  if (!gui::select_file(rq, name)) return;
  *field = korv::fixed_text(name.substr(0, 180), field->size());
  gui::select_dialog(Page_Environment);
  gui::dialog_put_string(c.field, Trimmed(*field));
}

void Choose_Suite_Directory() {
  std::string name;
  if (!gui::select_directory("Select Pravelin Directory", Trimmed(Plot_Preferences.Pravelin_Path), name)) return;
  Plot_Preferences.Pravelin_Path = korv::fixed_text(name.substr(0, 180), 512);
  gui::select_dialog(Page_Environment);
  gui::dialog_put_string(1232, Trimmed(Plot_Preferences.Pravelin_Path));
}

// The boxes of the Environment page change the record at once.
void Boxes_Changed() {
  gui::select_dialog(Page_Environment);
  int v = 0;
  if (gui::dialog_get_check_box(1235, v)) Plot_Preferences.Always_Save_Context = v != 0;
  if (gui::dialog_get_check_box(1236, v)) Plot_Preferences.Use_Internal_Editor = v != 0;
  Internal_Editor_State();
}

// The pages of tab 1075 in their order (the kit counts them from 1).
constexpr int Tab_Pages[] = {Page_Environment, Page_Graph2D,  Page_Graph3D,   Page_Graph3DSurf,
                             Page_Profiles,    Page_PRF,      Page_QuickView, Page_Contour};

// Turns a page number into its place on the tab: Page_PRF has index 5 and gives 6. A page outside
// the table gives 1, the Environment page.
int Tab_Position(int page) {
  for (size_t k = 0; k < std::size(Tab_Pages); ++k)
    if (Tab_Pages[k] == page) return static_cast<int>(k) + 1;
  return 1;
}

// The first page from the plot mode: the 2-D plot's (the refinement
// profile's when one is shown) in the 2-D modes, the environment otherwise;
// in the contour and 3-D modes the curve pages cannot be chosen.
void Choose_First_Page() {
  gui::select_dialog(Dlg_Preferences);
  // Modes not named below, such as none and calculation, keep this page.
  int page = Page_Environment;
  if (Mode_Is("single") || Mode_Is_Multi()) {
    page = Plot_State.prf_shown ? Page_PRF : Page_Graph2D;
  } else if (Mode_Is("graph2dcontour") || Mode_Is("graph2dcontour_log") || Mode_Is("graph3d") ||
             Mode_Is("graph3dsurf")) {
    page = Mode_Is("graph3d") ? Page_Graph3D : Mode_Is("graph3dsurf") ? Page_Graph3DSurf : Page_Contour;
    gui::dialog_tab_enable(1075, Tab_Position(Page_Profiles), false);
    gui::dialog_tab_enable(1075, Tab_Position(Page_PRF), false);
  }
  // with the quick view open its page comes first whatever the mode
  if (Quick_View.qv_window > 0 && gui::find_window(Quick_View.qv_window)) page = Page_QuickView;
  gui::dialog_tab_on_top(1075, Tab_Position(page));
}

}  // namespace

// A field of a page changed: the page's own rule.
void Pref_Field_Changed(int page) {
  if (page == Page_PRF) PRF_Field_Changed();
  else if (page == Page_Profiles) Profiles_Field_Changed();
  else if (page == Page_Contour || page == Page_Graph3DSurf) Graph_Pages_Field_Changed(page);
  else Boxes_Changed();
}

// Apply, the three file buttons and the pages' buttons (Exit is the loop's).
void Pref_Push_Button(int b, void (*redraw)()) {
  if (b == 1) {
    // The record must be up to date before any redraw, since the drawing takes its colours and
    // styles from it.
    Apply();
    // the open quick view with its limits, then the main window
    const Quick_View_Type& q = Quick_View;
    if (q.qv_window > 0 && gui::find_window(q.qv_window)) {
      // An open quick view without files shows its prompt; otherwise it is drawn again over its
      // present zoom.
      if (q.names.empty()) Quick_View_Prompt();
      else Draw_Quick_View(q.view_xmin, q.view_xmax, q.view_ymin, q.view_ymax);
    }
    if (redraw) {
      // Leaving out excluded regions at the sides is a preference, so the limits may have changed.
      // With patterns loaded this also returns the main plot to its full x range.
      Compute_X_Limits();
      redraw();
    }
  } else if (b == 1076) {
    Save("global");
  } else if (b == 1321) {
    Save("local");
  } else if (b == 1393) {
    Load_Local(redraw);
  } else if (b == 1237) {
    // The page handlers are asked in turn, and the first to accept the button ends the chain. What
    // is left is tried as a colour button and as a program chooser; the two tables share no
    // number, so at most one responds.
    Choose_Suite_Directory();
  } else if (!PRF_Push_Button(b) && !Profiles_Push_Button(b) && !Graph_Pages_Push_Button(b)) {
    Choose_Colour(b);
    for (const Chooser& c : Program_Choosers)
      if (c.button == b) Choose_Program(c);
  }
}

// Page 118 from the record.
void PutFieldSubD_Pref_Env() {
  const Plot_Preferences_Type& p = Plot_Preferences;
  gui::select_dialog(Page_Environment);
  for (const Text_Field& f : Environment_Fields) gui::dialog_put_string(f.control, Trimmed(p.*(f.field)));
  gui::dialog_put_check_box(1235, p.Always_Save_Context ? 1 : 0);
  gui::dialog_put_check_box(1236, p.Use_Internal_Editor ? 1 : 0);
  Internal_Editor_State();
}

// Page 111 from the record, its samples from the working copy.
void PutFieldSubD_Pref_Graph2D() {
  const Plot_Preferences_Type& p = Plot_Preferences;
  gui::select_dialog(Page_Graph2D);
  gui::dialog_put_string(1301, Trimmed(p.Title_Single));
  gui::dialog_put_string(1283, Trimmed(p.Title_Multi));
  for (const Text_Row& r : Graph2D_Rows) {
    const Text_Style_Type s = Text_Style(p, r.style);
    if (r.position) gui::dialog_put_option(r.position, s.Position);
    gui::dialog_put_option(r.font, s.Font);
    // A stored style below 1 is shown as the first choice, because the options are counted from 1.
    gui::dialog_put_option(r.text_style, std::max(s.Style, 1));
    gui::dialog_put_integer(r.size, s.Size);
  }
  Paint_Samples_Graph2D();
}

void PutField_Pref() {
  // Has to come first: the sample painting further down reads the working copy and would show old
  // colours otherwise.
  Preferences_Working_Copy = Plot_Preferences;
  PutFieldSubD_Pref_Env();
  PutFieldSubD_Pref_Graph2D();
  PutFieldSubD_Pref_PRF();
  PutFieldSubD_Pref_Profiles();
  PutFieldSubD_Pref_Contour();
  PutFieldSubD_Pref_Graph3D();
  PutFieldSubD_Pref_Graph3DSurf();
  Paint_Samples_QuickView();
}

// The pages are filled before the dialog is shown and before field messages are enabled, so the
// filling is not answered as if the user had typed. If the dialog cannot be loaded, nothing
// happens.
void Preferences_Dialog(void (*redraw)()) {
  if (!gui::dialog_load(Dlg_Preferences)) return;
  PutField_Pref();
  gui::select_dialog(Dlg_Preferences);
  gui::dialog_show(gui::ShowMode::SemiModeless);
  Choose_First_Page();
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  const int dialogs[9] = {Dlg_Preferences, Page_Environment, Page_Graph2D, Page_PRF, Page_Profiles,
                         Page_Graph3D, Page_QuickView, Page_Graph3DSurf, Page_Contour};
  for (;;) {
    const gui::Message m = gui::wait_message();
    // Field changes and buttons count only when they come from this dialog or its pages; messages
    // of other windows are passed over.
    const bool ours = std::find(std::begin(dialogs), std::end(dialogs), m.dialog) != std::end(dialogs);
    if (m.kind == gui::MessageKind::CloseRequest) break;
    if (m.kind == gui::MessageKind::FieldChanged && ours) {
      Pref_Field_Changed(m.dialog);
      continue;
    }
    if (m.kind != gui::MessageKind::PushButton || !ours) continue;
    // Leaving is handled here, so Pref_Push_Button never sees button 2.
    if (m.value1 == 2) break;
    Pref_Push_Button(m.value1, redraw);
  }
  // Field messages are switched off again before the dialog goes, since the loop that answers them
  // has ended.
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(Dlg_Preferences);
}

}  // namespace curvidex
