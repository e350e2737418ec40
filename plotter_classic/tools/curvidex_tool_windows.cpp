/*
 * Builds the callbacks through which the molecular weight calculation opens, writes, reads and
 * closes its line window. They share the caller's handle by reference, so that variable must
 * outlive the returned Line_Window.
 */
#include "curvidex_tool_windows.h"

#include "korv_gui.h"

namespace curvidex_classic {

Line_Window molecular_weight_line_window(int& handle) {
  namespace gui = korv::gui;
  // Skips a handle of -1 or a window already gone, so closing twice is harmless.
  auto close = [&handle] {
    if (handle >= 0 && gui::find_window(handle)) gui::close_child_window(handle);
  };
  Line_Window w;
  w.open = [&handle, close] {
    close();
    gui::LineWindowOptions o;
    o.title = "Molecular weight calculation:";
    o.left = 0.25f, o.top = 0.01f, o.width = 0.5f, o.height = 0.4f;
    handle = gui::line_window_open(o);
    if (handle >= 0) gui::window_icon(handle, "glyphs/curvidex_icon.png");  // the program's icon
  };
  w.write = [&handle](const std::string& line) { gui::line_window_write(handle, line); };
  w.read = [&handle]() -> std::optional<std::string> {
    std::string line;
    if (handle < 0 || !gui::line_window_read(handle, line)) return std::nullopt;
    return line;
  };
  w.close = close;
  return w;
}

}  // namespace curvidex_classic
