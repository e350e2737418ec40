/*
 * Runs the interactive detector window: a panel of numor and frame fields beside a pane that shows
 * a contour map or an omega scan, with an optional window for a section or a 3-D surface.
 * Everything works on one shared state record, reached through V(). Detector_2D_Viewer opens the
 * window, hands messages to Detector_Viewer_Message until that returns false, then closes. Panel
 * and toolbar handlers change the state and mostly end in Refresh_Detector_Views, which rebuilds
 * the data and draws. Drawing stores its plot area and units in a record, and the pointer code
 * converts mouse positions through that record, so a drawing has to come before a read-out.
 * Opening saves the main program's plot settings and message switches, and closing puts them back.
 */
#include "curvidex_detector_viewer.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "curvidex_detector_numors.h"
#include "curvidex_contour.h"
#include "curvidex_detector_volume.h"
#include "curvidex_graph2d.h"
#include "curvidex_plot_state.h"
#include "curvidex_preferences.h"
#include "curvidex_redraw.h"
#include "korv_gl.h"
#include "korv_gui_model3d.h"
#include "korv_gui_present.h"
#include "korv_instrm_data.h"
#include "korv_io_format.h"
#include "korv_math_general.h"
#include "korv_messages.h"
#include "korv_sxtal_geometry.h"
#include "korv_text.h"

namespace curvidex {

namespace gui = korv::gui;

// Hooks into the main program. The calls made here test the hook first, so one left unset is
// skipped.
Detector_Viewer_Link Detector_Link;

namespace {

// Returns a reference to the one shared record, so a change made by one handler is what the next
// handler sees.
Detector_Viewer_State& V() { return Detector_Viewer; }

// Switched on and off as one set by Set_Numor_Navigation_State: the numor and frame fields (1585,
// 1586), their step buttons and the read-outs. Callers that want single buttons off have to
// disable them after that call.
const int Navigation_Fields[18] = {2023, 2017, 2019, 2021, 1585, 2022, 2016, 2018, 2020,
                                   2024, 1586, 1587, 1588, 1641, 1589, 1596, 1591, 1590};

// The dialog calls carry a field number but no dialog, so they act on the selected one. The
// progress and UB dialogs change that selection, which is why handlers call this again before they
// touch panel fields.
void panel() { gui::select_dialog(Detector_Panel); }

// Selects the panel itself, so it can be called after work that may have left another dialog
// selected.
void enable(std::initializer_list<int> fields, bool on) {
  panel();
  for (const int f : fields) gui::dialog_set_enabled(f, on);
}

// Nearest integer with halves away from zero: 2.5 gives floor(3.0) = 3, and -2.5 gives -floor(3.0)
// = -3. The clamp to 2e9 either way keeps the conversion to int within range for very large
// values.
int nint(float v) {
  const double r = v < 0 ? -std::floor(-static_cast<double>(v) + 0.5) : std::floor(static_cast<double>(v) + 0.5);
  return static_cast<int>(std::clamp(r, -2e9, 2e9));
}

std::string trimmed(std::string_view s) { return std::string(korv::trimmed(s)); }

// Plot units of a point given in the window's graphics units, through the
// plot area and units of the pane's plot: record 1 (the map), record 2 in
// the omega scan.
void to_plot_units(float gx, float gy, float& px, float& py) {
  korv::Vec<float, 4> area{}, units{};
  Get_Plot_Frame(V(), V().Display_Kind == 1 ? 2 : 1, {.area = &area, .plot_units = &units});
  const float wx = area(3) - area(1), wy = area(4) - area(2);
  // Linear interpolation from the plot area to the plot units. With an area from 0.1 to 0.9 and
  // units from 1 to 101, gx = 0.5 gives 1 + 0.4 / 0.8 * 100 = 51. An area of no width or height
  // gives 0 instead of a division by zero.
  px = wx != 0 ? units(1) + (gx - area(1)) / wx * (units(3) - units(1)) : 0.0f;
  py = wy != 0 ? units(2) + (gy - area(2)) / wy * (units(4) - units(2)) : 0.0f;
}

// The rubber band from Band_Start to (x, y), graphics units, drawn in
// exclusive-or: drawn twice it is gone.
void draw_band(float x, float y) {
  const Detector_Viewer_State& s = V();
  gui::draw_select_window(s.Graphics_Pane);
  gui::draw_area(0, 0, 1, 1);
  gui::draw_units(0, 0, 1, 1);
  gui::draw_mode(gui::DrawMode::Xor);
  gui::draw_colour(gui::rgb_colour(255, 255, 0));
  gui::draw_line_style(gui::LineStyle::Dotted, 1);
  gui::draw_fill(gui::FillMode::Outline);
  // Tool 1 marks the line of a cross section; otherwise the band is the rectangle of a zoom or of
  // a 3-D zone.
  if (s.Selection_Tool == 1)
    gui::draw_line(s.Band_Start(1), s.Band_Start(2), x, y);
  else
    gui::draw_rectangle(s.Band_Start(1), s.Band_Start(2), x, y);
  // Normal mode has to come back here, otherwise whatever is drawn next would be combined with the
  // pixels already on the pane.
  gui::draw_mode(gui::DrawMode::Normal);
  gui::draw_line_style(gui::LineStyle::Solid, 1);
}

// Sets both handles to -1, because the rest of the code takes a handle above 0 as an open window.
// Extra_View is left as it is, so the next band opens the chosen kind of window again.
void close_extra_windows() {
  Detector_Viewer_State& s = V();
  if (s.Section_Window > 0) gui::close_child_window(s.Section_Window);
  if (s.Surface_Window > 0) gui::close_child_window(s.Surface_Window);
  s.Section_Window = s.Surface_Window = -1;
}

// Shown at the opening, and by Redraw_Pane for as long as Plot_Drawn is false, that is, until a
// map or a cut has been drawn.
void Draw_Viewer_Title_Screen() {
  Detector_Viewer_State& s = V();
  gui::draw_select_window(s.Graphics_Pane);
  gui::draw_area(0, 0, 1, 1);
  gui::draw_units(0, 0, 1, 1);
  gui::draw_clear(gui::rgb_colour(192, 192, 192));
  gui::draw_colour(gui::colour_blue);
  gui::draw_text_style(gui::TextJustify::Centre);
  gui::draw_text_font(101, 1);
  gui::draw_text_size(0.05f, 0.07f);
  const Program_Identity_Type& id = Program_Identity;
  gui::draw_text(0.5f, 0.6f, std::string(korv::trimmed(id.prog_name)));
  gui::draw_text_font(101, 3);
  gui::draw_text_size(0.02f, 0.04f);
  gui::draw_text(0.5f, 0.5f, "2D/3D Image Visualisation of 2D-detectors");
  gui::draw_text_font(101, 1);
  gui::draw_text_size(0.015f, 0.03f);
  gui::draw_text(0.5f, 0.2f,
                 std::string(korv::trimmed(id.prog_version)) + "  " + std::string(korv::trimmed(id.prog_date)));
  gui::draw_text_font(101, 0);
  gui::draw_text_style(gui::TextJustify::Left);
}

// The fields of the numor range.
void put_range(const Numor_Range_Fields& r) {
  // A directory that could not be listed leaves the fields with their former numbers.
  if (!r.listed) return;
  panel();
  gui::dialog_put_integer(1580, r.low);
  gui::dialog_put_integer(1581, r.high);
  if (r.numeric) {
    for (const int f : {1582, 1583, 1584}) gui::dialog_set_enabled(f, true);
    gui::dialog_range_integer(1582, r.low, r.high);
    gui::dialog_range_integer(1583, r.low, r.high);
  }
  // The from and to fields are written on request only, so a rescan can renew the limits without
  // replacing the numbers the user has typed.
  if (r.set_selection) {
    gui::dialog_put_integer(1582, r.from);
    gui::dialog_put_integer(1583, r.to);
  }
}

// A failed listing is reported, but the fields are still passed on: put_range looks at the listed
// flag and does nothing when it is not set.
void Scan_Numor_Directory(bool keep_range) {
  Numor_Range_Fields r;
  std::string message;
  if (!Update_Numor_Range(V(), keep_range, r, message)) korv::Error_Message(message);
  put_range(r);
}

void Show_Frame_Info() {
  Detector_Viewer_State& s = V();
  // An omega scan or a projection covers all frames at once, so there is no single frame to
  // describe and the buttons stay as they were set for that view.
  if (s.Display_Kind == 1 || s.Projection_Mode) return;
  panel();
  // The tests use <= and >=, so a frame number outside the range counts as an end. With five
  // frames, frame 1 enables the forward buttons, frame 3 both pairs, and frame 5 the backward
  // pair.
  const bool first = s.Current_Frame <= 1, last = s.Current_Frame >= s.Frame_Count;
  gui::dialog_set_enabled(2022, !first);
  gui::dialog_set_enabled(2016, !first);
  gui::dialog_set_enabled(2018, first || !last);
  gui::dialog_set_enabled(2020, first || !last);
  gui::dialog_put_integer(1586, s.Current_Frame);
  const korv::SXTAL_Numor_Type* n = Shown_Numor(s);
  // The angles belong to a measured frame. In reciprocal space Current_Frame counts planes of the
  // volume, so it must not be used to look up angles in a numor.
  if (!s.Reciprocal_Mode && n != nullptr) gui::dialog_put_string(1589, Frame_Angles_Text(*n, s.Current_Frame));
}

void Show_Numor_Info() {
  Detector_Viewer_State& s = V();
  const korv::SXTAL_Numor_Type* n = Shown_Numor(s);
  if (n == nullptr) return;
  panel();
  gui::dialog_put_string(1587, trimmed(n->header));
  gui::dialog_put_string(1588, trimmed(n->title));
  gui::dialog_put_string(1641, Reflection_Text(*n));
  // In detector space the frame count, wavelength and scan type come from the numor. In reciprocal
  // space the count is that of the planes, which the state holds and the numor does not.
  if (!s.Reciprocal_Mode) {
    gui::dialog_put_string(1589, Frame_Angles_Text(*n, s.Current_Frame));
    gui::dialog_put_integer(1596, n->nframes);
    gui::dialog_put_real(1591, n->wavelength);
    gui::dialog_put_string(1590, trimmed(n->scan_type));
  } else {
    gui::dialog_put_integer(1596, s.Frame_Count);
  }
  // The library's refusal of a singular matrix is not shown here.
  std::string message;
  // Done with the fields so that the orientation follows the shown numor on each step. It needs a
  // known detector and is skipped without one.
  if (s.Detector_Known) Set_Numor_Orientation(s, message);
}

// The common ending of the numor and frame steps.
void step_ending() {
  // Closing comes first: with the 3-D window still open, the refresh would enter Surface_View_Loop
  // and not return until that window is closed. A section or surface of the previous frame would
  // also no longer match the map.
  close_extra_windows();
  Refresh_Detector_Views();
}

// Reads the range typed in the panel, then unlocks navigation and draws the first view. A range
// refused before reading, or a read that fails, returns early and leaves the navigation and the
// light as they were.
void Read_Numors() {
  Detector_Viewer_State& s = V();
  panel();
  int first = 0, last = 0;
  gui::dialog_get_integer(1582, first);
  gui::dialog_get_integer(1583, last);
  // A range refused at once shows no progress and leaves the fields alone.
  if (const std::string refusal = Numor_Range_Refusal(s, first, last); !refusal.empty()) {
    // The refused numbers are still kept in the state as the current range, although nothing has
    // been read for them.
    s.Numor_First = first;
    s.Numor_Last = last;
    korv::Info_Message(refusal);
    return;
  }
  const bool progress = gui::dialog_load(Detector_Progress);
  if (progress) {
    gui::dialog_show(gui::ShowMode::Modeless);
    // The bar counts numors: 4801 to 4803 gives 1 to 3. The inner maximum keeps the upper end at 1
    // or more if the last number is below the first.
    gui::progress_range(1595, 1, std::max(last - first + 1, 1));
  }
  std::string message;
  // The reader calls back with the count of numors done. The callback selects the progress dialog
  // each time, and serving events lets the windows react while the read blocks this function.
  const bool ok = Read_Numor_Range(s, first, last, message, [&](int k, int) {
    if (!progress) return;
    gui::select_dialog(Detector_Progress);
    gui::progress_put(1595, k);
    gui::serve_events();
  });
  if (progress) gui::dialog_unload(Detector_Progress);
  // The callback left the progress dialog selected and that dialog is now gone, so the panel has
  // to be selected before its fields are written.
  panel();
  // Minimum and maximum put the limits in ascending order whichever way round the two numbers were
  // typed.
  gui::dialog_range_integer(1585, std::min(first, last), std::max(first, last));
  if (!ok) {
    if (!message.empty()) korv::Info_Message(message);
    return;
  }
  // Green marks a range that has been read. Viewer_Panel_Changed turns the light red as soon as
  // either end of the range is edited.
  gui::dialog_field_colours(1592, gui::colour_green, gui::colour_green);
  Set_Numor_Navigation_State(true);
  gui::toolbar_show(s.Graphics_Pane, 1, Detector_Toolbar);
  gui::dialog_put_integer(1585, s.Displayed_Numor);
  gui::dialog_range_integer(1586, 1, std::max(s.Frame_Count, 1));
  // This follows Set_Numor_Navigation_State(true), which enables the whole set; in the other order
  // the backward buttons would be switched on again.
  for (const int f : {2023, 2017, 2022, 2016}) gui::dialog_set_enabled(f, false);
  gui::dialog_put_integer(1586, s.Current_Frame);
  for (const int f : {1648, 1653, 1654}) gui::dialog_set_enabled(f, true);
  Reset_Detector_Toolbar();
  Show_Numor_Info();
  Refresh_Detector_Views();
}

// Looks for one numor by number, year and cycle. If it is found, its folder becomes the data
// directory and both ends of the range are set to it; reading it is left to the Read button.
void Search_Numor() {
  panel();
  int numor = 0, year_entry = 1, cycle_entry = 8;
  gui::dialog_get_integer(1620, numor);
  gui::dialog_get_option(1626, year_entry);
  gui::dialog_get_option(1627, cycle_entry);
  const Detector_Viewer_State& s = V();
  // The option field gives a position counted from 1 in Year_List. A position outside the list
  // becomes -1, the value passed on when there is no usable year.
  const int year = year_entry >= 1 && year_entry <= s.Year_List.size() ? Year_Of_Entry(s.Year_List(year_entry)) : -1;
  int y = -1, c = -1;
  std::string message;
  if (!Search_Year_Cycle(year, cycle_entry, y, c, message)) {
    korv::Info_Message(message);
    return;
  }
  korv::Init_Data_Directories();
  std::string path;
  // A negative year after the check means that none was fixed, and the search then runs without
  // year and cycle.
  if (y >= 0)
    korv::Locate_Numor_File(numor, trimmed(s.Instrument_Name), path, y, c);
  else
    korv::Locate_Numor_File(numor, trimmed(s.Instrument_Name), path);
  // The outcome is judged by the path alone, so an error left by the search is cleared here;
  // otherwise a later test of the library's error flag would report it for something else.
  korv::init_err_instrmdata();
  if (trimmed(path).empty()) {
    korv::Error_Message("Given Numor not found! Please check it!");
    panel();
    // The three search fields go back to their starting entries, ready for another search.
    gui::dialog_put_integer(1620, 1);
    gui::dialog_put_option(1626, 1);
    gui::dialog_put_option(1627, 8);
    return;
  }
  const std::string folder = Folder_Of_Path(path);
  if (!folder.empty()) korv::Set_Instrm_Directory(folder);
  panel();
  gui::dialog_put_string(1579, trimmed(korv::Instrm_Directory));
  // The listing has to come before the two fields are set: it renews their limits for the new
  // folder, and the number found is then written within those limits.
  Scan_Numor_Directory(true);
  panel();
  gui::dialog_put_integer(1582, numor);
  gui::dialog_put_integer(1583, numor);
}

// Shows the matrix for editing and takes it over only when the dialog is closed with button 1 and
// the text can be read.
void Read_UB_Matrix_Dialog() {
  Detector_Viewer_State& s = V();
  if (!gui::dialog_load(Detector_UB_Dialog)) return;
  const korv::SXTAL_Numor_Type* n = Shown_Numor(s);
  // A matrix already entered by hand takes precedence over the one stored with the numor. With
  // neither, the field keeps what the dialog loads with.
  if (s.UB_Given)
    gui::dialog_put_string(1655, UB_Text(s.UB_Matrix));
  else if (s.UB_Available && n != nullptr)
    gui::dialog_put_string(1655, UB_Text(n->ub));
  const int b = gui::dialog_show();
  if (b == 1) {
    std::string text;
    gui::dialog_get_string(1655, text);
    std::string message;
    // Only a readable text sets UB_Given. After a refused one the flag keeps its value, so a first
    // failed attempt does not count as a matrix given.
    if (Read_UB_Text(text, s.UB_Matrix, message))
      s.UB_Given = true;
    else
      korv::Info_Message(message);
  }
  gui::dialog_unload(Detector_UB_Dialog);
  panel();
}

// The view axis of the radio group 1649 (1 H, 2 K, 3 L) and the planes along it.
void accept_view() {
  Detector_Viewer_State& s = V();
  panel();
  int axis = 3;
  gui::dialog_get_option(1649, axis);
  // Sets the three flags together, so exactly one is true afterwards. A value outside 1 to 3
  // leaves the former axis in place.
  if (axis >= 1 && axis <= 3) s.View_H = axis == 1, s.View_K = axis == 2, s.View_L = axis == 3;
}

// The kit's style bits of a preference style index (1 Normal, 2 Bold,
// 3 Italic, 4 Underline, 5 Opaque, 6 B+I, 7 B+I+U, 8 I+U, 9 B+U).
int style_bits(int index) {
  static constexpr int bits[9] = {0, gui::text_bold, gui::text_italic, gui::text_underline, gui::text_opaque,
                                  gui::text_bold | gui::text_italic,
                                  gui::text_bold | gui::text_italic | gui::text_underline,
                                  gui::text_italic | gui::text_underline, gui::text_bold | gui::text_underline};
  // The index counts from 1, so 6 reads bits[5], bold with italic. Any index outside 1 to 9 is
  // treated as normal text.
  return index >= 1 && index <= 9 ? bits[index - 1] : 0;
}

// Colour, font, style and size of a text preference, the size scaled.
void use_text(const Text_Style_Type& t, float scale = 1.0f) {
  gui::draw_colour(t.Colour);
  // Preference fonts 1 to 4 become the kit's numbers 101 to 104. The clamp turns a stored 0 into
  // 101 and a stored 9 into 104.
  gui::draw_text_font(100 + std::clamp(t.Font, 1, 4), style_bits(t.Style));
  gui::draw_text_size(scale * Font_Width_From_Size(t.Size), scale * Font_Height_From_Size(t.Size));
}

// The x title under the scale numbers at the left, the middle or the right
// of the plot area (positions 2, 3, 4).  The y title beside the y numbers at
// the top, the middle or the foot of the axis (2-4, 5-7, 8-10), written
// across, turned to read downwards or turned to read upwards; position 1
// draws none.  Units 0..1 of a target of aspect width / height.
void frame_axis_titles(const gui::GraphicsUnits& area, float aspect, const std::string& x_title, const std::string& y_title) {
  const Plot_Preferences_Type& p = Plot_Preferences;
  gui::draw_area(0, 0, 1, 1);
  gui::draw_units(0, 0, 1, 1);
  if (p.Label_X_Position >= 2 && p.Label_X_Position <= 4) {
    use_text(Text_Style(p, Plot_Text::Label_X));
    const gui::DrawPoint ch = gui::text_extent("0");
    const int at = p.Label_X_Position;
    // The anchor and the justification change together: a title at the left starts at the area's
    // left edge, one at the right ends at its right edge, so neither runs past the plot area on
    // its own side.
    const float x = at == 2 ? area.x1 : at == 4 ? area.x2 : 0.5f * (area.x1 + area.x2);
    gui::draw_text_style(at == 2 ? gui::TextJustify::Left : at == 4 ? gui::TextJustify::Right : gui::TextJustify::Centre);
    gui::draw_text(x, area.y1 - 2.6f * ch.y, x_title);
  }
  if (p.Label_Y_Position >= 2 && p.Label_Y_Position <= 10) {
    use_text(Text_Style(p, Plot_Text::Label_Y));
    const gui::DrawPoint ch = gui::text_extent("0");
    // Positions 2 to 10 form three groups of three. Position 6 gives (6 - 2) / 3 = 1, the middle,
    // and (6 - 2) % 3 = 1, turned to read downwards.
    const int place = (p.Label_Y_Position - 2) / 3, way = (p.Label_Y_Position - 2) % 3;  // 0 T C B, 0 V R 9
    const float top = area.y2, foot = area.y1, middle = 0.5f * (area.y1 + area.y2);
    gui::draw_text_style(gui::TextJustify::Left);
    if (way == 0) {
      const float y = place == 0 ? top - ch.y : place == 1 ? middle : foot;
      gui::draw_text(0.01f, y, y_title);
    } else {
      // Its length along the axis, in units of y.
      const float along = gui::text_extent(y_title).x * aspect;
      // Widths and heights are fractions of different lengths, so turned text needs the aspect. On
      // a target of 800 x 400 (aspect 2) a title 0.2 wide is 160 pixels, or 0.4 of the height, and
      // a letter 0.04 high is 16 pixels, or 0.02 of the width.
      const float height_x = ch.y / aspect;
      const bool down = way == 1;
      float y = 0;
      // Turned text is placed by its first letter. Reading down, it starts at the upper end and
      // runs along to the foot; reading up, it starts at the lower end. For the middle, half the
      // length is added or taken away so that the title is centred on the axis.
      if (down) y = place == 0 ? top : place == 1 ? middle + 0.5f * along : foot + along;
      else y = place == 0 ? top - along : place == 1 ? middle - 0.5f * along : foot;
      gui::draw_text_angle(down ? -90.0f : 90.0f);
      gui::draw_text(down ? 0.01f : 0.01f + height_x, y, y_title);
      // The angle is a lasting setting of the drawing kit, so it goes back to 0 before any other
      // text is drawn.
      gui::draw_text_angle(0.0f);
    }
  }
  gui::draw_text_style(gui::TextJustify::Left);
}

}  // namespace

// Position 1 and any number that is not listed mean no title.
gui::TitlePlace Title_Place(int position) {
  switch (position) {
    case 2: return gui::TitlePlace::Left;
    case 3: return gui::TitlePlace::Centre;
    case 4: return gui::TitlePlace::Right;
    default: return gui::TitlePlace::None;
  }
}

// Fills the levels, colours and fill style for the preferred contour type. Labels for a key are
// given for type 5 alone, and a type outside 1 to 5 leaves every list empty, which
// Draw_Frame_Image takes as nothing to contour.
void Frame_Contour_Levels(float zmin, float zmax, gui::ContourSpec& setup, std::vector<std::string>& key_labels) {
  const Plot_Preferences_Type& p = Plot_Preferences;
  setup.levels.clear();
  setup.colours.clear();
  key_labels.clear();
  const int type = p.Contour_Type;
  if (type >= 1 && type <= 4) {
    // Lines at the middles of ten equal steps, or bands from zmin: twenty
    // (granulated) or sixty-four (smooth).
    const bool lines = type <= 2;
    const int n = lines ? 10 : (type == 3 ? 20 : 64);
    setup.fill = lines ? gui::ContourFill::Lines : gui::ContourFill::Bands;
    for (int k = 0; k < n; ++k) {
      // For counts from 0 to 100, ten lines fall at 5, 15, up to 95, so none lies on the extreme
      // values. Twenty bands start at 0, 5, up to 95, the first one at the minimum so that the
      // lowest counts are coloured too.
      const float step = (static_cast<float>(k) + (lines ? 0.5f : 0.0f)) / static_cast<float>(n);
      setup.levels.push_back(zmin + step * (zmax - zmin));
      // Dividing by n - 1 gives the first level exactly the minimum colour and the last exactly
      // the maximum colour.
      setup.colours.push_back(
          gui::colour_between(p.Contour_Min_Colour, p.Contour_Max_Colour, static_cast<float>(k) / (n - 1)));
    }
  } else if (type == 5) {
    // g bands: band k from zmin + (k - 1)(zmax - zmin)/g in custom colour k.
    const Contour_Levels_Type custom = Custom_Contour_Levels(zmin, zmax);
    const std::size_t g = custom.levels.size();
    setup.fill = gui::ContourFill::Bands;
    for (std::size_t k = 0; k < g; ++k) {
      // The custom list holds the upper ends of the bands, while the setup wants their starts.
      // Four bands from 0 to 100 start at 0, 25, 50 and 75, so the last custom level is not used
      // as a start.
      setup.levels.push_back(k == 0 ? zmin : custom.levels[k - 1]);
      // Indexed by the band number, so the preferences must hold at least as many fill colours as
      // there are custom levels.
      setup.colours.push_back(p.Contour_Fill_Colour[k]);
    }
    key_labels = custom.labels;
  }
}

// Builds the title from the current mode. Plot_Frame_Contour stores it in the preferences, from
// where Draw_Frame_Image reads it.
std::string Detector_Plot_Title(const Detector_Viewer_State& s) {
  if (!s.Reciprocal_Mode) {
    if (s.Projection_Mode) return "2D contour plot of projection for all frames";
    const korv::SXTAL_Numor_Type* n = Shown_Numor(s);
    return "2D contour plot, Numor: " + korv::io::fmt("(i7)", n ? n->numor : 0) + "  Frame: " +
           korv::io::fmt("(i3)", s.Current_Frame);
  }
  const int view = View_Axis(s);
  const char* axis = view == 3 ? "L" : (view == 2 ? "K" : "H");
  if (s.Projection_Mode) return std::string("Reciprocal Space contour plot projection along ") + axis + ":";
  const korv::Array1<float>& g = Volume_Grid(s, view);
  // The plane number is checked against the grid before use; outside it, the title shows 0 instead
  // of reading past the array.
  const float q = s.Current_Frame >= 1 && s.Current_Frame <= g.size() ? g(s.Current_Frame) : 0.0f;
  return std::string("Reciprocal Space contour plot cut at q") + axis + ":" + korv::io::fmt("(f8.3)", q);
}

// Image_Range holds x low, x high, y low, y high in plot units, set by the drawing now in the
// pane: the map, or the omega scan with frames across and counts upwards. Points on the border
// count as inside.
bool Point_In_Image(float x, float y) {
  const Detector_Viewer_State& s = V();
  return x >= s.Image_Range(1) && x <= s.Image_Range(2) && y >= s.Image_Range(3) && y <= s.Image_Range(4);
}

void Set_Numor_Navigation_State(bool enabled) {
  panel();
  for (const int f : Navigation_Fields) gui::dialog_set_enabled(f, enabled);
}

// Draws the part of the map between the given coordinates into an off-screen bitmap, copies it to
// the pane and records the area and units for the pointer. It zooms into the map already built and
// does not rebuild it, so the map must be up to date before the call.
void Draw_Frame_Image(float x1, float x2, float y1, float y2) {
  Detector_Viewer_State& s = V();
  s.Image_Range = korv::Vec<float, 4>{{x1, x2, y1, y2}};
  // The smaller of the map's extent and the axis length is used in each direction, so that neither
  // array is read past its end if they differ.
  const int nx = std::min(s.Map.rows(), s.Map_X.size()), ny = std::min(s.Map.cols(), s.Map_Y.size());
  const gui::WindowRecord* w = gui::find_window(s.Graphics_Pane);
  if (w == nullptr) return;
  // Columns and rows of the region: grid cells in reciprocal space, pixels
  // (nearest) on the detector.
  auto locate = [](const korv::Array1<float>& axis, int n, float v) {
    // Finds the last grid point not above v, which needs an ascending axis. On 0, 0.1, 0.2, 0.3
    // the value 0.25 gives 3; a value below the first point gives 1, one beyond the last gives n.
    int j = 1;
    while (j < n && axis(j + 1) <= v) ++j;
    return j;
  };
  int c1 = 1, c2 = nx, r1 = 1, r2 = ny;
  if (s.Reciprocal_Mode) {
    c1 = locate(s.Map_X, nx, x1), c2 = locate(s.Map_X, nx, x2), r1 = locate(s.Map_Y, ny, y1), r2 = locate(s.Map_Y, ny, y2);
  } else {
    // The outer maximum keeps the upper limit at 1 or more, since std::clamp must not be given an
    // upper limit below the lower one, as an empty map would cause.
    c1 = std::clamp(nint(x1), 1, std::max(nx, 1)), c2 = std::clamp(nint(x2), 1, std::max(nx, 1));
    r1 = std::clamp(nint(y1), 1, std::max(ny, 1)), r2 = std::clamp(nint(y2), 1, std::max(ny, 1));
  }
  if (c2 < c1) std::swap(c1, c2);
  if (r2 < r1) std::swap(r1, r2);
  const int mx = nx > 0 ? c2 - c1 + 1 : 0, my = ny > 0 ? r2 - r1 + 1 : 0;
  std::vector<float> sub(static_cast<std::size_t>(mx) * static_cast<std::size_t>(my));
  // Copies the region row by row with the column running fastest, so element (c, r) is at c + r *
  // mx, the order the contour grid below relies on.
  for (int r = 0; r < my; ++r)
    for (int c = 0; c < mx; ++c) sub[static_cast<std::size_t>(c + r * mx)] = s.Map(c1 + c, r1 + r);
  float zmin = 0, zmax = 1;
  if (!sub.empty()) {
    const auto [lo, hi] = std::minmax_element(sub.begin(), sub.end());
    // A region where all counts are equal gets a range of 1, so that the levels do not all fall on
    // one value.
    zmin = *lo, zmax = *hi > *lo ? *hi : *lo + 1.0f;
  }

  // The former bitmap is released before its handle is overwritten, otherwise each redraw would
  // leave one behind. The new one takes the pane's present size, which is how a resize takes
  // effect.
  if (s.Frame_Bitmap > 0) gui::bitmap_destroy(s.Frame_Bitmap);
  s.Frame_Bitmap = gui::bitmap_create(std::max(w->width, 1), std::max(w->height, 1));
  // From here all drawing goes to the bitmap, until the pane is selected again below. The user
  // sees the finished picture in one step instead of its parts appearing one after the other.
  gui::draw_select_bitmap(s.Frame_Bitmap);
  gui::draw_area(0, 0, 1, 1);
  gui::draw_units(0, 0, 1, 1);
  const Plot_Preferences_Type& p = Plot_Preferences;
  gui::draw_clear(p.Contour_Background);
  gui::Presentation pr;
  // Equal margins left, right and below, those of the main plot area; the
  // main program plots in this area from now on.
  Plot_State_Type& main = Plot_State;
  const float margin = main.area_y1;
  // The upper edge is kept at least 0.01 above the lower one, so the plot area cannot collapse or
  // turn over.
  main.area_x1 = margin, main.area_x2 = 1.0f - margin, main.area_y2 = std::max(main.area_y2, margin + 0.01f);
  pr.area = {margin, margin, 1.0f - margin, main.area_y2};
  // The scales span the region asked for, not the cells located in it.
  pr.x_min = std::min(x1, x2), pr.x_max = std::max(x1, x2);
  pr.y_min = std::min(y1, y2), pr.y_max = std::max(y1, y2);
  // A region of no width or height is widened by 1, since equal ends would leave the scale without
  // a length.
  if (pr.x_max <= pr.x_min) pr.x_max = pr.x_min + 1;
  if (pr.y_max <= pr.y_min) pr.y_max = pr.y_min + 1;
  pr.z_min = zmin, pr.z_max = zmax;
  gui::draw_colour(p.Contour_Foreground);
  gui::draw_fill(gui::FillMode::Solid);
  gui::draw_rectangle(pr.area.x1, pr.area.y1, pr.area.x2, pr.area.y2);
  gui::draw_fill(gui::FillMode::Outline);
  // A region one column (or one row) wide is drawn as a strip: the column
  // twice side by side, its values varying along the other axis only.
  const int gx = mx == 1 ? 2 : mx, gy = my == 1 ? 2 : my;
  // Holds the doubled grid. One column of three rows a, b, c becomes two columns stored as a, a,
  // b, b, c, c: the minimum in the index repeats the last column or row that exists.
  std::vector<float> strip;
  if (gx != mx || gy != my) {
    strip.resize(static_cast<std::size_t>(gx) * static_cast<std::size_t>(gy));
    for (int r = 0; r < gy; ++r)
      for (int c = 0; c < gx; ++c)
        strip[static_cast<std::size_t>(c + r * gx)] =
            sub[static_cast<std::size_t>(std::min(c, mx - 1) + std::min(r, my - 1) * mx)];
  }
  gui::ContourSpec setup;
  // The setup refers to the values without owning them, so sub and strip must both live until the
  // contour has been drawn.
  setup.grid = strip.empty() ? std::span<const float>(sub) : std::span<const float>(strip);
  setup.nx = gx, setup.ny = gy;
  std::vector<std::string> key_labels;
  Frame_Contour_Levels(zmin, zmax, setup, key_labels);
  gui::draw_line_style(gui::LineStyle::Solid, p.Contour_Type == 2 ? 2 : 1);
  if (mx >= 1 && my >= 1 && !setup.levels.empty()) gui::present_contour(pr, setup);
  gui::draw_line_style(gui::LineStyle::Solid, 1);
  gui::draw_area(0, 0, 1, 1);
  gui::draw_units(0, 0, 1, 1);
  if (!key_labels.empty()) {
    // The custom levels' key: a box of each colour, "1 Min" at the foot.
    use_text(Text_Style(p, Plot_Text::Scale_Y), 0.8f);
    // The plot height is shared equally among the levels, the lowest at the foot. Each box fills
    // 0.9 of its share, which leaves a gap between neighbours.
    const float h = (pr.area.y2 - pr.area.y1) / static_cast<float>(key_labels.size());
    for (std::size_t k = 0; k < key_labels.size(); ++k) {
      const float yb = pr.area.y1 + h * static_cast<float>(k);
      gui::draw_colour(setup.colours[k]);
      gui::draw_fill(gui::FillMode::Solid);
      gui::draw_rectangle(pr.area.x2 + 0.01f, yb, pr.area.x2 + 0.035f, yb + 0.9f * h);
      gui::draw_fill(gui::FillMode::Outline);
      gui::draw_colour(p.Scale_Y_Colour);
      gui::draw_text(pr.area.x2 + 0.045f, yb + 0.3f * h, key_labels[k]);
    }
  }
  // Each scale in its own colour and font.
  gui::ScaleOptions scales;
  scales.colour = p.Scale_X_Colour;
  scales.y_axis = false;
  use_text(Text_Style(p, Plot_Text::Scale_X));
  gui::present_scales(pr, scales);
  scales.colour = p.Scale_Y_Colour;
  // The frame belongs to the first call. This second one adds the y scale alone, so the frame is
  // not drawn again in the y colour.
  scales.x_axis = false, scales.y_axis = true, scales.frame = false;
  use_text(Text_Style(p, Plot_Text::Scale_Y));
  gui::present_scales(pr, scales);
  const int view = View_Axis(s);
  gui::Titles titles;
  titles.place = Title_Place(p.Title_Position);
  titles.colour = p.Title_Colour;
  titles.title = trimmed(p.Contour_Title);
  if (!titles.title.empty() && Mode_Is("graph2dcontour_log")) titles.title += " (Log-Scale)";
  use_text(Text_Style(p, Plot_Text::Title));
  if (titles.place != gui::TitlePlace::None) gui::present_titles(pr, titles);
  frame_axis_titles(pr.area, static_cast<float>(std::max(w->width, 1)) / static_cast<float>(std::max(w->height, 1)),
                    !s.Reciprocal_Mode ? "X-Horizontal PIXEL" : (view == 1 ? " K-(r.l.u.)" : " H-(r.l.u.)"),
                    !s.Reciprocal_Mode ? "Y-Vertical PIXEL" : (view == 3 ? " K-(r.l.u.)" : " L-(r.l.u.)"));
  gui::draw_text_font(gui::font_courier);
  gui::draw_area(0, 0, 1, 1);
  gui::draw_units(0, 0, 1, 1);
  gui::draw_colour(0);
  gui::draw_line_style(gui::LineStyle::Solid, 2);
  // The border is drawn last so that it lies over the edges of the coloured bands.
  gui::draw_rectangle(pr.area.x1, pr.area.y1, pr.area.x2, pr.area.y2);
  gui::draw_line_style(gui::LineStyle::Solid, 1);
  gui::draw_select_window(s.Graphics_Pane);
  gui::bitmap_put(s.Graphics_Pane, s.Frame_Bitmap);
  // The records hold both lower ends first, then both upper ends (x1, y1, x2, y2), whereas
  // Image_Range and View_Range hold x1, x2, y1, y2. Mixing the two orders would exchange an x
  // limit with a y limit.
  korv::Vec<float, 4> area{{pr.area.x1, pr.area.y1, pr.area.x2, pr.area.y2}};
  korv::Vec<float, 4> units{{pr.x_min, pr.y_min, pr.x_max, pr.y_max}};
  korv::Vec<float, 2> z{{zmin, zmax}};
  Set_Plot_Frame(s, 1, {.area = &area, .plot_units = &units, .z = &z});
  // From now on an uncovered or resized pane redraws its plot and no longer the title screen.
  s.Plot_Drawn = true;
}

void Plot_Frame_Contour() {
  Detector_Viewer_State& s = V();
  // The title is set before the drawing because Draw_Frame_Image takes it from the preferences.
  Plot_Preferences.Contour_Title = Detector_Plot_Title(s);
  if (s.Reciprocal_Mode) {
    Extract_Reciprocal_Map(s);
    // With no points in the cut nothing is drawn, so the pane keeps its former picture and the
    // former record stays valid for it.
    if (s.Map_Points < 1) return;
  } else {
    Build_Detector_Image(s);
  }
  // The zone of the 3-D view stays; one outside the map (another space, a
  // new detector) becomes the whole map.
  const float x1 = s.View_Range(1), x2 = s.View_Range(2), y1 = s.View_Range(3), y2 = s.View_Range(4);
  if (!(x2 > x1 && y2 > y1) || x1 > s.Map_X_Max || x2 < s.Map_X_Min || y1 > s.Map_Y_Max || y2 < s.Map_Y_Min)
    s.View_Range = korv::Vec<float, 4>{{s.Map_X_Min, s.Map_X_Max, s.Map_Y_Min, s.Map_Y_Max}};
  // Every redraw shows the whole map; only the mouse draws a zoom.
  Draw_Frame_Image(s.Map_X_Min, s.Map_X_Max, s.Map_Y_Min, s.Map_Y_Max);
}

// Draws into whichever window is selected, so the caller selects it first. Display_Kind decides
// between the counts of each frame and the values along the marked line.
void Draw_Section_Plot() {
  Detector_Viewer_State& s = V();
  const bool scan = s.Display_Kind == 1;
  std::vector<float> x, y;
  if (scan) {
    for (int f = 1; f <= s.Omega_Scan_Values.size(); ++f) x.push_back(static_cast<float>(f)), y.push_back(s.Omega_Scan_Values(f));
  } else if (s.Section_Points.cols() >= 1) {
    for (int i = 1; i <= std::min(s.Section_Points.cols(), Section_Point_Count); ++i)
      x.push_back(s.Section_Points(1, i)), y.push_back(s.Section_Values(i));
  }
  gui::draw_area(0, 0, 1, 1);
  gui::draw_units(0, 0, 1, 1);
  gui::draw_clear(gui::colour_white);
  // With no values the window is left blank and white, and the plot record is not touched.
  if (x.empty()) return;
  gui::Presentation pr;
  pr.area = {0.15f, 0.15f, 0.9f, 0.9f};
  const auto [ylo, yhi] = std::minmax_element(y.begin(), y.end());
  pr.x_min = *std::min_element(x.begin(), x.end());
  pr.x_max = *std::max_element(x.begin(), x.end());
  if (pr.x_max <= pr.x_min) pr.x_max = pr.x_min + 1;
  // The scan's axis follows its values, so counts from 100 to 200 give 90 to 220. The section's
  // axis always takes in zero, so the same counts give 0 to 220.
  pr.y_min = scan ? 0.9f * *ylo : 0.9f * std::min(0.0f, *ylo);
  pr.y_max = scan ? 1.1f * *yhi : 1.1f * std::max(0.0f, *yhi);
  if (pr.y_max <= pr.y_min) pr.y_max = pr.y_min + 1;
  gui::draw_text_size(0.0133f, 0.04f);
  gui::present_scales(pr, gui::ScaleOptions{});
  gui::Titles t;
  t.title = scan ? "Omega Scan" : "Cross Section";
  t.x_title = scan ? "Frames" : "Pixels";
  t.y_title = "Intensity";
  gui::present_titles(pr, t);
  gui::DataSetStyle style;
  style.colour = gui::rgb_colour(131, 0, 0);
  style.width = 2;
  gui::present_xy(pr, x, y, style);
  // Scan and section have records of their own. The section must not write record 1, because the
  // pointer still needs the map's units while both are on the screen.
  const int record = scan ? 2 : 3;
  Reset_Plot_Frame(s, record);
  korv::Vec<float, 4> area{{pr.area.x1, pr.area.y1, pr.area.x2, pr.area.y2}};
  korv::Vec<float, 4> units{{pr.x_min, pr.y_min, pr.x_max, pr.y_max}};
  Set_Plot_Frame(s, record, {.area = &area, .plot_units = &units});
  // The scan replaces the map in the pane, so the pointer's limits have to become its own. A
  // section lies in another window and leaves them alone.
  if (scan) s.Image_Range = korv::Vec<float, 4>{{pr.x_min, pr.x_max, pr.y_min, pr.y_max}};
}

namespace {

// A zone narrower than 4 columns or rows: the message, and true.
bool refuse_narrow_zone(int columns, int rows) {
  if (columns >= 4 && rows >= 4) return false;
  korv::Info_Message("You need to increase the zone to PLOT");
  return true;
}

// The zoomed region in map cells (pixels in detector space, nearest halves
// away from zero; grid cells in reciprocal space); false without a map.
bool surface_zone(int& c1, int& c2, int& r1, int& r2) {
  // Uses the same rules as Draw_Frame_Image to turn coordinates into cells, so the surface covers
  // the cells of the drawn zoom. The corners come back in ascending order, counted from 1.
  const Detector_Viewer_State& s = V();
  const int nx = std::min(s.Map.rows(), s.Map_X.size()), ny = std::min(s.Map.cols(), s.Map_Y.size());
  if (nx < 1 || ny < 1) return false;
  auto cell = [&s](const korv::Array1<float>& axis, int n, float v) {
    if (!s.Reciprocal_Mode) return std::clamp(nint(v), 1, n);
    int j = 1;
    while (j < n && axis(j + 1) <= v) ++j;
    return j;
  };
  c1 = cell(s.Map_X, nx, s.View_Range(1)), c2 = cell(s.Map_X, nx, s.View_Range(2));
  r1 = cell(s.Map_Y, ny, s.View_Range(3)), r2 = cell(s.Map_Y, ny, s.View_Range(4));
  if (c2 < c1) std::swap(c1, c2);
  if (r2 < r1) std::swap(r1, r2);
  return true;
}

}  // namespace

// Builds the 3-D model of the zone with the counts as heights. It returns false without a map, for
// a zone that is too narrow, or when a step of the model kit fails; the surface must not be shown
// then.
bool Build_Frame_Surface() {
  Detector_Viewer_State& s = V();
  int c1 = 1, c2 = 1, r1 = 1, r2 = 1;
  if (!surface_zone(c1, c2, r1, r2)) return false;
  const int w = c2 - c1 + 1, h = r2 - r1 + 1;
  // Vertices row by row: (column, row, counts).
  std::vector<float> vx, vy, vz;
  vx.reserve(static_cast<std::size_t>(w) * h), vy.reserve(vx.capacity()), vz.reserve(vx.capacity());
  for (int r = r1; r <= r2; ++r)
    for (int c = c1; c <= c2; ++c) {
      // Positions are map cells, not h, k, l values, so Surface_Look has to aim at cells as well
      // when the map is in reciprocal space.
      vx.push_back(static_cast<float>(c));
      vy.push_back(static_cast<float>(r));
      vz.push_back(s.Map(c, r));
    }
  // A new model of the region's vertices, then the region judged: one too
  // narrow leaves a model of no facets.
  bool ok = gui::model3d_init(s.Surface_Window, w * h, (w - 1) * (h - 1), 1) && gui::model3d_vertices(vx, vy, vz);
  if (refuse_narrow_zone(w, h)) return false;
  ok = ok && gui::model3d_use_material(1);
  // One quadrilateral per cell, material 1.
  for (int i = 1; i <= h - 1 && ok; ++i)
    for (int j = 1; j <= w - 1 && ok; ++j) {
      // Vertices are numbered from 1 along the rows. With w = 4, the cell i = 1, j = 1 has the
      // corners 1, 2, 6 and 5, taken round its edge. A zone of 4 x 4 vertices has 9 such cells,
      // the number announced when the model was set up.
      const int k = (i - 1) * w + j;
      const int quad[4] = {k, k + 1, i * w + j + 1, i * w + j};
      ok = gui::model3d_facet(quad, false);
    }
  ok = ok && gui::model3d_material(1, gui::rgb_colour(0, 0, 255));
  return ok;
}

namespace {

// The eye at d times the rotated z axis (R13, R23, R33), looking at the
// middle of the zoomed region on the floor, the rotated y axis up.
void Surface_Look() {
  Detector_Viewer_State& s = V();
  const std::array<double, 16>& r = s.Surface_Rotation;
  const double d = s.Surface_Distance;
  int c1 = 1, c2 = 1, r1 = 1, r2 = 1;
  double cx = 0.0, cy = 0.0;
  if (!s.Reciprocal_Mode) {
    cx = s.View_Range(1) + (s.View_Range(2) - s.View_Range(1)) * 0.5;
    cy = s.View_Range(3) + (s.View_Range(4) - s.View_Range(3)) * 0.5;
  } else if (surface_zone(c1, c2, r1, r2)) {
    cx = c1 + (c2 - c1) * 0.5, cy = r1 + (r2 - r1) * 0.5;  // the map's cells
  }
  gui::model3d_select(s.Surface_Window);
  gui::model3d_light(d * r[8] + 0.3 * d, d * r[9] + 0.5 * d, d * r[10]);
  // With no rotation the eye is at (0, 0, d) and the y axis points up. Turning the view moves the
  // eye and the up direction while the model stays where it is, so Surface_Rotation has to be kept
  // apart from the kit's own transformation.
  gui::model3d_look_at({d * r[8], d * r[9], d * r[10]}, {cx, cy, 0.0}, {r[4], r[5], r[6]});
}

void Show_Surface_View() {
  Surface_Look();
  gui::model3d_render(gui::model3d_smooth);
}

// The start of a view: d three times the largest count of the map, the
// rotation none (the model's transformation reset and read, then put back).
void Start_Surface_View() {
  Detector_Viewer_State& s = V();
  // Starting from the lowest float makes the first value of the map replace it, also when all
  // values are negative.
  float largest = -std::numeric_limits<float>::max();
  for (int j = 1; j <= s.Map.cols(); ++j)
    for (int i = 1; i <= s.Map.rows(); ++i) largest = std::max(largest, s.Map(i, j));
  s.Surface_Distance = 3.0f * largest;
  gui::model3d_select(s.Surface_Window);
  // The order matters: the kit's transformation is saved, reset, read as the unturned rotation and
  // then put back, so only Surface_Rotation starts afresh.
  gui::model3d_transform(s.Surface_Saved);
  gui::model3d_reset();
  gui::model3d_transform(s.Surface_Rotation);
  gui::model3d_set_transform(s.Surface_Saved);
  // The field of view fitted once, so that the wheel then zooms.
  Surface_Look();
  gui::model3d_fit_look();
}

// The drawing of the presentation graphics where the window has no GL view.
void draw_surface_without_gl() {
  Detector_Viewer_State& s = V();
  gui::draw_select_window(s.Surface_Window);
  gui::draw_area(0, 0, 1, 1);
  gui::draw_units(0, 0, 1, 1);
  gui::draw_clear(gui::colour_white);
  int c1 = 1, c2 = 1, r1 = 1, r2 = 1;
  if (!surface_zone(c1, c2, r1, r2)) return;
  const int mx = c2 - c1 + 1, my = r2 - r1 + 1;
  if (refuse_narrow_zone(mx, my)) return;
  std::vector<float> z(static_cast<std::size_t>(mx) * static_cast<std::size_t>(my));
  for (int r = 0; r < my; ++r)
    for (int c = 0; c < mx; ++c) z[static_cast<std::size_t>(c + r * mx)] = s.Map(c1 + c, r1 + r);
  const auto [lo, hi] = std::minmax_element(z.begin(), z.end());
  gui::Presentation pr;
  pr.area = {0.05f, 0.05f, 0.95f, 0.95f};
  pr.x_min = static_cast<float>(c1), pr.x_max = static_cast<float>(c2);
  pr.y_min = static_cast<float>(r1), pr.y_max = static_cast<float>(r2);
  // As for the contour map, a flat zone gets a height range of 1.
  pr.z_min = *lo, pr.z_max = *hi > *lo ? *hi : *lo + 1.0f;
  gui::SurfaceSpec setup;
  setup.grid = z;
  setup.nx = mx, setup.ny = my;
  setup.min_colour = gui::colour_blue;
  setup.max_colour = gui::colour_blue;
  setup.fill = gui::SurfaceFill::Shaded;
  gui::present_surface(pr, setup);
}

}  // namespace

// Draws the surface with OpenGL if the window allows it, else with the plain drawing kit. The
// result tells Plot_Zone_Surface_3D whether there is a view worth staying in.
bool Draw_Zone_Surface_3D() {
  Detector_Viewer_State& s = V();
  if (s.Surface_Window <= 0) return false;
  std::string reason;
  if (!korv::gl::gl_select(s.Surface_Window, 0, true, reason)) {
    int c1 = 1, c2 = 1, r1 = 1, r2 = 1;
    // A difference of 3 means 4 columns or rows, the limit of refuse_narrow_zone, so this path
    // returns true for the zones that draw_surface_without_gl does draw.
    const bool wide = surface_zone(c1, c2, r1, r2) && c2 - c1 >= 3 && r2 - r1 >= 3;
    draw_surface_without_gl();
    return wide;
  }
  if (!Build_Frame_Surface()) {
    // The zone was refused or the model failed, so drawing goes back to the graphics pane before
    // the caller carries on.
    gui::draw_select_window(s.Graphics_Pane);
    return false;
  }
  Start_Surface_View();
  Show_Surface_View();
  return true;
}

// A message loop of its own for the 3-D window: until it gets a close request,
// Plot_Zone_Surface_3D does not return and messages for the panel or the toolbar are taken and
// dropped.
void Surface_View_Loop() {
  Detector_Viewer_State& s = V();
  // Surface_Pointer switches mouse moves on and off with each drag, so the setting found here is
  // kept and restored on leaving; the pane's read-out depends on it.
  const bool motion_before = gui::message_enabled(gui::MessageKind::MouseMove);
  for (;;) {
    const gui::Message m = gui::wait_message();
    switch (m.kind) {
      case gui::MessageKind::MouseDown:
      case gui::MessageKind::MouseUp:
      case gui::MessageKind::MouseMove: Surface_Pointer(m); break;
      case gui::MessageKind::Expose:
      case gui::MessageKind::Resize: {
        std::string reason;
        // The model may be missing even if OpenGL can be selected, so both are checked before
        // rendering; otherwise the plain drawing is used.
        if (korv::gl::gl_select(s.Surface_Window, 0, true, reason) && gui::model3d_find(s.Surface_Window))
          Show_Surface_View();
        else
          draw_surface_without_gl();
        break;
      }
      case gui::MessageKind::CloseRequest:
        if (s.Surface_Window > 0) gui::close_child_window(s.Surface_Window);
        s.Surface_Window = -1;
        s.Surface_Dragging = false;
        gui::enable_message(gui::MessageKind::MouseMove, motion_before);
        gui::draw_select_window(s.Graphics_Pane);
        return;
      default: break;
    }
  }
}

void Plot_Zone_Surface_3D() {
  if (Draw_Zone_Surface_3D()) Surface_View_Loop();
}

// The mouse in the 3-D window: the left drag turns the view (half a turn
// over the window's width), the wheel moves the eye nearer (button 4) or
// farther (5) by 5, within 10..500.
void Surface_Pointer(const gui::Message& m) {
  Detector_Viewer_State& s = V();
  const gui::WindowRecord* w = gui::find_window(s.Surface_Window);
  // At least 1, because the drag angles are divided by it.
  const float width = static_cast<float>(std::max(w ? w->width : 1, 1));
  if (m.kind == gui::MessageKind::MouseDown && m.value1 == 1) {
    gui::enable_message(gui::MessageKind::MouseMove, true);
    s.Surface_Dragging = true;
    s.Surface_Last_X = m.x, s.Surface_Last_Y = m.y;
    return;
  }
  if (m.kind == gui::MessageKind::MouseDown && (m.value1 == 4 || m.value1 == 5)) {
    // The limits hold for each turn of the wheel: from 12, a step nearer gives max(7, 10) = 10,
    // and from 498 a step farther gives 500.
    s.Surface_Distance = m.value1 == 4 ? std::max(s.Surface_Distance - 5, 10.0f) : std::min(s.Surface_Distance + 5, 500.0f);
  } else if (m.kind == gui::MessageKind::MouseUp && m.value1 == 1) {
    gui::enable_message(gui::MessageKind::MouseMove, false);
    s.Surface_Dragging = false;
    return;
  } else if (m.kind == gui::MessageKind::MouseMove && s.Surface_Dragging) {
    // R turned in the kit's matrix about axis 2, then axis 1, read back.
    gui::model3d_select(s.Surface_Window);
    gui::model3d_set_transform(s.Surface_Rotation);
    // In a window 400 pixels wide, a drag of 100 pixels to the left gives 100 * 180 / 400 = 45
    // degrees. Each move turns by the distance since the last one, which is why the last position
    // is renewed afterwards.
    gui::model3d_rotate(static_cast<double>(s.Surface_Last_X - m.x) * 180.0 / width, 2);
    gui::model3d_rotate(static_cast<double>(m.y - s.Surface_Last_Y) * 180.0 / width, 1);
    s.Surface_Last_X = m.x, s.Surface_Last_Y = m.y;
    gui::model3d_transform(s.Surface_Rotation);
    // The kit's matrix served only to multiply the rotations. The saved one goes back, otherwise
    // the model would be turned as well as the eye.
    gui::model3d_set_transform(s.Surface_Saved);
  } else {
    return;
  }
  std::string reason;
  if (korv::gl::gl_select(s.Surface_Window, 0, true, reason) && gui::model3d_find(s.Surface_Window))
    Show_Surface_View();
}

// Computes the values before drawing them, in the window selected by the caller. The same call
// serves scan and section, depending on Display_Kind.
void Refresh_Cut_Plot() {
  Detector_Viewer_State& s = V();
  Compute_Section(s);
  Draw_Section_Plot();
  s.Plot_Drawn = true;
}

// Redraws the pane from the current state, then the extra window if one is open. Handlers call it
// once they have finished changing the state.
void Refresh_Detector_Views() {
  Detector_Viewer_State& s = V();
  if (s.Display_Kind == 0) {
    Plot_Frame_Contour();
  } else if (s.Display_Kind == 1) {
    gui::draw_select_window(s.Graphics_Pane);
    Refresh_Cut_Plot();
  }
  if (s.Extra_View == 1 && s.Section_Window > 0) {
    const int kind = s.Display_Kind;
    // Refresh_Cut_Plot would draw the omega scan for kind 1, so the kind is set to 0 for the
    // section and restored directly after it.
    s.Display_Kind = 0;
    gui::draw_select_window(s.Section_Window);
    Refresh_Cut_Plot();
    s.Display_Kind = kind;
  } else if (s.Extra_View == 2 && s.Surface_Window > 0) {
    // If a surface is drawn, this call stays in the 3-D window's own loop, so what follows runs
    // after that window is closed.
    Plot_Zone_Surface_3D();
  }
  // Later drawing expects the graphics pane to be selected, whatever window was drawn last.
  gui::draw_select_window(s.Graphics_Pane);
}

namespace {

// The frame image again over the region last drawn (a zoom included): the
// plot units of record 1, and with take_area its plot area as the main
// program's too.
void Redraw_Last_Frame_Image(bool take_area) {
  Detector_Viewer_State& s = V();
  korv::Vec<float, 4> area{}, units{};
  Get_Plot_Frame(s, 1, {.area = &area, .plot_units = &units});
  // An area without width or height means that no usable record exists yet, and the main program's
  // area is then kept. Otherwise it is copied first, because Draw_Frame_Image takes its margins
  // from there.
  if (take_area && area(3) > area(1) && area(4) > area(2)) {
    Plot_State_Type& main = Plot_State;
    main.area_x1 = area(1), main.area_y1 = area(2), main.area_x2 = area(3), main.area_y2 = area(4);
  }
  gui::draw_select_window(s.Graphics_Pane);
  // The record holds x1, y1, x2, y2, while the function wants both x limits first, hence the order
  // 1, 3, 2, 4.
  Draw_Frame_Image(units(1), units(3), units(2), units(4));
}

void Redraw_Pane(bool take_area) {
  Detector_Viewer_State& s = V();
  gui::draw_select_window(s.Graphics_Pane);
  if (!s.Plot_Drawn)
    Draw_Viewer_Title_Screen();
  else if (s.Display_Kind == 0)
    Redraw_Last_Frame_Image(take_area);
  else if (s.Display_Kind == 1)
    Refresh_Cut_Plot();
}

}  // namespace

// The graphics pane's own view again; the section and 3-D windows keep theirs.
void Viewer_Expose() { Redraw_Pane(true); }

// Unlike an uncovered pane, a resized one keeps the main program's present plot area and does not
// take back the recorded one.
void Viewer_Resize() { Redraw_Pane(false); }

// Handles the push buttons of the panel by their field numbers. Many cases select the panel again
// after calling other code, since that code may have shown another dialog.
void Numor_Panel_Command(const gui::Message& m) {
  Detector_Viewer_State& s = V();
  switch (m.value1) {
    case 1578: {  // the data directory
      std::string start, dir;
      panel();
      gui::dialog_get_string(1579, start);
      // Nothing chosen: the directory it started from is taken again (and
      // listed anew).
      if (!gui::select_directory("Select Data Directory", trimmed(start), dir)) dir = trimmed(start);
      korv::Set_Instrm_Directory(trimmed(dir));
      if (korv::InstrmData_Error_Flag) {
        // The error is cleared once it has been shown; if the flag stayed set, the next check
        // would report the same error again.
        korv::Error_Message(trimmed(korv::InstrmData_Error_Message));
        korv::init_err_instrmdata();
      }
      panel();
      gui::dialog_put_string(1579, trimmed(korv::Instrm_Directory));
      Scan_Numor_Directory(false);
      return;
    }
    case 1584: Read_Numors(); return;
    case 1597:
      if (Detector_Link.preferences) Detector_Link.preferences();
      // The views are redrawn with the new preferences only if a plot is there; otherwise the
      // title screen stays.
      if (s.Plot_Drawn) Refresh_Detector_Views();
      return;
    case 1628: Search_Numor(); return;
    case 1652:
    case 1653: {
      // Accept View: the planes along the chosen axis, the frame buttons
      // left alone in a projection.  Projection: on, one plane and the frame
      // steps off ("^" as it was); off, the planes (or frames) again.
      const bool projection = m.value1 == 1653;
      if (projection) s.Projection_Mode = !s.Projection_Mode;
      if (s.Reciprocal_Mode) accept_view();
      s.Current_Frame = 1;
      const korv::SXTAL_Numor_Type* n = Shown_Numor(s);
      // One for a projection just switched on, the planes along the chosen axis in reciprocal
      // space, else the frames of the numor. Without a numor the count is 0.
      s.Frame_Count = projection && s.Projection_Mode
                          ? 1
                          : (s.Reciprocal_Mode ? Volume_Divisions(s, View_Axis(s)) : (n ? n->nframes : 0));
      panel();
      gui::dialog_put_integer(1586, 1);
      gui::dialog_put_integer(1596, s.Frame_Count);
      // The view starts again at frame 1, so there is no previous one to step to.
      gui::dialog_set_enabled(2016, false);
      if (!s.Projection_Mode)
        for (const int f : {2022, 2018, 2020, 2024}) gui::dialog_set_enabled(f, true);
      else if (projection)
        for (const int f : {2022, 2018, 2020}) gui::dialog_set_enabled(f, false);
      Refresh_Detector_Views();
      return;
    }
    case 1654: Read_UB_Matrix_Dialog(); return;
    case 1658: {
      gui::FileRequest q;
      q.title = "Open instrument file";
      q.filter = "all files|*.*|";
      q.start_name = trimmed(s.Instrument_File);
      std::string name;
      if (!gui::select_file(q, name)) return;
      // The name chosen is the instrument file, also when it does not read
      // (the next choice starts from it); the field shows only one that reads.
      korv::set_text(s.Instrument_File, name);
      korv::init_err_instrmdata();
      korv::Read_Current_Instrm(name);
      if (korv::InstrmData_Error_Flag) {
        korv::Error_Message(trimmed(korv::InstrmData_Error_Message));
        korv::init_err_instrmdata();
        return;
      }
      panel();
      gui::dialog_put_string(1657, name);
      return;
    }
    case 2022: case 2016: case 2018: case 2020: {
      // The four buttons differ only in the kind of step; the fields and the drawing are then
      // updated in the same way for each.
      Step_Frame(s, m.value1 == 2022 ? Frame_Step_First
                    : m.value1 == 2016 ? Frame_Step_Previous
                    : m.value1 == 2018 ? Frame_Step_Next : Frame_Step_Last);
      Show_Frame_Info();
      step_ending();
      return;
    }
    case 2024: {
      const korv::SXTAL_Numor_Type* n = Shown_Numor(s);
      // Jumps to the strongest plane in reciprocal space or to the strongest frame of the numor.
      // Without a numor it falls back to frame 1.
      s.Current_Frame = s.Reciprocal_Mode ? Plane_Of_Maximum(s) : (n ? Frame_Of_Maximum(*n) : 1);
      Show_Frame_Info();
      step_ending();
      return;
    }
    case 2023: case 2017: case 2019: case 2021: {
      std::string message;
      const Numor_Step step = m.value1 == 2023 ? Numor_Step_First
                              : m.value1 == 2017 ? Numor_Step_Previous
                              : m.value1 == 2019 ? Numor_Step_Next : Numor_Step_Last;
      if (!Step_Numor(s, step, message)) korv::Error_Message(message);
      panel();
      // the step buttons: back (2023, 2017) and on (2019, 2021)
      auto buttons = [](bool back, bool on) {
        for (const int f : {2023, 2017}) gui::dialog_set_enabled(f, back);
        for (const int f : {2019, 2021}) gui::dialog_set_enabled(f, on);
      };
      const int d = s.Displayed_Numor;
      if (step == Numor_Step_First) buttons(false, true);
      if (step == Numor_Step_Last) buttons(true, false);
      if (step == Numor_Step_Previous) {
        if (d == s.Numor_First) buttons(false, true);
        if (d == s.Numor_Last - 1) buttons(true, true);
      }
      if (step == Numor_Step_Next) {
        if (d == s.Numor_Last) buttons(true, false);
        if (d == s.Numor_First + 1) buttons(true, true);
      }
      gui::dialog_put_integer(1585, s.Displayed_Numor);
      // Another numor may have another number of frames, so the limits of the frame field are
      // renewed before the frame itself is shown.
      gui::dialog_range_integer(1586, 1, std::max(s.Frame_Count, 1));
      Show_Frame_Info();
      Show_Numor_Info();
      step_ending();
      return;
    }
    default: return;
  }
}

// Reacts to edited or chosen fields. It unlocks the panel in stages: an instrument frees the
// directory and search fields, a changed range frees the Read button, and a successful read frees
// the navigation.
void Viewer_Panel_Changed(const gui::Message& m) {
  Detector_Viewer_State& s = V();
  if (m.dialog != Detector_Panel) return;
  // A change of a field's value comes with value1 == value2; the focus
  // moving between fields changes nothing.
  if (m.value1 != m.value2) return;
  panel();
  switch (m.value1) {
    case 1656: {
      int state = 0;
      gui::dialog_get_check_box(1656, state);
      s.Load_Instrument_Settings = state != 0;
      enable({1657, 1658}, s.Load_Instrument_Settings);
      return;
    }
    case 1577: {
      int item = 1;
      gui::dialog_get_option(1577, item);
      Select_Instrument(s, item);
      // Without a known detector the directory and search fields are not enabled here and no
      // directory is listed.
      if (!s.Detector_Known) return;
      enable({1620, 1626, 1627, 1628, 1579, 1578}, true);
      korv::Set_Instrm_Directory(std::nullopt, trimmed(s.Instrument_Name));
      if (korv::InstrmData_Error_Flag) {
        korv::Error_Message(trimmed(korv::InstrmData_Error_Message) + " An instrument file should be given!");
        korv::init_err_instrmdata();
      }
      panel();
      gui::dialog_put_string(1579, trimmed(korv::Instrm_Directory));
      Scan_Numor_Directory(false);
      return;
    }
    case 1582:
    case 1583:
      {
        // Red text on the light's background as it is.
        int back = -1;
        if (const gui::DialogRecord* d = gui::find_dialog(Detector_Panel))
          for (const gui::Control& c : d->controls)
            if (c.id == 1592) back = c.back_colour;
        gui::dialog_field_colours(1592, gui::colour_red, back);
      }
      gui::dialog_set_enabled(1584, true);
      // The listing is asked to keep the range, since this very event comes from the user typing
      // it.
      Scan_Numor_Directory(true);
      // The numors in memory no longer match the fields, so stepping is locked until Read_Numors
      // has read the new range.
      Set_Numor_Navigation_State(false);
      return;
    case 1648: {
      int item = 1;
      gui::dialog_get_option(1648, item);
      if (item == 2) {
        s.Reciprocal_Mode = true;
        s.Projection_Mode = false;
        if (s.UB_Available) {
          std::string message;
          // The orientation is set first and the volume is built only if that succeeds. On a
          // failure of either, the message is shown and the frame count is not replaced.
          if (!Set_Numor_Orientation(s, message) || !Build_Reciprocal_Volume(s, message)) {
            korv::Info_Message(message);
          } else {
            s.Current_Frame = 1;
            s.Frame_Count = Volume_Divisions(s, View_Axis(s));
            panel();
            gui::dialog_put_integer(1596, s.Frame_Count);
          }
        }
        enable({1649, 1652, 1653}, true);
        enable({2023, 2017, 2019, 2021}, false);
        enable({1579, 1578}, true);
        panel();
        gui::dialog_range_integer(1586, 1, std::max(s.Frame_Count, 1));
        gui::dialog_put_integer(1586, s.Current_Frame);
        // All zeros fail the test x2 > x1 in Plot_Frame_Contour, so the next drawing takes the
        // whole map. A zone in pixels would mean nothing in h, k, l units, nor the other way
        // round.
        s.View_Range = korv::Vec<float, 4>{};
      } else if (item == 1) {
        s.Reciprocal_Mode = false;
        s.Projection_Mode = false;
        Reset_Detector_Map(s);
        const korv::SXTAL_Numor_Type* n = Shown_Numor(s);
        s.Frame_Count = n ? n->nframes : 0;
        // The number may still be that of a reciprocal plane: plane 40 becomes frame 31 for a
        // numor of 31 frames. The inner maximum keeps the limits valid for a count of 0.
        s.Current_Frame = std::clamp(s.Current_Frame, 1, std::max(s.Frame_Count, 1));
        enable({2023, 2017, 2019, 2021, 2024, 2022, 2018, 2020, 1653}, true);
        enable({1649, 1652}, false);
        s.View_Range = korv::Vec<float, 4>{};
      } else {
        s.Reciprocal_Mode = false;
      }
      Refresh_Detector_Views();
      return;
    }
    default: return;
  }
}

// Handles the toolbar of the graphics pane. The state and the check marks are set side by side
// here, so a change to one needs the matching change to the other.
void Detector_Toolbar_Command(const gui::Message& m) {
  Detector_Viewer_State& s = V();
  // The check marks are the buttons' of the graphics pane's toolbar.
  const int w = s.Graphics_Pane;
  auto mark = [w](int c, bool on) { gui::menu_set_checked(c, on, w); };
  auto marked = [w](int c) {
    const gui::ToolbarButton* b = gui::find_toolbar_button(w, c);
    return b != nullptr && b->checked;
  };
  switch (m.value1) {
    case 40181:
      if (s.Display_Kind != 0) return;
      // The button switches the section on if neither its mark nor the state shows it as active,
      // else off. Tool 1 goes with it, so that the band becomes a line; nothing is drawn until the
      // line has been marked.
      if (!marked(40181) && s.Extra_View != 1) {
        s.Extra_View = 1, s.Selection_Tool = 1;
        mark(40181, true), mark(40182, false), mark(40186, false), mark(40187, true);
      } else {
        s.Extra_View = 0, s.Selection_Tool = 0;
        mark(40181, false), mark(40186, true), mark(40187, false);
        if (s.Section_Window > 0) gui::close_child_window(s.Section_Window);
        s.Section_Window = -1;
      }
      return;
    case 40182:
      if (s.Display_Kind != 0) return;
      if (!marked(40182) && s.Extra_View != 2) {
        // The 3-D view needs a zone and not a line, so the band goes back to a rectangle.
        s.Extra_View = 2, s.Selection_Tool = 0;
        mark(40181, false), mark(40182, true), mark(40186, true), mark(40187, false);
      } else {
        s.Extra_View = 0;
        mark(40182, false);
        if (s.Surface_Window > 0) gui::close_child_window(s.Surface_Window);
        s.Surface_Window = -1;
      }
      return;
    case 40183: case 40184: case 40185:
      // The numbers do not follow the order of the buttons: 40183 gives 0, 40185 gives 1 and 40184
      // gives 2.
      s.Intensity_Scale = m.value1 == 40183 ? 0 : (m.value1 == 40185 ? 1 : 2);
      mark(40183, m.value1 == 40183), mark(40184, m.value1 == 40184), mark(40185, m.value1 == 40185);
      Refresh_Detector_Views();
      return;
    case 40189:
    case 40190: {
      const bool scan = m.value1 == 40190;
      s.Display_Kind = scan ? 1 : 0;
      mark(40189, !scan), mark(40190, scan), mark(40181, false), mark(40182, false), mark(40186, true),
          mark(40187, false);
      s.Extra_View = 0, s.Selection_Tool = 0;
      const korv::SXTAL_Numor_Type* n = Shown_Numor(s);
      if (scan) {
        s.Current_Frame = 1;
        panel();
        gui::dialog_put_integer(1586, 1);
        // The scan shows every frame in one curve, so choosing a frame is disabled until the map
        // comes back.
        for (const int f : {2022, 2016, 2018, 2020, 2024, 1586}) gui::dialog_set_enabled(f, false);
      } else {
        if (n != nullptr && !s.Reciprocal_Mode) {
          int max_pixel = 1, max_frame = 1;
          // Coming back from the scan, which had set frame 1, the map opens at the frame that
          // holds the strongest count.
          Most_Intense_Count(*n, max_pixel, max_frame);
          s.Current_Frame = max_frame;
        }
        enable({1586, 2024}, true);
        Show_Frame_Info();
        Show_Numor_Info();
      }
      Refresh_Detector_Views();
      return;
    }
    default: return;
  }
}

// Handles press, release and movement. A press in the image starts a band, a move redraws it, and
// a release turns it into a zoom, a section line or a 3-D zone, depending on Extra_View.
void Pointer_Event(const gui::Message& m) {
  Detector_Viewer_State& s = V();
  const int w = s.Viewer_Child_Window;
  if (m.kind == gui::MessageKind::MouseDown) {
    if (m.window == s.Section_Window) {
      if (m.value1 == 3) {
        gui::close_child_window(m.window);
        s.Section_Window = -1;
      }
      return;
    }
    if (m.window == s.Surface_Window) {
      if (m.value1 == 3) {
        gui::close_child_window(m.window);
        s.Surface_Window = -1;
        s.Surface_Dragging = false;
        gui::draw_select_window(s.Graphics_Pane);
      }
      return;
    }
    if (m.window != s.Graphics_Pane) return;
    float px = 0, py = 0;
    to_plot_units(m.gx, m.gy, px, py);
    // The band starts only inside the image, so a press on the margins or scales has no effect.
    if (m.value1 == 1 && Point_In_Image(px, py)) {
      s.Band_Active = 1;
      s.Band_Start = s.Band_End = korv::Vec<float, 2>{{m.gx, m.gy}};
      // This first drawing is needed: each later step starts by drawing the old band again to
      // remove it, which would leave a mark if none were there.
      draw_band(m.gx, m.gy);
    } else if (m.value1 == 3) {
      // The right button: the whole map again, whatever the view.
      s.View_Range = korv::Vec<float, 4>{{s.Map_X_Min, s.Map_X_Max, s.Map_Y_Min, s.Map_Y_Max}};
      Draw_Frame_Image(s.Map_X_Min, s.Map_X_Max, s.Map_Y_Min, s.Map_Y_Max);
    }
    return;
  }
  if (m.window == s.Surface_Window) return;
  if (m.kind == gui::MessageKind::MouseUp) {
    // A release without a band, or in another window, is ignored.
    if (s.Band_Active != 1 || m.window != s.Graphics_Pane) return;
    s.Band_Active = 0;
    // Removes the band at the last place it was drawn, which is Band_End and not necessarily the
    // point of release.
    draw_band(s.Band_End(1), s.Band_End(2));
    float xs = 0, ys = 0, xe = 0, ye = 0;
    to_plot_units(s.Band_Start(1), s.Band_Start(2), xs, ys);
    to_plot_units(m.gx, m.gy, xe, ye);
    if (!Point_In_Image(xe, ye)) return;
    if (s.Display_Kind == 1) {
      Refresh_Detector_Views();
      return;
    }
    if (s.Extra_View == 1) {
      s.Section_Points = korv::Array2<float>(2, Section_Point_Count, 0.0f);
      korv::points_in_line2d(korv::Vec<float, 2>{{xs, ys}}, korv::Vec<float, 2>{{xe, ye}}, Section_Point_Count,
                             s.Section_Points);
      // An open section window is used again for the new line; a new one is opened only if there
      // is none.
      if (s.Section_Window <= 0) s.Section_Window = gui::open_child_window({"", -1, -1, 220, 280, 0});
      Refresh_Detector_Views();
      return;
    }
    // A band at most 0.02 plot units wide counts as a click, and the view range becomes the region
    // now shown. Otherwise the smaller and larger ends are sorted, so the band may be drawn in any
    // direction.
    if (std::fabs(xe - xs) > 0.02f)
      s.View_Range = korv::Vec<float, 4>{{std::max(s.Image_Range(1), std::min(xs, xe)), std::min(s.Image_Range(2), std::max(xs, xe)),
                                          std::max(s.Map_Y_Min, std::min(ys, ye)), std::min(s.Map_Y_Max, std::max(ys, ye))}};
    else
      s.View_Range = s.Image_Range;
    if (s.Extra_View == 2) {
      if (s.Surface_Window <= 0) s.Surface_Window = gui::open_child_window({"", -1, -1, 220, 280, 0});
      Refresh_Detector_Views();
    } else {
      Draw_Frame_Image(s.View_Range(1), s.View_Range(2), s.View_Range(3), s.View_Range(4));
    }
    return;
  }
  // Mouse move: the read-out.
  if (m.window != s.Graphics_Pane) return;
  if (s.Band_Active == 1) {
    // Old band away, new band drawn, new end remembered. The order has to stay so, because the
    // next removal needs the exact end of the band on the screen.
    draw_band(s.Band_End(1), s.Band_End(2));
    draw_band(m.gx, m.gy);
    s.Band_End = korv::Vec<float, 2>{{m.gx, m.gy}};
  }
  float px = 0, py = 0;
  to_plot_units(m.gx, m.gy, px, py);
  if (!Point_In_Image(px, py)) {
    // Outside the image all four parts of the status line are blanked, so that no old values stay
    // beside the pointer.
    for (int part = 1; part <= 4; ++part) gui::set_status_text(w, part, " ");
    return;
  }
  if (s.Display_Kind == 1) {
    // In the scan the x units are frame numbers and the y units are counts, so the position itself
    // gives the read-out.
    gui::set_status_text(w, 1, " Numor= " + korv::io::fmt("(i8)", s.Displayed_Numor));
    gui::set_status_text(w, 2, " Frame= " + korv::io::fmt("(i4)", nint(px)));
    gui::set_status_text(w, 3, " Int= " + korv::io::fmt("(f10.2)", py));
    return;
  }
  gui::set_status_text(w, 3, " X= " + korv::io::fmt("(f10.4)", px));
  gui::set_status_text(w, 4, " Y= " + korv::io::fmt("(f10.4)", py));
  const int nx = std::min(s.Map.rows(), s.Map_X.size()), ny = std::min(s.Map.cols(), s.Map_Y.size());
  if (nx < 1 || ny < 1) return;
  int i = 1, j = 1;
  if (s.Reciprocal_Mode) {
    while (i < nx && s.Map_X(i + 1) <= px) ++i;
    while (j < ny && s.Map_Y(j + 1) <= py) ++j;
  } else {
    i = std::clamp(nint(px), 1, nx), j = std::clamp(nint(py), 1, ny);
  }
  gui::set_status_text(w, 2, " Int= " + korv::io::fmt("(f10.2)", s.Map(i, j)));
  if (!s.Detector_Known) return;
  korv::Vec3f hkl{};
  if (s.Reciprocal_Mode) {
    const int view = View_Axis(s);
    const korv::Array1<float>& g = Volume_Grid(s, view);
    const float q = s.Current_Frame >= 1 && s.Current_Frame <= g.size() ? g(s.Current_Frame) : 0.0f;
    // The cut's own coordinate goes to the index of the view axis, and the pointer's two to the
    // others in the order h, k, l. A cut along K with px = 1, py = 2 and q = 0.5 gives (1, 0.5,
    // 2).
    hkl = view == 3 ? korv::Vec3f{{px, py, q}} : (view == 2 ? korv::Vec3f{{px, q, py}} : korv::Vec3f{{q, px, py}});
  } else {
    const korv::SXTAL_Numor_Type* n = Shown_Numor(s);
    // Map cells count from 1 and the library's pixels from 0, with the row passed first. A result
    // other than 0 means no vector, and the status line then keeps the last indices shown.
    if (n == nullptr || korv::Z_From_Pixel(j - 1, i - 1, s.Current_Frame, *n, s.Scattering_Vector) != 0) return;
    const korv::Mat3f& u = korv::Current_Orientation.ub_inverse;
    const korv::Vec3f& z = s.Scattering_Vector;
    // Multiplies the scattering vector by the inverse UB matrix, which gives the fractional h, k,
    // l under the pointer.
    for (int a = 1; a <= 3; ++a) hkl(a) = u(a, 1) * z(1) + u(a, 2) * z(2) + u(a, 3) * z(3);
  }
  s.Last_HKL = hkl;
  gui::set_status_text(w, 1, " Last (h,k,l)-real :" + korv::io::fmt("(3f10.3)", hkl(1), hkl(2), hkl(3)));
}

// Sets the marks alone, to those of the starting state: map, intensity scale 0 and the rectangle
// band. The state itself is not changed here.
void Reset_Detector_Toolbar() {
  const int w = V().Graphics_Pane;
  for (const int c : {40189, 40183, 40186}) gui::menu_set_checked(c, true, w);
  for (const int c : {40190, 40181, 40182, 40185, 40184, 40187}) gui::menu_set_checked(c, false, w);
}

// Resets the pane's units, record 1 and the display choices. Must run after Graphics_Pane is set,
// since it works on that pane.
void Init_Detector_Graphics() {
  Detector_Viewer_State& s = V();
  gui::set_graphics_units(s.Graphics_Pane, 0, 0, 1, 1);
  Reset_Plot_Frame(s, 1);
  s.Plot_Drawn = false;
  s.Display_Kind = s.Extra_View = s.Intensity_Scale = s.Selection_Tool = 0;
  s.Section_Window = s.Surface_Window = -1;
}

void Init_Numor_Panel() {
  Detector_Viewer_State& s = V();
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  // tm_year counts from 1900, so the offset gives the calendar year.
  Build_Year_List(t.tm_year + 1900, s.Year_List);
  panel();
  // The whole list, the blank entries after the current year included.
  std::vector<std::string> years;
  for (int k = 1; k <= s.Year_List.size(); ++k) years.push_back(s.Year_List(k));
  gui::dialog_put_items(1626, years, 1);
  // Everything that needs an instrument or a numor starts disabled; Viewer_Panel_Changed and
  // Read_Numors enable the fields as their data arrive.
  enable({1620, 1626, 1627, 1628, 1579, 1578, 1582, 1583, 1584, 1648, 1649, 1652, 1653, 1654}, false);
  Set_Numor_Navigation_State(false);
}

namespace {

// The mouse message settings found at the opening, kept for Close_Detector_Viewer.
bool mouse_down_before = false, mouse_up_before = false;

}  // namespace

// Returns the window's handle, or -1 if it could not be opened. If the panel does not load, the
// viewer still opens, with graphics alone.
int Open_Detector_Viewer() {
  Detector_Viewer_State& s = V();
  // A window of 1000 x 650 pixels: the panel on the left in a pane of its
  // own width, the graphics pane in the rest.
  constexpr int window_width = 1000, window_height = 650;
  // The panel is loaded before the window exists because its width decides where the window is
  // split.
  const bool panel_loaded = gui::dialog_load(Detector_Panel);
  int panel_width = 0, panel_height = 0;
  if (panel_loaded) gui::dialog_size(panel_width, panel_height);
  s.Viewer_Child_Window = gui::open_child_window({"Graphics in 2D", -1, -1, window_width, window_height, 0});
  if (s.Viewer_Child_Window <= 0) {
    if (panel_loaded) gui::dialog_unload(Detector_Panel);
    return s.Viewer_Child_Window = -1;
  }
  s.Panel_Pane = -1;
  s.Graphics_Pane = s.Viewer_Child_Window;
  if (panel_loaded) {
    const std::vector<int> panes = gui::split_window(s.Viewer_Child_Window, {panel_width, window_width - panel_width});
    // A panel 300 pixels wide leaves 700 for the graphics. If the split does not give two panes,
    // the graphics pane remains the whole window and the panel is shown as a separate dialog.
    if (panes.size() == 2) s.Panel_Pane = panes[0], s.Graphics_Pane = panes[1];
  }
  gui::set_status_parts(s.Viewer_Child_Window, {4500, 2500, 1500, -1});
  // The main window's units and plot area, put back at the closing.
  const Plot_State_Type& main = Plot_State;
  // Has to be saved before the first map is drawn, because Draw_Frame_Image writes its own margins
  // into the main program's plot area.
  s.Saved_Main_Plot = {main.window_x0, main.window_width, main.window_y0, main.window_height,
                       main.area_x1,   main.area_x2,      main.area_y1,  main.area_y2};
  Plot_State.detector_view_open = true;
  Init_Detector_Graphics();
  if (panel_loaded) {
    const int selected = gui::current_window();
    // The dialog goes into the selected pane, so the panel's pane is selected for the showing and
    // the former window right after it.
    if (s.Panel_Pane > 0) gui::select_window(s.Panel_Pane);
    gui::dialog_show(s.Panel_Pane > 0 ? gui::ShowMode::Pane : gui::ShowMode::Modeless);
    gui::select_window(selected);
    Init_Numor_Panel();
  }
  Draw_Viewer_Title_Screen();
  // Button releases stay enabled while the viewer runs (those without a
  // band are ignored): a press and its release may be queued together.
  mouse_down_before = gui::message_enabled(gui::MessageKind::MouseDown);
  mouse_up_before = gui::message_enabled(gui::MessageKind::MouseUp);
  gui::enable_message(gui::MessageKind::MouseUp, true);
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  gui::enable_message(gui::MessageKind::MouseDown, true);
  gui::enable_message(gui::MessageKind::MouseMove, true);
  return s.Viewer_Child_Window;
}

// Passes one message to its handler. False ends the loop of Detector_2D_Viewer; the caller then
// has to close the viewer.
bool Detector_Viewer_Message(const gui::Message& m) {
  Detector_Viewer_State& s = V();
  switch (m.kind) {
    case gui::MessageKind::Command: Detector_Toolbar_Command(m); break;
    case gui::MessageKind::PushButton:
      // Buttons of other dialogs can have the same field numbers, so only those of the panel are
      // passed on.
      if (m.dialog == Detector_Panel) Numor_Panel_Command(m);
      break;
    case gui::MessageKind::MouseDown:
    case gui::MessageKind::MouseUp:
    case gui::MessageKind::MouseMove: Pointer_Event(m); break;
    case gui::MessageKind::Expose:
      // The section and 3-D windows keep their pictures; any other window
      // uncovered (the viewer's, the main one) shows the pane's view again.
      if (m.window != s.Section_Window && m.window != s.Surface_Window) Viewer_Expose();
      break;
    case gui::MessageKind::Resize:
      if (m.window == s.Graphics_Pane) {
        Viewer_Resize();
      } else if (m.window == s.Section_Window && s.Section_Window > 0) {
        // The section again, then the frame image (a resize of the 3-D
        // window asks for nothing).
        const int kind = s.Display_Kind;
        // As in Refresh_Detector_Views, kind 0 makes the cut a section and not a scan, and is put
        // back before the pane is redrawn.
        s.Display_Kind = 0;
        gui::draw_select_window(s.Section_Window);
        Refresh_Cut_Plot();
        s.Display_Kind = kind;
        Redraw_Last_Frame_Image(true);
      }
      break;
    case gui::MessageKind::CloseRequest:
      if (m.window == s.Section_Window) {
        gui::close_child_window(s.Section_Window);
        s.Section_Window = -1;
      } else if (m.window == s.Surface_Window) {
        gui::close_child_window(s.Surface_Window);
        s.Surface_Window = -1;
      } else if (m.window == s.Viewer_Child_Window || gui::input_ended()) {
        return false;  // a close request of any other window does nothing
      }
      break;
    case gui::MessageKind::FieldChanged: Viewer_Panel_Changed(m); break;
    default: break;
  }
  return true;
}

// Undoes Open_Detector_Viewer and must follow a successful opening, since it restores what was
// saved there. The viewer's windows go first, then the main window gets its settings and picture
// back.
void Close_Detector_Viewer() {
  Detector_Viewer_State& s = V();
  close_extra_windows();
  korv::Info_Message(" Leaving 2D mode");
  gui::dialog_unload(Detector_Panel);
  if (s.Frame_Bitmap > 0) gui::bitmap_destroy(s.Frame_Bitmap);
  // Cleared so that a later opening does not destroy a bitmap that is already gone.
  s.Frame_Bitmap = -1;
  gui::close_child_window(s.Viewer_Child_Window);
  s.Viewer_Child_Window = s.Graphics_Pane = s.Panel_Pane = -1;
  gui::enable_message(gui::MessageKind::MouseMove, false);
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::enable_message(gui::MessageKind::MouseUp, mouse_up_before);
  gui::enable_message(gui::MessageKind::MouseDown, mouse_down_before);
  // Window 0 is the main one. It is selected before its units and plot area are set, because the
  // closed pane was the target until now.
  gui::draw_select_window(0);
  // The main window back in mode "none": its menu, then its units, plot
  // area and title screen.
  if (Detector_Link.recent_files_menu) Detector_Link.recent_files_menu();
  Set_Mode_None();
  Plot_State_Type& main = Plot_State;
  const korv::Vec<float, 8>& saved = s.Saved_Main_Plot;
  if (saved(2) > saved(1) && saved(4) > saved(3)) {
    main.window_x0 = saved(1), main.window_width = saved(2), main.window_y0 = saved(3), main.window_height = saved(4);
    main.area_x1 = saved(5), main.area_x2 = saved(6), main.area_y1 = saved(7), main.area_y2 = saved(8);
  }
  gui::set_graphics_units(0, main.window_x0, main.window_y0, main.window_width, main.window_height);
  gui::draw_area(0, 0, 1, 1);
  gui::draw_units(main.window_x0, main.window_y0, main.window_width, main.window_height);
  gui::plot_area(main.area_x1, main.area_y1, main.area_x2, main.area_y2);
  main.detector_view_open = false;
  Plot_Title_Screen();
}

// Runs the viewer from opening to closing and returns only then. If the window cannot be opened it
// returns at once, and nothing needs closing.
void Detector_2D_Viewer() {
  if (Open_Detector_Viewer() <= 0) return;
  while (Detector_Viewer_Message(gui::wait_message())) {
  }
  Close_Detector_Viewer();
}

}  // namespace curvidex
