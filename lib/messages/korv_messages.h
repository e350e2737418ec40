// Message interface: information, warning, error and yes/no messages and a
// scrolling text log, in two forms with one set of declarations.
//
// A program picks its form by linking one of two libraries:
//  - korv_messages: the windowed form, on the GUI-kit layer (korv::gui):
//    modal message boxes and the child window "Info Window".  It defines every
//    routine below.
//  - korv_messages_console: the console form, for console programs.  It
//    defines only Info_Message, Error_Message, Write_Scroll_Text,
//    Wait_Message and Print_Message and writes console lines in place of
//    boxes; a console program that calls a question box, Warning_Message or
//    Close_Scroll_Window does not link.  Wait_Message and Print_Message have
//    no windowed form yet: a windowed program that calls them does not link.
// Code shared by both kinds of program includes this header and is linked
// unchanged with either library; never link both.
//
// Texts are blank-padded fields: each routine uses its text without trailing
// blanks (leading blanks stay), except where a console routine says otherwise.
//
// Listing lines (windowed form, only when a unit is given; the unit is open
// for writing through korv_io_units.h).  Each line is one blank column and
// then its string:
//   Info_Message:    "  ", "  " + text, "  "
//   Warning_Message: " ****", " **** WARNING: " + text, " ****"
//   Error_Message:   " ****", " **** ERROR: " + text, " ****", "  ",
//                    then " **** Subroutine: " + name when a name is given,
//                    then "" and " **** The Program Will Stop Here." when fatal.
//
// A fatal Error_Message always ends the program, with or without a unit,
// after its box (windowed) or its lines (console), with exit status
// message_fatal_status.
//
// Console lines (korv_messages_console):
//   Info_Message:      " => " + the whole text (trailing blanks kept), to
//                      the unit or to unit 6.
//   Error_Message:     to the unit or unit 6: " => Error in Subroutine: " +
//                      name when a name is given, " => Message Error: " +
//                      text; when fatal also " => Fatal error: the program
//                      stops here." to the unit; then, only when standard
//                      input is a terminal, "" and " => Press <enter> to
//                      finish " to unit 6 and one line read from unit 5;
//                      then the stop.
//   Write_Scroll_Text: one line to unit 6: "  " for a blank text; the text
//                      when its first or second character is '='; else
//                      " =>" + text.  The mode is not used.
//   Wait_Message:      " " to unit 6, then the prompt when given, without
//                      ending the line; then one line read from unit 5.
//   Print_Message:     the text without trailing blanks to unit 6.
#pragma once

#include <optional>
#include <string_view>

namespace korv {

// Exit status of a fatal stop.
inline constexpr int message_fatal_status = 1;

// Box "Information Message" (OK, information icon).
void Info_Message(std::string_view text, std::optional<int> unit = std::nullopt);

// Box "Warning Message" (OK, exclamation icon).
void Warning_Message(std::string_view text, std::optional<int> unit = std::nullopt);

// Box "Error Message" (OK, exclamation icon; the box shows the text only).
// fatal true ends the program after the box and the listing lines.
void Error_Message(std::string_view text, std::optional<int> unit = std::nullopt,
                   std::optional<std::string_view> routine = std::nullopt, std::optional<bool> fatal = std::nullopt);

// Yes/No boxes, Yes the default, caption the title cut at 80 characters
// (empty when absent): question icon, or the stop icon for the warning form.
// Return the answer, exit_yes (1) or exit_no (2); the layer's
// last_exit_button() gives it too.
int Question_Message(std::string_view text, std::optional<std::string_view> title = std::nullopt);
int Warning_Question_Message(std::string_view text, std::optional<std::string_view> title = std::nullopt);

// Appends the text and a line end to the "Info Window", a child of the main
// window, opening it first when it is closed: half the screen high, the
// layer's default width and place, with a read-only text view in font 4 and
// a command entry line (mode 0, the default), the view without it (mode 1),
// or no view (any other mode).  The mode counts only for the call that opens
// the window.  The main window is the current window again on return.
void Write_Scroll_Text(std::string_view text, std::optional<int> mode = std::nullopt);

// Waits for the user: a line " ", the prompt when given (the answer follows
// on its line), then one line read from standard input (console form).
void Wait_Message(std::optional<std::string_view> prompt = std::nullopt);

// The end of a console program: an empty line (none when blank_line is
// false), " => Press <enter> to finish ", then one line read from standard
// input; the end of input also finishes (console form).
void Wait_Enter_Key(bool blank_line = true);

// One line of text on standard output (console form).
void Print_Message(std::string_view text);

// Closes the "Info Window" when it is open; the next Write_Scroll_Text opens
// a new, empty one.
void Close_Scroll_Window();

// Read-only views of the windowed form's state: the layer's id of the Info
// Window (-1 when closed) and whether it is open.
int scroll_window_handle();
bool scroll_window_open();

}  // namespace korv
