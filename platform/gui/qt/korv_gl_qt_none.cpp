// The Qt backend without Qt's OpenGL modules or GLU: its views have no GL,
// and gl_select says so.
#include "korv_gui_qt_internal.h"

namespace korv::gui::qt_detail {

void register_gl() {}
void finish_gl() {}

}  // namespace korv::gui::qt_detail
