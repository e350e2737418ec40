// Window services of the GUI-kit layer: colour and font selection, window
// flags (always on top, bars only) and a splash dialog.
//
// Colour and font selection are modal requests like file selection: a window
// of kind Choice with a ChoiceRequest, answered through the queue, so the
// recording backend answers them from its script ("colour R G B", "font FACE
// POINTS STYLE", "answer cancel") where the Qt backend waits for the user.
#pragma once

#include <string_view>

#include "korv_gui_core.h"

namespace korv::gui {

// Flag bits of WindowLayout::flags.
inline constexpr int window_on_top = 0x100;     // stays above the other windows
inline constexpr int window_bars_only = 0x200;  // menu bar and toolbars, no client area

// Asks for a colour, starting with initial (r + 256 g + 65536 b), in a
// chooser of that title: true with the colour in rgb, false (rgb left alone)
// when cancelled.
bool select_colour(int initial, int& rgb, std::string_view title = "Colour");
// Asks for a font starting with choice, in a chooser of that title: true
// with the font in choice, false (choice left alone) when cancelled.
bool select_font(FontChoice& choice, std::string_view title = "Font");

// Shows dialog id (of the resource set or loaded) beside the program for ms
// milliseconds while screen work is served (input stays queued), then hides
// it; x, y its top-left corner on the screen in pixels (negative: the
// backend's place).  False when the dialog cannot be shown.
bool splash_show(int dialog, int ms, int x = -1, int y = -1);

}  // namespace korv::gui
