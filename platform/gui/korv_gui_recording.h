// Recording backend: no display; a script in, a text log out.
//
// The log has one line per call that changes what a screen would show
// (windows, panes, status bar, menus, text, boxes, dialogs, timers) and one
// line, starting "<< ", per script line that fed the queue.  A line window
// logs each line written as `line @W "..."`; the callback facade logs its
// mouse events, toolbar arrays (`toolbar @W N items K`, one line an item)
// and popup menus (`popup @W at X,Y items K`, one line an item).  Text put
// on the clipboard logs `clipboard "TEXT"`; a mark removed, `unmark @W`.
//
// Script: one action per line; '#' starts a comment line.  "@N" anywhere on a
// line sends the message to window N (default 0, the main window); "shift",
// "ctrl" and "alt" set key-state bits.
//
//   screen W H            screen size in pixels (read before the start; default 1280 x 1024)
//   menu N                menu or toolbar command N ("command N" is the same)
//   button N [dialog D]   push button N
//   down B X Y            mouse button B (1 left, 2 middle, 3 right) down at pixel X, Y
//   click X Y             left button down and up at X, Y
//   mark @W TEXT          TEXT marked in line window W (command 16389 with the text)
//   drag X1 Y1 X2 Y2      left button down at X1, Y1, moved to X2, Y2 and up there
//   up B X Y              mouse button up
//   move X Y              mouse move
//   expose | close        expose, close request
//   resize W H            new client size
//   field F [G] [dialog D]  field F left (G entered)
//   tab T P               tab control T shows page P
//   timer N               a tick of timer N
//   key K                 key code K
//   answer ok|yes|no|cancel|N   closes the open message box with that button
//   file PATH             answers the open file dialog (PATH is the rest of the line;
//                         "file #2 PATH" also picks filter pair 2); "answer cancel" cancels it
//   files "P1" "P2" ...   answers an open file dialog of select_files with several
//                         names (quotes keep blanks); refused by a one-file dialog
//   dir PATH              answers the open directory dialog
//   colour R G B          answers the open colour dialog; font FACE POINTS STYLE the font dialog
//   set F TEXT            types TEXT (the rest of the line; double quotes keep blanks)
//                         into edit or integer field F of the top-most shown dialog
//   check F 0|1           sets check box F of the top-most shown dialog
//   idle                  nothing waits: a poll or timed wait returns none here
//   cell G C R TEXT       types TEXT into cell (C, R) of grid G; cellcheck G C R 0|1 ticks one
//   select F N            item N of radio group, combo or list F; track F N, tree F N likewise
//   expand F N            node N of tree F opened; collapse F N closed
//   close dialog D        close request of shown dialog D
//   hover N               the menu item of command N highlighted (its help line; a
//                         toolbar button's tip is logged); "menu N" of a disabled button sends nothing
//   link NAME             a click on link NAME of the help viewer
//   type TEXT             TEXT typed at the end of the editor window ("\n" a new line)
//                         or, in a line window, the line entered ("type @W": blank is Enter)
//   print PATH            answers the print-to-file dialog
//   printer [NAME] [WxHmm] [file PATH] [copies N]
//                         presses OK in the print dialog with that printer (default
//                         "Printer"), page (210x297mm), print-to-file and copies;
//                         "answer ok" takes the defaults, "answer cancel" cancels it
//   hardcopy PATH [WxHmm] [landscape|portrait] [swap-black-white] [DEVICE]
//                         fills the hardcopy-options dialog and presses OK
//                         (DEVICE ps, pdf, printer, ...; "PATH" in quotes keeps blanks)
//
// "button N" while a dialog is shown presses its button N ("dialog D" picks
// the shown dialog D).
//
// What the screen refuses is refused and logged "<< LINE (refused: WHY)",
// WHY naming the control and its state: a menu item greyed (it or a popup
// above it disabled) or a disabled toolbar button for "menu N" (a command
// neither shows, a key's or one the program posts, goes through); a
// disabled or hidden button, field or other control for "button", "set",
// "check", "select", "track", "tree", "tab", "cell" (on a tab page also when
// its tab control or page is disabled); a value the control does not offer.
// A line "expect-refused" says the next line is to be refused (logged
// "... (refused: WHY) expected"); take_recording_refusals lists the lines
// that went otherwise.
//
// Drawing is logged in device pixels, one line per primitive ("draw bitmap 1
// line 0,47 10,38 colour=255 style=solid", "draw window 2 rectangle ...
// solid colour=16777215 mode=xor"); a polyline or a set of markers as its
// count, bounds and checksum ("polyline n=70000 bounds 90,44 709,509
// checksum=1a2b3c4d").  The backend also keeps the pixels of every bitmap
// and window drawn into (all primitives but text), for draw_image.
//
// At the end of the script every wait gets a close request (of the main
// window, or of the open modal thing), so a program always comes to an end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "korv_gui_records.h"

namespace korv::gui {

// script_folder, when given, is where a script's relative file name that
// is not in the current folder is looked for (the script's own folder).
Backend recording_backend(std::string_view script, std::string_view script_folder = {});
// The log written so far (kept after finish_gui until the next recording_backend).
std::string recording_log();
// Writes the log to path by the safe-write routine; false with reason
// ("cannot write PATH: why") when it cannot.
bool write_recording_log(const std::string& path, std::string& reason);
// The script lines that went against the script, since the last call (of any
// session; the call empties the list): a refusal no "expect-refused" line
// announced ("script line 7: \"menu 40010\" refused: menu item 40010
// \"1. <Empty>\" disabled"), a line taken that was to be refused.  The test
// main fails a test that leaves one; a --record run ends with status 3.
std::vector<std::string> take_recording_refusals();
// A --record run's end: takes those lines and writes each on the standard
// error after the program's name; true when there was one (the run then ends
// with status 3).
bool report_recording_refusals(std::string_view program);
// A line of the program's own in the log ("note ..."), e.g. to mark phases.
void recording_note(std::string_view text);
// A line of the layer's own (the callback facade's mouse lines); only when recording.
void recording_line(std::string_view text);
// The text in double quotes with \\, \", \r, \n, \t and \xHH escapes.
std::string quoted(std::string_view text);

}  // namespace korv::gui
