// Qt 6 Widgets backend of the GUI-kit layer.
//
// The windows users see: a QMainWindow for window 0, top-level widgets for
// child windows, a splitter for panes, QPlainTextEdit text views, QMessageBox
// and QFileDialog shown without their own event loops, so that the layer's
// modal loops wait for their answers through the queue like any other
// message.  No Qt header leaks from here: the program picks the backend at
// start with init_gui(qt_backend()).
#pragma once

#include "korv_gui_records.h"

namespace korv::gui {

// The backend; the Qt application object is made on first use and lives
// until the process ends.  Without a display set QT_QPA_PLATFORM=offscreen.
Backend qt_backend();

}  // namespace korv::gui
