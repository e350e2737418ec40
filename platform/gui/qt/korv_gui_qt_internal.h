// Pieces of the Qt backend kept in files of their own (toolbars, colour and
// font dialogs, window flags); korv_gui_qt.cpp calls them.
#pragma once

#include <Qt>
#include <string>

#include "korv_gui_records.h"

class QWidget;
class QIcon;

namespace korv::gui::qt_detail {

// Posts a message of the backend (counted, so that pump sees it).
void post(const Message& m);
// Toolbars of a main window: a slot shown or a command's buttons changed.
void toolbar_change(QWidget* frame, const WindowRecord& w, Change c, int detail);
// A colour or font dialog, shown without an event loop of its own; its
// answer comes as a ModalAnswer.  Returns the dialog widget.
QWidget* open_choice(QWidget* parent, const WindowRecord& w);
// Window flags of a new main or child window (on top, bars only).
void apply_window_flags(QWidget* frame, QWidget* client, const WindowRecord& w);
// Message::buttons of Qt's buttons held.
int held_buttons(Qt::MouseButtons b);
// Where a GL view goes: the client area of window (field 0) or the widget of
// control field of the dialog shown in window; nullptr when none.
QWidget* view_host(int window, int field);
// The GL side (korv_gl_qt.cpp, or none without Qt's OpenGL and GLU):
// registered with the facade at start, its views dropped at the end.
void register_gl();
void finish_gl();
// An image of a picture or a button: an icon of the kit's table ("icon:NAME")
// drawn size pixels square, else the image file as it is.
QIcon image_of(const std::string& image, int size);

}  // namespace korv::gui::qt_detail
