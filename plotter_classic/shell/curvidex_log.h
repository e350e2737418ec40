// The main window's status bar, the log (a text window and a file that get
// the same lines), the start-up screen, the clearing of the plot and the
// quit sequence.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "curvidex_params.h"

namespace curvidex_classic {

// Six fields: date, clock, Num Lock, Caps Lock and two texts.
void general_status_bar(curvidex_params& p);
// Three text fields, the first the point-selection help.
void new_status(curvidex_params& p);
// Three blank text fields.
void clear_status(curvidex_params& p);
// Hands the fields in use to the kit.
void show_status_bar(const curvidex_params& p);

// Appends a line to the log file and, beside the main window, to the log
// window (opened when there is none): blank -> one space; ">..." -> a blank
// line first; trailing blanks dropped, leading ones kept.
void write_log_file(curvidex_params& p, std::string_view message);
// " Date: dd/mm/yyyy     Time: hh:mm:ss"
std::string date_time_line(const std::tm& t);
std::string date_time_line_now();
// The banner box of the log's first lines.
std::vector<std::string> log_banner();

// Writes curvidex.dir in the folder CURVIDEX names: the data folder, and
// with a current data file its name and format (I4).  split_current takes
// the data folder and name from current_file_name first.  Nothing is written
// without CURVIDEX or a data folder, nor where the file cannot be opened
// (a missing or read-only folder, a folder or FIFO in its place): true then.
// False when the opened file could not be written (an older one is then
// left as it was).
bool write_curvidex_dir(curvidex_params& p, bool split_current);

// What the quit sequence runs of other modules; a null entry is skipped.
struct Quit_Hooks {
  void (*save_background_points)(curvidex_params&) = nullptr;
  void (*save_selected_points)(curvidex_params&) = nullptr;
  // Writes the plot as last.cgf in the settings folder.
  void (*write_last_plot)(curvidex_params&) = nullptr;
};

// The quit sequence.  ask answers the question (true: quit); box shows a
// message.  False when declined (nothing changed); true when the program
// is to end.
bool shutdown_check(curvidex_params& p, int window, bool skip_exit_message, const Quit_Hooks& hooks,
                    const std::function<bool(const std::string& question, const std::string& title)>& ask,
                    const std::function<void(const std::string& title, const std::string& text)>& box);

// Paints the start-up screen: three lines centred in text_colour.
void introduction_proc(int window, int text_colour);

// The start-up screen as the main window's recorded drawing, on the
// background colour.
void show_start_screen(curvidex_params& p, int back_colour, int text_colour);

// Clears the plot (the window shows its background) and hides the
// navigation and browse buttons.
void effacer_ecran(curvidex_params& p);

}  // namespace curvidex_classic
