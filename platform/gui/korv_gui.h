// The GUI-kit layer of the windowed programs (namespace korv::gui).
//
// Free functions and plain records over one message queue; two backends,
// chosen at start: recording_backend(script) (no display; text log) and
// qt_backend() (korv_gui_qt.h, built when Qt 6 Widgets is found).  Dialogs
// (korv_gui_dialog.h) and drawing (korv_gui_draw.h) work on both.  See
// docs/gui-kit.md for the model.
#pragma once

#include "korv_gui_callbacks.h"
#include "korv_gui_contour.h"
#include "korv_gui_controls.h"
#include "korv_gui_core.h"
#include "korv_gui_dialog.h"
#include "korv_gui_draw.h"
#include "korv_gui_hardcopy.h"
#include "korv_gui_hardcopy_dialog.h"
#include "korv_gui_icons.h"
#include "korv_gui_modal.h"
#include "korv_gui_model3d.h"
#include "korv_gui_present.h"
#include "korv_gui_program.h"
#include "korv_gui_recording.h"
#include "korv_gui_records.h"
#include "korv_gui_resource.h"
#include "korv_gui_services.h"
#include "korv_gui_shell.h"
#include "korv_gui_toolbar.h"
#include "korv_gui_viewer.h"
