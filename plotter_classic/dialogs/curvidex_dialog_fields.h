// What the dialogs share: the reading of an untyped field, the texts of
// shown values and log fields, the refusal box, the pattern labels and the
// routines a dialog calls outside.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "curvidex_params.h"
#include "curvidex_settings.h"
#include "korv_gui_records.h"

namespace curvidex_classic {

// What a dialog calls outside; an empty entry is skipped.
struct Dialog_Hooks {
  std::function<void(curvidex_params& p)> redraw;
};

// The first value of a field as a list-directed read takes it (leading
// blanks skipped; a blank, comma or slash ends it; r*c reads c).  A blank
// text, a null first value (",5"), a malformed or non-finite value fails and
// leaves v alone.  An integer field takes no decimals ("2.9" fails).
bool read_field_real(std::string_view text, float& v);
bool read_field_integer(std::string_view text, int& v);

// A value as a dialog shows it: whole values without decimals, others with
// the decimals they need (at most eight).
std::string field_text(float v);

// A real in fixed point, right-aligned in width with the decimals given;
// asterisks when it does not fit.  An integer likewise.
std::string fixed_real(float v, int width, int decimals);
std::string fixed_integer(int v, int width);

// The log line when the log is on.
void dialog_log(curvidex_params& p, const std::string& line);

// The refusal box ("Curvidex message: ", OK only; the answer kept) and,
// with the log on, the text prefixed " => ".
void dialog_refusal(curvidex_params& p, const std::string& text, const char* title = "Curvidex message: ");

// The same box without the log line.
void dialog_message(curvidex_params& p, const std::string& text, const char* title = "Curvidex message: ");

// Pattern i as the dialogs list it: its number right-aligned in 3, "- " and
// its file name without trailing blanks.
std::string pattern_label(const curvidex_params& p, int i);

// Loads dialog id of the program's resource set with another caption; false
// when the set has no such dialog.
bool load_dialog_titled(int id, const std::string& caption);

// OK (id ok) and Cancel (ok + 1) of a dialog built for a count, at x, y and
// 50 units apart; they become its default and cancel buttons.
void append_ok_cancel(korv::gui::DialogRecord& d, int ok, int x, int y);

// The settings' dialog font (its face and points) made the font of every
// dialog: those of the resource set in use, and the records the dialogs
// build (in_dialog_font).
void use_dialog_font(curvidex_params& p, const Plot_Settings_Type& s);

// The text without trailing blanks.
std::string trimmed(std::string_view text);

// The number of patterns listed (loaded ones and a computed curve) and the
// first drawn one (0: none).
int listed_patterns(const curvidex_params& p);
int first_drawn_pattern(const curvidex_params& p);
int drawn_patterns(const curvidex_params& p);

// Before any redraw has measured the data, the extent of the drawn points
// (data_x_min ..) and, while unset, the plot limits from it.
void ensure_plot_limits(curvidex_params& p);

}  // namespace curvidex_classic
