/*
 * Runs the plot window: it opens the child window, waits for messages and turns commands into
 * reading, drawing, printing and exporting. A file goes from the open dialog to a reader chosen by
 * extension, which fills Generic_Graph; Show_Generic_Graphics then draws that model into an
 * off-screen bitmap and copies it to the window. Printing and export redraw the same model into a
 * hardcopy. Window_State holds the window and bitmap ids shared by these steps, so the window must
 * be opened before anything is shown and its ids cleared when it closes.
 */
#include "curvidex_generic_window.h"

#include <algorithm>

#include "curvidex_generic_model.h"
#include "curvidex_generic_plots.h"
#include "curvidex_generic_seq.h"
#include "curvidex_preferences_dialog.h"
#include "korv_file_names.h"
#include "korv_gui.h"
#include "korv_messages.h"
#include "korv_os.h"
#include "korv_text.h"

namespace curvidex {

namespace gui = korv::gui;

namespace {

constexpr int Generic_Menu = 30004, Generic_Toolbar = 30108;

struct Generic_Window_Type {
  int window = 0;
  int bitmap = 0;
};
// One window at a time; an id of 0 means there is none.
Generic_Window_Type Window_State;

// The reader of a file by its extension; failure 1 with a box when neither.
void Read_By_Extension(const std::string& name, bool read_anew, int& failure) {
  const std::string ext = Generic_Extension(name);
  if (ext == ".gdf") {
    Read_GDF_File(name, failure);
  } else if (ext == ".seq") {
    Read_SEQ_File(name, read_anew, failure);
  } else {
    korv::Error_Message("Incompatible format for Graphics representation!");
    failure = 1;
  }
}

// Zeroing both ids lets the window be opened again and keeps a destroyed bitmap from being
// destroyed twice. Selection and drawing go back to window 0.
void Close_Window() {
  Generic_Window_Type& w = Window_State;
  if (w.bitmap > 0) gui::bitmap_destroy(w.bitmap);
  if (w.window > 0) gui::close_child_window(w.window);
  w = {};
  gui::select_window(0);
  gui::draw_select_window(0);
}

}  // namespace

int Generic_Window() { return Window_State.window; }

std::string Generic_Export_Name(std::string_view name, std::string_view kind) {
  return korv::with_extension(name, kind);
}

// The bitmap is made anew on every call, so it follows the window's present size; a side of 0
// becomes 1. Does nothing when the window is not found.
void Show_Generic_Graphics() {
  Generic_Window_Type& w = Window_State;
  const gui::WindowRecord* r = gui::find_window(w.window);
  if (!r) return;
  if (w.bitmap > 0) gui::bitmap_destroy(w.bitmap);
  w.bitmap = gui::bitmap_create(std::max(r->width, 1), std::max(r->height, 1));
  gui::draw_select_bitmap(w.bitmap);
  // With no curves the redraw is not tried and the banner is drawn; with curves, a redraw that
  // returns false leaves a white page.
  if (Generic_Graph.nplots < 1 || !Redraw_Generic_Graphics()) {
    if (Generic_Graph.nplots < 1) Draw_Generic_Banner();
    else gui::draw_clear(gui::colour_white);  // a kind that draws nothing
  }
  // Drawing must leave the bitmap before its picture is put into the window.
  gui::draw_select_window(w.window);
  gui::bitmap_put(w.window, w.bitmap);
}

void Open_Generic_Data_File(int& failure) {
  // Set first, so that a cancelled dialog returns as a failure.
  failure = 1;
  gui::FileRequest rq;
  rq.flags = gui::file_must_exist;
  rq.title = "Generic Data Files";
  rq.filter = "Generic Data Files|*.gdf;*.seq|";
  rq.start_name = korv::os::current_directory() + "/.gdf";
  std::string name;
  const bool chosen_one = gui::select_file(rq, name);
  // The plot window comes back over the main window the dialog leaves on top.
  if (Window_State.window > 0) gui::window_to_front(Window_State.window);
  if (!chosen_one) return;
  const std::string chosen = name.substr(0, std::min<size_t>(name.size(), 255));
  // Stored before the read, so a name refused for its extension is still the one a later reload
  // tries.
  Generic_Graph.file_name = chosen;
  Read_By_Extension(chosen, true, failure);
  if (Window_State.window > 0) gui::window_to_front(Window_State.window);
}

// Only the .seq reader is told that this is a reload; a .gdf goes through the same call as at
// opening. With a blank name it becomes an ordinary open.
void Reload_Generic_Data_File(int& failure) {
  const std::string name(korv::trimmed(Generic_Graph.file_name));
  if (name.empty()) {
    Open_Generic_Data_File(failure);
    return;
  }
  Read_By_Extension(name, false, failure);
}

bool Write_Generic_Graphics(std::string_view kind, const std::string& name, std::string& reason) {
  gui::HardcopyRequest rq;
  // Every kind but "emf" is written as PostScript.
  rq.device = kind == "emf" ? gui::HardcopyDevice::Emf : gui::HardcopyDevice::PostScript;
  rq.path = Generic_Export_Name(name, kind);
  if (!gui::hardcopy_begin(rq)) {
    reason = "The hardcopy could not be begun";
    return false;
  }
  // Must stand between begin and end, so that the drawing goes to the hardcopy.
  Redraw_Generic_Graphics();
  return gui::hardcopy_end(reason);
}

void Print_Generic_Graphics() {
  gui::HardcopyRequest rq;
  rq.path = "generic.ps";
  if (!gui::hardcopy_options(rq, {gui::HardcopyDevice::PostScript, gui::HardcopyDevice::Printer}, "Print")) return;
  // The printer chosen in the print dialog, its page turned landscape; a
  // Cancel there prints nothing.
  if (rq.device == gui::HardcopyDevice::Printer && !gui::printer_request_landscape(rq)) return;
  std::string reason;
  if (!gui::hardcopy_begin(rq)) {
    korv::Error_Message("Printing failed: The hardcopy could not be begun");
    return;
  }
  Redraw_Generic_Graphics();
  if (!gui::hardcopy_end(reason)) korv::Error_Message("Printing failed: " + reason);
}

void Export_Generic_Graphics(std::string_view kind) {
  gui::FileRequest rq;
  rq.flags = gui::file_save;
  rq.title = "Export Graphics Files";
  rq.filter = "Graphic Plot File|*.ps; *.emf|";
  std::string name;
  // A blank name counts as a cancel.
  if (!gui::select_file(rq, name) || std::string(korv::trimmed(name)).empty()) return;
  std::string reason;
  if (!Write_Generic_Graphics(kind, std::string(korv::trimmed(name)), reason))
    korv::Error_Message("The graphics file was not written: " + reason);
}

// After a failed open or reload the window keeps its last picture. Print and export failures show
// in a box only and leave status 0.
void Generic_Graphics_Command(int command, int& status) {
  status = 0;
  int failure = 0;
  switch (command) {
    case 40200:
      Open_Generic_Data_File(failure);
      if (failure) status = 1;
      else Show_Generic_Graphics();
      return;
    case 40198:
      Reload_Generic_Data_File(failure);
      if (failure) status = 1;
      else Show_Generic_Graphics();
      return;
    case 40203:
      // The emptied model has no curves, so the show that follows draws the banner.
      Release_Generic_Tables();
      Reset_Generic_Graphics();
      Show_Generic_Graphics();
      return;
    case 40201: Print_Generic_Graphics(); return;
    case 40195: Export_Generic_Graphics("ps"); return;
    case 40196: Export_Generic_Graphics("emf"); return;
    case 40205:
      Release_Generic_Tables();
      Close_Window();
      status = -1;
      return;
    case 40206:
      // The preferences dialog: the plot takes them at its next redraw.
      Preferences_Dialog(nullptr);
      gui::palette_set(0, gui::colour_white);
      gui::select_window(Window_State.window);
      gui::draw_select_window(Window_State.window);
      return;
    default: return;
  }
}

int Open_Generic_Graphics_Window() {
  // An id whose window is no longer found does not block a new opening.
  if (Window_State.window > 0 && gui::find_window(Window_State.window)) return -1;
  const int id = gui::open_child_window({"Generic Graphics on Curvidex", -1, -1, 1000, 600, 0});
  if (id < 0) return -1;
  Window_State.window = id;
  if (const gui::Menu* menu = gui::resource_menu(Generic_Menu)) gui::set_menu(id, *menu);
  gui::toolbar_show(id, 1, Generic_Toolbar);
  gui::select_window(id);
  gui::palette_set(0, gui::colour_white);
  Reset_Generic_Graphics();
  return id;
}

void Generic_Graphics_Window(std::optional<bool> open_file) {
  const int id = Open_Generic_Graphics_Window();
  if (id < 0) return;
  if (!open_file) {
    Show_Generic_Graphics();
  } else if (*open_file) {
    int failure = 0;
    Open_Generic_Data_File(failure);
    if (!failure) Show_Generic_Graphics();
  }
  for (;;) {
    const gui::Message m = gui::wait_message();
    // Tested before the window filter: once input has ended, a close request for another window
    // must also end the loop, or it would go on waiting.
    if (m.kind == gui::MessageKind::CloseRequest && gui::input_ended()) {  // nothing more can come
      Close_Window();
      return;
    }
    if (m.window != id) continue;
    if (m.kind == gui::MessageKind::Command) {
      int status = 0;
      Generic_Graphics_Command(m.value1, status);
      // The command has already closed the window, so Close_Window is not called again.
      if (status == -1) return;
    } else if (m.kind == gui::MessageKind::Expose || m.kind == gui::MessageKind::Resize) {
      Show_Generic_Graphics();
    } else if (m.kind == gui::MessageKind::CloseRequest) {
      Close_Window();
      return;
    }
  }
}

}  // namespace curvidex
