/*
 * Serves the interactive window of the pattern model: each message changes the shared
 * Model3D_View_State and then brings the picture up to date. Menu commands, mouse and timer
 * messages enter through Model3D_Message; the light and observer dialogs run an inner loop of
 * their own on the same state. A change of view, light or render mode needs only Redraw, while a
 * change of scale, colour or grid goes through Rebuild, because it alters what Model3D_Build made.
 * After a new angle or distance the position must be recomputed before the diagram and the redraw,
 * which work from it. Model3D_Open must succeed before messages are served, and Model3D_Close
 * hands drawing back to the main window.
 */
#include "curvidex_model3d_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "curvidex_graph2d.h"
#include "curvidex_model3d.h"
#include "curvidex_plot_state.h"
#include "curvidex_preferences.h"
#include "korv_file_names.h"
#include "korv_gl.h"
#include "korv_gui.h"
#include "korv_messages.h"
#include "korv_os.h"

namespace curvidex {

namespace gui = korv::gui;

namespace {

constexpr int Model_Menu = 30002, Light_Dialog = 130, Observer_Dialog = 123, Scale_Dialog = 131, Info_Dialog = 132,
              About_Dialog = 103, Animation_Timer = 1;
constexpr int Close_Control = 1257;

// Title_Text and Profiles keep the arguments of Model3D_Open, so that Rebuild can repeat the build
// long after the opening.
std::string Title_Text;
int Profiles = 0;

void Redraw() { Model3D_Redraw(); }

// The six items act as a radio group: the item whose offset from 40050 equals the mode is checked
// and the others are cleared.
void Check_Render(int mode) {
  for (int c = 40050; c <= 40055; ++c) gui::menu_set_checked(c, c - 40050 == mode, Model3D_View_State.window);
}

void Rebuild() {
  Model3D_Build(Title_Text, Profiles);
  Redraw();
}

// Right-aligned in at least eight characters with two decimals: 7.6537 gives four blanks and
// "7.65".
std::string Number(double v) {
  char t[32];
  std::snprintf(t, sizeof t, "%8.2f", v);
  return t;
}

// The position texts and the two panels of the light or observer diagram.
void Diagram(bool observer) {
  const Model3D_View_State_Type& v = Model3D_View_State;
  // The bool also picks the row of field ids below: false is row 0, the light, and true is row 1,
  // the observer.
  const std::array<double, 3>& p = observer ? v.observer : v.light;
  const int fields[2][3] = {{1271, 1272, 1293}, {1268, 1269, 1270}};
  for (int k = 0; k < 3; ++k) gui::dialog_put_string(fields[observer][k], Number(p[static_cast<size_t>(k)]));
  const double r = observer ? v.observer_rotation : v.light_rotation;
  const double e = observer ? v.observer_elevation : v.light_elevation;
  if (observer) {
    gui::set_status_text(v.window, 3, " Rotation : " + Number(r));
    gui::set_status_text(v.window, 4, " Elevation : " + Number(e));
  }
  // The bitmap is 300 by 100 and the units below match it, so the coordinates read as pixels: the
  // rotation panel spans x 0 to 150, the elevation panel 150 to 300. A failed creation returns
  // before the drawing target has been changed.
  const int bitmap = gui::bitmap_create(300, 100);
  if (bitmap <= 0) return;
  gui::draw_select_bitmap(bitmap);
  gui::draw_area(0, 0, 1, 1);
  gui::draw_units(0, 0, 300, 100);
  gui::draw_clear(observer ? gui::rgb_colour(194, 162, 156) : gui::rgb_colour(100, 162, 80));
  gui::draw_colour(0);
  gui::draw_rectangle(0, 0, 150, 100);
  gui::draw_rectangle(150, 0, 300, 100);
  gui::draw_line(75, 5, 75, 95);
  gui::draw_line(20, 50, 130, 50);
  gui::draw_circle(75, 50, 40);
  // Half a circle is enough here: elevation runs from -90 to 90 degrees, which is 270 to 450 on
  // the arc.
  gui::draw_arc(225, 50, 40, 270, 450);
  auto square = [&](float x1, float y1, float x2, float y2) {
    gui::draw_colour(v.model_colour);
    gui::draw_fill(gui::FillMode::Solid);
    gui::draw_rectangle(x1, y1, x2, y2);
    gui::draw_fill(gui::FillMode::Outline);
    gui::draw_colour(gui::colour_blue);
    gui::draw_rectangle(x1, y1, x2, y2);
  };
  auto marker = [&](double x, double y) {
    gui::draw_colour(gui::rgb_colour(255, 50, 50));
    gui::draw_fill(gui::FillMode::Solid);
    gui::draw_circle(static_cast<float>(x), static_cast<float>(y), 5);
    gui::draw_fill(gui::FillMode::Outline);
    gui::draw_colour(gui::colour_blue);
    gui::draw_circle(static_cast<float>(x), static_cast<float>(y), 5);
  };
  square(69, 46, 81, 54);
  // Rotation 0 points to the +Z label and 90 to +X. At -45 the marker lies at 75 - 28.3 = 46.7 and
  // 50 - 28.3 = 21.7.
  marker(75 + 40 * std::sin(r * M_PI / 180), 50 - 40 * std::cos(r * M_PI / 180));
  square(219, 46, 231, 54);
  // Elevation 22.5 puts the marker at 225 + 37.0 = 262.0 and 50 + 15.3 = 65.3, on the +Y side of
  // the centre.
  marker(225 + 40 * std::cos(e * M_PI / 180), 50 + 40 * std::sin(e * M_PI / 180));
  gui::draw_colour(0);
  gui::draw_text_font(101, 0);
  gui::draw_text_size(0.04f, 0.16f);
  gui::draw_text(135, 60, "+X");
  gui::draw_text(100, 10, "+Z");
  gui::draw_text(205, 90, "+Y");
  gui::draw_text(205, 10, "-Y");
  const std::string png = (std::filesystem::temp_directory_path() / (observer ? "curvidex_observer.png" : "curvidex_light.png")).string();
  // The dialog takes the picture from a file, so the bitmap goes through a PNG in the temporary
  // directory; if saving fails the dialog keeps the image it had.
  if (gui::bitmap_save_png(bitmap, png)) gui::dialog_put_image(observer ? 1311 : 1045, png);
  gui::bitmap_destroy(bitmap);
  // Drawing was redirected to the bitmap, so the model's window has to be selected again before
  // anything else is drawn.
  gui::draw_select_window(v.window);
}

// The inner loop of the light (false) or observer (true) dialog.
void Position_Dialog(bool observer) {
  Model3D_View_State_Type& v = Model3D_View_State;
  if (!gui::dialog_load(observer ? Observer_Dialog : Light_Dialog)) return;
  // The bars hold whole numbers, so 22.5 is shown as 22; the state keeps 22.5 until that bar is
  // moved.
  auto put = [](int control, double value) { gui::trackbar_put(control, static_cast<int>(value)); };
  if (observer) {
    put(1263, v.observer_elevation);
    put(1265, v.observer_rotation);
    put(1262, v.observer_distance);
    Model3D_Observer_Position();
  } else {
    put(1258, v.light_elevation);
    put(1259, v.light_rotation);
    Model3D_Light_Position();
  }
  gui::dialog_show(gui::ShowMode::SemiModeless);
  if (observer) Model3D_Observer_Diagram();
  else Model3D_Light_Diagram();
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  const int dialog = observer ? Observer_Dialog : Light_Dialog;
  for (;;) {
    const gui::Message m = gui::wait_message();
    // The end of input also ends this loop, whichever window the close request names; otherwise it
    // would go on waiting.
    if (m.kind == gui::MessageKind::CloseRequest && (m.dialog == dialog || gui::input_ended())) break;
    if (m.kind == gui::MessageKind::PushButton && m.dialog == dialog && (m.value1 == 2 || m.value1 == Close_Control))
      break;
    // Messages that are not field changes of this dialog are dropped here, timer ticks included,
    // so a running animation does not turn the model while the dialog is open.
    if (m.kind != gui::MessageKind::FieldChanged || m.dialog != dialog || m.value1 != m.value2) continue;
    int pos = 0;
    if (!gui::trackbar_get(m.value1, pos)) continue;
    switch (m.value1) {
      case 1258: v.light_elevation = pos; break;
      case 1259: v.light_rotation = pos; break;
      // At 90 degrees cos(e) is 0, which leaves x and z at 0 whatever the rotation, with the eye
      // looking straight along the vertical. The limit keeps the observer just off that pole; the
      // light has no such limit and may stand directly overhead.
      case 1263: v.observer_elevation = std::clamp(static_cast<double>(pos), -89.9, 89.9); break;
      case 1265: v.observer_rotation = pos; break;
      case 1262: v.observer_distance = pos; break;
      default: continue;
    }
    if (observer) Model3D_Observer_Position();
    else Model3D_Light_Position();
    if (observer) Model3D_Observer_Diagram();
    else Model3D_Light_Diagram();
    Redraw();
  }
  gui::dialog_unload(dialog);
  gui::enable_message(gui::MessageKind::FieldChanged, false);
}

// The steps passed in are positive, so starting also resets the direction: after 40074 has made
// the step negative, 40040 turns by +5 again. A direction has to be chosen after the start.
void Start_Animation(double step) {
  Model3D_View_State_Type& v = Model3D_View_State;
  v.step = step;
  v.animating = true;
  gui::enable_message(gui::MessageKind::Timer, true);
  gui::start_timer(Animation_Timer, 30);
}

// The choice lands in a copy, so a cancelled dialog leaves the colour alone. The colour belongs to
// the built model, hence the rebuild.
void Choose_Colour(int& colour) {
  int rgb = colour;
  if (!gui::select_colour(colour, rgb)) return;
  colour = rgb;
  Rebuild();
}

}  // namespace

// The turn restarts at a fixed angle and does not carry the overshoot: at step 5 both 181 and 183
// become -175. Exactly 180 and -180 are kept.
double Model3D_Turn(double rotation, double step) {
  // Past +180 the turn starts again at step - 180, past -180 at 180 + step.
  const double r = rotation + step;
  if (r > 180) return step - 180;
  if (r < -180) return 180 + step;
  return r;
}

// A drag over the full width or height is 180 degrees, against the sign of the movement: -45 with
// dx = w gives -225, which wraps to 135. A zero or negative w or h leaves its angle unchanged.
void Model3D_Drag(float dx, float dy, float w, float h) {
  Model3D_View_State_Type& v = Model3D_View_State;
  if (w > 0) v.observer_rotation += 180.0 * -dx / w;
  if (h > 0) v.observer_elevation += 180.0 * -dy / h;
  while (v.observer_rotation > 180) v.observer_rotation -= 360;
  while (v.observer_rotation < -180) v.observer_rotation += 360;
  // Elevation stops short of the pole and does not wrap. Only values at or past 90 are pulled back
  // to 89.9, so 89.95 stays as it is.
  if (v.observer_elevation >= 90) v.observer_elevation = 89.9;
  if (v.observer_elevation <= -90) v.observer_elevation = -89.9;
  Model3D_Observer_Position();
}

std::string Model3D_W3D_Name(const std::string& name) {
  // Trailing blanks would otherwise end up in front of or inside the extension. For an all-blank
  // name the search gives npos, and npos + 1 is 0, so t is empty.
  const std::string t(name.substr(0, name.find_last_not_of(' ') + 1));
  return korv::with_extension(t, "w3d");
}

void Model3D_Light_Diagram() { Diagram(false); }
void Model3D_Observer_Diagram() { Diagram(true); }
void Model3D_Light_Dialog() { Position_Dialog(false); }
void Model3D_Observer_Dialog() { Position_Dialog(true); }

void Model3D_Scale_Dialog() {
  Model3D_View_State_Type& v = Model3D_View_State;
  if (!gui::dialog_load(Scale_Dialog)) return;
  gui::dialog_put_real(1308, v.sx, "(f6.2)");
  gui::dialog_put_real(1309, v.sy, "(f6.2)");
  gui::dialog_put_real(1310, v.sz, "(f6.2)");
  const int button = gui::dialog_show();
  double s[3] = {v.sx, v.sy, v.sz};
  bool read = true;
  // The read stands before "&& read" so that all three fields are fetched even after one has
  // failed. This has to happen while the dialog is still loaded.
  if (button == 1)
    for (int k = 0; k < 3; ++k) read = gui::dialog_get_real(1308 + k, s[k]) && read;
  gui::info_error();
  gui::dialog_unload(Scale_Dialog);
  if (button != 1) return;
  // Both limits are allowed: 0.2 passes and 0.19 is refused. The factors are taken together, so
  // one bad value leaves all three as they were.
  const bool inside = read && std::all_of(s, s + 3, [](double x) { return x >= 0.2 && x <= 5.0; });
  if (!inside) {
    korv::Error_Message("Invalid value. Try again.");
    return;
  }
  v.sx = s[0];
  v.sy = s[1];
  v.sz = s[2];
  Rebuild();
}

void Model3D_Info_Dialog() {
  if (!gui::dialog_load(Info_Dialog)) return;
  gui::dialog_put_integer(1246, gui::model3d_info(gui::Model3dInfo::Vertices));
  gui::dialog_put_integer(1261, gui::model3d_info(gui::Model3dInfo::Facets));
  gui::dialog_put_integer(1312, gui::model3d_info(gui::Model3dInfo::MaxVertices));
  gui::dialog_put_integer(1313, gui::model3d_info(gui::Model3dInfo::MaxFacets));
  gui::dialog_show();
  gui::dialog_unload(Info_Dialog);
}

void Model3D_About() {
  if (!gui::dialog_load(About_Dialog)) return;
  const Program_Identity_Type& id = Program_Identity;
  gui::dialog_put_string(1230, id.prog_name);
  // The version in its 30 characters, the date directly after it.
  std::string version = id.prog_version.substr(0, std::min<size_t>(id.prog_version.size(), 30));
  version.resize(30, ' ');
  // Sixty characters leave 30 for the padded version and at most 30 for the date.
  const std::string text = (version + id.prog_date).substr(0, 60);
  gui::dialog_put_string(1231, text.substr(0, text.find_last_not_of(' ') + 1));
  gui::dialog_show();
  gui::dialog_unload(About_Dialog);
}

void Model3D_Save_W3D() {
  gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Information, 1,
                   "This option saves the image to the disk as a file with extension .w3d. The file can be visualized "
                   "with the utility: Orbisk. From Orbisk you can change the orientation and save the image in various "
                   "formats",
                   "Information");
  gui::FileRequest rq;
  rq.flags = gui::file_save;
  rq.title = "Save 3D model file";
  rq.filter = "Winteracter 3D model files|*.w3d|";
  std::string name;
  if (!gui::select_file(rq, name)) return;
  std::string reason;
  // A typed extension is replaced, so "surface.dat" is written as "surface.w3d".
  if (!gui::model3d_save(Model3D_W3D_Name(name), reason)) korv::Error_Message(reason);
}

void Model3D_Print() {
  gui::HardcopyRequest rq;
  rq.path = "filename.ps";
  if (!gui::hardcopy_options(rq, {gui::HardcopyDevice::PostScript}, "Print")) return;
  if (rq.path.find_first_not_of(' ') == std::string::npos) {
    korv::Error_Message("Incorrect Filename ");
    return;
  }
  // Applies the current light, eye and render mode once more just before the page is made.
  Redraw();
  std::string reason;
  if (!gui::model3d_print(rq, reason, Plot_Corner_Label)) korv::Error_Message("Printing failed: " + reason);
}

// Carries out one menu command; unknown ids do nothing. The exit item 40041 is handled in
// Model3D_Message, since only its return value can end the loop.
void Model3D_Command(int c) {
  Model3D_View_State_Type& v = Model3D_View_State;
  switch (c) {
    case 40032:
      gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Information, 1,
                       "This option is not working presently, please use the W3D option. ", "Information");
      return;
    case 40223: Model3D_Save_W3D(); return;
    case 40039: Model3D_Print(); return;
    case 40050: case 40051: case 40052: case 40053: case 40054: case 40055:
      v.render_mode = c - 40050;
      Check_Render(v.render_mode);
      Redraw();
      return;
    case 40046: Model3D_Light_Dialog(); return;
    case 40047: Model3D_Observer_Dialog(); return;
    case 40062: Model3D_Scale_Dialog(); return;
    case 40061:
      // The filter overwrites the pattern grid, so each use smooths the previous result further,
      // and the vertices must then be built anew.
      Model3D_LowPass();
      Rebuild();
      return;
    case 40063: Choose_Colour(v.model_colour); return;
    case 40048: Choose_Colour(v.edge_colour); return;
    case 40040: Start_Animation(5); return;
    case 40060: Start_Animation(2); return;
    case 40071: Start_Animation(1); return;
    // These two items change only the sign of the step, so they neither start nor stop the timer,
    // and the speed stays.
    case 40073: v.step = std::abs(v.step); return;
    case 40074: v.step = -std::abs(v.step); return;
    case 40059:
      gui::stop_timer(Animation_Timer);
      v.animating = false;
      return;
    case 40065: {
      const std::string browser(Plot_Preferences.Web_Navigator), address = Program_Identity.web_site_address;
      // Started without waiting; a navigator that does not start is named.
      const korv::os::ProcessResult r = korv::os::start_command_line(browser + " " + address);
      if (!r.started) korv::Error_Message("The web navigator " + Trimmed(browser) + " did not start: " + r.error);
      return;
    }
    case 40078: Model3D_Info_Dialog(); return;
    case 40066: Model3D_About(); return;
    default: return;
  }
}

// True tells the caller to leave its loop and close. The end of input is tested before the window
// filter, as its close request may name another window; timer ticks pass the filter and are told
// apart by their id.
bool Model3D_Message(const gui::Message& m) {
  Model3D_View_State_Type& v = Model3D_View_State;
  if (m.kind == gui::MessageKind::CloseRequest && gui::input_ended()) return true;
  if (m.window != v.window && m.kind != gui::MessageKind::Timer) return false;
  switch (m.kind) {
    case gui::MessageKind::Command:
      if (m.value1 == 40041) return true;
      Model3D_Command(m.value1);
      return false;
    case gui::MessageKind::MouseDown:
      if (m.value1 == 1) {
        // Release and move messages are wanted only during a drag, so they are switched on here
        // and off again at the release.
        gui::enable_message(gui::MessageKind::MouseUp, true);
        gui::enable_message(gui::MessageKind::MouseMove, true);
        v.dragging = true;
        v.previous_x = m.gx;
        v.previous_y = m.gy;
      } else if (m.value1 == 4 || m.value1 == 5) {
        // Buttons 4 and 5 are the wheel, one unit a notch, held between 2 and 30: from 28, four
        // notches of button 4 end at 30.
        v.observer_distance =
            m.value1 == 4 ? std::min(v.observer_distance + 1, 30.0) : std::max(v.observer_distance - 1, 2.0);
        Model3D_Observer_Position();
        Redraw();
      }
      return false;
    case gui::MessageKind::MouseUp:
      gui::enable_message(gui::MessageKind::MouseUp, false);
      gui::enable_message(gui::MessageKind::MouseMove, false);
      v.dragging = false;
      return false;
    case gui::MessageKind::MouseMove:
      if (!v.dragging) return false;
      // With a width and height of 1, a move of 0.25 turns the observer by 45 degrees. The
      // previous point is then advanced, because otherwise each message would add the whole way
      // since the press again.
      Model3D_Drag(m.gx - v.previous_x, m.gy - v.previous_y, 1.0f, 1.0f);
      v.previous_x = m.gx;
      v.previous_y = m.gy;
      Redraw();
      return false;
    case gui::MessageKind::Expose:
    case gui::MessageKind::Resize: Redraw(); return false;
    case gui::MessageKind::CloseRequest: return true;
    case gui::MessageKind::Timer:
      if (m.value1 != Animation_Timer) return false;
      v.observer_rotation = Model3D_Turn(v.observer_rotation, v.step);
      Model3D_Observer_Position();
      Redraw();
      return false;
    default: return false;
  }
}

// Once the window is open, every failure leaves through Model3D_Close, so the caller has nothing
// to undo.
bool Model3D_Open(const std::string& x_legend, int profiles) {
  Model3D_View_State_Type& v = Model3D_View_State;
  Title_Text = x_legend;
  Profiles = profiles;
  const Program_Identity_Type& id = Program_Identity;
  v.window = gui::open_child_window({id.prog_name + " " + id.prog_version, -1, -1, 800, 600, 0});
  if (v.window < 0) {
    // Window 0 means that none is open, which is what Model3D_Close tests for.
    v.window = 0;
    return false;
  }
  if (const gui::Menu* menu = gui::resource_menu(Model_Menu)) gui::set_menu(v.window, *menu);
  gui::set_status_parts(v.window, {4500, 1500, 1500, 1500, -1});
  gui::set_status_text(v.window, 5, "Model 3D");
  gui::menu_set_enabled(40051, false, v.window);
  gui::menu_set_enabled(40055, false, v.window);
  std::string reason;
  if (!korv::gl::gl_select(v.window, 0, true, reason)) {
    korv::Error_Message("The 3-D view cannot be shown: " + reason);
    Model3D_Close();
    return false;
  }
  // The defaults come before the build because the build uses the scale factors. The smoothing
  // also precedes it and changes the caller's grid in place, so reopening on the same grid smooths
  // it once more.
  Model3D_Defaults();
  Check_Render(v.render_mode);
  Model3D_LowPass();
  if (!Model3D_Build(x_legend, profiles)) {
    korv::Error_Message("The 3-D model cannot be built from the selected patterns");
    Model3D_Close();
    return false;
  }
  Redraw();
  return true;
}

// Also serves an opening that failed halfway. The timer is stopped before its window goes, then
// window 0, the main one, is selected and its plot mode set again; a mode not listed here sets
// nothing.
void Model3D_Close() {
  Model3D_View_State_Type& v = Model3D_View_State;
  gui::stop_timer(Animation_Timer);
  v.animating = false;
  if (v.window > 0) gui::close_child_window(v.window);
  v.window = 0;
  gui::select_window(0);
  gui::draw_select_window(0);
  const std::string mode = Plot_State.plot_mode;
  if (mode == "multi") Set_Mode_Multi();
  else if (mode == "multi_log") Set_Mode_Multi(true);
  else if (mode == "graph2dcontour" || mode == "graph_2dcontour") Set_Mode_Graph2DContour();
  else if (mode == "graph2dcontour_log") Set_Mode_Graph2DContour_Log();
  else if (mode == "graph3d") Set_Mode_Graph3D();
  else if (mode == "graph3dsurf") Set_Mode_Graph3DSurf();
}

bool Model3D_Main(const std::string& x_legend, int profiles) {
  // A failed opening has already cleaned up after itself, so Model3D_Close is not called here.
  if (!Model3D_Open(x_legend, profiles)) return false;
  for (;;)
    if (Model3D_Message(gui::wait_message())) break;
  Model3D_Close();
  return true;
}

}  // namespace curvidex
