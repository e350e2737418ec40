// Windowed form of the message interface, on the GUI-kit layer.
#include "korv_messages.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "korv_gui.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"

namespace korv {

namespace {

namespace gui = korv::gui;

// Module state: the Info Window.
int Scroll_Window_Handle = -1;
bool Scroll_Window_Open = false;

constexpr size_t question_title_length = 80;

// One listing line: a one-column skip, then the string.
void listing_line(int unit, std::string_view s) { io::write_fmt(unit, "(1x,a)", s); }

int question(std::string_view text, std::optional<std::string_view> title, gui::BoxIcon icon) {
  // The caption is an 80-character field, blank at every call.
  std::string caption = blank_text(question_title_length);
  if (title) set_text(caption, *title);
  return gui::message_box(gui::BoxButtons::YesNo, icon, 1, trimmed(text), trimmed(caption));
}

// Ends the run: the listing is flushed, the layer's windows closed, and the
// process exits with a failure status (files are closed at exit).
[[noreturn]] void fatal_stop(int unit) {
  io::flush_unit(unit);
  gui::finish_gui();
  std::fflush(nullptr);
  std::exit(message_fatal_status);
}

}  // namespace

void Info_Message(std::string_view text, std::optional<int> unit) {
  const std::string_view t = trimmed(text);
  gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Information, 1, t, "Information Message");
  if (!unit) return;
  listing_line(*unit, " ");
  listing_line(*unit, " " + std::string(t));
  listing_line(*unit, " ");
}

void Warning_Message(std::string_view text, std::optional<int> unit) {
  const std::string_view t = trimmed(text);
  gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Exclamation, 1, t, "Warning Message");
  if (!unit) return;
  listing_line(*unit, "****");
  listing_line(*unit, "**** WARNING: " + std::string(t));
  listing_line(*unit, "****");
}

void Error_Message(std::string_view text, std::optional<int> unit, std::optional<std::string_view> routine,
                   std::optional<bool> fatal) {
  const std::string_view t = trimmed(text);
  gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Exclamation, 1, t, "Error Message");
  const bool stop = fatal.value_or(false);
  if (unit) {
    listing_line(*unit, "****");
    listing_line(*unit, "**** ERROR: " + std::string(t));
    listing_line(*unit, "****");
    listing_line(*unit, " ");
    if (routine) listing_line(*unit, "**** Subroutine: " + std::string(trimmed(*routine)));
    if (stop) {
      io::write_fmt(*unit, "(/,1x,a)", "**** The Program Will Stop Here.");
      fatal_stop(*unit);
    }
  }
  // Without a listing the fatal flag is not examined: the run goes on.
}

int Question_Message(std::string_view text, std::optional<std::string_view> title) {
  return question(text, title, gui::BoxIcon::Question);
}

int Warning_Question_Message(std::string_view text, std::optional<std::string_view> title) {
  return question(text, title, gui::BoxIcon::Stop);
}

void Write_Scroll_Text(std::string_view text, std::optional<int> mode) {
  if (!Scroll_Window_Open) {
    gui::WindowLayout place;
    place.title = "Info Window";
    place.height = static_cast<int>(std::lround(0.5 * gui::screen_size().height));
    const int handle = gui::open_child_window(place);
    // No main window: the layer has set its error; the window stays closed
    // and a later call tries again.
    if (handle < 0) return;
    Scroll_Window_Handle = handle;
    const int m = mode.value_or(0);
    if (m == 0 || m == 1) {
      gui::TextViewOptions view;
      view.read_only = true;
      view.command_line = (m == 0);
      view.font = 4;
      gui::open_text_view(handle, view);
    }
    Scroll_Window_Open = true;
  }
  gui::select_window(Scroll_Window_Handle);
  // Append: insert just after the text already in the view.
  const int length = gui::text_length(Scroll_Window_Handle);
  gui::text_insert(Scroll_Window_Handle, length + 1, std::string(trimmed(text)) + "\r\n");
  gui::select_window(0);
}

void Close_Scroll_Window() {
  if (Scroll_Window_Open) gui::close_child_window(Scroll_Window_Handle);
  Scroll_Window_Handle = -1;
  Scroll_Window_Open = false;
}

int scroll_window_handle() { return Scroll_Window_Handle; }
bool scroll_window_open() { return Scroll_Window_Open; }

}  // namespace korv
